/*
 * Measures how far a point lies from segments, open polylines and closed polygons, fits a circular
 * arc through three points and shifts segments sideways. Both outline functions walk their edges
 * through SegmentDist, which derives line coefficients with LineThroughPoints and passes them to
 * DistanceToSegment; the smallest result wins. Nothing is kept between calls, so the functions may
 * be called in any order.
 */
#include "foundation/geo2d.h"
#include "foundation/memoryblocks.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace glint {

namespace {

double PointDist(const TPoint2d& a, const TPoint2d& b)
{
    return std::hypot(a.X - b.X, a.Y - b.Y);
}

double SegmentDist(const TPoint2d& s1, const TPoint2d& s2, const TPoint2d& p)
{
    double A, B, C;
    LineThroughPoints(A, B, C, s1, s2);
    return DistanceToSegment(A, B, C, s1, s2, p);
}

// Below this, relative to the squared size of the figure, a determinant counts as zero.
constexpr double kCollinear = 1e-9;

} // namespace

bool LineThroughPoints(double& A, double& B, double& C, const TPoint2d& p1, const TPoint2d& p2)
{
    // Put into A·x + B·y + C, a point gives its signed distance from the line times the length
    // p1-p2. For (0,0)-(4,0) the coefficients are 0, 4, 0, so (1,3) gives 12, and 12 / 4 = 3.
    A = p1.Y - p2.Y;
    B = p2.X - p1.X;
    C = p1.X * p2.Y - p2.X * p1.Y;
    return A == 0 && B == 0;
}

double DistanceToSegment(double A, double B, double C, const TPoint2d& s1, const TPoint2d& s2,
                         const TPoint2d& p)
{
    // Without a direction det below would be zero, so this case has to leave before the division.
    if (s1 == s2 || (A == 0 && B == 0))
        return PointDist(s1, p);
    // Foot of the perpendicular: A·x + B·y = -C and B·x - A·y = B·px - A·py, by Cramer's rule.
    const double det = -(A * A + B * B);
    // Example: segment (0,0)-(4,0) and p = (1,3) give det = -16 and e = 4, hence the foot (1,0).
    const double e = B * p.X - A * p.Y;
    const double fx = ((-C) * (-A) - B * e) / det;
    const double fy = (A * e - B * (-C)) / det;
    if (IsBetweenFloat(s1.X, s2.X, fx) && IsBetweenFloat(s1.Y, s2.Y, fy))
        return std::fabs(A * p.X + B * p.Y + C) / std::sqrt(A * A + B * B);
    // The foot lies beyond an end, so the nearer end point is the closest part of the segment.
    return std::min(PointDist(s1, p), PointDist(s2, p));
}

double DistanceToPolyline(const TPoint2d& p, const TPoint2d* points, int n)
{
    if (!points || n <= 0)
        return std::numeric_limits<double>::infinity();
    if (n == 1)
        return PointDist(points[0], p);
    double best = std::numeric_limits<double>::infinity();
    for (int i = 0; i + 1 < n; ++i)
        best = std::min(best, SegmentDist(points[i], points[i + 1], p));
    return best;
}

double DistanceToPolygon(const TPoint2d& p, const TPoint2d* points, int n)
{
    if (!points || n <= 0)
        return std::numeric_limits<double>::infinity();
    if (n == 1)
        return PointDist(points[0], p);
    double best = std::numeric_limits<double>::infinity();
    bool inside = false;
    // j trails i and starts at the last point, so the closing edge is measured too.
    for (int i = 0, j = n - 1; i < n; j = i++) {
        best = std::min(best, SegmentDist(points[j], points[i], p));
        const TPoint2d& a = points[i];
        const TPoint2d& b = points[j];
        // The two strict comparisons leave out horizontal edges, which keeps the divisor from
        // being zero, and count a corner level with p for one side only. In the square
        // (0,0)-(4,4), p = (1,2) crosses just the right edge: inside, result -1.
        if ((p.Y > a.Y) != (p.Y > b.Y) && a.X + (p.Y - a.Y) * (b.X - a.X) / (b.Y - a.Y) > p.X)
            inside = !inside;
    }
    return inside ? -best : best;
}

