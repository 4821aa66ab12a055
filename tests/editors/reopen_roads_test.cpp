// Files written and opened again through the main window keep what the user had: a Photoshop
// export holds every image whole, an image keeps its depth through a project, and a GIF with a
// full palette keeps every pixel's colour. Written files are read back by Pillow and ImageMagick.
#include "editors/iconeditor.h"
#include "editors/iconeditor_parts.h"
#include "editors/model/iconeditor_document.h"
#include "editors/MainWindowTest.h"

#include "iconformats/icon.h"
#include "iconformats/icon_rgba.h"
#include "iconformats/iconimage.h"
#include "platform/bitmap.h"
#include "platform/bitmap_qt.h"
#include "appbase/appexception.h"
#include "appbase/commondialogs.h"
#include "support/MainModule.h"
#include "dialogs/iconfiledialogs.h"
#include "support/Oracle.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace glint {
namespace {

const QString kPython = QStringLiteral("/usr/bin/python3");

// Entries of the icon save dialog's type list, counted from 0.
enum TSaveType { kIcon = 1, kBmp = 2, kPsd = 8, kProject = 13 };

class ReopenRoads : public test::MainWindowTest {
protected:
    // File > Save As of the active document with the type entry and the name given (no extension).
    QString SaveAs(TSaveType type, const QString& name)
    {
        test::MainModule()->SaveIconDialog->Runner = [&](QDialog& d) {
            auto& fd = static_cast<QFileDialog&>(d);
            fd.selectNameFilter(fd.nameFilters().value(int(type)));
            fd.selectFile(dir.filePath(name));
            return int(QDialog::Accepted);
        };
        window->TriggerEnabled("aFileSaveAs");
        test::MainModule()->SaveIconDialog->Runner = {};
        const char* ext[] = {"png", "ico", "bmp", "", "", "", "", "", "psd", "", "", "", "", "icpr"};
        const QString path = dir.filePath(name + u'.' + QLatin1String(ext[int(type)]));
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString() << errors.join(u'\n').toStdString();
        return path;
    }
    void CloseActive()
    {
        window->Active()->SetModified(false);
        window->Trigger("aFileClose");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Pillow's straight RGBA decode of a picture (its frame index as ImageMagick counts when given).
    QImage PillowRgba(const QString& file)
    {
        const QString png = dir.filePath(QFileInfo(file).fileName() + QStringLiteral(".pillow.png"));
        static const char* script = "import sys\nfrom PIL import Image\n"
                                    "Image.open(sys.argv[1]).convert('RGBA').save(sys.argv[2])\n";
        EXPECT_TRUE(test::RunOracle(kPython, {"-c", script, file, png}, "python3-pil"));
        return QImage(png).convertToFormat(QImage::Format_ARGB32);
    }
    QImage ImageMagickRgba(const QString& file, int frame)
    {
        const QString png = dir.filePath(QStringLiteral("%1.im%2.png").arg(QFileInfo(file).fileName()).arg(frame));
        EXPECT_TRUE(test::RunOracle(QStringLiteral("convert-im6.q16"),
                                    {QStringLiteral("%1[%2]").arg(file).arg(frame), "+repage", "PNG32:" + png},
                                    "imagemagick-6.q16"));
        return QImage(png).convertToFormat(QImage::Format_ARGB32);
    }
    static void ExpectSame(const QImage& got, const QImage& expected)
    {
        QString first;
        EXPECT_EQ(test::CountRgbaDifferences(got, expected, &first), 0)
            << first.toStdString() << " sizes " << got.width() << "x" << got.height() << " and " << expected.width()
            << "x" << expected.height();
    }

};

// A 32-bit image of the side: every pixel its own colour, a clear corner and a soft band.
void PatternImage(int side, TBitmap& b)
{
    b.SetPixelFormat(pf32bit);
    b.SetSize(side, side);
    for (int y = 0; y < side; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(b.ScanLine(y));
        for (int x = 0; x < side; ++x) {
            const uint32_t alpha = x < 3 && y < 3 ? 0 : (y % 8 == 5 ? 0x80 : 0xFF);
            row[x] = alpha == 0 ? 0 : alpha << 24 | uint32_t(x * 5 + side) << 16 | uint32_t(y * 5) << 8 | uint32_t(side * 2);
        }
    }
}

// A cursor saved as ICO is written in the order the icon window saves the reopened file in, so a
// second save changes no byte; the cursor keeps its own order. icotool makes the cursor (16 pixels
// first) and lists the order written.
TEST_F(ReopenRoads, CursorSavedAsIconIsWrittenAsTheReopenedIconSavesIt)
{
    QStringList pictures;
    for (const int side : {16, 32}) {
        TBitmap b;
        PatternImage(side, b);
        pictures << dir.filePath(QStringLiteral("p%1.png").arg(side));
        ASSERT_TRUE(BitmapToQImage(b).save(pictures.last()));
    }
    const QString cur = dir.filePath(QStringLiteral("pointer.cur"));
    ASSERT_TRUE(test::RunOracle(QStringLiteral("icotool"),
                                QStringList{"-c", "--cursor", "--hotspot-x=2", "--hotspot-y=3", "-o", cur} + pictures,
                                "icoutils"));
    TIconEditorWindow* cursor = window->Open(cur);
    ASSERT_TRUE(cursor);
    ASSERT_EQ(cursor->Kind(), TDocumentKind::Cursor);
    const QString first = SaveAs(kIcon, QStringLiteral("first"));
    EXPECT_EQ(cursor->Icon().Images()[0]->GetWidth(), 16);
    CloseActive();
    TIconEditorWindow* icon = window->Open(first);
    ASSERT_TRUE(icon);
    ASSERT_EQ(icon->Kind(), TDocumentKind::Icon);
    const QString second = SaveAs(kIcon, QStringLiteral("second"));
    EXPECT_EQ(test::ReadWholeFile(first), test::ReadWholeFile(second));
    QByteArray listed;
    ASSERT_TRUE(test::RunOracle(QStringLiteral("icotool"), {QStringLiteral("-l"), first}, "icoutils", &listed));
    QStringList widths;
    for (const QString& line : QString::fromLatin1(listed).split(u'\n', Qt::SkipEmptyParts))
        widths << line.section(QStringLiteral("--width="), 1).section(u' ', 0, 0);
    EXPECT_EQ(widths, QStringList({"32", "16"})) << listed.toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

// An icon of 16, 32 and 48 pixels exported as Photoshop file: a 48 x 48 document with each image
// as a whole layer (ImageMagick), and our own File > Open of it gives every layer whole.
TEST_F(ReopenRoads, PsdExportHoldsEveryImageWholeAndOpensWithThem)
{
    const int sides[] = {16, 32, 48};
    TIcon icon;
    for (const int side : sides) {
        TBitmap b;
        PatternImage(side, b);
        icon.Images().AddBitmap(b, nullptr, 0);
    }
    const QString ico = dir.filePath(QStringLiteral("three.ico"));
    icon.SaveToFile(ico);

    TIconEditorWindow* editor = window->Open(ico);
    ASSERT_TRUE(editor);
    std::vector<QImage> images;
    for (int i = 0; i < 3; ++i)
        images.push_back(test::RgbaOf(*editor->Icon().Images()[i]));
    const QString psd = SaveAs(kPsd, QStringLiteral("three"));
    CloseActive();

    QByteArray pages;
    ASSERT_TRUE(test::RunOracle(QStringLiteral("identify-im6.q16"), {"-format", "%W %H %w %h %X %Y\\n", psd},
                                "imagemagick-6.q16", &pages));
    // The document (the first frame) is 48 x 48; each layer is its image's size at the corner.
    EXPECT_EQ(QString::fromLatin1(pages).toStdString(),
              "48 48 48 48 +0 +0\n16 16 16 16 +0 +0\n32 32 32 32 +0 +0\n48 48 48 48 +0 +0\n");
    // The composite is the largest image over white; each layer holds its image.
    QImage overWhite = images[2];
    for (int y = 0; y < overWhite.height(); ++y)
        for (int x = 0; x < overWhite.width(); ++x) {
            const QRgb p = overWhite.pixel(x, y);
            const int a = qAlpha(p);
            auto mix = [a](int c) { return 255 + (a * c) / 255 - (a * 255) / 255; };
            overWhite.setPixel(x, y, qRgb(mix(qRed(p)), mix(qGreen(p)), mix(qBlue(p))));
        }
    const QImage composite = ImageMagickRgba(psd, 0);
    ASSERT_EQ(composite.size(), QSize(48, 48));
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
            for (int shift : {0, 8, 16})
                ASSERT_LE(std::abs(int(composite.pixel(x, y) >> shift & 0xFF) - int(overWhite.pixel(x, y) >> shift & 0xFF)), 1)
                    << x << "," << y;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(sides[i]);
        ExpectSame(ImageMagickRgba(psd, i + 1), images[size_t(i)]);
    }

    // Reopened: the composite, then each layer on the document's canvas, nothing cut.
    TIconEditorWindow* reopened = window->Open(psd);
    ASSERT_TRUE(reopened) << errors.join(u'\n').toStdString();
    const TIconImageList& got = reopened->Icon().Images();
    ASSERT_EQ(got.Count(), 4);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(sides[i]);
        const QImage layer = test::RgbaOf(*got[i + 1]);
        ASSERT_EQ(layer.size(), QSize(48, 48));
        ExpectSame(layer.copy(0, 0, sides[i], sides[i]), images[size_t(i)]);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x)
                if (x >= sides[i] || y >= sides[i])
                    ASSERT_EQ(qAlpha(layer.pixel(x, y)), 0) << x << "," << y;
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

// A 256-pixel image stored as a grey-and-alpha PNG (directory bit count 32) is a 32-bit image
// whether it comes from the icon or from the project saved of it, and writes the same BMP.
TEST_F(ReopenRoads, GreyAlphaPngKeepsItsDepthThroughAProject)
{
    const QString ico = dir.filePath(QStringLiteral("grey.ico"));
    static const char* script =
        "import sys, io, struct\nfrom PIL import Image\n"
        "im = Image.new('LA', (256, 256))\n"
        "im.putdata([((x * 7 + y * 3) & 255, 255 if (x // 32 + y // 32) % 2 == 0 else (x + y) & 255)"
        " for y in range(256) for x in range(256)])\n"
        "b = io.BytesIO(); im.save(b, 'PNG'); png = b.getvalue()\n"
        "assert png[24] == 8 and png[25] == 4\n"
        "open(sys.argv[1], 'wb').write(struct.pack('<3H4B2H2I', 0, 1, 1, 0, 0, 0, 0, 1, 32, len(png), 22) + png)\n"
        "im.convert('RGBA').save(sys.argv[2])\n";
    const QString truth = dir.filePath(QStringLiteral("grey-truth.png"));
    ASSERT_TRUE(test::RunOracle(kPython, {"-c", script, ico, truth}, "python3-pil"));
    const QImage expected = QImage(truth).convertToFormat(QImage::Format_ARGB32);

    TIconEditorWindow* editor = window->Open(ico);
    ASSERT_TRUE(editor);
    const TIconImage& fromIco = *editor->Icon().Images()[0];
    EXPECT_EQ(fromIco.GetBitsPerPixel(), 32);
    const QString description = fromIco.GetDescription();
    const QString listed = editor->ImageList().item(0)->text();
    ExpectSame(test::RgbaOf(fromIco), expected);
    const QString project = SaveAs(kProject, QStringLiteral("grey"));
    const QString bmpFromIco = SaveAs(kBmp, QStringLiteral("from-ico"));
    CloseActive();

    TIconEditorWindow* reopened = window->Open(project);
    ASSERT_TRUE(reopened);
    ASSERT_EQ(reopened->Icon().Images().Count(), 1);
    const TIconImage& fromProject = *reopened->Icon().Images()[0];
    EXPECT_EQ(fromProject.GetBitsPerPixel(), 32);
    EXPECT_EQ(fromProject.GetDescription(), description);
    EXPECT_EQ(reopened->ImageList().item(0)->text(), listed);
    ExpectSame(test::RgbaOf(fromProject), expected);
    // A dot drawn and undone: the image comes back from its snapshot, the same 32-bit image.
    window->Trigger("aToolPencil");
    QTest::mouseClick(reopened->Canvas().viewport(), Qt::LeftButton, {}, test::CellCentre(reopened->Canvas().Box(), 40, 40));
    window->Settle();
    window->TriggerEnabled("aEditUndo");
    const TIconImage& undone = *reopened->Icon().Images()[0];
    EXPECT_EQ(undone.GetBitsPerPixel(), 32);
    EXPECT_EQ(undone.GetDescription(), description);
    ExpectSame(test::RgbaOf(undone), expected);
    const QString bmpFromProject = SaveAs(kBmp, QStringLiteral("from-project"));

    // Pillow takes the fourth byte of a 32-bit BMP for padding: ImageMagick reads its alpha.
    for (const QString& bmp : {bmpFromIco, bmpFromProject}) {
        SCOPED_TRACE(bmp.toStdString());
        ExpectSame(ImageMagickRgba(bmp, 0), expected);
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

// A 128 x 128 photo-like picture quantised to 256 colours by Pillow (no black, no white, every
// entry used, a few by only a handful of pixels), opened with File > Open: an 8-bit image whose
// every pixel has the colour Pillow decodes, also in the icon written of it. With the most used
// entry as the transparent colour, its pixels are transparent and every other pixel keeps its colour.
TEST_F(ReopenRoads, GifWithAFullPaletteKeepsEveryPixel)
{
    static const char* script =
        "import sys, random, math\nfrom collections import Counter\nfrom PIL import Image\n"
        "random.seed(7)\nim = Image.new('RGB', (128, 128))\n"
        "def v(t, n): return max(16, min(235, int(t) + random.randint(-n, n)))\n"
        "im.putdata([(v(128 + 90 * math.sin(x / 11.0), 20), v(120 + 80 * math.cos(y / 9.0), 20),"
        " v(100 + 60 * math.sin((x + y) / 15.0), 20)) for y in range(128) for x in range(128)])\n"
        "q = im.quantize(256)\n"
        "counts = Counter(q.getdata())\n"
        "pal = [tuple(q.getpalette()[3 * i:3 * i + 3]) for i in range(256)]\n"
        "assert len(counts) == 256 and (0, 0, 0) not in pal and (255, 255, 255) not in pal\n"
        "if sys.argv[2] == 'clear': q.save(sys.argv[1], transparency=counts.most_common(1)[0][0])\n"
        "else: q.save(sys.argv[1])\n";
    for (const char* kind : {"opaque", "clear"}) {
        SCOPED_TRACE(kind);
        const QString gif = dir.filePath(QLatin1String(kind) + QStringLiteral(".gif"));
        ASSERT_TRUE(test::RunOracle(kPython, {"-c", script, gif, QLatin1String(kind)}, "python3-pil"));
        const QImage expected = PillowRgba(gif);
        ASSERT_EQ(expected.size(), QSize(128, 128));

        TIconEditorWindow* editor = window->Open(gif);
        ASSERT_TRUE(editor) << errors.join(u'\n').toStdString();
        ASSERT_EQ(editor->Icon().Images().Count(), 1);
        const TIconImage& image = *editor->Icon().Images()[0];
        EXPECT_EQ(image.GetBitsPerPixel(), 8);
        ExpectSame(test::RgbaOf(image), expected);
        ExpectSame(PillowRgba(SaveAs(kIcon, QLatin1String(kind))), expected);
        CloseActive();
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

} // namespace
} // namespace glint
