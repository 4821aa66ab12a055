// Coverage images of the rectangle, rounded rectangle and ellipse tools.
#include "graphics/bitmapops_collect.h"
#include "graphics/bitmapops_shapes.h"
#include "platform/bitmap.h"
#include "platform/paintcanvas.h"
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <set>

using namespace glint;

namespace {

// Draws shapes into small 8-bit bitmaps and checks the bytes that come out, where 0 is uncovered
// and 255 fully covered. Grey makes the canvas with a chosen background, a render function draws
// on it, and At or SameImage reads the result back. A non-zero background shows which pixels a
// renderer left alone. Rectangles exclude their right and bottom edges, so the last covered column
// is Right - 1. Where a test sets pen or brush, it does so before the render call, since the
// surface's drawing uses them.
std::unique_ptr<TBitmap> Grey(int w, int h, uint8_t fill = 0) {
    auto b = NewGrayBitmap8();
    b->SetSize(w, h);
    for (int y = 0; y < h; ++y) std::fill_n(b->ScanLine(y), w, fill);
    return b;
}

int At(const TBitmap& b, int x, int y) { return b.ScanLine(y)[x]; }

// Walks the size of a alone, so b must be at least as wide and as high.
bool SameImage(const TBitmap& a, const TBitmap& b) {
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (At(a, x, y) != At(b, x, y)) return false;
    return true;
}

// The result is rounded down: a shorter side of 10 gives 6, and a side of 1 gives 0. Swapped
// corners count as the same rectangle, and an empty one gives 0.
TEST(AutoCornerSize, TwoThirdsOfTheShorterSide) {
    const std::pair<TRect, int> cases[] = {
        {{0, 0, 30, 12}, 8}, {{30, 12, 0, 0}, 8}, {{5, 5, 15, 15}, 6}, {{0, 0, 40, 1}, 0}, {{3, 3, 3, 3}, 0}};
    for (auto [r, c] : cases) EXPECT_EQ(AutoCornerSize(r), c) << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom;
}

TEST(RenderRectFrameCoverage, FractionalWidthRing) {
    auto b = Grey(16, 14);
    RenderRectFrameCoverage(*b, {2, 3, 12, 11}, true, 1.5); // inclusive 2..11 x 3..10
    // Full band one pixel thick, a ring of 128 one pixel inside, corners 176.
    EXPECT_EQ(At(*b, 6, 3), 255);
    EXPECT_EQ(At(*b, 6, 4), 128);
    EXPECT_EQ(At(*b, 6, 5), 0);
    EXPECT_EQ(At(*b, 2, 7), 255);
    EXPECT_EQ(At(*b, 3, 7), 128);
    EXPECT_EQ(At(*b, 10, 7), 128);
    EXPECT_EQ(At(*b, 11, 7), 255);
    EXPECT_EQ(At(*b, 6, 10), 255);
    EXPECT_EQ(At(*b, 6, 9), 128);
    for (auto [x, y] : {std::pair{2, 3}, {11, 3}, {2, 10}, {11, 10}}) EXPECT_EQ(At(*b, x, y), 176);
    EXPECT_EQ(At(*b, 1, 7), 0);
    EXPECT_EQ(At(*b, 12, 7), 0);

    // Hard edges leave the ring out: the rounded width makes the band two pixels thick.
    auto h = Grey(16, 14);
    RenderRectFrameCoverage(*h, {2, 3, 12, 11}, false, 1.5);
    EXPECT_EQ(At(*h, 6, 3), 255);
    EXPECT_EQ(At(*h, 6, 4), 255);
    EXPECT_EQ(At(*h, 6, 5), 0);

    // Width 1: a one-pixel frame without corner marks.
    auto one = Grey(16, 14);
    // The corners are given in reverse order on purpose; the frame must land on the same pixels as
    // {2, 3, 12, 11}.
    RenderRectFrameCoverage(*one, {12, 11, 2, 3}, true, 1);
    EXPECT_EQ(At(*one, 2, 3), 255);
    EXPECT_EQ(At(*one, 6, 4), 0);
    int covered = 0;
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 16; ++x) covered += At(*one, x, y) == 255;
    // The frame is 10 wide and 8 high: two full rows of 10, then two side pixels in each of the 6
    // rows between, 32 in total. Counting the corners with the rows keeps them from being counted
    // twice.
    EXPECT_EQ(covered, 2 * 10 + 2 * 6);
}

