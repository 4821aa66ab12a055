#include "effects_util.h"
#include "graphics/bitmapops.h"
#include "graphics/bitmapops_effects.h"
#include "platform/exception.h"
#include <gtest/gtest.h>

using namespace glint;
using namespace glint::test;

namespace {

std::unique_ptr<TBitmap> Filled(TPixelFormat f, int w, int h, uint32_t stored) {
    auto b = std::make_unique<TBitmap>(w, h, f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) PutStored(b->ScanLine(y), x, f, stored);
    return b;
}

uint32_t Alpha(const TBitmap& b, int x, int y) { return Stored(b, x, y) >> 24; }


} // namespace

TEST(DropShadow, KernelsByHand) {
    const uint32_t red = 0x00FF0000; // clRed in pixel order
    // Size 0, no offset, full opacity: alpha 255 under the pixel, which shows unchanged.
    {
        auto src = Filled(pf32bit, 5, 5, 0);
        PutStored(src->ScanLine(2), 2, pf32bit, 0xFF336699);
        TBitmap out;
        AddDropShadow(*src, out, 0, 0, 0, 255, clRed);
        EXPECT_EQ(Stored(out, 2, 2), 0xFF336699u);
        EXPECT_EQ(Stored(out, 1, 2), 0u);
    }
    // Size 1 at (3, 3): 95 at the offset, 63 on its edges. The diagonals get alpha 0 in the shadow
    // colour, and then the transparent source pixel over them leaves its own bytes (over a
    // transparent pixel the source wins).
    {
        auto src = Filled(pf32bit, 8, 8, 0);
        PutStored(src->ScanLine(2), 2, pf32bit, 0xFF336699);
        TBitmap out;
        AddDropShadow(*src, out, 1, 3, 3, 255, clRed);
        EXPECT_EQ(out.PixelFormat(), pf32bit);
        EXPECT_EQ(Stored(out, 5, 5), red | 95u << 24);
        for (const auto& [x, y] : {std::pair{4, 5}, {6, 5}, {5, 4}, {5, 6}}) EXPECT_EQ(Stored(out, x, y), red | 63u << 24);
        for (const auto& [x, y] : {std::pair{4, 4}, {6, 4}, {4, 6}, {6, 6}}) EXPECT_EQ(Stored(out, x, y), 0u);
        EXPECT_EQ(Stored(out, 2, 2), 0xFF336699u);
        EXPECT_EQ(Stored(out, 7, 7), 0u);
    }
    // Two neighbours: contributions add, plus 1 for each visit of a pixel that has alpha.
    {
        auto src = Filled(pf32bit, 7, 5, 0);
        PutStored(src->ScanLine(2), 2, pf32bit, 0xFF000000);
        PutStored(src->ScanLine(2), 3, pf32bit, 0xFF000000);
        TBitmap out;
        AddDropShadow(*src, out, 1, 0, 0, 255, clBlack);
        EXPECT_EQ(Alpha(out, 2, 1), 63u + 1);      // edge of the first, then a diagonal of the second
        EXPECT_EQ(Alpha(out, 3, 1), 63u);          // diagonal of the first (0), edge of the second
        EXPECT_EQ(Alpha(out, 1, 2), 63u);
        EXPECT_EQ(Alpha(out, 4, 2), 63u);
        EXPECT_EQ(Alpha(out, 2, 3), 63u + 1);
    }
    // Sizes above 5: share = opacity div size, halved per pixel of (rounded) distance.
    {
        auto src = Filled(pf32bit, 15, 15, 0);
        PutStored(src->ScanLine(7), 7, pf32bit, 0xFF000000);
        TBitmap out;
        AddDropShadow(*src, out, 6, 0, 1, 255, clBlack); // share 42, shadow centre (7, 8)
        struct P {
            int x, y;
            uint32_t alpha;
        };
        const P expect[] = {{8, 8, 21}, {9, 8, 10}, {10, 8, 5}, {13, 8, 0}, {10, 11, 2}, {11, 12, 0}, {7, 14, 0}};
        for (const P& p : expect) EXPECT_EQ(Alpha(out, p.x, p.y), p.alpha) << p.x << "," << p.y;
        EXPECT_EQ(Stored(out, 7, 7), 0xFF000000u);
    }
    // Large radii do not overflow: size 40, share 6 -> 6, 3, 1, 0.
    {
        auto src = Filled(pf32bit, 9, 9, 0);
        PutStored(src->ScanLine(4), 4, pf32bit, 0xFF000000);
        TBitmap out;
        AddDropShadow(*src, out, 40, 0, 0, 255, clBlack);
        EXPECT_EQ(Alpha(out, 5, 4), 3u);
        EXPECT_EQ(Alpha(out, 6, 4), 1u);
        EXPECT_EQ(Alpha(out, 7, 4), 0u);
        EXPECT_EQ(Alpha(out, 8, 8), 0u);
    }
}

