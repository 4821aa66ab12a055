#include "graphics/bitmapops.h"
#include "graphics/imageenprocext.h"
#include "platform/colormatch.h"
#include "platform/bitmap.h"
#include <gtest/gtest.h>
#include <functional>
#include <vector>

using namespace glint;

namespace {

std::unique_ptr<TBitmap> Rows(TPixelFormat f, int w, const std::vector<uint32_t>& stored) {
    const int h = int(stored.size()) / w;
    auto b = std::make_unique<TBitmap>(w, h, f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) PutStored(b->ScanLine(y), x, f, stored[size_t(y * w + x)]);
    return b;
}

std::vector<uint32_t> Pixels(const TBitmap& b) {
    std::vector<uint32_t> out;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) out.push_back(GetStored(b.ScanLine(y), x, b.PixelFormat()));
    return out;
}

uint32_t R(int v) { return uint32_t(v) << 16; }
uint32_t G(int v) { return uint32_t(v) << 8; }

struct EffectCase {
    const char* name;
    TPixelFormat format;
    int width;
    std::vector<uint32_t> before;
    std::function<void(TBitmap&)> run;
    std::vector<uint32_t> after;
};

} // namespace

// Expected values worked out by hand from v + (v - mean) x amount / 10 (truncated, 0..255) and
// round((v - mean) x k + mean).
TEST(ImageEffects, PixelTables) {
    auto sharpen = [](int amount) { return [=](TBitmap& b) { SharpenBitmap(b, amount, 4); }; };
    auto contrast = [](int c) { return [=](TBitmap& b) { ContrastBrightnessBitmap(b, nullptr, 0, c); }; };
    auto brightness = [](int v) { return [=](TBitmap& b) { ContrastBrightnessBitmap(b, nullptr, v, 0); }; };
    const EffectCase cases[] = {
        // Edge pixels have one neighbour in a row: 100 + 49 x 0.7 = 134.3; 51 - 49 x 0.7 = 16.7.
        {"sharpen row", pf24bit, 3, {R(100), R(51), R(100)}, sharpen(7), {R(134), R(16), R(134)}},
        {"sharpen limits", pf24bit, 3, {R(100), R(51), R(100)}, sharpen(48), {R(255), 0, R(255)}},
        {"sharpen via the command", pf24bit, 3, {R(100), R(51), R(100)},
         [](TBitmap& b) { SmoothSharpenBitmap(b, nullptr, 5, 7, 80); }, {R(134), R(16), R(134)}},
        // The four direct neighbours only: the centre's equal neighbours leave it alone although
        // its diagonals are 0; the top edge pixel sees 0, 0 and 100 (mean 33.3): 100 + 66.7 x 0.5.
        {"sharpen four neighbours", pf24bit, 3,
         {0, G(100), 0, G(100), G(100), G(100), 0, G(100), 0}, sharpen(5),
         {0, G(133), 0, G(133), G(100), G(133), 0, G(133), 0}},
        // An opaque 32-bit image keeps alpha 255; a partly transparent one has its alpha sharpened
        // too: 100 + (100 - 255) x 0.5 = 22.5.
        {"sharpen opaque 32", pf32bit, 3, {0xFF000000 | R(100), 0xFF000000 | R(51), 0xFF000000 | R(100)}, sharpen(7),
         {0xFF000000 | R(134), 0xFF000000 | R(16), 0xFF000000 | R(134)}},
        {"sharpen alpha", pf32bit, 3, {0xFF000000, 0x64000000, 0xFF000000}, sharpen(5),
         {0xFF000000, 0x16000000, 0xFF000000}},
        // Fully transparent: nothing changes, not even the hidden colours.
        {"sharpen transparent 32", pf32bit, 3, {R(100), R(51), 0x00FFFFFF}, sharpen(20), {R(100), R(51), 0x00FFFFFF}},
        // Contrast -100 flattens every channel to its mean: red 30.3, green 85, blue 7.
        {"contrast -100", pf24bit, 3, {R(10) | 7, R(20) | 7, R(61) | G(255) | 7}, contrast(-100),
         {R(30) | G(85) | 7, R(30) | G(85) | 7, R(30) | G(85) | 7}},
        {"contrast 10", pf24bit, 2, {G(100), G(200)}, contrast(10), {G(50), G(250)}},
        {"contrast -25", pf24bit, 2, {G(100), G(200)}, contrast(-25), {G(125), G(175)}},
        {"contrast -1", pf24bit, 2, {G(100), G(200)}, contrast(-1), {G(105), G(195)}},
        {"contrast 50", pf24bit, 2, {G(100), G(200)}, contrast(50), {0, G(255)}},
        // 32-bit: colour only, alpha kept, alpha-0 pixels cleared whole.
        {"contrast 32", pf32bit, 3, {0x80000000 | G(100), 0xFF000000 | G(200), 0x00000000 | G(150)}, contrast(10),
         {0x80000000 | G(50), 0xFF000000 | G(250), 0}},
        // Brightness b adds v x round(b x 255 / 100) div 255: 26 for 10, 76 (to even) for 30.
        {"brightness 10", pf24bit, 1, {R(100)}, brightness(10), {R(110)}},
        {"brightness 30", pf24bit, 1, {R(100)}, brightness(30), {R(129)}},
    };
    for (const EffectCase& c : cases) {
        auto b = Rows(c.format, c.width, c.before);
        c.run(*b);
        EXPECT_EQ(b->PixelFormat(), c.format) << c.name;
        EXPECT_EQ(Pixels(*b), c.after) << c.name;
    }
}

