// JPEG pictures against djpeg, and loading any picture into a 24- or 32-bit bitmap.
#include "iconformats/imagebridge.h"
#include "graphics/bitmapops.h"
#include "iconformats/aniproject.h"
#include "iconformats/bitmapfiles.h"
#include "iconformats/icon.h"
#include "iconformats/iconimage.h"
#include "iconformats/pictureimport.h"
#include "picturetestutil.h"
#include "platform/graphic.h"
#include "platform/streams.h"
#include "support/Raises.h"
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <map>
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

// A CMYK JPEG claiming width x height whose entropy data stops after `data` zero bytes of its first
// scan (one bit per block each) and two of each further scan: frame marker C0 (baseline) or C2
// (progressive with `acScans` more scans).
QByteArray CutShortCmykJpeg(int width, int height, uint8_t frame, int acScans, int data = 4) {
    const auto segment = [](uint8_t marker, const QByteArray& body) {
        const int n = int(body.size()) + 2;
        return QByteArray("\xFF", 1) + char(marker) + char(n >> 8) + char(n & 0xFF) + body;
    };
    // Huffman tables of one code: difference size 0 (DC), end of block (AC).
    const auto table = [](char kind) { return QByteArray(1, kind) + '\x01' + QByteArray(16, '\0'); };
    QByteArray sof("\x08", 1);
    sof += char(height >> 8), sof += char(height & 0xFF), sof += char(width >> 8), sof += char(width & 0xFF), sof += '\x04';
    QByteArray sos("\x04", 1);
    for (char c = 1; c <= 4; ++c) sof += c, sof += '\x11', sof += '\0', sos += c, sos += '\0';
    sos += frame == 0xC0 ? QByteArray("\0\x3F\0", 3) : QByteArray(3, '\0');
    QByteArray b = QByteArray("\xFF\xD8", 2) + segment(0xEE, QByteArray("Adobe\0\x64\0\0\0\0\0", 12)) +
                   segment(0xDB, '\0' + QByteArray(64, '\x01')) + segment(frame, sof) + segment(0xC4, table('\0')) +
                   segment(0xC4, table('\x10')) + segment(0xDA, sos) + QByteArray(data, '\0');
    for (int i = 0; i < acScans; ++i)
        b += segment(0xDA, QByteArray("\x01", 1) + char(1 + i % 4) + QByteArray("\0\x01\x3F\0", 4)) + QByteArray(2, '\0');
    return b + QByteArray("\xFF\xD9", 2);
}

// The reader's message, empty when it read the picture.
QString LoadJpegBytes(const QByteArray& bytes, TJPEGImage& jpeg) {
    TSpanStream in(bytes);
    try {
        jpeg.LoadFromStream(in);
    } catch (const EJPEGError& e) {
        return e.Message();
    }
    return {};
}