TEST(DropShadow, OpacityBounds) {
    // Opacity 0: no shadow, the result is the source itself.
    auto fig = Figure32();
    TBitmap out;
    AddBlackDropShadow(*fig, out, 3, 2, 2, 0);
    EXPECT_TRUE(SameStored(out, *fig));
    // A dense area never passes the opacity.
    auto block = Filled(pf32bit, 16, 8, 0);
    for (int y = 1; y < 6; ++y)
        for (int x = 1; x < 6; ++x) PutStored(block->ScanLine(y), x, pf32bit, 0xFF000000);
    AddBlackDropShadow(*block, out, 2, 8, 0, 100);
    uint32_t most = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 8; x < 16; ++x) most = std::max(most, Alpha(out, x, y));
    EXPECT_EQ(most, 100u);
    // Into the source itself, and from a 24-bit source.
    auto self = Figure32();
    AddBlackDropShadow(*self, *self, 2, 1, 1, 128);
    TBitmap other;
    AddBlackDropShadow(*Figure32(), other, 2, 1, 1, 128);
    EXPECT_TRUE(SameStored(*self, other));
    TBitmap from24(4, 4, pf24bit);
    AddBlackDropShadow(from24, out, 1, 0, 0, 255);
    EXPECT_EQ(out.Width(), 4);
}

TEST(Negate, Formats) {
    // 32-bit: alpha 0 untouched; red only.
    TBitmap p(2, 1, pf32bit);
    PutStored(p.ScanLine(0), 0, pf32bit, 0x80112233);
    PutStored(p.ScanLine(0), 1, pf32bit, 0x00112233);
    NegateChannels(p, nullptr, true, false, false);
    EXPECT_EQ(Stored(p, 0, 0), 0x80EE2233u);
    EXPECT_EQ(Stored(p, 1, 0), 0x00112233u);

    // A mask (white = transparent) protects pixels of the other formats.
    TBitmap mask(3, 1, pf1bit);
    WriteColor(mask, 1, 0, clWhite);
    // 4-bit, standard palette, all channels: 0 -> 15, 7 -> 8, masked pixel kept.
    TBitmap n(3, 1, pf4bit);
    PutStored(n.ScanLine(0), 0, pf4bit, 0);
    PutStored(n.ScanLine(0), 1, pf4bit, 3);
    PutStored(n.ScanLine(0), 2, pf4bit, 7);
    NegateChannels(n, &mask, true, true, true);
    EXPECT_EQ(Stored(n, 0, 0), 15u);
    EXPECT_EQ(Stored(n, 1, 0), 3u);
    EXPECT_EQ(Stored(n, 2, 0), 8u);

    struct Case {
        TPixelFormat format;
        TColor before, after; // pixel 0; pixel 1 is masked and keeps `before`
        bool r, g, b;
    };
    const Case cases[] = {
        {pf24bit, 0x203040, 0xDFCFBF, true, true, true},
        {pf24bit, 0x203040, 0xDF3040, false, false, true}, // colour value: blue in byte 2
        {pf8bit, clRed, clAqua, true, true, true},
        {pf1bit, clBlack, clWhite, true, true, true},
        {pf16bit, clWhite, clBlack, true, true, true},
        {pf4bit, clRed, clYellow, false, true, false}, // fewer channels: through 24 bits
    };
    for (const auto& c : cases) {
        TBitmap b(3, 1, c.format);
        for (int x = 0; x < 3; ++x) WriteColor(b, x, 0, c.before);
        NegateChannels(b, &mask, c.r, c.g, c.b);
        EXPECT_EQ(ReadColor(b, 0, 0), c.after) << c.format;
        EXPECT_EQ(ReadColor(b, 1, 0), c.before) << c.format;
    }
    // 8-bit: the palette itself is inverted too.
    TBitmap e(1, 1, pf8bit);
    const TColor first = e.PaletteColor(0);
    NegateChannels(e, nullptr, true, true, true);
    EXPECT_EQ(e.PaletteColor(0), first ^ 0xFFFFFFu);
}

