/*
 * Checks the INI-style profile reader and writer, the ProfileText editor that works on the text
 * itself, and the per-user value store. Reads cover case-insensitive lookup, trimming, quoting,
 * one key name in two sections, leading-number parsing, missing files and buffer truncation.
 * Writes cover creating a file, replacing a key in place and failing when the directory is
 * missing. ProfileText is tested directly on strings, and the user store by a round trip under a
 * fresh key.
 */
#include <gtest/gtest.h>

#include "support/env_scope.h"
#include "support/temp_dir.h"
#include "utils/identifiers.h"
#include "utils/profile.h"
#include "utils/profile_text.h"
#include "utils/strings.h"
#include "utils/user_store.h"

namespace {

using QuillonTest::TempDir;

// These run against the system's profile functions on Windows and against the
// portable reader elsewhere: both must give the same answers.
TEST(Profile, ReadsWithTheSystemRules)
{
    TempDir temp;
    // The file mixes CRLF with a bare LF on its last line and holds a comment, a padded key and
    // value, and Key in two sections, so each read shows one rule.
    const std::wstring file = temp.WriteFile(L"a.ini",
                                             "; comment\r\n"
                                             "[Other]\r\n"
                                             "Key=other\r\n"
                                             "[Install]\r\n"
                                             "  DownloadUrl = http://127.0.0.1/x  \r\n"
                                             "Quoted=\"  spaced  \"\r\n"
                                             "Number=42abc\r\n"
                                             "Negative=-7\r\n"
                                             "Text=abc\r\n"
                                             "Empty=\r\n"
                                             "Key=install\n");
    EXPECT_EQ(Utils::ReadProfileString(file, {.section = L"Install", .key = L"DownloadUrl"}, L"d"),
              L"http://127.0.0.1/x");
    // Section and key names match in any case.
    EXPECT_EQ(Utils::ReadProfileString(file, {.section = L"install", .key = L"downloadurl"}, L"d"),
              L"http://127.0.0.1/x");
    // Surrounding quotes are removed and the spaces inside them kept, while an unquoted value
    // loses its outer spaces.
    EXPECT_EQ(Utils::ReadProfileString(file, {.section = L"Install", .key = L"Quoted"}, L"d"), L"  spaced  ");
    EXPECT_EQ(Utils::ReadProfileString(file, {.section = L"Install", .key = L"Empty"}, L"d"), L"");
    EXPECT_EQ(Utils::ReadProfileString(file, {.section = L"Install", .key = L"Missing"}, L"fallback"), L"fallback");
    // The same key name in two sections stays separate: each read sees only its own section.
    EXPECT_EQ(Utils::ReadProfileString(file, {.section = L"Install", .key = L"Key"}, L"d"), L"install");
    EXPECT_EQ(Utils::ReadProfileString(file, {.section = L"Other", .key = L"Key"}, L"d"), L"other");
    // Integers come from the leading digits, so "42abc" gives 42 and "abc" gives 0 rather than the
    // default; only a missing key or a missing file gives the default.
    EXPECT_EQ(Utils::ReadProfileInt(file, {.section = L"Install", .key = L"Number"}, 1), 42);
    EXPECT_EQ(Utils::ReadProfileInt(file, {.section = L"Install", .key = L"Negative"}, 1), -7);
    EXPECT_EQ(Utils::ReadProfileInt(file, {.section = L"Install", .key = L"Text"}, 1), 0);
    EXPECT_EQ(Utils::ReadProfileInt(file, {.section = L"Install", .key = L"Missing"}, 1), 1);
    EXPECT_EQ(Utils::ReadProfileInt(temp / L"none.ini", {.section = L"Install", .key = L"Number"}, 5), 5);
    EXPECT_EQ(Utils::ReadProfileString(temp / L"none.ini", {.section = L"Install", .key = L"Key"}, L"dflt"), L"dflt");
}

TEST(Profile, LongValuesAreCutToTheBuffer)
{
    TempDir temp;
    const std::string value(300, 'v');
    const std::wstring file = temp.WriteFile(L"long.ini", "[Install]\r\nDownloadUrl=" + value + "\r\n");
    // The last argument is the buffer size in characters, one of which holds the terminator, so
    // 260 keeps 259 of the 300 characters and 20 keeps 19.
    EXPECT_EQ(Utils::ReadProfileString(file, {.section = L"Install", .key = L"DownloadUrl"}, L"", 260),
              std::wstring(259, L'v'));
    EXPECT_EQ(Utils::ReadProfileString(file, {.section = L"Install", .key = L"DownloadUrl"}, L"", 20),
              std::wstring(19, L'v'));
}

TEST(Profile, WritesCreateAndReplace)
{
    TempDir temp;
    const std::wstring file = temp / L"set.ini";
    EXPECT_TRUE(Utils::WriteProfileValue(file, {.section = L"Install", .key = L"AppName"}, L"Quillon"));
    EXPECT_TRUE(Utils::WriteProfileValue(file, {.section = L"Install", .key = L"DeviceID"}, L"1"));
    EXPECT_TRUE(Utils::WriteProfileValue(file, {.section = L"Uninstall", .key = L"IsOverride"}, L"false"));
    // Writing DeviceID again must replace the value, not add a line; the text checks below confirm
    // that "DeviceID=1" is gone and that [Install] appears once.
    EXPECT_TRUE(Utils::WriteProfileValue(file, {.section = L"Install", .key = L"DeviceID"}, L"2"));
    EXPECT_EQ(Utils::ReadProfileString(file, {.section = L"Install", .key = L"AppName"}, L""), L"Quillon");
    EXPECT_EQ(Utils::ReadProfileString(file, {.section = L"Install", .key = L"DeviceID"}, L""), L"2");
    EXPECT_EQ(Utils::ReadProfileString(file, {.section = L"Uninstall", .key = L"IsOverride"}, L""), L"false");
    const std::string text = QuillonTest::ReadFileBytes(file);
    EXPECT_EQ(text.find("DeviceID=1"), std::string::npos);
    EXPECT_EQ(text.find("[Install]"), text.rfind("[Install]")) << "one section";

    // A missing parent directory is not created, so the write reports false.
    EXPECT_FALSE(Utils::WriteProfileValue(temp / L"missing/dir/set.ini", {.section = L"Install", .key = L"AppName"},
                                          L"Quillon"));
}

TEST(ProfileText, EditsKeepTheRestOfTheFile)
{
    const std::wstring text = L"; head\r\n[A]\r\nx=1\r\n\r\n[B]\r\ny=2";
    // Set puts a new key after the section's last key line, before the blank line that ends it; in
    // the last section, which has no final newline, it first adds CRLF and then ends the new line
    // with CRLF.
    EXPECT_EQ(Utils::ProfileText::Set(text, L"A", L"z", L"3"), L"; head\r\n[A]\r\nx=1\r\nz=3\r\n\r\n[B]\r\ny=2");
    EXPECT_EQ(Utils::ProfileText::Set(text, L"B", L"z", L"3"), L"; head\r\n[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\nz=3\r\n");
    // Matching ignores case, and an existing key is replaced with the caller's spelling, so "x=1"
    // becomes "X=9".
    EXPECT_EQ(Utils::ProfileText::Set(text, L"a", L"X", L"9"), L"; head\r\n[A]\r\nX=9\r\n\r\n[B]\r\ny=2");
    // Remove drops the key line together with its line break and keeps the header and everything
    // before it.
    EXPECT_EQ(Utils::ProfileText::Remove(text, L"B", L"y"), L"; head\r\n[A]\r\nx=1\r\n\r\n[B]\r\n");
    EXPECT_FALSE(Utils::ProfileText::Find(text, L"A", L"y"));
    // A header with no closing bracket opens no section, so x is not found under A.
    EXPECT_FALSE(Utils::ProfileText::Find(L"[A\r\nx=1", L"A", L"x")) << "broken header";
    // ToInt skips leading space and stops at the first non-digit; text that starts with a letter
    // gives 0.
    EXPECT_EQ(Utils::ProfileText::ToInt(L" 12x"), 12);
    EXPECT_EQ(Utils::ProfileText::ToInt(L"x12"), 0);
}

TEST(UserStore, ValuesRoundTripUnderTheirKey)
{
#ifndef _WIN32
    // Keep the developer's own store out of it.
    TempDir home;
    // Off Windows the store goes under XDG_CONFIG_HOME, which points at a temporary directory for
    // the rest of this test.
    const QuillonTest::EnvScope config(L"XDG_CONFIG_HOME", home.Path());
#endif
    // A fresh GUID in the key keeps each run apart from values left by earlier runs.
    const std::wstring key = L"Software\\KoRunSoft\\QuillonTest" + Utils::NewGuidString();
    EXPECT_FALSE(Utils::ReadUserValue(key, L"InstallPath"));
    ASSERT_TRUE(Utils::WriteUserValue(key, L"InstallPath", L"C:\\Program Files\\Quillon"));
    ASSERT_TRUE(Utils::WriteUserValue(key, L"UnInstallEp", L"C:\\Program Files\\Quillon\\uninst.ep"));
    EXPECT_EQ(Utils::ReadUserValue(key, L"InstallPath").value_or(L"?"), L"C:\\Program Files\\Quillon");
    // Overwriting with non-ASCII text checks that wide characters survive the store.
    ASSERT_TRUE(Utils::WriteUserValue(key, L"InstallPath", L"D:\\\u5B89\u88C5"));
    EXPECT_EQ(Utils::ReadUserValue(key, L"InstallPath").value_or(L"?"), L"D:\\\u5B89\u88C5");
    EXPECT_TRUE(Utils::DeleteUserValue(key, L"InstallPath"));
    EXPECT_FALSE(Utils::ReadUserValue(key, L"InstallPath"));
    // Deleting one value leaves the other one under the same key.
    EXPECT_TRUE(Utils::ReadUserValue(key, L"UnInstallEp"));
    EXPECT_TRUE(Utils::DeleteUserValue(key, L"UnInstallEp"));
}

}  // namespace
