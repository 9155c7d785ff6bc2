#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>

// An installation's events as a window-less driver handles them: they arrive
// on the workers' threads and are taken in order on the driver's own thread,
// as the window handles its posted messages.
struct InstallEvent {
    int code;
    double value;
    std::wstring text;
};

class InstallEventQueue {
public:
    void Push(int code, double value, const wchar_t* text)
    {
        std::lock_guard lock(m_Mutex);
        m_Events.push_back({code, value, text ? text : L""});
        m_Ready.notify_one();
    }

    // Waits for the next event.
    InstallEvent Pop()
    {
        std::unique_lock lock(m_Mutex);
        m_Ready.wait(lock, [this] { return !m_Events.empty(); });
        InstallEvent event = std::move(m_Events.front());
        m_Events.pop_front();
        return event;
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Ready;
    std::deque<InstallEvent> m_Events;
};
