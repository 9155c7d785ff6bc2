/*
 * Builds the installer's base window from a record naming its skin file, and drives the window's
 * drop shadow from the skin's window attributes. InitWindow strips the caption and maximise
 * styles. Only when "showshadow" reads "true" in any letter case does it create the shadow and
 * apply the image, lengths, darkness and colour in that order. ApplyShadowLengths runs again on
 * each scale change, but only once the shadow's window exists. Escape key presses are swallowed
 * before the base class sees them.
 */
#include "ui/tessel_frame_win32.h"

#include <algorithm>
#include <cwctype>

#include "toolkit/core/ui_values.h"

namespace {

// Each character is lowered with towlower, so "TRUE" and "True" match. " true" with a space or any
// other length does not.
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
    // With no dot, find gives npos and substr keeps the whole name: "main.xml" gives "main", and
    // "main" gives "main".
    record.className = skinFile.substr(0, skinFile.find(L'.'));
    return record;
}

CTesselFrame::CTesselFrame(TesselFrameRecord record) : m_Record(std::move(record)) {}

LRESULT CTesselFrame::FilterMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled)
{
    // Only an Escape WM_KEYDOWN is stopped. Every other key and message goes to the base filter.
    if (msg == WM_KEYDOWN && wParam == VK_ESCAPE) {
        handled = true;
        return 0;
    }
    return WindowImplBase::FilterMessage(msg, wParam, lParam, handled);
}

void CTesselFrame::ApplyFrameStyles()
{
    // The style is read, edited and written back, so bits set at creation other than those named
    // here are kept.
    LONG style = ::GetWindowLongW(m_Hwnd, GWL_STYLE);
    style &= ~(WS_CAPTION | WS_MAXIMIZEBOX);
    style |= WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    ::SetWindowLongW(m_Hwnd, GWL_STYLE, style);
    const LONG exStyle = ::GetWindowLongW(m_Hwnd, GWL_EXSTYLE);
    ::SetWindowLongW(m_Hwnd, GWL_EXSTYLE, exStyle & ~WS_EX_TOPMOST);
}

void CTesselFrame::InitWindow()
{
    ::SetWindowLongW(m_Hwnd, GWL_STYLE, ::GetWindowLongW(m_Hwnd, GWL_STYLE) & ~(WS_CAPTION | WS_MAXIMIZEBOX));

    // Without this attribute the shadow is never created, and the attribute-reading code below
    // never runs.
    if (!EqualsTrueIgnoringCase(m_Host.GetWindowCustomAttribute(L"showshadow"))) {
        return;
    }
    m_Shadow.Create(m_Hwnd);

    // Each value only when present; a refused one leaves the earlier in force.
    auto attribute = [this](const wchar_t* name, std::wstring& value) {
        value = m_Host.GetWindowCustomAttribute(name);
        return !value.empty();
    };
    std::wstring value;
    if (attribute(L"shadowimage", value)) {
        // The skin's corner widths serve as margins and as corners.
        std::wstring corner;
        // A missing "shadowcorner" gives an empty rect for both margins and corners. SetImage's
        // result is not checked: an image that fails to load leaves the earlier settings in force.
        const UiRect rect = attribute(L"shadowcorner", corner) ? UiValue::ReadRect(corner) : UiRect{};
        m_Shadow.SetImage(value, rect, rect);
    }
    ApplyShadowLengths();
    if (attribute(L"shadowdarkness", value)) {
        // A negative darkness becomes a huge unsigned value, which SetDarkness refuses.
        m_Shadow.SetDarkness(static_cast<unsigned>(UiValue::ReadInt(value)));
    }
    if (attribute(L"shadowcolor", value)) {
        m_Shadow.SetColor(UiValue::ReadColor(value));
    }
}

void CTesselFrame::ApplyShadowLengths()
{
    // The skin's lengths are at 100 %. A value the shadow takes there is
    // taken at any scale, at most at the shadow's limit of 20 pixels; one it
    // refuses stays refused.
    auto scaled = [this](int value, int low) {
        // Values outside low..20 pass through unchanged so the setter refuses them as before. For
        // example, if Px turns 10 into 15 at 150 %, the shadow gets 15, while 16 scaled to 24 is
        // clamped to 20.
        return value < low || value > 20 ? value : std::clamp(m_Host.Px(value), low, 20);
    };
    if (const std::wstring size = m_Host.GetWindowCustomAttribute(L"shadowsize"); !size.empty()) {
        m_Shadow.SetSize(scaled(UiValue::ReadInt(size), -20));
    }
    if (const std::wstring sharpness = m_Host.GetWindowCustomAttribute(L"shadowsharpness"); !sharpness.empty()) {
        // A negative sharpness is returned unchanged, becomes a huge unsigned value and is
        // refused.
        m_Shadow.SetSharpness(static_cast<unsigned>(scaled(UiValue::ReadInt(sharpness), 0)));
    }
    if (const std::wstring position = m_Host.GetWindowCustomAttribute(L"shadowposition"); !position.empty()) {
        const UiPoint xy = UiValue::ReadPoint(position);
        // Each axis is scaled on its own. If either one is out of range, SetPosition refuses both.
        m_Shadow.SetPosition(scaled(xy.x, -20), scaled(xy.y, -20));
    }
}

void CTesselFrame::OnScaleChanged()
{
    // Before the shadow exists there is nothing to rescale.
    if (m_Shadow.GetShadowWindow()) {
        ApplyShadowLengths();
    }
}
