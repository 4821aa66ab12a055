// Pictures of the library grids, pinned as golden images (checked once by eye): the view sizes,
// the tab-bar view, a cursor library, and what the mouse shows while held (a multiple selection,
// a rubber band, the drop marker). Captions and formats are off, so no font enters a picture.
#include "libraries/librarywindow.h"
#include "libraries/librarygrid.h"

#include "iconformats/icon.h"
#include "iconformats/cursorlibrary.h"
#include "iconformats/iconlibrary.h"
#include "platform/bitmap.h"
#include "platform/bitmap_qt.h"
#include "appbase/appexception.h"
#include "shell/mainwindow.h"
#include "shell/mainwindow_open.h"
#include "appbase/model/settings.h"
#include "appbase/model/iconapputils.h"
#include "support/GuiApp.h"
#include "support/Golden.h"
#include "support/TempHome.h"
#include "LibraryWindowTest.h"
#include "support/ProgramSettings.h"
#include "support/Oracle.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace glint {
namespace {

// An item of 32-bit images of the sides: a two-colour ramp over the image, its lower right
// quarter fully transparent, so that scaling and the background both show.
std::unique_ptr<TIcon> RampItem(std::initializer_list<int> sides, uint32_t colour)
{
    auto icon = std::make_unique<TIcon>();
    for (int side : sides) {
        TBitmap b(side, side, pf32bit);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const bool clear = x >= side / 2 && y >= side / 2;
                const uint32_t ramp = uint32_t(x * 255 / side) << 8 | uint32_t(y * 255 / side);
                reinterpret_cast<uint32_t*>(b.ScanLine(y))[x] = clear ? 0 : 0xFF000000u | colour | ramp;
            }
        icon->Images().AddBitmap(b, nullptr);
    }
    return icon;
}

class GridPictures : public test::LibraryWindowTest {
protected:
    void SetUp() override
    {
        LibraryWindowTest::SetUp();

        TIconLibrary icl;
        icl.Icons.AddIcon(QStringLiteral("RED"), RampItem({16, 32, 48}, 0xFF0000));
        icl.Icons.AddIcon(QStringLiteral("TAB"), RampItem({30}, 0x0000FF));
        icl.Icons.AddIcon(QStringLiteral("SMALL"), RampItem({16}, 0x00FF00));
        icl.Icons.AddIcon(QStringLiteral("BIG"), RampItem({48, 24}, 0x800080));
        icl.Write32BitFile(dir_.filePath(QStringLiteral("lib.icl")));
        TCursorLibrary cl;
        cl.Cursors.AddIcon(QStringLiteral("ARROW"), RampItem({32}, 0xFF0000));
        cl.Cursors.AddIcon(QStringLiteral("HAND"), RampItem({32}, 0x00FF00));
        cl.Cursors.AddIcon(QStringLiteral("WAIT"), RampItem({32}, 0x0000FF));
        cl.SaveToFile16(dir_.filePath(QStringLiteral("cur.cl")));
    }
    void TearDown() override
    {
        LibraryWindowTest::TearDown();
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    }
    TLibraryWindow* Open(const char* name)
    {
        // New grids take these (the main window has read its settings by now).
        test::AppSettings().IconGrid.grCaption = false;
        test::AppSettings().IconGrid.grFormats = false;
        auto* lib = dynamic_cast<TLibraryWindow*>(main->Opening().OpenDocument(dir_.filePath(QLatin1String(name))));
        QCoreApplication::processEvents();
        return lib;
    }
    void Trigger(const char* action)
    {
        main->Action(QLatin1String(action))->trigger();
        main->UpdateUIOnIdle();
        QCoreApplication::processEvents();
    }
    // The row of cells the items fill (all fit in one row of the window).
    static QImage Cells(TLibraryWindow& lib)
    {
        TLibraryGrid& grid = lib.Grid();
        const int count = lib.Items().Count();
        EXPECT_GE(grid.Geometry.ColCount, count);
        grid.viewport()->repaint();
        const QImage shot = grid.viewport()->grab().toImage();
        return shot.copy(QRect(grid.FromContent(QPoint(0, 0)), QSize(count * grid.Geometry.ColWidth, grid.Geometry.RowHeight)));
    }
    static QPoint ImagePoint(const TLibraryGrid& grid, int i)
    {
        const TPoint o = grid.Geometry.CellOrigin(i);
        return grid.FromContent(QPoint(o.X + grid.Geometry.ImageRect.Left + 3, o.Y + grid.Geometry.ImageRect.Top + 3));
    }
    static void Check(const QImage& picture, const char* name)
    {
        test::ExpectGolden(picture, QStringLiteral(GLINT_TEST_DATA "/librariesui"), QLatin1String(name));
    }

