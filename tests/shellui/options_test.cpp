/*
 * Drives the options dialog the way a user would and checks what comes out of it: the settings
 * object, the ini file, the menu shortcuts and the drawing of icons. A test opens the dialog by
 * ShowOptions or CheckFolderDialogStyle, or by the main window's mnOptions action, and hands over
 * a callback that works the controls and returns the dialog's result. Inside it a second callback,
 * QuestionRunner, answers the message and file boxes the dialog opens. The settings are one global
 * object shared by the tests, the dialog and the main window, so the fixture resets it before and
 * after a test and builds the window on it last.
 */
#include "foundation/systeminfo.h"
#include "platform/inifile.h"
#include "appbase/appexception.h"
#include "appbase/model/hotkeys.h"
#include "appbase/model/commandstate.h"
#include "shell/mainwindow.h"
#include "appbase/radiogroup.h"
#include "appbase/model/settings.h"
#include "appbase/imagebutton.h"
#include "dialogs/confirm_dialog.h"
#include "dialogs/options_dialog.h"
#include "graphics/resampling.h"
#include "iconformats/icon.h"
#include "iconformats/iconimage.h"
#include "platform/colormatch.h"
#include "platform/bitmap.h"
#include "appbase/model/iconapputils.h"
#include "support/GuiApp.h"
#include "support/Oracle.h"
#include "support/TempHome.h"

#include "recording.h"
#include "shellui/MainWindowTest.h"

#include "ui_fmConfiguration.h"
#include "ui_fmConfirm.h"
#include "support/ProgramSettings.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QMenu>
#include <QSet>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include <memory>

namespace glint {
namespace {

// The runners receive a plain QDialog and the cast is unchecked, so use this where the dialog
// handed over is the options dialog. QuestionRunner callbacks get other types and cast for
// themselves.
TOptionsDialog& Form(QDialog& d) { return static_cast<TOptionsDialog&>(d); }

// Holds a main window on default settings in a temporary home. Tests that need another start-up
// state reset the window and build a new one on the same services and settings.
class OptionsDialog : public ::testing::Test {
protected:
    // The order counts: widgets need the application object, the config file name is reset once
    // the temporary home is in place, and the window comes last because it is built on the
    // settings.
    void SetUp() override
    {
        test::EnsureGuiApp();
        home_ = std::make_unique<test::TempHome>();
        ResetConfigFileName();
        test::AppSettings() = TGeneralSettings();
        // The handler captures this fixture, so TearDown has to replace it before the fixture goes
        // away. Messages are collected here and fail a test just where it checks that errors is
        // empty.
        SetExceptionHandler([this](const QString& m) { errors << m; });
        main = std::make_unique<TMainWindow>(services, test::AppSettings());
    }
    // The window goes first, while the services, settings and home it was built with still exist.
    // The settings are global and outlive the fixture, so they are put back to defaults for
    // whatever test runs next.
    void TearDown() override
    {
        main.reset();
        SetExceptionHandler({});
        ResetConfigFileName();
        home_.reset();
        test::AppSettings() = TGeneralSettings();
    }
    // The index found here also serves HotkeyNodes and HotkeyValues, which run parallel to
    // HotkeyItems. An unknown name records a failure and returns 0, so the test goes on with the
    // first item and its later checks may fail as a result.
    int Find(TOptionsDialog& f, const char* name)
    {
        for (int i = 0; i < f.HotkeyItems.size(); ++i)
            if (f.HotkeyItems[i]->objectName() == QLatin1String(name))
                return i;
        ADD_FAILURE() << "no item " << name;
        return 0;
    }
    // The current tree item decides which command the key field, btSetHotkey and btResetHotkey
    // work on, so this has to come before them.
    void Select(TOptionsDialog& f, const char* name) { f.ui->tvMenu->setCurrentItem(f.HotkeyNodes[Find(f, name)]); }

