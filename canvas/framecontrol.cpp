// The general frame control and the painting both frames share.
#include "canvas/framecontrol.h"

#include "foundation/rectangles.h"
#include "platform/bitmap_qt.h"
#include "appbase/services.h"
#include "dialogs/importimage_dialog.h"

#include <QMouseEvent>
#include <QPainter>

#include <vector>

namespace glint {

TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons)
{
    TShiftState s = 0;
    if (modifiers & Qt::ShiftModifier) s |= ssShift;
    if (modifiers & Qt::AltModifier) s |= ssAlt;
    if (modifiers & Qt::ControlModifier) s |= ssCtrl;
    if (buttons & Qt::LeftButton) s |= ssLeft;
    if (buttons & Qt::RightButton) s |= ssRight;
    if (buttons & Qt::MiddleButton) s |= ssMiddle;
    return s;
}

// Qt's buttons() lists those still down after the event, so on a release the released button is
// missing from the state.
TShiftState ShiftStateOf(const QMouseEvent& event) { return ShiftStateOf(event.modifiers(), event.buttons()); }

Qt::CursorShape CursorShapeOf(int slot)
{
    switch (slot) {
    case crSizeNESW: return Qt::SizeBDiagCursor;
    case crSizeNS: return Qt::SizeVerCursor;
    case crSizeNWSE: return Qt::SizeFDiagCursor;
    case crSizeWE: return Qt::SizeHorCursor;
    // Slots not listed, such as crMoveAll, end up here, so the import rectangle shows an arrow
    // while that is its drag cursor.
    default: return Qt::ArrowCursor;
    }
}

namespace {

// The outline pixels of a w x h rectangle, each once, round from the top-left corner.
std::vector<QPoint> Outline(int w, int h)
{
    std::vector<QPoint> points;
    // A rectangle without area has no outline, and the loops below count on at least one row and
    // column.
    if (w <= 0 || h <= 0)
        return points;
    for (int x = 0; x < w; ++x) points.emplace_back(x, 0);
    for (int y = 1; y < h; ++y) points.emplace_back(w - 1, y);
    // The two size tests keep a single row or column from being walked twice. A 3 x 3 rectangle
    // gives 3 + 2 + 2 + 1 = 8 points.
    if (h > 1)
        for (int x = w - 2; x >= 0; --x) points.emplace_back(x, h - 1);
    if (w > 1)
        for (int y = h - 2; y >= 1; --y) points.emplace_back(0, y);
    return points;
}

void DrawPoints(QPainter& painter, const std::vector<QPoint>& points, TColor colour)
{
    // Width 0 is Qt's cosmetic pen, one device pixel wide whatever the painter's scale.
    painter.setPen(QPen(ToQColor(colour), 0));
    painter.drawPoints(points.data(), int(points.size()));
}

} // namespace

void PaintSpotFrame(QPainter& painter, const TSpotFrame& frame)
{
    // The plan decides everything drawn here; the order is inside, outline, grips, so that the
    // grips lie on top.
    const TSpotFrame::TPaint p = frame.PaintPlan();
    if (!p.Visible)
        return;
    painter.setRenderHint(QPainter::Antialiasing, false);
    const int w = frame.Width, h = frame.Height;
    if (p.FillInside)
        painter.fillRect(QRect(0, 0, w, h), ToQColor(p.Fill));
    const std::vector<QPoint> outline = Outline(w, h);
    switch (p.Style) {
    case asbsSolid:
        DrawPoints(painter, outline, p.Solid);
        break;
    case asbsDot: {
        DrawPoints(painter, outline, p.Solid);
        std::vector<QPoint> dots;
        // Taking every second point along the walk carries the dots round the corners. With both
        // sides above 1 the number of points is even, so no two dots meet where the walk closes.
        for (size_t i = 0; i < outline.size(); i += 2)
            dots.push_back(outline[i]);
        DrawPoints(painter, dots, p.Dots);
        break;
    }
    case asbsInverted:
        // XOR with white inverts the pixels below. A point drawn twice would cancel itself, which
        // is why Outline must list each once. The normal mode has to be back before the grips are
        // painted.
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        DrawPoints(painter, outline, 0xFFFFFF);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        break;
    case asbsNone:
        break;
    }
    if (!p.Grips)
        return;
    for (int i = 0; i < 8; ++i) {
        const TRect g = frame.GripRect(i);
        const int gw = g.Right - g.Left, gh = g.Bottom - g.Top;
        if (gw <= 0 || gh <= 0)
            continue;
        painter.fillRect(QRect(g.Left, g.Top, gw, gh), ToQColor(p.GripFill));
        std::vector<QPoint> ring = Outline(gw, gh);
        // Outline starts at 0, 0, so the ring is moved to the grip's place.
        for (QPoint& q : ring)
            q += QPoint(g.Left, g.Top);
        DrawPoints(painter, ring, p.GripOutline);
    }
}

// ---- TSpotWidget ----

TSpotWidget::TSpotWidget(bool canvasFrame, QWidget* parent) : QWidget(parent), spot_(canvasFrame)
{
    // Without tracking Qt reports moves only while a button is down, and the hover cursor would
    // never change.
    setMouseTracking(true);
    SetBounds(0, 0, 20, 20);
}

