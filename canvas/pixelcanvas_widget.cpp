// The canvas widget and its selection frame control.
#include "canvas/pixelcanvas_widget.h"

#include "canvas/model/pixelcanvas_pattern.h"
#include "canvas/model/canvastools.h"

#include "foundation/rectangles.h"
#include "appbase/appexception.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <utility>

namespace glint {

// Three cases end at the arrow: a mode without a table row, a row with an empty cursor name, and
// an image that fails to load from the resources. The tool image's hot spot is its pixel (7, 7).
QCursor ToolCursor(TToolMode mode)
{
    const TToolRow* tool = FindTool(mode);
    if (tool && *tool->Cursor) {
        const QPixmap image(QStringLiteral(":/cursors/%1.png").arg(QLatin1String(tool->Cursor)));
        if (!image.isNull())
            return QCursor(image, 7, 7);
    }
    return QCursor(Qt::ArrowCursor);
}

// ---- TibInternalHotSpot ----

TibInternalHotSpot::TibInternalHotSpot(TPixelCanvasWidget& canvas)
    : TSpotWidget(true, canvas.viewport()), canvas_(canvas)
{
    spot_.BorderStyle = asbsDot;
    // Stays hidden until SyncFrame finds the model's FrameVisible set.
    hide();
}

// The model's FrameActive is written even when StoreActive returns false, because SyncFrame
// compares the two states and calls this again while they differ.
void TibInternalHotSpot::SetActive(bool value)
{
    canvas_.Box().Selection().FrameActive = value;
    if (!StoreActive(value))
        return;
    setCursor(canvas_.CanvasCursor());
    // An active frame is at least 2 x 2.
    SetBounds(spot_.Left, spot_.Top, spot_.Width, spot_.Height);
}

// spot_.Press decides who gets the press: the frame alone (Grip), both (CtrlMove), the canvas
// alone (PassOn) or nobody. The drag is measured in global coordinates because the frame moves
// under the mouse, which would shift its local coordinates during the drag.
void TibInternalHotSpot::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const TShiftState shift = ShiftStateOf(*event);
    const TSpotFrame::TPress press = spot_.Press(shift, at.x(), at.y(), FromQPoint(event->globalPosition().toPoint()));
    // Frame pixels become canvas pixels by adding the frame's corner: with the frame at (40, 30),
    // a press at (5, 6) is (45, 36) for the canvas.
    const QPoint there = ToCanvas(at);
    switch (press) {
    case TSpotFrame::TPress::Grip:
        if (spot_.Moving)
            setCursor(CursorShapeOf(crMoveAll));
        update();
        break;
    case TSpotFrame::TPress::CtrlMove:
        setCursor(Qt::ArrowCursor);
        // The canvas then treats the selection as copied rather than moved.
        canvas_.CanvasMouseDown(event->button(), shift, there.x(), there.y());
        update();
        break;
    case TSpotFrame::TPress::PassOn:
        canvas_.CanvasMouseDown(event->button(), shift, there.x(), there.y());
        break;
    case TSpotFrame::TPress::None:
        break;
    }
}

