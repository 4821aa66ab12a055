// Reconstruction kernels and the two-pass separable stretch that every filtered resize runs on.
#include "graphics/resampling.h"

#include "graphics/resampling_private.h"
#include "graphics/bitmapops.h"
#include "graphics/bitmapops_composite.h"
#include "platform/arith.h"
#include "platform/paintcanvas.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace glint {

namespace {

constexpr double Pi = 3.14159265358979323846;

double TriangleKernel(double x) {
    x = std::fabs(x);
    return x < 1 ? 1 - x : 0;
}
double HermiteKernel(double x) {
    x = std::fabs(x);
    return x < 1 ? (2 * x - 3) * x * x + 1 : 0;
}
double BellKernel(double x) {
    x = std::fabs(x);
    if (x < 0.5) return 0.75 - x * x;
    if (x < 1.5) return 0.5 * (x - 1.5) * (x - 1.5);
    return 0;
}
double BSplineKernel(double x) {
    x = std::fabs(x);
    if (x < 1) return x * x * x / 2 - x * x + 2.0 / 3.0;
    if (x < 2) return (2 - x) * (2 - x) * (2 - x) / 6;
    return 0;
}
double Sinc(double t) {
    if (t == 0) return 1;
    t *= Pi;
    return std::sin(t) / t;
}
double Lanczos3Kernel(double x) {
    x = std::fabs(x);
    if (x < 3) return Sinc(x) * Sinc(x / 3);
    return 0;
}
double MitchellKernel(double x) {
    x = std::fabs(x);
    const double x2 = x * x;
    if (x < 1) return (7 * x * x2 - 12 * x2 + 16.0 / 3.0) / 6;
    if (x < 2) return (-7.0 / 3.0 * x * x2 + 12 * x2 - 20 * x + 32.0 / 3.0) / 6;
    return 0;
}
double NearestKernel(double x) { return x > -0.5 && x <= 0.5 ? 1 : 0; }
double LinearKernel(double x) {
    if (x >= -1 && x < 0) return 1 + x;
    if (x >= 0 && x < 1) return 1 - x;
    return 0;
}

} // namespace

const std::array<TResampleFilterEntry, 8> ResampleFilters = {{
    {TriangleKernel, 1.0},
    {HermiteKernel, 1.0},
    {BellKernel, 1.5},
    {BSplineKernel, 2.0},
    {Lanczos3Kernel, 3.0},
    {MitchellKernel, 2.0},
    {NearestKernel, 1.0},
    {LinearKernel, 1.0},
}};

