// The selection frames driven by mouse events offscreen: bounds and grips, drags of grips, border
// lines and the inside, Shift squaring, Ctrl moves, what the canvas's frame hands on to the
// canvas, and its paint table.
#include "canvas/model/canvastools.h"
#include "canvas/framecontrol.h"
#include "canvas/pixelcanvas_widget.h"
#include "host.h"

#include "graphics/bitmapops.h"
#include "support/GuiApp.h"

#include <QPainter>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace glint {
namespace {

using test::Host;

TRect Bounds(const TSpotFrame& s) { return {s.Left, s.Top, s.Width, s.Height}; }

TEST(SpotFrame, BoundsGripsAndContrast)
{
    TSpotFrame hot(true), general(false);
    hot.SetBounds(50, 7, -10, 6);
    EXPECT_EQ(Bounds(hot), (TRect{41, 7, 10, 6}));
    general.SetBounds(50, 20, 8, -4);
    EXPECT_EQ(Bounds(general), (TRect{50, 17, 8, 4}));

    struct GripCase {
        int w, h, grip;
    };
    for (const GripCase c : {GripCase{20, 20, 4}, GripCase{8, 8, 1}, GripCase{4, 4, 0}, GripCase{40, 8, 1},
                             GripCase{200, 100, 6}}) {
        hot.SetBounds(0, 0, c.w, c.h);
        EXPECT_EQ(hot.wDrag, c.grip) << c.w << "x" << c.h;
        general.SetBounds(0, 0, c.w, c.h);
        EXPECT_EQ(general.wDrag, 4) << "the general frame keeps its grip size";
    }
    // The grips of a 20 x 20 frame: corners, middles, right and bottom exclusive.
    hot.SetBounds(0, 0, 20, 20);
    EXPECT_EQ(hot.GripRect(0), (TRect{0, 0, 4, 4}));
    EXPECT_EQ(hot.GripRect(1), (TRect{8, 0, 12, 4}));
    EXPECT_EQ(hot.GripRect(4), (TRect{16, 16, 20, 20}));
    EXPECT_EQ(hot.GripRect(7), (TRect{0, 8, 4, 12}));
    // An active frame is at least 2 x 2.
    hot.Active = true;
    hot.SetBounds(5, 5, 1, 0);
    EXPECT_EQ(Bounds(hot), (TRect{5, 5, 2, 2}));

    struct ContrastCase {
        TColor colour, contrast;
    };
    for (const ContrastCase c : {ContrastCase{0x7F7F7F, 0xFFFFFF}, ContrastCase{0x808080, 0xFFFFFF},
                                 ContrastCase{0xC0C0C0, 0x3F3F3F}, ContrastCase{0x0000FF, 0xFFFF00}}) {
        hot.Color = c.colour;
        EXPECT_EQ(hot.ContrastColor(), c.contrast) << std::hex << c.colour;
    }
}

void Drag(QWidget* w, QPoint from, QPoint to, Qt::KeyboardModifiers keys = {})
{
    QTest::mousePress(w, Qt::LeftButton, keys, from);
    QTest::mouseEvent(QTest::MouseMove, w, Qt::NoButton, keys, to);
    QTest::mouseRelease(w, Qt::LeftButton, keys, to);
}

TEST(SpotFrameMouse, GripsBordersShiftAndCtrl)
{
    struct Case {
        const char* what;
        TRect start;          // left, top, width, height (client pixels of the parent)
        QPoint press, move;   // in the frame's pixels (not 0,0: QTest takes that for the centre), and the move by
        Qt::KeyboardModifiers keys;
        TRect expect;
    };
    const Case cases[] = {
        {"right-middle grip 5 to the right", {20, 20, 40, 40}, {38, 20}, {5, 0}, {}, {20, 20, 45, 40}},
        {"right-middle grip up and right: height stays", {20, 20, 40, 40}, {38, 20}, {5, -7}, {}, {20, 20, 45, 40}},
        {"Shift on the bottom-right corner", {20, 20, 10, 30}, {9, 29}, {30, 0}, Qt::ShiftModifier, {20, 20, 40, 40}},
        {"Shift on the top-left corner", {40, 40, 20, 30}, {1, 1}, {-30, 0}, Qt::ShiftModifier, {10, 20, 50, 50}},
        {"Shift on an edge grip does not square", {20, 20, 10, 30}, {9, 15}, {30, 0}, Qt::ShiftModifier, {20, 20, 40, 30}},
        {"the 1-pixel border line resizes", {20, 20, 40, 40}, {39, 30}, {3, 0}, {}, {20, 20, 43, 40}},
        {"the top border line resizes", {20, 20, 40, 40}, {30, 0}, {0, -4}, {}, {20, 16, 40, 44}},
        {"the inside moves", {20, 20, 40, 40}, {15, 25}, {6, -3}, {}, {26, 17, 40, 40}},
        {"Ctrl on a grip moves", {20, 20, 40, 40}, {38, 20}, {5, 2}, Qt::ControlModifier, {25, 22, 40, 40}},
        {"dragging past the other side turns the frame", {20, 20, 10, 10}, {9, 5}, {-15, 0}, {}, {16, 20, 5, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            Host h;
            h.spot->SetActive(true);
            h.spot->SetBounds(c.start.Left, c.start.Top, c.start.Right, c.start.Bottom);
            Drag(h.spot, c.press, c.press + c.move, c.keys);
            EXPECT_EQ(Bounds(h.spot->Spot()), c.expect) << "general frame";
            EXPECT_EQ(h.spot->geometry(), QRect(c.expect.Left, c.expect.Top, c.expect.Right, c.expect.Bottom));
        }
        {
            Host h;
            TPixelCanvas& box = h.canvas->Box();
            const TPoint o = box.Viewport().ImageToClient(0, 0);
            TibInternalHotSpot& frame =
                h.Frame(TRect{c.start.Left - o.X, c.start.Top - o.Y, c.start.Left - o.X + c.start.Right,
                              c.start.Top - o.Y + c.start.Bottom});
            ASSERT_EQ(Bounds(frame.Spot()), c.start);
            Drag(&frame, c.press, c.press + c.move, c.keys);
            EXPECT_EQ(Bounds(frame.Spot()), c.expect) << "canvas frame";
            // DestRect follows in image pixels.
            EXPECT_EQ(box.Selection().DestRect, (TRect{c.expect.Left - o.X, c.expect.Top - o.Y,
                                           c.expect.Left - o.X + c.expect.Right, c.expect.Top - o.Y + c.expect.Bottom}));
        }
    }
}

TEST(SpotFrameMouse, TheCanvasFrameSnapsToWholePixels)
{
    Host h(4);
    TPixelCanvas& box = h.canvas->Box();
    TibInternalHotSpot& frame = h.Frame(TRect{2, 3, 6, 5});
    const TPoint o = box.Viewport().ImageToClient(2, 3);
    EXPECT_EQ(Bounds(frame.Spot()), (TRect{o.X, o.Y, 16, 8}));
    // Moved by 9 and 5 client pixels: two and one cells.
    Drag(&frame, {8, 4}, {17, 9});
    EXPECT_EQ(box.Selection().DestRect, (TRect{4, 4, 8, 6}));
    // The right grip dragged by 5 pixels: one more cell; by 1 pixel: none.
    Drag(&frame, {15, 4}, {20, 4});
    EXPECT_EQ(box.Selection().DestRect, (TRect{4, 4, 9, 6}));
    Drag(&frame, {19, 4}, {20, 4});
    EXPECT_EQ(box.Selection().DestRect, (TRect{4, 4, 9, 6}));
    // The canvas saw moves without buttons at the frame's place (its status texts follow).
    ASSERT_FALSE(h.moves.empty());
    EXPECT_EQ(h.moves.back().first, 0u);
    EXPECT_EQ(h.moves.back().second, QPoint(frame.Spot().Left, frame.Spot().Top));
    // A layout change (zoom) puts the frame back over DestRect's cells.
    box.Viewport().SetScale(6);
    const TRect r = box.Viewport().ImageToClientRect(box.Selection().DestRect);
    EXPECT_EQ(Bounds(frame.Spot()), (TRect{r.Left, r.Top, 5 * 6, 2 * 6}));
}

TEST(SpotFrameMouse, WhatTheCanvasFrameHandsOn)
{
    Host h;
    TibInternalHotSpot& frame = h.Frame(TRect{10, 10, 30, 30});
    const QPoint at(7, 9), there = at + frame.pos();
    // A plain press is the frame's own.
    Drag(&frame, at, at);
    EXPECT_TRUE(h.downs.empty());
    // Ctrl with the left button moves and is handed on as well (the selection is then copied).
    QTest::mousePress(&frame, Qt::LeftButton, Qt::ControlModifier, at);
    ASSERT_EQ(h.downs.size(), 1u);
    EXPECT_EQ(h.downs[0].first, unsigned(ssLeft | ssCtrl));
    EXPECT_EQ(h.downs[0].second, there);
    QTest::mouseRelease(&frame, Qt::LeftButton, Qt::ControlModifier, at);
    EXPECT_TRUE(h.ups.empty());
    // The right button goes to the canvas.
    QTest::mousePress(&frame, Qt::RightButton, {}, at);
    ASSERT_EQ(h.downs.size(), 2u);
    EXPECT_EQ(h.downs[1].first, unsigned(ssRight));
    QTest::mouseRelease(&frame, Qt::RightButton, {}, at);

    // An inactive frame hands every press, move and release on, in the canvas's pixels.
    frame.SetActive(false);
    EXPECT_FALSE(h.canvas->Box().Selection().FrameActive);
    h.downs.clear();
    h.moves.clear();
    QTest::mousePress(&frame, Qt::LeftButton, Qt::ShiftModifier, at);
    QTest::mouseEvent(QTest::MouseMove, &frame, Qt::NoButton, Qt::ShiftModifier, at + QPoint(3, 1));
    QTest::mouseRelease(&frame, Qt::LeftButton, Qt::ShiftModifier, at + QPoint(3, 1));
    ASSERT_EQ(h.downs.size(), 1u);
    EXPECT_EQ(h.downs[0].first, unsigned(ssLeft | ssShift));
    EXPECT_EQ(h.downs[0].second, there);
    ASSERT_EQ(h.moves.size(), 1u);
    EXPECT_EQ(h.moves[0].first, unsigned(ssLeft | ssShift));
    EXPECT_EQ(h.moves[0].second, there + QPoint(3, 1));
    ASSERT_EQ(h.ups.size(), 1u);
    EXPECT_EQ(h.ups[0].second, there + QPoint(3, 1));
}

TEST(SpotFrameMouse, HoverCursors)
{
    TSpotFrame f(true);
    f.SetBounds(0, 0, 40, 40);
    f.Active = true;
    struct Case {
        int x, y;
        bool ctrl;
        int cursor;
    };
    for (const Case c : {Case{1, 1, false, crSizeNWSE}, Case{20, 1, false, crSizeNS}, Case{38, 38, false, crSizeNWSE},
                         Case{39, 10, false, crSizeWE}, Case{0, 30, false, crSizeWE}, Case{10, 39, false, crSizeNS},
                         Case{20, 20, false, crMoveAll}, Case{1, 1, true, crMoveAll}})
        EXPECT_EQ(f.HoverCursor(c.x, c.y, c.ctrl), c.cursor) << c.x << "," << c.y;
    EXPECT_EQ(CursorShapeOf(crMoveAll), Qt::ArrowCursor);
    EXPECT_EQ(CursorShapeOf(crSizeNESW), Qt::SizeBDiagCursor);
}

// The frame's pixels over a flat background.
QImage PaintedFrame(TSpotFrame& f, QRgb background)
{
    QImage image(f.Width, f.Height, QImage::Format_RGB32);
    image.fill(background);
    QPainter painter(&image);
    PaintSpotFrame(painter, f);
    return image;
}

TEST(SpotFramePaint, TheTableOfColours)
{
    TSpotFrame hot(true);
    hot.SetBounds(0, 0, 40, 30); // grips of 6
    hot.Color = 0x0000FF;        // red; contrast 0xFFFF00, cyan as RGB
    const QRgb red = qRgb(255, 0, 0), cyan = qRgb(0, 255, 255), grey = qRgb(10, 20, 30);
    // Dotted: a solid line in the contrast colour, every other pixel in the frame colour.
    hot.BorderStyle = asbsDot;
    QImage img = PaintedFrame(hot, grey);
    EXPECT_EQ(img.pixel(20, 0), red);
    EXPECT_EQ(img.pixel(21, 0), cyan);
    EXPECT_EQ(img.pixel(20, 15), grey);
    // Solid: idle in the contrast colour; held (a grip dragged) in the frame colour.
    hot.BorderStyle = asbsSolid;
    EXPECT_EQ(PaintedFrame(hot, grey).pixel(20, 0), cyan);
    hot.Pressed = true;
    hot.Grip = 3;
    EXPECT_EQ(PaintedFrame(hot, grey).pixel(20, 0), red);
    // The general frame the other way round.
    TSpotFrame general(false);
    general.SetBounds(0, 0, 40, 30);
    general.Color = 0x0000FF;
    EXPECT_EQ(PaintedFrame(general, grey).pixel(20, 0), red);
    // Inverted: the outline inverts what is under it.
    hot.BorderStyle = asbsInverted;
    img = PaintedFrame(hot, grey);
    EXPECT_EQ(img.pixel(20, 0), qRgb(245, 235, 225));
    EXPECT_EQ(img.pixel(0, 0), qRgb(245, 235, 225)); // a corner inverted once, not twice
    EXPECT_EQ(img.pixel(20, 1), grey);
    // Grips of an active frame: filled with the frame colour, outlined in the contrast colour.
    hot.Pressed = false;
    hot.Grip = -1;
    hot.BorderStyle = asbsNone;
    hot.Active = true;
    img = PaintedFrame(hot, grey);
    EXPECT_EQ(img.pixel(2, 2), red);
    EXPECT_EQ(img.pixel(0, 2), cyan);
    EXPECT_EQ(img.pixel(12, 0), grey);
    // While moved by its inside the canvas's frame is not drawn at all.
    hot.Moving = true;
    EXPECT_EQ(PaintedFrame(hot, grey).pixel(2, 2), grey);
}

TEST(CanvasWidget, APaintDoesNotRebuildACleanBuffer)
{
    Host h(3);
    TPixelCanvas& box = h.canvas->Box();
    h.canvas->viewport()->repaint();
    ASSERT_FALSE(box.Viewport().ViewDirty);
    const TPoint c = box.Viewport().ImageToClient(10, 10);
    box.Viewport().BackBuffer.setPixel(c.X, c.Y, qRgb(1, 2, 3));
    EXPECT_EQ(h.canvas->viewport()->grab().toImage().pixel(c.X, c.Y), qRgb(1, 2, 3));
    box.Viewport().SetShowGrid(true); // dirty: the next paint rebuilds
    EXPECT_NE(h.canvas->viewport()->grab().toImage().pixel(c.X, c.Y), qRgb(1, 2, 3));
}

TEST(CanvasWidget, TheScrollBarsFollowTheModelAndMoveTheView)
{
    Host h(8);
    TPixelCanvas& box = h.canvas->Box();
    const int vw = h.canvas->viewport()->width();
    EXPECT_EQ(box.Viewport().BackBuffer.width(), vw);
    EXPECT_EQ(h.canvas->horizontalScrollBar()->maximum(), box.Viewport().RangeX - vw);
    h.canvas->horizontalScrollBar()->setValue(37);
    EXPECT_EQ(box.Viewport().ScrollX, 37);
    EXPECT_TRUE(box.Viewport().ViewDirty);
    EXPECT_EQ(box.Viewport().ImageToClient(0, 0).X, box.Viewport().Origin.X - 37);
    // The frame moves with the view.
    TibInternalHotSpot& frame = h.Frame(TRect{20, 20, 22, 22});
    h.canvas->horizontalScrollBar()->setValue(45);
    EXPECT_EQ(frame.Spot().Left, box.Viewport().ImageToClient(20, 20).X);
    // A mouse move over the canvas sets the pixel of the status texts.
    const TPoint p = box.Viewport().ImageToClient(5, 6);
    QMouseEvent move(QEvent::MouseMove, QPointF(p.X + 1, p.Y + 1), h.canvas->viewport()->mapToGlobal(QPointF(p.X + 1, p.Y + 1)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(h.canvas->viewport(), &move);
    EXPECT_EQ(h.canvas->Tools().GetPositionText(), QStringLiteral("5,6"));
}

} // namespace
} // namespace glint
