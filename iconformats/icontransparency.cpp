/*
 * Finds and repairs icon images whose colour data doesn't suit their mask or alpha, and offers
 * helpers for comparing, ordering and drawing icon images. One examination, based on the raw
 * rendering and mask of an image, serves both the check and the repair, so an image the check
 * accepts is left alone by the repair. The repair reuses the bitmaps the examination filled. The
 * duplicate hash and the 32-bit drawing also start from a raw rendering, while the sorting works
 * on width, height and depth alone.
 */
#include "iconformats/icontransparency.h"
#include "foundation/checksums.h"
#include "graphics/bitmapops.h"
#include "graphics/bitmapops_composite.h"
#include "graphics/bitmapops_palette.h"
#include "graphics/resampling.h"
#include "iconformats/icon.h"
#include "iconformats/iconimage.h"
#include "platform/colormatch.h"
#include "platform/paintcanvas.h"
#include <array>
#include <vector>

namespace glint {

namespace {

// Pixels beyond the mask's size count as not white. Negative coordinates are not checked, so
// callers count from 0.
bool MaskWhite(const TBitmap& mask, int x, int y) {
    return x < mask.Width() && y < mask.Height() && ReadColor(mask, x, y) != 0;
}

bool AnyWhite(const TBitmap& mask) {
    for (int y = 0; y < mask.Height(); ++y)
        for (int x = 0; x < mask.Width(); ++x)
            if (ReadColor(mask, x, y) != 0) return true;
    return false;
}

// Palette: an 8-bit image with white in its mask but no black in its palette. Colours: a 4- or
// 24-bit image with a pixel under white mask that is neither black nor white. NoAlpha: a 32-bit
// image with colour but zero alpha throughout.
enum class TFault { None, Palette, Colours, NoAlpha };

// What is wrong with one image, and its raw rendering.
TFault Examine(const TIconImage& image, TBitmap& raw, TBitmap& mask) {
    // Images without data, PNG images and other depths return before rendering, so raw and mask
    // stay unfilled. The bitmaps can be relied on only when a fault is returned.
    if (!image.HasData() || image.IsPNG()) return TFault::None;
    const int bpp = image.GetBitsPerPixel();
    if (bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return TFault::None;
    image.Render(nullptr, &raw, 0, &mask);
    if (bpp == 8) {
        bool black = false;
        for (TColor c : raw.PaletteColors()) black = black || c == 0;
        return !black && AnyWhite(mask) ? TFault::Palette : TFault::None;
    }
    if (bpp == 32) {
        bool coloured = false;
        for (int y = 0; y < raw.Height(); ++y)
            for (int x = 0; x < raw.Width(); ++x) {
                const uint32_t p = GetPixel32(raw, x, y);
                // A single pixel with non-zero alpha settles it: the alpha channel is in use.
                if (p >> 24) return TFault::None;
                coloured = coloured || (p & 0xFFFFFF) != 0;
            }
        // An image that is black with zero alpha everywhere is accepted, as it may simply be fully
        // transparent.
        return coloured ? TFault::NoAlpha : TFault::None;
    }
    for (int y = 0; y < raw.Height(); ++y)
        for (int x = 0; x < raw.Width(); ++x)
            if (MaskWhite(mask, x, y)) {
                const TColor c = ReadColor(raw, x, y);
                if (c != 0 && c != 0xFFFFFF) return TFault::Colours;
            }
    return TFault::None;
}

} // namespace

// Stops at the first faulty image. An icon without images passes.
bool HasValidTransparency(const TIcon& icon) {
    for (int i = 0; i < icon.Images().Count(); ++i) {
        TBitmap raw, mask;
        if (Examine(*icon.Images()[i], raw, mask) != TFault::None) return false;
    }
    return true;
}

// Works image by image and changes only those with a fault, each by the remedy for its kind. The
// number and order of images are meant to stay, so the index remains valid through the loop.
void FixTransparency(TIcon& icon) {
    TIconImageList& images = icon.Images();
    for (int i = 0; i < images.Count(); ++i) {
        TIconImage& image = *images[i];
        TBitmap raw, mask;
        switch (Examine(image, raw, mask)) {
        case TFault::None:
            break;
        case TFault::Palette: {
            // Black takes an entry no shown pixel needs; only where all 256 show a colour are the
            // rarer of the two closest merged. Masked white pixels invert the screen and stay.
            TBitmap clear;
            clear.Assign(mask);
            for (int y = 0; y < raw.Height(); ++y)
                for (int x = 0; x < raw.Width(); ++x)
                    if (MaskWhite(mask, x, y) && ReadColor(raw, x, y) == 0xFFFFFF) WriteColor(clear, x, y, 0);
            int index = 0;
            ReservePaletteSlotForMask(raw, clear, index, clBlack);
            images.ReplaceBitmap(raw, &mask, i);
            break;
        }
        // Only masked pixels that are neither black nor white are blackened; white ones keep their
        // inverting effect and unmasked ones their colour.
        case TFault::Colours:
            for (int y = 0; y < raw.Height(); ++y)
                for (int x = 0; x < raw.Width(); ++x)
                    if (MaskWhite(mask, x, y)) {
                        const TColor c = ReadColor(raw, x, y);
                        if (c != 0 && c != 0xFFFFFF) WriteColor(raw, x, y, 0);
                    }
            images.ReplaceBitmap(raw, &mask, i);
            break;
        case TFault::NoAlpha: {
            // Every stored pixel made opaque, in place.
            int64_t offset = 0, size = 0;
            // Without a known pixel range nothing is changed, and the loop goes on to the next
            // image.
            if (!image.GetBitsSize(offset, size)) break;
            QByteArray data = image.Data();
            // Alpha is the last of a pixel's four bytes. With offset 40 and size 16, bytes 43, 47,
            // 51 and 55 are set.
            for (int64_t p = offset + 3; p < offset + size; p += 4) data[qsizetype(p)] = char(0xFF);
            // Taken before the data is replaced and put back afterwards, so the directory entry
            // comes through unchanged whatever SetData does to it.
            const TIconDirEntry entry = image.Entry();
            image.SetData(data);
            image.SetEntry(entry);
            break;
        }
        }
    }
}

// Adds up a size term and a pixel checksum per image, wrapping at 32 bits, so the order of the
// images doesn't matter. No mask is requested and the alpha of 32-bit images is skipped, so icons
// differing only there hash alike. Both bitmaps are scratch space that the caller can reuse
// between icons.
uint32_t IconDuplicateHash(TBitmap& work, TBitmap& work24, const TIcon& icon) {
    uint32_t sum = 0;
    for (int i = 0; i < icon.Images().Count(); ++i) {
        const TIconImage& image = *icon.Images()[i];
        if (!image.HasData()) continue;
        image.Render(nullptr, &work, 0, nullptr);
        const int w = work.Width(), h = work.Height();
        // A 48 x 48 image adds 48 + 32 * 48 = 1584 before its checksum.
        sum += uint32_t(w) + 32u * uint32_t(h);
        if (w == 0 || h == 0) continue;
        // Rows of a width that is a multiple of 4 hold exactly width x 3 bytes.
        const int w4 = (w + 3) & ~3;
        work24.SetPixelFormat(pf24bit);
        work24.SetSize(w4, h);
        // A width of 30 becomes 32, and columns 30 and 31 are not covered by the image. Without
        // the fill, leftovers of an earlier image could get into the checksum.
        if (w4 != w) work24.Canvas().FillRect(TRect{0, 0, w4, h});
        const TPixelFormat f = work.PixelFormat();
        if (f == pf32bit || f == pfDevice) {
            // What Draw writes for 32-bit pixels: their blue, green and red bytes.
            for (int y = 0; y < h; ++y) {
                const uint8_t* in = work.ScanLine(y);
                uint8_t* out = work24.ScanLine(y);
                for (int x = 0; x < w; ++x, in += 4, out += 3) {
                    out[0] = in[0];
                    out[1] = in[1];
                    out[2] = in[2];
                }
            }
        } else {
            work24.Canvas().Draw(0, 0, work);
        }
        sum += Crc32Calc(work24.Bits(), int64_t(w4) * h * 3);
    }
    // A sum of 0 is turned into 1, so 0 is never returned and a caller can use it for "not
    // computed".
    return sum == 0 ? 1 : sum;
}

// Returns true only when the order really changed. When the early tests fail, the list is not
// touched.
bool SortIconImagesByDepthTable(TIcon& icon) {
    TIconImageList& images = icon.Images();
    const int n = images.Count();
    if (n < 2) return false;
    const TIconImage& first = *images[0];
    bool differs = false, heightMatches = false;
    for (int i = 0; i < n; ++i) {
        const TIconImage& im = *images[i];
        differs = differs || im.GetWidth() != first.GetWidth() || im.GetHeight() != first.GetHeight() ||
                  im.GetBitsPerPixel() != first.GetBitsPerPixel();
        heightMatches = heightMatches || im.GetHeight() == first.GetWidth();
    }
    if (!differs || !heightMatches) return false;
    // Measurements are noted while the images are still in the list; both the picking and the
    // final comparison use them.
    struct Noted { int w, h, d; };
    std::vector<Noted> before;
    for (int i = 0; i < n; ++i) before.push_back({images[i]->GetWidth(), images[i]->GetHeight(), images[i]->GetBitsPerPixel()});

    std::vector<bool> taken(size_t(n), false);
    std::vector<int> order;
    // For each depth in turn, square images are picked from largest to smallest. Other depths,
    // such as 24, are left for the tail.
    for (int depth : {4, 8, 32}) {
        // 257 lets a width of 256 through in the first round; wider images go to the tail.
        int below = 257;
        for (;;) {
            int pick = -1;
            for (int i = 0; i < n; ++i) {
                const Noted& im = before[size_t(i)];
                // The limit is strict, so each size is picked once per depth. 4-bit images of 16,
                // 32 and 32 give 32, 16, and the second 32 joins the tail.
                if (taken[size_t(i)] || im.d != depth || im.w != im.h || im.w >= below) continue;
                if (pick < 0 || im.w > before[size_t(pick)].w) pick = i;
            }
            if (pick < 0) break;
            taken[size_t(pick)] = true;
            order.push_back(pick);
            below = before[size_t(pick)].w;
        }
    }
    // Whatever was not picked follows in its old order, so no image is lost.
    for (int i = 0; i < n; ++i)
        if (!taken[size_t(i)]) order.push_back(i);
    // Images move to the positions of the new order.
    std::vector<std::unique_ptr<TIconImage>> held(static_cast<size_t>(n));
    // Taken out from the back, so the indexes of the images still in the list don't shift.
    // Ownership rests in held until each image is added again.
    for (int i = n - 1; i >= 0; --i) held[size_t(i)] = images.DeleteAt(i, false);
    bool changed = false;
    for (int k = 0; k < n; ++k) {
        const Noted& now = before[size_t(order[size_t(k)])];
        const Noted& was = before[size_t(k)];
        // Images of equal size and depth keep their relative order, so comparing these three
        // values is enough to notice any move.
        changed = changed || now.w != was.w || now.h != was.h || now.d != was.d;
        images.Add(std::move(held[size_t(order[size_t(k)])]));
    }
    return changed;
}

// A bit count of 0 or 1 gives a monochrome bitmap filled with 0; higher counts give a colour
// bitmap in the matching pixel format.
std::unique_ptr<TBitmap> CreateBitmapForIconEntry(const TIconDirEntry& entry) {
    if (entry.wBitCount < 2) {
        auto mask = NewMonoBitmap();
        mask->SetSize(entry.bWidth, entry.bHeight);
        FillBitmap(*mask, 0);
        return mask;
    }
    auto bitmap = std::make_unique<TBitmap>(entry.bWidth, entry.bHeight, BitsToPixelFormat(entry.wBitCount));
    // This sets the brush for later fills; nothing is painted here.
    bitmap->Canvas().Brush.Color = clBlack;
    return bitmap;
}

// Draws nothing unless the raw rendering is 32-bit and not empty. Note that height comes before
// width in the parameters. The work bitmap ends up holding the blended image at its original size.
void DrawIconImage32OnColor(TBitmap& dc, int x, int y, int filter, TBitmap& work, uint32_t color, const TIconImage& image,
                          int height, int width) {
    TBitmap raw;
    image.Render(nullptr, &raw, 0, nullptr);
    if (raw.PixelFormat() != pf32bit || raw.Empty()) return;
    work.SetPixelFormat(pf24bit);
    work.SetSize(raw.Width(), raw.Height());
    // Blending comes before scaling, so the filter works on finished 24-bit colours and needs no
    // alpha. 32-bit rows have no padding, which allows reading the pixels as one array.
    DrawPixelsOnColor(reinterpret_cast<const uint32_t*>(raw.Bits()), raw.Width(), raw.Height(), work,
                      ColorToRGB(color));
    // Filter 0 leaves the scaling to StretchDraw, and at equal size there is nothing to filter. A
    // 48 x 48 image drawn at 32 x 32 with another filter value takes the path below.
    if (filter == 0 || (width == raw.Width() && height == raw.Height())) {
        dc.Canvas().StretchDraw(TRect{x, y, x + width, y + height}, work);
        return;
    }
    TBitmap scaled(width, height, pf24bit);
    StretchBitmap24Filtered(work, scaled, filter);
    dc.Canvas().Draw(x, y, scaled);
}

} // namespace glint
