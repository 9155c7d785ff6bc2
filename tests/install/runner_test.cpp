#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "install/install_events.h"
#include "install/package_installer.h"
#include "install/un_installer.h"
#include "support/env_scope.h"
#include "support/event_recorder.h"
#include "support/temp_dir.h"
#include "utils/file_system.h"
#include "utils/log.h"

using QuillonTest::EnvScope;
using QuillonTest::EventRecorder;
using QuillonTest::RecordedEvent;
using QuillonTest::TempDir;

namespace {

// Runs the demo package from a copy in a fresh folder and collects its events.
struct PackageRun {
    TempDir temp;
    std::wstring package = temp / L"__Package_Quillon.exe";
    std::wstring installDir = temp / L"Sorvane Q";
    std::chrono::milliseconds timeLimit = CStatusRunner::kDefaultTimeLimit;
    EventRecorder recorder;

    std::vector<RecordedEvent> Run(const std::wstring& options, const std::wstring& packagePath = {})
    {
        EnvScope env(L"QUILLON_DEMO_PACKAGE", options);
        EXPECT_TRUE(Utils::CopyFileTo(QuillonTest::BinProgram(L"demo-package"), package, false));
        CPackageInstaller::Options runnerOptions;
        runnerOptions.packagePath = packagePath.empty() ? package : packagePath;
        runnerOptions.installDir = installDir;
        runnerOptions.desktopShortcut = true;
        runnerOptions.secondShortcut = false;
        runnerOptions.adminAccount = true;
        runnerOptions.processAdmin = true;
        runnerOptions.timeLimit = timeLimit;
        CPackageInstaller runner(recorder.Callback(), runnerOptions);
        runner.Start();
        runner.Join();
        return recorder.Events();
    }
};

int CountCode(const std::vector<RecordedEvent>& events, EventCode code)
{
    int count = 0;
    for (const auto& event : events) {
        count += event.code == code ? 1 : 0;
    }
    return count;
}

TEST(PackageRunner, InstallsAndReportsEveryLineInOrder)
{
    PackageRun run;
    const auto events = run.Run(L"");
    // The package joins with the system's own separator.
    const std::wstring exe = (std::filesystem::path(run.installDir) / L"Quillon.exe").wstring();
    const std::wstring uninst = (std::filesystem::path(run.installDir) / L"uninst.ep").wstring();
    const std::vector<RecordedEvent> expected = {
        {EventCode::InstallStart, 0.0, L""},     {EventCode::InstallProgress, 0.0, L""},
        {EventCode::InstallProgress, 0.1, L""},  {EventCode::InstallProgress, 0.4, L""},
        {EventCode::InstallProgress, 0.9, L""},  {EventCode::InfoInstallPath, 0.0, run.installDir},
        {EventCode::InfoExe, 0.0, exe},          {EventCode::InfoUninstallerEp, 0.0, uninst},
        {EventCode::InfoStartupStyle, 0.0, L""}, {EventCode::InstallProgress, 1.0, L""},
        {EventCode::InstallSuccess, 0.0, L""},
    };
    EXPECT_EQ(events, expected);
    EXPECT_TRUE(Utils::FileExists(exe));
    EXPECT_TRUE(Utils::FileExists(uninst));
}

TEST(PackageRunner, OutcomeTable)
{
    struct Case {
        std::wstring options;
        RecordedEvent last;
    };
    const Case cases[] = {
        // The failure line is still in the pipe when the package has ended.
        {L"error=disk full,burst=300", {EventCode::InstallFail, 1000.0, L"disk full"}},
        // A terminal line split across two reads.
        {L"fail,split", {EventCode::InstallFail, 0.0, L"安装包安装失败"}},
        {L"split", {EventCode::InstallSuccess, 0.0, L""}},
        // No terminal line and a clean exit counts as success; a package
        // that dies without one (crashed, killed) failed.
        {L"no-state", {EventCode::InstallSuccess, 1.0, L""}},
        {L"no-state,exit=3", {EventCode::InstallFail, 3.0, L"安装包异常退出 (exit code 3)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.options.begin(), c.options.end()));
        PackageRun run;
        const auto events = run.Run(c.options);
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back(), c.last);
        EXPECT_EQ(CountCode(events, EventCode::InstallSuccess) + CountCode(events, EventCode::InstallFail), 1);
    }
}

// Packages that misbehave in ways real ones do: the outcome still arrives,
// with clean values.
TEST(PackageRunner, HelpersErrorOutputTextModeAndEndlessLines)
{
    struct Case {
        std::wstring options;
        const char* what;
    };
    const Case cases[] = {
        // A helper that keeps the output open for a minute after the package ended.
        {L"helper=60000", "a process left behind"},
        // 1 MiB on standard error, which nobody reads.
        {L"stderr=1048576", "standard error"},
        // "\r\n" line ends.
        {L"crlf", "text mode"},
        // 280 KB of progress refreshes without a line feed before the real lines.
        {L"cr-only=20000", "no line feed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PackageRun run;
        const auto begin = std::chrono::steady_clock::now();
        const auto events = run.Run(c.options);
        // Not a speed figure: the helper lives a minute, so a run that waited
        // for it would take that long.
        EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(30));
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back(), (RecordedEvent{EventCode::InstallSuccess, 0.0, L""}));
        for (const auto& event : events) {
            EXPECT_EQ(event.text.find(L'\r'), std::wstring::npos) << event.code;
        }
        bool pathSeen = false;
        for (const auto& event : events) {
            if (event.code == EventCode::InfoInstallPath) {
                pathSeen = true;
                EXPECT_EQ(event.text, run.installDir);
            }
        }
        EXPECT_TRUE(pathSeen);
    }
}

TEST(PackageRunner, EncodeLineSwitchesTheDecodingOfLaterLines)
{
    PackageRun run;
    const auto events = run.Run(L"gbk,no-state");
    std::vector<std::wstring> messages;
    for (const auto& event : events) {
        if (event.code == EventCode::InfoMessage) {
            messages.push_back(event.text);
        }
    }
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[0], L"磁盘已满");
    EXPECT_EQ(messages[1], L"磁盘已满");
}

