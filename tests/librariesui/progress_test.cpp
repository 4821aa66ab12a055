// The progress window of library scans and the scan bracket around it, offscreen with the real
// main window; and files added to library windows through open and "Add File(s)".
#include "libraries/librarywindow.h"
#include "appbase/appwindows.h"
#include "libraries/librarywindow_operations.h"
#include "libraries/librarywindow_add_window.h"
#include "libraries/scanprogress_window.h"

#include "iconformats/icon.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/iconimage.h"
#include "platform/exception.h"
#include "platform/bitmap.h"
#include "appbase/appexception.h"
#include "shell/mainwindow.h"
#include "shell/mainwindow_open.h"
#include "appbase/model/settings.h"
#include "dialogs/newimage_dialogs.h"
#include "support/GuiApp.h"
#include "support/Oracle.h"
#include "support/TempHome.h"
#include "LibraryWindowTest.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace glint {
namespace {

class ProgressWindow : public test::LibraryWindowTest {
protected:
    TLibraryWindow* NewLibrary(bool cursors = false)
    {
        EXPECT_TRUE(main->CreateDocument(cursors ? QStringLiteral("aFileNewCursorLib") : QStringLiteral("aFileNewIconLib")));
        QCoreApplication::processEvents();
        return dynamic_cast<TLibraryWindow*>(main->ActiveChild.data());
    }
    QWidget* MainBar() const
    {
        for (QWidget* w : main->findChildren<QWidget*>(QStringLiteral("pnBar")))
            if (!dynamic_cast<TLibraryWindow*>(w->parentWidget()))
                return w;
        return nullptr;
    }
    QString Path(const QString& name) const { return dir_.filePath(name); }

