// Layer view in real editor windows: through the main window's action, the visibility box under
// the mouse, the layer commands with their dialogs, and files that come back from a visit read by
// icotool and ImageMagick.
#include "editors/iconeditor.h"
#include "editors/iconeditor_parts.h"
#include "editors/model/iconeditor_document.h"
#include "editors/iconeditor_imagecmds.h"
#include "editors/EditorHarness.h"
#include "editors/MainHarness.h"
#include "editors/WindowInput.h"

#include "canvas/pixelcanvas_widget.h"
#include "canvas/layer_dialogs.h"
#include "iconformats/icon.h"
#include "iconformats/iconproject.h"
#include "iconformats/iconimage.h"
#include "platform/colormatch.h"
#include "platform/bitmap.h"
#include "appbase/appexception.h"
#include "shell/mainwindow.h"
#include "shell/mainwindow_open.h"
#include "appbase/model/settings.h"
#include "dialogs/confirm_dialog.h"
#include "support/GuiApp.h"
#include "support/Oracle.h"
#include "support/TempHome.h"

#include "ui_fmConfirm.h"
#include "ui_fmNewLayer.h"
#include "support/ProgramSettings.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCheckBox>
#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace glint {
namespace {

using test::Editor;
using test::MakePng;
using test::RunOracle;

// Returns icotool's listing of the images in an icon or cursor file. A failed run is recorded as a
// test failure but does not stop the caller, whose own checks then look at whatever output there
// was.
QString IcotoolList(const QString& path)
{
    QByteArray out;
    EXPECT_TRUE(RunOracle(QStringLiteral("icotool"), {QStringLiteral("-l"), path}, "icoutils", &out));
    return QString::fromLatin1(out);
}

// Answers the New Layer dialog with a name, an empty layer.
TDialogRunner AnswerNewLayer(const QString& name, QString* proposed = nullptr)
{
    // The captures are by value because the runner is called long after this function has
    // returned. The pointer is copied too, so the string it points to must live as long as the
    // runner is installed.
    return [=](QDialog& d) {
        auto& form = static_cast<TNewLayerDialog&>(d);
        // The suggested name has to be read here, before setText below overwrites it.
        if (proposed)
            *proposed = form.ui->edName->text();
        form.ui->edName->setText(name);
        form.ui->cbDup->setChecked(false);
        // done() sets the result without an event loop, so the runner can hand back result() at
        // once, as a closed modal dialog would.
        form.done(QDialog::Accepted);
        return form.result();
    };
}

// The viewport point inside row's visibility box.
QPoint GlyphPoint(TIconEditorWindow& window, int row)
{
    // visualItemRect is in viewport coordinates, which are also what QTest's mouse calls on the
    // viewport expect.
    const QRect r = window.ImageList().visualItemRect(window.ImageList().item(row));
    // QRect::bottom() is top + height - 1, so the 1 is added back before halving. A row with top 0
    // and height 40 has bottom 39 and centre 20, which puts the returned point at y = 29.
    const int centre = (r.top() + r.bottom() + 1) / 2;
    return QPoint(r.left() + window.List().ThumbColumnWidth + 1 + 8, centre + 2 + 7);
}

// A window holding one 32 x 32 red image from a file of ours.
void OpenPlain(Editor& e, const QTemporaryDir& dir)
{
    // The picture goes through a real file so that the editor opens it the way it opens a user's
    // icon.
    TIcon icon;
    TBitmap colour(32, 32, pf32bit);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            reinterpret_cast<uint32_t*>(colour.ScanLine(y))[x] = 0xFFFF0000;
    icon.Images().AddBitmap(colour, nullptr, 0);
    const QString path = dir.filePath(QStringLiteral("plain.ico"));
    icon.SaveToFile(path);
    e.open(path);
}

// Three layers on a 32 x 32 icon image: "Top", "Middle" and the image's own "Layer 1".
void ThreeLayers(Editor& e, const QTemporaryDir& dir)
{
    OpenPlain(e, dir);
    // Layer view has to be on before NewImage is called: the same command adds an image format
    // when it is off.
    e.window->Layers().ShowLayers(true);
    e.window->DialogRunner = AnswerNewLayer(QStringLiteral("Middle"));
    // The new layer takes the current row and becomes current itself. "Middle" therefore lands at
    // row 0 above "Layer 1", and "Top" then lands at row 0 above "Middle". The runner answering
    // "Top" stays installed afterwards, so a test that opens another dialog sets its own.
    e.window->ImageCommands().NewImage(0);
    e.window->DialogRunner = AnswerNewLayer(QStringLiteral("Top"));
    e.window->ImageCommands().NewImage(0);
    // Lets posted events run, so that the list is up to date before a test asks for row
    // rectangles.
    QCoreApplication::processEvents();
}

// Follows one new layer through the list, the canvas and the undo history, then repeats the
// command with a cancelled dialog to see that nothing is left behind.
TEST(EditorLayers, ListShowsTheLayersAndNewLayersGoAboveTheSelectedOne)
{
    // Declared ahead of the editor so that it is destroyed after it; locals go in reverse order.
    test::TempHome home;
    Editor e(TDocumentKind::Icon);
    QTemporaryDir dir;
    OpenPlain(e, dir);
    e.window->Layers().ShowLayers(true);
    ASSERT_TRUE(e.window->LayerView());
    EXPECT_EQ(e.window->Layers().LayerViewImageRow, 0);
    ASSERT_EQ(e.window->ImageList().count(), 1);
    EXPECT_EQ(e.window->ImageList().item(0)->text(), QStringLiteral("Layer 1"));
    QString proposed;
    e.window->DialogRunner = AnswerNewLayer(QStringLiteral("Ink"), &proposed);
    e.window->ImageCommands().NewImage(0);
    // The image has one layer, "Layer 1", so the dialog suggests the next number. The runner noted
    // this before it typed "Ink" over it.
    EXPECT_EQ(proposed, QStringLiteral("Layer 2"));
    ASSERT_EQ(e.window->ImageList().count(), 2);
    EXPECT_EQ(e.window->ImageList().item(0)->text(), QStringLiteral("Ink"));
    EXPECT_EQ(e.window->ImageList().currentRow(), 0);
    TPixelCanvas& box = e.window->Canvas().Box();
    EXPECT_EQ(box.CurrentLayer(), 0);
    // Compares addresses, not pixels: the canvas must edit the layer's own bitmap, since strokes
    // on a copy would not reach the layer.
    EXPECT_EQ(box.CurrentImage(), &box.Layers()->GetLayer(0)->Bitmap());
    EXPECT_TRUE(e.window->GetModified());
    // One Undo takes the new layer away again.
    e.window->Undo();
    EXPECT_EQ(e.window->ImageList().count(), 1);
    // Cancel adds nothing.
    e.window->DialogRunner = [](QDialog&) { return int(QDialog::Rejected); };
    e.window->ImageCommands().NewImage(0);
    EXPECT_EQ(e.window->ImageList().count(), 1);
}

// Sends mouse events to the list's viewport and checks both the layer's Hidden flag and the pixels
// painted in the box. Dialogs are counted rather than answered, so one opened by mistake shows up
// in the count.
TEST(EditorLayers, VisibilityBoxClickTogglesAndMarksModified_DoubleClickOpensNoDialog)
{
    test::TempHome home;
    Editor e(TDocumentKind::Icon);
    QTemporaryDir dir;
    ThreeLayers(e, dir);
    // Adding the layers has already marked the document modified; the flag is cleared so that the
    // check after the click can only be met by the click.
    e.window->SetModified(false);
    TIconLayersList& layers = *e.window->Canvas().Box().Layers();
    ASSERT_EQ(layers.Count(), 3);
    QWidget* viewport = e.window->ImageList().viewport();
    int dialogs = 0;
    e.window->DialogRunner = [&](QDialog&) {
        ++dialogs;
        return int(QDialog::Rejected);
    };
    QTest::mouseClick(viewport, Qt::LeftButton, {}, GlyphPoint(*e.window, 1));
    EXPECT_TRUE(layers.GetLayer(1)->Hidden);
    EXPECT_TRUE(e.window->List().LayerGlyphClicked);
    EXPECT_TRUE(e.window->GetModified());
    // Row 0 is current because ThreeLayers added "Top" last. The click was on row 1, so a changed
    // current row would mean the box click also selected.
    EXPECT_EQ(e.window->ImageList().currentRow(), 0) << "a box click selects nothing";
    // The hidden layer's box is empty, a visible one holds the eye.
    const QImage rows = viewport->grab().toImage();
    // Counts dark pixels in a 15 x 13 area around the box's centre, where the eye is drawn. It
    // reads the picture grabbed above, so both rows are judged from the same moment. Viewport
    // coordinates are used as image pixels, which assumes a device pixel ratio of 1.
    auto darkInBox = [&](int row) {
        const QPoint c = GlyphPoint(*e.window, row);
        int dark = 0;
        for (int y = c.y() - 6; y <= c.y() + 6; ++y)
            for (int x = c.x() - 7; x <= c.x() + 7; ++x)
                dark += qGray(rows.pixel(x, y)) < 80;
        return dark;
    };
    EXPECT_EQ(darkInBox(1), 0);
    EXPECT_GT(darkInBox(0), 5);

    // A double click (press, release, double-click press) toggles twice and opens no properties.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, GlyphPoint(*e.window, 2));
    // The first click hides the layer and the double-click press that follows shows it again.
    // Ignoring the second press as a mere repeat would leave the layer hidden.
    EXPECT_TRUE(layers.GetLayer(2)->Hidden);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, GlyphPoint(*e.window, 2));
    EXPECT_FALSE(layers.GetLayer(2)->Hidden);
    EXPECT_EQ(dialogs, 0);

