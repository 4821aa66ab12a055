#pragma once
// One-row 32-bit bitmaps built from stored pixel values, and reading them back, for the
// pixel-rule tests.
#include "platform/colormatch.h"
#include "platform/bitmap.h"
#include <cstdint>
#include <initializer_list>
#include <memory>

namespace glint::test {

inline std::unique_ptr<TBitmap> Row32(std::initializer_list<uint32_t> pixels) {
    auto b = std::make_unique<TBitmap>(int(pixels.size()), 1, pf32bit);
    int x = 0;
    for (uint32_t p : pixels) PutStored(b->ScanLine(0), x++, pf32bit, p);
    return b;
}

inline uint32_t P32(const TBitmap& b, int x, int y = 0) { return GetStored(b.ScanLine(y), x, pf32bit); }

} // namespace glint::test
