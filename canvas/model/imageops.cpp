// Whole-image and whole-selection operations: one undo step each, on the floating selection
// while there is one, else on the edited image.
#include "canvas/model/imageops.h"

#include "canvas/model/pixelcanvas.h"
#include "canvas/model/canvastools.h"

#include "graphics/bitmapops.h"
#include "graphics/bitmapops_effects.h"
#include "graphics/bitmapops_masks.h"
#include "graphics/bitmapops_replace.h"
#include "graphics/bitmapops_rotate.h"

#include <utility>

namespace glint {

void TPixelCanvas::Operate(const QString& name, const std::function<void(TBitmap& image, TBitmap* mask)>& work)
{
    // A floating selection the operation works on comes back with the step's undo, as the views
    // leave it after the step: the step ends with ImageChanged. Without an image there is nothing
    // to follow.
    Road().Edit(name, [&] {
        if (mode_ != tmSelector)
            SetMode(tmSelector);
        const bool selection = selection_.FrameActive;
        TBitmap* image = selection ? &selection_.SelectionImage : CurrentImage();
        if (!image)
            return;
        TBitmap* mask = selection ? &selection_.SelectionMask : (HasLayers() ? nullptr : Mask());
        if (mask && (mask->Width() != image->Width() || mask->Height() != image->Height()))
            mask = nullptr;
        work(*image, mask);
        if (selection)
            selection_.FitSelectionFrame();
    }, CurrentImage() != nullptr);
}

namespace {
// The mask of a 32-bit image follows its alpha.
void MaskFromAlpha(const TBitmap& image, TBitmap* mask)
{
    if (mask && image.PixelFormat() == pf32bit)
        MakeMaskFromAlpha(image, *mask, MaskAlphaThreshold);
}
} // namespace

void FlipHorizontal(TPixelCanvas& box)
{
    box.Operate(QStringLiteral("Flip horizontally"), [](TBitmap& image, TBitmap* mask) {
        FlipBitmapHorizontal(image);
        if (mask)
            FlipBitmapHorizontal(*mask);
    });
}

void FlipVertical(TPixelCanvas& box)
{
    box.Operate(QStringLiteral("Flip vertically"), [](TBitmap& image, TBitmap* mask) {
        FlipBitmapVertical(image);
        if (mask)
            FlipBitmapVertical(*mask);
    });
}

void Roll(TPixelCanvas& box, int dx, int dy)
{
    box.Operate(QStringLiteral("Roll"), [dx, dy](TBitmap& image, TBitmap* mask) {
        if (dx != 0) {
            RollBitmapHorizontal(image, dx);
            if (mask)
                RollBitmapHorizontal(*mask, dx);
        }
        if (dy != 0) {
            RollBitmapVertical(image, dy);
            if (mask)
                RollBitmapVertical(*mask, dy);
        }
    });
}

void Negative(TPixelCanvas& box, bool red, bool green, bool blue)
{
    box.Operate(QStringLiteral("Negative"), [=](TBitmap& image, TBitmap* mask) {
        NegateChannels(image, image.PixelFormat() == pf32bit ? nullptr : mask, red, green, blue);
    });
}

void Rotate(TPixelCanvas& box, int angle)
{
    const bool selection = box.Selection().FrameActive;
    const TBitmap* before = box.CurrentImage();
    const int w = before ? before->Width() : 0, h = before ? before->Height() : 0;
    const bool quarter = (angle == 90 || angle == 270);
    box.Operate(QStringLiteral("Rotate"), [angle, quarter, &box](TBitmap& image, TBitmap* mask) {
        if (angle != 90 && angle != 180 && angle != 270)
            return;
        RotateBitmapRightAngle(image, angle);
        if (mask)
            RotateBitmapRightAngle(*mask, angle);
        // Inside the step, so that its undo and redo know the selection as the turn left it: the
        // frame keeps its top-left corner and swaps its sides.
        if (quarter && &image == &box.Selection().SelectionImage) {
            TRect& d = box.Selection().DestRect;
            d = {d.Left, d.Top, d.Left + (d.Bottom - d.Top), d.Top + (d.Right - d.Left)};
        }
    });
    if (selection && quarter) {
        box.Notify(&TCanvasObserver::CanvasLayout);
        box.Repaint();
    } else if (!selection && quarter && w != h) {
        box.ImageResized();
    }
}

void DropShadow(TPixelCanvas& box, int size, int shiftX, TColor color, int opacity, int shiftY)
{
    box.Operate(QStringLiteral("DropShadow"), [=](TBitmap& image, TBitmap* mask) {
        TBitmap shadowed;
        AddDropShadow(image, shadowed, size, shiftX, shiftY, opacity, color);
        image.Assign(shadowed);
        MaskFromAlpha(image, mask);
    });
}

void CircleShape(TPixelCanvas& box)
{
    box.Operate(QStringLiteral("CircleShape"), [](TBitmap& image, TBitmap* mask) {
        if (image.PixelFormat() != pf32bit)
            return;
        TBitmap circle;
        SetupBitmap32Filled(circle, image.Width(), image.Height(), 0);
        if (!MakeCircleMask(circle))
            return;
        TBitmap copy;
        copy.Assign(image);
        // The circle's alpha replaces the pixel's; fully transparent black pixels stay so.
        MergeColorAndAlpha32(copy, circle, true, image);
        MaskFromAlpha(image, mask);
    });
}

void Grayscale(TPixelCanvas& box)
{
    box.Operate(QStringLiteral("Grayscale"), [](TBitmap& image, TBitmap*) { GrayscaleBitmap(image); });
}

void Stroke(TPixelCanvas& box)
{
    const uint32_t colour = (box.ColorA() & 0xFFFFFF) | uint32_t(box.AlphaA()) << 24;
    box.Operate(QStringLiteral("Stroke"), [colour](TBitmap& image, TBitmap* mask) {
        StrokeOutline(image, mask, image.PixelFormat() == pf32bit ? colour : (colour & 0xFFFFFF), true,
                      MaskAlphaThreshold);
    });
}

} // namespace glint
