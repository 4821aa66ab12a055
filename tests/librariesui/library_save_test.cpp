// The library windows' open and save roads through the real actions and dialogs: every save
// target reopens here with the same names and images and is read by outside tools; image lists
// open from strips; mask sheets; the write-back question over a mingw-built module; the limit
// and duplicate-name messages write nothing.
#include "libraries/librarywindow.h"
#include "libraries/librarywindow_operations.h"
#include "libraries/librarywindow_saving.h"
#include "libraries/librarygrid.h"
#include "libraries/librarywindow_save.h"
#include "libraries/model/library_save_model.h"
#include "foundation/windowutils_core.h"

#include "canvas/maskcolor_dialog.h"
#include "widgets/reopenmenu.h"
#include "iconformats/icon.h"
#include "iconformats/cursorlibrary.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/iconcollection.h"
#include "iconformats/pngimage.h"
#include "iconformats/iconimage.h"
#include "platform/bitmap.h"
#include "appbase/appexception.h"
#include "shell/mainwindow.h"
#include "shell/mainwindow_open.h"
#include "appbase/appstate.h"
#include "appbase/model/settings.h"
#include "appbase/commondialogs.h"
#include "support/MainModule.h"
#include "dialogs/iconfiledialogs.h"
#include "editors/iconeditor.h"
#include "editors/iconeditor_files.h"
#include "dialogs/importimagelist_dialog.h"
#include "dialogs/exportlibraryitems_dialogs.h"
#include "dialogs/options_dialog.h"
#include "dialogs/model/exportnames.h"
#include "support/GuiApp.h"
#include "support/Oracle.h"
#include "support/SolidIcon.h"
#include "support/TempHome.h"
#include "support/OrdinaryUser.h"
#include "support/FileSizeLimit.h"
#include "LibrarySaveTest.h"
#include "StopAtFirstItems.h"

#include "ui_fmConfiguration.h"
#include "ui_fmMaskColor.h"
#include "ui_fmZipOptions.h"
#include "libraries/librarywindow_savezipoptions.h"
#include "support/ProgramSettings.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QFileDialog>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <QApplication>

#include <cstdio>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include <utility>

namespace glint {
namespace {

using test::ChooseFile;

// With -b, file(1) leaves the path out of its answer, so a folder or file name that happens to
// contain "PE32" cannot pass for the type. A run that fails is recorded as a non-fatal failure,
// and the caller goes on with whatever text came back, trimmed of its line end.
QString FileType(const QString& path)
{
    QByteArray out;
    EXPECT_TRUE(test::RunOracle(QStringLiteral("file"), {QStringLiteral("-b"), path}, "file", &out));
    return QString::fromLatin1(out).trimmed();
}

// file(1) names our 16-bit libraries "Windows Icons Library 16-bit", other NE modules "... NE for MS
// Windows ..."; 32-bit ones "PE32".
bool IsNE(const QString& path)
{
    // The answer is fetched once and searched twice, since each FileType call starts the outside
    // tool. A PE32 module and a collection both give false, so a test that must tell those two
    // apart checks for "PE32" as well.
    const QString type = FileType(path);
    return type.contains(QLatin1String("NE for MS Windows")) || type.contains(QLatin1String("Library 16-bit"));
}

QByteArray Sha256(const QString& path)
{
    // The result is the raw 32-byte digest, not hex text. Tests compare two of these to show that
    // a file stayed the same, or that two writers gave equal bytes, without a failure printing
    // whole files.
    return QCryptographicHash::hash(test::ReadWholeFile(path), QCryptographicHash::Sha256);
}

// Fixture for the save tests. SetUp leaves a 32-bit lib.icl with three items in the test folder. A
// test opens it, installs runners that answer the dialogs in place of a user, triggers an action
// and then looks at the file, at the document's name and modified flag, and at the lists errors
// and messages. Those lists gather over the whole test, so a test with several rounds clears them
// before each one.
class LibrarySave : public test::LibrarySaveTest {
protected:
    // The library with its second item renamed, shown as the active tab once its events ran: the
    // status panel its saves write their progress into.
    QLabel* ChangedAndShown(TLibraryWindow& lib)
    {
        // The name is set straight in the item list, so ItemsChanged has to follow for the window
        // to learn of it. Callers rely on the document counting as modified from here on, without
        // a SetModified of their own.
        lib.Items().SetName(1, QStringLiteral("CHANGED"));
        lib.ItemsChanged();
        lib.ShowAndActivate();
        // Events still waiting from showing the tab are handled here, before a caller puts its
        // event filter on the label, so the filter starts with the paints of the save.
        QCoreApplication::processEvents();
        return main->StatusPanel(0);
    }
    void SetUp() override
    {
        // Set before the base SetUp so that it already runs with this value.
        sized_ = false;
        LibrarySaveTest::SetUp();
        TIconLibrary icl;
        // Each item has a 16-pixel image, which is what strips and mask sheets are made from:
        // three items give 3 x 16 = 48 by 16 pixels. The order counts too, as tests address BETA
        // as item 1. GAMMA's colour has alpha 0x80, that is 128, so a target that loses partial
        // alpha shows up.
        icl.Icons.AddIcon(QStringLiteral("ALPHA"), test::SolidIcon({16, 32}, 0xFFFF0000));
        icl.Icons.AddIcon(QStringLiteral("BETA"), test::SolidIcon({16}, 0xFF00FF00));
        icl.Icons.AddIcon(QStringLiteral("GAMMA"), test::SolidIcon({16, 48}, 0x800000FF));
        // The source file is a 32-bit module despite the .icl extension, which the 16-bit
        // libraries share. The form of a file therefore has to be read from its content, as
        // FileType and IsNE do.
        icl.Write32BitFile(Path("lib.icl"));
    }
    void TearDown() override
    {
        // The base takes its windows down first; then the runner is emptied, so the answer one
        // test gave to the new image list dialog cannot serve a later test.
        LibrarySaveTest::TearDown();
        NewImageListRunner = {};
    }
    // The dialogs a library window asks while saving: properties accepted as they stand, the mask
    // colour "Transparent", the zip options with the format and read-me given.
    void AnswerWindowDialogs(TLibraryWindow& lib, int zipFormat = 0, const QString& readme = {})
    {
        // The format and the read-me text are captured by value, so the runner may outlive this
        // call. The fixture is captured by pointer, which means duplicateAnswer is read when the
        // question comes up: a test may change it after installing the runner and need not install
        // it again.
        lib.DialogRunner = [=, this](QDialog& d) {
            // Recorded before any branch, so message boxes and dialogs that get no special answer
            // appear in the list as well.
            asked << d.objectName();
            if (auto* mask = dynamic_cast<TMaskColorDialog*>(&d))
                mask->ui->rbMaskTransparent->setChecked(true);
            // The format is an index into the dialog's list. In these tests 0 gives a zip with one
            // .ico per item and 1 a zip holding a single 16-bit library. An empty read-me text
            // unticks its box, so no Readme.txt is asked for.
            if (auto* zip = dynamic_cast<TZipOptionsDialog*>(&d)) {
                zip->ui->cbDestFormat->setCurrentIndex(zipFormat);
                zip->ui->cbReadme->setChecked(!readme.isEmpty());
                zip->ui->me->setPlainText(readme);
            }
            // A message box is answered with the number of a button, not with Accepted, so it has
            // to be caught before the common accept below. Cancel in duplicateAnswer thus reaches
            // the caller as Cancel.
            if (dynamic_cast<QMessageBox*>(&d))
                return int(duplicateAnswer);
            d.accept();
            return int(QDialog::Accepted);
        };
    }

    // Icons to Folder answered: icon files into the folder, over those there; the error list's
    // text goes to *listed.
    static void AnswerIconsToFolder(TLibraryWindow& lib, const QString& folder, QString* listed = nullptr)
    {
        // Both the export dialog and the list of errors after it come through this runner. The
        // list is known by its text field "me" and is read before the cast below sends every
        // dialog but the export one away as accepted. The string behind listed must live as long
        // as the runner is installed; with a null pointer the text is not kept.
        lib.DialogRunner = [=](QDialog& d) {
            if (auto* list = d.findChild<QPlainTextEdit*>(QStringLiteral("me")); list && listed)
                *listed = list->toPlainText();
            auto* e = qobject_cast<TExportLibraryItemsDialog*>(&d);
            if (!e)
                return int(QDialog::Accepted);
            // The format is looked up by its name, so a change in the order of the export formats
            // does not change what this helper picks.
            e->cbDestFormat->setCurrentIndex(FindExportFormat(QStringLiteral("ico")));
            e->edDir->setText(folder);
            e->cbOver->setChecked(true);
            return int(QDialog::Accepted);
        };
    }

