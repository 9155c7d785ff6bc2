/*
 * Checks the incremental SHA-256 hasher, which is constructed, fed through any number of Update
 * calls and then read once with Finish or FinishHex. The tests cover the standard vectors,
 * agreement between the byte and hex outputs, splits of the input at any offset, hashing of a file
 * read in chunks, and validation of hex digest text.
 */
#include "utils/sha256.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"

namespace {

using QuillonTest::TempDir;

// Hashes a whole string in one Update and returns the digest as lowercase hex; Ready must be true
// right after construction.
std::string HashOf(const std::string& bytes)
{
    Utils::Sha256 hash;
    EXPECT_TRUE(hash.Ready());
    hash.Update(bytes.data(), bytes.size());
    return hash.FinishHex();
}

// A test message with its expected hex digest; the name only labels a failure.
struct Vector {
    const char* name;
    std::string message;
    const char* digest;
};

// FIPS 180-2, appendix B, and the digest of nothing.
const Vector kVectors[] = {
    {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"448 bits", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {"a million a", std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
};

TEST(Sha256Test, StandardVectors)
{
    for (const Vector& v : kVectors) {
        EXPECT_EQ(HashOf(v.message), v.digest) << v.name;
    }
}

TEST(Sha256Test, DigestBytesAndHexAgree)
{
    Utils::Sha256 hash;
    hash.Update("abc", 3);
    const Utils::Sha256::Digest digest = hash.Finish();
    // The 32-byte digest's first and last bytes match the first and last hex pairs of the "abc"
    // vector.
    EXPECT_EQ(digest[0], 0xba);
    EXPECT_EQ(digest[31], 0xad);
    EXPECT_EQ(Utils::Sha256::ToHex(digest), kVectors[0].digest);
}

// A 130-byte message (two whole blocks and two bytes) fed in two pieces split
// at every offset, and in three pieces around each block boundary, gives the
// digest of the message fed at once.
TEST(Sha256Test, PiecesGiveTheDigestOfTheWhole)
{
    std::string message(130, '\0');
    for (size_t i = 0; i < message.size(); ++i) {
        // Each byte is (i * 37 + 11) & 0xff, so byte 0 is 11 and byte 7 is 270 & 0xff = 14, which
        // fixes the message without a file.
        message[i] = static_cast<char>((i * 37 + 11) & 0xff);
    }
    // sha256sum of the same 130 bytes.
    const std::string once = HashOf(message);
    ASSERT_EQ(once, "d35b74124cb85cfac62bfeaf3a9771efab3e0ef88fc43702c35a6efe09467cc1");
    // Splits run from 0 to 130 inclusive, so an empty first or last Update is covered too.
    for (size_t split = 0; split <= message.size(); ++split) {
        Utils::Sha256 hash;
        hash.Update(message.data(), split);
        hash.Update(message.data() + split, message.size() - split);
        EXPECT_EQ(hash.FinishHex(), once) << "split at " << split;
    }
    for (size_t first = 0; first <= message.size(); ++first) {
        // The second cut steps by 13 from the first, which keeps the nested loops small while
        // still crossing the 64-byte and 128-byte block edges at many offsets.
        for (size_t second = first; second <= message.size(); second += 13) {
            Utils::Sha256 hash;
            hash.Update(message.data(), first);
            hash.Update(message.data() + first, second - first);
            hash.Update(message.data() + second, message.size() - second);
            ASSERT_EQ(hash.FinishHex(), once) << "split at " << first << " and " << second;
        }
    }
}

TEST(Sha256Test, FileDigest)
{
    TempDir dir;
    // Larger than one read of the file helper, and not a whole number of them.
    std::string content(3 * (1 << 20) + 77, '\0');
    for (size_t i = 0; i < content.size(); ++i) {
        content[i] = static_cast<char>((i * 131 + (i >> 12)) & 0xff);
    }
    const std::wstring path = dir.WriteFile(L"package.bin", content);
    EXPECT_EQ(Utils::FileSha256(path), HashOf(content));
    // An empty file hashes to the empty-message digest, while a missing file or an empty path
    // gives an empty string instead of a digest.
    EXPECT_EQ(Utils::FileSha256(dir.WriteFile(L"empty.bin", "")), kVectors[3].digest);
    EXPECT_EQ(Utils::FileSha256(dir / L"missing.bin"), "");
    EXPECT_EQ(Utils::FileSha256(L""), "");
}

TEST(Sha256Test, HexText)
{
    const std::wstring digest = L"BA7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015aD";
    EXPECT_TRUE(Utils::IsSha256Hex(digest));
    // Exactly 64 hex digits in any mix of case pass; one fewer, one more, a non-hex letter, a
    // leading space or empty text fail.
    EXPECT_FALSE(Utils::IsSha256Hex(digest.substr(1)));
    EXPECT_FALSE(Utils::IsSha256Hex(digest + L"0"));
    EXPECT_FALSE(Utils::IsSha256Hex(L"g" + digest.substr(1)));
    EXPECT_FALSE(Utils::IsSha256Hex(L" " + digest.substr(1)));
    EXPECT_FALSE(Utils::IsSha256Hex(L""));
}

}  // namespace
