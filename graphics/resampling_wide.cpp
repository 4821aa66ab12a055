// The horizontal pass eight rows at a time with 256-bit vectors, chosen at run time where the
// processor has AVX2: each 32-bit lane holds one row, so the weights of a tap are worked out for
// eight rows in one go and each target's divisions are eight-wide. Every sum is the integer sum
// the 128-bit forms take, term for term: the results are the same bytes.
#include "graphics/resampling_private.h"

#include <algorithm>
#include <climits>
#include <tuple>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define GLINT_WIDE_TAPS 1
#define GLINT_AVX2 __attribute__((target("avx2")))
#endif

namespace glint::resample_detail {

TBlockTaps BlockTaps(const TContributors& con, int x0, int tw) {
    TBlockTaps t;
    t.First.reserve(size_t(tw) + 1);
    t.Lo.reserve(size_t(tw));
    t.Hi.reserve(size_t(tw));
    std::vector<int32_t> dense;
    std::vector<uint8_t> seen;
    std::vector<std::tuple<int, int32_t, int32_t>> pairs;
    for (int x = x0; x < x0 + tw; ++x) {
        t.First.push_back(int(t.Sample.size()));
        t.Sum.push_back(con.Sum[size_t(x)]);
        int lo = INT_MAX, hi = -1;
        for (int k = con.Start[size_t(x)]; k < con.Start[size_t(x) + 1]; ++k) {
            lo = std::min(lo, con.Pixel[size_t(k)]);
            hi = std::max(hi, con.Pixel[size_t(k)]);
        }
        if (hi < lo) lo = 0, hi = -1;
        t.Lo.push_back(lo);
        t.Hi.push_back(hi);
        t.Signed.push_back(t.First.back());
        if (hi < lo) continue;
        // A list that reads a sample twice (mirrored at the edges) keeps one tap a pair: each tap's
        // weight is rounded with its own sample's alpha.
        dense.assign(size_t(hi - lo + 2), 0);
        seen.assign(size_t(hi - lo + 1), 0);
        bool twice = false;
        for (int k = con.Start[size_t(x)]; k < con.Start[size_t(x) + 1]; ++k) {
            const int p = con.Pixel[size_t(k)] - lo;
            twice |= seen[size_t(p)]++ != 0;
            dense[size_t(p)] = con.Weight[size_t(k)];
        }
        const auto pair = [](int32_t w0, int32_t w1) { return int32_t(uint32_t(uint16_t(w0)) | uint32_t(uint16_t(w1)) << 16); };
        pairs.clear();
        if (twice)
            for (int k = con.Start[size_t(x)]; k < con.Start[size_t(x) + 1]; ++k)
                pairs.emplace_back(con.Pixel[size_t(k)], con.Weight[size_t(k)], 0);
        else
            for (int p = lo; p <= hi; p += 2) pairs.emplace_back(p, dense[size_t(p - lo)], dense[size_t(p - lo + 1)]);
        // Pairs without a negative weight first: they need no sign handling.
        const auto plus = std::stable_partition(pairs.begin(), pairs.end(), [](const auto& q) { return std::get<1>(q) >= 0 && std::get<2>(q) >= 0; });
        t.Signed.back() = t.First.back() + int(plus - pairs.begin());
        for (const auto& [p, w0, w1] : pairs) {
            t.Sample.push_back(p);
            t.Weight.push_back(pair(w0, w1));
        }
    }
    t.First.push_back(int(t.Sample.size()));
    return t;
}

std::atomic<bool> WideTapsOff{false};

#if defined(GLINT_WIDE_TAPS)

bool WideTapsAvailable() {
    static const bool available = (__builtin_cpu_init(), __builtin_cpu_supports("avx2") != 0);
    return available && !WideTapsOff.load(std::memory_order_relaxed);
}

namespace {

GLINT_AVX2 inline __m256i Load256(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
GLINT_AVX2 inline void Store256(void* p, __m256i v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }

// A block's samples: Pairs[p] four vectors B, G, R, A, each 32-bit lane (a row) holding that
// channel of pixels p and p + 1 as 16-bit halves (zero past the row); a bit per sample: whether
// any row has it visible, whether any has it not opaque.
struct TBlockScratch {
    std::vector<int16_t> Pairs;
    TRowAlpha Classes;
    std::vector<uint32_t> Zeros;
    // The results, eight rows a target: B G R A pixels and plain alphas.
    std::vector<uint32_t> Colour;
    std::vector<uint8_t> Plain;
};

// Pixels p0 .. p0 + 7 of a row seen with a transparent margin of pad pixels (inner pixels inside).
GLINT_AVX2 inline __m256i LoadEight(const uint8_t* row, int pad, int inner, int p0) {
    const int s0 = p0 - pad;
    if (!row || s0 + 8 <= 0 || s0 >= inner) return _mm256_setzero_si256();
    if (s0 >= 0 && s0 + 8 <= inner) return Load256(row + size_t(s0) * 4);
    // Only the pixels inside the row are read.
    const __m256i index = _mm256_add_epi32(_mm256_set1_epi32(s0), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    const __m256i inside = _mm256_and_si256(_mm256_cmpgt_epi32(index, _mm256_set1_epi32(-1)), _mm256_cmpgt_epi32(_mm256_set1_epi32(inner), index));
    const auto first = reinterpret_cast<const int*>(reinterpret_cast<uintptr_t>(row) + uintptr_t(intptr_t(s0) * 4));
    return _mm256_maskload_epi32(first, inside);
}

// The 8 x 8 block of 32-bit lanes in[0..7] turned over: lane j of out[i] is lane i of in[j].
GLINT_AVX2 inline void Transpose8(const __m256i* in, __m256i* out) {
    const __m256i t0 = _mm256_unpacklo_epi32(in[0], in[1]), t1 = _mm256_unpackhi_epi32(in[0], in[1]);
    const __m256i t2 = _mm256_unpacklo_epi32(in[2], in[3]), t3 = _mm256_unpackhi_epi32(in[2], in[3]);
    const __m256i t4 = _mm256_unpacklo_epi32(in[4], in[5]), t5 = _mm256_unpackhi_epi32(in[4], in[5]);
    const __m256i t6 = _mm256_unpacklo_epi32(in[6], in[7]), t7 = _mm256_unpackhi_epi32(in[6], in[7]);
    const __m256i u0 = _mm256_unpacklo_epi64(t0, t2), u1 = _mm256_unpackhi_epi64(t0, t2);
    const __m256i u2 = _mm256_unpacklo_epi64(t1, t3), u3 = _mm256_unpackhi_epi64(t1, t3);
    const __m256i u4 = _mm256_unpacklo_epi64(t4, t6), u5 = _mm256_unpackhi_epi64(t4, t6);
    const __m256i u6 = _mm256_unpacklo_epi64(t5, t7), u7 = _mm256_unpackhi_epi64(t5, t7);
    out[0] = _mm256_permute2x128_si256(u0, u4, 0x20);
    out[1] = _mm256_permute2x128_si256(u1, u5, 0x20);
    out[2] = _mm256_permute2x128_si256(u2, u6, 0x20);
    out[3] = _mm256_permute2x128_si256(u3, u7, 0x20);
    out[4] = _mm256_permute2x128_si256(u0, u4, 0x31);
    out[5] = _mm256_permute2x128_si256(u1, u5, 0x31);
    out[6] = _mm256_permute2x128_si256(u2, u6, 0x31);
    out[7] = _mm256_permute2x128_si256(u3, u7, 0x31);
}

// The pair vectors of samples p0 .. p0 + 7 (those below n) from the eight rows' pixels p0 .. p0 + 8.
GLINT_AVX2 inline void StorePairs(int16_t* pairs, int p0, int n, const __m256i* pixel) {
    const __m256i low = _mm256_set1_epi32(0x00FF00FF);
    for (int k = 0; k < 8 && p0 + k < n; ++k) {
        const __m256i here = pixel[k], next = pixel[k + 1];
        const __m256i bg = _mm256_blend_epi16(here, _mm256_slli_epi32(next, 16), 0xAA); // B G B' G'
        const __m256i ra = _mm256_blend_epi16(_mm256_srli_epi32(here, 16), next, 0xAA); // R A R' A'
        int16_t* out = pairs + size_t(p0 + k) * 64;
        Store256(out, _mm256_and_si256(bg, low));
        Store256(out + 16, _mm256_srli_epi16(bg, 8));
        Store256(out + 32, _mm256_and_si256(ra, low));
        Store256(out + 48, _mm256_srli_epi16(ra, 8));
    }
}

// Turns the eight rows' pixels into the block's samples; true where a pixel is transparent white.
GLINT_AVX2 bool LoadBlock(TBlockScratch& b, const uint8_t* const* rows, int pad, int inner, int n) {
    const size_t chunks = size_t(n) / 8 + 1; // through pixel n, which stays zero
    b.Pairs.resize(size_t(n) * 64);
    b.Classes.Reset(n);
    if (b.Zeros.size() < size_t(inner)) b.Zeros.assign(size_t(inner), 0);
    const uint8_t* row[8]; // a missing row reads zeros
    for (int j = 0; j < 8; ++j) row[j] = rows[j] ? rows[j] : reinterpret_cast<const uint8_t*>(b.Zeros.data());
    const __m256i zero = _mm256_setzero_si256(), full = _mm256_set1_epi32(255), white = _mm256_set1_epi32(0x00FFFFFF);
    __m256i clearWhite = zero;
    int16_t* pairs = b.Pairs.data();
    __m256i pixel[2][9]; // the eight rows' pixels of this chunk and the last, and the next pixel
    uint64_t* visible = b.Classes.Visible.data();
    uint64_t* notOpaque = b.Classes.NotOpaque.data();
    uint64_t visibleBits = 0, notOpaqueBits = 0; // of the word being filled
    for (size_t c = 0; c < chunks; ++c) {
        const int p0 = int(c * 8), s0 = p0 - pad;
        __m256i r[8];
        if (s0 >= 0 && s0 + 8 <= inner)
            for (int j = 0; j < 8; ++j) r[j] = Load256(row[j] + size_t(s0) * 4);
        else
            for (int j = 0; j < 8; ++j) r[j] = LoadEight(rows[j], pad, inner, p0);
        if (p0 < n) {
            // A sample is visible where any row's alpha is not 0, not opaque where any row's is not 255.
            __m256i any = r[0], all = r[0];
            for (int j = 0; j < 8; ++j) {
                any = _mm256_or_si256(any, r[j]);
                all = _mm256_and_si256(all, r[j]);
                clearWhite = _mm256_or_si256(clearWhite, _mm256_cmpeq_epi32(r[j], white));
            }
            const auto clear = uint64_t(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(_mm256_srli_epi32(any, 24), zero))));
            const auto opaque = uint64_t(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(_mm256_srli_epi32(all, 24), full))));
            visibleBits |= (~clear & 0xFF) << (p0 & 63);
            notOpaqueBits |= (~opaque & 0xFF) << (p0 & 63);
            if ((p0 & 63) == 56 || p0 + 8 >= n) {
                visible[size_t(p0) >> 6] = visibleBits;
                notOpaque[size_t(p0) >> 6] = notOpaqueBits;
                visibleBits = notOpaqueBits = 0;
            }
        }
        __m256i* here = pixel[c & 1];
        Transpose8(r, here);
        if (c > 0) {
            __m256i* last = pixel[(c - 1) & 1];
            last[8] = here[0];
            StorePairs(pairs, p0 - 8, n, last);
        }
    }
    __m256i* last = pixel[(chunks - 1) & 1];
    last[8] = zero;
    StorePairs(pairs, int(chunks - 1) * 8, n, last);
    return !_mm256_testz_si256(clearWhite, clearWhite);
}

