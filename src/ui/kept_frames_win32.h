#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "toolkit/core/ui_geometry.h"
#include "toolkit/render/ui_gdi_win32.h"
#include "toolkit/render/ui_render_win32.h"

class CWindowHostUI;

// The pictures of an animated control as the window showed them: for each
// frame, the control's rectangle with everything under it and the frame over
// it, kept from a paint that drew all of it. A later tick of a kept frame
// copies it to the window in one opaque blit: no paint message, and nothing
// under the control is drawn again.
//
// A kept picture holds only while what lies under the control stays as it
// was. Every ordinary paint of the control first compares what the window
// drew under it with the kept background and drops every picture on a
// difference (a new page background, a colour adjustment); a move or a new
// size drops them too. Nothing may be drawn over the control after it (a
// floating sibling, an overlay): the skin says so by asking for kept frames.
class CKeptFrames {
public:
    // Before the control paints the part dirty of rect into dc: checks the
    // background there (as far as dc's clip lets the paint reach) against the
    // kept one.
    void BeforePaint(const CWindowHostUI& host, HDC dc, const UiRect& rect, const UiRect& dirty);
    // After the control painted frame into dc (the paint BeforePaint
    // checked): keeps the picture when all of the control was drawn over the
    // kept background.
    void AfterPaint(const CWindowHostUI& host, HDC dc, const std::wstring& frame);

    // Copies the kept picture of frame to the window at rect. False when
    // there is none or the window cannot show it now (hidden, minimised): the
    // caller then paints as usual.
    bool Show(const CWindowHostUI& host, const std::wstring& frame, const UiRect& rect);

    void Clear();
    size_t Count() const { return m_Frames.size(); }

    // What all pictures together may take: a frame past it is painted each
    // time instead (36 frames of the ring take 9 MiB at 100 %, 37 MiB at 200 %).
    static constexpr size_t kMaxBytes = 48u << 20;

private:
    using Frame = std::pair<std::wstring, UiBitmap>;

    std::vector<Frame>::iterator Find(const std::wstring& frame);
    void DropFrames();
    // The host's off-screen pixels when dc draws into them, else null.
    static const UiBitmap* OffscreenOf(const CWindowHostUI& host, HDC dc);
    static bool Same(const UiBitmap& screen, const UiRect& rect, const UiBitmap& kept, const UiRect& part);

    UiRect m_Rect;
    UiBitmap m_Background;           // what lay under the control, m_Rect's size
    bool m_BackgroundWhole = false;  // every pixel of m_Background was seen
    UiRect m_Checked;                // the part the paint in progress draws, checked by BeforePaint
    std::vector<Frame> m_Frames;
    // The context pictures are shown from, the last one shown selected in
    // it; declared after the pictures, so it lets go of one before they go.
    UiMemoryDc m_ShowDc;
};
