// The searches of a library window on real files: Find in Folder through its dialog (tree and
// single folder, duplicates excluded on a second run, errors listed or not), Find on Entire
// Computer over a mount table, Find Associated over a key store and a mingw-built DLL, and files
// and folders dropped on the window.
#include "libraries/librarywindow.h"
#include "appbase/appwindows.h"
#include "libraries/librarywindow_operations.h"
#include "libraries/librarywindow_search.h"
#include "libraries/librarywindow_search_dialogs.h"
#include "libraries/scanprogress_window.h"

#include "widgets/errorlist_dialog.h"
#include "foundation/filesystem.h"
#include "foundation/systeminfo.h"
#include "iconformats/icon.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/iconimage.h"
#include "appbase/appexception.h"
#include "shell/mainwindow.h"
#include "appbase/model/settings.h"
#include "support/DropFiles.h"
#include "support/GuiApp.h"
#include "support/Oracle.h"
#include "support/TempHome.h"
#include "LibraryWindowTest.h"

#include "dialogs/options_dialog.h"
#include "appbase/radiogroup.h"

#include "ui_fmAskDups.h"
#include "ui_fmConfiguration.h"
#include "ui_fmFindInFolders.h"
#include "support/ProgramSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace glint {
namespace {

using test::ReadWholeFile;
using test::RunOracle;
using test::WriteWholeFile;

// An icon (or cursor) file of one image of the side, by the outside tools.
void MakeIcon(const QString& path, int side, bool cursor = false)
{
    // Callers may name a file in a folder that does not exist yet, such as sub/deeper/c.ico, so
    // the folders are made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString png = path + QStringLiteral(".png");
    // A fatal check in a helper leaves only the helper, not the test that called it, so a missing
    // tool shows up as a failure here and again in the caller's own checks.
    ASSERT_TRUE(RunOracle(QStringLiteral("convert-im6.q16"),
                          {QStringLiteral("-size"), QStringLiteral("%1x%1").arg(side), QStringLiteral("xc:#3366CC"), png},
                          "imagemagick-6.q16"));
    QStringList args{QStringLiteral("-c")};
    // A cursor file also needs a hot spot; it is put at 1,1 for every cursor made here.
    if (cursor)
        args << QStringLiteral("--cursor") << QStringLiteral("-X") << QStringLiteral("1") << QStringLiteral("-Y")
             << QStringLiteral("1");
    args << QStringLiteral("-o") << path << png;
    ASSERT_TRUE(RunOracle(QStringLiteral("icotool"), args, "icoutils"));
    // The picture made on the way, such as a.ico.png, is removed so that the searched tree holds
    // only the files a test put there.
    QFile::remove(png);
}

// Adds to the library window fixture a temporary tree to search and a dialog runner that answers
// in the user's place. The names of the dialogs shown go to asked and the lines of each error list
// to listed, so a test can check both what was found and what was reported.
class LibrarySearch : public test::LibraryWindowTest {
protected:
    void SetUp() override
    {
        sized_ = false;
        LibraryWindowTest::SetUp();
        root = dir_.path() + QStringLiteral("/tree/");
    }
    // Style 0 makes Find in Folder ask for a folder dialog first, as a later test shows. Starting
    // at 1 lets the other tests go straight to the search dialog.
    void BeforeMainWindow() override { test::AppSettings().Program.OpenFolderDialogStyle = 1; }
    TLibraryWindow* Make(TDocumentKind kind)
    {
        // A new document becomes the active child, which is how its window is picked up below; the
        // cast gives null if a window of another class is active.
        EXPECT_TRUE(main->CreateDocument(kind == TDocumentKind::IconLibrary ? QStringLiteral("aFileNewIconLib")
                                                                             : QStringLiteral("aFileNewCursorLib")));
        auto* lib = dynamic_cast<TLibraryWindow*>(main->ActiveChild.data());
        // The Find dialog gets the folder; the error list is recorded.
        lib->DialogRunner = [this](QDialog& d) {
            // Recorded before the type is looked at, so dialogs that are merely accepted below are
            // noted too.
            asked << d.objectName();
            if (auto* find = qobject_cast<TFindInFoldersDialog*>(&d)) {
                find->ui->edFolder->setText(searchFolder);
                find->ui->btOk->click();
                        // The dialog's own result is returned, not a fixed Accepted, because OK is
                        // refused when the folder does not exist.
                        return find->result();
            }
            if (auto* list = qobject_cast<TErrorListDialog*>(&d))
                listed << list->Lines().join(u'\n');
            return int(QDialog::Accepted);
        };
        return lib;
    }
    // Builds the tree the scans share. Each icon has its own width (16, 24, 32, and 48 in the dot
    // folder), so a width identifies an item. big.zip holds 13 * 1048576 = 13631488 random bytes
    // stored without compression, so the archive is at least that large.
    void Fill()
    {
        MakeIcon(root + QStringLiteral("a.ico"), 16);
        MakeIcon(root + QStringLiteral("sub/b.ico"), 24);
        MakeIcon(root + QStringLiteral("sub/deeper/c.ico"), 32);
        MakeIcon(root + QStringLiteral(".dot/hidden.ico"), 48);
        // Above the largest archive a scan reads: listed by the adds that list errors.
        ASSERT_TRUE(RunOracle(QStringLiteral("/usr/bin/python3"),
                              {QStringLiteral("-c"),
                               QStringLiteral("import os, sys, zipfile\n"
                                              "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_STORED) as z:\n"
                                              "    z.writestr('big.ico', os.urandom(13 * 1048576))\n"),
                               root + QStringLiteral("big.zip")},
                              "python3"));
        // A file that is no icon at all, for the scans whose mask lets text files through.
        WriteWholeFile(root + QStringLiteral("notes.txt"), "text");
    }

