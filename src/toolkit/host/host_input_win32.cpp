/*
 * Turns the host window's mouse and keyboard messages into events for controls. The host calls
 * NoteMousePosition before HandleMessage for each message, so most handlers read m_LastMouse
 * instead of lParam. m_Hover follows the control under the mouse except while the mouse is
 * captured. m_Pressed receives move, release and context-menu events after a button goes down on
 * it. m_KeyDown gets the KeyUp matching its KeyDown even if focus has moved. PreTranslate runs
 * before dispatch for Tab, Alt keys and shortcuts, and Forget must be called for a control that
 * goes, so that none of these pointers is left pointing at it.
 */
#include "toolkit/host/host_input_win32.h"

#include <windowsx.h>

#include <algorithm>
#include <cwctype>

#include "toolkit/host/host_list.h"
#include "toolkit/host/ui_window_host_win32.h"

namespace {

// Carries the upper-cased character into the SearchTree callback through its void* argument.
struct ShortcutSearch {
    wchar_t ch;
};

// SearchTree callback: invisible controls never match, and a control whose shortcut is 0 never
// matches either, even for a character that upper-cases to 0.
CControlUI* FindControlFromShortcut(CControlUI* control, void* data)
{
    if (!control->IsVisible()) {
        return nullptr;
    }
    const wchar_t want = static_cast<ShortcutSearch*>(data)->ch;
    return towupper(control->GetShortcut()) == want && control->GetShortcut() != 0 ? control : nullptr;
}

// GetKeyState is negative while a key is down; Ctrl+Shift held gives kUiKeyControl | kUiKeyShift.
WORD KeyState()
{
    WORD state = 0;
    if (GetKeyState(VK_CONTROL) < 0) {
        state |= kUiKeyControl;
    }
    if (GetKeyState(VK_RBUTTON) < 0) {
        state |= kUiKeyRButton;
    }
    if (GetKeyState(VK_LBUTTON) < 0) {
        state |= kUiKeyLButton;
    }
    if (GetKeyState(VK_SHIFT) < 0) {
        state |= kUiKeyShift;
    }
    if (GetKeyState(VK_MENU) < 0) {
        state |= kUiKeyAlt;
    }
    return state;
}

// GET_X_LPARAM keeps the sign, so a captured mouse left of or above the window gives negative
// coordinates rather than large positive ones.
UiPoint PointFrom(LPARAM lParam)
{
    return {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
}

}  // namespace

void CHostInput::NoteMousePosition(UINT msg, LPARAM lParam)
{
    switch (msg) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
        m_LastMouse = PointFrom(lParam);
        break;
    case WM_CONTEXTMENU:
    // These two messages carry screen coordinates, so they are converted to client ones to match
    // the others.
    case WM_MOUSEWHEEL: {
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ScreenToClient(m_Host.GetPaintWindow(), &pt);
        m_LastMouse = {pt.x, pt.y};
        break;
    }
    default:
        break;
    }
}

// Returns true only for a hover and for a cursor set by a control. Every other message,
// button-down included (OnButtonDown returns false on every path), still reaches the default
// handling.
bool CHostInput::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_MOUSEMOVE:
        OnMouseMove();
        return false;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        return OnButtonDown(msg, wParam, lParam);
    case WM_LBUTTONUP:
        OnButtonUp(wParam, lParam);
        return false;
    case WM_RBUTTONDOWN:
        OnRightButtonDown(wParam, lParam);
        return false;
    case WM_CONTEXTMENU:
        OnContextMenu(wParam);
        return false;
    case WM_MOUSEWHEEL:
        OnMouseWheel(wParam, lParam);
        return false;
    case WM_SETCURSOR:
        return OnSetCursor(wParam, lParam);
    case WM_MOUSEHOVER:
        OnMouseHover(wParam, lParam);
        return true;
    case WM_MOUSELEAVE:
        OnMouseLeave();
        return false;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
        OnKey(msg, wParam, lParam);
        return false;
    case WM_KILLFOCUS:
        // For WM_KILLFOCUS, wParam is the window gaining the focus, which may be null.
        OnKillFocus(reinterpret_cast<HWND>(wParam));
        return false;
    default:
        return false;
    }
}

