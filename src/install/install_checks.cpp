/*
 * Checks an install directory and its surroundings: normalising the typed directory, bounding the
 * longest file path and creating the folders, comparing free space with the minimum, and finding
 * the LocalSystem profile folders and whether a path lies within one. The functions share no
 * state. PrepareInstallDirectory measures the path exactly as given, so a caller such as the
 * session's Check normalises first. IsWithinFolder splits both paths into lower-case levels and
 * compares them level by level.
 */
#include "install/install_checks.h"

#include <cwctype>

#include "install/download_installer.h"
#include "utils/file_system.h"
#include "utils/log.h"

std::wstring NormalizeInstallDirectory(const std::wstring& text)
{
    if (text.empty() || !Utils::IsAbsolutePath(text)) {
        return {};
    }
    return Utils::FullPath(text);
}

std::wstring LongestInstallFile(const std::wstring& directory)
{
    return CDownloadInstaller::PackagePathFor(directory) + kPartFileSuffix;
}

bool PrepareInstallDirectory(const std::wstring& directory)
{
    // The length is checked before anything is created, so a directory that is too long leaves no
    // folders behind.
    if (directory.empty() || LongestInstallFile(directory).size() > kMaxInstallPathLength) {
        return false;
    }
    const Utils::FileResult made = Utils::CreateDirectories(directory);
    if (!made) {
        QLOG(L"the installation folder %s cannot be made: %s\r\n", directory, made.Error().Describe());
    }
    return static_cast<bool>(made);
}

bool HasEnoughFreeSpace(uint64_t freeBytesAvailable)
{
    return freeBytesAvailable >= kMinFreeBytes;
}

std::vector<std::wstring> SystemProfileFolders(const std::wstring& systemFolder)
{
    std::wstring windows = systemFolder;
    // Trailing separators are stripped first, so "C:\Windows\System32\" still drops its last level
    // and gives "C:\Windows".
    while (!windows.empty() && (windows.back() == L'\\' || windows.back() == L'/')) {
        windows.pop_back();
    }
    const size_t slash = windows.find_last_of(L"\\/");
    // A text with no separator left, such as "System32" alone or an empty string, yields no
    // profile folders.
    if (slash == std::wstring::npos) {
        return {};
    }
    windows.erase(slash);
    return {windows + L"\\System32\\config\\systemprofile", windows + L"\\SysWOW64\\config\\systemprofile"};
}

namespace {

// The levels of a path in lower case, "." and ".." folded; a leading
// separator (a root, a server share) stays as an empty first level.
std::vector<std::wstring> PathLevels(const std::wstring& path)
{
    std::vector<std::wstring> levels;
    std::wstring level;
    const auto take = [&levels, &level](bool first) {
        if (level == L"..") {
            // ".." never climbs above a root: an empty first level or an empty list stops it, so
            // "\..\a" gives ["", "a"].
            if (!levels.empty() && !levels.back().empty()) {
                levels.pop_back();
            }
        } else if ((!level.empty() || first) && level != L".") {
            levels.push_back(level);
        }
        level.clear();
    };
    bool first = true;
    for (const wchar_t c : path) {
        if (c == L'\\' || c == L'/') {
            take(first);
            first = false;
        } else {
            level += static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
        }
    }
    // For an empty path, first is false here, so no empty root level is produced and the result
    // stays empty.
    take(first && !path.empty());
    return levels;
}

}  // namespace

bool IsWithinFolder(const std::wstring& path, const std::wstring& folder)
{
    const std::vector<std::wstring> pathLevels = PathLevels(path);
    const std::vector<std::wstring> folderLevels = PathLevels(folder);
    // An empty folder matches nothing, and a folder with more levels than the path cannot contain
    // it. Whole levels are compared, so "C:\a\b" lies within "c:\A" but "C:\ab" does not.
    if (folderLevels.empty() || folderLevels.size() > pathLevels.size()) {
        return false;
    }
    for (size_t i = 0; i < folderLevels.size(); ++i) {
        if (pathLevels[i] != folderLevels[i]) {
            return false;
        }
    }
    return true;
}
