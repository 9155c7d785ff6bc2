/*
 * Checks the layout rules of UiLayout through small, hand-made inputs, using three helpers:
 * `Fixed` builds a child, `Area` builds parameters from an inner rectangle, and `Heights` extracts
 * the placed heights. The vertical and horizontal stacks are tested for how they share free space,
 * how they handle overfull areas, padding, limits, alignment, hidden and floating children, and
 * measured sizes. Further tests cover the tab and floating helpers, tile grids, and border lines,
 * and inputs at the ends of the 32-bit range must saturate rather than wrap.
 */
#include <gtest/gtest.h>

#include "toolkit/core/ui_layout.h"

namespace {

using UiLayout::Child;
using UiLayout::Params;

// A zero in either argument leaves that side unfixed, so the layout treats the child as free along
// that axis.
Child Fixed(int32_t w, int32_t h)
{
    Child c;
    c.fixedWidth = w;
    c.fixedHeight = h;
    return c;
}

Params Area(UiRect inner)
{
    Params p;
    p.inner = inner;
    // The available size is set to the inner size, so the child has no room beyond the area it is
    // given.
    p.available = {inner.Width(), inner.Height()};
    return p;
}

std::vector<int32_t> Heights(const UiLayout::Result& r)
{
    std::vector<int32_t> out;
    for (const UiRect& rect : r.rects) {
        out.push_back(rect.Height());
    }
    return out;
}

TEST(UiVerticalLayout, FreeChildrenShareTheRestAndTheLastTakesTheRemainder)
{
    struct Case {
        int32_t height;
        std::vector<int32_t> expected;
    };
    // At height 100 the fixed 20 and 30 leave 50, which is split as 25 and 25. At 101 the
    // remaining 51 becomes 25 plus 26, and at 103 the remaining 53 becomes 26 plus 27, because the
    // last free child takes the rounding remainder.
    for (const Case& c : {Case{100, {20, 30, 25, 25}}, Case{101, {20, 30, 25, 26}}, Case{103, {20, 30, 26, 27}}}) {
        const auto r =
            UiLayout::Vertical(Area({0, 0, 50, c.height}), {Fixed(0, 20), Fixed(0, 30), Fixed(0, 0), Fixed(0, 0)});
        EXPECT_EQ(Heights(r), c.expected) << c.height;
        EXPECT_EQ(r.rects[3].bottom, c.height);
        EXPECT_EQ(r.rects[1].top, 20);
        EXPECT_EQ(r.rects[0].Width(), 50);  // maximum width 9999 lowered to the available width
    }
}

TEST(UiVerticalLayout, OverfullGivesFreeChildrenZeroAndReportsTheNeed)
{
    // The fixed children need 60 in an area of 40, so the free child gets 0. The third child still
    // starts at 30 rather than being squeezed, and `needed` reports the full 60.
    const auto r = UiLayout::Vertical(Area({0, 0, 50, 40}), {Fixed(0, 30), Fixed(0, 0), Fixed(0, 30)});
    EXPECT_EQ(Heights(r), (std::vector<int32_t>{30, 0, 30}));
    EXPECT_EQ(r.needed.cy, 60);
    EXPECT_EQ(r.rects[2].top, 30);
}

TEST(UiVerticalLayout, PaddingChildPaddingLimitsAndAlignment)
{
    Child a = Fixed(20, 10);
    a.padding = {1, 2, 3, 4};
    a.maxWidth = 20;
    Child b = Fixed(0, 0);
    b.minHeight = 50;  // free, but at least 50
    Child c = Fixed(0, 0);
    c.maxHeight = 5;
    Params p = Area({10, 10, 110, 110});
    p.childPadding = 3;
    auto r = UiLayout::Vertical(p, {a, b, c});
    // fixed total = 10 + 2 + 4 + 2 * 3 = 22; expand = (100 - 22) / 2 = 39, raised to 50 by the minimum.
    EXPECT_EQ(r.rects[0], (UiRect{11, 12, 31, 22}));
    EXPECT_EQ(r.rects[1], (UiRect{10, 29, 110, 79}));
    // The third child begins 3 below the second (79 + 3 = 82), and its maxHeight of 5 caps its
    // height.
    EXPECT_EQ(r.rects[2], (UiRect{10, 82, 110, 87}));
    EXPECT_EQ(r.needed, (UiSize{1 + 20 + 3, 10 + 6 + 50 + 5 + 6}));

    p.align = 1;
    r = UiLayout::Vertical(p, {a});
    // With align 1 the test expects left 50, which is the inner centre 60 less half the width 20.
    EXPECT_EQ(r.rects[0].left, 60 - 10);
    p.align = 2;
    r = UiLayout::Vertical(p, {a});
    // With align 2 the right edge is 107, the inner right 110 less the child's right padding 3.
    EXPECT_EQ(r.rects[0].right, 110 - 3);
}

TEST(UiVerticalLayout, HiddenAndFloatingChildrenAreNotPlaced)
{
    Child hidden = Fixed(0, 40);
    hidden.visible = false;
    Child floating = Fixed(10, 10);
    floating.floating = true;
    const auto r = UiLayout::Vertical(Area({0, 0, 10, 100}), {hidden, floating, Fixed(0, 0)});
    EXPECT_FALSE(r.placed[0]);
    EXPECT_FALSE(r.placed[1]);
    EXPECT_TRUE(r.placed[2]);
    // The hidden child's fixed 40 is not counted, so the only placed child takes the whole height
    // of 100.
    EXPECT_EQ(r.rects[2], (UiRect{0, 0, 10, 100}));
}

TEST(UiVerticalLayout, MeasuredHeightIsUsed)
{
    Child label;
    int calls = 0;
    label.measure = [&calls](int32_t w, int32_t) {
        ++calls;
        return UiSize{w, 17};
    };
    const auto r = UiLayout::Vertical(Area({0, 0, 80, 100}), {label, Fixed(0, 0)});
    // The label has no fixed height and measures 17, and the free child that follows takes the
    // remaining 83.
    EXPECT_EQ(Heights(r), (std::vector<int32_t>{17, 83}));
    EXPECT_EQ(calls, 2);  // estimate and placement
}

TEST(UiHorizontalLayout, MirrorsTheVerticalRules)
{
    // This mirrors the vertical case of 101: the fixed widths are 20 and 30, and the remaining 51
    // is split as 25 and 26.
    const auto r = UiLayout::Horizontal(Area({0, 0, 101, 30}), {Fixed(20, 0), Fixed(30, 0), Fixed(0, 0), Fixed(0, 0)});
    EXPECT_EQ(r.rects[0], (UiRect{0, 0, 20, 30}));
    EXPECT_EQ(r.rects[1], (UiRect{20, 0, 50, 30}));
    EXPECT_EQ(r.rects[2], (UiRect{50, 0, 75, 30}));
    EXPECT_EQ(r.rects[3], (UiRect{75, 0, 101, 30}));

    // A child without a fixed width is free even when it measures a width.
    Child measured = Fixed(0, 12);
    measured.measure = [](int32_t, int32_t) { return UiSize{40, 12}; };
    Params p = Area({0, 0, 100, 30});
    p.align = 4;
    const auto m = UiLayout::Horizontal(p, {measured, Fixed(50, 10)});
    // The measured child gets the 50 left after the fixed 50, not the 40 it measured, because it
    // has no fixed width.
    EXPECT_EQ(m.rects[0].Width(), 50);
    EXPECT_EQ(m.rects[1], (UiRect{50, 10, 100, 20}));  // vertically centred
    // The needed height is the tallest child, the measured 12, rather than the sum of the heights.
    EXPECT_EQ(m.needed.cy, 12);
}

TEST(UiTabAndFloat, TabChildFillsUnlessSizedAndFloatsUsePercentages)
{
    Child c;
    c.padding = {1, 1, 1, 1};
    // A child with no size fills the given rectangle less its padding of 1 on every side.
    EXPECT_EQ(UiLayout::TabChild({0, 0, 50, 40}, c), (UiRect{1, 1, 49, 39}));
    c.measure = [](int32_t, int32_t) { return UiSize{10, 0}; };
    // A measured width of 10 sets the right edge to 1 + 10. A measured height of 0 leaves the
    // height filling the rectangle.
    EXPECT_EQ(UiLayout::TabChild({0, 0, 50, 40}, c), (UiRect{1, 1, 11, 39}));

    UiLayout::Float f;
    f.fixedPos = {5, 6};
    f.fixedSize = {20, 10};
    f.percent[0] = 0.5;
    f.percent[2] = 0.5;
    // With fractions of 0.5 of the width 101 at indices 0 and 2, the offset 5 becomes 55 and the
    // right edge becomes 75 (55 plus the size 20).
    EXPECT_EQ(UiLayout::FloatingRelative({101, 50}, f), (UiRect{55, 6, 75, 16}));
    UiLayout::Float back;
    back.percent[0] = 0.5;
    back.percent[2] = 0.5;
    // Converting back from the placed rectangle with the same fractions must recover the original
    // position and size.
    UiLayout::FloatingFromRelative({101, 50}, {55, 6, 75, 16}, back);
    EXPECT_EQ(back.fixedPos, f.fixedPos);
    EXPECT_EQ(back.fixedSize, f.fixedSize);
    // Huge fractions cannot overflow.
    f.percent[2] = 1e300;
    const UiRect huge = UiLayout::FloatingRelative({2000000000, 50}, f);
    // The fraction 1e300 must clamp the right edge to the int32 maximum.
    EXPECT_EQ(huge.right, 2147483647);
}

}  // namespace

