/*
 * Keeps a line-oriented log file for the tracker, with every method behind one mutex. open records
 * the path and checks that the file opens for appending. Each write reopens the file in append
 * mode, so no handle is held between calls. close only stops later writes and clears.
 */
#include "analytics/tracker/track_logger.h"

#include <cstdio>
#include <memory>

#include "analytics/sdk/record_consumer.h"
#include "utils/file_system.h"
#include "utils/strings.h"

namespace korun::usage {

namespace {

using File = Utils::UniqueFile;

File OpenLog(const std::wstring& path, const wchar_t* mode)
{
    return Utils::OpenFile(path, mode);
}

}  // namespace

// m_Path is kept even when opening fails, so readLines still reads it.
bool NativeTrackLogger::open(const std::wstring& path)
{
    std::lock_guard lock(m_Lock);
    const File file = OpenLog(path, L"ab");
    m_Path = path;
    m_Open = static_cast<bool>(file);
    return m_Open;
}

void NativeTrackLogger::close()
{
    std::lock_guard lock(m_Lock);
    m_Open = false;
}

void NativeTrackLogger::write(const std::string& line)
{
    std::lock_guard lock(m_Lock);
    if (!m_Open) {
        return;
    }
    const File file = OpenLog(m_Path, L"ab");
    if (file) {
        std::fwrite(line.data(), 1, line.size(), file.get());
        std::fputc('\n', file.get());
    }
}

std::vector<std::string> NativeTrackLogger::readLines()
{
    std::lock_guard lock(m_Lock);
    std::vector<std::string> lines;
    const File file = OpenLog(m_Path, L"rb");
    if (!file) {
        return lines;
    }
    std::string line;
    bool pending = false;
    // Reads byte by byte in binary mode. "a\nb" gives {"a","b"}, "a\n\n" gives {"a",""}, and any
    // '\r' stays in its line.
    for (int c = std::fgetc(file.get()); c != EOF; c = std::fgetc(file.get())) {
        if (c == '\n') {
            lines.push_back(std::move(line));
            line.clear();
            pending = false;
        } else {
            line.push_back(static_cast<char>(c));
            pending = true;
        }
    }
    if (pending) {
        lines.push_back(std::move(line));
    }
    return lines;
}

void NativeTrackLogger::clear()
{
    std::lock_guard lock(m_Lock);
    if (m_Open) {
        // Mode "wb" truncates the file to zero length.
        const File file = OpenLog(m_Path, L"wb");
    }
}

}  // namespace korun::usage
