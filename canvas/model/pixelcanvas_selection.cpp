// The floating selection: lifting, committing with the "Image Transparency" and "Blend Images"
// rules and the palette of 8-bit images, pasting with the adaptation of depths, select-all,
// erase, the switches; and the mode switch that commits it.
#include "canvas/model/pixelcanvas.h"
#include "canvas/model/pixelcanvas_pattern.h"
#include "canvas/model/canvastools.h"
#include "canvas/model/imageops.h"

#include "foundation/rectangles.h"
#include "graphics/bitmapops.h"
#include "graphics/bitmapops_masks.h"
#include "graphics/bitmapops_palette.h"
#include "graphics/resampling.h"
#include "iconformats/iconproject.h"
#include "platform/colormatch.h"
#include "platform/paintcanvas.h"

#include <algorithm>

namespace glint {

using viewcells::IsPatternStyle;

// Raised by CommitSelection once CommitToMaskedImage has given an 8-bit image a new palette; the
// functions below raise it but do not lower it.
bool PaletteChanged = false;

namespace {

// A white mask pixel means transparent or screen-inverting, a black one means opaque. The top byte
// is dropped, so only the colour itself decides.
bool MaskWhite(const TBitmap& mask, int x, int y) { return (ReadColor(mask, x, y) & 0xFFFFFF) != 0; }

// Copies pixel (x, y) of from into to: stored values when the formats agree, else by colour.
void TakeBack(const TBitmap& from, TBitmap& to, int x, int y)
{
    // Stored values keep a palette index exact. The way by colour is needed once
    // CommitToMaskedImage has widened an 8-bit image to 24 bits while the kept copy is still in 8.
    if (from.PixelFormat() == to.PixelFormat())
        PutStored(to.ScanLine(y), x, to.PixelFormat(), GetStored(from.ScanLine(y), x, from.PixelFormat()));
    else
        WriteColor(to, x, y, ReadColor(from, x, y));
}

// Target becomes a w x h bitmap of the source's format and palette.
void PrepareLike(const TBitmap& source, TBitmap& target, int w, int h)
{
    // Emptied first, so that the new format and palette are set with no old pixels to convert; the
    // last SetSize then makes the rows in that format.
    target.SetSize(0, 0);
    target.SetPixelFormat(source.PixelFormat());
    if (IsPaletteFormat(source.PixelFormat()))
        target.SetColorTable(source.ColorTable());
    target.SetSize(w, h);
}

// Copies the area of source at (left, top) into target, which takes its size.
void CopyArea(const TBitmap& source, const TRect& area, TBitmap& target)
{
    // Right and Bottom are exclusive, and an inverted area gives an empty target instead of a
    // negative size.
    const int w = std::max(0, area.Right - area.Left), h = std::max(0, area.Bottom - area.Top);
    PrepareLike(source, target, w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The area may hang over the source. With Left = -2 and Right = 3 the target is 5 wide
            // and columns 0 and 1 are skipped, so the rest still lands in its proper place.
            const int sx = area.Left + x, sy = area.Top + y;
            if (sx >= 0 && sy >= 0 && sx < source.Width() && sy < source.Height())
                PutStored(target.ScanLine(y), x, source.PixelFormat(), GetStored(source.ScanLine(sy), sx, source.PixelFormat()));
        }
}

// Nearest pixels picked as the commit's plain stretch picks them: the copy of a resized selection
// is what the frame shows and the image gets.
void StretchCopy(const TBitmap& source, TBitmap& target, int w, int h)
{
    PrepareLike(source, target, w, h);
    target.Canvas().StretchDraw(TRect{0, 0, w, h}, source);
}

} // namespace

TFloatingSelection::TFloatingSelection(TPixelCanvas& box) : box_(box) { MakeMonoBitmap(&SelectionMask); }

TRect TFloatingSelection::NewContentRect(int width, int height) const
{
    // New content gets a source just right of the image, where no lifted area can lie. A 16 x 16
    // paste into a 32-wide image has the source {32, 0, 48, 16}; dropped at {0, 0, 16, 16} it
    // differs from its source, so CommitSelection writes it even if the user never moved it.
    const int shift = box_.CurrentImage() ? box_.CurrentImage()->Width() : 0;
    return {shift, 0, shift + width, height};
}

void TFloatingSelection::HideFrame()
{
    // Only the flags fall: the rectangles and the lifted pixels stay, and nothing is written to
    // the image. Repainting is left to the caller.
    FrameActive = false;
    FrameVisible = false;
}

void TFloatingSelection::ShowFrame()
{
    FrameVisible = true;
    FrameActive = true;
    box_.Repaint();
}

void TPixelCanvas::SetMode(TToolMode mode)
{
    // Cleared before the commit below, so a selection still floating when the selector is chosen
    // vacates its source area.
    if (mode == tmSelector)
        selection_.CopyOnMove = false;
    // Every change commits a moved selection, the selector chosen again included: a hidden
    // frame would otherwise leave the moved pixels to be dropped by the next press.
    selection_.CommitSelection();
    selection_.HideFrame();
    // The tools end their hover and preview, prepare the new mode and drop a held press.
    if (tools_)
        tools_->SetMode(mode);
    // Choosing the current mode again must not overwrite previousMode_, which would then name the
    // same mode twice. The tools have been told above, while mode_ still held the old value.
    if (mode != mode_) {
        previousMode_ = mode_;
        mode_ = mode;
        Notify(&TCanvasObserver::CanvasModeChanged);
    }
    Repaint();
}

void TFloatingSelection::LiftSelection()
{
    // Only copies: the image keeps its pixels under SourceRect until the commit vacates them, so a
    // selection that is dropped unmoved costs nothing. SourceRect must be set before the call.
    const TBitmap* current = box_.CurrentImage();
    if (!current)
        return;
    CopyArea(*current, SourceRect, SelectionImage);
    // With layers, or without a mask, the selection gets an all-black mask of its own size, which
    // makes every lifted pixel opaque for the commit.
    if (box_.Mask() && !box_.HasLayers())
        CopyArea(*box_.Mask(), SourceRect, SelectionMask);
    else
        SetupBitmapFilled(SelectionMask, SelectionImage.Width(), SelectionImage.Height(), pf1bit, clBlack);
    NewContent = false;
}

void TFloatingSelection::CommitSelection()
{
    // Read before HideFrame clears both flags, or the closing repaint would not happen.
    const bool shown = FrameVisible || FrameActive;
    TBitmap* current = box_.CurrentImage();
    // An unmoved selection equals what the image already holds, so it makes no undo step and only
    // loses its frame.
    if (current && FrameActive && !(DestRect == SourceRect)) {
        TEditStep area(QStringLiteral("Area"));
        area.WritesInMoved = true;
        box_.Road().Edit(area, [&] {
            // New content was not taken from the image, so an empty source keeps the commit from
            // clearing anything.
            const TRect source = NewContent ? TRect{0, 0, 0, 0} : SourceRect;
            if (current->PixelFormat() == pf32bit)
                CommitToImage32(*current, !box_.HasLayers() ? box_.Mask() : nullptr, source, DestRect,
                                SelectionFilter);
            else if (CommitToMaskedImage(*box_.Image(), *box_.Mask(), source, DestRect, SelectionFilter, false))
                PaletteChanged = true;
            // The ink mask belongs to the selection just written; left in place it would limit the
            // pixels of the next one.
            InkMask.reset();
        });
    }
    HideFrame();
    NewContent = false;
    if (shown)
        box_.Repaint();
}

void TFloatingSelection::CommitToImage32(TBitmap& image, TBitmap* mask, const TRect& source, const TRect& dest,
                                 int filter) const
{
    // A mask of another size cannot be addressed with the image's coordinates, so the commit goes
    // on without it.
    if (mask && (mask->Width() != image.Width() || mask->Height() != image.Height()))
        mask = nullptr;
    const TSplitColor b = SplitSpecialColorAlpha(box_.ColorB(), box_.AlphaB());
    // The source is vacated before the kept copies are taken. When {0, 0, 8, 8} moves to {4, 0,
    // 12, 8}, columns 4 to 7 are kept as background colour, and a transparent pixel landing there
    // shows that background and not the old picture.
    if (!CopyOnMove && source.Right > source.Left && source.Bottom > source.Top) {
        FillRect32(image, b.Pixel, source);
        if (mask)
            FillBitmapRect(*mask, b.Mask, source);
    }
    const bool rules = ImageTransparency || BlendImages;
    TBitmap keptImage, keptMask;
    if (rules) {
        keptImage.Assign(image);
        if (mask)
            keptMask.Assign(*mask);
    }
    // The whole selection is written first, already scaled and filtered; the rules then go over
    // the result and put back or blend single pixels from the kept copies.
    ScaleImageIntoRect(SelectionImage, &SelectionMask, image, mask, dest, 1, MaskAlphaThreshold, filter);
    if (!rules)
        return;
    // Clipped because the destination may lie partly outside, where there are no rows to read. The
    // ink is addressed from the unclipped dest: with dest.Left = -3 the first visible column, 0,
    // reads ink column 3.
    const TRect area = ClipRectToBounds(dest, TRect{0, 0, image.Width(), image.Height()});
    const TBitmap* ink = InkMask.get();
    for (int y = area.Top; y < area.Bottom; ++y)
        for (int x = area.Left; x < area.Right; ++x) {
            const uint32_t pasted = GetStored(image.ScanLine(y), x, pf32bit);
            const uint32_t kept = GetStored(keptImage.ScanLine(y), x, pf32bit);
            const int ix = x - dest.Left, iy = y - dest.Top;
            const bool inked = ink && ix < ink->Width() && iy < ink->Height() && GetStored(ink->ScanLine(iy), ix, ink->PixelFormat()) != 0;
            bool takeBack = false, blend = false;
            // An ink mask overrules the colour tests: uninked pixels go back, inked ones stay or
            // are blended. Without ink, blending comes next, and only then is the background
            // colour compared.
            if (ink) {
                takeBack = !inked;
                blend = inked && BlendImages;
            } else if (BlendImages) {
                blend = true;
            } else if (box_.ColorB() == ColorTransparent) {
                // Only fully transparent pixels go back; one with an alpha of 1 still replaces
                // what was there.
                takeBack = (pasted >> 24) == 0;
            } else {
                // The comparison includes alpha and is made after scaling, so an edge pixel that
                // the filter mixed with the background colour no longer matches and is written.
                takeBack = pasted == b.Pixel;
            }
            if (takeBack) {
                PutStored(image.ScanLine(y), x, pf32bit, kept);
                if (mask)
                    TakeBack(keptMask, *mask, x, y);
            } else if (blend) {
                // The mask is set from the blended value, since an opaque pixel may now stand
                // where the image was transparent; white remains only where the result is entirely
                // zero.
                const uint32_t v = BlendPixelOver(pasted, kept);
                PutStored(image.ScanLine(y), x, pf32bit, v);
                if (mask)
                    WriteColor(*mask, x, y, v == 0 ? clWhite : clBlack);
            }
        }
}

// Works as CommitToImage32 does, but transparency lives in the mask, and an 8-bit image may need a
// new palette. Returns true when a commit, not a preview, had to reduce the image to 8 bits again.
bool TFloatingSelection::CommitToMaskedImage(TBitmap& image, TBitmap& mask, const TRect& source, const TRect& dest,
                                     int filter, bool preview) const
{
    TColor bColour, bMask;
    SplitSpecialColor(box_.ColorB(), bColour, bMask);
    if (!CopyOnMove && source.Right > source.Left && source.Bottom > source.Top) {
        FillBitmapRect(image, bColour, source);
        FillBitmapRect(mask, bMask, source);
    }
    const bool rules = ImageTransparency || BlendImages;
    TBitmap keptImage, keptMask;
    if (rules) {
        keptImage.Assign(image);
        keptMask.Assign(mask);
    }
    const TPixelFormat format = image.PixelFormat();
    // Taken before the image can change its format, as the final reduction starts from these
    // colours.
    TListLongint palette;
    // The preview goes the commit's way, palette included: what floats is what will be written.
    const bool ownPalette = format == pf8bit && !box_.ToolSettings().LockRGB;
    bool blended = false;
    if (ownPalette) {
        for (TColor c : image.PaletteColors())
            palette.Add(int32_t(c));
        if (SelectionImage.PixelFormat() == pf32bit && BlendImages) {
            // Blended in 32 bits, then reduced back with the old palette to start from. The mask
            // follows the blend first: a pasted pixel over a transparent one is opaque now, and
            // kept under a set mask bit it would be written as a screen-inverting colour.
            TBitmap deep;
            ImageMaskToBitmap32(image, &mask, deep);
            // The empty source is deliberate: the area was already vacated above, in both image
            // and mask. The blend rule itself is applied inside this call.
            CommitToImage32(deep, nullptr, TRect{0, 0, 0, 0}, dest, filter);
            SplitBitmap32ToImageMask(deep, image, &mask, true, MaskAlphaThreshold);
            blended = true;
        } else {
            // The image is widened to 24 bits only when the selection brings colours the palette
            // lacks, or too many to collect. If all are present, it stays at 8 bits, keeps its
            // palette and the function returns false.
            TListLongint colours;
            if (!CollectBitmapColorsMax(SelectionImage, colours, 256) || !colours.IsSubsetOf(palette))
                image.SetPixelFormat(pf24bit);
        }
    }
    if (!blended) {
        ScaleImageIntoRect(SelectionImage, &SelectionMask, image, &mask, dest, 1, MaskAlphaThreshold, filter);
        if (rules) {
            const TRect area = ClipRectToBounds(dest, TRect{0, 0, image.Width(), image.Height()});
            const TBitmap* ink = InkMask.get();
            // Resolved to plain RGB and cut to 24 bits so that it can equal the values ReadColor
            // gives below.
            const TColor b = ColorToRGB(bColour) & 0xFFFFFF;
            for (int y = area.Top; y < area.Bottom; ++y)
                for (int x = area.Left; x < area.Right; ++x) {
                    const TColor c = ReadColor(image, x, y) & 0xFFFFFF;
                    const bool white = MaskWhite(mask, x, y);
                    // Under a white mask bit, a pixel that is itself white inverts the screen, and
                    // one of another colour is transparent. The branches tell these apart: with a
                    // transparent background colour only transparent pixels go back and inverting
                    // ones are written, while with an inverting background colour it is the
                    // reverse.
                    bool takeBack;
                    if (ink) {
                        const int ix = x - dest.Left, iy = y - dest.Top;
                        const bool inked = ix < ink->Width() && iy < ink->Height() &&
                                           GetStored(ink->ScanLine(iy), ix, ink->PixelFormat()) != 0;
                        takeBack = !inked || (BlendImages && white && c != 0xFFFFFF);
                    } else if (box_.ColorB() == ColorTransparent) {
                        takeBack = white && c != 0xFFFFFF;
                    } else if (BlendImages) {
                        // Reached only when the background colour is not transparent; here
                        // transparent and inverting pixels both give way to the image.
                        takeBack = white;
                    } else if (box_.ColorB() == ColorInverted) {
                        takeBack = white && c == 0xFFFFFF;
                    } else {
                        takeBack = c == b;
                    }
                    if (takeBack) {
                        TakeBack(keptImage, image, x, y);
                        TakeBack(keptMask, mask, x, y);
                    }
                }
        }
    }
    // An unchanged format means that no widening took place, so there is no palette to rebuild.
    if (image.PixelFormat() == format)
        return false;
    TBitmap reduced;
    ReduceColorsToPalette(image, reduced, false, false, &palette, nullptr, 256, 0, MaskAlphaThreshold);
    image.Assign(reduced);
    // Whatever format the reduction chose, the caller gets back the 8 bits it passed in.
    if (image.PixelFormat() != pf8bit)
        image.SetPixelFormat(pf8bit);
    return !preview;
}

// Runs the commit's own routines on copies, so the image stays untouched while the selection
// floats. False means there is nothing to show beyond the image itself; otherwise area is the part
// that differs from it.
bool TFloatingSelection::PreviewCommit(TBitmap& image, TBitmap& mask, TRect& area) const
{
    const TBitmap* current = box_.CurrentImage();
    if (!FrameActive || DestRect == SourceRect || !current || current->Empty() || (box_.HasLayers() && box_.LayerHidden()))
        return false;
    const bool deep = current->PixelFormat() == pf32bit;
    if (!deep && !box_.Mask())
        return false;
    const bool patterned = IsPatternStyle(box_.Viewport().TransparencyStyle);
    const bool rules = ImageTransparency || BlendImages;
    const int dw = DestRect.Right - DestRect.Left, dh = DestRect.Bottom - DestRect.Top;
    const int sw = SelectionImage.Width();
    // Large selections are stretched plainly while they move; the commit always filters.
    bool large;
    if (patterned)
        large = dw >= 300 || dh >= 300 || sw >= 300;
    else if (deep || rules)
        large = dw > 300 || dh > 300 || sw > 300;
    else
        large = dw >= 300 || dh >= 300;
    const int filter = large ? 0 : SelectionFilter;
    image.Assign(*current);
    // Mirrors the commit: copies and new content leave no hole behind.
    const bool vacates = !CopyOnMove && !NewContent;
    const TRect source = vacates ? SourceRect : TRect{0, 0, 0, 0};
    if (deep) {
        // The view of a 32-bit image never reads its mask, and the commit's pixels do not depend
        // on it: the preview leaves it out.
        mask.SetSize(0, 0);
        CommitToImage32(image, nullptr, source, DestRect, filter);
    } else {
        mask.Assign(*box_.Mask());
        CommitToMaskedImage(image, mask, source, DestRect, filter, true);
    }
    // The hole must be redrawn as well as the destination: moving {0, 0, 8, 8} to {20, 0, 28, 8}
    // gives {0, 0, 28, 8}.
    area = ClipRectToBounds(vacates ? UnionRects(SourceRect, DestRect) : DestRect, box_.ImageRect);
    return area.Left < area.Right && area.Top < area.Bottom;
}

// Expects the pasted pixels in SelectionImage already, and possibly a mask in SelectionMask. Width
// and height are those of the frame; if they differ from the bitmap's, the commit stretches it.
void TFloatingSelection::PasteImage(int width, int height)
{
    TBitmap* current = box_.CurrentImage();
    if (width <= 0 || height <= 0 || !current)
        return;
    // The image itself changes when the pasted pixels are written (a step of its own).
    box_.Road().Edit(QStringLiteral("Paste"), [&] {
        if (box_.Mode() != tmSelector)
            box_.SetMode(tmSelector);
        if (current->PixelFormat() != pf32bit) {
            if (SelectionImage.PixelFormat() == pf1bit && current->PixelFormat() != pf1bit)
                SelectionImage.SetPixelFormat(pf4bit);
            if (SelectionImage.PixelFormat() == pf32bit) {
                MakeOpaqueIfNoAlpha(SelectionImage);
                // An 8-bit image with a free palette keeps the selection in 32 bits, so that
                // CommitToMaskedImage can blend with its alpha. Elsewhere the alpha is cut to a
                // mask here.
                if (!(current->PixelFormat() == pf8bit && !box_.ToolSettings().LockRGB)) {
                    TBitmap colour;
                    SplitBitmap32ToImageMask(SelectionImage, colour, &SelectionMask, true, MaskAlphaThreshold);
                    SelectionImage.Assign(colour);
                }
            }
        } else if (SelectionImage.PixelFormat() != pf32bit) {
            TBitmap deep;
            // The mask moves into the alpha channel, which is what the 32-bit commit works with.
            ImageMaskToBitmap32(SelectionImage, SelectionMask.Empty() ? nullptr : &SelectionMask, deep);
            SelectionImage.Assign(deep);
        }
        // A mask left from an earlier selection, or none at all, would not fit the new pixels;
        // they become opaque instead.
        if (SelectionMask.Width() != SelectionImage.Width() || SelectionMask.Height() != SelectionImage.Height())
            SetupBitmapFilled(SelectionMask, SelectionImage.Width(), SelectionImage.Height(), pf1bit, clBlack);
        SourceRect = NewContentRect(SelectionImage.Width(), SelectionImage.Height());
        NewContent = true;
        // Shown at the visible top-left.
        const TPoint topLeft = box_.Viewport().ClientToImage(0, 0);
        DestRect = {0, 0, width, height};
        if (topLeft.X > 0 && topLeft.Y > 0)
            OffsetRectBy(DestRect, topLeft.X, topLeft.Y);
        if (!SelectionImage.Empty())
            ShowFrame();
    }, false);
}

void TFloatingSelection::SelectAll()
{
    // Settles any floating selection first, so that the lift below copies the finished image.
    // SourceRect has to be set before the lift, and the equal DestRect means that nothing is
    // written unless the frame is moved.
    box_.SetMode(tmSelector);
    CommitSelection();
    SourceRect = box_.ImageRect;
    LiftSelection();
    DestRect = SourceRect;
    ShowFrame();
}

void TPixelCanvas::Erase()
{
    TBitmap* current = CurrentImage();
    if (!current)
        return;
    Road().Edit(QStringLiteral("Erase"), [&] {
        // A lifted selection erases the area it came from, even if it has been moved since; with
        // no frame the whole image is cleared. Floating new content leaves the image alone and is
        // simply discarded.
        const TRect area = selection_.FrameActive && !selection_.NewContent
                               ? selection_.SourceRect
                               : TRect{0, 0, current->Width(), current->Height()};
        if (!selection_.FrameActive || !selection_.NewContent) {
            if (current->PixelFormat() == pf32bit) {
                const TSplitColor b = SplitSpecialColorAlpha(colorB_, alphaB_);
                FillRect32(*current, b.Pixel, area);
                if (!HasLayers() && Mask())
                    FillBitmapRect(*Mask(), b.Mask, area);
            } else {
                TColor colour, maskValue;
                SplitSpecialColor(colorB_, colour, maskValue);
                FillBitmapRect(*current, colour, area);
                if (Mask())
                    FillBitmapRect(*Mask(), maskValue, area);
            }
        }
        // Hidden without a commit, otherwise the floating pixels would be written into the image
        // just erased.
        selection_.HideFrame();
        selection_.NewContent = false;
    });
}

void TFloatingSelection::MoveSelection(int dx, int dy)
{
    // With no selection the whole picture is rolled instead. With one, only DestRect moves, and
    // bringing it back onto SourceRect leaves nothing to commit.
    if (!FrameActive) {
        Roll(box_, dx, dy);
        return;
    }
    OffsetRectBy(DestRect, dx, dy);
    box_.Notify(&TCanvasObserver::CanvasLayout);
    box_.Repaint();
}

void TFloatingSelection::FitSelectionFrame()
{
    // Follows a SelectionImage of a new size and marks it as new content, so the commit vacates
    // nothing. DestRect is left as it is, and with another size there the pixels are stretched.
    SourceRect = NewContentRect(SelectionImage.Width(), SelectionImage.Height());
    NewContent = true;
    if (FrameVisible)
        box_.Notify(&TCanvasObserver::CanvasLayout);
    box_.Repaint();
}

namespace {

void WriteRect(TMemoryStream& stream, const TRect& r)
{
    // The order is part of the saved state and must stay the same as in ReadRect.
    for (const int v : {r.Left, r.Top, r.Right, r.Bottom})
        stream.WriteI32LE(v);
}

TRect ReadRect(TMemoryStream& stream)
{
    TRect r;
    r.Left = stream.ReadI32LE();
    r.Top = stream.ReadI32LE();
    r.Right = stream.ReadI32LE();
    r.Bottom = stream.ReadI32LE();
    return r;
}

// A bitmap behind its length, so that the next one is found whatever the reader leaves.
void WriteBitmap(TMemoryStream& stream, const TBitmap& bitmap)
{
    // Saved to a stream of its own first, because the length has to be written before the bytes.
    TMemoryStream one;
    bitmap.SaveToStream(one);
    stream.WriteI32LE(int32_t(one.Size()));
    stream.WriteBytes(one.Bytes());
}

void ReadBitmap(TMemoryStream& stream, TBitmap& bitmap)
{
    const int32_t length = stream.ReadI32LE();
    // Taken after the length field, so the length counts the bitmap alone. With start = 40 and
    // length = 100 the next item is read at 140, even if the loader stopped at 120.
    const int64_t start = stream.Position();
    // Checked before loading, so that a damaged length cannot send the position backwards or past
    // the end.
    if (length < 0 || length > stream.Size() - start)
        throw EReadError(QStringLiteral("Invalid stream format"));
    bitmap.LoadFromStream(stream);
    stream.SetPosition(start + length);
}

} // namespace

QByteArray TFloatingSelection::SaveState() const
{
    // An empty array stands for "no selection". Otherwise 36 bytes come first, two rectangles and
    // the NewContent number, followed by the image and the mask; PutState reads them in this
    // order.
    if (!FrameActive)
        return {};
    TMemoryStream stream;
    WriteRect(stream, SourceRect);
    WriteRect(stream, DestRect);
    stream.WriteI32LE(NewContent ? 1 : 0);
    WriteBitmap(stream, SelectionImage);
    WriteBitmap(stream, SelectionMask);
    return stream.TakeBytes();
}

void TFloatingSelection::PutState(const QByteArray& state)
{
    TMemoryStream stream(state);
    SourceRect = ReadRect(stream);
    DestRect = ReadRect(stream);
    NewContent = stream.ReadI32LE() != 0;
    ReadBitmap(stream, SelectionImage);
    ReadBitmap(stream, SelectionMask);
    // The ink is not part of the saved state, so one left from another selection must not filter
    // the restored pixels.
    InkMask.reset();
    FrameActive = FrameVisible = true;
    box_.Notify(&TCanvasObserver::CanvasLayout);
    box_.Repaint();
}

void TFloatingSelection::GetSelectionBitmaps(TBitmap& image, TBitmap& mask) const
{
    const int w = DestRect.Right - DestRect.Left, h = DestRect.Bottom - DestRect.Top;
    // At the original size the bitmaps are handed over exactly; a resized frame is stretched. If
    // the frame is empty and the sizes differ, both outputs keep what the caller had in them.
    if (w == SelectionImage.Width() && h == SelectionImage.Height()) {
        image.Assign(SelectionImage);
        mask.Assign(SelectionMask);
    } else if (w > 0 && h > 0) {
        StretchCopy(SelectionImage, image, w, h);
        StretchCopy(SelectionMask, mask, w, h);
    }
}

namespace {
// One of two switches that exclude each other; true when it changed.
bool SetExclusive(bool& field, bool& other, bool value)
{
    if (field == value)
        return false;
    // Switching one on puts the other out, but switching it off does not bring the other back:
    // both may be off, and these setters never leave both on.
    field = value;
    if (value)
        other = false;
    return true;
}
} // namespace

void TFloatingSelection::SetImageTransparency(bool value)
{
    // SetExclusive stands first in the condition so that the switch changes even while the frame
    // is hidden; only the repaint depends on the frame.
    if (SetExclusive(ImageTransparency, BlendImages, value) && FrameVisible)
        box_.Repaint();
}

void TFloatingSelection::SetBlendImages(bool value)
{
    if (SetExclusive(BlendImages, ImageTransparency, value) && FrameVisible)
        box_.Repaint();
}

void TFloatingSelection::SetResampleFilter(int filter)
{
    // The preview uses this filter too, so a real change is redrawn at once while the frame is
    // visible.
    if (filter == SelectionFilter)
        return;
    SelectionFilter = uint8_t(filter);
    if (FrameVisible)
        box_.Repaint();
}

} // namespace glint
