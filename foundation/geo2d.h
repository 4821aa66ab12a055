#pragma once
// Plane geometry in doubles for the shape rasterisers and the colour wheel: lines, segment and
// outline distances, arcs through three points. y grows downwards, as on screen.
#include "foundation/geometrytypes.h"

namespace glint {

// A·x + B·y + C = 0 through both points; true when they coincide (A = B = 0).
bool LineThroughPoints(double& A, double& B, double& C, const TPoint2d& p1, const TPoint2d& p2);
// Distance from p to the segment s1-s2 whose line is A, B, C.
double DistanceToSegment(double A, double B, double C, const TPoint2d& s1, const TPoint2d& s2,
                         const TPoint2d& p);
// Smallest distance to the segments 0-1 ... (n-2)-(n-1); one point: the distance to it.
// No points (n <= 0): infinity, which is never near anything.
double DistanceToPolyline(const TPoint2d& p, const TPoint2d* points, int n);
// Distance to the closed outline, negative inside (even-odd rule). One point: the distance to
// it; no points: infinity.
double DistanceToPolygon(const TPoint2d& p, const TPoint2d* points, int n);
// The arc from p1 to p3 through p2: 0 with centre, radius, start angle and signed sweep set;
// 1 (nothing set) when two points coincide or the three lie on a line, nearly collinear
// included, where the circle would be huge.
int ArcFromThreePoints(double& cx, double& cy, double& radius, const TPoint2d& p1, const TPoint2d& p2,
                       const TPoint2d& p3, double& startAngle, double& sweep);
// atan2(dy, dx) with exact values on the axes: -π for (negative, 0), π/2 for (0, 0).
double VectorAngle(int dx, int dy);
// The segment parallel to p1-p2 at distance d, to the left of the direction p1 -> p2 on screen.
void ParallelSegment(const TPoint2d& p1, const TPoint2d& p2, TPoint2d& q1, double d, TPoint2d& q2);

} // namespace glint
