#pragma once
// Compositing 32-bit images with straight alpha: over another image, over or under a colour,
// enlarged by pixel replication, stretched, onto a back buffer, and vector pictures rendered into
// 32-bit images with alpha.
//
// Targets of any format fall into three branches: 24-bit (the source alpha mixes each byte),
// 32-bit (BlendPixelOver) and every other format (the pixel is read as a colour, mixed and written
// back by the colour-matching rules). mix(s, t, a) = t + s*a div 255 - t*a div 255.
// Sources are 32-bit; a source of another format is read through a 32-bit copy.
#include "foundation/geometrytypes.h"
#include "platform/colors.h"
#include "platform/bitmap.h"
#include <cstdint>

namespace glint {

// A picture drawn by vectors, at any size.
class TVectorPicture {
public:
    virtual ~TVectorPicture() = default;
    // The picture's own size in pixels (0 when it has none).
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // Draws the picture stretched into rect of target, over what the target holds.
    virtual void Draw(TBitmap& target, const TRect& rect) const = 0;
};

void DrawBitmap32Over(const TBitmap& source, TBitmap& target);
void DrawBitmap32Over32(const TBitmap& source, TBitmap& target);
void DrawBitmap32OverKeepAlpha(const TBitmap& source, TBitmap& target);
// Composites sourceRect of source with its top-left corner at (x, y) of target; both rectangles
// are clipped, keeping them pixel for pixel.
void DrawBitmap32RectOver(const TBitmap& source, TBitmap& target, const TRect& sourceRect, int x, int y);
void DrawBitmap32RectOver32(const TBitmap& source, TBitmap& target, const TRect& sourceRect, int x, int y);
// color: pixel order with alpha in byte 3.
void BlendColorIntoRect(uint32_t color, TBitmap& bitmap, const TRect& rect);
void BlendColorIntoBitmap(uint32_t color, TBitmap& bitmap);
// Puts a colour (pixel order with alpha) under every pixel of a 32-bit image.
void UnderlayColor32(TBitmap& bitmap, uint32_t color);
// Flattens source onto a colour value into target (which has the source's size).
void DrawBitmap32OnColor(const TBitmap& source, TBitmap& target, TColor color);
// Enlarges sourceRect by the integer factor targetWidth div sourceWidth into targetRect.
// Raises "not ready bmpAlphaStretchEnlarge" for a target that is neither 24- nor 32-bit.
void bmpAlphaStretchEnlarge(const TBitmap& source, TBitmap& target, const TRect& sourceRect, const TRect& targetRect);
// w x h raw pixels, bottom row first, flattened onto a colour value into a 24-bit target of w x h.
void DrawPixelsOnColor(const uint32_t* pixels, int w, int h, TBitmap& target, TColor color);
// Draws source stretched into (x, y, width, height) of a back buffer: over what it shows when
// background is ColorNone, else flattened onto the background colour first.
void DrawBitmap32ToDC(const TBitmap& source, TBitmap& dc, int x, int y, int width, int height, TColor background);
// Stretches the whole source into (x, y, width, height) and composites it over target.
void StretchBitmap32Over(const TBitmap& source, TBitmap& target, int x, int y, int width, int height);
// Renders a vector picture into a 32-bit image with alpha, 8 x 8 samples per pixel drawn on black
// and on white: samples equal on both count as covered. width or height 0 take the picture's.
// Raises EInvalidGraphic for a size whose sample images would be too large.
void RenderMetafile32(const TVectorPicture& picture, TBitmap& target, int width, int height);
// Mean alpha of the four border strips of a 32-bit image; false (outs untouched) for other
// formats, images under 4 pixels a side, or side ratios above 40.
bool MeanBorderAlpha(const TBitmap& bitmap, uint8_t& left, uint8_t& top, uint8_t& right, uint8_t& bottom);

} // namespace glint
