// Row loops of the palette matcher with 512-bit vectors, chosen at run time where the processor
// has them. They give exactly the bytes of the plain loops: every answer still comes from the
// grid's remembered answers or its search.
#include "platform/colormatch_private.h"

#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized" // the intrinsics' own undefined registers
#endif
#define GLINT_WIDE_ROWS 1
#define GLINT_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,avx512vpopcntdq,avx512vbmi")))
#endif

namespace glint::color_match_detail {

std::atomic<bool> WideRowsOff{false};
std::atomic<int> MaxAnswerBlocks{8192};

#if defined(GLINT_WIDE_ROWS)

namespace {

bool Available() {
    static const bool available = (__builtin_cpu_init(), __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                                                             __builtin_cpu_supports("avx512vl") &&
                                                             __builtin_cpu_supports("avx512vpopcntdq") &&
                                                             __builtin_cpu_supports("avx512vbmi"));
    return available && !WideRowsOff.load(std::memory_order_relaxed);
}

GLINT_AVX512 inline __mmask16 Lanes(int left) { return left >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << left) - 1); }

// Lane i: how many bits of starts are set at or below i.
GLINT_AVX512 inline __m512i RunNumbers(__mmask16 starts) {
    const __m512i below = _mm512_setr_epi32(1, 3, 7, 15, 31, 63, 127, 255, 511, 1023, 2047, 4095, 8191, 16383, 32767, 65535);
    return _mm512_popcnt_epi32(_mm512_and_si512(_mm512_set1_epi32(int(starts)), below));
}

// Spreads the values of runs back over their lanes: lane i takes from[runs before it, counting
// its own]; from[-1] is the last run of the lanes before.
GLINT_AVX512 inline __m512i Spread(const uint32_t* from, __mmask16 starts) {
    return _mm512_permutex2var_epi32(_mm512_loadu_si512(from - 1), RunNumbers(starts), _mm512_loadu_si512(from + 15));
}

// Cube and place of 16 colours (the alpha byte is ignored): the 5 high and the 3 low bits of
// each channel, weighted and summed pairwise by the multiply-add instructions.
GLINT_AVX512 inline __m512i CubesOf(__m512i v) {
    const __m512i fives = _mm512_and_si512(_mm512_srli_epi16(v, 3), _mm512_set1_epi8(0x1F));
    return _mm512_madd_epi16(_mm512_maddubs_epi16(fives, _mm512_set1_epi32(0x00012001)), _mm512_set1_epi32(0x04000001));
}

GLINT_AVX512 inline __m512i PlacesOf(__m512i v) {
    const __m512i threes = _mm512_and_si512(v, _mm512_set1_epi8(7));
    return _mm512_madd_epi16(_mm512_maddubs_epi16(threes, _mm512_set1_epi32(0x00400801)), _mm512_set1_epi32(0x00010001));
}

// Keeps the first lane of every run of equal values (the lanes of `lanes` only) packed at to;
// returns how many.
GLINT_AVX512 inline int PackRuns(__m512i v, __m512i& before, __mmask16 lanes, uint32_t* to, uint16_t& starts) {
    const __mmask16 st = _mm512_mask_cmpneq_epi32_mask(lanes, v, _mm512_alignr_epi32(v, before, 15));
    starts = st;
    _mm512_storeu_si512(to, _mm512_maskz_compress_epi32(st, v));
    before = v;
    return std::popcount(unsigned(st));
}

