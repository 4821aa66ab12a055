/*
 * Hands out pixel memory and keeps large freed blocks in a per-thread store for reuse. For a large
 * request TakePixelBlock looks for the best fit in the store before it calls malloc;
 * GivePixelBlock reads the block's capacity from its head and either stores the block or frees it.
 * TPixelBlock owns one such block and passes back the byte count it asked for. Two thread-local
 * flags steer the store: t_storeGone ends it for the rest of the thread's life, t_keepOff suspends
 * it and can be cleared.
 */
#include "platform/pixelblocks.h"

#include "platform/heap.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GLINT_POISON_KEPT 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define GLINT_POISON_KEPT 1
#endif
#if defined(GLINT_POISON_KEPT)
#include <sanitizer/asan_interface.h>
#endif

namespace glint::detail {

namespace {

// In front of every large block: its usable size; the distance keeps the heap's alignment.
constexpr size_t kHead = 64;
constexpr size_t kPage = 4096;

// A kept block's bytes are out of bounds until handed out again, so that the address sanitizer
// still reports a freed bitmap's pixels being read.
void Poison([[maybe_unused]] void* p, [[maybe_unused]] size_t n) {
#if defined(GLINT_POISON_KEPT)
    ASAN_POISON_MEMORY_REGION(p, n);
#endif
}
void Unpoison([[maybe_unused]] void* p, [[maybe_unused]] size_t n) {
#if defined(GLINT_POISON_KEPT)
    ASAN_UNPOISON_MEMORY_REGION(p, n);
#endif
}

// base is the start of the malloc block, head included; capacity counts only the bytes after the
// head.
struct TKept {
    std::byte* base;
    size_t capacity;
};

void Release(const TKept& k) {
    Unpoison(k.base + kHead, k.capacity);
    std::free(k.base);
}

// Set once the thread's store is gone (its last destructors run after it) or the thread keeps
// none: blocks then go straight back to the heap.
thread_local bool t_storeGone = false;
// Set while the thread keeps nothing for now (KeepPixelScratch).
thread_local bool t_keepOff = false;

// blocks stays in the order of giving, oldest first, and bytes is the sum of their capacities.
struct TStore {
    std::vector<TKept> blocks;
    size_t bytes = 0;
    ~TStore() {
        for (const TKept& k : blocks) Release(k);
        t_storeGone = true;
    }
    void DropOldest() {
        Release(blocks.front());
        bytes -= blocks.front().capacity;
        blocks.erase(blocks.begin());
    }
    void DropAll() {
        for (const TKept& k : blocks) Release(k);
        blocks.clear();
        bytes = 0;
    }
};
thread_local TStore t_store;

size_t& CapacityOf(std::byte* base) { return *reinterpret_cast<size_t*>(base); }

} // namespace

void* TakePixelBlock(size_t bytes) {
    if (bytes < kKeptPixelBlockFrom) return ::operator new(bytes);
    if (!t_storeGone) {
        TStore& s = t_store;
        size_t best = s.blocks.size();
        for (size_t i = 0; i < s.blocks.size(); ++i) {
            const size_t c = s.blocks[i].capacity;
            // The smallest block that fits wins: a request of 100000 bytes takes capacities from
            // 100000 to 125000, so a small picture does not tie up a much larger block.
            if (c >= bytes && c - bytes <= bytes / 4 && (best == s.blocks.size() || c < s.blocks[best].capacity)) best = i;
        }
        if (best < s.blocks.size()) {
            std::byte* base = s.blocks[best].base;
            s.bytes -= s.blocks[best].capacity;
            // Erasing in place, rather than swapping with the last, keeps the age order DropOldest
            // relies on.
            s.blocks.erase(s.blocks.begin() + std::ptrdiff_t(best));
            Unpoison(base + kHead, bytes);
            return base + kHead;
        }
    }
    // Keeps the rounding and the added head below from wrapping round to a small allocation.
    if (bytes > SIZE_MAX - kHead - kPage) throw std::bad_alloc();
    // 70000 bytes become 18 pages, 73728 bytes, of which 3728 are slack.
    const size_t capacity = (bytes + kPage - 1) / kPage * kPage;
    auto* base = static_cast<std::byte*>(std::malloc(kHead + capacity));
    if (!base) throw std::bad_alloc();
    CapacityOf(base) = capacity;
    // The rounding's slack stays out of bounds.
    Poison(base + kHead + bytes, capacity - bytes);
    return base + kHead;
}

// bytes only picks the route, plain heap or block with a head, so it must lie on the same side of
// kKeptPixelBlockFrom as when the block was taken; the real capacity comes from the head.
void GivePixelBlock(void* block, size_t bytes) noexcept {
    if (!block) return;
    if (bytes < kKeptPixelBlockFrom) {
        ::operator delete(block);
        return;
    }
    std::byte* base = static_cast<std::byte*>(block) - kHead;
    const size_t capacity = CapacityOf(base);
    if (t_storeGone || t_keepOff || capacity > kKeptPixelBytes) {
        Release({base, capacity});
        return;
    }
    TStore& s = t_store;
    try {
        // With the room reserved up front, push_back below cannot throw out of this noexcept
        // function.
        s.blocks.reserve(kKeptPixelBlocks);
    } catch (...) {
        Release({base, capacity});
        return;
    }
    while (!s.blocks.empty() && (s.bytes + capacity > kKeptPixelBytes || s.blocks.size() >= kKeptPixelBlocks)) s.DropOldest();
    s.blocks.push_back({base, capacity});
    s.bytes += capacity;
    Poison(block, capacity);
}

void KeepNoPixelBlocks() noexcept {
    if (t_storeGone) return;
    TStore& s = t_store;
    s.DropAll();
    s.blocks.shrink_to_fit();
    // Final for this thread: KeepPixelScratch(true) clears only t_keepOff.
    t_storeGone = true;
}

size_t KeptPixelBytes() noexcept { return t_storeGone ? 0 : t_store.bytes; }

TPixelBlock::TPixelBlock(const TPixelBlock& other) {
    resize(other.size_);
    if (size_) std::memcpy(data_, other.data_, size_);
}

TPixelBlock& TPixelBlock::operator=(const TPixelBlock& other) {
    if (&other == this) return *this;
    // A block much larger than the copy is given back, as a new bitmap would not hold it.
    clear();
    if (capacity_ / 2 > other.size_) shrink_to_fit();
    resize(other.size_);
    if (size_) std::memcpy(data_, other.data_, size_);
    return *this;
}

TPixelBlock::TPixelBlock(TPixelBlock&& other) noexcept
    : data_(other.data_), size_(other.size_), capacity_(other.capacity_) {
    other.data_ = nullptr;
    // With size and capacity at zero too, the moved-from object is a valid empty one whose
    // destructor gives nothing back.
    other.size_ = other.capacity_ = 0;
}

TPixelBlock& TPixelBlock::operator=(TPixelBlock&& other) noexcept {
    if (&other == this) return *this;
    Free();
    data_ = other.data_;
    size_ = other.size_;
    capacity_ = other.capacity_;
    other.data_ = nullptr;
    other.size_ = other.capacity_ = 0;
    return *this;
}

TPixelBlock::~TPixelBlock() { Free(); }

void TPixelBlock::Free() noexcept {
    if (data_) GivePixelBlock(data_, capacity_);
    data_ = nullptr;
    size_ = capacity_ = 0;
}

void TPixelBlock::resize(size_t size) {
    if (size > capacity_) {
        // The new block is taken before the old one goes, so a bad_alloc leaves the object
        // unchanged.
        auto* block = static_cast<uint8_t*>(TakePixelBlock(size));
        if (size_) std::memcpy(block, data_, size_);
        // Free zeroes size_, so it is saved here and put back after.
        const size_t kept = size_;
        Free();
        data_ = block;
        capacity_ = size;
        size_ = kept;
    }
    size_ = size;
}

void TPixelBlock::shrink_to_fit() {
    if (capacity_ == size_) return;
    if (size_ == 0) {
        Free();
        return;
    }
    auto* block = static_cast<uint8_t*>(TakePixelBlock(size_));
    std::memcpy(block, data_, size_);
    const size_t kept = size_;
    Free();
    data_ = block;
    size_ = capacity_ = kept;
}

} // namespace glint::detail

namespace glint {

void KeepPixelScratch(bool keep) noexcept {
    detail::t_keepOff = !keep;
    // TakePixelBlock does not look at t_keepOff; emptying the store here is what leaves it nothing
    // to hand out.
    if (!keep && !detail::t_storeGone) detail::t_store.DropAll();
}

bool KeepsPixelScratch() noexcept { return !detail::t_keepOff; }

} // namespace glint