// Channel32 of each lane's sum v by its divisor d, before clamping (the packing clamps): in single
// precision where that is exact (see Channels32), the sum as a fraction of 256 where d is 0, lane
// by lane otherwise.
GLINT_AVX2 inline __m256i Quotients(__m256i v, __m256i d) {
    const __m256i zero = _mm256_setzero_si256(), limit = _mm256_set1_epi32(1 << 24);
    const __m256i none = _mm256_cmpeq_epi32(d, zero);
    const __m256i fits = _mm256_and_si256(_mm256_and_si256(_mm256_cmpgt_epi32(d, zero), _mm256_cmpgt_epi32(_mm256_set1_epi32(32768), d)),
                                          _mm256_and_si256(_mm256_cmpgt_epi32(v, _mm256_sub_epi32(zero, limit)), _mm256_cmpgt_epi32(limit, v)));
    if (_mm256_movemask_epi8(_mm256_or_si256(fits, none)) != -1) {
        alignas(32) int32_t sums[8], divisors[8];
        Store256(sums, v);
        Store256(divisors, d);
        for (int j = 0; j < 8; ++j) sums[j] = Channel32(sums[j], divisors[j]);
        return Load256(sums);
    }
    const __m256 q = _mm256_div_ps(_mm256_cvtepi32_ps(v), _mm256_cvtepi32_ps(_mm256_blendv_epi8(d, _mm256_set1_epi32(1), none)));
    return _mm256_blendv_epi8(_mm256_cvttps_epi32(q), _mm256_srai_epi32(v, 8), none);
}

