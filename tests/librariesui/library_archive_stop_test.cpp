// File > Open of a zip of many small icons in the real main window: the entries unpack on a
// thread of their own while the first ones are added, the grid shows them, and Stop or Esc ends
// the unpacking at once, keeping the items added; the temporary folder goes. Not stopped, the
// open adds every icon in the order of the list, as it always did.
#include "LibrarySaveTest.h"
#include "StopAtFirstItems.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/iconimage.h"
#include "foundation/systeminfo.h"
#include "libraries/model/archiveunpacking.h"
#include "libraries/librarywindow_operations.h"
#include "libraries/librarygrid.h"
#include "appbase/commondialogs.h"
#include "platform/bitmap.h"
#include "platform/bitmap_qt.h"
#include "support/MainModule.h"
#include "support/Oracle.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

namespace glint {
namespace {

// Enough entries that unpacking them all before the first Stop check shows, few enough for CI.
constexpr int kEntries = 3000;
constexpr int kColours = 16;

// Pillow's colour of entry i's icon.
QRgb EntryColour(int i)
{
    const int k = i % kColours;
    return qRgba(k * 16, 255 - k * 16, 100, 255);
}

// A zip of kEntries 16 x 16 icons made by Pillow and Python's zipfile, named i0000.ico, ... in
// archive order, or shuffled with a nested zip among them ("i1500.zip": it becomes a folder, and
// neither it nor what it holds is on the zip's list).
void MakeIconZip(const QString& zip, bool shuffled)
{
    ASSERT_TRUE(test::RunOracle(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import io, random, sys, zipfile\n"
                        "from PIL import Image\n"
                        "path, count, colours, shuffled = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), "
                        "sys.argv[4] == '1'\n"
                        "icons = []\n"
                        "for k in range(colours):\n"
                        "    b = io.BytesIO()\n"
                        "    Image.new('RGBA', (16, 16), (k * 16, 255 - k * 16, 100, 255)).save(b, 'ICO', "
                        "sizes=[(16, 16)])\n"
                        "    icons.append(b.getvalue())\n"
                        "entries = [('i%04d.ico' % i, icons[i % colours]) for i in range(count)]\n"
                        "if shuffled:\n"
                        "    inner = io.BytesIO()\n"
                        "    with zipfile.ZipFile(inner, 'w') as z:\n"
                        "        z.writestr('inner.ico', icons[0])\n"
                        "    entries.append(('i1500.zip', inner.getvalue()))\n"
                        "    random.Random(7).shuffle(entries)\n"
                        "with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:\n"
                        "    for name, data in entries:\n"
                        "        z.writestr(name, data)\n"),
         zip, QString::number(kEntries), QString::number(kColours), QString::number(shuffled ? 1 : 0)},
        "python3-pil"));
}

