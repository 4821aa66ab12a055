// Drawing icon images outside the canvas: stretched and fitted images over colours and patterns,
// the rows of the image and layer lists, effect previews and the portfolio picture.
#include "appbase/model/iconapputils.h"

#include "foundation/rectangles.h"
#include "foundation/strings.h"
#include "graphics/bitmapops.h"
#include "graphics/bitmapops_composite.h"
#include "graphics/bitmapops_masks.h"
#include "graphics/bitmapops_small.h"
#include "graphics/resampling.h"
#include "iconformats/icon.h"
#include "iconformats/iconproject.h"
#include "iconformats/icontransparency.h"
#include "iconformats/iconimage.h"
#include "platform/arith.h"
#include "platform/bitmap.h"
#include "platform/bitmap_qt.h"
#include "platform/paintcanvas.h"
#include "appbase/model/glyphlist.h"

#include <algorithm>
#include <cmath>

namespace glint {

namespace {

// Swaps red and blue, since a TColor keeps red in byte 0 and the 32-bit fill in
// DrawIconImagePreview takes blue there: 0x0000FF becomes 0xFF0000. The top byte is 0, so the
// caller adds the alpha.
uint32_t Bgr(TColor c)
{
    const uint32_t v = ColorToRGB(c) & 0xFFFFFF;
    return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
}

// A 24-bit copy of any bitmap (palettes resolved), for reading pixels as bytes.
const TBitmap& As24(const TBitmap& b, TBitmap& keep)
{
    // The result refers either to b or to keep, so both must live as long as it is used.
    if (b.PixelFormat() == pf24bit)
        return b;
    keep.Assign(b);
    keep.SetPixelFormat(pf24bit);
    return keep;
}

// The icon rule stretched into dest: the target ANDed with the mask, then XORed with the
// colours; without a mask the colours are copied. Nearest pixels; a 32-bit target gets alpha
// 255 under opaque pixels and keeps its alpha elsewhere.
void MaskXorStretch(TBitmap& target, const TRect& dest, const TBitmap& colour, const TBitmap* mask)
{
    const int W = dest.Right - dest.Left, H = dest.Bottom - dest.Top;
    if (W <= 0 || H <= 0 || colour.Empty())
        return;
    const TPixelFormat tf = target.PixelFormat();
    if (tf != pf24bit && tf != pf32bit) {
        // Paletted and 16-bit targets take the platform's raster operations.
        TCanvas& c = target.Canvas();
        // The copy mode belongs to the target's canvas and outlasts this call, so it is put back
        // after the raster operations.
        const TCopyMode old = c.CopyMode;
        if (mask) {
            // AND has to come before XOR: black mask pixels first clear the target so that the
            // colour lands unchanged, while white ones keep it, so a black colour leaves the
            // target as it is and a white one inverts it.
            c.CopyMode = cmSrcAnd;
            c.CopyRect(dest, *mask, TRect{0, 0, mask->Width(), mask->Height()});
            c.CopyMode = cmSrcInvert;
        } else {
            c.CopyMode = cmSrcCopy;
        }
        c.CopyRect(dest, colour, TRect{0, 0, colour.Width(), colour.Height()});
        c.CopyMode = old;
        return;
    }
    TBitmap keepC, keepM;
    const TBitmap& c24 = As24(colour, keepC);
    const TBitmap* m24 = mask && !mask->Empty() ? &As24(*mask, keepM) : nullptr;
    const int w = c24.Width(), h = c24.Height();
    const int bpp = tf == pf32bit ? 4 : 3;
    // Only the loop bounds are clipped to the target. The source position below still counts from
    // the unclipped dest, so a picture hanging over an edge is cut off and not squeezed.
    const int y0 = std::max(dest.Top, 0), y1 = std::min(dest.Bottom, target.Height());
    const int x0 = std::max(dest.Left, 0), x1 = std::min(dest.Right, target.Width());
    for (int ty = y0; ty < y1; ++ty) {
        // ty - dest.Top stays below H, so sy stays below h: with 16 rows stretched to 48, rows 0
        // to 2 read source row 0 and row 47 reads row 15. The 64-bit product cannot overflow for
        // large sizes.
        const int sy = int(int64_t(ty - dest.Top) * h / H);
        const uint8_t* crow = c24.ScanLine(sy);
        // Where the mask has fewer rows or columns than the colours, the pixels outside it are
        // copied as opaque.
        const uint8_t* mrow = m24 && sy < m24->Height() ? m24->ScanLine(sy) : nullptr;
        uint8_t* trow = target.ScanLine(ty);
        for (int tx = x0; tx < x1; ++tx) {
            const int sx = int(int64_t(tx - dest.Left) * w / W);
            const uint8_t* s = crow + 3 * sx;
            uint8_t* d = trow + bpp * tx;
            bool opaque = true;
            if (mrow && sx < m24->Width()) {
                const uint8_t* m = mrow + 3 * sx;
                d[0] &= m[0];
                d[1] &= m[1];
                d[2] &= m[2];
                // Opaque means a fully black mask pixel. With a 32-bit target only these pixels
                // get alpha 255; inverting and transparent ones keep the alpha they had.
                opaque = (m[0] | m[1] | m[2]) == 0;
                d[0] ^= s[0];
                d[1] ^= s[1];
                d[2] ^= s[2];
            } else {
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
            }
            if (bpp == 4 && opaque)
                d[3] = 255;
        }
    }
}

// Fills the scratch bitmap (24-bit, w x h) with the pattern; (x0, y0) is where the pattern's
// origin falls in the scratch.
void PatternScratch(TBitmap& scratch, int w, int h, int style, TColor c1, TColor c2, int x0, int y0)
{
    // Callers reuse one scratch bitmap for many draws, so its old size and content are lost here,
    // and the format is set only when it differs.
    if (scratch.PixelFormat() != pf24bit)
        scratch.SetPixelFormat(pf24bit);
    scratch.SetSize(w, h);
    FillPatternRect(scratch, TRect{0, 0, w, h}, style, ColorToRGB(c1), ColorToRGB(c2), x0, y0);
}

// The source of a stretched draw: the canvas's live pixels when it edits this image, else the
// image rendered. mask is null for 32-bit sources.
struct TSource {
    // These two own the rendered pixels that image and mask may point to. A filled TSource must
    // therefore not be copied, and its pointers must not be used after it is gone.
    TBitmap colour, maskKeep;
    const TBitmap* image = nullptr;
    const TBitmap* mask = nullptr;
    // Needs image to be set, so TakeSource assigns image before it asks this question for the
    // mask.
    bool Is32() const { return image->PixelFormat() == pf32bit; }
};

// The edited image is recognised by its address, not by equal content, so an equal copy is
// rendered from its own data. Returns false when the chosen bitmap is empty, and the callers then
// draw nothing.
bool TakeSource(const TLiveImage* box, const TIconImage& image, TSource& s)
{
    if (box && box->Edited == &image && box->Image) {
        s.image = box->Image;
        s.mask = s.Is32() ? nullptr : box->Mask;
    } else {
        image.Render(nullptr, &s.colour, ColorNone, &s.maskKeep);
        s.image = &s.colour;
        s.mask = s.Is32() ? nullptr : &s.maskKeep;
    }
    return !s.image->Empty();
}

// A masked source as a 32-bit image by its mask (inverting pixels become transparent).
void MaskedTo32(const TSource& s, TBitmap& out) { ImageMaskToBitmap32(*s.image, s.mask, out); }

// The source flattened onto a colour at its own size (24-bit).
void FlattenMasked(const TBitmap& image, const TBitmap* mask, TColor background, TBitmap& out)
{
    // The background has to be there before the icon is drawn, as the mask rule combines with what
    // lies beneath: transparent pixels show the background and inverting pixels show its inverse.
    out.SetPixelFormat(pf24bit);
    out.SetSize(image.Width(), image.Height());
    FillBitmap(out, ColorToRGB(background));
    MaskXorStretch(out, TRect{0, 0, image.Width(), image.Height()}, image, mask);
}

// An icon drawn as the system draws its handle at w x h: 32-bit by alpha, others by the mask.
void DrawIconPicture(TBitmap& dc, const TIconImage& image, int x, int y, int w, int h)
{
    // Renders the image's own data and takes no TLiveImage, so unsaved pixels of the canvas do not
    // show up on this route.
    if (!image.HasData() || w <= 0 || h <= 0)
        return;
    TBitmap colour, mask;
    image.Render(nullptr, &colour, ColorNone, &mask);
    if (colour.Empty())
        return;
    if (colour.PixelFormat() == pf32bit)
        StretchBitmap32Over(colour, dc, x, y, w, h);
    else
        MaskXorStretch(dc, TRect{x, y, x + w, y + h}, colour, &mask);
}

// An image below 32 bits flattened onto the colour at its own size; false for an empty image.
bool FlatOnColor(const TIconImage& image, TColor background, TBitmap& flat)
{
    TBitmap colour, mask;
    image.Render(nullptr, &colour, ColorNone, &mask);
    if (colour.Empty())
        return false;
    FlattenMasked(colour, &mask, background, flat);
    return true;
}

// A 24-bit bitmap resampled to w x h with the display filter (0 stretches) and copied to (x, y).
void DrawResized24(TBitmap& dc, const TBitmap& flat, int x, int y, int w, int h)
{
    // The resampled picture is built apart and then copied as an opaque block, so it replaces
    // everything in the w x h area.
    TBitmap sized(w, h, pf24bit);
    StretchBitmap24Filtered(flat, sized, ResampleFilter);
    dc.Canvas().Draw(x, y, sized);
}

// Callers run this before they look at the size or bit depth. The image is both source and target
// of the unpacking, so its Packed flag is saved and put back; DrawImageListItem reads that flag
// for the row's text.
void UnpackInPlace(TIconImage& image)
{
    if (!image.HasData() || !image.IsPNG())
        return;
    const bool packed = image.Packed;
    image.UnpackPNG(image);
    image.Packed = packed;
}

// An earlier pattern or clear style on the shared canvas brush would spoil the fill, so both are
// reset first. The brush stays solid in this colour afterwards.
void FillWith(TCanvas& c, TColor color, const TRect& r)
{
    c.Brush.ClearPattern();
    c.Brush.Style = bsSolid;
    c.Brush.Color = color;
    c.FillRect(r);
}

// Compares resolved RGB values, so a plain colour that happens to equal the window colour counts
// as it too.
bool IsWindowColor(TColor c) { return (ColorToRGB(c) & 0xFFFFFF) == (ColorToRGB(clWindow) & 0xFFFFFF); }

// Row backgrounds of both lists; thumb and text are the two columns.
void RowBackground(TListRow& row, const TRect& item, const TRect& text, TColor c1, int style)
{
    // A selected row keeps c1 behind the thumbnail and shows the selection colour only in the text
    // column. With a pattern and no selection, a c1 other than the window colour is not painted,
    // as the thumbnail drawing brings its own background.
    TCanvas& c = row.Canvas;
    if (row.Selected) {
        FillWith(c, c1, item);
        FillWith(c, row.Brush, text);
    } else if (!IsWindowColor(c1) || style != 0) {
        if (style == 0)
            FillWith(c, c1, item);
        FillWith(c, row.Brush, text);
    } else {
        FillWith(c, row.Brush, item);
    }
}

// The thumbnail size inside the room, keeping the aspect ratio (halves round to even).
void ScaleIntoRoom(int& w, int& h, int roomW, int roomH)
{
    // The ratio is taken before either side changes, so both steps use the original proportions.
    // For 256 x 128 in a room of 60 x 40, the height step gives 80 x 40 and the width step then
    // gives 60 x 30.
    const double r = h != 0 ? double(w) / double(h) : 1.0;
    if (h > roomH) {
        h = roomH;
        w = int(std::nearbyint(roomH * r));
    }
    if (w > roomW) {
        w = roomW;
        h = int(r != 0 ? std::nearbyint(roomW / r) : 0);
    }
    // Very flat or narrow images can round to nothing: 256 x 1 in a width of 60 gives height 0,
    // which is raised to 1 so that something is drawn.
    w = std::max(w, 1);
    h = std::max(h, 1);
}

// The clear brush keeps the text from painting a box over the row background; it is set back to
// solid for the fills that follow.
void TextAt(TCanvas& c, int x, int y, const QString& text)
{
    c.Brush.Style = bsClear;
    c.TextOut(x, y, text);
    c.Brush.Style = bsSolid;
}

} // namespace

// Pattern and picture cover just the w x h rectangle, and the pattern starts at its corner. Masked
// images without resampling go straight onto the canvas by AND and XOR; 32-bit images over a
// pattern are put together in scratch first, which loses its former content.
void DrawIconImageStretched(const TLiveImage* box, TBitmap& canvas, int x, int y, int w, int h,
                          const TIconImage& image, int style, TColor color1, TColor color2,
                          TBitmap& scratch)
{
    TSource s;
    if (w <= 0 || h <= 0 || !TakeSource(box, image, s))
        return;
    // At the source's own size there is nothing to resample, so the filter is skipped and the
    // pixels stay exact.
    const bool resample = ResampleFilter != 0 && !(w == s.image->Width() && h == s.image->Height());
    if (!s.Is32()) {
        if (!resample) {
            if (style != 0) {
                PatternScratch(scratch, w, h, style, color1, color2, 0, 0);
                canvas.Canvas().Draw(x, y, scratch);
            }
            MaskXorStretch(canvas, TRect{x, y, x + w, y + h}, *s.image, s.mask);
            return;
        }
        // A filter mixes neighbouring pixels, which an AND mask cannot express, so the mask is
        // turned into alpha first. Inverting pixels are lost on this route.
        TBitmap b32;
        MaskedTo32(s, b32);
        if (style != 0) {
            PatternScratch(scratch, w, h, style, color1, color2, 0, 0);
            canvas.Canvas().Draw(x, y, scratch);
        }
        DrawBitmapToDCFiltered(b32, canvas, x, y, w, h, ResampleFilter, ColorNone);
        return;
    }
    // Style 0 means no pattern, and color1 alone serves as the background of the 32-bit image.
    if (style == 0) {
        DrawBitmap32ToDC(*s.image, canvas, x, y, w, h, color1);
        return;
    }
    PatternScratch(scratch, w, h, style, color1, color2, 0, 0);
    if (resample)
        DrawBitmapToDCFiltered(*s.image, scratch, 0, 0, w, h, ResampleFilter, ColorNone);
    else
        StretchBitmap32Over(*s.image, scratch, 0, 0, w, h);
    canvas.Canvas().Draw(x, y, scratch);
}

// Unlike DrawIconImageStretched, this uses the filter whenever one is set, even when w x h equals
// the source size. With a pattern the whole item rectangle is overwritten; without one only the
// image rectangle is touched and item plays no part.
void DrawIconImageStretchedInRect(const TLiveImage* box, TBitmap& canvas, int x, int y, int w, int h,
                                const TRect& item, const TIconImage& image, int style,
                                TColor color1, TColor color2, TBitmap& scratch)
{
    TSource s;
    if (w <= 0 || h <= 0 || !TakeSource(box, image, s))
        return;
    const int rw = item.Right - item.Left, rh = item.Bottom - item.Top;
    // The image position inside the scratch, which stands for the item rectangle: x 104 in an item
    // that starts at 100 becomes 4.
    const int rx = x - item.Left, ry = y - item.Top;
    const bool filter = ResampleFilter != 0;
    if (style != 0 && (rw <= 0 || rh <= 0))
        return;
    if (s.Is32() && style == 0) {
        if (filter)
            DrawBitmap32ToDCFiltered(*s.image, canvas, x, y, w, h, color1, ResampleFilter);
        else
            DrawBitmap32ToDC(*s.image, canvas, x, y, w, h, color1);
        return;
    }
    if (style == 0) {
        // Masked without pattern.
        if (filter) {
            // Flattening onto color1 before filtering lets the edges blend with that colour, so
            // the result is an opaque rectangle. The unfiltered branch keeps what the canvas
            // already shows under transparent pixels.
            TBitmap flat;
            FlattenMasked(*s.image, s.mask, color1, flat);
            DrawBitmapToDCFiltered(flat, canvas, x, y, w, h, ResampleFilter, ColorNone);
        } else {
            MaskXorStretch(canvas, TRect{x, y, x + w, y + h}, *s.image, s.mask);
        }
        return;
    }
    // The negative offsets put the pattern's origin at the canvas's origin. For an item at top 40
    // it falls 40 pixels above the scratch, so the next row carries the pattern on without a seam.
    PatternScratch(scratch, rw, rh, style, color1, color2, -item.Left, -item.Top);
    if (filter) {
        TBitmap b32;
        const TBitmap* src = s.image;
        if (!s.Is32()) {
            MaskedTo32(s, b32);
            src = &b32;
        }
        // The image is resized with its alpha first and only then laid over the pattern, so the
        // pattern itself is not blurred by the filter.
        TBitmap sized(w, h, pf32bit);
        ResampleBitmap32(*src, sized, ResampleFilter);
        DrawBitmap32RectOver(sized, scratch, TRect{0, 0, w, h}, rx, ry);
    } else if (s.Is32()) {
        StretchBitmap32Over(*s.image, scratch, rx, ry, w, h);
    } else {
        MaskXorStretch(scratch, TRect{rx, ry, rx + w, ry + h}, *s.image, s.mask);
    }
    canvas.Canvas().Draw(item.Left, item.Top, scratch);
}

void DrawIconHandleInRect(TBitmap& canvas, const TIconImage& image, int x, int y, int w, int h,
                          const TRect& item, int style, TColor color1, TColor color2)
{
    const int rw = item.Right - item.Left, rh = item.Bottom - item.Top;
    if (rw <= 0 || rh <= 0)
        return;
    // The shared scratch is resized and overwritten here, so callers must not keep pixels in it
    // across this call.
    TBitmap& scratch = SharedScratchBitmap();
    PatternScratch(scratch, rw, rh, style, color1, color2, -item.Left, -item.Top);
    DrawIconPicture(scratch, image, x - item.Left, y - item.Top, w, h);
    canvas.Canvas().Draw(item.Left, item.Top, scratch);
}

// Differs from DrawIconPicture for 32-bit images: their alpha is dropped, so the mask alone
// decides whether a pixel is drawn, without partly transparent edges.
void StretchDrawIconImageMasked(TBitmap& dc, int x, int y, int w, int h, const TIconImage& image)
{
    if (!image.HasData() || w <= 0 || h <= 0)
        return;
    TBitmap colour, mask;
    image.Render(nullptr, &colour, ColorNone, &mask);
    if (colour.PixelFormat() == pf32bit) {
        // The colour rows without their alpha, as the mask and colour bitmaps of the handle.
        colour.SetPixelFormat(pf24bit);
    }
    MaskXorStretch(dc, TRect{x, y, x + w, y + h}, colour, &mask);
}

void DrawIconImageOnColor(TBitmap& dc, int x, int y, int w, int h, TIconImage& image, TColor background)
{
    if (!image.HasData() || w <= 0 || h <= 0)
        return;
    // Unpacking comes before the depth test, so that the branch is chosen from the unpacked image.
    // This is why the image is not const.
    UnpackInPlace(image);
    if (image.GetBitsPerPixel() == 32) {
        TBitmap work;
        // This call takes the height before the width, the reverse of the order used in this file.
        DrawIconImage32OnColor(dc, x, y, ResampleFilter, work, background, image, h, w);
        return;
    }
    TBitmap flat;
    if (FlatOnColor(image, background, flat))
        DrawResized24(dc, flat, x, y, w, h);
}

// Without fit the image is stretched to the full w x h whatever its proportions. With fit it is
// shrunk in proportion when it is larger than the box in either direction, otherwise centred, and
// enlarged only by whole factors if enlarge is set.
void DrawIconImageFitted(TBitmap& dc, int x, int y, int w, int h, TIconImage& image, TColor background,
                       bool fit, bool enlarge)
{
    if (!image.HasData())
        return;
    UnpackInPlace(image);
    const int iw = image.GetWidth(), ih = image.GetHeight();
    if (!fit || (iw == w && ih == h)) {
        DrawIconImageOnColor(dc, x, y, w, h, image, background);
        return;
    }
    // Besides skipping empty boxes, this guards the divisions by iw and ih below.
    if (iw <= 0 || ih <= 0 || w <= 0 || h <= 0)
        return;
    const TRect box{x, y, x + w, y + h};
    const bool larger = iw > w || ih > h;
    // The largest whole factor at which both sides still fit: 16 x 16 in a box of 50 x 40 allows 3
    // and 2, so k is 2 and the image is drawn at 32 x 32.
    const int k = larger ? 1 : (enlarge ? std::max(1, std::min(w / iw, h / ih)) : 1);
    const TRect r = larger ? FitAspectRect(box, iw, ih) : CenterSizeInRect(box, k * iw, k * ih);
    const int rw = r.Right - r.Left, rh = r.Bottom - r.Top;
    if (rw <= 0 || rh <= 0)
        return;
    if (image.GetBitsPerPixel() == 32) {
        TBitmap work;
        // The filter serves only for shrinking. Whole-number enlargement passes 0, a plain stretch
        // that keeps the pixels sharp.
        DrawIconImage32OnColor(dc, r.Left, r.Top, larger ? ResampleFilter : 0, work, background, image, rh, rw);
        return;
    }
    TBitmap flat;
    if (!FlatOnColor(image, background, flat))
        return;
    // Three cases: shrinking with a filter resamples, an unchanged size is copied pixel for pixel,
    // and the rest (enlarged, or shrunk with the filter off) is stretched by the canvas.
    if (larger && ResampleFilter != 0)
        DrawResized24(dc, flat, r.Left, r.Top, rw, rh);
    else if (k == 1 && !larger)
        dc.Canvas().Draw(r.Left, r.Top, flat);
    else
        dc.Canvas().StretchDraw(r, flat);
}

// The tile look ignores fit and enlarge: such an image keeps its own size and is centred, even in
// a box smaller than itself.
void DrawIconImagePreview(TBitmap& dc, int x, int y, int w, int h, TIconImage& image, TColor background,
                        bool fit, bool enlarge)
{
    if (!image.HasData())
        return;
    UnpackInPlace(image);
    const int side = image.GetWidth();
    const bool tile = image.GetBitsPerPixel() == 32 && side == image.GetHeight() &&
                      (side == 20 || side == 30 || side == 40 || side == 60);
    if (!tile) {
        DrawIconImageFitted(dc, x, y, w, h, image, background, fit, enlarge);
        return;
    }
    // The bitmap is two pixels wider and higher than the image, so side 40 gives 42 x 42; the
    // centring below has to use the same size.
    TBitmap b(side + 2, side + 2, pf32bit);
    // The fill value has blue in the low byte and alpha on top, hence the swap: a red background
    // 0x0000FF is filled as 0xFFFF0000.
    FillBitmap32(b, 0xFF000000u | Bgr(background));
    DrawIconImageTileStyle(image, b, 0, 0);
    const TRect r = CenterSizeInRect(TRect{x, y, x + w, y + h}, side + 2, side + 2);
    dc.Canvas().Draw(r.Left, r.Top, b);
}

// The caller must have set the target's size and format, as the target itself is never resized.
// The source is split at its own size, and the two halves are then stretched to the target.
void AlphaToMaskedBitmap(const TBitmap& source, TBitmap& target, TBitmap& targetMask, int threshold)
{
    TBitmap colour, mask;
    SplitBitmap32ToImageMask(source, colour, &mask, true, threshold);
    const int tw = target.Width(), th = target.Height();
    targetMask.SetSize(tw, th);
    targetMask.Canvas().StretchDraw(TRect{0, 0, tw, th}, mask);
    // An 8-bit target of the source's size does not receive the split colours. It keeps its own
    // pixels as the base and only has the mask applied to them.
    if (target.PixelFormat() == pf8bit && tw == source.Width() && th == source.Height())
        ApplyMaskToPaletteIndex(target, targetMask, clBlack);
    else
        target.Canvas().StretchDraw(TRect{0, 0, tw, th}, colour);
}

void DrawImageListItem(const TIconProject& project, int index, TListRow& row, const TRect& item,
                       const TLiveImage* box, int textLeft, int lineHeight, TColor color1,
                       TColor color2, int style, bool smooth32)
{
    const TIconImageList& images = project.Icon().Images();
    // The index is cut to 16 bits, so -1 turns into 65535 and is stopped by the count check below
    // in any list shorter than 65536 images.
    const int i = int(uint16_t(index));
    if (i >= images.Count())
        return;
    TIconImage& image = *images.Get(i);
    TCanvas& c = row.Canvas;
    TBitmap& target = c.Bitmap();
    // The row's middle line, from which both the thumbnail and the lines of text are placed.
    const int C = (item.Top + item.Bottom) / 2;
    const TRect thumb{item.Left, item.Top, textLeft - 1, item.Bottom};
    const TRect text{textLeft - 1, item.Top, item.Right, item.Bottom};
    RowBackground(row, item, text, color1, style);

    // Leaves a small margin around the thumbnail: with item.Left 0, textLeft 60 and a row 52 high,
    // the room is 54 x 48.
    const int roomW = textLeft - item.Left - 6, roomH = item.Bottom - item.Top - 4;
    int w = image.GetWidth(), h = image.GetHeight();
    const bool is32 = image.GetBitsPerPixel() == 32;
    if (image.HasData() && w > 0 && h > 0) {
        int x;
        bool stretched = is32 && smooth32;
        if (w <= roomW && h <= roomH) {
            x = (textLeft - w) / 2 + item.Left;
        } else {
            // The limit of 126 is tested on the original size, so it has to come before
            // ScaleIntoRoom changes w and h. Larger images take the stretched route whatever their
            // depth or the smooth32 setting.
            stretched = stretched || w > 126 || h > 126;
            ScaleIntoRoom(w, h, roomW, roomH);
            x = textLeft / 2 - w / 2;
        }
        const int y = C - h / 2;
        // Only this route gets box and so shows the live pixels of the edited image; the two
        // others render the image's stored data.
        if (stretched)
            DrawIconImageStretchedInRect(box, target, x, y, w, h, thumb, image, style, color1, color2,
                                       SharedScratchBitmap());
        else if (style != 0)
            DrawIconHandleInRect(target, image, x, y, w, h, thumb, style, color1, color2);
        else
            DrawIconPicture(target, image, x, y, w, h);
    }

    QString line1, line2;
    // A text set for the row replaces the image's own size and depth, and is split into the two
    // lines.
    if (row.Text.isEmpty())
        image.GetSizeAndDepthText(&line1, &line2);
    else
        SplitNameValue(row.Text, line1, line2);
    const int L = lineHeight;
    if (image.GetIcnsFlag() && image.GetIcns2xFlag()) {
        // The name gives half the pixel size, so an image of 64 x 64 reads "@2x32x32". This branch
        // comes first, so a packed image of this kind shows no packed note.
        line2 = QStringLiteral("@2x%1x%2").arg(image.GetWidth() / 2).arg(image.GetHeight() / 2);
        TextAt(c, textLeft, C - L, line1);
        TextAt(c, textLeft, C + 2, line2);
    } else if (image.Packed && image.GetHeight() >= 48) {
        // Three lines need the block moved up by half a line. With C 100 and L 14, C2 is 93 and
        // the lines start at 79, 95 and 109.
        const int C2 = C - L / 2;
        TextAt(c, textLeft, C2 - L, line1);
        TextAt(c, textLeft, C2 + 2, line2);
        TextAt(c, textLeft, C2 + L + 2, SPacked);
    } else {
        // A packed image lower than 48 gets the note at the end of its second line, as its row is
        // laid out for two lines.
        if (image.Packed)
            line2 += QStringLiteral(", ") + SPacked;
        TextAt(c, textLeft, C - L, line1);
        TextAt(c, textLeft, C + 2, line2);
    }
}

void DrawLayerListItem(int index, TListRow& row, const TRect& item, const TLiveImage& box,
                       int textLeft, int lineHeight, TColor color1, TColor color2, int style,
                       const TGlyphList* glyphs, int visibleGlyph, int hiddenGlyph)
{
    // Layers is null when the canvas lends no layer list, and then no row is drawn.
    if (!box.Layers || index < 0 || index >= box.Layers->Count())
        return;
    const TIconLayer& layer = *box.Layers->GetLayer(index);
    const TBitmap& bitmap = layer.Bitmap();
    TCanvas& c = row.Canvas;
    TBitmap& target = c.Bitmap();
    const int C = (item.Top + item.Bottom) / 2;
    const TRect thumb{item.Left, item.Top, textLeft - 1, item.Bottom};
    const TRect text{textLeft - 1, item.Top, item.Right, item.Bottom};
    if (row.Selected) {
        FillWith(c, color1, item);
        FillWith(c, row.Brush, text);
    } else if (!IsWindowColor(color1)) {
        // With a pattern the thumbnail column is left alone here, as the pattern is drawn over it
        // further down.
        if (style == 0)
            FillWith(c, color1, thumb);
        FillWith(c, row.Brush, text);
    } else {
        FillWith(c, row.Brush, item);
    }

    int w = bitmap.Width(), h = bitmap.Height();
    const int roomW = textLeft - item.Left - 6, roomH = item.Bottom - item.Top - 4;
    if (w > 0 && h > 0) {
        const bool scaled = w > roomW || h > roomH;
        int x;
        if (scaled) {
            ScaleIntoRoom(w, h, roomW, roomH);
            x = textLeft / 2 - w / 2;
        } else {
            x = (textLeft - w) / 2 + item.Left;
        }
        const int y = C - h / 2;
        // The filter is used only for layers that had to be shrunk; one that fits is drawn pixel
        // for pixel.
        const bool filter = scaled && ResampleFilter != 0;
        TBitmap keep;
        const TBitmap* b32 = &bitmap;
        // A layer below 32 bits is converted without a mask, so that one set of 32-bit routines
        // serves every layer.
        if (bitmap.PixelFormat() != pf32bit) {
            ImageMaskToBitmap32(bitmap, nullptr, keep);
            b32 = &keep;
        }
        if (style != 0) {
            const int tw = thumb.Right - thumb.Left, th = thumb.Bottom - thumb.Top;
            if (tw > 0 && th > 0) {
                TBitmap& scratch = SharedScratchBitmap();
                // The pattern fills the whole thumbnail column and not just the layer's area, and
                // is lined up with the canvas so that it runs on between rows.
                PatternScratch(scratch, tw, th, style, color1, color2, -thumb.Left, -thumb.Top);
                if (filter) {
                    TBitmap sized(w, h, pf32bit);
                    ResampleBitmap32(*b32, sized, ResampleFilter);
                    DrawBitmap32RectOver(sized, scratch, TRect{0, 0, w, h}, x - thumb.Left, y - thumb.Top);
                } else {
                    StretchBitmap32Over(*b32, scratch, x - thumb.Left, y - thumb.Top, w, h);
                }
                c.Draw(thumb.Left, thumb.Top, scratch);
            }
        } else if (filter) {
            DrawBitmap32ToDCFiltered(*b32, target, x, y, w, h, color1, ResampleFilter);
        } else {
            DrawBitmap32ToDC(*b32, target, x, y, w, h, color1);
        }
    }

    // The row's text takes precedence over the layer's name. It starts one line height above the
    // middle, which leaves the lower half to the visibility glyph.
    const QString name = row.Text.isEmpty() ? layer.Name : row.Text;
    c.Brush.Style = bsClear;
    TextOutEllipsis(c, name, TRect{textLeft, C - lineHeight, item.Right, item.Bottom});
    c.Brush.Style = bsSolid;

    // A box of 17 x 15 pixels; Right and Bottom lie just outside it, hence the minus one in the
    // frame lines below.
    const TRect glyphBox{textLeft + 1, C + 2, textLeft + 1 + 17, C + 2 + 15};
    FillWith(c, clBtnFace, glyphBox);
    const int glyph = layer.Hidden ? hiddenGlyph : visibleGlyph;
    // Without a glyph list, or without this glyph in it, the empty box and its frame are still
    // drawn.
    if (glyphs && glyphs->Holds(glyph)) {
        TBitmap g;
        QImageToBitmap(glyphs->Cell(glyph).convertToFormat(QImage::Format_ARGB32), g);
        if (g.PixelFormat() == pf32bit)
            DrawBitmap32RectOver(g, target, TRect{0, 0, g.Width(), g.Height()}, glyphBox.Left, glyphBox.Top);
    }
    // Sunken frame: shadow above and left, highlight below and right.
    c.Pen.Width = 1;
    c.Pen.Style = psSolid;
    c.Pen.Color = clBtnShadow;
    c.MoveTo(glyphBox.Left, glyphBox.Bottom - 1);
    c.LineTo(glyphBox.Left, glyphBox.Top);
    c.LineTo(glyphBox.Right, glyphBox.Top);
    c.Pen.Color = clBtnHighlight;
    c.MoveTo(glyphBox.Left, glyphBox.Bottom - 1);
    c.LineTo(glyphBox.Right - 1, glyphBox.Bottom - 1);
    c.LineTo(glyphBox.Right - 1, glyphBox.Top);
}

void DrawPictureOnPattern(TBitmap* picture, const TBitmap& source, const TBitmap* mask, int style,
                          TColor color1, TColor color2)
{
    if (!picture || picture->Empty())
        return;
    // The pattern has to be laid down first, since both the alpha and the mask route combine the
    // source with what is already in the picture.
    FillPatternRect(*picture, TRect{0, 0, picture->Width(), picture->Height()}, style, ColorToRGB(color1),
                    ColorToRGB(color2), 0, 0);
    if (source.Empty())
        return;
    // The source is drawn at its own size from the top left corner and not fitted to the picture.
    if (source.PixelFormat() == pf32bit)
        DrawBitmap32RectOver(source, *picture, TRect{0, 0, source.Width(), source.Height()}, 0, 0);
    else
        MaskXorStretch(*picture, TRect{0, 0, source.Width(), source.Height()}, source, mask);
}

// background matters only for 32-bit bitmaps, which are flattened onto it and then cover the
// canvas as an opaque block. Others go straight onto the canvas, whose pixels show through the
// mask.
void DrawMaskedBitmap(TBitmap& canvas, const TBitmap& bitmap, const TBitmap* mask, int x, int y,
                      TColor background)
{
    if (bitmap.Empty())
        return;
    if (bitmap.PixelFormat() == pf32bit) {
        TBitmap flat(bitmap.Width(), bitmap.Height(), pf24bit);
        FillBitmap(flat, ColorToRGB(background));
        DrawBitmap32Over(bitmap, flat);
        canvas.Canvas().Draw(x, y, flat);
        return;
    }
    MaskXorStretch(canvas, TRect{x, y, x + bitmap.Width(), y + bitmap.Height()}, bitmap, mask);
}

void DrawPortfolioImage(const TIcon& icon, TBitmap& target)
{
    const TIconImageList& all = icon.Images();
    // Borrowed pointers into the icon's list, in list order; they are used only during this call.
    std::vector<const TIconImage*> images;
    for (int i = 0; i < all.Count(); ++i)
        if (all.Get(i)->HasData() && all.Get(i)->GetBitsPerPixel() == 32)
            images.push_back(all.Get(i));
    if (images.empty())
        for (int i = 0; i < all.Count(); ++i)
            if (all.Get(i)->HasData())
                images.push_back(all.Get(i));
    // A margin of 10 runs around and between the images. Sizes 16 and 32 give a width of 10 + 26 +
    // 42 = 78 and a height of 32 + 20 = 52. With no image at all, a white square of 10 x 10
    // remains.
    int64_t width = 10, height = 10;
    for (const TIconImage* s : images) {
        width += s->GetWidth() + 10;
        height = std::max<int64_t>(height, s->GetHeight() + 20);
    }
    // The sums are kept in 64 bits and capped before the narrowing to int, so a long row of images
    // is cut off at the largest bitmap side.
    width = std::min<int64_t>(width, TBitmap::MaxSide);
    height = std::min<int64_t>(height, TBitmap::MaxSide);
    target.SetPixelFormat(pf32bit);
    target.SetSize(int(width), int(height));
    FillBitmap32(target, 0xFFFFFFFFu);
    int x = 10;
    for (const TIconImage* s : images) {
        const int w = s->GetWidth(), h = s->GetHeight();
        // Images stand on a common lower line, 10 above the bottom: at height 52, the one of 16
        // starts at 26 and the one of 32 at 10.
        DrawIconPicture(target, *s, x, int(height) - 10 - h, w, h);
        x += w + 10;
        // Past the capped width nothing more could be seen, so the remaining images are not
        // rendered.
        if (x >= TBitmap::MaxSide)
            break;
    }
}

} // namespace glint
