// Freehand strokes: the Pencil, the Paint Brush (a footprint, or the soft brush with coverage on
// 32-bit images), the Airbrush and the Color Replacer / Eraser. A stroke gathers its pixels while
// the mouse moves, each pixel once, and writes them at the release as one undo step.
#include "canvas/model/canvastools.h"

#include "graphics/bitmapops.h"
#include "platform/colormatch.h"

namespace glint {

namespace {

constexpr TPoint NoPoint{-1000, -1000};

bool SoftBrushIn(const TPixelCanvas& box, bool deep) { return deep && box.ToolSettings().BrushShape.Count() == 0 && box.ToolSettings().SoftBrush.Count() > 0; }

TRect Union(const TRect& a, const TRect& b)
{
    return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right), std::max(a.Bottom, b.Bottom)};
}

// The tools that paint the stroke's pixels in the drawing colour: each move adds a batch, shown
// at once; the release paints them all.
class TPaintStrokeTool : public TStrokeTool {
public:
    using TStrokeTool::TStrokeTool;
    void Release(const TToolEvent& e) override
    {
        if (!host_.Held)
            return;
        host_.Held = false;
        Commit();
        host_.RememberHover(e.Pixel);
    }

protected:
    bool spray_ = false;
    void Start(TPoint pixel, bool keepPositions)
    {
        StartStroke(pixel, keepPositions);
        strokeGradient_ = false;
        sprayBoxed_ = false;
    }
    // The batch from the previous control point to the current one.
    virtual void CollectBatch(TListPoint& points, TListByte& coverage) const = 0;
    void PreviewStep()
    {
        if (stroke_.ControlPoints.Count() < 3)
            return;
        EmptyKeepingRoom(batch_);
        EmptyKeepingRoom(batchCoverage_);
        CollectBatch(batch_, batchCoverage_);
        ShowBatch(batch_, batchCoverage_);
    }

private:
    // Each move's batch, kept between moves.
    TListPoint batch_;
    TListByte batchCoverage_;
    // The pixels each batch adds or raises, for the window.
    TListPoint shown_;
    TListByte shownCoverage_;
    bool strokeGradient_ = false; // the stroke's gradient is set up
    bool sprayBoxed_ = false;     // the spray gradient's box holds an earlier batch
    TRect sprayBox_{0, 0, 0, 0};

    void ShowBatch(TListPoint& points, TListByte& coverage)
    {
        TPixelCanvas& box = Box();
        // The pattern is measured from where the stroke began, as the commit measures it, so the
        // preview shows exactly the pixels the stroke will paint.
        FilterByPixelPattern(box.ToolSettings().PixelPattern, points, &coverage, stroke_.ControlPoints.GetItem(0), 0);
        if (spray_) {
            // Each batch: with Shift the gradient follows the sprayed area, else the whole image.
            TRect rect = host_.WholeImage();
            if (host_.SavedShift & ssShift) {
                if (points.Count() > 0) {
                    sprayBox_ = sprayBoxed_ ? Union(sprayBox_, PointsBounds(points)) : PointsBounds(points);
                    sprayBoxed_ = true;
                }
                rect = sprayBox_;
            }
            host_.PrepareCells(true, rect);
        } else if (!strokeGradient_) {
            host_.PrepareCells(true, host_.WholeImage());
            strokeGradient_ = true;
        }
        EmptyKeepingRoom(shown_);
        EmptyKeepingRoom(shownCoverage_);
        const bool showing = bool(host_.OnShowCells);
        stroke_.Merge(points, coverage, showing ? &shown_ : nullptr, showing ? &shownCoverage_ : nullptr);
        host_.ShowCells(shown_, &shownCoverage_);
    }

    void Commit()
    {
        TPixelCanvas& box = Box();
        const TListPoint& cp = stroke_.ControlPoints;
        if (stroke_.Pixels.Count() > 0 && cp.Count() > 0 && box.CurrentImage()) {
            const TButtonAlphas c = box.ButtonColorsAlpha(host_.SavedShift);
            const TPoint origin = cp.GetItem(0);
            const TRect area = PointsBounds(stroke_.Pixels);
            const TRect gradient = spray_ && (host_.SavedShift & ssShift) ? area : host_.WholeImage();
            const auto paint = [&] {
                PaintStrokePixels(box, stroke_.Pixels, stroke_.Coverage, *box.CurrentImage(), host_.TargetMask(),
                                  {origin.X, origin.Y, origin.X, origin.Y}, gradient, c.Paint, c.Other, c.PaintAlpha,
                                  c.OtherAlpha, 0);
            };
            // One reference fits in the function object itself: no allocation per stroke.
            box.Road().Edit(spray_ ? QStringLiteral("Spray") : QStringLiteral("Pen"), [&paint] { paint(); }, true, &area);
        }
        stroke_.Clear(box);
        EmptyKeepingRoom(stroke_.ControlPoints);
    }
};

