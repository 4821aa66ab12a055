// The freehand tools played as mouse scripts on the canvas fixtures of every depth: which pixels a
// stroke paints, in which stored colour, as one undo step; the preview cells against what the
// commit writes; the soft brush, the airbrush, the replacer and eraser; hover cells.
#include "ToolCanvas.h"
#include "support/CanvasEvents.h"

#include "graphics/bitmapops.h"
#include "platform/exception.h"

#include <gtest/gtest.h>

namespace glint {
namespace {

// Colours each depth stores exactly: palette entries below 16 bits.
TColor Ink(const TBitmap& image)
{
    // The last palette entry serves as ink, so a paletted image can hold it exactly. The mask
    // drops the high byte, leaving a plain colour that compares equal to what is read back.
    return image.PaletteSize() > 0 ? image.PaletteColor(image.PaletteSize() - 1) & 0xFFFFFF : 0x123456;
}
// Colour 0 of the palette, the opposite end from Ink, so the two are different entries in any
// palette of two or more.
TColor Other(const TBitmap& image) { return image.PaletteSize() > 0 ? image.PaletteColor(0) & 0xFFFFFF : 0x654321; }

// What ToolCanvas::At reads back for an opaque colour.
uint64_t Stored(bool deep, TColor c)
{
    // TColor keeps red in its low byte while a deep pixel keeps blue there, so the two outer bytes
    // trade places and full alpha is added. For example 0x123456 becomes 0xFF563412. Below that
    // depth the colour is compared as it is.
    return deep ? 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF) : c;
}

// One row of the stroke table: a script together with the undo step name and the cells it must
// produce. The rows name no colour, since the same row runs on fixtures with different palettes.
struct StrokeCase {
    const char* name;
    const char* script;
    const char* step;
    // Several rectangles may overlap, because Cells gathers them into a set.
    std::vector<TRect> cells; // right and bottom inclusive
    bool inkIsB;              // the script paints colour B
};

// A size 3 brush reaches one cell to each side of its centre, so dragging from (3,5) to (7,5)
// gives columns 2 to 8 and rows 4 to 6. At (0,0) the part outside the image is cut off, which
// leaves 2 x 2 cells. The eraser swaps the buttons: left paints B and right paints A.
const StrokeCase StrokeCases[] = {
    {"pencil click", "mode 4\ndown 3 4\nup 3 4", "Pen", {{3, 4, 3, 4}}, false},
    {"pencil drag", "mode 4\ndown 1 2\nmove 4 2\nmove 6 2\nup 6 2", "Pen", {{1, 2, 6, 2}}, false},
    {"pencil there and back", "mode 4\ndown 2 1\nmove 2 6\nmove 2 1\nup 2 1", "Pen", {{2, 1, 2, 6}}, false},
    {"pencil right button", "mode 4\ndown 3 4 right\nmove 3 6 right\nup 3 6", "Pen", {{3, 4, 3, 6}}, true},
    {"brush click", "mode 5\nbrush 3\ndown 5 5\nup 5 5", "Pen", {{4, 4, 6, 6}}, false},
    {"brush drag", "mode 5\nbrush 3\ndown 3 5\nmove 7 5\nup 7 5", "Pen", {{2, 4, 8, 6}}, false},
    {"brush at the edge", "mode 5\nbrush 3\ndown 0 0\nup 0 0", "Pen", {{0, 0, 1, 1}}, false},
    {"eraser left paints B", "mode 18\nbrush 3\ndown 5 5\nmove 6 5\nup 6 5", "Color replace", {{4, 4, 7, 6}}, true},
    {"eraser right paints A", "mode 18\nbrush 3\ndown 5 5 right\nup 5 5", "Color replace", {{4, 4, 6, 6}}, false},
};

// One image for each of 1, 4, 8, 24 and 32 bits, so both the paletted and the direct colour paths
// are run.
const char* const Fixtures[] = {"folder-music-16-1bit.ico", "folder-music-16-4bit.ico", "folder-32-8bit.ico",
                                "edit-copy-24-24bit.ico", "folder-32-32bit.ico"};

// Runs the table against the fixtures and checks three things in turn: the committed pixels, the
// preview cells, and that a single undo brings the old image back.
TEST(FreehandTools, StrokesPaintTheirPixelsAsOneStep)
{
    for (const char* file : Fixtures)
        for (const StrokeCase& c : StrokeCases) {
            SCOPED_TRACE(std::string(file) + ": " + c.name);
            // A new canvas for each case keeps the undo history empty, so the change count below
            // belongs to this stroke alone.
            ToolCanvas canvas(file);
            const bool deep = canvas.Deep();
            const TColor ink = Ink(canvas.Image()), other = Other(canvas.Image());
            // The ink goes into whichever colour the script is meant to use, and the other slot
            // gets a different colour. A tool that picked the wrong slot would then show up as a
            // wrong pixel.
            canvas.box.SetColorA(c.inkIsB ? other : ink);
            canvas.box.SetColorB(c.inkIsB ? ink : other);
            // Row by row from the top, so pixel (x, y) is found at y * w + x below.
            const std::vector<uint64_t> before = canvas.Pixels();
            canvas.Play(c.script);

            EXPECT_EQ(canvas.history.ChangeCount(), 1);
            EXPECT_EQ(canvas.NewestStep(), QLatin1String(c.step));
            const auto expected = Cells(c.cells);
            const int w = canvas.Image().Width();
            for (int y = 0; y < canvas.Image().Height(); ++y)
                for (int x = 0; x < w; ++x) {
                    // Pixels outside the stroke are compared with their old values as well, so a
                    // stroke that spills over fails just like one that misses a cell.
                    if (expected.count({x, y}))
                        ASSERT_EQ(canvas.At(x, y), Stored(deep, ink)) << x << "," << y;
                    else
                        ASSERT_EQ(canvas.At(x, y), before[size_t(y * w + x)]) << x << "," << y;
                }
            // The preview showed exactly the stroke's cells, in what the commit wrote.
            const auto shown = canvas.ShownCells();
            // Keeps only the positions, for comparing with the expected set; the values are
            // checked in the loop.
            std::set<std::pair<int, int>> shownCells;
            for (const auto& [cell, value] : shown) {
                shownCells.insert(cell);
                // On a deep image the preview value is compared with the stored pixel, alpha
                // included. On the others the preview carries the plain ink colour.
                EXPECT_EQ(value, deep ? canvas.At(cell.first, cell.second) : uint64_t(ink));
            }
            // Only the pen strokes must match cell for cell. For the eraser the loop above checks
            // the values of the shown cells but not which cells they are.
            if (QLatin1String(c.step) == QLatin1String("Pen"))
                EXPECT_EQ(shownCells, expected);

            canvas.history.Undo();
            EXPECT_EQ(canvas.Pixels(), before);
        }
}

// Compares the canvas with what outside programs decode from the written icon, so an error shared
// by the project's own reader and writer cannot hide.
TEST(FreehandTools, EditedIconsReadBackThroughIcotoolAndPillow)
{
    for (const char* file : Fixtures) {
        SCOPED_TRACE(file);
        ToolCanvas canvas(file);
        canvas.box.SetColorA(Ink(canvas.Image()));
        // The eraser's left button paints B, so with B transparent the second stroke cuts a hole.
        // That brings transparency into the comparison as well as colour.
        canvas.box.SetColorB(ColorTransparent);
        canvas.Play("mode 5\nbrush 3\ndown 2 3\nmove 9 7\nup 9 7\nmode 18\ndown 4 10\nmove 12 10\nup 12 10");
        EXPECT_EQ(canvas.history.ChangeCount(), 2);
        canvas.icon.Images().Get(0)->Packed = false;
        EXPECT_EQ(IcotoolPillowRGBA(canvas.icon), CanvasRGBA(canvas.box));
    }
}

// Four ways to touch no pixel: a drag wholly outside the image, a brush of size 0, a size 3 eraser
// whose cells around (40, 40) lie beyond 16 x 16, and a press at (16, 16), one past the last
// pixel. None of them may leave an empty undo step.
TEST(FreehandTools, StrokesThatCollectNothingLeaveNoStep)
{
    for (const char* script : {"mode 4\ndown -5 -5\nmove -9 -2\nup -9 -2", "mode 5\nbrush 0\ndown 3 3\nup 3 3",
                               "mode 18\nbrush 3\ndown 40 40\nup 40 40", "mode 6\ndown 16 16\n"}) {
        SCOPED_TRACE(script);
        ToolCanvas canvas("folder-music-16-4bit.ico");
        const auto before = canvas.Pixels();
        canvas.Play(script);
        EXPECT_EQ(canvas.history.ChangeCount(), 0);
        EXPECT_FALSE(canvas.history.List().CanUndo());
        EXPECT_EQ(canvas.Pixels(), before);
    }
}

// The stroke must remember the pixels it has already collected, however long it grows, because
// with Paint Over a second pass changes the result.
TEST(FreehandTools, APixelCrossedAgainIsPaintedOnce)
{
    // A stroke of well over 1000 pixels that runs back over its first rows: with Paint Over an
    // alpha of 128 composited twice would give 192.
    TBitmap blank;
    SetupBitmap32Filled(blank, 64, 64, 0);
    ToolCanvas canvas(blank);
    canvas.box.ToolSettings().PaintOver = true;
    canvas.box.SetColorA(0x0000FF);
    canvas.box.SetAlphaA(128);
    QString script = QStringLiteral("mode 4\ndown 0 0\n");
    // Runs back and forth: even rows go from 0 to 63 and odd rows from 63 to 0. This fills 24 rows
    // of 64, 1536 pixels, in one unbroken drag.
    for (int y = 0; y < 24; ++y)
        script += QStringLiteral("move %1 %2\nmove %3 %2\n").arg(y % 2 ? 63 : 0).arg(y).arg(y % 2 ? 0 : 63);
    // From (0, 23) the drag returns up column 0, runs along row 0 again and then slants from (63,
    // 0) to (0, 1), crossing painted pixels in both rows.
    script += QStringLiteral("move 0 0\nmove 63 0\nmove 0 1\nup 0 1\n");
    PlayToolScript(*canvas.tools, script);
    EXPECT_EQ(canvas.history.ChangeCount(), 1);
    const uint32_t once = BlendPixelOver(0x80FF0000u, 0); // red at alpha 128 over nothing
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(GetPixel32(canvas.Image(), x, y), once) << x << "," << y;
    // Row 30 lies below the 24 painted rows and must still be empty.
    EXPECT_EQ(GetPixel32(canvas.Image(), 5, 30), 0u);
}

// The pattern's phase must come from the press point and stay the same over the whole drag.
// Restarting it at each mouse move would shift it at the corners.
TEST(FreehandTools, PatternsCountFromWhereTheStrokeBegan)
{
    // Every other pixel from the press point, across three segments of the drag.
    for (int pattern : {1, 2, 4, 5}) {
        SCOPED_TRACE(pattern);
        TBitmap blank;
        SetupBitmap32Filled(blank, 16, 16, 0);
        ToolCanvas canvas(blank);
        canvas.box.SetColorA(0x00FF00);
        canvas.box.ToolSettings().PixelPattern = uint8_t(pattern);
        canvas.Play("mode 4\ndown 2 3\nmove 7 3\nmove 7 9\nmove 12 9\nup 12 9");
        std::set<std::pair<int, int>> expected;
        // The three segments share their corner cells (7, 3) and (7, 9). The set holds these once,
        // giving 6 + 7 + 6 - 2 = 17 cells before the pattern is applied. The offsets passed on are
        // counted from the press at (2, 3).
        for (const auto& cell : Cells({{2, 3, 7, 3}, {7, 3, 7, 9}, {7, 9, 12, 9}}))
            if (PixelPatternAllows(pattern, cell.first, cell.second, cell.first - 2, cell.second - 3, 0))
                expected.insert(cell);
        std::set<std::pair<int, int>> painted, shown;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                if (GetPixel32(canvas.Image(), x, y) != 0)
                    painted.insert({x, y});
        for (const auto& [cell, value] : canvas.ShownCells())
            shown.insert(cell);
        EXPECT_EQ(painted, expected);
        EXPECT_EQ(shown, expected);
        // Guards against a pattern that lets everything through, with which the two checks above
        // would pass without testing anything.
        EXPECT_LT(painted.size(), Cells({{2, 3, 7, 3}, {7, 3, 7, 9}, {7, 9, 12, 9}}).size());
    }
}

// Overlapping soft footprints keep the stronger coverage of a pixel; they neither add up nor let
// the later one win.
TEST(FreehandTools, SoftBrushKeepsTheHighestCoverageOfEachPixel)
{
    TBitmap blank;
    SetupBitmap32Filled(blank, 32, 32, 0);
    ToolCanvas canvas(blank);
    canvas.box.SetColorA(0xFF0000);
    canvas.Play("mode 5\nbrush 0\nsoftbrush 7\ndown 8 10\nmove 12 10\nmove 16 12\nup 16 12");
    EXPECT_EQ(canvas.history.ChangeCount(), 1);
    int partial = 0;
    for (const auto& [cell, value] : canvas.ShownCells()) {
        // The last value shown for a cell is what the commit wrote there.
        const uint32_t pixel = GetPixel32(canvas.Image(), cell.first, cell.second);
        // A cell can be shown several times as its coverage rises, so only its final value can be
        // compared with the image.
        EXPECT_EQ(value, pixel) << cell.first << "," << cell.second;
        // Coverage goes into alpha alone. The colour stays pure blue even at the faint rim, where
        // 0xFF0000 as a TColor is 0x0000FF in the pixel.
        EXPECT_EQ(pixel & 0xFFFFFF, 0x0000FFu);
        partial += (pixel >> 24) > 0 && (pixel >> 24) < 255;
    }
    // Without a partly covered pixel the brush would have acted as a hard one, and the test would
    // say nothing about soft edges.
    EXPECT_GT(partial, 0);
    // Pixels under the brush centre's path are fully covered, also where a later footprint's
    // weaker edge crossed them.
    for (TPoint p : {TPoint{8, 10}, TPoint{10, 10}, TPoint{12, 10}, TPoint{16, 12}})
        EXPECT_EQ(GetPixel32(canvas.Image(), p.X, p.Y) >> 24, 255u) << p.X << "," << p.Y;
    EXPECT_EQ(GetPixel32(canvas.Image(), 0, 0), 0u);
}

// A fixed random source makes the spray predictable. The same number serves for both distances of
// a point, and the four points of a round lie in the four diagonal directions from the press.
TEST(FreehandTools, AirbrushSamplesTwelvePointsAtSizeZero)
{
    struct Case {
        int32_t draw;              // what the random source returns
        std::vector<TPoint> cells; // painted around (8, 8)
    };
    // A draw of 2 gives 2 * 2 + 2 * 2 = 8, inside the squared radius of 16, so four separate
    // pixels appear. A draw of 0 puts the points on the centre, which is painted as one pixel.
    const Case cases[] = {
        {2, {{6, 6}, {10, 6}, {6, 10}, {10, 10}}},
        {3, {}}, // 3 * 3 + 3 * 3 = 18: outside a radius of 4
        {0, {{8, 8}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.draw);
        TBitmap blank;
        SetupBitmap32Filled(blank, 16, 16, 0);
        ToolCanvas canvas(blank);
        canvas.box.SetColorA(0xFF0000);
        int calls = 0;
        canvas.tools->Random = [&](int32_t n) {
            // The bound is the radius, 4, even with the spray size set to 0.
            EXPECT_EQ(n, 4);
            ++calls;
            return c.draw;
        };
        canvas.Play("mode 3\nspray 0\ndown 8 8\nup 8 8");
        // The draws are counted even when the points fall outside the radius, so a rejected point
        // is not drawn again.
        EXPECT_EQ(calls, 24); // three rounds of four points, two draws each
        std::vector<TPoint> painted;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                if (GetPixel32(canvas.Image(), x, y))
                    painted.push_back({x, y});
        // Vectors compare in order. The scan runs row by row, so the cells in the table have to be
        // listed that way too.
        EXPECT_EQ(painted, c.cells);
        EXPECT_EQ(canvas.history.ChangeCount(), c.cells.empty() ? 0 : 1);
        if (!c.cells.empty())
            EXPECT_EQ(canvas.NewestStep(), QStringLiteral("Spray"));
    }
}

// Shift changes the rectangle the gradient is laid over: the batch of sprayed points with it, the
// whole image without it.
TEST(FreehandTools, AirbrushWithAGradientSpansTheSprayWithShift)
{
    for (bool shift : {false, true}) {
        SCOPED_TRACE(shift);
        TBitmap blank;
        SetupBitmap32Filled(blank, 32, 32, 0);
        ToolCanvas canvas(blank);
        canvas.box.SetColorA(0x0000FF);
        canvas.box.SetColorB(0xFF0000);
        canvas.box.SetAlphaB(255);
        // A draw of 2 puts the sprayed pixels at 6 and 10 in both directions, two to each side of
        // the press at 8.
        canvas.tools->Random = [](int32_t) { return 2; };
        canvas.Play(shift ? "mode 3\ngradient linear\ndown 8 8 shift\nup 8 8" : "mode 3\ngradient linear\ndown 8 8\nup 8 8");
        // The batch is (6..10, 6..10). The linear gradient runs symmetrically out from its
        // rectangle's centre line: with Shift the batch's two sides match, over the whole image not.
        const uint32_t left = GetPixel32(canvas.Image(), 6, 6), right = GetPixel32(canvas.Image(), 10, 6);
        // With Shift the centre line runs through column 8, so columns 6 and 10 are equally far
        // from it. Over 32 columns the centre is near 16, and the two distances differ.
        EXPECT_EQ(left == right, shift) << std::hex << left << " " << right;
        // Column 8 has to differ from the edge; otherwise one flat colour would pass for a
        // symmetrical gradient.
        EXPECT_NE(GetPixel32(canvas.Image(), 8, 6), left);
    }
}

// Lays down one line in A and one in B, then sweeps the replacer over both. The left button turns
// A into B and the right button B into A.
TEST(FreehandTools, ReplacerChangesOnlyTheDrawingColour)
{
    struct Case {
        const char* file;
        bool right;
    };
    for (const Case& c : {Case{"folder-music-16-4bit.ico", false}, Case{"folder-music-16-4bit.ico", true},
                          Case{"folder-32-32bit.ico", false}, Case{"folder-32-32bit.ico", true}}) {
        SCOPED_TRACE(std::string(c.file) + (c.right ? " right" : " left"));
        ToolCanvas canvas(c.file);
        const bool deep = canvas.Deep();
        const TColor a = Ink(canvas.Image()), b = deep ? 0x00AA00 : canvas.Image().PaletteColor(2) & 0xFFFFFF;
        canvas.box.SetColorA(a);
        canvas.box.SetColorB(b);
        canvas.Play("mode 4\ndown 2 5\nmove 8 5\nup 8 5"); // a line in A
        canvas.Play("mode 4\ndown 3 6 right\nmove 5 6 right\nup 5 6"); // and one in B
        const std::vector<uint64_t> before = canvas.Pixels();
        // The right button swaps the roles, so the line in the other colour must stay untouched
        // although the brush passes over it.
        const uint64_t from = Stored(deep, c.right ? b : a), to = Stored(deep, c.right ? a : b);
        canvas.Play(c.right ? "mode 2\nbrush 3\ndown 1 5 right\nmove 9 5 right\nup 9 5"
                            : "mode 2\nbrush 3\ndown 1 5\nmove 9 5\nup 9 5");
        EXPECT_EQ(canvas.NewestStep(), QStringLiteral("Color replace"));
        const int w = canvas.Image().Width();
        // Size 3 along row 5 from x = 1 to 9 covers columns 0 to 10 and rows 4 to 6, which
        // includes both prepared lines.
        const auto covered = Cells({{0, 4, 10, 6}});
        int changed = 0;
        for (int y = 0; y < canvas.Image().Height(); ++y)
            for (int x = 0; x < w; ++x) {
                const uint64_t was = before[size_t(y * w + x)];
                // A pixel changes only if it is under the brush and had the searched colour
                // before. Pixels of the fixture that happen to hold that colour count too.
                const uint64_t want = covered.count({x, y}) && was == from ? to : was;
                ASSERT_EQ(canvas.At(x, y), want) << x << "," << y;
                changed += want != was;
            }
        // The shorter line, in B, runs from x = 3 to 5, so three pixels must change at the least.
        // This keeps the test from passing when nothing was replaced.
        EXPECT_GE(changed, 3);
    }
}

// Transparency is matched by alpha alone: a pixel of alpha 0 counts whatever colour is left in it,
// while alpha 1 is already a different colour.
TEST(FreehandTools, TransparentDrawingColourMatchesEveryTransparentPixel)
{
    TBitmap image;
    SetupBitmap32Filled(image, 8, 8, 0xFF808080u);
    SetPixel32(image, 2, 2, 0x00FFFFFFu); // transparent with a colour left in it
    SetPixel32(image, 3, 2, 0);
    SetPixel32(image, 4, 2, 0x01000000u); // not quite transparent
    ToolCanvas canvas(image);
    canvas.box.SetColorA(ColorTransparent);
    canvas.box.SetColorB(0x0000FF);
    // A single row of pixels, from x = 1 to 6, passes over the three special pixels and an opaque
    // grey one.
    canvas.Play("mode 2\nbrush 1\ndown 1 2\nmove 6 2\nup 6 2");
    EXPECT_EQ(GetPixel32(canvas.Image(), 2, 2), 0xFFFF0000u);
    EXPECT_EQ(GetPixel32(canvas.Image(), 3, 2), 0xFFFF0000u);
    EXPECT_EQ(GetPixel32(canvas.Image(), 4, 2), 0x01000000u);
    EXPECT_EQ(GetPixel32(canvas.Image(), 5, 2), 0xFF808080u);
}

// Moving without a button draws a preview cell and restores the one before it. The canvas logs
// both in order, so the counts below include cells that have since been taken away.
TEST(FreehandTools, HoverCellsFollowTheMouse)
{
    ToolCanvas canvas("folder-music-16-4bit.ico");
    const TColor ink = Ink(canvas.Image());
    canvas.box.SetColorA(ink);
    canvas.Play("mode 4\nmove 3 4\nmove 5 4");
    ASSERT_EQ(canvas.shown.size(), 2u);
    EXPECT_EQ(canvas.shown[1], (TPreviewCell{{5, 4}, ink}));
    EXPECT_EQ(canvas.restored, (std::vector<TPoint>{{3, 4}}));
    // Pattern 2 hides cells whose x + y is even: the old cell goes, nothing new is drawn.
    canvas.box.ToolSettings().PixelPattern = 2;
    canvas.Play("move 6 4");
    EXPECT_EQ(canvas.shown.size(), 2u);
    // Besides the old cell (5, 4), the new cell (6, 4) is restored as well: 6 + 4 is even, so it
    // shows the image and not the ink.
    EXPECT_EQ(canvas.restored, (std::vector<TPoint>{{3, 4}, {5, 4}, {6, 4}}));
    EXPECT_EQ(canvas.history.ChangeCount(), 0);
}

// Footprints of neighbouring positions overlap, and only the part no longer covered needs
// restoring.
TEST(FreehandTools, BrushHoverRedrawsOnlyTheCellsLeftBehind)
{
    ToolCanvas canvas("folder-32-32bit.ico");
    canvas.Play("mode 5\nbrush 3\nmove 5 5\nmove 6 5");
    // Two full footprints of nine cells. The second is drawn whole, including the six cells it
    // shares with the first.
    EXPECT_EQ(canvas.shown.size(), 18u);
    // Columns 4 to 6 became 5 to 7, so only column 4 is left behind.
    EXPECT_EQ(canvas.restored, (std::vector<TPoint>{{4, 4}, {4, 5}, {4, 6}}));
    canvas.Play("move 6 5");
    EXPECT_EQ(canvas.shown.size(), 18u); // the same footprint is not drawn again
}

// The replacer's hover shows just the cells it would change, while Shift makes it show the whole
// footprint.
TEST(FreehandTools, ReplaceHoverFollowsTheShiftKey)
{
    ToolCanvas canvas("folder-32-32bit.ico");
    canvas.box.SetColorA(0x123456); // on no pixel of the fixture
    canvas.box.SetColorB(0x654321);
    canvas.Play("mode 2\nbrush 3");
    // Counted from here: choosing the mode repaints too.
    test::CanvasEvents events(canvas.box);
    canvas.Play("move 5 5");
    EXPECT_TRUE(canvas.shown.empty()); // nothing under it has the drawing colour
    // The mouse stays at the same pixel, so the new drawing comes from the change of the Shift key
    // alone.
    canvas.Play("move 5 5 shift");
    EXPECT_EQ(canvas.shown.size(), 9u);
    EXPECT_EQ(events.Repaints, 1);
    // Nine cells for the footprint at (9, 9) on top of the nine already logged. They appear
    // without Shift, though no pixel has the drawing colour.
    canvas.Play("mode 18\nmove 9 9");
    EXPECT_EQ(canvas.shown.size(), 18u); // the Eraser always shows its whole footprint
}

// Tests the two helpers behind the strokes directly: merging a new footprint into the collected
// points, with and without coverage, and thinning points by a pattern.
TEST(FreehandTools, FootprintsMergeAndPatternsFilter)
{
    TListPoint stroke;
    TListByte coverage;
    stroke.AddXY(0, 0);
    stroke.AddXY(1, 0);
    coverage.Add(100);
    coverage.Add(200);
    TStrokeSet held;
    held.Reset(4, 4, true);
    // The second argument is the point's index in the stroke. With it a merge can find the
    // coverage byte to raise when the pixel comes up again.
    held.Insert({0, 0}, 0);
    held.Insert({1, 0}, 1);
    TListPoint more, shown;
    TListByte moreCoverage, shownCoverage;
    for (auto [x, c] : {std::pair{0, 150}, std::pair{1, 50}, std::pair{2, 30}}) {
        more.AddXY(x, 0);
        moreCoverage.Add(uint8_t(c));
    }
    // Three cases at once: pixel 0 rises from 100 to 150, pixel 1 keeps 200 against 50, and pixel
    // 2 is new with 30.
    MergeFootprint(stroke, coverage, held, more, moreCoverage, &shown, &shownCoverage);
    EXPECT_EQ(stroke.Count(), 3);
    EXPECT_EQ((std::vector<int>{coverage.GetItem(0), coverage.GetItem(1), coverage.GetItem(2)}),
              (std::vector<int>{150, 200, 30}));
    // Only what changed is handed on for drawing, the raised pixel and the new one. Pixel 1 kept
    // its value and is left out.
    ASSERT_EQ(shown.Count(), 2);
    EXPECT_EQ(shown.GetItem(0), (TPoint{0, 0}));
    EXPECT_EQ(shownCoverage.GetItem(1), 30);

    // Without coverage a held point is dropped.
    TListPoint plain, none;
    TListByte noCoverage;
    plain.AddXY(5, 5);
    TStrokeSet plainHeld;
    plainHeld.Reset(8, 8, false);
    plainHeld.Insert({5, 5}, 0);
    none.AddXY(5, 5);
    none.AddXY(6, 5);
    none.AddXY(-1, 5); // outside the image: still held once
    none.AddXY(-1, 5);
    // Of the four points (5, 5) is already held and (-1, 5) comes twice, so two are added to the
    // one there. The lists of cells to show are optional and passed as null here.
    MergeFootprint(plain, noCoverage, plainHeld, none, {}, nullptr, nullptr);
    EXPECT_EQ(plain.Count(), 3);
    EXPECT_EQ(noCoverage.Count(), 0);

    // The coverage bytes stay beside their points.
    TListPoint points;
    TListByte bytes;
    for (int y = 0; y < 4; ++y) {
        points.AddXY(0, y);
        bytes.Add(uint8_t(10 + y));
    }
    // The pattern is anchored at (0, 1) and leaves two of the four points. The second is (0, 3),
    // whose byte was 10 + 3 = 13; removing points without their bytes would leave a different
    // value there.
    FilterByPixelPattern(4, points, &bytes, {0, 1}, 0);
    ASSERT_EQ(points.Count(), 2);
    EXPECT_EQ(points.GetItem(1), (TPoint{0, 3}));
    EXPECT_EQ(bytes.GetItem(1), 13);
}

// A stroke set is used again for later strokes, so a mark surviving Reset would make a pixel count
// as held and leave it unpainted.
TEST(FreehandTools, AResetStrokeSetHoldsNothingAtAnySize)
{
    struct Case {
        int width, height, nextWidth, nextHeight;
    };
    // The same size, and other sizes of as many bits.
    const Case cases[] = {{8, 8, 8, 8}, {16, 4, 4, 16}, {64, 64, 32, 128}, {100, 30, 30, 100}, {5, 5, 64, 64}};
    for (const Case& c : cases) {
        TStrokeSet held;
        held.Reset(c.width, c.height, false);
        // Marks a scattered part of the pixels, so the first reset starts from a set that is
        // partly filled.
        for (int y = 0; y < c.height; y += 3)
            for (int x = y % 2; x < c.width; x += 2)
                held.Insert({x, y}, 0);
        // The last pixel is marked explicitly, since the steps of the loops may skip it and the
        // end of the storage is where clearing could fall short.
        held.Insert({c.width - 1, c.height - 1}, 0);
        held.Reset(c.nextWidth, c.nextHeight, false);
        for (int y = 0; y < c.nextHeight; ++y)
            for (int x = 0; x < c.nextWidth; ++x)
                ASSERT_TRUE(held.Insert({x, y}, 0)) << c.width << "x" << c.height << " then " << x << "," << y;
        // Every pixel now held: a second reset must clear all of them.
        held.Reset(c.nextWidth, c.nextHeight, false);
        // Runs backwards, so the last pixels are the first to be asked for after the reset.
        for (int y = c.nextHeight - 1; y >= 0; --y)
            for (int x = c.nextWidth - 1; x >= 0; --x)
                ASSERT_TRUE(held.Insert({x, y}, 0)) << "full, then " << x << "," << y;
    }
}

// Covers unknown commands, missing or out-of-range values and bad names. Each must raise
// EConvertError with the line number in front of the message.
TEST(ToolScripts, MalformedLinesNameTheirLine)
{
    for (const char* script : {"mode 4\nfly 3 3", "color c 123456", "color a 12345", "down 3", "pattern 9",
                               "mode 4\n\ndown 1 1 middle", "gradient diagonal", "width 0"}) {
        ToolCanvas canvas("folder-32-32bit.ico");
        try {
            canvas.Play(script);
            ADD_FAILURE() << script;
        } catch (const EConvertError& e) {
            const int lines = int(QString::fromLatin1(script).count(QLatin1Char('\n'))) + 1;
            EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral("Tool script line %1:").arg(lines)))
                << e.what();
        }
    }
}

