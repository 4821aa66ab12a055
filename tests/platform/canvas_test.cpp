// Canvas rasterisers checked by their properties on every paletted and direct depth, copies
// checked against a per-pixel formula table.
#include "platform/colormatch.h"
#include "platform/paintcanvas.h"
#include "support/GuiApp.h"
#include <gtest/gtest.h>
#include <functional>
#include <queue>
#include <random>
#include <set>
#include <string>

using namespace glint;

namespace {

const TPixelFormat kFormats[] = {pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit};

std::string FormatName(TPixelFormat f) { return "format " + std::to_string(int(f)); }

// A set of pixels as a W x H grid of flags.
struct Mask {
    int w = 0, h = 0;
    std::vector<char> bits;
    Mask(int w_, int h_) : w(w_), h(h_), bits(size_t(w_) * h_, 0) {}
    // Positions outside the grid read as unset, so the searches below can probe neighbours of
    // border pixels without checks of their own. Set has no such guard and needs a position inside
    // the grid.
    bool operator()(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h && bits[size_t(y) * w + x]; }
    void Set(int x, int y) { bits[size_t(y) * w + x] = 1; }
    int Count() const { return int(std::count(bits.begin(), bits.end(), 1)); }
    // The size is part of the comparison, so masks of differently shaped images with equal flags
    // in a row still differ.
    bool operator==(const Mask& o) const { return w == o.w && h == o.h && bits == o.bits; }
    std::string Dump() const {
        std::string s;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) s += (*this)(x, y) ? '#' : '.';
            s += '\n';
        }
        return s;
    }
};

// A new bitmap is zeroed, not white, so it is filled first. The canvas keeps the white brush: a
// closed shape drawn afterwards fills with white unless the caller changes the brush, while the
// pen keeps its defaults.
std::unique_ptr<TBitmap> WhiteBitmap(int w, int h, TPixelFormat f) {
    auto b = std::make_unique<TBitmap>(w, h, f);
    b->Canvas().Brush.Color = clWhite;
    b->Canvas().FillRect({0, 0, w, h});
    return b;
}

// Compares the colour as read back from the format, so the caller has to ask for one that the
// format can hold exactly.
Mask PixelsOf(const TBitmap& b, TColor color) {
    Mask m(b.Width(), b.Height());
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            if (ReadColor(b, x, y) == color) m.Set(x, y);
    return m;
}

Mask NotWhite(const TBitmap& b) {
    Mask m(b.Width(), b.Height());
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            if (ReadColor(b, x, y) != clWhite) m.Set(x, y);
    return m;
}

// Pixels reachable from the image border through pixels not in the wall, 4-connected.
Mask OutsideOf(const Mask& wall) {
    Mask seen(wall.w, wall.h);
    std::queue<std::pair<int, int>> q;
    auto push = [&](int x, int y) {
        // A pixel is marked when it is queued, not when it is taken out, so none enters the queue
        // twice. Steps go only sideways and up or down: two wall pixels that touch just at a
        // corner already stop the search, which fits outlines that are 8-connected.
        if (x < 0 || y < 0 || x >= wall.w || y >= wall.h || seen(x, y) || wall(x, y)) return;
        seen.Set(x, y);
        q.push({x, y});
    };
    for (int x = 0; x < wall.w; ++x) push(x, 0), push(x, wall.h - 1);
    for (int y = 0; y < wall.h; ++y) push(0, y), push(wall.w - 1, y);
    while (!q.empty()) {
        auto [x, y] = q.front();
        q.pop();
        push(x + 1, y), push(x - 1, y), push(x, y + 1), push(x, y - 1);
    }
    return seen;
}

// Counts groups of pixels that touch at a side or a corner, by a search with its own stack from
// each pixel not yet seen. Two pixels on a diagonal are one group; two with an empty column
// between them are two.
int Components8(const Mask& m) {
    Mask seen(m.w, m.h);
    int n = 0;
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x) {
            if (!m(x, y) || seen(x, y)) continue;
            ++n;
            std::vector<std::pair<int, int>> stack{{x, y}};
            seen.Set(x, y);
            while (!stack.empty()) {
                auto [cx, cy] = stack.back();
                stack.pop_back();
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if (m(cx + dx, cy + dy) && !seen(cx + dx, cy + dy)) {
                            seen.Set(cx + dx, cy + dy);
                            stack.push_back({cx + dx, cy + dy});
                        }
            }
        }
    return n;
}

enum class Shape { Rect, Ellipse, RoundRect };

void DrawShape(TCanvas& c, Shape s, const TRect& r) {
    switch (s) {
    case Shape::Rect: c.Rectangle(r); break;
    case Shape::Ellipse: c.Ellipse(r); break;
    case Shape::RoundRect: c.RoundRect(r.Left, r.Top, r.Right, r.Bottom, 7, 5); break;
    }
}

