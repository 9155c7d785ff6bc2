// The window host's focus, capture and input routing: the window messages
// become control events here.
#include "toolkit/host/ui_window_host_win32.h"

#include <windowsx.h>

#include <algorithm>
#include <cwctype>

#include "toolkit/host/host_shared_win32.h"

namespace {

using UiHostShared::AllHosts;

struct ShortcutSearch {
    wchar_t ch;
};

CControlUI* FindControlFromShortcut(CControlUI* control, void* data)
{
    if (!control->IsVisible()) {
        return nullptr;
    }
    const wchar_t want = static_cast<ShortcutSearch*>(data)->ch;
    return towupper(control->GetShortcut()) == want && control->GetShortcut() != 0 ? control : nullptr;
}

struct TabSearch {
    CControlUI* focus;
    CControlUI* last;
    bool forward;
    bool nextIsIt;
};

CControlUI* FindControlFromTab(CControlUI* control, void* data)
{
    auto* info = static_cast<TabSearch*>(data);
    if ((control->GetControlFlags() & kUiFlagTabStop) == 0) {
        return nullptr;
    }
    if (info->forward && info->nextIsIt) {
        return control;
    }
    if (info->focus == nullptr) {
        return control;
    }
    if (info->forward) {
        if (control == info->focus) {
            info->nextIsIt = true;
        }
    } else {
        if (control == info->focus) {
            return info->last;
        }
        info->last = control;
    }
    return nullptr;
}

}  // namespace

// Focus and capture.

void CWindowHostUI::SetFocus(CControlUI* control, bool focusWindow)
{
    if (focusWindow && m_Window && ::GetFocus() != m_Window && control != m_Focus && !m_NoActivate) {
        ::SetFocus(m_Window);
    }
    if (control == m_Focus) {
        return;
    }
    if (m_Focus) {
        CControlUI* old = m_Focus;
        SendEvent(old, UiEv::KillFocus, 0, 0, 0, 0, control);
        SendNotification(old, L"killfocus");
        m_Focus = nullptr;
    }
    if (control && control->GetManager() == this && control->IsVisible() && control->IsEnabled()) {
        m_Focus = control;
        SendEvent(control, UiEv::SetFocus);
        SendNotification(control, L"setfocus");
    }
}

void CWindowHostUI::SetFocusNeeded(CControlUI* control)
{
    if (m_Window) {
        ::SetFocus(m_Window);
    }
    SetFocus(control, false);
}

bool CWindowHostUI::SetNextTabControl(bool forward)
{
    if (!m_Root) {
        return false;
    }
    if (m_UpdateNeeded && forward && !m_Painting) {
        m_FocusNeeded = true;
        if (m_Window) {
            ::InvalidateRect(m_Window, nullptr, FALSE);
        }
        return true;
    }
    TabSearch info{m_Focus, nullptr, forward, false};
    CControlUI* next = m_Root->SearchTree(FindControlFromTab, &info, kUiFindVisible | kUiFindEnabled | kUiFindMeFirst);
    if (!next) {
        if (forward) {
            // Wrap once to the start.
            TabSearch first{nullptr, nullptr, true, false};
            next = m_Root->SearchTree(FindControlFromTab, &first, kUiFindVisible | kUiFindEnabled | kUiFindMeFirst);
        } else {
            // Going back from the first: the last tab stop.
            TabSearch last{reinterpret_cast<CControlUI*>(-1), nullptr, false, false};
            m_Root->SearchTree(FindControlFromTab, &last, kUiFindVisible | kUiFindEnabled | kUiFindMeFirst);
            next = last.last;
        }
    }
    if (next) {
        SetFocus(next, true);
    }
    m_FocusNeeded = false;
    return true;
}

void CWindowHostUI::SetCapture()
{
    if (m_Window) {
        ::SetCapture(m_Window);
    }
    m_Captured = true;
}

void CWindowHostUI::ReleaseCapture()
{
    ::ReleaseCapture();
    m_Captured = false;
}

// Input.

void CWindowHostUI::SendEvent(CControlUI* control, int kind, WPARAM wParam, LPARAM lParam, WORD keyState, wchar_t ch,
                              CControlUI* sender)
{
    if (!control) {
        return;
    }
    UiEvent event;
    event.kind = kind;
    event.sender = sender ? sender : control;
    event.timestamp = GetTickCount();
    event.ptMouse = m_LastMouse;
    event.chKey = ch;
    event.keyState = keyState;
    event.wParam = wParam;
    event.lParam = lParam;
    control->DispatchEvent(event);
}

