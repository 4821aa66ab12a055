#include "platform/colormatch.h"
#include "platform/dib.h"
#include "platform/endian.h"
#include "platform/exception.h"
#include "platform/streams.h"
#include "platform/bitmap.h"
#include "support/Oracle.h"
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
    if (!p.waitForFinished(test::kToolHangMs) || p.exitCode() != 0) {
        ADD_FAILURE() << "convert-im6.q16 failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    return p.readAllStandardOutput();
}

// Pillow's RGBA bytes of a bitmap file, top row first.
QByteArray PillowRGBA(const QString& file) {
    QProcess p;
    p.start("/usr/bin/python3", {"-c", "import sys; from PIL import Image; "
                                       "sys.stdout.buffer.write(Image.open(sys.argv[1]).convert('RGBA').tobytes())",
                                 file});
    if (!p.waitForFinished(test::kToolHangMs) || p.exitCode() != 0) {
        ADD_FAILURE() << "python3 with PIL failed (Debian package python3-pil): " << p.readAllStandardError().toStdString();
        return {};
    }
    return p.readAllStandardOutput();
}

QByteArray OursRGBA(const QString& file) {
    TBitmap b;
    try {
        b.LoadFromFile(file);
    } catch (const Exception& e) {
        ADD_FAILURE() << file.toStdString() << ": " << e.what();
        return {};
    }
    QByteArray out;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) {
            const TColor c = ReadColor(b, x, y);
            out += char(c & 255);
            out += char((c >> 8) & 255);
            out += char((c >> 16) & 255);
            out += char(255);
        }
    return out;
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A bottom-up 16-bit DIB with red, green and blue bit fields; its rows (from byte 52) are zero.
QByteArray BitFieldDib16(int w, int h, uint32_t red, uint32_t green, uint32_t blue) {
    QByteArray dib(qsizetype(40 + 12 + DibRowBytes(w, 16) * h), '\0');
    auto* p = reinterpret_cast<uint8_t*>(dib.data());
    TBitmapInfoHeader header;
    header.biWidth = w;
    header.biHeight = h;
    header.biBitCount = 16;
    header.biCompression = BI_BITFIELDS;
    EncodeBitmapInfoHeader(header, p);
    PutU32LE(p + 40, red);
    PutU32LE(p + 44, green);
    PutU32LE(p + 48, blue);
    return dib;
}

} // namespace

