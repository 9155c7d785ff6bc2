/*
 * Exercises CUIRender by drawing into 32-bit memory bitmaps and reading the pixels back. Canvas
 * pairs a UiBitmap with a memory context. The UiRender fixture writes source PNGs into a temporary
 * directory and draws image descriptions through a HostWindow's host. SystemFunctionsOff swaps in
 * a value-initialised UiGdiFunctions table while it lives. Many tests run their body twice, with
 * the system blend and gradient functions and inside a SystemFunctionsOff, and expect the same
 * pixels within a small tolerance.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "support/temp_dir.h"
#include "toolkit/core/ui_values.h"
#include "toolkit/host_window.h"
#include "toolkit/render/ui_render_win32.h"

namespace {

using ToolkitTest::HostWindow;
using ToolkitTest::WritePng;

// A 32-bit DIB with a memory DC to draw into and read back.
class Canvas {
public:
    Canvas(int w, int h, uint32_t fill = 0xFF000000u) : bmp_(UiBitmap::Create(w, h)), dc_(nullptr, bmp_.bitmap)
    {
        // The background is written straight into the bitmap's memory, so every pixel starts at a
        // known value; the default is opaque black.
        std::fill(bmp_.pixels, bmp_.pixels + w * h, fill);
    }
    HDC dc() const { return dc_.get(); }
    uint32_t At(int x, int y) const
    {
        // GDI may batch drawing calls; flushing first makes the memory hold what was drawn before
        // it is read.
        GdiFlush();
        // Masking drops the alpha byte so tests compare RGB alone, e.g. a pixel 0xFFFF0000 reads
        // as 0xFF0000.
        return bmp_.pixels[static_cast<size_t>(y) * bmp_.width + x] & 0xFFFFFF;
    }
    // The whole pixel, alpha included.
    uint32_t Argb(int x, int y) const
    {
        GdiFlush();
        return bmp_.pixels[static_cast<size_t>(y) * bmp_.width + x];
    }
    int Width() const { return bmp_.width; }
    int Height() const { return bmp_.height; }

private:
    UiBitmap bmp_;
    UiMemoryDc dc_;  // after the bitmap: ends first and gives it back
};

// Runs a test body with the system blend/gradient functions and without them.
class SystemFunctionsOff {
public:
    // While alive, CUIRender draws with this value-initialised table instead of the system
    // functions. The destructor always passes nullptr rather than any earlier override, so
    // instances must not overlap.
    SystemFunctionsOff() { CUIRender::OverrideSystemFunctions(&none_); }
    ~SystemFunctionsOff() { CUIRender::OverrideSystemFunctions(nullptr); }

private:
    UiGdiFunctions none_{};
};

bool Near(uint32_t a, uint32_t b, int tolerance)
{
    // Checks the three low bytes, blue, green and red, and ignores the top one. E.g. 0x808080 and
    // 0x7F8081 are near with tolerance 1.
    for (int shift = 0; shift < 24; shift += 8) {
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance) {
            return false;
        }
    }
    return true;
}

class UiRender : public ::testing::Test {
protected:
    std::wstring Png(const std::wstring& name, const std::vector<uint32_t>& pixels, int w, int h)
    {
        // Returns the written path, which tests splice into a file='...' description.
        return WritePng(dir_ / name, pixels.data(), w, h);
    }
    // The default paint rectangle is far larger than any canvas, so only the control and
    // destination limit the drawing.
    bool Draw(Canvas& canvas, const std::wstring& description, UiRect control, UiRect paint = {0, 0, 10000, 10000})
    {
        UiDrawInfo info(description);
        return CUIRender::PaintImageDesc(canvas.dc(), &window_.host, control, paint, info);
    }

    QuillonTest::TempDir dir_;
    HostWindow window_;
};

TEST_F(UiRender, DestinationIsRelativeToTheControlAndClamped)
{
    const std::wstring red = Png(L"red.png", std::vector<uint32_t>(16 * 16, 0xFFFF0000u), 16, 16);
    Canvas canvas(40, 40);
    // dest is relative to the control at 10,10: x 10..26 and y 11..27, with the right edge clamped
    // to the control's 20. So red spans columns 10..19 and rows 11..26.
    ASSERT_TRUE(Draw(canvas, L"file='" + red + L"' dest='0,1,16,17'", {10, 10, 20, 40}));
    EXPECT_EQ(canvas.At(10, 11), 0xFF0000u);
    EXPECT_EQ(canvas.At(19, 26), 0xFF0000u);
    EXPECT_EQ(canvas.At(10, 10), 0x000000u);  // one pixel below the top
    EXPECT_EQ(canvas.At(20, 11), 0x000000u);  // clamped to the control's right edge
    EXPECT_EQ(canvas.At(10, 27), 0x000000u);
}

TEST_F(UiRender, SourcePicksPartOfTheImage)
{
    // Quadrants: red, green / blue, white.
    std::vector<uint32_t> px(16);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            // The top two rows are red then green, the bottom two blue then white, two pixels each
            // way.
            px[y * 4 + x] = y < 2 ? (x < 2 ? 0xFFFF0000u : 0xFF00FF00u) : (x < 2 ? 0xFF0000FFu : 0xFFFFFFFFu);
        }
    }
    const std::wstring quad = Png(L"quad.png", px, 4, 4);
    Canvas canvas(8, 8);
    // Source 2,0,4,2 is the green top-right quadrant, stretched over the whole 8 by 8 control.
    ASSERT_TRUE(Draw(canvas, L"file='" + quad + L"' source='2,0,4,2'", {0, 0, 8, 8}));
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            ASSERT_EQ(canvas.At(x, y), 0x00FF00u) << x << "," << y;
        }
    }
    // A source beyond the image is clamped to it.
    Canvas clamped(4, 4);
    // The source is cut down to 2,2,4,4, the white quadrant, which then fills the control.
    ASSERT_TRUE(Draw(clamped, L"file='" + quad + L"' source='2,2,400,400'", {0, 0, 4, 4}));
    EXPECT_EQ(clamped.At(0, 0), 0xFFFFFFu);
    EXPECT_EQ(clamped.At(3, 3), 0xFFFFFFu);
}

TEST_F(UiRender, CornersStaySharpWhileTheCentreStretches)
{
    std::vector<uint32_t> px(100, 0xFF0000FFu);  // blue border
    for (int y = 2; y < 8; ++y) {
        for (int x = 2; x < 8; ++x) {
            px[y * 10 + x] = 0xFFFFFF00u;  // yellow centre
        }
    }
    const std::wstring nine = Png(L"nine.png", px, 10, 10);
    for (bool software : {false, true}) {
        std::unique_ptr<SystemFunctionsOff> off;
        if (software) {
            off = std::make_unique<SystemFunctionsOff>();
        }
        Canvas canvas(100, 20);
        // With 2-pixel corners on a 10 by 10 image drawn at 100 by 20, the border stays 2 pixels
        // thick. Rows 0..1 and 18..19 and columns 0..1 and 98..99 are blue; columns 2..97 of rows
        // 2..17 are the stretched yellow.
        ASSERT_TRUE(Draw(canvas, L"file='" + nine + L"' corner='2,2,2,2'", {0, 0, 100, 20}));
        for (int x = 0; x < 100; ++x) {
            EXPECT_EQ(canvas.At(x, 0), 0x0000FFu) << x;
            EXPECT_EQ(canvas.At(x, 1), 0x0000FFu) << x;
            EXPECT_EQ(canvas.At(x, 19), 0x0000FFu) << x;
        }
        for (int y = 2; y < 18; ++y) {
            EXPECT_EQ(canvas.At(1, y), 0x0000FFu) << y;
            EXPECT_EQ(canvas.At(2, y), 0xFFFF00u) << y;
            EXPECT_EQ(canvas.At(97, y), 0xFFFF00u) << y;
            EXPECT_EQ(canvas.At(98, y), 0x0000FFu) << y;
        }
    }
}

TEST_F(UiRender, FadeBlendsAndOpaqueCopiesBothWithAndWithoutTheSystemBlend)
{
    const std::wstring white = Png(L"white.png", std::vector<uint32_t>(4, 0xFFFFFFFFu), 2, 2);
    uint32_t results[2] = {};
    for (int software = 0; software < 2; ++software) {
        std::unique_ptr<SystemFunctionsOff> off;
        if (software) {
            off = std::make_unique<SystemFunctionsOff>();
        }
        Canvas opaque(4, 4);
        ASSERT_TRUE(Draw(opaque, L"file='" + white + L"' fade='255'", {0, 0, 4, 4}));
        EXPECT_EQ(opaque.At(3, 3), 0xFFFFFFu);
        Canvas half(4, 4);
        ASSERT_TRUE(Draw(half, L"file='" + white + L"' fade='128'", {0, 0, 4, 4}));
        // fade 128 of white over black gives about 255*128/255 = 128, i.e. 0x80 per channel. Both
        // paths are kept to compare with each other.
        results[software] = half.At(2, 2);
        EXPECT_TRUE(Near(results[software], 0x808080u, 1)) << std::hex << results[software];
    }
    EXPECT_TRUE(Near(results[0], results[1], 1));
}

TEST_F(UiRender, TranslucentPixelsAndMaskBlendOverTheBackground)
{
    // Half-transparent red next to magenta that the mask removes.
    const std::wstring img = Png(L"mask.png", {0x80FF0000u, 0xFFFF00FFu}, 2, 1);
    for (int software = 0; software < 2; ++software) {
        std::unique_ptr<SystemFunctionsOff> off;
        if (software) {
            off = std::make_unique<SystemFunctionsOff>();
        }
        // Opaque blue background, so the blend and the masked pixel both show against it.
        Canvas canvas(2, 1, 0xFF0000FFu);
        ASSERT_TRUE(Draw(canvas, L"file='" + img + L"' mask='#FFFF00FF'", {0, 0, 2, 1}));
        // 0x80 alpha red over blue: red 255*128/255 = 128 = 0x80, blue 255*127/255 = 127 = 0x7F,
        // hence 0x80007F.
        EXPECT_TRUE(Near(canvas.At(0, 0), 0x80007Fu, 1)) << std::hex << canvas.At(0, 0);
        EXPECT_EQ(canvas.At(1, 0), 0x0000FFu);  // masked away: the background shows
    }
}

TEST_F(UiRender, ColourFillsHonourAlpha)
{
    for (int software = 0; software < 2; ++software) {
        std::unique_ptr<SystemFunctionsOff> off;
        if (software) {
            off = std::make_unique<SystemFunctionsOff>();
        }
        Canvas canvas(10, 10, 0xFF000000u);
        CUIRender::PaintColor(canvas.dc(), {0, 0, 5, 10}, 0x00FF0000u);  // six digits: alpha 0, nothing
        EXPECT_EQ(canvas.At(0, 0), 0x000000u);
        CUIRender::PaintColor(canvas.dc(), {0, 0, 5, 10}, 0xFFFF0000u);
        EXPECT_EQ(canvas.At(4, 9), 0xFF0000u);
        EXPECT_EQ(canvas.At(5, 0), 0x000000u);
        // Half-white over black: each channel ends near 0x80.
        CUIRender::PaintColor(canvas.dc(), {5, 0, 10, 10}, 0x80FFFFFFu);
        EXPECT_TRUE(Near(canvas.At(7, 7), 0x808080u, 1)) << std::hex << canvas.At(7, 7);
        // A colour image description.
        UiDrawInfo info(L"color='#FF00FF00' dest='0,0,2,2'");
        ASSERT_TRUE(CUIRender::PaintImageDesc(canvas.dc(), &window_.host, {0, 0, 10, 10}, {0, 0, 10, 10}, info));
        EXPECT_EQ(canvas.At(1, 1), 0x00FF00u);
        EXPECT_EQ(canvas.At(2, 2), 0xFF0000u);
    }
}

TEST_F(UiRender, GradientUsesTheSystemFillOrBands)
{
    Canvas system(4, 64);
    // With the system gradient the ends are only expected near black and white, rising downward.
    CUIRender::PaintGradient(system.dc(), {0, 0, 4, 64}, 0xFF000000u, 0xFFFFFFFFu, true, 16);
    EXPECT_LT(system.At(0, 0) & 0xFF, 8u);
    EXPECT_GT(system.At(0, 63) & 0xFF, 247u);
    EXPECT_LT(system.At(0, 20) & 0xFF, system.At(0, 40) & 0xFF);

    SystemFunctionsOff off;
    Canvas bands(4, 64);
    // 64 rows in 16 bands gives 4 rows per band. Each band adds 255/15 = 17, so band 0 is 0 and
    // band 15 is 255.
    CUIRender::PaintGradient(bands.dc(), {0, 0, 4, 64}, 0xFF000000u, 0xFFFFFFFFu, true, 16);
    // 16 bands of 4 rows, each 17 brighter than the one above.
    for (int band = 0; band < 16; ++band) {
        const uint32_t v = static_cast<uint32_t>(band * 17);
        EXPECT_EQ(bands.At(0, band * 4), (v << 16) | (v << 8) | v) << band;
        EXPECT_EQ(bands.At(3, band * 4 + 3), (v << 16) | (v << 8) | v) << band;
    }
    Canvas horizontal(8, 2);
    // Horizontal: the first column takes the start colour and the last column the end colour.
    CUIRender::PaintGradient(horizontal.dc(), {0, 0, 8, 2}, 0xFFFF0000u, 0xFF0000FFu, false, 1);
    EXPECT_EQ(horizontal.At(0, 0), 0xFF0000u);
    EXPECT_EQ(horizontal.At(7, 1), 0x0000FFu);
    // Half alpha: blended over the background.
    Canvas translucent(4, 4, 0xFFFFFFFFu);
    CUIRender::PaintGradient(translucent.dc(), {0, 0, 4, 4}, 0x80000000u, 0x80000000u, true, 1);
    // Black at alpha 0x80 over white leaves 255*127/255 = 127, i.e. 0x7F per channel.
    EXPECT_TRUE(Near(translucent.At(1, 1), 0x7F7F7Fu, 1)) << std::hex << translucent.At(1, 1);
}

TEST_F(UiRender, MissingImageFailsUntilTheDescriptionChanges)
{
    const std::wstring path = dir_ / L"late.png";
    UiDrawInfo info(L"file='" + path + L"'");
    Canvas canvas(4, 4);
    // The file does not exist yet.
    EXPECT_FALSE(CUIRender::PaintImageDesc(canvas.dc(), &window_.host, {0, 0, 4, 4}, {0, 0, 4, 4}, info));
    WritePng(path, std::vector<uint32_t>(4, 0xFFFF0000u).data(), 2, 2);
    // The file now exists, but the same info still fails and draws nothing: the failure stays with
    // the info until its description is set again.
    EXPECT_FALSE(CUIRender::PaintImageDesc(canvas.dc(), &window_.host, {0, 0, 4, 4}, {0, 0, 4, 4}, info));
    EXPECT_EQ(canvas.At(0, 0), 0x000000u);
    info.SetDescription(L"file='" + path + L"'");
    // Setting the description, even to the same text, lets the load be tried again, and it now
    // draws red.
    EXPECT_TRUE(CUIRender::PaintImageDesc(canvas.dc(), &window_.host, {0, 0, 4, 4}, {0, 0, 4, 4}, info));
    EXPECT_EQ(canvas.At(0, 0), 0xFF0000u);
    // Empty description: false; no host: true and nothing drawn.
    UiDrawInfo empty;
    // An empty description reports failure, while no host reports success without drawing.
    EXPECT_FALSE(CUIRender::PaintImageDesc(canvas.dc(), &window_.host, {0, 0, 4, 4}, {0, 0, 4, 4}, empty));
    UiDrawInfo noHost(L"x.png");
    EXPECT_TRUE(CUIRender::PaintImageDesc(canvas.dc(), nullptr, {0, 0, 4, 4}, {0, 0, 4, 4}, noHost));
}

TEST_F(UiRender, ImagesAreDecodedOncePerName)
{
    const std::wstring path = Png(L"once.png", std::vector<uint32_t>(4, 0xFF00FF00u), 2, 2);
    const long before = CUIRender::DecodeCount();
    Canvas canvas(4, 4);
    for (int i = 0; i < 5; ++i) {
        // A fresh UiDrawInfo each time, so only a cache keyed by the name can explain a single
        // decode.
        UiDrawInfo info(L"file='" + path + L"' dest='0,0,1,1'");
        ASSERT_TRUE(CUIRender::PaintImageDesc(canvas.dc(), &window_.host, {0, 0, 4, 4}, {0, 0, 4, 4}, info));
    }
    EXPECT_EQ(CUIRender::DecodeCount() - before, 1);
}

// A destination across the whole coordinate range, tiled or stretched: the
// paint rectangle is covered exactly and nothing outside it is touched.
TEST_F(UiRender, HugeGeometryDrawsClippedWithoutTouchingOtherMemory)
{
    const std::wstring path = Png(L"tile.png", std::vector<uint32_t>(4, 0xFFFF0000u), 2, 2);
    const struct {
        const wchar_t* extra;
        // 200/255 of opaque red over black gives a red channel of 200 = 0xC8.
        uint32_t inside;  // fade 200 of opaque red over black
    } cases[] = {
        {L" xtiled='true' ytiled='true'", 0xC80000u},
        {L"", 0xC80000u},
        {L" corner='1,1,0,0'", 0xC80000u},
        // The corners take the whole image and lie far outside.
        {L" xtiled='true' ytiled='true' corner='99999,99999,99999,99999'", 0x000000u},
    };
    const UiRect paint{2, 2, 10, 10};
    for (const auto& c : cases) {
        for (int software = 0; software < 2; ++software) {
            std::unique_ptr<SystemFunctionsOff> off;
            if (software) {
                off = std::make_unique<SystemFunctionsOff>();
            }
            Canvas canvas(12, 12);
            // The destination spans the whole int range and the control nearly so; only the 2..10
            // paint rectangle of the 12 by 12 canvas may change. The widths and tile counts
            // involved far exceed what fits in an int.
            EXPECT_TRUE(
                Draw(canvas,
                     L"file='" + path + L"' dest='-2147483648,-2147483648,2147483647,2147483647' fade='200'" + c.extra,
                     {-2000000000, -2000000000, 2000000000, 2000000000}, paint));
            for (int y = 0; y < canvas.Height(); ++y) {
                for (int x = 0; x < canvas.Width(); ++x) {
                    // Inside the paint rectangle every pixel must be the case's colour, and
                    // outside it every pixel stays the black background.
                    const uint32_t expected = paint.Contains(UiPoint{x, y}) ? c.inside : 0x000000u;
                    ASSERT_TRUE(Near(canvas.At(x, y), expected, 1))
                        << c.extra << " software " << software << " at " << x << "," << y << ": " << std::hex
                        << canvas.At(x, y);
                }
            }
        }
    }
}

// An image drawn cut up, tiled or stretched is kept as one picture of the
// size drawn. Drawn from that picture it must look exactly as the pieces drawn
// one by one, within the clip the caller set, and follow a change of size.
TEST_F(UiRender, TheKeptPictureDrawsWhatThePiecesWould)
{
    // A frame, a translucent centre with a ramp in it: a piece landing or
    // stretched differently shows.
    std::vector<uint32_t> translucent(12 * 10);
    std::vector<uint32_t> opaque(12 * 10);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 12; ++x) {
            // Three columns at each side and two rows at top and bottom form the frame, matching
            // corner='3,2,3,2'.
            const bool frame = x < 3 || y < 2 || x >= 9 || y >= 8;
            // Red grows 21 per column (at most 231) and blue 25 per row (at most 225), so every
            // centre pixel differs and a shifted or rescaled piece changes some pixel.
            const uint32_t ramp = static_cast<uint32_t>(x * 21) << 16 | static_cast<uint32_t>(y * 25);
            // The translucent centre carries alpha 0x90; the solid variant is opaque.
            translucent[y * 12 + x] = frame ? 0xFF1675FEu : 0x90000000u | ramp;
            opaque[y * 12 + x] = frame ? 0xFF1675FEu : 0xFF000000u | ramp;
        }
    }
    const std::wstring glass = L"file='" + Png(L"glass.png", translucent, 12, 10) + L"'";
    const std::wstring solid = L"file='" + Png(L"solid.png", opaque, 12, 10) + L"'";
    const struct {
        std::wstring description;
        bool kept;  // drawn from a kept picture
    } cases[] = {
        {glass + L" corner='3,2,3,2'", true},
        {glass + L" corner='3,2,3,2' hole='true'", true},
        {glass + L" corner='3,2,3,2' fade='150'", true},
        {glass, true},  // stretched whole
        {glass + L" xtiled='true'", true},
        {glass + L" ytiled='true' corner='0,2,0,2'", true},
        {glass + L" source='2,1,11,9' corner='1,1,1,1'", true},
        {glass + L" dest='4,3,16,13'", false},  // drawn as it is: one blit already
        {solid + L" corner='3,2,3,2'", true},
        {solid + L" corner='3,2,3,2' fade='100'", true},
        {solid + L" corner='3,2,3,2' hole='true'", false},  // the picture would cover the hole
    };
    const uint32_t background = 0xFF336699u;
    for (const auto& c : cases) {
        UiDrawInfo info(c.description);
        // Two controls and two paint rectangles, the smaller one partly clipping the image, so the
        // kept picture must follow both a size change and a clip.
        for (const UiRect control : {UiRect{5, 4, 62, 27}, UiRect{3, 2, 40, 30}}) {
            for (const UiRect paint : {UiRect{0, 0, 70, 32}, UiRect{20, 8, 41, 19}}) {
                Canvas kept(70, 32, background);
                Canvas pieces(70, 32, background);
                // The same clip on both canvases, so any difference comes from how the image was
                // drawn.
                IntersectClipRect(kept.dc(), paint.left, paint.top, paint.right, paint.bottom);
                IntersectClipRect(pieces.dc(), paint.left, paint.top, paint.right, paint.bottom);
                ASSERT_TRUE(CUIRender::PaintImageDesc(kept.dc(), &window_.host, control, paint, info));
                ASSERT_TRUE(info.image);
                const UiImage& image = *info.image;
                // The reference draw repeats the description's geometry: the source is clamped to
                // the image and the destination is made relative to the control.
                UiRect source = info.source.IsZero() ? UiRect{0, 0, image.width, image.height} : info.source;
                source.right = std::min(source.right, image.width);
                source.bottom = std::min(source.bottom, image.height);
                const UiRect dest = UiImageOps::DestinationIn(control, info.dest);
                CUIRender::PaintImagePart(pieces.dc(), image, dest, paint, source, info.corner,
                                          {.hasAlpha = image.hasAlpha, .fade = info.fade},
                                          UiImageOps::SliceStyleOf(info));
                // The info holds a composed picture only in the cases marked kept. That picture
                // has the size of the destination drawn, so the next control size must rebuild it.
                ASSERT_EQ(info.composed != nullptr, c.kept) << c.description;
                if (c.kept) {
                    EXPECT_EQ(info.composed->width, dest.Width()) << c.description;
                    EXPECT_EQ(info.composed->height, dest.Height()) << c.description;
                }
                for (int y = 0; y < 32; ++y) {
                    for (int x = 0; x < 70; ++x) {
                        // Full ARGB is compared so that alpha differences show as well.
                        ASSERT_EQ(kept.Argb(x, y), pieces.Argb(x, y))
                            << c.description << " control " << control.left << "," << control.top << " paint "
                            << paint.left << "," << paint.top << " at " << x << "," << y;
                    }
                }
            }
        }
    }
}

// Within a pass the text font and the image drawn last stay selected between
// draws; an image let go meanwhile is still freed at once, and the context has
// its own font back when the pass ends.
TEST_F(UiRender, APaintPassKeepsSelectionsOnlyWhileItLasts)
{
    const std::wstring path = Png(L"pass.png", std::vector<uint32_t>(4, 0x80FF0000u), 2, 2);
    Canvas canvas(40, 20, 0xFFFFFFFFu);
    Canvas other(40, 20, 0xFFFFFFFFu);
    HGDIOBJ ownFont = GetCurrentObject(canvas.dc(), OBJ_FONT);
    HGDIOBJ otherFont = GetCurrentObject(other.dc(), OBJ_FONT);
    HFONT font = window_.host.GetFont(-1);
    ASSERT_NE(ownFont, font);
    UiRect text{0, 0, 40, 20};
    // Outside any pass the text font is deselected again after drawing.
    CUIRender::PaintText(canvas.dc(), &window_.host, text, L"A", 0xFF000000u, -1, DT_SINGLELINE);
    EXPECT_EQ(GetCurrentObject(canvas.dc(), OBJ_FONT), ownFont) << "outside a pass the font goes back";
    {
        const UiPaintPass pass(canvas.dc());
        // The inner pass over the same context must not restore the font early when it ends.
        const UiPaintPass inner(canvas.dc());  // nested over the same context: adds nothing
        CUIRender::PaintText(canvas.dc(), &window_.host, text, L"A", 0xFF000000u, -1, DT_SINGLELINE);
        // Inside the pass the host's font stays selected after the draw.
        EXPECT_EQ(GetCurrentObject(canvas.dc(), OBJ_FONT), font);
        {
            // A pass over another context looks after that one alone.
            const UiPaintPass second(other.dc());
            CUIRender::PaintText(other.dc(), &window_.host, text, L"A", 0xFF000000u, -1, DT_SINGLELINE);
        }
        // The pass over the other context ended and restored that context's font, while this
        // context still holds the outer pass's font.
        EXPECT_EQ(GetCurrentObject(other.dc(), OBJ_FONT), otherFont);
        EXPECT_EQ(GetCurrentObject(canvas.dc(), OBJ_FONT), font);

        HGDIOBJ freed = nullptr;
        {
            // Loaded directly rather than through the cache, so this shared_ptr is the image's
            // only visible owner here.
            const std::shared_ptr<UiImage> image = CUIRender::LoadUiImage(path, L"", false, 0);
            ASSERT_TRUE(image);
            freed = image->bitmap.get();
            CUIRender::PaintImagePart(canvas.dc(), *image, {20, 0, 40, 20}, {20, 0, 40, 20}, {0, 0, 2, 2}, {},
                                      {.hasAlpha = true});
            EXPECT_EQ(GetObjectType(freed), static_cast<DWORD>(OBJ_BITMAP));
        }
        // Although the pass may keep the last image's bitmap selected, releasing the image deletes
        // its bitmap: GetObjectType returns 0 for the handle.
        EXPECT_EQ(GetObjectType(freed), 0u) << "an image let go mid-pass is freed at once";
        // A translucent fill draws from a bitmap of its own that goes as well.
        CUIRender::PaintColor(canvas.dc(), {20, 10, 40, 20}, 0x800000FFu);
        // The half-red image over white leaves red 255 and green and blue 127: 0xFF7F7F.
        EXPECT_TRUE(Near(canvas.At(30, 5), 0xFF7F7Fu, 1)) << std::hex << canvas.At(30, 5);
        // Half blue over that: red 127, green about 63, blue about 128+63 = 191, giving 0x7F3FBF.
        EXPECT_TRUE(Near(canvas.At(30, 15), 0x7F3FBFu, 2)) << std::hex << canvas.At(30, 15);
    }
    EXPECT_EQ(GetCurrentObject(canvas.dc(), OBJ_FONT), ownFont) << "the pass gives the context its font back";
    bool inked = false;
    // The text drawn at 0,0 must have left ink in the left half, so drawing inside passes took
    // effect.
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            inked = inked || canvas.At(x, y) != 0xFFFFFFu;
        }
    }
    EXPECT_TRUE(inked);
}

TEST_F(UiRender, TextDrawsAmpersandsAndReplacesTokens)
{
    Canvas withAmp(60, 20, 0xFFFFFFFFu);
    UiRect rect{0, 0, 60, 20};
    CUIRender::PaintText(withAmp.dc(), &window_.host, rect, L"&", 0xFF000000u, -1, DT_SINGLELINE);
    bool inked = false;
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 60; ++x) {
            inked = inked || withAmp.At(x, y) != 0xFFFFFFu;
        }
    }
    EXPECT_TRUE(inked);  // a lone "&" as a mnemonic would draw nothing

    UiStrings::Set(7, L"WWWW");
    // %{7} is replaced by string 7, so it measures exactly as the text set for it.
    const UiSize token = CUIRender::MeasureText(withAmp.dc(), &window_.host, L"%{7}", -1);
    const UiSize plain = CUIRender::MeasureText(withAmp.dc(), &window_.host, L"WWWW", -1);
    EXPECT_EQ(token, plain);
    EXPECT_GT(plain.cx, 0);
    // Clears the string table so the entry does not reach other tests.
    UiStrings::Clear();
}

TEST_F(UiRender, MarkupTextWrapsAndReportsLinks)
{
    Canvas canvas(200, 100, 0xFFFFFFFFu);
    UiRect measure{0, 0, 60, 100};
    int count = 0;
    // DT_CALCRECT measures instead of drawing and widens measure to the text's extent. A 60-pixel
    // width forces several lines, and a single word may push the right edge past 60.
    CUIRender::PaintMarkupText(canvas.dc(), &window_.host, measure, L"one two three four five six", 0xFF000000u,
                               nullptr, nullptr, count, -1, DT_WORDBREAK | DT_CALCRECT);
    const int lineHeight = window_.host.GetFontInfo(-1).Metrics().tmHeight;
    EXPECT_GT(measure.Height(), lineHeight);  // wrapped to several lines
    EXPECT_LE(measure.right, 60 + 40);

    UiRect rect{0, 0, 200, 100};
    UiRect links[2];
    std::wstring data[2];
    // On input count is the capacity of links and data; on return it is the number of links found.
    count = 2;
    CUIRender::PaintMarkupText(canvas.dc(), &window_.host, rect, L"see <a http://x>here</a>{n}{c #FF0000}red{/c}",
                               0xFF000000u, links, data, count, -1, DT_WORDBREAK);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(data[0], L"http://x");
    EXPECT_GT(links[0].Width(), 0);
    EXPECT_EQ(links[0].top, 0);
    // The link is drawn in the link colour (blue), the second line in red.
    bool blue = false;
    bool red = false;
    for (int y = 0; y < 2 * lineHeight; ++y) {
        for (int x = 0; x < 200; ++x) {
            const uint32_t p = canvas.At(x, y);
            blue = blue || (y < lineHeight && p == 0x0000FFu);
            red = red || (y >= lineHeight && p == 0xFF0000u);
        }
    }
    EXPECT_TRUE(blue);
    EXPECT_TRUE(red);
}

// With the end-ellipsis flag the last visible line of html-like text ends in
// "...": the glyph runs at the right end of that line are three dots.
TEST_F(UiRender, MarkupTextEndsTheLastVisibleLineWithAnEllipsis)
{
    const int lineHeight = window_.host.GetFontInfo(-1).Metrics().tmHeight;
    // Inked column runs of one band of rows, right to left, with each run's
    // ink height.
    auto runsFromTheRight = [](const Canvas& canvas, int top, int bottom) {
        std::vector<int> heights;
        bool inRun = false;
        int runTop = 0;
        int runBottom = 0;
        // The scan runs one column past the left edge, to -1, so a run that touches column 0 is
        // still closed and recorded.
        for (int x = canvas.Width() - 1; x >= -1; --x) {
            int first = -1;
            int last = -1;
            // The x >= 0 test skips reading for the extra column, which then counts as empty.
            for (int y = top; x >= 0 && y < bottom; ++y) {
                if (canvas.At(x, y) != 0xFFFFFFu) {
                    first = first < 0 ? y : first;
                    last = y;
                }
            }
            if (first >= 0) {
                runTop = inRun ? std::min(runTop, first) : first;
                runBottom = inRun ? std::max(runBottom, last) : last;
                inRun = true;
            } else if (inRun) {
                heights.push_back(runBottom - runTop + 1);
                inRun = false;
            }
        }
        return heights;
    };
    const struct {
        const wchar_t* text;
        UINT style;
        int lines;
    } cases[] = {
        {L"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", DT_SINGLELINE, 1},                 // runs past the right edge
        {L"{b}WWW{/b} WWW WWW WWW WWW WWW WWW WWW WWW WWW", DT_WORDBREAK, 2},  // cut below the second line
        {L"WW{c #FF0000}WWWWWWWWWWWWWWWWWWWWWWWWWWWW{/c}", DT_SINGLELINE, 1},
    };
    for (const auto& c : cases) {
        for (bool ellipsis : {true, false}) {
            // The canvas is exactly the given number of lines tall and 90 pixels wide, so every
            // case overflows: the single lines run past the right edge, the wrapped text past the
            // second line.
            Canvas canvas(90, c.lines * lineHeight, 0xFFFFFFFFu);
            UiRect rect{0, 0, canvas.Width(), canvas.Height()};
            int count = 0;
            CUIRender::PaintMarkupText(canvas.dc(), &window_.host, rect, c.text, 0xFF000000u, nullptr, nullptr, count,
                                       -1, c.style | (ellipsis ? DT_END_ELLIPSIS : 0));
            // Only the band of rows of the last visible line is examined.
            const std::vector<int> runs = runsFromTheRight(canvas, canvas.Height() - lineHeight, canvas.Height());
            ASSERT_GE(runs.size(), 1u) << c.text;
            if (!ellipsis) {
                // Without the flag the rightmost run is a cut letter, taller than a third of a
                // line.
                EXPECT_GT(runs[0], lineHeight / 3) << c.text << ": the cut letter ends the line";
                continue;
            }
            // Three dots (the first may touch the letter before it), then a letter.
            size_t dots = 0;
            // A dot's ink is at most max(2, lineHeight/5) tall. Counting from the right, two or
            // three such runs must come before a taller letter run.
            while (dots < runs.size() && runs[dots] <= std::max(2, lineHeight / 5)) {
                ++dots;
            }
            EXPECT_GE(dots, 2u) << c.text;
            EXPECT_LE(dots, 3u) << c.text;
            ASSERT_LT(dots, runs.size()) << c.text;
            EXPECT_GT(runs[dots], lineHeight / 3) << c.text << ": a letter before the dots";
        }
    }
}

// "{x N}" moves the pen by any amount; the position saturates at the ends of
// the range instead of wrapping back into view.
TEST_F(UiRender, MarkupMovesSaturate)
{
    for (const wchar_t* text :
         {L"{x 2147483647}W{x 2147483647}W{x 2147483647}W", L"{x -2147483648}W{x -2147483648}W{x -2147483648}W"}) {
        // Centred and left-aligned layouts are both tried, since centring offsets the saturated
        // width.
        for (UINT style : {UINT(DT_SINGLELINE), UINT(DT_SINGLELINE | DT_CENTER)}) {
            Canvas canvas(100, 20, 0xFFFFFFFFu);
            UiRect rect{0, 0, 100, 20};
            int count = 0;
            CUIRender::PaintMarkupText(canvas.dc(), &window_.host, rect, text, 0xFF000000u, nullptr, nullptr, count, -1,
                                       style);
            int inked = 0;
            for (int y = 0; y < canvas.Height(); ++y) {
                for (int x = 0; x < canvas.Width(); ++x) {
                    inked += canvas.At(x, y) != 0xFFFFFFu;
                }
            }
            // Each move pushes the pen to the far end of the range and later moves cannot bring it
            // back, so no W lands on the canvas.
            EXPECT_EQ(inked, 0) << text << " style " << style;
        }
    }
}

TEST_F(UiRender, ClipsRestoreThePreviousClip)
{
    Canvas canvas(10, 10);
    {
        UiClip outer = CUIRender::ClipToRect(canvas.dc(), {0, 0, 5, 5});
        {
            UiClip inner = CUIRender::ClipToRect(canvas.dc(), {2, 2, 10, 10});
            // The inner clip intersects the outer one, so only the 2..5 square turns red.
            CUIRender::PaintColor(canvas.dc(), {0, 0, 10, 10}, 0xFFFF0000u);
        }
        // The inner clip has ended: green fills all of the outer 0..5 square.
        CUIRender::PaintColor(canvas.dc(), {0, 0, 10, 10}, 0xFF00FF00u);
        // Painted through a round clip: the corner pixel stays untouched, the
        // middle takes the colour.
        {
            // A 4 by 4 ellipse rounds the corners of the 0..5 square, so (0,0) falls outside and
            // (2,0) on the top edge inside.
            UiClip round = CUIRender::ClipToRoundRect(canvas.dc(), {0, 0, 5, 5}, {0, 0, 5, 5}, 4, 4);
            CUIRender::PaintColor(canvas.dc(), {0, 0, 10, 10}, 0xFFFFFFFFu);
        }
        EXPECT_EQ(canvas.At(0, 0), 0x00FF00u) << "outside the rounded corner";
        EXPECT_EQ(canvas.At(2, 2), 0xFFFFFFu);
        EXPECT_EQ(canvas.At(2, 0), 0xFFFFFFu) << "the straight edge";
        // The round clip ended: the outer clip holds again.
        CUIRender::PaintColor(canvas.dc(), {0, 0, 10, 10}, 0xFFFF00FFu);
        EXPECT_EQ(canvas.At(0, 0), 0xFF00FFu);
        // The outer clip still excludes (5,5).
        EXPECT_EQ(canvas.At(5, 5), 0x000000u);
    }
    // Magenta stays in the outer square, and (5,5) keeps the black background.
    EXPECT_EQ(canvas.At(4, 4), 0xFF00FFu);
    EXPECT_EQ(canvas.At(5, 5), 0x000000u);
    CUIRender::PaintColor(canvas.dc(), {0, 0, 10, 10}, 0xFF0000FFu);
    EXPECT_EQ(canvas.At(9, 9), 0x0000FFu);  // no clip left behind
}

}  // namespace
