#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <vector>

#include "download/file_digest.h"
#include "install/download_installer.h"
#include "install/event_recorder.h"
#include "install/install_events.h"
#include "install/install_records.h"
#include "install/test_downloader.h"
#include "install/test_env.h"
#include "package_server.h"
#include "support/temp_dir.h"
#include "utils/file_system.h"
#include "utils/profile.h"
#include "utils/strings.h"
#include "utils/user_store.h"

using QuillonTest::EnvScope;
using QuillonTest::EventRecorder;
using QuillonTest::RecordedEvent;
using QuillonTest::TempDir;
using QuillonTest::TestDownloader;

namespace {

// Stands in for the main window: events arrive on worker threads and are
// handled afterwards on the test's thread in their order, as posted messages
// would be.
struct HeadlessWindow {
    CInstallRecords records;
    EventRecorder recorder;
    int downloadType = 1;
    std::vector<std::pair<unsigned, uint32_t>> timers;

    // Runs one installation into directory, as the window does after the user
    // confirmed it; returns the milliseconds from Start to the final event.
    long long Install(const std::wstring& directory) { return Install(directory, L"", nullptr); }

    // With an address and no factory, the downloader the settings select
    // fetches the package for real.
    long long Install(const std::wstring& directory, const std::wstring& url,
                      CDownloadInstaller::DownloaderFactory factory)
    {
        records.LoadInstallRecord();
        records.m_InstallPath = directory;
        // Installing over the recorded directory with "IsOverride" "false" keeps the old version.
        const std::wstring previous = records.IsOverrideDisabled(directory) ? L"" : records.m_RecordedUninstallerPath;
        const auto begin = std::chrono::steady_clock::now();
        {
            if (url.empty()) {
                factory = [](const DownloadOptions&, InstallEventCallback callback, std::wstring,
                             std::wstring path) -> std::unique_ptr<CDownloader> {
                    return std::make_unique<TestDownloader>(std::move(callback),
                                                            QuillonTest::BinProgram(L"demo-package"), path,
                                                            TestDownloader::Script::Succeed);
                };
            } else if (!factory) {
                factory = CreateDownloader;
            }
            CDownloadInstaller::Job job;
            job.downloadUrl = url.empty() ? L"http://127.0.0.1/00000000000000000000000000000000/Quillon.exe" : url;
            job.download.type = downloadType;
            job.previousUninstaller = previous;
            job.installDir = directory;
            job.adminAccount = records.m_AdminAccount;
            job.processAdmin = records.m_ProcessAdmin;
            CDownloadInstaller installer(job, recorder.Callback(), factory);
            installer.Start();
            EXPECT_TRUE(recorder.WaitFor({EventCode::InstallSuccess, EventCode::InstallFail, EventCode::DownloadFail,
                                          EventCode::UninstallFail, EventCode::UninstallError}));
        }
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count();
        for (const auto& event : recorder.Events()) {
            if (event.code == EventCode::InstallStart) {
                records.WriteSetIni();
            } else if (IsPackageInfo(event.code)) {
                records.OnPackageInfo(event.code, event.value, event.text.c_str());
            } else if (event.code == EventCode::InstallSuccess) {
                records.OnInstallSucceeded([this](unsigned id, uint32_t ms) { timers.emplace_back(id, ms); });
            }
        }
        return elapsed;
    }
};

// The package reports paths in the system's own form.
bool SamePath(const std::wstring& a, const std::wstring& b)
{
    return Utils::RelativePath(a, b) == L".";
}

std::vector<EventCode> CodesOf(const std::vector<RecordedEvent>& events)
{
    std::vector<EventCode> codes;
    for (const auto& event : events) {
        codes.push_back(event.code);
    }
    return codes;
}

TEST(EndToEnd, InstallOverAnOlderVersionInAnotherDirectory)
{
    TempDir temp;
    EnvScope config(L"XDG_CONFIG_HOME", temp / L"config");
    EnvScope appData(L"APPDATA", temp / L"appdata");
    EnvScope tmpdir(L"TMPDIR", temp / L"tmp");
    EnvScope tmp(L"TMP", temp / L"tmp");
    EnvScope tmpWin(L"TEMP", temp / L"tmp");
    EnvScope options(L"QUILLON_DEMO_PACKAGE", std::nullopt);
    EnvScope uninstallOptions(L"QUILLON_DEMO_UNINSTALLER", std::nullopt);
    Utils::CreateDirectories(temp / L"tmp");
    Utils::DeleteUserValue(CInstallRecords::kRegistryKey, L"InstallPath");
    Utils::DeleteUserValue(CInstallRecords::kRegistryKey, L"UnInstallEp");

    // The older version, installed the same way.
    HeadlessWindow first;
    const std::wstring oldDir = first.records.ResolveInstallDir(temp / L"old place");
    first.Install(oldDir);
    ASSERT_EQ(first.recorder.Events().back().code, EventCode::InstallSuccess);
    ASSERT_TRUE(Utils::FileExists(Utils::JoinPath(oldDir, L"uninst.ep")));

    // The new one goes elsewhere: the old one is uninstalled first.
    HeadlessWindow second;
    second.records.LoadInstallRecord();
    EXPECT_TRUE(SamePath(second.records.m_RecordedInstallPath, oldDir));
    EXPECT_TRUE(SamePath(second.records.GetDefaultInstallDir(), oldDir));
    const std::wstring newDir = second.records.ResolveInstallDir(temp / L"new place");
    EXPECT_EQ(newDir, Utils::JoinPath(temp / L"new place", L"Quillon"));
    const long long elapsed = second.Install(newDir);

    const auto codes = CodesOf(second.recorder.Events());
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.front(), EventCode::UninstallProgress);
    EXPECT_EQ(codes.back(), EventCode::InstallSuccess);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), EventCode::UninstallSuccess), 1);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), EventCode::DownloadSuccess), 1);
    EXPECT_LT(std::find(codes.begin(), codes.end(), EventCode::UninstallSuccess),
              std::find(codes.begin(), codes.end(), EventCode::DownloadStart));

    // The old installation is gone, the new one is complete and the package deleted.
    EXPECT_FALSE(Utils::PathExists(oldDir));
    EXPECT_TRUE(Utils::FileExists(Utils::JoinPath(newDir, L"Quillon.exe")));
    EXPECT_TRUE(Utils::FileExists(Utils::JoinPath(newDir, L"uninst.ep")));
    EXPECT_FALSE(Utils::FileExists(newDir + L"\\__Package_Quillon.exe"));

    // The records.
    EXPECT_TRUE(SamePath(Utils::ReadUserValue(CInstallRecords::kRegistryKey, L"InstallPath").value_or(L""), newDir));
    EXPECT_EQ(Utils::ReadUserValue(CInstallRecords::kRegistryKey, L"UnInstallEp"),
              second.records.m_ReportedUninstallerPath);
    EXPECT_TRUE(Utils::FileExists(*Utils::ReadUserValue(CInstallRecords::kRegistryKey, L"UnInstallEp")));
    const std::wstring setIni = Utils::JoinPath(newDir, L"set.ini");
    EXPECT_EQ(Utils::ReadProfileString(setIni, L"Install", L"AppName", L""), L"Quillon");
    EXPECT_EQ(Utils::ReadProfileString(setIni, L"Install", L"DeviceID", L"").size(), 32u);
    const std::wstring analyticsIni = Utils::ReadProfileString(setIni, L"Install", L"KRUsageAnalyticsIni", L"");
    EXPECT_EQ(analyticsIni, Utils::JoinPath(CInstallRecords::GetAnalyticsDataDir(), L"KRUsageAnalytics.ini"));
    EXPECT_FALSE(Utils::ReadProfileString(analyticsIni, L"Init", L"UpdateTime", L"").empty());
    EXPECT_EQ(second.timers, (std::vector<std::pair<unsigned, uint32_t>>{{10, 3000}, {11, 0xFFFFFFFFu}}));
    std::cout << "uninstall, download and install took " << elapsed << " ms\n";

    Utils::DeleteUserValue(CInstallRecords::kRegistryKey, L"InstallPath");
    Utils::DeleteUserValue(CInstallRecords::kRegistryKey, L"UnInstallEp");
}