    // Object names of the dialogs AnswerWindowDialogs answered, in the order they came. Nothing in
    // the fixture clears it, so a check against the full list covers the whole test up to that
    // point; googletest builds a new fixture for each test, so it starts empty.
    QStringList asked;
    // The button given to any message box a library window runs through AnswerWindowDialogs. Ok
    // lets a save go on past duplicate names, Cancel stops it.
    QMessageBox::StandardButton duplicateAnswer = QMessageBox::Ok;
};

// Calls the mask writer itself instead of going through a menu action, once with all dialogs
// accepted and once with the colour dialog refused.
TEST_F(LibrarySave, MaskImageIsABilevelSheetAndCancelWritesNothing)
{
    TLibraryWindow* lib = Open(Path("lib.icl"));
    ASSERT_TRUE(lib);
    AnswerWindowDialogs(*lib);
    ASSERT_TRUE(lib->Saving().WriteMaskImage(Path("mask.png")));
    // The order is part of the check: the image list properties come first and the mask colour
    // second. The second half of the test depends on it, since it cancels at the second dialog.
    EXPECT_EQ(asked, QStringList({"fmNewIL", "fmMaskColor"}));
    QByteArray out;
    ASSERT_TRUE(test::RunOracle(QStringLiteral("identify-im6.q16"),
                                {QStringLiteral("-format"), QStringLiteral("%[type] %wx%h"), Path("mask.png")},
                                "imagemagick-6.q16", &out));
    EXPECT_EQ(out.trimmed(), QByteArray("Bilevel 48x16"));
    // Opaque items: every pixel black; GAMMA's alpha 128 is opaque too (80 and above).
    QByteArray gray;
    ASSERT_TRUE(test::RunOracle(QStringLiteral("convert-im6.q16"),
                                {Path("mask.png"), QStringLiteral("-depth"), QStringLiteral("8"), QStringLiteral("gray:-")},
                                "imagemagick-6.q16", &gray));
    // Raw 8-bit gray is one byte per pixel with no header, so the picture is exactly 48 x 16 = 768
    // bytes, and 0 is black. Comparing the whole array checks size and content at once.
    EXPECT_EQ(gray, QByteArray(48 * 16, '\0'));

    // Only the mask colour is refused and the properties before it are accepted, so the cancel
    // arrives at the last moment before writing. This runner replaces the recording one, which is
    // why asked does not grow here.
    lib->DialogRunner = [](QDialog& d) { return int(d.objectName() == QLatin1String("fmMaskColor") ? QDialog::Rejected : QDialog::Accepted); };
    EXPECT_FALSE(lib->Saving().WriteMaskImage(Path("cancelled.png")));
    EXPECT_FALSE(QFile::exists(Path("cancelled.png")));
    // Neither the sheet written above nor the cancelled one counts as a change of the document: a
    // mask sheet is an extra file beside the library.
    EXPECT_FALSE(lib->GetModified());
}

// The colour (0xAARRGGBB) of an item's first image at a point.
uint32_t ItemPixel(const TLibraryWindow& lib, int item, int x, int y)
{
    // The picture is rendered without a mask bitmap and brought to 32 bits if it is not there
    // already, because the cast below reads four bytes per pixel; with a narrower format it would
    // read the wrong pixels. The item must have at least one image, and the point must lie inside
    // it.
    TBitmap colour;
    lib.Items().GetIcon(item)->Images()[0]->Render(nullptr, &colour, ColorNone, nullptr);
    if (colour.PixelFormat() != pf32bit)
        colour.SetPixelFormat(pf32bit);
    return reinterpret_cast<const uint32_t*>(colour.ScanLine(y))[x];
}

// The texts a label showed each time it was painted (installed as its event filter).
struct TLabelPaints : QObject {
    // One entry per paint in the order of painting, so the same text may stand here several times.
    // Tests ask only whether a text is contained, not how often.
    QStringList texts;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // An event filter runs before the watched object gets the event, so the text read here is
        // the one about to be drawn. Returning false lets the label paint as usual. The cast needs
        // the filter to sit on a QLabel and on nothing else.
        if (event->type() == QEvent::Paint)
            texts << static_cast<QLabel*>(watched)->text();
        return false;
    }
};

// Save As a 32-bit module: the status bar is painted with the save's progress while the items
// are written, not only once the window's thread is free again.
TEST_F(LibrarySave, ModuleSaveShowsItsProgressWhileWriting)
{
    TLibraryWindow* lib = Open(Path("lib.icl"));
    ASSERT_TRUE(lib);
    QLabel* panel = main->StatusPanel(0);
    ASSERT_TRUE(panel);
    TLabelPaints paints;
    // Paints still pending from opening the window are dealt with before the filter goes on.
    QCoreApplication::processEvents();
    panel->installEventFilter(&paints);
    test::MainModule()->sdLib->Runner = ChooseFile(dir_.path(), QStringLiteral("p"), 2);
    lib->SetModified(true);
    // No event loop runs in the test between this call and the removal of the filter, so each text
    // recorded must have been painted inside the save itself. Progress shown only after the save
    // had returned would leave the list without "Saving... 0%".
    main->Action(QStringLiteral("aFileSaveAs"))->trigger();
    panel->removeEventFilter(&paints);
    ASSERT_TRUE(errors.isEmpty()) << errors.join(',').toStdString();
    EXPECT_TRUE(FileType(Path("p.icl")).contains(QLatin1String("PE32"))) << FileType(Path("p.icl")).toStdString();
    EXPECT_TRUE(paints.texts.contains(QStringLiteral("Saving... 0%"))) << paints.texts.join('|').toStdString();
    EXPECT_TRUE(paints.texts.contains(QStringLiteral("Saving... 100%"))) << paints.texts.join('|').toStdString();
    // The progress text has to be gone once the action returns, or the status bar would go on
    // showing a save that has ended.
    EXPECT_TRUE(panel->text().isEmpty()) << panel->text().toStdString();
}

// A 32-bit module save takes the window's events between items: a user's Stop or Esc ends it
// before anything is written, and an editor of one of the items may not write it back meanwhile.
TEST_F(LibrarySave, ModuleSaveAnswersStopAndKeepsItsItems)
{
    TLibraryWindow* lib = Open(Path("lib.icl"));
    ASSERT_TRUE(lib);
    auto* editor = new TIconWindow(test::AppSettings());
    // The editor holds item 0 of this library rather than a file of its own, so its Save writes
    // back into the very list the module save is reading.
    editor->Files().OpenFromLibrary(lib, 0);
    editor->SetModified(true);
    lib->SetModified(true);
    lib->ShowAndActivate();
    QCoreApplication::processEvents();
    QLabel* panel = main->StatusPanel(0);
    ASSERT_TRUE(panel);
    // Once the save shows its progress, the user acts through the window's event queue.
    struct TUser : QObject {
        // The action to play once. It doubles as the sign that it ran: the filter empties it when
        // it posts it, so a function still standing here after the save means that no progress was
        // painted.
        std::function<void()> act;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            // The action is posted with a zero timer instead of being called here, so it runs from
            // the event queue as a user's key or click would and not in the middle of a paint. The
            // exchange empties act in the same step; the following paints, which also start with
            // "Saving", then do nothing.
            if (act && event->type() == QEvent::Paint &&
                static_cast<QLabel*>(watched)->text().startsWith(QStringLiteral("Saving")))
                QTimer::singleShot(0, std::exchange(act, {}));
            return false;
        }
    } user;
    panel->installEventFilter(&user);
    // Each row is one way for the user to stop, told apart by its esc flag. The editor and the
    // library stay modified throughout, as a stopped save must change neither, so the same windows
    // serve all the rows.
    for (const auto& row : test::kStopRoads) {
        SCOPED_TRACE(row.how);
        errors.clear();
        messages.clear();
        bool busy = false;
        // The order matters. Busy is read and the editor's save is tried while the operation is
        // still running, and only then is the stop pressed. With the stop first, the editor might
        // find the operation ended, and its refusal could not be seen.
        user.act = [&] {
            busy = lib->Operations().Busy();
            Guard([&] { editor->Save(); })();
            test::PressStop(*main, *lib, row.esc);
        };
        test::MainModule()->sdLib->Runner = ChooseFile(dir_.path(), QStringLiteral("p"), 2);
        Trigger("aFileSaveAs");
        EXPECT_FALSE(user.act) << "the save took no events";
        EXPECT_TRUE(busy);
        // The single error comes from the editor's attempt. The stop itself is reported as a
        // message, "Terminated", and not as an error, so any second entry here would be a fault of
        // the save.
        EXPECT_EQ(errors, QStringList({"Continuous process is running. Wait until finish or terminate it"}));
        EXPECT_TRUE(editor->GetModified());
        EXPECT_EQ(messages, QStringList({"Terminated"}));
        EXPECT_FALSE(QFile::exists(Path("p.icl")));
        // The new name is taken over only by a save that succeeds; after a stop the document still
        // points at the file it was opened from and still has its changes to save.
        EXPECT_EQ(lib->FileName, Path("lib.icl"));
        EXPECT_TRUE(lib->GetModified());
        EXPECT_FALSE(lib->Operations().Busy());
        EXPECT_TRUE(panel->text().isEmpty()) << panel->text().toStdString();
    }
    panel->removeEventFilter(&user);
    // Left alone, the save writes the module, and the editor writes its item back afterwards.
    errors.clear();
    messages.clear();
    test::MainModule()->sdLib->Runner = ChooseFile(dir_.path(), QStringLiteral("p"), 2);
    Trigger("aFileSaveAs");
    ASSERT_TRUE(errors.isEmpty()) << errors.join(',').toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(',').toStdString();
    EXPECT_TRUE(FileType(Path("p.icl")).contains(QLatin1String("PE32"))) << FileType(Path("p.icl")).toStdString();
    // The same call that was refused during the operation must work now, which shows that the
    // refusal depended on the running operation and left the editor and its link to the item
    // intact.
    EXPECT_TRUE(editor->Save());
    EXPECT_FALSE(editor->GetModified());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(',').toStdString();
}

// Each item's name and every image's entry and bytes, as a file holds them.
QStringList ItemRecords(const TIconList& items)
{
    // One string per item, for instance "BETA 16x16x", then the bit count, a colon and 64 hex
    // digits, with one such group for each image. Two lists are equal only if names, item order,
    // image order, sizes, depths and stored bytes all agree, and a mismatch prints as short
    // readable text.
    QStringList out;
    for (int i = 0; i < items.Count(); ++i) {
        QString record = items.Name(i);
        for (const auto& image : items.GetIcon(i)->Images()) {
            TIconDirEntry entry;
            // The entry is only handed over because FileData takes one; the size and depth in the
            // record are asked from the image itself.
            const QByteArray data = image->FileData(entry);
            record += QStringLiteral(" %1x%2x%3:").arg(image->GetWidth()).arg(image->GetHeight()).arg(image->GetBitsPerPixel()) +
                      QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
        }
        out << record;
    }
    return out;
}

