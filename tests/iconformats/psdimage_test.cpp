// Photoshop documents: ImageMagick's and Pillow's files read by us, ours read by them, and the
// hardening against damaged headers, rectangles and channel data.
#include "iconformats/psdimage.h"
#include "graphics/bitmapops.h"
#include "picturetestutil.h"
#include "platform/endian.h"
#include "platform/streams.h"
#include "support/AllocWatch.h"
#include "support/Raises.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <climits>

namespace glint {
namespace {

using pictest::Rgba;

const char* const kIm = "convert-im6.q16";
const char* const kImPackage = "imagemagick-6.q16";

void Load(TPSDImage& psd, const QByteArray& bytes) {
    TSpanStream s(bytes);
    psd.LoadFromStream(s);
}

QByteArray Save(TPSDImage& psd) {
    TMemoryStream s;
    psd.SaveToStream(s);
    return s.Bytes();
}

// A 13 x 7 colour gradient with a varying alpha, the source of ImageMagick's documents.
QString MakeSource(QTemporaryDir& dir) {
    const QString source = dir.filePath("src.png");
    EXPECT_TRUE(test::RunOracle(kIm,
                                {"-size", "13x7", "gradient:#ff2000-#0030ff", "(", "-size", "13x7",
                                 "gradient:#ffffff-#202020", "-rotate", "90", "-resize", "13x7!", ")",
                                 "-alpha", "off", "-compose", "CopyOpacity", "-composite", source},
                                kImPackage));
    return source;
}

// Big-endian document parts for hand-made files.
struct Psd {
    QByteArray bytes;
    Psd& U8(int v) { bytes += char(v); return *this; }
    Psd& U16(int v) { uint8_t b[2]; PutU16BE(b, uint16_t(v)); bytes.append(reinterpret_cast<char*>(b), 2); return *this; }
    Psd& U32(int64_t v) { uint8_t b[4]; PutU32BE(b, uint32_t(v)); bytes.append(reinterpret_cast<char*>(b), 4); return *this; }
    Psd& Raw(const QByteArray& b) { bytes += b; return *this; }
    Psd& Header(int channels, int64_t rows, int64_t cols, int depth, int mode) {
        return Raw("8BPS").U16(1).Raw(QByteArray(6, '\0')).U16(channels).U32(rows).U32(cols).U16(depth).U16(mode);
    }
};

TEST(PsdReader, ReadsWhatImageMagickWrites) {
    QTemporaryDir dir;
    const QString source = MakeSource(dir);
    struct Case {
        const char* name;
        QStringList args;
        TPixelFormat format;
        int tolerance;
    } cases[] = {
        // 16-bit samples give their high byte, where ImageMagick rounds.
        {"rgb8", {"-depth", "8", "-compress", "None"}, pf24bit, 0},
        {"rgb16", {"-depth", "16", "-compress", "None"}, pf24bit, 1},
        {"rgb8rle", {"-depth", "8", "-compress", "RLE"}, pf24bit, 0},
        {"rgb16rle", {"-depth", "16", "-compress", "RLE"}, pf24bit, 1},
        {"cmyk8", {"-colorspace", "CMYK", "-depth", "8", "-compress", "None"}, pf24bit, 0},
        {"cmyk8rle", {"-colorspace", "CMYK", "-depth", "8", "-compress", "RLE"}, pf24bit, 0},
        {"cmyk16", {"-colorspace", "CMYK", "-depth", "16", "-compress", "None"}, pf24bit, 1},
        {"cmyk16rle", {"-colorspace", "CMYK", "-depth", "16", "-compress", "RLE"}, pf24bit, 1},
        {"grey8", {"-colorspace", "Gray", "-depth", "8", "-compress", "None"}, pf8bit, 0},
        {"grey16", {"-colorspace", "Gray", "-depth", "16", "-compress", "None"}, pf8bit, 1},
        {"grey16rle", {"-colorspace", "Gray", "-depth", "16", "-compress", "RLE"}, pf8bit, 1},
        {"mono", {"-monochrome", "-depth", "1", "-compress", "None"}, pf1bit, 0},
        {"monorle", {"-monochrome", "-depth", "1", "-compress", "RLE"}, pf1bit, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath(QString::fromLatin1(c.name) + ".psd");
        ASSERT_TRUE(test::RunOracle(kIm, QStringList{source, "-alpha", "off"} + c.args + QStringList{file}, kImPackage));
        const QByteArray expected = pictest::ImPixels(file + "[0]");
        TPSDImage psd;
        TMemoryStream s(test::ReadWholeFile(file));
        psd.LoadFromStream(s);
        EXPECT_EQ(psd.Bitmap().PixelFormat(), c.format);
        ASSERT_EQ(psd.Width(), 13);
        ASSERT_EQ(psd.Height(), 7);
        EXPECT_LE(pictest::MaxDifference(Rgba(psd.Bitmap()), expected), c.tolerance);
    }
}

TEST(PsdReader, RgbaDocumentsKeepTheirTransparency) {
    QTemporaryDir dir;
    const QString source = MakeSource(dir);
    // Pillow reads 8-bit documents only. ImageMagick takes a transparent composite to be matted
    // on white, which its own writer does not do: its reading of the one full-size layer is
    // the reference for 16 bits.
    struct Case {
        const char* name;
        QStringList args;
        bool pillow;
    } cases[] = {
        {"rgba8", {"-depth", "8", "-compress", "None"}, true},
        {"rgba8rle", {"-depth", "8", "-compress", "RLE"}, true},
        {"rgba8flat", {"-depth", "8", "-define", "psd:write-layers=false"}, true},
        {"rgba16", {"-depth", "16", "-compress", "None"}, false},
        {"rgba16rle", {"-depth", "16", "-compress", "RLE"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath(QString::fromLatin1(c.name) + ".psd");
        ASSERT_TRUE(test::RunOracle(kIm, QStringList{source} + c.args + QStringList{file}, kImPackage));
        TPSDImage psd;
        psd.LoadFromFile(file);
        ASSERT_EQ(psd.Bitmap().PixelFormat(), pf32bit);
        const QByteArray ours = pictest::ZeroTransparent(Rgba(psd.Bitmap()));
        if (c.pillow)
            EXPECT_EQ(ours.toHex(), pictest::ZeroTransparent(pictest::PillowRgba(file)).toHex());
        else
            EXPECT_LE(pictest::MaxDifference(ours, pictest::ZeroTransparent(pictest::ImPixels(file + "[1]"))), 1);
    }
}

TEST(PsdReader, LayersMatchImageMagicksFlattenedLayers) {
    QTemporaryDir dir;
    const QString file = dir.filePath("layers.psd");
    for (const char* depth : {"8", "16"}) {
        SCOPED_TRACE(depth);
        // An opaque layer inside, a half-transparent one reaching past the right edge.
        ASSERT_TRUE(test::RunOracle(
            kIm,
            {"-size", "20x16", "gradient:yellow-navy", "(", "-size", "8x6", "gradient:red-lime", "-repage", "+3+2", ")",
             "(", "-size", "10x5", "gradient:blue-white", "-alpha", "set", "-channel", "A", "-evaluate", "set", "50%",
             "+channel", "-repage", "+12+9", ")", "-depth", depth, "-compress", "RLE", file},
            kImPackage));
        TPSDImage psd;
        psd.LoadFromFile(file);
        ASSERT_EQ(psd.LayerCount(), 2);
        const int tolerance = depth[0] == '1' ? 1 : 0;
        EXPECT_LE(pictest::MaxDifference(Rgba(psd.Bitmap()), pictest::ImPixels(file + "[0]")), tolerance);
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(i);
            TBitmap layer;
            psd.GetLayerBitmap(i, layer);
            ASSERT_EQ(layer.Width(), 20);
            ASSERT_EQ(layer.Height(), 16);
            QByteArray expected;
            ASSERT_TRUE(test::RunOracle(kIm,
                                        {"-size", "20x16", "xc:none", QString("%1[%2]").arg(file).arg(i + 1),
                                         "-background", "none", "-flatten", "-depth", "8", "rgba:-"},
                                        kImPackage, &expected));
            QByteArray ours = Rgba(layer);
            // A 24-bit layer has no transparency: outside the layer its pixels are black.
            ASSERT_EQ(ours.size(), expected.size());
            for (qsizetype p = 0; p < ours.size(); p += 4)
                if (uint8_t(expected[p + 3]) == 0 && (layer.PixelFormat() == pf24bit || uint8_t(ours[p + 3]) == 0)) {
                    ours.replace(p, 4, QByteArray(4, '\0'));
                    expected.replace(p, 4, QByteArray(4, '\0'));
                }
            EXPECT_LE(pictest::MaxDifference(ours, expected), tolerance);
        }
        TBitmap half;
        psd.GetLayerBitmap(1, half);
        EXPECT_EQ(half.PixelFormat(), pf32bit);
        EXPECT_EQ(GetPixel32(half, 19, 13) >> 24, 128u);  // the last column the document holds
    }
}

TEST(PsdReader, IndexedDocumentsAgreeWithPillow) {
    QTemporaryDir dir;
    const QString source = MakeSource(dir);
    for (const char* compress : {"None", "RLE"}) {
        SCOPED_TRACE(compress);
        const QString file = dir.filePath(QString("pal-%1.psd").arg(compress));
        ASSERT_TRUE(test::RunOracle(kIm, {source, "-alpha", "off", "-colors", "12", "-type", "Palette", "-depth", "8", "-compress",
                                          compress, file},
                                    kImPackage));
        TPSDImage psd;
        psd.LoadFromFile(file);
        EXPECT_EQ(psd.Bitmap().PixelFormat(), pf8bit);
        EXPECT_EQ(Rgba(psd.Bitmap()).toHex(), pictest::PillowRgba(file).toHex());
    }
}

TEST(PsdWriter, PillowAndImageMagickReadOurDocuments) {
    QTemporaryDir dir;
    // A 4-bit image with 16 colours: written as 8-bit indexed with the rest of the palette black.
    TBitmap four(5, 3, pf4bit);
    std::vector<TColor> colors;
    for (int i = 0; i < 16; ++i) colors.push_back(TColor(i * 16) | TColor(255 - i * 8) << 8 | TColor(i * 5) << 16);
    four.SetPaletteColors(colors);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) WriteColor(four, x, y, colors[size_t((x * 3 + y * 5) % 16)]);
    TPSDImage indexed;
    indexed.Assign(four);
    const QByteArray bytes = Save(indexed);
    EXPECT_EQ(indexed.Header.Mode, 2);
    const QString indexedFile = dir.filePath("four.psd");
    test::WriteWholeFile(indexedFile, bytes);
    EXPECT_EQ(pictest::PillowRgba(indexedFile).toHex(), Rgba(four).toHex());
    // Colour mode data: 768 bytes, red table then green then blue; entry 16 on is black.
    EXPECT_EQ(GetU32BE(reinterpret_cast<const uint8_t*>(bytes.constData()) + 26), 768u);
    EXPECT_EQ(uint8_t(bytes[30 + 1]), uint8_t(colors[1]));
    EXPECT_EQ(uint8_t(bytes[30 + 256 + 1]), uint8_t(colors[1] >> 8));
    EXPECT_EQ(bytes.mid(30 + 16, 240), QByteArray(240, '\0'));

    // 24 bits.
    auto rgb = NewBitmap(pf24bit, 9, 4, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 9; ++x) WriteColor(*rgb, x, y, TColor(x * 28) | TColor(y * 60) << 8 | TColor(200 - x * 9) << 16);
    TPSDImage psd24;
    psd24.Assign(*rgb);
    const QString file24 = dir.filePath("rgb.psd");
    psd24.SaveToFile(file24);
    EXPECT_EQ(pictest::PillowRgba(file24).toHex(), Rgba(*rgb).toHex());
    EXPECT_EQ(pictest::ImPixels(file24 + "[0]").toHex(), Rgba(*rgb).toHex());
}

TEST(PsdWriter, LayersAreReadByPillowAndImageMagick) {
    QTemporaryDir dir;
    auto image = NewBitmap32(12, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x) SetPixel32(*image, x, y, uint32_t(x * 20) << 16 | uint32_t(y * 25) << 8 | 0x40 | uint32_t(55 + x * 15) << 24);
    TPSDImage psd;
    psd.Assign(*image);
    // A 32-bit layer, a 24-bit layer with a mask reaching past the right and bottom edges, and an
    // empty layer.
    psd.AddLayer(*image, nullptr, 0, 0);
    auto small = NewBitmap(pf24bit, 5, 4, 0x3366CC);
    auto mask = NewMonoBitmap();
    mask->SetSize(5, 4);
    FillBitmap(*mask, 0);
    WriteColor(*mask, 2, 1, 0xFFFFFF);
    psd.AddLayer(*small, mask.get(), 8, 9);
    TBitmap nothing(0, 0, pf24bit);
    psd.AddLayer(nothing, nullptr, 3, 3);
    ASSERT_EQ(psd.LayerCount(), 3);
    EXPECT_EQ(psd.Layers[0]->ChannelIds.GetItem(0), -1);
    EXPECT_EQ(psd.Layers[0]->ChannelLengths.GetItem(0), 12 * 10 + 2);
    const QString file = dir.filePath("layers.psd");
    psd.SaveToFile(file);

    // With a positive layer count ImageMagick takes the fourth channel for an extra one, not
    // the composite's transparency.
    EXPECT_EQ(pictest::ImPixels(file + "[0]", "rgb").toHex(), pictest::Rgb(*image).toHex());
    EXPECT_EQ(pictest::PillowRgba(file).toHex(), Rgba(*image).toHex());
    QByteArray boxes;
    ASSERT_TRUE(test::RunOracle("/usr/bin/python3",
                                {"-c", "import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
                                       "print(' '.join('%s:%d,%d,%d,%d' % ((l[1],) + l[2]) for l in im.layers))",
                                 file},
                                "python3-pil", &boxes));
    EXPECT_EQ(boxes.trimmed(), "RGBA:0,0,12,10 RGBA:9,8,14,12 RGB:3,3,3,3");

    // Our reader and ImageMagick agree on each layer drawn on the document.
    TPSDImage again;
    again.LoadFromFile(file);
    ASSERT_EQ(again.LayerCount(), 3);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        TBitmap layer;
        again.GetLayerBitmap(i, layer);
        QByteArray expected;
        ASSERT_TRUE(test::RunOracle(kIm,
                                    {"-size", "12x10", "xc:none", QString("%1[%2]").arg(file).arg(i + 1),
                                     "-background", "none", "-flatten", "-depth", "8", "rgba:-"},
                                    kImPackage, &expected));
        EXPECT_EQ(pictest::ZeroTransparent(Rgba(layer)).toHex(), expected.toHex());
    }
    TBitmap layer;
    again.GetLayerBitmap(1, layer);
    EXPECT_EQ(GetPixel32(layer, 11, 9) >> 24, 0u);  // the masked layer pixel (2, 1)
    EXPECT_EQ(GetPixel32(layer, 11, 8), 0xFFCC6633u);
    again.GetLayerBitmap(2, layer);
    EXPECT_TRUE(layer.Empty() || GetPixel32(layer, 3, 3) == 0);
}

TEST(PsdReader, NegativeLayerCountReadsTheSameLayers) {
    TPSDImage psd;
    TBitmap image(4, 3, pf24bit);
    psd.Assign(image);
    psd.AddLayer(*NewBitmap(pf24bit, 2, 2, 0x0000FF), nullptr, 1, 1);
    psd.AddLayer(*NewBitmap(pf24bit, 3, 1, 0x00FF00), nullptr, 0, -1);  // one column outside
    QByteArray bytes = Save(psd);
    // Header 26, colour data 4, resources 4, section length 4, layer-info length 4.
    const int countAt = 26 + 4 + 4 + 4 + 4;
    ASSERT_EQ(GetI16BE(reinterpret_cast<const uint8_t*>(bytes.constData()) + countAt), 2);
    PutU16BE(reinterpret_cast<uint8_t*>(bytes.data()) + countAt, uint16_t(-2));
    TPSDImage again;
    Load(again, bytes);
    ASSERT_EQ(again.LayerCount(), 2);
    TBitmap layer;
    again.GetLayerBitmap(1, layer);
    EXPECT_EQ(ReadColor(layer, 1, 0), 0x00FF00u);
    EXPECT_EQ(ReadColor(layer, 2, 0), 0u);
}

TEST(PsdReader, LabDocument) {
    // Three pixels: white, black, and a saturated red (L 136, a +80, b +67).
    Psd f;
    f.Header(3, 1, 3, 8, 9).U32(0).U32(0).U32(0).U16(0);
    f.U8(255).U8(0).U8(136);  // L
    f.U8(128).U8(128).U8(208);  // a
    f.U8(128).U8(128).U8(195);  // b
    TPSDImage psd;
    Load(psd, f.bytes);
    ASSERT_EQ(psd.Bitmap().PixelFormat(), pf24bit);
    EXPECT_EQ(ReadColor(psd.Bitmap(), 0, 0), 0xFFFFFFu);
    EXPECT_EQ(ReadColor(psd.Bitmap(), 1, 0), 0x000000u);
    // L 53.33, a 80, b 67: X 0.4350, Y 0.2135, Z 0.0181 give red 250.7, green -2.3, blue 5.3.
    EXPECT_EQ(ReadColor(psd.Bitmap(), 2, 0), 0x0500FBu);
}

TEST(PsdReader, LongIndexedColourTableKeepsItsFirst768Bytes) {
    Psd f;
    f.Header(1, 1, 2, 8, 2).U32(800);
    QByteArray table(800, '\0');
    table[1] = char(0x11);
    table[256 + 1] = char(0x22);
    table[512 + 1] = char(0x33);
    table[790] = char(0x7F);
    f.Raw(table).U32(0).U32(0).U16(0).U8(1).U8(0);
    TPSDImage psd;
    Load(psd, f.bytes);
    EXPECT_EQ(ReadColor(psd.Bitmap(), 0, 0), 0x332211u);
    EXPECT_EQ(ReadColor(psd.Bitmap(), 1, 0), 0u);
}

TEST(PsdReader, DamagedDocuments) {
    auto raises = [](const QByteArray& bytes) {
        return test::MessageOf<Exception>([&] {
            TPSDImage psd;
            Load(psd, bytes);
        });
    };
    EXPECT_EQ(raises(Psd().Raw("8BPX").Raw(QByteArray(22, '\0')).bytes), "Invalid stream format");
    // Sides and pixel counts above the cap are refused before anything is allocated.
    EXPECT_EQ(raises(Psd().Header(3, 30000, 30000, 8, 3).bytes), "Image is too large");
    EXPECT_EQ(raises(Psd().Header(3, 1, 70000, 8, 3).bytes), "Image is too large");
    // Raw data shorter than its planes.
    EXPECT_EQ(raises(Psd().Header(3, 100, 100, 8, 3).U32(0).U32(0).U32(0).U16(0).Raw(QByteArray(50, 'x')).bytes),
              "Stream read error");
    // PackBits row counts claiming more than the file holds.
    EXPECT_EQ(raises(Psd().Header(1, 2, 4, 8, 1).U32(0).U32(0).U32(0).U16(1).U16(60000).U16(2).Raw("\x01\x05").bytes),
              "Stream read error");
    // A layer whose channel data runs past the section.
    Psd layer;
    layer.Header(3, 2, 2, 8, 3).U32(0).U32(0).U32(0x30).U32(0x2C).U16(1);
    layer.U32(0).U32(0).U32(1000).U32(1000).U16(1).U16(0).U32(0).Raw("8BIMnorm").U8(255).U8(0).U8(0).U8(0).U32(0);
    layer.U16(0).Raw(QByteArray(4, 'x'));
    EXPECT_EQ(raises(layer.bytes), "Stream read error");
    // A bad blend signature keeps the layers read before it.
    Psd bad;
    bad.Header(3, 1, 1, 8, 3).U32(0).U32(0).U32(200).U32(100).U16(2);
    bad.U32(0).U32(0).U32(0).U32(0).U16(0).Raw("8BIMnorm").U8(255).U8(0).U8(0).U8(0).U32(0);
    bad.U32(0).U32(0).U32(0).U32(0).U16(0).Raw("XXXXnorm").U8(255).U8(0).U8(0).U8(0).U32(0);
    bad.Raw(QByteArray(200, '\0'));
    TPSDImage psd;
    EXPECT_EQ(test::MessageOf<Exception>([&] { Load(psd, bad.bytes); }), "Invalid stream format");
    EXPECT_EQ(psd.LayerCount(), 1);
}

TEST(PsdReader, HeaderAloneSizesNoImage) {
    // Sides within the caps ask for 512 MB; the few bytes that follow cannot hold the image, so
    // nothing of that size is allocated, whatever the mode, compression or channel count.
    struct Case { int channels, mode, compression; } cases[] = {{3, 3, 0}, {3, 3, 1}, {4, 3, 0}, {0, 3, 0}, {1, 1, 1}, {3, 5, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode * 100 + c.channels * 10 + c.compression);
        const QByteArray bytes =
            Psd().Header(c.channels, 8192, 16384, 8, c.mode).U32(0).U32(0).U32(0).U16(c.compression).Raw(QByteArray(64, '\x7F')).bytes;
        test::AllocWatch watch;
        EXPECT_EQ(test::MessageOf<Exception>([&] {
                      TPSDImage psd;
                      Load(psd, bytes);
                  }),
                  "Stream read error");
        EXPECT_LT(watch.Largest(), size_t(1) << 20);
    }
}

TEST(PsdReader, RectanglesAndChannelsOutOfRange) {
    // Inverted and overflowing rectangles are empty: no compression word is read for them, and
    // the composite that follows still loads.
    Psd f;
    f.Header(3, 1, 2, 8, 3).U32(0).U32(0);
    Psd section;
    section.U32(2 + 2 * 40).U16(2);
    section.U32(10).U32(10).U32(5).U32(5).U16(1).U16(0).U32(0).Raw("8BIMnorm").U8(255).U8(0).U8(0).U8(0).U32(0);
    section.U32(0).U32(INT_MAX).U32(1).U32(INT_MIN).U16(1).U16(0).U32(0).Raw("8BIMnorm").U8(255).U8(0).U8(0).U8(0).U32(0);
    f.U32(section.bytes.size()).Raw(section.bytes);
    f.U16(0).Raw(QByteArray::fromHex("102030405060"));
    TPSDImage psd;
    Load(psd, f.bytes);
    ASSERT_EQ(psd.LayerCount(), 2);
    EXPECT_EQ(psd.Layers[0]->Width(), 0);
    EXPECT_EQ(psd.Layers[1]->Width(), 0);
    EXPECT_EQ(ReadColor(psd.Bitmap(), 1, 0), 0x604020u);

    // Too few channels for the mode, or a depth the mode does not have: no pixels, no fault.
    struct Case { int channels, depth, mode; } cases[] = {{2, 8, 3}, {3, 8, 4}, {2, 8, 9}, {1, 8, 0}, {1, 4, 1}, {3, 32, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        Psd g;
        g.Header(c.channels, 2, 2, c.depth, c.mode).U32(0).U32(0).U32(0).U16(0).Raw(QByteArray(64, char(0xAB)));
        TPSDImage blank;
        Load(blank, g.bytes);
        EXPECT_EQ(blank.Width(), 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x) EXPECT_EQ(blank.Bitmap().ScanLine(y)[0], 0);
    }
}

TEST(PsdReader, LayerAsWideAndTallAsItsBoundsAllowIsRefusedWithoutOverflow) {
    // Sides of 2^32 - 1 each: their product does not fit in 64 bits, and the two data bytes cannot
    // hold a row.
    Psd f;
    f.Header(3, 1, 2, 8, 3).U32(0).U32(0);
    Psd section;
    section.U32(2 + 40).U16(1);
    section.U32(uint32_t(INT_MIN)).U32(uint32_t(INT_MIN)).U32(INT_MAX).U32(INT_MAX).U16(1).U16(0).U32(0);
    section.Raw("8BIMnorm").U8(255).U8(0).U8(0).U8(0).U32(0);
    section.U16(0).Raw(QByteArray::fromHex("0102"));
    f.U32(section.bytes.size()).Raw(section.bytes);
    TPSDImage psd;
    EXPECT_EQ(test::MessageOf<Exception>([&] { Load(psd, f.bytes); }), "Stream read error");
}

TEST(PsdWriter, LayerTooLargeToKeepIsRefusedInsteadOfWrittenAsZeros) {
    // 20000 x 20000 with empty PackBits rows: read (its pixels not kept), but writing it back would
    // take 400 MB of zeros.
    Psd f;
    f.Header(3, 1, 2, 8, 3).U32(0).U32(0);
    Psd section;
    section.U32(2 + 40).U16(1);
    section.U32(0).U32(0).U32(20000).U32(20000).U16(1).U16(0).U32(0);
    section.Raw("8BIMnorm").U8(255).U8(0).U8(0).U8(0).U32(0);
    section.U16(1).Raw(QByteArray(2 * 20000, '\0'));
    f.U32(section.bytes.size()).Raw(section.bytes);
    f.U16(0).Raw(QByteArray::fromHex("102030405060"));
    TPSDImage psd;
    Load(psd, f.bytes);
    ASSERT_EQ(psd.LayerCount(), 1);
    test::AllocWatch watch;
    TMemoryStream out;
    EXPECT_EQ(test::MessageOf<Exception>([&] { psd.SaveToStream(out); }), "Image is too large");
    EXPECT_LT(watch.Largest(), size_t(1) << 20);
}

TEST(PsdWriter, DocumentWithoutColumnsWritesNoRows) {
    TPSDImage psd;
    Load(psd, Psd().Header(3, 5, 0, 8, 3).U32(0).U32(0).U32(0).U16(0).bytes);
    const QByteArray bytes = Save(psd);
    TPSDImage again;
    Load(again, bytes);
    EXPECT_EQ(again.Header.Rows, 5u);
    EXPECT_EQ(again.Header.Columns, 0u);
}

TEST(PackBits, StopsAtTheEndOfSourceAndDestination) {
    struct Case {
        const char* source;
        int count, destSize;
        const char* expected;
    } cases[] = {
        {"02aabbcc", 4, 8, "aabbcc"},
        {"fdee", 2, 8, "eeeeeeee"},
        {"80fe11", 3, 8, "111111"},
        {"7f0102", 3, 8, "0102"},      // a copy claiming 128 bytes where 2 remain
        {"fd", 1, 8, ""},              // a repeat without its byte
        {"fd22", 2, 2, "2222"},        // cut at the destination
        {"0311223344", 5, 2, "1122"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const QByteArray src = QByteArray::fromHex(c.source);
        QByteArray dest(c.destSize + 4, char(0x5A));
        const int64_t n = TPackbitsRLE().Decode(reinterpret_cast<const uint8_t*>(src.constData()), c.count,
                                                reinterpret_cast<uint8_t*>(dest.data()), c.destSize);
        EXPECT_EQ(dest.left(int(n)).toHex(), QByteArray(c.expected));
        EXPECT_EQ(dest.mid(c.destSize), QByteArray(4, char(0x5A)));
    }
}

TEST(PsdImage, RegisteredForBothExtensions) {
    for (const char* ext : {"psd", "PDD"}) {
        const TPictureFormat* f = TPicture::FindFileFormat(QString::fromLatin1(ext));
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->description, "Photoshop Image");
        EXPECT_EQ(f->factory()->ClassName(), "TPSDImage");
    }
}

} // namespace
} // namespace glint
