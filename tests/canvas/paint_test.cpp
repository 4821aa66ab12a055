// How the tools' pixels are combined and stored: the compose rule with coverage, Paint Over and
// the locks; the pixel patterns of strokes and coverage bitmaps; masked targets; the gradient.
#include "canvas/model/pixelcanvas.h"

#include "graphics/bitmapops.h"
#include "graphics/bitmapops_collect.h"
#include "iconformats/icon.h"
#include "platform/colormatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace glint {
namespace {

TEST(ToolPixels, ComposeToolPixel)
{
    enum Lock { None, RGB, Alpha };
    struct Case {
        int coverage; // -1: none
        uint32_t color, old;
        bool paintOver, gradient;
        Lock lock;
        uint32_t result;
    };
    const uint32_t old = 0x80112233u;
    // With RGB locked the old colour stays and the new alpha is taken: coverage 128 of alpha 255
    // gives 0x80112233. With alpha locked it is the reverse, 0x80445566. Paint Over scales the
    // alpha by the coverage first and then blends, so its two rows share one result.
    const Case cases[] = {
        {-1, 0xFF445566u, old, false, false, None, 0xFF445566u},
        {128, 0xFF445566u, old, false, false, None, 0x80445566u}, // replaced at partial alpha, not mixed
        {0, 0xFF445566u, old, false, false, None, 0x00445566u},
        {255, 0x80445566u, old, false, false, None, 0x80445566u},
        {128, 0x80445566u, old, false, false, None, 0x40445566u}, // 128 * 128 / 255 = 64
        {-1, 0x00445566u, old, false, false, None, 0x00445566u},  // transparent without coverage replaces
        {128, 0x00445566u, old, false, false, None, 0x3F112233u}, // erases by coverage: 128 * 127 / 255
        {255, 0x00445566u, old, false, false, None, 0x00112233u},
        {0, 0x00445566u, old, false, false, None, old},
        {128, 0x00445566u, old, false, true, None, 0x00445566u},  // a gradient end is a colour
        {-1, 0x80445566u, 0xFF112233u, true, false, None, BlendPixelOver(0x80445566u, 0xFF112233u)},
        {128, 0xFF445566u, 0xFF112233u, true, false, None, BlendPixelOver(0x80445566u, 0xFF112233u)},
        {-1, 0xFF445566u, 0x00112233u, false, false, RGB, 0x00112233u},
        {-1, 0xFF445566u, old, false, false, RGB, 0xFF112233u},
        {128, 0xFF445566u, old, false, false, RGB, 0x80112233u},
        {-1, 0xFF445566u, old, false, false, Alpha, 0x80445566u},
        {-1, 0xFF445566u, 0x00000000u, false, false, Alpha, 0x00445566u},
    };
    TPixelCanvas box;
    for (const Case& c : cases) {
        // One box serves the whole table, so every row sets these four switches and nothing
        // carries over from the row before.
        box.ToolSettings().PaintOver = c.paintOver;
        box.ToolSettings().UseGradient = c.gradient;
        box.ToolSettings().LockRGB = c.lock == RGB;
        box.ToolSettings().LockAlpha = c.lock == Alpha;
        EXPECT_EQ(ComposeToolPixel(box, c.coverage, c.color, c.old), c.result)
            << std::hex << c.coverage << " " << c.color << " " << c.old << " over " << c.paintOver << " lock " << c.lock;
    }
    // If BlendPixelOver merely returned its first argument, the two Paint Over rows would pass
    // without mixing, since they take their expected values from it.
    EXPECT_NE(BlendPixelOver(0x80445566u, 0xFF112233u), 0x80445566u); // the Paint Over rows mix
}

// A stroke's pixels come out as the compose rule gives each one, whatever the settings, and a
// pixel left fully transparent is white in the mask.
TEST(ToolPixels, StrokePixelsTakeTheComposeRule)
{
    // The settings of one stroke; coverage says whether the stroke passes a coverage list at all.
    struct Case {
        bool coverage, paintOver, lockRGB, lockAlpha;
        uint8_t alpha;
    };
    const Case cases[] = {
        {false, false, false, false, 200}, {false, true, false, false, 200}, {false, false, true, false, 200},
        {false, false, false, true, 200},  {true, false, false, false, 200}, {true, true, false, false, 200},
        {false, false, false, false, 0},   {true, false, false, false, 0},
    };
    // One old pixel for each x: half transparent, empty and opaque. covers is matched to them by
    // the same index.
    const uint32_t olds[] = {0x80112233u, 0x00000000u, 0xFF445566u};
    const uint8_t covers[] = {255, 128, 0};
    for (const Case& c : cases) {
        TPixelCanvas box;
        box.ToolSettings().PaintOver = c.paintOver;
        box.ToolSettings().LockRGB = c.lockRGB;
        box.ToolSettings().LockAlpha = c.lockAlpha;
        TBitmap target(3, 1, pf32bit), mask(3, 1, pf1bit);
        TListPoint points;
        TListByte coverage;
        for (int x = 0; x < 3; ++x) {
            SetPixel32(target, x, 0, olds[x]);
            points.AddXY(x, 0);
            // The coverage list runs parallel to the points, one byte per point. Left empty, it
            // means a stroke without coverage, which the compose rule knows as -1.
            if (c.coverage)
                coverage.Add(covers[x]);
        }
        PaintStrokePixels(box, points, coverage, target, &mask, {0, 0, 0, 0}, {0, 0, 2, 0}, clRed, clBlack, c.alpha,
                          255, 0);
        // clRed is 0x0000FF as a TColor, but a stored pixel has red in the third byte and alpha on
        // top: alpha 200 gives 0xC8FF0000.
        const uint32_t colour = uint32_t(c.alpha) << 24 | 0xFF0000u;
        for (int x = 0; x < 3; ++x) {
            // The expected value comes from ComposeToolPixel itself, whose results the table test
            // above fixes as numbers; what is tested here is that the stroke passes it the right
            // coverage, colour and old pixel.
            const uint32_t want = ComposeToolPixel(box, c.coverage ? covers[x] : -1, colour, olds[x]);
            EXPECT_EQ(GetPixel32(target, x, 0), want) << x << " coverage " << c.coverage << " over " << c.paintOver
                                                      << " locks " << c.lockRGB << c.lockAlpha << " alpha " << int(c.alpha);
            // White stands for a stored value of 0, not for alpha 0 alone. With alpha 0 and no
            // coverage, 0x80112233 becomes 0x00FF0000, and its mask bit is expected black.
            EXPECT_EQ((ReadColor(mask, x, 0) & 0xFFFFFF) != 0, want == 0) << x;
        }
    }
}

// Lists the pixels that differ from the background row by row, so expected lists have to be in
// that order. A pixel painted in the background value itself does not show up.
std::vector<TPoint> PaintedPixels(const TBitmap& b, uint32_t background)
{
    std::vector<TPoint> out;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            if (GetPixel32(b, x, y) != background)
                out.push_back({x, y});
    return out;
}

TEST(ToolPixels, StrokePatternsFollowTheirOrigin)
{
    struct Case {
        int pattern, phase;
        TRect origin;
        std::vector<TPoint> painted; // of the 4 x 2 block
    };
    // Patterns 1, 4 and 5 count from the origin. With the origin at (1, 0) the chequer takes (0,
    // 1), as -1 + 1 is even; with the origin at y = 1 pattern 4 takes row 1 and skips row 0. For
    // pattern 3 a phase of 1 turns the even sums into odd ones.
    const Case cases[] = {
        {0, 0, {0, 0, 0, 0}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}, {1, 1}, {2, 1}, {3, 1}}},
        {2, 0, {0, 0, 0, 0}, {{1, 0}, {3, 0}, {0, 1}, {2, 1}}},             // x + y odd
        {3, 0, {0, 0, 0, 0}, {{0, 0}, {2, 0}, {1, 1}, {3, 1}}},             // x + y even
        {3, 1, {0, 0, 0, 0}, {{1, 0}, {3, 0}, {0, 1}, {2, 1}}},             // the phase shifts it
        {1, 0, {1, 0, 0, 0}, {{1, 0}, {3, 0}, {0, 1}, {2, 1}}},             // chequer from the origin
        {4, 0, {0, 1, 0, 0}, {{0, 1}, {1, 1}, {2, 1}, {3, 1}}},             // rows from the origin
        {5, 0, {1, 0, 0, 0}, {{1, 0}, {3, 0}, {1, 1}, {3, 1}}},             // columns from the origin
    };
    for (const Case& c : cases) {
        TPixelCanvas box;
        box.ToolSettings().PixelPattern = uint8_t(c.pattern);
        TListPoint stroke;
        // The stroke offers all eight pixels of the block, so whatever is missing afterwards was
        // refused by the pattern.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
                stroke.AddXY(x, y);
        TBitmap target(4, 2, pf32bit);
        // The empty list means no coverage, so accepted pixels get the full colour at alpha 255.
        PaintStrokePixels(box, stroke, {}, target, nullptr, c.origin, c.origin, 0x0000FF, ColorTransparent, 255, 0, c.phase);
        std::vector<TPoint> painted = PaintedPixels(target, 0);
        EXPECT_EQ(painted, c.painted) << "pattern " << c.pattern;
        EXPECT_EQ(GetPixel32(target, painted[0].X, painted[0].Y), 0xFFFF0000u); // red as a pixel
    }
}

