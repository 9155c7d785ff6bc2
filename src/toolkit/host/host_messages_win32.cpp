// The window host's message handling: each message the host answers goes to
// a function of its own, input to CHostInput.
#include "toolkit/host/ui_window_host_win32.h"

// Notes the mouse, then asks the message filters, then the layered-frame handling, then the
// per-message handlers. True means result holds the answer and the default window procedure must
// not see the message.
bool CWindowHostUI::MessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    // Before the window exists, nothing is handled and result is left as the caller set it.
    if (!m_Window) {
        return false;
    }
    // Handlers that return true without setting result answer 0.
    result = 0;
    // Noted before the filters, so the position updates even for messages a filter uses up.
    m_Input.NoteMousePosition(msg, lParam);
    if (Filter(m_MessageFilters, msg, wParam, lParam, result)) {
        return true;
    }
    if (m_Layered && OnLayeredFrame(msg, wParam, result)) {
        return true;
    }
    switch (msg) {
    // Posted by CHostNotifications when it queues a notification or is woken.
    case kUiMsgAsyncNotify:
        OnPostedNotifications();
        return true;
    case WM_CLOSE:
        OnClose();
        // Returns false so the default close handling still runs after the host's clean-up.
        return false;
    case WM_ERASEBKGND:
        // Reports the background as erased without drawing anything.
        result = 1;
        return true;
    case WM_PAINT:
        OnPaint();
        return true;
    case WM_PRINTCLIENT:
        OnPrintClient(reinterpret_cast<HDC>(wParam), lParam);
        return false;
    case WM_SIZE:
        OnSize();
        return true;
    case WM_TIMER:
        OnTimer(wParam, lParam);
        return false;
    case WM_GETMINMAXINFO:
        OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam));
        return false;
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
        return ReflectToNativeChild(msg, wParam, lParam, result);
    default:
        return m_Input.HandleMessage(msg, wParam, lParam);
    }
}

bool CWindowHostUI::Filter(std::vector<IMessageFilterUI*> filters, UINT msg, WPARAM wParam, LPARAM lParam,
                           LRESULT& result)
{
    // A copy: a filter may add or remove filters.
    for (IMessageFilterUI* filter : filters) {
        bool handled = false;
        const LRESULT r = filter->FilterMessage(msg, wParam, lParam, handled);
        if (handled) {
            result = r;
            return true;
        }
    }
    return false;
}

bool CWindowHostUI::OnLayeredFrame(UINT msg, WPARAM wParam, LRESULT& result)
{
    // A layered window draws no frame of its own.
    switch (msg) {
    // Claiming these messages leaves the frame undrawn and, with result 0 from WM_NCCALCSIZE,
    // leaves no frame area outside the client area.
    case WM_NCCALCSIZE:
    case WM_NCPAINT:
        return true;
    case WM_NCACTIVATE:
        if (!IsIconic(m_Window)) {
            // A deactivation (wParam 0) answers 1 so it goes ahead with the default caption
            // drawing skipped; a minimised window takes the default path.
            result = wParam == 0;
            return true;
        }
        return false;
    default:
        return false;
    }
}

void CWindowHostUI::OnPostedNotifications()
{
    // Drain keeps going until the queue is empty, so notifications queued by handlers during
    // delivery are delivered in the same pass.
    m_Notifications.Drain();
    // Delayed destruction only at the outermost delivery.
    if (!m_Notifications.IsDelivering()) {
        DestroyDelayed();
    }
}

void CWindowHostUI::OnClose()
{
    // Input ends first, while the focus is still set, so the hovered and pressed controls get
    // their events before the focus is cleared.
    m_Input.EndForClose();
    SetFocus(nullptr);
    if (GetActiveWindow() == m_Window) {
        // The keyboard focus goes back to the owner (the parent of a child).
        HWND owner = GetWindow(m_Window, GW_OWNER);
        // For a child window, the parent takes the focus instead of the owner.
        if (GetWindowLongW(m_Window, GWL_STYLE) & WS_CHILD) {
            owner = GetParent(m_Window);
        }
        if (owner) {
            ::SetFocus(owner);
        }
    }
    m_Input.Tooltip().Destroy();
}

