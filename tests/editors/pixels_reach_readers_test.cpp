// A stroke on the canvas reaches everyone who reads the image after it: the file saved, the image
// shown before a switch to another one, a duplicate, the bytes a drag from the image list carries,
// the file saved on closing, and the image in layer view. Driven through the main window's keys, actions and the canvas's
// mouse; what was written read back by icotool and Pillow.
#include "editors/iconeditor.h"
#include "editors/iconeditor_parts.h"
#include "editors/model/iconeditor_document.h"
#include "editors/MainHarness.h"
#include "editors/iconeditor_list.h"

#include "canvas/pixelcanvas_widget.h"
#include "iconformats/icon.h"
#include "platform/colormatch.h"
#include "platform/bitmap.h"
#include "appbase/documentwindow.h"
#include "support/Oracle.h"
#include "support/SavedIcon.h"

#include <QDialog>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <memory>
#include <vector>

namespace glint {
namespace {

using test::SavedPixel;

using MainWindow = test::MainWithEditors;
using test::RunOracle;

constexpr uint32_t Red = 0xFFFF0000u, Blue = 0xFF0000FFu;
// The same as Pillow gives them.
constexpr uint32_t RedRgba = 0xFF0000FFu, BlueRgba = 0x0000FFFFu;
// Black, opaque, as Pillow gives it (RGBA in one number).
constexpr uint32_t StrokeRgba = 0x000000FFu;

// The number of images icotool lists in the file.
int SavedImageCount(const QString& ico)
{
    QByteArray text;
    if (!RunOracle(QStringLiteral("icotool"), {QStringLiteral("-l"), ico}, "icoutils", &text))
        return 0;
    return int(text.trimmed().split('\n').size());
}

// A key as the user presses it on the focused canvas: through the main window's shortcuts.
void Key(MainWindow& w, TIconEditorWindow& editor, Qt::Key key)
{
    editor.Canvas().viewport()->setFocus();
    QTest::keyClick(editor.Canvas().viewport(), key, Qt::ControlModifier);
    w.Settle();
}

// A black pencil line over image row y from x0 to x1. No events are handled after it: no repaint
// of the list reads the image before the step that comes next does.
void Stroke(MainWindow& w, TIconEditorWindow& editor, int x0, int x1, int y)
{
    w.Trigger("aToolPencil");
    editor.CanvasView()->SetColors(clBlack, clWhite, 255, 255);
    TPixelCanvas& box = editor.Canvas().Box();
    QWidget* view = editor.Canvas().viewport();
    QTest::mousePress(view, Qt::LeftButton, {}, test::CellCentre(box, x0, y));
    QTest::mouseMove(view, test::CellCentre(box, x1, y));
    QTest::mouseRelease(view, Qt::LeftButton, {}, test::CellCentre(box, x1, y));
}

void ClickRow(MainWindow& w, TIconEditorWindow& editor, int row)
{
    const QRect r = editor.ImageList().visualItemRect(editor.ImageList().item(row));
    QTest::mouseClick(editor.ImageList().viewport(), Qt::LeftButton, {}, r.center());
    w.Settle();
}

struct ReadAfterStroke {
    const char* road;
    // Done before the stroke on the first image (null: nothing).
    std::function<void(MainWindow&, TIconEditorWindow&)> before;
    // Done after it; answers the file that holds what was read.
    std::function<QString(MainWindow&, TIconEditorWindow&, const QString& icon, const QTemporaryDir& dir)> read;
    // Each image of that file (RGBA fill, whether it shows the stroke), in the file's order.
    std::vector<std::pair<uint32_t, bool>> images;
};

QString SaveByKey(MainWindow& w, TIconEditorWindow& editor, const QString& icon, const QTemporaryDir&)
{
    // The idle pass offers Save for the change.
    w.main->UpdateUIOnIdle();
    Key(w, editor, Qt::Key_S);
    return icon;
}

TEST(PixelsReachReaders, AStrokeIsInWhatEveryReaderTakesAfterIt)
{
    const ReadAfterStroke cases[] = {
        {"saved at once", nullptr, SaveByKey, {{RedRgba, true}, {BlueRgba, false}}},
        {"saved after a switch to the other image", nullptr,
         [](MainWindow& w, TIconEditorWindow& e, const QString& icon, const QTemporaryDir& dir) {
             ClickRow(w, e, 1);
             EXPECT_EQ(e.CurrentIndex(), 1);
             return SaveByKey(w, e, icon, dir);
         },
         {{RedRgba, true}, {BlueRgba, false}}},
        {"duplicated, then saved", nullptr,
         [](MainWindow& w, TIconEditorWindow& e, const QString& icon, const QTemporaryDir& dir) {
             w.TriggerEnabled("aDrawDuplicate");
             return SaveByKey(w, e, icon, dir);
         },
         {{RedRgba, true}, {RedRgba, true}, {BlueRgba, false}}},
        {"dragged from the image list", nullptr,
         [](MainWindow&, TIconEditorWindow& e, const QString&, const QTemporaryDir& dir) {
             std::unique_ptr<QMimeData> drag(e.List().MakeImageDragData());
             EXPECT_TRUE(drag);
             const QString path = dir.filePath(QStringLiteral("dragged.ico"));
             if (drag)
                 test::WriteWholeFile(path, drag->data(DocumentImageMimeType()));
             return path;
         },
         {{RedRgba, true}}},
        {"saved when the window closes", nullptr,
         [](MainWindow& w, TIconEditorWindow& e, const QString& icon, const QTemporaryDir&) {
             QStringList asked;
             e.DialogRunner = [&](QDialog& d) {
                 asked << d.objectName();
                 return int(QMessageBox::Yes);
             };
             w.Trigger("aFileClose");
             EXPECT_EQ(asked, QStringList{QStringLiteral("SaveQuestion")});
             return icon;
         },
         {{RedRgba, true}, {BlueRgba, false}}},
        {"saved in layer view", [](MainWindow& w, TIconEditorWindow& e) {
             w.TriggerEnabled("aViewLayers");
             EXPECT_TRUE(e.LayerView());
         },
         SaveByKey, {{RedRgba, true}, {BlueRgba, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.road);
        QTemporaryDir dir;
        const QString icon = test::WriteFilledIcon(dir, {Red, Blue});
        MainWindow w;
        TIconEditorWindow* editor = w.Open(icon, 8);
        ASSERT_TRUE(editor);
        ASSERT_EQ(editor->CurrentIndex(), 0);
        if (c.before)
            c.before(w, *editor);
        Stroke(w, *editor, 2, 6, 3);
        ASSERT_EQ(ReadColor(*editor->Canvas().Box().CurrentImage(), 4, 3) & 0xFFFFFF, TColor(0)) << "drawn on the canvas";
        const QString file = c.read(w, *editor, icon, dir);
        ASSERT_EQ(SavedImageCount(file), int(c.images.size()));
        for (int index = 1; index <= int(c.images.size()); ++index) {
            const auto [fill, stroked] = c.images[size_t(index - 1)];
            SCOPED_TRACE(index);
            EXPECT_EQ(SavedPixel(file, index, 4, 3), stroked ? StrokeRgba : fill);
            EXPECT_EQ(SavedPixel(file, index, 4, 10), fill) << "away from the stroke";
        }
    }
}

} // namespace
} // namespace glint
