/*
 * Runs colour adjustment, rotation, colour replacement, canvas resizing and background merging on
 * tiny images built in memory, then checks single pixels. Stored pixel values carry red in byte 2
 * while TColor carries it in byte 0, so one colour is spelled both ways here and SwapRB bridges
 * the two. Below 32 bits transparency lives in a separate mask: black under white is transparent,
 * white under white is inverted. At 32 bits alpha decides instead. The hue tests take their
 * expected values from a Python process; the other tests use constants worked out by hand.
 */
#include "graphics/bitmapops.h"
#include "graphics/bitmapops_palette.h"
#include "iconformats/icon.h"
#include "iconformats/imageadjust.h"
#include "iconformats/iconimage.h"
#include "platform/colormatch.h"
#include "platform/bitmap.h"
#include "platform/paintcanvas.h"
#include "support/Oracle.h"
#include <QStringList>
#include <gtest/gtest.h>
#include <cstdlib>
#include <vector>

using namespace glint;
using namespace glint::test;

namespace {

// Pixel-order values (blue in byte 0) of one row.
std::unique_ptr<TBitmap> Row(TPixelFormat f, const std::vector<uint32_t>& stored) {
    // For palette formats the stored values are indices, not colours: pf4bit with {15, 0, 0} names
    // palette entries.
    auto b = std::make_unique<TBitmap>(int(stored.size()), 1, f);
    for (size_t x = 0; x < stored.size(); ++x) PutStored(b->ScanLine(0), int(x), f, stored[x]);
    return b;
}

// Returns what the scan line holds: an index at 8 bits, 0xRRGGBB at 24, alpha on top at 32.
// ReadColor results cannot be compared with it directly unless the colour reads the same in both
// orders.
uint32_t At(const TBitmap& b, int x, int y = 0) { return GetStored(b.ScanLine(y), x, b.PixelFormat()); }

// A 1-bit mask of the image's width, white where `masked` holds.
std::unique_ptr<TBitmap> MaskRow(const std::vector<bool>& masked) {
    auto m = std::make_unique<TBitmap>(int(masked.size()), 1, pf1bit);
    for (size_t x = 0; x < masked.size(); ++x) WriteColor(*m, int(x), 0, masked[x] ? 0xFFFFFF : 0);
    return m;
}

bool IsWhite(const TBitmap& mask, int x, int y = 0) { return ReadColor(mask, x, y) == 0xFFFFFF; }

// Channels are plain ints from 0 to 255, so differences can go negative without wrapping.
struct Rgb {
    int r, g, b;
};

// Hue is in degrees, saturation and lightness in percentage points; the script divides them by 360
// and 100.
struct Shift {
    int h, s, l;
};

// The order fixes each colour's column in the expected table and its index in the 8-bit palette.
// Greys are included because they have no hue of their own: a saturation shift colours them from
// hue 0.
const Rgb HslColours[] = {{255, 0, 0},     {0, 255, 0},    {0, 0, 255},     {200, 100, 50}, {10, 20, 30},
                          {128, 128, 128}, {255, 255, 255}, {250, 5, 130},  {0, 0, 0},      {90, 200, 180}};
// No shift, the hue turns of the byte-order fault, lightness +100, saturation -100, and mixes.
const Shift HslShifts[] = {{0, 0, 0},      {60, 0, 0},    {120, 0, 0},  {0, 0, 100},    {0, -100, 0},
                           {-90, 20, -10}, {200, -30, 15}, {30, 100, 0}, {359, 50, -50}};

// The shifts computed by Python's colorsys, hue wrapped, saturation and lightness clamped.
std::vector<Rgb> ColorsysExpected() {
    QByteArray input;
    // Shifts form the outer loop and colours the inner one, so the answer for shift s and colour c
    // is at s x 10 + c. The test indexes the result by this order.
    for (const Shift& s : HslShifts)
        for (const Rgb& c : HslColours)
            input += QByteArray::number(c.r) + ' ' + QByteArray::number(c.g) + ' ' + QByteArray::number(c.b) + ' ' +
                     QByteArray::number(s.h) + ' ' + QByteArray::number(s.s) + ' ' + QByteArray::number(s.l) + '\n';
    // Note that colorsys orders its values h, l, s. Red with a shift of 60 has h = 0 + 60/360 =
    // 1/6, l = 0.5, s = 1, giving 255 255 0. Python's % is never negative for a positive divisor,
    // so -90 from hue 0 wraps to 0.75.
    const char* script = R"(
import colorsys, sys
for line in sys.stdin:
    r, g, b, dh, ds, dl = map(int, line.split())
    h, l, s = colorsys.rgb_to_hls(r / 255, g / 255, b / 255)
    h = (h + dh / 360) % 1.0
    l = min(1.0, max(0.0, l + dl / 100))
    s = min(1.0, max(0.0, s + ds / 100))
    print(*[round(v * 255) for v in colorsys.hls_to_rgb(h, l, s)])
)";
    QByteArray out;
    // A failed run gives an empty table, which the caller's size check turns into a test failure
    // before anything is indexed.
    if (!RunOracle("/usr/bin/python3", {"-c", script}, "python3", &out, input)) return {};
    std::vector<Rgb> result;
    for (const QByteArray& line : out.split('\n')) {
        const QList<QByteArray> v = line.simplified().split(' ');
        // The output ends in a newline, so the last piece is empty and has no three fields; it is
        // dropped here.
        if (v.size() == 3) result.push_back({v[0].toInt(), v[1].toInt(), v[2].toInt()});
    }
    return result;
}

