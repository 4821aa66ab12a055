/*
 * Calculates with integer rectangles and points: containment, moving, centring, fitting, clipping
 * and distances. Edge arithmetic that could overflow is done in 64-bit integers or doubles and
 * brought back to int at the end. Some functions order the edges first through NormalizeRect or by
 * taking minima and maxima, while others use Left, Top, Right and Bottom as they come, so a
 * rectangle with crossed edges is treated differently from one function to the next.
 */
#include "foundation/rectangles.h"
#include "platform/arith.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace glint {

namespace {

// Sums of two coordinates can leave the int range; the results are brought back by clamping.
int32_t Clamp32(int64_t v)
{
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

} // namespace

TRect MakeRect(int left, int top, int right, int bottom) { return TRect{left, top, right, bottom}; }
TPoint MakePoint(int x, int y) { return TPoint{x, y}; }

bool PtInRectXY(int x, int y, const TRect& r)
{
    // Half-open test: a rectangle 0,0,10,10 holds (9,9) but not (10,10), and one without width or
    // height holds no point.
    return r.Left <= x && x < r.Right && r.Top <= y && y < r.Bottom;
}

bool PointInRect(const TPoint& p, const TRect& r) { return PtInRectXY(p.X, p.Y, r); }

void InflateRectBy(TRect& r, int dx, int dy)
{
    // Negative amounts shrink the rectangle. The edges are not reordered, so shrinking by more
    // than half the size leaves them crossed.
    r = TRect{Clamp32(int64_t(r.Left) - dx), Clamp32(int64_t(r.Top) - dy), Clamp32(int64_t(r.Right) + dx),
              Clamp32(int64_t(r.Bottom) + dy)};
}

void OffsetRectBy(TRect& r, int dx, int dy)
{
    r = TRect{Clamp32(int64_t(r.Left) + dx), Clamp32(int64_t(r.Top) + dy), Clamp32(int64_t(r.Right) + dx),
              Clamp32(int64_t(r.Bottom) + dy)};
}

TRect NormalizeRect(const TRect& r)
{
    return TRect{std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right),
                 std::max(r.Top, r.Bottom)};
}

TRect ToInclusiveRect(const TRect& r)
{
    return TRect{r.Left, r.Top, Clamp32(int64_t(r.Right) - 1), Clamp32(int64_t(r.Bottom) - 1)};
}

void ExtendRectToPoint(const TPoint& p, TRect& r)
{
    r.Left = std::min(r.Left, p.X);
    r.Right = std::max(r.Right, p.X);
    r.Top = std::min(r.Top, p.Y);
    r.Bottom = std::max(r.Bottom, p.Y);
}

TRect UnionRects(const TRect& a, const TRect& b)
{
    // Taking all four values per axis accepts crossed edges in either input. An empty rectangle
    // still counts with its position and can widen the result.
    return TRect{std::min({a.Left, a.Right, b.Left, b.Right}), std::min({a.Top, a.Bottom, b.Top, b.Bottom}),
                 std::max({a.Left, a.Right, b.Left, b.Right}), std::max({a.Top, a.Bottom, b.Top, b.Bottom})};
}

int RectWidth(const TRect& r) { return Clamp32(int64_t(r.Right) - r.Left); }
int RectHeight(const TRect& r) { return Clamp32(int64_t(r.Bottom) - r.Top); }

TRect CenterRectInRect(const TRect& outer, const TRect& inner)
{
    const int64_t w = int64_t(inner.Right) - inner.Left, h = int64_t(inner.Bottom) - inner.Top;
    // The two halves are truncated separately, unlike in CenterSizeInRect: a width of 3 in 0..4
    // starts at 2 - 1 = 1 here, but at (4 - 3) / 2 = 0 there. Right and Bottom are derived from
    // Left and Top, which preserves the size unless clamping steps in.
    const int64_t left = (int64_t(outer.Left) + outer.Right) / 2 - w / 2;
    const int64_t top = (int64_t(outer.Top) + outer.Bottom) / 2 - h / 2;
    return TRect{Clamp32(left), Clamp32(top), Clamp32(left + w), Clamp32(top + h)};
}