// A hit owned by another manager counts as no hit, so only this host's controls get hover, press
// and wheel events.
CControlUI* CHostInput::HitControl(UiPoint pt) const
{
    CControlUI* hit = m_Host.FindControl(pt);
    return hit && hit->GetManager() == &m_Host ? hit : nullptr;
}

void CHostInput::OnMouseMove()
{
    if (!m_MouseTracking) {
        // A TrackMouseEvent request ends after one hover or leave message, so OnMouseHover and
        // OnMouseLeave clear m_MouseTracking and the next move asks again; the hover delay comes
        // from the tooltip.
        TRACKMOUSEEVENT tme{sizeof tme, TME_HOVER | TME_LEAVE, m_Host.GetPaintWindow(), m_Tooltip.HoverTime()};
        TrackMouseEvent(&tme);
        m_MouseTracking = true;
    }
    // While captured, the hover stays where it was, so dragging across other controls sends them
    // no enter or leave.
    if (!m_Captured) {
        MoveHover(HitControl(m_LastMouse));
    }
    // The pressed control gets the move instead of the hovered one, so a drag keeps reporting to
    // where it started.
    if (m_Pressed) {
        m_Host.SendEvent(m_Pressed, UiEv::MouseMove, 0, 0, KeyState());
    } else if (m_Hover) {
        m_Host.SendEvent(m_Hover, UiEv::MouseMove, 0, 0, KeyState());
    }
}

void CHostInput::MoveHover(CControlUI* hit)
{
    if (hit != m_Hover && m_Hover) {
        // The leave listeners hear of it first; one that stops listening
        // meanwhile is not told.
        CControlUI* previous = m_Hover;
        // A copy is iterated because a listener's handler may add or remove listeners; the find
        // below skips any that were removed meanwhile.
        const auto leaveList = m_LeaveList;
        for (CControlUI* c : leaveList) {
            if (std::find(m_LeaveList.begin(), m_LeaveList.end(), c) != m_LeaveList.end()) {
                m_Host.SendEvent(c, UiEv::MouseLeave, 0, 0, 0, 0, previous);
            }
        }
        // If m_Hover changed during the listeners' events (Forget clears it), the previous control
        // gets no MouseLeave of its own.
        if (m_Hover == previous) {
            m_Host.SendEvent(previous, UiEv::MouseLeave);
        }
        m_Tooltip.Hide();
        m_Hover = nullptr;
    }
    // The enter comes after the leaves, so the order is listeners, then the old control, then the
    // new one.
    if (hit && hit != m_Hover) {
        m_Host.SendEvent(hit, UiEv::MouseEnter);
        m_Hover = hit;
    }
}

bool CHostInput::OnButtonDown(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!m_Host.IsNoActivate()) {
        ::SetFocus(m_Host.GetPaintWindow());
    }
    CControlUI* hit = HitControl(m_LastMouse);
    if (!hit) {
        return false;
    }
    // Pressed, focused and captured before the event goes out, so the handler already sees itself
    // focused and holding the capture.
    m_Pressed = hit;
    m_Host.SetFocus(hit);
    SetCapture();
    // WM_LBUTTONDBLCLK becomes DblClick instead of ButtonDown; the button message's modifier flags
    // are passed as the key state.
    m_Host.SendEvent(hit, msg == WM_LBUTTONDOWN ? UiEv::ButtonDown : UiEv::DblClick, wParam, lParam,
                     static_cast<WORD>(wParam));
    return false;
}

void CHostInput::OnButtonUp(WPARAM wParam, LPARAM lParam)
{
    // A release with no recorded press, such as one that went down outside, is ignored and the
    // capture is left alone.
    if (!m_Pressed) {
        return;
    }
    ReleaseCapture();
    CControlUI* pressed = m_Pressed;
    // Cleared before the event, so a handler that presses again or calls Forget finds a consistent
    // state.
    m_Pressed = nullptr;
    m_Host.SendEvent(pressed, UiEv::ButtonUp, wParam, lParam, static_cast<WORD>(wParam));
}

void CHostInput::OnRightButtonDown(WPARAM wParam, LPARAM lParam)
{
    if (!m_Host.IsNoActivate()) {
        ::SetFocus(m_Host.GetPaintWindow());
    }
    CControlUI* hit = HitControl(m_LastMouse);
    if (!hit) {
        return;
    }
    m_Host.SetFocus(hit);
    m_Host.SendEvent(hit, UiEv::RButtonDown, wParam, lParam, static_cast<WORD>(wParam));
    // No capture for the right button, and m_Pressed is set after the event, so a following
    // WM_CONTEXTMENU reaches the same control.
    m_Pressed = hit;
}