TEST(PackageRunner, StartFailures)
{
    {
        // The log says which call failed and the system's reason.
        PackageRun run;
        const std::wstring log = run.temp / L"setup.log";
        ASSERT_TRUE(Utils::SetLogFile(log));
        const auto events = run.Run(L"", run.temp / L"missing.exe");
        EXPECT_TRUE(Utils::SetLogFile(L""));
        const std::vector<RecordedEvent> expected = {{EventCode::InstallStart, 0.0, L""},
                                                     {EventCode::InstallProgress, 0.0, L""},
                                                     {EventCode::InstallFail, 2.0, L""}};
        EXPECT_EQ(events, expected);
#ifdef _WIN32
        const std::string failed = " did not start: CreateProcessW failed: error 2 (";
#else
        const std::string failed = " did not start: posix_spawnp failed: error 2 (";
#endif
        const std::string text = QuillonTest::ReadFileBytes(log);
        const size_t at = text.find(failed);
        ASSERT_NE(at, std::string::npos) << text;
        EXPECT_NE(text[at + failed.size()], ')') << "the reason is in the line";
    }
    {
        // Too long for the process runner: a start failure, never a cut line.
        PackageRun run;
        run.installDir = run.temp / std::wstring(1100, L'd');
        const auto events = run.Run(L"");
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back(), (RecordedEvent{EventCode::InstallFail, 2.0, L""}));
    }
}

// An installed demo product and a private copy of its uninstaller.
struct UninstallRun {
    TempDir temp;
    std::wstring oldDir = temp / L"old install";
    std::wstring copy = temp / L"Quillon_un_asa.exe";
    std::chrono::milliseconds timeLimit = CStatusRunner::kDefaultTimeLimit;
    EventRecorder recorder;

    UninstallRun()
    {
        Utils::CreateDirectories(oldDir);
        Utils::CopyFileTo(QuillonTest::BinProgram(L"demo-uninstaller"), copy, false);
        for (const wchar_t* name : {L"Quillon.exe", L"uninst.ep"}) {
            Utils::CopyFileTo(QuillonTest::BinProgram(L"demo-uninstaller"), Utils::JoinPath(oldDir, name), false);
        }
    }

    std::vector<RecordedEvent> Run(const std::wstring& options)
    {
        EnvScope env(L"QUILLON_DEMO_UNINSTALLER", options);
        CUnInstaller runner(recorder.Callback(), copy, oldDir, timeLimit);
        runner.Start();
        runner.Join();
        return recorder.Events();
    }
};

TEST(UninstallRunner, RemovesTheOldInstallation)
{
    UninstallRun run;
    const auto events = run.Run(L"");
    const std::vector<RecordedEvent> expected = {
        {EventCode::UninstallProgress, 0.0, L""}, {EventCode::UninstallProgress, 0.1, L""},
        {EventCode::UninstallProgress, 0.8, L""}, {EventCode::UninstallProgress, 1.0, L""},
        {EventCode::UninstallSuccess, 0.0, L""},
    };
    EXPECT_EQ(events, expected);
    EXPECT_FALSE(Utils::PathExists(run.oldDir));
}

