// TIFF: ImageMagick's files read through libtiff as ImageMagick reads them, and our writer's
// files checked by libtiff's tools and read by ImageMagick.
#include "iconformats/tiffimageen.h"
#include "graphics/bitmapops.h"
#include "picturetestutil.h"
#include "platform/streams.h"
#include "support/AllocWatch.h"
#include "support/Raises.h"
#include "support/Oracle.h"
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace glint {
namespace {

using pictest::Rgba;

// Checks TIFF reading and writing against independent programs instead of stored pixels. For
// reading, ImageMagick turns a generated PNG into a TIFF, TTIFFImage loads it, and its pixels are
// compared with another decoder's reading of the same file. For writing, bitmaps built in memory
// go through SaveBitmapAsTiff, and libtiff's tools, ImageMagick and TTIFFImage then examine the
// result. Files built byte by byte cover input that must end in ETIFFError. The tests share only
// the two constants below, and those that need files make their own temporary directory.
const char* const kIm = "convert-im6.q16";
const char* const kImPackage = "imagemagick-6.q16";

TEST(TiffReader, ReadsWhatImageMagickWrites) {
    QTemporaryDir dir;
    const QString png = dir.filePath("a.png");
    // Alpha rises with the column i, from 0.2 at column 0 and clipped to 1 from column 11 on (0.2
    // + 11/13 is above 1), so both partial and full opacity occur. PNG32 keeps the alpha channel
    // in the file.
    ASSERT_TRUE(test::RunOracle(kIm, {"rose:", "-resize", "13x7!", "-alpha", "set", "-channel", "A", "-fx", "0.2+i/13",
                                      "+channel", "PNG32:" + png},
                                kImPackage));
    // The args go between the source and the output name on ImageMagick's command line. The width
    // of 13 is deliberate for packed rows: at 1 bit a row takes 2 bytes with 3 bits unused, at 4
    // bits 7 bytes with half a byte unused.
    struct Case {
        const char* name;
        QStringList args;
        TPixelFormat format;
        int tolerance;
    } cases[] = {
        {"mono", {"-alpha", "off", "-monochrome", "-depth", "1"}, pf1bit, 0},
        {"grey", {"-alpha", "off", "-colorspace", "Gray", "-depth", "8"}, pf8bit, 0},
        {"pal4", {"-alpha", "off", "-colors", "16", "-type", "Palette", "-depth", "4"}, pf4bit, 0},
        {"rgb-lzw", {"-alpha", "off", "-depth", "8", "-compress", "LZW"}, pf24bit, 0},
        {"rgba-zip", {"-depth", "8", "-compress", "Zip"}, pf32bit, 0},
        {"rgba", {"-depth", "8", "-compress", "None"}, pf32bit, 0},
        {"rgb-jpeg", {"-alpha", "off", "-depth", "8", "-compress", "JPEG"}, pf24bit, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath(QString::fromLatin1(c.name) + ".tif");
        ASSERT_TRUE(test::RunOracle(kIm, QStringList{png} + c.args + QStringList{file}, kImPackage));
        TTIFFImage tiff;
        tiff.LoadFromFile(file);
        // The format is checked apart from the pixels, because the comparison below works on
        // expanded RGBA bytes and would not show a palette image loaded as 24-bit.
        EXPECT_EQ(tiff.Bitmap().PixelFormat(), c.format);
        ASSERT_EQ(tiff.Width(), 13);
        EXPECT_LE(pictest::MaxDifference(Rgba(tiff.Bitmap()), pictest::ImPixels(file + "[0]")), c.tolerance);
    }
    // Two pages: the first.
    const QString pages = dir.filePath("pages.tif");
    // The second page, ImageMagick's built-in rose, is 70 pixels wide, so a width of 13 proves
    // that the first page was taken.
    ASSERT_TRUE(test::RunOracle(kIm, {"-alpha", "off", png, "(", "rose:", ")", pages}, kImPackage));
    TTIFFImage tiff;
    tiff.LoadFromFile(pages);
    EXPECT_EQ(tiff.Width(), 13);
    EXPECT_EQ(Rgba(tiff.Bitmap()).toHex(), pictest::ImPixels(pages + "[0]").toHex());
}

// L*a*b* documents and colours stored multiplied by their alpha, against ImageMagick's and
// Pillow's decoding; CMYK in JPEG strips against libtiff's own RGBA reading (tiff2rgba).
TEST(TiffReader, LabPremultipliedAlphaAndCmykJpegAgreeWithIndependentDecoders) {
    QTemporaryDir dir;
    const QString png = dir.filePath("a.png"), rgba = dir.filePath("rgba.png");
    // Saturated colours, where a loose L*a*b* conversion is furthest off.
    ASSERT_TRUE(test::RunOracle(kIm, {"-seed", "3", "-size", "24x16", "plasma:", png}, kImPackage));
    // Column 0 has an alpha of about 5 in 255, so 8-bit colours multiplied by it keep only a
    // handful of levels. This is where dividing the alpha out again is most sensitive to rounding.
    ASSERT_TRUE(test::RunOracle(kIm, {"rose:", "-resize", "13x7!", "-alpha", "set", "-channel", "A", "-fx",
                                      "0.02+i/13", "+channel", "PNG32:" + rgba},
                                kImPackage));
    // Without the conversion to sRGB a Lab file would come out as its raw L, a and b channels. The
    // check inside is EXPECT_TRUE because gtest's ASSERT macros cannot be used in a function that
    // returns a value.
    const auto imSrgb = [](const QString& file) {
        QByteArray out;
        EXPECT_TRUE(test::RunOracle(kIm, {file, "-colorspace", "sRGB", "-depth", "8", "rgba:-"}, kImPackage, &out));
        return out;
    };
    struct Case {
        const char* name;
        QString source;
        QStringList args;
        TPixelFormat format;
        bool pillow;  // else ImageMagick
        int tolerance;
    } cases[] = {
        // 16-bit L*a*b* holds the colours closely; 8-bit rounds a and b to whole units, which
        // readers turn back to sRGB a few levels apart.
        {"lab16", png, {"-colorspace", "Lab", "-depth", "16"}, pf24bit, false, 1},
        {"lab8", png, {"-colorspace", "Lab", "-depth", "8"}, pf24bit, false, 4},
        // Pillow divides 16-bit colours by alpha after cutting them to 8 bits: ImageMagick then.
        {"assoc16", rgba, {"-depth", "16", "-define", "tiff:alpha=associated"}, pf32bit, false, 1},
        {"assoc8", rgba, {"-depth", "8", "-define", "tiff:alpha=associated"}, pf32bit, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath(QString::fromLatin1(c.name) + ".tif");
        ASSERT_TRUE(test::RunOracle(kIm, QStringList{c.source} + c.args + QStringList{file}, kImPackage));
        TTIFFImage tiff;
        tiff.LoadFromFile(file);
        EXPECT_EQ(tiff.Bitmap().PixelFormat(), c.format);
        const QByteArray theirs = c.pillow ? pictest::PillowRgba(file) : imSrgb(file);
        // A colour multiplied by zero alpha cannot be recovered, so both sides get the same
        // treatment of transparent pixels before they are compared.
        EXPECT_LE(pictest::MaxDifference(pictest::ZeroTransparent(Rgba(tiff.Bitmap())), pictest::ZeroTransparent(theirs)),
                  c.tolerance);
    }

    // (Debian's libtiff makes and reads JPEG strips of 8-bit samples only: tiffcp refuses 12 and 16.)
    const QString cmyk = dir.filePath("cmyk.tif"), jpeg = dir.filePath("cmyk-jpeg.tif"), viaRgba = dir.filePath("rgba.tif");
    ASSERT_TRUE(test::RunOracle(kIm, {png, "-colorspace", "CMYK", "-depth", "8", cmyk}, kImPackage));
    // The JPEG loss happens once, here, before the two readings part. Both then start from the
    // same strips, so the comparison below can demand equal bytes.
    ASSERT_TRUE(test::RunOracle("tiffcp", {"-c", "jpeg", cmyk, jpeg}, "libtiff-tools"));
    ASSERT_TRUE(test::RunOracle("tiff2rgba", {jpeg, viaRgba}, "libtiff-tools"));
    TTIFFImage tiff;
    tiff.LoadFromFile(jpeg);
    EXPECT_EQ(tiff.Bitmap().PixelFormat(), pf24bit);
    EXPECT_EQ(Rgba(tiff.Bitmap()).toHex(), pictest::PillowRgba(viaRgba).toHex());
}

// A header claiming 16384 x 8192 pixels ahead of 16 bytes of data, uncompressed and Deflate: refused
// before anything of the image's size is allocated.
TEST(TiffReader, HeaderAloneSizesNoImage) {
    for (const uint16_t compression : {1, 8}) {
        SCOPED_TRACE(compression);
        // The length is given because the literal holds a zero byte, at which a plain conversion
        // would stop. "II" announces little-endian numbers, which is why u16 below writes the low
        // byte first.
        QByteArray file("II*\0", 4);
        auto u16 = [&](uint16_t v) { file.append(char(v & 255)).append(char(v >> 8)); };
        auto u32 = [&](uint32_t v) { u16(uint16_t(v & 0xFFFF)); u16(uint16_t(v >> 16)); };
        // The directory starts at offset 24, after the 8 header bytes and the 16 data bytes.
        u32(8 + 16);
        file += QByteArray(16, '\x55');
        // Each row is tag, type and value, in the ascending tag order TIFF asks for. Together they
        // describe one 8-bit strip of 8192 rows at offset 8 that holds 16 bytes, where the full
        // image needs 16384 x 8192 = 134217728.
        const uint32_t tags[][3] = {{256, 4, 16384}, {257, 4, 8192}, {258, 3, 8}, {259, 3, compression},
                                    {262, 3, 1}, {273, 4, 8}, {277, 3, 1}, {278, 4, 8192}, {279, 4, 16}};
        // This count must match the number of rows in the table.
        u16(9);
        for (const auto& t : tags) {
            u16(uint16_t(t[0]));
            u16(uint16_t(t[1]));
            u32(1);
            // A 16-bit value fills the first half of the 4-byte value field; the zero after it
            // keeps the entry at 12 bytes, so the next one starts where a reader looks for it.
            if (t[1] == 3) {
                u16(uint16_t(t[2]));
                u16(0);
            } else {
                u32(t[2]);
            }
        }
        u32(0);
        // The watch starts after the file is built and before the load, so that it covers the
        // decoder's allocations.
        test::AllocWatch watch;
        TTIFFImage tiff;
        TSpanStream in(file);
        EXPECT_EQ(test::MessageOf<ETIFFError>([&] { tiff.LoadFromStream(in); }),
                  "TIFF image holds too little data for its size");
        // The limit is 1 MiB, 128 times less than the claimed image. Even Deflate, which expands
        // at most about 1032 to 1, could get no more than some 16 KB out of 16 bytes.
        EXPECT_LT(watch.Largest(), size_t(1) << 20);
    }
}

TEST(TiffWriter, LibtiffAndImageMagickReadOurFiles) {
    QTemporaryDir dir;
    auto mono = NewMonoBitmap();
    mono->SetSize(10, 3);
    mono->SetPaletteColors(std::vector<TColor>{0xFFFFFF, 0x000000});  // white at entry 0
    for (int x = 0; x < 10; x += 3) WriteColor(*mono, x, x % 3, 0);
    TBitmap four(13, 3, pf4bit);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 13; ++x) WriteColor(four, x, y, four.PaletteColor((x + y) % 16));
    TBitmap eight(5, 2, pf8bit);
    for (int x = 0; x < 5; ++x) WriteColor(eight, x, 1, eight.PaletteColor(x * 40));
    auto rgb = NewBitmap(pf24bit, 7, 3, 0x123456);
    // One differing pixel in the last column of the last row makes a flipped or mirrored image
    // show, which a single colour would hide.
    WriteColor(*rgb, 6, 2, 0xABCDEF);
    auto rgba = NewBitmap32(3, 3);
    // Column 0 has alpha 0 but still carries colour, for example 0x0000B407 at row 2. The colours
    // must survive although the alpha is not written.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) SetPixel32(*rgba, x, y, uint32_t(x * 80) << 24 | uint32_t(x * 50) << 16 | uint32_t(y * 90) << 8 | 7);
    // The entries field is the exact number of directory entries expected, so a tag gained or lost
    // in the writer fails the test.
    struct Case { const char* name; const TBitmap* image; int entries; } cases[] = {
        {"mono", mono.get(), 14}, {"four", &four, 15}, {"eight", &eight, 15}, {"rgb", rgb.get(), 15}, {"rgba", rgba.get(), 15}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath(QString::fromLatin1(c.name) + ".tif");
        SaveBitmapAsTiff(file, *c.image);
        QProcess info;
        // Started directly so that standard error can be read: libtiff's warnings go there, and
        // the tool can still exit with 0.
        info.start("tiffinfo", {file});
        ASSERT_TRUE(info.waitForFinished(test::kToolHangMs)) << "tiffinfo (libtiff-tools)";
        EXPECT_EQ(info.exitCode(), 0);
        EXPECT_EQ(info.readAllStandardError(), QByteArray());  // no warning
        QByteArray dump;
        ASSERT_TRUE(test::RunOracle("tiffdump", {file}, "libtiff-tools", &dump));
        EXPECT_TRUE(dump.contains(QString("Directory 0: offset").toLatin1()));
        // Counts the lines shaped like "ImageWidth (256) LONG (4)", one for each directory entry;
        // the dump's heading lines do not fit the pattern.
        const int tags = int(QString::fromLatin1(dump).count(QRegularExpression("\\n\\w+ \\(\\d+\\) \\w+ \\(")));
        EXPECT_EQ(tags, c.entries) << dump.constData();
        for (const char* tag : {"ImageWidth (256)", "StripOffsets (273)", "XResolution (282)", "Software (305)"})
            EXPECT_TRUE(dump.contains(tag)) << tag;
        // 32-bit images are written without their alpha.
        EXPECT_EQ(pictest::ImPixels(file, "rgb").toHex(), pictest::Rgb(*c.image).toHex());
        TTIFFImage back;
        back.LoadFromFile(file);
        EXPECT_EQ(pictest::Rgb(back.Bitmap()).toHex(), pictest::Rgb(*c.image).toHex());
    }
}

TEST(TiffImage, SavesTheCurrentImageAndRefusesDamage) {
    TTIFFImage tiff;
    tiff.Assign(*NewBitmap(pf24bit, 2, 2, 0x00FF00));
    TMemoryStream out;
    tiff.SaveToStream(out);
    // Saving leaves the stream at its end, so it is rewound before the load.
    out.SetPosition(0);
    TTIFFImage back;
    back.LoadFromStream(out);
    EXPECT_EQ(ReadColor(back.Bitmap(), 1, 1), 0x00FF00u);
    TBitmap empty;
    TMemoryStream nothing;
    // An image without pixels writes no bytes at all, not even a header, and raises nothing.
    WriteBitmapTiff(nothing, empty);
    EXPECT_EQ(nothing.Size(), 0);
    // The first input is a valid header whose directory offset, 8, is exactly the end of the data;
    // the second has no TIFF signature; the third is empty. Only the error type and a non-empty
    // message are required, not the wording.
    for (const QByteArray& bad : {QByteArray("II*\0\x08\0\0\0", 8), QByteArray("not a tiff"), QByteArray()}) {
        TSpanStream in(bad);
        EXPECT_FALSE(test::MessageOf<ETIFFError>([&] { back.LoadFromStream(in); }).isEmpty());
    }
}

} // namespace
} // namespace glint
