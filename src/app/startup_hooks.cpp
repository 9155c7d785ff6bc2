#include "app/startup_hooks.h"

#include "analytics/installer/installer_analytics.h"
#include "app/session_settings.h"
#include "download/failure_report.h"
#include "toolkit/host/ui_window_host_win32.h"
#include "toolkit/markup/skin_source.h"
#include "ui/main_wnd_win32.h"
#include "ui/wnd_shadow_win32.h"
#include "utils/log.h"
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

void StartAnalytics(const InstallerSettings& settings)
{
    InitAnalytics(AnalyticsOptionsFrom(settings));
    // The transfer client's failure reasons travel as task events.
    SetDownloadFailureReporter([](const std::wstring& eventName, const std::wstring& reason, const std::wstring& key,
                                  const std::wstring& value) {
        SendTaskEvent(eventName, 0, reason, {{key, value}});
    });
}

int RunMainWindow(void* moduleInstance, const InstallerSettings& settings)
{
    const auto instance = static_cast<HINSTANCE>(moduleInstance);
    CWindowHostUI::SetResourceInstance(instance);
    CSkinSource::SetUse7z(true);
    CWndShadow::Initialize(instance);

    CMainWnd::Options options;
    options.session = SessionOptionsFrom(settings);
    options.agreementUrl = settings.m_AgreementUrl;
    options.downloadScale = settings.m_DownloadScale;
    MainWindow() = std::make_unique<CMainWnd>(std::move(options), CMainWnd::Services::System());
    if (!MainWindow()->Run()) {
        QLOG(L"nothing was shown: the installer ends\r\n");
        return 1;
    }
    return 0;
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
