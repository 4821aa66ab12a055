// The main window's Palette, Apply Selection, preview and Add File(s) items on a real editor:
// triggered as the user triggers them, checked by what the image, the palette panel and the
// pane show afterwards.
#include "editors/iconeditor.h"
#include "editors/iconeditor_parts.h"
#include "editors/model/iconeditor_document.h"
#include "editors/MainHarness.h"
#include "editors/iconeditor_panes.h"

#include "canvas/palettefiledialogs.h"
#include "canvas/pixelcanvas_widget.h"
#include "canvas/palettepanel.h"
#include "graphics/palettenames.h"
#include "platform/bitmap.h"
#include "appbase/appexception.h"
#include "shell/mainwindow.h"
#include "shell/mainwindow_open.h"
#include "appbase/model/settings.h"
#include "appbase/commondialogs.h"
#include "support/MainModule.h"
#include "dialogs/iconfiledialogs.h"
#include "support/PaletteColors.h"
#include "support/ProgramSettings.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace glint {
namespace {

using test::FromTable;
using test::GrayRamp;

// The 6 x 6 x 6 cube of the web palette from white down, red varying slowest.
std::vector<TColor> WebCube()
{
    std::vector<TColor> colors;
    // Blue changes fastest and the result has 6 * 6 * 6 = 216 entries. TColor holds red in its low
    // byte, so the second entry (r 0, g 0, b 1) is 255, 255, 204, packed as 0xCCFFFF.
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                colors.push_back(TColor(255 - r * 51) | TColor(255 - g * 51) << 8 | TColor(255 - b * 51) << 16);
    return colors;
}

// An 8-bit image keeps 256 entries: a shorter palette is filled up with black.
std::vector<TColor> Filled(std::vector<TColor> colors)
{
    // The 216 web colours gain 40 black entries here, the 47 of the XP table 209. A longer list
    // would be cut to 256.
    colors.resize(256, 0);
    return colors;
}

// The top byte is masked off, so lists compare by red, green and blue alone.
std::vector<TColor> PanelColors(const TPalPanel& panel)
{
    std::vector<TColor> colors;
    for (int i = 0; i < panel.Colors.Count(); ++i)
        colors.push_back(TColor(panel.Colors.GetItem(i)) & 0xFFFFFF);
    return colors;
}

// Reads the current image afresh at each call and returns a copy, so a list taken before a command
// still holds the old colours after it. There must be a current image, as the pointer is followed
// unchecked.
std::vector<TColor> ImagePalette(TPixelCanvas& box)
{
    std::vector<TColor> colors;
    for (TColor c : box.CurrentImage()->PaletteColors())
        colors.push_back(c & 0xFFFFFF);
    return colors;
}

// Each test gets a fresh main window. What the program reports through its two handlers is
// collected in lists: an entry in errors fails the test at tear-down, while messages are left for
// the test itself to judge.
class MainMenuOnEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The handlers go in before the window is built, so that errors raised during its
        // construction are caught too.
        SetExceptionHandler([this](const QString& m) { errors << m; });
        SetMessageHandler([this](const QString& m) { messages << m; });
        window.emplace();
        main = window->main.get();
    }
    void TearDown() override
    {
        // The window goes first, while the handlers still record what closing it reports. They are
        // cleared next because they capture this fixture, and main must not be used from here on.
        window.reset();
        SetExceptionHandler({});
        SetMessageHandler({});
        EXPECT_TRUE(errors.isEmpty()) << errors.join(',').toStdString();
    }
    TIconEditorWindow* Open(const char* fixture)
    {
        // GLINT_TEST_DATA has to be a string literal: the compiler joins it to "/canvas/".
        return window->Open(QStringLiteral(GLINT_TEST_DATA "/canvas/") + QLatin1String(fixture));
    }
    QAction* A(const char* name) { return window->A(name); }
    bool Enabled(const char* name) { return window->Enabled(name); }
    void Trigger(const char* name) { window->TriggerEnabled(name); }

    // Optional, so that SetUp and TearDown decide when the window lives, inside the time the
    // handlers are set.
    std::optional<test::MainWithEditors> window;
    TMainWindow* main = nullptr;
    QStringList errors, messages;
};

