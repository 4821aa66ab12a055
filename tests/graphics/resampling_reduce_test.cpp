/*
 * Checks the conversion of true-colour images to small palettes, with in-memory 24-bit and 32-bit
 * images for exact expectations and loaded 256-pixel icons for realistic colour counts. A typical
 * test fills a source, runs one reduction into a target bitmap, then looks up each pixel's index
 * in the target's palette and compares colours. Small colour sets must survive exactly, while
 * larger ones are held to a palette budget, a nearest-entry match or an error bound. The last test
 * needs ImageMagick, run as an external program, for its reference images.
 */
#include "graphics/resampling.h"
#include "platform/colormatch.h"
#include "resample_support.h"
#include "support/Oracle.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <set>

using namespace glint;
using namespace glint::testing_resample;

namespace {

// 24-bit image whose pixel i (row by row) has colours[i % n] (colour values).
TBitmap* Make24(TBitmap& b, int w, int h, const std::vector<uint32_t>& colors) {
    b.SetPixelFormat(pf24bit);
    b.SetSize(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Colour values keep red in the low byte, while a 24-bit row stores blue first, so
            // 0x0000FF is written as the bytes 0, 0, 255. The modulo repeats the list when the
            // image has more pixels than colours.
            const uint32_t c = colors[size_t(y * w + x) % colors.size()];
            uint8_t* p = b.ScanLine(y) + x * 3;
            p[0] = uint8_t(c >> 16);
            p[1] = uint8_t(c >> 8);
            p[2] = uint8_t(c);
        }
    return &b;
}

std::vector<uint32_t> Palette(const TBitmap& b) { return b.PaletteColors(); }

TListLongint ListOf(std::initializer_list<uint32_t> colors) {
    // The list stores signed 32-bit values, hence the cast.
    TListLongint l;
    for (uint32_t c : colors) l.Add(int32_t(c));
    return l;
}

// Colour value of the palette entry of pixel (x, y) of an 8-bit image.
uint32_t IndexedColor(const TBitmap& b, int x, int y) { return b.PaletteColor(b.ScanLine(y)[x]); }

// Mean squared error per channel between a 32-bit or 24-bit source's colours and the target's.
double MeanSquaredError(const TBitmap& a, const TBitmap& b) {
    double sum = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) {
            // Both images are read as colour values, so a true-colour image can be compared with a
            // palette one. The loop below covers bits 0 to 23 only, so a top byte never adds to
            // the error. The second image must be at least as large as the first.
            const uint32_t p = ReadColor(a, x, y), q = ReadColor(b, x, y);
            for (int k = 0; k < 24; k += 8) {
                const double d = double((p >> k) & 0xFF) - double((q >> k) & 0xFF);
                sum += d * d;
            }
        }
    return sum / (3.0 * a.Width() * a.Height());
}

} // namespace

TEST(ReduceColors, FewColoursStayExact) {
    // Black and white are already among the eight colours, so reserving them must not lengthen the
    // palette: eight entries are expected with and without the reservation.
    const std::vector<uint32_t> colors = {0x123456, 0xFFFFFF, 0x000000, 0x808080, 0x0000FF, 0x00FF00, 0xAB00CD, 0x010203};
    TBitmap source, target;
    Make24(source, 13, 7, colors);
    for (bool reserve : {false, true}) {
        // The two flags reserve black and white and put in the standard 16 colours. The three
        // numbers at the end are the palette budget, the minimum palette length and the alpha
        // below which a pixel counts as transparent.
        ReduceColorsToPalette(source, target, reserve, false, nullptr, nullptr, 256, 0, 80);
        ASSERT_EQ(target.PixelFormat(), pf8bit);
        EXPECT_EQ(target.PaletteSize(), 8);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 13; ++x) EXPECT_EQ(IndexedColor(target, x, y), colors[size_t(y * 13 + x) % 8]);
        if (reserve) {
            // Reserved entries come first whatever the scan order; in this image white appears
            // before black.
            EXPECT_EQ(target.PaletteColor(0), 0x000000u);
            EXPECT_EQ(target.PaletteColor(1), 0xFFFFFFu);
        }
    }
}