void CHostInput::OnContextMenu(WPARAM wParam)
{
    // A context menu reaches only a pressed control; with none pressed, it is dropped. lParam
    // carries the control pointer, not the position.
    if (m_Pressed) {
        CControlUI* pressed = m_Pressed;
        m_Pressed = nullptr;
        m_Host.SendEvent(pressed, UiEv::ContextMenu, wParam, reinterpret_cast<LPARAM>(pressed));
    }
}

void CHostInput::OnMouseWheel(WPARAM wParam, LPARAM lParam)
{
    CControlUI* hit = HitControl(m_LastMouse);
    if (!hit) {
        return;
    }
    const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
    // Direction only: a delta of -120 (toward the user) sends 1, and any positive delta sends 0.
    m_Host.SendEvent(hit, UiEv::ScrollWheel, delta < 0 ? 1 : 0, lParam);
    // A synthetic move at the same client point makes OnMouseMove recompute the hover over
    // whatever scrolled under the mouse.
    SendMessageW(m_Host.GetPaintWindow(), WM_MOUSEMOVE, 0, MAKELPARAM(m_LastMouse.x, m_LastMouse.y));
}

bool CHostInput::OnSetCursor(WPARAM wParam, LPARAM lParam)
{
    // Only the client area is handled here; cursors over the frame stay with the default handling.
    if (LOWORD(lParam) != HTCLIENT) {
        return false;
    }
    if (m_Captured) {
        return true;
    }
    POINT pt{};
    GetCursorPos(&pt);
    ScreenToClient(m_Host.GetPaintWindow(), &pt);
    // FindControl is used directly rather than HitControl, so any control found under the cursor
    // with the flag may set it.
    CControlUI* hit = m_Host.FindControl(UiPoint{pt.x, pt.y});
    if (!hit || (hit->GetControlFlags() & kUiFlagSetCursor) == 0) {
        return false;
    }
    m_Host.SendEvent(hit, UiEv::SetCursor, wParam, lParam);
    return true;
}

void CHostInput::OnMouseHover(WPARAM wParam, LPARAM lParam)
{
    // The hover message ends the tracking request; clearing the flag lets the next move renew it.
    m_MouseTracking = false;
    CControlUI* hit = m_Host.FindControl(PointFrom(lParam));
    if (!hit) {
        return;
    }
    if (m_Hover) {
        m_Host.SendEvent(m_Hover, UiEv::MouseHover, wParam, lParam);
    }
    // The tooltip goes to the control at the hover point, which may differ from m_Hover while the
    // mouse is captured.
    m_Tooltip.Show(hit);
}

void CHostInput::OnMouseLeave()
{
    m_Tooltip.Hide();
    if (m_MouseTracking) {
        // Left for the window's frame or another window, or only for a moment
        // (a native child): a move to where the mouse is now, or to nowhere.
        HWND window = m_Host.GetPaintWindow();
        POINT pt{};
        GetCursorPos(&pt);
        // WM_NCHITTEST takes screen coordinates, so the hit test runs before the point is
        // converted.
        const LRESULT area = SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
        ScreenToClient(window, &pt);
        // A mouse still in the client area of the active, unminimised window gets a move to its
        // point. Otherwise the move goes to (-1, -1), a point outside the client area.
        if (!IsIconic(window) && GetActiveWindow() == window && area == HTCLIENT) {
            SendMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(pt.x, pt.y));
        } else {
            SendMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(-1, -1));
        }
    }
    // Cleared on both paths, so the next real move starts a new tracking request.
    m_MouseTracking = false;
}

void CHostInput::OnKey(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Truncated from wParam: a virtual-key code for key down and up, a character for WM_CHAR.
    const auto ch = static_cast<wchar_t>(wParam);
    CControlUI* focus = m_Host.GetFocus();
    if (msg == WM_KEYDOWN && focus) {
        m_KeyDown = focus;
        m_Host.SendEvent(focus, UiEv::KeyDown, wParam, lParam, KeyState(), ch);
    } else if (msg == WM_KEYUP && m_KeyDown) {
        CControlUI* control = m_KeyDown;
        m_KeyDown = nullptr;
        m_Host.SendEvent(control, UiEv::KeyUp, wParam, lParam, KeyState(), ch);
    } else if (msg == WM_CHAR && focus) {
        m_Host.SendEvent(focus, UiEv::Char, wParam, lParam, KeyState(), ch);
    }
}