    // A double click on the row's name opens the layer properties.
    const QRect r = e.window->ImageList().visualItemRect(e.window->ImageList().item(2));
    // The visibility box is centred 9 pixels past the thumbnail column and darkInBox looks 7
    // further, to 16. An offset of 30 is therefore well clear of it and falls on the name.
    const QPoint name(r.left() + e.window->List().ThumbColumnWidth + 30, r.top() + 4);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, name);
    // The plain click comes first because a real double click also begins with one.
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, name);
    EXPECT_EQ(dialogs, 1);
}

// Drives the popup's action directly and then the properties dialog, on a hidden layer and on a
// visible one. Unlike a click on the box, hiding through the popup must leave the modified flag
// alone.
TEST(EditorLayers, PopupVisibilityLeavesTheDocumentUnmodified_PropertiesApply)
{
    test::TempHome home;
    Editor e(TDocumentKind::Cursor);
    QTemporaryDir dir;
    ThreeLayers(e, dir);
    e.window->SetModified(false);
    // The popup and the properties command act on the current layer, here "Middle".
    e.window->ImageList().setCurrentRow(1);
    QAction* show = e.window->List().pmLayer->findChild<QAction*>(QStringLiteral("pmLayerShow"));
    ASSERT_TRUE(show);
    // The item's tick is brought up to date when the menu is about to open. Emitting the signal
    // does that without showing a menu, which would wait for input.
    Q_EMIT e.window->List().pmLayer->aboutToShow();
    EXPECT_TRUE(show->isChecked());
    show->trigger();
    TIconLayersList& layers = *e.window->Canvas().Box().Layers();
    EXPECT_TRUE(layers.GetLayer(1)->Hidden);
    EXPECT_FALSE(e.window->GetModified());
    Q_EMIT e.window->List().pmLayer->aboutToShow();
    EXPECT_FALSE(show->isChecked());
    // The cursor editors offer no save item.
    EXPECT_FALSE(e.window->List().pmLayer->findChild<QAction*>(QStringLiteral("pmLayerSave")));

    // The properties of a hidden current layer open: they change no pixel.
    QStringList errors;
    // The handler holds a reference to the local list, so it has to be removed before the test
    // ends.
    SetExceptionHandler([&](const QString& m) { errors << m; });
    e.window->DialogRunner = [](QDialog& d) {
        d.done(QDialog::Accepted);
        return d.result();
    };
    // Guard returns a callable, and the trailing parentheses run it.
    Guard([&] { e.window->Layers().LayerProperties(); })();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_TRUE(layers.GetLayer(1)->Hidden) << "its Visible box was left unticked";
    SetExceptionHandler({});
    // On a visible layer the dialog's OK marks the document modified.
    e.window->ImageList().setCurrentRow(0);
    // The runner that accepts the dialog is still installed from above, so this is a plain OK with
    // no field changed.
    e.window->Layers().LayerProperties();
    EXPECT_TRUE(e.window->GetModified());
}