void CWindowHostUI::OnPrintClient(HDC dc, LPARAM flags)
{
    if (!m_Root) {
        return;
    }
    {
        // The saved DC state is restored before the native children are printed, so the root's
        // clipping does not carry over.
        const UiSavedDc saved(dc);
        m_Root->PaintClipped(dc, ClientRect(), nullptr);
    }
    if ((flags & PRF_CHILDREN) == 0) {
        return;
    }
    for (const auto& entry : m_NativeWindows) {
        RECT rc{};
        GetWindowRect(entry.second, &rc);
        // From screen to host-client coordinates. With a child at client (10, 20), the origin is
        // set to (-10, -20), so the child's (0, 0) lands at (10, 20).
        MapWindowPoints(nullptr, m_Window, reinterpret_cast<POINT*>(&rc), 2);
        const UiSavedDc saved(dc);
        SetWindowOrgEx(dc, -rc.left, -rc.top, nullptr);
        // PRF_NONCLIENT is added so each child's frame is printed along with its contents.
        SendMessageW(entry.second, WM_PRINT, reinterpret_cast<WPARAM>(dc), flags | PRF_NONCLIENT);
    }
}

void CWindowHostUI::OnSize()
{
    if (CControlUI* focus = m_Focus.Get()) {
        // The focused control hears of the resize before the root is marked dirty.
        SendEvent(focus, UiEv::WindowSize);
    }
    if (m_Root) {
        m_Root->MarkDirty();
    }
    if (m_Layered) {
        Invalidate();
    }
}

void CWindowHostUI::OnTimer(WPARAM id, LPARAM lParam)
{
    // The layered timer repaints only when an update is pending and the window is not minimised.
    if (id == kUiLayeredTimerId) {
        if (m_Layered && !m_LayeredUpdate.IsEmpty() && !IsIconic(m_Window)) {
            OnPaint();
        }
        return;
    }
    CControlUI* control = nullptr;
    UINT localId = 0;
    // Only the low word of the timer id is looked up; the control gets the id it registered with.
    if (m_Timers.Find(static_cast<UINT>(LOWORD(id)), control, localId)) {
        SendEvent(control, UiEv::Timer, localId, lParam);
    }
}

void CWindowHostUI::OnGetMinMaxInfo(MINMAXINFO* info) const
{
    // Only positive limits override the system's; zero or below keeps the value Windows proposed.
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
}

bool CWindowHostUI::ReflectToNativeChild(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    // A native child's notifications go back to it, reflected.
    HWND child = msg == WM_NOTIFY ? reinterpret_cast<NMHDR*>(lParam)->hwndFrom : reinterpret_cast<HWND>(lParam);
    // Only children registered as native-window controls are reflected; other messages go to
    // default handling.
    if (!child || !FindNativeWindowControl(child)) {
        return false;
    }
    result = SendMessageW(child, msg + 0x2000, wParam, lParam);
    return true;
}

bool CWindowHostUI::PreMessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    // Pre-message filters get the first say; input pre-translation runs only when none handles the
    // message.
    if (Filter(m_PreMessageFilters, msg, wParam, lParam, result)) {
        return true;
    }
    return m_Input.PreTranslate(msg, wParam, lParam);
}

bool CWindowHostUI::Accelerate(const MSG* msg)
{
    for (ITranslateAccelerator* t : m_Translators) {
        // A translator answering 0 uses the message up; later translators are not asked.
        if (t->TranslateAccelerator(const_cast<MSG*>(msg)) == 0) {
            return true;
        }
    }
    return false;
}

bool CWindowHostUI::TranslateMessage(const MSG* msg)
{
    if (!msg || !msg->hwnd) {
        return false;
    }
    // A copy, so hosts created or destroyed by a handler do not disturb the loops.
    const auto hosts = AllHosts();
    LRESULT unused = 0;
    if ((GetWindowLongW(msg->hwnd, GWL_STYLE) & WS_CHILD) == 0) {
        for (CWindowHostUI* host : hosts) {
            if (host->m_Window == msg->hwnd) {
                // A top-level window's message goes only to its own host, accelerators first; its
                // pre-handler's answer decides.
                return host->Accelerate(msg) || host->PreMessageHandler(msg->message, msg->wParam, msg->lParam, unused);
            }
        }
        return false;
    }
    // A child window's message goes to every host whose window is one of
    // its ancestors, the newest host first; only an accelerator uses it up.
    for (auto it = hosts.rbegin(); it != hosts.rend(); ++it) {
        CWindowHostUI* host = *it;
        for (HWND w = msg->hwnd; w; w = GetParent(w)) {
            if (w != host->m_Window) {
                continue;
            }
            if (host->Accelerate(msg)) {
                return true;
            }
            // The pre-handler's answer is ignored for a child's message, and break stops the
            // ancestor walk so each host is asked once.
            host->PreMessageHandler(msg->message, msg->wParam, msg->lParam, unused);
            break;
        }
    }
    return false;
}
