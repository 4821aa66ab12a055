#include "platform/ColorMatch.h"
#include "platform/Dib.h"
#include "platform/Endian.h"
#include "platform/Exception.h"
#include "platform/Streams.h"
#include "platform/TBitmap.h"
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>

using namespace glint;

namespace {

std::vector<uint8_t> BitsOf(const TBitmap& b) { return {b.Bits(), b.Bits() + b.BitsSize()}; }

// A test image with a little of everything: gradients, palette colours and, at 32 bits, alpha.
std::unique_ptr<TBitmap> Sample(TPixelFormat format, int w = 19, int h = 7) {
    auto b = std::make_unique<TBitmap>(w, h, pf32bit);
    std::mt19937 rng(unsigned(format) * 17 + 1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) PutStored(b->ScanLine(y), x, pf32bit, rng());
    if (format == pf4bit) b->SetPaletteColors(std::vector<TColor>{clRed, clBlue, 0x123456, clWhite, clBlack, 0x808000});
    b->SetPixelFormat(format);
    return b;
}

// Runs ImageMagick on a bitmap file and returns its RGBA bytes, top row first.
QByteArray ImageMagickRGBA(const QString& file) {
    const QString tool = QStandardPaths::findExecutable("convert-im6.q16");
    if (tool.isEmpty()) {
        ADD_FAILURE() << "convert-im6.q16 is missing: install the Debian package imagemagick";
        return {};
    }
    QProcess p;
    p.start(tool, {file, "-depth", "8", "rgba:-"});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        ADD_FAILURE() << "convert-im6.q16 failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    return p.readAllStandardOutput();
}

} // namespace

TEST(Dib, EveryFormatSurvivesAFileRoundTrip) {
    for (TPixelFormat f : {pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit}) {
        SCOPED_TRACE(int(f));
        auto b = Sample(f);
        TMemoryStream s;
        b->SaveToStream(s);
        s.WriteU32LE(0xDEADBEEF); // the reader stops behind the pixels
        s.SetPosition(0);
        TBitmap back;
        back.LoadFromStream(s);
        EXPECT_EQ(s.Position(), s.Size() - 4);
        EXPECT_EQ(back.PixelFormat(), f);
        EXPECT_EQ(back.Width(), b->Width());
        EXPECT_EQ(back.Height(), b->Height());
        EXPECT_EQ(back.PaletteColors(), b->PaletteColors());
        EXPECT_EQ(BitsOf(back), BitsOf(*b));

        TBitmap packed;
        ReadDib(WriteDib(*b), packed);
        EXPECT_EQ(BitsOf(packed), BitsOf(*b));
    }
}

TEST(Dib, HeaderFieldsOfWrittenFiles) {
    struct Case {
        TPixelFormat format;
        int bits, compression, clrUsed, offBits;
    };
    const Case cases[] = {{pf1bit, 1, 0, 0, 62},     {pf4bit, 4, 0, 6, 78},   {pf8bit, 8, 0, 0, 1078},
                          {pf15bit, 16, 0, 0, 54},   {pf16bit, 16, 3, 0, 66}, {pf24bit, 24, 0, 0, 54},
                          {pf32bit, 32, 0, 0, 54},   {pfDevice, 32, 0, 0, 54}};
    for (const auto& c : cases) {
        auto b = Sample(c.format, 3, 2);
        TMemoryStream s;
        b->SaveToStream(s);
        const auto* p = reinterpret_cast<const uint8_t*>(s.Memory());
        EXPECT_EQ(GetU32LE(p + 2), uint32_t(s.Size()));
        EXPECT_EQ(GetU32LE(p + 10), uint32_t(c.offBits));
        const auto h = DecodeBitmapInfoHeader(p + 14);
        EXPECT_EQ(h.biBitCount, c.bits);
        EXPECT_EQ(h.biCompression, uint32_t(c.compression));
        EXPECT_EQ(h.biClrUsed, uint32_t(c.clrUsed));
        EXPECT_EQ(h.biHeight, 2); // bottom-up
        EXPECT_EQ(h.biSizeImage, uint32_t(b->BitsSize()));
    }
}

// An independent decoder sees the same pixels as our colour reads.
TEST(Dib, ImageMagickReadsOurFiles) {
    QTemporaryDir dir;
    for (TPixelFormat f : {pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit}) {
        SCOPED_TRACE(int(f));
        auto b = Sample(f, 21, 6);
        if (f == pf32bit) // ImageMagick keeps 32-bit alpha only when some pixel is not opaque
            for (int x = 0; x < 21; ++x) b->ScanLine(1)[4 * x + 3] = 0xFF;
        const QString file = dir.filePath(QString("x%1.bmp").arg(int(f)));
        b->SaveToFile(file);
        const QByteArray rgba = ImageMagickRGBA(file);
        ASSERT_EQ(rgba.size(), 21 * 6 * 4);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 21; ++x) {
                const auto* px = reinterpret_cast<const uint8_t*>(rgba.constData()) + 4 * (y * 21 + x);
                const TColor want = ReadColor(*b, x, y);
                ASSERT_EQ(TColor(px[0] | px[1] << 8 | px[2] << 16), want) << x << "," << y;
                const int alpha = f == pf32bit ? b->ScanLine(y)[4 * x + 3] : 255;
                ASSERT_EQ(px[3], alpha) << x << "," << y;
            }
    }
}

