/*
 * Wraps one native Win32 window and, on top of it, a skinned borderless window. CWindowWnd
 * registers or superclasses a window class and passes itself as the creation parameter, so that
 * WindowProc or ControlProc can find the object again: WindowProc uses GWLP_USERDATA and
 * ControlProc uses the "WndX" property. Each message then goes to the virtual HandleMessage, and
 * RunModal runs a nested message loop that counts modal windows per owner.
 * WindowImplBase::HandleMessage tries its own per-message handlers, then HandleCustomMessage, then
 * the host, then the old procedure. Its create handler builds the control tree from the skin, and
 * its final-message handler destroys that tree, while CNotifyPump routes host notifications
 * through class tables from the derived class to its bases.
 */
#include "toolkit/window/window_base_win32.h"

#include <windowsx.h>

#include "toolkit/markup/skin_context_win32.h"
#include "toolkit/markup/skin_source.h"
#include "toolkit/render/ui_render_win32.h"
#include "utils/file_system.h"
#include "utils/platform.h"
#include "utils/strings.h"

// --- CWindowWnd --------------------------------------------------------------

bool CWindowWnd::RegisterWindowClass()
{
    WNDCLASSW wc{};
    wc.style = GetClassStyle();
    wc.lpfnWndProc = CWindowWnd::WindowProc;
    wc.hInstance = UiSkinContext::Current().instance;
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = GetWindowClassName();
    // A class that is already registered counts as success, so every later Create of the same
    // class works.
    const ATOM atom = ::RegisterClassW(&wc);
    return atom != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

bool CWindowWnd::RegisterSuperclass()
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    // Looks up the extended class among the system classes first (null instance), then among the
    // module's own classes.
    if (!::GetClassInfoExW(nullptr, GetSuperClassName(), &wc) &&
        !::GetClassInfoExW(UiSkinContext::Current().instance, GetSuperClassName(), &wc)) {
        return false;
    }
    // Keeps the extended class's procedure so that HandleMessage can forward unhandled messages to
    // it. This is set on every call, even when the class itself was registered earlier.
    m_OldWndProc = wc.lpfnWndProc;
    wc.lpfnWndProc = CWindowWnd::ControlProc;
    wc.hInstance = UiSkinContext::Current().instance;
    wc.lpszClassName = GetWindowClassName();
    const ATOM atom = ::RegisterClassExW(&wc);
    return atom != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

CWindowWnd::~CWindowWnd()
{
    // The window may already be gone, in which case the final message has already cleared m_Hwnd.
    if (!m_Hwnd || !::IsWindow(m_Hwnd)) {
        return;
    }
    if (m_Subclassed) {
        Unsubclass();
    } else {
        // Unbinds only when the property or user data still points at this object, so that a
        // window rebound to another object is left alone.
        if (::GetPropW(m_Hwnd, L"WndX") == this) {
            // A superclassed window goes back to the procedure of the class it extends.
            ::RemovePropW(m_Hwnd, L"WndX");
            ::SetWindowLongPtrW(m_Hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_OldWndProc));
        }
        if (::GetWindowLongPtrW(m_Hwnd, GWLP_USERDATA) == reinterpret_cast<LONG_PTR>(this)) {
            ::SetWindowLongPtrW(m_Hwnd, GWLP_USERDATA, 0);
        }
    }
    // The icons end with this object: the window lets go of them first.
    if (m_BigIcon) {
        ::SendMessageW(m_Hwnd, WM_SETICON, ICON_BIG, 0);
    }
    // Icons are detached in this order before the members holding them are destroyed.
    if (m_SmallIcon) {
        ::SendMessageW(m_Hwnd, WM_SETICON, ICON_SMALL, 0);
    }
}

