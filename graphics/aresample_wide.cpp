// The horizontal pass's dense taps with 256-bit vectors, chosen at run time where the processor
// has AVX2. Integer sums in the same lanes as the 128-bit forms: the results are the same bytes.
#include "graphics/aresample_private.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Selects the vector half of the file below; without it, the stubs at the end are built and
// WideTapsAvailable() answers false.
#define GLINT_WIDE_TAPS 1
// AVX2 is enabled per function, so the rest of the program can be built for older processors. Each
// function that uses 256-bit intrinsics needs this mark, helpers included, or the compiler refuses
// to inline them.
#define GLINT_AVX2 __attribute__((target("avx2")))
#endif

namespace glint::resample_detail {

// Regroups taps stored in groups of 8 weights into blocks of 16, the samples one step of the wide
// loops takes. first[i] is the index of target i's first group and groups[i] their number. First
// counts blocks, so the same value indexes Weight times 16 and Spread times 32.
TWideTaps WidenTaps(const std::vector<int>& first, const std::vector<int>& groups, const std::vector<int16_t>& weight) {
    TWideTaps t;
    const size_t m = first.size();
    t.First.assign(m, 0);
    t.Pairs.assign(m, 0);
    for (size_t i = 0; i < m; ++i) {
        // A target without dense taps keeps Pairs 0, which WideRowSums takes as a sign to leave
        // its output alone.
        if (first[i] < 0 || groups[i] <= 0) continue;
        // Rounded up: 3 groups make 2 blocks, 32 weights, of which the last 8 stay zero from the
        // resize and add nothing to the sums.
        const int pairs = (groups[i] + 1) / 2;
        t.First[i] = int(t.Weight.size() / 16);
        t.Pairs[i] = pairs;
        const size_t base = t.Weight.size();
        t.Weight.resize(base + size_t(pairs) * 16, 0);
        std::memcpy(t.Weight.data() + base, weight.data() + size_t(first[i]) * 8, size_t(groups[i]) * 8 * sizeof(int16_t));
        for (size_t k = base; k < t.Weight.size(); k += 4) {
            // Two neighbouring weights in one 32-bit word, the earlier in the low half, the order
            // in which madd meets the two samples. Going through uint16_t keeps a negative
            // weight's sign bits out of the other half.
            const auto word = [&](size_t j) {
                return int32_t(uint32_t(uint16_t(t.Weight[j])) | uint32_t(uint16_t(t.Weight[j + 1])) << 16);
            };
            // One weight pair is repeated for the four channels, so 4 weights become 8 words and a
            // block of 16 becomes 32. OpaqueSums can then load them without shuffling.
            for (int lane = 0; lane < 4; ++lane) t.Spread.push_back(word(k));
            for (int lane = 0; lane < 4; ++lane) t.Spread.push_back(word(k + 2));
        }
    }
    return t;
}

// Run-time switch that turns the wide forms off even where the processor has them.
std::atomic<bool> WideTapsOff{false};

#if defined(GLINT_WIDE_TAPS)

bool WideTapsAvailable() {
    // The processor is asked once, with the init call first as the comma orders it. The switch is
    // read on each call, so flipping it takes effect from the next one.
    static const bool available = (__builtin_cpu_init(), __builtin_cpu_supports("avx2") != 0);
    return available && !WideTapsOff.load(std::memory_order_relaxed);
}

namespace {

GLINT_AVX2 inline __m256i Load256(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }

// Each half holds partial sums of the same four channels, so adding them lane by lane leaves one
// sum per channel.
GLINT_AVX2 inline TLanes Halves(__m256i v) {
    return TLanes(_mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1)));
}

GLINT_AVX2 inline int32_t Total(__m256i v) {
    const TLanes h = Halves(v);
    return h[0] + h[1] + h[2] + h[3];
}

