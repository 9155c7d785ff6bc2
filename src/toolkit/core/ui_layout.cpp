/*
 * Computes child rectangles for stacked, tabbed, overlapping, tiled and floating layouts, plus
 * border line positions, as functions over Params, Child and Float values. Vertical and horizontal
 * stacking share one routine: Horizontal swaps every coordinate and each child's measurement into
 * the vertical orientation, runs it, and swaps the results back. Stacking first estimates the
 * fixed heights so it can share the leftover space among children that report no height, then
 * places each child in order. Coordinates are computed in 64 bits and saturated back to 32 bits,
 * so out-of-range skin values cannot wrap.
 */
#include "toolkit/core/ui_layout.h"

#include <algorithm>
#include <cmath>

namespace UiLayout {
namespace {

// When lo exceeds hi the result is lo, so a minimum larger than the maximum wins.
int32_t Clamp(int32_t v, int32_t lo, int32_t hi)
{
    return std::max(lo, std::min(v, hi));
}

// trunc(fraction x extent), kept inside 32 bits whatever the fraction.
int64_t Share(double fraction, int32_t extent)
{
    // Truncates toward zero: 0.5 of 101 gives 50 and -0.5 of 101 gives -50. A NaN product yields
    // 0, and huge or infinite products are held at the 32-bit limits.
    const double v = std::trunc(fraction * static_cast<double>(extent));
    if (std::isnan(v)) {
        return 0;
    }
    return static_cast<int64_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}

// A child without a measure callback reports its fixed size, where 0 on an axis means it asks for
// no size there.
UiSize Measure(const Child& c, int32_t w, int32_t h)
{
    if (c.measure) {
        return c.measure(w, h);
    }
    return {c.fixedWidth, c.fixedHeight};
}

// Mirrors a rectangle/size/point between the two axis orders so that one
// routine serves both layouts.
UiRect Swap(const UiRect& r)
{
    return {r.top, r.left, r.bottom, r.right};
}
UiSize Swap(UiSize s)
{
    return {s.cy, s.cx};
}
UiPoint Swap(UiPoint p)
{
    return {p.y, p.x};
}
Child Swap(const Child& c)
{
    Child s = c;
    s.padding = Swap(c.padding);
    s.fixedWidth = c.fixedHeight;
    s.fixedHeight = c.fixedWidth;
    s.minWidth = c.minHeight;
    s.minHeight = c.minWidth;
    s.maxWidth = c.maxHeight;
    s.maxHeight = c.maxWidth;
    if (c.measure) {
        auto m = c.measure;
        // The wrapped callback receives its arguments back in the child's own order and swaps its
        // answer, so a measured child behaves the same in either orientation.
        s.measure = [m](int32_t a, int32_t b) { return Swap(m(b, a)); };
    }
    return s;
}

// Stacks children along y ("height" is the stacking axis). horizontalRule
// selects the horizontal layout's estimate and adjustability rules, expressed
// in swapped coordinates (its "fixed height" is the real fixed width).
Result Stack(const Params& p, const std::vector<Child>& children, bool horizontalRule, int crossAlign)
{
    Result out;
    out.rects.resize(children.size());
    out.placed.assign(children.size(), false);
    if (children.empty()) {
        return out;
    }
    const int32_t availW = p.available.cx;
    const int32_t availH = p.available.cy;

    // First pass: sums the heights of non-free children, all paddings and the gaps between visible
    // children, and counts the free children that will share what is left.
    int64_t fixedTotal = 0;
    int adjustables = 0;
    int estimated = 0;
    int64_t neededCross = 0;
    for (const Child& c : children) {
        if (!c.visible || c.floating) {
            continue;
        }
        const UiRect& pad = c.padding;
        const int32_t wl = c.fixedWidth >= 1 ? c.fixedWidth : c.maxWidth;
        const int32_t hl = c.fixedHeight >= 1 ? c.fixedHeight : c.maxHeight;
        UiSize sz;
        if (horizontalRule && c.fixedHeight == 0) {
            // Free along the stacking axis: not measured, only its fixed cross size counts.
            ++adjustables;
            sz.cx = c.fixedWidth;
        } else {
            sz = Measure(c, std::min<int32_t>(wl, UiSub(UiSub(availW, pad.left), pad.right)), std::min(hl, availH));
            // A measured height of 0 marks the child as free to take a share of the leftover
            // space; only measured heights are clamped here.
            if (sz.cy == 0) {
                ++adjustables;
            } else {
                sz.cy = Clamp(sz.cy, c.minHeight, c.maxHeight);
            }
        }
        fixedTotal += static_cast<int64_t>(sz.cy) + pad.top + pad.bottom;
        sz.cx = Clamp(std::max(sz.cx, 0), c.minWidth, c.maxWidth);
        neededCross = std::max<int64_t>(neededCross, static_cast<int64_t>(pad.left) + pad.right + sz.cx);
        ++estimated;
    }
    // Gaps go only between visible, non-floating children: three of them get two childPadding
    // gaps.
    fixedTotal += static_cast<int64_t>(p.childPadding) * std::max(estimated - 1, 0);
    int64_t expand = 0;
    if (adjustables > 0) {
        // Example: available 100, one child measured at 30 and one free child, childPadding 10,
        // give fixedTotal 40 and expand 60; a negative leftover gives 0.
        expand = std::max<int64_t>(0, (static_cast<int64_t>(availH) - fixedTotal) / adjustables);
    }

    // Second pass: remaining is the space below the current child, and fixedRemaining is the fixed
    // space still owed to the children after it.
    int64_t remaining = availH;
    int64_t fixedRemaining = fixedTotal;
    int64_t y = static_cast<int64_t>(p.inner.top) - p.scrollPos.y;
    int64_t neededMain = 0;
    int adjustable = 0;
    int index = 0;
    for (size_t i = 0; i < children.size(); ++i) {
        const Child& c = children[i];
        if (!c.visible || c.floating) {
            continue;
        }
        const UiRect& pad = c.padding;
        remaining -= pad.top;
        fixedRemaining -= static_cast<int64_t>(pad.top) + pad.bottom;
        if (index > 0) {
            fixedRemaining -= p.childPadding;
        }
        ++index;
        const int32_t wl = c.fixedWidth >= 1 ? c.fixedWidth : c.maxWidth;
        const int32_t hl = c.fixedHeight >= 1 ? c.fixedHeight : c.maxHeight;
        const int32_t crossArg = std::min<int32_t>(wl, UiSub(UiSub(availW, pad.left), pad.right));
        // Measured again against the height still remaining; for a free child the result only
        // decides freeness, and its height is replaced.
        UiSize sz = Measure(c, crossArg, std::min<int32_t>(hl, UiSaturate(remaining)));
        const bool free = sz.cy == 0 || (horizontalRule && c.fixedHeight == 0);
        int64_t height = sz.cy;
        if (free) {
            ++adjustable;
            height = expand;
            // The last free child takes whatever remains after the fixed space still owed,
            // absorbing rounding: three free children in 100 with no padding get 33, 33 and 34.
            if (adjustable == adjustables) {
                height = std::max<int64_t>(0, remaining - pad.bottom - fixedRemaining);
            }
            height = std::clamp<int64_t>(height, c.minHeight, c.maxHeight);
        } else {
            height = std::clamp<int64_t>(height, c.minHeight, c.maxHeight);
            fixedRemaining -= height;
        }
        // A zero maxWidth means filling the cross axis less padding; the width is then capped by
        // the measuring width and raised to minWidth, so minWidth wins over both.
        int32_t width = c.maxWidth;
        if (width == 0) {
            width = UiSub(UiSub(availW, pad.left), pad.right);
        }
        width = std::max(width, 0);
        width = std::min(width, crossArg);
        width = std::max(width, c.minWidth);

        int64_t left = 0;
        // crossAlign 1 centres within the inner area widened by the scroll range, 2 aligns to its
        // far edge less the right padding, and any other value aligns to the near edge plus the
        // left padding.
        if (crossAlign == 1) {
            const int64_t centre =
                (static_cast<int64_t>(p.inner.left) + p.inner.right) / 2 + p.scrollRange.cx / 2 - p.scrollPos.x;
            left = centre - width / 2;
        } else if (crossAlign == 2) {
            left = static_cast<int64_t>(p.inner.right) + p.scrollRange.cx - p.scrollPos.x - pad.right - width;
        } else {
            left = static_cast<int64_t>(p.inner.left) - p.scrollPos.x + pad.left;
        }
        const int64_t top = y + pad.top;
        out.rects[i] = {UiSaturate(left), UiSaturate(top), UiSaturate(left + width), UiSaturate(top + height)};
        out.placed[i] = true;
        y += height + pad.top + pad.bottom + p.childPadding;
        neededMain += height + pad.top + pad.bottom;
        remaining -= height + pad.bottom + p.childPadding;
    }
    // neededCross comes from the first pass's estimate, while neededMain sums the heights actually
    // placed plus the gaps.
    neededMain += static_cast<int64_t>(p.childPadding) * std::max(estimated - 1, 0);
    out.needed = {UiSaturate(neededCross), UiSaturate(neededMain)};
    return out;
}

}  // namespace

Result Vertical(const Params& params, const std::vector<Child>& children)
{
    // Vertical passes params.align through unchanged as the cross alignment.
    return Stack(params, children, false, params.align);
}

Result Horizontal(const Params& params, const std::vector<Child>& children)
{
    Params swapped = params;
    swapped.inner = Swap(params.inner);
    swapped.available = Swap(params.available);
    swapped.scrollPos = Swap(params.scrollPos);
    swapped.scrollRange = Swap(params.scrollRange);
    std::vector<Child> mirrored;
    mirrored.reserve(children.size());
    for (const Child& c : children) {
        mirrored.push_back(Swap(c));
    }
    // Only align values 4 and 8 select centring and far-edge alignment on the vertical cross axis;
    // all other values align to the top.
    const int cross = params.align == 4 ? 1 : params.align == 8 ? 2 : 0;
    Result r = Stack(swapped, mirrored, true, cross);
    for (UiRect& rect : r.rects) {
        rect = Swap(rect);
    }
    r.needed = Swap(r.needed);
    return r;
}

UiRect TabChild(const UiRect& inner, const Child& child)
{
    // The child gets the inner area less its padding; a measured 0 on an axis fills that axis,
    // then the min and max limits apply, and the rectangle stays anchored at the area's top-left.
    const UiRect area = inner.Deflate(child.padding);
    const int32_t w = std::max(area.Width(), 0);
    const int32_t h = std::max(area.Height(), 0);
    UiSize sz = Measure(child, w, h);
    if (sz.cx == 0) {
        sz.cx = w;
    }
    if (sz.cy == 0) {
        sz.cy = h;
    }
    sz.cx = Clamp(sz.cx, child.minWidth, child.maxWidth);
    sz.cy = Clamp(sz.cy, child.minHeight, child.maxHeight);
    return {area.left, area.top, UiAdd(area.left, sz.cx), UiAdd(area.top, sz.cy)};
}

UiRect Overlapping(const UiRect& inner, const Child& child)
{
    // The child fills the inner area within its min and max limits, anchored at the top-left.
    const int32_t w = Clamp(inner.Width(), child.minWidth, child.maxWidth);
    const int32_t h = Clamp(inner.Height(), child.minHeight, child.maxHeight);
    return {inner.left, inner.top, UiAdd(inner.left, w), UiAdd(inner.top, h)};
}

Result Tiles(const TileParams& params, const std::vector<Child>& children)
{
    Result out;
    out.rects.resize(children.size());
    out.placed.assign(children.size(), false);
    // Skin values may be anything: the arithmetic runs in 64 bits and every
    // coordinate saturates.
    const UiRect& inner = params.inner;
    const int64_t width = inner.Width();
    const int64_t padding = params.childPadding;
    int64_t columns = std::max<int64_t>(1, params.columns);
    if (params.itemSize.cx > 0) {
        // A fixed item width decides the column count: width 320, padding 10 and items 100 wide
        // give 330 / 110 = 3 columns, and never fewer than 1.
        columns = std::max<int64_t>(1, (width + padding) / std::max<int64_t>(1, params.itemSize.cx + padding));
    }
    const int64_t cellW =
        std::max<int64_t>(0, params.itemSize.cx > 0 ? params.itemSize.cx : (width - padding * (columns - 1)) / columns);
    const int32_t measureW = UiSaturate(cellW);
    int64_t placed = 0;
    int64_t rowTop = inner.top;
    int64_t rowHeight = 0;
    for (size_t i = 0; i < children.size(); ++i) {
        const Child& child = children[i];
        if (!child.visible || child.floating) {
            continue;
        }
        const int64_t col = placed % columns;
        // A new row starts below the tallest cell of the previous row plus childVPadding; each
        // cell keeps its own height, not the row's.
        if (col == 0 && placed > 0) {
            rowTop = UiSaturate(rowTop + rowHeight + params.childVPadding);
            rowHeight = 0;
        }
        int64_t cellH = params.itemSize.cy;
        if (cellH <= 0) {
            // Cells without a fixed item height are measured at the cell width against the whole
            // inner height.
            cellH = std::max(0, Measure(child, measureW, inner.Height()).cy);
        }
        rowHeight = std::max(rowHeight, cellH);
        const int64_t left = UiSaturate(inner.left + col * (cellW + padding));
        out.rects[i] = {UiSaturate(left), UiSaturate(rowTop), UiSaturate(left + cellW), UiSaturate(rowTop + cellH)};
        out.placed[i] = true;
        ++placed;
    }
    return out;
}

std::vector<BorderLine> BorderLines(const UiRect& rect, const UiRect& b)
{
    std::vector<BorderLine> lines;
    if (b.left > 0) {
        // Each line is centred within its border width, so a stroke of that width covers the
        // border: a left border of 3 at x 10 draws at 11.
        const int32_t x = UiSaturate(static_cast<int64_t>(rect.left) + b.left / 2);
        lines.push_back({{x, rect.top, x, rect.bottom}, b.left});
    }
    if (b.top > 0) {
        const int32_t y = UiSaturate(static_cast<int64_t>(rect.top) + b.top / 2);
        lines.push_back({{rect.left, y, rect.right, y}, b.top});
    }
    if (b.right > 0) {
        // The right and bottom lines are placed the same way from their inner edge: a right border
        // of 3 at 100 draws at 98.
        const int32_t x = UiSaturate(static_cast<int64_t>(rect.right) - b.right + b.right / 2);
        lines.push_back({{x, rect.top, x, rect.bottom}, b.right});
    }
    if (b.bottom > 0) {
        const int32_t y = UiSaturate(static_cast<int64_t>(rect.bottom) - b.bottom + b.bottom / 2);
        lines.push_back({{rect.left, y, rect.right, y}, b.bottom});
    }
    return lines;
}

UiRect FloatingRelative(UiSize parent, const Float& f)
{
    // Each edge is a fraction of the parent's extent plus the fixed offset, and the far edges also
    // add the fixed size. Example: parent width 200, fractions 0.5 for left and right, fixedPos.x
    // 10 and fixedSize.cx 40 give left 110 and right 150.
    const int64_t left = Share(f.percent[0], parent.cx) + f.fixedPos.x;
    const int64_t top = Share(f.percent[1], parent.cy) + f.fixedPos.y;
    const int64_t right = Share(f.percent[2], parent.cx) + f.fixedPos.x + f.fixedSize.cx;
    const int64_t bottom = Share(f.percent[3], parent.cy) + f.fixedPos.y + f.fixedSize.cy;
    return {UiSaturate(left), UiSaturate(top), UiSaturate(right), UiSaturate(bottom)};
}

void FloatingFromRelative(UiSize parent, const UiRect& relative, Float& f)
{
    // Inverse of FloatingRelative: it keeps the fractions and solves for the fixed position and
    // size, so feeding the result back gives relative again unless values saturate. Each size uses
    // the position just stored.
    f.fixedPos.x = UiSaturate(relative.left - Share(f.percent[0], parent.cx));
    f.fixedPos.y = UiSaturate(relative.top - Share(f.percent[1], parent.cy));
    f.fixedSize.cx = UiSaturate(static_cast<int64_t>(relative.right) - f.fixedPos.x - Share(f.percent[2], parent.cx));
    f.fixedSize.cy = UiSaturate(static_cast<int64_t>(relative.bottom) - f.fixedPos.y - Share(f.percent[3], parent.cy));
}

}  // namespace UiLayout
