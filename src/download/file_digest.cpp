/*
 * Computes MD5 with its own block transform, and checks finished packages against an expected MD5,
 * a configured SHA-256 and an optional list of Authenticode signers. CheckPackage opens the file
 * held and feeds a single read of it to both digests through CheckDigests. It stops at a digest
 * mismatch, then asks for the signature check, and finally hands the held file to the caller. CMd5
 * is used in a fixed order: Update any number of times, then Final once, then ToHex.
 */
#include "download/file_digest.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "utils/authenticode.h"
#include "utils/file_system.h"
#include "utils/held_file.h"
#include "utils/log.h"
#include "utils/sha256.h"

namespace {

// Left rotation. Every shift the steps pass lies between 4 and 23, so neither shift count reaches
// 32.
inline uint32_t Rotate(uint32_t x, int s)
{
    return (x << s) | (x >> (32 - s));
}

// Reads four bytes as a little-endian word whatever the host's byte order, as MD5 defines its
// input words.
inline uint32_t Load32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// The four round functions, written so each costs few instructions.
#define QMD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define QMD5_G(x, y, z) ((y) ^ ((z) & ((x) ^ (y))))
#define QMD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define QMD5_I(x, y, z) ((y) ^ ((x) | ~(z)))
#define QMD5_STEP(f, a, b, c, d, x, t, s) \
    (a) += f((b), (c), (d)) + (x) + (t);  \
    (a) = Rotate((a), (s)) + (b)
// G as two disjoint halves added separately: the half that does not depend
// on the previous step's result can start early.
#define QMD5_STEP_G(a, b, c, d, x, t, s) \
    (a) += (x) + (t) + ((c) & ~(d));     \
    (a) += (b) & (d);                    \
    (a) = Rotate((a), (s)) + (b)

}  // namespace

// The four state words start at the initial values the MD5 standard defines, and the partial-block
// buffer starts zeroed.
CMd5::CMd5() : m_State{0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u}, m_Buffer{} {}

