// Loads arbitrary bytes as a PCX picture: a picture or an error, never a fault.
#include "iconformats/pcximage.h"
#include "platform/Endian.h"
#include "platform/Streams.h"

using namespace glint;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Large declared sizes are legal but only make the runs slow.
    if (size >= 12 && int64_t(GetU16LE(data + 8) - GetU16LE(data + 4) + 1) *
                              (GetU16LE(data + 10) - GetU16LE(data + 6) + 1) > (1 << 20))
        return 0;
    TPCXImage pcx;
    try {
        TSpanStream in(data, int64_t(size));
        pcx.LoadFromStream(in);
    } catch (const Exception&) {
    }
    return 0;
}
