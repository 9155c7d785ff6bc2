#include "ui/shadow_pixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

// The installer's skins: size 6, sharpness 10, darkness 20, offset 1,1 and
// the colour "#26003B76" (red 0x76, green 0x3B, blue 0).
ShadowParams SkinParams()
{
    ShadowParams p;
    p.size = 6;
    p.sharpness = 10;
    p.darkness = 20;
    p.xOffset = 1;
    p.yOffset = 1;
    p.color = 0x26003B76u;
    return p;
}

std::vector<ShadowSpan> FullRectangle(int width, int height)
{
    return ScanOwnerSpans(width, height, [](int, int) { return true; });
}

TEST(ShadowPixels, SkinShadowOfAFullRectangle)
{
    const ShadowBitmap shadow = ComputeShadowBitmap(SkinParams(), 600, 400, FullRectangle(600, 400));
    ASSERT_EQ(shadow.width, 612);
    ASSERT_EQ(shadow.height, 412);

    // The shadow window sits 5 px left of and above the owner: owner line 200
    // is shadow line 205, owner column 0 is shadow column 5.
    const int y = 205;
    const std::vector<int> left{1, 3, 5, 7, 9};
    for (int x = 0; x < 5; ++x) {
        EXPECT_EQ(shadow.AlphaAt(x, y), left[x]) << "column " << x;
    }
    for (int x = 5; x < 605; ++x) {
        ASSERT_EQ(shadow.At(x, y), 0u) << "under the owner, column " << x;
    }
    const std::vector<int> right{12, 10, 9, 7, 5, 3, 1};
    for (int x = 605; x < 612; ++x) {
        EXPECT_EQ(shadow.AlphaAt(x, y), right[x - 605]) << "column " << x;
    }
    // Premultiplied: the alpha-9 pixel has red 118*9/255, green 59*9/255.
    EXPECT_EQ(shadow.At(4, y), 0x09040200u);
}

TEST(ShadowPixels, OwnerAreaIsTransparentAndCornersFade)
{
    const ShadowBitmap shadow = ComputeShadowBitmap(SkinParams(), 600, 400, FullRectangle(600, 400));
    for (int y = 5; y < 405; ++y) {
        for (int x = 5; x < 605; ++x) {
            ASSERT_EQ(shadow.At(x, y), 0u) << x << "," << y;
        }
    }
    // Alpha grows towards the owner from each side, never beyond the darkness.
    uint8_t darkest = 0;
    for (uint32_t pixel : shadow.pixels) {
        darkest = std::max<uint8_t>(darkest, static_cast<uint8_t>(pixel >> 24));
    }
    EXPECT_LE(darkest, 20);
    EXPECT_EQ(shadow.AlphaAt(0, 0), 0);  // the outer corner is beyond the kernel
    EXPECT_LT(shadow.AlphaAt(2, 2), shadow.AlphaAt(4, 4));
    // Above and below the owner the edge is the same as left and right of it.
    const std::vector<int> above{1, 3, 5, 7, 9};
    for (int y = 0; y < 5; ++y) {
        EXPECT_EQ(shadow.AlphaAt(306, y), above[y]) << "line " << y;
    }
    const std::vector<int> below{12, 10, 9, 7, 5, 3, 1};
    for (int y = 405; y < 412; ++y) {
        EXPECT_EQ(shadow.AlphaAt(306, y), below[y - 405]) << "line " << y;
    }
}

TEST(ShadowPixels, OwnerWithoutOutlineGivesATransparentBitmap)
{
    const std::vector<ShadowSpan> none = ScanOwnerSpans(300, 200, [](int, int) { return false; });
    const ShadowBitmap shadow = ComputeShadowBitmap(SkinParams(), 300, 200, none);
    ASSERT_EQ(shadow.width, 312);
    ASSERT_EQ(shadow.height, 212);
    EXPECT_TRUE(std::all_of(shadow.pixels.begin(), shadow.pixels.end(), [](uint32_t p) { return p == 0; }));
}

TEST(ShadowPixels, SpanScanProbesOnlyTheEndsOfEachLine)
{
    // A rounded outline: lines near the top and bottom are shorter.
    const int width = 120;
    const int height = 80;
    auto inside = [&](int x, int y) {
        const int inset = y < 4 ? 4 - y : (y >= height - 4 ? y - (height - 5) : 0);
        return x >= inset && x < width - inset;
    };
    int probes = 0;
    const std::vector<ShadowSpan> spans = ScanOwnerSpans(width, height, [&](int x, int y) {
        ++probes;
        return inside(x, y);
    });
    ASSERT_EQ(spans.size(), 80u);
    EXPECT_EQ(spans[0].start, 4);
    EXPECT_EQ(spans[0].end, 116);
    EXPECT_EQ(spans[40].start, 0);
    EXPECT_EQ(spans[40].end, 120);
    EXPECT_EQ(spans[79].start, 4);
    // Two probes per full line, a few more near the rounded ends: far from
    // the 9600 of probing every point.
    EXPECT_LT(probes, 2 * height + 2 * 2 * 10 * 4);
}

TEST(ShadowPixels, PremultipliedPixel)
{
    struct Case {
        uint32_t color;
        unsigned alpha;
        uint32_t pixel;
    };
    const Case cases[] = {
        {0x26003B76u, 9, 0x09040200u},    // top byte ignored, red is the lowest
        {0x000000FFu, 255, 0xFFFF0000u},  // pure red
        {0x00FF0000u, 128, 0x80000080u},  // pure blue, half
        {0x00FFFFFFu, 0, 0x00000000u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShadowPixel(c.color, c.alpha), c.pixel) << std::hex << c.color << " alpha " << std::dec << c.alpha;
    }
}

// Every setting the setters accept, on odd owners: the bitmap has the size
// the settings give and nothing is written outside it (the sanitizers watch).
TEST(ShadowPixels, ExtremeSettingsStayInsideTheBitmap)
{
    std::mt19937 random(7);
    const int sizes[] = {-20, -3, 0, 1, 6, 20};
    const unsigned sharpness[] = {0, 1, 10, 20};
    const int offsets[] = {-20, 0, 1, 20};
    for (int size : sizes) {
        for (unsigned sharp : sharpness) {
            for (int offset : offsets) {
                ShadowParams p;
                p.size = size;
                p.sharpness = sharp;
                p.darkness = 255;
                p.xOffset = offset;
                p.yOffset = -offset;
                p.color = random();
                const int width = 1 + static_cast<int>(random() % 60);
                const int height = 1 + static_cast<int>(random() % 60);
                auto inside = [&](int x, int y) { return (x * 7 + y * 3) % 5 != 0; };
                const ShadowBitmap shadow =
                    ComputeShadowBitmap(p, width, height, ScanOwnerSpans(width, height, inside));
                const int w = width + 2 * size;
                const int h = height + 2 * size;
                if (w <= 0 || h <= 0) {
                    EXPECT_EQ(shadow.width * shadow.height, 0);
                } else {
                    EXPECT_EQ(shadow.width, w);
                    EXPECT_EQ(shadow.height, h);
                    EXPECT_EQ(shadow.pixels.size(), static_cast<size_t>(w) * h);
                }
            }
        }
    }
}

}  // namespace
