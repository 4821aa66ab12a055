// Reconstruction kernels and the two-pass separable stretch that every filtered resize runs on.
#include "graphics/aresample.h"

#include "graphics/aresample_private.h"
#include "graphics/agrutil.h"
#include "graphics/agrutil_composite.h"
#include "platform/Arith.h"
#include "platform/TCanvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace glint {

namespace {

// Resizes images by weighted averaging. BuildContributors lists, for one axis, the source pixels
// and integer weights behind each target pixel; a stretch applies one such list along the rows and
// another down the columns, with an 8-bit image between the two. The bitmap routines check formats
// and sizes, copy pixels into TPlane buffers, run a stretch and copy the rows back; they take the
// wanted size from the target, so it must be set before the call. ResampleBitmap32 also breaks up
// one-pixel cases and pads soft-edged images. The drawing routines at the end take a width and
// height instead and put the result on a back buffer.
constexpr double Pi = 3.14159265358979323846;

double TriangleKernel(double x) {
    x = std::fabs(x);
    return x < 1 ? 1 - x : 0;
}
// Falls from 1 to 0 with a flat slope at both ends, passing 0.5 at x = 0.5. It has no negative
// part, so it cannot overshoot.
double HermiteKernel(double x) {
    x = std::fabs(x);
    return x < 1 ? (2 * x - 3) * x * x + 1 : 0;
}
// The two pieces meet at x = 0.5, where both give 0.5. Changing one piece alone would put a step
// in the weights.
double BellKernel(double x) {
    x = std::fabs(x);
    if (x < 0.5) return 0.75 - x * x;
    if (x < 1.5) return 0.5 * (x - 1.5) * (x - 1.5);
    return 0;
}
// Gives 2/3 at the centre and 1/6 at distance 1, so neighbours count even when a sample falls
// exactly on a pixel, and the picture is softened.
double BSplineKernel(double x) {
    x = std::fabs(x);
    if (x < 1) return x * x * x / 2 - x * x + 2.0 / 3.0;
    if (x < 2) return (2 - x) * (2 - x) * (2 - x) / 6;
    return 0;
}
double Sinc(double t) {
    // The limit at 0; the division below would be 0/0 and give NaN.
    if (t == 0) return 1;
    t *= Pi;
    return std::sin(t) / t;
}
double Lanczos3Kernel(double x) {
    x = std::fabs(x);
    if (x < 3) return Sinc(x) * Sinc(x / 3);
    return 0;
}
// The cubic with B = C = 1/3: 8/9 at the centre, 1/18 at distance 1 and slightly negative further
// out, so sums made with it can leave 0..255.
double MitchellKernel(double x) {
    x = std::fabs(x);
    const double x2 = x * x;
    if (x < 1) return (7 * x * x2 - 12 * x2 + 16.0 / 3.0) / 6;
    if (x < 2) return (-7.0 / 3.0 * x * x2 + 12 * x2 - 20 * x + 32.0 / 3.0) / 6;
    return 0;
}
// Open at one end and closed at the other, so that a point halfway between two pixels takes one of
// them: centre 2.5 takes pixel 2 (distance 0.5) and not pixel 3 (distance -0.5).
double NearestKernel(double x) { return x > -0.5 && x <= 0.5 ? 1 : 0; }
double LinearKernel(double x) {
    if (x >= -1 && x < 0) return 1 + x;
    if (x >= 0 && x < 1) return 1 - x;
    return 0;
}

} // namespace

// Indexed by filter number minus 1, so the order is part of the interface: 6, the default in
// ResampleFilter, is the Mitchell kernel. The second value is the support, the distance beyond
// which the kernel gives 0; one set too small would cut off weights, one too large just costs
// time.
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

