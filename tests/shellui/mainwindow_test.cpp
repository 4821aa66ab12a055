/*
 * Drives a real TMainWindow with recording documents and checks what a user would see: tabs,
 * menus, shortcuts, status panels, colours and the saved settings. The fixture points the settings
 * at a temporary home, resets the shared global state and builds a fresh window; a test then adds
 * documents or makers, writes a config text if it needs one, and calls FormActivate, which is
 * where the stored settings take effect. Handlers and dialog runners are replaced by lambdas that
 * count or collect, so no dialog waits for a user. A few tests work without the fixture: they call
 * free functions or start the built programs as child processes and inspect what these leave
 * behind.
 */
#include "MainWindowTest.h"
#include "recording.h"

#include "appbase/appexception.h"
#include "appbase/imagebutton.h"
#include "appbase/model/hotkeys.h"
#include "shell/mainwindow.h"
#include "shell/mainwindow_glyphs.h"
#include "appbase/appstate.h"
#include "appbase/model/settings.h"
#include "appbase/model/texts.h"
#include "platform/inifile.h"
#include "support/Fifo.h"
#include "support/GuiApp.h"
#include "support/Oracle.h"
#include "support/TempHome.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QTabBar>
#include <QToolButton>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace glint {
namespace {

using test::TRecordingDocument;

// The tests assign makers to services after the window has been built and expect it to use them,
// so the window works on this very object, which therefore has to outlive it.
class MainWindow : public ::testing::Test {
protected:
    // The config file name, the program settings, the kept colours and the exception handler live
    // outside the fixture and would carry over from one test to the next, so each is set anew
    // here. The temporary home has to exist before the file name is reset and the window is built.
    void SetUp() override
    {
        test::EnsureGuiApp();
        home_ = std::make_unique<test::TempHome>();
        ResetConfigFileName();
        test::AppSettings() = TGeneralSettings();
        KeptColors = TKeptColors();
        test::RegisterCommandTexts(services);
        // The handler captures the fixture itself, which is why TearDown has to replace it before
        // the fixture is gone.
        SetExceptionHandler([this](const QString& m) { errors << m; });
        NewMain();
    }
    // The welcome window of a first start is answered with Esc unless a test says otherwise.
    void NewMain()
    {
        // Without this reset, make_unique would construct the new window while the old one still
        // lived, because the assignment destroys the old one only afterwards.
        main.reset();
        main = std::make_unique<TMainWindow>(services, test::AppSettings());
        // Returning a result directly keeps the modal dialog from running and blocking the test.
        // The count lets a test check how often the window wanted to show it.
        main->WelcomeRunner = [this](QDialog&) {
            ++welcomes;
            return int(QDialog::Rejected);
        };
    }
    void TearDown() override
    {
        // The window goes first, while the exception handler, the config file name and the
        // temporary home it may still use are in place; the home goes last.
        main.reset();
        SetExceptionHandler({});
        ResetConfigFileName();
        home_.reset();
    }

    // Activating the document is what gives it a tab; no window is passed in. The label serves as
    // caption and as prefix of the log entries, as in "last:close". Tests may delete the returned
    // document themselves, and its tab then disappears.
    TRecordingDocument* Add(TDocumentKind kind, const QString& label)
    {
        auto* d = new TRecordingDocument(kind, label, &log);
        d->ShowAndActivate();
        return d;
    }
    QTabBar* Tabs() const { return main->findChild<QTabBar*>(QStringLiteral("pc")); }
    // Relies on tabs and documents sharing one order, so that the tab index is also the document
    // index. With no tab open the index passed on is -1.
    TDocumentWindow* Current() const { return main->GetDocument(Tabs()->currentIndex()); }
    // Call it before FormActivate, since the tests expect stored values to apply from there on.
    void WriteConfig(const QByteArray& text)
    {
        test::WriteWholeFile(GetConfigFileName(), text);
    }

