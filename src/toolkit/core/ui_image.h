#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/core/ui_geometry.h"

// A platform bitmap handle (HBITMAP on Windows) released by the function it
// came with when the owner ends; without a function it is only borrowed.
class UiBitmapHandle {
public:
    using Release = void (*)(void* handle);

    UiBitmapHandle() = default;
    UiBitmapHandle(void* handle, Release release) : m_Handle(handle), m_Release(release) {}
    UiBitmapHandle(const UiBitmapHandle&) = delete;
    UiBitmapHandle& operator=(const UiBitmapHandle&) = delete;
    UiBitmapHandle(UiBitmapHandle&& other) noexcept : m_Handle(other.m_Handle), m_Release(other.m_Release)
    {
        other.m_Handle = nullptr;
        other.m_Release = nullptr;
    }
    UiBitmapHandle& operator=(UiBitmapHandle&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_Handle = other.m_Handle;
            m_Release = other.m_Release;
            other.m_Handle = nullptr;
            other.m_Release = nullptr;
        }
        return *this;
    }
    ~UiBitmapHandle() { reset(); }

    void* get() const { return m_Handle; }
    explicit operator bool() const { return m_Handle != nullptr; }
    void reset()
    {
        if (m_Handle && m_Release) {
            m_Release(m_Handle);
        }
        m_Handle = nullptr;
        m_Release = nullptr;
    }

private:
    void* m_Handle = nullptr;
    Release m_Release = nullptr;
};

// A decoded image: 32-bit top-down pixels, premultiplied, bytes in the order
// blue, green, red, alpha (0xAARRGGBB as a 32-bit value). On Windows the pixels
// live in a DIB section (bitmap) that the image owns; elsewhere in storage.
// Images are shared: the host's tables and every control drawing one hold it,
// so replacing a table entry never frees an image still being drawn.
struct UiImage {
    UiBitmapHandle bitmap;
    uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    bool hasAlpha = false;
    uint32_t revision = 0;           // counts changes of the pixels in place
    int scale = 100;                 // the scale, in percent, it was rendered at
    std::vector<uint32_t> storage;   // pixels when there is no bitmap
    std::vector<uint32_t> original;  // unadjusted pixels of an HSL-registered image
};

// The parsed and cached form of one image attribute.
struct UiDrawInfo {
    std::wstring description;
    std::wstring name;
    enum class Kind { File, Resource, Color };
    Kind kind = Kind::File;
    std::wstring resType;  // from restype=, used by res= only
    bool hasMask = false;
    uint32_t mask = 0;
    bool parsed = false;
    bool tried = false;                    // loading was attempted (sticks when it failed)
    int dpi = 0;                           // the host's scale the image was chosen for
    std::shared_ptr<const UiImage> image;  // shared with the host's image table
    UiRect dest;
    bool destInPixels = false;  // dest set by the control in the window's pixels, not at 100 %
    UiRect source;
    UiRect corner;
    uint8_t fade = 255;
    int turns = 0;  // rotate='90|180|270': quarter turns clockwise of the image as loaded
    bool hole = false;
    bool xtiled = false;
    bool ytiled = false;
    bool hsl = false;
    // The image as drawn at the last size: nine slices, tiles or a stretch
    // made into one picture, so a repaint copies it in one piece instead of
    // cutting and stretching again. Made again when the size or the image
    // (or its pixels) change.
    std::shared_ptr<const UiImage> composed;
    std::shared_ptr<const UiImage> composedFrom;
    uint32_t composedRevision = 0;

    UiDrawInfo() = default;
    explicit UiDrawInfo(std::wstring text) { SetDescription(std::move(text)); }
    // A new text resets everything else to the defaults.
    void SetDescription(std::wstring text)
    {
        *this = UiDrawInfo();
        description = std::move(text);
    }
    void Clear() { SetDescription(L""); }
};

