// Hard-edged point collectors: line walk, spray, brushes, curve and arc.
#include "graphics/bitmapops_collect.h"
#include "collect_support.h"
#include "platform/bitmap.h"
#include <gtest/gtest.h>
#include <random>

using namespace glint;
using namespace glint::collect_test;

namespace {

// Reaches far beyond the coordinates of the tests that pass it, so clipping removes nothing and a
// collector's result can be compared with the bare walk.
const TRect Wide{-1000, -1000, 1000, 1000};

// The output order depends on the line alone, not on which end is passed first: (3,1)->(0,0) must
// give the same list as (0,0)->(3,1), starting at (0,0). Callers can't take the first point of the
// list as the point they passed first.
TEST(BresenhamPoints, WalksFromTheSmallerMajorEnd) {
    struct Case {
        TPoint a, b;
        Pixels expected;
    };
    // For (0,0)->(3,1) the decision value starts at 2*1 - 3 = -1, so x = 1 keeps y = 0. Adding 2*1
    // makes it 1, so x = 2 moves to y = 1. For (0,0)->(4,2) it starts at 2*2 - 4 = 0, and the tie
    // already moves y at x = 1.
    const Case cases[] = {
        {{0, 0}, {3, 1}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {{3, 1}, {0, 0}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {{0, 0}, {1, 3}, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
        {{0, 0}, {3, -1}, {{0, 0}, {1, 0}, {2, -1}, {3, -1}}},
        // a decision value of exactly 0 moves the minor coordinate
        {{0, 0}, {4, 2}, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        // equal spans walk along x
        {{2, 2}, {0, 0}, {{0, 0}, {1, 1}, {2, 2}}},
        {{5, 5}, {5, 5}, {{5, 5}}},
    };
    for (const Case& c : cases) {
        TListPoint raw, clipped;
        BresenhamPoints(c.a, c.b, raw);
        CollectLinePoints(c.a, c.b, Wide, clipped);
        EXPECT_EQ(ToPixels(raw), c.expected) << Show(c.a) << "->" << Show(c.b);
        EXPECT_EQ(ToPixels(clipped), c.expected) << Show(c.a) << "->" << Show(c.b);
    }
}

// Both lists grow over all 300 lines, so a point must be skipped when an earlier line added it,
// and new points must follow the old ones in walking order. The reference does this the slow way,
// with a linear search for each point of the full walk.
TEST(CollectLinePoints, MatchesTheFullWalkFilteredAndDeduplicated) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> coord(-300, 300);
    const TRect clip{0, 0, 100, 80};
    TListPoint list, reference;
    for (int i = 0; i < 300; ++i) {
        const TPoint a{coord(rng), coord(rng)}, b{coord(rng), coord(rng)};
        CollectLinePoints(a, b, clip, list);
        // A fresh list for each line, so the result does not depend on whether BresenhamPoints
        // clears or appends.
        TListPoint raw;
        BresenhamPoints(a, b, raw);
        for (const TPoint& p : ToPixels(raw))
            if (InClip(p, clip) && reference.IndexOf(p) < 0) reference.Add(p);
        // Stops at the first mismatch, because both lists carry over and one wrong point would
        // make later comparisons fail too.
        ASSERT_EQ(ToPixels(list), ToPixels(reference)) << Show(a) << "->" << Show(b);
    }
    // A second identical call adds nothing.
    const int before = list.Count();
    // This line crosses the clip and may still add points the random lines missed. The count to
    // hold on to is therefore taken after it, not before.
    CollectLinePoints({-50, -20}, {250, 130}, clip, list);
    const int after = list.Count();
    CollectLinePoints({-50, -20}, {250, 130}, clip, list);
    EXPECT_EQ(list.Count(), after);
    EXPECT_GE(after, before);
}

// Into an empty list: the line's points inside the clip, in walking order, whether the clip holds
// both ends, one or none.
TEST(CollectLinePoints, AnEmptyListTakesTheClippedWalk) {
    const TRect clip{0, 0, 100, 80};
    struct Case {
        TPoint a, b;
    };
    // The right and bottom edges are exclusive: (99,79) is the last pixel inside, while the column
    // x = 100 lies just outside and must give an empty list, as must the single point (-1,3).
    const Case cases[] = {
        {{3, 4}, {3, 4}},     {{3, 4}, {40, 9}},   {{40, 9}, {3, 4}},     {{0, 0}, {99, 79}},
        {{99, 0}, {0, 79}},   {{5, 70}, {6, 2}},   {{-20, 5}, {30, 8}},   {{30, 8}, {120, 60}},
        {{-5, -5}, {105, 85}}, {{50, -10}, {50, 90}}, {{100, 10}, {100, 20}}, {{-1, 3}, {-1, 3}},
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> coord(-40, 140);
    // Coordinates reach 40 or more pixels past the clip on each side, which mixes lines that
    // start, end or pass outside it with lines wholly inside.
    for (int i = 0; i < 300; ++i) all.push_back({{coord(rng), coord(rng)}, {coord(rng), coord(rng)}});
    for (const Case& c : all) {
        TListPoint list, raw;
        CollectLinePoints(c.a, c.b, clip, list);
        BresenhamPoints(c.a, c.b, raw);
        // No duplicate check is needed here: a single walk advances its major coordinate at every
        // step, so it can't visit a pixel twice.
        Pixels expected;
        for (const TPoint& p : ToPixels(raw))
            if (InClip(p, clip)) expected.push_back(p);
        ASSERT_EQ(ToPixels(list), expected) << Show(c.a) << "->" << Show(c.b);
    }
}

// The full walks would have more than two billion points, so the collector has to enter the line
// at the clip. It must also land in the right phase, with the same rounding as a walk from the
// real start.
TEST(CollectLinePoints, FarEndsWalkOnlyTheClip) {
    const TRect clip{0, 0, 64, 64};
    TListPoint diagonal, halfSlope;
    CollectLinePoints({-1000000000, -1000000000}, {1000000000, 1000000000}, clip, diagonal);
    // The x span is 4000000000, which does not fit 32 bits, so differences need a wider type.
    CollectLinePoints({-2000000000, -1000000000}, {2000000000, 1000000000}, clip, halfSlope);
    Pixels expectDiagonal, expectHalf;
    for (int i = 0; i < 64; ++i) {
        expectDiagonal.push_back({i, i});
        // Ties move y, so x = 0, 1, 2, 3 give y = 0, 1, 1, 2. The start is an even number of steps
        // before x = 0, which keeps this pattern.
        expectHalf.push_back({i, (i + 1) / 2});
    }
    EXPECT_EQ(ToPixels(diagonal), expectDiagonal);
    EXPECT_EQ(ToPixels(halfSlope), expectHalf);
}

TEST(CollectSprayPoints, RoundsAndQuadrantsFollowTheRandomSource) {
    const TRect clip{0, 0, 50, 50};
    struct Case {
        int radius;
        // Takes the place of the random source: it receives the bound n and returns a value from 0
        // to n - 1. Fixed answers make the offsets predictable.
        int (*pick)(int n);
        Pixels expected;
    };
    // Returning n - 1 gives offsets of radius - 1. For radius 2 that is (1,1), and 1 + 1 = 2 is
    // below 4, so all four quadrants count. For radius 4 it is (3,3), and 9 + 9 = 18 is not below
    // 16. A zero offset puts every quadrant on the centre, which is listed once.
    const Case cases[] = {
        {0, [](int) { return 0; }, {}},
        {1, [](int) { return 0; }, {{20, 20}}},
        // one round of the four quadrants, (-,-), (-,+), (+,-), (+,+)
        {2, [](int n) { return n - 1; }, {{19, 19}, {19, 21}, {21, 19}, {21, 21}}},
        // (3, 3) lies outside the disc of radius 4
        {4, [](int n) { return n - 1; }, {}},
    };
    for (const Case& c : cases) {
        TListPoint points;
        CollectSprayPoints({20, 20}, c.radius, clip, points, [&](int32_t n) { return c.pick(n); });
        EXPECT_EQ(ToPixels(points), c.expected) << "radius " << c.radius;
    }
}

TEST(CollectSprayPoints, SeededSprayStaysInDiscAndClip) {
    // The disc around (3,25) crosses the left and bottom edges of this clip, so both limits are
    // put to work.
    const TRect clip{0, 0, 30, 30};
    std::mt19937 rng(11);
    TListPoint points;
    CollectSprayPoints({3, 25}, 9, clip, points,
                       [&](int32_t n) { return std::uniform_int_distribution<int32_t>(0, n - 1)(rng); });
    // Without a minimum count the checks below would pass on an empty list.
    ASSERT_GT(points.Count(), 10);
    for (const TPoint& p : ToPixels(points)) {
        EXPECT_TRUE(InClip(p, clip));
        EXPECT_LT((p.X - 3) * (p.X - 3) + (p.Y - 25) * (p.Y - 25), 81);
    }
    EXPECT_FALSE(HasDuplicates(ToPixels(points)));
}

TEST(CollectBrushLinePoints, MatchesTheFullWalkWithLinearLookups) {
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> coord(-40, 90);
    TListPoint brush;
    // Brush entries are offsets from the line point. Their order matters, since it decides the
    // order of new pixels within each step.
    for (const TPoint& p : Pixels{{0, 0}, {-2, 0}, {2, 1}, {0, -3}, {1, 1}}) brush.Add(p);
    const TRect clip{0, 0, 50, 40};
    TListPoint list, reference;
    for (int i = 0; i < 60; ++i) {
        const TPoint a{coord(rng), coord(rng)}, b{coord(rng), coord(rng)};
        CollectBrushLinePoints(brush, a, b, clip, list);
        TListPoint line;
        BresenhamPoints(a, b, line);
        for (const TPoint& p : ToPixels(line))
            for (const TPoint& o : ToPixels(brush)) {
                // The clip applies to the shifted pixel, not to the line point: (50,10) is
                // outside, but the offset (-2,0) still paints (48,10). Skipping line points
                // outside the clip would lose such pixels.
                const TPoint q{p.X + o.X, p.Y + o.Y};
                if (InClip(q, clip) && reference.IndexOf(q) < 0) reference.Add(q);
            }
        ASSERT_EQ(ToPixels(list), ToPixels(reference)) << Show(a) << "->" << Show(b);
    }
}

TEST(CollectSoftBrushLinePoints, KeepsTheHighestWeightOnce) {
    TListByte brush;
    // Nine entries make a 3 x 3 square stored row by row, so index 4 is its centre.
    for (int i = 0; i < 9; ++i) brush.Add(i == 4 ? 200 : 40);
    TListPoint points;
    TListByte weights;
    CollectSoftBrushLinePoints(brush, {0, 0}, {1, 0}, Wide, points, weights);
    // The first square gives 9 pixels. The second, one column to the right, overlaps 6 of them and
    // adds 3. Points and weights are parallel lists, so both must grow together.
    ASSERT_EQ(points.Count(), 12);
    ASSERT_EQ(weights.Count(), 12);
    EXPECT_FALSE(HasDuplicates(ToPixels(points)));
    EXPECT_EQ(weights.GetItem(points.IndexOfXY(1, 0)), 200); // 40 from the first point, 200 from the second
    EXPECT_EQ(weights.GetItem(points.IndexOfXY(0, 0)), 200); // 200 first, 40 later does not lower it
    EXPECT_EQ(weights.GetItem(points.IndexOfXY(2, 1)), 40);
    // The first point's square comes first, row by row.
    EXPECT_EQ(points.GetItem(0), (TPoint{-1, -1}));
    // Index 9 is the first pixel new to the second square. Raising the weight of an overlapped
    // pixel must leave it at its old index.
    EXPECT_EQ(points.GetItem(9), (TPoint{2, -1}));
}

TEST(CollectSoftBrushLinePoints, ZeroWeightsAndShortListsLeavePixelsOut) {
    TListByte brush; // 3 x 3 rounded from 7 entries: the last two count as 0
    for (uint8_t w : {0, 9, 0, 9, 9, 9, 0}) brush.Add(w);
    TListPoint points;
    TListByte weights;
    CollectSoftBrushLinePoints(brush, {5, 5}, {5, 5}, Wide, points, weights);
    // Entry i lands at (4 + i % 3, 4 + i / 3): index 1 gives (5,4) and index 5 gives (6,5). The
    // square root of 7 is about 2.65, so the side is 3 only when rounded, not truncated.
    EXPECT_EQ(ToPixels(points), (Pixels{{5, 4}, {4, 5}, {5, 5}, {6, 5}}));
}

TEST(CollectBezierPoints, ThreePointsRepeatTheThirdAndTheCurveIsJoined) {
    const TRect clip{0, 0, 64, 64};
    TListPoint three, four;
    for (const TPoint& p : Pixels{{2, 60}, {10, 2}, {60, 30}}) three.Add(p);
    four.Assign(&three);
    four.Add({60, 30});
    TListPoint a, b;
    CollectBezierPoints(three, clip, a);
    // The result must be the same with a caller's bitmap as without one. The temporary lives until
    // the end of this statement, so its pointer is good for this call only.
    CollectBezierPoints(four, clip, b, NewGrayBitmap8().get());
    EXPECT_EQ(ToPixels(a), ToPixels(b));
    const Pixels pixels = ToPixels(a);
    ASSERT_GT(pixels.size(), 40u);
    // The end point closes the list regardless of its row, which is why the row order check below
    // stops before the last element.
    EXPECT_EQ(pixels.back(), (TPoint{60, 30}));
    EXPECT_TRUE(IsConnected(pixels));
    // Bottom row first, left to right within a row.
    for (size_t i = 1; i + 1 < pixels.size(); ++i)
        EXPECT_TRUE(pixels[i].Y < pixels[i - 1].Y || (pixels[i].Y == pixels[i - 1].Y && pixels[i].X > pixels[i - 1].X));
    EXPECT_TRUE(Contains(pixels, {2, 60}));
}

TEST(CollectBezierPoints, FarControlPointsStayCheap) {
    const TRect clip{0, 0, 32, 32};
    TListPoint control, points;
    for (const TPoint& p : Pixels{{0, 0}, {2000000000, -2000000000}, {-2000000000, 2000000000}, {31, 31}})
        control.Add(p);
    // Control points lie up to 4000000000 apart on each axis, beyond 32 bits, and the curve runs
    // far outside the clip. Work in proportion to its length would make this call very slow.
    CollectBezierPoints(control, clip, points);
    for (const TPoint& p : ToPixels(points)) EXPECT_TRUE(InClip(p, clip));
    EXPECT_EQ(points.GetItem(points.Count() - 1), (TPoint{31, 31}));
}

TEST(CollectArcPoints, DegenerateArcsAreLines) {
    struct Case {
        Pixels three;
        TPoint a, b;
    };
    // The cases are three points on one line, a repeated start, an end equal to the start, two
    // points and one point. The line joins the first and last point given, so (1,1), (9,4), (1,1)
    // shrinks to a single pixel and ignores the middle.
    const Case cases[] = {
        {{{0, 0}, {5, 5}, {10, 10}}, {0, 0}, {10, 10}},
        {{{0, 0}, {0, 0}, {7, 3}}, {0, 0}, {7, 3}},
        {{{1, 1}, {9, 4}, {1, 1}}, {1, 1}, {1, 1}},
        {{{3, 4}, {8, 1}}, {3, 4}, {8, 1}},
        {{{3, 4}}, {3, 4}, {3, 4}},
    };
    for (const Case& c : cases) {
        TListPoint three, arc, line;
        for (const TPoint& p : c.three) three.Add(p);
        CollectArcPoints(three, Wide, arc);
        CollectLinePoints(c.a, c.b, Wide, line);
        EXPECT_EQ(ToPixels(arc), ToPixels(line)) << Show(c.three[0]);
    }
}

TEST(CollectArcPoints, BothRadiusRegimesGiveAJoinedArcInsideTheClip) {
    struct Case {
        const char* name;
        Pixels three;
        TRect clip;
    };
    // The radii are 50 for the large cases, 10 for the small ones and 2 for the tiny one. In the
    // three quarters case the arc runs from the top of the circle through its left to its right,
    // 270 degrees around (10,10).
    const Case cases[] = {
        {"large", {{0, 50}, {50, 0}, {100, 50}}, {0, 0, 120, 120}},
        {"large, long way round", {{0, 50}, {50, 100}, {100, 50}}, {0, 0, 120, 120}},
        {"large, clipped", {{0, 50}, {50, 0}, {100, 50}}, {10, -5, 90, 30}},
        {"small", {{0, 10}, {10, 0}, {20, 10}}, {-5, -5, 40, 40}},
        {"small, three quarters", {{10, 0}, {0, 10}, {20, 10}}, {-5, -5, 40, 40}},
        {"small, clipped", {{0, 10}, {10, 0}, {20, 10}}, {3, 0, 40, 40}},
        {"tiny", {{0, 2}, {2, 0}, {4, 2}}, {-5, -5, 40, 40}},
    };
    for (const Case& c : cases) {
        TListPoint three, arc;
        for (const TPoint& p : c.three) three.Add(p);
        // Lies outside every clip here, so the clip check fails if old content survives. Unlike
        // the line collector, this one starts its list afresh.
        arc.Add({-99, -99}); // replaced
        CollectArcPoints(three, c.clip, arc);
        const Pixels pixels = ToPixels(arc);
        ASSERT_FALSE(pixels.empty()) << c.name;
        EXPECT_FALSE(HasDuplicates(pixels)) << c.name;
        for (const TPoint& p : pixels) EXPECT_TRUE(InClip(p, c.clip)) << c.name << " " << Show(p);
        if (InClip(c.three[0], c.clip)) EXPECT_EQ(pixels.front(), c.three[0]) << c.name;
        if (InClip(c.three[2], c.clip)) EXPECT_TRUE(Contains(pixels, c.three[2])) << c.name;
        // Joined pixels are required in every case but "small, clipped". The large cases qualify
        // by the start of their name, the others by holding both ends in a clip with a negative
        // left edge, so a new case's name and clip decide whether it is checked.
        const bool whole = InClip(c.three[0], c.clip) && InClip(c.three[2], c.clip) && c.clip.Left < 0;
        if (whole || std::string(c.name).starts_with("large")) EXPECT_TRUE(IsConnected(pixels)) << c.name;
        // On the circle within a pixel.
        double cx, cy, r, a0, s;
        // Supplies the exact centre and radius to measure against. The start angle and sweep are
        // filled in too but play no part in the check.
        ASSERT_EQ(ArcCircle(c.three, cx, cy, r, a0, s), 0);
        for (const TPoint& p : pixels) EXPECT_NEAR(std::hypot(p.X - cx, p.Y - cy), r, 1.0) << c.name;
    }
}

// The bitmap has no pixels yet but already carries its palette, where entry i has i in all three
// channels: 128 is 0x80, giving 0x808080.
TEST(NewGrayBitmap8, HasTheGreyPalette) {
    auto b = NewGrayBitmap8();
    EXPECT_EQ(b->PixelFormat(), pf8bit);
    EXPECT_TRUE(b->Empty());
    ASSERT_EQ(b->PaletteSize(), 256);
    EXPECT_EQ(b->PaletteColor(0), 0u);
    EXPECT_EQ(b->PaletteColor(128), 0x808080u);
    EXPECT_EQ(b->PaletteColor(255), 0xFFFFFFu);
}

} // namespace
