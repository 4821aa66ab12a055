/*
 * Checks the conversion of images to another size, depth and palette, and the related routines
 * that place an image into a rectangle or draw it onto a buffer. Real icons run through the
 * combinations of depth, mode, filter and size, while small hand-made bitmaps pin exact colours,
 * mask bits and palette entries. Many expectations rest on one rule: alpha below the threshold 80
 * becomes a white mask pixel, and the image under it is black unless it holds an inverted marker.
 * References come either from a second conversion or from doing the steps by hand.
 */
#include "graphics/resampling.h"
#include "graphics/bitmapops.h"
#include "platform/colormatch.h"
#include "platform/paintcanvas.h"
#include "resample_support.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>
#include <set>

using namespace glint;
using namespace glint::testing_resample;

namespace {

// White in a mask means transparent and black means opaque. The AND drops whatever the top byte
// may hold.
bool MaskWhite(const TBitmap& mask, int x, int y) { return (ReadColor(mask, x, y) & 0xFFFFFF) == 0xFFFFFF; }

// Colours here are in ReadColor's order, with red in the low byte, the reverse of Px32: a pixel
// stored as 0xFF2040C0 reads as 0xC04020.
std::set<uint32_t> UsedColors(const TBitmap& b) {
    std::set<uint32_t> s;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) s.insert(ReadColor(b, x, y));
    return s;
}

TListLongint ListOf(std::initializer_list<uint32_t> colors) {
    TListLongint l;
    for (uint32_t c : colors) l.Add(int32_t(c));
    return l;
}

} // namespace

// Every depth, size, palette mode and filter on real icons; one case per icon and size.
class ConvertIcon : public testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(ConvertIcon, EveryDepthModeAndFilter) {
    const TPixelFormat formats[] = {pf1bit, pf4bit, pf8bit, pf24bit, pf32bit};
    // Most distinct colours allowed for the format at the same index in formats, so the two arrays
    // must stay in step.
    const int budgets[] = {2, 16, 256, 1 << 24, 1 << 24};
    const char* name = IconNames[std::get<0>(GetParam())];
    const int size = std::get<1>(GetParam());
    {
        auto icon = LoadIcon(name);
        ASSERT_EQ(icon->Width(), 256) << name;
        {
            // Filter 0 is the plain stretch; 1 to 8 are the filter kernels.
            for (int filter = 0; filter <= 8; ++filter) {
                // The mask always follows the resized 32-bit image's alpha < 80.
                TBitmap ref, refMask;
                // This reference is made once per filter, in mode 1, and serves all fifteen format
                // and mode pairs below. That works because the mask must depend on size and filter
                // but not on the depth or colour mode of the target.
                ConvertImage(*icon, nullptr, ref, &refMask, pf32bit, size, size, 1, 80, false, filter, nullptr, false);
                ASSERT_EQ(ref.Width(), size);
                for (size_t fi = 0; fi < 5; ++fi)
                    for (int mode = 0; mode <= 2; ++mode) {
                        const TPixelFormat f = formats[fi];
                        TBitmap target, mask;
                        ConvertImage(*icon, nullptr, target, &mask, f, size, size, mode, 80, false, filter, nullptr, false);
                        SCOPED_TRACE(testing::Message() << name << " " << size << "px format " << int(f) << " mode "
                                                        << mode << " filter " << filter);
                        ASSERT_EQ(target.PixelFormat(), f);
                        ASSERT_EQ(target.Width(), size);
                        ASSERT_EQ(target.Height(), size);
                        ASSERT_EQ(mask.Width(), size);
                        ASSERT_EQ(mask.Height(), size);
                        ASSERT_EQ(mask.PixelFormat(), pf1bit);
                        const auto used = UsedColors(target);
                        // Counts the colours that occur in pixels, not the palette entries, so
                        // unused entries do not matter here; the palette size has its own check
                        // for 8 bits.
                        EXPECT_LE(int(used.size()), budgets[fi]);
                        if (f == pf8bit) EXPECT_LE(target.PaletteSize(), 256);
                        // In mode 1 an 8-bit palette starts with black and white at fixed places,
                        // so index 0 can stand for the black under the mask.
                        if (f == pf8bit && mode == 1) {
                            EXPECT_EQ(target.PaletteColor(0), 0x000000u);
                            EXPECT_EQ(target.PaletteColor(1), 0xFFFFFFu);
                        }
                        // Mode 0 gives greys, so the three channel bytes must be equal. One-bit
                        // targets are left out of this check.
                        if (mode == 0 && f != pf1bit)
                            for (uint32_t c : used)
                                EXPECT_TRUE((c & 0xFF) == ((c >> 8) & 0xFF) && (c & 0xFF) == ((c >> 16) & 0xFF))
                                    << std::hex << c;
                        int maskDiff = 0, visibleTransparent = 0;
                        for (int y = 0; y < size; ++y)
                            for (int x = 0; x < size; ++x) {
                                // The comparison is strict: alpha 79 is transparent, alpha 80 is
                                // opaque.
                                const bool transparent = (Px32(ref, x, y) >> 24) < 80;
                                maskDiff += MaskWhite(mask, x, y) != transparent;
                                // Masked pixels are black in the image (no inverted markers here).
                                if (transparent && f != pf32bit) visibleTransparent += ReadColor(target, x, y) != 0;
                            }
                        // Differences are counted over the whole image and reported once, which
                        // keeps a broken conversion from printing a failure for each pixel.
                        EXPECT_EQ(maskDiff, 0);
                        EXPECT_EQ(visibleTransparent, 0);
                    }
            }
        }
    }
}

