// MD5 of a file, the expected digest carried in a package address, and the
// check of a finished package against its digests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Utils {
class HeldFile;
}

// The installer's own MD5 (RFC 1321): initialise, update with bytes, finalise.
class CMd5 {
public:
    CMd5();
    void Update(const void* data, size_t size);
    // Ends the computation; the object is then spent.
    void Final(uint8_t digest[16]);

    // Lower-case hexadecimal text of a digest, 32 characters.
    static std::string ToHex(const uint8_t digest[16]);

private:
    void Transform(const uint8_t* blocks, size_t count);

    uint32_t m_State[4];
    uint64_t m_Length = 0;  // bytes fed so far
    uint8_t m_Buffer[64];
};

// The 32-character lower-case digest of the file at path; empty when the path
// is empty or the file cannot be read.
std::string GetFileMd5(const std::wstring& path);

// The expected digest of a package address: the path segment just before the
// file name ("http://host/packages/<md5>/file.exe" gives the md5); empty when
// the address has fewer than two "/".
std::string GetUrlMd5(const std::string& url);

// What the check of a finished package found.
enum class PackageDigestCheck {
    Matched,         // every digest there was to check matched
    Unverified,      // there was nothing to check it against
    Md5Mismatch,     // the MD5 its address carries differs
    Sha256Mismatch,  // the configured SHA-256 differs, or the file could not be read for it
    SignerRefused,   // signers were named, and none of them validly signed the package
};

// What a finished package must be, beyond what its address says.
struct PackageTrust {
    std::string sha256;                // 64 hexadecimal digits, any case; empty: not checked
    std::vector<std::string> signers;  // SHA-256 thumbprints, lower case; none: no signature asked for
};

// The whole check of a finished package at path: the file is opened held
// (writes, renames and deletes refused), and its digests and, when signers
// are named, its Authenticode signature are checked through that handle,
// digests first, in one read of the file.
// - expectedMd5 is GetUrlMd5 of the final address (empty for a downloader
//   that has none); it is checked only when it is 32 characters long, and a
//   file whose MD5 cannot be taken passes it, as it always has.
// - trust.sha256 is checked whenever it is not empty, and a file that cannot
//   be read fails it.
// A package that passes is handed out still held in *held, so that it runs
// as it was checked. A file that cannot be held is checked as an unreadable
// one: it passes an MD5 check only. Blocks meanwhile.
PackageDigestCheck CheckPackage(const std::wstring& path, const std::string& expectedMd5, const PackageTrust& trust,
                                std::unique_ptr<Utils::HeldFile>* held);