TEST(ToolPixels, MaskedTargetsTakeTheColourAndItsMaskBit)
{
    struct Case {
        TColor color;
        TColor pixel; // read back as a colour
        bool maskWhite;
    };
    // Pixel and mask bit together tell the special colours apart: black under a white bit is
    // transparent, white under a white bit is inverted. An ordinary colour comes with a black bit.
    const Case cases[] = {
        {ColorTransparent, clBlack, true},
        {ColorInverted, clWhite, true},
        {clRed, clRed, false},
        {0x0000F0, clRed, false}, // the nearest entry of the 16-colour palette
    };
    for (const Case& c : cases) {
        TPixelCanvas box;
        TBitmap target(2, 1, pf4bit), mask(2, 1, pf1bit);
        mask.SetPaletteColors(std::vector<TColor>{clBlack, clWhite});
        // Gray is none of the expected colours, so a pixel the stroke failed to write is noticed.
        WriteColor(target, 0, 0, clGray);
        // The mask bit starts as the opposite of the expected one, so the stroke has to set it in
        // both directions.
        WriteColor(mask, 0, 0, c.maskWhite ? clBlack : clWhite);
        TListPoint stroke;
        stroke.AddXY(0, 0);
        PaintStrokePixels(box, stroke, {}, target, &mask, {0, 0, 0, 0}, {0, 0, 0, 0}, c.color, clBlack, 255, 255, 0);
        EXPECT_EQ(ReadColor(target, 0, 0) & 0xFFFFFF, c.pixel) << std::hex << c.color;
        EXPECT_EQ((ReadColor(mask, 0, 0) & 0xFFFFFF) != 0, c.maskWhite) << std::hex << c.color;
        EXPECT_EQ(ReadColor(target, 1, 0) & 0xFFFFFF, clBlack); // untouched
    }
    // 32-bit: the mask bit is white exactly when the result is 0; inverted is opaque white.
    TPixelCanvas box;
    TBitmap target(2, 1, pf32bit), mask(2, 1, pf1bit);
    TListPoint stroke;
    stroke.AddXY(0, 0);
    // The alpha passed is 0, yet the inverted colour is stored as opaque white; the alpha argument
    // does not reach it.
    PaintStrokePixels(box, stroke, {}, target, &mask, {0, 0, 0, 0}, {0, 0, 0, 0}, ColorInverted, clBlack, 0, 255, 0);
    EXPECT_EQ(GetPixel32(target, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(ReadColor(mask, 0, 0) & 0xFFFFFF, 0u);
    // Painted over the white of the stroke before, so this also shows that a transparent stroke
    // clears an opaque pixel and turns its mask bit from black to white.
    PaintStrokePixels(box, stroke, {}, target, &mask, {0, 0, 0, 0}, {0, 0, 0, 0}, ColorTransparent, clBlack, 0, 255, 0);
    EXPECT_EQ(GetPixel32(target, 0, 0), 0u);
    EXPECT_EQ(ReadColor(mask, 0, 0) & 0xFFFFFF, 0xFFFFFFu);
}

// A stroke crossing rows back and forth writes each pixel and its mask bit in its own row, whichever
// entry of the mask's table stands for white.
TEST(ToolPixels, StrokesAcrossRowsSetEachMaskBitByTheTable)
{
    struct Case {
        std::vector<TColor> table;
        TPixelFormat format;
    };
    // Both orders of the mask's table are tried, with white as entry 1 and as entry 0, on a target
    // with alpha and on one with a palette.
    const Case cases[] = {
        {{clBlack, clWhite}, pf32bit},
        {{clWhite, clBlack}, pf32bit},
        {{clBlack, clWhite}, pf4bit},
        {{clWhite, clBlack}, pf4bit},
    };
    // The rows run 0, 1, 1, 0, 2. A row pointer kept from the previous point would have to be
    // renewed at every change of y, also when the stroke goes back up.
    const std::vector<TPoint> painted{{0, 0}, {1, 1}, {2, 1}, {1, 0}, {0, 2}};
    for (const Case& c : cases) {
        TPixelCanvas box;
        TBitmap target(3, 3, c.format), mask(3, 3, pf1bit);
        mask.SetPaletteColors(c.table);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x) {
                WriteColor(target, x, y, clGray);
                // Written as a colour, not as a bit, so the mask starts out opaque under either
                // table.
                WriteColor(mask, x, y, clBlack);
            }
        TListPoint stroke;
        for (const TPoint& p : painted)
            stroke.Add(p);
        PaintStrokePixels(box, stroke, {}, target, &mask, {0, 0, 0, 0}, {0, 0, 0, 0}, ColorTransparent, clBlack, 0,
                          255, 0);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x) {
                const bool isPainted = std::find(painted.begin(), painted.end(), TPoint{x, y}) != painted.end();
                // Comparing colours keeps the expectation the same for both tables, although the
                // bit behind white differs. Unpainted neighbours are checked too, since eight mask
                // bits share a byte.
                EXPECT_EQ(ReadColor(mask, x, y) & 0xFFFFFF, isPainted ? clWhite : clBlack)
                    << x << "," << y << " table " << std::hex << c.table[0] << " format " << int(c.format);
                EXPECT_EQ(ReadColor(target, x, y) & 0xFFFFFF, isPainted ? clBlack : clGray)
                    << x << "," << y << " table " << std::hex << c.table[0] << " format " << int(c.format);
            }
    }
}