// Files unpacked by the running open: what the folders of the program's temporary folder hold.
int UnpackedFiles()
{
    int files = 0;
    const QStringList folders =
        QDir(GetTempDir()).entryList({QStringLiteral("tmpzips*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& folder : folders)
        for (QDirIterator it(GetTempDir() + folder, QDir::Files, QDirIterator::Subdirectories); it.hasNext(); it.next())
            ++files;
    return files;
}

// Unpacked entries left anywhere in this test program's temporary folder.
int EntriesLeft()
{
    int left = 0;
    for (QDirIterator it(QDir::tempPath(), {QStringLiteral("i????.ico")}, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext(); it.next())
        ++left;
    return left;
}

// Item i is entry i: its name and Pillow's colour.
void ExpectEntryItems(const TIconList& items, int count)
{
    ASSERT_GE(items.Count(), count);
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(items.Name(i), QStringLiteral("i%1").arg(i, 4, 10, QLatin1Char('0')));
        const TIconImageList& images = items.GetIcon(i)->Images();
        ASSERT_EQ(images.Count(), 1);
        TBitmap colour;
        images[0]->Render(nullptr, &colour, 0, nullptr);
        ASSERT_EQ(colour.Width(), 16);
        EXPECT_EQ(BitmapToQImage(colour).pixel(5, 7), EntryColour(i));
    }
}

QByteArray FileHash(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

// The user at the dialogs a command opens: first the name typed into the file dialog's name box
// (none: the proposal stays), then Return a number of times, each to the focused control of the
// dialog on top, then Esc until no dialog is left.
class TUserAtDialogs {
public:
    TUserAtDialogs(QString typed, int returns) : typed_(std::move(typed)), returns_(returns) { Next(); }

    // What the file dialog's name box held when it first came up.
    QString proposed;
    bool sawFileDialog = false;

private:
    void Next()
    {
        QTimer::singleShot(0, [this] { Step(); });
    }
    void Step()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || ++steps_ > 20)
            return;
        QWidget* focus = modal->focusWidget() ? modal->focusWidget() : modal;
        if (auto* files = qobject_cast<QFileDialog*>(modal); files && !sawFileDialog) {
            sawFileDialog = true;
            auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            EXPECT_TRUE(name);
            if (name) {
                proposed = name->text();
                if (!typed_.isEmpty()) {
                    name->setFocus();
                    name->selectAll();
                    QTest::keyClicks(name, typed_);
                }
                focus = name;
            }
        }
        // The next step waits in the loop of whatever this key opens.
        Next();
        if (returns_ > 0) {
            --returns_;
            QTest::keyClick(focus, Qt::Key_Return);
        } else {
            QTest::keyClick(focus, Qt::Key_Escape);
        }
    }

    QString typed_;
    int returns_;
    int steps_ = 0;
};

class LibraryArchiveStop : public test::LibrarySaveTest {
protected:
    // File > Open with the dialog answered with the file; the library window it opened.
    TLibraryWindow* OpenByMenu(const QString& file)
    {
        test::MainModule()->OpenIconDialog->Runner = [&](QDialog& d) {
            auto& fd = static_cast<QFileDialog&>(d);
            fd.setDirectory(QFileInfo(file).path());
            fd.selectFile(QFileInfo(file).fileName());
            d.accept();
            return fd.result();
        };
        Trigger("aFileOpen");
        test::MainModule()->OpenIconDialog->Runner = {};
        return dynamic_cast<TLibraryWindow*>(main->ActiveOf(TDocumentKind::IconLibrary));
    }
};

TEST_F(LibraryArchiveStop, StopOnceTheFirstItemsShowEndsTheUnpackingAndKeepsThem)
{
    const QString zip = Path(QStringLiteral("many.zip"));
    MakeIconZip(zip, false);
    for (const auto& row : test::kStopRoads) {
        SCOPED_TRACE(row.how);
        // The user stops once the grid shows the first items.
        test::TStopAtFirstItems stopper(*main, row.esc);
        int unpacked = -1;
        stopper.before = [&] { unpacked = UnpackedFiles(); };
        TLibraryWindow* lib = OpenByMenu(zip);
        ASSERT_TRUE(lib);
        ASSERT_TRUE(errors.isEmpty()) << errors.join(',').toStdString();
        // The first items showed while the archive was still unpacking.
        ASSERT_GT(stopper.shown, 0);
        EXPECT_LT(unpacked, kEntries);
        // What was added stays; at most the entry being added when Stop came follows it.
        EXPECT_GE(lib->ItemCount(), stopper.shown);
        EXPECT_LE(lib->ItemCount(), stopper.shown + 1);
        ExpectEntryItems(lib->Items(), lib->ItemCount());
        EXPECT_FALSE(lib->Operations().Busy());
        EXPECT_TRUE(lib->btStop->isHidden());
        // Part of the archive: saving asks for a file of its own instead of writing the part over
        // the whole.
        EXPECT_TRUE(lib->FileName.isEmpty());
        EXPECT_TRUE(lib->GetModified());
        // The unpacked entries go, without holding the window.
        EXPECT_EQ(UnpackedFiles(), 0);
        WaitForFolderRemovals();
        EXPECT_EQ(EntriesLeft(), 0);
    }
}

TEST_F(LibraryArchiveStop, NotStoppedTheOpenAddsTheWholeListInItsOrder)
{
    const QString zip = Path(QStringLiteral("shuffled.zip"));
    MakeIconZip(zip, true);
    TLibraryWindow* lib = OpenByMenu(zip);
    ASSERT_TRUE(lib);
    ASSERT_TRUE(errors.isEmpty()) << errors.join(',').toStdString();
    EXPECT_EQ(lib->ItemCount(), kEntries);
    ExpectEntryItems(lib->Items(), kEntries);
    EXPECT_EQ(lib->FileName, zip);
    EXPECT_FALSE(lib->GetModified());
    EXPECT_EQ(UnpackedFiles(), 0);
    WaitForFolderRemovals();
    EXPECT_EQ(EntriesLeft(), 0);
}

} // namespace
} // namespace glint

