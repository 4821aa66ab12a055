// The Effects commands and the palette panel of a real editor window on icons made by outside
// tools: each effect works on the floating selection alone and undoes in one step; rotations and
// negatives match ImageMagick; Round Corners offers the radius last confirmed; palette edits of an
// 8-bit image are one undo step each.
#include "editors/iconeditor.h"
#include "editors/iconeditor_parts.h"
#include "editors/model/iconeditor_document.h"
#include "editors/iconeditor_effects.h"
#include "editors/EditorHarness.h"
#include "editors/MainHarness.h"

#include "canvas/pixelcanvas_widget.h"
#include "canvas/palettepanel.h"
#include "canvas/replacecolor_dialog.h"
#include "graphics/bitmapops.h"
#include "graphics/bitmapops_effects.h"
#include "iconformats/icon.h"
#include "iconformats/iconimage.h"
#include "platform/colormatch.h"
#include "platform/bitmap.h"
#include "appbase/model/glyphlist.h"
#include "shell/mainwindow.h"
#include "shell/mainwindow_open.h"
#include "appbase/model/settings.h"
#include "support/GuiApp.h"
#include "support/Oracle.h"
#include "support/TempHome.h"
#include "ui_fmReplaceColor.h"
#include "support/ProgramSettings.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QDir>
#include <QGuiApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QSpinBox>
#include <QTest>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace glint {
namespace {

using test::RunOracle;

// Joins the rows of a bitmap into one byte array, so that two pictures can be compared with a
// plain ==. Each row adds RowBytes() bytes with nothing in between: in a 16 pixel wide 32-bit
// image a row takes 64 bytes, and row y starts at y * 64. The result carries neither size nor
// pixel format, so compare only bitmaps that share both.
QByteArray Pixels(const TBitmap& bitmap)
{
    QByteArray bytes;
    for (int y = 0; y < bitmap.Height(); ++y)
        bytes.append(reinterpret_cast<const char*>(bitmap.ScanLine(y)), bitmap.RowBytes());
    return bytes;
}

// A 16 x 16 picture with colour and alpha gradients, as a 32-bit icon made by icotool.
QString MakeIcon32(const QDir& dir, int width = 16, int height = 16)
{
    const QString png = dir.filePath(QStringLiteral("in.png")), ico = dir.filePath(QStringLiteral("f.ico"));
    const QString size = QStringLiteral("%1x%2").arg(width).arg(height);
    // The second gradient is turned on its side and becomes the alpha channel, so colour changes
    // from top to bottom and alpha from left to right. In a square picture alpha runs from about
    // 48 (0x30) at the left to 255 at the right, so no pixel starts out fully transparent.
    EXPECT_TRUE(RunOracle(QStringLiteral("convert-im6.q16"),
                          {QStringLiteral("-size"), size, QStringLiteral("gradient:#ff4020-#2060c0"), QStringLiteral("("),
                           QStringLiteral("-size"), size, QStringLiteral("gradient:white-#303030"), QStringLiteral("-rotate"),
                           QStringLiteral("90"), QStringLiteral(")"), QStringLiteral("-alpha"), QStringLiteral("off"),
                           QStringLiteral("-compose"), QStringLiteral("copyopacity"), QStringLiteral("-composite"),
                           QStringLiteral("PNG32:") + png},
                          "imagemagick-6.q16"));
    EXPECT_TRUE(RunOracle(QStringLiteral("icotool"), {QStringLiteral("-c"), QStringLiteral("-o"), ico, png}, "icoutils"));
    return ico;
}

// Every dialog is confirmed; number boxes are moved off their start so the effect does something.
int ConfirmWithValues(QDialog& dialog)
{
    for (QSpinBox* box : dialog.findChildren<QSpinBox*>()) {
        if (!box->isEnabled())
            continue;
        // A third of the maximum, but at least 1: a maximum of 100 gives 33, and a maximum of 2
        // gives 1 where plain division would give 0. A box whose range ends at 0 or below takes a
        // third of its minimum instead, so -100 to 0 gives -33.
        const int want = box->maximum() > 0 ? std::max(1, box->maximum() / 3) : box->minimum() / 3;
        box->setValue(want);
    }
    return QDialog::Accepted;
}

// The main window's glyphs of the transparent and inverted cells stand in for its image list.
TGlyphList& SpecialCellGlyphs()
{
    static TGlyphList list;
    if (list.Cells.isEmpty()) {
        list.Width = list.Height = 16;
        // The order of the colours fixes the cell numbers: light grey is cell 0 and dark grey cell
        // 1, the indexes that EditorWindow hands to the panel as TransparentImageIndex and
        // InvertedImageIndex.
        for (QRgb c : {qRgb(200, 200, 200), qRgb(30, 30, 30)}) {
            QImage cell(16, 16, QImage::Format_ARGB32);
            cell.fill(c);
            list.Cells << cell;
        }
    }
    return list;
}

// A shown editor window with its dialogs answered by code, plus shortcuts to the canvas and the
// undo list. The window belongs to this struct, so references taken from Box() or Steps() end with
// it.
struct EditorWindow {
    explicit EditorWindow(TDocumentKind kind = TDocumentKind::Icon)
    {
        // Must come before the window is made: Qt allows no widget without an application object.
        test::EnsureGuiApp();
        // The cast is unchecked, so kind must be one whose maker returns a TIconEditorWindow. The
        // tests here pass Icon and Cursor.
        window.reset(static_cast<TIconEditorWindow*>(test::EditorMakers().ForKind(kind)()));
        // The glyphs are in place before show() and processEvents(), so the first paint of the
        // panel already has its two special cells.
        window->Palette().PalPanel->Images = &SpecialCellGlyphs();
        window->Palette().PalPanel->TransparentImageIndex = 0;
        window->Palette().PalPanel->InvertedImageIndex = 1;
        window->resize(900, 700);
        window->show();
        window->DialogRunner = ConfirmWithValues;
        QCoreApplication::processEvents();
    }
    void Open(const QString& path)
    {
        // Starts at -1 so that an Open that never writes a result fails too. The ASSERT leaves
        // only this method: the test that called it records the failure but runs on.
        int result = -1;
        window->Open(path, 0, result, 0);
        ASSERT_EQ(result, 0);
    }
    TPixelCanvas& Box() { return window->Canvas().Box(); }
    TIconUndoList& Steps() { return window->Document().History()->List(); }
    // Needs at least one recorded step, since an empty list would ask for the caption at index -1.
    // Tests check the count first where that matters.
    QString LastStep() { return Steps().Caption(Steps().Count() - 1); }
    std::unique_ptr<TIconEditorWindow> window;
};

// Pairs a command with the undo caption it must record. The caption is compared letter by letter,
// so the spelling in the table has to follow the one the program uses.
struct TEffectCase {
    const char* Step;
    void (TEditorEffects::*Command)();
};

TEST(EditorEffects, EachCommandChangesOnlyTheFloatingSelectionKeepsItsFrameAndUndoesInOneStep)
{
    test::TempHome home;
    QTemporaryDir dir;
    const QString ico = MakeIcon32(QDir(dir.path()));
    const TEffectCase cases[] = {
        {"Smooth/Sharp", &TEditorEffects::SmoothSharp},
        {"DropShadow", &TEditorEffects::DropShadow},
        {"Negative", &TEditorEffects::Negative},
        {"Opacity", &TEditorEffects::Opacity},
        {"RoundCorners", &TEditorEffects::RoundCorners},
        {"InvertOpacity", &TEditorEffects::InvertOpacity},
        {"Grayscale", &TEditorEffects::Grayscale},
        {"Disabled Image", &TEditorEffects::DisabledImage},
        {"Stroke", &TEditorEffects::Stroke},
        {"Colorize", &TEditorEffects::Colorize},
        {"Monochrome", &TEditorEffects::Monochrome},
        {"Hue/Saturation", &TEditorEffects::HueSaturation},
        {"Brighness/Contrast", &TEditorEffects::BrightnessContrast},
        {"MergeBC", &TEditorEffects::MergeWithBackgroundColor},
        {"CircleShape", &TEditorEffects::CircleShape},
        {"Hot", &TEditorEffects::Hot},
        {"Aqua", &TEditorEffects::Aqua},
        {"Clear Mask", &TEditorEffects::ClearMask},
    };
    // Each command gets a fresh window on the same file, so no effect sees the pixels, colours or
    // undo steps of the one before.
    for (const TEffectCase& c : cases) {
        SCOPED_TRACE(c.Step);
        EditorWindow e;
        e.Open(ico);
        TPixelCanvas& box = e.Box();
        // A and B are two different strong colours and B is partly transparent, so commands that
        // draw with the editor colours have something visible to work with.
        box.SetColorA(clRed);
        box.SetColorB(clLime);
        box.SetAlphaB(200);
        box.SetMode(tmSelector);
        // Taken before the lift. The later comparison with the image therefore also shows that
        // lifting leaves the picture under the selection as it was.
        const QByteArray image = Pixels(*box.Image()), mask = Pixels(*box.Mask());
        // Right and Bottom lie just outside the frame: it covers columns 2 to 13 and rows 3 to 12,
        // so the selection is 12 pixels wide and 10 high. The rim left around it is what the
        // confinement check looks at.
        const TRect frame{2, 3, 14, 13};
        // Source and destination are the same, so the selection floats exactly over the pixels it
        // came from. Both must be set before LiftSelection, which has no arguments and so takes
        // its area from the selection.
        box.Selection().SourceRect = box.Selection().DestRect = frame;
        box.Selection().LiftSelection();
        box.Selection().FrameVisible = box.Selection().FrameActive = true;
        const QByteArray selection = Pixels(box.Selection().SelectionImage), selectionMask = Pixels(box.Selection().SelectionMask);
        // Counted after the lift, so that only steps added by the command itself are measured.
        const int steps = e.Steps().Count();

        (e.window->Effects().*c.Command)();

        ASSERT_EQ(e.Steps().Count(), steps + 1);
        EXPECT_EQ(e.LastStep(), QString::fromLatin1(c.Step));
        EXPECT_TRUE(box.Selection().FrameActive);
        EXPECT_EQ(box.Selection().DestRect, frame);
        EXPECT_EQ(box.Selection().SelectionImage.Width(), 12);
        // Either bitmap may carry the change, because an effect can act on the mask and leave the
        // colours alone. Comparing the picture only would reject such a command.
        EXPECT_TRUE(Pixels(box.Selection().SelectionImage) != selection || Pixels(box.Selection().SelectionMask) != selectionMask);
        EXPECT_EQ(Pixels(*box.Image()), image);
        EXPECT_EQ(Pixels(*box.Mask()), mask);
        // Written in, the change is confined to the frame.
        box.Selection().CommitSelection();
        const TBitmap& after = *box.Image();
        // Compares the pixels outside the frame with the copy made before the lift. For x = 1, y =
        // 3 the pixel is left of frame.Left, so it must be unchanged; x = 2, y = 3 is inside and
        // is skipped. The offset y * 64 is 16 pixels of 4 bytes each.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                if (x < frame.Left || x >= frame.Right || y < frame.Top || y >= frame.Bottom)
                    ASSERT_EQ(GetStored(after.ScanLine(y), x, pf32bit),
                              GetStored(reinterpret_cast<const uint8_t*>(image.constData()) + y * 64, x, pf32bit))
                        << x << "," << y;
        // A single Undo has to bring back both picture and mask, even though the selection has
        // been written in since the effect ran.
        e.window->Undo();
        EXPECT_EQ(Pixels(*box.Image()), image);
        EXPECT_EQ(Pixels(*box.Mask()), mask);
    }
}

TEST(EditorEffects, CancelledDialogsRecordNothing)
{
    test::TempHome home;
    QTemporaryDir dir;
    EditorWindow e;
    e.Open(MakeIcon32(QDir(dir.path())));
    e.window->DialogRunner = [](QDialog&) { return int(QDialog::Rejected); };
    const QByteArray image = Pixels(*e.Box().Image());
    // The commands listed are those that must go through DialogRunner: one that worked without
    // asking would ignore the refusal and leave a step behind. They run one after another in the
    // same window, so the checks at the end cover them all together.
    for (auto command : {&TEditorEffects::SmoothSharp, &TEditorEffects::DropShadow, &TEditorEffects::Negative,
                         &TEditorEffects::Opacity, &TEditorEffects::RoundCorners, &TEditorEffects::Colorize,
                         &TEditorEffects::Monochrome, &TEditorEffects::HueSaturation, &TEditorEffects::BrightnessContrast,
                         &TEditorEffects::Aqua, &TEditorEffects::RotateCanvas})
        (e.window->Effects().*command)();
    EXPECT_EQ(e.Steps().Count(), 0);
    EXPECT_EQ(Pixels(*e.Box().Image()), image);
}

TEST(EditorEffects, RoundCornersDropsASliverOfASelectionAndWorksOnTheWholeImage)
{
    test::TempHome home;
    QTemporaryDir dir;
    EditorWindow e;
    e.Open(MakeIcon32(QDir(dir.path())));
    TPixelCanvas& box = e.Box();
    box.SetMode(tmSelector);
    // A strip 4 pixels wide over the full height of 16. It is too narrow to be rounded, so the
    // command must let go of the frame and round the picture itself.
    box.Selection().SourceRect = box.Selection().DestRect = {0, 0, 4, 16};
    box.Selection().LiftSelection();
    box.Selection().FrameVisible = box.Selection().FrameActive = true;
    const uint32_t corner = GetStored(box.Image()->ScanLine(0), 0, pf32bit);
    e.window->Effects().RoundCorners();
    EXPECT_FALSE(box.Selection().FrameActive);
    EXPECT_EQ(e.LastStep(), QStringLiteral("RoundCorners"));
    // The top byte of a stored 32-bit pixel is its alpha. Rounding cuts into the picture's own
    // corner at 0,0, which shows that the image was changed and not just the dropped strip.
    EXPECT_NE(GetStored(box.Image()->ScanLine(0), 0, pf32bit) >> 24, corner >> 24);
}

// Effects > Round Corners in the main window offers the radius the user last confirmed in this
// editor, also after a cancelled run; only the first run proposes the default for the size.
TEST(EditorEffects, RoundCornersOffersTheRadiusLastConfirmed)
{
    QTemporaryDir dir;
    test::MainWithEditors w;
    TIconEditorWindow* editor = w.Open(MakeIcon32(QDir(dir.path()), 32, 32));
    ASSERT_TRUE(editor);
    struct Run {
        int shown, set; // set: -1 leaves the radius shown
        bool ok;
    };
    // Each row starts from what the rows before left behind. 5 is the default for a 32 x 32 image;
    // 9 is confirmed and offered next; 3 is cancelled, so 9 comes again and is confirmed as it
    // stands; then 2 is confirmed and offered last. Reordering the rows changes the expected
    // values.
    const Run runs[] = {{5, 9, true}, {9, 3, false}, {9, -1, true}, {9, 2, true}, {2, -1, false}};
    int step = 0;
    for (const Run& r : runs) {
        SCOPED_TRACE(step++);
        // Reset for each run, so a dialog that never appears, or one without a box named edRadius,
        // gives -1 and fails the comparison instead of repeating the last value.
        int shown = -1;
        editor->DialogRunner = [&](QDialog& d) {
            auto* radius = d.findChild<QSpinBox*>(QStringLiteral("edRadius"));
            shown = radius ? radius->value() : -1;
            if (radius && r.set >= 0)
                radius->setValue(r.set);
            return int(r.ok ? QDialog::Accepted : QDialog::Rejected);
        };
        w.TriggerEnabled("mnEffectsRoundCorners");
        EXPECT_EQ(shown, r.shown);
    }
    // The runner refers to shown and r, which are gone once the loop ends, so it is removed before
    // anything could call it again.
    editor->DialogRunner = {};
    EXPECT_EQ(editor->Document().History()->List().Count(), 3) << "one step per confirmed run";
}

// "x,y: r,g,b,a" lines of the pixels with alpha, as Pillow reads them.
QString OpaquePixels(const QString& path, int index = 0)
{
    const QString script = QStringLiteral(
        "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
        "if im.format == 'ICO':\n    im.size = sorted(im.info['sizes'])[0]\n"
        "im = im.convert('RGBA')\nw, h = im.size\nprint(w, h)\n"
        "for y in range(h):\n    for x in range(w):\n        p = im.getpixel((x, y))\n"
        "        if p[3]:\n            print(x, y, *p)\n");
    QByteArray out;
    EXPECT_TRUE(RunOracle(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path}, "python3-pil", &out));
    return QString::fromLatin1(out);
}

