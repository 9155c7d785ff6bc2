/*
 * Loads images into 32-bit top-down DIB sections and paints them, along with colours, gradients,
 * lines, text and clip regions, onto a GDI device context. Image painting goes from a description
 * (PaintImageDesc) to an optional cached, pre-stretched picture (PaintComposed) or straight to
 * PaintImagePart, which cuts the image into parts and blits, stretches or alpha-blends each one,
 * falling back to a software blend. Each thread has its own innermost UiPaintPass pointer and its
 * own memory context for reading images. Inside a pass, fonts and source bitmaps stay selected
 * across draws. When the outermost pass on that thread ends, the original font is put back and the
 * source context is emptied. Bitmaps are freed through ReleaseBitmap, which first deselects them
 * from that context.
 */
#include "toolkit/render/ui_render_win32.h"

#include <atomic>
#include <cwctype>
#include <iterator>

#include "toolkit/core/ui_scale.h"
#include "toolkit/core/ui_values.h"
#include "toolkit/markup/skin_context_win32.h"
#include "utils/file_system.h"
#include "utils/resource_bytes_win32.h"

namespace {

// The whole file by its wide path; false when it cannot be opened or read.
bool ReadWholeFile(const std::wstring& name, std::vector<uint8_t>& bytes)
{
    // Cleared first because the callback only appends each piece it is given; when the read fails,
    // any pieces already read stay in bytes, and the caller discards them.
    bytes.clear();
    return Utils::ReadFileInPieces(
        name, [&bytes](const unsigned char* data, size_t size) { bytes.insert(bytes.end(), data, data + size); });
}

// gdi32's own blend and gradient, which msimg32's only pass on to: the first
// paint does not wait for msimg32 to be loaded.
const UiGdiFunctions g_system{.alphaBlend = ::GdiAlphaBlend, .gradientFill = ::GdiGradientFill};
// Null means g_system is used. The table is held by pointer, so whatever OverrideSystemFunctions
// is given must outlive every paint that reads it. It is atomic so it can be swapped while another
// thread paints.
std::atomic<const UiGdiFunctions*> g_override{nullptr};
// Counts each decode attempt in LoadUiImage, including ones that then fail; DecodeCount reads it.
std::atomic<long> g_decodes{0};

// The innermost painting pass of this thread.
thread_local UiPaintPass* t_pass = nullptr;

// The memory context draws read images from, one per thread: a context made
// and deleted for every image was a good share of a repaint. Within a pass the
// image drawn last stays selected, so a run of controls with the same image
// selects it once; outside one (and when the thread's passes end) it goes back
// out, so its owner may free it at any time.
class SourceDc {
public:
    // Registering in the constructor and clearing in the destructor lets Existing answer without
    // creating a context, and it returns null once the thread's instance has been destroyed.
    SourceDc() { t_source = this; }
    SourceDc(const SourceDc&) = delete;
    SourceDc& operator=(const SourceDc&) = delete;
    ~SourceDc() { t_source = nullptr; }

    static SourceDc& Get()
    {
        // Made on first use, so a thread that never draws an image never creates a memory context.
        thread_local SourceDc source;
        return source;
    }
    // This thread's, if it made one (safe while threads end).
    static SourceDc* Existing() { return t_source; }