// Outline (pen only) and region (brush only) of a shape on one format.
std::pair<Mask, Mask> OutlineAndRegion(Shape s, const TRect& r, int penWidth, TPixelFormat f, int W, int H) {
    // The two drawings isolate one tool each. With a clear brush just the pen marks pixels; with a
    // clear pen just the black brush does. Neither depends on which of the two would be painted on
    // top.
    auto a = WhiteBitmap(W, H, f);
    a->Canvas().Pen.Width = penWidth;
    a->Canvas().Brush.Style = bsClear;
    DrawShape(a->Canvas(), s, r);
    auto b = WhiteBitmap(W, H, f);
    b->Canvas().Pen.Style = psClear;
    b->Canvas().Brush.Color = clBlack;
    DrawShape(b->Canvas(), s, r);
    return {NotWhite(*a), NotWhite(*b)};
}

} // namespace

TEST(Canvas, ShapesKeepTheirPropertiesOnEveryDepth) {
    const int W = 40, H = 36;
    // The boxes go from 1 x 1 up to the whole image, with even and odd sides and flat or tall
    // forms. Small boxes with a pen of width 3 are the hard cases, because the pen is then thicker
    // than the shape and must still stay inside the box.
    const TRect boxes[] = {{3, 4, 4, 5}, {3, 4, 5, 6}, {3, 4, 6, 7}, {2, 2, 6, 9}, {5, 5, 10, 10}, {1, 3, 9, 6},
                           {4, 4, 14, 14}, {2, 6, 18, 15}, {3, 1, 20, 18}, {1, 2, 32, 14}, {0, 0, 40, 36}};
    for (Shape shape : {Shape::Rect, Shape::Ellipse, Shape::RoundRect})
        for (const TRect& r : boxes)
            for (int pw : {1, 2, 3}) {
                // The 24-bit drawing is the reference. The properties are checked on it alone, and
                // the other depths only have to show the same pixels, so a geometric fault is
                // reported once and not for each format.
                const auto [outline0, region0] = OutlineAndRegion(shape, r, pw, pf24bit, W, H);
                SCOPED_TRACE("shape " + std::to_string(int(shape)) + " box " + std::to_string(r.Left) + "," +
                             std::to_string(r.Top) + "," + std::to_string(r.Right) + "," + std::to_string(r.Bottom) +
                             " pen " + std::to_string(pw) + "\n" + outline0.Dump() + "\n" + region0.Dump());
                // The same pixels on every depth.
                for (TPixelFormat f : kFormats) {
                    const auto [o, g] = OutlineAndRegion(shape, r, pw, f, W, H);
                    EXPECT_TRUE(o == outline0) << FormatName(f);
                    EXPECT_TRUE(g == region0) << FormatName(f);
                }
                const int w = r.Right - r.Left, h = r.Bottom - r.Top;
                for (int y = 0; y < H; ++y)
                    for (int x = 0; x < W; ++x) {
                        const bool inBox = x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
                        if (!inBox) {
                            ASSERT_FALSE(outline0(x, y) || region0(x, y)) << "outside the box at " << x << "," << y;
                            continue;
                        }
                        // Right and Bottom are exclusive, so the mirror of x is Left + Right - 1 -
                        // x. For a box from 2 to 6, column 2 pairs with 5 and column 3 with 4.
                        const int mx = r.Left + r.Right - 1 - x, my = r.Top + r.Bottom - 1 - y;
                        ASSERT_EQ(outline0(x, y), outline0(mx, y)) << "not symmetric at " << x << "," << y;
                        ASSERT_EQ(outline0(x, y), outline0(x, my)) << "not symmetric at " << x << "," << y;
                        ASSERT_EQ(region0(x, y), region0(mx, y));
                        ASSERT_EQ(region0(x, y), region0(x, my));
                        // A pixel drawn by the pen must also belong to the brush's region. The
                        // next test relies on this relation when it expects the blue area to be
                        // the region minus the outline.
                        ASSERT_TRUE(!outline0(x, y) || region0(x, y)) << "outline outside the region";
                    }
                // The shape touches all four sides of its box.
                bool left = false, right = false, top = false, bottom = false;
                // The last column and row inside the box are Right - 1 and Bottom - 1. One pixel
                // on each side is enough, as an ellipse may touch its box in a short run.
                for (int y = r.Top; y < r.Bottom; ++y) left |= outline0(r.Left, y), right |= outline0(r.Right - 1, y);
                for (int x = r.Left; x < r.Right; ++x) top |= outline0(x, r.Top), bottom |= outline0(x, r.Bottom - 1);
                EXPECT_TRUE(left && right && top && bottom);
                EXPECT_EQ(Components8(outline0), 1);
                // The region is closed by the outline: nothing of it is reachable from outside.
                const Mask outside = OutsideOf(outline0);
                for (int y = 0; y < H; ++y)
                    for (int x = 0; x < W; ++x) ASSERT_FALSE(region0(x, y) && outside(x, y)) << x << "," << y;
                // A rectangle without a pen must fill its box to the last row and column, so no
                // strip is left free where the pen would have run. Boxes with a side below 3 are
                // left out of this count.
                if (w >= 3 && h >= 3 && shape == Shape::Rect) EXPECT_EQ(region0.Count(), w * h);
            }
}

