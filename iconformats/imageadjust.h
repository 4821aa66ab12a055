#pragma once
// Conversion routines shared by the editors, the library windows and the shell.
//
// Colour and geometry adjustments (imageadjust.cpp): hue, saturation and lightness, colorize,
// rotation by any angle, colour replacement with the transparent and inverted codes, canvas
// resizing and merging with a background colour. Each keeps the pixel format of the image it
// changes; images below 32 bits travel with a 1-bit mask (white = transparent).
#include "platform/colors.h"
#include <cstdint>

namespace glint {

class TBitmap;
class TIconImage;
class TIcon;

// ---- Colour and geometry adjustments ----
// Shifts in degrees and percent. Pixels of a 32-bit image with alpha 0 and pixels under a white
// mask pixel keep their colour; other formats go through a 24-bit copy (8-bit images get a
// palette built for the new colours).
void AdjustHueSaturationLightness(TBitmap& bitmap, const TBitmap* mask, double hue, double saturation,
                                  double lightness);
// Brightness R + G + B: 0 black, 382 the colour, 765 white, linear between. An 8-bit bitmap
// changes only its palette.
void ColorizeBitmap(TBitmap& bitmap, TColor color);
void ColorizeIconImage(TIconImage& image, TColor color);
void ColorizeIcon(TIcon& icon, TColor color);
// Rotates about the centre keeping the size; uncovered pixels get fill (a raw 32-bit value).
// The mask is remade from the alpha (alpha < threshold transparent); 8-bit bitmaps keep their
// palette.
void RotateBitmapArbitrary(TBitmap& bitmap, TBitmap* mask, uint32_t fill, int threshold, double angle, bool smooth);
// Replaces (or swaps) two colour codes: colours, ColorTransparent and ColorInverted. The mask of
// a 32-bit bitmap is remade from its alpha (alpha < threshold transparent).
void ReplaceBitmapColor(TBitmap& bitmap, TBitmap& mask, TColor from, TColor to, bool swap, int threshold);

enum TCanvasSizeMode : int { csmPlace = 0, csmSquare = 1, csmCrop = 2 };
// Places the image on a canvas of another size in the target (the image's format). Square: the
// larger side, centred; crop: the bounds of the pixels with alpha; otherwise width x height with
// the anchors 'L', 'C', 'R' and 'T', 'C', 'B', any other character taking left or top.
void ResizeImageCanvas(const TBitmap& image, const TBitmap* mask, TBitmap& target, TBitmap* targetMask, int width,
                       int height, char horizontal, char vertical, int left, int top, int mode);
// Lays the image over a solid colour; the mask becomes all black. Images below 32 bits become
// 24-bit: transparent pixels show the colour, inverted pixels invert it.
void MergeWithBackgroundColor(TBitmap& image, TBitmap* mask, TColor color);
// Appends to the icon a copy of the image merged over the colour.
void MergeIconImageWithBackgroundColor(TIcon& icon, const TIconImage& image, TColor color);

} // namespace glint
