// The editor's built-in pen shapes, the eraser squares, colour texts pasted onto a drawing colour
// and the opacity rule of the colour buttons.
#include "editors/model/iconeditor_pens.h"

#include "graphics/bitmapops.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace glint {
namespace {

// Keeps the list's order, so comparing the results checks the sequence of the points as well as
// the set.
std::vector<std::pair<int, int>> Offsets(const TListPoint& list)
{
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < list.Count(); ++i)
        out.emplace_back(list.GetItem(i).X, list.GetItem(i).Y);
    return out;
}

TEST(EditorPens, BuiltInShapesReadTheirRowsFromTheTopBitLeftOfCentre)
{
    // Shape 0 is the single point under the mouse.
    EXPECT_EQ(Offsets(PenShapeOffsets(0)), (std::vector<std::pair<int, int>>{{0, 0}}));
    // A plus of five, row by row and left to right.
    EXPECT_EQ(Offsets(PenShapeOffsets(1)),
              (std::vector<std::pair<int, int>>{{0, -1}, {-1, 0}, {0, 0}, {1, 0}, {0, 1}}));
    // Seven by seven points, from -3 to 3 both ways, so the last index is 48.
    const TListPoint square = PenShapeOffsets(8);
    ASSERT_EQ(square.Count(), 49);
    EXPECT_EQ(square.GetItem(0), (TPoint{-3, -3}));
    EXPECT_EQ(square.GetItem(48), (TPoint{3, 3}));
    // The diagonals run from the top right (15) and the top left (19).
    EXPECT_EQ(Offsets(PenShapeOffsets(15)).front(), (std::pair<int, int>{3, -3}));
    EXPECT_EQ(Offsets(PenShapeOffsets(19)).front(), (std::pair<int, int>{-3, -3}));
    EXPECT_EQ(PenShapeOffsets(4).Count(), 4);
    EXPECT_EQ(Offsets(PenShapeOffsets(4)).front(), (std::pair<int, int>{-1, -1}));
    // An index outside the table, 24 or -1, gives an empty list and no error.
    EXPECT_EQ(PenShapeOffsets(24).Count(), 0);
    EXPECT_EQ(PenShapeOffsets(-1).Count(), 0);
}

// Squares with an even side have no middle point, so they reach one further to the left and top:
// 10 x 10 runs from -5 to 4, and 16 x 16 from -8 to 7.
TEST(EditorPens, EraserSquaresSitAroundTheMouseAndSmallIndexesAreTheBuiltInShapes)
{
    const struct {
        int Index, Count;
        TPoint First, Last;
    } cases[] = {
        {9, 100, {-5, -5}, {4, 4}},
        {10, 144, {-6, -6}, {5, 5}},
        {11, 256, {-8, -8}, {7, 7}},
    };
    for (const auto& c : cases) {
        const TListPoint square = EraserShapeOffsets(c.Index);
        // Asserted because the items at 0, 1 and Count - 1 are read next.
        ASSERT_EQ(square.Count(), c.Count) << c.Index;
        EXPECT_EQ(square.GetItem(0), c.First);
        EXPECT_EQ(square.GetItem(1), (TPoint{c.First.X + 1, c.First.Y})); // along the row first
        EXPECT_EQ(square.GetItem(c.Count - 1), c.Last);
    }
    // Index 6 must give the same points in the same order as the pen shape, while 12, past the
    // last square, gives an empty list.
    EXPECT_EQ(Offsets(EraserShapeOffsets(6)), Offsets(PenShapeOffsets(6)));
    EXPECT_EQ(EraserShapeOffsets(12).Count(), 0);
}

TEST(EditorPens, PastedColourTexts)
{
    // Alpha is taken over only for a 32-bit image: #80FF0000 sets 0x80 there, and elsewhere gives
    // plain red with no alpha. Spaces and line ends around a colour are ignored, but the length
    // counts with them: a text padded to 23 characters is accepted, and one padded to 24 is
    // refused although its colour is well formed.
    const struct {
        QString Text;
        bool Image32, Valid;
        TColor Color;
        bool SetAlpha;
        uint8_t Alpha;
    } cases[] = {
        {QStringLiteral("Transparent"), true, true, ColorTransparent, false, 0},
        {QStringLiteral("Inverted"), false, true, ColorInverted, false, 0},
        {QStringLiteral("#80FF0000"), true, true, clRed, true, 0x80},
        {QStringLiteral("#80FF0000"), false, true, clRed, false, 0},
        {QStringLiteral("  #00FF00\n"), false, true, clLime, false, 0},
        {QStringLiteral("#00FF00").rightJustified(23), false, true, clLime, false, 0},
        {QStringLiteral("#80FF0000").leftJustified(24), true, false, 0, false, 0},
        {QStringLiteral("   "), true, false, 0, false, 0},
        {QStringLiteral("no colour at all"), true, false, 0, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        const TColorPaste paste = ParseColorPaste(c.Text, c.Image32);
        EXPECT_EQ(paste.Valid, c.Valid);
        // For a refused text only Valid is checked, so the colour and alpha in those rows are mere
        // fillers.
        if (!c.Valid)
            continue;
        EXPECT_EQ(paste.Color, c.Color);
        EXPECT_EQ(paste.SetAlpha, c.SetAlpha);
        // Alpha is compared only when SetAlpha says that it applies.
        if (c.SetAlpha)
            EXPECT_EQ(paste.Alpha, c.Alpha);
    }
}

// Transparent and inverted are marker colours that cannot carry a partial opacity, so any of the
// nonzero values tried here replaces them with black. Zero keeps the marker, and an ordinary
// colour such as red is left alone.
TEST(EditorPens, OpacityTurnsASpecialColourBlackUnlessItIsZero)
{
    EXPECT_EQ(ColorForOpacity(ColorTransparent, 50), clBlack);
    EXPECT_EQ(ColorForOpacity(ColorInverted, 1), clBlack);
    EXPECT_EQ(ColorForOpacity(ColorTransparent, 0), ColorTransparent);
    EXPECT_EQ(ColorForOpacity(clRed, 50), clRed);
    // Opacity is held to 0 through 255: -4 becomes 0 and 300 becomes 255.
    EXPECT_EQ(ClampOpacity(-4), 0);
    EXPECT_EQ(ClampOpacity(300), 255);
}

} // namespace
} // namespace glint