namespace resample_detail {

TContributors BuildContributors(int n, int m, int filter) {
    // Resizes repeat sizes (each pass of a resize, the images of an icon, repeated previews) and
    // the kernels cost sines: the lists of the last few sizes are kept, per thread.
    struct TKept {
        int n = 0, m = 0, filter = 0;
        TContributors lists;
    };
    thread_local std::array<TKept, 4> kept;
    thread_local size_t nextKept = 0;
    for (const TKept& k : kept)
        if (k.n == n && k.m == m && k.filter == filter && !k.lists.Start.empty()) return k.lists;
    const TResampleFilterEntry& f = ResampleFilters[size_t(std::clamp(filter, 1, 8) - 1)];
    const double scale = (n == 1 || m == 1) ? double(m) / n : double(m - 1) / (n - 1);
    TContributors c;
    c.Start.reserve(size_t(m) + 1);
    c.Start.push_back(0);
    const bool minify = scale < 1;
    const double width = minify ? f.Support / scale : f.Support;
    for (int i = 0; i < m; ++i) {
        const double center = i / scale;
        const int lo = int(std::floor(center - width)), hi = int(std::ceil(center + width));
        int sum = 0;
        for (int j = lo; j <= hi; ++j) {
            const int w = minify ? Round(f.Kernel((center - j) * scale) * 256 * scale) : Round(f.Kernel(center - j) * 256);
            if (w == 0) continue;
            int k = j < 0 ? -j : (j >= n ? 2 * n - j - 1 : j);
            k = std::clamp(k, 0, n - 1);
            c.Pixel.push_back(k);
            c.Weight.push_back(w);
            sum += w;
        }
        c.Sum.push_back(sum);
        c.Start.push_back(int(c.Pixel.size()));
    }
    kept[nextKept] = TKept{n, m, filter, c};
    nextKept = (nextKept + 1) % kept.size();
    return c;
}

// A channel from its weighted sum. A zero weight sum has nothing to divide by: the sum is taken
// as a fraction of 256, and a negative one must give 0, not wrap round to white.
uint8_t ResampleChannel(int64_t sum, int64_t weights) {
    int64_t v = weights != 0 ? sum / weights : (sum >> 8);
    return uint8_t(std::clamp<int64_t>(v, 0, 255));
}

TPlane StretchPlane(const TPlane& src, int tw, int th, int filter) {
    const int C = src.Channels, sw = src.Width, sh = src.Height;
    // Horizontal pass: sw x sh -> tw x sh.
    TPlane work{tw, sh, C, std::vector<uint8_t>(size_t(tw) * sh * C)};
    {
        const TContributors con = BuildContributors(sw, tw, filter);
        for (int y = 0; y < sh; ++y) {
            const uint8_t* in = src.Row(y);
            uint8_t* out = work.Row(y);
            for (int x = 0; x < tw; ++x) {
                int32_t acc[4] = {0, 0, 0, 0};
                for (int k = con.Start[x]; k < con.Start[x + 1]; ++k) {
                    const uint8_t* p = in + size_t(con.Pixel[k]) * C;
                    const int32_t w = con.Weight[k];
                    for (int ch = 0; ch < C; ++ch) acc[ch] += w * p[ch];
                }
                for (int ch = 0; ch < C; ++ch) out[size_t(x) * C + ch] = ResampleChannel(acc[ch], con.Sum[x]);
            }
        }
    }
    // Vertical pass: tw x sh -> tw x th, accumulated a whole row at a time.
    TPlane dst{tw, th, C, std::vector<uint8_t>(size_t(tw) * th * C)};
    const TContributors con = BuildContributors(sh, th, filter);
    std::vector<int32_t> acc(size_t(tw) * C);
    for (int y = 0; y < th; ++y) {
        std::fill(acc.begin(), acc.end(), 0);
        for (int k = con.Start[y]; k < con.Start[y + 1]; ++k) {
            const uint8_t* in = work.Row(con.Pixel[k]);
            const int32_t w = con.Weight[k];
            const size_t n = size_t(tw) * C;
            for (size_t i = 0; i < n; ++i) acc[i] += w * in[i];
        }
        uint8_t* out = dst.Row(y);
        const int32_t sum = con.Sum[y];
        const size_t n = size_t(tw) * C;
        if (sum > 0)
            for (size_t i = 0; i < n; ++i) out[i] = uint8_t(std::clamp(acc[i] / sum, 0, 255));
        else
            for (size_t i = 0; i < n; ++i) out[i] = ResampleChannel(acc[i], sum);
    }
    return dst;
}

// Colours weighted by alpha: channel 3 of the plane is the alpha. Each pair's weight becomes
// weight * alpha div 255 for the sample it reads; the alpha itself is averaged the same way.
TPlane StretchPlaneByAlpha(const TPlane& src, int tw, int th, int filter) {
    const int sw = src.Width, sh = src.Height;
    TPlane work{tw, sh, 4, std::vector<uint8_t>(size_t(tw) * sh * 4)};
    {
        const TContributors con = BuildContributors(sw, tw, filter);
        for (int y = 0; y < sh; ++y) {
            const uint8_t* in = src.Row(y);
            uint8_t* out = work.Row(y);
            for (int x = 0; x < tw; ++x) {
                int32_t acc[4] = {0, 0, 0, 0}, sum = 0;
                for (int k = con.Start[x]; k < con.Start[x + 1]; ++k) {
                    const uint8_t* p = in + size_t(con.Pixel[k]) * 4;
                    const int32_t w = con.Weight[k] * p[3] / 255;
                    sum += w;
                    acc[0] += w * p[0];
                    acc[1] += w * p[1];
                    acc[2] += w * p[2];
                    acc[3] += w * p[3];
                }
                for (int ch = 0; ch < 4; ++ch) out[size_t(x) * 4 + ch] = ResampleChannel(acc[ch], sum);
            }
        }
    }
    TPlane dst{tw, th, 4, std::vector<uint8_t>(size_t(tw) * th * 4)};
    const TContributors con = BuildContributors(sh, th, filter);
    std::vector<int32_t> acc(size_t(tw) * 4);
    std::vector<int32_t> sums(static_cast<size_t>(tw));
    for (int y = 0; y < th; ++y) {
        std::fill(acc.begin(), acc.end(), 0);
        std::fill(sums.begin(), sums.end(), 0);
        for (int k = con.Start[y]; k < con.Start[y + 1]; ++k) {
            const uint8_t* in = work.Row(con.Pixel[k]);
            const int32_t w0 = con.Weight[k];
            for (int x = 0; x < tw; ++x) {
                const uint8_t* p = in + size_t(x) * 4;
                const int32_t w = w0 * p[3] / 255;
                sums[x] += w;
                int32_t* a = &acc[size_t(x) * 4];
                a[0] += w * p[0];
                a[1] += w * p[1];
                a[2] += w * p[2];
                a[3] += w * p[3];
            }
        }
        uint8_t* out = dst.Row(y);
        for (int x = 0; x < tw; ++x)
            for (int ch = 0; ch < 4; ++ch) out[size_t(x) * 4 + ch] = ResampleChannel(acc[size_t(x) * 4 + ch], sums[x]);
    }
    return dst;
}

// ResampleColorAndAlpha's two stretches in one: B, G, R weighted by alpha (channel 3 of the
// source) and the alpha itself with plain weights, from one pair of contributor lists. The
// result holds the weighted B, G, R and the plainly stretched alpha.
namespace {

// Two weights in one word, the first in the low 16 bits. Every weight fits: kernels stay within
// -1 .. 1 and weights are kernel * 256 * min(scale, 1), rounded.
int32_t PairWeights(int32_t w0, int32_t w1) { return int32_t(uint32_t(uint16_t(w0)) | (uint32_t(uint16_t(w1)) << 16)); }

// acc + w0 * a + w1 * b lane by lane over the four bytes of a and b, the weights paired as above.
inline TLanes MulAddPair(TLanes acc, uint32_t a, uint32_t b, int32_t pair) {
#if defined(__SSE2__)
    const __m128i v = _mm_unpacklo_epi8(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(a)), _mm_cvtsi32_si128(int32_t(b))),
                                        _mm_setzero_si128()); // a0 b0 a1 b1 a2 b2 a3 b3, 16 bits each
    return acc + TLanes(_mm_madd_epi16(v, _mm_set1_epi32(pair)));
#else
    const int32_t w0 = int16_t(uint32_t(pair) & 0xFFFF), w1 = int16_t(uint32_t(pair) >> 16);
    for (int c = 0; c < 4; ++c) acc[c] += w0 * int32_t((a >> (8 * c)) & 0xFF) + w1 * int32_t((b >> (8 * c)) & 0xFF);
    return acc;
#endif
}

inline uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// The horizontal contributors in pairs (an odd one paired with a zero weight), with what the
// spans of opaque or transparent samples need.
struct TPairedTaps {
    std::vector<int> Start;       // pairs of target sample i: Start[i] .. Start[i + 1] - 1
    std::vector<int> Pixel;       // two per pair
    std::vector<int32_t> Weights; // PairWeights
    std::vector<int> Lo, Hi;      // the source samples target sample i reads lie in Lo .. Hi
    std::vector<TChannelDivider> Divide; // by the list's weight sum
};