    std::unique_ptr<test::TempHome> home_;
    // Declared before main, so it is destroyed after the window that was constructed with it.
    TProgramServices services;
    std::unique_ptr<TMainWindow> main;
    QStringList errors;
};

// A full round trip: controls to settings file, then settings back to controls. Several values
// differ from what the Default button gives in a later test (limit 900 against 1600, start-up
// choice 4 against 1, filter 3 against 6), so a control that was not written would show.
TEST_F(OptionsDialog, OkWritesEveryControlAndOpeningAgainShowsIt)
{
    // The callback returns Accepted without clicking btOk, so the writing has to follow from the
    // returned result. The number before it is the page to open on, as the second opening below
    // checks with page 3.
    ASSERT_TRUE(ShowOptions(test::AppSettings(), 0, [](QDialog& d) {
        auto& f = Form(d);
        f.ui->cbiif->setChecked(false);
        f.ui->cbEIACL->setChecked(false);
        f.ui->rgCreateAtStartup->SetItemIndex(4);
        // Three different bytes, so a mix-up of the red and blue ends on one side of the round
        // trip would show.
        f.Transparency = 0x010203;
        f.WorkSpace = 0x0A0B0C;
        f.ListBGStyle = 2;
        f.ui->rgSourceFolder->SetItemIndex(1);
        f.ui->cbConfirmUPF->setChecked(false);
        f.ui->btExport8bpp->Color = 0x00FF00;
        f.ui->edILHarvestLimit->setValue(900);
        f.ui->cbXPMCharType->setCurrentIndex(1);
        f.ui->cbSortSubIcons->setChecked(false);
        // The blanks around the list are there on purpose: they must be gone from the stored mask,
        // while the separators inside it stay.
        f.ui->edScanMask->setText(QStringLiteral("  *.ico;*.cur "));
        f.ui->rgPasteImageAs->SetItemIndex(2);
        f.ui->cbResample->setCurrentIndex(3);
        f.ui->cbShowMMI->setChecked(false);
        f.ui->cbSaveWinSize->setChecked(false);
        f.ui->cbCustomToolbar->setChecked(true);
        return int(QDialog::Accepted);
    }));
    // Reads the file into a fresh object instead of looking at AppSettings, so the checks prove
    // that the values reached the disk.
    TGeneralSettings read;
    const TIniFile ini(GetConfigFileName());
    ReadGeneralSettings(ini, read);
    EXPECT_FALSE(read.Images.ChooseInitalImageFormat);
    EXPECT_FALSE(read.Program.EditIconAfterCreateInLibrary);
    EXPECT_EQ(read.Program.CreateAtStartup, 4);
    EXPECT_EQ(read.Colors.Transparency, 0x010203u);
    EXPECT_EQ(read.Colors.WorkSpace, 0x0A0B0Cu);
    EXPECT_EQ(read.Colors.ListBGStyle, 2);
    // The radio group counts from 0 and the stored style from 1, so index 1 is saved as 2. Style 0
    // is left to mean that nothing has been chosen yet.
    EXPECT_EQ(read.Program.OpenFolderDialogStyle, 2);
    EXPECT_FALSE(read.Confirm.ConfirmUPF);
    EXPECT_EQ(read.Colors.Back8bpp, 0x00FF00u);
    EXPECT_EQ(read.Search.ILHarvestLimit, 900);
    // This is kept as the text of the chosen entry, not as its index, so rewording an entry of the
    // combo box would change what is stored.
    EXPECT_EQ(read.Images.xpmchartype, QStringLiteral("static unsigned"));
    EXPECT_FALSE(read.Images.SortSubIcons);
    EXPECT_EQ(read.Search.IconMask, QStringLiteral("*.ico;*.cur"));
    EXPECT_EQ(read.Images.PasteImageAs, 2);
    EXPECT_EQ(read.View.ResampleFilter, 3);
    EXPECT_FALSE(read.View.ShowMMI);
    EXPECT_TRUE(read.Program.CustomToolbar);
    // The fallback is true, the opposite of what was chosen, so a missing entry fails the check as
    // well as a wrong one.
    EXPECT_FALSE(ini.ReadBool(QStringLiteral("Cfg"), QStringLiteral("SaveWinSize"), true));

    ShowOptions(test::AppSettings(), 3, [](QDialog& d) {
        auto& f = Form(d);
        EXPECT_EQ(f.ui->PageControl->currentIndex(), 3);
        EXPECT_FALSE(f.ui->cbiif->isChecked());
        EXPECT_EQ(f.ui->rgCreateAtStartup->ItemIndex(), 4);
        EXPECT_EQ(f.ui->rgSourceFolder->ItemIndex(), 1);
        EXPECT_EQ(f.ui->edILHarvestLimit->value(), 900);
        EXPECT_EQ(f.ui->cbXPMCharType->currentText(), QStringLiteral("static unsigned"));
        EXPECT_EQ(f.ui->rgPasteImageAs->ItemIndex(), 2);
        EXPECT_EQ(f.ui->cbResample->currentIndex(), 3);
        EXPECT_FALSE(f.ui->cbSaveWinSize->isChecked());
        EXPECT_EQ(f.WorkSpace, 0x0A0B0Cu);
        return int(QDialog::Rejected);
    });
}

// Covers a shortcut shared by two commands from the question to the key press: the later command
// wins, the earlier one ends without a key, and refusing the question leaves the menus as they
// were.
TEST_F(OptionsDialog, TwoItemsWithOneShortcutAskOnceNamingBoth)
{
    QStringList questions;
    main->DialogRunner = [&](QDialog& d) {
        auto& f = Form(d);
        f.QuestionRunner = [&](QDialog& q) {
            questions << static_cast<TConfirmDialog&>(q).ui->lb->text();
            return int(QDialog::Accepted);
        };
        // Setting a key asks about keys the menus have now, not about those still waiting in the
        // dialog. The second Ctrl+K therefore passes quietly, and the pair comes up when btOk is
        // clicked, which gives the one question counted below.
        for (const char* name : {"aFileNewCursor", "aFileNewAni"}) {
            Select(f, name);
            f.ui->hk->setKeySequence(QKeySequence(QStringLiteral("Ctrl+K")));
            f.ui->btSetHotkey->click();
        }
        f.ui->btOk->click();
        // The click on btOk has already set the result if the dialog accepted, so passing it on
        // lets the dialog's own decision stand.
        return d.result();
    };
    main->Action(QStringLiteral("mnOptions"))->trigger();
    // What the key then opens is answered by Cancel.
    main->DialogRunner = [](QDialog&) { return int(QDialog::Rejected); };
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0], QStringLiteral("Commands \"File / New Cursor...\" and \"File / New Animation...\" has one "
                                           "hotkey: Ctrl+K. Continue?"));
    // The key works, for the command given it last; a key on both would fire neither.
    QAction* cursor = main->Action(QStringLiteral("aFileNewCursor"));
    QAction* animation = main->Action(QStringLiteral("aFileNewAni"));
    EXPECT_EQ(animation->shortcut(), QKeySequence(QStringLiteral("Ctrl+K")));
    EXPECT_TRUE(cursor->shortcut().isEmpty());
    EXPECT_TRUE(test::AppSettings().Program.ModifiedHotkeys);
    QStringList fired;
    // Only which command the key reaches counts here, not the new document it would make.
    for (QAction* a : {cursor, animation})
        QObject::disconnect(a, &QAction::triggered, nullptr, nullptr);
    // The action is captured by value because the loop variable changes; the log is shared, so its
    // content shows both which command fired and how often.
    for (QAction* a : {cursor, animation})
        QObject::connect(a, &QAction::triggered, main.get(), [&fired, a] { fired << a->objectName(); });
    // Set before the window is shown, so that a welcome dialog is answered at once instead of
    // waiting for a user.
    main->WelcomeRunner = [](QDialog&) { return int(QDialog::Rejected); };
    main->resize(600, 400);
    main->show();
    QApplication::setActiveWindow(main.get());
    // Qt delivers a window's shortcuts just while that window is active, so a key sent too early
    // would be lost. The limit is a minute; on a quick machine the wait ends as soon as the window
    // is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get(), 60000));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : main.get(), Qt::Key_K,
                    Qt::ControlModifier);
    EXPECT_EQ(fired, QStringList{QStringLiteral("aFileNewAni")});
    // The next start reads the same keys back.
    const TIniFile ini(GetConfigFileName());
    // A command that lost its key is stored with an entry of 0. The fallback -1 tells that apart
    // from an entry that was not written at all.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Hotkeys"), QStringLiteral("aFileNewCursor"), -1), 0);
    main->hide();

    // Refusing keeps the dialog open and applies nothing.
    const QKeySequence closeKeys = main->Action(QStringLiteral("aFileClose"))->shortcut();
    // Starts as true so that the check below also fails if the callback does not get as far as
    // reading the result.
    bool closed = true;
    ShowOptions(test::AppSettings(), 3, [&](QDialog& d) {
        auto& f = Form(d);
        f.QuestionRunner = [](QDialog&) { return int(QDialog::Rejected); };
        for (const char* name : {"aFileClose", "aFileNewIcon"}) {
            Select(f, name);
            f.ui->hk->setKeySequence(QKeySequence(QStringLiteral("Ctrl+J")));
            f.ui->btSetHotkey->click(); // no menu item has Ctrl+J yet: no question
        }
        f.ui->btOk->click(); // the pair is refused
        // Read here because the callback returns Rejected in any case, which would hide whether
        // btOk had accepted the dialog.
        closed = d.result() == QDialog::Accepted;
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(closed);
    EXPECT_EQ(main->Action(QStringLiteral("aFileClose"))->shortcut(), closeKeys);
}

// Here the key belongs to a menu item already, so the question comes at btSetHotkey and not at
// btOk. Ctrl+O is the key of File / Open, and the text has to give that path, not the action's
// name.
TEST_F(OptionsDialog, SetNamesTheItemThatHasTheShortcutByItsPath)
{
    QString question;
    ShowOptions(test::AppSettings(), 3, [&](QDialog& d) {
        auto& f = Form(d);
        f.QuestionRunner = [&](QDialog& q) {
            question = static_cast<TConfirmDialog&>(q).ui->lb->text();
            // The question box is not on screen in this test, so isVisible would be false whatever
            // its state. isVisibleTo tells whether the check box would appear once the box is
            // shown.
            EXPECT_FALSE(static_cast<TConfirmDialog&>(q).ui->cbFuture->isVisibleTo(&q));
            return int(QDialog::Rejected);
        };
        Select(f, "aFileSave");
        EXPECT_EQ(f.ui->lbMenu->text(), QStringLiteral("Command: File / Save"));
        // Kept as the dialog's own 16-bit key value, where 0 stands for no key. Comparing values
        // before and after shows that a refused question leaves the pending key alone too, not
        // just the menu.
        const uint16_t before = f.HotkeyValues[Find(f, "aFileSave")];
        f.ui->hk->setKeySequence(QKeySequence(QStringLiteral("Ctrl+O")));
        f.ui->btSetHotkey->click();
        EXPECT_EQ(f.HotkeyValues[Find(f, "aFileSave")], before); // refused
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(question, QStringLiteral("Ctrl+O hotkey is already used with \n\"File / Open...\".\nContinue?"));
}

// Default fills the controls, and Cancel throws that away: the limit shows 1600 in the dialog, yet
// 700 stays in the settings. The new-icon values are the exception and keep the reset after
// Cancel: 48 x 16 at 8 bits becomes 32 x 32 at 24 bits with no palette.
TEST_F(OptionsDialog, DefaultThenCancelResetsOnlyTheNewIconProposal)
{
    test::AppSettings().Images.NewIconW = 48;
    test::AppSettings().Images.NewIconH = 16;
    test::AppSettings().Images.NewIconBPP = 8;
    test::AppSettings().Images.NewIconPal = QStringLiteral("x.pal");
    test::AppSettings().Search.ILHarvestLimit = 700;
    EXPECT_FALSE(ShowOptions(test::AppSettings(), 0, [](QDialog& d) {
        auto& f = Form(d);
        f.ui->btDefault->click();
        EXPECT_EQ(f.ui->edILHarvestLimit->value(), 1600);
        EXPECT_EQ(f.ui->rgCreateAtStartup->ItemIndex(), 1);
        EXPECT_EQ(f.ui->cbResample->currentIndex(), 6);
        EXPECT_EQ(f.ui->cbXPMCharType->currentText(), QStringLiteral("static const unsigned"));
        return int(QDialog::Rejected);
    }));
    EXPECT_EQ(test::AppSettings().Search.ILHarvestLimit, 700);
    EXPECT_EQ(test::AppSettings().Images.NewIconW, 32);
    EXPECT_EQ(test::AppSettings().Images.NewIconH, 32);
    EXPECT_EQ(test::AppSettings().Images.NewIconBPP, 24);
    EXPECT_EQ(test::AppSettings().Images.NewIconPal, QString());
}

// Two openings that build on each other. The first takes the key from File / Open with no defaults
// file to fall back on; the second has to bring Ctrl+O back from the real defaults file and clear
// the modified flag.
TEST_F(OptionsDialog, WithoutADefaultsFileResetClearsAndEveryShortcutCounts)
{
    ShowOptions(test::AppSettings(), 3, [this](QDialog& d) {
        auto& f = Form(d);
        // Must be set before btResetHotkey is clicked. With no file there is no default key to
        // return to, so reset gives 0.
        f.HotkeysDefFile = QStringLiteral("/nonexistent/hotkeys.def");
        Select(f, "aFileOpen");
        // Makes sure that there is a key to lose; without this the check for 0 after the reset
        // could pass on an item that had none.
        EXPECT_NE(f.HotkeyValues[Find(f, "aFileOpen")], 0);
        f.ui->btResetHotkey->click();
        EXPECT_EQ(f.HotkeyValues[Find(f, "aFileOpen")], 0);
        f.ui->btOk->click();
        return d.result();
    });
    EXPECT_EQ(main->Action(QStringLiteral("aFileOpen"))->shortcut(), QKeySequence());
    EXPECT_TRUE(test::AppSettings().Program.ModifiedHotkeys); // other items still have their shortcuts

    // With the build's defaults file nothing differs after Default and OK.
    ShowOptions(test::AppSettings(), 3, [](QDialog& d) {
        // GLINT_BINARY_DIR has to be a string literal, since it is joined with the path by the
        // preprocessor and compiler, not at run time.
        Form(d).HotkeysDefFile = QStringLiteral(GLINT_BINARY_DIR "/data/hotkeys.def");
        Form(d).ui->btDefault->click();
        Form(d).ui->btOk->click();
        return d.result();
    });
    EXPECT_FALSE(test::AppSettings().Program.ModifiedHotkeys);
    EXPECT_EQ(main->Action(QStringLiteral("aFileOpen"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
}

// A toolbar picture chosen from the program's own folder is stored by file name alone, without the
// folder in front.
TEST_F(OptionsDialog, ToolbarFileInTheProgramFolderIsStoredBare)
{
    // The name is appended directly, which relies on GetAppDir ending with a separator.
    const QString inside = GetAppDir() + QStringLiteral("options-test-toolbar.png");
    test::WriteWholeFile(inside, "not read here");
    ShowOptions(test::AppSettings(), 6, [&](QDialog& d) {
        auto& f = Form(d);
        // The same runner that answers questions elsewhere gets a file dialog here, hence the
        // different cast. The file is created beforehand so that the dialog has something real to
        // select.
        f.QuestionRunner = [&](QDialog& q) {
            static_cast<QFileDialog&>(q).selectFile(inside);
            return int(QDialog::Accepted);
        };
        f.ui->btOpenToolBar->click();
        return int(QDialog::Accepted);
    });
    // The file lies in the program's folder, not in the temporary home, so TearDown would not
    // remove it.
    QFile::remove(inside);
    EXPECT_EQ(test::AppSettings().Program.FileCustomToolbar, QStringLiteral("options-test-toolbar.png"));
}

// Walks through the three cases of CheckFolderDialogStyle: no style and Cancel gives false, no
// style and a choice gives true and stores it, and a style already set gives true without asking.
TEST_F(OptionsDialog, NoFolderStyleOpensTheDialogsPageFirst)
{
    test::AppSettings().Program.OpenFolderDialogStyle = 0;
    // Both start with values other than the expected 2 and -1, so a callback that did not run
    // cannot pass for one that did.
    int page = -1, selected = 5;
    EXPECT_FALSE(CheckFolderDialogStyle(test::AppSettings(), [&](QDialog& d) {
        page = Form(d).ui->PageControl->currentIndex();
        selected = Form(d).ui->rgSourceFolder->ItemIndex();
        return int(QDialog::Rejected);
    }));
    EXPECT_EQ(page, 2);
    EXPECT_EQ(selected, -1);
    EXPECT_TRUE(CheckFolderDialogStyle(test::AppSettings(), [](QDialog& d) {
        // Index 0 becomes style 1, which is no longer the unset value 0, so the next call has no
        // reason to ask.
        Form(d).ui->rgSourceFolder->SetItemIndex(0);
        return int(QDialog::Accepted);
    }));
    EXPECT_EQ(test::AppSettings().Program.OpenFolderDialogStyle, 1);
    EXPECT_TRUE(CheckFolderDialogStyle(test::AppSettings(), [](QDialog&) {
        ADD_FAILURE() << "asked although a style is set";
        return int(QDialog::Rejected);
    }));
}

// Accepting the dialog through the menu command must reach both open documents and the menus,
// while Cancel must reach neither.
TEST_F(OptionsDialog, OptionsCommandHandsTheSettingsOn)
{
    QStringList log;
    // The document writes the calls it receives to log, with its name in front, which is how the
    // hand-over is seen without a real editor.
    auto* document = new test::TRecordingDocument(TDocumentKind::Icon, QStringLiteral("one"), &log);
    document->ShowAndActivate();
    main->DialogRunner = [](QDialog& d) {
        Form(d).ui->cbShowMMI->setChecked(false);
        return int(QDialog::Accepted);
    };
    main->Action(QStringLiteral("mnOptions"))->trigger();
    // Looks for the one entry because activating the document may have logged others. After Cancel
    // the log was cleared first, so there an empty log can be asked for.
    EXPECT_TRUE(log.contains(QStringLiteral("one:ApplyDisplaySettings"))) << log.join(u',').toStdString();
    EXPECT_FALSE(main->Action(QStringLiteral("aFileOpen"))->isIconVisibleInMenu());
    // Cancel hands nothing on.
    log.clear();
    main->DialogRunner = [](QDialog&) { return int(QDialog::Rejected); };
    main->Action(QStringLiteral("mnOptions"))->trigger();
    EXPECT_TRUE(log.isEmpty());
}

// The screen resample filter chosen in Options is what the library grid draws enlarged images
// with, and so is the one read from config.ini when the program starts: "None" stretches plainly.
TEST_F(OptionsDialog, ResampleFilterReachesWhatDrawsResizedImages)
{
    // ResampleFilter is global and outlives the test. The destructor puts the old value back even
    // when a failed ASSERT leaves the function early.
    struct KeepFilter {
        uint8_t saved = ResampleFilter;
        ~KeepFilter() { ResampleFilter = saved; }
    } const keep;
    // Two colours side by side, drawn at four times their size: how many colours show.
    TIcon icon;
    TBitmap two(2, 1, pf24bit);
    WriteColor(two, 0, 0, 0x0000FF);
    WriteColor(two, 1, 0, 0xFF0000);
    icon.Images().AddBitmap(two, nullptr);
    // Draws the 2 x 1 picture at 8 x 4 and counts the different colours along one row. A plain
    // stretch gives four pixels of each colour, so 2; a filter blends around the middle and gives
    // more.
    const auto colours = [&] {
        TBitmap t(8, 4, pf24bit);
        DrawIconImageOnColor(t, 0, 0, 8, 4, *icon.Images()[0], clWhite);
        QSet<TColor> seen;
        for (int x = 0; x < 8; ++x)
            seen.insert(ReadColor(t, x, 2));
        return seen.size();
    };
    // Goes through the menu command, not the global, so the whole way from combo box to drawing is
    // tested.
    const auto choose = [&](int filter) {
        main->DialogRunner = [filter](QDialog& d) {
            Form(d).ui->cbResample->setCurrentIndex(filter);
            return int(QDialog::Accepted);
        };
        main->Action(QStringLiteral("mnOptions"))->trigger();
    };
    choose(0);
    EXPECT_EQ(colours(), 2);
    choose(5);
    EXPECT_GT(colours(), 2);
    // Leaves "None" in the settings file for the restart below to find.
    choose(0);

    // Started again with "None" in the settings file, after drawing filtered meanwhile.
    main.reset();
    // Set to a blending filter and the settings to defaults, so that the 0 and the two colours
    // checked below can come just from the file.
    ResampleFilter = 6;
    test::AppSettings() = TGeneralSettings();
    main = std::make_unique<TMainWindow>(services, test::AppSettings());
    main->WelcomeRunner = [](QDialog&) { return int(QDialog::Rejected); };
    // Called by hand because the window is not shown here. The checks follow it, as the stored
    // filter has to be in force by then.
    main->FormActivate();
    EXPECT_EQ(test::AppSettings().View.ResampleFilter, 0);
    EXPECT_EQ(colours(), 2);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

// The Hotkeys page lists the commands of the menus as this platform shows them: a command it
// never shows (the icon replacer, the web pages) or one the menus keep hidden (Clear Mask) gets no
// key there, as it has no item or help entry and a key would not run it.
TEST_F(OptionsDialog, HotkeysLeaveOutTheCommandsThisPlatformNeverShows)
{
    // The main window with the editors' and libraries' commands, as the program starts.
    main.reset();
    // Has to run before the new window is built, which is why the fixture's window is dropped
    // first and constructed again.
    test::RegisterCommandTexts(services);
    main = std::make_unique<TMainWindow>(services, test::AppSettings());
    QStringList names, texts;
    main->DialogRunner = [&](QDialog& d) {
        TOptionsDialog& f = Form(d);
        // An item can be a submenu's action; the name is then on the menu, not on the action, so
        // it is taken from there.
        for (const QAction* a : f.HotkeyItems)
            names << (a->menu() ? a->menu()->objectName() : a->objectName());
        for (QTreeWidgetItemIterator it(f.ui->tvMenu); *it; ++it)
            texts << (*it)->text(0);
        return int(QDialog::Rejected);
    };
    main->Action(QStringLiteral("mnOptions"))->trigger();
    // Guards the checks for absent names below, which would pass on an empty list. The next line
    // asks for one tree node for each item.
    ASSERT_GT(names.size(), 100);
    EXPECT_EQ(names.size(), texts.size());
    for (const char* name : kCommandsNotHere) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(names.contains(QLatin1String(name)));
        // A name may belong to a command or to a submenu, so the second lookup tries the menus.
        // The command must still exist: it is to be left out of the page, not out of the program.
        const QAction* action = main->Action(QLatin1String(name));
        if (!action)
            action = main->Menu(QLatin1String(name)) ? main->Menu(QLatin1String(name))->menuAction() : nullptr;
        ASSERT_TRUE(action) << "the command is still in the main window";
        // The ampersand marks the access key and is not part of the caption a user reads, so it is
        // removed before the comparison. startsWith also catches a node that has more text after
        // the caption.
        const QString caption = action->text().remove(QLatin1Char('&'));
        for (const QString& text : texts)
            EXPECT_FALSE(text.startsWith(caption)) << text.toStdString();
    }
    // The counterpart to the loop above: menus and commands that do belong on the page, so that
    // leaving out too much fails as well.
    for (const char* name : {"mnFile", "aFileOpen", "mnHelp", "aHelpContents", "aHelpAbout", "mnEffectsGrayscale"})
        EXPECT_TRUE(names.contains(QLatin1String(name))) << name;
    EXPECT_FALSE(names.contains(QStringLiteral("mnEffectsClearMask")));
    EXPECT_FALSE(main->Action(QStringLiteral("mnEffectsClearMask"))->isVisible());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u',').toStdString();
}

// With no editor open the Hotkeys page still lists the zoom commands (the View menu leaves them
// out then), and Backspace in the key field takes a command's key away instead of becoming its key.
TEST_F(OptionsDialog, HotkeysListTheZoomCommandsAndBackspaceTakesAKeyAway)
{
    main.reset();
    test::RegisterCommandTexts(services);
    main = std::make_unique<TMainWindow>(services, test::AppSettings());
    main->WelcomeRunner = [](QDialog&) { return int(QDialog::Rejected); };
    main->show();
    // The zoom check means something just while no editor is open, and the Backspace check just
    // while File / Open has a key; both are asserted before the dialog opens.
    ASSERT_EQ(main->GetDocumentCount(), 0);
    ASSERT_EQ(main->Action(QStringLiteral("aFileOpen"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
    QStringList names;
    QKeySequence before, after;
    main->DialogRunner = [&](QDialog& d) {
        TOptionsDialog& f = Form(d);
        for (const QAction* a : f.HotkeyItems)
            names << (a->menu() ? a->menu()->objectName() : a->objectName());
        // The page must be in front and the dialog active before the key field can take the focus,
        // so the order of these steps matters.
        f.ui->PageControl->setCurrentWidget(f.ui->tsHotkeys);
        d.show();
        d.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&d, 60000));
        Select(f, "aFileOpen");
        f.ui->hk->setFocus();
        before = f.ui->hk->keySequence();
        // The focus may sit on a child inside the key field, so the key goes to the widget that
        // really has it, and the check accepts the field or a descendant.
        QWidget* focus = QApplication::focusWidget();
        EXPECT_TRUE(focus == f.ui->hk || f.ui->hk->isAncestorOf(focus));
        QTest::keyClick(focus ? focus : f.ui->hk, Qt::Key_Backspace);
        // Read before Set is clicked, to see what the field made of the key. QKeySequenceEdit
        // normally records a pressed key as the shortcut, so Backspace would otherwise appear here
        // as the new key.
        after = f.ui->hk->keySequence();
        f.ui->btSetHotkey->click();
        f.ui->btOk->click();
        return d.result();
    };
    main->Action(QStringLiteral("mnOptions"))->trigger();
    for (const char* name : {"aDisplayZoomIn", "aDisplayZoomOut", "aDisplayAutoZoom"})
        EXPECT_TRUE(names.contains(QLatin1String(name))) << name;
    EXPECT_EQ(before, QKeySequence(QStringLiteral("Ctrl+O")));
    EXPECT_TRUE(after.isEmpty()) << after.toString().toStdString();
    EXPECT_TRUE(main->Action(QStringLiteral("aFileOpen"))->shortcut().isEmpty());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u',').toStdString();
}

// What the user sees on the export and import pages: each background colour box in its colour,
// and the long list of file types to search starting at its first type.
TEST_F(OptionsDialog, ExportColourBoxesShowTheirColoursAndTheTypeListStartsAtItsBeginning)
{
    // Colours in the settings keep red in the low byte, while QRgb has it in the high one:
    // 0x0000FF here is qRgb(255, 0, 0) in the table below.
    test::AppSettings().Colors.Back1bpp = clBlack;
    test::AppSettings().Colors.Back4bpp = 0x0000FF; // red
    test::AppSettings().Colors.Back8bpp = 0x00FF00; // green
    test::AppSettings().Search.IconMask = QStringLiteral("*.ico;*.cur;*.ani;*.icl;*.il;*.nil;*.dll;*.exe;*.ocx;*.cpl;*.scr;*.icpr;"
                                       "*.bmp;*.png;*.jpg;*.gif;*.tga;*.tif;*.psd;*.icns;*.xpm;*.xbm");
    ShowOptions(test::AppSettings(), 0, [](QDialog& d) -> int {
        auto& f = Form(d);
        f.resize(640, 480);
        f.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&f));
        f.ui->PageControl->setCurrentWidget(f.ui->tsExport);
        // Lets the layout and paint events of the page switch run, so that sizes and pixels are
        // those of the page now in front.
        QCoreApplication::processEvents();
        const struct {
            TImageButton* box;
            QRgb colour;
        } boxes[] = {{f.ui->btExport1bpp, qRgb(0, 0, 0)}, {f.ui->btExport4bpp, qRgb(255, 0, 0)},
                     {f.ui->btExport8bpp, qRgb(0, 255, 0)}};
        for (const auto& b : boxes) {
            SCOPED_TRACE(b.box->objectName().toStdString());
            EXPECT_TRUE(b.box->isVisible());
            EXPECT_GE(b.box->width(), 12);
            EXPECT_GE(b.box->height(), 12);
            // The centre is worked out from the image, not the widget, because on a scaled screen
            // the grabbed image is larger. The mask drops the alpha byte, which is not part of the
            // comparison.
            const QImage shown = b.box->grab().toImage();
            EXPECT_EQ(shown.pixel(shown.width() / 2, shown.height() / 2) & 0xFFFFFF, b.colour & 0xFFFFFF);
        }
        f.ui->PageControl->setCurrentWidget(f.ui->tsImport);
        QCoreApplication::processEvents();
        QLineEdit* types = f.ui->edScanMask;
        // If the whole list fitted, the cursor position would say nothing about which end is seen,
        // so the test first makes sure that it does not fit.
        EXPECT_GT(types->fontMetrics().horizontalAdvance(types->text()), types->width()) << "the list fits anyway";
        // QLineEdit puts the cursor at the end when text is set, and a long text is then scrolled
        // to its end. Position 0 is what brings the first type into view.
        EXPECT_EQ(types->cursorPosition(), 0);
        return int(QDialog::Rejected);
    });
}

} // namespace
} // namespace glint
