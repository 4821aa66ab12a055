// The Aqua effect: a highlight fading downward over the upper part of the opaque area, a glow
// low in it and darker edges.
#include "graphics/resampling.h"

#include "foundation/geo2d.h"
#include "graphics/bitmapops.h"
#include "graphics/bitmapops_collect.h"
#include "graphics/bitmapops_composite.h"
#include "graphics/bitmapops_masks.h"
#include "platform/arith.h"
#include "platform/colormatch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace glint {

namespace {

constexpr double Pi = 3.14159265358979323846;

// Reads by memcpy because the scan line is addressed as bytes. There is no bounds check, so x and
// y have to lie inside a 32-bit image. The alpha is the fourth byte in memory and arrives in the
// top eight bits of the value.
inline uint32_t Get(const TBitmap& b, int x, int y) {
    uint32_t v;
    std::memcpy(&v, b.ScanLine(y) + size_t(x) * 4, 4);
    return v;
}
inline void Put(TBitmap& b, int x, int y, uint32_t v) { std::memcpy(b.ScanLine(y) + size_t(x) * 4, &v, 4); }
inline bool Inside(const TBitmap& b, int x, int y) { return x >= 0 && y >= 0 && x < b.Width() && y < b.Height(); }

// The colour with its alpha scaled by a coverage.
inline uint32_t Covered(uint32_t pixel, int coverage) {
    // Only the alpha shrinks; the colour bytes stay as they are, since alpha is straight and not
    // multiplied in. The division truncates: alpha 200 at coverage 128 gives 25600 / 255 = 100.
    return (pixel & 0xFFFFFF) | uint32_t(int(pixel >> 24) * coverage / 255) << 24;
}

} // namespace

// Counts the pixels with alpha above 4 in each row and column, then walks inward from all four
// sides past the sparse ones. Thin protrusions and faint shadows therefore do not widen the area
// the effect is measured on. Images that are not 32-bit, or are empty, give the whole rectangle.
TRect FindAquaBounds(const TBitmap& image) {
    const int w = image.Width(), h = image.Height();
    const TRect whole{0, 0, w, h};
    if (image.PixelFormat() != pf32bit || w == 0 || h == 0) return whole;
    std::vector<int> rows(size_t(h), 0), cols(size_t(w), 0);
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = image.ScanLine(y);
        for (int x = 0; x < w; ++x)
            if (row[size_t(x) * 4 + 3] > 4) {
                ++rows[size_t(y)];
                ++cols[size_t(x)];
            }
    }
    // A line has to hold more than about a sixth of its possible pixels to count. At width 64 the
    // limit is 63 / 6 = 10, so a row needs at least 11 visible pixels.
    const int rowNeed = (w - 1) / 6, colNeed = (h - 1) / 6;
    TRect r{0, 0, 0, 0};
    int y = 0;
    while (y < h && rows[size_t(y)] <= rowNeed) ++y;
    r.Top = y;
    y = h - 1;
    while (y >= 0 && rows[size_t(y)] <= rowNeed) --y;
    r.Bottom = y + 1;
    int x = 0;
    while (x < w && cols[size_t(x)] <= colNeed) ++x;
    r.Left = x;
    x = w - 1;
    while (x >= 0 && cols[size_t(x)] <= colNeed) --x;
    r.Right = x + 1;
    // Both sides need at least 10 pixels. When no row qualifies, Top ends at h and Bottom at 0, so
    // the height is negative and this test also leads to the whole image.
    if (r.Right - r.Left > 9 && r.Bottom - r.Top > 9) return r;
    return whole;
}

// Draws a frame one pixel thick; Right and Bottom are exclusive and swapped corners are put in
// order. Pixels are stored, not blended, so writing the corners twice does no harm. Parts outside
// the image are skipped one pixel at a time.
void FrameRect32(TBitmap& image, const TRect& rect, uint32_t pixel) {
    if (image.PixelFormat() != pf32bit) return;
    const int l = std::min(rect.Left, rect.Right), r = std::max(rect.Left, rect.Right);
    const int t = std::min(rect.Top, rect.Bottom), b = std::max(rect.Top, rect.Bottom);
    if (r <= l || b <= t) return;
    for (int x = l; x < r; ++x)
        for (int y : {t, b - 1})
            if (Inside(image, x, y)) Put(image, x, y, pixel);
    for (int y = t; y < b; ++y)
        for (int x : {l, r - 1})
            if (Inside(image, x, y)) Put(image, x, y, pixel);
}