// An inactive frame passes each move on. An active one either follows a left-button drag or, with
// no button down, shows the hover cursor and still tells the canvas. A move with another button
// held does nothing.
void TibInternalHotSpot::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const TShiftState shift = ShiftStateOf(*event);
    if (!spot_.Active) {
        const QPoint there = ToCanvas(at);
        canvas_.CanvasMouseMove(shift, there.x(), there.y());
        return;
    }
    if ((event->buttons() & Qt::LeftButton) && spot_.Pressed) {
        TRect r = spot_.DragRect(FromQPoint(event->globalPosition().toPoint()), (shift & ssShift) != 0);
        // SnapFrame takes a normalised rectangle, so the dragged one goes through a temporary
        // TSpotFrame and its bounds are read back.
        TSpotFrame normal(true);
        normal.SetBounds(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
        // A negative Grip asks the snap to keep the size; with a grip of zero or more the size may
        // change too.
        r = canvas_.SnapFrame(normal.BoundsRect(), spot_.Grip < 0);
        SetBounds(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
        // Must follow SetBounds: FrameMoved reads the new rectangle from the frame itself.
        canvas_.FrameMoved();
        return;
    }
    if (event->buttons() == Qt::NoButton) {
        setCursor(CursorShapeOf(spot_.HoverCursor(at.x(), at.y(), (shift & ssCtrl) != 0)));
        const QPoint there = ToCanvas(at);
        canvas_.CanvasMouseMove(shift, there.x(), there.y());
    }
}

// The canvas hears of the release only if spot_.Release says so. It then also gives the frame its
// cursor back, replacing the one set at the press.
void TibInternalHotSpot::mouseReleaseEvent(QMouseEvent* event)
{
    const bool passOn = spot_.Release();
    if (spot_.Active)
        update();
    if (passOn) {
        setCursor(canvas_.CanvasCursor());
        const QPoint there = ToCanvas(event->position().toPoint());
        canvas_.CanvasMouseUp(event->button(), ShiftStateOf(*event), there.x(), there.y());
    }
}

// ---- TPixelCanvasWidget ----

TPixelCanvasWidget::TPixelCanvasWidget(QWidget* parent)
    : QAbstractScrollArea(parent), box_(std::make_unique<TPixelCanvas>())
{
    // Without tracking, moves with no button down would not arrive, and the tool cursor could not
    // follow the mouse onto and off the image.
    viewport()->setMouseTracking(true);
    // These two attributes promise Qt that paintEvent covers the whole exposed area, so nothing is
    // erased beforehand. Each path through paintEvent must keep that promise.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAttribute(Qt::WA_NoSystemBackground);
    // Owned by the viewport as its child, so the destructor does not delete it.
    frame_ = new TibInternalHotSpot(*this);
    tools_ = std::make_unique<TCanvasTools>(*box_);
    tools_->OnShowCells = [this](const std::vector<TPreviewCell>& cells) { box_->Cells.ShowPreviewCells(cells); };
    tools_->OnRestoreCells = [this](const TListPoint& cells) { box_->Cells.RestoreViewCells(cells); };
    // Registered only after frame_ and tools_ exist, since the notifications use both without a
    // null check.
    box_->AddObserver(this);
    resize(185, 41);
}

// Leaves the observer list first, so that no notification reaches a widget being taken apart. The
// tools are detached because members die in reverse order: tools_ goes before box_, and the model
// would otherwise hold a dangling pointer for a moment.
TPixelCanvasWidget::~TPixelCanvasWidget()
{
    box_->RemoveObserver(this);
    box_->AttachTools(nullptr);
    if (captured_)
        viewport()->releaseMouse();
}

// The frame, the mouse capture and the cursor are brought in line with the model at once; the
// painting is only queued and happens in paintEvent.
void TPixelCanvasWidget::CanvasRepaint()
{
    SyncFrame();
    SyncCapture();
    SyncCursor();
    viewport()->update();
    if (!box_->Viewport().RepaintsViewOnly())
        Q_EMIT Repainted();
}

// The rectangles are in viewport client pixels with exclusive right and bottom edges: {10, 10, 14,
// 14} repaints 4 x 4 pixels. Up to 64 are queued one by one; from 65 on they are united, starting
// from an empty QRect that adds nothing of its own.
void TPixelCanvasWidget::CanvasRepaintCells(const std::vector<TRect>& rects)
{
    // Many cells at once (a long stroke segment) repaint their bounding rectangle: a region of
    // thousands of rectangles costs more than the few pixels it saves.
    constexpr size_t ManyCells = 64;
    if (rects.size() > ManyCells) {
        QRect all;
        for (const TRect& r : rects)
            all |= QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
        viewport()->update(all);
        return;
    }
    for (const TRect& r : rects)
        viewport()->update(QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top));
}

void TPixelCanvasWidget::CanvasPreviewChanged()
{
    // Shown by the control's own repaint, which follows the drag at once.
    if (previewControl_)
        previewControl_->update();
    Q_EMIT PreviewChanged();
}

// Runs on each mouse move, so it stops early while the mode is unchanged instead of loading the
// cursor image again. A held button keeps the tool's cursor even when the drag leaves the image.
void TPixelCanvasWidget::SyncCursor()
{
    const std::optional<TToolMode> mode =
        tools_->MouseOverImage() || tools_->Mouse.ButtonHeld ? std::optional<TToolMode>(box_->Mode()) : std::nullopt;
    if (mode == cursorMode_)
        return;
    cursorMode_ = mode;
    viewport()->setCursor(mode ? ToolCursor(*mode) : QCursor(Qt::ArrowCursor));
}

