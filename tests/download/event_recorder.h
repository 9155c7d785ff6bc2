// Records a downloader's notifications from whatever thread they arrive on and
// lets a test wait for the end of its runs.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "download/downloader.h"
#include "support/event_code_print.h"

namespace QuillonTest {

struct DownloadEvent {
    EventCode code;
    double value;
    std::wstring text;
};

class EventRecorder {
public:
    // Called inside the notification, on the downloader's thread.
    std::function<void(const DownloadEvent&)> onEvent;

    InstallEventCallback Callback()
    {
        return [this](EventCode code, double value, const wchar_t* text) {
            const DownloadEvent event{code, value, text};
            {
                std::lock_guard lock(m_Mutex);
                m_Events.push_back(event);
            }
            if (onEvent) {
                onEvent(event);
            }
            std::lock_guard lock(m_Mutex);
            m_Changed.notify_all();
        };
    }

    // Waits until count runs have ended (SUCCESS, FAIL or RETRY).
    bool WaitForEnds(int count, std::chrono::seconds timeout = std::chrono::seconds(60))
    {
        std::unique_lock lock(m_Mutex);
        return m_Changed.wait_for(lock, timeout, [&] { return EndsLocked() >= count; });
    }
    bool WaitFor(EventCode code, std::chrono::seconds timeout = std::chrono::seconds(60))
    {
        std::unique_lock lock(m_Mutex);
        return m_Changed.wait_for(lock, timeout, [&] {
            for (const DownloadEvent& event : m_Events) {
                if (event.code == code) {
                    return true;
                }
            }
            return false;
        });
    }

    std::vector<DownloadEvent> Events() const
    {
        std::lock_guard lock(m_Mutex);
        return m_Events;
    }
    // The codes in order, progress left out.
    std::vector<EventCode> Codes() const
    {
        std::vector<EventCode> codes;
        for (const DownloadEvent& event : Events()) {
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
        for (const DownloadEvent& event : Events()) {
            if (event.code == code) {
                return event.text;
            }
        }
        return L"(none)";
    }
    std::vector<double> Progress() const
    {
        std::vector<double> values;
        for (const DownloadEvent& event : Events()) {
            if (event.code == EventCode::DownloadProgress) {
                values.push_back(event.value);
            }
        }
        return values;
    }
    // The last event that is not progress.
    DownloadEvent Last() const
    {
        const std::vector<DownloadEvent> events = Events();
        for (auto it = events.rbegin(); it != events.rend(); ++it) {
            if (it->code != EventCode::DownloadProgress) {
                return *it;
            }
        }
        return {EventCode{}, 0.0, L""};
    }

private:
    int EndsLocked() const
    {
        int ends = 0;
        for (const DownloadEvent& event : m_Events) {
            ends += event.code == EventCode::DownloadSuccess || event.code == EventCode::DownloadFail ||
                    event.code == EventCode::DownloadRetry;
        }
        return ends;
    }

    mutable std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::vector<DownloadEvent> m_Events;
};

}  // namespace QuillonTest