TEST(Gradient, Horizontal) {
    TBitmap b(256, 2, pf24bit);
    FillHorzGradient24(b, clBlack, clWhite);
    for (const int c : {0, 1, 128, 255}) EXPECT_EQ(ReadColor(b, c, 1), TColor(c * 255 / 256 * 0x010101)) << c;
    EXPECT_EQ(ReadColor(b, 255, 0), 0xFEFEFEu);
    // Channels separately and downwards: red 200 -> 0, blue 0 -> 100 over 10 columns.
    TBitmap s(10, 1, pf24bit);
    FillHorzGradient24(s, 0x0000C8, 0x640000);
    EXPECT_EQ(ReadColor(s, 9, 0), TColor(0x5A0000 | (200 - 9 * 200 / 10)));
    // Equal colours fill any format; different ones on other formats raise a clear error.
    TBitmap e(3, 3, pf8bit);
    FillHorzGradient24(e, clRed, clRed);
    EXPECT_EQ(ReadColor(e, 2, 2), clRed);
    try {
        FillHorzGradient24(e, clRed, clBlue);
        ADD_FAILURE() << "no error";
    } catch (const Exception& ex) {
        EXPECT_STREQ(ex.what(), "The horizontal gradient fill needs a 24-bit bitmap");
    }
}

TEST(Gradient, Vertical) {
    // 4 x 16 (not square): opaque pixels on rows 3..10 from the bottom, a faint pixel on row 0.
    auto make = [] {
        auto b = Filled(pf32bit, 4, 16, 0);
        for (int r = 3; r <= 10; ++r) PutStored(b->ScanLine(15 - r), 1, pf32bit, 0xFF000000);
        PutStored(b->ScanLine(15), 2, pf32bit, 0x02123456);
        return b;
    };
    auto b = make();
    FillVertGradient32(*b, clBlack, clWhite, 'H', 4);
    EXPECT_TRUE(SameStored(*b, *make()));
    FillVertGradient32(*b, clBlack, clWhite, 'V', 4);
    for (int r = 3; r <= 10; ++r) EXPECT_EQ(Stored(*b, 1, 15 - r), 0xFF000000u | uint32_t(255 * r / 16) * 0x010101u) << r;
    EXPECT_EQ(Stored(*b, 2, 15), 0x02123456u); // below the band
    EXPECT_EQ(Stored(*b, 0, 10), 0u);          // alpha 0 stays
    // Minimum 0: every row with alpha; the faint pixel's row 0 gets colour 1.
    FillVertGradient32(*b, clRed, clWhite, 'V', 0);
    EXPECT_EQ(Stored(*b, 2, 15), 0x02FF0000u);
    EXPECT_EQ(Stored(*b, 1, 5), 0xFFFF0000u | uint32_t(255 * 10 / 16) * 0x0101u);
}

TEST(Tone, GreyRanges) {
    struct Case {
        int low, high;
        TColor in, out;
    };
    const Case cases[] = {
        {128, 192, clWhite, 0xBFBFBF}, {128, 192, clBlack, 0x808080}, {128, 192, 0x1E140A, 0x858585}, // 128 + 60 div 12
        {100, 100, clWhite, 0x646464}, // equal bounds: divisor 768
        {0, 1000, clWhite, 0xFFFFFF},  // divisor taken as 1, kept to a byte
    };
    for (const auto& c : cases)
        for (TPixelFormat f : {pf24bit, pf32bit}) {
            auto b = Filled(f, 2, 2, f == pf32bit ? 0xFF000000u : 0);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 2; ++x)
                    PutStored(b->ScanLine(y), x, f, SwapRB(c.in) | (f == pf32bit ? 0xFF000000u : 0));
            GrayscaleRange(*b, TRect{0, 0, 0, 0}, c.low, ColorNone, c.high);
            EXPECT_EQ(ReadColor(*b, 1, 1), c.out) << c.low << "-" << c.high << " " << std::hex << c.in;
        }
    // The disabled look: excepted colour kept in 24/32 bits, every palette entry changed in 8 bits.
    for (TPixelFormat f : {pf24bit, pf32bit}) {
        auto b = Filled(f, 2, 1, 0xFF00FF00 & (f == pf32bit ? 0xFFFFFFFFu : 0xFFFFFFu));
        PutStored(b->ScanLine(0), 1, f, f == pf32bit ? 0xFF0000FFu : 0x0000FFu);
        MakeDisabledImage(*b, nullptr, clLime);
        EXPECT_EQ(ReadColor(*b, 0, 0), clLime);
        EXPECT_EQ(ReadColor(*b, 1, 0), TColor((128 + 255 / 12) * 0x010101));
    }
    TBitmap p(2, 1, pf8bit);
    WriteColor(p, 0, 0, clLime);
    MakeDisabledImage(p, nullptr, clLime);
    EXPECT_EQ(ReadColor(p, 0, 0), TColor((128 + 255 / 12) * 0x010101));
    EXPECT_EQ(p.PaletteSize(), 256);
    // With a mask, images below 32 bits are black under its white part.
    TBitmap img(2, 1, pf24bit), mask(2, 1, pf1bit);
    WriteColor(mask, 0, 0, clWhite);
    MakeDisabledImage(img, &mask, ColorNone);
    EXPECT_EQ(ReadColor(img, 0, 0), clBlack);
    EXPECT_EQ(ReadColor(img, 1, 0), TColor(0x808080));
}

