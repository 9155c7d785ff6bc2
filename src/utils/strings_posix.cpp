/*
 * ToWide and ToNarrow for POSIX. Both cut the input at its first NUL and treat the ANSI and UTF-8
 * code pages as UTF-8, handled by the shared codecs. Any other code page goes through iconv by its
 * "CP<n>" name, converting to or from UTF-8 in a single call.
 */
#include <iconv.h>

#include <cerrno>
#include <string>

#include "utils/strings.h"
#include "utils/unique_handle.h"

namespace Utils {

namespace {

template <typename Char>
std::basic_string_view<Char> UpToNul(std::basic_string_view<Char> text)
{
    const size_t nul = text.find(Char{});
    return nul == std::basic_string_view<Char>::npos ? text : text.substr(0, nul);
}

// A conversion descriptor, closed when its owner ends.
struct ConversionTraits {
    using Handle = iconv_t;
    // iconv_open reports failure as (iconv_t)-1, so that is the empty value.
    static Handle Empty() noexcept { return reinterpret_cast<iconv_t>(-1); }
    static bool IsValid(Handle cd) noexcept { return cd != Empty(); }
    static void Close(Handle cd) noexcept { ::iconv_close(cd); }
};

// Other code pages through iconv's "CP<n>" names; empty when unknown or invalid.
std::string Iconv(const char* to, const char* from, std::string_view input)
{
    const UniqueHandle<ConversionTraits> cd(::iconv_open(to, from));
    if (!cd) {
        return {};
    }
    // Four output bytes per input byte plus slack. Output that does not fit makes iconv fail, as
    // invalid or truncated input does, and gives an empty string.
    std::string output(input.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(input.data());
    size_t inLeft = input.size();
    char* out = output.data();
    size_t outLeft = output.size();
    const size_t result = ::iconv(cd.get(), &in, &inLeft, &out, &outLeft);
    if (result == static_cast<size_t>(-1)) {
        return {};
    }
    output.resize(output.size() - outLeft);
    return output;
}

}  // namespace

std::wstring ToWide(std::string_view text, unsigned codePage)
{
    text = UpToNul(text);
    if (codePage == kCodePageAnsi || codePage == kCodePageUtf8) {
        return Utf8ToWide(text);
    }
    const std::string name = "CP" + std::to_string(codePage);
    const std::string utf8 = Iconv("UTF-8", name.c_str(), text);
    // Failure and empty input both arrive here as an empty string, and both give an empty result.
    if (utf8.empty()) {
        return {};
    }
    return Utf8ToWide(utf8);
}

std::string ToNarrow(std::wstring_view text, unsigned codePage)
{
    text = UpToNul(text);
    const std::string utf8 = WideToUtf8(text);
    if (codePage == kCodePageAnsi || codePage == kCodePageUtf8) {
        return utf8;
    }
    const std::string name = "CP" + std::to_string(codePage);
    return Iconv(name.c_str(), "UTF-8", utf8);
}

}  // namespace Utils
