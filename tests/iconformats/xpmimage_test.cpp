// X pixmaps and bitmaps: ImageMagick's, netpbm's and Qt's readers and writers against ours, the
// colour names, and the XBM mask and hot spot.
#include "iconformats/xpmimage.h"
#include "graphics/bitmapops.h"
#include "picturetestutil.h"
#include "platform/streams.h"
#include "support/Raises.h"
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace glint {
namespace {

using pictest::Rgba;

const char* const kIm = "convert-im6.q16";
const char* const kImPackage = "imagemagick-6.q16";

// An exception from the parser passes straight through to the caller, which the tests of damaged
// texts rely on.
void LoadText(TXPMImage& xpm, const QByteArray& text) {
    TSpanStream s(text);
    xpm.LoadFromStream(s);
}

QByteArray QtRgba(const QString& file) {
    // A file Qt can't read gives a null image with height 0, so the result is empty and the
    // caller's comparison fails as well. EXPECT is used because ASSERT can't return from a
    // function that has a result.
    QImage image(file);
    EXPECT_FALSE(image.isNull()) << file.toStdString();
    // This format stores the bytes as R, G, B, A on every platform, without premultiplied colour,
    // so the rows can be compared byte by byte with the other readers' output.
    image = image.convertToFormat(QImage::Format_RGBA8888);
    QByteArray out;
    for (int y = 0; y < image.height(); ++y)
        out += QByteArray(reinterpret_cast<const char*>(image.constScanLine(y)), image.width() * 4);
    return out;
}

// A 12 x 5 picture of 10 colours with a transparent corner.
std::unique_ptr<TBitmap> Sample() {
    auto b = NewBitmap32(12, 5);
    // Red follows the column and green the row. Pixel (7, 2) gets red (7 % 5) * 60 = 120, green 2
    // * 60 = 120 and blue 0x20, which is 0xFF787820.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 12; ++x) SetPixel32(*b, x, y, 0xFF000000u | uint32_t((x % 5) * 60) << 16 | uint32_t(y * 60) << 8 | 0x20);
    // The transparent pixels are zero in their colour bytes too. Opaque black, set next, differs
    // from them in alpha alone, so a writer that mixed up the two would fail.
    for (int x = 0; x < 3; ++x) SetPixel32(*b, x, 0, 0);
    SetPixel32(*b, 11, 4, 0xFF000000u);
    SetPixel32(*b, 10, 4, 0xFFFFFFFFu);
    return b;
}

TEST(XpmReader, ReadsWhatImageMagickAndNetpbmWrite) {
    QTemporaryDir dir;
    const QString png8 = dir.filePath("s8.png"), png16 = dir.filePath("s16.png"), ppm = dir.filePath("s.ppm");
    // The second image in brackets is a mask: its black rectangle, 5 x 4 pixels at the top left,
    // becomes the transparent part through CopyOpacity. The "!" forces the size to 17x9 whatever
    // the proportions of the source.
    ASSERT_TRUE(test::RunOracle(kIm, {"rose:", "-resize", "17x9!", "-colors", "40", "(", "-size", "17x9", "xc:white",
                                      "-fill", "black", "-draw", "rectangle 0,0 4,3", ")", "-alpha", "off", "-compose",
                                      "CopyOpacity", "-composite", "-depth", "8", png8},
                                kImPackage));
    ASSERT_TRUE(test::RunOracle(kIm, {png8, "-depth", "16", png16}, kImPackage));
    // PPM has no alpha, so netpbm's file covers the opaque case only.
    ASSERT_TRUE(test::RunOracle(kIm, {"rose:", "-resize", "17x9!", "-colors", "30", ppm}, kImPackage));
    QByteArray netpbm;
    ASSERT_TRUE(test::RunOracle("ppmtoxpm", {ppm}, "netpbm", &netpbm));
    test::WriteWholeFile(dir.filePath("netpbm.xpm"), netpbm);
    ASSERT_TRUE(test::RunOracle(kIm, {png8, dir.filePath("im8.xpm")}, kImPackage));
    ASSERT_TRUE(test::RunOracle(kIm, {png16, dir.filePath("im16.xpm")}, kImPackage));
    // Without a transparent entry in the file, the comparisons below would say nothing about how
    // None is read.
    EXPECT_TRUE(test::ReadWholeFile(dir.filePath("im16.xpm")).contains("None"));
    for (const char* name : {"im8.xpm", "im16.xpm", "netpbm.xpm"}) {
        SCOPED_TRACE(name);
        const QString file = dir.filePath(QString::fromLatin1(name));
        TXPMImage xpm;
        xpm.LoadFromFile(file);
        ASSERT_EQ(xpm.Width(), 17);
        ASSERT_EQ(xpm.Height(), 9);
        // Readers may leave different colours under fully transparent pixels, so every side is
        // normalised before comparing.
        const QByteArray ours = pictest::ZeroTransparent(Rgba(xpm.Bitmap()));
        EXPECT_EQ(ours.toHex(), pictest::ZeroTransparent(pictest::ImPixels(file)).toHex());
        EXPECT_EQ(ours.toHex(), pictest::ZeroTransparent(QtRgba(file)).toHex());
    }
}

TEST(XpmWriter, QtImageMagickAndNetpbmReadOurFiles) {
    QTemporaryDir dir;
    auto sample = Sample();
    TXPMImage xpm;
    xpm.Assign(*sample);
    // The name has to become a C identifier: a leading digit gets an "s" in front, the blank turns
    // into an underscore and capitals become small. Saving stores the result back in the field, as
    // the check after it shows.
    xpm.ImageName = "9 Lives";
    const QString file = dir.filePath("ours.xpm");
    xpm.SaveToFile(file);
    EXPECT_EQ(xpm.ImageName, "s9_lives");
    const QByteArray expected = pictest::ZeroTransparent(Rgba(*sample));
    EXPECT_EQ(pictest::ZeroTransparent(QtRgba(file)).toHex(), expected.toHex());
    EXPECT_EQ(pictest::ZeroTransparent(pictest::ImPixels(file)).toHex(), expected.toHex());
    TXPMImage again;
    again.LoadFromFile(file);
    // Our own reader's pixels are compared without normalising, so None must load as 0 in all four
    // channels.
    EXPECT_EQ(Rgba(again.Bitmap()).toHex(), expected.toHex());

    // netpbm refuses every declaration type but "static".
    xpm.CharType = "static";
    xpm.SaveToFile(file);
    QByteArray ppm;
    ASSERT_TRUE(test::RunOracle("xpmtoppm", {file}, "netpbm", &ppm));
    const QString ppmFile = dir.filePath("back.ppm");
    test::WriteWholeFile(ppmFile, ppm);
    // PPM can't carry alpha, so the expected picture is an opaque copy of the sample and the
    // comparison is done on RGB.
    TBitmap opaque;
    opaque.Assign(*sample);
    for (int x = 0; x < 3; ++x) SetPixel32(opaque, x, 0, 0xFF000000u);  // xpmtoppm shows None as black
    EXPECT_EQ(pictest::ImPixels(ppmFile, "rgb").toHex(), pictest::Rgb(opaque).toHex());
}

TEST(XpmWriter, GoldenText) {
    // Pixels (1, 1) and (2, 1) are never set and stay transparent, which gives the two blanks at
    // the end of the last row.
    auto b = NewBitmap32(3, 2);
    SetPixel32(*b, 0, 0, 0xFF000000u);
    SetPixel32(*b, 1, 0, 0xFFFFFFFFu);
    SetPixel32(*b, 2, 0, 0xFF12AB34u);
    SetPixel32(*b, 0, 1, 0xFF12AB34u);
    TXPMImage xpm;
    xpm.Assign(*b);
    xpm.ImageName = "tiny";
    TMemoryStream out;
    xpm.SaveToStream(out);
    // The values line reads width 3, height 2, 4 colours, 1 character per pixel. None comes first
    // with a blank as its key, and the others follow in the order they are met. The keys go from
    // "!" to "#" because a double quote would end the C string. Black and white are written by
    // name, other colours in small hex digits, and a repeated colour gets a single entry.
    EXPECT_EQ(out.Bytes(),
              "/* XPM */ \n"
              "static const unsigned char * tiny_xpm[] = {\n"
              "\"3 2 4 1\",\n"
              "\" \tc None\",\n"
              "\"!\tc black\",\n"
              "\"#\tc white\",\n"
              "\"$\tc #12ab34\",\n"
              "\"!#$\",\n"
              "\"$  \"};");
}

TEST(XpmWriter, MoreThan92ColoursTakeTwoCharacters) {
    auto b = NewBitmap32(92, 1);
    // Blue runs from 1 to 92, so all 92 colours differ and none is black. The None entry counts
    // even though no pixel is transparent, which makes 93 entries and so two characters per pixel.
    for (int x = 0; x < 92; ++x) SetPixel32(*b, x, 0, 0xFF000000u | uint32_t(x + 1));
    TXPMImage xpm;
    xpm.Assign(*b);
    TMemoryStream out;
    xpm.SaveToStream(out);
    EXPECT_TRUE(out.Bytes().contains("\"92 1 93 2\""));
    TXPMImage again;
    LoadText(again, out.Bytes());
    EXPECT_EQ(Rgba(again.Bitmap()).toHex(), Rgba(*b).toHex());
}

TEST(XpmReader, ColourTexts) {
    // Text after the colour, such as another visual's key, is ignored, and names match in any
    // case. Grey levels are percentages: 50 * 255 / 100 = 127.5 rounds up to 0x80. Of 12 hex
    // digits the high byte of each group of four counts, so 1234 5678 9abc gives 12 56 9A. Unknown
    // names and bad digits fall back to opaque black.
    struct Case { const char* colour; uint32_t pixel; } cases[] = {
        {"#FF0000 m white", 0xFFFF0000u},
        {"red3", 0xFFCD0000u},
        {"grey50", 0xFF808080u},
        {"gray100", 0xFFFFFFFFu},
        {"gray0", 0xFF000000u},
        {"teal", 0xFF008080u},
        {"brown", 0xFF8B2323u},
        {"SkyBlue4", 0xFF4A7080u},  // skyblue 87CEEB x 139 / 255
        {"nosuchcolour", 0xFF000000u},
        {"None", 0},
        {"#123456789abc", 0xFF12569Au},
        {"#zzzzzz", 0xFF000000u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.colour);
        TXPMImage xpm;
        LoadText(xpm, QByteArray("/* XPM */\nstatic char * t_xpm[] = {\n\"1 1 1 1\",\n\"a c ") + c.colour +
                          "\",\n\"a\"};");
        EXPECT_EQ(GetPixel32(xpm.Bitmap(), 0, 0), c.pixel);
    }
}

TEST(XpmReader, DamagedOrOddTexts) {
    TXPMImage xpm;
    // Comments between the strings, a short row, an unknown key, a key defined twice.
    LoadText(xpm, "/* XPM */ static char * x_xpm[] = {\n/* values */ \"3 2 3 1\",\n\"a c red\", /* x */\n\"b c blue\",\n"
                  "\"a c green\",\n\"ab\",\n\"ba?\"};");
    // The name is taken from the declaration, without its "_xpm" ending.
    EXPECT_EQ(xpm.ImageName, "x");
    // The first definition of a key wins: "a" stays red although a later entry makes it green. A
    // pixel beyond the end of a short row, or one whose key is unknown, is transparent.
    EXPECT_EQ(GetPixel32(xpm.Bitmap(), 0, 0), 0xFFFF0000u);
    EXPECT_EQ(GetPixel32(xpm.Bitmap(), 1, 0), 0xFF0000FFu);
    EXPECT_EQ(GetPixel32(xpm.Bitmap(), 2, 0), 0u);
    EXPECT_EQ(GetPixel32(xpm.Bitmap(), 2, 1), 0u);
    // Error 1 means that no strings were found, 2 that the values line is unusable and 3 that a
    // thumbnail's header is. 3860 * 3860 is 14,899,600 pixels, for which the texts offer four
    // characters and two bytes, so the sizes must be checked against the data at hand as well as
    // against the cap.
    struct Case { const char* text; const char* message; } cases[] = {
        {"static char *x[] = { };", "Invalid XPM image data, err. 1"},
        {"{\"0 2 1 1\"}", "Invalid XPM image data, err. 2"},
        {"{\"2 2 1 5\"}", "Invalid XPM image data, err. 2"},
        {"{\"2 2\"}", "Invalid XPM image data, err. 2"},
        {"{\"60000 60000 1 1\"}", "Invalid XPM image data, err. 2"},  // above the picture cap
        // Sides the text holds almost nothing of, under the cap.
        {"{\"3860 3860 1 1\",\"a c red\",\"aaaa\"}", "Invalid XPM image data, err. 2"},
        {"P7 332\n#END_OF_COMMENTS:\n3860 3860 255\n\x93\x93", "Invalid XPM image data, err. 3"},
        {"P7 332\n#no marker", "#END_OF_COMMENTS: not found"},
        {"P7 332\n#END_OF_COMMENTS:\n0 3 255\n", "Invalid XPM image data, err. 3"},
    };
    // One object takes all the bad texts and then a readable one, so a failed load must leave it
    // fit for another.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(test::MessageOf<EXPMError>([&] { LoadText(xpm, c.text); }), QString::fromLatin1(c.message));
    }
    // A colour count far above the strings given allocates nothing from it.
    LoadText(xpm, "{\"1 1 16000000 1\",\"a c red\",\"a\"}");
    EXPECT_EQ(GetPixel32(xpm.Bitmap(), 0, 0), 0u);  // the row string was read as a colour
}

TEST(XpmReader, Thumbnail) {
    TXPMImage xpm;
    // 224 is 111 000 00 in bits: full red, no green and no blue in the 3-3-2 layout. The header
    // promises three pixels but only two bytes follow.
    LoadText(xpm, QByteArray("P7 332\n#END_OF_COMMENTS:\n3 1 255\n") + char(224) + char(0x93));
    EXPECT_EQ(GetPixel32(xpm.Bitmap(), 0, 0), 0xFFFF0000u);
    EXPECT_EQ(GetPixel32(xpm.Bitmap(), 1, 0), 0xFFFF0000u);  // entry 9 of the 16 colours
    EXPECT_EQ(GetPixel32(xpm.Bitmap(), 2, 0), 0u);           // past the data
}

TEST(XbmReader, ReadsWhatNetpbmAndImageMagickWrite) {
    QTemporaryDir dir;
    // Both widths go one pixel past a byte boundary, so the last byte of each row holds one pixel
    // and seven bits of padding.
    for (int width : {9, 17}) {
        SCOPED_TRACE(width);
        const QString pbm = dir.filePath("s.pbm");
        ASSERT_TRUE(test::RunOracle(kIm, {"-size", QString("%1x4").arg(width), "pattern:checkerboard", "-threshold", "50%",
                                          "-draw", "line 0,0 16,3", pbm},
                                    kImPackage));
        QByteArray text;
        ASSERT_TRUE(test::RunOracle("pbmtoxbm", {pbm}, "netpbm", &text));
        const QString netpbm = dir.filePath("n.xbm");
        test::WriteWholeFile(netpbm, text);
        const QString im = dir.filePath("i.xbm");
        ASSERT_TRUE(test::RunOracle(kIm, {pbm, im}, kImPackage));
        for (const QString& file : {netpbm, im}) {
            TXBMImage xbm;
            xbm.LoadFromFile(file);
            ASSERT_EQ(xbm.Width(), width);
            EXPECT_EQ(xbm.Bitmap().RowBytes() >= (width + 7) / 8, true);
            // Both XBM files are checked against the PBM they were made from, so an error in
            // either conversion can't hide behind the other.
            EXPECT_EQ(pictest::Rgb(xbm.Bitmap()).toHex(), pictest::ImPixels(pbm, "rgb").toHex());
            EXPECT_EQ(xbm.HotSpotX, 0);  // no hot-spot lines
            EXPECT_EQ(xbm.HotSpotY, 0);
        }
    }
}

TEST(XbmWriter, MaskAndHotSpotRoundTrip) {
    QTemporaryDir dir;
    TXBMImage xbm;
    auto picture = NewBitmap(pf1bit, 17, 3, 0xFFFFFF);
    WriteColor(*picture, 0, 0, 0);
    // Column 16 is the only pixel in the third byte of its row, so this dot tests the partly
    // filled byte.
    WriteColor(*picture, 16, 2, 0);
    xbm.Assign(*picture);
    // In the mask 0 is opaque and white is transparent. Of the two transparent pixels set below,
    // one lies over white in the picture and the other over black, so the inversion is tried both
    // ways.
    xbm.Mask = NewBitmap(pf1bit, 17, 3, 0);
    WriteColor(*xbm.Mask, 5, 1, 0xFFFFFF);
    WriteColor(*xbm.Mask, 0, 0, 0xFFFFFF);
    xbm.HotSpotX = 4;
    xbm.HotSpotY = 2;
    xbm.ImageName = "Arrow";
    const QString file = dir.filePath("arrow.xbm");
    xbm.SaveToFile(file);
    ASSERT_TRUE(QFile::exists(file + ".mask"));
    const QByteArray text = test::ReadWholeFile(file);
    EXPECT_TRUE(text.startsWith("#define arrow_width 17\n#define arrow_height 3\n#define arrow_x_hot 4\n"
                                "#define arrow_y_hot 2\nstatic char arrow_bits[] = {\n  0x"));
    EXPECT_TRUE(text.endsWith("\n};"));
    // The picture is left as it was.
    EXPECT_EQ(pictest::Rgb(xbm.Bitmap()).toHex(), pictest::Rgb(*picture).toHex());

    TXBMImage again;
    again.LoadFromFile(file);
    // The file holds the picture inverted under the mask, so getting the original back shows that
    // the loader found the ".mask" file and undid the inversion.
    EXPECT_EQ(pictest::Rgb(again.Bitmap()).toHex(), pictest::Rgb(*picture).toHex());
    ASSERT_TRUE(again.Mask);
    EXPECT_EQ(pictest::Rgb(*again.Mask).toHex(), pictest::Rgb(*xbm.Mask).toHex());
    EXPECT_EQ(again.HotSpotX, 4);
    EXPECT_EQ(again.HotSpotY, 2);

    // Qt, ImageMagick and netpbm read the picture file (the picture inverted under the mask).
    TBitmap combined;
    combined.Assign(*picture);
    // White turns black at (5, 1) and black turns white at (0, 0). The black dot at (16, 2) lies
    // under an opaque part of the mask and stays.
    WriteColor(combined, 5, 1, 0);
    WriteColor(combined, 0, 0, 0xFFFFFF);
    const QByteArray rgb = pictest::Rgb(combined);
    EXPECT_EQ(pictest::ImPixels(file, "rgb").toHex(), rgb.toHex());
    QByteArray pbm;
    ASSERT_TRUE(test::RunOracle("xbmtopbm", {file}, "netpbm", &pbm));
    const QString pbmFile = dir.filePath("back.pbm");
    test::WriteWholeFile(pbmFile, pbm);
    EXPECT_EQ(pictest::ImPixels(pbmFile, "rgb").toHex(), rgb.toHex());
    QByteArray qt;
    // Drops the alpha byte of each four-byte pixel to match the RGB bytes expected.
    for (qsizetype i = 0, n = QtRgba(file).size(); i < n; i += 4) qt += QtRgba(file).mid(i, 3);
    EXPECT_EQ(qt.toHex(), rgb.toHex());

    // An all-opaque mask leaves no ".mask" file behind, and no hot spot writes no hot-spot lines.
    FillBitmap(*xbm.Mask, 0);
    // A negative x is enough to suppress both lines; HotSpotY still holds 2 here.
    xbm.HotSpotX = -1;
    xbm.SaveToFile(file);
    // The first save created this file, so saving must delete an old mask and not merely skip
    // writing one. A leftover mask would be applied to the new picture at the next load.
    EXPECT_FALSE(QFile::exists(file + ".mask"));
    EXPECT_FALSE(test::ReadWholeFile(file).contains("_hot"));
}

TEST(XbmReader, DamagedFiles) {
    QTemporaryDir dir;
    // A width of 65535 is refused even with a height of 2, so the sides have a limit of their own
    // besides the pixel count. In the last case 8 x 1 pixels need one byte and the text gives two,
    // which is an error too.
    struct Case { const char* text; const char* message; } cases[] = {
        {"", "Zero file"},
        {"#define a_width 0\n#define a_height 2\n", "Invalid XPM image data, err. 4"},
        {"#define a_width 65535\n#define a_height 2\n", "Invalid XPM image data, err. 4"},
        {"#define a_width 60000\n#define a_height 60000\n", "Invalid XPM image data, err. 4"},
        {"#define a_width 8\n#define a_height 1\nstatic char a_bits[] = { 0x01, 0x02 };", "Invalid XPM image data, err. 5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QString file = dir.filePath("d.xbm");
        test::WriteWholeFile(file, c.text);
        TXBMImage xbm;
        EXPECT_EQ(test::MessageOf<EXPMError>([&] { xbm.LoadFromFile(file); }), QString::fromLatin1(c.message));
    }
}

} // namespace
} // namespace glint
