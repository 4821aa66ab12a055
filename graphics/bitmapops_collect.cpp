#include "graphics/bitmapops_collect.h"
#include "foundation/geo2d.h"
#include "graphics/bitmapops_outline.h"
#include "platform/arith.h"
#include "platform/bitmap.h"
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace glint {

namespace {

// Appends p when inside the clip and not held yet.
void AddNew(TPoint p, const TBox& clip, TListPoint& points, TPointIndex& index) {
    if (clip.Holds(p) && index.Insert(p, points.Count())) Push(points, p);
}

// The points one call adds to a list that may hold points already: the candidates are gathered
// first, each once in the order of its first appearance, then the list is read once to find the
// ones it holds. Each call so costs one pass over the list, however long the stroke has grown.
class TCandidates {
public:
    // Records q (once); returns its candidate number.
    int32_t Add(TPoint q) {
        const int32_t n = int32_t(points_.size());
        if (!index_.Insert(q, n)) return index_.Find(q);
        points_.push_back(q);
        return n;
    }
    const std::vector<TPoint>& Points() const { return points_; }

    // For each candidate, the first index at which the list holds it, or -1.
    std::vector<int32_t> Held(const TListPoint& list) const {
        std::vector<int32_t> held(points_.size(), -1);
        if (points_.empty()) return held;
        const TPoint* p = list.Data();
        for (int32_t i = 0; i < list.Count(); ++i) {
            const int32_t c = index_.Find(p[i]);
            if (c >= 0 && held[size_t(c)] < 0) held[size_t(c)] = i;
        }
        return held;
    }

    // Appends the candidates that the list does not hold, in order.
    void AppendNew(TListPoint& list) const {
        const std::vector<int32_t> held = Held(list);
        for (size_t k = 0; k < points_.size(); ++k)
            if (held[k] < 0) Push(list, points_[k]);
    }

private:
    TPointIndex index_;
    std::vector<TPoint> points_;
};

// The integer line of BresenhamPoints, calling visit(x, y) for the points whose major coordinate
// lies in lo..hi, in walking order. The walk starts at the first of them directly (the count of
// minor steps after k major steps is (2mk + M) div 2M), so a clipped walk costs no more than the
// clip's span, however far away the ends lie.
template <typename Visit>
void WalkLine(TPoint a, TPoint b, int64_t lo, int64_t hi, bool clipMajor, Visit&& visit) {
    const int64_t dx = int64_t(b.X) - a.X, dy = int64_t(b.Y) - a.Y;
    const bool alongY = std::abs(dy) > std::abs(dx);
    if ((alongY ? a.Y > b.Y : a.X > b.X)) std::swap(a, b);
    const int64_t a0 = alongY ? a.Y : a.X, a1 = alongY ? b.Y : b.X; // major, a0 <= a1
    const int64_t m0 = alongY ? a.X : a.Y, m1 = alongY ? b.X : b.Y; // minor
    const int64_t M = a1 - a0, m = std::abs(m1 - m0), sm = m1 >= m0 ? 1 : -1;
    int64_t k0 = 0, k1 = M;
    if (clipMajor) {
        k0 = std::max<int64_t>(0, lo - a0);
        k1 = std::min<int64_t>(M, hi - a0);
    }
    if (k0 > k1) return;
    // From the line's start (every unclipped walk) no minor step is taken yet.
    int64_t n = M == 0 || k0 == 0 ? 0 : int64_t((__int128(2) * m * k0 + M) / (__int128(2) * M));
    int64_t d = 2 * m - M + 2 * m * k0 - 2 * M * n; // at most a few times 2^33 in size
    for (int64_t k = k0;; ++k) {
        const int64_t major = a0 + k, minor = m0 + sm * n;
        if (alongY) visit(minor, major);
        else visit(major, minor);
        if (k == k1) break;
        if (d >= 0) {
            ++n;
            d -= 2 * M;
        }
        d += 2 * m;
    }
}

bool MajorIsY(TPoint a, TPoint b) { return std::abs(int64_t(b.Y) - a.Y) > std::abs(int64_t(b.X) - a.X); }

void CollectLine(TPoint a, TPoint b, const TBox& clip, TListPoint& points, TPointIndex& index) {
    const bool alongY = MajorIsY(a, b);
    WalkLine(a, b, alongY ? clip.Top : clip.Left, (alongY ? clip.Bottom : clip.Right) - 1, true,
             [&](int64_t x, int64_t y) {
                 if (clip.Holds(x, y)) AddNew(TPoint{int32_t(x), int32_t(y)}, clip, points, index);
             });
}

// The points of the line whose major coordinate can reach the clip when offset by lo..hi on
// the x axis and by tlo..thi on the y axis (the brushes' reach).
std::vector<TPoint> LinePointsNear(TPoint a, TPoint b, const TBox& clip, int64_t xlo, int64_t xhi, int64_t ylo,
                                   int64_t yhi) {
    std::vector<TPoint> line;
    const bool alongY = MajorIsY(a, b);
    const int64_t lo = alongY ? clip.Top - yhi : clip.Left - xhi;
    const int64_t hi = alongY ? clip.Bottom - 1 - ylo : clip.Right - 1 - xlo;
    WalkLine(a, b, lo, hi, true, [&](int64_t x, int64_t y) { line.push_back(TPoint{int32_t(x), int32_t(y)}); });
    return line;
}

std::mt19937& DefaultRandom() {
    static std::mt19937 generator{std::random_device{}()};
    return generator;
}

// The four control points of a curve (three: the third twice).
std::array<TPoint, 4> CurvePoints(const TListPoint& control) {
    const TPoint* c = control.Data();
    return {c[0], c[1], c[2], control.Count() >= 4 ? c[3] : c[2]};
}

} // namespace

void BresenhamPoints(TPoint start, TPoint end, TListPoint& points) {
    const int64_t span = std::max(std::abs(int64_t(end.X) - start.X), std::abs(int64_t(end.Y) - start.Y)) + 1;
    if (points.Count() + span > MaxListSize) ListCountError(int32_t(std::min<int64_t>(points.Count() + span, INT32_MAX)));
    WalkLine(start, end, 0, 0, false, [&](int64_t x, int64_t y) { Push(points, TPoint{int32_t(x), int32_t(y)}); });
}

namespace {

// The line clipped, or into a list that holds points already. Kept apart from the common case
// (a stroke's step inside the image) so that the latter does not pay for its setup.
[[gnu::noinline]] void CollectClippedLine(TPoint start, TPoint end, const TBox& box, TListPoint& points) {
    const bool alongY = MajorIsY(start, end);
    const int64_t lo = alongY ? box.Top : box.Left, hi = (alongY ? box.Bottom : box.Right) - 1;
    // The walk meets each major coordinate once, rising: its points are distinct, so an empty
    // list takes them as they come, and a point of a list is one of them only if the one at its
    // major coordinate is the same point.
    if (points.Count() == 0) {
        // At most one point per major coordinate of the line inside the clip.
        const int64_t a0 = alongY ? start.Y : start.X, a1 = alongY ? end.Y : end.X;
        const int64_t span = std::min(hi, std::max(a0, a1)) - std::max(lo, std::min(a0, a1)) + 1;
        if (span <= 0) return;
        ReserveMore(points, span);
        WalkLine(start, end, lo, hi, true, [&](int64_t x, int64_t y) {
            if (box.Holds(x, y)) points.Add(TPoint{int32_t(x), int32_t(y)});
        });
        return;
    }
    std::vector<TPoint> line;
    WalkLine(start, end, lo, hi, true, [&](int64_t x, int64_t y) {
        if (box.Holds(x, y)) line.push_back(TPoint{int32_t(x), int32_t(y)});
    });
    if (line.empty()) return;
    const auto major = [alongY](TPoint p) { return alongY ? p.Y : p.X; };
    std::vector<bool> held(line.size());
    const TPoint* p = points.Data();
    for (int32_t i = 0; i < points.Count(); ++i) {
        const auto at = std::lower_bound(line.begin(), line.end(), major(p[i]),
                                         [&](TPoint a, int32_t m) { return major(a) < m; });
        if (at != line.end() && *at == p[i]) held[size_t(at - line.begin())] = true;
    }
    for (size_t k = 0; k < line.size(); ++k)
        if (!held[k]) Push(points, line[k]);
}

} // namespace

void CollectLinePoints(TPoint start, TPoint end, const TRect& clip, TListPoint& points) {
    const TBox box = TBox::Of(clip);
    if (points.Count() == 0 && box.Holds(start) && box.Holds(end)) {
        // The clip holds the whole line (a box holds every point between two of its own).
        ReserveMore(points, std::max(std::abs(int64_t(end.X) - start.X), std::abs(int64_t(end.Y) - start.Y)) + 1);
        if (start == end) points.Add(start);
        else WalkLine(start, end, 0, 0, false, [&](int64_t x, int64_t y) { points.Add(TPoint{int32_t(x), int32_t(y)}); });
        return;
    }
    CollectClippedLine(start, end, box, points);
}

void CollectSprayPoints(TPoint centre, int32_t radius, const TRect& clip, TListPoint& points,
                        const TRandomInt& random) {
    if (radius <= 0) return;
    auto draw = [&](int32_t n) -> int64_t {
        if (random) return random(n);
        return std::uniform_int_distribution<int32_t>(0, n - 1)(DefaultRandom());
    };
    const TBox box = TBox::Of(clip);
    TCandidates candidates;
    const int64_t r = radius, rounds = r * r / 8 + 1;
    static constexpr int Signs[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    for (int64_t round = 0; round < rounds; ++round) {
        for (const auto& s : Signs) {
            const int64_t a = draw(radius), b = draw(radius);
            const int64_t x = centre.X + s[0] * a, y = centre.Y + s[1] * b;
            if (box.Holds(x, y) && a * a + b * b < r * r) candidates.Add(TPoint{int32_t(x), int32_t(y)});
        }
    }
    candidates.AppendNew(points);
}

void CollectBrushLinePoints(const TListPoint& brush, TPoint start, TPoint end, const TRect& clip,
                            TListPoint& points) {
    if (brush.Count() == 0) return;
    const TPoint* offsets = brush.Data();
    int64_t xlo = INT64_MAX, xhi = INT64_MIN, ylo = INT64_MAX, yhi = INT64_MIN;
    for (int32_t i = 0; i < brush.Count(); ++i) {
        xlo = std::min<int64_t>(xlo, offsets[i].X);
        xhi = std::max<int64_t>(xhi, offsets[i].X);
        ylo = std::min<int64_t>(ylo, offsets[i].Y);
        yhi = std::max<int64_t>(yhi, offsets[i].Y);
    }
    const TBox box = TBox::Of(clip);
    TCandidates candidates;
    for (const TPoint& p : LinePointsNear(start, end, box, xlo, xhi, ylo, yhi))
        for (int32_t i = 0; i < brush.Count(); ++i) {
            const int64_t x = int64_t(p.X) + offsets[i].X, y = int64_t(p.Y) + offsets[i].Y;
            if (box.Holds(x, y)) candidates.Add(TPoint{int32_t(x), int32_t(y)});
        }
    candidates.AppendNew(points);
}

void CollectSoftBrushLinePoints(const TListByte& brush, TPoint start, TPoint end, const TRect& clip,
                                TListPoint& points, TListByte& weights) {
    const int32_t s = Round(std::sqrt(double(brush.Count())));
    if (s <= 0) return;
    const uint8_t* w = brush.Data();
    const int64_t half = s / 2;
    const TBox box = TBox::Of(clip);
    TCandidates candidates;
    std::vector<uint8_t> highest; // per candidate
    for (const TPoint& p : LinePointsNear(start, end, box, -half, s - 1 - half, -half, s - 1 - half))
        for (int32_t f = 0; f < s; ++f)
            for (int32_t c = 0; c < s; ++c) {
                // A list shorter than s x s counts as weight 0 where it ends.
                const int64_t at = int64_t(f) * s + c;
                const uint8_t weight = at < brush.Count() ? w[at] : 0;
                if (weight == 0) continue;
                const int64_t x = p.X + c - half, y = p.Y + f - half;
                if (!box.Holds(x, y)) continue;
                const size_t k = size_t(candidates.Add(TPoint{int32_t(x), int32_t(y)}));
                if (k == highest.size()) highest.push_back(weight);
                else highest[k] = std::max(highest[k], weight);
            }
    // Held pixels keep the larger weight; new ones come in order with their highest weight.
    const std::vector<int32_t> held = candidates.Held(points);
    for (size_t k = 0; k < held.size(); ++k) {
        if (held[k] < 0) {
            Push(points, candidates.Points()[k]);
            Push(weights, highest[k]);
        } else if (held[k] < weights.Count() && weights.Data()[held[k]] < highest[k]) {
            weights.Data()[held[k]] = highest[k];
        }
    }
}

void CollectBezierPoints(const TListPoint& control, const TRect& clip, TListPoint& points, TBitmap*) {
    const int32_t count = control.Count();
    if (count == 0) return;
    if (count <= 2) {
        CollectLinePoints(control.GetItem(0), control.GetItem(count - 1), clip, points);
        return;
    }
    const auto P = CurvePoints(control);
    const TBox box = TBox::Of(clip);

    // Flattened into short chords (about two pixels each along the control polygon, at most 1024),
    // each drawn as a pen draws it: its last pixel is left to the next chord, the curve's very
    // last pixel is left out.
    double length = 0;
    for (int i = 0; i < 3; ++i) length += std::hypot(double(P[i + 1].X) - P[i].X, double(P[i + 1].Y) - P[i].Y);
    const int chords = int(std::clamp(std::ceil(length / 2), 1.0, 1024.0));
    std::vector<TPoint> vertices;
    for (int k = 0; k <= chords; ++k) {
        const double t = double(k) / chords, u = 1 - t;
        const double b0 = u * u * u, b1 = 3 * t * u * u, b2 = 3 * t * t * u, b3 = t * t * t;
        const double x = b0 * P[0].X + b1 * P[1].X + b2 * P[2].X + b3 * P[3].X;
        const double y = b0 * P[0].Y + b1 * P[1].Y + b2 * P[2].Y + b3 * P[3].Y;
        const TPoint v{Round(x), Round(y)};
        if (vertices.empty() || vertices.back() != v) vertices.push_back(v);
    }
    std::vector<TPoint> pixels;
    for (size_t i = 0; i + 1 < vertices.size(); ++i) {
        const TPoint a = vertices[i], b = vertices[i + 1];
        const bool alongY = MajorIsY(a, b);
        WalkLine(a, b, alongY ? box.Top : box.Left, (alongY ? box.Bottom : box.Right) - 1, true,
                 [&](int64_t x, int64_t y) {
                     if ((x != b.X || y != b.Y) && box.Holds(x, y)) pixels.push_back(TPoint{int32_t(x), int32_t(y)});
                 });
    }
    // Bottom row first, left to right, each pixel once.
    std::sort(pixels.begin(), pixels.end(), [](TPoint a, TPoint b) { return a.Y != b.Y ? a.Y > b.Y : a.X < b.X; });
    pixels.erase(std::unique(pixels.begin(), pixels.end()), pixels.end());
    for (const TPoint& p : pixels) Push(points, p);
    if (box.Holds(P[3])) Push(points, P[3]);
}

void CollectArcPoints(const TListPoint& three, const TRect& clip, TListPoint& points) {
    const int32_t count = three.Count();
    if (count == 0) return;
    if (count <= 2) {
        CollectLinePoints(three.GetItem(0), three.GetItem(count - 1), clip, points);
        return;
    }
    const TPoint p0 = three.GetItem(0), p1 = three.GetItem(1), p2 = three.GetItem(2);
    double cx, cy, R, a0, S;
    if (p0 == p1 || p1 == p2 || p0 == p2 ||
        ArcFromThreePoints(cx, cy, R, TPoint2d{double(p0.X), double(p0.Y)}, TPoint2d{double(p1.X), double(p1.Y)},
                           TPoint2d{double(p2.X), double(p2.Y)}, a0, S) != 0) {
        CollectLinePoints(p0, p2, clip, points);
        return;
    }
    const TBox box = TBox::Of(clip);
    points.Clear();
    TPointIndex index(points);
    AddNew(p0, box, points, index);
    auto at = [&](double angle) { return TPoint2d{cx + R * std::cos(angle), cy + R * std::sin(angle)}; };

    if (R >= 40) {
        const int64_t n = std::max<int64_t>(1, std::abs(Round64(S * 32)));
        TPoint previous{};
        for (int64_t k = 0; k <= n; ++k) {
            const TPoint2d e = at(a0 + double(k) * S / double(n));
            const TPoint q{Round(e.X), Round(e.Y)};
            if (k > 0) CollectLine(previous, q, box, points, index);
            previous = q;
        }
        AddNew(p2, box, points, index);
        return;
    }

    const TBox wide = box.Inflated(12);
    const int64_t n = std::clamp<int64_t>(std::abs(Round64(R * S * 2)), 10, 3000);
    for (int64_t k = 0; k <= n; ++k) {
        const TPoint2d e = at(a0 + double(k) * S / double(n));
        const TPoint q{Round(e.X), Round(e.Y)};
        const double fx = e.X - q.X, fy = e.Y - q.Y;
        if (std::abs(fx) + std::abs(fy) < 0.5 && fx != 0 && fy != 0) AddNew(q, wide, points, index);
    }
    AddNew(p2, wide, points, index);

    // Join samples that landed apart, from the last pair back to the first.
    const TBox inner = wide.Inflated(-1);
    for (int32_t i = points.Count() - 2; i >= 0; --i) {
        const TPoint a = points.Data()[i], b = points.Data()[i + 1];
        const int64_t dx = std::abs(int64_t(b.X) - a.X), dy = std::abs(int64_t(b.Y) - a.Y);
        if ((dx > 1 || dy > 1) && dx <= 10 && dy <= 10 && (inner.Holds(a) || inner.Holds(b)))
            CollectLine(a, b, wide, points, index);
    }

    // Keep only what lies inside the clip as given, in order.
    TPoint* p = points.Data();
    int32_t kept = 0;
    for (int32_t i = 0; i < points.Count(); ++i)
        if (box.Holds(p[i])) p[kept++] = p[i];
    points.SetCount(kept);
}

std::unique_ptr<TBitmap> NewGrayBitmap8() {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(pf8bit);
    std::array<uint32_t, 256> grey{};
    for (uint32_t i = 0; i < 256; ++i) grey[i] = i | i << 8 | i << 16;
    bitmap->SetColorTable(grey);
    return bitmap;
}

} // namespace glint