TPairedTaps PairTaps(const TContributors& con) {
    const int m = int(con.Sum.size());
    TPairedTaps t;
    t.Start.reserve(size_t(m) + 1);
    t.Start.push_back(0);
    for (int i = 0; i < m; ++i) {
        int lo = INT_MAX, hi = -1;
        for (int k = con.Start[i]; k < con.Start[i + 1]; k += 2) {
            const bool two = k + 1 < con.Start[i + 1];
            const int p0 = con.Pixel[k], p1 = two ? con.Pixel[k + 1] : p0;
            t.Pixel.push_back(p0);
            t.Pixel.push_back(p1);
            t.Weights.push_back(PairWeights(con.Weight[k], two ? con.Weight[k + 1] : 0));
            lo = std::min({lo, p0, p1});
            hi = std::max({hi, p0, p1});
        }
        if (hi < lo) lo = 0, hi = -1;
        t.Lo.push_back(lo);
        t.Hi.push_back(hi);
        t.Divide.emplace_back(con.Sum[i]);
        t.Start.push_back(int(t.Weights.size()));
    }
    return t;
}

// B, G, R, A sums of target sample x over opaque samples: every weight is the plain one.
TLanes OpaqueTapSums(const TPairedTaps& t, const uint8_t* in, int x) {
    TLanes acc = {0, 0, 0, 0};
    for (int p = t.Start[x]; p < t.Start[x + 1]; ++p)
        acc = MulAddPair(acc, Load32(in + size_t(t.Pixel[2 * p]) * 4), Load32(in + size_t(t.Pixel[2 * p + 1]) * 4),
                         t.Weights[p]);
    return acc;
}

// Sums of target sample x over samples of any alpha: B, G, R and alpha weighted by weight * alpha
// div 255, the sum of those weights, and the plain weights times alpha.
TLanes AlphaTapSums(const TPairedTaps& t, const uint8_t* in, int x, int32_t& weights, int32_t& plain) {
    TLanes acc = {0, 0, 0, 0};
    int32_t wsum = 0, psum = 0;
    for (int p = t.Start[x]; p < t.Start[x + 1]; ++p) {
        const uint32_t a = Load32(in + size_t(t.Pixel[2 * p]) * 4), b = Load32(in + size_t(t.Pixel[2 * p + 1]) * 4);
        const int32_t pa = int32_t(int16_t(uint32_t(t.Weights[p]) & 0xFFFF)) * int32_t(a >> 24);
        const int32_t pb = int32_t(int16_t(uint32_t(t.Weights[p]) >> 16)) * int32_t(b >> 24);
        const int32_t wa = pa / 255, wb = pb / 255;
        psum += pa + pb;
        wsum += wa + wb;
        acc = MulAddPair(acc, a, b, PairWeights(wa, wb));
    }
    weights = wsum;
    plain = psum;
    return acc;
}

// The horizontal contributors of each target sample as one run of source samples Lo, Lo + 1, ...
// with a weight for each (0 where the list has none), in groups of eight: eight taps go through
// four multiply-adds of two neighbouring samples. Lists that read a sample twice (mirrored at the
// edges) keep the paired form: their per-tap rounding cannot be merged into one weight.
struct TDenseTaps {
    std::vector<int> First;     // first group of target sample i, or -1 for the paired form
    std::vector<int> Groups;    // its group count
    std::vector<int16_t> Weight; // eight a group
};

TDenseTaps DenseTaps(const TContributors& con, const TPairedTaps& t) {
    const int m = int(con.Sum.size());
    TDenseTaps d;
    d.First.assign(size_t(m), -1);
    d.Groups.assign(size_t(m), 0);
#if defined(__SSE2__)
    std::vector<uint8_t> seen;
    for (int i = 0; i < m; ++i) {
        const int lo = t.Lo[size_t(i)], span = t.Hi[size_t(i)] - lo + 1;
        if (span <= 0) continue;
        seen.assign(size_t(span), 0);
        bool twice = false;
        for (int k = con.Start[i]; k < con.Start[i + 1]; ++k) twice |= seen[size_t(con.Pixel[k] - lo)]++ != 0;
        if (twice) continue;
        const int groups = (span + 7) / 8;
        d.First[size_t(i)] = int(d.Weight.size() / 8);
        d.Groups[size_t(i)] = groups;
        const size_t base = d.Weight.size();
        d.Weight.resize(base + size_t(groups) * 8, 0);
        for (int k = con.Start[i]; k < con.Start[i + 1]; ++k) d.Weight[base + size_t(con.Pixel[k] - lo)] = int16_t(con.Weight[k]);
    }
#endif
    return d;
}

#if defined(__SSE2__)
// One row's samples prepared for the dense taps: Pair[i] holds samples i and i + 1 as 16-bit
// lanes B B G G R R A A (a zero sample past the end), Alpha[i] the alpha of sample i. Both run
// eight past the row with zeros, where the last groups' zero weights read.
struct TDenseRow {
    // __m128i itself would lose its attributes as a template argument; the same lanes without them.
    typedef long long TPairLanes __attribute__((vector_size(16)));
    std::vector<TPairLanes> Pair;
    std::vector<int16_t> Alpha;
    void Load(const uint8_t* in, int n, TRowAlpha& classes) {
        if (Pair.size() != size_t(n) + 8) {
            Pair.assign(size_t(n) + 8, _mm_setzero_si128());
            Alpha.assign(size_t(n) + 8, 0);
        }
        classes.Reset(n);
        const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi32(255);
        __m128i* pair = Pair.data();
        int16_t* alphas = Alpha.data();
        uint64_t* notOpaque = classes.NotOpaque.data();
        uint64_t* visible = classes.Visible.data();
        uint64_t notOpaqueBits = 0, visibleBits = 0; // of the word being filled
        int i = 0;
        for (; i + 5 <= n; i += 4) { // samples i .. i + 4 read
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + size_t(i) * 4));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + size_t(i) * 4 + 4));
            const __m128i lo = _mm_unpacklo_epi8(a, b), hi = _mm_unpackhi_epi8(a, b);
            pair[i] = _mm_unpacklo_epi8(lo, zero);
            pair[i + 1] = _mm_unpackhi_epi8(lo, zero);
            pair[i + 2] = _mm_unpacklo_epi8(hi, zero);
            pair[i + 3] = _mm_unpackhi_epi8(hi, zero);
            const __m128i alpha = _mm_srli_epi32(a, 24);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(alphas + i), _mm_packs_epi32(alpha, alpha));
            const auto clear = uint64_t(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(alpha, zero))));
            const auto opaque = uint64_t(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(alpha, full))));
            notOpaqueBits |= (~opaque & 15) << (i & 63);
            visibleBits |= (~clear & 15) << (i & 63);
            if ((i & 63) == 60) {
                notOpaque[i >> 6] = notOpaqueBits;
                visible[i >> 6] = visibleBits;
                notOpaqueBits = visibleBits = 0;
            }
        }
        if (i & 63) {
            notOpaque[i >> 6] = notOpaqueBits;
            visible[i >> 6] = visibleBits;
        }
        for (; i < n; ++i) {
            const uint32_t a = Load32(in + size_t(i) * 4), b = i + 1 < n ? Load32(in + size_t(i + 1) * 4) : 0;
            Pair[size_t(i)] = _mm_unpacklo_epi8(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(a)), _mm_cvtsi32_si128(int32_t(b))), zero);
            Alpha[size_t(i)] = int16_t(a >> 24);
            classes.Set(i, a >> 24);
        }
    }
};

