// Colour replacement in every format, the Stroke and Smooth effects, comparisons and raw copies.
#include "graphics/bitmapops.h"
#include "graphics/bitmapops_replace.h"
#include "platform/colormatch.h"
#include "platform/paintcanvas.h"
#include "support/Row32.h"
#include <gtest/gtest.h>

using namespace glint;

namespace {

using test::P32;
using test::Row32;

} // namespace

TEST(Replace, Replace32MatchRule) {
    // Pixels here are alpha, red, green, blue from the top byte down, so 0xFFFF0000 is opaque red,
    // while a TColor such as clRed has red in its lowest byte.
    const struct {
        uint32_t pixel, oldValue, newValue;
        bool keepAlpha;
        uint32_t expected;
    } rows[] = {
        {0x28FF0000, 0xFFFF0000, 0xFF0000FF, false, 0xFF0000FF}, // opaque old matches any visible alpha
        {0x28FF0000, 0xFFFF0000, 0xFF0000FF, true, 0x280000FF},  // and keeps the pixel's alpha
        {0x00FF0000, 0xFFFF0000, 0xFF0000FF, false, 0x00FF0000}, // not a transparent pixel
        {0x00123456, 0x00000000, 0xFF00FF00, false, 0xFF00FF00}, // 0 matches every transparent pixel
        {0x80FF0000, 0x80FF0000, 0xFF00FF00, true, 0x8000FF00},  // exact match, alpha kept
        {0x81FF0000, 0x80FF0000, 0xFF00FF00, false, 0x81FF0000}, // half alpha matches only itself
        {0x40FF0000, 0xFFFF0000, 0x800000FF, true, 0x800000FF},  // new not opaque: no keeping
    };
    for (const auto& r : rows) {
        // Each row gets a new one-pixel bitmap because the replacement works in place.
        auto b = Row32({r.pixel});
        ReplaceColor32(*b, r.oldValue, r.newValue, r.keepAlpha);
        EXPECT_EQ(P32(*b, 0), r.expected) << std::hex << r.pixel << " " << r.oldValue;
    }
    // Each pixel is exchanged at most once: the first turns blue and is not turned back. The last
    // one, red at alpha 0x40, matches the opaque red and takes the other value whole, so its alpha
    // becomes 0xFF.
    auto s = Row32({0xFFFF0000, 0xFF0000FF, 0x00000000, 0x40FF0000});
    SwapColors32(*s, 0xFFFF0000, 0xFF0000FF);
    EXPECT_EQ(P32(*s, 0), 0xFF0000FFu);
    EXPECT_EQ(P32(*s, 1), 0xFFFF0000u);
    EXPECT_EQ(P32(*s, 2), 0u);
    EXPECT_EQ(P32(*s, 3), 0xFF0000FFu);
}

TEST(Replace, ReplaceAndSwapOnEveryFormat) {
    for (TPixelFormat f : {pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfDevice}) {
        // One bit holds just two colours, so the third column repeats black there and its checks
        // are skipped.
        const bool mono = f == pf1bit;
        const TColor a = mono ? clBlack : clRed, b = mono ? clWhite : clBlue, other = mono ? clBlack : clLime;
        TBitmap img(3, 2, f);
        for (int y = 0; y < 2; ++y) {
            WriteColor(img, 0, y, a);
            WriteColor(img, 1, y, b);
            WriteColor(img, 2, y, other);
        }
        // Alpha is set by hand because a visible colour does not match a pixel of alpha 0, and the
        // replacement would then change nothing.
        if (f == pf32bit)
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 3; ++x) img.ScanLine(y)[4 * x + 3] = 0xFF;
        // The swap runs on a clone so that the replacement below still starts from the original
        // three columns.
        auto swapped = img.Clone();
        SwapColors(*swapped, a, b);
        EXPECT_EQ(ReadColor(*swapped, 0, 0), b) << int(f);
        EXPECT_EQ(ReadColor(*swapped, 1, 1), a) << int(f);
        if (!mono) EXPECT_EQ(ReadColor(*swapped, 2, 0), other);
        ReplaceColor(img, a, b);
        EXPECT_EQ(ReadColor(img, 0, 0), b) << int(f);
        EXPECT_EQ(ReadColor(img, 1, 1), b) << int(f);
        if (!mono) EXPECT_EQ(ReadColor(img, 2, 0), other);
    }
    // An 8-bit image whose palette lacks the old colour: the nearest entry's pixels change.
    TBitmap p(2, 1, pf8bit);
    // Black is missing and 0x000010 is the entry closest to it, so pixels of index 0 are the ones
    // replaced. They move to index 2, the white entry; the pixel of index 1 stays.
    std::vector<TColor> pal = {0x000010, 0x808080, 0xFFFFFF};
    p.SetPaletteColors(pal);
    PutStored(p.ScanLine(0), 0, pf8bit, 0);
    PutStored(p.ScanLine(0), 1, pf8bit, 1);
    ReplaceColor(p, 0x000000, 0xFFFFFF);
    EXPECT_EQ(GetStored(p.ScanLine(0), 0, pf8bit), 2u);
    EXPECT_EQ(GetStored(p.ScanLine(0), 1, pf8bit), 1u);
    // 32-bit images keep their alpha.
    auto t = Row32({0x40FF0000, 0x00FF0000});
    ReplaceColor(*t, clRed, clBlue);
    EXPECT_EQ(P32(*t, 0), 0x400000FFu);
    EXPECT_EQ(P32(*t, 1), 0x00FF0000u);
}

