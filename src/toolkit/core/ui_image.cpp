/*
 * Holds the image helpers. ParseDescription turns a skin's image text into a UiDrawInfo, and
 * Decode turns PNG, BMP or JPEG bytes into premultiplied ARGB pixels through stb_image. NineSlice,
 * TurnPixels and DestinationIn work out what goes where, and SoftwareBlend and SoftwareCopy move
 * pixels between buffers by nearest-neighbour mapping. The HSL functions recolour single colours
 * or pixel runs, and GradientBands splits a rectangle into flat-coloured strips. Buffers are
 * row-major 32-bit ARGB; the blend and HSL pixel code expect the premultiplied form that Decode
 * produces.
 */
#include "toolkit/core/ui_image.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "toolkit/core/ui_values.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace UiImageOps {

void ParseDescription(UiDrawInfo& info)
{
    // name starts as the whole description, so text with no key='value' pair is a plain name.
    // file, res and color replace it, and the last of them wins: for file='a.png' fade='128' the
    // name becomes a.png, the kind File and fade 128.
    info.parsed = true;
    info.name = info.description;
    const std::wstring& text = info.description;
    size_t p = 0;
    const size_t n = text.size();
    // key='value' pairs separated by single spaces; the first malformed pair
    // ends the list, and a text that is no list at all is a plain name.
    while (p < n) {
        const size_t keyStart = p;
        while (p < n && text[p] != L'=') {
            ++p;
        }
        if (p >= n) {
            break;
        }
        const std::wstring_view key(text.data() + keyStart, p - keyStart);
        ++p;
        if (p >= n || text[p] != L'\'') {
            break;
        }
        ++p;
        const size_t valueStart = p;
        while (p < n && text[p] != L'\'') {
            ++p;
        }
        if (p >= n) {
            break;
        }
        const std::wstring value(text.data() + valueStart, p - valueStart);
        ++p;
        // Empty values are skipped, and unknown keys are ignored without ending the list.
        if (!value.empty()) {
            if (key == L"file") {
                info.name = value;
                info.kind = UiDrawInfo::Kind::File;
            } else if (key == L"res") {
                info.name = value;
                info.kind = UiDrawInfo::Kind::Resource;
            } else if (key == L"restype") {
                info.resType = value;
            } else if (key == L"color") {
                info.name = value;
                info.kind = UiDrawInfo::Kind::Color;
            } else if (key == L"dest") {
                info.dest = UiValue::ReadRect(value);
            } else if (key == L"source") {
                info.source = UiValue::ReadRect(value);
            } else if (key == L"corner" || key == L"scale9") {
                info.corner = UiValue::ReadRect(value);
            } else if (key == L"mask") {
                info.hasMask = true;
                info.mask = UiValue::ReadColor(value);
            } else if (key == L"fade") {
                // fade is clamped to 0..255 before it is narrowed to a byte.
                info.fade = static_cast<uint8_t>(std::clamp(UiValue::ReadInt(value), 0, 255));
            } else if (key == L"rotate") {
                // Quarter turns only: a picture turned by them loses nothing.
                const int degrees = UiValue::ReadInt(value);
                // Multiples of 90 map to 0..3 quarter turns, negative ones included: 270 gives 3,
                // -90 gives (-1 + 4) % 4 = 3, and 45 gives no turn.
                info.turns = degrees % 90 == 0 ? (degrees / 90 % 4 + 4) % 4 : 0;
            } else if (key == L"hole") {
                info.hole = UiValue::ReadBool(value);
            } else if (key == L"xtiled") {
                info.xtiled = UiValue::ReadBool(value);
            } else if (key == L"ytiled") {
                info.ytiled = UiValue::ReadBool(value);
            } else if (key == L"hsl") {
                info.hsl = UiValue::ReadBool(value);
            }
        }
        if (p >= n || text[p] != L' ') {
            break;
        }
        ++p;
    }
}

std::wstring LoadType(const UiDrawInfo& info)
{
    // Resources report their restype, colours the fixed kColorType, and every other kind an empty
    // type.
    switch (info.kind) {
    case UiDrawInfo::Kind::Resource:
        return info.resType;
    case UiDrawInfo::Kind::Color:
        return kColorType;
    default:
        return {};
    }
}

