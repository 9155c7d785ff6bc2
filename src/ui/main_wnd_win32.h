#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "analytics/installer/installer_analytics.h"
#include "install/download_installer.h"
#include "install/install_records.h"
#include "ui/install_checks.h"
#include "ui/install_progress.h"
#include "ui/tessel_frame_win32.h"

namespace Utils {
class Thread;
}
class CTabLayoutUI;
class CProgressUI;
class COptionUI;

// One orchestrator event on its way to the window thread: allocated by the
// orchestrator's callback on any thread, posted with MSG_INSTALL_EVENT and
// freed by the window once handled (or when the window goes away first).
struct InstallEvent {
    int32_t code = 0;
    double value = 0.0;
    std::wstring text;
};
inline constexpr UINT MSG_INSTALL_EVENT = WM_USER + 1000;  // 2024
// Raised by another process; gives "下载器启动" when it was not raised yet.
inline constexpr UINT MSG_DOWNLOADER_STARTED = WM_USER + 200;  // 1224

// The installer's window: four pages in one tab layout (welcome, custom,
// progress, finished). It checks the chosen directory, optionally the
// network, hands the job to the orchestrator, turns its reports into the
// progress bar and text, answers failures with the skinned message boxes and
// finally starts the product.
class CMainWnd : public CTesselFrame {
public:
    // The pages of "mainTabLt".
    enum Page { kWelcomePage = 0, kCustomPage = 1, kProgressPage = 2, kFinishedPage = 3 };
    // Timers: the carousel on "winCtn", the two after-success timers on the root.
    static constexpr UINT kCarouselTimer = 4396;
    static constexpr UINT kCarouselPeriod = 10000;

    // What the window needs from outside; tests replace parts of it.
    struct Services {
        // Bytes available to the user on a volume ("C:\"); none when unknown.
        std::function<std::optional<uint64_t>(const std::wstring& volume)> freeBytes;
        // Whether a process with this executable file name runs.
        std::function<bool(const std::wstring& exeFileName)> isProcessRunning;
        // The orchestrator's downloaders (the download type picks one).
        CDownloadInstaller::DownloaderFactory downloaderFactory;
        // Shows a message box and returns its result (0, 1 or 2).
        std::function<int(const std::wstring& skinFile, const wchar_t* text, const wchar_t* caption, HWND owner)>
            messageBox;
        // The folder browser; empty when the user cancelled.
        std::function<std::wstring(HWND owner)> browseFolder;
        // The shell's "open" (the licence agreement, the installed product).
        std::function<void(const std::wstring& target, const std::wstring& directory, bool maximized)> shellOpen;
        // Milliseconds of a monotonic clock (the download stopwatch).
        std::function<uint64_t()> tickMilliseconds;

        static Services System();
    };

    CMainWnd();
    explicit CMainWnd(Services services);
    ~CMainWnd() override;

    // Creates the native window ("Sorvane", the installer's style), centres it
    // and runs it until it closes. Returns the modal result.
    UINT Run();

    int CurrentPage() const;
    CInstallRecords& Records() { return m_Records; }
    const CInstallProgress& Progress() const { return m_Progress; }

    // The orchestrator's callback: posts each event to the window thread. A
    // record that cannot be posted (the window is gone) is freed here.
    void PostInstallEvent(int code, double value, const wchar_t* text);
    // Records posted and neither handled nor freed yet (for checks).
    static size_t PendingEventCount();

protected:
    void InitWindow() override;
    void OnNotification(UiNotification& msg) override;
    void OnClick(UiNotification& msg) override;
    CControlUI* CreateCustomControl(const wchar_t* name) override;
    LRESULT HandleCustomMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;
    LRESULT OnClose(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;
    LRESULT OnDestroy(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;

private:
    void FindControls();
    void FitProductNames();
    void OfferExistingInstallation();

    // The notifications, in the order they are tested.
    void OnSelectChanged(UiNotification& msg);
    void OnTabSelect();
    void OnCheckNet(WPARAM status);
    void OnInstall(WPARAM proceed);
    void OnTimer(UiNotification& msg);

    void OnInstallEvent(const InstallEvent& event);
    void OnDownloadFailed(const InstallEvent& event);
    void OnInstallFailed(const InstallEvent& event);
    void OnUninstallFailed();
    void OnInstallSucceeded();

    // Checks and starts an installation into directory.
    void StartInstallation(const std::wstring& directory, bool desktopShortcut, bool quickLaunchShortcut);
    void StartCustomInstallation();
    void StartNetworkCheck();
    void RaiseInstall(WPARAM proceed);
    void SelectPage(int page);
    void CarouselStep(bool forward);
    void SetBackground(const std::wstring& description);
    void ShowProgress(int percent);
    double SecondsSinceDownloadStart() const;
    void DropQueuedEvents();

    int ShowBox(const wchar_t* skinFile, const wchar_t* text = nullptr, const wchar_t* caption = nullptr);
    void ShowProcessRunning();

    Services m_Services;
    CInstallRecords m_Records;
    CInstallProgress m_Progress;
    CCarousel m_Carousel;
    std::unique_ptr<CDownloadInstaller> m_Installer;
    std::unique_ptr<Utils::Thread> m_NetworkCheck;

    CControlUI* m_WinCtn = nullptr;
    CTabLayoutUI* m_TitleTab = nullptr;
    CTabLayoutUI* m_MainTab = nullptr;
    CControlUI* m_DefaultInstallBtn = nullptr;
    CControlUI* m_CustomeBtn = nullptr;
    COptionUI* m_TreatyCb = nullptr;
    COptionUI* m_TreatyBtn = nullptr;
    CControlUI* m_BackBtn = nullptr;
    CControlUI* m_InstallDirEdit = nullptr;
    CControlUI* m_ChDirBtn = nullptr;
    COptionUI* m_CreateDSCb = nullptr;
    COptionUI* m_CreateQSCb = nullptr;
    CControlUI* m_CustomeInstallBtn = nullptr;
    CControlUI* m_ProgressLb = nullptr;
    CProgressUI* m_InstallPrg = nullptr;
    CControlUI* m_ProgressAnLb = nullptr;
    CControlUI* m_FinishedLbl = nullptr;
    CControlUI* m_OpenProduceBtn = nullptr;
    CControlUI* m_TitleGrpCtn = nullptr;
    CControlUI* m_InstallLogo = nullptr;
    CControlUI* m_SoftNameLbl = nullptr;
    CControlUI* m_AbLeftBtn = nullptr;
    CControlUI* m_AbRightBtn = nullptr;
    CControlUI* m_TipLbl = nullptr;

    bool m_AlreadyInstalled = false;
    int m_OriginPage = kWelcomePage;
    bool m_DownloaderStartedRaised = false;
    bool m_StopwatchStarted = false;
    uint64_t m_StopwatchStart = 0;
    bool m_ProgressFormatLogged = false;
    AnalyticsPropertyMap m_AnalyticsProperties;
};
