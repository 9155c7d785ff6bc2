#include "ui/skin_format.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace {

// One conversion, as far as it matters for an int.
struct Conversion {
    size_t begin = 0;  // the "%" in the format
    size_t end = 0;    // one past the conversion letter
    bool left = false;
    bool plus = false;
    bool space = false;
    bool alternate = false;
    bool zero = false;
    size_t width = 0;
    bool hasPrecision = false;
    size_t precision = 0;
    wchar_t type = 0;
};

bool IsDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

// Digits from i on; saturates far above any buffer so a long digit run
// cannot overflow (the text is cut at the buffer anyway).
size_t ReadCount(std::wstring_view text, size_t& i)
{
    constexpr size_t kSaturated = SIZE_MAX / 16;
    size_t value = 0;
    while (i < text.size() && IsDigit(text[i])) {
        value = std::min(kSaturated, value * 10 + static_cast<size_t>(text[i] - L'0'));
        ++i;
    }
    return value;
}

// The single integer conversion of format, or nothing when the format is
// not exactly one (see IsSingleIntegerFormat).
std::optional<Conversion> FindSingleConversion(std::wstring_view format)
{
    std::optional<Conversion> found;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == L'\0') {
            return std::nullopt;
        }
        if (format[i] != L'%') {
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == L'%') {
            ++i;
            continue;
        }
        if (found) {
            return std::nullopt;
        }
        Conversion c;
        c.begin = i++;
        for (; i < format.size(); ++i) {
            const wchar_t f = format[i];
            if (f == L'-') {
                c.left = true;
            } else if (f == L'+') {
                c.plus = true;
            } else if (f == L' ') {
                c.space = true;
            } else if (f == L'#') {
                c.alternate = true;
            } else if (f == L'0') {
                c.zero = true;
            } else {
                break;
            }
        }
        c.width = ReadCount(format, i);
        if (i < format.size() && format[i] == L'.') {
            ++i;
            c.hasPrecision = true;
            c.precision = ReadCount(format, i);  // "." alone means 0, as in C
        }
        if (i >= format.size()) {
            return std::nullopt;
        }
        c.type = format[i];
        switch (c.type) {
        case L'd':
        case L'i':
        case L'u':
            if (c.alternate) {
                return std::nullopt;
            }
            break;
        case L'x':
        case L'X':
        case L'o':
            break;
        default:
            return std::nullopt;
        }
        c.end = i + 1;
        found = c;
    }
    return found;
}

// Appends to a text that never grows beyond its limit.
class BoundedText {
public:
    explicit BoundedText(size_t limit) : m_Limit(limit) {}

    void Append(std::wstring_view text) { m_Text.append(text.substr(0, Room())); }
    void Append(size_t count, wchar_t c) { m_Text.append(std::min(count, Room()), c); }
    std::wstring Take() { return std::move(m_Text); }

private:
    size_t Room() const { return m_Limit - m_Text.size(); }

    size_t m_Limit;
    std::wstring m_Text;
};

// Copies literal text, turning each "%%" into "%".
void AppendLiteral(BoundedText& out, std::wstring_view text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        out.Append(text.substr(i, 1));
        if (text[i] == L'%') {
            ++i;  // the second "%" of "%%"
        }
    }
}

void AppendConversion(BoundedText& out, const Conversion& c, int value)
{
    const bool isSigned = c.type == L'd' || c.type == L'i';
    const bool negative = isSigned && value < 0;
    uint64_t magnitude = 0;
    if (isSigned) {
        magnitude = negative ? static_cast<uint64_t>(-static_cast<int64_t>(value)) : static_cast<uint64_t>(value);
    } else {
        magnitude = static_cast<unsigned int>(value);
    }

    const unsigned base = c.type == L'o' ? 8 : (c.type == L'x' || c.type == L'X') ? 16 : 10;
    const wchar_t* digitSet = c.type == L'X' ? L"0123456789ABCDEF" : L"0123456789abcdef";
    std::wstring digits;
    // Precision 0 with the value 0 prints no digits at all.
    if (magnitude != 0 || !c.hasPrecision || c.precision != 0) {
        do {
            digits.insert(digits.begin(), digitSet[magnitude % base]);
            magnitude /= base;
        } while (magnitude != 0);
    }
    const bool isZero = digits.empty() || digits == L"0";

    // Leading zeros from the precision; "#" with "o" makes the first digit a 0.
    size_t precisionZeros = c.hasPrecision && c.precision > digits.size() ? c.precision - digits.size() : 0;
    if (c.type == L'o' && c.alternate && precisionZeros == 0 && (digits.empty() || digits[0] != L'0')) {
        precisionZeros = 1;
    }

    std::wstring prefix;
    if (negative) {
        prefix = L"-";
    } else if (isSigned && c.plus) {
        prefix = L"+";
    } else if (isSigned && c.space) {
        prefix = L" ";
    }
    if (c.alternate && !isZero && (c.type == L'x' || c.type == L'X')) {
        prefix += c.type == L'x' ? L"0x" : L"0X";
    }

    const size_t length = prefix.size() + precisionZeros + digits.size();
    const size_t padding = c.width > length ? c.width - length : 0;
    // "0" pads after the sign; "-" and a precision both cancel it.
    const bool zeroPad = c.zero && !c.left && !c.hasPrecision;
    if (!c.left && !zeroPad) {
        out.Append(padding, L' ');
    }
    out.Append(prefix);
    if (zeroPad) {
        out.Append(padding, L'0');
    }
    out.Append(precisionZeros, L'0');
    out.Append(digits);
    if (c.left) {
        out.Append(padding, L' ');
    }
}

}  // namespace

bool IsSingleIntegerFormat(std::wstring_view format)
{
    return FindSingleConversion(format).has_value();
}

std::wstring FormatSkinInteger(std::wstring_view format, int value, size_t capacity)
{
    const std::optional<Conversion> conversion = FindSingleConversion(format);
    if (!conversion || capacity == 0) {
        return {};
    }
    BoundedText out(capacity - 1);
    AppendLiteral(out, format.substr(0, conversion->begin));
    AppendConversion(out, *conversion, value);
    AppendLiteral(out, format.substr(conversion->end));
    return out.Take();
}