TEST(Canvas, PenAndBrushTogetherSplitTheRegion) {
    for (TPixelFormat f : {pf4bit, pf8bit, pf16bit, pf24bit, pf32bit})
        for (Shape shape : {Shape::Rect, Shape::Ellipse, Shape::RoundRect}) {
            const TRect r{2, 3, 19, 15};
            const auto [outline, region] = OutlineAndRegion(shape, r, 2, f, 24, 20);
            auto b = WhiteBitmap(24, 20, f);
            b->Canvas().Pen.Color = clRed;
            b->Canvas().Pen.Width = 2;
            b->Canvas().Brush.Color = clBlue;
            DrawShape(b->Canvas(), shape, r);
            const Mask red = PixelsOf(*b, clRed), blue = PixelsOf(*b, clBlue);
            // Where both tools cover a pixel the pen wins, so red must equal the outline drawn
            // alone, and blue is what remains of the region. Red and blue have to be told apart in
            // the image, which one bit a pixel could not do.
            EXPECT_TRUE(red == outline) << FormatName(f);
            for (int y = 0; y < 20; ++y)
                for (int x = 0; x < 24; ++x) ASSERT_EQ(blue(x, y), region(x, y) && !outline(x, y)) << FormatName(f);
        }
}

TEST(Canvas, LinesLeaveOutTheirEndAndAreEightConnected) {
    const TPoint ends[] = {{10, 0}, {0, 10}, {-10, 0}, {0, -10}, {7, 3}, {3, 7}, {-7, 3}, {-3, -7},
                           {9, -9}, {-9, -9}, {1, 0}, {5, -2}, {-2, 6}, {12, 5}};
    for (const TPoint& d : ends) {
        auto b = WhiteBitmap(30, 30, pf1bit);
        const TPoint a{15, 15}, e{15 + d.X, 15 + d.Y};
        b->Canvas().MoveTo(a.X, a.Y);
        b->Canvas().LineTo(e.X, e.Y);
        const Mask m = NotWhite(*b);
        SCOPED_TRACE(m.Dump());
        EXPECT_TRUE(m(a.X, a.Y));
        EXPECT_FALSE(m(e.X, e.Y));
        // A line has one pixel per step along its longer axis, and the end is left out: for the
        // offset (7, 3) that is 7 pixels, the start included.
        EXPECT_EQ(m.Count(), std::max(std::abs(d.X), std::abs(d.Y)));
        EXPECT_EQ(Components8(m), 1);
        // The pen moves to the end point although that pixel was not drawn. A following LineTo
        // starts there and sets it, so joined segments have no gap and no pixel drawn twice.
        EXPECT_EQ(b->Canvas().PenPos, e);
        // Drawn backwards, the line covers the same run apart from its two ends.
        auto back = WhiteBitmap(30, 30, pf1bit);
        back->Canvas().MoveTo(e.X, e.Y);
        back->Canvas().LineTo(a.X, a.Y);
        // Each direction leaves out its own end, so the missing point is added to both masks
        // before comparing. Equality is required only for horizontal, vertical and exactly
        // diagonal lines; at other slopes the two directions may step sideways at different
        // places.
        Mask both = NotWhite(*back);
        both.Set(a.X, a.Y);
        Mask forward = m;
        forward.Set(e.X, e.Y);
        if (std::abs(d.X) == std::abs(d.Y) || d.X == 0 || d.Y == 0) EXPECT_TRUE(both == forward);
    }
}

TEST(Canvas, ClippedLinesMatchTheUnclippedOnes) {
    const TRect lines[] = {{-50, -30, 80, 60}, {70, -5, -40, 25}, {10, -100, 12, 100}, {-3, 7, 50, 8}};
    for (const TRect& l : lines) {
        auto small = WhiteBitmap(20, 20, pf8bit);
        small->Canvas().MoveTo(l.Left, l.Top);
        small->Canvas().LineTo(l.Right, l.Bottom);
        auto big = WhiteBitmap(300, 300, pf8bit);
        // Shifted by 150, each line lies wholly inside the 300 x 300 image and is drawn without
        // clipping. The window from 150 to 169 then corresponds to the small image, so clipping
        // must not change the slope or the places where the line steps.
        big->Canvas().MoveTo(l.Left + 150, l.Top + 150);
        big->Canvas().LineTo(l.Right + 150, l.Bottom + 150);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) ASSERT_EQ(small->Canvas().Pixel(x, y), big->Canvas().Pixel(x + 150, y + 150));
    }
    // A line far longer than the image is drawn without walking its whole length.
    auto b = WhiteBitmap(16, 16, pf24bit);
    // The distance is 4000000000, more than a 32-bit signed integer can hold, so the clipping
    // needs wider arithmetic. Only the 16 pixels of row 5 remain.
    b->Canvas().MoveTo(-2000000000, 5);
    b->Canvas().LineTo(2000000000, 5);
    EXPECT_EQ(PixelsOf(*b, clBlack).Count(), 16);
}

TEST(Canvas, ClosedPolylineSetsEveryPixelOnce) {
    // XOR-ing the figure twice must give back white only when each pixel was set once: draw it
    // into a mask with a pen, then count.
    auto b = WhiteBitmap(20, 20, pf1bit);
    const TPoint square[] = {{2, 2}, {12, 2}, {12, 9}, {2, 9}, {2, 2}};
    b->Canvas().Polyline(square);
    const Mask m = NotWhite(*b);
    // Each side leaves out its end, which the next side then sets as its start: 10 + 7 + 10 + 7 =
    // 34. The first point is repeated at the end of the list, so the last side leads back to a
    // pixel that is already set.
    EXPECT_EQ(m.Count(), 2 * 10 + 2 * 7);
    for (int x = 2; x <= 12; ++x) EXPECT_TRUE(m(x, 2) && m(x, 9));
}

