#pragma once
// The user's hands on an editor in the main window: keys through the main window's shortcuts on
// the focused canvas, pencil strokes, selector drags and selection moves with the mouse, clicks on
// the image list.
#include "editors/MainHarness.h"

#include "canvas/pixelcanvas_widget.h"
#include "editors/iconeditor.h"
#include "platform/colors.h"

#include <QListWidget>
#include <QTest>

namespace glint::test {

inline void Key(MainWithEditors& w, TIconEditorWindow& editor, Qt::Key key,
                Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
{
    editor.Canvas().viewport()->setFocus();
    QTest::keyClick(editor.Canvas().viewport(), key, modifiers);
    w.Settle();
}

// A press at image pixel (x0, y0), dragged over the middle to (x1, y1) and released, with the
// tool of the command given.
inline void Drag(MainWithEditors& w, TIconEditorWindow& editor, const char* tool, int x0, int y0, int x1, int y1)
{
    w.Trigger(tool);
    TPixelCanvas& box = editor.Canvas().Box();
    QWidget* view = editor.Canvas().viewport();
    QTest::mousePress(view, Qt::LeftButton, {}, CellCentre(box, x0, y0));
    QTest::mouseMove(view, CellCentre(box, (x0 + x1) / 2, (y0 + y1) / 2));
    QTest::mouseMove(view, CellCentre(box, x1, y1));
    QTest::mouseRelease(view, Qt::LeftButton, {}, CellCentre(box, x1, y1));
    w.Settle();
}

// The floating selection dragged by its inside with the mouse, by dx and dy image pixels.
inline void DragSelection(MainWithEditors& w, TIconEditorWindow& editor, int dx, int dy)
{
    QWidget* frame = &editor.Canvas().Frame();
    const int scale = editor.Canvas().Box().Viewport().Scale;
    const QPoint from(frame->width() / 2, frame->height() / 2);
    const QPoint to = from + QPoint(dx * scale, dy * scale);
    QTest::mousePress(frame, Qt::LeftButton, {}, from);
    QTest::mouseEvent(QTest::MouseMove, frame, Qt::NoButton, {}, to);
    QTest::mouseRelease(frame, Qt::LeftButton, {}, to);
    w.Settle();
}

// A pencil line over image row y from x0 to x1, in colour (0xBBGGRR).
inline void PencilLine(MainWithEditors& w, TIconEditorWindow& editor, int x0, int x1, int y, TColor colour)
{
    editor.CanvasView()->SetColors(colour, clWhite, 255, 255);
    Drag(w, editor, "aToolPencil", x0, y, x1, y);
}

inline void ClickRow(MainWithEditors& w, TIconEditorWindow& editor, int row)
{
    editor.ImageList().scrollToItem(editor.ImageList().item(row));
    const QRect r = editor.ImageList().visualItemRect(editor.ImageList().item(row));
    QTest::mouseClick(editor.ImageList().viewport(), Qt::LeftButton, {}, r.center());
    w.Settle();
}

} // namespace glint::test
