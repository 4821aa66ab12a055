/*
 * Turns one bitmap into icon images, one for each distinct size and depth asked for. The source is
 * first brought to a palette, 24-bit or 32-bit format, then its transparent colour becomes cleared
 * pixels or a mask, and a very large source may be reduced once so that the sizes are made from a
 * smaller picture. Each target is then the source itself, a depth conversion, a scaled copy or an
 * unscaled placement, as CalcPlacement decides. The steps work on the caller's bitmap, which can
 * come back with another format, size or content.
 */
#include "dialogs/model/iconadjusting_engine.h"

#include "foundation/rectangles.h"
#include "graphics/bitmapops.h"
#include "graphics/bitmapops_masks.h"
#include "graphics/resampling.h"
#include "iconformats/icon.h"
#include "iconformats/icontransparency.h"
#include "platform/colormatch.h"
#include "platform/bitmap.h"

#include <algorithm>

namespace glint {

namespace {

constexpr int AlphaThreshold = 80;
// Largest side of an image made here, and also the side of the box a huge source is reduced into.
constexpr int MaxTarget = 512;
constexpr int LargeSource = 1024;

int DepthOf(const TBitmap& b) { return b.BitsPerPixel(); }

// Reads byte 3 of each 4-byte pixel, so the caller must have checked that the bitmap is 32-bit.
bool AlphaAllZero(const TBitmap& b)
{
    for (int y = 0; y < b.Height(); ++y) {
        const uint8_t* row = b.ScanLine(y);
        for (int x = 0; x < b.Width(); ++x)
            if (row[4 * x + 3] != 0)
                return false;
    }
    return true;
}

void NewMask(TBitmap& mask, int w, int h, TColor fill)
{
    MakeMonoBitmap(&mask);
    mask.SetSize(w, h);
    FillBitmap(mask, fill);
}

// Stored pixels of one rectangle into another bitmap of the same format.
void CopyStoredRect(const TBitmap& source, TBitmap& target, const TRect& from, int tx, int ty)
{
    // Values are copied as stored, palette indexes included, so a palette target shows the right
    // colours only with the source's colour table.
    const TPixelFormat f = source.PixelFormat();
    for (int y = from.Top; y < from.Bottom; ++y) {
        const uint8_t* s = source.ScanLine(y);
        uint8_t* t = target.ScanLine(ty + y - from.Top);
        for (int x = from.Left; x < from.Right; ++x)
            PutStored(t, tx + x - from.Left, f, GetStored(s, x, f));
    }
}

void Convert(const TBitmap& source, const TBitmap* mask, TBitmap& target, TBitmap* targetMask, int depth, int w,
             int h, bool fit, int filter)
{
    ConvertImage(source, mask, target, targetMask, BitsToPixelFormat(depth), w, h, 1, AlphaThreshold, fit, filter,
                 nullptr, false);
}

// Placing unscaled: the source's rectangle copied raw into a target of depth d.
void PlaceUnscaled(const TBitmap& source, const TBitmap* mask, int sourceDepth, const TPlacement& p, int tw, int th,
                   int d, TBitmap& image, TBitmap& imageMask)
{
    TBitmap converted, convertedMask;
    const TBitmap* src = &source;
    const TBitmap* srcMask = mask;
    // The depth changes at the source's own size first, because the raw copy below needs equal
    // formats on both sides.
    if (d != sourceDepth) {
        Convert(source, mask, converted, &convertedMask, d, source.Width(), source.Height(), false, 0);
        src = &converted;
        srcMask = &convertedMask;
    }
    const bool covers = p.TargetRect == TRect{0, 0, tw, th};
    {
        TBitmap fresh(tw, th, BitsToPixelFormat(d));
        image.Swap(fresh);
    }
    // The copied indexes refer to this table.
    if (IsPaletteFormat(image.PixelFormat()))
        image.SetColorTable(src->ColorTable());
    // A fresh block is all zero: transparent black at 32 bits, black (index 0 mapped below) else.
    if (!covers && d != 32)
        FillBitmap(image, clBlack);
    // Where the source does not reach, the mask must stay white, that is transparent; a source
    // that covers the whole target needs no such border.
    NewMask(imageMask, tw, th, covers ? clBlack : clWhite);
    CopyStoredRect(*src, image, p.SourceRect, p.TargetRect.Left, p.TargetRect.Top);
    if (d == 32) {
        MakeMaskFromAlpha32(image, imageMask, AlphaThreshold, false);
    } else if (srcMask && !srcMask->Empty()) {
        // The mask moves by the same offset as the pixels. Any value other than white counts as
        // opaque.
        for (int y = p.SourceRect.Top; y < p.SourceRect.Bottom; ++y)
            for (int x = p.SourceRect.Left; x < p.SourceRect.Right; ++x)
                WriteColor(imageMask, p.TargetRect.Left + x - p.SourceRect.Left, p.TargetRect.Top + y - p.SourceRect.Top,
                           ReadColor(*srcMask, x, y) == clWhite ? clWhite : clBlack);
    } else {
        FillBitmapRect(imageMask, clBlack, p.TargetRect);
    }
}

// Tells whether a side goes into 512 a whole number of times: 16, 32 and 256 do, 48 does not
// (remainder 32). A side of 0 stands for the source's side, capped at 512.
bool DividesMaxTarget(int side, int sourceSide)
{
    if (side == 0)
        side = std::min(sourceSide, MaxTarget);
    return side > 0 && MaxTarget % side == 0;
}

} // namespace

TPlacement CalcPlacement(int w, int h, int tw, int th, bool zoomToFit, bool shrinkToFit)
{
    TPlacement p;
    // One side reaching the target is enough to shrink, while zooming needs both sides to fit.
    // When scaling is chosen the rectangles stay empty.
    if (shrinkToFit && (w >= tw || h >= th)) {
        p.Scale = true;
        return p;
    }
    if (zoomToFit && w <= tw && h <= th) {
        p.Scale = true;
        return p;
    }
    if (w <= tw && h <= th) {
        p.SourceRect = TRect{0, 0, w, h};
        p.TargetRect = CenterRectInRect(TRect{0, 0, tw, th}, p.SourceRect);
        return p;
    }
    // Too large and not to be shrunk: the top-left part is kept. A 100 x 20 source in a 48 x 48
    // target gives 48 x 20 pixels at the target's top-left corner.
    const int cw = std::min(w, tw), ch = std::min(h, th);
    p.SourceRect = TRect{0, 0, cw, ch};
    p.TargetRect = TRect{0, 0, cw, ch};
    return p;
}

TColor TransparentColorOf(const TBitmap& source, int mode, TColor color)
{
    if (mode == trNone)
        return ColorNone;
    if (mode == trColor || mode > trBottomRight)
        return color == clNone ? ColorNone : color;
    if (source.Empty())
        return ColorNone;
    const int x = (mode == trTopRight || mode == trBottomRight) ? source.Width() - 1 : 0;
    const int y = (mode == trBottomLeft || mode == trBottomRight) ? source.Height() - 1 : 0;
    // A corner that is already transparent names no colour to remove.
    if (source.PixelFormat() == pf32bit && (GetPixel32(source, x, y) >> 24) == 0)
        return ColorNone;
    return ReadColor(source, x, y);
}

void ConvertBitmapToIcon(TBitmap& source, TBitmap* /*mask*/, TIcon& icon, bool zoomToFit, bool shrinkToFit,
                         bool keepProportions, int filter, int mode, TColor color, const std::vector<int>& widths,
                         const std::vector<int>& heights, const std::vector<int>& depths)
{
    icon.Images().Clear();
    if (source.Empty())
        return;
    // Formats the rest does not distinguish are taken as 24 or 32 bits.
    switch (source.PixelFormat()) {
    case pfDevice:
    case pfCustom: source.SetPixelFormat(pf32bit); break;
    case pf15bit:
    case pf16bit: source.SetPixelFormat(pf24bit); break;
    default: break;
    }
    int w = source.Width(), h = source.Height(), d = DepthOf(source);
    // An alpha channel that is zero throughout would make the whole picture invisible, so it is
    // dropped. This comes before the transparent colour is looked up, since at 32 bits such a
    // corner would give ColorNone.
    if (d == 32 && AlphaAllZero(source)) {
        source.SetPixelFormat(pf24bit);
        d = 24;
    }

    TBitmap madeMask;
    bool useMask = false;
    const TColor transparent = TransparentColorOf(source, mode, color);
    if (transparent != ColorNone) {
        if (d == 32) {
            ClearColor32(source, transparent);
        } else {
            MakeMaskFromColor24(transparent, source, madeMask);
            useMask = true;
        }
    }

    const size_t count = std::min(widths.size(), heights.size());
    const bool anyOwnDepth = std::find(depths.begin(), depths.end(), 0) != depths.end();
    // The reduction leaves 24 or 32 bits, so a palette source whose own depth is asked for (depth
    // 0) keeps its size.
    bool reduce = count > 1 && (!anyOwnDepth || d == 24 || d == 32) && (w > LargeSource || h > LargeSource);
    // A single size that does not divide 512 stops the reduction: 16, 32 and 256 allow it, adding
    // 48 does not.
    for (size_t i = 0; reduce && i < count; ++i)
        reduce = DividesMaxTarget(widths[i], w) && DividesMaxTarget(heights[i], h);
    if (reduce) {
        const TRect box = FitAspectRect(TRect{0, 0, MaxTarget, MaxTarget}, w, h);
        // The mask is dropped after the reduction, so transparency has to travel in the alpha of a
        // 32-bit picture.
        const int depth = (d > 24 || useMask) ? 32 : 24;
        // A long, thin source must keep at least one pixel: 4000 x 2 would scale to a height of
        // about 0.26.
        const int bw = std::max(1, box.Right - box.Left), bh = std::max(1, box.Bottom - box.Top);
        TBitmap* m = useMask ? &madeMask : nullptr;
        TBitmap reduced;
        // A palette source is widened at its own size first, so the scaling step starts from
        // 24-bit or 32-bit pixels.
        if (d < 24) {
            TBitmap widened, widenedMask;
            Convert(source, m, widened, &widenedMask, depth, w, h, keepProportions, filter);
            Convert(widened, &widenedMask, reduced, nullptr, depth, bw, bh, keepProportions, filter);
        } else {
            Convert(source, m, reduced, nullptr, depth, bw, bh, keepProportions, filter);
        }
        source.Swap(reduced);
        madeMask.Clear();
        useMask = false;
        // From here a size or depth of 0 means that of the reduced picture.
        w = source.Width();
        h = source.Height();
        d = DepthOf(source);
    }

    const TBitmap* m = useMask ? &madeMask : nullptr;
    for (size_t i = 0; i < count; ++i) {
        for (int depth : depths) {
            int tw = widths[i] == 0 ? w : widths[i];
            int th = heights[i] == 0 ? h : heights[i];
            const int td = depth == 0 ? d : depth;
            tw = std::min(tw, MaxTarget);
            th = std::min(th, MaxTarget);
            // Entries can coincide once 0 is resolved and sides are capped: 600 and 1000 both
            // become 512, and the second is skipped.
            if (icon.FindExactImage(tw, th, td))
                continue;
            if (tw == w && th == h && td == d) {
                icon.Images().AddBitmap(source, m, d == 32 ? AlphaThreshold : 0);
                continue;
            }
            TBitmap image, imageMask;
            // Only the depth differs, so no resampling filter is passed.
            if (tw == w && th == h) {
                Convert(source, m, image, &imageMask, td, tw, th, keepProportions, 0);
            } else {
                const TPlacement p = CalcPlacement(w, h, tw, th, zoomToFit, shrinkToFit);
                if (p.Scale)
                    Convert(source, m, image, &imageMask, td, tw, th, keepProportions, filter);
                else
                    PlaceUnscaled(source, m, d, p, tw, th, td, image, imageMask);
            }
            icon.Images().AddBitmap(image, &imageMask, 0);
        }
    }
    if (icon.Images().Count() > 0)
        SortIconImagesByDepthTable(icon);
}

// The same list serves as widths and heights, which makes the images square. With no flag on, the
// icon ends up empty.
void MakeIconFromBitmap(TBitmap& source, TIcon& icon, bool zoomToFit, bool shrinkToFit, bool keepProportions,
                        int filter, int mode, TColor color, const bool sizes[6])
{
    std::vector<int> list;
    for (int i = 0; i < 6; ++i)
        if (sizes[i])
            list.push_back(AdjustSizes[i]);
    TBitmap mask;
    MakeMonoBitmap(&mask);
    ConvertBitmapToIcon(source, &mask, icon, zoomToFit, shrinkToFit, keepProportions, std::max(filter, 0), mode, color,
                        list, list, {32});
}

} // namespace glint