// The names in a folder, hidden ones too: a temporary file left behind shows here.
QStringList FolderNames(const QString& folder)
{
    // Sorted by name, so two calls can be compared directly. Subfolders are not listed, since the
    // filter names files only.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Every library save that writes items runs as the window's long operation: its progress is
// painted while it writes, the window takes the user's Stop or Esc, and a stop at the first item
// or after the last (the whole file in its temporary form) keeps the old file and leaves nothing
// else behind. Left alone, the file written reads back with the window's items.
TEST_F(LibrarySave, LibrarySavesAnswerStopAndKeepTheOldFile)
{
    // Gives the cursor rows of the table a source of their own. It is a 16-bit file, and its
    // second cursor has partial alpha and two sizes.
    TCursorLibrary cl;
    cl.Cursors.AddIcon(QStringLiteral("ARROW"), test::SolidIcon({32}, 0xFF123456));
    cl.Cursors.AddIcon(QStringLiteral("HAND"), test::SolidIcon({16, 32}, 0x80654321));
    cl.SaveToFile16(Path("cur.cl"));
    const auto readCollection = [](const QString& file, TIconList& items) {
        TLibrarySources sources;
        OpenIconCollection(file, items, sources);
    };
    // Moving item 0 until none is left hands the items over in their old order. The ASSERT leaves
    // just this lambda, not the test; the list then stays empty and the comparison of records at
    // the end fails as well.
    const auto readIcons = [](const QString& file, TIconList& items) {
        TIconLibrary library;
        ASSERT_TRUE(library.LoadFromFile(file));
        while (library.Icons.Count() > 0)
            library.Icons.MoveIconTo(0, items);
    };
    const auto readCursors = [](const QString& file, TIconList& items) {
        TCursorLibrary library;
        ASSERT_TRUE(library.LoadFromFile(file));
        while (library.Cursors.Count() > 0)
            library.Cursors.MoveIconTo(0, items);
    };
    // One save to try: the file it writes, the library opened for it, the action, the entry to
    // choose in that action's own dialog, and a reader that loads the result without opening a
    // window.
    struct Target {
        const char* file;
        const char* opened;
        const char* action;
        int entry;
        std::function<void(const QString&, TIconList&)> read;
    };
    // The entry numbers belong to different dialogs and cannot be compared between rows. For icon
    // libraries 1 is the collection and 3 the 16-bit library; for cursor libraries 1 is .cl and 2
    // the collection; in the 16-bit export 2 gives .icl.
    const Target targets[] = {
        {"c.icc", "lib.icl", "aFileSaveAs", 1, readCollection},
        {"n.icl", "lib.icl", "aFileSaveAs", 3, readIcons},
        {"e.icl", "lib.icl", "mnExport16bitdll", 2, readIcons},
        {"k.icc", "cur.cl", "aFileSaveAs", 2, readCollection},
        {"k.cl", "cur.cl", "aFileSaveAs", 1, readCursors},
    };
    struct TUser : QObject {
        QString when;
        std::function<void()> act;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            // The text must match exactly, so the action fires at the chosen stage and not at the
            // first progress text. With "Saving... 100%" the stop arrives after the last item,
            // when a finished temporary file could still be put in place by mistake.
            if (act && event->type() == QEvent::Paint && static_cast<QLabel*>(watched)->text() == when)
                QTimer::singleShot(0, std::exchange(act, {}));
            return false;
        }
    } user;
    for (const Target& t : targets) {
        SCOPED_TRACE(t.file);
        TLibraryWindow* lib = Open(Path(QString::fromLatin1(t.opened)));
        ASSERT_TRUE(lib);
        const QString file = Path(QString::fromLatin1(t.file));
        const bool exporting = QLatin1String(t.action) == QLatin1String("mnExport16bitdll");
        // Save As of an icon library, Save As of a cursor library and the 16-bit export each ask
        // through a runner of their own. Picking it in one place lets the rounds below repeat the
        // same save whatever the row is.
        const auto choose = [&] {
            const TDialogRunner runner = ChooseFile(dir_.path(), QFileInfo(file).completeBaseName(), t.entry);
            if (exporting)
                lib->Export16BitRunner = runner;
            else if (lib->CursorLibrary())
                test::MainModule()->sdlibc->Runner = runner;
            else
                test::MainModule()->sdLib->Runner = runner;
        };
        errors.clear();
        messages.clear();
        choose();
        // The first run goes through undisturbed. It provides the old file that the stopped runs
        // must keep and, for Save As, makes that file the document's own, so the later runs write
        // over it.
        Trigger(t.action);
        ASSERT_TRUE(errors.isEmpty()) << errors.join(',').toStdString();
        const QByteArray old = test::ReadWholeFile(file);
        ASSERT_FALSE(old.isEmpty());
        const QString name = lib->FileName;
        // Taken after the first save, so the target is already in the list. Any further name found
        // later is something a save left behind.
        const QStringList files = FolderNames(dir_.path());
        // With item 1 renamed, a save that went through would give other bytes than the old file.
        // Without the change, an overwritten file could look like a kept one.
        QLabel* panel = ChangedAndShown(*lib);
        ASSERT_TRUE(panel);
        panel->installEventFilter(&user);
        for (const char* when : {"Saving... 0%", "Saving... 100%"}) {
            for (const auto& row : test::kStopRoads) {
                SCOPED_TRACE(std::string(row.how) + " at " + when);
                errors.clear();
                messages.clear();
                bool busy = false;
                user.when = QString::fromLatin1(when);
                user.act = [&] {
                    busy = lib->Operations().Busy();
                    test::PressStop(*main, *lib, row.esc);
                };
                choose();
                Trigger(t.action);
                // If the wanted text was never painted, the action is still waiting here, and the
                // checks below would be judging a save that nobody tried to stop.
                EXPECT_FALSE(user.act) << "the save took no events";
                EXPECT_TRUE(busy);
                EXPECT_TRUE(errors.isEmpty()) << errors.join(',').toStdString();
                EXPECT_EQ(messages, QStringList({"Terminated"}));
                EXPECT_EQ(test::ReadWholeFile(file), old);
                // Reading the target alone would miss a temporary file beside it; the comparison
                // of the folder's names catches that.
                EXPECT_EQ(FolderNames(dir_.path()), files);
                EXPECT_EQ(lib->FileName, name);
                EXPECT_TRUE(lib->GetModified());
                EXPECT_FALSE(lib->Operations().Busy());
                EXPECT_TRUE(panel->text().isEmpty()) << panel->text().toStdString();
            }
        }
        panel->removeEventFilter(&user);

        errors.clear();
        messages.clear();
        choose();
        Trigger(t.action);
        ASSERT_TRUE(errors.isEmpty()) << errors.join(',').toStdString();
        EXPECT_TRUE(messages.isEmpty()) << messages.join(',').toStdString();
        // Save As makes the written file the document's own and clears the flag. An export writes
        // a copy, so the document still has its changes and the flag stays set.
        EXPECT_EQ(lib->GetModified(), exporting);
        EXPECT_EQ(FolderNames(dir_.path()), files);
        TIconList read;
        t.read(file, read);
        // Both sides go through ItemRecords, so the images must agree in their stored bytes and
        // not merely look alike.
        EXPECT_EQ(ItemRecords(read), ItemRecords(lib->Items()));
        EXPECT_EQ(test::Names(read).value(1), QStringLiteral("CHANGED"));
        // After an export the document is still modified, so the flag is cleared before closing.
        lib->SetModified(false);
        lib->CloseDocument();
        // A plain processEvents does not carry out deferred deletes, so they are sent by name. The
        // window is then really gone before the next row opens its source again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// A library save writes each item into its file as it makes it, never the whole file first: a disk
// that fills (a file size limit of a quarter of the file) stops the save among the items, before
// its last is made ("Saving... 100%" never shows), with an error naming the file; the old file
// stays, nothing else is left in the folder, and the document keeps its name and changes.
TEST_F(LibrarySave, SavesWriteAsTheyGoAndADiskThatFillsStopsThemAmongTheItems)
{
    TIconLibrary big;
    // At 32 bits a 128-pixel picture takes 128 x 128 x 4 = 65536 bytes, so 32 of them come to
    // about 2 MB, enough to pass the size the test asks for below. Each item gets its own colour.
    for (int i = 0; i < 32; ++i)
        big.Icons.AddIcon(QStringLiteral("ITEM%1").arg(i), test::SolidIcon({128}, 0xFF000000u + uint32_t(i)));
    ASSERT_TRUE(big.Write32BitFile(Path("big.icl")));
    // The targets go into a folder apart from big.icl. Files of earlier rows stay there, which is
    // why each row takes its own list of names before the failing save.
    const QString folder = Path("out");
    ASSERT_TRUE(QDir().mkpath(folder));
    struct Row {
        const char* name;
        int entry; // of the Save As dialog's list
    };
    for (const Row& row : {Row{"p.icl", 2}, Row{"s.icl", 3}, Row{"c.icc", 1}}) {
        SCOPED_TRACE(row.name);
        const QString target = folder + QLatin1Char('/') + QLatin1String(row.name);
        TLibraryWindow* lib = Open(Path("big.icl"));
        ASSERT_TRUE(lib);
        errors.clear();
        test::MainModule()->sdLib->Runner = ChooseFile(folder, QFileInfo(target).completeBaseName(), row.entry);
        // This save has no limit on it. It leaves the old file and gives the document that name,
        // so the failing save below is one over the document's own file.
        Trigger("aFileSaveAs");
        ASSERT_TRUE(errors.isEmpty()) << errors.join(',').toStdString();
        const QByteArray old = test::ReadWholeFile(target);
        // Above the save stream's buffer (1 MB) by half.
        ASSERT_GT(old.size(), 3 << 19);
        const QStringList files = FolderNames(folder);
        QLabel* panel = ChangedAndShown(*lib);
        ASSERT_TRUE(panel);
        TLabelPaints paints;
        panel->installEventFilter(&paints);
        errors.clear();
        messages.clear();
        test::MainModule()->sdLib->Runner = ChooseFile(folder, QFileInfo(target).completeBaseName(), row.entry);
        {
            // The limit holds only inside these braces and is lifted before the test reads
            // anything back. For an old file of 2 MB it is 512 KB, well short of the end, so the
            // write must fail while items are still to come. A writer that built the whole file in
            // memory first would reach "Saving... 100%" before failing.
            const test::TFileSizeLimit full(rlim_t(old.size() / 4));
            Trigger("aFileSaveAs");
        }
        panel->removeEventFilter(&paints);
        // One failed save must give one error. A second would mean that the cleanup failed too, or
        // that the same failure was reported twice.
        ASSERT_EQ(errors.size(), 1) << errors.join(',').toStdString();
        EXPECT_TRUE(errors[0].contains(target) && errors[0].contains(QLatin1String("File too large"))) << errors[0].toStdString();
        EXPECT_TRUE(paints.texts.contains(QStringLiteral("Saving... 0%"))) << paints.texts.join('|').toStdString();
        // Together with the line above this places the failure: the save had begun, and it had not
        // made its last item.
        EXPECT_FALSE(paints.texts.contains(QStringLiteral("Saving... 100%"))) << paints.texts.join('|').toStdString();
        EXPECT_EQ(test::ReadWholeFile(target), old);
        EXPECT_EQ(FolderNames(folder), files);
        EXPECT_EQ(lib->FileName, target);
        EXPECT_TRUE(lib->GetModified());
        EXPECT_FALSE(lib->Operations().Busy());
        // The failed save left the changes in place, as checked above, so the flag is cleared by
        // hand before closing.
        lib->SetModified(false);
        lib->CloseDocument();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// A collection that cannot be written whole (a folder the user may not write into; a disk that
// fills, as a file size limit makes it) is an error naming the file; the old file stays, nothing
// else is left in the folder, and the document keeps its name and changes.
TEST_F(LibrarySave, FailedCollectionSaveNamesTheFileAndKeepsTheOldOne)
{
    // Folder permissions do not hold back root, so the first case means something only for an
    // ordinary user. When the helper returns false, the test body ends here.
    if (!test::RunAsOrdinaryUser())
        return;
    const QString folder = Path("out");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString target = folder + QStringLiteral("/c.icc");
    TLibraryWindow* lib = Open(Path("lib.icl"));
    ASSERT_TRUE(lib);
    test::MainModule()->sdLib->Runner = ChooseFile(folder, QStringLiteral("c"), 1);
    Trigger("aFileSaveAs");
    ASSERT_TRUE(errors.isEmpty()) << errors.join(',').toStdString();
    const QByteArray old = test::ReadWholeFile(target);
    // The limit set below is 4096 bytes; a file of more than twice that cannot be finished under
    // it.
    ASSERT_GT(old.size(), 8192);
    lib->Items().SetName(1, QStringLiteral("CHANGED"));
    lib->ItemsChanged();
    const auto writable = QFile::permissions(folder);
    struct Case {
        const char* how;
        const char* reason;
        // Sets up the trouble and takes it away again. The two run directly around the save, so
        // the checks work on an ordinary folder with no limit.
        std::function<void()> before, after;
    };
    // Being optional, the limit can be switched on in one lambda and off in another. It is
    // declared ahead of the table because the lambdas there hold it by reference.
    std::optional<test::TFileSizeLimit> full;
    // Without the write bit the folder can still be entered and listed, but no file can be made in
    // it, so the save fails at its start. The size limit lets the file be made and fails it part
    // of the way through, when there is something to clean up.
    const Case cases[] = {
        {"the folder is not writable", "Permission denied",
         [&] { QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner); },
         [&] { QFile::setPermissions(folder, writable); }},
        {"the disk fills", "File too large", [&] { full.emplace(4096); }, [&] { full.reset(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        errors.clear();
        messages.clear();
        test::MainModule()->sdLib->Runner = ChooseFile(folder, QStringLiteral("c"), 1);
        c.before();
        Trigger("aFileSaveAs");
        // Undone before the first ASSERT, which may leave the test: otherwise the folder would
        // stay closed to writing, or the limit would stay on for whatever runs next in this
        // process.
        c.after();
        ASSERT_EQ(errors.size(), 1) << errors.join(',').toStdString();
        EXPECT_TRUE(errors[0].contains(target) && errors[0].contains(QLatin1String(c.reason))) << errors[0].toStdString();
        EXPECT_TRUE(messages.isEmpty()) << messages.join(',').toStdString();
        EXPECT_EQ(test::ReadWholeFile(target), old);
        // The list holds just the old file, so neither case may leave a partial or temporary file
        // next to it.
        EXPECT_EQ(FolderNames(folder), QStringList({"c.icc"}));
        EXPECT_EQ(lib->FileName, target);
        EXPECT_TRUE(lib->GetModified());
        EXPECT_FALSE(lib->Operations().Busy());
    }
}

// Walks one document through all seven entries of the Save As list and then reads the results
// back, some in the program and some with outside tools. The document takes a new name at each
// step, so the later part compares with its items in memory and not with a file.
TEST_F(LibrarySave, EveryIconLibraryTargetReopensWithTheSameItems)
{
    TLibraryWindow* lib = Open(Path("lib.icl"));
    ASSERT_TRUE(lib);
    const QStringList names = Names(*lib);
    AnswerWindowDialogs(*lib, 0, QStringLiteral("read me"));
    struct Target {
        const char* name;
        int entry;
    };
    // The entry is the position in the dialog's list, and exts runs parallel to this table: index
    // k must mean the same target in both. The names are given without extension, so the one on
    // the file found afterwards comes from the chosen entry.
    const Target targets[] = {{"c", 1}, {"p", 2}, {"n", 3}, {"s", 4}, {"s", 5}, {"s", 6}, {"z", 7}};
    const char* exts[] = {"icc", "icl", "icl", "bmp", "png", "tga", "zip"};
    for (int k = 0; k < 7; ++k) {
        const QString file = Path(QString::fromLatin1(targets[k].name) + QLatin1Char('.') + QLatin1String(exts[k]));
        test::MainModule()->sdLib->Runner = ChooseFile(dir_.path(), QString::fromLatin1(targets[k].name), targets[k].entry);
        // Set again in each round, as the save before has cleared it. The check that the flag is
        // false afterwards then says something about this save.
        lib->SetModified(true);
        Trigger("aFileSaveAs");
        ASSERT_TRUE(errors.isEmpty()) << errors.join(',').toStdString();
        EXPECT_EQ(lib->FileName, file);
        EXPECT_FALSE(lib->GetModified()) << file.toStdString();
        EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
        // The 32-bit module is moved to p32.icl as soon as it is written and is examined under
        // that name below. The document itself still carries p.icl until the next round gives it a
        // new name.
        if (k == 1)
            std::rename(QFile::encodeName(file).constData(), QFile::encodeName(Path("p32.icl")).constData());
    }
    EXPECT_TRUE(FileType(Path("p32.icl")).contains(QLatin1String("PE32"))) << FileType(Path("p32.icl")).toStdString();
    EXPECT_TRUE(IsNE(Path("n.icl"))) << FileType(Path("n.icl")).toStdString();
    // The collection and both modules reopen with the same names and images.
    for (const char* name : {"c.icc", "p32.icl", "n.icl"}) {
        TLibraryWindow* back = Open(Path(QString::fromLatin1(name)));
        ASSERT_TRUE(back) << name;
        EXPECT_EQ(Names(*back), names) << name;
        // Compared with the items of the window that did the saving, image by image. Equal names
        // alone would not show a library whose images had been mixed up between items.
        for (int i = 0; i < names.size(); ++i)
            EXPECT_TRUE(back->Items().GetIcon(i)->IsSameAs(*lib->Items().GetIcon(i))) << name << " item " << i;
    }
    // The strips hold the 16 px images side by side and reopen as image lists.
    const uint32_t colours[] = {0xFFFF0000, 0xFF00FF00, 0x800000FF};
    for (const char* name : {"s.bmp", "s.png", "s.tga"}) {
        QByteArray size;
        ASSERT_TRUE(test::RunOracle(QStringLiteral("identify-im6.q16"),
                                    {QStringLiteral("-format"), QStringLiteral("%wx%h"), Path(QString::fromLatin1(name))},
                                    "imagemagick-6.q16", &size));
        EXPECT_EQ(size, QByteArray("48x16")) << name;
        // The kind is given outright, because a picture file would not by itself be opened as a
        // library.
        auto* strip = dynamic_cast<TLibraryWindow*>(main->Opening().OpenImageListAs(TDocumentKind::IconLibrary, Path(QString::fromLatin1(name))));
        ASSERT_TRUE(strip) << name;
        EXPECT_EQ(Names(*strip), QStringList({"0", "1", "2"})) << name;
        // The BMP strip is compared by colour alone, the others with alpha. GAMMA's 0x800000FF is
        // thus checked as 0x0000FF in s.bmp and in full in s.png and s.tga.
        const bool alpha = QLatin1String(name) != QLatin1String("s.bmp");
        // The point (8, 8) is the middle of a 16-pixel cell, clear of its edges. A strip cut at
        // the wrong width would show another item's colour, or fail the check of the names above.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(ItemPixel(*strip, i, 8, 8) & (alpha ? 0xFFFFFFFFu : 0xFFFFFFu),
                      colours[i] & (alpha ? 0xFFFFFFFFu : 0xFFFFFFu)) << name << " item " << i;
    }
    QByteArray listed;
    test::RunOracle(QStringLiteral("unzip"), {QStringLiteral("-t"), Path("z.zip")}, "unzip");
    // With -1 zipinfo prints bare names, one to a line, in the order of the zip. The expected list
    // therefore also fixes that the read-me comes after the icons.
    ASSERT_TRUE(test::RunOracle(QStringLiteral("zipinfo"), {QStringLiteral("-1"), Path("z.zip")}, "unzip", &listed));
    EXPECT_EQ(QString::fromLatin1(listed).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
              QStringList({"ALPHA.ico", "BETA.ico", "GAMMA.ico", "Readme.txt"}));
    // Old names went to the recent files as they were left.
    ASSERT_TRUE(RecentFiles);
    // The first and the last name that the document gave up or took are both expected in the list.
    EXPECT_TRUE(RecentFiles->Paths().contains(Path("lib.icl")));
    EXPECT_TRUE(RecentFiles->Paths().contains(Path("s.tga")));
}

// A typed extension of a type the list holds wins over the chosen type, in Save As and in the
// first Save: the file has the typed name and that type's form (the first entry of the extension
// unless the chosen one has it too), and the overwrite question asks about that file. Another
// extension gets the chosen type's.
TEST_F(LibrarySave, TypedExtensionOfAListedTypeWinsOverTheChosenType)
{
    struct Case {
        const char* action;
        const char* typed;
        int entry; // 1 collection, 2 32-bit library, 3 16-bit library
        const char* written;
        const char* form; // "PE32", "NE" or "collection"
    };
    // Two rows differ only in the chosen entry: "a.icl" with the collection chosen falls to the
    // first .icl type, the 32-bit one, while "d.icl" with the 16-bit entry keeps it, as that type
    // has the extension too. "b.ICL" shows that case does not matter for the match and is kept in
    // the name. "e.gif" matches no type, so it becomes "e.gif.icc".
    const Case cases[] = {
        {"aFileSaveAs", "a.icl", 1, "a.icl", "PE32"},
        {"aFileSaveAs", "b.ICL", 1, "b.ICL", "PE32"},
        {"aFileSaveAs", "c.icc", 3, "c.icc", "collection"},
        {"aFileSaveAs", "d.icl", 3, "d.icl", "NE"},
        {"aFileSaveAs", "e.gif", 1, "e.gif.icc", "collection"},
        {"aFileSave", "f.icl", 1, "f.icl", "PE32"},
    };
    // The question is shared by the whole program, so the standard one is kept here and put back
    // after each save.
    const auto standardQuestion = OverwriteQuestion;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        TLibraryWindow* lib = nullptr;
        // A new library has no file name yet, so its first Save has to ask for one and passes
        // through the same dialog as Save As. The other rows start from lib.icl.
        if (QLatin1String(c.action) == QLatin1String("aFileSave")) {
            Trigger("aFileNewIconLib");
            lib = dynamic_cast<TLibraryWindow*>(main->ActiveOf(TDocumentKind::IconLibrary));
            ASSERT_TRUE(lib);
            lib->Items().AddIcon(QStringLiteral("ONE"), test::SolidIcon({16, 32}, 0xFF123456));
        } else {
            lib = Open(Path("lib.icl"));
            ASSERT_TRUE(lib);
        }
        const QStringList names = Names(*lib);
        lib->SetModified(true);
        const QString target = Path(QString::fromLatin1(c.written));
        // A file of that name must exist for the overwrite question to come up. Its content is no
        // library, so a target that was not really rewritten fails when it is read below.
        test::WriteWholeFile(target, "old");
        // This list hides the fixture's member of the same name: it takes file names from the
        // overwrite question, not names of dialogs.
        QStringList asked;
        OverwriteQuestion = [&asked](const QString& path) {
            asked << QFileInfo(path).fileName();
            return true;
        };
        test::MainModule()->sdLib->Runner = ChooseFile(dir_.path(), QString::fromLatin1(c.typed), c.entry);
        Trigger(c.action);
        // Put back before any ASSERT can leave the test, since the replacement refers to a list
        // that ends with this round.
        OverwriteQuestion = standardQuestion;
        ASSERT_TRUE(errors.isEmpty()) << errors.join(',').toStdString();
        EXPECT_EQ(asked, QStringList{QString::fromLatin1(c.written)});
        EXPECT_EQ(lib->FileName, target);
        EXPECT_FALSE(lib->GetModified());
        const QString type = FileType(target);
        const QLatin1String form(c.form);
        // Each comparison works both ways: the form must be there when expected and absent when
        // not. A collection has to fail both, being neither PE32 nor NE.
        EXPECT_EQ(type.contains(QLatin1String("PE32")), form == QLatin1String("PE32")) << type.toStdString();
        EXPECT_EQ(IsNE(target), form == QLatin1String("NE")) << type.toStdString();
        // Shows that no second extension was added to a name that already had one, as in
        // "a.icl.icc".
        EXPECT_FALSE(QFile::exists(target + QStringLiteral(".icc")));
        EXPECT_FALSE(QFile::exists(target + QStringLiteral(".icl")));
        // Read again as the form says, with the same items.
        TIconLibrary back;
        if (form == QLatin1String("collection")) {
            TLibrarySources sources;
            // The loader follows the expected form and not the extension, so a file with the right
            // name but the wrong content cannot be read as if all were well.
            OpenIconCollection(target, back.Icons, sources);
        } else {
            ASSERT_TRUE(back.LoadFromFile(target));
        }
        QStringList read;
        for (int i = 0; i < back.Icons.Count(); ++i)
            read << back.Icons.Name(i);
        EXPECT_EQ(read, names);
        lib->CloseDocument();
        QCoreApplication::processEvents();
    }
}

// The first half checks the zip that holds one 16-bit library, the second that stopping a save
// over this zip leaves it untouched.
TEST_F(LibrarySave, ZipOfOneSixteenBitLibraryAndEscKeepTheOldZip)
{
    TLibraryWindow* lib = Open(Path("lib.icl"));
    ASSERT_TRUE(lib);
    AnswerWindowDialogs(*lib, 1);
    test::MainModule()->sdLib->Runner = ChooseFile(dir_.path(), QStringLiteral("one"), 7);
    Trigger("aFileSaveAs");
    ASSERT_TRUE(errors.isEmpty()) << errors.join(',').toStdString();
    QByteArray icl;
    // With -p unzip writes the entry's bytes to its output. The library inside takes its name from
    // the zip: one.zip holds one.icl.
    ASSERT_TRUE(test::RunOracle(QStringLiteral("unzip"), {QStringLiteral("-p"), Path("one.zip"), QStringLiteral("one.icl")},
                                "unzip", &icl));
    test::WriteWholeFile(Path("inner.icl"), icl);
    EXPECT_TRUE(IsNE(Path("inner.icl"))) << FileType(Path("inner.icl")).toStdString();
    QByteArray out;
    ASSERT_TRUE(test::RunOracle(QStringLiteral("wrestool"), {QStringLiteral("-l"), Path("inner.icl")}, "icoutils", &out));
    // wrestool prints one line for each resource, and type 14 is an icon group, so the count must
    // equal the three items of the library.
    EXPECT_EQ(QString::fromLatin1(out).count(QStringLiteral("--type=14")), 3) << out.toStdString();

    // Esc while the names are checked: nothing written, "Terminated", the document unchanged.
    const QByteArray before = test::ReadWholeFile(Path("one.zip"));
    AnswerWindowDialogs(*lib, 0);
    // The current runner is copied first, as the next statement replaces it with one that calls
    // it.
    const auto answer = lib->DialogRunner;
    lib->DialogRunner = [&, answer](QDialog& d) {
        // The request is queued, not made at once: it waits until the dialog has been answered and
        // the save next takes events, and so meets a running operation. A stop asked for straight
        // from the dialog could come before there is anything to stop.
        QMetaObject::invokeMethod(lib, [lib] { lib->RequestStop(); }, Qt::QueuedConnection);
        return answer(d);
    };
    lib->SetModified(true);
    messages.clear();
    // The file dialog's runner is still the one set above, so this save goes to one.zip again,
    // over the old zip.
    Trigger("aFileSaveAs");
    EXPECT_EQ(test::ReadWholeFile(Path("one.zip")), before);
    EXPECT_EQ(messages, QStringList({"Terminated"}));
    EXPECT_TRUE(lib->GetModified());
    EXPECT_EQ(lib->FileName, Path("one.zip"));
    EXPECT_FALSE(lib->Operations().Busy());
}

TEST_F(LibrarySave, UnnamedLibrarySavedWithTheSixteenBitEntryIsNE)
{
    // Both .icl entries are tried with the same content. The extension is the same, so nothing but
    // the chosen entry can decide the form.
    for (int entry : {3, 2}) {
        Trigger("aFileNewIconLib");
        auto* lib = dynamic_cast<TLibraryWindow*>(main->ActiveOf(TDocumentKind::IconLibrary));
        ASSERT_TRUE(lib);
        lib->Items().AddIcon(QStringLiteral("ONE"), test::SolidIcon({32}, 0xFF123456));
        lib->SetModified(true);
        const QString name = QStringLiteral("unnamed%1").arg(entry);
        test::MainModule()->sdLib->Runner = ChooseFile(dir_.path(), name, entry);
        // The library has no file name, so Save asks for one just as Save As does, and the entry
        // picked there must be respected.
        Trigger("aFileSave");
        ASSERT_TRUE(errors.isEmpty()) << errors.join(',').toStdString();
        EXPECT_EQ(lib->FileName, Path(name + QStringLiteral(".icl")));
        EXPECT_FALSE(lib->GetModified());
        // IsNE is checked against the entry and PE32 against the other one, so a file that is
        // neither form fails as well.
        EXPECT_EQ(IsNE(lib->FileName), entry == 3) << FileType(lib->FileName).toStdString();
        EXPECT_EQ(FileType(lib->FileName).contains(QLatin1String("PE32")), entry == 2);
        // Saving the named file again keeps its form.
        Trigger("aFileSave");
        // This save has a name and asks nothing, so the form has to be carried over from the first
        // save or the file; the extension .icl would fit both.
        EXPECT_EQ(IsNE(lib->FileName), entry == 3) << FileType(lib->FileName).toStdString();
        EXPECT_EQ(FileType(lib->FileName).contains(QLatin1String("PE32")), entry == 2);
    }
}

// File > Save of a library opened from a 16-bit file writes the 16-bit form again, with the
// changed names; a 32-bit one stays 32-bit.
TEST_F(LibrarySave, SaveKeepsTheFormOfTheOpenedModule)
{
    TIconLibrary ne;
    ne.Icons.AddIcon(QStringLiteral("ONE"), test::SolidIcon({16, 32}, 0xFF112233));
    ne.Icons.AddIcon(QStringLiteral("TWO"), test::SolidIcon({32}, 0xFF445566));
    ne.SaveToFile16(Path("ne.icl"));
    ASSERT_TRUE(IsNE(Path("ne.icl"))) << FileType(Path("ne.icl")).toStdString();
    // One library of each form goes through the same steps: ne.icl made here and the 32-bit
    // lib.icl from SetUp.
    for (const char* name : {"ne.icl", "lib.icl"}) {
        SCOPED_TRACE(name);
        const bool sixteen = QLatin1String(name) == QLatin1String("ne.icl");
        TLibraryWindow* lib = Open(Path(QString::fromLatin1(name)));
        ASSERT_TRUE(lib);
        AnswerWindowDialogs(*lib);
        // Item 1 is TWO in one library and BETA in the other. The rename gives the save something
        // that can be looked for in the reopened copy.
        lib->Items().SetName(1, QStringLiteral("RENAMED"));
        lib->SetModified(true);
        Trigger("aFileSave");
        ASSERT_TRUE(errors.isEmpty()) << errors.join(',').toStdString();
        EXPECT_FALSE(lib->GetModified());
        EXPECT_EQ(IsNE(lib->FileName), sixteen) << FileType(lib->FileName).toStdString();
        EXPECT_EQ(FileType(lib->FileName).contains(QLatin1String("PE32")), !sixteen);
        QByteArray listed;
        ASSERT_TRUE(test::RunOracle(QStringLiteral("wrestool"), {QStringLiteral("-l"), lib->FileName}, "icoutils", &listed));
        // An outside reader must find one icon group per item. Rewriting a module in place without
        // dropping its old groups would give more.
        EXPECT_EQ(listed.count("--type=14"), Names(*lib).size()) << listed.toStdString();
        // A copy reopens with the new names.
        const QString copy = Path(QStringLiteral("copy-") + QString::fromLatin1(name));
        // The saved file is still open in its own window, so its bytes are put under another name
        // and read from there as a separate document.
        test::WriteWholeFile(copy, test::ReadWholeFile(lib->FileName));
        TLibraryWindow* back = Open(copy);
        ASSERT_TRUE(back);
        EXPECT_EQ(Names(*back).value(1), QStringLiteral("RENAMED"));
        EXPECT_EQ(Names(*back).size(), Names(*lib).size());
    }
}

// Ctrl+S of a library opened from a 16-bit file whose file was then removed or emptied outside
// the program: the user is told first, No writes nothing and keeps the changes, Yes writes the
// 16-bit form the library was opened in (file(1) and wrestool read it).
TEST_F(LibrarySave, SaveOverAFileGoneOrEmptiedAsksAndKeepsTheOpenedForm)
{
    for (const bool removed : {true, false}) {
        SCOPED_TRACE(removed ? "removed" : "emptied");
        const QString path = Path(removed ? QStringLiteral("gone.icl") : QStringLiteral("empty.icl"));
        TIconLibrary ne;
        ne.Icons.AddIcon(QStringLiteral("ONE"), test::SolidIcon({16, 32}, 0xFF112233));
        ne.Icons.AddIcon(QStringLiteral("TWO"), test::SolidIcon({32}, 0xFF445566));
        ne.Icons.AddIcon(QStringLiteral("THREE"), test::SolidIcon({32}, 0xFF778899));
        // Written again in each round under that round's own name, so the emptied case does not
        // meet the file of the removed one.
        ne.SaveToFile16(path);
        ASSERT_TRUE(IsNE(path)) << FileType(path).toStdString();
        TLibraryWindow* lib = Open(path);
        ASSERT_TRUE(lib);
        QStringList asked, texts;
        int answer = QMessageBox::No;
        // The answer is read through a reference, so the test can go from No to Yes without a new
        // runner. Whatever is not a message box is the question about deleting and is accepted
        // without being recorded, which keeps asked to the save's questions.
        lib->DialogRunner = [&](QDialog& d) {
            auto* box = qobject_cast<QMessageBox*>(&d);
            if (!box) { // the delete question
                d.accept();
                return int(QDialog::Accepted);
            }
            asked << d.objectName();
            texts << box->windowTitle() + QLatin1Char('|') + box->text();
            return answer;
        };
        // TWO is removed, so the document has a real change and the file to be written must hold
        // two groups instead of three.
        lib->Grid().SelectOnly(1);
        Trigger("aEditErase");
        ASSERT_EQ(Names(*lib), QStringList({"ONE", "THREE"}));
        if (removed)
            ASSERT_TRUE(QFile::remove(path));
        else
            test::WriteWholeFile(path, QByteArray());
        // The save goes through the key and not through the action. Qt fires a window shortcut
        // only in the active window and for an enabled action, so the window is activated, the
        // grid focused and the actions brought up to date before the key is sent.
        const auto ctrlS = [&] {
            lib->ShowAndActivate();
            QApplication::setActiveWindow(main.get());
            lib->Grid().setFocus();
            main->UpdateUIOnIdle();
            QTest::keyClick(&lib->Grid(), Qt::Key_S, Qt::ControlModifier);
            QCoreApplication::processEvents();
        };
        ctrlS();
        ASSERT_EQ(asked, QStringList{QStringLiteral("FileChangedQuestion")});
        // The two cases have texts of their own; the path takes the place of %1, and the part
        // before the bar is the window title.
        const QString said = removed ? QStringLiteral("Warning|%1 was deleted or moved outside the program after it "
                                                      "was opened here. Save it again?")
                                     : QStringLiteral("Warning|%1 was changed outside the program after it was "
                                                      "opened here. Save over it?");
        EXPECT_EQ(texts.value(0), said.arg(path));
        // After No a removed file must still be missing and an emptied one must still be there
        // with nothing in it. Either way the read below gives no bytes.
        EXPECT_EQ(QFile::exists(path), !removed);
        EXPECT_TRUE(test::ReadWholeFile(path).isEmpty());
        EXPECT_TRUE(lib->GetModified());

        // From now on the same question is answered with Yes. As the refused save left the
        // document modified, the key below starts a real save.
        answer = QMessageBox::Yes;
        ctrlS();
        ASSERT_TRUE(errors.isEmpty()) << errors.join(',').toStdString();
        EXPECT_EQ(asked.size(), 2);
        EXPECT_FALSE(lib->GetModified());
        // Neither a missing nor an empty file can tell which form it had, so the 16-bit form must
        // come from what the window remembers of the opening.
        EXPECT_TRUE(IsNE(path)) << FileType(path).toStdString();
        QByteArray listed;
        ASSERT_TRUE(test::RunOracle(QStringLiteral("wrestool"), {QStringLiteral("-l"), path}, "icoutils", &listed));
        EXPECT_EQ(listed.count("--type=14"), 2) << listed.toStdString();
        // The file written here is the one the next save compares: nothing asked.
        lib->SetModified(true);
        ctrlS();
        // Still two questions in all: after the confirmed save, what the window remembers of the
        // file must be the new state, or each later save would ask again.
        EXPECT_EQ(asked.size(), 2);
        EXPECT_FALSE(lib->GetModified());
        EXPECT_TRUE(IsNE(path)) << FileType(path).toStdString();
    }
}

// The entries of a zip, each with its bytes, as Python's zipfile reads them.
QByteArray ZipEntries(const QString& path)
{
    // One line per entry, its name and the SHA-256 of its unpacked bytes, in the order of the
    // zip's directory. Times and packed sizes do not enter, so two zips written at different
    // moments compare equal if their contents agree.
    QByteArray out;
    EXPECT_TRUE(test::RunOracle(QStringLiteral("/usr/bin/python3"),
                                {QStringLiteral("-c"),
                                 QStringLiteral("import sys, zipfile, hashlib\n"
                                                "z = zipfile.ZipFile(sys.argv[1])\n"
                                                "for n in z.namelist(): print(n, hashlib.sha256(z.read(n)).hexdigest())\n"),
                                 path},
                                "python3", &out));
    return out;
}

// A 32-bit module's bytes without its DOS stub, which holds random bytes: the DOS header and
// everything from the PE header on.
QByteArray WithoutStub(const QString& path)
{
    const QByteArray bytes = test::ReadWholeFile(path);
    // A file too short to hold a DOS header is recorded as a failure. The offset below then
    // becomes 0 instead of being read past the end, and the signature check fails too.
    EXPECT_GT(bytes.size(), 64);
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.constData());
    // The offset of the PE header stands at byte 60, lowest byte first: the bytes 80 00 00 00 in
    // hex give 128. The top byte is made unsigned before its shift so that it cannot run into the
    // sign bit of an int.
    const qsizetype pe = bytes.size() > 64 ? qsizetype(p[60] | p[61] << 8 | p[62] << 16 | uint32_t(p[63]) << 24) : 0;
    // The length is given because the signature holds two zero bytes, at which a plain string
    // literal would end.
    EXPECT_EQ(bytes.mid(pe, 4), QByteArray("PE\0\0", 4));
    // The optional header's checksum covers the stub too.
    constexpr qsizetype kCheckSum = 4 + 20 + 64;
    // 4 bytes of signature, 20 of file header and 64 into the optional header make 88, where the
    // four bytes of the checksum begin. They are cut out as well, as they would differ wherever
    // the stubs differ. The pieces joined are bytes 0 to 63, the 88 bytes from the PE header on,
    // and all after the checksum.
    return bytes.left(64) + bytes.mid(pe, kCheckSum) + bytes.mid(pe + kCheckSum + 4);
}

// Each target of Save As holds the bytes the library's own writer gives for it (the zip: the
// same entries with the same bytes, its times aside), for icon and cursor libraries alike.
TEST_F(LibrarySave, EveryTargetHoldsTheBytesOfItsWriter)
{
    // The writers called directly use the same file names in another folder, so a difference in
    // the bytes cannot come from a different name.
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("direct")));
    const auto direct = [this](const char* name) { return Path(QStringLiteral("direct/") + QString::fromLatin1(name)); };
    TLibraryWindow* lib = Open(Path("lib.icl"));
    ASSERT_TRUE(lib);
    AnswerWindowDialogs(*lib, 0, QStringLiteral("read me"));
    struct Target {
        const char* file;
        int entry;
        std::function<void(const QString&)> write;
    };
    // The lambdas use the window's items as they stand when called, right after the Save As of the
    // same target. Strips and the zip go through the window's Saving, the modules and the
    // collection through the library's own writers.
    const Target targets[] = {
        {"c.icc", 1, [&](const QString& f) { WriteIconCollection(f, lib->Items(), lib->Sources); }},
        {"p.icl", 2, [&](const QString& f) { lib->IconLibrary()->Write32BitFile(f); }},
        {"n.icl", 3, [&](const QString& f) { lib->IconLibrary()->SaveToFile16(f); }},
        {"s.bmp", 4, [&](const QString& f) { ASSERT_TRUE(lib->Saving().WriteImageStrip(f)); }},
        {"s.png", 5, [&](const QString& f) { ASSERT_TRUE(lib->Saving().WriteImageStrip(f)); }},
        {"s.tga", 6, [&](const QString& f) { ASSERT_TRUE(lib->Saving().WriteImageStrip(f)); }},
        {"z.zip", 7, [&](const QString& f) { ASSERT_TRUE(lib->Saving().SaveAsZip(f)); }},
    };
    for (const Target& t : targets) {
        SCOPED_TRACE(t.file);
        const QString file = Path(QString::fromLatin1(t.file));
        test::MainModule()->sdLib->Runner = ChooseFile(dir_.path(), QFileInfo(file).completeBaseName(), t.entry);
        Trigger("aFileSaveAs");
        ASSERT_TRUE(errors.isEmpty()) << errors.join(',').toStdString();
        // Checked before the comparison: had the save gone to another name, the files compared
        // below would not belong together.
        ASSERT_EQ(lib->FileName, file);
        t.write(direct(t.file));
        // Three ways to compare, as two targets hold something that differs from one writing to
        // the next: the zip its times, the 32-bit module its stub. For the others a plain digest
        // of the whole file must agree.
        if (QLatin1String(t.file).endsWith(QLatin1String(".zip")))
            EXPECT_EQ(ZipEntries(file), ZipEntries(direct(t.file)));
        else if (t.entry == 2)
            EXPECT_EQ(WithoutStub(file), WithoutStub(direct(t.file)));
        else
            EXPECT_EQ(Sha256(file), Sha256(direct(t.file)));
    }
    EXPECT_TRUE(IsNE(Path("n.icl")));
    EXPECT_TRUE(FileType(Path("p.icl")).contains(QLatin1String("PE32")));

    TCursorLibrary cl;
    cl.Cursors.AddIcon(QStringLiteral("ARROW"), test::SolidIcon({32}, 0xFF123456));
    cl.Cursors.AddIcon(QStringLiteral("HAND"), test::SolidIcon({16, 32}, 0x80654321));
    cl.SaveToFile16(Path("cur.cl"));
    TLibraryWindow* cursors = Open(Path("cur.cl"));
    ASSERT_TRUE(cursors && cursors->Kind() == TDocumentKind::CursorLibrary);
    const Target cursorTargets[] = {
        {"k.cl", 1, [&](const QString& f) { cursors->CursorLibrary()->SaveToFile16(f); }},
        {"k.icc", 2, [&](const QString& f) { WriteIconCollection(f, cursors->Items(), cursors->Sources); }},
    };
    for (const Target& t : cursorTargets) {
        SCOPED_TRACE(t.file);
        const QString file = Path(QString::fromLatin1(t.file));
        // Cursor libraries save through a dialog of their own, whose list has just these two
        // entries tried here in order.
        test::MainModule()->sdlibc->Runner = ChooseFile(dir_.path(), QStringLiteral("k"), t.entry);
        Trigger("aFileSaveAs");
        ASSERT_TRUE(errors.isEmpty()) << errors.join(',').toStdString();
        ASSERT_EQ(cursors->FileName, file);
        t.write(direct(t.file));
        EXPECT_EQ(Sha256(file), Sha256(direct(t.file)));
    }
}

// Icons to Folder over an icon file open in a tab tells that tab as a save does: without changes
// it closes.
TEST_F(LibrarySave, IconsToFolderOverAnOpenFileClosesItsTab)
{
    const QString out = Path("out");
    ASSERT_TRUE(QDir().mkpath(out));
    const QString alpha = out + QStringLiteral("/ALPHA.ico");
    // The file that is open beforehand has a 48-pixel image, while the library's ALPHA has 16 and
    // 32. The sizes tell afterwards which content is in the file.
    test::SolidIcon({48}, 0xFF0000FF)->SaveToFile(alpha);
    TLibraryWindow* lib = Open(Path("lib.icl"));
    ASSERT_TRUE(lib);
    TDocumentWindow* tab = main->Opening().OpenDocument(alpha);
    QCoreApplication::processEvents();
    ASSERT_TRUE(tab);
    ASSERT_NE(tab, lib);
    // The tab must have no changes of its own, as that is the case in which it may be closed.
    ASSERT_FALSE(tab->GetModified());
    const int tabs = main->GetDocumentCount();
    lib->ShowAndActivate();
    // All the items are marked as selected, directly on the icons, so the export takes the three
    // of them and ALPHA is among them.
    for (int k = 0; k < lib->Items().Count(); ++k)
        lib->Items().GetIcon(k)->Selected = true;
    AnswerIconsToFolder(*lib, out);
    Trigger("mnExportIcons");
    // A closed tab is deleted later, so the pending deletes are carried out before the tabs are
    // counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    ASSERT_TRUE(errors.isEmpty()) << errors.join(',').toStdString();
    // The export wrote the library's ALPHA (16 and 32 pixels) over the file.
    QByteArray listing;
    ASSERT_TRUE(test::RunOracle(QStringLiteral("icotool"), {QStringLiteral("-l"), alpha}, "icoutils", &listing));
    EXPECT_FALSE(listing.contains("--width=48")) << listing.toStdString();
    EXPECT_TRUE(listing.contains("--width=32")) << listing.toStdString();
    // Exactly one tab fewer: that of ALPHA.ico has gone, and the library's own has stayed.
    EXPECT_EQ(main->GetDocumentCount(), tabs - 1) << "the tab of the old content is still open";
}

// Icons to Folder with "Overwrite existing files" leaves a file the user may write the folder of
// but not the file itself, as File > Save does: the others are written, that one is named in the
// errors and keeps its content and mode.
TEST_F(LibrarySave, IconsToFolderLeavesAFileTheUserMayNotWrite)
{
    // Root may write to a read-only file, so the refusal can be seen only as an ordinary user.
    if (!test::RunAsOrdinaryUser())
        return;
    const QString out = Path("out");
    ASSERT_TRUE(QDir().mkpath(out));
    const QString alpha = out + QStringLiteral("/ALPHA.ico");
    test::SolidIcon({48}, 0xFF0000FF)->SaveToFile(alpha);
    const auto readOnly = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    // The file itself loses its write bits while the folder keeps them. Replacing the file by a
    // rename would still work in such a folder, so the export has to look at the file's own
    // permission.
    ASSERT_TRUE(QFile::setPermissions(alpha, readOnly));
    const QByteArray before = test::ReadWholeFile(alpha);
    TLibraryWindow* lib = Open(Path("lib.icl"));
    ASSERT_TRUE(lib);
    for (int k = 0; k < lib->Items().Count(); ++k)
        lib->Items().GetIcon(k)->Selected = true;
    QString listed;
    AnswerIconsToFolder(*lib, out, &listed);
    Trigger("mnExportIcons");
    // All three items are processed, but ALPHA is refused, which leaves two files saved. One
    // refusal does not end the export.
    EXPECT_EQ(messages, QStringList{QStringLiteral("Processed icons: 3\nSaved files: 2")});
    EXPECT_TRUE(listed.contains(alpha) && listed.contains(QStringLiteral("not writable"))) << listed.toStdString();
    EXPECT_EQ(test::ReadWholeFile(alpha), before);
    // Qt also reports what the current user may do, in the bits 0x0700. The mask 0x7077 drops
    // those and keeps owner, group and others, so the result can be compared with the three read
    // bits set above, 0x4044.
    EXPECT_EQ(QFileInfo(alpha).permissions() & 0x7077, readOnly);
    EXPECT_TRUE(QFile::exists(out + QStringLiteral("/BETA.ico")));

    // File > Save of that file refuses alike.
    auto* editor = dynamic_cast<TIconEditorWindow*>(main->Opening().OpenDocument(alpha));
    ASSERT_TRUE(editor);
    QCoreApplication::processEvents();
    editor->SetModified(true);
    Trigger("aFileSave");
    // The export put its refusal into the list of its own dialog and not into errors, so the one
    // entry here is from File > Save.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(alpha) && errors[0].contains(QStringLiteral("not writable"))) << errors[0].toStdString();
    EXPECT_EQ(test::ReadWholeFile(alpha), before);
    EXPECT_TRUE(editor->GetModified());
}

// Three attempts on one document: over the limit, with twin names and Cancel, and with twin names
// and Ok. Only the last may write a file.
TEST_F(LibrarySave, LimitAndDuplicateNamesWriteNothing)
{
    TLibraryWindow* lib = Open(Path("lib.icl"));
    ASSERT_TRUE(lib);
    AnswerWindowDialogs(*lib);
    // The library has three items, one more than the limit set here. The settings are shared, so
    // the value is raised again below, or the attempts after it would stop at the limit instead of
    // reaching the question about names.
    test::AppSettings().Search.ILHarvestLimit = 2;
    test::MainModule()->sdLib->Runner = ChooseFile(dir_.path(), QStringLiteral("big"), 2);
    Trigger("aFileSaveAs");
    EXPECT_EQ(errors, QStringList({"Too many icons to save as .ICL file. You can save it as .ICC icon collection"}));
    EXPECT_FALSE(QFile::exists(Path("big.icl")));
    test::AppSettings().Search.ILHarvestLimit = 1600;
    errors.clear();

    // Item 1, BETA, takes the name of item 0, which gives two items called ALPHA.
    lib->Items().SetName(1, QStringLiteral("ALPHA"));
    duplicateAnswer = QMessageBox::Cancel;
    test::MainModule()->sdLib->Runner = ChooseFile(dir_.path(), QStringLiteral("dup"), 3);
    Trigger("aFileSaveAs");
    EXPECT_TRUE(errors.isEmpty()) << errors.join(',').toStdString();
    EXPECT_FALSE(QFile::exists(Path("dup.icl")));
    EXPECT_TRUE(asked.contains(QStringLiteral("DuplicateNames")));
    // A save given up at the question must not leave the document with the name that was chosen in
    // the dialog before it.
    EXPECT_EQ(lib->FileName, Path("lib.icl"));

    duplicateAnswer = QMessageBox::Ok;
    // The file dialog's runner is unchanged, so this goes to dup.icl once more; just the answer to
    // the question differs.
    Trigger("aFileSaveAs");
    ASSERT_TRUE(errors.isEmpty()) << errors.join(',').toStdString();
    ASSERT_TRUE(QFile::exists(Path("dup.icl")));
    const QStringList renamed = Names(*lib);
    // The filter looks for the text inside the names, so both items must still have ALPHA in
    // theirs. The next line finds nothing to remove, so the names now differ: a twin was given a
    // variation of its name and not an unrelated one.
    EXPECT_EQ(renamed.filter(QStringLiteral("ALPHA")).size(), 2);
    EXPECT_EQ(QStringList(renamed).removeDuplicates(), 0);
    TLibraryWindow* back = Open(Path("dup.icl"));
    ASSERT_TRUE(back);
    // The new names must stand in the file as well as in the window, so the two do not part after
    // the save.
    EXPECT_EQ(Names(*back), renamed);
}

// "Allow non-unique icon names in ICL files" ticked in View > Options: Save As a 16-bit library and
// the 16-bit export write the twins as they are, without the question.
TEST_F(LibrarySave, AllowedDuplicateNamesAreWrittenAsTheyAre)
{
    TLibraryWindow* lib = Open(Path("lib.icl"));
    ASSERT_TRUE(lib);
    AnswerWindowDialogs(*lib);
    // The setting is changed as a user would do it, by ticking the box and pressing OK in the
    // dialog, and the dialog's own result is returned. This checks that the box reaches the
    // setting, which the assertion after the action confirms.
    main->DialogRunner = [](QDialog& d) {
        auto* f = dynamic_cast<TOptionsDialog*>(&d);
        if (!f)
            return int(QDialog::Rejected);
        f->ui->cbAllowNonUniqueIconNames->setChecked(true);
        f->ui->btOk->click();
        return d.result();
    };
    Trigger("mnOptions");
    // The main window's runner is dropped again, so it does not answer dialogs in the rest of the
    // test.
    main->DialogRunner = {};
    ASSERT_TRUE(test::AppSettings().Images.AllowNonUniqueIconNames);
    lib->Items().SetName(1, QStringLiteral("ALPHA"));
    const QStringList names = Names(*lib);
    ASSERT_EQ(names.filter(QStringLiteral("ALPHA")).size(), 2);

    test::MainModule()->sdLib->Runner = ChooseFile(dir_.path(), QStringLiteral("twins"), 3);
    Trigger("aFileSaveAs");
    // In the export dialog entry 1 gives a .dll, while Save As wrote an .icl, so both ways of
    // writing a 16-bit file are covered.
    lib->Export16BitRunner = ChooseFile(dir_.path(), QStringLiteral("exported"), 1);
    Trigger("mnExport16bitdll");
    EXPECT_TRUE(errors.isEmpty()) << errors.join(',').toStdString();
    // The runner set at the start would have recorded the question, so its absence shows that
    // neither save asked.
    EXPECT_FALSE(asked.contains(QStringLiteral("DuplicateNames")));
    for (const char* file : {"twins.icl", "exported.dll"}) {
        TIconLibrary back;
        ASSERT_TRUE(back.LoadFromFile(Path(QLatin1String(file)))) << file;
        EXPECT_TRUE(IsNE(Path(QLatin1String(file)))) << file;
        QStringList read;
        for (int i = 0; i < back.GetCount(); ++i)
            read << back.Icons.Name(i);
        // Both twins must come back, in their places and with the same name; a reader or writer
        // that looked items up by name would lose one.
        EXPECT_EQ(read, names) << file;
    }
}

TEST_F(LibrarySave, CursorLibrarySavesAsClAndRefusesAModule)
{
    TCursorLibrary cl;
    cl.Cursors.AddIcon(QStringLiteral("ARROW"), test::SolidIcon({32}, 0xFF123456));
    cl.Cursors.AddIcon(QStringLiteral("HAND"), test::SolidIcon({32}, 0xFF654321));
    cl.SaveToFile16(Path("cur.cl"));
    TLibraryWindow* lib = Open(Path("cur.cl"));
    ASSERT_TRUE(lib && lib->Kind() == TDocumentKind::CursorLibrary);
    // The .cl comes first and the collection second, each under the base name "copy". The document
    // therefore ends as copy.icc.
    for (int entry : {1, 2}) {
        test::MainModule()->sdlibc->Runner = ChooseFile(dir_.path(), QStringLiteral("copy"), entry);
        Trigger("aFileSaveAs");
        ASSERT_TRUE(errors.isEmpty()) << errors.join(',').toStdString();
    }
    EXPECT_EQ(lib->FileName, Path("copy.icc"));
    for (const char* name : {"copy.cl", "copy.icc"}) {
        TLibraryWindow* back = Open(Path(QString::fromLatin1(name)));
        ASSERT_TRUE(back) << name;
        // A collection can hold icons or cursors, so the .icc must tell on opening that these are
        // cursors.
        EXPECT_EQ(back->Kind(), TDocumentKind::CursorLibrary) << name;
        EXPECT_EQ(Names(*back), QStringList({"ARROW", "HAND"})) << name;
        EXPECT_TRUE(back->Items().GetIcon(1)->IsSameAs(*lib->Items().GetIcon(1))) << name;
    }
    // Over a 32-bit module: refused, the file untouched.
    const QByteArray before = Sha256(Path("lib.icl"));
    lib->ShowAndActivate();
    // The name is set by hand so that File > Save meets a 32-bit module under a cursor library.
    lib->FileName = Path("lib.icl");
    lib->SetModified(true);
    Trigger("aFileSave");
    EXPECT_EQ(errors, QStringList({"Can not update source file. Use Save As... command"}));
    EXPECT_EQ(Sha256(Path("lib.icl")), before);
    EXPECT_TRUE(lib->GetModified());
}

TEST_F(LibrarySave, WriteBackIntoAMingwModuleAsksFirst)
{
    // A DLL with one icon group, built by mingw from an icon of ours.
    test::SolidIcon({32}, 0xFFFF0000)->SaveToFile(Path("red.ico"));
    // The script names the icon without a folder; windres finds it through the -I option given
    // below.
    test::WriteWholeFile(Path("res.rc"), "1 ICON \"red.ico\"\n");
    // With a function of its own the DLL is more than a container of icons, unlike the libraries
    // the program writes, and the save has to change the resources inside it.
    test::WriteWholeFile(Path("dll.c"), "__declspec(dllexport) int add(int a, int b) { return a + b; }\n");
    const char* gcc = "gcc-mingw-w64-x86-64-win32";
    ASSERT_TRUE(test::RunOracle(QStringLiteral("x86_64-w64-mingw32-windres"),
                                {QStringLiteral("-I"), dir_.path(), Path("res.rc"), QStringLiteral("-O"),
                                 QStringLiteral("coff"), QStringLiteral("-o"), Path("res.o")},
                                gcc));
    ASSERT_TRUE(test::RunOracle(QStringLiteral("x86_64-w64-mingw32-gcc"),
                                {QStringLiteral("-shared"), Path("dll.c"), Path("res.o"), QStringLiteral("-o"),
                                 Path("m.dll")},
                                gcc));
    TLibraryWindow* lib = Open(Path("m.dll"));
    ASSERT_TRUE(lib);
    ASSERT_EQ(lib->Items().Count(), 1);
    TBitmap green(32, 32, pf32bit);
    // The whole picture becomes opaque green where the built icon was red, so a single pixel is
    // enough to tell the old image from the new.
    for (int y = 0; y < 32; ++y)
        std::fill_n(reinterpret_cast<uint32_t*>(green.ScanLine(y)), 32, 0xFF00FF00u);
    lib->Items().GetIcon(0)->Images().ReplaceBitmap(green, nullptr, 0);
    lib->SetModified(true);
    const QByteArray before = Sha256(Path("m.dll"));

    // The first attempt refuses every dialog. One question must come, and the file must keep its
    // digest.
    lib->DialogRunner = [this](QDialog& d) {
        asked << d.objectName();
        return int(QDialog::Rejected);
    };
    Trigger("aFileSave");
    EXPECT_EQ(asked, QStringList({"fmConfirm"}));
    EXPECT_EQ(Sha256(Path("m.dll")), before);
    EXPECT_TRUE(lib->GetModified());

    // This runner accepts what it has no special answer for, and so agrees to the confirmation
    // refused above.
    AnswerWindowDialogs(*lib);
    Trigger("aFileSave");
    ASSERT_TRUE(errors.isEmpty()) << errors.join(',').toStdString();
    EXPECT_FALSE(lib->GetModified());
    EXPECT_NE(Sha256(Path("m.dll")), before);
    // The icon is taken out of the module by an outside tool, so the check does not rest on the
    // program's own reader.
    ASSERT_TRUE(test::RunOracle(QStringLiteral("wrestool"),
                                {QStringLiteral("-x"), QStringLiteral("--type=14"), QStringLiteral("-o"),
                                 Path("back.ico"), Path("m.dll")},
                                "icoutils"));
    QByteArray rgba;
    ASSERT_TRUE(test::RunOracle(QStringLiteral("convert-im6.q16"),
                                {Path("back.ico"), QStringLiteral("-depth"), QStringLiteral("8"), QStringLiteral("rgba:-")},
                                "imagemagick-6.q16", &rgba));
    ASSERT_GE(rgba.size(), 4);
    // The first pixel as red, green, blue, alpha: opaque green. The length is given because the
    // bytes include zeros.
    EXPECT_EQ(rgba.left(4), QByteArray("\x00\xFF\x00\xFF", 4));
}

// A 32-bit strip of count cells of w x h, cell i filled with 0xFF000000 | i.
QString WriteStrip(const QString& path, int width, int height, int w)
{
    TBitmap strip(width, height, pf32bit);
    // The cell number is the column divided by the cell width: with w = 16, column 115 lies in
    // cell 7 and gets 0xFF000007. It does not change from row to row, so a strip that runs
    // downwards has one colour throughout, and columns left over at the right simply count as one
    // more cell.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            reinterpret_cast<uint32_t*>(strip.ScanLine(y))[x] = 0xFF000000u | uint32_t(x / w);
    SavePngFile(strip, path);
    return path;
}

TEST_F(LibrarySave, ImageListsOpenFromStrips)
{
    // 160 by 16 pixels hold exactly ten square cells of 16, so the cell size can be told from the
    // picture without asking.
    const QString wide = WriteStrip(Path("wide.png"), 160, 16, 16);
    test::MainModule()->OpenImageDialog->Runner = ChooseFile(dir_.path(), QStringLiteral("wide.png"), 0);
    Trigger("mnFileOpenIL");
    auto* lib = dynamic_cast<TLibraryWindow*>(main->ActiveOf(TDocumentKind::IconLibrary));
    ASSERT_TRUE(lib);
    EXPECT_EQ(Names(*lib), QStringList({"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}));
    EXPECT_TRUE(lib->IsImageList);
    EXPECT_FALSE(lib->GetModified());
    EXPECT_EQ(lib->FileName, wide);
    EXPECT_EQ(lib->Caption(), QStringLiteral("wide.png"));
    EXPECT_EQ(lib->ImageListInfo.Width, 16);
    EXPECT_EQ(lib->ImageListInfo.Arrange, QLatin1Char('H'));
    EXPECT_EQ(lib->ImageListInfo.BPP, 32);
    // The low byte of the colour is the number of the cell it was cut from, so this shows that
    // item 7 holds cell 7 and that its alpha survived.
    EXPECT_EQ(ItemPixel(*lib, 7, 3, 3), 0xFF000007u);
    // Each item keeps the file it came from and its place in it, here cell 7 of the strip.
    EXPECT_EQ(lib->Sources.SourceName(7), wide);
    EXPECT_EQ(lib->Sources.IndexOf(7), 7);
    // Saved as another strip: no properties question, and the old strip is a recent image list.
    AnswerWindowDialogs(*lib);
    test::MainModule()->sdLib->Runner = ChooseFile(dir_.path(), QStringLiteral("again"), 4);
    Trigger("aFileSaveAs");
    ASSERT_TRUE(errors.isEmpty()) << errors.join(',').toStdString();
    // The strip that was opened has already settled the properties of the list, and this save
    // takes them over. A library that is no image list is asked for them, as the mask test shows.
    EXPECT_TRUE(asked.isEmpty()) << asked.join(',').toStdString();
    EXPECT_TRUE(RecentFiles->Paths().contains(wide + QStringLiteral(" /Import as imagelist")));
    QByteArray size;
    ASSERT_TRUE(test::RunOracle(QStringLiteral("identify-im6.q16"),
                                {QStringLiteral("-format"), QStringLiteral("%wx%h"), Path("again.bmp")},
                                "imagemagick-6.q16", &size));
    EXPECT_EQ(size, QByteArray("160x16"));

    auto* tall = dynamic_cast<TLibraryWindow*>(
        main->Opening().OpenImageListAs(TDocumentKind::IconLibrary, WriteStrip(Path("tall.png"), 24, 240, 24)));
    ASSERT_TRUE(tall);
    // 24 by 240 pixels are ten square cells one below another, the same guess as for the wide
    // strip but in the other direction.
    EXPECT_EQ(tall->Items().Count(), 10);
    EXPECT_EQ(tall->ImageListInfo.Arrange, QLatin1Char('V'));
    EXPECT_EQ(tall->ImageListInfo.Height, 24);

    // 100 x 40 asks for the cell size: 30 x 30 cells give three items.
    auto* asks = new TIconLibraryWindow(test::AppSettings());
    QStringList dialogs;
    // The cell size is typed in as a user would do it: 100 / 30 gives three whole columns and 40 /
    // 30 one row, so three items, with the remaining pixels left out. The cast to a reference
    // throws if another dialog should come up.
    asks->DialogRunner = [&](QDialog& d) {
        dialogs << d.objectName();
        auto& form = dynamic_cast<TImportImageListDialog&>(d);
        form.edWidth->setValue(30);
        form.edHeight->setValue(30);
        d.accept();
        return int(QDialog::Accepted);
    };
    // The suffix is the one found in the recent files above, so this opens the strip in the form
    // in which that list names it.
    asks->OpenImageList(WriteStrip(Path("odd.png"), 100, 40, 30) + QStringLiteral(" /Import as imagelist"));
    EXPECT_EQ(dialogs, QStringList({"fmImportIl"}));
    EXPECT_EQ(Names(*asks), QStringList({"0", "1", "2"}));
    EXPECT_EQ(asks->ImageListInfo.Arrange, QLatin1Char('R'));

    // Not a picture: "Images not found" and no window stays.
    test::WriteWholeFile(Path("text.png"), "not a picture");
    // Counted before the failing open, so that a window made for it and left standing would be
    // noticed.
    const int documents = main->GetDocumentCount();
    EXPECT_EQ(main->Opening().OpenImageListAs(TDocumentKind::IconLibrary, Path("text.png")), nullptr);
    EXPECT_EQ(messages, QStringList({"Images not found"}));
    EXPECT_EQ(main->GetDocumentCount(), documents);
}

TEST_F(LibrarySave, NewImageListAndSixteenBitExport)
{
    // Accepts the dialog with the values it offers, so the list gets the program's own defaults;
    // the test asks only that the width is above zero.
    NewImageListRunner = [](QDialog& d) {
        d.accept();
        return int(QDialog::Accepted);
    };
    Trigger("aFileNewIL");
    auto* list = dynamic_cast<TLibraryWindow*>(main->ActiveOf(TDocumentKind::IconLibrary));
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->IsImageList);
    EXPECT_TRUE(list->Caption().startsWith(QLatin1String("New Image List"))) << list->Caption().toStdString();
    EXPECT_GT(list->ImageListInfo.Width, 0);
    // Refusing the dialog must give no document at all, not an empty one.
    NewImageListRunner = [](QDialog&) { return int(QDialog::Rejected); };
    const int documents = main->GetDocumentCount();
    Trigger("aFileNewIL");
    EXPECT_EQ(main->GetDocumentCount(), documents);

    TLibraryWindow* lib = Open(Path("lib.icl"));
    ASSERT_TRUE(lib);
    // Marked as changed so that the check at the end can show that an export does not count as
    // saving the document.
    lib->SetModified(true);
    lib->Export16BitRunner = ChooseFile(dir_.path(), QStringLiteral("exported"), 1);
    Trigger("mnExport16bitdll");
    ASSERT_TRUE(errors.isEmpty()) << errors.join(',').toStdString();
    EXPECT_TRUE(IsNE(Path("exported.dll"))) << FileType(Path("exported.dll")).toStdString();
    EXPECT_EQ(lib->FileName, Path("lib.icl"));
    EXPECT_TRUE(lib->GetModified());
}

TEST_F(LibrarySave, AddFilesTakesEveryChosenFileAndKeepsTheOpenList)
{
    Trigger("aFileNewIconLib");
    auto* lib = dynamic_cast<TLibraryWindow*>(main->ActiveOf(TDocumentKind::IconLibrary));
    ASSERT_TRUE(lib);
    test::SolidIcon({16, 32}, 0xFF808000)->SaveToFile(Path("one.ico"));
    // The dialog object is the same one used for opening files. Its filter is kept here to check
    // at the end that adding files has put it back.
    const QString openList = test::MainModule()->OpenIconDialog->Filter;
    QStringList offered;
    // Reads the offered filters before answering. The two names are typed in quotes into the one
    // name field, which is how a Qt file dialog takes several files at once.
    test::MainModule()->OpenIconDialog->Runner = [&](QDialog& d) {
        auto& fd = static_cast<QFileDialog&>(d);
        offered = fd.nameFilters();
        fd.setDirectory(dir_.path());
        fd.selectFile(QStringLiteral("\"one.ico\" \"lib.icl\""));
        d.accept();
        return fd.result();
    };
    Trigger("aFileImportFiles");
    ASSERT_TRUE(errors.isEmpty()) << errors.join(',').toStdString();
    // One item from one.ico and the three of lib.icl: the icon file counts as a single item
    // although it has two images.
    EXPECT_EQ(lib->Items().Count(), 4);
    EXPECT_TRUE(lib->GetModified());
    ASSERT_FALSE(offered.isEmpty());
    EXPECT_TRUE(offered[0].startsWith(FilterToNameFilters(LibraryAddFilesFilter()).value(0))) << offered[0].toStdString();
    EXPECT_EQ(test::MainModule()->OpenIconDialog->Filter, openList);
    EXPECT_FALSE(lib->Operations().Busy());
}

TEST_F(LibrarySave, FailedOpenEndsTheOperationAndKeepsNoName)
{
    // The header is well formed, but its item count, ff ff ff 7f with the lowest byte first, is
    // 2147483647, and the file ends right after it. The explicit length of 16 keeps the zero bytes
    // of the version in the array.
    test::WriteWholeFile(Path("bad.icc"), QByteArray("ICC0\x01\0\0\0ICON\xff\xff\xff\x7f", 16));
    auto* lib = new TIconLibraryWindow(test::AppSettings());
    int result = -1;
    // The window is made by hand and opened directly, so the exception arrives here and the state
    // it leaves behind can be examined.
    EXPECT_ANY_THROW(lib->Open(Path("bad.icc"), 0, result, 0));
    EXPECT_FALSE(lib->Operations().Busy());
    // An open that fails has to end its operation on the way out as well: left busy or with its
    // grid disabled, the window could not be used again.
    EXPECT_TRUE(lib->Grid().isEnabled());
    EXPECT_TRUE(lib->FileName.isEmpty());
    delete lib;
}

} // namespace
} // namespace glint
