#pragma once
// What the canvas view shows under transparent pixels, shared by the back buffer, the overlays and
// the tools' preview cells: the transparency pattern in client pixels, anchored at the image's
// top-left on screen.
#include "platform/colormatch.h"
#include "platform/colors.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace glint::viewcells {

inline int FloorDiv(int a, int b)
{
    const int q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}
inline int CeilDiv(int a, int b) { return -FloorDiv(-a, b); }
inline int FloorMod(int a, int b) { return a - FloorDiv(a, b) * b; }

// A colour value (red in byte 0) as an opaque RGB32 pixel.
inline uint32_t Opaque(TColor c) { return SwapRB(ColorToRGB(c) & 0xFFFFFF) | 0xFF000000u; }

inline bool IsPatternStyle(int style) { return (style >= 1 && style <= 6) || style == 10; }

// Row(y, anchorY) is row y of the client, (y - anchorY) mod the period into the pattern; a style
// without a pattern is colour 1 everywhere.
class TPattern {
public:
    TPattern(int style, TColor c1, TColor c2, int width, int anchorX)
        : c1_(Opaque(c1)), c2_(Opaque(c2))
    {
        int cell = 0, stripe = 0;
        bool falling = false, swap = false;
        switch (style) {
        case 1: cell = 8; break;
        case 2: cell = 4; swap = true; break;
        case 10: cell = 8; swap = true; break;
        case 3: stripe = 2; break;
        case 4: stripe = 2; falling = true; break;
        case 5: stripe = 3; break;
        case 6: stripe = 3; falling = true; break;
        default:
            period_ = 1;
            width_ = std::max(width, 0);
            rows_.assign(size_t(width_), c1_);
            repeats_.assign(1, true);
            return;
        }
        const uint32_t first = swap ? c2_ : c1_, second = swap ? c1_ : c2_;
        period_ = cell ? 2 * cell : 2 * stripe;
        rows_.resize(size_t(period_) * size_t(std::max(width, 0)));
        for (int py = 0; py < period_; ++py) {
            uint32_t* row = rows_.data() + size_t(py) * size_t(width);
            for (int x = 0; x < width; ++x) {
                const int dx = x - anchorX;
                bool odd;
                if (cell)
                    odd = ((FloorDiv(dx, cell) ^ FloorDiv(py, cell)) & 1) != 0;
                else
                    odd = (FloorDiv(falling ? dx - py : dx + py, stripe) & 1) != 0;
                row[x] = odd ? second : first;
            }
        }
        width_ = std::max(width, 0);
        // Row py repeats the row above it (the rows of a chequer square, say).
        for (int py = 0; py < period_; ++py) {
            const uint32_t* row = rows_.data() + size_t(py) * size_t(width_);
            const uint32_t* above = rows_.data() + size_t((py + period_ - 1) % period_) * size_t(width_);
            repeats_.push_back(std::equal(row, row + width_, above));
        }
    }
    const uint32_t* Row(int y, int anchorY) const
    {
        return rows_.data() + size_t(FloorMod(y - anchorY, period_)) * size_t(width_);
    }
    // Whether client row y shows the same pattern as row y - 1.
    bool RepeatsAbove(int y, int anchorY) const { return repeats_[size_t(FloorMod(y - anchorY, period_))]; }
    int Period() const { return period_; }
    uint32_t C1() const { return c1_; }
    uint32_t C2() const { return c2_; }

private:
    uint32_t c1_, c2_;
    int period_ = 1;
    int width_ = 0;
    std::vector<uint32_t> rows_;
    std::vector<bool> repeats_;
};

} // namespace glint::viewcells
