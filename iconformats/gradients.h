#pragma once
// Gradient fills: a list of colour stops with a kind, a response curve, an angle and a movable
// centre, prepared for one rectangle into a colour table and geometry, then sampled per pixel.
// Also the stop interpolation of the colorize routine and the angle routines of the angle pickers.
#include "foundation/valuelists.h"
#include "foundation/geometrytypes.h"
#include "platform/colors.h"
#include "platform/streams.h"
#include <QString>
#include <cstdint>

namespace glint {

class TBitmap;

class TGradient {
public:
    enum Kind : int32_t { gkLinear = 1, gkRadial = 2, gkSquare = 3, gkConical = 4 };
    enum Curve : int32_t { gcSquare = 1, gcSquareRoot = 2, gcFourthRoot = 3 };

    // Two stops, black at 0 and white at 255; table size 256; everything else 0.
    TGradient();
    TGradient(const TGradient&) = delete;
    TGradient& operator=(const TGradient&) = delete;

    // ---- Prepared state (valid after Prepare) ----
    TListLongint Table;
    double Extent = 0;
    double Direction = 0; // radians
    TPoint2d Centre{0, 0};
    TPoint2d AxisPoint1{0, 0};
    TPoint2d AxisPoint2{0, 0};

    // ---- Definition ----
    QString Name;
    TRect Rect{0, 0, 0, 0};
    TListLongint Colors;    // red in byte 0, byte 3 the stop's alpha
    TListLongint Positions; // ascending, normally 0..255
    int32_t Angle = 0;      // hundredths of a degree
    TPoint CenterOffset{0, 0}; // thousandths of the rectangle's width and height
    int32_t GradientKind = 0;
    int32_t TableSize = 256;
    int32_t CurveKind = 0;

    // Copies every field of the stream form through a memory stream, then prepares.
    void AssignGradient(const TGradient& source);
    // Record length (bytes that follow it), version 0, then the fields.
    void SaveToStream(TStream& stream) const;
    // Reads the fields and moves to the end of the record: later additions are skipped. A
    // record longer than the stream raises EReadError.
    void LoadFromStream(TStream& stream);

    void Prepare();
    // Red in byte 0, byte 3 from the stops.
    TColor ColorAt(int x, int y) const;
    void PaintBitmap(TBitmap& bitmap) const;
    // 32-bit bitmaps only; alpha from byte 3 of the colours.
    void PaintBitmap32(TBitmap& bitmap) const;
    // Bitmaps of 8 bits or fewer with a palette: each table entry becomes its nearest palette colour.
    void MatchPalette(const TBitmap& bitmap);
    void Reverse();
    void RotateBy(double degrees);
    void MoveCenterBy(int dx, int dy);

    static constexpr int32_t MaxCenterOffset = 2000;

private:
    double RawValue(int x, int y) const;
};

// Colour at the fraction x (0..1) of a stop list; byte 3 of the result is 0.
TColor GradientColorAt(const TListLongint& colors, const TListLongint& positions, double x);

// atan2(dy, dx) with exact axis values: pi/2 for (0, dy >= 0), -pi/2 for (0, dy < 0), 0 for
// (dx > 0, 0) and -pi for (dx < 0, 0).
double AngleOfVector(double dx, double dy);
double AngleOfPoint(int dx, int dy);

} // namespace glint