    // The bitmap is selected only when it differs from the current one, so several draws of the
    // same image in a row return the same context without selecting again.
    HDC Select(HBITMAP bitmap)
    {
        if (m_Selected != bitmap) {
            m_Dc.Select(bitmap);
            m_Selected = bitmap;
        }
        return m_Dc.get();
    }
    void Clear()
    {
        if (m_Selected) {
            m_Dc.Deselect();
            m_Selected = nullptr;
        }
    }
    // A null handle never matches, so releasing a null handle leaves the selection alone.
    bool Holds(HBITMAP bitmap) const { return bitmap && m_Selected == bitmap; }

private:
    static thread_local SourceDc* t_source;
    UiMemoryDc m_Dc{nullptr};
    HBITMAP m_Selected = nullptr;
};

thread_local SourceDc* SourceDc::t_source = nullptr;

// An image selected for one draw.
class ImageSource {
public:
    // Every draw goes through the thread's single SourceDc; the handle returned stays valid only
    // while that thread's source context exists.
    explicit ImageSource(HBITMAP bitmap) : m_Dc(SourceDc::Get().Select(bitmap)) {}
    ImageSource(const ImageSource&) = delete;
    ImageSource& operator=(const ImageSource&) = delete;
    ~ImageSource()
    {
        // Outside a pass, the bitmap is deselected as soon as the draw ends. Inside one, it stays
        // selected until another image replaces it, ReleaseBitmap clears it, or the outermost pass
        // ends.
        if (!t_pass) {
            SourceDc::Get().Clear();
        }
    }
    HDC get() const { return m_Dc; }

private:
    HDC m_Dc;
};

// The release function of the bitmaps images own: an owner takes it back. A
// bitmap still selected for drawing cannot be deleted, so it leaves this
// thread's source context first. (An image's last owner goes on the thread
// that paints with it; no other thread's pass can hold it.)
void ReleaseBitmap(void* handle)
{
    const auto bitmap = static_cast<HBITMAP>(handle);
    // Only the calling thread's context is checked, because the deletion below would fail while
    // the bitmap is still selected there.
    if (SourceDc* source = SourceDc::Existing(); source && source->Holds(bitmap)) {
        source->Clear();
    }
    // A temporary wrapper takes the handle so that its reset deletes the bitmap.
    UiGdiBitmap(bitmap).reset();
}

// An image owning bitmap from now on.
std::unique_ptr<UiImage> ImageOwning(UiBitmap bitmap, bool hasAlpha)
{
    auto image = std::make_unique<UiImage>();
    // Pixels and size are read before Release, because Release goes through Free, which zeroes
    // them.
    image->pixels = bitmap.pixels;
    image->width = bitmap.width;
    image->height = bitmap.height;
    image->hasAlpha = hasAlpha;
    image->bitmap = UiBitmapHandle(bitmap.Release(), ReleaseBitmap);
    return image;
}

COLORREF Rgb(uint32_t argb)
{
    // The alpha byte is dropped; for example, 0x80FF8000 gives RGB(255, 128, 0).
    return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

UiRect ClipBox(HDC dc)
{
    RECT box{};
    // A clip box with nothing visible, or a failed call that leaves box zeroed, both give an empty
    // rectangle, so callers' intersections come out empty.
    if (GetClipBox(dc, &box) == NULLREGION) {
        return {};
    }
    return FromRECT(box);
}

// Coordinates the system's blits take without overflowing inside.
bool WithinGdiRange(const UiRect& r)
{
    // 1 << 26 is 67,108,864. Parts with any edge beyond this go to the software blend, and
    // composed pictures are skipped for them.
    constexpr int32_t kLimit = 1 << 26;
    return r.left >= -kLimit && r.top >= -kLimit && r.right <= kLimit && r.bottom <= kLimit;
}

// Copies the destination pixels of the visible area into a temporary DIB, blends the part into
// them in software with fade, and copies the result back.
void BlendPartInSoftware(HDC dc, const UiImage& image, const UiImageOps::Part& part, const UiRect& paint, uint8_t fade)
{
    // Only the pixels that are inside the part, the paint rectangle and the context's clip at once
    // are read back.
    const UiRect area = part.dest.Intersect(paint).Intersect(ClipBox(dc));
    if (area.IsEmpty()) {
        return;
    }
    UiBitmap tmp = UiBitmap::Create(area.Width(), area.Height());
    if (!tmp.bitmap) {
        return;
    }
    {
        UiMemoryDc mem(dc, tmp.bitmap);
        BitBlt(mem.get(), 0, 0, tmp.width, tmp.height, dc, area.left, area.top, SRCCOPY);
        // Flushes the pending BitBlt before the DIB's pixels are touched directly, so the blend
        // sees the copied pixels.
        GdiFlush();
        // The destination is shifted into the temporary bitmap's coordinates; for example, a part
        // starting at x 100 with area.left 120 starts at x -20.
        UiImageOps::SoftwareBlend(tmp.pixels, tmp.width, tmp.height, part.dest.Offset(-area.left, -area.top),
                                  {0, 0, tmp.width, tmp.height}, image.pixels, image.width, image.height, part.source,
                                  fade);
        BitBlt(dc, area.left, area.top, tmp.width, tmp.height, mem.get(), 0, 0, SRCCOPY);
    }
}

}  // namespace

// The cached metrics sit in the shared UiMadeFont, so every copy of a UiFontInfo measures at most
// once.
const TEXTMETRICW& UiFontInfo::Metrics() const
{
    // A single static zeroed value serves every font that has no owner or no handle.
    static const TEXTMETRICW none{};
    if (!owner || !font) {
        return none;
    }
    if (!owner->metrics) {
        const UiWindowDc screen = UiWindowDc::Screen();
        const UiSelection selected(screen.get(), font);
        // emplace() value-initialises the metrics to zeros before the call. If the call fails,
        // those zeros are cached and the font is not measured again.
        GetTextMetricsW(screen.get(), &owner->metrics.emplace());
    }
    return *owner->metrics;
}

UiBitmap UiBitmap::Create(int width, int height)
{
    UiBitmap out;
    // Non-positive sizes and sides over 16384 give an empty UiBitmap, with a null handle and zero
    // size.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
        return out;
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // The negative height makes row 0 the top row. At 32 bits per pixel rows need no padding, so
    // pixel (x, y) is pixels[y * width + x].
    info.bmiHeader.biHeight = -height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    out.bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (out.bitmap) {
        out.pixels = static_cast<uint32_t*>(bits);
        out.width = width;
        out.height = height;
    }
    return out;
}

// The current bitmap is freed through ReleaseBitmap before the other's fields are taken, and the
// other is left empty.
UiBitmap& UiBitmap::operator=(UiBitmap&& other) noexcept
{
    if (this != &other) {
        Free();
        bitmap = std::exchange(other.bitmap, nullptr);
        pixels = std::exchange(other.pixels, nullptr);
        width = std::exchange(other.width, 0);
        height = std::exchange(other.height, 0);
    }
    return *this;
}

void UiBitmap::Free()
{
    if (bitmap) {
        // Goes through ReleaseBitmap rather than deleting directly, so a bitmap still selected in
        // this thread's source context is deselected first.
        ReleaseBitmap(bitmap);  // a bitmap drawn from is still selected
    }
    bitmap = nullptr;
    pixels = nullptr;
    width = 0;
    height = 0;
}

HBITMAP UiBitmap::Release()
{
    // The handle is taken out before Free, so Free only zeroes the other fields and the caller
    // becomes the owner.
    HBITMAP out = std::exchange(bitmap, nullptr);
    Free();
    return out;
}

// A pass is inert when dc is null or when the current innermost pass uses the same dc. Only the
// first pass on a context restores its font and, as outermost, clears the source context. For
// example, pass A on dc1 and then B on dc1 leaves A innermost, while a later C on dc2 becomes
// innermost.
UiPaintPass::UiPaintPass(HDC dc) : m_Dc(dc), m_Outer(t_pass), m_Active(dc && !(t_pass && t_pass->m_Dc == dc))
{
    if (m_Active) {
        t_pass = this;
    }
}

UiPaintPass::~UiPaintPass()
{
    if (!m_Active) {
        return;
    }
    // The font the context had before the pass is put back before the pass unlinks itself.
    if (m_OriginalFont) {
        ::SelectObject(m_Dc, m_OriginalFont);
    }
    t_pass = m_Outer;
    // Only when the outermost pass ends is the image left selected in the source context
    // deselected.
    if (!t_pass) {
        if (SourceDc* source = SourceDc::Existing()) {
            source->Clear();
        }
    }
}

// Within an active pass on the same dc, the font stays selected after this object goes, so the
// next control using the same font selects nothing. Outside such a pass, m_Selection holds the
// font only as long as this object lives.
UiTextFont::UiTextFont(HDC dc, HFONT font)
{
    if (!dc || !font) {
        return;
    }
    UiPaintPass* pass = t_pass;
    if (pass && pass->m_Dc == dc) {
        // Most controls draw with the font the one before them used.
        if (::GetCurrentObject(dc, OBJ_FONT) != font) {
            HGDIOBJ previous = ::SelectObject(dc, font);
            // Only the first replaced font is kept, since that is the one the context had before
            // the pass began.
            if (!pass->m_OriginalFont) {
                pass->m_OriginalFont = previous;
            }
        }
        return;
    }
    m_Selection.emplace(dc, font);
}

UiClip::~UiClip()
{
    // Puts back the saved region, or removes clipping altogether when the context had none before.
    if (m_Dc) {
        SelectClipRgn(m_Dc, m_HadClip ? m_Saved.get() : nullptr);
    }
}

const UiGdiFunctions& CUIRender::SystemFunctions()
{
    // An installed override takes precedence over gdi32's functions.
    if (const UiGdiFunctions* o = g_override.load()) {
        return *o;
    }
    return g_system;
}

void CUIRender::OverrideSystemFunctions(const UiGdiFunctions* functions)
{
    g_override.store(functions);
}

long CUIRender::DecodeCount()
{
    return g_decodes.load();
}

// A colour type gives a 1x1 image of that colour. Otherwise the bytes come from a resource of the
// skin's module when type is non-empty, or from the skin's image reader when it has one. When
// neither finds anything, name is read as a file path, and the bytes are then decoded.
std::unique_ptr<UiImage> CUIRender::LoadUiImage(const std::wstring& name, const std::wstring& type, bool hasMask,
                                                uint32_t mask)
{
    int width = 0;
    int height = 0;
    bool hasAlpha = false;
    std::vector<uint32_t> pixels;
    if (type == UiImageOps::kColorType) {
        width = 1;
        height = 1;
        const uint32_t argb = UiImageOps::ColorFromName(name);
        pixels.assign(1, UiImageOps::PremultiplyArgb(argb));
        // Any alpha below 255 marks the image for blending rather than copying.
        hasAlpha = (argb >> 24) < 255;
    } else {
        std::vector<uint8_t> bytes;
        bool found = false;
        const UiSkinContext& skin = UiSkinContext::Current();
        if (!type.empty()) {
            const Utils::ResourceBytes resource = Utils::LoadResourceBytes(skin.instance, name.c_str(), type.c_str());
            // A resource that loads but has zero size counts as not found and falls through to the
            // file read.
            if (resource.data && resource.size) {
                bytes.assign(resource.data, resource.data + resource.size);
                found = true;
            }
        } else if (skin.imageReader) {
            // A reader that succeeds but yields no bytes also falls back to the file read.
            found = skin.imageReader(name, bytes) && !bytes.empty();
        }
        if (!found) {
            if (!ReadWholeFile(name, bytes)) {
                return nullptr;
            }
        }
        // The count goes up before decoding, so failed decodes are counted too.
        ++g_decodes;
        if (!UiImageOps::Decode(bytes.data(), bytes.size(), hasMask, mask, width, height, pixels, hasAlpha)) {
            return nullptr;
        }
    }
    UiBitmap bmp = UiBitmap::Create(width, height);
    if (!bmp.bitmap) {
        return nullptr;
    }
    std::copy(pixels.begin(), pixels.end(), bmp.pixels);
    return ImageOwning(std::move(bmp), hasAlpha);
}

std::unique_ptr<UiImage> CUIRender::TurnedImage(const UiImage& image, int quarterTurns)
{
    if (!image.pixels) {
        return nullptr;
    }
    // An odd number of quarter turns swaps the sides; for example, a 40x10 image turned once
    // becomes 10x40.
    const bool across = quarterTurns % 2 != 0;
    UiBitmap bmp = UiBitmap::Create(across ? image.height : image.width, across ? image.width : image.height);
    if (!bmp.bitmap) {
        return nullptr;
    }
    const std::vector<uint32_t> turned = UiImageOps::TurnPixels(image.pixels, image.width, image.height, quarterTurns);
    std::copy(turned.begin(), turned.end(), bmp.pixels);
    std::unique_ptr<UiImage> copy = ImageOwning(std::move(bmp), image.hasAlpha);
    // The scale is carried over so PaintImageDesc still converts the description's 100 % pixels
    // correctly. The revision starts fresh with the new image.
    copy->scale = image.scale;
    return copy;
}

// Returns false when there is no description or the image cannot be had; otherwise returns true,
// even when nothing was drawn. A null dc only loads the image.
bool CUIRender::PaintImageDesc(HDC dc, UiRenderHost* host, const UiRect& control, const UiRect& paint, UiDrawInfo& info)
{
    if (info.description.empty()) {
        return false;
    }
    // With no host there is nothing to load from, and true is returned.
    if (!host) {
        return true;
    }
    if (!info.parsed) {
        UiImageOps::ParseDescription(info);
    }
    // The image is chosen for the host's scale; a window moved to a display
    // of another scale chooses again.
    const int dpi = host->GetDpi();
    // A change of dpi drops the loaded image, the composed picture and the failed-load flag, so
    // the image is chosen again at the new scale.
    if (info.dpi != dpi) {
        info.dpi = dpi;
        info.image.reset();
        info.tried = false;
        info.composed.reset();
        info.composedFrom.reset();
    }
    if (!info.image) {
        // tried stops a failing image from being loaded again on every paint until the dpi
        // changes.
        if (info.tried) {
            return false;
        }
        info.tried = true;
        info.image =
            host->GetImageEx(info.name, UiImageOps::LoadType(info), info.hasMask, info.mask, info.hsl, info.turns);
        if (!info.image) {
            return false;
        }
    }
    if (!dc) {
        return true;
    }
    // The description's source and corners are in the pixels of the image at
    // 100 %, its destination in the window's 100 % units.
    const UiImage& image = *info.image;
    // Converts the image's scale percentage into dots per inch, with kBaseDpi as 100 %; a scale of
    // 200 gives twice kBaseDpi.
    const int imageDpi = image.scale * UiScale::kBaseDpi / 100;
    // A zero source means the whole image. Either way, the right and bottom edges are then clamped
    // to the image's size.
    UiRect source = info.source.IsZero() ? UiRect{0, 0, image.width, image.height} : UiScale::Px(info.source, imageDpi);
    source.right = std::min(source.right, image.width);
    source.bottom = std::min(source.bottom, image.height);
    const UiRect corners = UiScale::Px(info.corner, imageDpi);
    const UiRect destCorners = UiScale::Px(info.corner, dpi);
    // destInPixels means the destination is already in pixels and is not scaled to the window's
    // dpi.
    const UiRect dest = UiImageOps::DestinationIn(control, info.destInPixels ? info.dest : UiScale::Px(info.dest, dpi));
    if (!dest.Meets(control) || !dest.Meets(paint)) {
        return true;
    }
    // The cached composed picture is tried first; only when it is not used is the image drawn part
    // by part here.
    if (!PaintComposed(dc, info, dest, paint, source, corners, destCorners)) {
        PaintImagePart(dc, image, dest, paint, source, corners, {.hasAlpha = image.hasAlpha, .fade = info.fade},
                       UiImageOps::SliceStyleOf(info), &destCorners);
    }
    return true;
}

// Draws the sliced or stretched image once into a picture the size of dest and keeps it on info.
// Later repaints then draw that picture as a single unscaled part, cut to the paint rectangle.
bool CUIRender::PaintComposed(HDC dc, UiDrawInfo& info, const UiRect& dest, const UiRect& paint, const UiRect& source,
                              const UiRect& corners, const UiRect& destCorners)
{
    // Worth it where the drawing is cut up or stretched, up to 1 MiB a
    // picture; a plain copy is one blit already.
    constexpr int64_t kMaxPixels = 512 * 512;
    const UiImage& image = *info.image;
    const bool blend = image.hasAlpha || info.fade < 255;
    const bool sliced = !corners.IsZero() || info.xtiled || info.ytiled || dest.Width() != source.Width() ||
                        dest.Height() != source.Height();
    // A plain copy, an empty source, a picture over the limit, or coordinates beyond the system's
    // range all draw directly instead.
    if (!sliced || source.IsEmpty() || static_cast<int64_t>(dest.Width()) * dest.Height() > kMaxPixels ||
        !WithinGdiRange(dest)) {
        return false;
    }
    // Without the system's blend the pieces go through software anyway; an
    // opaque picture with a hole would cover what shows through it.
    if ((blend && !SystemFunctions().alphaBlend) || (!blend && info.hole)) {
        return false;
    }
    const UiRect local{0, 0, dest.Width(), dest.Height()};
    // Rebuilt when there is no picture yet, when the image object was replaced, when the image's
    // revision moved (an HSL change), or when dest's size changed, for example after a resize.
    if (!info.composed || info.composedFrom != info.image || info.composedRevision != image.revision ||
        info.composed->width != local.right || info.composed->height != local.bottom) {
        info.composed.reset();
        UiBitmap picture = UiBitmap::Create(local.right, local.bottom);
        if (!picture.bitmap) {
            return false;
        }
        // Starts as transparent black so the blended pieces land on zero alpha.
        std::fill(picture.pixels, picture.pixels + static_cast<size_t>(local.right) * local.bottom, 0u);
        {
            // The pieces drawn as they would be onto the window, onto nothing:
            // blended onto transparent black, each comes out exactly as the
            // system stretched it.
            UiMemoryDc mem(nullptr, picture.bitmap);
            // fade is left out here and applied when the picture is drawn, so changing fade does
            // not force a rebuild.
            PaintImagePart(mem.get(), image, local, local, source, corners, {.hasAlpha = blend},
                           UiImageOps::SliceStyleOf(info), &destCorners);
            GdiFlush();
        }
        info.composed = ImageOwning(std::move(picture), blend);
        info.composedFrom = info.image;
        info.composedRevision = image.revision;
    }
    // Empty corners make the whole picture one unscaled part.
    PaintImagePart(dc, *info.composed, dest, paint, local, {}, {.hasAlpha = blend, .fade = info.fade});
    return true;
}

// NineSlice turns dest and source into parts. Each part is then blended, copied or stretched;
// without the system's blend, every blended part goes through software.
void CUIRender::PaintImagePart(HDC dc, const UiImage& image, const UiRect& dest, const UiRect& paint,
                               const UiRect& source, const UiRect& corners, ImageBlend blending,
                               UiImageOps::SliceStyle slices, const UiRect* destCorners)
{
    if (!dc || !image.bitmap) {
        return;
    }
    const uint8_t fade = blending.fade;
    const auto parts =
        UiImageOps::NineSlice(dest, paint, source, corners, slices, image.width, image.height, destCorners);
    if (parts.empty()) {
        return;
    }
    const bool blend = blending.hasAlpha || fade < 255;
    const UiGdiFunctions& fns = SystemFunctions();
    if (blend && !fns.alphaBlend) {
        for (const auto& part : parts) {
            BlendPartInSoftware(dc, image, part, paint, fade);
        }
        return;
    }
    // The image is selected once for all its parts.
    const ImageSource mem(static_cast<HBITMAP>(image.bitmap.get()));
    const bool plainCopy = corners.IsZero();
    for (auto p : parts) {
        // An unscaled part is cut to the paint rectangle first: the system
        // would otherwise blend all of it for the few pixels a repaint needs.
        if (p.dest.Width() == p.source.Width() && p.dest.Height() == p.source.Height()) {
            const UiRect cut = p.dest.Intersect(paint);
            if (cut.IsEmpty()) {
                continue;
            }
            // For example, dest {0,0,100,100} with source {10,10,110,110} and paint {50,0,200,40}
            // cuts to dest {50,0,100,40} and source {60,10,110,50}.
            p.source = UiRect{p.source.left + (cut.left - p.dest.left), p.source.top + (cut.top - p.dest.top),
                              p.source.left + (cut.right - p.dest.left), p.source.top + (cut.bottom - p.dest.top)};
            p.dest = cut;
        }
        // The system's stretching fails on coordinates this far out; the
        // software path maps just the pixels that show.
        if (!WithinGdiRange(p.dest)) {
            BlendPartInSoftware(dc, image, p, paint, fade);
            continue;
        }
        if (blend) {
            // fade is the constant alpha, applied on top of the per-pixel alpha.
            BLENDFUNCTION bf{AC_SRC_OVER, 0, fade, AC_SRC_ALPHA};
            fns.alphaBlend(dc, p.dest.left, p.dest.top, p.dest.Width(), p.dest.Height(), mem.get(), p.source.left,
                           p.source.top, p.source.Width(), p.source.Height(), bf);
        } else if (plainCopy && p.dest.Width() == p.source.Width() && p.dest.Height() == p.source.Height()) {
            BitBlt(dc, p.dest.left, p.dest.top, p.dest.Width(), p.dest.Height(), mem.get(), p.source.left, p.source.top,
                   SRCCOPY);
        } else {
            // COLORONCOLOR stretching is used, and the context's own mode is restored after the
            // blit.
            const int oldMode = SetStretchBltMode(dc, COLORONCOLOR);
            StretchBlt(dc, p.dest.left, p.dest.top, p.dest.Width(), p.dest.Height(), mem.get(), p.source.left,
                       p.source.top, p.source.Width(), p.source.Height(), SRCCOPY);
            SetStretchBltMode(dc, oldMode);
        }
    }
}

// Nothing is drawn for zero alpha or an empty rectangle. Opaque colours fill through ExtTextOutW
// with ETO_OPAQUE, which paints the rectangle in the background colour.
void CUIRender::PaintColor(HDC dc, const UiRect& rect, uint32_t argb)
{
    const uint32_t alpha = argb >> 24;
    if (alpha == 0 || rect.IsEmpty()) {
        return;
    }
    if (alpha == 255) {
        const RECT r = ToRECT(rect);
        SetBkColor(dc, Rgb(argb));
        ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
        return;
    }
    // A translucent colour becomes a 1x1 image that PaintImagePart stretches and blends over rect.
    UiBitmap one = UiBitmap::Create(1, 1);
    if (!one.bitmap) {
        return;
    }
    one.pixels[0] = UiImageOps::PremultiplyArgb(argb);
    UiImage image;
    // Given no release function, the image does not free the bitmap; `one` still owns it and frees
    // it after the draw.
    image.bitmap = UiBitmapHandle(one.bitmap, nullptr);
    image.pixels = one.pixels;
    image.width = 1;
    image.height = 1;
    image.hasAlpha = true;
    PaintImagePart(dc, image, rect, rect, {0, 0, 1, 1}, {}, {.hasAlpha = true});
}

namespace {

void DrawOpaqueGradient(HDC dc, const UiRect& rect, uint32_t c1, uint32_t c2, bool vertical, int steps)
{
    const UiGdiFunctions& fns = CUIRender::SystemFunctions();
    if (fns.gradientFill) {
        TRIVERTEX v[2] = {};
        v[0].x = rect.left;
        v[0].y = rect.top;
        // GDI's vertex channels are 16-bit, so each 8-bit channel is shifted up; for example, 0xFF
        // becomes 0xFF00.
        v[0].Red = static_cast<COLOR16>(((c1 >> 16) & 0xFF) << 8);
        v[0].Green = static_cast<COLOR16>(((c1 >> 8) & 0xFF) << 8);
        v[0].Blue = static_cast<COLOR16>((c1 & 0xFF) << 8);
        v[0].Alpha = 0xFF00;
        v[1].x = rect.right;
        v[1].y = rect.bottom;
        v[1].Red = static_cast<COLOR16>(((c2 >> 16) & 0xFF) << 8);
        v[1].Green = static_cast<COLOR16>(((c2 >> 8) & 0xFF) << 8);
        v[1].Blue = static_cast<COLOR16>((c2 & 0xFF) << 8);
        v[1].Alpha = 0xFF00;
        GRADIENT_RECT gr{0, 1};
        fns.gradientFill(dc, v, 2, &gr, 1, vertical ? GRADIENT_FILL_RECT_V : GRADIENT_FILL_RECT_H);
        return;
    }
    // Without a system gradient, the rectangle is filled as steps opaque bands.
    for (const auto& band : UiImageOps::GradientBands(rect, c1, c2, vertical, steps)) {
        CUIRender::PaintColor(dc, band.rect, 0xFF000000u | band.rgb);
    }
}

}  // namespace

void CUIRender::PaintGradient(HDC dc, const UiRect& rect, uint32_t argb1, uint32_t argb2, bool vertical, int steps)
{
    // The average of the two alphas applies to the whole gradient; for example, 0x80 and 0xFF give
    // (128 + 255) / 2 = 191.
    const uint32_t alpha = ((argb1 >> 24) + (argb2 >> 24)) / 2;
    if (alpha == 0 || rect.IsEmpty()) {
        return;
    }
    if (alpha == 255) {
        DrawOpaqueGradient(dc, rect, argb1, argb2, vertical, steps);
        return;
    }
    // Drawn opaque off-screen, then blended with the combined alpha.
    const UiRect visible = rect.Intersect(ClipBox(dc));
    if (visible.IsEmpty()) {
        return;
    }
    // The temporary bitmap covers the whole rectangle, so the bands line up with the full gradient
    // even though only the visible part is drawn.
    UiBitmap tmp = UiBitmap::Create(rect.Width(), rect.Height());
    if (!tmp.bitmap) {
        return;
    }
    {
        UiMemoryDc mem(dc, tmp.bitmap);
        DrawOpaqueGradient(mem.get(), {0, 0, tmp.width, tmp.height}, argb1, argb2, vertical, steps);
        GdiFlush();
    }
    // Every pixel's alpha is set to 255 so the image is opaque, and the combined alpha applies
    // only through fade.
    for (int i = 0; i < tmp.width * tmp.height; ++i) {
        tmp.pixels[i] |= 0xFF000000u;
    }
    UiImage image;
    image.bitmap = UiBitmapHandle(tmp.bitmap, nullptr);
    image.pixels = tmp.pixels;
    image.width = tmp.width;
    image.height = tmp.height;
    // Passing visible as the paint rectangle makes PaintImagePart cut the unscaled part down to
    // what can show.
    PaintImagePart(dc, image, rect, visible, {0, 0, tmp.width, tmp.height}, {},
                   {.hasAlpha = false, .fade = static_cast<uint8_t>(alpha)});
}

void CUIRender::PaintLine(HDC dc, const UiRect& rect, int width, uint32_t argb, int style)
{
    // rect holds the two end points of the line. The selection is destroyed before the pen, so the
    // pen is deselected before it is deleted.
    UiGdiPen pen(CreatePen(style, width, Rgb(argb)));
    UiSelection selected(dc, pen.get());
    MoveToEx(dc, rect.left, rect.top, nullptr);
    LineTo(dc, rect.right, rect.bottom);
}

void CUIRender::PaintRect(HDC dc, const UiRect& rect, int width, uint32_t argb, int style)
{
    // PS_INSIDEFRAME keeps the frame within rect, and the hollow brush leaves the interior
    // unpainted.
    UiGdiPen pen(CreatePen(style | PS_INSIDEFRAME, width, Rgb(argb)));
    UiSelection selectedPen(dc, pen.get());
    UiSelection selectedBrush(dc, GetStockObject(HOLLOW_BRUSH));
    Rectangle(dc, rect.left, rect.top, rect.right, rect.bottom);
}

void CUIRender::PaintRoundRect(HDC dc, const UiRect& rect, int width, int ellipseWidth, int ellipseHeight,
                               uint32_t argb, int style)
{
    UiGdiPen pen(CreatePen(style | PS_INSIDEFRAME, width, Rgb(argb)));
    UiSelection selectedPen(dc, pen.get());
    UiSelection selectedBrush(dc, GetStockObject(HOLLOW_BRUSH));
    RoundRect(dc, rect.left, rect.top, rect.right, rect.bottom, ellipseWidth, ellipseHeight);
}

void CUIRender::PaintText(HDC dc, UiRenderHost* host, UiRect& rect, const std::wstring& text, uint32_t argb, int font,
                          UINT style)
{
    if (!dc || !host) {
        return;
    }
    const std::wstring shown = UiStrings::ReplaceTokens(text);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, Rgb(argb));
    const UiTextFont selected(dc, host->GetFont(font));
    RECT r = ToRECT(rect);
    // DT_NOPREFIX is always added, so an ampersand is drawn as itself and underlines nothing.
    DrawTextW(dc, shown.c_str(), static_cast<int>(shown.size()), &r, style | DT_NOPREFIX);
    // With DT_CALCRECT nothing is drawn, and the measured rectangle is written back to the caller.
    if (style & DT_CALCRECT) {
        rect = FromRECT(r);
    }
}