// Checks the question's wording, then that No keeps the layer and Yes removes it, and where the
// selection goes for the bottom row and for the top row, which has none above it.
TEST(EditorLayers, DeleteAsksWithTheNameAndSelectsTheRowAbove)
{
    test::TempHome home;
    // With this setting off the command deletes without asking, and the runner would never see the
    // question.
    test::AppSettings().Confirm.ConfirmDLFI = true;
    Editor e(TDocumentKind::Icon);
    QTemporaryDir dir;
    ThreeLayers(e, dir);
    e.window->DialogRunner = AnswerNewLayer(QStringLiteral("Fourth"));
    // The layer is inserted at the current row, not at the number passed to NewImage: the argument
    // is 0 in the call below, yet "Fourth" lands at row 2.
    e.window->ImageList().setCurrentRow(2);
    e.window->ImageCommands().NewImage(0); // at row 2: Top, Middle, Fourth, Layer 1
    ASSERT_EQ(e.window->ImageList().count(), 4);
    QString asked;
    auto answer = [&](bool ok) {
        // The inner lambda outlives the call that makes it, so ok is copied; asked belongs to the
        // test and can be held by reference.
        return [&asked, ok](QDialog& d) {
            asked = static_cast<TConfirmDialog&>(d).ui->lb->text();
            d.done(ok ? QDialog::Accepted : QDialog::Rejected);
            return d.result();
        };
    };
    e.window->ImageList().setCurrentRow(3);
    e.window->DialogRunner = answer(false);
    e.window->ImageCommands().DeleteImage();
    EXPECT_EQ(asked, QStringLiteral("Remove \"Layer 1\" layer from the current image?"));
    EXPECT_EQ(e.window->ImageList().count(), 4);

    e.window->DialogRunner = answer(true);
    e.window->ImageCommands().DeleteImage();
    ASSERT_EQ(e.window->ImageList().count(), 3);
    // Row 3 of four is gone, so the selection moves up to row 2. The canvas must follow to the
    // same layer, or drawing would go into one the list does not show as selected.
    EXPECT_EQ(e.window->ImageList().currentRow(), 2);
    EXPECT_EQ(e.window->Canvas().Box().CurrentLayer(), 2);
    EXPECT_EQ(e.window->ImageList().item(2)->text(), QStringLiteral("Fourth"));

    e.window->ImageList().setCurrentRow(0);
    e.window->ImageCommands().DeleteImage();
    ASSERT_EQ(e.window->ImageList().count(), 2);
    // There is no row above row 0, so the selection stays at 0 and "Middle" moves up into it.
    EXPECT_EQ(e.window->ImageList().currentRow(), 0);
    EXPECT_EQ(e.window->ImageList().item(0)->text(), QStringLiteral("Middle"));
    EXPECT_EQ(e.window->Canvas().Box().CurrentLayer(), 0);
    // Undo brings the top layer back.
    e.window->Undo();
    EXPECT_EQ(e.window->ImageList().count(), 3);
    EXPECT_EQ(e.window->ImageList().item(0)->text(), QStringLiteral("Top"));
}

