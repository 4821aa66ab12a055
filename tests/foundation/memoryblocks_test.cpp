/*
 * Checks bit access, comparison and reversal of raw blocks, and small integer and rounding helpers
 * against literal expected results. Several tests loop over a local Case table and stream the
 * input into the assertion, so a failure names the row that broke. The tests share no state and
 * build their own buffers, so they do not depend on running order.
 */
#include "foundation/memoryblocks.h"
#include <gtest/gtest.h>
#include <climits>
#include <cmath>
#include <limits>
#include <vector>

using namespace glint;

TEST(Bits, SetAndTestTakeBitNumberModulo32) {
    struct Case { int n; uint32_t mask; };
    // Bit numbers wrap in both directions: 37 mod 32 is bit 5, mask 32, and -1 lands on bit 31.
    const Case cases[] = {{0, 1u}, {5, 32u}, {31, 0x80000000u}, {32, 1u}, {37, 32u}, {-1, 0x80000000u}};
    for (const Case& c : cases) {
        uint32_t v = 0;
        SetBit(v, c.n, true);
        EXPECT_EQ(v, c.mask) << c.n;
        EXPECT_TRUE(IsBitSet(v, c.n)) << c.n;
        SetBit(v, c.n, false);
        EXPECT_EQ(v, 0u) << c.n;
        // With the other 31 bits set, a check that looked at a neighbouring bit would report true
        // and fail here.
        EXPECT_FALSE(IsBitSet(0xFFFFFFFFu & ~c.mask, c.n)) << c.n;
    }
    // The helper must also accept a signed variable, where setting the top bit turns 0 into
    // INT32_MIN.
    int32_t s = 0;
    SetBit(s, 31, true);
    EXPECT_EQ(s, INT32_MIN);
}

TEST(Blocks, SameBytesFindsADifferenceInTheLastByte) {
    // The lengths lie below, on and past multiples of four and eight, so a comparison that works
    // in wider steps must still cover the leftover bytes. Zero length counts as equal.
    for (int length : {0, 1, 3, 4, 7, 8, 13}) {
        std::vector<uint8_t> a(length, 0x5A), b(length, 0x5A);
        EXPECT_TRUE(SameBytes(a.data(), b.data(), length)) << length;
        if (length > 0) {
            b.back() ^= 1;
            EXPECT_FALSE(SameBytes(a.data(), b.data(), length)) << length;
        }
    }
}

TEST(Blocks, IsZeroBlock) {
    std::vector<uint8_t> z(9, 0);
    EXPECT_TRUE(IsZeroBlock(z.data(), 0));
    EXPECT_TRUE(IsZeroBlock(z.data(), 9));
    // The nonzero byte sits at index 8, so length 9 reaches it while length 8 stops just before
    // it.
    z[8] = 1;
    EXPECT_FALSE(IsZeroBlock(z.data(), 9));
    EXPECT_TRUE(IsZeroBlock(z.data(), 8));
}

TEST(Blocks, ReverseElementsUpToHigh) {
    struct Case { int high; std::vector<uint32_t> expected; };
    const Case cases[] = {
        {-1, {0, 1, 2, 3, 4}}, {0, {0, 1, 2, 3, 4}}, {1, {1, 0, 2, 3, 4}},
        {2, {2, 1, 0, 3, 4}},  {3, {3, 2, 1, 0, 4}}, {4, {4, 3, 2, 1, 0}},
    };
    for (const Case& c : cases) {
        // Exactly high + 1 elements where possible, so a write past them shows under ASan.
        const size_t n = size_t(std::max(c.high + 1, 1));
        std::vector<uint8_t> bytes(n);
        std::vector<uint16_t> words(n);
        std::vector<uint32_t> longs(n);
        // A triple moves as a unit with its inner order kept. The offsets 10 and 20 tell its bytes
        // apart: with high 1, 0,10,20,1,11,21 becomes 1,11,21,0,10,20.
        std::vector<uint8_t> triples(3 * n);
        for (size_t i = 0; i < n; ++i) {
            bytes[i] = uint8_t(i), words[i] = uint16_t(i), longs[i] = uint32_t(i);
            triples[3 * i] = uint8_t(i), triples[3 * i + 1] = uint8_t(10 + i), triples[3 * i + 2] = uint8_t(20 + i);
        }
        ReverseBytes(bytes.data(), c.high);
        ReverseWords(words.data(), c.high);
        ReverseLongs(longs.data(), c.high);
        ReverseTriples(triples.data(), c.high);
        for (size_t i = 0; i < n; ++i) {
            const uint32_t e = c.expected[i];
            EXPECT_EQ(bytes[i], e) << c.high;
            EXPECT_EQ(words[i], e) << c.high;
            EXPECT_EQ(longs[i], e) << c.high;
            EXPECT_EQ(triples[3 * i], e) << c.high;
            EXPECT_EQ(triples[3 * i + 1], 10 + e) << c.high;
            EXPECT_EQ(triples[3 * i + 2], 20 + e) << c.high;
        }
    }
}

