/*
 * Converts between separate image-and-mask pairs and 32-bit images carrying alpha, derives masks
 * from colours, differences or alpha, and edits alpha rectangles and single channel planes.
 * Colours are handled as blue-lowest values through the shared stored-value helpers, and masks
 * mostly through TMaskWriter, so neither side depends on a mask's format or palette order. A
 * transparent pixel is normally stored as 0, while the value 0x00FFFFFF, white with alpha 0, marks
 * a pixel that inverts its background; several routines keep or detect that marker. Most routines
 * return without touching anything when a format or size does not fit, so callers get no error.
 */
#include "graphics/bitmapops_masks.h"
#include "graphics/bitmapops.h"
#include "graphics/bitmapops_maskio.h"
#include "platform/paintcanvas.h"
#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace glint {

namespace {

// A pixel value holds alpha in bits 24 to 31, then red, green and blue, with blue lowest:
// 0x80102030 has alpha 0x80 and blue 0x30.
inline uint32_t Alpha(uint32_t v) { return v >> 24; }
inline uint32_t BGR(uint32_t v) { return v & 0xFFFFFF; }

// Makes a bitmap 24-bit of the given size (content not kept).
void Setup24(TBitmap& b, int w, int h) {
    // Emptied before the format changes, so there are no old pixels to convert; the size is set
    // last.
    b.SetSize(0, 0);
    b.SetPixelFormat(pf24bit);
    b.SetSize(w, h);
}

void Setup32(TBitmap& b, int w, int h) {
    b.SetSize(0, 0);
    b.SetPixelFormat(pf32bit);
    b.SetSize(w, h);
}

// The mask takes the image's size; 1-bit masks stay 1-bit.
void SizeMaskLike(TBitmap& mask, const TBitmap& image) { mask.SetSize(image.Width(), image.Height()); }

} // namespace

// ---- joining and splitting ----

void ImageMaskToBitmap32(const TBitmap& image, const TBitmap* mask, TBitmap& target) {
    // In place, the target's new layout would overwrite rows still to be read, so the result is
    // built in a separate bitmap first. A 32-bit image already has its alpha and stays as it is;
    // the mask is ignored for it here and in the copying branch below.
    if (&target == &image) {
        if (Is32(image)) return;
        TBitmap work;
        ImageMaskToBitmap32(image, mask, work);
        // The work bitmap is not needed after: taken over, not copied.
        if (!work.Empty()) target.Swap(work);
        return;
    }
    // An image without width leaves the target as it was, not emptied.
    if (image.Width() == 0) return;
    const int w = image.Width(), h = image.Height();
    if (Is32(image)) {
        Setup32(target, w, h);
        target.Assign(image);
        return;
    }
    // Every pixel is written below: a target without a palette to keep is not cleared first.
    if (target.ColorTable().empty()) target.Recreate(w, h, pf32bit);
    else Setup32(target, w, h);
    // Row at a time: the mask counts only where it covers the image. A 1-bit mask is read bit by
    // bit, whether each of its two entries is white looked up once.
    const int maskWidth = mask ? std::min(mask->Width(), w) : 0;
    const bool bitMask = mask && mask->PixelFormat() == pf1bit;
    bool whiteEntry[2] = {false, false};
    if (bitMask) {
        const auto table = mask->ColorTable();
        // The palette decides which bit value means transparent, so a mask whose entry 0 is white
        // works as well as the usual order. An entry the table lacks counts as not white.
        for (size_t k = 0; k < 2; ++k) whiteEntry[k] = k < table.size() && BGR(table[k]) == 0xFFFFFF;
    }
    // The mask row has the mask's own full width, because a whole row is read at once even when
    // the image is narrower.
    std::vector<uint32_t> row(size_t(w), 0), maskRow(size_t(mask && !bitMask ? mask->Width() : 0), 0);
    for (int y = 0; y < h; ++y) {
        ReadRowBGRA(image, y, row.data());
        // Rows below the mask's last one have no masked pixels and come out wholly opaque.
        const int masked = mask && y < mask->Height() ? maskWidth : 0;
        if (masked > 0 && !bitMask) ReadRowBGRA(*mask, y, maskRow.data());
        uint8_t* out = target.ScanLine(y);
        auto put = [&](int x, bool set) {
            const uint32_t c = BGR(row[size_t(x)]);
            // Opaque pixels get alpha 255. Under a white mask pixel, white becomes the inversion
            // marker 0x00FFFFFF and every other colour becomes 0.
            const uint32_t v = !set ? c | 0xFF000000u : c == 0xFFFFFF ? 0x00FFFFFFu : 0u;
            std::memcpy(out + 4 * size_t(x), &v, 4);
        };
        int x = 0;
        if (masked > 0 && bitMask) {
            // Eight pixels a mask byte; a byte that sets none (the opaque inside of most icons)
            // takes no look at each bit.
            const uint8_t* bits = mask->ScanLine(y);
            for (; x + 8 <= masked; x += 8) {
                const unsigned b = bits[x >> 3];
                // One bit for each transparent pixel, the leftmost in bit 7. With b = 0xA0 and
                // only entry 1 white, set is 0xA0 and the first and third pixels are transparent;
                // with only entry 0 white it is 0x5F, the other six.
                const unsigned set = (whiteEntry[1] ? b : 0u) | (whiteEntry[0] ? ~b & 0xFFu : 0u);
                if (set == 0) {
                    for (int k = 0; k < 8; ++k) {
                        const uint32_t v = BGR(row[size_t(x + k)]) | 0xFF000000u;
                        std::memcpy(out + 4 * size_t(x + k), &v, 4);
                    }
                    continue;
                }
                for (int k = 0; k < 8; ++k) put(x + k, (set >> (7 - k)) & 1);
            }
            // The last masked pixels that do not fill a byte, taken bit by bit from the same mask
            // row.
            for (; x < masked; ++x) put(x, whiteEntry[(bits[x >> 3] >> (7 - (x & 7))) & 1]);
        } else {
            for (; x < masked; ++x) put(x, BGR(maskRow[size_t(x)]) == 0xFFFFFF);
        }
        // Columns to the right of the mask are opaque.
        for (; x < w; ++x) put(x, false);
    }
}