// The corner radius is half of AutoCornerSize. For {1, 1, 31, 13} the straight part of the top row
// therefore runs from x = 5 to x = 26.
TEST(RenderRectShape, CornerRadiusFollowsTheRectangle) {
    struct Case {
        TRect rect;
        int radius;
    };
    // 30 x 12: c = 8, radius 4; 10 x 10: c = 6, radius 3.
    for (const Case& c : {Case{{1, 1, 31, 13}, 4}, Case{{1, 1, 11, 11}, 3}}) {
        auto b = Grey(34, 16);
        RenderRectShape(*b, c.rect, true, 1, false);
        const int left = c.rect.Left, top = c.rect.Top, R = c.rect.Right - 1;
        EXPECT_EQ(At(*b, left + c.radius, top), 255) << c.radius; // where the straight band starts
        EXPECT_EQ(At(*b, R - c.radius, top), 255) << c.radius;
        EXPECT_LT(At(*b, left, top), 80) << c.radius; // the corner itself is cut away
        EXPECT_EQ(At(*b, left + c.radius, top + c.radius), 0) << c.radius; // inside stays empty
    }
    // One pixel high: the frame renderer.
    auto a = Grey(20, 6), f = Grey(20, 6);
    RenderRectShape(*a, {2, 2, 18, 3}, true, 2.5, false);
    RenderRectFrameCoverage(*f, {2, 2, 18, 3}, true, 2.5);
    EXPECT_TRUE(SameImage(*a, *f));
}

// Works out the hard image from the soft one: a pixel the soft render writes becomes 255 from 80
// upwards and 0 below, and a pixel it skips keeps the background.
TEST(RenderRectShape, HardEdgesWriteZeroWhereSoftWouldBeLow) {
    for (double width : {1.5, 3.0, 4.7})
        for (bool filled : {false, true}) {
            SCOPED_TRACE(std::to_string(width) + (filled ? " filled" : ""));
            // What the soft render writes: the pixels that come out alike over two backgrounds.
            auto s1 = Grey(40, 30, 100), s2 = Grey(40, 30, 200), hard = Grey(40, 30, 100);
            for (TBitmap* b : {s1.get(), s2.get(), hard.get()}) b->Canvas().Pen.Color = clWhite;
            RenderRectShape(*s1, {3, 2, 37, 27}, true, width, filled);
            RenderRectShape(*s2, {3, 2, 37, 27}, true, width, filled);
            RenderRectShape(*hard, {3, 2, 37, 27}, false, width, filled);
            int zeros = 0;
            for (int y = 0; y < 30; ++y)
                for (int x = 0; x < 40; ++x) {
                    const int soft = At(*s1, x, y);
                    // A skipped pixel still holds 100 in one image and 200 in the other, so equal
                    // values mean the render set it.
                    const bool written = soft == At(*s2, x, y);
                    const int expected = !written ? 100 : soft > 79 ? 255 : 0;
                    zeros += written && expected == 0;
                    ASSERT_EQ(At(*hard, x, y), expected) << x << "," << y << " soft " << soft;
                }
            // Makes sure the zero case really occurred; without it the comparison could pass with
            // no low soft pixel written.
            EXPECT_GT(zeros, 0);
        }
}