    QTemporaryDir dir_;
    // root ends with a slash, so names can be appended directly. searchFolder is read only when
    // the dialog runs, so a test may set it after Make.
    QString root, searchFolder;
    QStringList asked, listed;
};

TEST_F(LibrarySearch, FindInFolderWalksTheTreeOnceAndExcludesDuplicatesTheSecondTime)
{
    Fill();
    TLibraryWindow* lib = Make(TDocumentKind::IconLibrary);
    searchFolder = root;
    // The text files are in the mask on purpose: notes.txt is then looked at, and must still add
    // no item. Subfolders and duplicates are left at the default settings, which this test relies
    // on.
    test::AppSettings().Search.IconMask = QStringLiteral("*.ico;*.txt");
    test::AppSettings().Search.SearchArchives = true;
    main->Action(QStringLiteral("aLibScanFolder"))->trigger();
    EXPECT_EQ(Names(*lib), QStringList({"a", "b", "c"})) << "no dot folder, no text file";
    // Item 2 is c, the icon made 32 pixels wide, so names and pictures have stayed together.
    EXPECT_EQ(lib->Items().GetIcon(2)->Images()[0]->GetWidth(), 32);
    EXPECT_EQ(lib->Sources.SourceName(1), root + QStringLiteral("sub/b.ico"));
    EXPECT_TRUE(lib->GetModified());
    EXPECT_FALSE(lib->Operations().Busy());
    EXPECT_TRUE(main->KeptWindows().Progress.isNull()) << "the progress window goes with the scan";
    // The search folder was given with a slash at its end and is stored without it.
    EXPECT_EQ(test::AppSettings().Last.SearchIconsDir, dir_.path() + QStringLiteral("/tree"));
    // The duplicate-excluding add lists the broken file.
    ASSERT_EQ(listed.size(), 1) << listed.join('\n').toStdString();
    // One line for one broken file: the dot folder and the text file are not errors.
    EXPECT_EQ(listed[0], QStringLiteral("Archive too large: ") + root + QStringLiteral("big.zip"));

    listed.clear();
    // The same three icons are met again. As each equals one already held, the count stays 3
    // instead of growing to 6.
    main->Action(QStringLiteral("aLibScanFolder"))->trigger();
    EXPECT_EQ(lib->Items().Count(), 3) << "a second scan with duplicates excluded adds nothing";
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// With no folder dialog chosen yet, Find in Folder first shows Options on its Dialogs page:
// Cancel there ends the search before the Find Icons dialog; OK with a choice goes on to it.
TEST_F(LibrarySearch, FindInFolderEndsWhenTheFolderDialogQuestionIsCancelled)
{
    for (const TDocumentKind kind : {TDocumentKind::IconLibrary, TDocumentKind::CursorLibrary}) {
        SCOPED_TRACE(int(kind));
        TLibraryWindow* lib = Make(kind);
        // No page has this index, so the check against 2 fails if Options was never shown.
        int optionsPage = -1;
        bool confirm = false;
        // Replaces the runner set by Make. It answers both dialogs of the sequence and writes
        // their names to asked in the order they appear.
        lib->DialogRunner = [&](QDialog& d) {
            if (auto* options = qobject_cast<TOptionsDialog*>(&d)) {
                asked << QStringLiteral("Options");
                optionsPage = options->ui->PageControl->currentIndex();
                // The first choice is marked in both rounds. Only OK may store it, and item 0 is
                // stored as style 1, since 0 means that nothing has been chosen yet.
                options->ui->rgSourceFolder->SetItemIndex(0);
                (confirm ? options->ui->btOk : options->ui->btCancel)->click();
                return d.result();
            }
            asked << d.objectName();
            // The search dialog is turned down, so even the round that reaches it scans nothing
            // and the library stays empty.
            return int(QDialog::Rejected);
        };
        for (const bool ok : {false, true}) {
            asked.clear();
            confirm = ok;
            // Set again in each round and for each kind of library, because a round that ends with
            // OK leaves 1 behind and the question would not come up again.
            test::AppSettings().Program.OpenFolderDialogStyle = 0;
            main->Action(QStringLiteral("aLibScanFolder"))->trigger();
            EXPECT_EQ(optionsPage, 2);
            if (ok) {
                ASSERT_EQ(asked.size(), 2) << asked.join(u',').toStdString();
                EXPECT_EQ(asked[1], QStringLiteral("fmFindInFolders"));
                EXPECT_EQ(test::AppSettings().Program.OpenFolderDialogStyle, 1);
            } else {
                // Options alone: after Cancel the search dialog must not follow, and the style
                // stays 0 so that the next search asks again.
                EXPECT_EQ(asked, QStringList({QStringLiteral("Options")}));
                EXPECT_EQ(test::AppSettings().Program.OpenFolderDialogStyle, 0);
            }
            EXPECT_EQ(lib->Items().Count(), 0);
            EXPECT_FALSE(lib->Operations().Busy());
        }
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(LibrarySearch, SingleFolderScanListsErrorsTheSilentTreeScanDoesNot)
{
    Fill();
    TLibraryWindow* lib = Make(TDocumentKind::IconLibrary);
    searchFolder = root;
    // With duplicates allowed, the second scan below can add a.ico again, which shows that it
    // really visited the folder.
    test::AppSettings().Search.ExcludeDups = false;
    test::AppSettings().Search.IncludeSubDirs = false;
    test::AppSettings().Search.SearchArchives = true;
    test::AppSettings().Search.IconMask = QStringLiteral("*.ico");
    // Called directly instead of through the menu action; the runner still supplies the folder to
    // the dialog.
    lib->Search().ScanFolder();
    EXPECT_EQ(Names(*lib), QStringList({"a"}));
    EXPECT_EQ(listed, QStringList({QStringLiteral("Archive too large: ") + root + QStringLiteral("big.zip")}))
        << "the single-folder scan lists every error";

    listed.clear();
    test::AppSettings().Search.IncludeSubDirs = true;
    // The tree scan meets big.zip as well, but adds silently: the one item from before plus a, b
    // and c makes four, and no error list appears.
    lib->Search().ScanFolder();
    EXPECT_EQ(Names(*lib), QStringList({"a", "a", "b", "c"}));
    EXPECT_TRUE(listed.isEmpty()) << listed.join('\n').toStdString();
}

TEST_F(LibrarySearch, FindOnEntireComputerWalksEachMountOnce)
{
    Fill();
    TLibraryWindow* lib = Make(TDocumentKind::IconLibrary);
    // Two lines in the format of a Linux mount table. The second mount lies inside the first, so a
    // walk of the first that also entered sub would find b and c twice.
    const QByteArray table = "/dev/sda1 " + QFile::encodeName(RemoveBackslash(root)) + " ext4 rw 0 0\n" +
                             "/dev/sdb1 " + QFile::encodeName(root + QStringLiteral("sub")) + " xfs rw 0 0\n";
    test::AppSettings().Search.IconMask = QStringLiteral("*.ico");
    // Starts true, so a false afterwards can only have been read from the dialog's box.
    bool archives = true;
    lib->DialogRunner = [&](QDialog& d) {
        auto* ask = qobject_cast<TFindOnDisksDialog*>(&d);
        // Any other dialog that comes up during the scan is accepted without a look.
        if (!ask)
            return int(QDialog::Accepted);
        // Excluding duplicates would hide an icon found twice. With it off, the list of names
        // proves that no folder was walked a second time.
        ask->ui->cbExcludeDups->setChecked(false);
        archives = ask->ui->cbArc->isChecked();
        return int(QDialog::Accepted);
    };
    // The table is passed in, so the walk covers the test's folders and not the disks of the
    // machine.
    lib->Search().ScanDrivesOf(ParseMountTable(table));
    EXPECT_FALSE(archives);
    EXPECT_FALSE(test::AppSettings().Search.ExcludeDups);
    EXPECT_EQ(Names(*lib), QStringList({"a", "b", "c"}));
}

// A module of icon groups 1 to 4 and 154, each of its own size, linked by mingw.
QByteArray GroupsDll()
{
    QTemporaryDir dir;
    const QString d = dir.path();
    QString rc;
    // The groups stand at positions 0 to 4, and the widths tell them apart: position 3 is group 4
    // with 32 pixels, and group 154 stands at position 4 with 48.
    const std::pair<int, int> groups[] = {{1, 16}, {2, 20}, {3, 24}, {4, 32}, {154, 48}};
    for (const auto& [id, side] : groups) {
        MakeIcon(d + QStringLiteral("/g%1.ico").arg(id), side);
        // One resource script line for each group, such as 154 ICON "g154.ico".
        rc += QStringLiteral("%1 ICON \"g%1.ico\"\n").arg(id);
    }
    WriteWholeFile(d + QStringLiteral("/s.rc"), rc.toLatin1());
    // The script names its icons without a folder, so the folder is given as an include path for
    // them to be found.
    EXPECT_TRUE(RunOracle(QStringLiteral("x86_64-w64-mingw32-windres"),
                          {QStringLiteral("-I"), d, QStringLiteral("-i"), d + QStringLiteral("/s.rc"),
                           QStringLiteral("-o"), d + QStringLiteral("/s.o")},
                          "binutils-mingw-w64-x86-64"));
    // A DLL of resources only: the entry point is set to 0 because there is no code to start.
    EXPECT_TRUE(RunOracle(QStringLiteral("x86_64-w64-mingw32-ld"),
                          {QStringLiteral("--dll"), QStringLiteral("-e"), QStringLiteral("0"), QStringLiteral("-o"),
                           d + QStringLiteral("/s.dll"), d + QStringLiteral("/s.o")},
                          "binutils-mingw-w64-x86-64"));
    // The bytes are read before the temporary folder is removed on return, so the caller gets the
    // module without its files.
    return ReadWholeFile(d + QStringLiteral("/s.dll"));
}

TEST_F(LibrarySearch, FindAssociatedTakesTheIndexedItemUnderTheExtension)
{
    const QString win = dir_.path() + QStringLiteral("/win/");
    // A small Windows folder of the test's own, so a %SystemRoot% path and a bare module name both
    // lead to the module made here.
    const QString system = win + QStringLiteral("system32/");
    QDir().mkpath(system);
    WriteWholeFile(system + QStringLiteral("shell32.dll"), GroupsDll());
    const QString store = dir_.path() + QStringLiteral("/classes.reg");
    // Four file types with four forms of icon entry: a full path with position 3, a bare name with
    // the resource number 154 written as -154, "%1" for the file itself, and position 9 in a
    // module of five groups. The last two name no icon that can be taken.
    WriteWholeFile(store, "REGEDIT4\r\n\r\n"
                          "[HKEY_CLASSES_ROOT\\.txt]\r\n@=\"txtfile\"\r\n\r\n"
                          "[HKEY_CLASSES_ROOT\\txtfile\\DefaultIcon]\r\n@=\"%SystemRoot%\\\\system32\\\\shell32.dll,3\"\r\n\r\n"
                          "[HKEY_CLASSES_ROOT\\.bmp]\r\n@=\"bmpfile\"\r\n\r\n"
                          "[HKEY_CLASSES_ROOT\\bmpfile\\DefaultIcon]\r\n@=\"shell32.dll,-154\"\r\n\r\n"
                          "[HKEY_CLASSES_ROOT\\.abc]\r\n@=\"abcfile\"\r\n\r\n"
                          "[HKEY_CLASSES_ROOT\\abcfile\\DefaultIcon]\r\n@=\"%1\"\r\n\r\n"
                          "[HKEY_CLASSES_ROOT\\.zzz]\r\n@=\"zzzfile\"\r\n\r\n"
                          "[HKEY_CLASSES_ROOT\\zzzfile\\DefaultIcon]\r\n@=\"%SystemRoot%\\\\system32\\\\shell32.dll,9\"\r\n");
    TLibraryWindow* lib = Make(TDocumentKind::IconLibrary);
    lib->Search().FindAssociatedIconsIn(store, win, system);
    // Only two of the four types give an item, and bmp comes before txt although the store lists
    // .txt first.
    ASSERT_EQ(Names(*lib), QStringList({"bmp", "txt"}));
    EXPECT_EQ(lib->Items().GetIcon(0)->Images()[0]->GetWidth(), 48) << "the item named 154";
    EXPECT_EQ(lib->Items().GetIcon(1)->Images()[0]->GetWidth(), 32) << "the fourth item";
    EXPECT_EQ(lib->Sources.SourceName(1), system + QStringLiteral("shell32.dll"));
    // The source records the position in the module, not the resource number: group 154 is the
    // fifth, hence 4.
    EXPECT_EQ(lib->Sources.IndexOf(0), 4);
    EXPECT_EQ(lib->Sources.IndexOf(1), 3);
    EXPECT_TRUE(lib->GetModified());
    EXPECT_FALSE(lib->Operations().Busy());
    // The entries that gave no icon are passed over without an error list.
    EXPECT_TRUE(listed.isEmpty());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(LibrarySearch, DroppedFolderOnACursorLibraryIsScannedWithTheCursorMasks)
{
    MakeIcon(root + QStringLiteral("x.cur"), 32, true);
    MakeIcon(root + QStringLiteral("in/y.cur"), 48, true);
    // An icon among the cursors: it would be picked up if the scan used the icon masks.
    MakeIcon(root + QStringLiteral("z.ico"), 16);
    WriteWholeFile(dir_.path() + QStringLiteral("/readme.txt"), "text");
    TLibraryWindow* lib = Make(TDocumentKind::CursorLibrary);
    // The window gets a size and its pending events first, so that the drop point 10,10 lies
    // inside a laid-out window.
    lib->resize(400, 300);
    QCoreApplication::processEvents();
    auto drop = [&](const QString& path) { EXPECT_TRUE(test::DropFiles(*lib, {path}, QPoint(10, 10))); };
    // The slash is taken off, so the path names the folder itself.
    drop(RemoveBackslash(root));
    EXPECT_EQ(Names(*lib), QStringList({"x", "y"})) << "the icon is not among the cursor masks";
    EXPECT_TRUE(lib->GetModified());
    // A dropped file that holds no cursor changes nothing and raises neither a message nor an
    // error list.
    drop(dir_.path() + QStringLiteral("/readme.txt"));
    EXPECT_EQ(lib->Items().Count(), 2);
    EXPECT_TRUE(listed.isEmpty()) << listed.join('\n').toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_FALSE(lib->Operations().Busy());
}

} // namespace
} // namespace glint
