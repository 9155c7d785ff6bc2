/*
 * Computes a drop shadow's premultiplied pixels from an owner's per-line spans. DrawShadow puts
 * owner line y on shadow line y + size and may first shrink that outline. It then stamps a round
 * soft-edge kernel along the outline's left and right ends, and fills each line's span with the
 * darkest pixel while clearing the owner's offset area to 0. ComputeShadowBitmap allocates a
 * zeroed bitmap of ShadowBitmapSize and draws into it; ScanOwnerSpans builds the spans from a
 * point test.
 */
#include "ui/shadow_pixels.h"

#include <algorithm>
#include <cmath>

std::vector<ShadowSpan> ScanOwnerSpans(int ownerWidth, int ownerHeight, const std::function<bool(int x, int y)>& inside)
{
    // Every line starts as the empty span (ownerWidth, 0); a negative height gives no lines, and
    // the loop does not run.
    std::vector<ShadowSpan> spans(static_cast<size_t>(std::max(ownerHeight, 0)), ShadowSpan{ownerWidth, 0});
    for (int y = 0; y < ownerHeight; ++y) {
        int first = 0;
        while (first < ownerWidth && !inside(first, y)) {
            ++first;
        }
        if (first == ownerWidth) {
            continue;  // nothing of the owner on this line
        }
        int last = ownerWidth - 1;
        // last > first stops the right scan at first, so a line whose only inside column is x
        // gives (x, x + 1).
        while (last > first && !inside(last, y)) {
            --last;
        }
        // Example: width 10 with columns 3 to 6 inside; the left scan stops at 3, the right scan
        // at 6, and the span is (3, 7).
        spans[static_cast<size_t>(y)] = ShadowSpan{first, last + 1};
    }
    return spans;
}

uint32_t ShadowPixel(uint32_t color, unsigned alpha)
{
    const uint32_t red = color & 0xFF;
    const uint32_t green = (color >> 8) & 0xFF;
    const uint32_t blue = (color >> 16) & 0xFF;
    // Each channel is scaled by alpha / 255; red moves to the third byte and blue to the lowest.
    // Example: colour 0x0000FF (red 255) with alpha 128 gives red 128 and the pixel 0x80800000.
    return (alpha << 24) | ((red * alpha / 255) << 16) | ((green * alpha / 255) << 8) | (blue * alpha / 255);
}

namespace {

// The spans of the shadow's lines, indexed from a first line that may lie
// above the bitmap (negative line numbers).
class SpanTable {
public:
    // Lines first to last inclusive; line n is stored at index n - first.
    SpanTable(int first, int last, ShadowSpan empty)
        : m_First(first), m_Spans(static_cast<size_t>(last - first + 1), empty)
    {
    }
    ShadowSpan& operator[](int line) { return m_Spans[static_cast<size_t>(line - m_First)]; }
    const ShadowSpan& operator[](int line) const { return m_Spans[static_cast<size_t>(line - m_First)]; }
    int First() const { return m_First; }
    int Last() const { return m_First + static_cast<int>(m_Spans.size()) - 1; }
    std::vector<ShadowSpan>& Raw() { return m_Spans; }

private:
    int m_First;
    std::vector<ShadowSpan> m_Spans;
};

// The soft edge: one pixel value per offset of a (2K+1) square.
class Kernel {
public:
    // Within distance core a pixel has the full darkness. From core to radius the alpha falls by
    // darkness / (sharpness + 1) per pixel of distance, clamped at 0, and beyond radius it is 0.
    // Example: core 3, sharpness 5, darkness 150 give alpha (1 - 3/6) * 150 = 75 at distance 6.
    Kernel(const ShadowParams& params, int radius, int core) : m_Radius(radius), m_Side(2 * radius + 1)
    {
        m_Pixels.resize(static_cast<size_t>(m_Side) * m_Side);
        const double sharpness = static_cast<double>(params.sharpness);
        for (int dy = -radius; dy <= radius; ++dy) {
            for (int dx = -radius; dx <= radius; ++dx) {
                const double r = std::sqrt(static_cast<double>(dx * dx + dy * dy));
                uint32_t pixel = 0;
                if (r < core) {
                    pixel = ShadowPixel(params.color, params.darkness);
                } else if (r <= radius) {
                    const double alpha = (1.0 - (r - core) / (sharpness + 1.0)) * params.darkness;
                    pixel = ShadowPixel(params.color, static_cast<unsigned>(std::max(alpha, 0.0)));
                }
                m_Pixels[static_cast<size_t>(dy + radius) * m_Side + (dx + radius)] = pixel;
            }
        }
    }

