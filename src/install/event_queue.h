#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

#include "download/install_event.h"

// An installation's events on their way from the workers' threads to the one
// thread that handles them, in order. A window-less driver waits on it; a
// window asks to be woken (one wake per batch: the wake is called when an
// event arrives at an empty queue, and the window drains it to the end).
class InstallEventQueue {
public:
    using Wake = std::function<void()>;

    void Push(InstallEvent event)
    {
        std::lock_guard lock(m_Mutex);
        m_Events.push_back(std::move(event));
        m_Ready.notify_one();
        if (m_Wake && !m_WakePending) {
            m_WakePending = true;
            m_Wake();  // posts and returns; called under the lock so it never outlives SetWake({})
        }
    }

    // Who to wake when events arrive; empty for nobody. Events already queued
    // wake the new waker at once.
    void SetWake(Wake wake)
    {
        std::lock_guard lock(m_Mutex);
        m_Wake = std::move(wake);
        m_WakePending = false;
        if (m_Wake && !m_Events.empty()) {
            m_WakePending = true;
            m_Wake();
        }
    }

    // The next event, if one is queued.
    std::optional<InstallEvent> TryPop()
    {
        std::lock_guard lock(m_Mutex);
        if (m_Events.empty()) {
            m_WakePending = false;
            return std::nullopt;
        }
        return Take();
    }

    // Waits for the next event at most timeout.
    std::optional<InstallEvent> Pop(std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(m_Mutex);
        if (!m_Ready.wait_for(lock, timeout, [this] { return !m_Events.empty(); })) {
            return std::nullopt;
        }
        return Take();
    }

    // Waits for the next event.
    InstallEvent Pop()
    {
        std::unique_lock lock(m_Mutex);
        m_Ready.wait(lock, [this] { return !m_Events.empty(); });
        return Take();
    }

private:
    InstallEvent Take()
    {
        InstallEvent event = std::move(m_Events.front());
        m_Events.pop_front();
        return event;
    }

    std::mutex m_Mutex;
    std::condition_variable m_Ready;
    std::deque<InstallEvent> m_Events;
    Wake m_Wake;
    bool m_WakePending = false;
};
