#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Utils {

// Code pages as the installer names them: 0 is the ANSI code page (the
// locale's charset, UTF-8, on POSIX), 65001 is UTF-8.
inline constexpr unsigned kCodePageAnsi = 0;
inline constexpr unsigned kCodePageUtf8 = 65001;

// Conversions stop at the first NUL of the input and never throw: invalid input
// or an unknown code page gives an empty string.
std::wstring ToWide(std::string_view text, unsigned codePage);
std::wstring ToWide(const char* text, unsigned codePage);
std::string ToNarrow(std::wstring_view text, unsigned codePage);
std::string ToNarrow(const wchar_t* text, unsigned codePage);

// UTF-8 bytes 33..126 pass unchanged, a space becomes "+", anything else "%XX".
std::wstring UrlEncode(const std::wstring& text);

std::wstring ReplaceAll(std::wstring text, const std::wstring& search, const std::wstring& replacement);
std::string ReplaceAll(std::string text, const std::string& search, const std::string& replacement);

std::wstring Trim(const std::wstring& text);
std::string Trim(const std::string& text);

// True when the first occurrence of key in line is at its start.
bool StartsWith(const std::wstring& line, const std::wstring& key);
bool StartsWith(const std::string& line, const std::string& key);

// The path segment before the last "/" of a URL: for ".../<md5>/file.exe" the md5.
std::string UrlParentSegment(const std::string& url);

// Splits a command line with the Windows rules (quotes group words, backslashes
// escape quotes only before a quote, the first argument is the program path).
std::vector<std::wstring> SplitCommandLineArguments(const std::wstring& commandLine);

// Decimal parsing from the start of the text, as the C library does it:
// leading white space and a sign allowed, trailing text ignored.
bool ParseLeadingInt(const std::wstring& text, int32_t& value);
bool ParseLeadingDouble(const std::wstring& text, double& value);

// Decodes UTF-8 (invalid sequences become U+FFFD) and encodes to UTF-8; on
// Windows wide strings are UTF-16, elsewhere UTF-32.
std::wstring Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::wstring_view text);

}  // namespace Utils