// Splits into a 24-bit image and a mask, both brought to the source's size. Alpha strictly below
// threshold is transparent: 1 takes only alpha 0, 128 takes 0 to 127, and 0 takes nothing.
void SplitBitmap32ToImageMask(const TBitmap& source, TBitmap& target, TBitmap* mask, bool keepInverted, int threshold) {
    if (!Is32(source) || &target == &source) return;
    const int w = source.Width(), h = source.Height();
    Setup24(target, w, h);
    if (mask) SizeMaskLike(*mask, source);
    std::optional<TMaskWriter> mw;
    if (mask) mw.emplace(*mask);
    for (int y = 0; y < h; ++y) {
        uint8_t* trow = target.ScanLine(y);
        for (int x = 0; x < w; ++x) {
            const uint32_t p = Pixel32(source, x, y);
            const bool transparent = int(Alpha(p)) < threshold;
            uint32_t c = BGR(p);
            // Transparent pixels turn black so that an AND/XOR drawing leaves the background alone
            // there. A kept white one inverts the background instead.
            if (transparent) c = (keepInverted && p == 0x00FFFFFF) ? 0xFFFFFF : 0;
            PutStored(trow, x, pf24bit, c);
            if (mw) mw->Set(x, y, transparent);
        }
    }
}

// Unlike SplitBitmap32ToImageMask this neither resizes nor reformats: target and mask must already
// have the source's size. Only transparent pixels are written to the target, so it must already
// hold the picture's opaque part in its own format.
void SplitBitmap32ToImageMaskAny(const TBitmap& source, TBitmap& target, TBitmap* mask, bool keepInverted, int threshold) {
    if (!Is32(source) || &target == &source || !SameSize(source, target)) return;
    if (mask && !SameSize(*mask, source)) return;
    std::optional<TMaskWriter> mw;
    if (mask) mw.emplace(*mask);
    // Black and white are matched once to whatever the target's format or palette can hold.
    TColorWriter writer(target, TMonoRule::Nearest);
    const uint32_t black = writer.StoredFromBGR(0), white = writer.StoredFromBGR(0xFFFFFF);
    for (int y = 0; y < source.Height(); ++y) {
        uint8_t* trow = target.ScanLine(y);
        for (int x = 0; x < source.Width(); ++x) {
            const uint32_t p = Pixel32(source, x, y);
            const bool transparent = int(Alpha(p)) < threshold;
            if (mw) mw->Set(x, y, transparent);
            if (transparent) PutStored(trow, x, target.PixelFormat(), keepInverted && p == 0x00FFFFFF ? white : black);
        }
    }
}

