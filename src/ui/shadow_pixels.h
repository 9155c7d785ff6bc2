#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// The drop shadow's pixels, computed from the owner window's outline. Kept
// apart from the window code so the arithmetic can be checked anywhere.

// A run of columns [start, end); start >= end is empty, and the empty span
// is written (owner width, 0).
struct ShadowSpan {
    int start = 0;
    int end = 0;
    bool IsEmpty() const { return start >= end; }
};

struct ShadowParams {
    int size = 0;             // how far the shadow reaches beyond the owner, -20..20
    unsigned sharpness = 5;   // width of the soft edge, 0..20
    unsigned darkness = 150;  // alpha of the darkest pixel, 0..255
    int xOffset = 5;          // shift against the owner, -20..20
    int yOffset = 5;
    uint32_t color = 0;  // red in the lowest byte, then green, then blue
};

// Premultiplied pixels, alpha in the top byte, red in the third byte: the
// layout a 32-bit per-pixel-alpha layered window takes.
struct ShadowBitmap {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // row 0 is the top line

    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    uint8_t AlphaAt(int x, int y) const { return static_cast<uint8_t>(At(x, y) >> 24); }
};

// Where the pixels go: row 0 is the top line; stride (in pixels) may be
// negative, for a bitmap stored bottom-up.
struct ShadowCanvas {
    uint32_t* top = nullptr;
    ptrdiff_t stride = 0;
    int width = 0;
    int height = 0;

    uint32_t* Row(int y) const { return top + static_cast<ptrdiff_t>(y) * stride; }
};

struct ShadowSize {
    int width = 0;
    int height = 0;
};

// The owner's span on each of its lines: the first column from the left and
// the last from the right that lie inside the outline. Only those columns are
// probed, not whole lines.
std::vector<ShadowSpan> ScanOwnerSpans(int ownerWidth, int ownerHeight,
                                       const std::function<bool(int x, int y)>& inside);

// The premultiplied pixel of alpha a in the shadow's colour.
uint32_t ShadowPixel(uint32_t color, unsigned alpha);

// The whole shadow bitmap, (ownerWidth + 2 size) x (ownerHeight + 2 size),
// for an owner whose line spans are ownerSpans: soft edges stamped with a
// round kernel where the outline changes, the dark core filled, and the
// owner's own area left transparent. Sizes that would give no bitmap give an
// empty one.
ShadowBitmap ComputeShadowBitmap(const ShadowParams& params, int ownerWidth, int ownerHeight,
                                 const std::vector<ShadowSpan>& ownerSpans);

// The bitmap's size for an owner; 0 x 0 when there is none to draw.
ShadowSize ShadowBitmapSize(const ShadowParams& params, int ownerWidth, int ownerHeight);

// The same pixels drawn onto a canvas of exactly ShadowBitmapSize whose
// pixels are all 0 (a bitmap the caller owns, such as a DIB section). False,
// and nothing drawn, for a canvas of another size.
bool DrawShadow(const ShadowParams& params, int ownerWidth, int ownerHeight, const std::vector<ShadowSpan>& ownerSpans,
                const ShadowCanvas& canvas);