TEST(Replace, StrokeOutline32) {
    // A single opaque pixel in the middle of 5 x 5.
    auto make = [] {
        auto b = std::make_unique<TBitmap>(5, 5, pf32bit);
        PutStored(b->ScanLine(2), 2, pf32bit, 0xFF00FF00);
        return b;
    };
    auto none = make();
    StrokeOutline(*none, nullptr, 0x000000FF, true, 80); // colour alpha 0
    EXPECT_EQ(P32(*none, 2, 1), 0u);
    for (bool eight : {false, true}) {
        auto b = make();
        auto mask = NewMonoBitmap();
        // The stroke colour is a TColor with alpha in its top byte, so 0x800000FF is drawn as the
        // pixel 0x80FF0000. The last argument is the alpha from which a pixel counts as solid in
        // the mask.
        StrokeOutline(*b, mask.get(), 0x800000FF, eight, 80); // red of alpha 128
        EXPECT_EQ(P32(*b, 2, 1), 0x80FF0000u);
        EXPECT_EQ(P32(*b, 1, 2), 0x80FF0000u);
        EXPECT_EQ(P32(*b, 1, 1), eight ? 0x80FF0000u : 0u); // corner neighbour
        EXPECT_EQ(P32(*b, 2, 2), 0xFF00FF00u);
        EXPECT_EQ(P32(*b, 0, 0), 0u);
        EXPECT_EQ(ReadColor(*mask, 2, 1), clBlack); // 128 is not below 80
        EXPECT_EQ(ReadColor(*mask, 0, 0), clWhite);
    }
    // A half-transparent pixel next to the opaque one keeps its colour over the stroke.
    auto h = make();
    PutStored(h->ScanLine(2), 3, pf32bit, 0x800000FF);
    // The stroke goes underneath: the half-transparent blue is blended over opaque green instead
    // of being overwritten.
    StrokeOutline(*h, nullptr, 0xFF00FF00, false, 80);
    EXPECT_EQ(P32(*h, 3, 2), BlendPixelOver(0x800000FF, 0xFF00FF00));
}

TEST(Replace, StrokeOutlineWithAMaskIsOnePixelWide) {
    for (TPixelFormat f : {pf4bit, pf8bit, pf24bit}) {
        TBitmap img(7, 7, f);
        // Black marks the shape, a 3 x 3 block from 2 to 4 in both directions. The image itself
        // stays black, so the outline can come from the mask alone.
        auto mask = NewBitmap(pf1bit, 7, 7, clWhite);
        for (int y = 2; y < 5; ++y)
            for (int x = 2; x < 5; ++x) WriteColor(*mask, x, y, clBlack);
        StrokeOutline(img, mask.get(), clRed, false, 80);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 7; ++x) {
                const bool block = x >= 2 && x < 5 && y >= 2 && y < 5;
                // With four neighbours the corners stay out: (2,1) touches the block's top edge
                // and is stroked, (1,1) touches it only diagonally and is not. Pixels newly added
                // to the mask must not spread the stroke further, or it would be wider than one
                // pixel.
                const bool side = !block && ((x >= 2 && x < 5 && (y == 1 || y == 5)) || (y >= 2 && y < 5 && (x == 1 || x == 5)));
                EXPECT_EQ(ReadColor(img, x, y), side ? clRed : clBlack) << x << "," << y << " format " << int(f);
                EXPECT_EQ(ReadColor(*mask, x, y), block || side ? clBlack : clWhite);
            }
    }
}