// Splits while the target stays a copy of the 32-bit source, or the source itself when both are
// the same bitmap. Here alpha equal to threshold is still transparent, one step more than in
// SplitBitmap32ToImageMask: threshold 0 clears alpha 0 and keeps alpha 1.
void SplitBitmap32ByAlpha(const TBitmap& source, TBitmap& target, TBitmap& mask, bool keepInverted, int threshold) {
    if (!Is32(source)) return;
    SizeMaskLike(mask, source);
    TMaskWriter mw(mask);
    // The mask starts all white, so the loop has to write only the opaque pixels.
    mw.Fill(true);
    if (&target != &source) target.Assign(source);
    for (int y = 0; y < target.Height(); ++y)
        for (int x = 0; x < target.Width(); ++x) {
            const uint32_t p = Pixel32(target, x, y);
            // An opaque pixel keeps its own alpha, partial or full; only the transparent ones are
            // zeroed, apart from a kept inversion marker.
            if (int(Alpha(p)) > threshold) mw.Set(x, y, false);
            else if (!(keepInverted && p == 0x00FFFFFF)) SetPixel32Raw(target, x, y, 0);
        }
}

// Drops alpha into a 24-bit copy in which pixels of alpha 0 are black. The result and hasPixels
// depend on the image's size alone, not on its alpha.
bool Bitmap32ToColor24(const TBitmap& source, TBitmap& target, bool& hasPixels, bool& hasInverted) {
    hasPixels = hasInverted = false;
    if (!Is32(source) || &target == &source) return false;
    const int w = source.Width(), h = source.Height();
    Setup24(target, w, h);
    hasPixels = w > 0 && h > 0;
    for (int y = 0; y < h; ++y) {
        uint8_t* trow = target.ScanLine(y);
        for (int x = 0; x < w; ++x) {
            const uint32_t p = Pixel32(source, x, y);
            if (Alpha(p) == 0) {
                // The marker is only reported, since its pixel turns black like the other
                // transparent ones; a caller that needs the inversion must go back to the source.
                if (p == 0x00FFFFFF) hasInverted = true;
                PutStored(trow, x, pf24bit, 0);
            } else {
                PutStored(trow, x, pf24bit, BGR(p));
            }
        }
    }
    return hasPixels;
}

// The alpha image must already be 24-bit and of the source's size, while the colour image is set
// up here. Both flags stay false when the arguments do not fit or the image is empty.
void SplitColorAndAlpha(const TBitmap& source, TBitmap& colorTarget, TBitmap& alphaTarget, bool& anyAlpha,
                        bool& notOpaque) {
    anyAlpha = notOpaque = false;
    if (!Is32(source) || alphaTarget.PixelFormat() != pf24bit || !SameSize(alphaTarget, source)) return;
    if (&colorTarget == &source || &alphaTarget == &colorTarget) return;
    const int w = source.Width(), h = source.Height();
    Setup24(colorTarget, w, h);
    for (int y = 0; y < h; ++y) {
        uint8_t* crow = colorTarget.ScanLine(y);
        uint8_t* arow = alphaTarget.ScanLine(y);
        for (int x = 0; x < w; ++x) {
            const uint32_t p = Pixel32(source, x, y), a = Alpha(p);
            // Together the flags tell the cases apart: anyAlpha false means fully transparent,
            // notOpaque false means fully opaque, and both true means something in between or a
            // mix.
            anyAlpha |= a > 0;
            notOpaque |= a < 255;
            PutStored(crow, x, pf24bit, BGR(p));
            // Alpha is repeated in all three channels as a grey, 0x80 becoming 0x808080, so
            // JoinColorAndAlpha can take it back from the blue byte.
            PutStored(arow, x, pf24bit, a * 0x010101u);
        }
    }
}

