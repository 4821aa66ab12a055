// Freehand strokes: the Pencil, the Paint Brush (a footprint, or the soft brush with coverage on
// 32-bit images), the Airbrush and the Color Replacer / Eraser. A stroke gathers its pixels while
// the mouse moves, each pixel once, and writes them at the release as one undo step.
#include "canvas/icotools.h"

#include "graphics/agrutil.h"
#include "platform/ColorMatch.h"

namespace glint {

namespace {

// A footprint in BrushShape takes precedence: the soft brush is used just when that list is empty,
// SoftBrush holds points and the caller says the image has 32 bits.
bool SoftBrushIn(const TibDrawBox& box, bool deep) { return deep && box.BrushShape.Count() == 0 && box.SoftBrush.Count() > 0; }

// Takes the outermost edge on each side, so both rectangles must treat their right and bottom
// edges alike. {2, 2, 5, 5} with {4, 1, 9, 3} gives {2, 1, 9, 5}.
TRect Union(const TRect& a, const TRect& b)
{
    return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right), std::max(a.Bottom, b.Bottom)};
}

} // namespace

// Collects the latest piece of the stroke and hands it to PreviewBatch, which adds it to the
// stroke. Control point 0 is where the stroke began, 1 and 2 are the ends of the newest segment.
// With fewer than three points there is no segment yet and nothing happens.
void TCanvasTools::StrokePreview()
{
    const TListPoint& cp = Box.ControlPoints;
    if (cp.Count() < 3)
        return;
    const TRect clip = Box.ImageRect;
    TListPoint batch;
    TListByte coverage;
    switch (Box.Mode) {
    // For the airbrush, point 1 is the centre of the spray and the X of point 2 is a plain number
    // handed to the collector, not a position.
    case tmAirbrush:
        CollectSprayPoints(cp.GetItem(1), cp.GetItem(2).X, clip, batch, Random);
        break;
    case tmBrush:
        if (SoftBrushIn(Box, Deep()))
            CollectSoftBrushLinePoints(Box.SoftBrush, cp.GetItem(1), cp.GetItem(2), clip, batch, coverage);
        else
            CollectBrushLinePoints(Box.BrushShape, cp.GetItem(1), cp.GetItem(2), clip, batch);
        break;
    default:
        CollectLinePoints(cp.GetItem(1), cp.GetItem(2), clip, batch);
        break;
    }
    // Coverage stays empty except for the soft brush, the one collector here that fills it.
    PreviewBatch(batch, coverage, Box.Mode == tmAirbrush);
}

// Filters the batch in place, prepares the cell colours, then merges the batch into
// Box.StrokePixels, from which CommitStroke later paints. The pattern must be applied before the
// merge, or pixels it excludes would enter the stroke and its bounds.
void TCanvasTools::PreviewBatch(TListPoint& points, TListByte& coverage, bool spray)
{
    // The pattern is measured from where the stroke began, as the commit measures it, so the
    // preview shows exactly the pixels the stroke will paint.
    FilterByPixelPattern(Box.PixelPattern, points, &coverage, Box.ControlPoints.GetItem(0), 0);
    if (spray) {
        // Each batch: with Shift the gradient follows the sprayed area, else the whole image.
        TRect rect = WholeImage();
        // The box grows batch by batch, so it follows the area sprayed so far, as CommitStroke
        // measures it over the whole stroke. sprayBoxed_ tells whether sprayBox_ already holds a
        // batch; without it the first union would take in a stale or empty rectangle. A batch left
        // empty by the pattern does not change the box.
        if (SavedShift & ssShift) {
            if (points.Count() > 0) {
                sprayBox_ = sprayBoxed_ ? Union(sprayBox_, PointsBounds(points)) : PointsBounds(points);
                sprayBoxed_ = true;
            }
            rect = sprayBox_;
        }
        // The spray prepares its cells for each batch because its rectangle may have grown. Other
        // strokes use the whole image throughout, so strokeGradient_ lets them do it once.
        PrepareCells(true, rect);
    } else if (!strokeGradient_) {
        PrepareCells(true, WholeImage());
        strokeGradient_ = true;
    }
    TListPoint shown;
    TListByte shownCoverage;
    const bool showing = bool(OnShowCells);
    // The merge runs even when nobody listens for cells, since the commit needs the pixels; only
    // the lists for display are left out.
    MergeFootprint(Box.StrokePixels, Box.StrokeCoverage, strokeSet_, points, coverage, showing ? &shown : nullptr,
                   showing ? &shownCoverage : nullptr);
    ShowCells(shown, &shownCoverage);
}

