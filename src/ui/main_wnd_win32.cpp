/*
 * Runs the installer's main window. It finds the skin's controls, moves between the welcome,
 * custom, progress and finished pages, and turns clicks into requests to CInstallSession. The
 * session's workers queue events and wake the window with MSG_INSTALL_EVENT; DrainSessionEvents
 * hands each event to the session and routes the report it returns through OnSessionReport. In a
 * passive run that report ends the run with a text and a close timer; otherwise it drives pages,
 * progress and boxes. Starts go through StartInstallation and OnStart, and boxes, the folder
 * dialog and shell opens go through the Services callbacks.
 */
#include "ui/main_wnd_win32.h"

#include <shlobj.h>

#include <utility>

#include "install/product.h"
#include "toolkit/controls/ui_label_win32.h"
#include "toolkit/controls/ui_option_win32.h"
#include "toolkit/controls/ui_progress_win32.h"
#include "toolkit/controls/ui_tab_layout_win32.h"
#include "toolkit/markup/skin_source.h"
#include "ui/label_fit_win32.h"
#include "ui/message_box_wnd_win32.h"
#include "ui/sequence_control_win32.h"
#include "ui/sequence_label_win32.h"
#include "ui/skin/skin_resource_ids.h"
#include "ui/string_table.h"
#include "ui/window_texts.h"
#include "utils/com_apartment_win32.h"
#include "utils/file_system.h"
#include "utils/log.h"
#include "utils/platform.h"
#include "utils/win_handles_win32.h"

namespace {

// Keys of the texts in the string tables.
constexpr const wchar_t* kTipCaption = L"box.tip_caption";
constexpr const wchar_t* kProcessRunningText = L"box.running";
constexpr const wchar_t* kPassiveRunningText = L"main.running";  // the same in one line
constexpr const wchar_t* kPoorNetworkRetryText = L"network.text";
constexpr const wchar_t* kProxyAuthText = L"box.proxy_auth";
constexpr const wchar_t* kSignerRefusedText = L"box.signer_refused";

// The key of why a download failed that no retry can mend; null when a retry
// may help.
const wchar_t* FinalDownloadFailure(double value)
{
    // The value is compared exactly with the two codes; any other value, NaN included, leaves the
    // failure open to a retry.
    if (value == kDownloadProxyAuthRequired) {
        return kProxyAuthText;
    }
    if (value == kDownloadSignerRefused) {
        return kSignerRefusedText;
    }
    return nullptr;
}
constexpr UINT kMainStyle = 0x10CF0000;
constexpr UINT kIconId = QUILLON_SKIN_ICON_ID;

std::wstring BrowseFolder(HWND owner)
{
    // The folder dialog's new style needs the thread in a single-threaded
    // apartment.
    const Utils::ComApartment com(Utils::ComApartment::Kind::SingleThreaded);
    // SHBrowseForFolderW writes the chosen item's display name here, so the buffer must hold
    // MAX_PATH characters.
    wchar_t display[MAX_PATH] = {};
    BROWSEINFOW info{};
    info.hwndOwner = owner;
    info.pszDisplayName = display;
    const std::wstring title = UiText(L"main.browse_title");
    info.lpszTitle = title.c_str();
    info.ulFlags = BIF_NEWDIALOGSTYLE;
    std::wstring chosen;
    // A cancelled dialog gives a null list, and the result stays empty.
    if (const Utils::CoTaskMemory<PIDLIST_ABSOLUTE> list(::SHBrowseForFolderW(&info)); list) {
        wchar_t path[MAX_PATH] = {};
        // A chosen folder with no file-system path makes this fail, which also leaves the result
        // empty.
        if (::SHGetPathFromIDListW(list.get(), path)) {
            chosen = path;
        }
    }
    return chosen;
}

template <typename T>
T* As(CControlUI* control, const wchar_t* tag)
{
    // A null control gives null without asking for the facet.
    return control ? static_cast<T*>(control->QueryFacet(tag)) : nullptr;
}

// A refused start, as the session reports one.
CInstallSession::Report RefusedReport(CInstallSession::Refusal refusal)
{
    CInstallSession::Report report;
    report.kind = CInstallSession::Report::Kind::Refused;
    report.refusal = refusal;
    return report;
}

// What the window says of a start it refused; empty when it says nothing.
std::wstring RefusalText(CInstallSession::Refusal refusal)
{
    using Refusal = CInstallSession::Refusal;
    // Busy and None fall through to the empty text, so a passive run ended by them leaves the
    // label as it was.
    switch (refusal) {
    case Refusal::UninstallerRunning:
    case Refusal::ProductRunning:
        return UiText(kPassiveRunningText);  // only a passive run says it here; a window asks in a box
    case Refusal::InvalidDirectory:
    case Refusal::SystemProfile:  // the system account's default directory: another must be chosen
        return UiText(L"box.invalid_directory");
    case Refusal::NotEnoughSpace:
        return UiText(L"box.disk_space");
    case Refusal::PoorNetwork:
        return UiText(L"box.poor_network");
    case Refusal::Busy:
    case Refusal::None:
        break;
    }
    return L"";
}

}  // namespace