// The reverse of SplitColorAndAlpha. The target must already be 32-bit and of the colour image's
// size; without an alpha image every pixel becomes opaque.
void JoinColorAndAlpha(TBitmap& target, const TBitmap& color, const TBitmap* alpha) {
    if (!Is32(target) || color.PixelFormat() != pf24bit || !SameSize(target, color)) return;
    if (alpha && (alpha->PixelFormat() != pf24bit || !SameSize(*alpha, color))) return;
    for (int y = 0; y < target.Height(); ++y) {
        const uint8_t* crow = color.ScanLine(y);
        const uint8_t* arow = alpha ? alpha->ScanLine(y) : nullptr;
        for (int x = 0; x < target.Width(); ++x) {
            const uint32_t a = arow ? arow[3 * x] : 255u;
            SetPixel32Raw(target, x, y, GetStored(crow, x, pf24bit) | a << 24);
        }
    }
}

// Takes colour from one 32-bit image and alpha from another. Both values are read before the pixel
// is written, so target may be either of them.
void MergeColorAndAlpha32(const TBitmap& color, const TBitmap& alpha, bool onlyWhereColored, TBitmap& target) {
    if (!Is32(color) || !Is32(alpha) || !Is32(target) || !SameSize(color, alpha) || !SameSize(color, target)) return;
    for (int y = 0; y < target.Height(); ++y)
        for (int x = 0; x < target.Width(); ++x) {
            const uint32_t c = Pixel32(color, x, y), a = Pixel32(alpha, x, y);
            // With onlyWhereColored, a colour pixel whose whole value is 0 stays 0 whatever its
            // alpha partner says. Opaque black, 0xFF000000, is not such a pixel and does take the
            // other alpha.
            SetPixel32Raw(target, x, y, onlyWhereColored && c == 0 ? 0u : BGR(c) | (a & 0xFF000000u));
        }
}

// ---- masks from colours and differences ----

namespace {

// Pixels of exactly the colour become black in the image and white in the mask. Images that
// are not 24-bit are compared by colour and their matched pixels take the format's black.
void MarkColor(TColor color, TBitmap& image, TBitmap& mask) {
    // A TColor has red in its low byte and a pixel value has blue there, so pure red 0x0000FF has
    // to be compared as 0xFF0000.
    const uint32_t bgr = SwapRB(ColorToRGB(color)) & 0xFFFFFF;
    TMaskWriter mw(mask);
    TColorWriter writer(image, TMonoRule::Nearest);
    const uint32_t black = writer.StoredFromBGR(0);
    std::vector<uint32_t> row(size_t(image.Width()));
    for (int y = 0; y < image.Height(); ++y) {
        ReadRowBGRA(image, y, row.data());
        uint8_t* irow = image.ScanLine(y);
        for (int x = 0; x < image.Width(); ++x)
            if (BGR(row[size_t(x)]) == bgr) {
                PutStored(irow, x, image.PixelFormat(), black);
                // Set ignores positions outside the mask, so a smaller mask does no harm, though
                // the image pixel has been blackened all the same.
                mw.Set(x, y, true);
            }
    }
}

} // namespace

// Starts a new mask: it is resized and filled black even when the colour is ColorNone, and then
// simply stays opaque everywhere.
void MakeMaskFromColor24(TColor color, TBitmap& image, TBitmap& mask) {
    SizeMaskLike(mask, image);
    TMaskWriter(mask).Fill(false);
    if (color == ColorNone || image.Empty()) return;
    MarkColor(color, image, mask);
}

// Adds to an existing mask: white pixels already there stay white, which lets several colours be
// marked by repeated calls. The mask is not resized.
void AddColorToMask(TColor color, TBitmap& image, TBitmap& mask) {
    if (Is32(image)) {
        MakeMaskFromColor32(color, image, mask);
        return;
    }
    if (color == ColorNone || image.Empty()) return;
    MarkColor(color, image, mask);
}

// The 32-bit counterpart clears matched pixels to 0, alpha included, and adds them to the mask
// without resetting it. The mask must already have the image's size.
void MakeMaskFromColor32(TColor color, TBitmap& image, TBitmap& mask) {
    if (color == ColorNone || !Is32(image) || !SameSize(image, mask)) return;
    const uint32_t bgr = SwapRB(ColorToRGB(color)) & 0xFFFFFF;
    TMaskWriter mw(mask);
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
            if (BGR(Pixel32(image, x, y)) == bgr) {
                SetPixel32Raw(image, x, y, 0);
                mw.Set(x, y, true);
            }
}

