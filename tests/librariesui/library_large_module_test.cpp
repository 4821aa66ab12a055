// Large modules as the user reaches them: File > Open and Find Icons read a module padded to
// 1.2 GB or past 2 GiB (sparse copies of a mingw-built DLL) as its original, reading its headers,
// directory and groups only; a file past the largest size read is told with its name and size.
// A 16-bit module so padded is read through its resource table and groups only (File > Open,
// Add File(s), Find Icons), and the raw scan of one whose groups cannot be read streams through
// the file.
#include "libraries/librarygrid.h"
#include "libraries/librarywindow.h"
#include "libraries/librarywindow_operations.h"
#include "libraries/librarywindow_search.h"
#include "libraries/librarywindow_search_dialogs.h"

#include "foundation/filemappingstream.h"
#include "iconformats/icon.h"
#include "iconformats/iconimage.h"
#include "iconformats/iconlibrary.h"
#include "appbase/commondialogs.h"
#include "dialogs/iconfiledialogs.h"
#include "platform/bitmap.h"
#include "platform/endian.h"
#include "platform/paintcanvas.h"
#include "shell/mainwindow.h"
#include "shell/mainwindow_open.h"
#include "support/MainModule.h"
#include "support/Oracle.h"
#include "support/SolidIcon.h"
#include "widgets/errorlist_dialog.h"
#include "LibraryWindowTest.h"
#include "StopAtFirstItems.h"
#include "ThreeIconModule.h"

#include "ui_fmFindInFolders.h"
#include "support/ResidentPages.h"
#include "support/CutPictureModule.h"
#include "support/ScanOnlyModule.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>

#include <gtest/gtest.h>

namespace glint {
namespace {

// The peak resident set of the process so far, in bytes.
qint64 PeakResident()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss) * 1024;
}

// The largest resident set since the last ResetPeak, in bytes, over what was resident then.
qint64 StatusBytes(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}
// Starts the peak resident set (VmHWM) again from what is resident now; what is resident now.
qint64 ResetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
    return StatusBytes("VmRSS:");
}

class LibraryLargeModule : public test::LibraryWindowTest {
protected:
    void BeforeMainWindow() override { test::AppSettings().Program.OpenFolderDialogStyle = 1; }
    QString Path(const QString& name) const { return dir_.filePath(name); }
    TDocumentWindow* Open(const QString& path) { return OpenThroughMain(path); }
    QString BuildModule() { return test::BuildThreeIconModule(QDir(dir_.path())); }
    // The module padded with a hole to size bytes, in folder: it costs no disk.
    QString SparseCopy(const QString& module, const QString& folder, qint64 size)
    {
        QDir().mkpath(Path(folder));
        const QString path = Path(QStringLiteral("%1/big%2.dll").arg(folder).arg(size >> 20));
        EXPECT_TRUE(QFile::copy(module, path));
        EXPECT_TRUE(QFile::resize(path, size));
        return path;
    }
    // The sides of each item's images, item after item.
    static QStringList Sides(const TIconList& items)
    {
        QStringList sides;
        for (int i = 0; i < items.Count(); ++i) {
            QString line;
            for (int k = 0; k < items.GetIcon(i)->Images().Count(); ++k)
                line += QString::number(items.GetIcon(i)->Images()[k]->GetWidth()) + u' ';
            sides << line;
        }
        return sides;
    }

