// The library windows' exports and image commands through the main window's actions: the dialogs
// answered, the files written, the summary and errors shown, the items changed, Round Corners
// offering the radius last confirmed; and glint-shot saving a library after Grayscale and Convert.
#include "libraries/librarywindow.h"
#include "libraries/librarywindow_operations.h"

#include "graphics/bitmapops.h"
#include "iconformats/icon.h"
#include "iconformats/cursorlibrary.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/iconimage.h"
#include "iconformats/iconcollection.h"
#include "platform/colormatch.h"
#include "platform/bitmap.h"
#include "appbase/appexception.h"
#include "appbase/radiogroup.h"
#include "shell/mainwindow.h"
#include "shell/mainwindow_open.h"
#include "appbase/model/settings.h"
#include "appbase/commondialogs.h"
#include "support/MainModule.h"
#include "dialogs/iconfiledialogs.h"
#include "dialogs/model/exportnames.h"
#include "dialogs/newimage_dialogs.h"
#include "dialogs/exportlibraryitems_dialogs.h"
#include "support/GuiApp.h"
#include "support/Oracle.h"
#include "support/TempHome.h"
#include "LibraryWindowTest.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QSpinBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace glint {
namespace {

// An item of one 32-bit image per side, opaque in the colour (pixel order).
std::unique_ptr<TIcon> Item(std::initializer_list<int> sides, uint32_t colour, bool cursor = false)
{
    // Either branch comes back as a TIcon pointer, so the icon and cursor fixtures are built by
    // one loop and differ only in the object made here.
    std::unique_ptr<TIcon> icon = cursor ? std::make_unique<TAdvancedCursor>() : std::make_unique<TIcon>();
    for (int side : sides) {
        TBitmap b(side, side, pf32bit);
        // Pixels are written as stored, with the top byte set to 0xFF for full opacity: 0xFF0000
        // becomes 0xFFFF0000. A TColor has its bytes the other way round, so this red reads back
        // as 0x0000FF and the blue item as 0xFF0000 in the checks below.
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                PutStored(b.ScanLine(y), x, pf32bit, 0xFF000000u | colour);
        icon->Images().AddBitmap(b, nullptr);
    }
    return icon;
}

// Each test gets its own temporary folder with an icon collection, a cursor library and an empty
// output folder. A test opens one of them through the main window, installs a DialogRunner that
// answers the dialogs, and then triggers an action. The results are read from the messages and
// errors gathered by the base class, from the output folder and from the window's items.
class LibraryBatch : public test::LibraryWindowTest {
protected:
    void SetUp() override
    {
        sized_ = false;
        LibraryWindowTest::SetUp();
        QDir().mkpath(Out());

        // Red is the one item with two images. Exports that write a file per image therefore give
        // more files than icons, and the expected summaries count on that.
        TIconList icons;
        icons.AddIcon(QStringLiteral("red"), Item({16, 32}, 0xFF0000));
        icons.AddIcon(QStringLiteral("green"), Item({32}, 0x00C000));
        icons.AddIcon(QStringLiteral("blue"), Item({32}, 0x0000FF));
        WriteIconCollection(Path("lib.icc"), icons, TLibrarySources());
        TCursorLibrary cl;
        cl.Cursors.AddIcon(QStringLiteral("ARROW"), Item({32}, 0x123456, true));
        cl.Cursors.AddIcon(QStringLiteral("HAND"), Item({32}, 0x654321, true));
        cl.SaveToFile16(Path("cur.cl"));
    }
    QString Path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
    QString Out() const { return dir_.filePath(QStringLiteral("out")); }
    QStringList Written() const { return QDir(Out()).entryList(QDir::Files, QDir::Name); }
    // Gives null when the document did not open as a library window, so callers assert the result
    // before using it. The pending events are handled first, so a test starts on a window that has
    // settled.
    TLibraryWindow* Open(const char* name)
    {
        auto* lib = dynamic_cast<TLibraryWindow*>(main->Opening().OpenDocument(Path(name)));
        QCoreApplication::processEvents();
        return lib;
    }
    void Trigger(const char* action)
    {
        // The command runs inside trigger(), dialogs included, so the DialogRunner has to be in
        // place before this call.
        main->Action(QString::fromLatin1(action))->trigger();
        QCoreApplication::processEvents();
    }
    static void SelectOnly(TLibraryWindow& lib, std::initializer_list<int> items)
    {
        // The old selection is cleared first, so the result does not depend on what was selected
        // before. An empty list leaves nothing selected. The indexes are not checked and must lie
        // below the item count.
        for (int k = 0; k < lib.Items().Count(); ++k)
            lib.Items().GetIcon(k)->Selected = false;
        for (int k : items)
            lib.Items().GetIcon(k)->Selected = true;
    }
    // Answers the export dialog with the format and the output folder, and the hot-spot question
    // with hotSpotAnswer.
    TDialogRunner ExportRunner(const char* format, int hotSpotAnswer = QDialog::Accepted)
    {
        // The runner keeps the bare format pointer, which string literals outlive. It also holds
        // this, so it is only good while the fixture exists. The two counters let a test tell
        // whether the export dialog or some other one was shown.
        return [this, format, hotSpotAnswer](QDialog& d) {
            if (auto* e = qobject_cast<TExportLibraryItemsDialog*>(&d)) {
                e->cbDestFormat->setCurrentIndex(FindExportFormat(QString::fromLatin1(format)));
                e->edDir->setText(Out());
                // With overwriting off, a file already in the folder stops the export, which the
                // cursor library test relies on.
                e->cbOver->setChecked(false);
                ++exportDialogs;
                return int(QDialog::Accepted);
            }
            ++otherDialogs;
            return hotSpotAnswer;
        };
    }

