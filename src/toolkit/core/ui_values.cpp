/*
 * Parses integers, hexadecimal values, colours and lists out of attribute text, and keeps the
 * process-wide string table. The list readers call ReadInt or wcstod once per element and then
 * step over exactly one separator. The string table is a map behind one mutex; each access holds
 * it, including a whole token-replacement pass. Every key first goes through TableKey, so numeric
 * keys that differ only in leading zeros reach the same entry.
 */
#include "toolkit/core/ui_values.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <mutex>

namespace UiValue {
namespace {

bool IsSpace(wchar_t c)
{
    // Space plus the control characters from tab through carriage return count as white space.
    return c == L' ' || (c >= L'\t' && c <= L'\r');
}

int HexDigit(wchar_t c)
{
    if (c >= L'0' && c <= L'9') {
        return c - L'0';
    }
    if (c >= L'a' && c <= L'f') {
        return c - L'a' + 10;
    }
    if (c >= L'A' && c <= L'F') {
        return c - L'A' + 10;
    }
    return -1;
}

}  // namespace

int32_t ReadInt(std::wstring_view text, size_t* consumed)
{
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) {
        negative = text[i] == L'-';
        ++i;
    }
    const size_t digitsStart = i;
    int64_t value = 0;
    while (i < text.size() && text[i] >= L'0' && text[i] <= L'9') {
        // Accumulation stops once the value passes 2^40, far beyond 32 bits, so the 64-bit value
        // cannot overflow however many digits follow; the remaining digits are still consumed.
        if (value <= (int64_t{1} << 40)) {  // beyond this the result saturates anyway
            value = value * 10 + (text[i] - L'0');
        }
        ++i;
    }
    // With no digit after the space and sign, consumed is 0 even though a sign may have been
    // skipped.
    if (i == digitsStart) {
        if (consumed) {
            *consumed = 0;
        }
        return 0;
    }
    if (consumed) {
        *consumed = i;
    }
    return UiSaturate(negative ? -value : value);
}

uint32_t ReadHex(std::wstring_view text, size_t* consumed)
{
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) {
        ++i;
    }
    // The prefix is skipped only when a hex digit follows, so "0x" alone reads as the digit 0 with
    // consumed 1.
    if (i + 2 < text.size() && text[i] == L'0' && (text[i + 1] == L'x' || text[i + 1] == L'X') &&
        HexDigit(text[i + 2]) >= 0) {
        i += 2;
    }
    const size_t digitsStart = i;
    uint64_t value = 0;
    while (i < text.size() && HexDigit(text[i]) >= 0) {
        // Each step caps the value at 0x100000000, one above the 32-bit range, so extra digits
        // cannot overflow and the final min turns it into 0xFFFFFFFF.
        value = std::min<uint64_t>((value << 4) | static_cast<uint64_t>(HexDigit(text[i])), 0xFFFFFFFFull + 1);
        ++i;
    }
    if (consumed) {
        *consumed = i == digitsStart ? 0 : i;
    }
    return static_cast<uint32_t>(std::min<uint64_t>(value, 0xFFFFFFFFull));
}

uint32_t ReadColor(std::wstring_view text)
{
    size_t i = 0;
    // Unlike IsSpace, this skips every character up to and including the space.
    while (i < text.size() && text[i] <= L' ') {
        ++i;
    }
    if (i < text.size() && text[i] == L'#') {
        ++i;
    }
    return ReadHex(text.substr(i));
}

void ReadIntList(std::wstring_view text, int32_t* out, int count)
{
    size_t pos = 0;
    for (int n = 0; n < count; ++n) {
        size_t used = 0;
        // An empty element reads 0 with used 0, so only the separator step moves pos: "1,,3" read
        // as three gives 1, 0, 3; past the end, elements are 0.
        out[n] = pos < text.size() ? ReadInt(text.substr(pos), &used) : 0;
        pos += used;
        // One separator after each number, but never beyond the end.
        if (pos < text.size()) {
            ++pos;
        }
    }
}

UiRect ReadRect(std::wstring_view text)
{
    int32_t v[4];
    ReadIntList(text, v, 4);
    return {v[0], v[1], v[2], v[3]};
}

UiSize ReadSize(std::wstring_view text)
{
    int32_t v[2];
    ReadIntList(text, v, 2);
    return {v[0], v[1]};
}

UiPoint ReadPoint(std::wstring_view text)
{
    int32_t v[2];
    ReadIntList(text, v, 2);
    return {v[0], v[1]};
}