// Lists the contributors for n source and m target pixels, both at least 1. Those of target i lie
// at Start[i] up to but not including Start[i + 1] in Pixel and Weight, and Sum[i] is their total
// weight. A filter number outside 1..8 is clamped to the nearest entry.
TContributors BuildContributors(int n, int m, int filter) {
    const TResampleFilterEntry& f = ResampleFilters[size_t(std::clamp(filter, 1, 8) - 1)];
    // End pixels map onto end pixels: with n = 4 and m = 7 the scale is 6 / 3 = 2, so target 6
    // centres on source 3. With a single pixel on either side that formula would divide by zero or
    // give scale 0, so the plain ratio is used.
    const double scale = (n == 1 || m == 1) ? double(m) / n : double(m - 1) / (n - 1);
    TContributors c;
    c.Start.reserve(size_t(m) + 1);
    c.Start.push_back(0);
    const bool minify = scale < 1;
    // When shrinking, the kernel is widened to cover the skipped pixels and its weights are scaled
    // down to match. For n = 9, m = 5 the scale is 0.5: the triangle reaches 2 pixels each way and
    // gives 64, 128, 64, which again add up to 256.
    const double width = minify ? f.Support / scale : f.Support;
    for (int i = 0; i < m; ++i) {
        const double center = i / scale;
        const int lo = int(std::floor(center - width)), hi = int(std::ceil(center + width));
        int sum = 0;
        for (int j = lo; j <= hi; ++j) {
            const int w = minify ? Round(f.Kernel((center - j) * scale) * 256 * scale) : Round(f.Kernel(center - j) * 256);
            // Leaving out zero weights shortens the inner loops of the stretches without changing
            // a sum.
            if (w == 0) continue;
            // Positions outside the source are mirrored back in. On the left, -1 reads pixel 1; on
            // the right, with n = 4, position 4 reads pixel 3 and 5 reads pixel 2.
            int k = j < 0 ? -j : (j >= n ? 2 * n - j - 1 : j);
            // In a source narrower than the kernel the mirrored position can fall outside again:
            // with n = 1, position -2 becomes 2 and is clamped to 0.
            k = std::clamp(k, 0, n - 1);
            c.Pixel.push_back(k);
            c.Weight.push_back(w);
            sum += w;
        }
        // Rounded weights need not add up to 256, so the real total is kept as the divisor; an
        // even area then keeps its value.
        c.Sum.push_back(sum);
        c.Start.push_back(int(c.Pixel.size()));
    }
    return c;
}

// A channel from its weighted sum. A zero weight sum has nothing to divide by: the sum is taken
// as a fraction of 256, and a negative one must give 0, not wrap round to white.
uint8_t ResampleChannel(int64_t sum, int64_t weights) {
    int64_t v = weights != 0 ? sum / weights : (sum >> 8);
    // Negative weights can push a result past the range: weights 276 on 255 and -20 on 0 give
    // 70380 / 256 = 274, which must become 255 and not wrap to 18.
    return uint8_t(std::clamp<int64_t>(v, 0, 255));
}