// Decides each pixel by its distance from the outline and stores the colour with its alpha scaled
// by the coverage. It replaces what was there and does not blend, so it suits a fresh layer.
// Pixels without coverage are left alone.
void FillEllipse32(TBitmap& image, const TRect& rect, uint32_t pixel) {
    if (image.PixelFormat() != pf32bit) return;
    if (rect.Left == rect.Right && rect.Top == rect.Bottom) {
        if (Inside(image, rect.Left, rect.Top)) Put(image, rect.Left, rect.Top, pixel);
        return;
    }
    int l = std::min(rect.Left, rect.Right), r = std::max(rect.Left, rect.Right);
    int t = std::min(rect.Top, rect.Bottom), b = std::max(rect.Top, rect.Bottom);
    // At a side of two pixels or fewer a frame has no interior, so it already fills the shape.
    if (r - l <= 2 || b - t <= 2) {
        FrameRect32(image, TRect{l, t, r, b}, pixel);
        return;
    }
    // From here r and b are the last pixels inside. Centre and radii then run between pixel
    // centres: 0 to 10 becomes 0 to 9, with centre 4.5 and radius 4.5.
    --r;
    --b;
    const double rx = (r - l) / 2.0, ry = (b - t) / 2.0, g = std::max(rx, ry);
    const double cx = (l + r) / 2.0, cy = (t + b) / 2.0;
    std::vector<TPoint2d> polygon;
    const bool circle = rx == ry;
    if (!circle) {
        // Larger ellipses get more corners so that the polygon stays close to the curve. A longer
        // radius of 100 gives 10 + 10 + 32 = 52 corners.
        const int n = Round(std::sqrt(g) + g / 10) + 32;
        const double e = ry / rx;
        for (int i = 0; i < n; ++i) {
            const double a = 2 * Pi * i / n;
            // g is the longer radius, and e scales it down for the other axis: with e >= 1, g / e
            // equals rx, otherwise e * g equals ry.
            if (e >= 1) polygon.push_back({cx + g * std::cos(a) / e, cy + g * std::sin(a)});
            else polygon.push_back({cx + g * std::cos(a), cy + e * g * std::sin(a)});
        }
    }
    for (int y = t; y <= b; ++y)
        for (int x = l; x <= r; ++x) {
            if (!Inside(image, x, y)) continue;
            const double d = circle ? std::hypot(x - cx, y - cy) - g
                                    : DistanceToPolygon(TPoint2d{double(x), double(y)}, polygon.data(), int(polygon.size()));
            // A negative distance counts as fully inside. In the one-pixel band outside the
            // outline the edge is softened, with the argument falling from 2.8 towards 0.8;
            // further out nothing is written.
            int coverage = 0;
            if (d < 0) coverage = 255;
            else if (d < 1) coverage = EdgeCoverage(2.8 - 2 * d);
            if (coverage > 0) Put(image, x, y, Covered(pixel, coverage));
        }
}

// Scales the alpha from full strength in the top row down to about a tenth in the last. In the
// middle row of eleven, x is 0.5 and the factor 140, so alpha 200 becomes 109. A single row counts
// as the top, which avoids dividing by zero.
void FadeAlphaDownward(TBitmap& image, const TRect& rect) {
    if (image.PixelFormat() != pf32bit) return;
    const int last = rect.Bottom - 1;
    for (int y = rect.Top; y < rect.Bottom; ++y) {
        if (y < 0 || y >= image.Height()) continue;
        const double x = last == rect.Top ? 1.0 : double(last - y) / (last - rect.Top);
        const int factor = Round((0.9 * x + 0.1) * 255);
        uint8_t* row = image.ScanLine(y);
        for (int c = std::max(rect.Left, 0); c < std::min(rect.Right, image.Width()); ++c) {
            uint8_t& a = row[size_t(c) * 4 + 3];
            a = uint8_t(a * factor / 255);
        }
    }
}

void PaintRadialGlow(TBitmap& image, TColor color, double strength, double radius, int centreRow, int centreColumn) {
    if (image.PixelFormat() != pf32bit || image.Empty()) return;
    if (radius == 0) radius = std::min(image.Width(), image.Height()) * 0.49;
    const uint32_t bgr = SwapRB(ColorToRGB(color)) & 0xFFFFFF;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) {
            const double dx = x - centreColumn, dy = y - centreRow;
            // Doubling the vertical term flattens the glow: it reaches radius / 1.41 up and down.
            // Past the edge d stays at 1, where the cosine is just above zero and rounds to an
            // alpha of 0.
            const double d = std::min(1.0, std::sqrt(dx * dx + 2 * dy * dy) / radius);
            const uint8_t v = uint8_t(Round(std::cos(3.14 * d / 2) * 255 * strength));
            const uint32_t p = Get(image, x, y);
            const uint32_t blended = BlendPixelOver(bgr | uint32_t(v) << 24, p);
            // The pixel's own alpha is put back, so the glow does not change the picture's
            // outline.
            Put(image, x, y, (blended & 0xFFFFFF) | (p & 0xFF000000));
        }
}

