/*
 * Checks the two conversions between TBitmap and QImage by sending images through them. One test
 * fills a 32-bit bitmap with repeatable random values, converts it to eight pixel formats in turn,
 * and compares the colours seen through Qt, and again after the way back, with the bitmap's own.
 * The other hands over a premultiplied image and a null one.
 */
#include "platform/colormatch.h"
#include "platform/bitmap.h"
#include "platform/bitmap_qt.h"
#include <gtest/gtest.h>
#include <random>

using namespace glint;

TEST(BitmapQt, EveryFormatShowsTheSameColoursAndComesBack) {
    struct Case {
        TPixelFormat format;
        QImage::Format qt;
        TPixelFormat back;
    };
    // The last column is the format after the round trip: pf4bit travels as Indexed8 and so
    // returns as pf8bit.
    const Case cases[] = {{pf1bit, QImage::Format_Mono, pf1bit},       {pf4bit, QImage::Format_Indexed8, pf8bit},
                          {pf8bit, QImage::Format_Indexed8, pf8bit},   {pf15bit, QImage::Format_RGB555, pf15bit},
                          {pf16bit, QImage::Format_RGB16, pf16bit},    {pf24bit, QImage::Format_BGR888, pf24bit},
                          {pf32bit, QImage::Format_ARGB32, pf32bit},   {pfDevice, QImage::Format_RGB32, pf32bit}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.format));
        TBitmap b(11, 5, pf32bit);
        std::mt19937 rng(3);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 11; ++x) PutStored(b.ScanLine(y), x, pf32bit, rng());
        b.SetPixelFormat(c.format);
        const QImage img = BitmapToQImage(b);
        ASSERT_EQ(img.format(), c.qt);
        ASSERT_EQ(img.size(), QSize(11, 5));
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 11; ++x) {
                const QRgb q = img.pixel(x, y);
                // TColor holds red in its low byte and blue in its third, so the channels are
                // reassembled in that order.
                ASSERT_EQ(TColor(qRed(q) | qGreen(q) << 8 | qBlue(q) << 16), ReadColor(b, x, y)) << x << "," << y;
                if (c.format == pf32bit) ASSERT_EQ(qAlpha(q), b.ScanLine(y)[4 * x + 3]);
            }
        TBitmap back;
        QImageToBitmap(img, back);
        ASSERT_EQ(back.PixelFormat(), c.back);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 11; ++x) ASSERT_EQ(ReadColor(back, x, y), ReadColor(b, x, y));
        if (c.format == pfDevice) EXPECT_EQ(back.ScanLine(0)[3], 0xFF); // opaque on the way back
    }
}

TEST(BitmapQt, OtherQtFormatsArriveAsStraightAlpha) {
    QImage pm(2, 1, QImage::Format_ARGB32_Premultiplied);
    pm.setPixel(0, 0, qRgba(100, 50, 0, 128) & 0xFFFFFFFF);
    pm.setPixelColor(0, 0, QColor(200, 100, 0, 128));
    pm.setPixelColor(1, 0, QColor(0, 0, 0, 0));
    TBitmap b;
    QImageToBitmap(pm, b);
    ASSERT_EQ(b.PixelFormat(), pf32bit);
    const uint8_t* p = b.ScanLine(0);
    // Premultiplied red is about 200 * 128 / 255 = 100; undoing that division loses a little,
    // hence the tolerance of 2.
    EXPECT_NEAR(p[2], 200, 2);
    EXPECT_EQ(p[3], 128);
    TBitmap empty;
    QImageToBitmap(QImage(), empty);
    EXPECT_TRUE(empty.Empty());
    EXPECT_TRUE(BitmapToQImage(empty).isNull());
}
