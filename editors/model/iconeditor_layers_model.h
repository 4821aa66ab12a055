#pragma once
// Layer view without widgets: what entering it does to an image's layer list (the "Result" layer
// of an image edited flat, the name of a lone unnamed layer), the composite written back at the
// image's own depth, the new empty layer, and where a layer row's visibility box lies.
#include "foundation/geometrytypes.h"

#include <QString>

namespace glint {

class TBitmap;
class TIconLayersList;
class TIconProject;
class TIconImage;
class TPixelCanvas;

// The translatable words of layer names.
extern QString SResultLayer; // "Result"
extern QString SLayerWord;   // "Layer"

// Attaches the layer list of image row to the canvas (which edits that image, nothing afloat). An
// image edited flat since its layers were composed becomes the visible top layer "Result" over its
// hidden old layers; true then. Otherwise a single unnamed layer is named "Layer 1".
bool EnterLayerView(TIconProject& project, int row, TPixelCanvas& box);

// The canvas leaves layer mode: its visible layers are composited into the image it edits, which
// is converted back to bits when that is not 32. The image keeps its hot spot (and Mac marks) and
// packed flag. True when the image was converted.
bool LeaveLayerView(TPixelCanvas& box, int bits);

// A 32-bit picture made an image of bits into the same image object (so its place and undo
// history stay): 8-bit through an exact palette when it has at most 256 colours; pixels with
// alpha below 80 masked (black's palette index at 8 bits). Hot spot and packed flag stay.
void AssignAtDepth(const TBitmap& source32, int bits, TIconImage& image);
// The canvas's current 32-bit image converted to bits, the canvas reloaded.
void ConvertImageToDepth(TPixelCanvas& box, int bits);
// The visible layers composited into image at bits, as leaving layer view writes them.
void ComposeLayersInto(const TIconLayersList& layers, TIconImage& image, int bits);

// A copy of layer row named with its number counted up, inserted at row, its pixels cleared
// (size and properties kept).
void NewEmptyLayer(TIconLayersList& list, int row);

// The 17 x 15 visibility box of a layer row: left at the thumbnail column + 1, top at the row's
// centre + 2; a point on its edges counts as inside.
TRect LayerGlyphRect(const TRect& item, int thumbColumnWidth);
bool InLayerGlyph(const TRect& item, int thumbColumnWidth, int x, int y);

} // namespace glint
