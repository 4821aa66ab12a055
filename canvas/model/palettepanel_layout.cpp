/*
 * Computes where everything in the palette panel lies and which colours its picker shows, from the
 * arguments alone and without keeping state. LayoutPalPanel takes the cell size first, derives the
 * columns from it, lays the fixed and main blocks and then stacks the remaining areas downwards,
 * each starting from the bottom of the one above, so a changed height moves all that follows. The
 * wheel functions share one convention, hue clockwise from straight up and saturation growing
 * outwards, so that the marker lands on the colour painted there.
 */
#include "canvas/model/palettepanel_layout.h"

#include "foundation/geo2d.h"
#include "graphics/bitmapops.h"
#include "platform/arith.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace glint {

void PalCellSize(const TPalLayoutInput& in, int& width, int& height, int& gap)
{
    const int n = in.Count;
    const int e = SpecialRowHeight(in);
    gap = 1;
    if (in.View != TPalView::Cells) {
        if (n >= 64) {
            width = 10;
            height = 8;
        } else {
            width = in.Width < 91 ? 20 : 28;
            height = 15;
        }
        return;
    }
    if (in.LargeCells || in.CellSize == 10) {
        const bool large = in.LargeCells;
        if (n <= 32) {
            width = n <= 2 ? (large ? 56 : 40) : (large ? 28 : 20);
            height = 20;
        } else if (n <= 48) {
            width = large ? 30 : 20;
            height = 18;
        } else {
            width = large ? 14 : 10;
            // The special row is taken off before the height is shared among 32 rows: a height of
            // 246 less a row of 20 leaves 226, so cells are 7 high.
            height = Div(in.Height - e, 32);
            gap = 0;
        }
        return;
    }
    width = in.CellSize;
    if (n <= 48) {
        height = in.CellSize;
    } else {
        height = 12;
        gap = 0;
    }
}

namespace {

// Lays out count cells from index first, starting at y0; returns the top of the last row.
int LayoutBlock(TPalLayout& out, int first, int count, int y0)
{
    const int W = out.CellWidth, H = out.CellHeight, g = out.Gap;
    int lastTop = y0;
    for (int k = 0; k < count; ++k) {
        // The first cell is drawn from x = 1 with or without a gap. With a gap and width 20 the
        // cells span 1..20 and 21..40, each a pixel narrower than its step; without one and width
        // 10 they span 1..11 and 11..21 and touch.
        const int left = (1 - g) + (k % out.Columns) * W;
        const int top = y0 + (k / out.Columns) * H;
        out.Cells[size_t(first + k)] = {left + g, top + g, left + W, top + H};
        lastTop = top;
    }
    return lastTop;
}

void LayoutSpecialCells(const TPalLayoutInput& in, TPalLayout& out, int top)
{
    const int g = out.Gap;
    // While the colours do not fill one row, the special cells are as wide as a colour cell;
    // otherwise the two share the panel's width.
    const int cw = in.Count < out.Columns ? out.CellWidth : in.Width / 2;
    const int cellHeight = in.GlyphHeight + 4;
    out.Transparent.Frame = {1, top + g, cw, top + cellHeight};
    out.Transparent.Rect = {1, top + g, cw + 1, top + cellHeight};
    out.Inverted.Frame = {1 + cw, top + g, 2 * cw, top + cellHeight};
    out.Inverted.Rect = out.Inverted.Frame;
    const int dx = (cw - in.GlyphWidth) / 2, dy = (cellHeight - in.GlyphHeight) / 2;
    out.Transparent.Glyph = {out.Transparent.Frame.Left + dx, out.Transparent.Frame.Top + dy};
    out.Inverted.Glyph = {out.Inverted.Frame.Left + dx, out.Inverted.Frame.Top + dy};
}

} // namespace

