// Many files added to a library window at once, through "Add File(s)..." and dropped on it: read on
// several threads, they give the same items, questions and error list as on one thread, in the
// same order.
#include "libraries/librarywindow.h"

#include "iconformats/icon.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/iconimage.h"
#include "platform/orderedwork.h"
#include "appbase/commondialogs.h"
#include "support/DropFiles.h"
#include "support/MainModule.h"
#include "dialogs/iconfiledialogs.h"
#include "support/Oracle.h"
#include "LibraryWindowTest.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace glint {
namespace {

// Linux lists one directory under /proc/self/task for each live thread of the process. The number
// takes in threads that have nothing to do with reading files, so it means something only when
// compared with another count from the same run.
int ThreadsNow()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// Icons by Pillow (PNG and bitmap images), a picture large enough to ask for a size,
// and files that hold nothing readable.
QStringList MakeFiles(const QString& folder)
{
    // The three troublesome files are numbered 03, 05 and 07 so that they fall among the good
    // icons, not at the end. Odd icons hold three sizes, even ones two sizes stored as bitmaps.
    // With the ten icons that makes 13 files.
    const char* script =
        "import sys\n"
        "from PIL import Image\n"
        "out = sys.argv[1]\n"
        "def pic(side, n):\n"
        "    im = Image.new('RGBA', (side, side))\n"
        "    px = im.load()\n"
        "    for y in range(side):\n"
        "        for x in range(side):\n"
        "            px[x, y] = ((x * 31 + n * 17) % 256, (y * 13 + n) % 256, (x ^ y) % 256, 0 if x == y else 255)\n"
        "    return im\n"
        "for n in range(10):\n"
        "    im = pic(48, n)\n"
        "    if n % 2: im.save('%s/i%02d.ico' % (out, n), sizes=[(16, 16), (32, 32), (48, 48)])\n"
        "    else: im.save('%s/i%02d.ico' % (out, n), sizes=[(16, 16), (32, 32)], bitmap_format='bmp')\n"
        "pic(1100, 30).convert('RGB').save('%s/i05big.png' % out)\n"
        "open('%s/i03empty.ico' % out, 'wb').close()\n"
        "open('%s/i07words.ico' % out, 'wb').write(b'no icon in here, only words')\n";
    // On failure the empty list makes the test stop at its check for 13 files.
    if (!test::RunOracle(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), folder},
                         "python3-pil"))
        return {};
    QStringList files;
    // Sorting by name fixes the order in which the files are added, and so the order expected of
    // items and error lines. entryList gives bare names, hence filePath.
    for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name))
        files << QDir(folder).filePath(name);
    return files;
}

class AddManyFiles : public test::LibraryWindowTest {
protected:
    // What one run leaves to compare: a line of text per item, an entry per dialog in the order
    // they came up, and the highest thread count seen while a dialog was open.
    struct Result {
        QStringList items, shown;
        int mostThreads = 0;
    };

    // Adds the same files to a new library window with the given number of threads, by drop or by
    // the menu command, and turns everything the user would see into text, so that two runs
    // compare with plain equality.
    Result Add(int threads, bool drop)
    {
        SetBatchThreads(threads);
        Result r;
        // The size question is answered as it comes; the error list is read.
        const TDialogRunner runner = [&](QDialog& d) {
            // Counted inside the dialog, because that is a moment in the middle of the adding;
            // after the command returns the reading threads could be idle or gone.
            r.mostThreads = std::max(r.mostThreads, ThreadsNow());
            // A text box called "me" tells the error list from the other dialogs. Its text is kept
            // without the temporary folder, so a path reads "/i03empty.ico"; any other dialog is
            // recorded by its object name.
            if (auto* me = d.findChild<QPlainTextEdit*>(QStringLiteral("me"))) {
                r.shown << me->toPlainText().replace(dir_.path(), QString());
                return int(QDialog::Rejected);
            }
            r.shown << d.objectName();
            return int(QDialog::Accepted);
        };
        EXPECT_TRUE(main->CreateDocument(QStringLiteral("aFileNewIconLib")));
        auto* lib = dynamic_cast<TLibraryWindow*>(main->ActiveChild.data());
        EXPECT_TRUE(lib);
        // EXPECT_TRUE doesn't end the function, and ASSERT can't be used where a value is
        // returned, so this keeps the null pointer from being used. TearDown resets the thread
        // count skipped here.
        if (!lib)
            return r;
        lib->DialogRunner = runner;
        if (drop) {
            EXPECT_TRUE(test::DropFiles(*lib, files_, QPoint(10, 10)));
        } else {
            // Several files go into the dialog's name box as quoted names with spaces between,
            // such as "i00.ico" "i01.ico". They are bare names, so the dialog's folder has to be
            // set before they are selected.
            QString quoted;
            for (const QString& f : files_)
                quoted += u'"' + QFileInfo(f).fileName() + QStringLiteral("\" ");
            test::MainModule()->OpenIconDialog->Runner = [&](QDialog& d) {
                auto& fd = static_cast<QFileDialog&>(d);
                fd.setDirectory(dir_.path());
                fd.selectFile(quoted);
                d.accept();
                return fd.result();
            };
            main->Action(QStringLiteral("aFileImportFiles"))->trigger();
            // The runner refers to the local text of names, which ends with this block, while the
            // dialog object is shared and stays.
            test::MainModule()->OpenIconDialog->Runner = {};
        }
        QCoreApplication::processEvents();
        for (int i = 0; i < lib->Items().Count(); ++i) {
            // A line is the name, the source without the temporary folder, then width x
            // height/bits/hash for each image. The first 12 hex digits of the hash stand for the
            // image's bytes, so a changed pixel shows as well as a changed size.
            QString line = lib->Items().Name(i) + u' ' + lib->Sources.SourceName(i).replace(dir_.path(), QString());
            for (const auto& image : lib->Items().GetIcon(i)->Images()) {
                TIconDirEntry entry;
                line += QStringLiteral(" %1x%2/%3/%4")
                            .arg(image->GetWidth())
                            .arg(image->GetHeight())
                            .arg(image->GetBitsPerPixel())
                            .arg(QString::fromLatin1(
                                QCryptographicHash::hash(image->FileData(entry), QCryptographicHash::Sha1).toHex().left(12)));
            }
            r.items << line;
        }
        SetBatchThreads(0);
        return r;
    }
    void TearDown() override
    {
        // Covers the early return in Add, so that no later test inherits a thread count of 1 or 4.
        SetBatchThreads(0);
        LibraryWindowTest::TearDown();
    }

