#include "iconformats/aniimage.h"
#include "platform/colormatch.h"
#include "platform/bitmap.h"
#include <gtest/gtest.h>
#include <set>

using namespace glint;

namespace {

// 32 x 16 greys, each index twice; the first `transparent` pixels of the top row masked.
struct TGreys {
    TBitmap bitmap{32, 16, pf8bit};
    TBitmap mask{32, 16, pf1bit};
    explicit TGreys(int transparent) {
        std::vector<TColor> greys;
        for (int i = 0; i < 256; ++i) greys.push_back(TColor(i) * 0x010101u);
        bitmap.SetPaletteColors(greys);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 32; ++x) bitmap.ScanLine(y)[x] = uint8_t((x + 32 * y) % 256);
        for (int x = 0; x < transparent; ++x) mask.ScanLine(0)[x / 8] |= uint8_t(0x80 >> (x % 8));
    }
};

// A frame whose opaque pixels use all 256 colours gives up one entry for the transparent pixels:
// the rarer of the two closest colours, whose one opaque pixel takes the other. The masked
// pixels, and only they, are transparent; no other colour changes.
TEST(AniImage, FullPaletteFramesKeepTheirTransparency) {
    for (const int transparent : {3, 1}) {
        SCOPED_TRACE(transparent);
        TGreys source(transparent);
        TGIFImage gif;
        const int index = AddGifFrameWithMask(source.bitmap, source.mask, gif);
        ASSERT_EQ(index, 0);
        const TGIFSubImage& frame = gif.Images(0);
        const TGIFGraphicControlExtension* gce = FindGraphicControlExtension(frame);
        ASSERT_TRUE(gce);
        ASSERT_TRUE(gce->Transparent);
        int changed = 0;
        std::set<TColor> opaque;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 32; ++x) {
                const int i = frame.Row(y)[x];
                const bool masked = y == 0 && x < transparent;
                EXPECT_EQ(i == gce->TransparentColorIndex, masked) << x << "," << y;
                if (masked) continue;
                opaque.insert(frame.ColorMap[size_t(i)]);
                changed += frame.ColorMap[size_t(i)] != source.bitmap.PaletteColor(source.bitmap.ScanLine(y)[x]);
            }
        EXPECT_EQ(opaque.size(), 255u);
        EXPECT_EQ(changed, 1);  // only the pixel of the freed entry
    }
}

TEST(AniImage, DeepImagesBecomeFramesOfTheirOwnColours) {
    TBitmap image(7, 5, pf24bit);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) WriteColor(image, x, y, TColor(x * 30) | TColor(y * 50) << 8 | 0x400000);
    TGIFImage gif;
    EXPECT_EQ(AddGifFrame(image, gif), 0);
    EXPECT_EQ(AddGifFrame(image, gif), 1);
    const TGIFSubImage& frame = gif.Images(1);
    ASSERT_EQ(frame.Width(), 7);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) EXPECT_EQ(frame.ColorMap[frame.Row(y)[x]], ReadColor(image, x, y)) << x << "," << y;
    EXPECT_FALSE(FindGraphicControlExtension(frame));
}

TEST(AniImage, ReplacedFramesKeepTheirTiming) {
    TGreys picture(0);
    TGIFSubImage timed, plain;
    auto gce = std::make_unique<TGIFGraphicControlExtension>();
    gce->Delay = 7;
    gce->Disposal = 3;
    gce->Transparent = true;
    gce->TransparentColorIndex = 4;
    timed.AddExtension(std::move(gce));
    CopyGifFrameWithTiming(picture.bitmap, timed);
    CopyGifFrameWithTiming(picture.bitmap, plain);
    const TGIFGraphicControlExtension* kept = FindGraphicControlExtension(timed);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->Delay, 7);
    EXPECT_EQ(kept->Disposal, 3);
    EXPECT_FALSE(kept->Transparent);
    EXPECT_EQ(timed.Row(15)[31], (31 + 32 * 15) % 256);
    EXPECT_EQ(plain.Width(), 32);
    EXPECT_FALSE(FindGraphicControlExtension(plain));
}

} // namespace