// Pencil and Paint Brush.
class TFreehandTool : public TPaintStrokeTool {
public:
    using TPaintStrokeTool::TPaintStrokeTool;
    void Press(const TToolEvent& e) override
    {
        host_.Held = true;
        // The soft brush merges coverage, which needs the pixels' positions.
        Start(e.Pixel, mode_ == tmBrush && SoftBrushIn(Box(), host_.Deep()));
        PreviewStep();
    }
    void Move(const TToolEvent& e) override
    {
        ShiftControlPoints(e.Pixel);
        PreviewStep();
    }
    void Hover(const TToolEvent& e) override
    {
        if (mode_ == tmBrush)
            BrushHover(e.Pixel);
        else
            host_.HoverCell(e.Pixel);
    }
    void Cancel() override
    {
        if (mode_ == tmBrush && !host_.Held)
            BrushHover(NoPoint);
        else
            TPaintStrokeTool::Cancel();
    }

protected:
    void CollectBatch(TListPoint& batch, TListByte& coverage) const override
    {
        const TPixelCanvas& box = Box();
        const TListPoint& cp = stroke_.ControlPoints;
        if (mode_ != tmBrush)
            CollectLinePoints(cp.GetItem(1), cp.GetItem(2), box.ImageRect, batch);
        else if (SoftBrushIn(box, host_.Deep()))
            CollectSoftBrushLinePoints(box.ToolSettings().SoftBrush, cp.GetItem(1), cp.GetItem(2), box.ImageRect, batch, coverage);
        else
            CollectBrushLinePoints(box.ToolSettings().BrushShape, cp.GetItem(1), cp.GetItem(2), box.ImageRect, batch);
    }

private:
    // The brush's footprint under the mouse, shown while no button is held.
    void BrushHover(TPoint pixel)
    {
        const TPixelCanvas& box = Box();
        TListPoint footprint;
        TListByte coverage;
        if (SoftBrushIn(box, host_.Deep()))
            CollectSoftBrushLinePoints(box.ToolSettings().SoftBrush, pixel, pixel, box.ImageRect, footprint, coverage);
        else
            CollectBrushLinePoints(box.ToolSettings().BrushShape, pixel, pixel, box.ImageRect, footprint);
        FilterByPixelPattern(box.ToolSettings().PixelPattern, footprint, &coverage, pixel, 0);
        if (footprint.IsEqual(stroke_.Pixels) && stroke_.Coverage.Count() == 0)
            return;
        RestoreCells(footprint);
        host_.PrepareCells(true, host_.WholeImage());
        host_.ShowCells(footprint, &coverage);
        stroke_.Set(box, footprint, {});
    }
};

class TAirbrushTool : public TPaintStrokeTool {
public:
    TAirbrushTool(TCanvasTools& host, TToolMode mode) : TPaintStrokeTool(host, mode) { spray_ = true; }
    void Press(const TToolEvent& e) override
    {
        host_.Held = true;
        Start(e.Pixel, false);
        // The third control point keeps the radius.
        stroke_.ControlPoints.SetItem(2, TPoint{SprayRadius(Box().ToolSettings().SpraySize), e.Pixel.Y});
        PreviewStep();
    }
    void Move(const TToolEvent& e) override
    {
        stroke_.ControlPoints.SetItem(1, e.Pixel);
        PreviewStep();
    }

protected:
    void CollectBatch(TListPoint& batch, TListByte&) const override
    {
        const TListPoint& cp = stroke_.ControlPoints;
        CollectSprayPoints(cp.GetItem(1), cp.GetItem(2).X, Box().ImageRect, batch, host_.Random);
    }
};

// Color Replacer and Eraser (Shift always set): the pixels of the drawing colour (with Shift,
// every pixel) under the brush become the other colour.
class TReplaceTool : public TStrokeTool {
public:
    using TStrokeTool::TStrokeTool;
    void Press(const TToolEvent& e) override
    {
        host_.Held = true;
        StartStroke(e.Pixel, false);
        PreviewStep();
    }
    void Move(const TToolEvent& e) override
    {
        ShiftControlPoints(e.Pixel);
        PreviewStep();
    }
    void Hover(const TToolEvent& e) override { ReplaceHover(e.Pixel, e.Shift); }
    void Release(const TToolEvent& e) override
    {
        if (!host_.Held)
            return;
        host_.Held = false;
        Commit();
        host_.RememberHover(e.Pixel);
    }
    void Cancel() override
    {
        if (!host_.Held)
            ReplaceHover(NoPoint, host_.SavedShift);
        else
            TStrokeTool::Cancel();
    }

private:
    // Whether a pixel takes the other colour (orOther: or shows it already).
    bool Shows(TPoint p, bool orOther = true) const
    {
        if (host_.SavedShift & ssShift)
            return true;
        const TPixelCanvas& box = Box();
        const TBitmap& image = *box.CurrentImage();
        const TButtonAlphas c = box.ButtonColorsAlpha(host_.SavedShift);
        if (image.PixelFormat() == pf32bit) {
            const uint32_t pixel = GetPixel32(image, p.X, p.Y);
            const uint32_t paint = SplitSpecialColorAlpha(c.Paint, c.PaintAlpha).Pixel;
            // A transparent drawing colour stands for every transparent pixel.
            return pixel == paint || ((paint >> 24) == 0 && (pixel >> 24) == 0) ||
                   (orOther && pixel == SplitSpecialColorAlpha(c.Other, c.OtherAlpha).Pixel);
        }
        if (!box.Mask())
            return false;
        const TColor code = MaskedColorAt(image, *box.Mask(), p.X, p.Y);
        return code == c.Paint || (orOther && code == c.Other);
    }