TEST_F(MainMenuOnEditor, EachPredefinedPaletteBecomesThePanelsAndTheImagesColours)
{
    TIconEditorWindow* editor = Open("folder-32-8bit.ico");
    ASSERT_TRUE(editor);
    TPixelCanvas& box = editor->Canvas().Box();
    ASSERT_EQ(box.CurrentImage()->BitsPerPixel(), 8);
    // The system palette as a panel of its own loads it (the default table where there is none).
    TPalPanel system(test::AppSettings().Images);
    TBitmap eightBit(1, 1, pf8bit);
    system.Bitmap = &eightBit;
    system.LoadSystemPalette();
    // The expected colours are copied into the rows before any command runs, so later changes to a
    // panel cannot alter them.
    const struct {
        const char* action;
        std::vector<TColor> colors;
    } rows[] = {
        {"mnPalGrayScale", GrayRamp()},
        {"mnPalWeb", Filled(WebCube())},
        {"mnPalWin", FromTable(PalRGB_WINDOWS.data(), 256)},
        {"mnPalWinXP", Filled(FromTable(PalRGB_WINXP.data(), 47))},
        {"mnPalMac", FromTable(PalRGB_MACOS256.data(), 256)},
        {"mnPalBlackBody", FromTable(PalRGB_BLACKBODY.data(), 256)},
        {"mnPalSpectrum", FromTable(PalRGB_SPECTRUM.data(), 256)},
        {"mnPalDef", FromTable(PalRGB_DEFAULT256.data(), 256)},
        {"mnPalSys", PanelColors(system)},
    };
    // Each is one step of the image's history.
    const std::vector<TColor> own = ImagePalette(box);
    // The palette must really differ after this command, otherwise the undo check below would pass
    // without anything having been undone.
    Trigger("mnPalGrayScale");
    ASSERT_NE(ImagePalette(box), own);
    Trigger("aEditUndo");
    EXPECT_EQ(ImagePalette(box), own);
    // The rows run one after another on the same image with no undo between, so each palette has
    // to replace all 256 entries of the one before.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.action);
        // The list grows over the whole test. It is emptied per row so that its size, one for the
        // web and XP palettes and zero for the others, counts this command alone.
        messages.clear();
        Trigger(row.action);
        EXPECT_EQ(PanelColors(*editor->Palette().PalPanel), row.colors);
        EXPECT_EQ(ImagePalette(box), row.colors);
        // The shorter tables are filled up, and the user is told.
        EXPECT_EQ(messages.size(), row.action == std::string("mnPalWeb") || row.action == std::string("mnPalWinXP"))
            << messages.join(',').toStdString();
    }
}

TEST_F(MainMenuOnEditor, PaletteSavedThenOpenedThroughTheMenu)
{
    QTemporaryDir dir;
    TIconEditorWindow* editor = Open("folder-32-8bit.ico");
    ASSERT_TRUE(editor);
    TPixelCanvas& box = editor->Canvas().Box();
    Trigger("mnPalWeb");
    QWidget* owner = nullptr;
    // The first type of the save dialog is the RIFF palette; its extension is added.
    main->DialogRunner = [&](QDialog& d) {
        auto& fd = static_cast<QFileDialog&>(d);
        owner = d.parentWidget();
        fd.selectNameFilter(fd.nameFilters().value(0));
        // The name is given without an extension, so finding web.pal below shows that one was
        // added.
        fd.selectFile(dir.filePath(QStringLiteral("web")));
        return int(QDialog::Accepted);
    };
    Trigger("aPalSave");
    EXPECT_EQ(owner, main) << "the dialog belongs to the main window";
    QFile saved(dir.filePath(QStringLiteral("web.pal")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.read(4) == "RIFF");
    saved.close();

    // Another palette is put in between, so the web colours seen after opening can only have come
    // from the file.
    Trigger("mnPalGrayScale");
    ASSERT_EQ(ImagePalette(box), GrayRamp());
    main->DialogRunner = [&](QDialog& d) {
        static_cast<QFileDialog&>(d).selectFile(dir.filePath(QStringLiteral("web.pal")));
        return int(QDialog::Accepted);
    };
    Trigger("aPalOpen");
    EXPECT_EQ(ImagePalette(box), Filled(WebCube()));

    // Cancelled, neither dialog changes or writes anything.
    main->DialogRunner = [](QDialog&) { return int(QDialog::Rejected); };
    // With gray in place, a cancelled Open that still loaded web.pal would show in the image.
    Trigger("mnPalGrayScale");
    Trigger("aPalOpen");
    Trigger("aPalSave");
    EXPECT_EQ(ImagePalette(box), GrayRamp());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("web.pal")});
}

