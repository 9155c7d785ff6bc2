// The window host's painting: invalidation, the offscreen and layered
// surfaces, and WM_PAINT with the layout pass before it.
#include "toolkit/host/ui_window_host_win32.h"

#include <algorithm>

namespace {

// Collects the controls flagged for layout; never "finds" one, so the search
// visits the whole visible tree.
CControlUI* CollectUpdate(CControlUI* control, void* data)
{
    // data must point to a std::vector<CControlUI*>, as ArrangeFlagged passes it.
    if (control->NeedsUpdate()) {
        static_cast<std::vector<CControlUI*>*>(data)->push_back(control);
    }
    return nullptr;
}

}  // namespace

// Painting.

UiRect CWindowHostUI::ClientRect() const
{
    // Without a window the rectangle stays zero, so callers get an empty client area, and LayOut
    // then skips arranging.
    RECT rc{};
    if (m_Window) {
        GetClientRect(m_Window, &rc);
    }
    return FromRECT(rc);
}

void CWindowHostUI::Invalidate(UiRect rect)
{
    // Clamps to the top-left corner and keeps right and bottom no smaller than left and top.
    // {-5,-5,10,3} becomes {0,0,10,3}; an inverted {20,0,10,5} becomes the empty {20,0,20,5}.
    rect.left = std::max(rect.left, 0);
    rect.top = std::max(rect.top, 0);
    rect.right = std::max(rect.right, rect.left);
    rect.bottom = std::max(rect.bottom, rect.top);
    // A layered window gathers the area in m_LayeredUpdate, which OnPaint takes through
    // TakeLayeredDirty, instead of invalidating the window.
    if (m_Layered) {
        m_LayeredUpdate = m_LayeredUpdate.Union(rect);
        return;
    }
    if (m_Window) {
        const RECT r = ToRECT(rect);
        ::InvalidateRect(m_Window, &r, FALSE);
    }
}

void CWindowHostUI::Invalidate()
{
    // The layered case goes through the rectangle overload, so the whole client area lands in
    // m_LayeredUpdate.
    if (m_Layered) {
        Invalidate(ClientRect());
    } else if (m_Window) {
        ::InvalidateRect(m_Window, nullptr, FALSE);
    }
}

void CWindowHostUI::ReleaseOffscreen()
{
    m_OffscreenDc.reset();  // gives the bitmap back before it goes
    // EnsureOffscreen rebuilds both on the next paint, at the client size of that moment.
    m_Offscreen.Free();
}

void CWindowHostUI::SetLayered(bool layered)
{
    // Only top-level windows switch. A child window or a missing window leaves m_Layered
    // unchanged.
    if (!m_Window || (GetWindowLongW(m_Window, GWL_STYLE) & WS_CHILD)) {
        return;
    }
    if (layered == m_Layered) {
        return;
    }
    const LONG ex = GetWindowLongW(m_Window, GWL_EXSTYLE);
    if (layered) {
        // Layered mode starts a 10 ms timer under kUiLayeredTimerId, and leaving it kills the
        // timer.
        SetWindowLongW(m_Window, GWL_EXSTYLE, ex | WS_EX_LAYERED);
        ::SetTimer(m_Window, kUiLayeredTimerId, 10, nullptr);
    } else {
        SetWindowLongW(m_Window, GWL_EXSTYLE, ex & ~WS_EX_LAYERED);
        ::KillTimer(m_Window, kUiLayeredTimerId);
    }
    // m_LayeredChanged makes the next LayOut arrange the root even with no update flagged. The
    // offscreen bitmap is dropped because the two modes use it differently: cleared and presented
    // with UpdateLayeredWindow, or blitted.
    m_Layered = layered;
    m_LayeredChanged = true;
    ReleaseOffscreen();
    if (m_Root) {
        m_Root->MarkDirty();
    }
    Invalidate();
}

void CWindowHostUI::SetOpacity(BYTE opacity)
{
    // Whole-window alpha is only set outside per-pixel layered mode, which blends with
    // m_LayeredOpacity in PresentLayered instead.
    if (!m_Window || m_Layered) {
        return;
    }
    const LONG ex = GetWindowLongW(m_Window, GWL_EXSTYLE);
    if (opacity < 255) {
        SetWindowLongW(m_Window, GWL_EXSTYLE, ex | WS_EX_LAYERED);
        SetLayeredWindowAttributes(m_Window, 0, opacity, LWA_ALPHA);
    } else if (ex & WS_EX_LAYERED) {
        SetLayeredWindowAttributes(m_Window, 0, 255, LWA_ALPHA);
    }
}