// Three icons by three sizes give nine cases. Each makes 9 reference conversions and 9 * 5 * 3 =
// 135 compared ones.
INSTANTIATE_TEST_SUITE_P(Icons, ConvertIcon, testing::Combine(testing::Values(0, 1, 2), testing::Values(16, 32, 48)),
                         [](const auto& info) {
                             // GoogleTest needs case names that are unique, so both the icon and
                             // the size go into the name.
                             return glint::test::CaseName(
                                 {IconNames[std::get<0>(info.param)], std::to_string(std::get<1>(info.param))});
                         });

TEST(ConvertImage, KeepAspectBandsAreTransparent) {
    auto icon = LoadIcon(IconNames[0]);
    ASSERT_EQ(icon->Width(), 256);
    // A 256 x 128 picture: the lower half of the icon.
    TBitmap wide(256, 128, pf32bit);
    // Source and destination are both 32-bit and 256 wide, so a row is 256 * 4 = 1024 bytes and
    // can be copied whole.
    for (int y = 0; y < 128; ++y) std::memcpy(wide.ScanLine(y), icon->ScanLine(y + 128), 256 * 4);
    for (TPixelFormat f : {pf4bit, pf8bit, pf24bit, pf32bit})
        for (int filter : {0, 5, 6}) {
            TBitmap target, mask;
            // Keeping the aspect turns 256 x 128 into 32 x 16 within the 32 x 32 target. The
            // remaining 16 rows are split evenly, so the picture covers rows 8 to 23 with a band
            // of 8 rows above and below.
            ConvertImage(wide, nullptr, target, &mask, f, 32, 32, 1, 80, true, filter, nullptr, false);
            SCOPED_TRACE(testing::Message() << "format " << int(f) << " filter " << filter);
            ASSERT_EQ(target.Width(), 32);
            for (int x = 0; x < 32; ++x) {
                // The first and last row of each band: 7 and 24 touch the picture, so a placement
                // that is off by one row, or a filter that bleeds outwards, shows there.
                for (int y : {0, 7, 24, 31}) {
                    EXPECT_TRUE(MaskWhite(mask, x, y)) << x << "," << y;
                    // With 32 bits the alpha must be 0 as well, hence the raw pixel; other depths
                    // are compared by colour.
                    if (f == pf32bit) EXPECT_EQ(Px32(target, x, y), 0u);
                    else EXPECT_EQ(ReadColor(target, x, y), 0u);
                }
            }
            // The placed image itself: opaque rows of the trash can body.
            int opaque = 0;
            for (int y = 8; y < 24; ++y)
                for (int x = 0; x < 32; ++x) opaque += !MaskWhite(mask, x, y);
            // The picture covers 16 * 32 = 512 pixels. The loose lower bound only shows that it
            // was really drawn, since an all-transparent result would pass the band checks.
            EXPECT_GT(opaque, 100);
        }
}