// Runs the command line tool on a script and plays the same script here on the same fixture. The
// picture and the icon it writes must both match this canvas.
TEST(ToolScripts, ReplayToolWritesTheEditedIconAndItsPicture)
{
    const char* script = "color a 00c000\nmode 5\nbrush 3\ndown 2 2\nmove 12 9\nup 12 9\nmode 6\ndown 0 15\n";
    QTemporaryDir dir;
    const QString scriptFile = dir.filePath(QStringLiteral("strokes.txt"));
    test::WriteWholeFile(scriptFile, script);
    QByteArray out;
    ASSERT_TRUE(test::RunOracle(QStringLiteral(GLINT_BINARY_DIR "/tools/glint-replay"),
                                {Fixture("folder-music-16-4bit.ico"), scriptFile, QStringLiteral("-o"), dir.path()},
                                "glint-replay", &out));
    // One step for the brush stroke and one for the press in mode 6.
    EXPECT_TRUE(out.contains("2 undo steps")) << out.constData();

    ToolCanvas canvas("folder-music-16-4bit.ico");
    canvas.Play(script);
    const std::vector<uint32_t> expected = CanvasRGBA(canvas.box);
    EXPECT_EQ(PillowRGBA(dir.filePath(QStringLiteral("folder-music-16-4bit.png"))), expected);
    TIcon written;
    ASSERT_TRUE(written.LoadFromFile(dir.filePath(QStringLiteral("folder-music-16-4bit.ico"))));
    // The edited image must keep the 4 bits of the source; a deeper image could show the same
    // pixels and pass the comparison below.
    EXPECT_EQ(written.Images().Get(0)->GetBitsPerPixel(), 4);
    // The written icon goes through a canvas of its own, so both sides are turned into RGBA in the
    // same way.
    TPixelCanvas reread;
    reread.SetIconImage(written.Images().Get(0));
    EXPECT_EQ(CanvasRGBA(reread), expected);
}

