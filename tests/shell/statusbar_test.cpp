#include "shell/model/statusbarlayout.h"

#include <gtest/gtest.h>

namespace glint {
namespace {

TEST(StatusBar, ResizeGivesThreeQuartersToTheHintPanel)
{
    struct Case {
        int bar, panel0, panel1;
    };
    // 600 + 300 + 30 - 560 = 370: 277 and 93. A narrow bar keeps at least 250 for the two.
    const Case cases[] = {{600, 277, 93}, {1000, 577, 193}, {100, 187, 63}};
    for (const Case& c : cases) {
        const auto widths = ResizeStatusPanels(c.bar, kStatusPanelWidths);
        EXPECT_EQ(widths[0], c.panel0) << c.bar;
        EXPECT_EQ(widths[1], c.panel1) << c.bar;
        EXPECT_EQ(widths[2], 76);
        EXPECT_EQ(widths[6], 20);
    }
}

// The bar lays its panels out with gaps between them: each glyph follows its own panel's room,
// not a sum of the widths before it.
TEST(StatusBar, GlyphsSitInTheRoomsOfPanelsTwoToFour)
{
    const std::array<QRect, 3> rooms{QRect(383, 4, 74, 17), QRect(467, 4, 68, 17), QRect(545, 3, 58, 20)};
    const auto places = StatusGlyphPlaces(rooms, 16);
    EXPECT_EQ(places.Color, QPoint(384, 4));
    EXPECT_EQ(places.Size, QPoint(468, 4));
    EXPECT_EQ(places.Zoom, QPoint(546, 5));
}

} // namespace
} // namespace glint
