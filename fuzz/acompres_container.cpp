// Whole containers as they come from a file: header checks, every method, locks.
#include "foundation/acompres.h"
#include "acompres_sink.h"

using namespace glint;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    TMCompress c;
    // The first byte picks a key, so that locked containers are reached too.
    c.Key = data[0] & 1 ? 1234567890 : 0;
    TSpanStream src(data + 1, int64_t(size - 1));
    TCountingSink sink;
    try {
        c.ExpandStream(sink, src);
    } catch (const Exception&) {
    }
    return 0;
}
