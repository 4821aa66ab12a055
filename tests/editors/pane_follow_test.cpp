// The preview pane and the image list follow what the user does in the main window: a moved
// selection and a dragged shape show in the pane before they are committed, the effect dialogs
// paint their result into the pane and give it back on Cancel, the list's row repaints after each
// drawing step, and the animation plays again when its tab comes back.
#include "editors/iconeditor.h"
#include "editors/iconeditor_parts.h"
#include "editors/model/iconeditor_document.h"
#include "editors/MainHarness.h"
#include "editors/iconeditor_panes.h"

#include "canvas/pixelcanvas_widget.h"
#include "iconformats/icon.h"
#include "iconformats/iconimage.h"
#include "platform/colormatch.h"
#include "shell/mainwindow.h"
#include "shell/mainwindow_open.h"
#include "appbase/model/settings.h"
#include "support/GuiApp.h"
#include "support/Oracle.h"
#include "support/ProgramSettings.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace glint {
namespace {

using test::RunOracle;

// A 16 x 16 32-bit icon: an opaque red-to-blue gradient with a transparent 4 x 4 hole at (6, 6)
// and one half-transparent corner pixel (which keeps icotool from choosing 8 bits), written by
// Pillow and icotool.
QString MakeHoleIcon(const QTemporaryDir& dir)
{
    const QString png = dir.filePath(QStringLiteral("hole.png")), ico = dir.filePath(QStringLiteral("hole.ico"));
    const QString script = QStringLiteral(
        "import sys\nfrom PIL import Image\nim = Image.new('RGBA', (16, 16))\n"
        "im.putdata([(0, 0, 0, 0) if 6 <= x < 10 and 6 <= y < 10 else (255 - x * 15, 40, x * 15, 128 if x + y == 30 else 255)"
        " for y in range(16) for x in range(16)])\nim.save(sys.argv[1])\n");
    EXPECT_TRUE(RunOracle(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, png}, "python3-pil"));
    EXPECT_TRUE(RunOracle(QStringLiteral("icotool"), {QStringLiteral("-c"), QStringLiteral("-o"), ico, png}, "icoutils"));
    return ico;
}

using MainWindow = test::MainWithEditors;

QImage Pane(TIconEditorWindow& editor) { return editor.Panes().impreview->pixmap().toImage().convertToFormat(QImage::Format_RGB32); }

// The canvas paints now (as the event loop would), which draws the live preview.
void PaintCanvas(TIconEditorWindow& editor) { editor.Canvas().viewport()->repaint(); }