// Splitting the work by axis makes the cost per pixel the sum of the two list lengths, not their
// product. The source may have at most 4 channels, the size of the horizontal accumulator, and
// both sizes must be at least 1 for BuildContributors.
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
        // One sum serves the whole row, so the test is made once and the usual case divides in 32
        // bits. Zero and negative sums need the handling in ResampleChannel.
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
                    // A clear pixel gets weight 0, so whatever colour it stores cannot bleed into
                    // its neighbours.
                    const int32_t w = con.Weight[k] * p[3] / 255;
                    sum += w;
                    acc[0] += w * p[0];
                    acc[1] += w * p[1];
                    acc[2] += w * p[2];
                    // Alpha weighted by itself leans toward opaque: 255 and 0 at equal weights
                    // give 255, not 127. StretchAlphaFiltered can overwrite it with the plain
                    // average.
                    acc[3] += w * p[3];
                }
                for (int ch = 0; ch < 4; ++ch) out[size_t(x) * 4 + ch] = ResampleChannel(acc[ch], sum);
            }
        }
    }
    TPlane dst{tw, th, 4, std::vector<uint8_t>(size_t(tw) * th * 4)};
    const TContributors con = BuildContributors(sh, th, filter);
    std::vector<int32_t> acc(size_t(tw) * 4);
    // The weights depend on the alpha of the sample read, so each column needs its own sum;
    // con.Sum does not fit here.
    std::vector<int32_t> sums(static_cast<size_t>(tw));
    for (int y = 0; y < th; ++y) {
        std::fill(acc.begin(), acc.end(), 0);
        std::fill(sums.begin(), sums.end(), 0);
        for (int k = con.Start[y]; k < con.Start[y + 1]; ++k) {
            const uint8_t* in = work.Row(con.Pixel[k]);
            const int32_t w0 = con.Weight[k];
            for (int x = 0; x < tw; ++x) {
                const uint8_t* p = in + size_t(x) * 4;
                // Uses the alpha from the horizontal pass, so a column that came out clear there
                // adds no colour here either.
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
using TLanes = int32_t __attribute__((vector_size(16)));

TPlane StretchColorAndAlpha(const TPlane& src, int tw, int th, int filter) {
    const int sw = src.Width, sh = src.Height;
    // Work samples: B, G, R and the alpha-weighted alpha (the vertical weights), plain alpha.
    constexpr int WC = 5;
    std::vector<uint8_t> work(size_t(tw) * sh * WC);
    {
        const TContributors con = BuildContributors(sw, tw, filter);
        // The second argument is the number of contributor steps in the pass. A band writes just
        // its own rows and shares the source and the lists read-only, so the bands do not depend
        // on one another's order.
        ForRowBands(sh, int64_t(sh) * int64_t(con.Pixel.size()), [&](int firstRow, int endRow) {
            for (int y = firstRow; y < endRow; ++y) {
                const uint8_t* in = src.Row(y);
                uint8_t* out = work.data() + size_t(y) * tw * WC;
                for (int x = 0; x < tw; ++x) {
                    // B, G, R, A side by side: one multiply-add per contributor for all four.
                    TLanes acc = {0, 0, 0, 0};
                    int32_t sum = 0, plain = 0;
                    const int* pix = con.Pixel.data();
                    const int32_t* wt = con.Weight.data();
                    for (int k = con.Start[x]; k < con.Start[x + 1]; ++k) {
                        const uint8_t* p = in + size_t(pix[k]) * 4;
                        const int32_t alpha = p[3];
                        if (alpha == 0) continue; // adds nothing to any sum
                        const int32_t w0 = wt[k];
                        const int32_t w = w0 * alpha / 255;
                        // Kept undivided, so that faint alpha is not lost: at weight 128 and alpha
                        // 1, w is 128 / 255 = 0, while this still adds 128.
                        plain += w0 * alpha;
                        sum += w;
                        acc += w * TLanes{p[0], p[1], p[2], alpha};
                    }
                    uint8_t* q = out + size_t(x) * WC;
                    q[0] = Channel32(acc[0], sum);
                    q[1] = Channel32(acc[1], sum);
                    q[2] = Channel32(acc[2], sum);
                    q[3] = Channel32(acc[3], sum);
                    // Divided by the full weight sum, which includes the clear pixels skipped
                    // above. For alphas 255 and 0 at equal weights this gives 127, where q[3]
                    // gives 255.
                    q[4] = Channel32(plain, con.Sum[x]);
                }
            }
        });
    }
    TPlane dst{tw, th, 4, std::vector<uint8_t>(size_t(tw) * th * 4)};
    const TContributors con = BuildContributors(sh, th, filter);
    ForRowBands(th, int64_t(tw) * int64_t(con.Pixel.size()), [&](int firstRow, int endRow) {
        // Per target column: B, G, R and the weight sum side by side, and the plain alpha sum.
        std::vector<TLanes> acc(static_cast<size_t>(tw));
        // Local to the band and cleared for each row, so bands share no accumulators.
        std::vector<int32_t> plain(static_cast<size_t>(tw));
        for (int y = firstRow; y < endRow; ++y) {
            std::fill(acc.begin(), acc.end(), TLanes{0, 0, 0, 0});
            std::fill(plain.begin(), plain.end(), 0);
            for (int k = con.Start[y]; k < con.Start[y + 1]; ++k) {
                const uint8_t* in = work.data() + size_t(con.Pixel[k]) * tw * WC;
                const int32_t w0 = con.Weight[k];
                for (int x = 0; x < tw; ++x, in += WC) {
                    // Both must be 0 before a sample can be skipped: faint alpha may have rounded
                    // to 0 in the weighted value and still be present in the plain one.
                    if ((in[3] | in[4]) == 0) continue;
                    const int32_t w = w0 * in[3] / 255;
                    // The constant 1 in the last lane makes that lane add up the weights
                    // themselves, which later divide the three colours.
                    acc[size_t(x)] += w * TLanes{in[0], in[1], in[2], 1};
                    plain[size_t(x)] += w0 * in[4];
                }
            }
            uint8_t* out = dst.Row(y);
            const int32_t plainSum = con.Sum[y];
            for (int x = 0; x < tw; ++x, out += 4) {
                const TLanes& a = acc[size_t(x)];
                out[0] = Channel32(a[0], a[3]);
                out[1] = Channel32(a[1], a[3]);
                out[2] = Channel32(a[2], a[3]);
                // The plain alpha has the same divisor across the row, while the colours use the
                // sum of their own column.
                out[3] = Channel32(plain[size_t(x)], plainSum);
            }
        }
    });
    return dst;
}

// The canvas does the scaling, without the kernels above. The target keeps its pixels if either
// bitmap is empty.
void PlainStretch(const TBitmap& source, TBitmap& target) {
    if (source.Empty() || target.Empty()) return;
    target.Canvas().StretchDraw(TRect{0, 0, target.Width(), target.Height()}, source);
}

// Copies pixels byte for byte, alpha included, with no blending or conversion. The pixel size is
// taken from the source, so both bitmaps must have the same format. Pixels that fall outside
// either bitmap are skipped, so the rectangle may overhang.
void CopyRawRect(const TBitmap& source, TBitmap& target, int sx, int sy, int w, int h, int tx, int ty) {
    const int bpp = source.BitsPerPixel() / 8;
    for (int y = 0; y < h; ++y) {
        const int yy = ty + y, ys = sy + y;
        if (yy < 0 || yy >= target.Height() || ys < 0 || ys >= source.Height()) continue;
        const uint8_t* in = source.ScanLine(ys);
        uint8_t* out = target.ScanLine(yy);
        for (int x = 0; x < w; ++x) {
            const int xx = tx + x, xs = sx + x;
            if (xx < 0 || xx >= target.Width() || xs < 0 || xs >= source.Width()) continue;
            std::memcpy(out + size_t(xx) * bpp, in + size_t(xs) * bpp, size_t(bpp));
        }
    }
}

} // namespace resample_detail

using namespace resample_detail;

namespace {

// Takes the given number of channels from each pixel, starting at byte offset. The two together
// must fit in a pixel; where channels equals the pixel size, whole rows are copied and offset has
// to be 0.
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
    // An alpha image that is smaller than the colour image or not 24-bit is ignored and the
    // colours count as opaque. A larger one is accepted and read from its top left corner.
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

// Steps shared by the filtered 32-bit resizes: colour image and alpha plane made from the source,
// colours weighted by alpha, the alpha itself stretched plainly.
void ResampleColorAndAlpha(const TBitmap& source, TBitmap& target, int filter, bool alwaysClearWhite) {
    const int w = source.Width(), h = source.Height();
    TPlane rgba{w, h, 4, std::vector<uint8_t>(size_t(w) * h * 4)};
    bool inverted = false;
    for (int y = 0; y < h; ++y) {
        const uint8_t* in = source.ScanLine(y);
        uint8_t* out = rgba.Row(y);
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = in + size_t(x) * 4;
            uint8_t* q = out + size_t(x) * 4;
            if (p[3] == 0) {
                // A single clear white pixel in the source is enough to keep clear white in the
                // result, unless alwaysClearWhite is set.
                if (p[0] == 255 && p[1] == 255 && p[2] == 255) inverted = true;
                // The colour of a clear pixel has no weight in the stretch, so dropping it does
                // not change the averages.
                q[0] = q[1] = q[2] = 0;
            } else {
                q[0] = p[0];
                q[1] = p[1];
                q[2] = p[2];
            }
            q[3] = p[3];
        }
    }
    const int tw = target.Width(), th = target.Height();
    if (target.PixelFormat() != pf32bit) target.SetPixelFormat(pf32bit);
    const TPlane out = StretchColorAndAlpha(rgba, tw, th, filter);
    for (int y = 0; y < th; ++y) std::memcpy(target.ScanLine(y), out.Row(y), size_t(tw) * 4);
    if (alwaysClearWhite || !inverted) ClearTransparentWhite(target);
}

// The 32-bit routines read four bytes a pixel: any other source is taken as an opaque 32-bit copy.
const TBitmap& As32(const TBitmap& source, TBitmap& copy) {
    // The result refers either to the source itself or to copy, so the caller must keep copy alive
    // while using it. An empty source comes back in whatever format it has, and the callers test
    // the sizes themselves.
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
    // Going through an empty size drops the old pixels, which a direct resize might carry over.
    bitmap.SetSize(0, 0);
    bitmap.SetSize(w, h);
}

} // namespace

void StretchBitmap24Filtered(const TBitmap& source, TBitmap& target, int filter) {
    const int sw = source.Width(), sh = source.Height(), tw = target.Width(), th = target.Height();
    if (source.PixelFormat() != pf24bit || sw == 0 || sh == 0 || tw == 0 || th == 0) return;
    if (target.PixelFormat() != pf24bit) target.SetPixelFormat(pf24bit);
    // A single source pixel has nothing to average, and filter 0 asks for the unfiltered stretch;
    // it must not reach BuildContributors, which would clamp it to 1.
    if ((sw <= 1 && sh <= 1) || filter == 0) {
        PlainStretch(source, target);
        return;
    }
    // An equal size is copied exactly. Some kernels blur even at scale 1: the B-spline would
    // weight a pixel 171 and its two neighbours 43 each.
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
        // The colour image has no alpha to stretch, so byte 3 is filled in afterwards. The alpha
        // image is not read in this case.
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

// Writes just byte 3 of the target and leaves its colours alone, so it can follow
// StretchColorByAlphaFiltered on the same target. In the opposite order its result would be lost,
// because that routine writes all four bytes. The alpha is read from the first byte of each 24-bit
// pixel.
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
            // The match is exact: white with alpha 1 stays as it is.
            if (p[0] == 255 && p[1] == 255 && p[2] == 255 && p[3] == 0) p[0] = p[1] = p[2] = 0;
        }
    }
}

