#pragma once
// Whole-image edits: replacing and exchanging colours in every format, the Stroke and Smooth
// effects, pixel comparisons and raw copies of 32-bit images.
//
// Match rule of the 32-bit routines: a pixel p matches a raw value v when p == v; or p's alpha
// is not 0, v's alpha is 255 and their colour bytes are equal; or p's alpha is 0 and v is 0.
#include "foundation/geometrytypes.h"
#include "platform/colors.h"
#include "platform/bitmap.h"
#include <memory>

namespace glint {

bool PixelMatches32(uint32_t pixel, uint32_t value);

// The value a paletted, 15- or 16-bit image stores for a colour: what a set-pixel call writes
// there (the nearest palette index, the truncated word, the bytes).
uint32_t StoredValueOf(const TBitmap& bitmap, TColor color);

// 32-bit images go to ReplaceColor32 / SwapColors32 with both colours opaque (visible pixels of
// the colour change, keeping their alpha).
void ReplaceColor(TBitmap& bitmap, TColor oldColor, TColor newColor);
void SwapColors(TBitmap& bitmap, TColor a, TColor b);
void ReplaceColor32(TBitmap& bitmap, uint32_t oldValue, uint32_t newValue, bool keepAlpha);
void SwapColors32(TBitmap& bitmap, uint32_t a, uint32_t b);

// color carries its alpha in byte 3 (colour value: red in byte 0). threshold is the alpha
// threshold (alpha < T) of the rebuilt mask of a 32-bit image.
void StrokeOutline(TBitmap& image, TBitmap* mask, uint32_t color, bool eightNeighbours, int threshold);
void SmoothBitmap(TBitmap& image, const TBitmap* mask);
void Smooth32(TBitmap& image);
void Smooth24(TBitmap& image, const TBitmap* mask);

bool SameBitmapPixels(const TBitmap& a, const TBitmap& b);
bool SameBitmap32(const TBitmap& a, const TBitmap& b);
void CopyRect32(const TBitmap& source, TBitmap& target, const TRect& sourceRect, int x, int y);
void CopyBitmap32At(const TBitmap& source, TBitmap& target, int x, int y);
// The copied alpha is source alpha * alpha-image alpha div 255; a pixel whose alpha so becomes
// 0 is written as 0. The alpha image must have the source's size.
void CopyBitmap32MaskedAt(const TBitmap& source, const TBitmap& alpha, TBitmap& target, int x, int y);
std::unique_ptr<TBitmap> CopyAsBitmap24(const TBitmap& bitmap);

} // namespace glint
