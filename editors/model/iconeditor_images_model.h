#pragma once
// The rules of the image commands without widgets: which rows a delete or an insert touches,
// where a hot spot goes when the image changes size, the drawing colours valid on a 32-bit
// image and the blank bitmap of a new image.
#include "graphics/bitmapops.h"
#include "platform/bitmap.h"

#include <QString>

#include <cstdint>

namespace glint {

// A hot-spot coordinate kept inside a side of the new size; negative marks (Mac icons) stay.
inline int16_t ClampHotSpot(int16_t value, int side) { return value >= side ? int16_t(side - 1) : value; }

// Deleting row i: the row shown while i goes, and the row selected afterwards.
struct TDeleteRows {
    int Shown;
    int Selected;
};
inline TDeleteRows DeleteRows(int row) { return {row < 1 ? 1 : row - 1, row == 0 ? 0 : row - 1}; }

// Where new frames go, and the row selected afterwards (the last one inserted).
inline int InsertFramesRow(int row, bool before) { return before ? row : row + 1; }

// A directory entry's side: 0 stands for 256.
inline int EntrySide(uint8_t stored) { return stored == 0 ? 256 : stored; }

// Drawing colours on a 32-bit image: the inverted colour becomes the transparent one.
inline TColor ValidOn32Bit(TColor color) { return color == ColorInverted ? ColorTransparent : color; }

// The blank bitmap for a new image: 1-bit below 2 bits; an 8-bit one with the named palette (the
// icon editor's named palettes, the other editors' palette file when it exists), else the
// default palette of the depth; all black (a 32-bit one fully transparent).
void MakeBlankImage(TBitmap& bitmap, int width, int height, int bits, const QString& palette, bool iconEditor);
TPixelFormat FormatOfBits(int bits);

// The canvas of an image resized (mode 0 placed by the anchors and shifts, 1 square, 2 the
// object's bounds); kept here so that the window units need not see the picture library's own
// canvas-mode names.
void ResizeImageCanvasOf(const TBitmap& image, const TBitmap* mask, TBitmap& target, TBitmap* targetMask, int width,
                         int height, char horizontal, char vertical, int left, int top, int mode);

} // namespace glint
