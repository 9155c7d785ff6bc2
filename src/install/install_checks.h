#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The checks every installation passes before it starts, whoever drives it:
// plain functions so they can be tested anywhere.

// The longest path the installation may write, MAX_PATH less its
// terminating null.
inline constexpr size_t kMaxInstallPathLength = 259;
inline constexpr uint64_t kMinFreeBytes = 1073741824;  // 1 GiB

// The directory as the installation will use it: absolute and normalised by
// the system ("." and ".." folded, one kind of separator, trailing dots and
// spaces of the last component dropped). Empty when the text is empty or
// relative (a relative directory would land wherever the installer happens
// to be started) or the system cannot resolve it.
std::wstring NormalizeInstallDirectory(const std::wstring& text);

// The longest file the installation writes into directory: the package's
// part file while it downloads.
std::wstring LongestInstallFile(const std::wstring& directory);

// The longest file fits within kMaxInstallPathLength, and the directory
// exists or can be created level by level (the missing levels are created on
// the way).
bool PrepareInstallDirectory(const std::wstring& directory);

// At least 1 GiB available to the user.
bool HasEnoughFreeSpace(uint64_t freeBytesAvailable);

// The profile folders of the LocalSystem account, for the system folder
// systemFolder ("C:\Windows\System32"): "<Windows>\System32\config\systemprofile"
// and its 32-bit twin under SysWOW64 (a 32-bit program's APPDATA names the
// first, the file system redirects it to the second). None for an empty
// systemFolder: no such account.
std::vector<std::wstring> SystemProfileFolders(const std::wstring& systemFolder);

// Whether path is folder or lies within it, compared as Windows compares
// paths: case ignored, "/" as "\", repeated and trailing separators and "."
// and ".." levels folded. A sibling that only begins with folder's name
// ("systemprofile2") is not within it.
bool IsWithinFolder(const std::wstring& path, const std::wstring& folder);
