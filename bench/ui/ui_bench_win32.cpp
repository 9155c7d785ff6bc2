// quillon-ui-bench: what the installer's windows cost, measured in-process
// under the same Wine the tests use.
//
//   quillon-ui-bench [--installer PATH] [--rounds N]
//
// Prints one line per measurement with the median and the best of N rounds:
//   shadow update     600x400 owner: spans, kernel, spreading, filling and the
//                     layered-window update
//   message box       create, build from the embedded archive, first paint,
//                     destroy (the first, cold one is printed apart)
//   main repaint      a full repaint of the main window
//   window thread     CPU time of the window thread for 5 s of the progress
//                     page: its animation running and 10 progress reports a
//                     second, then each of the two alone, and the animation
//                     with every frame painted instead of kept (the reference)
//   start to paint    the installer from process creation to its first
//                     painted main window, beside "cmd /c exit" run the same way
//                     and a bare window (quillon-bare-window: one window, one
//                     line of CJK text) timed as the installer is
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "toolkit/controls/ui_tab_layout_win32.h"
#include "toolkit/host/ui_window_host_win32.h"
#include "toolkit/markup/skin_context_win32.h"
#include "toolkit/markup/skin_source.h"
#include "ui/main_wnd_win32.h"
#include "ui/message_box_wnd_win32.h"
#include "ui/sequence_label_win32.h"
#include "ui/shadow_pixels.h"
#include "ui/skin/skin_resource_ids.h"
#include "ui/wnd_shadow_win32.h"

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

struct Stats {
    double median = 0;
    double best = 0;
};

Stats Summarise(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return {samples[samples.size() / 2], samples.front()};
}

void Report(const char* what, const Stats& s, const char* unit = "ms")
{
    std::printf("%-34s median %8.3f %s   best %8.3f %s\n", what, s.median, unit, s.best, unit);
    std::fflush(stdout);
}