TEST(EditorEffects, RotateRightAndNegativeEqualImageMagick)
{
    test::TempHome home;
    QTemporaryDir dir;
    const QDir d(dir.path());
    // Wider than high on purpose: a quarter turn must give 16 x 32, which the size line of
    // OpaquePixels then checks along with the pixels.
    const QString ico = MakeIcon32(d, 32, 16);
    const QString png = d.filePath(QStringLiteral("in.png"));
    struct {
        const char* Name;
        std::function<void(TIconEditorWindow&)> Command;
        QStringList Convert;
    } cases[] = {
        {"rotate right", [](TIconEditorWindow& w) { w.Effects().Rotate(270); }, {QStringLiteral("-rotate"), QStringLiteral("90")}},
        {"negative", [](TIconEditorWindow& w) { w.Effects().Negative(); },
         {QStringLiteral("-channel"), QStringLiteral("RGB"), QStringLiteral("-negate")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EditorWindow e;
        // Replaces ConfirmWithValues, which would move the number boxes. With the dialog's
        // starting values the negative has to be the plain one that ImageMagick makes.
        e.window->DialogRunner = [](QDialog&) { return int(QDialog::Accepted); };
        e.Open(ico);
        c.Command(*e.window);
        EXPECT_EQ(e.Steps().Count(), 1);
        const QString saved = d.filePath(QStringLiteral("out.ico")), expected = d.filePath(QStringLiteral("expected.png"));
        e.window->FileName = saved;
        ASSERT_TRUE(e.window->Save());
        ASSERT_TRUE(RunOracle(QStringLiteral("convert-im6.q16"),
                              QStringList{png} + c.Convert + QStringList{QStringLiteral("PNG32:") + expected},
                              "imagemagick-6.q16"));
        const QString ours = OpaquePixels(saved), theirs = OpaquePixels(expected);
        // Guards the comparison below: two outputs that are both empty or nearly so would be equal
        // without proving anything.
        EXPECT_GT(theirs.count(QLatin1Char('\n')), 100);
        EXPECT_EQ(ours.toStdString(), theirs.toStdString());
    }
}

// The Effects items of the main window reach the editor in front: each runs as one named step.
TEST(EditorEffects, MainWindowEffectsActionsRunInTheEditor)
{
    test::EditorsHome home;
    QTemporaryDir dir;
    const QString ico = MakeIcon32(QDir(dir.path()));
    {
        TMainWindow main(home.services, test::AppSettings());
        main.WelcomeRunner = [](QDialog&) { return int(QDialog::Rejected); };
        main.show();
        auto* editor = dynamic_cast<TIconEditorWindow*>(main.Opening().OpenDocument(ico));
        ASSERT_TRUE(editor);
        editor->DialogRunner = [](QDialog&) { return int(QDialog::Accepted); };
        QCoreApplication::processEvents();
        TPixelCanvas& box = editor->Canvas().Box();
        // The expected picture is made from a copy with the library function, before the menu
        // command runs. The next check makes sure the picture isn't grey already, since the
        // command could then do nothing and still pass.
        TBitmap grey;
        grey.Assign(*box.Image());
        GrayscaleBitmap(grey);
        ASSERT_NE(Pixels(grey), Pixels(*box.Image()));

        main.UpdateUIOnIdle();
        main.Action(QStringLiteral("mnEffectsGrayscale"))->trigger();
        EXPECT_EQ(Pixels(*box.Image()), Pixels(grey));
        ASSERT_EQ(editor->Document().History()->List().Count(), 1);
        EXPECT_EQ(editor->Document().History()->List().Caption(0), QStringLiteral("Grayscale"));

        main.UpdateUIOnIdle();
        main.Action(QStringLiteral("mnEffectsNegative"))->trigger();
        ASSERT_EQ(editor->Document().History()->List().Count(), 2);
        EXPECT_EQ(editor->Document().History()->List().Caption(1), QStringLiteral("Negative"));
        EXPECT_NE(Pixels(*box.Image()), Pixels(grey));
        // Undo must go back to the grey picture and not to the opened one, which shows that the
        // two commands are separate steps.
        editor->Undo();
        EXPECT_EQ(Pixels(*box.Image()), Pixels(grey));
        editor->SetModified(false);
    }
}

TEST(EditorEffects, ReplaceColorRunsItsDialogAndEqualsImageMagickOpaque)
{
    // Red and blue halves; "Editor colors" makes A (red) the old colour and B (lime) the new one.
    test::TempHome home;
    QTemporaryDir dir;
    const QDir d(dir.path());
    const QString png = d.filePath(QStringLiteral("in.png")), ico = d.filePath(QStringLiteral("f.ico"));
    ASSERT_TRUE(RunOracle(QStringLiteral("convert-im6.q16"),
                          {QStringLiteral("-size"), QStringLiteral("8x16"), QStringLiteral("xc:red"), QStringLiteral("-size"),
                           QStringLiteral("8x16"), QStringLiteral("xc:blue"), QStringLiteral("+append"),
                           QStringLiteral("PNG32:") + png},
                          "imagemagick-6.q16"));
    // 32 bits: icotool would store two colours as a 1-bit image, whose palette has no lime.
    ASSERT_TRUE(RunOracle(QStringLiteral("icotool"),
                          {QStringLiteral("-c"), QStringLiteral("-b"), QStringLiteral("32"), QStringLiteral("-o"), ico, png},
                          "icoutils"));
    EditorWindow e;
    e.Open(ico);
    ASSERT_TRUE(e.window->CurrentImageIs32Bit());
    // A TColor holds blue, green and red from the high byte down, so 0x0000FF is red and 0x00FF00
    // is lime. Both are fully opaque, like the pixels in the file.
    e.window->CanvasView()->SetColors(0x0000FF, 0x00FF00, 255, 255);
    bool asked = false;
    e.window->DialogRunner = [&asked](QDialog& dialog) {
        // A dialog of another type is refused and leaves asked false, so the test can't pass by
        // confirming the wrong one.
        auto* form = dynamic_cast<TReplaceColorDialog*>(&dialog);
        if (!form)
            return int(QDialog::Rejected);
        asked = true;
        // The form is shown before the click because QTest expects a visible widget to send mouse
        // events to.
        form->show();
        QTest::mouseClick(form->ui->btEditorColors, Qt::LeftButton);
        return int(QDialog::Accepted);
    };
    e.window->Effects().ReplaceColor();
    ASSERT_TRUE(asked) << "the command shows its dialog";
    EXPECT_EQ(e.LastStep(), QStringLiteral("Replace Color"));
    const QString saved = d.filePath(QStringLiteral("out.ico")), expected = d.filePath(QStringLiteral("expected.png"));
    e.window->FileName = saved;
    ASSERT_TRUE(e.window->Save());
    // The new colour must be named lime: ImageMagick's green is the darker #008000 and would not
    // match 0x00FF00.
    ASSERT_TRUE(RunOracle(QStringLiteral("convert-im6.q16"),
                          {png, QStringLiteral("-fill"), QStringLiteral("lime"), QStringLiteral("-opaque"), QStringLiteral("red"),
                           QStringLiteral("PNG32:") + expected},
                          "imagemagick-6.q16"));
    EXPECT_EQ(OpaquePixels(saved).toStdString(), OpaquePixels(expected).toStdString());
}

TEST(EditorEffects, ClearMaskIsOpaqueInTheIconEditorAndWhiteInTheCursorEditors)
{
    test::TempHome home;
    QTemporaryDir dir;
    const QString ico = MakeIcon32(QDir(dir.path()));
    for (TDocumentKind kind : {TDocumentKind::Icon, TDocumentKind::Cursor}) {
        EditorWindow e(kind);
        e.Open(ico);
        // No selection is made first, so the command acts on the whole mask and each of its 256
        // pixels is checked.
        e.window->Effects().ClearMask();
        const TBitmap& mask = *e.Box().Mask();
        // In an icon mask black means that the picture's pixel is shown, so black everywhere is
        // fully opaque. The same command must fill the mask with white in the cursor editor.
        const TColor want = kind == TDocumentKind::Icon ? clBlack : clWhite;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(ReadColor(mask, x, y) & 0xFFFFFF, want) << x << "," << y;
    }
}

// A picture of few colours (black and white for 1 bit), stored by icotool as an icon with a
// palette.
QString MakePaletteIcon(const QDir& dir, int bits)
{
    const QString png = dir.filePath(QStringLiteral("p.png")), ico = dir.filePath(QStringLiteral("p.ico"));
    EXPECT_TRUE(RunOracle(QStringLiteral("convert-im6.q16"),
                          {QStringLiteral("-size"), QStringLiteral("16x16"),
                           bits == 1 ? QStringLiteral("xc:black") : QStringLiteral("xc:#c03020"),
                           QStringLiteral("-fill"), bits == 1 ? QStringLiteral("black") : QStringLiteral("#2080e0"),
                           QStringLiteral("-draw"),
                           QStringLiteral("rectangle 0,0 7,15"), QStringLiteral("-fill"), QStringLiteral("white"),
                           QStringLiteral("-draw"), QStringLiteral("rectangle 0,0 3,3"), QStringLiteral("PNG32:") + png},
                          "imagemagick-6.q16"));
    EXPECT_TRUE(RunOracle(QStringLiteral("icotool"),
                          {QStringLiteral("-c"), QStringLiteral("-b"), QString::number(bits), QStringLiteral("-o"), ico, png},
                          "icoutils"));
    return ico;
}

TEST(EditorPalette, GrayScaleOfAnEightBitImageIsOnePaletteStepKeepingEveryIndex)
{
    test::TempHome home;
    QTemporaryDir dir;
    const QDir d(dir.path());
    EditorWindow e;
    e.Open(MakePaletteIcon(d, 8));
    TPixelCanvas& box = e.Box();
    ASSERT_EQ(box.Image()->PixelFormat(), pf8bit);
    // The index of each pixel before the change. In an 8-bit image one byte of a row is one pixel,
    // which is why the format is asserted first.
    std::vector<uint8_t> indexes;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            indexes.push_back(box.Image()->ScanLine(y)[x]);

    e.window->Palette().PalPanel->SetGrayscalePalette();

    ASSERT_EQ(e.Steps().Count(), 1);
    EXPECT_EQ(e.LastStep(), QStringLiteral("Palette"));
    const QString saved = d.filePath(QStringLiteral("grey.ico"));
    e.window->FileName = saved;
    ASSERT_TRUE(e.window->Save());
    QByteArray out;
    ASSERT_TRUE(RunOracle(QStringLiteral("convert-im6.q16"), {saved + QStringLiteral("[0]"), QStringLiteral("txt:-")},
                          "imagemagick-6.q16", &out));
    int checked = 0;
    for (const QByteArray& line : out.split('\n')) {
        int x = 0, y = 0, r = 0, g = 0, b = 0, a = 0;
        // Parses lines like "10,3: (7,7,7,255)". The header and other lines don't yield six
        // numbers and are skipped, as are transparent pixels.
        if (sscanf(line.constData(), "%d,%d: (%d,%d,%d,%d)", &x, &y, &r, &g, &b, &a) != 6 || a == 0)
            continue;
        const int index = indexes[size_t(y * 16 + x)];
        // Entry i of the grey palette is the colour i, i, i, so the saved colour gives the index
        // away: a pixel with index 7 must come out as 7, 7, 7. A changed index or a reordered
        // palette would show here.
        ASSERT_EQ(r, index) << line.toStdString();
        ASSERT_EQ(g, index);
        ASSERT_EQ(b, index);
        ++checked;
    }
    // 16 x 16 pixels. Without this count, output in another form would skip each line and the loop
    // would pass without checking anything.
    EXPECT_EQ(checked, 256);
    e.window->Undo();
    EXPECT_EQ(ReadColor(*box.Image(), 10, 10) & 0xFFFFFF, TColor(0x2030C0));
}

TEST(EditorPalette, EditingAnEntryIsOneStepAndTheLastWhiteEntryIsRefused)
{
    test::TempHome home;
    QTemporaryDir dir;
    EditorWindow e;
    e.Open(MakePaletteIcon(QDir(dir.path()), 4));
    TPixelCanvas& box = e.Box();
    ASSERT_EQ(box.Image()->PixelFormat(), pf4bit);
    TPalPanel& panel = *e.window->Palette().PalPanel;
    QCoreApplication::processEvents();
    // repaint() paints at once, where update() would wait for the event loop, so the panel is
    // drawn before the cell places are read.
    panel.repaint();

    // Imitates a double click on a palette cell. The handler takes no position, so it is put into
    // LastUpX and LastUpY first. The ASSERT leaves only the lambda: the click is then skipped and
    // the test goes on to its later checks.
    auto doubleClickCell = [&](int index) {
        // The top left corner of a cell is packed into one number, x in the low 16 bits and y in
        // the high ones. A place of 0x00280014 is x = 20, y = 40, and the click lands at 22, 42,
        // just inside the cell.
        const int32_t place = panel.CellRects.GetItem(index);
        panel.LastUpX = (place & 0xFFFF) + 2;
        panel.LastUpY = (place >> 16) + 2;
        ASSERT_EQ(panel.HitTest(panel.LastUpX, panel.LastUpY), index);
        e.window->Palette().PalPanelDblClick();
    };
    // The only white entry: the message, and nothing else.
    QString message;
    e.window->DialogRunner = [&](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog))
            message = box->text();
        return int(QDialog::Accepted);
    };
    const int white = panel.Colors.IndexOf(int32_t(clWhite));
    ASSERT_GE(white, 0);
    doubleClickCell(white);
    EXPECT_TRUE(message.startsWith(QStringLiteral("This is the last White entry in the color palette."))) << message.toStdString();
    EXPECT_EQ(e.Steps().Count(), 0);

    // Another entry: the colour dialog, one "Palette entry" step, the pixels of that index recoloured.
    const TColor red = ReadColor(*box.Image(), 12, 8) & 0xFFFFFF;
    const int entry = panel.Colors.IndexOf(int32_t(red));
    ASSERT_GE(entry, 0);
    message.clear();
    e.window->DialogRunner = [&](QDialog& dialog) {
        if (auto* colours = qobject_cast<QColorDialog*>(&dialog)) {
            colours->setCurrentColor(QColor(0x11, 0x22, 0x33));
            return int(QDialog::Accepted);
        }
        return int(QDialog::Rejected);
    };
    doubleClickCell(entry);
    ASSERT_EQ(e.Steps().Count(), 1);
    EXPECT_EQ(e.LastStep(), QStringLiteral("Palette entry"));
    // The dialog's colour 0x11, 0x22, 0x33 reads as 0x332211 because TColor keeps red in the
    // lowest byte.
    EXPECT_EQ(ReadColor(*box.Image(), 12, 8) & 0xFFFFFF, TColor(0x332211));
    EXPECT_EQ(ReadColor(*box.Image(), 2, 8) & 0xFFFFFF, TColor(0xE08020)); // another index
    e.window->Undo();
    EXPECT_EQ(ReadColor(*box.Image(), 12, 8) & 0xFFFFFF, red);
}