TEST(Canvas, PolygonMarkerTriangleAndAlternateFill) {
    // The marker triangle: apex (x, y + 1), base from x - 3 to x + 3 on row y + 4.
    auto b = WhiteBitmap(12, 8, pf4bit);
    b->Canvas().Brush.Color = clBlack;
    const TPoint tri[] = {{2, 5}, {8, 5}, {5, 2}};
    b->Canvas().Polygon(tri);
    const Mask m = NotWhite(*b);
    Mask expected(12, 8);
    // Row 2 + i covers 5 - i to 5 + i: one pixel at the apex in row 2, and seven from 2 to 8 in
    // row 5, where the base lies.
    for (int i = 0; i <= 3; ++i)
        for (int x = 5 - i; x <= 5 + i; ++x) expected.Set(x, 2 + i);
    EXPECT_TRUE(m == expected) << m.Dump();

    // The same figure without a pen covers the same pixels (vertices are pixel centres).
    auto c = WhiteBitmap(12, 8, pf8bit);
    c->Canvas().Brush.Color = clBlack;
    c->Canvas().Pen.Style = psClear;
    c->Canvas().Polygon(tri);
    EXPECT_TRUE(NotWhite(*c) == expected) << NotWhite(*c).Dump();

    // A five-pointed star: alternate filling leaves its centre empty.
    auto s = WhiteBitmap(41, 41, pf24bit);
    s->Canvas().Brush.Color = clBlack;
    s->Canvas().Pen.Style = psClear;
    const TPoint star[] = {{20, 0}, {32, 38}, {0, 14}, {40, 14}, {8, 38}};
    s->Canvas().Polygon(star);
    const Mask sm = NotWhite(*s);
    // The lines of the star run around the centre twice. An even number of crossings counts as
    // outside, so the middle stays white while the points at (20, 4) and (4, 15) are filled.
    EXPECT_FALSE(sm(20, 22)) << sm.Dump();
    EXPECT_TRUE(sm(20, 4));
    EXPECT_TRUE(sm(4, 15));
    // The vertices are mirror images about x = 20, for instance (32, 38) and (8, 38), so the
    // filled pixels must be too. Rounding edges in one fixed direction would show up here.
    for (int y = 0; y < 41; ++y)
        for (int x = 0; x < 41; ++x) ASSERT_EQ(sm(x, y), sm(40 - x, y)) << sm.Dump();
}

TEST(Canvas, ConvexPolygonsAreClosedByTheirOutline) {
    std::mt19937 rng(7);
    for (int round = 0; round < 40; ++round) {
        // A convex polygon: points on an ellipse at increasing angles.
        std::uniform_real_distribution<double> ang(0, 6.283185307179586);
        // Three to eight corners, depending on the round.
        std::vector<double> angles(3 + round % 6);
        for (double& a : angles) a = ang(rng);
        // Taking the angles in order keeps the polygon convex; unsorted, the edges could cross,
        // and alternate filling would leave holes.
        std::sort(angles.begin(), angles.end());
        std::vector<TPoint> pts;
        // The centre 20 with radii 15 and 12 keeps the points between 5 and 35 across and 8 and 32
        // down, so a free margin surrounds the polygon and the outside search can go round it.
        for (double a : angles) pts.push_back({int(std::lround(20 + 15 * std::cos(a))), int(std::lround(20 + 12 * std::sin(a)))});
        auto outline = WhiteBitmap(41, 41, pf1bit);
        outline->Canvas().Brush.Style = bsClear;
        outline->Canvas().Polygon(pts);
        auto fill = WhiteBitmap(41, 41, pf1bit);
        fill->Canvas().Brush.Color = clBlack;
        fill->Canvas().Pen.Style = psClear;
        fill->Canvas().Polygon(pts);
        const Mask o = NotWhite(*outline), f = NotWhite(*fill);
        const Mask outside = OutsideOf(o);
        // The fill drawn without a pen may not reach a pixel that lies open to the border once the
        // outline is a wall. Otherwise a polygon with both tools would show brush colour outside
        // its pen line.
        for (int y = 0; y < 41; ++y)
            for (int x = 0; x < 41; ++x) ASSERT_FALSE(f(x, y) && outside(x, y)) << f.Dump() << "\n" << o.Dump();
        for (const TPoint& p : pts) EXPECT_TRUE(o(p.X, p.Y) && f(p.X, p.Y));
    }
}

