#include "utils/sha256.h"

#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include "utils/file_system.h"

namespace Utils {

std::string Sha256::FinishHex()
{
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

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

std::string FileSha256(const std::wstring& path)
{
    if (path.empty()) {
        return {};
    }
    const std::unique_ptr<std::FILE, FileCloser> file(OpenFile(path, L"rb"));
    if (!file) {
        return {};
    }
    // Reads of a megabyte each: one system call (one Wine round trip) per
    // megabyte, and no second buffer in stdio.
    std::setvbuf(file.get(), nullptr, _IONBF, 0);
    constexpr size_t kPiece = 1 << 20;
    std::unique_ptr<unsigned char[]> piece(new (std::nothrow) unsigned char[kPiece]);
    if (!piece) {
        return {};
    }
    Sha256 hash;
    size_t got;
    while ((got = std::fread(piece.get(), 1, kPiece, file.get())) > 0) {
        hash.Update(piece.get(), got);
    }
    // A read that failed part of the way is no digest of the file.
    if (std::ferror(file.get())) {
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