void ClearColor32(TBitmap& image, TColor color) {
    if (color == ColorNone || !Is32(image)) return;
    const uint32_t bgr = SwapRB(ColorToRGB(color)) & 0xFFFFFF;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
            if (BGR(Pixel32(image, x, y)) == bgr) SetPixel32Raw(image, x, y, 0);
}

void MakeMaskFromDifference(TBitmap& first, const TBitmap& second, TBitmap& mask) {
    if (first.PixelFormat() != pf24bit || second.PixelFormat() != pf24bit || !SameSize(first, second)) return;
    SizeMaskLike(mask, first);
    TMaskWriter mw(mask);
    // Reset to black first, so marks from an earlier use of the mask do not survive.
    mw.Fill(false);
    for (int y = 0; y < first.Height(); ++y) {
        uint8_t* a = first.ScanLine(y);
        const uint8_t* b = second.ScanLine(y);
        for (int x = 0; x < first.Width(); ++x) {
            uint8_t* p = a + 3 * x;
            const uint8_t* q = b + 3 * x;
            if (p[0] != q[0] || (p[1] != q[1] && p[2] != q[2])) {
                p[0] = p[1] = p[2] = 0;
                mw.Set(x, y, true);
            }
        }
    }
}

// Keeps the pixels both images share and clears the others to 0. Alpha counts in the comparison,
// yet a shared pixel comes out opaque: 0x80102030 in both gives 0xFF102030. Two empty images of
// equal size count as all equal.
void KeepEqualPixels32(const TBitmap& first, const TBitmap& second, TBitmap& target, bool& allEqual) {
    allEqual = false;
    if (!Is32(first) || !Is32(second) || !SameSize(first, second)) return;
    const int w = first.Width(), h = first.Height();
    // Writing into one of the inputs is allowed, because each pair is read before its result is
    // stored; setting that input up anew would erase it.
    if (&target != &second && &target != &first) Setup32(target, w, h);
    allEqual = true;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t a = Pixel32(first, x, y), b = Pixel32(second, x, y);
            if (a != b) allEqual = false;
            SetPixel32Raw(target, x, y, a == b ? a | 0xFF000000u : 0u);
        }
}

// ---- mask and alpha in step ----

void MakeMaskFromAlpha(const TBitmap& image, TBitmap& mask, int threshold) {
    if (!Is32(image)) return;
    SizeMaskLike(mask, image);
    TMaskWriter mw(mask);
    // Every mask pixel is rewritten, white for alpha strictly below threshold.
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) mw.Set(x, y, int(Alpha(Pixel32(image, x, y))) < threshold);
}

void MakeMaskFromAlpha32(const TBitmap& image, TBitmap& mask, int threshold, bool keepExisting) {
    if (!Is32(image)) return;
    // The writer can be made before the mask is resized: it caches the format and the two stored
    // values, which the resize leaves alone, and reads the size anew on each use.
    TMaskWriter mw(mask);
    if (!keepExisting) {
        SizeMaskLike(mask, image);
        mw.Fill(false);
    }
    // An existing mask keeps its size, so only the area common to both is visited; it also keeps
    // its white pixels, since nothing below writes black.
    const int w = std::min(image.Width(), mask.Width()), h = std::min(image.Height(), mask.Height());
    const uint32_t white = mw.Stored(true);
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = image.ScanLine(y);
        uint8_t* m = mask.ScanLine(y);
        if (mw.Format() == pf1bit) {
            // Eight pixels to a byte: the bits of the pixels at or under the threshold take white.
            for (int x0 = 0; x0 < w; x0 += 8) {
                const int n = std::min(8, w - x0);
                uint8_t bits = 0;
                // Alpha at threshold counts as transparent here, unlike in MakeMaskFromAlpha. With
                // threshold 0, alphas 0, 255, 0 give bits 0xA0; a last group of fewer than eight
                // leaves its low bits 0, so the padding is untouched.
                for (int k = 0; k < n; ++k) bits |= uint8_t((int(row[4 * (x0 + k) + 3]) <= threshold) << (7 - k));
                uint8_t& b = m[x0 / 8];
                // White may be stored as 0 when the palette is reversed, so marking then means
                // clearing the bits.
                b = (white & 1) ? uint8_t(b | bits) : uint8_t(b & ~bits);
            }
            continue;
        }
        for (int x = 0; x < w; ++x)
            if (int(row[4 * x + 3]) <= threshold) PutStored(m, x, mw.Format(), white);
    }
}

