#pragma once
// The angle dial of the shadow and rotation dialogs: a circle with a dot at its centre and a line
// pointing at the angle (degrees counter-clockwise from the right). A click, or a drag with the
// left button, points it at the mouse.
#include "foundation/geometrytypes.h"

#include <QWidget>

#include <functional>

namespace glint {

// The shift of a shadow seen at an angle and distance: it falls the opposite way
// (x = -d cos a, y = d sin a, screen y downwards), each rounded half to even.
TPoint ShadowShift(int angle, int distance);
// The angle box's wrap: below -180 continues at 180, above 180 at -180.
int WrapShadowAngle(int angle);
// Degrees (rounded) from the centre (cx, cy) towards the point, counter-clockwise from the right.
int DialAngleAt(int cx, int cy, int x, int y);

class TAngleDial : public QWidget {
    Q_OBJECT
public:
    explicit TAngleDial(QWidget* parent = nullptr);

    int Angle() const { return angle_; }
    void SetAngle(int angle);
    // Called with the angle under the mouse on a press or a left drag.
    std::function<void(int angle)> OnPick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void Pick(QPoint at);
    int angle_ = 0;
};

} // namespace glint
