#pragma once
// Masks and alpha planes: joining an image and its 1-bit mask into a 32-bit image and splitting
// it back, masks from colours, differences and alpha, mask and alpha kept in step, and work on
// the alpha byte alone.
//
// Masks are read and written as colours (white transparent, black opaque), so any format
// serves, normally the 1-bit mask of the mono template. Two alpha thresholds are in use, each
// routine naming its own: "alpha < T" or "alpha <= T".
// Routines that take a second image of a stated size and format do nothing when it has another.
#include "foundation/geometrytypes.h"
#include "platform/colors.h"
#include "platform/bitmap.h"

namespace glint {

// ---- joining and splitting ----
// Target becomes a 32-bit copy of the image: with a mask, white mask pixels give 0x00FFFFFF
// under a white image pixel and 0 otherwise, the rest the colour with alpha 255; without a mask
// every pixel opaque. Target may be the image (a 32-bit image is then left alone).
void ImageMaskToBitmap32(const TBitmap& image, const TBitmap* mask, TBitmap& target);
// alpha < T is transparent. Target becomes 24-bit, the mask (when given) takes the source's size.
void SplitBitmap32ToImageMask(const TBitmap& source, TBitmap& target, TBitmap* mask, bool keepInverted, int threshold);
// alpha < T is transparent; target (any format, the source's size) keeps its colours where
// opaque; the mask, when given, must have the source's size.
void SplitBitmap32ToImageMaskAny(const TBitmap& source, TBitmap& target, TBitmap* mask, bool keepInverted, int threshold);
// alpha <= T is transparent. Target (32-bit, may be the source) becomes a copy with its
// transparent pixels 0 (0x00FFFFFF kept with keepInverted); the mask is remade white/black.
void SplitBitmap32ByAlpha(const TBitmap& source, TBitmap& target, TBitmap& mask, bool keepInverted, int threshold);
// Target becomes 24-bit with the colours, alpha-0 pixels black. Returns hasPixels.
bool Bitmap32ToColor24(const TBitmap& source, TBitmap& target, bool& hasPixels, bool& hasInverted);
// Colour target becomes 24-bit; the alpha target (24-bit, the source's size) takes grey (a, a, a).
void SplitColorAndAlpha(const TBitmap& source, TBitmap& colorTarget, TBitmap& alphaTarget, bool& anyAlpha,
                        bool& notOpaque);
// Target (32-bit) = colour image's B, G, R (24-bit) with the alpha image's blue byte, or 255.
void JoinColorAndAlpha(TBitmap& target, const TBitmap& color, const TBitmap* alpha);
// Target = colour pixel with the alpha image's alpha (all 32-bit of one size); with
// onlyWhereColored a colour pixel of value 0 stays 0.
void MergeColorAndAlpha32(const TBitmap& color, const TBitmap& alpha, bool onlyWhereColored, TBitmap& target);

// ---- masks from colours and differences ----
void MakeMaskFromColor24(TColor color, TBitmap& image, TBitmap& mask);
void AddColorToMask(TColor color, TBitmap& image, TBitmap& mask);
void MakeMaskFromColor32(TColor color, TBitmap& image, TBitmap& mask);
void ClearColor32(TBitmap& image, TColor color);
// A pixel differs when its blue bytes differ, or its green and its red bytes both differ.
void MakeMaskFromDifference(TBitmap& first, const TBitmap& second, TBitmap& mask);
// Target (may be the second) = common value with alpha 255 where both are equal, else 0.
void KeepEqualPixels32(const TBitmap& first, const TBitmap& second, TBitmap& target, bool& allEqual);

// ---- mask and alpha in step ----
void MakeMaskFromAlpha(const TBitmap& image, TBitmap& mask, int threshold);                       // alpha < T
void MakeMaskFromAlpha32(const TBitmap& image, TBitmap& mask, int threshold, bool keepExisting);  // alpha <= T
void SyncMaskWithImage(const TBitmap& image, TBitmap& mask);
void SetAlphaFromMask(TBitmap& image, const TBitmap& mask);
void SetAlpha32(TBitmap& image, const TBitmap* mask, uint8_t alpha);
void ApplyMaskToImage(TBitmap& image, const TBitmap& mask, bool keepWhite);
void ApplyMaskToPaletteIndex(TBitmap& image, const TBitmap& mask, TColor color);
// The icon drawing rule, computed on colours: under a white mask pixel the background XOR the
// image pixel (black gives the background, white its inverse), elsewhere the image pixel. The
// target keeps the image's format and palette.
void RenderMaskedOnColor(const TBitmap& image, const TBitmap& mask, TBitmap& target, TColor background);
void MakeOpaqueIfNoAlpha(TBitmap& image);
void ZeroTransparentPixels32(TBitmap& image);
bool HasPartialAlpha(const TBitmap& image);

// ---- alpha rectangles and planes ----
// Bounds of the pixels with alpha above 0; (-1, -1, -1, -1) when there is none; the whole
// image for images that are not 32-bit.
void GetAlphaBounds(const TBitmap& image, TRect& bounds);
void SetAlphaRect(TBitmap& image, const TRect& rect, uint8_t alpha);
void CopyAlphaRect(const TBitmap& source, TBitmap& target, const TRect& sourceRect, int x, int y);
void MakeGray8Bitmap(TBitmap& bitmap);
// Channel letters: 'B', 'G', 'R'; any other the alpha byte ('a' also clears 0x00FFFFFF to 0
// when inserting).
void ExtractChannelPlane(const TBitmap& source, TBitmap& target, char channel);
void InsertChannelPlane(TBitmap& target, TBitmap& plane, char channel);

} // namespace glint