TEST(Canvas, PolyBezierEndsBeforeItsLastPointAndStaysInItsHull) {
    auto b = WhiteBitmap(60, 40, pf8bit);
    // Seven points are a start and two groups of three, so two curves that meet at (50, 30). That
    // joint must be drawn, as the start of the second curve, while the very last point is left out
    // as with LineTo.
    const TPoint pts[] = {{2, 30}, {10, 0}, {40, 0}, {50, 30}, {55, 38}, {58, 38}, {58, 20}};
    b->Canvas().PolyBezier(pts);
    const Mask m = NotWhite(*b);
    EXPECT_TRUE(m(2, 30));
    EXPECT_TRUE(m(50, 30));
    EXPECT_FALSE(m(58, 20));
    EXPECT_EQ(Components8(m), 1);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            if (m(x, y)) EXPECT_TRUE(x >= 2 && x <= 58 && y >= 0 && y <= 38);
    // A straight "curve" is its line.
    auto s = WhiteBitmap(30, 10, pf8bit);
    const TPoint straight[] = {{1, 5}, {8, 5}, {16, 5}, {25, 5}};
    s->Canvas().PolyBezier(straight);
    // From x = 1 to 25 without the end is 24 pixels, the same count as LineTo gives.
    EXPECT_EQ(NotWhite(*s).Count(), 24);
}

TEST(Canvas, PatternBrushIsAnchoredAtTheOrigin) {
    TBitmap pattern(8, 8, pf24bit);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) WriteColor(pattern, x, y, ((x + y) & 1) ? clWhite : (x == 0 ? clBlack : clRed));
    for (TPixelFormat f : {pf4bit, pf8bit, pf24bit, pf32bit}) {
        auto b = WhiteBitmap(30, 30, f);
        b->Canvas().Brush.SetPattern(pattern);
        b->Canvas().FillRect({3, 5, 27, 29});
        b->Canvas().Ellipse(0, 0, 5, 5);
        // The pattern is indexed by image position, not by distance from the rectangle's corner at
        // (3, 5): image pixel (8, 6) must show pattern pixel (0, 6), which is black.
        for (int y = 5; y < 29; ++y)
            for (int x = 3; x < 27; ++x) ASSERT_EQ(b->Canvas().Pixel(x, y), ReadColor(pattern, x % 8, y % 8)) << FormatName(f);
        EXPECT_EQ(b->Canvas().Pixel(2, 2), ReadColor(pattern, 2, 2));
        EXPECT_EQ(b->Canvas().Pixel(2, 5), clWhite);
    }
}

TEST(Canvas, PenAndPixelColourRulesOnOneBit) {
    auto b = WhiteBitmap(8, 2, pf1bit);
    b->Canvas().SetPixel(0, 0, 0xE0E0E0); // nearest: white
    b->Canvas().SetPixel(1, 0, 0x202020); // nearest: black
    b->Canvas().Pen.Color = 0xF0F0F0;     // pens keep white only for exact white
    b->Canvas().MoveTo(2, 0);
    // Covers pixels 2 and 3, as the end at 4 is left out. SetPixel would have turned such a light
    // grey white, but the pen maps it to black.
    b->Canvas().LineTo(4, 0);
    EXPECT_EQ(b->Canvas().Pixel(0, 0), clWhite);
    EXPECT_EQ(b->Canvas().Pixel(1, 0), clBlack);
    EXPECT_EQ(b->Canvas().Pixel(2, 0), clBlack);
    EXPECT_EQ(b->Canvas().Pixel(3, 0), clBlack);
    EXPECT_EQ(b->Canvas().Pixel(-1, 0), ClrInvalid);
    b->Canvas().SetPixel(100, 100, clBlack); // ignored
    // Pens write alpha 0 into 32-bit images.
    TBitmap t(3, 1, pf32bit);
    // Starts with all bytes at 0xFF, alpha included, so the result shows that the pen writes the
    // whole pixel, while pixel 2, the line's end, keeps its old value.
    std::fill(t.Bits(), t.Bits() + t.BitsSize(), uint8_t(0xFF));
    t.Canvas().Pen.Color = clRed;
    t.Canvas().MoveTo(0, 0);
    t.Canvas().LineTo(2, 0);
    EXPECT_EQ(GetStored(t.ScanLine(0), 0, pf32bit), 0x00FF0000u);
    EXPECT_EQ(GetStored(t.ScanLine(0), 2, pf32bit), 0xFFFFFFFFu);
}