TEST(Tone, GreyAndBrightnessByFormat) {
    // 8-bit: GrayscaleRect greys the palette, indices stay; GrayscaleBitmap moves to the grey palette.
    TBitmap p(1, 1, pf8bit);
    WriteColor(p, 0, 0, clRed);
    const uint32_t index = Stored(p, 0, 0);
    GrayscaleRect(p, TRect{0, 0, 0, 0});
    EXPECT_EQ(Stored(p, 0, 0), index);
    EXPECT_EQ(ReadColor(p, 0, 0), TColor(85 * 0x010101));
    TBitmap q(1, 1, pf8bit);
    WriteColor(q, 0, 0, clRed);
    GrayscaleBitmap(q);
    EXPECT_EQ(Stored(q, 0, 0), 85u); // nearest grey to (255, 0, 0)
    EXPECT_EQ(q.PaletteColor(200), TColor(200 * 0x010101));
    // 32-bit: pixels of alpha 0 are greyed too, alpha kept; rectangles are clipped.
    auto b = Filled(pf32bit, 4, 4, 0x000000FF);
    GrayscaleRect(*b, TRect{-5, -5, 2, 100});
    EXPECT_EQ(Stored(*b, 1, 3), 0x00555555u);
    EXPECT_EQ(Stored(*b, 2, 0), 0x000000FFu);
    // 4-bit through 24 bits: white stays white, red becomes the nearest grey of the palette.
    TBitmap n(2, 1, pf4bit);
    WriteColor(n, 0, 0, clWhite);
    WriteColor(n, 1, 0, clRed);
    GrayscaleRect(n, TRect{0, 0, 0, 0});
    EXPECT_EQ(ReadColor(n, 0, 0), clWhite);
    EXPECT_EQ(ReadColor(n, 1, 0), clGray); // 85 is nearest to 128 of black, grey, silver, white

    struct Case {
        int amount;
        TColor in, out;
    };
    const Case cases[] = {{255, 0x64C80A, 0xC8FF14}, {-255, 0x64C80A, 0}, {0, 0x64C80A, 0x64C80A}, {-128, 0xFF0080, 0x7F0040}};
    for (const auto& c : cases)
        for (TPixelFormat f : {pf24bit, pf32bit, pf8bit}) {
            TBitmap t(1, 1, f);
            if (f == pf8bit) t.SetPaletteColors(std::vector<TColor>{c.in});
            else WriteColor(t, 0, 0, c.in);
            BrightenBitmap(t, c.amount);
            EXPECT_EQ(ReadColor(t, 0, 0), c.out) << c.amount << " format " << f;
        }
    TBitmap ch(1, 1, pf24bit);
    WriteColor(ch, 0, 0, 0x646464);
    BrightenRect(ch, TRect{0, 0, 1, 1}, 255, 0, -255);
    EXPECT_EQ(ReadColor(ch, 0, 0), TColor(0x0064C8));

    auto m = Filled(pf32bit, 2, 1, 0x80102030);
    PutStored(m->ScanLine(0), 1, pf32bit, 0x00102030);
    MakeMonochrome32(*m, 0xFFABCDEF);
    EXPECT_EQ(Stored(*m, 0, 0), 0x80ABCDEFu);
    EXPECT_EQ(Stored(*m, 1, 0), 0x00102030u);
    FadeAlpha32(*m, 128);
    EXPECT_EQ(Alpha(*m, 0, 0), (255u - 128) * 128 / 255);
    TBitmap blue;
    AlphaToBlue24(*m, blue);
    EXPECT_EQ(blue.PixelFormat(), pf24bit);
    EXPECT_EQ(Stored(blue, 0, 0) & 0xFF, (255u - 128) * 128 / 255);
}

