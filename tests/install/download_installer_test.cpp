/*
 * Drives CDownloadInstaller through whole runs: an optional uninstall of an older version, a
 * download by a scripted TestDownloader whose source is the demo-package program, then the
 * install. Each test checks the ordered event codes and what is left on disk. Chain holds one
 * run's folders and the callback and factory given to the orchestrator. The callback notes, as
 * each event arrives, whether the install folder or the package exists, so a test can tell work
 * done before forwarding from work done after. Environment variables point the temporary folder
 * and the demo package's behaviour at test values.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include <thread>

#include <atomic>

#include <string>
#include <vector>

#include "install/download_installer.h"
#include "install/install_events.h"
#include "support/env_scope.h"
#include "support/event_recorder.h"
#include "support/temp_dir.h"
#include "support/test_downloader.h"
#include "utils/file_system.h"

using QuillonTest::EnvScope;
using QuillonTest::EventRecorder;
using QuillonTest::RecordedEvent;
using QuillonTest::TempDir;
using QuillonTest::TestDownloader;

namespace {

// Any of these ends a run: the success or failure of the install, a failed download, or a failed
// or erroring uninstall, after which the chain stops.
constexpr std::initializer_list<EventCode> kEndCodes = {EventCode::InstallSuccess, EventCode::InstallFail,
                                                        EventCode::DownloadFail, EventCode::UninstallFail,
                                                        EventCode::UninstallError};

// One orchestrator run in a fresh folder, with the temporary folder, the
// demo programs' options and the downloader under the test's control.
struct Chain {
    // Declared first because the paths below are built from it, and members are initialized in
    // declaration order.
    TempDir temp;
    std::wstring installDir = temp / L"new install";
    std::wstring packagePath = installDir + L"\\__Package_Quillon.exe";
    std::wstring oldDir = temp / L"old install";
    std::wstring tempRoot = temp / L"tmp";
    EventRecorder recorder;
    // What the callback saw when each event reached it, before the orchestrator's step.
    std::vector<std::pair<EventCode, bool>> seenAtForward;
    std::mutex seenMutex;
    // Not owned: the orchestrator owns the object made by the factory, so this pointer is only
    // valid while the installer lives.
    TestDownloader* downloader = nullptr;
    int downloadType = 1;
    // Stays -1 unless the factory was called, so a test can tell the factory never ran.
    int factoryType = -1;
    std::wstring factoryUrl;
    std::wstring factoryPath;

    // The temporary root must exist, since TMP and TEMP are pointed at it during Run.
    Chain() { Utils::CreateDirectories(tempRoot); }

    // The same demo-uninstaller is copied under both names, so the old folder has the uninstaller
    // and program file the job expects.
    void InstallOldVersion()
    {
        Utils::CreateDirectories(oldDir);
        Utils::CopyFileTo(QuillonTest::BinProgram(L"demo-uninstaller"), Utils::JoinPath(oldDir, L"uninst.ep"), false);
        Utils::CopyFileTo(QuillonTest::BinProgram(L"demo-uninstaller"), Utils::JoinPath(oldDir, L"Quillon.exe"), false);
    }

    std::vector<RecordedEvent> Run(TestDownloader::Script script, const std::wstring& previousUninstaller,
                                   const std::wstring& packageOptions = L"", const std::wstring& tempFolder = L"")
    {
        // An empty tempFolder means tempRoot; a test passes another path only to make the
        // temporary folder unusable.
        const std::wstring tempBase = tempFolder.empty() ? tempRoot : tempFolder;
        // All three variables are set, so whichever one the temporary-folder lookup reads gives
        // tempBase.
        EnvScope tmpdir(L"TMPDIR", tempBase);
        EnvScope tmp(L"TMP", tempBase);
        EnvScope tmpWin(L"TEMP", tempBase);
        EnvScope options(L"QUILLON_DEMO_PACKAGE", packageOptions);
        const std::wstring source = QuillonTest::BinProgram(L"demo-package");
        {
            // For DownloadStart, it notes whether the install folder already exists. For the three
            // end codes, it notes whether the package file still exists. Every other code is noted
            // as false.
            auto callback = [this](EventCode code, double value, const wchar_t* text) {
                bool observed = false;
                if (code == EventCode::DownloadStart) {
                    observed = Utils::DirectoryExists(installDir);
                } else if (code == EventCode::InstallSuccess || code == EventCode::InstallFail ||
                           code == EventCode::DownloadFail) {
                    observed = Utils::FileExists(packagePath);
                }
                {
                    // Events may come from the orchestrator's worker threads, so the list is
                    // guarded.
                    std::lock_guard<std::mutex> lock(seenMutex);
                    seenAtForward.emplace_back(code, observed);
                }
                recorder.Add(code, value, text);
            };
            // Captures script and source by reference, which is fine because the installer and its
            // downloader are destroyed before this block ends. The factory records what the
            // orchestrator asked for.
            auto factory = [&, this](const DownloadOptions& options, InstallEventCallback downloadCallback,
                                     std::wstring url, std::wstring path) -> std::unique_ptr<CDownloader> {
                factoryType = options.type;
                factoryUrl = url;
                factoryPath = path;
                // The TestDownloader reports through the orchestrator's callback, not Chain's, so
                // every event passes through the orchestrator before reaching the recorder.
                auto made = std::make_unique<TestDownloader>(std::move(downloadCallback), source, path, script);
                downloader = made.get();
                return made;
            };
            CDownloadInstaller::Job job;
            // Only recorded: the factory builds the TestDownloader without the address.
            job.downloadUrl = L"http://127.0.0.1:1/0123456789abcdef0123456789abcdef/pkg.exe";
            job.download.type = downloadType;
            job.previousUninstaller = previousUninstaller;
            job.installDir = installDir;
            job.desktopShortcut = true;
            job.secondShortcut = false;
            CDownloadInstaller installer(job, callback, factory);
            installer.Start();
            EXPECT_TRUE(recorder.WaitFor(kEndCodes));
            EXPECT_EQ(installer.PackagePath(), packagePath);
            // Read before the block ends, because destroying the installer destroys the downloader
            // this pointer refers to.
            runs = downloader ? downloader->Runs() : 0;
        }  // joins every worker
        return recorder.Events();
    }

    // Returns what was observed for the first event with this code. If the code never arrived, it
    // fails the test and returns false.
    bool SeenAtForward(EventCode code)
    {
        for (const auto& [seenCode, observed] : seenAtForward) {
            if (seenCode == code) {
                return observed;
            }
        }
        ADD_FAILURE() << "no event " << code;
        return false;
    }

    int runs = 0;
};

std::vector<EventCode> CodesOf(const std::vector<RecordedEvent>& events)
{
    std::vector<EventCode> codes;
    for (const auto& event : events) {
        codes.push_back(event.code);
    }
    return codes;
}

// A successful scripted download gives two progress events. The install codes are what the demo
// package run produces.
const std::vector<EventCode> kDownloadCodes = {EventCode::DownloadStart, EventCode::DownloadProgress,
                                               EventCode::DownloadProgress, EventCode::DownloadSuccess};
const std::vector<EventCode> kInstallCodes = {
    EventCode::InstallStart,     EventCode::InstallProgress, EventCode::InstallProgress, EventCode::InstallProgress,
    EventCode::InstallProgress,  EventCode::InfoInstallPath, EventCode::InfoExe,         EventCode::InfoUninstallerEp,
    EventCode::InfoStartupStyle, EventCode::InstallProgress, EventCode::InstallSuccess};

std::vector<EventCode> Concat(std::initializer_list<std::vector<EventCode>> parts)
{
    std::vector<EventCode> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

TEST(DownloadInstaller, NoPreviousVersionDownloadsInstallsAndDeletesThePackage)
{
    Chain chain;
    const auto events = chain.Run(TestDownloader::Script::Succeed, L"");
    EXPECT_EQ(CodesOf(events), Concat({kDownloadCodes, kInstallCodes}));
    // A run begins with DownloadStart, whose value is 1.0 and whose text is empty.
    EXPECT_EQ(events.front(), (RecordedEvent{EventCode::DownloadStart, 1.0, L""}));
    // Forwarded before the orchestrator's own step: no folder yet at 1001,
    // the package still there at 2003.
    EXPECT_FALSE(chain.SeenAtForward(EventCode::DownloadStart));
    EXPECT_TRUE(chain.SeenAtForward(EventCode::InstallSuccess));
    EXPECT_FALSE(Utils::FileExists(chain.packagePath));
    EXPECT_TRUE(Utils::FileExists(Utils::JoinPath(chain.installDir, L"Quillon.exe")));
    EXPECT_TRUE(Utils::FileExists(Utils::JoinPath(chain.installDir, L"uninst.ep")));
    // The job's address and the package path in the install folder reach the factory unchanged.
    EXPECT_EQ(chain.factoryUrl, L"http://127.0.0.1:1/0123456789abcdef0123456789abcdef/pkg.exe");
    EXPECT_EQ(chain.factoryPath, chain.packagePath);
}

TEST(DownloadInstaller, PreviousVersionIsUninstalledBeforeTheDownload)
{
    Chain chain;
    chain.InstallOldVersion();
    // A folder of the name the installer once used, made by somebody else
    // with a program of the copy's name in it: it is neither used nor touched.
    const std::wstring planted = chain.tempRoot + L"\\~KoRunTemp.92482B06FB471E17";
    ASSERT_TRUE(Utils::CreateDirectories(planted));
    ASSERT_TRUE(
        Utils::CopyFileTo(QuillonTest::BinProgram(L"quillon_test_child"), planted + L"\\Quillon_un_asa.exe", false));
    const std::string plantedBytes = QuillonTest::ReadFileBytes(planted + L"\\Quillon_un_asa.exe");
    const auto events = chain.Run(TestDownloader::Script::Succeed, Utils::JoinPath(chain.oldDir, L"uninst.ep"));
    const std::vector<EventCode> uninstall = {EventCode::UninstallProgress, EventCode::UninstallProgress,
                                              EventCode::UninstallProgress, EventCode::UninstallProgress,
                                              EventCode::UninstallSuccess};
    EXPECT_EQ(CodesOf(events), Concat({uninstall, kDownloadCodes, kInstallCodes}));
    EXPECT_FALSE(Utils::PathExists(chain.oldDir));
    EXPECT_TRUE(Utils::FileExists(Utils::JoinPath(chain.installDir, L"Quillon.exe")));
    EXPECT_EQ(QuillonTest::ReadFileBytes(planted + L"\\Quillon_un_asa.exe"), plantedBytes);
    // The uninstaller ran from a copy in a folder of its own, which went with
    // the attempt.
    std::vector<std::string> left;
    std::error_code error;
    // The error_code overload makes a missing folder end the loop instead of throwing.
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(chain.tempRoot), error)) {
        const std::string name = entry.path().filename().string();
        // rfind with position 0 is a prefix test: any other copy folder left behind by the run is
        // collected.
        if (name.rfind("~KoRunTemp.", 0) == 0 && name != "~KoRunTemp.92482B06FB471E17") {
            left.push_back(name);
        }
    }
    EXPECT_TRUE(left.empty()) << left.front();
}

TEST(DownloadInstaller, PreviousUninstallerGoneMeansNoUninstall)
{
    Chain chain;
    const auto events = chain.Run(TestDownloader::Script::Succeed, Utils::JoinPath(chain.oldDir, L"uninst.ep"));
    EXPECT_EQ(CodesOf(events), Concat({kDownloadCodes, kInstallCodes}));
}

TEST(DownloadInstaller, UninstallerCopyMissingStopsBeforeTheDownload)
{
    Chain chain;
    chain.InstallOldVersion();
    // A temporary folder below a file can never be created.
    const std::wstring blocked = chain.temp.WriteFile(L"not a folder", "x") + L"\\below";
    const auto events =
        chain.Run(TestDownloader::Script::Succeed, Utils::JoinPath(chain.oldDir, L"uninst.ep"), L"", blocked);
    // The only event is UninstallFail. A runs count of 0 shows the downloader was never started,
    // and the old folder is left in place.
    EXPECT_EQ(events, (std::vector<RecordedEvent>{{EventCode::UninstallFail, 1.0, L"可执行卸载文件不存在"}}));
    EXPECT_EQ(chain.runs, 0);
    EXPECT_TRUE(Utils::PathExists(chain.oldDir));
}

TEST(DownloadInstaller, DownloadFailureDeletesThePackageAndInstallsNothing)
{
    Chain chain;
    const auto events = chain.Run(TestDownloader::Script::Fail, L"");
    EXPECT_EQ(CodesOf(events), (std::vector<EventCode>{EventCode::DownloadStart, EventCode::DownloadProgress,
                                                       EventCode::DownloadProgress, EventCode::DownloadFail}));
    // The value 28 and the text come from the Fail script and are passed through unchanged.
    EXPECT_EQ(events.back(), (RecordedEvent{EventCode::DownloadFail, 28.0, L"Timeout was reached"}));
    // The package still existed when DownloadFail was forwarded but is gone afterwards, so the
    // deletion follows the forwarding.
    EXPECT_TRUE(chain.SeenAtForward(EventCode::DownloadFail));
    EXPECT_FALSE(Utils::FileExists(chain.packagePath));
    EXPECT_FALSE(Utils::FileExists(Utils::JoinPath(chain.installDir, L"Quillon.exe")));
}

TEST(DownloadInstaller, RetryStartsTheDownloaderAgainAndUnknownCodesAreForwarded)
{
    Chain chain;
    // DownloadNote has no step of its own but still reaches the callback. DownloadRetry makes the
    // orchestrator start the same downloader again, giving two runs.
    const auto events = chain.Run(TestDownloader::Script::RetryOnceThenSucceed, L"");
    const std::vector<EventCode> firstRun = {EventCode::DownloadStart, EventCode::DownloadProgress,
                                             EventCode::DownloadProgress, EventCode::DownloadNote,
                                             EventCode::DownloadRetry};
    EXPECT_EQ(CodesOf(events), Concat({firstRun, kDownloadCodes, kInstallCodes}));
    EXPECT_EQ(chain.runs, 2);
}

TEST(DownloadInstaller, InstallFailureDeletesThePackage)
{
    Chain chain;
    // The "fail" option makes the demo package fail, which is reported as InstallFail with value 0
    // and a fixed text.
    const auto events = chain.Run(TestDownloader::Script::Succeed, L"", L"fail");
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), (RecordedEvent{EventCode::InstallFail, 0.0, L"安装包安装失败"}));
    EXPECT_TRUE(chain.SeenAtForward(EventCode::InstallFail));
    EXPECT_FALSE(Utils::FileExists(chain.packagePath));
}

TEST(DownloadInstaller, DownloadTypeReachesTheFactory)
{
    // Unusual values such as 0 and 7 must pass through unchanged. The Fail script keeps each run
    // short.
    for (int type : {0, 2, 3, 7}) {
        Chain chain;
        chain.downloadType = type;
        chain.Run(TestDownloader::Script::Fail, L"");
        EXPECT_EQ(chain.factoryType, type);
    }
}

// The orchestrator destroyed while its chain runs, at every point of it
// (uninstall, download and its retry, install): nothing waits for ever and
// nothing touches a phase that is going away (the ThreadSanitizer preset
// watches the hand-offs).
TEST(DownloadInstaller, DestroyedMidChainInEveryPhase)
{
    // The delays are spread so that destruction lands in different phases; slow=20 in the demo
    // package's options stretches the install.
    for (int delay : {0, 1, 3, 10, 30, 60, 120, 250, 400}) {
        SCOPED_TRACE(delay);
        Chain chain;
        chain.InstallOldVersion();
        EnvScope tmpdir(L"TMPDIR", chain.tempRoot);
        EnvScope tmp(L"TMP", chain.tempRoot);
        EnvScope tmpWin(L"TEMP", chain.tempRoot);
        EnvScope options(L"QUILLON_DEMO_PACKAGE", L"slow=20");
        auto factory = QuillonTest::DemoPackageDownloads(TestDownloader::Script::RetryOnceThenSucceed);
        std::atomic<int> events{0};
        {
            CDownloadInstaller::Job job;
            job.downloadUrl = L"http://127.0.0.1:1/0123456789abcdef0123456789abcdef/pkg.exe";
            job.previousUninstaller = Utils::JoinPath(chain.oldDir, L"uninst.ep");
            job.installDir = chain.installDir;
            CDownloadInstaller installer(
                job, [&events](EventCode, double, const wchar_t*) { ++events; }, factory);
            installer.Start();
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        }  // destroyed here, whatever phase runs
        // Events counted once destruction returns must not grow over the next 50 ms.
        const int seen = events.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(events.load(), seen) << "no event after the orchestrator is gone";
    }
}

TEST(FailureReports, ReasonTexts)
{
    // 28.9 is printed as 28 and 12.345 as 12.35. The flag true selects the readable text, and
    // 0x10040 is printed in decimal as 65600. Parts are separated by full-width semicolons.
    EXPECT_EQ(CDownloadInstaller::FormatDownloadFailure(28.9, L"Timeout was reached", 12.345, true, 0x10040),
              L"1.code=28；2.msg=Timeout was "
              L"reached；3.缓存磁盘容量=12.35G；4.缓存读写权限=可读；5.服务器连接状态code=65600");
    EXPECT_EQ(CDownloadInstaller::FormatDownloadFailure(-1, L"", 0.0, false, 0),
              L"1.code=-1；2.msg=；3.缓存磁盘容量=0.00G；4.缓存读写权限=无权限；5.服务器连接状态code=0");
    // 1000.0 is printed without decimals, and the trailing carriage return is kept.
    EXPECT_EQ(CDownloadInstaller::FormatFailureReason(1000.0, L"disk full\r"), L":1.code=1000；2.msg=disk full\r");
    // Cut to 200 characters.
    const std::wstring longText(500, L'm');
    // The cut applies to the whole text, prefix included, so 200 characters remain.
    EXPECT_EQ(CDownloadInstaller::FormatFailureReason(7, longText.c_str()),
              (L":1.code=7；2.msg=" + longText).substr(0, 200));
}

TEST(FailureReports, PackageLocationWritable)
{
    TempDir temp;
    const std::wstring package = temp / L"__Package_Quillon.exe";
    // Whether the package path is missing or holds a partial file, no file is left there after the
    // check.
    EXPECT_TRUE(CDownloadInstaller::IsPackageLocationWritable(package));
    EXPECT_FALSE(Utils::PathExists(package));
    temp.WriteFile(L"__Package_Quillon.exe", "partial");
    EXPECT_TRUE(CDownloadInstaller::IsPackageLocationWritable(package));
    EXPECT_FALSE(Utils::PathExists(package));
    // A package path inside a folder that does not exist is not writable.
    EXPECT_FALSE(CDownloadInstaller::IsPackageLocationWritable(temp / L"missing folder" + L"\\p.exe"));
}

}  // namespace