::testing::AssertionResult Near(TColor got, const Rgb& want) {
    const int r = int(got & 0xFF), g = int(got >> 8 & 0xFF), b = int(got >> 16 & 0xFF);
    // One level of difference per channel is accepted, as the two calculations may round
    // differently.
    if (std::abs(r - want.r) <= 1 && std::abs(g - want.g) <= 1 && std::abs(b - want.b) <= 1)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << r << "," << g << "," << b << ") want (" << want.r << ","
                                         << want.g << "," << want.b << ")";
}

} // namespace

TEST(AdjustHSL, AgreesWithColorsysOnEveryFormat) {
    const std::vector<Rgb> expected = ColorsysExpected();
    const int n = int(std::size(HslColours));
    // Must stop the test, not just report: the pointer arithmetic below relies on all 90 rows
    // being present.
    ASSERT_EQ(expected.size(), std::size(HslShifts) * std::size(HslColours));
    for (size_t si = 0; si < std::size(HslShifts); ++si) {
        const Shift& s = HslShifts[si];
        // Start of this shift's ten rows; shift 2 begins at row 20.
        const Rgb* want = &expected[si * size_t(n)];
        // 32-bit: alpha kept; a pixel of alpha 0 keeps its value (the last one).
        std::vector<uint32_t> px;
        // The colour (200, 100, 50) becomes 0x7FC86432. The partial alpha is neither 0 nor 255, so
        // losing or resetting it would show.
        for (const Rgb& c : HslColours) px.push_back(0x7F000000u | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b));
        px.push_back(0x00123456);
        auto b32 = Row(pf32bit, px);
        AdjustHueSaturationLightness(*b32, nullptr, s.h, s.s, s.l);
        // 24-bit with a mask: the masked pixel (the last one) stays.
        px.back() = 0x00FF0000;
        for (uint32_t& p : px) p &= 0xFFFFFF;
        auto b24 = Row(pf24bit, px);
        std::vector<bool> masked(px.size(), false);
        // The masked pixel is pure red, which a hue turn would change, so finding it intact shows
        // that the mask was respected.
        masked.back() = true;
        auto mask = MaskRow(masked);
        AdjustHueSaturationLightness(*b24, mask.get(), s.h, s.s, s.l);
        // 8-bit: an image of these few colours through its palette.
        TBitmap b8(n, 1, pf8bit);
        std::vector<TColor> palette;
        // Palette entries are TColors with red lowest, the reverse of the pixel values built
        // above.
        for (const Rgb& c : HslColours) palette.push_back(TColor(c.r | c.g << 8 | c.b << 16));
        b8.SetPaletteColors(palette);
        // Pixel x holds index x, so reading its colour later shows what became of palette entry x.
        for (int x = 0; x < n; ++x) PutStored(b8.ScanLine(0), x, pf8bit, uint32_t(x));
        AdjustHueSaturationLightness(b8, nullptr, s.h, s.s, s.l);
        ASSERT_EQ(b8.PixelFormat(), pf8bit);

        for (int x = 0; x < n; ++x) {
            // Near looks at the three low bytes only, so alpha needs its own check on the next
            // line.
            EXPECT_TRUE(Near(SwapRB(At(*b32, x)), want[x])) << "32-bit shift " << si << " colour " << x;
            EXPECT_EQ(At(*b32, x) >> 24, 0x7Fu);
            EXPECT_TRUE(Near(ReadColor(*b24, x, 0), want[x])) << "24-bit shift " << si << " colour " << x;
            EXPECT_TRUE(Near(ReadColor(b8, x, 0), want[x])) << "8-bit shift " << si << " colour " << x;
        }
        EXPECT_EQ(At(*b32, n), 0x00123456u);
        EXPECT_EQ(At(*b24, n), 0xFF0000u);
    }
}

