/*
 * Renders rectangle, rounded rectangle and ellipse shapes as coverage values into an 8-bit image.
 * Each renderer wraps the bitmap in a bounds-checking writer, normalises the rectangle, sends
 * single points and very small or thin hard-edged shapes to simpler drawing, and computes the rest
 * from each pixel's distance to the ideal curve. Straight parts are drawn as bands of lines, and
 * later steps deliberately overwrite earlier ones, so their order matters. Soft and hard edges
 * share the same geometry and differ in the write function handed down to it. Thickening an
 * outline is separate: it works on palette indices in the finished image.
 */
#include "graphics/bitmapops_shapes.h"
#include "foundation/rectangles.h"
#include "graphics/bitmapops.h"
#include "graphics/bitmapops_collect.h"
#include "graphics/bitmapops_outline.h"
#include "platform/arith.h"
#include "platform/bitmap.h"
#include "platform/paintcanvas.h"
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace glint {

namespace {

// The 8-bit target; writes outside it are skipped.
class TGrey {
public:
    // Format and size are tested once here, and the renderers return at once when the result is
    // false. The bitmap is held by reference and must outlive this object.
    explicit TGrey(TBitmap& bitmap) : bitmap_(bitmap), usable_(bitmap.PixelFormat() == pf8bit && !bitmap.Empty()) {}
    bool Usable() const { return usable_; }
    // Coordinates are 64-bit so that arithmetic on extreme rectangles cannot wrap round; the test
    // comes before Put narrows them to int.
    bool Holds(int64_t x, int64_t y) const {
        return usable_ && x >= 0 && y >= 0 && x < bitmap_.Width() && y < bitmap_.Height();
    }
    void Put(int64_t x, int64_t y, int value) {
        if (Holds(x, y)) bitmap_.ScanLine(int(y))[x] = uint8_t(value);
    }
    int Width() const { return bitmap_.Width(); }
    int Height() const { return bitmap_.Height(); }

private:
    TBitmap& bitmap_;
    bool usable_;
};

// Both corners the same pixel (or a rectangle of one pixel).
bool IsOnePoint(const TRect& n) { return int64_t(n.Right) - n.Left <= 1 && int64_t(n.Bottom) - n.Top <= 1; }

// Both ends are cut to the image before the loop, so a huge rectangle costs no more than the
// visible part, and an end before its start draws nothing. The write argument decides how a value
// is stored, which lets soft and hard edges share this routine.
void HLine(TGrey& g, int64_t y, int64_t x0, int64_t x1, int v, const auto& write) {
    x0 = std::max<int64_t>(x0, 0);
    x1 = std::min<int64_t>(x1, g.Width() - 1);
    if (y < 0 || y >= g.Height()) return;
    for (int64_t x = x0; x <= x1; ++x) write(x, y, v);
}

void VLine(TGrey& g, int64_t x, int64_t y0, int64_t y1, int v, const auto& write) {
    y0 = std::max<int64_t>(y0, 0);
    y1 = std::min<int64_t>(y1, g.Height() - 1);
    if (x < 0 || x >= g.Width()) return;
    for (int64_t y = y0; y <= y1; ++y) write(x, y, v);
}

// Rows top..top+f and B-f..B over x0..x1, columns left..left+f and R-f..R over y0..y1.
void Bands(TGrey& g, int64_t left, int64_t top, int64_t R, int64_t B, int64_t f, int64_t x0, int64_t x1, int64_t y0,
           int64_t y1, int v, const auto& write) {
    // f counts the extra lines, so f = 0 still draws one line on each side. Where bands cross,
    // pixels are written twice with the same value.
    for (int64_t i = 0; i <= f; ++i) {
        HLine(g, top + i, x0, x1, v, write);
        HLine(g, B - i, x0, x1, v, write);
        VLine(g, left + i, y0, y1, v, write);
        VLine(g, R - i, y0, y1, v, write);
    }
}

// Band thickness: round(w) - 1, below the limits, at least 0.
int64_t BandThickness(double w, int64_t limitX, int64_t limitY) {
    int64_t f = Round64(w) - 1;
    if (f >= limitX) f = limitX;
    if (f >= limitY) f = limitY;
    return std::max<int64_t>(f, 0);
}

} // namespace

int AutoCornerSize(const TRect& rect) {
    // Widened to 64 bits before subtracting, as the sides of an extreme rectangle do not fit 32
    // bits. A 30 x 20 rectangle gives 20 * 2 / 3 = 13.
    const int64_t w = std::abs(int64_t(rect.Right) - rect.Left), h = std::abs(int64_t(rect.Bottom) - rect.Top);
    return int(std::min(w, h) * 2 / 3);
}

void DrawAutoRoundRect(TCanvas& canvas, const TRect& rect) {
    const int c = AutoCornerSize(rect);
    canvas.RoundRect(rect.Left, rect.Top, rect.Right, rect.Bottom, c, c);
}

void RenderRectFrameCoverage(TBitmap& bitmap, const TRect& rect, bool softEdges, double width) {
    TGrey g(bitmap);
    if (!g.Usable()) return;
    const TRect n = NormalizeRect(rect);
    if (IsOnePoint(n)) {
        g.Put(n.Left, n.Top, 255);
        return;
    }
    auto write = [&](int64_t x, int64_t y, int v) { g.Put(x, y, v); };
    // Right and Bottom lie one past the shape, so R and B are its last column and row.
    const int64_t left = n.Left, top = n.Top, R = int64_t(n.Right) - 1, B = int64_t(n.Bottom) - 1;
    const int64_t f = BandThickness(width, R - left - 1, B - top - 1);
    Bands(g, left, top, R, B, f, left, R, top, B, 255, write);
    if (softEdges) {
        // A width of 2.25 has full lines at offsets 0 and 1 and a ring of value 64 at offset 2. A
        // width of 2.75 rounds up to three full lines, and the ring of 191 then replaces the
        // third, so it must be drawn after the bands.
        const int F = Round(Frac(width) * 255);
        if (F != 0) {
            const int64_t q = Trunc64(width);
            HLine(g, top + q, left + q, R - q, F, write);
            HLine(g, B - q, left + q, R - q, F, write);
            VLine(g, left + q, top + q, B - q, F, write);
            VLine(g, R - q, top + q, B - q, F, write);
        }
    }
    // Lines wider than 1 get slightly weakened corner pixels, with soft and hard edges alike. This
    // comes last because the bands have already set these pixels to 255.
    if (width > 1)
        for (auto [x, y] : {std::pair{left, top}, {left, B}, {R, top}, {R, B}}) g.Put(x, y, 176);
}

void RenderRectShape(TBitmap& bitmap, const TRect& rect, bool softEdges, double width, bool filled) {
    TGrey g(bitmap);
    if (!g.Usable()) return;
    const double w0 = width;
    const TRect n = NormalizeRect(rect);
    if (IsOnePoint(n)) {
        g.Put(n.Left, n.Top, 255);
        return;
    }
    // A thin hard-edged shape is left to the canvas, whose current pen and brush decide its values
    // and its inside.
    if (!softEdges && w0 <= 1) {
        DrawAutoRoundRect(bitmap.Canvas(), rect);
        return;
    }
    int64_t c = AutoCornerSize(n);
    // The corner size is made even so that its half, the corner radius b, is a whole number: 13
    // becomes 14 and b is 7.
    if (c % 2 != 0) ++c;
    // Happens when the shorter side is too small for any rounding, for instance 1 pixel, where 1 *
    // 2 / 3 is 0.
    if (c == 0) {
        RenderRectFrameCoverage(bitmap, rect, softEdges, width);
        return;
    }
    // Hard edges: 255 for what would be above 79, else 0.
    auto write = [&](int64_t x, int64_t y, int v) { g.Put(x, y, softEdges ? v : v > 79 ? 255 : 0); };
    const int64_t b = c / 2, left = n.Left, top = n.Top, R = int64_t(n.Right) - 1, B = int64_t(n.Bottom) - 1;
    // xA to xB and yA to yB span the straight sides between the corner centres.
    const int64_t xA = left + b, xB = R - b, yA = top + b, yB = B - b;
    const int64_t f = BandThickness(w0, xB - xA - 1, yB - yA - 1);
    double w = w0 + 0.2, half, reach;
    AdjustLineWidth(w, half, reach);
    if (w > 1.4) reach = 2.6;
    // Ro and Ri bound the fully covered ring in a corner. With b 7 and width 3 they are 6.9 and
    // 4.9. A line of width 1 or less does not use them and measures from radius b instead.
    const double Ro = w0 > 1 ? double(b) - 0.1 : double(b) - 0.2;
    const double Ri = w0 > 1 ? Ro - (w0 - 1) : Ro;

    const std::pair<int64_t, int64_t> centres[4] = {{left + b, top + b}, {R - b, top + b}, {R - b, B - b}, {left + b, B - b}};
    const std::pair<int64_t, int64_t> origins[4] = {{left, top}, {R - b, top}, {R - b, B - b}, {left, B - b}};
    // Each corner is a square of b + 1 pixels a side, tested against its own centre; the two
    // tables must list the corners in the same order. The squares share their inner border with
    // the straight bands, which are drawn afterwards and replace the values there.
    for (int corner = 0; corner < 4; ++corner) {
        const auto [cx, cy] = centres[corner];
        const auto [ox, oy] = origins[corner];
        for (int64_t y = std::max<int64_t>(oy, 0); y <= std::min<int64_t>(oy + b, g.Height() - 1); ++y)
            for (int64_t x = std::max<int64_t>(ox, 0); x <= std::min<int64_t>(ox + b, g.Width() - 1); ++x) {
                const double e = std::hypot(double(x - cx), double(y - cy));
                if (w0 > 1) {
                    double k;
                    // k is how far the pixel lies outside the full ring, and 0 within it. For Ro
                    // 6.9 and Ri 4.9, a pixel at 7.4 has k 0.5 and one at 3.9 has k 1. A filled
                    // shape counts everything within Ro as covered.
                    if ((Ri <= e && e <= Ro) || (filled && e <= Ro)) k = 0;
                    else k = e > Ro ? e - Ro : Ri - e;
                    if (k > w) continue;
                    // Values are stretched and capped at 255: 200 becomes 216, and from 236 on the
                    // result is full coverage.
                    const int v = std::min(255, EdgeCoverage(reach - 2 * k) * 255 / 236);
                    if (v > 0) write(x, y, v);
                } else {
                    double k = e - double(b);
                    // An outline measures to both sides of the circle. A filled shape keeps the
                    // sign, so inner pixels have a negative k and pass the cutoff however far
                    // inside they lie.
                    if (!filled) k = std::abs(k);
                    if (k >= w) continue;
                    const int v = EdgeCoverage(reach - 2 * k);
                    if (v != 0) write(x, y, v);
                }
            }
    }
    // The straight parts between the corners.
    Bands(g, left, top, R, B, f, xA, xB, yA, yB, 255, write);
    if (softEdges) {
        const int F = Round(Frac(w0) * 255);
        if (F != 0) {
            const int64_t q = Trunc64(w);
            HLine(g, top + q, xA, xB, F, write);
            HLine(g, B - q, xA, xB, F, write);
            VLine(g, left + q, yA, yB, F, write);
            VLine(g, R - q, yA, yB, F, write);
        }
    }
    // The inside of a filled shape (hard edges too: a filled shape is never left hollow).
    if (filled) {
        // The inside takes the pen colour of the bitmap's own canvas, so the caller has to set
        // that pen beforehand. Two crossing bars cover everything but the corner squares, which
        // the corner loop has already filled.
        const TColor pen = bitmap.Canvas().Pen.Color;
        FillBitmapRect(bitmap, pen, TRect{int32_t(xA), int32_t(top), int32_t(xB), int32_t(B)});
        FillBitmapRect(bitmap, pen, TRect{int32_t(left), int32_t(yA), int32_t(R), int32_t(yB)});
    }
}

void RenderEllipseShape(TBitmap& bitmap, const TRect& rect, bool softEdges, bool filled, double width) {
    TGrey g(bitmap);
    if (!g.Usable()) return;
    // A filled ellipse ignores the given width; its line is only the soft border.
    double w = filled ? 1 : width;
    const TRect n = NormalizeRect(rect);
    if (IsOnePoint(n)) {
        g.Put(n.Left, n.Top, 255);
        return;
    }
    if (!softEdges && w <= 1) {
        TCanvas& canvas = bitmap.Canvas();
        // Keeps the canvas from filling an outline. The brush is not restored, so it stays clear
        // on this bitmap's canvas.
        if (!filled) canvas.Brush.Style = bsClear;
        canvas.Ellipse(rect);
        return;
    }
    // With a side of 2 pixels or fewer there is no curve to draw, and the rectangle frame takes
    // over.
    if (!(int64_t(n.Right) - n.Left > 2 && int64_t(n.Bottom) - n.Top > 2)) {
        RenderRectFrameCoverage(bitmap, rect, softEdges, w);
        return;
    }
    // Hard edges: 255 for a value above 9, other pixels stay.
    auto write = [&](int64_t x, int64_t y, int v) {
        if (softEdges) g.Put(x, y, v);
        else if (v > 9) g.Put(x, y, 255);
    };
    const int64_t left = n.Left, top = n.Top, R = int64_t(n.Right) - 1, B = int64_t(n.Bottom) - 1;
    double rx = double(R - left) / 2, ry = double(B - top) / 2;
    if (w > 1) {
        // Pulls the middle of a wide line inward so that its outer edge stays near the rectangle:
        // a half axis of 4.5 with width 3 becomes 4.5 + 1 - 1.5 = 4. The lower bound of 1 keeps
        // very wide lines from turning the ellipse inside out.
        rx = std::max(1.0, rx + 1 - w / 2);
        ry = std::max(1.0, ry + 1 - w / 2);
    }
    const double g0 = std::max(rx, ry);
    double half, reach;
    AdjustLineWidth(w, half, reach);
    const double cx = double(left + R) / 2, cy = double(top + B) / 2;
    const int64_t x0 = std::max<int64_t>(left, 0), y0 = std::max<int64_t>(top, 0);
    const int64_t x1 = std::min<int64_t>(R, g.Width() - 1), y1 = std::min<int64_t>(B, g.Height() - 1);
    if (x0 > x1 || y0 > y1) return;
    // Negative distances lie inside the curve. A filled shape takes them as full coverage;
    // otherwise only the size of the distance counts, and pixels at w or beyond stay untouched.
    auto paint = [&](int64_t x, int64_t y, double signedDistance) {
        if (filled && signedDistance < 0) {
            write(x, y, 255);
            return;
        }
        const double d = std::abs(signedDistance);
        if (!(d < w)) return;
        const int v = EdgeCoverage(reach - 2 * d);
        if (v != 0) write(x, y, v);
    };
    // For a circle the distance to the curve is exact and needs no polygon.
    if (rx == ry) {
        for (int64_t y = y0; y <= y1; ++y)
            for (int64_t x = x0; x <= x1; ++x) paint(x, y, std::hypot(double(x) - cx, double(y) - cy) - g0);
        return;
    }
    const double e = ry / rx;
    // Larger ellipses get more corners so that the polygon stays close to the curve: g0 = 100
    // gives 10 + 10 + 32 = 52.
    const int64_t count = Round64(std::sqrt(g0) + g0 / 10) + 32;
    std::vector<TPoint2d> polygon;
    for (int64_t k = 0; k < count; ++k) {
        const double angle = 2 * std::numbers::pi * double(k) / double(count);
        // g0 is the larger half axis and the other follows from e. With rx 4 and ry 8, e is 2 and
        // the horizontal radius is 8 / 2 = 4.
        polygon.push_back(e >= 1 ? TPoint2d{cx + g0 * std::cos(angle) / e, cy + g0 * std::sin(angle)}
                                 : TPoint2d{cx + g0 * std::cos(angle), cy + e * g0 * std::sin(angle)});
    }
    const TOutlineDistance outline(polygon.data(), int(polygon.size()), true, w, x0, y0, x1, y1);
    for (int64_t y = y0; y <= y1; ++y)
        for (int64_t x = x0; x <= x1; ++x) {
            const double d = outline.Distance(x, y);
            // The outline's distance carries no sign, so a filled shape asks for the side
            // separately and passes inner pixels on as negative.
            if (filled && outline.Inside(x, y)) paint(x, y, -d);
            else if (d < w) paint(x, y, d);
        }
}

void ThickenOutlineInward(TBitmap& bitmap, int lineWidth, TColor background, TColor lineColor) {
    if (bitmap.PixelFormat() != pf8bit || bitmap.Empty() || lineWidth <= 1) return;
    auto indexOf = [&](TColor c) {
        for (int i = 0; i < bitmap.PaletteSize(); ++i)
            if (bitmap.PaletteColor(i) == c) return i;
        // A colour that is not in the palette counts as index 0.
        return 0;
    };
    const int bg = indexOf(background), line = indexOf(lineColor);
    const int W = bitmap.Width(), H = bitmap.Height(), n = lineWidth;
    auto at = [&](int x, int y) -> uint8_t& { return bitmap.ScanLine(y)[x]; };
    // Pixels beyond the image are dropped, as a wide line can reach past the opposite border.
    auto set = [&](int x, int y) {
        if (x >= 0 && y >= 0 && x < W && y < H) at(x, y) = uint8_t(line);
    };

    for (int x = 0; x < W; ++x) {
        // Searches from the top edge for the first line pixel with background or the border
        // outside it, then adds n - 1 pixels below and stops. The search ends short of the middle
        // so that it does not take the opposite side for its own: with H 20 and n 4 it covers rows
        // 0 to 8, and the one from below rows 19 to 12.
        for (int y = 0; y <= H / 2 - n / 2 && y < H; ++y)
            if (at(x, y) == line && (y == 0 || at(x, y - 1) == bg)) {
                for (int k = 1; k < n; ++k) set(x, y + k);
                break;
            }
        for (int y = H - 1; y >= H / 2 + n / 2 && y >= 0; --y)
            if (at(x, y) == line && (y == H - 1 || at(x, y + 1) == bg)) {
                for (int k = 1; k < n; ++k) set(x, y - k);
                break;
            }
    }
    // The same from left and right. It reads the image as the column pass left it, so pixels added
    // there already count as line.
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x <= W / 2 - n / 2 && x < W; ++x)
            if (at(x, y) == line && (x == 0 || at(x - 1, y) == bg)) {
                for (int k = 1; k < n; ++k) set(x + k, y);
                break;
            }
        for (int x = W - 1; x >= W / 2 + n / 2 && x >= 0; --x)
            if (at(x, y) == line && (x == W - 1 || at(x + 1, y) == bg)) {
                for (int k = 1; k < n; ++k) set(x - k, y);
                break;
            }
    }

    // Two-pixel lines of small images: fill the notch beside a lone diagonal step.
    if (n == 2 && W >= 3 && W <= 19 && H <= 19)
        for (int x = 1; x <= W - 2; ++x)
            for (int y = 1; y <= H - 2; ++y) {
                if (at(x, y) != line) continue;
                // The loops leave out the outermost rows and columns, so all neighbours read here
                // exist.
                auto isBg = [&](int dx, int dy) { return at(x + dx, y + dy) == bg; };
                // One diagonal pair and the two sides next to one of its ends must be background;
                // the opposite end is then filled. At most one of the four cases applies to a
                // pixel, and the change is visible to the pixels tested after it.
                if (isBg(-1, -1) && isBg(1, 1) && isBg(0, 1) && isBg(1, 0)) at(x - 1, y - 1) = uint8_t(line);
                else if (isBg(-1, 1) && isBg(1, -1) && isBg(0, -1) && isBg(1, 0)) at(x - 1, y + 1) = uint8_t(line);
                else if (isBg(1, 1) && isBg(-1, -1) && isBg(0, -1) && isBg(-1, 0)) at(x + 1, y + 1) = uint8_t(line);
                else if (isBg(1, -1) && isBg(-1, 1) && isBg(-1, 0) && isBg(0, 1)) at(x + 1, y - 1) = uint8_t(line);
            }
}

} // namespace glint