TEST(JpegReader, StreamsFarShorterThanTheirPictureAreRefusedBeforeDecoding) {
    // 1024 x 1024 has 16384 blocks in each component: 2048 bytes are the least its stream can hold.
    const int header = int(CutShortCmykJpeg(1024, 1024, 0xC2, 0, 0).size());
    struct Case { const char* name; QByteArray bytes; int width, height; bool refused; } cases[] = {
        {"progressive, 16 scans", CutShortCmykJpeg(231, 48904, 0xC2, 16), 231, 48904, true},
        {"baseline", CutShortCmykJpeg(231, 48904, 0xC0, 0), 231, 48904, true},
        {"a byte below a bit per block", CutShortCmykJpeg(1024, 1024, 0xC2, 0, 2047 - header), 1024, 1024, true},
        {"a bit per block", CutShortCmykJpeg(1024, 1024, 0xC2, 0, 2048 - header), 1024, 1024, false},
        // A small picture cut as short still shows what it holds, as viewers show a broken download.
        {"small", CutShortCmykJpeg(64, 64, 0xC2, 2), 64, 64, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TJPEGImage jpeg;
        const QString message = LoadJpegBytes(c.bytes, jpeg);
        if (c.refused) {
            EXPECT_EQ(message, QStringLiteral("JPEG image is cut short: %1 bytes cannot hold %2 x %3 pixels")
                                   .arg(c.bytes.size()).arg(c.width).arg(c.height));
        } else {
            EXPECT_EQ(message, QString());
            EXPECT_EQ(jpeg.Bitmap().Width(), c.width);
        }
    }

    // Whole flat pictures, the least data per block their coders spend: Huffman with tables made
    // for the picture (one bit per block in the first scan), and arithmetic coding (far less).
    QTemporaryDir dir;
    const QString ppm = dir.filePath("flat.ppm"), file = dir.filePath("flat.jpg");
    ASSERT_TRUE(test::RunOracle(kIm, {"-size", "800x800", "xc:#3060A0", ppm}, kImPackage));
    for (const QStringList& args : {QStringList{"-progressive", "-optimize"}, QStringList{"-arithmetic"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        QByteArray bytes;
        ASSERT_TRUE(test::RunOracle("cjpeg", args + QStringList{ppm}, "libjpeg-turbo-progs", &bytes));
        test::WriteWholeFile(file, bytes);
        TJPEGImage flat;
        EXPECT_EQ(LoadJpegBytes(bytes, flat), QString());
        EXPECT_EQ(pictest::MaxDifference(pictest::Rgb(flat.Bitmap()), Djpeg(file)), 0);
    }
}

TEST(ImageLoading, OurClassesThenQt) {
    QTemporaryDir dir;
    // A 1-bit PCX and a GIF through our classes: both come out 24- or 32-bit.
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

// A 32-bit image of the side, every pixel colour (0xAARRGGBB), for our own writers.
std::unique_ptr<TBitmap> Filled(int side, uint32_t colour) {
    auto b = std::make_unique<TBitmap>(side, side, pf32bit);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) SetPixel32(*b, x, y, colour);
    return b;
}

// Every picture class the registry holds gives its image to the picture loader that the Open
// and Import previews, Import Image and the icon-adjusting window take, and to the import by
// name (Add File(s) in layer view, the uniting of images): ImageMagick's files where it writes
// the format, icotool's cursor; a project of ours as its image that best fits its own size, the deepest of them;
// an animated cursor of ours as its first frame. Metafiles need Inkscape and have tests of their
// own. A class registered without a file here fails the test.
TEST(ImageLoading, EveryRegisteredPictureClassGivesItsImage) {
    QTemporaryDir dir;
    // Left third blue, the rest red: 9 x 6, where no format has to scale it.
    const QString source = dir.filePath("source.png");
    ASSERT_TRUE(test::RunOracle(kIm, {"-size", "9x6", "xc:red", "-fill", "blue", "-draw", "rectangle 0,0 2,5", "PNG24:" + source},
                                kImPackage));
    std::map<QString, QString> files;  // extension -> file
    for (const char* ext : {"bmp", "png", "gif", "tga", "tiff", "pcx", "xpm", "psd", "jpeg", "jp2", "j2k", "jpc", "ico"}) {
        const QString file = dir.filePath(QStringLiteral("p.") + QLatin1String(ext));
        ASSERT_TRUE(test::RunOracle(kIm, {source, file}, kImPackage)) << ext;
        files[QLatin1String(ext)] = file;
    }
    // ImageMagick's cursors are icon files: icotool's is a cursor file.
    files["cur"] = dir.filePath("p.cur");
    ASSERT_TRUE(test::RunOracle("icotool", {"-c", "--cursor", "--hotspot-x=1", "--hotspot-y=2", "-o", files["cur"], source},
                                "icoutils"));
    // One bit: black where blue was.
    for (const char* ext : {"wbmp", "xbm"}) {
        const QString file = dir.filePath(QStringLiteral("p.") + QLatin1String(ext));
        ASSERT_TRUE(test::RunOracle(kIm, {source, "-negate", "-threshold", "50%", "-negate", file}, kImPackage)) << ext;
        files[QLatin1String(ext)] = file;
    }
    for (const auto& [copy, of] : {std::pair{"tif", "tiff"}, {"jpg", "jpeg"}, {"pdd", "psd"}}) {
        files[QLatin1String(copy)] = dir.filePath(QStringLiteral("p.") + QLatin1String(copy));
        ASSERT_TRUE(QFile::copy(files[QLatin1String(of)], files[QLatin1String(copy)]));
    }
    // A project of a 16-pixel 32-bit image, a 32-pixel 8-bit one and a 32-pixel 32-bit one, the
    // last half transparent.
    {
        TIconProject project;
        project.AddBitmap(*Filled(16, 0xFF00FF00u), nullptr, 0);
        auto eight = Filled(32, 0xFFFFFF00u);
        eight->SetPixelFormat(pf8bit);
        project.AddBitmap(*eight, nullptr, 0);
        auto best = Filled(32, 0xFF0000FFu);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 16; ++x) SetPixel32(*best, x, y, 0);
        project.AddBitmap(*best, nullptr, 0);
        project.EnsureLayerLists();
        files["icpr"] = dir.filePath("p.icpr");
        project.SaveToFile(files["icpr"]);
    }
    // An animated cursor whose first frame is red and second green.
    {
        TAniProject animation;
        animation.AddBitmap(*Filled(32, 0xFFFF0000u), nullptr, 0);
        animation.AddBitmap(*Filled(32, 0xFF00FF00u), nullptr, 0);
        animation.EnsureRates();
        files["ani"] = dir.filePath("p.ani");
        animation.SaveToAniFile(files["ani"]);
    }

    for (const TPictureFormat& format : TPicture::FileFormats()) {
        const QString ext = format.extension.toLower();
        if (ext == "wmf" || ext == "emf") continue;
        SCOPED_TRACE(ext.toStdString());
        ASSERT_TRUE(files.count(ext)) << "no file of the class registered for " << ext.toStdString();
        const QString file = files[ext];
        TBitmapFix32 loaded;
        LoadImageFileToBitmap(file, loaded);
        const TBitmap& b = loaded.Bitmap();
        TIcon imported;
        int w = 0, h = 0;
        LoadImageFileToIcon(imported, file, true, w, h);
        ASSERT_GE(imported.Images().Count(), 1);
        TBitmap first, mask;
        imported.Images().Get(0)->Render(nullptr, &first, ColorNone, &mask);
        if (ext == "icpr") {
            ASSERT_EQ(b.Width(), 32);
            EXPECT_EQ(b.PixelFormat(), pf32bit);
            EXPECT_EQ(GetPixel32(b, 3, 3), 0u);
            EXPECT_EQ(GetPixel32(b, 20, 3), 0xFF0000FFu);
            ASSERT_EQ(imported.Images().Count(), 1);
            EXPECT_EQ(imported.Images().Get(0)->GetWidth(), 32);
            EXPECT_EQ(ReadColor(mask, 3, 3) & 0xFFFFFF, TColor(0xFFFFFF)) << "clear";
            EXPECT_EQ(ReadColor(mask, 20, 3) & 0xFFFFFF, TColor(0));
            EXPECT_EQ(ReadColor(first, 20, 3) & 0xFFFFFF, TColor(0xFF0000));
            continue;
        }
        if (ext == "ani") {
            ASSERT_EQ(b.Width(), 32);
            EXPECT_EQ(ReadColor(b, 5, 5) & 0xFFFFFF, TColor(0x0000FF));
            EXPECT_EQ(ReadColor(first, 5, 5) & 0xFFFFFF, TColor(0x0000FF));
            continue;
        }
        // Lossy formats a few levels off.
        const int tolerance = ext.startsWith("j") ? 24 : 0;
        // A Photoshop file's first image is its composite.
        const QByteArray im = pictest::ImPixels(ext == "psd" || ext == "pdd" ? file + "[0]" : file, "rgb");
        EXPECT_LE(pictest::MaxDifference(pictest::Rgb(b), im), tolerance);
        first.SetPixelFormat(pf24bit);
        EXPECT_LE(pictest::MaxDifference(pictest::Rgb(first), im), tolerance);
    }
}

} // namespace
} // namespace glint
