#include "iconformats/gradients.h"
#include "platform/colormatch.h"
#include "platform/exception.h"
#include "platform/bitmap.h"
#include <gtest/gtest.h>
#include <functional>
#include <numbers>

using namespace glint;

namespace {

constexpr double Pi = std::numbers::pi;

uint32_t Grey(int v) { return uint32_t(v) * 0x010101u; }

struct GradientCase {
    const char* name;
    std::function<void(TGradient&)> setup;
    int x, y;
    uint32_t colour;
};

} // namespace

// The default stops are black at 0 and white at 255 over 256 entries, so entry e is grey e and a
// raw value h gives grey round(h x 256), at most 255.
TEST(Gradient, ColourAtByKindAndGeometry) {
    auto linear = [](TGradient& g) {
        g.GradientKind = TGradient::gkLinear;
        g.Rect = TRect{0, 0, 100, 10};
    };
    const GradientCase cases[] = {
        // Mirrored about the centre line x = 50, extent 50.
        {"linear centre", linear, 50, 5, Grey(0)},
        {"linear left edge", linear, 0, 5, Grey(255)},
        {"linear right edge", linear, 100, 3, Grey(255)},
        {"linear quarter", linear, 25, 0, Grey(128)},
        {"linear mirrored quarter", linear, 75, 9, Grey(128)},
        {"linear near edge", linear, 99, 5, Grey(251)}, // 49/50 x 256 = 250.9
        // Offset -500 puts the centre on the left edge: black to white across, extent 100.
        {"offset left", [&](TGradient& g) { linear(g); g.CenterOffset = {-500, 0}; }, 0, 5, Grey(0)},
        {"offset middle", [&](TGradient& g) { linear(g); g.CenterOffset = {-500, 0}; }, 50, 5, Grey(128)},
        {"offset right", [&](TGradient& g) { linear(g); g.CenterOffset = {-500, 0}; }, 100, 5, Grey(255)},
        // Vertical angle measures |y - centre y| (extent 5).
        {"linear 90", [&](TGradient& g) { linear(g); g.Angle = 9000; }, 80, 1, Grey(205)}, // 4/5 x 256 = 204.8
        {"curve square", [&](TGradient& g) { linear(g); g.CurveKind = TGradient::gcSquare; }, 25, 5, Grey(64)},
        {"curve root", [&](TGradient& g) { linear(g); g.CurveKind = TGradient::gcSquareRoot; }, 38, 5, Grey(125)},
        // 45 degrees on (0, 0, 10, 10): distance from the falling diagonal through (5, 5), extent 10/sqrt 2.
        {"linear 45 on axis", [](TGradient& g) { g.GradientKind = 1; g.Rect = {0, 0, 10, 10}; g.Angle = 4500; }, 10, 0,
         Grey(0)},
        {"linear 45 corner", [](TGradient& g) { g.GradientKind = 1; g.Rect = {0, 0, 10, 10}; g.Angle = 4500; }, 0, 0,
         Grey(255)},
        {"linear 45 between", [](TGradient& g) { g.GradientKind = 1; g.Rect = {0, 0, 10, 10}; g.Angle = 4500; }, 3, 4,
         Grey(77)}, // |(-2) + (-1)| / sqrt 2 / (10 / sqrt 2) = 0.3
        // Radial on (0, 0, 20, 10): extent hypot(10, 5).
        {"radial centre", [](TGradient& g) { g.GradientKind = 2; g.Rect = {0, 0, 20, 10}; }, 10, 5, Grey(0)},
        {"radial corner", [](TGradient& g) { g.GradientKind = 2; g.Rect = {0, 0, 20, 10}; }, 0, 0, Grey(255)},
        {"radial far corner", [](TGradient& g) { g.GradientKind = 2; g.Rect = {0, 0, 20, 10}; }, 20, 10, Grey(255)},
        {"radial inside", [](TGradient& g) { g.GradientKind = 2; g.Rect = {0, 0, 20, 10}; }, 19, 9, Grey(226)},
        // Square on (0, 0, 20, 20): the larger of |dx| and |dy| over 10.
        {"square side", [](TGradient& g) { g.GradientKind = 3; g.Rect = {0, 0, 20, 20}; }, 14, 12, Grey(102)},
        {"square top", [](TGradient& g) { g.GradientKind = 3; g.Rect = {0, 0, 20, 20}; }, 12, 17, Grey(179)},
        // Conical at angle 0: the angle seen from the centre over pi, 0 to the right, 1 to the left.
        {"conical right", [](TGradient& g) { g.GradientKind = 4; g.Rect = {0, 0, 20, 20}; }, 18, 10, Grey(0)},
        {"conical below", [](TGradient& g) { g.GradientKind = 4; g.Rect = {0, 0, 20, 20}; }, 10, 15, Grey(128)},
        {"conical left", [](TGradient& g) { g.GradientKind = 4; g.Rect = {0, 0, 20, 20}; }, 2, 10, Grey(255)},
        // Any other kind paints the first stop's colour.
        {"kind 0", [](TGradient& g) {
             g.Rect = {0, 0, 20, 20};
             g.Colors.SetItem(0, 0x0000FF);
             g.Colors.SetItem(1, 0xFF0000);
         }, 17, 3, 0x0000FF},
        // Two stops at one position: the upper one's colour, never a division by zero.
        {"stops at one position", [](TGradient& g) {
             g.Rect = {0, 0, 20, 20};
             g.Colors.Insert(1, 0x0000FF);
             g.Positions.Insert(1, 0);
         }, 5, 5, 0x0000FF},
    };
    for (const auto& c : cases) {
        TGradient g;
        c.setup(g);
        g.Prepare();
        EXPECT_EQ(g.ColorAt(c.x, c.y), c.colour) << c.name;
    }
}

