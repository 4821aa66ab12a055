// The editor windows as the main window reaches them: File > New with its New Image question,
// the text tool, the local toolbar, the canvas's popup, the tab strip's popup, the colours handed
// from editor to editor and the paste command's enabling.
#include "editors/iconeditor.h"
#include "editors/iconeditor_parts.h"
#include "editors/model/iconeditor_document.h"
#include "editors/iconeditor_files.h"
#include "editors/EditorHarness.h"
#include "canvas/addtext_dialog.h"
#include "canvas/pixelcanvas_widget.h"
#include "iconformats/icon.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/aniproject.h"
#include "iconformats/iconimage.h"
#include "platform/inifile.h"
#include "platform/bitmap.h"
#include "widgets/errorlist_dialog.h"
#include "shell/mainwindow.h"
#include "shell/mainwindow_open.h"
#include "appbase/commondialogs.h"
#include "support/MainModule.h"
#include "dialogs/iconfiledialogs.h"
#include "appbase/radiogroup.h"
#include "appbase/model/settings.h"
#include "appbase/imagebutton.h"
#include "dialogs/newimage_dialogs.h"
#include "dialogs/printoptions_dialog.h"
#include "ui_fmAddText.h"
#include "support/ProgramSettings.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace glint {

namespace {

// The main window with the editors as its document makers, in a fresh per-user folder.
struct MainWindow {
    // Members are built in the order declared: home must come before main, which takes its
    // services, and it is destroyed after main.
    test::EditorsHome home;
    TMainWindow main{home.services, test::AppSettings()};
    MainWindow()
    {
        // Set before show, so that a welcome window would be answered at once and not wait for a
        // user.
        main.WelcomeRunner = [](QDialog&) { return int(QDialog::Rejected); };
        main.resize(1000, 700);
        main.show();
        test::AppSettings().Confirm.ConfirmPackedIcons = false;
    }
    // Runs a command by its action name as a menu would. The idle update comes first because it
    // refreshes which actions are enabled, and QAction::trigger does nothing on a disabled action.
    // The events are then processed so the effects are there when it returns. A missing name fails
    // the test but only leaves this function.
    void Trigger(const char* name)
    {
        main.UpdateUIOnIdle();
        QAction* action = main.Action(QLatin1String(name));
        ASSERT_TRUE(action) << name;
        action->trigger();
        QCoreApplication::processEvents();
    }
    // Gives null when no document is active or when the active one is not an icon editor, so tests
    // check it before use.
    TIconEditorWindow* Editor() { return dynamic_cast<TIconEditorWindow*>(main.ActiveChild.data()); }
    // A new document without the question: 32 x 32 at the depth given.
    TIconEditorWindow* NewEditor(const char* action, int bits)
    {
        // The settings are shared by the whole program and stay changed after this call, so a
        // later File > New in the same test asks nothing either.
        test::AppSettings().Images.ChooseInitalImageFormat = false;
        test::AppSettings().Images.NewIconBPP = bits;
        Trigger(action);
        return Editor();
    }
};

// Answers the New Image window: a preset side (0 16 ... 6 256), a depth (0 1-bit ... 4 32-bit),
// "Packed" and "Do not prompt"; what the window showed is kept.
struct NewImageAnswer {
    // The numbers are positions in the window's radio groups, not sides or depths: size 3 picks 48
    // x 48 and depth 2 picks 8 bits.
    int size = 0, depth = 3;
    bool pack = false, noPrompt = false, accept = true;
    int asked = 0;
    QString caption;
    // The first two start at the opposite of what the test expects, so a runner that was never
    // called cannot pass for a right answer.
    bool futureShown = false, futureTicked = true, packEnabled = false;
    TDialogRunner Runner()
    {
        // The runner holds a pointer to this object, which must outlive it. Fields changed after
        // Runner() was called count for the next question, so one runner can cancel first and
        // accept later.
        return [this](QDialog& d) {
            // The cast is unchecked: this runner may only be installed where the New Image window
            // is the dialog that comes up.
            auto& form = static_cast<TNewImageDialog&>(d);
            ++asked;
            caption = form.windowTitle();
            // isHidden asks whether the box itself was hidden. isVisible would be false for any
            // box here, because the runner never shows the window.
            futureShown = !form.cbFuture->isHidden();
            futureTicked = form.cbFuture->isChecked();
            packEnabled = form.cbPack->isEnabled();
            if (!accept) {
                // done() stores the result as a real button press would, and that same value is
                // returned to the caller.
                form.done(QDialog::Rejected);
                return form.result();
            }
            form.pc->setCurrentWidget(form.tsWin);
            form.rgSize->SetItemIndex(size);
            form.rgColors->SetItemIndex(depth);
            form.cbPack->setChecked(pack);
            form.cbFuture->setChecked(noPrompt);
            form.done(QDialog::Accepted);
            return form.result();
        };
    }
};

// The colour of a pixel of a 24-bit image, 0x00RRGGBB.
uint32_t Rgb24(const TBitmap& image, int x, int y)
{
    // A pixel takes three bytes in the order blue, green, red. The bytes 00 00 FF give 0xFF0000,
    // red.
    const uint8_t* p = image.ScanLine(y) + 3 * x;
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

void SetRgb24(TBitmap& image, int x, int y, uint32_t rgb)
{
    // The reverse of Rgb24, lowest byte first. It writes straight into the bitmap, so the canvas
    // records no undo step for it.
    uint8_t* p = image.ScanLine(y) + 3 * x;
    p[0] = uint8_t(rgb);
    p[1] = uint8_t(rgb >> 8);
    p[2] = uint8_t(rgb >> 16);
}

// True when each mask bit is set, which means a fully transparent image. The mask has one bit a
// pixel with the leftmost in the highest bit: x = 10 is byte 1, bit 0x80 >> 2 = 0x20. A mask
// without pixels also gives true.
bool AllMasked(const TBitmap& mask)
{
    for (int y = 0; y < mask.Height(); ++y)
        for (int x = 0; x < mask.Width(); ++x)
            if (!(mask.ScanLine(y)[x / 8] & (0x80 >> (x % 8))))
                return false;
    return true;
}

// A right click as the platform delivers it: the press, the context menu request, the release.
void RightClick(QWidget* widget, QPoint at)
{
    QTest::mousePress(widget, Qt::RightButton, {}, at);
    // Sending a mouse press through QTest does not make a context menu request, so the event is
    // built here. It needs the position twice, in the widget and on the screen.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &menu);
    QTest::mouseRelease(widget, Qt::RightButton, {}, at);
}

// A library whose items an editor edits: the file it was saved as, or only its caption.
class PrintedLibrary : public TEditorLibraryLink {
public:
    TIconLibrary library;
    QString file;
    // Returns the library's own list by reference, so the editor works on the items themselves and
    // the library must outlive it.
    TIconList& LibraryItems() override { return library.Icons; }
    QString LibraryFileName() const override { return file; }
    QString LibraryCaption() const override { return QStringLiteral("Library 1"); }
    void ItemWrittenBack() override {}
    TDocumentWindow* LibraryWindow() override { return nullptr; }
};

// File > Print from an editor that holds a library item titles the page with the library's file
// name (its caption while unsaved) and the item's name.
TEST(EditorWindow, PrintingALibraryItemNamesTheLibraryAndTheItem)
{
    MainWindow m;
    PrintedLibrary lib;
    // Two items, of which the second is opened, so a title built from the first item would be
    // noticed.
    for (const char* name : {"first", "second"}) {
        auto icon = std::make_unique<TIcon>();
        TBitmap colour(16, 16, pf24bit);
        // No mask is passed; the null stands in its place.
        icon->Images().AddBitmap(colour, nullptr, 0);
        lib.library.Icons.AddIcon(QString::fromLatin1(name), std::move(icon));
    }
    // The first case expects the bare file name without its folder; the second has an empty file
    // name and expects the caption instead.
    for (const auto& [file, expected] : {std::pair{QStringLiteral("/lib/dir/tools.icl"), QStringLiteral("tools.icl - second")},
                                         std::pair{QString(), QStringLiteral("Library 1 - second")}}) {
        lib.file = file;
        // ForKind gives a maker and the second pair of brackets calls it. The new window is a raw
        // pointer that this test deletes at the end of the round.
        auto* editor = static_cast<TIconEditorWindow*>(m.home.services.Makers.ForKind(TDocumentKind::Icon)());
        editor->Files().OpenFromLibrary(&lib, 1);
        editor->ShowAndActivate();
        QString title;
        int asked = 0;
        // The runner notes the title of the print options window and rejects whatever dialog
        // comes, so nothing is printed.
        m.main.DialogRunner = [&](QDialog& d) {
            if (auto* options = dynamic_cast<TPrintOptionsDialog*>(&d)) {
                ++asked;
                title = options->Texts.FileName;
            }
            return int(QDialog::Rejected);
        };
        m.Trigger("aFilePrint");
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(title, expected);
        // The runner refers to title and asked, which end with this round, so it is removed before
        // they go.
        m.main.DialogRunner = {};
        // Deleted here so that no editor still points at lib, which is destroyed before the main
        // window.
        delete editor;
    }
}

// File > Export > Current Image starts on the type the user chose the time before.
TEST(EditorWindow, ExportCurrentImageStartsOnTheLastTypeChosen)
{
    MainWindow m;
    // Remembering the chosen type is a setting, and it is switched on for this test.
    test::AppSettings().Images.StoreSaveFileExt = true;
    ASSERT_NE(m.NewEditor("aFileNewIcon", 32), nullptr);
    QTemporaryDir dir;
    QStringList shown;
    QString chooseFilter;
    QString saveTo;
    // The runner reads chooseFilter and saveTo by reference, so each export sets them just before
    // its command.
    test::MainModule()->SaveIconDialog->Runner = [&](QDialog& d) {
        auto& dialog = static_cast<QFileDialog&>(d);
        // Noted before a filter is selected below; afterwards it would be the test's own choice
        // and not the type the dialog started on.
        shown << static_cast<TFileDialogBase&>(d).SelectedExt();
        for (const QString& f : dialog.nameFilters())
            if (f.contains(chooseFilter))
                dialog.selectNameFilter(f);
        dialog.selectFile(saveTo);
        return int(QDialog::Accepted);
    };
    chooseFilter = QStringLiteral("*.png");
    saveTo = dir.filePath(QStringLiteral("first.png"));
    m.Trigger("mnExportImage");
    EXPECT_TRUE(QFileInfo::exists(saveTo));
    chooseFilter = QStringLiteral("*.png");
    saveTo = dir.filePath(QStringLiteral("second.png"));
    m.Trigger("mnExportImage");
    // Asserted, not expected, because shown[1] below would be out of range otherwise. The start
    // type of the first export is not checked.
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[1], QStringLiteral("png"));
    // The dialog belongs to the shared module, while the runner refers to locals of this test, so
    // it is taken out before they end.
    test::MainModule()->SaveIconDialog->Runner = {};
}

// The saves share the dialog with the exports: a Save As of the icon on ICO and the save of a new
// cursor on CUR in between leave the next export, from either kind of editor, on the export's PNG.
TEST(EditorWindow, SavesBetweenExportsDoNotMoveTheExportsType)
{
    MainWindow m;
    test::AppSettings().Images.StoreSaveFileExt = true;
    ASSERT_NE(m.NewEditor("aFileNewIcon", 32), nullptr);
    QTemporaryDir dir;
    QStringList shown;
    QString chooseFilter, saveTo;
    test::MainModule()->SaveIconDialog->Runner = [&](QDialog& d) {
        auto& dialog = static_cast<QFileDialog&>(d);
        shown << static_cast<TFileDialogBase&>(d).SelectedExt();
        for (const QString& f : dialog.nameFilters())
            if (f.contains(chooseFilter))
                dialog.selectNameFilter(f);
        dialog.selectFile(saveTo);
        return int(QDialog::Accepted);
    };
    // Sets what the runner will choose and then runs the command. The file is named without its
    // extension: "first" saved with the png filter must come out as first.png, which is checked at
    // the end.
    const auto step = [&](const char* action, const char* ext, const char* file) {
        chooseFilter = QStringLiteral("*.") + QLatin1String(ext);
        saveTo = dir.filePath(QLatin1String(file));
        m.Trigger(action);
    };
    step("mnExportImage", "png", "first");
    step("aFileSaveAs", "ico", "icon");
    step("mnExportImage", "png", "second");
    // The new cursor editor becomes the active document, so the steps after this line act on it
    // and not on the icon.
    ASSERT_NE(m.NewEditor("aFileNewCursor", 32), nullptr);
    step("aFileSaveAs", "cur", "pointer");
    step("mnExportImage", "png", "third");
    test::MainModule()->SaveIconDialog->Runner = {};

    // One entry per step, in order: export, icon save, export, cursor save, export. The count is
    // asserted before the entries are indexed.
    ASSERT_EQ(shown.size(), 5) << shown.join(u' ').toStdString();
    EXPECT_EQ(shown[1], QStringLiteral("ico")) << "the save starts on its own remembered type";
    EXPECT_EQ(shown[2], QStringLiteral("png")) << "after the icon's Save As";
    EXPECT_EQ(shown[3], QStringLiteral("cur"));
    EXPECT_EQ(shown[4], QStringLiteral("png")) << "from the cursor editor after its save";
    for (const char* file : {"first.png", "icon.ico", "second.png", "pointer.cur", "third.png"})
        EXPECT_TRUE(QFileInfo::exists(dir.filePath(QLatin1String(file)))) << file;
    QFile third(dir.filePath(QStringLiteral("third.png")));
    ASSERT_TRUE(third.open(QIODevice::ReadOnly));
    // The first eight bytes are the PNG signature, so the content was written as PNG and not just
    // the name. The length is given so that the comparison covers exactly those bytes.
    EXPECT_EQ(third.read(8), QByteArray("\x89PNG\r\n\x1a\n", 8));
}

} // namespace

