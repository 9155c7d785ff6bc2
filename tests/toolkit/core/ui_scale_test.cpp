/*
 * Checks the scaling helpers in UiScale and two image operations in UiImageOps. Lengths,
 * rectangles and sizes are scaled from DPI with rounding to the nearest pixel and saturation at
 * the int32 ends. Attribute text is rescaled only for length attributes. Image variant file names
 * are formed and the order of the variants to try is chosen. A nine-slice cut is tested whose
 * source corners and destination corners differ. The `TurnPixels` quarter turns are tested, along
 * with how a description's `rotate` value maps to a turn count.
 */
#include "toolkit/core/ui_scale.h"

#include <gtest/gtest.h>

#include "toolkit/core/ui_image.h"

namespace {

TEST(UiScale, LengthsRoundToTheNearestPixel)
{
    const struct {
        int length;
        int dpi;
        int expected;
    } cases[] = {
        {600, 96, 600},
        {600, 144, 900},
        {600, 192, 1200},
        {253, 144, 380},
        {1, 120, 1},
        {2, 120, 3},
        {-1, 144, -2},
        {-3, 120, -4},
        {0, 192, 0},
        {35, 168, 61},
        {7, 0, 7},
        {2147483647, 192, 2147483647},
        {-2147483647 - 1, 192, -2147483647 - 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UiScale::Px(c.length, c.dpi), c.expected) << c.length << " at " << c.dpi;
    }
    // The rectangle and size overloads scale each field alone, so a rectangle keeps its corner
    // positions scaled rather than its width.
    EXPECT_EQ(UiScale::Px(UiRect{0, 8, 16, 24}, 192), (UiRect{0, 16, 32, 48}));
    EXPECT_EQ(UiScale::Px(UiSize{600, 400}, 144), (UiSize{900, 600}));
}

TEST(UiScale, OnlyLengthAttributesAreScaledAndTheirTextKept)
{
    const struct {
        const wchar_t* name;
        const wchar_t* value;
        int dpi;
        const wchar_t* expected;
    } cases[] = {
        {L"pos", L"10,20,30,40", 144, L"15,30,45,60"},
        {L"Padding", L"0,-4,0,4", 192, L"0,-8,0,8"},
        {L"textpadding", L"8, 0, 8, 0", 144, L"12, 0, 12, 0"},
        {L"width", L"253", 144, L"380"},
        {L"size", L"600,400", 192, L"1200,800"},
        {L"roundcorner", L"1,0", 192, L"2,0"},
        {L"caption", L"0,0,0,35", 120, L"0,0,0,44"},
        {L"width", L"x12", 192, L"x24"},
        {L"width", L"-", 192, L"-"},
        {L"width", L"", 192, L""},
        {L"width", L"253", 96, L"253"},
        // Not lengths: numbers that are colours, times, counts, font ids.
        {L"textcolor", L"#FF1F2329", 192, L"#FF1F2329"},
        {L"font", L"4", 192, L"4"},
        {L"sequencespan", L"30", 192, L"30"},
        {L"sequencecount", L"36", 192, L"36"},
        {L"normalimage", L"file='a.png' dest='0,8,16,24'", 192, L"file='a.png' dest='0,8,16,24'"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UiScale::ScaleAttribute(c.name, c.value, c.dpi), c.expected);
    }
}

TEST(UiScale, ImageRenderingsAreNamedAndChosenNearestAbove)
{
    // A scale of 100 names the base file itself.
    EXPECT_EQ(UiScale::ImageVariantName(L"res/mainWnd/bg1.png", 100), L"res/mainWnd/bg1.png");
    // Other scales insert "@" plus the scale in hundredths written as a factor (150 as 1.5x, 125
    // as 1.25x) before the last extension.
    EXPECT_EQ(UiScale::ImageVariantName(L"res/mainWnd/bg1.png", 150), L"res/mainWnd/bg1@1.5x.png");
    EXPECT_EQ(UiScale::ImageVariantName(L"res\\mainWnd\\bg1.png", 200), L"res\\mainWnd\\bg1@2x.png");
    // The dot in the directory name is not taken as an extension, so a file without one gets the
    // suffix at its end.
    EXPECT_EQ(UiScale::ImageVariantName(L"res.d/logo", 200), L"res.d/logo@2x");
    EXPECT_EQ(UiScale::ImageVariantName(L"a.b.png", 125), L"a.b@1.25x.png");

    using Order = std::vector<int>;
    // At or below 96 dpi the 100 rendering comes first.
    EXPECT_EQ(UiScale::ImageScaleOrder(96), (Order{100, 150, 200}));
    EXPECT_EQ(UiScale::ImageScaleOrder(72), (Order{100, 150, 200}));
    // 120 and 144 dpi (up to 150 %) prefer 150, then the larger 200, then 100. From 145 dpi, 150
    // is too small, so 200 leads.
    EXPECT_EQ(UiScale::ImageScaleOrder(120), (Order{150, 200, 100}));
    EXPECT_EQ(UiScale::ImageScaleOrder(144), (Order{150, 200, 100}));
    EXPECT_EQ(UiScale::ImageScaleOrder(145), (Order{200, 150, 100}));
    EXPECT_EQ(UiScale::ImageScaleOrder(192), (Order{200, 150, 100}));
    // Above the finest rendering, the finest is the least stretched.
    EXPECT_EQ(UiScale::ImageScaleOrder(288), (Order{200, 150, 100}));
}

// An image rendered at 200 % drawn at 150 %: the corners are cut at the
// image's scale and drawn at the window's.
TEST(UiScale, NineSliceTakesTheDestinationCornersApart)
{
    using UiImageOps::Part;
    const UiRect destCorners{3, 3, 3, 3};
    const auto parts =
        UiImageOps::NineSlice({0, 0, 30, 12}, {0, 0, 30, 12}, {0, 0, 20, 20}, {4, 4, 4, 4}, {}, 20, 20, &destCorners);
    const std::vector<Part> expected = {
        {{3, 3, 27, 9}, {4, 4, 16, 16}},      // centre
        {{0, 0, 3, 3}, {0, 0, 4, 4}},         // top-left
        {{27, 0, 30, 3}, {16, 0, 20, 4}},     // top-right
        {{0, 9, 3, 12}, {0, 16, 4, 20}},      // bottom-left
        {{27, 9, 30, 12}, {16, 16, 20, 20}},  // bottom-right
        {{3, 0, 27, 3}, {4, 0, 16, 4}},       // top
        {{3, 9, 27, 12}, {4, 16, 16, 20}},    // bottom
        {{0, 3, 3, 9}, {0, 4, 4, 16}},        // left
        {{27, 3, 30, 9}, {16, 4, 20, 16}},    // right
    };
    EXPECT_EQ(parts, expected);
    // Destination corners larger than the destination are cut to it.
    const UiRect wide{40, 40, 40, 40};
    // Corners of 40 exceed the 30 × 12 destination, and every resulting part must still lie inside
    // it.
    for (const Part& part :
         UiImageOps::NineSlice({0, 0, 30, 12}, {0, 0, 30, 12}, {0, 0, 20, 20}, {4, 4, 4, 4}, {}, 20, 20, &wide)) {
        EXPECT_TRUE((UiRect{0, 0, 30, 12}).Contains(part.dest));
    }
}

}  // namespace

