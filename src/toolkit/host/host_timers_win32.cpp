// The window host's notification queue, timers and tooltips.
#include "toolkit/host/ui_window_host_win32.h"

#include <commctrl.h>

#include <algorithm>

#include "toolkit/core/ui_values.h"

// Notifications.

void CWindowHostUI::SendNotification(CControlUI* control, const std::wstring& type, WPARAM wParam, LPARAM lParam,
                                     bool async, bool allowRepeat)
{
    UiNotification msg;
    msg.type = type;
    msg.sender = control;
    msg.wParam = wParam;
    msg.lParam = lParam;
    SendNotification(msg, async, allowRepeat);
}

void CWindowHostUI::SendNotification(UiNotification& msg, bool async, bool allowRepeat)
{
    const bool onWindowThread = !m_Window || GetWindowThreadProcessId(m_Window, nullptr) == GetCurrentThreadId();
    msg.timestamp = GetTickCount();
    if (onWindowThread) {
        msg.ptMouse = m_LastMouse;
        if (m_UsesVirtualWnd && msg.sender) {
            msg.virtualWnd = msg.sender->GetVirtualWnd();
        }
    }
    if (!async) {
        ++m_DispatchDepth;
        if (msg.sender && msg.sender->OnNotify.IsSet()) {
            msg.sender->OnNotify.Invoke(&msg);
        }
        const auto notifiers = m_Notifiers;
        for (INotifyUI* notifier : notifiers) {
            notifier->OnNotification(msg);
        }
        --m_DispatchDepth;
        return;
    }
    // Off the window thread only the queue is touched, under the lock.
    std::lock_guard<std::mutex> guard(m_AsyncLock);
    if (!allowRepeat) {
        for (UiNotification& queued : m_AsyncQueue) {
            if (queued.sender == msg.sender && queued.type == msg.type) {
                queued.wParam = msg.wParam;
                queued.lParam = msg.lParam;
                queued.ptMouse = msg.ptMouse;
                queued.timestamp = msg.timestamp;
                return;
            }
        }
    }
    m_AsyncQueue.push_back(msg);
    m_AsyncQueue.back().virtualWnd = onWindowThread ? msg.virtualWnd : std::wstring();
    if (!m_AsyncPosted && m_Window) {
        m_AsyncPosted = true;
        PostMessageW(m_Window, kUiMsgAsyncNotify, 0, 0);
    }
}

void CWindowHostUI::DrainAsyncNotifications()
{
    {
        std::lock_guard<std::mutex> guard(m_AsyncLock);
        m_AsyncPosted = false;
    }
    ++m_DispatchDepth;
    for (;;) {
        UiNotification msg;
        {
            // Taken off before delivery: a listener running a modal loop never sees it twice.
            std::lock_guard<std::mutex> guard(m_AsyncLock);
            if (m_AsyncQueue.empty()) {
                break;
            }
            msg = std::move(m_AsyncQueue.front());
            m_AsyncQueue.erase(m_AsyncQueue.begin());
        }
        if (msg.sender && msg.sender->OnNotify.IsSet()) {
            msg.sender->OnNotify.Invoke(&msg);
        }
        const auto notifiers = m_Notifiers;
        for (INotifyUI* notifier : notifiers) {
            notifier->OnNotification(msg);
        }
    }
    --m_DispatchDepth;
    // Delayed destruction only at the outermost dispatch.
    if (m_DispatchDepth == 0) {
        DestroyDelayed();
    }
}

// Timers.

