#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/core/ui_geometry.h"
#include "toolkit/core/ui_image.h"
#include "toolkit/render/ui_gdi_win32.h"
#include "toolkit/render/ui_render_host_win32.h"

inline RECT ToRECT(const UiRect& r)
{
    return {r.left, r.top, r.right, r.bottom};
}
inline UiRect FromRECT(const RECT& r)
{
    return {r.left, r.top, r.right, r.bottom};
}

// Text style flags (the platform's text-drawing flags).
inline constexpr UINT kUiTextLeft = DT_LEFT;
inline constexpr UINT kUiTextCenter = DT_CENTER;
inline constexpr UINT kUiTextRight = DT_RIGHT;
inline constexpr UINT kUiTextVCenter = DT_VCENTER;
inline constexpr UINT kUiTextBottom = DT_BOTTOM;
inline constexpr UINT kUiTextWordBreak = DT_WORDBREAK;
inline constexpr UINT kUiTextSingleLine = DT_SINGLELINE;
inline constexpr UINT kUiTextCalcRect = DT_CALCRECT;
inline constexpr UINT kUiTextEndEllipsis = DT_END_ELLIPSIS;

// The system's blend and gradient functions. Tests may replace them (with
// nulls) to exercise the fallbacks.
struct UiGdiFunctions {
    using AlphaBlendFn = BOOL(WINAPI*)(HDC, int, int, int, int, HDC, int, int, int, int, BLENDFUNCTION);
    using GradientFillFn = BOOL(WINAPI*)(HDC, PTRIVERTEX, ULONG, PVOID, ULONG, ULONG);
    AlphaBlendFn alphaBlend = nullptr;
    GradientFillFn gradientFill = nullptr;
};

// A clip that restores the previous clip when it ends.
class UiClip {
public:
    UiClip(const UiClip&) = delete;
    UiClip& operator=(const UiClip&) = delete;
    UiClip(UiClip&& other) noexcept
        : m_Dc(std::exchange(other.m_Dc, nullptr)), m_Saved(std::move(other.m_Saved)), m_HadClip(other.m_HadClip)
    {
    }
    ~UiClip();

private:
    friend class CUIRender;
    UiClip(HDC dc) : m_Dc(dc) {}
    HDC m_Dc = nullptr;
    UiGdiRegion m_Saved;
    bool m_HadClip = false;
};

// A 32-bit top-down DIB section with its pixels, deleted when the owner ends
// (or at Free). Move only.
struct UiBitmap {
    HBITMAP bitmap = nullptr;
    uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;

    UiBitmap() = default;
    UiBitmap(const UiBitmap&) = delete;
    UiBitmap& operator=(const UiBitmap&) = delete;
    UiBitmap(UiBitmap&& other) noexcept { *this = std::move(other); }
    UiBitmap& operator=(UiBitmap&& other) noexcept;
    ~UiBitmap() { Free(); }

    // An empty bitmap when the size is not positive or beyond 16384.
    static UiBitmap Create(int width, int height);
    void Free();
    // Hands the bitmap over to the caller, who deletes it from then on.
    HBITMAP Release();
};

// One painting pass over a device context. While it lasts, the font text is
// drawn with and the image a draw reads from stay selected from one draw to
// the next instead of going in and out for each (selecting costs more than
// drawing a small control); both go back when the pass ends. Passes nest: an
// inner pass over the same context adds nothing, one over another context
// (an off-screen copy made mid-paint) looks after that context alone.
class UiPaintPass {
public:
    explicit UiPaintPass(HDC dc);
    UiPaintPass(const UiPaintPass&) = delete;
    UiPaintPass& operator=(const UiPaintPass&) = delete;
    ~UiPaintPass();

private:
    friend class UiTextFont;
    HDC m_Dc;
    UiPaintPass* m_Outer;
    bool m_Active;
    HGDIOBJ m_OriginalFont = nullptr;
};

