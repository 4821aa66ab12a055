/*
 * Checks integer rectangle and point helpers, their conversion to and from Qt rectangles, and
 * floating-point geometry for angles, arcs, parallel lines and distances. Expected values are
 * worked out by hand and held in tables, with exact comparison for integers and tolerances for
 * most computed doubles. Several helpers change a rectangle or fill output variables in place, so
 * those tests prepare locals first and compare them afterwards. The y axis points down, which
 * decides what the sign of an angle or an offset means on screen.
 */
#include "foundation/rectangles.h"
#include "foundation/geo2d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <ostream>

namespace glint {
// GoogleTest finds PrintTo by argument-dependent lookup, so it has to sit in the namespace of
// TRect. It makes a failed comparison show coordinates instead of raw bytes.
inline void PrintTo(const TRect& r, std::ostream* os)
{
    *os << '(' << r.Left << ", " << r.Top << ", " << r.Right << ", " << r.Bottom << ')';
}
inline void PrintTo(const TPoint& p, std::ostream* os) { *os << '(' << p.X << ", " << p.Y << ')'; }
} // namespace glint

using namespace glint;

namespace {

constexpr double pi = std::numbers::pi;

TEST(Rects, Containment)
{
    const TRect r{0, 0, 10, 10};
    struct Case { int x, y; bool in; };
    // Left and Top belong to the rectangle, Right and Bottom do not: x = 9 is inside and x = 10 is
    // outside. Both functions must agree on this.
    for (const Case& c : {Case{10, 5, false}, Case{9, 9, true}, Case{0, 0, true}, Case{-1, 0, false},
                          Case{5, 10, false}}) {
        EXPECT_EQ(PointInRect(MakePoint(c.x, c.y), r), c.in) << c.x << "," << c.y;
        EXPECT_EQ(PtInRectXY(c.x, c.y, r), c.in) << c.x << "," << c.y;
    }
}

TEST(Rects, Arithmetic)
{
    struct Case { TRect got, expected; };
    TRect inflated{0, 0, 10, 10};
    InflateRectBy(inflated, 2, -1);
    TRect moved{0, 0, 10, 10};
    OffsetRectBy(moved, -3, 4);
    TRect extended{0, 0, 10, 10};
    ExtendRectToPoint(MakePoint(12, -2), extended);
    TRect inverted{20, 20, 30, 30};
    ClipRectTo(TRect{0, 0, 10, 10}, inverted);
    TRect clipped{15, -5, -3, 8};
    ClipRectTo(TRect{10, 10, 0, 0}, clipped);
    // FitAspectRect keeps the largest centred area of the given ratio. For {10, 10, 110, 30} at
    // 4:3, height 20 allows width 26.67 around centre 60, so the edges 46.67 and 73.33 round to 47
    // and 73. A zero ratio term or zero width returns the rectangle unchanged. When centring 4 in
    // -11..0, the left edge -7.5 becomes -7, where rounding down would give -8.
    const Case cases[] = {
        {inflated, {-2, 1, 12, 9}},
        {moved, {-3, 4, 7, 14}},
        {extended, {0, -2, 12, 10}},
        {inverted, {20, 20, 10, 10}}, // outside the bounds: comes out inverted
        {clipped, {0, 0, 10, 8}},
        {NormalizeRect({10, 5, 0, 20}), {0, 5, 10, 20}},
        {ToInclusiveRect({0, 0, 10, 10}), {0, 0, 9, 9}},
        {UnionRects({10, 10, 0, 0}, {5, 5, 20, 20}), {0, 0, 20, 20}},
        {CenterRectInRect({0, 0, 11, 11}, {0, 0, 5, 5}), {3, 3, 8, 8}},
        {CenterRectInRect({-11, -11, 0, 0}, {0, 0, 4, 4}), {-7, -7, -3, -3}}, // div truncates
        {CenterSizeInRect({0, 0, 11, 11}, 4, 4), {3, 3, 7, 7}},
        {CenterSizeInRect({-11, -11, 0, 0}, 4, 4), {-7, -7, -3, -3}},
        {FitAspectRect({0, 0, 100, 50}, 1, 1), {25, 0, 75, 50}},
        {FitAspectRect({0, 0, 100, 50}, 0, 1), {0, 0, 100, 50}},
        {FitAspectRect({0, 0, 0, 50}, 1, 1), {0, 0, 0, 50}},
        {FitAspectRect({0, 0, 50, 100}, 2, 1), {0, 38, 50, 62}}, // 37.5 and 62.5 round to even
        {FitAspectRect({10, 10, 110, 30}, 4, 3), {47, 10, 73, 30}},
        {ClipRectToBounds({-5, 3, 200, 40}, {0, 0, 100, 30}), {0, 3, 100, 30}},
        {ClipRectToBounds({5, 3, 20, 40}, {50, 50, 100, 30}), {5, 3, 20, 30}}, // bounds' Left/Top unused
        {MakeRect(INT32_MIN, 0, INT32_MAX, 1), {INT32_MIN, 0, INT32_MAX, 1}},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].got, cases[i].expected) << "case " << i;
    EXPECT_EQ(RectWidth({3, 0, 10, 4}), 7);
    // The height keeps its sign, 4 - 9 = -5, so an inverted rectangle is measured as it stands.
    EXPECT_EQ(RectHeight({3, 9, 10, 4}), -5);
    // Sums beyond the int range clamp instead of wrapping.
    EXPECT_EQ(CenterSizeInRect({INT32_MAX - 1, 0, INT32_MAX, 10}, 2, 2).Left, INT32_MAX - 2);
    TRect big{0, 0, INT32_MAX, 1};
    InflateRectBy(big, 5, 0);
    EXPECT_EQ(big.Right, INT32_MAX);
}

