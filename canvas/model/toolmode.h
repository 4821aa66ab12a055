#pragma once
// The tools of the canvas, one row each (Tools()): the mode, the command that chooses it with its
// caption, key, hint and glyph, the tool panel's button, the cursor, the class that carries the
// tool out and the shape picker of its button. The Tools menu, the tool panel, the default hot
// keys and the glyph strips are made from the rows. The mode values are the numbers the
// settings, the tool panel and the tool scripts store, so they never change.
#include <memory>
#include <vector>

namespace glint {

enum class TToolMode : int {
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
// The modes are named as before; only their numbers need a cast.
using enum TToolMode;

// The modes whose tools follow a rubber band: the rectangles, ellipses, rounded rectangles and
// the 3-D frame.
constexpr bool IsRectShapeMode(TToolMode mode) { return mode >= tmRectangle && mode <= tmButton; }

class TCanvasTool;
class TCanvasTools;

// The shape picker a tool's button opens, and so the pen shape the tool takes back when chosen.
enum class TToolOptions { None, BrushShapes, EraserShapes, SpraySizes };

struct TToolRow {
    TToolMode Mode;
    // The command that chooses the tool ("" for none: the 3-D frame has no command and no button),
    // its caption, key ("" none) and hint ("Short|Long").
    const char* Action;
    const char16_t* Caption;
    const char* Key;
    const char16_t* Hint;
    // The glyph of the command and the button: a cell of the main window's strips (-1 for none)
    // and the picture tools/mkglyphs draws into it, tools/glyphs/PICTURE.svg.
    int Glyph;
    const char* Picture;
    // For a tool without one there, a cell of the tool panel's own drawn glyphs (the button only).
    int DrawnGlyph;
    // The tip of the tool panel's button; the button is "bt" and the action's name after "aTool".
    const char* ButtonHint;
    // The cursor over the image, ":/cursors/NAME.png" ("": the arrow).
    const char* Cursor;
    std::unique_ptr<TCanvasTool> (*Make)(TCanvasTools& host, TToolMode mode);
    TToolOptions Options = TToolOptions::None;
    // The command and the button ask for a text to paste instead of choosing the mode.
    bool AsksText = false;
    // The cursors' and animations' alone (the hot spot): shown for them only.
    bool CursorsOnly = false;
};

// Every tool, in the order of the Tools menu (the tool panel orders its buttons by mode).
const std::vector<TToolRow>& Tools();
// The row of a mode; none for a number no tool has.
const TToolRow* FindTool(TToolMode mode);
// Adds a tool after the others, or replaces the row of its mode; before the commands are
// registered (RegisterAll) and any canvas is made. Tests add made-up tools so.
void RegisterTool(const TToolRow& row);
void UnregisterTool(TToolMode mode);

} // namespace glint
