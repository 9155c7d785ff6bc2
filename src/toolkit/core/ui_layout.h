#pragma once

#include <functional>
#include <vector>

#include "toolkit/core/ui_geometry.h"

// The placement arithmetic of the layouts, over plain child descriptions, so
// that the rounding rules are the same wherever the controls live.
namespace UiLayout {

struct Child {
    bool visible = true;
    bool floating = false;
    UiRect padding;
    int32_t fixedWidth = 0;
    int32_t fixedHeight = 0;
    int32_t minWidth = 0;
    int32_t minHeight = 0;
    int32_t maxWidth = 9999;  // already max(maximum, minimum)
    int32_t maxHeight = 9999;
    // The child's desired size for an available size (its MeasureDesired).
    std::function<UiSize(int32_t, int32_t)> measure;
};

struct Params {
    UiRect inner;      // rectangle minus inset and visible scroll bars
    UiSize available;  // inner size plus the scroll ranges of visible bars
    int32_t childPadding = 0;
    int align = 0;       // vertical layout: 0 left, 1 centre, 2 right; horizontal: 0 top, 4 centre, 8 bottom
    UiPoint scrollPos;   // of visible bars, else 0
    UiSize scrollRange;  // of visible bars, else 0
};

struct Result {
    std::vector<UiRect> rects;  // one per child; placed[i] tells whether it was laid out
    std::vector<bool> placed;   // visible, non-floating children
    UiSize needed;
};

Result Vertical(const Params& params, const std::vector<Child>& children);
Result Horizontal(const Params& params, const std::vector<Child>& children);

// The selected child of a tab layout: its rectangle inside inner.
UiRect TabChild(const UiRect& inner, const Child& child);
// A plain container's child: top-left of inner, inner size clamped to the limits.
UiRect Overlapping(const UiRect& inner, const Child& child);

struct Float {
    UiPoint fixedPos;
    UiSize fixedSize;
    double percent[4] = {0, 0, 0, 0};  // left, top, right, bottom
};

// The grid of a tile layout: columns from the item width when one is given
// (else the fixed column count), rows as tall as their tallest cell.
struct TileParams {
    UiRect inner;
    UiSize itemSize;  // 0: the column width follows from the columns, the height from the child
    int32_t columns = 1;
    int32_t childPadding = 0;   // between columns
    int32_t childVPadding = 0;  // between rows
};
// One cell per child (children that are hidden or floating get none: placed
// tells which were laid out); a child's padding is left to the caller.
Result Tiles(const TileParams& params, const std::vector<Child>& children);

// The border lines of a control whose sides differ in size: one line per
// positive side, centred on a band of its width along that edge.
struct BorderLine {
    UiRect line;  // from (left, top) to (right, bottom)
    int32_t width = 0;
    friend bool operator==(const BorderLine&, const BorderLine&) = default;
};
std::vector<BorderLine> BorderLines(const UiRect& rect, const UiRect& sizes);

// A floating child's rectangle relative to its parent of size parent.
UiRect FloatingRelative(UiSize parent, const Float& f);
// The fixed values that reproduce a relative rectangle (truncation toward zero).
void FloatingFromRelative(UiSize parent, const UiRect& relative, Float& f);

}  // namespace UiLayout