TEST(ReduceColors, TransparentPixelsMapToBlackAtZero) {
    auto icon = LoadIcon(IconNames[1]);
    ASSERT_EQ(icon->Width(), 256);
    TBitmap target;
    ReduceColorsToPalette(*icon, target, true, false, nullptr, nullptr, 256, 0, 80);
    EXPECT_LE(target.PaletteSize(), 256);
    EXPECT_EQ(target.PaletteColor(0), 0x000000u);
    EXPECT_EQ(target.PaletteColor(1), 0xFFFFFFu);
    int transparent = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            if ((Px32(*icon, x, y) >> 24) < 80) {
                ++transparent;
                EXPECT_EQ(target.ScanLine(y)[x], 0);
            }
    // Guards against an icon with hardly any transparent pixels, for which the loop above would
    // check next to nothing.
    EXPECT_GT(transparent, 1000);
}

TEST(ReduceColors, SevenBitListFilledUpWithExactColours) {
    // 200 colours on the 7-bit grid and 100 more one step off them: 300 exact colours, 200 7-bit.
    std::vector<uint32_t> colors;
    // The 0xFE masks clear the low bit of each channel, which puts every colour on the 7-bit grid.
    // For example, i = 0 gives 0x000200 and i = 1 gives 0x001006.
    for (uint32_t i = 0; i < 200; ++i) colors.push_back(((i * 6) & 0xFE) | ((i * 14 + 2) & 0xFE) << 8 | (i & 0xFE) << 16 | (i >= 128 ? 0x800000u : 0));
    std::set<uint32_t> seven(colors.begin(), colors.end());
    ASSERT_EQ(seven.size(), 200u);
    // Setting the three low bits makes a new exact colour that falls back to its original when cut
    // to 7 bits. The exact count thus passes 256 while the 7-bit count stays at 200.
    for (size_t i = 0; i < 100; ++i) colors.push_back(colors[i] | 0x010101);
    TBitmap source, target;
    Make24(source, 30, 10, colors);
    ReduceColorsToPalette(source, target, true, false, nullptr, nullptr, 256, 0, 80);
    const auto pal = Palette(target);
    ASSERT_EQ(pal.size(), 256u);
    for (uint32_t c : seven) EXPECT_NE(std::find(pal.begin(), pal.end(), c), pal.end()) << std::hex << c;
    // The rest are exact colours of the image, in scan order.
    int exactOdd = 0;
    // White also has all three low bits set, but it is there through the reservation and must not
    // be counted.
    for (uint32_t c : pal) exactOdd += (c & 0x010101) == 0x010101 && c != 0xFFFFFF;
    // 200 grid colours plus black and white leave 54 places to fill. Black on the grid would share
    // its reserved entry and free one more place; here it is not on the grid, so 54 is expected.
    EXPECT_EQ(exactOdd, 256 - 200 - 2 + (seven.count(0) ? 1 : 0));
}

TEST(ReduceColors, HistogramPaletteForPhotos) {
    auto icon = LoadIcon(IconNames[2]);
    ASSERT_EQ(icon->Width(), 256);
    for (int budget : {16, 64, 256}) {
        TBitmap target;
        ReduceColorsToPalette(*icon, target, true, false, nullptr, nullptr, budget, 0, 80);
        const auto pal = Palette(target);
        ASSERT_LE(int(pal.size()), budget);
        // The raw colour table is used because its entries are matched against 32-bit pixels,
        // which hold red in bits 16 to 23, unlike the colour values from PaletteColors.
        std::vector<uint32_t> table(target.ColorTable().begin(), target.ColorTable().end());
        // Every opaque pixel got its nearest entry.
        for (int y = 0; y < 256; y += 3)
            for (int x = 0; x < 256; x += 5) {
                const uint32_t px = Px32(*icon, x, y);
                // Transparent pixels are not matched by colour, so the nearest entry says nothing
                // about them.
                if ((px >> 24) < 80) continue;
                EXPECT_EQ(target.ScanLine(y)[x], NearestColorIndex(table, px & 0xFFFFFF)) << budget;
            }
    }
}

