// ConvertImage: every change of size, depth and palette mode of an image and its mask, as a
// dispatch over source format, target format, palette mode and filter.
#include "graphics/resampling.h"

#include "graphics/resampling_private.h"
#include "graphics/bitmapops.h"
#include "graphics/bitmapops_effects.h"
#include "graphics/bitmapops_masks.h"
#include "graphics/bitmapops_palette.h"
#include "platform/arith.h"
#include "platform/colormatch.h"
#include "platform/defaultpalettes.h"
#include "platform/paintcanvas.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace glint {

using namespace resample_detail;

namespace resample_detail {

// A plain draw: the source's colours matched to the target's format. On a 1-bit target only
// exact white stays white.
void PlainDraw(const TBitmap& source, TBitmap& target, int x0, int y0) {
    if (target.PixelFormat() != pf1bit) {
        target.Canvas().Draw(x0, y0, source);
        return;
    }
    TColorWriter writer(target, TMonoRule::ExactOnly);
    std::vector<uint32_t> row(size_t(source.Width()));
    for (int y = 0; y < source.Height(); ++y) {
        const int ty = y0 + y;
        // Clipping is done here by hand because PutStored gets a raw scan line, so negative
        // offsets and oversized sources are allowed.
        if (ty < 0 || ty >= target.Height()) continue;
        ReadRowBGRA(source, y, row.data());
        for (int x = 0; x < source.Width(); ++x) {
            const int tx = x0 + x;
            if (tx < 0 || tx >= target.Width()) continue;
            // Alpha is masked off: the pixel is judged by its colour alone, and a transparent
            // white one still counts as white.
            PutStored(target.ScanLine(ty), tx, pf1bit, writer.StoredFromBGR(row[size_t(x)] & 0xFFFFFF));
        }
    }
}

} // namespace resample_detail

namespace {

// Drops the old content and gives the target its format and size, so the target must not be the
// image still being read. A 1-bit target starts black, a 4-bit one gets the default colours, and
// an 8-bit one gets no palette here: the caller has to supply it. pfCustom becomes 24-bit.
void SetupTarget(TBitmap& target, TPixelFormat format, int w, int h) {
    target.Clear();
    if (format == pf1bit) {
        MakeMonoBitmap(&target);
        target.SetSize(w, h);
        FillBitmap(target, clBlack);
        return;
    }
    target.SetPixelFormat(format == pfCustom ? pf24bit : format);
    target.SetSize(w, h);
    if (format == pf4bit) target.SetColorTable(DefaultColorTable(pf4bit));
}

// In a mask black means opaque, so a missing or empty source mask gives an all-black one. An
// existing mask is copied without scaling, which is why this is used only where the image keeps
// its size.
void CopyMaskOrOpaque(const TBitmap* sourceMask, TBitmap* targetMask, int w, int h) {
    if (!targetMask) return;
    if (sourceMask && !sourceMask->Empty()) {
        targetMask->Assign(*sourceMask);
        return;
    }
    MakeMonoBitmap(targetMask);
    targetMask->SetSize(w, h);
    FillBitmap(*targetMask, clBlack);
}

// Keeps the low 24 bits of each entry, in colour value order with red lowest. No palette gives an
// empty list.
std::vector<uint32_t> PaletteColors(const TListLongint* palette) {
    std::vector<uint32_t> v;
    if (palette)
        for (int i = 0; i < palette->Count(); ++i) v.push_back(uint32_t(palette->GetItem(i)) & 0xFFFFFF);
    return v;
}

// Colour tables hold red and blue the other way round from colour values, hence the swap.
void SetColors(TBitmap& bitmap, const std::vector<uint32_t>& colors) {
    std::vector<uint32_t> table;
    for (uint32_t c : colors) table.push_back(SwapRB(c));
    bitmap.SetColorTable(table);
}

// Where an SW x SH image lands in W x H: centred and fitted with keepAspect, else the whole.
TRect PlacementRect(int SW, int SH, int W, int H, bool keepAspect) {
    TRect r{0, 0, W, H};
    if (keepAspect && SW > 0 && SH > 0) {
        // The smaller ratio makes the whole image fit. 200 x 100 into 100 x 100 scales by 0.5 and
        // lands at 0, 25, 100, 75.
        const double scale = std::min(double(W) / SW, double(H) / SH);
        const double pw = SW * scale, ph = SH * scale;
        const double l = (W - pw) / 2, t = (H - ph) / 2;
        r = TRect{Round(l), Round(t), Round(l + pw), Round(t + ph)};
        // Very flat images could round away to nothing: 1000 x 1 into 100 x 100 has both its top
        // and bottom at 50. At least one row and one column are kept.
        if (r.Bottom <= r.Top) r.Bottom = r.Top + 1;
        if (r.Right <= r.Left) r.Right = r.Left + 1;
    }
    return r;
}

// One conversion with its arguments. Run picks the route: a copy, a resize, a format change, or
// both as two separate conversions. The members are references and pointers, so the images have to
// outlive it, and the source may not be the target.
struct TConvert {
    const TBitmap& source;
    const TBitmap* sourceMask;
    TBitmap& target;
    TBitmap* targetMask;
    TPixelFormat F;
    int W, H, mode, threshold;
    bool keepAspect;
    int filter;
    const TListLongint* palette;
    bool keepInverted;

