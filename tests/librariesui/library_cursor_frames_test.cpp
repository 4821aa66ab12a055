// Animated cursors added to a cursor library keep each frame's hot spot, whichever add takes them
// ("Add File(s)...", the folder scan with and without duplicates excluded), through a save as a
// cursor library and its reopening. The frames are cursors made by icotool, put together into an
// animated cursor by a few lines of Python.
#include "libraries/librarywindow.h"
#include "libraries/librarywindow_search.h"
#include "libraries/librarywindow_search_dialogs.h"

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

#include "ui_fmFindInFolders.h"
#include "support/ProgramSettings.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace glint {
namespace {

using test::RunOracle;
using THotSpots = std::vector<std::pair<int, int>>;

// The number of entries sets the number of frames. The spots all differ, none has x equal to y,
// and all lie inside 32 x 32, so a lost spot, a changed frame order or swapped coordinates would
// each show.
const THotSpots kHotSpots = {{1, 2}, {13, 6}, {30, 29}};

// An animated cursor of one 32 x 32 cursor frame per hot spot, each frame of its own colour.
void MakeAni(const QString& path)
{
    // Making this folder also makes the one the cursor is written to, which need not exist
    // beforehand.
    const QString folder = QFileInfo(path).absolutePath() + QStringLiteral("/frames");
    QDir().mkpath(folder);
    QStringList frames;
    // Red goes 40, 100, 160 over the three frames, so no two pictures are alike and excluding
    // duplicates has no reason to drop a frame. A failed assertion leaves only this function, but
    // being fatal in SetUp it also keeps the test body from running.
    for (size_t i = 0; i < kHotSpots.size(); ++i) {
        const QString png = folder + QStringLiteral("/f%1.png").arg(i);
        const QString cur = folder + QStringLiteral("/f%1.cur").arg(i);
        ASSERT_TRUE(RunOracle(QStringLiteral("convert-im6.q16"),
                              {QStringLiteral("-size"), QStringLiteral("32x32"),
                               QStringLiteral("xc:rgb(%1,80,160)").arg(40 + 60 * int(i)), QStringLiteral("PNG32:") + png},
                              "imagemagick-6.q16"));
        ASSERT_TRUE(RunOracle(QStringLiteral("icotool"),
                              {QStringLiteral("-c"), QStringLiteral("--cursor"), QStringLiteral("-X"),
                               QString::number(kHotSpots[i].first), QStringLiteral("-Y"),
                               QString::number(kHotSpots[i].second), QStringLiteral("-o"), cur, png},
                              "icoutils"));
        frames << cur;
    }
    // The script takes the target path first and the frames after it. Each .cur file goes in
    // whole, so its hot spot travels with it. A chunk of odd length gets one zero byte after it
    // that its stored length does not count; without it the next chunk would start at the wrong
    // place.
    ASSERT_TRUE(RunOracle(QStringLiteral("/usr/bin/python3"),
                          QStringList{QStringLiteral("-c"),
                                      QStringLiteral(
                                          "import struct, sys\n"
                                          "def chunk(tag, data):\n"
                                          "    return tag + struct.pack('<I', len(data)) + data + (b'\\0' if len(data) % 2 else b'')\n"
                                          "frames = [open(f, 'rb').read() for f in sys.argv[2:]]\n"
                                          "anih = struct.pack('<9I', 36, len(frames), len(frames), 0, 0, 0, 0, 10, 1)\n"
                                          "body = b'ACON' + chunk(b'anih', anih) + chunk(b'LIST', b'fram' + b''.join(chunk(b'icon', f) for f in frames))\n"
                                          "open(sys.argv[1], 'wb').write(chunk(b'RIFF', body))\n"),
                                      path} +
                              frames,
                          "python3"));
    // Leaves the animated cursor alone in its folder, so the later adds find nothing else there.
    QDir(folder).removeRecursively();
}

THotSpots HotSpotsOf(const TIcon& icon)
{
    THotSpots out;
    for (int k = 0; k < icon.Images().Count(); ++k)
        out.emplace_back(icon.Images()[k]->HotSpotX, icon.Images()[k]->HotSpotY);
    return out;
}

// Every item's hot spots in item order, the images of all items one after another.
THotSpots HotSpotsOf(const TLibraryWindow& lib)
{
    // Joining the items makes one item of three frames and three items of one frame give the same
    // list, so every case can be compared with kHotSpots.
    THotSpots out;
    for (int i = 0; i < lib.Items().Count(); ++i)
        for (const auto& h : HotSpotsOf(*lib.Items().GetIcon(i)))
            out.push_back(h);
    return out;
}

class CursorFrames : public test::LibrarySaveTest {
protected:
    void SetUp() override
    {
        sized_ = false;
        LibrarySaveTest::SetUp();
        // Comes after the base SetUp and before any test body, so each test finds the animated
        // cursor ready in the "in" folder.
        MakeAni(dir_.filePath("in/spin.ani"));
    }
    void BeforeMainWindow() override { test::AppSettings().Program.OpenFolderDialogStyle = 1; }
    // Makes an empty cursor library and gives it a runner that points the folder search at "in"
    // and accepts any other dialog. Returns null when the active window is not a library, which
    // the caller asserts.
    TLibraryWindow* NewCursorLibrary()
    {
        Trigger("aFileNewCursorLib");
        auto* lib = dynamic_cast<TLibraryWindow*>(main->ActiveChild.data());
        if (lib)
            lib->DialogRunner = [this](QDialog& d) {
                if (auto* find = qobject_cast<TFindInFoldersDialog*>(&d)) {
                    find->ui->edFolder->setText(dir_.filePath("in"));
                    // Clicking the button lets the dialog's own OK handling take over the folder
                    // just typed, and its result is passed on.
                    find->ui->btOk->click();
                    return find->result();
                }
                return int(QDialog::Accepted);
            };
        return lib;
    }
};

TEST_F(CursorFrames, EveryAddKeepsEachFramesHotSpotThroughASaveAndReopen)
{
    enum class Add { Files, ScanExcludingDuplicates, Scan };
    struct Case {
        Add add;
        QStringList names;
    };
    // Add Files and the scan without duplicates keep the cursor as one item of three frames. The
    // plain scan makes an item of each frame, numbered from 0. The hot spots in item order are the
    // same either way.
    const Case cases[] = {
        {Add::Files, {"spin"}},
        {Add::ScanExcludingDuplicates, {"spin"}},
        {Add::Scan, {"spin0", "spin1", "spin2"}},
    };
    // The mask has to let .ani files through, or the two scans would find nothing to add.
    test::AppSettings().Search.CurMask = QStringLiteral("*.ani");
    test::AppSettings().Search.IncludeSubDirs = false;
    int n = 0;
    for (const Case& c : cases) {
        TLibraryWindow* lib = NewCursorLibrary();
        ASSERT_TRUE(lib);
        switch (c.add) {
        case Add::Files:
            test::MainModule()->OpenCursorLibDialog->Runner = [this](QDialog& d) {
                auto& fd = static_cast<QFileDialog&>(d);
                fd.setDirectory(dir_.filePath("in"));
                fd.selectFile(QStringLiteral("spin.ani"));
                d.accept();
                return fd.result();
            };
            Trigger("aFileImportFiles");
            break;
        case Add::ScanExcludingDuplicates:
        case Add::Scan:
            // The two scans differ in this setting alone, and it must be set before ScanFolder
            // runs.
            test::AppSettings().Search.ExcludeDups = c.add == Add::ScanExcludingDuplicates;
            lib->Search().ScanFolder();
            break;
        }
        ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
        EXPECT_EQ(Names(*lib), c.names) << n;
        EXPECT_EQ(HotSpotsOf(*lib), kHotSpots) << n;

        // Each case saves under a name of its own, saved0 to saved2, so no overwrite question
        // arises. The counter goes up here, so the messages further down print a number one higher
        // than those above.
        const QString name = QStringLiteral("saved%1").arg(n++);
        test::MainModule()->sdlibc->Runner = [this, name](QDialog& d) {
            auto& fd = static_cast<QFileDialog&>(d);
            fd.setDirectory(dir_.path());
            // The first type of the dialog is chosen and the name typed without an extension; the
            // file is then expected to end in .cl.
            fd.selectNameFilter(fd.nameFilters().value(0));
            fd.selectFile(name);
            d.accept();
            return fd.result();
        };
        Trigger("aFileSaveAs");
        ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
        // The file is opened as a new document, so the names and hot spots compared next come from
        // what was saved and not from the window that saved it.
        auto* back = dynamic_cast<TLibraryWindow*>(main->Opening().OpenDocument(dir_.filePath(name + QStringLiteral(".cl"))));
        ASSERT_TRUE(back) << name.toStdString();
        EXPECT_EQ(Names(*back), c.names) << n;
        EXPECT_EQ(HotSpotsOf(*back), kHotSpots) << n;
    }
}

} // namespace
} // namespace glint
