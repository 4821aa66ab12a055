// A module another program changes under its open library window: rewritten in place with another
// module of the same size and layout (as `dd conv=notrunc` or `cp other.dll x.dll` leave it), with
// a shorter one, with its modify time put back, or cut short. Whatever road takes bytes from the items (Save As an icon collection or a library,
// Icons to Folder, Copy, a drag onto another library's tab) meets the change first: the window
// reads the file again as it is now, or drops the lost items, and says so naming the file; no file
// of the other module's images or of zeros is written, nothing reaches the clipboard or the other
// library. A cut while the folder export runs takes back what the lost items wrote and tells them.
#include "libraries/librarywindow.h"

#include "appbase/commondialogs.h"
#include "dialogs/exportlibraryitems_dialogs.h"
#include "dialogs/model/exportnames.h"
#include "iconformats/icon.h"
#include "iconformats/iconimage.h"
#include "support/MainModule.h"
#include "support/Oracle.h"
#include "LibrarySaveTest.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMimeData>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFile>
#include <QLineEdit>
#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace glint {
namespace {

using test::ChooseFile;
using test::RunOracle;
using test::RunUntil;

constexpr int kGroups = 60;

// The bytes an image is stored with.
QByteArray Stored(const TIconImage& image)
{
    TIconDirEntry entry;
    return image.FileData(entry);
}

class LibraryFileChanged : public test::LibrarySaveTest {
protected:
    // A DLL of groups icon groups of 16, 32 and 48 pixels in turn (icotool's, uncompressed, so
    // that every seed gives a module of the same size and layout; with png, each image stored as
    // PNG), pictures of the seed.
    QString BuildModule(const QString& name, int seed, int groups = kGroups, bool png = false)
    {
        const QString d = dir_.filePath(name) + u'/';
        QDir().mkpath(d);
        const int sides[] = {16, 32, 48};
        for (int side : sides) {
            const QString file = d + QStringLiteral("p%1.png").arg(side);
            // Stored PNGs are deflated without compression, so that every seed gives the same size.
            QStringList convert{QStringLiteral("-seed"), QString::number(seed * 100 + side), QStringLiteral("-size"),
                                QStringLiteral("%1x%1").arg(side), QStringLiteral("plasma:fractal"),
                                QStringLiteral("-alpha"), QStringLiteral("off")};
            if (png)
                convert << QStringLiteral("-strip") << QStringLiteral("-define") << QStringLiteral("png:compression-level=0");
            EXPECT_TRUE(RunOracle(QStringLiteral("convert-im6.q16"), convert << QStringLiteral("PNG24:") + file,
                                  "imagemagick-6.q16"));
            QStringList args{QStringLiteral("-c"), QStringLiteral("-o"), d + QStringLiteral("i%1.ico").arg(side)};
            if (png)
                args << QStringLiteral("-r");
            EXPECT_TRUE(RunOracle(QStringLiteral("icotool"), args << file, "icoutils"));
        }
        QByteArray rc;
        for (int g = 1; g <= groups; ++g)
            rc += QStringLiteral("%1 ICON \"i%2.ico\"\n").arg(g).arg(sides[g % 3]).toLatin1();
        test::WriteWholeFile(d + QStringLiteral("m.rc"), rc);
        test::WriteWholeFile(d + QStringLiteral("m.c"), "int unused(void) { return 0; }\n");
        const char* package = "gcc-mingw-w64-i686-win32";
        EXPECT_TRUE(RunOracle(QStringLiteral("i686-w64-mingw32-windres"),
                              {QStringLiteral("-I"), d, d + QStringLiteral("m.rc"), QStringLiteral("-O"), QStringLiteral("coff"),
                               QStringLiteral("-o"), d + QStringLiteral("m.o")},
                              package));
        EXPECT_TRUE(RunOracle(QStringLiteral("i686-w64-mingw32-gcc"),
                              {QStringLiteral("-shared"), d + QStringLiteral("m.c"), d + QStringLiteral("m.o"),
                               QStringLiteral("-o"), d + QStringLiteral("m.dll")},
                              package));
        return d + QStringLiteral("m.dll");
    }
    void SetUp() override
    {
        LibrarySaveTest::SetUp();
        first_ = test::ReadWholeFile(BuildModule(QStringLiteral("a"), 1));
        other_ = test::ReadWholeFile(BuildModule(QStringLiteral("b"), 2));
        ASSERT_EQ(first_.size(), other_.size());
        ASSERT_NE(first_, other_);
    }
    TLibraryWindow* ActiveLibrary() const { return dynamic_cast<TLibraryWindow*>(main->ActiveChild.data()); }
    // A copy of the first module opened by File > Open, its items all selected.
    TLibraryWindow* OpenCopy(const QString& path)
    {
        test::WriteWholeFile(path, first_);
        TLibraryWindow* lib = dynamic_cast<TLibraryWindow*>(OpenThroughMain(path));
        EXPECT_TRUE(lib);
        if (!lib)
            return nullptr;
        EXPECT_EQ(lib->Items().Count(), kGroups);
        for (int i = 0; i < lib->Items().Count(); ++i)
            lib->Items().GetIcon(i)->Selected = true;
        messages.clear();
        errors.clear();
        return lib;
    }
    // The other module written over the file in place: same inode, same size.
    void Rewrite(const QString& path)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly));
        ASSERT_EQ(file.write(other_), other_.size());
    }
    TDialogRunner FolderExport(const QString& folder)
    {
        return [folder](QDialog& d) {
            auto* e = qobject_cast<TExportLibraryItemsDialog*>(&d);
            if (!e)
                return int(QDialog::Accepted);
            e->cbDestFormat->setCurrentIndex(FindExportFormat(QStringLiteral("ico")));
            e->edDir->setText(folder);
            e->cbOver->setChecked(true);
            return int(QDialog::Accepted);
        };
    }
    static QStringList Files(const QString& folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); }
    // Adds path to lib as Add File(s) does, through the open dialog.
    void AddFile(TLibraryWindow& lib, const QString& path)
    {
        lib.ShowAndActivate();
        test::MainModule()->OpenIconDialog->Runner = [&](QDialog& d) {
            auto& fd = static_cast<QFileDialog&>(d);
            fd.setDirectory(QFileInfo(path).absolutePath());
            fd.selectFile(QFileInfo(path).fileName());
            d.accept();
            return fd.result();
        };
        Trigger("aFileImportFiles");
        test::MainModule()->OpenIconDialog->Runner = {};
    }
    // Whether every image of lib's items is stored with bytes that module holds.
    static bool AllImagesFrom(const TLibraryWindow& lib, const QByteArray& module)
    {
        for (int i = 0; i < lib.Items().Count(); ++i)
            for (int k = 0; k < lib.Items().GetIcon(i)->Images().Count(); ++k)
                if (module.indexOf(Stored(*lib.Items().GetIcon(i)->Images()[k])) < 0)
                    return false;
        return true;
    }

    QByteArray first_, other_;
};

