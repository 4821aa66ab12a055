#pragma once
// The arithmetic of the main window's status bar: the widths of its first two panels after a
// resize and where the three status glyphs sit.
#include <QPoint>

#include <array>

namespace glint {

constexpr std::array<int, 7> kStatusPanelWidths{300, 30, 76, 70, 60, 4, 20};

// Available = bar width + panel 0 + panel 1 - all panels, at least 250; panel 0 gets three
// quarters of it, panel 1 the rest. The other widths stay.
std::array<int, 7> ResizeStatusPanels(int barWidth, const std::array<int, 7>& widths);

// The top-left corners of the glyphs 113 (colour), 112 (size) and 8 (zoom) over panels 2, 3, 4.
struct TStatusGlyphPlaces {
    QPoint Color, Size, Zoom;
};
TStatusGlyphPlaces StatusGlyphPlaces(const std::array<int, 7>& widths, int barHeight, int glyphHeight);

} // namespace glint
