/*
 * Creates a borderless popup window sized to a given client area and routes its messages to a
 * CWindowHostUI, so tests can post input, pump messages and read back painted pixels. The
 * constructor registers the window class, creates the window with a pointer to itself and then
 * initialises the host. Proc forwards messages to the host only once creation has returned. Paint
 * forces a WM_PAINT right away, and PumpUntil drives the loop that delivers posted messages.
 */
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>

#include "toolkit/core/ui_png.h"
#include "toolkit/host/ui_window_host_win32.h"

namespace ToolkitTest {

// A hidden top-level window whose messages go through a CWindowHostUI, as
// the window base does it.
class HostWindow {
public:
    explicit HostWindow(int width = 200, int height = 100)
    {
        static const wchar_t* kClass = L"QuillonToolkitTestWnd";
        // The lambda runs once per process, so each later HostWindow reuses the class; the
        // registration result is not acted on.
        static bool registered = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = &HostWindow::Proc;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.lpszClassName = kClass;
            wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
            wc.style = CS_DBLCLKS;
            return RegisterClassW(&wc) != 0;
        }();
        (void)registered;
        RECT rc{0, 0, width, height};
        // Turns the wanted client size into the outer window size; with WS_POPUP and no border the
        // default rectangle stays 200 by 100.
        AdjustWindowRect(&rc, WS_POPUP, FALSE);
        // Passing this lets Proc find it as lpCreateParams at WM_NCCREATE; window stays null until
        // this call returns, so messages sent during creation go to DefWindowProcW.
        window = CreateWindowExW(0, kClass, L"test", WS_POPUP, 0, 0, rc.right - rc.left, rc.bottom - rc.top, nullptr,
                                 nullptr, GetModuleHandleW(nullptr), this);
        host.Init(window, L"test");
        // Hidden windows get no update region, so they would never paint.
        ShowWindow(window, SW_SHOWNOACTIVATE);
    }
    ~HostWindow()
    {
        if (window) {
            DestroyWindow(window);
        }
    }

    // Lays out and paints now (a WM_PAINT with the whole client invalid).
    void Paint()
    {
        host.Invalidate();
        UpdateWindow(window);
    }

    uint32_t Pixel(int x, int y) const
    {
        const UiBitmap& b = host.GetOffscreen();
        // Coordinates past the right or bottom edge, or a bitmap with no pixels yet, give a value
        // whose top byte is set, which no masked pixel below can equal.
        if (!b.pixels || x >= b.width || y >= b.height) {
            return 0xDEADBEEFu;  // nothing painted
        }
        // Rows are width pixels apart; the mask drops the top byte so comparisons ignore it.
        return b.pixels[static_cast<size_t>(y) * b.width + x] & 0xFFFFFF;
    }

    // Runs the message loop until done() or the time is up.
    bool PumpUntil(const std::function<bool()>& done, int milliseconds = 2000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        // done() is checked before every wait and the wait ends after 5 ms at most, so a condition
        // met by a dispatched message is seen promptly; false means only that time ran out.
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                // Messages that the host's TranslateMessage does not claim get the standard
                // translate and dispatch.
                if (!CWindowHostUI::TranslateMessage(&msg)) {
                    ::TranslateMessage(&msg);
                    DispatchMessageW(&msg);
                }
            }
            if (!done()) {
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
            }
        }
        return true;
    }
    void Pump()
    {
        // The condition never holds, so this always runs the full 50 ms and delivers whatever is
        // queued meanwhile.
        PumpUntil([] { return false; }, 50);
    }

    // MAKELPARAM puts x in the low word and y in the high word, the layout mouse messages use.
    void Post(UINT msg, WPARAM wParam, int x, int y) { PostMessageW(window, msg, wParam, MAKELPARAM(x, y)); }

    HWND window = nullptr;
    CWindowHostUI host;

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        if (msg == WM_NCCREATE) {
            auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
        }
        // Messages before WM_NCCREATE find no pointer yet and fall through to DefWindowProcW.
        auto* self = reinterpret_cast<HostWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (self && self->window == hwnd) {
            LRESULT result = 0;
            if (self->host.MessageHandler(msg, wParam, lParam, result)) {
                return result;
            }
        }
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
};

// Writes straight ARGB pixels as a PNG file and returns its path.
inline std::wstring WritePng(const std::wstring& path, const uint32_t* pixels, int width, int height)
{
    const auto bytes = UiPng::Encode(pixels, width, height);
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return path;
}

}  // namespace ToolkitTest