TEST(Dib, ReadsTopDownCoreAndBitFieldVariants) {
    // 2 x 2 top-down 24-bit: top row red, blue; bottom row white, black.
    QByteArray dib(40 + 16, '\0');
    auto* p = reinterpret_cast<uint8_t*>(dib.data());
    TBitmapInfoHeader h;
    h.biWidth = 2;
    h.biHeight = -2;
    h.biBitCount = 24;
    EncodeBitmapInfoHeader(h, p);
    const uint8_t rows[16] = {0, 0, 255, 255, 0, 0, 0, 0, 255, 255, 255, 0, 0, 0, 0, 0};
    std::memcpy(p + 40, rows, 16);
    TBitmap b;
    ReadDib(dib, b);
    EXPECT_EQ(ReadColor(b, 0, 0), clRed);
    EXPECT_EQ(ReadColor(b, 1, 0), clBlue);
    EXPECT_EQ(ReadColor(b, 0, 1), clWhite);

    // Core header with 3-byte palette entries, 1 bit.
    const uint8_t core[] = {12, 0, 0, 0, 3, 0, 1, 0, 1, 0, 1, 0, 0, 0, 255, 0, 255, 0, 0xA0, 0, 0, 0};
    ReadDib(core, sizeof core, b);
    EXPECT_EQ(b.PixelFormat(), pf1bit);
    EXPECT_EQ(b.PaletteColors(), (std::vector<TColor>{clRed, clLime}));
    EXPECT_EQ(ReadColor(b, 0, 0), clLime);
    EXPECT_EQ(ReadColor(b, 1, 0), clRed);
    EXPECT_EQ(b.ScanLine(0)[0], 0xA0); // padding bit past the width cleared

    // 16 bits with 5-5-5 bit fields.
    QByteArray f16(40 + 12 + 4, '\0');
    p = reinterpret_cast<uint8_t*>(f16.data());
    h = {};
    h.biWidth = 1;
    h.biHeight = 1;
    h.biBitCount = 16;
    h.biCompression = BI_BITFIELDS;
    EncodeBitmapInfoHeader(h, p);
    PutU32LE(p + 40, 0x7C00);
    PutU32LE(p + 44, 0x03E0);
    PutU32LE(p + 48, 0x001F);
    PutU16LE(p + 52, 0x7C00);
    ReadDib(f16, b);
    EXPECT_EQ(b.PixelFormat(), pf15bit);
    EXPECT_EQ(ReadColor(b, 0, 0), clRed);
}

TEST(Dib, DamagedDataIsRefused) {
    const QByteArray good = WriteDib(*Sample(pf8bit, 4, 4));
    auto patched = [&](int offset, uint32_t value) {
        QByteArray d = good;
        PutU32LE(reinterpret_cast<uint8_t*>(d.data()) + offset, value);
        return d;
    };
    struct Case {
        const char* what;
        QByteArray data;
    };
    const Case cases[] = {
        {"empty", QByteArray()},
        {"short header", good.left(30)},
        {"odd header size", patched(0, 41)},
        {"truncated pixels", good.left(good.size() - 1)},
        {"truncated table", good.left(40 + 100)},
        {"huge width", patched(4, 0x7FFFFFFF)},
        {"negative width", patched(4, uint32_t(-5))},
        {"most negative height", patched(8, 0x80000000)},
        {"huge colour count", patched(32, 0xFFFFFFFF)},
        {"bit count 2", patched(14, 2)},
        {"run-length", patched(16, BI_RLE8)},
        {"odd masks", [&] {
             QByteArray d = WriteDib(*Sample(pf16bit, 4, 4));
             PutU32LE(reinterpret_cast<uint8_t*>(d.data()) + 40, 0x0F00);
             return d;
         }()},
    };
    for (const auto& c : cases) {
        TBitmap b;
        EXPECT_THROW(ReadDib(c.data, b), EInvalidGraphic) << c.what;
    }
    TMemoryStream s(QByteArray("BM") + QByteArray(12, '\0') + good.left(60));
    TBitmap b;
    EXPECT_THROW(b.LoadFromStream(s), EInvalidGraphic);
    TMemoryStream notBmp(QByteArray("PK\3\4 and something else entirely that is long"));
    EXPECT_THROW(b.LoadFromStream(notBmp), EInvalidGraphic);
}

TEST(Dib, AlphaSurvivesByteForByte) {
    auto b = Sample(pf32bit, 16, 16);
    QTemporaryDir dir;
    b->SaveToFile(dir.filePath("a.bmp"));
    TBitmap back;
    back.LoadFromFile(dir.filePath("a.bmp"));
    EXPECT_EQ(back.PixelFormat(), pf32bit);
    EXPECT_EQ(BitsOf(back), BitsOf(*b));
}
