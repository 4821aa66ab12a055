#pragma once
// Bits, raw memory blocks and the small integer and real helpers of the geometry and
// resampling code.
#include <QtGlobal>
#include <cstdint>

namespace glint {

// Bits of a 32-bit value; n is taken modulo 32.
void SetBit(uint32_t& value, int n, bool on);
void SetBit(int32_t& value, int n, bool on);
bool IsBitSet(uint32_t value, int n);

// Blocks of length bytes; a length of 0 (or less) compares equal and counts as zero.
bool SameBytes(const void* a, const void* b, qsizetype length);
bool IsZeroBlock(const void* block, qsizetype length);

// Reverse elements 0..high in place; nothing when high < 1.
void ReverseBytes(uint8_t* array, int high);
void ReverseWords(uint16_t* array, int high);
void ReverseLongs(uint32_t* array, int high);
// Three-byte pixel triples: array holds 3 * (high + 1) bytes.
void ReverseTriples(uint8_t* array, int high);

constexpr int SignOf(int n) { return n < 0 ? -1 : (n > 0 ? 1 : 0); }

constexpr int MinOf(int a, int b) { return a < b ? a : b; }
constexpr int SmallerOf(int a, int b) { return a < b ? a : b; }
constexpr int MaxOf(int a, int b) { return a > b ? a : b; }
constexpr int LargerOf(int a, int b) { return a > b ? a : b; }
constexpr int MinOf4(int a, int b, int c, int d) { return MinOf(MinOf(a, b), MinOf(c, d)); }
constexpr int MaxOf4(int a, int b, int c, int d) { return MaxOf(MaxOf(a, b), MaxOf(c, d)); }
constexpr double MinFloat(double a, double b) { return a < b ? a : b; }
constexpr double MaxFloat(double a, double b) { return a > b ? a : b; }

constexpr void OrderPair(int a, int b, int& low, int& high) {
    if (a <= b) {
        low = a;
        high = b;
    } else {
        low = b;
        high = a;
    }
}

constexpr void SwapInts(int& a, int& b) {
    int t = a;
    a = b;
    b = t;
}

constexpr int ClampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// c lies between a and b inclusive, in either order.
constexpr bool IsBetween(int a, int b, int c) { return a <= b ? (a <= c && c <= b) : (b <= c && c <= a); }

// As IsBetween, but an x within a relative 1e-9 of either end also counts, so that points
// computed on a segment's end are not lost to rounding.
bool IsBetweenFloat(double a, double b, double x);

// Floor and ceiling as int; values outside the int range clamp to its ends, NaN gives 0.
int FloorInt(double x);
int CeilInt(double x);

} // namespace glint
