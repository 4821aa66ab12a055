#pragma once
// The icon adjusting engine: one picture (a bitmap and an optional 1-bit mask, white =
// transparent) becomes the images of an icon, scaled to fit or placed unscaled, with its
// transparency taken from its alpha, a chosen colour or a corner pixel. No window, no state.
#include "foundation/geometrytypes.h"
#include "platform/colors.h"

#include <vector>

namespace glint {

class TIcon;
class TBitmap;

// Transparency modes: 0 none, 1 the caller's colour, 2..5 the top-left, bottom-left, top-right or
// bottom-right pixel, above 5 the caller's colour.
enum TTransparencyMode : int {
    trNone = 0,
    trColor = 1,
    trTopLeft = 2,
    trBottomLeft = 3,
    trTopRight = 4,
    trBottomRight = 5
};

// The sizes the adjusting tool offers, in the order of its size boxes.
inline constexpr int AdjustSizes[6] = {16, 24, 32, 48, 128, 256};

// Where a W x H source goes in a TW x TH target: scaled, or placed unscaled with SourceRect of
// the source copied to TargetRect of the target.
struct TPlacement {
    bool Scale = false;
    TRect SourceRect{};
    TRect TargetRect{};
};
TPlacement CalcPlacement(int w, int h, int tw, int th, bool zoomToFit, bool shrinkToFit);

// The transparent colour a mode gives for the source (ColorNone for none).
TColor TransparentColorOf(const TBitmap& source, int mode, TColor color);

// Empties the icon and fills it: for every size (widths[i] x heights[i], 0 the source's side) and
// every depth (0 the source's), in order. The source may be changed (format, cleared colour,
// reduction). The caller's mask is not used: transparency comes from the alpha or from the mask a
// transparent colour makes; a source below 32 bits without one counts as opaque.
void ConvertBitmapToIcon(TBitmap& source, TBitmap* mask, TIcon& icon, bool zoomToFit, bool shrinkToFit,
                         bool keepProportions, int filter, int mode, TColor color, const std::vector<int>& widths,
                         const std::vector<int>& heights, const std::vector<int>& depths);

// The sizes of AdjustSizes whose flag is on, square, at 32 bits.
void MakeIconFromBitmap(TBitmap& source, TIcon& icon, bool zoomToFit, bool shrinkToFit, bool keepProportions,
                        int filter, int mode, TColor color, const bool sizes[6]);

} // namespace glint