// Sets only session, messageBox, browseFolder and shellOpen here.
CMainWnd::Services CMainWnd::Services::System()
{
    Services services;
    services.session = CInstallSession::Services::System();
    services.messageBox = [](const std::wstring& skinFile, const wchar_t* text, const wchar_t* caption, HWND owner) {
        return CMessageBoxWnd::Show(text, caption, owner, TesselFrameRecord::ForSkinFile(skinFile));
    };
    services.browseFolder = BrowseFolder;
    services.shellOpen = [](const std::wstring& target, const std::wstring& directory, bool maximized) {
        Utils::ShellOpenAsUser(target, maximized, directory);
    };
    return services;
}

// The session is built from the members m_Options and m_Services, not from the moved-from
// parameters.
CMainWnd::CMainWnd(Options options, Services services)
    : CTesselFrame(TesselFrameRecord::ForSkinFile(L"MainWnd.xml")),
      m_Options(std::move(options)),
      m_Services(std::move(services)),
      m_Session(std::make_unique<CInstallSession>(m_Options.session, m_Services.session)),
      m_Progress(m_Options.downloadScale)
{
}

CMainWnd::~CMainWnd()
{
    // Nobody wakes a window that is going; then the session's workers end.
    m_Session->Events().SetWake({});
    m_Session.reset();
    // The window is destroyed only if its handle still names one, so a window that already went is
    // not destroyed again.
    if (::IsWindow(m_Hwnd)) {
        ::DestroyWindow(m_Hwnd);
    }
}

// Null when the window cannot be created, with the last error logged; otherwise whatever the modal
// loop returns.
std::optional<UINT> CMainWnd::Run()
{
    if (!Create(nullptr, kProductName, kMainStyle, 0, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT)) {
        QLOG(L"the main window could not be created: %d\r\n", static_cast<int>(::GetLastError()));
        return std::nullopt;
    }
    CenterWindow();
    return RunModal();
}

int CMainWnd::CurrentPage() const
{
    // -1 until FindControls has found the main tab, or when the skin has none.
    return m_MainTab ? m_MainTab->GetCurSel() : -1;
}

// --- initialisation -----------------------------------------------------------

void CMainWnd::InitWindow()
{
    // The skin archive is open now; its texts are shown from the first paint.
    UseUiLanguage(m_Options.language);
    // Read after the language is chosen, so the progress wording is in that language.
    m_Wording = ProgressWordingOfLanguage();
    CTesselFrame::InitWindow();
    ApplyFrameStyles();
    SetIcon(kIconId);
    FindControls();
    FitTitleWidths();

    // The session's workers only queue; one posted message brings the window
    // to drain the queue on its own thread.
    const HWND window = m_Hwnd;
    // The lambda captures the handle, not this; the destructor and OnDestroy clear the wake before
    // the window goes.
    m_Session->Events().SetWake([window] { ::PostMessageW(window, MSG_INSTALL_EVENT, 0, 0); });

    // Read once; later failures and refusals use it to decide whether the window closes.
    m_AlreadyInstalled = m_Session->AlreadyInstalled();
    PrefillChoices();
    CenterWindow();
    // A passive run starts at once; otherwise an existing installation is offered first, and a
    // fresh one waits on the welcome page.
    if (m_Options.passive) {
        StartPassive();
    } else if (m_AlreadyInstalled) {
        OfferExistingInstallation();
    }
}

void CMainWnd::PrefillChoices()
{
    // Unticks both shortcut boxes; a passive run passes !noShortcuts to its request directly.
    if (m_Options.noShortcuts) {
        for (COptionUI* box : {m_CreateDSCb, m_CreateQSCb}) {
            if (box) {
                box->Select(false);
            }
        }
    }
}

void CMainWnd::PrefillFolder()
{
    // Fills the folder once, so a folder the user typed or browsed to survives going back and
    // forth between pages.
    if (m_FolderPrefilled || !m_InstallDirEdit) {
        return;
    }
    m_FolderPrefilled = true;
    // The command-line directory goes into the edit as given; it passes through CustomDirectory
    // only when the custom install button starts.
    m_InstallDirEdit->SetText(m_Options.instDir.empty() ? m_Session->DefaultDirectory() : m_Options.instDir);
}

