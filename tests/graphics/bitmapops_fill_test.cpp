#include "graphics/bitmapops.h"
#include "platform/colormatch.h"
#include "platform/exception.h"
#include <gtest/gtest.h>

using namespace glint;

namespace {
const TColor C1 = 0x0000FF, C2 = 0x00FF00;

// One letter per pixel: 'a' for C1, 'b' for C2, '.' for anything else.
std::string Row(const TBitmap& b, int y, int from = 0, int to = -1) {
    std::string s;
    for (int x = from; x < (to < 0 ? b.Width() : to); ++x) {
        const TColor c = ReadColor(b, x, y);
        s += c == C1 ? 'a' : c == C2 ? 'b' : '.';
    }
    return s;
}
} // namespace

TEST(Fills, WholeBlockPathForBlackAndWhite) {
    auto mask = NewBitmap(pf1bit, 5, 2, ColorNone);
    FillBitmap(*mask, 0xFFFFFF);
    for (size_t i = 0; i < mask->BitsSize(); ++i) ASSERT_EQ(mask->Bits()[i], 0xFF);
    // A system colour goes the pixel way: the row padding stays clear.
    auto mask2 = NewBitmap(pf1bit, 5, 2, ColorNone);
    FillBitmap(*mask2, clWindow);
    EXPECT_EQ(mask2->ScanLine(0)[0], 0xF8);
    EXPECT_EQ(mask2->ScanLine(0)[3], 0x00);
    // A 1-bit image with another palette is not filled blindly.
    TBitmap odd(4, 1, pf1bit);
    odd.SetPaletteColors(std::vector<TColor>{clWhite, clBlack});
    FillBitmap(odd, clWhite);
    EXPECT_EQ(ReadColor(odd, 3, 0), clWhite);
    TBitmap t(2, 2, pf24bit);
    FillBitmap(t, clWhite);
    EXPECT_EQ(ReadColor(t, 1, 1), clWhite);
    FillBitmap(t, ColorNone);
    EXPECT_EQ(ReadColor(t, 1, 1), clWhite);
}

TEST(Fills, RectanglesAreClipped) {
    auto b = NewBitmap32(4, 3);
    FillRect32(*b, 0x80112233, TRect{-5, 1, 2, 99});
    EXPECT_EQ(GetPixel32(*b, 0, 0), 0u);
    EXPECT_EQ(GetPixel32(*b, 1, 2), 0x80112233u);
    EXPECT_EQ(GetPixel32(*b, 2, 2), 0u);
    FillBitmapRect(*b, clRed, TRect{3, 0, 10, 1}); // a brush fill leaves alpha 0
    EXPECT_EQ(GetPixel32(*b, 3, 0), 0x00FF0000u);
    TBitmap empty;
    FillRect32(empty, 1, TRect{0, 0, 5, 5});
    SetupBitmap32Filled(empty, 2, 2, 0xFF000000);
    EXPECT_EQ(GetPixel32(empty, 1, 1), 0xFF000000u);
    TBitmap m;
    SetupBitmapFilled(m, 3, 3, pf1bit, clWhite);
    EXPECT_EQ(m.PaletteColors(), (std::vector<TColor>{clBlack, clWhite}));
    EXPECT_EQ(ReadColor(m, 2, 2), clWhite);
    ResizeBitmapFilled(m, 9, 1, clBlack);
    EXPECT_EQ(ReadColor(m, 8, 0), clBlack);
    TBitmap w(2, 1, pf24bit);
    FillBitmap32(w, 0x01020304);
    EXPECT_EQ(w.PixelFormat(), pf32bit);
    EXPECT_EQ(GetPixel32(w, 1, 0), 0x01020304u);
}

