#include "ui/kept_frames_win32.h"

#include <algorithm>
#include <cstring>

#include "toolkit/host/ui_window_host_win32.h"
#include "toolkit/render/ui_gdi_win32.h"

namespace {

uint32_t* Row(const UiBitmap& b, int y)
{
    return b.pixels + static_cast<size_t>(y) * b.width;
}

// The part of rect that drawing on dc reaches now: a container may clip its
// children to less than the paint rectangle, and what lies outside its clip
// was not drawn in this paint.
UiRect Drawable(HDC dc, const UiRect& rect)
{
    RECT clip{};
    switch (::GetClipBox(dc, &clip)) {
    case NULLREGION:
    case ERROR:
        return {};
    default:
        return rect.Intersect(FromRECT(clip));
    }
}

}  // namespace

const UiBitmap* CKeptFrames::OffscreenOf(const CWindowHostUI& host, HDC dc)
{
    const UiBitmap& offscreen = host.GetOffscreen();
    if (host.IsLayered() || !offscreen.bitmap || ::GetCurrentObject(dc, OBJ_BITMAP) != offscreen.bitmap) {
        return nullptr;
    }
    ::GdiFlush();
    return &offscreen;
}

bool CKeptFrames::Same(const UiBitmap& screen, const UiRect& rect, const UiBitmap& kept, const UiRect& part)
{
    const size_t bytes = static_cast<size_t>(part.Width()) * sizeof(uint32_t);
    for (int y = part.top; y < part.bottom; ++y) {
        if (std::memcmp(Row(screen, y) + part.left, Row(kept, y - rect.top) + (part.left - rect.left), bytes) != 0) {
            return false;
        }
    }
    return true;
}

void CKeptFrames::Copy(const UiBitmap& screen, const UiRect& rect, UiBitmap& kept)
{
    for (int y = rect.top; y < rect.bottom; ++y) {
        std::copy_n(Row(screen, y) + rect.left, rect.Width(), Row(kept, y - rect.top));
    }
}

void CKeptFrames::BeforePaint(const CWindowHostUI& host, HDC dc, const UiRect& rect, const UiRect& dirty)
{
    m_BackgroundChecked = false;
    const UiRect paintRect = Drawable(dc, dirty);
    const UiBitmap* screen = OffscreenOf(host, dc);
    if (!screen || paintRect.IsEmpty()) {
        return;
    }
    if (!UiRect{0, 0, screen->width, screen->height}.Contains(rect)) {
        Clear();
        return;
    }
    if (!(rect == m_Rect) || !m_Background.bitmap) {
        Clear();
        m_Rect = rect;
        m_Background = UiBitmap::Create(rect.Width(), rect.Height());
        if (!m_Background.bitmap) {
            return;
        }
    } else if (!Same(*screen, rect, m_Background, paintRect)) {
        // Something under the control changed: every picture shows the old.
        DropFrames();
        m_BackgroundWhole = false;
    }
    for (int y = paintRect.top; y < paintRect.bottom; ++y) {
        std::copy_n(Row(*screen, y) + paintRect.left, paintRect.Width(),
                    Row(m_Background, y - rect.top) + (paintRect.left - rect.left));
    }
    if (paintRect == rect) {
        m_BackgroundWhole = true;
    }
    m_BackgroundChecked = true;
}

void CKeptFrames::AfterPaint(const CWindowHostUI& host, HDC dc, const std::wstring& frame, const UiRect& rect,
                             const UiRect& dirty)
{
    const bool checked = std::exchange(m_BackgroundChecked, false);
    const UiRect paintRect = Drawable(dc, dirty);
    if (!checked || !m_BackgroundWhole || !(paintRect == rect) || !(rect == m_Rect) || frame.empty()) {
        return;
    }
    const UiBitmap* screen = OffscreenOf(host, dc);
    if (!screen) {
        return;
    }
    auto kept = std::find_if(m_Frames.begin(), m_Frames.end(), [&frame](const auto& f) { return f.first == frame; });
    if (kept == m_Frames.end()) {
        UiBitmap picture = UiBitmap::Create(rect.Width(), rect.Height());
        if (!picture.bitmap) {
            return;
        }
        kept = m_Frames.insert(m_Frames.end(), {frame, std::move(picture)});
    }
    Copy(*screen, rect, kept->second);
}

bool CKeptFrames::Show(const CWindowHostUI& host, const std::wstring& frame, const UiRect& rect)
{
    if (!(rect == m_Rect) || host.IsLayered()) {
        return false;
    }
    const auto kept =
        std::find_if(m_Frames.begin(), m_Frames.end(), [&frame](const auto& f) { return f.first == frame; });
    const HWND window = host.GetPaintWindow();
    // The host's own context on the window: asking the system for one on
    // every tick would cost more than the copy.
    const HDC windowDc = host.GetPaintDC();
    if (kept == m_Frames.end() || !windowDc || !::IsWindowVisible(window) || ::IsIconic(window)) {
        return false;
    }
    if (!m_ShowDc) {
        m_ShowDc = UiMemoryDc(windowDc);
    }
    if (!m_ShowDc) {
        return false;
    }
    m_ShowDc.Select(kept->second.bitmap);
    const bool shown =
        ::BitBlt(windowDc, rect.left, rect.top, rect.Width(), rect.Height(), m_ShowDc.get(), 0, 0, SRCCOPY) != FALSE;
    // The host's off-screen copy stays what the window shows (its pixels are
    // what a later partial paint starts from).
    const UiBitmap& offscreen = host.GetOffscreen();
    if (shown && offscreen.pixels && UiRect{0, 0, offscreen.width, offscreen.height}.Contains(rect)) {
        ::GdiFlush();
        for (int y = rect.top; y < rect.bottom; ++y) {
            std::copy_n(Row(kept->second, y - rect.top), rect.Width(), Row(offscreen, y) + rect.left);
        }
    }
    return shown;
}

void CKeptFrames::DropFrames()
{
    m_ShowDc = {};  // lets go of the picture it holds
    m_Frames.clear();
}

void CKeptFrames::Clear()
{
    DropFrames();
    m_Background.Free();
    m_BackgroundWhole = false;
    m_Rect = {};
}