TEST(Canvas, CopyModesActOnStoredValues) {
    using Op = std::function<uint32_t(uint32_t, uint32_t)>;
    const struct {
        TCopyMode mode;
        Op op;
    } modes[] = {{cmSrcCopy, [](uint32_t, uint32_t s) { return s; }},
                 {cmSrcAnd, [](uint32_t t, uint32_t s) { return t & s; }},
                 {cmSrcInvert, [](uint32_t t, uint32_t s) { return t ^ s; }}};
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> byte(0, 255);
    // Targets: grey 8-bit (index = grey), 24-bit, 32-bit; sources 24-bit greys and 32-bit pixels.
    for (const auto& m : modes) {
        // Paletted targets with grey ramps (entry k is grey level k * step), 24-bit grey
        // sources: the source's stored value in the target is its level number k.
        for (TPixelFormat f : {pf1bit, pf4bit, pf8bit}) {
            // For 1, 4 and 8 bits there are 2, 16 and 256 levels, with steps of 255, 17 and 1, so
            // the ramps run evenly from black to white. In 4 bits level 5 is the grey 0x555555.
            const int n = 1 << StorageBits(f), step = 255 / (n - 1);
            TBitmap t(16, 4, f);
            std::vector<TColor> ramp;
            for (int k = 0; k < n; ++k) ramp.push_back(TColor(k * step) * 0x010101u);
            t.SetPaletteColors(ramp);
            TBitmap s24(16, 4, pf24bit);
            std::vector<uint32_t> before, level;
            std::uniform_int_distribution<int> pick(0, n - 1);
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 16; ++x) {
                    const int k = pick(rng), v = pick(rng);
                    PutStored(s24.ScanLine(y), x, pf24bit, uint32_t(k * step) * 0x010101u);
                    PutStored(t.ScanLine(y), x, f, uint32_t(v));
                    level.push_back(uint32_t(k));
                    before.push_back(uint32_t(v));
                }
            t.Canvas().CopyMode = m.mode;
            t.Canvas().CopyRect({0, 0, 16, 4}, s24, {0, 0, 16, 4});
            for (int y = 0, i = 0; y < 4; ++y)
                for (int x = 0; x < 16; ++x, ++i)
                    ASSERT_EQ(GetStored(t.ScanLine(y), x, f), m.op(before[size_t(i)], level[size_t(i)]) & uint32_t(n - 1))
                        << "format " << int(f);
        }
        // Direct targets: the source colour's word or bytes.
        const struct {
            TPixelFormat f;
            std::function<uint32_t(uint32_t)> stored;
            uint32_t mask;
        } direct[] = {{pf15bit, [](uint32_t bgr) { return uint32_t(BGRToWord555(bgr)); }, 0xFFFF},
                      {pf16bit, [](uint32_t bgr) { return uint32_t(BGRToWord565(bgr)); }, 0xFFFF},
                      {pf24bit, [](uint32_t bgr) { return bgr; }, 0xFFFFFF}};
        for (const auto& d : direct) {
            TBitmap t(8, 2, d.f), s24(8, 2, pf24bit);
            std::vector<uint32_t> before, src;
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 8; ++x) {
                    // The mask leaves the top bit of a 15-bit word random in the target, so the
                    // expected values cover the full stored word and not just its three channels.
                    const uint32_t v = uint32_t(rng()) & d.mask, c = uint32_t(rng()) & 0xFFFFFF;
                    PutStored(t.ScanLine(y), x, d.f, v);
                    PutStored(s24.ScanLine(y), x, pf24bit, c);
                    before.push_back(v), src.push_back(c);
                }
            t.Canvas().CopyMode = m.mode;
            t.Canvas().CopyRect({0, 0, 8, 2}, s24, {0, 0, 8, 2});
            for (int y = 0, i = 0; y < 2; ++y)
                for (int x = 0; x < 8; ++x, ++i)
                    ASSERT_EQ(GetStored(t.ScanLine(y), x, d.f), m.op(before[size_t(i)], d.stored(src[size_t(i)])))
                        << "format " << int(d.f);
        }

        // 32-bit target: a 32-bit source keeps its alpha byte, a 24-bit one brings alpha 0.
        TBitmap t32(8, 2, pf32bit), s32(8, 2, pf32bit), s24b(8, 2, pf24bit);
        std::vector<uint32_t> tv, sv, s24v;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 8; ++x) {
                uint32_t a = uint32_t(rng()), c = uint32_t(rng()), d = uint32_t(rng()) & 0xFFFFFF;
                PutStored(t32.ScanLine(y), x, pf32bit, a);
                PutStored(s32.ScanLine(y), x, pf32bit, c);
                PutStored(s24b.ScanLine(y), x, pf24bit, d);
                tv.push_back(a), sv.push_back(c), s24v.push_back(d);
            }
        // The clone is taken before the first copy, so both copies start from the same old pixels.
        auto t32b = t32.Clone();
        t32.Canvas().CopyMode = m.mode;
        t32.Canvas().CopyRect({0, 0, 8, 2}, s32, {0, 0, 8, 2});
        t32b->Canvas().CopyMode = m.mode;
        t32b->Canvas().CopyRect({0, 0, 8, 2}, s24b, {0, 0, 8, 2});
        for (int y = 0, i = 0; y < 2; ++y)
            for (int x = 0; x < 8; ++x, ++i) {
                ASSERT_EQ(GetStored(t32.ScanLine(y), x, pf32bit), m.op(tv[size_t(i)], sv[size_t(i)]));
                // The 24-bit value has a zero top byte, so the mode decides the alpha: copy and
                // AND make it 0, and XOR leaves the target's own.
                ASSERT_EQ(GetStored(t32b->ScanLine(y), x, pf32bit), m.op(tv[size_t(i)], s24v[size_t(i)]));
            }
    }
    // A mask (1-bit) ANDed onto a 24-bit image keeps it under white and clears it under black;
    // an image XORed onto a 1-bit target flips its bits where the image is white.
    TBitmap mask(2, 1, pf1bit);
    // Only pixel 1 is set, which reads as white; pixel 0 stays black from the clearing of a new
    // bitmap.
    PutStored(mask.ScanLine(0), 1, pf1bit, 1);
    TBitmap img(2, 1, pf24bit);
    PutStored(img.ScanLine(0), 0, pf24bit, 0x123456);
    PutStored(img.ScanLine(0), 1, pf24bit, 0x654321);
    img.Canvas().CopyMode = cmSrcAnd;
    img.Canvas().CopyRect({0, 0, 2, 1}, mask, {0, 0, 2, 1});
    EXPECT_EQ(GetStored(img.ScanLine(0), 0, pf24bit), 0u);
    EXPECT_EQ(GetStored(img.ScanLine(0), 1, pf24bit), 0x654321u);
}

