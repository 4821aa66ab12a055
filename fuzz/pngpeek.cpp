// The PNG header peek over icon image data: no read may leave the given bytes.
#include "graphics/bitmapops.h"
#include <cstring>
#include <memory>

using namespace glint;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy, so that the sanitizer sees any read past the end.
    auto copy = std::make_unique<uint8_t[]>(size ? size : 1);
    if (size) std::memcpy(copy.get(), data, size);
    (void)GetPngWidth(copy.get(), int64_t(size));
    (void)GetPngHeight(copy.get(), int64_t(size));
    (void)GetPngBitsPerPixel(copy.get(), int64_t(size));
    return 0;
}
