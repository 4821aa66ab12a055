#pragma once
// Records the largest single heap allocation made while a watch is alive, so that tests can show
// that a reader given a hostile count allocates nothing large.
#include <cstddef>

namespace glint::test {

class AllocWatch {
public:
    AllocWatch();
    ~AllocWatch();
    AllocWatch(const AllocWatch&) = delete;
    AllocWatch& operator=(const AllocWatch&) = delete;

    // Largest block requested through malloc or operator new since the watch started.
    size_t Largest() const;
};

} // namespace glint::test