// Runs the MD5 compression over count consecutive 64-byte blocks. The state is kept in locals
// across the blocks and stored back once at the end.
void CMd5::Transform(const uint8_t* blocks, size_t count)
{
    uint32_t a = m_State[0], b = m_State[1], c = m_State[2], d = m_State[3];
    for (; count > 0; --count, blocks += 64) {
        uint32_t x[16];
        for (int i = 0; i < 16; ++i) {
            x[i] = Load32(blocks + 4 * i);
        }
        // The state before this block, added back after the 64 steps, so each block's result
        // builds on the chain so far.
        const uint32_t sa = a, sb = b, sc = c, sd = d;

        // Round one takes the 16 words in order with F; each step moves on to update the next
        // variable in the order a, d, c, b.
        QMD5_STEP(QMD5_F, a, b, c, d, x[0], 0xd76aa478u, 7);
        QMD5_STEP(QMD5_F, d, a, b, c, x[1], 0xe8c7b756u, 12);
        QMD5_STEP(QMD5_F, c, d, a, b, x[2], 0x242070dbu, 17);
        QMD5_STEP(QMD5_F, b, c, d, a, x[3], 0xc1bdceeeu, 22);
        QMD5_STEP(QMD5_F, a, b, c, d, x[4], 0xf57c0fafu, 7);
        QMD5_STEP(QMD5_F, d, a, b, c, x[5], 0x4787c62au, 12);
        QMD5_STEP(QMD5_F, c, d, a, b, x[6], 0xa8304613u, 17);
        QMD5_STEP(QMD5_F, b, c, d, a, x[7], 0xfd469501u, 22);
        QMD5_STEP(QMD5_F, a, b, c, d, x[8], 0x698098d8u, 7);
        QMD5_STEP(QMD5_F, d, a, b, c, x[9], 0x8b44f7afu, 12);
        QMD5_STEP(QMD5_F, c, d, a, b, x[10], 0xffff5bb1u, 17);
        QMD5_STEP(QMD5_F, b, c, d, a, x[11], 0x895cd7beu, 22);
        QMD5_STEP(QMD5_F, a, b, c, d, x[12], 0x6b901122u, 7);
        QMD5_STEP(QMD5_F, d, a, b, c, x[13], 0xfd987193u, 12);
        QMD5_STEP(QMD5_F, c, d, a, b, x[14], 0xa679438eu, 17);
        QMD5_STEP(QMD5_F, b, c, d, a, x[15], 0x49b40821u, 22);

        // Round two takes the words starting at 1 and stepping by 5 modulo 16.
        QMD5_STEP_G(a, b, c, d, x[1], 0xf61e2562u, 5);
        QMD5_STEP_G(d, a, b, c, x[6], 0xc040b340u, 9);
        QMD5_STEP_G(c, d, a, b, x[11], 0x265e5a51u, 14);
        QMD5_STEP_G(b, c, d, a, x[0], 0xe9b6c7aau, 20);
        QMD5_STEP_G(a, b, c, d, x[5], 0xd62f105du, 5);
        QMD5_STEP_G(d, a, b, c, x[10], 0x02441453u, 9);
        QMD5_STEP_G(c, d, a, b, x[15], 0xd8a1e681u, 14);
        QMD5_STEP_G(b, c, d, a, x[4], 0xe7d3fbc8u, 20);
        QMD5_STEP_G(a, b, c, d, x[9], 0x21e1cde6u, 5);
        QMD5_STEP_G(d, a, b, c, x[14], 0xc33707d6u, 9);
        QMD5_STEP_G(c, d, a, b, x[3], 0xf4d50d87u, 14);
        QMD5_STEP_G(b, c, d, a, x[8], 0x455a14edu, 20);
        QMD5_STEP_G(a, b, c, d, x[13], 0xa9e3e905u, 5);
        QMD5_STEP_G(d, a, b, c, x[2], 0xfcefa3f8u, 9);
        QMD5_STEP_G(c, d, a, b, x[7], 0x676f02d9u, 14);
        QMD5_STEP_G(b, c, d, a, x[12], 0x8d2a4c8au, 20);

        // Round three takes the words starting at 5 and stepping by 3 modulo 16.
        QMD5_STEP(QMD5_H, a, b, c, d, x[5], 0xfffa3942u, 4);
        QMD5_STEP(QMD5_H, d, a, b, c, x[8], 0x8771f681u, 11);
        QMD5_STEP(QMD5_H, c, d, a, b, x[11], 0x6d9d6122u, 16);
        QMD5_STEP(QMD5_H, b, c, d, a, x[14], 0xfde5380cu, 23);
        QMD5_STEP(QMD5_H, a, b, c, d, x[1], 0xa4beea44u, 4);
        QMD5_STEP(QMD5_H, d, a, b, c, x[4], 0x4bdecfa9u, 11);
        QMD5_STEP(QMD5_H, c, d, a, b, x[7], 0xf6bb4b60u, 16);
        QMD5_STEP(QMD5_H, b, c, d, a, x[10], 0xbebfbc70u, 23);
        QMD5_STEP(QMD5_H, a, b, c, d, x[13], 0x289b7ec6u, 4);
        QMD5_STEP(QMD5_H, d, a, b, c, x[0], 0xeaa127fau, 11);
        QMD5_STEP(QMD5_H, c, d, a, b, x[3], 0xd4ef3085u, 16);
        QMD5_STEP(QMD5_H, b, c, d, a, x[6], 0x04881d05u, 23);
        QMD5_STEP(QMD5_H, a, b, c, d, x[9], 0xd9d4d039u, 4);
        QMD5_STEP(QMD5_H, d, a, b, c, x[12], 0xe6db99e5u, 11);
        QMD5_STEP(QMD5_H, c, d, a, b, x[15], 0x1fa27cf8u, 16);
        QMD5_STEP(QMD5_H, b, c, d, a, x[2], 0xc4ac5665u, 23);

        // Round four takes the words starting at 0 and stepping by 7 modulo 16.
        QMD5_STEP(QMD5_I, a, b, c, d, x[0], 0xf4292244u, 6);
        QMD5_STEP(QMD5_I, d, a, b, c, x[7], 0x432aff97u, 10);
        QMD5_STEP(QMD5_I, c, d, a, b, x[14], 0xab9423a7u, 15);
        QMD5_STEP(QMD5_I, b, c, d, a, x[5], 0xfc93a039u, 21);
        QMD5_STEP(QMD5_I, a, b, c, d, x[12], 0x655b59c3u, 6);
        QMD5_STEP(QMD5_I, d, a, b, c, x[3], 0x8f0ccc92u, 10);
        QMD5_STEP(QMD5_I, c, d, a, b, x[10], 0xffeff47du, 15);
        QMD5_STEP(QMD5_I, b, c, d, a, x[1], 0x85845dd1u, 21);
        QMD5_STEP(QMD5_I, a, b, c, d, x[8], 0x6fa87e4fu, 6);
        QMD5_STEP(QMD5_I, d, a, b, c, x[15], 0xfe2ce6e0u, 10);
        QMD5_STEP(QMD5_I, c, d, a, b, x[6], 0xa3014314u, 15);
        QMD5_STEP(QMD5_I, b, c, d, a, x[13], 0x4e0811a1u, 21);
        QMD5_STEP(QMD5_I, a, b, c, d, x[4], 0xf7537e82u, 6);
        QMD5_STEP(QMD5_I, d, a, b, c, x[11], 0xbd3af235u, 10);
        QMD5_STEP(QMD5_I, c, d, a, b, x[2], 0x2ad7d2bbu, 15);
        QMD5_STEP(QMD5_I, b, c, d, a, x[9], 0xeb86d391u, 21);

        a += sa;
        b += sb;
        c += sc;
        d += sd;
    }
    m_State[0] = a;
    m_State[1] = b;
    m_State[2] = c;
    m_State[3] = d;
}