namespace {

// These are the int32 limits, used to drive every input to the ends of its range.
constexpr int32_t kMax = 2147483647;
constexpr int32_t kMin = -2147483647 - 1;

TEST(UiTileLayout, ItemWidthSetsTheColumnsAndRowsTakeTheTallestCell)
{
    UiLayout::TileParams p;
    p.inner = {10, 20, 120, 500};
    p.itemSize = {30, 0};
    p.childPadding = 5;
    p.childVPadding = 3;
    std::vector<Child> children = {Fixed(0, 10), Fixed(0, 25), Fixed(0, 5), Fixed(0, 7), Fixed(0, 4)};
    children[2].measure = [](int32_t w, int32_t) { return UiSize{w, 12}; };
    const UiLayout::Result r = UiLayout::Tiles(p, children);
    // (110 + 5) / 35: three columns of 30 with 5 between.
    EXPECT_EQ(r.rects[0], (UiRect{10, 20, 40, 30}));
    EXPECT_EQ(r.rects[1], (UiRect{45, 20, 75, 45}));
    EXPECT_EQ(r.rects[2], (UiRect{80, 20, 110, 32})) << "measured at the cell width";
    // The first row's tallest cell is 25, so the second row starts at 20 + 25 + childVPadding 3 =
    // 48 and wraps back to the left column.
    EXPECT_EQ(r.rects[3], (UiRect{10, 48, 40, 55})) << "below the tallest cell of the first row";
    EXPECT_EQ(r.rects[4], (UiRect{45, 48, 75, 52}));
}

// Skin values at the ends of the integer range: every cell saturates instead
// of wrapping around (the sanitizers on native catch any overflow).
TEST(UiTileLayout, ExtremeValuesSaturate)
{
    // Each case pushes item size, padding, column count or the inner rectangle to a limit. The
    // only requirement is that every child is placed with no inverted edges.
    const struct {
        UiRect inner;
        UiSize item;
        int32_t columns, padding, vpadding;
    } cases[] = {
        {{0, 0, 100, 100}, {kMax, kMax}, 1, kMax, kMax},      {{kMin, kMin, kMax, kMax}, {0, 0}, 3, kMax, kMax},
        {{kMin, kMin, kMax, kMax}, {0, 0}, kMax, kMin, kMin}, {{-100, -100, kMax, kMax}, {1, 0}, 1, kMax, kMax},
        {{0, 0, 100, 100}, {kMax, 0}, 1, -kMax, kMin},        {{kMax - 5, kMax - 5, kMax, kMax}, {3, 3}, 2, 1000, 1000},
    };
    for (const auto& c : cases) {
        UiLayout::TileParams p;
        p.inner = c.inner;
        p.itemSize = c.item;
        p.columns = c.columns;
        p.childPadding = c.padding;
        p.childVPadding = c.vpadding;
        // Every child has a fixed height of kMax, and child 1 also measures kMax in both
        // directions, so row heights add up past the range.
        std::vector<Child> children(5, Fixed(0, kMax));
        children[1].measure = [](int32_t, int32_t) { return UiSize{kMax, kMax}; };
        const UiLayout::Result r = UiLayout::Tiles(p, children);
        ASSERT_EQ(r.rects.size(), children.size());
        for (size_t i = 0; i < children.size(); ++i) {
            EXPECT_TRUE(r.placed[i]);
            EXPECT_LE(r.rects[i].left, r.rects[i].right) << i;
            EXPECT_LE(r.rects[i].top, r.rects[i].bottom) << i;
        }
    }
}

TEST(UiBorderLines, OneLinePerPositiveSideCentredOnItsBand)
{
    using UiLayout::BorderLine;
    const struct {
        UiRect rect, sizes;
        std::vector<BorderLine> lines;
    } cases[] = {
        {{0, 0, 100, 50},
         {2, 4, 6, 8},
         {{{1, 0, 1, 50}, 2}, {{0, 2, 100, 2}, 4}, {{97, 0, 97, 50}, 6}, {{0, 46, 100, 46}, 8}}},
        {{0, 0, 100, 50}, {0, -3, 1, 0}, {{{99, 0, 99, 50}, 1}}},
        // Extreme sizes and positions saturate at the ends of the range.
        {{kMax - 10, 0, kMax, 10},
         {kMax, 0, kMax, 0},
         {{{kMax, 0, kMax, 10}, kMax}, {{kMax / 2, 0, kMax / 2, 10}, kMax}}},
        {{kMin, kMin, kMin + 10, kMin + 10},
         {0, kMax, 0, kMax},
         {{{kMin, kMin + kMax / 2, kMin + 10, kMin + kMax / 2}, kMax}, {{kMin, kMin, kMin + 10, kMin}, kMax}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UiLayout::BorderLines(c.rect, c.sizes), c.lines);
    }
}

}  // namespace
