#pragma once
// Plain point, rectangle and size records shared by the bitmaps, the canvas, the lists and the
// geometry routines.
#include <cstdint>

namespace glint {

struct TPoint {
    int32_t X, Y;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TPoint2d {
    double X, Y;
    friend bool operator==(const TPoint2d&, const TPoint2d&) = default;
};

// Right and Bottom lie outside the rectangle.
struct TRect {
    int32_t Left, Top, Right, Bottom;
    friend bool operator==(const TRect&, const TRect&) = default;
};

struct TSize {
    int cx = 0, cy = 0;
    friend bool operator==(const TSize&, const TSize&) = default;
};

} // namespace glint
