/*
 * Sets and tests single bits, compares and reverses memory blocks in place, and rounds or compares
 * reals with care at the limits. The functions keep no state, and the block functions rely on the
 * caller for a length or last index that fits the memory.
 */
#include "foundation/memoryblocks.h"
#include "platform/arith.h"
#include <algorithm>
#include <cmath>
#include <cstring>

namespace glint {

void SetBit(uint32_t& value, int n, bool on) {
    // Masking keeps the shift within 0..31, where it is defined: n = 33 addresses bit 1 and n = -1
    // bit 31.
    const uint32_t bit = uint32_t(1) << (n & 31);
    if (on)
        value |= bit;
    else
        value &= ~bit;
}

void SetBit(int32_t& value, int n, bool on) {
    uint32_t v = uint32_t(value);
    SetBit(v, n, on);
    value = int32_t(v);
}

bool IsBitSet(uint32_t value, int n) { return (value >> (n & 31)) & 1u; }

bool SameBytes(const void* a, const void* b, qsizetype length) {
    if (length <= 0) return true;
    return std::memcmp(a, b, size_t(length)) == 0;
}

bool IsZeroBlock(const void* block, qsizetype length) {
    const auto* p = static_cast<const uint8_t*>(block);
    for (qsizetype i = 0; i < length; ++i)
        if (p[i]) return false;
    return true;
}

void ReverseBytes(uint8_t* array, int high) {
    if (high >= 1) std::reverse(array, array + high + 1);
}

void ReverseWords(uint16_t* array, int high) {
    if (high >= 1) std::reverse(array, array + high + 1);
}

void ReverseLongs(uint32_t* array, int high) {
    if (high >= 1) std::reverse(array, array + high + 1);
}

void ReverseTriples(uint8_t* array, int high) {
    // Swaps whole triples from both ends, keeping the byte order inside each; a middle triple
    // stays put.
    for (int i = 0, j = high; i < j; ++i, --j)
        std::swap_ranges(array + 3 * qsizetype(i), array + 3 * qsizetype(i) + 3, array + 3 * qsizetype(j));
}

bool IsBetweenFloat(double a, double b, double x) {
    if (a <= b ? (a <= x && x <= b) : (b <= x && x <= a)) return true;
    // The margin scales with x: 1000 gives 0.000001, while 0 gives no margin at all.
    const double tolerance = std::fabs(x) * 1e-9;
    return std::fabs(x - a) < tolerance || std::fabs(x - b) < tolerance;
}

int FloorInt(double x) { return detail::ClampToInt<int32_t>(std::floor(x)); }

int CeilInt(double x) { return detail::ClampToInt<int32_t>(std::ceil(x)); }

} // namespace glint