TEST(EditorWindow, FileNewAsksForTheFirstImageOfEachKind)
{
    struct Row {
        const char* action;
        TDocumentKind kind;
        const char* caption;    // of the question
        const char* document;   // the new document's caption
        bool packable;
    };
    const Row rows[] = {
        {"aFileNewIcon", TDocumentKind::Icon, "New Icon", "New Icon 1", true},
        {"aFileNewCursor", TDocumentKind::Cursor, "New Cursor", "New Cursor 1", false},
        {"aFileNewAni", TDocumentKind::Animation, "New Cursor", "New Animation 1", false},
    };
    // Each row gets a main window and a home of its own, so a document made for one kind cannot
    // affect the next.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.action);
        MainWindow w;
        NewImageAnswer answer;
        answer.size = 0; // 16 x 16
        answer.depth = 2; // 8 bits
        // Packed is ticked for each kind, even where the box is disabled. Only the icon may end up
        // packed, which the check of image.Packed shows.
        answer.pack = true;
        w.main.DialogRunner = answer.Runner();
        w.Trigger(row.action);
        EXPECT_EQ(answer.asked, 1);
        EXPECT_EQ(answer.caption, QLatin1String(row.caption));
        EXPECT_TRUE(answer.futureShown);
        EXPECT_FALSE(answer.futureTicked);
        EXPECT_EQ(answer.packEnabled, row.packable);
        TIconEditorWindow* editor = w.Editor();
        // Asserted because the checks below go through this pointer, which is null when the
        // command made no editor.
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->Kind(), row.kind);
        EXPECT_EQ(editor->Caption(), QLatin1String(row.document));
        ASSERT_EQ(editor->Icon().Images().Count(), 1);
        const TIconImage& image = *editor->Icon().Images().Get(0);
        EXPECT_EQ(image.GetWidth(), 16);
        EXPECT_EQ(image.GetBitsPerPixel(), 8);
        EXPECT_EQ(image.Packed, row.packable);
        const TPixelCanvas& box = editor->Canvas().Box();
        ASSERT_TRUE(box.CurrentImage());
        // A new image is transparent all over and starts with the standard 256 colours.
        EXPECT_TRUE(AllMasked(*box.Mask()));
        // The spans only point at the tables and own nothing; they are good while the bitmap stays
        // unchanged.
        const std::span<const uint32_t> table = box.CurrentImage()->ColorTable();
        const std::span<const uint32_t> standard = DefaultColorTable(pf8bit);
        // With both ends given, std::equal also compares the lengths, so a shorter table with the
        // right first colours fails.
        EXPECT_TRUE(std::equal(table.begin(), table.end(), standard.begin(), standard.end()));
        // New editors start with the selector, and the main window checks its command.
        EXPECT_EQ(box.Mode(), tmSelector);
        // A command's check mark is brought up to date by the idle update, so it is run before the
        // mark is read.
        w.main.UpdateUIOnIdle();
        EXPECT_TRUE(w.main.Action(QStringLiteral("aToolSelector"))->isChecked());
        // The answer left "Do not prompt" unticked, so the question must still be switched on.
        EXPECT_TRUE(test::AppSettings().Images.ChooseInitalImageFormat);
    }
}

