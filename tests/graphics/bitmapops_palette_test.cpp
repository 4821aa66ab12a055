// Bitmap palettes: the walk order and sort key that fix palette order, black and white
// completion, exact palettes and the slot reservation with its merge rule.
#include "graphics/bitmapops.h"
#include "graphics/bitmapops_palette.h"
#include "graphics/bitmapops_replace.h"
#include "graphics/palettenames.h"
#include "platform/colormatch.h"
#include "platform/paintcanvas.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <vector>

using namespace glint;

namespace {

std::vector<int32_t> Items(const TListLongint& l) {
    std::vector<int32_t> v;
    for (int i = 0; i < l.Count(); ++i) v.push_back(l.GetItem(i));
    return v;
}

TListLongint ListOf(std::initializer_list<int32_t> values) {
    TListLongint l;
    for (int32_t v : values) l.Add(v);
    return l;
}

// An 8-bit image of the given width whose pixel x has index indices[x].
std::unique_ptr<TBitmap> Indexed(const std::vector<int>& indices, const std::vector<TColor>& palette) {
    auto b = std::make_unique<TBitmap>(int(indices.size()), 1, pf8bit);
    b->SetPaletteColors(palette);
    for (size_t x = 0; x < indices.size(); ++x) PutStored(b->ScanLine(0), int(x), pf8bit, uint32_t(indices[x]));
    return b;
}

std::vector<TColor> Colors(const TBitmap& b) {
    std::vector<TColor> c;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) c.push_back(ReadColor(b, x, y));
    return c;
}

} // namespace

TEST(Palette, SortKeyInterleavesTheChannelBits) {
    const struct {
        TColor color;
        int32_t key;
    } rows[] = {{clBlack, 0}, {clWhite, 0xFFFFFF}, {clRed, 0x249249}, {clLime, 0x492492}, {clBlue, 0x924924},
                {0x000001, 1}, {0x000100, 2}, {0x010000, 4}, {0x000080, 0x200000}, {0x800000, 0x800000}};
    for (const auto& r : rows) EXPECT_EQ(ColorSortKey(r.color), r.key) << std::hex << r.color;
}

TEST(Palette, BuildImagePaletteOrder) {
    TBitmap img(2, 1, pf24bit);
    WriteColor(img, 0, 0, clRed);
    WriteColor(img, 1, 0, clBlue);
    TListLongint list;
    BuildImagePalette(img, false, false, 4, list);
    EXPECT_EQ(Items(list), (std::vector<int32_t>{0, int32_t(clRed), int32_t(clBlue), 0xFFFFFF}));
    // With the standard 16 first, the image's new colours are sorted after them; fill completes.
    TBitmap img2(3, 1, pf24bit);
    WriteColor(img2, 0, 0, 0x102030);
    WriteColor(img2, 1, 0, clRed);
    WriteColor(img2, 2, 0, 0x010101);
    BuildImagePalette(img2, true, true, 20, list);
    ASSERT_EQ(list.Count(), 20);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(list.GetItem(i), RGBToColorValue(PalRGB_DEFAULT16[size_t(i)]));
    EXPECT_EQ(list.GetItem(16), 0x010101);
    EXPECT_EQ(list.GetItem(17), 0x102030);
    // Completed from the 256 standard colours the list lacks, in table order: the first greys.
    EXPECT_EQ(list.GetItem(18), 0x090909);
    EXPECT_EQ(list.GetItem(19), 0x121212);
    // Gray levels of an 8-bit image walk through its palette.
    TBitmap g(3, 2, pf8bit);
    WriteColor(g, 0, 0, clGray);
    WriteColor(g, 2, 1, clSilver);
    TListLongint seen;
    CollectBitmapColors(g, seen);
    EXPECT_EQ(Items(seen), (std::vector<int32_t>{int32_t(clGray), 0, int32_t(clSilver)}));
}

