#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "install/install_session.h"
#include "ui/carousel.h"
#include "ui/install_progress.h"
#include "ui/tessel_frame_win32.h"
#include "utils/ui_language.h"

class CTabLayoutUI;
class CProgressUI;
class COptionUI;

// Wakes the window when the session's queue has events for it.
inline constexpr UINT MSG_INSTALL_EVENT = WM_USER + 1000;  // 2024
// Raised by another process; gives "下载器启动" when it was not raised yet.
inline constexpr UINT MSG_DOWNLOADER_STARTED = WM_USER + 200;  // 1224

// The installer's window: four pages in one tab layout (welcome, custom,
// progress, finished). It asks the installation session to start, shows the
// session's reports as the progress bar and text, answers failures with the
// skinned message boxes and finally starts the product.
class CMainWnd : public CTesselFrame {
public:
    // The pages of "mainTabLt".
    enum Page { kWelcomePage = 0, kCustomPage = 1, kProgressPage = 2, kFinishedPage = 3 };
    // Timers: the carousel on "winCtn", the two after-success timers on the root.
    static constexpr UINT kCarouselTimer = 4396;
    static constexpr UINT kCarouselPeriod = 10000;
    // The root's timer that closes a passive window once its run has ended.
    static constexpr UINT kPassiveCloseTimer = 12;

    // What the release engineer configured.
    struct Options {
        CInstallSession::Options session;
        // The licence agreement the welcome page links to.
        std::wstring agreementUrl;
        // Share of the progress bar the download takes.
        double downloadScale = 0.7;
        // The command line's choices: the custom page's folder (the product
        // folder is appended as to a folder the user picks) and its shortcut
        // boxes start from them.
        std::wstring instDir;
        bool noShortcuts = false;
        // Passive: the progress page from the start, an installed product
        // installed over, no question and no box; the window closes by itself
        // passiveCloseDelay after the outcome, which it shows on the page.
        bool passive = false;
        std::chrono::milliseconds passiveCloseDelay{5000};
        // The language of the window and its boxes; its texts are loaded from
        // the skin archive as the window is created.
        Utils::UiLanguage language = Utils::UiLanguage::Chinese;
    };

    // What the window needs from outside; tests replace parts of it.
    struct Services {
        CInstallSession::Services session;
        // Shows a message box and returns its result (0, 1 or 2).
        std::function<int(const std::wstring& skinFile, const wchar_t* text, const wchar_t* caption, HWND owner)>
            messageBox;
        // The folder browser; empty when the user cancelled.
        std::function<std::wstring(HWND owner)> browseFolder;
        // The shell's "open" (the licence agreement, the installed product).
        std::function<void(const std::wstring& target, const std::wstring& directory, bool maximized)> shellOpen;
        // How the run goes, for whoever turns it into an exit code: where an
        // installation goes as it starts, then every report the window acts
        // on, a refused start included. Either may be empty.
        std::function<void(const std::wstring& directory)> began;
        std::function<void(const CInstallSession::Report& report)> reported;
        // Once the window's first frame is painted: start-up's work that the
        // first frame need not wait for begins then. May be empty.
        std::function<void()> firstFramePainted;
        static Services System();
    };

    CMainWnd(Options options, Services services);
    ~CMainWnd() override;

    // Creates the native window ("Sorvane", the installer's style), centres it
    // and runs it until it closes. Returns the modal result, or nothing when
    // the window could not be created.
    std::optional<UINT> Run();

    int CurrentPage() const;
    CInstallSession& Session() { return *m_Session; }
    CInstallRecords& Records() { return m_Session->Records(); }
    const CInstallProgress& Progress() const { return m_Progress; }

protected:
    void InitWindow() override;
    // The titles fitted to their texts again at the new scale.
    void OnScaleChanged() override;
    void OnNotification(UiNotification& msg) override;
    void OnClick(UiNotification& msg) override;
    CControlUI* CreateCustomControl(const wchar_t* name) override;
    LRESULT HandleCustomMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;
    LRESULT OnClose(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;
    LRESULT OnDestroy(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;

private:
    void FindControls();
    void FitTitleWidths();
    void PrefillChoices();
    // The custom page's folder, filled in the first time the page shows
    // (the default folder asks the system about the user's account, which
    // the first frame does not wait for).
    void PrefillFolder();
    void OfferExistingInstallation();
    // Passive: starts at once, and ends showing text, then closes by itself.
    void StartPassive();
    void EndPassive(const std::wstring& text);

    // The notifications, in the order they are tested.
    void OnSelectChanged(UiNotification& msg);
    void OnTabSelect();
    void OnTimer(UiNotification& msg);

    // Takes every event the session queued and shows its report.
    void DrainSessionEvents();
    void OnSessionReport(const CInstallSession::Report& report);
    // proxyAuth: a proxy demanded credentials the installer cannot give.
    // finalReason: the text key of why no retry can help (a box says it);
    // null offers the retry.
    void OnDownloadFailed(const wchar_t* finalReason);
    void OnInstallFailed(const std::wstring& reason);
    void OnUninstallFailed();
    void OnInstallSucceeded();

    // Asks the session to start an installation and follows its answer.
    void StartInstallation(const CInstallSession::Request& request);
    void OnStart(CInstallSession::Start start, CInstallSession::Refusal refusal);
    // Leaves any network check under way without effect.
    void AbandonStart();
    void EnterProgressPage();
    void ShowRefusal(CInstallSession::Refusal refusal);
    void Report(const CInstallSession::Report& report);
    void SetStartEnabled(bool enabled);
    void PumpMessages();
    void SelectPage(int page);
    void CarouselStep(bool forward);
    void SetBackground(const std::wstring& description);
    void ShowProgress(int percent);

    // A box with the skin's own texts, or with text and caption.
    int ShowBox(const wchar_t* skinFile);
    int ShowBox(const wchar_t* skinFile, const std::wstring& text, const std::wstring& caption);
    void ShowProcessRunning();

    Options m_Options;
    Services m_Services;
    std::unique_ptr<CInstallSession> m_Session;
    CInstallProgress m_Progress;
    ProgressWording m_Wording;
    CCarousel m_Carousel;

    CControlUI* m_WinCtn = nullptr;
    CTabLayoutUI* m_TitleTab = nullptr;
    CTabLayoutUI* m_MainTab = nullptr;
    CControlUI* m_DefaultInstallBtn = nullptr;
    CControlUI* m_CustomeBtn = nullptr;
    COptionUI* m_TreatyCb = nullptr;
    COptionUI* m_TreatyBtn = nullptr;
    CControlUI* m_BackBtn = nullptr;
    CControlUI* m_InstallDirEdit = nullptr;
    bool m_FolderPrefilled = false;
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
    bool m_ProgressFormatLogged = false;
    bool m_PassiveEnded = false;
};