void SyncMaskWithImage(const TBitmap& image, TBitmap& mask) {
    if (!Is32(image) || !SameSize(image, mask)) return;
    TMaskWriter mw(mask);
    // Writes both white and black, so a mask pixel whose image pixel has gained alpha turns opaque
    // again. Only alpha 0 is transparent.
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) mw.Set(x, y, Alpha(Pixel32(image, x, y)) == 0);
}

// Any mask pixel that is not white, and any position outside the mask, gives alpha 255. SetAlpha32
// treats both cases the other way round.
void SetAlphaFromMask(TBitmap& image, const TBitmap& mask) {
    if (!Is32(image)) return;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
            SetPixel32Raw(image, x, y, BGR(Pixel32(image, x, y)) | (MaskWhite(mask, x, y) ? 0u : 0xFF000000u));
}

void SetAlpha32(TBitmap& image, const TBitmap* mask, uint8_t alpha) {
    if (!Is32(image)) return;
    // Row by row: pictures of millions of pixels come through here as they are opened.
    const int w = image.Width();
    const int maskW = mask ? std::min(w, mask->Width()) : 0;
    std::vector<uint32_t> maskRow(size_t(maskW > 0 ? mask->Width() : 0));
    const uint32_t opaque = uint32_t(alpha) << 24;
    for (int y = 0; y < image.Height(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image.ScanLine(y));
        // Outside the mask nothing is black.
        const int inside = !mask ? w : y < mask->Height() ? maskW : 0;
        int x = 0;
        if (!mask) {
            for (; x < w; ++x) row[x] = (row[x] & 0xFFFFFF) | opaque;
        } else if (inside > 0) {
            ReadRowBGRA(*mask, y, maskRow.data());
            const uint32_t* m = maskRow.data();
            // Only exact black takes the given alpha, and grey or white gives 0. With alpha 200,
            // 0x00102030 under black becomes 0xC8102030.
            for (; x < inside; ++x) row[x] = (row[x] & 0xFFFFFF) | ((m[x] & 0xFFFFFF) == 0 ? opaque : 0u);
        }
        for (; x < w; ++x) row[x] &= 0xFFFFFF;
    }
}

void ApplyMaskToImage(TBitmap& image, const TBitmap& mask, bool keepWhite) {
    if (image.Empty()) return;
    TColorWriter writer(image, TMonoRule::Nearest);
    const uint32_t black = writer.StoredFromBGR(0);
    const TPixelFormat f = image.PixelFormat();
    for (int y = 0; y < image.Height(); ++y) {
        uint8_t* row = image.ScanLine(y);
        for (int x = 0; x < image.Width(); ++x) {
            if (!MaskWhite(mask, x, y)) continue;
            // A white pixel under a white mask inverts the background, so keepWhite preserves that
            // effect.
            if (keepWhite && ReadColor(image, x, y) == 0xFFFFFF) continue;
            PutStored(row, x, f, black);
        }
    }
}

void ApplyMaskToPaletteIndex(TBitmap& image, const TBitmap& mask, TColor color) {
    if (image.PixelFormat() != pf8bit || image.Empty()) return;
    const TColor c = ColorToRGB(color) & 0xFFFFFF;
    // Index 0 is used when the palette lacks the colour; with duplicates the first match wins.
    int index = 0;
    for (int i = 0; i < image.PaletteSize(); ++i)
        if (image.PaletteColor(i) == c) {
            index = i;
            break;
        }
    for (int y = 0; y < image.Height(); ++y) {
        uint8_t* row = image.ScanLine(y);
        for (int x = 0; x < image.Width(); ++x)
            if (MaskWhite(mask, x, y)) row[x] = uint8_t(index);
    }
}