    // Centres the kernel on (x, y); each covered pixel keeps the larger value.
    void Stamp(const ShadowCanvas& canvas, int x, int y) const
    {
        // The square is clipped to the canvas, so a stamp near an edge writes only the part that
        // fits.
        const int top = std::max(y - m_Radius, 0);
        const int bottom = std::min(y + m_Radius, canvas.height - 1);
        const int left = std::max(x - m_Radius, 0);
        const int right = std::min(x + m_Radius, canvas.width - 1);
        for (int py = top; py <= bottom; ++py) {
            const uint32_t* row = &m_Pixels[static_cast<size_t>(py - y + m_Radius) * m_Side];
            uint32_t* out = canvas.Row(py);
            for (int px = left; px <= right; ++px) {
                // For one colour, the premultiplied pixel of higher alpha is also the larger
                // number, since alpha is the top byte; max therefore keeps the darker of
                // overlapping stamps.
                out[px] = std::max(out[px], row[px - x + m_Radius]);
            }
        }
    }

private:
    int m_Radius;
    int m_Side;
    std::vector<uint32_t> m_Pixels;
};

void FillRow(const ShadowCanvas& canvas, int y, int from, int to, uint32_t value)
{
    // The range [from, to) is clipped to the canvas; a line outside it or an empty range writes
    // nothing.
    from = std::max(from, 0);
    to = std::min(to, canvas.width);
    if (y < 0 || y >= canvas.height || from >= to) {
        return;
    }
    uint32_t* row = canvas.Row(y);
    std::fill(row + from, row + to, value);
}

}  // namespace

ShadowBitmap ComputeShadowBitmap(const ShadowParams& params, int ownerWidth, int ownerHeight,
                                 const std::vector<ShadowSpan>& ownerSpans)
{
    ShadowBitmap bitmap;
    const ShadowSize size = ShadowBitmapSize(params, ownerWidth, ownerHeight);
    if (size.width <= 0 || size.height <= 0) {
        return bitmap;
    }
    bitmap.width = size.width;
    bitmap.height = size.height;
    // Zero-filled because stamps keep the larger of the old and new values.
    bitmap.pixels.assign(static_cast<size_t>(bitmap.width) * bitmap.height, 0);
    // Stride equals width: rows are stored top-down with no padding.
    const ShadowCanvas canvas{bitmap.pixels.data(), bitmap.width, bitmap.width, bitmap.height};
    if (!DrawShadow(params, ownerWidth, ownerHeight, ownerSpans, canvas)) {
        // Here DrawShadow can fail only when ownerSpans has fewer entries than ownerHeight, and
        // the result is then the empty bitmap.
        bitmap = ShadowBitmap{};
    }
    return bitmap;
}

ShadowSize ShadowBitmapSize(const ShadowParams& params, int ownerWidth, int ownerHeight)
{
    if (ownerWidth <= 0 || ownerHeight <= 0) {
        return {};
    }
    // Example: owner 100 x 50 with size 10 gives 120 x 70; with size -30 the height is -10 and the
    // result is 0 x 0.
    const int width = ownerWidth + 2 * params.size;
    const int height = ownerHeight + 2 * params.size;
    if (width <= 0 || height <= 0) {
        return {};
    }
    return {width, height};
}

