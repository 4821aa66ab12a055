#include "platform/Heap.h"

#include <cstdint>
#include <cstdlib>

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

void SettleHeap()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, kHeapMmapThreshold);
    mallopt(M_TRIM_THRESHOLD, kHeapTrimThreshold);
#if defined(MADV_HUGEPAGE)
    ReserveHugeHeap();
#endif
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