void CMainWnd::FindControls()
{
    auto find = [this](const wchar_t* name) { return m_Host.FindControl(name); };
    m_WinCtn = find(L"winCtn");
    // Controls the skin lacks, or that lack the asked-for facet, stay null, and the code below
    // checks them before using them.
    m_TitleTab = As<CTabLayoutUI>(find(L"titleTabLt"), L"TabLayout");
    m_MainTab = As<CTabLayoutUI>(find(L"mainTabLt"), L"TabLayout");
    m_DefaultInstallBtn = find(L"defaultInstallBtn");
    m_CustomeBtn = find(L"customeBtn");
    m_TreatyCb = As<COptionUI>(find(L"treatyCb"), L"Option");
    m_TreatyBtn = As<COptionUI>(find(L"treatyBtn"), L"Option");
    m_BackBtn = find(L"backBtn");
    m_InstallDirEdit = find(L"installDirEdit");
    m_ChDirBtn = find(L"chDirBtn");
    m_CreateDSCb = As<COptionUI>(find(L"createDSCb"), L"Option");
    m_CreateQSCb = As<COptionUI>(find(L"createQSCb"), L"Option");
    m_CustomeInstallBtn = find(L"customeInstallBtn");
    m_ProgressLb = find(L"progressLb");
    m_InstallPrg = As<CProgressUI>(find(L"installPrg"), L"Progress");
    m_ProgressAnLb = find(L"progressAnLb");
    m_FinishedLbl = find(L"finishedLbl");
    m_OpenProduceBtn = find(L"openProduceBtn");
    m_TitleGrpCtn = find(L"titleGrpCtn");
    m_InstallLogo = find(L"installLogo");
    m_SoftNameLbl = find(L"softNameLbl");
    m_AbLeftBtn = find(L"ableftBtn");
    m_AbRightBtn = find(L"abrightBtn");
    m_TipLbl = find(L"tipLbl");
}

void CMainWnd::FitTitleWidths()
{
    // Each of these labels gets the product name, then a width fitted to it.
    for (const wchar_t* name : {L"softNameLbl", L"bTitleLbl1", L"bTitleLbl2", L"bTitleLbl3"}) {
        if (auto* label = As<CLabelUI>(m_Host.FindControl(name), L"Label")) {
            label->SetText(kProductName);
            FitLabelWidth(m_Host, *label);
        }
    }
    // The finished page's title sits beside its icon, the two centred
    // together: it takes the width of its text in the window's language.
    if (auto* title = As<CLabelUI>(m_Host.FindControl(L"finishedTitleLbl"), L"Label")) {
        // Keeps its skin text; only the width is fitted.
        FitLabelWidth(m_Host, *title);
    }
}

void CMainWnd::OnScaleChanged()
{
    // Fitted after the base class rescales, so the widths follow the new font sizes.
    CTesselFrame::OnScaleChanged();
    FitTitleWidths();
}

void CMainWnd::OfferExistingInstallation()
{
    // A running product ends the offer: the refusal is reported, a box says so, and the window
    // closes.
    if (m_Session->ProductRunning()) {
        Report(RefusedReport(CInstallSession::Refusal::ProductRunning));
        ShowProcessRunning();
        Close(1);
        return;
    }
    const std::wstring installed = m_Session->Records().m_RecordedInstallPath;
    // Cancel opens the installed product and closes; OK installs again over the recorded path with
    // both shortcuts; any other answer closes.
    switch (ShowBox(L"InstalledPathTipWnd.xml")) {
    case CMessageBoxWnd::kResultCancel:  // "打开软件"
        // The executable is opened from the recorded folder, which is also its working directory.
        m_Services.shellOpen(installed + L"\\" + kProductExe, installed, false);
        Close(1);
        break;
    case CMessageBoxWnd::kResultOk:  // "原路径覆盖安装"
        StartInstallation({installed, true, true});
        break;
    default:
        Close(1);
        break;
    }
}

CControlUI* CMainWnd::CreateCustomControl(const wchar_t* name)
{
    return CreateSequenceControl(name);
}

// --- notifications --------------------------------------------------------------

void CMainWnd::OnNotification(UiNotification& msg)
{
    // The base class sees every notification after this window's own handling.
    if (msg.type == L"selectchanged") {
        OnSelectChanged(msg);
    } else if (msg.type == L"tabselect") {
        OnTabSelect();
    } else if (msg.type == L"timer") {
        OnTimer(msg);
    }
    CTesselFrame::OnNotification(msg);
}