uint32_t PremultiplyArgb(uint32_t argb)
{
    // Opaque pixels are returned unchanged. Otherwise each colour channel is scaled by alpha/255
    // with truncation, so 0x80FF0000 becomes 0x80800000.
    const uint32_t a = argb >> 24;
    if (a == 255) {
        return argb;
    }
    const uint32_t r = ((argb >> 16) & 0xFF) * a / 255;
    const uint32_t g = ((argb >> 8) & 0xFF) * a / 255;
    const uint32_t b = (argb & 0xFF) * a / 255;
    return (a << 24) | (r << 16) | (g << 8) | b;
}

uint32_t ColorFromName(std::wstring_view name)
{
    // One leading '#' is dropped before the rest is read as hex.
    if (!name.empty() && name.front() == L'#') {
        name.remove_prefix(1);
    }
    return UiValue::ReadHex(name);
}

// Returns false without touching the outputs when the bytes are refused or cannot be decoded. On
// success it sets width, height, pixels and hasAlpha, which is true when any pixel is translucent
// or masked.
bool Decode(const uint8_t* bytes, size_t size, bool hasMask, uint32_t mask, int& width, int& height,
            std::vector<uint32_t>& pixels, bool& hasAlpha)
{
    // stb_image takes an int length, so larger buffers are refused, as are null and empty ones.
    if (bytes == nullptr || size == 0 || size > static_cast<size_t>(INT_MAX)) {
        return false;
    }
    int w = 0;
    int h = 0;
    int channels = 0;
    // Four channels are requested whatever the file holds, so every pixel read below is four
    // bytes.
    stbi_uc* rgba = stbi_load_from_memory(bytes, static_cast<int>(size), &w, &h, &channels, 4);
    if (rgba == nullptr) {
        return false;
    }
    width = w;
    height = h;
    hasAlpha = false;
    // The product of the dimensions is taken in size_t, not int.
    const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
    pixels.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t r = rgba[i * 4 + 0];
        const uint32_t g = rgba[i * 4 + 1];
        const uint32_t b = rgba[i * 4 + 2];
        const uint32_t a = rgba[i * 4 + 3];
        uint32_t value = (a << 24) | (r << 16) | (g << 8) | b;
        if (a < 255) {
            value = PremultiplyArgb(value);
            hasAlpha = true;
        }
        // The mask is compared with the final ARGB value, alpha included, and a matching pixel
        // becomes a fully transparent zero.
        if (hasMask && value == mask) {
            value = 0;
            hasAlpha = true;
        }
        pixels[i] = value;
    }
    stbi_image_free(rgba);
    return true;
}

namespace {

void AddPart(std::vector<Part>& parts, const UiRect& dest, const UiRect& source, const UiRect& paint)
{
    // Parts empty on either side, or wholly outside the paint rectangle, are dropped, so callers
    // get only drawable pieces.
    if (dest.IsEmpty() || source.IsEmpty() || !dest.Meets(paint)) {
        return;
    }
    parts.push_back({dest, source});
}

// First tile index whose span [origin + k*tile, origin + (k+1)*tile) can meet
// from; tiles before it are skipped without being visited.
int64_t FirstTile(int64_t origin, int64_t from, int64_t tile)
{
    // For origin 10, from 75 and tile 20 this gives (75 - 10) / 20 = 3, the tile spanning 70..90.
    // tile must be positive.
    return from > origin ? (from - origin) / tile : 0;
}

}  // namespace