    // A 16-bit module of three icons (16, 32 and 48) in folder; without its icon type record (the
    // images left in the file as other resources) when noIconType. Each icon has a colour of its
    // own, or with colourBySide each side has (16 red, 32 green, 48 blue).
    QString Build16BitModule(const QString& folder, bool noIconType = false, bool colourBySide = false)
    {
        QDir().mkpath(Path(folder));
        TIconLibrary library;
        const uint32_t colours[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
        for (int i = 0; i < 3; ++i) {
            auto icon = test::SolidIcon({16, 32, 48}, colours[i]);
            if (colourBySide) {
                icon = std::make_unique<TIcon>();
                for (int k = 0; k < 3; ++k)
                    icon->Images().Add(test::SolidIcon({16 * (k + 1)}, colours[k])->Images().DeleteAt(0, false));
            }
            library.Icons.AddIcon(QStringLiteral("I%1").arg(i), std::move(icon));
        }
        const QString path = Path(folder + QStringLiteral("/small.dll"));
        library.SaveToFile16(path);
        if (noIconType)
            EXPECT_TRUE(test::HideIconTypeOf16BitModule(path));
        return path;
    }

    // Find Icons over folder alone (its .dll files, duplicates kept), as the menu starts it;
    // the lines of the error list, if one shows, go to listed.
    void FindIn(TLibraryWindow& lib, const QString& folder, QStringList& listed)
    {
        lib.DialogRunner = [folder, &listed](QDialog& d) {
            if (auto* find = qobject_cast<TFindInFoldersDialog*>(&d)) {
                find->ui->edFolder->setText(folder);
                find->ui->btOk->click();
                return find->result();
            }
            if (auto* list = qobject_cast<TErrorListDialog*>(&d))
                listed << list->Lines();
            return int(QDialog::Accepted);
        };
        test::AppSettings().Search.IconMask = QStringLiteral("*.dll");
        test::AppSettings().Search.ExcludeDups = false;
        test::AppSettings().Search.IncludeSubDirs = false;
    }

    QTemporaryDir dir_;
};

TEST_F(LibraryLargeModule, FileOpenReadsALargeModuleAndTellsOnePastTheLimit)
{
    const QString module = BuildModule();
    const QStringList sides(3, QStringLiteral("16 32 48 "));
    for (const qint64 size : {qint64(1200) << 20, qint64(2600) << 20}) {
        SCOPED_TRACE(size);
        const QString path = SparseCopy(module, QStringLiteral("open"), size);
        const qint64 peak = PeakResident();
        TDocumentWindow* lib = Open(path);
        ASSERT_TRUE(lib) << errors.join('\n').toStdString();
        // A whole read would take the file's size; the sanitizers' bookkeeping of the block
        // alone takes an eighth of it.
        EXPECT_LT(PeakResident() - peak, size / 4);
        ASSERT_EQ(lib->LibraryView()->ItemCount(), 3);
        EXPECT_EQ(Sides(dynamic_cast<TLibraryWindow*>(lib)->Items()), sides);
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    }
    const int documents = main->GetDocumentCount();
    const qint64 past = TFileMappingStream::MaxFileSize + 1;
    const QString path = SparseCopy(module, QStringLiteral("past"), past);
    EXPECT_FALSE(Open(path));
    ASSERT_EQ(errors.size(), 1) << messages.join('\n').toStdString();
    EXPECT_TRUE(errors[0].contains(path)) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains(QStringLiteral("too large"))) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains(QString::number(past))) << errors[0].toStdString();
    EXPECT_EQ(main->GetDocumentCount(), documents);
}

