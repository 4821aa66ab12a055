#pragma once
// A window with a canvas of a 64 x 64 image and a general frame beside it, recording what the
// canvas's mouse events hand on.
#include "canvas/framecontrol.h"
#include "canvas/pixelcanvas_widget.h"

#include "graphics/bitmapops.h"
#include "iconformats/icon.h"
#include "support/GuiApp.h"

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>

#include <memory>
#include <utility>
#include <vector>

namespace glint::test {

// The client point inside the cell of an image pixel.
inline QPoint At(const TPixelCanvas& box, int x, int y)
{
    const TPoint c = box.Viewport().ImageToClient(x, y);
    return QPoint(c.X + box.Viewport().Scale / 2, c.Y + box.Viewport().Scale / 2);
}

// At zoom 1 the canvas's frame snaps to whole pixels, which are client pixels there.
struct Host {
    struct App {
        App() { EnsureGuiApp(); }
    } app; // before any widget
    QWidget window;
    TPixelCanvasWidget* canvas;
    TActiveSpot* spot;
    TIcon icon;
    std::vector<std::pair<TShiftState, QPoint>> downs, moves, ups;
    // Goes before the canvas it records.
    std::unique_ptr<TEditHistory> history;

    explicit Host(int zoom = 1)
    {
        window.resize(420, 260);
        canvas = new TPixelCanvasWidget(&window);
        canvas->setGeometry(0, 0, 200, 200);
        history = std::make_unique<TEditHistory>(canvas->Box());
        spot = new TActiveSpot(&window);
        TBitmap b;
        SetupBitmap32Filled(b, 64, 64, 0xFF204080u);
        icon.Images().AddBitmap(b, nullptr, 0);
        canvas->Box().SetIconImage(icon.Images().Get(0));
        QObject::connect(canvas, &TPixelCanvasWidget::MouseDown,
                         [this](Qt::MouseButton, TShiftState s, int x, int y) { downs.push_back({s, {x, y}}); });
        QObject::connect(canvas, &TPixelCanvasWidget::MouseMoved,
                         [this](TShiftState s, int x, int y) { moves.push_back({s, {x, y}}); });
        QObject::connect(canvas, &TPixelCanvasWidget::MouseUp,
                         [this](Qt::MouseButton, TShiftState s, int x, int y) { ups.push_back({s, {x, y}}); });
        window.show();
        canvas->Box().Viewport().SetScale(zoom);
        QCoreApplication::processEvents();
    }
    // What the canvas's viewport shows: the back buffer with every overlay painted over it.
    QImage Screen() const { return canvas->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // Shows the canvas's frame over image cells, active.
    TibInternalHotSpot& Frame(const TRect& cells)
    {
        TPixelCanvas& box = canvas->Box();
        box.Selection().DestRect = box.Selection().SourceRect = cells;
        box.Selection().FrameVisible = true;
        box.Selection().FrameActive = true;
        box.Viewport().UpdateLayout(nullptr, false);
        return canvas->Frame();
    }
};

} // namespace glint::test