TEST(ConvertImage, SameSizeAndFormat) {
    TBitmap source(5, 4, pf24bit);
    FillBitmap(source, 0x336699);
    TBitmap target, mask;
    // A filter is named, but nothing needs resizing, so the pixels must come through unchanged.
    ConvertImage(source, nullptr, target, &mask, pf24bit, 5, 4, 1, 80, false, 6, nullptr, false);
    EXPECT_EQ(PixelHash(target), PixelHash(source));
    ASSERT_EQ(mask.Width(), 5);
    // A 24-bit source without a mask has no transparency, so the mask must come out black
    // throughout.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_FALSE(MaskWhite(mask, x, y));
    // Converting an image into itself works from a copy.
    ConvertImage(target, nullptr, target, &mask, pf24bit, 10, 8, 1, 80, false, 6, nullptr, false);
    EXPECT_EQ(target.Width(), 10);
    // The last pixel of the 10 x 8 result. Had the target been resized before its old pixels were
    // read, this colour would be lost.
    EXPECT_EQ(ReadColor(target, 9, 7), 0x336699u);
}

TEST(ConvertImage, PlainConversionToOneBitKeepsOnlyPureWhite) {
    TBitmap source(4, 1, pf24bit);
    // The second colour misses white by one step in a single channel and the third is a light
    // grey. Both must turn black, so a brightness threshold would fail here.
    const uint32_t colors[4] = {0xFFFFFF, 0xFEFFFF, 0xC0C0C0, 0x000000};
    for (int x = 0; x < 4; ++x) WriteColor(source, x, 0, colors[x]);
    TBitmap target;
    // Both masks may be null: the source then counts as unmasked, and no target mask is delivered.
    ConvertImage(source, nullptr, target, nullptr, pf1bit, 4, 1, 1, 80, false, 0, nullptr, false);
    ASSERT_EQ(target.PixelFormat(), pf1bit);
    EXPECT_EQ(ReadColor(target, 0, 0), 0xFFFFFFu);
    for (int x = 1; x < 4; ++x) EXPECT_EQ(ReadColor(target, x, 0), 0u) << x;
}

TEST(ConvertImage, ModeZeroMakesGrey) {
    TBitmap source(3, 3, pf24bit);
    FillBitmap(source, 0x0080FF);
    for (TPixelFormat f : {pf24bit, pf32bit, pf8bit}) {
        TBitmap target;
        ConvertImage(source, nullptr, target, nullptr, f, 6, 6, 0, 80, false, 6, nullptr, false);
        // Grey is the plain average of the channels, not a weighted luminance: (255 + 128 + 0) / 3
        // = 127, giving 0x7F7F7F. The source is one flat colour, so enlarging it with a filter
        // leaves that value alone, and the 8-bit palette has to hold it exactly.
        const uint32_t g = (0xFF + 0x80) / 3;
        EXPECT_EQ(ReadColor(target, 2, 2), g * 0x010101u) << int(f);
    }
}

TEST(ConvertImage, CutModePaletteAndTransparentBlack) {
    TBitmap source(4, 4, pf32bit);
    // The left half is opaque. The right half has alpha 0x10 = 16, below 80, so its magenta must
    // vanish from the image.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) SetPx32(source, x, y, x < 2 ? 0xFF2040C0 : 0x10FF00FF);
    TBitmap target, mask;
    ConvertImage(source, nullptr, target, &mask, pf8bit, 4, 4, 1, 80, false, 0, nullptr, false);
    ASSERT_EQ(target.PixelFormat(), pf8bit);
    EXPECT_EQ(target.PaletteColor(0), 0u);
    EXPECT_EQ(target.PaletteColor(1), 0xFFFFFFu);
    EXPECT_EQ(ReadColor(target, 0, 0), 0xC04020u);
    // Reads the raw index rather than the colour: a masked pixel must use entry 0, not some other
    // black entry.
    EXPECT_EQ(target.ScanLine(3)[3], 0);
    EXPECT_TRUE(MaskWhite(mask, 3, 3));
    EXPECT_FALSE(MaskWhite(mask, 0, 3));
    // A given palette is the start palette and the budget.
    const TListLongint palette = ListOf({0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000});
    // Four given colours limit the result to four entries, although 8 bits could hold 256. Black
    // and white come last in the list, yet must end up at entries 0 and 1.
    ConvertImage(source, nullptr, target, &mask, pf8bit, 8, 8, 1, 80, false, 6, &palette, false);
    EXPECT_EQ(target.PaletteSize(), 4);
    EXPECT_EQ(target.PaletteColor(0), 0u);
    EXPECT_EQ(target.PaletteColor(1), 0xFFFFFFu);
}