TPalLayout LayoutPalPanel(const TPalLayoutInput& in)
{
    TPalLayout out;
    PalCellSize(in, out.CellWidth, out.CellHeight, out.Gap);
    // A panel narrower than one cell still gets one column.
    out.Columns = std::max(1, out.CellWidth > 0 ? in.Width / out.CellWidth : 1);
    const int n = std::max(0, in.Count);
    // The fixed block cannot exceed the colours there are, and n is raised to 0 first because the
    // clamp needs its limits in order.
    const int fixed = std::clamp(in.FixedCount, 0, n);
    const int H = out.CellHeight, g = out.Gap;
    const bool picker32 = in.View == TPalView::TrueColor32;
    // The 32-bit picker keeps its four alpha cells behind the colours, at indexes n to n + 3, and
    // they are filled in further down.
    out.Cells.resize(size_t(n + (picker32 ? 4 : 0)));

    bool anyRow = false;
    // Chosen so that CellsBottom comes out as 1 when there are no cells.
    int lastTop = 1 - H;
    if (fixed > 0) {
        lastTop = LayoutBlock(out, 0, fixed, 1);
        anyRow = true;
    }
    if (n > fixed) {
        // The main block starts on a row of its own, one pixel further down, even when the last
        // fixed row is not full.
        const int y0 = anyRow ? lastTop + H + 1 : 1;
        lastTop = LayoutBlock(out, fixed, n - fixed, y0);
        anyRow = true;
    }
    out.CellsBottom = lastTop + H;

    if (in.View == TPalView::Cells) {
        if (in.SpecialCellsDrawn)
            LayoutSpecialCells(in, out, lastTop + H + 1);
        return out;
    }

    // The picker below the cells.
    const int S = in.Width - 4;
    const int y1 = out.CellsBottom;
    // The wheel is a square of side S inside a one-pixel frame. At width 81 S is 77: the frame
    // runs from 1 to 80 and the wheel from 2 to 79.
    out.WheelFrame = {1, y1 + g, S + 3, y1 + g + S + 2};
    out.WheelRect = {2, y1 + g + 1, 2 + S, y1 + g + 1 + S};
    out.LightnessRect = {out.WheelRect.Left, out.WheelRect.Bottom + 3, out.WheelRect.Right,
                         out.WheelRect.Bottom + 3 + 12};
    int barBase = 0;
    if (picker32) {
        const TRect& L = out.LightnessRect;
        out.AlphaBarRect = {L.Left, L.Bottom + 3, L.Right, L.Bottom + 3 + 12};
        const int y2 = out.AlphaBarRect.Bottom + 1;
        const int cw = in.Width < 91 ? 20 : 28;
        for (int k = 0; k < 4; ++k) {
            const int left = (1 - g) + k * cw;
            out.Cells[size_t(n + k)] = {left + g, y2 + g, left + cw, y2 + 16};
        }
        out.AlphaAreaRect = {out.AlphaBarRect.Left, out.AlphaBarRect.Top, out.AlphaBarRect.Right, y2 + 15};
        barBase = y2 + 15;
    } else if (in.SpecialCellsDrawn) {
        LayoutSpecialCells(in, out, out.LightnessRect.Bottom + 1);
        barBase = out.Transparent.Glyph.Y + in.GlyphHeight;
    } else {
        // Without special cells the bars start below the lightness bar's frame, not over the cells.
        barBase = out.LightnessRect.Bottom + 1;
    }
    if (in.ShowRGBBars) {
        int y0 = barBase + 5;
        TRect* hits[3] = {&out.RedBarRect, &out.GreenBarRect, &out.BlueBarRect};
        for (int i = 0; i < 3; ++i) {
            if (i > 0)
                y0 += 13;
            const TRect bar{out.LightnessRect.Left + 1, y0 + 3, out.LightnessRect.Right - 1, y0 + 3 + 4};
            // Bars are 4 high and 13 apart. The hit rectangle reaches 2 above and 5 below, 11 in
            // all, so neighbouring ones stay 2 pixels apart and a point hits one bar at most.
            out.BarRects[i] = bar;
            *hits[i] = {bar.Left, bar.Top - 2, bar.Right, bar.Bottom + 5};
        }
    }
    return out;
}

int PalFitHeight(int parentHeight, int top)
{
    const int b = top + 24;
    // The height is 24 plus whole steps of 32. For a parent of 400 and a top of 10, b is 34 and
    // 366 holds 11 steps, giving 376. The correction below lowers k when the quotient came out too
    // high for the parent, and the default height is the least returned.
    int k = Div(parentHeight - b, 32);
    if (parentHeight < k * 32 + b)
        --k;
    return std::max(k * 32 + 24, PalDefaultHeight);
}

double PalHueOf(int dx, int dy)
{
    return VectorAngle(-dy, dx) / (2 * std::numbers::pi);
}

std::vector<uint8_t> PalWheelPixels(int side)
{
    std::vector<uint8_t> pixels;
    if (side <= 0)
        return pixels;
    pixels.resize(size_t(side) * size_t(side) * 3);
    const int r = side / 2;
    uint8_t* p = pixels.data();
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x, p += 3) {
            const int dx = x - r, dy = y - r;
            // Capped at 1, so the corners outside the circle carry the rim's full saturation. A
            // side of 1 has radius 0 and would divide by it.
            const double s = r > 0 ? std::min(1.0, std::sqrt(double(dx * dx + dy * dy)) / r) : 0.0;
            uint8_t rgb[3];
            HSLToRGB(rgb, PalHueOf(dx, dy), s, 0.5);
            p[0] = rgb[2];
            p[1] = rgb[1];
            p[2] = rgb[0];
        }
    }
    return pixels;
}

TPoint PalWheelMarker(uint32_t color, int side)
{
    double h, s, l;
    ColorToHSL(TColor(color & 0xFFFFFF), h, s, l);
    const int r = side / 2;
    const double a = 2 * std::numbers::pi * h;
    // The inverse of PalHueOf: sine gives x and cosine goes upwards. At side 77 the radius is 38,
    // so a fully saturated hue of 0.25 lands at (76, 38), the right rim.
    return {r + Round(std::sin(a) * s * r), r - Round(std::cos(a) * s * r)};
}

int PalRampValue(int x, int width)
{
    // The two columns at either end give the exact limits. What lies between implies a width of at
    // least 5, so the divisor cannot be 0; at width 103 column 41 gives 40 / 100 * 255 = 102.
    if (x <= 1)
        return 0;
    if (x >= width - 2)
        return 255;
    return ClampByte(Round(double(x - 1) / double(width - 3) * 255));
}

} // namespace glint
