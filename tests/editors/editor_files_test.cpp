// The editor's save questions, dialogs and lists on real windows: the close question, formats
// that keep one image, the recent files, library items, reordering and dragging images out.
#include "editors/iconeditor.h"
#include "editors/iconeditor_parts.h"
#include "editors/model/iconeditor_document.h"
#include "editors/EditorHarness.h"
#include "editors/iconeditor_imagecmds.h"
#include "editors/iconeditor_files.h"

#include "canvas/pixelcanvas_widget.h"
#include "widgets/reopenmenu.h"
#include "iconformats/icon.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/aniproject.h"
#include "iconformats/iconproject.h"
#include "iconformats/iconimage.h"
#include "platform/bitmap.h"
#include "appbase/documentwindow.h"
#include "appbase/appstate.h"
#include "appbase/model/settings.h"
#include "appbase/commondialogs.h"
#include "dialogs/iconfiledialogs.h"
#include "support/Golden.h"
#include "support/GuiApp.h"
#include "support/Oracle.h"
#include "support/TempHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace glint {
namespace {

using test::RunOracle;

// An icon of square images of the given sides, each filled with its own grey.
QString WriteIcon(const QTemporaryDir& dir, const QString& name, std::initializer_list<int> sides)
{
    // The side doubles as the fill byte, so a 16 px image holds 0x10 in every byte and a 32 px one
    // 0x20. That tells the images apart by content as well as by width, and it needs sides below
    // 256, since the cast to uint8_t keeps the low eight bits.
    TIcon icon;
    for (const int side : sides) {
        TBitmap colour(side, side, pf24bit);
        for (int y = 0; y < side; ++y)
            std::fill_n(colour.ScanLine(y), colour.RowBytes(), uint8_t(side));
        icon.Images().AddBitmap(colour, nullptr, 0);
    }
    const QString path = dir.filePath(name);
    icon.SaveToFile(path);
    return path;
}

// A lone editor window whose questions are answered from the fields below instead of by a user.
// Tests set answer and saveTo before the call that asks, then read asked and dialogs to see which
// questions came and in what order.
struct Window : test::LoneEditor {
    explicit Window(TDocumentKind kind) : LoneEditor([kind] { return test::EditorMakers().ForKind(kind)(); })
    {
        window->CanvasView()->SetColors(clBlack, clWhite, 255, 255);
        // Any question not expected by a test fails it.
        window->DialogRunner = [this](QDialog& d) {
            // The name is recorded before the answer goes back, so a question shows up in asked
            // even when it is cancelled. Tests compare the whole list, and an unexpected question
            // therefore makes it one entry too long.
            asked << d.objectName();
            return answer;
        };
        // Both save dialogs share one runner, so the same fields serve icon, cursor and animation
        // windows. The extension is noted first, because a cancelled dialog must still show which
        // format it offered; an empty saveTo means cancel.
        module.SaveIconDialog->Runner = module.SaveAnimationDialog->Runner = [this](QDialog& d) {
            auto& dialog = static_cast<QFileDialog&>(d);
            dialogs << static_cast<TFileDialogBase&>(d).SelectedExt();
            if (saveTo.isEmpty())
                return int(QDialog::Rejected);
            dialog.selectFile(saveTo);
            return int(QDialog::Accepted);
        };
    }
    void Open(const QString& path)
    {
        // Starts at -1, so an Open that returns without setting a result fails the check just as a
        // reported error does.
        int result = -1;
        window->Open(path, 0, result, 0);
        ASSERT_EQ(result, 0);
    }
    // A change the canvas knows of.
    void Draw()
    {
        TPixelCanvas& box = window->Canvas().Box();
        // The undo step goes in before the pixel changes, so that it can hold the earlier state.
        // GetModified then answers from the history; without the push the flipped byte alone would
        // not be a step the document counts.
        window->Document().History()->PushUndo(QStringLiteral("test"));
        // XOR changes the byte whatever it held, so the picture differs after each call. An image
        // must be loaded in the canvas first, since the pointer is used unchecked.
        reinterpret_cast<uint8_t*>(box.Image()->ScanLine(0))[0] ^= 0xFF;
        ASSERT_TRUE(window->GetModified());
    }
    // Both lists grow over the life of the window and are not cleared between steps, so an
    // expectation late in a test also covers what was asked earlier in it.
    QStringList asked, dialogs;
    // With Rejected as the start value, a question a test did not prepare for is declined.
    int answer = QDialog::Rejected;
    QString saveTo;
};

TEST(EditorFiles, CloseQuestionCancelNoAndYesWithACancelledDialog)
{
    QTemporaryDir dir;
    Window w(TDocumentKind::Icon);
    w.Open(WriteIcon(dir, QStringLiteral("a.ico"), {16}));
    w.Draw();
    w.answer = QMessageBox::Cancel;
    EXPECT_FALSE(w.window->CloseQuery());
    // The refusal is reported twice, as the return value and in CloseAllowed, and the two must
    // agree.
    EXPECT_FALSE(w.window->CloseAllowed);
    EXPECT_EQ(w.asked, QStringList{QStringLiteral("SaveQuestion")});
    EXPECT_TRUE(w.window->GetModified());

    w.answer = QMessageBox::No;
    EXPECT_TRUE(w.window->CloseQuery());
    EXPECT_TRUE(w.window->GetModified()) << "No leaves the document as it is";

    // Yes saves; an untitled document's dialog cancelled keeps the window.
    w.window->FileName.clear();
    // Three things lead to the refusal: Yes starts a save, the empty FileName makes that save ask
    // for a name, and the empty saveTo makes the runner reject it. The failed save has to stop the
    // close, or the drawing would be lost.
    w.answer = QMessageBox::Yes;
    EXPECT_FALSE(w.window->CloseQuery());
    EXPECT_EQ(w.dialogs.size(), 1);
    EXPECT_TRUE(w.window->GetModified());
}

TEST(EditorFiles, AOneImageFormatWithSeveralImagesAsksInsteadOfDroppingImages)
{
    QTemporaryDir dir;
    const QString ico = WriteIcon(dir, QStringLiteral("a.ico"), {16, 32});
    const QString png = dir.filePath(QStringLiteral("a.png"));
    Window w(TDocumentKind::Icon);
    w.Open(ico);
    // Only the name changes; no PNG exists on disk yet. The later exists check can therefore tell
    // whether Save wrote anything under that name.
    w.window->FileName = png; // as if it had been opened from a PNG and got a second image
    w.Draw();
    EXPECT_FALSE(w.window->Save());
    // The dialog offers ico, a format that can hold both the 16 and the 32 px image. Since saveTo
    // is empty it is cancelled, so the PNG stays unwritten and the document stays modified.
    EXPECT_EQ(w.dialogs, QStringList{QStringLiteral("ico")});
    EXPECT_FALSE(QFileInfo::exists(png));
    EXPECT_TRUE(w.window->GetModified());

    // One image: written in place without a dialog, only that image.
    Window one(TDocumentKind::Icon);
    one.Open(WriteIcon(dir, QStringLiteral("c.ico"), {24}));
    one.window->FileName = png;
    one.Draw();
    EXPECT_TRUE(one.window->Save());
    EXPECT_TRUE(one.dialogs.isEmpty());
    QByteArray out;
    // The format string prints type and width for each image in the file. The exact answer "PNG
    // 24" thus proves the format, the size and that there is a single image.
    ASSERT_TRUE(RunOracle(QStringLiteral("identify-im6.q16"), {QStringLiteral("-format"), QStringLiteral("%m %w"), png},
                          "imagemagick-6.q16", &out));
    EXPECT_EQ(out.trimmed(), QByteArray("PNG 24"));
}

// The window names its document's file state: what the main window reads and sets there is the
// document's, and a save clears the one modified state.
TEST(EditorFiles, TheWindowsFileStateIsItsDocuments)
{
    QTemporaryDir dir;
    Window w(TDocumentKind::Icon);
    const QString path = WriteIcon(dir, QStringLiteral("a.ico"), {16, 32});
    w.Open(path);
    TIconDocument& document = w.window->Document();
    EXPECT_EQ(document.File().FileName, path);
    // Comparing addresses shows that the window's name is the very object the document holds, not
    // a copy kept in step. Code that writes through either one is seen by the other.
    EXPECT_EQ(&w.window->FileName, &document.File().FileName);
    EXPECT_FALSE(w.window->GetModified());
    w.window->FileNameProposed = true;
    EXPECT_TRUE(document.File().FileNameProposed);
    w.window->FileNameProposed = false;
    w.window->SetModified(true); // a change that is no undo step
    EXPECT_TRUE(document.Modified());
    w.window->SetModified(false);
    EXPECT_FALSE(document.Modified());
    // A drawn step makes the document modified through its history while the window's own flag
    // stays false. GetModified and Document().Modified() therefore cover two sources, and reading
    // the flag alone would miss drawn changes.
    w.Draw();
    EXPECT_TRUE(document.Modified());
    EXPECT_FALSE(w.window->Modified) << "a step is its history's, not the flag's";
    // Now both sources are set, the flag by hand and the history by Draw. A save that cleared just
    // one of them would leave the document modified afterwards.
    w.window->Modified = true;
    EXPECT_TRUE(w.window->Save());
    EXPECT_FALSE(document.Modified());
    EXPECT_FALSE(w.window->GetModified());
}

TEST(EditorFiles, SaveUnderANewNamePutsTheOldNameIntoTheRecentFiles)
{
    QTemporaryDir dir;
    // RecentFiles is shared by the whole program, so the test makes its own holder and drops it at
    // the end. Otherwise entries from here would reach the tests that follow.
    RecentFiles = std::make_unique<TReopenFileHolder>();
    Window w(TDocumentKind::Cursor);
    const QString old = WriteIcon(dir, QStringLiteral("old.cur"), {32});
    w.Open(old);
    w.window->Document().Imported = true; // made from an image strip: Save proposes the old name with ".cur"
    w.saveTo = dir.filePath(QStringLiteral("new.cur"));
    EXPECT_TRUE(w.window->Save());
    EXPECT_EQ(w.dialogs, QStringList{QStringLiteral("cur")});
    // The old name goes in with the import suffix because the document still counted as imported
    // when the save began. The suffix lets the entry be read again as a strip; the save then
    // clears Imported.
    EXPECT_EQ(RecentFiles->Paths().value(0), old + QStringLiteral(" /Import as cursor"));
    EXPECT_FALSE(w.window->Document().Imported);
    EXPECT_EQ(w.window->FileName, w.saveTo);
    // Nothing is modified now, so closing asks no question. It is the close that puts the new name
    // at the top of the list, above the old one.
    EXPECT_TRUE(w.window->CloseQuery());
    EXPECT_EQ(RecentFiles->Paths().value(0), w.saveTo);
    QByteArray list;
    ASSERT_TRUE(RunOracle(QStringLiteral("icotool"), {QStringLiteral("-l"), w.saveTo}, "icoutils", &list));
    EXPECT_TRUE(list.contains("--cursor")) << list.toStdString();
    RecentFiles.reset();
}

// Stands in for a library window: the editor reads and writes items through the reference to the
// list kept here, and the counter shows how often it reported a write. The file name serves the
// caption and need not exist on disk.
class FakeLibrary : public TEditorLibraryLink {
public:
    TIconLibrary library;
    int writtenBack = 0;
    TIconList& LibraryItems() override { return library.Icons; }
    QString LibraryFileName() const override { return QStringLiteral("/x/lib.icl"); }
    QString LibraryCaption() const override { return QStringLiteral("Library 1"); }
    void ItemWrittenBack() override { ++writtenBack; }
    TDocumentWindow* LibraryWindow() override { return nullptr; }
};

TEST(EditorFiles, LibraryItemIsWrittenBackAndARemovedItemIsNotSaved)
{
    // Declared before the window, so it is destroyed after it. The editor holds a pointer to this
    // link, which has to stay valid as long as the window lives.
    FakeLibrary lib;
    for (const char* name : {"one", "two"}) {
        auto icon = std::make_unique<TIcon>();
        TBitmap colour(16, 16, pf24bit);
        icon->Images().AddBitmap(colour, nullptr, 0);
        lib.library.Icons.AddIcon(QString::fromLatin1(name), std::move(icon));
    }
    Window w(TDocumentKind::Icon);
    w.window->Files().OpenFromLibrary(&lib, 1);
    // Index 1 is the second item, "two". The caption joins the item's name with the last part of
    // the library's path, so "/x/lib.icl" appears as "lib.icl".
    EXPECT_EQ(w.window->Caption(), QStringLiteral("two, library lib.icl"));
    EXPECT_FALSE(w.window->GetModified());
    w.Draw();
    EXPECT_TRUE(w.window->Save());
    EXPECT_EQ(lib.writtenBack, 1);
    EXPECT_FALSE(w.window->GetModified());
    EXPECT_EQ(lib.library.Icons.GetIcon(1)->Images()[0]->GetWidth(), 16);
    // Saving went into the library's list, so the window still has no file name of its own.
    EXPECT_TRUE(w.window->FileName.isEmpty());

    // The item goes; the edits are not counted as saved.
    w.Draw();
    // The item is taken away behind the open editor's back. Save must notice that its target is
    // gone, say so once and keep the edits marked as modified; the write count staying at 1 shows
    // that nothing was put into another item.
    lib.library.Icons.Delete(1);
    w.answer = QMessageBox::Ok;
    EXPECT_FALSE(w.window->Save());
    EXPECT_EQ(w.asked, QStringList{QStringLiteral("ItemRemovedMessage")});
    EXPECT_TRUE(w.window->GetModified());
    EXPECT_EQ(lib.writtenBack, 1);
}

TEST(EditorFiles, RowsMoveWithTheirImageAndFrameTime)
{
    QTemporaryDir dir;
    Window w(TDocumentKind::Animation);
    w.Open(WriteIcon(dir, QStringLiteral("f.ico"), {16, 24, 32}));
    TAniProject& ani = *w.window->AniProject();
    // The source is an icon file, so the frame times are set by hand, one for each image: 16 px
    // has 5, 24 px has 10 and 32 px has 20.
    ani.Rates.Clear();
    for (const int r : {5, 10, 20})
        ani.Rates.Add(r);
    w.window->SetModified(false);
    w.window->ImageList().setCurrentRow(0);
    w.window->List().MoveImageRow(0, 0);
    EXPECT_FALSE(w.window->GetModified()) << "a drop on itself changes nothing";

    // Moving row 0 to row 2 turns 16, 24, 32 into 24, 32, 16, and the times 5, 10, 20 into 10, 20,
    // 5. The target is the row the image ends up in, not a gap counted before the removal.
    w.window->List().MoveImageRow(0, 2);
    EXPECT_TRUE(w.window->GetModified());
    EXPECT_EQ(w.window->Icon().Images()[2]->GetWidth(), 16);
    EXPECT_EQ(ani.Rates.GetItem(2), 5);
    EXPECT_EQ(ani.Rates.GetItem(0), 10);
    EXPECT_EQ(w.window->ImageList().currentRow(), 2) << "the moved image stays selected";
    EXPECT_EQ(w.window->CurrentImage()->GetWidth(), 16);

    // Reversing 24, 32, 16 gives 16, 32, 24 with the times 5, 20, 10. The selected 16 px image
    // goes from row 2 back to row 0, and the selection has to follow it.
    w.window->ImageCommands().ReverseImages();
    EXPECT_EQ(ani.Rates.GetItem(0), 5);
    EXPECT_EQ(w.window->Icon().Images()[0]->GetWidth(), 16);
    EXPECT_EQ(w.window->ImageList().currentRow(), 0);
}

TEST(EditorFiles, RightClickSelectsAndLoadsTheRow)
{
    QTemporaryDir dir;
    Window w(TDocumentKind::Icon);
    w.Open(WriteIcon(dir, QStringLiteral("f.ico"), {16, 32}));
    QListWidget& list = w.window->ImageList();
    ASSERT_EQ(list.currentRow(), 0);
    // The click goes to the viewport because visualItemRect gives viewport coordinates. Row 0 was
    // current before, so the move to row 1 comes from this right click.
    QTest::mouseClick(list.viewport(), Qt::RightButton, {}, list.visualItemRect(list.item(1)).center());
    EXPECT_EQ(list.currentRow(), 1);
    EXPECT_EQ(w.window->CurrentImage()->GetWidth(), 32);
    EXPECT_EQ(w.window->Canvas().Box().Image()->Width(), 32);
}

TEST(EditorFiles, AnImageDraggedOutCarriesItsOwnIcoBytes)
{
    QTemporaryDir dir;
    Window w(TDocumentKind::Cursor);
    w.Open(WriteIcon(dir, QStringLiteral("f.ico"), {16, 32}));
    w.window->ImageList().setCurrentRow(1);
    // Set on the image in memory after loading, so the dragged bytes can hold 3 and 9 only if they
    // are built from the current image and not taken from the file.
    w.window->CurrentImage()->HotSpotX = 3;
    w.window->CurrentImage()->HotSpotY = 9;
    // The caller owns the returned data, so a unique_ptr takes it.
    std::unique_ptr<QMimeData> data(w.window->List().MakeImageDragData());
    ASSERT_TRUE(data);
    const QString cur = dir.filePath(QStringLiteral("dragged.cur"));
    test::WriteWholeFile(cur, data->data(DocumentImageMimeType()));
    QByteArray list;
    ASSERT_TRUE(RunOracle(QStringLiteral("icotool"), {QStringLiteral("-l"), cur}, "icoutils", &list));
    // The whole listing is compared, not a part of it. If the 16 px image had come along too, a
    // second line would make the text differ.
    EXPECT_EQ(QString::fromLatin1(list).trimmed(),
              QStringLiteral("--cursor --index=1 --width=32 --height=32 --bit-depth=24 --palette-size=0 "
                             "--hotspot-x=3 --hotspot-y=9"));
}

TEST(EditorFiles, LayersRenderedIntoTheirImagesKeepHotSpotAndPackedFlag)
{
    QTemporaryDir dir;
    Window w(TDocumentKind::Cursor);
    w.Open(WriteIcon(dir, QStringLiteral("f.ico"), {32, 16}));
    TIconImage& image = *w.window->Icon().Images()[1];
    // These three belong to the image but not to its layers. Rendering the layers replaces the
    // pixels, so it could easily reset them; values other than zero and false make such a reset
    // visible.
    image.HotSpotX = 5;
    image.HotSpotY = 7;
    image.Packed = true;
    // In layer view on image 1, a layer of another picture over it.
    w.window->ShowIconImage(1);
    w.window->Layers().ShowLayers(true);
    TIcon other;
    TBitmap white(16, 16, pf24bit);
    for (int y = 0; y < 16; ++y)
        std::fill_n(white.ScanLine(y), white.RowBytes(), uint8_t(0xFF));
    other.Images().AddBitmap(white, nullptr, 0);
    w.window->Canvas().Box().Layers()->AddIconLayers(other);
    // Completing the edits renders the canvas's layers into the image. Until then the white layer
    // lives in the canvas, and the image's own pixels need not show it.
    w.window->Document().CompleteEdits();
    EXPECT_EQ(image.HotSpotX, 5);
    EXPECT_EQ(image.HotSpotY, 7);
    EXPECT_TRUE(image.Packed);
    TBitmap flat;
    image.RenderFlat(flat, 0);
    // Conversion to 24 bits fixes the byte layout before a byte is read. The file filled this
    // image with 0x10, so 0xFF can only come from the white layer.
    flat.SetPixelFormat(pf24bit);
    EXPECT_EQ(flat.ScanLine(3)[0], 0xFF) << "the layer's pixels are in the image";
}

TEST(EditorFiles, SortBySizeKeepsTheShownImageSelected)
{
    QTemporaryDir dir;
    Window w(TDocumentKind::Icon);
    w.Open(WriteIcon(dir, QStringLiteral("f.ico"), {48, 16, 32}));
    w.window->ImageList().setCurrentRow(0);
    // The order 48, 16, 32 becomes 16, 32, 48, so the shown image moves from row 0 to row 2.
    // Selection by row number alone would land on the 16 px image.
    w.window->ImageCommands().SortImages(1);
    EXPECT_EQ(w.window->Icon().Images()[0]->GetWidth(), 16);
    EXPECT_EQ(w.window->Icon().Images()[2]->GetWidth(), 48);
    EXPECT_EQ(w.window->ImageList().currentRow(), 2);
    EXPECT_TRUE(w.window->ImageList().item(2)->text().startsWith(QStringLiteral("48x48")));
    EXPECT_TRUE(w.window->GetModified());
    // Sorting must keep one layer stack for each of the three images, or stacks and images would
    // no longer pair up by index.
    EXPECT_EQ(w.window->Project().StackCount(), 3);
}

} // namespace
} // namespace glint

