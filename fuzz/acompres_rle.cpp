// Stored bytes of the "RLE" (run-length) method behind a sound header.
#include "acompres_sink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    glint::ExpandFuzzedMethod("RLE", data, size);
    return 0;
}
