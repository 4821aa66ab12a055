// Stored bytes of the "RLE" method behind a sound header: the first three bytes give the
// original size, the rest is the coded stream.
#include "foundation/acompres.h"
#include "platform/Endian.h"
#include "acompres_sink.h"
#include <cstring>
#include <vector>

using namespace glint;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    // Sizes up to 256 KiB: decoders read zero bits past the stored bytes, so any size can be
    // reached, and the fuzzer's time is better spent on the tables than on long outputs.
    const uint32_t original = data[0] | (data[1] << 8) | ((data[2] & 3) << 16);
    std::vector<uint8_t> file(kCompressHeaderSize + size - 3);
    std::memcpy(file.data(), kCompressSignature, 5);
    std::memcpy(file.data() + 5, "RLE", 3);
    PutU32LE(file.data() + 8, original);
    uint32_t sum = 0;
    for (size_t i = 3; i < size; ++i) sum += data[i];
    PutU32LE(file.data() + 13, sum);
    std::memcpy(file.data() + kCompressHeaderSize, data + 3, size - 3);
    TMCompress c;
    TSpanStream src(file.data(), int64_t(file.size()));
    TCountingSink sink;
    try {
        c.ExpandStream(sink, src);
    } catch (const Exception&) {
    }
    return 0;
}