// The copy takes the original's place and its name with a number added: from Top, Middle, Layer 1
// the list becomes Top, Middle1, Middle, Layer 1, with the copy current.
TEST(EditorLayers, DuplicateTakesTheRowAndMovesTheOriginalDown)
{
    test::TempHome home;
    Editor e(TDocumentKind::Animation);
    QTemporaryDir dir;
    ThreeLayers(e, dir);
    e.window->ImageList().setCurrentRow(1);
    e.window->ImageCommands().DuplicateImage();
    ASSERT_EQ(e.window->ImageList().count(), 4);
    EXPECT_EQ(e.window->ImageList().currentRow(), 1);
    EXPECT_EQ(e.window->ImageList().item(1)->text(), QStringLiteral("Middle1"));
    EXPECT_EQ(e.window->ImageList().item(2)->text(), QStringLiteral("Middle"));
}

// Visits layer view on both images of a cursor made by icotool, saving inside and outside it, and
// lets icotool read the result back, so the check does not rest on the program's own reader.
TEST(EditorLayers, CursorRoundTripKeepsHotSpotsAndDepths)
{
    test::TempHome home;
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.png")), b = dir.filePath(QStringLiteral("b.png"));
    const QString cur = dir.filePath(QStringLiteral("c.cur"));
    MakePng(a, 32, "red");
    MakePng(b, 16, "blue");
    // In icotool -b applies to the picture named after it: the 32-pixel image is written at 8 bits
    // and the 16-pixel one at 32. Differing depths would reveal one image's depth being applied to
    // the other. The hot spot 9,4 applies to both.
    ASSERT_TRUE(RunOracle(QStringLiteral("icotool"),
                          {QStringLiteral("-c"), QStringLiteral("--cursor"), QStringLiteral("-X"), QStringLiteral("9"),
                           QStringLiteral("-Y"), QStringLiteral("4"), QStringLiteral("-o"), cur, QStringLiteral("-b"),
                           QStringLiteral("8"), a, QStringLiteral("-b"), QStringLiteral("32"), b},
                          "icoutils"));
    Editor e(TDocumentKind::Cursor);
    e.open(cur);
    for (int row : {0, 1}) {
        e.window->ShowIconImage(row);
        e.window->Layers().ShowLayers(true);
        e.window->DialogRunner = AnswerNewLayer(QStringLiteral("Extra"));
        // A cursor file cannot hold layers, so with a second one present the save has to write
        // them as a single picture.
        e.window->ImageCommands().NewImage(0);
        // Saving in layer view writes the image at its own depth too.
        ASSERT_TRUE(e.window->Save());
        e.window->Layers().ShowLayers(false);
        EXPECT_FALSE(e.window->LayerView());
        // Leaving layer view must come back to the image whose layers were shown. The second pass
        // proves it, since a return to row 0 would pass unnoticed in the first.
        EXPECT_EQ(e.window->CurrentIndex(), row);
    }
    ASSERT_TRUE(e.window->Save());
    const QString list = IcotoolList(cur);
    EXPECT_TRUE(list.contains(QStringLiteral("--width=32 --height=32 --bit-depth=8"))) << list.toStdString();
    EXPECT_TRUE(list.contains(QStringLiteral("--width=16 --height=16 --bit-depth=32"))) << list.toStdString();
    // Two matches, one for each image: neither may lose its hot spot.
    EXPECT_EQ(list.count(QStringLiteral("--hotspot-x=9 --hotspot-y=4")), 2) << list.toStdString();
}

