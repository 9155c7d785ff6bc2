/*
 * Tests how installer settings are built from defaults, a config file written beside the
 * executable, and command-line options, and how they reach the session and analytics options. Load
 * writes the file into a temporary directory and constructs the settings for an executable path
 * there. ApplyCommandLine then overrides file values with valid options and leaves values alone
 * when an option is absent or malformed. CommandLineArgs::SplitCommandLine turns a command line
 * into normalized values, issues for malformed, unknown or stray arguments, and warnings; the
 * first valid occurrence of each option is kept. ResolveRoute replaces the route placeholder in
 * download addresses from either source.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>

#include <chrono>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "app/session_settings.h"
#include "settings/installer_settings.h"
#include "support/temp_dir.h"
#include "utils/strings.h"

namespace {

using QuillonTest::TempDir;

// Settings as they are for an executable in dir with the given file beside it.
InstallerSettings Load(const TempDir& dir, const char* config)
{
    // Without a file nothing is written, so every value comes from the defaults. When there is a
    // file, it is placed next to the executable path given below.
    if (config) {
        dir.WriteFile(L"KorunInstallerConfig.ini", config);
    }
    // Only the path is passed; its file name part is what m_ExeFileName holds in the defaults
    // test.
    return InstallerSettings(dir / L"SorvaneSetup.exe");
}

TEST(Settings, DefaultsWithoutFileOrOptions)
{
    TempDir dir;
    const InstallerSettings s = Load(dir, nullptr);
    EXPECT_EQ(s.m_DownloadUrl, L"http://dl.sorvane.example/software/210");
    EXPECT_EQ(s.m_DownloadType, 1);
    // IsCheckNet is false here, with no file; the next test shows that a bare section header
    // already turns it on.
    EXPECT_FALSE(s.m_IsCheckNet);
    EXPECT_TRUE(s.m_IsEnableAppAnalytics);
    EXPECT_DOUBLE_EQ(s.m_DownloadScale, 0.7);
    EXPECT_EQ(s.m_InstCmd, L"");
    EXPECT_EQ(s.m_AppId, L"Quillon");
    EXPECT_EQ(s.m_Version, L"1.7.9");
    EXPECT_EQ(s.m_ExeFileName, L"SorvaneSetup.exe");
    EXPECT_EQ(s.m_DlAppNameSuffix, L".downloader");
    EXPECT_EQ(s.m_DlAppVersion, L"");
    EXPECT_EQ(s.m_AbGroup, L"IN");
    EXPECT_EQ(s.m_AnalyticsUrl, L"") << "the built-in collection endpoint";
    EXPECT_EQ(s.m_Proxy, L"") << "the system's proxy";
}

TEST(Settings, FileWithOnlyTheSectionHeaderTurnsTheFlagsOn)
{
    TempDir dir;
    const InstallerSettings s = Load(dir, "[Install]\r\n");
    EXPECT_TRUE(s.m_IsCheckNet);
    EXPECT_TRUE(s.m_IsEnableAppAnalytics);
    EXPECT_EQ(s.m_DownloadUrl, L"http://dl.sorvane.example/software/210");
    EXPECT_EQ(s.m_DownloadType, 1);
    EXPECT_DOUBLE_EQ(s.m_DownloadScale, 0.7);
}

TEST(Settings, FileValues)
{
    TempDir dir;
    // File keys and boolean values are matched exactly: DlAppVersion is read under the key
    // m_DlAppVersion, and "True" does not count as true. DownloadScale takes the leading number of
    // "0.5 of the bar", and InstCmd keeps everything after the first "=".
    const InstallerSettings s = Load(dir,
                                     "[Install]\r\n"
                                     "DownloadUrl=http://127.0.0.1:8080/software/210\r\n"
                                     "DownloadType=3\r\n"
                                     "IsCheckNet=True\r\n"
                                     "IsEnableAppAnalytics=false\r\n"
                                     "DlAppNameSuffix=.web\r\n"
                                     "m_DlAppVersion=2.0\r\n"
                                     "DownloadScale=0.5 of the bar\r\n"
                                     "InstCmd=-channel=beta\r\n"
                                     "AgreementUrl=https://127.0.0.1/terms.html\r\n"
                                     "AnalyticsUrl=http://127.0.0.1:9000/sa?project=pc\r\n");
    EXPECT_EQ(s.m_DownloadUrl, L"http://127.0.0.1:8080/software/210");
    EXPECT_EQ(s.m_DownloadType, 3);
    EXPECT_FALSE(s.m_IsCheckNet) << "\"True\" is not \"true\"";
    EXPECT_FALSE(s.m_IsEnableAppAnalytics);
    EXPECT_EQ(s.m_DlAppNameSuffix, L".web");
    EXPECT_EQ(s.m_DlAppVersion, L"2.0");
    EXPECT_DOUBLE_EQ(s.m_DownloadScale, 0.5);
    EXPECT_EQ(s.m_InstCmd, L"-channel=beta");
    EXPECT_EQ(s.m_AgreementUrl, L"https://127.0.0.1/terms.html");
    EXPECT_EQ(s.m_AnalyticsUrl, L"http://127.0.0.1:9000/sa?project=pc");
}

TEST(Settings, FileValuesThatAreNotNumbers)
{
    TempDir dir;
    // In the file, text that is not a number gives 0 for both values. The same text on the command
    // line keeps the current value instead (see EdgeCases).
    const InstallerSettings s = Load(dir, "[Install]\r\nDownloadType=fast\r\nDownloadScale=most\r\n");
    EXPECT_EQ(s.m_DownloadType, 0);
    EXPECT_DOUBLE_EQ(s.m_DownloadScale, 0.0);
}

TEST(Settings, FileAddressGoesThroughTheRoute)
{
    TempDir dir;
    // A placeholder in a file address is resolved at load with ResolveRoute's default arguments,
    // so the expected value is computed by the same call rather than written out.
    const InstallerSettings s = Load(dir, "[Install]\r\nDownloadUrl=http://127.0.0.1/${ROUTE}/210\r\n");
    EXPECT_EQ(s.m_DownloadUrl.find(L"${ROUTE}"), std::wstring::npos);
    EXPECT_EQ(s.m_DownloadUrl, InstallerSettings::ResolveRoute(L"http://127.0.0.1/${ROUTE}/210"));
}

TEST(Settings, RouteRewrite)
{
    const std::wstring url = L"http://h/${ROUTE}/software/210";
    // The second argument picks the route: values starting with XP, whatever follows, give the _xp
    // route, and others give the plain one. The boolean makes no difference in these cases. Every
    // placeholder is replaced, and an address without one comes back unchanged.
    EXPECT_EQ(InstallerSettings::ResolveRoute(url, L"7", false), L"http://h/download_silent/software/210");
    EXPECT_EQ(InstallerSettings::ResolveRoute(url, L"7", true), L"http://h/download_silent/software/210")
        << "472 is not among the 64-bit ids";
    EXPECT_EQ(InstallerSettings::ResolveRoute(url, L"XP", false), L"http://h/download_silent_xp/software/210");
    EXPECT_EQ(InstallerSettings::ResolveRoute(url, L"XP-", false), L"http://h/download_silent_xp/software/210");
    EXPECT_EQ(InstallerSettings::ResolveRoute(url, L"XP+", true), L"http://h/download_silent_xp/software/210");
    EXPECT_EQ(InstallerSettings::ResolveRoute(L"http://h/${ROUTE}/${ROUTE}", L"10", false),
              L"http://h/download_silent/download_silent");
    EXPECT_EQ(InstallerSettings::ResolveRoute(L"http://h/plain", L"XP", false), L"http://h/plain");
}

TEST(CommandLine, SplitAndGetters)
{
    // The first word is the program and is dropped. Quoting a whole option keeps its space in the
    // value, and the spaces after -proxy= leave an empty value rather than taking the next word.
    const CommandLineArgs args = CommandLineArgs::SplitCommandLine(
        L"\"C:\\dir\\SorvaneSetup.exe\" -downloadtype=3 -dlappversion=first -dlappversion=second "
        L"-instcmd=-k=v=w -proxy=  -downloadscale=0.25 \"-agreementurl=with space\" -downloadtype=x");
    EXPECT_FALSE(args.Has(L"C:\\dir\\SorvaneSetup.exe")) << "the program is not an option";
    // GetInt uses the first -downloadtype, while IsMalformed is true because a later occurrence is
    // bad: malformedness is reported per option, not per chosen value.
    EXPECT_EQ(args.GetInt(L"downloadtype"), 3);
    EXPECT_FALSE(args.IsMalformed(L"dlappversion"));
    EXPECT_TRUE(args.IsMalformed(L"downloadtype")) << "the later -downloadtype=x";
    EXPECT_EQ(args.GetString(L"dlappversion"), L"first");
    EXPECT_EQ(args.GetString(L"instcmd"), L"-k=v=w");
    EXPECT_TRUE(args.Has(L"proxy"));
    EXPECT_EQ(args.GetString(L"proxy"), L"");
    EXPECT_DOUBLE_EQ(args.GetDouble(L"downloadscale", 9.0), 0.25);
    // Absent options give the caller's default for GetDouble, 0 for GetInt and false for GetBool.
    EXPECT_DOUBLE_EQ(args.GetDouble(L"missing", 9.0), 9.0);
    EXPECT_EQ(args.GetInt(L"missing"), 0);
    EXPECT_FALSE(args.GetBool(L"missing"));
    EXPECT_EQ(args.GetString(L"agreementurl"), L"with space");
    // Only the repeated -dlappversion warns; the malformed later -downloadtype=x adds no warning.
    EXPECT_EQ(args.Warnings(), std::vector<std::wstring>{L"option -dlappversion repeated: the first value is used"});
}

// Every way an option can be typed, and what the record makes of it.
TEST(CommandLine, StrictOptions)
{
    using Values = std::map<std::wstring, std::wstring>;
    using Texts = std::vector<std::wstring>;
    const struct {
        const wchar_t* options;  // after the program name
        Values values;           // every valid value
        Texts issues;            // the messages, in order
        // Warnings are counted apart from issues. A later valid value that differs from the first
        // adds one, and so does a value that swallowed a closing quote.
        size_t warnings;
    } cases[] = {
        // Case and "/" do not matter.
        {L"-INSTDIR=D:\\Apps -NoShortcuts", {{L"instdir", L"D:\\Apps"}, {L"noshortcuts", L"true"}}, {}, 0},
        {L"/instdir=D:\\Apps /Launch /DownloadType=2",
         {{L"instdir", L"D:\\Apps"}, {L"launch", L"true"}, {L"downloadtype", L"2"}},
         {},
         0},
        // The silent flag as deployment tools type it.
        {L"/S", {{L"silent", L"true"}}, {}, 0},
        {L"/SILENT", {{L"silent", L"true"}}, {}, 0},
        {L"/VERYSILENT", {{L"silent", L"true"}}, {}, 0},
        {L"-Silent", {{L"silent", L"true"}}, {}, 0},
        // Flags take a value.
        {L"-silent=false -ischecknet=0", {{L"silent", L"false"}, {L"ischecknet", L"false"}}, {}, 0},
        {L"-launch=1 -noshortcuts=TRUE -isenableappanalytics=False",
         {{L"launch", L"true"}, {L"noshortcuts", L"true"}, {L"isenableappanalytics", L"false"}},
         {},
         0},
        {L"-silent=yes -ischecknet=",
         {},
         {L"malformed option -silent=yes (expected -silent alone, or =true, =false, =1 or =0)",
          L"malformed option -ischecknet= (expected -ischecknet alone, or =true, =false, =1 or =0)"},
         0},
        // A value needs "=": a space leaves the value as a word of its own.
        {L"-instdir D:\\Apps -noshortcuts",
         {{L"noshortcuts", L"true"}},
         {L"malformed option -instdir (expected -instdir=VALUE)", L"unexpected argument \"D:\\Apps\""},
         0},
        {L"-downloadtype=3x -downloadscale=half -downloadurl",
         {},
         {L"malformed option -downloadtype=3x (expected -downloadtype=NUMBER)",
          L"malformed option -downloadscale=half (expected -downloadscale=NUMBER)",
          L"malformed option -downloadurl (expected -downloadurl=VALUE)"},
         0},
        {L"-downloadurl= -downloadtype= 7 -downloadscale=0.5",
         {{L"downloadurl", L""}, {L"downloadscale", L"0.5"}},
         {L"malformed option -downloadtype= (expected -downloadtype=NUMBER)", L"unexpected argument \"7\""},
         0},
        // Unknown options and words.
        {L"-foo -silent /bar=1 plain",
         {{L"silent", L"true"}},
         {L"unknown option -foo", L"unknown option /bar", L"unexpected argument \"plain\""},
         0},
        {L"- / -=x \"\"",
         {},
         {L"unknown option -", L"unknown option /", L"unknown option -", L"unexpected argument \"\""},
         0},
        {L"--silent -silentx /qn",
         {},
         {L"unknown option --silent", L"unknown option -silentx", L"unknown option /qn"},
         0},
        // A directory ending in "\" before its closing quote keeps the quote
        // and swallows the next argument: the value is taken with a warning.
        {L"\"-instdir=D:\\Apps\\\" -noshortcuts", {{L"instdir", L"D:\\Apps\" -noshortcuts"}}, {}, 1},
        {L"\"-instdir=D:\\Apps\\\\\" -noshortcuts", {{L"instdir", L"D:\\Apps\\"}, {L"noshortcuts", L"true"}}, {}, 0},
        // The first valid occurrence wins; a different later value is noted.
        {L"-downloadtype=x -downloadtype=2 -DOWNLOADTYPE=3",
         {{L"downloadtype", L"2"}},
         {L"malformed option -downloadtype=x (expected -downloadtype=NUMBER)"},
         1},
        {L"/S -silent", {{L"silent", L"true"}}, {}, 0},
        // Help and version.
        {L"/? -Help=1 -version", {{L"help", L"true"}, {L"version", L"true"}}, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utils::ToNarrow(c.options, 65001));
        // The program name is prepended because the first word of the command line is dropped.
        const CommandLineArgs args = CommandLineArgs::SplitCommandLine(std::wstring(L"setup.exe ") + c.options);
        // Values holds only accepted options, keyed in lower case. Flags are stored as "true" or
        // "false", and /S, /SILENT, /VERYSILENT and /? are stored under silent and help.
        EXPECT_EQ(args.Values(), c.values);
        Texts issues;
        for (const CommandLineIssue& issue : args.Issues()) {
            issues.push_back(issue.message);
            // Issues of kind Unknown, which also cover stray words, carry no option name; every
            // other issue names its option.
            EXPECT_EQ(issue.option.empty(), issue.kind == CommandLineIssue::Kind::Unknown)
                << Utils::ToNarrow(issue.message, 65001);
        }
        EXPECT_EQ(issues, c.issues);
        EXPECT_EQ(args.Warnings().size(), c.warnings);
    }
}

TEST(CommandLine, AQuoteInAValueIsExplained)
{
    // Under the usual Windows argument splitting, a backslash before a quote escapes it. The quote
    // therefore stays open, -noshortcuts becomes part of the directory, and the warning quotes
    // both the option and the value it received.
    const CommandLineArgs args = CommandLineArgs::SplitCommandLine(L"setup.exe \"-instdir=D:\\Apps\\\" -noshortcuts");
    ASSERT_EQ(args.Warnings().size(), 1u);
    const std::wstring& warning = args.Warnings().front();
    EXPECT_NE(warning.find(L"-instdir"), std::wstring::npos) << Utils::ToNarrow(warning, 65001);
    EXPECT_NE(warning.find(L"D:\\Apps\" -noshortcuts"), std::wstring::npos) << Utils::ToNarrow(warning, 65001);
    EXPECT_FALSE(args.Has(L"noshortcuts"));
}

TEST(CommandLine, EveryKnownOptionIsTakenInItsForm)
{
    // KnownOptions drives the loop, so an option added to that list is tested here without a new
    // case.
    for (const CommandLineOption& option : CommandLineArgs::KnownOptions()) {
        const std::wstring name = option.name;
        SCOPED_TRACE(Utils::ToNarrow(name, 65001));
        const bool flag = option.kind == CommandLineOption::Kind::Flag;
        const bool digest =
            option.kind == CommandLineOption::Kind::Sha256 || option.kind == CommandLineOption::Kind::Thumbprints;
        const bool language = option.kind == CommandLineOption::Kind::Language;
        // Each kind gets a valid form: flags alone, digest kinds 64 hexadecimal characters, the
        // language kind a code, and "=1" for the rest. The valid form uses "/" while the bad form
        // uses "-", so both prefixes are covered.
        const std::wstring good = L"/" + name +
                                  (flag       ? L""
                                   : digest   ? L"=" + std::wstring(64, L'A')
                                   : language ? L"=EN"
                                              : L"=1");
        // The vector form takes arguments already split, with no program name: its single element
        // is read as the option itself.
        const CommandLineArgs goodArgs = CommandLineArgs::SplitCommandLine(std::vector<std::wstring>{good});
        EXPECT_TRUE(goodArgs.Issues().empty());
        EXPECT_TRUE(goodArgs.Has(name));
        // A bad form is a flag with a value it does not accept, or any other option without "=".
        // It must be missing from the values and reported as malformed.
        const std::wstring bad = L"-" + name + (flag ? L"=on" : L"");
        const CommandLineArgs badArgs = CommandLineArgs::SplitCommandLine(std::vector<std::wstring>{bad});
        EXPECT_FALSE(badArgs.Has(name));
        EXPECT_TRUE(badArgs.IsMalformed(name));
    }
}

TEST(CommandLine, OptionsOverrideTheFile)
{
    TempDir dir;
    InstallerSettings s = Load(dir,
                               "[Install]\r\nDownloadUrl=http://file/x\r\nIsCheckNet=true\r\n"
                               "IsEnableAppAnalytics=false\r\n");
    ASSERT_TRUE(s.m_IsCheckNet);
    // The first -downloadurl wins, and -ischecknet=no is malformed, so the file's true stays.
    // Quoting the whole -instcmd keeps its inner spaces and "=" signs in the value.
    s.ApplyCommandLine(
        L"setup.exe -downloadurl=http://127.0.0.1:9/software/210 -downloadurl=http://ignored -downloadtype=3 "
        L"-downloadscale=0.4 -ischecknet=no -isenableappanalytics=true -dlappnamesuffix=.cli "
        L"-dlappversion=9 \"-instcmd=-lang=zh /x=1\"");
    EXPECT_EQ(s.m_DownloadUrl, L"http://127.0.0.1:9/software/210");
    EXPECT_EQ(s.m_DownloadType, 3);
    EXPECT_DOUBLE_EQ(s.m_DownloadScale, 0.4);
    EXPECT_TRUE(s.m_IsCheckNet) << "a flag value it does not take leaves the file's value";
    EXPECT_TRUE(s.m_IsEnableAppAnalytics);
    EXPECT_EQ(s.m_DlAppNameSuffix, L".cli");
    EXPECT_EQ(s.m_DlAppVersion, L"9");
    EXPECT_EQ(s.m_InstCmd, L"-lang=zh /x=1");
}

TEST(CommandLine, UnattendedOptions)
{
    TempDir dir;
    InstallerSettings s = Load(dir, "[Install]\r\nLogFile=C:\\logs\\from-file.log\r\n");
    EXPECT_EQ(s.m_LogFile, L"C:\\logs\\from-file.log");
    EXPECT_FALSE(s.m_Silent);
    // Options that are not given leave the current values, including the log file read from the
    // file.
    s.ApplyCommandLine(L"setup.exe -downloadtype=1");
    EXPECT_FALSE(s.m_Silent);
    EXPECT_FALSE(s.m_NoShortcuts);
    EXPECT_FALSE(s.m_Launch);
    EXPECT_EQ(s.m_InstDir, L"");
    EXPECT_EQ(s.m_LogFile, L"C:\\logs\\from-file.log");
    // Quoting whole options keeps the spaces in paths, and -log sets m_LogFile.
    s.ApplyCommandLine(L"setup.exe -silent \"-instdir=D:\\Apps Here\" -noshortcuts -launch \"-log=D:\\a b.log\"");
    EXPECT_TRUE(s.m_Silent);
    EXPECT_EQ(s.m_InstDir, L"D:\\Apps Here");
    EXPECT_TRUE(s.m_NoShortcuts);
    EXPECT_TRUE(s.m_Launch);
    EXPECT_EQ(s.m_LogFile, L"D:\\a b.log") << "the option overrides the file";
}

// The time limit of the package and the uninstaller: minutes in the file or
// on the command line, reaching the session; nothing usable keeps the default.
TEST(CommandLine, ChildTimeLimitFromTheFileAndTheOptions)
{
    using std::chrono::milliseconds;
    using std::chrono::minutes;
    const struct {
        const char* file;
        const wchar_t* options;
        milliseconds expected;
    } cases[] = {
        {nullptr, L"", minutes(30)},
        {"ChildTimeLimit=90\r\n", L"", minutes(90)},
        {"ChildTimeLimit=90\r\n", L"-childtimelimit=5", minutes(5)},
        {nullptr, L"/ChildTimeLimit=120", minutes(120)},
        {"ChildTimeLimit=0\r\n", L"", minutes(30)},
        {nullptr, L"-childtimelimit=-4", minutes(30)},
        {nullptr, L"-childtimelimit=soon", minutes(30)},
        {nullptr, L"-childtimelimit=0.05", milliseconds(3000)},
        {nullptr, L"-childtimelimit=0.000001", milliseconds(1000)},
        {"ChildTimeLimit=1.5\r\n", L"", milliseconds(90000)},
        {nullptr, L"-childtimelimit=1e300", CStatusRunner::kLongestTimeLimit},
        {nullptr, L"-childtimelimit=nan", minutes(30)},
    };
    // Each case gets a fresh directory, so no case reads a file written by another.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file ? c.file : "(no file)") + " | " + Utils::ToNarrow(c.options, 65001));
        TempDir dir;
        // The temporary string lives until the end of the full expression, which covers the whole
        // Load call, so c_str stays valid while the file is written.
        InstallerSettings s = Load(dir, c.file ? (std::string("[Install]\r\n") + c.file).c_str() : nullptr);
        s.ApplyCommandLine(std::wstring(L"setup.exe ") + c.options);
        // The limit reaches the session in milliseconds, a minute being 60000: 1.5 gives 90000,
        // 0.05 gives 3000, and 0.000001 (0.06 ms) is raised to 1000. Zero, negative, non-numeric
        // and NaN values keep the 30-minute default. 1e300 stops at
        // CStatusRunner::kLongestTimeLimit, and an option replaces the file's value.
        EXPECT_EQ(SessionOptionsFrom(s).childTimeLimit, c.expected);
    }
}

// Certificate checks stay on unless the file says exactly "false", and the
// choice reaches the downloaders and analytics alike.
TEST(ConfigFile, TlsVerifyOnlyFalseTurnsTheChecksOff)
{
    const struct {
        const char* file;
        bool expected;
    } cases[] = {
        {nullptr, true},
        {"DownloadType=3\r\n", true},
        {"TlsVerify=true\r\n", true},
        {"TlsVerify=false\r\n", false},
        {"TlsVerify=FALSE\r\n", true},
        {"TlsVerify=0\r\n", true},
        {"TlsVerify=no\r\n", true},
        {"TlsVerify=\r\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "(no file)");
        TempDir dir;
        InstallerSettings s = Load(dir, c.file ? (std::string("[Install]\r\n") + c.file).c_str() : nullptr);
        // An unrelated option is applied to show that applying the command line leaves the file's
        // choice in place.
        s.ApplyCommandLine(L"setup.exe -silent");
        EXPECT_EQ(s.m_TlsVerify, c.expected);
        EXPECT_EQ(SessionOptionsFrom(s).download.tls.verify, c.expected);
        EXPECT_EQ(AnalyticsOptionsFrom(s).tls.verify, c.expected);
        EXPECT_EQ(SessionOptionsFrom(s).download.tls.caFile, "") << "the product trusts the system's store";
        EXPECT_EQ(AnalyticsOptionsFrom(s).tls.caFile, "");
    }
}

TEST(CommandLine, PassiveIsAWindowRunFlag)
{
    TempDir dir;
    InstallerSettings s = Load(dir, nullptr);
    EXPECT_FALSE(s.m_Passive);
    // /PASSIVE is a flag of its own: it does not set m_Silent, and the other options on the line
    // still apply.
    s.ApplyCommandLine(L"setup.exe /PASSIVE \"-instdir=D:\\Apps\" -noshortcuts");
    EXPECT_TRUE(s.m_Passive);
    EXPECT_FALSE(s.m_Silent);
    EXPECT_EQ(s.m_InstDir, L"D:\\Apps");
    // A later ApplyCommandLine call can clear a flag set by an earlier one.
    s.ApplyCommandLine(L"setup.exe -passive=false");
    EXPECT_FALSE(s.m_Passive);
}

TEST(CommandLine, ProxyFromTheFileAndTheOptions)
{
    const struct {
        const char* file;        // the file's lines after the section header; nullptr: no file
        const wchar_t* options;  // after the program name
        const wchar_t* expected;
    } cases[] = {
        {nullptr, L"", L""},
        {"Proxy=http://10.1.2.3:8080\r\n", L"", L"http://10.1.2.3:8080"},
        {"Proxy=direct\r\n", L"", L"direct"},
        {nullptr, L"-proxy=direct", L"direct"},
        {"Proxy=http://10.1.2.3:8080\r\n", L"-proxy=http://127.0.0.1:3128 -proxy=http://ignored",
         L"http://127.0.0.1:3128"},
        {"Proxy=http://10.1.2.3:8080\r\n", L"-proxy=direct", L"direct"},
        {"Proxy=direct\r\n", L"-proxy", L"direct"},  // without "=" it is malformed and ignored
        {"Proxy=direct\r\n", L"-proxy=", L""},
        {"Proxy=direct\r\n", L"-Proxy=http://127.0.0.1:1", L"http://127.0.0.1:1"},  // option keys in any case
        {"Proxy=direct\r\n", L"/proxy=http://127.0.0.1:2", L"http://127.0.0.1:2"},
        {"proxy=http://lower.case.key:1\r\n", L"", L"http://lower.case.key:1"},  // profile keys are not
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file ? c.file : "(no file)") + " | " + Utils::ToNarrow(c.options, 65001));
        TempDir dir;
        InstallerSettings s = Load(dir, c.file ? (std::string("[Install]\r\n") + c.file).c_str() : nullptr);
        s.ApplyCommandLine(std::wstring(L"setup.exe ") + c.options);
        // An empty result means the system's proxy, so -proxy= undoes the file's "direct".
        // "direct" itself is kept as text.
        EXPECT_EQ(s.m_Proxy, c.expected);
    }
}

// The SHA-256 reaches the downloaders as it was given; the option takes only
// 64 hexadecimal digits (any case), anything else is malformed and ignored.
TEST(CommandLine, PackageSha256FromTheFileAndTheOptions)
{
    const std::string lower = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    const std::string upper = "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD";
    const std::wstring wideLower = Utils::ToWide(lower, 65001);
    const std::wstring wideUpper = Utils::ToWide(upper, 65001);
    // The file's value is passed on as written, even when it is not a digest. The option must be
    // exactly 64 hexadecimal digits and keeps its case. Dropping a digit, adding a 65th or ending
    // in g makes it malformed, and a malformed option leaves the file's value.
    const struct {
        std::string file;      // the file's lines after the section header; empty: no file
        std::wstring options;  // after the program name
        std::string expected;  // in the session's options
        bool malformed;
    } cases[] = {
        {"", L"", "", false},
        {"PackageSha256=" + lower + "\r\n", L"", lower, false},
        {"PackageSha256=" + upper + "\r\n", L"", upper, false},
        // A mistyped digest in the file is kept: it matches no package.
        {"PackageSha256=not a digest\r\n", L"", "not a digest", false},
        {"", L"-packagesha256=" + wideUpper, upper, false},
        {"PackageSha256=" + lower + "\r\n", L"/PackageSha256=" + wideUpper, upper, false},
        {"PackageSha256=" + lower + "\r\n", L"-packagesha256=" + wideUpper.substr(1), lower, true},
        {"", L"-packagesha256=" + wideLower + L"0", "", true},
        {"", L"-packagesha256=" + wideLower.substr(1) + L"g", "", true},
        {"", L"-packagesha256=", "", true},
        {"", L"-packagesha256", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file + " | " + Utils::ToNarrow(c.options, 65001));
        TempDir dir;
        InstallerSettings s = Load(dir, c.file.empty() ? nullptr : ("[Install]\r\n" + c.file).c_str());
        const CommandLineArgs args = CommandLineArgs::SplitCommandLine(L"setup.exe " + c.options);
        // Malformedness is read from the parsed arguments, and the same object is then applied
        // through the CommandLineArgs overload.
        EXPECT_EQ(args.IsMalformed(L"packagesha256"), c.malformed);
        s.ApplyCommandLine(args);
        EXPECT_EQ(SessionOptionsFrom(s).download.packageSha256, c.expected);
    }
}

// The publishers' thumbprints reach the downloaders in lower case without
// colons, one per entry; the option takes only well-formed lists, the file's
// malformed text is kept and matches no certificate.
TEST(CommandLine, PackageSignerFromTheFileAndTheOptions)
{
    const std::string a = "b210a5131371b50dffa3224e65dc8fc1391384e6c1836102e8594ba9ba44a725";
    const std::string b = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
    const std::wstring wideA = Utils::ToWide(a, 65001);
    std::wstring upperB = Utils::ToWide(b, 65001);
    std::transform(upperB.begin(), upperB.end(), upperB.begin(), [](wchar_t c) { return std::towupper(c); });
    std::wstring colonA;  // "B2:10:A5:..." as certificate viewers show it
    // For 64 digits this gives 32 pairs joined by 31 colons, 95 characters in all.
    for (size_t i = 0; i < wideA.size(); i += 2) {
        colonA += (i ? L":" : L"") + wideA.substr(i, 2);
    }
    using List = std::vector<std::string>;
    const struct {
        std::string file;      // the file's lines after the section header; empty: no file
        std::wstring options;  // after the program name
        List expected;         // in the session's options
        bool malformed;
    } cases[] = {
        {"", L"", {}, false},
        {"PackageSigner=" + a + "\r\n", L"", {a}, false},
        {"PackageSigner=" + a + ", " + b + "\r\n", L"", {a, b}, false},
        // A mistyped thumbprint in the file is kept: it matches no certificate.
        {"PackageSigner=Quillon Test Publisher\r\n", L"", {"Quillon", "Test", "Publisher"}, false},
        {"", L"-packagesigner=" + wideA, {a}, false},
        {"", L"-packagesigner=" + colonA + L";" + upperB, {a, b}, false},
        {"PackageSigner=" + b + "\r\n", L"/PackageSigner=" + wideA, {a}, false},
        {"PackageSigner=" + b + "\r\n", L"-packagesigner=" + wideA.substr(2), {b}, true},
        {"", L"-packagesigner=" + wideA + L",nope", {}, true},
        {"", L"-packagesigner=,", {}, true},
        {"", L"-packagesigner=", {}, true},
        {"", L"-packagesigner", {}, true},
    };
    // The file's list is split at commas and spaces, so a three-word name gives three entries. The
    // option also accepts colons inside an entry and ";" between entries, and lowers the case. A
    // 62-digit entry, an extra entry that is not a thumbprint, or empty entries make it malformed,
    // and the file's list then stays.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file + " | " + Utils::ToNarrow(c.options, 65001));
        TempDir dir;
        InstallerSettings s = Load(dir, c.file.empty() ? nullptr : ("[Install]\r\n" + c.file).c_str());
        const CommandLineArgs args = CommandLineArgs::SplitCommandLine(L"setup.exe " + c.options);
        EXPECT_EQ(args.IsMalformed(L"packagesigner"), c.malformed);
        s.ApplyCommandLine(args);
        EXPECT_EQ(SessionOptionsFrom(s).download.packageSigners, c.expected);
    }
}

// The windows' language: the option takes "zh" or "en" in any case and
// overrides the file; any other value is malformed and ignored. The file's
// value is kept as written (the choice treats an unknown one as none).
TEST(CommandLine, LanguageFromTheFileAndTheOptions)
{
    const struct {
        std::string file;      // the file's lines after the section header; empty: no file
        std::wstring options;  // after the program name
        std::wstring expected;
        bool malformed;
    } cases[] = {
        {"", L"", L"", false},
        {"Language=en\r\n", L"", L"en", false},
        {"Language=fr\r\n", L"", L"fr", false},
        {"", L"-lang=zh", L"zh", false},
        {"", L"/LANG=En", L"En", false},
        {"Language=zh\r\n", L"-lang=en", L"en", false},
        {"Language=zh\r\n", L"-lang=fr", L"zh", true},
        {"", L"-lang=zh-CN", L"", true},
        {"", L"-lang=", L"", true},
        {"", L"-lang", L"", true},
        {"", L"-lang=en -lang=zh", L"en", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file + " | " + Utils::ToNarrow(c.options, 65001));
        TempDir dir;
        InstallerSettings s = Load(dir, c.file.empty() ? nullptr : ("[Install]\r\n" + c.file).c_str());
        const CommandLineArgs args = CommandLineArgs::SplitCommandLine(L"setup.exe " + c.options);
        // The option keeps the case it was typed in, as "En" shows. Region forms such as zh-CN are
        // malformed, a malformed option leaves the file's value, and of two valid occurrences the
        // first wins.
        EXPECT_EQ(args.IsMalformed(L"lang"), c.malformed);
        s.ApplyCommandLine(args);
        EXPECT_EQ(s.m_Language, c.expected);
    }
}

TEST(CommandLine, EdgeCases)
{
    TempDir dir;
    {
        InstallerSettings s = Load(dir, "[Install]\r\nIsCheckNet=true\r\n");
        // Each option here is malformed, so each value keeps what the file or the defaults gave
        // it.
        s.ApplyCommandLine(L"setup.exe -downloadurl -ischecknet=maybe -downloadtype=fast");
        EXPECT_EQ(s.m_DownloadUrl, L"http://dl.sorvane.example/software/210") << "a bare -downloadurl is ignored";
        EXPECT_TRUE(s.m_IsCheckNet) << "a flag value it does not take is ignored";
        EXPECT_EQ(s.m_DownloadType, 1) << "a type that is not a number is ignored";
    }
    {
        InstallerSettings s = Load(dir, nullptr);
        // -downloadurl= is valid with an empty value, whereas the bare -downloadurl in the block
        // above is malformed.
        s.ApplyCommandLine(L"setup.exe -downloadurl= -ischecknet -DownloadType=3 -downloadscale=half");
        EXPECT_EQ(s.m_DownloadUrl, L"") << "an empty value empties the address";
        EXPECT_TRUE(s.m_IsCheckNet) << "a flag alone is true";
        EXPECT_EQ(s.m_DownloadType, 3) << "option keys in any case";
        EXPECT_DOUBLE_EQ(s.m_DownloadScale, 0.7) << "a scale that is not a number keeps the current one";
        EXPECT_FALSE(std::isnan(s.m_DownloadScale));
    }
    {
        InstallerSettings s = Load(dir, nullptr);
        // Addresses given as options are resolved the same way as those from the file.
        s.ApplyCommandLine(L"setup.exe -downloadurl=http://h/${ROUTE}/210");
        EXPECT_EQ(s.m_DownloadUrl, InstallerSettings::ResolveRoute(L"http://h/${ROUTE}/210"));
        EXPECT_EQ(s.m_DownloadUrl.find(L"${ROUTE}"), std::wstring::npos);
    }
    {
        InstallerSettings s = Load(dir, nullptr);
        // -silent=false comes after /S with a different value, so it only adds a warning. The
        // separate call below parses fresh arguments and can turn the flag off.
        s.ApplyCommandLine(L"setup.exe /S -NOSHORTCUTS=1 -launch=0 -silent=false");
        EXPECT_TRUE(s.m_Silent) << "the first occurrence wins";
        EXPECT_TRUE(s.m_NoShortcuts);
        EXPECT_FALSE(s.m_Launch);
        s.ApplyCommandLine(L"setup.exe -silent=0");
        EXPECT_FALSE(s.m_Silent) << "=0 turns it off";
    }
}

TEST(Settings, VersionIsTheBuildsOne)
{
    // kVersion must read major.minor.patch, built from the build's version macros joined by dots.
    EXPECT_EQ(std::wstring(InstallerSettings::kVersion), std::to_wstring(QUILLON_VERSION_MAJOR) + L"." +
                                                             std::to_wstring(QUILLON_VERSION_MINOR) + L"." +
                                                             std::to_wstring(QUILLON_VERSION_PATCH))
        << "the version resource's numbers and its text agree";
}

TEST(Settings, TheProcessRecordExists)
{
    // Filled during static initialisation from this executable's own path.
    EXPECT_NE(Settings().m_ExeFileName.find(L"quillon_app_tests"), std::wstring::npos);
    // Settings() returns the same object on every call.
    EXPECT_EQ(&Settings(), &Settings());
}

}  // namespace
