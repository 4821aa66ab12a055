// The main window on a 1600 x 1000 screen at the scales users set, under a window manager
// (openbox on an Xvfb server of its own, Qt's xcb platform): at a first start and with an icon
// editor, an animation editor and an icon library open as the user opens them, the window, frame
// and all, stays inside the screen's free area and asks no more than it; its status bar shows, and
// the lowest control of each editor column can be scrolled into sight on the screen.
#include "editors/EditorHarness.h"
#include "support/X11Run.h"

#include <QApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>

namespace glint {
namespace {

QString Rect(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QRect GlobalRect(const QWidget& w) { return QRect(w.mapToGlobal(QPoint(0, 0)), w.size()); }

QMargins Frame(const QWidget& window)
{
    const QRect frame = window.frameGeometry(), client = window.geometry();
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}

// The window once the window manager has framed it: its frame is known from then on.
void WaitFramed(QWidget& window)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 60000)) << window.windowTitle().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Frame(window).isNull(); }, 60000))
        << window.windowTitle().toStdString() << " never framed";
}

// What keeps a user from the window's parts: a frame beyond the screen's free area, a least size
// larger than the area leaves inside the frame.
QStringList PlaceFaults(const QWidget& window)
{
    QStringList faults;
    const QRect area = window.screen()->availableGeometry();
    // A frame of odd device pixels at a scale of 2 comes rounded to whole logical ones.
    if (!area.adjusted(-1, -1, 1, 1).contains(window.frameGeometry()))
        faults << QStringLiteral("frame %1 beyond the screen's %2").arg(Rect(window.frameGeometry()), Rect(area));
    const QSize room = area.size().shrunkBy(Frame(window));
    const QSize least = window.minimumSize().expandedTo(window.minimumSizeHint());
    if (least.width() > room.width() || least.height() > room.height())
        faults << QStringLiteral("asks at least %1x%2, the screen holds %3x%4")
                      .arg(least.width())
                      .arg(least.height())
                      .arg(room.width())
                      .arg(room.height());
    return faults;
}

// The status bar and, in an editor, the lowest control of each column scrolled into sight.
QStringList ReachFaults(TMainWindow& main)
{
    QStringList faults;
    const QRect area = main.screen()->availableGeometry();
    QStatusBar* bar = main.statusBar();
    if (!bar->isVisible() || !area.contains(GlobalRect(*bar)))
        faults << QStringLiteral("status bar at %1, screen %2").arg(Rect(GlobalRect(*bar)), Rect(area));
    for (const char* name : {"sbTool", "sbPalette"}) {
        auto* column = main.ActiveChild ? main.ActiveChild->findChild<QScrollArea*>(QLatin1String(name)) : nullptr;
        if (!column)
            continue;
        QWidget* lowest = nullptr;
        for (QWidget* w : column->widget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w->isVisibleTo(column->widget()) && (!lowest || w->geometry().bottom() > lowest->geometry().bottom()))
                lowest = w;
        if (!lowest)
            continue;
        // Scrolled to its end, the column shows the control's end: as far as the control needs
        // (the palette panel reaches below what it draws).
        column->verticalScrollBar()->setValue(column->verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
        const int needed = lowest->minimumHeight() > 0 ? std::min(lowest->height(), lowest->minimumHeight())
                                                       : lowest->height();
        const int end = lowest->mapToGlobal(QPoint(0, needed)).y();
        const QRect view = GlobalRect(*column->viewport());
        if (!area.contains(view) || end > view.bottom() + 1)
            faults << QStringLiteral("%1's %2 ends at %3 out of sight (column %4, screen %5)")
                          .arg(QLatin1String(name), lowest->objectName())
                          .arg(end)
                          .arg(Rect(view), Rect(area));
    }
    return faults;
}

void ExpectFits(TMainWindow& main, const char* step)
{
    const QStringList faults = PlaceFaults(main) + ReachFaults(main);
    EXPECT_TRUE(faults.isEmpty()) << step << ":\n" << faults.join(QLatin1Char('\n')).toStdString();
}

// Answers the modal window the next step opens with Return, as the user does, once it stands
// framed on the screen; where it stands is checked first.
class TReturnAnswer : public QObject {
public:
    TReturnAnswer()
    {
        timer_.setInterval(20);
        connect(&timer_, &QTimer::timeout, this, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->windowHandle() || !modal->windowHandle()->isExposed() || Frame(*modal).isNull())
                return;
            timer_.stop();
            faults = PlaceFaults(*modal);
            title = modal->windowTitle();
            QTest::keyClick(modal->focusWidget() ? modal->focusWidget() : modal, Qt::Key_Return);
        });
        timer_.start();
    }
    QString title;
    QStringList faults;

private:
    QTimer timer_;
};

TEST(ScreenFit, MainWindowFitsA1600x1000ScreenAtEachScale)
{
    if (!test::HaveProgram("Xvfb", "xvfb") || !test::HaveProgram("openbox", "openbox") ||
        !test::HaveProgram("xprop", "x11-utils"))
        return;
    test::EnsureGuiApp();
    for (const char* scale : {"1", "1.5", "2"}) {
        SCOPED_TRACE(scale);
        test::RunDisabledCasesUnderXvfb("ScreenFitX11", 1, QStringLiteral("1600x1000"),
                                        {QStringLiteral("QT_SCALE_FACTOR=") + QLatin1String(scale)}, true);
    }
}

TEST(ScreenFitX11, DISABLED_FirstStartAndDocuments)
{
    test::EnsureGuiApp();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    test::EditorsHome home;
    // Made and shown as the program does at a first start: no settings file, the designed size.
    TMainWindow main(home.services, test::AppSettings());
    main.WelcomeRunner = [](QDialog&) { return int(QDialog::Rejected); };
    main.show();
    WaitFramed(main);
    QApplication::setActiveWindow(&main);
    QCoreApplication::processEvents();
    ExpectFits(main, "first start");

    auto newDocument = [&](const char* step, const std::function<void()>& pick, bool asks) {
        const int before = main.GetDocumentCount();
        std::unique_ptr<TReturnAnswer> answer(asks ? new TReturnAnswer : nullptr);
        pick();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        ASSERT_EQ(main.GetDocumentCount(), before + 1) << step;
        if (answer) {
            EXPECT_TRUE(answer->faults.isEmpty()) << step << ", window " << answer->title.toStdString() << ":\n"
                                                  << answer->faults.join(QLatin1Char('\n')).toStdString();
        }
        ExpectFits(main, step);
    };
    auto keys = [&](Qt::Key key) {
        return [&main, key] { QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &main, key, Qt::ControlModifier); };
    };
    newDocument("an icon editor (Ctrl+N, Return)", keys(Qt::Key_N), true);
    newDocument("an animation editor (File > New Animation..., Return)",
                [&] { main.Action(QStringLiteral("aFileNewAni"))->trigger(); }, true);
    newDocument("an icon library (Ctrl+L)", keys(Qt::Key_L), false);
    for (int i = 0; i < main.GetDocumentCount(); ++i)
        main.GetDocument(i)->SetModified(false);
}

} // namespace
} // namespace glint
