// The tools' hover and stroke cells as the canvas widget shows them offscreen: drawn over the
// clean back buffer, put back exactly as the view shows the image, removed when the mouse leaves,
// and only their own rectangles repainted.
#include "host.h"

#include "canvas/model/canvastools.h"
#include "iconformats/iconimage.h"
#include "platform/colormatch.h"

#include <QEvent>
#include <QPaintEvent>
#include <QRegion>
#include <QTest>

#include <gtest/gtest.h>

namespace glint {
namespace {

using test::At;
using test::Host;

QRect CellRect(const TPixelCanvas& box, int x, int y)
{
    const TPoint c = box.Viewport().ImageToClient(x, y);
    return QRect(c.X, c.Y, box.Viewport().Scale, box.Viewport().Scale);
}

QImage BackBuffer(const TPixelCanvas& box) { return box.Viewport().BackBuffer.convertToFormat(QImage::Format_RGB32); }

// Client pixels where two pictures differ, as their bounding rectangle (null when none).
QRect Differences(const QImage& a, const QImage& b)
{
    QRect out;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if ((a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF))
                out |= QRect(x, y, 1, 1);
    return out;
}

void Leave(QWidget* view)
{
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(view, &leave);
}

// A canvas bound to a fixture (the host's own image replaced), at a zoom and transparency style.
struct Canvas {
    TIcon icon;
    Host h;
    TPixelCanvas& box;
    QWidget* view;
    Canvas(const char* file, int zoom, int style, bool grid) : h(zoom), box(h.canvas->Box()), view(h.canvas->viewport())
    {
        h.window.resize(430, 280);
        h.canvas->setGeometry(0, 0, 420, 270);
        EXPECT_TRUE(icon.LoadFromFile(QStringLiteral(GLINT_TEST_DATA "/canvas/") + QLatin1String(file))) << file;
        box.SetIconImage(icon.Images().Get(0));
        box.Viewport().SetTransparencyColor(0x00FFFF);
        box.Viewport().SetTransparencyColor2(0xC0C0C0);
        box.Viewport().SetTransparencyStyle(style);
        box.UpdateView();
        box.Viewport().SetShowGrid(grid);
        box.Viewport().SetScale(zoom);
        QCoreApplication::processEvents();
    }
    bool Deep() const { return box.CurrentImage()->PixelFormat() == pf32bit; }
    void Move(int x, int y) { QTest::mouseMove(view, At(box, x, y)); }
};

struct CellCase {
    const char* file;
    int zoom, style;
    bool grid;
};

const CellCase Views[] = {
    {"folder-32-32bit.ico", 3, 0, false},
    {"folder-32-32bit.ico", 7, 1, true},
    {"view-4bit.ico", 5, 0, false},
    {"view-8bit.ico", 9, 3, true},
};

// A drawing colour of each kind: an ordinary one (on 32 bits half transparent), transparent,
// inverted. (The masked fixtures' palettes hold white, so an inverted stroke is written as shown.)
void SetInk(Canvas& c, int kind)
{
    const TBitmap& image = *c.box.CurrentImage();
    const TColor ink = image.PaletteSize() > 0 ? image.PaletteColor(image.PaletteSize() - 1) & 0xFFFFFF : 0x2040C0;
    c.box.SetColorA(kind == 0 ? ink : kind == 1 ? ColorTransparent : ColorInverted);
    if (kind == 0 && c.Deep())
        c.box.SetAlphaA(128);
}

// While a stroke is dragged (the pencil, a line, the ellipse: anti-aliased cells on 32 bits, the
// shape overlay below) the widget shows what the view shows once it is written; after the
// release, a hover cell and a mouse leave, the widget shows exactly the back buffer again.
TEST(CanvasPreviewCells, AStrokeShowsItsCommitAndTheLeaveLeavesTheBackBuffer)
{
    for (const CellCase& v : Views)
        for (const int mode : {4, 8, 12})
            for (int kind = 0; kind < 3; ++kind) {
                Canvas c(v.file, v.zoom, v.style, v.grid);
                const QString what = QStringLiteral("%1 zoom %2 style %3 mode %4 ink %5")
                                         .arg(QLatin1String(v.file))
                                         .arg(v.zoom)
                                         .arg(v.style)
                                         .arg(mode)
                                         .arg(kind);
                SetInk(c, kind);
                c.box.SetMode(TToolMode(mode));
                const QImage clean = c.h.Screen();
                ASSERT_TRUE(Differences(clean, BackBuffer(c.box)).isNull()) << qPrintable(what);
                QTest::mousePress(c.view, Qt::LeftButton, {}, At(c.box, 1, 1));
                QTest::mouseEvent(QTest::MouseMove, c.view, Qt::LeftButton, {}, At(c.box, 14, 1));
                // A shape is pulled back: most of its cells go and must show the view again.
                if (mode != 4)
                    QTest::mouseEvent(QTest::MouseMove, c.view, Qt::LeftButton, {}, At(c.box, 14, 13));
                QTest::mouseEvent(QTest::MouseMove, c.view, Qt::LeftButton, {}, At(c.box, 4, 6));
                QCoreApplication::processEvents();
                const QImage dragged = c.h.Screen();
                if (kind != 1) // a transparent stroke may show nothing new over transparent pixels
                    ASSERT_FALSE(Differences(dragged, clean).isNull()) << qPrintable(what) << ": the stroke shows";
                QTest::mouseRelease(c.view, Qt::LeftButton, {}, At(c.box, 4, 6));
                QCoreApplication::processEvents();
                ASSERT_EQ(c.h.history->List().Count(), 1) << qPrintable(what);
                const QImage committed = c.h.Screen();
                EXPECT_TRUE(Differences(committed, BackBuffer(c.box)).isNull()) << qPrintable(what);
                EXPECT_TRUE(Differences(dragged, committed).isNull())
                    << qPrintable(what) << ": the preview differs from the written stroke in the rectangle "
                    << Differences(dragged, committed).x() << "," << Differences(dragged, committed).y() << " "
                    << Differences(dragged, committed).width() << "x" << Differences(dragged, committed).height();

                // (Qt drops a move to where the mouse already is, as it was in the last case.)
                c.Move(11, 12);
                c.Move(10, 12);
                QCoreApplication::processEvents();
                const QRect hover = Differences(c.h.Screen(), BackBuffer(c.box));

                EXPECT_TRUE(CellRect(c.box, 10, 12).contains(hover)) << qPrintable(what);
                if (kind == 2)
                    EXPECT_FALSE(hover.isNull()) << qPrintable(what);
                Leave(c.view);
                QCoreApplication::processEvents();
                EXPECT_TRUE(Differences(c.h.Screen(), BackBuffer(c.box)).isNull()) << qPrintable(what);
            }
}

// The pencil's hover cell is drawn in the colour of the button pressed last, inside the pixel
// grid's lines.
TEST(CanvasPreviewCells, ThePencilHoverTakesTheColourOfTheLastButton)
{
    Canvas c("folder-32-32bit.ico", 7, 0, true);
    c.box.SetColorA(0x0000FF);
    c.box.SetColorB(0x00FF00);
    c.box.SetAlphaB(255);
    c.box.SetMode(tmPencil);
    const auto hoverAt = [&](int x, int y) {
        c.Move(x, y);
        QCoreApplication::processEvents();
        const QImage screen = c.h.Screen();
        const QRect cell = CellRect(c.box, x, y);
        // The cell's left column and top row keep the grid.
        EXPECT_EQ(screen.pixel(cell.topLeft() + QPoint(0, 3)), BackBuffer(c.box).pixel(cell.topLeft() + QPoint(0, 3)));
        EXPECT_EQ(screen.pixel(cell.topLeft() + QPoint(3, 0)), BackBuffer(c.box).pixel(cell.topLeft() + QPoint(3, 0)));
        return screen.pixel(cell.center()) & 0xFFFFFF;
    };
    QTest::mouseClick(c.view, Qt::RightButton, {}, At(c.box, 2, 2));
    EXPECT_EQ(hoverAt(20, 20), 0x00FF00u);
    QTest::mouseClick(c.view, Qt::LeftButton, {}, At(c.box, 3, 3));
    EXPECT_EQ(hoverAt(21, 20), 0xFF0000u);
    QTest::mouseClick(c.view, Qt::RightButton, {}, At(c.box, 4, 4));
    EXPECT_EQ(hoverAt(22, 20), 0x00FF00u);
}

// A brush footprint moved far: well over 33 of its cells go, after which the rest of the old
// footprint is put back without asking whether the new one covers it; the new one is drawn over
// them, so every cell shows either the new footprint or the view.
TEST(CanvasPreviewCells, ABrushHoverMovedFarPutsBackEveryCellItLeft)
{
    Canvas c("folder-32-32bit.ico", 5, 1, false);
    c.box.SetColorA(ColorInverted); // opaque white cells
    c.box.ToolSettings().BrushShape.Clear();
    for (int y = -4; y <= 4; ++y)
        for (int x = -4; x <= 4; ++x)
            c.box.ToolSettings().BrushShape.AddXY(x, y);
    c.box.SetMode(tmBrush);
    c.Move(10, 10);
    c.Move(15, 10); // 45 cells left behind, 36 shared
    QCoreApplication::processEvents();
    const QImage screen = c.h.Screen(), view = BackBuffer(c.box);
    const QRect brush = CellRect(c.box, 11, 6) | CellRect(c.box, 19, 14);
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x)
            ASSERT_EQ(screen.pixel(x, y) & 0xFFFFFF, brush.contains(x, y) ? 0xFFFFFFu : view.pixel(x, y) & 0xFFFFFF)
                << x << "," << y;
}

// Moving the hover repaints the two cells, not the canvas.
TEST(CanvasPreviewCells, AHoverMoveRepaintsOnlyItsCells)
{
    Canvas c("folder-32-32bit.ico", 6, 1, false);
    c.box.SetMode(tmPencil);
    c.Move(5, 5);
    QCoreApplication::processEvents();
    struct Recorder : QObject {
        QRegion painted;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                painted += static_cast<QPaintEvent*>(e)->region();
            return false;
        }
    } recorder;
    c.view->installEventFilter(&recorder);
    c.Move(9, 7);
    QCoreApplication::processEvents();
    c.view->removeEventFilter(&recorder);
    const QRegion cells = QRegion(CellRect(c.box, 5, 5)) + CellRect(c.box, 9, 7);
    EXPECT_FALSE(recorder.painted.isEmpty());
    EXPECT_TRUE((recorder.painted - cells).isEmpty()) << recorder.painted.boundingRect().width() << "x"
                                                      << recorder.painted.boundingRect().height();
}

} // namespace
} // namespace glint
