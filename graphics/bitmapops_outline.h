#pragma once
// Helpers shared by the pixel collectors and the shape images.
#include "foundation/valuelists.h"
#include "foundation/geometrytypes.h"
#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

namespace glint {

// A rectangle in 64-bit coordinates, so that widening a clip cannot overflow.
struct TBox {
    int64_t Left, Top, Right, Bottom; // half-open

    static TBox Of(const TRect& r) { return {r.Left, r.Top, r.Right, r.Bottom}; }
    bool Holds(int64_t x, int64_t y) const { return Left <= x && x < Right && Top <= y && y < Bottom; }
    bool Holds(TPoint p) const { return Holds(p.X, p.Y); }
    TBox Inflated(int64_t d) const { return {Left - d, Top - d, Right + d, Bottom + d}; }
};

// Appends to a value list, doubling its capacity when full: the lists' own growth step is fixed,
// which makes a long run of appends cost time with the square of its length.
template <typename List, typename T>
void Push(List& list, const T& value) {
    if (list.Count() == list.Capacity())
        list.SetCapacity(int32_t(std::min<int64_t>(MaxListSize, std::max<int64_t>(64, int64_t(list.Capacity()) * 2))));
    list.Add(value);
}

// Makes room for n more items as Push would grow to them, so that the next n appends can go
// through Add without a check each.
template <typename List>
void ReserveMore(List& list, int64_t n) {
    const int64_t need = int64_t(list.Count()) + n;
    if (need <= list.Capacity()) return;
    if (need > MaxListSize) ListCountError(int32_t(std::min<int64_t>(need, INT32_MAX)));
    list.SetCapacity(int32_t(std::min<int64_t>(MaxListSize, std::max({need, int64_t(64), int64_t(list.Capacity()) * 2}))));
}

// Positions of the points of a list, for "is it held yet" in constant time. Holds the first
// index of each position, as a scan of the list from the front would find it.
class TPointIndex {
public:
    TPointIndex() = default;
    explicit TPointIndex(const TListPoint& list) {
        const TPoint* p = list.Data();
        for (int32_t i = 0; i < list.Count(); ++i) Insert(p[i], i);
    }

    bool Empty() const { return used_ == 0; }

    int32_t Find(TPoint p) const {
        if (used_ == 0) return -1;
        const uint64_t key = Key(p);
        for (size_t s = Slot(key);; s = (s + 1) & mask_) {
            if (index_[s] < 0) return -1;
            if (keys_[s] == key) return index_[s];
        }
    }

    // Records p at index unless it is held already; returns whether it was new.
    bool Insert(TPoint p, int32_t index) {
        if ((used_ + 1) * 2 > index_.size()) Rehash(std::max<size_t>(64, index_.size() * 2));
        const uint64_t key = Key(p);
        size_t s = Slot(key);
        for (; index_[s] >= 0; s = (s + 1) & mask_)
            if (keys_[s] == key) return false;
        keys_[s] = key;
        index_[s] = index;
        ++used_;
        return true;
    }

private:
    static uint64_t Key(TPoint p) { return uint64_t(uint32_t(p.X)) << 32 | uint32_t(p.Y); }
    size_t Slot(uint64_t key) const { return size_t((key * 0x9E3779B97F4A7C15ull) >> shift_) & mask_; }

    void Rehash(size_t size) {
        std::vector<uint64_t> keys(size);
        std::vector<int32_t> index(size, -1);
        keys.swap(keys_);
        index.swap(index_);
        mask_ = size - 1;
        shift_ = 64 - std::countr_zero(size);
        used_ = 0;
        for (size_t s = 0; s < keys.size(); ++s)
            if (index[s] >= 0) Insert(TPoint{int32_t(keys[s] >> 32), int32_t(uint32_t(keys[s]))}, index[s]);
    }

    std::vector<uint64_t> keys_;
    std::vector<int32_t> index_;
    size_t mask_ = 0;
    int shift_ = 64;
    size_t used_ = 0;
};

// Distance from p to the segment a-b, as the plane-geometry routines measure it.
double SegmentDistance(TPoint2d p, TPoint2d a, TPoint2d b);

// Distances from pixels to an outline of line segments, answered per pixel in about constant
// time. A pixel only looks at the segments that pass near its tile, and one that has none near
// is known to be at least the reach away; within the reach the distance equals that of
// DistanceToPolyline / DistanceToPolygon (the same segment routine gives the same minimum).
class TOutlineDistance {
public:
    // The outline points[0..n-1] (closed adds the edge from the last point to the first);
    // distances below reach are exact for pixels of the box [x0..x1] x [y0..y1].
    TOutlineDistance(const TPoint2d* points, int n, bool closed, double reach, int64_t x0, int64_t y0,
                     int64_t x1, int64_t y1);

    // Exact when below the reach; otherwise some value not below it (infinity).
    double Distance(int64_t x, int64_t y) const;
    // The even-odd inside test of the closed outline (a ray to the right).
    bool Inside(int64_t x, int64_t y) const;

    static constexpr double Far = std::numeric_limits<double>::infinity();

private:
    static constexpr int TileShift = 3;
    std::vector<TPoint2d> pts_;
    std::vector<int> segA_;     // segment i runs from pts_[segA_[i]] to pts_[segB_[i]]
    std::vector<int> segB_;
    int64_t x0_, y0_, tilesX_ = 0, tilesY_ = 0;
    std::vector<int> tileStart_; // CSR: segments of tile t are tileSeg_[tileStart_[t]..tileStart_[t+1])
    std::vector<int> tileSeg_;
    // Crossings of each row of the box with the closed outline, sorted.
    std::vector<int> rowStart_;
    std::vector<double> rowCross_;
};

} // namespace glint