// Gives the middle of an image cell in client coordinates, so a click is not on a border between
// cells. At scale 8 that is 4 pixels in from the cell's corner.
QPoint Cell(TPixelCanvas& box, int x, int y)
{
    const TPoint c = box.Viewport().ImageToClient(x, y);
    return QPoint(c.X + box.Viewport().Scale / 2, c.Y + box.Viewport().Scale / 2);
}

// Takes 4 bytes per pixel, so the bitmap must be 32-bit. Rows are copied from the top down without
// gaps: pixel (x, y) starts at byte (y * width + x) * 4.
QByteArray Pixels(const TBitmap& b)
{
    QByteArray bytes;
    for (int y = 0; y < b.Height(); ++y)
        bytes.append(reinterpret_cast<const char*>(b.ScanLine(y)), b.Width() * 4);
    return bytes;
}

TEST_F(MainMenuOnEditor, ApplySelectionWritesTheMovedSelectionAsOneUndoStep)
{
    TIconEditorWindow* editor = Open("folder-32-32bit.ico");
    ASSERT_TRUE(editor);
    TPixelCanvas& box = editor->Canvas().Box();
    ASSERT_EQ(box.CurrentImage()->BitsPerPixel(), 32);
    // The scale is fixed before any position is worked out: one cell is 8 client pixels, and the
    // drag of 12 cells below is 96.
    box.Viewport().SetScale(8);
    QWidget* view = editor->Canvas().viewport();
    QAction* erase = A("aEditErase");
    EXPECT_FALSE(Enabled("mnApplyselection")) << "no selection yet";
    EXPECT_EQ(erase->text(), QStringLiteral("Cl&ear Image"));
    const QByteArray before = Pixels(*box.CurrentImage());

    // Select the 4 x 4 cells at (8, 8) and drag the frame 12 cells right.
    Trigger("aToolSelector");
    QTest::mousePress(view, Qt::LeftButton, {}, Cell(box, 8, 8));
    QTest::mouseEvent(QTest::MouseMove, view, Qt::NoButton, {}, Cell(box, 11, 11));
    QTest::mouseRelease(view, Qt::LeftButton, {}, Cell(box, 11, 11));
    // Right and bottom are exclusive: cells 8 to 11 give an edge of 12.
    ASSERT_EQ(box.Selection().SourceRect, (TRect{8, 8, 12, 12}));
    // The frame's middle moves it (its edges resize it).
    TibInternalHotSpot& frame = editor->Canvas().Frame();
    // This point is in the frame's own coordinates, as the events below are sent to the frame and
    // not to the canvas view.
    const QPoint middle = frame.rect().center();
    QTest::mousePress(&frame, Qt::LeftButton, {}, middle);
    QTest::mouseEvent(QTest::MouseMove, &frame, Qt::LeftButton, {}, middle + QPoint(12 * 8, 0));
    QTest::mouseRelease(&frame, Qt::LeftButton, {}, middle + QPoint(12 * 8, 0));
    // Only x moves: 8 + 12 = 20 and 12 + 12 = 24.
    ASSERT_EQ(box.Selection().DestRect, (TRect{20, 8, 24, 12}));
    ASSERT_EQ(Pixels(*box.CurrentImage()), before) << "still floating";

    EXPECT_TRUE(Enabled("mnApplyselection"));
    EXPECT_EQ(erase->text(), QStringLiteral("&Erase"));
    EXPECT_EQ(erase->statusTip(), QStringLiteral("Erases the selection"));
    // The Edit menu shows it as the canvas stands when it drops down.
    A("mnApplyselection")->setEnabled(false);
    // The signal is sent by hand, without opening the menu. The item was switched off just before,
    // so only the handler of this signal can have turned it on again.
    Q_EMIT main->Menu(QStringLiteral("mnEdit"))->aboutToShow();
    EXPECT_TRUE(A("mnApplyselection")->isEnabled());

    Trigger("mnApplyselection");
    EXPECT_FALSE(box.Selection().FrameActive);
    const TBitmap& image = *box.CurrentImage();
    const QByteArray after = Pixels(image);
    const int row = image.Width() * 4;
    // In each row the 4 pixels from x 20 (bytes 80 to 95) must equal the 4 that stood at x 8
    // (bytes 32 to 47) before the move.
    for (int y = 8; y < 12; ++y)
        EXPECT_EQ(after.mid(y * row + 20 * 4, 16), before.mid(y * row + 8 * 4, 16)) << "row " << y;
    // The row checks alone would also pass if both areas had looked alike from the start; this
    // shows that the image did change.
    EXPECT_NE(after, before);
    EXPECT_FALSE(Enabled("mnApplyselection"));
    EXPECT_EQ(erase->text(), QStringLiteral("Cl&ear Image"));

    Trigger("aEditUndo");
    EXPECT_EQ(Pixels(*box.CurrentImage()), before) << "one undo takes the applied selection back";
}

