/*
 * Pins the pixel geometry of a colour palette panel and the colour maths of its picker. The layout
 * tests build an input from a colour count, change the settings they need, and compare cell sizes
 * or whole rectangles with exact numbers. The rectangles stack downwards: colour cells, then the
 * wheel and bars in picker views, so a change in cell height moves what lies below. The wheel
 * tests check angle, pixels and marker position against the same convention of hue and radius. No
 * state passes from one test to another.
 */
#include "canvas/model/palettepanel_layout.h"

#include <gtest/gtest.h>

namespace glint {
namespace {

// View, width, height and cell size keep the defaults of TPalLayoutInput. The exact rectangles
// below rest on them, so changing a default shifts the expected numbers.
TPalLayoutInput Input(int count, int fixed = 0)
{
    TPalLayoutInput in;
    in.Count = count;
    in.FixedCount = fixed;
    return in;
}

TEST(PalLayout, CellSizeTable)
{
    struct Case {
        const char* name;
        int count;
        TPalView view;
        int cellSize;
        bool large;
        bool special;
        int width, height;
        int w, h, g;
    };
    // The last three numbers are cell width, cell height and gap; width and height include the
    // gap. With 256 colours in 8 columns there are 32 rows: 300 div 32 = 9, and with the special
    // row (300 - 20) div 32 = 8.
    const Case cases[] = {
        {"1 bit", 2, TPalView::Cells, 10, false, false, 81, 246, 40, 20, 1},
        {"1 bit large", 2, TPalView::Cells, 10, true, false, 81, 246, 56, 20, 1},
        {"4 bit", 16, TPalView::Cells, 10, false, false, 81, 246, 20, 20, 1},
        {"4 bit large", 16, TPalView::Cells, 10, true, false, 81, 246, 28, 20, 1},
        {"37 colours", 37, TPalView::Cells, 10, false, false, 81, 246, 20, 18, 1},
        {"48 colours large", 48, TPalView::Cells, 10, true, false, 81, 246, 30, 18, 1},
        // Above 48 the rows share the height left beside the special-cell row (16 + 4).
        {"256 without special row", 256, TPalView::Cells, 10, false, false, 81, 300, 10, 9, 0},
        {"256 with special row", 256, TPalView::Cells, 10, false, true, 81, 300, 10, 8, 0},
        {"256 large", 256, TPalView::Cells, 10, true, true, 81, 300, 14, 8, 0},
        // Large cells win over another cell size.
        {"large beats cell size 6", 16, TPalView::Cells, 6, true, false, 81, 246, 28, 20, 1},
        {"cell size 6, short", 48, TPalView::Cells, 6, false, false, 81, 246, 6, 6, 1},
        {"cell size 6, long", 49, TPalView::Cells, 6, false, false, 81, 246, 6, 12, 0},
        {"picker narrow", 36, TPalView::TrueColor32, 10, true, false, 90, 246, 20, 15, 1},
        {"picker wide", 36, TPalView::TrueColor24, 10, true, false, 91, 246, 28, 15, 1},
        {"picker long list", 64, TPalView::TrueColor24, 10, false, false, 81, 246, 10, 8, 1},
    };
    for (const Case& c : cases) {
        TPalLayoutInput in = Input(c.count);
        in.View = c.view;
        in.CellSize = c.cellSize;
        in.LargeCells = c.large;
        in.SpecialCellsEnabled = c.special;
        in.Width = c.width;
        in.Height = c.height;
        // Left unset on purpose of the call: PalCellSize has to write all three on every path.
        int w, h, g;
        PalCellSize(in, w, h, g);
        EXPECT_EQ(w, c.w) << c.name;
        EXPECT_EQ(h, c.h) << c.name;
        EXPECT_EQ(g, c.g) << c.name;
    }
}

TEST(PalLayout, FixedAndMainBlocksWithTheOnePixelGap)
{
    // 1-bit: both cells in the fixed block, side by side.
    TPalLayout one = LayoutPalPanel(Input(2, 2));
    ASSERT_EQ(one.Cells.size(), 2u);
    EXPECT_EQ(one.Cells[0], (TRect{1, 2, 40, 21}));
    EXPECT_EQ(one.Cells[1], (TRect{41, 2, 80, 21}));

    // 4-bit: rows of 81 div 20 = 4.
    TPalLayout four = LayoutPalPanel(Input(16));
    EXPECT_EQ(four.Columns, 4);
    // Index 5 is column 1, row 1: left 1 + 20, top 2 + 20. The 20-pixel step includes the gap, so
    // the cell itself spans 19.
    EXPECT_EQ(four.Cells[5], (TRect{21, 22, 40, 41}));
    EXPECT_EQ(four.CellsBottom, 81);

    // Picker: 16 fixed in four rows, the custom colours one pixel below them.
    TPalLayoutInput tc = Input(36, 16);
    tc.View = TPalView::TrueColor24;
    TPalLayout picker = LayoutPalPanel(tc);
    EXPECT_EQ(picker.Cells[15], (TRect{61, 47, 80, 61}));
    // Four rows of 15 from top 2 would put the next row at 62; the extra pixel between the blocks
    // makes it 63.
    EXPECT_EQ(picker.Cells[16], (TRect{1, 63, 20, 77}));
    EXPECT_EQ(picker.CellsBottom, 137);

    // Gapless long palettes: cells touch, one pixel in from the left.
    TPalLayout full = LayoutPalPanel(Input(256));
    EXPECT_EQ(full.Columns, 8);
    EXPECT_EQ(full.Cells[0], (TRect{1, 1, 11, 8}));
    EXPECT_EQ(full.Cells[1], (TRect{11, 1, 21, 8}));
    EXPECT_EQ(full.Cells[8], (TRect{1, 8, 11, 15}));
}

TEST(PalLayout, SpecialCellsBelowTheCells)
{
    TPalLayoutInput in = Input(16);
    in.SpecialCellsEnabled = in.SpecialCellsDrawn = true;
    TPalLayout l = LayoutPalPanel(in);
    // A full row: each special cell is half the panel wide.
    EXPECT_EQ(l.Transparent.Frame, (TRect{1, 83, 40, 102}));
    // Rect reaches one pixel further right than Frame, so it meets the inverted cell at 41 without
    // a dead column.
    EXPECT_EQ(l.Transparent.Rect, (TRect{1, 83, 41, 102}));
    EXPECT_EQ(l.Inverted.Rect, (TRect{41, 83, 80, 102}));
    // A 16-pixel glyph centred in 40 pixels: 1 + (40 - 16) div 2 = 13.
    EXPECT_EQ(l.Transparent.Glyph, (TPoint{13, 85}));
    EXPECT_EQ(l.Inverted.Glyph, (TPoint{53, 85}));

    // Fewer colours than one row: the special cells take the cell width.
    TPalLayoutInput wide = Input(2, 2);
    wide.Width = 200;
    wide.SpecialCellsEnabled = wide.SpecialCellsDrawn = true;
    TPalLayout w = LayoutPalPanel(wide);
    EXPECT_EQ(w.Transparent.Rect, (TRect{1, 23, 41, 42}));
    EXPECT_EQ(w.Inverted.Rect, (TRect{41, 23, 80, 42}));

    // In the 24-bit picker they follow the lightness bar.
    TPalLayoutInput tc = Input(36, 16);
    tc.View = TPalView::TrueColor24;
    tc.SpecialCellsEnabled = tc.SpecialCellsDrawn = true;
    TPalLayout p = LayoutPalPanel(tc);
    EXPECT_EQ(p.Transparent.Frame.Top, p.LightnessRect.Bottom + 2);
    // The channel bars start below the glyphs.
    EXPECT_EQ(p.BarRects[0].Top, p.Transparent.Glyph.Y + 16 + 5 + 3);
}

TEST(PalLayout, PickerAreasOfA32BitImage)
{
    TPalLayoutInput in = Input(36, 16);
    in.View = TPalView::TrueColor32;
    TPalLayout l = LayoutPalPanel(in);
    EXPECT_EQ(l.WheelFrame, (TRect{1, 138, 80, 217}));
    // One pixel inside the frame on each side, which leaves a 77-pixel square, the size the wheel
    // tests use.
    EXPECT_EQ(l.WheelRect, (TRect{2, 139, 79, 216}));
    EXPECT_EQ(l.LightnessRect, (TRect{2, 219, 79, 231}));
    EXPECT_EQ(l.AlphaBarRect, (TRect{2, 234, 79, 246}));
    // The 36 colours are followed by four more cells in one row under the alpha bar. The assertion
    // stops the test before indices 36 and 39 could run past the end.
    ASSERT_EQ(l.Cells.size(), 40u);
    EXPECT_EQ(l.Cells[36], (TRect{1, 248, 20, 263}));
    EXPECT_EQ(l.Cells[39], (TRect{61, 248, 80, 263}));
    EXPECT_EQ(l.AlphaAreaRect, (TRect{2, 234, 79, 262}));
    EXPECT_EQ(l.BarRects[0], (TRect{3, 270, 78, 274}));
    EXPECT_EQ(l.RedBarRect, (TRect{3, 268, 78, 279}));
    // Channel bars repeat every 13 pixels: 270 + 13 = 283, and the blue area starts at 268 + 2 *
    // 13 = 294.
    EXPECT_EQ(l.BarRects[1].Top, 283);
    EXPECT_EQ(l.BlueBarRect.Top, 294);
}

TEST(PalLayout, TwentyFourBitPickerWithoutSpecialCellsKeepsTheBarsBelowTheLightnessBar)
{
    TPalLayoutInput in = Input(36, 16);
    in.View = TPalView::TrueColor24;
    TPalLayout l = LayoutPalPanel(in);
    EXPECT_TRUE(l.AlphaBarRect == (TRect{0, 0, 0, 0}));
    EXPECT_GT(l.RedBarRect.Top, l.LightnessRect.Bottom);
}

// 5 div 20 gives no columns, so the count is held at one and all 16 cells stack vertically.
TEST(PalLayout, NarrowPanelStillHasOneColumn)
{
    TPalLayoutInput in = Input(16);
    in.Width = 5;
    TPalLayout l = LayoutPalPanel(in);
    EXPECT_EQ(l.Columns, 1);
    EXPECT_EQ(l.Cells[15].Top, 1 + 15 * 20 + 1);
}

TEST(PalLayout, FitHeight)
{
    // Of the 500 pixels left, 24 are fixed and the rest is cut to whole steps of 32: 476 div 32 =
    // 14, and 14 * 32 + 24 = 472. A result that would be too small gives way to the default
    // height.
    EXPECT_EQ(PalFitHeight(600, 100), 472);
    EXPECT_EQ(PalFitHeight(200, 100), PalDefaultHeight);
    // The parent just fits one more row.
    EXPECT_EQ(PalFitHeight(124 + 15 * 32, 100), 15 * 32 + 24);
    EXPECT_EQ(PalFitHeight(124 + 15 * 32 - 1, 100), 14 * 32 + 24);
}

TEST(PalWheel, HueRunsClockwiseFromTheTop)
{
    EXPECT_DOUBLE_EQ(PalHueOf(0, -10), 0.0);
    EXPECT_DOUBLE_EQ(PalHueOf(10, 0), 0.25);
    EXPECT_DOUBLE_EQ(PalHueOf(0, 10), -0.5); // half a turn either way
    EXPECT_DOUBLE_EQ(PalHueOf(-10, 0), -0.25);

    // An odd size gives the wheel an exact centre pixel, 38.
    const int S = 77;
    const std::vector<uint8_t> px = PalWheelPixels(S);
    // Pixels are three bytes, blue first, and rows follow each other without padding.
    auto at = [&](int x, int y) {
        const uint8_t* p = px.data() + (size_t(y) * S + size_t(x)) * 3;
        return uint32_t(p[2] << 16 | p[1] << 8 | p[0]); // 0xRRGGBB
    };
    EXPECT_EQ(at(38, 38), 0x808080u); // centre: grey of lightness 0.5
    EXPECT_EQ(at(38, 0), 0xFF0000u);  // top: red
    EXPECT_EQ(at(38, 76), 0x00FFFFu); // bottom: cyan, half round
    // Corners lie outside the circle but are still fully saturated.
    const uint32_t corner = at(76, 0);
    EXPECT_EQ(std::max({corner >> 16, corner >> 8 & 0xFF, corner & 0xFF}), 255u);
    EXPECT_EQ(std::min({corner >> 16, corner >> 8 & 0xFF, corner & 0xFF}), 0u);
}

TEST(PalWheel, MarkerAndRamp)
{
    EXPECT_EQ(PalWheelMarker(0x0000FF, 77), (TPoint{38, 0}));      // red: straight up
    EXPECT_EQ(PalWheelMarker(0x808080, 77), (TPoint{38, 38}));     // grey: centre
    // Colours here hold red in the low byte, unlike the values from at() above. Blue lies two
    // thirds of a turn clockwise at radius 38: x = 38 - 32.9, about 5, and y = 38 + 19 = 57.
    EXPECT_EQ(PalWheelMarker(0xFFFF0000u, 77), (TPoint{5, 57}));   // blue, alpha ignored
    const int w = 75;
    // The ramp runs from 1 to w - 2 = 73, and a position left of it is clamped to 0. Inside, the
    // value is (x - 1) * 255 / 72 rounded, so 72 gives 251.46, hence 251.
    EXPECT_EQ(PalRampValue(0, w), 0);
    EXPECT_EQ(PalRampValue(1, w), 0);
    EXPECT_EQ(PalRampValue(37, w), 128); // 36/72 of 255 = 127.5 -> 128 (even)
    EXPECT_EQ(PalRampValue(73, w), 255);
    EXPECT_EQ(PalRampValue(72, w), 251);
}

} // namespace
} // namespace glint