// First tops up a partly filled buffer, then transforms whole blocks straight from the input, then
// keeps the tail. m_Length counts every byte, so m_Length mod 64 is how much the buffer holds.
// Example: with 60 bytes buffered and 10 more given, 4 complete the block, which is transformed,
// and the other 6 start the buffer afresh; 70 mod 64 is 6.
void CMd5::Update(const void* data, size_t size)
{
    const uint8_t* in = static_cast<const uint8_t*>(data);
    // Read before m_Length grows, so it is the count already waiting in the buffer.
    size_t used = static_cast<size_t>(m_Length % 64);
    m_Length += size;
    if (used > 0) {
        const size_t take = size < 64 - used ? size : 64 - used;
        std::memcpy(m_Buffer + used, in, take);
        in += take;
        size -= take;
        used += take;
        if (used < 64) {
            return;
        }
        Transform(m_Buffer, 1);
    }
    if (size >= 64) {
        Transform(in, size / 64);
        in += size / 64 * 64;
        size %= 64;
    }
    if (size > 0) {
        std::memcpy(m_Buffer, in, size);
    }
}

// Pads to 56 bytes mod 64, appends the length in bits as 8 little-endian bytes, and reads the
// state out little-endian. Because it changes the running state, the object is spent afterwards.
void CMd5::Final(uint8_t digest[16])
{
    // Taken before the padding, because the padding's Updates also add to m_Length.
    const uint64_t bits = m_Length * 8;
    static const uint8_t kPadding[64] = {0x80};
    const size_t used = static_cast<size_t>(m_Length % 64);
    // Example: 55 bytes used takes 1 padding byte to reach 56, while 56 used takes 64 bytes to
    // reach 120, since the length no longer fits in that block. Only the first padding byte is
    // 0x80; the rest are zero.
    Update(kPadding, used < 56 ? 56 - used : 120 - used);
    uint8_t length[8];
    for (int i = 0; i < 8; ++i) {
        length[i] = static_cast<uint8_t>(bits >> (8 * i));
    }
    // This brings the total to a multiple of 64, so the Update transforms the last block and
    // leaves the buffer empty.
    Update(length, 8);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            digest[4 * i + j] = static_cast<uint8_t>(m_State[i] >> (8 * j));
        }
    }
}

std::string CMd5::ToHex(const uint8_t digest[16])
{
    static const char kHex[] = "0123456789abcdef";
    std::string text(32, '0');
    for (int i = 0; i < 16; ++i) {
        text[2 * i] = kHex[digest[i] >> 4];
        text[2 * i + 1] = kHex[digest[i] & 0x0f];
    }
    return text;
}

// Hashes the file piece by piece; the result is empty when the read reports failure.
std::string GetFileMd5(const std::wstring& path)
{
    CMd5 md5;
    if (!Utils::ReadFileInPieces(path, [&md5](const unsigned char* data, size_t size) { md5.Update(data, size); })) {
        return {};
    }
    uint8_t digest[16];
    md5.Final(digest);
    return CMd5::ToHex(digest);
}

// Takes the address's next-to-last path segment, the text between the last two slashes: in
// h/abc/pkg.exe it is abc. The result is empty with fewer than two slashes or when the only slash
// is the first character.
std::string GetUrlMd5(const std::string& url)
{
    if (url.empty()) {
        return {};
    }
    const size_t last = url.rfind('/');
    if (last == std::string::npos) {
        return {};
    }
    const size_t previous = url.rfind('/', last == 0 ? std::string::npos : last - 1);
    if (last == 0 || previous == std::string::npos) {
        return {};
    }
    return url.substr(previous + 1, last - previous - 1);
}

