/*
 * Path and file helpers by wide path: lexical path work (splitting, joining, relative and absolute
 * paths) and folder creation built on the platform primitives the header declares. Components
 * splits on either separator and folds "." and "..", and RelativePath compares its results.
 * CreateDirectories walks the path's separators, making each missing prefix in turn.
 * ReadFileInPieces streams a file through one megabyte buffer, and CreatePrivateTempFolder draws
 * random names until one fresh private folder is made.
 */
#include "utils/file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <memory>
#include <new>
#include <vector>

#include "utils/platform.h"

namespace Utils {

namespace {

// Both characters separate on every platform, so Windows-style paths split on POSIX as well.
bool IsSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

#ifdef _WIN32
constexpr bool kCaseInsensitivePaths = true;
constexpr wchar_t kSeparator = L'\\';
// The code CreateDirectories reports for a path over 260 characters.
constexpr uint32_t kNameTooLong = 206;  // ERROR_FILENAME_EXCED_RANGE
#else
constexpr bool kCaseInsensitivePaths = false;
constexpr wchar_t kSeparator = L'/';
constexpr uint32_t kNameTooLong = ENAMETOOLONG;
#endif

// Runs of separators give no empty parts. Then "a\.\b\..\c" folds to [a, c], while a leading ".."
// has no parent to remove and stays: "..\..\x" gives [.., .., x].
std::vector<std::wstring> Components(const std::wstring& path)
{
    std::vector<std::wstring> parts;
    std::wstring current;
    for (const wchar_t c : path) {
        if (IsSeparator(c)) {
            if (!current.empty()) {
                parts.push_back(current);
            }
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) {
        parts.push_back(current);
    }
    // Lexical normalisation: "." vanishes, ".." removes its parent.
    std::vector<std::wstring> normal;
    for (auto& part : parts) {
        if (part == L".") {
            continue;
        }
        // A ".." after a kept ".." is kept too, not cancelled.
        if (part == L".." && !normal.empty() && normal.back() != L"..") {
            normal.pop_back();
            continue;
        }
        normal.push_back(part);
    }
    return normal;
}

// On Windows the lengths must match and each character pair must be equal after towlower;
// elsewhere the comparison is exact.
bool SameComponent(const std::wstring& a, const std::wstring& b)
{
    if (!kCaseInsensitivePaths) {
        return a == b;
    }
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
               return std::towlower(static_cast<wint_t>(x)) == std::towlower(static_cast<wint_t>(y));
           });
}

}  // namespace

bool CloseFile(UniqueFile& file)
{
    // Released before closing, so the owner never closes the same FILE again; an empty owner
    // counts as success.
    return !file || StdioFileTraits::Close(file.release()) == 0;
}

FileResult CreateDirectories(const std::wstring& path)
{
    // Longer paths fail at once, before any directory is made.
    if (path.size() > 260) {
        return SystemError(L"CreateDirectories", kNameTooLong);
    }
    // Two leading separators mark a network share, whose server and share levels are never made.
    const bool share = path.size() > 2 && IsSeparator(path[0]) && IsSeparator(path[1]);
    int shareLevels = 0;
    // Each separator after the first character ends a prefix: for "C:\a\b" these are "C:\" (a
    // drive root, skipped) and "C:\a\", made when missing, and "b" is made after the loop.
    for (size_t i = 0; i < path.size(); ++i) {
        if (!IsSeparator(path[i]) || i == 0) {
            continue;
        }
        const std::wstring prefix = path.substr(0, i + 1);
        // Drive roots and the second slash of "\\server" need no creating,
        // nor do a network share's server and share ("\\server\share\").
        if (prefix.size() <= 3 && prefix.find(L':') != std::wstring::npos) {
            continue;
        }
        // A separator right after another (the second of "\\" or a doubled one) ends no new
        // component.
        if (IsSeparator(path[i - 1])) {
            continue;
        }
        // For "\\srv\sh\d\" the prefixes "\\srv\" and "\\srv\sh\" are counted and skipped, and
        // "\\srv\sh\d\" is the first one made.
        if (share && ++shareLevels <= 2) {
            continue;
        }
        if (!DirectoryExists(prefix)) {
            // Stops at the first failure; directories made before it stay.
            if (FileResult made = MakeDirectory(prefix); !made) {
                return made;
            }
        }
    }
    // A path ending in a separator was handled fully in the loop; an empty path succeeds with
    // nothing made.
    if (!path.empty() && !IsSeparator(path.back()) && !DirectoryExists(path)) {
        return MakeDirectory(path);
    }
    return {};
}