// The 256-pixel image is stored as PNG inside the icon. Entering and leaving layer view without an
// edit must keep that, both in the image's Packed flag and in the saved file as ImageMagick reads
// it.
TEST(EditorLayers, IconRoundTripKeepsThePngEntry)
{
    test::TempHome home;
    QTemporaryDir dir;
    const QString small = dir.filePath(QStringLiteral("s.png")), big = dir.filePath(QStringLiteral("b.png"));
    const QString ico = dir.filePath(QStringLiteral("f.ico"));
    MakePng(small, 32, "red");
    MakePng(big, 256, "blue");
    // -r makes icotool store the picture that follows as it is, in PNG form, instead of converting
    // it to a bitmap entry.
    ASSERT_TRUE(RunOracle(QStringLiteral("icotool"),
                          {QStringLiteral("-c"), QStringLiteral("-o"), ico, small, QStringLiteral("-r"), big}, "icoutils"));
    Editor e(TDocumentKind::Icon);
    e.open(ico);
    // The image is looked up by its width, so the test does not depend on the order of the list
    // after opening.
    for (int row = 0; row < e.window->Icon().Images().Count(); ++row)
        if (e.window->Icon().Images()[row]->GetWidth() == 256)
            e.window->ShowIconImage(row);
    // Stops here if the large image was not found or was not read as packed, since the checks
    // below would then prove nothing.
    ASSERT_TRUE(e.window->CurrentImage()->Packed);
    e.window->Layers().ShowLayers(true);
    e.window->Layers().ShowLayers(false);
    EXPECT_TRUE(e.window->CurrentImage()->Packed);
    ASSERT_TRUE(e.window->Save());
    QByteArray formats;
    // Prints width and format of every entry, one to a line, so the large one must appear as "256
    // PNG".
    ASSERT_TRUE(RunOracle(QStringLiteral("identify-im6.q16"), {QStringLiteral("-format"), QStringLiteral("%w %m\n"), ico},
                          "imagemagick-6.q16", &formats));
    EXPECT_TRUE(formats.contains("256 PNG")) << formats.toStdString();
}

