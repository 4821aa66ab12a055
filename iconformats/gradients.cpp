/*
 * Turns a list of colour stops into a lookup table and maps a pixel to a table entry by its
 * distance or angle from a movable centre. Prepare must run again after the definition changes: it
 * fills the table, centre, axis points and extent, from which RawValue gives a fraction of 0 to 1.
 * ColorAt bends that fraction by the response curve and looks it up, and both paint methods go
 * through ColorAt. Loading, reversing, rotating and moving the centre change just the definition.
 * MatchPalette changes just the prepared table, so it belongs between Prepare and painting.
 */
#include "iconformats/gradients.h"
#include "foundation/binarystreams.h"
#include "platform/arith.h"
#include "platform/colormatch.h"
#include "platform/exception.h"
#include "platform/bitmap.h"
#include <algorithm>
#include <cmath>
#include <numbers>

namespace glint {

namespace {

constexpr double Pi = std::numbers::pi;
// A stored table larger than this is a damaged record, not a gradient.
constexpr int32_t MaxStoredTableSize = 65536;

double DistanceFromLine(double x, double y, const TPoint2d& p1, const TPoint2d& p2) {
    // Also takes two equal points, for which the general formula below would divide by zero.
    if (p1.X == p2.X) return std::fabs(x - p1.X);
    if (p1.Y == p2.Y) return std::fabs(y - p1.Y);
    // The line as Ax + By + C = 0. Through (0, 0) and (3, 4) that is A = -4, B = 3, C = 0, so the
    // point (5, 0) lies |-20| / 5 = 4 away.
    const double A = p1.Y - p2.Y, B = p2.X - p1.X, C = p1.X * p2.Y - p2.X * p1.Y;
    return std::fabs(A * x + B * y + C) / std::sqrt(A * A + B * B);
}

int ByteOf(uint32_t v, int i) { return int((v >> (8 * i)) & 0xFF); }

// lower + round((upper - lower) x t) for the first `bytes` bytes, each limited to 0..255, with t
// the position of f between the stops at `from` and `to`. Multiplying before dividing keeps exact
// halves exact, so that they round to even; a pair at one position gives the upper stop.
uint32_t Interpolate(uint32_t lower, uint32_t upper, double f, int32_t from, int32_t to, int bytes) {
    const double span = double(to) - from;
    uint32_t out = 0;
    for (int i = 0; i < bytes; ++i) {
        const int lo = ByteOf(lower, i), hi = ByteOf(upper, i);
        const double step = span == 0 ? hi - lo : (hi - lo) * (f - from) / span;
        // An f outside the two stops extrapolates, so the sum can leave the byte's range before
        // the limit is applied.
        out |= uint32_t(std::clamp<int64_t>(lo + Round64(step), 0, 255)) << (8 * i);
    }
    return out;
}

double Wrap(double a, double low) {
    for (int i = 0; i < 2; ++i) {
        if (a < low) a += 2 * Pi;
        else if (a >= low + 2 * Pi) a -= 2 * Pi;
    }
    return a;
}

} // namespace

TGradient::TGradient() {
    Colors.Add(0x000000);
    Colors.Add(0xFFFFFF);
    Positions.Add(0);
    Positions.Add(255);
}

void TGradient::SaveToStream(TStream& stream) const {
    const int64_t start = stream.Position();
    // Placeholder for the length, filled in once the end is known; the stream must therefore allow
    // moving back.
    stream.WriteU32LE(0);
    stream.WriteU8(0);
    WriteCompactString(stream, Name);
    for (int32_t v : {Rect.Left, Rect.Top, Rect.Right, Rect.Bottom, CenterOffset.X, CenterOffset.Y})
        stream.WriteI32LE(v);
    Colors.SaveToStream(stream);
    Positions.SaveToStream(stream);
    for (int32_t v : {CurveKind, Angle, GradientKind, TableSize}) stream.WriteI32LE(v);
    const int64_t end = stream.Position();
    stream.SetPosition(start);
    // The length leaves out its own four bytes: a record from 100 to 180 stores 76.
    stream.WriteU32LE(uint32_t(end - start - 4));
    // Back to the end, so that whatever is written next follows the record.
    stream.SetPosition(end);
}

void TGradient::LoadFromStream(TStream& stream) {
    const uint32_t length = stream.ReadU32LE();
    const int64_t start = stream.Position();
    // Compared in 64 bits, so a huge stored length cannot wrap round and pass.
    if (int64_t(length) > stream.Size() - start) throw EReadError(QStringLiteral("Invalid stream format"));
    stream.ReadU8(); // version
    Name = ReadCompactString(stream);
    int32_t* fields[] = {&Rect.Left, &Rect.Top, &Rect.Right, &Rect.Bottom, &CenterOffset.X, &CenterOffset.Y};
    for (int32_t* f : fields) *f = stream.ReadI32LE();
    Colors.LoadFromStream(stream);
    Positions.LoadFromStream(stream);
    int32_t* tail[] = {&CurveKind, &Angle, &GradientKind, &TableSize};
    for (int32_t* f : tail) *f = stream.ReadI32LE();
    // Fields that run past the stated length are refused too. The members already hold the values
    // read when this throws. A table size below 2 passes here and is raised by Prepare.
    if (TableSize > MaxStoredTableSize || stream.Position() > start + length)
        throw EReadError(QStringLiteral("Invalid stream format"));
    stream.SetPosition(start + length);
}

// The source is written out completely before anything here is overwritten. The stored form's
// limit on the table size applies to the copy as well, so a larger table raises EReadError.
void TGradient::AssignGradient(const TGradient& source) {
    TMemoryStream stream;
    source.SaveToStream(stream);
    stream.SetPosition(0);
    LoadFromStream(stream);
    Prepare();
}

void TGradient::Prepare() {
    const double left = Rect.Left, top = Rect.Top, right = Rect.Right, bottom = Rect.Bottom;
    // The middle of the rectangle plus the offset's share of its width. For 0 to 200 and an offset
    // of 250 this is (200 + 100) / 2 = 150, which is 50 right of the middle.
    Centre.X = (left + right + (right - left) * CenterOffset.X * 2 / 1000) / 2;
    Centre.Y = (top + bottom + (bottom - top) * CenterOffset.Y * 2 / 1000) / 2;

    // Two entries at least, as the step between entries divides by TableSize - 1.
    if (TableSize < 2) TableSize = 2;
    Table.SetCount(TableSize);
    // Lists of unequal length are used as far as both reach.
    const int stops = std::min(Colors.Count(), Positions.Count());
    if (stops == 0) {
        Table.Fill(0);
    } else {
        const int32_t p0 = Positions.GetItem(0), pl = Positions.GetItem(stops - 1);
        for (int32_t e = 0; e < TableSize; ++e) {
            if (stops == 1) {
                Table.SetItem(e, Colors.GetItem(0));
                continue;
            }
            // Counted from 0, not from the first position.
            const double f = (double(pl) - p0) / (TableSize - 1) * e;
            // The first pair enclosing f wins, so at a shared position the earlier pair gives
            // exactly its upper stop. When no pair encloses f, the first pair stays in use.
            int g = 1;
            for (int i = 1; i < stops; ++i)
                if (Positions.GetItem(i - 1) <= f && f <= Positions.GetItem(i)) {
                    g = i;
                    break;
                }
            Table.SetItem(e, int32_t(Interpolate(uint32_t(Colors.GetItem(g - 1)), uint32_t(Colors.GetItem(g)), f,
                                                 Positions.GetItem(g - 1), Positions.GetItem(g), 4)));
        }
    }

    // Corrects by one turn and keeps the result in the definition: -4500 becomes 31500 and 40500
    // becomes 4500.
    if (Angle < 0) Angle += 36000;
    else if (Angle > 35999) Angle -= 36000;
    // Direction lies a quarter turn behind Angle, in radians: an Angle of 9000 gives 0, a
    // horizontal axis, and 0 gives a vertical one.
    Direction = (Angle - 9000) * 0.01 * Pi / 180;
    auto axis = [&](double dir) {
        return TPoint2d{Centre.X + Round(1024 * std::cos(dir)), Centre.Y + Round(1024 * std::sin(dir))};
    };
    // Largest distance of the border points from a line, starting from 1. Along each edge the
    // distance from a line is convex, so the corners hold the largest.
    auto borderExtent = [&](auto distance) {
        double e = 1;
        for (const double x : {double(Rect.Left), double(Rect.Right)})
            for (const double y : {double(Rect.Top), double(Rect.Bottom)}) e = std::max(e, distance(x, y));
        return e;
    };

    switch (GradientKind) {
    case gkLinear:
        // The right-angled cases measure straight along x or y and leave AxisPoint1 unset.
        // RawValue has to make the same choice of branch, or it would read a stale point.
        if (Angle == 0 || Angle == 18000) {
            Extent = std::max(std::fabs(Centre.X - Rect.Right), std::fabs(Centre.X - Rect.Left));
        } else if (Angle == 9000 || Angle == 27000) {
            Extent = std::max(std::fabs(Centre.Y - Rect.Bottom), std::fabs(Centre.Y - Rect.Top));
        } else {
            AxisPoint1 = axis(Direction);
            Extent = borderExtent([&](double x, double y) { return DistanceFromLine(x, y, Centre, AxisPoint1); });
        }
        break;
    case gkRadial: {
        Extent = 0;
        for (const auto& [x, y] : {std::pair{Rect.Left, Rect.Top}, {Rect.Right, Rect.Top}, {Rect.Right, Rect.Bottom},
                                   {Rect.Left, Rect.Bottom}})
            Extent = std::max(Extent, std::hypot(x - Centre.X, y - Centre.Y));
        break;
    }
    case gkSquare:
        AxisPoint1 = axis(Direction);
        // The second axis stands at right angles to the first; the larger of the two distances is
        // what gives square contours.
        AxisPoint2 = axis(Direction + Pi / 2);
        Extent = borderExtent([&](double x, double y) {
            return std::max(DistanceFromLine(x, y, Centre, AxisPoint1), DistanceFromLine(x, y, Centre, AxisPoint2));
        });
        break;
    case gkConical:
        // The conical value is an angle folded at half a turn, so pi is its largest.
        Extent = Pi;
        break;
    default:
        break;
    }
    // RawValue divides by Extent, which an empty rectangle could otherwise leave at 0.
    if (Extent < 1) Extent = 1;
}

double TGradient::RawValue(int x, int y) const {
    switch (GradientKind) {
    case gkLinear: {
        double d;
        if (Angle == 0 || Angle == 18000) d = std::fabs(x - Centre.X);
        else if (Angle == 9000 || Angle == 27000) d = std::fabs(y - Centre.Y);
        else d = DistanceFromLine(x, y, Centre, AxisPoint1);
        return std::clamp(d / Extent, 0.0, 1.0);
    }
    case gkRadial: {
        const double d = std::hypot(x - Centre.X, y - Centre.Y);
        if (d < 1) return 0;
        // The last pixel before the extent and everything beyond it count as 1: with an extent of
        // 100, a distance of 99.5 gives 1 and 50 gives 0.5.
        return Extent - d >= 1 ? d / Extent : 1;
    }
    case gkSquare: {
        // The angle from the first axis tells which quarter the pixel lies in. In the quarters
        // along that axis the distance is taken from the second axis, otherwise from the first, so
        // the larger distance is used. With Direction 0, a pixel at (10, 3) from the centre gives
        // 10.
        const double a = Wrap(AngleOfVector(x - Centre.X, y - Centre.Y) - Direction, -Pi / 4);
        const bool across = (a >= -Pi / 4 && a <= Pi / 4) || (a >= 3 * Pi / 4 && a <= 5 * Pi / 4);
        const double d = DistanceFromLine(x, y, Centre, across ? AxisPoint2 : AxisPoint1);
        return std::clamp(d / Extent, 0.0, 1.0);
    }
    case gkConical: {
        // Direction plus a quarter turn is Angle again, so the ray at Angle gives 0 and the
        // opposite ray gives 1, rising equally on both sides. At Angle 0, straight up and straight
        // down both give 0.5.
        const double a = Wrap(AngleOfVector(x - Centre.X, y - Centre.Y) - Direction - Pi / 2, -Pi);
        return std::fabs(a) / Extent;
    }
    default:
        return 0;
    }
}

TColor TGradient::ColorAt(int x, int y) const {
    if (Table.Count() == 0) return 0;
    double h = RawValue(x, y);
    // The curves leave 0 and 1 in place. With 256 entries a fraction of 0.5 reaches entry 128
    // unbent, 64 squared, 181 by the square root and 215 by the fourth root.
    switch (CurveKind) {
    case gcSquare: h = h * h; break;
    case gcSquareRoot: h = std::sqrt(h); break;
    case gcFourthRoot: h = std::sqrt(std::sqrt(h)); break;
    default: break;
    }
    // Scaled by the size, not the last index, so a fraction of 1 gives 256 for 256 entries and is
    // limited to 255.
    const int index = std::clamp(Round(h * TableSize), 0, Table.Count() - 1);
    return TColor(Table.GetItem(index));
}

void TGradient::PaintBitmap(TBitmap& bitmap) const {
    const int w = bitmap.Width(), h = bitmap.Height();
    if (bitmap.PixelFormat() == pf24bit) {
        for (int y = 0; y < h; ++y) {
            uint8_t* row = bitmap.ScanLine(y);
            for (int x = 0; x < w; ++x) PutStored(row, x, pf24bit, SwapRB(ColorAt(x, y)));
        }
        return;
    }
    TColorWriter writer(bitmap);
    // The stops' alpha in byte 3 is masked off before the colour is converted to the bitmap's
    // format.
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            PutStored(bitmap.ScanLine(y), x, bitmap.PixelFormat(), writer.StoredFromColor(ColorAt(x, y) & 0xFFFFFF));
}

void TGradient::PaintBitmap32(TBitmap& bitmap) const {
    if (bitmap.PixelFormat() != pf32bit) return;
    for (int y = 0; y < bitmap.Height(); ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x) {
            const uint32_t c = ColorAt(x, y);
            PutStored(row, x, pf32bit, SwapRB(c) | (c & 0xFF000000u));
        }
    }
}