TEST(Gradient, PrepareBringsTheAngleIntoRangeOnce) {
    const std::pair<int, int> cases[] = {{36000, 0}, {-100, 35900}, {35999, 35999}, {0, 0}, {-36000, 0}};
    for (const auto& [given, prepared] : cases) {
        TGradient g;
        g.Angle = given;
        g.Prepare();
        EXPECT_EQ(g.Angle, prepared) << given;
    }
}

TEST(Gradient, TableCountsFromZero) {
    TGradient small;
    small.TableSize = 0;
    small.Prepare();
    ASSERT_EQ(small.TableSize, 2);
    EXPECT_EQ(small.Table.GetItem(0), 0);
    EXPECT_EQ(small.Table.GetItem(1), 0xFFFFFF);

    // Stops from 50 to 150 over 3 entries: entries are taken at 0, 50 and 100, not 50, 100, 150;
    // the first lies before the first stop and is extrapolated, limited to 0.
    TGradient g;
    g.TableSize = 3;
    g.Positions.SetItem(0, 50);
    g.Positions.SetItem(1, 150);
    g.Prepare();
    ASSERT_EQ(g.Table.Count(), 3);
    EXPECT_EQ(g.Table.GetItem(0), 0);
    EXPECT_EQ(g.Table.GetItem(1), 0);
    EXPECT_EQ(g.Table.GetItem(2), 0x808080);
}

TEST(Gradient, ReverseMirrorsStops) {
    TGradient g;
    g.Reverse();
    EXPECT_EQ(g.Colors.GetItem(0), 0xFFFFFF);
    EXPECT_EQ(g.Colors.GetItem(1), 0);
    EXPECT_EQ(g.Positions.GetItem(0), 0);
    EXPECT_EQ(g.Positions.GetItem(1), 255);

    TGradient three;
    three.Colors.Insert(1, 0x0000FF);
    three.Positions.Insert(1, 64);
    three.Positions.SetItem(2, 200);
    three.Reverse();
    EXPECT_EQ(three.Colors.GetItem(0), 0xFFFFFF);
    EXPECT_EQ(three.Colors.GetItem(1), 0x0000FF);
    EXPECT_EQ(three.Colors.GetItem(2), 0);
    EXPECT_EQ(three.Positions.GetItem(0), 0);
    EXPECT_EQ(three.Positions.GetItem(1), 136);
    EXPECT_EQ(three.Positions.GetItem(2), 200);
}

TEST(Gradient, CentreOffsetMovesWithinLimitsAndRotates) {
    TGradient g;
    g.CenterOffset = {1500, -1500};
    g.MoveCenterBy(1000, -1000);
    EXPECT_EQ(g.CenterOffset, (TPoint{2000, -2000}));
    g.MoveCenterBy(-5000, 5000);
    EXPECT_EQ(g.CenterOffset, (TPoint{-2000, 2000}));
    g.MoveCenterBy(2100, -2100);
    EXPECT_EQ(g.CenterOffset, (TPoint{100, -100}));

    TGradient r;
    r.CenterOffset = {300, 0};
    r.Angle = 1000;
    r.RotateBy(90);
    EXPECT_EQ(r.CenterOffset, (TPoint{0, 300}));
    EXPECT_EQ(r.Angle, 10000);
    r.RotateBy(-45.004); // rounds to -4500 hundredths
    EXPECT_EQ(r.CenterOffset, (TPoint{212, 212}));
    EXPECT_EQ(r.Angle, 5500);
}

TEST(Gradient, AnglesOnTheAxes) {
    const struct {
        int dx, dy;
        double angle;
    } cases[] = {{-5, 0, -Pi}, {0, 0, Pi / 2}, {0, 7, Pi / 2}, {0, -3, -Pi / 2}, {4, 0, 0}, {2, 2, Pi / 4},
                 {-1, -1, -3 * Pi / 4}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(AngleOfPoint(c.dx, c.dy), c.angle) << c.dx << "," << c.dy;
        EXPECT_DOUBLE_EQ(AngleOfVector(c.dx * 0.5, c.dy * 0.5), c.angle) << c.dx << "," << c.dy;
    }
}

