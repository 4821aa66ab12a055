// The image list's arithmetic: column, row height and right panel for small and large images,
// the depth texts, and Next/Previous wrapping.
#include "editors/model/iconeditor_layout.h"

#include <gtest/gtest.h>

namespace glint {
namespace {

TEST(ImageListLayout, ColumnRowAndPanelBySize)
{
    struct Case {
        std::vector<TImageSize> images;
        int column, row; // row for the tallest image
        int panelIcon, panelOther;
    } cases[] = {
        // 16 px images: the column starts from a width of 32; rows at least 36.
        {{{16, 16, 32}}, 38, 36, 20 + 38 + 40 + 4 + 15 + 4, 20 + 38 + 40 + 4 + 15 + 4},
        {{{48, 48, 32}, {16, 16, 8}}, 54, 52, 20 + 54 + 40 + 4 + 15 + 4, 20 + 54 + 40 + 4 + 15 + 4},
        // From 128 px on the panel is fixed; the row stops at the column.
        {{{256, 256, 32, true}, {32, 32, 8}}, 102, 102, 282, 262},
        {{{32, 128, 32}}, 38, 38, 282, 262},
    };
    for (const Case& c : cases) {
        const TImageListMetrics m = MeasureImageList(c.images);
        EXPECT_EQ(m.ThumbColumnWidth, c.column);
        EXPECT_EQ(ImageRowHeight(m.Tallest, m.ThumbColumnWidth), c.row);
        EXPECT_EQ(RightPanelWidth(m, 20, 40, 15, true), c.panelIcon);
        EXPECT_EQ(RightPanelWidth(m, 20, 40, 15, false), c.panelOther);
    }
}

TEST(ImageListLayout, RowTexts)
{
    EXPECT_EQ(ImageRowText({16, 16, 1}), QStringLiteral("16x16\n2"));
    EXPECT_EQ(ImageRowText({32, 32, 4}), QStringLiteral("32x32\n16"));
    EXPECT_EQ(ImageRowText({32, 32, 8}), QStringLiteral("32x32\n256"));
    EXPECT_EQ(ImageRowText({32, 32, 16}), QStringLiteral("32x32\n65k"));
    EXPECT_EQ(ImageRowText({48, 48, 24}), QStringLiteral("48x48\n16M"));
    EXPECT_EQ(ImageRowText({256, 256, 32, true}), QStringLiteral("256x256\n32bpp, packed"));
}

TEST(ImageListLayout, NextAndPreviousWrap)
{
    EXPECT_EQ(NextRow(0, 3), 1);
    EXPECT_EQ(NextRow(2, 3), 0);
    EXPECT_EQ(PrevRow(0, 3), 2);
    EXPECT_EQ(PrevRow(2, 3), 1);
    EXPECT_EQ(NextRow(-1, 3), 0);
    EXPECT_EQ(NextRow(0, 0), -1);
    EXPECT_EQ(PrevRow(0, 0), -1);
}

} // namespace
} // namespace glint
