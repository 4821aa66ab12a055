// A library file is opened once however many readers look at it: File > Open of a module (32- or
// 16-bit) or a collection, and Add File(s) of a module, each open the file one time (the system's
// own count of its opens, inotify), its kind read from the head that open read and its readers
// taking their bytes from the same open. So do the other roads of a module, for every shape of
// module, 16-bit ones and those over 1 MB among them.
#include "libraries/librarywindow_add_window.h"
#include "libraries/librarywindow.h"

#include "iconformats/iconcollection.h"
#include "iconformats/iconlibrary.h"
#include "shell/mainwindow.h"
#include "libraries/librarywindow_search.h"
#include "libraries/librarywindow_search_dialogs.h"
#include "shell/mainwindow_open.h"
#include "foundation/systeminfo.h"
#include "iconformats/modulepieces.h"
#include "support/ModuleShapes.h"
#include "support/Oracle.h"
#include "support/SolidIcon.h"
#include "LibraryWindowTest.h"
#include "ThreeIconModule.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include "ui_fmAskDups.h"
#include "ui_fmFindInFolders.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace glint {
namespace {

// Counts the opens of one file from its making on.
class TOpenCount {
public:
    explicit TOpenCount(const QString& path) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        EXPECT_GE(fd_, 0);
        // Reads and closes watched too: the system folds an event into the one before it when
        // they are the same, so opens in a row would count as one.
        EXPECT_GE(inotify_add_watch(fd_, QFile::encodeName(path).constData(), IN_OPEN | IN_ACCESS | IN_CLOSE), 0);
    }
    ~TOpenCount() { ::close(fd_); }
    int Opens()
    {
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0)
                return opens_;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                opens_ += (event->mask & IN_OPEN) != 0;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    int fd_;
    int opens_ = 0;
};

class LibraryOneOpen : public test::LibraryWindowTest {
protected:
    QString Path(const QString& name) const { return dir_.filePath(name); }
    TLibraryWindow* Open(const QString& path) { return dynamic_cast<TLibraryWindow*>(OpenThroughMain(path)); }

    QTemporaryDir dir_;
};