TEST(Canvas, DrawConvertsColoursAndStretchPicksNearestPixels) {
    TBitmap src(2, 2, pf24bit);
    WriteColor(src, 0, 0, clRed);
    WriteColor(src, 1, 0, clLime);
    WriteColor(src, 0, 1, clBlue);
    WriteColor(src, 1, 1, 0x7F7F7F);
    for (TPixelFormat f : {pf4bit, pf8bit, pf24bit, pf32bit}) {
        auto b = WhiteBitmap(6, 6, f);
        b->Canvas().Draw(1, 1, src);
        EXPECT_EQ(b->Canvas().Pixel(1, 1), clRed) << FormatName(f);
        EXPECT_EQ(b->Canvas().Pixel(2, 1), clLime);
        EXPECT_EQ(b->Canvas().Pixel(1, 2), clBlue);
        EXPECT_EQ(b->Canvas().Pixel(0, 0), clWhite);
        EXPECT_EQ(b->Canvas().Pixel(3, 3), clWhite);
        b->Canvas().StretchDraw({2, 0, 6, 4}, src);
        // Doubling 2 x 2 to 4 x 4 must give blocks of equal pixels, so each one is compared with
        // the top left pixel of its own block: for x = 5 that is 2 + (3 / 2) * 2 = 4.
        for (int y = 0; y < 4; ++y)
            for (int x = 2; x < 6; ++x) EXPECT_EQ(b->Canvas().Pixel(x, y), ReadColor(*b, 2 + ((x - 2) / 2) * 2, (y / 2) * 2));
        // Mirrored.
        b->Canvas().StretchDraw({6, 0, 2, 4}, src);
        EXPECT_EQ(b->Canvas().Pixel(5, 0), clRed);
        EXPECT_EQ(b->Canvas().Pixel(2, 0), clLime);
    }
    // 4 x 1 shrunk to 2 x 1 takes the pixels under the centres: 1 and 3.
    TBitmap row(4, 1, pf24bit);
    for (int x = 0; x < 4; ++x) WriteColor(row, x, 0, TColor(x * 0x40));
    // Each target pixel stands for two source pixels. The centres fall at 1 and 3, so the colours
    // are 1 * 0x40 and 3 * 0x40 = 0xC0, not those of pixels 0 and 2.
    TBitmap two(2, 1, pf24bit);
    two.Canvas().StretchDraw({0, 0, 2, 1}, row);
    EXPECT_EQ(two.Canvas().Pixel(0, 0), TColor(0x40));
    EXPECT_EQ(two.Canvas().Pixel(1, 0), TColor(0xC0));
    // A 32-bit picture drawn onto a 32-bit image keeps its alpha.
    TBitmap a(1, 1, pf32bit), t(1, 1, pf32bit);
    PutStored(a.ScanLine(0), 0, pf32bit, 0x7F112233);
    t.Canvas().Draw(0, 0, a);
    EXPECT_EQ(GetStored(t.ScanLine(0), 0, pf32bit), 0x7F112233u);
    // Copying a bitmap onto itself reads what it held before.
    TBitmap self(4, 1, pf8bit);
    for (int x = 0; x < 4; ++x) PutStored(self.ScanLine(0), x, pf8bit, uint32_t(x + 1));
    // Source and target overlap. The row 1 2 3 4 must become 1 1 2 3; a plain copy from left to
    // right would read what it has just written and give 1 1 1 1.
    self.Canvas().CopyRect({1, 0, 4, 1}, self, {0, 0, 3, 1});
    for (int x = 0; x < 4; ++x) EXPECT_EQ(GetStored(self.ScanLine(0), x, pf8bit), uint32_t(x == 0 ? 1 : x));
}

TEST(Canvas, HalftoneAveragesThenDithers) {
    // 2 x 2 of black and white averaged to one grey pixel.
    TBitmap bw(2, 2, pf24bit);
    WriteColor(bw, 0, 0, clWhite);
    WriteColor(bw, 1, 1, clWhite);
    TBitmap one(1, 1, pf24bit);
    one.Canvas().StretchHalftone({0, 0, 1, 1}, bw, {0, 0, 2, 2});
    // Two white and two black pixels average to 127.5 per channel, which is rounded up to 128, or
    // 0x80.
    EXPECT_EQ(one.Canvas().Pixel(0, 0), TColor(0x808080));
    // Mid grey onto 1 bit: half of every 8 x 8 tile white.
    TBitmap grey(16, 16, pf24bit);
    grey.Canvas().Brush.Color = 0x808080;
    grey.Canvas().FillRect({0, 0, 16, 16});
    TBitmap mono(16, 16, pf1bit);
    mono.Canvas().StretchHalftone({0, 0, 16, 16}, grey, {0, 0, 16, 16});
    for (int ty = 0; ty < 2; ++ty)
        for (int tx = 0; tx < 2; ++tx) {
            int white = 0;
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) white += mono.Canvas().Pixel(tx * 8 + x, ty * 8 + y) == clWhite;
            // Grey 128 is about half of 255, so 32 of the 64 positions turn white. The count is
            // taken per tile, which shows that the thresholds repeat every 8 pixels in both
            // directions.
            EXPECT_EQ(white, 32);
        }
    // Black stays black and white stays white whatever the threshold.
    TBitmap white(8, 8, pf24bit);
    white.Canvas().FillRect({0, 0, 8, 8});
    TBitmap m8(8, 8, pf8bit);
    m8.Canvas().StretchHalftone({0, 0, 8, 8}, white, {0, 0, 8, 8});
    EXPECT_EQ(PixelsOf(m8, clWhite).Count(), 64);
}