    std::unique_ptr<test::TempHome> home_;
    TProgramServices services;
    // TearDown empties this pointer explicitly. Members are destroyed in reverse order, so log and
    // errors, declared below, would otherwise go before the window while documents and the handler
    // still point at them.
    std::unique_ptr<TMainWindow> main;
    QStringList log;
    QStringList errors;
    int welcomes = 0;
};

TEST_F(MainWindow, CloseAsksFromTheLastTabAndStopsAtTheFirstRefusal)
{
    Add(TDocumentKind::Icon, QStringLiteral("first"));
    // The refusal sits in the middle, so the test can tell both the direction of the asking and
    // the point where it stops.
    Add(TDocumentKind::IconLibrary, QStringLiteral("middle"))->AllowClose = false;
    Add(TDocumentKind::Cursor, QStringLiteral("last"));
    main->show();
    EXPECT_FALSE(main->close());
    // The documents are asked in the order 2, 1. The refusal at 1 ends the round, so "first" at
    // index 0 has no entry.
    EXPECT_EQ(log, (QStringList{QStringLiteral("last:close"), QStringLiteral("middle:close")}));
    EXPECT_TRUE(main->isVisible());
    EXPECT_FALSE(QFile::exists(GetConfigFileName())); // nothing written
}

TEST_F(MainWindow, CloseWritesTheSettingsWhenEveryDocumentAgrees)
{
    Add(TDocumentKind::Icon, QStringLiteral("a"));
    main->show();
    // Handles the events queued by show() before the window is asked to close.
    QCoreApplication::processEvents();
    EXPECT_TRUE(main->close());
    TMemIniFile ini(GetConfigFileName());
    // One key from each of two sections shows that both the bars and the window placement were
    // written.
    EXPECT_TRUE(ini.ValueExists(QStringLiteral("Display"), QStringLiteral("StandardToolBar")));
    EXPECT_TRUE(ini.ValueExists(QStringLiteral("Cfg"), QStringLiteral("WinWidth")));
}

TEST_F(MainWindow, DestroyingReturnsToTheReturnWindowElseTheFirstTab)
{
    auto* lib = Add(TDocumentKind::IconLibrary, QStringLiteral("lib"));
    Add(TDocumentKind::Icon, QStringLiteral("between"));
    auto* editor = Add(TDocumentKind::Icon, QStringLiteral("item"));
    // The tabs are now lib, between, item. A plain step to the neighbouring tab would land on
    // "between", so arriving at lib shows that it was not the neighbour that was taken.
    editor->ReturnWindow = lib;
    delete editor;
    EXPECT_EQ(main->ActiveChild, lib);
    EXPECT_EQ(Current(), lib);
    EXPECT_FALSE(lib->isHidden());

    auto* editor2 = Add(TDocumentKind::Icon, QStringLiteral("item2"));
    editor2->ReturnWindow = lib;
    // The return window is destroyed first, while editor2 is still active. When editor2 goes too,
    // there is nothing to return to, and the choice falls on index 0, which by now is "between".
    delete lib;
    delete editor2;
    EXPECT_EQ(Current(), main->GetDocument(0));
    EXPECT_EQ(main->ActiveChild, main->GetDocument(0));
    EXPECT_EQ(main->ActiveChild->objectName(), QStringLiteral("between"));
    EXPECT_EQ(main->ActiveOf(TDocumentKind::Icon), main->ActiveChild);
    EXPECT_EQ(main->ActiveOf(TDocumentKind::IconLibrary), nullptr);
}

// With no document left, every pointer to an active one has to become null and the title loses its
// " - only" part; a pointer left behind would refer to a deleted object.
TEST_F(MainWindow, DestroyingTheLastDocumentLeavesNothingActive)
{
    auto* d = Add(TDocumentKind::Cursor, QStringLiteral("only"));
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Glintmark - only"));
    delete d;
    EXPECT_EQ(main->GetDocumentCount(), 0);
    EXPECT_EQ(Tabs()->currentIndex(), -1);
    EXPECT_EQ(main->ActiveChild, nullptr);
    EXPECT_EQ(main->ActiveOf(TDocumentKind::Cursor), nullptr);
    EXPECT_EQ(main->ActiveEditor(), nullptr);
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Glintmark"));
}

TEST_F(MainWindow, PointersByKindAndMenusFollowTheActiveDocument)
{
    auto* ani = Add(TDocumentKind::Animation, QStringLiteral("ani"));
    EXPECT_EQ(main->ActiveOf(TDocumentKind::Animation), ani);
    EXPECT_EQ(main->ActiveEditor(), ani);
    EXPECT_TRUE(main->Menu(QStringLiteral("mnCursor"))->menuAction()->isVisible());
    EXPECT_FALSE(main->Menu(QStringLiteral("mnLib"))->menuAction()->isVisible());
    EXPECT_EQ(main->ActiveBox, ani->CanvasView());
    auto* lib = Add(TDocumentKind::CursorLibrary, QStringLiteral("clib"));
    EXPECT_EQ(main->ActiveOf(TDocumentKind::CursorLibrary), lib);
    // The animation is still open, yet its pointer is null: ActiveOf answers for the active
    // document only, not for the last one used of that kind.
    EXPECT_EQ(main->ActiveOf(TDocumentKind::Animation), nullptr);
    EXPECT_EQ(main->ActiveEditor(), nullptr);
    // A library is no editor, so both the editor and the canvas view have to be dropped when it
    // becomes active.
    EXPECT_EQ(main->ActiveBox, nullptr);
    EXPECT_TRUE(main->Menu(QStringLiteral("mnLib"))->menuAction()->isVisible());
    EXPECT_FALSE(main->Menu(QStringLiteral("mnTools"))->menuAction()->isVisible());
    EXPECT_TRUE(ani->isHidden());
    EXPECT_FALSE(lib->isHidden());
}

TEST_F(MainWindow, ColoursTravelBetweenEditorsAndLibrariesMakeAWhite)
{
    auto* first = Add(TDocumentKind::Icon, QStringLiteral("first"));
    // These four values are handed on when the next editor becomes active. The alphas go along
    // because this canvas is marked as 32-bit.
    first->Canvas.SetColors(0x112233, 0x445566, 70, 80);
    first->Canvas.Is32 = true;
    auto* second = Add(TDocumentKind::Cursor, QStringLiteral("second"));
    EXPECT_EQ(second->Canvas.A, 0x112233u);
    EXPECT_EQ(second->Canvas.B, 0x445566u);
    EXPECT_EQ(second->Canvas.AA, 70);
    EXPECT_EQ(second->Canvas.AB, 80);

    second->Canvas.SetColors(0x010203, 0x040506, 1, 2); // a 24-bit image: alphas stay
    Add(TDocumentKind::IconLibrary, QStringLiteral("lib"));
    first->ShowActive();
    // Three sources meet here. A was 0x010203 in the second editor but turned white on the way
    // through the library, B is still the second editor's 0x040506, and the alphas 70 and 80 are
    // the first editor's, since the 24-bit canvas did not replace them with 1 and 2.
    EXPECT_EQ(first->Canvas.A, 0xFFFFFFu);
    EXPECT_EQ(first->Canvas.B, 0x040506u);
    EXPECT_EQ(first->Canvas.AA, 70);
    EXPECT_EQ(first->Canvas.AB, 80);
}

TEST_F(MainWindow, TabsShowAmpersandsAndCycle)
{
    auto* a = Add(TDocumentKind::Icon, QStringLiteral("R&D"));
    // A tab bar reads a single ampersand as the mark of a shortcut letter, so the label has to
    // double it to be shown as typed.
    EXPECT_EQ(Tabs()->tabText(0), QStringLiteral("R&&D"));
    Add(TDocumentKind::Icon, QStringLiteral("b"));
    auto* c = Add(TDocumentKind::Icon, QStringLiteral("c"));
    // The last of three tabs is active, so going forward wraps from index 2 to 0, and going back
    // afterwards wraps from 0 to 2.
    main->Action(QStringLiteral("aWindowNext"))->trigger();
    EXPECT_EQ(main->ActiveChild, a);
    main->Action(QStringLiteral("aWindowPrev"))->trigger();
    EXPECT_EQ(main->ActiveChild, c);
    EXPECT_FALSE(c->isHidden());
    EXPECT_TRUE(a->isHidden());
}

// A hidden document's controls let go of the main window's commands they show, so that a change of
// a command reaches the document shown, not every document open; shown again, they show the
// command as it is then, in their places.
TEST_F(MainWindow, OnlyTheDocumentShownCarriesTheCommands)
{
    // Cut is shown by a tool button and copy by an image button, and both also stand in the
    // context menu, so each kind of control that can carry a command is covered.
    QAction* cut = main->Action(QStringLiteral("aEditCut"));
    QAction* copy = main->Action(QStringLiteral("aEditCopy"));
    ASSERT_TRUE(cut && copy);
    struct TControls {
        TRecordingDocument* Document;
        QToolButton* Button;
        TImageButton* Image;
        QMenu* Menu;
        QList<QAction*> Items;
    };
    std::vector<TControls> docs;
    for (int i = 0; i < 10; ++i) {
        TControls c{Add(TDocumentKind::IconLibrary, QStringLiteral("doc%1").arg(i)), nullptr, nullptr, nullptr, {}};
        // The controls are added while their document is the one shown. The next turn of the loop
        // hides it, which is when they have to let go of the commands.
        c.Button = new QToolButton(c.Document);
        c.Button->setDefaultAction(cut);
        c.Image = new TImageButton(c.Document);
        c.Image->SetAction(copy);
        c.Menu = new QMenu(c.Document);
        QAction* own = c.Menu->addAction(QStringLiteral("own"));
        c.Menu->addAction(cut);
        QAction* gap = c.Menu->addSeparator();
        c.Menu->addAction(copy);
        // The expected order of the menu. Cut and copy stand at positions 1 and 3, among items of
        // the menu's own, so commands merely appended on return would be noticed.
        c.Items = {own, cut, gap, copy};
        docs.push_back(c);
    }
    // The documents whose controls or menus carry the action.
    const auto carriers = [&](QAction* action) {
        QList<TDocumentWindow*> found;
        // Each object carrying the action is followed up through its parents until a document is
        // met. The main window's own menus and buttons lead to none of these documents and so do
        // not count; a document with both a button and a menu is listed once.
        for (QObject* object : action->associatedObjects())
            for (const TControls& c : docs)
                for (QObject* o = object; o; o = o->parent())
                    if (o == c.Document && !found.contains(c.Document))
                        found << c.Document;
        return found;
    };
    EXPECT_EQ(carriers(cut), QList<TDocumentWindow*>{docs.back().Document});
    EXPECT_EQ(carriers(copy), QList<TDocumentWindow*>{docs.back().Document});

    // The first document is hidden at this point and its controls are detached, so they miss these
    // changes and have to pick them up when it is shown again.
    cut->setEnabled(false);
    cut->setText(QStringLiteral("Cut changed"));
    copy->setEnabled(false);
    copy->setToolTip(QStringLiteral("Copy changed"));
    const TControls& first = docs.front();
    first.Document->ShowActive();
    EXPECT_EQ(carriers(cut), QList<TDocumentWindow*>{first.Document});
    EXPECT_EQ(first.Button->defaultAction(), cut);
    EXPECT_FALSE(first.Button->isEnabled());
    EXPECT_EQ(first.Button->text(), QStringLiteral("Cut changed"));
    EXPECT_FALSE(first.Image->isEnabled());
    EXPECT_EQ(first.Image->toolTip(), QStringLiteral("Copy changed"));
    // Compares the whole list, so a command put back in the wrong place or twice fails as well.
    EXPECT_EQ(first.Menu->actions(), first.Items);
    // The buttons run their commands again.
    cut->setEnabled(true);
    copy->setEnabled(true);
    int cuts = 0, copies = 0;
    QObject::connect(cut, &QAction::triggered, [&] { ++cuts; });
    QObject::connect(copy, &QAction::triggered, [&] { ++copies; });
    // The image button gets a real mouse event below, so the window is shown first.
    main->show();
    first.Button->click();
    QTest::mouseClick(first.Image, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(cuts, 1);
    EXPECT_EQ(copies, 1);
}

TEST_F(MainWindow, OpenFilesMenuListsNineAndAllFilesFromNine)
{
    QList<TRecordingDocument*> docs;
    for (int i = 0; i < 10; ++i)
        docs << Add(TDocumentKind::Icon, QStringLiteral("doc%1").arg(i));
    auto visibleItems = [this] {
        int n = 0;
        // The menu has nine fixed items whatever the number of documents; the unused ones are
        // hidden, so counting the visible ones gives the documents listed.
        for (int i = 0; i < 9; ++i)
            n += main->WindowMenuItem(i)->isVisible();
        return n;
    };
    QAction* all = main->Action(QStringLiteral("aWindowAll"));
    // The menu is filled by hand after each change, since the counts below describe the state at
    // the last filling.
    main->FillWindowMenu();
    EXPECT_EQ(visibleItems(), 9);
    EXPECT_TRUE(all->isVisible());
    // The items are numbered from 1 while their indexes start at 0, so index 8 carries the
    // shortcut digit 9.
    EXPECT_EQ(main->WindowMenuItem(8)->text(), QStringLiteral("&9. doc8"));
    // The counts step through 10, 9 and 8 documents. The command for all files is still offered at
    // exactly nine and disappears at eight.
    delete docs.takeLast();
    main->FillWindowMenu();
    EXPECT_EQ(visibleItems(), 9);
    EXPECT_TRUE(all->isVisible());
    delete docs.takeLast();
    main->FillWindowMenu();
    EXPECT_EQ(visibleItems(), 8);
    EXPECT_FALSE(all->isVisible());
    // The deleted documents were the active ones and had no return window, so the first tab took
    // over.
    EXPECT_EQ(main->ActiveChild, docs[0]);
    EXPECT_TRUE(main->WindowMenuItem(0)->isChecked()); // the active one
    EXPECT_FALSE(main->WindowMenuItem(7)->isChecked());
    main->WindowMenuItem(2)->trigger();
    EXPECT_EQ(main->ActiveChild, docs[2]);
}

TEST_F(MainWindow, FirstActivationRunsOnceAndMakesTheStartupDocument)
{
    int made = 0;
    services.Makers.ForKind(TDocumentKind::IconLibrary) = [&] {
        ++made;
        return new TRecordingDocument(TDocumentKind::IconLibrary, QString(), &log);
    };
    // Welcome=0 is needed for the startup document to be made at all; the 2 picks the icon library
    // maker set above.
    WriteConfig("[Cfg]\nWelcome=0\nCreateAtStartup=2\n");
    main->FormActivate();
    // The second activation must not create another document, so the counter stays at 1.
    main->FormActivate();
    EXPECT_EQ(made, 1);
    ASSERT_EQ(main->GetDocumentCount(), 1);
    EXPECT_EQ(main->ActiveChild, main->ActiveOf(TDocumentKind::IconLibrary));
    EXPECT_EQ(main->ActiveChild->Caption(), QStringLiteral("New Icon Library 1"));
}

// A config.ini that is a named pipe would block the start for ever: the window starts with the
// defaults and says once which file it left alone.
TEST_F(MainWindow, NamedPipeSettingsFileStartsWithDefaultsAndSaysSo)
{
    // The pipe stands at the very path of the settings file, in the temporary home, so the window
    // meets it on its normal way of reading settings.
    test::TFifo fifo(GetConfigFileName());
    ASSERT_TRUE(fifo.Made());
    (void)TakeRefusedSettingsFiles();
    QStringList messages;
    SetMessageHandler([&](const QString& text) { messages << text; });
    fifo.StartWatch();
    main->FormActivate();
    // A second window in the same process repeats the start. Both starts show the welcome window,
    // but the refused file is reported only once between them.
    NewMain();
    main->FormActivate();
    EXPECT_FALSE(fifo.EndWatch()) << "the start blocked on the pipe";
    // The handler refers to the local list, so it has to be removed before the test function
    // returns.
    SetMessageHandler({});
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QDir::toNativeSeparators(GetConfigFileName()))) << messages[0].toStdString();
    EXPECT_EQ(welcomes, 2); // the default settings: the welcome window
    // Neither start may replace the pipe by an ordinary file.
    EXPECT_TRUE(fifo.IsStillFifo());
}