// Toggles the view with the main window's own action and checks that the shared draw actions
// change caption, visibility and enabled state with it, and change back.
TEST(EditorLayers, SwitchedThroughTheMainWindowActionWithItsCaptions)
{
    test::EditorsHome home;
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("p.png")), ico = dir.filePath(QStringLiteral("f.ico"));
    MakePng(png, 32, "green");
    ASSERT_TRUE(RunOracle(QStringLiteral("icotool"), {QStringLiteral("-c"), QStringLiteral("-o"), ico, png}, "icoutils"));
    {
        // The inner block destroys the main window while the home and its services, declared
        // outside, still exist.
        TMainWindow main(home.services, test::AppSettings());
        // Turns down the welcome dialog, which would otherwise wait for a user.
        main.WelcomeRunner = [](QDialog&) { return int(QDialog::Rejected); };
        main.show();
        auto* editor = dynamic_cast<TIconEditorWindow*>(main.Opening().OpenDocument(ico));
        ASSERT_TRUE(editor);
        QCoreApplication::processEvents();
        QAction* layers = main.Action(QStringLiteral("aViewLayers"));
        QAction* drawNew = main.Action(QStringLiteral("aDrawNew"));
        EXPECT_EQ(drawNew->text(), QStringLiteral("&New Image Format..."));
        layers->trigger();
        EXPECT_TRUE(editor->LayerView());
        EXPECT_TRUE(layers->isChecked());
        EXPECT_EQ(drawNew->text(), QStringLiteral("&Insert New Layer..."));
        EXPECT_EQ(main.Action(QStringLiteral("aDrawDelete"))->text(), QStringLiteral("&Delete Layer"));
        // Captions changed with the trigger itself, but visibility and enabled state are refreshed
        // on idle, so the test calls that step by hand.
        main.UpdateUIOnIdle();
        EXPECT_FALSE(main.Action(QStringLiteral("aDrawConvert"))->isVisible());
        // An image needs at least one layer, so the sole one cannot be deleted; adding "Two" below
        // makes the action available.
        EXPECT_FALSE(main.Action(QStringLiteral("aDrawDelete"))->isEnabled()) << "one layer";
        editor->DialogRunner = AnswerNewLayer(QStringLiteral("Two"));
        drawNew->trigger();
        EXPECT_EQ(editor->ImageList().count(), 2);
        main.UpdateUIOnIdle();
        EXPECT_TRUE(main.Action(QStringLiteral("aDrawDelete"))->isEnabled());
        layers->trigger();
        EXPECT_FALSE(editor->LayerView());
        EXPECT_FALSE(layers->isChecked());
        EXPECT_EQ(drawNew->text(), QStringLiteral("&New Image Format..."));
        // Two layers were listed a moment ago; outside layer view the list counts images again,
        // and there is one.
        EXPECT_EQ(editor->ImageList().count(), 1);
        // Clears the flag before the window is destroyed with changes that were never saved.
        editor->SetModified(false);
    }
}

// Edit > Paste of a red 16 x 16 square, left afloat; the clipboard is emptied again.
void PasteRedSquare(test::MainWithEditors& w)
{
    // 16 x 16 covers just a part of the canvas, so a test can tell pasted pixels from untouched
    // ones.
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    QApplication::clipboard()->setImage(red);
    w.TriggerEnabled("aEditPaste");
    // The clipboard belongs to the whole application, so its content would carry over into later
    // tests.
    QApplication::clipboard()->clear();
}

// A paste still afloat when the view switches either way is written into what was shown before
// the switch (the image, or its layer): it shows after it, and undo has no step of it.
TEST(EditorLayers, TheSwitchWritesAFloatingPasteInBeforeIt)
{
    for (const bool entering : {true, false}) {
        SCOPED_TRACE(entering ? "entering" : "leaving");
        test::MainWithEditors w;
        TIconEditorWindow* editor = w.New("aFileNewIcon");
        ASSERT_TRUE(editor);
        // To test leaving, layer view is switched on before the paste, so that the paste floats
        // over a layer.
        if (!entering) {
            w.TriggerEnabled("aViewLayers");
            ASSERT_TRUE(editor->LayerView());
        }
        TPixelCanvas& box = editor->Canvas().Box();
        PasteRedSquare(w);
        ASSERT_TRUE(box.Selection().FrameActive);
        // TColor keeps red in the low byte, so 0x0000FF is red. The pixel must not be red yet:
        // that shows the paste is still afloat and makes the check after the switch meaningful.
        ASSERT_NE(ReadColor(*box.CurrentImage(), 3, 3) & 0xFFFFFF, TColor(0x0000FF));
        w.TriggerEnabled("aViewLayers");
        ASSERT_EQ(editor->LayerView(), entering);
        EXPECT_FALSE(box.Selection().FrameActive);
        // CurrentImage() is asked again because the switch changes which bitmap the canvas works
        // on.
        EXPECT_EQ(ReadColor(*box.CurrentImage(), 3, 3) & 0xFFFFFF, TColor(0x0000FF));
        // The square covers 0 to 15 both ways, so 20,20 lies outside it and must look like the far
        // background at 30,30.
        EXPECT_EQ(ReadColor(*box.CurrentImage(), 20, 20) & 0xFFFFFF, ReadColor(*box.CurrentImage(), 30, 30) & 0xFFFFFF)
            << "the paste stays where it was put";
        EXPECT_FALSE(w.Enabled("aEditUndo"));
        EXPECT_TRUE(editor->GetModified());
    }
}