// For rows with runs of one colour: only the first pixel of each run is looked up.
GLINT_AVX512 void NearestRowRuns(TPaletteMatcher::TGrid& grid, const uint8_t* bgra, uint8_t* out, int n, TRowScratch& s) {
    s.Fit(n);
    uint32_t* colors = s.colors.data() + 16;
    uint32_t* cubes = s.cubes.data() + 16;
    uint32_t* states = s.states.data() + 16;
    uint32_t* places = s.places.data() + 16;
    uint32_t* answers = s.answers.data() + 16;
    uint16_t* runs = s.runs.data();
    uint16_t* cubeRuns = s.cubeRuns.data();

    // The first pixel of each run of one colour, then the first colour of each run of one cube.
    const __m512i rgb = _mm512_set1_epi32(0xFFFFFF);
    __m512i before = _mm512_set1_epi32(-1);
    int count = 0;
    for (int x = 0, k = 0; x < n; x += 16, ++k) {
        const __mmask16 lanes = Lanes(n - x);
        const __m512i v = _mm512_and_si512(_mm512_maskz_loadu_epi32(lanes, bgra + size_t(x) * 4), rgb);
        count += PackRuns(v, before, lanes, colors + count, runs[k]);
    }
    s.perPixel = count * 4 > n * 3;
    before = _mm512_set1_epi32(-1);
    int cubeCount = 0;
    for (int i = 0, k = 0; i < count; i += 16, ++k)
        cubeCount += PackRuns(CubesOf(_mm512_loadu_si512(colors + i)), before, Lanes(count - i), cubes + cubeCount,
                              cubeRuns[k]);
    const uint32_t* cube = grid.cube.data();
#pragma GCC unroll 4
    for (int j = 0; j < cubeCount; ++j) states[j] = cube[cubes[j]];
    // Where each colour's answer is: cube[c] = offset << 9 | mask.
    for (int i = 0, k = 0, done = 0; i < count; i += 16, ++k) {
        const __m512i state = Spread(states + done, cubeRuns[k]);
        const __m512i place = PlacesOf(_mm512_loadu_si512(colors + i));
        _mm512_storeu_si512(places + i, _mm512_add_epi32(_mm512_srli_epi32(state, 9), _mm512_and_si512(place, state)));
        done += std::popcount(unsigned(cubeRuns[k]));
    }
    const uint8_t* known = grid.answers.data();
#pragma GCC unroll 4
    for (int i = 0; i < count; ++i) answers[i] = known[places[i]];
    // Colours not searched yet (or whose answer is the not-yet byte).
    const __m512i notYet = _mm512_set1_epi32(grid.kNotYet);
    for (int i = 0; i < count; i += 16) {
        __mmask16 ask = _mm512_mask_cmpeq_epi32_mask(Lanes(count - i), _mm512_loadu_si512(answers + i), notYet);
        for (; ask; ask &= __mmask16(ask - 1)) {
            const int at = i + std::countr_zero(unsigned(ask));
            answers[at] = uint32_t(grid.Answer(colors[at]));
        }
    }
    for (int x = 0, k = 0, done = 0; x < n; x += 16, ++k) {
        const __m512i index = Spread(answers + done, runs[k]);
        _mm_mask_storeu_epi8(out + x, Lanes(n - x), _mm512_cvtepi32_epi8(index));
        done += std::popcount(unsigned(runs[k]));
    }
}

// For rows whose colours change from pixel to pixel (gradients, photographs): every pixel is
// looked up, without packing and spreading runs of colours; only runs of one cube are packed.
GLINT_AVX512 void NearestRowEach(TPaletteMatcher::TGrid& grid, const uint8_t* bgra, uint8_t* out, int n, TRowScratch& s) {
    s.Fit(n);
    uint32_t* cubes = s.cubes.data() + 16;
    uint32_t* states = s.states.data() + 16;
    uint32_t* places = s.places.data() + 16;
    uint16_t* runs = s.runs.data();
    uint16_t* cubeRuns = s.cubeRuns.data();

    // Place of each colour, the first colour of each run of one cube, and how many runs of one
    // colour the row has (to choose the loop for the next row).
    __m512i before = _mm512_set1_epi32(-1), last = before;
    const __m512i rgb = _mm512_set1_epi32(0xFFFFFF);
    int cubeCount = 0, colorRuns = 0;
    for (int x = 0, k = 0; x < n; x += 16, ++k) {
        const __mmask16 lanes = Lanes(n - x);
        const __m512i v = _mm512_maskz_loadu_epi32(lanes, bgra + size_t(x) * 4);
        const __m512i color = _mm512_and_si512(v, rgb);
        colorRuns += std::popcount(unsigned(_mm512_mask_cmpneq_epi32_mask(lanes, color, _mm512_alignr_epi32(color, last, 15))));
        last = color;
        _mm512_storeu_si512(places + x, PlacesOf(v));
        cubeCount += PackRuns(CubesOf(v), before, lanes, cubes + cubeCount, cubeRuns[k]);
    }
    s.perPixel = colorRuns * 4 > n * 3;
    const uint32_t* cube = grid.cube.data();
#pragma GCC unroll 4
    for (int j = 0; j < cubeCount; ++j) states[j] = cube[cubes[j]];
    // cube[c] = offset << 9 | mask: the answer is at offset + (place & mask). Lanes of cubes with
    // a block are marked for the not-yet check.
    for (int x = 0, k = 0, done = 0; x < n; x += 16, ++k) {
        const __m512i state = Spread(states + done, cubeRuns[k]);
        done += std::popcount(unsigned(cubeRuns[k]));
        runs[k] = _mm512_mask_test_epi32_mask(Lanes(n - x), state, _mm512_set1_epi32(511));
        _mm512_storeu_si512(places + x, _mm512_add_epi32(_mm512_srli_epi32(state, 9), _mm512_and_si512(_mm512_loadu_si512(places + x), state)));
    }
    // Four answers a store.
    const uint8_t* known = grid.answers.data();
    int x = 0;
    for (; x + 4 <= n; x += 4) {
        const uint32_t four = uint32_t(known[places[x]]) | uint32_t(known[places[x + 1]]) << 8 | uint32_t(known[places[x + 2]]) << 16 |
                              uint32_t(known[places[x + 3]]) << 24;
        std::memcpy(out + x, &four, 4);
    }
    for (; x < n; ++x) out[x] = known[places[x]];
    // Colours of blocks not searched yet (or whose answer is the not-yet byte).
    const __m512i notYet = _mm512_set1_epi8(char(grid.kNotYet));
    for (int x = 0, k = 0; x < n; x += 64, k += 4) {
        const int left = n - x;
        const __mmask64 lanes = left >= 64 ? ~__mmask64(0) : (__mmask64(1) << left) - 1;
        __mmask64 inBlock = 0;
        for (int i = 0; i < 4 && x + 16 * i < n; ++i) inBlock |= __mmask64(runs[k + i]) << (16 * i);
        for (__mmask64 ask = _mm512_mask_cmpeq_epi8_mask(lanes & inBlock, _mm512_maskz_loadu_epi8(lanes, out + x), notYet); ask;
             ask &= ask - 1) {
            const int at = x + std::countr_zero(ask);
            uint32_t v;
            std::memcpy(&v, bgra + size_t(at) * 4, 4);
            out[at] = uint8_t(grid.Answer(v & 0xFFFFFF));
        }
    }
}