    // The cells of points that take the other colour are shown in it.
    void ShowReplaced(const TListPoint& points)
    {
        const TButtonAlphas c = Box().ButtonColorsAlpha(host_.SavedShift);
        const uint32_t value = host_.Deep() ? SplitSpecialColorAlpha(c.Other, c.OtherAlpha).Pixel : c.Other;
        std::vector<TPreviewCell> cells;
        for (int32_t i = 0; i < points.Count(); ++i)
            if (Shows(points.GetItem(i)))
                cells.push_back({points.GetItem(i), value});
        host_.ShowCellValues(cells);
    }

    void PreviewStep()
    {
        const TPixelCanvas& box = Box();
        const TListPoint& cp = stroke_.ControlPoints;
        if (cp.Count() < 3 || !box.CurrentImage())
            return;
        TListPoint batch;
        CollectBrushLinePoints(box.ToolSettings().BrushShape, cp.GetItem(1), cp.GetItem(2), box.ImageRect, batch);
        FilterByPixelPattern(box.ToolSettings().PixelPattern, batch, nullptr, cp.GetItem(0), 0);
        TListPoint shown;
        stroke_.Merge(batch, {}, &shown, nullptr);
        if (host_.OnShowCells)
            ShowReplaced(shown);
    }

    void Paint()
    {
        TPixelCanvas& box = Box();
        TBitmap& image = *box.CurrentImage();
        TMaskBits mask(host_.TargetMask());
        const bool deep = image.PixelFormat() == pf32bit;
        const TButtonAlphas c = box.ButtonColorsAlpha(host_.SavedShift);
        const uint32_t other32 = SplitSpecialColorAlpha(c.Other, c.OtherAlpha).Pixel;
        TColor otherColour, otherMask;
        SplitSpecialColor(c.Other, otherColour, otherMask);
        const bool all = host_.SavedShift & ssShift;
        const TListPoint& cp = stroke_.ControlPoints;
        const TPoint origin = cp.Count() > 0 ? cp.GetItem(0) : TPoint{0, 0};
        for (int32_t i = 0; i < stroke_.Pixels.Count(); ++i) {
            const TPoint p = stroke_.Pixels.GetItem(i);
            if (p.X < 0 || p.Y < 0 || p.X >= image.Width() || p.Y >= image.Height())
                continue;
            if (!all && (!PixelPatternAllows(box.ToolSettings().PixelPattern, p.X, p.Y, p.X - origin.X, p.Y - origin.Y, 0) ||
                         !Shows(p, false)))
                continue;
            if (deep) {
                SetPixel32(image, p.X, p.Y, other32);
                mask.Put(p.X, p.Y, other32 == 0);
            } else {
                WriteColor(image, p.X, p.Y, otherColour);
                mask.Put(p.X, p.Y, otherMask != 0);
            }
        }
    }

    void Commit()
    {
        TPixelCanvas& box = Box();
        if (stroke_.Pixels.Count() > 0 && box.CurrentImage()) {
            const TRect area = PointsBounds(stroke_.Pixels);
            box.Road().Edit(QStringLiteral("Color replace"), [&] { Paint(); }, true, &area);
        }
        stroke_.Clear(box);
        stroke_.ControlPoints.Clear();
    }

    // The brush's footprint under the mouse; Shift held (or the Eraser) shows every pixel.
    void ReplaceHover(TPoint pixel, TShiftState live)
    {
        TPixelCanvas& box = Box();
        const bool shift = mode_ == tmEraser || (live & ssShift);
        const TShiftState saved = shift ? host_.SavedShift | ssShift : host_.SavedShift & ~TShiftState(ssShift);
        if (saved != host_.SavedShift) {
            host_.SavedShift = saved;
            box.Repaint();
        }
        TListPoint footprint;
        CollectBrushLinePoints(box.ToolSettings().BrushShape, pixel, pixel, box.ImageRect, footprint);
        FilterByPixelPattern(box.ToolSettings().PixelPattern, footprint, nullptr, pixel, 0);
        RestoreCells(footprint);
        if (host_.OnShowCells && box.CurrentImage())
            ShowReplaced(footprint);
        stroke_.Set(box, footprint, {});
    }
};

} // namespace

std::unique_ptr<TCanvasTool> MakeReplaceTool(TCanvasTools& host, TToolMode mode)
{
    return std::make_unique<TReplaceTool>(host, mode);
}

std::unique_ptr<TCanvasTool> MakeAirbrushTool(TCanvasTools& host, TToolMode mode)
{
    return std::make_unique<TAirbrushTool>(host, mode);
}

std::unique_ptr<TCanvasTool> MakeFreehandTool(TCanvasTools& host, TToolMode mode)
{
    return std::make_unique<TFreehandTool>(host, mode);
}

} // namespace glint