// A paste still afloat when another layer's row is clicked goes into the layer it was pasted on,
// and the layer clicked is left as it was.
TEST(EditorLayers, ClickingAnotherLayerWritesAFloatingPasteIntoTheLayerLeft)
{
    test::MainWithEditors w;
    TIconEditorWindow* editor = w.New("aFileNewIcon");
    ASSERT_TRUE(editor);
    w.TriggerEnabled("aViewLayers");
    editor->DialogRunner = AnswerNewLayer(QStringLiteral("Top"));
    w.TriggerEnabled("aDrawNew");
    editor->DialogRunner = {};
    TPixelCanvas& box = editor->Canvas().Box();
    ASSERT_EQ(box.Layers()->Count(), 2);
    ASSERT_EQ(box.CurrentLayer(), 0);
    TBitmap below;
    // Taken before the paste, as the reference for the byte comparison at the end.
    below.Assign(box.Layers()->GetLayer(1)->Bitmap());
    PasteRedSquare(w);
    ASSERT_TRUE(box.Selection().FrameActive);
    const QRect r = editor->ImageList().visualItemRect(editor->ImageList().item(1));
    QTest::mouseClick(editor->ImageList().viewport(), Qt::LeftButton, {}, r.center());
    w.Settle();
    ASSERT_EQ(box.CurrentLayer(), 1);
    EXPECT_FALSE(box.Selection().FrameActive);
    EXPECT_EQ(ReadColor(box.Layers()->GetLayer(0)->Bitmap(), 3, 3) & 0xFFFFFF, TColor(0x0000FF));
    const TBitmap& now = box.Layers()->GetLayer(1)->Bitmap();
    // Compares raw rows at 4 bytes a pixel, as the layers are 32-bit, so a change in alpha alone
    // is caught too.
    for (int y = 0; y < now.Height(); ++y)
        ASSERT_EQ(memcmp(now.ScanLine(y), below.ScanLine(y), size_t(now.Width()) * 4), 0) << "row " << y;
}

