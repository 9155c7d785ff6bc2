/*
 * Text helpers: UTF-8 escaping for URLs, search-and-replace, trimming, prefix tests, splitting a
 * command line with the Windows quoting rules, lenient number parsing, and UTF-8 to and from wide
 * strings. The pointer overloads of ToWide and ToNarrow turn null into an empty string and defer
 * to the string_view forms. UrlEncode goes through those conversions, and the UTF-8 codecs here
 * are what the POSIX conversions rely on.
 */
#include "utils/strings.h"

#include <cerrno>
#include <cstdlib>
#include <cwctype>

namespace Utils {

std::wstring ToWide(const char* text, unsigned codePage)
{
    return text ? ToWide(std::string_view(text), codePage) : std::wstring();
}

std::string ToNarrow(const wchar_t* text, unsigned codePage)
{
    return text ? ToNarrow(std::wstring_view(text), codePage) : std::string();
}

// Spaces become '+', never %20. Bytes of 0x80 and up are escaped one at a time, so "a é" gives
// "a+%C3%A9".
std::wstring UrlEncode(const std::wstring& text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    const std::string utf8 = ToNarrow(text, kCodePageUtf8);
    std::string encoded;
    encoded.reserve(utf8.size() * 3);
    for (const unsigned char byte : utf8) {
        if (byte >= 33 && byte <= 126) {
            encoded += static_cast<char>(byte);
        } else if (byte == ' ') {
            encoded += '+';
        } else {
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0x0F];
        }
    }
    return ToWide(encoded, kCodePageUtf8);
}

