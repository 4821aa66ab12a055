// Picture files with layouts real files have, through the ways a user brings them in (File >
// Open and Add File(s) on the main window), each checked against an independent decoder.
#include "editors/iconeditor.h"
#include "editors/iconeditor_parts.h"
#include "editors/model/iconeditor_document.h"
#include "editors/MainHarness.h"

#include "iconformats/icon.h"
#include "iconformats/icon_rgba.h"
#include "iconformats/iconimage.h"
#include "appbase/appexception.h"
#include "appbase/commondialogs.h"
#include "support/MainModule.h"
#include "dialogs/iconfiledialogs.h"
#include "support/Oracle.h"

#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace glint {
namespace {

const QString kPictures = QStringLiteral(GLINT_TEST_DATA "/pictures/");

// How the independent decoder is asked: Pillow for the whole picture; ImageMagick for the one
// layer of a Photoshop file (Pillow reads no deflated layer; the import takes that layer) and
// for TIFF layouts Pillow does not read, turned as the file's orientation says.
enum class TOracle { Pillow, ImageMagickLayer, ImageMagickOriented };

// The picture as the oracle decodes it, straight RGBA.
QImage OracleRgba(const QString& file, TOracle oracle, const QTemporaryDir& dir)
{
    const QString png = dir.filePath(QFileInfo(file).fileName() + QStringLiteral(".oracle.png"));
    if (oracle == TOracle::Pillow) {
        static const char* script = "import sys\nfrom PIL import Image\n"
                                    "Image.open(sys.argv[1]).convert('RGBA').save(sys.argv[2])\n";
        EXPECT_TRUE(test::RunOracle(QStringLiteral("/usr/bin/python3"), {"-c", script, file, png}, "python3-pil"));
    } else if (oracle == TOracle::ImageMagickLayer) {
        EXPECT_TRUE(test::RunOracle(QStringLiteral("convert-im6.q16"), {file + "[1]", "PNG32:" + png}, "imagemagick"));
    } else {
        EXPECT_TRUE(test::RunOracle(QStringLiteral("convert-im6.q16"), {file, "-auto-orient", "PNG32:" + png},
                                    "imagemagick"));
    }
    return QImage(png).convertToFormat(QImage::Format_ARGB32);
}

const struct PictureCase {
    const char* file;
    TOracle oracle;
    bool opens; // File > Open takes the kind (PCX comes in through the picture import only)
} kCases[] = {
    {"pcx8.pcx", TOracle::Pillow, false},
    {"layer-zip.psd", TOracle::ImageMagickLayer, true},
    {"layer-zipdelta.psd", TOracle::ImageMagickLayer, true},
    {"alpha-last.psd", TOracle::ImageMagickLayer, true},
    {"lzw9.gif", TOracle::Pillow, true},
    {"lzw11i.gif", TOracle::Pillow, true},
    {"key-high.png", TOracle::Pillow, true},
    {"grey-soft.png", TOracle::Pillow, true},
    {"os2-short.bmp", TOracle::Pillow, true},
    {"table300.bmp", TOracle::Pillow, true},
    {"pad-short.bmp", TOracle::Pillow, true},
    {"grey12.tif", TOracle::ImageMagickOriented, true},
    {"cmyk16.tif", TOracle::ImageMagickOriented, true},
    {"o6-g4.tif", TOracle::ImageMagickOriented, true},
    {"o3-grey.tif", TOracle::ImageMagickOriented, true},
    {"o8-rgb.tif", TOracle::ImageMagickOriented, true},
};

class PictureFiles : public ::testing::TestWithParam<PictureCase> {
protected:
    void SetUp() override
    {
        SetExceptionHandler([this](const QString& m) { errors << m; });
        SetMessageHandler([this](const QString& m) { errors << m; });
        window.emplace();
    }
    void TearDown() override
    {
        window.reset();
        SetExceptionHandler({});
        SetMessageHandler({});
    }
    void ExpectSame(const TIconImage& image, const QImage& expected)
    {
        QString first;
        const int differences = test::CountRgbaDifferences(test::RgbaOf(image), expected, &first);
        EXPECT_EQ(differences, 0) << first.toStdString() << " size " << image.GetWidth() << "x" << image.GetHeight();
    }

    std::optional<test::MainWithEditors> window;
    QStringList errors;
    QTemporaryDir dir;
};

TEST_P(PictureFiles, OpenedAndAddedAsTheIndependentDecoderShowsThem)
{
    const PictureCase& c = GetParam();
    const QString file = kPictures + QLatin1String(c.file);
    const QImage expected = OracleRgba(file, c.oracle, dir);
    ASSERT_FALSE(expected.isNull());

    if (c.opens) {
        TIconEditorWindow* opened = window->Open(file);
        ASSERT_TRUE(opened) << errors.join(u'\n').toStdString();
        ASSERT_EQ(opened->Icon().Images().Count(), 1);
        SCOPED_TRACE("File > Open");
        ExpectSame(*opened->Icon().Images()[0], expected);
    }

    TIconEditorWindow* editor = window->Open(QStringLiteral(GLINT_TEST_DATA "/canvas/folder-32-32bit.ico"));
    ASSERT_TRUE(editor && test::MainModule());
    const int before = editor->Icon().Images().Count();
    test::MainModule()->OpenImageDialog->Runner = [&](QDialog& d) {
        auto& fd = static_cast<QFileDialog&>(d);
        fd.setDirectory(kPictures);
        fd.selectFile(QLatin1String(c.file));
        d.accept();
        return fd.result();
    };
    window->TriggerEnabled("aFileImportFiles");
    test::MainModule()->OpenImageDialog->Runner = {};
    ASSERT_EQ(editor->Icon().Images().Count(), before + 1) << errors.join(u'\n').toStdString();
    SCOPED_TRACE("Add File(s)");
    // The icon keeps its images in its own order: the added one is the one of the picture's size.
    const TIconImage* added = nullptr;
    for (int i = 0; i < editor->Icon().Images().Count(); ++i)
        if (const TIconImage* image = editor->Icon().Images()[i];
            image->GetWidth() == expected.width() && image->GetHeight() == expected.height())
            added = image;
    ASSERT_TRUE(added);
    ExpectSame(*added, expected);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Files, PictureFiles, ::testing::ValuesIn(kCases), [](const auto& info) {
    QString name = QString::fromLatin1(info.param.file);
    name.replace(u'.', u'_').replace(u'-', u'_');
    return name.toStdString();
});

} // namespace
} // namespace glint