TEST(Palette, CollectingStopsAtTheMaximum) {
    TBitmap img(3, 1, pf24bit);
    WriteColor(img, 0, 0, clRed);
    WriteColor(img, 1, 0, clLime);
    WriteColor(img, 2, 0, clBlue);
    TListLongint list;
    EXPECT_FALSE(CollectBitmapColorsMax(img, list, 2));
    EXPECT_EQ(Items(list), (std::vector<int32_t>{int32_t(clRed), int32_t(clLime)}));
    TListLongint all = ListOf({int32_t(clLime)});
    EXPECT_TRUE(CollectBitmapColorsMax(img, all, 3));
    EXPECT_EQ(Items(all), (std::vector<int32_t>{int32_t(clLime), int32_t(clRed), int32_t(clBlue)}));
    // A colour in a fully transparent pixel still counts.
    TBitmap t(1, 1, pf32bit);
    PutStored(t.ScanLine(0), 0, pf32bit, 0x00123456);
    EXPECT_TRUE(BitmapHasColor(t, 0x563412));
    EXPECT_FALSE(BitmapHasColor(t, clBlack));
    TBitmap empty;
    EXPECT_FALSE(BitmapHasColor(empty, clBlack));
}

TEST(Palette, FillAndForceBlackWhite) {
    TListLongint l = ListOf({int32_t(clRed)});
    FillWithDefaultColors(l, 4);
    // Black is never added while an unfilled slot (0) is in the list.
    EXPECT_EQ(Items(l), (std::vector<int32_t>{int32_t(clRed), int32_t(clMaroon), int32_t(clGreen), int32_t(clOlive)}));

    TListLongint both = ListOf({0x123456, 0, 0xFFFFFF});
    EXPECT_FALSE(ForceBlackWhiteInList(both));
    EXPECT_EQ(Items(both), (std::vector<int32_t>{0x123456, 0, 0xFFFFFF}));
    TListLongint neither = ListOf({0x101010, 0xE0E0E0, 0x808080, 0xF0F0F0});
    EXPECT_TRUE(ForceBlackWhiteInList(neither));
    EXPECT_EQ(Items(neither), (std::vector<int32_t>{0, 0xE0E0E0, 0x808080, 0xFFFFFF}));
    // Two entries: the one made white stays white.
    TListLongint two = ListOf({0x808080, 0x808080});
    ForceBlackWhiteInList(two);
    EXPECT_EQ(Items(two), (std::vector<int32_t>{0xFFFFFF, 0}));

    TBitmap b(2, 2, pf4bit);
    FitPaletteToBitmap(b, ListOf({0x101010, 0x202020, 0xE0E0E0}), true);
    ASSERT_EQ(b.PaletteSize(), 16);
    // Completed from the standard table (black skipped, the list being short of aqua and white
    // at 16), then the entries nearest to white and black forced.
    EXPECT_EQ(b.PaletteColor(3), TColor(clMaroon));
    EXPECT_EQ(b.PaletteColor(15), TColor(clFuchsia));
    EXPECT_EQ(b.PaletteColor(2), clWhite);
    EXPECT_EQ(b.PaletteColor(0), clBlack);
    EXPECT_EQ(b.PaletteColor(1), TColor(0x202020));
}

TEST(Palette, ExactPaletteConversion) {
    // 256 distinct colours, none black or white.
    TBitmap img(16, 16, pf24bit);
    for (int i = 0; i < 256; ++i) WriteColor(img, i % 16, i / 16, TColor(0x010000 * (i + 0) + 0x000100 * 7 + 3));
    TBitmap t;
    EXPECT_TRUE(ConvertToExactPalette(img, t, false, false));
    EXPECT_EQ(t.PixelFormat(), pf8bit);
    EXPECT_TRUE(SameBitmapPixels(img, t));
    EXPECT_FALSE(ConvertToExactPalette(img, t, true, false));
    // With black and white among them, reserving works.
    WriteColor(img, 0, 0, clBlack);
    WriteColor(img, 1, 0, clWhite);
    EXPECT_TRUE(ConvertToExactPalette(img, t, true, false));
    EXPECT_TRUE(SameBitmapPixels(img, t));
    EXPECT_EQ(t.PaletteColor(0), clBlack);
    EXPECT_EQ(t.PaletteColor(1), clWhite);
    // A few colours with fill: the rest of the palette from the standard colours.
    TBitmap few(2, 1, pf24bit);
    WriteColor(few, 0, 0, 0x123456);
    EXPECT_TRUE(ConvertToExactPalette(few, few, false, true));
    EXPECT_EQ(few.PaletteSize(), 256);
    EXPECT_EQ(few.PaletteColor(0), TColor(0x123456));
    EXPECT_EQ(few.PaletteColor(1), clBlack);
    EXPECT_EQ(few.PaletteColor(2), clMaroon);
}

