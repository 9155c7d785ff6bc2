/*
 * Checks the string table parser on hand-written text and on the skin's language files. Parse
 * turns UTF-8 text into key/value entries and reports each rejected line as a problem with its
 * line number. Install makes a parsed table the one that UiText, ShownInstallFailure and the
 * progress wording read, and UiStrings::Clear undoes that.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "toolkit/core/ui_values.h"
#include "ui/skin_format.h"
#include "ui/string_table.h"
#include "ui/window_texts.h"
#include "utils/strings.h"

namespace {

using Utils::UiLanguage;

std::string Narrow(const std::wstring& text)
{
    // Wide texts become UTF-8 only so gtest can print them in failure messages.
    return Utils::WideToUtf8(text);
}

// A language's file as the skin package takes it from the sources.
std::string SourceFile(UiLanguage language)
{
    // The file name is the language's code, so each language the tests name needs a matching file
    // under lang.
    const std::string path =
        std::string(QUILLON_SKIN_SOURCE_DIR) + "/lang/" + Narrow(Utils::UiLanguageCode(language)) + ".txt";
    // Binary mode hands line ends and any leading bytes to Parse exactly as stored.
    std::ifstream in(path, std::ios::binary);
    // EXPECT rather than ASSERT because gtest's ASSERT needs a void function; a missing file fails
    // the test and then parses as empty text.
    EXPECT_TRUE(in) << path;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(StringTable, LinesAreParsedWithTheirEscapesAndBadOnesAreDroppedWithTheirLine)
{
    const std::string text =
        "\xEF\xBB\xBF# comment\r\n"
        "\n"
        "  a.key = Install now  \r\n"
        "b_key=\xE5\xAE\x89\xE8\xA3\x85\\r\\n\xE5\xA5\xBD\n"
        "c-key = \\sspaced\\s\n"
        "d = back\\\\slash\\ttab\n"
        "e = x = y\n"
        "empty =\n"
        "no equals here\n"
        "bad key = x\n"
        "= no key\n"
        "f = unknown \\q escape\n"
        "g = ends in \\\n"
        "h = \xC3\x28 not UTF-8\n"
        "a.key = again\n"
        "last = no line end";
    std::vector<CStringTable::Problem> problems;
    const CStringTable table = CStringTable::Parse(text, &problems);
    const std::map<std::wstring, std::wstring> expected = {
        {L"a.key", L"Install now"}, {L"b_key", L"安装\r\n好"}, {L"c-key", L" spaced "},   {L"d", L"back\\slash\ttab"},
        {L"e", L"x = y"},           {L"empty", L""},           {L"last", L"no line end"},
    };
    EXPECT_EQ(table.Entries(), expected);
    std::vector<size_t> lines;
    for (const CStringTable::Problem& problem : problems) {
        lines.push_back(problem.line);
    }
    // One problem per bad line, in line order, counted from 1.
    EXPECT_EQ(lines, (std::vector<size_t>{9, 10, 11, 12, 13, 14, 15}));
    ASSERT_EQ(problems.size(), 7u);
    EXPECT_NE(problems[3].message.find(L"\\q"), std::wstring::npos) << Narrow(problems[3].message);
    EXPECT_NE(problems[6].message.find(L"a.key"), std::wstring::npos) << Narrow(problems[6].message);
}

TEST(StringTable, AFileTooLargeIsRefusedAsAWhole)
{
    // The text is kMaxFileSize plus six bytes, so a file just over the limit loses even its valid
    // first line and gives a single problem.
    const std::string text = "a = b\n" + std::string(CStringTable::kMaxFileSize, '#');
    std::vector<CStringTable::Problem> problems;
    EXPECT_TRUE(CStringTable::Parse(text, &problems).Empty());
    EXPECT_EQ(problems.size(), 1u);
}

// The two tables of the skin: clean, with the same keys, and with progress
// wordings that take the percentage.
TEST(StringTable, TheSkinsTablesHoldTheSameKeysWithoutProblems)
{
    std::set<std::wstring> keys[2];
    for (const UiLanguage language : {UiLanguage::Chinese, UiLanguage::English}) {
        SCOPED_TRACE(Narrow(Utils::UiLanguageCode(language)));
        std::vector<CStringTable::Problem> problems;
        const CStringTable table = CStringTable::Parse(SourceFile(language), &problems);
        for (const CStringTable::Problem& problem : problems) {
            ADD_FAILURE() << "line " << problem.line << ": " << Narrow(problem.message);
        }
        for (const auto& [key, value] : table.Entries()) {
            // The set is picked by the enum's value, which the two-element array needs to be 0 or
            // 1 for these two languages.
            keys[static_cast<int>(language)].insert(key);
            EXPECT_FALSE(value.empty()) << Narrow(key);
        }
        for (const wchar_t* format : {L"main.progress_wait", L"main.progress_patient"}) {
            ASSERT_NE(table.Find(format), nullptr);
            // Both progress wordings must take exactly one integer so the percentage can be
            // formatted into them.
            EXPECT_TRUE(IsSingleIntegerFormat(*table.Find(format))) << Narrow(*table.Find(format));
        }
        ASSERT_NE(table.Find(L"main.progress_start"), nullptr);
        // The start wording must equal the wait wording formatted with 0.
        EXPECT_EQ(*table.Find(L"main.progress_start"), FormatSkinInteger(*table.Find(L"main.progress_wait"), 0, 250));
    }
    // The size floor keeps two empty or truncated files from passing as equal.
    EXPECT_EQ(keys[0], keys[1]);
    EXPECT_GT(keys[0].size(), 40u);
}

// The Chinese texts are the window's texts as they always were, including
// the reasons the installation reports (which go to analytics unchanged).
TEST(StringTable, TheChineseTableHoldsTheWindowsOwnTexts)
{
    const CStringTable table = CStringTable::Parse(SourceFile(UiLanguage::Chinese));
    const struct {
        const wchar_t* key;
        const wchar_t* text;
    } cases[] = {
        {L"box.running", L"安装程序检测到Sorvane\r\n正在运行，请退出程序后再安装"},
        {L"box.tip_caption", L"温馨提示"},
        {L"box.disk_space", L"当前磁盘剩余空间低于1GB，请修改安装路径"},
        {L"main.progress_wait", L"正在安装中:%d%%，请稍候..."},
        {L"main.progress_patient", L"正在安装中:%d%%，请耐心等待..."},
        {L"failure.package_failed", L"安装包安装失败"},
        {L"failure.package_crashed", L"安装包异常退出"},
        {L"failure.package_timeout", L"安装包运行超时"},
    };
    for (const auto& c : cases) {
        ASSERT_NE(table.Find(c.key), nullptr) << Narrow(c.key);
        EXPECT_EQ(*table.Find(c.key), c.text) << Narrow(c.key);
    }
}

// The installation's reasons are shown in the window's language; the
// package's own words as they came.
TEST(StringTable, ReportedFailuresAreShownInTheWindowsLanguage)
{
    // Only an exact match of a known reason is translated: the trailing-space variant and unknown
    // reasons pass through, and an empty reason becomes the generic failure text.
    const struct {
        UiLanguage language;
        const wchar_t* reported;
        const wchar_t* shown;
    } cases[] = {
        {UiLanguage::English, L"安装包安装失败", L"The installation package failed."},
        {UiLanguage::English, L"安装包异常退出", L"The installation package quit unexpectedly."},
        {UiLanguage::English, L"安装包运行超时", L"The installation package took too long and was stopped."},
        {UiLanguage::English, L"", L"Installation failed."},
        {UiLanguage::English, L"磁盘已满", L"磁盘已满"},
        {UiLanguage::English, L"安装包安装失败 ", L"安装包安装失败 "},
        {UiLanguage::Chinese, L"安装包安装失败", L"安装包安装失败"},
        {UiLanguage::Chinese, L"安装包运行超时", L"安装包运行超时"},
        {UiLanguage::Chinese, L"", L"安装失败"},
        {UiLanguage::Chinese, L"Disk full", L"Disk full"},
    };
    for (const auto& c : cases) {
        // Each case installs its own language's table, since ShownInstallFailure reads whichever
        // table is installed.
        CStringTable::Parse(SourceFile(c.language)).Install();
        EXPECT_EQ(ShownInstallFailure(c.reported), c.shown) << Narrow(c.reported);
    }
    CStringTable::Parse(SourceFile(UiLanguage::English)).Install();
    const ProgressWording wording = ProgressWordingOfLanguage();
    EXPECT_EQ(ProgressText(L"", 46, 0.0, wording), L"Installing: 46%. Please wait...");
    // A key missing from the installed table shows as the key in braces.
    EXPECT_EQ(UiText(L"no.such.key"), L"{no.such.key}");
    // Keeps the installed English table from reaching later tests.
    UiStrings::Clear();
}

}  // namespace