// Table colours have red in byte 0 and the bitmap's palette has blue there, hence the swap both
// before the search and after it. Prepare rebuilds the table and so undoes the matching.
void TGradient::MatchPalette(const TBitmap& bitmap) {
    if (!IsPaletteFormat(bitmap.PixelFormat()) || bitmap.PaletteSize() == 0) return;
    const auto table = bitmap.ColorTable();
    for (int32_t i = 0; i < Table.Count(); ++i) {
        const int n = NearestColorIndex(table, SwapRB(uint32_t(Table.GetItem(i))));
        Table.SetItem(i, int32_t(SwapRB(table[size_t(n)])));
    }
}

void TGradient::Reverse() {
    if (Positions.Count() == 0) return;
    // Taken before the lists are turned round, since it is the mirror point: 0, 100, 255 becomes
    // 255, 100, 0 and then 0, 155, 255.
    const int32_t last = Positions.GetItem(Positions.Count() - 1);
    Colors.Reverse();
    Positions.Reverse();
    for (int32_t i = 0; i < Positions.Count(); ++i)
        Positions.SetItem(i, int32_t(std::clamp<int64_t>(int64_t(last) - Positions.GetItem(i), INT32_MIN, INT32_MAX)));
}

// Turns the centre offset about the rectangle's middle along with the angle: 90 degrees takes an
// offset of (100, 0) to (0, 100) and adds 9000 to Angle. Angle is brought back within a turn by
// Prepare, not here.
void TGradient::RotateBy(double degrees) {
    const int32_t d = Round(degrees * 100);
    const double r = std::hypot(double(CenterOffset.X), double(CenterOffset.Y));
    const double a = Wrap(AngleOfVector(CenterOffset.X, CenterOffset.Y) + d * Pi / 18000, -Pi / 4);
    CenterOffset = TPoint{Round(r * std::cos(a)), Round(r * std::sin(a))};
    Angle = int32_t(std::clamp<int64_t>(int64_t(Angle) + d, INT32_MIN, INT32_MAX));
}

