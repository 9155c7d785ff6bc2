/*
 * Checks the string helpers: URL encoding, trimming, prefix tests, replace-all, picking a URL's
 * parent segment, UTF-8 and code-page conversion, C-style leading number parsing and command-line
 * splitting. It also checks GUID text and the exception's fallback message.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "utils/exception.h"
#include "utils/identifiers.h"
#include "utils/platform.h"
#include "utils/strings.h"

namespace {

TEST(Strings, UrlEncodeKeepsPrintableAsciiAndEscapesTheRest)
{
    // A space becomes '+' and non-ASCII text is encoded as its UTF-8 bytes in uppercase %XX. The
    // characters '/', '?', '=', '&', '%' and '~' pass unchanged, while tab and DEL, which are not
    // printable ASCII, are escaped.
    EXPECT_EQ(Utils::UrlEncode(L"a b/\u00FC"), L"a+b/%C3%BC");
    EXPECT_EQ(Utils::UrlEncode(L"x?y=1&z=%"), L"x?y=1&z=%");
    EXPECT_EQ(Utils::UrlEncode(L"\t~\x7F"), L"%09~%7F");
    EXPECT_EQ(Utils::UrlEncode(L"\u4E2D"), L"%E4%B8%AD");
}

TEST(Strings, TrimRemovesWhiteSpaceAtBothEnds)
{
    // Trim removes any mix of space, tab, CR and LF from both ends, text of only white space
    // becomes empty, and the narrow and wide overloads behave alike.
    EXPECT_EQ(Utils::Trim(std::wstring(L"Success\r")), L"Success");
    EXPECT_EQ(Utils::Trim(std::wstring(L" \t a b \r\n")), L"a b");
    EXPECT_EQ(Utils::Trim(std::wstring(L" \r\n")), L"");
    EXPECT_EQ(Utils::Trim(std::string("  Progress=5\r")), "Progress=5");
}

TEST(Strings, StartsWithOnlyAtPositionZero)
{
    EXPECT_TRUE(Utils::StartsWith(std::wstring(L"State=Success"), std::wstring(L"State=")));
    EXPECT_FALSE(Utils::StartsWith(std::wstring(L"xState=Success"), std::wstring(L"State=")));
    EXPECT_FALSE(Utils::StartsWith(std::string("a=b State="), std::string("State=")));
}

TEST(Strings, ReplaceAllReplacesEveryOccurrence)
{
    // Scanning resumes after each inserted text, so replacing a with aa in "aa" gives "aaaa" and
    // stops.
    EXPECT_EQ(Utils::ReplaceAll(std::wstring(L"a${R}b${R}"), L"${R}", L"x"), L"axbx");
    EXPECT_EQ(Utils::ReplaceAll(std::wstring(L"none"), L"${R}", L"x"), L"none");
    // A replacement containing the search text must not loop forever.
    EXPECT_EQ(Utils::ReplaceAll(std::wstring(L"aa"), L"a", L"aa"), L"aaaa");
}

TEST(Strings, UrlParentSegmentIsTheDirectoryBeforeTheFileName)
{
    const struct {
        const char* url;
        const char* segment;
    } cases[] = {
        {"http://h/packages/0123456789abcdef0123456789abcdef/Setup.exe", "0123456789abcdef0123456789abcdef"},
        {"http://h/a/b/", "b"},
        {"a/b", ""},
        {"", ""},
        {"nofolder", ""},
        {"/x/y", "x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utils::UrlParentSegment(c.url), c.segment) << c.url;
    }
}

TEST(Strings, ConversionsRoundTripAndStopAtNul)
{
    const std::wstring text = L"Sorvane \u5B89\u88C5 \U0001F600";
    const std::string utf8 = Utils::ToNarrow(text, Utils::kCodePageUtf8);
    // The emoji lies outside the basic plane, so it is a surrogate pair where wchar_t is 16 bits;
    // either way it must become one four-byte UTF-8 sequence.
    EXPECT_EQ(utf8, "Sorvane \xE5\xAE\x89\xE8\xA3\x85 \xF0\x9F\x98\x80");
    EXPECT_EQ(Utils::ToWide(utf8, Utils::kCodePageUtf8), text);
    // The explicit length includes a NUL, yet conversion stops there, so "ab\0cd" gives "ab"; a
    // null pointer converts like an empty string.
    EXPECT_EQ(Utils::ToWide(std::string_view("ab\0cd", 5), Utils::kCodePageUtf8), L"ab");
    EXPECT_EQ(Utils::ToNarrow(std::wstring_view(L"ab\0cd", 5), Utils::kCodePageUtf8), "ab");
    EXPECT_EQ(Utils::ToWide("", Utils::kCodePageUtf8), L"");
    EXPECT_EQ(Utils::ToWide(static_cast<const char*>(nullptr), Utils::kCodePageUtf8), L"");
}

TEST(Strings, InvalidUtf8BecomesReplacementCharacters)
{
    // The literal is split so the hex escape ends at \xFF instead of taking the b; the bad byte,
    // like the lone lead byte \xC3 below, becomes one U+FFFD.
    EXPECT_EQ(Utils::ToWide("a\xFF"
                            "b",
                            Utils::kCodePageUtf8),
              L"a\uFFFDb");
    EXPECT_EQ(Utils::ToWide("\xC3", Utils::kCodePageUtf8), L"\uFFFD");
}

TEST(Strings, UnknownCodePageGivesEmptyResult)
{
    // An unknown code page gives an empty string in both directions rather than throwing.
    EXPECT_EQ(Utils::ToWide("abc", 4242), L"");
    EXPECT_EQ(Utils::ToNarrow(L"abc", 4242), "");
}

TEST(Strings, GbkCodePageConverts)
{
    // "中文" in code page 936, as a package may announce with "Encode=".
    EXPECT_EQ(Utils::ToWide("\xD6\xD0\xCE\xC4", 936), L"\u4E2D\u6587");
    EXPECT_EQ(Utils::ToNarrow(L"\u4E2D\u6587", 936), "\xD6\xD0\xCE\xC4");
}

TEST(Strings, LeadingNumbersParseLikeTheCLibrary)
{
    int32_t i = -1;
    // As in the C library, leading space and a sign are accepted and parsing stops at the first
    // non-digit. Too large a value saturates at INT32_MAX and still returns true, while text with
    // no leading number returns false.
    EXPECT_TRUE(Utils::ParseLeadingInt(L"  -42abc", i));
    EXPECT_EQ(i, -42);
    EXPECT_TRUE(Utils::ParseLeadingInt(L"+7", i));
    EXPECT_EQ(i, 7);
    EXPECT_FALSE(Utils::ParseLeadingInt(L"abc", i));
    EXPECT_FALSE(Utils::ParseLeadingInt(L"", i));
    EXPECT_TRUE(Utils::ParseLeadingInt(L"99999999999", i));
    EXPECT_EQ(i, INT32_MAX);
    double d = 0;
    EXPECT_TRUE(Utils::ParseLeadingDouble(L" 0.55x", d));
    EXPECT_DOUBLE_EQ(d, 0.55);
    EXPECT_FALSE(Utils::ParseLeadingDouble(L"x0.5", d));
}

// The system's splitter and the portable one agree on the cases that matter.
TEST(Strings, CommandLineSplitting)
{
    // The rows cover quoted paths with spaces, quotes inside a word, backslashes, an empty quoted
    // word and tabs as separators. Backslashes stay as typed unless they come before a quote;
    // there, each pair gives one backslash and an odd one escapes the quote.
    const struct {
        const wchar_t* line;
        std::vector<std::wstring> arguments;
    } cases[] = {
        {L"setup.exe", {L"setup.exe"}},
        {L"\"C:\\Program Files\\setup.exe\" -a=1", {L"C:\\Program Files\\setup.exe", L"-a=1"}},
        {L"setup.exe \"-downloadurl=http://h/a b\"  -x", {L"setup.exe", L"-downloadurl=http://h/a b", L"-x"}},
        {L"setup.exe -instcmd=\"/S /D=C:\\x\"", {L"setup.exe", L"-instcmd=/S /D=C:\\x"}},
        {L"setup.exe a\\\\b \\\"q\\\" c\\\\\\\"d", {L"setup.exe", L"a\\\\b", L"\"q\"", L"c\\\"d"}},
        {L"setup.exe \"\" x", {L"setup.exe", L"", L"x"}},
        {L"setup.exe\t-a\t", {L"setup.exe", L"-a"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utils::SplitCommandLineArguments(c.line), c.arguments)
            << "portable: " << Utils::ToNarrow(c.line, 65001);
        EXPECT_EQ(Utils::SystemSplitCommandLine(c.line), c.arguments) << "system: " << Utils::ToNarrow(c.line, 65001);
    }
}

TEST(Identifiers, GuidTextFormat)
{
    Utils::Guid guid;
    guid.data1 = 0x0A1B2C3D;
    guid.data2 = 0xE4F5;
    guid.data3 = 0xABCD;
    const uint8_t tail[8] = {0xEF, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD};
    std::copy(std::begin(tail), std::end(tail), guid.data4);
    // data1, data2 and the eight tail bytes print as uppercase hex with no dashes, while data3
    // prints in lowercase, giving 32 characters.
    EXPECT_EQ(Utils::FormatGuid(guid), L"0A1B2C3DE4F5abcdEF0123456789ABCD");
}

TEST(Identifiers, NewGuidsAreDistinctAndWellFormed)
{
    std::wstring previous;
    for (int i = 0; i < 50; ++i) {
        const std::wstring guid = Utils::NewGuidString();
        ASSERT_EQ(guid.size(), 32u);
        for (size_t k = 0; k < guid.size(); ++k) {
            const wchar_t c = guid[k];
            // Positions 12 to 15 hold data3, the only part that FormatGuid writes in lowercase.
            const bool lowerAllowed = k >= 12 && k < 16;
            EXPECT_TRUE((c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F') ||
                        (lowerAllowed && c >= L'a' && c <= L'f'))
                << "position " << k;
        }
        // Only consecutive GUIDs are compared, so this catches a generator that repeats its last
        // value.
        EXPECT_NE(guid, previous);
        previous = guid;
    }
}

TEST(ExceptionType, DescriptionFallsBackWhenEmpty)
{
    // An exception built with no text reports "Unknown exception", and wide text comes back as
    // narrow text.
    EXPECT_STREQ(Utils::Exception().what(), "Unknown exception");
    EXPECT_STREQ(Utils::Exception(L"pipe failed").what(), "pipe failed");
}

}  // namespace
