/*
 * Records install events reported from any thread under one mutex, so a test can wait for a final
 * event and then read a copy of all of them in arrival order. Callback binds Add to this recorder,
 * so the recorder must outlive every downloader holding that callback. Events and Codes return
 * snapshots, and WaitFor blocks on the condition variable that Add signals.
 */
#pragma once

#include <condition_variable>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "download/downloader.h"
#include "support/event_code_print.h"

namespace QuillonTest {

struct RecordedEvent {
    EventCode code{};
    double value = 0.0;
    std::wstring text;

    bool operator==(const RecordedEvent& other) const
    {
        return code == other.code && value == other.value && text == other.text;
    }
};

inline std::ostream& operator<<(std::ostream& out, const RecordedEvent& event)
{
    std::string text;
    for (wchar_t c : event.text) {
        // Characters beyond ASCII print as '?', so "é" appears as "?" in a failure message.
        text += c < 128 ? static_cast<char>(c) : '?';
    }
    return out << "{" << event.code << ", " << event.value << ", \"" << text << "\"}";
}

// Collects events from any thread and lets a test wait for a final one.
class EventRecorder {
public:
    InstallEventCallback Callback()
    {
        return [this](EventCode code, double value, const wchar_t* text) { Add(code, value, text); };
    }

    void Add(EventCode code, double value, const wchar_t* text)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // A null text is stored as "(null)", so such events can still be compared and printed.
        m_Events.push_back({code, value, text ? text : L"(null)"});
        m_Changed.notify_all();
    }

    std::vector<RecordedEvent> Events() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Events;
    }

    std::vector<EventCode> Codes() const
    {
        std::vector<EventCode> codes;
        for (const auto& event : Events()) {
            codes.push_back(event.code);
        }
        return codes;
    }

    // Waits until an event with one of the codes arrives; false after the limit.
    bool WaitFor(std::initializer_list<EventCode> codes, int seconds = 60)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        // The predicate scans every event recorded so far, so an event that arrived before the
        // call also ends the wait at once.
        return m_Changed.wait_for(lock, std::chrono::seconds(seconds), [&] {
            for (const auto& event : m_Events) {
                for (EventCode code : codes) {
                    if (event.code == code) {
                        return true;
                    }
                }
            }
            return false;
        });
    }

private:
    mutable std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::vector<RecordedEvent> m_Events;
};

}  // namespace QuillonTest