UiSize CUIRender::MeasureText(HDC dc, UiRenderHost* host, const std::wstring& text, int font)
{
    if (!dc || !host) {
        return {};
    }
    const std::wstring shown = UiStrings::ReplaceTokens(text);
    const UiTextFont selected(dc, host->GetFont(font));
    SIZE size{};
    GetTextExtentPoint32W(dc, shown.c_str(), static_cast<int>(shown.size()), &size);
    return {size.cx, size.cy};
}

// The returned UiClip holds the context's previous clip region, and its destructor restores it, so
// the clip lasts only as long as that object.
UiClip CUIRender::ClipToRect(HDC dc, const UiRect& rect)
{
    UiClip clip(dc);
    clip.m_Saved.reset(CreateRectRgn(0, 0, 0, 0));
    // GetClipRgn returns 1 only when the context has a clip region; otherwise the saved region
    // goes unused.
    clip.m_HadClip = GetClipRgn(dc, clip.m_Saved.get()) == 1;
    // In logical units, as the rectangle is: no region of our own to make.
    IntersectClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);
    return clip;
}

UiClip CUIRender::ClipToRoundRect(HDC dc, const UiRect& rect, const UiRect& item, int width, int height)
{
    UiClip clip(dc);
    clip.m_Saved.reset(CreateRectRgn(0, 0, 0, 0));
    clip.m_HadClip = GetClipRgn(dc, clip.m_Saved.get()) == 1;
    UiGdiRegion rgn(CreateRectRgn(rect.left, rect.top, rect.right, rect.bottom));
    // One is added to the right and bottom so the rounded region reaches item's right and bottom
    // edges.
    UiGdiRegion round(CreateRoundRectRgn(item.left, item.top, item.right + 1, item.bottom + 1, width, height));
    CombineRgn(rgn.get(), rgn.get(), round.get(), RGN_AND);
    POINT origin{};
    GetViewportOrgEx(dc, &origin);
    // The region is built in logical coordinates and shifted by the viewport origin, because
    // ExtSelectClipRgn takes device coordinates.
    OffsetRgn(rgn.get(), origin.x, origin.y);
    ExtSelectClipRgn(dc, rgn.get(), RGN_AND);
    return clip;
}

void CUIRender::AdjustImageHsl(UiImage& image, int hue, int saturation, int lightness)
{
    if (!image.pixels) {
        return;
    }
    const size_t count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    // The unadjusted pixels are saved the first time, so each adjustment starts from them instead
    // of compounding on earlier ones.
    if (image.original.size() != count) {
        image.original.assign(image.pixels, image.pixels + count);
    }
    UiImageOps::AdjustPixelsHsl(image.original.data(), image.pixels, count, hue, saturation, lightness);
    // The new revision makes PaintComposed rebuild any composed picture made from this image.
    ++image.revision;
}