namespace {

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

UiPoint PointFrom(LPARAM lParam)
{
    return {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
}

}  // namespace

CControlUI* CWindowHostUI::FindShortcut(wchar_t ch) const
{
    if (!m_Root) {
        return nullptr;
    }
    ShortcutSearch search{static_cast<wchar_t>(towupper(ch))};
    return m_Root->SearchTree(FindControlFromShortcut, &search, kUiFindEnabled | kUiFindMeFirst | kUiFindTopFirst);
}

bool CWindowHostUI::MessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    if (!m_Window) {
        return false;
    }
    result = 0;
    switch (msg) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
        m_LastMouse = PointFrom(lParam);
        break;
    case WM_CONTEXTMENU:
    case WM_MOUSEWHEEL: {
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ScreenToClient(m_Window, &pt);
        m_LastMouse = {pt.x, pt.y};
        break;
    }
    default:
        break;
    }
    const auto filters = m_MessageFilters;
    for (IMessageFilterUI* filter : filters) {
        bool handled = false;
        const LRESULT r = filter->FilterMessage(msg, wParam, lParam, handled);
        if (handled) {
            result = r;
            return true;
        }
    }
    if (m_Layered) {
        switch (msg) {
        case WM_NCCALCSIZE:
        case WM_NCPAINT:
            return true;
        case WM_NCACTIVATE:
            if (!IsIconic(m_Window)) {
                result = wParam == 0;
                return true;
            }
            break;
        default:
            break;
        }
    }
    switch (msg) {
    case kUiMsgAsyncNotify:
        DrainAsyncNotifications();
        return true;
    case WM_CLOSE: {
        if (m_Hover) {
            SendEvent(m_Hover, UiEv::MouseLeave);
        }
        if (m_Pressed) {
            SendEvent(m_Pressed, UiEv::ButtonUp);
        }
        SetFocus(nullptr);
        if (GetActiveWindow() == m_Window) {
            HWND owner = GetWindow(m_Window, GW_OWNER);
            if (GetWindowLongW(m_Window, GWL_STYLE) & WS_CHILD) {
                owner = GetParent(m_Window);
            }
            if (owner) {
                ::SetFocus(owner);
            }
        }
        if (m_Tooltip) {
            DestroyWindow(m_Tooltip);
            m_Tooltip = nullptr;
        }
        return false;
    }
    case WM_ERASEBKGND:
        result = 1;
        return true;
    case WM_PAINT:
        OnPaint();
        return true;
    case WM_PRINTCLIENT: {
        if (!m_Root) {
            return false;
        }
        HDC dc = reinterpret_cast<HDC>(wParam);
        const int saved = SaveDC(dc);
        m_Root->PaintClipped(dc, ClientRect(), nullptr);
        RestoreDC(dc, saved);
        if (lParam & PRF_CHILDREN) {
            for (const auto& entry : m_NativeWindows) {
                RECT rc{};
                GetWindowRect(entry.second, &rc);
                MapWindowPoints(nullptr, m_Window, reinterpret_cast<POINT*>(&rc), 2);
                const int childSaved = SaveDC(dc);
                SetWindowOrgEx(dc, -rc.left, -rc.top, nullptr);
                SendMessageW(entry.second, WM_PRINT, wParam, lParam | PRF_NONCLIENT);
                RestoreDC(dc, childSaved);
            }
        }
        return false;
    }
    case WM_SIZE:
        if (m_Focus) {
            SendEvent(m_Focus, UiEv::WindowSize);
        }
        if (m_Root) {
            m_Root->MarkDirty();
        }
        if (m_Layered) {
            Invalidate();
        }
        return true;
    case WM_TIMER: {
        if (wParam == kUiLayeredTimerId) {
            if (m_Layered && !m_LayeredUpdate.IsEmpty() && !IsIconic(m_Window)) {
                OnPaint();
            }
            return false;
        }
        const UINT id = static_cast<UINT>(LOWORD(wParam));
        for (const TimerInfo& t : m_Timers) {
            if (t.window == m_Window && t.nativeId == id && !t.killed) {
                SendEvent(t.control, UiEv::Timer, t.localId, lParam);
                break;
            }
        }
        return false;
    }
    case WM_MOUSEMOVE: {
        if (!m_MouseTracking) {
            TRACKMOUSEEVENT tme{sizeof tme, TME_HOVER | TME_LEAVE, m_Window, m_HoverTime};
            TrackMouseEvent(&tme);
            m_MouseTracking = true;
        }
        CControlUI* hit = m_Captured ? m_Hover : FindControl(m_LastMouse);
        if (hit && hit->GetManager() != this) {
            hit = nullptr;
        }
        if (!m_Captured) {
            if (hit != m_Hover && m_Hover) {
                CControlUI* previous = m_Hover;
                const auto leaveList = m_LeaveList;
                for (CControlUI* c : leaveList) {
                    if (std::find(m_LeaveList.begin(), m_LeaveList.end(), c) != m_LeaveList.end()) {
                        SendEvent(c, UiEv::MouseLeave, 0, 0, 0, 0, previous);
                    }
                }
                if (m_Hover == previous) {
                    SendEvent(previous, UiEv::MouseLeave);
                }
                HideToolTip();
                m_Hover = nullptr;
            }
            if (hit && hit != m_Hover) {
                SendEvent(hit, UiEv::MouseEnter);
                m_Hover = hit;
            }
        }
        if (m_Pressed) {
            SendEvent(m_Pressed, UiEv::MouseMove, 0, 0, KeyState());
        } else if (m_Hover) {
            SendEvent(m_Hover, UiEv::MouseMove, 0, 0, KeyState());
        }
        return false;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (!m_NoActivate) {
            ::SetFocus(m_Window);
        }
        CControlUI* hit = FindControl(m_LastMouse);
        if (!hit || hit->GetManager() != this) {
            return false;
        }
        m_Pressed = hit;
        SetFocus(hit);
        SetCapture();
        SendEvent(hit, msg == WM_LBUTTONDOWN ? UiEv::ButtonDown : UiEv::DblClick, wParam, lParam,
                  static_cast<WORD>(wParam));
        return false;
    }
    case WM_LBUTTONUP: {
        if (!m_Pressed) {
            return false;
        }
        ReleaseCapture();
        CControlUI* pressed = m_Pressed;
        m_Pressed = nullptr;
        SendEvent(pressed, UiEv::ButtonUp, wParam, lParam, static_cast<WORD>(wParam));
        return false;
    }
    case WM_RBUTTONDOWN: {
        if (!m_NoActivate) {
            ::SetFocus(m_Window);
        }
        CControlUI* hit = FindControl(m_LastMouse);
        if (!hit || hit->GetManager() != this) {
            return false;
        }
        SetFocus(hit);
        SendEvent(hit, UiEv::RButtonDown, wParam, lParam, static_cast<WORD>(wParam));
        m_Pressed = hit;
        return false;
    }
    case WM_CONTEXTMENU: {
        if (m_Pressed) {
            CControlUI* pressed = m_Pressed;
            m_Pressed = nullptr;
            SendEvent(pressed, UiEv::ContextMenu, wParam, reinterpret_cast<LPARAM>(pressed));
        }
        return false;
    }
    case WM_MOUSEWHEEL: {
        CControlUI* hit = FindControl(m_LastMouse);
        if (!hit || hit->GetManager() != this) {
            return false;
        }
        const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
        SendEvent(hit, UiEv::ScrollWheel, delta < 0 ? 1 : 0, lParam);
        SendMessageW(m_Window, WM_MOUSEMOVE, 0, MAKELPARAM(m_LastMouse.x, m_LastMouse.y));
        return false;
    }
    case WM_SETCURSOR: {
        if (LOWORD(lParam) != HTCLIENT) {
            return false;
        }
        if (m_Captured) {
            return true;
        }
        POINT pt{};
        GetCursorPos(&pt);
        ScreenToClient(m_Window, &pt);
        CControlUI* hit = FindControl(UiPoint{pt.x, pt.y});
        if (!hit || (hit->GetControlFlags() & kUiFlagSetCursor) == 0) {
            return false;
        }
        SendEvent(hit, UiEv::SetCursor, wParam, lParam);
        return true;
    }
    case WM_MOUSEHOVER: {
        m_MouseTracking = false;
        const UiPoint pt = PointFrom(lParam);
        CControlUI* hit = FindControl(pt);
        if (!hit) {
            return true;
        }
        if (m_Hover) {
            SendEvent(m_Hover, UiEv::MouseHover, wParam, lParam);
        }
        ShowToolTip(hit);
        return true;
    }
    case WM_MOUSELEAVE: {
        HideToolTip();
        if (m_MouseTracking) {
            POINT pt{};
            GetCursorPos(&pt);
            const LRESULT area = SendMessageW(m_Window, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
            ScreenToClient(m_Window, &pt);
            if (!IsIconic(m_Window) && GetActiveWindow() == m_Window && area == HTCLIENT) {
                SendMessageW(m_Window, WM_MOUSEMOVE, 0, MAKELPARAM(pt.x, pt.y));
            } else {
                SendMessageW(m_Window, WM_MOUSEMOVE, 0, MAKELPARAM(-1, -1));
            }
        }
        m_MouseTracking = false;
        return false;
    }
    case WM_KEYDOWN:
        if (m_Focus) {
            m_KeyDown = m_Focus;
            SendEvent(m_Focus, UiEv::KeyDown, wParam, lParam, KeyState(), static_cast<wchar_t>(wParam));
        }
        return false;
    case WM_KEYUP:
        if (m_KeyDown) {
            CControlUI* control = m_KeyDown;
            m_KeyDown = nullptr;
            SendEvent(control, UiEv::KeyUp, wParam, lParam, KeyState(), static_cast<wchar_t>(wParam));
        }
        return false;
    case WM_CHAR:
        if (m_Focus) {
            SendEvent(m_Focus, UiEv::Char, wParam, lParam, KeyState(), static_cast<wchar_t>(wParam));
        }
        return false;
    case WM_KILLFOCUS: {
        HWND gaining = reinterpret_cast<HWND>(wParam);
        for (const auto& entry : m_NativeWindows) {
            if (entry.second == gaining) {
                SetFocus(entry.first, false);
                break;
            }
        }
        return false;
    }
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        if (m_MinInfo.cx > 0) {
            info->ptMinTrackSize.x = m_MinInfo.cx;
        }
        if (m_MinInfo.cy > 0) {
            info->ptMinTrackSize.y = m_MinInfo.cy;
        }
        if (m_MaxInfo.cx > 0) {
            info->ptMaxTrackSize.x = m_MaxInfo.cx;
        }
        if (m_MaxInfo.cy > 0) {
            info->ptMaxTrackSize.y = m_MaxInfo.cy;
        }
        return false;
    }
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC: {
        HWND child = nullptr;
        if (msg == WM_COMMAND) {
            child = reinterpret_cast<HWND>(lParam);
        } else if (msg == WM_NOTIFY) {
            child = reinterpret_cast<NMHDR*>(lParam)->hwndFrom;
        } else {
            child = reinterpret_cast<HWND>(lParam);
        }
        if (!child) {
            return false;
        }
        for (const auto& entry : m_NativeWindows) {
            if (entry.second == child) {
                result = SendMessageW(child, msg + 0x2000, wParam, lParam);  // reflected
                return true;
            }
        }
        return false;
    }
    default:
        return false;
    }
}