int ArcFromThreePoints(double& cx, double& cy, double& radius, const TPoint2d& p1, const TPoint2d& p2,
                       const TPoint2d& p3, double& startAngle, double& sweep)
{
    if (p1 == p2 || p2 == p3 || p1 == p3)
        return 1;
    // Worked relative to p1, which keeps the precision of large coordinates.
    const double ux = p2.X - p1.X, uy = p2.Y - p1.Y, vx = p3.X - p1.X, vy = p3.Y - p1.Y;
    const double det = ux * vy - uy * vx;
    // Collinear when the determinant is tiny against the figure; far from the origin the inputs
    // carry rounding relative to their coordinates, which the second term allows for.
    const double longest = std::max({std::hypot(ux, uy), std::hypot(vx, vy), PointDist(p2, p3)});
    const double coords = std::max({std::fabs(p1.X), std::fabs(p1.Y), std::fabs(p2.X), std::fabs(p2.Y),
                                    std::fabs(p3.X), std::fabs(p3.Y)});
    // With a longest side of 2 near the origin the limit is 4e-9; at coordinates around 1e7 it
    // rises to 2e-8. The finite tests come first because a NaN would pass the comparison.
    if (!std::isfinite(det) || !std::isfinite(longest) ||
        std::fabs(det) <= kCollinear * longest * std::max(longest, 1e-6 * coords))
        return 1;
    const double u2 = ux * ux + uy * uy, v2 = vx * vx + vy * vy;
    // Centre relative to p1, equally far from all three points: (1,0), (0,1), (-1,0) give det = 2
    // and the offset (-1,0), so centre (0,0) and radius 1.
    const double ox = (vy * u2 - uy * v2) / (2 * det);
    const double oy = (ux * v2 - vx * u2) / (2 * det);
    const double ccx = p1.X + ox, ccy = p1.Y + oy;
    const double r = std::hypot(ox, oy);
    if (!std::isfinite(r))
        return 1;

    const double dx = p1.X - ccx, dy = p1.Y - ccy;
    double start;
    if (dy == 0 && dx > 0) start = 0;
    else if (dy == 0 && dx < 0) start = std::numbers::pi;
    else if (dx == 0) start = dy >= 0 ? std::numbers::pi / 2 : -std::numbers::pi / 2;
    else start = std::atan2(dy, dx);

    const double a2 = (p3.X - ccx) * (p3.X - ccx) + (p3.Y - ccy) * (p3.Y - ccy);
    const double b2 = dx * dx + dy * dy;
    const double c2 = (p1.X - p3.X) * (p1.X - p3.X) + (p1.Y - p3.Y) * (p1.Y - p3.Y);
    const double cosine = (a2 + b2 - c2) / (2 * std::sqrt(a2) * std::sqrt(b2));
    // Rounding can push the cosine just past ±1, where acos would return NaN.
    double sw = cosine <= -1 ? std::numbers::pi : cosine >= 1 ? 0 : std::acos(cosine);
    const double d32 = (p3.X - p2.X) * (p3.X - p2.X) + (p3.Y - p2.Y) * (p3.Y - p2.Y);
    const double d12 = (p1.X - p2.X) * (p1.X - p2.X) + (p1.Y - p2.Y) * (p1.Y - p2.Y);
    // An acute angle at p2 means that p2 lies on the longer arc, so the sweep is the rest of the
    // full circle.
    if (d32 + d12 - c2 > 0)
        sw = 2 * std::numbers::pi - sw;
    if ((p3.X - p1.X) * (p2.Y - p1.Y) - (p3.Y - p1.Y) * (p2.X - p1.X) > 0)
        sw = -sw;

    cx = ccx;
    cy = ccy;
    radius = r;
    startAngle = start;
    sweep = sw;
    return 0;
}

double VectorAngle(int dx, int dy)
{
    // The negative x axis gives -π here, while ArcFromThreePoints starts such an arc at +π.
    if (dy == 0 && dx > 0) return 0;
    if (dy == 0 && dx < 0) return -std::numbers::pi;
    if (dx == 0) return dy >= 0 ? std::numbers::pi / 2 : -std::numbers::pi / 2;
    return std::atan2(double(dy), double(dx));
}

void ParallelSegment(const TPoint2d& p1, const TPoint2d& p2, TPoint2d& q1, double d, TPoint2d& q2)
{
    const double dx = p2.X - p1.X, dy = p2.Y - p1.Y;
    double ox, oy;
    if (dx == 0) {
        ox = dy > 0 ? d : -d;
        oy = 0;
    } else if (dy == 0) {
        ox = 0;
        oy = dx > 0 ? -d : d;
    } else if (std::fabs(dx) != std::fabs(dy)) {
        const double L = std::sqrt(dx * dx + dy * dy);
        ox = dy * d / L;
        oy = -dx * d / L;
    } else {
        const double e = d * 0.7071067811865;
        ox = dy > 0 ? e : -e;
        oy = dx > 0 ? -e : e;
    }
    // The offset is complete before either result is written, so p1 and p2 may themselves be
    // passed as q1 and q2. For (0,0)-(3,4) and d = 5 it is (4,-3).
    q1 = TPoint2d{p1.X + ox, p1.Y + oy};
    q2 = TPoint2d{p2.X + ox, p2.Y + oy};
}

} // namespace glint