void Pump()
{
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (!CWindowHostUI::TranslateMessage(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
}

HWND PlainOwner(int width, int height)
{
    static const bool registered = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"QuillonBenchOwner";
        return ::RegisterClassW(&wc) != 0;
    }();
    (void)registered;
    HWND owner = ::CreateWindowExW(0, L"QuillonBenchOwner", L"owner", WS_POPUP | WS_VISIBLE, 100, 80, width, height,
                                   nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    ::SetWindowRgn(owner, ::CreateRoundRectRgn(0, 0, width + 1, height + 1, 2, 2), FALSE);
    return owner;
}

void BenchShadow(int rounds)
{
    HWND owner = PlainOwner(600, 400);
    {
        CWndShadow shadow;
        shadow.SetSize(6);
        shadow.SetSharpness(10);
        shadow.SetDarkness(20);
        shadow.SetPosition(1, 1);
        shadow.SetColor(0x26003B76u);
        shadow.Create(owner);
        std::vector<double> samples;
        for (int i = 0; i < rounds; ++i) {
            const auto begin = Clock::now();
            shadow.Update(owner);
            samples.push_back(Milliseconds(Clock::now() - begin));
        }
        Report("shadow update (600x400)", Summarise(samples));

        // Its parts: the outline from the region, and the pixels alone.
        ShadowParams params = shadow.GetParams();
        HRGN region = ::CreateRectRgn(0, 0, 0, 0);
        ::GetWindowRgn(owner, region);
        std::vector<double> scans;
        std::vector<double> pixels;
        std::vector<ShadowSpan> spans;
        for (int i = 0; i < rounds; ++i) {
            auto begin = Clock::now();
            spans = ScanOwnerSpans(600, 400, [region](int x, int y) { return ::PtInRegion(region, x, y) != FALSE; });
            scans.push_back(Milliseconds(Clock::now() - begin));
            begin = Clock::now();
            const ShadowBitmap bitmap = ComputeShadowBitmap(params, 600, 400, spans);
            pixels.push_back(Milliseconds(Clock::now() - begin));
        }
        ::DeleteObject(region);
        Report("  of which: outline from the region", Summarise(scans));
        Report("  pixels alone, into a new buffer", Summarise(pixels));
    }
    ::DestroyWindow(owner);
    Pump();
}

void BenchMessageBox(int rounds)
{
    HWND owner = PlainOwner(600, 400);
    std::vector<double> samples;
    for (int i = 0; i <= rounds; ++i) {
        const auto begin = Clock::now();
        auto* box = new CMessageBoxWnd(TesselFrameRecord::ForSkinFile(L"MessageBox2Wnd.xml"));
        box->Create(owner, L"消息框", 0x10CF0000, 0);
        ::UpdateWindow(box->GetHWND());
        ::DestroyWindow(box->GetHWND());
        delete box;
        const double ms = Milliseconds(Clock::now() - begin);
        if (i == 0) {
            std::printf("%-34s %8.3f ms (opens the archive)\n", "message box, first", ms);
        } else {
            samples.push_back(ms);
        }
        Pump();
    }
    Report("message box create..destroy", Summarise(samples));
    ::DestroyWindow(owner);
    Pump();
}

CMainWnd::Services QuietServices()
{
    CMainWnd::Services services = CMainWnd::Services::System();
    services.messageBox = [](const std::wstring&, const wchar_t*, const wchar_t*, HWND) { return 1; };
    services.shellOpen = [](const std::wstring&, const std::wstring&, bool) {};
    return services;
}

void BenchMainWindow(int rounds)
{
    ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\KoRunSoft\\Quillon");
    CMainWnd window(CMainWnd::Options{}, QuietServices());
    if (!window.Create(nullptr, L"Sorvane", 0x10CF0000, 0, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                       CW_USEDEFAULT)) {
        std::printf("main window could not be created\n");
        return;
    }
    Pump();
    std::vector<double> samples;
    for (int i = 0; i < rounds; ++i) {
        const auto begin = Clock::now();
        window.GetHost().Invalidate();
        ::UpdateWindow(window.GetHWND());
        samples.push_back(Milliseconds(Clock::now() - begin));
    }
    Report("main window full repaint", Summarise(samples));

    // The progress page with its animation, and progress reports as the
    // downloaders send them (at most ten a second); then each alone.
    // The page is measured once its animation has gone round for a moment,
    // as a person watching it sees it: the first turn paints each frame and
    // keeps it. The reference is the same animation with every frame painted.
    auto* tab = static_cast<CTabLayoutUI*>(window.GetHost().FindControl(L"mainTabLt"));
    tab->SelectTab(CMainWnd::kProgressPage);
    auto* animation = static_cast<CSequenceLabelUI*>(window.GetHost().FindControl(L"progressAnLb"));
    const auto warmUpEnd = Clock::now() + std::chrono::milliseconds(1500);
    while (Clock::now() < warmUpEnd) {
        Pump();
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    struct Variant {
        const char* what;
        bool animate;
        bool report;
        bool keepFrames;
    };
    for (const Variant& v :
         {Variant{"window thread, progress page", true, true, true}, Variant{"  animation alone", true, false, true},
          Variant{"  progress reports alone", false, true, true},
          Variant{"  reference: every frame painted", true, false, false}}) {
        if (animation) {
            animation->SetKeepFrames(v.keepFrames);
            if (v.animate) {
                animation->Start();
            } else {
                animation->Stop();
            }
        }
        FILETIME created, exited, kernel0, user0, kernel1, user1;
        ::GetThreadTimes(::GetCurrentThread(), &created, &exited, &kernel0, &user0);
        const auto begin = Clock::now();
        // The reports come from another thread, as the downloaders' do; the
        // window thread sits in its message loop as the modal loop does.
        const DWORD windowThread = ::GetCurrentThreadId();
        std::thread reporter([&window, windowThread, report = v.report] {
            for (int i = 0; i < 50; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                if (report) {
                    // As the session's workers queue: the window's first attempt.
                    window.Session().Events().Push({EventCode::DownloadProgress, (i % 100) / 100.0, L"", 0});
                }
            }
            ::PostThreadMessageW(windowThread, WM_QUIT, 0, 0);
        });
        MSG msg;
        while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
            if (!CWindowHostUI::TranslateMessage(&msg)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            }
        }
        reporter.join();
        ::GetThreadTimes(::GetCurrentThread(), &created, &exited, &kernel1, &user1);
        auto ticks = [](const FILETIME& f) {
            return (static_cast<uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime;
        };
        const double busy =
            static_cast<double>((ticks(kernel1) - ticks(kernel0)) + (ticks(user1) - ticks(user0))) / 1e4;
        const double wall = Milliseconds(Clock::now() - begin);
        std::printf("%-34s %8.2f %% of a core\n", v.what, 100.0 * busy / wall);
        std::fflush(stdout);
    }
    ::DestroyWindow(window.GetHWND());
    Pump();
}

// Runs a command line and waits until done() or the process's end, whichever
// comes first, polling every millisecond. The process is left running for the
// caller, who gets its handle (null when it did not start).
struct Timed {
    double ms = -1;
    bool done = false;  // done() came true before the process ended
};
Timed TimeProcess(std::wstring line, const std::function<bool()>& done, HANDLE& process)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    process = nullptr;
    const auto begin = Clock::now();
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
        return {};
    }
    ::CloseHandle(info.hThread);
    process = info.hProcess;
    for (;;) {
        if (done()) {
            return {Milliseconds(Clock::now() - begin), true};
        }
        if (::WaitForSingleObject(info.hProcess, 1) != WAIT_TIMEOUT) {
            return {Milliseconds(Clock::now() - begin), false};
        }
    }
}

// The first visible window of class with nothing left to paint, or null.
HWND PaintedWindow(const wchar_t* windowClass, const wchar_t* title)
{
    HWND window = ::FindWindowW(windowClass, title);
    RECT dirty{};
    return window && ::IsWindowVisible(window) && !::GetUpdateRect(window, &dirty, FALSE) ? window : nullptr;
}

// Times line from its start to its first painted window of windowClass and
// closes it; the time is added to times when the window came.
struct StartCounts {
    int failed = 0;  // ended without showing its window (another installer held the name?)
    int forced = 0;  // did not close when asked
};
void TimeToFirstPaint(const std::wstring& line, const wchar_t* windowClass, const wchar_t* title,
                      std::vector<double>& times, StartCounts& counts)
{
    HANDLE process = nullptr;
    HWND shown = nullptr;
    const Timed run = TimeProcess(
        line, [&] { return (shown = PaintedWindow(windowClass, title)) != nullptr; }, process);
    if (run.done) {
        times.push_back(run.ms);
    } else {
        ++counts.failed;
    }
    if (process) {
        // The next round needs the single-instance name free.
        if (shown) {
            ::PostMessageW(shown, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        if (::WaitForSingleObject(process, 5000) == WAIT_TIMEOUT) {
            ++counts.forced;
            ::TerminateProcess(process, 1);
            ::WaitForSingleObject(process, 5000);
        }
        ::CloseHandle(process);
    }
}

void BenchStart(const std::wstring& installer, int rounds)
{
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring bare = self;
    bare = bare.substr(0, bare.find_last_of(L"\\/") + 1) + L"quillon-bare-window.exe";
    std::vector<double> floor;
    std::vector<double> window;
    std::vector<double> start;
    StartCounts bareCounts;
    StartCounts counts;
    for (int i = 0; i < rounds; ++i) {
        HANDLE process = nullptr;
        const Timed exited = TimeProcess(
            L"cmd.exe /c exit", [] { return false; }, process);
        if (process) {
            floor.push_back(exited.ms);
            ::CloseHandle(process);
        }
        TimeToFirstPaint(L"\"" + bare + L"\"", L"QuillonBareWindow", L"bare", window, bareCounts);
        ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\KoRunSoft\\Quillon");
        TimeToFirstPaint(L"\"" + installer + L"\" -isenableappanalytics=false", L"MainWnd", L"Sorvane", start, counts);
    }
    if (!floor.empty()) {
        Report("cmd /c exit (floor)", Summarise(floor));
    }
    if (!window.empty()) {
        Report("bare window start to first paint", Summarise(window));
    }
    if (!start.empty()) {
        Report("installer start to first paint", Summarise(start));
    }
    if (counts.failed > 0 || counts.forced > 0 || bareCounts.failed > 0) {
        std::printf(
            "installer start: of %d runs, %d showed no window and %d did not close when asked; "
            "the bare window failed %d times\n",
            rounds, counts.failed, counts.forced, bareCounts.failed);
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    std::wstring installer;
    int rounds = 50;
    for (int i = 1; i + 1 < argc; ++i) {
        const std::wstring arg = argv[i];
        if (arg == L"--installer") {
            installer = argv[++i];
        } else if (arg == L"--rounds") {
            rounds = std::max(1, _wtoi(argv[++i]));
        }
    }
    UiSkinContext::Set({.instance = ::GetModuleHandleW(nullptr),
                        .format = CSkinArchive::Format::SevenZip,
                        .archiveId = QUILLON_SKIN_ARCHIVE_ID});
    CWndShadow::Initialize(::GetModuleHandleW(nullptr));

    BenchShadow(rounds * 4);
    BenchMessageBox(rounds);
    BenchMainWindow(rounds * 4);
    if (!installer.empty()) {
        BenchStart(installer, std::max(3, rounds / 5));
    }
    return 0;
}
