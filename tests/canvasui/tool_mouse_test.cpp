// The drawing tools driven by real mouse events on the canvas widget offscreen: a pencil drag
// writes exactly its stroke as one step, the curve and arc keep the mouse between their clicks,
// and tool scripts played through the widget give the pixels of the headless replay.
#include "host.h"

#include "canvas/model/icoreplay.h"
#include "canvas/model/imageops.h"
#include "canvas/model/canvastools.h"
#include "iconformats/iconimage.h"
#include "platform/colormatch.h"

#include <QTest>

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace glint {
namespace {

using test::At;
using test::Host;

constexpr uint32_t Ground = 0xFF204080u; // the host image's pixels

// Reads the stored ARGB value from the image itself, so a preview on the screen does not show up
// here. The image must be 32-bit, as the format is fixed in the call.
uint32_t Pixel(const TPixelCanvas& box, int x, int y) { return GetStored(box.CurrentImage()->ScanLine(y), x, pf32bit); }

// The stage of the staged tool the canvas works with; -1 for another tool.
int Stage(TPixelCanvasWidget& canvas)
{
    const auto* tool = dynamic_cast<const TStagedTool*>(canvas.Tools().Tool());
    return tool ? tool->Stage() : -1;
}

TEST(CanvasToolMouse, APencilDragWritesExactlyItsStrokeAsOneStep)
{
    Host h(3);
    TPixelCanvas& box = h.canvas->Box();
    // TColor keeps red in the low byte while stored pixels are ARGB, so 0x0000FF here is
    // 0xFFFF0000 in the image and 0xFF0000 on the screen.
    box.SetColorA(0x0000FF); // red
    box.SetMode(tmPencil);
    QWidget* view = h.canvas->viewport();
    QTest::mousePress(view, Qt::LeftButton, {}, At(box, 5, 5));
    QTest::mouseEvent(QTest::MouseMove, view, Qt::NoButton, {}, At(box, 9, 5));
    QTest::mouseEvent(QTest::MouseMove, view, Qt::NoButton, {}, At(box, 9, 8));
    EXPECT_EQ(Pixel(box, 5, 5), Ground) << "the image is written only at the release";
    // Grabs the screen anew at each call, so it can be used before and after a mouse move. It
    // samples the middle of the cell and drops the alpha byte.
    const auto shown = [&](int x, int y) { return h.Screen().pixel(At(box, x, y)) & 0xFFFFFFu; };
    EXPECT_EQ(shown(7, 5), 0xFF0000u) << "the preview shows the stroke";
    EXPECT_EQ(shown(7, 6), 0x204080u);
    QTest::mouseRelease(view, Qt::LeftButton, {}, At(box, 9, 8));

    // The expected stroke is 5 cells along row 5 and 3 more down column 9. The corner (9, 5)
    // belongs to the first run, so the second starts at row 6.
    std::set<std::pair<int, int>> stroke;
    for (int x = 5; x <= 9; ++x)
        stroke.insert({x, 5});
    for (int y = 6; y <= 8; ++y)
        stroke.insert({9, y});
    // Goes over the whole image, so a stray pixel beside the stroke fails as well as a missing
    // one.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(Pixel(box, x, y), stroke.count({x, y}) ? 0xFFFF0000u : Ground) << x << "," << y;
    EXPECT_EQ(h.history->List().Count(), 1);
    EXPECT_FALSE(h.canvas->Tools().Held);
    // Without a button the pencil shows the cell under the mouse and puts it back when it leaves.
    QTest::mouseMove(view, At(box, 20, 20));
    // Rebuilt while the hover cell at (20, 20) is showing: the moves that follow must still draw
    // and remove their cells correctly over the new buffer.
    box.Viewport().RebuildBackBuffer();
    QTest::mouseMove(view, At(box, 21, 20));
    EXPECT_EQ(shown(21, 20), 0xFF0000u);
    QTest::mouseMove(view, At(box, 23, 20));
    EXPECT_EQ(shown(21, 20), 0x204080u);
    EXPECT_EQ(shown(23, 20), 0xFF0000u);
    // The hover cell is on the screen alone; the image keeps its pixel.
    EXPECT_EQ(Pixel(box, 23, 20), Ground);
    h.history->Undo();
    for (int x = 5; x <= 9; ++x)
        EXPECT_EQ(Pixel(box, x, 5), Ground);
}

TEST(CanvasToolMouse, TheRightButtonDrawsInColourB)
{
    Host h(2);
    TPixelCanvas& box = h.canvas->Box();
    box.SetColorB(0x00FF00);
    // The expected pixel 0xFF00FF00 is opaque, so the alpha of colour B is set here and not left
    // to its default.
    box.SetAlphaB(255);
    box.SetMode(tmPencil);
    QWidget* view = h.canvas->viewport();
    QTest::mousePress(view, Qt::RightButton, {}, At(box, 2, 2));
    QTest::mouseEvent(QTest::MouseMove, view, Qt::NoButton, {}, At(box, 4, 2));
    QTest::mouseRelease(view, Qt::RightButton, {}, At(box, 4, 2));
    EXPECT_EQ(Pixel(box, 3, 2), 0xFF00FF00u);
    EXPECT_EQ(Pixel(box, 5, 2), Ground);
}

TEST(CanvasToolMouse, TheCurveKeepsTheMouseBetweenItsClicksAndAModeChangeLetsItGo)
{
    Host h(2);
    TPixelCanvas& box = h.canvas->Box();
    box.SetMode(tmCurve);
    QWidget* view = h.canvas->viewport();
    QTest::mousePress(view, Qt::LeftButton, {}, At(box, 2, 10));
    QTest::mouseEvent(QTest::MouseMove, view, Qt::NoButton, {}, At(box, 20, 10));
    QTest::mouseRelease(view, Qt::LeftButton, {}, At(box, 20, 10));
    // The press and the drag's release have fixed the two ends. The curve still waits for its
    // bending clicks, so the mouse stays held and no history step exists yet.
    EXPECT_EQ(Stage(*h.canvas), 2);
    EXPECT_TRUE(h.canvas->HoldsMouse());
    EXPECT_EQ(h.history->List().Count(), 0);
    // Changing the mode drops the unfinished curve: the mouse is released and the history stays
    // empty.
    box.SetMode(tmPencil);
    EXPECT_FALSE(h.canvas->HoldsMouse());
    EXPECT_EQ(h.history->List().Count(), 0);
    // Back on the curve a press starts a new one.
    box.SetMode(tmCurve);
    EXPECT_EQ(Stage(*h.canvas), 0);
    QTest::mousePress(view, Qt::LeftButton, {}, At(box, 5, 5));
    EXPECT_EQ(Stage(*h.canvas), 1);
}

// Plays a tool script through the widget's mouse: settings straight on the canvas, mouse lines
// as QTest events at the cells' centres.
void PlayThroughMouse(Host& h, const QString& script)
{
    TPixelCanvas& box = h.canvas->Box();
    QWidget* view = h.canvas->viewport();
    // The button of the last "down" line. An "up" line releases this one, so the word "right" on
    // it has no effect.
    Qt::MouseButton held = Qt::NoButton;
    for (const QString& raw : script.split(u'\n')) {
        const QStringList w = raw.simplified().split(u' ', Qt::SkipEmptyParts);
        if (w.isEmpty())
            continue;
        // A line is a command word and its arguments, which are read without a length check:
        // "mode" needs one, the others two. A first word that is not known counts as "up".
        if (w[0] == u"mode") {
            box.SetMode(TToolMode(w[1].toInt()));
        } else if (w[0] == u"color") {
            // Scripts write colours as RRGGBB, so "ff0000" is swapped to 0x0000FF, red as a
            // TColor.
            const TColor c = SwapRB(w[2].toUInt(nullptr, 16));
            w[1] == u"a" ? box.SetColorA(c) : box.SetColorB(c);
        } else {
            const QPoint p = At(box, w[1].toInt(), w[2].toInt());
            const Qt::MouseButton button = w.contains(QStringLiteral("right")) ? Qt::RightButton : Qt::LeftButton;
            const Qt::KeyboardModifiers keys = w.contains(QStringLiteral("shift")) ? Qt::ShiftModifier : Qt::NoModifier;
            if (w[0] == u"down") {
                QTest::mousePress(view, button, keys, p);
                held = button;
            } else if (w[0] == u"move") {
                QTest::mouseEvent(QTest::MouseMove, view, Qt::NoButton, keys, p);
            } else {
                QTest::mouseRelease(view, held, keys, p);
            }
        }
    }
}

TEST(CanvasToolMouse, ScriptsThroughTheMouseGiveTheHeadlessPixels)
{
    // Some scripts prepare the image before the tool they are named for. The eraser case draws a
    // line along row 8 from 1 to 30, then drags mode 18 over 5 to 12 with the right button. The
    // flood case drags a shape from (4, 4) to (20, 20) and clicks mode 6 at (10, 10). The curve
    // and the arc go on after their first release with further clicks.
    const struct {
        const char* name;
        const char* script;
    } cases[] = {
        {"pencil", "color a ff0000\nmode 4\ndown 3 3\nmove 10 6\nmove 4 12\nup 4 12"},
        {"eraser", "color a ff0000\ncolor b 0000ff\nmode 4\ndown 1 8\nmove 30 8\nup 30 8\n"
                   "mode 18\ndown 5 8 right\nmove 12 8 right\nup 12 8 right"},
        {"line", "color a 00ff00\nmode 8\ndown 2 2\nmove 20 9\nup 20 9"},
        {"curve", "mode 9\ndown 2 20\nmove 30 20\nup 30 20\nmove 10 5\ndown 10 5\nup 10 5\n"
                  "move 24 34\ndown 24 34\nup 24 34"},
        {"single-click arc", "mode 19\ndown 12 12\nup 12 12"},
        {"arc", "mode 19\ndown 4 30\nmove 28 30\nup 28 30\nmove 16 18\ndown 16 18\nup 16 18"},
        {"square", "color b ffff00\nmode 11\ndown 5 5 right shift\nmove 14 9 right shift\nup 14 9 right shift"},
        {"filled ellipse", "mode 13\ndown 30 30\nmove 50 42\nup 50 42"},
        {"flood", "color a 123456\nmode 10\ndown 4 4\nmove 20 20\nup 20 20\nmode 6\ndown 10 10\nup 10 10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Host h(3);
        PlayThroughMouse(h, QString::fromLatin1(c.script));

        // The same script runs on a canvas without a widget, over a 64 by 64 image filled like the
        // host's. The icon is declared before the canvas that shows its image, so it is destroyed
        // after it.
        TIcon icon;
        TBitmap b;
        SetupBitmap32Filled(b, 64, 64, Ground);
        icon.Images().AddBitmap(b, nullptr, 0);
        TPixelCanvas headless;
        TEditHistory headlessHistory(headless);
        headless.SetIconImage(icon.Images().Get(0));
        TCanvasTools tools(headless);
        PlayToolScript(tools, QString::fromLatin1(c.script));

        TPixelCanvas& box = h.canvas->Box();
        int changed = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                ASSERT_EQ(Pixel(box, x, y), Pixel(headless, x, y)) << x << "," << y;
                // Counts the pixels that left the ground colour. Without this, two canvases on
                // which nothing was drawn would agree and pass.
                changed += Pixel(box, x, y) != Ground;
            }
        EXPECT_GT(changed, 0) << "the script drew nothing";
        EXPECT_EQ(h.history->List().Count(), headlessHistory.List().Count());
    }
}

TEST(CanvasToolMouse, EachToolShowsItsOwnCursorOverTheImageOnly)
{
    Host h(2); // the application comes first
    // The selector's and the text tool's slots have no image; every drawing mode has one of its own
    // kind (the eraser shares the replacer's, the arc the ellipse's).
    for (int mode : {0, 7, 20})
        EXPECT_EQ(ToolCursor(TToolMode(mode)).shape(), Qt::ArrowCursor) << mode;
    // Modes 1 to 19 without 7, which is among the arrows above. The hot spot is (7, 7) for all of
    // them, so changing tools does not shift the point that is hit.
    for (int mode : {1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}) {
        const QCursor c = ToolCursor(TToolMode(mode));
        EXPECT_EQ(c.shape(), Qt::BitmapCursor) << mode;
        EXPECT_EQ(c.hotSpot(), QPoint(7, 7)) << mode;
    }
    EXPECT_EQ(ToolCursor(tmEraser).pixmap().toImage(), ToolCursor(tmReplacer).pixmap().toImage());
    EXPECT_NE(ToolCursor(tmPencil).pixmap().toImage(), ToolCursor(tmBrush).pixmap().toImage());

    TPixelCanvas& box = h.canvas->Box();
    QWidget* view = h.canvas->viewport();
    box.SetMode(tmFlood);
    QTest::mouseMove(view, At(box, 4, 4));
    EXPECT_EQ(view->cursor().shape(), Qt::BitmapCursor);
    // Column -2 lies left of the image but the move still reaches the view, which must go back to
    // the arrow.
    QTest::mouseMove(view, At(box, -2, 4));
    EXPECT_EQ(view->cursor().shape(), Qt::ArrowCursor);
}

TEST(CanvasToolMouse, CircleShapeKeepsTransparentPixelsAndCutsTheCorners)
{
    Host h(1);
    TPixelCanvas& box = h.canvas->Box();
    // These pixels are written straight into the image, past the history, so the one step counted
    // at the end comes from CircleShape.
    TBitmap& image = *box.CurrentImage();
    PutStored(image.ScanLine(8), 8, pf32bit, 0u);          // transparent black stays
    // Column 30 of row 32 is next to the centre, well inside the circle: its alpha 0x40 becomes
    // 0xFF and its colour 112233 stays.
    PutStored(image.ScanLine(32), 30, pf32bit, 0x40112233u); // half-transparent inside becomes opaque
    CircleShape(box);
    EXPECT_EQ(Pixel(box, 8, 8), 0u);
    EXPECT_EQ(Pixel(box, 30, 32), 0xFF112233u);
    EXPECT_EQ(Pixel(box, 0, 0) >> 24, 0u);   // corners cut
    EXPECT_EQ(Pixel(box, 63, 63) >> 24, 0u);
    EXPECT_EQ(Pixel(box, 32, 32), Ground);   // the centre is kept
    EXPECT_EQ(Pixel(box, 0, 0) & 0xFFFFFF, Ground & 0xFFFFFF); // colour kept under alpha 0
    EXPECT_EQ(h.history->List().Count(), 1);
}

} // namespace
} // namespace glint
