#pragma once
// Tool scripts: tool settings and mouse events in image pixels, played on a canvas's bound image,
// so that strokes can be replayed by tests and looked at by people (tools/glint-replay).
//
// One command a line; '#' starts a comment. Colours are RRGGBB in hex, "transparent" or "inverted".
//   mode N                      the tool mode (4 pencil, 5 brush, 3 airbrush, 2 replacer, 18 eraser, 6 fill...)
//   color a|b COLOUR [ALPHA]    drawing colour A or B, alpha 0..255 (255 when left out)
//   pattern N | paintover 0|1 | lockrgb 0|1 | lockalpha 0|1 | antialias 0|1 | width W | spray N
//   brush N                     an N x N square footprint (0: none)
//   softbrush N                 an N x N soft round brush (0: none)
//   gradient none|linear|radial|square|conical
//   seed N                      the airbrush's random source, repeatable
//   down|move|up X Y [left|right] [shift] [ctrl]
#include <QString>

namespace glint {

class TCanvasTools;

// Plays the script; a malformed line raises EConvertError naming its line number.
void PlayToolScript(TCanvasTools& tools, const QString& script);

} // namespace glint
