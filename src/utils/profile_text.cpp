/*
 * Applies the profile rules to an in-memory text. SplitLines breaks it into lines with their
 * offsets. Locate walks those lines to the first section with a matching name and, inside it, the
 * first matching key, noting where the section's content ends. Find, Set and Remove all build on
 * that one result; Set and Remove edit the text by offset, so comments and line breaks outside the
 * touched line are kept.
 */
#include "utils/profile_text.h"

#include <cwctype>
#include <vector>

#include "utils/strings.h"

namespace Utils::ProfileText {

namespace {

struct Line {
    // Offsets cover the line with its break; content drops both the break and a trailing carriage
    // return.
    size_t begin;  // offset of the line in the text
    size_t end;    // offset after its line break
    std::wstring content;
};

std::vector<Line> SplitLines(const std::wstring& text)
{
    std::vector<Line> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t stop = text.find(L'\n', start);
        // For "a\r\nb" this yields {0, 3, "a"} and {3, 4, "b"}. A last line without a break ends
        // at text.size().
        const size_t next = stop == std::wstring::npos ? text.size() : stop + 1;
        if (stop == std::wstring::npos) {
            stop = text.size();
        }
        std::wstring content = text.substr(start, stop - start);
        if (!content.empty() && content.back() == L'\r') {
            content.pop_back();
        }
        lines.push_back({start, next, content});
        start = next;
    }
    return lines;
}

bool EqualNoCase(const std::wstring& a, const std::wstring& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        // Compared one character at a time through towlower, so the names must have equal length.
        if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i]))) {
            return false;
        }
    }
    return true;
}

// The section name of a "[name]" line.
std::optional<std::wstring> SectionOf(const std::wstring& line)
{
    const std::wstring trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() != L'[') {
        return std::nullopt;
    }
    const size_t close = trimmed.find(L']');
    if (close == std::wstring::npos) {
        return std::nullopt;
    }
    // Only the text between '[' and the first ']' is kept and trimmed: "[ Main ] ;x" gives "Main",
    // and "[]" gives an empty name.
    return Trim(trimmed.substr(1, close - 1));
}

// The key of a "key=value" line (comments and blank lines have none).
std::optional<std::wstring> KeyOf(const std::wstring& line, std::wstring* value)
{
    const std::wstring trimmed = Trim(line);
    // A line starting with ';' is a comment, and a line without '=' has no key either.
    if (trimmed.empty() || trimmed.front() == L';') {
        return std::nullopt;
    }
    // The first '=' splits the line, so "a=b=c" gives key "a" and value "b=c".
    const size_t equals = trimmed.find(L'=');
    if (equals == std::wstring::npos) {
        return std::nullopt;
    }
    if (value) {
        *value = Trim(trimmed.substr(equals + 1));
    }
    return Trim(trimmed.substr(0, equals));
}

struct Location {
    bool sectionFound = false;
    size_t sectionEnd = 0;  // offset after the section's last non-blank line
    std::optional<Line> keyLine;
    std::wstring value;
};

Location Locate(const std::wstring& text, const std::wstring& section, const std::wstring& key)
{
    Location location;
    bool inSection = false;
    for (const Line& line : SplitLines(text)) {
        if (const auto name = SectionOf(line.content)) {
            if (inSection) {
                // Reading stops at the next header after the matching section, so a later section
                // with the same name is never read.
                break;  // only the first section of that name counts
            }
            inSection = EqualNoCase(*name, section);
            if (inSection) {
                location.sectionFound = true;
                // Starts right after the header, so a key added to an empty section goes directly
                // under it.
                location.sectionEnd = line.end;
            }
            continue;
        }
        if (!inSection) {
            continue;
        }
        // Blank lines do not move the end, so an added key goes above blank lines that separate
        // sections.
        if (!Trim(line.content).empty()) {
            location.sectionEnd = line.end;
        }
        std::wstring value;
        // The caller's key is trimmed, and names match ignoring case.
        if (const auto name = KeyOf(line.content, &value); name && EqualNoCase(*name, Trim(key))) {
            location.keyLine = line;
            location.value = value;
            break;
        }
    }
    return location;
}

}  // namespace

std::optional<std::wstring> Find(const std::wstring& text, const std::wstring& section, const std::wstring& key)
{
    const Location location = Locate(text, section, key);
    if (!location.keyLine) {
        return std::nullopt;
    }
    std::wstring value = location.value;
    // Only a matching pair is stripped: 'x' becomes x, while "x' stays as it is.
    if (value.size() >= 2 && (value.front() == L'"' || value.front() == L'\'') && value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return value;
}

std::wstring Set(const std::wstring& text, const std::wstring& section, const std::wstring& key,
                 const std::wstring& value)
{
    // The whole key line is replaced by the caller's key and value, so the file takes the caller's
    // spelling of the key.
    const std::wstring entry = key + L"=" + value + L"\r\n";
    const Location location = Locate(text, section, key);
    if (location.keyLine) {
        std::wstring updated = text;
        updated.replace(location.keyLine->begin, location.keyLine->end - location.keyLine->begin, entry);
        return updated;
    }
    if (location.sectionFound) {
        std::wstring updated = text;
        std::wstring insertion = entry;
        // A last line without a line break gets one first.
        if (location.sectionEnd > 0 && updated[location.sectionEnd - 1] != L'\n') {
            insertion = L"\r\n" + insertion;
        }
        updated.insert(location.sectionEnd, insertion);
        return updated;
    }
    std::wstring updated = text;
    // A missing section is appended at the end of the text, after a line break if the text lacks
    // one.
    if (!updated.empty() && updated.back() != L'\n') {
        updated += L"\r\n";
    }
    updated += L"[" + section + L"]\r\n" + entry;
    return updated;
}

std::wstring Remove(const std::wstring& text, const std::wstring& section, const std::wstring& key)
{
    const Location location = Locate(text, section, key);
    if (!location.keyLine) {
        return text;
    }
    std::wstring updated = text;
    // Removes the whole line, break included.
    updated.erase(location.keyLine->begin, location.keyLine->end - location.keyLine->begin);
    return updated;
}

int32_t ToInt(const std::wstring& value)
{
    size_t i = 0;
    // Leading whitespace and one sign are skipped before the digits; parsing stops at the first
    // non-digit, so "12abc" gives 12.
    while (i < value.size() && std::iswspace(static_cast<wint_t>(value[i]))) {
        ++i;
    }
    bool negative = false;
    if (i < value.size() && (value[i] == L'-' || value[i] == L'+')) {
        negative = value[i] == L'-';
        ++i;
    }
    long long result = 0;
    for (; i < value.size() && value[i] >= L'0' && value[i] <= L'9'; ++i) {
        result = result * 10 + (value[i] - L'0');
        // Clamping makes long digit strings saturate: "99999999999" becomes 0xFFFFFFFF, which
        // reads as -1.
        if (result > 0xFFFFFFFFLL) {
            result = 0xFFFFFFFFLL;  // keeps the 32-bit wrap below defined
        }
    }
    // Wraps to 32 bits like the system's conversion.
    const auto bits = static_cast<uint32_t>(negative ? -result : result);
    return static_cast<int32_t>(bits);
}

}  // namespace Utils::ProfileText