TEST(AdjustHSL, PositiveHueTurnsRedTowardsYellowAndGreen) {
    // Named rows of the table above, so that a reader sees the direction of the turn.
    const std::pair<int, uint32_t> cases[] = {{60, 0xFFFF00}, {120, 0x00FF00}, {-120, 0x0000FF}};
    for (const auto& [hue, rgb] : cases) {
        // If red and blue were read the wrong way round, this pixel would count as blue at 240
        // degrees, and a turn of 60 would give magenta instead of yellow.
        auto b = Row(pf24bit, {0xFF0000});
        AdjustHueSaturationLightness(*b, nullptr, hue, 0, 0);
        EXPECT_EQ(At(*b, 0), rgb) << hue;
    }
}

TEST(Colorize, BrightnessThroughBlackColourAndWhite) {
    // Colour (191, 0, 0): below it red = 191 x t / 382, exact halves at odd t, rounded to even.
    const struct {
        // Sum of the three channels, 0 to 765. Above 382 each channel climbs from the colour to
        // 255 over 383 steps: 574 is 192/383, about 0.501 of the way, so red is 191 + 64 x 0.501 =
        // 223 (DF) and the others 255 x 0.501 = 128 (80).
        int t;
        uint32_t result;
    } byBrightness[] = {{0, 0x000000},   {765, 0xFFFFFF}, {382, 0xBF0000}, {5, 0x020000},
                        {7, 0x040000},   {191, 0x600000}, {574, 0xDF8080}, {383, 0xBF0101}};
    for (const auto& c : byBrightness) {
        // The same brightness made of different channel mixes gives the same colour.
        const int r = std::min(c.t, 255), g = std::min(c.t - r, 255), b = c.t - r - g;
        // The split fills red first, then green, then blue: 382 becomes 255, 127, 0. Exchanging
        // red and blue leaves the sum alone, so both pixels must give one result.
        for (uint32_t px : {uint32_t(b | g << 8 | r << 16), uint32_t(r | g << 8 | b << 16)}) {
            auto b24 = Row(pf24bit, {px});
            // The argument is a TColor, so 0x0000BF is red 191, which appears as 0xBF0000 in the
            // stored pixels.
            ColorizeBitmap(*b24, 0x0000BF);
            EXPECT_EQ(At(*b24, 0), c.result) << c.t;
        }
        auto b32 = Row(pf32bit, {0x42000000u | uint32_t(b | g << 8 | r << 16)});
        ColorizeBitmap(*b32, 0x0000BF);
        EXPECT_EQ(At(*b32, 0), 0x42000000u | c.result) << c.t;
    }
}

TEST(Colorize, EightBitChangesOnlyThePalette) {
    TBitmap b(4, 1, pf8bit);
    b.SetPaletteColors(std::vector<TColor>{0x000000, 0xFFFFFF, 0x808080, 0x0000FF});
    // The indices are out of order, so a conversion that renumbered the pixels would be noticed.
    const uint32_t indices[] = {3, 0, 2, 1};
    for (int x = 0; x < 4; ++x) PutStored(b.ScanLine(0), x, pf8bit, indices[x]);
    ColorizeBitmap(b, clRed);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(At(b, x), indices[x]);
    ASSERT_EQ(b.PaletteSize(), 256);
    EXPECT_EQ(b.PaletteColor(0), 0x000000u);
    EXPECT_EQ(b.PaletteColor(1), 0xFFFFFFu);
    // Two steps above 382: 255 x 2 / 383 = 1.3, rounded to 1 in green and blue, while red is
    // already full.
    EXPECT_EQ(b.PaletteColor(2), 0x0101FFu); // t 384
    EXPECT_EQ(b.PaletteColor(3), 0x000000AAu); // t 255: 255 x 255 / 382 = 170.2
    EXPECT_EQ(b.PaletteColor(200), 0x000000u); // entries it lacked read as black
}

