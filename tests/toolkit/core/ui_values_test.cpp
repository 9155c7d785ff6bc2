/*
 * Checks the text readers in UiValue and the string table in UiStrings. The readers cover colours,
 * saturating integers with a character count, comma-separated rectangles and sizes, fraction lists
 * that reject non-finite values, and exact-match booleans. The string tests fill the global table,
 * which is keyed by numbers and by names, and check that `ReplaceTokens` substitutes only the
 * `%{...}` tokens it knows. Both string tests call `Clear` first and last because the table is
 * shared state.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "toolkit/core/ui_values.h"

namespace {

TEST(UiValues, ColoursReadTheSameWithOrWithoutPrefixes)
{
    struct Case {
        const wchar_t* text;
        uint32_t expected;
    };
    // Any mix of "#", "0x" or both before the hex digits reads the same value.
    const Case cases[] = {
        {L"#FF1675FE", 0xFF1675FEu},
        {L"FF1675FE", 0xFF1675FEu},
        {L"0xFF1675FE", 0xFF1675FEu},
        {L"#0xFF1675FE", 0xFF1675FEu},
        {L"  #FF1675FE", 0xFF1675FEu},  // leading white space skipped
        {L"#FF0000", 0x00FF0000u},      // six digits: alpha 0
        {L"#ff00ff00", 0xFF00FF00u},
        {L"##FF000000", 0u},            // only one "#" is skipped
        {L"#FFFFFFFFFF", 0xFFFFFFFFu},  // saturates
        {L"#12zz", 0x12u},              // stops at the first non-digit
        {L"", 0u},
        {L"#", 0u},
        {L"0x", 0u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UiValue::ReadColor(c.text), c.expected) << c.text;
    }
}

TEST(UiValues, IntegersSaturateAndAcceptSpaceAndSign)
{
    struct Case {
        const wchar_t* text;
        int32_t expected;
        size_t consumed;
    };
    const Case cases[] = {
        {L"42", 42, 2},
        {L"  -17x", -17, 5},
        {L"+8", 8, 2},
        {L"abc", 0, 0},
        {L"-", 0, 0},
        {L"99999999999999999999999", std::numeric_limits<int32_t>::max(), 23},
        {L"-99999999999999999999999", std::numeric_limits<int32_t>::min(), 24},
        {L"2147483648", std::numeric_limits<int32_t>::max(), 10},
        {L"-2147483648", std::numeric_limits<int32_t>::min(), 11},
    };
    for (const Case& c : cases) {
        // The consumed count is seeded with 99 so that a reader which left it unwritten would fail
        // the check.
        size_t consumed = 99;
        EXPECT_EQ(UiValue::ReadInt(c.text, &consumed), c.expected) << c.text;
        EXPECT_EQ(consumed, c.consumed) << c.text;
    }
}

TEST(UiValues, ListsSkipOneSeparatorAndNeverRunPastTheEnd)
{
    struct Case {
        const wchar_t* text;
        UiRect expected;
    };
    const Case cases[] = {
        {L"1,2,3,4", {1, 2, 3, 4}},     {L"10", {10, 0, 0, 0}},
        {L"10,", {10, 0, 0, 0}},        {L"0,1,16,17", {0, 1, 16, 17}},
        {L"1, 2,3,4", {1, 2, 3, 4}},  // the number reader skips the space
        {L"1,,3,4", {1, 0, 3, 4}},    // an empty element reads as 0 and takes one separator
        {L"-5,-6,7,8", {-5, -6, 7, 8}}, {L"", {0, 0, 0, 0}},
        {L"1,2,3,4,5,6", {1, 2, 3, 4}}, {L"99999999999,1", {std::numeric_limits<int32_t>::max(), 1, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UiValue::ReadRect(c.text), c.expected) << c.text;
    }
    EXPECT_EQ(UiValue::ReadSize(L"120,40"), (UiSize{120, 40}));
    EXPECT_EQ(UiValue::ReadSize(L"7"), (UiSize{7, 0}));
}

TEST(UiValues, FractionListsReadNonFiniteAsZero)
{
    double v[4] = {9, 9, 9, 9};
    UiValue::ReadDoubleList(L"0.5,0.25,1,0.75", v, 4);
    EXPECT_DOUBLE_EQ(v[0], 0.5);
    EXPECT_DOUBLE_EQ(v[1], 0.25);
    EXPECT_DOUBLE_EQ(v[2], 1.0);
    EXPECT_DOUBLE_EQ(v[3], 0.75);
    // Infinity, NaN and the overflowing 1e999 are each read as 0, while the finite item after them
    // is still read.
    UiValue::ReadDoubleList(L"inf,nan,1e999,0.5", v, 4);
    EXPECT_EQ(v[0], 0.0);
    EXPECT_EQ(v[1], 0.0);
    EXPECT_EQ(v[2], 0.0);
    EXPECT_DOUBLE_EQ(v[3], 0.5);
    UiValue::ReadDoubleList(L"0.5", v, 4);
    EXPECT_DOUBLE_EQ(v[0], 0.5);
    EXPECT_EQ(v[1], 0.0);
    // v[3] held 0.5 from the previous call and is now 0, so entries past the given items are
    // zeroed rather than kept.
    EXPECT_EQ(v[3], 0.0);
}

TEST(UiValues, BooleansAreTrueOnlyForExactTrue)
{
    // Only the exact lowercase word counts as true. Case changes, digits and trailing spaces are
    // all false.
    EXPECT_TRUE(UiValue::ReadBool(L"true"));
    EXPECT_FALSE(UiValue::ReadBool(L"True"));
    EXPECT_FALSE(UiValue::ReadBool(L"1"));
    EXPECT_FALSE(UiValue::ReadBool(L"true "));
}

TEST(UiStrings, TokensAreReplacedOnlyWhenKnown)
{
    UiStrings::Clear();
    UiStrings::Set(3, L"Sorvane");
    UiStrings::Set(12, L"立即安装");
    EXPECT_EQ(UiStrings::ReplaceTokens(L"%{3} %{12}!"), L"Sorvane 立即安装!");
    // An unknown number and an unclosed brace stay as written.
    EXPECT_EQ(UiStrings::ReplaceTokens(L"%{4} %{3"), L"%{4} %{3");
    EXPECT_EQ(UiStrings::ReplaceTokens(L"%{} %{x} 100%"), L"%{} %{x} 100%");
    // The first "%" is plain text, and the following "%{3}" is replaced by the value set for 3.
    EXPECT_EQ(UiStrings::ReplaceTokens(L"%%{3}"), L"%Sorvane");
    UiStrings::Clear();
    EXPECT_EQ(UiStrings::ReplaceTokens(L"%{3}"), L"%{3}");
}

TEST(UiStrings, NamedTokensAreReplacedOnlyWhenKnown)
{
    UiStrings::Clear();
    UiStrings::Set(L"main.install_now", L"Install now");
    UiStrings::Set(L"box-2_b", L"安装");
    UiStrings::Set(7, L"Seven");
    // The space makes the key invalid, so `Set` ignores it and `Find` and `ReplaceTokens` never
    // see it.
    UiStrings::Set(L"bad key", L"never");  // not a name: ignored
    const struct {
        const wchar_t* text;
        const wchar_t* shown;
    } cases[] = {
        {L"%{main.install_now}", L"Install now"},
        {L"[%{box-2_b}] %{main.install_now}!", L"[安装] Install now!"},
        {L"%{007} %{7}", L"Seven Seven"},
        {L"%{main.install}", L"%{main.install}"},
        {L"%{Main.Install_Now}", L"%{Main.Install_Now}"},  // names compare exactly
        {L"%{bad key}", L"%{bad key}"},
        {L"%{main.install_now", L"%{main.install_now"},
        {L"%{00000000007}", L"Seven"},
        {L"%{12345678901}", L"%{12345678901}"},  // beyond ten digits no number is read
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UiStrings::ReplaceTokens(c.text), c.shown);
    }
    EXPECT_EQ(UiStrings::Find(L"main.install_now"), std::optional<std::wstring>(L"Install now"));
    EXPECT_EQ(UiStrings::Find(L"07"), std::optional<std::wstring>(L"Seven"));
    EXPECT_FALSE(UiStrings::Find(L"bad key").has_value());
    // Lookup needs the whole name, so a prefix such as "main" finds nothing.
    EXPECT_FALSE(UiStrings::Find(L"main").has_value());
    UiStrings::Clear();
    // After `Clear`, named entries are gone too, and the token stays as written.
    EXPECT_EQ(UiStrings::ReplaceTokens(L"%{main.install_now}"), L"%{main.install_now}");
}

}  // namespace