void CMainWnd::OnSelectChanged(UiNotification& msg)
{
    // Without the agreement box nothing here applies.
    if (!m_TreatyCb || !msg.sender) {
        return;
    }
    // The custom button is enabled only while the agreement is ticked.
    if (msg.sender == m_TreatyCb) {
        if (m_TreatyBtn) {
            m_TreatyBtn->Select(m_TreatyCb->IsSelected());
        }
        if (m_CustomeBtn) {
            m_CustomeBtn->SetEnabled(m_TreatyCb->IsSelected());
        }
    } else if (msg.sender == m_TreatyBtn) {
        // The agreement link always mirrors the check box.
        m_TreatyBtn->Select(m_TreatyCb->IsSelected());
    }
}

void CMainWnd::OnTabSelect()
{
    const int page = CurrentPage();
    switch (page) {
    case kWelcomePage:
    case kCustomPage:
        // Leaving for the welcome or custom page stops the carousel that the progress page
        // started.
        if (m_WinCtn) {
            m_Host.KillTimer(m_WinCtn, kCarouselTimer);
        }
        SetBackground(page == kWelcomePage ? L"res\\mainWnd\\bg1.png" : L"res\\mainWnd\\bg2.png");
        if (m_TitleTab) {
            m_TitleTab->SelectTab(1);
        }
        break;
    case kProgressPage:
        SetBackground(L"res\\mainWnd\\bg3.png");
        // The progress page starts the progress animation, where the skin's control is a sequence
        // label.
        if (auto* animation = As<CSequenceLabelUI>(m_ProgressAnLb, L"SequenceLabel")) {
            animation->Start();
        }
        break;
    case kFinishedPage:
        if (m_TitleTab) {
            m_TitleTab->SelectTab(2);
        }
        SetBackground(L"res\\mainWnd\\bg4.png");
        // The finished page stops the progress animation's timer through the host and starts its
        // own animation.
        if (As<CSequenceLabelUI>(m_ProgressAnLb, L"SequenceLabel")) {
            m_Host.KillTimer(m_ProgressAnLb, kSequenceTimerId);
        }
        if (auto* finished = As<CSequenceLabelUI>(m_FinishedLbl, L"SequenceLabel")) {
            finished->Start();
        }
        break;
    default:
        SetBackground(L"res\\mainWnd\\bg1.png");
        if (m_TitleTab) {
            m_TitleTab->SelectTab(0);
        }
        break;
    }
    // On the progress page the title group gives way to the install logo; the back button shows
    // only on the custom page.
    const bool progress = page == kProgressPage;
    if (m_TitleGrpCtn) {
        m_TitleGrpCtn->SetVisible(!progress);
    }
    if (m_InstallLogo) {
        m_InstallLogo->SetVisible(progress);
    }
    if (m_BackBtn) {
        m_BackBtn->SetVisible(page == kCustomPage);
    }
}

void CMainWnd::OnTimer(UiNotification& msg)
{
    CControlUI* root = m_Host.GetRoot();
    // The carousel timer steps forward on each tick; the root timers are one-shot, each killed on
    // its first tick.
    if (msg.sender == m_WinCtn && msg.wParam == kCarouselTimer) {
        CarouselStep(true);
    } else if (msg.sender == root && msg.wParam == CInstallRecords::kTopShowTimer) {
        ::SetForegroundWindow(m_Hwnd);
        m_Host.KillTimer(root, CInstallRecords::kTopShowTimer);
    } else if (msg.sender == root && msg.wParam == CInstallRecords::kFinishCloseTimer) {
        Close(1);
        m_Host.KillTimer(root, CInstallRecords::kFinishCloseTimer);
    } else if (msg.sender == root && msg.wParam == kPassiveCloseTimer) {
        m_Host.KillTimer(root, kPassiveCloseTimer);
        Close(1);
    }
}