// Exact palettes hold the colours in the order the rows first show them, after black and white
// when those are reserved, and every pixel keeps its colour; one colour past 256 refuses. The
// images mix colours that share a red or a green, runs, black and white among them.
TEST(Palette, ExactPaletteKeepsFirstAppearanceOrder) {
    struct Case {
        const char* name;
        int width, height, colours;
        uint32_t mixing; // how far apart the channels of neighbouring colours are
        bool reserve, fill;
        bool fits;
    };
    const Case cases[] = {
        {"one colour", 7, 3, 1, 1, false, false, true},
        {"black and white met late", 9, 9, 20, 0x010101, true, true, true},
        {"one red, 200 greens", 40, 10, 200, 0x000100, false, false, true},
        {"one blue, shared reds", 33, 17, 256, 0x010003, false, true, true},
        {"256 with 2 reserved", 32, 9, 256, 0x030201, true, false, false},
        {"254 with 2 reserved", 32, 8, 254, 0x070503, true, false, true},
        {"257 colours", 257, 1, 257, 0x010101, false, false, false},
        {"runs of 5", 50, 20, 90, 0x0B0703, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBitmap img(c.width, c.height, pf24bit);
        std::vector<TColor> colours;
        for (int i = 0; i < c.colours; ++i) colours.push_back(TColor((uint32_t(i) * c.mixing) & 0xFFFFFF));
        uint32_t seed = 12345;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                seed = seed * 1103515245u + 12345u;
                const int at = y * c.width + x;
                // Every colour shows at least once, the rest in runs.
                const int pick = at < c.colours ? (c.colours - 1 - at) : int((seed >> 16) % uint32_t(c.colours));
                WriteColor(img, x, y, colours[size_t(c.name[0] == 'r' ? at / 5 % c.colours : pick)]);
            }
        if (c.reserve && c.colours > 10) {
            WriteColor(img, c.width - 1, c.height - 1, clWhite);
            WriteColor(img, c.width - 2, c.height - 1, clBlack);
        }
        // What the palette must be: first appearances, row by row.
        std::vector<TColor> expected;
        if (c.reserve) expected = {clBlack, clWhite};
        for (const TColor colour : Colors(img))
            if (std::find(expected.begin(), expected.end(), colour) == expected.end()) expected.push_back(colour);
        TBitmap t;
        ASSERT_EQ(ConvertToExactPalette(img, t, c.reserve, c.fill), c.fits);
        ASSERT_EQ(expected.size() <= 256, c.fits);
        if (!c.fits) continue;
        EXPECT_EQ(t.PixelFormat(), pf8bit);
        EXPECT_TRUE(SameBitmapPixels(img, t));
        ASSERT_EQ(t.PaletteSize(), 256);
        for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(t.PaletteColor(int(i)), expected[i]) << "entry " << i;
        if (!c.fill)
            for (int i = int(expected.size()); i < 256; ++i) EXPECT_EQ(t.PaletteColor(i), clBlack) << "entry " << i;
    }
}

