/*
 * Delivers control notifications to the sender's OnNotify and then to the host's listeners, either
 * at once or through a queue drained on the window thread after a posted kUiMsgAsyncNotify. m_Lock
 * guards the queue and m_Posted, so other threads can queue. m_Posted keeps at most one wake
 * message outstanding: it is set when posting and cleared at the start of Drain. m_Depth counts
 * deliveries under way, and a Now delivery from a handler nests inside a Drain. ForgetSender
 * clears queued senders of a control that goes.
 */
#include "toolkit/host/host_notifications_win32.h"

#include "toolkit/host/host_list.h"
#include "toolkit/host/ui_window_host_win32.h"

bool CHostNotifications::AddListener(INotifyUI* listener)
{
    return UiHostList::AddUnique(m_Listeners, listener);
}

bool CHostNotifications::RemoveListener(INotifyUI* listener)
{
    return UiHostList::RemoveFirst(m_Listeners, listener);
}

void CHostNotifications::Deliver(UiNotification& msg)
{
    // The sender's own handler hears first; a notification with a null sender goes only to the
    // listeners.
    if (msg.sender && msg.sender->OnNotify.IsSet()) {
        msg.sender->OnNotify.Invoke(&msg);
    }
    // A copy, so a listener may add or remove listeners while being told.
    const auto listeners = m_Listeners;
    for (INotifyUI* listener : listeners) {
        listener->OnNotification(msg);
    }
}

void CHostNotifications::Send(UiNotification& msg, UiDelivery delivery)
{
    HWND window = m_Host.GetPaintWindow();
    // With no window yet, the calling thread counts as the window thread.
    const bool onWindowThread = !window || GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId();
    msg.timestamp = GetTickCount();
    if (onWindowThread) {
        // The mouse and virtual window are read only on the window thread; notifications from
        // other threads keep what they carried.
        msg.ptMouse = m_Host.GetMousePos();
        if (m_UsesVirtualWnd && msg.sender) {
            msg.virtualWnd = msg.sender->GetVirtualWnd();
        }
    }
    if (delivery == UiDelivery::Now) {
        ++m_Depth;
        Deliver(msg);
        --m_Depth;
        return;
    }
    // Off the window thread only the queue is touched, under the lock.
    std::lock_guard<std::mutex> guard(m_Lock);
    // Merges into a queued notification of the same sender and type, which keeps its place with
    // the new parameters: two queued value changes become one with the latest wParam.
    if (delivery == UiDelivery::PostedOnce) {
        for (UiNotification& queued : m_Queue) {
            if (queued.sender == msg.sender && queued.type == msg.type) {
                queued.wParam = msg.wParam;
                queued.lParam = msg.lParam;
                queued.ptMouse = msg.ptMouse;
                queued.timestamp = msg.timestamp;
                return;
            }
        }
    }
    m_Queue.push_back(msg);
    // The virtual window is copied only from the window thread.
    m_Queue.back().virtualWnd = onWindowThread ? msg.virtualWnd : std::wstring();
    // Without a window, the notification waits in the queue until Wake posts.
    if (!m_Posted && window) {
        m_Posted = true;
        PostMessageW(window, kUiMsgAsyncNotify, 0, 0);
    }
}

void CHostNotifications::Drain()
{
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        // Cleared before draining, so a Send during delivery posts a fresh wake, which may then
        // find the queue empty.
        m_Posted = false;
    }
    ++m_Depth;
    for (;;) {
        UiNotification msg;
        {
            // The lock is held only while taking the front, so handlers can Send without
            // deadlocking.
            std::lock_guard<std::mutex> guard(m_Lock);
            if (m_Queue.empty()) {
                break;
            }
            msg = std::move(m_Queue.front());
            m_Queue.erase(m_Queue.begin());
        }
        Deliver(msg);
    }
    --m_Depth;
}

void CHostNotifications::Wake()
{
    HWND window = m_Host.GetPaintWindow();
    if (!window) {
        return;
    }
    std::lock_guard<std::mutex> guard(m_Lock);
    if (!m_Posted) {
        m_Posted = true;
        PostMessageW(window, kUiMsgAsyncNotify, 0, 0);
    }
}

void CHostNotifications::DropPosted()
{
    std::lock_guard<std::mutex> guard(m_Lock);
    // m_Posted is left set, so a wake already posted drains an empty queue.
    m_Queue.clear();
}

void CHostNotifications::ForgetSender(CControlUI* control)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    for (UiNotification& n : m_Queue) {
        if (n.sender == control) {
            // The entry stays queued with a null sender, so listeners still get it but no OnNotify
            // runs.
            n.sender = nullptr;
        }
    }
}
