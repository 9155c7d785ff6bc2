/*
 * Tests the unattended install run (CSilentInstall), the JSON lines that it and SilentProgress
 * write, and the exit codes that WindowRunOutcome gives a window run. The SilentRun fixture gives
 * each test its own temporary folder and user records, and replaces the session's services with
 * test-controlled ones: free space, running processes, the downloader, the network check, system
 * profiles and product start. Run passes the demo package's and uninstaller's behaviour through
 * environment variables, captures every line, and exposes the live run so another thread can
 * cancel it; Last and Percents then parse the captured lines. Tests that need the package server
 * skip when it is not running, and the SilentProgress and WindowRunOutcome tests feed reports
 * straight in without any run.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/silent_install.h"
#include "install/install_records.h"
#include "install/product.h"
#include "support/env_scope.h"
#include "support/loopback_request.h"
#include "support/package_server_client.h"
#include "support/temp_dir.h"
#include "support/test_downloader.h"
#include "support/user_world.h"
#include "utils/file_system.h"
#include "utils/sha256.h"
#include "utils/strings.h"
#include "utils/system_info.h"
#include "utils/user_store.h"

using QuillonTest::EnvScope;
using QuillonTest::TempDir;
using QuillonTest::TestDownloader;

namespace {

// One unattended run in a world of its own: the user's records, temporary
// folder and the demo programs' options are the test's, the package is the
// demo package "downloaded" by copying it, and nothing else runs.
class SilentRun : public testing::Test {
protected:
    // Download address for runs whose package comes from the scripted downloader; the
    // package-server tests overwrite it with the server's own address before running.
    SilentRun() { m_Options.downloadUrl = L"http://127.0.0.1:1/0123456789abcdef0123456789abcdef/SorvaneFull.exe"; }

    // Starts from the system services and replaces each one the test must control; it is built
    // again for every run, and the lambdas read the fixture's fields when they are called, so
    // changing m_FreeBytes, m_Running or m_LaunchResult between runs takes effect.
    CInstallSession::Services Services()
    {
        CInstallSession::Services services = CInstallSession::Services::System();
        // Every directory gets the same answer; an empty optional stands for space that cannot be
        // measured, which the "unknown space" case expects to be refused as disk-space.
        services.freeBytes = [this](const std::wstring&) { return m_FreeBytes; };
        // Only the one name held in m_Running is reported as running, so the product and the
        // uninstaller copy can each be tested on their own.
        services.isProcessRunning = [this](const std::wstring& name) { return name == m_Running; };
        // The scripted demo-package downloads unless a test set m_RealDownloader; then the system
        // factory stays, and the session options' download type picks the real downloader.
        if (!m_RealDownloader) {
            services.downloaderFactory = QuillonTest::DemoPackageDownloads(m_Scripts);
        }
        // A network that is never good enough: only runs that check it see it.
        services.checkNetwork = [] { return Utils::MakeNetworkStatus(Utils::kNetworkNoInternet, 1); };
        // Empty unless a test fills it, so a run is treated as the system account only in the
        // system-profile test.
        services.systemProfiles = m_SystemProfiles;
        // Nothing is really started: the path the run would launch is recorded for the test, and
        // the result the test chose is returned.
        services.startProduct = [this](const CInstallRecords& records, const CInstallRecords::MessagePump&) {
            m_Launched = records.m_ReportedExePath;
            return m_LaunchResult;
        };
        return services;
    }

    // Runs one unattended installation and returns its exit code; the two option strings reach the
    // demo programs through environment variables that the EnvScopes restore when Run returns.
    int Run(const CSilentInstall::Options& options, const std::wstring& packageOptions = L"",
            const std::wstring& uninstallerOptions = L"")
    {
        // Drops the previous run's lines so that Last and Percents see only this run.
        m_Lines.clear();
        EnvScope package(L"QUILLON_DEMO_PACKAGE", packageOptions);
        EnvScope uninstaller(L"QUILLON_DEMO_UNINSTALLER", uninstallerOptions);
        // Each line is stored first and then given to m_OnLine, which the cancel test uses to
        // start its cancelling thread from inside the run.
        CSilentInstall run(m_Options, Services(), [this](const std::string& line) {
            m_Lines.push_back(line);
            if (m_OnLine) {
                m_OnLine(line);
            }
        });
        // Published so that the m_OnLine callback can reach this run; it is reset below before
        // `run` is destroyed, so no pointer to a finished run is left.
        m_RunForCancel = &run;
        const int exitCode = run.Run(options);
        // A thread that cancels the run ends while the run is there.
        if (m_Canceller.joinable()) {
            // Joined before `run` is destroyed because that thread calls run->Cancel(); joining
            // also leaves m_Canceller non-joinable, which lets the next run's callback start a new
            // one.
            m_Canceller.join();
        }
        m_RunForCancel = nullptr;
        return exitCode;
    }

    // Every line is one JSON object; the last one.
    nlohmann::json Last()
    {
        // An empty capture records a failure and yields a null JSON value; each line that is not
        // valid JSON is reported with its text.
        EXPECT_FALSE(m_Lines.empty());
        for (const std::string& line : m_Lines) {
            EXPECT_TRUE(nlohmann::json::accept(line)) << line;
        }
        return m_Lines.empty() ? nlohmann::json() : nlohmann::json::parse(m_Lines.back());
    }

    // The percentages of one phase, in order.
    std::vector<int> Percents(const std::string& phase)
    {
        // Lines without a "phase" read as "" and never match; a line that does match must carry
        // "percent", or at() throws.
        std::vector<int> percents;
        for (const std::string& line : m_Lines) {
            const auto object = nlohmann::json::parse(line);
            if (object.value("phase", "") == phase) {
                percents.push_back(object.at("percent").get<int>());
            }
        }
        return percents;
    }

    // A path for the name inside the test's temporary folder.
    std::wstring Dir(const wchar_t* name) { return m_Temp / name; }

    TempDir m_Temp;
    // Declared after m_Temp, so it is constructed once the temporary folder exists.
    QuillonTest::UserWorld m_World{m_Temp};
    // 8 << 30 is 8,589,934,592 bytes; the failure table shows that (1 << 30) - 1 bytes is already
    // refused, so this default always passes the space check.
    std::optional<uint64_t> m_FreeBytes = uint64_t{8} << 30;
    std::wstring m_Running;
    // SetCurrent picks how the next scripted download behaves, and the choice stays until it is
    // changed.
    QuillonTest::TestDownloadScripts m_Scripts;
    bool m_RealDownloader = false;  // the downloader the options select, in place of the scripts
    std::vector<std::string> m_Lines;
    std::wstring m_Launched;
    std::vector<std::wstring> m_SystemProfiles;  // none: not a run as the system account
    CInstallRecords::LaunchResult m_LaunchResult = CInstallRecords::LaunchResult::Started;
    // The session options given to every CSilentInstall; tests change the address, network check,
    // time limit and download settings here, and the changes carry over to later runs in the same
    // test.
    CInstallSession::Options m_Options;
    // Called with each line as the run writes it (on the run's thread).
    std::function<void(const std::string& line)> m_OnLine;
    // Set only while Run is executing; the cancel callback reads it on the run's thread.
    CSilentInstall* m_RunForCancel = nullptr;
    // Started at most once per run by m_OnLine and joined by Run.
    std::thread m_Canceller;
};

TEST_F(SilentRun, InstallsIntoTheChosenDirectoryWithProgressLinesAndRecords)
{
    CSilentInstall::Options options;
    options.instDir = Dir(L"Apps Here");
    options.noShortcuts = true;
    const std::wstring commandFile = Dir(L"package-command.txt");
    // "cmdline=" makes the demo package write the command line it was given into commandFile,
    // which is read below to check the shortcut flags.
    ASSERT_EQ(Run(options, L"cmdline=" + commandFile), kExitInstalled);

    // The product goes into a Quillon folder under the chosen directory, and the first "start"
    // line names that folder.
    const std::wstring expected = Utils::JoinPath(Dir(L"Apps Here"), L"Quillon");
    const nlohmann::json first = nlohmann::json::parse(m_Lines.front());
    EXPECT_EQ(first.at("phase"), "start");
    EXPECT_EQ(first.at("directory"), Utils::WideToUtf8(expected));
    const nlohmann::json last = Last();
    EXPECT_EQ(last.at("outcome"), "installed");
    EXPECT_EQ(last.at("exit"), 0);
    // Download and install must each go from 0 to 100 without ever going back.
    for (const char* phase : {"download", "install"}) {
        const std::vector<int> percents = Percents(phase);
        ASSERT_FALSE(percents.empty()) << phase;
        EXPECT_EQ(percents.front(), 0) << phase;
        EXPECT_EQ(percents.back(), 100) << phase;
        EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end())) << phase;
    }
    // A first installation has nothing older to remove, so no uninstall phase is reported.
    EXPECT_TRUE(Percents("uninstall").empty()) << "nothing to remove";

    EXPECT_TRUE(Utils::FileExists(Utils::JoinPath(expected, L"Quillon.exe")));
    EXPECT_TRUE(Utils::FileExists(Utils::JoinPath(expected, L"set.ini")));
    // RelativePath giving "." compares the recorded path and the expected one as the same
    // directory, rather than as strings.
    EXPECT_EQ(Utils::RelativePath(Utils::ReadUserValue(CInstallRecords::kRegistryKey, L"InstallPath").value_or(L""),
                                  expected),
              L".");
    // No shortcuts were asked of the package, and the product was not started.
    const std::string command = QuillonTest::ReadFileBytes(commandFile);
    // With noShortcuts the package is asked for neither kind of shortcut; launch was left false,
    // so startProduct was never called.
    EXPECT_NE(command.find("-dsc=false"), std::string::npos) << command;
    EXPECT_NE(command.find("-ssc=false"), std::string::npos) << command;
    EXPECT_EQ(m_Launched, L"");
}

TEST_F(SilentRun, LaunchStartsTheProductOnlyWhenAsked)
{
    CSilentInstall::Options options;
    options.instDir = Dir(L"launched");
    options.launch = true;
    ASSERT_EQ(Run(options), kExitInstalled);
    // Only the file name is checked, because the full path lies inside the temporary folder.
    EXPECT_EQ(Utils::FileNameOf(m_Launched), L"Quillon.exe");
}

// Run as LocalSystem with nobody signed in, the product has no one to start
// for: the run says so in a warning line and still succeeds.
TEST_F(SilentRun, AProductNobodyCanBeGivenIsAWarningLine)
{
    using LaunchResult = CInstallRecords::LaunchResult;
    // Of the three launch results, only NoUserSignedIn is expected to produce a warning; none of
    // them changes the installed outcome.
    const struct {
        LaunchResult result;
        bool warned;
    } cases[] = {
        {LaunchResult::Started, false},
        {LaunchResult::NotStarted, false},
        {LaunchResult::NoUserSignedIn, true},
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.result));
        m_LaunchResult = c.result;
        // Without this the second and third runs would install over the first, ignoring instDir
        // and adding an uninstall phase.
        QuillonTest::UserWorld::ClearRecords();  // each run a first installation
        CSilentInstall::Options options;
        // A fresh folder per case: launch0, launch1, launch2.
        options.instDir = Dir((L"launch" + std::to_wstring(run++)).c_str());
        options.launch = true;
        ASSERT_EQ(Run(options), kExitInstalled);
        ASSERT_GE(m_Lines.size(), 2u);
        // The warning, when there is one, is the line just before the outcome line.
        const nlohmann::json beforeLast = nlohmann::json::parse(m_Lines[m_Lines.size() - 2]);
        EXPECT_EQ(beforeLast.value("warning", ""), c.warned ? "no user is signed in: the product is not started" : "")
            << m_Lines[m_Lines.size() - 2];
        EXPECT_EQ(Last().value("outcome", ""), "installed");
    }
}

// Run as the system account, the default directory lies in its profile: the
// run is refused before any work and tells the deployment tool what to pass;
// with -instdir it installs.
TEST_F(SilentRun, TheDefaultDirectoryInTheSystemProfileIsRefused)
{
    // The default directory is read before anything is installed, so the system profile can be
    // placed above it.
    CInstallRecords records;
    records.LoadInstallRecord();
    const std::wstring defaultDir = records.GetDefaultInstallDir();
    // The profile two levels above it, as the system account's APPDATA is.
    m_SystemProfiles = {Dir(L"elsewhere"), Utils::DirectoryOf(Utils::DirectoryOf(defaultDir))};

    // Default options give no instDir, so the run falls back on the default directory inside the
    // profile and refuses it.
    ASSERT_EQ(Run(CSilentInstall::Options{}), kExitInvalidDirectory);
    const nlohmann::json last = Last();
    EXPECT_EQ(last.value("reason", ""), "system-profile");
    EXPECT_NE(last.value("message", "").find("-instdir="), std::string::npos) << last.dump();
    // No download phase began and the default folder was never created, so the refusal came before
    // any work.
    EXPECT_TRUE(Percents("download").empty());
    EXPECT_FALSE(Utils::PathExists(defaultDir));

    // The same profiles stay in place; a directory outside them is accepted.
    CSilentInstall::Options options;
    options.instDir = Dir(L"given");
    ASSERT_EQ(Run(options), kExitInstalled);
    EXPECT_TRUE(Utils::FileExists(Utils::JoinPath(Utils::JoinPath(Dir(L"given"), L"Quillon"), L"Quillon.exe")));
}

// An installed product is installed over where it is, whatever -instdir says,
// and the older version is removed first; a failing removal is exit code 3.
TEST_F(SilentRun, AnInstalledProductIsInstalledOverAndItsRemovalCanFail)
{
    CSilentInstall::Options first;
    first.instDir = Dir(L"first");
    ASSERT_EQ(Run(first), kExitInstalled);
    const std::wstring installed = Utils::JoinPath(Dir(L"first"), L"Quillon");

    CSilentInstall::Options second;
    second.instDir = Dir(L"second");
    // The second run succeeds even though its instDir differs, because it installs over the first
    // location.
    ASSERT_EQ(Run(second), kExitInstalled);
    // The "start" line names the existing installation, not the directory this run was given.
    const std::string reported = nlohmann::json::parse(m_Lines.front()).at("directory");
    EXPECT_EQ(Utils::RelativePath(Utils::Utf8ToWide(reported), installed), L".") << reported;
    EXPECT_FALSE(Percents("uninstall").empty());
    // The ignored directory was never made.
    EXPECT_FALSE(Utils::PathExists(Utils::JoinPath(Dir(L"second"), L"Quillon")));
    bool warned = false;
    for (const std::string& line : m_Lines) {
        warned = warned || nlohmann::json::parse(line).contains("warning");
    }
    EXPECT_TRUE(warned) << "the ignored -instdir is reported";

    // "fail" makes the demo uninstaller fail; the product is still recorded, so this run removes
    // it first, and that failure ends the run before anything is installed.
    EXPECT_EQ(Run(second, L"", L"fail"), kExitUninstallFailed);
    EXPECT_EQ(Last().at("reason"), "uninstall");
    EXPECT_EQ(Last().at("exit"), kExitUninstallFailed);
}

TEST_F(SilentRun, EachFailureHasItsExitCode)
{
    // A name of 301 characters under the temporary folder, which the run refuses with the
    // "directory" reason.
    const std::wstring tooLong = Dir(L"x") + std::wstring(300, L'y');
    const struct Case {
        const char* name;
        std::wstring instDir;
        std::optional<uint64_t> freeBytes;
        std::wstring running;
        TestDownloader::Script script;
        std::wstring packageOptions;
        bool checkNet;
        int exit;
        const char* reason;
    } cases[] = {
        {"package", Dir(L"a"), uint64_t{8} << 30, L"", TestDownloader::Script::Succeed, L"fail", false,
         kExitPackageFailed, "package"},
        {"download", Dir(L"b"), uint64_t{8} << 30, L"", TestDownloader::Script::Fail, L"", false, kExitDownloadFailed,
         "download"},
        {"proxy credentials", Dir(L"p"), uint64_t{8} << 30, L"", TestDownloader::Script::ProxyRefuses, L"", false,
         kExitDownloadFailed, "proxy-auth"},
        {"network", Dir(L"c"), uint64_t{8} << 30, L"", TestDownloader::Script::Succeed, L"", true, kExitDownloadFailed,
         "network"},
        {"directory", tooLong, uint64_t{8} << 30, L"", TestDownloader::Script::Succeed, L"", false,
         kExitInvalidDirectory, "directory"},
        {"relative directory", L"relative", uint64_t{8} << 30, L"", TestDownloader::Script::Succeed, L"", false,
         kExitInvalidDirectory, "directory"},
        {"space", Dir(L"d"), (uint64_t{1} << 30) - 1, L"", TestDownloader::Script::Succeed, L"", false,
         kExitInvalidDirectory, "disk-space"},
        {"unknown space", Dir(L"e"), std::nullopt, L"", TestDownloader::Script::Succeed, L"", false,
         kExitInvalidDirectory, "disk-space"},
        {"product", Dir(L"f"), uint64_t{8} << 30, kProductExe, TestDownloader::Script::Succeed, L"", false,
         kExitProductRunning, "running"},
        {"uninstaller", Dir(L"g"), uint64_t{8} << 30, kUninstallerCopyExe, TestDownloader::Script::Succeed, L"", false,
         kExitProductRunning, "running"},
    };
    // Each case resets all the fixture state it uses; checkNetwork is true only for "network",
    // where the always-poor network service makes the run refuse.
    for (const Case& c : cases) {
        m_FreeBytes = c.freeBytes;
        m_Running = c.running;
        m_Scripts.SetCurrent(c.script);
        m_Options.checkNetwork = c.checkNet;
        CSilentInstall::Options options;
        options.instDir = c.instDir;
        EXPECT_EQ(Run(options, c.packageOptions), c.exit) << c.name;
        const nlohmann::json last = Last();
        EXPECT_EQ(last.value("outcome", ""), "failed") << c.name;
        EXPECT_EQ(last.value("reason", ""), c.reason) << c.name;
        EXPECT_EQ(last.value("exit", 99), c.exit) << c.name;
        // No failing case may leave an InstallPath record behind; none is installed before the
        // loop.
        EXPECT_FALSE(Utils::ReadUserValue(CInstallRecords::kRegistryKey, L"InstallPath")) << c.name;
    }
}

// A package or an uninstaller that hangs is ended at the session's time limit,
// and the run fails with its own reason and exit code.
TEST_F(SilentRun, AChildPastItsTimeLimitEndsTheRunAsTimedOut)
{
    CSilentInstall::Options first;
    first.instDir = Dir(L"first");
    // With a 500 ms limit, "slow=60000" makes the demo package outlast it, so the child is ended
    // and the run fails.
    m_Options.childTimeLimit = std::chrono::milliseconds(500);
    EXPECT_EQ(Run(first, L"slow=60000"), kExitTimedOut);
    EXPECT_EQ(Last().value("reason", ""), "timeout");
    EXPECT_EQ(Last().value("exit", 99), kExitTimedOut);
    // The time-out text is passed through unchanged; the uninstaller's time-out below has a text
    // of its own.
    EXPECT_EQ(Last().value("text", ""), "安装包运行超时");
    EXPECT_FALSE(Utils::ReadUserValue(CInstallRecords::kRegistryKey, L"InstallPath"));

    // The default limit lets this run install, so the next run on the same directory has an older
    // version to remove, and its slow uninstaller is what times out.
    m_Options.childTimeLimit = CStatusRunner::kDefaultTimeLimit;
    ASSERT_EQ(Run(first), kExitInstalled);
    m_Options.childTimeLimit = std::chrono::milliseconds(500);
    EXPECT_EQ(Run(first, L"", L"slow=60000"), kExitTimedOut);
    EXPECT_EQ(Last().value("reason", ""), "timeout");
    EXPECT_EQ(Last().value("text", ""), "卸载程序运行超时");
}

// A downloader that never reports cannot hold the run for ever.
TEST_F(SilentRun, ASessionThatStopsReportingEndsTheRunAsStalled)
{
    // With the Silent script the downloader never reports, and the 300 ms stallLimit ends the run
    // instead of waiting.
    m_Scripts.SetCurrent(TestDownloader::Script::Silent);
    CSilentInstall::Options options;
    options.instDir = Dir(L"stalled");
    options.stallLimit = std::chrono::milliseconds(300);
    EXPECT_EQ(Run(options), kExitStalled);
    EXPECT_EQ(Last().value("outcome", ""), "failed");
    EXPECT_EQ(Last().value("reason", ""), "stalled");
    EXPECT_EQ(Last().value("exit", 99), kExitStalled);
}

TEST(SilentStallLimit, OutlastsTheChildTimeLimitAndTheDownloadersSilence)
{
    // For 500 ms, 30 minutes, 3 hours and the longest child limit, the stall limit must exceed
    // both that limit and the downloader's allowed silence.
    for (const auto limit : {std::chrono::milliseconds(500), std::chrono::milliseconds(std::chrono::minutes(30)),
                             std::chrono::milliseconds(std::chrono::hours(3)), CStatusRunner::kLongestTimeLimit}) {
        EXPECT_GT(CSilentInstall::StallLimit(limit), limit);
        EXPECT_GT(CSilentInstall::StallLimit(limit), CSilentInstall::kDownloadSilence);
    }
    // A limit beyond any clock counts as the longest one, never as a wrap-around.
    EXPECT_EQ(CSilentInstall::StallLimit(std::chrono::milliseconds::max()),
              CSilentInstall::StallLimit(CStatusRunner::kLongestTimeLimit));
}

// Cancelled from another thread mid-download, with each libcurl downloader:
// the outcome line and its exit code, and neither the package nor a part of
// it is left behind.
TEST_F(SilentRun, ACancelMidDownloadEndsTheRunAndLeavesNoPartFile)
{
    // A real package server over loopback; without it the test is skipped rather than failed.
    QuillonTest::PackageServer server;
    if (!server.Ok()) {
        GTEST_SKIP() << "the package server fixture is not running";
    }
    // Download types 1 and 3 each get a run of their own, with a file name of their own so that
    // nothing is shared.
    for (const int type : {1, 3}) {
        SCOPED_TRACE(type);
        std::string suffix = "-";
        suffix += std::to_string(type);
        suffix += ".exe";
        const std::string name = QuillonTest::UniquePackageName(suffix);
        // An 8 MiB package (8,388,608 bytes); MakePackage returns its MD5 as 32 hex characters.
        const std::string md5 = server.MakePackage(name, 8 * 1048576);
        ASSERT_EQ(md5.size(), 32u);
        // About two minutes for the whole package: the cancel comes long before.
        server.AddFault("/packages/" + md5 + "/" + name, "method=GET&trickle=65536&times=-1");
        m_Options.downloadUrl = server.Url("/software/" + name);
        m_Options.download.type = type;
        // A direct connection, so no system proxy is used between the downloader and the loopback
        // server.
        m_Options.download.proxy = DownloadOptions::kDirectProxy;

        m_OnLine = [this](const std::string& line) {
            const auto object = nlohmann::json::parse(line);
            // The first download line with a percentage above zero starts exactly one cancelling
            // thread; the joinable check keeps later lines from starting another, and Cancel is
            // called from a thread other than the run's.
            if (!m_Canceller.joinable() && object.value("phase", "") == "download" && object.value("percent", 0) > 0) {
                CSilentInstall* run = m_RunForCancel;
                m_Canceller = std::thread([run] { run->Cancel(); });
            }
        };
        CSilentInstall::Options options;
        options.instDir = Dir((L"cancelled" + std::to_wstring(type)).c_str());
        // Left true for later iterations, which also need the real downloader.
        m_RealDownloader = true;
        const int exitCode = Run(options);
        // Cleared so that no later run in this test is cancelled.
        m_OnLine = nullptr;
        EXPECT_EQ(exitCode, kExitCancelled);
        EXPECT_EQ(Last().value("outcome", ""), "cancelled");
        EXPECT_EQ(Last().value("exit", 99), kExitCancelled);
        EXPECT_FALSE(Percents("download").empty());

        const std::wstring directory = Utils::JoinPath(options.instDir, L"Quillon");
        std::vector<std::string> left;
        std::error_code error;
        // The error_code overload yields no entries for a folder that does not exist, so "never
        // created" and "emptied" both pass.
        for (const auto& entry : std::filesystem::directory_iterator(Utils::WideToUtf8(directory), error)) {
            left.push_back(entry.path().filename().string());
        }
        // The streamed message is evaluated only when the check fails, so front() is never called
        // on an empty vector.
        EXPECT_TRUE(left.empty()) << left.front();
        EXPECT_FALSE(Utils::ReadUserValue(CInstallRecords::kRegistryKey, L"InstallPath"));
    }
}

// A package nothing checks (no MD5 in its address, no SHA-256 configured) is
// named in a warning line; a configured SHA-256 checks it, and one that
// differs fails the download with a text that says so. The real
// single-connection downloader fetches a generated package, which is no
// program: a run that gets past the download ends with the package's failure.
TEST_F(SilentRun, APackageNothingChecksIsAWarningLine)
{
    QuillonTest::PackageServer server;
    if (!server.Ok()) {
        GTEST_SKIP() << "the package server fixture is not running";
    }
    const std::string name = QuillonTest::UniquePackageName();
    // 1,048,583 bytes, just over the downloader's minimum.
    const long long size = 1048576 + 7;  // the single-connection downloader takes at least 1 MiB
    const std::string md5 = server.MakePackage(name, size);
    ASSERT_EQ(md5.size(), 32u);
    // Fetched through the plain /files/ path to hash exactly the bytes the server sends.
    const std::string body = QuillonTest::LoopbackGet(server.Base() + "/files/" + name);
    ASSERT_EQ(static_cast<long long>(body.size()), size);
    Utils::Sha256 hash;
    hash.Update(body.data(), body.size());
    const std::string sha256 = hash.FinishHex();

    const struct Case {
        const char* name;
        std::string path;
        std::string sha256;
        bool warned;
        int exit;
        std::vector<std::string> signers = {};
    } cases[] = {
        {"no md5, no sha256", "/files/" + name, "", true, kExitPackageFailed},
        {"md5 only", "/packages/" + md5 + "/" + name, "", false, kExitPackageFailed},
        {"sha256 only", "/files/" + name, sha256, false, kExitPackageFailed},
        {"wrong sha256", "/files/" + name, std::string(64, '0'), false, kExitDownloadFailed},
        // No generated package is signed.
        {"a publisher named", "/packages/" + md5 + "/" + name, sha256, false, kExitSignature, {std::string(64, 'a')}},
    };
    // Each case gets its own folder: unverified0 to unverified4.
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Options.downloadUrl = server.Url(c.path);
        m_Options.download.type = 1;
        m_Options.download.proxy = DownloadOptions::kDirectProxy;
        m_Options.download.packageSha256 = c.sha256;
        m_Options.download.packageSigners = c.signers;
        m_RealDownloader = true;
        CSilentInstall::Options options;
        options.instDir = Dir((L"unverified" + std::to_wstring(index++)).c_str());
        // Every run ends in a failure: a package that downloads is no program and fails to
        // install; a wrong SHA-256 fails the download; a named signer refuses the unsigned
        // package.
        EXPECT_EQ(Run(options), c.exit);
        std::vector<std::string> warnings;
        for (const std::string& line : m_Lines) {
            const auto object = nlohmann::json::parse(line);
            if (object.contains("warning")) {
                warnings.push_back(object.at("warning").get<std::string>());
            }
        }
        // Exactly one warning, and only when the package has neither an MD5 in its address nor a
        // configured SHA-256.
        if (c.warned) {
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_EQ(warnings.front(), "the package is not verified: " + Utils::WideToUtf8(kUnverifiedNoDigestText));
        } else {
            // As above, front() is reached only when the list is not empty and the check fails.
            EXPECT_TRUE(warnings.empty()) << warnings.front();
        }
        if (c.exit == kExitDownloadFailed) {
            EXPECT_EQ(Last().value("reason", ""), "download");
            EXPECT_NE(Last().value("text", "").find("SHA-256"), std::string::npos) << m_Lines.back();
        }
        if (c.exit == kExitSignature) {
            EXPECT_EQ(Last().value("outcome", ""), "failed");
            EXPECT_EQ(Last().value("reason", ""), "signature");
            EXPECT_EQ(Last().value("text", ""), Utils::WideToUtf8(kSignerRefusedText));
        }
    }
}

// A cancel that comes before the run has begun ends it before anything starts.
TEST_F(SilentRun, ACancelBeforeTheRunEndsItAtOnce)
{
    // Built here rather than through Run, so that Cancel can be called before Run starts.
    CSilentInstall run(m_Options, Services(), [this](const std::string& line) { m_Lines.push_back(line); });
    run.Cancel();
    CSilentInstall::Options options;
    options.instDir = Dir(L"never");
    EXPECT_EQ(run.Run(options), kExitCancelled);
    EXPECT_EQ(Last().value("outcome", ""), "cancelled");
    EXPECT_TRUE(Percents("download").empty());
    // Nothing was downloaded and no product folder was created.
    EXPECT_FALSE(Utils::PathExists(Utils::JoinPath(Dir(L"never"), L"Quillon")));
}

TEST(SilentProgressLines, TextsAreEscapedAsJson)
{
    std::vector<std::string> lines;
    SilentProgress progress([&lines](const std::string& line) { lines.push_back(line); });
    // Backslashes, quotes, CR, LF, tab and a control character must all come back unchanged after
    // JSON parsing.
    progress.Started(L"C:\\Program Files (x86)\\\"Quillon\"");
    CInstallSession::Report failure;
    failure.kind = CInstallSession::Report::Kind::Failed;
    failure.phase = CInstallSession::Phase::Install;
    failure.text = L"安装失败\r\n\t\x01";
    progress.OnReport(failure);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(nlohmann::json::parse(lines[0]).at("directory"), "C:\\Program Files (x86)\\\"Quillon\"");
    EXPECT_EQ(nlohmann::json::parse(lines[1]).at("text"), "安装失败\r\n\t\x01");
}

// Characters some readers take for line ends never appear raw in a line.
TEST(SilentProgressLines, UnicodeLineEndsAreEscaped)
{
    const struct Case {
        std::wstring text;
        const char* escaped;
    } cases[] = {
        {L"a\u2028b", "\"a\\u2028b\""},
        {L"\u2029", "\"\\u2029\""},
        {L"x\u0085y", "\"x\\u0085y\""},
        {L"磁盘\u2028\u2029\u0085已满\u00e9", "\"磁盘\\u2028\\u2029\\u0085已满\u00e9\""},
    };
    for (const Case& c : cases) {
        const std::string json = SilentProgress::JsonString(c.text);
        EXPECT_EQ(json, c.escaped);
        EXPECT_EQ(nlohmann::json::parse(json).get<std::string>(), Utils::WideToUtf8(c.text));
    }
}

TEST(SilentProgressLines, PercentOfAnyFraction)
{
    // NaN gives no percentage at all; values below 0 or above 1, including infinities, clamp to 0
    // and 100; 0.355 gives 35.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct Case {
        double fraction;
        std::optional<int> percent;
    } cases[] = {
        {nan, std::nullopt}, {inf, 100},  {-inf, 0}, {1e300, 100}, {-1e300, 0},
        {2.0, 100},          {0.355, 35}, {0.0, 0},  {1.0, 100},   {-0.5, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SilentProgress::Percent(c.fraction), c.percent) << c.fraction;
    }
}

// A downloader's retry starts its run again: the percentage written stays
// where it was, and a package's nonsense leaves no trace.
TEST(SilentProgressLines, PercentagesNeverGoBack)
{
    using Kind = CInstallSession::Report::Kind;
    using Stage = CInstallSession::Phase;
    std::vector<std::string> lines;
    SilentProgress progress([&lines](const std::string& line) { lines.push_back(line); });
    const auto report = [&progress](Kind kind, Stage phase, double fraction) {
        CInstallSession::Report r;
        r.kind = kind;
        r.phase = phase;
        r.fraction = fraction;
        progress.OnReport(r);
    };
    // Trace: 0 and 50 are written; the retry's start (0) and 0.2 would go back below 50, so
    // nothing is written for them; 0.7 writes 70 and PhaseDone writes 100.
    report(Kind::PhaseStarted, Stage::Download, 0.0);
    report(Kind::Progress, Stage::Download, 0.5);
    report(Kind::PhaseStarted, Stage::Download, 0.0);  // the retry's DownloadStart
    report(Kind::Progress, Stage::Download, 0.2);
    report(Kind::Progress, Stage::Download, 0.7);
    report(Kind::PhaseDone, Stage::Download, 0.0);
    report(Kind::PhaseStarted, Stage::Install, 0.0);
    // A new phase starts again at 0; NaN writes no line, and 1e300 clamps to 100.
    report(Kind::Progress, Stage::Install, std::numeric_limits<double>::quiet_NaN());
    report(Kind::Progress, Stage::Install, 1e300);
    std::vector<std::pair<std::string, int>> seen;
    for (const std::string& line : lines) {
        const auto object = nlohmann::json::parse(line);
        seen.emplace_back(object.at("phase"), object.at("percent"));
    }
    const std::vector<std::pair<std::string, int>> expected = {{"download", 0},   {"download", 50}, {"download", 70},
                                                               {"download", 100}, {"install", 0},   {"install", 100}};
    EXPECT_EQ(seen, expected);
}

// Every line's "message" is English whatever the language of the texts, so
// scripts can match it; the original text travels beside it.
TEST(SilentProgressLines, MessagesAreEnglishWithTheOriginalTextBeside)
{
    using Kind = CInstallSession::Report::Kind;
    using Stage = CInstallSession::Phase;
    using Refusal = CInstallSession::Refusal;
    const struct Case {
        Kind kind;
        Stage phase;
        Refusal refusal;
        double value;
        std::wstring text;
        const char* reason;  // "" for a line that is no outcome
        int exit;
        const char* expectedText;  // nullptr: no "text" field
    } cases[] = {
        {Kind::Refused, Stage::Download, Refusal::InvalidDirectory, 0, L"", "directory", kExitInvalidDirectory,
         "无效路径"},
        {Kind::Refused, Stage::Download, Refusal::SystemProfile, 0, L"", "system-profile", kExitInvalidDirectory,
         "无效路径"},
        {Kind::Refused, Stage::Download, Refusal::NotEnoughSpace, 0, L"", "disk-space", kExitInvalidDirectory,
         "当前磁盘剩余空间低于1GB"},
        {Kind::Refused, Stage::Download, Refusal::PoorNetwork, 0, L"", "network", kExitDownloadFailed,
         "当前网络环境较差"},
        {Kind::Refused, Stage::Download, Refusal::ProductRunning, 0, L"", "running", kExitProductRunning, nullptr},
        {Kind::Failed, Stage::Install, Refusal::None, 0, L"安装包安装失败", "package", kExitPackageFailed,
         "安装包安装失败"},
        {Kind::Failed, Stage::Install, Refusal::None, 1000, L"", "package", kExitPackageFailed, "安装失败"},
        {Kind::Failed, Stage::Install, Refusal::None, kChildTimedOut, L"安装包运行超时", "timeout", kExitTimedOut,
         "安装包运行超时"},
        {Kind::Failed, Stage::Uninstall, Refusal::None, kChildTimedOut, L"卸载程序运行超时", "timeout", kExitTimedOut,
         "卸载程序运行超时"},
        {Kind::Failed, Stage::Uninstall, Refusal::None, 0, L"卸载失败", "uninstall", kExitUninstallFailed, "卸载失败"},
        {Kind::Failed, Stage::Download, Refusal::None, 28, L"下载超时", "download", kExitDownloadFailed, "下载超时"},
        {Kind::Failed, Stage::Download, Refusal::None, std::numeric_limits<double>::infinity(), L"", "download",
         kExitDownloadFailed, nullptr},
        {Kind::Message, Stage::Install, Refusal::None, 0, L"磁盘已满", "", 0, "磁盘已满"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.reason) + " " + Utils::WideToUtf8(c.text));
        std::vector<std::string> lines;
        SilentProgress progress([&lines](const std::string& line) { lines.push_back(line); });
        CInstallSession::Report report;
        report.kind = c.kind;
        report.phase = c.phase;
        report.refusal = c.refusal;
        report.value = c.value;
        report.text = c.text;
        // OnReport returns an exit code only for outcome lines; a plain message returns none.
        const std::optional<int> exit = progress.OnReport(report);
        ASSERT_EQ(lines.size(), 1u);
        const auto object = nlohmann::json::parse(lines[0]);
        const std::string message = object.value("message", "");
        // Every message must be non-empty and pure ASCII, whatever language the report's text is
        // in.
        EXPECT_FALSE(message.empty());
        for (const char ch : message) {
            EXPECT_LT(static_cast<unsigned char>(ch), 0x80) << message;
        }
        // A failed package with an empty text still gets a text, while a download failure with an
        // infinite value and empty text gets none, as the table's last columns show.
        if (c.expectedText) {
            EXPECT_EQ(object.value("text", ""), c.expectedText);
        } else {
            EXPECT_FALSE(object.contains("text")) << lines[0];
        }
        if (*c.reason != '\0') {
            EXPECT_EQ(exit, c.exit);
            EXPECT_EQ(object.value("reason", ""), c.reason);
            EXPECT_EQ(object.value("exit", 99), c.exit);
        } else {
            EXPECT_FALSE(exit);
        }
    }
}

}  // namespace

// A window run ends with the unattended run's codes: the last outcome counts,
// and a window closed before any outcome was cancelled. Only a passive run
// writes the lines.
TEST(WindowRunOutcomeTest, TheLastOutcomeGivesTheExitCode)
{
    using Report = CInstallSession::Report;
    using Kind = Report::Kind;
    using Phase = CInstallSession::Phase;
    // Builds a report; fraction, refusal and value default to zero or None unless a case sets
    // them.
    const auto make = [](Kind kind, Phase phase, double fraction = 0.0,
                         CInstallSession::Refusal refusal = CInstallSession::Refusal::None, double value = 0.0) {
        Report report;
        report.kind = kind;
        report.phase = phase;
        report.fraction = fraction;
        report.refusal = refusal;
        report.value = value;
        return report;
    };
    // A download failure with value 28 and no refusal, used both as a final outcome and as one
    // that a later success overrides.
    const Report downloadFailed = make(Kind::Failed, Phase::Download, 0.0, CInstallSession::Refusal::None, 28.0);
    const Report installed = make(Kind::Installed, Phase::Install);
    const Report running = make(Kind::Refused, Phase::Download, 0.0, CInstallSession::Refusal::ProductRunning);
    const Report progress = make(Kind::Progress, Phase::Download, 0.5);
    const struct {
        const char* name;
        std::vector<Report> reports;
        int exit;
    } cases[] = {
        {"closed first", {}, kExitCancelled},
        {"closed mid-way", {progress}, kExitCancelled},
        {"installed", {progress, installed}, kExitInstalled},
        {"a retry installs", {downloadFailed, progress, installed}, kExitInstalled},
        {"the download failed", {progress, downloadFailed}, kExitDownloadFailed},
        {"the product runs", {running}, kExitProductRunning},
    };
    // The last outcome decides the exit code: a failed download followed by an installation ends
    // as installed, and no outcome at all counts as cancelled.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines;
        WindowRunOutcome outcome([&lines](const std::string& line) { lines.push_back(line); });
        outcome.Began(L"C:\\Apps\\Quillon");
        for (const Report& report : c.reports) {
            outcome.Reported(report);
        }
        EXPECT_EQ(outcome.End(), c.exit);
        ASSERT_GE(lines.size(), 2u);
        // The first line must match exactly, including each backslash of the directory escaped as
        // two.
        EXPECT_EQ(lines.front(), "{\"phase\":\"start\",\"directory\":\"C:\\\\Apps\\\\Quillon\"}");
        EXPECT_NE(lines.back().find("\"exit\":" + std::to_string(c.exit)), std::string::npos) << lines.back();
    }
    // With no line writer nothing is written, but the exit code is still worked out from the
    // reports.
    WindowRunOutcome quiet(nullptr);
    quiet.Reported(installed);
    EXPECT_EQ(quiet.End(), kExitInstalled);
}