namespace {

template <typename String>
String ReplaceAllImpl(String text, const String& search, const String& replacement)
{
    // An empty search would match at every position, so the text is returned unchanged.
    if (search.empty()) {
        return text;
    }
    // Searching again from the start is the documented rule; resuming after the
    // replacement keeps a replacement that contains the search text from
    // looping forever while giving the same result otherwise.
    size_t from = 0;
    for (size_t at = text.find(search, from); at != String::npos; at = text.find(search, from)) {
        text.replace(at, search.size(), replacement);
        // Without the search text in the replacement, the scan restarts at 0, so matches formed
        // across a replacement's edge are replaced too: "aab" with "ab" to "b" gives "ab", then
        // "b". Otherwise it resumes after the insert: "aXa" with "a" to "aa" gives "aaXaa".
        from = replacement.find(search) == String::npos ? 0 : at + replacement.size();
    }
    return text;
}

template <typename String, typename IsSpace>
String TrimImpl(const String& text, IsSpace isSpace)
{
    // Trailing blanks go first, so on all-blank text end reaches 0, the second loop never runs and
    // the result is empty.
    size_t end = text.size();
    while (end > 0 && isSpace(text[end - 1])) {
        --end;
    }
    size_t begin = 0;
    while (begin < end && isSpace(text[begin])) {
        ++begin;
    }
    return text.substr(begin, end - begin);
}

bool IsSpaceWide(wchar_t c)
{
    return std::iswspace(static_cast<wint_t>(c)) != 0;
}
bool IsSpaceNarrow(char c)
{
    // Only space and tab through carriage return count, whatever the locale.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

}  // namespace

std::wstring ReplaceAll(std::wstring text, const std::wstring& search, const std::wstring& replacement)
{
    return ReplaceAllImpl(std::move(text), search, replacement);
}

std::string ReplaceAll(std::string text, const std::string& search, const std::string& replacement)
{
    return ReplaceAllImpl(std::move(text), search, replacement);
}

std::wstring Trim(const std::wstring& text)
{
    return TrimImpl(text, IsSpaceWide);
}
std::string Trim(const std::string& text)
{
    return TrimImpl(text, IsSpaceNarrow);
}

bool StartsWith(const std::wstring& line, const std::wstring& key)
{
    // An empty key is found at 0, so it always counts as a prefix.
    return line.find(key) == 0;
}
bool StartsWith(const std::string& line, const std::string& key)
{
    return line.find(key) == 0;
}

std::string UrlParentSegment(const std::string& url)
{
    const size_t last = url.rfind('/');
    if (last == std::string::npos) {
        return {};
    }
    const std::string head = url.substr(0, last);
    const size_t previous = head.rfind('/');
    if (previous == std::string::npos) {
        return {};
    }
    return head.substr(previous + 1);
}

std::vector<std::wstring> SplitCommandLineArguments(const std::wstring& commandLine)
{
    std::vector<std::wstring> arguments;
    size_t i = 0;
    const size_t n = commandLine.size();

    // The program path: everything up to the next blank, or a quoted run.
    // Backslashes are not special in it.
    std::wstring program;
    // A quoted program path ends at the next quote with no escapes. Characters right after that
    // quote, before any blank, become the next argument.
    if (i < n && commandLine[i] == L'"') {
        ++i;
        while (i < n && commandLine[i] != L'"') {
            program += commandLine[i++];
        }
        if (i < n) {
            ++i;
        }
    } else {
        while (i < n && commandLine[i] != L' ' && commandLine[i] != L'\t') {
            program += commandLine[i++];
        }
    }
    // Pushed even when empty, so the result always has at least one element.
    arguments.push_back(program);

    while (true) {
        while (i < n && (commandLine[i] == L' ' || commandLine[i] == L'\t')) {
            ++i;
        }
        if (i >= n) {
            break;
        }
        std::wstring argument;
        bool quoted = false;
        while (i < n) {
            const wchar_t c = commandLine[i];
            if ((c == L' ' || c == L'\t') && !quoted) {
                break;
            }
            if (c == L'\\') {
                size_t slashes = 0;
                while (i < n && commandLine[i] == L'\\') {
                    ++slashes;
                    ++i;
                }
                // Before a quote, each pair of backslashes gives one backslash, and an odd one
                // left over makes the quote literal: three backslashes and a quote give \". With
                // two, the quote still toggles on the next pass.
                if (i < n && commandLine[i] == L'"') {
                    argument.append(slashes / 2, L'\\');
                    if (slashes % 2 == 1) {
                        argument += L'"';
                        ++i;
                    }
                } else {
                    argument.append(slashes, L'\\');
                }
                continue;
            }
            if (c == L'"') {
                // A doubled quote inside a quoted run stands for one quote.
                if (quoted && i + 1 < n && commandLine[i + 1] == L'"') {
                    argument += L'"';
                    i += 2;
                    continue;
                }
                // A toggling quote is dropped, so "" on its own yields an empty argument that is
                // still pushed.
                quoted = !quoted;
                ++i;
                continue;
            }
            argument += c;
            ++i;
        }
        arguments.push_back(argument);
    }
    return arguments;
}

bool ParseLeadingInt(const std::wstring& text, int32_t& value)
{
    const wchar_t* begin = text.c_str();
    wchar_t* end = nullptr;
    errno = 0;
    // wcstoll skips leading white space and takes a sign. end equal to begin means no digits were
    // read, and value is then left untouched.
    const long long parsed = std::wcstoll(begin, &end, 10);
    if (end == begin) {
        return false;
    }
    // Out-of-range values saturate, as the C library's own conversion does.
    if (parsed > INT32_MAX) {
        value = INT32_MAX;
    } else if (parsed < INT32_MIN) {
        value = INT32_MIN;
    } else {
        value = static_cast<int32_t>(parsed);
    }
    return true;
}

bool ParseLeadingDouble(const std::wstring& text, double& value)
{
    const wchar_t* begin = text.c_str();
    wchar_t* end = nullptr;
    const double parsed = std::wcstod(begin, &end);
    if (end == begin) {
        return false;
    }
    value = parsed;
    return true;
}

std::wstring Utf8ToWide(std::string_view text)
{
    std::wstring out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    auto emit = [&out](uint32_t cp) {
        // On 2-byte wchar_t, code points above U+FFFF become a surrogate pair: U+1F600 gives
        // 0xD83D, then 0xDE00.
        if constexpr (sizeof(wchar_t) == 2) {
            if (cp >= 0x10000) {
                cp -= 0x10000;
                out += static_cast<wchar_t>(0xD800 + (cp >> 10));
                out += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
                return;
            }
        }
        out += static_cast<wchar_t>(cp);
    };
    while (i < n) {
        const unsigned char b = s[i];
        if (b < 0x80) {
            // Runs of ASCII, the bulk of skins, URLs and protocol lines.
            size_t run = i + 1;
            while (run < n && s[run] < 0x80) {
                ++run;
            }
            const size_t start = out.size();
            out.resize(start + (run - i));
            for (size_t k = i; k < run; ++k) {
                out[start + (k - i)] = static_cast<wchar_t>(s[k]);
            }
            i = run;
            continue;
        }
        size_t length = 0;
        uint32_t cp = 0;
        uint32_t minimum = 0;
        // Any other lead byte, whether a stray continuation byte or 0xF8 and up, leaves length 0
        // and is invalid.
        if ((b & 0xE0) == 0xC0) {
            length = 2, cp = b & 0x1F, minimum = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            length = 3, cp = b & 0x0F, minimum = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            length = 4, cp = b & 0x07, minimum = 0x10000;
        }
        bool valid = length != 0 && i + length <= n;
        for (size_t k = 1; valid && k < length; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) {
                valid = false;
            } else {
                cp = (cp << 6) | (s[i + k] & 0x3F);
            }
        }
        // Overlong forms, values past U+10FFFF and encoded surrogates are rejected; C0 80 decodes
        // to 0, below the 0x80 minimum.
        if (valid && (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) {
            valid = false;
        }
        if (!valid) {
            // A broken or truncated sequence yields one U+FFFD, not one per byte.
            emit(0xFFFD);
            ++i;
            // Skip the continuation bytes of the broken sequence.
            while (i < n && (s[i] & 0xC0) == 0x80) {
                ++i;
            }
            continue;
        }
        emit(cp);
        i += length;
    }
    return out;
}

std::string WideToUtf8(std::wstring_view text)
{
    std::string out;
    out.reserve(text.size());
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        uint32_t cp = static_cast<uint32_t>(text[i]);
        if constexpr (sizeof(wchar_t) == 2) {
            // Only a high surrogate followed by a low one is joined; on 4-byte wchar_t this step
            // is compiled out.
            if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<uint32_t>(text[i + 1]) - 0xDC00);
                ++i;
            }
        }
        // Lone surrogates and values beyond U+10FFFF, such as a negative wchar_t cast up, become
        // U+FFFD, written as EF BF BD.
        if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

}  // namespace Utils