TEST(EditorPalette, ColoursMissingFromAFourBitPaletteFallBackAndPanelClicksSetThem)
{
    test::TempHome home;
    QTemporaryDir dir;
    EditorWindow e;
    e.Open(MakePaletteIcon(QDir(dir.path()), 4));
    TPixelCanvas& box = e.Box();
    // Neither colour is in the 4-bit palette. RefreshPalette must then replace them, each with its
    // own fallback: black for A and transparent for B.
    box.SetColorA(0x123456);
    box.SetColorB(0x654321);
    e.window->Palette().RefreshPalette();
    EXPECT_EQ(box.ColorA(), clBlack);
    EXPECT_EQ(box.ColorB(), ColorTransparent);

    TPalPanel& panel = *e.window->Palette().PalPanel;
    panel.repaint();
    const int32_t place = panel.CellRects.GetItem(panel.Colors.IndexOf(int32_t(clWhite)));
    // The right button sets colour B and the left one colour A. The coordinates are unpacked from
    // the cell's place as in the double click test, 2 pixels inside the cell.
    e.window->Palette().PalPanelMouseDown(Qt::RightButton, 0, (place & 0xFFFF) + 2, (place >> 16) + 2);
    EXPECT_EQ(box.ColorB(), clWhite);
    EXPECT_EQ(box.ColorA(), clBlack);
    e.window->Palette().PalPanelMouseDown(Qt::LeftButton, 0, panel.TransparentRect.Left + 2, panel.TransparentRect.Top + 2);
    EXPECT_EQ(box.ColorA(), ColorTransparent);
}

