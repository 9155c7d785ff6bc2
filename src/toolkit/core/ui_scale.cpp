/*
 * Scales skin lengths from 96 dots per inch to a window's dpi. Px rounds single numbers.
 * ScaleAttribute finds the numbers inside a length attribute's text with UiValue::ReadInt and
 * passes each through Px. The image helpers build the file name of a scaled rendering and rank the
 * renderings to try. Attribute names are matched against a fixed list without regard to case.
 */
#include "toolkit/core/ui_scale.h"

#include <algorithm>
#include <cwctype>

#include "toolkit/core/ui_values.h"

namespace UiScale {

int32_t Px(int32_t length, int dpi)
{
    // A dpi of zero or below is treated as the base scale, so the length comes back unchanged.
    if (dpi == kBaseDpi || dpi <= 0) {
        return length;
    }
    // The product is widened to 64 bits and saturated back. Rounding is symmetric: at 144 dpi, 3
    // gives 432 and (432 + 48) / 96 = 5, while -3 gives -5.
    const int64_t scaled = static_cast<int64_t>(length) * dpi;
    const int64_t half = kBaseDpi / 2;
    return UiSaturate(scaled >= 0 ? (scaled + half) / kBaseDpi : -((-scaled + half) / kBaseDpi));
}

UiRect Px(const UiRect& rect, int dpi)
{
    return {Px(rect.left, dpi), Px(rect.top, dpi), Px(rect.right, dpi), Px(rect.bottom, dpi)};
}

UiSize Px(const UiSize& size, int dpi)
{
    return {Px(size.cx, dpi), Px(size.cy, dpi)};
}

namespace {

bool EqualsIgnoringCase(std::wstring_view a, std::wstring_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
               return std::towlower(static_cast<wint_t>(x)) == std::towlower(static_cast<wint_t>(y));
           });
}

}  // namespace

bool IsLengthAttribute(std::wstring_view name)
{
    static constexpr std::wstring_view kNames[] = {
        L"pos",        L"padding",     L"width",    L"height",      L"minwidth",     L"maxwidth",
        L"minheight",  L"maxheight",   L"inset",    L"textpadding", L"childpadding", L"childvpadding",
        L"bordersize", L"borderround", L"itemsize", L"sepwidth",    L"sepheight",    L"linesize",
        L"size",       L"caption",     L"sizebox",  L"roundcorner", L"mininfo",      L"maxinfo",
    };
    return std::any_of(std::begin(kNames), std::end(kNames),
                       [name](std::wstring_view known) { return EqualsIgnoringCase(name, known); });
}

std::wstring ScaleAttribute(std::wstring_view name, std::wstring_view value, int dpi)
{
    if (dpi == kBaseDpi || !IsLengthAttribute(name)) {
        return std::wstring(value);
    }
    // Numbers are rewritten; whatever lies between them (commas, spaces, a
    // stray word) is kept as written, so a value the reader would refuse
    // stays refused.
    std::wstring out;
    out.reserve(value.size() + 4);
    size_t i = 0;
    while (i < value.size()) {
        // A sign starts a number only when a digit follows it, so a lone '-' or '+' is copied as
        // text.
        const bool sign = (value[i] == L'-' || value[i] == L'+') && i + 1 < value.size() &&
                          std::iswdigit(static_cast<wint_t>(value[i + 1]));
        if (!sign && !std::iswdigit(static_cast<wint_t>(value[i]))) {
            out.push_back(value[i++]);
            continue;
        }
        size_t consumed = 0;
        // consumed covers the sign and digits read, so the loop resumes right after the number,
        // e.g. "2,-3" at 192 dpi becomes "4,-6".
        const int32_t number = UiValue::ReadInt(value.substr(i), &consumed);
        out += std::to_wstring(Px(number, dpi));
        // The max with 1 guarantees the loop always advances, even if ReadInt were to report
        // nothing read.
        i += std::max<size_t>(consumed, 1);
    }
    return out;
}

std::wstring ImageVariantName(const std::wstring& name, int percent)
{
    if (percent == 100) {
        return name;
    }
    std::wstring suffix = L"@";
    // Whole part, then a fraction: 150 gives "@1" then ".5" (50 % 10 is 0, so only the tenths
    // digit), making "@1.5x"; 125 keeps both digits, giving "@1.25x".
    suffix += std::to_wstring(percent / 100);
    if (percent % 100 != 0) {
        suffix += L".";
        suffix += std::to_wstring(percent % 100 % 10 == 0 ? percent % 100 / 10 : percent % 100);
    }
    suffix += L"x";
    const size_t slash = name.find_last_of(L"/\\");
    const size_t dot = name.rfind(L'.');
    // The suffix goes before the last dot of the file name. A dot that lies only in a directory
    // part (before the last slash), or no dot at all, puts the suffix at the end.
    const size_t at = dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash) ? name.size() : dot;
    return name.substr(0, at) + suffix + name.substr(at);
}

std::vector<int> ImageScaleOrder(int dpi)
{
    // The wanted percentage rounds up: 120 dpi gives (12000 + 95) / 96 = 125, so the order is 150,
    // 200, then 100.
    const int wanted = dpi <= 0 ? 100 : (dpi * 100 + kBaseDpi - 1) / kBaseDpi;
    std::vector<int> above;
    std::vector<int> below;
    for (int scale : {100, kImageScales[0], kImageScales[1]}) {
        (scale >= wanted ? above : below).push_back(scale);
    }
    std::sort(above.begin(), above.end());
    // Scales below the wanted one are sorted descending, so the nearest smaller rendering is tried
    // before the rest.
    std::sort(below.rbegin(), below.rend());
    above.insert(above.end(), below.begin(), below.end());
    return above;
}

}  // namespace UiScale