void CMainWnd::OnClick(UiNotification& msg)
{
    // A null sender gives an empty name, which falls through to the base class.
    CControlUI* sender = msg.sender;
    const std::wstring name = sender ? sender->GetName() : std::wstring();
    if (name == L"defaultInstallBtn") {
        SendClickEvent(L"立即安装", m_Session->AnalyticsProperties());
        // The default button installs into the default directory with both shortcuts.
        StartInstallation({m_Session->DefaultDirectory(), true, true});
    } else if (name == L"customeBtn") {
        SendClickEvent(L"自定义安装", m_Session->AnalyticsProperties());
        // Leaving for the custom page abandons a start check under way and enables the start
        // buttons again.
        AbandonStart();
        SelectPage(kCustomPage);
        if (m_CustomeInstallBtn) {
            m_CustomeInstallBtn->SetFocus();
        }
    } else if (name == L"treatyBtn") {
        // The agreement opens maximized, with no working directory.
        m_Services.shellOpen(m_Options.agreementUrl, L"", true);
    } else if (name == L"backBtn") {
        AbandonStart();
        SelectPage(kWelcomePage);
    } else if (name == L"chDirBtn") {
        const std::wstring folder = m_Services.browseFolder(m_Hwnd);
        // An empty result means the dialog was cancelled, and the edit keeps its text.
        if (!folder.empty() && m_InstallDirEdit) {
            m_InstallDirEdit->SetText(folder);
        }
    } else if (name == L"customeInstallBtn") {
        SendClickEvent(L"自定义安装_立即安装", m_Session->AnalyticsProperties());
        // Without the edit the default directory is used; either way CustomDirectory gives the
        // directory that is asked for.
        const std::wstring folder = m_InstallDirEdit ? m_InstallDirEdit->GetText() : m_Session->DefaultDirectory();
        // A shortcut is asked for only when its box exists and is ticked.
        StartInstallation({m_Session->CustomDirectory(folder), m_CreateDSCb && m_CreateDSCb->IsSelected(),
                           m_CreateQSCb && m_CreateQSCb->IsSelected()});
    } else if (name == L"openProduceBtn") {
        SendClickEvent(L"立即体验", m_Session->AnalyticsProperties());
        // The product is launched here only for the kUserStartup style; the window closes either
        // way.
        if (m_Session->Records().m_StartupStyle == CInstallRecords::kUserStartup) {
            m_Session->LaunchProduct();
        }
        Close(1);
    } else if (name == L"ableftBtn" || name == L"abrightBtn") {
        // The right arrow steps forward and the left one back.
        CarouselStep(name == L"abrightBtn");
        if (m_WinCtn) {
            // Restarting the timer makes the next automatic step wait a whole period after a
            // click.
            m_Host.KillTimer(m_WinCtn, kCarouselTimer);
            m_Host.SetTimer(m_WinCtn, kCarouselTimer, kCarouselPeriod);
        }
    } else if (name == L"closebtn") {
        // A passive window closes only once the run has ended; an ordinary one closes at once on
        // the finished page, and elsewhere only after the exit box answers OK.
        if (m_Options.passive) {
            // Nothing to ask: the window goes once the run has ended.
            if (CurrentPage() == kFinishedPage || m_PassiveEnded) {
                Close(1);
            }
        } else if (CurrentPage() == kFinishedPage || ShowBox(L"ExitTipWnd.xml") == CMessageBoxWnd::kResultOk) {
            AbandonStart();
            Close(1);
        }
    } else {
        CTesselFrame::OnClick(msg);
    }
}

// --- messages ---------------------------------------------------------------------

LRESULT CMainWnd::HandleCustomMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled)
{
    // Only while firstFramePainted is set: the host paints, then std::exchange empties the
    // callback and calls it once, so later paints go the usual way.
    if (msg == WM_PAINT && m_Services.firstFramePainted) {
        LRESULT result = 0;
        m_Host.MessageHandler(msg, wParam, lParam, result);
        std::exchange(m_Services.firstFramePainted, nullptr)();
        return result;
    }
    if (msg == MSG_INSTALL_EVENT) {
        // Handled entirely here; the frame never sees the wake message.
        DrainSessionEvents();
        return 0;
    }
    if (msg == MSG_DOWNLOADER_STARTED) {
        // Noted, then still passed on to the frame.
        m_Session->NoteDownloaderStarted();
    }
    return CTesselFrame::HandleCustomMessage(msg, wParam, lParam, handled);
}

LRESULT CMainWnd::OnClose(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled)
{
    // While an installation runs, close requests are swallowed; once a passive run has ended they
    // go through.
    if (CurrentPage() == kProgressPage && !m_PassiveEnded) {
        // An installation cannot be abandoned from the window.
        handled = true;
        return 0;
    }
    return CTesselFrame::OnClose(msg, wParam, lParam, handled);
}

LRESULT CMainWnd::OnDestroy(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled)
{
    // Cleared here so that no worker posts to a window that is being destroyed.
    m_Session->Events().SetWake({});
    return CTesselFrame::OnDestroy(msg, wParam, lParam, handled);
}

// --- the session's reports ------------------------------------------------------------

void CMainWnd::DrainSessionEvents()
{
    // A box shown for one event runs a nested loop that may drain the rest;
    // this loop then finds the queue empty.
    while (std::optional<InstallEvent> event = m_Session->Events().TryPop()) {
        // The session handles each event first and turns it into the report shown here.
        OnSessionReport(m_Session->Handle(*event));
    }
}

