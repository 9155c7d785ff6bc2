/*
 * Maps kernel version numbers to short release names. Majors the table lacks, such as 7 to 9 or
 * 11, fall back to a dotted major.minor.build triple. GetOSVersionName feeds the mapping the live
 * numbers and the R2 metric.
 */
#include "utils/os_version.h"

namespace Utils {

std::wstring OSVersionName(const OSVersionNumbers& numbers, bool serverR2)
{
    const uint32_t major = numbers.major;
    const uint32_t minor = numbers.minor;
    uint32_t build = numbers.build;
    // Build 70000 becomes 4464 here, matching the 16 bits that GetOSVersionNumbers keeps.
    build &= 0xFFFF;
    // Unread numbers (all 0) land here as well, so a failed version query reads as "XP-".
    if (major <= 4) {
        return L"XP-";
    }
    if (major == 5) {
        switch (minor) {
        case 0:
            return L"2K";
        case 1:
            return L"XP";
        case 2:
            return serverR2 ? L"Server 2003 R2" : L"Server 2003";
        default:
            return L"XP+";
        }
    }
    if (major == 6) {
        switch (minor) {
        case 0:
            return L"Vista";
        case 1:
            return L"7";
        case 2:
            return L"8";
        case 3:
            return L"8.1";
        default:
            return L"8.1+";
        }
    }
    if (major == 10) {
        return minor == 0 ? L"10" : L"10+";
    }
    // For example, major 11, minor 0, build 100 gives "11.0.100".
    return std::to_wstring(major) + L"." + std::to_wstring(minor) + L"." + std::to_wstring(build);
}

std::wstring GetOSVersionName()
{
    const OSVersionNumbers numbers = GetOSVersionNumbers();
    return OSVersionName(numbers, IsServerR2());
}

}  // namespace Utils