namespace {

using PieceReader = std::function<bool(const std::function<void(const unsigned char* data, size_t size)>& piece)>;

// The digests of CheckPackage, over the bytes read hands out.
PackageDigestCheck CheckDigests(const PieceReader& read, const std::string& expectedMd5,
                                const std::string& expectedSha256)
{
    // Only an expected MD5 of exactly 32 characters is checked; any other length is treated as
    // none.
    const bool checkMd5 = expectedMd5.size() == 32;
    const bool checkSha256 = !expectedSha256.empty();
    // One read of the package feeds both digests.
    CMd5 md5;
    std::optional<Utils::Sha256> sha256;
    if (checkSha256) {
        sha256.emplace();
    }
    // With neither digest asked for, the && skips the read entirely.
    const bool readWhole = (checkMd5 || checkSha256) && read([&](const unsigned char* data, size_t size) {
                               if (checkMd5) {
                                   md5.Update(data, size);
                               }
                               if (sha256) {
                                   sha256->Update(data, size);
                               }
                           });
    if (checkMd5 && readWhole) {
        uint8_t digest[16];
        md5.Final(digest);
        if (CMd5::ToHex(digest) != expectedMd5) {
            return PackageDigestCheck::Md5Mismatch;
        }
    }
    if (checkSha256) {
        // Upper-case hexadecimal digits are lowered so that a configured digest in either case
        // compares; other characters stay as they are.
        std::string expected = expectedSha256;
        std::transform(expected.begin(), expected.end(), expected.begin(),
                       [](char c) { return c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c; });
        // A failed read gives an empty digest, which never matches and is logged as unreadable.
        const std::string actual = readWhole ? sha256->FinishHex() : std::string();
        if (actual.empty() || actual != expected) {
            QLOG(L"the package's SHA-256 is %s, %s was expected\r\n", actual.empty() ? "unreadable" : actual, expected);
            return PackageDigestCheck::Sha256Mismatch;
        }
        return PackageDigestCheck::Matched;
    }
    return expectedMd5.size() == 32 ? PackageDigestCheck::Matched : PackageDigestCheck::Unverified;
}

// Whether one of the named publishers validly signed the held package.
bool SignedByOneOf(const Utils::HeldFile& file, const std::vector<std::string>& signers)
{
    // Any status other than Valid refuses the package; only a valid signature goes on to the
    // thumbprint match.
    const Utils::AuthenticodeSignature signature = Utils::CheckAuthenticode(file);
    switch (signature.status) {
    case Utils::AuthenticodeSignature::Status::Valid:
        break;
    case Utils::AuthenticodeSignature::Status::Unsigned:
        QLOG(L"the package carries no signature (0x%08lx)\r\n", static_cast<unsigned long>(signature.code));
        return false;
    case Utils::AuthenticodeSignature::Status::Invalid:
        QLOG(L"the package's signature fails (0x%08lx)\r\n", static_cast<unsigned long>(signature.code));
        return false;
    case Utils::AuthenticodeSignature::Status::Unsupported:
        QLOG(L"signatures cannot be checked on this system\r\n");
        return false;
    }
    // Thumbprints compare as exact strings, so a configured one must be written in the same form
    // as signerSha256.
    if (std::find(signers.begin(), signers.end(), signature.signerSha256) == signers.end()) {
        QLOG(L"the package is signed by %s (%s), not by a configured publisher\r\n", signature.signerName,
             signature.signerSha256);
        return false;
    }
    QLOG(L"the package is signed by %s (%s)\r\n", signature.signerName, signature.signerSha256);
    return true;
}

}  // namespace

// A digest mismatch ends the check at once. Otherwise a non-empty signer list must be met, and
// meeting it makes the result Matched even when no digest was asked for.
PackageDigestCheck CheckPackage(const std::wstring& path, const std::string& expectedMd5, const PackageTrust& trust,
                                std::unique_ptr<Utils::HeldFile>* held)
{
    std::unique_ptr<Utils::HeldFile> file = Utils::HeldFile::Open(path);
    // The check goes on without the file: its reads fail, so any SHA-256 or signer check that was
    // asked for then refuses.
    if (!file) {
        QLOG(L"the package cannot be held open for its check\r\n");
    }
    PackageDigestCheck result =
        CheckDigests([&file](const auto& piece) { return file && file->ReadPieces(piece); }, expectedMd5, trust.sha256);
    if (result == PackageDigestCheck::Md5Mismatch || result == PackageDigestCheck::Sha256Mismatch) {
        return result;
    }
    if (!trust.signers.empty()) {
        if (!file || !SignedByOneOf(*file, trust.signers)) {
            return PackageDigestCheck::SignerRefused;
        }
        result = PackageDigestCheck::Matched;
    }
    // Reached only by a package that passed, as Matched or Unverified. held may be null, in which
    // case the file is let go here.
    if (held) {
        *held = std::move(file);
    }
    return result;
}