TEST_F(MainWindow, WelcomeOnSuppressesTheStartupDocument)
{
    int made = 0;
    // CreateAtStartup 1 would call this maker. It stays unused because the welcome window takes
    // precedence, and the fixture's runner rejects that window without choosing a command.
    services.Makers.NewIcon = [&] {
        ++made;
        return new TRecordingDocument(TDocumentKind::Icon, QStringLiteral("x"), &log);
    };
    main->FormActivate(); // defaults: Welcome on, CreateAtStartup 1
    EXPECT_EQ(welcomes, 1);
    EXPECT_EQ(made, 0);
}

TEST_F(MainWindow, TheWelcomeCodeTriggersItsCommand)
{
    int made = 0;
    services.Makers.NewIcon = [&] {
        ++made;
        return new TRecordingDocument(TDocumentKind::Icon, QStringLiteral("x"), &log);
    };
    // The runner clicks the button instead of running the dialog. The click finishes the dialog
    // with that button's code, and the code is handed back just as a real run would return it.
    main->WelcomeRunner = [](QDialog& d) {
        d.findChild<QAbstractButton*>(QStringLiteral("btNewIcon"))->click();
        return d.result();
    };
    main->FormActivate();
    EXPECT_EQ(made, 1);
    main->FormActivate(); // a later activation shows nothing and makes nothing
    EXPECT_EQ(made, 1);
}

