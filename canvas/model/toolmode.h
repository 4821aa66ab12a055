#pragma once
// The tool modes of the canvas. The values are the mode numbers the settings, the tool panel and
// the tool scripts store, so they never change.
namespace glint {

enum TToolMode : int {
    tmSelector = 0,
    tmPicker = 1,
    tmReplacer = 2,
    tmAirbrush = 3,
    tmPencil = 4,
    tmBrush = 5,
    tmFlood = 6,
    tmText = 7,
    tmLine = 8,
    tmCurve = 9,
    tmRectangle = 10,
    tmFilledRectangle = 11,
    tmEllipse = 12,
    tmFilledEllipse = 13,
    tmRoundRect = 14,
    tmFilledRoundRect = 15,
    tmButton = 16,
    tmHotSpot = 17,
    tmEraser = 18,
    tmArc = 19,
};
inline constexpr int ToolModeCount = 20;

// The modes whose tools follow a rubber band: the rectangles, ellipses, rounded rectangles and
// the 3-D frame.
constexpr bool IsRectShapeMode(TToolMode mode) { return mode >= tmRectangle && mode <= tmButton; }

} // namespace glint