    QTemporaryDir dir_;
};

TEST_F(GridPictures, IconLibraryAtEachViewSize)
{
    TLibraryWindow* lib = Open("lib.icl");
    ASSERT_TRUE(lib);
    // Nothing selected: the selection overlay would hide the pictures.
    for (int i = 0; i < lib->Items().Count(); ++i)
        lib->Items().GetIcon(i)->Selected = false;
    lib->Grid().SetCurrentIndex(-1);
    const std::pair<const char*, const char*> views[] = {{"aDisplayIcon16", "icl-16"},
                                                         {"aDisplayIcon48", "icl-48"},
                                                         {"aDisplayIconCustom", "icl-custom"},
                                                         {"aDisplayIconWinSize", "icl-windows"}};
    for (const auto& [action, name] : views) {
        SCOPED_TRACE(name);
        Trigger(action);
        Check(Cells(*lib), name);
    }
    Trigger("aDisplayIcon48");
    Trigger("mnPreviewiOSTabBar");
    EXPECT_EQ(lib->Grid().View.PreviewStyle, 1);
    Check(Cells(*lib), "icl-48-tabbar");
}

TEST_F(GridPictures, CursorLibrary)
{
    TLibraryWindow* lib = Open("cur.cl");
    ASSERT_TRUE(lib);
    EXPECT_EQ(lib->Kind(), TDocumentKind::CursorLibrary);
    for (int i = 0; i < lib->Items().Count(); ++i)
        lib->Items().GetIcon(i)->Selected = false;
    lib->Grid().SetCurrentIndex(-1);
    Trigger("aDisplayIcon32");
    Check(Cells(*lib), "cl-32");
}

TEST_F(GridPictures, SelectionRubberBandAndDropMarker)
{
    TLibraryWindow* lib = Open("lib.icl");
    ASSERT_TRUE(lib);
    Trigger("aDisplayIcon32");
    TLibraryGrid& grid = lib->Grid();
    QWidget* view = grid.viewport();
    QTest::mouseClick(view, Qt::LeftButton, {}, ImagePoint(grid, 0));
    QTest::mouseClick(view, Qt::LeftButton, Qt::ControlModifier, ImagePoint(grid, 2));
    Check(Cells(*lib), "icl-selection");

    // The drop marker while items 0 and 2 are dragged over item 3.
    // The grid tells a double click by the time between presses: this wait is the least gap, which a
    // busy machine only lengthens.
    QTest::qWait(QApplication::doubleClickInterval() + 20);
    QTest::mousePress(view, Qt::LeftButton, {}, ImagePoint(grid, 2));
    QTest::mouseMove(view, ImagePoint(grid, 1));
    QTest::mouseMove(view, ImagePoint(grid, 3));
    ASSERT_TRUE(grid.Dragging());
    Check(Cells(*lib), "icl-drop-marker");
    // Dropped on item 2 instead: the two go before the item left between them.
    QTest::mouseMove(view, ImagePoint(grid, 2));
    QTest::mouseRelease(view, Qt::LeftButton, {}, ImagePoint(grid, 2));
    EXPECT_EQ(lib->Items().Name(0), QStringLiteral("TAB"));

    // A rubber band from below the items up over the second and third image boxes.
    QTest::qWait(QApplication::doubleClickInterval() + 20);
    const int below = grid.Geometry.RowHeight + 6;
    QTest::mousePress(view, Qt::LeftButton, {}, grid.FromContent(QPoint(grid.Geometry.ColWidth + 10, below)));
    QTest::mouseMove(view, ImagePoint(grid, 2) + QPoint(4, 4));
    ASSERT_TRUE(grid.RubberBandActive());
    const QImage band = grid.viewport()->grab().toImage();
    Check(band.copy(QRect(grid.FromContent(QPoint(0, 0)),
                          QSize(lib->Items().Count() * grid.Geometry.ColWidth, below + 2))),
          "icl-rubber-band");
    QTest::mouseRelease(view, Qt::LeftButton, {}, ImagePoint(grid, 2) + QPoint(4, 4));
}