TEST(Dib, EveryFormatSurvivesAFileRoundTrip) {
    for (TPixelFormat f : {pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit}) {
        SCOPED_TRACE(int(f));
        auto b = Sample(f);
        TMemoryStream s;
        s.WriteBytes("xyz"); // a bitmap inside a larger stream
        b->SaveToStream(s);
        s.WriteU32LE(0xDEADBEEF); // the reader stops behind the pixels
        s.SetPosition(3);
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

// Files written by ImageMagick read to the pixels ImageMagick itself sees.
TEST(Dib, WeReadImageMagickFiles) {
    const QString tool = QStandardPaths::findExecutable("convert-im6.q16");
    ASSERT_FALSE(tool.isEmpty()) << "convert-im6.q16 is missing: install the Debian package imagemagick";
    QTemporaryDir dir;
    struct Case {
        QStringList args;
        const char* output;
        int bits;
        TPixelFormat format;
    };
    const QStringList grad = {"rose:"}; // ImageMagick's built-in 70 x 46 picture
    const Case cases[] = {
        {grad + QStringList{"-type", "bilevel"}, "BMP3", 1, pf1bit},
        {grad + QStringList{"-colors", "9"}, "BMP3", 4, pf4bit},
        {grad + QStringList{"-colors", "100"}, "BMP3", 8, pf8bit},
        {grad + QStringList{"-type", "truecolor"}, "BMP3", 24, pf24bit},
        {grad + QStringList{"-type", "truecolor"}, "BMP2", 24, pf24bit}, // core header
        {{"-size", "6x40", "gradient:rgba(255,0,0,0.2)-blue", "-rotate", "90"}, "BMP", 32, pf32bit},
        {grad + QStringList{"-alpha", "set", "-channel", "A", "-evaluate", "set", "60%"}, "BMP", 32, pf32bit},
        {grad + QStringList{"-define", "bmp:subtype=RGB565"}, "BMP", 16, pf16bit},
        {grad + QStringList{"-define", "bmp:subtype=RGB555"}, "BMP", 16, pf15bit},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const QString file = dir.filePath(QString("im%1.bmp").arg(n++));
        QProcess p;
        p.start(tool, c.args + QStringList{QString(c.output) + ":" + file});
        ASSERT_TRUE(p.waitForFinished(test::kToolHangMs) && p.exitCode() == 0) << p.readAllStandardError().toStdString();
        TBitmap b;
        ASSERT_NO_THROW(b.LoadFromFile(file));
        EXPECT_EQ(b.PixelFormat(), c.format);
        const QByteArray rgba = ImageMagickRGBA(file);
        const int w = b.Width(), h = b.Height();
        ASSERT_EQ(rgba.size(), w * h * 4);
        ASSERT_GT(w * h, 200);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const auto* px = reinterpret_cast<const uint8_t*>(rgba.constData()) + 4 * (y * w + x);
                ASSERT_EQ(ReadColor(b, x, y), TColor(px[0] | px[1] << 8 | px[2] << 16)) << x << "," << y;
                if (c.format == pf32bit) ASSERT_EQ(b.ScanLine(y)[4 * x + 3], px[3]);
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
    QByteArray f16 = BitFieldDib16(1, 1, 0x7C00, 0x03E0, 0x001F);
    PutU16LE(reinterpret_cast<uint8_t*>(f16.data()) + 52, 0x7C00);
    ReadDib(f16, b);
    EXPECT_EQ(b.PixelFormat(), pf15bit);
    EXPECT_EQ(ReadColor(b, 0, 0), clRed);
}

// OS/2 2.x bitmaps: the 40-byte fields cut to 16 bytes or stretched to 64, palettes of 4-byte
// entries, checked by hand and, for the 64-byte 24-bit form, against ImageMagick (which takes
// their palettes for 3-byte ones).
TEST(Dib, ReadsOs2Headers) {
    struct Case {
        int headerSize;
        int bits;
        bool imageMagickReads;
    } cases[] = {{64, 24, true}, {16, 24, false}, {64, 8, false}, {16, 8, false}, {24, 4, false}};
    const int w = 5, h = 3;
    auto colour = [](int x, int y) { return TColor(x * 50 | (y * 100) << 8 | 200 << 16); };  // 0x00BBGGRR
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.headerSize << " bytes, " << c.bits << " bits");
        const int colours = c.bits <= 8 ? 1 << c.bits : 0;
        QByteArray header(c.headerSize, '\0');
        auto* p = reinterpret_cast<uint8_t*>(header.data());
        PutU32LE(p, uint32_t(c.headerSize));
        PutU32LE(p + 4, w);
        PutU32LE(p + 8, h);
        PutU16LE(p + 12, 1);
        PutU16LE(p + 14, uint16_t(c.bits));
        QByteArray palette, rows;
        // Paletted: entry i holds the colour of pixel (i % 5, i / 5).
        for (int i = 0; i < colours; ++i) {
            const TColor t = i < w * h ? colour(i % w, i / w) : 0;
            palette += char((t >> 16) & 255) + QByteArray(1, char((t >> 8) & 255)) + char(t & 255) + '\0';
        }
        for (int y = h - 1; y >= 0; --y) {
            QByteArray row;
            for (int x = 0; x < w; ++x) {
                const TColor t = colour(x, y);
                if (c.bits == 24) row += char((t >> 16) & 255) + QByteArray(1, char((t >> 8) & 255)) + char(t & 255);
                else if (c.bits == 8) row += char(y * w + x);
            }
            if (c.bits == 4) {
                // Only 16 entries: pixel i takes entry i (the last of 15 fits).
                for (int x = 0; x < w; x += 2)
                    row += char((y * w + x) << 4 | (x + 1 < w ? y * w + x + 1 : 0));
            }
            while (row.size() % 4) row += '\0';
            rows += row;
        }
        const QByteArray dib = header + palette + rows;
        QByteArray file = "BM" + QByteArray(12, '\0') + dib;
        PutU32LE(reinterpret_cast<uint8_t*>(file.data()) + 2, uint32_t(file.size()));
        PutU32LE(reinterpret_cast<uint8_t*>(file.data()) + 10, uint32_t(14 + header.size() + palette.size()));
        const QString path = dir.filePath(QString("os2-%1-%2.bmp").arg(c.headerSize).arg(c.bits));
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(file);
        }
        TBitmap b;
        ASSERT_NO_THROW(b.LoadFromFile(path));
        ASSERT_EQ(b.Width(), w);
        ASSERT_EQ(b.Height(), h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) EXPECT_EQ(ReadColor(b, x, y), colour(x, y)) << x << "," << y;
        if (c.imageMagickReads) {
            const QByteArray rgba = ImageMagickRGBA(path);
            ASSERT_EQ(rgba.size(), w * h * 4);
            for (int i = 0; i < w * h; ++i) {
                const auto* px = reinterpret_cast<const uint8_t*>(rgba.constData()) + 4 * i;
                EXPECT_EQ(TColor(px[0] | px[1] << 8 | px[2] << 16), colour(i % w, i / w)) << i;
            }
        }
    }
    // Their compression 3 (Huffman) is not read.
    QByteArray huffman(16 + 16, '\0');
    auto* p = reinterpret_cast<uint8_t*>(huffman.data());
    PutU32LE(p, 24);
    PutU32LE(p + 4, 1);
    PutU32LE(p + 8, 1);
    PutU16LE(p + 12, 1);
    PutU16LE(p + 14, 1);
    PutU32LE(p + 16, 3);
    TBitmap b;
    EXPECT_THROW(ReadDib(huffman, b), EInvalidGraphic);
}

