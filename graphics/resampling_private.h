#pragma once
// Shared inside the resampling unit only.
#include "platform/bitmap.h"
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace glint::resample_detail {

// Interleaved 8-bit samples, rows from the top.
struct TPlane {
    int Width = 0, Height = 0, Channels = 0;
    std::vector<uint8_t> Data;
    uint8_t* Row(int y) { return Data.data() + size_t(y) * Width * Channels; }
    const uint8_t* Row(int y) const { return Data.data() + size_t(y) * Width * Channels; }
};

// Contributor lists of one pass, flat: target sample i reads pairs Start[i] .. Start[i + 1] - 1.
struct TContributors {
    std::vector<int> Start;
    std::vector<int> Pixel;
    std::vector<int32_t> Weight;
    std::vector<int32_t> Sum;
};

// 0: the work and the cores decide how many row bands a resize uses; n > 0: exactly n (at most
// one a row), whatever the work, so that tests can compare splits.
extern std::atomic<int> RowBandOverride;

// Runs band(begin, end) over `bands` equal shares of the rows [0, rows): the calling thread and
// pooled threads take shares until none is left, so a busy pool never stalls the caller. The
// first exception a band raised is rethrown here once every band has ended.
void RunRowBands(int rows, int bands, const std::function<void(int, int)>& band);

// Runs band(begin, end) over the rows [0, rows) split into bands on several threads when the
// work (multiply-adds) is large enough to pay for them. Each band writes only its own rows, so the
// result is the same as one call over all rows.
template <typename Band>
void ForRowBands(int rows, int64_t work, const Band& band) {
    constexpr int64_t kWorkPerBand = int64_t(1) << 19;
    const int forced = RowBandOverride.load(std::memory_order_relaxed);
    // Read once: the library asks the system (a file read) on every call.
    static const int64_t cores = std::max<int64_t>(1, std::thread::hardware_concurrency());
    const int bands = forced > 0 ? std::min(forced, rows) : int(std::min<int64_t>({cores, int64_t(rows), work / kWorkPerBand}));
    if (bands <= 1) {
        band(0, rows);
        return;
    }
    RunRowBands(rows, bands, std::function<void(int, int)>(std::cref(band)));
}

// One output channel from its weighted sum and the sum of the weights, 0..255.
uint8_t ResampleChannel(int64_t sum, int64_t weights);
inline uint8_t Channel32(int32_t sum, int32_t weights) {
    const int32_t v = weights != 0 ? sum / weights : (sum >> 8);
    return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
}
// Channel32 for one fixed divisor, by multiply and shift where the divisor is positive: exact for
// every int32 sum (round-down division by a constant, Granlund and Montgomery).
class TChannelDivider {
public:
    explicit TChannelDivider(int32_t weights = 0) : Weights(weights) {
        if (weights <= 0) return;
        int bits = 0;
        while ((int64_t(1) << bits) < weights) ++bits;
        Shift = 31 + bits;
        Magic = (uint64_t(1) << Shift) / uint64_t(weights) + 1;
    }
    uint8_t operator()(int32_t sum) const {
        if (Weights <= 0) return Channel32(sum, Weights);
        if (sum <= 0) return 0;
        const uint64_t q = (uint64_t(sum) * Magic) >> Shift;
        return uint8_t(q > 255 ? 255 : q);
    }

private:
    int32_t Weights;
    int Shift = 0;
    uint64_t Magic = 0;
};
TContributors BuildContributors(int n, int m, int filter);
// Four 32-bit sums (B, G, R, A lanes).
using TLanes = int32_t __attribute__((vector_size(16)));

// Channel32 of the first n sums by one divisor. Where 0 < weights < 2^15 and every |sum| < 2^24,
// four at once in single precision: exact there, as a quotient below 256 lies at least 1/weights
// from the next integer, far beyond the rounding error, and an exact quotient stays exact.
inline void Channels32(const TLanes& sums, int32_t weights, uint8_t* out, int n) {
#if defined(__SSE2__)
    constexpr int32_t kSumLimit = 1 << 24;
    const __m128i s = __m128i(sums);
    const __m128i inRange = _mm_and_si128(_mm_cmpgt_epi32(s, _mm_set1_epi32(-kSumLimit)), _mm_cmplt_epi32(s, _mm_set1_epi32(kSumLimit)));
    if (weights > 0 && weights < 32768 && _mm_movemask_epi8(inRange) == 0xFFFF) {
        const __m128i v = _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(s), _mm_set1_ps(float(weights))));
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(v, v), v); // clamped to 0 .. 255
        const auto four = uint32_t(_mm_cvtsi128_si32(bytes));
        std::memcpy(out, &four, size_t(n));
        return;
    }
    if (weights == 0) { // the sums as fractions of 256 (transparent spans)
        const __m128i v = _mm_srai_epi32(s, 8);
        const auto four = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(v, v), v)));
        std::memcpy(out, &four, size_t(n));
        return;
    }
