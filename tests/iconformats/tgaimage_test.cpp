// TGA files: ImageMagick's and Pillow's read as ImageMagick reads them, and ours read by both.
#include "iconformats/tgaimageen.h"
#include "graphics/bitmapops.h"
#include "iconformats/bitmapfiles.h"
#include "iconformats/filekinds.h"
#include "picturetestutil.h"
#include "platform/streams.h"
#include "support/Raises.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace glint {
namespace {

using pictest::Rgba;

const char* const kIm = "convert-im6.q16";
const char* const kImPackage = "imagemagick-6.q16";

// ImageMagick keeps TGA rows in file order and records the origin; -auto-orient applies it.
QByteArray ImTga(const QString& file) {
    QByteArray out;
    test::RunOracle(kIm, {file, "-auto-orient", "-depth", "8", "rgba:-"}, kImPackage, &out);
    return out;
}

TEST(TgaReader, ReadsWhatImageMagickAndPillowWrite) {
    QTemporaryDir dir;
    const QString png = dir.filePath("a.png");
    ASSERT_TRUE(test::RunOracle(kIm, {"rose:", "-resize", "7x5!", "-alpha", "set", "-channel", "A", "-fx", "i/7",
                                      "+channel", "PNG32:" + png},
                                kImPackage));
    struct Case {
        const char* name;
        bool pillow;
        QStringList args;  // ImageMagick options, or the Pillow mode and save arguments
        int type;
        bool noAttributeBits = false;  // the descriptor's alpha bit count cleared, as many writers leave it
    } cases[] = {
        {"rgb", false, {"-alpha", "off"}, 2},
        {"rgb-rle", false, {"-alpha", "off", "-compress", "RLE"}, 10},
        {"mapped", false, {"-alpha", "off", "-type", "Palette"}, 1},
        {"mapped-rle", false, {"-alpha", "off", "-type", "Palette", "-compress", "RLE"}, 9},
        {"grey", false, {"-alpha", "off", "-type", "Grayscale"}, 3},
        {"grey-rle", false, {"-alpha", "off", "-type", "Grayscale", "-compress", "RLE"}, 11},
        {"top-left", false, {"-alpha", "off", "-orient", "TopLeft"}, 2},
        {"rgba", false, {}, 2},
        {"pil-rgba-top", true, {"RGBA", "orientation=1"}, 2},
        {"pil-rgba-rle", true, {"RGBA", "compression='tga_rle'"}, 10},
        {"pil-mapped", true, {"P", "orientation=1"}, 1},
        {"pil-grey-rle", true, {"L", "compression='tga_rle'"}, 11},
        {"pil-rgba-rle-top-no-attribute-bits", true, {"RGBA", "compression='tga_rle', orientation=1"}, 10, true},
        {"pil-rgba-no-attribute-bits", true, {"RGBA", "orientation=-1"}, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath(QString::fromLatin1(c.name) + ".tga");
        if (c.pillow) {
            ASSERT_TRUE(test::RunOracle(
                "/usr/bin/python3",
                {"-c", QString("import sys; from PIL import Image; Image.open(sys.argv[1]).convert('RGBA').convert('%1')"
                               ".save(sys.argv[2], %2)")
                           .arg(c.args[0], c.args[1]),
                 png, file},
                "python3-pil"));
        } else {
            ASSERT_TRUE(test::RunOracle(kIm, QStringList{png} + c.args + QStringList{file}, kImPackage));
        }
        QByteArray bytes = test::ReadWholeFile(file);
        ASSERT_EQ(int(uint8_t(bytes[2])), c.type);
        if (c.noAttributeBits) {
            bytes[17] = char(bytes[17] & 0xF0);
            test::WriteWholeFile(file, bytes);
        }
        TBitmap ours;
        DecodeTga(bytes, ours);
        ASSERT_EQ(ours.Width(), 7);
        ASSERT_EQ(ours.Height(), 5);
        EXPECT_EQ(Rgba(ours).toHex(), ImTga(file).toHex());
    }
}

// Colour-mapped files of every map entry size the format has, raw and run-length, with an
// identification text and a map that starts past index 0; ImageMagick's pixels are the golden
// ones (it scales 5-bit channels where we replicate bits: one level apart at most).
TEST(TgaReader, ColourMapsOfEveryEntrySize) {
    QTemporaryDir dir;
    struct Case { int entryBits, type, width, height, mapFirst; } cases[] = {
        {8, 1, 128, 128, 0}, {8, 9, 16, 8, 3}, {15, 1, 16, 8, 0}, {16, 9, 16, 8, 5}, {24, 1, 16, 8, 2}, {32, 9, 16, 8, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.entryBits << "-bit entries, type " << c.type);
        QByteArray file(18, '\0');
        file[0] = 30;
        file[1] = 1;
        file[2] = char(c.type);
        file[3] = char(c.mapFirst);
        file[6] = 1; // 256 entries
        file[7] = char(c.entryBits);
        file[12] = char(c.width);
        file[14] = char(c.height);
        file[16] = 8;
        file += QByteArray(30, 'i');
        const int entryBytes = (c.entryBits + 7) / 8;
        for (int i = 0; i < 256; ++i)
            for (int k = 0; k < entryBytes; ++k) file += char((i * (k + 3) + 11 * k) & 0xFF);
        for (int y = 0; y < c.height; ++y) {
            // Run-length rows: one run and one literal packet each.
            if (c.type == 9) {
                file += char(0x80 | (c.width / 2 - 1));
                file += char(c.mapFirst + y * 7);
                file += char(c.width / 2 - 1);
            }
            for (int x = c.type == 9 ? c.width / 2 : 0; x < c.width; ++x) file += char(c.mapFirst + (x * 13 + y * 7) % (256 - c.mapFirst));
        }
        const QString path = dir.filePath(QStringLiteral("m%1-%2.tga").arg(c.entryBits).arg(c.type));
        test::WriteWholeFile(path, file);
        // Told by its head, so that every road reading TGA files takes it.
        TFileKind kind = fkUnknown;
        int sub = 0;
        DetectFileKind(path, kind, sub);
        EXPECT_EQ(kind, fkTga);
        TBitmap ours;
        DecodeTga(file, ours);
        ASSERT_EQ(ours.Width(), c.width);
        ASSERT_EQ(ours.Height(), c.height);
        EXPECT_LE(pictest::MaxDifference(Rgba(ours), ImTga(path)), c.entryBits == 15 || c.entryBits == 16 ? 1 : 0);
    }
    // Entry sizes the format has no reading of are refused by name.
    QByteArray odd(18, '\0');
    odd[1] = 1;
    odd[2] = 1;
    odd[5] = 2;
    odd[7] = 12;
    odd[12] = 1;
    odd[14] = 1;
    odd[16] = 8;
    TBitmap b;
    EXPECT_EQ(test::MessageOf<ETGAError>([&] { DecodeTga(odd + QByteArray(5, '\0'), b); }),
              "Invalid TGA image: colour map entries of 12 bits");
}

TEST(TgaWriter, ImageMagickAndPillowReadOurFiles) {
    QTemporaryDir dir;
    // A 4-bit image: 8-bit colour-mapped.
    TBitmap four(5, 3, pf4bit);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) WriteColor(four, x, y, four.PaletteColor((x + 4 * y) % 16));
    // A 32-bit image: 8 alpha bits.
    auto rgba = NewBitmap32(6, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) SetPixel32(*rgba, x, y, uint32_t(40 * x + 10) << 24 | uint32_t(x * 40) << 16 | uint32_t(y * 60) << 8 | 0x33);
    auto rgb = NewBitmap(pf24bit, 3, 2, 0x336699);
    struct Case { const char* name; const TBitmap* image; int type, depth; } cases[] = {
        {"four", &four, 1, 8}, {"rgba", rgba.get(), 2, 32}, {"rgb", rgb.get(), 2, 24}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath(QString::fromLatin1(c.name) + ".tga");
        SaveBitmapAsTga(*c.image, file);
        const QByteArray bytes = test::ReadWholeFile(file);
        EXPECT_EQ(int(uint8_t(bytes[0])), 0);  // no identification text
        EXPECT_EQ(int(uint8_t(bytes[2])), c.type);
        EXPECT_EQ(int(uint8_t(bytes[16])), c.depth);
        if (c.depth == 32) EXPECT_EQ(int(uint8_t(bytes[17]) & 15), 8);
        EXPECT_EQ(ImTga(file).toHex(), Rgba(*c.image).toHex());
        EXPECT_EQ(pictest::PillowRgba(file).toHex(), Rgba(*c.image).toHex());
    }
}

TEST(TgaImage, SavesTheCurrentImage) {
    QTemporaryDir dir;
    const QString file = dir.filePath("a.tga");
    SaveBitmapAsTga(*NewBitmap(pf24bit, 4, 4, 0x0000FF), file);
    TTGAImage tga;
    tga.LoadFromFile(file);
    tga.Assign(*NewBitmap(pf24bit, 2, 3, 0x00FF00));
    TMemoryStream out;
    tga.SaveToStream(out);
    TBitmap back;
    DecodeTga(out.Bytes(), back);
    EXPECT_EQ(back.Width(), 2);
    EXPECT_EQ(ReadColor(back, 1, 2), 0x00FF00u);
    // A picture never loaded writes what it was given, and the file routines agree.
    TBitmap bitmap, mask;
    LoadTgaToBitmap32(file, 80, bitmap, mask);
    EXPECT_EQ(ReadColor(bitmap, 3, 3), 0x0000FFu);
    TBitmapFix32 picture;
    LoadTgaToBitmapFix32(picture, file);
    EXPECT_EQ(ReadColor(picture.Bitmap(), 0, 0), 0x0000FFu);
}

TEST(TgaReader, AlphaAndDamagedFiles) {
    // 32 bits whose alpha is 0 everywhere count as opaque, unless the header declares 8 alpha
    // bits: then they are a fully transparent picture.
    QByteArray header(18, '\0');
    header[2] = 2;
    header[12] = 2;
    header[14] = 1;
    header[16] = 32;
    TBitmap b;
    DecodeTga(header + QByteArray::fromHex("1122330044556600"), b);
    EXPECT_EQ(b.PixelFormat(), pf24bit);
    EXPECT_EQ(ReadColor(b, 1, 0), 0x445566u);
    header[17] = 8;
    DecodeTga(header + QByteArray::fromHex("1122330044556600"), b);
    EXPECT_EQ(b.PixelFormat(), pf32bit);
    EXPECT_EQ(GetPixel32(b, 1, 0), 0x00665544u);
    // Runs past the image and data short of it.
    QByteArray rle = header;
    rle[2] = 10;
    DecodeTga(rle + QByteArray::fromHex("ff11223380"), b);
    EXPECT_EQ(GetPixel32(b, 1, 0), 0x80332211u);
    DecodeTga(rle + QByteArray::fromHex("0111"), b);
    EXPECT_EQ(ReadColor(b, 1, 0), 0u);
    QByteArray big = header;
    big[12] = char(0xFF);
    big[13] = char(0xFF);
    big[14] = char(0xFF);
    big[15] = char(0xFF);
    for (const QByteArray& bad : {QByteArray(10, '\0'), big, QByteArray(header).replace(2, 1, "\x05")}) {
        EXPECT_EQ(test::MessageOf<ETGAError>([&] { DecodeTga(bad, b); }), "Invalid TGA image");
    }
    // A large size over a few bytes is refused before anything that size is allocated; the same
    // size whose runs could fill it loads.
    QByteArray wide = header;
    wide[12] = char(0x0F);
    wide[13] = char(0xDE);
    wide[14] = char(0xE4);
    wide[15] = 0;
    EXPECT_EQ(test::MessageOf<ETGAError>([&] { DecodeTga(wide + QByteArray(40, '\x11'), b); }),
              "Invalid TGA image: 56847 x 228 pixels but only 40 bytes of pixel data");
    QByteArray tall = header;
    tall[2] = 10;
    tall[14] = char(0x80); // 2 x 128 pixels in two runs of 128
    DecodeTga(tall + QByteArray::fromHex("ff11223380ff44556680"), b);
    EXPECT_EQ(b.Height(), 128);
    EXPECT_EQ(GetPixel32(b, 0, 127), 0x80332211u);
    const TPictureFormat* f = TPicture::FindFileFormat("tga");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->description, "TGA Image");
}

} // namespace
} // namespace glint
