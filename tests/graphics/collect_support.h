/*
 * Copies collector results into plain vectors and tests them as sets of pixels. The copies keep
 * list order, so comparing two of them also compares the order of collection, while the duplicate
 * and connection checks ignore order. The functions share no state and are inline, so several test
 * files can include them.
 */
#pragma once
// Small helpers of the collector tests: pixel lists as vectors, and the shape properties every
// collector keeps (no duplicates, inside the clip, joined).
#include "foundation/valuelists.h"
#include "foundation/geo2d.h"
#include <algorithm>
#include <queue>
#include <set>
#include <string>
#include <vector>

namespace glint::collect_test {

using Pixels = std::vector<TPoint>;

inline Pixels ToPixels(const TListPoint& list) {
    return Pixels(list.Data(), list.Data() + list.Count());
}

// Widens bytes to int so that failures print numbers, not characters.
inline std::vector<int> ToBytes(const TListByte& list) {
    return std::vector<int>(list.Data(), list.Data() + list.Count());
}

// Appended piece by piece: g++ 12 misreads the chained operator+ as an overlapping copy.
inline std::string Show(TPoint p)
{
    std::string s = "(";
    s += std::to_string(p.X);
    s += ',';
    s += std::to_string(p.Y);
    s += ')';
    return s;
}

// Left and top are inclusive, right and bottom exclusive: {0, 0, 100, 80} holds (99,79) but not
// (100,79).
inline bool InClip(TPoint p, const TRect& r) { return r.Left <= p.X && p.X < r.Right && r.Top <= p.Y && p.Y < r.Bottom; }

inline bool Contains(const Pixels& pixels, TPoint p) { return std::find(pixels.begin(), pixels.end(), p) != pixels.end(); }

inline bool HasDuplicates(const Pixels& pixels) {
    // Pairs bring the ordering that std::set needs.
    std::set<std::pair<int, int>> seen;
    for (const TPoint& p : pixels)
        if (!seen.insert({p.X, p.Y}).second) return true;
    return false;
}

// One 8-connected piece.
inline bool IsConnected(const Pixels& pixels) {
    if (pixels.empty()) return true;
    // Holds the pixels not reached yet; duplicates collapse here.
    std::set<std::pair<int, int>> left;
    for (const TPoint& p : pixels) left.insert({p.X, p.Y});
    std::queue<std::pair<int, int>> todo;
    todo.push(*left.begin());
    left.erase(left.begin());
    while (!todo.empty()) {
        const auto [x, y] = todo.front();
        todo.pop();
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                auto it = left.find({x + dx, y + dy});
                if (it == left.end()) continue;
                // Queue before erasing, which invalidates the iterator. Erasing at once keeps a
                // pixel from being queued twice.
                todo.push(*it);
                left.erase(it);
            }
    }
    return left.empty();
}

// Needs at least three points and passes on the status of ArcFromThreePoints.
inline int ArcCircle(const Pixels& three, double& cx, double& cy, double& r, double& a0, double& sweep) {
    auto d = [](TPoint p) { return TPoint2d{double(p.X), double(p.Y)}; };
    return ArcFromThreePoints(cx, cy, r, d(three[0]), d(three[1]), d(three[2]), a0, sweep);
}

} // namespace glint::collect_test
