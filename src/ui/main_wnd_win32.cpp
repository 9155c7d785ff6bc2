#include "ui/main_wnd_win32.h"

#include <shlobj.h>

#include <mutex>
#include <set>

#include "app/installer_settings.h"
#include "install/product.h"
#include "toolkit/controls/ui_container_win32.h"
#include "toolkit/controls/ui_controls_win32.h"
#include "toolkit/markup/skin_source.h"
#include "ui/message_box_wnd_win32.h"
#include "ui/sequence_control_win32.h"
#include "ui/sequence_label_win32.h"
#include "utils/file_system.h"
#include "utils/log.h"
#include "utils/platform.h"
#include "utils/system_info.h"
#include "utils/thread.h"

namespace {

constexpr const wchar_t* kTipCaption = L"温馨提示";
constexpr const wchar_t* kProcessRunningText = L"安装程序检测到Sorvane\r\n正在运行，请退出程序后再安装";
constexpr UINT kMainStyle = 0x10CF0000;
constexpr UINT kIconId = 145;

// Records posted to the window and not yet handled, so that the window can
// free those still queued when it goes away. Shared by every main window of
// the process (there is one; tests make several in turn).
std::mutex g_PendingLock;
std::set<InstallEvent*> g_Pending;

std::wstring BrowseFolder(HWND owner)
{
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    wchar_t display[MAX_PATH] = {};
    BROWSEINFOW info{};
    info.hwndOwner = owner;
    info.pszDisplayName = display;
    info.lpszTitle = L"选择一个文件夹";
    info.ulFlags = BIF_NEWDIALOGSTYLE;
    std::wstring chosen;
    if (PIDLIST_ABSOLUTE list = ::SHBrowseForFolderW(&info)) {
        wchar_t path[MAX_PATH] = {};
        if (::SHGetPathFromIDListW(list, path)) {
            chosen = path;
        }
        ::CoTaskMemFree(list);
    }
    if (SUCCEEDED(com)) {
        ::CoUninitialize();
    }
    return chosen;
}

template <typename T>
T* As(CControlUI* control, const wchar_t* tag)
{
    return control ? static_cast<T*>(control->QueryFacet(tag)) : nullptr;
}

}  // namespace

CMainWnd::Services CMainWnd::Services::System()
{
    Services services;
    services.freeBytes = [](const std::wstring& volume) -> std::optional<uint64_t> {
        Utils::HardDiskManager disk;
        if (!disk.CheckFreeSpace(volume)) {
            return std::nullopt;
        }
        return disk.FreeBytesAvailable();
    };
    // The product's own names, exactly as written.
    services.isProcessRunning = [](const std::wstring& name) { return Utils::IsProcessRunning(name, true); };
    services.downloaderFactory = CreateDownloader;
    services.messageBox = [](const std::wstring& skinFile, const wchar_t* text, const wchar_t* caption, HWND owner) {
        return CMessageBoxWnd::Show(text, caption, owner, TesselFrameRecord::ForSkinFile(skinFile));
    };
    services.browseFolder = BrowseFolder;
    services.shellOpen = [](const std::wstring& target, const std::wstring& directory, bool maximized) {
        Utils::ShellOpen(target, maximized, directory);
    };
    services.tickMilliseconds = [] { return static_cast<uint64_t>(::GetTickCount64()); };
    return services;
}

CMainWnd::CMainWnd() : CMainWnd(Services::System()) {}

CMainWnd::CMainWnd(Services services)
    : CTesselFrame(TesselFrameRecord::ForSkinFile(L"MainWnd.xml")),
      m_Services(std::move(services)),
      m_Progress(Settings().m_DownloadScale)
{
}

CMainWnd::~CMainWnd()
{
    // Workers first: after this nobody posts any more.
    m_NetworkCheck.reset();
    m_Installer.reset();
    if (::IsWindow(m_hWnd)) {
        ::DestroyWindow(m_hWnd);
    }
    DropQueuedEvents();
}

