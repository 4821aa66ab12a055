/*
 * Draws shapes, lines, bitmap copies and text straight into the stored pixels of a TBitmap. A
 * shape is reduced to horizontal spans, which TInk clips and writes in a colour already converted
 * to the bitmap's format; PaintShape splits the rows of rectangles and ellipses between pen and
 * brush, and curves and polylines end in LineTo. Copies sample or average source pixels and
 * convert them to the target's format. Text is rendered by QPainter into a coverage mask and then
 * mixed in. LineTo and TextOut move PenPos, while Polyline and Polygon put it back.
 */
#include "platform/paintcanvas.h"
#include "platform/qtfont.h"
#include "platform/colormatch.h"
#include "platform/exception.h"
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>

namespace glint {

TCanvas& TBitmap::Canvas() {
    // Made at the first call and kept, so pen, brush, font and pen position set on it last from
    // one call to the next.
    if (!canvas_) canvas_ = std::make_shared<TCanvas>(*this);
    return *canvas_;
}

void TBrush::SetPattern(const TBitmap& pattern) {
    if (pattern.Empty()) {
        ClearPattern();
        return;
    }
    // The colours are copied out, so the pattern bitmap may change or go away afterwards without
    // changing the brush.
    patternW_ = pattern.Width();
    patternH_ = pattern.Height();
    pattern_.resize(size_t(patternW_) * size_t(patternH_));
    for (int y = 0; y < patternH_; ++y)
        for (int x = 0; x < patternW_; ++x) pattern_[size_t(y) * patternW_ + x] = ReadColor(pattern, x, y);
}

void TBrush::ClearPattern() {
    patternW_ = patternH_ = 0;
    pattern_.clear();
}

TColor TBrush::PatternColor(int x, int y) const {
    if (!HasPattern()) return Color;
    // The remainder of a negative number is negative in C++, so it is moved back into the tile: x
    // = -1 with a width of 8 gives -1, then 7, the last column.
    int px = x % patternW_, py = y % patternH_;
    if (px < 0) px += patternW_;
    if (py < 0) py += patternH_;
    return pattern_[size_t(py) * patternW_ + px];
}

namespace {

// What a pen or a brush paints: one stored value, or a pattern of stored values.
class TInk {
public:
    // The colour is turned into a stored value once, here, so that filling needs no conversion per
    // pixel. The ink keeps a reference to the bitmap and its format, so it must not outlive the
    // bitmap or be used after the format or the palette changed.
    TInk(TBitmap& bitmap, TColor color) : bitmap_(bitmap), format_(bitmap.PixelFormat()) {
        TColorWriter writer(bitmap, TMonoRule::ExactOnly);
        solid_ = writer.StoredFromColor(color);
    }
    TInk(TBitmap& bitmap, const TBrush& brush) : bitmap_(bitmap), format_(bitmap.PixelFormat()) {
        TColorWriter writer(bitmap, TMonoRule::ExactOnly);
        if (brush.HasPattern()) {
            pw_ = brush.PatternWidth();
            ph_ = brush.PatternHeight();
            // The whole tile is converted in advance, row by row, so Span only has to look values
            // up.
            pattern_.resize(size_t(pw_) * ph_);
            for (int y = 0; y < ph_; ++y)
                for (int x = 0; x < pw_; ++x)
                    pattern_[size_t(y) * pw_ + x] = writer.StoredFromColor(brush.PatternColor(x, y));
        } else {
            solid_ = writer.StoredFromColor(brush.Color);
        }
    }