TEST_F(MainWindow, CommandsWithoutTheirMakerAreDisabled)
{
    // Only the cursor maker is set, so the icon command, which has none, serves as the
    // counterpart.
    services.Makers.NewCursor = [&] { return new TRecordingDocument(TDocumentKind::Cursor, QStringLiteral("c"), &log); };
    // The enabled states are worked out in this call, so it has to be repeated after the document
    // has been added.
    main->UpdateUIOnIdle();
    EXPECT_FALSE(main->Action(QStringLiteral("aFileNewIcon"))->isEnabled());
    EXPECT_TRUE(main->Action(QStringLiteral("aFileNewCursor"))->isEnabled());
    EXPECT_FALSE(main->Action(QStringLiteral("aFileClose"))->isEnabled());
    main->Action(QStringLiteral("aFileNewCursor"))->trigger();
    EXPECT_EQ(main->GetDocumentCount(), 1);
    main->UpdateUIOnIdle();
    EXPECT_TRUE(main->Action(QStringLiteral("aFileClose"))->isEnabled());
    // One document alone leaves nothing to switch to, so the command stays disabled although a
    // document is open.
    EXPECT_FALSE(main->Action(QStringLiteral("aWindowNext"))->isEnabled());
}

TEST_F(MainWindow, ScreenBelowTrueColourAsksOnceUntilSilenced)
{
    struct Case {
        int depth;
        bool tick;
        int shown;
        bool warnAfter;
    };
    // Each row gives the screen depth, whether the box is ticked, how often the question appears
    // and whether the warning is still on afterwards. Ticking the box at 16 bits shows the
    // question once and turns the setting off; at 24 bits nothing is shown and the setting stays
    // on.
    const Case cases[] = {{16, false, 1, true}, {16, true, 1, false}, {24, false, 0, true}};
    for (const Case& c : cases) {
        NewMain();
        // The settings are shared by all rows. Without this reset the second row's tick would
        // leave the warning off and fail the third row.
        test::AppSettings() = TGeneralSettings();
        // A global that SetUp does not reset. The last row leaves it at 24, a depth that raises no
        // question, so keep such a row at the end.
        ScreenBitsPerPixel = c.depth;
        int shown = 0;
        QString caption;
        main->DialogRunner = [&](QDialog& d) {
            ++shown;
            caption = d.windowTitle();
            if (c.tick)
                d.findChild<QAbstractButton*>(QStringLiteral("cbFuture"))->setChecked(true);
            return int(QDialog::Accepted);
        };
        main->FormActivate();
        EXPECT_EQ(shown, c.shown) << c.depth;
        if (c.shown)
            EXPECT_EQ(caption, QStringLiteral("Information"));
        EXPECT_EQ(test::AppSettings().Confirm.WarnNotTrueColorMode, c.warnAfter) << c.depth << c.tick;
    }
}

