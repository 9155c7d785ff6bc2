/*
 * Checks how CSkinArchive opens the same skin packed as 7z and as zip, finds entries whatever
 * their case or separator, and refuses oversized or damaged input. It also checks how CSkinSource
 * reads bounded files and serves markup from a process-wide archive. Fixture archives come from a
 * fixtures folder beside the test binary. MakeZip writes zip files byte by byte, so a test can
 * make headers lie about sizes, flags, method or name encoding. A failing open is checked to leave
 * the archive closed with no entries.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/skin_source_scope.h"
#include "support/temp_dir.h"
#include "toolkit/markup/skin_archive.h"
#include "toolkit/markup/skin_markup.h"
#include "toolkit/markup/skin_source.h"
#include "utils/strings.h"

namespace {

std::string Fixture(const wchar_t* name)
{
    // Fixtures are resolved against the directory of the test binary.
    return QuillonTest::ReadFileBytes(QuillonTest::BinDir() + L"/fixtures/" + name);
}

const uint8_t* Bytes(const std::string& s)
{
    return reinterpret_cast<const uint8_t*>(s.data());
}

// The same skin packed both ways opens with the reader of its format.
struct Packed {
    const wchar_t* file;
    // A pointer to member, so one loop runs the same checks through Open for 7z bytes and OpenZip
    // for zip bytes.
    bool (CSkinArchive::*open)(const uint8_t*, size_t);
};
const Packed kPacked[] = {{L"skin.7z", &CSkinArchive::Open}, {L"skin.zip", &CSkinArchive::OpenZip}};

TEST(SkinArchive, LookupIgnoresCaseAndSeparators)
{
    for (const Packed& packed : kPacked) {
        // Builds a narrow trace label one character at a time; the fixture names are plain ASCII.
        SCOPED_TRACE(std::string(packed.file, packed.file + wcslen(packed.file)));
        const std::string bytes = Fixture(packed.file);
        ASSERT_FALSE(bytes.empty());
        CSkinArchive archive;
        ASSERT_TRUE((archive.*packed.open)(Bytes(bytes), bytes.size())) << archive.LastError();
        // Names match regardless of case and with either separator, but only as whole file names:
        // folders, prefixes and longer names are not found.
        const struct {
            const wchar_t* name;
            bool found;
        } cases[] = {
            {L"MainWnd.xml", true},
            {L"mainwnd.XML", true},
            {L"res/common/closebtn1.png", true},
            {L"RES\\COMMON\\closebtn1.png", true},
            {L"res", false},
            {L"res/common", false},
            {L"MainWnd.xm", false},
            {L"res/common/closebtn1.pngx", false},
        };
        for (const auto& c : cases) {
            EXPECT_EQ(archive.Find(c.name) != nullptr, c.found);
        }
        const CSkinArchive::Entry* png = archive.Find(L"res/common/closebtn1.png");
        ASSERT_NE(png, nullptr);
        // The recorded size must equal the bytes held, and the PNG signature at the start shows
        // the data was extracted rather than left packed.
        EXPECT_EQ(png->size, png->data.size());
        EXPECT_EQ(std::string(png->data.begin(), png->data.begin() + 4), "\x89PNG");
    }
}

TEST(SkinArchive, ZipAndSevenZipYieldTheSameFiles)
{
    CSkinArchive archives[2];
    const std::string sevenZip = Fixture(L"skin.7z");
    const std::string zip = Fixture(L"skin.zip");
    ASSERT_TRUE(archives[0].Open(Bytes(sevenZip), sevenZip.size())) << archives[0].LastError();
    ASSERT_TRUE(archives[1].OpenZip(Bytes(zip), zip.size())) << archives[1].LastError();
    // At least five entries make the comparison worth something; both formats must list exactly
    // the same files, with folder records counted in neither.
    ASSERT_GE(archives[0].Entries().size(), 5u);
    ASSERT_EQ(archives[1].Entries().size(), archives[0].Entries().size()) << "folders are not entries";
    for (const auto& entry : archives[0].Entries()) {
        // Looking up the 7z entry's name in the zip archive checks that both readers normalise
        // names to the same form.
        const CSkinArchive::Entry* other = archives[1].Find(entry.name);
        ASSERT_NE(other, nullptr) << Utils::WideToUtf8(entry.name);
        EXPECT_EQ(other->name, entry.name);
        EXPECT_EQ(other->size, entry.size);
        EXPECT_TRUE(other->data == entry.data) << Utils::WideToUtf8(entry.name);
    }
}

// A whole file by path, up to a bound, or the reason there is none: a file
// over the bound is refused before anything is read, and none is cut short.
TEST(SkinSource, ReadBoundedFileReadsAWholeFileOrSaysWhy)
{
    QuillonTest::TempDir dir;
    dir.WriteFile(L"ten.bin", std::string("0123456789"));
    dir.WriteFile(L"empty.bin", "");
    dir.WriteFile(L"\u4e0b\u8f7d.bin", std::string("abc"));  // a name outside any ANSI code page
    // The bound is inclusive: a ten-byte file is read at limit 10 and refused at 9, and an empty
    // file is an error rather than a zero-length success.
    const struct {
        const wchar_t* file;
        size_t limit;
        const char* bytes;     // when read
        const wchar_t* error;  // when not
    } cases[] = {
        {L"ten.bin", 10, "0123456789", nullptr},
        {L"ten.bin", 100, "0123456789", nullptr},
        {L"ten.bin", 9, nullptr, L"File too large"},
        {L"empty.bin", 10, nullptr, L"File is empty"},
        {L"missing.bin", 10, nullptr, L"Error opening file"},
        {L"\u4e0b\u8f7d.bin", 10, "abc", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.file)) + " at most " + std::to_string(c.limit));
        // Seeded with one byte, so each case shows the vector is replaced on success and emptied
        // on failure, never appended to.
        std::vector<uint8_t> bytes{'x'};
        std::wstring error;
        const bool read = CSkinSource::ReadBoundedFile(dir / c.file, bytes, error, c.limit);
        if (c.bytes) {
            ASSERT_TRUE(read) << testing::PrintToString(error);
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.bytes);
        } else {
            EXPECT_FALSE(read);
            EXPECT_EQ(error, c.error);
            EXPECT_TRUE(bytes.empty());
        }
    }
}

TEST(SkinArchive, MarkupReadsThroughTheProcessArchiveInTheFormatNamed)
{
    const std::string sevenZip = Fixture(L"skin.7z");
    const std::string zip = Fixture(L"skin.zip");
    // An empty resource folder, so markup can only come from the archive that OpenArchive
    // installs.
    const QuillonTest::SkinSourceScope source(L"");
    using Format = CSkinArchive::Format;
    const struct {
        Format format;
        const std::string& bytes;
        bool opens;
    } cases[] = {
        {Format::SevenZip, sevenZip, true},
        {Format::Zip, zip, true},
        {Format::SevenZip, zip, false},
        {Format::Zip, sevenZip, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format == Format::SevenZip ? "7z format, " : "zip format, ") +
                     (&c.bytes == &zip ? "zip bytes" : "7z bytes"));
        // A format that does not match the bytes must fail and leave no archive installed, which
        // GetArchive returning null confirms.
        ASSERT_EQ(CSkinSource::OpenArchive(Bytes(c.bytes), c.bytes.size(), c.format), c.opens);
        if (!c.opens) {
            EXPECT_EQ(CSkinSource::GetArchive(), nullptr);
            continue;
        }
        CSkinMarkup markup;
        // LoadFromFile resolves the name inside the installed archive, and the child's attribute
        // shows that non-ASCII text survives extraction and decoding.
        ASSERT_TRUE(markup.LoadFromFile(L"MainWnd.xml")) << Utils::WideToUtf8(markup.GetLastErrorMessage());
        EXPECT_STREQ(markup.GetRoot().GetName(), L"Window");
        EXPECT_STREQ(markup.GetRoot().GetChild().GetAttributeValue(L"name"), L"\u5FAE\u8F6F\u96C5\u9ED1");

        // A name absent from the archive fails with the archive-specific message.
        EXPECT_FALSE(markup.LoadFromFile(L"Other.xml"));
        EXPECT_EQ(markup.GetLastErrorMessage(), L"Could not find ziped file");
    }
}

TEST(SkinArchive, OversizedArchivesAreRefusedBeforeExtracting)
{
    const struct {
        const wchar_t* file;
        bool (CSkinArchive::*open)(const uint8_t*, size_t);
    } cases[] = {
        {L"huge.7z", &CSkinArchive::Open},  // one entry over the bound
        {L"huge.zip", &CSkinArchive::OpenZip},
        {L"wide.zip", &CSkinArchive::OpenZip},  // two entries within it, over it together
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file, c.file + wcslen(c.file)));
        const std::string bytes = Fixture(c.file);
        ASSERT_FALSE(bytes.empty());
        // The file is under 1 MiB (1u << 20 bytes) on disk while the sizes it declares exceed the
        // bound, so refusal has to come from those declared sizes before extraction.
        ASSERT_LT(bytes.size(), 1u << 20) << "the fixture is small on disk";
        CSkinArchive archive;
        EXPECT_FALSE((archive.*c.open)(Bytes(bytes), bytes.size()));
        EXPECT_EQ(archive.LastError(), "archive too large");
        EXPECT_FALSE(archive.IsOpen());
        EXPECT_TRUE(archive.Entries().empty());
    }
}

TEST(SkinArchive, DamagedArchivesFailCleanly)
{
    for (const Packed& packed : kPacked) {
        SCOPED_TRACE(std::string(packed.file, packed.file + wcslen(packed.file)));
        const std::string bytes = Fixture(packed.file);
        ASSERT_GT(bytes.size(), 64u);
        CSkinArchive archive;
        // One archive object serves every attempt, so a failure after an earlier success must also
        // clear what that success loaded.
        auto open = [&](const std::string& b, size_t size) { return (archive.*packed.open)(Bytes(b), size); };
        // Null input, the first 32 bytes, half the file and 4096 copies of one character must all
        // be refused.
        EXPECT_FALSE((archive.*packed.open)(nullptr, 0));
        EXPECT_FALSE(open(bytes, 32)) << "header only";
        EXPECT_FALSE(open(bytes, bytes.size() / 2)) << "cut in half";
        EXPECT_FALSE(open(std::string(4096, 'P'), 4096)) << "not an archive";
        // Every single-byte corruption either fails or yields a consistent archive.
        for (size_t at = 0; at < bytes.size(); at += 7) {
            std::string broken = bytes;
            broken[at] = static_cast<char>(broken[at] ^ 0x5A);
            if (open(broken, broken.size())) {
                // A corrupted archive may still open, but then each entry must hold exactly as
                // many bytes as its size claims.
                for (const auto& entry : archive.Entries()) {
                    EXPECT_EQ(entry.size, entry.data.size());
                }
            } else {
                EXPECT_FALSE(archive.IsOpen());
                EXPECT_TRUE(archive.Entries().empty());
            }
        }
    }
}

// A zip archive written by hand, so its headers can say what a test needs.
struct ZipItem {
    std::string name;
    std::string data;
    // Deflated through RawDeflate when true, otherwise written as is.
    bool deflate = false;
    // General-purpose flag bits, written unchanged into both headers: bit 0 marks encryption and
    // bit 11 marks UTF-8 names.
    uint16_t flags = 0;
    int64_t recordedSize = -1;  // the uncompressed size the headers claim; -1: the real one
    int method = -1;            // -1: stored or deflated as asked
};

std::string RawDeflate(const std::string& data)
{
    z_stream z{};
    // Window bits of -15 give raw deflate data with no zlib header or checksum, the form zip
    // method 8 holds; deflateBound sizes the output so one Z_FINISH call can finish.
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, data.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    // Trims to the compressed length actually written.
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

void Put16(std::string& s, uint32_t v)
{
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}

// Writes low byte first, as every zip field is stored; Put32(s, 0x04034b50) appends 50 4B 03 04.
void Put32(std::string& s, uint32_t v)
{
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

// Writes each item as a local header, its name and its body, and collects a central record
// pointing back at that header's offset; the central directory and an end record with its size,
// offset and entry count follow the last body.
std::string MakeZip(const std::vector<ZipItem>& items)
{
    std::string out;
    std::string central;
    for (const ZipItem& item : items) {
        const std::string body = item.deflate ? RawDeflate(item.data) : item.data;
        // The CRC always covers the real uncompressed data, so only the recorded size, flags and
        // method can be made to lie.
        const auto crc = static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(item.data.data()), static_cast<uInt>(item.data.size())));
        const auto size = static_cast<uint32_t>(item.recordedSize < 0 ? item.data.size() : item.recordedSize);
        // For a stored item the claimed compressed size equals the recorded size, so a false
        // recordedSize also misstates how many body bytes follow; for a deflated one it is the
        // real compressed length.
        const auto packed = static_cast<uint32_t>(item.deflate ? body.size() : size);
        const uint32_t method = item.method >= 0 ? item.method : item.deflate ? 8 : 0;
        const auto offset = static_cast<uint32_t>(out.size());
        // Fields that the local header and the central record share, in this order: flags, method,
        // time, date, CRC, compressed size, uncompressed size, name length, extra length.
        auto common = [&](std::string& s) {
            Put16(s, item.flags);
            Put16(s, method);
            Put16(s, 0);     // time
            Put16(s, 0x21);  // 1980-01-01
            Put32(s, crc);
            Put32(s, packed);
            Put32(s, size);
            Put16(s, static_cast<uint32_t>(item.name.size()));
            Put16(s, 0);  // extra field
        };
        Put32(out, 0x04034b50);
        // Version needed to extract, 2.0.
        Put16(out, 20);
        common(out);
        out += item.name;
        out += body;
        Put32(central, 0x02014b50);
        // Version made by, then version needed to extract.
        Put16(central, 20);
        Put16(central, 20);
        common(central);
        Put16(central, 0);  // comment
        Put16(central, 0);  // disk
        Put16(central, 0);  // internal attributes
        Put32(central, 0);  // external attributes
        // Where this item's local header starts, so a reader can go from the central directory
        // straight to it.
        Put32(central, offset);
        central += item.name;
    }
    const auto centralOffset = static_cast<uint32_t>(out.size());
    out += central;
    Put32(out, 0x06054b50);
    // This disk and the disk holding the central directory, both zero for a one-file archive, then
    // the entry counts on this disk and in total.
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, static_cast<uint32_t>(items.size()));
    Put16(out, static_cast<uint32_t>(items.size()));
    Put32(out, static_cast<uint32_t>(central.size()));
    Put32(out, centralOffset);
    Put16(out, 0);
    return out;
}

TEST(SkinArchive, ZipEntriesMustMatchTheirHeaders)
{
    std::string text;
    // One hundred lines of 24 or 25 characters, 2490 bytes in all, so deflate shrinks the text and
    // a recorded size of 100 falls far short.
    for (int i = 0; i < 100; ++i) {
        text += "<Control name=\"item" + std::to_string(i) + "\"/>\n";
    }
    ZipItem stored{"a.xml", text};
    ZipItem deflated{"a.xml", text, true};
    // Takes the item by value and returns the changed copy, so stored and deflated stay the
    // unchanged base of each case.
    auto with = [](ZipItem item, auto change) {
        change(item);
        return item;
    };
    const struct {
        const char* what;
        ZipItem item;
        bool opens;
    } cases[] = {
        {"stored", stored, true},
        {"deflated", deflated, true},
        {"empty", ZipItem{"a.xml", ""}, true},
        {"stored, recorded shorter", with(stored, [](ZipItem& i) { i.recordedSize = 100; }), false},
        {"stored, recorded longer", with(stored, [](ZipItem& i) { i.recordedSize = i.data.size() + 40; }), false},
        {"deflated, recorded shorter", with(deflated, [](ZipItem& i) { i.recordedSize = 100; }), false},
        {"deflated, recorded longer", with(deflated, [](ZipItem& i) { i.recordedSize = i.data.size() + 1; }), false},
        {"encrypted", with(stored, [](ZipItem& i) { i.flags = 1; }), false},
        {"bzip2", with(stored, [](ZipItem& i) { i.method = 12; }), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A valid entry comes first, so a failure has to discard even an entry that was read
        // correctly.
        const std::string bytes = MakeZip({ZipItem{"first.txt", "first"}, c.item});
        CSkinArchive archive;
        ASSERT_EQ(archive.OpenZip(Bytes(bytes), bytes.size()), c.opens) << archive.LastError();
        if (c.opens) {
            // Upper case here checks that zip lookups ignore case as well.
            const CSkinArchive::Entry* entry = archive.Find(L"A.XML");
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(std::string(entry->data.begin(), entry->data.end()), c.item.data);
        } else {
            EXPECT_FALSE(archive.IsOpen());
            EXPECT_EQ(archive.Find(L"first.txt"), nullptr) << "nothing of a failed archive is kept";
        }
    }
}

TEST(SkinArchive, ZipNamesAreDecodedAndFoldersSkipped)
{
    const std::string bytes = MakeZip({
        {"\xE7\x9A\xAE\xE8\x82\xA4/", ""},                                                  // a folder
        {"\xE7\x9A\xAE\xE8\x82\xA4/\xE6\x8C\x89\xE9\x92\xAE.png", "png", false, 1u << 11},  // UTF-8, said so
        {"caf\xC3\xA9.xml", "utf8"},                                                        // UTF-8, unsaid
        {"m\201de.xml", "oem"},                                                             // code page 437 (0x81)
    });
    CSkinArchive archive;
    ASSERT_TRUE(archive.OpenZip(Bytes(bytes), bytes.size())) << archive.LastError();
    // Four records give three entries because the folder record is skipped.
    ASSERT_EQ(archive.Entries().size(), 3u);
    const struct {
        const wchar_t* name;
        const char* data;
    } cases[] = {
        {L"\u76AE\u80A4/\u6309\u94AE.png", "png"},
        {L"caf\u00E9.xml", "utf8"},
        {L"m\u00FCde.xml", "oem"},
    };
    for (const auto& c : cases) {
        const CSkinArchive::Entry* entry = archive.Find(c.name);
        ASSERT_NE(entry, nullptr) << Utils::WideToUtf8(c.name);
        EXPECT_EQ(std::string(entry->data.begin(), entry->data.end()), c.data);
    }
    // Entries keep the decoded name with backslash separators, and the folder's own name is no
    // entry.
    EXPECT_EQ(archive.Entries()[0].name, L"\u76AE\u80A4\\\u6309\u94AE.png") << "stored with \\ separators";
    EXPECT_EQ(archive.Find(L"\u76AE\u80A4"), nullptr);
}

}  // namespace