UINT CMainWnd::Run()
{
    if (!Create(nullptr, kProductName, kMainStyle, 0, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT)) {
        QLOG(L"the main window could not be created: %d\r\n", static_cast<int>(::GetLastError()));
        return 0;
    }
    CenterWindow();
    return RunModal();
}

int CMainWnd::CurrentPage() const
{
    return m_MainTab ? m_MainTab->GetCurSel() : -1;
}

// --- initialisation -----------------------------------------------------------

void CMainWnd::InitWindow()
{
    CTesselFrame::InitWindow();
    ApplyFrameStyles();
    SetIcon(kIconId);
    FindControls();
    FitProductNames();

    const InstallerSettings& settings = Settings();
    m_Installer = std::make_unique<CDownloadInstaller>(
        [this](int code, double value, const wchar_t* text) { PostInstallEvent(code, value, text); },
        settings.m_DownloadUrl, L"", L"", true, true, true, m_Services.downloaderFactory);

    m_Records.LoadInstallRecord();
    m_AlreadyInstalled = !m_Records.m_RecordedInstallPath.empty();
    if (m_InstallDirEdit) {
        m_InstallDirEdit->SetText(m_Records.GetDefaultInstallDir());
    }
    CenterWindow();
    if (m_AlreadyInstalled) {
        OfferExistingInstallation();
    }
}