TEST(Rects, Touching)
{
    const TRect a{0, 0, 10, 10};
    struct Case { TRect b; bool touch; };
    // Edges count as part of both rectangles here, unlike in the containment test: x = 10 is
    // outside a for a point, yet a rectangle starting at 10 touches it. A gap of one unit is
    // enough to separate them.
    const Case cases[] = {
        {{5, 5, 15, 15}, true},   // overlap
        {{10, 2, 20, 8}, true},   // shares part of an edge
        {{10, 10, 20, 20}, true}, // shares a corner
        {{11, 0, 20, 10}, false},
        {{-5, 3, 15, 6}, true},   // crosses without a corner inside
        {{2, 2, 4, 4}, true},     // inside
        {{0, 11, 10, 20}, false},
    };
    for (const Case& c : cases) {
        // Swapping the arguments shows that the answer does not depend on which rectangle comes
        // first.
        EXPECT_EQ(RectsTouch(a, c.b), c.touch) << c.b.Left << "," << c.b.Top;
        EXPECT_EQ(RectsTouch(c.b, a), c.touch) << c.b.Left << "," << c.b.Top;
    }
}

TEST(Points, DistanceAndSquaring)
{
    // The result is rounded to the nearest integer: the square root of 2 gives 1, and that of 13
    // gives 4.
    EXPECT_EQ(PointDistance({0, 0}, {3, 4}), 5);
    EXPECT_EQ(PointDistance({0, 0}, {1, 1}), 1);
    EXPECT_EQ(PointDistance({-1, -1}, {1, 2}), 4); // 3.6
    struct Case { TPoint end, expected; };
    // The longer side sets the length of both, and each axis keeps its direction, so (3, -7)
    // becomes (7, -7). An axis without any movement stays at 0, which leaves (0, 5) a vertical
    // line.
    const Case cases[] = {
        {{3, -7}, {7, -7}}, {{0, 5}, {0, 5}}, {{-2, 1}, {-2, 2}}, {{0, 0}, {0, 0}}, {{4, 4}, {4, 4}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SquareEndPoint({0, 0}, c.end), c.expected);
    // Squaring works on the offset from the start point: (3, -7) grows to (7, -7), and adding (10,
    // 10) gives (17, 3).
    EXPECT_EQ(SquareEndPoint({10, 10}, {13, 3}), TPoint({17, 3}));
}

TEST(Points, QtRectanglesAreConvertedExplicitly)
{
    // QRect's right() and bottom() name the last pixel inside, while TRect stores the edge one
    // past it, so 5 and 7 become 6 and 8. Treating the two as equal would lose a row and a column.
    const QRect q(QPoint(2, 3), QPoint(5, 7)); // inclusive corners
    EXPECT_EQ(FromQRect(q), TRect({2, 3, 6, 8}));
    EXPECT_EQ(ToQRect(TRect{2, 3, 6, 8}), q);
    EXPECT_EQ(ToQRect(TRect{2, 3, 6, 8}).right(), 5);
}

TEST(Geo2d, VectorAngle)
{
    struct Case { int dx, dy; double angle; };
    // Two rows differ from std::atan2: (-3, 0) gives -pi rather than pi, and the zero vector gives
    // pi / 2 rather than 0.
    const Case cases[] = {
        {5, 0, 0}, {-3, 0, -pi}, {0, 2, pi / 2}, {0, 0, pi / 2}, {0, -1, -pi / 2},
        {1, 1, pi / 4}, {-1, -1, -3 * pi / 4},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(VectorAngle(c.dx, c.dy), c.angle) << c.dx << "," << c.dy;
}

TEST(Geo2d, ArcsThroughThreePoints)
{
    struct Case { TPoint2d p1, p2, p3; double cx, cy, r, start, sweep; };
    // The sweep runs from p1 to p3 by way of p2, and its sign gives the direction of growing
    // angle. In the third row p1 is at 0 and p3 at pi / 2, but p2 at pi forces the long way round,
    // hence -3 * pi / 2.
    const Case cases[] = {
        {{1, 0}, {0, 1}, {-1, 0}, 0, 0, 1, 0, pi},          // through the bottom (y down)
        {{1, 0}, {0, -1}, {-1, 0}, 0, 0, 1, 0, -pi},        // through the top
        {{1, 0}, {-1, 0}, {0, 1}, 0, 0, 1, 0, -3 * pi / 2}, // p2 on the larger arc
        {{-1, 0}, {0, 1}, {1, 0}, 0, 0, 1, pi, -pi},
        {{0, -1}, {1, 0}, {0, 1}, 0, 0, 1, -pi / 2, pi},
        {{1e7 + 3, 1e7}, {1e7, 1e7 + 3}, {1e7 - 3, 1e7}, 1e7, 1e7, 3, 0, pi}, // far from the origin
    };
    for (const Case& c : cases) {
        double cx = 0, cy = 0, r = 0, start = 0, sweep = 0;
        ASSERT_EQ(ArcFromThreePoints(cx, cy, r, c.p1, c.p2, c.p3, start, sweep), 0);
        // The tolerance for the centre grows with its coordinates, since doubles near 1e7 are
        // coarser than those near 1; there it is 0.01. The radius keeps an absolute limit.
        EXPECT_NEAR(cx, c.cx, 1e-9 * std::max(1.0, std::fabs(c.cx)));
        EXPECT_NEAR(cy, c.cy, 1e-9 * std::max(1.0, std::fabs(c.cy)));
        EXPECT_NEAR(r, c.r, 1e-9);
        EXPECT_NEAR(start, c.start, 1e-9);
        EXPECT_NEAR(sweep, c.sweep, 1e-9);
    }
}

TEST(Geo2d, NoArcForCoincidentOrCollinearPoints)
{
    const double third = 1.0 / 3.0;
    struct Case { TPoint2d p1, p2, p3; };
    // Equal points, collinear points and circles too large to be meaningful are refused alike. In
    // the last row, squaring 1e300 exceeds the range of double.
    const Case cases[] = {
        {{0, 0}, {1, 1}, {2, 2}},
        {{0, 0}, {0, 0}, {2, 2}},
        {{0, 0}, {2, 2}, {2, 2}},
        {{1, 1}, {5, 3}, {1, 1}},
        {{0, 0}, {1e6, 1e-6}, {2e6, 0}},                           // nearly collinear: huge circle
        {{0.1, 0.1}, {third * 0.7, third * 0.7}, {0.3, 0.3 + 1e-17}}, // rounding noise on a line
        {{1e300, 0}, {0, 1e300}, {-1e300, 0}},                      // overflows
    };
    for (const Case& c : cases) {
        // Five sentinels of 7 add up to 35, so one sum covers the outputs after the refused call.
        double cx = 7, cy = 7, r = 7, start = 7, sweep = 7;
        EXPECT_EQ(ArcFromThreePoints(cx, cy, r, c.p1, c.p2, c.p3, start, sweep), 1)
            << c.p1.X << "," << c.p1.Y << " " << c.p2.X << "," << c.p2.Y;
        EXPECT_EQ(cx + cy + r + start + sweep, 35.0); // nothing set
    }
    // Integer points slightly off a line still make a (large but sane) arc.
    double cx, cy, r, start, sweep;
    // Half the chord is 50 and the height is 1, so the radius is (50 * 50 + 1 * 1) / 2 = 1250.5.
    EXPECT_EQ(ArcFromThreePoints(cx, cy, r, {0, 0}, {50, 1}, {100, 0}, start, sweep), 0);
    EXPECT_NEAR(r, 1250.5, 1e-6);
}

TEST(Geo2d, ParallelSegments)
{
    const double e = 2 * 0.7071067811865;
    struct Case { TPoint2d p1, p2; double d; TPoint2d q1, q2; };
    // The offset is (dy, -dx) scaled to length d: direction (3, 4) with d = 5 gives (4, -3).
    // Swapping the end points therefore moves the parallel to the other side.
    const Case cases[] = {
        {{0, 0}, {10, 0}, 2, {0, -2}, {10, -2}},
        {{10, 0}, {0, 0}, 2, {10, 2}, {0, 2}},
        {{0, 0}, {0, 10}, 2, {2, 0}, {2, 10}},
        {{0, 10}, {0, 0}, 2, {-2, 10}, {-2, 0}},
        {{0, 0}, {3, 4}, 5, {4, -3}, {7, 1}},
        {{0, 0}, {5, 5}, 2, {e, -e}, {5 + e, 5 - e}},
        {{0, 0}, {-5, -5}, 2, {-e, e}, {-5 - e, -5 + e}},
    };
    for (const Case& c : cases) {
        TPoint2d q1{}, q2{};
        // The distance stands between the two output points in the argument list.
        ParallelSegment(c.p1, c.p2, q1, c.d, q2);
        EXPECT_NEAR(q1.X, c.q1.X, 1e-12);
        EXPECT_NEAR(q1.Y, c.q1.Y, 1e-12);
        EXPECT_NEAR(q2.X, c.q2.X, 1e-12);
        EXPECT_NEAR(q2.Y, c.q2.Y, 1e-12);
    }
}

TEST(Geo2d, DistancesToOutlines)
{
    const TPoint2d square[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const TPoint2d line[] = {{0, 0}, {10, 0}, {10, 10}};
    const double inf = std::numeric_limits<double>::infinity();
    struct Case { TPoint2d p; double polygon, polyline; };
    // Inside the polygon the distance is negative. The polyline has no closing edges, so (1, 5) is
    // 1 from the square's left side but 5 from the nearest drawn segment.
    const Case cases[] = {
        {{5, 5}, -5, 5},
        {{1, 5}, -1, 5},
        {{15, 5}, 5, 5},
        {{13, 14}, 5, 5},   // beyond the corner: distance to the end point
        {{5, -3}, 3, 3},
        {{0, 0}, 0, 0},
        {{-3, 5}, 3, std::hypot(3.0, 5.0)}, // the polyline is open on that side
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(DistanceToPolygon(c.p, square, 4), c.polygon, 1e-12) << c.p.X << "," << c.p.Y;
        EXPECT_NEAR(DistanceToPolyline(c.p, line, 3), c.polyline, 1e-12) << c.p.X << "," << c.p.Y;
    }
    // A single point is measured as a point, 3-4-5 here. With no usable points the result is
    // infinity, which compares greater than any finite distance.
    EXPECT_DOUBLE_EQ(DistanceToPolyline({3, 4}, square, 1), 5);
    EXPECT_DOUBLE_EQ(DistanceToPolygon({3, 4}, square, 1), 5);
    EXPECT_EQ(DistanceToPolyline({3, 4}, square, 0), inf);
    EXPECT_EQ(DistanceToPolygon({3, 4}, nullptr, 5), inf);
    EXPECT_EQ(DistanceToPolygon({3, 4}, square, -1), inf);

    double A, B, C;
    // True means the points coincide and define no line; false means A, B and C were set. The
    // distance calls below need the coefficients from the second call.
    EXPECT_TRUE(LineThroughPoints(A, B, C, {2, 3}, {2, 3}));
    EXPECT_FALSE(LineThroughPoints(A, B, C, {0, 0}, {0, 10}));
    EXPECT_EQ(DistanceToSegment(A, B, C, {0, 0}, {0, 10}, {3, 5}), 3);
    // The point lies on the extended line but 4 past the segment's end, so the end point decides
    // the distance.
    EXPECT_EQ(DistanceToSegment(A, B, C, {0, 0}, {0, 10}, {0, 14}), 4);
}

} // namespace