TEST(EditorWindow, FileNewCancelledMakesNothing_DoNotPromptEndsTheQuestion)
{
    MainWindow w;
    NewImageAnswer answer;
    // The first round cancels. The same runner serves the second round, because it reads these
    // fields at the time of each question.
    answer.accept = false;
    w.main.DialogRunner = answer.Runner();
    w.Trigger("aFileNewIcon");
    EXPECT_EQ(answer.asked, 1);
    EXPECT_EQ(w.main.GetDocumentCount(), 0);
    EXPECT_TRUE(test::AppSettings().Images.ChooseInitalImageFormat);

    answer.accept = true;
    answer.noPrompt = true;
    // Depth 4 is the 32-bit choice. Only the width of 48 is checked afterwards.
    answer.size = 3; // 48 x 48
    answer.depth = 4;
    w.Trigger("aFileNewIcon");
    EXPECT_FALSE(test::AppSettings().Images.ChooseInitalImageFormat);
    ASSERT_TRUE(w.Editor());
    EXPECT_EQ(w.Editor()->Icon().Images().Get(0)->GetWidth(), 48);

    // From now on the settings decide; stored zeros stand for 32 x 32 at 24 bits.
    test::AppSettings().Images.NewIconW = test::AppSettings().Images.NewIconH = test::AppSettings().Images.NewIconBPP = 0;
    w.Trigger("aFileNewIcon");
    // Still 2, one cancelled question and one accepted: the third command asked nothing.
    EXPECT_EQ(answer.asked, 2);
    ASSERT_EQ(w.main.GetDocumentCount(), 2);
    const TIconImage& image = *w.Editor()->Icon().Images().Get(0);
    EXPECT_EQ(image.GetWidth(), 32);
    EXPECT_EQ(image.GetHeight(), 32);
    EXPECT_EQ(image.GetBitsPerPixel(), 24);
    // The cancelled command used up no number, so the second icon made is number 2.
    EXPECT_EQ(w.Editor()->Caption(), QStringLiteral("New Icon 2"));
    EXPECT_TRUE(AllMasked(*w.Editor()->Canvas().Box().Mask()));
}

