// The scroll bar: the track and a thumb the mouse can drag.
#include "toolkit/controls/ui_scrollbar_win32.h"

#include <algorithm>

#include "toolkit/controls/ui_container_win32.h"
#include "toolkit/core/ui_values.h"
#include "toolkit/render/ui_render_win32.h"

CScrollBarUI::CScrollBarUI()
{
    m_FixedSize = {16, 16};
}

void* CScrollBarUI::QueryFacet(const std::wstring& tag)
{
    return tag == L"ScrollBar" ? this : CControlUI::QueryFacet(tag);
}

void CScrollBarUI::SetHorizontal(bool horizontal)
{
    m_Horizontal = horizontal;
}

// A negative range counts as zero, and the position is clamped into the new range, so shrinking
// the range to 0 forces the position to 0.
void CScrollBarUI::SetScrollRange(int range)
{
    m_Range = std::max(0, range);
    m_Pos = std::clamp(m_Pos, 0, m_Range);
    Repaint();
}

void CScrollBarUI::SetScrollPos(int pos)
{
    // Positions outside 0..range are clamped: 150 with a range of 100 stores 100.
    m_Pos = std::clamp(pos, 0, m_Range);
    Repaint();
}

void CScrollBarUI::ApplyAttribute(const std::wstring& name, const std::wstring& value)
{
    if (name == L"linesize") {
        SetLineSize(UiValue::ReadInt(value));
    } else if (name == L"range") {
        SetScrollRange(UiValue::ReadInt(value));
    } else if (name == L"value") {
        SetScrollPos(UiValue::ReadInt(value));
    } else if (name == L"hor") {
        SetHorizontal(UiValue::ReadBool(value));
    } else if (name == L"thumbcolor") {
        m_ThumbColor = UiValue::ReadColor(value);
    } else {
        CControlUI::ApplyAttribute(name, value);
    }
}

// The page is taken as the whole track, so the length is track*track/(track+range), never under 8
// pixels, and the offset spreads the position over the slack, track minus length. For a 200-pixel
// track and range 100 the thumb is 133 long, and position 50 puts it 33 pixels in.
UiRect CScrollBarUI::ThumbRect() const
{
    const int64_t track = m_Horizontal ? m_Rect.Width() : m_Rect.Height();
    const int64_t page = track;
    if (track <= 0) {
        return {};
    }
    const int64_t length = std::max<int64_t>(8, track * page / (page + m_Range));
    // With range 0 the thumb fills the track and the offset stays 0, which also keeps the division
    // away from zero.
    const int64_t offset = m_Range > 0 ? (track - length) * m_Pos / m_Range : 0;
    UiRect thumb = m_Rect;
    if (m_Horizontal) {
        // Edges are summed in 64 bits and saturated, so extreme rectangles cannot overflow the
        // 32-bit fields.
        thumb.left = UiSaturate(m_Rect.left + offset);
        thumb.right = UiSaturate(thumb.left + length);
    } else {
        thumb.top = UiSaturate(m_Rect.top + offset);
        thumb.bottom = UiSaturate(thumb.top + length);
    }
    return thumb;
}

void CScrollBarUI::PaintStatusImage(HDC dc)
{
    const UiRect thumb = ThumbRect();
    if (!thumb.IsEmpty()) {
        CUIRender::PaintColor(dc, thumb.Intersect(m_PaintRect), m_ThumbColor);
    }
}

// The position is clamped to this bar's range before it is handed on. With an owner, only this
// bar's axis changes and the owner's other scroll coordinate is kept.
void CScrollBarUI::ScrollTo(int64_t pos)
{
    const int clamped = static_cast<int>(std::clamp<int64_t>(pos, 0, m_Range));
    if (m_Owner) {
        const UiSize now = m_Owner->GetScrollPos();
        m_Owner->SetScrollPos(m_Horizontal ? UiSize{clamped, now.cy} : UiSize{now.cx, clamped});
    } else {
        SetScrollPos(clamped);
    }
}

void CScrollBarUI::HandleEvent(UiEvent& event)
{
    // When the mouse is disabled, mouse events go to the owner container, or to the base control
    // without one, instead of moving the thumb.
    if (!IsMouseEnabled() && UiEv::IsMouse(event.kind)) {
        if (m_Owner) {
            m_Owner->HandleEvent(event);
        } else {
            CControlUI::HandleEvent(event);
        }
        return;
    }
    const auto along = [this](UiPoint p) { return m_Horizontal ? p.x : p.y; };
    switch (event.kind) {
    case UiEv::ButtonDown:
    case UiEv::DblClick: {
        if (!IsEnabled()) {
            return;
        }
        const UiRect thumb = ThumbRect();
        if (thumb.Contains(event.ptMouse)) {
            m_Dragging = true;
            // Remembers where inside the thumb the press fell, so the thumb does not jump to the
            // pointer while it is dragged.
            m_Grab = UiSaturate(int64_t{along(event.ptMouse)} - (m_Horizontal ? thumb.left : thumb.top));
        } else if (m_Rect.Contains(event.ptMouse)) {
            // A press on the track away from the thumb moves the position by one whole track
            // length towards the press.
            const int64_t page = m_Horizontal ? m_Rect.Width() : m_Rect.Height();
            const bool before = along(event.ptMouse) < (m_Horizontal ? thumb.left : thumb.top);
            ScrollTo(before ? int64_t{m_Pos} - page : int64_t{m_Pos} + page);
        }
        return;
    }
    case UiEv::MouseMove:
        if (m_Dragging) {
            const UiRect thumb = ThumbRect();
            const int64_t track = m_Horizontal ? m_Rect.Width() : m_Rect.Height();
            const int64_t length = m_Horizontal ? thumb.Width() : thumb.Height();
            // A thumb as long as the track leaves no slack to map, and the division by track minus
            // length would be by zero.
            if (track > length) {
                const int64_t start =
                    int64_t{along(event.ptMouse)} - m_Grab - (m_Horizontal ? m_Rect.left : m_Rect.top);
                // Maps the thumb's new start back to a position. A start of 33 on a 200-pixel
                // track with a 133-pixel thumb and range 100 gives 33*100/67 = 49.
                ScrollTo(start * m_Range / (track - length));
            }
        }
        return;
    case UiEv::ButtonUp:
        // Any ButtonUp this bar receives ends the drag, wherever the pointer is.
        m_Dragging = false;
        return;
    default:
        break;
    }
    CControlUI::HandleEvent(event);
}