TEST_F(MainWindow, EveryShortcutSurvivesTheStoredCode)
{
    int checked = 0;
    for (QAction* item : main->HotkeyItems()) {
        if (item->shortcut().isEmpty())
            continue;
        // Going to the 16-bit code and back has to give the same key sequence, because the code is
        // the form in which hotkeys are stored. A code of 0 would mean no key.
        const uint16_t code = KeySequenceToShortCut(item->shortcut());
        EXPECT_NE(code, 0) << item->objectName().toStdString();
        EXPECT_EQ(ShortCutToKeySequence(code), item->shortcut()) << item->objectName().toStdString();
        ++checked;
    }
    // Keeps the test from passing when no item has a shortcut and the loop has compared nothing.
    EXPECT_GT(checked, 0);
    main->FormActivate(); // adds the keypad keys
    const uint16_t zoomIn = KeySequenceToShortCut(main->Action(QStringLiteral("aDisplayZoomIn"))->shortcut());
    EXPECT_EQ(zoomIn, 0x6B);
}

TEST_F(MainWindow, StoredHotkeysReplaceAndRemoveShortcuts)
{
    // The number is 0x604F: the low byte 0x4F is the letter O, and the bits 0x6000 stand for Ctrl
    // and Shift.
    WriteConfig("[Hotkeys]\nModifiedHotkeys=1\naFileOpen=24655\n"); // Ctrl+Shift+O
    main->FormActivate();
    EXPECT_EQ(main->Action(QStringLiteral("aFileOpen"))->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    // A hidden item without its key loses its shortcut.
    EXPECT_TRUE(main->Action(QStringLiteral("mnHiddenTerminate"))->shortcut().isEmpty());
    // The same holds for an ordinary command. Once ModifiedHotkeys=1 is set, the section counts as
    // the complete list, and a command it does not name ends up without a shortcut.
    EXPECT_TRUE(main->Action(QStringLiteral("aFileNewIcon"))->shortcut().isEmpty());
    main->Action(QStringLiteral("aEditCopy"))->setShortcut(QKeySequence(Qt::Key_F9));
    main->SaveSettings();
    TMemIniFile ini(GetConfigFileName());
    // The default of -1 tells a missing entry from a stored one. That matters most for the next
    // check, where a command without a shortcut has to be written as 0 and not left out.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Hotkeys"), QStringLiteral("aEditCopy"), -1), 0x78);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Hotkeys"), QStringLiteral("mnHiddenTerminate"), -1), 0);
}

TEST_F(MainWindow, BarsAndPlacementComeBackFromTheSettings)
{
    WriteConfig("[Display]\nStatusBar=0\nWinBar=0\n[Cfg]\nWinWidth=640\nWinHeight=480\nWinLeft=40\nWinTop=30\n");
    main->FormActivate();
    // The window itself is never shown in this test, so isVisible would be false for each bar;
    // isVisibleTo asks whether the bar would appear together with the window.
    EXPECT_FALSE(main->findChild<QWidget*>(QStringLiteral("sBar"))->isVisibleTo(main.get()));
    EXPECT_FALSE(main->findChild<QWidget*>(QStringLiteral("pnWin"))->isVisibleTo(main.get()));
    // This bar has no key in the config, so it has to keep its default and stay visible.
    EXPECT_TRUE(main->findChild<QWidget*>(QStringLiteral("pnBar"))->isVisibleTo(main.get()));
    EXPECT_EQ(main->size(), QSize(640, 480));
    EXPECT_EQ(main->pos(), QPoint(40, 30));
}

TEST_F(MainWindow, ExceptionsOfSlotsReachTheOneHandler)
{
    QAction probe;
    // An exception must not travel out of a slot through Qt's signal code. Guard catches it inside
    // the slot and passes its message to the handler installed in SetUp, which adds it to errors.
    QObject::connect(&probe, &QAction::triggered, main.get(), Guard([] { throw Exception(QStringLiteral("boom")); }));
    probe.trigger();
    EXPECT_EQ(errors, QStringList{QStringLiteral("boom")});
}

TEST_F(MainWindow, StatusPanelsFollowTheDocumentKind)
{
    auto* icon = Add(TDocumentKind::Icon, QStringLiteral("icon"));
    icon->Canvas.Zoom = 8;
    main->UpdateStatusBar();
    // The blanks in front of the text leave room for the glyph drawn over the panel.
    EXPECT_EQ(main->StatusPanel(4)->text(), StatusGlyphSpacer + QStringLiteral("8:1"));
    EXPECT_EQ(main->StatusPanel(3)->text(), StatusGlyphSpacer + QStringLiteral("32x32"));
    auto* lib = Add(TDocumentKind::IconLibrary, QStringLiteral("lib"));
    // Stands in for a library writing its own counts. The update that follows has to leave panels
    // 1 and 2 alone while it empties the zoom in panel 4.
    main->StatusPanel(1)->setText(QStringLiteral("Icons 3"));
    main->StatusPanel(2)->setText(QStringLiteral("Selected 1"));
    main->UpdateStatusBar();
    EXPECT_EQ(main->StatusPanel(1)->text(), QStringLiteral("Icons 3"));
    EXPECT_TRUE(main->StatusPanel(4)->text().isEmpty());
    // Panels 1 and 2 are a library's own, whichever kind it is.
    Add(TDocumentKind::CursorLibrary, QStringLiteral("clib"));
    main->StatusPanel(1)->setText(QStringLiteral("Cursors 2"));
    main->UpdateStatusBar();
    EXPECT_EQ(main->StatusPanel(1)->text(), QStringLiteral("Cursors 2"));
    // Still the text written under the icon library: neither the switch to another library nor the
    // update touches this panel.
    EXPECT_EQ(main->StatusPanel(2)->text(), QStringLiteral("Selected 1"));
    EXPECT_TRUE(main->StatusPanel(4)->text().isEmpty());
    Add(TDocumentKind::Icon, QStringLiteral("icon2"));
    main->UpdateStatusBar();
    // With an editor active the panels no longer belong to a library, so the left-over counts have
    // to be cleared.
    EXPECT_TRUE(main->StatusPanel(1)->text().isEmpty());
    EXPECT_TRUE(main->StatusPanel(2)->text().isEmpty());
    Q_UNUSED(lib);
}

TEST(Program, UninstallSwitchEndsWithoutTouchingTheSettings)
{
    test::TempHome home;
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The child process is pointed at the temporary home through its environment, so anything
        // it wrote as settings would turn up there and fail the check for an empty directory.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.ConfigHome());
        env.insert(QStringLiteral("HOME"), home.Path());
        // Lets the program start on a machine without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(GLINT_BINARY_DIR "/glintmark"), {QStringLiteral("-uninstall")});
        ASSERT_TRUE(p.waitForFinished(test::kChildRunHangMs));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0);
        EXPECT_TRUE(QDir(home.ConfigHome()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    }
    // The switch counts only in this exact lower-case spelling and only as the sole argument; a
    // file name beside it means a normal start.
    EXPECT_TRUE(HandleUninstallSwitch({QStringLiteral("-uninstall")}));
    EXPECT_FALSE(HandleUninstallSwitch({QStringLiteral("-Uninstall")}));
    EXPECT_FALSE(HandleUninstallSwitch({QStringLiteral("-uninstall"), QStringLiteral("a.ico")}));
}

TEST(Program, ShellIconSizeDefaults)
{
    // Missing text and text that is no number both give 32; a number is taken as it is.
    EXPECT_EQ(ShellIconSizeFromText(QString()), 32);
    EXPECT_EQ(ShellIconSizeFromText(QStringLiteral("48")), 48);
    EXPECT_EQ(ShellIconSizeFromText(QStringLiteral("big")), 32);
}

} // namespace
} // namespace glint

