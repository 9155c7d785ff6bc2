#include <gtest/gtest.h>

#include <cmath>

#include "settings/installer_settings.h"
#include "support/temp_dir.h"
#include "utils/strings.h"

namespace {

using QuillonTest::TempDir;

// Settings as they are for an executable in dir with the given file beside it.
InstallerSettings Load(const TempDir& dir, const char* config)
{
    if (config) {
        dir.WriteFile(L"KorunInstallerConfig.ini", config);
    }
    return InstallerSettings(dir / L"SorvaneSetup.exe");
}

TEST(Settings, DefaultsWithoutFileOrOptions)
{
    TempDir dir;
    const InstallerSettings s = Load(dir, nullptr);
    EXPECT_EQ(s.m_DownloadUrl, L"http://dl.sorvane.example/software/210");
    EXPECT_EQ(s.m_DownloadType, 1);
    EXPECT_FALSE(s.m_IsCheckNet);
    EXPECT_TRUE(s.m_IsEnableAppAnalytics);
    EXPECT_DOUBLE_EQ(s.m_DownloadScale, 0.7);
    EXPECT_EQ(s.m_InstCmd, L"");
    EXPECT_EQ(s.m_AppId, L"Quillon");
    EXPECT_EQ(s.m_Version, L"1.7.9");
    EXPECT_EQ(s.m_ExeFileName, L"SorvaneSetup.exe");
    EXPECT_EQ(s.m_DlAppNameSuffix, L".downloader");
    EXPECT_EQ(s.m_DlAppVersion, L"");
    EXPECT_TRUE(s.m_CurlReady);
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
    const InstallerSettings s = Load(dir, "[Install]\r\nDownloadType=fast\r\nDownloadScale=most\r\n");
    EXPECT_EQ(s.m_DownloadType, 0);
    EXPECT_DOUBLE_EQ(s.m_DownloadScale, 0.0);
}

TEST(Settings, FileAddressGoesThroughTheRoute)
{
    TempDir dir;
    const InstallerSettings s = Load(dir, "[Install]\r\nDownloadUrl=http://127.0.0.1/${ROUTE}/210\r\n");
    EXPECT_EQ(s.m_DownloadUrl.find(L"${ROUTE}"), std::wstring::npos);
    EXPECT_EQ(s.m_DownloadUrl, InstallerSettings::ResolveRoute(L"http://127.0.0.1/${ROUTE}/210"));
}

TEST(Settings, RouteRewrite)
{
    const std::wstring url = L"http://h/${ROUTE}/software/210";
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
    const CommandLineArgs args = CommandLineArgs::SplitCommandLine(
        L"\"C:\\dir\\SorvaneSetup.exe\" -downloadtype=3x -a=first -a=second -bare -instcmd=-k=v=w "
        L"-n=  -12 -d=0.25 -x=abc \"-q=with space\" plain");
    EXPECT_TRUE(args.Has(L"C:\\dir\\SorvaneSetup.exe"));
    EXPECT_EQ(args.GetInt(L"-downloadtype"), 3);
    EXPECT_EQ(args.GetString(L"-a"), L"first");
    EXPECT_TRUE(args.Has(L"-bare"));
    EXPECT_EQ(args.GetString(L"-bare"), L"");
    EXPECT_EQ(args.GetString(L"-instcmd"), L"-k=v=w");
    EXPECT_EQ(args.GetString(L"-n"), L"");
    EXPECT_TRUE(args.Has(L"-12"));
    EXPECT_DOUBLE_EQ(args.GetDouble(L"-d", 9.0), 0.25);
    EXPECT_DOUBLE_EQ(args.GetDouble(L"-x", 9.0), 9.0);
    EXPECT_EQ(args.GetInt(L"-x"), 0);
    EXPECT_EQ(args.GetInt(L"-missing"), 0);
    EXPECT_FALSE(args.GetBool(L"-missing"));
    EXPECT_EQ(args.GetString(L"-q"), L"with space");
    EXPECT_TRUE(args.Has(L"plain"));
}

TEST(CommandLine, OptionsOverrideTheFile)
{
    TempDir dir;
    InstallerSettings s = Load(dir,
                               "[Install]\r\nDownloadUrl=http://file/x\r\nIsCheckNet=true\r\n"
                               "IsEnableAppAnalytics=false\r\n");
    ASSERT_TRUE(s.m_IsCheckNet);
    s.ApplyCommandLine(
        L"setup.exe -downloadurl=http://127.0.0.1:9/software/210 -downloadurl=http://ignored -downloadtype=3 "
        L"-downloadscale=0.4 -ischecknet=yes -isenableappanalytics=true -dlappnamesuffix=.cli "
        L"-dlappversion=9 \"-instcmd=-lang=zh /x=1\"");
    EXPECT_EQ(s.m_DownloadUrl, L"http://127.0.0.1:9/software/210");
    EXPECT_EQ(s.m_DownloadType, 3);
    EXPECT_DOUBLE_EQ(s.m_DownloadScale, 0.4);
    EXPECT_FALSE(s.m_IsCheckNet) << "anything but \"true\" turns it off";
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
    s.ApplyCommandLine(L"setup.exe -downloadtype=1");
    EXPECT_FALSE(s.m_Silent);
    EXPECT_FALSE(s.m_NoShortcuts);
    EXPECT_FALSE(s.m_Launch);
    EXPECT_EQ(s.m_InstDir, L"");
    EXPECT_EQ(s.m_LogFile, L"C:\\logs\\from-file.log");
    s.ApplyCommandLine(L"setup.exe -silent \"-instdir=D:\\Apps Here\" -noshortcuts -launch \"-log=D:\\a b.log\"");
    EXPECT_TRUE(s.m_Silent);
    EXPECT_EQ(s.m_InstDir, L"D:\\Apps Here");
    EXPECT_TRUE(s.m_NoShortcuts);
    EXPECT_TRUE(s.m_Launch);
    EXPECT_EQ(s.m_LogFile, L"D:\\a b.log") << "the option overrides the file";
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
        {"Proxy=direct\r\n", L"-proxy", L""},  // a bare option falls back to the system's proxy
        {"Proxy=direct\r\n", L"-proxy=", L""},
        {"Proxy=direct\r\n", L"-Proxy=http://127.0.0.1:1", L"direct"},           // option keys are lower case
        {"proxy=http://lower.case.key:1\r\n", L"", L"http://lower.case.key:1"},  // profile keys are not
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file ? c.file : "(no file)") + " | " + Utils::ToNarrow(c.options, 65001));
        TempDir dir;
        InstallerSettings s = Load(dir, c.file ? (std::string("[Install]\r\n") + c.file).c_str() : nullptr);
        s.ApplyCommandLine(std::wstring(L"setup.exe ") + c.options);
        EXPECT_EQ(s.m_Proxy, c.expected);
    }
}

