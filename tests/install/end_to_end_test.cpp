#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <vector>

#include "download/file_digest.h"
#include "install/download_installer.h"
#include "install/install_events.h"
#include "install/install_records.h"
#include "support/env_scope.h"
#include "support/event_recorder.h"
#include "support/package_server_client.h"
#include "support/temp_dir.h"
#include "support/test_downloader.h"
#include "utils/file_system.h"
#include "utils/process.h"
#include "utils/profile.h"
#include "utils/sha256.h"
#include "utils/strings.h"
#include "utils/user_store.h"

using QuillonTest::EnvScope;
using QuillonTest::EventRecorder;
using QuillonTest::RecordedEvent;
using QuillonTest::TempDir;
using QuillonTest::TestDownloader;
namespace fs = std::filesystem;

namespace {

// Stands in for the main window: events arrive on worker threads and are
// handled afterwards on the test's thread in their order, as posted messages
// would be.
struct HeadlessWindow {
    CInstallRecords records;
    EventRecorder recorder;
    int downloadType = 1;
    std::vector<std::string> signers;  // the publishers the package must be signed by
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
                factory = QuillonTest::DemoPackageDownloads(TestDownloader::Script::Succeed);
            } else if (!factory) {
                factory = CreateDownloader;
            }
            CDownloadInstaller::Job job;
            job.downloadUrl = url.empty() ? L"http://127.0.0.1/00000000000000000000000000000000/Quillon.exe" : url;
            job.download.type = downloadType;
            job.download.packageSigners = signers;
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
    EXPECT_EQ(Utils::ReadProfileString(setIni, {.section = L"Install", .key = L"AppName"}, L""), L"Quillon");
    EXPECT_EQ(Utils::ReadProfileString(setIni, {.section = L"Install", .key = L"DeviceID"}, L"").size(), 32u);
    const std::wstring analyticsIni =
        Utils::ReadProfileString(setIni, {.section = L"Install", .key = L"KRUsageAnalyticsIni"}, L"");
    EXPECT_EQ(analyticsIni, Utils::JoinPath(CInstallRecords::GetAnalyticsDataDir(), L"KRUsageAnalytics.ini"));
    EXPECT_FALSE(Utils::ReadProfileString(analyticsIni, {.section = L"Init", .key = L"UpdateTime"}, L"").empty());
    EXPECT_EQ(second.timers, (std::vector<std::pair<unsigned, uint32_t>>{{10, 3000}, {11, 0xFFFFFFFFu}}));
    std::cout << "uninstall, download and install took " << elapsed << " ms\n";

    Utils::DeleteUserValue(CInstallRecords::kRegistryKey, L"InstallPath");
    Utils::DeleteUserValue(CInstallRecords::kRegistryKey, L"UnInstallEp");
}

// Installations of packages the loopback package server publishes, each into
// a folder of its own, with this user's records and analytics data kept in
// the test's folder.
class EndToEndFromServer : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.Ok()) << "the package server fixture is not running"; }

    // Publishes a file on the server under a name of this test's and the
    // suffix's; the name.
    std::string Publish(const std::wstring& file, const std::string& suffix)
    {
        const std::string name = QuillonTest::UniquePackageName(suffix + ".exe");
        EXPECT_TRUE(server.Publish(name, file));
        return name;
    }

    QuillonTest::PackageServer server;
    TempDir temp;
    EnvScope config{L"XDG_CONFIG_HOME", temp / L"config"};
    EnvScope appData{L"APPDATA", temp / L"appdata"};
    EnvScope options{L"QUILLON_DEMO_PACKAGE", std::nullopt};
};

