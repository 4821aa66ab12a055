// Our bitmap-file reader against ImageMagick's, the 32-bit writer, and the icon picture's size.
#include "graphics/bitmapops.h"
#include "iconformats/bitmapfiles.h"
#include "platform/colormatch.h"
#include "platform/endian.h"
#include "platform/streams.h"
#include "platform/bitmap.h"
#include "support/Oracle.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace glint {
namespace {

// Compares our bitmap reader with other readers and with files built byte by byte. ImageMagick
// writes several kinds of BMP and decodes them again, and OurRgba brings our pictures into the
// same byte order, red, green, blue, alpha, for comparison. Further tests make 32-bit files with
// File32 or spell out headers in hex, for cases such as surplus bytes, empty alpha, old headers
// and damage. The last two cover the size an icon picture reports and the class registered for the
// bmp extension.
QByteArray OurRgba(const TBitmap& b) {
    QByteArray out;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) {
            // A 32-bit pixel has alpha in the top byte and blue in the lowest, while ReadColor
            // returns red in the lowest. SwapRB brings the second into the order of the first, and
            // formats without alpha count as opaque.
            const uint32_t v = b.PixelFormat() == pf32bit ? GetPixel32(b, x, y) : (SwapRB(ReadColor(b, x, y)) | 0xFF000000u);
            out += char(v >> 16);
            out += char(v >> 8);
            out += char(v);
            out += char(v >> 24);
        }
    return out;
}

TEST(BmpReader, ReadsWhatImageMagickWrites) {
    QTemporaryDir dir;
    const QString source = dir.filePath("src.png");
    // Makes a 13 x 7 picture with a colour gradient and a second gradient as its alpha. The odd
    // width means that stored rows need padding: 13 pixels of 3 bytes are 39 bytes, filled up to
    // 40.
    ASSERT_TRUE(test::RunOracle("convert-im6.q16",
                                {"-size", "13x7", "gradient:#ff2000-#0030ff", "(", "-size", "13x7", "gradient:#ffffff-#000000",
                                 "-rotate", "90", "-resize", "13x7!", ")", "-alpha", "off", "-compose", "CopyOpacity",
                                 "-composite", source},
                                "imagemagick-6.q16"));
    struct Case {
        const char* name;
        QStringList args;
        bool alpha;
        int keepBits; // channel bits that must agree
    } cases[] = {
        {"rle8", {"-alpha", "off", "-colors", "40", "-type", "Palette", "-compress", "RLE", "BMP3:%1"}, false, 8},
        {"pal8", {"-alpha", "off", "-colors", "40", "-type", "Palette", "-compress", "None", "BMP3:%1"}, false, 8},
        {"mono", {"-alpha", "off", "-type", "Bilevel", "BMP3:%1"}, false, 8},
        {"rgb24", {"-alpha", "off", "-type", "TrueColor", "BMP3:%1"}, false, 8},
        {"rgb565", {"-alpha", "off", "-define", "bmp:subtype=RGB565", "BMP:%1"}, false, 5},
        {"argb32", {"-type", "TrueColorAlpha", "BMP:%1"}, true, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString bmp = dir.filePath(QString::fromLatin1(c.name) + ".bmp");
        QStringList args{source};
        // Just the argument with the marker gets the path; the others must pass unchanged.
        for (const QString& a : c.args) args << (a.contains("%1") ? a.arg(bmp) : a);
        ASSERT_TRUE(test::RunOracle("convert-im6.q16", args, "imagemagick-6.q16"));
        QByteArray expected;
        // The expected pixels are read from the BMP and not from the source picture, so a loss in
        // writing, such as the reduction to 40 colours, does not count against our reader.
        ASSERT_TRUE(test::RunOracle("convert-im6.q16", {bmp, "-depth", "8", "rgba:-"}, "imagemagick-6.q16", &expected));
        TMemoryStream s(test::ReadWholeFile(bmp));
        TBitmapFix32 picture;
        picture.LoadFromStream(s);
        // The reader must use up the file exactly, including the end of the RLE data.
        EXPECT_EQ(s.Position(), s.Size());
        ASSERT_EQ(picture.Width(), 13);
        ASSERT_EQ(picture.Height(), 7);
        // The picture becomes 32-bit just where the file has alpha; the other kinds keep a format
        // without it.
        EXPECT_EQ(picture.Bitmap().PixelFormat() == pf32bit, c.alpha);
        QByteArray ours = OurRgba(picture.Bitmap());
        // Five-bit channels can be widened to eight bits in more than one way, so the low bits may
        // differ. With keepBits 5 the mask is 0xF8, with 8 it is 0xFF.
        const char keep = char(0xFF << (8 - c.keepBits));
        for (qsizetype i = 0; i < ours.size(); ++i)
            if (i % 4 != 3) {
                // Both sides are masked alike. Each fourth byte is alpha and is compared in full.
                ours[i] = char(ours[i] & keep);
                expected[i] = char(expected[i] & keep);
            }
        EXPECT_EQ(ours.toHex(), expected.toHex());
    }
}

// A 32-bit bitmap file of w x h with the pixel function, and extra bytes behind it.
QByteArray File32(int w, int h, uint32_t (*px)(int, int), int extra = 0) {
    // Goes through our own writer, so the tests using it cover writer and reader together.
    TBitmap b(w, h, pf32bit);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) SetPixel32(b, x, y, px(x, y));
    TMemoryStream s;
    WriteBmpFile(s, b);
    // The extra bytes lie behind the image data and are not counted in the headers.
    return s.Bytes() + QByteArray(extra, '\x5A');
}