// Four channels of eight lanes, each clamped to 0 .. 255, as one B G R A pixel a lane.
GLINT_AVX2 inline __m256i PackPixels(__m256i b, __m256i g, __m256i r, __m256i a) {
    const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(b, g), _mm256_packs_epi32(r, a));
    const __m256i order = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12, 1, 5, 9, 13, 2, 6,
                                           10, 14, 3, 7, 11, 15);
    return _mm256_shuffle_epi8(bytes, order);
}

// Each column's four sums divided by its lane 3.
GLINT_AVX2 inline __m256i ByLane3(__m256i s) { return Quotients(s, _mm256_shuffle_epi32(s, 0xFF)); }

// Target row y's eight pixels x .. x + 7 into out: B, G, R weighted by the alpha-weighted alpha
// of the work rows (their sum in lane 3 of each column's sums), the plain alpha by plain weights.
GLINT_AVX2 inline void VerticalEight(const TContributors& con, int y, const uint8_t* work, size_t rowBytes, int tw, int x,
                                     uint8_t* out) {
    const __m256i zero = _mm256_setzero_si256(), colour24 = _mm256_set1_epi32(0x00FFFFFF), one = _mm256_set1_epi32(0x01000000);
    const __m256i magic = _mm256_set1_epi16(int16_t(0x8081));
    __m256i s0 = zero, s1 = zero, s2 = zero, s3 = zero, p = zero;
    for (int k = con.Start[y]; k < con.Start[y + 1]; k += 2) {
        const bool two = k + 1 < con.Start[y + 1];
        const uint8_t* in0 = work + size_t(con.Pixel[k]) * rowBytes;
        const uint8_t* in1 = two ? work + size_t(con.Pixel[k + 1]) * rowBytes : in0;
        const int32_t w1 = two ? con.Weight[k + 1] : 0;
        const __m256i w = _mm256_set1_epi32(int32_t(uint32_t(uint16_t(con.Weight[k])) | uint32_t(uint16_t(w1)) << 16));
        const __m256i ra = Load256(in0 + size_t(x) * 4), rb = Load256(in1 + size_t(x) * 4);
        // Per column, the two weights times alpha div 255, rounded toward zero.
        const __m256i alpha = _mm256_or_si256(_mm256_srli_epi32(ra, 24), _mm256_slli_epi32(_mm256_srli_epi32(rb, 24), 16));
        const __m256i sign = _mm256_srai_epi16(w, 15);
        const __m256i product = _mm256_mullo_epi16(_mm256_sub_epi16(_mm256_xor_si256(w, sign), sign), alpha);
        const __m256i q = _mm256_srli_epi16(_mm256_mulhi_epu16(product, magic), 7);
        const __m256i wa = _mm256_sub_epi16(_mm256_xor_si256(q, sign), sign);
        // Lane 3 sums the weights themselves: byte 3 becomes 1.
        const __m256i ca = _mm256_or_si256(_mm256_and_si256(ra, colour24), one);
        const __m256i cb = _mm256_or_si256(_mm256_and_si256(rb, colour24), one);
        const __m256i lo = _mm256_unpacklo_epi8(ca, cb), hi = _mm256_unpackhi_epi8(ca, cb); // columns 0 1 | 4 5, 2 3 | 6 7
        s0 = _mm256_add_epi32(s0, _mm256_madd_epi16(_mm256_unpacklo_epi8(lo, zero), _mm256_shuffle_epi32(wa, 0x00)));
        s1 = _mm256_add_epi32(s1, _mm256_madd_epi16(_mm256_unpackhi_epi8(lo, zero), _mm256_shuffle_epi32(wa, 0x55)));
        s2 = _mm256_add_epi32(s2, _mm256_madd_epi16(_mm256_unpacklo_epi8(hi, zero), _mm256_shuffle_epi32(wa, 0xAA)));
        s3 = _mm256_add_epi32(s3, _mm256_madd_epi16(_mm256_unpackhi_epi8(hi, zero), _mm256_shuffle_epi32(wa, 0xFF)));
        const __m128i pa = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in0 + size_t(tw) * 4 + size_t(x)));
        const __m128i pb = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in1 + size_t(tw) * 4 + size_t(x)));
        p = _mm256_add_epi32(p, _mm256_madd_epi16(_mm256_cvtepu8_epi16(_mm_unpacklo_epi8(pa, pb)), w));
    }
    // s0 holds columns 0 and 4, s1 1 and 5, s2 2 and 6, s3 3 and 7, each divided by its lane 3.
    const __m256i colour = _mm256_packus_epi16(_mm256_packs_epi32(ByLane3(s0), ByLane3(s1)), _mm256_packs_epi32(ByLane3(s2), ByLane3(s3)));
    const __m256i alpha = _mm256_min_epi32(_mm256_max_epi32(Quotients(p, _mm256_set1_epi32(con.Sum[y])), zero), _mm256_set1_epi32(255));
    Store256(out + size_t(x) * 4, _mm256_or_si256(_mm256_and_si256(colour, colour24), _mm256_slli_epi32(alpha, 24)));
}

