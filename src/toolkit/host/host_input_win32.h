#pragma once

#include <windows.h>

#include <vector>

#include "toolkit/core/ui_geometry.h"
#include "toolkit/host/host_tooltip_win32.h"

class CControlUI;
class CWindowHostUI;

// The mouse and keyboard of one window host: turns the window's input
// messages into events for the control under the mouse, the pressed one or
// the focused one, and keeps which control the mouse is over, which one a
// button went down on, the mouse capture and the tooltip.
class CHostInput {
public:
    // Part of host, which owns it and outlives it.
    explicit CHostInput(CWindowHostUI& host) : m_Host(host), m_Tooltip(host) {}
    CHostInput(const CHostInput&) = delete;
    CHostInput& operator=(const CHostInput&) = delete;

    // Notes where the mouse is from a mouse message (client coordinates, or
    // screen ones for the wheel and the context menu); other messages leave
    // it as it is.
    void NoteMousePosition(UINT msg, LPARAM lParam);
    // Handles an input message of the host's window (mouse, keys, the loss
    // of the keyboard focus to a native child); true when the message is
    // done with and the window's default handling must not see it.
    bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    // Handles a message before it is translated and dispatched: Tab moves
    // the focus, Alt with a key reaches the focused control or triggers the
    // control whose shortcut it is. True when the message is used up.
    bool PreTranslate(UINT msg, WPARAM wParam, LPARAM lParam);

    // The mouse position of the last mouse message ({-1, -1} before one).
    UiPoint MousePosition() const { return m_LastMouse; }
    // The control the mouse is over (null when none of the host's).
    CControlUI* Hover() const { return m_Hover; }
    // Captures the mouse for the host's window until ReleaseCapture, so the
    // pressed control hears of the release wherever it happens.
    void SetCapture();
    void ReleaseCapture();
    bool IsCaptured() const { return m_Captured; }

    // Controls told when the mouse leaves the hovered control, as well as it.
    bool AddLeaveListener(CControlUI* control);
    bool RemoveLeaveListener(CControlUI* control);

    // The window is closing: the hovered control gets its MouseLeave and a
    // pressed one its ButtonUp.
    void EndForClose();
    // A new tree: no control is hovered, pressed or holds a key down.
    void Reset();
    // Called when control goes: nothing here points at it any more (a
    // pressed control gives the capture back).
    void Forget(CControlUI* control);
    // The tooltip the hovered controls show.
    CHostTooltip& Tooltip() { return m_Tooltip; }

private:
    void OnMouseMove();
    void MoveHover(CControlUI* hit);
    bool OnButtonDown(UINT msg, WPARAM wParam, LPARAM lParam);
    void OnButtonUp(WPARAM wParam, LPARAM lParam);
    void OnRightButtonDown(WPARAM wParam, LPARAM lParam);
    void OnContextMenu(WPARAM wParam);
    void OnMouseWheel(WPARAM wParam, LPARAM lParam);
    bool OnSetCursor(WPARAM wParam, LPARAM lParam);
    void OnMouseHover(WPARAM wParam, LPARAM lParam);
    void OnMouseLeave();
    void OnKey(UINT msg, WPARAM wParam, LPARAM lParam);
    void OnKillFocus(HWND gaining);
    bool OnTab();
    bool OnShortcut(wchar_t ch);
    // The host's control at pt (null when it is another host's).
    CControlUI* HitControl(UiPoint pt) const;

    CWindowHostUI& m_Host;
    CHostTooltip m_Tooltip;
    CControlUI* m_Hover = nullptr;
    CControlUI* m_Pressed = nullptr;
    CControlUI* m_KeyDown = nullptr;
    UiPoint m_LastMouse{-1, -1};
    bool m_MouseTracking = false;
    bool m_Captured = false;
    std::vector<CControlUI*> m_LeaveList;
};