TEST(CommandLine, EdgeCases)
{
    TempDir dir;
    {
        InstallerSettings s = Load(dir, "[Install]\r\nIsCheckNet=true\r\n");
        s.ApplyCommandLine(L"setup.exe -downloadurl -ischecknet -downloadtype=fast");
        EXPECT_EQ(s.m_DownloadUrl, L"") << "a bare \"-downloadurl\" empties the address";
        EXPECT_FALSE(s.m_IsCheckNet) << "a bare \"-ischecknet\" turns the check off";
        EXPECT_EQ(s.m_DownloadType, 0);
    }
    {
        InstallerSettings s = Load(dir, nullptr);
        s.ApplyCommandLine(L"setup.exe -downloadurl= -ischecknet= -DownloadType=3 -downloadscale=half");
        EXPECT_EQ(s.m_DownloadUrl, L"") << "an empty value empties the address";
        EXPECT_FALSE(s.m_IsCheckNet);
        EXPECT_EQ(s.m_DownloadType, 1) << "option keys are lower case";
        EXPECT_DOUBLE_EQ(s.m_DownloadScale, 0.7) << "a scale that is not a number keeps the current one";
        EXPECT_FALSE(std::isnan(s.m_DownloadScale));
    }
    {
        InstallerSettings s = Load(dir, nullptr);
        s.ApplyCommandLine(L"setup.exe -downloadurl=http://h/${ROUTE}/210");
        EXPECT_EQ(s.m_DownloadUrl, InstallerSettings::ResolveRoute(L"http://h/${ROUTE}/210"));
        EXPECT_EQ(s.m_DownloadUrl.find(L"${ROUTE}"), std::wstring::npos);
    }
}

TEST(Settings, TheProcessRecordExists)
{
    // Filled during static initialisation from this executable's own path.
    EXPECT_NE(Settings().m_ExeFileName.find(L"quillon_app_tests"), std::wstring::npos);
    EXPECT_EQ(&Settings(), &Settings());
}

}  // namespace