TEST(ImageEffects, NeutralSettingsOnlyBlackenMaskedPixels) {
    const std::vector<uint32_t> px = {0x123456, 0xFFFFFF, 0x654321};
    TBitmap mask(3, 1, pf1bit);
    FillBitmap(mask, 0);
    WriteColor(mask, 1, 0, 0xFFFFFF);
    WriteColor(mask, 2, 0, 0xFFFFFF);

    auto b24 = Rows(pf24bit, 3, px);
    ContrastBrightnessBitmap(*b24, &mask, 0, 0);
    EXPECT_EQ(Pixels(*b24), (std::vector<uint32_t>{0x123456, 0, 0}));

    auto b32 = Rows(pf32bit, 3, {0xFF123456, 0x00FFFFFF, 0x00654321});
    ContrastBrightnessBitmap(*b32, &mask, 0, 0);
    EXPECT_EQ(Pixels(*b32), (std::vector<uint32_t>{0xFF123456, 0x00FFFFFF, 0x00654321}));
}

TEST(ImageEffects, EightBitStaysEightBit) {
    TBitmap b(2, 1, pf8bit);
    b.SetPaletteColors(std::vector<TColor>{0x646464, 0xC8C8C8});
    PutStored(b.ScanLine(0), 1, pf8bit, 1);
    ContrastBrightnessBitmap(b, nullptr, 0, 10);
    ASSERT_EQ(b.PixelFormat(), pf8bit);
    EXPECT_EQ(ReadColor(b, 0, 0), 0x323232u);
    EXPECT_EQ(ReadColor(b, 1, 0), 0xFAFAFAu);

    // Formats without a palette of their own come back in their format too.
    auto b16 = Rows(pf16bit, 2, {0x0000, 0xFFFF});
    SharpenBitmap(*b16, 10, 4);
    EXPECT_EQ(b16->PixelFormat(), pf16bit);
    EXPECT_EQ(Pixels(*b16), (std::vector<uint32_t>{0x0000, 0xFFFF}));
}

TEST(ImageEffects, SmoothingRebuildsTheMaskOf32BitImages) {
    auto b = Rows(pf32bit, 3, {0xFF000000, 0x00000000, 0x00000000});
    TBitmap mask(3, 1, pf1bit);
    FillBitmap(mask, 0);
    SmoothSharpenBitmap(*b, &mask, 1, 0, 80);
    EXPECT_TRUE(ReadColor(mask, 2, 0) == 0xFFFFFFu);
    EXPECT_TRUE(ReadColor(mask, 0, 0) == 0u);
}
