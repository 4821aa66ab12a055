#pragma once
// Inside the compressed container: the buffered byte reader and writer every coder goes through,
// and the coders themselves. Each coder keeps its tables in its own objects.
#include "foundation/compression.h"
#include <array>
#include <cstdint>

namespace glint::compression {

inline constexpr int kChunkSize = 8192;

// Derives the scrambling value from the lock key.
uint32_t ScrambleValue(int32_t key);
// Percentage of part in whole, as the container computes its ratios.
int32_t Percent(int64_t part, int64_t whole);

// Input of a coder: reads `size` bytes from the source in chunks, sums them into the checksum
// as they lie in the stream, unscrambles them when asked, and reports progress per chunk.
class TCoderInput {
public:
    TCoderInput(TStream& source, int64_t size, const TMCompress::TProgressEvent* progress,
                bool unscramble, uint32_t scrambleValue, bool expanding);

    // Next byte, or -1 at the end of the input.
    int GetByte() {
        if (pos_ < len_) return buf_[pos_++];
        return Refill();
    }
    uint32_t Checksum() const { return checksum_; }
    int64_t Size() const { return size_; }

private:
    int Refill();

    TStream& source_;
    int64_t size_;
    int64_t read_ = 0;
    const TMCompress::TProgressEvent* progress_;
    bool unscramble_;
    bool expanding_;
    std::array<uint8_t, 4> keyBytes_{};
    uint32_t keyIndex_ = 0;
    uint32_t checksum_ = 0;
    int pos_ = 0;
    int len_ = 0;
    uint8_t buf_[kChunkSize];
};

// Output of a coder: buffers bytes, scrambles them when asked, sums them into the checksum as
// they are stored, and refuses to go past `limit` bytes (negative: no limit).
class TCoderOutput {
public:
    TCoderOutput(TStream& dest, int64_t limit, bool scramble, uint32_t scrambleValue);

    void PutByte(uint8_t b) {
        if (count_ >= limit_) Overflow();
        if (pos_ == kChunkSize) Flush();
        buf_[pos_++] = b;
        ++count_;
    }
    void PutBytes(const uint8_t* data, int64_t n);
    void Flush();
    uint32_t Checksum() const { return checksum_; }
    int64_t Count() const { return count_; }

private:
    [[noreturn]] static void Overflow();

    TStream& dest_;
    int64_t limit_;
    bool scramble_;
    std::array<uint8_t, 4> keyBytes_{};
    uint32_t keyIndex_ = 0;
    uint32_t checksum_ = 0;
    int64_t count_ = 0;
    int pos_ = 0;
    uint8_t buf_[kChunkSize];
};

void RleEncode(TCoderInput& in, TCoderOutput& out);
void RleDecode(TCoderInput& in, TCoderOutput& out, int64_t originalSize);
void LzhufEncode(TCoderInput& in, TCoderOutput& out);
void LzhufDecode(TCoderInput& in, TCoderOutput& out, int64_t originalSize);
void Lh5Encode(TCoderInput& in, TCoderOutput& out);
void Lh5Decode(TCoderInput& in, TCoderOutput& out, int64_t originalSize);

// Most original bytes a well-formed stream of storedSize bytes can give with this method.
int64_t MaxExpandedSize(TCompressMethod method, int64_t storedSize);

} // namespace glint::compression