TEST(EndToEnd, EveryDownloaderFetchesAndInstallsThePackageFromTheServer)
{
    QuillonTest::PackageServer server;
    ASSERT_TRUE(server.Ok()) << "the package server fixture is not running";
    TempDir temp;
    EnvScope config(L"XDG_CONFIG_HOME", temp / L"config");
    EnvScope appData(L"APPDATA", temp / L"appdata");
    EnvScope options(L"QUILLON_DEMO_PACKAGE", std::nullopt);
    // The demo package, published on the server under its digest.
    const std::wstring root = QuillonTest::BinDir() + L"/../download-server/root";
    Utils::CreateDirectories(root);
    const std::string name = QuillonTest::UniquePackageName();
    ASSERT_TRUE(Utils::CopyFileTo(QuillonTest::BinProgram(L"demo-package"),
                                  root + L"/" + Utils::ToWide(name, Utils::kCodePageUtf8), false));

    std::vector<int> types = {1, 3};
#ifdef _WIN32
    types.push_back(2);  // the system's URL moniker
#endif
    for (const int type : types) {
        // Each a first installation: no older version to remove.
        Utils::DeleteUserValue(CInstallRecords::kRegistryKey, L"InstallPath");
        Utils::DeleteUserValue(CInstallRecords::kRegistryKey, L"UnInstallEp");
        HeadlessWindow window;
        window.downloadType = type;
        const std::wstring dir = Utils::JoinPath(temp / (L"type" + std::to_wstring(type)), L"Quillon");
        window.Install(dir, server.Url("/software/" + name), nullptr);
        const auto codes = CodesOf(window.recorder.Events());
        ASSERT_FALSE(codes.empty()) << "type " << type;
        EXPECT_EQ(codes.front(), EventCode::DownloadStart) << "type " << type;
        EXPECT_EQ(codes.back(), EventCode::InstallSuccess) << "type " << type;
        EXPECT_EQ(std::count(codes.begin(), codes.end(), EventCode::DownloadNote), 0)
            << "the digest matched, type " << type;
        EXPECT_TRUE(Utils::FileExists(Utils::JoinPath(dir, L"Quillon.exe"))) << "type " << type;
        EXPECT_FALSE(Utils::FileExists(dir + L"\\__Package_Quillon.exe")) << "type " << type;
    }
    // Every downloader was redirected to the address under the package's digest.
    const std::string digest = GetFileMd5(QuillonTest::BinProgram(L"demo-package"));
    ASSERT_EQ(digest.size(), 32u);
    EXPECT_FALSE(server.Requests("/packages/" + digest + "/" + name).empty());
    Utils::DeleteUserValue(CInstallRecords::kRegistryKey, L"InstallPath");
    Utils::DeleteUserValue(CInstallRecords::kRegistryKey, L"UnInstallEp");
}

}  // namespace
