// quillon-headless-install: one installation without the window, the way the
// main window drives it: the records decide the directory and the older
// version, the orchestrator uninstalls, downloads with the selected
// downloader and installs, and the records are written. Prints every event
// as it arrives, then the installed files, the user-store values and set.ini.
//
//   quillon-headless-install [-downloadurl=URL] [-downloadtype=N] [-instdir=DIR] [other installer options]
//
// Exit code 0 when the package reported success.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "analytics/installer/installer_analytics.h"
#include "app/installer_settings.h"
#include "download/failure_report.h"
#include "install/download_installer.h"
#include "install/event_queue.h"
#include "install/install_events.h"
#include "install/install_records.h"
#include "utils/file_system.h"
#include "utils/platform.h"
#include "utils/profile.h"
#include "utils/strings.h"
#include "utils/user_store.h"

namespace {

std::string Utf8(const std::wstring& text)
{
    return Utils::WideToUtf8(text);
}

void PrintFile(const std::wstring& path)
{
    std::printf("--- %s\n", Utf8(path).c_str());
    std::FILE* file = std::fopen(Utils::NarrowPath(path).c_str(), "rb");
    if (!file) {
        std::printf("(missing)\n");
        return;
    }
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        std::fwrite(buffer, 1, n, stdout);
    }
    std::fclose(file);
    std::printf("\n");
}

}  // namespace

int main()
{
    InstallerSettings& settings = Settings();
    settings.ApplyCommandLine();
    // QUILLON_ANALYTICS_URL points the events at a local collector.
    AnalyticsOptions analytics;
    if (const auto url = Utils::GetEnv(L"QUILLON_ANALYTICS_URL")) {
        analytics.serverUrl = *url;
    }
    InitAnalytics(analytics);
    SetDownloadFailureReporter([](const std::wstring& eventName, const std::wstring& reason, const std::wstring& key,
                                  const std::wstring& value) {
        SendTaskEvent(eventName, 0, reason, {{key, value}});
    });

    CInstallRecords records;
    records.LoadInstallRecord();
    const CommandLineArgs args = CommandLineArgs::SplitCommandLine(Utils::GetProcessCommandLine());
    const std::wstring directory = args.Has(L"-instdir") ? args.GetString(L"-instdir") : records.GetDefaultInstallDir();
    records.GetDefaultInstallDir();  // computes the two administrator flags
    records.m_InstallPath = directory;
    const std::wstring previous = records.IsOverrideDisabled(directory) ? L"" : records.m_RecordedUninstallerPath;
    std::printf("address   %s\ntype      %d\ndirectory %s\nprevious  %s\n", Utf8(settings.m_DownloadUrl).c_str(),
                settings.m_DownloadType, Utf8(directory).c_str(), previous.empty() ? "(none)" : Utf8(previous).c_str());

    InstallEventQueue queue;
    const auto begin = std::chrono::steady_clock::now();
    auto elapsed = [&begin] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count();
    };
    bool success = false;
    {
        CDownloadInstaller installer(
            [&queue](int code, double value, const wchar_t* text) { queue.Push(code, value, text); },
            settings.m_DownloadUrl, previous, directory, true, true, records.m_AdminAccount);
        installer.Init(settings.m_DownloadUrl, previous, directory, true, true, records.m_AdminAccount,
                       records.m_ProcessAdmin);
        installer.Start();
        int lastPercent = -1;
        while (true) {
            const InstallEvent event = queue.Pop();
            const bool progress =
                event.code == DL_CODE_PROGRESS || event.code == IST_CODE_PROGRESS || event.code == UNIST_CODE_PROGRESS;
            const int percent = static_cast<int>(event.value * 100);
            if (!progress || percent / 10 != lastPercent / 10) {
                std::printf("%6lld ms  %d  %g  %s\n", static_cast<long long>(elapsed()), event.code, event.value,
                            Utf8(event.text).c_str());
                std::fflush(stdout);
            }
            if (progress) {
                lastPercent = percent;
            }
            if (event.code == IST_CODE_START) {
                records.WriteSetIni();
            } else if (event.code >= IST_INFO_INST_PATH && event.code <= IST_INFO_MESSAGE) {
                records.OnPackageInfo(event.code, event.value, event.text.c_str());
            } else if (event.code == INSTALL_SUCCESS) {
                records.OnInstallSucceeded([](unsigned, uint32_t) {});
                success = true;
                break;
            } else if (event.code == IST_CODE_FAIL || event.code == DL_CODE_FAIL || event.code == UNIST_CODE_FAIL ||
                       event.code == UNIST_CODE_ERROR) {
                break;
            }
        }
    }
    std::printf("%s after %lld ms\n", success ? "installed" : "FAILED", static_cast<long long>(elapsed()));

    std::printf("--- installed files in %s\n", Utf8(records.m_InstallPath).c_str());
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(Utils::NarrowPath(records.m_InstallPath), error)) {
        std::printf("%10lld  %s\n", static_cast<long long>(entry.is_regular_file() ? entry.file_size() : 0),
                    entry.path().filename().string().c_str());
    }
    std::printf("--- user store %s\n", Utf8(CInstallRecords::kRegistryKey).c_str());
    for (const wchar_t* name : {L"InstallPath", L"UnInstallEp"}) {
        std::printf("%s = %s\n", Utf8(name).c_str(),
                    Utf8(Utils::ReadUserValue(CInstallRecords::kRegistryKey, name).value_or(L"(missing)")).c_str());
    }
    PrintFile(Utils::JoinPath(records.m_InstallPath, L"set.ini"));
    ShutdownAnalytics();
    return success ? 0 : 1;
}
