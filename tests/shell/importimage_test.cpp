// The import window's area: opening sizes, mouse selection, the area boxes and the outputs.
#include "dialogs/model/importimage_dialog_model.h"

#include "graphics/bitmapops.h"
#include "platform/colormatch.h"
#include "platform/bitmap.h"

#include <gtest/gtest.h>

namespace glint {
namespace {

TEST(ImportArea, OpeningMouseAndBoxes)
{
    enum Op { None, Click, Drag, ShiftDrag, Boxes };
    struct Case {
        const char* name;
        int pw, ph;
        Op op;
        // For Boxes, from is the typed left and top, and to is the typed width and height, not a
        // second corner.
        TPoint from, to;
        TRect expected;
    } cases[] = {
        {"64 x 64 opens at the default 32", 64, 64, None, {}, {}, {0, 0, 32, 32}},
        {"16 x 16 clipped", 16, 16, None, {}, {}, {0, 0, 16, 16}},
        {"click takes the default size", 64, 64, Click, {10, 10}, {10, 10}, {10, 10, 42, 42}},
        {"drag", 64, 64, Drag, {10, 10}, {30, 15}, {10, 10, 30, 15}},
        {"drag up and left mirrors", 64, 64, Drag, {20, 20}, {5, 8}, {5, 8, 20, 20}},
        {"shift: square along the longer x", 64, 64, ShiftDrag, {10, 10}, {30, 15}, {10, 10, 30, 30}},
        {"shift: square along the longer y", 64, 64, ShiftDrag, {10, 10}, {12, 40}, {10, 10, 40, 40}},
        {"shift backwards", 64, 64, ShiftDrag, {30, 30}, {10, 25}, {10, 10, 30, 30}},
        {"shift, no distance: a click", 64, 64, ShiftDrag, {10, 10}, {10, 30}, {10, 10, 42, 42}},
        {"typed huge area stays inside", 64, 64, Boxes, {0, 0}, {100000, 100000}, {0, 0, 64, 64}},
        {"typed area past the edge", 64, 64, Boxes, {60, 50}, {100, 100}, {60, 50, 64, 64}},
        {"typed position past the picture", 64, 64, Boxes, {900, -5}, {8, 8}, {64, 0, 64, 8}},
    };
    for (const Case& c : cases) {
        TImportArea a;
        a.SetPicture(c.pw, c.ph);
        a.SetDefaultSize(32, 32);
        // Fitting needs both the picture and the default size, so it comes after them. A 16 x 16
        // picture cuts the default 32 x 32 area to its own size.
        a.FitToPicture();
        switch (c.op) {
        case None: break;
        case Click:
            a.BeginDrag(c.from);
            a.EndDrag(c.to, false);
            break;
        case Drag:
        case ShiftDrag:
            a.BeginDrag(c.from);
            // An intermediate move, half the way across and the full way down, shows that the
            // result depends on the final point alone. With shift, a drag of 20 by 5 becomes a 20
            // x 20 square, mirrored when it runs up and left.
            a.DragTo(TPoint{(c.from.X + c.to.X) / 2, c.to.Y}, c.op == ShiftDrag);
            a.EndDrag(c.to, c.op == ShiftDrag);
            break;
        // The position is clamped before the size is added. Left 900 becomes 64, which leaves no
        // width; top -5 becomes 0, and height 8 then ends at 8, not at 3.
        case Boxes: a.SetBoxes(c.from.X, c.from.Y, c.to.X, c.to.Y); break;
        }
        EXPECT_EQ(a.Area, c.expected) << c.name;
        // No operation may leave a drag open, or later mouse moves would change the area.
        EXPECT_FALSE(a.Dragging());
    }
}

TEST(ImportArea, SelectAllAfterFit)
{
    TImportArea a;
    a.SetPicture(300, 200);
    // The right edge, 400, is past the 300-pixel width, so the horizontal span becomes the full 0
    // to 300 and isn't trimmed to 250 to 300. The vertical span fits and stays at 10 to 40.
    a.Area = TRect{250, 10, 400, 40};
    a.FitToPicture();
    EXPECT_EQ(a.Area, (TRect{0, 10, 300, 40}));
    a.SelectAll();
    EXPECT_EQ(a.Area, (TRect{0, 0, 300, 200}));
}

// A 64 x 64 picture whose pixel (x, y) is red x * 4, green y * 4, alpha x + y.
void Picture32(TBitmap& p)
{
    p.SetPixelFormat(pf32bit);
    p.SetSize(64, 64);
    // Each pixel tells its own position, so a shifted copy can be noticed. The largest values, 4 *
    // 63 = 252 and 63 + 63 = 126, still fit in a byte.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            SetPixel32(p, x, y, uint32_t(x + y) << 24 | uint32_t(4 * x) << 16 | uint32_t(4 * y) << 8);
}

TEST(ImportOutput, AlphaFromThePictureTheMaskOr255)
{
    TBitmap picture;
    Picture32(picture);
    TBitmap out(1, 1, pf32bit), mask;
    // Returns false because there is no mask to hand out; the alpha then comes from the 32-bit
    // picture itself.
    EXPECT_FALSE(CollectImportOutput(picture, nullptr, TRect{5, 7, 15, 27}, out, mask));
    ASSERT_EQ(out.Width(), 10);
    ASSERT_EQ(out.Height(), 20);
    // Output pixel (0, 0) is picture pixel (5, 7): alpha 12, red 20, green 28. The last pixel, (9,
    // 19), is (14, 26) in the picture, with alpha 40.
    EXPECT_EQ(GetPixel32(out, 0, 0), uint32_t(5 + 7) << 24 | 20u << 16 | 28u << 8);
    EXPECT_EQ(GetPixel32(out, 9, 19) >> 24, uint32_t(14 + 26));

    // A 24-bit picture with a mask: white mask pixels give alpha 0.
    TBitmap p24(8, 8, pf24bit), m(8, 8, pf1bit);
    FillBitmap(p24, clRed);
    FillBitmap(m, clBlack);
    // The area begins at (2, 2), so this white mask pixel lands at (1, 1) in the output.
    WriteColor(m, 3, 3, clWhite);
    TBitmap out2(1, 1, pf32bit), outMask(1, 1, pf1bit);
    EXPECT_TRUE(CollectImportOutput(p24, &m, TRect{2, 2, 6, 6}, out2, outMask));
    EXPECT_EQ(outMask.Width(), 4);
    EXPECT_EQ(GetPixel32(out2, 1, 1) >> 24, 0u);
    EXPECT_EQ(GetPixel32(out2, 0, 0), 0xFFFF0000u);
    // Without a mask every pixel is opaque; an 8-bit output becomes 24-bit.
    TBitmap out3(1, 1, pf32bit), out8(1, 1, pf8bit), none;
    CollectImportOutput(p24, nullptr, TRect{0, 0, 8, 8}, out3, none);
    EXPECT_EQ(GetPixel32(out3, 7, 7), 0xFFFF0000u);
    CollectImportOutput(p24, nullptr, TRect{0, 0, 8, 8}, out8, none);
    EXPECT_EQ(out8.PixelFormat(), pf24bit);
    TBitmap again8(1, 1, pf8bit);
    // An 8-bit output takes the depth of the picture: 24-bit above, 32-bit here.
    CollectImportOutput(picture, nullptr, TRect{0, 0, 8, 8}, again8, none);
    EXPECT_EQ(again8.PixelFormat(), pf32bit);
}

TEST(ImportOutput, AreaIsClampedToThePicture)
{
    TBitmap picture;
    Picture32(picture);
    // Each edge is clamped by itself, so the area is cut and not moved: -20 to 4 leaves 4 pixels.
    // An area wholly outside gives an empty 0 x 0 output and no error.
    struct Case {
        TRect area;
        int w, h;
    } cases[] = {
        {{0, 0, 100000, 100000}, 64, 64},
        {{60, 60, 100, 100}, 4, 4},
        {{-20, -20, 4, 4}, 4, 4},
        {{70, 70, 90, 90}, 0, 0},
    };
    for (const Case& c : cases) {
        TBitmap out(1, 1, pf24bit), mask;
        CollectImportOutput(picture, nullptr, c.area, out, mask);
        EXPECT_EQ(out.Width(), c.w);
        EXPECT_EQ(out.Height(), c.h);
    }
    // A one-bit output is accepted as well and still takes the size of the area.
    TBitmap mono(1, 1, pf1bit), mask;
    CollectImportOutput(picture, nullptr, TRect{0, 0, 8, 8}, mono, mask);
    EXPECT_EQ(mono.Width(), 8);
}

} // namespace
} // namespace glint
