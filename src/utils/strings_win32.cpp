/*
 * Converts between narrow text in a given code page and UTF-16 wide strings with the Windows
 * conversion calls. Each direction first cuts its input at the first NUL. It then asks the system
 * for the output length, allocates exactly that much and converts a second time. Any failure
 * yields an empty string.
 */
#include <windows.h>

#include <memory>

#include "utils/strings.h"

namespace Utils {

namespace {

template <typename Char>
std::basic_string_view<Char> UpToNul(std::basic_string_view<Char> text)
{
    // A view without a NUL comes back whole; "ab\0cd" becomes "ab".
    const size_t nul = text.find(Char{});
    return nul == std::basic_string_view<Char>::npos ? text : text.substr(0, nul);
}

}  // namespace

std::wstring ToWide(std::string_view text, unsigned codePage)
{
    text = UpToNul(text);
    // The conversion calls take the length as an int, so longer input is refused rather than cut
    // short.
    if (text.empty() || text.size() > INT_MAX) {
        return {};
    }
    // This first pass passes no buffer, so the call returns the number of wide characters needed.
    const int length = ::MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (length <= 0) {
        return {};
    }
    std::wstring out(static_cast<size_t>(length), L'\0');
    // The second pass fills the buffer. A count different from the first pass counts as failure.
    if (::MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), length) != length) {
        return {};
    }
    return out;
}

std::string ToNarrow(std::wstring_view text, unsigned codePage)
{
    text = UpToNul(text);
    if (text.empty() || text.size() > INT_MAX) {
        return {};
    }
    const int length =
        ::WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    if (length <= 0) {
        return {};
    }
    std::string out(static_cast<size_t>(length), '\0');
    if (::WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), length, nullptr,
                              nullptr) != length) {
        return {};
    }
    return out;
}

}  // namespace Utils