void CHostInput::OnKillFocus(HWND gaining)
{
    // A native child taking the keyboard focus takes it for its control.
    if (CControlUI* control = m_Host.FindNativeWindowControl(gaining)) {
        // Passes false, unlike the other SetFocus calls in this file, so the control takes the
        // focus while the native child keeps the keyboard.
        m_Host.SetFocus(control, false);
    }
}

bool CHostInput::PreTranslate(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_KEYDOWN:
        // Tab is used up only when OnTab moves the focus; other keys go on to normal dispatch.
        return wParam == VK_TAB && OnTab();
    case WM_SYSKEYDOWN:
        // Alt-key downs are forwarded to the focused control but never used up, so normal
        // processing still sees them.
        if (CControlUI* focus = m_Host.GetFocus()) {
            m_Host.SendEvent(focus, UiEv::SysKey, wParam, lParam, KeyState(), static_cast<wchar_t>(wParam));
        }
        return false;
    case WM_SYSCHAR:
        // Used up only when a control with that shortcut is found.
        return OnShortcut(static_cast<wchar_t>(wParam));
    default:
        return false;
    }
}

bool CHostInput::OnTab()
{
    // A rich edit that asks for Tab keeps it.
    CControlUI* focus = m_Host.GetFocus();
    if (focus && focus->IsVisible() && focus->IsEnabled() &&
        focus->ClassTag().find(L"RichEdit") != std::wstring::npos && focus->GetCustomAttribute(L"wanttab") == L"true") {
        return false;
    }
    // GetKeyState >= 0 means Shift is up, so true moves forward and Shift+Tab moves back.
    m_Host.SetNextTabControl(GetKeyState(VK_SHIFT) >= 0);
    return true;
}

bool CHostInput::OnShortcut(wchar_t ch)
{
    CControlUI* root = m_Host.GetRoot();
    if (!root) {
        return false;
    }
    // Both sides are upper-cased, so Alt+a and Alt+A both match a shortcut of 'A'.
    ShortcutSearch search{static_cast<wchar_t>(towupper(ch))};
    CControlUI* control =
        root->SearchTree(FindControlFromShortcut, &search, kUiFindEnabled | kUiFindMeFirst | kUiFindTopFirst);
    if (!control) {
        return false;
    }
    // Focus first, then trigger, so the triggered control's handlers see it focused.
    control->SetFocus();
    control->Trigger();
    return true;
}

void CHostInput::SetCapture()
{
    if (HWND window = m_Host.GetPaintWindow()) {
        ::SetCapture(window);
    }
    // Set even without a window, so IsCaptured reports true until ReleaseCapture.
    m_Captured = true;
}

void CHostInput::ReleaseCapture()
{
    ::ReleaseCapture();
    m_Captured = false;
}

bool CHostInput::AddLeaveListener(CControlUI* control)
{
    return UiHostList::AddUnique(m_LeaveList, control);
}

bool CHostInput::RemoveLeaveListener(CControlUI* control)
{
    return UiHostList::RemoveFirst(m_LeaveList, control);
}

// Events carry no wParam or lParam; the pointers are left as they are.
void CHostInput::EndForClose()
{
    if (m_Hover) {
        m_Host.SendEvent(m_Hover, UiEv::MouseLeave);
    }
    if (m_Pressed) {
        m_Host.SendEvent(m_Pressed, UiEv::ButtonUp);
    }
}

// No events are sent, and the capture and leave listeners are left untouched.
void CHostInput::Reset()
{
    m_Hover = nullptr;
    m_Pressed = nullptr;
    m_KeyDown = nullptr;
}

void CHostInput::Forget(CControlUI* control)
{
    if (control == m_Hover) {
        m_Hover = nullptr;
    }
    if (control == m_Pressed) {
        m_Pressed = nullptr;
        if (m_Captured) {
            // Every entry of the control is removed, not just the first.
            ReleaseCapture();  // nobody is left to receive the release
        }
    }
    if (control == m_KeyDown) {
        m_KeyDown = nullptr;
    }
    UiHostList::RemoveAll(m_LeaveList, control);
}