// glint-shot drives the same grid with its mouse steps: a click, a Ctrl+click that adds an item,
// then a drag held over another item; each step leaves a shot of the main window.
TEST_F(GridPictures, GlintShotMouseSteps)
{
    TLibraryWindow* lib = Open("lib.icl");
    ASSERT_TRUE(lib);
    Trigger("aDisplayIcon32");
    // glint-shot starts with the default settings: captions on.
    Trigger("aDisplayIconCaptions");
    ASSERT_TRUE(lib->Grid().View.ShowCaptions);
    TLibraryGrid& grid = lib->Grid();
    auto at = [&](int item) {
        const QPoint p = grid.viewport()->mapTo(main.get(), ImagePoint(grid, item));
        return QStringLiteral("%1,%2").arg(p.x()).arg(p.y());
    };
    QTemporaryDir out;
    const QStringList args{QStringLiteral("-o"), out.path(), dir_.filePath(QStringLiteral("lib.icl")),
                           QStringLiteral("--action"), QStringLiteral("aDisplayIcon32"),
                           QStringLiteral("--click"), at(1),
                           QStringLiteral("--click"), at(3) + QStringLiteral("+ctrl"),
                           // Not the item just clicked: that would be a double click.
                           QStringLiteral("--press"), at(1),
                           QStringLiteral("--move"), at(2),
                           QStringLiteral("--move"), at(0)};
    QProcess p;
    p.start(QStringLiteral(GLINT_BINARY_DIR "/tools/glint-shot"), args);
    ASSERT_TRUE(p.waitForFinished(test::kChildRunHangMs));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    auto shot = [&](int step, const char* kind) {
        const QStringList hits = QDir(out.path()).entryList(
            {QStringLiteral("%1-%2-*-fmMain.png").arg(step, 2, 10, QLatin1Char('0')).arg(QLatin1String(kind))});
        return hits.isEmpty() ? QImage() : QImage(out.filePath(hits.first()));
    };
    const QImage one = shot(2, "click"), two = shot(3, "click"), held = shot(6, "move");
    ASSERT_FALSE(one.isNull());
    ASSERT_FALSE(two.isNull());
    ASSERT_FALSE(held.isNull());
    // The added item's cell changed; the drag shows its marker.
    EXPECT_NE(one, two);
    EXPECT_NE(held, shot(4, "press"));
}


// The grid's own drawing of a box that an image fills exactly gives what the icon drawing gives.
TEST(GridBoxes, DirectBoxesMatchTheIconDrawing)
{
    TBitmap b(40, 40, pf32bit);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            reinterpret_cast<uint32_t*>(b.ScanLine(y))[x] = uint32_t(x * 6) << 24 | uint32_t(y * 6) << 16 | uint32_t(x * y % 256) << 8 | 0x35;
    TIcon icon;
    icon.Images().AddBitmap(b, nullptr);
    TBitmap b24(40, 40, pf24bit);
    icon.Images().AddBitmapKeepDepth(b24, nullptr);
    for (TColor background : {TColor(0x333333), TColor(0x272727), TColor(0xFFFFFF)}) {
        TIconImage& image = *icon.Images()[0];
        QImage direct;
        ASSERT_TRUE(DrawBoxDirect(image, 40, 40, background, direct));
        TBitmap box(40, 40, pf24bit);
        DrawIconImageOnColor(box, 0, 0, 40, 40, image, background);
        EXPECT_EQ(direct, BitmapToQImage(box).convertToFormat(QImage::Format_RGB32)) << std::hex << background;
    }
    QImage none;
    EXPECT_FALSE(DrawBoxDirect(*icon.Images()[0], 48, 48, 0, none));
    EXPECT_FALSE(DrawBoxDirect(*icon.Images()[1], 40, 40, 0, none));
    EXPECT_TRUE(none.isNull());
}

} // namespace
} // namespace glint