// Turns the gathered pixels into one edit. Colours come from SavedShift, the state kept for the
// stroke, and not from the keys held at the release. An empty stroke makes no edit, yet the stroke
// and control points are cleared in either case, so the next stroke starts empty.
void TCanvasTools::CommitStroke()
{
    const TListPoint& cp = Box.ControlPoints;
    if (Box.StrokePixels.Count() > 0 && cp.Count() > 0 && Box.CurrentImage()) {
        const TButtonAlphas c = Box.ButtonColorsAlpha(SavedShift);
        const TPoint origin = cp.GetItem(0);
        TRect gradient = WholeImage();
        if (Box.Mode == tmAirbrush && (SavedShift & ssShift))
            gradient = PointsBounds(Box.StrokePixels);
        const TRect area = PointsBounds(Box.StrokePixels);
        Box.Edit(Box.Mode == tmAirbrush ? QStringLiteral("Spray") : QStringLiteral("Pen"), [&] {
            // Both corners of this rectangle are the pixel where the stroke began, so the pattern
            // is measured from there, as in the preview.
            PaintStrokePixels(Box, *Box.CurrentImage(), TargetMask(), {origin.X, origin.Y, origin.X, origin.Y}, gradient,
                                  c.Paint, c.Other, c.PaintAlpha, c.OtherAlpha, 0);
        }, true, &area);
    }
    // This must follow the edit: the painter is given Box, not a list, and finds the stroke's
    // pixels there.
    ClearStroke();
    Box.ControlPoints.Clear();
}

void TCanvasTools::CommitSpray() { CommitStroke(); }

// ---- Color Replacer and Eraser ----

bool TCanvasTools::ReplaceShows(TPoint p, bool orOther) const
{
    // With Shift every pixel counts as a match, whatever its colour. ReplaceHover sets the same
    // bit for the eraser, which therefore needs no test of its own.
    if (SavedShift & ssShift)
        return true;
    const TBitmap& image = *Box.CurrentImage();
    const TButtonAlphas c = Box.ButtonColorsAlpha(SavedShift);
    if (image.PixelFormat() == pf32bit) {
        // Alpha alone decides between two transparent values: a pixel 0x00FFFFFF matches a paint
        // value 0x00000000 although the words differ. With orOther, a pixel that already has the
        // other colour is accepted too; PaintReplace turns that off.
        const uint32_t pixel = GetPixel32(image, p.X, p.Y);
        const uint32_t paint = SplitSpecialColorAlpha(c.Paint, c.PaintAlpha).Pixel;
        // A transparent drawing colour stands for every transparent pixel.
        return pixel == paint || ((paint >> 24) == 0 && (pixel >> 24) == 0) ||
               (orOther && pixel == SplitSpecialColorAlpha(c.Other, c.OtherAlpha).Pixel);
    }
    // Below 32 bits the comparison needs the mask as well as the colour, so without a mask nothing
    // matches unless Shift is held.
    if (!Box.Mask())
        return false;
    const TColor code = MaskedColorAt(image, *Box.Mask(), p.X, p.Y);
    return code == c.Paint || (orOther && code == c.Other);
}

// Stores every pixel the footprint passes over, matching or not, and applies the colour test just
// to what it shows. PaintReplace repeats the test on the image at the commit.
void TCanvasTools::ReplacePreview()
{
    const TListPoint& cp = Box.ControlPoints;
    if (cp.Count() < 3 || !Box.CurrentImage())
        return;
    TListPoint batch;
    CollectBrushLinePoints(Box.BrushShape, cp.GetItem(1), cp.GetItem(2), Box.ImageRect, batch);
    FilterByPixelPattern(Box.PixelPattern, batch, nullptr, cp.GetItem(0), 0);
    TListPoint shown;
    MergeFootprint(Box.StrokePixels, Box.StrokeCoverage, strokeSet_, batch, {}, &shown, nullptr);
    // Leaving before the merge would lose the pixels for CommitReplace when no listener is set.
    if (!OnShowCells)
        return;
    const TButtonAlphas c = Box.ButtonColorsAlpha(SavedShift);
    const uint32_t value = Deep() ? SplitSpecialColorAlpha(c.Other, c.OtherAlpha).Pixel : c.Other;
    std::vector<TPreviewCell> cells;
    for (int32_t i = 0; i < shown.Count(); ++i)
        if (ReplaceShows(shown.GetItem(i)))
            cells.push_back({shown.GetItem(i), value});
    ShowCellValues(cells);
}

