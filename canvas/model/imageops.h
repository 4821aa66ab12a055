#pragma once
// Whole-image and whole-selection operations over a canvas: one edit step each (TibDrawBox's
// Operate), on the floating selection while there is one, else on the edited image and its mask.
#include "platform/Colors.h"

namespace glint {

class TibDrawBox;

void FlipHorizontal(TibDrawBox& box);
void FlipVertical(TibDrawBox& box);
void Roll(TibDrawBox& box, int dx, int dy);
void Negative(TibDrawBox& box, bool red, bool green, bool blue);
// 90, 180 or 270 degrees; other angles change nothing.
void Rotate(TibDrawBox& box, int angle);
void DropShadow(TibDrawBox& box, int size, int shiftX, TColor color, int opacity, int shiftY);
// The image's alpha becomes a filled anti-aliased circle (32-bit images).
void CircleShape(TibDrawBox& box);
void Grayscale(TibDrawBox& box);
// The outline in colour A (with alpha A on 32-bit images).
void Stroke(TibDrawBox& box);

} // namespace glint