// captured_ pairs each grab with one release, however often this is called. Only a visible widget
// can grab the mouse, so a hidden viewport counts as not wanting it.
void TPixelCanvasWidget::SyncCapture()
{
    const bool want = tools_->WantsCapture() && viewport()->isVisible();
    if (want == captured_)
        return;
    captured_ = want;
    if (want)
        viewport()->grabMouse();
    else
        viewport()->releaseMouse();
}

// Carries the model's layout over to the scroll bars. While syncing_ is set, scrollContentsBy
// ignores the changes made here; otherwise half-updated positions would go back to the model. The
// range is what does not fit: RangeX 1000 in a viewport 300 wide gives 0 to 700, and RangeX 200
// gives 0 to 0.
void TPixelCanvasWidget::SyncScrollBars()
{
    syncing_ = true;
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    // Setting a range can show or hide a bar and so resize the viewport (handled by the model's
    // running-layout mark).
    h->setRange(0, std::max(0, box_->Viewport().RangeX - viewport()->width()));
    h->setPageStep(std::max(1, viewport()->width()));
    h->setSingleStep(std::max(1, box_->Viewport().Scale));
    v->setRange(0, std::max(0, box_->Viewport().RangeY - viewport()->height()));
    v->setPageStep(std::max(1, viewport()->height()));
    v->setSingleStep(std::max(1, box_->Viewport().Scale));
    h->setValue(box_->Viewport().ScrollX);
    v->setValue(box_->Viewport().ScrollY);
    // The bars clamp what they are given, so the model takes the values back: a ScrollX of 900
    // with a maximum of 700 becomes 700.
    box_->Viewport().ScrollX = h->value();
    box_->Viewport().ScrollY = v->value();
    syncing_ = false;
}

// Touches the frame's state and bounds only where they differ from the model. Bounds are not
// updated while the frame is to be hidden, and visibility comes last, so the frame appears already
// in place.
void TPixelCanvasWidget::SyncFrame()
{
    const TPixelCanvas& box = *box_;
    if (frame_->Active() != box.Selection().FrameActive)
        frame_->SetActive(box.Selection().FrameActive);
    if (box.Selection().FrameVisible) {
        const TRect r = box.Viewport().FrameClientRect();
        const TSpotFrame& spot = frame_->Spot();
        if (spot.Left != r.Left || spot.Top != r.Top || spot.Width != r.Right - r.Left ||
            spot.Height != r.Bottom - r.Top)
            frame_->SetBounds(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
    }
    frame_->setVisible(box.Selection().FrameVisible);
}

// The move reported to the canvas carries the frame's top left corner, not the mouse position. The
// repaint is needed because paintEvent draws the floating selection at DestRect.
void TPixelCanvasWidget::FrameMoved()
{
    const TSpotFrame& spot = frame_->Spot();
    box_->Selection().DestRect = box_->Viewport().ClientToImageRect(spot.BoundsRect());
    CanvasMouseMove(0, spot.Left, spot.Top);
    viewport()->update();
}

// The back buffer is rebuilt here only when marked dirty, so several changes between two paints
// cost one rebuild. It can still be null afterwards, and then the plain background colour is
// painted.
void TPixelCanvasWidget::paintEvent(QPaintEvent* event)
{
    if (box_->Viewport().ViewDirty)
        box_->Viewport().RebuildBackBuffer();
    QPainter painter(viewport());
    const QRect r = event->rect();
    // The viewport paints every pixel itself (it has no system background).
    if (box_->Viewport().BackBuffer.isNull()) {
        painter.fillRect(r, QColor::fromRgb(viewcells::Opaque(box_->Viewport().Color)));
        return;
    }
    box_->UpdateLivePreview();
    // A selection still lying on its source needs no overlay. Once moved, it takes precedence over
    // a tool's preview, and only one of the two is drawn.
    const bool moved = box_->Selection().FrameActive && !(box_->Selection().DestRect == box_->Selection().SourceRect);
    const TCanvasTool* tool = tools_->Tool();
    if (moved || (tool && tool->Previewing())) {
        // The back buffer stays clean; the overlays go over a copy.
        QImage view = box_->Viewport().BackBuffer;
        if (moved)
            box_->DrawFloatingSelection(view);
        else
            tool->Preview(view);
        painter.drawImage(r.topLeft(), view, r);
    } else {
        painter.drawImage(r.topLeft(), box_->Viewport().BackBuffer, r);
    }
    // The tools' cells: opaque where shown, fully transparent elsewhere.
    if (box_->Cells.Shown() && box_->Cells.Image.size() == box_->Viewport().BackBuffer.size())
        painter.drawImage(r.topLeft(), box_->Cells.Image, r);
}

// The wheel reports 120 units per notch, and finer wheels send less. wheelRest_ collects the
// parts: three events of 50 make 150, which is one call and a rest of 30. The rest keeps its sign,
// so turning back first uses it up.
void TPixelCanvasWidget::wheelEvent(QWheelEvent* event)
{
    if (!(event->modifiers() & Qt::ControlModifier) || !OnCtrlWheel) {
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    event->accept();
    constexpr int Notch = 120;
    wheelRest_ += event->angleDelta().y();
    for (; wheelRest_ >= Notch; wheelRest_ -= Notch)
        OnCtrlWheel(1);
    for (; wheelRest_ <= -Notch; wheelRest_ += Notch)
        OnCtrlWheel(-1);
}

// Leave is caught here because it is sent to the viewport, not to the scroll area. The base class
// still gets it.
bool TPixelCanvasWidget::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Leave)
        tools_->Leave();
    return QAbstractScrollArea::viewportEvent(event);
}