// Splits a draw of source into dest as parts clipped to paint: the centre (stretched or tiled
// unless hole is set), up to four corners and four edges. Each part pairs a destination rectangle
// with the source rectangle scaled into it.
std::vector<Part> NineSlice(const UiRect& dest, const UiRect& paint, UiRect source, UiRect corners, SliceStyle style,
                            int imageWidth, int imageHeight, const UiRect* destCorners)
{
    const bool hole = style.hole;
    const bool xtiled = style.xtiled;
    const bool ytiled = style.ytiled;
    std::vector<Part> parts;
    // The source is clamped into the image, with right and bottom never below left and top, so a
    // source off the image ends up empty and yields no parts.
    source.left = std::clamp(source.left, 0, std::max(0, imageWidth));
    source.top = std::clamp(source.top, 0, std::max(0, imageHeight));
    source.right = std::clamp(source.right, source.left, std::max(source.left, imageWidth));
    source.bottom = std::clamp(source.bottom, source.top, std::max(source.top, imageHeight));
    if (source.IsEmpty() || dest.IsEmpty() || !dest.Meets(paint)) {
        return parts;
    }
    const int32_t sw = source.Width();
    const int32_t sh = source.Height();
    // Corners are clamped so that opposite ones fit in the source together: with width 10 and left
    // and right corners of 6, l is 6 and r becomes 4.
    const int32_t l = std::clamp(corners.left, 0, sw);
    const int32_t r = std::clamp(corners.right, 0, sw - l);
    const int32_t t = std::clamp(corners.top, 0, sh);
    const int32_t b = std::clamp(corners.bottom, 0, sh - t);

    int32_t dl = l;
    int32_t dr = r;
    int32_t dt = t;
    int32_t db = b;
    if (destCorners) {
        // A corner the source lacks stays absent in the destination too.
        const int32_t dw = dest.Width();
        const int32_t dh = dest.Height();
        // destCorners only resizes the corners in the destination, again clamped so that opposite
        // ones fit in dest.
        dl = l > 0 ? std::clamp(destCorners->left, 0, dw) : 0;
        dr = r > 0 ? std::clamp(destCorners->right, 0, dw - dl) : 0;
        dt = t > 0 ? std::clamp(destCorners->top, 0, dh) : 0;
        db = b > 0 ? std::clamp(destCorners->bottom, 0, dh - dt) : 0;
    }
    // dc and sc are the centre rectangles left once the corners are taken off.
    const UiRect dc{UiAdd(dest.left, dl), UiAdd(dest.top, dt), UiSub(dest.right, dr), UiSub(dest.bottom, db)};
    const UiRect sc{source.left + l, source.top + t, source.right - r, source.bottom - b};

    if (!hole && !dc.IsEmpty() && !sc.IsEmpty() && dc.Meets(paint)) {
        if (!xtiled && !ytiled) {
            AddPart(parts, dc, sc, paint);
        } else {
            // On a tiled axis a tile is one source-centre length; on an untiled axis it is the
            // whole centre, so a single tile spans it.
            const int64_t tileW = xtiled ? sc.Width() : dc.Width();
            const int64_t tileH = ytiled ? sc.Height() : dc.Height();
            const int64_t xEnd = std::min<int64_t>(dc.right, paint.right);
            const int64_t yEnd = std::min<int64_t>(dc.bottom, paint.bottom);
            for (int64_t ky = ytiled ? FirstTile(dc.top, paint.top, tileH) : 0;; ++ky) {
                const int64_t y = dc.top + ky * tileH;
                if (y >= yEnd) {
                    break;
                }
                // The last row and column are cut short rather than squeezed, since the source is
                // cropped to the same w or h.
                const int64_t h = std::min<int64_t>(tileH, dc.bottom - y);
                for (int64_t kx = xtiled ? FirstTile(dc.left, paint.left, tileW) : 0;; ++kx) {
                    const int64_t x = dc.left + kx * tileW;
                    if (x >= xEnd) {
                        break;
                    }
                    const int64_t w = std::min<int64_t>(tileW, dc.right - x);
                    const UiRect d{UiSaturate(x), UiSaturate(y), UiSaturate(x + w), UiSaturate(y + h)};
                    const UiRect s{sc.left, sc.top, xtiled ? UiSaturate(sc.left + w) : sc.right,
                                   ytiled ? UiSaturate(sc.top + h) : sc.bottom};
                    AddPart(parts, d, s, paint);
                    // An untiled axis runs once. The tiled loops stop at the end of the centre or
                    // of the paint rectangle, whichever comes first.
                    if (!xtiled) {
                        break;
                    }
                }
                if (!ytiled) {
                    break;
                }
            }
        }
    }
    // Corners at their own size, then the edges stretched between them.
    if (l > 0 && t > 0) {
        AddPart(parts, {dest.left, dest.top, dc.left, dc.top}, {source.left, source.top, sc.left, sc.top}, paint);
    }
    if (r > 0 && t > 0) {
        AddPart(parts, {dc.right, dest.top, dest.right, dc.top}, {sc.right, source.top, source.right, sc.top}, paint);
    }
    if (l > 0 && b > 0) {
        AddPart(parts, {dest.left, dc.bottom, dc.left, dest.bottom}, {source.left, sc.bottom, sc.left, source.bottom},
                paint);
    }
    if (r > 0 && b > 0) {
        AddPart(parts, {dc.right, dc.bottom, dest.right, dest.bottom},
                {sc.right, sc.bottom, source.right, source.bottom}, paint);
    }
    // Edges span between the centre's edges, so the top and bottom edges stretch to dc's width and
    // the left and right edges to its height.
    if (t > 0) {
        AddPart(parts, {dc.left, dest.top, dc.right, dc.top}, {sc.left, source.top, sc.right, sc.top}, paint);
    }
    if (b > 0) {
        AddPart(parts, {dc.left, dc.bottom, dc.right, dest.bottom}, {sc.left, sc.bottom, sc.right, source.bottom},
                paint);
    }
    if (l > 0) {
        AddPart(parts, {dest.left, dc.top, dc.left, dc.bottom}, {source.left, sc.top, sc.left, sc.bottom}, paint);
    }
    if (r > 0) {
        AddPart(parts, {dc.right, dc.top, dest.right, dc.bottom}, {sc.right, sc.top, source.right, sc.bottom}, paint);
    }
    return parts;
}