TEST(BmpReader, ThirtyTwoBitFiles) {
    // Surplus bytes behind the rows: loaded, and the stream is left behind the declared data.
    const QByteArray f = File32(3, 2, [](int x, int y) { return uint32_t(0x80102030 + x + 16 * y); }, 100);
    // 24 bytes of pixels, 54 of headers (14 for the file, 40 for the image) and 100 of surplus.
    EXPECT_EQ(f.size(), 3 * 2 * 4 + 54 + 100);
    TMemoryStream s(f);
    TBitmap b;
    ReadBmpFile(s, b);
    // The position is 78, behind the rows, so the 100 surplus bytes are still ahead in the stream.
    EXPECT_EQ(s.Position(), 54 + 24);
    // For x = 2 and y = 1 the pixel function gives 0x80102030 + 18 = 0x80102042.
    EXPECT_EQ(GetPixel32(b, 2, 1), 0x80102030u + 2 + 16);

    // Alpha all 0: made opaque; any alpha: kept.
    TMemoryStream z(File32(2, 2, [](int x, int) { return uint32_t(0x00112233 + x); }));
    ReadBmpFile(z, b);
    EXPECT_EQ(GetPixel32(b, 1, 1), 0xFF112234u);
    // Just pixel 1, 1 has alpha, and as little as 1. That is enough to take the alpha as meant, so
    // the other pixels stay at 0 and are not made opaque.
    TMemoryStream one(File32(2, 2, [](int x, int y) { return x + y == 2 ? 0x01000000u : 0x00445566u; }));
    ReadBmpFile(one, b);
    EXPECT_EQ(GetPixel32(b, 0, 0), 0x00445566u);
    EXPECT_EQ(GetPixel32(b, 1, 1), 0x01000000u);

    // The writer: exactly w x h x 4 + 54 bytes for 32 bits; other formats as the platform writes.
    TBitmap rgb(3, 3, pf24bit);
    TMemoryStream w24;
    WriteBmpFile(w24, rgb);
    TMemoryStream platform;
    WriteBitmapFile(platform, rgb);
    EXPECT_EQ(w24.Bytes(), platform.Bytes());
}