void CMainWnd::FindControls()
{
    auto find = [this](const wchar_t* name) { return m_pm.FindControl(name); };
    m_WinCtn = find(L"winCtn");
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

void CMainWnd::FitProductNames()
{
    HDC dc = m_pm.GetPaintDC();
    for (const wchar_t* name : {L"softNameLbl", L"bTitleLbl1", L"bTitleLbl2", L"bTitleLbl3"}) {
        auto* label = As<CLabelUI>(m_pm.FindControl(name), L"Label");
        if (!label || !dc) {
            continue;
        }
        HGDIOBJ old = ::SelectObject(dc, m_pm.GetFont(label->GetFont()));
        RECT rect{0, 0, 9999, 100};
        ::DrawTextW(dc, kProductName, -1, &rect, label->GetTextStyle() | DT_CALCRECT);
        ::SelectObject(dc, old);
        label->SetFixedWidth(rect.right - rect.left);
        label->SetText(kProductName);
    }
}

void CMainWnd::OfferExistingInstallation()
{
    if (m_Services.isProcessRunning(kProductExe)) {
        ShowProcessRunning();
        Close(1);
        return;
    }
    switch (ShowBox(L"InstalledPathTipWnd.xml")) {
    case CMessageBoxWnd::kResultCancel:  // "打开软件"
        m_Services.shellOpen(m_Records.m_RecordedInstallPath + L"\\" + kProductExe, m_Records.m_RecordedInstallPath,
                             false);
        Close(1);
        break;
    case CMessageBoxWnd::kResultOk:  // "原路径覆盖安装"
        StartInstallation(m_Records.m_RecordedInstallPath, true, true);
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
    if (msg.type == L"selectchanged") {
        OnSelectChanged(msg);
    } else if (msg.type == L"tabselect") {
        OnTabSelect();
    } else if (msg.type == L"checknet") {
        OnCheckNet(msg.wParam);
    } else if (msg.type == L"install") {
        OnInstall(msg.wParam);
    } else if (msg.type == L"timer") {
        OnTimer(msg);
    }
    CTesselFrame::OnNotification(msg);
}

void CMainWnd::OnSelectChanged(UiNotification& msg)
{
    if (!m_TreatyCb || !msg.sender) {
        return;
    }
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
        if (m_WinCtn) {
            m_pm.KillTimer(m_WinCtn, kCarouselTimer);
        }
        SetBackground(page == kWelcomePage ? L"res\\mainWnd\\bg1.png" : L"res\\mainWnd\\bg2.png");
        if (m_TitleTab) {
            m_TitleTab->SelectTab(1);
        }
        break;
    case kProgressPage:
        SetBackground(L"res\\mainWnd\\bg3.png");
        if (auto* animation = As<CSequenceLabelUI>(m_ProgressAnLb, L"SequenceLabel")) {
            animation->Start();
        }
        break;
    case kFinishedPage:
        if (m_TitleTab) {
            m_TitleTab->SelectTab(2);
        }
        SetBackground(L"res\\mainWnd\\bg4.png");
        if (As<CSequenceLabelUI>(m_ProgressAnLb, L"SequenceLabel")) {
            m_pm.KillTimer(m_ProgressAnLb, kSequenceTimerId);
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

void CMainWnd::OnCheckNet(WPARAM status)
{
    const bool poor = Utils::NetworkReasonOf(static_cast<Utils::NetworkStatus>(status)) != 0;
    if (poor) {
        ShowBox(L"MessageBox2Wnd.xml", L"当前网络环境较差，请在网络通畅时进行安装", kTipCaption);
    }
    RaiseInstall(poor ? 0 : 1);
}

void CMainWnd::OnInstall(WPARAM proceed)
{
    if (proceed) {
        if (m_AbLeftBtn && m_WinCtn) {
            m_pm.SetTimer(m_WinCtn, kCarouselTimer, kCarouselPeriod);
        }
        const int page = CurrentPage();
        m_OriginPage = page == kCustomPage ? kCustomPage : kWelcomePage;
        SelectPage(kProgressPage);
        SendViewEvent(m_AnalyticsProperties);
        m_Installer->Start();
    }
    if (m_CustomeInstallBtn) {
        m_CustomeInstallBtn->SetEnabled(true);
    }
}

void CMainWnd::OnTimer(UiNotification& msg)
{
    CControlUI* root = m_pm.GetRoot();
    if (msg.sender == m_WinCtn && msg.wParam == kCarouselTimer) {
        CarouselStep(true);
    } else if (msg.sender == root && msg.wParam == CInstallRecords::kTopShowTimer) {
        ::SetForegroundWindow(m_hWnd);
        m_pm.KillTimer(root, CInstallRecords::kTopShowTimer);
    } else if (msg.sender == root && msg.wParam == CInstallRecords::kFinishCloseTimer) {
        Close(1);
        m_pm.KillTimer(root, CInstallRecords::kFinishCloseTimer);
    }
}

void CMainWnd::OnClick(UiNotification& msg)
{
    CControlUI* sender = msg.sender;
    const std::wstring name = sender ? sender->GetName() : std::wstring();
    if (name == L"defaultInstallBtn") {
        SendClickEvent(L"立即安装", m_AnalyticsProperties);
        StartInstallation(m_Records.GetDefaultInstallDir(), true, true);
    } else if (name == L"customeBtn") {
        SendClickEvent(L"自定义安装", m_AnalyticsProperties);
        SelectPage(kCustomPage);
        if (m_CustomeInstallBtn) {
            m_CustomeInstallBtn->SetFocus();
        }
    } else if (name == L"treatyBtn") {
        m_Services.shellOpen(Settings().m_AgreementUrl, L"", true);
    } else if (name == L"backBtn") {
        SelectPage(kWelcomePage);
    } else if (name == L"chDirBtn") {
        const std::wstring folder = m_Services.browseFolder(m_hWnd);
        if (!folder.empty() && m_InstallDirEdit) {
            m_InstallDirEdit->SetText(folder);
        }
    } else if (name == L"customeInstallBtn") {
        SendClickEvent(L"自定义安装_立即安装", m_AnalyticsProperties);
        StartCustomInstallation();
    } else if (name == L"openProduceBtn") {
        SendClickEvent(L"立即体验", m_AnalyticsProperties);
        if (m_Records.m_StartupStyle == 2) {
            m_Records.LaunchProduct();
        }
        Close(1);
    } else if (name == L"ableftBtn" || name == L"abrightBtn") {
        CarouselStep(name == L"abrightBtn");
        if (m_WinCtn) {
            m_pm.KillTimer(m_WinCtn, kCarouselTimer);
            m_pm.SetTimer(m_WinCtn, kCarouselTimer, kCarouselPeriod);
        }
    } else if (name == L"closebtn") {
        if (CurrentPage() == kFinishedPage || ShowBox(L"ExitTipWnd.xml") == CMessageBoxWnd::kResultOk) {
            Close(1);
        }
    } else {
        CTesselFrame::OnClick(msg);
    }
}

// --- messages ---------------------------------------------------------------------

void CMainWnd::PostInstallEvent(int code, double value, const wchar_t* text)
{
    auto* event = new InstallEvent{code, value, text ? text : L""};
    {
        std::lock_guard<std::mutex> guard(g_PendingLock);
        g_Pending.insert(event);
    }
    const HWND window = m_hWnd;
    if (!window || !::PostMessageW(window, MSG_INSTALL_EVENT, 0, reinterpret_cast<LPARAM>(event))) {
        std::lock_guard<std::mutex> guard(g_PendingLock);
        if (g_Pending.erase(event)) {
            delete event;
        }
    }
}

size_t CMainWnd::PendingEventCount()
{
    std::lock_guard<std::mutex> guard(g_PendingLock);
    return g_Pending.size();
}

void CMainWnd::DropQueuedEvents()
{
    if (::IsWindow(m_hWnd)) {
        MSG msg;
        while (::PeekMessageW(&msg, m_hWnd, MSG_INSTALL_EVENT, MSG_INSTALL_EVENT, PM_REMOVE)) {
            auto* event = reinterpret_cast<InstallEvent*>(msg.lParam);
            std::lock_guard<std::mutex> guard(g_PendingLock);
            if (g_Pending.erase(event)) {
                delete event;
            }
        }
    }
    // Records of this window whose messages died with it. Only one main
    // window runs at a time, so everything still pending was posted to it.
    std::lock_guard<std::mutex> guard(g_PendingLock);
    for (InstallEvent* event : g_Pending) {
        delete event;
    }
    g_Pending.clear();
}

LRESULT CMainWnd::HandleCustomMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled)
{
    if (msg == MSG_INSTALL_EVENT) {
        auto* event = reinterpret_cast<InstallEvent*>(lParam);
        {
            std::lock_guard<std::mutex> guard(g_PendingLock);
            if (!g_Pending.erase(event)) {
                return 0;  // not one of ours (or already freed)
            }
        }
        std::unique_ptr<InstallEvent> owned(event);
        OnInstallEvent(*owned);
        return 0;
    }
    if (msg == MSG_DOWNLOADER_STARTED && !m_DownloaderStartedRaised) {
        m_DownloaderStartedRaised = true;
        SendTaskEvent(L"下载器启动", 0, L"", m_AnalyticsProperties);
    }
    return CTesselFrame::HandleCustomMessage(msg, wParam, lParam, handled);
}

LRESULT CMainWnd::OnClose(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled)
{
    if (CurrentPage() == kProgressPage) {
        // An installation cannot be abandoned from the window.
        handled = true;
        return 0;
    }
    return CTesselFrame::OnClose(msg, wParam, lParam, handled);
}

LRESULT CMainWnd::OnDestroy(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled)
{
    DropQueuedEvents();
    return CTesselFrame::OnDestroy(msg, wParam, lParam, handled);
}

// --- orchestrator events -----------------------------------------------------------

void CMainWnd::OnInstallEvent(const InstallEvent& event)
{
    switch (event.code) {
    case 1001:
        if (!m_DownloaderStartedRaised) {
            m_DownloaderStartedRaised = true;
            m_AnalyticsProperties = {{L"AB", Settings().m_AbGroup}};
            SendTaskEvent(L"下载器启动", 0, L"", m_AnalyticsProperties);
        }
        m_StopwatchStarted = true;
        m_StopwatchStart = m_Services.tickMilliseconds();
        SendTaskEvent(L"开始下载大包", 0, L"", m_AnalyticsProperties);
        break;
    case 1002:
        ShowProgress(m_Progress.OnDownload(event.value));
        break;
    case 1003:
        SendTaskEvent(L"大包下载完毕", static_cast<float>(SecondsSinceDownloadStart()), L"", m_AnalyticsProperties);
        break;
    case 1004:
        OnDownloadFailed(event);
        break;
    case 1006:
        CDownloadInstaller::ReportFailureReason(CDownloadInstaller::FailureKind::Download, event.value,
                                                event.text.c_str());
        break;
    case 2001:
        m_Records.WriteSetIni();
        break;
    case 2002:
        ShowProgress(m_Progress.OnInstall(event.value));
        break;
    case 2003:
        OnInstallSucceeded();
        break;
    case 2004:
        OnInstallFailed(event);
        break;
    case 3000:
    case 3001:
    case 3003:
    case 3004:
    case 3005:
    case 3007:
    case 3008:
        m_Records.OnPackageInfo(event.code, event.value, event.text.c_str());
        break;
    case 3009:
        ShowBox(L"MessageBox1Wnd.xml", event.text.c_str(), L"消息");
        break;
    case 5004:
    case 5005:
        OnUninstallFailed();
        break;
    default:
        break;
    }
}

void CMainWnd::OnDownloadFailed(const InstallEvent& event)
{
    m_Installer->ReportDownloadFailure(event.value, event.text.c_str());
    const int answer = ShowBox(L"NetworkTipWnd.xml");
    if (answer == CMessageBoxWnd::kResultCancel && m_AlreadyInstalled) {
        Close(1);
    }
    if (answer == CMessageBoxWnd::kResultOk) {
        if (m_OriginPage == kCustomPage) {
            StartCustomInstallation();
        } else {
            StartInstallation(m_Records.GetDefaultInstallDir(), true, true);
        }
    }
    // A retry that is running keeps its progress page in front.
    if (CurrentPage() != kProgressPage || answer != CMessageBoxWnd::kResultOk) {
        SelectPage(m_OriginPage);
    }
}

void CMainWnd::OnInstallFailed(const InstallEvent& event)
{
    CDownloadInstaller::ReportFailureReason(CDownloadInstaller::FailureKind::Install, event.value, event.text.c_str());
    ShowBox(L"MessageBox2Wnd.xml", event.text.empty() ? L"安装失败" : event.text.c_str(), kTipCaption);
    if (m_InstallPrg && m_InstallPrg->GetValue() > 69) {
        if (m_ProgressLb) {
            m_ProgressLb->SetText(kInitialProgressText);
        }
        m_InstallPrg->SetValue(0);
    }
    SelectPage(kWelcomePage);
}

void CMainWnd::OnUninstallFailed()
{
    ShowProcessRunning();
    SelectPage(m_OriginPage);
    if (m_AlreadyInstalled) {
        Close(1);
    }
}

void CMainWnd::OnInstallSucceeded()
{
    SendTaskEvent(L"安装成功", 0, L"", m_AnalyticsProperties);
    if (m_InstallPrg) {
        m_InstallPrg->SetValue(100);
        // The finished bar, where the skin has one.
        const std::wstring finishedBar = L"res\\mainWnd\\installPrg3.png";
        std::vector<uint8_t> bytes;
        std::wstring error;
        if (CSkinSource::ReadFile(finishedBar, bytes, error, CSkinSource::kMaxImageFileSize)) {
            m_InstallPrg->SetForeImage(finishedBar);
            m_InstallPrg->Repaint();
        }
    }
    if (m_WinCtn) {
        m_pm.KillTimer(m_WinCtn, kCarouselTimer);
    }
    if (m_SoftNameLbl) {
        m_SoftNameLbl->SetText(kProductName);
        m_SoftNameLbl->SetVisible(true);
    }
    SelectPage(kFinishedPage);
    CControlUI* root = m_pm.GetRoot();
    m_Records.OnInstallSucceeded(
        [this, root](unsigned id, uint32_t milliseconds) {
            if (root) {
                m_pm.SetTimer(root, id, milliseconds);
            }
        },
        [] {
            MSG msg;
            while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (!CWindowHostUI::TranslateMessage(&msg)) {
                    ::TranslateMessage(&msg);
                    ::DispatchMessageW(&msg);
                }
            }
        });
}

// --- starting -------------------------------------------------------------------------

void CMainWnd::StartCustomInstallation()
{
    const std::wstring text = m_InstallDirEdit ? m_InstallDirEdit->GetText() : m_Records.GetDefaultInstallDir();
    StartInstallation(m_Records.ResolveInstallDir(text), m_CreateDSCb && m_CreateDSCb->IsSelected(),
                      m_CreateQSCb && m_CreateQSCb->IsSelected());
}

void CMainWnd::StartInstallation(const std::wstring& directory, bool desktopShortcut, bool quickLaunchShortcut)
{
    if (m_Services.isProcessRunning(kUninstallerCopyExe)) {
        ShowProcessRunning();
        if (m_AlreadyInstalled) {
            Close(1);
        }
        return;
    }
    if (m_Services.isProcessRunning(kProductExe)) {
        ShowProcessRunning();
        Close(1);
        return;
    }
    if (m_CustomeInstallBtn) {
        m_CustomeInstallBtn->SetEnabled(false);
    }
    if (!PrepareInstallDirectory(directory)) {
        ShowBox(L"MessageBox2Wnd.xml", L"无效路径", kTipCaption);
        RaiseInstall(0);
        return;
    }
    const std::optional<uint64_t> free = m_Services.freeBytes(VolumeOf(directory));
    if (!HasEnoughFreeSpace(free.value_or(0))) {
        ShowBox(L"MessageBox2Wnd.xml", L"当前磁盘剩余空间低于1GB，请修改安装路径", kTipCaption);
        RaiseInstall(0);
        return;
    }

    m_Records.m_InstallPath = directory;
    const std::wstring previous =
        m_Records.IsOverrideDisabled(directory) ? std::wstring() : m_Records.m_RecordedUninstallerPath;
    m_Installer->Init(Settings().m_DownloadUrl, previous, directory, desktopShortcut, quickLaunchShortcut,
                      m_Records.m_AdminAccount, m_Records.m_ProcessAdmin);

    if (Settings().m_IsCheckNet) {
        StartNetworkCheck();
    } else {
        RaiseInstall(1);
    }
}

void CMainWnd::StartNetworkCheck()
{
    m_NetworkCheck.reset();
    CWindowHostUI* host = &m_pm;
    m_NetworkCheck = std::make_unique<Utils::Thread>(nullptr, L"CheckNet", [host](void*) {
        const HRESULT com = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        const Utils::NetworkStatus status = Utils::CheckNetwork();
        host->SendNotification(host->GetRoot(), L"checknet", status, 0, true);
        if (SUCCEEDED(com)) {
            ::CoUninitialize();
        }
    });
    if (!m_NetworkCheck->IsValid() || !m_NetworkCheck->Resume()) {
        // No worker: nothing would ever answer, so go on without the check.
        m_NetworkCheck.reset();
        RaiseInstall(1);
    }
}

void CMainWnd::RaiseInstall(WPARAM proceed)
{
    m_pm.SendNotification(m_pm.GetRoot(), L"install", proceed);
}

// --- pages and progress ------------------------------------------------------------------

void CMainWnd::SelectPage(int page)
{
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
    if (!image.empty()) {
        SetBackground(image);
    }
}

void CMainWnd::ShowProgress(int percent)
{
    if (m_ProgressLb) {
        bool refused = false;
        const std::wstring text =
            ProgressText(m_ProgressLb->GetUserData(), percent, SecondsSinceDownloadStart(), &refused);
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

double CMainWnd::SecondsSinceDownloadStart() const
{
    if (!m_StopwatchStarted) {
        return 0.0;
    }
    return static_cast<double>(m_Services.tickMilliseconds() - m_StopwatchStart) / 1000.0;
}

// --- boxes ---------------------------------------------------------------------------------

int CMainWnd::ShowBox(const wchar_t* skinFile, const wchar_t* text, const wchar_t* caption)
{
    return m_Services.messageBox(skinFile, text, caption, m_hWnd);
}

void CMainWnd::ShowProcessRunning()
{
    ShowBox(L"MessageBox1Wnd.xml", kProcessRunningText, kTipCaption);
}