namespace UiImageOps {

inline constexpr const wchar_t* kColorType = L"*COLOR*";

// Fills the fields of info from its description (the image is not loaded).
void ParseDescription(UiDrawInfo& info);
// The resource type the image is loaded with: none for files, restype= for
// res=, "*COLOR*" for color=.
std::wstring LoadType(const UiDrawInfo& info);

// Decodes PNG (or BMP/JPEG) bytes into premultiplied BGRA; a pixel equal to
// mask afterwards becomes 0. False when the bytes are not an image.
bool Decode(const uint8_t* bytes, size_t size, bool hasMask, uint32_t mask, int& width, int& height,
            std::vector<uint32_t>& pixels, bool& hasAlpha);

// 1x1 image of an ARGB colour (alpha kept, premultiplied).
uint32_t PremultiplyArgb(uint32_t argb);
// Colour from text with one leading "#" (for color= and the *COLOR* type).
uint32_t ColorFromName(std::wstring_view name);

// One piece of nine-slice drawing: the source part stretched over dest.
struct Part {
    UiRect dest;
    UiRect source;
    friend bool operator==(const Part&, const Part&) = default;
};

// What nine-slice drawing does with the centre and the edges: leaves the
// centre out (hole), repeats them across (xtiled) or down (ytiled) instead of
// stretching them.
struct SliceStyle {
    bool hole = false;
    bool xtiled = false;
    bool ytiled = false;
};

// The slice style an image description asks for.
inline SliceStyle SliceStyleOf(const UiDrawInfo& info)
{
    return {.hole = info.hole, .xtiled = info.xtiled, .ytiled = info.ytiled};
}

// Cuts source and destination into the nine parts (with tiling of the centre)
// and keeps those meeting paint. The source is clamped to the image and the
// corners to the source, so no part reads outside the image; empty parts and
// zero-sized tiles are skipped. The corners are the same in source and
// destination unless destCorners gives the destination's (an image drawn at
// another scale than it was rendered at); those are clamped to the destination.
std::vector<Part> NineSlice(const UiRect& dest, const UiRect& paint, UiRect source, UiRect corners, SliceStyle style,
                            int imageWidth, int imageHeight, const UiRect* destCorners = nullptr);

// Geometry of an image description inside a control: the destination
// rectangle ("dest" relative to the control, clamped to it).
UiRect DestinationIn(const UiRect& control, const UiRect& dest);

// Blends (premultiplied source over destination, constant alpha fade) source
// part src of the source bitmap stretched over dest of the destination
// bitmap, writing only inside clip and both bitmaps.
void SoftwareBlend(uint32_t* dst, int dstWidth, int dstHeight, const UiRect& dest, const UiRect& clip,
                   const uint32_t* src, int srcWidth, int srcHeight, const UiRect& source, uint8_t fade);

// Copies (no blending) the same way.
void SoftwareCopy(uint32_t* dst, int dstWidth, int dstHeight, const UiRect& dest, const UiRect& clip,
                  const uint32_t* src, int srcWidth, int srcHeight, const UiRect& source);

// The pixels of a width x height image turned quarterTurns (0..3) quarter
// turns clockwise; the turned image is height x width for an odd count.
std::vector<uint32_t> TurnPixels(const uint32_t* pixels, int width, int height, int quarterTurns);

// Hue 0..360 (180 unchanged), saturation and lightness 0..200 (100 unchanged).
uint32_t AdjustColorHsl(uint32_t argb, int hue, int saturation, int lightness);
// The same on premultiplied pixels (alpha kept).
void AdjustPixelsHsl(const uint32_t* in, uint32_t* out, size_t count, int hue, int saturation, int lightness);

// Solid bands standing in for a gradient when the system has no gradient fill.
struct Band {
    UiRect rect;
    uint32_t rgb;  // 0x00RRGGBB
};
int BandCount(int steps);
std::vector<Band> GradientBands(const UiRect& rect, uint32_t argb1, uint32_t argb2, bool vertical, int steps);

}  // namespace UiImageOps
