// The canvas model: binding to an image or a layer list, the view buffer, the module routines.
#include "canvas/model/pixelcanvas.h"
#include "canvas/model/canvastools.h"

#include "graphics/bitmapops.h"
#include "graphics/bitmapops_composite.h"
#include "graphics/bitmapops_masks.h"
#include "iconformats/icon.h"
#include "iconformats/iconproject.h"
#include "iconformats/iconimage.h"
#include "platform/colormatch.h"
#include "appbase/model/iconapputils.h"

#include <algorithm>

namespace glint {

bool RepaintPending = false;

TPixelCanvas::TPixelCanvas()
{
    // Gives the view buffer and the layout a valid state before anything is bound.
    RebuildView();
}

TPixelCanvas::~TPixelCanvas() = default;

void TPixelCanvas::AddObserver(TCanvasObserver* observer)
{
    // Null and repeated observers are ignored, so one registration means one notification. The
    // list holds plain pointers: an observer must be removed before it is destroyed.
    if (observer && std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void TPixelCanvas::RemoveObserver(TCanvasObserver* observer)
{
    std::erase(observers_, observer);
}

TLiveImage LiveImageOf(const TPixelCanvas& box)
{
    return TLiveImage{box.IconImage(), box.CurrentImage(), box.HasLayers() ? nullptr : box.Mask(), box.Layers()};
}

TBitmap* TPixelCanvas::CurrentImage() const
{
    return Edited().Current();
}

void TPixelCanvas::SetSource(TEditedSource* source)
{
    // What is bound is taken before the source changes, then bound to the new one, so the canvas
    // goes on with the same image and layers. A null source returns the canvas to its own.
    const TEditedImage bound = Edited();
    if (source_ == &own_)
        own_.HandOver();
    source_ = source ? source : &own_;
    source_->Bind(bound);
}

void TPixelCanvas::SetIconImage(TIconImage* subIcon)
{
    // A press in progress belongs to the old image and is dropped only when the image really
    // changes; setting the same one again just reloads it.
    if (subIcon != IconImage()) {
        if (tools_)
            tools_->DropPress();
        source_->Bind({subIcon, Layers()});
    }
    ReloadIconImage();
}

void TPixelCanvas::ReloadIconImage()
{
    if (TIconImage* image = IconImage()) {
        // The pixels must be unpacked before Image() is copied into the selection image below.
        image->UnpackPixels();
        selection_.SelectionImage.Assign(*Image());
    }
    RebuildView();
}

const TBitmap& TViewBuffer::Get() const
{
    // The view is composed on the first read after an invalidation, so several changes between two
    // reads cost one composition.
    if (stale_) {
        box_.ComposeViewInto(bitmap_);
        stale_ = false;
    }
    return bitmap_;
}

TBitmap& TViewBuffer::Fill()
{
    // The caller writes the pixels itself, so the stale mark is cleared; otherwise the next Get
    // would compose over them.
    stale_ = false;
    return bitmap_;
}

void TViewBuffer::Invalidate(int width, int height)
{
    // The size is recorded at once although the pixels wait for Get, so it can be known without
    // composing.
    stale_ = true;
    width_ = width;
    height_ = height;
}

void TPixelCanvas::ComposeView()
{
    ComposeView(CurrentImage());
}

void TPixelCanvas::ComposeView(const TBitmap* current)
{
    // With no image the view is a 32 x 32 field of the background colour, and an empty image keeps
    // its own size. Both are filled right here, because ComposeViewInto leaves the view untouched
    // in these cases.
    if (!current || current->Empty()) {
        TBitmap& view = ViewBuffer.Fill();
        SetupBitmap32Filled(view, current ? current->Width() : 32, current ? current->Height() : 32,
                            ColorToOpaquePixel(viewport_.TransparencyColor));
        ImageRect = current ? TRect{0, 0, view.Width(), view.Height()} : TRect{0, 0, 32, 32};
        return;
    }
    ViewBuffer.Invalidate(current->Width(), current->Height());
    ImageRect = {0, 0, current->Width(), current->Height()};
}

void TPixelCanvas::ComposeViewInto(TBitmap& view) const
{
    const TBitmap* current = CurrentImage();
    if (!current || current->Empty())
        return;
    if (const TIconLayersList* layers = Layers()) {
        // Emptied before the format changes, so that old pixels are not converted only to be drawn
        // over.
        view.SetSize(0, 0);
        view.SetPixelFormat(pf32bit);
        view.SetSize(current->Width(), current->Height());
        layers->Render(view, viewport_.TransparencyColor);
    } else {
        ComposeImageView(*current, Mask(), view);
    }
}

void TPixelCanvas::ComposeImageView(const TBitmap& image, const TBitmap* mask, TBitmap& view) const
{
    if (image.PixelFormat() == pf32bit) {
        // Every pixel is drawn over, so a view of the right size is reused as it stands.
        if (view.PixelFormat() != pf32bit || view.Width() != image.Width() || view.Height() != image.Height()) {
            view.SetSize(0, 0);
            view.SetPixelFormat(pf32bit);
            view.SetSize(image.Width(), image.Height());
        }
        DrawBitmap32OnColor(image, view, viewport_.TransparencyColor);
    } else {
        // The icon rule on colours: the background, AND the mask, XOR the image.
        TBitmap rgb;
        // Works on a copy: the conversion to 24 bits must not change the edited image.
        rgb.Assign(image);
        rgb.SetPixelFormat(pf24bit);
        // A mask of another size is left out and the image is shown unmasked.
        if (mask && mask->Width() == rgb.Width() && mask->Height() == rgb.Height())
            RenderMaskedOnColor(rgb, *mask, view, viewport_.TransparencyColor);
        else
            view.Assign(rgb);
    }
    if (view.PixelFormat() != pf32bit)
        view.SetPixelFormat(pf32bit);
}

void TPixelCanvas::RebuildView()
{
    // Composing comes first because it sets ImageRect and the view's size, on which the scale and
    // layout that follow depend.
    ComposeView();
    selection_.HideFrame();
    viewport_.ViewDirty = true;
    viewport_.ApplyAutoScale();
    viewport_.UpdateLayout(nullptr, false);
}

// The path for changed pixels at an unchanged size: unlike RebuildView it leaves the selection
// frame alone. Observers are told last, when the view is marked stale and PixelsChanged has run.
void TPixelCanvas::ImageChanged()
{
    const TEditedImage edited = Edited();
    const TBitmap* current = edited.Current();
    ComposeView(current);
    // Both images are indexed here, so the selection takes over the table to keep its indexes on
    // the same colours.
    if (current && current->PixelFormat() == pf8bit && selection_.SelectionImage.PixelFormat() == pf8bit)
        selection_.SelectionImage.SetColorTable(current->ColorTable());
    selection_.InkMask.reset();
    viewport_.ImageChanged();
    edited.PixelsChanged();
    Notify(&TCanvasObserver::CanvasChanged);
}

void TPixelCanvas::SetLayers(TIconLayersList* list, TIconImage* subIcon)
{
    // Kept from before the binding changes: the steps below need the list being left, to reset it
    // and to write it back.
    TIconLayersList* const shown = Layers();
    if (tools_ && list != shown)
        tools_->DropPress();
    // Each showing of a layer list starts at its first layer.
    if (shown)
        shown->SetCurrent(0);
    if (list)
        list->SetCurrent(0);
    if (list) {
        // An empty list starts out from the icon image's content.
        if (list->Count() == 0 && subIcon)
            list->Assign(*subIcon);
        source_->Bind({IconImage(), list});
        selection_.SelectionImage.SetPixelFormat(pf32bit);
        RebuildView();
        Repaint();
    } else {
        // On leaving layers their result is written to the image before it is bound, so the reload
        // below shows it.
        if (shown && subIcon)
            shown->AssignTo(*subIcon);
        // Bound first, so SetIconImage finds the same image and goes straight to the reload.
        source_->Bind({subIcon, nullptr});
        SetIconImage(subIcon);
    }
}

bool TPixelCanvas::SetCurrentLayer(int index)
{
    TIconLayersList* const layers = Layers();
    if (layers && index != layers->Current()) {
        // An index past the end selects the last layer. A negative index, or an empty list, whose
        // limit is -1, changes nothing.
        index = std::min(index, layers->Count() - 1);
        if (index >= 0) {
            if (tools_)
                tools_->DropPress();
            layers->SetCurrent(index);
        }
    }
    return LayerHidden();
}

int TPixelCanvas::CurrentLayer() const
{
    return Edited().CurrentLayer();
}

bool TPixelCanvas::LayerHidden() const
{
    return Edited().LayerHidden();
}

void TPixelCanvas::ComposeLayers(TBitmap& bitmap, TColor background) const
{
    if (const TIconLayersList* layers = Layers())
        layers->Render(bitmap, background);
}

void TPixelCanvas::UpdateView()
{
    // The options, the background settings and layer visibility come here: a moved or pasted
    // selection is written rather than dropped by the rebuild.
    selection_.CommitSelection();
    SetCurrentLayer(CurrentLayer());
    RebuildView();
    Repaint();
}

void TPixelCanvas::ImageResized()
{
    const TBitmap* current = CurrentImage();
    if (current) {
        // The selection's image and mask are brought to the new size before the view and the tools
        // are told of the change.
        selection_.SelectionImage.Assign(*current);
        if (Mask())
            selection_.SelectionMask.Assign(*Mask());
    }
    ImageChanged();
    RebuildView();
    // The automatic zoom and the scroll ranges follow the new size.
    viewport_.ApplyAutoScale();
    viewport_.UpdateLayout(nullptr, true);
}

// ---- Module routines ----

void SplitSpecialColor(TColor code, TColor& color, TColor& mask)
{
    // Follows the icon rule, background AND mask XOR colour: a white mask keeps the background,
    // black then leaves it as it is and white inverts it. An ordinary colour has a black mask,
    // which clears the background first.
    if (code == ColorTransparent) {
        color = 0;
        mask = 0xFFFFFF;
    } else if (code == ColorInverted) {
        color = 0xFFFFFF;
        mask = 0xFFFFFF;
    } else {
        color = code;
        mask = 0;
    }
}

TSplitColor SplitSpecialColorAlpha(TColor code, uint8_t alpha)
{
    if (code == ColorTransparent)
        return {0, 0xFFFFFF, 0};
    if (code == ColorInverted)
        return {0xFFFFFF, 0xFFFFFF, 0xFFFFFFFFu};
    // Red and blue swap places and the alpha goes on top: code 0x0080FF with alpha 255 becomes the
    // pixel 0xFFFF8000. On the next line alpha 0 gives a white mask, as for the transparent code.
    const uint32_t pixel = ((code & 0xFF) << 16) | (code & 0xFF00) | ((code >> 16) & 0xFF) | uint32_t(alpha) << 24;
    return {code, alpha != 0 ? 0u : 0xFFFFFFu, pixel};
}

void SplitColorPair(TColor c1, uint8_t a1, TColor c2, uint8_t a2, bool gradient, TSplitColor& s1, TSplitColor& s2)
{
    s1 = SplitSpecialColorAlpha(c1, a1);
    s2 = SplitSpecialColorAlpha(c2, a2);
    if (!gradient)
        return;
    // The transparent end takes the other end's colour with alpha 0 and an opaque mask, so only
    // the alpha changes along the gradient. Two special colours have no colour to lend and stay as
    // split.
    const auto special = [](TColor c) { return c == ColorTransparent || c == ColorInverted; };
    // A transparent end fades the other colour out instead of fading through black.
    if (c1 == ColorTransparent && !special(c2))
        s1 = {c2, 0, s2.Pixel & 0xFFFFFF};
    else if (c2 == ColorTransparent && !special(c1))
        s2 = {c1, 0, s1.Pixel & 0xFFFFFF};
}

// Right and Bottom are the last point's own coordinates, not one past it, so a single point (3, 4)
// gives {3, 4, 3, 4}.
TRect PointsBounds(const TListPoint& points)
{
    if (points.Count() == 0)
        return {0, 0, 0, 0};
    TPoint p = points.GetItem(0);
    TRect r{p.X, p.Y, p.X, p.Y};
    for (int32_t i = 1; i < points.Count(); ++i) {
        p = points.GetItem(i);
        r.Left = std::min(r.Left, p.X);
        r.Top = std::min(r.Top, p.Y);
        r.Right = std::max(r.Right, p.X);
        r.Bottom = std::max(r.Bottom, p.Y);
    }
    return r;
}

bool PixelPatternAllows(int pattern, int x, int y, int dx, int dy, int phase)
{
    // Testing the lowest bit works for negative offsets too, where a remainder would be -1.
    // Patterns 2 and 3 are complements, and phase swaps them: at x = 2, y = 3 pattern 2 allows
    // phase 0 and pattern 3 allows phase 1.
    const auto odd = [](int v) { return (v & 1) != 0; };
    switch (pattern) {
    case 1: return !odd(dx + dy);
    case 2: return odd(x + y + phase);
    case 3: return !odd(x + y + phase);
    case 4: return !odd(dy);
    case 5: return !odd(dx);
    default: return true;
    }
}

TRect SquareRect(const TRect& rect)
{
    TRect r = rect;
    const int w = r.Right - r.Left, h = r.Bottom - r.Top;
    // The shorter side grows to the longer one, with Left and Top fixed and the direction kept.
    // {10, 10, 4, 30} is -6 by 20, so Right becomes -10; a side of 0 grows to the right or down.
    const int side = std::max(std::abs(w), std::abs(h));
    if (std::abs(w) < side)
        r.Right = r.Left + (w < 0 ? -side : side);
    else if (std::abs(h) < side)
        r.Bottom = r.Top + (h < 0 ? -side : side);
    return r;
}

// Blends each channel by c, from 0 for the base to 255 for the colour. The special codes ignore c.
TColor MixColor(TColor code, TColor base, int c)
{
    if (code == ColorTransparent)
        return base;
    if (code == ColorInverted)
        return ~base & 0xFFFFFF;
    TColor result = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int colour = int((code >> shift) & 0xFF), b = int((base >> shift) & 0xFF);
        // The two quotients are truncated separately: colour 200 over base 100 at c = 128 gives
        // 100 + 100 - 50 = 150.
        const int v = b + c * colour / 255 - c * b / 255;
        result |= TColor(v & 0xFF) << shift;
    }
    return result;
}

// Reads a pixel back into the codes SplitSpecialColor takes apart: under a white mask, white means
// inverted and other colours transparent. Points outside the image give ColorNone, while pixels
// beyond a smaller mask count as opaque.
TColor MaskedColorAt(const TBitmap& image, const TBitmap& mask, int x, int y)
{
    if (x < 0 || y < 0 || x >= image.Width() || y >= image.Height())
        return ColorNone;
    const TColor colour = ReadColor(image, x, y);
    const bool white = x < mask.Width() && y < mask.Height() && (ReadColor(mask, x, y) & 0xFFFFFF) != 0;
    if (!white)
        return colour;
    return (colour & 0xFFFFFF) == 0xFFFFFF ? ColorInverted : ColorTransparent;
}

} // namespace glint