TEST(Gradient, ColorAtFractionOfStops) {
    TListLongint colours, positions;
    for (auto [c, p] : {std::pair{0x000000, 0}, {0x0000BF, 382}, {0xFFFFFF, 765}}) {
        colours.Add(c);
        positions.Add(p);
    }
    const struct {
        double x;
        TColor colour;
    } cases[] = {{0.0, 0x000000},
                 {-1.0, 0x000000},
                 {382 / 765.0, 0x0000BF},
                 {1.0, 0xFFFFFF},
                 {5 / 765.0, 0x000002},   // 191 x 5 / 382 = 2.5, half to even
                 {7 / 765.0, 0x000004},   // 3.5
                 {574 / 765.0, 0x8080DF}}; // 191 + 64 x 192 / 383, 255 x 192 / 383
    for (const auto& c : cases) EXPECT_EQ(GradientColorAt(colours, positions, c.x), c.colour) << c.x;
}

TEST(Gradient, PaintsBitmapsOfEveryKind) {
    TGradient g;
    g.GradientKind = TGradient::gkLinear;
    g.Rect = TRect{0, 0, 100, 10};
    g.Colors.SetItem(0, int32_t(0x80102030));
    g.Colors.SetItem(1, int32_t(0xFFFFFFFF));
    g.Prepare();

    TBitmap b24(100, 10, pf24bit);
    g.PaintBitmap(b24);
    EXPECT_EQ(GetStored(b24.ScanLine(5), 50, pf24bit), 0x302010u);
    EXPECT_EQ(GetStored(b24.ScanLine(0), 0, pf24bit), 0xFFFFFFu);

    TBitmap b32(100, 10, pf32bit);
    g.PaintBitmap32(b32);
    EXPECT_EQ(GetStored(b32.ScanLine(9), 50, pf32bit), 0x80302010u);
    EXPECT_EQ(GetStored(b32.ScanLine(9), 0, pf32bit), 0xFFFFFFFFu);

    // A palette image takes the nearest entries; after matching, the table holds palette colours.
    TBitmap b8(100, 10, pf8bit);
    std::vector<TColor> palette = {0x000000, 0x0000FF, 0xFFFFFF};
    b8.SetPaletteColors(palette);
    g.MatchPalette(b8);
    for (int32_t i = 0; i < g.Table.Count(); ++i) {
        const TColor c = TColor(g.Table.GetItem(i));
        EXPECT_TRUE(c == 0x000000 || c == 0x0000FF || c == 0xFFFFFF) << i << ": " << std::hex << c;
    }
    g.PaintBitmap(b8);
    EXPECT_EQ(GetStored(b8.ScanLine(5), 50, pf8bit), 0u);
    EXPECT_EQ(GetStored(b8.ScanLine(5), 0, pf8bit), 2u);
}

TEST(Gradient, StreamRoundTripSkipsAnUnknownTail) {
    TGradient a;
    a.Name = QStringLiteral("Sunset ü");
    a.Rect = TRect{-3, 4, 50, 60};
    a.CenterOffset = {-250, 1999};
    a.Colors.Insert(1, 0x7F00FF);
    a.Positions.Insert(1, 90);
    a.CurveKind = 2;
    a.Angle = 12345;
    a.GradientKind = 3;
    a.TableSize = 100;

    TMemoryStream s;
    a.SaveToStream(s);
    // A newer writer's extra field inside the record, and data of someone else behind it.
    QByteArray bytes = s.Bytes();
    ASSERT_EQ(uint32_t(bytes.size() - 4), uint32_t(uint8_t(bytes[0]) | uint8_t(bytes[1]) << 8));
    EXPECT_EQ(bytes[4], 0); // version
    const uint32_t longer = uint32_t(bytes.size() - 4 + 6);
    for (int i = 0; i < 4; ++i) bytes[i] = char(longer >> (8 * i));
    bytes.append("\x01\x02\x03\x04\x05\x06", 6);
    bytes.append("TAIL", 4);

    TMemoryStream in(bytes);
    TGradient b;
    b.LoadFromStream(in);
    EXPECT_EQ(in.ReadBytes(4), QByteArray("TAIL"));
    EXPECT_EQ(b.Name, a.Name);
    EXPECT_EQ(b.Rect, a.Rect);
    EXPECT_EQ(b.CenterOffset, a.CenterOffset);
    ASSERT_EQ(b.Colors.Count(), 3);
    EXPECT_EQ(b.Colors.GetItem(1), 0x7F00FF);
    EXPECT_EQ(b.Positions.GetItem(1), 90);
    EXPECT_EQ(b.CurveKind, 2);
    EXPECT_EQ(b.Angle, 12345);
    EXPECT_EQ(b.GradientKind, 3);
    EXPECT_EQ(b.TableSize, 100);

    // A record that claims more than the stream holds is refused.
    QByteArray cut = s.Bytes().left(s.Bytes().size() - 3);
    TMemoryStream shortStream(cut);
    TGradient c;
    EXPECT_THROW(c.LoadFromStream(shortStream), EReadError);

    // AssignGradient copies and prepares.
    TGradient d;
    d.AssignGradient(a);
    EXPECT_EQ(d.Table.Count(), 100);
    EXPECT_EQ(d.Angle, 12345);
    EXPECT_EQ(d.Name, a.Name);
}