// The font text is drawn with on a context: inside a pass over that context it
// stays selected afterwards (the pass puts the context's own back at its end),
// outside one it is put back when this ends.
class UiTextFont {
public:
    UiTextFont(HDC dc, HFONT font);
    UiTextFont(const UiTextFont&) = delete;
    UiTextFont& operator=(const UiTextFont&) = delete;
    ~UiTextFont() = default;

private:
    std::optional<UiSelection> m_Selection;  // outside a pass
};

class CUIRender {
public:
    static const UiGdiFunctions& SystemFunctions();
    // Replaces the looked-up functions (null restores the system's).
    static void OverrideSystemFunctions(const UiGdiFunctions* functions);

    // An image by name: with a type, the resource of that type of the skin
    // context's module; without, the skin context's image reader's, else the
    // file at that path; a colour for UiImageOps::kColorType. The image owns
    // its bitmap: dropping the pointer frees everything.
    static std::unique_ptr<UiImage> LoadUiImage(const std::wstring& name, const std::wstring& type, bool hasMask,
                                                uint32_t mask);
    // A copy of image turned quarterTurns quarter turns clockwise (null when
    // no bitmap can be made); it keeps the image's scale.
    static std::unique_ptr<UiImage> TurnedImage(const UiImage& image, int quarterTurns);
    // Counts decodes since the process started (for measurements).
    static long DecodeCount();

    static bool PaintImageDesc(HDC dc, UiRenderHost* host, const UiRect& control, const UiRect& paint,
                               UiDrawInfo& info);
    // Draws the image of info over dest from the picture it keeps of it at
    // that size (made first when missing or stale). False when the image is
    // better drawn piece by piece.
    static bool PaintComposed(HDC dc, UiDrawInfo& info, const UiRect& dest, const UiRect& paint, const UiRect& source,
                              const UiRect& corners, const UiRect& destCorners);
    // How an image part goes onto what is below: blended by its own alpha
    // when it has one, and faded by a constant alpha (255: not faded).
    struct ImageBlend {
        bool hasAlpha = false;
        uint8_t fade = 255;
    };
    static void PaintImagePart(HDC dc, const UiImage& image, const UiRect& dest, const UiRect& paint,
                               const UiRect& source, const UiRect& corners, ImageBlend blending,
                               UiImageOps::SliceStyle slices = {}, const UiRect* destCorners = nullptr);
    static void PaintColor(HDC dc, const UiRect& rect, uint32_t argb);
    static void PaintGradient(HDC dc, const UiRect& rect, uint32_t argb1, uint32_t argb2, bool vertical, int steps);
    static void PaintLine(HDC dc, const UiRect& rect, int width, uint32_t argb, int style = PS_SOLID);
    static void PaintRect(HDC dc, const UiRect& rect, int width, uint32_t argb, int style = PS_SOLID);
    static void PaintRoundRect(HDC dc, const UiRect& rect, int width, int ellipseWidth, int ellipseHeight,
                               uint32_t argb, int style = PS_SOLID);
    static void PaintText(HDC dc, UiRenderHost* host, UiRect& rect, const std::wstring& text, uint32_t argb, int font,
                          UINT style);
    static void PaintMarkupText(HDC dc, UiRenderHost* host, UiRect& rect, const std::wstring& text, uint32_t argb,
                                UiRect* links, std::wstring* linkData, int& linkCount, int font, UINT style);
    static UiSize MeasureText(HDC dc, UiRenderHost* host, const std::wstring& text, int font);

    static UiClip ClipToRect(HDC dc, const UiRect& rect);
    static UiClip ClipToRoundRect(HDC dc, const UiRect& rect, const UiRect& item, int width, int height);

    static uint32_t AdjustColorHsl(uint32_t argb, int hue, int saturation, int lightness)
    {
        return UiImageOps::AdjustColorHsl(argb, hue, saturation, lightness);
    }
    static void AdjustImageHsl(UiImage& image, int hue, int saturation, int lightness);
};