void RenderMaskedOnColor(const TBitmap& image, const TBitmap& mask, TBitmap& target, TColor background) {
    std::unique_ptr<TBitmap> snapshot;
    const TBitmap* src = &image;
    if (&image == &target) {
        // The target is overwritten before the source rows are read, so drawing onto itself needs
        // a copy.
        snapshot = image.Clone();
        src = snapshot.get();
    }
    if (src->PixelFormat() == pf1bit) {
        MakeMonoBitmap(&target);
        target.SetSize(src->Width(), src->Height());
        target.Canvas().Draw(0, 0, *src);
    } else {
        target.Assign(*src);
    }
    if (target.Empty()) return;
    // The background as the target's format can hold it.
    uint32_t bg;
    const TColor c = ColorToRGB(background) & 0xFFFFFF;
    if (src->PixelFormat() == pf1bit && c != 0) {
        // For a 1-bit image any background other than black counts as white.
        bg = 0xFFFFFF;
    } else {
        TColorWriter writer(target, TMonoRule::Nearest);
        // Converted to the target's format and back, so the XOR below works with a colour the
        // target can really show, not the one asked for.
        bg = StoredToBGRA(writer.StoredFromBGR(SwapRB(c)), target.PixelFormat(), target.ColorTable()) & 0xFFFFFF;
    }
    TColorWriter writer(target, TMonoRule::Nearest);
    const TPixelFormat f = target.PixelFormat();
    std::vector<uint32_t> row(size_t(src->Width()));
    for (int y = 0; y < src->Height(); ++y) {
        ReadRowBGRA(*src, y, row.data());
        uint8_t* trow = target.ScanLine(y);
        for (int x = 0; x < src->Width(); ++x) {
            // (background AND mask) XOR image, on colours.
            const uint32_t m = MaskWhite(mask, x, y) ? 0xFFFFFF : 0;
            // Under a black mask pixel the image colour passes unchanged. Under white, black shows
            // the background and white inverts it: background 0x0000FF XOR 0xFFFFFF gives
            // 0xFFFF00.
            const uint32_t v = (bg & m) ^ BGR(row[size_t(x)]);
            // A 32-bit target keeps the image's alpha byte, as the XOR of the image leaves it.
            PutStored(trow, x, f, (f == pf32bit || f == pfDevice) ? v | (row[size_t(x)] & 0xFF000000u) : writer.StoredFromBGR(v));
        }
    }
}

// An image whose alpha is 0 throughout would be invisible, so its alpha is taken as unused and set
// to 255. A single pixel with alpha stops this before anything is written.
void MakeOpaqueIfNoAlpha(TBitmap& image) {
    if (!Is32(image) || image.Empty()) return;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
            if (Alpha(Pixel32(image, x, y)) != 0) return;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) SetPixel32Raw(image, x, y, Pixel32(image, x, y) | 0xFF000000u);
}

// Clears leftover colour under alpha 0, which also removes the inversion markers 0x00FFFFFF.
void ZeroTransparentPixels32(TBitmap& image) {
    if (!Is32(image)) return;
    const int w = image.Width();
    for (int y = 0; y < image.Height(); ++y) {
        uint8_t* p = image.ScanLine(y);
        for (int x = 0; x < w; ++x, p += 4) { // branch-free, so the loop vectorises
            uint32_t v;
            std::memcpy(&v, p, 4);
            v = (v >> 24) != 0 ? v : 0;
            std::memcpy(p, &v, 4);
        }
    }
}

bool HasPartialAlpha(const TBitmap& image) {
    if (!Is32(image)) return false;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) {
            const uint32_t a = Alpha(Pixel32(image, x, y));
            if (a > 0 && a < 255) return true;
        }
    return false;
}

// ---- alpha rectangles and planes ----

void GetAlphaBounds(const TBitmap& image, TRect& bounds) {
    // Without an alpha channel the whole image counts as the bounds.
    bounds = {0, 0, image.Width(), image.Height()};
    if (!Is32(image)) return;
    // Stays in place when no pixel has alpha, which callers can tell from a real rectangle by its
    // negative edges.
    bounds = {-1, -1, -1, -1};
    const int w = image.Width(), h = image.Height();
    auto opaque = [&](int x, int y) { return Alpha(Pixel32(image, x, y)) > 0; };
    auto column = [&](int x) {
        for (int y = 0; y < h; ++y)
            if (opaque(x, y)) return true;
        return false;
    };
    auto rowHas = [&](int y) {
        for (int x = 0; x < w; ++x)
            if (opaque(x, y)) return true;
        return false;
    };
    int left = 0;
    while (left < w && !column(left)) ++left;
    // Past this point at least one pixel has alpha, which is why the searches from the other three
    // sides need no limit of their own.
    if (left == w) return;
    int right = w - 1;
    while (!column(right)) --right;
    int top = 0;
    while (!rowHas(top)) ++top;
    int bottom = h - 1;
    while (!rowHas(bottom)) --bottom;
    // Right and bottom are exclusive: a single pixel at (3, 5) gives {3, 5, 4, 6}.
    bounds = {left, top, right + 1, bottom + 1};
}