TEST(Numbers, SmallIntegerRoutines) {
    EXPECT_EQ(SignOf(-5), -1);
    EXPECT_EQ(SignOf(0), 0);
    EXPECT_EQ(SignOf(INT_MAX), 1);
    EXPECT_EQ(MinOf4(3, -1, 7, 2), -1);
    EXPECT_EQ(MaxOf4(3, -1, 7, 2), 7);
    int lo = 0, hi = 0;
    OrderPair(9, -2, lo, hi);
    EXPECT_EQ(lo, -2);
    EXPECT_EQ(hi, 9);
    EXPECT_EQ(ClampInt(-5, 0, 10), 0);
    EXPECT_EQ(ClampInt(15, 0, 10), 10);
    EXPECT_EQ(ClampInt(5, 0, 10), 5);
}

TEST(Numbers, IsBetweenInEitherOrder) {
    struct Case { int a, b, c; bool expected; };
    // Both ends belong to the range, and the bounds may come in either order.
    const Case cases[] = {{0, 10, 0, true}, {0, 10, 10, true}, {10, 0, 5, true},
                          {10, 0, 11, false}, {0, 10, -1, false}, {3, 3, 3, true}};
    for (const Case& c : cases) EXPECT_EQ(IsBetween(c.a, c.b, c.c), c.expected) << c.a << ' ' << c.b << ' ' << c.c;
}

TEST(Numbers, IsBetweenFloatToleratesRelativeRounding) {
    struct Case { double a, b, x; bool expected; };
    // An excess of 1e-10 on the range 0 to 1 is accepted and 1e-5 is not. NaN lies in no range.
    const Case cases[] = {
        {0, 1, 1.0000000001, true},  {1, 0, 1.0000000001, true}, {0, 1, 1.00001, false},
        {0, 1, -0.00001, false},     {0, 1, 0.5, true},          {-1, -3, -2, true},
        {100, 200, 99.99999999, true}, {0, 1, std::nan(""), false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsBetweenFloat(c.a, c.b, c.x), c.expected) << c.a << ' ' << c.b << ' ' << c.x;
}

TEST(Numbers, FloorAndCeilClampToTheIntRange) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case { double x; int floor, ceil; };
    // Converting an out-of-range double to int is undefined in C++, so results saturate instead.
    // The ceiling of 2147483646.5 is exactly INT_MAX and needs no clamping, while 2147483647.5
    // clamps upwards. NaN gives 0.
    const Case cases[] = {
        {-2.5, -3, -2},
        {2.0, 2, 2},
        {2.5, 2, 3},
        {-0.0, 0, 0},
        {-0.1, -1, 0},
        {2147483646.5, 2147483646, 2147483647},
        {2147483647.5, INT_MAX, INT_MAX},
        {-2147483648.5, INT_MIN, INT_MIN},
        {1e20, INT_MAX, INT_MAX},
        {-1e20, INT_MIN, INT_MIN},
        {inf, INT_MAX, INT_MAX},
        {-inf, INT_MIN, INT_MIN},
        {std::nan(""), 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FloorInt(c.x), c.floor) << c.x;
        EXPECT_EQ(CeilInt(c.x), c.ceil) << c.x;
    }
}