TEST(ConvertImage, InvertedMarkersKeptOnRequest) {
    TBitmap source(2, 1, pf32bit);
    // White with alpha 0 is the inverted marker. In a target without alpha it survives as a white
    // pixel under a white mask.
    SetPx32(source, 0, 0, 0x00FFFFFF);
    SetPx32(source, 1, 0, 0xFF102030);
    for (bool keep : {false, true}) {
        TBitmap target, mask;
        ConvertImage(source, nullptr, target, &mask, pf24bit, 2, 1, 1, 80, false, 0, nullptr, keep);
        // Without the request the marker is treated as an ordinary transparent pixel and turns
        // black. The mask stays white either way, so the image pixel alone tells the two apart.
        EXPECT_EQ(ReadColor(target, 0, 0), keep ? 0xFFFFFFu : 0u);
        EXPECT_TRUE(MaskWhite(mask, 0, 0));
        EXPECT_EQ(ReadColor(target, 1, 0), 0x302010u);
    }
}

TEST(ConvertImage, MaskedPalettedSourceUpToTrueColour) {
    // A 4-bit image with a mask, enlarged into 32 bits: transparent where the mask is white.
    TBitmap source(4, 4, pf4bit), mask;
    // The table has to contain pure red, because the result below is expected to be exactly
    // 0xFFFF0000.
    source.SetColorTable(DefaultColorTable(pf4bit));
    FillBitmap(source, 0x0000FF);
    MakeMonoBitmap(&mask);
    mask.SetSize(4, 4);
    FillBitmap(mask, clBlack);
    // Makes the rightmost column transparent. At double size it covers columns 6 and 7 of the
    // target.
    for (int y = 0; y < 4; ++y) WriteColor(mask, 3, y, clWhite);
    TBitmap target, targetMask;
    ConvertImage(source, &mask, target, &targetMask, pf32bit, 8, 8, 1, 80, false, 6, nullptr, false);
    // The fill colour 0x0000FF has red in its low byte, which in a 32-bit pixel becomes 0xFFFF0000
    // with full alpha.
    EXPECT_EQ(Px32(target, 0, 0), 0xFFFF0000u);
    EXPECT_LT(Px32(target, 7, 4) >> 24, 80u); // Mitchell blurs a little across the edge
    EXPECT_TRUE(MaskWhite(targetMask, 7, 4));
    // Column 0 lies far enough from the masked column that the filter does not reach its
    // transparency.
    EXPECT_FALSE(MaskWhite(targetMask, 0, 4));
}

TEST(ScaleImageIntoRect, FilteredAndPlain) {
    TBitmap source(4, 4, pf32bit);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) SetPx32(source, x, y, 0xFF00FF00);
    for (int filter : {0, 6}) {
        TBitmap target(20, 20, pf24bit), mask;
        // White image and white mask beforehand, so that both the green picture and the black mask
        // area stand out from what was there.
        FillBitmap(target, 0xFFFFFF);
        MakeMonoBitmap(&mask);
        mask.SetSize(20, 20);
        FillBitmap(mask, clWhite);
        // The rectangle is half-open: it covers 5 to 12 in both directions, 8 x 8 pixels, twice
        // the source size. The checks at 4 and 13 lie just outside and must find the old content.
        ScaleImageIntoRect(source, nullptr, target, &mask, TRect{5, 5, 13, 13}, 1, 80, filter);
        EXPECT_EQ(ReadColor(target, 4, 4), 0xFFFFFFu);
        EXPECT_EQ(ReadColor(target, 5, 5), 0x00FF00u) << filter;
        EXPECT_EQ(ReadColor(target, 12, 12), 0x00FF00u) << filter;
        EXPECT_EQ(ReadColor(target, 13, 13), 0xFFFFFFu);
        EXPECT_FALSE(MaskWhite(mask, 8, 8));
        EXPECT_TRUE(MaskWhite(mask, 13, 8));
    }
}

