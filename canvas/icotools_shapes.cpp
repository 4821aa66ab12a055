// The shape tools: the line, curve, arc and anti-aliased ellipse are collected as strokes and
// previewed cell by cell; the rectangle shapes (rectangles, ellipses, rounded rectangles, the 3-D
// frame) follow a rubber band and are rendered into the coverage work bitmap, then painted.
#include "canvas/icotools.h"

#include "foundation/ageometry.h"

namespace glint {

namespace {

// The rubber band from press pixel p to pixel q: both pixels included, square with Shift (from
// the press pixel toward q), clipped to the image.
TRect RubberBandOf(TPoint p, TPoint q, bool square, const TRect& image)
{
    // Right and bottom lie one past the last pixel, so a press without movement gives a band of
    // one pixel.
    TRect r;
    if (square) {
        // The longer side wins. From (10, 10) to (7, 12) the side is max(3, 2) + 1 = 4. The band
        // runs left from the press, so Left is 10 - 4 + 1 = 7 and Right is 11; it runs down, so
        // Top is 10 and Bottom is 14. The press pixel stays inside in each direction.
        const int side = std::max(std::abs(q.X - p.X), std::abs(q.Y - p.Y)) + 1;
        r.Left = q.X >= p.X ? p.X : p.X - side + 1;
        r.Top = q.Y >= p.Y ? p.Y : p.Y - side + 1;
        r.Right = r.Left + side;
        r.Bottom = r.Top + side;
    } else {
        r = {std::min(p.X, q.X), std::min(p.Y, q.Y), std::max(p.X, q.X) + 1, std::max(p.Y, q.Y) + 1};
    }
    // Clipping comes after squaring, so near an edge of the image the band may no longer be
    // square.
    return ClipRectToBounds(r, image);
}

// A press of the stroke shapes: a right-button press first puts back the hover cell, then the
// stroke starts empty.
void BeginStroke(TCanvasTools& host, TPoint p)
{
    // SavedShift must already describe this press. HoverCell runs before HasHover is dropped and
    // the stroke is cleared, while the hover state is still there to be undone.
    if (host.SavedShift & ssRight)
        host.HoverCell(p);
    host.HasHover = false;
    host.ClearStroke();
}

class TLineTool : public TCanvasTool {
public:
    using TCanvasTool::TCanvasTool;
    void Choose() override
    {
        // The control points and CurveStage belong to the host and are shared with the curve and
        // arc tools. Resetting them here drops a curve or arc left half finished when the tool
        // changes.
        host_.HasHover = false;
        host_.Box.ControlPoints.Clear();
        host_.CurveStage = 0;
    }
    void Press(const TToolEvent& e) override
    {
        // Held marks a stroke in progress. Release tests it, so a release without a press of this
        // tool commits nothing.
        host_.Held = true;
        BeginStroke(host_, e.Pixel);
        start_ = e.Pixel;
    }
    void Move(const TToolEvent& e) override { host_.LinePreview(start_, e.Pixel); }
    void Hover(const TToolEvent& e) override { host_.HoverCell(e.Pixel); }
    void Release(const TToolEvent& e) override
    {
        if (!host_.Held)
            return;
        host_.Held = false;
        // The line ends at the release pixel, even if no move reported it. SavedShift supplies the
        // button and the Shift state.
        host_.CommitLine(start_, e.Pixel, host_.SavedShift);
        host_.RememberHover(e.Pixel);
    }

private:
    TPoint start_{0, 0};
};

// Curve: a drag for the chord, then two clicks for the control points.
class TCurveTool : public TCanvasTool {
public:
    using TCanvasTool::TCanvasTool;
    void Choose() override
    {
        host_.Box.ControlPoints.Clear();
        host_.CurveStage = 0;
    }
    // Begins a curve at stage 0 only. The presses of the two later clicks merely set Held, because
    // clearing the stroke or the points there would lose the chord.
    void Press(const TToolEvent& e) override
    {
        const TPoint p = e.Pixel;
        host_.Held = true;
        if (host_.CurveStage != 0)
            return;
        BeginStroke(host_, p);
        TListPoint& cp = host_.Box.ControlPoints;
        cp.Clear();
        // Two equal points, start and end, so that Move can drag the end at index 1 straight away.
        cp.Add(p);
        cp.Add(p);
        host_.CurveStage = 1;
    }
    void Move(const TToolEvent& e) override
    {
        const TPoint p = e.Pixel;
        TListPoint& cp = host_.Box.ControlPoints;
        if (host_.CurveStage == 0) {
            host_.HoverCell(p);
            return;
        }
        // Stage 1 drags the end of the chord. In stage 2 both inner points follow the mouse
        // together, and in stage 3 the second one alone. The counts guard the indices: two points
        // make a chord, four a full curve.
        if (host_.CurveStage == 1 && cp.Count() >= 2)
            cp.SetItem(1, p);
        else if (host_.CurveStage == 2 && cp.Count() >= 4)
            cp.SetItem(1, p), cp.SetItem(2, p);
        else if (host_.CurveStage == 3 && cp.Count() >= 4)
            cp.SetItem(2, p);
        host_.CurvePreview();
    }
    void Hover(const TToolEvent& e) override { host_.HoverCell(e.Pixel); }
    void Release(const TToolEvent& e) override
    {
        if (!host_.Held)
            return;
        const TPoint p = e.Pixel;
        TListPoint& cp = host_.Box.ControlPoints;
        switch (host_.CurveStage) {
        case 1:
            // Turns [A, B] into [A, p, p, B]: the chord's end moves to index 3 and both inner
            // points start at the release pixel. With p equal to B the curve is still the straight
            // chord.
            cp.Insert(1, p);
            cp.Insert(1, p);
            host_.CurveStage = 2;
            break;
        case 2:
            // Point 1 keeps the place the moves gave it. From here on just point 2 follows the
            // mouse.
            cp.SetItem(2, p);
            host_.CurveStage = 3;
            break;
        default:
            // Held is cleared at the last release only, so it stays set between the drag and the
            // two clicks.
            host_.Held = false;
            // CommitCurve reads the control points from Box, so they may be cleared only after it.
            host_.CommitCurve(host_.SavedShift);
            cp.Clear();
            host_.CurveStage = 0;
            host_.RememberHover(p);
            break;
        }
    }
};

// Arc: a drag from start to end, then a click for a point on the arc; a click alone is committed
// at once.
class TArcTool : public TCanvasTool {
public:
    using TCanvasTool::TCanvasTool;
    void Choose() override
    {
        host_.HasHover = false;
        host_.Box.ControlPoints.Clear();
        host_.CurveStage = 0;
    }
    void Press(const TToolEvent& e) override
    {
        const TPoint p = e.Pixel;
        host_.Held = true;
        // At stage 2 the press belongs to the click that places the point on the arc, so start and
        // end must be kept.
        if (host_.CurveStage != 0)
            return;
        BeginStroke(host_, p);
        TListPoint& cp = host_.Box.ControlPoints;
        cp.Clear();
        // Index 0 is the start, 1 the point on the arc and 2 the end. All begin at the press
        // pixel, so the preview has its three points from the first move.
        for (int i = 0; i < 3; ++i)
            cp.Add(p);
        host_.CurveStage = 1;
    }
    void Move(const TToolEvent& e) override
    {
        TListPoint& cp = host_.Box.ControlPoints;
        if (host_.CurveStage == 0 || cp.Count() < 3) {
            host_.HoverCell(e.Pixel);
            return;
        }
        // The drag of stage 1 moves the end at index 2; after that the mouse moves the point on
        // the arc at index 1.
        cp.SetItem(host_.CurveStage == 1 ? 2 : 1, e.Pixel);
        host_.ArcPreview();
    }
    void Hover(const TToolEvent& e) override { host_.HoverCell(e.Pixel); }
    void Release(const TToolEvent& e) override
    {
        if (!host_.Held)
            return;
        const TPoint p = e.Pixel;
        TListPoint& cp = host_.Box.ControlPoints;
        // A real drag fixes the end and waits for the click, with Held still set. If the moves
        // left the end on the start, as after a press and release at (5, 5), control falls through
        // and the arc is committed with three equal points. The same path ends stage 2.
        if (host_.CurveStage == 1 && cp.Count() >= 3 && cp.GetItem(2) != cp.GetItem(0)) {
            cp.SetItem(2, p);
            host_.CurveStage = 2;
            return;
        }
        host_.Held = false;
        // The points are cleared after the commit because CollectShape takes the arc from them.
        host_.CommitArc(host_.SavedShift);
        cp.Clear();
        host_.CurveStage = 0;
        host_.RememberHover(p);
    }
};

// The rectangles, ellipses, rounded rectangles and the 3-D frame: the rubber band, or the
// anti-aliased ellipse as a stroke.
class TRectShapeTool : public TCanvasTool {
public:
    using TCanvasTool::TCanvasTool;
    void Choose() override
    {
        // Only the two ellipse modes use this file, and an empty path means there is nothing to
        // load.
        if ((mode_ == tmEllipse || mode_ == tmFilledEllipse) && !host_.CircleShapeFile.isEmpty())
            ReadShapeFile(host_.CircleShapeFile);
    }
    void Press(const TToolEvent& e) override
    {
        const TPoint p = e.Pixel;
        host_.Held = true;
        start_ = p;
        if (!host_.SmoothEllipseMode()) {
            // A band of one pixel, shown at once so that even a click without a move has a
            // preview.
            host_.RubberBand = RubberBandOf(p, p, false, host_.Box.ImageRect);
            host_.ShapePreview(host_.RubberBand);
        }
        BeginStroke(host_, p);
    }
    void Move(const TToolEvent& e) override
    {
        const TPoint p = e.Pixel;
        if (host_.SmoothEllipseMode()) {
            // Shift is read from the event here, not from SavedShift, so pressing or releasing it
            // during the drag changes the shape at the next move.
            host_.EllipsePreview(start_, (e.Shift & ssShift) ? SquareEndPoint(start_, p) : p);
        } else {
            host_.RubberBand = RubberBandOf(start_, p, e.Shift & ssShift, host_.Box.ImageRect);
            host_.ShapePreview(host_.RubberBand);
        }
    }
    void Hover(const TToolEvent& e) override { host_.HoverCell(e.Pixel); }
    void Release(const TToolEvent& e) override
    {
        if (!host_.Held)
            return;
        const TPoint p = e.Pixel;
        host_.Held = false;
        if (host_.SmoothEllipseMode()) {
            host_.CommitSmoothEllipse(start_, (e.Shift & ssShift) ? SquareEndPoint(start_, p) : p, host_.SavedShift);
        } else {
            // Computed again from the release pixel, since the band of the last move may be out of
            // date.
            const TRect band = RubberBandOf(start_, p, e.Shift & ssShift, host_.Box.ImageRect);
            // The band and the preview are taken down before the commit, so the view stops drawing
            // the preview over the image that is about to change.
            host_.RubberBand = {0, 0, 0, 0};
            host_.Box.ShapeShown = false;
            host_.CommitShape(band, !(host_.SavedShift & ssRight));
        }
        host_.RememberHover(p);
    }
    // The shape as its commit will leave the image, over the view.
    bool Previewing() const override { return host_.Box.ShapeShown; }
    void Preview(QImage& view) const override { host_.Box.DrawShapePreview(view); }

private:
    TPoint start_{0, 0};
};

} // namespace

// Returns null for a mode that is none of these shapes, so the caller has to check the result. The
// rectangle family shares one class, which tells its members apart by mode.
std::unique_ptr<TCanvasTool> MakeShapeTool(TCanvasTools& host, TToolMode mode)
{
    switch (mode) {
    case tmLine:
        return std::make_unique<TLineTool>(host, mode);
    case tmCurve:
        return std::make_unique<TCurveTool>(host, mode);
    case tmArc:
        return std::make_unique<TArcTool>(host, mode);
    default:
        if (IsRectShapeMode(mode))
            return std::make_unique<TRectShapeTool>(host, mode);
        return nullptr;
    }
}

// Just the outlined ellipse on a 32-bit image with anti-aliasing is drawn as a stroke; the filled
// one goes through the rubber band. Press, Move and Release each ask again, so their paths agree
// as long as the settings stay the same.
bool TCanvasTools::SmoothEllipseMode() const { return Box.Mode == tmEllipse && Deep() && Box.AntiAlias; }

// ---- Strokes of the line, curve, arc and smooth ellipse ----

void TCanvasTools::CollectShape(TStrokeShape shape, TPoint start, TPoint end, TListPoint& points,
                                TListByte& coverage) const
{
    const bool smooth = Deep() && Box.AntiAlias;
    const double width = Box.LineWidth;
    // Anti-aliasing needs coverage, so it takes the thick collectors even at width 1. A plain line
    // of width 1 uses the thin ones and leaves coverage empty.
    const bool thick = smooth || width != 1.0;
    const TRect clip = Box.ImageRect;
    const TListPoint& cp = Box.ControlPoints;
    switch (shape) {
    case TStrokeShape::Line:
        if (thick)
            CollectThickLinePoints(start, end, clip, points, coverage, width, smooth);
        else
            CollectLinePoints(start, end, clip, points);
        break;
    case TStrokeShape::Ellipse:
        // There is no thin variant: an ellipse arrives here from SmoothEllipseMode, whose
        // conditions make smooth, and so thick, true.
        if (thick)
            CollectThickEllipsePoints(start, end, clip, points, coverage, width, smooth, false);
        break;
    case TStrokeShape::Curve:
        // Curve and arc take their shape from the control points; start and end are ignored, which
        // is why their callers pass empty points.
        if (thick)
            CollectThickCurvePoints(cp, clip, points, coverage, width, smooth);
        else
            CollectBezierPoints(cp, clip, points);
        break;
    case TStrokeShape::Arc:
        if (thick)
            CollectThickArcPoints(cp, clip, points, coverage, width, smooth);
        else
            CollectArcPoints(cp, clip, points);
        break;
    }
}

// Collects the shape afresh instead of reusing the preview, whose stored pixels are already
// filtered by the pattern and carry no coverage. The result goes into Box for the painter, is
// painted as one edit and is then cleared. Without an image, or with no pixel inside it, no edit
// is made.
void TCanvasTools::CommitStrokeShape(TStrokeShape shape, TPoint start, TPoint end, TShiftState shift,
                                     const QString& name)
{
    ClearStroke();
    TListPoint points;
    TListByte coverage;
    if (Box.CurrentImage())
        CollectShape(shape, start, end, points, coverage);
    if (points.Count() > 0) {
        SetStroke(points, coverage);
        // The box of the unfiltered pixels serves three ends: the origin of the pattern, the area
        // of the edit and, without Shift, the extent of the gradient.
        const TRect bounds = PointsBounds(points);
        const TButtonAlphas c = Box.ButtonColorsAlpha(shift);
        Box.Edit(name, [&] {
            PaintStrokePixels(Box, *Box.CurrentImage(), TargetMask(), bounds, (shift & ssShift) ? WholeImage() : bounds,
                                  c.Paint, c.Other, c.PaintAlpha, c.OtherAlpha, 0);
        }, true, &bounds);
    }
    ClearStroke();
}

void TCanvasTools::CommitLine(TPoint start, TPoint end, TShiftState shift)
{
    CommitStrokeShape(TStrokeShape::Line, start, end, shift, QStringLiteral("Line"));
}

void TCanvasTools::CommitSmoothEllipse(TPoint start, TPoint end, TShiftState shift)
{
    CommitStrokeShape(TStrokeShape::Ellipse, start, end, shift, QStringLiteral("Line"));
}

void TCanvasTools::CommitCurve(TShiftState shift)
{
    CommitStrokeShape(TStrokeShape::Curve, {}, {}, shift, QStringLiteral("Curve"));
}

void TCanvasTools::CommitArc(TShiftState shift) { CommitStrokeShape(TStrokeShape::Arc, {}, {}, shift, QStringLiteral("Arc")); }

// Shared preview of the stroke shapes, using the same collector as the commit so that both yield
// the same pixels. The shape is rebuilt whole on each move, unlike a freehand stroke, which grows.
void TCanvasTools::StrokeShapePreview(TStrokeShape shape, TPoint start, TPoint end)
{
    TListPoint points;
    TListByte coverage;
    if (Box.CurrentImage())
        CollectShape(shape, start, end, points, coverage);
    // The commit measures the pattern from the box of the unfiltered pixels.
    const TRect bounds = PointsBounds(points);
    FilterByPixelPattern(Box.PixelPattern, points, &coverage, {bounds.Left, bounds.Top}, 0);
    // Many moves leave the shape as it was. When the filtered pixels equal those stored by the
    // last preview, nothing is redrawn.
    if (points.IsEqual(Box.StrokePixels))
        return;
    // The old cells are put back before the new ones are shown, and SetStroke replaces the
    // remembered pixels last, since they describe what is on screen until then.
    RestoreCells(points);
    PrepareCells(true, (SavedShift & ssShift) ? WholeImage() : bounds);
    ShowCells(points, &coverage);
    SetStroke(points, {});
}

void TCanvasTools::LinePreview(TPoint start, TPoint pixel) { StrokeShapePreview(TStrokeShape::Line, start, pixel); }

void TCanvasTools::EllipsePreview(TPoint start, TPoint pixel)
{
    StrokeShapePreview(TStrokeShape::Ellipse, start, pixel);
}

void TCanvasTools::CurvePreview() { StrokeShapePreview(TStrokeShape::Curve, {}, {}); }

void TCanvasTools::ArcPreview() { StrokeShapePreview(TStrokeShape::Arc, {}, {}); }

// ---- Rectangle shapes ----

void TCanvasTools::CommitShape(TRect rect, bool leftButton)
{
    TBitmap* image = Box.CurrentImage();
    if (!image)
        return;
    // A rectangle without width or height still draws one pixel: Left and Right both 5 become 5
    // and 6.
    if (rect.Right == rect.Left)
        rect.Right = rect.Left + 1;
    if (rect.Bottom == rect.Top)
        rect.Bottom = rect.Top + 1;
    // DrawShape receives both rectangles: rect gives the geometry of the shape, clip limits what
    // is painted, so a shape cut by the edge keeps its proportions.
    const TRect clip = ClipRectToBounds(rect, {0, 0, image->Width(), image->Height()});
    if (clip.Right <= clip.Left || clip.Bottom <= clip.Top)
        return;
    const TButtonAlphas c = Box.ButtonColorsAlpha(leftButton ? ssLeft : ssRight);
    // The clip's bottom edge is outside it.
    const TRect rows{clip.Left, clip.Top, clip.Right, clip.Bottom - 1};
    // For a clip from top 2 to bottom 6 the rows touched are 2 to 5, and the edit is told 5 as its
    // last row.
    Box.Edit(QStringLiteral("Draw"), [&] { DrawShape(rect, clip, *image, TargetMask(), {0, 0}, c, 0, 0); }, true, &rows);
    Box.Selection().InkMask.reset();
}

// Draws the shape twice: into buffers the size of the clip, held by the selection, and into a full
// copy of the image for the view. The image itself is not touched. The result is false when there
// is no image or nothing of the shape lies inside it.
bool TCanvasTools::ShapePreview(TRect rect, TRect* clipped)
{
    const TBitmap* image = Box.CurrentImage();
    if (!image)
        return false;
    if (rect.Right == rect.Left)
        rect.Right = rect.Left + 1;
    if (rect.Bottom == rect.Top)
        rect.Bottom = rect.Top + 1;
    const TRect clip = ClipRectToBounds(rect, {0, 0, image->Width(), image->Height()});
    // Filled in before the test for an empty clip, so the caller gets the clip even when the
    // result is false.
    if (clipped)
        *clipped = clip;
    // Dropped first, so a shape that has left the image does not keep its old preview.
    Box.ShapeShown = false;
    if (clip.Right <= clip.Left || clip.Bottom <= clip.Top)
        return false;
    // The preview buffers take the image's format, so the same painting paths run.
    TBitmap& target = Box.Selection().SelectionImage;
    target.SetPixelFormat(image->PixelFormat());
    // A palette image stores indices, which mean the same colours in the buffer only if it has the
    // same table.
    if (image->PaletteSize() > 0)
        target.SetColorTable(image->ColorTable());
    target.SetSize(clip.Right - clip.Left, clip.Bottom - clip.Top);
    Box.Selection().SelectionMask.SetPixelFormat(pf1bit);
    Box.Selection().SelectionMask.SetSize(target.Width(), target.Height());
    // Both buffers are reused from one preview to the next, so they are zeroed over their full row
    // length; otherwise pixels of an earlier shape could show around the new one.
    for (TBitmap* b : {&target, &Box.Selection().SelectionMask})
        for (int y = 0; y < b->Height(); ++y)
            std::fill_n(b->ScanLine(y), b->RowBytes(), uint8_t(0));
    const TButtonAlphas c = Box.ButtonColorsAlpha((SavedShift & ssLeft) ? ssLeft : ssRight);
    // The buffer's corner stands for the clip's corner, so with a clip at (10, 5) the image pixel
    // (12, 7) lands at (2, 2).
    DrawShape(rect, clip, target, &Box.Selection().SelectionMask, {clip.Left, clip.Top}, c, clip.Left, clip.Top);
    // What the commit will leave, for the view and the live preview: the shape drawn into a
    // copy of the image as the commit draws it (the same coverage again).
    Box.ShapeImage.Assign(*image);
    // The mask is copied too, so the drawing cannot alter the real one. Size 0 by 0 records that
    // there is none and discards a mask kept from an earlier preview.
    if (TargetMask())
        Box.ShapeMask.Assign(*TargetMask());
    else
        Box.ShapeMask.SetSize(0, 0);
    // Same rectangles, origin and offsets as in CommitShape; a change to one call needs the same
    // change in the other.
    DrawShape(rect, clip, Box.ShapeImage, TargetMask() ? &Box.ShapeMask : nullptr, {0, 0}, c, 0, 0);
    Box.Selection().SourceRect = clip;
    // Set once both drawings are complete, because Previewing reports this flag and the repaint
    // that follows relies on it.
    Box.ShapeShown = true;
    Box.Repaint();
    return true;
}

} // namespace glint