// Another program cuts a module short while its window shows it: no item is drawn from the lost
// bytes (zeros now). An unchanged library is read again as the file is now, as a fresh open reads
// it; a changed one drops every item read from the file (a cut and a shorter rewrite look alike).
TEST_F(LibraryLargeModule, AModuleCutShortUnderItsWindowShowsNoItemOfZeros)
{
    const QString module = BuildModule();
    const QByteArray bytes = test::ReadWholeFile(module);
    // The cut falls inside the last icon's first image: windres lays the images out in order.
    const QByteArray last = test::ReadWholeFile(Path(QStringLiteral("i2.ico")));
    const auto* head = reinterpret_cast<const uint8_t*>(last.constData());
    const qsizetype image = bytes.indexOf(last.mid(GetU32LE(head + 18), GetU32LE(head + 14)));
    ASSERT_GT(image, 0);
    const qsizetype cut = image + GetU32LE(head + 14) / 2;
    QDir().mkpath(Path(QStringLiteral("cut")));
    const QString fresh = Path(QStringLiteral("cut/fresh.dll"));
    test::WriteWholeFile(fresh, bytes.left(cut));
    auto* freshLib = dynamic_cast<TLibraryWindow*>(Open(fresh));
    const QStringList freshNames = freshLib ? Names(*freshLib) : QStringList();
    const QStringList freshSides = freshLib ? Sides(freshLib->Items()) : QStringList();
    const qsizetype freshMessages = messages.size();
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed);
        const QString path = Path(QStringLiteral("cut/shown%1.dll").arg(changed));
        ASSERT_TRUE(QFile::copy(module, path));
        auto* lib = dynamic_cast<TLibraryWindow*>(Open(path));
        ASSERT_TRUE(lib);
        ASSERT_EQ(lib->Items().Count(), 3);
        const QStringList names = Names(*lib);
        if (changed)
            lib->SetModified(true);
        messages.clear();
        errors.clear();
        ASSERT_TRUE(QFile::resize(path, cut));
        // The cells are drawn again from the items' bytes, as when the window shows again.
        lib->Grid().DropImageCache();
        lib->Grid().viewport()->repaint();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !messages.isEmpty(); }, 60000));
        ASSERT_GE(messages.size(), 1) << errors.join(QLatin1Char(10)).toStdString();
        EXPECT_TRUE(messages[0].contains(path)) << messages[0].toStdString();
        EXPECT_TRUE(messages[0].contains(QStringLiteral("changed"))) << messages[0].toStdString();
        for (int i = 0; i < lib->Items().Count(); ++i)
            EXPECT_FALSE(ImagesLost(*lib->Items().GetIcon(i))) << i;
        if (changed) {
            EXPECT_EQ(Names(*lib), QStringList());
            EXPECT_TRUE(lib->GetModified());
            EXPECT_EQ(messages.size(), 1);
        } else {
            // Then what a fresh open of the cut file tells.
            EXPECT_EQ(messages.size(), 1 + freshMessages);
            EXPECT_EQ(Names(*lib), freshNames);
            EXPECT_EQ(Sides(lib->Items()), freshSides);
        }
    }
}

// Cut between File > Open's first look at the file (its kind, from the head it read) and the
// read of its groups: the window holds what a fresh open of the cut file gives.
TEST_F(LibraryLargeModule, AModuleCutShortAfterItsFirstLookIsReadAsItIsNow)
{
    const QString module = BuildModule();
    const QByteArray bytes = test::ReadWholeFile(module);
    QDir().mkpath(Path(QStringLiteral("cut")));
    for (const qsizetype cut : {bytes.size() - 700, bytes.size() / 2}) {
        SCOPED_TRACE(cut);
        const QString fresh = Path(QStringLiteral("cut/fresh%1.dll").arg(cut));
        test::WriteWholeFile(fresh, bytes.left(cut));
        auto* freshLib = dynamic_cast<TLibraryWindow*>(Open(fresh));
        const QStringList freshNames = freshLib ? Names(*freshLib) : QStringList();
        const QStringList freshSides = freshLib ? Sides(freshLib->Items()) : QStringList();
        const QStringList freshErrors = errors;
        errors.clear();
        const QString path = Path(QStringLiteral("cut/shown%1.dll").arg(cut));
        ASSERT_TRUE(QFile::copy(module, path));
        TLibraryWindow* lib = nullptr;
        {
            const TFileMappingStream::TReadOnce once(path, 4096);
            ASSERT_TRUE(QFile::resize(path, cut));
            lib = dynamic_cast<TLibraryWindow*>(Open(path));
        }
        EXPECT_EQ(errors.size(), freshErrors.size()) << errors.join(QLatin1Char(10)).toStdString();
        EXPECT_EQ(lib ? Names(*lib) : QStringList(), freshNames);
        EXPECT_EQ(lib ? Sides(lib->Items()) : QStringList(), freshSides);
        errors.clear();
    }
}