// A 32-bit picture whose mask says opaque where its alpha is low goes into an image without
// alpha as a split at the threshold, at its own size as when stretched or filtered.
TEST(ScaleImageIntoRect, FaintPixelsAreTransparentAtEverySize) {
    // Alphas 255, 80, 79, 40, 1 and 0. The second and third sit on either side of the threshold,
    // the fourth is faint white, and the last is an inverted marker.
    const uint32_t pixels[] = {0xFFFF0000, 0x50FF0000, 0x4FFF0000, 0x28FFFFFF, 0x01FF0000, 0x00FFFFFF};
    TBitmap source(6, 1, pf32bit), opaque;
    for (int x = 0; x < 6; ++x) SetPx32(source, x, 0, pixels[x]);
    MakeMonoBitmap(&opaque);
    opaque.SetSize(6, 1);
    // This mask calls the whole picture opaque, which the low alphas contradict; the alpha has to
    // win.
    FillBitmap(opaque, clBlack);
    for (TPixelFormat format : {pf24bit, pf8bit, pf4bit})
        for (int scale : {1, 2}) {
            SCOPED_TRACE(testing::Message() << PixelFormatBits(format) << " bits, scale " << scale);
            TBitmap target(12, 2, format), mask;
            MakeMonoBitmap(&mask);
            mask.SetSize(12, 2);
            // Starts out black, so each white pixel found later must have been written by the
            // call.
            FillBitmap(mask, clBlack);
            ScaleImageIntoRect(source, &opaque, target, &mask, TRect{0, 0, 6 * scale, scale}, 1, 80, 0);
            for (int x = 0; x < 6; ++x) {
                // Picks a sample inside the block that a source pixel fills. At scale 1 this is x
                // itself; at scale 2, x = 3 fills columns 6 and 7 and column 7 is read, in row 1.
                const int tx = x * scale + scale / 2, ty = scale / 2;
                const bool transparent = (pixels[x] >> 24) < 80;
                EXPECT_EQ(MaskWhite(mask, tx, ty), transparent) << x;
                // Only white with alpha 0 stays white. The faint white 0x28FFFFFF is cleared to
                // black like the other transparent pixels.
                if (transparent) EXPECT_EQ(ReadColor(target, tx, ty) & 0xFFFFFF, pixels[x] == 0x00FFFFFF ? 0xFFFFFFu : 0u) << x;
            }
        }
}

TEST(DrawToBuffer, FilteredDrawing) {
    auto icon = LoadIcon(IconNames[0]);
    ASSERT_EQ(icon->Width(), 256);
    // At its own size over a colour: exactly the flattened image.
    TBitmap dc(300, 300, pf24bit);
    FillBitmap(dc, 0x00FF00);
    DrawBitmap32ToDCFiltered(*icon, dc, 10, 20, 256, 256, 0x804020, ResampleFilter);
    for (auto [x, y] : {std::pair{0, 0}, std::pair{128, 128}, std::pair{255, 100}}) {
        const uint32_t p = Px32(*icon, x, y);
        const int a = int(p >> 24);
        // Each product is divided and truncated on its own, and this must match to the last bit.
        // With s = 51, t = 32, a = 100 it gives 32 + 20 - 12 = 40, whereas 32 + (51 - 32) * 100 /
        // 255 would give 39.
        const auto mix = [a](int s, int t) { return uint32_t(t + s * a / 255 - t * a / 255); };
        // Swaps the channel order: red comes from bits 16 to 23 of the pixel but goes into the low
        // byte, as in the background 0x804020, whose red is 0x20.
        const uint32_t expected = mix(int(p >> 16) & 255, 0x20) | mix(int(p >> 8) & 255, 0x40) << 8 | mix(int(p) & 255, 0x80) << 16;
        EXPECT_EQ(ReadColor(dc, 10 + x, 20 + y), expected) << x << "," << y;
    }
    // One pixel left of and above the drawing origin, which must keep the fill.
    EXPECT_EQ(ReadColor(dc, 9, 19), 0x00FF00u);
    // Over the buffer: fully transparent pixels leave it as it was.
    TBitmap clear(8, 8, pf32bit);
    FillBitmap(dc, 0x123456);
    // The two routines take filter and background in opposite order. ColorNone asks for blending
    // over the buffer instead of over a colour.
    DrawBitmapToDCFiltered(clear, dc, 0, 0, 30, 30, 6, ColorNone);
    DrawBitmap32ToDCFiltered(clear, dc, 0, 0, 30, 30, ColorNone, 6);
    for (int y = 0; y < 30; y += 7)
        for (int x = 0; x < 30; x += 7) EXPECT_EQ(ReadColor(dc, x, y), 0x123456u);
    // Filter 0 on 24 bits is the plain stretch.
    TBitmap rgb;
    // Works on a copy, since changing the format in place would drop the icon's alpha.
    rgb.Assign(*icon);
    rgb.SetPixelFormat(pf24bit);
    TBitmap plain(40, 40, pf24bit);
    plain.Canvas().StretchDraw(TRect{0, 0, 40, 40}, rgb);
    DrawBitmapToDCFiltered(rgb, dc, 0, 0, 40, 40, 0, ColorNone);
    for (int y = 0; y < 40; y += 3)
        for (int x = 0; x < 40; x += 3) EXPECT_EQ(ReadColor(dc, x, y), ReadColor(plain, x, y));
    EXPECT_EQ(ResampleFilter, 6);
}

