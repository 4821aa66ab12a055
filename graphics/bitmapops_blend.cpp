// Pixel blending: straight-alpha over, its keep-alpha form, the alpha mix and two colour helpers.
#include "graphics/bitmapops.h"
#include "graphics/blendtable.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace glint {

namespace {

inline int Byte(uint32_t v, int i) { return int((v >> (8 * i)) & 0xFF); }

// t + s*a/255 - t*a/255, each product divided separately; stays within 0..255.
inline int Mix(int s, int t, int a) { return t + (s * a) / 255 - (t * a) / 255; }

// The colour bytes of source over target; alphaOut goes into byte 3.
inline uint32_t Over(uint32_t source, uint32_t target, int sa, int da, int alphaOut) {
    uint32_t out = uint32_t(alphaOut) << 24;
    if (da == 255) {
        for (int i = 0; i < 3; ++i) {
            const int s = Byte(source, i), t = Byte(target, i);
            // s - t may be negative, so this needs signed ints: s = 10, t = 200, sa = 128 gives
            // 200 - 95 = 105.
            out |= uint32_t(t + (s - t) * sa / 255) << (8 * i);
        }
    } else {
        // On a partly transparent target the source's share depends on both alphas; a weight of
        // 170 mixes 200 over 100 to 166.
        const int w = BlendTable()[size_t(da * 256 + sa)];
        for (int i = 0; i < 3; ++i)
            out |= uint32_t((Byte(source, i) * w + Byte(target, i) * (255 - w)) / 255) << (8 * i);
    }
    return out;
}

} // namespace

uint32_t BlendPixelOver(uint32_t source, uint32_t target) {
    const int sa = Byte(source, 3), da = Byte(target, 3);
    // Here the source replaces the target whole, its alpha included; this also settles the case
    // where both alphas are 0.
    if (sa == 255 || da == 0) return source;
    if (sa == 0) return target;
    // Two layers of alpha 128 give 128 + 128 - 64 = 192.
    const int alpha = da == 255 ? 255 : sa + da - (sa * da) / 255;
    return Over(source, target, sa, da, alpha);
}

uint32_t BlendPixelOverKeepAlpha(uint32_t source, uint32_t target) {
    const int sa = Byte(source, 3), da = Byte(target, 3);
    // Takes the source's colour bytes but the target's alpha, so a clear target stays clear while
    // its hidden colour changes.
    if (sa == 255 || da == 0) return (source & 0xFFFFFF) | uint32_t(da) << 24;
    if (sa == 0) return target;
    return Over(source, target, sa, da, da);
}

uint32_t BlendColorOverRGB(uint32_t colorWithAlpha, uint32_t value) {
    const int a = Byte(colorWithAlpha, 3);
    // The byte indices cross because the colour has red in byte 0 and the pixel value has blue
    // there; byte 3 of the result is 0.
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
    // Only the colour's indices are crossed, as the pixel is already in result order; the result
    // is always opaque.
    return uint32_t(Mix(Byte(pixel, 0), Byte(color, 2), a)) | uint32_t(Mix(Byte(pixel, 1), Byte(color, 1), a)) << 8 |
           uint32_t(Mix(Byte(pixel, 2), Byte(color, 0), a)) << 16 | 0xFF000000u;
}

#if defined(__SSE2__)
namespace {
// x / 255 for every 16-bit x.
inline __m128i Div255(__m128i x) { return _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(short(0x8081))), 7); }
// Mix of two pixels in 16-bit lanes (B, G, R, A each), the alpha taken from the source.
inline __m128i MixLanes(__m128i s, __m128i t) {
    // Copies lane 3, the alpha, over all four lanes of each pixel.
    const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);
    // Products reach at most 255 * 255 = 65025, which fits an unsigned 16-bit lane, so the low
    // halves lose nothing. Dividing each product separately gives the same rounding as Mix.
    return _mm_sub_epi16(_mm_add_epi16(t, Div255(_mm_mullo_epi16(s, a))), Div255(_mm_mullo_epi16(t, a)));
}
} // namespace
#endif

// Both inputs of a group are loaded before its result is stored, which lets out be the same row as
// under. The vector and scalar paths must give identical pixels, since n decides which pixels take
// which.
void BlendRowRGBOver(const uint32_t* source, const uint32_t* under, uint32_t* out, int n) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), opaque = _mm_set1_epi32(int(0xFF000000u));
    for (; i + 4 <= n; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(under + i));
        // Icons are mostly opaque or clear: four such pixels are the source or the row under.
        const __m128i alpha = _mm_and_si128(s, opaque);
        // A mask of 0xFFFF means all 16 bytes compared equal, so all four alphas are 255.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, opaque)) == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), s);
            continue;
        }
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, zero)) == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_or_si128(t, opaque));
            continue;
        }
        // Interleaving with zero widens bytes to 16-bit lanes: lo holds the first two pixels, hi
        // the last two.
        const __m128i lo = MixLanes(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(t, zero));
        const __m128i hi = MixLanes(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(t, zero));
        // The alpha lanes were mixed like colours, so their result is overwritten with 255.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_or_si128(_mm_packus_epi16(lo, hi), opaque));
    }
#endif
    // Takes the last 0 to 3 pixels, or the whole row without SSE2.
    for (; i < n; ++i) out[i] = BlendRGBOver(source[i], under[i]) | 0xFF000000u;
}

TColor GetContrastColor(TColor color) {
    const TColor c = ColorToRGB(color);
    TColor out = 0;
    for (int i = 0; i < 3; ++i) {
        const int v = Byte(c, i);
        // Inverting a mid value would land close to it (128 to 127), so 96..158 goes to 255
        // instead; just outside, 95 gives 160 and 159 gives 96.
        out |= uint32_t(v >= 96 && v <= 158 ? 255 : 255 - v) << (8 * i);
    }
    return out;
}

TColor AverageColors(TColor c1, TColor c2) {
    const TColor a = ColorToRGB(c1), b = ColorToRGB(c2);
    TColor out = 0;
    // Averaging byte by byte keeps a sum of up to 510 from carrying into the next channel; halves
    // round down, so 255 and 0 give 127.
    for (int i = 0; i < 3; ++i) out |= uint32_t((Byte(a, i) + Byte(b, i)) / 2) << (8 * i);
    return out;
}

} // namespace glint
