#pragma once
// Pixel blocks of bitmaps: large ones are kept a while per thread once freed and handed out again
// for the next picture of about their size, so that decoding image after image writes into memory
// already mapped instead of pages the system must first hand over zeroed, whatever the heap's
// own settings.
#include <cstddef>
#include <cstdint>

namespace glint::detail {

// Blocks from this size on are kept; smaller ones come and go through the heap, whose bins reuse
// them anyway.
inline constexpr size_t kKeptPixelBlockFrom = 64 << 10;
// What one thread keeps at most, in bytes and in blocks.
inline constexpr size_t kKeptPixelBytes = 8 << 20;
inline constexpr size_t kKeptPixelBlocks = 32;

// bytes uninitialised bytes: a kept block that fits (at most a quarter larger), else a new one.
// Raises std::bad_alloc when memory runs out.
void* TakePixelBlock(size_t bytes);
// Ends a block TakePixelBlock gave for the same byte count: kept for this thread, oldest kept
// blocks given back to the heap to make room.
void GivePixelBlock(void* block, size_t bytes) noexcept;
// From now on this thread keeps no blocks, and gives back those it kept: for worker threads
// reading ahead, whose heap arenas hold on to freed memory already, so that a store of their own
// on top only adds to the batch's peak.
void KeepNoPixelBlocks() noexcept;
// The bytes this thread keeps now (for tests).
size_t KeptPixelBytes() noexcept;

// A bitmap's pixel bytes: one block from TakePixelBlock, copied and grown in bulk on every build
// (a standard vector with an allocator of its own copies, sizes and frees a byte at a time where
// the compiler does not optimise). Bytes past the old size are uninitialised after resize.
class TPixelBlock {
public:
    TPixelBlock() = default;
    TPixelBlock(const TPixelBlock& other);
    TPixelBlock& operator=(const TPixelBlock& other);
    TPixelBlock(TPixelBlock&& other) noexcept;
    TPixelBlock& operator=(TPixelBlock&& other) noexcept;
    ~TPixelBlock();

    uint8_t* data() noexcept { return data_; }
    const uint8_t* data() const noexcept { return data_; }
    size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    size_t capacity() const noexcept { return capacity_; }
    // The first bytes are kept; the block grows to exactly size when it must.
    void resize(size_t size);
    void clear() noexcept { size_ = 0; }
    // A block larger than the size is given back for one of the size (none when empty).
    void shrink_to_fit();

private:
    void Free() noexcept;

    uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

} // namespace glint::detail
