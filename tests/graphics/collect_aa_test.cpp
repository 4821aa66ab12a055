// Anti-aliased stroke collectors: edge profile, width adjustment, and the stroke shapes.
#include "graphics/bitmapops_collect.h"
#include "collect_support.h"
#include "platform/arith.h"
#include "platform/bitmap.h"
#include <array>
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <numbers>

using namespace glint;
using namespace glint::collect_test;

namespace {

// Large enough that no ordinary stroke in these tests touches its edge. Clips exclude their right
// and bottom edges.
const TRect Wide{-500, -500, 500, 500};

TEST(EdgeCoverage, Profile) {
    // Coverage is 0 up to an argument of 0, rises inside the edge, and stays at 255 from 3 on;
    // 2.999 still gives only 253.
    const std::pair<double, int> cases[] = {{3, 255}, {10, 255}, {2.8, 247}, {1, 58}, {0, 0}, {-0.1, 0}, {-50, 0}, {2.999, 253}};
    for (auto [c, expected] : cases) EXPECT_EQ(EdgeCoverage(c), expected) << c;
}

TEST(AdjustLineWidth, WidthHalfAndReach) {
    struct Case {
        double w, width, half, reach;
    };
    // The widths 0.5 and 1 gain 0.1 and the larger ones stay as they are; half is half the
    // adjusted width. Reach lies beyond the width by 1 for the thin strokes and by 1.15 to 1.275
    // for the others, as in 6 to 7.275.
    const Case cases[] = {
        {1, 1.1, 0.55, 2.1},  {0.5, 0.6, 0.3, 1.6},  {1.5, 1.5, 0.75, 2.5}, {2, 2, 1, 3.15},
        {6, 6, 3, 7.275},     {7, 7, 3.5, 8.25},     {18, 18, 9, 19.15},    {19, 19, 9.5, 20.15},
        {21, 21, 10.5, 22.15},
    };
    for (const Case& c : cases) {
        // The width is both input and output, so it is copied first and c.w stays intact for the
        // messages.
        double w = c.w, h = 0, r = 0;
        AdjustLineWidth(w, h, r);
        EXPECT_NEAR(w, c.width, 1e-12) << c.w;
        EXPECT_NEAR(h, c.half, 1e-12) << c.w;
        EXPECT_NEAR(r, c.reach, 1e-12) << c.w;
    }
}

// The two lists are parallel: coverage[i] belongs to points[i].
struct Stroke {
    Pixels points;
    std::vector<int> coverage;
};

// Runs the line collector on fresh lists and converts them to plain vectors that can be compared.
// Other tests use it as the reference for shapes that collapse to a line.
Stroke Line(TPoint a, TPoint b, double width, bool soft, const TRect& clip = Wide) {
    TListPoint p;
    TListByte c;
    CollectThickLinePoints(a, b, clip, p, c, width, soft);
    return {ToPixels(p), ToBytes(c)};
}

TEST(CollectThickLinePoints, AxisLinesOfWidthOne) {
    struct Case {
        TPoint a, b;
        bool soft;
        TRect clip;
        Pixels points;
        std::vector<int> coverage;
    };
    // A soft line of width 1 has 127, half of 255 rounded down, at its two ends. In the clipped
    // case (0, 5) has 255, because it is where the clip cuts and not an end of the line. A line of
    // no length is one pixel at full coverage, and a clip ending at 4 leaves out pixel 4.
    const Case cases[] = {
        {{2, 5}, {6, 5}, true, Wide, {{2, 5}, {3, 5}, {4, 5}, {5, 5}, {6, 5}}, {127, 255, 255, 255, 127}},
        {{2, 5}, {6, 5}, false, Wide, {{2, 5}, {3, 5}, {4, 5}, {5, 5}, {6, 5}}, {255, 255, 255, 255, 255}},
        {{3, 4}, {3, 1}, true, Wide, {{3, 4}, {3, 3}, {3, 2}, {3, 1}}, {127, 255, 255, 127}},
        {{-5, 5}, {2, 5}, true, {0, 0, 10, 10}, {{0, 5}, {1, 5}, {2, 5}}, {255, 255, 127}},
        {{4, 4}, {4, 4}, true, Wide, {{4, 4}}, {255}},
        {{4, 4}, {4, 4}, true, {0, 0, 4, 4}, {}, {}},
    };
    for (const Case& c : cases) {
        const Stroke s = Line(c.a, c.b, 1, c.soft, c.clip);
        EXPECT_EQ(s.points, c.points) << Show(c.a) << "->" << Show(c.b);
        EXPECT_EQ(s.coverage, c.coverage) << Show(c.a) << "->" << Show(c.b);
    }
}

TEST(CollectThickLinePoints, EndPixels) {
    // Looks up the coverage of one pixel. A pixel that is missing gives -1, which matches no
    // expected value.
    auto at = [](const Stroke& s, TPoint p) {
        auto it = std::find(s.points.begin(), s.points.end(), p);
        return it == s.points.end() ? -1 : s.coverage[size_t(it - s.points.begin())];
    };
    struct Case {
        double width;
        bool soft;
        int endCoverage;
    };
    // The ends are faded only when the stroke is soft and at most 1 wide; a hard stroke, or one of
    // width 2 or more, has full coverage there.
    const Case cases[] = {{1, true, 127}, {1, false, 255}, {0.5, true, 127}, {3, true, 255}, {7, false, 255}, {2, true, 255}};
    for (const Case& c : cases) {
        const Stroke s = Line({1, 2}, {30, 13}, c.width, c.soft);
        EXPECT_EQ(at(s, {1, 2}), c.endCoverage) << c.width;
        EXPECT_EQ(at(s, {30, 13}), c.endCoverage) << c.width;
        // The start point comes first in the list at every width tested.
        EXPECT_EQ(s.points[0], (TPoint{1, 2}));
    }
}

TEST(CollectThickLinePoints, EvenWidthsShiftTheCentreLineHalfAPixel) {
    // Width 2 along a row: the centre line moves up half a pixel, so rows 9 and 10 are covered
    // alike and row 11 gets less than row 8.
    const Stroke s = Line({0, 10}, {20, 10}, 2, true);
    // A missing pixel counts as 0 here, since being left out of the list and having no coverage
    // mean the same.
    auto at = [&](TPoint p) {
        auto it = std::find(s.points.begin(), s.points.end(), p);
        return it == s.points.end() ? 0 : s.coverage[size_t(it - s.points.begin())];
    };
    EXPECT_EQ(at({10, 9}), at({10, 10}));
    EXPECT_GT(at({10, 9}), 0);
    // With the centre line at y = 9.5, rows 9 and 10 are both 0.5 away and rows 8 and 11 both 1.5
    // away, so each pair has to match. Column 10 is the middle of the line, far from the influence
    // of its ends.
    EXPECT_EQ(at({10, 8}), at({10, 11}));
}

TEST(CollectThickCurvePoints, FewControlPointsAreLines) {
    TListPoint two, one;
    two.Add({3, 4});
    two.Add({40, 17});
    one.Add({3, 4});
    for (double w : {1.0, 3.0}) {
        TListPoint p;
        TListByte c;
        CollectThickCurvePoints(two, Wide, p, c, w, true);
        const Stroke line = Line({3, 4}, {40, 17}, w, true);
        EXPECT_EQ(ToPixels(p), line.points);
        EXPECT_EQ(ToBytes(c), line.coverage);
        // The lists still hold the previous stroke. Getting exactly one pixel shows that the
        // collector empties them before it fills them.
        CollectThickCurvePoints(one, Wide, p, c, w, true);
        EXPECT_EQ(ToPixels(p), (Pixels{{3, 4}}));
    }
}

TEST(CollectThickEllipsePoints, FlatBoxesAreLines) {
    // One box has no height and the other no width. With no area to fill, the result must be the
    // line between the corners, although filled is set.
    for (auto [a, b] : {std::pair<TPoint, TPoint>{{2, 9}, {30, 9}}, {{7, 1}, {7, 20}}}) {
        TListPoint p;
        TListByte c;
        CollectThickEllipsePoints(a, b, Wide, p, c, 3, true, true);
        const Stroke line = Line(a, b, 3, true);
        EXPECT_EQ(ToPixels(p), line.points);
        EXPECT_EQ(ToBytes(c), line.coverage);
    }
}

TEST(CollectThickEllipsePoints, FilledHasAFullInsideAndAGradedRim) {
    for (auto [a, b] : {std::pair<TPoint, TPoint>{{0, 0}, {40, 40}}, {{0, 0}, {50, 30}}}) {
        TListPoint p;
        TListByte c;
        CollectThickEllipsePoints(a, b, Wide, p, c, 1, true, true);
        const Pixels pixels = ToPixels(p);
        const std::vector<int> cov = ToBytes(c);
        const double cx = (a.X + b.X) / 2.0, cy = (a.Y + b.Y) / 2.0, rx = (b.X - a.X) / 2.0, ry = (b.Y - a.Y) / 2.0;
        int graded = 0;
        for (size_t i = 0; i < pixels.size(); ++i) {
            // Scales the offset from the centre by the radii, so that u * u + v * v is 1 on the
            // outline. The limit 0.8 lies at about 0.89 of the radius: for the circle of radius 20
            // that is some 2 pixels inside the rim.
            const double u = (pixels[i].X - cx) / rx, v = (pixels[i].Y - cy) / ry;
            if (u * u + v * v < 0.8) EXPECT_EQ(cov[i], 255) << Show(pixels[i]);
            if (cov[i] < 255) {
                ++graded;
                EXPECT_GT(u * u + v * v, 0.8) << Show(pixels[i]);
            }
        }
        // Without this a shape with no graded pixels at all would pass the checks in the loop.
        EXPECT_GT(graded, 20);
    }
}

// Every collector at every width, soft and hard: one pixel once, inside the clip, in one piece,
// parallel lists; hard edges leave only full coverage; a narrower clip only leaves pixels out.
TEST(ThickCollectors, Properties) {
    using Collect = std::function<void(const TRect&, TListPoint&, TListByte&, double, bool)>;
    auto list = [](const Pixels& pixels) {
        TListPoint l;
        for (const TPoint& p : pixels) l.Add(p);
        return l;
    };
    const TListPoint curve = list({{5, 60}, {20, -10}, {60, 90}, {75, 15}});
    const TListPoint arcSmall = list({{10, 40}, {30, 20}, {50, 40}});
    const TListPoint arcLarge = list({{0, 70}, {40, 5}, {80, 60}});
    const std::pair<const char*, Collect> collectors[] = {
        {"line", [](const TRect& r, TListPoint& p, TListByte& c, double w, bool s) { CollectThickLinePoints({4, 7}, {70, 41}, r, p, c, w, s); }},
        {"steep line", [](const TRect& r, TListPoint& p, TListByte& c, double w, bool s) { CollectThickLinePoints({40, 75}, {31, 2}, r, p, c, w, s); }},
        {"row", [](const TRect& r, TListPoint& p, TListByte& c, double w, bool s) { CollectThickLinePoints({70, 30}, {5, 30}, r, p, c, w, s); }},
        {"curve", [&](const TRect& r, TListPoint& p, TListByte& c, double w, bool s) { CollectThickCurvePoints(curve, r, p, c, w, s); }},
        {"small arc", [&](const TRect& r, TListPoint& p, TListByte& c, double w, bool s) { CollectThickArcPoints(arcSmall, r, p, c, w, s); }},
        {"large arc", [&](const TRect& r, TListPoint& p, TListByte& c, double w, bool s) { CollectThickArcPoints(arcLarge, r, p, c, w, s); }},
        {"circle", [](const TRect& r, TListPoint& p, TListByte& c, double w, bool s) { CollectThickEllipsePoints({10, 10}, {70, 70}, r, p, c, w, s, false); }},
        {"ellipse", [](const TRect& r, TListPoint& p, TListByte& c, double w, bool s) { CollectThickEllipsePoints({75, 12}, {6, 66}, r, p, c, w, s, false); }},
        {"filled ellipse", [](const TRect& r, TListPoint& p, TListByte& c, double w, bool s) { CollectThickEllipsePoints({75, 12}, {6, 66}, r, p, c, w, s, true); }},
    };
    // The cut lies inside the full rectangle and crosses the shapes, so the second run has to drop
    // part of each stroke.
    const TRect full{-20, -20, 120, 120}, cut{15, 8, 52, 47};
    for (const auto& [name, collect] : collectors)
        for (double width : {1.0, 1.5, 3.0, 7.0})
            for (bool soft : {true, false}) {
                SCOPED_TRACE(std::string(name) + " width " + std::to_string(width) + (soft ? " soft" : " hard"));
                TListPoint p, pc;
                TListByte c, cc;
                collect(full, p, c, width, soft);
                const Pixels pixels = ToPixels(p);
                const std::vector<int> cov = ToBytes(c);
                ASSERT_EQ(pixels.size(), cov.size());
                ASSERT_GT(pixels.size(), 20u);
                // A pixel listed twice would be blended twice when painted, and would come out too
                // strong.
                EXPECT_FALSE(HasDuplicates(pixels));
                EXPECT_TRUE(IsConnected(pixels));
                for (int v : cov) {
                    // Pixels without coverage must be left out of the list, not listed with 0.
                    EXPECT_GE(v, 1);
                    if (!soft) EXPECT_EQ(v, 255);
                }
                // The clipped run must equal the full run with the outside pixels removed, in
                // order and in coverage. So the clip may not influence how a pixel is measured,
                // nor create new ends where it cuts a stroke.
                collect(cut, pc, cc, width, soft);
                Pixels kept;
                std::vector<int> keptCov;
                for (size_t i = 0; i < pixels.size(); ++i)
                    if (InClip(pixels[i], cut)) {
                        kept.push_back(pixels[i]);
                        keptCov.push_back(cov[i]);
                    }
                EXPECT_EQ(ToPixels(pc), kept);
                EXPECT_EQ(ToBytes(cc), keptCov);
            }
}

// The outline distances are looked up per tile; they must give what measuring every segment
// gives, pixel for pixel and in the same order.
TEST(ThickCollectors, SameAsMeasuringEverySegment) {
    // Turns a distance d from the outline and a reach r into coverage. The depth is r - 2 * d, and
    // the result is raised by 1.41 and capped: a depth of 1 gives 58 * 1.41 = 81.8, so 82, while
    // 2.8 gives 247 * 1.41 and ends at 255.
    auto profile = [](double d, double r) { return std::min(255, Round(1.41 * EdgeCoverage(r - 2 * d))); };
    const TRect clip{-10, -10, 200, 200};
    for (bool filled : {false, true})
        for (double width : {1.0, 2.5, 7.0}) {
            const TPoint a{3, 8}, b{150, 97};
            TListPoint p;
            TListByte c;
            CollectThickEllipsePoints(a, b, clip, p, c, width, true, filled);
            // The plain form: one polygon distance per pixel of the box.
            const double cx = (a.X + b.X) / 2.0, cy = (a.Y + b.Y) / 2.0, rx = (b.X - a.X) / 2.0, ry = (b.Y - a.Y) / 2.0;
            // g is the larger radius and e the ratio of height to width, here 44.5 / 73.5. The
            // corners below use g for the long axis and derive the short one from e, which gives
            // rx and ry again.
            const double g = std::max(rx, ry), e = ry / rx;
            // For g = 73.5 this is 8.57 + 32 + 7.35 = 47.9, so N is 48.
            const int N = std::min(1000, Round(std::sqrt(g) + 32 + g / 10));
            std::vector<TPoint2d> poly;
            for (int k = 0; k <= N; ++k) {
                // Dividing by N + 1 spreads the 49 corners evenly and keeps the last from
                // repeating the first. The closing side is left to the polygon distance.
                const double t = 2 * std::numbers::pi * k / (N + 1);
                poly.push_back(e >= 1 ? TPoint2d{cx + g * std::cos(t) / e, cy + g * std::sin(t)}
                                      : TPoint2d{cx + g * std::cos(t), cy + e * g * std::sin(t)});
            }
            // The ellipse takes 0.1 off the width before the adjustment, while the curve further
            // down passes its width unchanged. The reference has to do the same, or w and r, and
            // with them the coverage, would differ.
            double w = width - 0.1, h, r;
            AdjustLineWidth(w, h, r);
            // The polygon lies within the box from a to b, so a pixel outside the grown box is at
            // least Round(w) + 1 from it. That is more than w, and nothing is missed.
            const int grow = Round(w);
            Pixels expect;
            std::vector<int> expectCov;
            // Columns outside, rows inside: the lists are compared with their order, so this has
            // to be the order in which the collector lists its pixels.
            for (int x = a.X - grow; x <= b.X + grow; ++x)
                for (int y = a.Y - grow; y <= b.Y + grow; ++y) {
                    // The distance is signed and negative inside. A filled shape takes its whole
                    // inside at 255 and grades only the outer side, while a hollow one grades both
                    // sides by the absolute distance.
                    const double sd = DistanceToPolygon(TPoint2d{double(x), double(y)}, poly.data(), int(poly.size()));
                    int v = 0;
                    if (filled && sd < 0) v = 255;
                    else if (std::abs(sd) < w) v = profile(std::abs(sd), r);
                    if (v >= 1) {
                        expect.push_back({x, y});
                        expectCov.push_back(v);
                    }
                }
            EXPECT_EQ(ToPixels(p), expect) << filled << " " << width;
            EXPECT_EQ(ToBytes(c), expectCov) << filled << " " << width;
        }

    // The curve against one polyline distance per pixel.
    TListPoint control;
    for (const TPoint& q : Pixels{{0, 0}, {180, 20}, {-30, 150}, {170, 170}}) control.Add(q);
    TListPoint p;
    TListByte c;
    CollectThickCurvePoints(control, clip, p, c, 4, true);
    std::vector<TPoint2d> line;
    // The square root of 370 is 19.2, so the curve is cut into 19 steps with 20 points.
    const int m = Round(std::sqrt(200.0 + 170.0));
    for (int k = 0; k <= m; ++k) {
        const double t = double(k) / m, u = 1 - t;
        // The cubic Bezier formula, without the term of the first control point, which is (0, 0).
        const TPoint2d q{3 * t * u * u * 180 + 3 * t * t * u * -30 + t * t * t * 170,
                         3 * t * u * u * 20 + 3 * t * t * u * 150 + t * t * t * 170};
        // Skips a point equal to the one before it, which would make a segment of no length.
        if (line.empty() || !(line.back() == q)) line.push_back(q);
    }
    double w = 4, h, r;
    AdjustLineWidth(w, h, r);
    Pixels expect;
    std::vector<int> expectCov;
    // Walks the whole clip, -10 to 199 both ways, so no bounding box has to be worked out for the
    // curve.
    for (int x = -10; x < 200; ++x)
        for (int y = -10; y < 200; ++y) {
            const double d = DistanceToPolyline(TPoint2d{double(x), double(y)}, line.data(), int(line.size()));
            // The same two conditions as for the ellipse's rim: nearer than w, and at least 1 of
            // coverage left after rounding.
            if (d < w && profile(d, r) >= 1) {
                expect.push_back({x, y});
                expectCov.push_back(profile(d, r));
            }
        }
    EXPECT_EQ(ToPixels(p), expect);
    EXPECT_EQ(ToBytes(c), expectCov);
}

TEST(ThickCollectors, FarAwayStrokesCostOnlyTheClip) {
    const TRect clip{0, 0, 40, 40};
    TListPoint p;
    TListByte c;
    // The ends are 4,000,000,000 apart on each axis, more than a 32-bit int holds, so the
    // differences need wider arithmetic. Walking the whole line would also take billions of steps
    // where only 40 columns matter.
    CollectThickLinePoints({-2000000000, -2000000000}, {2000000000, 2000000000}, clip, p, c, 1.5, true);
    EXPECT_TRUE(IsConnected(ToPixels(p)));
    // The diagonal alone has 40 pixels inside the clip, so more than that means its neighbours are
    // there too.
    EXPECT_GT(p.Count(), 40);
    CollectThickLinePoints({-2000000000, -2000000000}, {2000000000, 2000000000}, clip, p, c, 5, false);
    // More than 3 pixels for each of the 40 columns, as a stroke of width 5 must have.
    EXPECT_GT(p.Count(), 120);
    CollectThickEllipsePoints({-2000000000, -2000000000}, {2000000000, 2000000000}, clip, p, c, 3, true, true);
    EXPECT_EQ(p.Count(), 1600); // the clip lies deep inside
}

} // namespace

