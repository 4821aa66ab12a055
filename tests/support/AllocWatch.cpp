/*
 * Feeds the size of heap requests into a few atomics while at least one watch is alive. Sanitizer
 * builds get the sizes from malloc hooks, other builds from a replaced operator new, and both end
 * in Note. The counters are shared by the whole process, so starting a watch restarts the figures
 * for any other.
 */
#include "support/AllocWatch.h"
#include <atomic>
#include <malloc.h>
#include <cstdlib>
#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define GLINT_ALLOC_HOOKS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define GLINT_ALLOC_HOOKS 1
#endif

namespace {
std::atomic<int> watching{0};
std::atomic<size_t> largest{0};
std::atomic<size_t> countFrom{SIZE_MAX};
std::atomic<size_t> counted{0};

void Note(size_t size) {
    if (watching.load(std::memory_order_relaxed) == 0) return;
    if (size >= countFrom.load(std::memory_order_relaxed)) counted.fetch_add(1, std::memory_order_relaxed);
    size_t seen = largest.load(std::memory_order_relaxed);
    // A failed exchange reloads seen, so the loop ends once this size is stored or another thread
    // has stored one at least as large.
    while (size > seen && !largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {}
}
} // namespace

#ifdef GLINT_ALLOC_HOOKS
#include <sanitizer/allocator_interface.h>
namespace {
// The sanitizer's hooks see malloc (QByteArray) as well as operator new.
void MallocHook(const volatile void*, size_t size) { Note(size); }
void FreeHook(const volatile void*) {}
const bool hooksInstalled = __sanitizer_install_malloc_and_free_hooks(MallocHook, FreeHook) != 0;
} // namespace
#else
// Without a sanitizer only operator new is seen.
void* operator new(size_t size) {
    Note(size);
    // malloc(0) may return null, which would look like a failure here, so zero asks for one byte.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
#endif

namespace glint::test {

AllocWatch::AllocWatch(size_t from) {
    largest.store(0);
    countFrom.store(from);
    counted.store(0);
    // Raised last, so that nothing is recorded before the counters are reset.
    watching.fetch_add(1);
}

AllocWatch::~AllocWatch() { watching.fetch_sub(1); }

size_t AllocWatch::Largest() const { return largest.load(); }

size_t AllocWatch::Count() const { return counted.load(); }

size_t HeapInUse() {
#ifdef GLINT_ALLOC_HOOKS
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    // Adds blocks mapped on their own, which uordblks leaves out.
    return info.uordblks + info.hblkhd;
#endif
}

} // namespace glint::test
