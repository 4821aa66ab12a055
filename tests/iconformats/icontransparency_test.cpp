// Transparency check and repair, the duplicate fingerprint, the depth-table order and the blank
// bitmap of a directory entry.
#include "iconformats/icontransparency.h"
#include "graphics/bitmapops.h"
#include "iconformats/icon.h"
#include "iconformats/iconimage.h"
#include "foundation/checksums.h"
#include "platform/colormatch.h"
#include "platform/paintcanvas.h"
#include <cstring>
#include <gtest/gtest.h>

namespace glint {
namespace {

// Builds small icons in memory and checks the functions that judge, repair, hash, sort and draw
// them. Bitmaps go into an icon through its image list, mostly with their depth kept, and come
// back out through Render, so the tests see stored pixels and mask and not the bitmap first passed
// in. Colours read with ReadColor have blue in the high byte, while 32-bit pixels hold alpha on
// top and blue at the bottom. The mask made here is black except for a white, that is transparent,
// top left pixel.
std::unique_ptr<TBitmap> MaskWithCorner(int w, int h) {
    auto mask = NewBitmap(pf1bit, w, h, 0);
    WriteColor(*mask, 0, 0, 0xFFFFFF);
    return mask;
}

TEST(Transparency, CheckAndRepair) {
    struct Case {
        const char* name;
        std::function<void(TIcon&)> make;
        bool valid;
    };
    // Each pixel uses entry 0, which is red, and the other entries are grey. With no black in the
    // palette, the pixel under the mask cannot be black until the repair provides one.
    const auto eightWithoutBlack = [](TIcon& icon) {
        auto b = NewBitmap(pf8bit, 4, 4, ColorNone);
        std::vector<TColor> palette(256, 0x808080);
        palette[0] = 0x0000FF;
        b->SetPaletteColors(palette);
        for (int y = 0; y < 4; ++y) std::fill_n(b->ScanLine(y), 4, uint8_t(0));
        icon.Images().AddBitmap(*NewBitmap(pf24bit, 2, 2, 0), nullptr);  // before it, so its index is 1
        icon.Images().AddBitmapKeepDepth(*b, MaskWithCorner(4, 4).get());
    };
    // Only the pixel at (0, 0), the one the mask makes transparent, gets the colour; the green
    // rest must come through the repair unchanged.
    const auto coloured24 = [](TBitmap& b, TColor under) {
        WriteColor(b, 0, 0, under);
    };
    Case cases[] = {
        {"8-bit without black", eightWithoutBlack, false},
        {"24-bit white under the mask",
         [&](TIcon& icon) {
             auto b = NewBitmap(pf24bit, 4, 4, 0x00FF00);
             coloured24(*b, 0xFFFFFF);
             icon.Images().AddBitmapKeepDepth(*b, MaskWithCorner(4, 4).get());
         },
         true},
        {"24-bit red under the mask",
         [&](TIcon& icon) {
             auto b = NewBitmap(pf24bit, 4, 4, 0x00FF00);
             coloured24(*b, 0x0000FF);
             icon.Images().AddBitmapKeepDepth(*b, MaskWithCorner(4, 4).get());
         },
         false},
        {"32-bit without alpha",
         [](TIcon& icon) {
             // All pixels have alpha 0 over the colour 0x123456. The repair has to make them
             // opaque without losing that colour, which gives 0xFF123456.
             auto b = NewBitmap32(4, 4);
             for (int y = 0; y < 4; ++y)
                 for (int x = 0; x < 4; ++x) SetPixel32(*b, x, y, 0x00123456);
             icon.Images().AddBitmapKeepDepth(*b, nullptr);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TIcon icon;
        c.make(icon);
        EXPECT_EQ(HasValidTransparency(icon), c.valid);
        // The count is taken before the repair so that an image dropped or added by it is noticed.
        const int count = icon.Images().Count();
        FixTransparency(icon);
        EXPECT_TRUE(HasValidTransparency(icon));
        ASSERT_EQ(icon.Images().Count(), count);
        // The image under test was added last. In the 8-bit case it has index 1 behind a 24-bit
        // one, which shows that a repaired image goes back to its old place.
        const TIconImage& fixed = *icon.Images()[count - 1];  // still at its index
        TBitmap raw, mask;
        fixed.Render(nullptr, &raw, 0, &mask);
        if (raw.PixelFormat() == pf32bit) {
            EXPECT_EQ(GetPixel32(raw, 2, 2), 0xFF123456u);
        } else {
            EXPECT_NE(ReadColor(mask, 0, 0), 0u);
            const TColor under = ReadColor(raw, 0, 0);
            // Black under the mask is accepted in each case, white only where the icon was valid
            // from the start.
            EXPECT_TRUE(under == 0 || (c.valid && under == 0xFFFFFF)) << under;
            // The visible pixel must keep its colour: red in the 8-bit case, recognised by its
            // name, and green in the 24-bit ones.
            EXPECT_EQ(ReadColor(raw, 1, 1), std::string(c.name).find("8-bit") == 0 ? 0x0000FFu : 0x00FF00u);
        }
    }
}

TEST(Fingerprint, EqualIconsAgree) {
    TBitmap work, work24;
    TIcon empty;
    // An icon without images would sum up to 0, which is replaced by 1.
    EXPECT_EQ(IconDuplicateHash(work, work24, empty), 1u);
    const auto make = [](TIcon& icon, TColor colour) {
        icon.Images().AddBitmap(*NewBitmap(pf24bit, 5, 3, colour), nullptr);
        icon.Images().AddBitmap(*NewBitmap(pf8bit, 16, 16, 0x00FF00), nullptr);
    };
    TIcon a, b, c;
    make(a, 0x123456);
    make(b, 0x123456);
    // This colour differs from the others by one step in a single channel, and the hash must still
    // change.
    make(c, 0x123457);
    const uint32_t ha = IconDuplicateHash(work, work24, a);
    EXPECT_EQ(ha, IconDuplicateHash(work, work24, b));
    EXPECT_NE(ha, IconDuplicateHash(work, work24, c));
}

// The key draws each rendered image onto a 24-bit bitmap; a copy of 32-bit pixels must give
// the bytes the canvas gives, padding columns included, whatever the work bitmaps held before.
TEST(Fingerprint, KeyIsTheCrcOfTheCanvasDrawing) {
    // Recomputes the key the slow way, through the canvas, to compare with the function's result.
    const auto reference = [](const TIcon& icon) {
        uint32_t sum = 0;
        for (int i = 0; i < icon.Images().Count(); ++i) {
            TBitmap rendered, drawn;
            icon.Images()[i]->Render(nullptr, &rendered, 0, nullptr);
            // The width is rounded up to a multiple of 4, for example 17 to 20 and 5 to 8. A
            // 24-bit row then takes a multiple of 4 bytes, so the bitmap is one gapless block of
            // w4 * h * 3 bytes for the checksum.
            const int w = rendered.Width(), h = rendered.Height(), w4 = (w + 3) & ~3;
            sum += uint32_t(w) + 32u * uint32_t(h);
            drawn.SetPixelFormat(pf24bit);
            drawn.SetSize(w4, h);
            drawn.Canvas().FillRect(TRect{0, 0, w4, h});
            drawn.Canvas().Draw(0, 0, rendered);
            sum += Crc32Calc(drawn.Bits(), int64_t(w4) * h * 3);
        }
        return sum == 0 ? 1 : sum;
    };
    TIcon icon;
    // A fixed seed gives the same scattered pixels on each run, alpha bytes included; the unsigned
    // arithmetic wraps by definition.
    uint32_t seed = 7;
    for (const auto& [side, format] : {std::pair{17, pf32bit}, {16, pf32bit}, {5, pf24bit}, {9, pf8bit}, {3, pf32bit}}) {
        TBitmap b(side, side + 1, format);
        if (format == pf32bit)
            for (int y = 0; y < b.Height(); ++y)
                for (int x = 0; x < side; ++x) {
                    seed = seed * 1664525u + 1013904223u;
                    reinterpret_cast<uint32_t*>(b.ScanLine(y))[x] = seed;
                }
        else
            b.Canvas().FillRect(TRect{0, 0, side, side + 1});
        icon.Images().AddBitmapKeepDepth(b, nullptr);
    }
    // The work bitmaps start larger than any of the images, and one is filled with 0xA5, so
    // leftovers reaching the checksum would change it.
    TBitmap work(40, 40, pf32bit), work24(40, 40, pf24bit);
    for (int y = 0; y < 40; ++y)
        std::memset(work24.ScanLine(y), 0xA5, 40 * 3);
    EXPECT_EQ(IconDuplicateHash(work, work24, icon), reference(icon));
}

TEST(DepthTableOrder, SortsByDepthThenSize) {
    TIcon icon;
    struct Im { int side; TPixelFormat f; } images[] = {
        {48, pf32bit}, {32, pf32bit}, {16, pf32bit}, {32, pf8bit}, {16, pf8bit}};
    for (const Im& im : images) icon.Images().AddBitmapKeepDepth(*NewBitmap(im.f, im.side, im.side, 0), nullptr);
    EXPECT_TRUE(SortIconImagesByDepthTable(icon));
    // Lower depths come first and, within a depth, larger sizes, so the images added as 0 to 4 end
    // up in the order 3, 4, 0, 1, 2.
    const int expected[][2] = {{32, 8}, {16, 8}, {48, 32}, {32, 32}, {16, 32}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(icon.Images()[i]->GetWidth(), expected[i][0]);
        EXPECT_EQ(icon.Images()[i]->GetBitsPerPixel(), expected[i][1]);
    }
    EXPECT_FALSE(SortIconImagesByDepthTable(icon));  // already in order
}

TEST(IconEntryBitmap, OneBitEntryIsBlack) {
    TIconDirEntry entry;
    entry.bWidth = 12;
    entry.bHeight = 7;
    entry.wBitCount = 1;
    auto b = CreateBitmapForIconEntry(entry);
    EXPECT_EQ(b->PixelFormat(), pf1bit);
    EXPECT_EQ(b->Width(), 12);
    EXPECT_EQ(b->Height(), 7);
    EXPECT_EQ(ReadColor(*b, 0, 0), 0u);
    // (11, 6) is the last pixel of a 12 x 7 bitmap, so both far corners are covered.
    EXPECT_EQ(ReadColor(*b, 11, 6), 0u);
    entry.wBitCount = 8;
    EXPECT_EQ(CreateBitmapForIconEntry(entry)->PixelFormat(), pf8bit);
}

TEST(DrawOnColor, PlainAndFilteredStretch) {
    TIcon icon;
    auto b = NewBitmap32(2, 2);
    SetPixel32(*b, 0, 0, 0xFF0000FFu);  // opaque blue
    // The pixel is blue with alpha 0, so drawing it without regard to alpha would show blue
    // instead of the background colour.
    SetPixel32(*b, 1, 0, 0x000000FFu);  // transparent
    SetPixel32(*b, 0, 1, 0xFF0000FFu);
    SetPixel32(*b, 1, 1, 0xFF0000FFu);
    icon.Images().AddBitmapKeepDepth(*b, nullptr);
    TBitmap dc(6, 6, pf24bit), work;
    // Stretching 2 x 2 to 4 x 4 at (1, 1) turns each source pixel into a 2 x 2 block. The
    // transparent one covers x 3 to 4 and y 1 to 2, hence the check at (4, 1).
    DrawIconImage32OnColor(dc, 1, 1, 0, work, 0x00FF00, *icon.Images()[0], 4, 4);  // filter 0: plain stretch
    EXPECT_EQ(ReadColor(dc, 1, 1), 0xFF0000u);
    EXPECT_EQ(ReadColor(dc, 4, 1), 0x00FF00u);  // the transparent pixel shows the colour
    EXPECT_EQ(ReadColor(dc, 0, 0), 0u);         // outside the rectangle
    TBitmap filtered(6, 6, pf24bit);
    DrawIconImage32OnColor(filtered, 1, 1, 1, work, 0x00FF00, *icon.Images()[0], 4, 4);
    EXPECT_EQ(ReadColor(filtered, 1, 4), 0xFF0000u);  // a corner of the blue part
    // (3, 2) lies in the transparent block but borders on blue ones, so the plain stretch gives
    // pure green there and the filter mixes in blue.
    EXPECT_NE(ReadColor(filtered, 3, 2), ReadColor(dc, 3, 2));  // the triangle filter blends
}

} // namespace
} // namespace glint
