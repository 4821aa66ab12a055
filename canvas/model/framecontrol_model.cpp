// The frames' behaviour (grips, hit tests, drags, paint decisions) and the framer.
#include "canvas/model/framecontrol_model.h"

#include "foundation/rectangles.h"
#include "graphics/bitmapops.h"
#include "platform/colormatch.h"
#include "platform/paintcanvas.h"

#include <algorithm>
#include <cstdlib>

namespace glint {

namespace {
// Turns pointer positions into rectangles, cursors and colours for a resizable frame, and saves,
// draws and restores a one-pixel outline on a bitmap. SetBounds and SetwDrag both end in
// PlaceGrips, whose eight rectangles the hit test and the hover cursor read. A drag runs Press,
// then DragRect as the pointer moves, then Release: Press keeps the bounds and screen point that
// DragRect measures from, and DragRect only returns a rectangle, leaving the frame's bounds as
// they are. For the outline, Save must come before Draw, since Restore can only put back what Save
// copied.
constexpr int kNominalGrip = 6;
// Zero counts as positive, so a side dragged to nothing can still be squared in a definite
// direction.
int Sign(int v) { return v < 0 ? -1 : 1; }
} // namespace

TSpotFrame::TSpotFrame(bool canvasFrame)
    : CanvasFrame(canvasFrame), Color(canvasFrame ? 0xC0C0C0 : 0x0000FF), FillColor(ColorNone),
      BorderStyle(canvasFrame ? asbsDot : asbsSolid), wDrag(canvasFrame ? kNominalGrip : 4)
{
    // Replaces the nominal grip size of the canvas's frame at once: at 20 by 20 it becomes 20 / 4
    // - 1 = 4.
    SetBounds(0, 0, 20, 20);
}

void TSpotFrame::SetBounds(int left, int top, int width, int height)
{
    // The start pixel stays inside the turned rectangle: left 10 with width -5 becomes left 6 with
    // width 5, covering 6 to 10.
    if (width < 0) {
        left += width + 1;
        width = -width;
    }
    if (height < 0) {
        top += height + 1;
        height = -height;
    }
    // Grips reach the full 6 pixels once both sides are at least 28, and vanish when either is
    // under 12 only by steps: 11 gives 1, 7 gives 0. At 0 the grip rectangles are empty and only
    // the border lines can be taken.
    if (CanvasFrame)
        wDrag = std::max(0, std::min({kNominalGrip, width / 4 - 1, height / 4 - 1}));
    // An active frame keeps two pixels each way, so its opposite border lines never fall on the
    // same pixel.
    if (Active) {
        width = std::max(width, 2);
        height = std::max(height, 2);
    }
    Left = left;
    Top = top;
    Width = width;
    Height = height;
    PlaceGrips();
}

void TSpotFrame::SetwDrag(int value)
{
    wDrag = value;
    PlaceGrips();
}

void TSpotFrame::PlaceGrips()
{
    // Grips are placed in the frame's own client pixels, so moving the frame alone leaves them
    // unchanged. Halving rounds down: with an odd size of 5 the middle grips are 4 pixels along
    // their edge while the corners stay 5.
    const int g = wDrag, h = g / 2, w = Width, hh = Height, mx = w / 2, my = hh / 2;
    grips_[0] = {0, 0, g, g};
    grips_[1] = {mx - h, 0, mx + h, g};
    grips_[2] = {w - g, 0, w, g};
    grips_[3] = {w - g, my - h, w, my + h};
    grips_[4] = {w - g, hh - g, w, hh};
    grips_[5] = {mx - h, hh - g, mx + h, hh};
    grips_[6] = {0, hh - g, g, hh};
    grips_[7] = {0, my - h, g, my + h};
}

int TSpotFrame::GripCursor(int index)
{
    // Indexed like the grips, clockwise from the top-left; opposite grips, four apart, share a
    // cursor.
    static constexpr int cursors[8] = {crSizeNWSE, crSizeNS, crSizeNESW, crSizeWE,
                                       crSizeNWSE, crSizeNS, crSizeNESW, crSizeWE};
    return index >= 0 && index < 8 ? cursors[index] : crDefault;
}

int TSpotFrame::HitGrip(int x, int y) const
{
    // Searched from the last to the first, so where grips overlap on a small frame the higher
    // index wins.
    for (int i = 7; i >= 0; --i)
        if (PtInRectXY(x, y, grips_[i]))
            return i;
    // Off the grips, the outermost pixel lines act as edge grips. The left line is tested first,
    // so with empty grips the point (0, 0) gives 7, not 1.
    if (x == 0)
        return 7;
    if (y == 0)
        return 1;
    if (x == Width - 1)
        return 3;
    if (y == Height - 1)
        return 5;
    return -1;
}

int TSpotFrame::HoverCursor(int x, int y, bool ctrl) const
{
    const int move = CanvasFrame ? crMoveAll : DragCursor;
    if (ctrl)
        return move;
    for (int i = 7; i >= 0; --i)
        if (PtInRectXY(x, y, grips_[i]))
            return GripCursor(i);
    if (x == 0 || x == Width - 1)
        return crSizeWE;
    if (y == 0 || y == Height - 1)
        return crSizeNS;
    return move;
}

TSpotFrame::TPress TSpotFrame::Press(TShiftState shift, int x, int y, TPoint screen)
{
    if (!Active)
        return CanvasFrame ? TPress::PassOn : TPress::None;
    // PressBounds is a copy, so the rectangle under drag can be applied to the frame without
    // shifting the base of the next one.
    const auto record = [&] {
        Pressed = true;
        PressScreen = screen;
        PressClient = {x, y};
        PressBounds = BoundsRect();
    };
    // Other bits in the shift state are dropped, so they cannot make a plain left press fail the
    // exact comparison below.
    const TShiftState keys = shift & (ssShift | ssAlt | ssCtrl | ssLeft | ssRight | ssMiddle);
    if (keys == ssLeft || keys == (ssLeft | ssShift)) {
        record();
        Grip = HitGrip(x, y);
        // Only the canvas's frame counts as moved by its inside; PaintPlan hides it while this is
        // set.
        Moving = CanvasFrame && Grip == -1;
        return TPress::Grip;
    }
    if ((shift & ssLeft) && (shift & ssCtrl)) {
        record();
        // Unlike -1 for the inside, -2 makes Held true, so a Ctrl move is painted as held.
        // DragRect shifts the whole rectangle for both.
        Grip = -2;
        return TPress::CtrlMove;
    }
    if (CanvasFrame && (shift & ssRight))
        return TPress::PassOn;
    return TPress::None;
}

TRect TSpotFrame::DragRect(TPoint screen, bool shiftHeld) const
{
    // Measured in screen pixels from the press, not from the last move: the frame's client origin
    // travels with it, and rounding or lost moves cannot add up.
    const int dx = screen.X - PressScreen.X, dy = screen.Y - PressScreen.Y;
    TRect r = PressBounds;
    if (Grip < 0) {
        OffsetRectBy(r, dx, dy);
        return r;
    }
    // The edges each grip owns: left, top, right, bottom.
    static constexpr bool owns[8][4] = {{1, 1, 0, 0}, {0, 1, 0, 0}, {0, 1, 1, 0}, {0, 0, 1, 0},
                                        {0, 0, 1, 1}, {0, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 0}};
    const bool* e = owns[Grip];
    if (e[0]) r.Left += dx;
    if (e[1]) r.Top += dy;
    if (e[2]) r.Right += dx;
    if (e[3]) r.Bottom += dy;
    // Corners have even indices. Dragging grip 4 of (0, 0, 20, 10) by (5, 5) gives 25 by 15; the
    // width is longer, so Bottom becomes 25 and the top-left corner stays fixed.
    if (shiftHeld && Grip % 2 == 0) {
        // A corner squares the rectangle: the shorter side follows the longer, keeping its sign.
        const int w = r.Right - r.Left, h = r.Bottom - r.Top;
        if (std::abs(w) >= std::abs(h)) {
            if (e[1])
                r.Top = r.Bottom - Sign(h) * std::abs(w);
            else
                r.Bottom = r.Top + Sign(h) * std::abs(w);
        } else {
            if (e[0])
                r.Left = r.Right - Sign(w) * std::abs(h);
            else
                r.Right = r.Left + Sign(w) * std::abs(h);
        }
    }
    return r;
}

bool TSpotFrame::Release()
{
    // Cleared before the Active test, so a frame made inactive during a move becomes visible
    // again.
    Moving = false;
    if (!Active)
        return CanvasFrame;
    Grip = -1;
    Pressed = false;
    return false;
}

TColor TSpotFrame::ContrastColor() const
{
    const TColor c = ~ColorToRGB(Color) & 0xFFFFFF;
    // The inverse of a middle grey is nearly the same grey, so white is taken for those two
    // values.
    return c == 0x808080 || c == 0x7F7F7F ? 0xFFFFFF : c;
}

TSpotFrame::TPaint TSpotFrame::PaintPlan() const
{
    TPaint p;
    if (CanvasFrame && Moving) {
        p.Visible = false;
        return p;
    }
    const TColor colour = ColorToRGB(Color), contrast = ContrastColor();
    const bool held = Held();
    // Fill has a meaning only when this is true; the canvas's frame never covers the image inside
    // it.
    p.FillInside = !CanvasFrame && FillColor != ColorNone;
    p.Fill = ColorToRGB(FillColor);
    p.Style = BorderStyle;
    TColor pen = colour;
    switch (BorderStyle) {
    case asbsSolid:
        // The canvas's frame stands out in the contrast colour until held; the general one the other way.
        p.Solid = held == CanvasFrame ? colour : contrast;
        pen = p.Solid;
        break;
    case asbsDot:
        p.Solid = held ? colour : contrast;
        p.Dots = held ? contrast : colour;
        pen = p.Dots;
        break;
    case asbsInverted:
        pen = 0xFFFFFF;
        break;
    case asbsNone:
        break;
    }
    p.Grips = Active;
    if (CanvasFrame) {
        p.GripFill = colour;
        p.GripOutline = contrast;
    } else {
        // Fill and outline swap with the hold in the solid and dotted styles, so the grips stay
        // readable against their own outline.
        p.GripFill = held ? colour : contrast;
        p.GripOutline = pen;
    }
    return p;
}

// ---- TFramer ----

namespace {

// The rectangle normalised and clipped to the bitmap.
TRect Clipped(const TBitmap& bitmap, const TRect& rect)
{
    TRect r = NormalizeRect(rect);
    ClipRectTo(TRect{0, 0, bitmap.Width(), bitmap.Height()}, r);
    return r;
}

// Copies n stored pixels along a row (dx = 1) or a column (dy = 1), clipped to both bitmaps.
void CopyPixels(const TBitmap& from, int fx, int fy, TBitmap& to, int tx, int ty, int n, bool vertical)
{
    // The source's format is used to read and to write, so both bitmaps must store pixels alike.
    // Values are copied as stored, which keeps palette indices exact.
    const TPixelFormat f = from.PixelFormat();
    for (int i = 0; i < n; ++i) {
        const int ax = fx + (vertical ? 0 : i), ay = fy + (vertical ? i : 0);
        const int bx = tx + (vertical ? 0 : i), by = ty + (vertical ? i : 0);
        if (ax < 0 || ay < 0 || ax >= from.Width() || ay >= from.Height() || bx < 0 || by < 0 || bx >= to.Width() ||
            by >= to.Height())
            continue;
        PutStored(to.ScanLine(by), bx, f, GetStored(from.ScanLine(ay), ax, f));
    }
}

void MakeStore(TBitmap& store, const TBitmap& like, int width, int height)
{
    // Emptied first, so the change of format and palette has no old pixels to convert.
    store.SetSize(0, 0);
    store.SetPixelFormat(like.PixelFormat() == pfCustom ? pf32bit : like.PixelFormat());
    if (IsPaletteFormat(like.PixelFormat()))
        store.SetColorTable(like.ColorTable());
    store.SetSize(width, height);
}

} // namespace

TFramer::TFramer() = default;

void TFramer::Save(TCanvas& canvas, const TRect& rect)
{
    const TBitmap& bitmap = canvas.Bitmap();
    const TRect r = Clipped(bitmap, rect);
    const int w = r.Right - r.Left, h = r.Bottom - r.Top;
    if (w < 1 || h < 1) {
        // A height other than 2 marks the store as empty, so a later Restore does not put back
        // pixels from an earlier frame.
        rows_.SetSize(rows_.Width(), 1);
        return;
    }
    MakeStore(rows_, bitmap, w, 2);
    CopyPixels(bitmap, r.Left, r.Top, rows_, 0, 0, w, false);
    CopyPixels(bitmap, r.Left, r.Bottom - 1, rows_, 0, 1, w, false);
    MakeStore(columns_, bitmap, 2, h);
    CopyPixels(bitmap, r.Left, r.Top, columns_, 0, 0, h, true);
    // The corner pixels are held in both stores with the same values, so the order of copying back
    // does not matter.
    CopyPixels(bitmap, r.Right - 1, r.Top, columns_, 1, 0, h, true);
}

void TFramer::Draw(TCanvas& canvas, const TRect& rect)
{
    const TRect r = NormalizeRect(rect);
    canvas.Brush.Style = bsClear;
    canvas.Pen.Style = psSolid;
    canvas.Pen.Color = 0x808080;
    canvas.Rectangle(r);
    // Every other pixel of the outline in silver, counted round from the top-left corner.
    int i = 0;
    // The count runs on across all four sides, and each loop stops short of the corner where the
    // next begins. A 5 by 4 frame takes 4 + 3 + 4 + 3 = 14 steps, 7 of them silver; the total is
    // even, so the pattern closes without two equal neighbours.
    const auto dot = [&](int x, int y) {
        if ((i++ & 1) == 0)
            canvas.SetPixel(x, y, 0xC0C0C0);
    };
    if (r.Right > r.Left && r.Bottom > r.Top) {
        for (int x = r.Left; x < r.Right - 1; ++x) dot(x, r.Top);
        for (int y = r.Top; y < r.Bottom - 1; ++y) dot(r.Right - 1, y);
        for (int x = r.Right - 1; x > r.Left; --x) dot(x, r.Bottom - 1);
        for (int y = r.Bottom - 1; y > r.Top; --y) dot(r.Left, y);
    }
    canvas.Pen.Style = psSolid;
    canvas.Brush.Style = bsSolid;
    canvas.Pen.Color = clBlack;
}

void TFramer::Restore(TCanvas& canvas, const TRect& rect)
{
    if (rows_.Height() != 2)
        return;
    TBitmap& bitmap = canvas.Bitmap();
    // Stored values mean nothing in another pixel format, so after such a change the bitmap is
    // left as it is.
    if (bitmap.PixelFormat() != rows_.PixelFormat())
        return;
    // Clipped just as in Save, so the same rect on a bitmap of the same size finds the same rows
    // and columns.
    const TRect r = Clipped(bitmap, rect);
    CopyPixels(rows_, 0, 0, bitmap, r.Left, r.Top, rows_.Width(), false);
    CopyPixels(rows_, 0, 1, bitmap, r.Left, r.Bottom - 1, rows_.Width(), false);
    CopyPixels(columns_, 0, 0, bitmap, r.Left, r.Top, columns_.Height(), true);
    CopyPixels(columns_, 1, 0, bitmap, r.Right - 1, r.Top, columns_.Height(), true);
}

} // namespace glint