TEST(BmpReader, CoreHeaderTopDownAndDamage) {
    // Core header, 8 bits, 2 x 2, three-byte colour table.
    QByteArray core = QByteArray::fromHex("424d" "00000000" "00000000" "1a030000" "0c000000" "0200" "0200" "0100" "0800");
    // The colour table is stored blue, green, red: entry 0 is red and entry 1 lime. With 254 black
    // entries it takes 768 bytes, so the pixels start at 14 + 12 + 768 = 794, the 0x031a in the
    // header.
    core += QByteArray::fromHex("0000ff" "00ff00") + QByteArray(254 * 3, '\0');
    // Two rows of two pixels, padded to four bytes each. The bottom row comes first.
    core += QByteArray::fromHex("00010000" "01000000");
    TMemoryStream s(core);
    TBitmap b;
    ReadBmpFile(s, b);
    EXPECT_EQ(b.PixelFormat(), pf8bit);
    EXPECT_EQ(ReadColor(b, 0, 0), clLime);  // top row: 01 00
    EXPECT_EQ(ReadColor(b, 1, 0), clRed);
    EXPECT_EQ(ReadColor(b, 1, 1), clLime);  // bottom row: 00 01

    // Damaged files: not a bitmap, rows missing, an RLE image asking for too much.
    QByteArray shortRows = File32(4, 4, [](int, int) { return 0u; }).left(54 + 20);
    QByteArray notBm = File32(1, 1, [](int, int) { return 0u; });
    // Just the first letter differs from a valid file.
    notBm[0] = 'X';
    // Declares 65535 x 65535 pixels with 8 bits and RLE compression, followed by a few bytes.
    // Unpacked it would take nearly 4 GB, so it has to be refused before such a buffer is made.
    QByteArray huge = QByteArray::fromHex("424d0000000000000000" "36000000" "28000000" "ffff0000" "ffff0000" "0100" "0800"
                                          "01000000" "00000000" "0000000000000000" "01000000" "00000000" "00000000" "0001");
    for (const QByteArray& bad : {shortRows, notBm, huge}) {
        TMemoryStream t(bad);
        try {
            // Reaching the next line means that the damage was accepted. The three kinds must end
            // in the same exception with the same message.
            ReadBmpFile(t, b);
            ADD_FAILURE() << bad.left(40).toHex().toStdString();
        } catch (const EInvalidGraphic& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Bitmap image is not valid"));
        }
    }
}

TEST(BmpReader, CoreHeaderSidesAreUnsigned) {
    // 1 x 32770, 24 bits: a height with the top bit of 16 set is tall, not top-down. The first
    // stored row is the bottom one.
    const int height = 0x8002;
    // A 12-byte core header: width 1, height 0x8002 stored low byte first, one plane, 24 bits.
    // Taken as signed, the height would be -32766 and read as top-down.
    QByteArray dib = QByteArray::fromHex("0c000000" "0100" "0280" "0100" "1800");
    QByteArray rows(4 * height, '\0');
    // Byte 2 is the red part of the first stored pixel, as blue and green come before it. That
    // pixel must turn up in the last row, with black at the top.
    rows[2] = char(0xFF);
    dib += rows;
    // The same checks for both readers. The ASSERT leaves just the lambda, so the second reader is
    // still tested when the first one fails.
    auto check = [&](const TBitmap& b, const char* reader) {
        ASSERT_EQ(b.Height(), height) << reader;
        EXPECT_EQ(ReadColor(b, 0, height - 1), clRed) << reader;
        EXPECT_EQ(ReadColor(b, 0, 0), clBlack) << reader;
    };
    TBitmap b;
    ReadDib(dib, b);
    check(b, "platform");
    // The file header adds 14 bytes, so the pixels start at 14 + 12 = 26, or 0x1a; a 24-bit image
    // has no colour table.
    QByteArray file = QByteArray::fromHex("424d" "00000000" "00000000" "1a000000") + dib;
    TMemoryStream s(file);
    ReadBmpFile(s, b);
    check(b, "icon tools");
}

// Without an image the size is 32 x 32; with one it is the image's own, also when it isn't square
// or is replaced later. Setting the width directly raises an exception, as the size comes from the
// image.
TEST(HiResIcon, ReportsTheRealSize) {
    THiResIcon none;
    EXPECT_EQ(none.Width(), 32);
    EXPECT_EQ(none.Height(), 32);
    THiResIcon tall(std::make_unique<TBitmap>(32, 48, pf32bit));
    EXPECT_EQ(tall.Width(), 32);
    EXPECT_EQ(tall.Height(), 48);
    tall.SetImage(std::make_unique<TBitmap>(48, 48, pf32bit));
    EXPECT_EQ(tall.Width(), 48);
    EXPECT_THROW(tall.SetWidth(10), EInvalidGraphic);
}

// Finds the class for the extension in lower case and the format in upper case, so the case of an
// extension must not matter.
TEST(BmpReader, RegisteredForBmp) {
    auto g = TPicture::CreateGraphic("bmp");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->ClassName(), QStringLiteral("TBitmapFix32"));
    EXPECT_EQ(TPicture::FindFileFormat("BMP")->description, QStringLiteral("Bitmap"));
}

} // namespace
} // namespace glint
