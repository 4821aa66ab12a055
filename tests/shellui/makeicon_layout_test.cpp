// The make-icon windows as File > Make Icon from Image opens them, on a 1600 x 1000 screen at the
// scales users set (Qt's xcb platform on an Xvfb server of their own): each window fits the
// screen, no control lies over another or reaches out of its box, and every caption shows whole.
#include "dialogs/iconadjusting.h"
#include "dialogs/uniteimages_dialog.h"

#include "iconformats/icon.h"
#include "appbase/commondialogs.h"
#include "appbase/documentwindow.h"
#include "appbase/model/settings.h"
#include "dialogs/iconfiledialogs.h"
#include "shell/mainwindow.h"
#include "shellui/recording.h"
#include "support/SquarePng.h"
#include "support/GuiApp.h"
#include "support/MainModule.h"
#include "support/ProgramSettings.h"
#include "support/TempHome.h"
#include "support/X11Run.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLayout>
#include <QPainter>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace glint {
namespace {

bool InLayout(const QLayout* layout, const QWidget* w)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == w || (item->layout() && InLayout(item->layout(), w)))
            return true;
    }
    return false;
}

QString Name(const QWidget* w)
{
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

QString Rect(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// What a user sees wrong in a laid-out window: a window beyond the screen, a control over a
// sibling, one reaching out of its box, one smaller than its caption or contents need.
QStringList LayoutFaults(QWidget& window)
{
    QStringList faults;
    const QRect screen = window.screen()->availableGeometry();
    if (!screen.contains(window.frameGeometry()))
        faults << QStringLiteral("window %1 beyond the screen %2").arg(Rect(window.frameGeometry()), Rect(screen));
    std::vector<QWidget*> laid;
    for (QWidget* w : window.findChildren<QWidget*>()) {
        QWidget* parent = w->parentWidget();
        if (w->isWindow() || !w->isVisibleTo(&window) || !parent->layout() || !InLayout(parent->layout(), w))
            continue;
        laid.push_back(w);
        if (!parent->rect().contains(w->geometry()))
            faults << QStringLiteral("%1 %2 out of %3 %4").arg(Name(w), Rect(w->geometry()), Name(parent), Rect(parent->rect()));
        QSize needed = w->minimumSizeHint().expandedTo(w->minimumSize());
        // A caption needs its whole text.
        if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w))
            needed = needed.expandedTo(w->sizeHint());
        if (w->width() < needed.width() || w->height() < needed.height())
            faults << QStringLiteral("%1 %2 below %3x%4").arg(Name(w), Rect(w->geometry())).arg(needed.width()).arg(needed.height());
    }
    for (size_t i = 0; i < laid.size(); ++i)
        for (size_t j = i + 1; j < laid.size(); ++j)
            if (laid[i]->parentWidget() == laid[j]->parentWidget() && laid[i]->geometry().intersects(laid[j]->geometry()))
                faults << QStringLiteral("%1 %2 over %3 %4")
                              .arg(Name(laid[i]), Rect(laid[i]->geometry()), Name(laid[j]), Rect(laid[j]->geometry()));
    return faults;
}

using test::SquarePng;

// Chooses the pictures in the program's open dialog, runs File > Make Icon from Image in a shown
// main window and checks the window it opens once shown on the screen.
void CheckMakeIconWindow(const QStringList& pictures)
{
    test::EnsureGuiApp();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    test::TempHome home;
    ResetConfigFileName();
    QTemporaryDir dir;
    QStringList names;
    for (const QString& picture : pictures) {
        SquarePng(dir, picture, 64);
        names << QLatin1Char('"') + picture + QLatin1Char('"');
    }
    QStringList log;
    TProgramServices services;
    services.Makers.IconFromImage = [&](const QString&, const TIcon&) -> TDocumentWindow* {
        return new test::TRecordingDocument(TDocumentKind::Icon, QStringLiteral("made"), &log);
    };
    TMainWindow main(services, test::AppSettings());
    main.WelcomeRunner = [](QDialog&) { return int(QDialog::Rejected); };
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main, 60000));
    bool shown = false;
    main.DialogRunner = [&](QDialog& d) {
        d.show();
        shown = QTest::qWaitForWindowExposed(&d, 60000);
        QCoreApplication::processEvents();
        const QStringList faults = LayoutFaults(d);
        EXPECT_TRUE(faults.isEmpty()) << Name(&d).toStdString() << " at " << Rect(d.geometry()).toStdString() << ":\n"
                                      << faults.join(QLatin1Char('\n')).toStdString();
        d.hide();
        return int(QDialog::Rejected);
    };
    test::MainModule()->OpenImageDialog->Runner = [&](QDialog& d) {
        auto& dialog = static_cast<QFileDialog&>(d);
        dialog.setDirectory(dir.path());
        dialog.selectFile(names.size() == 1 ? pictures.first() : names.join(QLatin1Char(' ')));
        return int(QDialog::Accepted);
    };
    main.findChild<QAction*>(QStringLiteral("aFileMakeIcon"))->trigger();
    test::MainModule()->OpenImageDialog->Runner = {};
    EXPECT_TRUE(shown);
    delete main.KeptWindows().IconAdjusting.data();
    ResetConfigFileName();
}

TEST(MakeIconLayout, FitsA1600x1000ScreenAtEachScale)
{
    if (!test::HaveProgram("Xvfb", "xvfb"))
        return;
    test::EnsureGuiApp();
    for (const char* scale : {"1", "1.5", "2"}) {
        SCOPED_TRACE(scale);
        test::RunDisabledCasesUnderXvfb("MakeIconLayoutX11", 2, QStringLiteral("1600x1000"),
                                        {QStringLiteral("QT_SCALE_FACTOR=") + QLatin1String(scale)});
    }
}

TEST(MakeIconLayoutX11, DISABLED_AdjustingWindow)
{
    CheckMakeIconWindow({QStringLiteral("picture.png")});
}

TEST(MakeIconLayoutX11, DISABLED_UniteWindow)
{
    CheckMakeIconWindow({QStringLiteral("sunrise16.png"), QStringLiteral("sunrise32.png"),
                         QStringLiteral("sunrise256.png")});
}

} // namespace
} // namespace glint
