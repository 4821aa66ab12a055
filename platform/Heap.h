#pragma once
// How the process's heap behaves, settled once at start-up by the program's main (and by the
// benchmarks that measure the program's own settings).

namespace glint {

// Freed memory stays with the process for the next picture instead of going back to the system
// after every image: blocks up to kHeapMmapThreshold come from the heap, and the heap's free top
// is given back only beyond kHeapTrimThreshold. Decoding a file of many images otherwise spends
// a large share of its time in page faults on memory the system hands back zeroed.
inline constexpr int kHeapMmapThreshold = 32 << 20;
inline constexpr int kHeapTrimThreshold = 128 << 20;
void SettleHeap();

} // namespace glint
