#pragma once
// Animated GIFs as complete frames: each the whole logical screen as shown at its moment, with a
// mask of its transparent pixels and its delay.
#include <QString>
#include <memory>
#include <vector>

namespace glint {

class TBitmap;
class TGIFImage;

struct TFrameItem {
    // 8-bit with the palette in force; 24-bit when any frame of the GIF has its own colour map.
    std::unique_ptr<TBitmap> Bitmap;
    // 8-bit, the screen's size: 255 where the composed pixel is transparent, else 0.
    std::unique_ptr<TBitmap> Mask;
    // Hundredths of a second; 30 for a frame without a graphic control extension.
    int Delay = 30;
};

// Appends one item per frame of non-zero size and returns true; false (items appended so far
// kept) when the picture has no frames, no colour map for a frame, or composing fails.
bool ComposeGifFrames(const TGIFImage* gif, std::vector<TFrameItem>* list);

// True when the GIF file holds more than its first image. Errors of opening or reading the
// file reach the caller.
bool IsAnimatedGif(const QString& fileName);

} // namespace glint
