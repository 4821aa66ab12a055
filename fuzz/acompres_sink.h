#pragma once
// Shared pieces of the container fuzz targets.
#include "foundation/compression.h"
#include "platform/endian.h"
#include "platform/streams.h"
#include <algorithm>
#include <cstring>
#include <vector>

namespace glint {

class TCountingSink : public TStream {
public:
    int64_t Read(void*, int64_t) override { return 0; }
    int64_t Write(const void*, int64_t count) override {
        if (count <= 0) return 0;
        pos_ += count;
        size_ = std::max(size_, pos_);
        return count;
    }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override {
        int64_t base = origin == TSeekOrigin::soBeginning ? 0 : origin == TSeekOrigin::soCurrent ? pos_ : size_;
        pos_ = std::max<int64_t>(0, base + offset);
        return pos_;
    }
    int64_t Size() override { return size_; }
    void SetSize(int64_t n) override {
        size_ = std::max<int64_t>(0, n);
        pos_ = std::min(pos_, size_);
    }

private:
    int64_t pos_ = 0;
    int64_t size_ = 0;
};

// A sound header for the given method around fuzzed stored bytes: the first three input bytes
// give the original size, the rest is the coded stream. Sizes stay below 256 KiB: decoders read
// zero bits past the stored bytes, so any size can be reached, and the fuzzer's time is better
// spent on the tables than on long outputs.
inline void ExpandFuzzedMethod(const char* method, const uint8_t* data, size_t size) {
    if (size < 3) return;
    const uint32_t original = data[0] | (data[1] << 8) | ((data[2] & 3) << 16);
    std::vector<uint8_t> file(kCompressHeaderSize + size - 3);
    std::memcpy(file.data(), kCompressSignature, 5);
    std::memcpy(file.data() + 5, method, 3);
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
}

} // namespace glint
