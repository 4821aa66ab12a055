#pragma once
// Icons of one colour for the tests: 32-bit images of the given sides filled with one stored
// pixel value (0xAARRGGBB).
#include "iconformats/icon.h"
#include "platform/bitmap.h"

#include <algorithm>
#include <initializer_list>
#include <memory>

namespace glint::test {

inline std::unique_ptr<TIcon> SolidIcon(std::initializer_list<int> sides, uint32_t argb)
{
    auto icon = std::make_unique<TIcon>();
    for (int side : sides) {
        TBitmap b(side, side, pf32bit);
        for (int y = 0; y < side; ++y)
            std::fill_n(reinterpret_cast<uint32_t*>(b.ScanLine(y)), side, argb);
        icon->Images().AddBitmap(b, nullptr);
    }
    return icon;
}

} // namespace glint::test