enum class TRoad { SaveAsCollection, SaveAsLibrary, IconsToFolder, CopyPaste, DragToTab };

const char* RoadName(TRoad road)
{
    switch (road) {
    case TRoad::SaveAsCollection: return "Save As .icc";
    case TRoad::SaveAsLibrary: return "Save As .icl";
    case TRoad::IconsToFolder: return "Icons to Folder";
    case TRoad::CopyPaste: return "Copy, then Paste into a new library";
    case TRoad::DragToTab: return "a drag onto another library's tab";
    }
    return "";
}

TEST_F(LibraryFileChanged, EveryRoadMeetsARewriteBeforeAnyBytesLeave)
{
    int row = 0;
    for (const bool modified : {false, true})
        for (const TRoad road : {TRoad::SaveAsCollection, TRoad::SaveAsLibrary, TRoad::IconsToFolder,
                                 TRoad::CopyPaste, TRoad::DragToTab}) {
            SCOPED_TRACE(testing::Message() << RoadName(road) << (modified ? ", the library modified" : ""));
            ++row;
            const QString path = Path(QStringLiteral("x%1.dll").arg(row));
            TLibraryWindow* lib = OpenCopy(path);
            ASSERT_TRUE(lib);
            if (modified)
                lib->SetModified(true);
            Rewrite(path);
            const QString out = Path(QStringLiteral("out%1").arg(row));
            QDir().mkpath(out);
            TLibraryWindow* other = nullptr;
            switch (road) {
            case TRoad::SaveAsCollection:
            case TRoad::SaveAsLibrary:
                test::MainModule()->sdLib->Runner =
                    ChooseFile(out, QStringLiteral("saved"), road == TRoad::SaveAsCollection ? 1 : 2);
                lib->DialogRunner = [](QDialog&) { return int(QDialog::Accepted); };
                Trigger("aFileSaveAs");
                test::MainModule()->sdLib->Runner = {};
                break;
            case TRoad::IconsToFolder:
                lib->DialogRunner = FolderExport(out);
                Trigger("mnExportIcons");
                break;
            case TRoad::CopyPaste:
                QGuiApplication::clipboard()->clear();
                Trigger("aEditCopy");
                Trigger("aFileNewIconLib");
                other = ActiveLibrary();
                ASSERT_TRUE(other && other != lib);
                Trigger("aEditPaste");
                break;
            case TRoad::DragToTab: {
                Trigger("aFileNewIconLib");
                other = ActiveLibrary();
                ASSERT_TRUE(other && other != lib);
                const std::unique_ptr<QMimeData> data(lib->MakeItemDragData());
                const auto* drag = dynamic_cast<const TDocumentDrag*>(data.get());
                ASSERT_TRUE(drag);
                other->Drop(*drag);
                break;
            }
            }
            QCoreApplication::processEvents();
            // Nothing of either module left the window.
            EXPECT_EQ(Files(out), QStringList());
            if (other)
                EXPECT_EQ(other->Items().Count(), 0);
            // The user is told, the file named.
            const QString told = modified
                                     ? QStringLiteral("%1 item(s) are lost: another program changed the file they were read from (%2)")
                                           .arg(kGroups)
                                           .arg(path)
                                     : QStringLiteral("\"%1\" was changed by another program: it is read again as it is now").arg(path);
            EXPECT_TRUE(messages.contains(told)) << messages.join('\n').toStdString();
            EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
            // Read again, the window shows the file as it is now.
            EXPECT_EQ(lib->Items().Count(), modified ? 0 : kGroups);
            if (!modified) {
                QFile fresh(path);
                const QByteArray now = test::ReadWholeFile(path);
                for (int i = 0; i < lib->Items().Count(); ++i)
                    for (int k = 0; k < lib->Items().GetIcon(i)->Images().Count(); ++k)
                        EXPECT_GE(now.indexOf(Stored(*lib->Items().GetIcon(i)->Images()[k])), 0) << "item " << i;
                // The file read again is the one a save compares with: no question of a change.
                QStringList asked;
                EXPECT_TRUE(lib->MayWriteFile(path, [&](QDialog& d) {
                    asked << d.objectName();
                    return int(QMessageBox::No);
                })) << asked.join(' ').toStdString();
            }
            messages.clear();
            errors.clear();
            if (other) {
                other->SetModified(false);
                other->CloseDocument();
            }
            lib->SetModified(false);
            lib->CloseDocument();
            QCoreApplication::processEvents();
        }
}