TEST_F(LibraryOneOpen, FileOpenAndAddFilesOpenALibraryFileOnce)
{
    // The files, large enough that no reader takes them whole at the first read.
    const QString pe = test::BuildThreeIconModule(QDir(dir_.path()));
    TIconLibrary library;
    for (int i = 0; i < 3; ++i)
        library.Icons.AddIcon(QStringLiteral("I%1").arg(i), test::SolidIcon({16, 32, 48, 256}, 0xFF102030u + uint32_t(i)));
    library.SaveToFile16(Path("ne.icl"));
    TLibrarySources sources;
    ASSERT_TRUE(WriteIconCollection(Path("set.icc"), library.Icons, sources));
    for (const char* name : {"whole.dll", "ne.icl", "set.icc"}) {
        SCOPED_TRACE(name);
        const QString path = Path(QString::fromLatin1(name));
        ASSERT_GT(QFileInfo(path).size(), 64 * 1024);
        TOpenCount count(path);
        TLibraryWindow* lib = Open(path);
        ASSERT_TRUE(lib) << errors.join('\n').toStdString();
        EXPECT_EQ(lib->Items().Count(), 3);
        EXPECT_EQ(count.Opens(), 1);
    }

    // Add File(s) past its dialog (whose own listing of the folder looks into the files).
    ASSERT_TRUE(main->CreateDocument(QStringLiteral("aFileNewIconLib")));
    auto* lib = dynamic_cast<TLibraryWindow*>(main->ActiveChild.data());
    ASSERT_TRUE(lib);
    for (const char* name : {"whole.dll", "ne.icl"}) {
        SCOPED_TRACE(name);
        const int before = lib->Items().Count();
        TOpenCount count(Path(QString::fromLatin1(name)));
        QStringList listed;
        lib->Files().AddFilesList({Path(QString::fromLatin1(name))}, listed);
        EXPECT_TRUE(listed.isEmpty()) << listed.join('\n').toStdString();
        EXPECT_EQ(lib->Items().Count(), before + 3);
        EXPECT_EQ(count.Opens(), 1);
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// Each road takes the module into a library with its groups' images, opening the file once:
// File > Open (the open dispatch), Open Cursor Library, a drop, the command line, Add File(s),
// Find Icons and the disk scan.
TEST_F(LibraryOneOpen, EveryRoadOpensEachShapeOfModuleOnce)
{
    test::AppSettings().Search.IconMask = QStringLiteral("*.dll;*.icl");
    test::AppSettings().Search.CurMask = QStringLiteral("*.dll;*.cl");
    test::AppSettings().Search.ExcludeDups = false;
    test::AppSettings().Search.IncludeSubDirs = false;
    const auto active = [this] { return dynamic_cast<TLibraryWindow*>(main->ActiveChild.data()); };
    const auto close = [](TLibraryWindow* lib) {
        lib->SetModified(false);
        lib->CloseDocument();
        QCoreApplication::processEvents();
    };
    const std::vector<std::pair<const char*, std::function<TLibraryWindow*(const test::TModuleShape&)>>> roads = {
        {"File > Open", [&](const test::TModuleShape& shape) { return Open(shape.path); }},
        {"Open Cursor Library",
         [&](const test::TModuleShape& shape) -> TLibraryWindow* {
             if (!shape.Cursors())
                 return nullptr;
             Guard([&] { main->Opening().OpenCursorLibrary(shape.path); })();
             QCoreApplication::processEvents();
             return active();
         }},
        {"a drop",
         [&](const test::TModuleShape& shape) {
             QMimeData mime;
             mime.setUrls({QUrl::fromLocalFile(shape.path)});
             QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
             QCoreApplication::sendEvent(main.get(), &enter);
             QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
             QCoreApplication::sendEvent(main.get(), &drop);
             QCoreApplication::processEvents();
             return active();
         }},
        {"the command line",
         [&](const test::TModuleShape& shape) {
             StartModuleReadAhead(shape.path);
             main->CommandLine = {shape.path};
             EXPECT_EQ(main->Opening().OpenCommandLine(), 1);
             QCoreApplication::processEvents();
             return active();
         }},
        {"Add File(s)",
         [&](const test::TModuleShape& shape) {
             EXPECT_TRUE(main->CreateDocument(shape.Cursors() ? QStringLiteral("aFileNewCursorLib")
                                                              : QStringLiteral("aFileNewIconLib")));
             QStringList listed;
             active()->Files().AddFilesList({shape.path}, listed);
             EXPECT_TRUE(listed.isEmpty()) << listed.join('\n').toStdString();
             return active();
         }},
        {"Find Icons",
         [&](const test::TModuleShape& shape) {
             EXPECT_TRUE(main->CreateDocument(shape.Cursors() ? QStringLiteral("aFileNewCursorLib")
                                                              : QStringLiteral("aFileNewIconLib")));
             TLibraryWindow* lib = active();
             lib->DialogRunner = [&](QDialog& d) {
                 if (auto* find = qobject_cast<TFindInFoldersDialog*>(&d)) {
                     find->ui->edFolder->setText(shape.Folder());
                     find->ui->btOk->click();
                     return find->result();
                 }
                 return int(QDialog::Accepted);
             };
             lib->Search().ScanFolder();
             return lib;
         }},
        {"the disk scan",
         [&](const test::TModuleShape& shape) {
             EXPECT_TRUE(main->CreateDocument(shape.Cursors() ? QStringLiteral("aFileNewCursorLib")
                                                              : QStringLiteral("aFileNewIconLib")));
             TLibraryWindow* lib = active();
             lib->DialogRunner = [](QDialog& d) {
                 if (auto* ask = qobject_cast<TFindOnDisksDialog*>(&d))
                     ask->ui->cbExcludeDups->setChecked(false);
                 return int(QDialog::Accepted);
             };
             lib->Search().ScanDrivesOf(
                 ParseMountTable("/dev/sda1 " + QFile::encodeName(shape.Folder()) + " ext4 rw 0 0\n"));
             return lib;
         }},
    };
    for (const test::TModuleShape& shared : test::TModuleShapes::Get().All()) {
        const test::TModuleShape shape = test::CopyOf(shared, dir_.path());
        for (const auto& [road, open] : roads) {
            SCOPED_TRACE(shape.name.toStdString() + " by " + road);
            TOpenCount count(shape.path);
            TLibraryWindow* lib = open(shape);
            if (!lib && !shape.Cursors() && QLatin1String(road) == QLatin1String("Open Cursor Library"))
                continue;
            ASSERT_TRUE(lib) << errors.join('\n').toStdString();
            EXPECT_EQ(count.Opens(), 1);
            test::ExpectShapeShown(lib->Items(), 0, shape, false);
            EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
            errors.clear();
            close(lib);
        }
    }
}

} // namespace
} // namespace glint