TEST(EditorWindow, NewImageWithoutQuestionTakesThePaletteOfItsDepth)
{
    QTemporaryDir dir;
    // A palette file of 256 reds, as JASC-PAL.
    const QString pal = dir.filePath(QStringLiteral("reds.pal"));
    {
        QFile file(pal);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray text = "JASC-PAL\r\n0100\r\n256\r\n";
        // Entry i is the colour (i, 0, 0), so the position of an entry can be told from its red
        // value.
        for (int i = 0; i < 256; ++i)
            text += QByteArray::number(i) + " 0 0\r\n";
        file.write(text);
    }
    struct Row {
        int bits;
        bool withFile;
        std::vector<uint32_t> firstEntries; // colour-table order: 0x00RRGGBB
        int count;
    };
    // The 1-bit and 4-bit rows have the palette file set and still expect standard colours. Only
    // at 8 bits does the file count, and without a file that depth starts with the standard 256
    // colours.
    const Row rows[] = {
        {1, true, {0x000000, 0xFFFFFF}, 2},
        {4, true, {0x000000, 0x800000, 0x008000, 0x808000}, 16},
        {8, false, {0x000000, 0x800000, 0x008000, 0x808000}, 256},
        {8, true, {0x000000, 0x010000, 0x020000, 0xFF0000}, 256},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.bits) + (row.withFile ? " with file" : ""));
        MainWindow w;
        // Set before the editor is made, because the palette is taken when the new image is
        // created.
        test::AppSettings().Images.NewIconPal = row.withFile ? pal : QString();
        TIconEditorWindow* editor = w.NewEditor("aFileNewIcon", row.bits);
        ASSERT_TRUE(editor);
        const TBitmap* image = editor->Canvas().Box().CurrentImage();
        ASSERT_TRUE(image);
        ASSERT_EQ(image->PaletteSize(), row.count);
        const std::span<const uint32_t> table = image->ColorTable();
        // Stops before the last expected entry, which is checked apart below. The mask drops the
        // top byte, which is not part of the colour.
        for (size_t i = 0; i + 1 < row.firstEntries.size(); ++i)
            EXPECT_EQ(table[i] & 0xFFFFFF, row.firstEntries[i]) << i;
        // For 8 bits with the file the last expected colour, 0xFF0000, belongs to entry 255. In
        // the other rows it simply follows the ones before: four colours listed means entry 3.
        const int last = row.bits == 8 && row.withFile ? 255 : int(row.firstEntries.size()) - 1;
        EXPECT_EQ(table[size_t(last)] & 0xFFFFFF, row.firstEntries.back());
    }
}

TEST(EditorWindow, TextCommandAndButtonPlaceTheTextAsASelection)
{
    for (bool byButton : {false, true}) {
        SCOPED_TRACE(byButton ? "button" : "command");
        MainWindow w;
        TIconEditorWindow* editor = w.NewEditor("aFileNewIcon", 24);
        ASSERT_TRUE(editor);
        TPixelCanvas& box = editor->Canvas().Box();
        // Starts from the pencil so that the change to the selector further down is a real change.
        box.SetMode(tmPencil);
        // TColor keeps red in its lowest byte, so 0x0000FF is red here, while Rgb24 gives the same
        // colour as 0xFF0000.
        editor->CanvasView()->SetColors(0x0000FF, clWhite, 255, 255); // red on white
        int asked = 0;
        // The text window is asked for through the editor's own runner, not the main window's. A
        // dialog of another type is rejected and not counted.
        editor->DialogRunner = [&](QDialog& d) {
            auto* form = dynamic_cast<TAddTextDialog*>(&d);
            if (!form)
                return int(QDialog::Rejected);
            ++asked;
            form->ui->edText1->setText(QStringLiteral("W"));
            form->ui->cbAllowColorSelect->setChecked(false);
            return int(QDialog::Accepted);
        };
        if (byButton) {
            // The tool buttons are addressed by position: 7 is the text tool, and 4 is the pencil
            // in the next test.
            TImageButton* button = editor->ToolPanel().ToolButtons[7];
            ASSERT_TRUE(button);
            QTest::mouseClick(button, Qt::LeftButton);
        } else {
            w.Trigger("aToolText");
        }
        EXPECT_EQ(asked, 1);
        // The text floats in the selector, then lands in colour A.
        EXPECT_EQ(box.Mode(), tmSelector);
        EXPECT_TRUE(box.Selection().FrameActive);
        // Until it is committed the text floats above the image, and the pixel count below reads
        // the image itself.
        box.Selection().CommitSelection();
        // Smoothed text: reddish pixels, strong in red and weak in green and blue.
        int red = 0;
        const TBitmap& image = *box.CurrentImage();
        for (int y = 0; y < image.Height(); ++y)
            for (int x = 0; x < image.Width(); ++x) {
                const uint32_t c = Rgb24(image, x, y);
                // Adds 1 when the three tests hold and 0 otherwise. 0xFF0000 counts; 0xFF8080, a
                // pale edge pixel, does not, since its green of 0x80 is not below 0x60.
                red += (c >> 16) > 0xA0 && (c >> 8 & 0xFF) < 0x60 && (c & 0xFF) < 0x60;
            }
        // A low bound on purpose: how many pixels of the letter are strongly red depends on the
        // font and its smoothing.
        EXPECT_GT(red, 3);
    }
}

