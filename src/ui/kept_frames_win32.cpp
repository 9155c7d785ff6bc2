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

// Copies the part `area` of from, whose pixel (0, 0) stands at fromOrigin,
// into to, whose pixel (0, 0) stands at toOrigin.
void CopyArea(const UiBitmap& from, UiPoint fromOrigin, const UiBitmap& to, UiPoint toOrigin, const UiRect& area)
{
    for (int y = area.top; y < area.bottom; ++y) {
        std::copy_n(Row(from, y - fromOrigin.y) + (area.left - fromOrigin.x), area.Width(),
                    Row(to, y - toOrigin.y) + (area.left - toOrigin.x));
    }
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

auto CKeptFrames::Find(const std::wstring& frame) -> std::vector<Frame>::iterator
{
    return std::find_if(m_Frames.begin(), m_Frames.end(), [&frame](const Frame& f) { return f.first == frame; });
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

void CKeptFrames::BeforePaint(const CWindowHostUI& host, HDC dc, const UiRect& rect, const UiRect& dirty)
{
    m_Checked = {};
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
    CopyArea(*screen, {0, 0}, m_Background, {rect.left, rect.top}, paintRect);
    if (paintRect == rect) {
        m_BackgroundWhole = true;
    }
    m_Checked = paintRect;
}

void CKeptFrames::AfterPaint(const CWindowHostUI& host, HDC dc, const std::wstring& frame)
{
    const UiRect painted = std::exchange(m_Checked, UiRect{});
    if (!m_BackgroundWhole || !(painted == m_Rect) || frame.empty()) {
        return;
    }
    const UiBitmap* screen = OffscreenOf(host, dc);
    if (!screen) {
        return;
    }
    auto kept = Find(frame);
    if (kept == m_Frames.end()) {
        const size_t frameBytes = static_cast<size_t>(m_Rect.Width()) * static_cast<size_t>(m_Rect.Height()) * 4;
        if ((m_Frames.size() + 1) * frameBytes > kMaxBytes) {
            return;
        }
        UiBitmap picture = UiBitmap::Create(m_Rect.Width(), m_Rect.Height());
        if (!picture.bitmap) {
            return;
        }
        kept = m_Frames.insert(m_Frames.end(), {frame, std::move(picture)});
    }
    CopyArea(*screen, {0, 0}, kept->second, {m_Rect.left, m_Rect.top}, m_Rect);
}

bool CKeptFrames::Show(const CWindowHostUI& host, const std::wstring& frame, const UiRect& rect)
{
    if (!(rect == m_Rect) || host.IsLayered()) {
        return false;
    }
    const auto kept = Find(frame);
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
        CopyArea(kept->second, {rect.left, rect.top}, offscreen, {0, 0}, rect);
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
    m_Checked = {};
    m_Rect = {};
}