// ImageMagick's OS/2 1.x files (3-byte colour table entries) with their header widened to the
// 2.x forms of 64 and 16 bytes, the table left as it is; and a 1.x file whose table stops at the
// entries its rows use. ImageMagick reads 2.x tables of 3-byte entries; Pillow's decoding of the
// original is the reference for all.
TEST(Dib, ReadsOs2ThreeByteColourTables) {
    QTemporaryDir dir;
    const char* const colours[] = {"2", "16", "40"};
    for (const char* n : colours) {
        SCOPED_TRACE(n);
        const QString original = dir.filePath(QString("core-%1.bmp").arg(n));
        QProcess im;
        im.start("convert-im6.q16", {"-seed", "3", "-size", "9x5", "plasma:", "-colors", n, "BMP2:" + original});
        ASSERT_TRUE(im.waitForFinished(test::kToolHangMs) && im.exitCode() == 0) << "imagemagick: " << im.readAllStandardError().toStdString();
        QFile f(original);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray file = f.readAll();
        const auto* b = reinterpret_cast<const uint8_t*>(file.constData());
        ASSERT_EQ(GetU32LE(b + 14), 12u);
        const uint32_t offBits = GetU32LE(b + 10);
        const int bits = GetU16LE(b + 24);
        const QByteArray table = file.mid(26, offBits - 26), rows = file.mid(offBits);
        ASSERT_EQ(table.size(), 3 * (1 << bits));
        const QByteArray expected = PillowRGBA(original);
        ASSERT_EQ(expected.size(), 9 * 5 * 4);
        EXPECT_EQ(OursRGBA(original).toHex(), expected.toHex());

        for (const int headerSize : {64, 16}) {
            SCOPED_TRACE(headerSize);
            QByteArray header(headerSize, '\0');
            auto* h = reinterpret_cast<uint8_t*>(header.data());
            PutU32LE(h, uint32_t(headerSize));
            PutU32LE(h + 4, GetU16LE(b + 18));
            PutU32LE(h + 8, GetU16LE(b + 20));
            PutU16LE(h + 12, 1);
            PutU16LE(h + 14, uint16_t(bits));
            QByteArray wide = "BM" + QByteArray(12, '\0') + header + table + rows;
            PutU32LE(reinterpret_cast<uint8_t*>(wide.data()) + 2, uint32_t(wide.size()));
            PutU32LE(reinterpret_cast<uint8_t*>(wide.data()) + 10, uint32_t(14 + headerSize + table.size()));
            const QString path = dir.filePath(QString("os2-%1-%2.bmp").arg(headerSize).arg(n));
            WriteFile(path, wide);
            EXPECT_EQ(OursRGBA(path).toHex(), expected.toHex());
            if (headerSize == 64) EXPECT_EQ(ImageMagickRGBA(path).toHex(), expected.toHex());
        }

        if (bits == 8) {
            // The rows use the first 40 entries at most: a table of 64 entries.
            int highest = 0;
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 9; ++x) highest = std::max(highest, int(uint8_t(rows[y * 12 + x])));
            ASSERT_LT(highest, 64);
            QByteArray shortTable = file.left(26) + table.left(64 * 3) + rows;
            PutU32LE(reinterpret_cast<uint8_t*>(shortTable.data()) + 2, uint32_t(shortTable.size()));
            PutU32LE(reinterpret_cast<uint8_t*>(shortTable.data()) + 10, uint32_t(26 + 64 * 3));
            const QString path = dir.filePath("core-short.bmp");
            WriteFile(path, shortTable);
            EXPECT_EQ(OursRGBA(path).toHex(), expected.toHex());
            EXPECT_EQ(PillowRGBA(path).toHex(), expected.toHex());
        }
    }
}

