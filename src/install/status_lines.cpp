#include "install/status_lines.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "utils/process.h"
#include "utils/strings.h"

void StatusLineBuffer::Append(const char* data, size_t size)
{
    const void* nul = std::memchr(data, '\0', size);
    const size_t used = nul ? static_cast<size_t>(static_cast<const char*>(nul) - data) : size;
    if (m_Begin > 0 && m_Begin == m_Pending.size()) {
        m_Pending.clear();
        m_Begin = 0;
    }
    m_Pending.append(data, used);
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
    value = line.substr(length, kStatusValueLimit);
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

void ReadStatusLines(Utils::Process& process, const unsigned& codePage, unsigned pauseMilliseconds,
                     const std::function<void(const std::wstring&)>& onLine)
{
    StatusLineBuffer buffer;
    char block[1024];
    std::string line;
    while (true) {
        const size_t read = process.ReadOutput(block, sizeof block);
        if (read == 0) {
            break;
        }
        buffer.Append(block, read);
        while (buffer.NextLine(line)) {
            // Decoded one line at a time: an "Encode=" line changes how the
            // very next line is read.
            onLine(DecodeStatusLine(line, codePage));
        }
        if (pauseMilliseconds > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMilliseconds));
        }
    }
    if (buffer.TakeRest(line)) {
        onLine(DecodeStatusLine(line, codePage));
    }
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
