// The installer's main window, driven under Wine with posted input: its pages,
// progress, failure boxes and close rules. The downloader copies the demo
// package; everything after it (package runner, records) is the real thing.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "analytics/installer/installer_analytics.h"
#include "support/collector_client.h"
#include "support/embedded_skin_win32.h"
#include "support/env_scope.h"
#include "support/event_code_print.h"
#include "support/skin_source_scope.h"
#include "support/temp_dir.h"
#include "support/test_downloader.h"
#include "support/tracker_folders.h"
#include "toolkit/controls/ui_option_win32.h"
#include "toolkit/controls/ui_progress_win32.h"
#include "toolkit/controls/ui_tab_layout_win32.h"
#include "toolkit/core/ui_scale.h"
#include "toolkit/core/ui_values.h"
#include "toolkit/markup/skin_source.h"
#include "ui/main_wnd_win32.h"
#include "ui/wnd_shadow_win32.h"
#include "utils/file_system.h"
#include "utils/strings.h"
#include "utils/system_info.h"
#include "utils/user_store.h"

using QuillonTest::EnvScope;
using QuillonTest::TempDir;
using QuillonTest::TestDownloader;

namespace {

constexpr uint64_t kGiB = 1073741824;
constexpr const wchar_t* kProcessRunning = L"安装程序检测到Sorvane\r\n正在运行，请退出程序后再安装";

struct BoxCall {
    std::wstring file;
    std::wstring text;
    std::wstring caption;
};

class MainWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_Source.emplace(L"");
        s_Skin.emplace(QuillonTest::EmbeddedSkinContext());
        CWndShadow::Initialize(::GetModuleHandleW(nullptr));
    }
    static void TearDownTestSuite()
    {
        s_Skin.reset();
        s_Source.reset();
    }
    // The installer's skin context and the archive its windows open, for the
    // suite; the ones before it again after it.
    static inline std::optional<QuillonTest::SkinSourceScope> s_Source;
    static inline std::optional<QuillonTest::SkinContextScope> s_Skin;

    void SetUp() override
    {
        ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\KoRunSoft\\Quillon");
        m_Options.downloadScale = 0.7;
        m_Options.agreementUrl = L"https://www.sorvane.example/legal/license-agreement.html";
        m_Options.session.downloadUrl = L"http://127.0.0.1:1/d41d8cd98f00b204e9800998ecf8427e/package.exe";
    }

    void TearDown() override
    {
        m_Window.reset();
        ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\KoRunSoft\\Quillon");
    }

    CMainWnd::Services Services()
    {
        CMainWnd::Services services = CMainWnd::Services::System();
        services.session.freeBytes = [this](const std::wstring&) { return m_FreeBytes; };
        services.session.isProcessRunning = [this](const std::wstring& name) { return m_Running.count(name) != 0; };
        // Each run follows the script in force when it starts, so a test can
        // fail the first download and let the user's retry succeed.
        services.session.downloaderFactory = QuillonTest::DemoPackageDownloads(m_Scripts);
        services.session.checkNetwork = [this] { return m_NetworkCheck ? m_NetworkCheck() : 0u; };
        services.session.tickMilliseconds = [this] { return m_Now.load(); };
        services.session.startProduct = [this](const CInstallRecords&, const CInstallRecords::MessagePump& pump) {
            if (!m_StartProduct) {
                return CInstallRecords::LaunchResult::NotStarted;
            }
            m_StartProduct(pump);
            return CInstallRecords::LaunchResult::Started;
        };
        services.messageBox = [this](const std::wstring& file, const wchar_t* text, const wchar_t* caption, HWND) {
            m_Boxes.push_back({file, text ? text : L"", caption ? caption : L""});
            if (m_OnBox) {
                m_OnBox(m_Boxes.back());
            }
            if (m_Answers.empty()) {
                return 1;
            }
            const int answer = m_Answers.front();
            m_Answers.pop_front();
            return answer;
        };
        services.browseFolder = [](HWND) { return std::wstring(); };
        services.shellOpen = [this](const std::wstring& target, const std::wstring&, bool) {
            m_Opened.push_back(target);
        };
        services.began = [this](const std::wstring& directory) { m_Began.push_back(directory); };
        services.reported = [this](const CInstallSession::Report& report) { m_Reports.push_back(report); };
        return services;
    }

    CMainWnd& Open()
    {
        m_Window = std::make_unique<CMainWnd>(m_Options, Services());
        HWND window = m_Window->Create(nullptr, L"Sorvane", 0x10CF0000, 0, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                       CW_USEDEFAULT);
        EXPECT_NE(window, nullptr);
        Pump();
        return *m_Window;
    }

    HWND Hwnd() const { return m_Window->GetHWND(); }
    bool Closed() const { return !m_Window || !::IsWindow(m_Window->GetHWND()); }

    CControlUI* Find(const wchar_t* name) { return m_Window->GetHost().FindControl(name); }

    // Dispatches messages until done() or the time is up.
    bool PumpUntil(const std::function<bool()>& done, int milliseconds = 10000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        for (;;) {
            MSG msg;
            while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (!CWindowHostUI::TranslateMessage(&msg)) {
                    ::TranslateMessage(&msg);
                    ::DispatchMessageW(&msg);
                }
            }
            if (done()) {
                return true;
            }
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        }
    }
    void Pump()
    {
        PumpUntil([] { return false; }, 60);
    }

    // A click as the mouse gives it, at the middle of the control.
    void Click(const wchar_t* name)
    {
        CControlUI* control = Find(name);
        ASSERT_NE(control, nullptr) << name;
        ASSERT_TRUE(control->IsVisible()) << name;
        const UiRect& r = control->GetPos();
        const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        ::PostMessageW(Hwnd(), WM_MOUSEMOVE, 0, at);
        ::PostMessageW(Hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, at);
        ::PostMessageW(Hwnd(), WM_LBUTTONUP, 0, at);
        Pump();
    }

    int Bar() { return static_cast<CProgressUI*>(Find(L"installPrg"))->GetValue(); }
    std::wstring ProgressText() { return Find(L"progressLb")->GetText(); }
    bool BoxShown(const std::wstring& file, const std::wstring& text = L"") const
    {
        for (const BoxCall& box : m_Boxes) {
            if (box.file == file && (text.empty() || box.text == text)) {
                return true;
            }
        }
        return false;
    }

    // The custom page with a directory of our own, then its install button.
    void InstallFromCustomPage(const std::wstring& directory, bool desktop = true, bool quickLaunch = true)
    {
        Click(L"customeBtn");
        ASSERT_EQ(m_Window->CurrentPage(), CMainWnd::kCustomPage);
        Find(L"installDirEdit")->SetText(directory);
        static_cast<COptionUI*>(Find(L"createDSCb"))->Select(desktop);
        static_cast<COptionUI*>(Find(L"createQSCb"))->Select(quickLaunch);
        Click(L"customeInstallBtn");
    }

    // An event as the session's workers queue it.
    static void Post(CMainWnd& window, EventCode code, double value, const wchar_t* text)
    {
        window.Session().Post(code, value, text);
    }

    CMainWnd::Options m_Options;
    std::unique_ptr<CMainWnd> m_Window;
    std::optional<uint64_t> m_FreeBytes = 100 * kGiB;
    std::set<std::wstring> m_Running;
    QuillonTest::TestDownloadScripts m_Scripts;
    std::function<uint32_t()> m_NetworkCheck;
    std::function<void(const BoxCall& box)> m_OnBox;
    std::function<void(const CInstallRecords::MessagePump& pump)> m_StartProduct;
    std::vector<BoxCall> m_Boxes;
    std::deque<int> m_Answers;
    std::vector<std::wstring> m_Opened;
    std::vector<std::wstring> m_Began;
    std::vector<CInstallSession::Report> m_Reports;
    std::atomic<uint64_t> m_Now{1000000};
};

