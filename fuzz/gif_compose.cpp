// Arbitrary bytes read as a GIF and composed into frames; what was read is written and must read
// again with the same frames.
#include "iconformats/aGifFramer.h"
#include "iconformats/gifimage.h"
#include "platform/TBitmap.h"

using namespace glint;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TGIFImage gif;
    try {
        gif.LoadFromBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    } catch (const Exception&) {
        return 0;
    }
    // Every composed frame holds the whole screen: large screens only make runs slow.
    if (int64_t(gif.ScreenWidth) * gif.ScreenHeight * gif.FrameCount() > (int64_t(1) << 22)) return 0;
    std::vector<TFrameItem> items;
    ComposeGifFrames(&gif, &items);
    for (const TFrameItem& item : items)
        if (!item.Bitmap || !item.Mask || item.Bitmap->Width() != gif.ScreenWidth) __builtin_trap();
    int drawn = 0;
    for (int i = 0; i < gif.FrameCount(); ++i) drawn += gif.Frame(i).Width > 0 && gif.Frame(i).Height > 0;
    TGIFImage again;
    again.LoadFromBytes(gif.SaveToBytes());  // our own output must always read
    if (again.FrameCount() != drawn && drawn > 0) __builtin_trap();
    return 0;
}