bool CWindowHostUI::PreMessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    const auto filters = m_PreMessageFilters;
    for (IMessageFilterUI* filter : filters) {
        bool handled = false;
        const LRESULT r = filter->FilterMessage(msg, wParam, lParam, handled);
        if (handled) {
            result = r;
            return true;
        }
    }
    switch (msg) {
    case WM_KEYDOWN:
        if (wParam == VK_TAB) {
            if (m_Focus && m_Focus->IsVisible() && m_Focus->IsEnabled() &&
                m_Focus->ClassTag().find(L"RichEdit") != std::wstring::npos &&
                m_Focus->GetCustomAttribute(L"wanttab") == L"true") {
                return false;
            }
            SetNextTabControl(GetKeyState(VK_SHIFT) >= 0);
            return true;
        }
        return false;
    case WM_SYSKEYDOWN:
        if (m_Focus) {
            SendEvent(m_Focus, UiEv::SysKey, wParam, lParam, KeyState(), static_cast<wchar_t>(wParam));
        }
        return false;
    case WM_SYSCHAR: {
        CControlUI* control = FindShortcut(static_cast<wchar_t>(wParam));
        if (!control) {
            return false;
        }
        control->SetFocus();
        control->Trigger();
        return true;
    }
    default:
        return false;
    }
}

