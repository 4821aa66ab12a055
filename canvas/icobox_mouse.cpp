// The mouse on the canvas: the selector's rubber band, the colour picker and the hot spot here,
// the drawing modes handed to the tools in image pixels. Points are client pixels of the canvas.
#include "canvas/icobox.h"
#include "canvas/icotools.h"

#include "foundation/ageometry.h"
#include "graphics/agrutil.h"
#include "iconformats/iconproject.h"
#include "iconformats/subIcon.h"
#include "platform/ColorMatch.h"

#include <algorithm>

namespace glint {

namespace {
constexpr int ModeSelector = 0, ModePicker = 1, ModeHotSpot = 17;
} // namespace

// Converts two client points to a rectangle of image cells whose right and bottom edges are
// exclusive.
TRect TibDrawBox::RubberBand(TPoint p, TPoint q, bool square) const
{
    // Keeps the divisions below valid for a scale of 0.
    const int s = std::max(1, Scale);
    const TPoint o = ImageToClient(0, 0);
    const bool point = p.X == q.X && p.Y == q.Y;
    // A corner inside a cell takes that cell in when it is the right or bottom edge.
    const auto edge = [&](int c, int origin, bool far) {
        const int d = c - origin;
        // Rounds down also left of or above the image: at scale 8, -3 gives -10 / 8 = -1, where
        // plain division would give cell 0.
        int cell = d >= 0 ? d / s : (d - s + 1) / s;
        // At scale 8 a far edge at 20 lies inside cell 2 and becomes 3, while 16 is exactly on a
        // boundary and stays 2. Two equal points are exempt, so a plain click gives an empty
        // rectangle.
        if (far && !point && d - cell * s != 0)
            ++cell;
        return cell;
    };
    TRect r;
    if (!square) {
        const int l = std::min(p.X, q.X), t = std::min(p.Y, q.Y), rr = std::max(p.X, q.X), b = std::max(p.Y, q.Y);
        r = {edge(l, o.X, false), edge(t, o.Y, false), edge(rr, o.X, true), edge(b, o.Y, true)};
    } else {
        // The corners stay in drag order, each coordinate being the far edge when it is the larger
        // one. They are sorted only after squaring.
        r = {edge(p.X, o.X, p.X > q.X), edge(p.Y, o.Y, p.Y > q.Y), edge(q.X, o.X, q.X > p.X), edge(q.Y, o.Y, q.Y > p.Y)};
        r = NormalizeRect(SquareRect(r));
    }
    return ClipRectToBounds(r, ImageRect);
}

bool TibDrawBox::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    // Recorded ahead of the hidden layer test. DownPoint stays in client pixels for the rubber
    // band; DownPixel is the image pixel the tools get.
    DownShift = shift;
    DownPoint = {x, y};
    DownPixel = ClientToImage(x, y);
    if (layerHidden_)
        return false;
    if (tools_ && IsToolMode(Mode)) {
        // The middle button counts as handled but never reaches a tool; MouseUp skips it as well.
        if (button == mbMiddle)
            return true;
        // The pressed button counts even when the event's button state lacks it.
        tools_->MouseDown(DownPixel, shift | (button == mbRight ? ssRight : ssLeft));
        // Copied from the tool, which may end or keep its hold by its own rules.
        ButtonHeld = tools_->Held;
        return true;
    }
    if (Mode == ModeSelector && button == mbLeft) {
        const TRect frame = FrameClientRect();
        // A press inside the frame only notes whether Ctrl asks for a copy. ButtonHeld is not set
        // here, so no new band starts.
        if (FrameVisible && PtInRectXY(x, y, frame)) {
            CopyOnMove = (shift & ssCtrl) != 0;
        } else {
            // A selection still floating is written, never dropped.
            CommitSelection();
            FrameActive = false;
            // Must follow CommitSelection, as it overwrites the rectangles of the old selection.
            SourceRect = DestRect = RubberBand(DownPoint, DownPoint, false);
            ButtonHeld = true;
            FrameVisible = true;
            CopyOnMove = false;
            MarkViewDirty();
        }
    }
    return true;
}

