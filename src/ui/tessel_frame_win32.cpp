#include "ui/tessel_frame_win32.h"

#include <cwctype>
#include <vector>

#include "utils/strings.h"

namespace {

// A list of decimal integers, each followed by exactly one separator.
std::vector<int32_t> ReadIntegers(const std::wstring& text, size_t count)
{
    std::vector<int32_t> values;
    size_t at = 0;
    while (values.size() < count) {
        int32_t value = 0;
        Utils::ParseLeadingInt(at < text.size() ? text.substr(at) : std::wstring(), value);
        values.push_back(value);
        // Skip the number, then one character.
        size_t end = at;
        while (end < text.size() && std::iswspace(text[end])) {
            ++end;
        }
        if (end < text.size() && (text[end] == L'-' || text[end] == L'+')) {
            ++end;
        }
        while (end < text.size() && std::iswdigit(text[end])) {
            ++end;
        }
        at = end + 1;
    }
    return values;
}

uint32_t ReadHexColor(const std::wstring& text)
{
    size_t at = !text.empty() && text[0] == L'#' ? 1 : 0;
    uint32_t value = 0;
    for (; at < text.size() && std::iswxdigit(text[at]); ++at) {
        const wchar_t c = text[at];
        const uint32_t digit = c <= L'9' ? c - L'0' : (std::towlower(c) - L'a' + 10);
        value = (value << 4) | digit;
    }
    return value;
}

bool EqualsTrueIgnoringCase(const std::wstring& text)
{
    if (text.size() != 4) {
        return false;
    }
    const wchar_t* word = L"true";
    for (size_t i = 0; i < 4; ++i) {
        if (std::towlower(text[i]) != word[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

TesselFrameRecord TesselFrameRecord::ForSkinFile(const std::wstring& skinFile)
{
    TesselFrameRecord record;
    record.skinFile = skinFile;
    record.className = skinFile.substr(0, skinFile.find(L'.'));
    return record;
}

CTesselFrame::CTesselFrame(TesselFrameRecord record) : m_Record(std::move(record)) {}

LRESULT CTesselFrame::FilterMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled)
{
    if (msg == WM_KEYDOWN && wParam == VK_ESCAPE) {
        handled = true;
        return 0;
    }
    return WindowImplBase::FilterMessage(msg, wParam, lParam, handled);
}

void CTesselFrame::ApplyFrameStyles()
{
    LONG style = ::GetWindowLongW(m_hWnd, GWL_STYLE);
    style &= ~(WS_CAPTION | WS_MAXIMIZEBOX);
    style |= WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    ::SetWindowLongW(m_hWnd, GWL_STYLE, style);
    const LONG exStyle = ::GetWindowLongW(m_hWnd, GWL_EXSTYLE);
    ::SetWindowLongW(m_hWnd, GWL_EXSTYLE, exStyle & ~WS_EX_TOPMOST);
}

void CTesselFrame::InitWindow()
{
    ::SetWindowLongW(m_hWnd, GWL_STYLE, ::GetWindowLongW(m_hWnd, GWL_STYLE) & ~(WS_CAPTION | WS_MAXIMIZEBOX));

    if (!EqualsTrueIgnoringCase(m_pm.GetWindowCustomAttribute(L"showshadow"))) {
        return;
    }
    m_Shadow.Create(m_hWnd);

    // Each value only when present; a refused one leaves the earlier in force.
    auto attribute = [this](const wchar_t* name, std::wstring& value) {
        value = m_pm.GetWindowCustomAttribute(name);
        return !value.empty();
    };
    std::wstring value;
    if (attribute(L"shadowimage", value)) {
        // The skin's corner widths serve as margins and as corners.
        std::wstring corner;
        const std::vector<int32_t> c =
            attribute(L"shadowcorner", corner) ? ReadIntegers(corner, 4) : std::vector<int32_t>{0, 0, 0, 0};
        const UiRect rect{c[0], c[1], c[2], c[3]};
        m_Shadow.SetImage(value, rect, rect);
    }
    int32_t number = 0;
    if (attribute(L"shadowsize", value)) {
        Utils::ParseLeadingInt(value, number);
        m_Shadow.SetSize(number);
    }
    if (attribute(L"shadowsharpness", value)) {
        number = 0;
        Utils::ParseLeadingInt(value, number);
        m_Shadow.SetSharpness(static_cast<unsigned>(number));
    }
    if (attribute(L"shadowdarkness", value)) {
        number = 0;
        Utils::ParseLeadingInt(value, number);
        m_Shadow.SetDarkness(static_cast<unsigned>(number));
    }
    if (attribute(L"shadowposition", value)) {
        const std::vector<int32_t> xy = ReadIntegers(value, 2);
        m_Shadow.SetPosition(xy[0], xy[1]);
    }
    if (attribute(L"shadowcolor", value)) {
        m_Shadow.SetColor(ReadHexColor(value));
    }
}
