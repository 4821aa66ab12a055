// Loads arbitrary bytes as a TIFF picture through libtiff: a picture or an error, never a fault.
#include "iconformats/tiffimageen.h"
#include "platform/streams.h"

using namespace glint;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TTIFFImage tiff;
    try {
        TSpanStream in(data, int64_t(size));
        tiff.LoadFromStream(in);
    } catch (const Exception&) {
        return 0;
    }
    TMemoryStream out;
    tiff.SaveToStream(out);
    return 0;
}
