#pragma once

#include <windows.h>

#include <mutex>
#include <vector>

#include "toolkit/controls/ui_control_win32.h"

class CWindowHostUI;

// A listener to every notification of a window's controls.
class INotifyUI {
public:
    virtual ~INotifyUI() = default;
    virtual void OnNotification(UiNotification& msg) = 0;
};

// The wake-up message of the posted notification queue.
inline constexpr UINT kUiMsgAsyncNotify = WM_APP + 1;

// How a notification is sent: delivered now, or posted to the queue. A
// notification posted once does not repeat: it updates the one of the same
// sender and type still waiting instead of queueing another.
enum class UiDelivery { Now, Posted, PostedOnce };

// The notification bus of one window host: a notification goes to its
// sender's own hook, then to every listener in the order they were added.
// It is delivered at once or posted: a posted one waits in a queue that is
// emptied when the window's wake-up message arrives (Drain). Any thread may
// post; everything else happens on the window's thread.
class CHostNotifications {
public:
    // Part of host, which owns it and outlives it.
    explicit CHostNotifications(CWindowHostUI& host) : m_Host(host) {}
    CHostNotifications(const CHostNotifications&) = delete;
    CHostNotifications& operator=(const CHostNotifications&) = delete;

    // Adds a listener; false when it is null or listens already.
    bool AddListener(INotifyUI* listener);
    // Removes a listener; false when it was not listening.
    bool RemoveListener(INotifyUI* listener);

    // Stamps msg with the time (and, on the window's thread, the mouse
    // position and the sender's virtual window) and delivers or posts it.
    // Listeners added or removed during a delivery take effect from the next
    // one.
    void Send(UiNotification& msg, UiDelivery delivery);
    // Delivers every posted notification, taking each off the queue before
    // it goes out, so a listener running a modal loop never sees one twice.
    void Drain();
    // True while a notification is being delivered (nested deliveries too).
    bool IsDelivering() const { return m_Depth > 0; }

    // Posts the wake-up message unless one is on its way already (nothing
    // without a window).
    void Wake();
    // Drops every notification still waiting.
    void DropPosted();
    // Makes the waiting notifications of control sender-less: it is going.
    void ForgetSender(CControlUI* control);
    // From now on notifications carry their sender's virtual window.
    void UseVirtualWindows() { m_UsesVirtualWnd = true; }

private:
    void Deliver(UiNotification& msg);

    CWindowHostUI& m_Host;
    std::vector<INotifyUI*> m_Listeners;
    int m_Depth = 0;
    bool m_UsesVirtualWnd = false;

    // Posted notifications may be appended from other threads.
    std::mutex m_Lock;
    std::vector<UiNotification> m_Queue;
    bool m_Posted = false;
};
