// Icon, cursor and animated cursor files that File > Open reads reach every picture-import road a
// user takes: File > Import > Image... into the current image, Make Icon from Image with several
// files (Unite Images into Icon), a library's adds and files dropped on the main window. Each gives
// the pixels File > Open reads, and no error box.
#include "support/DropFiles.h"
#include "support/ProgramSettings.h"
#include "LibraryAddRoads.h"
#include "MainHarness.h"

#include "appbase/appexception.h"
#include "appbase/commondialogs.h"
#include "dialogs/iconfiledialogs.h"
#include "dialogs/importimage_dialog.h"
#include "dialogs/uniteimages_dialog.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/icon.h"
#include "iconformats/iconimage.h"
#include "libraries/librarywindow.h"
#include "libraries/model/library_add.h"
#include "libraries/model/library_model.h"
#include "platform/bitmap.h"
#include "platform/bitmap_qt.h"
#include "support/LibraryScanHost.h"
#include "support/MainModule.h"
#include "support/Oracle.h"

#include "ui_fmImportImage.h"
#include "ui_fmUniteFilesToIcon.h"

#include <QDeadlineTimer>
#include <QFileDialog>

#include <gtest/gtest.h>

namespace glint {
namespace {

// tests/data/iconimport/make_icons.py says how each was made: larger than 256 and not square,
// not square, a bitmap header with pels per metre, an icon named as a cursor, a cursor, an
// animated cursor.
const char* const kIconFiles[] = {"wide-png.ico", "tall-bmp.ico", "odd.ico", "pels.ico",
                                  "named.cur",    "hot.cur",      "three.ani"};

QString IconFile(const char* name) { return QStringLiteral(GLINT_TEST_DATA "/iconimport/") + QLatin1String(name); }

// The file's images as File > Open reads them.
std::unique_ptr<TIcon> Opened(const QString& path)
{
    auto icon = std::make_unique<TIcon>();
    if (path.endsWith(QLatin1String(".ani")))
        icon->LoadFromAniFile(path, 0);
    else
        icon->LoadFromFile(path);
    EXPECT_GT(icon->Images().Count(), 0) << path.toStdString();
    return icon;
}

// Straight-alpha pixels: a colour bitmap with a 1-bit mask (white = transparent).
QImage Rgba(const TBitmap& colour, const TBitmap& mask)
{
    QImage out = BitmapToQImage(colour).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            const bool clear = y < mask.Height() && x < mask.Width() &&
                               mask.PaletteColor((mask.ScanLine(y)[x >> 3] >> (7 - (x & 7))) & 1) != 0;
            const QRgb p = out.pixel(x, y);
            out.setPixel(x, y, clear ? 0u : (p | 0xFF000000u));
        }
    return out;
}

QImage Rgba(const TIconImage& image)
{
    TBitmap colour, mask;
    image.Render(nullptr, &colour, 0, &mask);
    return Rgba(colour, mask);
}

// Pixels that differ: the alpha anywhere, the colour where the pixel shows.
int Differences(const QImage& a, const QImage& b, QString& first)
{
    if (a.size() != b.size()) {
        first = QStringLiteral("sizes %1x%2 and %3x%4").arg(a.width()).arg(a.height()).arg(b.width()).arg(b.height());
        return -1;
    }
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (qAlpha(p) != qAlpha(q) || (qAlpha(p) != 0 && (p & 0xFFFFFF) != (q & 0xFFFFFF)))
                if (n++ == 0)
                    first = QString::asprintf("(%d,%d) %08X vs %08X", x, y, p, q);
        }
    return n;
}

void ExpectSameImage(const TIconImage& got, const TIconImage& opened)
{
    QString first;
    EXPECT_EQ(Differences(Rgba(got), Rgba(opened), first), 0) << first.toStdString();
}

// The errors the program would show in its error box, and the main window's open dialogs.
class IconFileImport : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetExceptionHandler([this](const QString& m) { errors << m; });
        SetMessageHandler([this](const QString& m) { errors << m; });
    }
    void TearDown() override
    {
        if (test::MainModule())
            test::MainModule()->OpenImageDialog->Runner = {};
        SetExceptionHandler({});
        SetMessageHandler({});
    }
    // The open dialog of the image commands picks these files.
    void Choose(const QStringList& names)
    {
        test::MainModule()->OpenImageDialog->Runner = [names](QDialog& d) {
            auto& fd = static_cast<QFileDialog&>(d);
            fd.setDirectory(QStringLiteral(GLINT_TEST_DATA "/iconimport"));
            QStringList quoted;
            for (const QString& n : names)
                quoted << u'"' + n + u'"';
            fd.selectFile(names.size() == 1 ? names.first() : quoted.join(u' '));
            return int(QDialog::Accepted);
        };
    }
    QStringList errors;
};

