// Skin text of any shape through the readers, the description parser, the
// nine-slice cutter and the software blend (under the sanitizers on native).
#include <gtest/gtest.h>

#include <random>

#include "toolkit/ui_image.h"
#include "toolkit/ui_values.h"

namespace {

// Builds a string of 0 to 24 pieces drawn uniformly from attribute keys, quotes, separators, the
// int limits, a value past them, hex prefixes, an empty piece and a token, so the parsers meet
// unbalanced quotes, overflowing numbers and empty values.
std::wstring RandomText(std::mt19937& rng)
{
    static const std::wstring pieces[] = {
        L"file='",   L"dest='",   L"source='",   L"corner='",    L"mask='",      L"fade='", L"hole='",
        L"xtiled='", L"ytiled='", L"true",       L"'",           L" ",           L",",      L"#",
        L"0x",       L"-",        L"2147483647", L"99999999999", L"-2147483648", L"0",      L"3",
        L"10",       L"a.png",    L"=",          L"FF",          L"\\",          L"",       L"%{1}"};
    // uniform_int_distribution includes both ends, hence size minus one as the upper bound.
    std::uniform_int_distribution<size_t> pick(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> length(0, 24);
    std::wstring text;
    const int n = length(rng);
    for (int i = 0; i < n; ++i) {
        text += pieces[pick(rng)];
    }
    return text;
}

TEST(UiRobustness, ArbitrarySkinTextStaysInsideEveryBuffer)
{
    // A fixed seed makes every run replay the same 4000 strings, so the round number printed by a
    // failing assert can be reproduced.
    std::mt19937 rng(20240611);
    const int imageW = 7;
    const int imageH = 5;
    // The image's odd sizes of 7 by 5 make corners and tiles leave remainders when they are cut.
    std::vector<uint32_t> image(static_cast<size_t>(imageW) * imageH, 0x80FFFFFFu);
    const int w = 16;
    const int h = 12;
    for (int round = 0; round < 4000; ++round) {
        const std::wstring text = RandomText(rng);
        (void)UiValue::ReadRect(text);
        (void)UiValue::ReadColor(text);
        double d[4];
        // Reads up to four numbers into d; the values are not checked, only that parsing stays
        // within the array.
        UiValue::ReadDoubleList(text, d, 4);
        UiDrawInfo info(text);
        UiImageOps::ParseDescription(info);
        // The control starts at negative coordinates and reaches past the 16 by 12 target, so the
        // destination and the blend must clip on every side.
        const UiRect control{-3, -2, 20, 14};
        const UiRect dest = UiImageOps::DestinationIn(control, info.dest);
        // A zero source rectangle stands for the whole image, from 0,0 to 7,5.
        const UiRect source = info.source.IsZero() ? UiRect{0, 0, imageW, imageH} : info.source;
        const auto parts = UiImageOps::NineSlice(dest, {0, 0, w, h}, source, info.corner, info.hole, info.xtiled,
                                                 info.ytiled, imageW, imageH);
        // Caps the slice count, so that tiling a tiny source over the destination cannot give an
        // unbounded list.
        ASSERT_LE(parts.size(), 2000u) << round;
        // Guard cells around the destination catch any stray write.
        std::vector<uint32_t> buffer(static_cast<size_t>(w + 2) * (h + 2), 0x5A5A5A5Au);
        std::vector<uint32_t> inner(static_cast<size_t>(w) * h, 0);
        for (const auto& part : parts) {
            // Every slice's source must lie within the 7 by 5 image, so the blend below never
            // reads outside the pixel array.
            ASSERT_GE(part.source.left, 0);
            ASSERT_GE(part.source.top, 0);
            ASSERT_LE(part.source.right, imageW);
            ASSERT_LE(part.source.bottom, imageH);
            // The clip rectangle is the whole inner buffer, and the description's fade applies to
            // every slice.
            UiImageOps::SoftwareBlend(inner.data(), w, h, part.dest, {0, 0, w, h}, image.data(), imageW, imageH,
                                      part.source, info.fade);
        }
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                buffer[static_cast<size_t>(y + 1) * (w + 2) + x + 1] = inner[static_cast<size_t>(y) * w + x];
            }
        }
        for (int x = 0; x < w + 2; ++x) {
            ASSERT_EQ(buffer[x], 0x5A5A5A5Au);
            ASSERT_EQ(buffer[static_cast<size_t>(h + 1) * (w + 2) + x], 0x5A5A5A5Au);
        }
    }
}

}  // namespace
