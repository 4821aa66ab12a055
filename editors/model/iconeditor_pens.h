#pragma once
// The editor's pen shapes and colour-value texts, without widgets: the built-in 7 x 7 shapes of
// the brush, eraser and colour replacer, the eraser's large squares, the paste of a colour text
// and the opacity rule of the colour buttons.
#include "foundation/valuelists.h"
#include "platform/colors.h"

#include <QString>

#include <array>
#include <cstdint>

namespace glint {

constexpr int kBuiltInPenShapeCount = 24;
// Seven rows per shape, one byte each; bit 7 - j of row i is the offset (j - 3, i - 3).
extern const std::array<std::array<uint8_t, 7>, kBuiltInPenShapeCount> BuiltInPenShapes;

// The offsets of a built-in shape, row by row, left to right; none for an index out of range.
TListPoint PenShapeOffsets(int index);
// The eraser and colour replacer: 0..8 the built-in shapes, 9, 10 and 11 squares of side 10, 12
// and 16 around the mouse.
TListPoint EraserShapeOffsets(int index);
// Side of the eraser square of an index, 0 for the built-in shapes.
int EraserSquareSide(int index);

// What a colour text pasted onto colour A or B asks for.
struct TColorPaste {
    bool Valid = false;
    TColor Color = 0;
    bool SetAlpha = false;
    uint8_t Alpha = 0;
};
// Texts of 24 characters or more, empty ones and ones that name no colour give an invalid paste;
// 0 is the transparent colour, the inverted flag the inverted one; the top byte is the alpha on
// 32-bit images only.
TColorPaste ParseColorPaste(const QString& clipboardText, bool image32);

// The colour that goes with a new opacity: a special colour gets black once it is not fully
// transparent.
TColor ColorForOpacity(TColor color, int alpha);
// Opacity values are bytes.
inline uint8_t ClampOpacity(int value) { return uint8_t(value < 0 ? 0 : value > 255 ? 255 : value); }

} // namespace glint
