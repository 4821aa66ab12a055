// Every road by which a module reaches a library, over every shape of module (PE32 and PE32+
// icons and cursors, 16-bit icons and cursors, a module only the raw scan reads; data past the
// first 64 KiB, group directories at the end, under and over 1 MB): File > Open, Open Cursor
// Library, the command line, a drop on the main window and the recent files open it through the
// real main window; Add File(s), Find Icons and the disk scan add it to a library; Save As and
// the write-back into the module save what was read; the names-only read, the group count and
// the single-image extraction read it as library calls. Every image shown is byte for byte what
// wrestool reads from the same file, so none is made of bytes the file did not give; a module
// with cursors only opens as a cursor library.
#include "libraries/librarywindow.h"
#include "libraries/librarywindow_search.h"
#include "libraries/librarywindow_search_dialogs.h"

#include "appbase/appstate.h"
#include "appbase/commondialogs.h"
#include "dialogs/iconfiledialogs.h"
#include "editors/OpenThroughTheMenu.h"
#include "foundation/systeminfo.h"
#include "iconformats/cursorlibrary.h"
#include "iconformats/filekinds.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/modulepieces.h"
#include "support/MainModule.h"
#include "support/ModuleShapes.h"
#include "widgets/errorlist_dialog.h"
#include "widgets/reopenmenu.h"
#include "LibrarySaveTest.h"

#include "ui_fmAskDups.h"
#include "ui_fmFindInFolders.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QFileDialog>
#include <QInputDialog>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

namespace glint {
namespace {

using test::TModuleShape;
using test::TModuleShapes;

enum class TRoad { FileOpen, OpenCursorLibrary, CommandLine, Drop, RecentFiles };

const char* RoadName(TRoad road)
{
    switch (road) {
    case TRoad::FileOpen: return "File > Open";
    case TRoad::OpenCursorLibrary: return "File > Open Cursor Library";
    case TRoad::CommandLine: return "the command line";
    case TRoad::Drop: return "a drop on the main window";
    case TRoad::RecentFiles: return "the recent files";
    }
    return "";
}

// Answers a file dialog with the file.
TDialogRunner Choose(const QString& path)
{
    return test::ChooseFile(QFileInfo(path).path(), QFileInfo(path).fileName(), 0);
}

class ModuleRoads : public test::LibrarySaveTest {
protected:
    void BeforeMainWindow() override { test::AppSettings().Program.OpenFolderDialogStyle = 1; }

    TLibraryWindow* ActiveLibrary() const { return dynamic_cast<TLibraryWindow*>(main->ActiveChild.data()); }

    // Opens the file by the road; the library window it gave.
    TLibraryWindow* OpenBy(TRoad road, const QString& path)
    {
        QPointer<TDocumentWindow> before = main->ActiveChild;
        switch (road) {
        case TRoad::FileOpen:
            EXPECT_EQ(test::OpenThroughTheMenu(*main, path), QString());
            break;
        case TRoad::OpenCursorLibrary:
            test::MainModule()->OpenCursorLibDialog->Runner = Choose(path);
            Trigger("mnFileOpenClib");
            test::MainModule()->OpenCursorLibDialog->Runner = {};
            break;
        case TRoad::CommandLine:
            // As the program starts: the module read from the start while the window is built.
            StartModuleReadAhead(path);
            main->CommandLine = {path};
            EXPECT_EQ(main->Opening().OpenCommandLine(), 1);
            break;
        case TRoad::Drop: {
            QMimeData mime;
            mime.setUrls({QUrl::fromLocalFile(path)});
            QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(main.get(), &enter);
            EXPECT_TRUE(enter.isAccepted());
            QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(main.get(), &drop);
            break;
        }
        case TRoad::RecentFiles: {
            RecentFiles->AddFile(path);
            RecentFiles->RebuildMenu();
            QAction* slot = nullptr;
            for (QAction* action : main->findChild<QMenu*>(QStringLiteral("mnFile"))->actions())
                if (action->isVisible() && RecentFiles->FindItemPath(action) == path)
                    slot = action;
            EXPECT_TRUE(slot) << "the File menu lists the file";
            if (slot)
                slot->trigger();
            break;
        }
        }
        QCoreApplication::processEvents();
        TLibraryWindow* opened = ActiveLibrary();
        return opened && opened != before ? opened : nullptr;
    }

    void Close(TLibraryWindow* lib)
    {
        lib->CloseDocument();
        QCoreApplication::processEvents();
    }

    TLibraryWindow* NewLibrary(bool cursors)
    {
        Trigger(cursors ? "aFileNewCursorLib" : "aFileNewIconLib");
        return ActiveLibrary();
    }