inline __m128i LoadWeights(const TDenseTaps& d, int group) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(d.Weight.data() + size_t(group) * 8));
}

// Four pairs of a group of eight taps: weights w (16-bit lanes) against samples lo .. lo + 7.
inline __m128i MulAddGroup(__m128i acc, const __m128i* pair, __m128i w) {
    acc = _mm_add_epi32(acc, _mm_madd_epi16(pair[0], _mm_shuffle_epi32(w, 0x00)));
    acc = _mm_add_epi32(acc, _mm_madd_epi16(pair[2], _mm_shuffle_epi32(w, 0x55)));
    acc = _mm_add_epi32(acc, _mm_madd_epi16(pair[4], _mm_shuffle_epi32(w, 0xAA)));
    return _mm_add_epi32(acc, _mm_madd_epi16(pair[6], _mm_shuffle_epi32(w, 0xFF)));
}

// OpaqueTapSums over the dense taps.
TLanes DenseOpaqueSums(const TDenseTaps& d, const TDenseRow& row, int lo, int x) {
    __m128i acc = _mm_setzero_si128();
    const __m128i* pair = row.Pair.data() + lo;
    for (int g = 0; g < d.Groups[size_t(x)]; ++g, pair += 8) acc = MulAddGroup(acc, pair, LoadWeights(d, d.First[size_t(x)] + g));
    return TLanes(acc);
}

// AlphaTapSums over the dense taps: each weight w becomes w * alpha / 255 (rounded toward zero,
// |w| * alpha < 65536), eight at a time.
TLanes DenseAlphaSums(const TDenseTaps& d, const TDenseRow& row, int lo, int x, int32_t& weights, int32_t& plain) {
    __m128i acc = _mm_setzero_si128(), wsum = _mm_setzero_si128(), psum = _mm_setzero_si128();
    const __m128i* pair = row.Pair.data() + lo;
    const int16_t* alpha = row.Alpha.data() + lo;
    for (int g = 0; g < d.Groups[size_t(x)]; ++g, pair += 8, alpha += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(alpha));
        const __m128i w = LoadWeights(d, d.First[size_t(x)] + g);
        const __m128i sign = _mm_srai_epi16(w, 15);
        const __m128i product = _mm_mullo_epi16(_mm_sub_epi16(_mm_xor_si128(w, sign), sign), a);
        const __m128i q = _mm_srli_epi16(_mm_mulhi_epu16(product, _mm_set1_epi16(int16_t(0x8081))), 7);
        const __m128i wa = _mm_sub_epi16(_mm_xor_si128(q, sign), sign);
        psum = _mm_add_epi32(psum, _mm_madd_epi16(w, a));
        wsum = _mm_add_epi16(wsum, wa); // exact: the sums stay far inside 16 bits
        acc = MulAddGroup(acc, pair, wa);
    }
    const TLanes p = TLanes(psum), s = TLanes(_mm_madd_epi16(wsum, _mm_set1_epi16(1)));
    plain = p[0] + p[1] + p[2] + p[3];
    weights = s[0] + s[1] + s[2] + s[3];
    return TLanes(acc);
}

// The vertical pass's sums (see StretchColorAndAlpha) of the four columns x .. x + 3 of target
// row y, the weights of the four columns' samples worked out side by side.
void VerticalSums4(const TContributors& con, int y, const uint8_t* work, size_t rowBytes, int tw, int x, TLanes* acc,
                   int32_t* plain) {
    const __m128i zero = _mm_setzero_si128(), colour = _mm_set1_epi32(0x00FFFFFF), one = _mm_set1_epi32(0x01000000);
    __m128i s0 = zero, s1 = zero, s2 = zero, s3 = zero, p = zero;
    for (int k = con.Start[y]; k < con.Start[y + 1]; k += 2) {
        const bool two = k + 1 < con.Start[y + 1];
        const uint8_t* in0 = work + size_t(con.Pixel[k]) * rowBytes;
        const uint8_t* in1 = two ? work + size_t(con.Pixel[k + 1]) * rowBytes : in0;
        const __m128i w = _mm_set1_epi32(PairWeights(con.Weight[k], two ? con.Weight[k + 1] : 0));
        const __m128i ra = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in0 + size_t(x) * 4));
        const __m128i rb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in1 + size_t(x) * 4));
        // Per column, the two weights times alpha div 255, rounded toward zero (exact for an
        // alpha of 255).
        const __m128i alpha = _mm_or_si128(_mm_srli_epi32(ra, 24), _mm_slli_epi32(_mm_srli_epi32(rb, 24), 16));
        const __m128i sign = _mm_srai_epi16(w, 15);
        const __m128i product = _mm_mullo_epi16(_mm_sub_epi16(_mm_xor_si128(w, sign), sign), alpha);
        const __m128i q = _mm_srli_epi16(_mm_mulhi_epu16(product, _mm_set1_epi16(int16_t(0x8081))), 7);
        const __m128i wa = _mm_sub_epi16(_mm_xor_si128(q, sign), sign);
        // Lane 3 sums the weights themselves: byte 3 becomes 1.
        const __m128i ca = _mm_or_si128(_mm_and_si128(ra, colour), one), cb = _mm_or_si128(_mm_and_si128(rb, colour), one);
        const __m128i lo = _mm_unpacklo_epi8(ca, cb), hi = _mm_unpackhi_epi8(ca, cb);
        s0 = _mm_add_epi32(s0, _mm_madd_epi16(_mm_unpacklo_epi8(lo, zero), _mm_shuffle_epi32(wa, 0x00)));
        s1 = _mm_add_epi32(s1, _mm_madd_epi16(_mm_unpackhi_epi8(lo, zero), _mm_shuffle_epi32(wa, 0x55)));
        s2 = _mm_add_epi32(s2, _mm_madd_epi16(_mm_unpacklo_epi8(hi, zero), _mm_shuffle_epi32(wa, 0xAA)));
        s3 = _mm_add_epi32(s3, _mm_madd_epi16(_mm_unpackhi_epi8(hi, zero), _mm_shuffle_epi32(wa, 0xFF)));
        const __m128i pa = _mm_cvtsi32_si128(int32_t(Load32(in0 + size_t(tw) * 4 + size_t(x))));
        const __m128i pb = _mm_cvtsi32_si128(int32_t(Load32(in1 + size_t(tw) * 4 + size_t(x))));
        p = _mm_add_epi32(p, _mm_madd_epi16(_mm_unpacklo_epi8(_mm_unpacklo_epi8(pa, pb), zero), w));
    }
    acc[0] = TLanes(s0);
    acc[1] = TLanes(s1);
    acc[2] = TLanes(s2);
    acc[3] = TLanes(s3);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(plain), p);
}
#endif

} // namespace