TEST(EditorWindow, CancelledTextLeavesTheImageAndTool)
{
    MainWindow w;
    TIconEditorWindow* editor = w.NewEditor("aFileNewIcon", 24);
    ASSERT_TRUE(editor);
    TPixelCanvas& box = editor->Canvas().Box();
    // The tool to come back to. The checks after the cancelled dialog look at both the canvas mode
    // and the buttons, which could otherwise disagree.
    box.SetMode(tmPencil);
    editor->DialogRunner = [](QDialog&) { return int(QDialog::Rejected); };
    QTest::mouseClick(editor->ToolPanel().ToolButtons[7], Qt::LeftButton);
    EXPECT_EQ(box.Mode(), tmPencil);
    EXPECT_FALSE(box.Selection().FrameActive);
    EXPECT_TRUE(editor->ToolPanel().ToolButtons[4]->IsDown());
    EXPECT_FALSE(editor->ToolPanel().ToolButtons[7]->IsDown());
}

TEST(EditorWindow, LocalToolbarFollowsTheMenuAndRunsTheCommands)
{
    MainWindow w;
    TIconEditorWindow* editor = w.NewEditor("aFileNewIcon", 24);
    ASSERT_TRUE(editor);
    QWidget* bar = editor->findChild<QWidget*>(QStringLiteral("pnBar"));
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->isVisible());
    // The command is a switch: the first run hides the bar and the second shows it again.
    w.Trigger("mnDisplayLocalToolBar");
    EXPECT_FALSE(bar->isVisible());
    w.Trigger("mnDisplayLocalToolBar");
    EXPECT_TRUE(bar->isVisible());

    TPixelCanvas& box = editor->Canvas().Box();
    // The marker pixel is written past the undo list, so the undo after the flip brings back the
    // image with the marker still in it.
    SetRgb24(*box.Image(), 1, 0, 0xFF0000);
    w.main.UpdateUIOnIdle();
    // Clicks a bar button by its object name. A disabled button would swallow the click, so that
    // is asserted first, and the idle update afterwards prepares the buttons for the next click. A
    // failed assert leaves only this lambda.
    auto click = [&](const char* name) {
        auto* button = bar->findChild<TImageButton*>(QLatin1String(name));
        ASSERT_TRUE(button) << name;
        ASSERT_TRUE(button->isEnabled()) << name;
        QTest::mouseClick(button, Qt::LeftButton);
        w.main.UpdateUIOnIdle();
    };
    click("btFlipH");
    // Mirrored in a width of 32, column 1 goes to 31 - 1 = 30.
    EXPECT_EQ(Rgb24(*box.Image(), 30, 0), 0xFF0000u);
    click("btUndo");
    EXPECT_EQ(Rgb24(*box.Image(), 1, 0), 0xFF0000u);
    click("btRollD");
    // Rolling down by one moves the marker from row 0 to row 1 in the same column.
    EXPECT_EQ(Rgb24(*box.Image(), 1, 1), 0xFF0000u);
    // The transparency switches: one of the three is down, as the canvas stands.
    click("btDrawTrBlend");
    EXPECT_TRUE(box.Selection().BlendImages);
    // The pointer is used without a check; the click before has already shown that btDrawTrBlend
    // exists.
    auto down = [&](const char* name) { return bar->findChild<TImageButton*>(QLatin1String(name))->IsDown(); };
    EXPECT_TRUE(down("btDrawTrBlend"));
    click("btDrawTrOff");
    // Off clears both switches of the selection, the blending and the plain transparency, and the
    // blend button must come up again.
    EXPECT_FALSE(box.Selection().BlendImages);
    EXPECT_FALSE(box.Selection().ImageTransparency);
    EXPECT_TRUE(down("btDrawTrOff"));
    EXPECT_FALSE(down("btDrawTrBlend"));
}

TEST(EditorWindow, LocalToolbarOfEachKind)
{
    struct Row {
        const char* action;
        bool rotate, hotSpot, frameTimes;
    };
    const Row rows[] = {
        {"aFileNewIcon", true, false, false},
        {"aFileNewCursor", true, true, false},
        {"aFileNewAni", false, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.action);
        MainWindow w;
        TIconEditorWindow* editor = w.NewEditor(row.action, 24);
        ASSERT_TRUE(editor);
        QWidget* bar = editor->findChild<QWidget*>(QStringLiteral("pnBar"));
        ASSERT_TRUE(bar);
        // Compares presence, not visibility: a button that does not fit the kind must be missing
        // from the bar altogether.
        EXPECT_EQ(bar->findChild<QWidget*>(QStringLiteral("btRotateR")) != nullptr, row.rotate);
        EXPECT_EQ(bar->findChild<QWidget*>(QStringLiteral("btFlipV")) != nullptr, row.rotate);
        EXPECT_EQ(bar->findChild<QWidget*>(QStringLiteral("btHotSpot2")) != nullptr, row.hotSpot);
        EXPECT_EQ(bar->findChild<QWidget*>(QStringLiteral("lbHotSpot")) != nullptr, row.hotSpot);
        for (const char* name : {"btTime", "btTimeInc", "btTimeDec", "btPlay"})
            EXPECT_EQ(bar->findChild<QWidget*>(QLatin1String(name)) != nullptr, row.frameTimes) << name;
        if (!row.frameTimes)
            continue;
        // The frame-time buttons and the frame list's popup run the main window's commands.
        const int before = test::RatesOf(*editor).at(0);
        // Brings the buttons up to date first, since a click on a disabled one would do nothing.
        w.main.UpdateUIOnIdle();
        QTest::mouseClick(bar->findChild<TImageButton*>(QStringLiteral("btTimeInc")), Qt::LeftButton);
        EXPECT_EQ(test::RatesOf(*editor).at(0), before + 1);
        QStringList popup;
        // The popup's actions are told apart by object name, which matches the main window's
        // command names.
        for (const QAction* item : editor->List().pmList->actions())
            popup << item->objectName();
        for (const char* name : {"aAniTime", "aAniTimeInc", "aAniTimeDec"})
            EXPECT_TRUE(popup.contains(QLatin1String(name))) << name;
        for (QAction* item : editor->List().pmList->actions())
            if (item->objectName() == QLatin1String("aAniTimeDec"))
                item->trigger();
        // One step up with the button and one step down from the popup must cancel out.
        EXPECT_EQ(test::RatesOf(*editor).at(0), before);
    }
}