TEST_F(MainWindowTest, ProgressOfDownloadAndInstallation)
{
    CMainWnd& window = Open();
    struct Step {
        EventCode code;
        double value;
        uint64_t advance;  // milliseconds before the report
        int bar;
        const wchar_t* text;
    };
    const Step steps[] = {
        {EventCode::DownloadStart, 1.0, 0, 0, nullptr},
        {EventCode::DownloadProgress, 0.5, 10000, 35, L"正在安装中:35%，请稍候..."},
        {EventCode::DownloadProgress, 0.5, 51000, 35, L"正在安装中:35%，请耐心等待..."},
        {EventCode::InstallProgress, 0.0, 0, 74, L"正在安装中:74%，请耐心等待..."},
        {EventCode::InstallProgress, 0.0, 0, 78, nullptr},
        {EventCode::InstallProgress, 0.0, 0, 83, nullptr},
    };
    for (const Step& step : steps) {
        m_Now += step.advance;
        Post(window, step.code, step.value, L"");
        Pump();
        if (step.text) {
            EXPECT_EQ(ProgressText(), step.text) << step.code << " " << step.value;
        }
        if (step.code != EventCode::DownloadStart) {
            EXPECT_EQ(Bar(), step.bar) << step.code << " " << step.value;
        }
    }

    // A fresh window: a report of 0.9 after one of 0.0 gives 97.
    m_Window.reset();
    CMainWnd& second = Open();
    Post(second, EventCode::InstallProgress, 0.0, L"");
    Post(second, EventCode::InstallProgress, 0.9, L"");
    Pump();
    EXPECT_EQ(Bar(), 97);
}

TEST_F(MainWindowTest, InstallsFromTheCustomPageToTheFinishedPage)
{
    TempDir temp;
    const std::wstring arguments = temp / L"arguments.txt";
    EnvScope demo(L"QUILLON_DEMO_PACKAGE", L"cmdline=" + arguments);
    CMainWnd& window = Open();
    EXPECT_EQ(window.CurrentPage(), CMainWnd::kWelcomePage);
    std::vector<int> pages;
    InstallFromCustomPage(temp.Path(), true, false);
    pages.push_back(window.CurrentPage());
    ASSERT_TRUE(PumpUntil([&] { return window.CurrentPage() == CMainWnd::kFinishedPage; }, 20000))
        << "page " << window.CurrentPage();
    EXPECT_EQ(pages.front(), CMainWnd::kProgressPage);
    EXPECT_EQ(Bar(), 100);
    EXPECT_TRUE(m_Boxes.empty());

    // The product folder is appended to a directory of the user's choosing.
    const std::wstring installed = temp.Path() + L"\\Quillon";
    EXPECT_TRUE(Utils::FileExists(installed + L"\\Quillon.exe"));
    EXPECT_EQ(window.Records().m_InstallPath, installed);
    EXPECT_EQ(Utils::ReadUserValue(CInstallRecords::kRegistryKey, L"InstallPath").value_or(L""), installed);
    EXPECT_TRUE(Utils::FileExists(installed + L"\\set.ini"));
    // The shortcut choices reach the package.
    const std::string line = QuillonTest::ReadFileBytes(arguments);
    EXPECT_NE(line.find("-dsc=true"), std::string::npos) << line;
    EXPECT_NE(line.find("-ssc=false"), std::string::npos) << line;

    // The finished page closes at once.
    Click(L"closebtn");
    EXPECT_TRUE(PumpUntil([&] { return Closed(); }, 2000));
    EXPECT_TRUE(m_Boxes.empty());
}