#include <QImage>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace glint {
namespace {

TEST(Screenshots, GlintShotWritesTheMainWindowAndEveryTopMenu)
{
    test::EnsureGuiApp();
    QStringList menus;
    {
        // A window is built here only to learn the names of the top menus, and it is gone before
        // the tool starts. The hidden menu is left out, as it never appears in the menu bar.
        test::TempHome home;
        TProgramServices services;
        TMainWindow window(services, test::AppSettings());
        for (QAction* top : window.findChild<QMenuBar*>()->actions())
            if (top->menu() && top->menu()->objectName() != QLatin1String("mnHidden"))
                menus << top->menu()->objectName();
    }
    ASSERT_EQ(menus.size(), 9);
    QTemporaryDir out;
    QStringList args{QStringLiteral("-o"), out.path()};
    // The option is repeated for each menu, so a single run of the tool delivers all the pictures.
    for (const QString& m : menus)
        args << QStringLiteral("--menu") << m;
    QProcess p;
    p.start(QStringLiteral(GLINT_BINARY_DIR "/tools/glint-shot"), args);
    ASSERT_TRUE(p.waitForFinished(test::kChildRunHangMs));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QStringList files = QDir(out.path()).entryList({QStringLiteral("*.png")});
    auto shot = [&](const QString& pattern) {
        const QStringList hits = files.filter(QRegularExpression(pattern));
        // Without a matching file the result is a null image, so a missing picture shows up in the
        // checks below as a wrong size instead of ending the test.
        return hits.isEmpty() ? QImage() : QImage(out.filePath(hits.first()));
    };
    const QImage start = shot(QStringLiteral("^00-start-.*-fmMain\\.png$"));
    EXPECT_EQ(start.size(), QSize(900, 640));
    for (const QString& m : menus) {
        // The menu name fills both places of the pattern: for mnLib it becomes "-mnLib-", some
        // digits and "-mnLib.png" at the end of the file name.
        const QImage menu = shot(QStringLiteral("-%1-\\d+-%1\\.png$").arg(m));
        EXPECT_FALSE(menu.isNull()) << m.toStdString();
        EXPECT_GT(menu.height(), 20) << m.toStdString();
    }
}

} // namespace
} // namespace glint

