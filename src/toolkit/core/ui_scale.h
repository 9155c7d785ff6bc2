#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "toolkit/core/ui_geometry.h"

// Display scale. A skin is written in 100 % units (96 dots per inch); a window
// shown at another scale multiplies every length of its skin by dpi / 96 and
// draws each image from the rendering made nearest above that scale.
namespace UiScale {

inline constexpr int kBaseDpi = 96;

// A length at dpi, rounded to the nearest pixel (halves away from zero).
int32_t Px(int32_t length, int dpi);
UiRect Px(const UiRect& rect, int dpi);
UiSize Px(const UiSize& size, int dpi);

// True for the control and window attributes whose numbers are lengths
// (positions, sizes, paddings, insets, borders, corner radii); names are
// compared ignoring case.
bool IsLengthAttribute(std::wstring_view name);

// The attribute's value at dpi: for a length attribute every number of the
// comma-separated list is scaled and the separators kept; any other value is
// returned unchanged.
std::wstring ScaleAttribute(std::wstring_view name, std::wstring_view value, int dpi);

// The scales, in percent, an image is rendered at besides 100.
inline constexpr int kImageScales[] = {150, 200};

// The file name of an image's rendering at percent: "dir/name.png" becomes
// "dir/name@1.5x.png" (150) or "dir/name@2x.png" (200); 100 is the name itself.
std::wstring ImageVariantName(const std::wstring& name, int percent);

// The renderings to try for a window at dpi, best first: the smallest scale
// at or above it, then larger ones, then smaller ones down to 100 (an image
// drawn from a smaller rendering is stretched, so that is the last resort).
std::vector<int> ImageScaleOrder(int dpi);

}  // namespace UiScale