// One installation as a user clicks it, seen by the collector: the clicks,
// the view, the download and installation tasks in order. The group "AB"
// goes with every event from the download's start on (the window's property
// map is filled then).
TEST_F(MainWindowTest, AnInstallationReportsItsEventsInOrder)
{
    QuillonTest::CollectorChannel channel;
    ASSERT_TRUE(channel.Available()) << "the collector fixture is not running";
    QuillonTest::TrackerFolders folders;
    AnalyticsOptions options;
    options.serverUrl = Utils::Utf8ToWide(channel.Url());
    options.environment = folders.Environment();
    InitAnalytics(options);

    TempDir temp;
    CMainWnd& window = Open();
    InstallFromCustomPage(temp.Path());
    ASSERT_TRUE(PumpUntil([&] { return window.CurrentPage() == CMainWnd::kFinishedPage; }, 20000));
    Click(L"openProduceBtn");
    EXPECT_TRUE(PumpUntil([&] { return Closed(); }, 2000));
    m_Window.reset();
    ShutdownAnalytics();

    struct Seen {
        std::string event;
        std::string name;
        std::string ab;
    };
    std::vector<Seen> seen;
    for (const std::string& line : channel.Records()) {
        const nlohmann::json record = nlohmann::json::parse(line);
        const auto& p = record["properties"];
        Seen s{record.value("event", ""), p.value("kr_task_name", p.value("kr_name", "")), p.value("krc_ab", "")};
        if (s.event == "KrEventTask" || s.event == "KrEventClick" || s.event == "KrEventView") {
            seen.push_back(s);
        }
    }
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"KrEventClick", "自定义安装"},  {"KrEventClick", "自定义安装_立即安装"},
        {"KrEventView", "安装中"},       {"KrEventTask", "下载器启动"},
        {"KrEventTask", "开始下载大包"}, {"KrEventTask", "大包下载完毕"},
        {"KrEventTask", "安装成功"},     {"KrEventClick", "立即体验"},
    };
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(seen[i].event, expected[i].first) << i;
        EXPECT_EQ(seen[i].name, expected[i].second) << i;
        EXPECT_EQ(seen[i].ab, i >= 3 ? "IN" : "") << seen[i].name;
    }
}

TEST_F(MainWindowTest, CustomPageChecksTheDirectoryAndTheFreeSpace)
{
    TempDir temp;
    struct Case {
        const char* what;
        std::wstring directory;
        uint64_t freeBytes;
        const wchar_t* box;
    };
    const Case cases[] = {
        {"261 characters", temp.Path() + L"\\" + std::wstring(261 - temp.Path().size() - 1, L'd'), 100 * kGiB,
         L"无效路径"},
        {"one byte less than 1 GiB", temp.Path(), kGiB - 1, L"当前磁盘剩余空间低于1GB，请修改安装路径"},
        {"exactly 1 GiB", temp.Path(), kGiB, nullptr},
    };
    for (const Case& c : cases) {
        m_Boxes.clear();
        m_FreeBytes = c.freeBytes;
        CMainWnd& window = Open();
        Click(L"customeBtn");
        // The directory as resolved (the product folder appended) is what is checked.
        Find(L"installDirEdit")->SetText(c.box && c.freeBytes == 100 * kGiB ? c.directory.substr(0, 252) : c.directory);
        if (c.box && c.freeBytes == 100 * kGiB) {
            ASSERT_EQ(window.Records().ResolveInstallDir(Find(L"installDirEdit")->GetText()).size(), 260u);
            Find(L"installDirEdit")->SetText(c.directory.substr(0, 253));
            ASSERT_EQ(window.Records().ResolveInstallDir(Find(L"installDirEdit")->GetText()).size(), 261u);
        }
        Click(L"customeInstallBtn");
        if (c.box) {
            EXPECT_TRUE(BoxShown(L"MessageBox2Wnd.xml", c.box)) << c.what;
            EXPECT_EQ(window.CurrentPage(), CMainWnd::kCustomPage) << c.what;
            EXPECT_TRUE(Find(L"customeInstallBtn")->IsEnabled()) << c.what;
        } else {
            EXPECT_TRUE(m_Boxes.empty()) << c.what;
            EXPECT_EQ(window.CurrentPage(), CMainWnd::kProgressPage) << c.what;
            PumpUntil([&] { return window.CurrentPage() == CMainWnd::kFinishedPage; }, 20000);
        }
        m_Window.reset();
    }
}

TEST_F(MainWindowTest, DownloadFailureOffersARetry)
{
    TempDir temp;
    m_Scripts.SetCurrent(TestDownloader::Script::Fail);
    m_Answers = {1};  // "稍后再试"
    CMainWnd& window = Open();
    InstallFromCustomPage(temp.Path());
    ASSERT_TRUE(PumpUntil([&] { return BoxShown(L"NetworkTipWnd.xml"); }));
    Pump();
    EXPECT_EQ(window.CurrentPage(), CMainWnd::kCustomPage) << "back where it started";
    EXPECT_FALSE(Closed());

    // "重新安装" starts it again as it was started: this time it succeeds.
    m_Boxes.clear();
    m_Answers = {0};
    m_Scripts.SetCurrent(TestDownloader::Script::Succeed);
    Post(window, EventCode::DownloadFail, 28.0, L"Timeout was reached");
    ASSERT_TRUE(PumpUntil([&] { return window.CurrentPage() == CMainWnd::kFinishedPage; }, 20000))
        << "page " << window.CurrentPage() << ", downloads " << m_Scripts.Taken() << ", boxes " << m_Boxes.size();
    EXPECT_TRUE(BoxShown(L"NetworkTipWnd.xml"));
    EXPECT_EQ(m_Scripts.Taken(), 2);
}

