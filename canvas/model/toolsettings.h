#pragma once
// What the drawing tools paint with besides the two colours: the pen, the brush and the spray,
// the pixel pattern, the gradient and the paint switches. The canvas holds one record and hands it
// out by reference; the tools and the paint routines read it, the editor's options write it.
#include "foundation/valuelists.h"
#include "iconformats/gradients.h"

#include <cstdint>

namespace glint {

struct TToolSettings {
    bool AntiAlias = true;
    double LineWidth = 1.0;
    bool PaintOver = false;
    uint8_t PixelPattern = 0;
    int SpraySize = 0;
    TGradient Gradient;
    bool UseGradient = false;
    TListPoint BrushShape; // pixel offsets from the brush centre
    TListByte SoftBrush;   // a square of coverage bytes, row by row (32-bit images, empty BrushShape)
    // At most one lock is on: setting one clears the other.
    bool LockAlpha = false;
    bool LockRGB = false;

    void SetLockAlpha(bool value)
    {
        LockAlpha = value;
        if (value)
            LockRGB = false;
    }
    void SetLockRGB(bool value)
    {
        LockRGB = value;
        if (value)
            LockAlpha = false;
    }
};

} // namespace glint
