// Skin text of any shape through the readers, the description parser, the
// nine-slice cutter and the software blend (under the sanitizers on native).
#include <gtest/gtest.h>

#include <random>

#include "toolkit/core/ui_image.h"
#include "toolkit/core/ui_values.h"

namespace {

std::wstring RandomText(std::mt19937& rng)
{
    static const std::wstring pieces[] = {
        L"file='",   L"dest='",   L"source='",   L"corner='",    L"mask='",      L"fade='", L"hole='",
        L"xtiled='", L"ytiled='", L"true",       L"'",           L" ",           L",",      L"#",
        L"0x",       L"-",        L"2147483647", L"99999999999", L"-2147483648", L"0",      L"3",
        L"10",       L"a.png",    L"=",          L"FF",          L"\\",          L"",       L"%{1}"};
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
    std::mt19937 rng(20240611);
    const int imageW = 7;
    const int imageH = 5;
    // Rows of opaque red before and after the image's own rows.
    std::vector<uint32_t> image(static_cast<size_t>(imageW) * (imageH + 2), 0xFFFF0000u);
    std::fill(image.begin() + imageW, image.begin() + imageW * (imageH + 1), 0x80808080u);
    const int w = 16;
    const int h = 12;
    for (int round = 0; round < 4000; ++round) {
        const std::wstring text = RandomText(rng);
        (void)UiValue::ReadRect(text);
        (void)UiValue::ReadColor(text);
        double d[4];
        UiValue::ReadDoubleList(text, d, 4);
        UiDrawInfo info(text);
        UiImageOps::ParseDescription(info);
        const UiRect control{-3, -2, 20, 14};
        const UiRect dest = UiImageOps::DestinationIn(control, info.dest);
        const UiRect source = info.source.IsZero() ? UiRect{0, 0, imageW, imageH} : info.source;
        const auto parts = UiImageOps::NineSlice(dest, {0, 0, w, h}, source, info.corner,
                                                 UiImageOps::SliceStyleOf(info), imageW, imageH);
        ASSERT_LE(parts.size(), 2000u) << round;
        // The destination lies between guard rows in one buffer, so any write
        // before or after it lands on a guard cell.
        std::vector<uint32_t> buffer(static_cast<size_t>(w) * (h + 2), 0x5A5A5A5Au);
        uint32_t* inner = buffer.data() + w;
        std::fill(inner, inner + static_cast<size_t>(w) * h, 0u);
        for (const auto& part : parts) {
            ASSERT_GE(part.source.left, 0);
            ASSERT_GE(part.source.top, 0);
            ASSERT_LE(part.source.right, imageW);
            ASSERT_LE(part.source.bottom, imageH);
            // Clipped to the whole control, beyond the bitmap on every side.
            UiImageOps::SoftwareBlend(inner, w, h, part.dest, control, image.data() + imageW, imageW, imageH,
                                      part.source, info.fade);
        }
        for (int x = 0; x < w; ++x) {
            ASSERT_EQ(buffer[x], 0x5A5A5A5Au) << round;
            ASSERT_EQ(buffer[static_cast<size_t>(h + 1) * w + x], 0x5A5A5A5Au) << round;
        }
        // The image, too, lies between rows of another colour: grey is all a
        // read inside it can bring.
        for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) {
            const uint32_t p = inner[i];
            ASSERT_TRUE(((p >> 16) & 0xFF) == (p & 0xFF) && ((p >> 8) & 0xFF) == (p & 0xFF))
                << round << std::hex << " " << p;
        }
    }
}

}  // namespace