// The rectangle is a snapshot in screen coordinates and has to be set again when the control moves
// or changes size. A control of 100 x 80 at (500, 300) gives {500, 300, 600, 380}; null clears it.
void TPixelCanvasWidget::SetPreviewScreenRect(QWidget* control)
{
    previewControl_ = control;
    if (!control) {
        box_->LivePreview().ScreenRect = {0, 0, 0, 0};
        return;
    }
    const QPoint p = control->mapToGlobal(QPoint(0, 0));
    box_->LivePreview().ScreenRect = {p.x(), p.y(), p.x() + control->width(), p.y() + control->height()};
}

void TPixelCanvasWidget::resizeEvent(QResizeEvent*)
{
    // The viewport's size is used, which excludes visible scroll bars.
    box_->Viewport().Resize(viewport()->width(), viewport()->height());
}

// The distances are ignored and no pixels are shifted: the model gets the absolute positions.
void TPixelCanvasWidget::scrollContentsBy(int, int)
{
    if (syncing_)
        return;
    box_->Viewport().Scrolled(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

namespace {
TMouseButton ButtonOf(Qt::MouseButton button)
{
    // Any button other than the right and the middle one counts as the left.
    return button == Qt::RightButton ? mbRight : button == Qt::MiddleButton ? mbMiddle : mbLeft;
}
} // namespace

// If Press throws, handled stays false and no MouseDown is emitted, but capture and cursor are
// still synchronised with whatever state the tools are in.
void TPixelCanvasWidget::CanvasMouseDown(Qt::MouseButton button, TShiftState shift, int x, int y)
{
    bool handled = false;
    try {
        handled = tools_->Press(ButtonOf(button), shift, x, y);
    } catch (...) {
        // A refused press (a hidden layer) is reported here: the mouse event itself goes on.
        HandleCurrentException();
    }
    SyncCapture();
    SyncCursor();
    if (handled)
        Q_EMIT MouseDown(button, shift, x, y);
}

void TPixelCanvasWidget::CanvasMouseMove(TShiftState shift, int x, int y)
{
    const bool handled = tools_->Move(shift, x, y);
    SyncCursor();
    if (handled)
        Q_EMIT MouseMoved(shift, x, y);
}

// The signal comes last, so its listeners find the tool state, the capture and the cursor already
// settled.
void TPixelCanvasWidget::CanvasMouseUp(Qt::MouseButton button, TShiftState shift, int x, int y)
{
    const bool handled = tools_->Release(ButtonOf(button), shift, x, y);
    SyncCapture();
    SyncCursor();
    if (handled)
        Q_EMIT MouseUp(button, shift, x, y);
}

void TPixelCanvasWidget::mousePressEvent(QMouseEvent* event)
{
    // A scroll area receives its viewport's mouse events, so these positions are already viewport
    // client pixels and need no conversion.
    const QPoint at = event->position().toPoint();
    CanvasMouseDown(event->button(), ShiftStateOf(*event), at.x(), at.y());
}

void TPixelCanvasWidget::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    CanvasMouseMove(ShiftStateOf(*event), at.x(), at.y());
}

void TPixelCanvasWidget::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    CanvasMouseUp(event->button(), ShiftStateOf(*event), at.x(), at.y());
}

} // namespace glint
