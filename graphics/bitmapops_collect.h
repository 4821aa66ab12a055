#pragma once
// Pixel collectors of the drawing tools: a stroke is first turned into a list of the pixels it
// covers (and, where edges are graded, a parallel list of coverage bytes 0..255); the canvas then
// paints those pixels its own way. Clip rectangles are half-open.
//
// Collectors that skip pixels the list already holds look them up in a position index, not by
// scanning the list, so a stroke costs time in proportion to its pixel count.
#include "foundation/valuelists.h"
#include "foundation/geometrytypes.h"
#include <cstdint>
#include <functional>
#include <memory>

namespace glint {

class TBitmap;

// Uniform random integer in 0..n-1 (n >= 1).
using TRandomInt = std::function<int32_t(int32_t n)>;

// Every point of the integer line from start to end, both ends included, walked from the end
// with the smaller major coordinate; no clipping, duplicates possible.
void BresenhamPoints(TPoint start, TPoint end, TListPoint& points);
// The points of the same line that lie inside clip and are not in the list yet.
void CollectLinePoints(TPoint start, TPoint end, const TRect& clip, TListPoint& points);
// Random points of the disc of the given radius around centre. Without a random source a
// randomly seeded one is used.
void CollectSprayPoints(TPoint centre, int32_t radius, const TRect& clip, TListPoint& points,
                        const TRandomInt& random = {});
// The pixels that the brush (offsets from its centre) covers along the line.
void CollectBrushLinePoints(const TListPoint& brush, TPoint start, TPoint end, const TRect& clip,
                            TListPoint& points);
// As the brush line with an s x s weight square (weight 0 = outside the brush); a pixel keeps the
// highest weight it is given.
void CollectSoftBrushLinePoints(const TListByte& brush, TPoint start, TPoint end, const TRect& clip,
                                TListPoint& points, TListByte& weights);
// The pixels of the cubic Bezier curve of the first four control points (three: the third
// counts twice; one or two: a line), bottom row first, then the fourth control point. The work
// image is accepted for callers that keep one; the curve is flattened without it.
void CollectBezierPoints(const TListPoint& control, const TRect& clip, TListPoint& points,
                         TBitmap* work = nullptr);
// Replaces the list by the pixels of the circular arc from the first to the third point through
// the second (a line when no such circle exists).
void CollectArcPoints(const TListPoint& three, const TRect& clip, TListPoint& points);
// A new empty 8-bit bitmap with the grey palette (entry i = (i, i, i)).
std::unique_ptr<TBitmap> NewGrayBitmap8();

// Anti-aliased strokes.

// The edge profile: 255 from 3 up, 0 below 0, a sine-squared ramp between.
uint8_t EdgeCoverage(double c);
// Widens a width of 1 or less by 0.1 and derives the half width and the reach of the profile.
void AdjustLineWidth(double& width, double& half, double& reach);

// Each fills both lists (cleared first) with the stroke's pixels and coverages. With hard edges
// (antiAliased false) coverages below 80 are dropped and the rest become 255.
void CollectThickLinePoints(TPoint start, TPoint end, const TRect& clip, TListPoint& points,
                            TListByte& coverage, double width, bool antiAliased);
void CollectThickCurvePoints(const TListPoint& control, const TRect& clip, TListPoint& points,
                             TListByte& coverage, double width, bool antiAliased);
void CollectThickArcPoints(const TListPoint& three, const TRect& clip, TListPoint& points,
                           TListByte& coverage, double width, bool antiAliased);
// The ellipse inscribed in the box of the two corners; filled covers the inside fully.
void CollectThickEllipsePoints(TPoint corner1, TPoint corner2, const TRect& clip, TListPoint& points,
                               TListByte& coverage, double width, bool antiAliased, bool filled);

// Paints the stroke of CollectThickLinePoints into a 24-bit bitmap (others are left alone): the
// colour (pixel order: blue, green, red, alpha) and its alpha fade with the coverage.
void DrawThickLine(TBitmap& bitmap, TPoint start, TPoint end, double width, uint32_t color, bool antiAliased);

} // namespace glint
