// Stored bytes of the "$8^" (LZHUF) method behind a sound header.
#include "acompres_sink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    glint::ExpandFuzzedMethod("$8^", data, size);
    return 0;
}