TEST(Palette, ClearUnusedEntriesOfAShortPalette) {
    // A 16-entry palette on an 8-bit image: padded to 256 before counting.
    auto b = Indexed({0, 1, 2, 3}, {0x111111, 0x222222, 0x333333, 0x444444, 0x555555, 0x666666, 0x777777, 0x888888,
                                     0x999999, 0xAAAAAA, 0xBBBBBB, 0xCCCCCC, 0xDDDDDD, 0xEEEEEE, 0x121212, 0x131313});
    ASSERT_EQ(b->PaletteSize(), 16);
    const auto before = Colors(*b);
    ClearUnusedPaletteEntries(*b, true);
    ASSERT_EQ(b->PaletteSize(), 256);
    EXPECT_EQ(Colors(*b), before);
    EXPECT_EQ(b->PaletteColor(4), clWhite); // first unused entry takes white; black is everywhere else
    EXPECT_EQ(b->PaletteColor(5), clBlack);
    EXPECT_EQ(b->PaletteColor(255), clBlack);

    // Every entry but one used, no black or white: black lands in the free entry, white in the
    // least used one, and neither removes the other.
    std::vector<int> idx;
    std::vector<TColor> pal(256);
    for (int i = 0; i < 256; ++i) pal[size_t(i)] = TColor(0x404040 + i);
    for (int i = 0; i < 256; ++i)
        if (i != 9)
            for (int k = 0; k < (i == 30 ? 1 : 2); ++k) idx.push_back(i);
    auto full = Indexed(idx, pal);
    ClearUnusedPaletteEntries(*full, true);
    EXPECT_EQ(full->PaletteColor(9), clBlack);
    EXPECT_EQ(full->PaletteColor(30), clWhite);
}

TEST(Palette, EnsureBlackWhiteForMask) {
    std::vector<TColor> pal(256, 0x808080);
    pal[0] = 0xFFFFFF;
    pal[1] = 0x000000;
    pal[2] = 0x123456;
    auto b = Indexed({2, 2}, pal);
    const auto before = b->PaletteColors();
    EnsureBlackWhiteForMask(*b, nullptr);
    EXPECT_EQ(b->PaletteColors(), before);

    // No black, no white: least and greatest red + 2 x blue become black and white; masked
    // pixels go dark to black and light to white.
    std::vector<TColor> p2(256);
    for (int i = 0; i < 256; ++i) p2[size_t(i)] = TColor(0x303030 + (i % 64) * 0x010101);
    p2[7] = 0x0000F0;   // red 240: bright by red + 2 x blue
    p2[8] = 0xF000F0;   // red and blue 240: brightest
    p2[9] = 0x00F000;   // green only: darkest by that measure
    p2[10] = 0xC0C0C0;
    auto c = Indexed({7, 10, 3}, p2);
    auto mask = NewBitmap(pf1bit, 3, 1, clWhite);
    WriteColor(*mask, 2, 0, clBlack);
    EnsureBlackWhiteForMask(*c, mask.get());
    EXPECT_EQ(c->PaletteColor(9), clBlack);
    EXPECT_EQ(c->PaletteColor(8), clWhite);
    EXPECT_EQ(ReadColor(*c, 0, 0), clBlack); // 240 < 385
    EXPECT_EQ(ReadColor(*c, 1, 0), clWhite); // 576 >= 385
    EXPECT_EQ(ReadColor(*c, 2, 0), p2[3]);
}

// The masked pixel's entry is used by no other pixel: it is the one freed, and only the indices
// below it move up.
TEST(Palette, ReserveSlotFreesTheFirstUnusedEntry) {
    std::vector<TColor> pal(256);
    for (int i = 0; i < 256; ++i) pal[size_t(i)] = TColor(0x200000 + i * 0x000101);
    std::vector<int> idx;
    for (int i = 0; i < 10; ++i) idx.push_back(i);
    auto b = Indexed(idx, pal);
    auto mask = NewBitmap(pf1bit, 10, 1, clBlack);
    WriteColor(*mask, 4, 0, clWhite);
    const auto before = Colors(*b);
    int index = -1;
    ReservePaletteSlotForMask(*b, *mask, index, ColorNone);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(b->PaletteColor(0), TColor(1)); // 0 is taken by the freed entry
    EXPECT_EQ(GetStored(b->ScanLine(0), 4, pf8bit), 0u);
    for (int x = 0; x < 10; ++x)
        if (x != 4) {
            EXPECT_EQ(GetStored(b->ScanLine(0), x, pf8bit), uint32_t(x < 4 ? x + 1 : x));
            EXPECT_EQ(ReadColor(*b, x, 0), before[size_t(x)]);
        }
    EXPECT_EQ(b->PaletteColor(11), pal[11]); // entries past the freed one stay
}

