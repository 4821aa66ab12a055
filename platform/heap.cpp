#include "platform/heap.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <map>
#include <mutex>

// Under the address sanitizer malloc is not glibc's: its chunk heads are not there to read.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
#if defined(__has_feature)
#if !__has_feature(address_sanitizer) && !__has_feature(memory_sanitizer) && !__has_feature(thread_sanitizer)
#define GLINT_GLIBC_HEAP 1
#endif
#else
#define GLINT_GLIBC_HEAP 1
#endif
#endif

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace glint {

namespace {

#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
// Grows the heap by the reserve in one step (a block and the top pad) and advises the range from
// the block on; the block is freed again, leaving the range as the heap's free top.
void ReserveHugeHeap()
{
    constexpr size_t kDefaultTopPad = 128 << 10;
    constexpr uintptr_t kPage = 4096;
    // A block larger than the top free at start-up, so the heap must grow for it.
    constexpr size_t kBlock = 4 << 20;
    mallopt(M_TOP_PAD, kHeapHugeReserve - int(kBlock));
    void* block = std::malloc(kBlock);
    mallopt(M_TOP_PAD, int(kDefaultTopPad));
    if (!block)
        return;
    const uintptr_t start = reinterpret_cast<uintptr_t>(block) & ~(kPage - 1);
    const uintptr_t end = reinterpret_cast<uintptr_t>(sbrk(0)) & ~(kPage - 1);
    // Only a block the break-grown heap holds: anything else (an mmap arena) is left alone.
    if (end > start && end - start <= uintptr_t(kHeapHugeReserve) + kBlock)
        madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
    std::free(block);
}
#endif

} // namespace

void SettleHeap(bool reserveNow)
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, kHeapMmapThreshold);
    mallopt(M_TRIM_THRESHOLD, kHeapTrimThreshold);
#endif
    if (reserveNow)
        ReserveHeap();
}

void ReserveHeap()
{
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    static std::once_flag once;
    std::call_once(once, [] { ReserveHugeHeap(); });
#endif
}

namespace {

#if defined(GLINT_GLIBC_HEAP) && defined(MADV_HUGEPAGE)
// glibc's chunk head: the size word before the block, whose low bits say whether the chunk was
// mapped on its own (2) and whether it belongs to a thread arena (4).
bool InThreadArenaHeap(const void* block)
{
    // Read through an address the compiler cannot follow back to the allocation's bounds.
    const uintptr_t at = reinterpret_cast<uintptr_t>(block) - sizeof(size_t);
    const size_t head = *reinterpret_cast<const volatile size_t*>(at);
    return !(head & 2) && (head & 4);
}

// Each heap of a thread arena is a range of this size aligned on it (glibc's HEAP_MAX_SIZE),
// reserved up front and opened as the arena grows.
constexpr uintptr_t kArenaHeap = uintptr_t(2) * 4 * 1024 * 1024 * sizeof(long);

uintptr_t ArenaHeapOf(const void* block)
{
    return reinterpret_cast<uintptr_t>(block) & ~(kArenaHeap - 1);
}
#endif

} // namespace

void AdviseHugeThreadHeap(const void* block)
{
#if defined(GLINT_GLIBC_HEAP) && defined(MADV_HUGEPAGE)
    if (!block || !InThreadArenaHeap(block))
        return;
    // A fault takes a huge page only where its whole 2 MB lies open and no page of it was
    // touched before, and an arena opens its heap just ahead of use. So the heap is opened far
    // ahead in one step: a block taken and freed, kept as the arena's free top below the trim
    // threshold. Freeing writes the top's head at the block's end, which makes those 2 MB small
    // pages: the heap is opened again only when use nears that end, a few times per heap.
    constexpr uintptr_t kNear = 4 << 20, kAhead = 24 << 20, kSlack = 1 << 20;
    static std::mutex lock;
    static std::map<uintptr_t, uintptr_t> opened; // heap -> the end opened ahead
    const std::lock_guard<std::mutex> hold(lock);
    const uintptr_t at = reinterpret_cast<uintptr_t>(block);
    const uintptr_t heap = ArenaHeapOf(block);
    auto [it, first] = opened.try_emplace(heap, 0);
    if (first)
        madvise(reinterpret_cast<void*>(heap), kArenaHeap, MADV_HUGEPAGE);
    if (at + kNear <= it->second || heap + kArenaHeap - at < kNear + kSlack)
        return;
    const size_t ahead = size_t(std::min(kAhead, heap + kArenaHeap - at - kSlack));
    void* step = std::malloc(ahead);
    if (step && InThreadArenaHeap(step) && ArenaHeapOf(step) == heap)
        it->second = reinterpret_cast<uintptr_t>(step) + ahead;
    std::free(step);
#else
    (void)block;
#endif
}

void OpenThreadHeap(size_t bytes)
{
#if defined(GLINT_GLIBC_HEAP)
    // Through a volatile pointer, so that the compiler keeps the pair it could prove useless.
    void* volatile block = std::malloc(std::min(bytes, size_t(kHeapMmapThreshold) - (1 << 20)));
    std::free(block);
#else
    (void)bytes;
#endif
}

void GiveBackFreeHeap()
{
#if defined(__GLIBC__)
    // The main heap's free top is kept up to the reserve laid out at start-up: untouched, it
    // costs nothing, and handing it back would end the reserve.
    malloc_trim(size_t(kHeapHugeReserve));
#endif
}

} // namespace glint
