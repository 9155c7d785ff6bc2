#include "app/startup_hooks.h"

#include <memory>

#include "analytics/installer/installer_analytics.h"
#include "app/session_settings.h"
#include "app/silent_install.h"
#include "download/failure_report.h"
#include "toolkit/markup/skin_context_win32.h"
#include "ui/main_wnd_win32.h"
#include "ui/skin/skin_resource_ids.h"
#include "ui/wnd_shadow_win32.h"
#include "utils/background_set_up.h"
#include "utils/log.h"
#include "utils/platform.h"
#include "utils/ui_language.h"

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
    // Raised by the transfer library's set-up, which runs beside the start of
    // analytics and the window: it reaches the tracker if that exists by then.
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

int RunMainWindow(void* moduleInstance, const InstallerSettings& settings,
                  const std::function<void(const std::string& line)>& lines)
{
    const auto instance = static_cast<HINSTANCE>(moduleInstance);
    // The skin: the 7z archive embedded in this module.
    UiSkinContext::Set(
        {.instance = instance, .format = CSkinArchive::Format::SevenZip, .archiveId = QUILLON_SKIN_ARCHIVE_ID});
    CWndShadow::Initialize(instance);

    CMainWnd::Options options;
    options.session = SessionOptionsFrom(settings);
    options.agreementUrl = settings.m_AgreementUrl;
    options.downloadScale = settings.m_DownloadScale;
    options.instDir = settings.m_InstDir;
    options.noShortcuts = settings.m_NoShortcuts;
    options.passive = settings.m_Passive;
    options.language = Utils::ChooseUiLanguage(settings.m_Language, Utils::UserUiLanguageId());
    QLOG(L"window language %s (configured \"%s\")\r\n", Utils::UiLanguageCode(options.language), settings.m_Language);
    using ProductStart = CInstallSession::Options::ProductStart;
    if (settings.m_Launch) {
        options.session.productStart = ProductStart::Always;
    } else if (settings.m_Passive) {
        options.session.productStart = ProductStart::Never;  // as an unattended run
    }
    // Shared with the window, which outlives this function (analytics stops
    // first).
    const auto outcome = std::make_shared<WindowRunOutcome>(settings.m_Passive ? lines : SilentProgress::LineSink());
    CMainWnd::Services services = CMainWnd::Services::System();
    services.began = [outcome](const std::wstring& directory) { outcome->Began(directory); };
    services.reported = [outcome](const CInstallSession::Report& report) { outcome->Reported(report); };
    services.firstFramePainted = [] { Utils::TransferLibrary().Begin(); };
    MainWindow() = std::make_unique<CMainWnd>(std::move(options), std::move(services));
    if (!MainWindow()->Run()) {
        QLOG(L"nothing was shown: the installer ends\r\n");
        return 1;
    }
    return outcome->End();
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