TEST(ToolPixels, GradientWithATransparentEndFadesWithoutDarkening)
{
    TPixelCanvas box;
    box.ToolSettings().UseGradient = true;
    box.ToolSettings().Gradient.GradientKind = TGradient::gkLinear;
    TBitmap target(16, 1, pf32bit);
    TListPoint stroke;
    for (int x = 0; x < 16; ++x)
        stroke.AddXY(x, 0);
    // The stroke runs along the whole gradient, from opaque red at x = 0 towards the transparent
    // end on the right.
    PaintStrokePixels(box, stroke, {}, target, nullptr, {0, 0, 15, 0}, {0, 0, 16, 1}, clRed, ColorTransparent, 255, 0, 0);
    // The alpha runs from the drawing colour's to the transparent end's; the colour stays red.
    uint32_t most = 0, least = 255;
    for (int x = 0; x < 16; ++x) {
        // The transparent end may lend its alpha but no colour; mixed in as black it would darken
        // the red towards the end.
        EXPECT_EQ(GetPixel32(target, x, 0) & 0xFFFFFF, 0xFF0000u) << x;
        most = std::max(most, GetPixel32(target, x, 0) >> 24);
        least = std::min(least, GetPixel32(target, x, 0) >> 24);
    }
    EXPECT_EQ(most, 255u);
    // The last pixel need not reach alpha 0 exactly, so a low bound is enough to show the fade.
    EXPECT_LT(least, 40u);
    // Below 32 bits a special end turns the gradient off.
    TBitmap flat(16, 1, pf24bit);
    PaintStrokePixels(box, stroke, {}, flat, nullptr, {0, 0, 15, 0}, {0, 0, 15, 0}, clRed, ColorTransparent, 255, 0, 0);
    // Pixel 15 lies at the transparent end, where a gradient would show most; it has the plain
    // drawing colour.
    EXPECT_EQ(ReadColor(flat, 15, 0) & 0xFFFFFF, clRed);
}

