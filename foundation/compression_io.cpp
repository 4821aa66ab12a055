// The byte reader and writer shared by the coders of the compressed container.
#include "foundation/compression_coders.h"
#include <algorithm>
#include <cstring>

namespace glint::compression {

uint32_t ScrambleValue(int32_t key) {
    // A fixed xorshift mix, so that near keys give unrelated byte sequences.
    uint32_t v = uint32_t(key) ^ 0x5A3C96E1u;
    v ^= v << 13;
    v ^= v >> 17;
    v ^= v << 5;
    v ^= v >> 11;
    return v;
}

int32_t Percent(int64_t part, int64_t whole) {
    if (whole <= 0) return 100;
    if (whole <= 100000) return int32_t(part * 100 / whole);
    return int32_t(part / (whole / 100));
}

namespace {
// The sequence starts with the value's highest byte, then runs from the lowest upwards.
std::array<uint8_t, 4> KeyBytes(uint32_t v) {
    return {uint8_t(v >> 24), uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16)};
}
} // namespace

TCoderInput::TCoderInput(TStream& source, int64_t size, const TMCompress::TProgressEvent* progress,
                         bool unscramble, uint32_t scrambleValue, bool expanding)
    : source_(source), size_(size < 0 ? 0 : size), progress_(progress), unscramble_(unscramble),
      expanding_(expanding), keyBytes_(KeyBytes(scrambleValue)) {}

int TCoderInput::Refill() {
    if (read_ >= size_) return -1;
    int n = int(std::min<int64_t>(kChunkSize, size_ - read_));
    source_.ReadBuffer(buf_, n);
    read_ += n;
    uint32_t sum = 0;
    for (int i = 0; i < n; ++i) sum += buf_[i];
    checksum_ += sum;
    if (unscramble_) {
        for (int i = 0; i < n; ++i) buf_[i] ^= keyBytes_[(keyIndex_++) & 3];
    }
    pos_ = 0;
    len_ = n;
    if (progress_ && *progress_) {
        int percent = Percent(read_, size_);
        (*progress_)(percent);
        // Stopping halfway would leave a container whose header promises more than it holds.
        if (percent == -1)
            throw ECodingCancelled(expanding_ ? QStringLiteral("Expansion cancelled")
                                              : QStringLiteral("Compression cancelled"));
    }
    return buf_[pos_++];
}

TCoderOutput::TCoderOutput(TStream& dest, int64_t limit, bool scramble, uint32_t scrambleValue)
    : dest_(dest), limit_(limit < 0 ? INT64_MAX : limit), scramble_(scramble),
      keyBytes_(KeyBytes(scrambleValue)) {}

void TCoderOutput::Overflow() { throw EUnableToCompress(QStringLiteral("Could not compress data")); }

void TCoderOutput::Flush() {
    if (pos_ == 0) return;
    if (scramble_) {
        for (int i = 0; i < pos_; ++i) buf_[i] ^= keyBytes_[(keyIndex_++) & 3];
    }
    uint32_t sum = 0;
    for (int i = 0; i < pos_; ++i) sum += buf_[i];
    checksum_ += sum;
    dest_.WriteBuffer(buf_, pos_);
    pos_ = 0;
}

void TCoderOutput::PutBytes(const uint8_t* data, int64_t n) {
    if (n <= 0) return;
    if (n > limit_ - count_) {
        int64_t fit = limit_ - count_;
        PutBytes(data, fit);
        Overflow();
    }
    while (n > 0) {
        if (pos_ == kChunkSize) Flush();
        int take = int(std::min<int64_t>(n, kChunkSize - pos_));
        std::memcpy(buf_ + pos_, data, size_t(take));
        pos_ += take;
        count_ += take;
        data += take;
        n -= take;
    }
}

int64_t MaxExpandedSize(TCompressMethod method, int64_t storedSize) {
    // Beyond any size the header can state anyway; also keeps the products below from overflowing.
    if (storedSize > (int64_t(1) << 32)) return INT64_MAX;
    switch (method) {
    case TCompressMethod::NON:
        return storedSize;
    case TCompressMethod::RLE:
        // A two-byte run token gives at most 254 bytes.
        return storedSize * 127 + 1;
    case TCompressMethod::LZHUF:
        // A match of 60 bytes costs at least 1 bit of length and 9 bits of position.
        return storedSize * 48 + 60;
    case TCompressMethod::IDD:
        // A block of 52 header bits can repeat a zero-bit match of 256 bytes 65536 times.
        return (storedSize / 6 + 1) * 65536 * 256;
    case TCompressMethod::CUS:
        break;
    }
    return INT64_MAX;
}

} // namespace glint::compression
