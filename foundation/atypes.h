#pragma once
// Plain point and rectangle records shared by the lists, the geometry routines and the bitmaps.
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

} // namespace glint
