// Icon images written as pictures: the JPEG retry, PSD, XPM and XBM read back by outside tools,
// and the flattening rules.
#include "iconformats/picturewriters.h"
#include "graphics/bitmapops.h"
#include "iconformats/icon.h"
#include "iconformats/iconimage.h"
#include "picturetestutil.h"
#include "pngtestutil.h"
#include "platform/jpegimage.h"
#include "platform/bitmapgraphic.h"
#include "support/Raises.h"
#include "support/Row32.h"
#include "support/Oracle.h"
#include <QFile>
#include <QDir>
#include <cmath>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace glint {
namespace {

const char* const kIm = "convert-im6.q16";
const char* const kImPackage = "imagemagick-6.q16";

class TPlainPicture : public TBitmapGraphic {
public:
    QString ClassName() const override { return QStringLiteral("TPlainPicture"); }
    void LoadFromStream(TStream&) override {}
    void SaveToStream(TStream&) override {}
};

// A 16 x 16 32-bit image with a transparent corner and a half-transparent band, and an 8 x 8
// 8-bit image with a mask.
void MakeIcon(TIcon& icon) {
    auto big = NewBitmap32(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            SetPixel32(*big, x, y, (x < 4 && y < 4 ? 0u : y < 8 ? 0xFF000000u : 0x80000000u) | uint32_t(x * 16) << 16 | uint32_t(y * 16) << 8 | 0x40);
    icon.Images().AddBitmap(*big, nullptr);
    auto small = NewBitmap(pf8bit, 8, 8, 0x0000FF);
    auto mask = NewBitmap(pf1bit, 8, 8, 0);
    WriteColor(*mask, 0, 0, 0xFFFFFF);
    icon.Images().AddBitmap(*small, mask.get());
}

TEST(PictureWriters, JpegIsRetriedOnceAtSeventy) {
    QTemporaryDir dir;
    const QString file = dir.filePath("a.jpg");
    TPlainPicture picture;
    picture.Assign(*NewBitmap(pf24bit, 8, 8, 0x336699));
    std::vector<int> attempts;
    OnJpegSaveAttempt = [&](int quality) {
        attempts.push_back(quality);
        if (attempts.size() == 1) throw EWriteError(QStringLiteral("injected"));
    };
    SaveGraphicAsJpeg(picture, 100, file);
    EXPECT_EQ(attempts, (std::vector<int>{100, 70}));
    const QByteArray first = test::ReadWholeFile(file);
    EXPECT_TRUE(first.startsWith("\xFF\xD8"));
    // A second failure reaches the caller and leaves the old file as it was.
    attempts.clear();
    OnJpegSaveAttempt = [&](int quality) {
        attempts.push_back(quality);
        throw EWriteError(QStringLiteral("injected"));
    };
    EXPECT_EQ(test::MessageOf<EWriteError>([&] { SaveGraphicAsJpeg(picture, 100, file); }), "injected");
    OnJpegSaveAttempt = nullptr;
    EXPECT_EQ(attempts, (std::vector<int>{100, 70}));
    EXPECT_EQ(test::ReadWholeFile(file), first);
}

TEST(PictureWriters, PsdHasTheBestImageOnWhiteAndALayerPerImage) {
    QTemporaryDir dir;
    TIcon icon;
    MakeIcon(icon);
    const QString file = dir.filePath("icon.psd");
    SaveIconAsPsd(icon, file);
    TBitmap composite;
    icon.Images()[0]->Render(&composite, nullptr, 0xFFFFFF, nullptr);
    EXPECT_EQ(pictest::PillowRgba(file).toHex(), pictest::Rgba(composite).toHex());
    EXPECT_EQ(pictest::ImPixels(file + "[0]", "rgb").toHex(), pictest::Rgb(composite).toHex());
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        TBitmap colour, mask;
        icon.Images()[i]->Render(nullptr, &colour, 0, &mask);
        QByteArray expected;
        ASSERT_TRUE(test::RunOracle(kIm,
                                    {"-size", "16x16", "xc:none", QString("%1[%2]").arg(file).arg(i + 1), "-background",
                                     "none", "-flatten", "-depth", "8", "-crop",
                                     QString("%1x%2+0+0").arg(colour.Width()).arg(colour.Height()), "rgba:-"},
                                    kImPackage, &expected));
        for (int y = 0; y < colour.Height(); ++y)
            for (int x = 0; x < colour.Width(); ++x) {
                const uint8_t* p = reinterpret_cast<const uint8_t*>(expected.constData()) + 4 * (y * colour.Width() + x);
                const bool clear = colour.PixelFormat() == pf32bit ? (GetPixel32(colour, x, y) >> 24) == 0
                                                                   : ReadColor(mask, x, y) != 0;
                if (clear) {
                    EXPECT_EQ(p[3], 0);
                } else {
                    const TColor c = ReadColor(colour, x, y);
                    EXPECT_EQ(TColor(p[0]) | TColor(p[1]) << 8 | TColor(p[2]) << 16, c) << x << "," << y;
                }
            }
    }
}

// Images of other shapes: the document is as wide as the widest and as high as the highest image,
// so no layer reaches past it; the composite is white where its image does not reach.
TEST(PictureWriters, PsdDocumentHoldsImagesOfEveryShape) {
    QTemporaryDir dir;
    TIcon icon;
    icon.Images().AddBitmap(*NewBitmap(pf24bit, 32, 16, 0x0000C0), nullptr);
    icon.Images().AddBitmap(*NewBitmap(pf24bit, 16, 40, 0x00C000), nullptr);
    const QString file = dir.filePath("shapes.psd");
    SaveIconAsPsd(icon, file);
    QByteArray pages;
    ASSERT_TRUE(test::RunOracle("identify-im6.q16", {"-format", "%w %h\\n", file}, kImPackage, &pages));
    EXPECT_EQ(pages, "32 40\n32 16\n16 40\n");
    const QByteArray composite = pictest::ImPixels(file + "[0]", "rgb");
    ASSERT_EQ(composite.size(), 32 * 40 * 3);
    auto at = [&](int x, int y) {
        const char* p = composite.constData() + 3 * (y * 32 + x);
        return TColor(uint8_t(p[0])) | TColor(uint8_t(p[1])) << 8 | TColor(uint8_t(p[2])) << 16;
    };
    EXPECT_EQ(at(0, 0), TColor(0x0000C0));
    EXPECT_EQ(at(31, 15), TColor(0x0000C0));
    EXPECT_EQ(at(0, 16), TColor(0xFFFFFF));
    EXPECT_EQ(at(31, 39), TColor(0xFFFFFF));
}

TEST(PictureWriters, XpmAndXbmOfOneImage) {
    QTemporaryDir dir;
    TIcon icon;
    MakeIcon(icon);
    const QString xpm = dir.filePath("My Icon.xpm");
    SaveIconAsXpm(icon, 0, 80, kXpmDefaultCharType, xpm);
    QImage qt(xpm);
    ASSERT_FALSE(qt.isNull());
    EXPECT_EQ(qAlpha(qt.pixel(0, 0)), 0);
    EXPECT_EQ(qt.pixel(5, 5), qRgba(5 * 16, 5 * 16, 0x40, 255));
    EXPECT_EQ(qt.pixel(5, 12), qRgba(5 * 16, 12 * 16, 0x40, 255));  // alpha 128 is above 80: opaque
    EXPECT_TRUE(test::ReadWholeFile(xpm).contains("my_icon_xpm[]"));

    const QString xbm = dir.filePath("cursor.xbm");
    SaveIconAsXbm(icon, 1, int32_t(uint32_t(5) << 16 | 3), xbm);
    EXPECT_TRUE(test::ReadWholeFile(xbm).contains("#define cursor_x_hot 3\n#define cursor_y_hot 5"));
    EXPECT_TRUE(QFile::exists(xbm + ".mask"));
    SaveIconAsXbm(icon, 1, int32_t(uint32_t(5) << 16 | 0xFFFF), xbm);
    EXPECT_FALSE(test::ReadWholeFile(xbm).contains("_hot"));
    QByteArray pbm;
    ASSERT_TRUE(test::RunOracle("xbmtopbm", {xbm}, "netpbm", &pbm));
}

TEST(PictureWriters, PngPassesPngfixAndQtReadsTheSamePixels) {
    auto image = NewBitmap32(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            SetPixel32(*image, x, y, uint32_t((x * 17) & 0xFF) << 24 | uint32_t(x * 16) << 16 | uint32_t(y * 16) << 8 | 0x40);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.png"));
    SaveBitmapAsPng(*image, path);
    QProcess proc;
    proc.start(QStringLiteral("pngfix"), {QStringLiteral("--errors"), QStringLiteral("--warnings"), path});
    ASSERT_TRUE(proc.waitForFinished(test::kToolHangMs)) << "pngfix did not run: install the Debian package libpng-tools";
    const QByteArray report = proc.readAllStandardOutput() + proc.readAllStandardError();
    EXPECT_EQ(proc.exitCode(), 0) << report.constData();
    EXPECT_FALSE(report.contains(" ERR ")) << report.constData();
    const QImage qt = QImage(path).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(qt.size(), QSize(16, 16));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const uint32_t ours = GetPixel32(*image, x, y);
            if ((ours >> 24) == 0) {
                EXPECT_EQ(qAlpha(qt.pixel(x, y)), 0);
                continue;
            }
            EXPECT_EQ(uint32_t(qt.pixel(x, y)), ours) << x << "," << y;
        }
}

// The filter type of every row of a PNG file, top first (non-interlaced files).
QByteArray RowFilters(const QByteArray& file) {
    QByteArray idat, ihdr;
    for (const auto& c : pngtest::ParseChunks(file)) {
        if (c.name == "IHDR") ihdr = c.data;
        if (c.name == "IDAT") idat += c.data;
    }
    if (ihdr.size() < 13) return {};
    const auto* h = reinterpret_cast<const uint8_t*>(ihdr.constData());
    const uint32_t w = GetU32BE(h), rows = GetU32BE(h + 4);
    const int depth = h[8], type = h[9];
    const int channels = type == 2 ? 3 : type == 4 ? 2 : type == 6 ? 4 : 1;
    const size_t stride = 1 + (size_t(w) * size_t(channels * depth) + 7) / 8;
    QByteArray raw(qsizetype(stride * rows), '\0');
    uLongf size = uLongf(raw.size());
    if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &size, reinterpret_cast<const Bytef*>(idat.constData()), uLong(idat.size())) != Z_OK ||
        size != uLongf(raw.size()))
        return {};
    QByteArray filters;
    for (uint32_t y = 0; y < rows; ++y) filters += raw[qsizetype(y * stride)];
    return filters;
}

