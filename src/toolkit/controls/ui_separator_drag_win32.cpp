// The separator drag of the box layouts.
#include "toolkit/controls/ui_separator_drag_win32.h"

#include <algorithm>

#include "toolkit/controls/ui_control_win32.h"
#include "toolkit/host/ui_window_host_win32.h"
#include "toolkit/render/ui_render_win32.h"

namespace {

// The outline of a separator drag: the layout's rectangle with the dragged
// edge at the mouse (never past the opposite edge).
UiRect DragOutline(const UiRect& rect, bool vertical, bool farEdge, UiPoint mouse)
{
    // Mouse at y=130 over {0,0,50,100} with a vertical far edge gives {0,0,50,130}; at y=-20 the
    // bottom stops at 0.
    UiRect out = rect;
    if (vertical) {
        if (farEdge) {
            out.bottom = std::max(mouse.y, rect.top);
        } else {
            out.top = std::min(mouse.y, rect.bottom);
        }
    } else if (farEdge) {
        out.right = std::max(mouse.x, rect.left);
    } else {
        out.left = std::min(mouse.x, rect.right);
    }
    return out;
}

void PaintDragOutline(HDC dc, const UiRect& r)
{
    constexpr uint32_t kOutline = 0xAA000000u;
    // Four one-pixel strips: the top and bottom rows across the full width, then the left and
    // right columns between them, so the corners are painted once.
    CUIRender::PaintColor(dc, {r.left, r.top, r.right, UiAdd(r.top, 1)}, kOutline);
    CUIRender::PaintColor(dc, {r.left, UiSub(r.bottom, 1), r.right, r.bottom}, kOutline);
    CUIRender::PaintColor(dc, {r.left, UiAdd(r.top, 1), UiAdd(r.left, 1), UiSub(r.bottom, 1)}, kOutline);
    CUIRender::PaintColor(dc, {UiSub(r.right, 1), UiAdd(r.top, 1), r.right, UiSub(r.bottom, 1)}, kOutline);
}

// Starts, moves or ends the outline of a drag: the host repaints what the
// outline covered and covers now, and draws it after everything else.
void MoveDragOutline(CWindowHostUI* host, CControlUI* layout, UiRect& outline, const UiRect& next)
{
    // Without a host there is nothing to invalidate or register, so only the stored outline
    // changes.
    if (!host) {
        outline = next;
        return;
    }
    // The layout is registered for post-painting only when an outline appears and unregistered
    // when it disappears, so repeated moves never register it twice.
    if (outline.IsEmpty() && !next.IsEmpty()) {
        host->AddPostPaint(layout);
    } else if (!outline.IsEmpty() && next.IsEmpty()) {
        host->RemovePostPaint(layout);
    }
    // Invalidating the union erases the old outline and exposes the new one in one call.
    host->Invalidate(outline.Union(next));
    outline = next;
}

}  // namespace

// A non-negative size takes a strip that thick from the bottom or right edge. A negative size
// takes a strip of -size from the top or left edge, since subtracting it adds. For top 0 and
// bottom 100, size 4 gives rows 96..100 and size -4 gives rows 0..4.
UiRect UiSeparatorDrag::Rect(const UiRect& r, bool vertical) const
{
    if (vertical) {
        return size >= 0 ? UiRect{r.left, UiSub(r.bottom, size), r.right, r.bottom}
                         : UiRect{r.left, r.top, r.right, UiSub(r.top, size)};
    }
    return size >= 0 ? UiRect{UiSub(r.right, size), r.top, r.right, r.bottom}
                     : UiRect{r.left, r.top, UiSub(r.left, size), r.bottom};
}

bool UiSeparatorDrag::HandleEvent(CControlUI& layout, UiEvent& event, bool vertical)
{
    // With no separator, or a disabled layout, every event is left to the caller.
    if (size == 0 || !layout.IsEnabled()) {
        return false;
    }
    const UiRect rect = layout.GetPos();
    CWindowHostUI* host = layout.GetManager();
    const bool farEdge = size >= 0;
    // Along the layout's axis: the mouse, the edge dragged, the size.
    auto along = [vertical](UiPoint p) { return vertical ? p.y : p.x; };
    const int length = vertical ? rect.Height() : rect.Width();
    auto resize = [&layout, vertical](int value) {
        if (vertical) {
            layout.SetFixedHeight(std::max(0, value));
        } else {
            layout.SetFixedWidth(std::max(0, value));
        }
    };
    // A press inside the strip starts the drag; without sepimm the outline first covers the whole
    // layout.
    if ((event.kind == UiEv::ButtonDown || event.kind == UiEv::DblClick) &&
        Rect(rect, vertical).Contains(event.ptMouse)) {
        dragging = true;
        last = event.ptMouse;
        if (!immediate) {
            MoveDragOutline(host, &layout, outline, rect);
        }
        return true;
    }
    if (event.kind == UiEv::MouseMove && dragging) {
        // last is updated on every move, so each delta is measured from the previous event, not
        // from the press.
        const int delta = along(event.ptMouse) - along(last);
        last = event.ptMouse;
        if (immediate) {
            // A layout without a fixed size grows from the size it has.
            const int fixed = vertical ? layout.GetFixedHeight() : layout.GetFixedWidth();
            // Dragging a far edge down by 5 grows the size by 5, while the same move on a near
            // edge shrinks it by 5; resize floors the result at 0.
            resize(UiAdd(fixed > 0 ? fixed : length, farEdge ? delta : -delta));
        } else {
            MoveDragOutline(host, &layout, outline, DragOutline(rect, vertical, farEdge, event.ptMouse));
        }
        return true;
    }
    if (event.kind == UiEv::ButtonUp && dragging) {
        dragging = false;
        // The outline is cleared before resizing, which also ends its post-paint registration.
        MoveDragOutline(host, &layout, outline, {});
        if (!immediate) {
            // The new size comes from the release point alone. A vertical far edge at 100 on a
            // 100-high layout released at y=130 gives a delta of 30 and a height of 130.
            const int edge = vertical ? (farEdge ? rect.bottom : rect.top) : (farEdge ? rect.right : rect.left);
            const int delta = along(event.ptMouse) - edge;
            resize(length + (farEdge ? delta : -delta));
        }
        return true;
    }
    // The resize cursor shows over the strip even when no drag is under way.
    if (event.kind == UiEv::SetCursor && Rect(rect, vertical).Contains(event.ptMouse)) {
        ::SetCursor(LoadCursorW(nullptr, vertical ? IDC_SIZENS : IDC_SIZEWE));
        return true;
    }
    return false;
}

void UiSeparatorDrag::PaintOutline(HDC dc) const
{
    // Paints only during a drag with a non-empty outline, which the immediate mode never creates.
    if (dragging && !outline.IsEmpty()) {
        PaintDragOutline(dc, outline);
    }
}
