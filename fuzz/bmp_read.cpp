// Our bitmap-file reader: any bytes give a bitmap or "Bitmap image is not valid", never a crash,
// hang or oversized allocation.
#include "iconformats/bitmapfiles.h"
#include "platform/streams.h"
#include "platform/bitmap.h"

using namespace glint;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        TSpanStream stream(data, int64_t(size));
        TBitmap bitmap;
        ReadBmpFile(stream, bitmap);
    } catch (const Exception&) {
    }
    // The same bytes behind the file header, as a packed DIB with short data padded.
    if (size > 14) try {
            TBitmap bitmap;
            ReadBmpDib(data + 14, size - 14, bitmap, true);
        } catch (const Exception&) {
        }
    return 0;
}
