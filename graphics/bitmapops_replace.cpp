/*
 * Recolours, outlines, smooths, compares and copies bitmaps pixel by pixel. Colour replacement and
 * swapping pass through ReplaceOrSwap, which picks a method by pixel format: comparing stored
 * values, comparing 32-bit pixels with their alpha, or comparing colours read a row at a time.
 * Work that looks at neighbouring pixels reads from an untouched copy, so results do not depend on
 * scan order. Functions meant for one format return without changes when given another.
 */
#include "graphics/bitmapops_replace.h"
#include "graphics/bitmapops.h"
#include "graphics/bitmapops_maskio.h"
#include "graphics/bitmapops_masks.h"
#include "platform/paintcanvas.h"
#include <algorithm>
#include <cstring>
#include <vector>

namespace glint {

// The order of arguments matters. An opaque v matches any pixel of its colour that is not fully
// transparent, so p 0x80FF0000 matches v 0xFFFF0000 but not the other way round. A v of 0 matches
// every fully transparent pixel, whatever colour it carries.
bool PixelMatches32(uint32_t p, uint32_t v) {
    if (p == v) return true;
    if ((p >> 24) != 0 && (v >> 24) == 255 && (p & 0xFFFFFF) == (v & 0xFFFFFF)) return true;
    return (p >> 24) == 0 && v == 0;
}

// Gives the value a pixel of this bitmap would hold after writing the colour, so it can be
// compared with raw pixels.
uint32_t StoredValueOf(const TBitmap& bitmap, TColor color) {
    TColorWriter writer(bitmap, TMonoRule::Nearest);
    return writer.StoredFromColor(color);
}

namespace {

// Replaces stored value a by b (and b by a when swapping) over the whole image.
void ReplaceStored(TBitmap& bitmap, uint32_t a, uint32_t b, bool swap) {
    const TPixelFormat f = bitmap.PixelFormat();
    for (int y = 0; y < bitmap.Height(); ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x) {
            const uint32_t v = GetStored(row, x, f);
            // The else keeps a swap to one change per pixel; a pixel just turned into b must not
            // be turned back.
            if (v == a) PutStored(row, x, f, b);
            else if (swap && v == b) PutStored(row, x, f, a);
        }
    }
}

// Formats without a stored-value shortcut: compared as colours, written by the format's rules.
void ReplaceByColor(TBitmap& bitmap, uint32_t a, uint32_t b, bool swap, TMonoRule rule) {
    const TPixelFormat f = bitmap.PixelFormat();
    TColorWriter writer(bitmap, rule);
    // Both replacement values are worked out once, while the comparison below uses the real
    // colours, so two colours that share a stored value are still told apart by what the row
    // reader returns.
    const uint32_t sa = writer.StoredFromBGR(a), sb = writer.StoredFromBGR(b);
    std::vector<uint32_t> row(size_t(bitmap.Width()));
    for (int y = 0; y < bitmap.Height(); ++y) {
        ReadRowBGRA(bitmap, y, row.data());
        uint8_t* out = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x) {
            const uint32_t c = row[size_t(x)] & 0xFFFFFF;
            if (c == a) PutStored(out, x, f, sb);
            else if (swap && c == b) PutStored(out, x, f, sa);
        }
    }
}

void ReplaceOrSwap(TBitmap& bitmap, TColor first, TColor second, bool swap) {
    if (bitmap.Empty()) return;
    const TColor c1 = ColorToRGB(first) & 0xFFFFFF, c2 = ColorToRGB(second) & 0xFFFFFF;
    // In the 15- and 16-bit formats, colours that share a stored value are replaced together,
    // since finer differences are not in the pixels. The 24-bit and 32-bit cases need just the
    // channel order turned round.
    switch (bitmap.PixelFormat()) {
    case pf4bit:
    case pf8bit:
    case pf15bit:
    case pf16bit: ReplaceStored(bitmap, StoredValueOf(bitmap, c1), StoredValueOf(bitmap, c2), swap); break;
    case pf24bit: ReplaceStored(bitmap, SwapRB(c1), SwapRB(c2), swap); break;
    case pf32bit:
        // The opaque alpha makes PixelMatches32 compare by colour for pixels that are at least
        // partly visible. Fully transparent pixels are left alone.
        if (swap) SwapColors32(bitmap, SwapRB(c1) | 0xFF000000u, SwapRB(c2) | 0xFF000000u);
        else ReplaceColor32(bitmap, SwapRB(c1) | 0xFF000000u, SwapRB(c2) | 0xFF000000u, true);
        break;
    default:
        // 1-bit and device images: replacing paints like a brush, swapping like a copy.
        ReplaceByColor(bitmap, SwapRB(c1), SwapRB(c2), swap, swap ? TMonoRule::Nearest : TMonoRule::ExactOnly);
        break;
    }
}

} // namespace

