// The framer of the library grids: Save, Draw and Restore leave a bitmap as it was; so do an
// empty Save and a Restore without a Save.
#include "canvas/model/framecontrol_model.h"

#include "platform/colormatch.h"
#include "platform/paintcanvas.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace glint {
namespace {

void Randomise(TBitmap& b, unsigned seed)
{
    std::mt19937 rng(seed);
    for (int y = 0; y < b.Height(); ++y) {
        uint8_t* row = b.ScanLine(y);
        for (int i = 0; i < b.RowBytes(); ++i)
            row[i] = uint8_t(rng());
    }
}

std::vector<uint8_t> Bytes(const TBitmap& b) { return {b.Bits(), b.Bits() + b.BitsSize()}; }

TEST(Framer, SaveDrawRestoreLeavesTheBitmapAsItWas)
{
    struct Case {
        TRect rect;
        bool draws;
    };
    const Case cases[] = {
        {{3, 4, 20, 15}, true},     // inside
        {{20, 15, 3, 4}, true},     // turned inside out
        {{-5, -6, 10, 9}, true},    // over the top-left corner
        {{25, 10, 60, 40}, true},   // over the bottom-right corner
        {{7, 7, 8, 30}, true},      // one pixel wide
        {{50, 50, 70, 70}, false},  // outside
    };
    for (TPixelFormat format : {pf1bit, pf4bit, pf8bit, pf24bit, pf32bit})
        for (const Case& c : cases) {
            TBitmap b(31, 23, format);
            Randomise(b, unsigned(format) * 100 + unsigned(c.rect.Left + 10));
            const std::vector<uint8_t> before = Bytes(b);
            TFramer framer;
            framer.Save(b.Canvas(), c.rect);
            framer.Draw(b.Canvas(), c.rect);
            if (c.draws && format != pf1bit) // on 1 bit the grey pens may fall on the colours already there
                EXPECT_NE(Bytes(b), before) << format << " " << c.rect.Left;
            framer.Restore(b.Canvas(), c.rect);
            EXPECT_EQ(Bytes(b), before) << format << " " << c.rect.Left;
            EXPECT_EQ(b.Canvas().Pen.Color, clBlack);
            EXPECT_EQ(b.Canvas().Brush.Style, bsSolid);
        }
}

TEST(Framer, AnEmptySaveAndARestoreWithoutSaveChangeNothing)
{
    TBitmap b(16, 16, pf24bit);
    Randomise(b, 7);
    TFramer framer;
    const std::vector<uint8_t> before = Bytes(b);
    framer.Restore(b.Canvas(), TRect{1, 1, 10, 10});
    EXPECT_EQ(Bytes(b), before);

    // A real save, then the empty rectangle of a fresh press: the stale rows are not put back.
    framer.Save(b.Canvas(), TRect{2, 2, 12, 12});
    framer.Draw(b.Canvas(), TRect{2, 2, 12, 12});
    const std::vector<uint8_t> drawn = Bytes(b);
    framer.Save(b.Canvas(), TRect{5, 5, 5, 5});
    framer.Restore(b.Canvas(), TRect{5, 5, 5, 5});
    EXPECT_EQ(Bytes(b), drawn);
}

TEST(Framer, DrawsAGreyOutlineWithSilverDots)
{
    TBitmap b(10, 8, pf24bit);
    b.Canvas().Brush.Color = clBlack;
    b.Canvas().FillRect(TRect{0, 0, 10, 8});
    TFramer framer;
    framer.Draw(b.Canvas(), TRect{1, 1, 9, 7});
    EXPECT_EQ(ReadColor(b, 1, 1), 0xC0C0C0u);
    EXPECT_EQ(ReadColor(b, 2, 1), 0x808080u);
    EXPECT_EQ(ReadColor(b, 3, 1), 0xC0C0C0u);
    EXPECT_EQ(ReadColor(b, 4, 4), 0u); // the inside stays
    EXPECT_EQ(ReadColor(b, 0, 0), 0u);
    for (int x = 1; x < 9; ++x)
        for (int y : {1, 6}) {
            const TColor c = ReadColor(b, x, y);
            EXPECT_TRUE(c == 0x808080u || c == 0xC0C0C0u) << x << "," << y;
        }
}

} // namespace
} // namespace glint