// Cut short while Icons to Folder writes: an item is saved only when its file is unchanged after
// its bytes were written, so every item met by the cut (the one written just before it too) is
// not written or taken back and counted as lost, the file named.
TEST_F(LibraryFileChanged, ACutWhileIconsGoToAFolderIsToldAndWritesNoZeros)
{
    const QString path = Path(QStringLiteral("x.dll"));
    TLibraryWindow* lib = OpenCopy(path);
    ASSERT_TRUE(lib);
    // The cut at half the images: the first groups' images lie before it.
    QByteArray listing;
    ASSERT_TRUE(RunOracle(QStringLiteral("wrestool"), {QStringLiteral("-l"), QStringLiteral("--type=3"), path}, "icoutils", &listing));
    const QList<QByteArray> lines = listing.trimmed().split('\n');
    ASSERT_EQ(lines.size(), kGroups);
    const QByteArray middle = lines[kGroups / 2];
    const qsizetype at = middle.indexOf("offset=0x");
    ASSERT_GE(at, 0);
    const qint64 cut = middle.mid(at + 9, middle.indexOf(' ', at) - at - 9).toLongLong(nullptr, 16);
    ASSERT_GT(cut, 0);
    const QString out = Path(QStringLiteral("out"));
    QDir().mkpath(out);
    lib->DialogRunner = FolderExport(out);
    // The other program cuts the file once the export has written its first file.
    QTimer user;
    user.setInterval(0);
    bool done = false;
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (!done && !Files(out).isEmpty()) {
            EXPECT_TRUE(QFile::resize(path, cut));
            done = true;
        }
    });
    user.start();
    Trigger("mnExportIcons");
    user.stop();
    ASSERT_TRUE(done);
    const QStringList written = Files(out);
    ASSERT_FALSE(messages.isEmpty());
    const QString summary = messages.first();
    const int saved = int(written.size());
    // The first file was written before the cut and looked at after it: taken back with the rest.
    EXPECT_EQ(summary, QStringLiteral("Processed icons: %1\nSaved files: %2 of %1; %3 lost when \"%4\" was changed by another program")
                           .arg(kGroups)
                           .arg(saved)
                           .arg(kGroups - saved)
                           .arg(path));
    EXPECT_EQ(saved, 0);
    // Every file written is a whole icon of the module as it was.
    for (const QString& name : written) {
        QByteArray listed;
        EXPECT_TRUE(RunOracle(QStringLiteral("icotool"), {QStringLiteral("-l"), out + u'/' + name},
                              "icoutils", &listed))
            << name.toStdString();
        const QByteArray bytes = test::ReadWholeFile(out + u'/' + name);
        // The image data after the 22-byte header: never all zeros.
        EXPECT_NE(bytes.mid(22).count('\0'), bytes.size() - 22) << name.toStdString();
        EXPECT_GE(first_.indexOf(bytes.mid(22)), 0) << name.toStdString();
    }
    // Then the window reads the file as it is now and says so.
    EXPECT_TRUE(messages.contains(QStringLiteral("\"%1\" was changed by another program: it is read again as it is now").arg(path)))
        << messages.join('\n').toStdString();
}