void TGradient::MoveCenterBy(int dx, int dy) {
    // The sum is formed in 64 bits and then limited to two widths or heights from the middle: 1900
    // moved by 300 stops at 2000.
    auto limit = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, -MaxCenterOffset, MaxCenterOffset)); };
    CenterOffset.X = limit(int64_t(CenterOffset.X) + dx);
    CenterOffset.Y = limit(int64_t(CenterOffset.Y) + dy);
}

TColor GradientColorAt(const TListLongint& colors, const TListLongint& positions, double x) {
    const int n = std::min(colors.Count(), positions.Count());
    if (n == 0) return 0;
    const int32_t first = positions.GetItem(0), last = positions.GetItem(n - 1);
    // The fraction becomes a whole position before the stops are searched: for 0 to 255 and x =
    // 0.5, 127.5 rounds to 128.
    const int64_t a = Round64((double(last) - first) * x);
    if (a <= first) return TColor(colors.GetItem(0));
    if (a >= last) return TColor(colors.GetItem(n - 1));
    for (int g = 1; g < n; ++g) {
        const int32_t lo = positions.GetItem(g - 1), hi = positions.GetItem(g);
        if (lo == a) return TColor(colors.GetItem(g - 1));
        if (lo <= a && a < hi)
            return Interpolate(uint32_t(colors.GetItem(g - 1)), uint32_t(colors.GetItem(g)), double(a), lo, hi, 3);
    }
    // Reached only when the positions do not ascend.
    return TColor(colors.GetItem(n - 1));
}

double AngleOfVector(double dx, double dy) {
    if (dx == 0) return dy >= 0 ? Pi / 2 : -Pi / 2;
    // atan2 alone would give +pi for a vector pointing left with dy = 0.
    if (dy == 0) return dx > 0 ? 0 : -Pi;
    return std::atan2(dy, dx);
}

double AngleOfPoint(int dx, int dy) { return AngleOfVector(dx, dy); }

} // namespace glint
