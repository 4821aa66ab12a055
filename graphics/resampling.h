#pragma once
// Resampling with reconstruction filters, image conversion between sizes, formats and palette
// modes, filtered drawing onto a back buffer, colour reduction and the Aqua effect.
//
// Filter index: 0 none (plain nearest stretch), 1 Triangle, 2 Hermite, 3 Bell, 4 BSpline,
// 5 Lanczos3, 6 Mitchell, 7 Nearest, 8 Linear.
// Palette modes of ConvertImage: 0 grey scale, 1 cut (a palette built for the image, nearest
// colours), 2 dither.
#include "foundation/valuelists.h"
#include "foundation/geometrytypes.h"
#include "platform/colors.h"
#include "platform/bitmap.h"
#include <array>
#include <cstdint>

namespace glint {

// ---- filters and filtered stretching ----
struct TResampleFilterEntry {
    double (*Kernel)(double x);
    double Support;
};
// Entry i - 1 for filter index i.
extern const std::array<TResampleFilterEntry, 8> ResampleFilters;

// 24-bit to 24-bit; the target keeps its size and becomes 24-bit. Filter 0..8.
void StretchBitmap24Filtered(const TBitmap& source, TBitmap& target, int filter);
// 24-bit colours weighted by the alpha plane (a 24-bit image whose first byte per pixel is the
// alpha) into a 32-bit target of the target's size. Filter 1..8.
void StretchColorByAlphaFiltered(const TBitmap& color, const TBitmap& alpha, TBitmap& target, int filter);
// Writes only the alpha bytes of the 32-bit target. Filter 1..8.
void StretchAlphaFiltered(const TBitmap& alpha, TBitmap& target, int filter);
// Straight-alpha 32-bit source into the target, which the caller sized (and made 32-bit).
void ResampleBitmap32(const TBitmap& source, TBitmap& target, int filter);
// The same without the degenerate-size rules and edge padding, for drawing on screen.
void ResampleBitmap32Direct(const TBitmap& source, TBitmap& target, int filter);
// Every 32-bit pixel of exactly 0x00FFFFFF becomes 0.
void ClearTransparentWhite(TBitmap& image);
// Draws the source scaled to rect into the target and its mask. A 32-bit source on a target of
// another format is split at the threshold (alpha below it transparent, as ConvertImage splits).
void ScaleImageIntoRect(const TBitmap& source, const TBitmap* sourceMask, TBitmap& target, TBitmap* targetMask,
                        const TRect& rect, int paletteMode, int threshold, int filter);

// ---- conversion ----
// The target image and mask (when given) are replaced by the source at width x height in the
// format. palette: for mode 1 the start palette and colour budget, for mode 2 a palette to
// dither to (none or empty: none). keepInverted keeps white-with-alpha-0 pixels white when a
// 32-bit image is split into image and mask.
void ConvertImage(const TBitmap& source, const TBitmap* sourceMask, TBitmap& target, TBitmap* targetMask,
                  TPixelFormat format, int width, int height, int paletteMode, int threshold, bool keepAspect,
                  int filter, const TListLongint* palette, bool keepInverted);

// ConvertImage for an image without a mask; 32-bit sources split with inverted pixels kept.
// Both size and format changing go through a temporary image, resized first when the area grows
// or when the format change would lose depth the resize still needs.
void ResampleBitmapToFormat(const TBitmap& source, TBitmap& target, TPixelFormat format, const TListLongint* palette,
                            bool smooth, bool keepAspect, int threshold, int paletteMode, int height, int width);

// ---- filtered drawing onto a back buffer ----
// Display filter of the stretched previews.
extern uint8_t ResampleFilter;
void DrawBitmap32ToDCFiltered(const TBitmap& image, TBitmap& dc, int x, int y, int width, int height,
                              TColor background, int filter);
void DrawBitmapToDCFiltered(const TBitmap& image, TBitmap& dc, int x, int y, int width, int height, int filter,
                            TColor background);

// ---- colour reduction ----
// Palette built for the image (at most maxColors, capped at 256), every pixel its nearest entry.
// A 32-bit pixel with alpha below the threshold does not count and maps to black.
void ReduceColorsToPalette(const TBitmap& source, TBitmap& target, bool reserveBlackWhite, bool addStandard16,
                           const TListLongint* startPalette, const TListLongint* fixedColors, int maxColors,
                           int minLength, int threshold);
void ConvertToGray8(const TBitmap& source, TBitmap& target, int threshold);
void DitherTo16Colors(const TBitmap& source, TBitmap& target);
// mode 0 skips the exact-palette attempt; mode 2 and above dither (Floyd-Steinberg).
void ReduceTo256Colors(const TBitmap& source, TBitmap& target, bool reserveBlackWhite, int mode, bool exactFlag);
void Quantize255Colors(const TBitmap& source, TBitmap& target, int mode);
// Our quantiser: the source's colours (alpha ignored) into an 8-bit target of at most `colors`
// palette entries (median cut on a 5-bit histogram); mode >= 2 adds Floyd-Steinberg error
// diffusion.
void QuantizeColors(const TBitmap& source, TBitmap& target, int colors, int mode);

// ---- Aqua effect ----
void ApplyAquaEffect(TBitmap& image, TBitmap* mask, int highlightIntensity, int highlightSize,
                     int reflectionIntensity, int darknessIntensity, TColor lightColor);
TRect FindAquaBounds(const TBitmap& image);
void FillEllipse32(TBitmap& image, const TRect& rect, uint32_t pixel);
void FrameRect32(TBitmap& image, const TRect& rect, uint32_t pixel);
void FadeAlphaDownward(TBitmap& image, const TRect& rect);
void PaintRadialGlow(TBitmap& image, TColor color, double strength, double radius, int centreRow, int centreColumn);
void DarkenEdges(TBitmap& image, const TRect& bounds, double radiusFactor, double strength);

} // namespace glint
