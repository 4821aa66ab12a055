/*
 * Sharpens, smooths and changes the contrast and brightness of bitmaps in place. The pixel work is
 * written for 24-bit images only; the public functions choose by pixel format how to bring other
 * bitmaps to it. 32-bit images are split into a colour and an alpha image and joined again, and
 * other formats go through a 24-bit copy that is written back.
 */
#include "graphics/imageenprocext.h"
#include "graphics/bitmapops.h"
#include "graphics/bitmapops_effects.h"
#include "graphics/bitmapops_masks.h"
#include "graphics/bitmapops_replace.h"
#include "graphics/resampling.h"
#include "platform/arith.h"
#include "platform/colormatch.h"
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace glint {

namespace {

int Channel(const TBitmap& b, int x, int y, int c) { return b.ScanLine(y)[3 * x + c]; }

// Neighbours are read from an untouched clone, because the rows above and the pixels to the left
// have already been overwritten in the bitmap. With v = 100, a neighbour mean of 90 and amount 5,
// the result is 100 + 10 x 0.5 = 105.
void Sharpen24(TBitmap& bitmap, int amount, int neighbourhood) {
    const int w = bitmap.Width(), h = bitmap.Height();
    if (w == 0 || h == 0) return;
    const auto source = bitmap.Clone();
    static constexpr std::array<std::pair<int, int>, 8> around = {
        {{0, -1}, {-1, 0}, {1, 0}, {0, 1}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}}};
    // The table lists the four direct neighbours first, so cutting it at 4 leaves out the
    // diagonals.
    const int used = neighbourhood >= 8 ? 8 : 4;
    for (int y = 0; y < h; ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                int sum = 0, n = 0;
                for (int i = 0; i < used; ++i) {
                    const int nx = x + around[size_t(i)].first, ny = y + around[size_t(i)].second;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                    sum += Channel(*source, nx, ny, c);
                    ++n;
                }
                // Only a pixel without neighbours inside the image, as in a 1 x 1 bitmap, gets
                // here with n = 0; it keeps its value.
                if (n == 0) continue;
                const int v = Channel(*source, x, y, c);
                const double mean = double(sum) / n;
                row[3 * x + c] = uint8_t(std::clamp(Trunc(v + (v - mean) * amount / 10.0), 0, 255));
            }
    }
}

// Maps each channel v to round((v - mean) x k + mean) with the image's mean of that channel.
void Contrast24(TBitmap& bitmap, int contrast) {
    const int w = bitmap.Width(), h = bitmap.Height();
    if (w == 0 || h == 0) return;
    std::array<double, 3> mean{};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) mean[size_t(c)] += Channel(bitmap, x, y, c);
    for (double& m : mean) m /= double(w) * h;
    // Positive contrast grows linearly (10 gives k = 2), negative by square root (-25 gives 0.5,
    // -100 gives 0). Below -100 k would turn negative and invert the image.
    const double k = contrast >= 0 ? contrast / 10.0 + 1 : 1 - std::sqrt(double(-contrast)) / 10;
    // The result depends only on channel and value, so 768 entries worked out once replace the
    // arithmetic per pixel.
    std::array<std::array<uint8_t, 256>, 3> map{};
    for (int c = 0; c < 3; ++c)
        for (int v = 0; v < 256; ++v)
            map[size_t(c)][size_t(v)] = uint8_t(std::clamp(Round((v - mean[size_t(c)]) * k + mean[size_t(c)]), 0, 255));
    for (int y = 0; y < h; ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < 3 * w; ++x) row[x] = map[size_t(x % 3)][row[x]];
    }
}

