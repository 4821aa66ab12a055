// Decodes arbitrary bytes as a TGA file; what decodes is written and must decode again alike.
#include "iconformats/tgaimageen.h"
#include "platform/bitmap.h"

using namespace glint;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    TBitmap bitmap;
    try {
        DecodeTga(bytes, bitmap);
    } catch (const Exception&) {
        return 0;
    }
    TBitmap again;
    DecodeTga(EncodeTga(bitmap, bitmap.PixelFormat() == pf32bit), again);
    if (again.Width() != bitmap.Width() || again.Height() != bitmap.Height()) __builtin_trap();
    return 0;
}