// Run-length data: encoded and absolute runs, a delta, end of line, runs past the right edge and
// data that stops early.
TEST(Dib, RunLengthRows) {
    auto dib = [](int bits, int w, int h, const std::vector<uint8_t>& data) {
        TBitmapInfoHeader hd;
        hd.biWidth = w;
        hd.biHeight = h;
        hd.biBitCount = uint16_t(bits);
        hd.biCompression = bits == 8 ? BI_RLE8 : BI_RLE4;
        hd.biClrUsed = 16;
        QByteArray d(40 + 64, '\0');
        EncodeBitmapInfoHeader(hd, reinterpret_cast<uint8_t*>(d.data()));
        return d + QByteArray(reinterpret_cast<const char*>(data.data()), qsizetype(data.size()));
    };
    auto indices = [](const TBitmap& b, int y) {
        std::string s;
        for (int x = 0; x < b.Width(); ++x) s += "0123456789ABCDEF"[GetStored(b.ScanLine(y), x, b.PixelFormat())];
        return s;
    };
    TBitmap b;
    // Bottom row: 3 x 5, absolute 7 8 9 (padded), end of line; next row: delta (2, 0), run of 9
    // cut at the edge, end of bitmap; the top row is not reached.
    ReadDib(dib(8, 6, 3, {3, 5, 0, 3, 7, 8, 9, 0, 0, 0, 0, 2, 2, 0, 9, 1, 0, 1, 4, 4}), b);
    EXPECT_EQ(indices(b, 2), "555789");
    EXPECT_EQ(indices(b, 1), "001111");
    EXPECT_EQ(indices(b, 0), "000000");
    // 4 bits: a run alternates the two nibbles; an absolute run of 5 takes 3 bytes plus a pad.
    ReadDib(dib(4, 8, 2, {5, 0x12, 0, 0, 0, 5, 0xAB, 0xCD, 0xE0, 0, 2, 0x33}), b);
    EXPECT_EQ(indices(b, 1), "12121000");
    EXPECT_EQ(indices(b, 0), "ABCDE330");
    // Data cut inside an absolute run or a delta: what was decoded stays.
    ReadDib(dib(8, 4, 1, {2, 6, 0, 4, 1}), b);
    EXPECT_EQ(indices(b, 0), "6600");
    ReadDib(dib(8, 4, 1, {1, 6, 0, 2, 200}), b);
    EXPECT_EQ(indices(b, 0), "6000");
    // A few bytes may not claim a giant image.
    EXPECT_THROW(ReadDib(dib(8, 60000, 60000, {0, 1}), b), EInvalidGraphic);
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
        {"run-length at 24 bits", [&] {
             QByteArray d = WriteDib(*Sample(pf24bit, 4, 4));
             PutU32LE(reinterpret_cast<uint8_t*>(d.data()) + 16, BI_RLE8);
             return d;
         }()},
        {"run-length top-down", [&] {
             QByteArray d = patched(16, BI_RLE8);
             PutU32LE(reinterpret_cast<uint8_t*>(d.data()) + 8, uint32_t(-4));
             return d;
         }()},
        {"run-length 4 at 8 bits", patched(16, BI_RLE4)},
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

// Decoding that pads missing rows with zeros pads a few, never a picture made of them: a header
// of 4099 x 12546 over a few hundred bytes is refused before its block is made.
TEST(Dib, PaddingShortDataIsBounded) {
    struct Case {
        const char* what;
        int width, height, bits;
        bool refused;
    };
    const Case cases[] = {
        {"one row missing", 19, 7, 24, false},
        {"half the rows missing", 64, 64, 32, false},
        {"all but one row missing", 4099, 12546, 1, true},
        {"huge and empty", 4099, 12546, 32, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray full = WriteDib(*Sample(c.bits == 1 ? pf1bit : c.bits == 24 ? pf24bit : pf32bit, 19, 7));
        // The header of the sample with the case's sides, and its rows cut as the case says.
        QByteArray dib = full.left(40 + (c.bits == 1 ? 8 : 0));
        PutU32LE(reinterpret_cast<uint8_t*>(dib.data()) + 4, uint32_t(c.width));
        PutU32LE(reinterpret_cast<uint8_t*>(dib.data()) + 8, uint32_t(c.height));
        const int64_t rowBytes = (int64_t(c.width) * c.bits + 31) / 32 * 4;
        const int64_t present = c.refused ? rowBytes : c.height == 7 ? rowBytes * 6 : rowBytes * c.height / 2;
        dib += QByteArray(qsizetype(present), '\x5A');
        const TDibHeaderInfo info = ParseDibHeader(reinterpret_cast<const uint8_t*>(dib.constData()), size_t(dib.size()));
        const auto* bits = reinterpret_cast<const uint8_t*>(dib.constData()) + info.bitsOffset;
        const size_t size = size_t(dib.size()) - size_t(info.bitsOffset);
        TBitmap b;
        if (c.refused) {
            EXPECT_THROW(DecodeDibPixels(info, bits, size, b, true), EInvalidGraphic);
            EXPECT_TRUE(b.Empty());
        } else {
            ASSERT_NO_THROW(DecodeDibPixels(info, bits, size, b, true));
            EXPECT_EQ(b.Width(), c.width);
            // The bottom row is stored first; the top row was missing and is zero.
            EXPECT_EQ(b.ScanLine(c.height - 1)[0], 0x5A);
            EXPECT_EQ(b.ScanLine(0)[0], 0);
        }
    }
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

// Decoding reuses the target's pixel block: whatever it held (a larger image, bytes set in the
// row padding) leaves no trace, on the whole-block path (rows without padding) and the row paths.
TEST(Dib, DecodingIntoAUsedBitmapLeavesNoStaleBytes) {
    const auto dirty = [] {
        auto b = std::make_unique<TBitmap>(40, 40, pf32bit);
        std::memset(b->Bits(), 0xAB, b->BitsSize());
        return b;
    };
    for (TPixelFormat format : {pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit})
        for (int width : {19, 32}) {
            SCOPED_TRACE(testing::Message() << "format " << format << " width " << width);
            const QByteArray dib = WriteDib(*Sample(format, width, 5));
            TBitmap fresh;
            ReadDib(dib, fresh);
            auto used = dirty();
            ReadDib(dib, *used);
            EXPECT_EQ(used->PixelFormat(), fresh.PixelFormat());
            EXPECT_EQ(used->RowBytes(), fresh.RowBytes());
            EXPECT_EQ(std::vector<uint32_t>(used->ColorTable().begin(), used->ColorTable().end()),
                      std::vector<uint32_t>(fresh.ColorTable().begin(), fresh.ColorTable().end()));
            EXPECT_EQ(BitsOf(*used), BitsOf(fresh));
        }

    // Bit fields of another layout (4-4-4 in 16 bits) are decoded pixel by pixel into 24 bits,
    // 3 pixels leaving 3 padding bytes a row.
    QByteArray f444 = BitFieldDib16(3, 2, 0x0F00, 0x00F0, 0x000F);
    auto* p = reinterpret_cast<uint8_t*>(f444.data());
    for (int i = 0; i < 8; ++i) PutU16LE(p + 52 + 2 * i, uint16_t(0x0F1 * (i + 1)));
    const TDibHeaderInfo info = ParseDibHeader(p, size_t(f444.size()));
    TBitmap fresh;
    DecodeDibPixels(info, p + info.bitsOffset, size_t(f444.size()) - size_t(info.bitsOffset), fresh);
    auto used = dirty();
    DecodeDibPixels(info, p + info.bitsOffset, size_t(f444.size()) - size_t(info.bitsOffset), *used);
    ASSERT_EQ(fresh.PixelFormat(), pf24bit);
    EXPECT_EQ(BitsOf(*used), BitsOf(fresh));
    EXPECT_EQ(fresh.ScanLine(0)[9], 0); // padding
}