const uint8_t* TPaddedRows::Row(int y, std::vector<uint8_t>& scratch) const {
    const int sy = y - Pad;
    if (sy < 0 || sy >= Bitmap.Height()) return nullptr;
    const uint8_t* row = Bitmap.ScanLine(sy);
    if (Pad == 0) return row;
    const size_t margin = size_t(Pad) * 4, inner = size_t(Bitmap.Width()) * 4;
    scratch.resize(inner + 2 * margin);
    std::memset(scratch.data(), 0, margin);
    std::memcpy(scratch.data() + margin, row, inner);
    std::memset(scratch.data() + margin + inner, 0, margin);
    return scratch.data();
}

namespace {

// Whether a pixel of the bitmap is transparent white.
bool HasClearWhite(const TBitmap& bitmap) {
    for (int y = 0; y < bitmap.Height(); ++y) {
        const uint8_t* in = bitmap.ScanLine(y);
        int white = 0;
        for (int x = 0; x < bitmap.Width(); ++x) white |= Load32(in + size_t(x) * 4) == 0x00FFFFFF;
        if (white) return true;
    }
    return false;
}

// The block taps of the last few horizontal passes, kept per thread like the contributor lists.
std::shared_ptr<const TBlockTaps> KeptBlockTaps(int n, int m, int filter, int x0, int tw) {
    struct TKept {
        int n = 0, m = 0, filter = 0, x0 = 0, tw = 0;
        std::shared_ptr<const TBlockTaps> taps;
    };
    thread_local std::array<TKept, 4> kept;
    thread_local size_t nextKept = 0;
    for (const TKept& k : kept)
        if (k.taps && k.n == n && k.m == m && k.filter == filter && k.x0 == x0 && k.tw == tw) return k.taps;
    auto taps = std::make_shared<const TBlockTaps>(BlockTaps(BuildContributors(n, m, filter), x0, tw));
    kept[nextKept] = TKept{n, m, filter, x0, tw, taps};
    nextKept = (nextKept + 1) % kept.size();
    return taps;
}

} // namespace