// The block's results into the work rows y .. y + rows - 1, eight targets at a time turned from
// a target a vector to a row a vector.
GLINT_AVX2 void StoreRows(const TBlockScratch& b, int tw, int y, int rows, uint8_t* work, size_t rowBytes) {
    int i = 0;
    for (; i + 8 <= tw; i += 8) {
        const uint32_t* c = b.Colour.data() + size_t(i) * 8;
        __m256i byTarget[8], byRow[8];
        for (int k = 0; k < 8; ++k) byTarget[k] = Load256(c + 8 * k);
        Transpose8(byTarget, byRow);
        // The plain alphas: eight bytes a target to eight bytes a row.
        const uint8_t* p = b.Plain.data() + size_t(i) * 8;
        const auto eight = [p](int k) GLINT_AVX2 { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + k * 8)); };
        const __m128i a01 = _mm_unpacklo_epi8(eight(0), eight(1)), a23 = _mm_unpacklo_epi8(eight(2), eight(3));
        const __m128i a45 = _mm_unpacklo_epi8(eight(4), eight(5)), a67 = _mm_unpacklo_epi8(eight(6), eight(7));
        const __m128i b0 = _mm_unpacklo_epi16(a01, a23), b1 = _mm_unpackhi_epi16(a01, a23); // rows 0-3, 4-7 of targets 0-3
        const __m128i b2 = _mm_unpacklo_epi16(a45, a67), b3 = _mm_unpackhi_epi16(a45, a67); // of targets 4-7
        const __m128i rows01 = _mm_unpacklo_epi32(b0, b2), rows23 = _mm_unpackhi_epi32(b0, b2);
        const __m128i rows45 = _mm_unpacklo_epi32(b1, b3), rows67 = _mm_unpackhi_epi32(b1, b3);
        alignas(16) uint64_t plainRow[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(plainRow), rows01);
        _mm_store_si128(reinterpret_cast<__m128i*>(plainRow + 2), rows23);
        _mm_store_si128(reinterpret_cast<__m128i*>(plainRow + 4), rows45);
        _mm_store_si128(reinterpret_cast<__m128i*>(plainRow + 6), rows67);
        for (int r = 0; r < rows; ++r) {
            uint8_t* out = work + size_t(y + r) * rowBytes;
            Store256(out + size_t(i) * 4, byRow[r]);
            std::memcpy(out + size_t(tw) * 4 + size_t(i), &plainRow[r], 8);
        }
    }
    for (; i < tw; ++i)
        for (int r = 0; r < rows; ++r) {
            uint8_t* out = work + size_t(y + r) * rowBytes;
            std::memcpy(out + size_t(i) * 4, &b.Colour[size_t(i) * 8 + size_t(r)], 4);
            out[size_t(tw) * 4 + size_t(i)] = b.Plain[size_t(i) * 8 + size_t(r)];
        }
}

} // namespace

