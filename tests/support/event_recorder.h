// Records installation events (from a downloader, the package runner, the
// installer) from whatever thread they arrive on, and lets a test wait for the
// ones it needs.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <initializer_list>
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
// The downloaders' tests name it after what they record.
using DownloadEvent = RecordedEvent;

inline std::ostream& operator<<(std::ostream& out, const RecordedEvent& event)
{
    std::string text;
    for (wchar_t c : event.text) {
        text += c < 128 ? static_cast<char>(c) : '?';
    }
    return out << "{" << event.code << ", " << event.value << ", \"" << text << "\"}";
}

class EventRecorder {
public:
    // Called inside the notification, on the thread that sent it.
    std::function<void(const RecordedEvent&)> onEvent;

    InstallEventCallback Callback()
    {
        return [this](EventCode code, double value, const wchar_t* text) { Add(code, value, text); };
    }

    void Add(EventCode code, double value, const wchar_t* text)
    {
        const RecordedEvent event{code, value, text ? text : L"(null)"};
        {
            std::lock_guard lock(m_Mutex);
            m_Events.push_back(event);
        }
        if (onEvent) {
            onEvent(event);
        }
        std::lock_guard lock(m_Mutex);
        m_Changed.notify_all();
    }

    std::vector<RecordedEvent> Events() const
    {
        std::lock_guard lock(m_Mutex);
        return m_Events;
    }
    // The codes in order, progress left out.
    std::vector<EventCode> Codes() const
    {
        std::vector<EventCode> codes;
        for (const RecordedEvent& event : Events()) {
            if (event.code != EventCode::DownloadProgress) {
                codes.push_back(event.code);
            }
        }
        return codes;
    }
    // The text of the first event with this code (progress may come between
    // the others on a slow run); "(none)" when there is none.
    std::wstring FirstText(EventCode code) const
    {
        for (const RecordedEvent& event : Events()) {
            if (event.code == code) {
                return event.text;
            }
        }
        return L"(none)";
    }
    std::vector<double> Progress() const
    {
        std::vector<double> values;
        for (const RecordedEvent& event : Events()) {
            if (event.code == EventCode::DownloadProgress) {
                values.push_back(event.value);
            }
        }
        return values;
    }
    // The last event that is not progress.
    RecordedEvent Last() const
    {
        const std::vector<RecordedEvent> events = Events();
        for (auto it = events.rbegin(); it != events.rend(); ++it) {
            if (it->code != EventCode::DownloadProgress) {
                return *it;
            }
        }
        return {};
    }

    // Waits until an event with one of the codes has arrived; false after the
    // timeout.
    bool WaitFor(std::initializer_list<EventCode> codes, std::chrono::seconds timeout = std::chrono::seconds(60))
    {
        std::unique_lock lock(m_Mutex);
        return m_Changed.wait_for(lock, timeout, [&] {
            for (const RecordedEvent& event : m_Events) {
                for (EventCode code : codes) {
                    if (event.code == code) {
                        return true;
                    }
                }
            }
            return false;
        });
    }
    // Waits until count downloads have ended (success, failure or retry).
    bool WaitForEnds(int count, std::chrono::seconds timeout = std::chrono::seconds(60))
    {
        std::unique_lock lock(m_Mutex);
        return m_Changed.wait_for(lock, timeout, [&] {
            int ends = 0;
            for (const RecordedEvent& event : m_Events) {
                ends += event.code == EventCode::DownloadSuccess || event.code == EventCode::DownloadFail ||
                        event.code == EventCode::DownloadRetry;
            }
            return ends >= count;
        });
    }

private:
    mutable std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::vector<RecordedEvent> m_Events;
};

}  // namespace QuillonTest
