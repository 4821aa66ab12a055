// Image-only resampling to a size and pixel format: plain stretches into the placement, format
// changes without a mask, and the order of the two steps when both change.
#include "graphics/resampling.h"
#include "graphics/bitmapops.h"
#include "platform/colormatch.h"
#include "resample_support.h"
#include "support/Row32.h"

#include <gtest/gtest.h>
#include <algorithm>

using namespace glint;

namespace {

// Black, red, green, blue.
std::unique_ptr<TBitmap> Palette8(std::initializer_list<uint8_t> indices) {
    auto b = std::make_unique<TBitmap>(int(indices.size()), 1, pf8bit);
    const TColor colours[] = {0x000000, 0x0000FF, 0x00FF00, 0xFF0000};
    b->SetPaletteColors(colours);
    int x = 0;
    for (uint8_t i : indices) b->ScanLine(0)[x++] = i;
    return b;
}

TEST(ResampleToFormat, ResizeKeepsThePaletteAndBlackensOutsideThePlacement) {
    auto source = Palette8({2, 3});
    TBitmap target;
    ResampleBitmapToFormat(*source, target, pf8bit, nullptr, false, true, 80, 1, 4, 4);
    ASSERT_EQ(target.PixelFormat(), pf8bit);
    ASSERT_EQ(target.Width(), 4);
    ASSERT_EQ(target.Height(), 4);
    EXPECT_EQ(target.PaletteColors(), source->PaletteColors());
    const TColor rows[4][4] = {{0, 0, 0, 0},
                               {0x00FF00, 0x00FF00, 0xFF0000, 0xFF0000},
                               {0x00FF00, 0x00FF00, 0xFF0000, 0xFF0000},
                               {0, 0, 0, 0}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(ReadColor(target, x, y), rows[y][x]) << x << "," << y;
}

// Opaque, inverted (white with alpha 0), transparent and below-threshold pixels.
TEST(ResampleToFormat, FormatChangesAtTheSameSize) {
    auto deep = test::Row32({0xFF102030u, 0x00FFFFFFu, 0x00123456u, 0x40AABBCCu});
    const struct {
        TPixelFormat format;
        int mode;
        TColor expected[4];
    } cases[] = {
        {pf24bit, 1, {0x302010, 0xFFFFFF, 0, 0}},
        {pf8bit, 1, {0x302010, 0xFFFFFF, 0, 0}},
        {pf1bit, 1, {0, 0xFFFFFF, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << " mode " << c.mode);
        TBitmap target;
        ResampleBitmapToFormat(*deep, target, c.format, nullptr, false, false, 80, c.mode, 1, 4);
        ASSERT_EQ(target.PixelFormat(), c.format);
        for (int x = 0; x < 4; ++x) EXPECT_EQ(ReadColor(target, x, 0) & 0xFFFFFF, c.expected[x]) << x;
    }
    TBitmap joined;
    auto eight = Palette8({1, 3});
    ResampleBitmapToFormat(*eight, joined, pf32bit, nullptr, false, false, 80, 1, 1, 2);
    EXPECT_EQ(test::P32(joined, 0), 0xFFFF0000u);
    EXPECT_EQ(test::P32(joined, 1), 0xFF0000FFu);
}

// Shrinking into fewer bits resizes first, so a colour the shrink drops gets no palette entry.
TEST(ResampleToFormat, ShrinkingToAPaletteResizesFirst) {
    auto source = std::make_unique<TBitmap>(2, 1, pf24bit);
    WriteColor(*source, 0, 0, 0x0000FF);
    WriteColor(*source, 1, 0, 0xFF0000);
    for (const bool smooth : {false, true}) {
        SCOPED_TRACE(smooth);
        TBitmap target;
        ResampleBitmapToFormat(*source, target, pf8bit, nullptr, smooth, false, 80, 1, 1, 1);
        ASSERT_EQ(target.PixelFormat(), pf8bit);
        EXPECT_EQ(ReadColor(target, 0, 0), 0xFF0000u);  // the stretch samples the right pixel
        const auto palette = target.PaletteColors();
        EXPECT_EQ(std::count(palette.begin(), palette.end(), TColor(0x0000FF)), 0);
    }
}

} // namespace
