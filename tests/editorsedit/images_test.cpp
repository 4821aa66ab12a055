// The rules of the editors' image commands without windows.
#include "editors/model/iconeditor_images_model.h"

#include "platform/bitmap.h"

#include <gtest/gtest.h>

namespace glint {
namespace {

// Shown is a row number before the removal and Selected one after it. Deleting row 0 gives 1 and
// then 0, because row 1 moves up into its place; deleting row 3 gives 2 for both.
TEST(ImageCommandRules, RowsOfDeleteAndInsert)
{
    struct Case {
        int row, shown, selected;
    } deletes[] = {{0, 1, 0}, {1, 0, 0}, {3, 2, 2}};
    for (const Case& c : deletes) {
        EXPECT_EQ(DeleteRows(c.row).Shown, c.shown) << c.row;
        EXPECT_EQ(DeleteRows(c.row).Selected, c.selected) << c.row;
    }
    // The flag picks between the row after the given one (3) and the given row itself (2).
    EXPECT_EQ(InsertFramesRow(2, false), 3);
    EXPECT_EQ(InsertFramesRow(2, true), 2);
    // An icon directory stores a side in one byte, so 0 stands for 256.
    EXPECT_EQ(EntrySide(0), 256);
    EXPECT_EQ(EntrySide(48), 48);
}

// Only the upper end is limited, to side - 1: 40 on a side of 32 becomes 31, while -3 passes
// through unchanged.
TEST(ImageCommandRules, HotSpotStaysInsideTheNewSizeAndMarksStay)
{
    struct Case {
        int16_t value;
        int side;
        int16_t kept;
    } cases[] = {{40, 32, 31}, {32, 32, 31}, {31, 32, 31}, {5, 32, 5}, {-3, 32, -3}, {0, 1, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ClampHotSpot(c.value, c.side), c.kept) << c.value << " " << c.side;
}

TEST(ImageCommandRules, ColoursValidOn32Bit)
{
    EXPECT_EQ(ValidOn32Bit(ColorInverted), ColorTransparent);
    EXPECT_EQ(ValidOn32Bit(ColorTransparent), ColorTransparent);
    EXPECT_EQ(ValidOn32Bit(0x123456), 0x123456u);
}

TEST(ImageCommandRules, BlankImagesAreBlackOrTransparent)
{
    struct Case {
        int bits;
        TPixelFormat format;
    } cases[] = {{1, pf1bit}, {4, pf4bit}, {8, pf8bit}, {24, pf24bit}, {32, pf32bit}};
    for (const Case& c : cases) {
        TBitmap b;
        MakeBlankImage(b, 20, 10, c.bits, QString(), true);
        ASSERT_EQ(b.PixelFormat(), c.format) << c.bits;
        ASSERT_EQ(b.Width(), 20);
        ASSERT_EQ(b.Height(), 10);
        // The byte count per row is rounded up, so 20 pixels at 1 bit read 3 bytes.
        for (int y = 0; y < 10; ++y)
            for (int i = 0; i < (20 * b.BitsPerPixel() + 7) / 8; ++i) {
                const uint8_t v = b.ScanLine(y)[i];
                if (c.bits <= 8) {
                    // An 8-bit image may use any palette index that is black; at lower depths a
                    // byte packs several pixels, so it must be 0 and entry 0 must be black.
                    const int index = c.bits == 8 ? v : 0;
                    ASSERT_EQ(b.ColorTable()[size_t(index)] & 0xFFFFFF, 0u) << c.bits; // black
                    if (c.bits < 8)
                        ASSERT_EQ(v, 0) << c.bits;
                } else {
                    ASSERT_EQ(v, 0) << c.bits;
                }
            }
    }
}

} // namespace
} // namespace glint