// Every change another program makes loses every item read from the file, whatever the change
// keeps: a shorter module copied over it in place (a copy still under way, or smaller), the same
// size with its modify time put back (touch -r, cp -p), or a cut. A library with edits, or one
// made by Add File(s), drops them and says so once; what is left (the other module's items) is
// all a save writes.
TEST_F(LibraryFileChanged, AnyChangeOfTheFileLosesEveryItemReadFromIt)
{
    const QByteArray shorter = test::ReadWholeFile(BuildModule(QStringLiteral("s"), 3, kGroups / 3));
    const QByteArray kept = test::ReadWholeFile(BuildModule(QStringLiteral("k"), 4, kGroups / 2));
    ASSERT_LT(shorter.size(), first_.size());
    const struct {
        const char* name;
        std::function<void(const QString&)> change;
    } changes[] = {
        {"the other module's first bytes over it (a copy under way)",
         [&](const QString& path) { test::WriteWholeFile(path, other_.left(first_.size() / 2)); }},
        {"a shorter module over it", [&](const QString& path) { test::WriteWholeFile(path, shorter); }},
        {"the other module over it, the modify time put back",
         [&](const QString& path) {
             struct stat before {};
             ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
             Rewrite(path);
             const struct timespec times[2] = {{0, UTIME_OMIT}, before.st_mtim};
             ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
         }},
        {"cut to half", [&](const QString& path) { ASSERT_TRUE(QFile::resize(path, first_.size() / 2)); }},
    };
    int row = 0;
    for (const bool added : {false, true})
        for (const auto& change : changes) {
            SCOPED_TRACE(testing::Message() << change.name << (added ? ", Add File(s)" : ", File > Open with an edit"));
            ++row;
            const QString path = Path(QStringLiteral("x%1.dll").arg(row));
            TLibraryWindow* lib = nullptr;
            if (added) {
                test::WriteWholeFile(path, first_);
                const QString second = Path(QStringLiteral("k%1.dll").arg(row));
                test::WriteWholeFile(second, kept);
                ASSERT_TRUE(main->CreateDocument(QStringLiteral("aFileNewIconLib")));
                lib = ActiveLibrary();
                ASSERT_TRUE(lib);
                AddFile(*lib, path);
                AddFile(*lib, second);
                ASSERT_EQ(lib->Items().Count(), kGroups + kGroups / 2);
            } else {
                lib = OpenCopy(path);
                ASSERT_TRUE(lib);
                lib->SetModified(true);
            }
            messages.clear();
            errors.clear();
            change.change(path);
            // The window's own look finds it, as the user moves the mouse or waits.
            EXPECT_TRUE(RunUntil([&] { return !messages.isEmpty(); }));
            QCoreApplication::processEvents();
            EXPECT_EQ(messages.join(u'\n').toStdString(),
                      QStringLiteral("%1 item(s) are lost: another program changed the file they were read from (%2)")
                          .arg(kGroups)
                          .arg(path)
                          .toStdString());
            EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
            EXPECT_EQ(lib->Items().Count(), added ? kGroups / 2 : 0);
            EXPECT_TRUE(AllImagesFrom(*lib, kept));
            if (added) {
                // Save As .icl writes the items left, each image the kept module's.
                const QString out = Path(QStringLiteral("saved%1").arg(row));
                QDir().mkpath(out);
                messages.clear();
                test::MainModule()->sdLib->Runner = ChooseFile(out, QStringLiteral("saved"), 2);
                lib->DialogRunner = [](QDialog&) { return int(QDialog::Accepted); };
                Trigger("aFileSaveAs");
                test::MainModule()->sdLib->Runner = {};
                ASSERT_EQ(Files(out).size(), 1);
                auto* reread = dynamic_cast<TLibraryWindow*>(OpenThroughMain(out + u'/' + Files(out).first()));
                ASSERT_TRUE(reread);
                EXPECT_EQ(reread->Items().Count(), kGroups / 2);
                EXPECT_TRUE(AllImagesFrom(*reread, kept));
                reread->CloseDocument();
            }
            lib->SetModified(false);
            lib->CloseDocument();
            QCoreApplication::processEvents();
        }
}