// The short way through the 32-bit resize: no splitting of one-pixel sizes and no padding of soft
// edges. Clear white is turned to clear black even if the source had some, except where the plain
// stretch or the equal-size copy returns first. The target becomes 32-bit before the size check,
// so this happens for empty sizes too.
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
    // Tested first, so an equal size is a plain copy whatever the filter, and the recursive calls
    // below can rely on at least one side still differing.
    if (sw == tw && sh == th) {
        target.Assign(source);
        return;
    }
    if (sw == 0 || sh == 0) {
        // An empty source still gives a target of the requested size, without leftovers from its
        // earlier contents.
        MakeBlank32(target, tw, th);
        return;
    }
    if (tw == 0 || th == 0) return;
    if (target.PixelFormat() != pf32bit) target.SetPixelFormat(pf32bit);
    // One column in and out is doubled, so that the recursive call works on two equal columns: 1x8
    // to 1x4 runs as 2x8 to 2x4. The target is widened for that call, and its first column is the
    // result.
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
    // The same for a single row: it is doubled, resized at height 2 and cut back to one row.
    if (sh == 1 && th == 1) {
        TBitmap tall(sw, 2, pf32bit);
        std::memcpy(tall.ScanLine(0), source.ScanLine(0), size_t(sw) * 4);
        std::memcpy(tall.ScanLine(1), source.ScanLine(0), size_t(sw) * 4);
        target.SetHeight(2);
        ResampleBitmap32(tall, target, filter);
        target.SetHeight(1);
        return;
    }
    // Narrowing to one column is done in two steps, height first. From 8x8 to 1x4 the first call
    // filters to 8x4; the second finds equal heights and ends in the plain stretch, so the width
    // is not filtered.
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
    // The mirror case, width first: 8x8 to 4x1 goes through 4x8, and the height is then reduced by
    // the plain stretch.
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
    // Padding is for edges that are partly transparent. If all four values are 0 the border is
    // clear already and a margin adds nothing; a value above 230 on one side counts as a solid
    // edge, which a clear margin would fade.
    if (tw >= 4 && th >= 4 && MeanBorderAlpha(source, l, t, r, b) && (l | t | r | b) != 0 && l <= 230 &&
        t <= 230 && r <= 230 && b <= 230) {
        // A soft edge would be pulled toward the mirrored inside; a transparent margin keeps it soft.
        TBitmap padded(sw + 60, sh + 60, pf32bit);
        CopyRawRect(source, padded, 0, 0, sw, sh, 30, 30);
        // The margin of 30 source pixels scaled to the target. From 48 to 16 wide it is 16 * 30 /
        // 48 = 10, so 108 padded pixels become 36 and the scale stays 1/3.
        const int mx = Round(tw * 30.0 / sw), my = Round(th * 30.0 / sh);
        TBitmap work(tw + 2 * mx, th + 2 * my, pf32bit);
        ResampleColorAndAlpha(padded, work, filter, false);
        // Cuts the scaled margin off again, leaving the requested size.
        CopyRawRect(work, target, mx, my, tw, th, 0, 0);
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
    // The blending is done on a 24-bit copy of the area, which is then drawn back, so it does not
    // depend on the buffer's own format.
    TBitmap under(w, h, pf24bit);
    under.Canvas().CopyRect(TRect{0, 0, w, h}, dc, TRect{x, y, x + w, y + h});
    DrawBitmap32Over(image, under);
    dc.Canvas().Draw(x, y, under);
}