TEST(EditorWindow, CanvasPopupInTheSelectorOnly)
{
    MainWindow w;
    TIconEditorWindow* editor = w.NewEditor("aFileNewIcon", 24);
    ASSERT_TRUE(editor);
    TPixelCanvas& box = editor->Canvas().Box();
    // Enlarges the cells before CellCentre is asked for positions.
    box.Viewport().SetScale(8);
    QWidget* view = editor->Canvas().viewport();
    // The marker for the rotation below, at column 1 of the top row.
    SetRgb24(*box.Image(), 1, 0, 0xFF0000);
    ASSERT_TRUE(editor->LocalToolbar().pmBox);
    ASSERT_EQ(box.Mode(), tmSelector);
    RightClick(view, test::CellCentre(box, 5, 5));
    ASSERT_TRUE(editor->LocalToolbar().pmBox->isVisible());
    // Without a selection Cut and Copy are off; the rest is on.
    const QList<QAction*> items = editor->LocalToolbar().pmBox->actions();
    // Guards the fixed positions read below.
    ASSERT_GE(items.size(), 8);
    EXPECT_EQ(items[0]->objectName(), QStringLiteral("aEditCut"));
    EXPECT_FALSE(items[0]->isEnabled());
    EXPECT_FALSE(items[1]->isEnabled());
    EXPECT_TRUE(items[3]->isEnabled());
    QMenu* rotate = editor->LocalToolbar().pmBox->findChild<QMenu*>(QStringLiteral("pmBoxRotate"));
    ASSERT_TRUE(rotate);
    QStringList names;
    for (const QAction* a : rotate->actions())
        names << a->objectName();
    EXPECT_EQ(names, QStringList({QStringLiteral("aRotate90"), QStringLiteral("aRotate270"), QStringLiteral("aRotate180")}));
    // Closed by hand, so that the check after the pencil's right click tells whether the popup was
    // opened anew.
    editor->LocalToolbar().pmBox->close();
    // Rotate right: the pixel at (1, 0) of 32 x 32 goes to (31, 1).
    rotate->actions().at(0)->trigger();
    EXPECT_EQ(Rgb24(*box.Image(), 31, 1), 0xFF0000u);

    // Another tool paints with the right button instead.
    box.SetMode(tmPencil);
    // Pure green is the same number in TColor's order and in Rgb24's, so the check below can use
    // it unchanged.
    editor->CanvasView()->SetColors(clBlack, 0x00FF00, 255, 255); // B green
    RightClick(view, test::CellCentre(box, 5, 5));
    EXPECT_FALSE(editor->LocalToolbar().pmBox->isVisible());
    EXPECT_EQ(Rgb24(*box.Image(), 5, 5), 0x00FF00u);
}

// The animation editor's pop-up has items of its own for the Edit commands: they take caption
// and key from the main window's records of those commands, and leave out their hints.
TEST(EditorWindow, AnimationPopupItemsCarryTheRecordsCaptionsAndKeys)
{
    MainWindow w;
    TIconEditorWindow* editor = w.NewEditor("aFileNewAni", 32);
    ASSERT_TRUE(editor);
    QMenu* popup = editor->LocalToolbar().pmBox;
    ASSERT_TRUE(popup);
    const struct {
        const char* Item;
        const char* Record;
        const char* Caption;
        const char* Key;
    } rows[] = {{"pmBoxCut", "aEditCut", "Cu&t", "Ctrl+X"},
                {"pmBoxCopy", "aEditCopy", "&Copy", "Ctrl+C"},
                {"pmBoxPaste", "aEditPaste", "&Paste", "Ctrl+V"},
                {"pmBoxSelectAll", "aEditSelectAll", "Select &All", "Ctrl+A"}};
    // A copy of the records kept in a local, so the iterator found in the loop stays valid while
    // it is used.
    const std::vector<TActionDef> records = w.main.CommandTexts();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Item);
        const QAction* item = popup->findChild<QAction*>(QLatin1String(row.Item));
        ASSERT_TRUE(item);
        // findChild searches at any depth, so this makes sure that the item sits in the popup
        // itself.
        EXPECT_TRUE(popup->actions().contains(item));
        const auto record = std::find_if(records.begin(), records.end(),
                                         [&](const TActionDef& def) { return QLatin1String(def.Name) == QLatin1String(row.Record); });
        ASSERT_NE(record, records.end());
        EXPECT_EQ(item->text(), QString::fromUtf16(record->Caption));
        EXPECT_EQ(item->shortcut(), QKeySequence(QLatin1String(record->Shortcut), QKeySequence::PortableText));
        // Checked against the record and then against fixed text, so a change that hits the record
        // and the item alike is still noticed.
        EXPECT_EQ(item->text(), QLatin1String(row.Caption));
        EXPECT_EQ(item->shortcut().toString(QKeySequence::PortableText), QLatin1String(row.Key));
        EXPECT_TRUE(item->statusTip().isEmpty());
        // The main window's own action has the same key. With the widget context the popup shows
        // the key without competing for it, as Qt runs neither of two actions whose shortcuts
        // clash.
        EXPECT_EQ(item->shortcutContext(), Qt::WidgetShortcut);
    }
}

