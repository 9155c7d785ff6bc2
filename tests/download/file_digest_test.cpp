/*
 * Tests the MD5 helpers. CMd5 is fed in pieces of several sizes and checked against known digests.
 * GetFileMd5 is run on files, wide paths and unreadable paths. GetUrlMd5 takes the path segment
 * before the file name. Md5Of, the streaming reference, gives the expected digest for large files,
 * so GetFileMd5 must agree with CMd5 over the same bytes.
 */
#include <gtest/gtest.h>

#include <string>

#include "download/file_digest.h"
#include "support/temp_dir.h"
#include "utils/file_system.h"
#include "utils/strings.h"

namespace {

// Feeds data in pieces of piece bytes, the last one shorter: 10 bytes in pieces of 7 go in as 7
// then 3. An empty string makes no Update call, so Final alone must give the empty digest. A piece
// of 0 with non-empty data never ends the loop.
std::string Md5Of(const std::string& data, size_t piece)
{
    CMd5 md5;
    for (size_t offset = 0; offset < data.size(); offset += piece) {
        md5.Update(data.data() + offset, std::min(piece, data.size() - offset));
    }
    uint8_t digest[16];
    md5.Final(digest);
    return CMd5::ToHex(digest);
}

TEST(FileDigest, KnownDigestsWhateverThePieces)
{
    const struct {
        std::string data;
        const char* md5;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        // Lengths around the padding boundary (55, 56, 64 bytes).
        {std::string(55, 'x'), "04364420e25c512fd958a70738aa8f72"},
        {std::string(56, 'x'), "668a72d5ba17f08e62dabcafad6db14b"},
        {std::string(64, 'x'), "c1bb4f81d892b2d57947682aeb252456"},
    };
    for (const auto& c : cases) {
        // Pieces of 1 and 7 split 64-byte blocks across calls, 64 hands over whole blocks, and
        // 1024 exceeds every case so all the data goes in one call.
        for (size_t piece : {size_t(1), size_t(7), size_t(64), size_t(1024)}) {
            EXPECT_EQ(Md5Of(c.data, piece), c.md5) << c.data.size() << " bytes in pieces of " << piece;
        }
    }
}

TEST(FileDigest, FilesAndUnreadableFiles)
{
    QuillonTest::TempDir dir;
    std::string big;
    for (int i = 0; i < 5000; ++i) {
        big += "The quick brown fox jumps over the lazy dog " + std::to_string(i) + "\n";
    }
    // The package folder may be named in any language, whatever the ANSI code page.
    const std::wstring outside = QuillonTest::kNameOutsideAnsi;
    ASSERT_TRUE(Utils::MakeDirectory(dir / outside));
    const struct {
        std::wstring path;
        std::string md5;
    } cases[] = {
        {dir.WriteFile(L"empty", ""), "d41d8cd98f00b204e9800998ecf8427e"},
        {dir.WriteFile(L"big", big), Md5Of(big, 4096)},
        {dir.WriteFile(outside + L"/__Package_Quillon.exe", big), Md5Of(big, 4096)},
        {dir.WriteFile(outside + L"/" + outside + L".exe", "abc"), "900150983cd24fb0d6963f7d28e17f72"},
        {dir / L"missing", ""},
        {dir / (outside + L"/missing"), ""},
        {dir / outside, ""},  // a folder is no file
        {L"", ""},
    };
    // A missing path, a folder and an empty path all give an empty string, which no real digest
    // is; an empty file gives the digest of no bytes instead.
    for (const auto& c : cases) {
        EXPECT_EQ(GetFileMd5(c.path), c.md5) << Utils::WideToUtf8(c.path);
    }
}

TEST(FileDigest, UrlMd5IsTheSegmentBeforeTheFileName)
{
    const struct {
        const char* url;
        const char* md5;
    } cases[] = {
        {"http://h/packages/0123456789abcdef0123456789abcdef/Setup.exe", "0123456789abcdef0123456789abcdef"},
        {"http://h/a/abc/", "abc"},
        {"http://h/dl?f=x/y/z.exe", "y"},
        {"http://h/file.exe", "h"},
        {"file.exe", ""},
        {"/file.exe", ""},
        {"", ""},
    };
    // The segment is taken without checking its form, so a host or a query part is returned when
    // it sits before the last slash, and nothing when no such segment exists.
    for (const auto& c : cases) {
        EXPECT_EQ(GetUrlMd5(c.url), c.md5) << c.url;
    }
}

}  // namespace