    QTemporaryDir dir_;
    QStringList files_;
};

TEST_F(AddManyFiles, SameItemsQuestionsAndErrorListAsOneThread)
{
    files_ = MakeFiles(dir_.path());
    ASSERT_EQ(files_.size(), 13);
    for (bool drop : {false, true}) {
        // Taken afresh in each round, since threads from the round before may still exist. If 3
        // threads were there before and 3 during the single-threaded run, the other run must reach
        // at least 4.
        const int before = ThreadsNow();
        const Result one = Add(1, drop);
        const Result four = Add(4, drop);
        EXPECT_EQ(four.items, one.items) << drop;
        EXPECT_EQ(four.shown, one.shown) << drop;
        // Every readable file is an item; the size question came, and the list named both empty files.
        EXPECT_EQ(one.items.size(), 10) << one.items.join(u'\n').toStdString();
        // Two dialogs: one size question, then one list for all failures. The question is accepted
        // without a size being entered, so the big picture ends as 0 x 0 in the list and not as an
        // item. The lines follow the files' name order.
        const QStringList expected{"fmNewImageSize",
                                   "Can't found image in file: /i03empty.ico\nInvalid image size 0 x 0, file: /i05big.png\n"
                                   "Invalid Icon or Cursor, file: /i07words.ico"};
        EXPECT_EQ(one.shown, expected) << one.shown.join(u'\n').toStdString();
        // The question and the list came while later files were being read on other threads.
        EXPECT_GT(four.mostThreads, std::max(one.mostThreads, before)) << drop;
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

using AddFilesMessages = test::LibraryWindowTest;

// A PNG whose header claims more pixels than the reader takes, added with "Add File(s)...": the
// error list reads the reader's sentence and the file as one message, without a doubled stop.
TEST_F(AddFilesMessages, AReadersSentenceAndTheFileReadAsOneMessage)
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("huge.png"));
    // The header gives 30000 x 30000 RGB pixels, but the data holds a single row: 1 filter byte
    // and 3 * 30000 colour bytes, 90001 in all before compression. The checksums are right, so the
    // claimed size is what the reader meets first.
    ASSERT_TRUE(test::RunOracle(QStringLiteral("/usr/bin/python3"),
                                {QStringLiteral("-c"),
                                 QStringLiteral("import struct, sys, zlib\n"
                                                "def chunk(kind, data):\n"
                                                "    return struct.pack('>I', len(data)) + kind + data + "
                                                "struct.pack('>I', zlib.crc32(kind + data))\n"
                                                "ihdr = struct.pack('>IIBBBBB', 30000, 30000, 8, 2, 0, 0, 0)\n"
                                                "idat = zlib.compress(b'\\0' * (1 + 3 * 30000))\n"
                                                "open(sys.argv[1], 'wb').write(b'\\x89PNG\\r\\n\\x1a\\n' + "
                                                "chunk(b'IHDR', ihdr) + chunk(b'IDAT', idat) + chunk(b'IEND', b''))\n"),
                                 png},
                                "python3"));
    ASSERT_TRUE(main->CreateDocument(QStringLiteral("aFileNewIconLib")));
    auto* lib = dynamic_cast<TLibraryWindow*>(main->ActiveChild.data());
    ASSERT_TRUE(lib);
    QStringList shown;
    lib->DialogRunner = [&](QDialog& d) {
        if (auto* me = d.findChild<QPlainTextEdit*>(QStringLiteral("me"))) {
            shown << me->toPlainText();
            // Only error lists are recorded; other dialogs are accepted so that none waits for an
            // answer.
            return int(QDialog::Rejected);
        }
        return int(QDialog::Accepted);
    };
    test::MainModule()->OpenIconDialog->Runner = [&](QDialog& d) {
        auto& fd = static_cast<QFileDialog&>(d);
        fd.setDirectory(dir.path());
        fd.selectFile(QFileInfo(png).fileName());
        d.accept();
        return fd.result();
    };
    main->Action(QStringLiteral("aFileImportFiles"))->trigger();
    // Cleared because the runner refers to this test's own folder and path.
    test::MainModule()->OpenIconDialog->Runner = {};
    QCoreApplication::processEvents();
    // Must hold before shown[0] is read below.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(QStringLiteral("30000 x 30000"))) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].endsWith(QStringLiteral(" pixels, file: ") + png)) << shown[0].toStdString();
    // A sentence that kept its full stop would read "pixels., file:" once the file is joined on.
    EXPECT_FALSE(shown[0].contains(QStringLiteral(".,"))) << shown[0].toStdString();
    EXPECT_EQ(lib->ItemCount(), 0);
}

} // namespace
} // namespace glint
