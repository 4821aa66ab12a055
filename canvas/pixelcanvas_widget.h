#pragma once
// The canvas as a widget: a scroll area whose viewport shows the model's back buffer, with the
// selection frame as a child control. The model (TPixelCanvas) does the layout and the drawing;
// the widget hands it sizes, scroll positions and mouse events and follows its notifications.
#include "canvas/framecontrol.h"
#include "canvas/model/pixelcanvas.h"

#include <QAbstractScrollArea>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace glint {

class TPixelCanvasWidget;
class TCanvasTools;

// The mouse cursor of a tool mode over the image: our own images; the standard arrow for the
// modes without one (the selector's, the text tool's and numbers outside the table).
QCursor ToolCursor(TToolMode mode);

// The frame of the floating selection and the rubber band: a child of the canvas's viewport.
// What it does not handle it passes on to the canvas, in the canvas's client pixels; a drag asks
// the canvas to snap the rectangle to whole image pixels.
class TibInternalHotSpot : public TSpotWidget {
public:
    explicit TibInternalHotSpot(TPixelCanvasWidget& canvas);

    // Also the canvas's own state of the frame.
    void SetActive(bool value);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPoint ToCanvas(const QPoint& p) const { return p + QPoint(spot_.Left, spot_.Top); }
    TPixelCanvasWidget& canvas_;
};

class TPixelCanvasWidget : public QAbstractScrollArea, private TCanvasObserver {
    Q_OBJECT
public:
    explicit TPixelCanvasWidget(QWidget* parent = nullptr);
    ~TPixelCanvasWidget() override;

    TPixelCanvas& Box() { return *box_; }
    const TPixelCanvas& Box() const { return *box_; }
    TibInternalHotSpot& Frame() { return *frame_; }
    // The drawing tools the canvas's mouse drives.
    TCanvasTools& Tools() { return *tools_; }
    // Whether the canvas keeps the mouse for a drawing tool (between the curve's clicks, say).
    bool HoldsMouse() const { return captured_; }

    // The canvas's own mouse handling, in viewport client pixels (the frame hands on to these).
    void CanvasMouseDown(Qt::MouseButton button, TShiftState shift, int x, int y);
    void CanvasMouseMove(TShiftState shift, int x, int y);
    void CanvasMouseUp(Qt::MouseButton button, TShiftState shift, int x, int y);
    // The frame is being dragged: whole cells for its rectangle (normalised, client pixels).
    TRect SnapFrame(const TRect& rect, bool keepSize) const { return box_->Viewport().SnapFrameRect(rect, keepSize); }
    // The frame took new bounds: DestRect follows and the canvas sees a move with no buttons.
    void FrameMoved();
    // The canvas's cursor (the frame takes it when it stops handling the mouse).
    QCursor CanvasCursor() const { return viewport()->cursor(); }

    // The live preview's control: its place, and its repaint whenever the canvas drew the target.
    void SetPreviewScreenRect(QWidget* control);

    // The wheel turned with Ctrl held, one call per notch: +1 away from the user, -1 towards.
    // Without it the wheel scrolls as usual.
    std::function<void(int)> OnCtrlWheel;

Q_SIGNALS:
    // After the canvas's own handling of its mouse events, in viewport client pixels.
    void MouseDown(Qt::MouseButton button, TShiftState shift, int x, int y);
    void MouseMoved(TShiftState shift, int x, int y);
    void MouseUp(Qt::MouseButton button, TShiftState shift, int x, int y);
    // The whole canvas was drawn again for new pixels (a tool's preview, an edit); not for a new
    // size, zoom or scroll position, which show the same pixels.
    void Repainted();
    // The drawing mode changed.
    void ModeChanged();
    // The zoom changed (by wheel, key or the automatic fit).
    void ScaleChanged();
    // The canvas drew the live preview's target again.
    void PreviewChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void CanvasModeChanged() override { Q_EMIT ModeChanged(); }
    void CanvasRepaint() override;
    void CanvasRepaintCells(const std::vector<TRect>& rects) override;
    void CanvasLayout() override { SyncFrame(); }
    void CanvasScaleChanged() override { Q_EMIT ScaleChanged(); }
    void CanvasScrollBars() override { SyncScrollBars(); }
    void CanvasPreviewChanged() override;

    QPointer<QWidget> previewControl_;
    int wheelRest_ = 0; // of a fine-grained wheel, the part of a notch not yet used
    void SyncScrollBars();
    void SyncFrame();
    // A drawing tool that keeps the mouse between presses holds it; otherwise it is let go.
    void SyncCapture();
    // The mode's cursor while the mouse is over the image or a button is held, else the arrow.
    void SyncCursor();

    std::unique_ptr<TPixelCanvas> box_;
    std::unique_ptr<TCanvasTools> tools_;
    bool captured_ = false;
    std::optional<TToolMode> cursorMode_; // the mode whose cursor is shown; none: the arrow
    TibInternalHotSpot* frame_;
    bool syncing_ = false;
};

} // namespace glint