void ReplaceColor(TBitmap& bitmap, TColor oldColor, TColor newColor) { ReplaceOrSwap(bitmap, oldColor, newColor, false); }

void SwapColors(TBitmap& bitmap, TColor a, TColor b) { ReplaceOrSwap(bitmap, a, b, true); }

void ReplaceColor32(TBitmap& bitmap, uint32_t oldValue, uint32_t newValue, bool keepAlpha) {
    if (!Is32(bitmap)) return;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x) {
            const uint32_t p = Pixel32(bitmap, x, y);
            if (!PixelMatches32(p, oldValue)) continue;
            uint32_t v = newValue;
            // A visible pixel keeps its own alpha when the new value is opaque: replacing red by
            // blue turns 0x80FF0000 into 0x800000FF. If the old value or the pixel is fully
            // transparent, the new value is written whole.
            if (keepAlpha && (p >> 24) > 0 && (oldValue >> 24) > 0 && (newValue >> 24) == 255)
                v = (newValue & 0xFFFFFF) | (p & 0xFF000000u);
            SetPixel32Raw(bitmap, x, y, v);
        }
}

void SwapColors32(TBitmap& bitmap, uint32_t a, uint32_t b) {
    if (!Is32(bitmap)) return;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x) {
            const uint32_t p = Pixel32(bitmap, x, y);
            // Values are written with their own alpha. A pixel that matches both a and b counts as
            // a, and each pixel is written at most once.
            if (PixelMatches32(p, a)) SetPixel32Raw(bitmap, x, y, b);
            else if (PixelMatches32(p, b)) SetPixel32Raw(bitmap, x, y, a);
        }
}

namespace {

// The four edge neighbours must come first: StrokeOutline takes the first 4 or all 8, and
// SmoothBytes takes the first 4.
constexpr int kNeighbours[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};

} // namespace

// Draws a one-pixel line just outside the shape. Below 32 bits the mask defines the shape, so it
// is required and must match in size, and the alpha in color plays no part. In a 32-bit image
// alpha defines the shape and the mask is optional output.
void StrokeOutline(TBitmap& image, TBitmap* mask, uint32_t color, bool eightNeighbours, int threshold) {
    const int n = eightNeighbours ? 8 : 4;
    const int w = image.Width(), h = image.Height();
    if (!Is32(image)) {
        if (!mask || !SameSize(image, *mask) || image.Empty()) return;
        // Neighbour tests read a copy of the mask, so the stroke is one pixel wide.
        auto copy = NewMonoBitmap();
        copy->SetSize(w, h);
        copy->Canvas().Draw(0, 0, *mask);
        TMaskWriter mw(*mask);
        TColorWriter writer(image, TMonoRule::Nearest);
        const uint32_t stored = writer.StoredFromColor(color & 0xFFFFFF);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (!MaskWhite(*copy, x, y)) continue;
                bool touches = false;
                for (int k = 0; k < n && !touches; ++k) {
                    const int nx = x + kNeighbours[k][0], ny = y + kNeighbours[k][1];
                    // Neighbours beyond the image edge count as outside the shape, so the border
                    // itself draws no line.
                    touches = nx >= 0 && ny >= 0 && nx < w && ny < h && MaskBlack(*copy, nx, ny);
                }
                if (!touches) continue;
                PutStored(image.ScanLine(y), x, image.PixelFormat(), stored);
                // The stroked pixel leaves the white part of the mask, otherwise it would still be
                // masked out.
                mw.Set(x, y, false);
            }
        return;
    }
    const uint32_t ca = color >> 24;
    // A fully transparent stroke ends here, before the mask is rebuilt.
    if (ca == 0) return;
    const uint32_t strokeBGR = SwapRB(color & 0xFFFFFF);
    // Neighbour alpha is read from this clone; reading the image itself would let fresh stroke
    // pixels start further ones along the scan.
    auto copy = image.Clone();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t p = Pixel32(*copy, x, y);
            // Opaque pixels belong to the shape and are kept; partly transparent ones on a soft
            // edge still receive some stroke.
            if ((p >> 24) == 255) continue;
            uint32_t s = 0;
            for (int k = 0; k < n; ++k) {
                const int nx = x + kNeighbours[k][0], ny = y + kNeighbours[k][1];
                if (nx >= 0 && ny >= 0 && nx < w && ny < h) s = std::max(s, Pixel32(*copy, nx, ny) >> 24);
            }
            if (s == 0) continue;
            // The stroke is as strong as the most opaque neighbour, scaled by its own alpha:
            // neighbour 200 with stroke alpha 128 gives 25600 / 255 = 100. Soft edges therefore
            // get a soft outline.
            SetPixel32Raw(image, x, y, BlendPixelOver(p, strokeBGR | ((s * ca) / 255) << 24));
        }
    if (mask) MakeMaskFromAlpha(image, *mask, threshold);
}

