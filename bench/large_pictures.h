#pragma once
// Large pictures like those of the modules only the raw scan reads: 768 pixel gradients with a
// little noise (side pixels when given), each an icon file holding one PNG image (some 250 KB at
// 768), picture k of a set of `kinds` distinct ones.
#include "iconformats/icon.h"
#include "platform/bitmap.h"
#include "platform/streams.h"

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace glint::bench {

inline std::vector<QByteArray> LargePngIcons(int kinds, int kSide = 768)
{
    std::vector<QByteArray> icons;
    uint32_t seed = 0x9E3779B9u;
    for (int k = 0; k < kinds; ++k) {
        TBitmap picture(kSide, kSide, pf32bit);
        for (int y = 0; y < kSide; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(picture.ScanLine(y));
            for (int x = 0; x < kSide; ++x) {
                seed ^= seed << 13;
                seed ^= seed >> 17;
                seed ^= seed << 5;
                row[x] = 0xFF000000u | uint32_t((x + 97 * k) * 255 / (kSide + 97 * kinds)) << 16 |
                         uint32_t(y * 255 / kSide) << 8 | uint32_t(32 * k) | (seed >> 31);
            }
        }
        TIcon icon;
        icon.Images().AddBitmap(picture, nullptr);
        icon.Images()[0]->Packed = true;
        TMemoryStream bytes;
        icon.SaveToStream(bytes);
        icons.push_back(bytes.Bytes());
    }
    return icons;
}

} // namespace glint::bench
