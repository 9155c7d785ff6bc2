#pragma once

#include <cstdint>
#include <string>

namespace Utils {

struct OSVersionNumbers {
    uint32_t major = 0;
    uint32_t minor = 0;
    uint32_t build = 0;  // low 16 bits only
};

// The kernel's numbers; all 0 when they cannot be read. POSIX reports 10.0.0.
OSVersionNumbers GetOSVersionNumbers();
// The server-R2 system metric (Windows Server 2003 R2); false elsewhere.
bool IsServerR2();

// The short release name for these numbers: "XP", "7", "8.1", "10", "XP-"...,
// or "major.minor.build" when the table has none.
std::wstring OSVersionName(const OSVersionNumbers& numbers, bool serverR2);
std::wstring GetOSVersionName();

// The 32-bit process runs on 64-bit Windows. False on POSIX.
bool IsWow64();

}  // namespace Utils
