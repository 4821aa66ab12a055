#pragma once
// Records the largest single heap allocation made while a watch is alive, so that tests can show
// that a reader given a hostile count allocates nothing large, and counts the blocks of at least a
// given size, so that tests can show how many image-sized buffers a routine makes.
#include <cstddef>
#include <cstdint>

namespace glint::test {

class AllocWatch {
public:
    explicit AllocWatch(size_t countFrom = SIZE_MAX);
    ~AllocWatch();
    AllocWatch(const AllocWatch&) = delete;
    AllocWatch& operator=(const AllocWatch&) = delete;

    // Largest block requested through malloc or operator new since the watch started.
    size_t Largest() const;
    // Blocks of countFrom bytes or more requested since the watch started.
    size_t Count() const;
};

// Bytes of the heap in use now, every thread's: what the process holds, not what it has freed.
size_t HeapInUse();

} // namespace glint::test
