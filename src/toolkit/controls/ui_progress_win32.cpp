// The progress bar.
#include "toolkit/controls/ui_progress_win32.h"

#include <algorithm>

#include "toolkit/core/ui_values.h"

CProgressUI::CProgressUI()
{
    // Text is centred on one line, and the bar has a default fixed height of 12.
    m_TextStyle = DT_CENTER | DT_SINGLELINE;
    m_FixedSize.cy = 12;
}

void* CProgressUI::QueryFacet(const std::wstring& tag)
{
    return tag == L"Progress" ? this : CLabelUI::QueryFacet(tag);
}

void CProgressUI::SetHorizontal(bool horizontal)
{
    if (m_Horizontal == horizontal) {
        return;
    }
    m_Horizontal = horizontal;
    Repaint();
}

void CProgressUI::SetMinValue(int value)
{
    // Minimum and maximum are not reconciled here; PaintStatusImage does that.
    m_Min = value;
    Repaint();
}

void CProgressUI::SetMaxValue(int value)
{
    m_Max = value;
    Repaint();
}

void CProgressUI::SetValue(int value)
{
    // The value is clamped with the minimum winning when the bounds are inverted. For example,
    // with min 10, max 5 and value 7, min(7, 5) = 5 and then 5 < 10 gives 10.
    m_Value = std::min(value, m_Max);
    if (m_Value < m_Min) {
        m_Value = m_Min;
    }
    Repaint();
}

void CProgressUI::SetForeImage(const std::wstring& description)
{
    // An unchanged description whose image is already loaded is not reloaded.
    if (m_ForeImage.description == description && m_ForeImage.image) {
        return;
    }
    m_ForeImage.SetDescription(description);
    Repaint();
}

void CProgressUI::ApplyAttribute(const std::wstring& name, const std::wstring& value)
{
    if (name == L"foreimage") {
        SetForeImage(value);
    } else if (name == L"hor") {
        SetHorizontal(UiValue::ReadBool(value));
    } else if (name == L"min") {
        SetMinValue(UiValue::ReadInt(value));
    } else if (name == L"max") {
        SetMaxValue(UiValue::ReadInt(value));
    } else if (name == L"value") {
        SetValue(UiValue::ReadInt(value));
    } else {
        CLabelUI::ApplyAttribute(name, value);
    }
}

void CProgressUI::PaintStatusImage(HDC dc)
{
    // Before drawing, an empty or inverted range is widened to one step and the value is clamped
    // into it.
    if (m_Min >= m_Max) {
        m_Max = UiAdd(m_Min, 1);
    }
    m_Value = std::clamp(m_Value, m_Min, m_Max);
    if (m_ForeImage.description.empty()) {
        return;
    }
    if (!m_ForeImage.parsed) {
        UiImageOps::ParseDescription(m_ForeImage);  // a "dest" in the text is read once, here
    }
    // 64-bit arithmetic keeps the size-times-value products from overflowing.
    const int64_t w = m_Rect.Width();
    const int64_t h = m_Rect.Height();
    const int64_t range = static_cast<int64_t>(m_Max) - m_Min;
    if (range <= 0) {
        return;  // m_Min is the largest int: nothing sensible to show
    }
    m_ForeImage.destInPixels = true;  // the control's own share of its rectangle
    if (m_Horizontal) {
        // The horizontal fill grows from the left. For example, with width 200, range 0 to 100 and
        // value 25, right is 200 * 25 / 100 = 50.
        m_ForeImage.dest = {0, 0, UiSaturate(w * (static_cast<int64_t>(m_Value) - m_Min) / range), UiSaturate(h)};
    } else {
        // The vertical fill grows from the bottom. For example, with height 80 and value 25 of 0
        // to 100, top is 80 * 75 / 100 = 60.
        m_ForeImage.dest = {0, UiSaturate(h * (static_cast<int64_t>(m_Max) - m_Value) / range), UiSaturate(w),
                            UiSaturate(h)};
    }
    DrawImage(dc, m_ForeImage);
}
