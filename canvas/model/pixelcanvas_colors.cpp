// The two drawing colours of the canvas and their encoded forms for the tools.
#include "canvas/model/pixelcanvas.h"

#include "graphics/bitmapops.h"

namespace glint {

namespace {

// Holds the drawing colours A and B, each with an alpha, and encodes them for the tools. A setter
// that finds a change stores it first, then calls ColorChanged, then repaints if the colours are
// shown; SetFromARGB can leave that repaint to FlushPendingRepaint. ColorsDeep, true for a 32-bit
// current image, decides whether alpha counts in SetFromARGB and Color32.
bool IsSpecial(TColor c) { return c == ColorTransparent || c == ColorInverted; }

// An ordinary colour with its alpha in the top byte, red still in the low byte; 0 for a special one.
uint32_t WithAlpha(TColor c, uint8_t alpha) { return IsSpecial(c) ? 0 : (c & 0xFFFFFF) | uint32_t(alpha) << 24; }

bool RightButton(TShiftState shift) { return (shift & ssRight) != 0; }

} // namespace

void TDrawColors::SetColor(TColor& stored, uint8_t& alpha, TColor color, bool a)
{
    color = ColorToRGB(color);
    if (color == stored)
        return;
    stored = color;
    // A special colour forces alpha to 0, so an ordinary colour chosen after it must become opaque
    // again. Any other alpha survives: 128 stays 128 from red to blue.
    if (IsSpecial(color))
        alpha = 0;
    else if (alpha == 0)
        alpha = 255;
    ColorChanged(a);
    if (ColorsShown())
        RepaintColors();
}

void TDrawColors::SetAlpha(uint8_t& stored, uint8_t alpha, bool a)
{
    if (alpha == stored)
        return;
    stored = alpha;
    ColorChanged(a);
    if (ColorsShown())
        RepaintColors();
}

void TDrawColors::SetFromARGB(TColor& stored, uint8_t& alpha, uint32_t value, bool repaintNow, bool a)
{
    TColor color = value & 0xFFFFFF;
    uint8_t newAlpha = alpha;
    // At 32 bits 0x800000FF means red with alpha 128. Otherwise the top byte only tells ordinary
    // colours from special ones, and the stored alpha stays.
    if (ColorsDeep())
        newAlpha = uint8_t(value >> 24);
    else if ((value >> 24) == 0)
        color = value == InvertedPixel32 ? ColorInverted : ColorTransparent;
    if (color == stored && newAlpha == alpha)
        return;
    stored = color;
    alpha = newAlpha;
    ColorChanged(a);
    if (ColorsShown()) {
        if (repaintNow)
            RepaintColors();
        else
            RepaintPending = true;
    }
}

void TDrawColors::FlushPendingRepaint()
{
    if (!RepaintPending)
        return;
    // Cleared before the repaint, so a request raised during RepaintColors stays pending.
    RepaintPending = false;
    RepaintColors();
}

uint32_t TDrawColors::Color32(TColor color, uint8_t alpha) const
{
    if (IsSpecial(color))
        return 0;
    return (color & 0xFFFFFF) | uint32_t(ColorsDeep() ? alpha : 255) << 24;
}

void TDrawColors::GetColorAPixel(uint32_t& pixel, bool& inverted) const
{
    inverted = colorA_ == ColorInverted;
    pixel = GetColorA32();
}

void TDrawColors::GetColorBPixel(uint32_t& pixel, bool& inverted) const
{
    inverted = colorB_ == ColorInverted;
    pixel = GetColorB32();
}

TButtonColors TDrawColors::ButtonColors(TShiftState shift) const
{
    return RightButton(shift) ? TButtonColors{colorB_, colorA_} : TButtonColors{colorA_, colorB_};
}

TButtonAlphas TDrawColors::ButtonColorsAlpha(TShiftState shift) const
{
    return RightButton(shift) ? TButtonAlphas{colorB_, colorA_, alphaB_, alphaA_}
                              : TButtonAlphas{colorA_, colorB_, alphaA_, alphaB_};
}

// Encodes the stored alpha at every depth, where Color32 uses 255 below 32 bits.
TButtonColors32 TDrawColors::ButtonColors32(TShiftState shift) const
{
    const TButtonAlphas c = ButtonColorsAlpha(shift);
    return {c.Paint, c.Other, WithAlpha(c.Paint, c.PaintAlpha), WithAlpha(c.Other, c.OtherAlpha)};
}

bool TPixelCanvas::ColorsDeep() const
{
    const TBitmap* current = CurrentImage();
    return current && current->PixelFormat() == pf32bit;
}

} // namespace glint
