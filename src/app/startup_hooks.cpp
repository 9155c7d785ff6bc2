#include "app/startup_hooks.h"

#include "analytics/installer/installer_analytics.h"
#include "app/installer_settings.h"
#include "download/failure_report.h"
#include "toolkit/host/ui_window_host_win32.h"
#include "toolkit/markup/skin_source.h"
#include "ui/main_wnd_win32.h"
#include "ui/wnd_shadow_win32.h"
#include "utils/platform.h"

namespace {

// The one main window of the process, from its creation until start-up's
// last steps.
std::unique_ptr<CMainWnd>& MainWindow()
{
    static std::unique_ptr<CMainWnd> window;
    return window;
}

}  // namespace

void ReportTransferLibraryFailure()
{
    // Raised before analytics starts, so this only reaches a tracker that
    // already exists.
    SendTaskEvent(L"libcurl初始化失败", 0, L"", InstallerAbProperties());
}

void StartAnalytics()
{
    AnalyticsOptions options;
    options.serverUrl = Settings().m_AnalyticsUrl;
    InitAnalytics(options);
    // The transfer client's failure reasons travel as task events.
    SetDownloadFailureReporter([](const std::wstring& eventName, const std::wstring& reason, const std::wstring& key,
                                  const std::wstring& value) {
        SendTaskEvent(eventName, 0, reason, {{key, value}});
    });
}

void RunMainWindow(void* moduleInstance)
{
    const auto instance = static_cast<HINSTANCE>(moduleInstance);
    CWindowHostUI::SetResourceInstance(instance);
    CSkinSource::SetUse7z(true);
    CWndShadow::Initialize(instance);

    MainWindow() = std::make_unique<CMainWnd>();
    MainWindow()->Run();
}

void StopAnalytics()
{
    ShutdownAnalytics();
}

void DestroyMainWindow()
{
    MainWindow().reset();
}

void ReportCrash()
{
    SendTaskEvent(L"崩溃退出", 0, L"", InstallerAbProperties());
    SendCrashEvent();
}
