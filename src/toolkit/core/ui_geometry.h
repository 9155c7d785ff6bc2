#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

// The toolkit's own geometry: portable, 32-bit coordinates, with arithmetic
// that saturates instead of overflowing (skin text can hold any number).

inline int32_t UiSaturate(int64_t value)
{
    if (value > std::numeric_limits<int32_t>::max()) {
        return std::numeric_limits<int32_t>::max();
    }
    if (value < std::numeric_limits<int32_t>::min()) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(value);
}

inline int32_t UiAdd(int32_t a, int64_t b)
{
    return UiSaturate(static_cast<int64_t>(a) + b);
}
inline int32_t UiSub(int32_t a, int64_t b)
{
    return UiSaturate(static_cast<int64_t>(a) - b);
}

struct UiPoint {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const UiPoint&, const UiPoint&) = default;
};

struct UiSize {
    int32_t cx = 0;
    int32_t cy = 0;
    friend bool operator==(const UiSize&, const UiSize&) = default;
};

struct UiRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    friend bool operator==(const UiRect&, const UiRect&) = default;

    int32_t Width() const { return UiSaturate(static_cast<int64_t>(right) - left); }
    int32_t Height() const { return UiSaturate(static_cast<int64_t>(bottom) - top); }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool IsZero() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    bool Contains(UiPoint p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    // Contains the other rectangle entirely.
    bool Contains(const UiRect& r) const
    {
        return r.left >= left && r.top >= top && r.right <= right && r.bottom <= bottom;
    }

    // Intersection; an empty result is all zero, as the system's intersection gives it.
    UiRect Intersect(const UiRect& r) const
    {
        UiRect out{std::max(left, r.left), std::max(top, r.top), std::min(right, r.right), std::min(bottom, r.bottom)};
        if (out.IsEmpty()) {
            return {};
        }
        return out;
    }
    bool Meets(const UiRect& r) const { return !Intersect(r).IsEmpty(); }

    UiRect Union(const UiRect& r) const
    {
        if (IsEmpty()) {
            return r;
        }
        if (r.IsEmpty()) {
            return *this;
        }
        return {std::min(left, r.left), std::min(top, r.top), std::max(right, r.right), std::max(bottom, r.bottom)};
    }

    UiRect Offset(int64_t dx, int64_t dy) const
    {
        return {UiAdd(left, dx), UiAdd(top, dy), UiAdd(right, dx), UiAdd(bottom, dy)};
    }

    // Right is raised to left and bottom to top.
    UiRect Normalized() const { return {left, top, std::max(left, right), std::max(top, bottom)}; }

    // Shrinks by margins (left, top, right, bottom).
    UiRect Deflate(const UiRect& m) const
    {
        return {UiAdd(left, m.left), UiAdd(top, m.top), UiSub(right, m.right), UiSub(bottom, m.bottom)};
    }
};