    bool HasPalette() const { return palette && palette->Count() > 0; }
    // The given palette's length doubles as the colour budget in mode 1, capped at what 8 bits can
    // index.
    int MaxColors() const { return HasPalette() ? std::min(palette->Count(), 256) : 256; }

    // 8-bit target from a 24- or 32-bit image by the palette mode.
    void Reduce8(const TBitmap& image, bool ditherToGivenPalette) {
        // Any mode other than 0 and 1 dithers. The caller's palette is used for that only when the
        // flag is set, which the format change does and the resize does not; otherwise a palette
        // is made for the image.
        if (mode == 1) {
            ReduceColorsToPalette(image, target, true, false, palette, nullptr, MaxColors(), 0, threshold);
        } else if (mode == 0) {
            ConvertToGray8(image, target, threshold);
        } else if (ditherToGivenPalette && HasPalette()) {
            SetupTarget(target, pf8bit, image.Width(), image.Height());
            SetColors(target, PaletteColors(palette));
            target.Canvas().StretchHalftone(TRect{0, 0, W, H}, image, TRect{0, 0, image.Width(), image.Height()});
        } else {
            ReduceTo256Colors(image, target, true, 2, false);
        }
    }

    // Size and format already fit, but an 8-bit image may still have to change its colours, so
    // this is not always a plain copy. The mask is passed on in every case.
    void NoChange() {
        if (F == pf1bit) MakeMonoBitmap(&target);
        // Only an 8-bit result can take the palette (a stale 8-bit target of another wanted format
        // would otherwise come back 8-bit).
        if (F == pf8bit && target.PixelFormat() == pf8bit && HasPalette()) {
            target.SetSize(W, H);
            SetColors(target, PaletteColors(palette));
            // The target has the wanted colours by now, so drawing into it does the matching:
            // dithered in mode 2, nearest otherwise. Mode 0 turns the result grey afterwards.
            if (mode == 2) {
                target.Canvas().StretchHalftone(TRect{0, 0, W, H}, source, TRect{0, 0, W, H});
            } else {
                PlainDraw(source, target, 0, 0);
                if (mode == 0) GrayscaleBitmap(target);
            }
        } else if (F == pf8bit && mode == 0) {
            // Without a usable palette, grey mode draws into a ramp where index i is grey i. Entry
            // 128 is 0x808080; red and blue are equal, so no swap is needed.
            SetupTarget(target, pf8bit, W, H);
            std::vector<uint32_t> greys(256);
            for (uint32_t i = 0; i < 256; ++i) greys[i] = i * 0x010101;
            target.SetColorTable(greys);
            PlainDraw(source, target, 0, 0);
        } else {
            target.Assign(source);
        }
        CopyMaskOrOpaque(sourceMask, targetMask, W, H);
    }

    TRect Placement(bool& whole) const {
        const TRect r = PlacementRect(source.Width(), source.Height(), W, H, keepAspect);
        whole = r == TRect{0, 0, W, H};
        return r;
    }

