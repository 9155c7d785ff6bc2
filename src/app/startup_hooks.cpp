#include "app/startup_hooks.h"

#include "analytics/installer/installer_analytics.h"
#include "app/installer_settings.h"
#include "download/failure_report.h"
#include "utils/platform.h"

// The main window is not part of the executable yet; start-up runs its other
// steps in order around these calls.

void ReportTransferLibraryFailure()
{
    // Raised before analytics starts, so this only reaches a tracker that
    // already exists.
    SendTaskEvent(L"libcurl初始化失败", 0, L"", InstallerAbProperties());
}

void StartAnalytics()
{
    AnalyticsOptions options;
    // Developers and the demo point the installer at a local collector.
    if (const auto url = Utils::GetEnv(L"QUILLON_ANALYTICS_URL")) {
        options.serverUrl = *url;
    }
    InitAnalytics(options);
    // The transfer client's failure reasons travel as task events.
    SetDownloadFailureReporter([](const std::wstring& eventName, const std::wstring& reason, const std::wstring& key,
                                  const std::wstring& value) {
        SendTaskEvent(eventName, 0, reason, {{key, value}});
    });
}

void RunMainWindow(void* /*moduleInstance*/) {}

void StopAnalytics()
{
    ShutdownAnalytics();
}

void DestroyMainWindow() {}

void ReportCrash()
{
    SendTaskEvent(L"崩溃退出", 0, L"", InstallerAbProperties());
    SendCrashEvent();
}
