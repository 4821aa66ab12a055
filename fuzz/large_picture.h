#pragma once
// Declared picture sizes inside arbitrary bytes: PNG headers and JPEG 2000 size markers anywhere
// in the data. Large ones are legal and refused only above the picture cap, but make runs slow.
#include "platform/Endian.h"
#include <cstddef>
#include <cstdint>
#include <cstring>

inline bool DeclaresLargePicture(const uint8_t* data, size_t size, uint64_t limit) {
    for (size_t i = 0; i + 4 <= size; ++i) {
        if (std::memcmp(data + i, "IHDR", 4) == 0 && i + 12 <= size &&
            uint64_t(glint::GetU32BE(data + i + 4)) * glint::GetU32BE(data + i + 8) > limit)
            return true;
        // SIZ marker: length, capabilities, Xsiz, Ysiz, XOsiz, YOsiz, tile sizes, then Csiz.
        if (data[i] == 0xFF && data[i + 1] == 0x51 && i + 40 <= size) {
            const uint64_t w = glint::GetU32BE(data + i + 6) - uint64_t(glint::GetU32BE(data + i + 14));
            const uint64_t h = glint::GetU32BE(data + i + 10) - uint64_t(glint::GetU32BE(data + i + 18));
            const uint64_t comps = glint::GetU16BE(data + i + 38);
            if (w * h > limit || w * h * comps > 4 * limit) return true;
        }
    }
    return false;
}
