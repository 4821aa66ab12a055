// Pictures from outside into real editor windows: image strips as new documents (and their
// recent entries), files added through the open dialog, single pictures as floating selections,
// and large clipboard pictures that go through the Import Image window.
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
#include "iconformats/iconproject.h"
#include "iconformats/iconimage.h"
#include "platform/bitmap.h"
#include "appbase/appstate.h"
#include "appbase/model/settings.h"
#include "appbase/commondialogs.h"
#include "dialogs/iconfiledialogs.h"
#include "dialogs/importimage_dialog.h"
#include "dialogs/newimage_dialogs.h"
#include "dialogs/importimagelist_dialog.h"
#include "support/GuiApp.h"
#include "support/Oracle.h"
#include "support/TempHome.h"
#include "dialogs/iconproperties_dialog.h"
#include "ui_fmIconProps.h"
#include "ui_fmImportImage.h"
#include "support/ProgramSettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace glint {
namespace {

using test::RunOracle;

// Makes one PNG from equal cells of plain colour, laid side by side in the order given. Three
// colours at 32x32 give a strip of 96x32; one colour gives a plain picture of the stated size.
QString MakePng(const QTemporaryDir& dir, const QString& name, const QString& geometry, const QStringList& colours)
{
    const QString path = dir.filePath(name);
    QStringList args;
    for (const QString& c : colours)
        args << QStringLiteral("-size") << geometry << QStringLiteral("xc:") + c;
    if (colours.size() > 1)
        args << QStringLiteral("+append");
    // The PNG32 prefix makes ImageMagick write RGBA, where it would otherwise pick a smaller
    // format for plain colours. The tests thus start from the same pixel format each time.
    args << QStringLiteral("PNG32:") + path;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot stand in a
    // function that returns one.
    EXPECT_TRUE(RunOracle(QStringLiteral("convert-im6.q16"), args, "imagemagick-6.q16"));
    return path;
}

// A window whose questions a test answers: the open dialog picks `open`, the strip dialog takes
// cells of `cell`, the Import Image window takes the whole picture (stretched when asked).
struct Window : test::LoneEditor {
    // An icon window holds a new document unless it is made for opening a file.
    explicit Window(TDocumentKind kind, bool forOpen = false)
        : LoneEditor([=] {
              // Set before the editor is made, since the setting matters while the new document is
              // created. This lambda runs inside the base class constructor, before the fields
              // below exist, so it may use the parameters but none of the members.
              test::AppSettings().Images.ChooseInitalImageFormat = false;
              return kind == TDocumentKind::Icon && !forOpen ? test::EditorMakers().NewIcon() : test::EditorMakers().ForKind(kind)();
          })
    {
        // The dialog's type picks the answer, as qobject_cast gives null for any other type. Each
        // branch notes a short word in asked; a dialog that fits none is noted by its object name
        // and answered with Ok.
        window->DialogRunner = [this](QDialog& d) {
            if (auto* il = qobject_cast<TImportImageListDialog*>(&d)) {
                asked << QStringLiteral("strip");
                il->edWidth->setValue(cell);
                il->edHeight->setValue(cell);
                // The runner takes the place of the modal loop, so nobody presses a button. The
                // dialog is ended by hand after the cell size is in, and the same result is
                // returned to the caller.
                il->done(QDialog::Accepted);
                return int(QDialog::Accepted);
            }
            if (qobject_cast<TNewImageSizeDialog*>(&d)) {
                asked << QStringLiteral("size");
                // The size question is declined each time, which is how a test reaches the
                // cancelled path.
                return int(QDialog::Rejected);
            }
            if (auto* props = qobject_cast<TIconPropertiesDialog*>(&d)) {
                asked << QStringLiteral("props");
                // The state is read before the text is set, because setText works on a disabled
                // field too and would say nothing about what the user may edit.
                nameEnabled = props->ui->edName->isEnabled();
                props->ui->edName->setText(newName);
                return int(QDialog::Accepted);
            }
            if (auto* import = qobject_cast<TImportImageDialog*>(&d)) {
                asked << QStringLiteral("import");
                import->ui->btSelectAll->click();
                import->ui->cbStretch->setChecked(stretch);
                return int(QDialog::Accepted);
            }
            asked << d.objectName();
            return int(QMessageBox::Ok);
        };
        module.OpenImageDialog->Runner = [this](QDialog& d) {
            auto& dialog = static_cast<QFileDialog&>(d);
            // The text may be one path or several names in quotes with spaces between them, as in
            // the file name field of an open dialog. Tests that add several files rely on the
            // second form.
            dialog.selectFile(open);
            return int(QDialog::Accepted);
        };
        module.SaveIconDialog->Runner = [this](QDialog& d) {
            auto& dialog = static_cast<QFileDialog&>(d);
            // Noted before selectFile replaces the choice, so proposed holds the name the program
            // offered and not the one the test picks.
            proposed << static_cast<TFileDialogBase&>(d).FileName;
            // An empty entry leaves the dialog on the format it came up with. Tests that save
            // without an extension set one, since the chosen entry then decides the format.
            if (!entry.isEmpty())
                dialog.selectNameFilter(entry);
            dialog.selectFile(saveTo);
            return int(QDialog::Accepted);
        };
    }
    QStringList asked, proposed;
    QString open, saveTo;
    int cell = 32;
    bool stretch = false;
    QString entry, newName;
    // Starts as true, so a false value can only come from a properties dialog that ran with its
    // name field disabled.
    bool nameEnabled = true;
};

TEST(EditorPictures, StripAsNewIconSavedUnderAProposedNameAndReopenedFromItsRecentEntry)
{
    QTemporaryDir dir;
    RecentFiles = std::make_unique<TReopenFileHolder>();
    // Three cells of 32 px, the same as the default for cell, so the strip is cut into exactly
    // three images.
    const QString strip = MakePng(dir, QStringLiteral("strip.png"), QStringLiteral("32x32"), {"red", "lime", "blue"});
    Window w(TDocumentKind::Icon);
    w.open = strip;
    // The empty path makes the import ask for a file, and the runner answers with the strip. Only
    // the strip question lands in asked, because the open dialog has a runner of its own.
    ASSERT_TRUE(w.window->ImportImageList(QString()));
    EXPECT_EQ(w.asked, QStringList{QStringLiteral("strip")});
    EXPECT_EQ(w.window->ImageList().count(), 3);
    EXPECT_EQ(w.window->Caption(), QStringLiteral("strip.png"));
    EXPECT_TRUE(w.window->Document().Imported);

    w.saveTo = dir.filePath(QStringLiteral("strip.ico"));
    ASSERT_TRUE(w.window->Save());
    // The proposal keeps the folder and base name of the strip and swaps .png for .ico, so that a
    // plain save does not write an icon over the source picture.
    EXPECT_EQ(w.proposed, QStringList{dir.filePath(QStringLiteral("strip.ico"))});
    // What goes into the recent files is the strip with its import suffix, not the new icon. The
    // second half of the test feeds this text back in.
    EXPECT_EQ(RecentFiles->Paths().value(0), strip + QStringLiteral(" /Import as icon"));
    QByteArray list;
    ASSERT_TRUE(RunOracle(QStringLiteral("icotool"), {QStringLiteral("-l"), w.saveTo}, "icoutils", &list));
    EXPECT_EQ(list.count("--width=32 --height=32"), 3) << list.toStdString();

    // The recent entry read again: the suffix goes, the strip is cut again without the open dialog.
    Window again(TDocumentKind::Icon);
    again.open = QStringLiteral("/nowhere.png"); // a run of the open dialog would fail the import
    ASSERT_TRUE(again.window->ImportImageList(RecentFiles->Paths().value(0)));
    // FileName is the bare path again, which shows that the suffix was removed before the file was
    // read and was not kept as part of the name.
    EXPECT_EQ(again.window->FileName, strip);
    EXPECT_EQ(again.window->ImageList().count(), 3);
    RecentFiles.reset();
}

TEST(EditorPictures, AFileWithoutImagesIsReportedAndTheOthersAreAdded)
{
    QTemporaryDir dir;
    const QString a = MakePng(dir, QStringLiteral("a.png"), QStringLiteral("24x24"), {"red"});
    // A data-URI text without a picture in it.
    const QString bad = dir.filePath(QStringLiteral("notes.b64"));
    test::WriteWholeFile(bad, QByteArray("no picture in here"));
    const QString b = MakePng(dir, QStringLiteral("b.png"), QStringLiteral("20x20"), {"blue"});
    Window w(TDocumentKind::Icon);
    // Plain names without folders are resolved against InitialDir, so that has to be set to the
    // temporary folder. The file without a picture stands in the middle to show that the loop goes
    // on past it.
    w.open = QStringLiteral("\"a.png\" \"notes.b64\" \"b.png\"");
    w.module.OpenImageDialog->InitialDir = dir.path();
    w.module.OpenImageDialog->FileName = a;
    w.window->ImageCommands().AddImageFromFile();
    EXPECT_TRUE(w.asked.contains(QStringLiteral("NotFoundMessage")));
    // One image from the new document plus a.png and b.png. The last one added sits at row 2 and
    // is 20 px wide.
    ASSERT_EQ(w.window->Icon().Images().Count(), 3);
    EXPECT_EQ(w.window->ImageList().currentRow(), 2) << "the last image added is shown";
    EXPECT_EQ(w.window->CurrentImage()->GetWidth(), 20);
    EXPECT_TRUE(w.window->GetModified());
    EXPECT_FALSE(w.module.OpenImageDialog->MultiSelect) << "multiple selection only for this run";
}

TEST(EditorPictures, ACancelledSizeQuestionEndsTheLoopAfterThatFile)
{
    QTemporaryDir dir;
    MakePng(dir, QStringLiteral("a.png"), QStringLiteral("24x24"), {"red"});
    MakePng(dir, QStringLiteral("big.png"), QStringLiteral("300x300"), {"lime"});
    MakePng(dir, QStringLiteral("c.png"), QStringLiteral("20x20"), {"blue"});
    Window w(TDocumentKind::Icon);
    w.open = QStringLiteral("\"a.png\" \"big.png\" \"c.png\"");
    w.module.OpenImageDialog->InitialDir = dir.path();
    // Taken before the run, so the check counts added images and does not depend on how many a new
    // document starts with.
    const int before = w.window->Icon().Images().Count();
    w.window->ImageCommands().AddImageFromFile();
    // One question in all: the 24 px picture raised none, the 300 px one did and was declined.
    // What had been added before the cancel stays in the document.
    EXPECT_EQ(w.asked, QStringList{QStringLiteral("size")});
    EXPECT_EQ(w.window->Icon().Images().Count(), before + 1) << "a.png only: the loop ended after big.png";
    EXPECT_TRUE(w.window->StopRequested);
}

TEST(EditorPictures, APictureBecomesAFloatingSelectionAtItsOwnSizeOrStretched)
{
    QTemporaryDir dir;
    const QString pic = MakePng(dir, QStringLiteral("p.png"), QStringLiteral("20x10"), {"red"});
    for (const bool stretch : {false, true}) {
        Window w(TDocumentKind::Icon);
        w.stretch = stretch;
        // The path is given, so no open dialog runs and the import window is the one question. A
        // new window for each case keeps the first selection out of the second.
        w.window->ImageCommands().ImportImage(pic);
        EXPECT_EQ(w.asked, QStringList{QStringLiteral("import")});
        const TPixelCanvas& box = w.window->Canvas().Box();
        EXPECT_TRUE(box.Selection().FrameActive);
        // Unstretched, the frame has the picture's own 20x10. Stretched, it fills the 32x32 image
        // on both sides, so the proportions are not kept.
        EXPECT_EQ(box.Selection().DestRect.Right - box.Selection().DestRect.Left, stretch ? 32 : 20);
        EXPECT_EQ(box.Selection().DestRect.Bottom - box.Selection().DestRect.Top, stretch ? 32 : 10);
    }
}

TEST(EditorPictures, ALargeClipboardPictureGoesThroughTheImportWindow)
{
    struct Case {
        int imageSide;
        bool throughImport;
    };
    // 100 + 100 against three times the image's width plus height.
    for (const Case c : {Case{16, true}, Case{48, false}}) {
        // The picture's sum is 200. For a 16 px image the limit is 3 * (16 + 16) = 96, so the
        // import window comes up; for 48 px it is 3 * (48 + 48) = 288 and the paste goes straight
        // in.
        Window w(TDocumentKind::Icon);
        TBitmap blank(c.imageSide, c.imageSide, pf24bit);
        w.window->Icon().Images().AddBitmap(blank, nullptr, 0);
        // The image was put into the model directly, not through a command, so the layer lists and
        // the visible list have to catch up first. Then index 1, behind the new document's own
        // image, can be shown.
        w.window->Project().EnsureLayerLists();
        w.window->List().FillImageList();
        w.window->ShowIconImage(1);
        QImage picture(100, 100, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QApplication::clipboard()->setImage(picture);
        w.window->Paste();
        EXPECT_EQ(w.asked.contains(QStringLiteral("import")), c.throughImport) << c.imageSide;
        // Both ways must end in a floating selection; they differ in whether the import window
        // comes first.
        EXPECT_TRUE(w.window->Canvas().Box().Selection().FrameActive) << c.imageSide;
        // The clipboard is shared by the whole process, so it is emptied before the next case or
        // test can paste from it.
        QApplication::clipboard()->clear();
    }
}

TEST(EditorPictures, TheCurrentImageIsExportedAloneWithItsHotSpot)
{
    QTemporaryDir dir;
    TIcon icon;
    for (const int side : {16, 32, 48}) {
        TBitmap colour(side, side, pf24bit);
        icon.Images().AddBitmap(colour, nullptr, 0);
        // Each side gets its own hot spot: 16 gives 4,8, 32 gives 8,16 and 48 gives 12,24.
        // Exporting the wrong image, or the right one with another's hot spot, would therefore
        // show in the listing.
        icon.Images()[icon.Images().Count() - 1]->HotSpotX = side / 4;
        icon.Images()[icon.Images().Count() - 1]->HotSpotY = side / 2;
    }
    const QString cur = dir.filePath(QStringLiteral("three.cur"));
    icon.SaveToCursorFile(cur);
    Window w(TDocumentKind::Cursor);
    int result = -1;
    w.window->Open(cur, 0, result, 0);
    ASSERT_EQ(result, 0);
    w.window->ImageList().setCurrentRow(1);

    w.entry = QStringLiteral("Cursor (*.cur) (*.cur)");
    // No extension is given; the file appears as one.cur because the chosen entry adds it.
    w.saveTo = dir.filePath(QStringLiteral("one"));
    w.window->ImageCommands().ExportImage();
    QByteArray list;
    ASSERT_TRUE(RunOracle(QStringLiteral("icotool"), {QStringLiteral("-l"), dir.filePath(QStringLiteral("one.cur"))},
                          "icoutils", &list));
    EXPECT_EQ(list.count("--index"), 1) << list.toStdString();
    EXPECT_TRUE(list.contains("--width=32 --height=32")) << list.toStdString();
    EXPECT_TRUE(list.contains("--hotspot-x=8 --hotspot-y=16")) << list.toStdString();

    // The next export proposes the folder of this one with the document's name.
    w.entry = QStringLiteral("PNG Image (*.png) (*.png)");
    w.saveTo = dir.filePath(QStringLiteral("two"));
    w.window->ImageCommands().ExportImage();
    // The second proposal joins two sources: the folder comes from the previous export, the name
    // "three" from the open document. It has no extension, since the entry chosen in the dialog
    // supplies that.
    EXPECT_EQ(w.proposed.value(1), dir.filePath(QStringLiteral("three")));
    QByteArray formats;
    // Each image in the file would print its own group ending in a semicolon, so the exact match
    // also shows that a single image was written.
    ASSERT_TRUE(RunOracle(QStringLiteral("identify-im6.q16"),
                          {QStringLiteral("-format"), QStringLiteral("%m %w;"), dir.filePath(QStringLiteral("two.png"))},
                          "imagemagick-6.q16", &formats));
    EXPECT_EQ(formats, QByteArray("PNG 32;"));
    // The export runs through the same dialog as the save but uses its own choice of formats.
    // Picking cursor and PNG here must not change what the next save preselects.
    EXPECT_EQ(w.module.IcoFilterIndex, 2) << "the save's remembered entries stay";
    EXPECT_EQ(w.module.CurFilterIndex, 6);
}

TEST(EditorPictures, ABmpExportFlattensLikeImageMagickOverWhite)
{
    QTemporaryDir dir;
    // A 24-bit 8 x 8 icon written with struct: the left half masked (black under the mask, as
    // pictures with transparency give), the right half red.
    const QString ico = dir.filePath(QStringLiteral("hole.ico"));
    // The bitmap header states twice the height because an icon stores the colour rows and then
    // the mask rows. A mask row is 0xF0 plus three padding bytes, which masks the left four
    // pixels. Colours are in blue, green, red order, so 0,0,200 is red. The picture data begins at
    // 22: 6 bytes of header plus one 16-byte entry.
    const QString script = QStringLiteral(
        "import struct,sys\nw=h=8\n"
        "bmp=struct.pack('<IiiHHIIiiII',40,w,h*2,1,24,0,0,0,0,0,0)+(bytes([0,0,0])*4+bytes([0,0,200])*4)*h+bytes([0xF0,0,0,0])*h\n"
        "open(sys.argv[1],'wb').write(struct.pack('<HHH',0,1,1)+struct.pack('<BBBBHHII',w,h,0,0,1,24,len(bmp),22)+bmp)\n");
    ASSERT_TRUE(RunOracle(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, ico}, "python3"));
    // Made for opening, so the window does not start with a new document of its own.
    Window w(TDocumentKind::Icon, true);
    int result = -1;
    w.window->Open(ico, 0, result, 0);
    ASSERT_EQ(result, 0);
    w.entry = QStringLiteral("Windows Bitmap (*.bmp) (*.bmp)");
    w.saveTo = dir.filePath(QStringLiteral("flat"));
    w.window->ImageCommands().ExportImage();
    // The same image through ImageMagick: the icon's picture over white.
    const QString png = dir.filePath(QStringLiteral("ref.png"));
    ASSERT_TRUE(RunOracle(QStringLiteral("convert-im6.q16"),
                          {ico, QStringLiteral("-background"), QStringLiteral("white"), QStringLiteral("-flatten"),
                           QStringLiteral("PNG24:") + png},
                          "imagemagick-6.q16"));
    const QImage ours(dir.filePath(QStringLiteral("flat.bmp")));
    ASSERT_FALSE(ours.isNull());
    // Both pictures are brought to the same format, so the comparison is about colours and not
    // about how each file stores them.
    const QImage a = ours.convertToFormat(QImage::Format_RGB32), b = QImage(png).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(a.size(), b.size());
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            ASSERT_EQ(a.pixel(x, y), b.pixel(x, y)) << x << "," << y;
    // Fixed values next to the comparison. The masked pixel is black in the file, so white here
    // proves that the mask was applied; the other one shows that unmasked red passes unchanged.
    EXPECT_EQ(ours.pixel(1, 1), qRgb(255, 255, 255));
    EXPECT_EQ(ours.pixel(6, 1), qRgb(200, 0, 0));
}

// A library link that hands out its own list and counts the reported changes. Its caption is
// empty, while the window title takes the library's name from the file path.
class OneItemLibrary : public TEditorLibraryLink {
public:
    TIconLibrary library;
    int changes = 0;
    TIconList& LibraryItems() override { return library.Icons; }
    QString LibraryFileName() const override { return QStringLiteral("/x/set.icl"); }
    QString LibraryCaption() const override { return QString(); }
    void ItemWrittenBack() override { ++changes; }
    TDocumentWindow* LibraryWindow() override { return nullptr; }
};

TEST(EditorPictures, PropertiesRenameALibraryItemButNotAFile)
{
    // Has to outlive the window, which keeps a pointer to it; declaring it first makes it the last
    // to be destroyed.
    OneItemLibrary lib;
    auto item = std::make_unique<TIcon>();
    TBitmap colour(16, 16, pf24bit);
    item->Images().AddBitmap(colour, nullptr, 0);
    lib.library.Icons.AddIcon(QStringLiteral("old"), std::move(item));
    Window w(TDocumentKind::Icon);
    w.window->Files().OpenFromLibrary(&lib, 0);
    w.newName = QStringLiteral("renamed");
    // The runner types newName and accepts. The rename must then reach three places: the item in
    // the library's list, one change report to the library, and the window's caption.
    w.window->Properties();
    EXPECT_TRUE(w.nameEnabled);
    EXPECT_EQ(lib.library.Icons.Name(0), QStringLiteral("renamed"));
    EXPECT_EQ(lib.changes, 1);
    EXPECT_EQ(w.window->Caption(), QStringLiteral("renamed, library set.icl"));

    // A document that belongs to no library has no item name to change. The dialog still opens,
    // but its name field is disabled.
    Window file(TDocumentKind::Icon);
    file.window->Properties();
    EXPECT_EQ(file.asked, QStringList{QStringLiteral("props")});
    EXPECT_FALSE(file.nameEnabled);
}

} // namespace
} // namespace glint