namespace {

// Each channel of the first `channels` bytes: (8 x own + sum of 4-neighbours) div (8 + count).
void SmoothBytes(TBitmap& image, int bytesPerPixel, int channels, const TBitmap* mask) {
    const int w = image.Width(), h = image.Height();
    if (w == 0 || h == 0) return;
    TBitmap out;
    out.Assign(image);
    for (int y = 0; y < h; ++y) {
        uint8_t* orow = out.ScanLine(y);
        for (int x = 0; x < w; ++x) {
            // Masked pixels keep their value from the assigned copy, yet they still count as
            // neighbours of unmasked ones.
            if (mask && MaskWhite(*mask, x, y)) continue;
            int count = 0;
            int sum[4] = {0, 0, 0, 0};
            const uint8_t* own = image.ScanLine(y) + bytesPerPixel * x;
            for (int c = 0; c < channels; ++c) sum[c] = 8 * own[c];
            for (int k = 0; k < 4; ++k) {
                const int nx = x + kNeighbours[k][0], ny = y + kNeighbours[k][1];
                if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                const uint8_t* p = image.ScanLine(ny) + bytesPerPixel * nx;
                for (int c = 0; c < channels; ++c) sum[c] += p[c];
                ++count;
            }
            // Dividing by the neighbours really present keeps borders from darkening. A value of
            // 100 among four 40s becomes 960 / 12 = 80, and in a corner with two of them 880 / 10
            // = 88. The weighted mean cannot exceed 255, so the cast loses nothing.
            for (int c = 0; c < channels; ++c) orow[bytesPerPixel * x + c] = uint8_t(sum[c] / (8 + count));
        }
    }
    image.Swap(out);
}

} // namespace

// Alpha is smoothed as a fourth channel, independently of the colours.
void Smooth32(TBitmap& image) {
    if (Is32(image)) SmoothBytes(image, 4, 4, nullptr);
}

void Smooth24(TBitmap& image, const TBitmap* mask) {
    if (image.PixelFormat() != pf24bit) return;
    if (mask && !SameSize(*mask, image)) return;
    SmoothBytes(image, 3, 3, mask);
}

// The mask matters for 24-bit images only; a 32-bit image is smoothed throughout, and other
// formats are left unchanged.
void SmoothBitmap(TBitmap& image, const TBitmap* mask) {
    if (image.PixelFormat() == pf24bit) Smooth24(image, mask);
    else if (Is32(image)) Smooth32(image);
}