    // The source joined with its mask into 32 bits, resized to the placement and placed on a
    // transparent W x H image when the placement is not whole.
    std::unique_ptr<TBitmap> Resized32(const TRect& place, bool whole) {
        // Image and mask are joined before resizing, so both are sampled in the same way and stay
        // aligned. The mask is cut out of the alpha again later, by the caller.
        TBitmap joined;
        ImageMaskToBitmap32(source, sourceMask, joined);
        const int pw = place.Right - place.Left, ph = place.Bottom - place.Top;
        auto sized = std::make_unique<TBitmap>(pw, ph, pf32bit);
        if (filter != 0) ResampleBitmap32(joined, *sized, filter);
        else PlainStretch(joined, *sized);
        if (whole) return sized;
        auto placed = std::make_unique<TBitmap>(W, H, pf32bit);
        CopyRawRect(*sized, *placed, 0, 0, pw, ph, place.Left, place.Top);
        return placed;
    }

    // Reached only when source and target format agree. A 32-bit image is resized directly; the
    // others go through a joined 32-bit image and are brought back to their format, with the mask
    // taken from the resized alpha.
    void Resize() {
        bool whole = true;
        const TRect place = Placement(whole);
        const TPixelFormat SF = source.PixelFormat();
        if (targetMask) {
            MakeMonoBitmap(targetMask);
            targetMask->SetSize(W, H);
        }
        SetupTarget(target, F, W, H);
        // Unfiltered 8-bit results are drawn into the source's own palette at the end, so it has
        // to be in place first.
        if (F == pf8bit && SF == pf8bit) target.SetColorTable(source.ColorTable());
        // The margin left by keepAspect becomes transparent: black in the image and white in the
        // mask.
        if (!whole) {
            if (F != pf32bit) FillBitmap(target, clBlack);
            if (targetMask) FillBitmap(*targetMask, clWhite);
        }
        const int pw = place.Right - place.Left, ph = place.Bottom - place.Top;
        // The alpha carries the transparency here, so the source mask is not read; the target mask
        // is derived from the finished alpha.
        if (F == pf32bit) {
            if (whole) {
                if (filter != 0) ResampleBitmap32(source, target, filter);
                else PlainStretch(source, target);
            } else {
                TBitmap sized(pw, ph, pf32bit);
                if (filter != 0) ResampleBitmap32(source, sized, filter);
                else PlainStretch(source, sized);
                CopyRawRect(sized, target, 0, 0, pw, ph, place.Left, place.Top);
            }
            if (targetMask) MakeMaskFromAlpha(target, *targetMask, threshold);
            return;
        }
        const std::unique_ptr<TBitmap> img = Resized32(place, whole);
        if (F == pf24bit) {
            SplitBitmap32ToImageMask(*img, target, targetMask, keepInverted, threshold);
            return;
        }
        // Filtering mixes colours that the source palette may lack, so the 8-bit result is reduced
        // anew before the mask is split off.
        if (filter != 0 && F == pf8bit) {
            Reduce8(*img, false);
            SplitBitmap32ToImageMaskAny(*img, target, targetMask, keepInverted, threshold);
            return;
        }
        // The remaining formats are split first, so that the draw sees plain 24-bit colours and
        // the mask already exists.
        if (filter != 0) {
            TBitmap rgb;
            SplitBitmap32ToImageMask(*img, rgb, targetMask, keepInverted, threshold);
            PlainDraw(rgb, target, 0, 0);
            return;
        }
        // Without a filter no threshold split of the colours takes place: the stretched image is
        // drawn as it is, and only the mask follows the threshold.
        PlainDraw(*img, target, 0, 0);
        if (targetMask) MakeMaskFromAlpha(*img, *targetMask, threshold);
    }