// Turns are taken modulo 4, negatives included, and each is a clockwise quarter turn on screen.
// For 1 and 3 the result is height pixels wide and width tall: a one-wide column of A over B,
// turned once, reads B, A from left to right. Negative sizes count as 0 and give an empty result.
std::vector<uint32_t> TurnPixels(const uint32_t* pixels, int width, int height, int quarterTurns)
{
    const size_t w = static_cast<size_t>(std::max(0, width));
    const size_t h = static_cast<size_t>(std::max(0, height));
    std::vector<uint32_t> turned(w * h);
    const int turns = (quarterTurns % 4 + 4) % 4;
    for (size_t y = 0; y < h; ++y) {
        for (size_t x = 0; x < w; ++x) {
            const uint32_t pixel = pixels[y * w + x];
            switch (turns) {
            case 1:  // the left column becomes the top row
                turned[x * h + (h - 1 - y)] = pixel;
                break;
            case 2:
                turned[(h - 1 - y) * w + (w - 1 - x)] = pixel;
                break;
            case 3:
                turned[(w - 1 - x) * h + y] = pixel;
                break;
            default:
                turned[y * w + x] = pixel;
                break;
            }
        }
    }
    return turned;
}

// A zero dest means the whole control. Otherwise dest is an offset from the control's top-left,
// with right and bottom capped at the control's edges: control {100,50,300,150} with dest
// {10,10,500,40} gives {110,60,300,90}.
UiRect DestinationIn(const UiRect& control, const UiRect& dest)
{
    if (dest.IsZero()) {
        return control;
    }
    return {UiAdd(control.left, dest.left), UiAdd(control.top, dest.top),
            std::min(UiAdd(control.left, dest.right), control.right),
            std::min(UiAdd(control.top, dest.bottom), control.bottom)};
}

namespace {

// Calls op with a destination index and a source index for each pixel of dest inside both clip and
// the buffer, choosing the source pixel by nearest-neighbour scaling. Pixels whose source falls
// outside the image are skipped.
template <typename Op>
void ForEachMappedPixel(int dstWidth, int dstHeight, const UiRect& dest, const UiRect& clip, int srcWidth,
                        int srcHeight, const UiRect& source, Op op)
{
    if (dest.IsEmpty() || source.IsEmpty() || dstWidth <= 0 || dstHeight <= 0 || srcWidth <= 0 || srcHeight <= 0) {
        return;
    }
    const UiRect area = dest.Intersect(clip).Intersect({0, 0, dstWidth, dstHeight});
    const UiRect readable = source.Intersect({0, 0, srcWidth, srcHeight});
    if (area.IsEmpty() || readable.IsEmpty()) {
        return;
    }
    // The true extents: a destination across the whole range is wider than
    // the saturated width says.
    const int64_t dw = static_cast<int64_t>(dest.right) - dest.left;
    const int64_t dh = static_cast<int64_t>(dest.bottom) - dest.top;
    const int64_t sw = static_cast<int64_t>(source.right) - source.left;
    const int64_t sh = static_cast<int64_t>(source.bottom) - source.top;
    for (int32_t y = area.top; y < area.bottom; ++y) {
        // Source rows scale with truncation: a 20-row dest fed from 10 source rows reads source
        // row 2 at dest offset 5.
        const int64_t sy = source.top + (static_cast<int64_t>(y) - dest.top) * sh / dh;
        if (sy < readable.top || sy >= readable.bottom) {
            continue;
        }
        for (int32_t x = area.left; x < area.right; ++x) {
            const int64_t sx = source.left + (static_cast<int64_t>(x) - dest.left) * sw / dw;
            if (sx < readable.left || sx >= readable.right) {
                continue;
            }
            op(static_cast<size_t>(y) * static_cast<size_t>(dstWidth) + static_cast<size_t>(x),
               static_cast<size_t>(sy) * static_cast<size_t>(srcWidth) + static_cast<size_t>(sx));
        }
    }
}

}  // namespace

