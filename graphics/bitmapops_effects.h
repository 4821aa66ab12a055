#pragma once
// Image effects that change tone or transparency without moving pixels, the drop shadow, the
// negative and two gradient fills.
//
// Rectangles are half-open; one whose left and right are both 0 means the whole image, and every
// rectangle is clipped to the image. Effects with a source, a work image and a mask put a 32-bit
// copy of the source into the work image (or work on the source itself when both are the same
// 32-bit image) and then bring the mask (white = transparent) in line with the work image's alpha.
#include "foundation/geometrytypes.h"
#include "platform/colors.h"
#include "platform/bitmap.h"
#include <cstdint>

namespace glint {

// ---- Drop shadow, negative, gradients ----
// target becomes a 32-bit image of the source's size: a soft copy of the source's opaque area in
// color, moved by (dx, dy), spread by a kernel of radius size, at most opacity (0..255) opaque, with
// the source composited over it unmoved.
void AddDropShadow(const TBitmap& source, TBitmap& target, int size, int dx, int dy, int opacity, TColor color);
void AddBlackDropShadow(const TBitmap& source, TBitmap& target, int size, int dx, int dy, int opacity);
// Inverts the chosen channels. mask (optional, white = transparent) protects pixels below 32 bits;
// 32-bit images invert the pixels with alpha above 0.
void NegateChannels(TBitmap& bitmap, const TBitmap* mask, bool red, bool green, bool blue);
// Left-to-right gradient over a 24-bit bitmap, the last column one step short of color2. Equal
// colours fill a bitmap of any format; different colours on another format raise Exception.
void FillHorzGradient24(TBitmap& bitmap, TColor color1, TColor color2);
// Recolours the pixels with alpha of a 32-bit bitmap along a bottom-to-top gradient (direction
// 'V'; any other letter does nothing), over the rows that hold a pixel of at least minAlpha.
void FillVertGradient32(TBitmap& bitmap, TColor color1, TColor color2, char direction, int minAlpha);

// ---- Tone ----
// Pixels with alpha take the colour bytes of a pixel value (32-bit images only).
void MakeMonochrome32(TBitmap& bitmap, uint32_t value);
// target becomes 24-bit of the source's size with the source's alpha in its blue bytes.
void AlphaToBlue24(const TBitmap& source, TBitmap& target);
// Grey (b + g + r) div 3; 8-bit images grey their whole palette instead.
void GrayscaleRect(TBitmap& bitmap, const TRect& rect);
// Grey low + (b + g + r) div (768 div (high - low)), leaving pixels of the excepted colour
// (ColorNone: none) alone; 8-bit images grey their whole palette.
void GrayscaleRange(TBitmap& bitmap, const TRect& rect, int low, TColor except, int high);
void SetGrayPalette(TBitmap& bitmap);
void GrayscaleBitmap(TBitmap& bitmap);
// Each channel v becomes v + v * amount div 255, limited to 0..255.
void BrightenRect(TBitmap& bitmap, const TRect& rect, int red, int green, int blue);
void BrightenBitmap(TBitmap& bitmap, int amount);
inline constexpr int DisabledLow = 128;
inline constexpr int DisabledHigh = 192;
void MakeDisabledGray(TBitmap& bitmap, TColor except);
void MakeDisabledImage(TBitmap& bitmap, TBitmap* mask, TColor except);

// ---- Alpha ----
// amount -255..255: below 0 scales alpha down, above 0 up (255: every treated pixel opaque).
// onlyNonZero leaves pixels whose whole value is 0 alone when raising.
void AdjustOpacity(const TBitmap& source, TBitmap& work, TBitmap* mask, int amount, bool onlyNonZero);
// Corners rounded with radius pixels, fading the pixel ring beyond the radius.
void RoundCorners(const TBitmap& source, TBitmap& work, TBitmap* mask, int radius);
// Transparent pixels become the alpha-weighted mean colour (opaque), opaque ones transparent,
// the others take alpha 255 - alpha.
void InvertOpacity(const TBitmap& source, TBitmap& work, TBitmap* mask);
// Every alpha becomes (255 - amount) * alpha div 255 (32-bit images only).
void FadeAlpha32(TBitmap& bitmap, int amount);

} // namespace glint