// The private copy lives in a folder with a blank; a decoy program where the
// unquoted path would be cut must not run in its place.
TEST(UninstallRunner, ProgramPathWithABlankRunsTheRightProgram)
{
    UninstallRun run;
    const std::wstring folder = run.temp / L"Temp Dir";
    Utils::CreateDirectories(folder);
    const std::wstring copy = Utils::JoinPath(folder, L"Quillon_un_asa.exe");
    ASSERT_TRUE(Utils::CopyFileTo(QuillonTest::BinProgram(L"demo-uninstaller"), copy, false));
    // The decoy: the demo package, which with "/S" and no directory reports an error.
    const std::wstring decoy =
        QuillonTest::BinProgram(L"demo-package").ends_with(L".exe") ? run.temp / L"Temp.exe" : run.temp / L"Temp";
    ASSERT_TRUE(Utils::CopyFileTo(QuillonTest::BinProgram(L"demo-package"), decoy, false));
    Utils::MarkExecutable(decoy);
    CUnInstaller runner(run.recorder.Callback(), copy, run.oldDir);
    runner.Start();
    runner.Join();
    const auto events = run.recorder.Events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), (RecordedEvent{EventCode::UninstallSuccess, 0.0, L""}));
    EXPECT_FALSE(Utils::PathExists(run.oldDir));
}

TEST(UninstallRunner, OutcomeTable)
{
    struct Case {
        std::wstring options;
        RecordedEvent last;
    };
    const Case cases[] = {
        {L"twice", {EventCode::UninstallSuccess, 0.0, L""}},
        {L"no-state", {EventCode::UninstallSuccess, 1.0, L""}},
        {L"no-state,exit=3", {EventCode::UninstallFail, 3.0, L"卸载程序异常退出 (exit code 3)"}},
        {L"fail", {EventCode::UninstallError, 0.0, L"安装包卸载失败"}},
        // Written in UTF-8 after "Encode=UTF8".
        {L"error=卸载失败", {EventCode::UninstallError, 0.0, L"卸载失败"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.options.begin(), c.options.begin() + 4));
        UninstallRun run;
        const auto events = run.Run(c.options);
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back(), c.last);
        EXPECT_EQ(CountCode(events, EventCode::UninstallSuccess) + CountCode(events, EventCode::UninstallError) +
                      CountCode(events, EventCode::UninstallFail),
                  1);
    }
}

TEST(UninstallRunner, MissingCopyAndStartFailure)
{
    {
        UninstallRun run;
        Utils::RemoveFile(run.copy);
        EXPECT_EQ(run.Run(L""), (std::vector<RecordedEvent>{{EventCode::UninstallFail, 1.0, L"可执行卸载文件不存在"}}));
    }
    {
        UninstallRun run;
        run.oldDir = run.temp / std::wstring(1100, L'o');
        EXPECT_EQ(run.Run(L""), (std::vector<RecordedEvent>{{EventCode::UninstallProgress, 0.0, L""},
                                                            {EventCode::UninstallFail, 2.0, L""}}));
    }
}

// A child that is still busy at its time limit is ended and its phase fails
// with its own value; the runner's thread ends with it. A child that ends in
// time is not touched by a short limit.
TEST(Runners, AChildPastItsTimeLimitIsEnded)
{
    using std::chrono::milliseconds;
    struct Case {
        bool package;
        std::wstring options;
        milliseconds limit;
        RecordedEvent last;
    };
    const Case cases[] = {
        {true, L"slow=60000", milliseconds(300), {EventCode::InstallFail, kChildTimedOut, L"安装包运行超时"}},
        {false, L"slow=60000", milliseconds(300), {EventCode::UninstallFail, kChildTimedOut, L"卸载程序运行超时"}},
        {true, L"", std::chrono::seconds(60), {EventCode::InstallSuccess, 0.0, L""}},
        {false, L"", std::chrono::seconds(60), {EventCode::UninstallSuccess, 0.0, L""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.options.begin(), c.options.end()) + (c.package ? " package" : " uninstaller"));
        std::vector<RecordedEvent> events;
        if (c.package) {
            PackageRun run;
            run.timeLimit = c.limit;
            events = run.Run(c.options);
        } else {
            UninstallRun run;
            run.timeLimit = c.limit;
            events = run.Run(c.options);
        }
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back(), c.last);
        const int outcomes = CountCode(events, EventCode::InstallSuccess) + CountCode(events, EventCode::InstallFail) +
                             CountCode(events, EventCode::UninstallSuccess) +
                             CountCode(events, EventCode::UninstallFail) + CountCode(events, EventCode::UninstallError);
        EXPECT_EQ(outcomes, 1);
    }
}

}  // namespace