namespace glint {
namespace {

// A library that holds part of an archive, Esc having stopped its open: Ctrl+S and Return, as
// often as a hurried user presses it, leave the archive as it was. The save dialog does not
// propose it, and typed by hand the question whether to replace it has No first.
TEST_F(LibraryArchiveStop, StoppedOpenSavedWithReturnsLeavesTheArchiveWhole)
{
    const QString zip = Path(QStringLiteral("many.zip"));
    MakeIconZip(zip, false);
    const QByteArray whole = FileHash(zip);
    ASSERT_FALSE(whole.isEmpty());
    OverwriteQuestion = standardQuestion_;
    const struct {
        const char* typed;
        int returns;
    } rows[] = {{"", 4}, {"many.zip", 4}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        // The main window takes the keys again once the last dialog has gone.
        QApplication::setActiveWindow(main.get());
        TLibraryWindow* lib = nullptr;
        {
            test::TStopAtFirstItems stopper(*main, true);
            lib = OpenByMenu(zip);
        }
        ASSERT_TRUE(lib);
        ASSERT_TRUE(errors.isEmpty()) << errors.join(',').toStdString();
        ASSERT_LT(lib->ItemCount(), kEntries);
        QWidget* focus = QApplication::focusWidget();
        TUserAtDialogs user(QString::fromLatin1(row.typed), row.returns);
        QTest::keyClick(focus ? focus : main.get(), Qt::Key_S, Qt::ControlModifier);
        QCoreApplication::processEvents();
        EXPECT_TRUE(user.sawFileDialog);
        EXPECT_NE(QFileInfo(user.proposed).fileName(), QStringLiteral("many.zip"));
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(FileHash(zip), whole);
        EXPECT_TRUE(lib->GetModified());
        lib->SetModified(false);
        lib->CloseDocument();
        QCoreApplication::processEvents();
    }
}

} // namespace
} // namespace glint

namespace glint {
namespace {

// The program started on a zip of many icons and sent SIGTERM while it still unpacks: it ends,
// and none of its temporary folders stays behind.
TEST(ProgramTerminated, SigtermWhileAnArchiveOpensLeavesNoTemporaryFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString zip = dir.filePath(QStringLiteral("many.zip"));
    MakeIconZip(zip, false);
    const QString home = dir.filePath(QStringLiteral("home")), temp = dir.filePath(QStringLiteral("tmp"));
    for (const QString& sub : {QString(), QStringLiteral("/config"), QStringLiteral("/data"), QStringLiteral("/cache")})
        ASSERT_TRUE(QDir().mkpath(home + sub));
    ASSERT_TRUE(QDir().mkpath(temp));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    env.insert(QStringLiteral("TMPDIR"), temp);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The program says when its grid first shows items while the archive is still read.
    env.insert(QStringLiteral("GLINT_REPORT_SHOWN"), QStringLiteral("stop"));
    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(GLINT_BINARY_DIR "/glintmark"), {zip});
    ASSERT_TRUE(program.waitForStarted(test::kToolHangMs));
    QByteArray said;
    while (!said.contains("shown library reading") && program.state() == QProcess::Running &&
           program.waitForReadyRead(test::kChildRunHangMs))
        said += program.readAllStandardOutput();
    ASSERT_TRUE(said.contains("shown library reading")) << said.toStdString();
    // Unpacked entries are there while it reads.
    EXPECT_FALSE(QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(test::kChildRunHangMs));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 128 + 15);
    EXPECT_EQ(QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

} // namespace
} // namespace glint