// Blends a premultiplied source over dst with an extra fade. Each channel, alpha included, gets
// src*fade/255 plus dst weighted by 255 minus the faded alpha, rounded and capped at 255. Source
// 0x80800000 at fade 255 over 0xFF0000FF gives 0xFF80007F.
void SoftwareBlend(uint32_t* dst, int dstWidth, int dstHeight, const UiRect& dest, const UiRect& clip,
                   const uint32_t* src, int srcWidth, int srcHeight, const UiRect& source, uint8_t fade)
{
    ForEachMappedPixel(dstWidth, dstHeight, dest, clip, srcWidth, srcHeight, source, [&](size_t di, size_t si) {
        const uint32_t s = src[si];
        const uint32_t d = dst[di];
        // The source is premultiplied: its colour already carries its alpha.
        const uint32_t a = (s >> 24) * fade / 255;
        uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const uint32_t sc = (s >> shift) & 0xFF;
            const uint32_t dc = (d >> shift) & 0xFF;
            const uint32_t v = std::min<uint32_t>(255, sc * fade / 255 + (dc * (255 - a) + 127) / 255);
            out |= v << shift;
        }
        dst[di] = out;
    });
}

// Overwrites without blending, through the same mapping and clipping as SoftwareBlend.
void SoftwareCopy(uint32_t* dst, int dstWidth, int dstHeight, const UiRect& dest, const UiRect& clip,
                  const uint32_t* src, int srcWidth, int srcHeight, const UiRect& source)
{
    ForEachMappedPixel(dstWidth, dstHeight, dest, clip, srcWidth, srcHeight, source,
                       [&](size_t di, size_t si) { dst[di] = src[si]; });
}