// The icon's first image exported by us and by icotool into dir: ours valid for pngfix, both the
// same pictures as Pillow reads them.
void ExportBesideIcotool(const TIcon& icon, const QTemporaryDir& dir, QString& ours, QString& theirs) {
    ours = dir.filePath(QStringLiteral("ours.png"));
    SaveIconImageAsPng(*icon.Images()[0], ours);
    const QString ico = dir.filePath(QStringLiteral("i.ico"));
    icon.SaveToFile(ico);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("x")));
    ASSERT_TRUE(test::RunOracle("icotool", {"-x", "-o", dir.filePath("x"), ico}, "icoutils"));
    const QStringList written = QDir(dir.filePath("x")).entryList({"*.png"});
    ASSERT_EQ(written.size(), 1);
    theirs = dir.filePath("x/" + written[0]);
    QByteArray report;
    EXPECT_TRUE(test::RunOracle("pngfix", {"--errors", "--warnings", ours}, "libpng-tools", &report)) << report.constData();
    EXPECT_EQ(pictest::ZeroTransparent(pictest::PillowRgba(ours)), pictest::ZeroTransparent(pictest::PillowRgba(theirs)));
}

// Exported icon images against icotool's (libpng's) files of the same images: the same pixels as
// Pillow reads them, valid for pngfix, and rows filtered as libpng filters them: for RGBA rows the
// type of least sum of absolute differences per row (libpng's own choice read from its file, where
// both files hold the same rows: clear pixels keep their colour in libpng's), for palette rows
// none. RGBA files no larger than libpng's.
TEST(PictureWriters, IconImageAsPngFiltersRowsAsLibpngDoes) {
    enum TRows { SameRgbaRows, Rgba, Palette };
    struct Case {
        TPixelFormat format;
        bool clearGround;
        TRows rows;
    };
    const Case cases[] = {{pf32bit, false, SameRgbaRows}, {pf32bit, true, Rgba}, {pf24bit, true, Rgba},
                          {pf8bit, true, Palette},        {pf4bit, true, Palette}, {pf1bit, true, Palette}};
    // Icon-like: a shaded disc with a soft edge, a hard diagonal and some grain.
    const int side = 48;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.format));
        auto picture = NewBitmap32(side, side);
        auto mask = NewBitmap(pf1bit, side, side, 0);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const double d = std::hypot(x - 23.5, y - 23.5);
                const int a = !c.clearGround || d < 18 ? 255 : d < 21 ? 60 + int((21 - d) * 65) : 0;
                const uint32_t grain = uint32_t((x * 7 + y * 13) % 5);
                const uint32_t r = x > y ? 200 + grain : 40 + uint32_t(x * 3), g = uint32_t(y * 4) + grain, b = 255 - uint32_t(x * 2);
                SetPixel32(*picture, x, y, a == 0 ? 0u : uint32_t(a) << 24 | r << 16 | g << 8 | b);
                if (a < 128) WriteColor(*mask, x, y, 0xFFFFFF);
            }
        QTemporaryDir dir;
        TIcon icon;
        if (c.format == pf32bit) {
            icon.Images().AddBitmap(*picture, nullptr);
        } else {
            TBitmap colour;
            colour.Assign(*picture);
            colour.SetPixelFormat(c.format);
            icon.Images().AddBitmap(colour, mask.get());
        }
        QString ours, theirs;
        ASSERT_NO_FATAL_FAILURE(ExportBesideIcotool(icon, dir, ours, theirs));
        const QByteArray mine = test::ReadWholeFile(ours), libpng = test::ReadWholeFile(theirs);
        const QByteArray filters = RowFilters(mine);
        ASSERT_EQ(filters.size(), side);
        if (c.rows == SameRgbaRows) EXPECT_EQ(filters, RowFilters(libpng));
        if (c.rows == Palette) EXPECT_EQ(filters, QByteArray(side, '\0'));
        if (c.rows != Palette) EXPECT_LE(mine.size(), libpng.size());
    }
}