    // Width and height equal the source's here, so masks can be copied unscaled. A 32-bit source
    // gets its mask from the alpha at the threshold; for the other sources the given mask is
    // passed on, or an opaque one is made.
    void ChangeFormat() {
        const TPixelFormat SF = source.PixelFormat();
        SetupTarget(target, F, W, H);
        switch (F) {
        case pf1bit:
        case pf4bit: {
            TBitmap rgb;
            const TBitmap* from = &source;
            if (SF == pf32bit) {
                SplitBitmap32ToImageMask(source, rgb, targetMask, keepInverted, threshold);
                from = &rgb;
            } else {
                CopyMaskOrOpaque(sourceMask, targetMask, W, H);
            }
            // Mode 2 dithers, with a separate routine for each depth. Grey mode matters only for 4
            // bits, where the picture is made grey before its colours are matched; a 1-bit target
            // then takes the plain draw, as in mode 1.
            if (mode == 2) {
                if (F == pf1bit) target.Canvas().StretchHalftone(TRect{0, 0, W, H}, *from, TRect{0, 0, W, H});
                else DitherTo16Colors(*from, target);
            } else if (F == pf4bit && mode == 0) {
                TBitmap grey;
                grey.Assign(*from);
                GrayscaleBitmap(grey);
                PlainDraw(grey, target, 0, 0);
            } else {
                PlainDraw(*from, target, 0, 0);
            }
            return;
        }
        case pf8bit:
            if (SF == pf32bit || SF == pf24bit) {
                // The reduction fills the 8-bit target first, because the split that follows works
                // on that finished target as well as on the mask.
                Reduce8(source, true);
                if (SF == pf32bit) {
                    if (targetMask) {
                        MakeMonoBitmap(targetMask);
                        targetMask->SetSize(W, H);
                    }
                    SplitBitmap32ToImageMaskAny(source, target, targetMask, keepInverted, threshold);
                } else {
                    CopyMaskOrOpaque(sourceMask, targetMask, W, H);
                }
                // This takes the mask as input, so it has to wait until the mask is complete.
                if (mode == 2) EnsureBlackWhiteForMask(target, targetMask);
            } else if (SF == pf1bit || SF == pf4bit) {
                // At most 16 colours fit easily into 256 entries, so they are taken over as they
                // are and the palette mode plays no part.
                TListLongint colors;
                for (TColor c : source.PaletteColors()) colors.Add(int32_t(c));
                FitPaletteToBitmap(target, colors, true);
                PlainDraw(source, target, 0, 0);
                CopyMaskOrOpaque(sourceMask, targetMask, W, H);
            } else {
                // The reducers take 24- or 32-bit images, so the other depths are raised to 24
                // bits first. In mode 2 a given palette is not used on this path.
                TBitmap rgb;
                rgb.Assign(source);
                if (SF != pfCustom) rgb.SetPixelFormat(pf24bit);
                if (mode == 1) ReduceColorsToPalette(rgb, target, true, false, palette, nullptr, MaxColors(), 0, threshold);
                else if (mode == 0) ConvertToGray8(rgb, target, threshold);
                else ReduceTo256Colors(rgb, target, true, 2, false);
                CopyMaskOrOpaque(sourceMask, targetMask, W, H);
                if (mode == 2) EnsureBlackWhiteForMask(target, targetMask);
            }
            return;
        case pf24bit:
            if (SF == pf32bit) {
                SplitBitmap32ToImageMask(source, target, targetMask, keepInverted, threshold);
            } else {
                PlainDraw(source, target, 0, 0);
                CopyMaskOrOpaque(sourceMask, targetMask, W, H);
            }
            return;
        case pf32bit:
            // The mask goes into the alpha and is also handed on as a separate mask, so a caller
            // can use either.
            ImageMaskToBitmap32(source, sourceMask, target);
            CopyMaskOrOpaque(sourceMask, targetMask, W, H);
            return;
        default:
            PlainDraw(source, target, 0, 0);
            CopyMaskOrOpaque(sourceMask, targetMask, W, H);
            return;
        }
    }

