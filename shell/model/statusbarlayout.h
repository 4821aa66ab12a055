#pragma once
// The arithmetic of the main window's status bar: the widths of its first two panels after a
// resize and where the three status glyphs sit.
#include <QPoint>
#include <QRect>

#include <array>

namespace glint {

constexpr std::array<int, 7> kStatusPanelWidths{300, 30, 76, 70, 60, 4, 20};
// The side of the menu glyphs, which the status glyphs are: a panel is at least this high inside
// its frame, so that its glyph fits whatever the font.
constexpr int kMenuGlyphSide = 16;

// Available = bar width + panel 0 + panel 1 - all panels, at least 250; panel 0 gets three
// quarters of it, panel 1 the rest. The other widths stay.
std::array<int, 7> ResizeStatusPanels(int barWidth, const std::array<int, 7>& widths);

// The top-left corners of the glyphs 113 (colour), 112 (size) and 8 (zoom) over panels 2, 3, 4,
// from those panels' rooms inside their frames as the bar laid them out (the bar puts its own
// spacing between panels): a pixel in from each room's left, centred in its height.
struct TStatusGlyphPlaces {
    QPoint Color, Size, Zoom;
};
TStatusGlyphPlaces StatusGlyphPlaces(const std::array<QRect, 3>& rooms, int glyphHeight);

} // namespace glint
