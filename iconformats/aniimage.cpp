/*
 * Turns bitmaps into GIF frames, with a transparency mask or opaque, and replaces the picture of
 * an existing frame while keeping its timing. The two adding functions build a frame, reduce its
 * colours where needed and move it into the GIF, which then owns it. The replacing function works
 * in place and reaches the timing through the frame's graphic control extension.
 */
#include "iconformats/aniimage.h"
#include "graphics/bitmapops.h"
#include "graphics/bitmapops_palette.h"
#include "graphics/resampling.h"
#include "platform/colormatch.h"
#include "platform/bitmap.h"

namespace glint {

TGIFGraphicControlExtension* FindGraphicControlExtension(const TGIFSubImage& frame) { return frame.GraphicControl(); }

int AddGifFrameWithMask(const TBitmap& bitmap, const TBitmap& mask, TGIFImage& gif) {
    auto frame = std::make_unique<TGIFSubImage>();
    const TPixelFormat format = bitmap.PixelFormat();
    // At most 16 colours are in use here, so no reduction to 256 is needed.
    if (format == pf1bit || format == pf4bit) {
        frame->AssignWithMask(bitmap, mask);
        return gif.Add(std::move(frame));
    }
    TBitmap copy;
    // Working on a copy keeps the palette change below out of the caller's bitmap.
    if (format == pf8bit) copy.Assign(bitmap);
    else ReduceTo256Colors(bitmap, copy, false, 1, true);
    // The transparent pixels take an entry the others leave free, or one merged into its closest
    // colour: colours that fit stay exact, and at most one gives way.
    if (BitmapHasColor(mask, clWhite)) {
        int slot = -1;
        ReservePaletteSlotForMask(copy, mask, slot, ColorNone);
    }
    frame->AssignWithMask(copy, mask);
    return gif.Add(std::move(frame));
}

int AddGifFrame(const TBitmap& bitmap, TGIFImage& gif) {
    auto frame = std::make_unique<TGIFSubImage>();
    frame->Assign(bitmap);  // deeper images are reduced to 256 colours
    return gif.Add(std::move(frame));
}

void CopyGifFrameWithTiming(const TBitmap& picture, TGIFSubImage& frame) {
    const TGIFGraphicControlExtension* old = FindGraphicControlExtension(frame);
    const bool hadExtension = old != nullptr;
    // Read before Assign, which may discard the extension that old points to.
    const int delay = old ? old->Delay : 10, disposal = old ? old->Disposal : 2;
    frame.Assign(picture);
    if (!hadExtension) return;
    // Looked up afresh, and added again if Assign dropped it.
    TGIFGraphicControlExtension* gce = FindGraphicControlExtension(frame);
    if (!gce) {
        frame.AddExtension(std::make_unique<TGIFGraphicControlExtension>());
        gce = FindGraphicControlExtension(frame);
    }
    gce->Delay = delay;
    gce->Disposal = disposal;
    gce->Transparent = false;
}

} // namespace glint