    // Sorts the request by what changes. When both size and format do, each pass through
    // ConvertImage is asked for one of them, with a temporary image and mask in between.
    void Run() {
        const int SW = source.Width(), SH = source.Height();
        const TPixelFormat SF = source.PixelFormat();
        if (targetMask) MakeMonoBitmap(targetMask);
        const bool sizeChanges = W != SW || H != SH;
        if (!sizeChanges && F == SF) {
            NoChange();
        } else if (F == SF) {
            Resize();
        } else if (!sizeChanges) {
            ChangeFormat();
        } else {
            const int bitsF = PixelFormatBits(F), bitsS = PixelFormatBits(SF);
            bool resizeFirst;
            // Filtering needs full colours. From 24 to 8 bits the resize comes first, while the
            // source still has its depth; from 8 to 24 the format changes first, so that the
            // filter works on 24 bits. A 32-bit target also has its format changed first.
            if (filter != 0) resizeFirst = F != pf32bit && (bitsF <= bitsS || bitsS > 8);
            else resizeFirst = (bitsF <= 8 && bitsF < bitsS) || int64_t(W) * H > int64_t(SW) * SH;
            TBitmap tempImage, tempMask;
            TBitmap* tm = &tempMask;
            if (resizeFirst) {
                ConvertImage(source, sourceMask, tempImage, tm, SF, W, H, mode, threshold, keepAspect, filter, palette,
                             keepInverted);
            } else {
                ConvertImage(source, sourceMask, tempImage, tm, F, SW, SH, mode, threshold, keepAspect, filter, palette,
                             keepInverted);
            }
            ConvertImage(tempImage, tm, target, targetMask, F, W, H, mode, threshold, keepAspect, filter, palette,
                         keepInverted);
        }
        // Formats above 8 bits have no palette to make grey, so their pixels are changed once
        // everything else is done. For 8 bits and less, mode 0 is dealt with in the steps above.
        if (PixelFormatBits(F) > 8 && mode == 0) GrayscaleBitmap(target);
    }
};

} // namespace

// Settles the arguments before TConvert runs: overlapping images are copied, an empty mask counts
// as none, negative sizes become 0 and the filter is held to 0 to 8.
void ConvertImage(const TBitmap& sourceIn, const TBitmap* sourceMaskIn, TBitmap& target, TBitmap* targetMask,
                  TPixelFormat format, int width, int height, int paletteMode, int threshold, bool keepAspect,
                  int filter, const TListLongint* palette, bool keepInverted) {
    // A caller may convert an image into itself: work from copies then.
    std::unique_ptr<TBitmap> sourceCopy, maskCopy;
    const TBitmap* source = &sourceIn;
    const TBitmap* sourceMask = sourceMaskIn;
    // The target and its mask are cleared before the source is read, so without a copy the picture
    // would be gone.
    if (&sourceIn == &target || &sourceIn == targetMask) {
        sourceCopy = sourceIn.Clone();
        source = sourceCopy.get();
    }
    if (sourceMaskIn && (sourceMaskIn == &target || sourceMaskIn == targetMask)) {
        maskCopy = sourceMaskIn->Clone();
        sourceMask = maskCopy.get();
    }
    if (sourceMask && sourceMask->Empty()) sourceMask = nullptr;
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == 0 || height == 0) {
        // Nothing to place: an empty image and mask of the wanted format.
        SetupTarget(target, format, width, height);
        if (targetMask) {
            MakeMonoBitmap(targetMask);
            targetMask->SetSize(width, height);
        }
        return;
    }
    TConvert{*source, sourceMask, target, targetMask, format, width, height, paletteMode, threshold, keepAspect,
             std::clamp(filter, 0, 8), palette, keepInverted}
        .Run();
}

