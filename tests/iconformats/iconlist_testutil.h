#pragma once
// Icons built from seeded icon images and the names of a list, for the library tests.
#include "iconformats/iconlibrary.h"
#include "icontestutil.h"
#include "platform/streams.h"
#include <QStringList>
#include <memory>
#include <tuple>
#include <vector>

namespace glint::test {

// A side x side image of the depth whose pixels, palette and mask depend on seed; paletted
// depths get full colour tables.
inline QByteArray SeededDib(int side, int bits, int seed) {
    THandMadeIcon s{side, side, bits, {},
                [=](int x, int y) {
                    return uint32_t((x * 5 + y * 3 + seed) % (bits <= 8 ? 1 << bits : 251)) * (bits > 8 ? 0x01020304u : 1u);
                },
                [=](int x, int y) { return (x * y + seed) % 7 == 0; }};
    if (bits <= 8)
        for (int i = 0; i < (1 << bits); ++i) s.palette.push_back(uint32_t(i * 0x00050301u) & 0xFFFFFF);
    return BuildIconDib(s);
}

// An icon with one image per (side, bits, seed).
inline std::unique_ptr<TIcon> IconOf(const std::vector<std::tuple<int, int, int>>& images) {
    std::vector<QByteArray> dibs;
    std::vector<std::pair<int, int>> sizes;
    std::vector<int> bits;
    for (auto [side, depth, seed] : images) {
        dibs.push_back(SeededDib(side, depth, seed));
        sizes.emplace_back(side % 256, side % 256);
        bits.push_back(depth);
    }
    auto icon = std::make_unique<TIcon>();
    if (!dibs.empty()) {
        TMemoryStream s(BuildIco(dibs, sizes, bits));
        icon->LoadFromStream(s);
    }
    return icon;
}

inline QStringList NamesOf(const TIconList& list) {
    QStringList names;
    for (int i = 0; i < list.Count(); ++i) names << list.Name(i);
    return names;
}

} // namespace glint::test
