// The shape tools: the line, curve, arc and anti-aliased ellipse are collected as strokes and
// previewed cell by cell; the rectangle shapes (rectangles, ellipses, rounded rectangles, the 3-D
// frame) follow a rubber band and are rendered into the coverage work bitmap, then painted.
#include "canvas/model/canvastools.h"

#include "foundation/rectangles.h"

namespace glint {

namespace {

// The rubber band from press pixel p to pixel q: both pixels included, square with Shift (from
// the press pixel toward q), clipped to the image.
TRect RubberBandOf(TPoint p, TPoint q, bool square, const TRect& image)
{
    TRect r;
    if (square) {
        // The larger of the two distances decides, plus one so that both end pixels count. With p
        // = (10,10) and q = (13,8) the side is 4 and the square covers x 10 to 13 and y 7 to 10,
        // so the press pixel stays a corner whichever way the drag goes.
        const int side = std::max(std::abs(q.X - p.X), std::abs(q.Y - p.Y)) + 1;
        r.Left = q.X >= p.X ? p.X : p.X - side + 1;
        r.Top = q.Y >= p.Y ? p.Y : p.Y - side + 1;
        r.Right = r.Left + side;
        r.Bottom = r.Top + side;
    } else {
        r = {std::min(p.X, q.X), std::min(p.Y, q.Y), std::max(p.X, q.X) + 1, std::max(p.Y, q.Y) + 1};
    }
    // Clipping comes after the square is built, so a square dragged over the image's edge ends up
    // with unequal sides.
    return ClipRectToBounds(r, image);
}

// Press fixes one end, Move previews from it and Release commits; the base class does the
// painting, and CollectShape supplies the pixels for both preview and commit, so they cannot
// differ in geometry.
class TLineTool : public TShapeStrokeTool {
public:
    using TShapeStrokeTool::TShapeStrokeTool;
    void Choose() override { host_.HasHover = false; }
    void Press(const TToolEvent& e) override
    {
        host_.Held = true;
        BeginShape(e.Pixel);
        start_ = e.Pixel;
    }
    void Move(const TToolEvent& e) override { PreviewShape(start_, e.Pixel); }
    void Hover(const TToolEvent& e) override { host_.HoverCell(e.Pixel); }
    void Release(const TToolEvent& e) override
    {
        // Held is set by Press, so a release without a press of this tool commits nothing.
        if (!host_.Held)
            return;
        host_.Held = false;
        CommitShape(start_, e.Pixel, host_.SavedShift, QStringLiteral("Line"));
        host_.RememberHover(e.Pixel);
    }

protected:
    void CollectShape(TPoint start, TPoint end, TListPoint& points, TListByte& coverage) const override
    {
        const TPixelCanvas& box = Box();
        const bool smooth = host_.Deep() && box.ToolSettings().AntiAlias;
        // Smooth lines exist only on deep images. The thick collector is needed for smooth edges
        // or any width other than 1; a hard 1-pixel line leaves the coverage list empty.
        if (smooth || box.ToolSettings().LineWidth != 1.0)
            CollectThickLinePoints(start, end, box.ImageRect, points, coverage, box.ToolSettings().LineWidth, smooth);
        else
            CollectLinePoints(start, end, box.ImageRect, points);
    }

private:
    TPoint start_{0, 0};
};

// Curve: a drag for the chord, then two clicks for the control points.
class TCurveTool : public TStagedTool {
public:
    using TStagedTool::TStagedTool;

protected:
    int StartPoints() const override { return 2; }
    // The list is start, end during the drag and start, first control, second control, end
    // afterwards. In stage 1 index 1 is therefore the end of the chord, in stage 2 both controls
    // move together, and in stage 3 the first stays put while the second follows.
    void Follow(TPoint p) override
    {
        TListPoint& cp = stroke_.ControlPoints;
        if (stage_ == 1 && cp.Count() >= 2)
            cp.SetItem(1, p);
        else if (stage_ == 2 && cp.Count() >= 4)
            cp.SetItem(1, p), cp.SetItem(2, p);
        else if (stage_ == 3 && cp.Count() >= 4)
            cp.SetItem(2, p);
    }
    bool NextStage(TPoint p) override
    {
        TListPoint& cp = stroke_.ControlPoints;
        switch (stage_) {
        case 1:
            // Both inserts go in at index 1, pushing the end back to index 3: a drag from A to B
            // turns A, B into A, B, B, B. Four points are what Follow requires in stages 2 and 3.
            cp.Insert(1, p);
            cp.Insert(1, p);
            stage_ = 2;
            return true;
        case 2:
            cp.SetItem(2, p);
            stage_ = 3;
            return true;
        default:
            // False in the last stage tells Release to commit the curve.
            return false;
        }
    }
    void CollectControlShape(TListPoint& points, TListByte& coverage, bool thick, bool smooth) const override
    {
        const TPixelCanvas& box = Box();
        if (thick)
            CollectThickCurvePoints(stroke_.ControlPoints, box.ImageRect, points, coverage, box.ToolSettings().LineWidth, smooth);
        else
            CollectBezierPoints(stroke_.ControlPoints, box.ImageRect, points);
    }
    QString StepName() const override { return QStringLiteral("Curve"); }
};

// Arc: a drag from start to end, then a click for a point on the arc; a click alone is committed
// at once.
class TArcTool : public TStagedTool {
public:
    using TStagedTool::TStagedTool;
    void Choose() override
    {
        host_.HasHover = false;
        TStagedTool::Choose();
    }

protected:
    // The order is start, point on the arc, end, which is why Follow moves index 2 during the drag
    // and index 1 after it.
    int StartPoints() const override { return 3; }
    void Follow(TPoint p) override
    {
        if (stroke_.ControlPoints.Count() >= 3)
            stroke_.ControlPoints.SetItem(stage_ == 1 ? 2 : 1, p);
    }
    bool NextStage(TPoint p) override
    {
        TListPoint& cp = stroke_.ControlPoints;
        // The end is compared with the start as the last Move left it. If they are equal there was
        // no drag, and the false result makes Release commit at once instead of waiting for a
        // second click.
        if (stage_ == 1 && cp.Count() >= 3 && cp.GetItem(2) != cp.GetItem(0)) {
            cp.SetItem(2, p);
            stage_ = 2;
            return true;
        }
        return false;
    }
    void CollectControlShape(TListPoint& points, TListByte& coverage, bool thick, bool smooth) const override
    {
        const TPixelCanvas& box = Box();
        if (thick)
            CollectThickArcPoints(stroke_.ControlPoints, box.ImageRect, points, coverage, box.ToolSettings().LineWidth, smooth);
        else
            CollectArcPoints(stroke_.ControlPoints, box.ImageRect, points);
    }
    QString StepName() const override { return QStringLiteral("Arc"); }
};

} // namespace

// ---- The shapes drawn as strokes ----

void TShapeStrokeTool::BeginShape(TPoint p)
{
    if (host_.SavedShift & ssRight)
        host_.HoverCell(p);
    host_.HasHover = false;
    stroke_.Clear(Box());
}

void TShapeStrokeTool::CommitShape(TPoint start, TPoint end, TShiftState shift, const QString& name)
{
    TPixelCanvas& box = Box();
    // The preview's stroke cannot be reused for the commit: it holds pixels already filtered by
    // the pattern and no coverage. The shape is collected again from its end points.
    stroke_.Clear(box);
    TListPoint points;
    TListByte coverage;
    if (box.CurrentImage())
        CollectShape(start, end, points, coverage);
    // With no image, or no pixels collected, no edit is made at all.
    if (points.Count() > 0) {
        stroke_.Set(box, points, coverage);
        const TRect bounds = PointsBounds(points);
        const TButtonAlphas c = box.ButtonColorsAlpha(shift);
        box.Road().Edit(name, [&] {
            PaintStrokePixels(box, stroke_.Pixels, stroke_.Coverage, *box.CurrentImage(), host_.TargetMask(), bounds,
                              (shift & ssShift) ? host_.WholeImage() : bounds, c.Paint, c.Other, c.PaintAlpha,
                              c.OtherAlpha, 0);
        }, true, &bounds);
    }
    stroke_.Clear(box);
}

void TShapeStrokeTool::PreviewShape(TPoint start, TPoint end)
{
    const TPixelCanvas& box = Box();
    TListPoint points;
    TListByte coverage;
    if (box.CurrentImage())
        CollectShape(start, end, points, coverage);
    // The commit measures the pattern from the box of the unfiltered pixels.
    const TRect bounds = PointsBounds(points);
    // Filtering may drop the leftmost or topmost pixels, so bounds taken after it would shift the
    // pattern's origin and the preview would disagree with the commit.
    FilterByPixelPattern(box.ToolSettings().PixelPattern, points, &coverage, {bounds.Left, bounds.Top}, 0);
    // The filtered list is compared with the one stored by the previous call, so a move that
    // yields the same pixels leaves the view alone.
    if (points.IsEqual(stroke_.Pixels))
        return;
    RestoreCells(points);
    // With Shift held the whole image replaces the shape's own box, the same choice CommitShape
    // makes for its painting.
    host_.PrepareCells(true, (host_.SavedShift & ssShift) ? host_.WholeImage() : bounds);
    host_.ShowCells(points, &coverage);
    stroke_.Set(box, points, {});
}

// ---- The curve and the arc ----

void TStagedTool::Choose()
{
    // Choosing the tool again drops a shape that was still waiting for its clicks.
    stroke_.ControlPoints.Clear();
    stage_ = 0;
}

void TStagedTool::Press(const TToolEvent& e)
{
    host_.Held = true;
    // Presses after the first must not restart the shape; they only lead to the release that moves
    // it to its next stage.
    if (stage_ != 0)
        return;
    BeginShape(e.Pixel);
    TListPoint& cp = stroke_.ControlPoints;
    cp.Clear();
    // All the start points begin on the pressed pixel, so the count test in Move passes at once
    // and a click without a drag still has a complete set of points.
    for (int i = 0; i < StartPoints(); ++i)
        cp.Add(e.Pixel);
    stage_ = 1;
}

void TStagedTool::Move(const TToolEvent& e)
{
    if (stage_ == 0 || stroke_.ControlPoints.Count() < StartPoints()) {
        host_.HoverCell(e.Pixel);
        return;
    }
    Follow(e.Pixel);
    // The end points are left empty because CollectShape ignores them here and works from the
    // control points.
    PreviewShape({}, {});
}

void TStagedTool::Hover(const TToolEvent& e) { host_.HoverCell(e.Pixel); }

void TStagedTool::Release(const TToolEvent& e)
{
    // When NextStage returns true, Held stays set, so the release of the next click passes this
    // test too. It is cleared only once the last stage is done.
    if (!host_.Held || NextStage(e.Pixel))
        return;
    host_.Held = false;
    CommitShape({}, {}, host_.SavedShift, StepName());
    // CommitShape collects from these points, so they may be cleared only after it.
    stroke_.ControlPoints.Clear();
    stage_ = 0;
    host_.RememberHover(e.Pixel);
}

void TStagedTool::CollectShape(TPoint, TPoint, TListPoint& points, TListByte& coverage) const
{
    const bool smooth = host_.Deep() && Box().ToolSettings().AntiAlias;
    CollectControlShape(points, coverage, smooth || Box().ToolSettings().LineWidth != 1.0, smooth);
}

// ---- Rectangle shapes ----

bool TRectShapeTool::SmoothEllipse() const { return mode_ == tmEllipse && host_.Deep() && Box().ToolSettings().AntiAlias; }

void TRectShapeTool::Choose()
{
    shown_ = false;
    // Pre-made circle shapes are looked up only for the two ellipse modes, so the file is read
    // just for them.
    if ((mode_ == tmEllipse || mode_ == tmFilledEllipse) && !host_.CircleShapeFile.isEmpty())
        ReadShapeFile(host_.CircleShapeFile);
}

void TRectShapeTool::Press(const TToolEvent& e)
{
    const TPoint p = e.Pixel;
    host_.Held = true;
    start_ = p;
    // The smooth outline ellipse is previewed cell by cell as a stroke; the other shapes use the
    // band. The band starts as a single pixel, so the preview appears before the mouse moves.
    if (!SmoothEllipse()) {
        band_ = RubberBandOf(p, p, false, Box().ImageRect);
        ShapePreview(band_);
    }
    BeginShape(p);
}

void TRectShapeTool::Move(const TToolEvent& e)
{
    const TPoint p = e.Pixel;
    if (SmoothEllipse()) {
        PreviewShape(start_, (e.Shift & ssShift) ? SquareEndPoint(start_, p) : p);
    } else {
        // Shift is read from each event, not from the press, so the square can be switched on and
        // off during a drag.
        band_ = RubberBandOf(start_, p, e.Shift & ssShift, Box().ImageRect);
        ShapePreview(band_);
    }
}

void TRectShapeTool::Hover(const TToolEvent& e) { host_.HoverCell(e.Pixel); }

void TRectShapeTool::Release(const TToolEvent& e)
{
    if (!host_.Held)
        return;
    const TPoint p = e.Pixel;
    host_.Held = false;
    if (SmoothEllipse()) {
        CommitShape(start_, (e.Shift & ssShift) ? SquareEndPoint(start_, p) : p, host_.SavedShift,
                    QStringLiteral("Line"));
    } else {
        // The band is worked out again from the release pixel, since the mouse may have moved
        // after the last Move.
        const TRect band = RubberBandOf(start_, p, e.Shift & ssShift, Box().ImageRect);
        band_ = {0, 0, 0, 0};
        shown_ = false;
        Commit(band, !(host_.SavedShift & ssRight));
    }
    host_.RememberHover(p);
}

// The shape as its commit will leave the image, over the view.
void TRectShapeTool::Preview(QImage& view) const
{
    if (shown_)
        Box().DrawShapePreview(view, shape_, shapeMask_);
}

bool TRectShapeTool::ShapeShown(const TBitmap*& image, const TBitmap*& mask) const
{
    // Both pointers are set even when the result is false; their contents count only when it is
    // true.
    image = &shape_;
    mask = &shapeMask_;
    return shown_;
}

void TRectShapeTool::CollectShape(TPoint start, TPoint end, TListPoint& points, TListByte& coverage) const
{
    // Only the anti-aliased outline ellipse is a stroke, always thick.
    const TPixelCanvas& box = Box();
    CollectThickEllipsePoints(start, end, box.ImageRect, points, coverage, box.ToolSettings().LineWidth, host_.Deep() && box.ToolSettings().AntiAlias,
                              false);
}

void TRectShapeTool::Commit(TRect rect, bool leftButton)
{
    TPixelCanvas& box = Box();
    TBitmap* image = box.CurrentImage();
    if (!image)
        return;
    // An empty side is widened to one pixel: left 5 and right 5 become 5 and 6.
    if (rect.Right == rect.Left)
        rect.Right = rect.Left + 1;
    if (rect.Bottom == rect.Top)
        rect.Bottom = rect.Top + 1;
    const TRect clip = ClipRectToBounds(rect, {0, 0, image->Width(), image->Height()});
    if (clip.Right <= clip.Left || clip.Bottom <= clip.Top)
        return;
    const TButtonAlphas c = box.ButtonColorsAlpha(leftButton ? ssLeft : ssRight);
    // The clip's bottom edge is outside it.
    const TRect rows{clip.Left, clip.Top, clip.Right, clip.Bottom - 1};
    // Drawing goes straight into the image, so offset and phase are zero. ShapePreview's small
    // buffer has the clip's corner as both: with the clip's left at 20, position plus phase is 20
    // + 0 here and 0 + 20 there, which keeps patterns aligned.
    box.Road().Edit(QStringLiteral("Draw"), [&] { DrawShape(rect, clip, *image, host_.TargetMask(), {0, 0}, c, 0, 0); }, true, &rows);
    box.Selection().InkMask.reset();
}

bool TRectShapeTool::ShapePreview(TRect rect)
{
    TPixelCanvas& box = Box();
    const TBitmap* image = box.CurrentImage();
    if (!image)
        return false;
    if (rect.Right == rect.Left)
        rect.Right = rect.Left + 1;
    if (rect.Bottom == rect.Top)
        rect.Bottom = rect.Top + 1;
    const TRect clip = ClipRectToBounds(rect, {0, 0, image->Width(), image->Height()});
    // Reset before the clip test, so a band that leaves the image also takes the earlier preview
    // away.
    shown_ = false;
    if (clip.Right <= clip.Left || clip.Bottom <= clip.Top)
        return false;
    // The preview buffers take the image's format, so the same painting paths run.
    TBitmap& target = box.Selection().SelectionImage;
    target.SetPixelFormat(image->PixelFormat());
    if (image->PaletteSize() > 0)
        target.SetColorTable(image->ColorTable());
    target.SetSize(clip.Right - clip.Left, clip.Bottom - clip.Top);
    box.Selection().SelectionMask.SetPixelFormat(pf1bit);
    box.Selection().SelectionMask.SetSize(target.Width(), target.Height());
    // The buffers are reused from one move to the next, so what the last shape left is wiped
    // first.
    for (TBitmap* b : {&target, &box.Selection().SelectionMask})
        for (int y = 0; y < b->Height(); ++y)
            std::fill_n(b->ScanLine(y), b->RowBytes(), uint8_t(0));
    const TButtonAlphas c = box.ButtonColorsAlpha((host_.SavedShift & ssLeft) ? ssLeft : ssRight);
    DrawShape(rect, clip, target, &box.Selection().SelectionMask, {clip.Left, clip.Top}, c, clip.Left, clip.Top);
    // What the commit will leave, for the view and the live preview: the shape drawn into a
    // copy of the image as the commit draws it (the same coverage again).
    shape_.Assign(*image);
    if (host_.TargetMask())
        shapeMask_.Assign(*host_.TargetMask());
    else
        shapeMask_.SetSize(0, 0);
    // The copy is taken afresh for each preview because the previous shape is still drawn in it.
    // Without a target mask the mask copy is emptied and none is passed on.
    DrawShape(rect, clip, shape_, host_.TargetMask() ? &shapeMask_ : nullptr, {0, 0}, c, 0, 0);
    box.Selection().SourceRect = clip;
    shown_ = true;
    box.Repaint();
    return true;
}

std::unique_ptr<TCanvasTool> MakeLineTool(TCanvasTools& host, TToolMode mode)
{
    return std::make_unique<TLineTool>(host, mode);
}

std::unique_ptr<TCanvasTool> MakeCurveTool(TCanvasTools& host, TToolMode mode)
{
    return std::make_unique<TCurveTool>(host, mode);
}

std::unique_ptr<TCanvasTool> MakeArcTool(TCanvasTools& host, TToolMode mode)
{
    return std::make_unique<TArcTool>(host, mode);
}

// One class serves all the rectangle shapes; the mode given here picks the shape in DrawShape.
std::unique_ptr<TCanvasTool> MakeRectShapeTool(TCanvasTools& host, TToolMode mode)
{
    return std::make_unique<TRectShapeTool>(host, mode);
}

} // namespace glint