// The rectangle is half-open and clipped; an empty one, all zeros included, changes nothing.
void SetAlphaRect(TBitmap& image, const TRect& rect, uint8_t alpha) {
    if (!Is32(image)) return;
    const int x0 = std::max(rect.Left, 0), x1 = std::min(rect.Right, image.Width());
    const int y0 = std::max(rect.Top, 0), y1 = std::min(rect.Bottom, image.Height());
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) image.ScanLine(y)[4 * x + 3] = alpha;
}

// Copies only alpha bytes, putting the rectangle's top left corner at (x, y) in the target.
// Colours there stay, even where alpha becomes 0.
void CopyAlphaRect(const TBitmap& source, TBitmap& target, const TRect& sourceRect, int x, int y) {
    if (!Is32(source) || !Is32(target)) return;
    // 64-bit coordinates keep the offsets from overflowing with extreme rectangles; positions
    // outside either image are skipped one by one, which keeps the rest aligned.
    for (int64_t sy = sourceRect.Top; sy < sourceRect.Bottom; ++sy) {
        const int64_t ty = y + (sy - sourceRect.Top);
        if (sy < 0 || sy >= source.Height() || ty < 0 || ty >= target.Height()) continue;
        for (int64_t sx = sourceRect.Left; sx < sourceRect.Right; ++sx) {
            const int64_t tx = x + (sx - sourceRect.Left);
            if (sx < 0 || sx >= source.Width() || tx < 0 || tx >= target.Width()) continue;
            target.ScanLine(int(ty))[4 * tx + 3] = source.ScanLine(int(sy))[4 * sx + 3];
        }
    }
}

void MakeGray8Bitmap(TBitmap& bitmap) {
    bitmap.SetPixelFormat(pf8bit);
    std::vector<TColor> greys(256);
    // Entry i is the grey of level i, 128 being 0x808080, so a channel byte can be stored directly
    // as a pixel index.
    for (int i = 0; i < 256; ++i) greys[size_t(i)] = TColor(i) * 0x010101u;
    bitmap.SetPaletteColors(greys);
}

namespace {

int ChannelByte(char channel) {
    switch (channel) {
    case 'B': return 0;
    case 'G': return 1;
    case 'R': return 2;
    // Any letter other than upper-case B, G or R selects the alpha byte.
    default: return 3;
    }
}

} // namespace

void ExtractChannelPlane(const TBitmap& source, TBitmap& target, char channel) {
    if (!Is32(source) || &target == &source) return;
    const int k = ChannelByte(channel);
    // Emptied first, so the change to 8-bit and the new palette have no old pixels to convert.
    target.SetSize(0, 0);
    MakeGray8Bitmap(target);
    target.SetSize(source.Width(), source.Height());
    for (int y = 0; y < source.Height(); ++y) {
        const uint8_t* s = source.ScanLine(y);
        uint8_t* t = target.ScanLine(y);
        for (int x = 0; x < source.Width(); ++x) t[x] = s[4 * x + k];
    }
}

void InsertChannelPlane(TBitmap& target, TBitmap& plane, char channel) {
    if (!Is32(target) || plane.PixelFormat() != pf8bit || &plane == &target) return;
    // The plane is brought to the target's size, so a caller's plane of another size is itself
    // changed.
    plane.SetSize(target.Width(), target.Height());
    const int k = ChannelByte(channel);
    for (int y = 0; y < target.Height(); ++y) {
        uint8_t* t = target.ScanLine(y);
        const uint8_t* p = plane.ScanLine(y);
        for (int x = 0; x < target.Width(); ++x) {
            t[4 * x + k] = p[x];
            // For 'a', white that ends up with alpha 0 becomes plain transparent 0; left as
            // 0x00FFFFFF it would read as an inversion marker elsewhere. The check must follow the
            // store, as it looks at the new alpha.
            if (channel == 'a' && Pixel32(target, x, y) == 0x00FFFFFF) SetPixel32Raw(target, x, y, 0);
        }
    }
}

} // namespace glint