TEST(Colorize, IconImagesAreRebuiltKeepingMaskAndHotSpot) {
    TIcon icon;
    // The middle pixel sums to 127 + 127 + 128 = 382, exactly the point where the result is the
    // pure colour.
    auto colour = Row(pf24bit, {0xFFFFFF, 0x7F7F80, 0x000000});
    auto mask = MaskRow({false, false, true});
    icon.Images().AddBitmap(*colour, mask.get());
    auto b4 = Row(pf4bit, {15, 0, 0});
    icon.Images().AddBitmap(*b4, MaskRow({false, false, false}).get());
    // Two different values, so that exchanged coordinates would fail as well as lost ones.
    icon.Images()[0]->HotSpotX = 3;
    icon.Images()[0]->HotSpotY = 4;
    ColorizeIcon(icon, clBlue);

    TBitmap out, outMask;
    // The image is fetched from the icon again after the call, so the test does not rely on the
    // earlier object surviving.
    icon.Images()[0]->Render(nullptr, &out, 0, &outMask);
    EXPECT_EQ(out.PixelFormat(), pf24bit);
    EXPECT_EQ(ReadColor(out, 0, 0), 0xFFFFFFu);
    EXPECT_EQ(ReadColor(out, 1, 0), 0xFF0000u);
    EXPECT_TRUE(IsWhite(outMask, 2));
    EXPECT_FALSE(IsWhite(outMask, 1));
    EXPECT_EQ(icon.Images()[0]->HotSpotX, 3);
    EXPECT_EQ(icon.Images()[0]->HotSpotY, 4);
    EXPECT_EQ(icon.Images()[1]->GetBitsPerPixel(), 4);
}

TEST(RotateArbitrary, EightBitKeepsItsPalette) {
    TBitmap b(4, 3, pf8bit);
    std::vector<TColor> palette;
    // Blue is 255 - i, so all 256 entries differ and a pixel's colour identifies its index.
    for (int i = 0; i < 256; ++i) palette.push_back(TColor((i * 37 & 0xFF) | (i * 91 & 0xFF) << 8 | (255 - i) << 16));
    b.SetPaletteColors(palette);
    // Each pixel gets its own index: (1, 0) holds 11 and (3, 2) holds 10 + 40 + 3 = 53.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) PutStored(b.ScanLine(y), x, pf8bit, uint32_t(10 + 20 * y + x));
    TBitmap mask(4, 3, pf1bit);
    FillBitmap(mask, 0);
    WriteColor(mask, 0, 0, 0xFFFFFF);
    RotateBitmapArbitrary(b, &mask, 0, 80, 180, false);
    ASSERT_EQ(b.PixelFormat(), pf8bit);
    // Comparing the whole palette also catches reordered entries that would leave the pixels
    // looking right.
    EXPECT_EQ(b.PaletteColors(), palette);
    // Half a turn: (x, y) -> (3 - x, 2 - y); the masked corner goes along.
    EXPECT_EQ(ReadColor(b, 2, 2), palette[11]);
    EXPECT_EQ(ReadColor(b, 0, 0), palette[10 + 40 + 3]);
    EXPECT_TRUE(IsWhite(mask, 3, 2));
    EXPECT_FALSE(IsWhite(mask, 0, 0));
}