// Has three routes: a source of the right size is drawn as it is, a filter goes through
// ConvertImage, and the rest is stretched plainly. An empty rectangle, one with swapped corners or
// an empty source draws nothing.
void ScaleImageIntoRect(const TBitmap& source, const TBitmap* sourceMask, TBitmap& target, TBitmap* targetMask,
                        const TRect& rect, int paletteMode, int threshold, int filter) {
    const int rw = rect.Right - rect.Left, rh = rect.Bottom - rect.Top;
    if (rw <= 0 || rh <= 0 || source.Empty()) return;
    if (sourceMask && sourceMask->Empty()) sourceMask = nullptr;
    // Between two 32-bit images the pixels are copied raw, so alpha replaces alpha; every other
    // pairing is matched to the target's colours.
    const auto place = [&](const TBitmap& image) {
        if (target.PixelFormat() == pf32bit && image.PixelFormat() == pf32bit)
            CopyRawRect(image, target, 0, 0, image.Width(), image.Height(), rect.Left, rect.Top);
        else
            PlainDraw(image, target, rect.Left, rect.Top);
    };
    // A target without alpha takes a 32-bit picture split at the threshold, whatever the size:
    // the mask from alpha, black under it (white where the pixel is 0x00FFFFFF).
    const auto placeSplit = [&](const TBitmap& image32) {
        TBitmap colour, mask;
        SplitBitmap32ToImageMask(image32, colour, &mask, true, threshold);
        PlainDraw(colour, target, rect.Left, rect.Top);
        if (targetMask) PlainDraw(mask, *targetMask, rect.Left, rect.Top);
    };
    const bool split = source.PixelFormat() == pf32bit && target.PixelFormat() != pf32bit;
    if (source.Width() == rw && source.Height() == rh) {
        if (split) {
            placeSplit(source);
            return;
        }
        place(source);
        // Without a source mask the target mask is left as it was on this route.
        if (targetMask && sourceMask) PlainDraw(*sourceMask, *targetMask, rect.Left, rect.Top);
        return;
    }
    if (filter != 0) {
        TBitmap image, mask;
        // Asking for the target's own format lets the result be placed directly. The rectangle
        // sets the exact size, so the aspect is not kept.
        ConvertImage(source, sourceMask, image, &mask, target.PixelFormat(), rw, rh, paletteMode, threshold, false,
                     filter, nullptr, false);
        place(image);
        if (targetMask) PlainDraw(mask, *targetMask, rect.Left, rect.Top);
        return;
    }
    TBitmap joined;
    // Joining first stretches image and mask in one go, and the mask is then cut from the
    // stretched alpha, so their edges match.
    ImageMaskToBitmap32(source, sourceMask, joined);
    TBitmap stretched(rw, rh, pf32bit);
    PlainStretch(joined, stretched);
    if (split) {
        placeSplit(stretched);
        return;
    }
    if (target.PixelFormat() == pf32bit) target.Canvas().Draw(rect.Left, rect.Top, stretched);
    else PlainDraw(stretched, target, rect.Left, rect.Top);
    if (targetMask) {
        TBitmap mask;
        MakeMaskFromAlpha(stretched, mask, threshold);
        PlainDraw(mask, *targetMask, rect.Left, rect.Top);
    }
}

