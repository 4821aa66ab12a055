// The main window keeps the width the user gave it when a library window opens: the library's
// local toolbar wraps its buttons into rows instead of widening the window, also while a scan
// shows its Stop button.
#include "libraries/ulib.h"
#include "shellui/MainWindowTest.h"

#include <QAction>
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
    RegisterLibraries();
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

} // namespace
} // namespace glint