TEST(Canvas, TextIsDrawnInsideItsExtentAlikeOnEveryPaletteDepth) {
    // Qt's font classes need a QGuiApplication, so this comes before text is first measured.
    glint::test::EnsureGuiApp();
    TBitmap probe(1, 1, pf24bit);
    const TSize e1 = probe.Canvas().TextExtent("Hg");
    const TSize e2 = probe.Canvas().TextExtent("Hg Hg Hg");
    EXPECT_GT(e1.cx, 0);
    EXPECT_GT(e1.cy, 0);
    EXPECT_GT(e2.cx, e1.cx);
    EXPECT_EQ(e1.cy, e2.cy);
    // Holds the pixels of the first format, which the later ones must repeat. Glyph edges in
    // intermediate shades would break this, since one bit and sixteen colours would round them
    // differently.
    std::optional<Mask> first;
    for (TPixelFormat f : {pf1bit, pf4bit, pf8bit, pf16bit}) {
        auto b = WhiteBitmap(60, 30, f);
        b->Canvas().Brush.Style = bsClear;
        b->Canvas().TextOut(5, 4, "Hg");
        const Mask m = NotWhite(*b);
        EXPECT_GT(m.Count(), 10);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 60; ++x)
                if (m(x, y)) ASSERT_TRUE(x >= 5 && x < 5 + e1.cx && y >= 4 && y < 4 + e1.cy);
        if (!first) first = m;
        else EXPECT_TRUE(*first == m) << FormatName(f);
        // The pen position moves right by the width of the text and keeps its height, so a second
        // string can follow directly.
        EXPECT_EQ(b->Canvas().PenPos, (TPoint{5 + e1.cx, 4}));
    }
    // A solid brush paints the text box.
    auto b = WhiteBitmap(60, 30, pf24bit);
    b->Canvas().Brush.Color = clYellow;
    b->Canvas().Font.Color = clBlue;
    b->Canvas().TextOut(0, 0, "Hg");
    // The box ends before column cx: the last column inside has the brush colour, and the next one
    // is untouched.
    EXPECT_EQ(b->Canvas().Pixel(e1.cx - 1, 0), clYellow);
    EXPECT_EQ(b->Canvas().Pixel(e1.cx, 0), clWhite);
}

TEST(Canvas, ExtremeCoordinatesAreClippedCheaply) {
    // Shapes, lines and copies far larger than the image touch only the image's pixels, without
    // overflow or a walk over their whole extent.
    const int lo = INT32_MIN + 2, hi = INT32_MAX - 2;
    auto b = WhiteBitmap(32, 32, pf8bit);
    TCanvas& c = b->Canvas();
    c.Brush.Color = clBlue;
    c.Ellipse(lo, lo, hi, hi);
    EXPECT_EQ(c.Pixel(16, 16), clBlue);
    c.RoundRect(lo, lo, hi, hi, hi, hi);
    c.Rectangle(lo, lo, hi, hi);
    const TPoint tri[] = {{lo, lo}, {hi, 0}, {0, hi}};
    c.Polygon(tri);
    c.MoveTo(lo, lo);
    c.LineTo(hi, hi);
    const TPoint curve[] = {{lo, 0}, {0, lo}, {hi, 0}, {0, hi}};
    c.PolyBezier(curve);
    // The pen keeps this width for the next line and ellipse, so a tiny figure spreads over the
    // whole image and the limits on the pen are tested apart from those on the coordinates.
    c.Pen.Width = INT32_MAX;
    c.MoveTo(0, 0);
    c.LineTo(5, 5);
    c.Ellipse(0, 0, 10, 10);
    TBitmap src(4, 4, pf24bit);
    c.StretchDraw({lo, lo, hi, hi}, src);
    // src was never drawn on and is therefore black, and stretched over the full range it covers
    // the image.
    EXPECT_EQ(c.Pixel(16, 16), clBlack);
    c.CopyRect({0, 0, 32, 32}, src, {lo, lo, hi, hi});
    // The source rectangle reaches far beyond the 4 x 4 picture, so averaging has to be limited to
    // the part that exists. The call after it turns this round, with a huge target and a small
    // source.
    c.StretchHalftone({0, 0, 32, 32}, src, {-1000000, -1000000, 1000000, 1000000});
    c.StretchHalftone({lo, lo, hi, hi}, src, {0, 0, 4, 4});
    glint::test::EnsureGuiApp();
    c.TextOut(hi, hi, "far away");
    c.TextOut(-100000, 10, QString(2000, QChar('W')));
}
