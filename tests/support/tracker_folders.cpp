/*
 * Gives each tracker test a bin and base folder of its own under a TempDir and reads what the
 * tracker writes there. Paths are joined with backslashes. ReadFile and Exists turn those into
 * slashes off Windows before touching the disk. Parse turns each line into one JSON value and
 * throws on a line that is not JSON.
 */
#include "support/tracker_folders.h"

#include <filesystem>

#include "utils/file_system.h"
#include "utils/strings.h"

namespace QuillonTest {

namespace {

// Only rewrites separators; on Windows the path is returned unchanged.
std::wstring Native(std::wstring path)
{
#ifndef _WIN32
    for (wchar_t& c : path) {
        if (c == L'\\') {
            c = L'/';
        }
    }
#endif
    return path;
}

}  // namespace

TrackerFolders::TrackerFolders()
{
    Utils::CreateDirectories(Path(L"bin"));
    Utils::CreateDirectories(Path(L"base"));
}

korun::usage::TrackerEnvironment TrackerFolders::Environment() const
{
    // The module folder carries a trailing backslash; the base folder does not.
    return {Path(L"bin\\"), Path(L"base")};
}

std::wstring TrackerFolders::Path(const std::wstring& relative) const
{
    return m_Temp.Path() + L"\\" + relative;
}

std::string ReadFile(const std::wstring& windowsPath)
{
    return ReadFileBytes(Native(windowsPath));
}

bool Exists(const std::wstring& windowsPath)
{
    return std::filesystem::exists(std::filesystem::path(Native(windowsPath)));
}

std::vector<nlohmann::json> Parse(const std::vector<std::string>& lines)
{
    std::vector<nlohmann::json> out;
    for (const std::string& line : lines) {
        out.push_back(nlohmann::json::parse(line));
    }
    return out;
}

}  // namespace QuillonTest
