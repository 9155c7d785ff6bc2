#include "install/status_lines.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "utils/process.h"
#include "utils/strings.h"

void StatusLineBuffer::Append(const char* data, size_t size)
{
    const void* nul = std::memchr(data, '\0', size);
    size_t used = nul ? static_cast<size_t>(static_cast<const char*>(nul) - data) : size;
    if (m_Begin > 0 && m_Begin == m_Pending.size()) {
        m_Pending.clear();
        m_Begin = 0;
    }
    // A line longer than any status line is kept only up to the limit, and
    // the rest of it is dropped up to its line feed: a child that never ends
    // its line cannot grow the buffer for the whole run.
    while (used > 0) {
        if (m_Dropping) {
            const void* feed = std::memchr(data, '\n', used);
            if (!feed) {
                return;
            }
            // The line feed ends the dropped line, whose kept part has one already.
            const size_t skipped = static_cast<size_t>(static_cast<const char*>(feed) - data) + 1;
            data += skipped;
            used -= skipped;
            m_Dropping = false;
            continue;
        }
        const size_t lastFeed = m_Pending.rfind('\n');
        const size_t openStart = lastFeed == std::string::npos ? m_Begin : std::max(m_Begin, lastFeed + 1);
        const size_t openLength = m_Pending.size() - openStart;
        const void* feed = std::memchr(data, '\n', used);
        const size_t upToFeed = feed ? static_cast<size_t>(static_cast<const char*>(feed) - data) : used;
        if (openLength + upToFeed <= kMaxPendingLine) {
            m_Pending.append(data, feed ? upToFeed + 1 : used);
            if (!feed) {
                return;
            }
            data += upToFeed + 1;
            used -= upToFeed + 1;
            continue;
        }
        m_Pending.append(data, kMaxPendingLine - openLength);
        m_Pending.push_back('\n');
        data += upToFeed;
        used -= upToFeed;
        m_Dropping = feed == nullptr;
        if (feed) {
            ++data;  // this line feed ended the line kept above
            --used;
        }
    }
}

bool StatusLineBuffer::NextLine(std::string& line)
{
    const size_t end = m_Pending.find('\n', m_Begin);
    if (end == std::string::npos) {
        // Keep only the unfinished line for the next block.
        m_Pending.erase(0, m_Begin);
        m_Begin = 0;
        return false;
    }
    line.assign(m_Pending, m_Begin, end - m_Begin);
    m_Begin = end + 1;
    return true;
}

bool StatusLineBuffer::TakeRest(std::string& line)
{
    if (m_Begin >= m_Pending.size()) {
        m_Pending.clear();
        m_Begin = 0;
        return false;
    }
    line.assign(m_Pending, m_Begin, std::string::npos);
    m_Pending.clear();
    m_Begin = 0;
    return true;
}

bool MatchStatusKey(const std::wstring& line, const wchar_t* key, std::wstring& value)
{
    const size_t length = std::wcslen(key);
    if (line.compare(0, length, key) != 0) {
        return false;
    }
    // A child writing in text mode ends its lines with "\r\n": the carriage
    // return is no part of the value.
    const size_t end = !line.empty() && line.back() == L'\r' ? line.size() - 1 : line.size();
    value = end > length ? line.substr(length, std::min(end - length, kStatusValueLimit)) : std::wstring();
    return true;
}

std::wstring DecodeStatusLine(const std::string& line, unsigned codePage)
{
    std::wstring text = Utils::ToWide(line, codePage);
    if (text.empty() && !line.empty() && line[0] != '\0' && codePage != Utils::kCodePageAnsi) {
        text = Utils::ToWide(line, Utils::kCodePageAnsi);
    }
    return text;
}

bool ReadStatusLines(Utils::Process& process, const unsigned& codePage, std::chrono::milliseconds pause,
                     std::chrono::steady_clock::time_point deadline,
                     const std::function<void(const std::wstring&)>& onLine)
{
    StatusLineBuffer buffer;
    char block[65536];
    std::string line;
    auto take = [&](size_t available) {
        const size_t read = process.ReadOutput(block, std::min(available, sizeof block));
        buffer.Append(block, read);
        while (buffer.NextLine(line)) {
            // Decoded one line at a time: an "Encode=" line changes how the
            // very next line is read.
            onLine(DecodeStatusLine(line, codePage));
        }
        return read > 0;
    };
    // An empty pipe is looked at again soon after output arrived and less
    // often the longer it stays empty, up to the pause: a busy child is
    // never held up by a full pipe, a quiet one costs next to nothing.
    const std::chrono::milliseconds longest = pause.count() > 0 ? pause : std::chrono::milliseconds(10);
    std::chrono::milliseconds idle(1);
    bool inTime = true;
    while (true) {
        if (std::chrono::steady_clock::now() >= deadline) {
            inTime = false;
            break;
        }
        size_t available = process.AvailableOutput();
        if (available == Utils::Process::kOutputEnded) {
            break;
        }
        if (available > 0) {
            // Everything the pipe holds is read before any pause.
            if (!take(available)) {
                break;
            }
            idle = std::chrono::milliseconds(1);
            continue;
        }
        if (process.HasExited()) {
            // The child is gone: what it wrote is in the pipe now. A process
            // it left behind may keep the pipe open for ever; it is not
            // waited for.
            while ((available = process.AvailableOutput()) != Utils::Process::kOutputEnded && available > 0) {
                if (!take(available)) {
                    break;
                }
            }
            break;
        }
        std::this_thread::sleep_for(idle);
        idle = std::min(idle * 2, longest);
    }
    if (buffer.TakeRest(line)) {
        onLine(DecodeStatusLine(line, codePage));
    }
    return inTime;
}

void ForEachLine(const std::wstring& block, const std::function<bool(const std::wstring&)>& onLine)
{
    size_t begin = 0;
    while (begin < block.size()) {
        const size_t end = block.find(L'\n', begin);
        const size_t stop = end == std::wstring::npos ? block.size() : end;
        if (!onLine(block.substr(begin, stop - begin))) {
            return;
        }
        if (end == std::wstring::npos) {
            return;
        }
        begin = end + 1;
    }
}
