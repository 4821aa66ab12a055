// The Customize Windows Icons window offscreen, over a key store and a fake Windows folder.
#include "shell/AppException.h"
#include "support/GuiApp.h"
#include "support/Oracle.h"
#include "support/TempHome.h"
#include "shell/icodlg.h"
#include "wincustom/ucicons.h"

#include "ui_fmCIcons.h"

#include <QDir>
#include <QImage>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace glint;
using namespace glint::test;

namespace {

// Only the folders are replaced; the rest of the services behave as in the base class. The paths
// end in a slash because callers append file names directly.
class FakeServices : public TWinServices {
public:
    QString root;
    QString WindowsFolder() const override { return root + QStringLiteral("/Windows/"); }
    QString SystemFolder() const override { return root + QStringLiteral("/Windows/System32/"); }
    QString UserFolder() const override { return root + QStringLiteral("/user/"); }
};

// Each test gets a fresh home with its own store and config file, so nothing written by one window
// reaches the next test. Messages given to the exception handler gather in errors, where a test
// can count them.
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
        // The smallest store the tests need: the icon size of 32 is what the first test expects to
        // find checked, and no Shell Icons key exists yet.
        WriteWholeFile(store, "REGEDIT4\n\n[HKEY_CURRENT_USER\\Control Panel\\Desktop\\WindowMetrics]\n"
                              "\"Shell Icon Size\"=\"32\"\n");
        config = home.Path() + QStringLiteral("/config.ini");
        SetExceptionHandler([this](const QString& m) { errors << m; });
    }
    // The handler captures this fixture, so it must be removed before the fixture is destroyed.
    void TearDown() override { SetExceptionHandler({}); }
    // Opens the store anew on each call and so sees what was written to disk. "<no key>" shows
    // that no shell icon has been written at all.
    QString ShellIcon(const QString& n) {
        TRegistry reg(store);
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        if (!reg.OpenKeyReadOnly(QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Icons")))
            return QStringLiteral("<no key>");
        return reg.ReadString(n);
    }
    // Selects the first item of the Drives tab ("Floppy Drive 5.25", shell icon 5).
    void SelectDrive(TfmCIcons& w) {
        // The tab is switched before the row is chosen, as SelectedItem is expected to answer for
        // the Drives list. The assertion guards later steps against a changed row order.
        w.Form()->pc->setCurrentWidget(w.Form()->tsDrives);
        w.Form()->lvDrives->setCurrentRow(0);
        ASSERT_EQ(w.SelectedItem()->Caption, QStringLiteral("Floppy Drive 5.25"));
    }
    TempHome home;
    FakeServices services;
    QString store, config;
    QStringList errors;
};

TEST_F(CIconsWindow, OpensWithNothingPendingAndCountsTheStart) {
    // The whole file is compared byte for byte, so even a rewrite with equal values in another
    // layout would show.
    const QByteArray before = ReadWholeFile(store);
    {
        TfmCIcons w(services, store, config);
        EXPECT_FALSE(w.Form()->btApply->isEnabled());
        EXPECT_TRUE(w.Form()->rbSize32->isChecked());
        EXPECT_EQ(w.Form()->edIconSpaceH->value(), 75);
        EXPECT_TRUE(w.Form()->pnIconCommands->isVisibleTo(&w));
        EXPECT_EQ(w.Form()->pc->currentWidget(), w.Form()->tsDesktop);
        QTest::mouseClick(w.Form()->btOk, Qt::LeftButton);
        EXPECT_EQ(w.result(), QDialog::Accepted);
    }
    EXPECT_EQ(ReadWholeFile(store), before);
    EXPECT_TRUE(ReadWholeFile(config).contains("CountStart=1"));
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(CIconsWindow, ChangeAndApplyWriteTheStore) {
    TfmCIcons w(services, store, config);
    SelectDrive(w);
    QString askedFile;
    // Neither the expected 5 nor the 0 handed back, so a callback that did not run is noticed.
    int askedIndex = -2;
    // Stands in for the icon dialog. The arguments arrive holding the current icon and leave
    // holding the chosen one; true means a choice was made.
    w.SelectIcon = [&](QString& file, int& index) {
        askedFile = file;
        askedIndex = index;
        file = QStringLiteral("/icons/floppy.ico");
        index = 0;
        return true;
    };
    QTest::mouseClick(w.Form()->btChangeIcon, Qt::LeftButton);
    EXPECT_EQ(askedFile, services.SystemFolder() + QStringLiteral("shell32.dll"));
    EXPECT_EQ(askedIndex, 5);
    EXPECT_TRUE(w.Form()->btApply->isEnabled());
    // Changing an icon only marks it as pending; the key appears with Apply, as file and index
    // joined by a comma.
    EXPECT_EQ(ShellIcon(QStringLiteral("5")), QStringLiteral("<no key>"));
    QTest::mouseClick(w.Form()->btApply, Qt::LeftButton);
    EXPECT_EQ(ShellIcon(QStringLiteral("5")), QStringLiteral("/icons/floppy.ico,0"));
    EXPECT_FALSE(w.Form()->btApply->isEnabled());
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(CIconsWindow, F5DropsPendingAndCancelWritesNothing) {
    const QByteArray before = ReadWholeFile(store);
    TfmCIcons w(services, store, config);
    SelectDrive(w);
    QTest::mouseClick(w.Form()->btDefaultIcon, Qt::LeftButton);
    EXPECT_EQ(w.SelectedItem()->NewLocation, DefaultMarker);
    QTest::keyClick(&w, Qt::Key_F5);
    // The row is selected again after the reload, so the check looks at the item as it now stands.
    w.Form()->lvDrives->setCurrentRow(0);
    EXPECT_TRUE(w.SelectedItem()->NewLocation.isEmpty());
    // Gives Cancel a pending change to throw away; without it an unchanged store would prove
    // nothing.
    w.Form()->rbSize48->click();
    EXPECT_TRUE(w.Form()->btApply->isEnabled());
    QTest::mouseClick(w.Form()->btCancel, Qt::LeftButton);
    EXPECT_EQ(w.result(), QDialog::Rejected);
    EXPECT_EQ(ReadWholeFile(store), before);
}

TEST_F(CIconsWindow, SettingsTabAndOtherTabsHideTheIconCommands) {
    TfmCIcons w(services, store, config);
    w.Form()->pc->setCurrentWidget(w.Form()->tsParams);
    EXPECT_FALSE(w.Form()->pnIconCommands->isVisibleTo(&w));
    EXPECT_FALSE(w.Form()->btRebuild->isEnabled());
    w.Form()->rbSize48->click();
    QTest::mouseClick(w.Form()->btOk, Qt::LeftButton);
    TRegistry reg(store);
    // No root is set here: the value lives under HKEY_CURRENT_USER, the root a TRegistry starts
    // with.
    reg.OpenKeyReadOnly(QStringLiteral("Control Panel\\Desktop\\WindowMetrics"));
    EXPECT_EQ(reg.ReadString(QStringLiteral("Shell Icon Size")), QStringLiteral("48"));
}

TEST_F(CIconsWindow, FailedApplyKeepsTheWindowOpen) {
    TfmCIcons w(services, store, config);
    SelectDrive(w);
    // The index is left untouched, so it keeps the 5 passed in, and the pending location ends in
    // ",5".
    w.SelectIcon = [](QString& file, int& index) {
        file = QStringLiteral("/icons/floppy.ico");
        return true;
    };
    QTest::mouseClick(w.Form()->btChangeIcon, Qt::LeftButton);
    // The store's folder becomes a plain file: every write fails.
    QDir(services.UserFolder()).removeRecursively();
    WriteWholeFile(home.Path() + QStringLiteral("/user"), "plain");
    // The window is shown first, as otherwise the visibility check after the failed OK could not
    // hold.
    w.show();
    QTest::mouseClick(w.Form()->btOk, Qt::LeftButton);
    EXPECT_EQ(errors.size(), 1);
    EXPECT_TRUE(w.isVisible());
    // The failed change stays pending with its location intact, so the user can try again.
    EXPECT_TRUE(w.Form()->btApply->isEnabled());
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
    const QString target = dir + QStringLiteral("/picture.png");
    WriteWholeFile(target, "my picture");
    TfmCIcons w(services, store, config);
    SelectDrive(w);
    w.SelectIcon = [&](QString& file, int& index) {
        file = dir + QStringLiteral("/src.ico");
        index = 0;
        return true;
    };
    QTest::mouseClick(w.Form()->btChangeIcon, Qt::LeftButton);
    // Runs instead of showing the save dialog. The All files filter leaves the .png name as it is,
    // and accept goes through the overwrite question.
    w.SaveRunner = [&](QDialog& d) {
        auto& dialog = static_cast<TFileDialogBase&>(d);
        dialog.selectNameFilter(QStringLiteral("All files (*.*)"));
        dialog.selectFile(target);
        d.accept(); // through the dialog's close check
        return d.result();
    };
    bool answer = false;
    int asked = 0;
    // The question is a global function object, so the standard one is kept and put back at the
    // end.
    const auto standardQuestion = OverwriteQuestion;
    OverwriteQuestion = [&](const QString&) {
        ++asked;
        return answer;
    };
    QTest::mouseClick(w.Form()->btSaveIconAs, Qt::LeftButton);
    EXPECT_EQ(asked, 1);
    // Answering no must leave the old contents alone; the second click answers yes through the
    // same captured variable.
    EXPECT_EQ(ReadWholeFile(target), QByteArray("my picture"));
    answer = true;
    QTest::mouseClick(w.Form()->btSaveIconAs, Qt::LeftButton);
    EXPECT_EQ(asked, 2);
    // An icon file whatever the name, with the source's images.
    QByteArray listing;
    ASSERT_TRUE(RunOracle(QStringLiteral("icotool"), {QStringLiteral("-l"), target}, "icoutils", &listing));
    EXPECT_TRUE(listing.contains("--width=32 --height=32")) << listing.constData();
    OverwriteQuestion = standardQuestion;
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(CIconsWindow, MainWindowIsHiddenAndDisabledMeanwhile) {
    QWidget main;
    main.show();
    bool hiddenMeanwhile = false, disabledMeanwhile = false;
    // The state is recorded while the tool is open, because the main window is back by the time
    // the call returns.
    ShowCustomizeWindowsIcons(&main, [&](TfmCIcons& w) {
        hiddenMeanwhile = !main.isVisible();
        disabledMeanwhile = !main.isEnabled();
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Customize Windows Icons"));
    });
    EXPECT_TRUE(hiddenMeanwhile);
    EXPECT_TRUE(disabledMeanwhile);
    EXPECT_TRUE(main.isVisible());
    EXPECT_TRUE(main.isEnabled());
}

} // namespace