bool CWindowHostUI::TranslateMessage(const MSG* msg)
{
    if (!msg || !msg->hwnd) {
        return false;
    }
    const auto hosts = AllHosts();
    const bool child = (GetWindowLongW(msg->hwnd, GWL_STYLE) & WS_CHILD) != 0;
    if (!child) {
        for (CWindowHostUI* host : hosts) {
            if (host->m_Window != msg->hwnd) {
                continue;
            }
            for (ITranslateAccelerator* t : host->m_Translators) {
                if (t->TranslateAccelerator(const_cast<MSG*>(msg)) == 0) {
                    return true;
                }
            }
            LRESULT r = 0;
            return host->PreMessageHandler(msg->message, msg->wParam, msg->lParam, r);
        }
        return false;
    }
    for (auto it = hosts.rbegin(); it != hosts.rend(); ++it) {
        CWindowHostUI* host = *it;
        for (HWND w = msg->hwnd; w; w = GetParent(w)) {
            if (w != host->m_Window) {
                continue;
            }
            for (ITranslateAccelerator* t : host->m_Translators) {
                if (t->TranslateAccelerator(const_cast<MSG*>(msg)) == 0) {
                    return true;
                }
            }
            LRESULT r = 0;
            host->PreMessageHandler(msg->message, msg->wParam, msg->lParam, r);
            break;
        }
    }
    return false;
}