TEST(RenderRectShape, FilledCoversTheInside) {
    for (bool soft : {true, false}) {
        auto b = Grey(40, 30);
        b->Canvas().Pen.Color = clWhite;
        RenderRectShape(*b, {3, 2, 37, 27}, soft, 2, true);
        // The checked block lies 4 pixels inside the rectangle on each side, which also clears the
        // rounding. The sides 34 and 25 give a corner size of 16 and a radius of 8, and the
        // block's corner (7, 6) is about 5.7 from the arc's centre (11, 10).
        for (int y = 6; y < 23; ++y)
            for (int x = 7; x < 33; ++x) ASSERT_EQ(At(*b, x, y), 255) << soft << " " << x << "," << y;
        EXPECT_EQ(At(*b, 0, 0), 0);
    }
}

TEST(RenderEllipseShape, SoftFilledIsFullInsideAndGradedOnTheRim) {
    for (TRect r : {TRect{2, 2, 42, 42}, TRect{2, 5, 46, 31}}) {
        auto b = Grey(50, 45);
        RenderEllipseShape(*b, r, true, true, 5);
        const double cx = (r.Left + r.Right - 1) / 2.0, cy = (r.Top + r.Bottom - 1) / 2.0;
        const double rx = (r.Right - 1 - r.Left) / 2.0, ry = (r.Bottom - 1 - r.Top) / 2.0;
        int graded = 0;
        for (int y = 0; y < 45; ++y)
            for (int x = 0; x < 50; ++x) {
                // q is 1 on the ellipse through the outermost pixel centres, below 1 inside and
                // above 1 outside. Values from 0.8 to 1.3 are left unchecked because the soft rim
                // falls there: for the 40-pixel circle, radius 19.5, that is about 17.4 to 22.2
                // pixels from the centre.
                const double u = (x - cx) / rx, v = (y - cy) / ry, q = u * u + v * v;
                if (q < 0.8) ASSERT_EQ(At(*b, x, y), 255) << x << "," << y;
                if (q > 1.3) ASSERT_EQ(At(*b, x, y), 0) << x << "," << y;
                graded += At(*b, x, y) > 0 && At(*b, x, y) < 255;
            }
        // A hard-edged fill would pass the two checks above, but it has no values between 0 and
        // 255 to count.
        EXPECT_GT(graded, 20);
    }
}

TEST(RenderEllipseShape, HardEdgesOnlyAddFullPixels) {
    auto b = Grey(50, 40, 100);
    RenderEllipseShape(*b, {3, 4, 47, 37}, false, false, 3);
    std::set<int> values;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x) values.insert(At(*b, x, y));
    // Unlike the hard rounded rectangle, the hard ellipse writes no zeros; a 0 in the set would
    // mean it had overwritten the background.
    EXPECT_EQ(values, (std::set<int>{100, 255}));
    EXPECT_EQ(At(*b, 25, 20), 100); // the middle of an outline stays
}

// At only 2 pixels high, the ellipse must match the frame renderer pixel for pixel.
TEST(RenderEllipseShape, NarrowRectanglesUseTheFrame) {
    auto a = Grey(20, 10), f = Grey(20, 10);
    RenderEllipseShape(*a, {2, 2, 18, 4}, true, false, 1.5);
    RenderRectFrameCoverage(*f, {2, 2, 18, 4}, true, 1.5);
    EXPECT_TRUE(SameImage(*a, *f));
}