#include "appbase/imagebutton.h"
#include "support/ProgramSettings.h"

namespace glint {
namespace {

TEST_F(MainWindow, StatusGlyphsShowForACanvasOnly)
{
    main->resize(900, 640);
    main->show();
    main->FormActivate();
    // The strips lie beside the program, not beside the test.
    main->ilmenu = TGlyphList();
    main->ilmenu.Width = main->ilmenu.Height = 16;
    ASSERT_TRUE(LoadImageStrip(QStringLiteral(GLINT_BINARY_DIR "/menu.png"), main->ilmenu, nullptr, 0x232323));
    Add(TDocumentKind::Icon, QStringLiteral("icon"));
    main->UpdateUIOnIdle();
    QLabel* colour = main->Glyphs().StatusGlyph(0);
    ASSERT_TRUE(colour->isVisible());
    // Each glyph lies inside its own panel's frame, as the bar laid the panels out, and before
    // the blanks that lead the panel's text end: "32x32" in the size panel stays whole.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Glyphs 0, 1 and 2 belong to panels 2, 3 and 4.
        const QLabel* panel = main->StatusPanel(i + 2);
        // The contents rectangle is in the panel's own coordinates, while the glyph's geometry is
        // in its parent's. Moving it by the panel's position makes the two comparable.
        const QRect room = panel->contentsRect().translated(panel->pos());
        const QRect glyph = main->Glyphs().StatusGlyph(i)->geometry();
        EXPECT_EQ(glyph.size(), QSize(16, 16));
        EXPECT_TRUE(room.contains(glyph)) << glyph.x() << "," << glyph.y() << " in " << room.x() << "," << room.y() << " "
                                          << room.width() << "x" << room.height();
        // The right edge of a QRect is left + width - 1, so a 16-pixel glyph starting at x ends at
        // x + 15. That must not lie beyond the width of the leading blanks, or the glyph would
        // cover the text.
        EXPECT_LE(glyph.right(), room.left() + panel->fontMetrics().horizontalAdvance(StatusGlyphSpacer));
    }
    // The size after the spacer still fits its panel.
    const QLabel* size = main->StatusPanel(3);
    ASSERT_EQ(size->text(), StatusGlyphSpacer + QStringLiteral("32x32"));
    const QFontMetrics metrics = size->fontMetrics();
    // A framed label without an indent of its own sets its text in by half the width of an x, so
    // that much is added to the text width before it is compared.
    EXPECT_LE(metrics.horizontalAdvance(size->text()) + metrics.horizontalAdvance(QLatin1Char('x')) / 2,
              size->contentsRect().width());
    Add(TDocumentKind::IconLibrary, QStringLiteral("lib"));
    main->UpdateUIOnIdle();
    EXPECT_FALSE(colour->isVisible());
}

TEST_F(MainWindow, ToolbarButtonsRunTheirCommands)
{
    int made = 0;
    // The maker has to be in place before the idle update, which enables the command; a disabled
    // button would ignore the click.
    services.Makers.NewIcon = [&] {
        ++made;
        return new TRecordingDocument(TDocumentKind::Icon, QStringLiteral("x"), &log);
    };
    main->show();
    main->UpdateUIOnIdle();
    // A toolbar button is named after its command with "tb" in front.
    auto* button = main->findChild<TImageButton*>(QStringLiteral("tbaFileNewIcon"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->ImageIndex, MainActionGlyph(services.Commands, QStringLiteral("aFileNewIcon")));
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(made, 1);
}

// Actions are found by name through a kept index: one renamed or deleted is not found under the
// old name, one made later under that name is.
TEST_F(MainWindow, ActionsAreFoundByTheirPresentName)
{
    QAction* open = main->Action(QStringLiteral("aFileOpen"));
    ASSERT_NE(open, nullptr);
    // Asked twice on purpose, so that the second answer can come from the index already built.
    EXPECT_EQ(main->Action(QStringLiteral("aFileOpen")), open);
    open->setObjectName(QStringLiteral("aFileOpenRenamed"));
    // The index may still hold the action under its old name, so a hit has to be checked against
    // the present name.
    EXPECT_EQ(main->Action(QStringLiteral("aFileOpen")), nullptr);
    EXPECT_EQ(main->Action(QStringLiteral("aFileOpenRenamed")), open);
    auto* later = new QAction(main.get());
    later->setObjectName(QStringLiteral("aFileOpen"));
    EXPECT_EQ(main->Action(QStringLiteral("aFileOpen")), later);
    delete later;
    // The deleted action must not be handed out from the index; the caller would get a dangling
    // pointer.
    EXPECT_EQ(main->Action(QStringLiteral("aFileOpen")), nullptr);
    open->setObjectName(QStringLiteral("aFileOpen"));
    EXPECT_EQ(main->Action(QStringLiteral("aFileOpen")), open);
}

} // namespace
} // namespace glint

