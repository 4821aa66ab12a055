// Decodes arbitrary bytes as a JPEG picture (our libjpeg layer, scans and size capped): a picture
// or an error, never a fault.
#include "platform/jpegimage.h"
#include "platform/streams.h"

using namespace glint;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TJPEGImage jpeg;
    try {
        TSpanStream in(data, int64_t(size));
        jpeg.LoadFromStream(in);
    } catch (const Exception&) {
    }
    return 0;
}
