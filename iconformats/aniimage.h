#pragma once
// Frames of animated GIF pictures made from bitmaps with and without a transparency mask, and a
// frame's picture replaced while its timing stays.
#include "iconformats/GIFImage.h"

namespace glint {

class TBitmap;

// The frame's first graphic control extension, or nullptr.
TGIFGraphicControlExtension* FindGraphicControlExtension(const TGIFSubImage& frame);
// Adds a frame of the bitmap whose mask's white pixels are transparent; returns its index. An
// image that uses all 256 colours, some of them fewer times than the mask has transparent
// pixels, is quantised to 255 colours first, so the transparency gets an entry of its own.
int AddGifFrameWithMask(const TBitmap& bitmap, const TBitmap& mask, TGIFImage& gif);
// Adds an opaque frame (images deeper than 8 bits reduced to 256 colours); returns its index.
int AddGifFrame(const TBitmap& bitmap, TGIFImage& gif);
// Puts the picture into the frame; a frame with a graphic control extension keeps its delay and
// disposal and loses its transparency.
void CopyGifFrameWithTiming(const TBitmap& picture, TGIFSubImage& frame);

} // namespace glint