void CWindowHostUI::SetLayeredOpacity(BYTE opacity)
{
    // Only PresentLayered uses this value; the flag and Invalidate get the window presented again.
    m_LayeredOpacity = opacity;
    m_LayeredChanged = true;
    Invalidate();
}

void CWindowHostUI::SetLayeredImage(const std::wstring& description)
{
    // Clearing m_LayeredBackValid makes ApplyLayeredImageAlpha draw the image again. Setting an
    // image also switches the window to layered mode where that is allowed.
    m_LayeredImage.SetDescription(description);
    m_LayeredBackValid = false;
    m_LayeredChanged = true;
    SetLayered(true);
    Invalidate();
}

void CWindowHostUI::OnPaint()
{
    if (!m_Root) {
        // With no control tree the paint must still be validated, so the area is filled black.
        PaintWithoutTree();
        return;
    }
    const UiRect client = ClientRect();
    // A layered window keeps its own dirty rectangle; an ordinary one learns
    // it from BeginPaint, after the layout below has added what it moved.
    // (Asking the window system for the update region before that costs a
    // round trip as dear as the paint message itself.)
    UiRect dirty;
    if (m_Layered) {
        // The dirty area gathered by Invalidate is clipped to the client and cleared. When it is
        // empty, a paint DC is opened and closed only to validate.
        dirty = TakeLayeredDirty(client);
        if (dirty.IsEmpty()) {
            const UiPaintDc nothing(m_Window);  // validates the window
            return;
        }
    }
    m_Painting = true;  // the deferred focus move happens now
    if (m_Focus.IsDeferred()) {
        SetNextTabControl();
    }
    // False only after the first layout of a layered window; LayOut has then reset m_Painting and
    // invalidated again, so this paint ends.
    if (!LayOut(client, dirty)) {
        return;
    }
    // If the bitmap cannot be made, m_OffscreenDc stays empty and the tree paints straight onto
    // the paint DC below.
    EnsureOffscreen(client);
    m_Painting = true;
    {
        const UiPaintDc paint(m_Window);
        if (!m_Layered) {
            // BeginPaint's area now includes whatever the layout invalidated; it is clipped to the
            // client.
            dirty = FromRECT(paint.Area()).Intersect(client);
        }
        if (dirty.IsEmpty()) {
            // A paint message with nothing to update (sent, not posted).
        } else if (!m_OffscreenDc) {
            m_Root->PaintClipped(paint.get(), dirty, nullptr);
        } else {
            PaintOffscreen(paint.get(), client, dirty);
        }
        // Outlines each painted area one pixel wide so that repaints can be seen.
        if (m_ShowDirty && !m_Layered) {
            CUIRender::PaintRect(paint.get(), dirty, 1, 0xFFDC0000u);
        }
    }
    m_Painting = false;
    m_LayeredChanged = false;
    // An update flagged again during this paint requests another one, so it is not lost.
    if (m_UpdateNeeded) {
        Invalidate();
    }
}

