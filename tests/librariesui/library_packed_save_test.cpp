// Libraries saved as modules keep PNG-packed images packed: icons and cursors made by the outside
// tools (ImageMagick, icotool) with 256-pixel PNG images, added through "Add File(s)..." and saved
// through Save As, give module files about as large as the icon collection (or as the files
// themselves), whose image resources are the PNG streams, and which reopen with the same images.
#include "libraries/librarywindow.h"

#include "iconformats/icon.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/iconimage.h"
#include "shell/mainwindow.h"
#include "shell/mainwindow_open.h"
#include "appbase/appstate.h"
#include "appbase/commondialogs.h"
#include "support/MainModule.h"
#include "dialogs/iconfiledialogs.h"
#include "dialogs/options_dialog.h"
#include "support/Oracle.h"
#include "LibrarySaveTest.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace glint {
namespace {

using test::RunOracle;
using test::ChooseFile;

// An icon (or cursor with hot spot 5, 7) of 16, 32 and 48 pixel bitmaps and a 256 pixel PNG.
void MakeToolIcon(const QString& folder, int seed, bool cursor, const QString& path)
{
    // Both the pictures and the file names depend on the seed, so icons made in one folder don't
    // share PNG files.
    const QString stem = folder + QStringLiteral("/src%1_").arg(seed);
    // One run writes all four sizes: -write stores the picture as it stands at that point, and
    // each -resize works on the previous result, 256 to 48 to 32 to 16.
    ASSERT_TRUE(RunOracle(QStringLiteral("convert-im6.q16"),
                          {QStringLiteral("-seed"), QString::number(seed + 1), QStringLiteral("-size"),
                           QStringLiteral("256x256"), QStringLiteral("plasma:"), QStringLiteral("-blur"),
                           QStringLiteral("0x3"), QStringLiteral("-write"), stem + QStringLiteral("256.png"),
                           QStringLiteral("-resize"), QStringLiteral("48x48"), QStringLiteral("-write"),
                           stem + QStringLiteral("48.png"), QStringLiteral("-resize"), QStringLiteral("32x32"),
                           QStringLiteral("-write"), stem + QStringLiteral("32.png"), QStringLiteral("-resize"),
                           QStringLiteral("16x16"), stem + QStringLiteral("16.png")},
                          "imagemagick-6.q16"));
    QStringList args{QStringLiteral("-c"), QStringLiteral("-o"), path};
    if (cursor)
        args << QStringLiteral("--cursor") << QStringLiteral("-X") << QStringLiteral("5") << QStringLiteral("-Y")
             << QStringLiteral("7");
    // The argument order fixes the image order the tests index by: 16, 32 and 48 become images 0
    // to 2, and the 256 PNG, stored unchanged because of -r, becomes image 3.
    args << stem + QStringLiteral("16.png") << stem + QStringLiteral("32.png") << stem + QStringLiteral("48.png")
         << QStringLiteral("-r") << stem + QStringLiteral("256.png");
    ASSERT_TRUE(RunOracle(QStringLiteral("icotool"), args, "icoutils"));
    for (int side : {16, 32, 48, 256})
        QFile::remove(stem + QString::number(side) + QStringLiteral(".png"));
}

// How many of the file's resources of the type begin with the PNG signature.
int PngResources(const QString& file, const QString& type, const QString& scratch)
{
    // Both modules of the icon test are unpacked into the same folder, so resources left from the
    // first would be counted again for the second.
    QDir(scratch).removeRecursively();
    QDir().mkpath(scratch);
    // With --raw the resource bytes come out as stored instead of being rebuilt into an icon file.
    // A failed run gives -1, which can't equal an expected count.
    if (!RunOracle(QStringLiteral("wrestool"),
                   {QStringLiteral("-x"), QStringLiteral("--raw"), QStringLiteral("-t"), type,
                    QStringLiteral("-o"), scratch, file},
                   "icoutils"))
        return -1;
    int count = 0;
    for (const QFileInfo& f : QDir(scratch).entryInfoList(QDir::Files)) {
        // The signature is looked for at byte 0 (icon image) and at byte 4, after the two 16-bit
        // hot spot values of a cursor image, so 12 bytes are enough.
        QByteArray head = test::ReadWholeFile(f.filePath()).left(12);
        // A cursor image resource begins with its hot spot.
        count += head.startsWith("\x89PNG") || head.mid(4).startsWith("\x89PNG");
    }
    return count;
}

// QFileInfo gives 0 for a missing file, so a size used as the measure for others has to be checked
// to be above 0 first.
qint64 Size(const QString& file) { return QFileInfo(file).size(); }

class PackedSave : public test::LibrarySaveTest {
protected:
    void SetUp() override
    {
        sized_ = false;
        LibrarySaveTest::SetUp();
    }
    // A new library of the kind holding the files, added through "Add File(s)...".
    TLibraryWindow* NewLibraryWith(const char* newAction, TFileDialogBase* dialog, const QStringList& files)
    {
        // The new library is taken from the active child window; the result is null if that isn't
        // a library window, so callers assert it before use.
        Trigger(newAction);
        auto* lib = dynamic_cast<TLibraryWindow*>(main->ActiveChild.data());
        if (!lib)
            return nullptr;
        // Several files go into the dialog as one string of quoted names, such as "icon00.ico"
        // "icon01.ico". The names carry no folder, so the files must lie in the "in" folder set
        // below.
        QString quoted;
        for (const QString& f : files)
            quoted += u'"' + QFileInfo(f).fileName() + QStringLiteral("\" ");
        // The runner refers to the local string above, so the action that shows the dialog has to
        // be triggered before this function returns.
        dialog->Runner = [&](QDialog& d) {
            auto& fd = static_cast<QFileDialog&>(d);
            fd.setDirectory(dir_.path() + QStringLiteral("/in"));
            fd.selectFile(quoted);
            d.accept();
            return fd.result();
        };
        Trigger("aFileImportFiles");
        return lib;
    }
    // The entry decides the kind of file, and the name is given without an extension: with sdLib,
    // 1 gives set.icc, while 2 and 3 both give set.icl.
    void SaveAs(TFileDialogBase* dialog, const QString& name, int entry)
    {
        dialog->Runner = ChooseFile(dir_.path(), name, entry);
        Trigger("aFileSaveAs");
    }
    // Equal name lists come first because they also prove equal item counts, and equal image
    // counts come before the hot spots, so no index runs past the shorter side. A failed ASSERT
    // leaves only this function; the calling test goes on.
    void ExpectSameItems(const TLibraryWindow& back, const TLibraryWindow& lib, const char* what)
    {
        ASSERT_EQ(Names(back), Names(lib)) << what;
        for (int i = 0; i < lib.Items().Count(); ++i) {
            const TIcon& a = *back.Items().GetIcon(i);
            const TIcon& b = *lib.Items().GetIcon(i);
            EXPECT_TRUE(a.IsSameAs(b)) << what << " item " << i;
            ASSERT_EQ(a.Images().Count(), b.Images().Count()) << what;
            for (int k = 0; k < a.Images().Count(); ++k) {
                EXPECT_EQ(a.Images()[k]->HotSpotX, b.Images()[k]->HotSpotX) << what;
                EXPECT_EQ(a.Images()[k]->HotSpotY, b.Images()[k]->HotSpotY) << what;
            }
        }
    }
};

// The same 50 icons are saved as a collection and as two modules. The collection's size is the
// measure: a module that unpacked its 256 pixel images would grow far beyond it.
TEST_F(PackedSave, IconLibraryModulesAreAboutAsLargeAsTheCollection)
{
    constexpr int kIcons = 50;
    QStringList files;
    QDir().mkpath(Path("in"));
    for (int i = 0; i < kIcons; ++i) {
        // Two-digit numbers, icon00 to icon49, make name order and number order agree.
        files << Path(QStringLiteral("in/icon%1.ico").arg(i, 2, 10, QLatin1Char('0')));
        MakeToolIcon(Path("in"), i, false, files.last());
    }
    TLibraryWindow* lib = NewLibraryWith("aFileNewIconLib", test::MainModule()->OpenIconDialog, files);
    ASSERT_TRUE(lib);
    ASSERT_EQ(lib->Items().Count(), kIcons) << errors.join(u'\n').toStdString();
    // Image 3 is the 256 pixel one. It must still be packed after the import, or the sizes below
    // would say nothing about what saving does.
    ASSERT_TRUE(lib->Items().GetIcon(0)->Images()[3]->Packed);

    SaveAs(test::MainModule()->sdLib, QStringLiteral("set"), 1);
    SaveAs(test::MainModule()->sdLib, QStringLiteral("set"), 2);
    // Entry 3 writes set.icl too, so the module saved with entry 2 is moved aside first to keep
    // both.
    ASSERT_TRUE(QFile::rename(Path("set.icl"), Path("set32.icl")));
    SaveAs(test::MainModule()->sdLib, QStringLiteral("set"), 3);
    ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    const qint64 icc = Size(Path("set.icc"));
    ASSERT_GT(icc, 0);
    for (const char* name : {"set32.icl", "set.icl"}) {
        const qint64 size = Size(Path(QString::fromLatin1(name)));
        std::printf("%s: %lld bytes, set.icc: %lld bytes (%.1f%%)\n", name, (long long)size, (long long)icc,
                    100.0 * double(size) / double(icc));
        // A tenth is allowed for the module's own structure: a collection of 1,000,000 bytes
        // permits up to 1,100,000.
        EXPECT_LE(size, icc + icc / 10) << name;
        // Type 3 is RT_ICON, a single image of an icon. Each icon has one PNG among its four
        // images, so the count equals the number of icons.
        EXPECT_EQ(PngResources(Path(QString::fromLatin1(name)), QStringLiteral("3"), Path("res")), kIcons) << name;
        TLibraryWindow* back = Open(Path(QString::fromLatin1(name)));
        ASSERT_TRUE(back) << name;
        ExpectSameItems(*back, *lib, name);
    }
}

// Here the source cursor files together are the measure, since no collection is saved.
TEST_F(PackedSave, CursorLibraryKeepsPackedImagesAndHotSpots)
{
    constexpr int kCursors = 8;
    QStringList files;
    QDir().mkpath(Path("in"));
    qint64 total = 0;
    for (int i = 0; i < kCursors; ++i) {
        files << Path(QStringLiteral("in/cursor%1.cur").arg(i));
        MakeToolIcon(Path("in"), i, true, files.last());
        // The size can be added only once the tool has written the file.
        total += Size(files.last());
    }
    TLibraryWindow* lib = NewLibraryWith("aFileNewCursorLib", test::MainModule()->OpenCursorLibDialog, files);
    ASSERT_TRUE(lib);
    ASSERT_EQ(lib->Items().Count(), kCursors) << errors.join(u'\n').toStdString();
    SaveAs(test::MainModule()->sdlibc, QStringLiteral("set"), 1);
    ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    const qint64 size = Size(Path("set.cl"));
    std::printf("set.cl: %lld bytes, the cursor files: %lld bytes\n", (long long)size, (long long)total);
    EXPECT_LE(size, total + total / 10);
    // Type 1 is RT_CURSOR, whose data starts with the hot spot, so these PNG streams are found at
    // byte 4.
    EXPECT_EQ(PngResources(Path("set.cl"), QStringLiteral("1"), Path("res")), kCursors);
    TLibraryWindow* back = Open(Path("set.cl"));
    ASSERT_TRUE(back);
    ExpectSameItems(*back, *lib, "set.cl");
    // The comparison above would also pass if the import had already lost the hot spots in both
    // libraries, so the values given to icotool, 5 and 7, are checked directly on the packed
    // image.
    EXPECT_EQ(back->Items().GetIcon(0)->Images()[3]->HotSpotX, 5);
    EXPECT_EQ(back->Items().GetIcon(0)->Images()[3]->HotSpotY, 7);
}

} // namespace
} // namespace glint