TEST(EditorWindow, TabStripPopupOffersTheNewCommands)
{
    MainWindow w;
    ASSERT_TRUE(w.NewEditor("aFileNewIcon", 24));
    auto* tabs = w.main.findChild<QTabBar*>(QStringLiteral("pc"));
    ASSERT_TRUE(tabs);
    QMenu* pmpc = w.main.findChild<QMenu*>(QStringLiteral("pmpc"));
    ASSERT_TRUE(pmpc);
    // The click falls on the first tab, which exists because a document was opened above.
    RightClick(tabs, tabs->tabRect(0).center());
    EXPECT_TRUE(pmpc->isVisible());
    QStringList names;
    for (const QAction* a : pmpc->actions())
        names << a->objectName();
    EXPECT_EQ(names.value(0), QStringLiteral("aFileNewIcon"));
    EXPECT_TRUE(names.contains(QStringLiteral("aFileNewAni")));
    // Closed before its first item is triggered, so no popup stays open while the new document is
    // made.
    pmpc->close();
    // Keeps the question away, so that triggering the item leads straight to the second document.
    test::AppSettings().Images.ChooseInitalImageFormat = false;
    pmpc->actions().at(0)->trigger();
    EXPECT_EQ(w.main.GetDocumentCount(), 2);
}

TEST(EditorWindow, ColoursGoWithTheUserFromEditorToEditor)
{
    MainWindow w;
    TIconEditorWindow* first = w.NewEditor("aFileNewIcon", 32);
    TIconEditorWindow* second = w.NewEditor("aFileNewCursor", 32);
    ASSERT_TRUE(first && second);
    // Four different values, set in the active second editor, so a mix-up of the two colours or
    // the two opacities would show.
    second->CanvasView()->SetColors(0x123456, 0x654321, 200, 100);
    w.main.SelectNextTab(); // back to the icon
    // With two documents, the next tab after the last is the first again. The assert makes sure
    // that the icon editor really is active.
    ASSERT_EQ(w.Editor(), first);
    const TPixelCanvas& box = first->Canvas().Box();
    EXPECT_EQ(box.ColorA(), TColor(0x123456));
    EXPECT_EQ(box.ColorB(), TColor(0x654321));
    EXPECT_EQ(box.AlphaA(), 200);
    EXPECT_EQ(box.AlphaB(), 100);
    // The colour button shows colour A at its partial opacity.
    EXPECT_EQ(first->ToolPanel().ColorButton(true)->GlyphColor() & 0xFF000000u, 200u << 24);
}

TEST(EditorWindow, PasteIsOfferedForPicturesOnly)
{
    MainWindow w;
    ASSERT_TRUE(w.NewEditor("aFileNewIcon", 24));
    QAction* paste = w.main.Action(QStringLiteral("aEditPaste"));
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->setText(QStringLiteral("just text"));
    // The command's state follows the clipboard at the idle update, so each change of the
    // clipboard below is followed by one.
    w.main.UpdateUIOnIdle();
    EXPECT_FALSE(paste->isEnabled());
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    clipboard->setImage(picture);
    w.main.UpdateUIOnIdle();
    EXPECT_TRUE(paste->isEnabled());
    // SVG is offered as raw data under its MIME type, with no ready image beside it. The clipboard
    // takes ownership of the object, so it is not deleted here.
    auto* svg = new QMimeData;
    svg->setData(QStringLiteral("image/svg+xml"), "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'/>");
    clipboard->setMimeData(svg);
    w.main.UpdateUIOnIdle();
    EXPECT_TRUE(paste->isEnabled());
    clipboard->clear();
    w.main.UpdateUIOnIdle();
    EXPECT_FALSE(paste->isEnabled());
}

// The New Image window on its first showing, as File > New opens it: centred on the main window.
TEST(EditorWindow, NewImageWindowOpensCentredOnTheMainWindow)
{
    MainWindow w;
    // Drops the kept window, so the command has to build and place a new one as on its first use.
    FreeNewImageForm(w.main.KeptWindows());
    // Moved and sized away from the defaults: the client area runs from (60, 40) to (759, 539), so
    // its centre is at (409, 289).
    w.main.setGeometry(60, 40, 700, 500);
    QCoreApplication::processEvents();
    QRect shown;
    w.main.DialogRunner = [&](QDialog& d) {
        // The runner replaces the modal run, so it has to show the window itself. The frame is
        // read after the events are processed, when the window has its final place and size.
        d.show();
        QCoreApplication::processEvents();
        shown = d.frameGeometry();
        d.hide();
        return int(QDialog::Rejected);
    };
    test::AppSettings().Images.ChooseInitalImageFormat = true;
    w.Trigger("aFileNewIcon");
    // Also catches a runner that was never called, as the rectangle would still be empty.
    ASSERT_FALSE(shown.isEmpty());
    const QPoint offset = shown.center() - w.main.frameGeometry().center();
    // The two distances are added; a sum up to 2 allows for the rounding of odd widths and
    // heights.
    EXPECT_LE(offset.manhattanLength(), 2) << shown.x() << "," << shown.y() << " " << shown.width() << "x"
                                           << shown.height();
}

// The text tool's window on the first text of the run, as the tool opens it: centred on the main
// window at the size its contents give it.
TEST(EditorWindow, TextWindowOpensCentredOnTheMainWindow)
{
    // The window is kept for the run: made afresh here, as at the program's first text.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (dynamic_cast<TAddTextDialog*>(top))
            delete top;
    MainWindow w;
    w.main.setGeometry(60, 40, 700, 500);
    QCoreApplication::processEvents();
    TIconEditorWindow* editor = w.NewEditor("aFileNewIcon", 24);
    ASSERT_TRUE(editor);
    QRect shown;
    editor->DialogRunner = [&](QDialog& d) {
        // Other dialogs are rejected without touching shown, so only the text window can fill it.
        if (!dynamic_cast<TAddTextDialog*>(&d))
            return int(QDialog::Rejected);
        d.show();
        QCoreApplication::processEvents();
        shown = d.frameGeometry();
        d.hide();
        // Rejecting ends the command without placing a text, as the test is about the window's
        // position alone.
        return int(QDialog::Rejected);
    };
    w.Trigger("aToolText");
    ASSERT_FALSE(shown.isEmpty());
    const QPoint offset = shown.center() - w.main.frameGeometry().center();
    EXPECT_LE(offset.manhattanLength(), 2) << shown.x() << "," << shown.y() << " " << shown.width() << "x"
                                           << shown.height();
}