// PNG images wait to be unpacked until drawn or written: unpacked after another module of the same
// layout was copied over the file, they would be the other module's pictures. The unpacking looks
// at the file after the copy, so that neither an unpacking before the export (a cell drawn) nor
// one during it lets a picture of the other module out.
TEST_F(LibraryFileChanged, PngImagesUnpackedAfterARewriteAreNeverTakenForTheFiles)
{
    // More groups than the window shows cells: most wait to be unpacked when the rewrite comes.
    constexpr int kMany = 600;
    const QByteArray pngFirst = test::ReadWholeFile(BuildModule(QStringLiteral("pa"), 5, kMany, true));
    const QByteArray pngOther = test::ReadWholeFile(BuildModule(QStringLiteral("pb"), 6, kMany, true));
    ASSERT_EQ(pngFirst.size(), pngOther.size());
    for (const bool during : {false, true}) {
        SCOPED_TRACE(during ? "rewritten while the export runs" : "rewritten, then each image unpacked, then exported");
        const QString path = Path(QStringLiteral("png%1.dll").arg(during));
        test::WriteWholeFile(path, pngFirst);
        auto* lib = dynamic_cast<TLibraryWindow*>(OpenThroughMain(path));
        ASSERT_TRUE(lib);
        ASSERT_EQ(lib->Items().Count(), kMany);
        // The cells not drawn yet wait to be unpacked.
        int waiting = 0;
        for (int i = 0; i < lib->Items().Count(); ++i)
            waiting += lib->Items().GetIcon(i)->Images()[0]->UnpackDeferred();
        ASSERT_GT(waiting, 0);
        lib->SetModified(true);
        for (int i = 0; i < lib->Items().Count(); ++i)
            lib->Items().GetIcon(i)->Selected = true;
        const QString out = Path(QStringLiteral("pngout%1").arg(during));
        QDir().mkpath(out);
        lib->DialogRunner = FolderExport(out);
        messages.clear();
        errors.clear();
        const auto rewrite = [&] {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly));
            ASSERT_EQ(file.write(pngOther), pngOther.size());
        };
        QTimer user;
        bool done = false;
        if (during) {
            user.setInterval(0);
            QObject::connect(&user, &QTimer::timeout, [&] {
                if (!done && !Files(out).isEmpty()) {
                    rewrite();
                    done = true;
                }
            });
            user.start();
        } else {
            rewrite();
            done = true;
            // As cells drawn before the window's next look would.
            for (int i = 0; i < lib->Items().Count(); ++i)
                (void)lib->Items().GetIcon(i)->Images()[0]->Data();
        }
        Trigger("mnExportIcons");
        user.stop();
        ASSERT_TRUE(done);
        // No file holds a picture of the other module: each is whole and one of the first's.
        for (const QString& name : Files(out)) {
            const QByteArray bytes = test::ReadWholeFile(out + u'/' + name);
            EXPECT_GE(pngFirst.indexOf(bytes.mid(22)), 0) << name.toStdString();
            EXPECT_LT(pngOther.indexOf(bytes.mid(22)), 0) << name.toStdString();
        }
        EXPECT_LT(Files(out).size(), kMany);
        EXPECT_TRUE(messages.join(u'\n').contains(QStringLiteral("changed the file they were read from (%1)").arg(path)))
            << messages.join(u'\n').toStdString();
        // Then nothing of the file is left to save.
        EXPECT_EQ(lib->Items().Count(), 0);
        lib->SetModified(false);
        lib->CloseDocument();
        QCoreApplication::processEvents();
    }
}