void TSpotWidget::SetBounds(int left, int top, int width, int height)
{
    spot_.SetBounds(left, top, width, height);
    // Takes the bounds back from the frame rather than from the arguments, so that the widget and
    // the frame cannot disagree.
    setGeometry(spot_.Left, spot_.Top, spot_.Width, spot_.Height);
    update();
}

bool TSpotWidget::StoreActive(bool value)
{
    if (value == spot_.Active)
        return false;
    spot_.Active = value;
    // Either change of state ends a drag in progress; the next one needs a new press.
    spot_.Grip = -1;
    spot_.Pressed = false;
    return true;
}

void TSpotWidget::SetwDrag(int value)
{
    if (value == spot_.wDrag)
        return;
    spot_.SetwDrag(value);
    update();
}

void TSpotWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    PaintSpotFrame(painter, spot_);
}

// ---- TActiveSpot ----

TActiveSpot::TActiveSpot(QWidget* parent) : TSpotWidget(false, parent) {}

void TActiveSpot::SetActive(bool value)
{
    if (!StoreActive(value))
        return;
    setCursor(Qt::ArrowCursor);
    update();
}

void TActiveSpot::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const QPoint screen = event->globalPosition().toPoint();
    // The cursor changes only when the frame takes the press, but the owner's handler below runs
    // either way.
    if (spot_.Press(ShiftStateOf(*event), at.x(), at.y(), FromQPoint(screen)) != TSpotFrame::TPress::None) {
        setCursor(CursorShapeOf(spot_.DragCursor));
        update();
    }
    if (OnMouseDown)
        OnMouseDown(*event);
}

void TActiveSpot::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (spot_.Active) {
        if ((event->buttons() & Qt::LeftButton) && spot_.Pressed) {
            // Dragging uses screen coordinates because the widget moves with the mouse, which
            // would shift its own coordinates under the drag.
            const TRect r = spot_.DragRect(FromQPoint(event->globalPosition().toPoint()),
                                           (event->modifiers() & Qt::ShiftModifier) != 0);
            SetBounds(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
        } else if (event->buttons() == Qt::NoButton) {
            // Hover feedback is limited to moves with no button down, so a drag keeps the cursor
            // chosen at the press.
            setCursor(CursorShapeOf(spot_.HoverCursor(at.x(), at.y(), event->modifiers() & Qt::ControlModifier)));
        }
    }
    if (OnMouseMove)
        OnMouseMove(*event);
}

void TActiveSpot::mouseReleaseEvent(QMouseEvent* event)
{
    // Released even when inactive, so no press outlives the button.
    spot_.Release();
    if (spot_.Active) {
        setCursor(CursorShapeOf(spot_.DragCursor));
        update();
    }
    if (OnMouseUp)
        OnMouseUp(*event);
}

// ---- the import window's selection rectangle ----

namespace {

// Black and dotted with grips of 4 pixels; hovering makes it active, leaving inactive. While
// inactive it lets the mouse through to the picture, where a press starts a new area.
class TASpot : public TActiveSpot, public TImportSpot {
public:
    explicit TASpot(QWidget* parent) : TActiveSpot(parent)
    {
        spot_.Color = clBlack;
        spot_.BorderStyle = asbsDot;
        spot_.DragCursor = crMoveAll;
        SetwDrag(4);
        // Qualified because the QRect overload below hides the base's version with four numbers.
        TSpotWidget::SetBounds(0, 0, 32, 32);
    }
    QWidget* Widget() override { return this; }
    QRect Bounds() const override { return geometry(); }
    void SetBounds(const QRect& bounds) override
    {
        TSpotWidget::SetBounds(bounds.x(), bounds.y(), bounds.width(), bounds.height());
    }
    bool Active() const override { return TActiveSpot::Active(); }
    // Qualified, or the function would call itself.
    void SetActive(bool value) override { TActiveSpot::SetActive(value); }

protected:
    void enterEvent(QEnterEvent*) override { SetActive(true); }
    void leaveEvent(QEvent*) override
    {
        // A fast drag can leave the rectangle before it catches up; it must stay active until the
        // release.
        if (!spot_.Pressed)
            SetActive(false);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (!Active()) {
            // An ignored mouse event goes on to the parent widget, which is how the picture gets
            // the press.
            event->ignore();
            return;
        }
        TActiveSpot::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        // Hovering counts as entering, also where no enter event came first.
        if (!Active() && event->buttons() == Qt::NoButton)
            SetActive(true);
        // Comparing before and after reports only real changes, not every move of the mouse.
        const QRect before = geometry();
        TActiveSpot::mouseMoveEvent(event);
        if (geometry() != before && OnBoundsChange)
            OnBoundsChange();
        // The picture below shows the position.
        if (!spot_.Pressed)
            event->ignore();
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Read before the base call, which releases the frame. A release that ended no drag is
        // passed on to the parent. One outside the rectangle deactivates it here, since leaveEvent
        // skipped that during the drag.
        const bool pressed = spot_.Pressed;
        TActiveSpot::mouseReleaseEvent(event);
        if (!pressed)
            event->ignore();
        else if (!rect().contains(event->position().toPoint()))
            SetActive(false);
    }
};

} // namespace

void RegisterImportSpot(TCanvasParts& canvas)
{
    canvas.ImportSpot = [](QWidget* parent) -> std::unique_ptr<TImportSpot> {
        // The caller owns the spot through the pointer, yet parent is also its Qt parent and
        // deletes its children, so the spot must be destroyed first.
        return std::make_unique<TASpot>(parent);
    };
}

} // namespace glint