TEST(ToolPixels, CoverageBitmapBoxPatternsAndOld)
{
    auto coverage = NewGrayBitmap8();
    // The fresh bitmap has to hold zeros, as the first call below expects to paint nothing from
    // it.
    coverage->SetSize(4, 4);
    TPixelCanvas box;
    TBitmap target(6, 6, pf32bit);
    // No ink: nothing painted.
    PaintCoverageBitmap(box, *coverage, target, nullptr, 1, 1, {0, -1, 0, 0}, clRed, clBlack, 255, 255, 0, 0);
    EXPECT_TRUE(PaintedPixels(target, 0).empty());

    // Ink in a 2 x 2 block. Drawn at the offset (1, 1), the coverage at (1, 1) lands on the target
    // pixel (2, 2).
    for (int y = 1; y <= 2; ++y)
        for (int x = 1; x <= 2; ++x)
            coverage->ScanLine(y)[x] = 255;
    coverage->ScanLine(1)[1] = 128;
    box.ToolSettings().PixelPattern = 3; // x + y + phases even
    PaintCoverageBitmap(box, *coverage, target, nullptr, 1, 1, {0, -1, 0, 0}, clRed, clBlack, 255, 255, 0, 0);
    // Of the four inked pixels (2, 2) and (3, 3) have the even sums 4 and 6 and are painted; (3,
    // 2) and (2, 3) add up to 5 and are refused.
    EXPECT_EQ(PaintedPixels(target, 0), (std::vector<TPoint>{{2, 2}, {3, 3}}));
    EXPECT_EQ(GetPixel32(target, 2, 2), 0x80FF0000u); // coverage 128, replaced
    EXPECT_EQ(coverage->ScanLine(1)[2], 255);           // 32-bit keeps refused coverage

    // 24-bit: refused pixels lose their coverage, the rest take the colour whole.
    TBitmap flat(6, 6, pf24bit);
    // This call changes the coverage bitmap, so it has to come after the 32-bit checks. Pixel (2,
    // 2) has coverage 128 and still becomes full red, as 24 bits have no alpha to hold a half.
    PaintCoverageBitmap(box, *coverage, flat, nullptr, 1, 1, {0, -1, 0, 0}, clRed, clBlack, 255, 255, 0, 0);
    EXPECT_EQ(ReadColor(flat, 2, 2) & 0xFFFFFF, clRed);
    EXPECT_EQ(ReadColor(flat, 3, 2) & 0xFFFFFF, clBlack);
    EXPECT_EQ(coverage->ScanLine(1)[2], 0);
    EXPECT_EQ(coverage->ScanLine(1)[1], 128);

}

