// Whole containers as they come from a file: header checks, every method, locks.
#include "foundation/compression.h"
#include "acompres_sink.h"
#include <cstring>
#include <vector>

using namespace glint;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    TMCompress c;
    // The first byte picks a key, so that locked containers are reached too.
    c.Key = data[0] & 1 ? 1234567890 : 0;
    std::vector<uint8_t> file(data + 1, data + size);
    // Headers may claim up to 256 MiB, which the decoders would faithfully produce from a few
    // bytes; the fuzzer keeps to 256 KiB so that its time goes to the headers and tables.
    if (file.size() > 21 && std::memcmp(file.data(), kCompressSignature, 5) == 0) {
        file[10] &= 3;
        file[11] = 0;
    }
    TSpanStream src(file.data(), int64_t(file.size()));
    TCountingSink sink;
    try {
        c.ExpandStream(sink, src);
    } catch (const Exception&) {
    }
    return 0;
}
