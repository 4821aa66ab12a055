#pragma once
// Integer rectangles and points. Right and Bottom are exclusive where containment is tested;
// QRect's right() and bottom() are inclusive, so Qt rectangles are converted explicitly.
#include "foundation/geometrytypes.h"
#include <QPoint>
#include <QRect>

namespace glint {

TRect MakeRect(int left, int top, int right, int bottom);
TPoint MakePoint(int x, int y);
bool PointInRect(const TPoint& p, const TRect& r);
bool PtInRectXY(int x, int y, const TRect& r);
void InflateRectBy(TRect& r, int dx, int dy);
void OffsetRectBy(TRect& r, int dx, int dy);
TRect NormalizeRect(const TRect& r);
TRect ToInclusiveRect(const TRect& r);
void ExtendRectToPoint(const TPoint& p, TRect& r);
TRect UnionRects(const TRect& a, const TRect& b);
int RectWidth(const TRect& r);
int RectHeight(const TRect& r);
TRect CenterRectInRect(const TRect& outer, const TRect& inner);
TRect CenterSizeInRect(const TRect& outer, int w, int h);
// The largest rectangle of aspect a:b centred in the box.
TRect FitAspectRect(const TRect& box, int a, int b);
void ClipRectTo(const TRect& bounds, TRect& r);
TRect ClipRectToBounds(const TRect& r, const TRect& bounds);
bool RectsTouch(const TRect& a, const TRect& b);
int PointDistance(const TPoint& p, const TPoint& q);
TPoint SquareEndPoint(const TPoint& start, const TPoint& end);

// Qt meets: QRect(x, y, w, h) covers Left..Right-1.
inline QRect ToQRect(const TRect& r) { return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top); }
inline TRect FromQRect(const QRect& r)
{
    return TRect{r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
}
inline QPoint ToQPoint(const TPoint& p) { return QPoint(p.X, p.Y); }
inline TPoint FromQPoint(const QPoint& p) { return TPoint{p.x(), p.y()}; }

} // namespace glint