TRect CenterSizeInRect(const TRect& outer, int w, int h)
{
    const int64_t left = (int64_t(outer.Left) + outer.Right - w) / 2;
    const int64_t top = (int64_t(outer.Top) + outer.Bottom - h) / 2;
    return TRect{Clamp32(left), Clamp32(top), Clamp32(left + w), Clamp32(top + h)};
}

TRect FitAspectRect(const TRect& box, int a, int b)
{
    const double w = double(box.Right) - box.Left, h = double(box.Bottom) - box.Top;
    // A zero side or ratio term would lead to a division by zero below, so the box is returned
    // unchanged.
    if (a == 0 || b == 0 || w == 0 || h == 0)
        return box;
    const double g = double(a) / double(b);
    double fw, fh;
    // The box is wider than the wanted aspect, so its height decides. A box 0,0,100,50 with 1:1
    // gives fh = 50 and fw = 50, and the result runs from 25 to 75 across.
    if (w / h >= g) {
        fh = h;
        fw = g * h;
    } else {
        fw = w;
        fh = w / g;
    }
    const double sx = double(box.Left) + box.Right, sy = double(box.Top) + box.Bottom;
    TRect r{Round((sx - fw) / 2), Round((sy - fh) / 2), Round((sx + fw) / 2), Round((sy + fh) / 2)};
    ClipRectTo(box, r);
    return r;
}

void ClipRectTo(const TRect& bounds, TRect& r)
{
    const TRect b = NormalizeRect(bounds);
    r = NormalizeRect(r);
    // Rectangles that do not overlap end up crossed: 0..10 clipped to 20..30 gives Left 20 and
    // Right 10.
    r.Left = std::max(r.Left, b.Left);
    r.Top = std::max(r.Top, b.Top);
    r.Right = std::min(r.Right, b.Right);
    r.Bottom = std::min(r.Bottom, b.Bottom);
}

TRect ClipRectToBounds(const TRect& r, const TRect& bounds)
{
    // The lower limit is 0, and only Right and Bottom of bounds are used. The upper limit is
    // tested first and wins if it is negative.
    auto lim = [](int v, int hi) { return v > hi ? hi : v < 0 ? 0 : v; };
    return TRect{lim(r.Left, bounds.Right), lim(r.Top, bounds.Bottom), lim(r.Right, bounds.Right),
                 lim(r.Bottom, bounds.Bottom)};
}

bool RectsTouch(const TRect& a, const TRect& b)
{
    // The overlap test catches rectangles that cross like a plus sign, where neither has a corner
    // inside the other.
    const bool intersect = std::max(a.Left, b.Left) < std::min(a.Right, b.Right) &&
                           std::max(a.Top, b.Top) < std::min(a.Bottom, b.Bottom);
    if (intersect)
        return true;
    // Unlike PtInRectXY this includes the right and bottom edges, so 0..10 and 10..20 count as
    // touching.
    auto onOrIn = [](int x, int y, const TRect& r) {
        return r.Left <= x && x <= r.Right && r.Top <= y && y <= r.Bottom;
    };
    auto cornerIn = [&](const TRect& c, const TRect& r) {
        return onOrIn(c.Left, c.Top, r) || onOrIn(c.Right, c.Top, r) || onOrIn(c.Left, c.Bottom, r) ||
               onOrIn(c.Right, c.Bottom, r);
    };
    return cornerIn(a, b) || cornerIn(b, a);
}

int PointDistance(const TPoint& p, const TPoint& q)
{
    const double dx = double(q.X) - p.X, dy = double(q.Y) - p.Y;
    return Round(std::sqrt(dx * dx + dy * dy));
}

TPoint SquareEndPoint(const TPoint& start, const TPoint& end)
{
    const int64_t dx = int64_t(end.X) - start.X, dy = int64_t(end.Y) - start.Y;
    const int64_t m = std::max(std::llabs(dx), std::llabs(dy));
    auto sign = [](int64_t v) { return v > 0 ? 1 : v < 0 ? -1 : 0; };
    // The longer side sets both distances and each axis keeps its direction: from (0,0), an end of
    // (3,-7) becomes (7,-7). An axis without movement has sign 0 and stays at the start.
    return TPoint{Clamp32(start.X + sign(dx) * m), Clamp32(start.Y + sign(dy) * m)};
}

} // namespace glint