// The samples of group pair g of a target whose span starts at lo: pair entries lo, lo + 2, ...
GLINT_AVX2 inline const int16_t* PairsAt(const TWideRow& row, int lo) {
    // Even entry e holds samples 2e and 2e + 1, Odd entry e holds 2e + 1 and 2e + 2, eight values
    // each. For lo = 5 this gives Odd entry 2, samples 5 and 6, and the next entry goes on with 7
    // and 8.
    return (lo & 1) ? row.Odd.data() + size_t(lo - 1) / 2 * 8 : row.Even.data() + size_t(lo) / 2 * 8;
}

// Unpacks n four-byte samples into both pairings, so a span may start at an odd or even sample,
// with the two values of a channel side by side as madd wants them. It also widens the alphas and
// records in classes which samples are visible and which are not opaque.
GLINT_AVX2 void LoadRow(TWideRow& row, const uint8_t* in, int n, TRowAlpha& classes) {
    const size_t entries = size_t(n) / 2 + 24;
    // Alpha's length stands for the row width. Another row of the same width overwrites the same
    // entries, so the zero tail set here survives; the sums read blocks of 16 samples and can run
    // past sample n - 1 into it.
    if (row.Alpha.size() != size_t(n) + 48) {
        row.Even.assign(entries * 8, 0);
        row.Odd.assign(entries * 8, 0);
        row.Alpha.assign(size_t(n) + 48, 0);
    }
    classes.Reset(n);
    int16_t* even = row.Even.data();
    int16_t* odd = row.Odd.data();
    int16_t* alphas = row.Alpha.data();
    uint64_t* notOpaque = classes.NotOpaque.data();
    uint64_t* visible = classes.Visible.data();
    const __m256i zero = _mm256_setzero_si256(), full = _mm256_set1_epi32(255);
    uint64_t notOpaqueBits = 0, visibleBits = 0; // of the word being filled
    int i = 0;
    // The second load starts one sample later, hence 9 and not 8: with n = 8 the scalar loop does
    // the whole row.
    for (; i + 9 <= n; i += 8) { // samples i .. i + 8 read
        const __m256i a = Load256(in + size_t(i) * 4), b = Load256(in + size_t(i) * 4 + 4);
        const __m256i lo = _mm256_unpacklo_epi8(a, b), hi = _mm256_unpackhi_epi8(a, b);
        // Pairs 0 | 4, 1 | 5, 2 | 6, 3 | 7 of the eight, as 16-bit lanes.
        const __m256i p04 = _mm256_unpacklo_epi8(lo, zero), p15 = _mm256_unpackhi_epi8(lo, zero);
        const __m256i p26 = _mm256_unpacklo_epi8(hi, zero), p37 = _mm256_unpackhi_epi8(hi, zero);
        int16_t* e = even + size_t(i) / 2 * 8;
        int16_t* o = odd + size_t(i) / 2 * 8;
        // The unpacks work within 128-bit halves, so the pairs come out as 0 | 4 and 2 | 6. Taking
        // both low halves, then both high ones, restores the order 0, 2, 4, 6; the odd pairings
        // follow the same way.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(e), _mm256_permute2x128_si256(p04, p26, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(e + 16), _mm256_permute2x128_si256(p04, p26, 0x31));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), _mm256_permute2x128_si256(p15, p37, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + 16), _mm256_permute2x128_si256(p15, p37, 0x31));
        const __m256i alpha = _mm256_srli_epi32(a, 24);
        // The pack also works per half and leaves the alphas in quarters 0 and 2; 0x08 brings
        // those together in the low 128 bits.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(alpha, alpha), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(alphas + i), _mm256_castsi256_si128(packed));
        const auto clear = uint64_t(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(alpha, zero))));
        const auto opaque = uint64_t(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(alpha, full))));
        notOpaqueBits |= (~opaque & 0xFF) << (i & 63);
        visibleBits |= (~clear & 0xFF) << (i & 63);
        // Eight steps of 8 bits fill a 64-bit word, which is then stored in one go.
        if ((i & 63) == 56) {
            notOpaque[i >> 6] = notOpaqueBits;
            visible[i >> 6] = visibleBits;
            notOpaqueBits = visibleBits = 0;
        }
    }
    // A partly filled word must be stored before the scalar loop: this is a plain assignment and
    // would wipe bits that classes.Set had put in the same word.
    if (i & 63) {
        notOpaque[i >> 6] = notOpaqueBits;
        visible[i >> 6] = visibleBits;
    }
    for (; i < n; ++i) {
        const uint8_t* s = in + size_t(i) * 4;
        // The last sample has no right neighbour, so its pair is completed with zeros.
        const uint8_t* t = i + 1 < n ? s + 4 : nullptr;
        int16_t* pair = (i & 1) ? odd + size_t(i - 1) / 2 * 8 : even + size_t(i) / 2 * 8;
        for (int c = 0; c < 4; ++c) {
            pair[2 * c] = s[c];
            pair[2 * c + 1] = t ? t[c] : 0;
        }
        alphas[i] = s[3];
        classes.Set(i, s[3]);
    }
}