void ReadDoubleList(std::wstring_view text, double* out, int count)
{
    const std::wstring copy(text);  // wcstod needs a terminated string
    const wchar_t* p = copy.c_str();
    const wchar_t* end = p + copy.size();
    for (int n = 0; n < count; ++n) {
        wchar_t* stop = nullptr;
        double value = p < end ? std::wcstod(p, &stop) : 0.0;
        // When wcstod reads nothing, p stays put and only the separator step moves it, so "1.5,,2"
        // reads 1.5, 0, 2.
        if (p >= end || stop == p) {
            value = 0.0;
            stop = const_cast<wchar_t*>(p);
        }
        // Infinity and NaN, including the infinity wcstod returns on overflow, are stored as 0.
        out[n] = std::isfinite(value) ? value : 0.0;
        p = stop;
        if (p < end) {
            ++p;
        }
    }
}

}  // namespace UiValue

namespace UiStrings {
namespace {

std::mutex& TableLock()
{
    static std::mutex lock;
    return lock;
}

std::map<std::wstring, std::wstring>& Table()
{
    static std::map<std::wstring, std::wstring> table;
    return table;
}

bool IsNameCharacter(wchar_t c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'.' || c == L'_' ||
           c == L'-';
}

// The table's spelling of a token's key: a number without its leading zeros
// (at most ten digits, as before names were allowed), a name as written;
// nothing for a key that is neither.
std::optional<std::wstring> TableKey(std::wstring_view key)
{
    if (key.empty() || !std::all_of(key.begin(), key.end(), IsNameCharacter)) {
        return std::nullopt;
    }
    if (!std::all_of(key.begin(), key.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; })) {
        return std::wstring(key);
    }
    // For an all-zero key, find_first_not_of gives npos, which is clamped to the last character,
    // so "000" becomes "0" and "007" becomes "7".
    const size_t first = std::min(key.find_first_not_of(L'0'), key.size() - 1);
    // More than ten significant digits are refused, so "12345678901" maps to no entry.
    if (key.size() - first > 10) {
        return std::nullopt;
    }
    return std::wstring(key.substr(first));
}

}  // namespace

void Set(int id, const std::wstring& value)
{
    // The id is spelled as text and goes through the same key rules, so Set(7, ...) is found by
    // "%{007}".
    Set(std::to_wstring(id), value);
}

void Set(const std::wstring& key, const std::wstring& value)
{
    // The key is checked before locking; an invalid one leaves the table untouched.
    if (const auto name = TableKey(key)) {
        std::lock_guard<std::mutex> guard(TableLock());
        Table()[*name] = value;
    }
}

void Clear()
{
    std::lock_guard<std::mutex> guard(TableLock());
    Table().clear();
}

std::optional<std::wstring> Find(const std::wstring& key)
{
    const auto name = TableKey(key);
    if (!name) {
        return std::nullopt;
    }
    std::lock_guard<std::mutex> guard(TableLock());
    const auto found = Table().find(*name);
    if (found == Table().end()) {
        return std::nullopt;
    }
    // The text is copied into the optional, so it remains valid after the lock is released and the
    // table changes.
    return found->second;
}

std::wstring ReplaceTokens(const std::wstring& text)
{
    // Text without "%{" returns at once, without taking the lock.
    if (text.find(L"%{") == std::wstring::npos) {
        return text;
    }
    // The lock is held for the whole pass, so every token in one text is looked up against the
    // same table.
    std::lock_guard<std::mutex> guard(TableLock());
    std::wstring out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == L'%' && i + 1 < text.size() && text[i + 1] == L'{') {
            size_t j = i + 2;
            while (j < text.size() && IsNameCharacter(text[j])) {
                ++j;
            }
            // A token ends at the first character that is not a name character. Unless that
            // character is '}', the '%' is copied as plain text and scanning resumes one character
            // later.
            if (j < text.size() && text[j] == L'}') {
                const auto name = TableKey(std::wstring_view(text).substr(i + 2, j - i - 2));
                // An invalid key or one not in the table leaves the token as written: with 7 set,
                // "%{07}" is replaced but "%{8}" stays.
                const auto found = name ? Table().find(*name) : Table().end();
                if (found != Table().end()) {
                    out += found->second;
                    i = j + 1;
                    continue;
                }
            }
        }
        out += text[i];
        ++i;
    }
    return out;
}

}  // namespace UiStrings