namespace {

// 8-bit target from a 24- or 32-bit image by the palette mode, black and white kept.
void ReduceByMode(const TBitmap& image, TBitmap& target, const TListLongint* palette, int mode, int threshold) {
    // Unlike Reduce8, the colour budget is 256 whatever the palette's length, and any mode other
    // than 1 and 2 gives grey.
    if (mode == 1) ReduceColorsToPalette(image, target, true, false, palette, nullptr, 256, 0, threshold);
    else if (mode == 2) ReduceTo256Colors(image, target, true, 2, false);
    else ConvertToGray8(image, target, threshold);
}

// A plain stretch that stays in the source's format. The target and the intermediate image both
// get the source's palette, because the raw copy into the placement moves indices, which mean the
// same only under equal tables.
void ResizeInFormat(const TBitmap& source, TBitmap& target, bool keepAspect, int width, int height) {
    const TPixelFormat format = source.PixelFormat();
    const TRect place = PlacementRect(source.Width(), source.Height(), width, height, keepAspect);
    SetupTarget(target, format, width, height);
    if (IsPaletteFormat(format)) target.SetColorTable(source.ColorTable());
    if (place == TRect{0, 0, width, height}) {
        PlainStretch(source, target);
        return;
    }
    FillBitmap(target, clBlack);
    const int pw = place.Right - place.Left, ph = place.Bottom - place.Top;
    TBitmap sized;
    SetupTarget(sized, format, pw, ph);
    if (IsPaletteFormat(format)) sized.SetColorTable(source.ColorTable());
    PlainStretch(source, sized);
    CopyRawRect(sized, target, 0, 0, pw, ph, place.Left, place.Top);
}

// The counterpart of TConvert's format change for callers without masks. The size stays the
// source's, and a 32-bit source loses its alpha at the threshold with inverted pixels kept.
void ChangeFormatOnly(const TBitmap& source, TBitmap& target, TPixelFormat format, const TListLongint* palette,
                      int threshold, int mode) {
    const TPixelFormat SF = source.PixelFormat();
    const int W = source.Width(), H = source.Height();
    if (format == pf32bit) {
        ImageMaskToBitmap32(source, nullptr, target);
        return;
    }
    if (format == pf24bit && SF == pf32bit) {
        SplitBitmap32ToImageMask(source, target, nullptr, true, threshold);
        return;
    }
    if (format == pf8bit) {
        if (SF == pf32bit || SF == pf24bit) {
            ReduceByMode(source, target, palette, mode, threshold);
            // Again the split follows the reduction, since it works on the 8-bit target; no mask
            // is wanted here.
            if (SF == pf32bit) SplitBitmap32ToImageMaskAny(source, target, nullptr, true, threshold);
        } else if (SF == pf1bit || SF == pf4bit) {
            SetupTarget(target, pf8bit, W, H);
            TListLongint colors;
            for (TColor c : source.PaletteColors()) colors.Add(int32_t(c));
            FitPaletteToBitmap(target, colors, true);
            PlainDraw(source, target, 0, 0);
        } else {
            TBitmap rgb;
            rgb.Assign(source);
            rgb.SetPixelFormat(pf24bit);
            ReduceByMode(rgb, target, palette, mode, threshold);
        }
        if (mode == 2) EnsureBlackWhiteForMask(target, nullptr);
        return;
    }
    SetupTarget(target, format, W, H);
    if ((format == pf1bit || format == pf4bit) && SF == pf32bit) {
        TBitmap rgb;
        SplitBitmap32ToImageMask(source, rgb, nullptr, true, threshold);
        PlainDraw(rgb, target, 0, 0);
        return;
    }
    PlainDraw(source, target, 0, 0);
}

} // namespace

// Height comes before width in the argument list. The source is not copied, so the target has to
// be a different image. All resizing here is plain: smooth only affects the order of the two
// passes.
void ResampleBitmapToFormat(const TBitmap& source, TBitmap& target, TPixelFormat format, const TListLongint* palette,
                            bool smooth, bool keepAspect, int threshold, int paletteMode, int height, int width) {
    const int SW = source.Width(), SH = source.Height();
    const TPixelFormat SF = source.PixelFormat();
    const bool sizeChanges = width != SW || height != SH;
    if (!sizeChanges && format == SF) {
        if (format == pf1bit) MakeMonoBitmap(&target);
        target.Assign(source);
    } else if (format == SF) {
        ResizeInFormat(source, target, keepAspect, width, height);
    } else if (!sizeChanges) {
        ChangeFormatOnly(source, target, format, palette, threshold, paletteMode);
    } else {
        const int bitsF = PixelFormatBits(format), bitsS = PixelFormatBits(SF);
        const auto deep = [](TPixelFormat f) { return f == pf24bit || f == pf32bit; };
        bool resizeFirst = int64_t(width) * height > int64_t(SW) * SH;
        // When the area does not grow, smooth changes the format first for 24 to 32 bits and for
        // 32 to 16, and resizes first for 24 to 8 or 8 to 24. Without smooth, 8 to 24 changes the
        // format first.
        if (!resizeFirst && smooth) resizeFirst = !((deep(format) && deep(SF)) || (bitsF > 8 && bitsF < bitsS));
        else if (!resizeFirst) resizeFirst = !(bitsF > 8 || bitsF >= bitsS);
        TBitmap temp;
        // Each pass asks for one change: the first keeps either the source's format or its size,
        // and the second makes up the difference from the temporary image.
        if (resizeFirst) ResampleBitmapToFormat(source, temp, SF, palette, smooth, keepAspect, threshold, paletteMode, height, width);
        else ResampleBitmapToFormat(source, temp, format, palette, smooth, keepAspect, threshold, paletteMode, SH, SW);
        ResampleBitmapToFormat(temp, target, format, palette, smooth, keepAspect, threshold, paletteMode, height, width);
    }
}

} // namespace glint