    QTemporaryDir dir_;
    int exportDialogs = 0, otherDialogs = 0;
};

TEST_F(LibraryBatch, IconsToFolderWritesTheSelectedItems)
{
    TLibraryWindow* lib = Open("lib.icc");
    ASSERT_TRUE(lib);
    // Items 0 and 2 are red with two images and blue with one: two icons processed, three files
    // saved.
    SelectOnly(*lib, {0, 2});
    lib->DialogRunner = ExportRunner("png");
    Trigger("mnExportIcons");
    // The folder is listed by name, so blue comes first whatever the order of writing. The second
    // image of red takes the number 1 after the item's name.
    EXPECT_EQ(Written(), (QStringList{"blue.png", "red.png", "red1.png"}));
    EXPECT_EQ(messages, QStringList{QStringLiteral("Processed icons: 2\nSaved files: 3")});
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    // The operation has to be over once the action returns, and an export only reads the items, so
    // the library stays unmodified.
    EXPECT_FALSE(lib->Operations().Busy());
    EXPECT_FALSE(lib->GetModified());
}

// An item name longer than a file name may be loses its end, as in the zip export; every image
// is still written.
TEST_F(LibraryBatch, IconsToFolderCutsANameTooLongForAFile)
{
    // 300 letters of one byte each go beyond the 255 bytes allowed for the file name checked
    // below.
    const QString longName = QString(300, u'n');
    TIconList icons;
    icons.AddIcon(longName, Item({16, 32}, 0xFF0000));
    icons.AddIcon(QStringLiteral("blue"), Item({32}, 0x0000FF));
    WriteIconCollection(Path("long.icc"), icons, TLibrarySources());
    TLibraryWindow* lib = Open("long.icc");
    ASSERT_TRUE(lib);
    lib->SelectAll();
    for (const char* format : {"png", "ico"}) {
        SCOPED_TRACE(format);
        // The folder is emptied for each format; otherwise the ico pass would also count the files
        // of the png pass.
        QDir(Out()).removeRecursively();
        QDir().mkpath(Out());
        messages.clear();
        errors.clear();
        lib->DialogRunner = ExportRunner(format);
        Trigger("mnExportIcons");
        // A png holds one image, so 2 + 1 images give three files. An ico takes all images of an
        // item, so the two items give two files.
        const bool perImage = QLatin1String(format) == QLatin1String("png");
        EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
        EXPECT_EQ(messages, QStringList{QStringLiteral("Processed icons: 2\nSaved files: %1").arg(perImage ? 3 : 2)});
        const QStringList written = Written();
        ASSERT_EQ(written.size(), perImage ? 3 : 2) << written.join(u' ').toStdString();
        EXPECT_TRUE(written.contains(QStringLiteral("blue.") + QLatin1String(format)));
        for (const QString& name : written) {
            // The limit is counted in UTF-8 bytes, not characters. The cut name must still keep
            // its first 240 letters, which leaves 15 bytes for a number and the extension.
            EXPECT_LE(name.toUtf8().size(), 255) << name.toStdString();
            if (name.startsWith(u'n'))
                EXPECT_TRUE(name.startsWith(longName.left(240))) << name.toStdString();
        }
    }
}

TEST_F(LibraryBatch, CancelInTheHotSpotQuestionWritesNothing)
{
    TLibraryWindow* lib = Open("lib.icc");
    ASSERT_TRUE(lib);
    lib->SelectAll();
    lib->DialogRunner = ExportRunner("cur", QDialog::Rejected);
    Trigger("mnExportIcons");
    // Both counters matter: they show that the export dialog was accepted and the hot-spot
    // question reached, so the empty folder comes from the cancel and not from an export that
    // never began.
    EXPECT_EQ(exportDialogs, 1);
    EXPECT_EQ(otherDialogs, 1);
    EXPECT_TRUE(Written().isEmpty());
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_FALSE(lib->Operations().Busy());
}

TEST_F(LibraryBatch, CursorLibraryStopsAtAnExistingFileAfterTheSummary)
{
    TLibraryWindow* lib = Open("cur.cl");
    ASSERT_TRUE(lib);
    lib->SelectAll();
    // This file has the name the first cursor would be exported to, so the export meets it at
    // once.
    test::WriteWholeFile(Out() + QStringLiteral("/ARROW.cur"), "old");
    lib->DialogRunner = ExportRunner("cur");
    Trigger("mnExportIcons");
    // No hot-spot question in a cursor library: each cursor keeps its own.
    EXPECT_EQ(otherDialogs, 0);
    // ARROW counts as processed although its file was not saved. HAND is never reached, hence one
    // icon and no files, and no HAND.cur in the folder below.
    EXPECT_EQ(messages, QStringList{QStringLiteral("Processed icons: 1\nSaved files: 0")});
    // (Run with the other tests in one process, the dialog may also fail to store its settings in
    // an earlier test's folder.)
    EXPECT_EQ(errors.filter(QStringLiteral("already exists")),
              QStringList{QStringLiteral("File %1/ARROW.cur already exists").arg(Out())});
    EXPECT_EQ(Written(), QStringList{"ARROW.cur"});
    EXPECT_FALSE(lib->Operations().Busy());
}

// Without a selection these commands ask nothing and say so: the development export as a message,
// Canvas Size as an error.
TEST_F(LibraryBatch, CommandsWithoutSelectionAskNothing)
{
    TLibraryWindow* lib = Open("lib.icc");
    ASSERT_TRUE(lib);
    // Clears whatever opening the library may have selected, since the commands are to be tried
    // with no item selected.
    SelectOnly(*lib, {});
    int dialogs = 0;
    // Any dialog at all is counted and refused, so a command that asked something would show up in
    // the count without going any further.
    lib->DialogRunner = [&dialogs](QDialog&) {
        ++dialogs;
        return int(QDialog::Rejected);
    };
    struct Case {
        const char* action;
        bool asError;
    };
    for (const Case c : {Case{"mnExportForDevelopmentTools", false}, Case{"aLibCanvasSize", true}}) {
        SCOPED_TRACE(c.action);
        // The counter and both lists are shared by the cases, so they are reset to keep the first
        // case's message out of the second's check.
        dialogs = 0;
        messages.clear();
        errors.clear();
        Trigger(c.action);
        EXPECT_EQ(dialogs, 0);
        EXPECT_EQ(c.asError ? errors : messages, QStringList{QStringLiteral("Please select icons")});
    }
}

TEST_F(LibraryBatch, EffectsAndRotationsChangeTheSelectedItems)
{
    TLibraryWindow* lib = Open("lib.icc");
    ASSERT_TRUE(lib);
    SelectOnly(*lib, {0});
    Trigger("mnEffectsGrayscale");
    TBitmap picture;
    lib->Items().GetIcon(0)->Images()[0]->Render(nullptr, &picture, ColorNone, nullptr);
    // The item is one flat colour, so a single pixel stands for the picture. Grey means three
    // equal bytes: the untouched red, 0x0000FF, would fail at once with 0xFF against 0x00.
    const TColor grey = ReadColor(picture, 4, 4);
    EXPECT_EQ(grey & 0xFF, (grey >> 8) & 0xFF);
    EXPECT_EQ(grey & 0xFF, (grey >> 16) & 0xFF);
    EXPECT_NE(grey, TColor(0x0000FF));
    EXPECT_TRUE(lib->GetModified());
    // The green item was not selected.
    lib->Items().GetIcon(1)->Images()[0]->Render(nullptr, &picture, ColorNone, nullptr);
    // 0x00C000 reads the same in either byte order, so the value given to Item can be compared
    // directly.
    EXPECT_EQ(ReadColor(picture, 4, 4), TColor(0x00C000));
    EXPECT_FALSE(lib->Operations().Busy());
}

TEST_F(LibraryBatch, ConvertThroughTheNewImageDialog)
{
    TLibraryWindow* lib = Open("lib.icc");
    ASSERT_TRUE(lib);
    lib->SelectAll();
    // Only the New Image dialog is filled in. Any other dialog is refused, so an unexpected
    // question cannot pass for a conversion.
    lib->DialogRunner = [](QDialog& d) {
        auto* form = qobject_cast<TNewImageDialog*>(&d);
        if (!form)
            return int(QDialog::Rejected);
        // 48 x 48 at 32 bits, keeping the sources.
        form->rgSize->SetItemIndex(7);
        // The size choice picked just before, item 7, is the one under which the typed width and
        // height count; the glint-shot test below stores the same number as Size=7.
        form->cbSquare->setChecked(true);
        form->edWidth->setValue(48);
        form->edHeight->setValue(48);
        form->rgColors->SetItemIndex(4);
        form->cbStoreBest->setChecked(true);
        // The dialog is closed through its own done() and its result is passed on, so the command
        // sees what the dialog itself ended with.
        form->done(QDialog::Accepted);
        return form->result();
    };
    Trigger("aLibConvert");
    ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    const TIconImageList& red = lib->Items().GetIcon(0)->Images();
    // Red had images of 16 and 32 pixels. The sources are kept and the new image comes last: 2 + 1
    // = 3, with the 48 pixel one at index 2.
    ASSERT_EQ(red.Count(), 3);
    EXPECT_EQ(red[2]->GetWidth(), 48);
    EXPECT_EQ(red[2]->GetBitsPerPixel(), 32);
    EXPECT_TRUE(lib->GetModified());
}

// The chosen type's extension is added unless the typed name names a type of the dialog; the
// file is written in the format its name says, and the overwrite question asks about that file.
TEST_F(LibraryBatch, MaskImageTakesTheExtensionOfTheChosenType)
{
    TLibraryWindow* lib = Open("lib.icc");
    ASSERT_TRUE(lib);
    QStringList asked;
    lib->DialogRunner = [&asked](QDialog& d) {
        asked << d.objectName();
        d.accept();
        return int(QDialog::Accepted);
    };
    struct Case {
        const char* typed;
        int type; // 1 BMP, 2 PNG
        const char* written;
        const char* format; // as ImageMagick names it
    };
    // Traced by row: "masks" has no extension and takes .png from type 2; "mask10.png" stays a PNG
    // although BMP is chosen; "mask11.BMP" is recognised in capitals and keeps them; .gif is no
    // type of the dialog, so "mask12.gif" gets .bmp after it.
    const Case cases[] = {
        {"masks", 2, "masks.png", "PNG"},
        {"mask10.png", 1, "mask10.png", "PNG"},
        {"mask11.BMP", 2, "mask11.BMP", "BMP3"},
        {"mask12.gif", 1, "mask12.gif.bmp", "BMP3"},
    };
    TFileDialogBase& dialog = *test::MainModule()->SaveBitmapDialog;
    // OverwriteQuestion outlives this test, so the standard one is kept here and put back after
    // each run. The replacement refers to locals of the loop and must not be called once they are
    // gone.
    const auto standardQuestion = OverwriteQuestion;
    for (const Case& c : cases) {
        QDir(Out()).removeRecursively();
        QDir().mkpath(Out());
        QString proposed;
        QStringList overwrite;
        dialog.Runner = [&](QDialog& d) {
            auto& files = static_cast<QFileDialog&>(d);
            // Read before the name is replaced, to check that the dialog proposes the library's
            // own name without an extension.
            proposed = files.selectedFiles().value(0);
            SetDialogFilter(files, static_cast<TFileDialogBase&>(d).Filter, c.type);
            files.selectFile(Out() + u'/' + QString::fromLatin1(c.typed));
            // Accepted through the dialog's close check, over a file of the name it writes.
            test::WriteWholeFile(Out() + u'/' + QString::fromLatin1(c.written), "old");
            // Records which file the question is about and answers yes, so the save goes on over
            // the "old" file put there just before.
            OverwriteQuestion = [&](const QString& path) {
                overwrite << QFileInfo(path).fileName();
                return true;
            };
            d.accept();
            return d.result();
        };
        Trigger("mnExportMaskImage");
        dialog.Runner = {};
        OverwriteQuestion = standardQuestion;
        EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
        EXPECT_EQ(QFileInfo(proposed).fileName(), QStringLiteral("lib"));
        EXPECT_EQ(overwrite, QStringList{QString::fromLatin1(c.written)}) << c.typed;
        EXPECT_EQ(Written(), QStringList{QString::fromLatin1(c.written)}) << c.typed;
        QByteArray out;
        // An outside program reads the file, so the check covers its real contents and not just
        // its name. It would also notice if the "old" text were still there.
        ASSERT_TRUE(test::RunOracle(QStringLiteral("identify-im6.q16"),
                                    {QStringLiteral("-format"), QStringLiteral("%m %[type]"),
                                     Out() + u'/' + QString::fromLatin1(c.written)},
                                    "imagemagick", &out));
        EXPECT_EQ(out.trimmed(), QByteArray(c.format) + " Bilevel") << c.typed;
    }
    EXPECT_TRUE(asked.contains(QStringLiteral("fmMaskColor"))) << asked.join(u' ').toStdString();
}

// glint-shot opens a collection, selects all, turns it grey and saves it, converts it and saves it
// under another name.
TEST_F(LibraryBatch, GlintShotSavesTheLibraryAfterGrayscaleAndConvert)
{
    const QString converted = dir_.filePath(QStringLiteral("converted.icc"));
    // The New Image dialog starts with a size of its own, so the typed width counts.
    const QString home = dir_.filePath(QStringLiteral("home"));
    QDir().mkpath(home);
    // Size=7 selects the typed size, and the width of 64 is what the converted images are checked
    // for at the end. The file has to exist before the program starts with this home folder.
    test::WriteWholeFile(home + QStringLiteral("/config.ini"),
                         "[NewImage]\r\nSize=7\r\nSquare=1\r\nWidth=64\r\nHeight=64\r\nBPP=4\r\n");
    QProcess p;
    // The order of the actions matters: the library is saved after Grayscale and before Convert,
    // so lib.icc gets the grey pictures, while the converted items go to the other name through
    // Save As.
    p.start(QStringLiteral(GLINT_BINARY_DIR "/tools/glint-shot"),
            {QStringLiteral("-o"), qEnvironmentVariable("GLINT_SHOTS_OUT", dir_.filePath(QStringLiteral("shots"))),
             QStringLiteral("--home"), home, Path("lib.icc"), QStringLiteral("--set"),
             QStringLiteral("fileNameEdit=") + converted, QStringLiteral("--accept"), QStringLiteral("--action"),
             QStringLiteral("aEditSelectAll"), QStringLiteral("--action"), QStringLiteral("mnEffectsGrayscale"),
             QStringLiteral("--action"), QStringLiteral("aFileSave"), QStringLiteral("--action"),
             QStringLiteral("aLibConvert"), QStringLiteral("--action"), QStringLiteral("aFileSaveAs")});
    ASSERT_TRUE(p.waitForFinished(test::kChildRunHangMs));
    const QByteArray log = p.readAllStandardError();
    ASSERT_EQ(p.exitCode(), 0) << log.toStdString();
    ASSERT_TRUE(QFile::exists(converted))
        << log.toStdString() << QDir(dir_.filePath(QStringLiteral("shots"))).entryList().join(u' ').toStdString();

    TIconList grey;
    TLibrarySources sources;
    // Both files are read back from disk in this process, so the checks see what the other program
    // really saved.
    OpenIconCollection(Path("lib.icc"), grey, sources);
    ASSERT_EQ(grey.Count(), 3);
    TBitmap picture;
    // Item 2 was pure blue, which reads as 0xFF0000. Left unchanged, its low byte 0x00 would
    // differ from its high byte 0xFF.
    grey.GetIcon(2)->Images()[0]->Render(nullptr, &picture, ColorNone, nullptr);
    const TColor c = ReadColor(picture, 3, 3);
    EXPECT_TRUE((c & 0xFF) == ((c >> 16) & 0xFF) && c != 0xFF0000) << std::hex << c;

    TIconList bigger;
    OpenIconCollection(converted, bigger, sources);
    ASSERT_EQ(bigger.Count(), 3);
    // The new image is the last of each item, whether the item began with two images like red or
    // one like the others.
    for (int k = 0; k < 3; ++k) {
        const TIconImageList& images = bigger.GetIcon(k)->Images();
        EXPECT_EQ(images[images.Count() - 1]->GetWidth(), 64) << k;
    }
}

// Effects > Round Corners on a library offers the radius the user last confirmed there, also after
// a cancelled run; the first run proposes the default for the sample (the items' 32 x 32 images).
TEST_F(LibraryBatch, RoundCornersOffersTheRadiusLastConfirmed)
{
    TLibraryWindow* lib = Open("lib.icc");
    ASSERT_TRUE(lib);
    SelectOnly(*lib, {1, 2});
    struct Run {
        int shown, set; // set: -1 leaves the radius shown
        bool ok;
    };
    // The first run is offered 5 and confirms 9. The second is offered 9, types 3 and cancels, so
    // 3 must be forgotten. The third is offered 9 again and accepts it as it stands.
    const Run runs[] = {{5, 9, true}, {9, 3, false}, {9, -1, true}};
    int step = 0;
    for (const Run& r : runs) {
        SCOPED_TRACE(step++);
        // Stays -1 when no dialog came up or it had no radius field, which no expected value
        // matches.
        int shown = -1;
        lib->DialogRunner = [&](QDialog& d) {
            auto* radius = d.findChild<QSpinBox*>(QStringLiteral("edRadius"));
            shown = radius ? radius->value() : -1;
            if (radius && r.set >= 0)
                radius->setValue(r.set);
            return int(r.ok ? QDialog::Accepted : QDialog::Rejected);
        };
        Trigger("mnEffectsRoundCorners");
        EXPECT_EQ(shown, r.shown);
    }
    // The last runner refers to variables of the finished loop, so it is removed before another
    // dialog could call it.
    lib->DialogRunner = {};
    lib->SetModified(false);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

} // namespace
} // namespace glint