// A cut of one module of an Add File(s) library while Icons to Folder runs: the export ends with
// its summary naming what was written and what was lost, and the lost items are told once.
TEST_F(LibraryFileChanged, AnExportThatMeetsACutEndsWithItsSummaryAndTellsTheLossOnce)
{
    const QString path = Path(QStringLiteral("cut.dll"));
    const QString second = Path(QStringLiteral("whole.dll"));
    test::WriteWholeFile(path, first_);
    test::WriteWholeFile(second, other_);
    ASSERT_TRUE(main->CreateDocument(QStringLiteral("aFileNewIconLib")));
    TLibraryWindow* lib = ActiveLibrary();
    ASSERT_TRUE(lib);
    AddFile(*lib, second);
    AddFile(*lib, path);
    ASSERT_EQ(lib->Items().Count(), 2 * kGroups);
    for (int i = 0; i < lib->Items().Count(); ++i)
        lib->Items().GetIcon(i)->Selected = true;
    const QString out = Path(QStringLiteral("out"));
    QDir().mkpath(out);
    lib->DialogRunner = FolderExport(out);
    messages.clear();
    errors.clear();
    // Each message as a box the user reads: the program's idle passes run while it shows.
    SetMessageHandler([this](const QString& m) {
        messages << m;
        QEventLoop box;
        int passes = 0;
        const QMetaObject::Connection idle = QObject::connect(
            QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &box, [&] {
                if (++passes == 3)
                    box.quit();
            });
        QTimer wake;
        wake.start(1);
        box.exec();
        QObject::disconnect(idle);
    });
    // As the first module's first file is written, the second module is cut.
    QTimer user;
    user.setInterval(0);
    bool done = false;
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (!done && !Files(out).isEmpty()) {
            EXPECT_TRUE(QFile::resize(path, first_.size() / 3));
            done = true;
        }
    });
    user.start();
    Trigger("mnExportIcons");
    user.stop();
    ASSERT_TRUE(done);
    EXPECT_TRUE(RunUntil([&] { return messages.size() >= 2; }));
    QCoreApplication::processEvents();
    const int saved = int(Files(out).size());
    ASSERT_EQ(messages.size(), 2) << messages.join('\n').toStdString();
    EXPECT_EQ(messages[0], QStringLiteral("Processed icons: %1\nSaved files: %2 of %1; %3 lost when \"%4\" was changed by another program")
                               .arg(2 * kGroups)
                               .arg(saved)
                               .arg(2 * kGroups - saved)
                               .arg(path));
    EXPECT_EQ(saved, kGroups);
    EXPECT_EQ(messages[1], QStringLiteral("%1 item(s) are lost: another program changed the file they were read from (%2)")
                               .arg(kGroups)
                               .arg(path));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(lib->Items().Count(), kGroups);
    lib->SetModified(false);
}

} // namespace
} // namespace glint
