#include "iconformats/aniimage.h"
#include "graphics/aresample.h"
#include "platform/ColorMatch.h"
#include "platform/TBitmap.h"
#include <algorithm>
#include <array>

namespace glint {

TGIFGraphicControlExtension* FindGraphicControlExtension(const TGIFSubImage& frame) { return frame.GraphicControl(); }

int AddGifFrameWithMask(const TBitmap& bitmap, const TBitmap& mask, TGIFImage& gif) {
    auto frame = std::make_unique<TGIFSubImage>();
    const TPixelFormat format = bitmap.PixelFormat();
    if (format == pf1bit || format == pf4bit) {
        frame->AssignWithMask(bitmap, mask);
        return gif.Add(std::move(frame));
    }
    TBitmap copy;
    if (format == pf8bit) copy.Assign(bitmap);
    else ReduceTo256Colors(bitmap, copy, false, 1, true);

    std::array<int64_t, 256> uses{};
    for (int y = 0; y < copy.Height(); ++y) {
        const uint8_t* row = copy.ScanLine(y);
        for (int x = 0; x < copy.Width(); ++x) ++uses[row[x]];
    }
    if (std::find(uses.begin(), uses.end(), 0) == uses.end()) {
        int64_t transparent = 0;
        for (int y = 0; y < bitmap.Height() && y < mask.Height(); ++y)
            for (int x = 0; x < bitmap.Width() && x < mask.Width(); ++x)
                transparent += (ReadColor(mask, x, y) & 0xFFFFFF) != 0;
        // An entry used less often than there are transparent pixels is worth giving up.
        const bool rarer = std::any_of(uses.begin(), uses.end(), [&](int64_t n) { return n < transparent; });
        if (transparent > 0 && rarer) Quantize255Colors(bitmap, copy, 1);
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
    const int delay = old ? old->Delay : 10, disposal = old ? old->Disposal : 2;
    frame.Assign(picture);
    if (!hadExtension) return;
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
