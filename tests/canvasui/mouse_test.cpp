// The canvas driven by mouse events offscreen in the modes that need no drawing tool: the
// selector's rubber band (square with Shift, clipped), a Ctrl grab that copies, the colour picker
// outside and inside the image, the hot spot, and presses on a hidden layer (refused with a message).
#include "canvas/model/canvastools.h"
#include "host.h"
#include "support/CanvasEvents.h"

#include "iconformats/iconproject.h"
#include "iconformats/iconimage.h"
#include "platform/colormatch.h"
#include "appbase/appexception.h"

#include <QTest>

#include <gtest/gtest.h>

namespace glint {
namespace {

using test::At;
using test::Host;

// Writes one stored 32-bit pixel, alpha in the top byte and then red, green and blue, through the
// canvas's edit path. The coordinates are not checked here, so they must lie within the image.
void PaintPixel(TPixelCanvas& box, int x, int y, uint32_t value)
{
    box.Road().Edit(QStringLiteral("Pen"), [&] { PutStored(box.CurrentImage()->ScanLine(y), x, pf32bit, value); });
}

// The square is made before clipping. Columns 60 to 70 are 11 cells and rows 50 to 52 only 3, so
// the side becomes 11, and the image edge then cuts the width to 4. Clipping first would have
// given 4 x 4.
TEST(CanvasMouse, AShiftRubberBandIsSquareAndClipped)
{
    Host h(2);
    TPixelCanvas& box = h.canvas->Box();
    QWidget* view = h.canvas->viewport();
    QTest::mousePress(view, Qt::LeftButton, Qt::ShiftModifier, At(box, 60, 50));
    QTest::mouseEvent(QTest::MouseMove, view, Qt::NoButton, Qt::ShiftModifier, At(box, 70, 52));
    EXPECT_TRUE(h.canvas->Frame().isVisible());
    QTest::mouseRelease(view, Qt::LeftButton, Qt::ShiftModifier, At(box, 70, 52));
    EXPECT_EQ(box.Selection().SourceRect, (TRect{60, 50, 64, 61})); // 11 x 11 from (60, 50), clipped at 64
    EXPECT_EQ(box.Selection().DestRect, box.Selection().SourceRect);
    EXPECT_TRUE(box.Selection().FrameActive);
    EXPECT_EQ(box.Selection().SelectionImage.Width(), 4);
    EXPECT_EQ(box.Selection().SelectionImage.Height(), 11);
    EXPECT_EQ(h.canvas->Tools().GetSizeText(), QStringLiteral("4x11"));
    // A click without a drag selects nothing.
    QTest::mouseClick(view, Qt::LeftButton, {}, At(box, 5, 5));
    // The click also ends the 4 x 11 selection made above, so the frame goes from active and
    // visible to neither.
    EXPECT_FALSE(box.Selection().FrameActive);
    EXPECT_FALSE(h.canvas->Frame().isVisible());
}

TEST(CanvasMouse, ACtrlGrabCopiesInsteadOfMoving)
{
    Host h(2);
    TPixelCanvas& box = h.canvas->Box();
    // A red pixel on the flat image marks the spot, so its old and new places can be told from the
    // background later.
    PaintPixel(box, 10, 10, 0xFFFF0000u);
    QWidget* view = h.canvas->viewport();
    QTest::mousePress(view, Qt::LeftButton, {}, At(box, 10, 10));
    QTest::mouseEvent(QTest::MouseMove, view, Qt::NoButton, {}, At(box, 12, 12));
    QTest::mouseRelease(view, Qt::LeftButton, {}, At(box, 12, 12));
    // Both end cells belong to the band: 10 to 12 is three cells, and the right and bottom edges
    // are exclusive.
    ASSERT_EQ(box.Selection().SourceRect, (TRect{10, 10, 13, 13}));
    // Grab the frame's inside with Ctrl and drag it 10 pixels (5 cells) right.
    TibInternalHotSpot& frame = h.canvas->Frame();
    const QPoint inside(3, 3);
    QTest::mousePress(&frame, Qt::LeftButton, Qt::ControlModifier, inside);
    EXPECT_TRUE(box.Selection().CopyOnMove);
    QTest::mouseEvent(QTest::MouseMove, &frame, Qt::NoButton, Qt::ControlModifier, inside + QPoint(10, 0));
    QTest::mouseRelease(&frame, Qt::LeftButton, Qt::ControlModifier, inside + QPoint(10, 0));
    EXPECT_EQ(box.Selection().DestRect, (TRect{15, 10, 18, 13}));
    box.SetMode(tmPencil); // another tool writes the selection
    // The dragged pixel arrives at x = 15. The red still at x = 10 is what tells a copy from a
    // move.
    EXPECT_EQ(GetStored(box.Image()->ScanLine(10), 10, pf32bit), 0xFFFF0000u);
    EXPECT_EQ(GetStored(box.Image()->ScanLine(10), 15, pf32bit), 0xFFFF0000u);
}

TEST(CanvasMouse, ThePickerStaysOutsideAndReturnsInside)
{
    Host h(2);
    TPixelCanvas& box = h.canvas->Box();
    PaintPixel(box, 3, 4, 0x80102030u);
    // The picker goes back to the mode that was set before it, so the brush is chosen first to
    // make the return visible.
    box.SetMode(tmBrush);
    box.SetMode(tmPicker);
    QWidget* view = h.canvas->viewport();
    // At zoom 2 the image takes 128 of the canvas's 200 pixels, which leaves a margin where column
    // -2 can be clicked.
    QTest::mouseClick(view, Qt::LeftButton, {}, At(box, -2, 4));
    EXPECT_EQ(box.Mode(), tmPicker);
    QTest::mouseClick(view, Qt::RightButton, {}, At(box, 3, 4));
    EXPECT_EQ(box.Mode(), tmBrush);
    // The right button fills the B colour. The stored 0x80102030 splits into alpha 0x80 and red
    // 0x10, green 0x20, blue 0x30, which reads 0x302010 with red in the lowest byte.
    EXPECT_EQ(box.ColorB(), 0x302010u);
    EXPECT_EQ(box.AlphaB(), 0x80);
}

TEST(CanvasMouse, TheHotSpotToolStoresThePixelAndReturns)
{
    Host h(2);
    TPixelCanvas& box = h.canvas->Box();
    test::CanvasEvents events(box);
    box.SetMode(tmPencil);
    box.SetMode(tmHotSpot);
    QTest::mouseClick(h.canvas->viewport(), Qt::LeftButton, {}, At(box, 5, 7));
    EXPECT_EQ(box.IconImage()->HotSpotX, 5);
    EXPECT_EQ(box.IconImage()->HotSpotY, 7);
    EXPECT_EQ(box.Mode(), tmPencil);
    // Press and release together must report the hot spot once.
    EXPECT_EQ(events.HotSpots, 1);
}

TEST(CanvasMouse, PressesOnAHiddenLayerDoNothingButSayWhy)
{
    Host h(2);
    TPixelCanvas& box = h.canvas->Box();
    TIconLayersList list;
    box.SetLayers(&list, h.icon.Images().Get(0));
    // The layer is hidden after the list was handed over, and the canvas must still notice, since
    // it works on this same list.
    list.GetLayer(0)->Hidden = true;
    box.SetCurrentLayer(-1);
    QStringList errors;
    SetExceptionHandler([&](const QString& m) { errors << m; });
    QTest::mousePress(h.canvas->viewport(), Qt::LeftButton, {}, At(box, 5, 5));
    QTest::mouseEvent(QTest::MouseMove, h.canvas->viewport(), Qt::NoButton, {}, At(box, 9, 9));
    QTest::mouseRelease(h.canvas->viewport(), Qt::LeftButton, {}, At(box, 9, 9));
    // The handler holds a reference to the local errors list, so it is removed before that list
    // goes out of scope.
    SetExceptionHandler({});
    EXPECT_TRUE(h.downs.empty());
    EXPECT_TRUE(h.ups.empty());
    EXPECT_FALSE(box.Selection().FrameVisible);
    // The press is answered with the reason.
    EXPECT_EQ(errors, QStringList{QStringLiteral("Layer is hidden. Make it visible to modify.")});
    // The list is declared after the host and destroyed before it, so the canvas is detached while
    // the list still exists.
    box.SetLayers(nullptr, h.icon.Images().Get(0));
}

} // namespace
} // namespace glint
