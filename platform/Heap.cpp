#include "platform/Heap.h"

#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace glint {

void SettleHeap()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, kHeapMmapThreshold);
    mallopt(M_TRIM_THRESHOLD, kHeapTrimThreshold);
#endif
}

} // namespace glint