// Channel sums for a span whose alphas are all 255, where scaling the weights by alpha would
// change nothing. The four loads of a step cover 16 samples, and two accumulators share them until
// the end.
GLINT_AVX2 inline TLanes OpaqueSums(const TWideTaps& t, const TWideRow& row, int lo, int x) {
    const int16_t* pairs = PairsAt(row, lo);
    const int32_t* spread = t.Spread.data() + size_t(t.First[size_t(x)]) * 32;
    __m256i acc0 = _mm256_setzero_si256(), acc1 = _mm256_setzero_si256();
    for (int g = 0; g < t.Pairs[size_t(x)]; ++g, pairs += 64, spread += 32) {
        acc0 = _mm256_add_epi32(acc0, _mm256_madd_epi16(Load256(pairs), Load256(spread)));
        acc1 = _mm256_add_epi32(acc1, _mm256_madd_epi16(Load256(pairs + 16), Load256(spread + 8)));
        acc0 = _mm256_add_epi32(acc0, _mm256_madd_epi16(Load256(pairs + 32), Load256(spread + 16)));
        acc1 = _mm256_add_epi32(acc1, _mm256_madd_epi16(Load256(pairs + 48), Load256(spread + 24)));
    }
    return Halves(_mm256_add_epi32(acc0, acc1));
}