bool StretchColorAndAlpha(const TPaddedRows& src, int fullWidth, int fullHeight, int filter, const TStretchWindow& window,
                          TBitmap& target) {
    const int sw = src.Width(), sh = src.Height();
    // Only the window's columns are summed across and only its rows down.
    const int x0 = window.X, y0 = window.Y, tw = window.Width, th = window.Height;
    // Work rows: B, G, R and the alpha-weighted alpha (the vertical weights) of each sample, then
    // the plainly weighted alpha of each sample. Every byte is written below.
    const size_t rowBytes = size_t(tw) * 5;
    const std::unique_ptr<uint8_t[]> workBytes(new uint8_t[rowBytes * size_t(sh)]);
    uint8_t* const work = workBytes.get();
    const bool wide = WideTapsAvailable();
    bool clearWhite = false;
    if (wide) {
        const std::shared_ptr<const TBlockTaps> taps = KeptBlockTaps(sw, fullWidth, filter, x0, tw);
        std::atomic<bool> seen{false};
        ForRowBands(sh, int64_t(sh) * int64_t(taps->Sample.size()) * 2, [&](int firstRow, int endRow) {
            bool white = false;
            for (int y = firstRow; y < endRow; y += 8) white |= WideBlockSums(*taps, src, y, std::min(8, endRow - y), work, rowBytes);
            if (white) seen = true;
        });
        clearWhite = seen;
    } else {
        clearWhite = HasClearWhite(src.Bitmap);
        const TContributors con = BuildContributors(sw, fullWidth, filter);
        const TPairedTaps taps = PairTaps(con);
        const TDenseTaps dense = DenseTaps(con, taps);
        ForRowBands(sh, int64_t(sh) * int64_t(con.Start[size_t(x0 + tw)] - con.Start[size_t(x0)]), [&](int firstRow, int endRow) {
            TRowAlpha classes;
#if defined(__SSE2__)
            TDenseRow denseRow;
#endif
            std::vector<uint8_t> scratch;
            for (int y = firstRow; y < endRow; ++y) {
                const uint8_t* in = src.Row(y, scratch);
                uint8_t* out = work + size_t(y) * rowBytes;
                uint8_t* outPlain = out + size_t(tw) * 4;
                if (!in) { // a margin row: every sum is 0
                    std::memset(out, 0, rowBytes);
                    continue;
                }
#if defined(__SSE2__)
                denseRow.Load(in, sw, classes);
#else
                classes.Reset(sw);
                for (int i = 0; i < sw; ++i) classes.Set(i, in[size_t(i) * 4 + 3]);
#endif
                for (int x = x0; x < x0 + tw; ++x) {
#if defined(__SSE2__)
                    const bool isDense = dense.First[size_t(x)] >= 0;
#endif
                    uint8_t* q = out + size_t(x - x0) * 4;
                    const int lo = taps.Lo[x], hi = taps.Hi[x];
                    const TChannelDivider& divide = taps.Divide[size_t(x)];
                    if (!TRowAlpha::Any(classes.Visible, lo, hi)) { // every sum is 0
                        std::memset(q, 0, 4);
                        outPlain[x - x0] = 0;
                    } else if (!TRowAlpha::Any(classes.NotOpaque, lo, hi)) {
                        // Plain weights: their sum is the list's own, alpha 255 (or 0 without weights).
#if defined(__SSE2__)
                        const TLanes acc = isDense ? DenseOpaqueSums(dense, denseRow, lo, x) : OpaqueTapSums(taps, in, x);
#else
                        const TLanes acc = OpaqueTapSums(taps, in, x);
#endif
                        Channels32(acc, con.Sum[x], q, 3);
                        q[3] = outPlain[x - x0] = con.Sum[x] != 0 ? 255 : 0;
                    } else {
                        int32_t weights, plain;
#if defined(__SSE2__)
                        const TLanes acc = isDense ? DenseAlphaSums(dense, denseRow, lo, x, weights, plain)
                                                   : AlphaTapSums(taps, in, x, weights, plain);
#else
                        const TLanes acc = AlphaTapSums(taps, in, x, weights, plain);
#endif
                        Channels32(acc, weights, q, 4);
                        outPlain[x - x0] = divide(plain);
                    }
                }
            }
        });
    }
    const TContributors con = BuildContributors(sh, fullHeight, filter);
    ForRowBands(th, int64_t(tw) * int64_t(con.Start[size_t(y0 + th)] - con.Start[size_t(y0)]), [&](int firstRow, int endRow) {
        // Per target column: B, G, R and the weight sum side by side, and the plain alpha sum.
        std::vector<TLanes> acc(static_cast<size_t>(tw));
        std::vector<int32_t> plain(static_cast<size_t>(tw));
        for (int row = firstRow; row < endRow; ++row) {
            const int y = y0 + row;
            uint8_t* const out = target.ScanLine(row);
            // The wide form finishes eight columns at a time; the rest are summed here.
            const int first = wide ? WideVerticalRow(con, y, work, rowBytes, tw, out) : 0;
            std::fill(acc.begin() + first, acc.end(), TLanes{0, 0, 0, 0});
            std::fill(plain.begin() + first, plain.end(), 0);
            int done = first; // columns summed four at a time
#if defined(__SSE2__)
            for (; done + 4 <= tw; done += 4)
                VerticalSums4(con, y, work, rowBytes, tw, done, &acc[size_t(done)], &plain[size_t(done)]);
#endif
            // Two source rows at a time; an odd last one is paired with itself at weight 0.
            for (int k = con.Start[y]; k < con.Start[y + 1] && done < tw; k += 2) {
                const bool two = k + 1 < con.Start[y + 1];
                const uint8_t* in0 = work + size_t(con.Pixel[k]) * rowBytes;
                const uint8_t* in1 = two ? work + size_t(con.Pixel[k + 1]) * rowBytes : in0;
                const uint8_t* plain0 = in0 + size_t(tw) * 4;
                const uint8_t* plain1 = in1 + size_t(tw) * 4;
                const int32_t w0 = con.Weight[k], w1 = two ? con.Weight[k + 1] : 0;
                const int32_t both = PairWeights(w0, w1);
                for (int x = done; x < tw; ++x) {
                    const uint32_t a = Load32(in0 + size_t(x) * 4), b = Load32(in1 + size_t(x) * 4);
                    const uint32_t a3 = a >> 24, b3 = b >> 24;
                    // Lane 3 sums the weights themselves: byte 3 becomes 1.
                    const uint32_t a1 = (a & 0xFFFFFF) | 0x1000000, b1 = (b & 0xFFFFFF) | 0x1000000;
                    const int32_t pair = (a3 & b3) == 255 ? both : PairWeights(w0 * int32_t(a3) / 255, w1 * int32_t(b3) / 255);
                    acc[size_t(x)] = MulAddPair(acc[size_t(x)], a1, b1, pair);
                    plain[size_t(x)] += w0 * plain0[x] + w1 * plain1[x];
                }
            }
            const int32_t plainSum = con.Sum[y];
            const TChannelDivider divide(plainSum);
            for (int x = first; x < tw; ++x) {
                const TLanes& a = acc[size_t(x)];
                Channels32(a, a[3], out + size_t(x) * 4, 3);
                out[size_t(x) * 4 + 3] = divide(plain[size_t(x)]);
            }
        }
    });
    return clearWhite;
}

void PlainStretch(const TBitmap& source, TBitmap& target) {
    if (source.Empty() || target.Empty()) return;
    target.Canvas().StretchDraw(TRect{0, 0, target.Width(), target.Height()}, source);
}

void CopyRawRect(const TBitmap& source, TBitmap& target, int sx, int sy, int w, int h, int tx, int ty) {
    const int bpp = source.BitsPerPixel() / 8;
    // Clip the span to both images once: the columns kept are the same on every row.
    const int x0 = std::max({0, -sx, -tx}), x1 = std::min({w, source.Width() - sx, target.Width() - tx});
    if (x1 <= x0) return;
    for (int y = 0; y < h; ++y) {
        const int yy = ty + y, ys = sy + y;
        if (yy < 0 || yy >= target.Height() || ys < 0 || ys >= source.Height()) continue;
        std::memcpy(target.ScanLine(yy) + size_t(tx + x0) * bpp, source.ScanLine(ys) + size_t(sx + x0) * bpp,
                    size_t(x1 - x0) * bpp);
    }
}

} // namespace resample_detail

using namespace resample_detail;

namespace {

TPlane PlaneFromBitmap(const TBitmap& bitmap, int channels, int offset) {
    const int w = bitmap.Width(), h = bitmap.Height(), bpp = bitmap.BitsPerPixel() / 8;
    TPlane p{w, h, channels, std::vector<uint8_t>(size_t(w) * h * channels)};
    for (int y = 0; y < h; ++y) {
        const uint8_t* in = bitmap.ScanLine(y) + offset;
        uint8_t* out = p.Row(y);
        if (bpp == channels) {
            std::memcpy(out, in, size_t(w) * channels);
            continue;
        }
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c) out[size_t(x) * channels + c] = in[size_t(x) * bpp + c];
    }
    return p;
}