namespace {

TEST(DrawThickLine, PaintsTheStrokeInPixelOrder) {
    TBitmap b(12, 8, pf24bit);
    // 12 pixels of 3 bytes make 36 bytes, so each row starts out white.
    for (int y = 0; y < 8; ++y) std::fill_n(b.ScanLine(y), 36, uint8_t(255));
    // Opaque pure red in pixel order (blue, green, red, alpha).
    DrawThickLine(b, {2, 3}, {9, 3}, 1, 0xFFFF0000u, true);
    const uint8_t* row = b.ScanLine(3);
    EXPECT_EQ((std::array<int, 3>{row[15], row[16], row[17]}), (std::array<int, 3>{0, 0, 255})); // x = 5, full coverage
    // An end pixel at half coverage: colour and alpha both halved, then mixed over white.
    const int half = 255 * 127 / 255, a = half;
    const int blue = 255 + 0 * a / 255 - 255 * a / 255, red = 255 + half * a / 255 - 255 * a / 255;
    // Bytes 6 to 8 are the pixel at x = 2, the start of the line.
    EXPECT_EQ((std::array<int, 3>{row[6], row[7], row[8]}), (std::array<int, 3>{blue, blue, red}));
    EXPECT_EQ(b.ScanLine(2)[15], 255); // untouched row

    TBitmap paletted(12, 8, pf8bit);
    // An 8-bit bitmap holds palette indices and not colours, so the call must leave it alone:
    // every byte is still 0, even with a width of 3.
    DrawThickLine(paletted, {2, 3}, {9, 3}, 3, 0xFFFF0000u, true);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x) EXPECT_EQ(paletted.ScanLine(y)[x], 0);
}

} // namespace
