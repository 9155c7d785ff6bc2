#pragma once

#include <cstdint>
#include <string>

// The checks the main window makes before it starts an installation, and the
// carousel's arithmetic: plain functions so they can be tested anywhere.

inline constexpr size_t kMaxInstallDirLength = 260;
inline constexpr uint64_t kMinFreeBytes = 1073741824;  // 1 GiB

// At most 260 characters, and the directory exists or can be created level
// by level (the missing levels are created on the way).
bool PrepareInstallDirectory(const std::wstring& directory);

// The volume a directory lies on, as the free-space query takes it: its
// first three characters ("C:\").
std::wstring VolumeOf(const std::wstring& directory);

// At least 1 GiB available to the user.
bool HasEnoughFreeSpace(uint64_t freeBytesAvailable);

// The carousel: the index starts at 127; each step moves it and shows image
// index % 4 (truncating, so a negative index shows nothing new). Returns the
// image description, or empty when the step changes nothing.
class CCarousel {
public:
    std::wstring Step(bool forward);
    int Index() const { return m_Index; }

private:
    int m_Index = 127;
};
