// What the rectangle shapes put into the coverage work bitmap (InkMask): the coverage
// rasterisers for smooth or wide shapes, the platform's 1-pixel shapes and the pre-made circle
// shapes otherwise, and the 3-D frame painted straight into its target.
#include "canvas/model/canvastools.h"

#include "graphics/bitmapops_masks.h"
#include "graphics/bitmapops_shapes.h"
#include "platform/colormatch.h"
#include "platform/paintcanvas.h"

#include <cmath>

namespace glint {

namespace {

void Zero(TBitmap& b)
{
    for (int y = 0; y < b.Height(); ++y)
        std::fill_n(b.ScanLine(y), b.RowBytes(), uint8_t(0));
}

// Copies a circle record's coverage bytes into the 8-bit bitmap of its size.
void CopyRecord(const QByteArray& record, TBitmap& bitmap)
{
    const int w = bitmap.Width();
    for (int y = 0; y < bitmap.Height(); ++y)
        std::copy_n(reinterpret_cast<const uint8_t*>(record.constData()) + 4 + y * w, w, bitmap.ScanLine(y));
}

// Fills the 4-connected run of 0 bytes around (x, y) with 255.
void FillFromCentre(TBitmap& bitmap, TPoint seed)
{
    const int w = bitmap.Width(), h = bitmap.Height();
    if (bitmap.ScanLine(seed.Y)[seed.X] != 0)
        return;
    std::vector<TPoint> stack{seed};
    bitmap.ScanLine(seed.Y)[seed.X] = 255;
    while (!stack.empty()) {
        const TPoint p = stack.back();
        stack.pop_back();
        for (TPoint q : {TPoint{p.X - 1, p.Y}, TPoint{p.X + 1, p.Y}, TPoint{p.X, p.Y - 1}, TPoint{p.X, p.Y + 1}})
            if (q.X >= 0 && q.Y >= 0 && q.X < w && q.Y < h && bitmap.ScanLine(q.Y)[q.X] == 0) {
                bitmap.ScanLine(q.Y)[q.X] = 255;
                stack.push_back(q);
            }
    }
}

} // namespace

bool CircleShapeFromList(TBitmap& bitmap, bool filled)
{
    const std::vector<QByteArray>* list = CircleShapes();
    const int w = bitmap.Width(), h = bitmap.Height();
    if (!list || bitmap.PixelFormat() != pf8bit || w <= 0 || h <= 0)
        return false;
    // Records are 1 to 255 pixels a side: larger boxes have none (whole sizes are compared), and a
    // record too short for its size is passed over.
    const auto ofSize = [&](const QByteArray& r) {
        return r.size() >= 4 && uint8_t(r[0]) == w && uint8_t(r[1]) == h && r.size() >= 4 + qsizetype(w) * h;
    };
    const QByteArray* match = nullptr;
    for (const QByteArray& r : *list)
        if (ofSize(r) && (uint8_t(r[2]) == 255) == filled)
            match = &r;
    if (match) {
        CopyRecord(*match, bitmap);
        return true;
    }
    if (!filled)
        return false;
    for (const QByteArray& r : *list)
        if (ofSize(r) && uint8_t(r[3]) != 255)
            match = &r;
    if (!match)
        return false;
    CopyRecord(*match, bitmap);
    FillFromCentre(bitmap, {w / 2, h / 2});
    return true;
}

bool MakeCircleMask(TBitmap& bitmap)
{
    auto work = NewGrayBitmap8();
    work->SetSize(bitmap.Width(), bitmap.Height());
    Zero(*work);
    RenderEllipseShape(*work, {0, 0, bitmap.Width(), bitmap.Height()}, true, true, 1.0);
    bitmap.SetPixelFormat(pf32bit);
    FillBitmap32(bitmap, 0);
    InsertChannelPlane(bitmap, *work, 'A');
    return true;
}

void TRectShapeTool::DrawShape(const TRect& rect, const TRect& clip, TBitmap& target, TBitmap* targetMask,
                             TPoint offset, const TButtonAlphas& c, int phaseX, int phaseY)
{
    TPixelCanvas& box = Box();
    const int w = clip.Right - clip.Left, h = clip.Bottom - clip.Top;
    box.Selection().InkMask = NewGrayBitmap8();
    TBitmap& ink = *box.Selection().InkMask;
    ink.SetSize(w, h);
    Zero(ink);
    const TPoint at{clip.Left - offset.X, clip.Top - offset.Y};
    if (rect.Right - rect.Left == 1 && rect.Bottom - rect.Top == 1) {
        PaintSinglePixel(box, ink, target, targetMask, {at.X, at.Y, at.X, at.Y}, c.Paint, c.PaintAlpha, phaseX + phaseY);
        return;
    }
    const TToolMode mode = mode_;
    if (mode == tmButton) {
        // The 3-D frame: top and left edges in the drawing colour, bottom and right (corners
        // included) in the other; colours written as they are, without compose, locks or gradient.
        const bool deep = target.PixelFormat() == pf32bit;
        TMaskBits mask(targetMask);
        for (int y = clip.Top; y < clip.Bottom; ++y)
            for (int x = clip.Left; x < clip.Right; ++x) {
                const bool far = x == clip.Right - 1 || y == clip.Bottom - 1;
                if (!far && x != clip.Left && y != clip.Top)
                    continue;
                if (!PixelPatternAllows(box.ToolSettings().PixelPattern, x, y, x - clip.Left, y - clip.Top, 0))
                    continue;
                const TColor code = far ? c.Other : c.Paint;
                const uint8_t alpha = far ? c.OtherAlpha : c.PaintAlpha;
                TColor colour, maskBit;
                SplitSpecialColor(code, colour, maskBit);
                const int tx = x - offset.X, ty = y - offset.Y;
                if (deep)
                    SetPixel32(target, tx, ty, SplitSpecialColorAlpha(code, alpha).Pixel);
                else
                    WriteColor(target, tx, ty, colour);
                mask.Put(tx, ty, maskBit != 0);
                ink.ScanLine(y - clip.Top)[x - clip.Left] = 255;
            }
        return;
    }
    const bool deep = host_.Deep(), smooth = deep && box.ToolSettings().AntiAlias;
    const double width = box.ToolSettings().LineWidth;
    const TRect area{0, 0, w, h};
    // The ink's own surface: the coverage rasterisers fill and draw thin hard shapes with its pen
    // and brush.
    TCanvas& canvas = ink.Canvas();
    canvas.Pen.Color = clWhite;
    canvas.Brush.Color = clWhite;
    canvas.Brush.Style = (mode == tmFilledRectangle || mode == tmFilledEllipse || mode == tmFilledRoundRect) ? bsSolid : bsClear;
    switch (mode) {
    case tmRectangle:
        if (deep || width != 1.0)
            RenderRectFrameCoverage(ink, area, smooth, width);
        else
            canvas.Rectangle(area);
        break;
    case tmFilledRectangle:
        canvas.FillRect(area);
        break;
    case tmEllipse:
        if (smooth) {
            RenderEllipseShape(ink, area, smooth, false, width);
        } else {
            if (!CircleShapeFromList(ink, false))
                canvas.Ellipse(area);
            ThickenOutlineInward(ink, int(std::nearbyint(width)), clBlack, clWhite);
        }
        break;
    case tmFilledEllipse:
        if (deep && (box.ToolSettings().AntiAlias || width != 1.0))
            RenderEllipseShape(ink, area, smooth, true, width);
        else if (!CircleShapeFromList(ink, true))
            canvas.Ellipse(area);
        break;
    case tmRoundRect:
        if (deep || width != 1.0)
            RenderRectShape(ink, area, smooth, width, false);
        else
            DrawAutoRoundRect(canvas, area);
        break;
    case tmFilledRoundRect:
        if (smooth)
            RenderRectShape(ink, area, smooth, width, true);
        else
            DrawAutoRoundRect(canvas, area);
        break;
    default:
        return;
    }
    PaintCoverageBitmap(box, ink, target, targetMask, at.X, at.Y, {0, 0, w - 1, h - 1}, c.Paint, c.Other, c.PaintAlpha,
                            c.OtherAlpha, phaseX, phaseY);
}

} // namespace glint