// A proxy that demands credentials is named as the reason, with no retry
// offered: the next attempt would meet the same demand.
TEST_F(MainWindowTest, AProxyDemandingCredentialsIsNamedWithoutARetry)
{
    TempDir temp;
    m_Scripts.SetCurrent(TestDownloader::Script::ProxyRefuses);
    CMainWnd& window = Open();
    InstallFromCustomPage(temp.Path());
    ASSERT_TRUE(PumpUntil([&] { return !m_Boxes.empty(); }));
    Pump();
    EXPECT_TRUE(BoxShown(L"MessageBox2Wnd.xml", L"代理服务器要求身份验证，请检查代理设置后重试"));
    EXPECT_FALSE(BoxShown(L"NetworkTipWnd.xml"));
    EXPECT_EQ(window.CurrentPage(), CMainWnd::kCustomPage);
    EXPECT_EQ(m_Scripts.Taken(), 1);
    ASSERT_FALSE(m_Reports.empty());
    EXPECT_EQ(m_Reports.back().value, kDownloadProxyAuthRequired);
}

// A retry whose own checks refuse goes back to the page it came from with the
// reason shown, instead of leaving the user on the progress page, whose close
// is ignored.
TEST_F(MainWindowTest, ARetryThatIsRefusedGoesBackWithTheReason)
{
    TempDir temp;
    m_Scripts.SetCurrent(TestDownloader::Script::Fail);
    m_Answers = {0};  // "重新安装"
    // The disk fills up while the user reads the network tip.
    m_OnBox = [this](const BoxCall& box) {
        if (box.file == L"NetworkTipWnd.xml") {
            m_FreeBytes = kGiB - 1;
        }
    };
    CMainWnd& window = Open();
    InstallFromCustomPage(temp.Path());
    ASSERT_TRUE(PumpUntil([&] { return BoxShown(L"MessageBox2Wnd.xml"); }));
    Pump();
    EXPECT_TRUE(BoxShown(L"MessageBox2Wnd.xml", L"当前磁盘剩余空间低于1GB，请修改安装路径"));
    EXPECT_EQ(window.CurrentPage(), CMainWnd::kCustomPage);
    EXPECT_TRUE(Find(L"titleGrpCtn")->IsVisible()) << "the close button is back";
    EXPECT_TRUE(Find(L"customeInstallBtn")->IsEnabled());
}

// Every retry goes where the first attempt went, with its shortcuts, however
// many retries it takes.
TEST_F(MainWindowTest, EveryRetryInstallsWhereTheFirstAttemptWent)
{
    TempDir temp;
    const std::wstring arguments = temp / L"arguments.txt";
    EnvScope demo(L"QUILLON_DEMO_PACKAGE", L"cmdline=" + arguments);
    m_Scripts.Queue({TestDownloader::Script::Fail, TestDownloader::Script::Fail, TestDownloader::Script::Succeed});
    m_Answers = {0, 0};  // "重新安装", twice
    CMainWnd& window = Open();
    InstallFromCustomPage(temp / L"chosen", false, true);
    ASSERT_TRUE(PumpUntil([&] { return window.CurrentPage() == CMainWnd::kFinishedPage; }, 30000))
        << "page " << window.CurrentPage() << ", downloads " << m_Scripts.Taken();
    EXPECT_EQ(m_Scripts.Taken(), 3);
    const std::wstring installed = (temp / L"chosen") + L"\\Quillon";
    EXPECT_TRUE(Utils::FileExists(installed + L"\\Quillon.exe"));
    EXPECT_EQ(Utils::ReadUserValue(CInstallRecords::kRegistryKey, L"InstallPath").value_or(L""), installed);
    const std::string line = QuillonTest::ReadFileBytes(arguments);
    EXPECT_NE(line.find("-dsc=false"), std::string::npos) << line;
    EXPECT_NE(line.find("-ssc=true"), std::string::npos) << line;
}

// With the network check on, the start buttons wait for its answer: a second
// click starts nothing more, and an answer that comes after the user went
// back starts nothing at all.
TEST_F(MainWindowTest, TheNetworkCheckStartsOneInstallationAndAStaleAnswerNone)
{
    m_Options.session.checkNetwork = true;
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    std::atomic<int> checks{0};
    m_NetworkCheck = [&] {
        ++checks;
        std::unique_lock lock(mutex);
        released.wait(lock, [&] { return release; });
        release = false;
        return Utils::MakeNetworkStatus(Utils::kNetworkConnected, 1);
    };
    const auto answer = [&] {
        std::lock_guard lock(mutex);
        release = true;
        released.notify_all();
    };

    TempDir temp;
    CMainWnd& window = Open();
    // Chosen, then abandoned by going back: the answer starts nothing.
    Click(L"customeBtn");
    Find(L"installDirEdit")->SetText(temp.Path());
    Click(L"customeInstallBtn");
    EXPECT_FALSE(Find(L"customeInstallBtn")->IsEnabled()) << "disabled while the check runs";
    Click(L"backBtn");
    answer();
    PumpUntil([] { return false; }, 500);
    EXPECT_EQ(window.CurrentPage(), CMainWnd::kWelcomePage);
    EXPECT_EQ(m_Scripts.Taken(), 0);
    EXPECT_TRUE(Find(L"defaultInstallBtn")->IsEnabled());

    // Two clicks, one check, one installation.
    m_Running.clear();
    Click(L"customeBtn");
    Find(L"installDirEdit")->SetText(temp.Path());
    Click(L"customeInstallBtn");
    Click(L"customeInstallBtn");
    answer();
    ASSERT_TRUE(PumpUntil([&] { return window.CurrentPage() == CMainWnd::kFinishedPage; }, 20000));
    EXPECT_EQ(checks.load(), 2);
    EXPECT_EQ(m_Scripts.Taken(), 1);
}

