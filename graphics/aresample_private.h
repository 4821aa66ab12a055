#pragma once
// Shared inside the resampling unit only.
#include "platform/TBitmap.h"
#include <algorithm>
#include <cstdint>
#include <future>
#include <thread>
#include <vector>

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

// Runs band(begin, end) over the rows [0, rows) split into bands on several threads when the
// work (multiply-adds) is large enough to pay for them. Each band writes only its own rows, so the
// result is the same as one call over all rows.
template <typename Band>
void ForRowBands(int rows, int64_t work, const Band& band) {
    constexpr int64_t kWorkPerBand = int64_t(1) << 20;
    const int64_t cores = std::max<int64_t>(1, std::thread::hardware_concurrency());
    const int bands = int(std::min<int64_t>({cores, int64_t(rows), work / kWorkPerBand}));
    if (bands <= 1) {
        band(0, rows);
        return;
    }
    std::vector<std::future<void>> others;
    for (int b = 1; b < bands; ++b)
        others.push_back(std::async(std::launch::async, [&band, rows, bands, b] {
            band(int(int64_t(rows) * b / bands), int(int64_t(rows) * (b + 1) / bands));
        }));
    band(0, int(rows / bands));
    for (auto& f : others) f.get();  // rethrows what a band raised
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
TPlane StretchPlane(const TPlane& source, int width, int height, int filter);
TPlane StretchPlaneByAlpha(const TPlane& source, int width, int height, int filter);
// A 32-bit bitmap's rows, top first, seen with a transparent margin of Pad pixels all round.
struct TPaddedRows {
    const TBitmap& Bitmap;
    int Pad = 0;
    int Width() const { return Bitmap.Width() + 2 * Pad; }
    int Height() const { return Bitmap.Height() + 2 * Pad; }
    // Row y: nullptr for a row of the margin; with a margin, the row is put together in scratch.
    const uint8_t* Row(int y, std::vector<uint8_t>& scratch) const;
};
// Colours weighted by alpha and the alpha stretched plainly, in one; the colour of a transparent
// pixel never counts.
TPlane StretchColorAndAlpha(const TPaddedRows& source, int width, int height, int filter);
// Nearest-pixel stretch of the whole source over the whole target, all bytes copied.
void PlainStretch(const TBitmap& source, TBitmap& target);
// Raw pixels of a rectangle (same format on both sides), clipped to both images.
void CopyRawRect(const TBitmap& source, TBitmap& target, int sx, int sy, int w, int h, int tx, int ty);

// Colours matched to the target's format; on a 1-bit target only exact white stays white.
void PlainDraw(const TBitmap& source, TBitmap& target, int x0, int y0);

} // namespace glint::resample_detail
