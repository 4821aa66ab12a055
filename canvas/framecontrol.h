#pragma once
// The rectangle frame control for other windows (the import-image dialog's selection derives
// from it), and what it shares with the canvas's own frame: painting a TSpotFrame and the cursor
// slots as Qt cursors.
#include "canvas/model/framecontrol_model.h"

#include <QWidget>

#include <functional>

class QMouseEvent;
class QPainter;

namespace glint {

struct TCanvasParts;

// The buttons and keys of a mouse event as a shift state.
TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);
TShiftState ShiftStateOf(const QMouseEvent& event);
// The Qt cursor of a cursor slot (slots without a cursor of their own show the arrow).
Qt::CursorShape CursorShapeOf(int slot);
// Paints the frame over its client rectangle (0, 0, Width, Height) as its paint table says.
void PaintSpotFrame(QPainter& painter, const TSpotFrame& frame);

// A frame as a child control: its widget follows the frame's bounds and paints it.
class TSpotWidget : public QWidget {
public:
    TSpotWidget(bool canvasFrame, QWidget* parent);

    TSpotFrame& Spot() { return spot_; }
    const TSpotFrame& Spot() const { return spot_; }
    // In the parent's client pixels.
    void SetBounds(int left, int top, int width, int height);
    bool Active() const { return spot_.Active; }
    void SetwDrag(int value);

protected:
    void paintEvent(QPaintEvent* event) override;
    // Stores the state; no grip is held afterwards. False when it was already so.
    bool StoreActive(bool value);

    TSpotFrame spot_;
};

class TActiveSpot : public TSpotWidget {
public:
    explicit TActiveSpot(QWidget* parent = nullptr);

    void SetActive(bool value);

    // The owner's handlers, called after the frame's own handling.
    std::function<void(QMouseEvent&)> OnMouseDown, OnMouseMove, OnMouseUp;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// Puts the frame control into the canvas's parts as the import window's selection rectangle.
void RegisterImportSpot(TCanvasParts& canvas);

} // namespace glint
