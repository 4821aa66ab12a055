#pragma once
// Palettes as the tests expect them, written out independently of the program's own makers.
#include "graphics/palettenames.h"
#include "platform/colors.h"
#include "platform/defaultpalettes.h"

#include <vector>

namespace glint::test {

// The first count entries of a stored table as colour codes (red in the low byte).
inline std::vector<TColor> FromTable(const TRGB* table, int count)
{
    std::vector<TColor> colors;
    for (int i = 0; i < count; ++i)
        colors.push_back(TColor(table[i].r) | TColor(table[i].g) << 8 | TColor(table[i].b) << 16);
    return colors;
}

// 256 greys from black to white.
inline std::vector<TColor> GrayRamp()
{
    std::vector<TColor> colors;
    for (int i = 0; i < 256; ++i)
        colors.push_back(TColor(i) * 0x010101u);
    return colors;
}

} // namespace glint::test