TEST_F(LibraryLargeModule, FindIconsReadsALargeModuleAsItsOriginal)
{
    const QString module = BuildModule();
    const QString folder = Path(QStringLiteral("scan"));
    QDir().mkpath(folder);
    ASSERT_TRUE(QFile::copy(module, folder + QStringLiteral("/a.dll")));
    const qint64 size = qint64(1200) << 20;
    SparseCopy(module, QStringLiteral("scan"), size);
    ASSERT_TRUE(main->CreateDocument(QStringLiteral("aFileNewIconLib")));
    auto* lib = dynamic_cast<TLibraryWindow*>(main->ActiveChild.data());
    ASSERT_TRUE(lib);
    QStringList listed;
    FindIn(*lib, folder, listed);
    const qint64 peak = PeakResident();
    main->Action(QStringLiteral("aLibScanFolder"))->trigger();
    EXPECT_LT(PeakResident() - peak, size / 4);
    EXPECT_EQ(Names(*lib), QStringList({"1", "2", "3", "1", "2", "3"}));
    EXPECT_EQ(Sides(lib->Items()), QStringList(6, QStringLiteral("16 32 48 ")));
    EXPECT_TRUE(listed.isEmpty()) << listed.join('\n').toStdString();

    // With duplicates excluded, every icon of both modules is there already.
    test::AppSettings().Search.ExcludeDups = true;
    main->Action(QStringLiteral("aLibScanFolder"))->trigger();
    EXPECT_EQ(lib->Items().Count(), 6);
    lib->Items().Clear();
    main->Action(QStringLiteral("aLibScanFolder"))->trigger();
    EXPECT_EQ(Names(*lib), QStringList({"1", "2", "3"}));
    EXPECT_TRUE(listed.isEmpty()) << listed.join('\n').toStdString();

    // Past the limit: the single-folder scan lists it with its size.
    test::AppSettings().Search.ExcludeDups = false;
    lib->Items().Clear();
    const qint64 past = TFileMappingStream::MaxFileSize + 1;
    const QString big = SparseCopy(module, QStringLiteral("scan"), past);
    main->Action(QStringLiteral("aLibScanFolder"))->trigger();
    EXPECT_EQ(lib->Items().Count(), 6);
    ASSERT_EQ(listed.size(), 1);
    EXPECT_TRUE(listed[0].contains(big)) << listed[0].toStdString();
    EXPECT_TRUE(listed[0].contains(QStringLiteral("too large"))) << listed[0].toStdString();
    EXPECT_TRUE(listed[0].contains(QString::number(past))) << listed[0].toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

} // namespace
} // namespace glint