void CMainWnd::OnSessionReport(const CInstallSession::Report& report)
{
    using Kind = CInstallSession::Report::Kind;
    using Phase = CInstallSession::Phase;
    // Every report goes to the reported callback first, in a passive run as in any other.
    Report(report);
    // A passive run ends on a refusal, a failure or success, and logs package messages instead of
    // showing boxes; other reports fall through to the ordinary handling below.
    if (m_Options.passive) {
        switch (report.kind) {
        case Kind::Refused:
            EndPassive(RefusalText(report.refusal));
            return;
        case Kind::Message:
            QLOG(L"a message of the package: %s\r\n", report.text);
            return;
        case Kind::Failed:
            switch (report.phase) {
            case Phase::Download:
                // A final download failure gives its own text; any other gives the network text.
                if (const wchar_t* reason = FinalDownloadFailure(report.value)) {
                    EndPassive(UiText(reason));
                } else {
                    EndPassive(UiText(kPoorNetworkRetryText));
                }
                break;
            case Phase::Install:
                EndPassive(ShownInstallFailure(report.text));
                break;
            case Phase::Uninstall:
                // In a passive run a failed uninstall gives the one-line running text.
                EndPassive(UiText(kPassiveRunningText));
                break;
            }
            return;
        case Kind::Installed:
            // The finished page and its close timers come first; the empty text keeps the label as
            // it is.
            OnInstallSucceeded();
            EndPassive(L"");
            return;
        default:
            break;  // progress as in any window
        }
    }
    switch (report.kind) {
    // Started arrives when a start that was still being checked begins to run.
    case Kind::Started:
        EnterProgressPage();
        break;
    case Kind::Refused:
        ShowRefusal(report.refusal);
        break;
    case Kind::Progress:
        if (report.phase == Phase::Download) {
            ShowProgress(m_Progress.OnDownload(report.fraction));
        } else if (report.phase == Phase::Install) {
            // Installation reports advance the ratchet even when they report no progress.
            ShowProgress(m_Progress.OnInstall(report.fraction));
        }
        break;
    case Kind::Message:
        ShowBox(L"MessageBox1Wnd.xml", report.text, UiText(L"box.message_caption"));
        break;
    case Kind::Installed:
        OnInstallSucceeded();
        break;
    case Kind::Failed:
        switch (report.phase) {
        case Phase::Download:
            OnDownloadFailed(FinalDownloadFailure(report.value));
            break;
        case Phase::Install:
            OnInstallFailed(report.text);
            break;
        case Phase::Uninstall:
            OnUninstallFailed();
            break;
        }
        break;
    case Kind::None:
    case Kind::PhaseStarted:
    case Kind::PhaseDone:
    case Kind::Unverified:  // the log has it
        break;
    }
}

void CMainWnd::OnDownloadFailed(const wchar_t* finalReason)
{
    // A final reason gives a box and a return to the page the start came from, with no retry
    // offered.
    if (finalReason) {
        // A retry would meet the same refusal: say what is wrong instead.
        ShowBox(L"MessageBox2Wnd.xml", UiText(finalReason), UiText(kTipCaption));
        SelectPage(m_OriginPage);
        return;
    }
    // Cancel with an existing installation closes the window; every answer but OK then returns to
    // the origin page.
    const int answer = ShowBox(L"NetworkTipWnd.xml");
    if (answer == CMessageBoxWnd::kResultCancel && m_AlreadyInstalled) {
        Close(1);
    }
    if (answer != CMessageBoxWnd::kResultOk) {
        SelectPage(m_OriginPage);
        return;
    }
    // The retry goes where the first attempt went, with the same shortcuts.
    // A retry that does not reach the download goes back to the page it came
    // from, with the reason shown; one that runs keeps the progress page.
    CInstallSession::Refusal refusal = CInstallSession::Refusal::None;
    // A retry repeats the last request, directory and shortcuts included.
    const CInstallSession::Start start = m_Session->Retry(&refusal);
    if (start != CInstallSession::Start::Running) {
        // The origin page comes back before OnStart, so a refusal box shows over it, while a
        // running retry stays on the progress page. There EnterProgressPage keeps m_OriginPage,
        // since the current page is the progress page.
        SelectPage(m_OriginPage);
    }
    OnStart(start, refusal);
}

void CMainWnd::OnInstallFailed(const std::wstring& reason)
{
    ShowBox(L"MessageBox2Wnd.xml", ShownInstallFailure(reason), UiText(kTipCaption));
    // Only a bar above 69 goes back to 0 with the starting text; a lower bar keeps its value.
    if (m_InstallPrg && m_InstallPrg->GetValue() > 69) {
        if (m_ProgressLb) {
            m_ProgressLb->SetText(UiText(L"main.progress_start"));
        }
        m_InstallPrg->SetValue(0);
    }
    SelectPage(kWelcomePage);
}