// Palette images using only the first entries of their palette, as quantised icon images do:
// the exported file's palette ends at the highest entry the pixels (or the transparent index)
// use, valid for pngfix, with the same pixels as icotool's file as Pillow reads them.
TEST(PictureWriters, PaletteIconImageAsPngKeepsTheUsedEntries) {
    struct Case {
        TPixelFormat format;
        int used;    // entries the pixels use, from 0
        bool masked;
    };
    const Case cases[] = {{pf8bit, 40, true}, {pf8bit, 40, false}, {pf8bit, 200, true},
                          {pf4bit, 5, true},  {pf4bit, 16, false}, {pf1bit, 2, true}};
    const int side = 32;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.format) << " " << c.used << " " << c.masked);
        const int entries = c.format == pf8bit ? 256 : c.format == pf4bit ? 16 : 2;
        std::vector<uint32_t> palette;
        for (int i = 0; i < entries; ++i) palette.push_back(uint32_t(i * 37 % 256) << 16 | uint32_t(i * 91 % 256) << 8 | uint32_t(255 - i));
        palette[0] = 0;
        if (entries == 2) palette[1] = 0xFFFFFF;
        TBitmap colour(side, side, c.format);
        colour.SetColorTable(palette);
        auto mask = NewBitmap(pf1bit, side, side, 0);
        const int bits = entries == 256 ? 8 : entries == 16 ? 4 : 1;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const bool clear = c.masked && x + y < 6;
                // Index 0 (black) under the mask, as icon images hold their clear pixels.
                const int index = clear ? 0 : (x / 3 + y * 7) % c.used;
                uint8_t& byte = colour.ScanLine(y)[x * bits / 8];
                const int shift = 8 - bits - x * bits % 8;
                byte = uint8_t((byte & ~(((1 << bits) - 1) << shift)) | index << shift);
                if (clear) WriteColor(*mask, x, y, 0xFFFFFF);
            }
        TIcon icon;
        icon.Images().AddBitmapKeepDepth(colour, mask.get());
        QTemporaryDir dir;
        QString ours, theirs;
        ASSERT_NO_FATAL_FAILURE(ExportBesideIcotool(icon, dir, ours, theirs));
        const QByteArray mine = test::ReadWholeFile(ours);
        qsizetype plte = -1, trns = 0;
        for (const auto& chunk : pngtest::ParseChunks(mine)) {
            if (chunk.name == "PLTE") plte = chunk.data.size();
            if (chunk.name == "tRNS") trns = chunk.data.size();
        }
        // The mask may take the entry after the used ones.
        const qsizetype kept = std::max<qsizetype>(c.used, trns);
        EXPECT_TRUE(plte == 3 * kept || (c.masked && plte == 3 * kept + 3)) << plte;
    }
}

