#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cwchar>
#include <string>
#include <string_view>

#include "ui/skin_format.h"

namespace {

using namespace std::string_view_literals;

constexpr size_t kBuffer = 260;

struct FormatCase {
    std::wstring_view format;
    int value;
    bool accepted;
    std::wstring expected;  // the formatted text when accepted
    size_t capacity = kBuffer;
    bool libraryAgrees = true;  // false where a C library strays from the C rule
};

const FormatCase kCases[] = {
    // What the skins write.
    {LR"(res\mainWnd\installBtnAnimate\%.3d.png)", 7, true, LR"(res\mainWnd\installBtnAnimate\007.png)"},
    {L"正在下载:%d%%，请稍候...", 35, true, L"正在下载:35%，请稍候..."},
    {L"%d", 0, true, L"0"},
    {L"%%%i%%", -4, true, L"%-4%"},
    // Flags, width and precision as printf has them.
    {L"[%5d]", 42, true, L"[   42]"},
    {L"[%-5d]", 42, true, L"[42   ]"},
    {L"%05d", -42, true, L"-0042"},
    {L"%+d", 5, true, L"+5"},
    {L"% d", 5, true, L" 5"},
    {L"%+ d", 5, true, L"+5"},
    {L"[%-08d]", 5, true, L"[5       ]"},
    {L"[%08.3d]", 5, true, L"[     005]"},
    {L"%.0d", 0, true, L""},
    {L"%.d", 0, true, L""},
    {L"%d", INT_MIN, true, L"-2147483648"},
    {L"%u", -1, true, L"4294967295"},
    {L"%x", 255, true, L"ff"},
    {L"%#X", 255, true, L"0XFF"},
    {L"%#x", 0, true, L"0"},
    {L"%+x", 10, true, L"a"},
    {L"%o", 8, true, L"10"},
    {L"%#o", 8, true, L"010"},
    {L"%#o", 0, true, L"0"},
    // C: with "#", a zero value at precision 0 still prints one "0"; the
    // mingw-w64 runtime prints nothing.
    {L"%#.0o", 0, true, L"0", kBuffer, false},
    {L"%#6.3x", 1, true, L" 0x001"},
    // The buffer cuts the text, however wide the field.
    {L"abc%05d", 12, true, L"abc00", 6},
    {L"%d", 12345, true, L"", 1},
    {L"%d", 5, true, L"", 0},
    {L"%999999999999999999999d", 1, true, std::wstring(kBuffer - 1, L' ')},
    {L"%.999999999d", 1, true, std::wstring(kBuffer - 1, L'0')},
    // Refused: not exactly one integer conversion.
    {L"", 1, false, L""},
    {L"no conversion", 1, false, L""},
    {L"100%%", 1, false, L""},
    {L"%d%d", 1, false, L""},
    {L"%d and %x", 1, false, L""},
    {L"%s", 1, false, L""},
    {L"%d%s", 1, false, L""},
    {L"%n", 1, false, L""},
    {L"%d%n", 1, false, L""},
    {L"%f", 1, false, L""},
    {L"%p", 1, false, L""},
    {L"%c", 1, false, L""},
    {L"%S", 1, false, L""},
    {L"%*d", 1, false, L""},
    {L"%.*d", 1, false, L""},
    {L"%ld", 1, false, L""},
    {L"%hd", 1, false, L""},
    {L"%lld", 1, false, L""},
    {L"%I64d", 1, false, L""},
    {L"%#d", 1, false, L""},
    {L"%5%", 1, false, L""},
    {L"%d%", 1, false, L""},
    {L"50%", 1, false, L""},
    {L"%", 1, false, L""},
    {L"%-", 1, false, L""},
    {L"%d\0%s"sv, 1, false, L""},
};

TEST(SkinFormat, OneIntegerConversionIsAcceptedAndFormattedAsPrintf)
{
    for (const FormatCase& c : kCases) {
        const std::wstring format(c.format);
        SCOPED_TRACE(testing::Message() << "format #" << (&c - kCases) << " value " << c.value);
        EXPECT_EQ(IsSingleIntegerFormat(c.format), c.accepted);
        EXPECT_EQ(FormatSkinInteger(c.format, c.value, c.capacity), c.expected);
        // The C library is the reference for every short accepted case.
        if (c.accepted && c.libraryAgrees && c.capacity == kBuffer && c.expected.size() < 64) {
            wchar_t buffer[kBuffer] = {};
            ASSERT_GE(std::swprintf(buffer, kBuffer, format.c_str(), c.value), 0);
            EXPECT_EQ(std::wstring(buffer), c.expected);
        }
    }
}

}  // namespace
