// The animation test over arbitrary bytes: an answer or EGifError, never a fault.
#include "iconformats/gifimage.h"

using namespace glint;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        GifHasMoreThanOneBlock(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    } catch (const EGifError&) {
    }
    return 0;
}