// The hot spot belongs to the cursor and not to its pixels, so an edit has to carry it over to the
// written file.
TEST(ToolScripts, ReplayToolKeepsACursorsHotSpot)
{
    QTemporaryDir dir;
    const QString scriptFile = dir.filePath(QStringLiteral("strokes.txt"));
    test::WriteWholeFile(scriptFile, "color a 00c000\nmode 6\ndown 3 3\n");
    ASSERT_TRUE(test::RunOracle(QStringLiteral(GLINT_BINARY_DIR "/tools/glint-replay"),
                                {Fixture("folder-music-16-hotspot.cur"), scriptFile, QStringLiteral("-o"), dir.path()},
                                "glint-replay"));
    // icotool reads what was written: a cursor with the source's hot spot.
    QByteArray listing;
    ASSERT_TRUE(test::RunOracle(QStringLiteral("icotool"),
                                {QStringLiteral("-l"), dir.filePath(QStringLiteral("folder-music-16-hotspot.cur"))},
                                "icoutils", &listing));
    EXPECT_TRUE(listing.contains("--cursor")) << listing.constData();
    // The press at (3, 3) is away from the hot spot at (5, 7), so the values expected here can
    // only come from the source.
    EXPECT_TRUE(listing.contains("--hotspot-x=5 --hotspot-y=7")) << listing.constData();
}

} // namespace
} // namespace glint