// Size and format together: into 32 bits with a filter the format goes first, so the resize
// works on true colours; into 8 bits the image is reduced after resizing.
TEST(ConvertImage, StepOrderOfSizeAndFormat) {
    TBitmap source(4, 4, pf8bit);
    std::vector<uint32_t> table(256, 0);
    // Indices 0 and 1 become black and white, and the loop below lays them out as a checkerboard.
    table[1] = 0xFFFFFF;
    source.SetColorTable(table);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) source.ScanLine(y)[x] = uint8_t((x + y) & 1);
    TBitmap target;
    ConvertImage(source, nullptr, target, nullptr, pf32bit, 16, 16, 1, 80, false, 1, nullptr, false);
    ASSERT_EQ(target.PixelFormat(), pf32bit);
    // Resizing palette pixels as they are could only repeat black and white. A third colour proves
    // that the filter ran on true colours.
    EXPECT_GT(UsedColors(target).size(), 2u); // greys between black and white
    auto icon = LoadIcon(IconNames[2]);
    ASSERT_EQ(icon->Width(), 256);
    TBitmap small, mask;
    ConvertImage(*icon, nullptr, small, &mask, pf8bit, 24, 24, 1, 80, false, 0, nullptr, false);
    TBitmap direct, directMask;
    TBitmap stretched(24, 24, pf32bit);
    // Does the expected steps by hand: stretch at 32 bits first, then reduce to 256 colours.
    // Reducing the 256 x 256 icon first would choose the palette from other pixels, so equal
    // palettes show the order.
    stretched.Canvas().StretchDraw(TRect{0, 0, 24, 24}, *icon);
    ReduceColorsToPalette(stretched, direct, true, false, nullptr, nullptr, 256, 0, 80);
    EXPECT_EQ(small.PaletteColors(), direct.PaletteColors());
}