TEST(EditorPaneFollows, AMovedSelectionAndADraggedShapeShowBeforeTheCommit)
{
    QTemporaryDir dir;
    MainWindow w;
    TIconEditorWindow* editor = w.Open(MakeHoleIcon(dir));
    ASSERT_TRUE(editor);
    TPixelCanvas& box = editor->Canvas().Box();
    box.Viewport().SetScale(8);
    QWidget* view = editor->Canvas().viewport();
    const QImage before = Pane(*editor);
    ASSERT_EQ(before.size(), QSize(16, 16));
    const QRgb hole = before.pixel(7, 7);
    EXPECT_EQ(hole, qRgb(0x33, 0x33, 0x33)) << "the hole shows the pane's colour";

    // Select the 2 x 2 cells at (1, 1) and drag the frame 8 cells right and down, onto the hole.
    w.TriggerEnabled("aToolSelector");
    QTest::mousePress(view, Qt::LeftButton, {}, test::CellCentre(box, 1, 1));
    QTest::mouseEvent(QTest::MouseMove, view, Qt::NoButton, {}, test::CellCentre(box, 2, 2));
    QTest::mouseRelease(view, Qt::LeftButton, {}, test::CellCentre(box, 2, 2));
    ASSERT_EQ(box.Selection().SourceRect, (TRect{1, 1, 3, 3}));
    TibInternalHotSpot& frame = editor->Canvas().Frame();
    QTest::mousePress(&frame, Qt::LeftButton, {}, QPoint(4, 4));
    QTest::mouseEvent(QTest::MouseMove, &frame, Qt::LeftButton, {}, QPoint(4 + 5 * 8, 4 + 5 * 8));
    PaintCanvas(*editor);
    ASSERT_EQ(box.Selection().DestRect, (TRect{6, 6, 8, 8}));
    // The image itself is unchanged; the pane shows the pixels where they will land.
    EXPECT_EQ(GetStored(box.Image()->ScanLine(6), 6, pf32bit) >> 24, 0u);
    QImage during = Pane(*editor);
    EXPECT_EQ(during.pixel(6, 6), before.pixel(1, 1));
    EXPECT_EQ(during.pixel(7, 7), before.pixel(2, 2));
    EXPECT_EQ(during.pixel(8, 8), hole);
    QTest::mouseRelease(&frame, Qt::LeftButton, {}, QPoint(4 + 5 * 8, 4 + 5 * 8));
    PaintCanvas(*editor);
    EXPECT_EQ(Pane(*editor).pixel(6, 6), before.pixel(1, 1)) << "still floating, still shown";

    // Undo puts the picture back; a filled rectangle being dragged shows in the pane at once.
    w.TriggerEnabled("aEditUndo");
    PaintCanvas(*editor);
    EXPECT_EQ(Pane(*editor), before);
    w.TriggerEnabled("aToolRectF");
    QTest::mousePress(view, Qt::LeftButton, {}, test::CellCentre(box, 6, 6));
    QTest::mouseEvent(QTest::MouseMove, view, Qt::LeftButton, {}, test::CellCentre(box, 8, 8));
    PaintCanvas(*editor);
    ASSERT_EQ(GetStored(box.Image()->ScanLine(7), 7, pf32bit) >> 24, 0u) << "not drawn yet";
    during = Pane(*editor);
    EXPECT_EQ(during.pixel(7, 7), qRgb(0, 0, 0));
    EXPECT_EQ(during.pixel(9, 9), hole);
    QTest::mouseRelease(view, Qt::LeftButton, {}, test::CellCentre(box, 8, 8));
    PaintCanvas(*editor);
    EXPECT_EQ(Pane(*editor).pixel(7, 7), qRgb(0, 0, 0));
}

// Moves the number boxes that start at "no change" (0): halfway down where they can go below
// zero, else a third of the way up. Boxes that start elsewhere already make the effect show.
void MoveValues(QDialog& dialog)
{
    for (QSpinBox* box : dialog.findChildren<QSpinBox*>())
        if (box->isEnabled() && box->value() == 0)
            box->setValue(box->minimum() < 0 ? box->minimum() / 2 : std::max(1, box->maximum() / 3));
}

TEST(EditorPaneFollows, EffectDialogsPreviewInThePaneAndCancelGivesThePictureBack)
{
    QTemporaryDir dir;
    MainWindow w;
    TIconEditorWindow* editor = w.Open(MakeHoleIcon(dir));
    ASSERT_TRUE(editor);
    const QImage before = Pane(*editor);
    const char* const effects[] = {"mnEffectsSmoothSharp", "mnEffectsDropShadow",   "mnEffectsOpacity",
                                   "mnEffectsRoundCorners", "mnEffectsHueSaturation", "mnEffectsContrast",
                                   "mnEffectsAqua"};
    for (const char* effect : effects) {
        SCOPED_TRACE(effect);
        QImage shown;
        bool confirm = false;
        editor->DialogRunner = [&](QDialog& dialog) {
            MoveValues(dialog);
            QCoreApplication::processEvents();
            shown = Pane(*editor);
            return int(confirm ? QDialog::Accepted : QDialog::Rejected);
        };
        w.TriggerEnabled(effect);
        ASSERT_EQ(shown.size(), before.size());
        EXPECT_NE(shown, before) << "the pane shows the dialog's result";
        EXPECT_EQ(Pane(*editor), before) << "Cancel shows the image again";
        EXPECT_FALSE(editor->CanUndo());

        // Confirmed, the effect the editor runs is the one the pane showed.
        confirm = true;
        w.TriggerEnabled(effect);
        EXPECT_EQ(Pane(*editor), shown);
        w.TriggerEnabled("aEditUndo");
        EXPECT_EQ(Pane(*editor), before);
    }
}

