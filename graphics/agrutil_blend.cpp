// Pixel blending: straight-alpha over, its keep-alpha form, the alpha mix and two colour helpers.
#include "graphics/agrutil.h"
#include "graphics/asmooth.h"

namespace glint {

namespace {

// Blends packed pixels one byte at a time in integer arithmetic, with alpha in byte 3. The two
// pixel-over functions settle the clear and opaque cases themselves and leave the rest to Over,
// passing it the alpha to store. The other blends go through Mix, and where a colour meets a
// pixel, bytes 0 and 2 are swapped.
inline int Byte(uint32_t v, int i) { return int((v >> (8 * i)) & 0xFF); }

// t + s*a/255 - t*a/255, each product divided separately; stays within 0..255.
inline int Mix(int s, int t, int a) { return t + (s * a) / 255 - (t * a) / 255; }

// The colour bytes of source over target; alphaOut goes into byte 3.
inline uint32_t Over(uint32_t source, uint32_t target, int sa, int da, int alphaOut) {
    uint32_t out = uint32_t(alphaOut) << 24;
    if (da == 255) {
        for (int i = 0; i < 3; ++i) {
            const int s = Byte(source, i), t = Byte(target, i);
            // The difference is signed, so a darker source works: 0 over 255 at sa 128 gives 255 -
            // 128 = 127.
            out |= uint32_t(t + (s - t) * sa / 255) << (8 * i);
        }
    } else {
        const int w = BlendTable()[size_t(da * 256 + sa)];
        for (int i = 0; i < 3; ++i)
            out |= uint32_t((Byte(source, i) * w + Byte(target, i) * (255 - w)) / 255) << (8 * i);
    }
    return out;
}

} // namespace

uint32_t BlendPixelOver(uint32_t source, uint32_t target) {
    const int sa = Byte(source, 3), da = Byte(target, 3);
    if (sa == 255 || da == 0) return source;
    if (sa == 0) return target;
    // Combined coverage: 128 over 128 gives 256 - 64 = 192.
    const int alpha = da == 255 ? 255 : sa + da - (sa * da) / 255;
    return Over(source, target, sa, da, alpha);
}

uint32_t BlendPixelOverKeepAlpha(uint32_t source, uint32_t target) {
    const int sa = Byte(source, 3), da = Byte(target, 3);
    // A clear target takes the source colour too, but stays clear.
    if (sa == 255 || da == 0) return (source & 0xFFFFFF) | uint32_t(da) << 24;
    if (sa == 0) return target;
    return Over(source, target, sa, da, da);
}

uint32_t BlendColorOverRGB(uint32_t colorWithAlpha, uint32_t value) {
    const int a = Byte(colorWithAlpha, 3);
    return uint32_t(Mix(Byte(colorWithAlpha, 2), Byte(value, 0), a)) |
           uint32_t(Mix(Byte(colorWithAlpha, 1), Byte(value, 1), a)) << 8 |
           uint32_t(Mix(Byte(colorWithAlpha, 0), Byte(value, 2), a)) << 16;
}

uint32_t BlendRGBOver(uint32_t valueWithAlpha, uint32_t value) {
    const int a = Byte(valueWithAlpha, 3);
    uint32_t out = 0;
    for (int i = 0; i < 3; ++i) out |= uint32_t(Mix(Byte(valueWithAlpha, i), Byte(value, i), a)) << (8 * i);
    return out;
}

uint32_t BlendPixelOnColor(uint32_t pixel, TColor color) {
    const int a = Byte(pixel, 3);
    return uint32_t(Mix(Byte(pixel, 0), Byte(color, 2), a)) | uint32_t(Mix(Byte(pixel, 1), Byte(color, 1), a)) << 8 |
           uint32_t(Mix(Byte(pixel, 2), Byte(color, 0), a)) << 16 | 0xFF000000u;
}

TColor GetContrastColor(TColor color) {
    const TColor c = ColorToRGB(color);
    TColor out = 0;
    for (int i = 0; i < 3; ++i) {
        const int v = Byte(c, i);
        // Inverting a middle value gives nearly the same value back, so 96..158 becomes 255: 128
        // gives 255, not 127, while 95 gives 160.
        out |= uint32_t(v >= 96 && v <= 158 ? 255 : 255 - v) << (8 * i);
    }
    return out;
}

TColor AverageColors(TColor c1, TColor c2) {
    const TColor a = ColorToRGB(c1), b = ColorToRGB(c2);
    TColor out = 0;
    for (int i = 0; i < 3; ++i) out |= uint32_t((Byte(a, i) + Byte(b, i)) / 2) << (8 * i);
    return out;
}

} // namespace glint