HWND CWindowWnd::Create(HWND parent, const wchar_t* name, DWORD style, DWORD exStyle, int x, int y, int cx, int cy,
                        HMENU menu)
{
    // A non-null superclass name selects superclassing, so the procedure becomes ControlProc
    // instead of WindowProc.
    if (GetSuperClassName() ? !RegisterSuperclass() : !RegisterWindowClass()) {
        return nullptr;
    }
    // Passing this as the creation parameter lets the procedure bind the object at WM_NCCREATE.
    // Messages that arrive before it, such as WM_GETMINMAXINFO, find no object and go to
    // DefWindowProcW.
    m_Hwnd = ::CreateWindowExW(exStyle, GetWindowClassName(), name, style, x, y, cx, cy, parent, menu,
                               UiSkinContext::Current().instance, this);
    return m_Hwnd;
}

HWND CWindowWnd::Subclass(HWND window)
{
    // SetWindowLongPtrW returns the previous procedure, and zero means the call failed. In that
    // case m_OldWndProc falls back to DefWindowProcW and the window is not bound.
    m_OldWndProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CWindowWnd::ControlProc)));
    if (!m_OldWndProc) {
        m_OldWndProc = ::DefWindowProcW;
        return nullptr;
    }
    m_Subclassed = true;
    m_Hwnd = window;
    ::SetPropW(window, L"WndX", this);
    return m_Hwnd;
}

void CWindowWnd::Unsubclass()
{
    // Calling this twice, or after the window is gone, does nothing.
    if (!m_Subclassed || !::IsWindow(m_Hwnd)) {
        return;
    }
    ::SetWindowLongPtrW(m_Hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_OldWndProc));
    ::RemovePropW(m_Hwnd, L"WndX");
    // Resetting the procedure means that a later HandleMessage on this object falls back to the
    // default procedure.
    m_OldWndProc = ::DefWindowProcW;
    m_Subclassed = false;
}

void CWindowWnd::ShowWindow(bool show, bool takeFocus)
{
    if (::IsWindow(m_Hwnd)) {
        ::ShowWindow(m_Hwnd, show ? (takeFocus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE) : SW_HIDE);
    }
}

namespace {

// How many modal loops run on an owner, kept on the owner itself. Boxes nest
// (a question asked from inside another box, both owned by the main window):
// only the last one to go may enable the owner again.
constexpr wchar_t kModalCountProp[] = L"QuillonModalCount";

// The count is stored in the property's handle value. A missing property reads as null, that is
// zero.
intptr_t ModalCountOf(HWND owner)
{
    return reinterpret_cast<intptr_t>(::GetPropW(owner, kModalCountProp));
}

void SetModalCount(HWND owner, intptr_t count)
{
    // A count of zero or less removes the property instead of storing it, so no property stays on
    // an owner that has no open modal window.
    if (count > 0) {
        ::SetPropW(owner, kModalCountProp, reinterpret_cast<HANDLE>(count));
    } else {
        ::RemovePropW(owner, kModalCountProp);
    }
}

}  // namespace

void CWindowWnd::ReleaseModalOwner(WPARAM result)
{
    if (!m_InModal) {
        return;
    }
    // The result comes from WM_CLOSE's wParam: Close(1) gives 1, while the system-command close
    // sends 0.
    m_ModalResult = static_cast<UINT>(result);
    // The owner is enabled only if this is the only modal window on it (count one). With two
    // nested boxes the count is two, so closing the inner one leaves the owner disabled.
    if (m_ModalOwner && ::IsWindow(m_ModalOwner) && ModalCountOf(m_ModalOwner) <= 1) {
        ::EnableWindow(m_ModalOwner, TRUE);
        ::SetFocus(m_ModalOwner);
    }
}