bool CWindowHostUI::SetTimer(CControlUI* control, UINT localId, UINT elapse)
{
    if (!control || !m_Window) {
        return false;
    }
    for (TimerInfo& t : m_Timers) {
        if (t.control == control && t.window == m_Window && t.localId == localId) {
            if (t.killed) {
                if (::SetTimer(m_Window, t.nativeId, elapse, nullptr)) {
                    t.killed = false;
                    return true;
                }
            }
            return false;
        }
    }
    // Next native id, skipping ids still live on this window.
    UINT id = m_TimerCounter;
    bool found = false;
    for (int tries = 0; tries < 255 && !found; ++tries) {
        id = (id + 1) % 255;
        found = std::none_of(m_Timers.begin(), m_Timers.end(),
                             [&](const TimerInfo& t) { return t.window == m_Window && t.nativeId == id && !t.killed; });
    }
    if (!found) {
        return false;  // every id is live on this window
    }
    m_TimerCounter = id;
    // A killed entry holding this id gives it up.
    m_Timers.erase(std::remove_if(m_Timers.begin(), m_Timers.end(),
                                  [&](const TimerInfo& t) { return t.window == m_Window && t.nativeId == id; }),
                   m_Timers.end());
    if (!::SetTimer(m_Window, id, elapse, nullptr)) {
        return false;
    }
    m_Timers.push_back({control, localId, m_Window, id, false});
    return true;
}

UINT CWindowHostUI::GetNativeTimerId(CControlUI* control, UINT localId) const
{
    for (const TimerInfo& t : m_Timers) {
        if (t.control == control && t.localId == localId) {
            return t.nativeId;
        }
    }
    return 0;
}

bool CWindowHostUI::KillTimer(CControlUI* control, UINT localId)
{
    for (TimerInfo& t : m_Timers) {
        if (t.control == control && t.window == m_Window && t.localId == localId) {
            if (!t.killed && IsWindow(m_Window)) {
                ::KillTimer(t.window, t.nativeId);
            }
            t.killed = true;
            return true;
        }
    }
    return false;
}

void CWindowHostUI::KillTimer(CControlUI* control)
{
    m_Timers.erase(std::remove_if(m_Timers.begin(), m_Timers.end(),
                                  [&](const TimerInfo& t) {
                                      if (t.control != control) {
                                          return false;
                                      }
                                      if (!t.killed && IsWindow(t.window)) {
                                          ::KillTimer(t.window, t.nativeId);
                                      }
                                      return true;
                                  }),
                   m_Timers.end());
}

void CWindowHostUI::RemoveAllTimers()
{
    for (const TimerInfo& t : m_Timers) {
        if (!t.killed && IsWindow(t.window)) {
            ::KillTimer(t.window, t.nativeId);
        }
    }
    m_Timers.clear();
}

// Tooltips.

void CWindowHostUI::ShowToolTip(CControlUI* control)
{
    const std::wstring text = UiStrings::ReplaceTokens(control->GetToolTip());
    if (text.empty()) {
        return;
    }
    m_TooltipText = text;
    m_ToolInfo = TOOLINFOW{};
    m_ToolInfo.cbSize = TTTOOLINFOW_V1_SIZE;
    m_ToolInfo.uFlags = TTF_IDISHWND;
    m_ToolInfo.hwnd = m_Window;
    m_ToolInfo.uId = reinterpret_cast<UINT_PTR>(m_Window);
    m_ToolInfo.hinst = m_Instance;
    m_ToolInfo.lpszText = m_TooltipText.data();
    m_ToolInfo.rect = ToRECT(control->GetPos());
    if (!m_Tooltip) {
        m_Tooltip =
            CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                            CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, m_Window, nullptr, m_Instance, nullptr);
        if (!m_Tooltip) {
            return;
        }
        SendMessageW(m_Tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&m_ToolInfo));
        m_HoverTime = static_cast<UINT>(SendMessageW(m_Tooltip, TTM_GETDELAYTIME, TTDT_INITIAL, 0));
    }
    SendMessageW(m_Tooltip, TTM_SETMAXTIPWIDTH, 0, control->GetToolTipWidth());
    SendMessageW(m_Tooltip, TTM_SETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&m_ToolInfo));
    SendMessageW(m_Tooltip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&m_ToolInfo));
}

void CWindowHostUI::HideToolTip()
{
    if (m_Tooltip) {
        SendMessageW(m_Tooltip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&m_ToolInfo));
    }
}
