/*
 * Measures how far pixels lie from a polyline or polygon and tells whether they fall inside it,
 * doing the costly work once up front. The constructor files each segment under the 8 by 8 pixel
 * tiles it could matter to and, for a closed outline, stores the sorted crossings of every pixel
 * row. The two queries then only read those tables: one scans the segments of a single tile, the
 * other searches a single row.
 */
#include "graphics/bitmapops_outline.h"
#include "foundation/geo2d.h"
#include <algorithm>
#include <cmath>

namespace glint {

double SegmentDistance(TPoint2d p, TPoint2d a, TPoint2d b) {
    double A, B, C;
    LineThroughPoints(A, B, C, a, b);
    return DistanceToSegment(A, B, C, a, b, p);
}

TOutlineDistance::TOutlineDistance(const TPoint2d* points, int n, bool closed, double reach, int64_t x0,
                                   int64_t y0, int64_t x1, int64_t y1)
    : pts_(points, points + std::max(n, 0)), x0_(x0), y0_(y0) {
    // Returning here leaves no tiles and no rows, so Distance answers Far and Inside answers
    // false.
    if (n <= 0 || x1 < x0 || y1 < y0) return;
    // A lone point becomes a segment from itself to itself.
    if (n == 1) {
        segA_.push_back(0);
        segB_.push_back(0);
    } else {
        for (int i = 0; i + 1 < n; ++i) {
            segA_.push_back(i);
            segB_.push_back(i + 1);
        }
        if (closed) {
            segA_.push_back(n - 1);
            segB_.push_back(0);
        }
    }
    tilesX_ = ((x1 - x0) >> TileShift) + 1;
    tilesY_ = ((y1 - y0) >> TileShift) + 1;

    // Each segment goes to every tile that its box, grown by the reach and a safety pixel, meets.
    const double grow = (std::isfinite(reach) ? std::max(reach, 0.0) : 0.0) + 1.0;
    // Limits are compared as doubles before any cast, so huge values are clamped and NaN is
    // refused. With origin 0 and grow 5, a segment from 10 to 20 gives 5 to 25, tiles 0 to 3.
    auto tileRange = [&](double lo, double hi, int64_t origin, int64_t tiles, int64_t& t0, int64_t& t1) {
        const double a = std::floor(lo - grow) - double(origin), b = std::ceil(hi + grow) - double(origin);
        if (!(b >= 0) || !(a < double(tiles << TileShift))) return false;
        t0 = a <= 0 ? 0 : int64_t(a) >> TileShift;
        t1 = std::min<int64_t>(tiles - 1, b >= double(tiles << TileShift) ? tiles - 1 : int64_t(b) >> TileShift);
        return t0 <= t1;
    };
    std::vector<int64_t> counts(size_t(tilesX_ * tilesY_) + 1, 0);
    struct Span { int64_t tx0, tx1, ty0, ty1; bool used; };
    std::vector<Span> spans(segA_.size());
    for (size_t s = 0; s < segA_.size(); ++s) {
        const TPoint2d a = pts_[size_t(segA_[s])], b = pts_[size_t(segB_[s])];
        Span& sp = spans[s];
        sp.used = tileRange(std::min(a.X, b.X), std::max(a.X, b.X), x0_, tilesX_, sp.tx0, sp.tx1) &&
                  tileRange(std::min(a.Y, b.Y), std::max(a.Y, b.Y), y0_, tilesY_, sp.ty0, sp.ty1);
        if (!sp.used) continue;
        for (int64_t ty = sp.ty0; ty <= sp.ty1; ++ty)
            for (int64_t tx = sp.tx0; tx <= sp.tx1; ++tx) ++counts[size_t(ty * tilesX_ + tx)];
    }
    // Running totals turn counts 2, 0, 3 into starts 0, 2, 2 and the end mark 5.
    tileStart_.assign(counts.size(), 0);
    int64_t total = 0;
    for (size_t t = 0; t + 1 < counts.size(); ++t) {
        tileStart_[t] = int(total);
        total += counts[t];
    }
    tileStart_.back() = int(total);
    tileSeg_.assign(size_t(total), 0);
    // Write cursors per tile; this pass must walk the same spans as the counting pass to fill each
    // range exactly.
    std::vector<int> fill(tileStart_.begin(), tileStart_.end() - 1);
    for (size_t s = 0; s < segA_.size(); ++s) {
        const Span& sp = spans[s];
        if (!sp.used) continue;
        for (int64_t ty = sp.ty0; ty <= sp.ty1; ++ty)
            for (int64_t tx = sp.tx0; tx <= sp.tx1; ++tx) tileSeg_[size_t(fill[size_t(ty * tilesX_ + tx)]++)] = int(s);
    }

    if (closed && n >= 2) {
        rowStart_.assign(size_t(y1 - y0 + 2), 0);
        for (int64_t y = y0; y <= y1; ++y) {
            rowStart_[size_t(y - y0)] = int(rowCross_.size());
            const double py = double(y);
            for (int i = 0, j = n - 1; i < n; j = i++) {
                const TPoint2d pi = pts_[size_t(i)], pj = pts_[size_t(j)];
                // The one-sided test counts a shared vertex once and skips level edges, so the
                // divisor is never zero.
                if ((py > pi.Y) != (py > pj.Y)) rowCross_.push_back(pi.X + (py - pi.Y) * (pj.X - pi.X) / (pj.Y - pi.Y));
            }
            std::sort(rowCross_.begin() + rowStart_[size_t(y - y0)], rowCross_.end());
        }
        rowStart_.back() = int(rowCross_.size());
    }
}

double TOutlineDistance::Distance(int64_t x, int64_t y) const {
    const int64_t dx = x - x0_, dy = y - y0_;
    if (dx < 0 || dy < 0) return Far;
    const int64_t tx = dx >> TileShift, ty = dy >> TileShift;
    if (tx >= tilesX_ || ty >= tilesY_) return Far;
    const size_t t = size_t(ty * tilesX_ + tx);
    double best = Far;
    const TPoint2d p{double(x), double(y)};
    for (int k = tileStart_[t]; k < tileStart_[t + 1]; ++k) {
        const int s = tileSeg_[size_t(k)];
        best = std::min(best, SegmentDistance(p, pts_[size_t(segA_[size_t(s)])], pts_[size_t(segB_[size_t(s)])]));
    }
    return best;
}

bool TOutlineDistance::Inside(int64_t x, int64_t y) const {
    // rowStart_ holds one entry more than there are rows, since each row ends where the next
    // begins.
    if (rowStart_.empty() || y < y0_ || y - y0_ + 1 >= int64_t(rowStart_.size())) return false;
    const auto begin = rowCross_.begin() + rowStart_[size_t(y - y0_)];
    const auto end = rowCross_.begin() + rowStart_[size_t(y - y0_ + 1)];
    // Crossings to the right of x.
    return (end - std::upper_bound(begin, end, double(x))) % 2 == 1;
}

} // namespace glint