TEST(ShapeImages, ThinHardShapesAreDrawnByTheSurface) {
    // The rounded rectangle with the surface's pen and brush.
    auto a = Grey(30, 20), c = Grey(30, 20);
    for (TBitmap* b : {a.get(), c.get()}) {
        b->Canvas().Pen.Color = clWhite;
        b->Canvas().Brush.Style = bsClear;
    }
    RenderRectShape(*a, {2, 2, 28, 18}, false, 1, false);
    DrawAutoRoundRect(c->Canvas(), {2, 2, 28, 18});
    EXPECT_TRUE(SameImage(*a, *c));
    EXPECT_EQ(At(*a, 15, 2), 255);
    EXPECT_EQ(At(*a, 15, 10), 0);

    // The ellipse leaves its inside alone unless filled.
    auto e = Grey(30, 20, 7);
    e->Canvas().Pen.Color = clWhite;
    // The brush is white here too, so the untouched 7 in the middle shows that the filled
    // argument, not the brush, decides whether the inside is painted.
    e->Canvas().Brush.Color = clWhite;
    RenderEllipseShape(*e, {2, 2, 28, 18}, false, false, 1);
    EXPECT_EQ(At(*e, 15, 2), 255);
    EXPECT_EQ(At(*e, 15, 10), 7);
    auto ef = Grey(30, 20, 7);
    ef->Canvas().Pen.Color = clWhite;
    ef->Canvas().Brush.Color = clWhite;
    RenderEllipseShape(*ef, {2, 2, 28, 18}, false, true, 1);
    EXPECT_EQ(At(*ef, 15, 10), 255);
}

TEST(ShapeImages, OnePointAndOtherFormats) {
    auto b = Grey(8, 8);
    RenderRectShape(*b, {3, 4, 3, 4}, true, 3, false);
    RenderEllipseShape(*b, {5, 6, 5, 6}, false, false, 1);
    RenderRectFrameCoverage(*b, {1, 1, 2, 2}, true, 4);
    int covered = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) covered += At(*b, x, y) != 0;
    // Each of the three calls marks exactly one pixel. Equal corners still give a point, and a
    // width of 4 does not spill out of a 1 x 1 rectangle.
    EXPECT_EQ(covered, 3);
    EXPECT_EQ(At(*b, 3, 4), 255);
    EXPECT_EQ(At(*b, 5, 6), 255);
    EXPECT_EQ(At(*b, 1, 1), 255);

    // Shapes reaching past the image are cut at its edges.
    auto edge = Grey(10, 10);
    RenderEllipseShape(*edge, {-20, -20, 30, 30}, true, false, 4);
    RenderRectShape(*edge, {-5, -5, 15, 15}, true, 3, true);
    RenderRectFrameCoverage(*edge, {-5, -5, 15, 15}, true, 3.5);
}

TEST(ThickenOutlineInward, WidensASquareOutline) {
    auto square = [] {
        auto b = Grey(16, 16, 0);
        for (int i = 0; i < 16; ++i) b->ScanLine(0)[i] = b->ScanLine(15)[i] = b->ScanLine(i)[0] = b->ScanLine(i)[15] = 255;
        return b;
    };
    auto one = square(), reference = square();
    ThickenOutlineInward(*one, 1, clBlack, clWhite);
    EXPECT_TRUE(SameImage(*one, *reference));

    auto three = square();
    ThickenOutlineInward(*three, 3, clBlack, clWhite);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Distance to the nearest side, 0 on the outline itself. With width 3, distances 0 to
            // 2 are covered: (5, 2) is 255 and (3, 12) stays 0.
            const int edge = std::min({x, y, 15 - x, 15 - y});
            ASSERT_EQ(At(*three, x, y), edge < 3 ? 255 : 0) << x << "," << y;
        }

    // Other formats are left alone.
    TBitmap rgb(16, 16, pf24bit);
    ThickenOutlineInward(rgb, 3, clBlack, clWhite);
    EXPECT_EQ(rgb.ScanLine(0)[0], 0);
}

// With width 2 a lone pixel gains just its upper-left diagonal neighbour; (1, 2) and (2, 1) stay
// 0.
TEST(ThickenOutlineInward, TwoPixelLinesFillADiagonalNotch) {
    auto b = Grey(5, 5, 0);
    b->ScanLine(2)[2] = 255;
    ThickenOutlineInward(*b, 2, clBlack, clWhite);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(At(*b, x, y), (x == y && (x == 1 || x == 2)) ? 255 : 0) << x << "," << y;
}

} // namespace