TEST(Palette, ReserveSlotMergesTheClosestPair) {
    // Every entry used; 7 and 200 the only identical pair.
    std::vector<TColor> pal(256);
    for (int i = 0; i < 256; ++i) pal[size_t(i)] = TColor(0x408000 + i);
    pal[200] = pal[7];
    const struct {
        int extra;   // index given 44 more pixels
        int freed;   // expected freed entry
    } rows[] = {{200, 7}, {7, 200}};
    for (const auto& r : rows) {
        std::vector<int> idx;
        for (int i = 0; i < 256; ++i) idx.push_back(i);
        for (int k = 0; k < 44; ++k) idx.push_back(r.extra);
        auto b = Indexed(idx, pal);
        const auto before = Colors(*b);
        auto mask = NewBitmap(pf1bit, b->Width(), 1, clBlack);
        int index = -1;
        ReservePaletteSlotForMask(*b, *mask, index, 0x00FF00FF);
        EXPECT_EQ(b->PaletteColor(0), TColor(0x00FF00FF));
        EXPECT_EQ(Colors(*b), before) << "freed " << r.freed;
        // Indices below the freed entry moved up by one; none uses index 0.
        const int kept = r.freed == 7 ? 200 : 7;
        EXPECT_EQ(GetStored(b->ScanLine(0), r.freed, pf8bit), uint32_t(kept < r.freed ? kept + 1 : kept));
        EXPECT_EQ(GetStored(b->ScanLine(0), 0, pf8bit), 1u);
        EXPECT_EQ(GetStored(b->ScanLine(0), 255, pf8bit), 255u);
    }
}

TEST(Palette, ApplyMaskAsPaletteColor) {
    std::vector<TColor> pal(256);
    for (int i = 0; i < 256; ++i) pal[size_t(i)] = TColor(0x300000 + i);
    pal[0] = clBlack;
    pal[1] = clWhite;
    auto b = Indexed({0, 1, 5, 6}, pal);
    auto mask = NewBitmap(pf1bit, 4, 1, clBlack);
    WriteColor(*mask, 3, 0, clWhite);
    // Present colour: its index, palette unchanged.
    ApplyMaskAsPaletteColor(*b, *mask, TColor(0x300000 + 5));
    EXPECT_EQ(GetStored(b->ScanLine(0), 3, pf8bit), 5u);
    EXPECT_EQ(b->PaletteColors(), pal);
    // Missing colour: the first unused entry (2) takes it.
    ApplyMaskAsPaletteColor(*b, *mask, 0xABCDEF);
    EXPECT_EQ(b->PaletteColor(2), TColor(0xABCDEF));
    EXPECT_EQ(GetStored(b->ScanLine(0), 3, pf8bit), 2u);
    EXPECT_EQ(ReadColor(*b, 0, 0), clBlack);
}

TEST(Palette, GivingAndReadingPalettes) {
    TBitmap b(2, 2, pf8bit);
    SetPaletteFromList(b, ListOf({0x010203, 0x040506}));
    EXPECT_EQ(b.PaletteSize(), 2);
    SetPaletteEntry(b, 1, clRed);
    EXPECT_EQ(b.PaletteColor(1), clRed);
    TListLongint got;
    GetBitmapColors(b, got);
    EXPECT_EQ(Items(got), (std::vector<int32_t>{0x010203, int32_t(clRed)}));
    SetDefaultPalette(b);
    EXPECT_EQ(b.PaletteSize(), 256);
    TBitmap t(2, 1, pf24bit);
    WriteColor(t, 0, 0, clRed);
    GetBitmapColors(t, got);
    EXPECT_EQ(got.Count(), 256);
    EXPECT_EQ(got.GetItem(0), 0);
    EXPECT_EQ(got.GetItem(1), int32_t(clRed));
    EXPECT_EQ(got.GetItem(2), 0xFFFFFF);
    SortColorRange(got, 5, 2); // nothing to sort
    EXPECT_EQ(got.GetItem(1), int32_t(clRed));

    TBitmap m(4, 1, pf8bit);
    WriteColor(m, 0, 0, clRed);
    WriteColor(m, 1, 0, clWhite);
    ConvertToMacPalette(m);
    EXPECT_EQ(ReadColor(m, 1, 0), clWhite);
}
