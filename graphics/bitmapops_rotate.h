#pragma once
// Geometric edits of whole images: flips, transposition, right-angle and free rotation, roll.
// Every routine works in place on a bitmap of any stored format unless it says otherwise; pixels
// move as stored values, so palette images keep their indices exactly.
#include "platform/bitmap.h"
#include <cstdint>

namespace glint {

// Mirrors top to bottom.
void FlipBitmapVertical(TBitmap& bitmap);
// Mirrors left to right.
void FlipBitmapHorizontal(TBitmap& bitmap);
// Reverses the pixels 0..last of a 4-bit row (high nibble first).
void ReverseNibbleRow(uint8_t* row, int last);
// Pixel (x, y) moves to (y, x); width and height exchange.
void TransposeBitmap(TBitmap& bitmap);
// 90: a quarter turn counter-clockwise; 180; 270: a quarter turn clockwise; other angles: nothing.
void RotateBitmapRightAngle(TBitmap& bitmap, int angle);
// Writes the 32-bit source rotated by angle degrees (counter-clockwise on screen) about its centre
// into target, which becomes 32-bit of the source's size. Target pixels that map outside the
// source take fill (a raw pixel value). smooth mixes the four neighbours bilinearly.
void RotateBitmap32(const TBitmap& source, TBitmap& target, uint32_t fill, double angle, bool smooth);
// Shifts the image dx pixels to the right (negative: left) with wrap-around.
void RollBitmapHorizontal(TBitmap& bitmap, int dx);
// Shifts the image dy pixels down (negative: up) with wrap-around.
void RollBitmapVertical(TBitmap& bitmap, int dy);

} // namespace glint