namespace glint {
namespace {

TEST_F(LibraryLargeModule, SixteenBitModuleIsReadThroughItsTableAndGroupsOnly)
{
    const QString module = Build16BitModule(QStringLiteral("ne"));
    const qint64 size = qint64(1200) << 20;
    const QString big = SparseCopy(module, QStringLiteral("ne"), size);
    const QStringList sides(3, QStringLiteral("16 32 48 "));

    // File > Open.
    // Each read peaks far below the file's size, which a whole read would take.
    qint64 resident = ResetPeak();
    auto* opened = dynamic_cast<TLibraryWindow*>(Open(big));
    ASSERT_TRUE(opened) << errors.join('\n').toStdString();
    EXPECT_LT(StatusBytes("VmHWM:") - resident, size / 4);
    EXPECT_EQ(Names(*opened), QStringList({"I0", "I1", "I2"}));
    EXPECT_EQ(Sides(opened->Items()), sides);

    // Add File(s) into a new library.
    ASSERT_TRUE(main->CreateDocument(QStringLiteral("aFileNewIconLib")));
    auto* lib = dynamic_cast<TLibraryWindow*>(main->ActiveChild.data());
    ASSERT_TRUE(lib);
    test::MainModule()->OpenIconDialog->Runner = [&](QDialog& d) {
        auto& fd = static_cast<QFileDialog&>(d);
        fd.setDirectory(Path(QStringLiteral("ne")));
        fd.selectFile(QFileInfo(big).fileName());
        d.accept();
        return fd.result();
    };
    resident = ResetPeak();
    main->Action(QStringLiteral("aFileImportFiles"))->trigger();
    QCoreApplication::processEvents();
    EXPECT_LT(StatusBytes("VmHWM:") - resident, size / 4);
    EXPECT_EQ(Sides(lib->Items()), sides);

    // Find Icons over the folder of both.
    QStringList listed;
    FindIn(*lib, Path(QStringLiteral("ne")), listed);
    lib->Items().Clear();
    resident = ResetPeak();
    main->Action(QStringLiteral("aLibScanFolder"))->trigger();
    EXPECT_LT(StatusBytes("VmHWM:") - resident, size / 4);
    EXPECT_EQ(Sides(lib->Items()), QStringList(6, QStringLiteral("16 32 48 ")));
    EXPECT_TRUE(listed.isEmpty()) << listed.join('\n').toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(LibraryLargeModule, RawScanStreamsThroughTheFile)
{
    // No icon type: the library finds the images by the raw scan of every byte, holding no more
    // of the file than a step of the scan. Its original tells what the scan finds.
    const QString module = Build16BitModule(QStringLiteral("scan"), true);
    auto* small = dynamic_cast<TLibraryWindow*>(Open(module));
    ASSERT_TRUE(small) << errors.join('\n').toStdString();
    const QStringList found = Sides(small->Items());
    ASSERT_FALSE(found.isEmpty());
    EXPECT_TRUE(found.join(QString()).contains(QStringLiteral("48"))) << found.join('|').toStdString();
    const qint64 size = qint64(192) << 20;
    const QString big = SparseCopy(module, QStringLiteral("scan"), size);
    const qint64 resident = ResetPeak();
    auto* opened = dynamic_cast<TLibraryWindow*>(Open(big));
    ASSERT_TRUE(opened) << errors.join('\n').toStdString();
    // The rise holds the new window too (some 50 MB under the sanitizers); the file read whole
    // would be all of it and more.
    EXPECT_LT(StatusBytes("VmHWM:") - resident, size / 2);
    EXPECT_EQ(Sides(opened->Items()), found);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(LibraryLargeModule, RawScanOfLargePicturesHoldsTheBytesItFound)
{
    // A module of 40 pictures of 512 pixels (a megabyte each made into an image) whose groups are
    // cut off: the window reads it through the raw scan, holding each picture as the PNG bytes it
    // found; the cells it draws are made from them and the images wait as found again.
    std::vector<qint64> starts;
    const QString module = test::CutPictureModule(dir_.path(), 40, 8, starts);
    auto* lib = dynamic_cast<TLibraryWindow*>(Open(module));
    ASSERT_TRUE(lib) << errors.join('\n').toStdString();
    ASSERT_EQ(lib->ItemCount(), 39);
    (void)lib->Grid().viewport()->grab();
    EXPECT_GT(lib->Grid().ImageCacheBytes(), 0);
    int64_t held = 0;
    for (int i = 0; i < lib->Items().Count(); ++i)
        for (const auto& image : lib->Items().GetIcon(i)->Images()) {
            held += image->HeldData().size();
            EXPECT_TRUE(image->UnpackDeferred()) << i;
        }
    EXPECT_LE(held, QFileInfo(module).size());
}

TEST_F(LibraryLargeModule, StopEndsTheRawScanWithinAStepOfItsReading)
{
    // A module only the raw scan reads, padded to 192 MB: the user stops its open once the scan
    // has read a step of it. The scan reads no further step after that, however long the rest.
    const QString module = Build16BitModule(QStringLiteral("stop"), true);
    const qint64 size = qint64(192) << 20;
    for (const auto& row : test::kStopRoads) {
        SCOPED_TRACE(row.how);
        const QString big = SparseCopy(module, QStringLiteral("stop-%1").arg(QLatin1String(row.how)), size);
        const qint64 before = test::BytesReadByProcess();
        ASSERT_GE(before, 0);
        qint64 atStop = -1;
        QTimer watch;
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (atStop >= 0 || test::BytesReadByProcess() - before < RawScanStep)
                return;
            for (QWidget* w : QApplication::allWidgets())
                if (auto* lib = qobject_cast<TLibraryWindow*>(w); lib && lib->Operations().Busy()) {
                    atStop = test::BytesReadByProcess() - before;
                    test::PressStop(*main, *lib, row.esc);
                    return;
                }
        });
        watch.start();
        auto* lib = dynamic_cast<TLibraryWindow*>(Open(big));
        watch.stop();
        const qint64 read = test::BytesReadByProcess() - before;
        ASSERT_TRUE(lib) << errors.join('\n').toStdString();
        ASSERT_GE(atStop, 0) << "the window did not answer while the scan read " << read << " bytes";
        // The window answered the Stop within the scan's first steps, not once it had read the
        // file; asked before each step it reads, the scan read none after the Stop, the step
        // under way when the Stop came being the most it read meanwhile.
        EXPECT_LT(atStop, 4 * RawScanStep) << atStop << " bytes read when stopped";
        EXPECT_LT(read, atStop + 2 * RawScanStep) << read << " bytes read, " << atStop << " when stopped";
        EXPECT_FALSE(lib->Operations().Busy());
        EXPECT_TRUE(lib->btStop->isHidden());
        // Part of the file: saving asks for a file of its own rather than write the part over it.
        EXPECT_TRUE(lib->FileName.isEmpty());
        EXPECT_TRUE(lib->GetModified());
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        lib->SetModified(false);
    }
}

TEST_F(LibraryLargeModule, RawScanShowsWhatItFindsAndTheStopKeepsIt)
{
    // A module only the raw scan reads, padded to 1.2 GB: its images lie in the scan's first step,
    // the hole after them is read on. The grid shows and draws the items found while the scan
    // reads, rather than all at once when it stops or ends; the user stops it once cells are
    // drawn: the window answers with every item found by then.
    const QString module = Build16BitModule(QStringLiteral("drawn"), true);
    auto* small = dynamic_cast<TLibraryWindow*>(Open(module));
    ASSERT_TRUE(small) << errors.join('\n').toStdString();
    // The scan's images one item each, in the order it finds them: its groups, once read whole.
    const QString found = Sides(small->Items()).join(QString());
    ASSERT_FALSE(found.isEmpty());
    const qint64 size = qint64(1200) << 20;
    for (const auto& row : test::kStopRoads) {
        SCOPED_TRACE(row.how);
        const QString big = SparseCopy(module, QStringLiteral("drawn-%1").arg(QLatin1String(row.how)), size);
        int foundAtStop = -1;
        QTimer watch;
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (foundAtStop >= 0)
                return;
            for (QWidget* w : QApplication::allWidgets())
                if (auto* lib = qobject_cast<TLibraryWindow*>(w);
                    lib && lib->Operations().Busy() && lib->Grid().ImageCacheBytes() > 0) {
                    foundAtStop = lib->ItemCount();
                    test::PressStop(*main, *lib, row.esc);
                    return;
                }
        });
        watch.start();
        auto* lib = dynamic_cast<TLibraryWindow*>(Open(big));
        watch.stop();
        ASSERT_TRUE(lib) << errors.join('\n').toStdString();
        ASSERT_GT(foundAtStop, 0) << "the grid drew no item while the scan read";
        EXPECT_FALSE(lib->Operations().Busy());
        EXPECT_TRUE(lib->btStop->isHidden());
        // Kept: the images found up to the Stop, one item each, as the scan found them.
        EXPECT_EQ(lib->ItemCount(), foundAtStop);
        const QString kept = Sides(lib->Items()).join(QString());
        EXPECT_TRUE(found.startsWith(kept)) << kept.toStdString() << " of " << found.toStdString();
        EXPECT_EQ(kept.count(u' '), foundAtStop);
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        lib->SetModified(false);
    }
}