// The messages the window pumps before the product starts keep a request to
// quit for the loop around the window.
TEST_F(MainWindowTest, AQuitRequestedWhileTheProductStartsIsKept)
{
    m_Options.session.productStart = CInstallSession::Options::ProductStart::Always;
    bool started = false;
    m_StartProduct = [&](const CInstallRecords::MessagePump& pump) {
        ::PostQuitMessage(7);
        if (pump) {
            pump();
        }
        started = true;
    };
    TempDir temp;
    CMainWnd& window = Open();
    InstallFromCustomPage(temp.Path());
    // A loop of our own that notes the quit request instead of losing it.
    std::optional<WPARAM> quit;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!(started && window.CurrentPage() == CMainWnd::kFinishedPage) && std::chrono::steady_clock::now() < end) {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                quit = msg.wParam;
            } else if (!CWindowHostUI::TranslateMessage(&msg)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            }
        }
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    ASSERT_TRUE(started);
    MSG msg;
    if (!quit && ::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        quit = msg.wParam;
    }
    ASSERT_TRUE(quit.has_value()) << "the quit request was swallowed";
    EXPECT_EQ(*quit, 7u);
}

TEST_F(MainWindowTest, InstallFailureShowsTheReasonAndReturnsToTheWelcomePage)
{
    // The package's own failure, and a failure that comes without a reason.
    struct Case {
        const wchar_t* package;
        bool postEmpty;
        const wchar_t* text;
    };
    const Case cases[] = {
        {L"fail", false, L"安装包安装失败"},
        {L"slow=300", true, L"安装失败"},
    };
    for (const Case& c : cases) {
        TempDir temp;
        m_Boxes.clear();
        EnvScope demo(L"QUILLON_DEMO_PACKAGE", c.package);
        CMainWnd& window = Open();
        InstallFromCustomPage(temp.Path());
        if (c.postEmpty) {
            ASSERT_TRUE(PumpUntil([&] { return Bar() >= 70; }, 20000));
            Post(window, EventCode::InstallFail, 2.0, L"");
        }
        ASSERT_TRUE(PumpUntil([&] { return BoxShown(L"MessageBox2Wnd.xml"); }, 20000));
        Pump();
        EXPECT_TRUE(BoxShown(L"MessageBox2Wnd.xml", c.text)) << m_Boxes[0].text.size();
        EXPECT_EQ(window.CurrentPage(), CMainWnd::kWelcomePage);
        EXPECT_EQ(Bar(), 0);
        EXPECT_EQ(ProgressText(), L"正在安装中:0%，请稍候...");
        m_Window.reset();
    }
}

// In English the window's own texts, the box messages and the reasons the
// installation reports are shown in English; what goes to analytics and the
// package's own words stay as they are.
TEST_F(MainWindowTest, AnEnglishWindowShowsItsTextsInEnglish)
{
    m_Options.language = Utils::UiLanguage::English;
    const struct {
        const wchar_t* package;
        uint64_t freeBytes;
        const wchar_t* file;
        const wchar_t* text;
        const wchar_t* caption;
    } cases[] = {
        {L"fail", 100 * kGiB, L"MessageBox2Wnd.xml", L"The installation package failed.", L"Notice"},
        {L"", kGiB - 1, L"MessageBox2Wnd.xml", L"Less than 1 GB free on this disk. Choose another folder.", L"Notice"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utils::ToNarrow(c.text, 65001));
        TempDir temp;
        m_Boxes.clear();
        m_FreeBytes = c.freeBytes;
        EnvScope demo(L"QUILLON_DEMO_PACKAGE", c.package);
        Open();
        // The skin names its texts; the installed table gives them.
        EXPECT_EQ(UiStrings::ReplaceTokens(Find(L"defaultInstallBtn")->GetText()), L"Install now");
        EXPECT_EQ(UiStrings::ReplaceTokens(Find(L"customeBtn")->GetText()), L"Customize");
        InstallFromCustomPage(temp.Path());
        ASSERT_TRUE(PumpUntil([&] { return BoxShown(c.file); }, 20000));
        Pump();
        ASSERT_FALSE(m_Boxes.empty());
        EXPECT_EQ(m_Boxes.back().text, c.text);
        EXPECT_EQ(m_Boxes.back().caption, c.caption);
        if (*c.package) {
            EXPECT_EQ(ProgressText(), L"Installing: 0%. Please wait...");
        }
        m_Window.reset();
    }
    // The progress text in English, and the installation's failure reason
    // still reported as the installation gave it.
    m_Boxes.clear();
    m_FreeBytes = 100 * kGiB;
    CMainWnd& window = Open();
    Post(window, EventCode::DownloadStart, 1.0, L"");
    Post(window, EventCode::DownloadProgress, 0.5, L"");
    Pump();
    EXPECT_EQ(ProgressText(), L"Installing: 35%. Please wait...");
    m_Window.reset();
    m_Options.language = Utils::UiLanguage::Chinese;
    Open();
    EXPECT_EQ(UiStrings::ReplaceTokens(Find(L"defaultInstallBtn")->GetText()), L"立即安装");
    m_Window.reset();
}