namespace glint {
namespace {

// The list of an icon of a 16 px 8-bit, a 32 px 32-bit and a packed 48 px image, compared with a
// pinned picture (checked once by eye).
TEST(EditorFiles, ImageListMatchesItsGoldenImage)
{
    QTemporaryDir dir;
    TIcon icon;
    const struct {
        int side;
        TPixelFormat format;
        bool packed;
    } images[] = {{16, pf8bit, false}, {32, pf32bit, false}, {48, pf32bit, true}};
    for (const auto& spec : images) {
        TBitmap colour(spec.side, spec.side, spec.format);
        for (int y = 0; y < spec.side; ++y) {
            uint8_t* row = colour.ScanLine(y);
            // A slanting pattern that wraps at 256. In the 32-bit images every fourth byte is
            // alpha and the OR lifts it to 255: x = 3, y = 0 gives 21 | 0xFF = 255, while x = 4, y
            // = 1 gives plain 31.
            for (int x = 0; x < colour.RowBytes(); ++x)
                row[x] = uint8_t((x * 7 + y * 3) | (spec.format == pf32bit && x % 4 == 3 ? 0xFF : 0));
        }
        icon.Images().AddBitmapKeepDepth(colour, nullptr, 0);
        icon.Images()[icon.Images().Count() - 1]->Packed = spec.packed;
    }
    const QString path = dir.filePath(QStringLiteral("list.ico"));
    icon.SaveToFile(path);
    Window w(TDocumentKind::Icon);
    w.Open(path);
    w.window->ImageList().setCurrentRow(1);
    // Lets pending layout and paint events run, so the grab shows the list settled with row 1
    // selected. The picture is then brought to one pixel format before it is compared.
    QCoreApplication::processEvents();
    const QImage shot = w.window->ImageList().grab().toImage().convertToFormat(QImage::Format_RGB32);
    test::ExpectGoldenFile(shot, QStringLiteral(GLINT_TEST_DATA "/editors/icon_list.png"));
}

} // namespace
} // namespace glint