TEST_F(MainMenuOnEditor, PreviewLookAndColourReachTheIconEditorOnly)
{
    TIconEditorWindow* icon = Open("folder-32-32bit.ico");
    ASSERT_TRUE(icon);
    Trigger("mnPreviewiOSTabBar");
    EXPECT_EQ(icon->Panes().PreviewMode, 1);
    EXPECT_EQ(test::AppSettings().Colors.Preview, 0x272727u);
    // The check marks are brought up to date by this call, made directly because the test does not
    // wait for the program to become idle.
    main->UpdateUIOnIdle();
    EXPECT_TRUE(A("mnPreviewiOSTabBar")->isChecked());
    EXPECT_FALSE(A("mnPreviewUsualView")->isChecked());
    Trigger("mnPreviewUsualView");
    EXPECT_EQ(icon->Panes().PreviewMode, 0);
    EXPECT_EQ(test::AppSettings().Colors.Preview, 0x333333u);
    // The mark follows the editor's own mode.
    icon->Panes().SetPreviewMode(1);
    main->UpdateUIOnIdle();
    EXPECT_TRUE(A("mnPreviewiOSTabBar")->isChecked());

    QString asked;
    // This runner is set on the editor, not on the main window, so a title arriving here shows
    // that the command reached the editor. Rejecting leaves the question unanswered.
    icon->DialogRunner = [&](QDialog& d) {
        asked = d.windowTitle();
        return int(QDialog::Rejected);
    };
    Trigger("mnPreviewPaneColor");
    EXPECT_FALSE(asked.isEmpty()) << "the pane colour question";

    // A cursor editor has no tab-bar look: the items are off there, the pane colour is not.
    Open("folder-music-16-hotspot.cur");
    // The cursor editor is now the active one, and the items below are judged by it while the icon
    // editor stays open behind.
    ASSERT_EQ(main->ActiveChild->Kind(), TDocumentKind::Cursor);
    EXPECT_FALSE(Enabled("mnPreviewiOSTabBar"));
    EXPECT_FALSE(Enabled("mnPreviewUsualView"));
    EXPECT_TRUE(Enabled("mnPreviewPaneColor"));
    EXPECT_EQ(icon->Panes().PreviewMode, 1);
}

TEST_F(MainMenuOnEditor, AddFilesRunsTheEditorsAddImage)
{
    TIconEditorWindow* editor = Open("folder-32-32bit.ico");
    ASSERT_TRUE(editor && test::MainModule());
    QTemporaryDir dir;
    test::MakePng(dir.filePath(QStringLiteral("red.png")), 24, "red");
    const int before = editor->Icon().Images().Count();
    // The dialog belongs to the shared main module and outlives this test. The runner refers to
    // the local dir, so it is emptied again right after the command.
    test::MainModule()->OpenImageDialog->Runner = [&](QDialog& d) {
        auto& fd = static_cast<QFileDialog&>(d);
        // The folder comes first, since the file is then selected by its bare name.
        fd.setDirectory(dir.path());
        fd.selectFile(QStringLiteral("red.png"));
        // The dialog's own accept() handles the chosen name, and its result is passed on instead
        // of a fixed Accepted.
        d.accept();
        return fd.result();
    };
    Trigger("aFileImportFiles");
    test::MainModule()->OpenImageDialog->Runner = {};
    ASSERT_EQ(editor->Icon().Images().Count(), before + 1);
    // The width of 24 is that of the PNG made above, so the added image has also become the
    // current one.
    EXPECT_EQ(editor->CurrentImage()->GetWidth(), 24);
}

} // namespace
} // namespace glint