namespace glint {
namespace {

// The glyph each command's record names, by the command's name.
std::map<QString, int> RecordGlyphs(const TMainWindow& main)
{
    std::map<QString, int> glyphs;
    // A negative glyph number means the record names none. Such commands are left out of the map,
    // so a failed lookup means "no glyph".
    for (const TActionDef& def : main.CommandTexts())
        if (def.Glyph >= 0)
            glyphs[QLatin1String(def.Name)] = def.Glyph;
    return glyphs;
}

// Every button of the standard toolbar shows the glyph its command's record names; a command
// whose record names none has no button.
TEST_F(MainWindow, ToolbarGlyphsAreTheRecordsOwn)
{
    main->FormActivate();
    const std::map<QString, int> glyphs = RecordGlyphs(*main);
    // The search also finds image buttons outside the toolbar, so the "tb" prefix selects the
    // right ones. Cutting it off turns "tbaFileNewIcon" into the command name "aFileNewIcon".
    for (const TImageButton* button : main->findChildren<TImageButton*>()) {
        if (!button->objectName().startsWith(QLatin1String("tb")))
            continue;
        const QString name = button->objectName().mid(2);
        SCOPED_TRACE(name.toStdString());
        const auto glyph = glyphs.find(name);
        // A button whose command has no glyph fails here, before the iterator is read.
        ASSERT_NE(glyph, glyphs.end()) << "the record names no glyph";
        EXPECT_EQ(button->ImageIndex, glyph->second);
    }
}

// After the first activation every key an action holds is the one its record declares (the
// keypad key over the plain one), and every key a record declares is on its action.
TEST_F(MainWindow, KeysAreTheRecordsOwn)
{
    // The keypad keys are added by this call, so the comparison would not hold before it.
    main->FormActivate();
    std::map<QString, QString> declared;
    for (const TActionDef& def : main->CommandTexts()) {
        // Both texts are dereferenced to test for an empty string, so a record has to supply at
        // least an empty string for each and never null.
        const char* key = *def.Keypad ? def.Keypad : def.Shortcut;
        if (*key)
            declared[QLatin1String(def.Name)] =
                QKeySequence(QLatin1String(key), QKeySequence::PortableText).toString(QKeySequence::PortableText);
    }
    // First direction: from the actions to the records. Unnamed actions and those without keys are
    // passed over, which is why a second loop is needed.
    for (const QAction* action : main->findChildren<QAction*>()) {
        if (action->objectName().isEmpty() || action->shortcuts().isEmpty())
            continue;
        SCOPED_TRACE(action->objectName().toStdString());
        QStringList held;
        for (const QKeySequence& key : action->shortcuts())
            held << key.toString(QKeySequence::PortableText);
        const auto record = declared.find(action->objectName());
        ASSERT_NE(record, declared.end()) << "a key no record declares: " << held.join(',').toStdString();
        // Compares the complete list of keys, so an action holding the keypad key in addition to
        // the plain one fails too.
        EXPECT_EQ(held, QStringList{record->second});
    }
    // Second direction: from the records to the actions. It finds a declared key whose action is
    // missing or has lost its shortcut, cases the first loop skips.
    for (const auto& [name, key] : declared) {
        SCOPED_TRACE(name.toStdString());
        const QAction* action = main->Action(name);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->shortcut().toString(QKeySequence::PortableText), key);
    }
}

} // namespace
} // namespace glint
