// The Customize Windows Icons window offscreen, over a key store and a fake Windows folder.
#include "appbase/appexception.h"
#include "support/Golden.h"
#include "support/GuiApp.h"
#include "support/Oracle.h"
#include "support/TempHome.h"
#include "support/WindowManagerFence.h"
#include "support/X11Run.h"
#include "dialogs/iconfiledialogs.h"
#include "wincustom/customizeicons.h"

#include "ui_fmCIcons.h"

#include <QDir>
#include <QAction>
#include <QTimer>
#include "appbase/documentwindow.h"
#include "shell/mainwindow.h"
#include "appbase/model/settings.h"
#include <QFileDialog>
#include "platform/inifile.h"
#include "platform/userfolder.h"
#include "support/ProgramSettings.h"
#include <QImage>
#include <QFile>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QWindow>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

using namespace glint;
using namespace glint::test;

namespace {

// Replaces the folders and the Windows version, 6.0 unless a test says otherwise. The version
// fields are read on each call, so the desktop list test can change them between two windows that
// share this object.
class FakeServices : public TWinServices {
public:
    QString root;
    int major = 6, minor = 0;
    int MajorVersion() const override { return major; }
    int MinorVersion() const override { return minor; }
    QString WindowsFolder() const override { return root + QStringLiteral("/Windows/"); }
    QString SystemFolder() const override { return root + QStringLiteral("/Windows/System32/"); }
    QString UserFolder() const override { return root + QStringLiteral("/user/"); }
};

// Offers two ways to a window. Most tests build the dialog directly over store and config; those
// about the menu command, the window's size or its keyboard handling go through RunFromMainWindow,
// which uses the per-user files of the temporary home instead.
class CIconsWindow : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureGuiApp();
        services.root = home.Path();
        QDir().mkpath(services.SystemFolder());
        QDir().mkpath(services.UserFolder());
        // The shell's module only has to exist for its rows to be listed.
        WriteWholeFile(services.SystemFolder() + QStringLiteral("shell32.dll"), "MZ");
        store = services.UserFolder() + QStringLiteral("registry.reg");
        // Holds just the icon size. Icon spacings are absent, and the first test expects 75 for
        // them; the missing Shell Icons key lets tests see when it is first written.
        WriteWholeFile(store, "REGEDIT4\n\n[HKEY_CURRENT_USER\\Control Panel\\Desktop\\WindowMetrics]\n"
                              "\"Shell Icon Size\"=\"32\"\n");
        config = home.Path() + QStringLiteral("/config.ini");
        // Failures are collected and not shown, so no message box can block a test, and most tests
        // end by checking that the list is empty.
        SetExceptionHandler([this](const QString& m) { errors << m; });
    }
    // Clears the handler while the fixture it captured still exists.
    void TearDown() override { SetExceptionHandler({}); }
    // Reads through a registry object of its own, independent of the window, so the result
    // reflects the file. A test can tell "<no key>" from a value that was stored.
    QString ShellIcon(const QString& n) {
        TRegistry reg(store);
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        if (!reg.OpenKeyReadOnly(QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Icons")))
            return QStringLiteral("<no key>");
        return reg.ReadString(n);
    }
    // Selects the first item of the Drives tab ("Floppy Drive 5.25", shell icon 5).
    void SelectDrive(TCustomizeIconsDialog& w) {
        // Both steps are needed: SelectedItem is read right after them and has to name an item of
        // this tab. A failed assertion leaves this helper alone, and the calling test goes on.
        w.Form()->pc->setCurrentWidget(w.Form()->tsDrives);
        w.Form()->lvDrives->setCurrentRow(0);
        ASSERT_EQ(w.SelectedItem()->Caption, QStringLiteral("Floppy Drive 5.25"));
    }
    // View > Customize Windows in a shown main window, over the per-user key store: steps run on
    // the window it opens (null when none opened), which is cancelled after them if still open;
    // after runs once the command has returned.
    void RunFromMainWindow(const std::function<void(TMainWindow&, TCustomizeIconsDialog*)>& steps,
                           const std::function<void(TMainWindow&)>& after = {}) {
        // Makes the settings file name be worked out again, so the main window uses this test's
        // home and not a name remembered from an earlier test.
        ResetConfigFileName();
        TProgramServices program;
        // The tool is registered before the main window is built over the same program services;
        // the menu command is then expected to be enabled.
        RegisterCustomizeWindowsIcons(program.WindowsIconTool);
        TMainWindow main(program, test::AppSettings());
        // Answers the welcome dialog at once, since a modal dialog here would keep the test
        // waiting for a user.
        main.WelcomeRunner = [](QDialog&) { return int(QDialog::Rejected); };
        main.show();
        QAction* command = main.Action(QStringLiteral("mnCustomizeWin"));
        ASSERT_NE(command, nullptr);
        ASSERT_TRUE(command->isEnabled());
        // Queued before the trigger because trigger does not return while the modal tool is open.
        // The timer fires inside the tool's own event loop, and that is where steps run. The
        // captured references stay valid, as this function is still waiting in trigger.
        QTimer::singleShot(0, [&] {
            // Null if no modal window is active or if it is of another type; steps must be ready
            // for that.
            auto* tool = qobject_cast<TCustomizeIconsDialog*>(QApplication::activeModalWidget());
            steps(main, tool);
            // Closing the tool ends its event loop and lets trigger return. Steps that already
            // closed the window are left alone.
            if (tool && tool->isVisible()) QTest::mouseClick(tool->Form()->btCancel, Qt::LeftButton);
        });
        command->trigger();
        // Here the tool has finished but the main window still exists, so its restored state can
        // be checked.
        if (after) after(main);
    }
    TempHome home;
    FakeServices services;
    QString store, config;
    QStringList errors;
};

TEST_F(CIconsWindow, OpensWithNothingPendingAndCountsTheStart) {
    // Kept as raw bytes, so the comparison at the end catches a needless rewrite as well as a
    // changed value.
    const QByteArray before = ReadWholeFile(store);
    {
        TCustomizeIconsDialog w(services, store, config);
        EXPECT_FALSE(w.Form()->btApply->isEnabled());
        EXPECT_TRUE(w.Form()->rbSize32->isChecked());
        EXPECT_EQ(w.Form()->edIconSpaceH->value(), 75);
        EXPECT_TRUE(w.Form()->pnIconCommands->isVisibleTo(&w));
        EXPECT_EQ(w.Form()->pc->currentWidget(), w.Form()->tsDesktop);
        // OK with nothing pending still closes the window as accepted, and must do so without
        // touching the store.
        QTest::mouseClick(w.Form()->btOk, Qt::LeftButton);
        EXPECT_EQ(w.result(), QDialog::Accepted);
    }
    EXPECT_EQ(ReadWholeFile(store), before);
    // The start counter goes to the config file, apart from the store, which is why the store can
    // stay identical.
    EXPECT_TRUE(ReadWholeFile(config).contains("CountStart=1"));
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(CIconsWindow, ChangeAndApplyWriteTheStore) {
    TCustomizeIconsDialog w(services, store, config);
    SelectDrive(w);
    QString askedFile;
    int askedIndex = -2;
    // Takes the place of the icon dialog: it notes the icon offered to the user, then answers with
    // another. The pair /icons/floppy.ico and 0 is stored as "/icons/floppy.ico,0".
    w.SelectIcon = [&](QString& file, int& index) {
        askedFile = file;
        askedIndex = index;
        file = QStringLiteral("/icons/floppy.ico");
        index = 0;
        return true;
    };
    QTest::mouseClick(w.Form()->btChangeIcon, Qt::LeftButton);
    // A row without a stored icon offers its default, here icon 5 of the shell's module.
    EXPECT_EQ(askedFile, services.SystemFolder() + QStringLiteral("shell32.dll"));
    EXPECT_EQ(askedIndex, 5);
    EXPECT_TRUE(w.Form()->btApply->isEnabled());
    // Nothing reaches the store before Apply, even though the button is already enabled.
    EXPECT_EQ(ShellIcon(QStringLiteral("5")), QStringLiteral("<no key>"));
    QTest::mouseClick(w.Form()->btApply, Qt::LeftButton);
    EXPECT_EQ(ShellIcon(QStringLiteral("5")), QStringLiteral("/icons/floppy.ico,0"));
    // After a successful Apply nothing is pending any more, so the button goes grey again.
    EXPECT_FALSE(w.Form()->btApply->isEnabled());
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(CIconsWindow, F5DropsPendingAndCancelWritesNothing) {
    const QByteArray before = ReadWholeFile(store);
    TCustomizeIconsDialog w(services, store, config);
    SelectDrive(w);
    QTest::mouseClick(w.Form()->btDefaultIcon, Qt::LeftButton);
    // Restoring a default is itself a pending change, held as a marker in place of a location.
    EXPECT_EQ(w.SelectedItem()->NewLocation, DefaultMarker);
    QTest::keyClick(&w, Qt::Key_F5);
    // Selected anew, because the check needs the current item after F5 has reloaded the list.
    w.Form()->lvDrives->setCurrentRow(0);
    EXPECT_TRUE(w.SelectedItem()->NewLocation.isEmpty());
    // A fresh pending change after the reload, so that Cancel has something to discard.
    w.Form()->rbSize48->click();
    EXPECT_TRUE(w.Form()->btApply->isEnabled());
    QTest::mouseClick(w.Form()->btCancel, Qt::LeftButton);
    EXPECT_EQ(w.result(), QDialog::Rejected);
    EXPECT_EQ(ReadWholeFile(store), before);
}

TEST_F(CIconsWindow, RestoreAllDefaultsTheActiveTabOnly) {
    TCustomizeIconsDialog w(services, store, config);
    w.Form()->lvDeskTop->setCurrentRow(0);
    // The item is remembered by pointer while other tabs are used, so its pending change can be
    // checked at the end without going back to its tab.
    TCustomIconFileInfo* desktop = w.SelectedItem();
    ASSERT_TRUE(desktop);
    w.SelectIcon = [](QString& file, int& index) {
        file = QStringLiteral("/d.ico");
        index = 0;
        return true;
    };
    // Puts a pending change on the Desktop tab before the restore; if the restore reached beyond
    // the active tab, this location would be replaced by the marker.
    QTest::mouseClick(w.Form()->btChangeIcon, Qt::LeftButton);
    SelectDrive(w);
    QTest::mouseClick(w.Form()->btRestoreAllIcons, Qt::LeftButton);
    QListWidget* drives = w.Form()->lvDrives;
    // With a single row the loop could not tell restoring all icons from restoring the selected
    // one.
    ASSERT_GT(drives->count(), 1);
    for (int row = 0; row < drives->count(); ++row) {
        drives->setCurrentRow(row);
        EXPECT_EQ(w.SelectedItem()->NewLocation, DefaultMarker) << row;
    }
    // The Desktop change is still the chosen one, and the Misc tab, which had no change, still has
    // none.
    EXPECT_EQ(desktop->NewLocation, QStringLiteral("/d.ico,0"));
    w.Form()->pc->setCurrentWidget(w.Form()->tsMiscIcons);
    w.Form()->lvMiscIcons->setCurrentRow(0);
    EXPECT_TRUE(w.SelectedItem()->NewLocation.isEmpty());
    EXPECT_TRUE(w.Form()->btApply->isEnabled());
}

TEST_F(CIconsWindow, SettingsTabAndOtherTabsHideTheIconCommands) {
    TCustomizeIconsDialog w(services, store, config);
    w.Form()->pc->setCurrentWidget(w.Form()->tsParams);
    EXPECT_FALSE(w.Form()->pnIconCommands->isVisibleTo(&w));
    // Rebuilding is switched off on this tab along with the hidden icon commands.
    EXPECT_FALSE(w.Form()->btRebuild->isEnabled());
    w.Form()->rbSize48->click();
    QTest::mouseClick(w.Form()->btOk, Qt::LeftButton);
    TRegistry reg(store);
    // Relies on the root a TRegistry starts with, HKEY_CURRENT_USER, under which the size is
    // stored.
    reg.OpenKeyReadOnly(QStringLiteral("Control Panel\\Desktop\\WindowMetrics"));
    EXPECT_EQ(reg.ReadString(QStringLiteral("Shell Icon Size")), QStringLiteral("48"));
}

TEST_F(CIconsWindow, FailedApplyKeepsTheWindowOpen) {
    TCustomizeIconsDialog w(services, store, config);
    SelectDrive(w);
    // Only the file is replaced. The index keeps the incoming 5, which is why the last check
    // expects "/icons/floppy.ico,5".
    w.SelectIcon = [](QString& file, int& index) {
        file = QStringLiteral("/icons/floppy.ico");
        return true;
    };
    QTest::mouseClick(w.Form()->btChangeIcon, Qt::LeftButton);
    // The store's folder becomes a plain file: every write fails.
    QDir(services.UserFolder()).removeRecursively();
    WriteWholeFile(home.Path() + QStringLiteral("/user"), "plain");
    // Shown explicitly, since a window that was never shown would fail the visibility check
    // whatever OK did.
    w.show();
    QTest::mouseClick(w.Form()->btOk, Qt::LeftButton);
    // One failed OK gives one message, not one for each value that could not be written.
    EXPECT_EQ(errors.size(), 1);
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.Form()->btApply->isEnabled());
    // The choice survives the failure, so the user can put things right and press OK again.
    EXPECT_EQ(w.SelectedItem()->NewLocation, QStringLiteral("/icons/floppy.ico,5"));
}

TEST_F(CIconsWindow, SaveAsAsksBeforeReplacingAnyFile) {
    const QString dir = home.Path();
    QImage picture(32, 32, QImage::Format_ARGB32);
    picture.fill(0xFF3366CC);
    picture.save(dir + QStringLiteral("/src.png"));
    ASSERT_TRUE(RunOracle(QStringLiteral("icotool"),
                          {QStringLiteral("-c"), QStringLiteral("-o"), dir + QStringLiteral("/src.ico"), dir + QStringLiteral("/src.png")},
                          "icoutils"));
    // The name says PNG while the contents written later are an icon, so the last part also shows
    // that the extension does not decide the format here.
    const QString target = dir + QStringLiteral("/picture.png");
    WriteWholeFile(target, "my picture");
    TCustomizeIconsDialog w(services, store, config);
    SelectDrive(w);
    w.SelectIcon = [&](QString& file, int& index) {
        file = dir + QStringLiteral("/src.ico");
        index = 0;
        return true;
    };
    QTest::mouseClick(w.Form()->btChangeIcon, Qt::LeftButton);
    // Drives the real save dialog without showing it. The cast relies on the window passing its
    // own file dialog type to this callback.
    w.SaveRunner = [&](QDialog& d) {
        auto& dialog = static_cast<TFileDialogBase&>(d);
        dialog.selectNameFilter(QStringLiteral("All files (*.*)"));
        dialog.selectFile(target);
        d.accept(); // through the dialog's close check
        return d.result();
    };
    bool answer = false;
    int asked = 0;
    // The question is shared by the whole program, so the standard one is saved here and put back
    // below; the replacement refers to local variables that end with this test.
    const auto standardQuestion = OverwriteQuestion;
    OverwriteQuestion = [&](const QString&) {
        ++asked;
        return answer;
    };
    QTest::mouseClick(w.Form()->btSaveIconAs, Qt::LeftButton);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(ReadWholeFile(target), QByteArray("my picture"));
    // The replaced question reads answer through a reference, so changing it here is enough for
    // the second click.
    answer = true;
    QTest::mouseClick(w.Form()->btSaveIconAs, Qt::LeftButton);
    EXPECT_EQ(asked, 2);
    // An icon file whatever the name, with the source's images.
    QByteArray listing;
    // icotool must be able to list the file, which plain PNG data or the old text would not allow.
    ASSERT_TRUE(RunOracle(QStringLiteral("icotool"), {QStringLiteral("-l"), target}, "icoutils", &listing));
    EXPECT_TRUE(listing.contains("--width=32 --height=32")) << listing.constData();
    OverwriteQuestion = standardQuestion;
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(CIconsWindow, IconSpacingsOutliveTheWindowForTheProgramsRun) {
    // The windows below write the settings file of this test's home: the next test finds its own.
    ResetConfigFileName();
    // Spacings live longer than any one services object, so a temporary one is enough to set them
    // back to 75. Being a destructor, this also runs if the test ends early.
    struct Restore {
        ~Restore()
        {
            TWinServices().SetIconMetrics(75, 75);
            ResetConfigFileName();
        }
    } restore;
    // Opened as the program opens it: each time with services of its own.
    ShowCustomizeWindowsIcons(nullptr, nullptr, [&](TCustomizeIconsDialog& w) {
        // The starting value of 75 shows that no earlier test left its spacing behind.
        w.Form()->pc->setCurrentWidget(w.Form()->tsParams);
        EXPECT_EQ(w.Form()->edIconSpaceH->value(), 75);
        w.Form()->edIconSpaceH->setValue(90);
        w.Form()->edIconSpaceV->setValue(110);
        QTest::mouseClick(w.Form()->btOk, Qt::LeftButton);
        EXPECT_EQ(w.result(), QDialog::Accepted);
    });
    ShowCustomizeWindowsIcons(nullptr, nullptr, [&](TCustomizeIconsDialog& w) {
        // A new window with new services shows 90 and 110, so the values cannot have been kept in
        // the first window or its services.
        EXPECT_EQ(w.Form()->edIconSpaceH->value(), 90);
        EXPECT_EQ(w.Form()->edIconSpaceV->value(), 110);
        // Cancel leaves them as they are.
        w.Form()->edIconSpaceH->setValue(120);
        QTest::mouseClick(w.Form()->btCancel, Qt::LeftButton);
    });
    // Shows 90 and not the 120 typed before Cancel, so the spacing is set by OK and not while
    // typing.
    ShowCustomizeWindowsIcons(nullptr, nullptr, [&](TCustomizeIconsDialog& w) { EXPECT_EQ(w.Form()->edIconSpaceH->value(), 90); });
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_F(CIconsWindow, MainWindowIsHiddenAndDisabledMeanwhile) {
    QWidget main;
    main.show();
    bool hiddenMeanwhile = false, disabledMeanwhile = false;
    // Both flags are taken inside the callback, the only time the tool is open; after the call the
    // main window is already back.
    ShowCustomizeWindowsIcons(&main, nullptr, [&](TCustomizeIconsDialog& w) {
        hiddenMeanwhile = !main.isVisible();
        disabledMeanwhile = !main.isEnabled();
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Customize Windows Icons"));
    });
    EXPECT_TRUE(hiddenMeanwhile);
    EXPECT_TRUE(disabledMeanwhile);
    EXPECT_TRUE(main.isVisible());
    EXPECT_TRUE(main.isEnabled());
}

// The Desktop list's images from fixture icons of every depth (masks, inverting pixels, alpha, a
// 48 x 32 picture), one row as listed here and one as on XP, where they are painted on the list's
// colour. Checked by eye and pinned.
TEST_F(CIconsWindow, DesktopListImagesMatchTheirGoldenImage) {
    // Pairs a desktop object's class id with the fixture icon it gets. Each pair becomes a
    // DefaultIcon key under the current user's classes, so the list loads these pictures instead
    // of the empty shell module.
    const char* classes[][2] = {{"21EC2020-3AEA-1069-A2DD-08002B30309D", "view-1bit"},
                                {"2227A280-3AEA-1069-A2DE-08002B30309D", "view-4bit"},
                                {"a4d92740-67cd-11cf-96f2-00aa00a11dd9", "view-8bit"},
                                {"992CFFA0-F557-101A-88EC-00DD010CCC48", "view-24bit"},
                                {"FBF23B42-E3F0-101B-8488-00AA003E56F8", "view-32bit"},
                                {"00020D76-0000-0000-C000-000000000046", "folder-32-8bit"}};
    const QString data = QStringLiteral(GLINT_TEST_DATA "/canvas/");
    // Replaces the store written by SetUp. Shell icon 34 gets the 48 x 32 picture, the one case
    // here that is not square.
    QByteArray reg = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\"
                     "Shell Icons]\n\"34\"=\"" + (data + QStringLiteral("folder-48x32-32bit.ico,0")).toUtf8() + "\"\n";
    for (const auto& c : classes)
        reg += "\n[HKEY_CURRENT_USER\\Software\\Classes\\CLSID\\{" + QByteArray(c[0]) + "}\\DefaultIcon]\n@=\"" +
               (data + QLatin1String(c[1]) + QStringLiteral(".ico,0")).toUtf8() + "\"\n";
    WriteWholeFile(store, reg);
    // Rows whose file is the fake shell32.dll (no icons) show blank images.
    const int columns = 12;
    // One cell of 32 x 32 for each list item: 12 columns make 384 pixels, and the two version rows
    // make 64.
    QImage strip(32 * columns, 64, QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    // Row 0 reports Windows 6.0 and row 1 reports 5.1. A new window is built for each, after the
    // version is set, because its list is filled while it is built.
    for (int row = 0; row < 2; ++row) {
        services.major = row ? 5 : 6;
        services.minor = row ? 1 : 0;
        TCustomizeIconsDialog w(services, store, config);
        QListWidget* list = w.Form()->lvDeskTop;
        // More items than columns would be painted outside the strip and go unchecked.
        ASSERT_LE(list->count(), columns);
        QPainter p(&strip);
        // Source mode copies alpha as it is. The default mode would blend with what lies below and
        // could hide a wrong alpha value.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        for (int i = 0; i < list->count(); ++i) {
            const QList<QSize> sizes = list->item(i)->icon().availableSizes();
            // One size of exactly 32 x 32 means pixmap() returns the list's own image and does no
            // scaling.
            ASSERT_EQ(sizes, QList<QSize>{QSize(32, 32)}) << i;
            // Item 3 of the second row, for example, lands at 96, 32.
            p.drawImage(32 * i, 32 * row, list->item(i)->icon().pixmap(32, 32).toImage());
        }
    }
    test::ExpectGoldenFile(strip, QStringLiteral(GLINT_TEST_DATA "/wincustom/desktop-list.png"), QImage::Format_ARGB32);
    EXPECT_TRUE(errors.isEmpty());
}

// The Folders tab: a choice survives the window becoming active again and is what Apply writes.
TEST_F(CIconsWindow, FolderChoiceSurvivesActivationAndIsApplied) {
    // A real folder in the temporary home, because Apply writes desktop.ini into it.
    const QString folder = home.Path() + QStringLiteral("/album");
    QDir().mkpath(folder);
    const QString icon = QStringLiteral(GLINT_TEST_DATA "/canvas/folder-32-32bit.ico");
    TCustomizeIconsDialog w(services, store, config);
    w.show();
    w.Form()->pc->setCurrentWidget(w.Form()->tsFolders);
    // With this box off, desktop.ini is expected to name the chosen icon at its own path, as the
    // last check shows.
    w.Form()->cbCopyF->setChecked(false);
    QTest::keyClicks(w.Form()->edFolder, folder);
    // Enter takes over the typed folder. In a dialog it could also press the default button, and
    // the next check rules that out.
    QTest::keyClick(w.Form()->edFolder, Qt::Key_Return);
    EXPECT_TRUE(w.isVisible()) << "Enter in the folder box is no OK";
    EXPECT_FALSE(w.Form()->cbDisk->isEnabled());
    w.SelectIcon = [&](QString& file, int& index) {
        file = icon;
        index = 0;
        return true;
    };
    QTest::mouseClick(w.Form()->btChangeF, Qt::LeftButton);
    ASSERT_TRUE(w.Form()->btApply->isEnabled());
    // The preview is kept as an image, since a lost choice could show as a changed picture even if
    // the file name stayed.
    const QImage chosen = w.Form()->imicon->pixmap().toImage();
    // Another window takes the focus, then this one again.
    QWidget other;
    other.show();
    other.activateWindow();
    // Waits until the focus has really moved; otherwise the window would not lose it, and coming
    // back would test nothing. The limit is generous for slow machines, and the wait ends as soon
    // as the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other, 60000));
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w, 60000));
    // Both the model and the preview have to keep the choice when the window becomes active again.
    EXPECT_EQ(w.Model().FolderIconFile, icon);
    EXPECT_EQ(w.Form()->imicon->pixmap().toImage(), chosen);
    QTest::mouseClick(w.Form()->btApply, Qt::LeftButton);
    // Reads the file from disk after Apply, apart from the window's own state.
    TMemIniFile ini(folder + QStringLiteral("/desktop.ini"));
    EXPECT_EQ(ini.ReadString(QStringLiteral(".ShellClassInfo"), QStringLiteral("IconFile"), {}), icon);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_F(CIconsWindow, FolderBrowserRefusesShellClassFolders) {
    const QString system = home.Path() + QStringLiteral("/bin");
    const QString plain = home.Path() + QStringLiteral("/plain");
    QDir().mkpath(system);
    QDir().mkpath(plain);
    // The UICLSID entry is what sets this folder apart from the plain one; the plain folder has no
    // desktop.ini.
    WriteWholeFile(system + QStringLiteral("/desktop.ini"), "[.ShellClassInfo]\r\nUICLSID={1}\r\n");
    TCustomizeIconsDialog w(services, store, config);
    w.Form()->pc->setCurrentWidget(w.Form()->tsFolders);
    QString pick;
    // Captures pick by reference, so the same callback serves both choices. QFileDialog's accept
    // is protected and therefore called by name; the direct connection makes it finish before the
    // result is read.
    w.FolderRunner = [&](QDialog& d) {
        auto& f = static_cast<QFileDialog&>(d);
        f.selectFile(pick);
        QMetaObject::invokeMethod(&f, "accept", Qt::DirectConnection);
        return d.result();
    };
    pick = system;
    QTest::mouseClick(w.Form()->btFolder, Qt::LeftButton);
    EXPECT_EQ(errors, QStringList{QStringLiteral("It's a system folder. Customize it with other tabsheets")});
    // A refused folder must not end up in the edit box.
    EXPECT_TRUE(w.Form()->edFolder->text().isEmpty());
    pick = plain;
    QTest::mouseClick(w.Form()->btFolder, Qt::LeftButton);
    EXPECT_EQ(w.Form()->edFolder->text(), plain);
    // Still the one message from the first choice: the plain folder is taken without complaint.
    EXPECT_EQ(errors.size(), 1);
}

// The main window's menu command: the main window is hidden and disabled while the tool runs,
// and back afterwards.
TEST_F(CIconsWindow, MenuCommandRunsTheToolInPlaceOfTheMainWindow) {
    // All three start false, so a tool that never opened fails the test instead of passing it
    // unnoticed.
    bool seen = false, hidden = false, disabled = false;
    RunFromMainWindow(
        [&](TMainWindow& main, TCustomizeIconsDialog* tool) {
            seen = tool != nullptr;
            // Read while the tool's event loop runs; the second callback checks the opposite state
            // once the command has returned.
            hidden = !main.isVisible();
            disabled = !main.isEnabled();
        },
        [](TMainWindow& main) {
            EXPECT_TRUE(main.isVisible());
            EXPECT_TRUE(main.isEnabled());
        });
    EXPECT_TRUE(seen);
    EXPECT_TRUE(hidden);
    EXPECT_TRUE(disabled);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

// View > Customize Windows opens the window wide enough for every tab: none lies beyond the
// tab bar's visible width, where only the scroll arrows would reach it.
TEST_F(CIconsWindow, OpensWideEnoughForEveryTab) {
    // Tabs holds the names seen and cut the ones not fully in view, with their positions, so that
    // a failure says how much is missing.
    QStringList tabs, cut;
    RunFromMainWindow([&](TMainWindow&, TCustomizeIconsDialog* tool) {
        if (!tool) return;
        const QTabBar* bar = tool->Form()->pc->tabBar();
        for (int i = 0; i < bar->count(); ++i) {
            // A hidden tab takes no room the user could miss, so it does not count.
            if (!bar->isTabVisible(i)) continue;
            tabs << bar->tabText(i);
            const QRect r = bar->tabRect(i);
            // The whole tab has to fit: one whose right edge is past the bar is reported even if
            // part of it shows.
            if (!bar->rect().contains(r))
                cut << QStringLiteral("%1 at %2..%3 of %4").arg(bar->tabText(i)).arg(r.left()).arg(r.right()).arg(bar->width());
        }
    });
    // Guards the next check: if no tool had opened, or it had no tabs, cut would be empty as well.
    EXPECT_TRUE(tabs.contains(QStringLiteral("Settings"))) << tabs.join(u',').toStdString();
    EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

// At the scales users set, on a 1600 x 1000 screen under openbox (Qt's xcb platform on an Xvfb
// server of its own): View > Customize Windows opens with every tab in sight and its client area
// centred on the screen's free area, where it fits (the main window is hidden meanwhile).
TEST_F(CIconsWindow, OpensWholeAndCentredAtEachScale) {
    // Without an X server, the window manager or xprop the case cannot run, and it ends without a
    // failure.
    if (!HaveProgram("Xvfb", "xvfb") || !HaveProgram("openbox", "openbox") || !HaveProgram("xprop", "x11-utils"))
        return;
    // Qt divides the screen by the scale, so at 2 the 1600 x 1000 device pixels leave 800 x 500
    // logical ones, the tightest of the three.
    for (const char* scale : {"1", "1.5", "2"}) {
        SCOPED_TRACE(scale);
        // Qt reads the scale factor when the application starts, so each scale needs a run of its
        // own with the variable set.
        RunDisabledCasesUnderXvfb("CIconsX11", 1, QStringLiteral("1600x1000"),
                                  {QStringLiteral("QT_SCALE_FACTOR=") + QLatin1String(scale)}, true);
    }
}

// A suite name of its own lets the case above pick out exactly these tests.
class CIconsX11 : public CIconsWindow {};

// The DISABLED_ prefix keeps this out of ordinary runs, where the platform is offscreen and no
// window manager adds a frame.
TEST_F(CIconsX11, DISABLED_OpensWholeAndCentred) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QStringList cut;
    QRect client, frame, area;
    // Both stay false if the tool does not open, and the assertions after the run then fail before
    // any empty rectangle is compared.
    bool framed = false, settled = false;
    RunFromMainWindow([&](TMainWindow&, TCustomizeIconsDialog* tool) {
        if (!tool) return;
        // Once the window manager has framed it and it stands where it was put: on a busy machine
        // the manager may move a window a while after framing it, so the place is read once the
        // manager has handled everything before, as often as it takes for two reads to agree.
        framed = QTest::qWaitFor([&] {
            return tool->windowHandle() && tool->windowHandle()->isExposed() && tool->frameGeometry() != tool->geometry();
        }, 60000);
        test::TWindowManagerFence fence;
        // The first pass compares with empty rectangles, so at least two reads are needed to stop.
        // An unanswered fence ends the loop with settled false, and an unframed window skips it
        // altogether.
        for (QRect clientBefore, frameBefore; framed && (settled = fence.Wait(60000));) {
            client = tool->geometry();
            frame = tool->frameGeometry();
            if (client == clientBefore && frame == frameBefore)
                break;
            clientBefore = client;
            frameBefore = frame;
        }
        // Leaves out space reserved by panels, and is measured in the same logical pixels as the
        // window.
        area = tool->screen()->availableGeometry();
        const QTabBar* bar = tool->Form()->pc->tabBar();
        for (int i = 0; i < bar->count(); ++i) {
            if (!bar->isTabVisible(i)) continue;
            const QRect r = bar->tabRect(i);
            if (!bar->rect().contains(r))
                cut << QStringLiteral("%1 at %2..%3 of %4").arg(bar->tabText(i)).arg(r.left()).arg(r.right()).arg(bar->width());
        }
    });
    ASSERT_TRUE(framed);
    ASSERT_TRUE(settled) << "the window manager did not answer";
    EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
    const auto text = [](const QRect& r) { return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString(); };
    // The frame, not just the client area, must lie on the screen, with one pixel to spare on each
    // side for rounding.
    EXPECT_TRUE(area.adjusted(-1, -1, 1, 1).contains(frame)) << text(frame) << " beyond " << text(area);
    // A centre of odd device pixels at a scale of 1.5 comes rounded to whole logical ones.
    const QPoint off = client.center() - area.center();
    EXPECT_LE(std::abs(off.x()), 1) << text(client) << " on " << text(area);
    EXPECT_LE(std::abs(off.y()), 1) << text(client) << " on " << text(area);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

// Enter in an icon list runs Change... alone: Escape in the icon dialog leaves the window open, and
// the Default pressed before stays pending until Apply or OK. The window is the one the main
// window's command opens, over the per-user key store.
TEST_F(CIconsWindow, EnterInAnIconListRunsChangeAndWritesNothing) {
    // Two Desktop rows whose icon file exists; every other row has no file here and is not listed.
    const QString icon = QStringLiteral(GLINT_TEST_DATA "/canvas/folder-32-32bit.ico");
    const QString userStore = UserConfigFolder() + QStringLiteral("registry.reg");
    // The window opened from the menu reads this store, not the fixture's own, so the folder and
    // file must exist before the command runs.
    QDir().mkpath(UserConfigFolder());
    WriteWholeFile(userStore, "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\"
                              "Explorer\\Shell Icons]\n\"34\"=\"" + icon.toUtf8() + ",0\"\n\"36\"=\"" + icon.toUtf8() + ",0\"\n");
    const QByteArray before = ReadWholeFile(userStore);
    QStringList asked;
    bool stayedOpen = false, stillPending = false;
    {
        // The user's steps; the window is closed with Cancel whatever they found.
        auto steps = [&](TCustomizeIconsDialog* tool) {
            QListWidget* list = tool->Form()->lvDeskTop;
            ASSERT_EQ(list->count(), 2);
            // Real clicks on the list's viewport move the focus as a user would, which calling
            // setCurrentRow would not do.
            auto clickItem = [list](int row) {
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
            };
            clickItem(0);
            QTest::mouseClick(tool->Form()->btDefaultIcon, Qt::LeftButton);
            ASSERT_TRUE(tool->Form()->btApply->isEnabled());
            // Pressing Default may have taken the focus to the button; this click brings it back
            // to the list, where Enter has to arrive.
            clickItem(1);
            ASSERT_EQ(QApplication::focusWidget(), list);
            // The icon dialog is left with Escape.
            QTimer::singleShot(0, [&] {
                QWidget* dialog = QApplication::activeModalWidget();
                // If Enter opened no dialog, nothing is noted and the comparison with asked fails
                // later.
                if (!dialog || dialog == tool) return;
                asked << dialog->metaObject()->className();
                QWidget* focused = QApplication::focusWidget();
                // A key goes to the focused widget, so Escape is sent to the dialog's focused
                // child if it has one, otherwise to the dialog itself.
                QTest::keyClick(focused && dialog->isAncestorOf(focused) ? focused : dialog, Qt::Key_Escape);
            });
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            // Recorded here because the runner cancels the tool as soon as these steps are done.
            stayedOpen = tool->isVisible() && tool->result() != QDialog::Accepted;
            stillPending = tool->Form()->btApply->isEnabled();
        };
        RunFromMainWindow([&](TMainWindow&, TCustomizeIconsDialog* tool) {
            if (!tool) return;
            // Without an active window, focusWidget() would not give the list, and Enter would
            // have no proper target.
            QApplication::setActiveWindow(tool);
            steps(tool);
        });
    }
    EXPECT_EQ(asked, QStringList{QStringLiteral("glint::TOpenIcoDialog")});
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(stillPending);
    // Neither the pending Default nor Enter has written anything, and Cancel then drops the
    // change.
    EXPECT_EQ(ReadWholeFile(userStore), before);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

// Adds registered file types to the window fixture. One type has an icon file of its own; the
// other has "%1", where each file supplies its own icon.
class CIconsFileTypes : public CIconsWindow {
protected:
    void SetUp() override {
        // The base creates the folders and sets the store's path, so it must run before the store
        // is replaced.
        CIconsWindow::SetUp();
        WriteWholeFile(store, "REGEDIT4\n\n[HKEY_CLASSES_ROOT\\.txt]\n@=\"txtfile\"\n\"Content Type\"=\"text/plain\"\n\n"
                              "[HKEY_CLASSES_ROOT\\txtfile\\DefaultIcon]\n@=\"" + icon.toUtf8() + ",0\"\n\n"
                              "[HKEY_CLASSES_ROOT\\.bmp]\n@=\"Paint.Picture\"\n\n"
                              "[HKEY_CLASSES_ROOT\\Paint.Picture\\DefaultIcon]\n@=\"%1\"\n");
    }
    // Reads the key's default value, which has an empty name, straight from the file.
    QString TypeIcon(const QString& cls) {
        TRegistry reg(store);
        reg.SetRootKey(HKEY_CLASSES_ROOT);
        reg.OpenKeyReadOnly(cls + QStringLiteral("\\DefaultIcon"));
        return reg.ReadString({});
    }
    const QString icon = QStringLiteral(GLINT_TEST_DATA "/canvas/folder-32-32bit.ico");
    const QString other = QStringLiteral(GLINT_TEST_DATA "/canvas/edit-copy-24-24bit.ico");
};

TEST_F(CIconsFileTypes, ShowsChangesAndDropsPendingOnAnotherExtension) {
    TCustomizeIconsDialog w(services, store, config);
    w.Form()->pc->setCurrentWidget(w.Form()->tsFileTypes);
    // One entry for each registered extension, .txt and .bmp.
    EXPECT_EQ(w.Form()->cbExt->count(), 2);
    EXPECT_FALSE(w.Form()->btChangeExtIcon->isEnabled());
    w.Form()->cbExt->setCurrentText(QStringLiteral("txt"));
    // Made of the class name and the content type, joined by a dash.
    EXPECT_EQ(w.Form()->edDescr->text(), QStringLiteral("txtfile - text/plain"));
    EXPECT_FALSE(w.Form()->imIconFT48->pixmap().isNull());
    w.SelectIcon = [&](QString& file, int& index) {
        file = other;
        index = 0;
        return true;
    };
    QTest::mouseClick(w.Form()->btChangeExtIcon, Qt::LeftButton);
    EXPECT_EQ(w.Form()->edFileExtIconLocation->text(), other);
    EXPECT_TRUE(w.Model().FileTypeChanged);
    // Moving to another extension gives up the unsaved change, so the Apply below has nothing to
    // write for txt.
    w.Form()->cbExt->setCurrentText(QStringLiteral("bmp"));
    EXPECT_FALSE(w.Model().FileTypeChanged);
    // The "%1" of bmp names no icon that could be drawn, so a label takes the place of the images.
    EXPECT_TRUE(w.Form()->lbFromFile->isVisibleTo(&w));
    EXPECT_TRUE(w.Form()->imIconFT16->pixmap().isNull());
    QTest::mouseClick(w.Form()->btApply, Qt::LeftButton);
    // The old value keeps its ",0"; had the pending change been written, the other file would
    // stand here.
    EXPECT_EQ(TypeIcon(QStringLiteral("txtfile")), icon + QStringLiteral(",0"));
    // Once more, applied this time.
    w.Form()->cbExt->setCurrentText(QStringLiteral("txt"));
    QTest::mouseClick(w.Form()->btChangeExtIcon, Qt::LeftButton);
    QTest::mouseClick(w.Form()->btApply, Qt::LeftButton);
    // For index 0 the location is the bare file name, the same text the edit box showed.
    EXPECT_EQ(TypeIcon(QStringLiteral("txtfile")), other);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_F(CIconsFileTypes, AnIconWithoutSmallImageLeavesNothingToWrite) {
    // Adds an executable type whose icon is not its default, so restoring the default later makes
    // a visible difference.
    WriteWholeFile(store, ReadWholeFile(store) + "\n[HKEY_CLASSES_ROOT\\.exe]\n@=\"exefile\"\n\n"
                                                 "[HKEY_CLASSES_ROOT\\exefile\\DefaultIcon]\n@=\"" + icon.toUtf8() + "\"\n");
    // Taken after the extra type is added; otherwise the comparison below would fail on that
    // addition.
    const QByteArray before = ReadWholeFile(store);
    TCustomizeIconsDialog w(services, store, config);
    w.Form()->pc->setCurrentWidget(w.Form()->tsFileTypes);
    w.Form()->cbExt->setCurrentText(QStringLiteral("txt"));
    // Not an icon at all: no 16-pixel image.
    w.SelectIcon = [&](QString& file, int& index) {
        file = store;
        index = 0;
        return true;
    };
    QTest::mouseClick(w.Form()->btChangeExtIcon, Qt::LeftButton);
    // The change flag is set although no location was found. Apply must therefore go by the
    // location too and leave the store as it was.
    EXPECT_TRUE(w.Model().FileTypeChanged);
    EXPECT_TRUE(w.Model().TypeIconLocation.isEmpty());
    EXPECT_TRUE(w.Form()->edFileExtIconLocation->text().isEmpty());
    QTest::mouseClick(w.Form()->btApply, Qt::LeftButton);
    EXPECT_EQ(ReadWholeFile(store), before);
    EXPECT_TRUE(errors.isEmpty());
    // Executables keep their own icons: no change, but their default may be restored.
    w.Form()->cbExt->setCurrentText(QStringLiteral("exe"));
    // The refusal comes before any icon is asked for: the callback above is still in place, yet
    // one message is all that results.
    QTest::mouseClick(w.Form()->btChangeExtIcon, Qt::LeftButton);
    EXPECT_EQ(errors, QStringList{QStringLiteral("You are not allowed to customize icon for .exe extension")});
    QTest::mouseClick(w.Form()->btDefaultExtIcon, Qt::LeftButton);
    // The default for exe is "%1", the program's own icon; it is shown at once but stored only
    // with Apply.
    EXPECT_EQ(w.Form()->edFileExtIconLocation->text(), QStringLiteral("%1"));
    QTest::mouseClick(w.Form()->btApply, Qt::LeftButton);
    EXPECT_EQ(TypeIcon(QStringLiteral("exefile")), QStringLiteral("%1"));
    EXPECT_EQ(errors.size(), 1);
}

TEST_F(CIconsFileTypes, SavesTheTypeIconInTheChosenFormat) {
    TCustomizeIconsDialog w(services, store, config);
    w.Form()->pc->setCurrentWidget(w.Form()->tsFileTypes);
    QStringList messages;
    // Plain messages have a handler apart from the one for exceptions, so both lists are checked.
    // It captures a local list and is removed again before that list goes away.
    SetMessageHandler([&](const QString& m) { messages << m; });
    // An extension nobody registered shows the unknown type's icon, which is missing here.
    w.Form()->cbExt->setCurrentText(QStringLiteral("zzz"));
    QTest::mouseClick(w.Form()->btSaveFileTypeIcon, Qt::LeftButton);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Invalid icon. Can not save")});
    w.Form()->cbExt->setCurrentText(QStringLiteral("txt"));
    // The type list's entries: PNG, Icon, Windows Bitmap; the name without extension.
    for (int entry : {0, 1, 2}) {
        // Set anew in each round. The entry picks the filter, and the filter alone decides format
        // and extension: "saved" becomes saved.png, saved.ico and saved.bmp in turn.
        w.SaveRunner = [&](QDialog& d) {
            auto& dialog = static_cast<TFileDialogBase&>(d);
            dialog.selectNameFilter(dialog.nameFilters().value(entry));
            dialog.selectFile(home.Path() + QStringLiteral("/saved"));
            d.accept();
            return d.result();
        };
        QTest::mouseClick(w.Form()->btSaveFileTypeIcon, Qt::LeftButton);
    }
    SetMessageHandler({});
    ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    // Only the refusal for zzz is there, so the three saves went through without a message.
    ASSERT_EQ(messages.size(), 1) << messages.join(u'\n').toStdString();
    QByteArray out;
    ASSERT_TRUE(RunOracle(QStringLiteral("identify-im6.q16"), {home.Path() + QStringLiteral("/saved.png")}, "imagemagick", &out));
    EXPECT_TRUE(out.contains("PNG 32x32")) << out.constData();
    ASSERT_TRUE(RunOracle(QStringLiteral("identify-im6.q16"), {home.Path() + QStringLiteral("/saved.bmp")}, "imagemagick", &out));
    // The name identify gives depends on the bitmap header's version, so both forms are accepted.
    EXPECT_TRUE(out.contains("BMP3 32x32") || out.contains("BMP 32x32")) << out.constData();
    ASSERT_TRUE(RunOracle(QStringLiteral("icotool"), {QStringLiteral("-l"), home.Path() + QStringLiteral("/saved.ico")}, "icoutils", &out));
    EXPECT_TRUE(out.contains("--width=32 --height=32")) << out.constData();
    EXPECT_EQ(messages.size(), 1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

} // namespace