// Moved to a display at 150 %, then 200 %: the window takes the size Windows
// suggests, lays out at the skin's lengths times the scale, and draws every
// image of every page from its rendering for that scale (none stretched
// from a smaller one); back at 100 % it is laid out as before.
TEST_F(MainWindowTest, AtEveryScaleEveryPageIsLaidOutAndDrawnForIt)
{
    Open();
    RECT before{};
    ::GetWindowRect(Hwnd(), &before);
    const UiRect buttonAt100 = Find(L"defaultInstallBtn")->GetPos();
    auto* pages = static_cast<CTabLayoutUI*>(Find(L"mainTabLt"));
    ASSERT_NE(pages, nullptr);
    auto changeScale = [this, &before](int dpi) {
        RECT suggested{before.left, before.top, before.left + UiScale::Px(600, dpi),
                       before.top + UiScale::Px(400, dpi)};
        ::SendMessageW(Hwnd(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
        Pump();
    };
    auto loadedFiles = [this] {
        std::set<std::wstring> files;
        for (const auto& [file, image] : m_Window->GetHost().LoadedImages()) {
            files.insert(file);
        }
        return files;
    };
    // The test display is 1024 x 768: at 200 % the window is cut to it.
    const struct {
        int dpi;
        const wchar_t* suffix;
        int scale;
    } scales[] = {{144, L"@1.5x.", 150}, {192, L"@2x.", 200}};
    for (const auto& at : scales) {
        SCOPED_TRACE(at.dpi);
        const std::set<std::wstring> earlier = loadedFiles();
        changeScale(at.dpi);
        EXPECT_EQ(m_Window->GetHost().GetDpi(), at.dpi);
        RECT client{};
        ::GetClientRect(Hwnd(), &client);
        EXPECT_EQ(client.right, std::min(UiScale::Px(600, at.dpi), ::GetSystemMetrics(SM_CXSCREEN)));
        EXPECT_EQ(client.bottom, std::min(UiScale::Px(400, at.dpi), ::GetSystemMetrics(SM_CYSCREEN)));
        if (client.right == UiScale::Px(600, at.dpi)) {
            // Sizes are the skin's scaled; a centred place may round a pixel apart.
            const UiRect button = Find(L"defaultInstallBtn")->GetPos();
            const UiRect expected = UiScale::Px(buttonAt100, at.dpi);
            EXPECT_EQ(button.Width(), UiScale::Px(buttonAt100.Width(), at.dpi));
            EXPECT_EQ(button.Height(), UiScale::Px(buttonAt100.Height(), at.dpi));
            EXPECT_LE(std::abs(button.left - expected.left), 1);
            EXPECT_LE(std::abs(button.top - expected.top), 1);
        }
        for (int page :
             {CMainWnd::kWelcomePage, CMainWnd::kCustomPage, CMainWnd::kProgressPage, CMainWnd::kFinishedPage}) {
            pages->SelectTab(page, false);
            m_Window->GetHost().Invalidate();
            ::UpdateWindow(Hwnd());
            Pump();
        }
        int drawn = 0;
        for (const auto& [file, image] : m_Window->GetHost().LoadedImages()) {
            if (earlier.count(file)) {
                continue;
            }
            ++drawn;
            EXPECT_EQ(image->scale, at.scale) << Utils::WideToUtf8(file);
            EXPECT_NE(file.find(at.suffix), std::wstring::npos) << Utils::WideToUtf8(file);
        }
        EXPECT_GE(drawn, 10);
        pages->SelectTab(CMainWnd::kWelcomePage, false);
    }

    changeScale(96);
    RECT client{};
    ::GetClientRect(Hwnd(), &client);
    EXPECT_EQ(client.right, 600);
    EXPECT_EQ(client.bottom, 400);
    EXPECT_EQ(Find(L"defaultInstallBtn")->GetPos(), buttonAt100);
}

TEST_F(MainWindowTest, ExistingInstallationAsksFirst)
{
    TempDir temp;
    struct Case {
        int answer;
        bool closes;
        bool opensProduct;
        bool installs;
    };
    const Case cases[] = {
        {1, true, true, false},   // "打开软件"
        {2, true, false, false},  // closed
        {0, false, false, true},  // "原路径覆盖安装"
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Utils::WriteUserValue(CInstallRecords::kRegistryKey, L"InstallPath", temp.Path()));
        m_Boxes.clear();
        m_Opened.clear();
        m_Answers = {c.answer};
        CMainWnd& window = Open();
        EXPECT_TRUE(BoxShown(L"InstalledPathTipWnd.xml")) << c.answer;
        PumpUntil([&] { return Closed() || window.CurrentPage() == CMainWnd::kFinishedPage; }, 20000);
        EXPECT_EQ(Closed(), c.closes) << c.answer;
        EXPECT_EQ(!m_Opened.empty() && m_Opened[0] == temp.Path() + L"\\Quillon.exe", c.opensProduct) << c.answer;
        if (c.installs) {
            EXPECT_EQ(window.CurrentPage(), CMainWnd::kFinishedPage);
            EXPECT_TRUE(Utils::FileExists(temp.Path() + L"\\Quillon.exe"));
        }
        m_Window.reset();
    }
}

TEST_F(MainWindowTest, ProductRunningOverAnExistingInstallationOnlySaysSo)
{
    TempDir temp;
    ASSERT_TRUE(Utils::WriteUserValue(CInstallRecords::kRegistryKey, L"InstallPath", temp.Path()));
    m_Running = {L"Quillon.exe"};
    Open();
    PumpUntil([&] { return Closed(); }, 2000);
    EXPECT_TRUE(Closed());
    ASSERT_EQ(m_Boxes.size(), 1u);
    EXPECT_EQ(m_Boxes[0].file, L"MessageBox1Wnd.xml");
    EXPECT_EQ(m_Boxes[0].text, kProcessRunning);
    EXPECT_EQ(m_Boxes[0].caption, L"温馨提示");
}

TEST_F(MainWindowTest, UninstallFailureShowsTheRunningBox)
{
    CMainWnd& window = Open();
    Post(window, EventCode::UninstallError, 0.0, L"in use");
    Pump();
    EXPECT_TRUE(BoxShown(L"MessageBox1Wnd.xml", kProcessRunning));
    EXPECT_EQ(window.CurrentPage(), CMainWnd::kWelcomePage);
    EXPECT_FALSE(Closed()) << "nothing was installed before";
}

TEST_F(MainWindowTest, CloseRulesByPage)
{
    Open();
    // Welcome page: asks first; "否" keeps the window.
    m_Answers = {1};
    Click(L"closebtn");
    EXPECT_TRUE(BoxShown(L"ExitTipWnd.xml"));
    EXPECT_FALSE(Closed());

    // Progress page: nothing closes it, not even the system's close.
    static_cast<CTabLayoutUI*>(Find(L"mainTabLt"))->SelectTab(CMainWnd::kProgressPage);
    EXPECT_FALSE(Find(L"titleGrpCtn")->IsVisible());
    ::PostMessageW(Hwnd(), WM_SYSCOMMAND, SC_CLOSE, 0);
    ::PostMessageW(Hwnd(), WM_CLOSE, 1, 0);
    Pump();
    EXPECT_FALSE(Closed());

    // Back on the welcome page, "是" closes.
    static_cast<CTabLayoutUI*>(Find(L"mainTabLt"))->SelectTab(CMainWnd::kWelcomePage);
    m_Answers = {0};
    Click(L"closebtn");
    EXPECT_TRUE(PumpUntil([&] { return Closed(); }, 2000));
}

// The session's workers wake the window once for a batch of events, and the
// window takes them all on its own thread; once it is gone nobody wakes it.
TEST_F(MainWindowTest, OneWakeBringsABatchOfEventsAndNoneAfterTheWindowWent)
{
    CMainWnd& window = Open();
    for (int i = 0; i < 50; ++i) {
        Post(window, EventCode::DownloadProgress, 0.02 * i, L"queued");
    }
    int wakes = 0;
    MSG msg;
    while (::PeekMessageW(&msg, Hwnd(), MSG_INSTALL_EVENT, MSG_INSTALL_EVENT, PM_REMOVE)) {
        ++wakes;
        ::DispatchMessageW(&msg);
    }
    EXPECT_EQ(wakes, 1);
    EXPECT_EQ(Bar(), 68);  // the last of them: 0.98 of the download's 70 %
    EXPECT_FALSE(window.Session().Events().TryPop().has_value());

    ::DestroyWindow(Hwnd());
    Post(window, EventCode::DownloadProgress, 0.5, L"late");
    EXPECT_FALSE(::PeekMessageW(&msg, nullptr, MSG_INSTALL_EVENT, MSG_INSTALL_EVENT, PM_NOREMOVE));
    EXPECT_TRUE(window.Session().Events().TryPop().has_value()) << "left in the queue, dropped with the session";
}

}  // namespace

