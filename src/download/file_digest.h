// MD5 of a file and the expected digest carried in a package address.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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
