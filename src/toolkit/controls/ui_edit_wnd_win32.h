#pragma once

#include <windows.h>

#include "toolkit/core/ui_geometry.h"
#include "toolkit/render/ui_gdi_win32.h"

class CEditUI;
class CWindowHostUI;

// The system edit window that CEditUI shows while it has the keyboard focus.
// It closes itself when it loses the focus and frees itself after its last
// message, never while one of its own handlers is still running.
class CEditWnd {
public:
    static constexpr const wchar_t* kClassName = L"EditWnd";
    static constexpr const wchar_t* kSuperClassName = L"Edit";

    // Creates the window as a child of the host window; null on failure (the
    // object is then gone already).
    static CEditWnd* Create(CEditUI* owner, CWindowHostUI* host, const UiRect& rect, DWORD style);

    HWND GetHWND() const { return m_Hwnd; }
    void SetInitialised() { m_Initialised = true; }
    // Cuts the tie to the owner that is going away: from now on the window
    // only closes, touching neither the owner nor its host.
    void Detach();

    // Windows of this class alive in the process (for tests and diagnostics).
    static int LiveCount();

private:
    CEditWnd(CEditUI* owner, CWindowHostUI* host);
    ~CEditWnd();

    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT CallSuper(UINT msg, WPARAM wParam, LPARAM lParam);
    void OnFinalMessage(HWND hwnd);
    void InvalidateHostOverWindow();

    CEditUI* m_Owner;
    CWindowHostUI* m_Host;
    HWND m_Hwnd = nullptr;
    UiGdiBrush m_Brush;
    bool m_SolidBrush = false;
    bool m_Initialised = false;
    bool m_CaretShown = false;
    int m_Depth = 0;       // handlers of this window on the stack
    bool m_Final = false;  // the last message has been seen
    bool* m_Deleted = nullptr;
};
