/*
 * Computes status bar panel widths and glyph positions from plain numbers, without touching a
 * window.
 */
#include "shell/model/StatusBarLayout.h"

#include <algorithm>
#include <numeric>

namespace glint {

std::array<int, 7> ResizeStatusPanels(int barWidth, const std::array<int, 7>& widths)
{
    const int sum = std::accumulate(widths.begin(), widths.end(), 0);
    const int available = std::max(250, barWidth + widths[0] + widths[1] - sum);
    std::array<int, 7> out = widths;
    out[0] = available * 3 / 4;
    // Subtracting gives panel 1 the remainder lost in rounding. With the standard widths and an
    // 800 pixel bar, 570 is available and splits into 427 and 143.
    out[1] = available - out[0];
    return out;
}

TStatusGlyphPlaces StatusGlyphPlaces(const std::array<int, 7>& widths, int barHeight, int glyphHeight)
{
    const int y = (barHeight - glyphHeight) / 2;
    const int x = widths[0] + widths[1] + 2;
    return {QPoint(x, y), QPoint(x + widths[2], y), QPoint(x + widths[2] + widths[3], y)};
}

} // namespace glint
