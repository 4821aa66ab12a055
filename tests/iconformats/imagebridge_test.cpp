// JPEG pictures against djpeg, and loading any picture into a 24- or 32-bit bitmap.
#include "iconformats/imagebridge.h"
#include "graphics/agrutil.h"
#include "iconformats/aIconTools.h"
#include "picturetestutil.h"
#include "platform/Streams.h"
#include "support/Raises.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace glint {
namespace {

const char* const kIm = "convert-im6.q16";
const char* const kImPackage = "imagemagick-6.q16";

// djpeg's decode as R, G, B bytes (grey repeated), from its PNM output.
QByteArray Djpeg(const QString& file) {
    QByteArray pnm;
    EXPECT_TRUE(test::RunOracle("djpeg", {"-pnm", file}, "libjpeg-turbo-progs", &pnm));
    const bool grey = pnm.startsWith("P5");
    int fields = 0;
    qsizetype i = 0;
    while (fields < 4 && i < pnm.size()) {  // magic, width, height, maximum
        while (i < pnm.size() && QChar(pnm[i]).isSpace()) ++i;
        while (i < pnm.size() && !QChar(pnm[i]).isSpace()) ++i;
        ++fields;
    }
    const QByteArray data = pnm.mid(i + 1);
    if (!grey) return data;
    QByteArray rgb;
    for (char c : data) rgb += QByteArray(3, c);
    return rgb;
}

TEST(JpegReader, AgreesWithDjpeg) {
    QTemporaryDir dir;
    struct Case { const char* name; QStringList args; TPixelFormat format; int tolerance; } cases[] = {
        {"rgb", {}, pf24bit, 0},
        {"grey", {"-colorspace", "Gray"}, pf8bit, 0},
        {"progressive", {"-interlace", "Plane"}, pf24bit, 0},
        {"cmyk", {"-colorspace", "CMYK"}, pf24bit, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath(QString::fromLatin1(c.name) + ".jpg");
        ASSERT_TRUE(test::RunOracle(kIm, QStringList{"rose:", "-resize", "23x13!"} + c.args + QStringList{file}, kImPackage));
        TMemoryStream in;
        in.LoadFromFile(file);
        TJPEGImage jpeg;
        jpeg.LoadFromStream(in);
        EXPECT_EQ(jpeg.Bitmap().PixelFormat(), c.format);
        EXPECT_LE(pictest::MaxDifference(pictest::Rgb(jpeg.Bitmap()), Djpeg(file)), c.tolerance);
        // The registered class reads CMYK too, into 24 bits.
        TBitmapFix32 picture;
        LoadImageFileToBitmap(file, picture);
        EXPECT_EQ(picture.Bitmap().PixelFormat(), pf24bit);
        EXPECT_LE(pictest::MaxDifference(pictest::Rgb(picture.Bitmap()), Djpeg(file)), c.tolerance);
    }
}

TEST(JpegWriter, DjpegReadsOurFiles) {
    QTemporaryDir dir;
    auto smooth = NewBitmap(pf24bit, 32, 16, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) WriteColor(*smooth, x, y, TColor(40 + x * 3) | TColor(60 + y * 5) << 8 | TColor(128) << 16);
    TJPEGImage jpeg;
    jpeg.Assign(*smooth);
    jpeg.CompressionQuality = 100;
    const QString file = dir.filePath("ours.jpg");
    jpeg.SaveToFile(file);
    const QByteArray decoded = Djpeg(file);
    EXPECT_LE(pictest::MaxDifference(decoded, pictest::Rgb(*smooth)), 4);
    TJPEGImage back;
    back.LoadFromFile(file);
    EXPECT_EQ(pictest::Rgb(back.Bitmap()).toHex(), decoded.toHex());
}

TEST(JpegReader, DamagedFiles) {
    TJPEGImage jpeg;
    for (const QByteArray& bad : {QByteArray("\xFF\xD8\xFF\xE0", 4), QByteArray("not a jpeg"), QByteArray()}) {
        TSpanStream in(bad);
        EXPECT_FALSE(test::MessageOf<EJPEGError>([&] { jpeg.LoadFromStream(in); }).isEmpty());
    }
    const TPictureFormat* f = TPicture::FindFileFormat("jpg");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->factory()->ClassName(), "TJPEGImageFixCMYK");
}

TEST(ImageLoading, OurClassesThenQt) {
    QTemporaryDir dir;
    // A 1-bit PCX through our class, a GIF through Qt's reader: both come out 24- or 32-bit.
    const QString pbm = dir.filePath("m.pbm"), pcx = dir.filePath("m.pcx"), gif = dir.filePath("g.gif");
    ASSERT_TRUE(test::RunOracle(kIm, {"-size", "9x4", "pattern:checkerboard", "-threshold", "50%", pbm}, kImPackage));
    QByteArray bytes;
    ASSERT_TRUE(test::RunOracle("ppmtopcx", {pbm}, "netpbm", &bytes));
    test::WriteWholeFile(pcx, bytes);
    ASSERT_TRUE(test::RunOracle(kIm, {"rose:", "-resize", "7x5!", gif}, kImPackage));
    for (const QString& file : {pcx, gif}) {
        SCOPED_TRACE(file.toStdString());
        TBitmapFix32 picture;
        LoadImageFileToBitmap(file, picture);
        const TPixelFormat f = picture.Bitmap().PixelFormat();
        EXPECT_TRUE(f == pf24bit || f == pf32bit);
        const QByteArray im = pictest::ImPixels(file == pcx ? pbm : file, "rgb");
        EXPECT_EQ(pictest::Rgb(picture.Bitmap()).toHex(), im.toHex());
    }
    TMemoryStream junk(QByteArray("neither picture nor anything"));
    TBitmap bitmap;
    EXPECT_EQ(test::MessageOf<EImageLoadError>([&] { LoadImageStreamToBitmap(junk, bitmap); }), "Unknown picture format");
}

} // namespace
} // namespace glint