TEST(Fills, Checkerboard) {
    TBitmap b(16, 16, pf24bit);
    bmpFillChessEx(b, 8, C1, C2, TRect{0, 0, 16, 16}, 0, 0);
    EXPECT_EQ(Row(b, 0), "aaaaaaaabbbbbbbb");
    EXPECT_EQ(Row(b, 7), "aaaaaaaabbbbbbbb");
    EXPECT_EQ(Row(b, 8), "bbbbbbbbaaaaaaaa");
    EXPECT_EQ(Row(b, 15), "bbbbbbbbaaaaaaaa");
    bmpFillChessEx(b, 8, C1, C2, TRect{0, 0, 16, 16}, -4, 0);
    EXPECT_EQ(Row(b, 0), "aaaabbbbbbbbaaaa");
    // Cells are fixed to the phase point, not to the rectangle: a rectangle from x = 3 continues the
    // board, and the cell around the phase point is as wide as any other.
    TBitmap c(24, 1, pf32bit);
    bmpFillChessEx(c, 4, C1, C2, TRect{0, 0, 24, 1}, 10, 0);
    EXPECT_EQ(Row(c, 0), "bbaaaabbbbaaaabbbbaaaabb");
    FillBitmap32(c, 0);
    bmpFillChessEx(c, 4, C1, C2, TRect{3, 0, 24, 1}, 10, 0);
    EXPECT_EQ(Row(c, 0), "...aaabbbbaaaabbbbaaaabb");
    EXPECT_EQ(GetPixel32(c, 5, 0) >> 24, 0xFFu); // opaque on 32 bits
    TBitmap p(4, 4, pf8bit);
    try {
        bmpFillChessEx(p, 8, C1, C2, TRect{0, 0, 4, 4}, 0, 0);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "not ready bmpFillChessEx");
    }
    TBitmap none(4, 0, pf8bit);
    bmpFillChessEx(none, 8, C1, C2, TRect{0, 0, 4, 4}, 0, 0); // height 0: nothing, no error
}

TEST(Fills, Hatching) {
    TBitmap b(6, 3, pf24bit);
    FillHatchRect(b, false, 2, C1, C2, TRect{0, 0, 6, 3});
    EXPECT_EQ(Row(b, 0), "aabbaa");
    EXPECT_EQ(Row(b, 1), "abbaab");
    FillHatchRect(b, true, 2, C1, C2, TRect{0, 0, 6, 3}); // k = (W + H + x - y) div s
    EXPECT_EQ(Row(b, 0), "abbaab");
    EXPECT_EQ(Row(b, 1), "aabbaa");
    // Paletted images: a tile anchored at the rectangle's corner.
    TBitmap p(8, 6, pf8bit);
    FillHatchRect(p, false, 2, C1, C2, TRect{2, 1, 8, 6});
    EXPECT_EQ(Row(p, 1, 2), "aabbaa");
    EXPECT_EQ(Row(p, 2, 2), "abbaab");
    EXPECT_EQ(Row(p, 5, 2), "aabbaa"); // the tile repeats every 2 stripes
    EXPECT_EQ(Row(p, 0), "........");
}

TEST(Fills, PatternCodes) {
    TBitmap b(16, 1, pf24bit);
    struct Case {
        int code;
        const char* row;
    };
    const Case cases[] = {{0, "aaaaaaaaaaaaaaaa"}, {1, "aaaaaaaabbbbbbbb"}, {2, "bbbbaaaabbbbaaaa"},
                          {3, "aabbaabbaabbaabb"}, {5, "aaabbbaaabbbaaab"}, {10, "bbbbbbbbaaaaaaaa"},
                          {7, "................"}, {11, "................"}};
    for (const auto& c : cases) {
        FillBitmap(b, clBlack);
        FillPatternRect(b, TRect{0, 0, 16, 1}, c.code, C1, C2, 0, 0);
        EXPECT_EQ(Row(b, 0), c.row) << c.code;
    }
    TBitmap d;
    MakeDotPattern(d, 2, 2, C1, C2);
    EXPECT_EQ(Row(d, 0), "ab");
    EXPECT_EQ(Row(d, 1), "ba");
}