TEST(EditorPalette, UndoOnADeepImageKeepsColoursAAndB)
{
    test::TempHome home;
    QTemporaryDir dir;
    EditorWindow e;
    e.Open(MakeIcon32(QDir(dir.path())));
    e.window->Effects().InvertOpacity();
    TPixelCanvas& box = e.Box();
    // Set after the effect, so these colours are newer than the step being undone. An Undo that
    // brought back colours along with the picture would lose them.
    box.SetColorA(0x123456);
    box.SetAlphaA(77);
    box.SetColorB(0x654321);
    e.window->Undo();
    EXPECT_EQ(box.ColorA(), TColor(0x123456));
    EXPECT_EQ(box.AlphaA(), 77);
    EXPECT_EQ(box.ColorB(), TColor(0x654321));
}

TEST(EditorColours, OpacityOfTheTransparentColourAndTheKeptAlphas)
{
    test::TempHome home;
    QTemporaryDir dir;
    EditorWindow e;
    e.Open(MakeIcon32(QDir(dir.path())));
    TPixelCanvas& box = e.Box();
    box.SetColorA(ColorTransparent);
    // The second argument chooses the colour: true for A, false for B. Opacity 0 fits the
    // transparent colour and leaves it; 50 needs a real colour to apply to, so A turns into black
    // with alpha 50.
    e.window->Drawing().SetOpacity(0, true);
    EXPECT_EQ(box.ColorA(), ColorTransparent);
    EXPECT_EQ(box.AlphaA(), 0);
    e.window->Drawing().SetOpacity(50, true);
    EXPECT_EQ(box.ColorA(), clBlack);
    EXPECT_EQ(box.AlphaA(), 50);
    // Values above the range are limited: 300 becomes 255 and doesn't wrap round to 44.
    e.window->Drawing().SetOpacity(300, false);
    EXPECT_EQ(box.AlphaB(), 255);
    // The next editor takes these alphas over.
    EXPECT_EQ(KeptColors.AlphaA, 50);
    EXPECT_EQ(KeptColors.AlphaB, 255);
}