// File > Import > Image...: the Import Image window lists the file's images and takes the first
// whole; it becomes the floating selection at its own size.
TEST_F(IconFileImport, ImportImageTakesTheFirstImageOfEveryIconFile)
{
    test::MainWithEditors m;
    int frames = -1;
    const TDialogRunner answer = [&](QDialog& d) {
        auto* import = qobject_cast<TImportImageDialog*>(&d);
        if (!import) {
            ADD_FAILURE() << "unexpected dialog " << d.objectName().toStdString();
            return int(QDialog::Rejected);
        }
        frames = import->ui->cbFrame->count();
        import->ui->btSelectAll->click();
        import->ui->cbStretch->setChecked(false);
        import->ui->btOk->click();
        return d.result();
    };
    for (const char* file : kIconFiles) {
        SCOPED_TRACE(file);
        errors.clear();
        frames = -1;
        TIconEditorWindow* editor = m.New("aFileNewIcon");
        ASSERT_TRUE(editor && test::MainModule());
        editor->DialogRunner = answer;
        const std::unique_ptr<TIcon> opened = Opened(IconFile(file));
        Choose({QLatin1String(file)});
        m.TriggerEnabled("mnImportImage");
        EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
        EXPECT_EQ(frames, opened->Images().Count());
        const TPixelCanvas& box = editor->Canvas().Box();
        ASSERT_TRUE(box.Selection().FrameActive);
        QString first;
        EXPECT_EQ(Differences(Rgba(box.Selection().SelectionImage, box.Selection().SelectionMask),
                              Rgba(*opened->Images()[0]), first),
                  0)
            << first.toStdString();
    }
}

// File > Make Icon from Image with every file at once: Unite Images into Icon lists each image of
// each file as a source, in order.
TEST_F(IconFileImport, UnitingListsEveryImageOfEveryIconFile)
{
    test::MainWithEditors m;
    ASSERT_TRUE(test::MainModule());
    QStringList names;
    std::vector<std::unique_ptr<TIconImage>> expected;
    for (const char* file : kIconFiles) {
        names << QLatin1String(file);
        const std::unique_ptr<TIcon> opened = Opened(IconFile(file));
        for (int i = 0; i < opened->Images().Count(); ++i)
            expected.push_back(opened->Images()[i]->CreateCopy());
    }
    bool shown = false;
    m.main->DialogRunner = [&](QDialog& d) {
        auto* unite = dynamic_cast<TUniteImagesDialog*>(&d);
        if (!unite) {
            ADD_FAILURE() << "unexpected dialog " << d.objectName().toStdString();
            return int(QDialog::Rejected);
        }
        shown = true;
        EXPECT_EQ(unite->Sources->GetCount(), int(expected.size()));
        for (int i = 0; i < std::min(unite->Sources->GetCount(), int(expected.size())); ++i) {
            SCOPED_TRACE(unite->Sources->Icons.Name(i).toStdString());
            ExpectSameImage(*unite->Sources->GetIcon(i)->Images()[0], *expected[size_t(i)]);
        }
        unite->ui->btOk->click();
        return d.result();
    };
    Choose(names);
    m.TriggerEnabled("aFileMakeIcon");
    m.main->DialogRunner = {};
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_TRUE(shown);
    TIconEditorWindow* made = m.Active();
    ASSERT_TRUE(made);
    EXPECT_GT(made->Icon().Images().Count(), 0);
}

// Each item's first image as File > Open reads the file's.
void ExpectOneItemPerFile(const TIconList& items)
{
    ASSERT_EQ(items.Count(), int(std::size(kIconFiles)));
    for (int i = 0; i < items.Count(); ++i) {
        SCOPED_TRACE(kIconFiles[i]);
        ExpectSameImage(*items.GetIcon(i)->Images()[0], *Opened(IconFile(kIconFiles[i]))->Images()[0]);
    }
}

// A library's adds: Add File(s), the one scans and archive entries take (an animated cursor's
// frames each an item), the one that leaves out duplicates.
TEST_F(IconFileImport, LibraryAddsTakeEveryIconFile)
{
    test::EditorsHome home;
    for (const test::TAddRoad& road : test::kAddRoads) {
        for (const char* file : kIconFiles) {
            SCOPED_TRACE(std::string(road.name) + ", " + file);
            TIconLibrary library;
            TItemSources sources;
            test::TSilentAddHost host;
            TLibraryAdder adder(library, sources, host, test::AppSettings().Search);
            QStringList addErrors;
            road.add(adder, IconFile(file), addErrors);
            EXPECT_TRUE(addErrors.isEmpty()) << addErrors.join(u'\n').toStdString();
            ASSERT_GT(library.GetCount(), 0);
            ExpectSameImage(*library.GetIcon(0)->Images()[0], *Opened(IconFile(file))->Images()[0]);
        }
    }
}

// More than three files dropped on the main window go into a new icon library.
TEST_F(IconFileImport, IconFilesDroppedOnTheMainWindowFillANewLibrary)
{
    test::MainWithEditors m;
    QStringList paths;
    for (const char* file : kIconFiles)
        paths << IconFile(file);
    ASSERT_TRUE(test::DropFiles(*m.main, paths, QPoint(50, 50)));
    m.Settle();
    auto* library = dynamic_cast<TLibraryWindow*>(m.main->ActiveChild.data());
    ASSERT_TRUE(library);
    // The adds may finish on the library's own time: wait for the items, with a generous ceiling.
    QDeadlineTimer ceiling(test::kToolHangMs);
    while (library->Items().Count() < int(std::size(kIconFiles)) && !ceiling.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    ExpectOneItemPerFile(library->Items());
}

} // namespace
} // namespace glint