// Fills the colour image and alpha plane of a 32-bit source into one 4-channel plane.
TPlane ColorAlphaPlane(const TBitmap& color, const TBitmap& alpha) {
    const int w = color.Width(), h = color.Height();
    TPlane p{w, h, 4, std::vector<uint8_t>(size_t(w) * h * 4)};
    const bool haveAlpha = alpha.Width() >= w && alpha.Height() >= h && alpha.PixelFormat() == pf24bit;
    for (int y = 0; y < h; ++y) {
        const uint8_t* c = color.ScanLine(y);
        const uint8_t* a = haveAlpha ? alpha.ScanLine(y) : nullptr;
        uint8_t* out = p.Row(y);
        for (int x = 0; x < w; ++x) {
            out[size_t(x) * 4] = c[size_t(x) * 3];
            out[size_t(x) * 4 + 1] = c[size_t(x) * 3 + 1];
            out[size_t(x) * 4 + 2] = c[size_t(x) * 3 + 2];
            out[size_t(x) * 4 + 3] = a ? a[size_t(x) * 3] : 255;
        }
    }
    return p;
}

// Steps shared by the filtered 32-bit resizes: colours weighted by alpha, the alpha itself
// stretched plainly; the source seen with a transparent margin of pad pixels.
// With a margin, the resize runs at the target's size plus mx, my pixels a side and the target
// receives the part inside the margins.
void ResampleColorAndAlpha(const TBitmap& source, TBitmap& target, int filter, bool alwaysClearWhite, int pad = 0,
                           int mx = 0, int my = 0) {
    const int tw = target.Width(), th = target.Height();
    if (target.PixelFormat() != pf32bit) target.SetPixelFormat(pf32bit);
    const bool inverted = StretchColorAndAlpha(TPaddedRows{source, pad}, tw + 2 * mx, th + 2 * my, filter, {mx, my, tw, th}, target);
    if (alwaysClearWhite || !inverted) ClearTransparentWhite(target);
}

// The 32-bit routines read four bytes a pixel: any other source is taken as an opaque 32-bit copy.
const TBitmap& As32(const TBitmap& source, TBitmap& copy) {
    if (source.PixelFormat() == pf32bit || source.Empty()) return source;
    copy.Assign(source);
    copy.SetPixelFormat(pf32bit);
    for (int y = 0; y < copy.Height(); ++y) {
        uint8_t* row = copy.ScanLine(y);
        for (int x = 0; x < copy.Width(); ++x) row[size_t(x) * 4 + 3] = 255;
    }
    return copy;
}

void MakeBlank32(TBitmap& bitmap, int w, int h) {
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(0, 0);
    bitmap.SetSize(w, h);
}

} // namespace

void StretchBitmap24Filtered(const TBitmap& source, TBitmap& target, int filter) {
    const int sw = source.Width(), sh = source.Height(), tw = target.Width(), th = target.Height();
    if (source.PixelFormat() != pf24bit || sw == 0 || sh == 0 || tw == 0 || th == 0) return;
    if (target.PixelFormat() != pf24bit) target.SetPixelFormat(pf24bit);
    if ((sw <= 1 && sh <= 1) || filter == 0) {
        PlainStretch(source, target);
        return;
    }
    if (sw == tw && sh == th) {
        target.Assign(source);
        return;
    }
    const TPlane out = StretchPlane(PlaneFromBitmap(source, 3, 0), tw, th, filter);
    for (int y = 0; y < th; ++y) std::memcpy(target.ScanLine(y), out.Row(y), size_t(tw) * 3);
}

void StretchColorByAlphaFiltered(const TBitmap& color, const TBitmap& alpha, TBitmap& target, int filter) {
    const int sw = color.Width(), sh = color.Height(), tw = target.Width(), th = target.Height();
    if (color.PixelFormat() != pf24bit || sw == 0 || sh == 0 || tw == 0 || th == 0) return;
    if (target.PixelFormat() != pf32bit) target.SetPixelFormat(pf32bit);
    if (sw <= 1 && sh <= 1) {
        PlainStretch(color, target);
        for (int y = 0; y < th; ++y) {
            uint8_t* row = target.ScanLine(y);
            for (int x = 0; x < tw; ++x) row[size_t(x) * 4 + 3] = 255;
        }
        return;
    }
    const TPlane out = StretchPlaneByAlpha(ColorAlphaPlane(color, alpha), tw, th, filter);
    for (int y = 0; y < th; ++y) std::memcpy(target.ScanLine(y), out.Row(y), size_t(tw) * 4);
}

void StretchAlphaFiltered(const TBitmap& alpha, TBitmap& target, int filter) {
    if (alpha.PixelFormat() != pf24bit || alpha.Empty()) return;
    if (target.PixelFormat() != pf32bit) target.SetPixelFormat(pf32bit);
    const int tw = target.Width(), th = target.Height();
    if (tw == 0 || th == 0) return;
    const TPlane out = StretchPlane(PlaneFromBitmap(alpha, 1, 0), tw, th, filter);
    for (int y = 0; y < th; ++y) {
        uint8_t* row = target.ScanLine(y);
        const uint8_t* a = out.Row(y);
        for (int x = 0; x < tw; ++x) row[size_t(x) * 4 + 3] = a[x];
    }
}

void ClearTransparentWhite(TBitmap& image) {
    if (image.PixelFormat() != pf32bit) return;
    for (int y = 0; y < image.Height(); ++y) {
        auto* row = reinterpret_cast<uint8_t*>(image.ScanLine(y));
        for (int x = 0; x < image.Width(); ++x) {
            uint8_t* p = row + size_t(x) * 4;
            if (p[0] == 255 && p[1] == 255 && p[2] == 255 && p[3] == 0) p[0] = p[1] = p[2] = 0;
        }
    }
}