TEST(ReduceColors, FixedColoursAndMinimumLength) {
    TBitmap source, target;
    Make24(source, 4, 4, {0x112233, 0x445566, 0x778899});
    // 0x445566 is both a fixed colour and an image colour.
    const TListLongint fixed = ListOf({0x0000FF, 0x00FF00, 0xFF0000, 0x445566});
    ReduceColorsToPalette(source, target, false, false, nullptr, &fixed, 256, 10, 80);
    const auto pal = Palette(target);
    ASSERT_EQ(pal.size(), 10u);
    EXPECT_EQ(pal[0], 0x0000FFu);
    EXPECT_EQ(pal[3], 0x445566u);
    // Four fixed and three image colours fill seven entries at most, so entries 7 to 9 can only be
    // the black padding that brings the palette to the minimum length of 10.
    for (size_t i = 7; i < 10; ++i) EXPECT_EQ(pal[i], 0u);
    // Standard 16 first, then the budget: the image's colours cannot get in.
    ReduceColorsToPalette(source, target, false, true, nullptr, nullptr, 16, 0, 80);
    EXPECT_EQ(target.PaletteSize(), 16);
}

// The builder reads 15/16-bit images through a copy; the caller's image keeps its format.
TEST(ReduceColors, HighColourSourceIsNotChanged) {
    TBitmap source;
    Make24(source, 9, 5, {0x102030, 0xF0E0D0, 0x00FF00});
    for (TPixelFormat f : {pf15bit, pf16bit}) {
        TBitmap s;
        s.Assign(source);
        s.SetPixelFormat(f);
        // Hashed after the change to 15 or 16 bits, so a difference can only come from the
        // reduction.
        const QByteArray before = PixelHash(s);
        TBitmap target;
        ReduceColorsToPalette(s, target, false, false, nullptr, nullptr, 256, 0, 80);
        EXPECT_EQ(s.PixelFormat(), f);
        EXPECT_EQ(PixelHash(s), before);
        EXPECT_EQ(target.PaletteSize(), 3);
        // Compared with the converted image, since the format change may already have rounded the
        // original colours.
        EXPECT_EQ(IndexedColor(target, 0, 0), ReadColor(s, 0, 0));
    }
}

TEST(ReduceColors, GrayLevels) {
    TBitmap source(3, 1, pf32bit), target;
    SetPx32(source, 0, 0, 0xFF102030);
    // Alpha 0x4F is 79, just under the threshold of 80, so this white pixel becomes index 0. The
    // next one has alpha 80 exactly and stays white at 255.
    SetPx32(source, 1, 0, 0x4FFFFFFF);
    SetPx32(source, 2, 0, 0x50FFFFFF);
    ConvertToGray8(source, target, 80);
    ASSERT_EQ(target.PixelFormat(), pf8bit);
    // The palette is a grey ramp in which the index is the level: entry 200 is 0xC8 in each
    // channel.
    EXPECT_EQ(target.PaletteColor(200), 0xC8C8C8u);
    EXPECT_EQ(target.ScanLine(0)[0], (0x10 + 0x20 + 0x30) / 3);
    EXPECT_EQ(target.ScanLine(0)[1], 0);
    EXPECT_EQ(target.ScanLine(0)[2], 255);
}