TEST(Replace, Smoothing) {
    TBitmap b(5, 5, pf32bit);
    PutStored(b.ScanLine(2), 2, pf32bit, 0xFFFFFFFF);
    Smooth32(b);
    // The pixel itself weighs 8 and each of its four direct neighbours 1, which gives the divisor
    // 12. Alpha is smoothed like the colour channels.
    EXPECT_EQ(P32(b, 2, 2), 0xAAAAAAAAu); // 8 x 255 div 12 = 170
    EXPECT_EQ(P32(b, 2, 1), 0x15151515u); // 255 div 12 = 21
    EXPECT_EQ(P32(b, 0, 0), 0u);
    // A corner pixel has two neighbours, an edge pixel three.
    TBitmap c(3, 3, pf32bit);
    PutStored(c.ScanLine(0), 1, pf32bit, 0xFF000000);
    PutStored(c.ScanLine(1), 1, pf32bit, 0xFF000000);
    Smooth32(c);
    // The divisor is 8 plus the neighbours that exist, 10 here and 11 below. The set centre pixel
    // is diagonal to this corner; counting it would raise the result above 25.
    EXPECT_EQ(P32(c, 0, 0) >> 24, 255u / 10);
    EXPECT_EQ(P32(c, 0, 1) >> 24, 255u / 11);
    // Smooth24 leaves masked pixels alone but reads them as neighbours.
    TBitmap d(3, 1, pf24bit);
    PutStored(d.ScanLine(0), 0, pf24bit, 0xFFFFFF);
    auto mask = NewBitmap(pf1bit, 3, 1, clBlack);
    // White in the mask protects a pixel, black lets it be smoothed.
    WriteColor(*mask, 0, 0, clWhite);
    SmoothBitmap(d, mask.get());
    EXPECT_EQ(GetStored(d.ScanLine(0), 0, pf24bit), 0xFFFFFFu);
    EXPECT_EQ(GetStored(d.ScanLine(0), 1, pf24bit), 0x191919u); // 255 div 10
    TBitmap e(3, 1, pf8bit);
    SmoothBitmap(e, nullptr); // other formats: nothing
}

TEST(Replace, ComparisonsAndCopies) {
    auto a = Row32({0x10203040, 0xFF000000});
    auto b = Row32({0x20203040, 0x00000000});
    // The first comparison ignores alpha, the second needs all 32 bits equal and, as the 24-bit
    // case below shows, 32-bit images on both sides.
    EXPECT_TRUE(SameBitmapPixels(*a, *b));
    EXPECT_FALSE(SameBitmap32(*a, *b));
    EXPECT_TRUE(SameBitmap32(*a, *a->Clone()));
    TBitmap c24(2, 1, pf24bit);
    PutStored(c24.ScanLine(0), 0, pf24bit, 0x203040);
    EXPECT_TRUE(SameBitmapPixels(*a, c24));
    EXPECT_FALSE(SameBitmap32(*a, c24));
    TBitmap c8(2, 1, pf8bit);
    EXPECT_FALSE(SameBitmapPixels(*a, c8));

    // CopyRect32 with x = -2 drops the first two columns.
    auto src = Row32({1, 2, 3, 4, 5});
    TBitmap dst(4, 1, pf32bit);
    // Source column 2 lands on column 0, so 3, 4 and 5 fill the first three columns and the fourth
    // is not touched.
    CopyRect32(*src, dst, {0, 0, 5, 1}, -2, 0);
    EXPECT_EQ(P32(dst, 0), 3u);
    EXPECT_EQ(P32(dst, 2), 5u);
    EXPECT_EQ(P32(dst, 3), 0u);
    // Only the first source pixel fits at column 3; the other four fall outside and are dropped.
    CopyBitmap32At(*src, dst, 3, 0);
    EXPECT_EQ(P32(dst, 3), 1u);
    // Masked copy multiplies the alphas; alpha 0 writes 0.
    auto s = Row32({0xFF112233, 0x80112233, 0xFF445566});
    auto al = Row32({0x80000000, 0x80000000, 0x00FFFFFF});
    TBitmap t(3, 1, pf32bit);
    // The filler proves that a pixel of alpha 0 is really written as 0 and not just skipped.
    std::fill(t.Bits(), t.Bits() + t.BitsSize(), uint8_t(0x77));
    CopyBitmap32MaskedAt(*s, *al, t, 0, 0);
    EXPECT_EQ(P32(t, 0), 0x80112233u);
    // 128 x 128 / 255 is about 64, or 0x40. The colour bytes are copied without being scaled.
    EXPECT_EQ(P32(t, 1), 0x40112233u);
    EXPECT_EQ(P32(t, 2), 0u);
    // An alpha image of another size makes the call do nothing: its alpha of 0xFF would otherwise
    // have turned the first pixel into 0xFF112233.
    auto wrong = Row32({0xFF000000});
    CopyBitmap32MaskedAt(*s, *wrong, t, 0, 0);
    EXPECT_EQ(P32(t, 0), 0x80112233u);

    TBitmap pal(2, 1, pf4bit);
    WriteColor(pal, 1, 0, clYellow);
    auto copy = CopyAsBitmap24(pal);
    EXPECT_EQ(copy->PixelFormat(), pf24bit);
    EXPECT_EQ(ReadColor(*copy, 1, 0), clYellow);
}