    QTemporaryDir dir_;
};

TEST_F(ProgressWindow, DoubleSkipWithinOneSecondByAnUnsignedDifference)
{
    TScanProgressWindow& p = CreateProgressWindow(main->KeptWindows());
    uint32_t now = 0;
    p.TickCount = [&] { return now; };
    struct Case {
        uint32_t first, second;
        bool doubleSkip;
    } cases[] = {{5000, 5800, true}, {5000, 6200, false}, {5000, 6000, true}, {0xFFFFFE00u, 0x00000100u, true}};
    for (const Case& c : cases) {
        now = c.first;
        p.btSkip->click();
        now = c.second;
        p.SkipFlag = false;
        p.btSkip->click();
        EXPECT_TRUE(p.SkipFlag);
        EXPECT_EQ(p.DoubleSkip, c.doubleSkip) << c.first << " " << c.second;
        EXPECT_EQ(p.LastSkipTime, c.second);
        now = c.second + 5000; // the next case starts far from this one
        p.btSkip->click();
    }
    FreeProgressWindow(main->KeptWindows());
    EXPECT_FALSE(main->KeptWindows().Progress);
}

TEST_F(ProgressWindow, EscPressesStopHideMinimisesSkipMovesPause)
{
    TLibraryWindow* lib = NewLibrary();
    ASSERT_TRUE(lib);
    lib->Operations().StartScan();
    ASSERT_TRUE(main->KeptWindows().Progress);
    TScanProgressWindow& p = *main->KeptWindows().Progress;
    EXPECT_TRUE(p.isVisible());
    // In front of the main window only: on top of every window it hid the questions asked meanwhile.
    EXPECT_FALSE(p.windowFlags() & Qt::WindowStaysOnTopHint);
    ASSERT_TRUE(p.windowHandle());
    EXPECT_EQ(p.windowHandle()->transientParent(), main->windowHandle());
    EXPECT_EQ(p.windowTitle(), QStringLiteral("Extracting Icons..."));
    EXPECT_FALSE(p.btSkip->isVisible());
    EXPECT_TRUE(p.cbPause->isVisible());
    EXPECT_EQ(p.cbPause->pos(), QPoint(287, 53));
    // Activated first: activation clears the flags.
    p.activateWindow();
    // The window itself has the focus: its owner, the main window, counts as active as well and
    // would take the key for its own Esc command.
    EXPECT_TRUE(QTest::qWaitFor([&p] { return QApplication::activeWindow() == &p; }, 60000));
    QTest::keyClick(&p, Qt::Key_Escape);
    EXPECT_TRUE(p.StopFlag);
    EXPECT_TRUE(p.isVisible());
    // Activation clears the stop and double-skip flags.
    p.DoubleSkip = true;
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&p, &activate);
    EXPECT_FALSE(p.StopFlag);
    EXPECT_FALSE(p.DoubleSkip);
    p.ShowSkip();
    EXPECT_TRUE(p.btSkip->isVisible());
    EXPECT_EQ(p.cbPause->x(), 279 - p.cbPause->width() - 8);
    QTest::mouseClick(p.btHide, Qt::LeftButton);
    EXPECT_TRUE(main->windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(main->KeptWindows().Progress); // the scan goes on
    lib->FinishScan();
    EXPECT_FALSE(main->KeptWindows().Progress);
    EXPECT_FALSE(lib->Operations().Busy());
}

TEST_F(ProgressWindow, ErrorEscapingAScanLeavesNoWindowAndBothToolbarsEnabled)
{
    TLibraryWindow* lib = NewLibrary();
    ASSERT_TRUE(lib && MainBar());
    Guard([&] {
        lib->Operations().StartScan();
        EXPECT_FALSE(MainBar()->isEnabled());
        EXPECT_FALSE(lib->pnBar->isEnabled());
        EXPECT_TRUE(lib->Operations().Busy());
        throw Exception(QStringLiteral("broken"));
    })();
    EXPECT_EQ(errors, QStringList{"broken"});
    EXPECT_FALSE(main->KeptWindows().Progress);
    EXPECT_TRUE(MainBar()->isEnabled());
    EXPECT_TRUE(lib->pnBar->isEnabled());
    EXPECT_FALSE(lib->Operations().Busy());
    // The scope form ends its scan on the way out as well.
    Guard([&] {
        TLibraryWindow::TScan scan(*lib);
        EXPECT_TRUE(main->KeptWindows().Progress);
        throw Exception(QStringLiteral("again"));
    })();
    EXPECT_FALSE(main->KeptWindows().Progress);
    EXPECT_TRUE(MainBar()->isEnabled());
    EXPECT_FALSE(lib->Operations().Busy());
}

TEST_F(ProgressWindow, ScanEndingInAnotherWindowLeavesTheWindowInPlace)
{
    TLibraryWindow* first = NewLibrary();
    TLibraryWindow* second = NewLibrary(true);
    ASSERT_TRUE(first && second && first != second);
    first->Operations().StartScan();
    QPointer<TScanProgressWindow> window = main->KeptWindows().Progress;
    ASSERT_TRUE(window);
    second->Operations().StartScan();
    EXPECT_EQ(main->KeptWindows().Progress, window);
    EXPECT_EQ(ProgressWindowHolders(), 2);
    second->FinishScan();
    EXPECT_TRUE(window);
    EXPECT_EQ(main->KeptWindows().Progress, window);
    EXPECT_FALSE(MainBar()->isEnabled());
    EXPECT_TRUE(second->pnBar->isEnabled());
    // The second window's error handler pass ends nothing of the first's.
    second->FinishScan();
    EXPECT_TRUE(window);
    first->FinishScan();
    EXPECT_FALSE(window);
    EXPECT_TRUE(MainBar()->isEnabled());
    EXPECT_EQ(ProgressWindowHolders(), 0);
}

TEST_F(ProgressWindow, ClosedWindowReleasesItsHold)
{
    TLibraryWindow* first = NewLibrary();
    TLibraryWindow* second = NewLibrary();
    first->Operations().StartScan();
    second->Operations().StartScan();
    delete second;
    EXPECT_EQ(ProgressWindowHolders(), 1);
    EXPECT_TRUE(main->KeptWindows().Progress);
    first->FinishScan();
    EXPECT_FALSE(main->KeptWindows().Progress);
}

// An ICO of one 16 x 16 image and a zip holding it twice, as a.ico and sub/b.ico.
void WriteFixtures(const QString& dir)
{
    TIcon icon;
    TBitmap b(16, 16, pf32bit);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            reinterpret_cast<uint32_t*>(b.ScanLine(y))[x] = 0xFF3366CC;
    icon.Images().AddBitmap(b, nullptr);
    icon.SaveToFile(dir + "/one.ico");
    ASSERT_TRUE(test::RunOracle(QStringLiteral("/usr/bin/python3"),
                                {QStringLiteral("-c"),
                                 QStringLiteral("import sys, zipfile\n"
                                                "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
                                                "z.write(sys.argv[2], 'a.ico'); z.write(sys.argv[2], 'sub/b.ico')\n"),
                                 dir + "/pack.zip", dir + "/one.ico"},
                                "python3"));
    ASSERT_TRUE(test::RunOracle(QStringLiteral("convert-im6.q16"),
                                {"-size", "2000x1500", "xc:navy", "PNG32:" + dir + "/big.png"}, "imagemagick"));
}

TEST_F(ProgressWindow, OpenAndAddFilesGoThroughTheAddRoutines)
{
    WriteFixtures(dir_.path());
    // Opening a zip into a library: its entries become items named by their own names.
    auto* lib = dynamic_cast<TLibraryWindow*>(main->Opening().OpenDocument(Path("pack.zip")));
    QCoreApplication::processEvents();
    ASSERT_TRUE(lib);
    ASSERT_EQ(lib->Items().Count(), 2);
    EXPECT_EQ(lib->Items().Name(1), QStringLiteral("b"));
    EXPECT_EQ(lib->Sources.SourceName(1), Path("pack.zip") + "/sub/b.ico");
    EXPECT_FALSE(lib->GetModified());
    EXPECT_FALSE(lib->Operations().Busy());
    // Add File(s): a picture above 1024 px asks for a size; an empty file is listed once.
    test::WriteWholeFile(Path("empty.bin"), {});
    int asked = 0;
    lib->DialogRunner = [&](QDialog& d) {
        ++asked;
        d.show();
        d.done(QDialog::Accepted);
        return d.result();
    };
    QStringList listed;
    lib->Files().AddFilesList({Path("big.png"), Path("empty.bin"), Path("one.ico")}, listed);
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(lib->Items().Count(), 4) << listed.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lib->Items().Name(2), QStringLiteral("big"));
    const TIconImage& resized = *lib->Items().GetIcon(2)->Images()[0];
    EXPECT_LT(resized.GetWidth(), 1024);
    EXPECT_EQ(resized.GetWidth(), resized.GetHeight());
    EXPECT_EQ(lib->Items().Name(3), QStringLiteral("one"));
    EXPECT_EQ(listed, QStringList{"Can't found image in file: " + Path("empty.bin")});
    EXPECT_TRUE(lib->GetModified());
    EXPECT_FALSE(lib->Operations().Busy());
    EXPECT_EQ(lib->Sources.SourceName(3), Path("one.ico"));
}

} // namespace
} // namespace glint
