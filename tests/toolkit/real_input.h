#pragma once

#include <windows.h>

#include <string>

#include "host_window.h"

namespace ToolkitTest {

// Input through the system's input queue: the cursor really moves and the
// messages arrive as they would from a user. Tests using it share one
// resource lock, as there is one cursor and one keyboard focus.
class RealInput {
public:
    // Puts the window at a spot of its own on top and in the foreground.
    static void Prepare(HostWindow& w, int x = 320, int y = 240)
    {
        RECT rc{};
        GetWindowRect(w.window, &rc);
        SetWindowPos(w.window, HWND_TOPMOST, x, y, rc.right - rc.left, rc.bottom - rc.top, SWP_SHOWWINDOW);
        SetForegroundWindow(w.window);
        SetActiveWindow(w.window);
        ::SetFocus(w.window);
        w.Pump();
    }

    // Moves the cursor to a client point of the window.
    static void MoveTo(HWND window, int x, int y)
    {
        POINT p{x, y};
        ClientToScreen(window, &p);
        const int cx = GetSystemMetrics(SM_CXSCREEN);
        const int cy = GetSystemMetrics(SM_CYSCREEN);
        INPUT in{};
        in.type = INPUT_MOUSE;
        in.mi.dx = static_cast<LONG>((p.x * 65536LL + cx / 2) / cx);
        in.mi.dy = static_cast<LONG>((p.y * 65536LL + cy / 2) / cy);
        in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
        SendInput(1, &in, sizeof in);
    }
    static void Button(bool down)
    {
        INPUT in{};
        in.type = INPUT_MOUSE;
        in.mi.dwFlags = down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
        SendInput(1, &in, sizeof in);
    }
    static void Click(HWND window, int x, int y)
    {
        MoveTo(window, x, y);
        Button(true);
        Button(false);
    }
    static void Key(WORD vk)
    {
        INPUT in[2]{};
        in[0].type = INPUT_KEYBOARD;
        in[0].ki.wVk = vk;
        in[1] = in[0];
        in[1].ki.dwFlags = KEYEVENTF_KEYUP;
        SendInput(2, in, sizeof in[0]);
    }
    // Letters and digits by their virtual keys (letters arrive in lower case).
    static void Type(const std::string& text)
    {
        for (char c : text) {
            Key(static_cast<WORD>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c));
        }
    }
    // The cursor's position in the window's client coordinates.
    static POINT CursorIn(HWND window)
    {
        POINT p{};
        GetCursorPos(&p);
        ScreenToClient(window, &p);
        return p;
    }
};

}  // namespace ToolkitTest