void CWindowHostUI::PaintWithoutTree()
{
    const UiPaintDc paint(m_Window);
    FillRect(paint.get(), &paint.Area(), static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

UiRect CWindowHostUI::TakeLayeredDirty(const UiRect& client)
{
    // Taking the area also clears it, so each invalidated area is painted once.
    const UiRect dirty = m_LayeredUpdate.Intersect(client);
    m_LayeredUpdate = {};
    return dirty;
}

bool CWindowHostUI::LayOut(const UiRect& client, UiRect& dirty)
{
    if (!m_UpdateNeeded) {
        // With no layout pending, a layered window whose look changed still arranges the root,
        // with false as the second argument.
        if (m_Layered && m_LayeredChanged && m_Root) {
            m_Root->Arrange(client, false);
        }
        return true;
    }
    // Cleared before arranging, so anything that sets it again meanwhile is seen at the end of
    // OnPaint.
    m_UpdateNeeded = false;
    if (!client.IsEmpty()) {
        // A flagged root means a full arrange. The offscreen bitmap is released first, so it is
        // rebuilt at the current client size.
        if (m_Root->NeedsUpdate()) {
            ReleaseOffscreen();
            m_Root->Arrange(client, true);
        } else {
            ArrangeFlagged();
        }
        // windowinit is sent once, after the first arrange with a non-empty client area.
        if (m_FirstLayout) {
            m_FirstLayout = false;
            SendNotification(m_Root, L"windowinit");
            // If the listeners made the window layered, this paint ends and a full repaint is
            // requested in the new mode.
            if (m_Layered && m_LayeredChanged) {
                m_Painting = false;
                Invalidate();
                return false;
            }
        }
    }
    // Arranging invalidated more: take all of it now.
    if (m_Layered) {
        // Areas invalidated while arranging join this paint's dirty area, and the pending area is
        // cleared.
        dirty = dirty.Union(m_LayeredUpdate).Intersect(client);
        m_LayeredUpdate = {};
    }
    return true;
}

void CWindowHostUI::ArrangeFlagged()
{
    // Incremental: only the controls flagged for layout.
    std::vector<CControlUI*> flagged;
    m_Root->SearchTree(CollectUpdate, &flagged, kUiFindVisible | kUiFindMeFirst | kUiFindUpdateTest);
    for (CControlUI* control : flagged) {
        // Rechecked, because arranging an earlier control in the list may already have cleared
        // this flag.
        if (control->NeedsUpdate()) {
            // A floating control is arranged at its relative position, any other at its current
            // one; then its flag is cleared.
            control->Arrange(control->IsFloat() ? control->GetRelativePos() : control->GetPos(), true);
            control->SetNeedsUpdate(false);
        }
    }
}

void CWindowHostUI::EnsureOffscreen(const UiRect& client)
{
    if (!m_Offscreen.bitmap) {
        m_Offscreen = UiBitmap::Create(client.Width(), client.Height());
        if (m_Offscreen.bitmap) {
            m_OffscreenDc = UiMemoryDc(m_WindowDc.get(), m_Offscreen.bitmap);
        }
    }
}

void CWindowHostUI::PaintOffscreen(HDC paintDc, const UiRect& client, const UiRect& dirty)
{
    const UiPaintPass pass(m_OffscreenDc.get());  // the tree and the overlays
    // Clipped to the bitmap, which may be smaller than the dirty area; PaintClipped still gets the
    // whole dirty area.
    const UiRect area = dirty.Intersect({0, 0, m_Offscreen.width, m_Offscreen.height});
    // With no image, a layered window starts from all-zero pixels in the area, so anything the
    // tree leaves undrawn stays transparent.
    if (m_Layered && m_LayeredImage.description.empty()) {
        ClearOffscreen(area);
    }
    m_Root->PaintClipped(m_OffscreenDc.get(), dirty, nullptr);
    if (m_Layered) {
        PrintNativeChildren(area);
    }
    // Iterates over a copy, so an overlay that changes m_PostPaint does not disturb the loop.
    const auto postPaint = m_PostPaint;
    for (CControlUI* control : postPaint) {
        control->RenderOverlay(m_OffscreenDc.get());
    }
    // GDI batches drawing; flushing makes the bitmap's pixels current before they are read or
    // blitted.
    GdiFlush();
    if (m_Layered) {
        PresentLayered(client, area);
    } else {
        BitBlt(paintDc, area.left, area.top, area.Width(), area.Height(), m_OffscreenDc.get(), area.left, area.top,
               SRCCOPY);
    }
}

void CWindowHostUI::ClearOffscreen(const UiRect& area)
{
    // Pixel (x, y) sits at y * width + x. With width 200, row 3 starting at left 10 begins at
    // index 610.
    for (int y = area.top; y < area.bottom; ++y) {
        std::fill(m_Offscreen.pixels + static_cast<size_t>(y) * m_Offscreen.width + area.left,
                  m_Offscreen.pixels + static_cast<size_t>(y) * m_Offscreen.width + area.right, 0u);
    }
}

void CWindowHostUI::PrintNativeChildren(const UiRect& area)
{
    // Native child windows are not composed by the system here: print each
    // one and make its drawn pixels opaque.
    for (const auto& entry : m_NativeWindows) {
        RECT rc{};
        GetWindowRect(entry.second, &rc);
        // Maps the window rectangle from screen coordinates into the host's client area, as two
        // points.
        MapWindowPoints(nullptr, m_Window, reinterpret_cast<POINT*>(&rc), 2);
        const UiRect child = FromRECT(rc).Intersect(area);
        UiBitmap tmp = UiBitmap::Create(rc.right - rc.left, rc.bottom - rc.top);
        // The temporary bitmap has the child's full size. A child outside the area, or a failed
        // bitmap, is skipped.
        if (child.IsEmpty() || !tmp.bitmap) {
            continue;
        }
        UiMemoryDc mem(m_OffscreenDc.get(), tmp.bitmap);
        SendMessageW(entry.second, WM_PRINT, reinterpret_cast<WPARAM>(mem.get()),
                     PRF_CHECKVISIBLE | PRF_CLIENT | PRF_NONCLIENT | PRF_CHILDREN);
        GdiFlush();
        for (int y = child.top; y < child.bottom; ++y) {
            for (int x = child.left; x < child.right; ++x) {
                // The offset in tmp is taken from the child's corner. With rc at (50, 20), pixel
                // (60, 25) reads row 5, column 10.
                const uint32_t p = tmp.pixels[static_cast<size_t>(y - rc.top) * tmp.width + (x - rc.left)];
                // A zero pixel counts as undrawn and keeps the tree's pixel; any other is copied
                // with its alpha forced to 0xFF.
                if (p != 0) {
                    m_Offscreen.pixels[static_cast<size_t>(y) * m_Offscreen.width + x] = p | 0xFF000000u;
                }
            }
        }
    }
}

void CWindowHostUI::PresentLayered(const UiRect& client, const UiRect& area)
{
    // The image's alpha is applied to the area after all drawing, just before presenting.
    if (!m_LayeredImage.description.empty()) {
        ApplyLayeredImageAlpha(client, area);
    }
    RECT wr{};
    GetWindowRect(m_Window, &wr);
    POINT dst{wr.left, wr.top};
    // The window's own screen position is passed, so it stays in place. The whole bitmap is
    // presented with per-pixel alpha, scaled by m_LayeredOpacity.
    SIZE size{m_Offscreen.width, m_Offscreen.height};
    POINT src{0, 0};
    BLENDFUNCTION bf{AC_SRC_OVER, 0, m_LayeredOpacity, AC_SRC_ALPHA};
    UpdateLayeredWindow(m_Window, nullptr, &dst, &size, m_OffscreenDc.get(), &src, 0, &bf, ULW_ALPHA);
}

void CWindowHostUI::ApplyLayeredImageAlpha(const UiRect& client, const UiRect& area)
{
    // The layered image's alpha, drawn once, shapes the window: each pixel
    // of the area is scaled by it.
    if (!m_LayeredBackValid) {
        m_LayeredBack = UiBitmap::Create(m_Offscreen.width, m_Offscreen.height);
        if (m_LayeredBack.bitmap) {
            UiMemoryDc mem(m_WindowDc.get(), m_LayeredBack.bitmap);
            CUIRender::PaintImageDesc(mem.get(), this, client, client, m_LayeredImage);
            GdiFlush();
        }
        // Set even when the bitmap failed, so no new attempt is made until SetLayeredImage clears
        // the flag.
        m_LayeredBackValid = true;
    }
    if (!m_LayeredBack.bitmap) {
        return;
    }
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            const size_t i = static_cast<size_t>(y) * m_Offscreen.width + x;
            // The top byte of the back pixel is its alpha a. Each colour channel is scaled by a /
            // 255 and the alpha set to a: with a = 128, a channel of 200 becomes 100.
            const uint32_t a = m_LayeredBack.pixels[i] >> 24;
            uint32_t p = m_Offscreen.pixels[i];
            uint32_t out = a << 24;
            for (int shift = 0; shift < 24; shift += 8) {
                out |= ((((p >> shift) & 0xFF) * a / 255) << shift);
            }
            m_Offscreen.pixels[i] = out;
        }
    }
}

UiBitmap CWindowHostUI::RenderToBitmap(const UiRect& rect, CControlUI* control, uint32_t bkColor)
{
    if (rect.IsEmpty()) {
        return {};
    }
    CControlUI* target = control ? control : m_Root;
    UiBitmap bmp = UiBitmap::Create(rect.Width(), rect.Height());
    if (!bmp.bitmap || !target) {
        return {};
    }
    // Filled first, so pixels the control does not paint keep bkColor.
    for (int i = 0; i < bmp.width * bmp.height; ++i) {
        bmp.pixels[i] = bkColor;
    }
    {
        UiMemoryDc mem(m_WindowDc.get(), bmp.bitmap);
        // Moves the origin so rect's corner lands at pixel (0, 0); with rect.left 30, x = 30 is
        // drawn at column 0.
        SetViewportOrgEx(mem.get(), -rect.left, -rect.top, nullptr);
        target->PaintClipped(mem.get(), rect, nullptr);
    }
    return bmp;
}