bool ReadFileInPieces(const std::wstring& path,
                      const std::function<void(const unsigned char* data, size_t size)>& piece)
{
    if (path.empty()) {
        return false;
    }
    const UniqueFile file = OpenFile(path, L"rb");
    if (!file) {
        return false;
    }
    // Reads of a megabyte each: one system call (one Wine round trip) per
    // megabyte, and no second buffer in stdio.
    std::setvbuf(file.get(), nullptr, _IONBF, 0);
    constexpr size_t kPiece = 1 << 20;
    // Without memory for the buffer the answer is false rather than an exception.
    const std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[kPiece]);
    if (!buffer) {
        return false;
    }
    size_t got;
    // fread returns 0 both at the end and on an error, and ferror tells them apart; an empty file
    // succeeds without any piece.
    while ((got = std::fread(buffer.get(), 1, kPiece, file.get())) > 0) {
        piece(buffer.get(), got);
    }
    return !std::ferror(file.get());
}

std::wstring CreatePrivateTempFolder()
{
    std::wstring base = GetSystemTempPath();
    if (base.empty()) {
        return {};
    }
    if (!IsSeparator(base.back())) {
        base += kSeparator;
    }
    // A name somebody made first is never taken over: another is drawn.
    for (int attempt = 0; attempt < 8; ++attempt) {
        Guid guid{};
        if (!NewGuid(guid)) {
            return {};
        }
        wchar_t name[40];
        // The name takes 16 hex digits from the GUID: data1 (8), data2 (4) and the last two bytes
        // of data4 (2 each).
        std::swprintf(name, sizeof name / sizeof name[0], L"~KoRunTemp.%08X%04X%02X%02X", guid.data1, guid.data2,
                      guid.data4[6], guid.data4[7]);
        const std::wstring folder = base + name;
        // MakePrivateDirectory fails when the folder exists, so a name taken first leads to
        // another draw, eight at most; a failed GUID ends the search at once.
        if (MakePrivateDirectory(folder)) {
            // Returned with a trailing separator, ready for JoinPath or plain appending.
            return folder + kSeparator;
        }
    }
    return {};
}

std::wstring JoinPath(const std::wstring& directory, const std::wstring& name)
{
    // An empty directory gives the name alone; one already ending in either separator gets no
    // second one; otherwise '\' joins them on every platform.
    if (directory.empty()) {
        return name;
    }
    if (IsSeparator(directory.back())) {
        return directory + name;
    }
    return directory + L'\\' + name;
}

std::wstring FileNameOf(const std::wstring& path)
{
    // Either separator counts: a path ending in one gives an empty name, and one without any is
    // returned whole.
    const size_t at = path.find_last_of(L"\\/");
    return at == std::wstring::npos ? path : path.substr(at + 1);
}

std::wstring DirectoryOf(const std::wstring& path)
{
    const size_t at = path.find_last_of(L"\\/");
    // "b.exe" gives an empty directory; "C:\a\b.exe" gives "C:\a".
    return at == std::wstring::npos ? std::wstring() : path.substr(0, at);
}

bool IsAbsolutePath(const std::wstring& path)
{
#ifdef _WIN32
    // "C:a" and "\a" are not absolute; a share needs a name after the two separators, so "\\\x" is
    // not one.
    const bool drive = path.size() >= 3 && std::iswalpha(path[0]) && path[1] == L':' && IsSeparator(path[2]);
    const bool share = path.size() >= 3 && IsSeparator(path[0]) && IsSeparator(path[1]) && !IsSeparator(path[2]);
    return drive || share;
#else
    return !path.empty() && path[0] == L'/';
#endif
}

std::wstring RelativePath(const std::wstring& fromDirectory, const std::wstring& toDirectory)
{
    const auto from = Components(fromDirectory);
    const auto to = Components(toDirectory);
    // Absolute here means only a leading separator, so "C:\a" and "a" both count as relative and
    // are compared by components.
    const bool fromAbsolute = !fromDirectory.empty() && IsSeparator(fromDirectory.front());
    const bool toAbsolute = !toDirectory.empty() && IsSeparator(toDirectory.front());
    if (fromAbsolute != toAbsolute) {
        return {};
    }
    size_t common = 0;
    // From "C:\a\b" to "C:\a\c\d": [C:, a, b] and [C:, a, c, d] share 2 components, giving ".."
    // and then "c" and "d": "..\c\d".
    while (common < from.size() && common < to.size() && SameComponent(from[common], to[common])) {
        ++common;
    }
    // Different drives have no relative path.
    if (common == 0 && !from.empty() && !to.empty() &&
        (from[0].find(L':') != std::wstring::npos || to[0].find(L':') != std::wstring::npos)) {
        return {};
    }
    std::wstring result;
    for (size_t i = common; i < from.size(); ++i) {
        // One ".." for each component of fromDirectory past the common part, joined with '\'.
        result += result.empty() ? L".." : std::wstring(1, L'\\') + L"..";
    }
    for (size_t i = common; i < to.size(); ++i) {
        if (!result.empty()) {
            result += L'\\';
        }
        result += to[i];
    }
    // Identical paths leave nothing, which reads as ".".
    return result.empty() ? L"." : result;
}

}  // namespace Utils