bool TibDrawBox::MouseMove(TShiftState shift, int x, int y)
{
    // Updated before the hidden layer test, so the position stays current even when the move is
    // not handled.
    CurrentPixel = ClientToImage(x, y);
    MouseOverImage = PtInRectXY(CurrentPixel.X, CurrentPixel.Y, ImageRect);
    if (layerHidden_)
        return false;
    if (tools_ && IsToolMode(Mode)) {
        tools_->MouseMove(CurrentPixel, shift);
        return true;
    }
    if (Mode == ModeSelector && FrameVisible && ButtonHeld) {
        const TRect r = RubberBand(DownPoint, {x, y}, (shift & ssShift) != 0);
        // Moves within the same cells change nothing and cause no layout or repaint.
        if (!(r == SourceRect)) {
            SourceRect = DestRect = r;
            if (OnLayout)
                OnLayout();
            Repaint();
        }
    }
    return true;
}

bool TibDrawBox::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    const TPoint pixel = ClientToImage(x, y);
    if (layerHidden_)
        return false;
    if (tools_ && IsToolMode(Mode)) {
        if (button != mbMiddle)
            tools_->MouseUp(pixel, shift);
        ButtonHeld = tools_->Held;
        return true;
    }
    if (ButtonHeld) {
        ButtonHeld = false;
        if (Mode == ModeSelector) {
            // Computed again from the release point, which may differ from the last move.
            SourceRect = DestRect = RubberBand(DownPoint, {x, y}, (shift & ssShift) != 0);
            // A click without a drag, or a band wholly outside the image, ends up empty and leaves
            // no frame.
            if (SourceRect.Right <= SourceRect.Left || SourceRect.Bottom <= SourceRect.Top) {
                HideFrame();
            } else {
                FrameActive = true;
                LiftSelection();
            }
            if (OnLayout)
                OnLayout();
            Repaint();
        }
    } else if (Mode == ModePicker) {
        // Picker and hot spot act on release, and only when no band was being drawn.
        PickColor(pixel, button == mbLeft, shift);
    } else if (Mode == ModeHotSpot) {
        SetHotSpotAt(pixel);
    }
    return true;
}

void TibDrawBox::MouseLeave()
{
    if (tools_ && IsToolMode(Mode))
        tools_->EndHover();
}

bool TibDrawBox::WantsCapture() const
{
    // Held stays set between the clicks of the curve and arc stages.
    return tools_ && IsToolMode(Mode) && tools_->Held;
}

void TibDrawBox::PickColor(TPoint pixel, bool colorA, TShiftState shift)
{
    const TBitmap* current = CurrentImage();
    // A pick outside the image does nothing and the picker stays on.
    if (!current || !PtInRectXY(pixel.X, pixel.Y, TRect{0, 0, current->Width(), current->Height()}))
        return;
    TColor colour;
    uint8_t alpha = 255;
    if (current->PixelFormat() == pf32bit) {
        uint32_t argb;
        // Ctrl reads the current bitmap alone instead of asking the layers.
        if (layers_ && !(shift & ssCtrl)) {
            const uint32_t c = layers_->PixelAt(pixel.X, pixel.Y); // red in byte 0
            // Brings the layer pixel into the stored order: 0x800000FF, half-opaque red, becomes
            // 0x80FF0000. The swap below then gives the TColor 0x0000FF.
            argb = SwapRB(c & 0xFFFFFF) | (c & 0xFF000000u);
        } else {
            argb = GetStored(current->ScanLine(pixel.Y), pixel.X, pf32bit);
        }
        colour = SwapRB(argb & 0xFFFFFF);
        alpha = uint8_t(argb >> 24);
    } else {
        colour = mask_ ? MaskedColorAt(*current, *mask_, pixel.X, pixel.Y) : ReadColor(*current, pixel.X, pixel.Y);
    }
    if (colorA) {
        SetColorA(colour);
        // Other formats carry no alpha, so the alpha already chosen is kept.
        if (current->PixelFormat() == pf32bit)
            SetAlphaA(alpha);
    } else {
        SetColorB(colour);
        if (current->PixelFormat() == pf32bit)
            SetAlphaB(alpha);
    }
    // One successful pick returns to the mode used before.
    SetMode(PreviousMode);
}

void TibDrawBox::SetHotSpotAt(TPoint pixel)
{
    const TBitmap* current = CurrentImage();
    if (!current || !subIcon_ || !PtInRectXY(pixel.X, pixel.Y, TRect{0, 0, current->Width(), current->Height()}))
        return;
    subIcon_->HotSpotX = int16_t(pixel.X);
    subIcon_->HotSpotY = int16_t(pixel.Y);
    // The handler runs last, so it finds the new hot spot stored and the earlier mode restored.
    SetMode(PreviousMode);
    if (OnHotSpotChanged)
        OnHotSpotChanged();
}

} // namespace glint
