// Icon images and bitmaps written as GIF files, read back by gifsicle and ImageMagick.
#include "graphics/bitmapops.h"
#include "iconformats/icon.h"
#include "iconformats/gifimage.h"
#include "iconformats/picturewriters.h"
#include "iconformats/iconimage.h"
#include "giftestutil.h"
#include "picturetestutil.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <set>

namespace glint {
namespace {

// ImageMagick's RGBA of a one-frame GIF.
QByteArray ReadBack(const QString& file) {
    QByteArray rgba;
    EXPECT_TRUE(test::ImageMagick({file, "-depth", "8", "rgba:-"}, &rgba));
    return rgba;
}

TColor RgbAt(const QByteArray& rgba, int i) {
    const auto* p = reinterpret_cast<const uint8_t*>(rgba.constData()) + 4 * i;
    return TColor(p[0]) | TColor(p[1]) << 8 | TColor(p[2]) << 16;
}

uint8_t AlphaAt(const QByteArray& rgba, int i) { return uint8_t(rgba[4 * i + 3]); }

// A 32-bit image of four colours whose pixels at or below the threshold become transparent,
// and an 8-bit image with a mask: the frames keep every colour and exactly the masked pixels clear.
TEST(GifWriters, IconImagesBecomeFramesWithTheirTransparency) {
    QTemporaryDir dir;
    TIcon icon;
    const uint32_t colours[4] = {0x000000u, 0xFFFFFFu, 0x2080C0u, 0xC04010u};
    auto deep = NewBitmap32(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const uint32_t alpha = x < 3 && y < 3 ? 0u : x == 15 ? 80u : x == 14 ? 81u : 255u;
            SetPixel32(*deep, x, y, alpha << 24 | colours[(x + y) % 4]);
        }
    icon.Images().AddBitmap(*deep, nullptr);
    auto eight = NewBitmap(pf8bit, 8, 8, 0x0000FF);
    auto mask = NewBitmap(pf1bit, 8, 8, 0);
    WriteColor(*mask, 2, 3, 0xFFFFFF);
    WriteColor(*mask, 7, 7, 0xFFFFFF);
    icon.Images().AddBitmap(*eight, mask.get());

    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const TIconImage& image = *icon.Images()[i];
        TGIFImage gif;
        IconImageToGif(image, 80, gif);
        ASSERT_EQ(gif.ImageCount(), 1);
        const QString file = dir.filePath(QString("f%1.gif").arg(i));
        gif.SaveToFile(file);
        EXPECT_TRUE(test::GifsicleInfo(file).contains("transparent")) << test::GifsicleInfo(file).toStdString();

        TBitmap colour, rawMask;
        image.Render(nullptr, &colour, 0, &rawMask);
        const QByteArray rgba = ReadBack(file);
        ASSERT_EQ(rgba.size(), colour.Width() * colour.Height() * 4);
        std::set<TColor> opaque;
        for (int y = 0; y < colour.Height(); ++y)
            for (int x = 0; x < colour.Width(); ++x) {
                const int at = y * colour.Width() + x;
                const bool clear = colour.PixelFormat() == pf32bit ? (GetPixel32(colour, x, y) >> 24) <= 80
                                                                   : ReadColor(rawMask, x, y) != 0;
                if (clear) {
                    EXPECT_EQ(AlphaAt(rgba, at), 0) << x << "," << y;
                    continue;
                }
                EXPECT_EQ(AlphaAt(rgba, at), 255) << x << "," << y;
                EXPECT_EQ(RgbAt(rgba, at), ReadColor(colour, x, y)) << x << "," << y;
                opaque.insert(RgbAt(rgba, at));
            }
        EXPECT_LE(opaque.size(), 255u);
    }
}

// 256 x 128 greys, every entry used 128 times, with 100 transparent pixels; `rare` leaves one
// entry only 3 pixels.
struct TFullPalette {
    TBitmap bitmap{256, 128, pf8bit};
    TBitmap mask{256, 128, pf1bit};
    explicit TFullPalette(bool rare) {
        std::vector<TColor> greys;
        for (int i = 0; i < 256; ++i) greys.push_back(TColor(i) * 0x010101u);
        bitmap.SetPaletteColors(greys);
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 256; ++x) bitmap.ScanLine(y)[x] = uint8_t(rare && x == 200 && y >= 3 ? 201 : x);
        for (int x = 0; x < 100; ++x) mask.ScanLine(127)[x / 8] |= uint8_t(0x80 >> (x % 8));
    }
};

// Every entry in use by opaque pixels: one of the two closest colours gives way, the one with
// fewer pixels (the rare entry's 3 pixels; else a column of 127 but the black one), and nothing
// else changes. Transparency is kept both ways.
TEST(GifWriters, FullPaletteBitmapsKeepTheirTransparency) {
    QTemporaryDir dir;
    for (const bool rare : {true, false}) {
        SCOPED_TRACE(rare);
        TFullPalette source(rare);
        const QString file = dir.filePath("full.gif");
        SaveBitmapAsGifWithMask(source.bitmap, &source.mask, file);
        const QByteArray rgba = ReadBack(file);
        ASSERT_EQ(rgba.size(), 256 * 128 * 4);
        int changed = 0;
        std::set<TColor> opaque;
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 256; ++x) {
                const int at = y * 256 + x;
                if (y == 127 && x < 100) {
                    EXPECT_EQ(AlphaAt(rgba, at), 0) << x;
                    continue;
                }
                ASSERT_EQ(AlphaAt(rgba, at), 255) << x << "," << y;
                opaque.insert(RgbAt(rgba, at));
                changed += RgbAt(rgba, at) != source.bitmap.PaletteColor(source.bitmap.ScanLine(y)[x]);
            }
        EXPECT_EQ(opaque.size(), 255u);
        EXPECT_EQ(changed, rare ? 3 : 127);
    }
}

// Without a mask, paletted bitmaps keep their colours and deeper ones are reduced; the file is
// opaque.
TEST(GifWriters, OpaqueBitmaps) {
    QTemporaryDir dir;
    auto four = NewBitmap(pf4bit, 6, 2, 0x0000FF);
    WriteColor(*four, 1, 1, 0x00FF00);
    auto deep = NewBitmap(pf24bit, 3, 2, 0x112233);
    WriteColor(*deep, 1, 0, 0x445566);
    WriteColor(*deep, 2, 1, 0xFFFFFF);
    const TBitmap* cases[] = {four.get(), deep.get()};
    for (const TBitmap* bitmap : cases) {
        SCOPED_TRACE(bitmap->PixelFormat());
        const QString file = dir.filePath("opaque.gif");
        SaveBitmapAsGifWithMask(*bitmap, nullptr, file);
        EXPECT_FALSE(test::GifsicleInfo(file).contains("transparent"));
        const QByteArray rgba = ReadBack(file);
        ASSERT_EQ(rgba.size(), bitmap->Width() * bitmap->Height() * 4);
        for (int y = 0; y < bitmap->Height(); ++y)
            for (int x = 0; x < bitmap->Width(); ++x) {
                const int at = y * bitmap->Width() + x;
                EXPECT_EQ(AlphaAt(rgba, at), 255);
                EXPECT_EQ(RgbAt(rgba, at), ReadColor(*bitmap, x, y) & 0xFFFFFF) << x << "," << y;
            }
    }
}

} // namespace
} // namespace glint