// Noisy pictures (ImageMagick's plasma, as photographs and rendered artwork are): the exported
// images of an icon no larger than icotool's files of them (libpng and zlib) together, with the
// same pixels as Pillow reads them. Such rows are where a fast deflate level falls behind zlib's;
// a tiny image's file may differ by a few bytes either way.
TEST(PictureWriters, NoisyIconImagesAsPngNoLargerThanLibpngFiles) {
    const int seeds[] = {1, 7};
    for (const int seed : seeds) {
        SCOPED_TRACE(seed);
        QTemporaryDir dir;
        const QString ico = dir.filePath(QStringLiteral("plasma.ico"));
        ASSERT_TRUE(test::RunOracle(kIm, {"-seed", QString::number(seed), "-size", "128x128", "plasma:fractal", "-depth", "8",
                                          "-define", "icon:auto-resize=128,64,48,32,16", ico},
                                    kImPackage));
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("x")));
        ASSERT_TRUE(test::RunOracle("icotool", {"-x", "-o", dir.filePath("x"), ico}, "icoutils"));
        TIcon icon;
        ASSERT_TRUE(icon.LoadFromFile(ico));
        ASSERT_EQ(icon.Images().Count(), 5);
        qsizetype mine = 0, libpngs = 0;
        for (int i = 0; i < icon.Images().Count(); ++i) {
            const TIconImage& image = *icon.Images()[i];
            SCOPED_TRACE(image.GetWidth());
            const QString ours = dir.filePath(QStringLiteral("ours%1.png").arg(i));
            SaveIconImageAsPng(image, ours);
            const QStringList theirs =
                QDir(dir.filePath("x")).entryList({QStringLiteral("*_%1x%1x*.png").arg(image.GetWidth())});
            ASSERT_EQ(theirs.size(), 1);
            const QString libpng = dir.filePath("x/" + theirs[0]);
            EXPECT_EQ(pictest::PillowRgba(ours), pictest::PillowRgba(libpng));
            mine += test::ReadWholeFile(ours).size();
            libpngs += test::ReadWholeFile(libpng).size();
        }
        EXPECT_LE(mine, libpngs);
    }
}

