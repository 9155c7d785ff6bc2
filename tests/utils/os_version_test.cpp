/*
 * Checks how version numbers map to display names. The table pins known releases, the fallbacks
 * below, between and above them, and the dotted form for unknown majors. A live check compares the
 * running system's name with the name built from its own numbers.
 */
#include <gtest/gtest.h>

#include "utils/os_version.h"
#include "utils/strings.h"

namespace {

TEST(OSVersion, NameTable)
{
    // Each row gives major, minor, build, the server R2 flag and the expected name; r2 changes the
    // name only for 5.2, since the 10.0 row with r2 set still gives "10".
    const struct {
        uint32_t major, minor, build;
        bool r2;
        const wchar_t* name;
    } cases[] = {
        {0, 0, 0, false, L"XP-"},
        {4, 90, 3000, false, L"XP-"},
        {5, 0, 2195, false, L"2K"},
        {5, 1, 2600, false, L"XP"},
        {5, 2, 3790, false, L"Server 2003"},
        {5, 2, 3790, true, L"Server 2003 R2"},
        {5, 3, 0, false, L"XP+"},
        {6, 0, 6002, false, L"Vista"},
        {6, 1, 7601, false, L"7"},
        {6, 2, 9200, false, L"8"},
        {6, 3, 9600, false, L"8.1"},
        {6, 4, 9841, false, L"8.1+"},
        {10, 0, 19045, false, L"10"},
        {10, 0, 22631, true, L"10"},
        {10, 1, 0, false, L"10+"},
        {7, 0, 1, false, L"7.0.1"},
        {8, 2, 3, false, L"8.2.3"},
        {9, 9, 9, false, L"9.9.9"},
        {11, 0, 22000, false, L"11.0.22000"},
        // Flag bits above the low 16 bits of the build never show.
        {11, 0, 0xF0005F28u, false, L"11.0.24360"},
    };
    for (const auto& c : cases) {
        // The designated initializers set only major, minor and build, so any other field of
        // OSVersionNumbers keeps its default.
        EXPECT_EQ(Utils::OSVersionName({.major = c.major, .minor = c.minor, .build = c.build}, c.r2), c.name)
            << c.major << "." << c.minor << "." << c.build;
    }
}

TEST(OSVersion, LiveNameIsConsistentWithTheNumbers)
{
    const Utils::OSVersionNumbers numbers = Utils::GetOSVersionNumbers();
    // The live build must already be cut to 16 bits, as in the table row whose low half 0x5F28 is
    // 24360.
    EXPECT_LE(numbers.build, 0xFFFFu);
    EXPECT_EQ(Utils::GetOSVersionName(), Utils::OSVersionName(numbers, Utils::IsServerR2()));
#ifdef _WIN32
    // Wine reports a real release, never the "cannot tell" name.
    EXPECT_GE(numbers.major, 5u);
    EXPECT_NE(Utils::GetOSVersionName(), L"XP-");
#else
    EXPECT_EQ(Utils::GetOSVersionName(), L"10");
    EXPECT_FALSE(Utils::IsWow64());
#endif
}

}  // namespace