namespace {

using ReportKind = CInstallSession::Report::Kind;

bool Ends(ReportKind kind)
{
    return kind == ReportKind::Installed || kind == ReportKind::Failed || kind == ReportKind::Refused;
}

}  // namespace

// Passive: the progress page from the start, the command line's directory and
// shortcuts, no box at all, and the window closes by itself once installed.
TEST_F(MainWindowTest, APassiveRunInstallsWithNoQuestionAndClosesByItself)
{
    TempDir temp;
    const std::wstring arguments = temp / L"arguments.txt";
    EnvScope demo(L"QUILLON_DEMO_PACKAGE", L"cmdline=" + arguments);
    m_Options.passive = true;
    m_Options.instDir = temp.Path();
    m_Options.noShortcuts = true;
    m_Options.passiveCloseDelay = std::chrono::milliseconds(300);
    m_Options.session.productStart = CInstallSession::Options::ProductStart::Always;  // -launch
    int starts = 0;
    m_StartProduct = [&starts](const CInstallRecords::MessagePump&) { ++starts; };
    CMainWnd& window = Open();
    EXPECT_EQ(window.CurrentPage(), CMainWnd::kProgressPage);
    ASSERT_TRUE(PumpUntil([&] { return window.CurrentPage() == CMainWnd::kFinishedPage; }, 20000))
        << "page " << window.CurrentPage();
    ASSERT_TRUE(PumpUntil([&] { return Closed(); }, 5000)) << "the finished window stays";
    EXPECT_TRUE(m_Boxes.empty());

    const std::wstring installed = temp.Path() + L"\\Quillon";
    EXPECT_EQ(m_Began, std::vector<std::wstring>{installed});
    ASSERT_FALSE(m_Reports.empty());
    EXPECT_EQ(m_Reports.back().kind, ReportKind::Installed);
    EXPECT_TRUE(Utils::FileExists(installed + L"\\Quillon.exe"));
    const std::string line = QuillonTest::ReadFileBytes(arguments);
    EXPECT_NE(line.find("-dsc=false"), std::string::npos) << line;
    EXPECT_NE(line.find("-ssc=false"), std::string::npos) << line;
    EXPECT_EQ(starts, 1) << "-launch starts the product";
}

