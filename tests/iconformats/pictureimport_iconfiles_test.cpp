// Icon, cursor and animated cursor files on the import by name: whatever their images' sizes, the
// fields of their bitmap headers or their names, they give the images File > Open reads, with the
// pixels Pillow decodes, and the probe tool lists them.
#include "iconformats/pictureimport.h"
#include "iconformats/icon.h"
#include "iconformats/iconimage.h"
#include "icon_rgba.h"
#include "support/Oracle.h"
#include <gtest/gtest.h>

namespace glint {
namespace {

struct TIconFileCase {
    const char* file;
    int images, width, height;
    bool pillow = true;  // Pillow decodes it (it leaves out a cursor's mask and reads no ANI)
};

// tests/data/iconimport/make_icons.py says how each was made.
const TIconFileCase kIconFiles[] = {
    {"wide-png.ico", 1, 300, 20},
    {"tall-bmp.ico", 1, 5, 260},
    {"odd.ico", 1, 13, 7},
    {"pels.ico", 1, 16, 16},
    {"named.cur", 1, 16, 16},
    {"hot.cur", 1, 16, 16, false},
    {"three.ani", 3, 8, 8, false},
};

QString IconFile(const char* name) { return QStringLiteral(GLINT_TEST_DATA "/iconimport/") + QLatin1String(name); }

// The file as File > Open reads it.
void OpenedAsFileOpenReadsIt(const QString& path, TIcon& icon) {
    if (path.endsWith(QLatin1String(".ani")))
        icon.LoadFromAniFile(path, 0);
    else
        icon.LoadFromFile(path);
}

// The file's one image as Pillow decodes it.
QImage PillowImage(const QString& path, int width, int height) {
    const QByteArray rgba = test::PillowRgba(path);
    if (rgba.size() != qsizetype(width) * height * 4) return {};
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto* p = reinterpret_cast<const uint8_t*>(rgba.constData()) + 4 * (y * width + x);
            image.setPixel(x, y, qRgba(p[0], p[1], p[2], p[3]));
        }
    return image;
}

// Every image as File > Open reads it and, where Pillow decodes the file, as Pillow does.
void ExpectFileImages(const TIconFileCase& c, const TIcon& imported) {
    const QString path = IconFile(c.file);
    TIcon opened;
    OpenedAsFileOpenReadsIt(path, opened);
    ASSERT_EQ(opened.Images().Count(), c.images);
    ASSERT_EQ(imported.Images().Count(), c.images);
    for (int i = 0; i < c.images; ++i) {
        SCOPED_TRACE(i);
        const TIconImage& image = *imported.Images()[i];
        EXPECT_EQ(image.GetWidth(), c.width);
        EXPECT_EQ(image.GetHeight(), c.height);
        EXPECT_EQ(image.GetBitsPerPixel(), opened.Images()[i]->GetBitsPerPixel());
        QString first;
        const QImage ours = test::RgbaOf(image);
        EXPECT_EQ(test::CountRgbaDifferences(ours, test::RgbaOf(*opened.Images()[i]), &first), 0) << first.toStdString();
        if (c.pillow)
            EXPECT_EQ(test::CountRgbaDifferences(ours, PillowImage(path, c.width, c.height), &first), 0)
                << first.toStdString();
    }
}

TEST(PictureDispatcher, IconFilesGiveTheImagesFileOpenReads) {
    for (const TIconFileCase& c : kIconFiles) {
        for (const bool allowLarge : {false, true}) {
            SCOPED_TRACE(std::string(c.file) + (allowLarge ? ", large allowed" : ""));
            TIcon icon;
            int w = -1, h = -1;
            LoadImageFileToIcon(icon, IconFile(c.file), allowLarge, w, h);
            ExpectFileImages(c, icon);
            // No size question follows: the images are there at their own size.
            EXPECT_EQ(w, -1);
            EXPECT_EQ(h, -1);
        }
    }
}

// After a size question elsewhere, the sized readers too take an icon file's own images.
TEST(PictureDispatcher, IconFilesAreNotResizedByTheSizedImport) {
    for (const TIconFileCase& c : kIconFiles) {
        for (const int filter : {0, 6}) {
            SCOPED_TRACE(std::string(c.file) + ", filter " + std::to_string(filter));
            TIcon icon;
            LoadImageFileToIconResized(icon, IconFile(c.file), 32, 32, true, PictureAlphaThreshold, filter);
            ExpectFileImages(c, icon);
        }
    }
}

// The probe tool built with the program lists what the import makes of each file.
TEST(PictureDispatcher, TheProbeToolImportsIconFiles) {
    const QString probe = QStringLiteral(GLINT_BINARY_DIR "/tools/glint-probe");
    ASSERT_TRUE(QFile::exists(probe)) << "the probe tool is built with the tests";
    for (const TIconFileCase& c : kIconFiles) {
        SCOPED_TRACE(c.file);
        QByteArray listing;
        test::RunOracle(probe, {IconFile(c.file)}, "(built here)", &listing);
        const QString text = QString::fromLatin1(listing);
        EXPECT_FALSE(text.contains(QLatin1String("import error"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("  import: %1 images\n").arg(c.images))) << text.toStdString();
    }
}

} // namespace
} // namespace glint
