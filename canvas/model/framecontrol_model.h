#pragma once
// The rectangle frames apart from any widget.
//
// TSpotFrame is the behaviour shared by the canvas's selection frame and the general frame
// control: bounds with eight grips, which grip a point takes, what a press, a drag and a release
// do to the rectangle, the hover cursors and the colours of the paint table. The widgets feed it
// mouse events (positions in the frame's own client pixels, the press also in screen pixels) and
// paint what it says.
//
// TFramer draws a dotted rectangle straight onto a bitmap and puts back the pixels it covered.
#include "canvas/model/pixelcanvas.h"
#include "platform/bitmap.h"
#include "platform/types.h"

namespace glint {

class TCanvas;

enum TASBorderStyle { asbsSolid, asbsDot, asbsInverted, asbsNone };

// Cursor slots of the frames.
inline constexpr int crDefault = 0;
inline constexpr int crArrow = -2;
inline constexpr int crSizeNESW = -6;
inline constexpr int crSizeNS = -7;
inline constexpr int crSizeNWSE = -8;
inline constexpr int crSizeWE = -9;
inline constexpr int crMoveAll = -25;

class TSpotFrame {
public:
    // canvasFrame: the canvas's own frame. Its grips shrink with its size from a nominal 6, it
    // passes what it does not handle on to the canvas and is not drawn while moved by its inside.
    explicit TSpotFrame(bool canvasFrame);

    const bool CanvasFrame;
    TColor Color;
    TColor FillColor;
    TASBorderStyle BorderStyle;
    bool Active = false;
    int DragCursor = crArrow;
    int wDrag;
    // Bounds in the parent's client pixels.
    int Left = 0, Top = 0, Width = 20, Height = 20;

    // The grip being dragged: -1 none or the inside, -2 a move with Ctrl, 0..7 a grip (top-left,
    // top-middle, top-right, right-middle, bottom-right, bottom-middle, bottom-left, left-middle)
    // or the border line of that edge.
    int Grip = -1;
    bool Pressed = false;
    bool Moving = false;
    TPoint PressScreen{0, 0};
    TPoint PressClient{0, 0};
    TRect PressBounds{0, 0, 0, 0};

    // A negative side moves the origin (Left + Width + 1) and counts as its absolute value.
    void SetBounds(int left, int top, int width, int height);
    void SetwDrag(int value);
    TRect BoundsRect() const { return {Left, Top, Left + Width, Top + Height}; }
    TRect GripRect(int index) const { return grips_[size_t(index)]; }
    static int GripCursor(int index);
    // The last grip whose rectangle holds the point; else the border lines as edge grips; else -1.
    int HitGrip(int x, int y) const;
    int HoverCursor(int x, int y, bool ctrl) const;

    enum class TPress { None, Grip, CtrlMove, PassOn };
    // Records a press the frame handles; PassOn: the canvas's frame hands it on as it came
    // (CtrlMove is handed on as well).
    TPress Press(TShiftState shift, int x, int y, TPoint screen);
    // The rectangle (left, top, right, bottom; possibly turned inside out) that the held press
    // leads to with the pointer at a screen point.
    TRect DragRect(TPoint screen, bool shiftHeld) const;
    // True when the release is handed on to the canvas.
    bool Release();
    // A grip or border line is dragged, or the frame moved with Ctrl.
    bool Held() const { return Pressed && Grip != -1; }

    // What the paint table asks for.
    TColor ContrastColor() const;
    struct TPaint {
        bool Visible = true;          // false while the canvas's frame is moved by its inside
        bool FillInside = false;
        TColor Fill = 0;
        TASBorderStyle Style = asbsNone;
        TColor Solid = 0;             // asbsSolid: the outline; asbsDot: the solid line under the dots
        TColor Dots = 0;              // asbsDot only
        bool Grips = false;
        TColor GripFill = 0, GripOutline = 0;
    };
    TPaint PaintPlan() const;

private:
    void PlaceGrips();
    TRect grips_[8];
};

class TFramer {
public:
    TFramer();
    // Saves the pixels a frame over rect will cover (normalised, clipped to the bitmap).
    void Save(TCanvas& canvas, const TRect& rect);
    // A solid grey outline under a dotted silver one; the pen is solid black and the brush solid
    // afterwards.
    void Draw(TCanvas& canvas, const TRect& rect);
    // Puts back what the last successful Save took (the same rect as that Save).
    void Restore(TCanvas& canvas, const TRect& rect);

private:
    TBitmap rows_;    // width x 2: the top and the bottom row; another height: nothing saved
    TBitmap columns_; // 2 x height: the left and the right column
};

} // namespace glint
