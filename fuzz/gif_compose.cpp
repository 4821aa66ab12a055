// GIF pictures read frame by frame and composed into whole frames.
#include "iconformats/gifframes.h"
#include "platform/exception.h"
#include "platform/streams.h"

using namespace glint;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TSpanStream stream(data, int64_t(size));
    TGIFImage gif;
    try {
        gif.LoadFromStream(stream);
    } catch (const Exception&) {
        return 0;
    }
    TFrameList frames;
    ComposeGifFrames(&gif, &frames);
    return 0;
}