TEST_F(EndToEndFromServer, EveryDownloaderFetchesAndInstallsThePackageFromTheServer)
{
    // The demo package, published on the server under its digest.
    const std::string name = Publish(QuillonTest::BinProgram(L"demo-package"), "");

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

#ifdef _WIN32
// A thumbprint the build's code-signing material wrote.
std::string Thumbprint(const wchar_t* signer)
{
    std::ifstream in(fs::path(QuillonTest::BinDir()) / L".." / L"code-signing" / (std::wstring(signer) + L".sha256"));
    std::string text;
    in >> text;
    EXPECT_EQ(text.size(), 64u) << "no thumbprint for " << Utils::WideToUtf8(signer);
    return text;
}

// With publishers named, a package is installed only when one of them
// validly signed it: not unsigned, not altered after signing, not signed by
// another publisher, nor by a certificate of the same name from an
// authority nobody trusts. Every download type checks it.
TEST_F(EndToEndFromServer, OnlyAPackageANamedPublisherSignedIsInstalled)
{
    const std::string publisher = Thumbprint(L"code-signer");
    const std::string other = Thumbprint(L"other-signer");

    // One byte of the signed package's code changed after signing: its MD5
    // address is its own, so only the signature can tell.
    const std::wstring tampered = temp / L"tampered.exe";
    ASSERT_TRUE(Utils::CopyFileTo(QuillonTest::BinProgram(L"demo-package"), tampered, false));
    {
        std::fstream file(fs::path(tampered), std::ios::in | std::ios::out | std::ios::binary);
        file.seekg(0x1400);
        const char original = static_cast<char>(file.get());
        file.seekp(0x1400);
        file.put(static_cast<char>(original ^ 0x20));
        ASSERT_TRUE(file.good());
    }
    const std::string signedName = Publish(QuillonTest::BinProgram(L"demo-package"), "-signed");
    const std::string unsignedName = Publish(QuillonTest::BinProgram(L"demo-package-unsigned"), "-unsigned");
    const std::string strangerName = Publish(QuillonTest::BinProgram(L"demo-package-stranger"), "-stranger");
    const std::string tamperedName = Publish(tampered, "-tampered");

    const struct {
        const char* name;
        int type;
        const std::string& package;
        std::vector<std::string> signers;
        bool installed;
    } cases[] = {
        {"signed, its publisher named", 1, signedName, {publisher}, true},
        {"signed, its publisher among others", 3, signedName, {other, publisher}, true},
        {"signed, the system downloader", 2, signedName, {publisher}, true},
        {"signed, another publisher named", 1, signedName, {other}, false},
        {"unsigned", 1, unsignedName, {publisher}, false},
        {"unsigned, the system downloader", 2, unsignedName, {publisher}, false},
        {"altered after signing", 1, tamperedName, {publisher}, false},
        {"altered after signing, segmented", 3, tamperedName, {publisher}, false},
        {"altered after signing, the system downloader", 2, tamperedName, {publisher}, false},
        {"same name, a stranger's authority", 3, strangerName, {publisher}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Utils::DeleteUserValue(CInstallRecords::kRegistryKey, L"InstallPath");
        Utils::DeleteUserValue(CInstallRecords::kRegistryKey, L"UnInstallEp");
        HeadlessWindow window;
        window.downloadType = c.type;
        window.signers = c.signers;
        TempDir place;
        const std::wstring dir = Utils::JoinPath(place.Path(), L"Quillon");
        window.Install(dir, server.Url("/software/" + c.package), nullptr);
        const auto codes = CodesOf(window.recorder.Events());
        ASSERT_FALSE(codes.empty());
        if (c.installed) {
            EXPECT_EQ(codes.back(), EventCode::InstallSuccess)
                << Utils::WideToUtf8(window.recorder.Events().back().text) << " ("
                << window.recorder.Events().back().value << ")";
            EXPECT_TRUE(Utils::FileExists(Utils::JoinPath(dir, L"Quillon.exe")));
            EXPECT_EQ(std::count(codes.begin(), codes.end(), EventCode::DownloadUnverified), 0);
            continue;
        }
        // Refused at once, without a second download, and never run.
        const RecordedEvent last = window.recorder.Events().back();
        EXPECT_EQ(last.code, EventCode::DownloadFail);
        EXPECT_EQ(last.value, kDownloadSignerRefused);
        EXPECT_EQ(last.text, kSignerRefusedText);
        EXPECT_EQ(std::count(codes.begin(), codes.end(), EventCode::DownloadRetry), 0);
        EXPECT_EQ(std::count(codes.begin(), codes.end(), EventCode::InstallStart), 0);
        EXPECT_FALSE(Utils::FileExists(Utils::JoinPath(dir, L"Quillon.exe")));
        EXPECT_FALSE(Utils::FileExists(dir + L"\\__Package_Quillon.exe"));
    }
    Utils::DeleteUserValue(CInstallRecords::kRegistryKey, L"InstallPath");
    Utils::DeleteUserValue(CInstallRecords::kRegistryKey, L"UnInstallEp");
}

// Runs a command in a process of its own; its exit code.
uint32_t RunCommand(const std::wstring& commandLine)
{
    Utils::Process process;
    process.Start(commandLine);
    const uint32_t code = process.Wait();
    process.Close();
    return code;
}

// From the package's check to its start, another process can neither
// overwrite, rename nor delete it: what runs is what was checked.
TEST_F(EndToEndFromServer, NobodyCanSwapThePackageBetweenItsCheckAndItsStart)
{
    const std::string name = Publish(QuillonTest::BinProgram(L"demo-package"), "");
    // What an attacker would put in its place.
    const std::wstring impostor = QuillonTest::BinProgram(L"demo-package-unsigned");
    const std::wstring cmd = L"cmd.exe /c ";
    const auto overwrite = [&](const std::wstring& target) {
        return RunCommand(cmd + L"copy /y \"" + impostor + L"\" \"" + target + L"\" >nul");
    };
    const auto rename = [&](const std::wstring& target) {
        return RunCommand(cmd + L"move /y \"" + target + L"\" \"" + target + L".away\" >nul");
    };
    const auto remove = [&](const std::wstring& target) { return RunCommand(cmd + L"del /f /q \"" + target + L"\""); };

    // The commands do what they say to a file nobody holds.
    const std::wstring scratch = temp / L"scratch.exe";
    ASSERT_TRUE(Utils::CopyFileTo(QuillonTest::BinProgram(L"demo-package"), scratch, false));
    EXPECT_EQ(overwrite(scratch), 0u);
    EXPECT_EQ(Utils::FileSha256(scratch), Utils::FileSha256(impostor));
    EXPECT_EQ(rename(scratch), 0u);
    EXPECT_TRUE(Utils::FileExists(scratch + L".away"));
    remove(scratch + L".away");
    EXPECT_FALSE(Utils::FileExists(scratch + L".away"));

    for (const int type : {1, 2, 3}) {
        SCOPED_TRACE(type);
        Utils::DeleteUserValue(CInstallRecords::kRegistryKey, L"InstallPath");
        Utils::DeleteUserValue(CInstallRecords::kRegistryKey, L"UnInstallEp");
        bool tried = false;
        std::wstring swapped;  // what the other process managed
        // Between the check (done when the downloader reports success) and
        // the start (which that report sets off), another process tries.
        const auto factory = [&](const DownloadOptions& options, InstallEventCallback callback, std::wstring url,
                                 std::wstring path) {
            // Captured before the path moves into the downloader.
            const std::wstring package = path;
            return CreateDownloader(
                options,
                [&tried, &swapped, &overwrite, &rename, &remove, callback, path = package](EventCode code, double value,
                                                                                           const wchar_t* text) {
                    if (code == EventCode::DownloadSuccess) {
                        tried = true;
                        if (overwrite(path) == 0) {
                            swapped += L"overwritten ";
                        }
                        if (rename(path) == 0) {
                            swapped += L"renamed ";
                        }
                        remove(path);
                        if (!Utils::FileExists(path)) {
                            swapped += L"deleted ";
                        }
                    }
                    callback(code, value, text);
                },
                std::move(url), std::move(path));
        };
        HeadlessWindow window;
        window.downloadType = type;
        window.signers = {Thumbprint(L"code-signer")};
        TempDir place;
        const std::wstring dir = Utils::JoinPath(place.Path(), L"Quillon");
        window.Install(dir, server.Url("/software/" + name), factory);
        EXPECT_TRUE(tried);
        EXPECT_EQ(swapped, L"");
        EXPECT_EQ(window.recorder.Events().back().code, EventCode::InstallSuccess);
        EXPECT_TRUE(Utils::FileExists(Utils::JoinPath(dir, L"Quillon.exe")));
    }
    Utils::DeleteUserValue(CInstallRecords::kRegistryKey, L"InstallPath");
    Utils::DeleteUserValue(CInstallRecords::kRegistryKey, L"UnInstallEp");
}
#endif

}  // namespace