// Compares displayed colours, so bitmaps of different formats can be equal and alpha is ignored.
bool SameBitmapPixels(const TBitmap& a, const TBitmap& b) {
    if (!SameSize(a, b)) return false;
    std::vector<uint32_t> ra(size_t(a.Width())), rb(size_t(a.Width()));
    for (int y = 0; y < a.Height(); ++y) {
        ReadRowBGRA(a, y, ra.data());
        ReadRowBGRA(b, y, rb.data());
        for (int x = 0; x < a.Width(); ++x)
            if ((ra[size_t(x)] & 0xFFFFFF) != (rb[size_t(x)] & 0xFFFFFF)) return false;
    }
    return true;
}

// Stricter than SameBitmapPixels: both must be 32-bit and equal byte for byte, alpha included. The
// size test keeps memcmp away from an empty buffer.
bool SameBitmap32(const TBitmap& a, const TBitmap& b) {
    if (!Is32(a) || !Is32(b) || !SameSize(a, b)) return false;
    return a.BitsSize() == b.BitsSize() && (a.BitsSize() == 0 || std::memcmp(a.Bits(), b.Bits(), a.BitsSize()) == 0);
}

// Overwrites target pixels, alpha included, without blending. Parts outside either bitmap are
// skipped and the rest keeps its offset: with Left -2 and x 0, source column 0 lands in target
// column 2.
void CopyRect32(const TBitmap& source, TBitmap& target, const TRect& r, int x, int y) {
    if (!Is32(source) || !Is32(target)) return;
    std::unique_ptr<TBitmap> snapshot;
    const TBitmap* src = &source;
    // Copying within one bitmap reads from a clone, since overlapping areas would otherwise pick
    // up pixels already written.
    if (&source == &target) {
        snapshot = source.Clone();
        src = snapshot.get();
    }
    // The 64-bit counters keep sums of extreme rectangle and target positions from overflowing.
    for (int64_t sy = r.Top; sy < r.Bottom; ++sy) {
        const int64_t ty = y + (sy - r.Top);
        if (sy < 0 || sy >= src->Height() || ty < 0 || ty >= target.Height()) continue;
        for (int64_t sx = r.Left; sx < r.Right; ++sx) {
            const int64_t tx = x + (sx - r.Left);
            if (sx < 0 || sx >= src->Width() || tx < 0 || tx >= target.Width()) continue;
            SetPixel32Raw(target, int(tx), int(ty), Pixel32(*src, int(sx), int(sy)));
        }
    }
}

void CopyBitmap32At(const TBitmap& source, TBitmap& target, int x, int y) {
    CopyRect32(source, target, TRect{0, 0, source.Width(), source.Height()}, x, y);
}

void CopyBitmap32MaskedAt(const TBitmap& source, const TBitmap& alpha, TBitmap& target, int x, int y) {
    if (!Is32(source) || !Is32(alpha) || !Is32(target) || !SameSize(source, alpha)) return;
    // Reading and writing the same bitmap is refused here, not handled through a clone as in
    // CopyRect32.
    if (&source == &target || &alpha == &target) return;
    for (int sy = 0; sy < source.Height(); ++sy) {
        const int64_t ty = int64_t(y) + sy;
        if (ty < 0 || ty >= target.Height()) continue;
        for (int sx = 0; sx < source.Width(); ++sx) {
            const int64_t tx = int64_t(x) + sx;
            if (tx < 0 || tx >= target.Width()) continue;
            const uint32_t p = Pixel32(source, sx, sy);
            // The two alphas are multiplied, so 128 and 128 give 16384 / 255 = 64. A product of 0
            // writes a pixel of 0, clearing the colour and whatever the target held there.
            const uint32_t a = ((p >> 24) * (Pixel32(alpha, sx, sy) >> 24)) / 255;
            SetPixel32Raw(target, int(tx), int(ty), a == 0 ? 0u : (p & 0xFFFFFF) | a << 24);
        }
    }
}

std::unique_ptr<TBitmap> CopyAsBitmap24(const TBitmap& bitmap) {
    auto copy = std::make_unique<TBitmap>(bitmap.Width(), bitmap.Height(), pf24bit);
    copy->Canvas().Draw(0, 0, bitmap);
    return copy;
}

} // namespace glint
