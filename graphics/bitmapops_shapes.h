#pragma once
// Coverage images of the shape tools: a rectangle, rounded rectangle or ellipse rendered into an
// 8-bit grey image (value 0 = not covered, 255 = fully covered, the palette of NewGrayBitmap8),
// through which the canvas then blends its colour. Writes outside the image are skipped.
#include "foundation/geometrytypes.h"
#include "platform/colors.h"

namespace glint {

class TBitmap;
class TCanvas;

// Rounded rectangle with corners of AutoCornerSize; an outline of the given width, or filled.
// Hard edges write 255 where the soft value would be above 79 and 0 elsewhere in the shape.
void RenderRectShape(TBitmap& bitmap, const TRect& rect, bool softEdges, double width, bool filled);
// Ellipse inscribed in the rectangle. Hard edges write 255 where the soft value is above 9.
void RenderEllipseShape(TBitmap& bitmap, const TRect& rect, bool softEdges, bool filled, double width);
// Rectangle outline; a fractional width adds a ring of partial coverage inside with soft edges.
void RenderRectFrameCoverage(TBitmap& bitmap, const TRect& rect, bool softEdges, double width);
// min(|width|, |height|) * 2 div 3.
int AutoCornerSize(const TRect& rect);
// The surface's rounded rectangle (its pen and brush) with corners of AutoCornerSize.
void DrawAutoRoundRect(TCanvas& canvas, const TRect& rect);
// Widens a one-pixel outline of lineColor on background inward to lineWidth pixels (8-bit
// images only; other formats are left alone).
void ThickenOutlineInward(TBitmap& bitmap, int lineWidth, TColor background, TColor lineColor);

} // namespace glint