// Runs a 24-bit operation on a 32-bit image's colour, and on its alpha when asked: returns false
// (nothing done) when the image has no alpha anywhere.
template <typename Op>
bool Process32(TBitmap& bitmap, bool alphaToo, Op op) {
    TBitmap colour;
    TBitmap alpha(bitmap.Width(), bitmap.Height(), pf24bit);
    bool anyAlpha = false, notOpaque = false;
    SplitColorAndAlpha(bitmap, colour, alpha, anyAlpha, notOpaque);
    if (!anyAlpha) return false;
    op(colour);
    // A fully opaque image needs no alpha processing, so op runs on the colour alone.
    if (!notOpaque) {
        JoinColorAndAlpha(bitmap, colour, nullptr);
        return true;
    }
    if (alphaToo) op(alpha);
    JoinColorAndAlpha(bitmap, colour, &alpha);
    return true;
}

// A 24-bit operation on any other format, through a 24-bit copy drawn back onto the bitmap.
template <typename Op>
void ProcessCopy(TBitmap& bitmap, Op op) {
    if (bitmap.Empty()) return;
    auto copy = CopyAsBitmap24(bitmap);
    op(*copy);
    // Made from the target bitmap, whose format the rows are converted back to; the copy only
    // supplies the pixels.
    TColorWriter writer(bitmap);
    std::vector<uint32_t> row(size_t(copy->Width()));
    for (int y = 0; y < copy->Height(); ++y) {
        ReadRowBGRA(*copy, y, row.data());
        WriteRowBGRA(bitmap, y, row.data(), writer);
    }
}

} // namespace

void SharpenBitmap(TBitmap& bitmap, int amount, int neighbourhood) {
    auto op = [&](TBitmap& b) { Sharpen24(b, amount, neighbourhood); };
    switch (bitmap.PixelFormat()) {
    case pf24bit: op(bitmap); break;
    case pf32bit: Process32(bitmap, true, op); break;
    default: ProcessCopy(bitmap, op); break;
    }
}

void SmoothSharpenBitmap(TBitmap& bitmap, TBitmap* mask, int smoothCount, int sharpness, int threshold) {
    if (sharpness > 0) {
        SharpenBitmap(bitmap, sharpness, 4);
        return;
    }
    // Returns before the mask is remade, so with no smoothing to do both bitmap and mask stay as
    // they were.
    if (smoothCount <= 0) return;
    for (int i = 0; i < smoothCount; ++i) SmoothBitmap(bitmap, mask);
    if (mask && bitmap.PixelFormat() == pf32bit) MakeMaskFromAlpha(bitmap, *mask, threshold);
}

void ContrastBrightnessBitmap(TBitmap& bitmap, TBitmap* mask, int brightness, int contrast) {
    if (contrast != 0) {
        auto op = [&](TBitmap& b) { Contrast24(b, contrast); };
        switch (bitmap.PixelFormat()) {
        case pf32bit: {
            // Colour only; pixels of alpha 0 are then cleared whole.
            TBitmap colour;
            // Unlike Process32, this goes on when no pixel has alpha, and the alpha image is
            // joined back unchanged.
            TBitmap alpha(bitmap.Width(), bitmap.Height(), pf24bit);
            bool anyAlpha = false, notOpaque = false;
            SplitColorAndAlpha(bitmap, colour, alpha, anyAlpha, notOpaque);
            op(colour);
            JoinColorAndAlpha(bitmap, colour, &alpha);
            ZeroTransparentPixels32(bitmap);
            break;
        }
        case pf24bit: op(bitmap); break;
        case pf8bit: {
            if (bitmap.Empty()) break;
            auto copy = CopyAsBitmap24(bitmap);
            op(*copy);
            // The new colours need not be in the old palette, so the copy is reduced to 256
            // colours again.
            ReduceTo256Colors(*copy, bitmap, true, 1, false);
            break;
        }
        default: ProcessCopy(bitmap, op); break;
        }
    }
    // Percent to channel steps: 20 becomes 51, -100 becomes -255. It follows contrast, whose means
    // are thus taken from the unbrightened image.
    if (brightness != 0) BrightenBitmap(bitmap, Round(brightness * 255 / 100.0));
    // Last, so that brightness cannot lift the pixels the mask has blackened.
    if (mask && bitmap.PixelFormat() != pf32bit) ApplyMaskToImage(bitmap, *mask, false);
}

} // namespace glint