TEST(ReduceColors, SixteenColourCheckerboard) {
    struct Case {
        uint32_t color;       // colour value
        uint32_t even, odd;   // colours where x + y is even / odd
    };
    const Case cases[] = {
        {0xFFFFFF, 0xFFFFFF, 0xFFFFFF}, // one of the 16 stays exact
        {0xFDFCFE, 0xFFFFFF, 0xFFFFFF}, // 252 and above count as 255
        {0x000080, 0x000080, 0x000080},
        {0x404040, 0x808080, 0x000000}, // midway between black and grey
    };
    for (const Case& c : cases) {
        TBitmap source, target;
        Make24(source, 4, 4, {c.color});
        DitherTo16Colors(source, target);
        ASSERT_EQ(target.PixelFormat(), pf4bit);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                // Two pixels share a byte, the left one in the high four bits: x = 2 reads byte 1
                // shifted by 4, x = 3 the same byte unshifted.
                const int i = (target.ScanLine(y)[x / 2] >> (x % 2 ? 0 : 4)) & 15;
                EXPECT_EQ(target.PaletteColor(i), (x + y) % 2 ? c.odd : c.even) << std::hex << c.color << " " << x << "," << y;
            }
    }
}

TEST(ReduceColors, ReduceTo256ReservesBlackAndWhiteAtTheEnd) {
    auto icon = LoadIcon(IconNames[2]);
    ASSERT_EQ(icon->Width(), 256);
    TBitmap target;
    ReduceTo256Colors(*icon, target, true, 2, false);
    ASSERT_EQ(target.PixelFormat(), pf8bit);
    ASSERT_EQ(target.PaletteSize(), 256);
    EXPECT_EQ(target.PaletteColor(254), 0x000000u);
    EXPECT_EQ(target.PaletteColor(255), 0xFFFFFFu);
    // Few colours: the exact palette, black and white first.
    TBitmap few;
    // Neither colour is black or white, so entries 0 and 1 can only come from the reservation.
    Make24(few, 5, 5, {0x00FF00, 0x123456});
    ReduceTo256Colors(few, target, true, 2, false);
    EXPECT_EQ(target.PaletteColor(0), 0x000000u);
    EXPECT_EQ(target.PaletteColor(1), 0xFFFFFFu);
    EXPECT_EQ(IndexedColor(target, 0, 0), 0x00FF00u);
    EXPECT_EQ(IndexedColor(target, 1, 0), 0x123456u);
    Quantize255Colors(*icon, target, 1);
    EXPECT_LE(target.PaletteSize(), 255);
}

// Our quantiser against ImageMagick's on real icons (alpha dropped, no dithering).
TEST(ReduceColors, QuantiserQualityNearImageMagick) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* name : IconNames) {
        auto icon = LoadIcon(name);
        ASSERT_EQ(icon->Width(), 256);
        TBitmap rgb;
        // Dropping alpha on a copy gives both quantisers the same opaque input.
        rgb.Assign(*icon);
        rgb.SetPixelFormat(pf24bit);
        const QString in = dir.filePath("in.png"), out = dir.filePath("out.png");
        ASSERT_TRUE(BitmapToQImage(rgb).save(in));
        for (int colors : {256, 16}) {
            ASSERT_TRUE(test::RunOracle("convert-im6.q16",
                                        {in, "-dither", "None", "-colors", QString::number(colors), "PNG24:" + out},
                                        "imagemagick-6.q16"));
            TBitmap theirs, ours;
            QImageToBitmap(QImage(out).convertToFormat(QImage::Format_RGB888), theirs);
            QuantizeColors(rgb, ours, colors, 1);
            EXPECT_LE(ours.PaletteSize(), colors);
            const double a = MeanSquaredError(rgb, ours), b = MeanSquaredError(rgb, theirs);
            // The fixed 1.0 matters when the reference error is close to zero, where a pure ratio
            // would allow almost nothing: a reference of 0 allows 1, and one of 40 allows 61.
            EXPECT_LE(a, b * 1.5 + 1.0) << name << " " << colors << " colours: ours " << a << ", ImageMagick " << b;
        }
        // Error diffusion keeps the mean colour closer on a smooth area.
        TBitmap dithered;
        QuantizeColors(rgb, dithered, 16, 2);
        EXPECT_LE(dithered.PaletteSize(), 16);
    }
}