TEST(ReplaceColor, TransparentAndInvertedCodes) {
    const uint32_t red = 0xFF0000, green = 0x00FF00, white = 0xFFFFFF; // pixel order
    // opaque red, transparent, inverted, green
    const std::vector<uint32_t> pixels = {red, 0, white, green};
    const std::vector<bool> masked = {false, true, true, false};
    struct Case {
        const char* name;
        TColor from, to;
        // With this set, pixels matching `to` also become `from`. Swapping red and inverted turns
        // opaque red into white with its mask bit set, and the inverted pixel into red with its
        // mask bit cleared.
        bool swap;
        std::vector<uint32_t> image;
        std::vector<bool> mask;
        // 32-bit pixels after the change: there every pixel of alpha 0 matches the transparent code.
        std::vector<uint32_t> image32;
    };
    const uint32_t opaque = 0xFF000000u;
    const Case cases[] = {
        {"transparent to red", ColorTransparent, clRed, false, {red, red, white, green}, {false, false, true, false},
         {opaque | red, opaque | red, opaque | red, opaque | green}},
        {"red to inverted", clRed, ColorInverted, false, {white, 0, white, green}, {true, true, true, false},
         {white, 0, white, opaque | green}},
        {"swap red and inverted", clRed, ColorInverted, true, {white, 0, red, green}, {true, true, false, false},
         {white, 0, opaque | red, opaque | green}},
        {"swap transparent and green", ColorTransparent, clLime, true, {red, green, white, 0}, {false, false, true, true},
         {opaque | red, opaque | green, opaque | green, 0}},
    };
    for (const Case& c : cases) {
        for (TPixelFormat f : {pf24bit, pf8bit}) {
            auto b = Row(pf24bit, pixels);
            if (f == pf8bit) {
                TBitmap b8(4, 1, pf8bit);
                b8.SetPaletteColors(std::vector<TColor>{0x000000, 0x0000FF, 0x00FF00, 0xFFFFFF});
                // The palette holds exactly the four colours of the row, so drawing into 8 bits
                // loses nothing and both depths can share one expectation.
                b8.Canvas().Draw(0, 0, *b);
                b->Swap(b8);
            }
            // Built afresh for each pass because the replacement writes to the mask as well as to
            // the image.
            auto mask = MaskRow(masked);
            ReplaceBitmapColor(*b, *mask, c.from, c.to, c.swap, 80);
            ASSERT_EQ(b->PixelFormat(), f);
            for (int x = 0; x < 4; ++x) {
                EXPECT_EQ(ReadColor(*b, x, 0), SwapRB(c.image[size_t(x)])) << c.name << " " << f << " x " << x;
                EXPECT_EQ(IsWhite(*mask, x), c.mask[size_t(x)]) << c.name << " " << f << " x " << x;
            }
        }
        // 32-bit: the codes are the pixels 0 and 0x00FFFFFF; the mask follows the alpha.
        std::vector<uint32_t> px32;
        // Unmasked pixels get full alpha; masked ones keep alpha 0.
        for (size_t x = 0; x < 4; ++x) px32.push_back(masked[x] ? pixels[x] : 0xFF000000u | pixels[x]);
        auto b32 = Row(pf32bit, px32);
        // Passed in without a size: the call has to give it one and fill it, as four pixels are
        // read from it below.
        TBitmap mask32;
        ReplaceBitmapColor(*b32, mask32, c.from, c.to, c.swap, 80);
        for (int x = 0; x < 4; ++x) {
            const uint32_t want = c.image32[size_t(x)];
            EXPECT_EQ(At(*b32, x), want) << c.name << " 32-bit x " << x;
            // The limit matches the 80 passed above: a pixel with alpha below it counts as
            // transparent in the mask.
            EXPECT_EQ(IsWhite(mask32, x), (want >> 24) < 80) << c.name << " 32-bit x " << x;
        }
    }
}