#endif
    for (int c = 0; c < n; ++c) out[c] = Channel32(sums[c], weights);
}

// Which samples of a row are not opaque and which are visible, a bit each: a target sample's
// span is classed by a word or two.
struct TRowAlpha {
    std::vector<uint64_t> NotOpaque, Visible;
    void Reset(int n) {
        NotOpaque.assign(size_t(n + 63) / 64, 0);
        Visible.assign(size_t(n + 63) / 64, 0);
    }
    void Set(int i, uint32_t alpha) {
        NotOpaque[size_t(i) >> 6] |= uint64_t(alpha != 255) << (i & 63);
        Visible[size_t(i) >> 6] |= uint64_t(alpha != 0) << (i & 63);
    }
    // Whether a bit of lo .. hi is set (none for an empty span).
    static bool Any(const std::vector<uint64_t>& bits, int lo, int hi) {
        if (hi < lo) return false;
        const size_t w0 = size_t(lo) >> 6, w1 = size_t(hi) >> 6;
        const uint64_t first = ~uint64_t(0) << (lo & 63), last = ~uint64_t(0) >> (63 - (hi & 63));
        if (w0 == w1) return (bits[w0] & first & last) != 0;
        if (bits[w0] & first) return true;
        for (size_t w = w0 + 1; w < w1; ++w)
            if (bits[w]) return true;
        return (bits[w1] & last) != 0;
    }
};

// A 32-bit bitmap's rows, top first, seen with a transparent margin of Pad pixels all round.
struct TPaddedRows {
    const TBitmap& Bitmap;
    int Pad = 0;
    int Width() const { return Bitmap.Width() + 2 * Pad; }
    int Height() const { return Bitmap.Height() + 2 * Pad; }
    // Row y: nullptr for a row of the margin; with a margin, the row is put together in scratch.
    const uint8_t* Row(int y, std::vector<uint8_t>& scratch) const;
};
// The horizontal taps of the targets x0 .. x0 + tw - 1 as pairs of neighbouring samples: target
// i reads pairs First[i] .. First[i + 1] - 1, pair k samples Sample[k] and Sample[k] + 1 at the two
// 16-bit weights of Weight[k] (the second 0 where a tap stands alone); its samples lie in Lo[i] ..
// Hi[i], its weights sum to Sum[i]. Its pairs from Signed[i] on have a negative weight, the others none.
struct TBlockTaps {
    std::vector<int> First, Signed, Sample, Lo, Hi;
    std::vector<int32_t> Weight, Sum;
};
TBlockTaps BlockTaps(const TContributors& con, int x0, int tw);
// Whether the wide forms run here: a processor with AVX2, unless tests turned them off to check
// the 128-bit forms against them.
bool WideTapsAvailable();
extern std::atomic<bool> WideTapsOff;
// The horizontal pass over the source rows y .. y + rows - 1 (rows <= 8) into their work rows (see
// StretchColorAndAlpha); true where a source pixel of those rows is transparent white.
bool WideBlockSums(const TBlockTaps& taps, const TPaddedRows& src, int y, int rows, uint8_t* work, size_t rowBytes);
// The vertical pass (see StretchColorAndAlpha) of target row y, eight columns at a time, into out;
// the count of columns done, a multiple of eight (none without the wide forms).
int WideVerticalRow(const TContributors& con, int y, const uint8_t* work, size_t rowBytes, int tw, uint8_t* out);

TPlane StretchPlane(const TPlane& source, int width, int height, int filter);
TPlane StretchPlaneByAlpha(const TPlane& source, int width, int height, int filter);
// The part of a resize to fullWidth x fullHeight that is wanted, in target pixels.
struct TStretchWindow {
    int X = 0, Y = 0, Width = 0, Height = 0;
};
// Colours weighted by alpha and the alpha stretched plainly, in one; the colour of a transparent
// pixel never counts. The 32-bit target, of the window's size, receives the window's pixels, each
// what the whole resize gives. True where a source pixel is transparent white (0x00FFFFFF).
bool StretchColorAndAlpha(const TPaddedRows& source, int fullWidth, int fullHeight, int filter, const TStretchWindow& window,
                          TBitmap& target);
// Nearest-pixel stretch of the whole source over the whole target, all bytes copied.
void PlainStretch(const TBitmap& source, TBitmap& target);
// Raw pixels of a rectangle (same format on both sides), clipped to both images.
void CopyRawRect(const TBitmap& source, TBitmap& target, int sx, int sy, int w, int h, int tx, int ty);

// Colours matched to the target's format; on a 1-bit target only exact white stays white.
void PlainDraw(const TBitmap& source, TBitmap& target, int x0, int y0);

} // namespace glint::resample_detail