bool DrawShadow(const ShadowParams& params, int ownerWidth, int ownerHeight, const std::vector<ShadowSpan>& ownerSpans,
                const ShadowCanvas& canvas)
{
    const int s = params.size;
    const int h = static_cast<int>(params.sharpness);
    const int ox = params.xOffset;
    const int oy = params.yOffset;
    const int wp = ownerWidth;
    const int hp = ownerHeight;
    const ShadowSize size = ShadowBitmapSize(params, ownerWidth, ownerHeight);
    // A 0 x 0 size also fails, so nothing is drawn for an owner that gets no bitmap.
    if (size.width <= 0 || size.width != canvas.width || size.height != canvas.height ||
        ownerSpans.size() < static_cast<size_t>(hp)) {
        return false;
    }
    const int ws = canvas.width;
    const int hs = canvas.height;

    const ShadowSpan empty{wp, 0};
    // Any empty span reads as (wp, 0), so every empty line looks alike to the neighbour tests
    // below.
    auto ownerSpan = [&](int py) {
        const ShadowSpan span = ownerSpans[static_cast<size_t>(py)];
        return span.IsEmpty() ? empty : span;
    };

    // Shadow line y lies over owner line y - s.
    SpanTable spans(std::min(s, 0) - 1, std::max(hs, hp + s), empty);
    // The table keeps an empty line beyond the first and last lines filled here, so the erosion
    // and the reads at y - 1 and y + 1 stay in range.
    for (int py = 0; py < hp; ++py) {
        const ShadowSpan span = ownerSpan(py);
        spans[py + s] = span.IsEmpty() ? empty : ShadowSpan{span.start + s, span.end + s};
    }

    // A sharp edge on a small shadow: the outline shrinks first, so the soft
    // edge does not reach further than the shadow's size.
    for (int round = 0; round < h - s; ++round) {
        // Each round shrinks the outline by one pixel. A line's span becomes the latest start
        // among itself and its two neighbours plus 1, and the earliest end minus 1, read from a
        // copy so every line sees the previous round. Example: sharpness 5 and size 2 give 3
        // rounds, and a span (10, 30) inside a tall rectangle ends as (13, 27); a line next to an
        // empty line becomes empty.
        const std::vector<ShadowSpan> previous = spans.Raw();
        for (size_t i = 1; i + 1 < previous.size(); ++i) {
            const ShadowSpan& up = previous[i - 1];
            const ShadowSpan& here = previous[i];
            const ShadowSpan& down = previous[i + 1];
            spans.Raw()[i] = ShadowSpan{std::max({up.start, here.start, down.start}) + 1,
                                        std::min({up.end, here.end, down.end}) - 1};
        }
    }

    const int radius = std::max(s, h);
    // When size exceeds sharpness, the kernel has a full-dark core of size - sharpness and a soft
    // ring of sharpness pixels; otherwise the radius is sharpness and there is no core. Example:
    // size 8, sharpness 5 give radius 8, core 3.
    const int core = s > h ? s - h : 0;
    const Kernel kernel(params, radius, core);

    // Soft edges: stamped only where a line's ends differ from its
    // neighbours', so the inside of a span is skipped.
    for (int y = radius; y <= hs - radius - 1; ++y) {
        const ShadowSpan span = spans[y];
        if (span.IsEmpty()) {
            continue;
        }
        const ShadowSpan& previous = spans[y - 1];
        const ShadowSpan& next = spans[y + 1];
        int x = span.start;
        // Left end: the columns where this line starts before both neighbours, at least one.
        // Example: neighbours and line all starting at 10 stamp column 10 only. An empty neighbour
        // (start wp) stamps the whole line, as on the outline's top and bottom. Neighbours that
        // both start further left stamp nothing here.
        const int leftEnd = std::min(std::max(previous.start, next.start) + 1, span.end);
        for (; x < leftEnd; ++x) {
            kernel.Stamp(canvas, x, y);
        }
        // The right end is found the same way from the earliest neighbour end minus 1; starting no
        // earlier than x keeps columns stamped on the left from being stamped twice.
        x = std::max(x, std::min(previous.end, next.end) - 1);
        for (; x < span.end; ++x) {
            kernel.Stamp(canvas, x, y);
        }
    }

    // The dark core, with the owner's own area left transparent.
    const uint32_t full = ShadowPixel(params.color, params.darkness);
    const int firstLine = std::min(radius, std::max(s - oy, 0));
    const int endLine = std::max(hs - radius, std::min(hp + s - oy, hs));
    for (int y = firstLine; y < endLine; ++y) {
        const ShadowSpan span = spans[y];
        // py is the owner line lying over shadow line y once the shadow is moved by the offset;
        // with no owner line there, the whole span is dark.
        const int py = y + oy - s;
        if (py < 0 || py >= hp) {
            FillRow(canvas, y, span.start, span.end, full);
            continue;
        }
        const ShadowSpan owner = ownerSpan(py);
        // The owner's columns in shadow coordinates, moved left by xOffset. The line splits into
        // dark, cleared [a, b) and dark parts, and the 0 also erases kernel stamps in the owner
        // area. Example: size 5, xOffset 5 and owner span (0, 100) give a = 0, b = 100.
        const int a = owner.start + s - ox;
        const int b = owner.end + s - ox;
        FillRow(canvas, y, span.start, std::min(a, span.end), full);
        FillRow(canvas, y, std::max(a, 0), std::min(b, ws), 0);
        FillRow(canvas, y, std::max(span.start, b), span.end, full);
    }
    return true;
}