GLINT_AVX512 bool NearestRowWide(TPaletteMatcher::TGrid& grid, const uint8_t* bgra, uint8_t* out, int n, TRowScratch& s) {
    // Rows of one image are alike: each row's runs of colours choose the loop for the next.
    if (s.perPixel) NearestRowEach(grid, bgra, out, n, s);
    else NearestRowRuns(grid, bgra, out, n, s);
    return true;
}

// One channel of 64 indices through a 256-byte table held in four registers.
GLINT_AVX512 inline __m512i Channel(__m512i index, __mmask64 high, const __m512i* t) {
    return _mm512_mask_blend_epi8(high, _mm512_permutex2var_epi8(t[0], index, t[1]), _mm512_permutex2var_epi8(t[2], index, t[3]));
}

GLINT_AVX512 void ExpandRowsWide(const uint8_t* in, size_t inStride, uint8_t* to, size_t toStride, int n, int rows,
                                  const uint32_t* lut) {
    alignas(64) uint8_t plane[3][256];
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) plane[c][i] = uint8_t(lut[i] >> (8 * c));
    __m512i t[3][4];
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 4; ++k) t[c][k] = _mm512_load_si512(plane[c] + 64 * k);
    const __m512i zero = _mm512_setzero_si512();
    for (int y = 0; y < rows; ++y, in += inStride, to += toStride) {
        auto* out = reinterpret_cast<uint32_t*>(to);
        int x = 0;
        for (; x + 64 <= n; x += 64) {
            const __m512i index = _mm512_loadu_si512(in + x);
            const __mmask64 high = _mm512_movepi8_mask(index);
            const __m512i b = Channel(index, high, t[0]), g = Channel(index, high, t[1]), r = Channel(index, high, t[2]);
            // Bytes to pixels: the unpacks work inside 128-bit lanes, so lane k of q0..q3 holds the
            // pixels 16k + 0..3, 4..7, 8..11 and 12..15.
            const __m512i bgLo = _mm512_unpacklo_epi8(b, g), bgHi = _mm512_unpackhi_epi8(b, g);
            const __m512i r0Lo = _mm512_unpacklo_epi8(r, zero), r0Hi = _mm512_unpackhi_epi8(r, zero);
            const __m512i q0 = _mm512_unpacklo_epi16(bgLo, r0Lo), q1 = _mm512_unpackhi_epi16(bgLo, r0Lo);
            const __m512i q2 = _mm512_unpacklo_epi16(bgHi, r0Hi), q3 = _mm512_unpackhi_epi16(bgHi, r0Hi);
            const __m512i a0 = _mm512_shuffle_i32x4(q0, q1, 0x44), a1 = _mm512_shuffle_i32x4(q2, q3, 0x44);
            const __m512i b0 = _mm512_shuffle_i32x4(q0, q1, 0xEE), b1 = _mm512_shuffle_i32x4(q2, q3, 0xEE);
            _mm512_storeu_si512(out + x, _mm512_shuffle_i32x4(a0, a1, 0x88));
            _mm512_storeu_si512(out + x + 16, _mm512_shuffle_i32x4(a0, a1, 0xDD));
            _mm512_storeu_si512(out + x + 32, _mm512_shuffle_i32x4(b0, b1, 0x88));
            _mm512_storeu_si512(out + x + 48, _mm512_shuffle_i32x4(b0, b1, 0xDD));
        }
        for (; x < n; ++x) out[x] = lut[in[x]];
    }
}

} // namespace

bool WideNearestRow(TPaletteMatcher::TGrid& grid, const uint8_t* bgra, uint8_t* out, int n, TRowScratch& scratch) {
    return Available() && NearestRowWide(grid, bgra, out, n, scratch);
}

bool WideExpandRows(const uint8_t* in, size_t inStride, uint8_t* out, size_t outStride, int n, int rows, const uint32_t* lut) {
    if (!Available() || n < 64) return false;
    ExpandRowsWide(in, inStride, out, outStride, n, rows, lut);
    return true;
}

#else

bool WideNearestRow(TPaletteMatcher::TGrid&, const uint8_t*, uint8_t*, int, TRowScratch&) { return false; }
bool WideExpandRows(const uint8_t*, size_t, uint8_t*, size_t, int, int, const uint32_t*) { return false; }

#endif

} // namespace glint::color_match_detail
