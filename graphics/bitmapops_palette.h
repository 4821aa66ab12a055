#pragma once
// Bitmap palettes and colour lists: giving bitmaps palettes and reading them back, collecting
// the colours of an image in a fixed order, exact 8-bit palettes, and making room in a full
// palette for the transparent and inverted colours of an icon mask.
//
// Colour lists hold colour values (red in byte 0); at most 256 of them go into a palette.
// Images are walked from the top row, each row from the left.
#include "foundation/valuelists.h"
#include "platform/colors.h"
#include "platform/bitmap.h"

namespace glint {

// ---- giving and reading palettes ----
void SetPaletteFromList(TBitmap& bitmap, const TListLongint& list);
void SetDefaultPalette(TBitmap& bitmap);
void SetPaletteEntry(TBitmap& bitmap, int index, TColor color);
void GetBitmapColors(const TBitmap& bitmap, TListLongint& list);
void ConvertToMacPalette(TBitmap& bitmap);

// ---- collecting colours ----
void CollectBitmapColors(const TBitmap& bitmap, TListLongint& list);
// False (with the list full) as soon as a new colour is met while the list holds maximum.
bool CollectBitmapColorsMax(const TBitmap& bitmap, TListLongint& list, int maximum);
void BuildImagePalette(const TBitmap& bitmap, bool withStandard16, bool fill, int count, TListLongint& list);
void FillWithDefaultColors(TListLongint& list, int count);
void SortColorRange(TListLongint& list, int first, int last);
// Bit 3i of the key is bit i of red, 3i + 1 of green, 3i + 2 of blue.
int32_t ColorSortKey(TColor color);
bool BitmapHasColor(const TBitmap& bitmap, TColor color);

// ---- exact palettes and room for the mask ----
bool ConvertToExactPalette(const TBitmap& source, TBitmap& target, bool reserveBlackWhite, bool fill);
void FitPaletteToBitmap(TBitmap& bitmap, const TListLongint& palette, bool forceBlackWhite);
bool ForceBlackWhiteInList(TListLongint& list);
// A palette shorter than 256 entries is padded with black first.
void ClearUnusedPaletteEntries(TBitmap& bitmap, bool keepBlackWhite);
void EnsureBlackWhiteForMask(TBitmap& bitmap, const TBitmap* mask);
// An entry of an 8-bit bitmap's palette that the pixels under the mask's white part can take
// without changing the colour of any other pixel: the first one no other pixel uses, else the
// one of two entries of one colour with fewer pixels, which move to the other. -1 when every entry
// shows a colour of its own (or the bitmap is not 8-bit with a palette and a mask of its size).
int FreeEntryForMask(TBitmap& bitmap, const TBitmap& mask);
// Entry 0 becomes the transparent colour and every masked pixel takes it; the entry freed for it
// is one FreeEntryForMask gives, else the rarer of the two closest colours is merged into the
// other.
void ReservePaletteSlotForMask(TBitmap& bitmap, const TBitmap& mask, int& index, TColor color);
void ApplyMaskAsPaletteColor(TBitmap& bitmap, const TBitmap& mask, TColor color);

} // namespace glint