TEST(EditorColours, WhiteAndTransparentOnAFourBitImageLeavesColourBBlack)
{
    test::TempHome home;
    QTemporaryDir dir;
    EditorWindow e;
    e.Open(MakePaletteIcon(QDir(dir.path()), 4));
    // A is white, but B ends up black and not transparent on this image. The flip after it shows
    // that the two are ordinary colours that simply change places.
    e.window->Drawing().SelectWhiteAndTransparent();
    EXPECT_EQ(e.Box().ColorA(), clWhite);
    EXPECT_EQ(e.Box().ColorB(), clBlack);
    e.window->Drawing().FlipColors();
    EXPECT_EQ(e.Box().ColorA(), clBlack);
    EXPECT_EQ(e.Box().ColorB(), clWhite);
}

TEST(EditorColours, ColourDialogIsRefusedOnOneBitAndSnapsToThePaletteBelow24Bits)
{
    test::TempHome home;
    QTemporaryDir dir;
    EditorWindow e;
    e.Open(MakePaletteIcon(QDir(dir.path()), 4));
    int shown = 0;
    e.window->DialogRunner = [&](QDialog& dialog) {
        ++shown;
        // The colour 0x30, 0x88, 0xE8 isn't in the palette. Its nearest entry is the blue #2080e0,
        // off by 16, 8 and 8, so colour A must become 0xE08020 and not the colour chosen.
        if (auto* colours = qobject_cast<QColorDialog*>(&dialog))
            colours->setCurrentColor(QColor(0x30, 0x88, 0xE8)); // near the blue entry
        return int(QDialog::Accepted);
    };
    e.window->Drawing().AskColorFromDialog(true);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(e.Box().ColorA(), TColor(0xE08020));

    EditorWindow mono;
    // The copied runner still counts in the same shown variable. A count that stays at 1 below
    // therefore means that the 1-bit editor opened no dialog at all.
    mono.window->DialogRunner = e.window->DialogRunner;
    mono.Open(MakePaletteIcon(QDir(dir.path()), 1));
    ASSERT_EQ(mono.Box().Image()->PixelFormat(), pf1bit);
    const TColor before = mono.Box().ColorA();
    mono.window->Drawing().AskColorFromDialog(true);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(mono.Box().ColorA(), before);
}