void CMainWnd::OnUninstallFailed()
{
    ShowProcessRunning();
    SelectPage(m_OriginPage);
    // With an existing installation the window closes after the box.
    if (m_AlreadyInstalled) {
        Close(1);
    }
}

void CMainWnd::OnInstallSucceeded()
{
    if (m_InstallPrg) {
        m_InstallPrg->SetValue(100);
        // The finished bar, where the skin has one.
        const std::wstring finishedBar = L"res\\mainWnd\\installPrg3.png";
        std::vector<uint8_t> bytes;
        std::wstring error;
        // The finished image is used only if the skin archive can read it within
        // kMaxImageFileSize; otherwise the bar keeps its image.
        if (CSkinSource::ReadFile(finishedBar, bytes, error, CSkinSource::kMaxImageFileSize)) {
            m_InstallPrg->SetForeImage(finishedBar);
            m_InstallPrg->Repaint();
        }
    }
    if (m_WinCtn) {
        m_Host.KillTimer(m_WinCtn, kCarouselTimer);
    }
    if (m_SoftNameLbl) {
        m_SoftNameLbl->SetText(kProductName);
        m_SoftNameLbl->SetVisible(true);
    }
    // The finished page is selected before the product starts, and StartProduct gets the pump so
    // the page can paint meanwhile.
    SelectPage(kFinishedPage);
    // The finished page paints before the product appears.
    m_Session->StartProduct([this] { PumpMessages(); });
    CControlUI* root = m_Host.GetRoot();
    // The records choose the closing timers; they are set on the root, and none is set without a
    // root.
    m_Session->Records().StartClosingTimers([this, root](unsigned id, uint32_t milliseconds) {
        if (root) {
            m_Host.SetTimer(root, id, milliseconds);
        }
    });
}