TEST_F(LibraryLargeModule, RawScanRegroupsTheItemsItShowedAndTheGridDrawsTheGroups)
{
    // The scan shows its images one item each while it reads, then at its end regroups them by
    // the group directories it found: the first item of each group takes the others' images. Its
    // cell is drawn again from the group (its 48 pixel image, blue), not kept from the single
    // 16 pixel image (red) drawn while the scan read. The padding makes the scan read on after
    // it showed them.
    const QString module = Build16BitModule(QStringLiteral("regroup"), true, true);
    const QString big = SparseCopy(module, QStringLiteral("regroup"), qint64(192) << 20);
    auto* lib = dynamic_cast<TLibraryWindow*>(Open(big));
    ASSERT_TRUE(lib) << errors.join('\n').toStdString();
    ASSERT_EQ(Sides(lib->Items()), QStringList(3, QStringLiteral("16 32 48 ")));
    TLibraryGrid& grid = lib->Grid();
    const QImage shown = grid.viewport()->grab().toImage();
    int looked = 0;
    for (int i = 0; i < 3; ++i) {
        // A selected item's box is dotted over.
        if (lib->Items().GetIcon(i)->Selected)
            continue;
        ++looked;
        const QRect box = grid.ItemViewportRect(i);
        const QPoint centre = box.topLeft() + QPoint(grid.Geometry.ImageRect.Left + grid.Geometry.ImageWidth / 2,
                                                     grid.Geometry.ImageRect.Top + grid.Geometry.ImageHeight / 2);
        EXPECT_EQ(shown.pixel(centre) & 0xFFFFFFu, 0x0000FFu) << i;
    }
    EXPECT_GE(looked, 2);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// The items of a module opened in a library window are checked as the grid draws them: the images
// of a cell not drawn are not looked at (their items still wait), however the window answers
// meanwhile (the tab-bar look it takes by itself, the status). A module of tab-bar sizes still
// gets the tab-bar look, from its images, not from what its groups list.
TEST_F(LibraryLargeModule, TheGridChecksOnlyTheItemsItDraws)
{
    TIconLibrary made;
    for (int i = 0; i < 600; ++i)
        made.Icons.AddIcon(QStringLiteral("I%1").arg(i), test::SolidIcon({16, 32, 48}, 0xFF000000u | uint32_t(i * 997)));
    const QString path = Path(QStringLiteral("many.dll"));
    ASSERT_TRUE(made.Write32BitFile(path));
    auto* lib = dynamic_cast<TLibraryWindow*>(Open(path));
    ASSERT_TRUE(lib) << errors.join('\n').toStdString();
    ASSERT_EQ(lib->Items().Count(), 600);
    TLibraryGrid& grid = lib->Grid();
    grid.viewport()->repaint();
    // The cells of the rows the viewport shows, one row partly.
    const int shown = grid.Geometry.ColCount * (grid.viewport()->height() / grid.Geometry.RowHeight + 2);
    ASSERT_LT(shown, 300);
    const auto checked = [&] {
        std::vector<int> out;
        for (int i = 0; i < lib->Items().Count(); ++i)
            if (!lib->Items().GetIcon(i)->ImagesWaiting())
                out.push_back(i);
        return out;
    };
    std::vector<int> drawn = checked();
    ASSERT_FALSE(drawn.empty());
    EXPECT_LE(int(drawn.size()), shown);
    EXPECT_LT(drawn.back(), shown);
    EXPECT_EQ(grid.View.PreviewStyle, 0);
    // The last rows shown: their items are checked, and still none in between.
    grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
    grid.viewport()->repaint();
    drawn = checked();
    EXPECT_FALSE(lib->Items().GetIcon(599)->ImagesWaiting());
    EXPECT_LE(int(drawn.size()), 2 * shown);
    EXPECT_EQ(lib->Items().GetIcon(300)->ImagesWaiting(), true);
    // Every image as the file holds it.
    for (const int i : {0, 300, 599}) {
        ASSERT_EQ(lib->Items().GetIcon(i)->Images().Count(), 3) << i;
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(lib->Items().GetIcon(i)->Images()[k]->IsSameImage(*made.GetIcon(i)->Images()[k])) << i;
    }

    // Tab-bar sizes at 32 bits take the look; the same sizes at 24 bits do not.
    for (const TPixelFormat format : {pf32bit, pf24bit}) {
        SCOPED_TRACE(format == pf32bit ? "32 bits" : "24 bits");
        TIconLibrary tabs;
        for (int i = 0; i < 4; ++i) {
            auto icon = std::make_unique<TIcon>();
            for (const int side : {20, 30, 40, 60}) {
                TBitmap b(side, side, format);
                b.Canvas().Brush.Color = TColor(0x00336699 + i);
                b.Canvas().FillRect(TRect{0, 0, side, side});
                icon->Images().AddBitmap(b, nullptr);
            }
            tabs.Icons.AddIcon(QStringLiteral("T%1").arg(i), std::move(icon));
        }
        const QString tabPath = Path(format == pf32bit ? QStringLiteral("tabs32.dll") : QStringLiteral("tabs24.dll"));
        ASSERT_TRUE(tabs.Write32BitFile(tabPath));
        auto* tabLib = dynamic_cast<TLibraryWindow*>(Open(tabPath));
        ASSERT_TRUE(tabLib) << errors.join('\n').toStdString();
        EXPECT_EQ(tabLib->Grid().View.PreviewStyle, format == pf32bit ? 1 : 0);
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

} // namespace
} // namespace glint

