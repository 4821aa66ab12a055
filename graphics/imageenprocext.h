#pragma once
// Image-processing effects: sharpening, smoothing and brightness/contrast of whole images.
// 32-bit images are processed as a colour image and an alpha image so that transparent pixels do
// not bleed into their neighbours' colours.
#include "platform/bitmap.h"

namespace glint {

// Each channel v becomes v + (v - mean of its neighbours) x amount / 10, truncated and limited to
// 0..255. Neighbourhood 4: the four direct neighbours (those inside the image); 8 or more: the
// eight surrounding pixels. Bitmaps below 24 bits are sharpened through a 24-bit copy.
void SharpenBitmap(TBitmap& bitmap, int amount, int neighbourhood);
// Sharpness above 0 sharpens and does nothing else; otherwise the Smooth effect runs smoothCount
// times, and a 32-bit bitmap's mask is remade from its alpha (alpha < threshold transparent).
void SmoothSharpenBitmap(TBitmap& bitmap, TBitmap* mask, int smoothCount, int sharpness, int threshold);
// Contrast -100..100 around each channel's mean (-100 flattens every channel to its mean), then
// brightness -100..100; a mask blackens the masked pixels of images below 32 bits.
void ContrastBrightnessBitmap(TBitmap& bitmap, TBitmap* mask, int brightness, int contrast);

} // namespace glint
