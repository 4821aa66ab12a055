#pragma once
// Whole-image and whole-selection operations over a canvas: one edit step each (TPixelCanvas's
// Operate), on the floating selection while there is one, else on the edited image and its mask.
#include "platform/colors.h"

namespace glint {

class TPixelCanvas;

void FlipHorizontal(TPixelCanvas& box);
void FlipVertical(TPixelCanvas& box);
void Roll(TPixelCanvas& box, int dx, int dy);
void Negative(TPixelCanvas& box, bool red, bool green, bool blue);
// 90, 180 or 270 degrees; other angles change nothing.
void Rotate(TPixelCanvas& box, int angle);
void DropShadow(TPixelCanvas& box, int size, int shiftX, TColor color, int opacity, int shiftY);
// The image's alpha becomes a filled anti-aliased circle (32-bit images).
void CircleShape(TPixelCanvas& box);
void Grayscale(TPixelCanvas& box);
// The outline in colour A (with alpha A on 32-bit images).
void Stroke(TPixelCanvas& box);

} // namespace glint