TEST(Alpha, Opacity) {
    struct Case {
        int amount;
        bool onlyNonZero;
        uint32_t in, out;
    };
    const Case cases[] = {
        {-255, false, 0xFF123456, 0x00123456}, {255, false, 0x01123456, 0xFF123456}, {128, false, 0x64123456, 0xC8123456},
        {128, false, 0xC8123456, 0xFF123456},  {-128, false, 0xFF123456, 0x7F123456}, {0, false, 0x64123456, 0x64123456},
        {255, false, 0x00000000, 0xFF000000},  {255, true, 0x00000000, 0x00000000},  {255, true, 0x00FFFFFF, 0xFFFFFFFF},
    };
    for (const auto& c : cases) {
        auto src = Filled(pf32bit, 2, 2, c.in);
        TBitmap work, mask(2, 2, pf1bit);
        AdjustOpacity(*src, work, &mask, c.amount, c.onlyNonZero);
        EXPECT_EQ(Stored(work, 1, 1), c.out) << c.amount << std::hex << " " << c.in;
        EXPECT_EQ(ReadColor(mask, 1, 1), (c.out >> 24) == 0 ? clWhite : clBlack) << c.amount;
        EXPECT_EQ(Stored(*src, 1, 1), c.in); // the source stays as it was
    }
    // The same image as source and work, and a 24-bit source copied into a 32-bit work image.
    auto same = Filled(pf32bit, 1, 1, 0x64000000);
    AdjustOpacity(*same, *same, nullptr, 128, false);
    EXPECT_EQ(Stored(*same, 0, 0), 0xC8000000u);
    TBitmap s24(1, 1, pf24bit), work;
    AdjustOpacity(s24, work, nullptr, -10, false);
    EXPECT_EQ(work.PixelFormat(), pf32bit);
}

TEST(Alpha, RoundCornersAndInvert) {
    auto src = Filled(pf32bit, 16, 16, 0xFF204060);
    TBitmap work, mask(16, 16, pf1bit);
    RoundCorners(*src, work, &mask, 4);
    struct P {
        int x, y;
        uint32_t alpha;
    };
    // Distances from the corner centres: 5.66, 4.24, 4.12, 4.47, 3.61, 4, 0.
    const P expect[] = {{0, 0, 0}, {1, 1, 193}, {0, 3, 224}, {0, 2, 135}, {1, 2, 255}, {0, 4, 255}, {4, 4, 255},
                        {15, 0, 0}, {15, 3, 224}, {14, 14, 193}, {3, 15, 224}, {8, 0, 255}};
    for (const P& p : expect) EXPECT_EQ(Alpha(work, p.x, p.y), p.alpha) << p.x << "," << p.y;
    EXPECT_EQ(Stored(work, 1, 1) & 0xFFFFFF, 0x204060u);
    EXPECT_EQ(ReadColor(mask, 0, 0), clWhite);
    EXPECT_EQ(ReadColor(mask, 1, 1), clBlack);
    for (const int r : {16, 0, -3}) {
        RoundCorners(*src, work, nullptr, r);
        EXPECT_TRUE(SameStored(work, *src)) << r;
    }

    struct Case {
        std::vector<uint32_t> in, out;
    };
    const Case cases[] = {
        {{0x00123456, 0x00000000}, {0xFFFFFFFF, 0xFFFFFFFF}}, // all transparent: opaque white
        {{0xFF123456, 0xFF000000}, {0, 0}},                   // all opaque: transparent
        // weighted mean blue (100 * 255 + 200 * 51) div 306 = 116
        {{0xFF000064, 0x00ABCDEF, 0x330000C8}, {0, 0xFF000074, 0xCC0000C8}},
    };
    for (const auto& c : cases) {
        TBitmap b(int(c.in.size()), 1, pf32bit), out;
        for (size_t i = 0; i < c.in.size(); ++i) PutStored(b.ScanLine(0), int(i), pf32bit, c.in[i]);
        InvertOpacity(b, out, nullptr);
        for (size_t i = 0; i < c.out.size(); ++i) EXPECT_EQ(Stored(out, int(i), 0), c.out[i]) << i;
    }
    TBitmap notAlpha(2, 2, pf24bit);
    InvertOpacity(notAlpha, notAlpha, nullptr);
    EXPECT_EQ(notAlpha.PixelFormat(), pf24bit);
}

