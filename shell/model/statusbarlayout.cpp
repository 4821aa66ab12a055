/*
 * Pure arithmetic on the sizes passed in: no state is kept and no widget touched, so the caller
 * applies the results.
 */
#include "shell/model/statusbarlayout.h"

#include <algorithm>
#include <numeric>

namespace glint {

std::array<int, 7> ResizeStatusPanels(int barWidth, const std::array<int, 7>& widths)
{
    const int sum = std::accumulate(widths.begin(), widths.end(), 0);
    const int available = std::max(250, barWidth + widths[0] + widths[1] - sum);
    std::array<int, 7> out = widths;
    // With kStatusPanelWidths (sum 560) a bar of 800 leaves 570, split into 427 and 143.
    out[0] = available * 3 / 4;
    out[1] = available - out[0];
    return out;
}

TStatusGlyphPlaces StatusGlyphPlaces(const std::array<QRect, 3>& rooms, int glyphHeight)
{
    auto place = [glyphHeight](const QRect& room) {
        return QPoint(room.left() + 1, room.top() + (room.height() - glyphHeight) / 2);
    };
    return {place(rooms[0]), place(rooms[1]), place(rooms[2])};
}

} // namespace glint
