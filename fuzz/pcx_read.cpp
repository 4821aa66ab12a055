// Loads arbitrary bytes as a PCX picture: a picture or an error, never a fault.
#include "iconformats/pcximage.h"
#include "platform/streams.h"

using namespace glint;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TPCXImage pcx;
    try {
        TSpanStream in(data, int64_t(size));
        pcx.LoadFromStream(in);
    } catch (const Exception&) {
    }
    return 0;
}