void CMainWnd::PumpMessages()
{
    MSG msg;
    // Drains only the messages already waiting, never blocking.
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // Whoever asked the thread to quit still gets their way: the
            // loop around this window sees the request again.
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        // The host's translation comes first; a message it takes is not dispatched again.
        if (!CWindowHostUI::TranslateMessage(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
}

// --- starting -------------------------------------------------------------------------

void CMainWnd::StartInstallation(const CInstallSession::Request& request)
{
    CInstallSession::Refusal refusal = CInstallSession::Refusal::None;
    const CInstallSession::Start start = m_Session->Begin(request, &refusal);
    // The began callback sees every start that is not refused, Checking included, with the
    // requested directory.
    if (start != CInstallSession::Start::Refused && m_Services.began) {
        m_Services.began(request.directory);
    }
    OnStart(start, refusal);
}

void CMainWnd::StartPassive()
{
    // The progress page shows before the start, so the run's texts have a label to appear in.
    SelectPage(kProgressPage);
    std::wstring directory;
    // An existing installation's recorded path comes first, then the command-line directory
    // through CustomDirectory, then the default.
    if (m_AlreadyInstalled) {
        // As the update question's "install over" would.
        directory = m_Session->Records().m_RecordedInstallPath;
    } else if (!m_Options.instDir.empty()) {
        directory = m_Session->CustomDirectory(m_Options.instDir);
    } else {
        directory = m_Session->DefaultDirectory();
    }
    QLOG(L"passive installation into %s\r\n", directory);
    StartInstallation({directory, !m_Options.noShortcuts, !m_Options.noShortcuts});
}

void CMainWnd::EndPassive(const std::wstring& text)
{
    // Set first: it lets OnClose and the close button end the window.
    m_PassiveEnded = true;
    if (!text.empty() && m_ProgressLb) {
        m_ProgressLb->SetText(text);
    }
    if (CControlUI* root = m_Host.GetRoot()) {
        // The delay's tick count becomes the timer's period; no timer is set without a root.
        m_Host.SetTimer(root, kPassiveCloseTimer, static_cast<UINT>(m_Options.passiveCloseDelay.count()));
    }
}

void CMainWnd::Report(const CInstallSession::Report& report)
{
    // The reported callback is optional.
    if (m_Services.reported) {
        m_Services.reported(report);
    }
}

void CMainWnd::OnStart(CInstallSession::Start start, CInstallSession::Refusal refusal)
{
    switch (start) {
    case CInstallSession::Start::Running:
        EnterProgressPage();
        break;
    case CInstallSession::Start::Checking:
        // One check at a time: nothing starts another until it answers.
        SetStartEnabled(false);
        break;
    case CInstallSession::Start::Refused:
        // Busy is shown or ended like the others but is not reported.
        if (refusal != CInstallSession::Refusal::Busy) {
            Report(RefusedReport(refusal));
        }
        if (m_Options.passive) {
            EndPassive(RefusalText(refusal));
        } else {
            ShowRefusal(refusal);
        }
        break;
    }
}

void CMainWnd::AbandonStart()
{
    // Only a check under way can be abandoned; otherwise nothing changes.
    if (m_Session->Checking()) {
        m_Session->Abandon();
        SetStartEnabled(true);
    }
}

void CMainWnd::EnterProgressPage()
{
    // The carousel runs only where the skin has its left arrow and the container.
    if (m_AbLeftBtn && m_WinCtn) {
        m_Host.SetTimer(m_WinCtn, kCarouselTimer, kCarouselPeriod);
    }
    const int page = CurrentPage();
    // Only the welcome and custom pages count as an origin; entering from elsewhere keeps the
    // earlier one.
    if (page == kWelcomePage || page == kCustomPage) {
        m_OriginPage = page;
    }
    SelectPage(kProgressPage);
    SendViewEvent(m_Session->AnalyticsProperties());
    // The start buttons, disabled during a check, are enabled again for the next visit.
    SetStartEnabled(true);
}

void CMainWnd::ShowRefusal(CInstallSession::Refusal refusal)
{
    using Refusal = CInstallSession::Refusal;
    switch (refusal) {
    case Refusal::UninstallerRunning:
        ShowProcessRunning();
        // The running box closes the window only over an existing installation; a running product
        // always closes it.
        if (m_AlreadyInstalled) {
            Close(1);
        }
        break;
    case Refusal::ProductRunning:
        ShowProcessRunning();
        Close(1);
        break;
    case Refusal::InvalidDirectory:
    case Refusal::SystemProfile:
    case Refusal::NotEnoughSpace:
    case Refusal::PoorNetwork:
        ShowBox(L"MessageBox2Wnd.xml", RefusalText(refusal), UiText(kTipCaption));
        break;
    case Refusal::Busy:
        return;  // the check under way keeps the buttons as they are
    case Refusal::None:
        break;
    }
    // Every refusal but Busy ends with the start buttons enabled again.
    SetStartEnabled(true);
}

void CMainWnd::SetStartEnabled(bool enabled)
{
    for (CControlUI* button : {m_DefaultInstallBtn, m_CustomeInstallBtn}) {
        if (button) {
            button->SetEnabled(enabled);
        }
    }
}

// --- pages and progress ------------------------------------------------------------------

void CMainWnd::SelectPage(int page)
{
    // The folder is filled before the switch, so the custom page shows a directory at once.
    if (page == kCustomPage) {
        PrefillFolder();
    }
    if (m_MainTab) {
        m_MainTab->SelectTab(page);
    }
}

void CMainWnd::SetBackground(const std::wstring& description)
{
    if (!m_WinCtn) {
        return;
    }
    m_WinCtn->SetBkImage(description);  // reloads only when the description changes
    m_WinCtn->Repaint();
}

void CMainWnd::CarouselStep(bool forward)
{
    const std::wstring image = m_Carousel.Step(forward);
    // An empty image, from a negative carousel index, leaves the background as it is.
    if (!image.empty()) {
        SetBackground(image);
    }
}

void CMainWnd::ShowProgress(int percent)
{
    if (m_ProgressLb) {
        bool refused = false;
        const std::wstring text = ProgressText(m_ProgressLb->GetUserData(), percent,
                                               m_Session->SecondsSinceDownloadStart(), m_Wording, &refused);
        // A refused skin format is logged once per window, however often progress comes.
        if (refused && !m_ProgressFormatLogged) {
            m_ProgressFormatLogged = true;
            QLOG(L"progress format %s refused: not one integer conversion\r\n", m_ProgressLb->GetUserData());
        }
        m_ProgressLb->SetText(text);
    }
    if (m_InstallPrg) {
        m_InstallPrg->SetValue(percent);
    }
}

// --- boxes ---------------------------------------------------------------------------------

int CMainWnd::ShowBox(const wchar_t* skinFile)
{
    // Returns the box's result, which callers compare with kResultOk and kResultCancel; no text or
    // caption is given.
    return m_Services.messageBox(skinFile, nullptr, nullptr, m_Hwnd);
}

int CMainWnd::ShowBox(const wchar_t* skinFile, const std::wstring& text, const std::wstring& caption)
{
    return m_Services.messageBox(skinFile, text.c_str(), caption.c_str(), m_Hwnd);
}

void CMainWnd::ShowProcessRunning()
{
    // The multi-line running text, in the box with a single button.
    ShowBox(L"MessageBox1Wnd.xml", UiText(kProcessRunningText), UiText(kTipCaption));
}
