/*
 * Converts between angles, shadow offsets and mouse positions, and draws a dial that reports
 * picks. The widget does not turn itself: a press or drag goes through Pick to OnPick, and the
 * hand moves only when SetAngle is called.
 */
#include "canvas/angledial.h"

#include "iconformats/gradients.h"
#include "platform/arith.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <numbers>

namespace glint {

TPoint ShadowShift(int angle, int distance)
{
    const double a = angle * std::numbers::pi / 180;
    // Angle 45 at distance 10 gives (-7, 7), which is left and down on the screen.
    return {Round(-distance * std::cos(a)), Round(distance * std::sin(a))};
}

int WrapShadowAngle(int angle)
{
    // An overshoot of whatever size lands on the opposite end: 190 gives -180, not -170.
    if (angle < -180)
        return 180;
    if (angle > 180)
        return -180;
    return angle;
}

int DialAngleAt(int cx, int cy, int x, int y)
{
    return Round(AngleOfPoint(x - cx, cy - y) * 180 / std::numbers::pi);
}

TAngleDial::TAngleDial(QWidget* parent) : QWidget(parent) {}

void TAngleDial::SetAngle(int angle)
{
    if (angle == angle_)
        return;
    angle_ = angle;
    update();
}

void TAngleDial::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect r = rect();
    // QRect::right() is left + width - 1, hence the + 1. Pick uses the same centre, so that hand
    // and mouse agree.
    const int cx = (r.left() + r.right() + 1) / 2, cy = (r.top() + r.bottom() + 1) / 2;
    const int radius = width() / 2;
    p.setPen(QPen(Qt::black, 2));
    p.drawEllipse(r.adjusted(1, 1, -2, -2));
    p.setBrush(Qt::black);
    p.drawEllipse(QPoint(cx, cy), 2, 2);
    const double a = angle_ * std::numbers::pi / 180;
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(cx, cy, Round(cx + radius * std::cos(a)), Round(cy - radius * std::sin(a)));
}

void TAngleDial::Pick(QPoint at)
{
    const QRect r = rect();
    const int angle = DialAngleAt((r.left() + r.right() + 1) / 2, (r.top() + r.bottom() + 1) / 2, at.x(), at.y());
    if (OnPick)
        OnPick(angle);
}

void TAngleDial::mousePressEvent(QMouseEvent* event)
{
    Pick(event->position().toPoint());
}

void TAngleDial::mouseMoveEvent(QMouseEvent* event)
{
    // In a move event the held buttons are in buttons(); button() is always NoButton there.
    if (event->buttons() & Qt::LeftButton)
        Pick(event->position().toPoint());
}

} // namespace glint