// A preview buffer is painted with the image's own pixel below each preview pixel as the old
// pixel (at the phase offset) while a tool is active; the text tool (mode 0) paints over nothing.
TEST(ToolPixels, CoverageOldPixelComesFromTheImage)
{
    TIcon icon;
    TBitmap blue;
    SetupBitmap32Filled(blue, 6, 6, 0xFF0000FFu);
    icon.Images().AddBitmap(blue, nullptr, 0);
    auto coverage = NewGrayBitmap8();
    coverage->SetSize(1, 1);
    coverage->ScanLine(0)[0] = 255;
    for (int mode : {1, 0}) {
        TPixelCanvas box;
        box.SetIconImage(icon.Images().Get(0));
        box.SetMode(TToolMode(mode));
        // Without Paint Over the colour would replace the old pixel, and it would not show where
        // that pixel came from.
        box.ToolSettings().PaintOver = true;
        TBitmap preview(1, 1, pf32bit);
        // The phases 2 and 3 place the single preview pixel over the image pixel (2, 3).
        PaintCoverageBitmap(box, *coverage, preview, nullptr, 0, 0, {0, 0, 0, 0}, clRed, clBlack, 128, 255, 2, 3);
        // The preview itself is empty. Mode 1 gives half-transparent red blended over the image's
        // blue; in mode 0 the red is stored unmixed as 0x80FF0000.
        EXPECT_EQ(GetPixel32(preview, 0, 0), mode ? BlendPixelOver(0x80FF0000u, 0xFF0000FFu) : 0x80FF0000u) << mode;
    }
}