namespace {

// A picture turned by quarter turns: every pixel moves, none changes; four
// turns give it back. "rotate" in a description takes quarter turns only.
TEST(UiTurn, QuarterTurnsMovePixelsClockwise)
{
    // 3 x 2:  1 2 3
    //         4 5 6
    const uint32_t picture[] = {1, 2, 3, 4, 5, 6};
    using Pixels = std::vector<uint32_t>;
    EXPECT_EQ(UiImageOps::TurnPixels(picture, 3, 2, 0), (Pixels{1, 2, 3, 4, 5, 6}));
    // One clockwise turn makes the 3 × 2 picture 2 × 3, with rows {4, 1}, {5, 2} and {6, 3}: each
    // new row reads an old column from the bottom up.
    EXPECT_EQ(UiImageOps::TurnPixels(picture, 3, 2, 1), (Pixels{4, 1, 5, 2, 6, 3}));  // 2 x 3
    EXPECT_EQ(UiImageOps::TurnPixels(picture, 3, 2, 2), (Pixels{6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(UiImageOps::TurnPixels(picture, 3, 2, 3), (Pixels{3, 6, 2, 5, 1, 4}));  // 2 x 3
    // A turn count of −1 must equal three turns, so counts are taken modulo 4.
    EXPECT_EQ(UiImageOps::TurnPixels(picture, 3, 2, -1), UiImageOps::TurnPixels(picture, 3, 2, 3));
    Pixels round(std::begin(picture), std::end(picture));
    int w = 3;
    int h = 2;
    for (int i = 0; i < 4; ++i) {
        round = UiImageOps::TurnPixels(round.data(), w, h, 1);
        // Each quarter turn swaps width and height, so the loop swaps them to pass the right shape
        // into the next turn.
        std::swap(w, h);
    }
    EXPECT_EQ(round, (Pixels{1, 2, 3, 4, 5, 6}));

    const struct {
        const wchar_t* description;
        int turns;
    } cases[] = {
        {L"file='a.png' rotate='90'", 1},
        {L"file='a.png' rotate='180'", 2},
        {L"file='a.png' rotate='270'", 3},
        {L"file='a.png' rotate='-90'", 3},
        {L"file='a.png' rotate='450'", 1},
        {L"file='a.png' rotate='45'", 0},
        {L"file='a.png'", 0},
    };
    for (const auto& c : cases) {
        UiDrawInfo info(c.description);
        UiImageOps::ParseDescription(info);
        EXPECT_EQ(info.turns, c.turns);
        EXPECT_EQ(info.name, L"a.png");
    }
}

}  // namespace
