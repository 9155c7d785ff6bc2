/*
 * Tests UiImageOps, the window-free image helpers. Image description strings are parsed into
 * UiDrawInfo, and their flags become a slice style. NineSlice splits a destination into corners,
 * edges and centre, stretching, tiling or leaving a hole, and returns destination/source Part
 * pairs in a fixed order clipped to a paint rectangle. PNG data decodes to premultiplied pixels,
 * with an optional mask colour made transparent. Software blend and copy draw with clipping and
 * fade, and HSL adjustment and gradient band generation are checked with worked values.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "toolkit/core/ui_image.h"
#include "toolkit/core/ui_png.h"

namespace {

using UiImageOps::Part;

// ParseDescription fills name, kind, rectangles, mask, fade and flags from the text held in the
// UiDrawInfo.
UiDrawInfo Parsed(const wchar_t* text)
{
    UiDrawInfo info(text);
    UiImageOps::ParseDescription(info);
    return info;
}

TEST(UiImageDescription, PlainNameAndKeyValueLists)
{
    // Text without key='value' pairs becomes the name unchanged, with the defaults kind File, an
    // empty dest and fade 255.
    UiDrawInfo plain = Parsed(L"res\\mainWnd\\bk.png");
    EXPECT_EQ(plain.name, L"res\\mainWnd\\bk.png");
    EXPECT_EQ(plain.kind, UiDrawInfo::Kind::File);
    EXPECT_TRUE(plain.dest.IsZero());
    EXPECT_EQ(plain.fade, 255);

    UiDrawInfo full = Parsed(
        L"file='res\\mainWnd\\backBtn1.png' dest='0,1,16,17' source='1,2,3,4' corner='2,3,4,5' mask='#FFFF00FF' "
        L"fade='128' hole='true' xtiled='true' ytiled='false' hsl='true' unknown='x'");
    EXPECT_EQ(full.name, L"res\\mainWnd\\backBtn1.png");
    EXPECT_EQ(full.dest, (UiRect{0, 1, 16, 17}));
    EXPECT_EQ(full.source, (UiRect{1, 2, 3, 4}));
    EXPECT_EQ(full.corner, (UiRect{2, 3, 4, 5}));
    EXPECT_TRUE(full.hasMask);
    EXPECT_EQ(full.mask, 0xFFFF00FFu);
    EXPECT_EQ(full.fade, 128);
    EXPECT_TRUE(full.hole);
    EXPECT_TRUE(full.xtiled);
    EXPECT_FALSE(full.ytiled);
    EXPECT_TRUE(full.hsl);
    // A file image has an empty load type, while color= and res= give "*COLOR*" and the restype
    // value.
    EXPECT_EQ(UiImageOps::LoadType(full), L"");

    // scale9 fills the same corner rectangle as corner.
    EXPECT_EQ(Parsed(L"scale9='1,1,1,1' file='a.png'").corner, (UiRect{1, 1, 1, 1}));
    UiDrawInfo color = Parsed(L"color='#80FF0000'");
    EXPECT_EQ(color.name, L"#80FF0000");
    EXPECT_EQ(UiImageOps::LoadType(color), L"*COLOR*");
    UiDrawInfo res = Parsed(L"res='IDB_X' restype='PNG'");
    EXPECT_EQ(UiImageOps::LoadType(res), L"PNG");
    EXPECT_EQ(res.name, L"IDB_X");
}

TEST(UiImageDescription, ListEndsAtTheFirstPairNotFollowedBySpace)
{
    // No space between the pairs: the second one is never read.
    UiDrawInfo joined = Parsed(L"file='a.png'dest='1,1,2,2'");
    EXPECT_EQ(joined.name, L"a.png");
    EXPECT_TRUE(joined.dest.IsZero());
    // An empty value is ignored; the whole text stays the name without file=.
    UiDrawInfo empty = Parsed(L"file='' fade='10'");
    EXPECT_EQ(empty.name, L"file='' fade='10'");
    EXPECT_EQ(empty.fade, 10);
    // Malformed endings stop safely.
    EXPECT_EQ(Parsed(L"file='a.png").name, L"file='a.png");
    EXPECT_EQ(Parsed(L"file=").name, L"file=");
    // fade is clamped to 0..255: 999 gives 255 and -3 gives 0.
    EXPECT_EQ(Parsed(L"fade='999'").fade, 255);
    EXPECT_EQ(Parsed(L"fade='-3'").fade, 0);
}

TEST(UiImageDescription, NewTextResetsEverything)
{
    UiDrawInfo info = Parsed(L"file='a.png' fade='3' hole='true'");
    info.tried = true;
    // SetDescription clears both the parsed and tried flags and returns every parsed field to its
    // default, so the next use parses the new text again.
    info.SetDescription(L"b.png");
    EXPECT_FALSE(info.parsed);
    EXPECT_FALSE(info.tried);
    EXPECT_FALSE(info.hole);
    EXPECT_EQ(info.fade, 255);
    EXPECT_EQ(info.description, L"b.png");
}

TEST(UiImageGeometry, DestinationIsRelativeAndClampedToTheControl)
{
    // An empty dest covers the whole control. A dest {0,1,16,17} is offset by the control's corner
    // (100,50) to {100,51,116,67}, and its right edge is then clamped to 110.
    const UiRect control{100, 50, 110, 80};
    EXPECT_EQ(UiImageOps::DestinationIn(control, {}), control);
    EXPECT_EQ(UiImageOps::DestinationIn(control, {0, 1, 16, 17}), (UiRect{100, 51, 110, 67}));
    EXPECT_EQ(UiImageOps::DestinationIn({0, 0, 100, 100}, {0, 1, 16, 17}), (UiRect{0, 1, 16, 17}));
    // Huge values saturate instead of wrapping.
    const UiRect huge = UiImageOps::DestinationIn(control, {2147483647, 2147483647, 2147483647, 2147483647});
    EXPECT_TRUE(huge.IsEmpty());
}

TEST(UiNineSlice, CornersStaySharpAndTheCentreStretches)
{
    // Arguments are dest, paint rect, source, corners (left, top, right, bottom), style and the
    // image's width and height. Corners keep their 2x2 size, edges stretch along one axis, and the
    // centre maps the 6x6 source middle onto 96x16.
    const auto parts =
        UiImageOps::NineSlice({0, 0, 100, 20}, {0, 0, 100, 20}, {0, 0, 10, 10}, {2, 2, 2, 2}, {}, 10, 10);
    const std::vector<Part> expected = {
        {{2, 2, 98, 18}, {2, 2, 8, 8}},       // centre
        {{0, 0, 2, 2}, {0, 0, 2, 2}},         // top-left
        {{98, 0, 100, 2}, {8, 0, 10, 2}},     // top-right
        {{0, 18, 2, 20}, {0, 8, 2, 10}},      // bottom-left
        {{98, 18, 100, 20}, {8, 8, 10, 10}},  // bottom-right
        {{2, 0, 98, 2}, {2, 0, 8, 2}},        // top
        {{2, 18, 98, 20}, {2, 8, 8, 10}},     // bottom
        {{0, 2, 2, 18}, {0, 2, 2, 8}},        // left
        {{98, 2, 100, 18}, {8, 2, 10, 8}},    // right
    };
    EXPECT_EQ(parts, expected);
}

TEST(UiNineSlice, OnlyPartsMeetingThePaintRectangleAndHole)
{
    // A 1x1 paint rectangle at the origin meets only the top-left corner, so every other part is
    // dropped.
    const auto parts = UiImageOps::NineSlice({0, 0, 100, 20}, {0, 0, 1, 1}, {0, 0, 10, 10}, {2, 2, 2, 2}, {}, 10, 10);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].dest, (UiRect{0, 0, 2, 2}));
    const auto holed =
        UiImageOps::NineSlice({0, 0, 100, 20}, {0, 0, 100, 20}, {0, 0, 10, 10}, {2, 2, 2, 2}, {.hole = true}, 10, 10);
    EXPECT_EQ(holed.size(), 8u);
    EXPECT_TRUE(std::none_of(holed.begin(), holed.end(), [](const Part& p) { return p.dest == UiRect{2, 2, 98, 18}; }));
}

TEST(UiNineSlice, TilingCutsTheLastTileAtTheEdges)
{
    // Centre source 4x4 (corner 1 on a 6x6 image), destination centre 10x6.
    const auto x =
        UiImageOps::NineSlice({0, 0, 12, 8}, {0, 0, 12, 8}, {0, 0, 6, 6}, {1, 1, 1, 1}, {.hole = true}, 6, 6);
    EXPECT_EQ(x.size(), 8u);
    const auto tiled =
        UiImageOps::NineSlice({0, 0, 12, 8}, {0, 0, 12, 8}, {0, 0, 6, 6}, {1, 1, 1, 1}, {.xtiled = true}, 6, 6);
    // The centre parts come first in the output, so the first three entries are its tiles.
    const std::vector<Part> centre(tiled.begin(), tiled.begin() + 3);
    const std::vector<Part> expectedX = {
        {{1, 1, 5, 7}, {1, 1, 5, 5}},
        {{5, 1, 9, 7}, {1, 1, 5, 5}},
        {{9, 1, 11, 7}, {1, 1, 3, 5}},  // cut to the remaining 2 pixels, source cut alike
    };
    EXPECT_EQ(centre, expectedX);
    // With both axes tiled, tiles run in rows: x at 1, 5, 9 (the last 2 wide) and y at 1, 5 (the
    // last 2 high, source cut to rows 1..3).
    const auto grid = UiImageOps::NineSlice({0, 0, 12, 8}, {0, 0, 12, 8}, {0, 0, 6, 6}, {1, 1, 1, 1},
                                            {.xtiled = true, .ytiled = true}, 6, 6);
    const std::vector<Part> expectedGrid = {
        {{1, 1, 5, 5}, {1, 1, 5, 5}}, {{5, 1, 9, 5}, {1, 1, 5, 5}}, {{9, 1, 11, 5}, {1, 1, 3, 5}},
        {{1, 5, 5, 7}, {1, 1, 5, 3}}, {{5, 5, 9, 7}, {1, 1, 5, 3}}, {{9, 5, 11, 7}, {1, 1, 3, 3}},
    };
    EXPECT_EQ(std::vector<Part>(grid.begin(), grid.begin() + 6), expectedGrid);
}

// A description's hole=, xtiled= and ytiled= each reach their own field of the
// slice style, whichever of them are set.
TEST(UiNineSlice, DescriptionFlagsReachTheirOwnSliceStyleField)
{
    struct Case {
        const wchar_t* description;
        bool hole, xtiled, ytiled;
    };
    const Case cases[] = {
        {L"file='a.png'", false, false, false},
        {L"file='a.png' hole='true'", true, false, false},
        {L"file='a.png' xtiled='true'", false, true, false},
        {L"file='a.png' ytiled='true'", false, false, true},
        {L"file='a.png' hole='true' ytiled='true'", true, false, true},
        {L"file='a.png' xtiled='true' ytiled='true'", false, true, true},
    };
    // SliceStyleOf copies each flag into its own field, so no combination leaks into another.
    for (const Case& c : cases) {
        const UiImageOps::SliceStyle style = UiImageOps::SliceStyleOf(Parsed(c.description));
        EXPECT_EQ(style.hole, c.hole) << c.description;
        EXPECT_EQ(style.xtiled, c.xtiled) << c.description;
        EXPECT_EQ(style.ytiled, c.ytiled) << c.description;
    }
    // Tiling one way repeats the 4x4 centre along that way and stretches it
    // over the 10x6 destination centre the other way.
    const auto across = UiImageOps::NineSlice({0, 0, 12, 8}, {0, 0, 12, 8}, {0, 0, 6, 6}, {1, 1, 1, 1},
                                              UiImageOps::SliceStyleOf(Parsed(L"file='a.png' xtiled='true'")), 6, 6);
    const auto down = UiImageOps::NineSlice({0, 0, 12, 8}, {0, 0, 12, 8}, {0, 0, 6, 6}, {1, 1, 1, 1},
                                            UiImageOps::SliceStyleOf(Parsed(L"file='a.png' ytiled='true'")), 6, 6);
    ASSERT_FALSE(across.empty());
    ASSERT_FALSE(down.empty());
    // Tiling across, the first tile is 4 wide and stretched to the full 6 rows. Tiling down, it is
    // the full 10 columns wide and 4 rows high.
    EXPECT_EQ(across[0].dest, (UiRect{1, 1, 5, 7}));
    EXPECT_EQ(down[0].dest, (UiRect{1, 1, 11, 5}));
}

TEST(UiNineSlice, DegenerateInputStaysInsideTheImageAndTerminates)
{
    struct Case {
        const char* what;
        UiRect dest, source, corners;
        bool xt, yt;
    };
    const Case cases[] = {
        {"zero-width centre tiled", {0, 0, 100, 100}, {0, 0, 10, 10}, {5, 0, 5, 0}, true, true},
        {"corners larger than the source", {0, 0, 100, 100}, {0, 0, 10, 10}, {50, 50, 50, 50}, false, false},
        {"corners larger than the destination", {0, 0, 4, 4}, {0, 0, 10, 10}, {3, 3, 3, 3}, false, false},
        {"source outside the image", {0, 0, 100, 100}, {20, 20, 40, 40}, {}, false, false},
        {"source partly outside", {0, 0, 100, 100}, {-5, -5, 400, 400}, {1, 1, 1, 1}, true, true},
        {"negative corners", {0, 0, 100, 100}, {0, 0, 10, 10}, {-4, -4, -4, -4}, false, false},
        {"huge destination tiled", {-2000000000, -2000000000, 2000000000, 2000000000}, {0, 0, 10, 10}, {}, true, true},
    };
    // Whatever the input, each part must read a non-empty region inside the 10x10 image and draw a
    // non-empty one. The 10000-part cap shows that tiling the huge destination stays bounded by
    // the 100x100 paint rectangle.
    for (const Case& c : cases) {
        const auto parts = UiImageOps::NineSlice(c.dest, {0, 0, 100, 100}, c.source, c.corners,
                                                 {.xtiled = c.xt, .ytiled = c.yt}, 10, 10);
        EXPECT_LE(parts.size(), 10000u) << c.what;
        for (const Part& p : parts) {
            EXPECT_GE(p.source.left, 0) << c.what;
            EXPECT_GE(p.source.top, 0) << c.what;
            EXPECT_LE(p.source.right, 10) << c.what;
            EXPECT_LE(p.source.bottom, 10) << c.what;
            EXPECT_FALSE(p.source.IsEmpty()) << c.what;
            EXPECT_FALSE(p.dest.IsEmpty()) << c.what;
        }
    }
    // A source wholly outside the image, with no corners, produces no parts at all.
    EXPECT_TRUE(UiImageOps::NineSlice({0, 0, 100, 100}, {0, 0, 100, 100}, {20, 20, 40, 40}, {}, {}, 10, 10).empty());
}

TEST(UiPixels, DecodePremultipliesAndMasks)
{
    // Straight ARGB: opaque red, half-transparent white, transparent, magenta.
    const uint32_t straight[4] = {0xFFFF0000u, 0x80FFFFFFu, 0x00123456u, 0xFFFF00FFu};
    // Encode takes straight (non-premultiplied) ARGB, width and height.
    const std::vector<uint8_t> png = UiPng::Encode(straight, 2, 2);
    int w = 0;
    int h = 0;
    bool alpha = false;
    std::vector<uint32_t> px;
    // The third and fourth arguments enable and choose a mask colour. The outputs are size,
    // premultiplied pixels and whether any alpha is present.
    ASSERT_TRUE(UiImageOps::Decode(png.data(), png.size(), false, 0, w, h, px, alpha));
    ASSERT_EQ(w, 2);
    ASSERT_EQ(h, 2);
    EXPECT_TRUE(alpha);
    EXPECT_EQ(px[0], 0xFFFF0000u);
    EXPECT_EQ(px[1], 0x80808080u);  // 255 * 128 / 255 = 128, not 0
    // A fully transparent pixel premultiplies to all zeros, losing its colour.
    EXPECT_EQ(px[2], 0x00000000u);
    EXPECT_EQ(px[3], 0xFFFF00FFu);

    const uint32_t opaque[2] = {0xFF0000FFu, 0xFFFF00FFu};
    const std::vector<uint8_t> png2 = UiPng::Encode(opaque, 2, 1);
    ASSERT_TRUE(UiImageOps::Decode(png2.data(), png2.size(), false, 0, w, h, px, alpha));
    EXPECT_FALSE(alpha);
    // With the magenta mask, the matching pixel becomes 0 and alpha is reported even though the
    // image itself is opaque.
    ASSERT_TRUE(UiImageOps::Decode(png2.data(), png2.size(), true, 0xFFFF00FFu, w, h, px, alpha));
    EXPECT_TRUE(alpha);
    EXPECT_EQ(px[0], 0xFF0000FFu);
    EXPECT_EQ(px[1], 0u);

    const uint8_t junk[] = {1, 2, 3, 4, 5};
    // Junk bytes and a null, empty buffer both fail.
    EXPECT_FALSE(UiImageOps::Decode(junk, sizeof junk, false, 0, w, h, px, alpha));
    EXPECT_FALSE(UiImageOps::Decode(nullptr, 0, false, 0, w, h, px, alpha));
}

TEST(UiPixels, SoftwareBlendIsSourceOverWithFade)
{
    std::vector<uint32_t> dst(4 * 2, 0xFF0000FFu);       // blue 4x2
    const uint32_t src[2] = {0xFFFF0000u, 0x80800000u};  // opaque red, half red (premultiplied)
    // The 2x1 source is stretched over the 4x2 destination, so each source pixel covers a 2x2
    // block. Source-over gives src + dst*(255-a)/255, and with a=0x80 the blue becomes 255*127/255
    // = 0x7F.
    UiImageOps::SoftwareBlend(dst.data(), 4, 2, {0, 0, 4, 2}, {0, 0, 4, 2}, src, 2, 1, {0, 0, 2, 1}, 255);
    EXPECT_EQ(dst[0], 0xFFFF0000u);
    EXPECT_EQ(dst[1], 0xFFFF0000u);
    EXPECT_EQ(dst[2], 0xFF80007Fu);  // 0x80 red + blue * 127/255
    EXPECT_EQ(dst[7], 0xFF80007Fu);

    std::vector<uint32_t> faded(1, 0xFF000000u);
    const uint32_t white = 0xFFFFFFFFu;
    // Fade 128 scales the white source to 0x80 per channel and alpha 128. Over opaque black, the
    // alpha is 128 + 255*127/255 = 255.
    UiImageOps::SoftwareBlend(faded.data(), 1, 1, {0, 0, 1, 1}, {0, 0, 1, 1}, &white, 1, 1, {0, 0, 1, 1}, 128);
    EXPECT_EQ(faded[0], 0xFF808080u);
}

// Both bitmaps sit inside larger buffers: guard rows right before and after
// the destination catch a stray write, and a source framed by guard pixels of
// another colour shows a stray read in what was drawn.
TEST(UiPixels, SoftwareBlendNeverLeavesEitherBitmap)
{
    constexpr uint32_t kGuard = 0x11111111u;
    constexpr uint32_t kOutside = 0xFF00FF00u;  // opaque green around the white source
    constexpr uint32_t kWhite = 0xFFFFFFFFu;
    // A 2x2 source at (1,1) of a 4x4 buffer: its rows are 4 apart, so it is
    // read as a 4-wide image with the source rectangle offset by one.
    std::vector<uint32_t> image(16, kOutside);
    for (int y = 1; y < 3; ++y) {
        for (int x = 1; x < 3; ++x) {
            image[y * 4 + x] = kWhite;
        }
    }
    struct Case {
        UiRect dest, clip, source;
    };
    const Case cases[] = {
        {{-10, -10, 100, 100}, {-5, -5, 50, 50}, {1, 1, 3, 3}},
        {{0, 0, 3, 3}, {0, 0, 3, 3}, {-4, -4, 9, 9}},
        {{0, 0, 3, 3}, {0, 0, 3, 3}, {5, 5, 9, 9}},
        {{-2147483647, 0, 2147483647, 3}, {0, 0, 3, 3}, {1, 1, 3, 3}},
        {{-2147483647 - 1, -2147483647 - 1, 2147483647, 2147483647}, {-3, -3, 6, 6}, {1, 1, 3, 3}},
        {{2, 2, 2147483647, 2147483647}, {0, 0, 2147483647, 2147483647}, {1, 1, 3, 3}},
        {{0, 0, 3, 3}, {0, 0, 3, 3}, {3, 1, 4, 3}},
    };
    // Each case runs once through SoftwareCopy and once through SoftwareBlend with full fade.
    for (const Case& c : cases) {
        for (int copy = 0; copy < 2; ++copy) {
            // Three guard cells, the 3x3 destination, three guard cells.
            std::vector<uint32_t> buffer(15, kGuard);
            // Cells 0..2 and 12..14 are guards, and cells 3..11 are the zeroed 3x3 destination.
            std::fill(buffer.begin() + 3, buffer.begin() + 12, 0u);
            uint32_t* view = buffer.data() + 3;
            if (copy) {
                UiImageOps::SoftwareCopy(view, 3, 3, c.dest, c.clip, image.data(), 4, 4, c.source);
            } else {
                UiImageOps::SoftwareBlend(view, 3, 3, c.dest, c.clip, image.data(), 4, 4, c.source, 255);
            }
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(buffer[i], kGuard) << i;
                EXPECT_EQ(buffer[12 + i], kGuard) << 12 + i;
            }
            // Reads stay in the image: a source part outside the white square
            // can only show the green frame, never the guard bytes.
            for (int i = 0; i < 9; ++i) {
                // Zero means the pixel was left untouched, and any other value must come from the
                // image, white or green.
                EXPECT_TRUE(view[i] == 0u || view[i] == kWhite || view[i] == kOutside) << std::hex << view[i];
            }
        }
    }
}

TEST(UiHsl, NeutralParametersKeepTheColourAndShiftsWrap)
{
    // The hue argument shifts by (h - 180) degrees, so 180, 100 and 100 leave the colour as it is.
    // 300 shifts by +120 and 60 by -120.
    EXPECT_EQ(UiImageOps::AdjustColorHsl(0x80123456u, 180, 100, 100), 0x80123456u);
    EXPECT_EQ(UiImageOps::AdjustColorHsl(0xFFFF0000u, 300, 100, 100), 0xFF00FF00u);  // red + 120 = green
    EXPECT_EQ(UiImageOps::AdjustColorHsl(0xFFFF0000u, 60, 100, 100), 0xFF0000FFu);   // red - 120 = blue
    EXPECT_EQ(UiImageOps::AdjustColorHsl(0xFFFF0000u, 180, 0, 100), 0xFF808080u);    // no saturation: grey
    EXPECT_EQ(UiImageOps::AdjustColorHsl(0x7F00FF00u, 180, 100, 0), 0x7F000000u);    // no lightness, alpha kept
    const uint32_t in[2] = {0x80800000u, 0x00000000u};
    uint32_t out[2] = {};
    // Works on premultiplied pixels: half red 0x80800000 becomes half green, and a fully
    // transparent pixel stays zero.
    UiImageOps::AdjustPixelsHsl(in, out, 2, 300, 100, 100);
    EXPECT_EQ(out[0], 0x80008000u);
    EXPECT_EQ(out[1], 0u);
}

TEST(UiGradientBands, CountAndInterpolation)
{
    struct Case {
        int steps, bands;
    };
    for (const Case c : {Case{0, 2}, Case{3, 2}, Case{4, 4}, Case{7, 4}, Case{8, 8}, Case{16, 16}, Case{32, 32},
                         Case{63, 32}, Case{64, 64}, Case{1000, 64}}) {
        // The table shows steps rounded down to a power of two and clamped to 2..64: 7 gives 4, 63
        // gives 32, and 0 and 1000 give 2 and 64.
        EXPECT_EQ(UiImageOps::BandCount(c.steps), c.bands) << c.steps;
    }
    // Vertical, four bands over 40 rows, each 10 high. Colours step by 0xFF/3 = 0x55 per band,
    // from black to white.
    const auto bands = UiImageOps::GradientBands({0, 0, 10, 40}, 0xFF000000u, 0xFFFFFFFFu, true, 4);
    ASSERT_EQ(bands.size(), 4u);
    EXPECT_EQ(bands[0].rect, (UiRect{0, 0, 10, 10}));
    EXPECT_EQ(bands[0].rgb, 0x000000u);
    EXPECT_EQ(bands[1].rgb, 0x555555u);
    EXPECT_EQ(bands[3].rect, (UiRect{0, 30, 10, 40}));
    EXPECT_EQ(bands[3].rgb, 0xFFFFFFu);
    // One step still yields two bands over 3 columns. The first is 1 wide, and the last takes the
    // remaining 2 and the end colour.
    const auto h = UiImageOps::GradientBands({0, 0, 3, 5}, 0xFFFF0000u, 0xFF0000FFu, false, 1);
    ASSERT_EQ(h.size(), 2u);
    EXPECT_EQ(h[0].rect, (UiRect{0, 0, 1, 5}));
    EXPECT_EQ(h[1].rect, (UiRect{1, 0, 3, 5}));
    EXPECT_EQ(h[1].rgb, 0x0000FFu);
}

}  // namespace
