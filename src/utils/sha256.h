// SHA-256 (FIPS 180-4) of bytes fed in pieces, and of a file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Utils {

// Feed bytes with Update in pieces of any size, then Finish once. Windows
// computes it with the system's CNG provider, elsewhere the portable code
// (on x86 processors with the SHA extensions, those) computes it; all give
// the same digest for the same bytes. QUILLON_SHA256_PORTABLE=1 in the
// environment keeps the portable code there (tests and the benchmark). Copying is
// deleted: the state may hold a system handle.
class Sha256 {
public:
    using Digest = std::array<uint8_t, 32>;

    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    // False when the system refused to set up the hash (Windows only); every
    // call then does nothing and Finish gives no digest.
    bool Ready() const;
    void Update(const void* data, size_t size);
    // Ends the computation: the digest, or all zero bytes when not Ready. The
    // object is spent afterwards.
    Digest Finish();
    // Finish as 64 lower-case hexadecimal digits; empty when not Ready.
    std::string FinishHex();

    static std::string ToHex(const Digest& digest);

private:
    struct State;
    std::unique_ptr<State> m_State;
};

// The 64-digit lower-case digest of the file at path, read in large pieces;
// empty when the path is empty or the file cannot be read whole.
std::string FileSha256(const std::wstring& path);

// Whether text is a SHA-256 in hexadecimal: exactly 64 digits, any case.
bool IsSha256Hex(const std::wstring& text);

}  // namespace Utils