void ResampleBitmap32Direct(const TBitmap& sourceIn, TBitmap& target, int filter) {
    TBitmap opaque;
    const TBitmap& source = As32(sourceIn, opaque);
    const int sw = source.Width(), sh = source.Height(), tw = target.Width(), th = target.Height();
    if (target.PixelFormat() != pf32bit) target.SetPixelFormat(pf32bit);
    if (sw == 0 || sh == 0 || tw == 0 || th == 0) return;
    if ((sw < 2 && sh < 2) || filter == 0) {
        PlainStretch(source, target);
        return;
    }
    if (sw == tw && sh == th) {
        target.Assign(source);
        return;
    }
    ResampleColorAndAlpha(source, target, filter, true);
}

void ResampleBitmap32(const TBitmap& sourceIn, TBitmap& target, int filter) {
    TBitmap opaque;
    const TBitmap& source = As32(sourceIn, opaque);
    const int sw = source.Width(), sh = source.Height(), tw = target.Width(), th = target.Height();
    if (sw == tw && sh == th) {
        target.Assign(source);
        return;
    }
    if (sw == 0 || sh == 0) {
        MakeBlank32(target, tw, th);
        return;
    }
    if (tw == 0 || th == 0) return;
    if (target.PixelFormat() != pf32bit) target.SetPixelFormat(pf32bit);
    if (sw == 1 && tw == 1) {
        TBitmap wide(2, sh, pf32bit);
        for (int y = 0; y < sh; ++y) {
            const uint8_t* in = source.ScanLine(y);
            uint8_t* out = wide.ScanLine(y);
            std::memcpy(out, in, 4);
            std::memcpy(out + 4, in, 4);
        }
        target.SetWidth(2);
        ResampleBitmap32(wide, target, filter);
        target.SetWidth(1);
        return;
    }
    if (sh == 1 && th == 1) {
        TBitmap tall(sw, 2, pf32bit);
        std::memcpy(tall.ScanLine(0), source.ScanLine(0), size_t(sw) * 4);
        std::memcpy(tall.ScanLine(1), source.ScanLine(0), size_t(sw) * 4);
        target.SetHeight(2);
        ResampleBitmap32(tall, target, filter);
        target.SetHeight(1);
        return;
    }
    if (tw == 1) {
        if (sh != th) {
            TBitmap mid(sw, th, pf32bit);
            ResampleBitmap32(source, mid, filter);
            ResampleBitmap32(mid, target, filter);
        } else {
            PlainStretch(source, target);
        }
        return;
    }
    if (th == 1) {
        if (sw != tw) {
            TBitmap mid(tw, sh, pf32bit);
            ResampleBitmap32(source, mid, filter);
            ResampleBitmap32(mid, target, filter);
        } else {
            PlainStretch(source, target);
        }
        return;
    }
    if (filter == 0) {
        PlainStretch(source, target);
        return;
    }
    uint8_t l = 0, t = 0, r = 0, b = 0;
    if (tw >= 4 && th >= 4 && MeanBorderAlpha(source, l, t, r, b) && (l | t | r | b) != 0 && l <= 230 &&
        t <= 230 && r <= 230 && b <= 230) {
        // A soft edge would be pulled toward the mirrored inside; a transparent margin keeps it soft.
        const int mx = Round(tw * 30.0 / sw), my = Round(th * 30.0 / sh);
        ResampleColorAndAlpha(source, target, filter, false, 30, mx, my);
        return;
    }
    ResampleColorAndAlpha(source, target, filter, false);
}

// ---- filtered drawing onto a back buffer ----

uint8_t ResampleFilter = 6;

namespace {

// The 32-bit source flattened onto a colour into a 24-bit image of its size.
void FlattenOnColor(const TBitmap& source, TBitmap& target, TColor color) {
    target.SetPixelFormat(pf24bit);
    target.SetSize(source.Width(), source.Height());
    DrawBitmap32OnColor(source, target, color);
}

// Composites a 32-bit image of width x height over the back buffer's rectangle at (x, y).
void BlendOverBuffer(const TBitmap& image, TBitmap& dc, int x, int y) {
    const int w = image.Width(), h = image.Height();
    TBitmap under(w, h, pf24bit);
    under.Canvas().CopyRect(TRect{0, 0, w, h}, dc, TRect{x, y, x + w, y + h});
    DrawBitmap32Over(image, under);
    dc.Canvas().Draw(x, y, under);
}

void PutOnBuffer(const TBitmap& flat, TBitmap& dc, int x, int y, int width, int height, int filter) {
    if (flat.Width() == width && flat.Height() == height) {
        dc.Canvas().Draw(x, y, flat);
        return;
    }
    TBitmap sized(width, height, pf24bit);
    StretchBitmap24Filtered(flat, sized, filter);
    dc.Canvas().Draw(x, y, sized);
}

} // namespace

void DrawBitmap32ToDCFiltered(const TBitmap& image, TBitmap& dc, int x, int y, int width, int height,
                              TColor background, int filter) {
    if (image.PixelFormat() != pf32bit || image.Empty() || width <= 0 || height <= 0) return;
    if (background == ColorNone) {
        TBitmap stretched(width, height, pf32bit);
        PlainStretch(image, stretched);
        BlendOverBuffer(stretched, dc, x, y);
        return;
    }
    TBitmap flat;
    FlattenOnColor(image, flat, background);
    PutOnBuffer(flat, dc, x, y, width, height, filter);
}

void DrawBitmapToDCFiltered(const TBitmap& image, TBitmap& dc, int x, int y, int width, int height, int filter,
                            TColor background) {
    if (image.Empty() || width <= 0 || height <= 0) return;
    if (image.PixelFormat() == pf24bit) {
        PutOnBuffer(image, dc, x, y, width, height, filter);
        return;
    }
    if (image.PixelFormat() != pf32bit) return;
    if (background == ColorNone) {
        TBitmap sized(width, height, pf32bit);
        ResampleBitmap32Direct(image, sized, filter);
        BlendOverBuffer(sized, dc, x, y);
        return;
    }
    TBitmap flat;
    FlattenOnColor(image, flat, background);
    PutOnBuffer(flat, dc, x, y, width, height, filter);
}

} // namespace glint