// Degenerate sizes and formats give an empty or blank result, never a fault.
TEST(ConvertImage, DegenerateInputs) {
    // Source width, height and format, then the wanted width, height and format.
    struct Case {
        int sw, sh;
        TPixelFormat sf;
        int w, h;
        TPixelFormat f;
    };
    const Case cases[] = {
        {0, 0, pf32bit, 16, 16, pf8bit}, {0, 0, pf24bit, 4, 4, pf32bit}, {5, 5, pf24bit, 0, 0, pf8bit},
        {5, 5, pf32bit, 0, 7, pf32bit},  {1, 1, pf32bit, 9, 1, pf4bit},  {7, 1, pf8bit, 1, 7, pf1bit},
        {3, 2, pf15bit, 6, 4, pf16bit},  {3, 2, pf16bit, 3, 2, pf8bit},  {2, 2, pfDevice, 5, 5, pf24bit},
        {4, 4, pf32bit, -3, 5, pf24bit}, {5, 5, pf24bit, 6, 0, pf8bit},  {4, 4, pf32bit, 5, -2, pf4bit},
    };
    // Twelve cases, two filters and three modes make 72 conversions. Keeping the aspect is
    // switched on throughout, so the fitting also has to cope with sides of 0.
    for (const Case& c : cases)
        for (int filter : {0, 5})
            for (int mode = 0; mode <= 2; ++mode) {
                SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " f" << int(c.sf) << " -> " << c.w << "x" << c.h
                                                << " f" << int(c.f) << " filter " << filter << " mode " << mode);
                // Targets that hold something beforehand, so that a path leaving them alone shows.
                TBitmap source(c.sw, c.sh, c.sf), target(2, 3, pf24bit), mask(3, 2, pf8bit);
                EXPECT_NO_THROW(
                    ConvertImage(source, nullptr, target, &mask, c.f, c.w, c.h, mode, 80, true, filter, nullptr, false));
                // A negative side counts as 0; image and mask always take the wanted size.
                EXPECT_EQ(target.Width(), std::max(c.w, 0));
                EXPECT_EQ(target.Height(), std::max(c.h, 0));
                // The wanted format must be set even when the result has no pixels.
                EXPECT_EQ(target.PixelFormat(), c.f);
                EXPECT_EQ(mask.Width(), std::max(c.w, 0));
                EXPECT_EQ(mask.Height(), std::max(c.h, 0));
                EXPECT_EQ(mask.PixelFormat(), pf1bit);
            }
    // The 32-bit resizes take other formats as opaque images.
    TBitmap rgb(6, 6, pf24bit), out(3, 3, pf32bit);
    FillBitmap(rgb, 0x204080);
    ResampleBitmap32(rgb, out, 6);
    // The flat fill 0x204080 has red 0x80 in the low byte, hence 0x804020 here. Full alpha shows
    // that the 24-bit source counted as opaque.
    EXPECT_EQ(Px32(out, 1, 1), 0xFF804020u);
    TBitmap small(3, 3, pf24bit);
    FrameRect32(small, TRect{0, 0, 3, 3}, 0xFFFFFFFF);
    FillEllipse32(small, TRect{0, 0, 3, 3}, 0xFFFFFFFF);
    // The white frame would cover this corner, so 0 shows that a bitmap of another depth is left
    // untouched.
    EXPECT_EQ(ReadColor(small, 0, 0), 0u);
}

// Same size and format with a palette: an 8-bit target takes the palette; a target of another
// wanted format is not held to it.
TEST(ConvertImage, SameSizeOntoGivenPalette) {
    TBitmap source(4, 1, pf8bit);
    source.SetColorTable(DefaultColorTable(pf8bit));
    // Indices 9, 49, 89 and 129, spread over the default table.
    for (int x = 0; x < 4; ++x) source.ScanLine(0)[x] = uint8_t(x * 40 + 9);
    const TListLongint palette = ListOf({0x000000, 0xFFFFFF, 0x0000FF});
    TBitmap target(1, 1, pf8bit), mask;
    ConvertImage(source, nullptr, target, &mask, pf8bit, 4, 1, 1, 80, false, 0, &palette, false);
    ASSERT_EQ(target.PixelFormat(), pf8bit);
    // The given list sets the size, so the source's own table must not be carried over, even
    // though size and format already match.
    EXPECT_EQ(target.PaletteSize(), 3);
    for (int x = 0; x < 4; ++x) {
        const uint32_t c = ReadColor(target, x, 0);
        EXPECT_TRUE(c == 0 || c == 0xFFFFFF || c == 0x0000FF) << std::hex << c;
    }
    // The target is 8-bit beforehand while 24 bits are wanted. The choice must follow the wanted
    // format, not the target's old one; otherwise 0x123456 would be forced onto one of the three
    // palette colours.
    TBitmap rgb(4, 1, pf24bit), stale(2, 2, pf8bit);
    FillBitmap(rgb, 0x123456);
    ConvertImage(rgb, nullptr, stale, nullptr, pf24bit, 4, 1, 1, 80, false, 0, &palette, false);
    EXPECT_EQ(stale.PixelFormat(), pf24bit);
    EXPECT_EQ(ReadColor(stale, 3, 0), 0x123456u);
}