UINT CWindowWnd::RunModal()
{
    if (!::IsWindow(m_Hwnd)) {
        return static_cast<UINT>(-1);
    }
    // Only an owned window disables anything. An unowned modal window just runs the loop.
    m_ModalOwner = ::GetWindow(m_Hwnd, GW_OWNER);
    m_InModal = true;
    m_ModalResult = 0;
    ::ShowWindow(m_Hwnd, SW_SHOWNORMAL);
    if (m_ModalOwner) {
        // Incremented before disabling, so nested boxes read two or more.
        SetModalCount(m_ModalOwner, ModalCountOf(m_ModalOwner) + 1);
        ::EnableWindow(m_ModalOwner, FALSE);
    }
    MSG msg{};
    bool quit = false;
    while (::IsWindow(m_Hwnd)) {
        const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
        // GetMessageW returns zero on WM_QUIT and -1 on error. Both end the loop, but only a quit
        // is reposted afterwards.
        if (got == 0 || got == -1) {
            quit = got == 0;
            break;
        }
        // The host gets the first chance at each message (for example its own accelerators and
        // keys). It is dispatched normally only if the host leaves it.
        if (!CWindowHostUI::TranslateMessage(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    // However the window ended, its owner works again, unless an outer modal
    // window on it is still open.
    if (m_ModalOwner && ::IsWindow(m_ModalOwner)) {
        // Example: the outer box's count is 2 while an inner box runs. The inner loop ends with
        // left 1, so the owner stays disabled; the outer loop ends with left 0 and enables it.
        const intptr_t left = ModalCountOf(m_ModalOwner) - 1;
        SetModalCount(m_ModalOwner, left);
        if (left <= 0 && !::IsWindowEnabled(m_ModalOwner)) {
            ::EnableWindow(m_ModalOwner, TRUE);
            ::SetFocus(m_ModalOwner);
        }
    }
    m_InModal = false;
    m_ModalOwner = nullptr;
    // Reposting WM_QUIT with the same exit code lets the application's outer message loop end as
    // well.
    if (quit) {
        ::PostQuitMessage(static_cast<int>(msg.wParam));
    }
    return m_ModalResult;
}

void CWindowWnd::Close(UINT result)
{
    if (::IsWindow(m_Hwnd)) {
        ::PostMessageW(m_Hwnd, WM_CLOSE, result, 0);
    }
}

void CWindowWnd::CenterWindow()
{
    if (!::IsWindow(m_Hwnd)) {
        return;
    }
    // Centres on the owner's rectangle when the owner is visible and not minimised, otherwise on
    // the work area of the nearest monitor, and then clamps to that work area.
    RECT window{};
    ::GetWindowRect(m_Hwnd, &window);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ::GetMonitorInfoW(::MonitorFromWindow(m_Hwnd, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT work = monitor.rcWork;
    RECT center = work;
    HWND owner = ::GetWindow(m_Hwnd, GW_OWNER);
    if (owner && !::IsIconic(owner)) {
        ::GetWindowRect(owner, &center);
    }
    const int width = window.right - window.left;
    const int height = window.bottom - window.top;
    // Example: work area 0..1920, owner 1500..2100, width 800. The centre is 1800 and x is 1400;
    // 1400+800 exceeds 1920, so x becomes 1120.
    int x = (center.left + center.right) / 2 - width / 2;
    int y = (center.top + center.bottom) / 2 - height / 2;
    if (x < work.left) {
        x = work.left;
    } else if (x + width > work.right) {
        x = work.right - width;
    }
    if (y < work.top) {
        y = work.top;
    } else if (y + height > work.bottom) {
        y = work.bottom - height;
    }
    ::SetWindowPos(m_Hwnd, nullptr, x, y, -1, -1, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWindowWnd::SetIcon(UINT resourceId)
{
    HINSTANCE instance = UiSkinContext::Current().instance;
    // Loads the icon at the system's metric size. A failed load returns null and leaves the
    // current icon in place.
    auto load = [&](int metricX, int metricY) {
        return static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(resourceId), IMAGE_ICON,
                                               ::GetSystemMetrics(metricX), ::GetSystemMetrics(metricY),
                                               LR_DEFAULTCOLOR));
    };
    // The window shows the new icon before the one it replaces is destroyed.
    if (HICON big = load(SM_CXICON, SM_CYICON)) {
        SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
        // reset after WM_SETICON, so the window never shows an icon that has already been
        // destroyed.
        m_BigIcon.reset(big);
    }
    if (HICON small = load(SM_CXSMICON, SM_CYSMICON)) {
        SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
        m_SmallIcon.reset(small);
    }
}

LRESULT CWindowWnd::SendMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    return ::SendMessageW(m_Hwnd, msg, wParam, lParam);
}

LRESULT CWindowWnd::PostMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    return ::PostMessageW(m_Hwnd, msg, wParam, lParam);
}

LRESULT CWindowWnd::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Forwards to the extended class's procedure, the procedure that was subclassed away, or
    // DefWindowProcW.
    return ::CallWindowProcW(m_OldWndProc, m_Hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK CWindowWnd::WindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    CWindowWnd* self = nullptr;
    if (msg == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        self = static_cast<CWindowWnd*>(create->lpCreateParams);
        // m_Hwnd is set here, before CreateWindowExW returns, so handlers of the creation messages
        // can already use it.
        self->m_Hwnd = window;
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    } else {
        self = reinterpret_cast<CWindowWnd*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        if (msg == WM_NCDESTROY && self) {
            // The old procedure sees WM_NCDESTROY first, and only then is the object unbound and
            // OnFinalMessage called; OnFinalMessage may delete the object, so nothing touches self
            // after it.
            const LRESULT result = ::CallWindowProcW(self->m_OldWndProc, window, msg, wParam, lParam);
            ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            if (self->m_Subclassed) {
                self->Unsubclass();
            }
            self->m_Hwnd = nullptr;
            self->m_BigIcon.reset();  // the window no longer shows them
            self->m_SmallIcon.reset();
            self->OnFinalMessage(window);
            return result;
        }
    }
    if (!self) {
        return ::DefWindowProcW(window, msg, wParam, lParam);
    }
    if (msg == WM_CLOSE) {
        // Also the close the system command sends, which the modal loop never
        // sees: the owner is enabled before the window goes away.
        self->ReleaseModalOwner(wParam);
        // Only if the window survived HandleMessage and the loop is still active was the close
        // refused, and the owner that ReleaseModalOwner enabled is disabled again.
        const LRESULT result = self->HandleMessage(msg, wParam, lParam);
        if (self->m_InModal && ::IsWindow(window) && self->m_ModalOwner) {
            ::EnableWindow(self->m_ModalOwner, FALSE);  // the close was refused
        }
        return result;
    }
    return self->HandleMessage(msg, wParam, lParam);
}

LRESULT CALLBACK CWindowWnd::ControlProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    CWindowWnd* self = nullptr;
    if (msg == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        self = static_cast<CWindowWnd*>(create->lpCreateParams);
        ::SetPropW(window, L"WndX", self);
        self->m_Hwnd = window;
    } else {
        // For windows created by ControlProc and for windows bound by Subclass alike, the property
        // is what names the object.
        self = static_cast<CWindowWnd*>(::GetPropW(window, L"WndX"));
        if (msg == WM_NCDESTROY && self) {
            const LRESULT result = ::CallWindowProcW(self->m_OldWndProc, window, msg, wParam, lParam);
            if (self->m_Subclassed) {
                self->Unsubclass();
            }
            ::RemovePropW(window, L"WndX");
            self->m_Hwnd = nullptr;
            self->m_BigIcon.reset();
            self->m_SmallIcon.reset();
            self->OnFinalMessage(window);
            return result;
        }
    }
    if (!self) {
        return ::DefWindowProcW(window, msg, wParam, lParam);
    }
    return self->HandleMessage(msg, wParam, lParam);
}

// --- CNotifyPump -------------------------------------------------------------

bool CNotifyPump::AddVirtualWnd(const std::wstring& name, CNotifyPump* pump)
{
    // Fails on a null pump or on a name already in use; in that case the existing pump is kept.
    return pump && m_VirtualWnds.emplace(name, pump).second;
}

bool CNotifyPump::RemoveVirtualWnd(const std::wstring& name)
{
    return m_VirtualWnds.erase(name) > 0;
}

bool CNotifyPump::LoopDispatch(UiNotification& msg)
{
    // Walks from the class's own table through each base table. The first table with a match ends
    // the search.
    for (const Map* map = GetNotifyMap(); map; map = map->base) {
        const Entry* chosen = nullptr;
        for (const Entry& entry : map->entries) {
            if (entry.type != msg.type) {
                continue;
            }
            // Example: rows click/unnamed A, click/"ok" B, click/unnamed C. Sender "ok" picks B;
            // sender "x" picks C, the last unnamed row.
            if (!entry.control.empty()) {
                if (msg.sender && entry.control == msg.sender->GetName()) {
                    chosen = &entry;
                    break;
                }
            } else {
                chosen = &entry;  // the last unnamed match, unless a named one wins
            }
        }
        if (chosen) {
            // A chosen row without a handler still counts as taken and stops the walk.
            if (chosen->handler) {
                chosen->handler(*this, msg);
            }
            return true;
        }
    }
    return false;
}

void CNotifyPump::NotifyPump(UiNotification& msg)
{
    // A notification that names a virtual window goes to its registered pump first. If that pump
    // takes nothing, or no pump is registered, the window's own tables get it.
    if (!msg.virtualWnd.empty()) {
        const auto it = m_VirtualWnds.find(msg.virtualWnd);
        if (it != m_VirtualWnds.end() && it->second->LoopDispatch(msg)) {
            return;
        }
    }
    LoopDispatch(msg);
}

// --- WindowImplBase ----------------------------------------------------------

namespace {

void DefaultSkinFailure(WindowImplBase* /*window*/, const std::wstring& /*error*/)
{
    ::MessageBoxW(nullptr, L"加载资源文件失败", L"Tessel", MB_OK | MB_ICONERROR);
    ::ExitProcess(1);
}

// Shared by every window in the process. SetSkinFailureHandler(nullptr) restores the default.
WindowImplBase::SkinFailureHandler g_SkinFailure = DefaultSkinFailure;

bool IsOneOfClassTags(CControlUI* control, std::initializer_list<const wchar_t*> tags)
{
    const std::wstring tag = control->ClassTag();
    for (const wchar_t* candidate : tags) {
        if (tag == candidate) {
            return true;
        }
    }
    return false;
}

}  // namespace

void WindowImplBase::SetSkinFailureHandler(SkinFailureHandler handler)
{
    g_SkinFailure = handler ? handler : DefaultSkinFailure;
}

const CNotifyPump::Map* WindowImplBase::GetNotifyMap() const
{
    // Built once per process. With a null base this table ends every derived chain that names it
    // as base.
    static const Map map{.base = nullptr,
                         .entries = {
                             On(L"click", &WindowImplBase::OnClick),
                         }};
    return &map;
}

void WindowImplBase::OnNotification(UiNotification& msg)
{
    NotifyPump(msg);
}

void WindowImplBase::OnClick(UiNotification& msg)
{
    const std::wstring name = msg.sender ? msg.sender->GetName() : std::wstring();
    // Buttons are matched by these fixed skin names; any other clicked control does nothing here.
    if (name == L"closebtn") {
        Close(1);
    } else if (name == L"minbtn") {
        // Sent as system commands, so that OnSysCommand can swap the maximise and restore buttons.
        SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    } else if (name == L"maxbtn") {
        SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    } else if (name == L"restorebtn") {
        SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
    }
}

LRESULT WindowImplBase::ResponseDefaultKeyEvent(WPARAM key)
{
    if (key == VK_RETURN) {
        // Return is left unhandled, so the key reaches the focused control.
        return FALSE;
    }
    if (key == VK_ESCAPE) {
        Close(1);
        return TRUE;
    }
    return FALSE;
}

LRESULT WindowImplBase::FilterMessage(UINT msg, WPARAM wParam, LPARAM /*lParam*/, bool& handled)
{
    if (msg == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
        // Called by the host before dispatch, as the pre-message filter added in OnCreate. TRUE
        // swallows the key.
        if (ResponseDefaultKeyEvent(wParam)) {
            handled = true;
            return TRUE;
        }
    }
    return FALSE;
}

LONG WindowImplBase::GetStyle()
{
    LONG style = ::GetWindowLongW(m_Hwnd, GWL_STYLE);
    // The caption bit is cleared, as OnCreate clears it from the real style.
    style &= ~WS_CAPTION;
    return style;
}

LRESULT WindowImplBase::OnNcActivate(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled)
{
    // Left to the default while minimised. Otherwise it is handled without the default non-client
    // repaint, and deactivation is allowed by returning TRUE when wParam is zero.
    if (::IsIconic(m_Hwnd)) {
        handled = false;
        return 0;
    }
    (void)msg;
    (void)lParam;
    return wParam == 0 ? TRUE : FALSE;
}

LRESULT WindowImplBase::OnNcCalcSize(UINT, WPARAM wParam, LPARAM lParam, bool& /*handled*/)
{
    if (::IsZoomed(m_Hwnd)) {
        // With wParam set, lParam holds NCCALCSIZE_PARAMS and the first rectangle is the one to
        // shape. Otherwise lParam is a plain RECT.
        auto* rect = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        ::GetMonitorInfoW(::MonitorFromWindow(m_Hwnd, MONITOR_DEFAULTTONEAREST), &monitor);
        // When maximised, the client area is limited to the work area's size, so a maximised
        // window does not cover the taskbar. Example: a work area of 1920x1040 gives a client area
        // of 1920x1040 from the rectangle's top-left.
        rect->right = rect->left + (monitor.rcWork.right - monitor.rcWork.left);
        rect->bottom = rect->top + (monitor.rcWork.bottom - monitor.rcWork.top);
    }
    return 0;
}

LRESULT WindowImplBase::OnNcPaint(UINT, WPARAM, LPARAM, bool&)
{
    return 0;
}

LRESULT WindowImplBase::OnNcHitTest(UINT, WPARAM, LPARAM lParam, bool&)
{
    // Coordinates arrive in screen space and are signed, which matters on monitors left of or
    // above the primary one.
    POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ::ScreenToClient(m_Hwnd, &pt);
    RECT client{};
    ::GetClientRect(m_Hwnd, &client);
    if (!::IsZoomed(m_Hwnd)) {
        const UiRect box = m_Host.GetSizeBox();
        // The size box gives the width of each resize border in client pixels. Corners are tested
        // first, so a point in the top-left band returns HTTOPLEFT, not HTTOP.
        if (pt.y < client.top + box.top) {
            if (pt.x < client.left + box.left) {
                return HTTOPLEFT;
            }
            if (pt.x > client.right - box.right) {
                return HTTOPRIGHT;
            }
            return HTTOP;
        }
        if (pt.y > client.bottom - box.bottom) {
            if (pt.x < client.left + box.left) {
                return HTBOTTOMLEFT;
            }
            if (pt.x > client.right - box.right) {
                return HTBOTTOMRIGHT;
            }
            return HTBOTTOM;
        }
        if (pt.x < client.left + box.left) {
            return HTLEFT;
        }
        if (pt.x > client.right - box.right) {
            return HTRIGHT;
        }
    }
    const UiRect caption = m_Host.GetCaptionRect();
    // The caption's left and right are insets from the client edges, and its top and bottom are
    // distances from the client top.
    if (pt.x >= client.left + caption.left && pt.x < client.right - caption.right && pt.y >= caption.top &&
        pt.y < caption.bottom) {
        CControlUI* control = m_Host.FindControl(UiPoint{pt.x, pt.y});
        // Buttons, options and text inside the caption stay client areas so they still get clicks.
        // Other controls let the caption drag the window, and a point over no control stays a
        // client area.
        if (control && !IsOneOfClassTags(control, {L"Button", L"Option", L"Text"})) {
            return HTCAPTION;
        }
    }
    return HTCLIENT;
}

LRESULT WindowImplBase::OnGetMinMaxInfo(UINT, WPARAM, LPARAM lParam, bool& handled)
{
    auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ::GetMonitorInfoW(::MonitorFromWindow(m_Hwnd, MONITOR_DEFAULTTONEAREST), &monitor);
    // The maximised position is relative to the monitor. Example: a 48-pixel taskbar on the left
    // gives x = 48.
    info->ptMaxPosition.x = monitor.rcWork.left - monitor.rcMonitor.left;
    info->ptMaxPosition.y = monitor.rcWork.top - monitor.rcMonitor.top;
    info->ptMaxTrackSize.x = monitor.rcWork.right - monitor.rcWork.left;
    info->ptMaxTrackSize.y = monitor.rcWork.bottom - monitor.rcWork.top;
    const UiSize minimum = m_Host.GetMinInfo();
    info->ptMinTrackSize.x = minimum.cx;
    info->ptMinTrackSize.y = minimum.cy;
    // Left unhandled so that the host still sees the message.
    handled = false;
    return 0;
}

LRESULT WindowImplBase::OnSize(UINT, WPARAM, LPARAM, bool& handled)
{
    const UiSize corner = m_Host.GetRoundCorner();
    if (!::IsIconic(m_Hwnd) && (corner.cx != 0 || corner.cy != 0)) {
        RECT window{};
        ::GetWindowRect(m_Hwnd, &window);
        // The region is one pixel wider and taller than the window rectangle. It is rebuilt at
        // every resize, because its shape depends on the size.
        HRGN region = ::CreateRoundRectRgn(0, 0, window.right - window.left + 1, window.bottom - window.top + 1,
                                           corner.cx, corner.cy);
        ::SetWindowRgn(m_Hwnd, region, TRUE);  // the window owns the region now
    }
    handled = false;
    return 0;
}

LRESULT WindowImplBase::OnSysCommand(UINT msg, WPARAM wParam, LPARAM lParam, bool& /*handled*/)
{
    // The low four bits of the command are used by the system, hence the mask. Close goes through
    // WM_CLOSE so that OnClose and the modal release see it.
    if ((wParam & 0xFFF0) == SC_CLOSE) {
        SendMessage(WM_CLOSE, 0, 0);
        return 0;
    }
    // The zoom state is compared before and after the default handling, so that the buttons change
    // only when maximising or restoring actually happened.
    const bool zoomed = ::IsZoomed(m_Hwnd) != FALSE;
    const LRESULT result = CWindowWnd::HandleMessage(msg, wParam, lParam);
    if (zoomed != (::IsZoomed(m_Hwnd) != FALSE)) {
        CControlUI* maxButton = m_Host.FindControl(L"maxbtn");
        CControlUI* restoreButton = m_Host.FindControl(L"restorebtn");
        // Both buttons must exist in the skin; with only one of them nothing is toggled.
        if (maxButton && restoreButton) {
            const bool nowZoomed = !zoomed;
            maxButton->SetVisible(!nowZoomed);
            restoreButton->SetVisible(nowZoomed);
        }
    }
    return result;
}

LRESULT WindowImplBase::OnCreate(UINT, WPARAM, LPARAM, bool&)
{
    LONG style = ::GetWindowLongW(m_Hwnd, GWL_STYLE);
    style &= ~WS_CAPTION;
    style |= WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    ::SetWindowLongW(m_Hwnd, GWL_STYLE, style);
    RECT window{};
    ::GetWindowRect(m_Hwnd, &window);
    ::SetWindowPos(m_Hwnd, nullptr, window.left, window.top, window.right - window.left, window.bottom - window.top,
                   SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOACTIVATE);

    // The host is bound to the window before the tree is built, because the builder gets the host
    // as its manager.
    m_Host.Init(m_Hwnd);
    m_Host.AddPreMessageFilter(this);

    const UiResourceType type = GetResourceType();
    if (!OpenSkinSource(type)) {
        return 0;
    }

    CSkinBuilder builder;
    // A resource skin is looked up under the "xml" resource type. File and archive skins pass no
    // type.
    CControlUI* root = type == UiResourceType::Resource ? builder.BuildTree(GetSkinFile(), L"xml", this, &m_Host)
                                                        : builder.BuildTree(GetSkinFile(), L"", this, &m_Host);
    if (!root) {
        g_SkinFailure(this, builder.GetLastErrorMessage());
        // The default failure handler ends the process. A custom one returns here with the window
        // left without a tree.
        return 0;
    }
    m_Host.AttachDialog(root);
    m_Host.AddNotifier(this);
    // InitWindow runs only once the root is attached and notifications are connected, so derived
    // windows can look up controls there.
    InitWindow();
    return 0;
}

bool WindowImplBase::OpenSkinSource(UiResourceType type)
{
    if (CSkinSource::GetResourcePath().empty()) {
        // Set only when no path is set yet, so the first window decides it for the process.
        CSkinSource::SetResourcePath(Utils::DirectoryOf(Utils::GetModulePath()) + L"\\" + GetSkinFolder());
    }
    // The archive is read and extracted once per process; every later window
    // shares it. Without its skin a window would stay an empty frame the user
    // cannot even close: fail as for a skin file that cannot be built.
    const UiSkinContext& context = UiSkinContext::Current();
    std::wstring error;
    // The archive file is named relative to the resource path. An archive opened earlier by
    // another window is reused.
    if (type == UiResourceType::Zip && !CSkinSource::GetArchive() &&
        !OpenSkinArchiveFile(CSkinSource::GetResourcePath() + GetZIPFileName(), context, error)) {
        g_SkinFailure(this, L"the skin archive " + GetZIPFileName() + L" cannot be used: " + error);
        return false;
    }
    if (type == UiResourceType::ZipResource && !CSkinSource::GetArchive() && !OpenSkinArchiveResource(context)) {
        g_SkinFailure(this, L"the skin archive resource is missing or unreadable");
        return false;
    }
    return true;
}

LRESULT WindowImplBase::OnDpiChanged(UINT, WPARAM wParam, LPARAM lParam, bool& /*handled*/)
{
    // The high word of wParam is the new vertical DPI.
    m_Host.SetDpi(HIWORD(wParam));
    if (const auto* suggested = reinterpret_cast<const RECT*>(lParam)) {
        ::SetWindowPos(m_Hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                       suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    OnScaleChanged();
    return 0;
}

LRESULT WindowImplBase::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Handlers start with handled true, so a handler that leaves it alone has taken the message.
    LRESULT result = 0;
    bool handled = true;
    switch (msg) {
    case WM_CREATE:
        result = OnCreate(msg, wParam, lParam, handled);
        break;
    case WM_CLOSE:
        result = OnClose(msg, wParam, lParam, handled);
        break;
    case WM_DESTROY:
        result = OnDestroy(msg, wParam, lParam, handled);
        break;
    case WM_NCACTIVATE:
        result = OnNcActivate(msg, wParam, lParam, handled);
        break;
    case WM_NCCALCSIZE:
        result = OnNcCalcSize(msg, wParam, lParam, handled);
        break;
    case WM_NCPAINT:
        result = OnNcPaint(msg, wParam, lParam, handled);
        break;
    case WM_NCHITTEST:
        result = OnNcHitTest(msg, wParam, lParam, handled);
        break;
    case WM_GETMINMAXINFO:
        result = OnGetMinMaxInfo(msg, wParam, lParam, handled);
        break;
    case WM_SIZE:
        result = OnSize(msg, wParam, lParam, handled);
        break;
    case WM_SYSCOMMAND:
        result = OnSysCommand(msg, wParam, lParam, handled);
        break;
    case WM_DPICHANGED:
        result = OnDpiChanged(msg, wParam, lParam, handled);
        break;
    default:
        handled = false;
        break;
    }
    if (!handled) {
        handled = true;
        // Reset to true before the call, so a HandleCustomMessage that does not touch it takes the
        // message.
        result = HandleCustomMessage(msg, wParam, lParam, handled);
    }
    if (handled) {
        return result;
    }
    // The host gets only messages that neither handler took. If it does not handle them either,
    // they go to the old or default procedure.
    if (m_Host.MessageHandler(msg, wParam, lParam, result)) {
        return result;
    }
    return CWindowWnd::HandleMessage(msg, wParam, lParam);
}

void WindowImplBase::OnFinalMessage(HWND /*window*/)
{
    // Filter and notifier are removed first, so no callback reaches this object while the tree is
    // being torn down.
    m_Host.RemovePreMessageFilter(this);
    m_Host.RemoveNotifier(this);
    // The window is gone: so is its control tree. The host forgets the root
    // first, so nothing it keeps points into the freed tree.
    CControlUI* root = m_Host.GetRoot();
    // The host drops its references into the tree before Destroy frees it.
    m_Host.ReapObjects(root);
    if (root) {
        root->Destroy();
    }
}