    // Pixels x0..x1 - 1 of row y, clipped to the image.
    void Span(int y, int x0, int x1) {
        // The clipping here is what the callers rely on: they may pass rows and columns far
        // outside the image, and an empty or reversed range paints nothing. x1 is exclusive.
        if (y < 0 || y >= bitmap_.Height()) return;
        x0 = std::max(x0, 0);
        x1 = std::min(x1, bitmap_.Width());
        if (x0 >= x1) return;
        uint8_t* row = bitmap_.ScanLine(y);
        if (pw_ == 0 && (format_ == pf32bit || format_ == pfDevice)) {
            // Whole rows of one value: the row and list backgrounds are most of what is filled.
            std::fill_n(reinterpret_cast<uint32_t*>(row) + x0, x1 - x0, solid_);
        } else if (pw_ == 0 && format_ == pf24bit) {
            // Three bytes per pixel, the lowest byte of the stored value first.
            const uint8_t b0 = uint8_t(solid_), b1 = uint8_t(solid_ >> 8), b2 = uint8_t(solid_ >> 16);
            for (uint8_t *p = row + 3 * x0, *end = row + 3 * x1; p != end; p += 3) {
                p[0] = b0;
                p[1] = b1;
                p[2] = b2;
            }
        } else if (pw_ == 0) {
            for (int x = x0; x < x1; ++x) PutStored(row, x, format_, solid_);
        } else {
            // The tile is anchored at the bitmap's corner, not at the shape's, so the patterns of
            // neighbouring shapes join. y and x are already clipped to 0 or more, so the plain
            // remainder is a valid index.
            const uint32_t* prow = pattern_.data() + size_t(y % ph_) * pw_;
            for (int x = x0; x < x1; ++x) PutStored(row, x, format_, prow[x % pw_]);
        }
    }
    void Put(int x, int y) { Span(y, x, x + 1); }

private:
    TBitmap& bitmap_;
    TPixelFormat format_;
    uint32_t solid_ = 0;
    int pw_ = 0, ph_ = 0;
    std::vector<uint32_t> pattern_;
};

// Span of row y of a shape: pixels xl..xr inclusive; false when the row is empty.
using TRowSpan = std::function<bool(int y, int& xl, int& xr)>;

int64_t FloorDiv(int64_t a, int64_t b) {
    // Division in C++ rounds towards zero; one is taken off when there is a remainder and the
    // signs differ. -7 / 2 gives -3 and is corrected to -4, while 7 / 2 stays 3.
    const int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

uint64_t ISqrt(uint64_t v) {
    // The floating-point root may be off by rounding, so the two loops step it down or up until r
    // * r <= v < (r + 1) * (r + 1). EllipseRow passes at most the square of a width below 2^31, so
    // these products do not overflow.
    uint64_t r = uint64_t(std::sqrt(static_cast<long double>(v)));
    while (r > 0 && r * r > v) --r;
    while ((r + 1) * (r + 1) <= v) ++r;
    return r;
}

// Row y of the ellipse inscribed in [l, r) x [t, b): the pixels whose centres satisfy
// (dx / W)^2 + (dy / H)^2 <= 1 with dx, dy the doubled distances from the box centre.
bool EllipseRow(int64_t l, int64_t t, int64_t r, int64_t b, int64_t y, int& xl, int& xr) {
    const int64_t w = r - l, h = b - t;
    if (w <= 0 || h <= 0 || y < t || y >= b) return false;
    // Distances are doubled to keep pixel centres whole. In a box of 5 x 5 at 0, row 0 has dy = 1
    // - 5 = -4, so m = floor(sqrt(25 - 16)) = 3; the parity must be even, so m becomes 2 and the
    // row covers pixels 1 to 3.
    const int64_t dy = 2 * y + 1 - (t + b);
    using U128 = unsigned __int128;
    int64_t m;
    // Below 2^31 each square stays under 2^62 and their product under 2^124, which fits 128 bits.
    // Larger boxes take the floating-point branch, where a rounding error is possible.
    if (w < (int64_t(1) << 31) && h < (int64_t(1) << 31)) {
        // Exact: m = floor(sqrt(W^2 (H^2 - dy^2) / H^2)).
        const U128 q = U128(uint64_t(w) * uint64_t(w)) * U128(uint64_t(h) * uint64_t(h) - uint64_t(dy * dy));
        m = int64_t(ISqrt(uint64_t(q / U128(uint64_t(h) * uint64_t(h)))));
    } else {
        const long double v = static_cast<long double>(dy) / h;
        m = int64_t(std::floor(w * std::sqrt(std::max<long double>(0, 1 - v * v))));
    }
    // dx = 2x + 1 - (l + r) has the parity of l + r + 1.
    const int64_t parity = (l + r + 1) & 1;
    // m has to be a distance that a pixel centre can have, so it drops to the next one of the
    // right parity. It may reach -1: in the top row of an ellipse 2 wide and 10 high m is 0, no
    // centre lies inside and the row is empty.
    if ((m & 1) != parity) --m;
    if (m < 0) return false;
    // The parity step made this sum even, so the division is exact for negative coordinates too.
    // The left end is the mirror image of the right one, which keeps the row symmetric.
    const int64_t right = (m + l + r - 1) / 2;
    const int64_t left = l + r - 1 - right;
    if (right < left) return false;
    xl = int(left);
    xr = int(right);
    return true;
}

bool RoundRectRow(int64_t l, int64_t t, int64_t r, int64_t b, int64_t cw, int64_t ch, int64_t y, int& xl, int& xr) {
    if (r <= l || b <= t || y < t || y >= b) return false;
    const int64_t ym = std::min(y, t + b - 1 - y); // the mirror row in the top half
    int64_t left = l;
    // Only rows whose centre lies above the corner ellipse's middle are rounded; the others keep
    // the full width. With l = t = 0 and corners of 6 x 6 these are rows 0 to 2, and row 0 starts
    // at x = 1, the ellipse's first pixel there.
    if (cw > 0 && ch > 0 && 2 * ym + 1 < 2 * t + ch) {
        int el = 0, er = 0;
        // Pixels left of the corner ellipse's centre column belong to the corner.
        const int64_t firstMiddle = FloorDiv(2 * l + cw, 2); // first x with x + 0.5 >= l + cw / 2
        // A very flat or narrow corner may have no pixel in this row. The straight part of the
        // edge still has, so the row then starts where the corner ends.
        if (EllipseRow(l, t, l + cw, t + ch, ym, el, er)) left = std::min<int64_t>(el, firstMiddle);
        else left = firstMiddle;
    }
    const int64_t right = l + r - 1 - left;
    if (right < left) return false;
    xl = int(left);
    xr = int(right);
    return true;
}

// Closed-form Bresenham: the pixels of the line from (x0, y0) towards (x1, y1) without the end,
// restricted to those whose major coordinate lies in [lo, hi).
template <typename Plot>
void LinePixels(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int64_t lo, int64_t hi, Plot plot) {
    const int64_t adx = std::llabs(x1 - x0), ady = std::llabs(y1 - y0);
    const int64_t sx = x1 >= x0 ? 1 : -1, sy = y1 >= y0 ? 1 : -1;
    const bool xMajor = adx >= ady;
    const int64_t major = xMajor ? adx : ady, minor = xMajor ? ady : adx;
    // A line from a point to itself plots nothing, and the division by major below needs it above
    // 0.
    if (major == 0) return;
    // Limiting the steps along the longer axis is what keeps a line with far-off ends cheap: the
    // loop runs only over [lo, hi), not over the whole length. Going down from 10 with lo = 0 and
    // hi = 5, the first step is 6, at coordinate 4. The other axis is left to the caller to test.
    const int64_t m0 = xMajor ? x0 : y0, ms = xMajor ? sx : sy;
    // Steps i with m0 + i * ms in [lo, hi).
    const int64_t i0 = std::max<int64_t>(0, ms > 0 ? lo - m0 : m0 - hi + 1);
    const int64_t i1 = std::min<int64_t>(major, ms > 0 ? hi - m0 : m0 - lo + 1);
    for (int64_t i = i0; i < i1; ++i) {
        // The minor step nearest to the ideal line, halves rounded towards the end.
        const int64_t j = int64_t((__int128(2) * i * minor + major) / (__int128(2) * major));
        // From (0, 0) to (4, 2) the steps i = 0, 1, 2, 3 give j = 0, 1, 1, 2, so the pixels are
        // (0, 0), (1, 1), (2, 1) and (3, 2); the end (4, 2) is left out.
        const int64_t x = xMajor ? x0 + i * sx : x0 + j * sx;
        const int64_t y = xMajor ? y0 + j * sy : y0 + i * sy;
        plot(x, y);
    }
}

// Pens wider than this draw this wide: a wider tip would cost far more than any image here
// can show.
constexpr int kMaxPenWidth = 1024;

// A round pen tip of the given width (the inscribed ellipse of its box), as one span of x
// offsets per row offset.
struct TTipRow {
    int dy, xl, xr;
};

std::vector<TTipRow> PenTip(int width) {
    width = std::clamp(width, 1, kMaxPenWidth);
    std::vector<TTipRow> tip;
    // The tip is centred on offset 0, and an even width has its extra pixel on the right and at
    // the bottom: width 3 gives -1 to 1, width 4 gives -1 to 2.
    const int lo = -(width - 1) / 2;
    for (int y = lo; y < lo + width; ++y) {
        int xl, xr;
        if (EllipseRow(lo, lo, lo + width, lo + width, y, xl, xr)) tip.push_back({y, xl, xr});
    }
    return tip;
}

} // namespace

// ---- pixels ----

TColor TCanvas::Pixel(int x, int y) const { return ReadColor(bitmap_, x, y); }

void TCanvas::SetPixel(int x, int y, TColor color) { WriteColor(bitmap_, x, y, color, TMonoRule::Nearest); }

// ---- shapes ----

namespace {

// Swapping keeps the right and bottom edges exclusive: a rectangle given from 10 to 4 covers
// pixels 4 to 9.
void NormalizeRect(int& l, int& t, int& r, int& b) {
    if (r < l) std::swap(l, r);
    if (b < t) std::swap(t, b);
}

// A shape given by row spans: the outline ring painted with the pen (width w growing inwards),
// the rest with the brush. inner(y) is the shape shrunk by w - 1 on every side.
void PaintShape(TBitmap& bitmap, const TPen& pen, const TBrush& brush, int top, int bottom, const TRowSpan& outer,
                const TRowSpan& inner) {
    const int h = bitmap.Height();
    const bool usePen = pen.Style != psClear;
    const bool useBrush = brush.Style != bsClear;
    if (!usePen && !useBrush) return;
    // An ink is built only for the part that paints; the branches below may use penInk only when
    // usePen is set and brushInk only when useBrush is.
    std::optional<TInk> penInk, brushInk;
    if (usePen) penInk.emplace(bitmap, pen.Color);
    if (useBrush) brushInk.emplace(bitmap, brush);
    const int y0 = std::max(top, 0), y1 = std::min(bottom, h);
    for (int y = y0; y < y1; ++y) {
        int ol, orr;
        if (!outer(y, ol, orr)) continue;
        // Without a pen no ring is set aside: the brush fills the outer shape to its edge.
        if (!usePen) {
            brushInk->Span(y, ol, orr + 1);
            continue;
        }
        // Interior: pixels of the inner shape whose four neighbours are in it too.
        int il, ir, al, ar, bl, br;
        // The neighbouring rows are asked as well, so that the ring also closes at the top and
        // bottom. The spans are set only when all three calls succeed, and are read only then.
        bool interior = inner(y, il, ir) && inner(y - 1, al, ar) && inner(y + 1, bl, br);
        int fl = 0, fr = -1;
        if (interior) {
            // The left and right neighbours need one pixel less at each end of this row; the ones
            // above and below must lie in their own rows. In a 10 x 10 rectangle at 0 with a pen
            // of 3, inner is 2 to 7, so row 5 gives 3 to 6 to the brush and three pixels on each
            // side to the pen.
            fl = std::max({il + 1, al, bl});
            fr = std::min({ir - 1, ar, br});
            interior = fl <= fr;
        }
        // Rows at the top and bottom of the ring, and all rows of a shape too small for its pen,
        // belong to the pen from end to end.
        if (!interior) {
            penInk->Span(y, ol, orr + 1);
            continue;
        }
        penInk->Span(y, ol, fl);
        penInk->Span(y, fr + 1, orr + 1);
        // With a clear brush the interior keeps the pixels it had.
        if (useBrush) brushInk->Span(y, fl, fr + 1);
    }
}

} // namespace

void TCanvas::FillRect(const TRect& rect) {
    int l = rect.Left, t = rect.Top, r = rect.Right, b = rect.Bottom;
    NormalizeRect(l, t, r, b);
    if (Brush.Style == bsClear) return;
    TInk ink(bitmap_, Brush);
    const int y0 = std::max(t, 0), y1 = std::min(b, bitmap_.Height());
    for (int y = y0; y < y1; ++y) ink.Span(y, l, r);
}

void TCanvas::LineTo(int x, int y) {
    const TPoint from = PenPos;
    // The position moves even when nothing is drawn, so a clear pen still leads the next line from
    // the right place.
    PenPos = {x, y};
    if (Pen.Style == psClear || bitmap_.Empty()) return;
    TInk ink(bitmap_, Pen.Color);
    const std::vector<TTipRow> tip = PenTip(Pen.Width);
    int reach = 0;
    // The furthest any pixel of the tip lies from the line. Centres that far outside the image can
    // still touch it, so the limits below are widened by this much.
    for (const TTipRow& r : tip) reach = std::max({reach, std::abs(r.dy), std::abs(r.xl), std::abs(r.xr)});
    const int W = bitmap_.Width(), H = bitmap_.Height();
    // This must choose the axis exactly as LinePixels does, ties going to x; otherwise lo and hi
    // would bound the wrong coordinate.
    const bool xMajor = std::llabs(int64_t(x) - from.X) >= std::llabs(int64_t(y) - from.Y);
    const int64_t lo = -reach, hi = (xMajor ? W : H) + reach;
    LinePixels(from.X, from.Y, x, y, lo, hi, [&](int64_t px, int64_t py) {
        // LinePixels bounds only the longer axis. This test drops centres too far away on the
        // other one and keeps the sums below within int.
        if (px < -reach || py < -reach || px >= W + reach || py >= H + reach) return;
        for (const TTipRow& r : tip) ink.Span(int(py + r.dy), int(px + r.xl), int(px + r.xr + 1));
    });
}

void TCanvas::Polyline(std::span<const TPoint> points) {
    if (points.empty()) return;
    const TPoint saved = PenPos;
    MoveTo(points[0].X, points[0].Y);
    // Each line leaves out its end and the next one starts there, so joints are not skipped. The
    // last point itself gets no tip of its own.
    for (size_t i = 1; i < points.size(); ++i) LineTo(points[i].X, points[i].Y);
    PenPos = saved;
}

void TCanvas::Polygon(std::span<const TPoint> points) {
    if (points.empty() || bitmap_.Empty()) return;
    const size_t n = points.size();
    // Fills by the even-odd rule, row by row: the crossings of a row are sorted and the pixels
    // between each pair are painted. Unlike the rectangles, the bottom row maxY is included.
    if (Brush.Style != bsClear && n >= 2) {
        int64_t minY = points[0].Y, maxY = points[0].Y;
        for (const TPoint& p : points) {
            minY = std::min<int64_t>(minY, p.Y);
            maxY = std::max<int64_t>(maxY, p.Y);
        }
        const int64_t y0 = std::max<int64_t>(minY, 0), y1 = std::min<int64_t>(maxY, bitmap_.Height() - 1);
        TInk ink(bitmap_, Brush);
        std::vector<int64_t> crossings;       // doubled x of the edges crossing the row, for parity
        std::vector<std::pair<int64_t, int64_t>> border; // pixels lying on an edge
        for (int64_t y = y0; y <= y1; ++y) {
            crossings.clear();
            border.clear();
            for (size_t i = 0; i < n; ++i) {
                const TPoint a = points[i], b = points[(i + 1) % n];
                const int64_t ay = a.Y, by = b.Y, ax = a.X, bx = b.X;
                if (ay == by) {
                    // A horizontal edge has no single crossing, so it adds its whole length as
                    // border and stays out of the parity.
                    if (ay == y) border.push_back({std::min(ax, bx), std::max(ax, bx)});
                    continue;
                }
                if (y < std::min(ay, by) || y > std::max(ay, by)) continue;
                // x on the edge at row y, as a fraction num / den (den > 0); the products of
                // 32-bit coordinate differences need more than 64 bits.
                __int128 num = __int128(ax) * (by - ay) + __int128(y - ay) * (bx - ax);
                int64_t den = by - ay;
                if (den < 0) {
                    num = -num;
                    den = -den;
                }
                const bool exact = num % den == 0;
                // Rounds down for negative values too, where plain division would round up: num =
                // -7 and den = 2 give -((7 + 1) / 2) = -4.
                const int64_t fl = int64_t(num >= 0 ? num / den : -((-num + den - 1) / den));
                // The half-open row range below makes a corner where the outline passes on
                // downwards count once, not twice, so the parity does not flip wrongly. The lowest
                // row of an edge is therefore painted through this border entry.
                if (exact) border.push_back({fl, fl});
                // Parity counts an edge for rows in [min y, max y); the doubled floor, plus
                // one when the crossing lies strictly between two pixel centres.
                if (y >= std::min(ay, by) && y < std::max(ay, by)) crossings.push_back(fl * 2 + (exact ? 0 : 1));
            }
            std::sort(crossings.begin(), crossings.end());
            for (size_t k = 0; k + 1 < crossings.size(); k += 2) {
                // A doubled value 2f means exactly f; 2f + 1 means between f and f + 1.
                const int64_t a = crossings[k], b = crossings[k + 1];
                // Only pixels whose centre lies between the crossings are taken. Crossings at 2.5
                // and 6.5 are held as 5 and 13 and give 3 to 6; exact ones at 4 and 6 are held as
                // 8 and 12 and give 4 to 6.
                const int64_t left = (a & 1) ? (a >> 1) + 1 : (a >> 1);
                const int64_t right = b >> 1;
                if (left <= right) ink.Span(int(y), int(std::max<int64_t>(left, -1)), int(std::min<int64_t>(right + 1, INT32_MAX)));
            }
            // Painted besides the pairs, because pixels exactly on horizontal edges and on the
            // lowest rows are not covered by the parity.
            for (const auto& [l, r] : border)
                ink.Span(int(y), int(std::max<int64_t>(l, -1)), int(std::min<int64_t>(r + 1, INT32_MAX)));
        }
    }
    // The outline comes after the fill, so that it covers the brush along the edges.
    if (Pen.Style != psClear) {
        const TPoint saved = PenPos;
        MoveTo(points[0].X, points[0].Y);
        for (size_t i = 1; i < n; ++i) LineTo(points[i].X, points[i].Y);
        LineTo(points[0].X, points[0].Y);
        // The closing line of a single point has no length and plots nothing, so its pixel is put
        // directly.
        if (n == 1) {
            TInk ink(bitmap_, Pen.Color);
            ink.Put(points[0].X, points[0].Y);
        }
        PenPos = saved;
    }
}

void TCanvas::Rectangle(int left, int top, int right, int bottom) {
    NormalizeRect(left, top, right, bottom);
    // How far the inner shape is drawn in: one less than the pen's width, because PaintShape adds
    // the last pixel of the ring by its neighbour test.
    const int w = std::clamp(Pen.Width, 1, kMaxPenWidth) - 1;
    auto outer = [=](int y, int& xl, int& xr) {
        if (y < top || y >= bottom) return false;
        xl = left;
        xr = right - 1;
        return xl <= xr;
    };
    auto inner = [=](int y, int& xl, int& xr) {
        // The sums are made in 64 bits, since a coordinate near the limits of int plus the pen
        // would overflow. Once both tests have passed, the results lie between left and right and
        // fit int again.
        if (int64_t(y) < int64_t(top) + w || int64_t(y) >= int64_t(bottom) - w) return false;
        if (int64_t(left) + w > int64_t(right) - 1 - w) return false;
        xl = left + w;
        xr = right - 1 - w;
        return true;
    };
    PaintShape(bitmap_, Pen, Brush, top, bottom, outer, inner);
}

void TCanvas::Ellipse(int left, int top, int right, int bottom) {
    NormalizeRect(left, top, right, bottom);
    const int w = std::clamp(Pen.Width, 1, kMaxPenWidth) - 1;
    auto outer = [=](int y, int& xl, int& xr) { return EllipseRow(left, top, right, bottom, y, xl, xr); };
    auto inner = [=](int y, int& xl, int& xr) {
        // A pen wider than half the box leaves the inner one no size, for which EllipseRow returns
        // false, and PaintShape then gives the whole row to the pen: 10 pixels wide with a pen of
        // 6 leaves 10 - 2 * 5 = 0.
        return EllipseRow(int64_t(left) + w, int64_t(top) + w, int64_t(right) - w, int64_t(bottom) - w, y, xl, xr);
    };
    PaintShape(bitmap_, Pen, Brush, top, bottom, outer, inner);
}

void TCanvas::RoundRect(int left, int top, int right, int bottom, int cornerW, int cornerH) {
    NormalizeRect(left, top, right, bottom);
    // The sign of a corner size does not matter, and a size above the rectangle's is cut to it, at
    // which point the corners make up a full ellipse. The absolute value is taken in 64 bits
    // because the lowest int has no positive counterpart.
    const int64_t cw = std::clamp<int64_t>(std::abs(int64_t(cornerW)), 0, int64_t(right) - left);
    const int64_t ch = std::clamp<int64_t>(std::abs(int64_t(cornerH)), 0, int64_t(bottom) - top);
    const int w = std::clamp(Pen.Width, 1, kMaxPenWidth) - 1;
    auto outer = [=](int y, int& xl, int& xr) { return RoundRectRow(left, top, right, bottom, cw, ch, y, xl, xr); };
    auto inner = [=](int y, int& xl, int& xr) {
        // The inner corners lose w at both ends, so their curve follows the outer one: a corner 12
        // wide with a pen of 3 becomes 12 - 2 * 2 = 8 wide. Below 0 they become square.
        return RoundRectRow(int64_t(left) + w, int64_t(top) + w, int64_t(right) - w, int64_t(bottom) - w,
                            std::max<int64_t>(cw - 2 * w, 0), std::max<int64_t>(ch - 2 * w, 0), y, xl, xr);
    };
    PaintShape(bitmap_, Pen, Brush, top, bottom, outer, inner);
}

void TCanvas::PolyBezier(std::span<const TPoint> points) {
    if (points.size() < 4) return;
    std::vector<TPoint> flat;
    flat.push_back(points[0]);
    // Each curve takes three more points and starts at the last point of the one before. Points
    // left over at the end that do not make up a curve are ignored.
    for (size_t s = 0; s + 3 < points.size(); s += 3) {
        const double x0 = points[s].X, y0 = points[s].Y, x1 = points[s + 1].X, y1 = points[s + 1].Y;
        const double x2 = points[s + 2].X, y2 = points[s + 2].Y, x3 = points[s + 3].X, y3 = points[s + 3].Y;
        // Enough steps that the chords stay within a quarter pixel of the curve.
        const double ddx = std::max(std::abs(x0 - 2 * x1 + x2), std::abs(x1 - 2 * x2 + x3));
        const double ddy = std::max(std::abs(y0 - 2 * y1 + y2), std::abs(y1 - 2 * y2 + y3));
        const double dd = std::hypot(ddx, ddy);
        // A chord over 1 / n of a cubic strays at most 0.75 * dd / n^2 from it, which is a quarter
        // pixel at n = sqrt(3 * dd): dd = 48 gives 12 steps. The upper limit bounds the work for
        // huge curves, which then get coarser chords.
        const int steps = std::clamp(int(std::ceil(std::sqrt(dd * 3.0))), 1, 1024);
        for (int i = 1; i <= steps; ++i) {
            const double t = double(i) / steps, u = 1 - t;
            const double bx = u * u * u * x0 + 3 * u * u * t * x1 + 3 * u * t * t * x2 + t * t * t * x3;
            const double by = u * u * u * y0 + 3 * u * u * t * y1 + 3 * u * t * t * y2 + t * t * t * y3;
            TPoint p{int(std::lround(bx)), int(std::lround(by))};
            // The end is taken as given, free of rounding error, so the next curve joins on
            // exactly.
            if (i == steps) p = points[s + 3];
            // Small steps often round to the same pixel, and a repeated point would only add a
            // line without length.
            if (!(p == flat.back())) flat.push_back(p);
        }
    }
    Polyline(flat);
}

// ---- copies ----

namespace {

// Converts stored values of a source format into stored values of the target format.
class TStoredConverter {
public:
    TStoredConverter(const TBitmap& source, const TBitmap& target)
        : sf_(source.PixelFormat()), tf_(target.PixelFormat()), table_(source.ColorTable()), writer_(target) {
        const bool wideS = sf_ == pf32bit || sf_ == pfDevice, wideT = tf_ == pf32bit || tf_ == pfDevice;
        // Values may be passed on unchanged only if they mean the same on both sides: for palette
        // formats the indexes must refer to equal colour tables. Between the 32-bit formats the
        // top byte is carried along as well.
        identity_ = (sf_ == tf_ && (!IsPaletteFormat(sf_) || std::ranges::equal(source.ColorTable(), target.ColorTable()))) ||
                    (wideS && wideT);
        if (!identity_ && IsPaletteFormat(sf_)) {
            // One entry for each value a source pixel can hold, so every colour is matched once
            // and not per pixel. The size is a power of two, which lets the lookup mask its index
            // into range.
            lut_.resize(size_t(1) << StorageBits(sf_));
            for (size_t i = 0; i < lut_.size(); ++i) lut_[i] = FromBGRA(StoredToBGRA(uint32_t(i), sf_, table_));
        }
    }
    uint32_t operator()(uint32_t stored) {
        if (identity_) return stored;
        if (!lut_.empty()) return lut_[stored & (lut_.size() - 1)];
        return FromBGRA(StoredToBGRA(stored, sf_, table_));
    }

private:
    uint32_t FromBGRA(uint32_t bgra) {
        if (tf_ == pf32bit || tf_ == pfDevice) return bgra & 0xFFFFFF;
        return writer_.StoredFromBGR(bgra & 0xFFFFFF);
    }
    TPixelFormat sf_, tf_;
    // A view of the source's colour table, not a copy: the source must stay alive and unchanged
    // while converting.
    std::span<const uint32_t> table_;
    TColorWriter writer_;
    bool identity_ = false;
    std::vector<uint32_t> lut_;
};

// Source index for target step i of n when n target pixels show m source pixels (nearest,
// sampling at pixel centres).
inline int64_t NearestIndex(int64_t i, int64_t n, int64_t m) { return int64_t(__int128(2 * i + 1) * m / (2 * n)); }

void StretchCopy(TBitmap& target, const TRect& dest, const TBitmap& sourceIn, const TRect& src, TCopyMode mode) {
    if (target.Empty() || sourceIn.Empty()) return;
    // Copying a bitmap onto itself reads a snapshot.
    std::unique_ptr<TBitmap> snapshot;
    const TBitmap* source = &sourceIn;
    if (&sourceIn == &target) {
        snapshot = sourceIn.Clone();
        source = snapshot.get();
    }
    const int64_t dw = int64_t(dest.Right) - dest.Left, dh = int64_t(dest.Bottom) - dest.Top;
    const int64_t sw = int64_t(src.Right) - src.Left, sh = int64_t(src.Bottom) - src.Top;
    if (dw == 0 || dh == 0 || sw == 0 || sh == 0) return;
    // A negative extent on one side only mirrors the picture.
    const bool flipX = (dw < 0) != (sw < 0), flipY = (dh < 0) != (sh < 0);
    const int64_t adw = std::llabs(dw), adh = std::llabs(dh), asw = std::llabs(sw), ash = std::llabs(sh);
    // The rectangles are put in order after the mirroring was worked out from their signs, so the
    // loops below only deal with positive extents.
    const int64_t dl = std::min<int64_t>(dest.Left, dest.Right), dt = std::min<int64_t>(dest.Top, dest.Bottom);
    const int64_t sl = std::min<int64_t>(src.Left, src.Right), st = std::min<int64_t>(src.Top, src.Bottom);
    const TPixelFormat tf = target.PixelFormat(), sf = source->PixelFormat();
    TStoredConverter convert(*source, target);
    // Only the loop is clipped, not the scale: a picture half outside the target shows the same
    // pixels as it would in a larger one.
    const int64_t x0 = std::max<int64_t>(dl, 0), x1 = std::min<int64_t>(dl + adw, target.Width());
    const int64_t y0 = std::max<int64_t>(dt, 0), y1 = std::min<int64_t>(dt + adh, target.Height());
    if (x0 >= x1 || y0 >= y1) return;
    // The source column of each target column is the same in every row, so it is worked out once.
    // Five source pixels on two target pixels give columns 1 and 3, the ones under the target
    // pixels' centres.
    std::vector<int64_t> columns(size_t(x1 - x0));
    for (int64_t x = x0; x < x1; ++x) {
        int64_t i = x - dl;
        if (flipX) i = adw - 1 - i;
        columns[size_t(x - x0)] = sl + NearestIndex(i, adw, asw);
    }
    for (int64_t y = y0; y < y1; ++y) {
        int64_t j = y - dt;
        if (flipY) j = adh - 1 - j;
        const int64_t sy = st + NearestIndex(j, adh, ash);
        // The source rectangle may reach past the source image; target pixels that fall there keep
        // what they had.
        if (sy < 0 || sy >= source->Height()) continue;
        const uint8_t* srow = source->ScanLine(int(sy));
        uint8_t* trow = target.ScanLine(int(y));
        for (int64_t x = x0; x < x1; ++x) {
            const int64_t sx = columns[size_t(x - x0)];
            if (sx < 0 || sx >= source->Width()) continue;
            const uint32_t v = convert(GetStored(srow, int(sx), sf));
            // And and invert combine stored values, so on a palette target they work on the
            // indexes and not on the colours.
            switch (mode) {
            case cmSrcCopy: PutStored(trow, int(x), tf, v); break;
            case cmSrcAnd: PutStored(trow, int(x), tf, GetStored(trow, int(x), tf) & v); break;
            case cmSrcInvert: PutStored(trow, int(x), tf, GetStored(trow, int(x), tf) ^ v); break;
            }
        }
    }
}

// 8 x 8 ordered-dither thresholds 0..63.
constexpr uint8_t kBayer8[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},  {63, 31, 55, 23, 61, 29, 53, 21}};

} // namespace

// Draw and StretchDraw replace the target's pixels whatever CopyMode says; CopyRect is the one
// that follows it.
void TCanvas::Draw(int x, int y, const TBitmap& source) {
    StretchCopy(bitmap_, TRect{x, y, x + source.Width(), y + source.Height()}, source,
                TRect{0, 0, source.Width(), source.Height()}, cmSrcCopy);
}

void TCanvas::StretchDraw(const TRect& rect, const TBitmap& source) {
    StretchCopy(bitmap_, rect, source, TRect{0, 0, source.Width(), source.Height()}, cmSrcCopy);
}

void TCanvas::CopyRect(const TRect& dest, const TBitmap& source, const TRect& sourceRect) {
    StretchCopy(bitmap_, dest, source, sourceRect, CopyMode);
}

void TCanvas::StretchHalftone(const TRect& dest, const TBitmap& sourceIn, const TRect& src) {
    if (bitmap_.Empty() || sourceIn.Empty()) return;
    std::unique_ptr<TBitmap> snapshot;
    const TBitmap* source = &sourceIn;
    // Without the copy, rows already written would be averaged again as source.
    if (&sourceIn == &bitmap_) {
        snapshot = sourceIn.Clone();
        source = snapshot.get();
    }
    const int64_t dw = int64_t(dest.Right) - dest.Left, dh = int64_t(dest.Bottom) - dest.Top;
    const int64_t sw = int64_t(src.Right) - src.Left, sh = int64_t(src.Bottom) - src.Top;
    // Unlike StretchCopy, a reversed rectangle is not mirrored here but draws nothing.
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
    const TPixelFormat tf = bitmap_.PixelFormat(), sf = source->PixelFormat();
    const bool wideT = tf == pf32bit || tf == pfDevice;
    const bool paletted = IsPaletteFormat(tf);
    // Spread of the dither: about the distance between neighbouring palette colours of an
    // evenly spread palette of this size.
    double spread = 0;
    if (paletted) {
        const double n = std::max(bitmap_.PaletteSize(), 2);
        // A palette of 216 colours has about 6 levels per channel, so the spread is 255 / 5 = 51.
        // Very small palettes are held at 255.
        spread = std::min(255.0, 255.0 / std::max(std::cbrt(n) - 1.0, 1e-9));
    }
    TColorWriter writer(bitmap_);
    TPaletteMatcher exact(bitmap_.ColorTable());
    const auto table = source->ColorTable();
    const int64_t x0 = std::max<int64_t>(dest.Left, 0), x1 = std::min<int64_t>(dest.Right, bitmap_.Width());
    const int64_t y0 = std::max<int64_t>(dest.Top, 0), y1 = std::min<int64_t>(dest.Bottom, bitmap_.Height());
    auto range = [](int64_t i, int64_t n, int64_t m, int64_t& a, int64_t& b) {
        // When shrinking, the ranges meet without gap or overlap: five source pixels on two
        // targets give 0 to 1 and 2 to 4. When enlarging a range could be empty, so it gets at
        // least one pixel.
        a = int64_t(__int128(i) * m / n);
        b = std::max(int64_t(__int128(i + 1) * m / n), a + 1);
    };
    for (int64_t y = y0; y < y1; ++y) {
        int64_t ya, yb;
        range(y - dest.Top, dh, sh, ya, yb);
        uint8_t* trow = bitmap_.ScanLine(int(y));
        for (int64_t x = x0; x < x1; ++x) {
            int64_t xa, xb;
            range(x - dest.Left, dw, sw, xa, xb);
            uint64_t sum[4] = {0, 0, 0, 0};
            uint64_t count = 0;
            const int64_t sy0 = std::max<int64_t>(src.Top + ya, 0), sy1 = std::min<int64_t>(src.Top + yb, source->Height());
            const int64_t sx0 = std::max<int64_t>(src.Left + xa, 0), sx1 = std::min<int64_t>(src.Left + xb, source->Width());
            for (int64_t sy = sy0; sy < sy1; ++sy) {
                const uint8_t* srow = source->ScanLine(int(sy));
                for (int64_t sx = sx0; sx < sx1; ++sx) {
                    const uint32_t v = StoredToBGRA(GetStored(srow, int(sx), sf), sf, table);
                    for (int c = 0; c < 4; ++c) sum[c] += (v >> (8 * c)) & 0xFF;
                    ++count;
                }
            }
            // The whole range lay outside the source: the target pixel stays, and the division
            // below is avoided.
            if (count == 0) continue;
            int ch[4];
            // Adding half the count rounds to the nearest value: a sum of 7 over 2 pixels gives 4.
            for (int c = 0; c < 4; ++c) ch[c] = int((sum[c] + count / 2) / count);
            const uint32_t mean = uint32_t(ch[0]) | uint32_t(ch[1]) << 8 | uint32_t(ch[2]) << 16;
            // Colours the palette holds are kept as they are: only the others are dithered.
            if (paletted && exact.Exact(mean) < 0) {
                // The thresholds become offsets evenly spread around 0, just under half the spread
                // either way, so areas keep their average brightness. All three channels get the
                // same offset. The position in the target picks the threshold, so parts drawn
                // separately join without a seam.
                const double d = ((kBayer8[y & 7][x & 7] + 0.5) / 64.0 - 0.5) * spread;
                for (int c = 0; c < 3; ++c) ch[c] = std::clamp(int(std::lround(ch[c] + d)), 0, 255);
            }
            const uint32_t bgr = uint32_t(ch[0]) | uint32_t(ch[1]) << 8 | uint32_t(ch[2]) << 16;
            if (wideT) {
                // Only a 32-bit source has a fourth channel to average; for others the top byte is
                // written as 0.
                const bool keepAlpha = sf == pf32bit || sf == pfDevice;
                PutStored(trow, int(x), tf, bgr | (keepAlpha ? uint32_t(ch[3]) << 24 : 0));
            } else {
                PutStored(trow, int(x), tf, writer.StoredFromBGR(bgr));
            }
        }
    }
}

// ---- text ----

QFont MakeQFont(const TFont& font) {
    QFont f(font.Name);
    // Points are turned into pixels at a fixed 96 per inch, so text takes the same room whatever
    // the screen's resolution: 9 points are 12 pixels. Zero and negative sizes become 1.
    f.setPixelSize(std::max(1, int(std::lround(font.Size * 96.0 / 72.0))));
    f.setBold(font.Style & fsBold);
    f.setItalic(font.Style & fsItalic);
    f.setUnderline(font.Style & fsUnderline);
    f.setStrikeOut(font.Style & fsStrikeOut);
    return f;
}

TFont FontFromQFont(const QFont& qfont, TColor color) {
    TFont font;
    font.Name = qfont.family();
    // Qt gives -1 as the pixel size of a font set in points, and the point size is used then.
    // Whole sizes survive MakeQFont and back: 10 points become 13 pixels, which are 9.75 points
    // and round to 10.
    font.Size = qfont.pixelSize() > 0 ? int(std::lround(qfont.pixelSize() * 72.0 / 96.0))
                                      : int(std::lround(qfont.pointSizeF()));
    font.Size = std::max(1, font.Size);
    font.Color = color;
    font.Style = (qfont.bold() ? fsBold : 0) | (qfont.italic() ? fsItalic : 0) |
                 (qfont.underline() ? fsUnderline : 0) | (qfont.strikeOut() ? fsStrikeOut : 0);
    return font;
}

namespace {

void RequireGuiApplication() {
    // Qt's fonts need a QGuiApplication; the cast also fails for a plain QCoreApplication and when
    // there is none at all.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        throw Exception(QStringLiteral("Text drawing needs a running application"));
}

} // namespace

TSize TCanvas::TextExtent(const QString& text) const {
    RequireGuiApplication();
    QFontMetrics metrics(MakeQFont(Font));
    // The same measures as in TextOut, so the size is that of the background it fills and of its
    // step to the right.
    return TSize{metrics.horizontalAdvance(text), metrics.height()};
}

void TCanvas::TextOut(int x, int y, const QString& text) {
    RequireGuiApplication();
    const QFont qfont = MakeQFont(Font);
    QFontMetrics metrics(qfont);
    const int w = metrics.horizontalAdvance(text), h = metrics.height();
    // Moved before the early returns, so text outside the image still advances the position. The
    // sum is capped instead of overflowing.
    PenPos = {int(std::min<int64_t>(int64_t(x) + w, INT32_MAX)), y};
    if (w <= 0 || h <= 0 || bitmap_.Empty()) return;
    if (Brush.Style != bsClear) {
        // The background takes the brush's plain colour; a pattern is not used behind text.
        TInk ink(bitmap_, Brush.Color);
        const int right = int(std::min<int64_t>(int64_t(x) + w, bitmap_.Width()));
        const int bottom = int(std::min<int64_t>(int64_t(y) + h, bitmap_.Height()));
        for (int yy = std::max(y, 0); yy < bottom; ++yy) ink.Span(yy, x, right);
    }
    // Coverage mask of the visible part: the text in white on black.
    const int vx0 = std::max(x, 0), vx1 = int(std::min<int64_t>(int64_t(x) + w, bitmap_.Width()));
    const int vy0 = std::max(y, 0), vy1 = int(std::min<int64_t>(int64_t(y) + h, bitmap_.Height()));
    if (vx0 >= vx1 || vy0 >= vy1) return;
    // Sized to the visible part alone, so long text on a small bitmap costs little. Strokes that
    // reach beyond the text's advance width or height are cut off.
    QImage mask(vx1 - vx0, vy1 - vy0, QImage::Format_Grayscale8);
    mask.fill(0);
    {
        QPainter painter(&mask);
        painter.setFont(qfont);
        painter.setPen(Qt::white);
        // Qt places text by its baseline, so the ascent is added to the top edge. With x = -5 the
        // mask starts at 0 and the text is drawn at -5, its first pixels falling outside.
        painter.drawText(x - vx0, y - vy0 + metrics.ascent(), text);
    }
    const TPixelFormat tf = bitmap_.PixelFormat();
    const bool blend = tf == pf24bit || tf == pf32bit || tf == pfDevice;
    TColorWriter writer(bitmap_);
    // Brought into the byte order of the stored pixels, so that the same shift picks the same
    // channel from both in the blending below.
    const uint32_t color = SwapRB(ColorToRGB(Font.Color)) & 0xFFFFFF;
    const uint32_t stored = writer.StoredFromBGR(color);
    for (int ty = vy0; ty < vy1; ++ty) {
        const uchar* mrow = mask.constScanLine(ty - vy0);
        uint8_t* trow = bitmap_.ScanLine(ty);
        for (int tx = vx0; tx < vx1; ++tx) {
            const int c = mrow[tx - vx0];
            if (c == 0) continue;
            if (!blend) {
                // Palette indexes and packed formats cannot be mixed byte by byte, so a pixel is
                // set when at least about half of it is covered and left alone otherwise.
                if (c >= 128) PutStored(trow, tx, tf, stored);
                continue;
            }
            const uint32_t old = GetStored(trow, tx, tf);
            uint32_t out = 0;
            for (int k = 0; k < 3; ++k) {
                const int a = (color >> (8 * k)) & 0xFF, b = (old >> (8 * k)) & 0xFF;
                // A weighted mean rounded to the nearest value: a = 200 over b = 100 at coverage
                // 51 gives (10200 + 20400 + 127) / 255 = 120.
                out |= uint32_t((a * c + b * (255 - c) + 127) / 255) << (8 * k);
            }
            PutStored(trow, tx, tf, out);
        }
    }
}

} // namespace glint