TEST(EditorListFollows, TheEditedRowRepaintsAfterEachStepAndShowsTransparency)
{
    QTemporaryDir dir;
    MainWindow w;
    // A chess background: the list shows the pattern through transparent pixels.
    test::AppSettings().Colors.ListBGStyle = 1;
    test::AppSettings().Colors.List = 0xC0C0C0;
    test::AppSettings().Colors.List2 = 0xFFFFFF;
    TIconEditorWindow* editor = w.Open(MakeHoleIcon(dir));
    ASSERT_TRUE(editor);
    QListWidget& list = editor->ImageList();
    int paints = 0;
    struct TCount : QObject {
        int& n;
        explicit TCount(int& count) : n(count) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            n += e->type() == QEvent::Paint;
            return false;
        }
    } count(paints);
    list.viewport()->installEventFilter(&count);
    const QRect row = list.visualItemRect(list.item(0));
    const auto thumb = [&] {
        const QImage shot = list.viewport()->grab(row).toImage().convertToFormat(QImage::Format_RGB32);
        // The 16 x 16 thumbnail is centred in its column around the row's middle.
        const int left = (editor->List().ThumbColumnWidth - 16) / 2, top = row.height() / 2 - 8;
        return shot.copy(left, top, 16, 16);
    };
    const QImage before = thumb();
    EXPECT_NE(before.pixel(7, 7), qRgb(0, 0, 0));
    EXPECT_TRUE(before.pixel(7, 7) == qRgb(0xC0, 0xC0, 0xC0) || before.pixel(7, 7) == qRgb(0xFF, 0xFF, 0xFF))
        << std::hex << before.pixel(7, 7);

    TPixelCanvas& box = editor->Canvas().Box();
    box.Viewport().SetScale(8);
    w.TriggerEnabled("aToolPencil");
    QCoreApplication::processEvents();
    paints = 0;
    QTest::mouseClick(editor->Canvas().viewport(), Qt::LeftButton, {}, test::CellCentre(box, 7, 7));
    QCoreApplication::processEvents();
    EXPECT_GT(paints, 0) << "the list repaints after the step";
    const QImage after = thumb();
    EXPECT_EQ(after.pixel(7, 7), qRgb(0, 0, 0));
    EXPECT_EQ(after.pixel(8, 8), before.pixel(8, 8));
    list.viewport()->removeEventFilter(&count);
}

TEST(EditorPaneFollows, TheAnimationPlaysAgainWhenItsTabComesBack)
{
    QTemporaryDir dir;
    const QString ani = test::MakeAni(dir, "bare");
    ASSERT_FALSE(ani.isEmpty());
    MainWindow w;
    TIconEditorWindow* animation = w.Open(ani);
    ASSERT_TRUE(animation);
    ASSERT_TRUE(animation->Panes().Playing());
    TIconEditorWindow* icon = w.Open(MakeHoleIcon(dir));
    ASSERT_TRUE(icon);
    EXPECT_FALSE(animation->Panes().Playing()) << "a hidden tab stops its player";
    w.TriggerEnabled("aWindowNext");
    ASSERT_TRUE(animation->isVisible());
    EXPECT_TRUE(animation->Panes().Playing());
    EXPECT_EQ(animation->Panes().PlayerFrames().size(), 3u);
}

} // namespace
} // namespace glint