TEST(PictureWriters, FlatteningRules) {
    // FlattenBitmap32: alpha 255 the pixel, 0 the key, 128 the integer formula.
    auto image = test::Row32({0xFF102030u, 0x00102030u, 0x80FF0000u});
    TBitmap target(3, 1, pf24bit);
    FlattenBitmap32(*image, target, 0xFF0000, 0xFF00FF);  // over blue
    EXPECT_EQ(ReadColor(target, 0, 0), 0x302010u);
    EXPECT_EQ(ReadColor(target, 1, 0), 0xFF00FFu);
    // red: 0 + 128 x 255 div 255 - 0 = 128; blue: 255 + 0 - 128 x 255 div 255 = 127; green 0.
    EXPECT_EQ(ReadColor(target, 2, 0), 0x7F0080u);

    // RenderIconImageOnColor: a paletted target lacking the colour takes it as a palette entry.
    TIcon icon;
    auto eight = NewBitmap(pf8bit, 4, 1, 0x000000);
    std::vector<TColor> palette(256, 0);
    palette[1] = 0xFFFFFF;
    eight->SetPaletteColors(palette);
    auto mask = NewBitmap(pf1bit, 4, 1, 0);
    WriteColor(*mask, 2, 0, 0xFFFFFF);
    icon.Images().AddBitmap(*eight, mask.get());
    TBitmap out;
    RenderIconImageOnColor(*icon.Images()[0], out, 0x00FF00);
    EXPECT_EQ(ReadColor(out, 2, 0), 0x00FF00u);
    EXPECT_EQ(ReadColor(out, 1, 0), 0u);
    RenderIconImageOnColor(*icon.Images()[0], out, 0xFFFFFF);  // in the palette: flattened
    EXPECT_EQ(ReadColor(out, 2, 0), 0xFFFFFFu);
}

} // namespace
} // namespace glint
