// The anti-aliased stroke collectors: each pixel near the stroke gets a coverage from its distance
// to the stroke's centre line.
#include "foundation/geo2d.h"
#include "graphics/bitmapops.h"
#include "graphics/bitmapops_collect.h"
#include "graphics/bitmapops_outline.h"
#include "platform/arith.h"
#include "platform/bitmap.h"
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace glint {

namespace {

// The point and coverage lists of one stroke, with a position index over the points.
class TStroke {
public:
    TStroke(const TRect& clip, TListPoint& points, TListByte& coverage)
        : clip_(TBox::Of(clip)), points_(points), coverage_(coverage) {
        // Both lists are emptied first and then grow in step: entry i of the coverage list belongs
        // to entry i of the point list. They are held by reference, so they must outlive the
        // stroke.
        points_.Clear();
        coverage_.Clear();
    }

    const TBox& Clip() const { return clip_; }

    // The coverage index of a pixel, -1 when it is not held.
    int32_t Find(int64_t x, int64_t y) const { return index_.Find(TPoint{int32_t(x), int32_t(y)}); }
    // Appends a pixel that is not held yet.
    void Append(int64_t x, int64_t y, uint8_t c) {
        // The count read here is the position the new point is about to take, so the index entry
        // has to be made before the two pushes.
        index_.Insert(TPoint{int32_t(x), int32_t(y)}, points_.Count());
        Push(points_, TPoint{int32_t(x), int32_t(y)});
        Push(coverage_, c);
    }
    void AppendInside(int64_t x, int64_t y, uint8_t c) {
        // The clip test runs on the 64-bit coordinates, before Append narrows them to 32 bits.
        if (clip_.Holds(x, y)) Append(x, y, c);
    }
    void Set(int32_t i, uint8_t c) { coverage_.Data()[i] = c; }
    uint8_t Get(int32_t i) const { return coverage_.Data()[i]; }
    // A pixel of a box scan, which meets each pixel once: appended without indexing.
    void AppendScanned(int64_t x, int64_t y, uint8_t c) {
        Push(points_, TPoint{int32_t(x), int32_t(y)});
        Push(coverage_, c);
    }

    // Hard edges: entries below 80 go, the rest become fully covered.
    void HardEdges() {
        TPoint* p = points_.Data();
        uint8_t* c = coverage_.Data();
        // The lists are compacted in place; kept never runs ahead of i, so no unread entry is
        // overwritten. Positions held by index_ no longer match afterwards, so this must be the
        // last step on a stroke.
        int32_t kept = 0;
        for (int32_t i = 0; i < points_.Count(); ++i)
            if (c[i] >= 80) {
                p[kept] = p[i];
                c[kept] = 255;
                ++kept;
            }
        points_.SetCount(kept);
        coverage_.SetCount(kept);
    }

private:
    TBox clip_;
    TListPoint& points_;
    TListByte& coverage_;
    TPointIndex index_;
};

// The coverage of a pixel at distance d from the centre line, for the reach r.
int Profile(double d, double reach) { return std::min(255, Round(1.41 * EdgeCoverage(reach - 2 * d))); }

TPoint2d ToPoint2d(TPoint p) { return TPoint2d{double(p.X), double(p.Y)}; }

// The rows and columns of lo..hi (inclusive, rounded) that lie inside the clip.
struct TScan {
    // All four bounds are inclusive: x0 == x1 still means one column, and the box is empty as soon
    // as either pair is reversed.
    int64_t x0, y0, x1, y1;
    bool Empty() const { return x0 > x1 || y0 > y1; }
};
// Turns a box given in doubles into loop bounds. An infinite or NaN bound falls back to the clip
// edge, and the exclusive right and bottom edges become inclusive by the -1. With a clip of
// 0..100, xlo = -3.4 and xhi = 120 give the columns 0..99.
TScan ScanBox(double xlo, double ylo, double xhi, double yhi, const TBox& clip) {
    auto lo = [](double v, int64_t limit) { return std::isfinite(v) ? std::max<int64_t>(Round64(v), limit) : limit; };
    auto hi = [](double v, int64_t limit) { return std::isfinite(v) ? std::min<int64_t>(Round64(v), limit) : limit; };
    return {lo(xlo, clip.Left), lo(ylo, clip.Top), hi(xhi, clip.Right - 1), hi(yhi, clip.Bottom - 1)};
}

} // namespace

// A sin² ramp from 0 at c = 0 to full coverage from c = 3 on, close to pi, where the sine square
// peaks. The negated test also sends NaN to 0. Taking off almost a half before Round in effect
// rounds down: c = 1.95 gives 174.70, which is stored as 174.
uint8_t EdgeCoverage(double c) {
    if (c >= 3) return 255;
    if (!(c >= 0)) return 0;
    const double s = std::sin(c / 2);
    return uint8_t(std::clamp(Round(s * s * 255 - 0.499999999999999), 0, 255));
}

// Derives half and reach from the width, and raises a width of 1 or less by 0.1 in the caller's
// variable, so code after the call sees the changed width. Profile evaluates reach - 2 * d, so
// coverage has faded to zero at d = reach / 2. Width 1 becomes 1.1 with half 0.55 and reach 2.1.
void AdjustLineWidth(double& width, double& half, double& reach) {
    static constexpr std::array<double, 11> W{2, 3, 4, 5, 7, 9, 11, 13, 15, 17, 19};
    static constexpr std::array<double, 11> V{2.3, 3.9, 6.3, 8.6, 12.5, 16.5, 20.5, 24.5, 28.4, 32.3, 36.3};
    if (width <= 1) width += 0.1;
    half = width / 2;
    const double w = width;
    if (half < 1) {
        reach = w - 1;
    } else if (w > 19) {
        // Beyond the table the value grows by 2 per unit of width, joining the last entry at 19:
        // width 21 gives 40.3 / 2 = 20.15, and 22.15 after the final addition.
        reach = ((w - 19) * 2 + 36.3) / 2;
    } else {
        // Finds the last table entry not above w; w is at least 2 here because half is at least 1.
        // Width 6 lies midway between 5 and 7, so v = 8.6 + 3.9 / 2 = 10.55 and reach ends as
        // 7.275. At exactly 19 there is no next entry, and the last value is taken without
        // interpolation.
        size_t i = 0;
        while (i + 1 < W.size() && W[i + 1] <= w) ++i;
        const double v = i + 1 < W.size() ? V[i] + (w - W[i]) * (V[i + 1] - V[i]) / (W[i + 1] - W[i]) : V[i];
        reach = v / 2;
    }
    reach += 2;
}

// Splits into three cases: equal ends give one full pixel whatever the width, a horizontal or
// vertical line of width 1 is written directly, and the rest goes by distance to the segment. The
// pixels come out in no particular order, but each is listed once.
void CollectThickLinePoints(TPoint start, TPoint end, const TRect& clip, TListPoint& points,
                            TListByte& coverage, double width, bool antiAliased) {
    TStroke stroke(clip, points, coverage);
    const TBox& box = stroke.Clip();
    if (start == end) {
        stroke.AppendInside(start.X, start.Y, 255);
    } else if (width == 1 && (start.X == end.X || start.Y == end.Y)) {
        // A one-pixel axis line: half-covered ends, full pixels between.
        const int64_t sx = end.X > start.X ? 1 : end.X < start.X ? -1 : 0;
        const int64_t sy = end.Y > start.Y ? 1 : end.Y < start.Y ? -1 : 0;
        // The differences are taken in 64 bits because two int coordinates can lie further apart
        // than an int can hold.
        const int64_t steps = std::max(std::abs(int64_t(end.X) - start.X), std::abs(int64_t(end.Y) - start.Y));
        // Only the stretch that can meet the clip is walked.
        int64_t k0 = 0, k1 = steps;
        if (sx != 0) {
            // a and b are the step numbers at which the walk enters and leaves the clip. From X =
            // -5 to 20 in a clip of 0..10, a = 5 and b = 14, so just the pixels 0..9 are visited.
            // The other axis is left to the test in AppendInside.
            const int64_t a = sx > 0 ? box.Left - start.X : start.X - (box.Right - 1);
            const int64_t b = sx > 0 ? box.Right - 1 - start.X : start.X - box.Left;
            k0 = std::max(k0, a);
            k1 = std::min(k1, b);
        } else {
            const int64_t a = sy > 0 ? box.Top - start.Y : start.Y - (box.Bottom - 1);
            const int64_t b = sy > 0 ? box.Bottom - 1 - start.Y : start.Y - box.Top;
            k0 = std::max(k0, a);
            k1 = std::min(k1, b);
        }
        // k counts from the true start even when the walk is cut short, so the half coverage of
        // 127 falls on the real ends and not on the pixels at the clip border.
        for (int64_t k = k0; k <= k1; ++k)
            stroke.AppendInside(start.X + sx * k, start.Y + sy * k, k == 0 || k == steps ? 127 : 255);
    } else {
        // The end pixels are entered first and evaluate leaves them alone. A thin line therefore
        // keeps them at 127, while the thick branch raises them to 255 at its end.
        stroke.AppendInside(start.X, start.Y, 127);
        stroke.AppendInside(end.X, end.Y, 127);
        const double dx = double(end.X) - start.X, dy = double(end.Y) - start.Y;
        // The ends differ by at least one pixel here, so n is at least 1 and the divisions below
        // are defined. One step is about one pixel long.
        const int64_t n = Round64(std::sqrt(dx * dx + dy * dy));
        const double stepX = dx / double(n), stepY = dy / double(n);
        double half, reach;
        AdjustLineWidth(width, half, reach);
        TPoint2d s1 = ToPoint2d(start), s2 = ToPoint2d(end);
        // An even width has no middle pixel row, so the distances are measured to a parallel
        // segment at offset 0.5; two neighbouring rows can then be equally near. The parity is
        // that of the rounded, already adjusted width: 2.4 counts as even, 1.1 as odd.
        if (Round64(width) % 2 == 0) {
            TPoint2d q1, q2;
            ParallelSegment(s1, s2, q1, 0.5, q2);
            s1 = q1;
            s2 = q2;
        }
        double A, B, C;
        LineThroughPoints(A, B, C, s1, s2);

        // Gives one pixel its coverage. The thin walk reaches the same pixel from several steps,
        // so an existing entry is found and overwritten rather than appended twice; the value
        // depends on the pixel alone, so the order of visits does not matter.
        auto evaluate = [&](int64_t x, int64_t y) {
            if ((x == start.X && y == start.Y) || (x == end.X && y == end.Y) || !box.Holds(x, y)) return;
            const double d = DistanceToSegment(A, B, C, s1, s2, TPoint2d{double(x), double(y)});
            if (d >= width) return;
            // For width 3 the reach is 3.95: d = 0 gives 255, d = 1 gives 174 * 1.41 = 245, and d
            // = 1.5 gives 53 * 1.41 = 75, which HardEdges would drop.
            const int c = Profile(d, reach);
            if (c < 1) return;
            const int32_t i = stroke.Find(x, y);
            if (i >= 0) stroke.Set(i, uint8_t(c));
            else stroke.Append(x, y, uint8_t(c));
        };

        if (half <= 0.6) {
            // Thin: the step points and their four neighbours. Steps whose point lies more than a
            // pixel outside the clip cannot reach it and are not walked.
            int64_t t0 = 1, t1 = n - 1;
            // Narrows t0..t1 to the steps whose coordinate lies within lo - 2..hi + 2. From -100
            // with step 0.5 and the range 0..99, this leaves t = 196..402. The quotients are
            // compared as doubles before they are cast, so a huge one from a tiny step is not
            // converted. A range already emptied by the first axis stays empty after the second.
            auto limit = [&](double from, double step, int64_t lo, int64_t hi) {
                if (step == 0) {
                    // Without movement on this axis either every step qualifies or none does; t1 =
                    // t0 - 1 makes the range empty.
                    if (from < double(lo) - 2 || from > double(hi) + 2) t1 = t0 - 1;
                    return;
                }
                double a = (double(lo) - 2 - from) / step, b = (double(hi) + 2 - from) / step;
                if (a > b) std::swap(a, b);
                if (a > double(t0)) t0 = a > double(t1) ? t1 + 1 : int64_t(std::floor(a));
                if (b < double(t1)) t1 = b < double(t0) ? t0 - 1 : int64_t(std::ceil(b));
            };
            limit(start.X, stepX, box.Left, box.Right - 1);
            limit(start.Y, stepY, box.Top, box.Bottom - 1);
            for (int64_t t = t0; t <= t1; ++t) {
                const int64_t px = Round64(start.X + double(t) * stepX), py = Round64(start.Y + double(t) * stepY);
                evaluate(px, py);
                evaluate(px + 1, py);
                evaluate(px, py + 1);
                evaluate(px - 1, py);
                evaluate(px, py - 1);
            }
        } else {
            const TScan s = ScanBox(std::min(start.X, end.X) - width, std::min(start.Y, end.Y) - width,
                                    std::max(start.X, end.X) + width, std::max(start.Y, end.Y) + width, box);
            if (!s.Empty())
                for (int64_t x = s.x0; x <= s.x1; ++x)
                    for (int64_t y = s.y0; y <= s.y1; ++y) evaluate(x, y);
            // The scan skipped both end pixels, so they are filled here. An end outside the clip
            // has no entry, and AppendInside drops it again.
            for (const TPoint e : {start, end}) {
                const int32_t i = stroke.Find(e.X, e.Y);
                if (i >= 0) stroke.Set(i, 255);
                else stroke.AppendInside(e.X, e.Y, 255);
            }
        }
    }
    // This comes after all coverages are final. The ends at 127 lie above the threshold of 80, so
    // they survive as full pixels.
    if (!antiAliased) stroke.HardEdges();
}

// Flattens a cubic Bézier curve into a polyline and scans the box around it. Control points after
// the fourth are ignored, and one or two points are handed to the line collector, where a single
// point becomes a single pixel.
void CollectThickCurvePoints(const TListPoint& control, const TRect& clip, TListPoint& points,
                             TListByte& coverage, double width, bool antiAliased) {
    const int32_t count = control.Count();
    if (count == 0) return;
    if (count <= 2) {
        CollectThickLinePoints(control.GetItem(0), control.GetItem(count - 1), clip, points, coverage, width,
                               antiAliased);
        return;
    }
    TStroke stroke(clip, points, coverage);
    const TPoint* c = control.Data();
    // With three control points the last one is used twice, which still makes a cubic that ends at
    // the third point.
    const std::array<TPoint2d, 4> P{ToPoint2d(c[0]), ToPoint2d(c[1]), ToPoint2d(c[2]),
                                    ToPoint2d(count >= 4 ? c[3] : c[2])};
    double minX = P[0].X, maxX = P[0].X, minY = P[0].Y, maxY = P[0].Y;
    for (const TPoint2d& p : P) {
        minX = std::min(minX, p.X);
        maxX = std::max(maxX, p.X);
        minY = std::min(minY, p.Y);
        maxY = std::max(maxY, p.Y);
    }
    // The piece count follows the size of the control points' box, with a minimum of 10: a box of
    // 400 by 225 gives sqrt(625) = 25 pieces.
    const int64_t m = std::max<int64_t>(10, Round64(std::sqrt((maxX - minX) + (maxY - minY))));
    std::vector<TPoint2d> line;
    for (int64_t k = 0; k <= m; ++k) {
        const double t = double(k) / double(m), u = 1 - t;
        const TPoint2d b{u * u * u * P[0].X + 3 * t * u * u * P[1].X + 3 * t * t * u * P[2].X + t * t * t * P[3].X,
                         u * u * u * P[0].Y + 3 * t * u * u * P[1].Y + 3 * t * t * u * P[2].Y + t * t * t * P[3].Y};
        // Repeated points are left out, so the polyline holds no piece of zero length, even where
        // control points coincide.
        if (line.empty() || !(line.back() == b)) line.push_back(b);
    }
    double lx = INFINITY, ly = INFINITY, hx = -INFINITY, hy = -INFINITY;
    for (const TPoint2d& p : line) {
        lx = std::min(lx, double(Round64(p.X)));
        ly = std::min(ly, double(Round64(p.Y)));
        hx = std::max(hx, double(Round64(p.X)));
        hy = std::max(hy, double(Round64(p.Y)));
    }
    const TScan s = ScanBox(lx - width, ly - width, hx + width, hy + width, stroke.Clip());
    double half, reach;
    AdjustLineWidth(width, half, reach);
    if (!s.Empty()) {
        const TOutlineDistance outline(line.data(), int(line.size()), false, width, s.x0, s.y0, s.x1, s.y1);
        for (int64_t x = s.x0; x <= s.x1; ++x)
            for (int64_t y = s.y0; y <= s.y1; ++y) {
                const double d = outline.Distance(x, y);
                // Written as a negation so that a NaN distance is skipped as well.
                if (!(d < width)) continue;
                const int cv = Profile(d, reach);
                if (cv >= 1) stroke.AppendScanned(x, y, uint8_t(cv));
            }
    }
    if (!antiAliased) stroke.HardEdges();
}

void CollectThickArcPoints(const TListPoint& three, const TRect& clip, TListPoint& points,
                           TListByte& coverage, double width, bool antiAliased) {
    const int32_t count = three.Count();
    if (count == 0) return;
    const TPoint p0 = three.GetItem(0);
    double cx = 0, cy = 0, R = 0, a0 = 0, S = 0;
    if (count < 3) {
        CollectThickLinePoints(p0, three.GetItem(count - 1), clip, points, coverage, width, antiAliased);
        return;
    }
    const TPoint p1 = three.GetItem(1), p2 = three.GetItem(2);
    // Coinciding points, or three points through which no arc is found, fall back to the straight
    // line from the first to the last; the middle point then has no effect.
    if (p0 == p1 || p1 == p2 || p0 == p2 ||
        ArcFromThreePoints(cx, cy, R, ToPoint2d(p0), ToPoint2d(p1), ToPoint2d(p2), a0, S) != 0) {
        CollectThickLinePoints(p0, p2, clip, points, coverage, width, antiAliased);
        return;
    }
    TStroke stroke(clip, points, coverage);
    // The piece count grows with the sweep S and the radius R and is held to 1..1000. R = 100 and
    // S = 3 give 3 / 6 * (20 + 32) = 26.
    const int64_t segments =
        std::max<int64_t>(1, std::min<int64_t>(1000, Round64(std::abs(S) / 6 * (Round64(std::sqrt(R) + R / 10) + 32))));
    std::vector<TPoint2d> line;
    double lx = INFINITY, ly = INFINITY, hx = -INFINITY, hy = -INFINITY;
    for (int64_t k = 0; k <= segments; ++k) {
        const double angle = a0 + double(k) * S / double(segments);
        const TPoint2d p{cx + R * std::cos(angle), cy + R * std::sin(angle)};
        line.push_back(p);
        lx = std::min(lx, double(Round64(p.X)));
        ly = std::min(ly, double(Round64(p.Y)));
        hx = std::max(hx, double(Round64(p.X)));
        hy = std::max(hy, double(Round64(p.Y)));
    }
    // The reduction has to precede AdjustLineWidth: width 1 drops to 0.9 and is raised to 1.0
    // again, giving reach 2.0 where a straight line of width 1 gets 2.1.
    width -= 0.1;
    double half, reach;
    AdjustLineWidth(width, half, reach);
    const double grow = double(Round64(width));
    const TScan s = ScanBox(lx - grow, ly - grow, hx + grow, hy + grow, stroke.Clip());
    if (!s.Empty()) {
        // When the radius is more than twice the width, a cheap comparison with the full circle
        // rules out far pixels before the costlier distance to the polyline is asked for.
        const bool ring = 2 * width < R;
        const TOutlineDistance outline(line.data(), int(line.size()), false, width, s.x0, s.y0, s.x1, s.y1);
        for (int64_t x = s.x0; x <= s.x1; ++x)
            for (int64_t y = s.y0; y <= s.y1; ++y) {
                if (ring && std::abs(std::hypot(double(x) - cx, double(y) - cy) - R) > width) continue;
                const double d = outline.Distance(x, y);
                if (!(d < width)) continue;
                const int cv = Profile(d, reach);
                if (cv >= 1) stroke.AppendScanned(x, y, uint8_t(cv));
            }
    }
    if (!antiAliased) stroke.HardEdges();
}

// The two corners span the box that the ellipse touches, in either order. A box without width or
// height is drawn as a line.
void CollectThickEllipsePoints(TPoint corner1, TPoint corner2, const TRect& clip, TListPoint& points,
                               TListByte& coverage, double width, bool antiAliased, bool filled) {
    if (corner1.X == corner2.X || corner1.Y == corner2.Y) {
        CollectThickLinePoints(corner1, corner2, clip, points, coverage, width, antiAliased);
        return;
    }
    TStroke stroke(clip, points, coverage);
    const double cx = (double(corner1.X) + corner2.X) / 2, cy = (double(corner1.Y) + corner2.Y) / 2;
    const double rx = std::abs(double(corner2.X) - corner1.X) / 2, ry = std::abs(double(corner2.Y) - corner1.Y) / 2;
    const double g = std::max(rx, ry);
    const int64_t N = std::min<int64_t>(1000, Round64(std::sqrt(g) + 32 + g / 10));
    width -= 0.1;
    double half, reach;
    AdjustLineWidth(width, half, reach);
    const int64_t grow = Round64(width);
    const TScan s = ScanBox(double(std::min(corner1.X, corner2.X) - grow), double(std::min(corner1.Y, corner2.Y) - grow),
                            double(std::max(corner1.X, corner2.X) + grow), double(std::max(corner1.Y, corner2.Y) + grow),
                            stroke.Clip());
    if (s.Empty()) {
        if (!antiAliased) stroke.HardEdges();
        return;
    }
    // A negative distance means inside. A filled shape takes such pixels at full coverage, so its
    // soft edge lies on the outer side alone; an outline fades to both sides.
    auto paint = [&](int64_t x, int64_t y, double signedDistance) {
        if (filled && signedDistance < 0) {
            stroke.AppendScanned(x, y, 255);
            return;
        }
        const double d = std::abs(signedDistance);
        if (!(d < width)) return;
        const int cv = Profile(d, reach);
        if (cv >= 1) stroke.AppendScanned(x, y, uint8_t(cv));
    };
    // For a circle the signed distance is simply the distance to the centre minus the radius, so
    // no polygon is needed.
    if (rx == ry) {
        for (int64_t x = s.x0; x <= s.x1; ++x)
            for (int64_t y = s.y0; y <= s.y1; ++y) paint(x, y, std::hypot(double(x) - cx, double(y) - cy) - g);
    } else {
        const double e = ry / rx;
        std::vector<TPoint2d> polygon;
        for (int64_t k = 0; k <= N; ++k) {
            // Dividing by N + 1 leaves the last vertex one step short of the first, so the closing
            // edge has a real length. Both forms below yield the radii rx and ry, since g is the
            // larger and e their ratio.
            const double angle = 2 * std::numbers::pi * double(k) / double(N + 1);
            polygon.push_back(e >= 1 ? TPoint2d{cx + g * std::cos(angle) / e, cy + g * std::sin(angle)}
                                     : TPoint2d{cx + g * std::cos(angle), cy + e * g * std::sin(angle)});
        }
        const TOutlineDistance outline(polygon.data(), int(polygon.size()), true, width, s.x0, s.y0, s.x1, s.y1);
        for (int64_t x = s.x0; x <= s.x1; ++x)
            for (int64_t y = s.y0; y <= s.y1; ++y) {
                const double d = outline.Distance(x, y);
                if (filled && outline.Inside(x, y)) paint(x, y, -d);
                else if (d < width) paint(x, y, d);
            }
    }
    if (!antiAliased) stroke.HardEdges();
}

// Bitmaps in other formats than 24-bit are left unchanged. The clip is the bitmap's own area, so
// each collected point can be addressed without a further check.
void DrawThickLine(TBitmap& bitmap, TPoint start, TPoint end, double width, uint32_t color, bool antiAliased) {
    if (bitmap.PixelFormat() != pf24bit || bitmap.Empty()) return;
    TListPoint points;
    TListByte coverage;
    CollectThickLinePoints(start, end, TRect{0, 0, bitmap.Width(), bitmap.Height()}, points, coverage, width,
                           antiAliased);
    for (int32_t i = 0; i < points.Count(); ++i) {
        const TPoint p = points.Data()[i];
        const uint32_t f = coverage.Data()[i];
        uint32_t scaled = 0;
        // All four bytes are scaled by the coverage, alpha included: 0xFF0000FF at coverage 127
        // becomes 0x7F00007F.
        for (int b = 0; b < 4; ++b) scaled |= (((color >> (8 * b)) & 0xFF) * f / 255) << (8 * b);
        uint8_t* px = bitmap.ScanLine(p.Y) + 3 * p.X;
        // The colour is in pixel order like the bitmap, so the bytes are mixed pairwise.
        const uint32_t mixed = BlendRGBOver(scaled, uint32_t(px[0]) | uint32_t(px[1]) << 8 | uint32_t(px[2]) << 16);
        px[0] = uint8_t(mixed);
        px[1] = uint8_t(mixed >> 8);
        px[2] = uint8_t(mixed >> 16);
    }
}

} // namespace glint