// Darkens a pixel by how much of its neighbourhood is transparent. Neighbours beyond the bounds
// add nothing to the sum, so a fully opaque picture also darkens towards its border. Only colour
// bytes change; alpha stays.
void DarkenEdges(TBitmap& image, const TRect& bounds, double radiusFactor, double strength) {
    if (image.PixelFormat() != pf32bit) return;
    const int L = std::max(bounds.Left, 0), T = std::max(bounds.Top, 0);
    const int R = std::min(bounds.Right, image.Width()), B = std::min(bounds.Bottom, image.Height());
    const int bw = bounds.Right - bounds.Left, bh = bounds.Bottom - bounds.Top;
    if (R <= L || B <= T) return;
    const double rho = (bw + bh) / 2.0 * radiusFactor;
    const int f = Round(rho);
    std::vector<std::pair<int, int>> offsets;
    const auto consider = [&](int dx, int dy) {
        if (std::sqrt(double(dx) * dx + double(dy) * dy) <= rho) offsets.push_back({dx, dy});
    };
    // Beyond radius 9 the neighbourhood is sampled on a grid of 13 by 13 points at most, which
    // limits the work per pixel. Bounds of 100 x 60 with factor 0.15 give radius 12 and a step of
    // 2.
    if (f > 9) {
        const int s = f / 6;
        for (int k = -6; k <= 6; ++k)
            for (int l = -6; l <= 6; ++l) consider(k * s, l * s);
    } else {
        for (int k = -f; k <= f; ++k)
            for (int l = -f; l <= f; ++l) consider(k, l);
    }
    const double t = 255.0 * double(offsets.size());
    if (t == 0) return; // no neighbourhood to measure
    const int W = R - L, H = B - T;
    std::vector<int> sums(size_t(W) * H, 0);
    for (int y = T; y < B; ++y)
        for (int x = L; x < R; ++x) {
            if (image.ScanLine(y)[size_t(x) * 4 + 3] == 0) continue;
            int w = 0;
            for (auto [dx, dy] : offsets) {
                const int xx = x + dx, yy = y + dy;
                if (xx < L || xx >= R || yy < T || yy >= B) continue;
                w += image.ScanLine(yy)[size_t(xx) * 4 + 3];
            }
            sums[size_t(y - T) * W + size_t(x - L)] = w;
        }
    for (int y = T; y < B; ++y) {
        uint8_t* row = image.ScanLine(y);
        for (int x = L; x < R; ++x) {
            uint8_t* p = row + size_t(x) * 4;
            const int w = sums[size_t(y - T) * W + size_t(x - L)];
            if (w <= 0 || p[3] == 0) continue;
            // t is the sum for a fully opaque neighbourhood, so (t - w) / t is the missing share.
            // With half missing and strength 0.4, A is 0.8 and k is 204, and a channel of 200
            // becomes 160.
            const double A = std::clamp(1 - (t - w) / t * strength, 0.0, 1.0);
            const int k = Round(A * 255);
            if (k == 255) continue;
            for (int c = 0; c < 3; ++c) p[c] = uint8_t(p[c] * k / 255);
        }
    }
}

// Works on 32 bits throughout: a 32-bit image is changed in place, other formats are joined with
// their mask first and converted back at the end. The highlight goes on before the glow, and the
// edges are darkened last, so the darkening covers both.
void ApplyAquaEffect(TBitmap& image, TBitmap* mask, int highlightIntensity, int highlightSize,
                     int reflectionIntensity, int darknessIntensity, TColor lightColor) {
    if (image.Empty()) return;
    const bool is32 = image.PixelFormat() == pf32bit;
    TBitmap joined;
    if (!is32) ImageMaskToBitmap32(image, mask, joined);
    TBitmap& W = is32 ? image : joined;
    const TRect bounds = FindAquaBounds(W);
    const int L = bounds.Left, T = bounds.Top, R = bounds.Right, B = bounds.Bottom;

    TBitmap layer(W.Width(), W.Height(), pf32bit);
    // For bounds 100 wide and 100 high at size 80 the spot is 72 wide and 43 high, centred 14
    // pixels in and starting 6 below the top.
    const int hw = Round((R - L) * 0.9 * highlightSize / 100);
    const int hh = Round(hw * 0.6);
    const int x0 = L + (R - L - hw) / 2, y0 = T + (B - T) / 16;
    const uint32_t light = (SwapRB(ColorToRGB(lightColor)) & 0xFFFFFF) |
                           uint32_t(std::clamp(Round(highlightIntensity / 100.0 * 255), 0, 255)) << 24;
    const TRect spot{x0, y0, x0 + hw, y0 + hh};
    // The highlight is drawn and faded on a layer of its own, so the fade touches only its alpha
    // and not the picture's.
    FillEllipse32(layer, spot, light);
    FadeAlphaDownward(layer, spot);
    DrawBitmap32OverKeepAlpha(layer, W);

    PaintRadialGlow(W, lightColor, reflectionIntensity * 0.4 / 100, std::min(R - L, B - T) / 2.0,
                    Round(B - (B - T) * 0.3), (R + L) / 2);
    DarkenEdges(W, bounds, 0.15, darknessIntensity / 100.0);
    // The glow also writes colour into pixels with alpha 0, so this has to come after it.
    ZeroTransparentPixels32(W);
    // The size is unchanged, so only the format conversion runs: dithered where the format calls
    // for it, with alpha split into the mask at 80.
    if (!is32)
        ConvertImage(joined, nullptr, image, mask, image.PixelFormat(), image.Width(), image.Height(), 2, 80, true, 0,
                     nullptr, false);
}

} // namespace glint