namespace {

// Lightness is the mean of the largest and smallest channel. Hue comes out in degrees from 0 up to
// 360, and is 0 for greys.
void RgbToHsl(double r, double g, double b, double& h, double& s, double& l)
{
    const double mx = std::max({r, g, b});
    const double mn = std::min({r, g, b});
    l = (mx + mn) / 2;
    if (mx == mn) {
        h = 0;
        s = 0;
        return;
    }
    const double d = mx - mn;
    s = l > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
    if (mx == r) {
        h = (g - b) / d + (g < b ? 6 : 0);
    } else if (mx == g) {
        h = (b - r) / d + 2;
    } else {
        h = (r - g) / d + 4;
    }
    h *= 60;
}

// t is wrapped once into 0..1, then the piecewise ramp of the usual HSL-to-RGB conversion is
// applied.
double HueToRgb(double p, double q, double t)
{
    if (t < 0) {
        t += 1;
    }
    if (t > 1) {
        t -= 1;
    }
    if (t < 1.0 / 6) {
        return p + (q - p) * 6 * t;
    }
    if (t < 0.5) {
        return q;
    }
    if (t < 2.0 / 3) {
        return p + (q - p) * (2.0 / 3 - t) * 6;
    }
    return p;
}

uint32_t AdjustRgb(uint32_t rgb, int hue, int saturation, int lightness)
{
    double h = 0;
    double s = 0;
    double l = 0;
    RgbToHsl(((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, h, s, l);
    // Hue 180 means no change, so hue 240 turns the colour by 60 degrees; the result is wrapped
    // into the range above 0 up to 360.
    h += hue - 180;
    while (h <= 0) {
        h += 360;
    }
    while (h > 360) {
        h -= 360;
    }
    // Saturation and lightness are percentages of the current values: 100 leaves them alone and 50
    // halves them.
    s = std::clamp(s * saturation / 100.0, 0.0, 1.0);
    l = std::clamp(l * lightness / 100.0, 0.0, 1.0);
    double r = l;
    double g = l;
    double b = l;
    // At saturation 0 the colour is the grey r = g = b = l.
    if (s > 0) {
        const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
        const double p = 2 * l - q;
        const double hn = h / 360.0;
        r = HueToRgb(p, q, hn + 1.0 / 3);
        g = HueToRgb(p, q, hn);
        b = HueToRgb(p, q, hn - 1.0 / 3);
    }
    auto byte = [](double v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    return (byte(r) << 16) | (byte(g) << 8) | byte(b);
}

}  // namespace

uint32_t AdjustColorHsl(uint32_t argb, int hue, int saturation, int lightness)
{
    // The neutral triple 180, 100, 100 returns the input untouched, so no rounding drift creeps
    // in. The alpha byte is kept in both paths.
    if (hue == 180 && saturation == 100 && lightness == 100) {
        return argb;
    }
    return (argb & 0xFF000000u) | AdjustRgb(argb & 0xFFFFFF, hue, saturation, lightness);
}

void AdjustPixelsHsl(const uint32_t* in, uint32_t* out, size_t count, int hue, int saturation, int lightness)
{
    for (size_t i = 0; i < count; ++i) {
        const uint32_t p = in[i];
        const uint32_t a = p >> 24;
        // Fully transparent pixels and the neutral setting copy straight through; a == 0 would
        // also divide by zero below.
        if (a == 0 || (hue == 180 && saturation == 100 && lightness == 100)) {
            out[i] = p;
            continue;
        }
        // Adjust the straight colour, then premultiply again.
        uint32_t straight = p & 0xFFFFFF;
        if (a < 255) {
            // Dividing by alpha undoes the premultiplication: a red of 64 at alpha 128 becomes
            // 64*255/128 = 127, capped at 255.
            const uint32_t r = std::min<uint32_t>(255, ((p >> 16) & 0xFF) * 255 / a);
            const uint32_t g = std::min<uint32_t>(255, ((p >> 8) & 0xFF) * 255 / a);
            const uint32_t b = std::min<uint32_t>(255, (p & 0xFF) * 255 / a);
            straight = (r << 16) | (g << 8) | b;
        }
        out[i] = PremultiplyArgb((a << 24) | AdjustRgb(straight, hue, saturation, lightness));
    }
}

// Picks the largest power of two not above steps, kept between 2 and 64: 10 gives 8, 1 gives 2 and
// 100 gives 64. The floor of 2 keeps n - 1 nonzero where GradientBands divides by it.
int BandCount(int steps)
{
    int shift = 6;
    if (steps < 4) {
        shift = 1;
    } else if (steps < 8) {
        shift = 2;
    } else if (steps < 16) {
        shift = 3;
    } else if (steps < 32) {
        shift = 4;
    } else if (steps < 64) {
        shift = 5;
    }
    return 1 << shift;
}

std::vector<Band> GradientBands(const UiRect& rect, uint32_t argb1, uint32_t argb2, bool vertical, int steps)
{
    std::vector<Band> bands;
    if (rect.IsEmpty()) {
        return bands;
    }
    const int n = BandCount(steps);
    const int64_t extent = vertical ? rect.Height() : rect.Width();
    const int64_t origin = vertical ? rect.top : rect.left;
    for (int i = 0; i < n; ++i) {
        // Band edges are origin + extent*i/n, computed in 64 bits, so band sizes differ by at most
        // one pixel. When extent is under n, some bands come out empty and are skipped.
        const int32_t from = UiSaturate(origin + extent * i / n);
        const int32_t to = UiSaturate(origin + extent * (i + 1) / n);
        if (to <= from) {
            continue;
        }
        uint32_t rgb = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            const uint32_t c1 = (argb1 >> shift) & 0xFF;
            const uint32_t c2 = (argb2 >> shift) & 0xFF;
            // Each channel steps linearly from the first colour at band 0 to the second at band n
            // - 1: with 4 bands from 0 to 255 a channel reads 0, 85, 170, 255. Only the low 24
            // bits are mixed, so the band colour carries no alpha.
            rgb |=
                ((c1 * static_cast<uint32_t>(n - 1 - i) + c2 * static_cast<uint32_t>(i)) / static_cast<uint32_t>(n - 1))
                << shift;
        }
        UiRect band = rect;
        if (vertical) {
            band.top = from;
            band.bottom = to;
        } else {
            band.left = from;
            band.right = to;
        }
        bands.push_back({band, rgb});
    }
    return bands;
}

}  // namespace UiImageOps