TEST(EditorColours, PastedColourTextsSetColourAOrB)
{
    test::TempHome home;
    QTemporaryDir dir;
    EditorWindow e;
    e.Open(MakeIcon32(QDir(dir.path())));
    TPixelCanvas& box = e.Box();
    QString status;
    e.window->OnStatusText = [&](int panel, const QString& text) {
        if (panel == 1)
            status = text;
    };
    // The text is alpha, red, green, blue: 80 is the alpha and FF0000 the red that goes into
    // colour A. The spaces around it must be ignored, and the status text shows the value without
    // them.
    QGuiApplication::clipboard()->setText(QStringLiteral("  #80FF0000 "));
    e.window->Drawing().PasteColorValue(true);
    EXPECT_EQ(box.ColorA(), clRed);
    EXPECT_EQ(box.AlphaA(), 0x80);
    EXPECT_EQ(status, QStringLiteral("#80FF0000"));
    QGuiApplication::clipboard()->setText(QStringLiteral("Transparent"));
    e.window->Drawing().PasteColorValue(false);
    EXPECT_EQ(box.ColorB(), ColorTransparent);
    // Copying gives the text back.
    e.window->Drawing().CopyColorValue(false);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Transparent"));
}

TEST(EditorPalette, ColoursKeptForADeepImageLeaveWithTheImage)
{
    test::TempHome home;
    QTemporaryDir dir;
    const QDir d(dir.path());
    QStringList pngs;
    // Three images are needed: two that have been shown and left again, and a third to be on
    // screen while the colours kept for the others are examined.
    for (int side : {16, 24, 32}) {
        const QString png = d.filePath(QStringLiteral("%1.png").arg(side));
        ASSERT_TRUE(RunOracle(QStringLiteral("convert-im6.q16"),
                              {QStringLiteral("-size"), QStringLiteral("%1x%1").arg(side), QStringLiteral("xc:#80a0c0"),
                               QStringLiteral("PNG32:") + png},
                              "imagemagick-6.q16"));
        pngs << png;
    }
    const QString ico = d.filePath(QStringLiteral("three.ico"));
    ASSERT_TRUE(RunOracle(QStringLiteral("icotool"), QStringList{QStringLiteral("-c"), QStringLiteral("-b"), QStringLiteral("32"), QStringLiteral("-o"), ico} + pngs,
                          "icoutils"));
    EditorWindow e;
    e.Open(ico);
    TIconImageList& images = e.window->Icon().Images();
    TIconImage* first = images.Get(0);
    TIconImage* second = images.Get(1);
    // Colours are kept for an image when the editor leaves it. Moving on to image 1 and then to
    // image 2 leaves the first two behind, so both must have an entry.
    e.window->ShowIconImage(1);
    e.window->ShowIconImage(2);
    ASSERT_TRUE(e.window->Palette().PaletteMemoryOf(first));
    ASSERT_TRUE(e.window->Palette().PaletteMemoryOf(second));
    // Drops the entry of one image directly; the part after it reaches the same result by removing
    // an image from the document.
    e.window->Palette().ForgetPaletteMemory(second);
    EXPECT_FALSE(e.window->Palette().PaletteMemoryOf(second));
    // An image taken out of the document takes its colours along.
    std::unique_ptr<TIconImage> removed = images.DeleteAt(0, false);
    // The document now holds two images, and index 0 is the former second one. The removed image
    // is still owned by the test, so its address can't be reused by a new image while it serves as
    // the key of the lookup.
    e.window->ShowIconImage(0);
    EXPECT_FALSE(e.window->Palette().PaletteMemoryOf(removed.get()));
}

} // namespace
} // namespace glint