    void ExpectNothingReported()
    {
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
        errors.clear();
        messages.clear();
    }
};

TEST_F(ModuleRoads, EveryOpenShowsEveryImageInTheWindowOfTheModulesKind)
{
    for (const TModuleShape& shape : TModuleShapes::Get().All()) {
        for (const TRoad road : {TRoad::FileOpen, TRoad::OpenCursorLibrary, TRoad::CommandLine, TRoad::Drop,
                                 TRoad::RecentFiles}) {
            if (road == TRoad::OpenCursorLibrary && !shape.Cursors())
                continue;
            SCOPED_TRACE(testing::Message() << shape.name.toStdString() << " by " << RoadName(road));
            TLibraryWindow* lib = OpenBy(road, shape.path);
            ASSERT_TRUE(lib) << errors.join('\n').toStdString();
            // A module with cursors only is a cursor library.
            EXPECT_EQ(lib->Kind(), shape.Cursors() ? TDocumentKind::CursorLibrary : TDocumentKind::IconLibrary);
            EXPECT_EQ(lib->FileName, shape.path);
            EXPECT_FALSE(lib->GetModified());
            test::ExpectShapeShown(lib->Items(), 0, shape);
            ExpectNothingReported();
            Close(lib);
        }
    }
}

TEST_F(ModuleRoads, AddFilesFindIconsAndTheDiskScanAddEveryImage)
{
    test::AppSettings().Search.IconMask = QStringLiteral("*.dll;*.icl");
    test::AppSettings().Search.CurMask = QStringLiteral("*.dll;*.cl");
    test::AppSettings().Search.ExcludeDups = false;
    test::AppSettings().Search.IncludeSubDirs = false;
    for (const TModuleShape& shape : TModuleShapes::Get().All()) {
        SCOPED_TRACE(shape.name.toStdString());
        TLibraryWindow* lib = NewLibrary(shape.Cursors());
        ASSERT_TRUE(lib);
        // Add File(s), its dialog answered with the file.
        TCommonDialogs& module = *test::MainModule();
        TFileDialogBase* dialog = shape.Cursors() ? static_cast<TFileDialogBase*>(module.OpenCursorLibDialog)
                                                  : static_cast<TFileDialogBase*>(module.OpenIconDialog);
        dialog->Runner = Choose(shape.path);
        Trigger("aFileImportFiles");
        dialog->Runner = {};
        {
            SCOPED_TRACE("Add File(s)");
            test::ExpectShapeShown(lib->Items(), 0, shape);
        }
        // Find Icons over the file's folder.
        int first = lib->Items().Count();
        QStringList listed;
        lib->DialogRunner = [&](QDialog& d) {
            if (auto* find = qobject_cast<TFindInFoldersDialog*>(&d)) {
                find->ui->edFolder->setText(shape.Folder());
                find->ui->btOk->click();
                return find->result();
            }
            if (auto* ask = qobject_cast<TFindOnDisksDialog*>(&d))
                ask->ui->cbExcludeDups->setChecked(false);
            if (auto* list = qobject_cast<TErrorListDialog*>(&d))
                listed << list->Lines();
            return int(QDialog::Accepted);
        };
        Trigger("aLibScanFolder");
        {
            SCOPED_TRACE("Find Icons");
            test::ExpectShapeShown(lib->Items(), first, shape);
        }
        // Find on all disks, the file's folder the only disk.
        first = lib->Items().Count();
        lib->Search().ScanDrivesOf(ParseMountTable("/dev/sda1 " + QFile::encodeName(shape.Folder()) + " ext4 rw 0 0\n"));
        {
            SCOPED_TRACE("the disk scan");
            test::ExpectShapeShown(lib->Items(), first, shape);
        }
        EXPECT_TRUE(listed.isEmpty()) << listed.join('\n').toStdString();
        ExpectNothingReported();
        lib->SetModified(false);
        Close(lib);
    }
}

// The groups of a saved file are those of the module: the same images, hot spots and, when asked,
// names.
void ExpectSameGroups(const std::vector<test::TOracleGroup>& saved, const std::vector<test::TOracleGroup>& module,
                      bool names)
{
    ASSERT_EQ(saved.size(), module.size());
    for (size_t g = 0; g < saved.size(); ++g) {
        SCOPED_TRACE(g);
        if (names)
            EXPECT_EQ(saved[g].name, module[g].name);
        ASSERT_EQ(saved[g].images.size(), module[g].images.size());
        for (qsizetype k = 0; k < saved[g].images.size(); ++k)
            EXPECT_TRUE(saved[g].images[k] == module[g].images[k])
                << "image " << k << ": " << test::Parting(saved[g].images[k], module[g].images[k]);
        EXPECT_EQ(saved[g].hotSpots, module[g].hotSpots);
    }
}

// What was read is what is saved: Save As in each form of the window's kind writes every image
// as the module holds it (read back by wrestool and by opening the saved file), and the write-back
// into the module it came from leaves its images as they were.
TEST_F(ModuleRoads, SavesWriteEveryImageAsTheModuleHoldsIt)
{
    int saved = 0;
    for (const TModuleShape& shape : TModuleShapes::Get().All()) {
        if (shape.kind == TModuleShape::TKind::Raw)
            continue;
        SCOPED_TRACE(shape.name.toStdString());
        // Saved from a copy, which the write-back rewrites.
        const QString copy = Path(shape.FileName());
        ASSERT_TRUE(QFile::copy(shape.path, copy));
        TLibraryWindow* lib = OpenBy(TRoad::FileOpen, copy);
        ASSERT_TRUE(lib);
        ASSERT_EQ(lib->Kind(), shape.Cursors() ? TDocumentKind::CursorLibrary : TDocumentKind::IconLibrary);
        // Icons: a 16-bit and a 32-bit library; cursors: a cursor library.
        const std::vector<int> entries = shape.Cursors() ? std::vector<int>{1} : std::vector<int>{3, 2};
        QStringList written;
        for (const int entry : entries) {
            SCOPED_TRACE(testing::Message() << "Save As, type " << entry);
            const QString name = QStringLiteral("saved%1").arg(++saved);
            TDialogOf<TFileDialogBase>& dialog = shape.Cursors() ? test::MainModule()->sdlibc : test::MainModule()->sdLib;
            dialog->Runner = test::ChooseFile(dir_.path(), name, entry);
            Trigger("aFileSaveAs");
            dialog->Runner = {};
            ExpectNothingReported();
            ASSERT_TRUE(lib->FileName.startsWith(Path(name))) << lib->FileName.toStdString();
            written << lib->FileName;
        }
        Close(lib);
        for (const QString& file : written) {
            SCOPED_TRACE(file.toStdString());
            const std::vector<test::TOracleGroup> groups = test::WrestoolGroups(file);
            ExpectSameGroups(groups, shape.groups, false);
            TLibraryWindow* reopened = OpenBy(TRoad::FileOpen, file);
            ASSERT_TRUE(reopened);
            test::ExpectGroupsShown(reopened->Items(), 0, groups, shape.Cursors(), false);
            Close(reopened);
            ExpectNothingReported();
        }
        if (shape.bits == 16 || shape.Cursors())
            continue;
        SCOPED_TRACE("the write-back");
        lib = OpenBy(TRoad::FileOpen, copy);
        ASSERT_TRUE(lib);
        lib->SetModified(true);
        // The backup question answered yes.
        lib->DialogRunner = [](QDialog& d) {
            d.accept();
            return int(QDialog::Accepted);
        };
        Trigger("aFileSave");
        ExpectNothingReported();
        EXPECT_FALSE(lib->GetModified());
        ExpectSameGroups(test::WrestoolGroups(copy), shape.groups, true);
        Close(lib);
    }
}

// The library calls that read a module without opening it in a window: the names-only read and
// the lookup of a name (the icon dialog's index), the group count (File > Open's choice of window,
// the dialogs' previews), the single-image extraction (the previews) and the libraries' own
// reads, as a library and as a cursor library.
TEST_F(ModuleRoads, LibraryCallsReadEveryShapeAsWrestoolDoes)
{
    for (const TModuleShape& shape : TModuleShapes::Get().All()) {
        SCOPED_TRACE(shape.name.toStdString());
        bool is64 = false;
        const int groups = CountModuleIconGroups(shape.path, is64);
        EXPECT_EQ(groups, shape.kind == TModuleShape::TKind::Raw ? 3 : shape.Cursors() ? 0 : int(shape.groups.size()));
        EXPECT_EQ(is64, shape.bits == 64);
        if (shape.bits != 16)
            EXPECT_EQ(TModulePieces(shape.path).IconGroups(), groups);
        if (shape.Cursors()) {
            TCursorLibrary library;
            library.Cursors.AddIcon(QStringLiteral("there"), std::make_unique<TAdvancedCursor>());
            ASSERT_TRUE(library.AppendFromFile(shape.path));
            test::ExpectShapeShown(library.Cursors, 1, shape);
            ASSERT_TRUE(library.LoadFromFile(shape.path));
            test::ExpectShapeShown(library.Cursors, 0, shape);
            continue;
        }
        TIconLibrary library;
        library.Icons.AddIcon(QStringLiteral("there"), std::make_unique<TIcon>());
        ASSERT_TRUE(library.AppendFromFile(shape.path));
        test::ExpectShapeShown(library.Icons, 1, shape);
        ASSERT_TRUE(library.LoadFromFile(shape.path));
        test::ExpectShapeShown(library.Icons, 0, shape);
        if (shape.kind == TModuleShape::TKind::Raw)
            continue;
        TIconLibrary names;
        ASSERT_TRUE(names.LoadNamesOnly(shape.path));
        ASSERT_EQ(names.GetCount(), int(shape.groups.size()));
        for (int g = 0; g < names.GetCount(); ++g) {
            SCOPED_TRACE(g);
            EXPECT_EQ(names.Icons.Name(g), shape.groups[size_t(g)].name);
            EXPECT_EQ(IndexOfIconInLibraryFile(shape.path, shape.groups[size_t(g)].name), g);
            // The 32-pixel 32-bit image each group has.
            const std::unique_ptr<TIconImage> image = ExtractIconFromLibraryFile(shape.path, g, 32, 32);
            ASSERT_TRUE(image);
            EXPECT_TRUE(shape.groups[size_t(g)].images.contains(test::StoredBytes(*image)));
            EXPECT_EQ(image->GetWidth(), 32);
        }
    }
}

} // namespace
} // namespace glint