// Every way a passive run ends without installing: no box, no question, the
// reason on the progress page, then the window closes by itself.
TEST_F(MainWindowTest, APassiveRunEndsEveryFailureWithoutABox)
{
    TempDir temp;
    const struct {
        const char* name;
        TestDownloader::Script script;
        uint64_t freeBytes;
        bool installedAndRunning;
        ReportKind kind;
        const wchar_t* text;
    } cases[] = {
        {"download", TestDownloader::Script::Fail, 100 * kGiB, false, ReportKind::Failed,
         L"当前网络环境较差，请在网络通畅时进行重试"},
        {"disk space", TestDownloader::Script::Succeed, kGiB - 1, false, ReportKind::Refused,
         L"当前磁盘剩余空间低于1GB，请修改安装路径"},
        // In one line: the progress label shows no line break.
        {"running over an installation", TestDownloader::Script::Succeed, 100 * kGiB, true, ReportKind::Refused,
         L"安装程序检测到Sorvane正在运行，请退出程序后再安装"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_Boxes.clear();
        m_Reports.clear();
        m_Scripts.SetCurrent(c.script);
        m_FreeBytes = c.freeBytes;
        m_Running.clear();
        ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\KoRunSoft\\Quillon");
        if (c.installedAndRunning) {
            ASSERT_TRUE(Utils::WriteUserValue(CInstallRecords::kRegistryKey, L"InstallPath", temp.Path()));
            m_Running = {L"Quillon.exe"};
        }
        m_Options.passive = true;
        m_Options.instDir = temp.Path();
        m_Options.passiveCloseDelay = std::chrono::milliseconds(500);
        CMainWnd& window = Open();
        ASSERT_TRUE(PumpUntil([&] { return !m_Reports.empty() && Ends(m_Reports.back().kind); }, 20000));
        Pump();
        EXPECT_EQ(m_Reports.back().kind, c.kind);
        if (!Closed()) {
            EXPECT_EQ(window.CurrentPage(), CMainWnd::kProgressPage);
            EXPECT_EQ(ProgressText(), c.text);
        }
        EXPECT_TRUE(PumpUntil([&] { return Closed(); }, 5000)) << "the window stays";
        EXPECT_TRUE(m_Boxes.empty()) << m_Boxes.front().file;
        m_Window.reset();
    }
}

// Start-up's deferred work begins once, when the first frame is on the
// screen; the custom page's folder is filled in when the page first shows
// and keeps what the user typed after that.
TEST_F(MainWindowTest, DeferredStartUpWorkFollowsTheFirstFrame)
{
    struct Call {
        bool visible;
        bool nothingLeftToPaint;
    };
    std::vector<Call> calls;
    CMainWnd::Services services = Services();
    services.firstFramePainted = [&] {
        RECT dirty{};
        calls.push_back({::IsWindowVisible(Hwnd()) != FALSE, ::GetUpdateRect(Hwnd(), &dirty, FALSE) == FALSE});
    };
    m_Window = std::make_unique<CMainWnd>(m_Options, std::move(services));
    ASSERT_NE(m_Window->Create(nullptr, L"Sorvane", 0x10CF0000, 0, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT),
              nullptr);
    Pump();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].visible);
    EXPECT_TRUE(calls[0].nothingLeftToPaint);
    ::InvalidateRect(Hwnd(), nullptr, FALSE);
    ::UpdateWindow(Hwnd());
    Pump();
    EXPECT_EQ(calls.size(), 1u) << "begun again by a later frame";

    Click(L"customeBtn");
    ASSERT_EQ(m_Window->CurrentPage(), CMainWnd::kCustomPage);
    EXPECT_EQ(Find(L"installDirEdit")->GetText(), m_Window->Session().DefaultDirectory());
    Find(L"installDirEdit")->SetText(L"D:\\Elsewhere");
    Click(L"backBtn");
    ASSERT_EQ(m_Window->CurrentPage(), CMainWnd::kWelcomePage);
    Click(L"customeBtn");
    EXPECT_EQ(Find(L"installDirEdit")->GetText(), L"D:\\Elsewhere");
}

// A window run takes -instdir and -noshortcuts as the custom page's first
// choices, and still asks nothing before the user does.
TEST_F(MainWindowTest, TheCommandLinePrefillsTheCustomPage)
{
    TempDir temp;
    const std::wstring arguments = temp / L"arguments.txt";
    EnvScope demo(L"QUILLON_DEMO_PACKAGE", L"cmdline=" + arguments);
    m_Options.instDir = temp.Path();
    m_Options.noShortcuts = true;
    CMainWnd& window = Open();
    EXPECT_EQ(window.CurrentPage(), CMainWnd::kWelcomePage);
    Click(L"customeBtn");
    ASSERT_EQ(window.CurrentPage(), CMainWnd::kCustomPage);
    EXPECT_EQ(Find(L"installDirEdit")->GetText(), temp.Path());
    EXPECT_FALSE(static_cast<COptionUI*>(Find(L"createDSCb"))->IsSelected());
    EXPECT_FALSE(static_cast<COptionUI*>(Find(L"createQSCb"))->IsSelected());
    Click(L"customeInstallBtn");
    ASSERT_TRUE(PumpUntil([&] { return window.CurrentPage() == CMainWnd::kFinishedPage; }, 20000));
    EXPECT_TRUE(Utils::FileExists(temp.Path() + L"\\Quillon\\Quillon.exe"));
    const std::string line = QuillonTest::ReadFileBytes(arguments);
    EXPECT_NE(line.find("-dsc=false"), std::string::npos) << line;
}