// The image must be 24-bit when its size differs: StretchBitmap24Filtered returns without writing
// for other formats, and the untouched bitmap would be drawn.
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
    // Without a background the image is stretched plainly and the filter argument is not used; the
    // alpha is then blended with what the buffer holds.
    if (background == ColorNone) {
        TBitmap stretched(width, height, pf32bit);
        PlainStretch(image, stretched);
        BlendOverBuffer(stretched, dc, x, y);
        return;
    }
    TBitmap flat;
    // Flattened before resizing, so the filter works on opaque colours and needs no alpha
    // weighting.
    FlattenOnColor(image, flat, background);
    PutOnBuffer(flat, dc, x, y, width, height, filter);
}

// Unlike DrawBitmap32ToDCFiltered it also takes 24-bit images, for which the background has no
// effect, and it applies the filter when there is no background. Formats other than 24-bit and
// 32-bit draw nothing.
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
        // Resized with its alpha first and blended afterwards, so that softened edges mix with the
        // buffer's own pixels.
        ResampleBitmap32Direct(image, sized, filter);
        BlendOverBuffer(sized, dc, x, y);
        return;
    }
    TBitmap flat;
    FlattenOnColor(image, flat, background);
    PutOnBuffer(flat, dc, x, y, width, height, filter);
}

} // namespace glint