// A document never saved: Save As opens in the folder last opened from, and after a save
// elsewhere in that folder; no name is proposed.
TEST(EditorWindow, SaveAsOfANewDocumentStartsInTheLastFolderUsed)
{
    // The main window is built by hand here and not through the MainWindow helper, because the
    // settings file has to be written before it exists.
    test::EditorsHome home;
    QTemporaryDir opened, saved;
    const QString last = opened.filePath(QStringLiteral("last.ico"));
    {
        QFile f(last);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        // The changes stay in memory until UpdateFile writes them, so that call must come before
        // the main window is made.
        TMemIniFile ini(GetConfigFileName());
        ini.WriteString(QStringLiteral("Last"), QStringLiteral("Open"), last);
        ini.UpdateFile();
    }
    TMainWindow main(home.services, test::AppSettings());
    main.WelcomeRunner = [](QDialog&) { return int(QDialog::Rejected); };
    test::AppSettings().Images.ChooseInitalImageFormat = false;
    QString folder, name, saveTo;
    test::MainModule()->SaveIconDialog->Runner = [&](QDialog& d) {
        auto& dialog = static_cast<QFileDialog&>(d);
        // Both sides of the later comparison are made canonical, since the temporary folder may be
        // reached through a symbolic link.
        folder = QFileInfo(dialog.directory().absolutePath()).canonicalFilePath();
        auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        // The question mark keeps a missing field from passing as an empty name, which is what the
        // test expects.
        name = edit ? edit->text() : QStringLiteral("?");
        // An empty saveTo means just look and cancel, which the second round uses.
        if (saveTo.isEmpty())
            return int(QDialog::Rejected);
        dialog.selectNameFilter(dialog.nameFilters().value(1)); // Icon
        dialog.selectFile(saveTo);
        return int(QDialog::Accepted);
    };
    // Makes a fresh icon each time, as the first one has a file name once it is saved. The idle
    // update in between lets Save As become enabled.
    const auto saveAsOfNewIcon = [&] {
        main.Action(QStringLiteral("aFileNewIcon"))->trigger();
        main.UpdateUIOnIdle();
        main.Action(QStringLiteral("aFileSaveAs"))->trigger();
    };
    saveTo = saved.filePath(QStringLiteral("first.ico"));
    saveAsOfNewIcon();
    // The first round has no save behind it, so the folder comes from the "Last" entry written
    // above.
    EXPECT_EQ(folder, QFileInfo(opened.path()).canonicalFilePath());
    EXPECT_EQ(name, QString());
    ASSERT_TRUE(QFileInfo::exists(saveTo));
    saveTo.clear();
    saveAsOfNewIcon();
    // Now the folder of the save just made has taken the place of the one last opened from.
    EXPECT_EQ(folder, QFileInfo(saved.path()).canonicalFilePath());
    EXPECT_EQ(name, QString());
    test::MainModule()->SaveIconDialog->Runner = {};
}

// Files that cannot be opened say why, in an Errors window that shows each message whole.
TEST(EditorWindow, OpenErrorsNameTheCauseAndWrapInTheErrorsWindow)
{
    MainWindow w;
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("folder.ico"));
    // A folder with an icon's extension: the name alone looks like a file that can be opened.
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString cut = dir.filePath(QStringLiteral("a long name for a cut icon file, to fill a line.ico"));
    {
        TIcon icon;
        // The colour data alone take 48 * 48 * 4 = 9216 bytes, so cutting the file to 1000 leaves
        // the header but not the whole image.
        TBitmap b(48, 48, pf32bit);
        icon.Images().AddBitmap(b, nullptr);
        icon.SaveToFile(cut);
    }
    // Measured before the cut, because the message is expected to name the full size.
    const qint64 whole = QFileInfo(cut).size();
    ASSERT_GT(whole, 1000);
    ASSERT_TRUE(QFile::resize(cut, 1000));
    QStringList lines;
    // These start at values that fail the checks below, so a runner that never came to the window
    // cannot pass.
    int hiddenWidth = -1;
    bool horizontalBar = true, verticalBar = false;
    w.main.DialogRunner = [&](QDialog& d) {
        auto* list = dynamic_cast<TErrorListDialog*>(&d);
        // The lambda returns a value, so ASSERT cannot be used here; the null case is left by hand
        // just below.
        EXPECT_TRUE(list) << d.objectName().toStdString();
        if (!list)
            return int(QDialog::Rejected);
        lines = list->Lines();
        list->show();
        QCoreApplication::processEvents();
        auto* me = list->findChild<QPlainTextEdit*>(QStringLiteral("me"));
        // A scroll bar's maximum is the part that does not fit. 0 means that no line runs past the
        // right edge.
        hiddenWidth = me->horizontalScrollBar()->maximum();
        // The lines wrap: a horizontal bar would have nothing to scroll.
        horizontalBar = me->horizontalScrollBar()->isVisible();
        verticalBar = me->verticalScrollBar()->isVisible();
        list->hide();
        return int(QDialog::Accepted);
    };
    // Both bad names go in one call, so the messages must be gathered in one window, in the order
    // of the names.
    w.main.CommandLine = {folder, cut};
    // Neither name gives a document, hence the 0.
    EXPECT_EQ(w.main.Opening().OpenCommandLine(), 0);
    // The brackets around the list keep the macro from taking the commas inside the braces as
    // separators of its arguments.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("This is a folder, not a file: ") + folder,
                                  QStringLiteral("Invalid Icon or Cursor (the file is cut short: it has 1000 of the %1 "
                                                 "bytes its images take): %2")
                                      .arg(whole)
                                      .arg(cut)}));
    EXPECT_EQ(hiddenWidth, 0) << "a message runs past the window's edge";
    EXPECT_FALSE(horizontalBar) << "a scroll bar with nothing to scroll";
    // The messages, once wrapped, take more lines than the window shows, so this bar is really
    // needed.
    EXPECT_TRUE(verticalBar);
}

} // namespace glint