TEST(ToolPixels, SinglePixel)
{
    struct Case {
        int pattern, phase;
        bool lockRGB, lockAlpha;
        uint32_t old, result;
    };
    // Alpha 200 is 0xC8. A locked colour keeps 112233 and takes that alpha; a locked alpha keeps
    // 0x80 and takes red. A pixel of 0 stays 0 under either lock, whereas ComposeToolPixel with
    // alpha locked puts the new colour under alpha 0.
    const Case cases[] = {
        {0, 0, false, false, 0x80112233u, 0xC8FF0000u},
        {1, 0, false, false, 0x80112233u, 0xC8FF0000u}, // only the chequerboards are tested
        {2, 0, false, false, 0x80112233u, 0x80112233u}, // (1, 1): x + y even is refused
        {2, 1, false, false, 0x80112233u, 0xC8FF0000u},
        {0, 0, true, false, 0x80112233u, 0xC8112233u},
        {0, 0, true, false, 0u, 0u},
        {0, 0, false, true, 0x80112233u, 0x80FF0000u},
        {0, 0, false, true, 0u, 0u},
    };
    for (const Case& c : cases) {
        TPixelCanvas box;
        box.ToolSettings().PixelPattern = uint8_t(c.pattern);
        box.ToolSettings().LockRGB = c.lockRGB;
        box.ToolSettings().LockAlpha = c.lockAlpha;
        auto coverage = NewGrayBitmap8();
        coverage->SetSize(1, 1);
        TBitmap target(3, 3, pf32bit), mask(3, 3, pf1bit);
        SetPixel32(target, 1, 1, c.old);
        // The rectangle holds the one pixel (1, 1). Pattern 2 wants an odd sum: 1 + 1 is refused,
        // and a phase of 1 makes it 3.
        PaintSinglePixel(box, *coverage, target, &mask, {1, 1, 2, 2}, clRed, 200, c.phase);
        EXPECT_EQ(GetPixel32(target, 1, 1), c.result) << c.pattern << " " << c.lockRGB << c.lockAlpha;
        EXPECT_EQ((ReadColor(mask, 1, 1) & 0xFFFFFF) != 0, c.result == 0);
        // The test does not fill the coverage pixel; the call sets it to 255, even in the row
        // where the pattern refuses the target pixel.
        EXPECT_EQ(coverage->ScanLine(0)[0], 255);
    }
}

} // namespace
} // namespace glint