// Channel sums with each weight first scaled by its sample's alpha. Also returns the sum of those
// scaled weights, the divisor for the channels, and in plain the alphas summed with the unscaled
// weights.
GLINT_AVX2 inline TLanes AlphaSums(const TWideTaps& t, const TWideRow& row, int lo, int x, int32_t& weights, int32_t& plain) {
    const int16_t* pairs = PairsAt(row, lo);
    const int16_t* alpha = row.Alpha.data() + lo;
    const int16_t* w16 = t.Weight.data() + size_t(t.First[size_t(x)]) * 16;
    const __m256i magic = _mm256_set1_epi16(int16_t(0x8081));
    const __m256i spread0 = _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1), spread1 = _mm256_setr_epi32(2, 2, 2, 2, 3, 3, 3, 3);
    const __m256i spread2 = _mm256_setr_epi32(4, 4, 4, 4, 5, 5, 5, 5), spread3 = _mm256_setr_epi32(6, 6, 6, 6, 7, 7, 7, 7);
    __m256i acc0 = _mm256_setzero_si256(), acc1 = _mm256_setzero_si256();
    __m256i wsum = _mm256_setzero_si256(), psum = _mm256_setzero_si256();
    for (int g = 0; g < t.Pairs[size_t(x)]; ++g, pairs += 64, alpha += 16, w16 += 16) {
        const __m256i a = Load256(alpha), w = Load256(w16);
        // w * alpha / 255 toward zero: |w| * alpha < 65536, divided exactly by multiply-high.
        const __m256i sign = _mm256_srai_epi16(w, 15);
        // Xor with the sign and subtracting it gives |w|; the same step on q puts the sign back.
        // For w = -100 and alpha 128 the product is 12800, multiply-high gives 6425, the shift by
        // 7 gives 50, and the result is -50.
        const __m256i product = _mm256_mullo_epi16(_mm256_sub_epi16(_mm256_xor_si256(w, sign), sign), a);
        const __m256i q = _mm256_srli_epi16(_mm256_mulhi_epu16(product, magic), 7);
        const __m256i wa = _mm256_sub_epi16(_mm256_xor_si256(q, sign), sign);
        psum = _mm256_add_epi32(psum, _mm256_madd_epi16(w, a));
        wsum = _mm256_add_epi16(wsum, wa); // exact: the sums stay far inside 16 bits
        // The permute repeats one pair of scaled weights over four channels, doing here what
        // Spread holds ready for OpaqueSums; these weights depend on the row and can't be
        // prepared.
        acc0 = _mm256_add_epi32(acc0, _mm256_madd_epi16(Load256(pairs), _mm256_permutevar8x32_epi32(wa, spread0)));
        acc1 = _mm256_add_epi32(acc1, _mm256_madd_epi16(Load256(pairs + 16), _mm256_permutevar8x32_epi32(wa, spread1)));
        acc0 = _mm256_add_epi32(acc0, _mm256_madd_epi16(Load256(pairs + 32), _mm256_permutevar8x32_epi32(wa, spread2)));
        acc1 = _mm256_add_epi32(acc1, _mm256_madd_epi16(Load256(pairs + 48), _mm256_permutevar8x32_epi32(wa, spread3)));
    }
    plain = Total(psum);
    // Multiplying by ones adds neighbouring 16-bit sums into signed 32-bit lanes before the total
    // is taken.
    weights = Total(_mm256_madd_epi16(wsum, _mm256_set1_epi16(1)));
    return Halves(_mm256_add_epi32(acc0, acc1));
}

// Sums target row y for the eight columns x .. x + 7, one acc entry and one plain entry per
// column. A work row is tw pixels of 4 bytes followed by tw plain alpha bytes, so x + 8 must not
// exceed tw or the pixel load runs into the alphas.
GLINT_AVX2 void VerticalSums(const TContributors& con, int y, const uint8_t* work, size_t rowBytes, int tw, int x, TLanes* acc,
                             int32_t* plain) {
    const __m256i zero = _mm256_setzero_si256(), colour = _mm256_set1_epi32(0x00FFFFFF), one = _mm256_set1_epi32(0x01000000);
    const __m256i magic = _mm256_set1_epi16(int16_t(0x8081));
    __m256i s0 = zero, s1 = zero, s2 = zero, s3 = zero, p = zero;
    for (int k = con.Start[y]; k < con.Start[y + 1]; k += 2) {
        const bool two = k + 1 < con.Start[y + 1];
        const uint8_t* in0 = work + size_t(con.Pixel[k]) * rowBytes;
        // With an odd number of contributors the last one is paired with itself at weight 0, which
        // keeps the load on a valid row and adds nothing.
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
        const __m256i ca = _mm256_or_si256(_mm256_and_si256(ra, colour), one);
        const __m256i cb = _mm256_or_si256(_mm256_and_si256(rb, colour), one);
        const __m256i lo = _mm256_unpacklo_epi8(ca, cb), hi = _mm256_unpackhi_epi8(ca, cb); // columns 0 1 | 4 5, 2 3 | 6 7
        // The shuffles spread one column's weight pair over its four channels: 0x00 for columns 0
        // and 4, 0x55 for 1 and 5, and so on.
        s0 = _mm256_add_epi32(s0, _mm256_madd_epi16(_mm256_unpacklo_epi8(lo, zero), _mm256_shuffle_epi32(wa, 0x00)));
        s1 = _mm256_add_epi32(s1, _mm256_madd_epi16(_mm256_unpackhi_epi8(lo, zero), _mm256_shuffle_epi32(wa, 0x55)));
        s2 = _mm256_add_epi32(s2, _mm256_madd_epi16(_mm256_unpacklo_epi8(hi, zero), _mm256_shuffle_epi32(wa, 0xAA)));
        s3 = _mm256_add_epi32(s3, _mm256_madd_epi16(_mm256_unpackhi_epi8(hi, zero), _mm256_shuffle_epi32(wa, 0xFF)));
        // The plain alphas take the unscaled weights. Interleaving the two rows' bytes before
        // widening keeps the eight columns in order, so p needs no reshuffling.
        const __m128i pa = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in0 + size_t(tw) * 4 + size_t(x)));
        const __m128i pb = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in1 + size_t(tw) * 4 + size_t(x)));
        p = _mm256_add_epi32(p, _mm256_madd_epi16(_mm256_cvtepu8_epi16(_mm_unpacklo_epi8(pa, pb)), w));
    }
    const __m256i* sums[4] = {&s0, &s1, &s2, &s3};
    for (int c = 0; c < 4; ++c) {
        // Each sum holds column c in its low half and column c + 4 in its high half.
        acc[c] = TLanes(_mm256_castsi256_si128(*sums[c]));
        acc[c + 4] = TLanes(_mm256_extracti128_si256(*sums[c], 1));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(plain), p);
}

} // namespace