// A selection of Layer 1 dragged and moved, no click outside it, then a layer command: the move
// lands in Layer 1 first, as a click on another row lands it, and the layers the command adds,
// copies, hides or moves hold it nowhere else. Layer 1 is the picture of a blue icon with a red
// 8 x 6 block at (4, 4), under an empty layer "Top"; the block is moved by (10, 10).
TEST(EditorLayers, EveryLayerCommandLandsAMovedSelectionInItsOwnLayerFirst)
{
    struct TCase {
        const char* name;
        std::function<void(test::MainWithEditors&, TIconEditorWindow&)> run;
        bool layerOneStays; // the command leaves Layer 1 in the list
    };
    // Builds a case that triggers a named action found among the window's children. The name is
    // kept as a bare pointer, which is fine for the string literals passed here. ASSERT_TRUE
    // leaves just the inner lambda, so the test goes on to its checks after a failure.
    const auto popupItem = [](const char* item) {
        return [item](test::MainWithEditors& w, TIconEditorWindow& e) {
            auto* action = e.findChild<QAction*>(QLatin1String(item));
            ASSERT_TRUE(action) << item;
            action->trigger();
            w.Settle();
        };
    };
    const TCase cases[] = {
        {"Insert New Layer (Ctrl+I)",
         [](test::MainWithEditors& w, TIconEditorWindow& e) {
             e.DialogRunner = AnswerNewLayer(QStringLiteral("Fresh"));
             test::Key(w, e, Qt::Key_I);
         },
         true},
        {"Duplicate Layer (Ctrl+D)", [](test::MainWithEditors& w, TIconEditorWindow& e) { test::Key(w, e, Qt::Key_D); },
         true},
        {"Delete Layer (Ctrl+Del)",
         [](test::MainWithEditors& w, TIconEditorWindow& e) {
             // Asking is switched off so that the key deletes at once, then on again because the
             // settings are shared with the cases and tests that follow.
             test::AppSettings().Confirm.ConfirmDLFI = false;
             test::Key(w, e, Qt::Key_Delete);
             test::AppSettings().Confirm.ConfirmDLFI = true;
         },
         false},
        {"Visible Layer (popup)", popupItem("pmLayerShow"), true},
        {"Layer Properties (menu)",
         [](test::MainWithEditors& w, TIconEditorWindow& e) {
             e.DialogRunner = [](QDialog& d) {
                 d.done(QDialog::Accepted);
                 return int(QDialog::Accepted);
             };
             w.TriggerEnabled("mnToolsLayerProps");
         },
         true},
        {"Layer Properties (popup)", popupItem("pmLayerProps"), true},
        // The row dropped above the other one: what the list's drop runs.
        {"Move layer (drop in the list)",
         [](test::MainWithEditors& w, TIconEditorWindow& e) {
             // Row 1 is Layer 1, the layer with the moved selection, so the move has to be written
             // in before the rows change places.
             e.List().MoveImageRow(1, 0);
             w.Settle();
         },
         true},
    };
    // An error the program shows (a step refused on a hidden layer) is collected, not shown.
    QStringList shown;
    // shown is declared outside the loop so that the handler's reference stays valid through all
    // the cases; it is emptied after each.
    SetExceptionHandler([&](const QString& m) { shown << m; });
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        test::MainWithEditors w;
        TIconEditorWindow* editor = w.Open(test::RedBlockIcon(dir), 8);
        ASSERT_TRUE(editor);
        w.TriggerEnabled("aViewLayers");
        editor->DialogRunner = AnswerNewLayer(QStringLiteral("Top"));
        w.TriggerEnabled("aDrawNew");
        // Accepts whatever dialog a command opens. Cases that need another answer install their
        // own runner.
        editor->DialogRunner = [](QDialog& d) {
            d.done(QDialog::Accepted);
            return int(QDialog::Accepted);
        };
        TPixelCanvas& box = editor->Canvas().Box();
        ASSERT_EQ(box.Layers()->Count(), 2);
        // The new layer "Top" became current at row 0, so Layer 1 has to be selected again before
        // its block can be dragged.
        test::ClickRow(w, *editor, 1);
        ASSERT_EQ(box.CurrentLayer(), 1);
        // Both corners are included: columns 4 to 11 and rows 4 to 9 make exactly the 8 x 6 block.
        test::Drag(w, *editor, "aToolSelector", 4, 4, 11, 9);
        test::DragSelection(w, *editor, 10, 10);
        ASSERT_TRUE(box.Selection().FrameActive);
        // 4 + 10 = 14 confirms that the selection was really moved and is still floating when the
        // command starts.
        ASSERT_EQ(box.Selection().DestRect.Left, 14);

        c.run(w, *editor);
        EXPECT_FALSE(box.Selection().FrameActive) << "written in";

        const auto isRed = [](const TBitmap& b, int x, int y) { return (ReadColor(b, x, y) & 0xFFFFFF) == 0x0000FF; };
        const TIconLayersList& layers = *box.Layers();
        bool layerOne = false;
        for (int i = 0; i < layers.Count(); ++i) {
            const TIconLayer& layer = *layers.GetLayer(i);
            const TBitmap& b = layer.Bitmap();
            // Counting red over the whole layer finds stray pixels that checks at single points
            // would miss.
            int red = 0;
            for (int y = 0; y < b.Height(); ++y)
                for (int x = 0; x < b.Width(); ++x)
                    red += isRed(b, x, y);
            SCOPED_TRACE(layer.Name.toStdString());
            if (layer.Name == QStringLiteral("Layer 1")) {
                layerOne = true;
                // 8 x 6 = 48: the block is there once and whole, with nothing left at the old
                // place and nothing cut off.
                EXPECT_EQ(red, 48);
                // The moved block covers columns 14 to 21 and rows 14 to 19, which holds 15,15;
                // the old one held 5,5.
                EXPECT_TRUE(isRed(b, 15, 15)) << "moved";
                EXPECT_FALSE(isRed(b, 5, 5)) << "moved away";
            } else if (red > 0) {
                // Only a copy of Layer 1 made after the move holds the block, where it was moved.
                EXPECT_EQ(red, 48);
                EXPECT_TRUE(isRed(b, 15, 15));
                EXPECT_FALSE(isRed(b, 5, 5));
            }
        }
        // Also catches a Layer 1 that has vanished, in which case the checks inside the loop would
        // never have run.
        EXPECT_EQ(layerOne, c.layerOneStays);
        EXPECT_TRUE(shown.isEmpty()) << shown.join(u'\n').toStdString();
        shown.clear();
        editor->SetModified(false);
    }
    // The handler refers to a local list and must not outlive it.
    SetExceptionHandler({});
}

} // namespace
} // namespace glint
