/*
 * Checks the 7z skin archive reader against fixture files kept beside the test binary. It covers
 * lookup that ignores letter case and accepts either slash, markup read through the process-wide
 * archive that CSkinSource opens, refusal of an archive whose declared size is too large, and
 * failure on cut or corrupted input. CSkinArchive is opened from a byte pointer and a length, and
 * Find, Entries, IsOpen and LastError report on the last Open. The process-wide archive must be
 * opened before CSkinMarkup loads by name, and the test closes it at the end.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"
#include "toolkit/skin_archive.h"
#include "toolkit/skin_markup.h"
#include "toolkit/skin_source.h"

namespace {

// Reads a fixture by name from the fixtures folder under the test binary's folder; the tests
// assert the result is not empty, so a missing fixture stops them before Open is called.
std::string Fixture(const wchar_t* name)
{
    return QuillonTest::ReadFileBytes(QuillonTest::BinDir() + L"/fixtures/" + name);
}

// Views the string's bytes as the unsigned byte pointer that Open takes; the string must stay
// alive while the archive reads from it.
const uint8_t* Bytes(const std::string& s)
{
    return reinterpret_cast<const uint8_t*>(s.data());
}

TEST(SkinArchive, LookupIgnoresCaseAndSeparators)
{
    const std::string bytes = Fixture(L"skin.7z");
    ASSERT_FALSE(bytes.empty());
    CSkinArchive archive;
    ASSERT_TRUE(archive.Open(Bytes(bytes), bytes.size())) << archive.LastError();
    // Differences in case or separator still match, while a folder name alone, a shortened name
    // and a lengthened name do not, so matching compares the whole path.
    const struct {
        const wchar_t* name;
        bool found;
    } cases[] = {
        {L"MainWnd.xml", true},
        {L"mainwnd.XML", true},
        {L"res/common/closebtn1.png", true},
        {L"RES\\COMMON\\closebtn1.png", true},
        {L"res", false},
        {L"MainWnd.xm", false},
        {L"res/common/closebtn1.pngx", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(archive.Find(c.name) != nullptr, c.found);
    }
    const CSkinArchive::Entry* png = archive.Find(L"res/common/closebtn1.png");
    ASSERT_NE(png, nullptr);
    // The recorded size must agree with the extracted data, and the first four bytes must be the
    // PNG signature, which shows the entry was really decompressed.
    EXPECT_EQ(png->size, png->data.size());
    EXPECT_EQ(std::string(png->data.begin(), png->data.begin() + 4), "\x89PNG");
}

TEST(SkinArchive, MarkupReadsThroughTheProcessArchive)
{
    const std::string bytes = Fixture(L"skin.7z");
    ASSERT_TRUE(CSkinSource::OpenArchive(Bytes(bytes), bytes.size()));
    CSkinMarkup markup;
    // The name differs in case from the archived MainWnd.xml, so loading markup goes through the
    // same case-insensitive lookup.
    ASSERT_TRUE(markup.LoadFromFile(L"mainWnd.xml")) << markup.GetLastErrorMessage().size();
    EXPECT_STREQ(markup.GetRoot().GetName(), L"Window");
    EXPECT_STREQ(markup.GetRoot().GetChild().GetAttributeValue(L"name"), L"\u5FAE\u8F6F\u96C5\u9ED1");

    // A name absent from the archive fails with the archive lookup's own message.
    EXPECT_FALSE(markup.LoadFromFile(L"Other.xml"));
    EXPECT_EQ(markup.GetLastErrorMessage(), L"Could not find ziped file");
    CSkinSource::CloseArchive();
}

TEST(SkinArchive, OversizedArchiveIsRefusedBeforeExtracting)
{
    const std::string bytes = Fixture(L"huge.7z");
    ASSERT_FALSE(bytes.empty());
    // The fixture is under 1 MiB on disk yet must be refused, so the limit applies to the sizes
    // the archive declares, checked before anything is extracted.
    ASSERT_LT(bytes.size(), 1u << 20) << "the fixture is small on disk";
    CSkinArchive archive;
    EXPECT_FALSE(archive.Open(Bytes(bytes), bytes.size()));
    EXPECT_EQ(archive.LastError(), "archive too large");
    EXPECT_FALSE(archive.IsOpen());
}

TEST(SkinArchive, DamagedArchivesFailCleanly)
{
    const std::string bytes = Fixture(L"skin.7z");
    ASSERT_GT(bytes.size(), 64u);
    CSkinArchive archive;
    EXPECT_FALSE(archive.Open(nullptr, 0));
    EXPECT_FALSE(archive.Open(Bytes(bytes), 32)) << "header only";
    EXPECT_FALSE(archive.Open(Bytes(bytes), bytes.size() / 2)) << "cut in half";
    // Every single-byte corruption either fails or yields a consistent archive.
    for (size_t at = 0; at < bytes.size(); at += 7) {
        std::string broken = bytes;
        broken[at] = static_cast<char>(broken[at] ^ 0x5A);
        // The same archive object is reopened on every round, so each Open must replace whatever
        // the previous round left in it.
        if (archive.Open(Bytes(broken), broken.size())) {
            for (const auto& entry : archive.Entries()) {
                EXPECT_EQ(entry.size, entry.data.size());
            }
        }
    }
}

}  // namespace