// Each result is pinned by its hash; a few of its pixels are worked out by hand from the figure
// (see Figure32), so that a hash taken from wrong output cannot pass unnoticed.
TEST(Effects, GoldenImages) {
    struct Pixel {
        int x, y;
        uint32_t value;
        uint32_t bits = 0xFFFFFFFF; // the bits compared
    };
    struct Case {
        const char* name;
        std::function<void(const TBitmap&, TBitmap&)> run;
        uint32_t hash;
        std::vector<Pixel> pixels;
    };
    const Case cases[] = {
        // Opaque figure pixels stay as they are over the shadow; far from the figure nothing is
        // added; beside the stem lies the moved shadow in its colour, at full opacity where the
        // shadow is large and opaque.
        {"shadow3red", [](const TBitmap& s, TBitmap& t) { AddDropShadow(s, t, 3, 2, 2, 200, clRed); }, 0xb2ca9076,
         {{8, 10, 0xFF405040}, {25, 4, 0xFFC82040}, {0, 0, 0}, {31, 0, 0}, {13, 12, 0xFF0000, 0xFFFFFF}}},
        {"shadow8black", [](const TBitmap& s, TBitmap& t) { AddBlackDropShadow(s, t, 8, -3, 4, 255); }, 0xb9a3db61,
         {{8, 10, 0xFF405040}, {31, 0, 0}, {5, 20, 0xFF000000}}},
        // Corners made transparent, the middle and the edges' middles kept.
        {"roundcorners8", [](const TBitmap& s, TBitmap& t) {
             auto full = Filled(pf32bit, 32, 32, 0xFFFFFFFF);
             for (int y = 0; y < 32; ++y)
                 for (int x = 0; x < 32; ++x)
                     if (Stored(s, x, y) >> 24) PutStored(full->ScanLine(y), x, pf32bit, Stored(s, x, y) | 0xFF000000u);
             RoundCorners(*full, t, nullptr, 8);
         }, 0xcc147f1c,
         {{0, 0, 0, 0xFF000000}, {31, 0, 0, 0xFF000000}, {0, 31, 0, 0xFF000000}, {31, 31, 0, 0xFF000000}, {8, 10, 0xFF405040}, {0, 16, 0xFFFFFFFF}, {16, 31, 0xFFFFFFFF}, {26, 26, 0xFF00C000}}},
        // Grey 128 + (b + g + r) div 12, alpha kept: (64 + 80 + 64) div 12 = 17, (64 + 32 + 200) div 12 = 24,
        // 192 div 12 = 16.
        {"disabled", [](const TBitmap& s, TBitmap& t) { t.Assign(s); MakeDisabledImage(t, nullptr, ColorNone); }, 0x5301865,
         {{8, 10, 0xFF919191}, {25, 4, 0xFF989898}, {30, 30, 0x80909090}}},
        // Opaque becomes transparent, alpha 128 becomes 127, transparent takes the alpha-weighted
        // mean colour of the figure (worked out separately: blue 53, green 116, red 85).
        {"invertopacity", [](const TBitmap& s, TBitmap& t) { InvertOpacity(s, t, nullptr); }, 0x34b0d238,
         {{8, 10, 0}, {30, 30, 0x7F00C000}, {0, 0, 0xFF557435}}},
    };
    for (const auto& c : cases) {
        TBitmap out;
        c.run(*Figure32(), out);
        DumpGolden(out, c.name);
        EXPECT_EQ(PixelHash(out), c.hash) << c.name << std::hex << " 0x" << PixelHash(out);
        for (const Pixel& p : c.pixels)
            EXPECT_EQ(Stored(out, p.x, p.y) & p.bits, p.value) << c.name << " at " << p.x << "," << p.y << std::hex << " 0x"
                                                      << Stored(out, p.x, p.y);
    }
}
