#include "analytics/tracker/track_logger.h"

#include <filesystem>
#include <fstream>

#include "analytics/sdk/record_consumer.h"
#include "utils/strings.h"

namespace korun::usage {

namespace {

std::filesystem::path FilePath(const std::wstring& path)
{
#ifdef _WIN32
    return std::filesystem::path(path);
#else
    return std::filesystem::path(usage_analytics::NativeFileName(Utils::WideToUtf8(path)));
#endif
}

}  // namespace

bool NativeTrackLogger::open(const std::wstring& path)
{
    std::lock_guard lock(m_Lock);
    std::ofstream file(FilePath(path), std::ios::binary | std::ios::app);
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
    std::ofstream file(FilePath(m_Path), std::ios::binary | std::ios::app);
    file << line << '\n';
}

std::vector<std::string> NativeTrackLogger::readLines()
{
    std::lock_guard lock(m_Lock);
    std::vector<std::string> lines;
    std::ifstream file(FilePath(m_Path), std::ios::binary);
    std::string line;
    while (std::getline(file, line)) {
        lines.push_back(line);
    }
    return lines;
}

void NativeTrackLogger::clear()
{
    std::lock_guard lock(m_Lock);
    if (m_Open) {
        std::ofstream file(FilePath(m_Path), std::ios::binary | std::ios::trunc);
    }
}

}  // namespace korun::usage
