#pragma once
// The palette panel's geometry without the widget: cell size, the cell grid of the fixed and main
// blocks, the special cells and the picker areas of the true-colour view. The panel paints and
// hit-tests from the same layout, and the colour arithmetic of the picker lives here too.
#include "foundation/geometrytypes.h"
#include "platform/colors.h"

#include <cstdint>
#include <vector>

namespace glint {

// How the panel shows its image: plain cells, or the picker of a 24- or 32-bit image.
enum class TPalView { Cells, TrueColor24, TrueColor32 };

struct TPalLayoutInput {
    int Width = 81;
    int Height = 246;
    int Count = 0;        // colours
    int FixedCount = 0;   // leading colours of the fixed block
    TPalView View = TPalView::Cells;
    int CellSize = 10;
    bool LargeCells = false;
    // Images set, ShowSpecialCells on and both glyph indexes not negative.
    bool SpecialCellsEnabled = false;
    // ...and the special cells are drawn now (an image is set, not the 32-bit picker).
    bool SpecialCellsDrawn = false;
    int GlyphWidth = 16;
    int GlyphHeight = 16;
    bool ShowRGBBars = true;
};

// A special cell (transparent or inverted): its frame as drawn, the rectangle kept for hit tests
// and the top-left of its glyph.
struct TPalSpecialCell {
    TRect Frame{};
    TRect Rect{};
    TPoint Glyph{};
};

struct TPalLayout {
    int CellWidth = 0;
    int CellHeight = 0;
    int Gap = 0;
    int Columns = 1;
    // Drawn rectangle of every colour cell (the alpha cells of the 32-bit picker follow).
    std::vector<TRect> Cells;
    // Bottom of the last cell row (its top + cell height); 1 without cells.
    int CellsBottom = 1;

    TPalSpecialCell Transparent, Inverted;

    // True-colour view.
    TRect WheelFrame{}, WheelRect{}, LightnessRect{}, AlphaBarRect{}, AlphaAreaRect{};
    // The channel bars as drawn, and their hit rectangles (2 above, 5 below).
    TRect BarRects[3]{};
    TRect RedBarRect{}, GreenBarRect{}, BlueBarRect{};
};

// Cell width, height and the one-pixel gap flag of the size table.
void PalCellSize(const TPalLayoutInput& in, int& width, int& height, int& gap);
TPalLayout LayoutPalPanel(const TPalLayoutInput& in);

// Height of the special-cell row, or 0 while the special cells are off.
inline int SpecialRowHeight(const TPalLayoutInput& in) { return in.SpecialCellsEnabled ? in.GlyphHeight + 4 : 0; }

constexpr int PalDefaultHeight = 246;
// The height for a parent of parentHeight with the panel's top at top (before the picker's
// additions).
int PalFitHeight(int parentHeight, int top);

// ---- picker colours: 32-bit values, red in byte 0, alpha in byte 3 ----
inline uint8_t AlphaOf(uint32_t c) { return uint8_t(c >> 24); }
inline uint32_t WithAlpha(uint32_t c, int alpha) { return (c & 0xFFFFFFu) | uint32_t(alpha & 0xFF) << 24; }
// A picked colour keeps the picker's alpha, opaque when that is 0.
inline int KeptAlpha(uint32_t current) { return AlphaOf(current) == 0 ? 255 : AlphaOf(current); }

// The hue of an offset from a centre: clockwise from straight up, a fraction of a turn (may be
// negative; HSLToRGB wraps it).
double PalHueOf(int dx, int dy);
// The S x S wheel as 24-bit rows (blue, green, red), row 0 at the top.
std::vector<uint8_t> PalWheelPixels(int side);
// The wheel marker's centre inside the S x S wheel for a colour.
TPoint PalWheelMarker(uint32_t color, int side);
// Colour of channel ramp column x of a bar width pixels wide (0..255).
int PalRampValue(int x, int width);

} // namespace glint
