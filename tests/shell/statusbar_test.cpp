#include "shell/model/StatusBarLayout.h"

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

TEST(StatusBar, GlyphsSitAtTheLeftOfPanelsTwoToFour)
{
    const auto places = StatusGlyphPlaces({277, 93, 76, 70, 60, 4, 20}, 23, 16);
    EXPECT_EQ(places.Color, QPoint(277 + 93 + 2, 3));
    EXPECT_EQ(places.Size, QPoint(277 + 93 + 2 + 76, 3));
    EXPECT_EQ(places.Zoom, QPoint(277 + 93 + 2 + 76 + 70, 3));
}

} // namespace
} // namespace glint
