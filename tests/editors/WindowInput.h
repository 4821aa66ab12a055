#pragma once
// The user's hands on an editor in the main window: keys through the main window's shortcuts on
// the focused canvas, pencil strokes, selector drags and selection moves with the mouse, clicks on
// the image list.
#include "editors/MainHarness.h"

#include "canvas/pixelcanvas_widget.h"
#include "editors/iconeditor.h"
#include "platform/bitmap.h"
#include "platform/colormatch.h"
#include "platform/colors.h"

#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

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

// A 32 x 32 32-bit icon of a blue picture with a red block at (4..11, 4..9), written by
// ImageMagick and icotool.
inline QString RedBlockIcon(const QTemporaryDir& dir)
{
    const QString png = dir.filePath(QStringLiteral("block.png"));
    const QString ico = dir.filePath(QStringLiteral("block.ico"));
    EXPECT_TRUE(RunOracle(QStringLiteral("convert-im6.q16"),
                          {QStringLiteral("-size"), QStringLiteral("32x32"), QStringLiteral("xc:blue"),
                           QStringLiteral("-fill"), QStringLiteral("red"), QStringLiteral("-draw"),
                           QStringLiteral("rectangle 4,4 11,9"), QStringLiteral("PNG32:") + png},
                          "imagemagick-6.q16"));
    EXPECT_TRUE(RunOracle(QStringLiteral("icotool"),
                          {QStringLiteral("-c"), QStringLiteral("-b"), QStringLiteral("32"), QStringLiteral("-o"), ico, png},
                          "icoutils"));
    return ico;
}

// The colours of the image the canvas edits, row by row.
inline std::vector<uint32_t> CanvasPixels(TIconEditorWindow& editor)
{
    const TBitmap& image = *editor.Canvas().Box().Image();
    std::vector<uint32_t> pixels;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
            pixels.push_back(ReadColor(image, x, y));
    return pixels;
}

} // namespace glint::test
