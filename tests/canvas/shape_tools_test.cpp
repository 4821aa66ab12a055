// The shape tools played as mouse scripts: small shapes' pixels as ASCII art, the rubber band's
// preview buffers against what the commit writes at its offset, the line, curve and arc gestures,
// the anti-aliased ellipse, the gradient's rectangle and the circle mask.
#include "ToolCanvas.h"

#include "graphics/bitmapops.h"

#include <gtest/gtest.h>

#include <string>

namespace glint {
namespace {

// Plays short mouse scripts on small blank images and compares the pixels, step names and history
// count with what the gestures must leave. Blank makes the image, a ToolCanvas takes the script
// through Play or through Press, Move and Release, and Art or ReadColor reads the result back. The
// preview tests hold on to what is shown while the button is down, then release and demand the
// same pixels from the commit. The list of circle shapes is shared between tests, so those that
// need the platform's ellipse free it first. The two inks differ from white and from black,
// because white stands for untouched paper and a zero buffer pixel for unpainted.
constexpr TColor InkA = 0x2040C0, InkB = 0x30A050;

// A blank 24- or 32-bit image.
std::unique_ptr<TBitmap> Blank(bool deep, int w, int h)
{
    auto b = std::make_unique<TBitmap>();
    if (deep) {
        SetupBitmap32Filled(*b, w, h, 0xFFFFFFFFu);
    } else {
        b->SetPixelFormat(pf24bit);
        b->SetSize(w, h);
        // Rows are filled one by one, 3 * w bytes each, because scan lines may be padded and need
        // not follow each other in memory.
        for (int y = 0; y < h; ++y)
            std::fill_n(b->ScanLine(y), 3 * w, uint8_t(0xFF));
    }
    return b;
}

// The pixels of an area: '.' for white, 'a' for colour A, 'b' for colour B, '?' for others.
std::vector<std::string> Art(ToolCanvas& canvas, int w, int h)
{
    std::vector<std::string> rows;
    for (int y = 0; y < h; ++y) {
        std::string row;
        for (int x = 0; x < w; ++x) {
            // The mask drops the top byte, so 24- and 32-bit images compare alike and a wrong
            // alpha goes unnoticed here.
            const TColor c = ReadColor(canvas.Image(), x, y) & 0xFFFFFF;
            row += c == 0xFFFFFF ? '.' : c == InkA ? 'a' : c == InkB ? 'b' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

struct ArtCase {
    const char* name;
    const char* script;
    std::vector<std::string> art;
};

TEST(ShapeTools, SmallShapesPixelByPixel)
{
    FreeCircleShapes(); // the platform's own ellipse
    // Both corners belong to the shape: a drag from (1, 1) to (5, 4) covers 5 by 4 pixels. With
    // Shift the longer side wins, so (1, 1) to (2, 4), which is 2 by 4, grows to 4 by 4. In the
    // 3-D frame the top and left edges take the pressed button's colour, but the top right and
    // bottom left corners go to the other one.
    const ArtCase cases[] = {
        {"rectangle", "mode 10\ndown 1 1\nmove 4 3\nup 5 4",
         {".......", ".aaaaa.", ".a...a.", ".a...a.", ".aaaaa.", "......."}},
        {"rectangle dragged backwards", "mode 10\ndown 5 4\nup 1 1",
         {".......", ".aaaaa.", ".a...a.", ".a...a.", ".aaaaa.", "......."}},
        {"filled rectangle, right button", "mode 11\ndown 2 1 right\nup 4 2",
         {".......", "..bbb..", "..bbb..", ".......", ".......", "......."}},
        {"square with Shift", "mode 11\ndown 1 1\nup 2 4 shift",
         {".......", ".aaaa..", ".aaaa..", ".aaaa..", ".aaaa..", "......."}},
        {"3-D frame, left button", "mode 16\ndown 1 1\nup 4 3",
         {".......", ".aaab..", ".a..b..", ".bbbb..", ".......", "......."}},
        {"3-D frame, right button", "mode 16\ndown 1 1 right\nup 4 3",
         {".......", ".bbba..", ".b..a..", ".aaaa..", ".......", "......."}},
        {"one pixel", "mode 13\ndown 3 2\nup 3 2", {".......", ".......", "...a...", ".......", ".......", "......."}},
        {"one pixel keeps rows of pattern 4", "pattern 4\nmode 10\ndown 3 3\nup 3 3",
         {".......", ".......", ".......", "...a...", ".......", "......."}},
        {"one pixel refused by pattern 3", "pattern 3\nmode 10\ndown 3 2\nup 3 2",
         {".......", ".......", ".......", ".......", ".......", "......."}},
        {"ellipse", "mode 12\ndown 0 0\nup 6 5",
         {"..aaa..", "aa...aa", "a.....a", "a.....a", "aa...aa", "..aaa.."}},
        {"rounded rectangle", "mode 14\ndown 0 0\nup 6 5",
         {".aaaaa.", "a.....a", "a.....a", "a.....a", "a.....a", ".aaaaa."}},
        {"line", "mode 8\ndown 0 0\nmove 3 1\nup 6 2", {"aa.....", "..aaa..", ".....aa", ".......", ".......", "......."}},
    };
    for (const ArtCase& c : cases) {
        SCOPED_TRACE(c.name);
        ToolCanvas canvas(*Blank(false, 7, 6));
        canvas.box.SetColorA(InkA);
        canvas.box.SetColorB(InkB);
        canvas.Play(c.script);
        EXPECT_EQ(Art(canvas, 7, 6), c.art);
        // One step is expected even from the case whose single pixel the pattern refuses, where
        // the image stays white.
        EXPECT_EQ(canvas.history.ChangeCount(), 1);
    }
}

TEST(ShapeTools, StepNames)
{
    struct Case {
        const char* script;
        const char* step;
    };
    // The smooth ellipse is named "Line" although it is drawn with the ellipse tool, because it is
    // committed as a stroke. The curve's script needs its drag and both clicks, since nothing
    // reaches the history before the last one.
    for (const Case& c : {Case{"mode 10\ndown 1 1\nup 4 4", "Draw"}, Case{"mode 8\ndown 1 1\nup 4 4", "Line"},
                          Case{"mode 19\ndown 5 5\nup 5 5", "Arc"},
                          Case{"antialias 1\nmode 12\ndown 1 1\nup 9 7", "Line"},
                          Case{"mode 9\ndown 1 1\nmove 9 9\nup 9 9\ndown 3 7\nup 3 7\ndown 8 2\nup 8 2", "Curve"}}) {
        SCOPED_TRACE(c.script);
        ToolCanvas canvas(*Blank(true, 16, 16));
        canvas.box.SetColorA(InkA);
        canvas.Play(c.script);
        EXPECT_EQ(canvas.history.ChangeCount(), 1);
        EXPECT_EQ(canvas.NewestStep(), QLatin1String(c.step));
    }
}

TEST(ShapeTools, CurveTakesADragAndTwoClicks)
{
    ToolCanvas canvas(*Blank(false, 16, 16));
    canvas.box.SetColorA(InkA);
    canvas.Play("mode 9\ndown 1 8\nmove 14 8\nup 14 8");
    const TStagedTool* curve = canvas.As<TStagedTool>();
    ASSERT_TRUE(curve);
    // The drag has settled the two ends and two clicks are still due. The four control points are
    // already there, with items 1 and 2 as the ones the clicks place.
    EXPECT_EQ(curve->Stage(), 2);
    EXPECT_EQ(curve->ControlPoints().Count(), 4);
    canvas.Play("move 7 1\ndown 7 1\nup 7 1");
    // Before the second click both control points followed the mouse.
    EXPECT_EQ(curve->ControlPoints().GetItem(1), (TPoint{7, 1}));
    EXPECT_EQ(curve->ControlPoints().GetItem(2), (TPoint{7, 1}));
    canvas.Play("move 9 14");
    // The first click pinned item 1 at (7, 1), so this move carries item 2 alone.
    EXPECT_EQ(curve->ControlPoints().GetItem(1), (TPoint{7, 1}));
    EXPECT_EQ(curve->ControlPoints().GetItem(2), (TPoint{9, 14}));
    EXPECT_EQ(canvas.history.ChangeCount(), 0);
    // The previewed positions are copied before the last click, because the stroke is a reference
    // into the tool and the commit resets the tool. A set also makes the comparison independent of
    // order and of repeated points.
    std::set<std::pair<int, int>> previewed;
    const TListPoint& stroke = curve->Stroke().Pixels;
    for (int32_t i = 0; i < stroke.Count(); ++i)
        previewed.insert({stroke.GetItem(i).X, stroke.GetItem(i).Y});
    canvas.Play("down 9 14\nup 9 14");
    EXPECT_EQ(canvas.history.ChangeCount(), 1);
    EXPECT_EQ(curve->Stage(), 0);
    EXPECT_EQ(curve->ControlPoints().Count(), 0);
    // The last preview showed exactly the committed curve, from one end to the other.
    std::set<std::pair<int, int>> painted;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if ((ReadColor(canvas.Image(), x, y) & 0xFFFFFF) == InkA)
                painted.insert({x, y});
    EXPECT_EQ(painted, previewed);
    EXPECT_TRUE(painted.count({1, 8}));
    EXPECT_TRUE(painted.count({14, 8}));
    // A straight line from x = 1 to x = 14 takes 14 pixels, so more than 14 proves that the
    // control points bent it.
    EXPECT_GT(painted.size(), 14u);
}

TEST(ShapeTools, ArcClickedWithoutDragIsCommittedAtOnce)
{
    ToolCanvas canvas(*Blank(false, 16, 16));
    canvas.box.SetColorA(InkA);
    canvas.Play("mode 19\ndown 5 5\nup 5 5");
    // With start and end on the same pixel there is no arc to shape, so the release commits a
    // single dot without waiting for another click.
    EXPECT_EQ(canvas.history.ChangeCount(), 1);
    EXPECT_EQ(ReadColor(canvas.Image(), 5, 5) & 0xFFFFFF, InkA);
    // A drag waits for the click that places the point on the arc.
    canvas.Play("down 2 10\nmove 12 10\nup 12 10");
    EXPECT_EQ(canvas.history.ChangeCount(), 1);
    canvas.Play("move 7 4\ndown 7 4\nup 7 4");
    EXPECT_EQ(canvas.history.ChangeCount(), 2);
    EXPECT_EQ(ReadColor(canvas.Image(), 7, 4) & 0xFFFFFF, InkA);
    // The straight chord from (2, 10) to (12, 10) would pass through (7, 10). White there, with
    // ink at (7, 4), shows that the curve went through the clicked point instead.
    EXPECT_EQ(ReadColor(canvas.Image(), 7, 10) & 0xFFFFFF, 0xFFFFFFu);
}

TEST(ShapeTools, LineGradientSpansTheLineOrWithShiftTheImage)
{
    for (bool shift : {false, true}) {
        SCOPED_TRACE(shift);
        ToolCanvas canvas(*Blank(true, 32, 32));
        canvas.box.SetColorA(0x0000FF);
        canvas.box.SetColorB(0xFF0000);
        canvas.box.SetAlphaB(255);
        canvas.Play(shift ? "gradient linear\nmode 8\ndown 2 5 shift\nup 10 5" : "gradient linear\nmode 8\ndown 2 5\nup 10 5");
        // The linear gradient runs symmetrically out from its rectangle's centre line.
        const uint32_t first = GetPixel32(canvas.Image(), 2, 5), last = GetPixel32(canvas.Image(), 10, 5);
        // Without Shift the rectangle spans x = 2 to 10, so both ends lie 4 pixels from its centre
        // at 6 and share a colour. With Shift it spans the 32 pixel wide image, whose centre near
        // 16 is about 14 pixels from one end and 6 from the other, so the colours differ.
        EXPECT_EQ(first == last, !shift) << std::hex << first << " " << last;
    }
}

TEST(ShapeTools, RectangleHalfOutsideIsDrawnAroundTheVisibleHalf)
{
    ToolCanvas canvas(*Blank(false, 16, 16));
    canvas.box.SetColorA(InkA);
    canvas.Play("mode 10\ndown 10 4\nmove 30 9\nup 30 9");
    const auto art = Art(canvas, 16, 16);
    EXPECT_EQ(art[4], "..........aaaaaa");
    // The ink in column 15 is the point of this test: the box is cut to the image before its
    // outline is drawn. Drawing the full box up to x = 30 and clipping afterwards would leave that
    // column white in this row.
    EXPECT_EQ(art[6], "..........a....a");
    EXPECT_EQ(art[9], "..........aaaaaa");
}

TEST(ShapeTools, WideEllipseOn24BitsIsThickenedInward)
{
    FreeCircleShapes();
    std::set<std::pair<int, int>> thin, wide;
    // The digit at index 6 of the width line later decides which set a pixel goes into.
    for (const char* width : {"width 1", "width 3"}) {
        ToolCanvas canvas(*Blank(false, 20, 20));
        canvas.box.SetColorA(InkA);
        canvas.Play((QByteArray(width) + "\nmode 12\ndown 2 2\nup 17 15").constData());
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                if ((ReadColor(canvas.Image(), x, y) & 0xFFFFFF) == InkA)
                    (width[6] == '1' ? thin : wide).insert({x, y});
    }
    // Three pixels of width must give more than double the ink of the thin outline, while the
    // loops below demand that the wide ring contains the thin one and stays within the dragged
    // box, so the extra ink can only lie inside.
    EXPECT_GT(wide.size(), 2 * thin.size());
    for (const auto& cell : thin)
        EXPECT_TRUE(wide.count(cell)) << cell.first << "," << cell.second;
    for (const auto& [x, y] : wide) // inward: nothing outside the box
        EXPECT_TRUE(x >= 2 && x <= 17 && y >= 2 && y <= 15);
    EXPECT_FALSE(wide.count({9, 8})); // the middle stays free
}

// For every rectangle shape: what ShapePreview puts into the preview buffers is what the commit
// writes, at the rubber band's place.
TEST(ShapeTools, PreviewBuffersHoldWhatTheCommitWrites)
{
    struct Box {
        TPoint from, to;
    };
    // The boxes are, in order, a single pixel, one in the image's corner, one wholly inside, one
    // ending on the last column, one reaching past all four sides, and one sticking out on the
    // right.
    const Box boxes[] = {{{3, 4}, {3, 4}}, {{0, 0}, {1, 1}}, {{5, 2}, {9, 13}}, {{7, 7}, {23, 20}},
                         {{-20, -3}, {43, 60}}, {{10, 10}, {40, 12}}};
    int painted = 0;
    // The loops give 2 * 7 * 3 * 2 * 2 * 2 * 6 = 2016 combinations before the smooth ellipses are
    // skipped, each on a fresh canvas so that no setting or pixel carries over.
    for (bool deep : {false, true})
        for (int mode = 10; mode <= 16; ++mode)
            for (int pattern : {0, 1, 2})
                for (bool gradient : {false, true})
                    for (bool smooth : {false, true})
                        for (double width : {1.0, 3.0})
                            for (const Box& b : boxes) {
                                SCOPED_TRACE(testing::Message() << "deep " << deep << " mode " << mode << " pattern "
                                                                << pattern << " gradient " << gradient << " smooth "
                                                                << smooth << " width " << width << " from " << b.from.X
                                                                << "," << b.from.Y << " to " << b.to.X << "," << b.to.Y);
                                ToolCanvas canvas(*Blank(deep, 24, 24));
                                canvas.box.SetMode(TToolMode(mode));
                                // A picture below, so that compose reads real pixels.
                                for (int y = 0; y < 24; ++y)
                                    for (int x = 0; x < 24; ++x)
                                        if ((x / 3 + y / 5) % 2)
                                            WriteColor(canvas.Image(), x, y, 0x808000);
                                canvas.box.SetColorA(InkA);
                                // An alpha below 255 makes a 32-bit result depend on the picture
                                // underneath, so a preview composed over the wrong place would
                                // show up.
                                canvas.box.SetAlphaA(200);
                                canvas.box.SetColorB(InkB);
                                canvas.box.ToolSettings().PaintOver = deep;
                                canvas.box.ToolSettings().PixelPattern = uint8_t(pattern);
                                canvas.box.ToolSettings().UseGradient = gradient;
                                canvas.box.ToolSettings().Gradient.GradientKind = gradient ? 2 : 0;
                                canvas.box.ToolSettings().AntiAlias = smooth;
                                canvas.box.ToolSettings().LineWidth = width;
                                const TRectShapeTool* tool = canvas.As<TRectShapeTool>();
                                ASSERT_TRUE(tool);
                                // The skip comes before the press because a smooth ellipse fills
                                // no rubber band buffers to compare; it has its own test below.
                                if (tool->SmoothEllipse())
                                    continue; // a stroke, not a rubber band
                                canvas.Press(b.from);
                                canvas.Move(b.to);
                                const TRect band = tool->RubberBand();
                                ASSERT_TRUE(canvas.box.Selection().InkMask);
                                // This is a reference to the live selection, so everything needed
                                // from it is read before the release hands the shape over.
                                const TBitmap& buffer = canvas.box.Selection().SelectionImage;
                                // Right and Bottom are exclusive: the one-pixel box at (3, 4) has
                                // to give a buffer of 1 by 1.
                                ASSERT_EQ(buffer.Width(), band.Right - band.Left);
                                ASSERT_EQ(buffer.Height(), band.Bottom - band.Top);
                                const std::vector<uint64_t> before = canvas.Pixels();
                                std::vector<uint64_t> expected = before;
                                for (int i = 0; i < buffer.Height(); ++i)
                                    for (int j = 0; j < buffer.Width(); ++j) {
                                        const uint32_t v = deep ? GetPixel32(buffer, j, i) : ReadColor(buffer, j, i) & 0xFFFFFF;
                                        // Zero means that the shape leaves this pixel alone. The
                                        // index adds the band's corner to the buffer position: for
                                        // a band at (5, 2), buffer pixel (1, 3) lands at (2 + 3) *
                                        // 24 + 5 + 1 = 126. A band reaching past column 23 would
                                        // spill into the next row.
                                        if (v != 0)
                                            expected[size_t((band.Top + i) * 24 + band.Left + j)] = v;
                                    }
                                canvas.Release(b.to);
                                const std::vector<uint64_t> result = canvas.Pixels();
                                // Counts the combinations whose preview changes the picture.
                                // Without the final check on this count, buffers that stayed empty
                                // and commits that wrote nothing would agree and pass.
                                painted += expected != before;
                                ASSERT_EQ(result, expected);
                                EXPECT_EQ(canvas.history.ChangeCount(), 1);
                            }
    EXPECT_GT(painted, 0);
}

TEST(ShapeTools, SmoothEllipsePreviewShowsWhatTheCommitWrites)
{
    ToolCanvas canvas(*Blank(true, 32, 32));
    canvas.box.SetColorA(InkA);
    canvas.box.ToolSettings().AntiAlias = true;
    canvas.box.ToolSettings().LineWidth = 2.5;
    // The last move and the release below share both position and Shift state; otherwise the final
    // preview and the commit would describe different ellipses.
    canvas.Play("mode 12\ndown 4 4\nmove 20 12\nmove 22 14 shift");
    const auto shown = canvas.ShownCells();
    std::map<std::pair<int, int>, uint32_t> last;
    const TStrokeTool* tool = canvas.As<TStrokeTool>();
    ASSERT_TRUE(tool);
    const TListPoint& stroke = tool->Stroke().Pixels;
    for (int32_t i = 0; i < stroke.Count(); ++i) {
        const TPoint p = stroke.GetItem(i);
        // The lookup with at throws for a missing cell, so a stroke pixel that was not shown fails
        // the test instead of being compared with a default.
        last[{p.X, p.Y}] = shown.at({p.X, p.Y});
    }
    canvas.Play("up 22 14 shift");
    EXPECT_EQ(canvas.NewestStep(), QStringLiteral("Line"));
    int changed = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const uint32_t pixel = GetPixel32(canvas.Image(), x, y);
            const auto it = last.find({x, y});
            // Works in both directions: stroke pixels must equal their preview, and pixels off the
            // stroke must still be opaque white.
            EXPECT_EQ(pixel, it == last.end() ? 0xFFFFFFFFu : it->second) << x << "," << y;
            changed += pixel != 0xFFFFFFFFu;
        }
    EXPECT_GT(changed, 20);
    // Shift made the box square: from (4, 4) to (22, 22).
    EXPECT_NE(GetPixel32(canvas.Image(), 13, 22), 0xFFFFFFFFu);
}

TEST(ShapeTools, CircleMask)
{
    // Starting from 8 bits shows that the function converts the bitmap itself, while the size set
    // here is what the circle is fitted to.
    TBitmap b;
    b.SetPixelFormat(pf8bit);
    b.SetSize(16, 16);
    EXPECT_TRUE(MakeCircleMask(b));
    EXPECT_EQ(b.PixelFormat(), pf32bit);
    EXPECT_EQ(GetPixel32(b, 8, 8), 0xFF000000u);
    for (TPoint p : {TPoint{0, 0}, TPoint{15, 0}, TPoint{0, 15}, TPoint{15, 15}})
        EXPECT_EQ(GetPixel32(b, p.X, p.Y), 0u);
    // The shift leaves the alpha byte. The circle just touches the left border at mid height, so
    // this pixel is partly covered and must be neither empty nor full.
    const uint32_t edge = GetPixel32(b, 0, 8) >> 24;
    EXPECT_GT(edge, 0u);
    EXPECT_LT(edge, 255u);
}

} // namespace
} // namespace glint