// Runs inside the edit of CommitReplace, which has checked that there is an image. It still needs
// control point 0 as the pattern's origin, so the points may be cleared only afterwards.
void TCanvasTools::PaintReplace()
{
    TBitmap& image = *Box.CurrentImage();
    TMaskBits mask(TargetMask());
    const bool deep = image.PixelFormat() == pf32bit;
    const TButtonAlphas c = Box.ButtonColorsAlpha(SavedShift);
    const uint32_t other32 = SplitSpecialColorAlpha(c.Other, c.OtherAlpha).Pixel;
    TColor otherColour, otherMask;
    SplitSpecialColor(c.Other, otherColour, otherMask);
    const bool all = SavedShift & ssShift;
    const TPoint origin = Box.ControlPoints.Count() > 0 ? Box.ControlPoints.GetItem(0) : TPoint{0, 0};
    for (int32_t i = 0; i < Box.StrokePixels.Count(); ++i) {
        const TPoint p = Box.StrokePixels.GetItem(i);
        if (p.X < 0 || p.Y < 0 || p.X >= image.Width() || p.Y >= image.Height())
            continue;
        // Shift skips both tests; ReplacePreview already applied the pattern when it gathered the
        // pixels.
        if (!all && (!PixelPatternAllows(Box.PixelPattern, p.X, p.Y, p.X - origin.X, p.Y - origin.Y, 0) ||
                     !ReplaceShows(p, false)))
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

// Same order as CommitStroke: bounds first, then the edit, and the clearing last because
// PaintReplace reads both the stroke and the control points.
void TCanvasTools::CommitReplace()
{
    if (Box.StrokePixels.Count() > 0 && Box.CurrentImage()) {
        const TRect area = PointsBounds(Box.StrokePixels);
        Box.Edit(QStringLiteral("Color replace"), [&] { PaintReplace(); }, true, &area);
    }
    ClearStroke();
    Box.ControlPoints.Clear();
}

// ---- Hover footprints ----

void TCanvasTools::BrushHover(TPoint pixel)
{
    TListPoint footprint;
    TListByte coverage;
    if (SoftBrushIn(Box, Deep()))
        CollectSoftBrushLinePoints(Box.SoftBrush, pixel, pixel, Box.ImageRect, footprint, coverage);
    else
        CollectBrushLinePoints(Box.BrushShape, pixel, pixel, Box.ImageRect, footprint);
    // The pattern starts at the hovered pixel, as it would if the stroke began there.
    FilterByPixelPattern(Box.PixelPattern, footprint, &coverage, pixel, 0);
    // The same footprint is already on show, so redrawing is spared. Hover footprints are stored
    // without coverage, which is why a stroke that has some does not count as equal.
    if (footprint.IsEqual(Box.StrokePixels) && Box.StrokeCoverage.Count() == 0)
        return;
    // SetStroke comes last, so that StrokePixels still describes the earlier footprint while the
    // cells are being restored.
    RestoreCells(footprint);
    PrepareCells(true, WholeImage());
    ShowCells(footprint, &coverage);
    SetStroke(footprint, {});
}

// Copies the live Shift key into SavedShift, because ReplaceShows and ButtonColorsAlpha look
// there. The eraser behaves as if Shift were down. A change repaints the view, since other pixels
// may now match.
void TCanvasTools::ReplaceHover(TPoint pixel, TShiftState live)
{
    const bool shift = Box.Mode == tmEraser || (live & ssShift);
    const TShiftState saved = shift ? SavedShift | ssShift : SavedShift & ~TShiftState(ssShift);
    if (saved != SavedShift) {
        SavedShift = saved;
        Box.Repaint();
    }
    TListPoint footprint;
    CollectBrushLinePoints(Box.BrushShape, pixel, pixel, Box.ImageRect, footprint);
    FilterByPixelPattern(Box.PixelPattern, footprint, nullptr, pixel, 0);
    RestoreCells(footprint);
    if (OnShowCells && Box.CurrentImage()) {
        const TButtonAlphas c = Box.ButtonColorsAlpha(SavedShift);
        const uint32_t value = Deep() ? SplitSpecialColorAlpha(c.Other, c.OtherAlpha).Pixel : c.Other;
        std::vector<TPreviewCell> cells;
        for (int32_t i = 0; i < footprint.Count(); ++i)
            if (ReplaceShows(footprint.GetItem(i)))
                cells.push_back({footprint.GetItem(i), value});
        ShowCellValues(cells);
    }
    SetStroke(footprint, {});
}

} // namespace glint