// Writes targets x0 .. x1 - 1 of one row, taking the cheapest form the span's alphas allow. The
// row and classes must come from the same LoadWideRow call.
GLINT_AVX2 void WideRowSums(const TWideTaps& taps, const TWideRow& row, const TRowAlpha& classes, const TTargetSpans& spans,
                            int x0, int x1, uint8_t* out, uint8_t* outPlain) {
    for (int x = x0; x < x1; ++x) {
        if (taps.Pairs[size_t(x)] == 0) continue;
        // Output is counted from x0, so out and outPlain point at the first target of the range,
        // not at the start of the row.
        uint8_t* q = out + size_t(x - x0) * 4;
        const int lo = spans.Lo[x], hi = spans.Hi[x];
        if (!TRowAlpha::Any(classes.Visible, lo, hi)) { // every sum is 0
            std::memset(q, 0, 4);
            outPlain[x - x0] = 0;
        } else if (!TRowAlpha::Any(classes.NotOpaque, lo, hi)) {
            // Plain weights: their sum is the list's own, alpha 255 (or 0 without weights).
            Channels32(OpaqueSums(taps, row, lo, x), spans.Sum[x], q, 3);
            q[3] = outPlain[x - x0] = spans.Sum[x] != 0 ? 255 : 0;
        } else {
            int32_t weights, plain;
            Channels32(AlphaSums(taps, row, lo, x, weights, plain), weights, q, 4);
            // The plain weights are the same for each row, so their divisor is kept per target,
            // unlike the alpha-scaled sum above.
            outPlain[x - x0] = spans.Divide[x](plain);
        }
    }
}

// Carries no AVX2 mark itself but runs code that does, so call it only after WideTapsAvailable()
// has returned true.
void WideVerticalSums(const TContributors& con, int y, const uint8_t* work, size_t rowBytes, int tw, int x, TLanes* acc,
                      int32_t* plain) {
    VerticalSums(con, y, work, rowBytes, tw, x, acc, plain);
}
void LoadWideRow(TWideRow& row, const uint8_t* in, int n, TRowAlpha& classes) { LoadRow(row, in, n, classes); }

#else

bool WideTapsAvailable() { return false; }
// The stubs keep callers linking on other processors. They write no output, so callers must go by
// WideTapsAvailable() and use another path.
void LoadWideRow(TWideRow&, const uint8_t*, int, TRowAlpha&) {}
void WideRowSums(const TWideTaps&, const TWideRow&, const TRowAlpha&, const TTargetSpans&, int, int, uint8_t*, uint8_t*) {}
void WideVerticalSums(const TContributors&, int, const uint8_t*, size_t, int, int, TLanes*, int32_t*) {}

#endif

} // namespace glint::resample_detail
