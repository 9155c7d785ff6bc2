/*
 * Renders a Sha256 digest as hexadecimal, hashes a whole file by feeding each piece read to one
 * Sha256 object, and checks whether wide text has the shape of a 64-digit hexadecimal digest.
 */
#include "utils/sha256.h"

#include <vector>

#include "utils/file_system.h"

namespace Utils {

std::string Sha256::FinishHex()
{
    // Checked before Finish so that a failed set-up gives an empty string rather than the hex of
    // an all-zero digest.
    if (!Ready()) {
        return {};
    }
    return ToHex(Finish());
}

std::string Sha256::ToHex(const Digest& digest)
{
    static const char kHex[] = "0123456789abcdef";
    std::string text(64, '0');
    for (size_t i = 0; i < digest.size(); ++i) {
        text[2 * i] = kHex[digest[i] >> 4];
        text[2 * i + 1] = kHex[digest[i] & 0x0f];
    }
    return text;
}

std::string FileSha256(const std::wstring& path)
{
    Sha256 hash;
    if (!ReadFileInPieces(path, [&hash](const unsigned char* data, size_t size) { hash.Update(data, size); })) {
        return {};
    }
    return hash.FinishHex();
}

bool IsSha256Hex(const std::wstring& text)
{
    if (text.size() != 64) {
        return false;
    }
    for (const wchar_t c : text) {
        const bool digit = (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F');
        if (!digit) {
            return false;
        }
    }
    return true;
}

}  // namespace Utils
