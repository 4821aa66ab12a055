// Stored bytes of the "IDD" (-lh5-) method behind a sound header.
#include "acompres_sink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    glint::ExpandFuzzedMethod("IDD", data, size);
    return 0;
}
