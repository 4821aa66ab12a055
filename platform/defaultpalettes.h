/*
 * Builds the starting colour tables for paletted bitmaps as compile-time constants. The two small
 * ones are written out; the 256-colour one is computed from the 16-colour table, a grey ramp, four
 * single colours and 18 hue groups of 12. A pixel's index picks its entry, so the order of entries
 * matters as much as their values.
 */
#pragma once
// The standard palettes that paletted bitmaps start with: black and white for 1 bit, the 16
// standard colours for 4 bits, the standard 256 colours for 8 bits.
#include <array>
#include <cstdint>

namespace glint {

// Red comes first here, while DIB colour tables store blue first, so copying between them must
// swap the channels.
struct TRGB {
    uint8_t r, g, b;
    constexpr bool operator==(const TRGB&) const = default;
};
static_assert(sizeof(TRGB) == 3);

inline constexpr std::array<TRGB, 2> PalRGB_MONO = {{{0, 0, 0}, {255, 255, 255}}};

inline constexpr std::array<TRGB, 16> PalRGB_DEFAULT16 = {{
    {0, 0, 0}, {128, 0, 0}, {0, 128, 0}, {128, 128, 0},
    {0, 0, 128}, {128, 0, 128}, {0, 128, 128}, {128, 128, 128},
    {192, 192, 192}, {255, 0, 0}, {0, 255, 0}, {255, 255, 0},
    {0, 0, 255}, {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
}};

namespace detail {
constexpr std::array<TRGB, 256> MakeDefault256() {
    std::array<TRGB, 256> p{};
    for (int i = 0; i < 16; ++i) p[i] = PalRGB_DEFAULT16[i];
    // Indices 7 and 8 trade places against the 16-colour table: 7 is 192 and 8 is 128 here.
    p[7] = PalRGB_DEFAULT16[8]; // silver before grey
    p[8] = PalRGB_DEFAULT16[7];
    constexpr uint8_t greys[20] = {9, 18, 31, 44, 57, 69, 82, 95, 108, 120,
                                   133, 146, 159, 171, 184, 197, 210, 222, 235, 248};
    for (int i = 0; i < 20; ++i) p[16 + i] = {greys[i], greys[i], greys[i]};
    p[36] = {255, 251, 240};
    p[37] = {160, 160, 164};
    p[38] = {192, 220, 192};
    p[39] = {166, 202, 240};
    // 18 hue groups; each channel is full (F), zero (Z), a third (T) or two thirds (W).
    enum : uint8_t { F, Z, T, W };
    constexpr uint8_t groups[18][3] = {
        {F, Z, Z}, {F, T, Z}, {F, W, Z}, {F, F, Z}, {W, F, Z}, {T, F, Z}, {Z, F, Z}, {Z, F, T}, {Z, F, W},
        {Z, F, F}, {Z, W, F}, {Z, T, F}, {Z, Z, F}, {T, Z, F}, {W, Z, F}, {F, Z, F}, {F, Z, W}, {F, Z, T}};
    // Rows follow the enum order F, Z, T, W. The last column uses 85 and 170, thirds of 255 rather
    // than of 240, so dividing the F row would not reproduce it.
    constexpr uint8_t shade[4][7] = {{62, 93, 124, 155, 186, 217, 240},
                                     {0, 0, 0, 0, 0, 0, 0},
                                     {20, 30, 40, 50, 60, 70, 85},
                                     {42, 63, 84, 105, 126, 147, 170}};
    constexpr uint8_t tint[4][5] = {{255, 255, 255, 255, 255},
                                    {36, 72, 108, 144, 180},
                                    {109, 133, 157, 181, 205},
                                    {182, 194, 206, 218, 230}};
    // 16 + 20 + 4 entries come before, and 18 * 12 = 216 fill the rest exactly. Group {F, T, Z}
    // starts at 52 with {62, 20, 0}, and its tints at 59 with {255, 109, 36}.
    int n = 40;
    for (const auto& g : groups) {
        for (int k = 0; k < 7; ++k) p[n++] = {shade[g[0]][k], shade[g[1]][k], shade[g[2]][k]};
        for (int k = 0; k < 5; ++k) p[n++] = {tint[g[0]][k], tint[g[1]][k], tint[g[2]][k]};
    }
    return p;
}
} // namespace detail

inline constexpr std::array<TRGB, 256> PalRGB_DEFAULT256 = detail::MakeDefault256();

} // namespace glint
