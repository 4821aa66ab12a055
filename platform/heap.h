#pragma once
// How the process's heap behaves, settled once at start-up by the program's main (and by the
// benchmarks that measure the program's own settings).

#include <cstddef>

namespace glint {

// Freed memory stays with the process for the next picture instead of going back to the system
// after every image: blocks up to kHeapMmapThreshold come from the heap, and the heap's free top
// is given back only beyond kHeapTrimThreshold. Decoding a file of many images otherwise spends
// a large share of its time in page faults on memory the system hands back zeroed.
inline constexpr int kHeapMmapThreshold = 32 << 20;
inline constexpr int kHeapTrimThreshold = 128 << 20;
// The first this many bytes of heap are laid out up front and marked for transparent huge pages
// where the system offers them on request: a fault then brings 2 MB instead of 4 KB (exporting
// 218 icons as PNG takes 1,000 faults instead of 20,000), which counts most on virtual machines,
// where each fault is dear. The reserve stays below the trim threshold, so freeing never hands it
// back; untouched parts cost address space only.
inline constexpr int kHeapHugeReserve = 96 << 20;
// reserveNow false leaves the reserve to a later ReserveHeap: a program whose first frame should
// not pay for the huge pages its own start-up allocations would touch.
void SettleHeap(bool reserveNow = true);
// Lays out the reserve above everything allocated so far; once per process, later calls nothing.
void ReserveHeap();

// Hands the free pages inside every heap arena back to the system, the main heap's reserve kept. Batch readers on other threads
// each get an arena of their own, which the trim threshold leaves at its high-water mark: a scan
// calls this once its last readers have ended (the arenas of ended readers serve the next
// folder's readers, so their free memory does not add up over the folders), and the main window
// once its first activation is done (what the start freed is not held by its first frame).
void GiveBackFreeHeap();

// While off, the calling thread keeps none of the pixel blocks it ends (platform/pixelblocks.h)
// nor the scratch memory of its PNG decodes, and gives back the blocks it kept: for the program's
// start, which decodes a few pictures once, so that what it freed does not add to the memory of
// its first frame. On again, the thread keeps them as before.
void KeepPixelScratch(bool keep) noexcept;
bool KeepsPixelScratch() noexcept;

// Opens the calling thread's heap arena by bytes at once (a block taken and freed), for a thread
// about to allocate a lot: an arena otherwise grows a page or two at a time, and each growth
// changes the process's memory map under its lock for writing, which stalls the page faults of
// every other thread meanwhile (the readers of a large module would wait on it longer than they
// read). The block stays as the arena's free top, below the trim threshold; untouched, it costs
// address space only. Capped below the mmap threshold, past which a block is mapped on its own.
// Other allocators than glibc's: nothing.
void OpenThreadHeap(size_t bytes);

// Marks the heap of the block (a pointer malloc returned) for transparent huge pages when it is a
// heap of a thread arena: the main heap's reserve is marked by SettleHeap, and blocks mapped on
// their own are left alone. A batch reader that keeps what it reads (a scan's file bytes,
// hundreds of megabytes over a big folder) otherwise pays a fault per 4 KB, and on virtual
// machines those faults, taken by several readers of one process at once, cost more than the
// reading. Each heap is advised once per thread; other allocators than glibc's: nothing.
void AdviseHugeThreadHeap(const void* block);

} // namespace glint