TEST(CanvasSize, SquareCropAndAnchors) {
    // Square: 16 x 24 becomes 24 x 24 with the image at x 4.
    TBitmap tall(16, 24, pf32bit);
    FillBitmap32(tall, 0);
    PutStored(tall.ScanLine(0), 0, pf32bit, 0xFF112233);
    PutStored(tall.ScanLine(23), 15, pf32bit, 0xFF445566);
    TBitmap out, outMask;
    // The zero sizes are not used as dimensions here: the side is the longer edge, 24. The image
    // is centred despite the letters for left and top, at (24 - 16) / 2 = 4, so its last column 15
    // lands on 19.
    ResizeImageCanvas(tall, nullptr, out, &outMask, 0, 0, 'L', 'T', 0, 0, csmSquare);
    ASSERT_EQ(out.Width(), 24);
    ASSERT_EQ(out.Height(), 24);
    EXPECT_EQ(At(out, 4, 0), 0xFF112233u);
    EXPECT_EQ(At(out, 19, 23), 0xFF445566u);
    EXPECT_EQ(At(out, 3, 0), 0u);
    EXPECT_FALSE(IsWhite(outMask, 4, 0));
    EXPECT_TRUE(IsWhite(outMask, 3, 0));

    // Crop: the bounds of the pixels with alpha, moved to the corner.
    TBitmap sparse(10, 8, pf32bit);
    FillBitmap32(sparse, 0);
    // Alpha 1 is enough to count. The two pixels span columns 3 to 5 and rows 2 to 4, hence a
    // result of 3 x 3.
    PutStored(sparse.ScanLine(2), 3, pf32bit, 0x01000001);
    PutStored(sparse.ScanLine(4), 5, pf32bit, 0xFF00FF00);
    ResizeImageCanvas(sparse, nullptr, out, nullptr, 0, 0, 'L', 'T', 0, 0, csmCrop);
    ASSERT_EQ(out.Width(), 3);
    ASSERT_EQ(out.Height(), 3);
    EXPECT_EQ(At(out, 0, 0), 0x01000001u);
    EXPECT_EQ(At(out, 2, 2), 0xFF00FF00u);

    // With no visible pixel there are no bounds to crop to; the result is one clear pixel rather
    // than an image of size zero.
    TBitmap empty(7, 5, pf32bit);
    FillBitmap32(empty, 0);
    ResizeImageCanvas(empty, nullptr, out, nullptr, 0, 0, 'L', 'T', 0, 0, csmCrop);
    EXPECT_EQ(out.Width(), 1);
    EXPECT_EQ(out.Height(), 1);
    EXPECT_EQ(At(out, 0, 0), 0u);

    // Anchors of a 2 x 2 image on a 7 x 6 canvas; any other letter takes the given left and top.
    const struct {
        // Right and bottom leave 7 - 2 = 5 and 6 - 2 = 4. Centring halves that, dropping the
        // fraction: 5 / 2 = 2 and 4 / 2 = 2. Each axis is decided alone, so 'C' with '?' centres
        // across but takes the given top of 3.
        char h, v;
        int x, y;
    } anchors[] = {{'L', 'T', 0, 0}, {'C', 'T', 2, 0}, {'R', 'T', 5, 0}, {'L', 'C', 0, 2}, {'C', 'C', 2, 2},
                   {'R', 'B', 5, 4}, {'L', 'B', 0, 4}, {'X', 'Y', 1, 3}, {'C', '?', 2, 3}};
    TBitmap two(2, 2, pf32bit);
    FillBitmap32(two, 0);
    // Only the top left pixel is visible, so its position gives the offset directly.
    PutStored(two.ScanLine(0), 0, pf32bit, 0xFFABCDEF);
    for (const auto& a : anchors) {
        ResizeImageCanvas(two, nullptr, out, nullptr, 7, 6, a.h, a.v, 1, 3, csmPlace);
        ASSERT_EQ(out.Width(), 7);
        ASSERT_EQ(out.Height(), 6);
        EXPECT_EQ(At(out, a.x, a.y), 0xFFABCDEFu) << a.h << a.v;
    }
}

TEST(CanvasSize, ImageBelow32BitsKeepsItsFormatAndMask) {
    auto b = Row(pf24bit, {0x102030, 0x000000, 0xFFFFFF});
    auto mask = MaskRow({false, true, true});
    TBitmap out, outMask;
    // Right-aligned, the three pixels start at x 5 - 3 = 2; centred, the single row goes to y (3 -
    // 1) / 2 = 1.
    ResizeImageCanvas(*b, mask.get(), out, &outMask, 5, 3, 'R', 'C', 0, 0, csmPlace);
    ASSERT_EQ(out.PixelFormat(), pf24bit);
    ASSERT_EQ(out.Width(), 5);
    EXPECT_EQ(ReadColor(out, 2, 1), 0x302010u);
    EXPECT_FALSE(IsWhite(outMask, 2, 1));
    EXPECT_TRUE(IsWhite(outMask, 3, 1));
    EXPECT_TRUE(IsWhite(outMask, 0, 0)); // the new border is transparent
    EXPECT_EQ(ReadColor(out, 0, 0), 0u);
    // The inverted pixel stays inverted: white under a white mask pixel.
    EXPECT_EQ(ReadColor(out, 4, 1), 0xFFFFFFu);
    EXPECT_TRUE(IsWhite(outMask, 4, 1));
}

