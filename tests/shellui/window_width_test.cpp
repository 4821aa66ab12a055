// The main window keeps the width the user gave it when a library window opens: the library's
// local toolbar wraps its buttons into rows instead of widening the window, also while a scan
// shows its Stop button; a long library item name in the status bar does not widen it either.
#include "appbase/model/settings.h"
#include "libraries/librarywindow.h"
#include "shellui/MainWindowTest.h"

#include "iconformats/iconlibrary.h"
#include "libraries/librarygrid.h"
#include "shell/mainwindow_open.h"
#include "support/SolidIcon.h"

#include <QAction>
#include <QLabel>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace glint {
namespace {

using LibraryBarWidth = test::MainWindowTest;

// Every shown button of the bar lies inside the bar, and the bar inside the main window.
void ExpectInside(QWidget* bar, QWidget* main)
{
    const QRect inMain(bar->mapTo(main, QPoint(0, 0)), bar->size());
    EXPECT_LE(inMain.right(), main->width() - 1);
    int shown = 0;
    for (QToolButton* b : bar->findChildren<QToolButton*>()) {
        if (b->isHidden())
            continue;
        ++shown;
        EXPECT_TRUE(bar->rect().contains(b->geometry())) << b->objectName().toStdString() << " outside the bar";
    }
    EXPECT_GT(shown, 10);
}

TEST_F(LibraryBarWidth, OpeningALibraryKeepsTheMainWindowsWidth)
{
    RegisterLibraries(services.Makers, services.Commands, test::AppSettings());
    main->resize(900, 640);
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
    for (const char* command : {"aFileNewIconLib", "aFileNewCursorLib"}) {
        main->Action(QLatin1String(command))->trigger();
        QCoreApplication::processEvents();
        ASSERT_NE(main->ActiveChild, nullptr) << command;
        auto* bar = main->ActiveChild->findChild<QWidget*>(QStringLiteral("pnBar"));
        ASSERT_NE(bar, nullptr);
        ASSERT_TRUE(bar->isVisible());
        EXPECT_EQ(main->width(), 900) << command;
        EXPECT_GE(bar->height(), 2 * 22) << "the buttons wrap onto a second row";
        ExpectInside(bar, main.get());
        // A scan shows Stop as well.
        auto* stop = bar->findChild<QToolButton*>(QStringLiteral("btStop"));
        ASSERT_NE(stop, nullptr);
        stop->show();
        QCoreApplication::processEvents();
        EXPECT_EQ(main->width(), 900) << command;
        ExpectInside(bar, main.get());
        stop->hide();
    }
    // A wider window takes the buttons back into fewer rows.
    auto* bar = main->ActiveChild->findChild<QWidget*>(QStringLiteral("pnBar"));
    const int narrow = bar->height();
    main->resize(2400, 640);
    QCoreApplication::processEvents();
    EXPECT_LT(bar->height(), narrow);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// A library item with a very long name: clicking it shows the name in the status bar, which
// cuts it instead of widening the main window past the screen, click after click.
TEST_F(LibraryBarWidth, ALongItemNameInTheStatusBarKeepsTheWindowOnTheScreen)
{
    RegisterLibraries(services.Makers, services.Commands, test::AppSettings());
    QTemporaryDir dir;
    const QString long1 = QString(300, QLatin1Char('W')), long2 = QStringLiteral("Long ") + QString(295, QLatin1Char('M'));
    TIconLibrary icl;
    icl.Icons.AddIcon(long1, test::SolidIcon({32}, 0xFF808080u));
    icl.Icons.AddIcon(long2, test::SolidIcon({32}, 0xFF2040C0u));
    const QString path = dir.filePath(QStringLiteral("long.icl"));
    icl.Write32BitFile(path);
    const QRect screen = main->screen()->availableGeometry();
    const int width = std::min(700, screen.width() - 40);
    main->resize(width, 500);
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
    auto* lib = dynamic_cast<TLibraryWindow*>(main->Opening().OpenDocument(path));
    ASSERT_TRUE(lib);
    QCoreApplication::processEvents();
    TLibraryGrid& grid = lib->Grid();
    ASSERT_EQ(grid.Items().Count(), 2);
    for (int click = 0; click < 4; ++click) {
        SCOPED_TRACE(click);
        const int item = click % 2;
        const TPoint o = grid.Geometry.CellOrigin(item);
        const QPoint at =
            grid.FromContent(QPoint(o.X + grid.Geometry.ImageRect.Left + 3, o.Y + grid.Geometry.ImageRect.Top + 3));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QCoreApplication::processEvents();
        EXPECT_TRUE(main->StatusPanel(0)->text().endsWith(item == 0 ? long1 : long2)) << "the name is not shown";
        EXPECT_EQ(main->width(), width);
        EXPECT_LE(main->width(), screen.width());
        // Every panel, the last one too, lies inside the window.
        for (int i = 0; i < 7; ++i) {
            QLabel* panel = main->StatusPanel(i);
            const QPoint left = panel->mapTo(main.get(), QPoint(0, 0));
            EXPECT_LE(left.x() + panel->width(), main->width()) << "panel " << i;
        }
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// The last of 4000 library items selected: the status bar shows "4000 of 4000" whole, its panel
// widening to the value rather than cutting a digit off.
TEST_F(LibraryBarWidth, TheItemCountPanelShowsItsValueWhole)
{
    RegisterLibraries(services.Makers, services.Commands, test::AppSettings());
    QTemporaryDir dir;
    TIconLibrary icl;
    for (int i = 0; i < 4000; ++i)
        icl.Icons.AddIcon(QStringLiteral("I%1").arg(i), test::SolidIcon({16}, 0xFF808080u));
    const QString path = dir.filePath(QStringLiteral("many.icl"));
    ASSERT_TRUE(icl.Write32BitFile(path));
    main->resize(900, 500);
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
    auto* lib = dynamic_cast<TLibraryWindow*>(main->Opening().OpenDocument(path));
    ASSERT_TRUE(lib);
    QCoreApplication::processEvents();
    ASSERT_EQ(lib->ItemCount(), 4000);
    // The last item selected, as an add leaves it.
    lib->SelectLastItem();
    QCoreApplication::processEvents();
    QLabel* panel = main->StatusPanel(2);
    ASSERT_EQ(panel->text(), QStringLiteral("4000 of 4000"));
    // What a label of the panel's frame and font needs to show the text.
    QLabel whole(panel->text());
    whole.setFont(panel->font());
    whole.setFrameShape(panel->frameShape());
    whole.setFrameShadow(panel->frameShadow());
    EXPECT_GE(panel->width(), whole.sizeHint().width());
    const QPoint left = panel->mapTo(main.get(), QPoint(0, 0));
    EXPECT_LE(left.x() + panel->width(), main->width());
    EXPECT_EQ(main->width(), 900);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace glint