GLINT_AVX2 bool WideBlockSums(const TBlockTaps& taps, const TPaddedRows& src, int y, int rows, uint8_t* work, size_t rowBytes) {
    const int32_t* sum = taps.Sum.data();
    thread_local TBlockScratch b;
    const int inner = src.Bitmap.Width(), n = src.Width(), tw = int(taps.Lo.size());
    b.Colour.resize(size_t(tw) * 8);
    b.Plain.resize(size_t(tw) * 8);
    const uint8_t* in[8];
    for (int r = 0; r < 8; ++r) {
        const int sy = y + r - src.Pad;
        in[r] = r < rows && sy >= 0 && sy < src.Bitmap.Height() ? src.Bitmap.ScanLine(sy) : nullptr;
    }
    const bool clearWhite = LoadBlock(b, in, src.Pad, inner, n);
    const int16_t* pairs = b.Pairs.data();
    const __m256i zero = _mm256_setzero_si256(), magic = _mm256_set1_epi16(int16_t(0x8081)), ones = _mm256_set1_epi16(1);
    const __m256i full = _mm256_set1_epi32(255);
    for (int i = 0; i < tw; ++i) {
        const int lo = taps.Lo[size_t(i)], hi = taps.Hi[size_t(i)];
        __m256i colour = zero, plain = zero;
        if (!TRowAlpha::Any(b.Classes.Visible, lo, hi)) {
            // every sum is 0
        } else if (!TRowAlpha::Any(b.Classes.NotOpaque, lo, hi)) {
            // Plain weights: their sum is the list's own, alpha 255 (or 0 without weights).
            __m256i sb = zero, sg = zero, sr = zero;
            for (int k = taps.First[size_t(i)]; k < taps.First[size_t(i) + 1]; ++k) {
                const __m256i w = _mm256_set1_epi32(taps.Weight[size_t(k)]);
                const int16_t* s = pairs + size_t(taps.Sample[size_t(k)]) * 64;
                sb = _mm256_add_epi32(sb, _mm256_madd_epi16(Load256(s), w));
                sg = _mm256_add_epi32(sg, _mm256_madd_epi16(Load256(s + 16), w));
                sr = _mm256_add_epi32(sr, _mm256_madd_epi16(Load256(s + 32), w));
            }
            const __m256i d = _mm256_set1_epi32(sum[i]);
            plain = sum[i] != 0 ? full : zero;
            colour = PackPixels(Quotients(sb, d), Quotients(sg, d), Quotients(sr, d), plain);
        } else {
            // Each weight w becomes w * alpha / 255 for its row (rounded toward zero, |w| * alpha < 65536).
            __m256i sb = zero, sg = zero, sr = zero, sa = zero, sp = zero, wsum = zero;
            const auto add = [&](const int16_t* s, __m256i a, __m256i w, __m256i wa) GLINT_AVX2 {
                sb = _mm256_add_epi32(sb, _mm256_madd_epi16(Load256(s), wa));
                sg = _mm256_add_epi32(sg, _mm256_madd_epi16(Load256(s + 16), wa));
                sr = _mm256_add_epi32(sr, _mm256_madd_epi16(Load256(s + 32), wa));
                sa = _mm256_add_epi32(sa, _mm256_madd_epi16(a, wa));
                sp = _mm256_add_epi32(sp, _mm256_madd_epi16(a, w));
                wsum = _mm256_add_epi16(wsum, wa); // exact: the sums stay far inside 16 bits
            };
            int k = taps.First[size_t(i)];
            for (; k < taps.Signed[size_t(i)]; ++k) {
                const __m256i w = _mm256_set1_epi32(taps.Weight[size_t(k)]);
                const int16_t* s = pairs + size_t(taps.Sample[size_t(k)]) * 64;
                const __m256i a = Load256(s + 48);
                add(s, a, w, _mm256_srli_epi16(_mm256_mulhi_epu16(_mm256_mullo_epi16(w, a), magic), 7));
            }
            for (; k < taps.First[size_t(i) + 1]; ++k) {
                const __m256i w = _mm256_set1_epi32(taps.Weight[size_t(k)]);
                const __m256i sign = _mm256_srai_epi16(w, 15);
                const int16_t* s = pairs + size_t(taps.Sample[size_t(k)]) * 64;
                const __m256i a = Load256(s + 48);
                const __m256i q = _mm256_srli_epi16(_mm256_mulhi_epu16(_mm256_mullo_epi16(_mm256_abs_epi16(w), a), magic), 7);
                add(s, a, w, _mm256_sub_epi16(_mm256_xor_si256(q, sign), sign));
            }
            const __m256i weights = _mm256_madd_epi16(wsum, ones);
            colour = PackPixels(Quotients(sb, weights), Quotients(sg, weights), Quotients(sr, weights), Quotients(sa, weights));
            plain = _mm256_min_epi32(_mm256_max_epi32(Quotients(sp, _mm256_set1_epi32(sum[i])), zero), full);
        }
        Store256(b.Colour.data() + size_t(i) * 8, colour);
        const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(plain, plain), zero); // p0..p3 in each half
        _mm_storel_epi64(reinterpret_cast<__m128i*>(b.Plain.data() + size_t(i) * 8),
                         _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 0, 0, 0, 0, 0, 0))));
    }
    StoreRows(b, tw, y, rows, work, rowBytes);
    return clearWhite;
}

GLINT_AVX2 int WideVerticalRow(const TContributors& con, int y, const uint8_t* work, size_t rowBytes, int tw, uint8_t* out) {
    int x = 0;
    for (; x + 8 <= tw; x += 8) VerticalEight(con, y, work, rowBytes, tw, x, out);
    return x;
}

#else

bool WideTapsAvailable() { return false; }
bool WideBlockSums(const TBlockTaps&, const TPaddedRows&, int, int, uint8_t*, size_t) { return false; }
int WideVerticalRow(const TContributors&, int, const uint8_t*, size_t, int, uint8_t*) { return 0; }

#endif

} // namespace glint::resample_detail
