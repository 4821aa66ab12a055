#pragma once
// Animated GIFs as complete frames: each frame as the screen shows it at that moment of the
// animation, with a mask of its transparent pixels and its delay; and whether a GIF file is
// animated at all.
#include "iconformats/gifimage.h"
#include "platform/bitmap.h"
#include <QString>
#include <climits>
#include <memory>
#include <vector>

namespace glint {

struct TFrameItem {
    // The logical screen after the frame was drawn (cut to the rectangle all frames draw on only
    // where the whole screen would pass the pixel cap): 8-bit with the global colour map, or
    // 24-bit when any frame has a colour map of its own (or the GIF has no global one).
    std::unique_ptr<TBitmap> Bitmap;
    // 8-bit, the bitmap's size: 255 where the composed pixel is transparent, else 0.
    std::unique_ptr<TBitmap> Mask;
    // Hundredths of a second; 30 for a frame without a graphic control extension.
    int32_t Delay = 30;
};

using TFrameList = std::vector<std::unique_ptr<TFrameItem>>;

// Appends one item per frame of non-zero size and returns true; false when the picture or the list
// is missing, the picture has no frames or no logical screen, or composing fails (items appended
// before the failure stay). The items hold the whole logical screen. The composed frames together
// may hold at most 2^25 pixels: past that they hold only the rectangle the frames draw on, and
// when that too passes the cap the GIF is refused before any frame is made.
// reason, when given, receives why composing failed (empty when there was nothing to compose).
// most stops after that many items: a caller that takes the first frame composes no other (the
// cap still counts every frame, so the same pictures are refused).
bool ComposeGifFrames(const TGIFImage* picture, TFrameList* list, QString* reason = nullptr, int most = INT_MAX);

// The frame with straight alpha: its transparent pixels 0, the others opaque.
void FrameToBitmap32(const TFrameItem& frame, TBitmap& picture);
// Whether any pixel of the frame is transparent.
bool FrameHasTransparency(const TFrameItem& frame);

// True when the GIF file holds another block after its first frame (extensions and image). Errors
// of opening the file and of data that is no GIF reach the caller.
bool IsAnimatedGif(const QString& fileName);

} // namespace glint
