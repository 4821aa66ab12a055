// Bitmap files and packed DIBs from outside: any bytes must give a bitmap or a clean error.
#include "platform/colormatch.h"
#include "platform/dib.h"
#include "platform/exception.h"
#include "platform/streams.h"
#include <cstdint>

using namespace glint;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TBitmap b;
    try {
        ReadDib(data, size, b);
        if (b.Width() * b.Height() <= 4096) {
            b.SetPixelFormat(pf8bit);
            b.SetPixelFormat(pf1bit);
        }
    } catch (const Exception&) {
    }
    try {
        TSpanStream s(data, int64_t(size));
        b.LoadFromStream(s);
        (void)WriteDib(b);
    } catch (const Exception&) {
    }
    return 0;
}
