#include "graphics/bitmapops.h"
#include "graphics/resampling.h"
#include "platform/colormatch.h"
#include "resample_support.h"

#include <gtest/gtest.h>

using namespace glint;
using namespace glint::testing_resample;

namespace {

// A 32-bit image with an opaque grey rectangle on a transparent ground.
TBitmap* Shape(TBitmap& b, int w, int h, const TRect& opaque, uint32_t ground = 0) {
    b.SetPixelFormat(pf32bit);
    b.SetSize(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            SetPx32(b, x, y,
                    x >= opaque.Left && x < opaque.Right && y >= opaque.Top && y < opaque.Bottom ? 0xFF808080 : ground);
    return &b;
}

} // namespace

TEST(Aqua, Bounds) {
    struct Case {
        TRect opaque, bounds;
    };
    const Case cases[] = {
        {{4, 6, 28, 30}, {4, 6, 28, 30}},
        {{12, 0, 20, 32}, {0, 0, 32, 32}}, // 8 pixels wide: the whole image
        {{0, 0, 0, 0}, {0, 0, 32, 32}},    // nothing opaque
        {{0, 0, 32, 32}, {0, 0, 32, 32}},
    };
    for (const Case& c : cases) {
        TBitmap b;
        Shape(b, 32, 32, c.opaque);
        EXPECT_EQ(FindAquaBounds(b), c.bounds) << c.opaque.Left << "," << c.opaque.Right;
    }
    // A few stray pixels in a row do not count (more than (width - 1) div 6 are needed).
    TBitmap b;
    Shape(b, 32, 32, {4, 6, 28, 30});
    for (int x = 0; x < 5; ++x) SetPx32(b, x, 1, 0xFF000000);
    EXPECT_EQ(FindAquaBounds(b).Top, 6);
}

TEST(Aqua, ZeroSettingsOnlyClearTransparentPixels) {
    auto icon = LoadIcon(IconNames[0]);
    ASSERT_EQ(icon->Width(), 256);
    TBitmap image;
    image.Assign(*icon);
    ApplyAquaEffect(image, nullptr, 0, 0, 0, 0, clWhite);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const uint32_t p = Px32(*icon, x, y);
            ASSERT_EQ(Px32(image, x, y), (p >> 24) ? p : 0u) << x << "," << y;
        }
    // Fully transparent: nothing visible appears.
    TBitmap clear;
    Shape(clear, 24, 24, {0, 0, 0, 0}, 0x00FFFFFF);
    ApplyAquaEffect(clear, nullptr, 100, 100, 100, 100, clWhite);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) EXPECT_EQ(Px32(clear, x, y), 0u);
}

TEST(Aqua, HighlightEllipseSizeAndPlace) {
    // Whole-image bounds of 32 x 32, size 100: about 29 x 17 pixels from row 2.
    TBitmap image;
    Shape(image, 32, 32, {0, 0, 32, 32});
    ApplyAquaEffect(image, nullptr, 100, 100, 0, 0, clWhite);
    int top = 99, bottom = -1, left = 99, right = -1;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if (Px32(image, x, y) != 0xFF808080) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                left = std::min(left, x);
                right = std::max(right, x);
                EXPECT_EQ(Px32(image, x, y) >> 24, 255u); // the image's alpha is kept
                EXPECT_GT(Px32(image, x, y) & 0xFF, 0x80u);
            }
    EXPECT_EQ(top, 2);
    EXPECT_NEAR(bottom - top + 1, 17, 1);
    EXPECT_NEAR(right - left + 1, 29, 1);
    // Brightest at the top of the highlight.
    EXPECT_GT(Px32(image, 15, 3) & 0xFF, Px32(image, 15, 16) & 0xFF);
}

TEST(Aqua, GlowAndDarkEdges) {
    TBitmap image;
    Shape(image, 40, 40, {0, 0, 40, 40});
    TBitmap glow;
    glow.Assign(image);
    ApplyAquaEffect(glow, nullptr, 0, 0, 100, 0, clWhite);
    // Centre of the glow: row round(40 - 12) = 28, column 20; 40 % strength.
    const uint32_t c = Px32(glow, 20, 28) & 0xFF;
    EXPECT_NEAR(double(c), 0x80 + (255 - 0x80) * 0.4, 2.0);
    EXPECT_EQ(Px32(glow, 0, 0), 0xFF808080u); // beyond the radius
    TBitmap dark;
    Shape(dark, 40, 40, {5, 5, 35, 35});
    ApplyAquaEffect(dark, nullptr, 0, 0, 0, 100, clWhite);
    EXPECT_EQ(Px32(dark, 20, 20), 0xFF808080u); // surrounded by opaque pixels
    EXPECT_LT(Px32(dark, 5, 20) & 0xFF, 0x60u);  // at the edge: half the neighbourhood is empty
    EXPECT_LT(Px32(dark, 5, 5) & 0xFF, Px32(dark, 5, 20) & 0xFF);
    EXPECT_EQ(Px32(dark, 5, 5) >> 24, 255u);
}

TEST(Aqua, TwentyFourBitImageWithMask) {
    TBitmap image(32, 32, pf24bit), mask;
    FillBitmap(image, 0x806040);
    MakeMonoBitmap(&mask);
    mask.SetSize(32, 32);
    FillBitmap(mask, clWhite);
    for (int y = 4; y < 28; ++y)
        for (int x = 4; x < 28; ++x) WriteColor(mask, x, y, clBlack);
    ApplyAquaEffect(image, &mask, 80, 70, 50, 50, clWhite);
    ASSERT_EQ(image.PixelFormat(), pf24bit);
    ASSERT_EQ(mask.Width(), 32);
    EXPECT_EQ(ReadColor(mask, 0, 0), 0xFFFFFFu);
    EXPECT_EQ(ReadColor(image, 0, 0), 0u);
    EXPECT_EQ(ReadColor(mask, 16, 16), 0u);
    EXPECT_NE(ReadColor(image, 16, 8), 0x806040u); // the highlight
}

// The effect on a real icon at the dialog's usual settings (GLINT_RESAMPLE_DUMP writes it out to
// look at): the shape keeps its alpha, the upper middle gets lighter, the edges darker.
TEST(Aqua, RealIcon) {
    auto icon = LoadIcon(IconNames[2]);
    ASSERT_EQ(icon->Width(), 256);
    TBitmap image;
    image.Assign(*icon);
    ApplyAquaEffect(image, nullptr, 70, 80, 50, 40, clWhite);
    const QString dump = qEnvironmentVariable("GLINT_RESAMPLE_DUMP");
    if (!dump.isEmpty()) BitmapToQImage(image).save(dump + "/aqua.png");
    const TRect b = FindAquaBounds(*icon);
    int alphaChanged = 0;
    long lighter = 0, darker = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const uint32_t p = Px32(*icon, x, y), q = Px32(image, x, y);
            alphaChanged += (p >> 24) != (q >> 24);
            if ((p >> 24) < 255) continue;
            const int d = int((q >> 8) & 0xFF) - int((p >> 8) & 0xFF);
            if (y < b.Top + (b.Bottom - b.Top) / 3 && x > b.Left + 40 && x < b.Right - 40) lighter += d > 0;
            if (d < 0) ++darker;
        }
    EXPECT_EQ(alphaChanged, 0);
    EXPECT_GT(lighter, 500);
    EXPECT_GT(darker, 500);
}