TEST(MergeBackground, TransparentShowsTheColourInvertedInvertsIt) {
    // The same colour in both byte orders: red 0x12, green 0x34, blue 0x56.
    const TColor colour = 0x563412; // red 0x12
    const uint32_t under = 0x123456;  // pixel order
    // opaque, transparent, inverted, a masked pixel holding a colour
    auto b = Row(pf24bit, {0x0A141E, 0x000000, 0xFFFFFF, 0x404040});
    auto mask = MaskRow({false, true, true, true});
    MergeWithBackgroundColor(*b, mask.get(), colour);
    EXPECT_EQ(At(*b, 0), 0x0A141Eu);
    EXPECT_EQ(At(*b, 1), under);
    EXPECT_EQ(At(*b, 2), under ^ 0xFFFFFF);
    // A masked pixel is combined with the background by XOR: 0x123456 ^ 0x404040 = 0x527416. Black
    // therefore leaves the background as it is and white inverts it, which covers the two cases
    // above.
    EXPECT_EQ(At(*b, 3), under ^ 0x404040);
    // Once merged, every pixel is opaque, so the mask must come back all black.
    for (int x = 0; x < 4; ++x) EXPECT_FALSE(IsWhite(*mask, x));

    // Images of other depths become 24-bit.
    auto b4 = Row(pf4bit, {0, 15});
    auto mask4 = MaskRow({true, false});
    MergeWithBackgroundColor(*b4, mask4.get(), colour);
    // A 16-colour palette need not contain the background colour, so the depth has to rise.
    ASSERT_EQ(b4->PixelFormat(), pf24bit);
    EXPECT_EQ(At(*b4, 0), under);
    EXPECT_EQ(At(*b4, 1), 0xFFFFFFu);

    // 32-bit: the colour is laid under every pixel as an opaque pixel.
    auto b32 = Row(pf32bit, {0x00000000, 0xFF0A141E, 0x80FFFFFF});
    TBitmap mask32(3, 1, pf1bit);
    // The mask is white even over the opaque pixel, which still comes out unchanged: at 32 bits
    // alpha alone decides the blend.
    FillBitmap(mask32, 0xFFFFFF);
    MergeWithBackgroundColor(*b32, &mask32, colour);
    EXPECT_EQ(At(*b32, 0), 0xFF000000u | under);
    EXPECT_EQ(At(*b32, 1), 0xFF0A141Eu);
    EXPECT_EQ(At(*b32, 2) >> 24, 0xFFu);
    // Blue of the half-transparent white: 0x80 / 255 is about 0.502, so 86 + 169 x 0.502 = 170.8,
    // against a plain mean of 170.5. The tolerance covers that gap and the rounding.
    EXPECT_NEAR(double(At(*b32, 2) & 0xFF), (0x56 + 0xFF) / 2.0, 1.5);
    for (int x = 0; x < 3; ++x) EXPECT_FALSE(IsWhite(mask32, x));
}

TEST(MergeBackground, IconImageAppendsAMergedCopy) {
    TIcon icon;
    auto colour = Row(pf24bit, {0x0A141E, 0x000000});
    icon.Images().AddBitmap(*colour, MaskRow({false, true}).get());
    // Taken before the merge, so the original can be compared byte for byte after the new image is
    // appended.
    const QByteArray before = icon.Images()[0]->Data();
    MergeIconImageWithBackgroundColor(icon, *icon.Images()[0], clRed);
    ASSERT_EQ(icon.Images().Count(), 2);
    EXPECT_EQ(icon.Images()[0]->Data(), before);
    TBitmap out, mask;
    icon.Images()[1]->Render(nullptr, &out, 0, &mask);
    // The transparent second pixel has taken the background colour, and the mask no longer marks
    // it.
    EXPECT_EQ(ReadColor(out, 1, 0), TColor(clRed));
    EXPECT_FALSE(IsWhite(mask, 1));
}
