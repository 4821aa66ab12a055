// Drop shadow, negative, gradient fills, tone and alpha effects.
#include "graphics/bitmapops_effects.h"
#include "graphics/bitmapops.h"
#include "graphics/bitmapops_masks.h"
#include "platform/arith.h"
#include "platform/colormatch.h"
#include "platform/exception.h"
#include "platform/paintcanvas.h"
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace glint {

namespace {

// Applies shadows, negatives, gradients, tone and alpha changes to bitmaps. Most tone effects
// choose their path by pixel format: 8-bit images change through the palette, 24- and 32-bit ones
// pixel by pixel inside a clipped rectangle, and the remaining formats through a 24-bit copy that
// is matched back. The alpha effects with a work image first fill it from the source, unless both
// are the same object, then change its alpha and finally let the mask follow. Colour values hold
// red in the lowest byte and pixels hold blue there, so colours are swapped on the way into
// pixels.
inline int Byte(uint32_t v, int i) { return int((v >> (8 * i)) & 0xFF); }
inline uint32_t* Row32(TBitmap& b, int y) { return reinterpret_cast<uint32_t*>(b.ScanLine(y)); }
inline const uint32_t* Row32(const TBitmap& b, int y) { return reinterpret_cast<const uint32_t*>(b.ScanLine(y)); }

// The rectangle an effect works on: the whole image for left = right = 0, always clipped.
bool EffectRect(const TBitmap& b, const TRect& in, TRect& r) {
    // Only Left and Right are tested, so a rectangle of 0, 5, 0, 9 also selects the whole image,
    // whatever its Top and Bottom say.
    r = (in.Left == 0 && in.Right == 0) ? TRect{0, 0, b.Width(), b.Height()} : in;
    r.Left = std::max(r.Left, 0);
    r.Top = std::max(r.Top, 0);
    r.Right = std::min(r.Right, b.Width());
    r.Bottom = std::min(r.Bottom, b.Height());
    // False means that nothing is left after clipping, and callers then leave the pixels alone.
    return r.Left < r.Right && r.Top < r.Bottom;
}

// Runs f on a 24-bit copy of the image and copies the result back by colour matching;
// beforeBack may change the image (its palette) first.
void Through24(TBitmap& bitmap, const std::function<void(TBitmap&)>& f,
               const std::function<void()>& beforeBack = {}) {
    const int w = bitmap.Width(), h = bitmap.Height();
    TBitmap work(w, h, pf24bit);
    std::vector<uint32_t> row(static_cast<size_t>(w));
    for (int y = 0; y < h; ++y) {
        ReadRowBGRA(bitmap, y, row.data());
        uint8_t* p = work.ScanLine(y);
        // Copies blue, green and red, the low three bytes of the pixel value, and leaves its alpha
        // behind.
        for (int x = 0; x < w; ++x) std::memcpy(p + size_t(x) * 3, &row[size_t(x)], 3);
    }
    f(work);
    if (beforeBack) beforeBack();
    // Created after beforeBack, so that the matching starts from the palette as changed there.
    TColorWriter writer(bitmap);
    for (int y = 0; y < h; ++y) {
        ReadRowBGRA(bitmap, y, row.data()); // keeps the alpha of device pixels
        const uint8_t* p = work.ScanLine(y);
        for (int x = 0; x < w; ++x) {
            // Starts at 0 because only three bytes are copied in; the top byte must stay clear for
            // the alpha added below.
            uint32_t v = 0;
            std::memcpy(&v, p + size_t(x) * 3, 3);
            row[size_t(x)] = v | (row[size_t(x)] & 0xFF000000u);
        }
        WriteRowBGRA(bitmap, y, row.data(), writer, true);
    }
}

// Applies f(b, g, r) to every pixel of rect of a 24- or 32-bit image (32-bit pixels keep alpha;
// skipAlpha0 leaves pixels of alpha 0 alone).
template <typename F>
void ForEachBGR(TBitmap& b, const TRect& r, bool skipAlpha0, F&& f) {
    // Any format but pf32bit is stepped as 3 bytes, so callers pass only 24- or 32-bit images,
    // with a rectangle already clipped to them.
    const int size = b.PixelFormat() == pf32bit ? 4 : 3;
    for (int y = r.Top; y < r.Bottom; ++y) {
        uint8_t* p = b.ScanLine(y) + size_t(r.Left) * size;
        for (int x = r.Left; x < r.Right; ++x, p += size) {
            if (size == 4 && skipAlpha0 && p[3] == 0) continue;
            f(p[0], p[1], p[2]);
        }
    }
}

// Palette colours (colour values) mapped by f and set back.
template <typename F>
void MapPalette(TBitmap& b, F&& f) {
    // A palette entry serves each pixel that uses it, so an effect taking this path reaches the
    // whole image and can't honour a rectangle.
    std::vector<TColor> colors = b.PaletteColors();
    for (TColor& c : colors) c = f(c);
    b.SetPaletteColors(colors);
}

// Without a mask no pixel counts as white, so nothing is held back.
inline bool MaskWhite(const TBitmap* mask, int x, int y) { return mask && ReadColor(*mask, x, y) == 0xFFFFFF; }

// The mask follows the work image's alpha.
void SyncMask(const TBitmap& image, TBitmap* mask) {
    if (mask) SyncMaskWithImage(image, *mask);
}

// The work image of the alpha effects; false when there is nothing to work on.
bool PrepareWork(const TBitmap& source, TBitmap& work) {
    // When source and work are one object no conversion takes place; the image must then already
    // be 32-bit, or the effect ends without changing it or the mask.
    if (&source != &work) {
        work.Assign(source);
        work.SetPixelFormat(pf32bit);
    }
    return work.PixelFormat() == pf32bit;
}

// Drop-shadow kernels of the sizes 1 to 5, odd squares indexed from the centre.
constexpr int K1[3][3] = {{0, 63, 0}, {63, 95, 63}, {0, 63, 0}};
constexpr int K2[3][3] = {{15, 31, 15}, {31, 63, 31}, {15, 31, 15}};
constexpr int K3[5][5] = {{3, 6, 9, 6, 3}, {6, 12, 18, 12, 6}, {9, 18, 28, 18, 9}, {6, 12, 18, 12, 6}, {3, 6, 9, 6, 3}};
constexpr int K4[7][7] = {{0, 1, 2, 3, 2, 1, 0}, {1, 3, 5, 7, 5, 3, 1}, {2, 5, 8, 11, 8, 5, 2}, {3, 7, 11, 15, 11, 7, 3},
                          {2, 5, 8, 11, 8, 5, 2}, {1, 3, 5, 7, 5, 3, 1}, {0, 1, 2, 3, 2, 1, 0}};
constexpr int K5[9][9] = {{0, 0, 1, 1, 2, 1, 1, 0, 0}, {0, 1, 2, 3, 4, 3, 2, 1, 0}, {1, 2, 3, 4, 6, 4, 3, 2, 1},
                          {1, 3, 4, 6, 8, 6, 4, 3, 1}, {2, 4, 6, 8, 10, 8, 6, 4, 2}, {1, 3, 4, 6, 8, 6, 4, 3, 1},
                          {1, 2, 3, 4, 6, 4, 3, 2, 1}, {0, 1, 2, 3, 4, 3, 2, 1, 0}, {0, 0, 1, 1, 2, 1, 1, 0, 0}};

template <int N>
int FromTable(const int (&t)[N][N], int i, int j) {
    // The tables are smaller than the size that selects them. Size 2 has a 3 x 3 table, so half is
    // 1 and the offsets of 2 that AddDropShadow still visits yield 0.
    constexpr int half = N / 2;
    if (i < -half || i > half || j < -half || j > half) return 0;
    return t[i + half][j + half]; // symmetric: the order of the indices does not matter
}

// Weight of the shadow at offset (i, j) from its centre. Size 0 gives a sharp copy with one full
// weight, sizes 1 to 5 read a table, and larger ones halve share with each step of distance.
int ShadowKernel(int size, int i, int j, uint32_t share) {
    switch (size) {
    case 0: return i == 0 && j == 0 ? 255 : 0;
    case 1: return FromTable(K1, i, j);
    case 2: return FromTable(K2, i, j);
    case 3: return FromTable(K3, i, j);
    case 4: return FromTable(K4, i, j);
    case 5: return FromTable(K5, i, j);
    default: break;
    }
    const int64_t r2 = int64_t(i) * i + int64_t(j) * j;
    // Cuts the square of offsets down to a disc of radius size.
    if (r2 > int64_t(size) * size) return 0;
    const int64_t d = Round64(std::sqrt(double(r2)));
    // share / 2^d: what share * 2^(size - d) / 2^size gives wherever that product fits.
    return d >= 32 ? 0 : int(share >> d);
}

} // namespace

// ---- Drop shadow, negative, gradients ----

void AddDropShadow(const TBitmap& sourceIn, TBitmap& target, int size, int dx, int dy, int opacity, TColor color) {
    // Read from a 32-bit copy when the source is not 32-bit or is the target itself.
    std::unique_ptr<TBitmap> copy;
    const TBitmap* src = &sourceIn;
    if (sourceIn.PixelFormat() != pf32bit || &sourceIn == &target) {
        copy = sourceIn.Clone();
        copy->SetPixelFormat(pf32bit);
        src = copy.get();
    }
    const TBitmap& source = *src;
    const int W = source.Width(), H = source.Height();
    TBitmap shadow(W, H, pf32bit);
    // Size and opacity are brought into range before share is computed from them. The divisor is
    // at least 1, so size 0 does not divide by zero.
    size = std::max(size, 0);
    opacity = std::clamp(opacity, 0, 255);
    const uint32_t share = uint32_t(opacity / std::max(size, 1));
    // The top byte is cleared so that the alpha of each shadow pixel can be set in with a plain
    // OR.
    const uint32_t rgb = SwapRB(ColorToRGB(color)) & 0xFFFFFF;

    for (int y = 0; y < H; ++y) {
        const uint32_t* s = Row32(source, y);
        for (int x = 0; x < W; ++x) {
            const int c = Byte(s[x], 3);
            if (c == 0) continue;
            // Only offsets that land inside the target.
            const int64_t bx = int64_t(x) + dx, by = int64_t(y) + dy;
            // The sums are 64-bit so that large offsets can't overflow. With x = 2, dx = -5 and
            // size 4, bx is -3 and i0 becomes 3, so the first column written is 0.
            const int i0 = int(std::max<int64_t>(-size, -bx)), i1 = int(std::min<int64_t>(size, W - 1 - bx));
            const int j0 = int(std::max<int64_t>(-size, -by)), j1 = int(std::min<int64_t>(size, H - 1 - by));
            for (int i = i0; i <= i1; ++i)
                for (int j = j0; j <= j1; ++j) {
                    uint32_t* p = Row32(shadow, int(by + j)) + (bx + i);
                    const int k = ShadowKernel(size, i, j, share);
                    int a = Byte(*p, 3);
                    // A pixel that already has shadow gains one level with each further visit,
                    // even if the weight added next rounds to 0.
                    if (a > 0) ++a;
                    // 65025 is 255 * 255, which scales both the weight and the source alpha. A
                    // weight of 255, opacity 128 and alpha 255 add 128.
                    a += Round(double(k) * opacity * c / 65025.0);
                    // Many source pixels add to the same shadow pixel; the cap holds the sum at
                    // the requested opacity and within one byte.
                    a = std::min(a, opacity);
                    *p = rgb | uint32_t(a) << 24;
                }
        }
    }
    // Needs a second pass: a shadow pixel is complete only once all source pixels have added to
    // it, and only then may the source be laid over it.
    for (int y = 0; y < H; ++y) {
        const uint32_t* s = Row32(source, y);
        uint32_t* t = Row32(shadow, y);
        for (int x = 0; x < W; ++x) t[x] = BlendPixelOver(s[x], t[x]);
    }
    // The result is built apart and swapped in at the end, so target takes the source's size and
    // becomes 32-bit whatever it was before.
    target.Swap(shadow);
}

void AddBlackDropShadow(const TBitmap& source, TBitmap& target, int size, int dx, int dy, int opacity) {
    AddDropShadow(source, target, size, dx, dy, opacity, clBlack);
}

void NegateChannels(TBitmap& bitmap, const TBitmap* mask, bool red, bool green, bool blue) {
    const int w = bitmap.Width(), h = bitmap.Height();
    if (w == 0 || h == 0) return;
    // An XOR with 0xFF turns v into 255 - v, for example 200 into 55, and an XOR with 0 keeps the
    // channel, so one loop serves every choice of channels.
    const uint8_t bx = blue ? 0xFF : 0, gx = green ? 0xFF : 0, rx = red ? 0xFF : 0;
    auto negate24 = [&](TBitmap& b) {
        for (int y = 0; y < h; ++y) {
            uint8_t* p = b.ScanLine(y);
            for (int x = 0; x < w; ++x, p += 3) {
                if (MaskWhite(mask, x, y)) continue;
                p[0] ^= bx;
                p[1] ^= gx;
                p[2] ^= rx;
            }
        }
    };
    switch (bitmap.PixelFormat()) {
    case pf32bit:
        // Here alpha decides in place of the mask: pixels of alpha 0 are left alone and the mask
        // is not read.
        for (int y = 0; y < h; ++y) {
            uint8_t* p = bitmap.ScanLine(y);
            for (int x = 0; x < w; ++x, p += 4)
                if (p[3] > 0) {
                    p[0] ^= bx;
                    p[1] ^= gx;
                    p[2] ^= rx;
                }
        }
        return;
    case pf24bit:
        negate24(bitmap);
        return;
    case pf4bit:
        if (red && green && blue) {
            // The flip below works on whole bytes with two pixels each, so pixels under white in
            // the mask are put back from this copy afterwards.
            const auto before = bitmap.Clone();
            // Rounded up so that the last pixel of an odd width is included; the unused half of
            // that byte is flipped with it.
            const size_t used = size_t((w + 1) / 2);
            for (int y = 0; y < h; ++y) {
                uint8_t* p = bitmap.ScanLine(y);
                for (size_t i = 0; i < used; ++i) p[i] = uint8_t(~p[i]);
            }
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (MaskWhite(mask, x, y)) PutStored(bitmap.ScanLine(y), x, pf4bit, GetStored(before->ScanLine(y), x, pf4bit));
            return;
        }
        break;
    default:
        break;
    }
    // For 8-bit images the palette is negated after the work pixels and before they are matched
    // back, so a negated colour finds its exact counterpart. The XOR value has red lowest because
    // palette colours are colour values, not pixels.
    Through24(bitmap, negate24, [&] {
        if (bitmap.PixelFormat() != pf8bit) return;
        MapPalette(bitmap, [&](TColor c) { return c ^ (uint32_t(rx) | uint32_t(gx) << 8 | uint32_t(bx) << 16); });
    });
}

void FillHorzGradient24(TBitmap& bitmap, TColor color1, TColor color2) {
    // One colour is painted through the canvas and works for any format, which is why the 24-bit
    // check comes only after it.
    if (color1 == color2) {
        TCanvas& canvas = bitmap.Canvas();
        // The brush belongs to the bitmap's canvas and outlives this call, so it is put back after
        // the fill.
        const TBrush saved = canvas.Brush;
        canvas.Brush.ClearPattern();
        canvas.Brush.Style = bsSolid;
        canvas.Brush.Color = color1;
        canvas.FillRect(TRect{0, 0, bitmap.Width(), bitmap.Height()});
        canvas.Brush = saved;
        return;
    }
    if (bitmap.PixelFormat() != pf24bit)
        throw Exception(QStringLiteral("The horizontal gradient fill needs a 24-bit bitmap"));
    const int w = bitmap.Width(), h = bitmap.Height();
    if (w == 0 || h == 0) return;
    // All rows of a horizontal gradient are alike, so one is computed and copied to each scan
    // line.
    std::vector<uint8_t> line(size_t(w) * 3);
    for (int x = 0; x < w; ++x)
        for (int ch = 0; ch < 3; ++ch) { // red, green, blue as stored in the colour values
            const int a = Byte(color1, ch), d = Byte(color2, ch) - a;
            // Dividing by w, not w - 1, means that color2 itself is not reached: from 0 to 200
            // over 4 pixels gives 0, 50, 100, 150. The index 2 - ch turns the red-first colour
            // value into blue-first bytes.
            line[size_t(x) * 3 + (2 - ch)] = uint8_t(std::clamp(a + int(int64_t(x) * d / w), 0, 255));
        }
    for (int y = 0; y < h; ++y) std::memcpy(bitmap.ScanLine(y), line.data(), line.size());
}

void FillVertGradient32(TBitmap& bitmap, TColor color1, TColor color2, char direction, int minAlpha) {
    // Another direction or format leaves the image unchanged without raising anything.
    if (direction != 'V' || bitmap.PixelFormat() != pf32bit) return;
    const int w = bitmap.Width(), h = bitmap.Height();
    if (w == 0 || h == 0) return;
    // Rows r counted from the bottom, as stored.
    auto row = [&](int r) { return Row32(bitmap, h - 1 - r); };
    int lo = 0, hi = h - 1;
    // A positive minAlpha narrows the fill to the rows between the first and last that hold a
    // pixel of at least that alpha. Rows in between are filled even if they hold none.
    if (minAlpha > 0) {
        int first = -1, last = -1;
        for (int r = 0; r < h; ++r) {
            const uint32_t* p = row(r);
            for (int x = 0; x < w; ++x)
                if (int(p[x] >> 24) >= minAlpha) {
                    if (first < 0) first = r;
                    last = r;
                    break;
                }
        }
        // If no row qualifies, the full height set above stays in force.
        if (first >= 0) {
            lo = first;
            hi = last;
        }
    }
    for (int r = lo; r <= hi; ++r) {
        uint32_t bgr = 0;
        for (int ch = 0; ch < 3; ++ch) {
            const int a = Byte(color1, ch), d = Byte(color2, ch) - a;
            // The position is measured over the full height, not over lo to hi. In an image of 100
            // rows whose fill starts at row 50, that row already gets the colour halfway to
            // color2.
            bgr |= uint32_t(std::clamp(a + int(int64_t(d) * r / h), 0, 255)) << (8 * (2 - ch));
        }
        uint32_t* p = row(r);
        // Alpha is kept, and pixels of alpha 0 also keep their colour bytes.
        for (int x = 0; x < w; ++x)
            if (p[x] >> 24) p[x] = (p[x] & 0xFF000000u) | bgr;
    }
}

// ---- Tone ----

void MakeMonochrome32(TBitmap& bitmap, uint32_t value) {
    // value is in pixel order, and its top byte is ignored; each visible pixel keeps its own
    // alpha.
    if (bitmap.PixelFormat() != pf32bit) return;
    for (int y = 0; y < bitmap.Height(); ++y) {
        uint32_t* p = Row32(bitmap, y);
        for (int x = 0; x < bitmap.Width(); ++x)
            if (p[x] >> 24) p[x] = (p[x] & 0xFF000000u) | (value & 0xFFFFFF);
    }
}

void AlphaToBlue24(const TBitmap& source, TBitmap& target) {
    const int w = source.Width(), h = source.Height();
    const bool hasAlpha = source.PixelFormat() == pf32bit;
    // A separate image is written, so source may be the target itself.
    TBitmap out(w, h, pf24bit);
    for (int y = 0; y < h; ++y) {
        uint8_t* p = out.ScanLine(y);
        for (int x = 0; x < w; ++x) p[size_t(x) * 3] = hasAlpha ? uint8_t(Row32(source, y)[x] >> 24) : 255; // no alpha: opaque
    }
    target.Swap(out);
}

void GrayscaleRect(TBitmap& bitmap, const TRect& rect) {
    if (bitmap.Width() == 0 || bitmap.Height() == 0) return;
    // The plain average, rounded down: 10, 20 and 40 become 23. The sum is formed as int, so it
    // can't wrap in a byte.
    const auto gray = [](uint8_t& b, uint8_t& g, uint8_t& r) { b = g = r = uint8_t((b + g + r) / 3); };
    switch (bitmap.PixelFormat()) {
    case pf1bit: return;
    case pf8bit:
        // Multiplying by 0x010101 puts the grey level into all three colour bytes.
        MapPalette(bitmap, [](TColor c) { return TColor((Byte(c, 0) + Byte(c, 1) + Byte(c, 2)) / 3 * 0x010101u); });
        return;
    case pf24bit:
    case pf32bit: {
        TRect r;
        if (EffectRect(bitmap, rect, r)) ForEachBGR(bitmap, r, false, gray);
        return;
    }
    default: {
        TRect r;
        if (!EffectRect(bitmap, rect, r)) return;
        // The rectangle was clipped against the original, and the copy has the same size, so it
        // fits there unchanged.
        Through24(bitmap, [&](TBitmap& b) { ForEachBGR(b, r, false, gray); });
        return;
    }
    }
}

void GrayscaleRange(TBitmap& bitmap, const TRect& rect, int low, TColor except, int high) {
    if (bitmap.Width() == 0 || bitmap.Height() == 0 || bitmap.PixelFormat() == pf1bit) return;
    // Equal or reversed limits count as a range of 1, which keeps the next division from failing.
    const int range = low < high ? high - low : 1;
    // A range above 768 would make the divisor 0.
    const int q = std::max(768 / range, 1);
    const bool hasExcept = except != ColorNone;
    // Swapped into pixel order once, so that the loop can compare it with the pixel bytes
    // directly.
    const uint32_t ex = hasExcept ? SwapRB(ColorToRGB(except)) & 0xFFFFFF : 0;
    // Squeezes the channel sum, at most 765, into the range above low. For 64 to 192 the range is
    // 128 and q is 6, so black becomes 64 and white 64 + 127 = 191.
    auto level = [&](int b, int g, int r) { return uint8_t(std::clamp(low + (b + g + r) / q, 0, 255)); };
    auto apply = [&](uint8_t& b, uint8_t& g, uint8_t& r) {
        if (hasExcept && (uint32_t(b) | uint32_t(g) << 8 | uint32_t(r) << 16) == ex) return;
        b = g = r = level(b, g, r);
    };
    TRect rc;
    switch (bitmap.PixelFormat()) {
    case pf8bit:
        MapPalette(bitmap, [&](TColor c) { return TColor(level(Byte(c, 2), Byte(c, 1), Byte(c, 0)) * 0x010101u); });
        return;
    case pf24bit:
    case pf32bit:
        // In 32-bit images pixels of alpha 0 are skipped, unlike in GrayscaleRect, which greys
        // their colour bytes too.
        if (EffectRect(bitmap, rect, rc)) ForEachBGR(bitmap, rc, true, apply);
        return;
    default:
        if (EffectRect(bitmap, rect, rc)) Through24(bitmap, [&](TBitmap& b) { ForEachBGR(b, rc, false, apply); });
        return;
    }
}

// Replaces only the palette: a pixel keeps its index v and from then on shows as grey v.
void SetGrayPalette(TBitmap& bitmap) {
    std::vector<uint32_t> table(256);
    for (uint32_t i = 0; i < 256; ++i) table[i] = i * 0x010101u;
    bitmap.SetColorTable(table);
}

namespace {
// 8-bit images: each palette colour mapped by f, then the image given the grey palette with
// every pixel on the grey nearest its mapped colour.
void RemapToGrayPalette(TBitmap& bitmap, const std::function<TColor(TColor)>& f) {
    std::vector<uint32_t> grays(256);
    for (uint32_t i = 0; i < 256; ++i) grays[i] = i * 0x010101u;
    // Read before SetGrayPalette, which replaces the colours the map is built from.
    const std::vector<TColor> colors = bitmap.PaletteColors();
    // Zero-filled, so an index beyond a short palette ends up as black and not as a stray value.
    std::array<uint8_t, 256> map{};
    for (size_t i = 0; i < colors.size() && i < 256; ++i)
        map[i] = uint8_t(NearestColorIndex(grays, SwapRB(f(colors[i]))));
    SetGrayPalette(bitmap);
    for (int y = 0; y < bitmap.Height(); ++y) {
        uint8_t* p = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x) p[x] = map[p[x]];
    }
}
} // namespace

void GrayscaleBitmap(TBitmap& bitmap) {
    if (bitmap.PixelFormat() == pf8bit) {
        // The colours pass through unchanged and the nearest-grey search alone does the greying,
        // so the result may differ from the average that GrayscaleRect uses.
        RemapToGrayPalette(bitmap, [](TColor c) { return c; });
        return;
    }
    GrayscaleRect(bitmap, TRect{0, 0, bitmap.Width(), bitmap.Height()});
}

void BrightenRect(TBitmap& bitmap, const TRect& rect, int red, int green, int blue) {
    if (bitmap.Width() == 0 || bitmap.Height() == 0 || bitmap.PixelFormat() == pf1bit) return;
    // The change is proportional to the value: with amount 51, 100 becomes 120, while 0 stays 0 at
    // any amount. Negative amounts darken, and -255 gives black.
    auto up = [](int v, int amount) { return uint8_t(std::clamp(v + v * amount / 255, 0, 255)); };
    auto apply = [&](uint8_t& b, uint8_t& g, uint8_t& r) {
        b = up(b, blue);
        g = up(g, green);
        r = up(r, red);
    };
    TRect rc;
    switch (bitmap.PixelFormat()) {
    case pf8bit:
        MapPalette(bitmap, [&](TColor c) {
            return TColor(up(Byte(c, 0), red) | up(Byte(c, 1), green) << 8 | up(Byte(c, 2), blue) << 16);
        });
        return;
    case pf24bit:
    case pf32bit:
        if (EffectRect(bitmap, rect, rc)) ForEachBGR(bitmap, rc, false, apply);
        return;
    default:
        if (EffectRect(bitmap, rect, rc)) Through24(bitmap, [&](TBitmap& b) { ForEachBGR(b, rc, false, apply); });
        return;
    }
}

void BrightenBitmap(TBitmap& bitmap, int amount) {
    BrightenRect(bitmap, TRect{0, 0, bitmap.Width(), bitmap.Height()}, amount, amount, amount);
}

void MakeDisabledGray(TBitmap& bitmap, TColor except) {
    if (bitmap.PixelFormat() == pf8bit) {
        // The palette greyed into the range (no exception), then the grey palette.
        const int q = 768 / (DisabledHigh - DisabledLow);
        RemapToGrayPalette(bitmap, [&](TColor c) {
            return TColor(std::clamp(DisabledLow + (Byte(c, 0) + Byte(c, 1) + Byte(c, 2)) / q, 0, 255) * 0x010101u);
        });
        return;
    }
    GrayscaleRange(bitmap, TRect{0, 0, bitmap.Width(), bitmap.Height()}, DisabledLow, except, DisabledHigh);
}

void MakeDisabledImage(TBitmap& bitmap, TBitmap* mask, TColor except) {
    MakeDisabledGray(bitmap, except);
    // A 32-bit image carries its transparency in its own alpha, so the mask is applied only to
    // other formats.
    if (mask && bitmap.PixelFormat() != pf32bit) ApplyMaskToImage(bitmap, *mask, false);
}

// ---- Alpha ----

void AdjustOpacity(const TBitmap& source, TBitmap& work, TBitmap* mask, int amount, bool onlyNonZero) {
    if (!PrepareWork(source, work)) return;
    // The limits keep 255 + amount and 255 - amount from going negative below. An amount of 0
    // skips the loop, yet the conversion to 32 bits and the mask update still take place.
    amount = std::clamp(amount, -255, 255);
    for (int y = 0; y < work.Height() && amount != 0; ++y) {
        uint32_t* p = Row32(work, y);
        for (int x = 0; x < work.Width(); ++x) {
            const int a = int(p[x] >> 24);
            int na;
            if (amount < 0) {
                // Scales alpha down: amount -51 turns 200 into 200 * 204 / 255 = 160, and -255
                // clears it.
                na = a * (255 + amount) / 255;
            } else {
                // Tests the whole pixel, not only its alpha: one with alpha 0 but some colour left
                // is still processed.
                if (onlyNonZero && p[x] == 0) continue;
                // The full amount is handled apart because its divisor would be 0, and it makes
                // even alpha 0 opaque. Below that, 0 stays 0, and amount 51 turns 100 into 100 *
                // 255 / 204 = 125.
                na = amount == 255 ? 255 : std::min(a * 255 / (255 - amount), 255);
            }
            p[x] = (p[x] & 0xFFFFFF) | uint32_t(na) << 24;
        }
    }
    SyncMask(work, mask);
}

void RoundCorners(const TBitmap& source, TBitmap& work, TBitmap* mask, int r) {
    if (!PrepareWork(source, work)) return;
    const int w = work.Width(), h = work.Height();
    // The radius must be smaller than both sides, or the corner squares of r + 1 pixels would
    // reach outside the image. In that case the mask is left as it was too.
    if (r <= 0 || r >= w || r > h - 1) return;
    struct Corner {
        int x0, y0, cx, cy;
    };
    // Each entry holds the first pixel of a corner square and the centre of its arc. For a 10 x 10
    // image and r = 3 the top right square starts at (6, 0) and its centre is (6, 3).
    const Corner corners[4] = {{0, 0, r, r}, {w - 1 - r, 0, w - 1 - r, r}, {0, h - 1 - r, r, h - 1 - r},
                               {w - 1 - r, h - 1 - r, w - 1 - r, h - 1 - r}};
    for (const Corner& c : corners)
        for (int y = c.y0; y <= c.y0 + r; ++y) {
            uint32_t* p = Row32(work, y);
            for (int x = c.x0; x <= c.x0 + r; ++x) {
                const double e = std::hypot(double(x - c.cx), double(y - c.cy));
                if (e <= r) continue;
                const int a = int(p[x] >> 24);
                // Pixels less than one step outside the arc fade by the fraction of their
                // distance, which smooths the edge. With r = 3 and opaque pixels, (1, 0) lies 3.61
                // from the centre and gets alpha 101, while (0, 0) lies 4.24 away and gets 0.
                const int na = e < r + 1 ? Round((1 - Frac(e)) * a) : 0;
                p[x] = (p[x] & 0xFFFFFF) | uint32_t(na) << 24;
            }
        }
    SyncMask(work, mask);
}

void InvertOpacity(const TBitmap& source, TBitmap& work, TBitmap* mask) {
    if (!PrepareWork(source, work) || work.Empty()) return;
    // Sums for the mean colour, weighted by alpha so that invisible pixels don't count. Blue 200
    // at alpha 255 and blue 100 at alpha 51 give 56100 / 306 = 183. The sums must be complete
    // before the second pass overwrites the pixels.
    int64_t sa = 0, sb = 0, sg = 0, sr = 0;
    for (int y = 0; y < work.Height(); ++y) {
        const uint32_t* p = Row32(work, y);
        for (int x = 0; x < work.Width(); ++x) {
            const int64_t a = p[x] >> 24;
            sa += a;
            sb += a * Byte(p[x], 0);
            sg += a * Byte(p[x], 1);
            sr += a * Byte(p[x], 2);
        }
    }
    // A fully transparent image has no mean colour and would divide by 0, so it is filled with
    // opaque white.
    const uint32_t fill = sa == 0 ? 0xFFFFFFFFu : 0xFF000000u | uint32_t(sb / sa) | uint32_t(sg / sa) << 8 | uint32_t(sr / sa) << 16;
    for (int y = 0; y < work.Height(); ++y) {
        uint32_t* p = Row32(work, y);
        for (int x = 0; x < work.Width(); ++x) {
            const uint32_t a = p[x] >> 24;
            // Clear pixels take the opaque mean colour, since their own colour was not visible.
            // Opaque ones become 0, colour included, and partly transparent ones keep their colour
            // and get 255 - a.
            p[x] = a == 0 ? fill : a == 255 ? 0 : (p[x] & 0xFFFFFF) | (255 - a) << 24;
        }
    }
    SyncMask(work, mask);
}

void FadeAlpha32(TBitmap& bitmap, int amount) {
    if (bitmap.PixelFormat() != pf32bit) return;
    // 0 leaves the image as it is and 255 makes it fully transparent. Amount 51 turns alpha 100
    // into 204 * 100 / 255 = 80, the same result as AdjustOpacity with -51, but in place and
    // without a mask.
    amount = std::clamp(amount, 0, 255);
    for (int y = 0; y < bitmap.Height(); ++y) {
        uint32_t* p = Row32(bitmap, y);
        for (int x = 0; x < bitmap.Width(); ++x)
            p[x] = (p[x] & 0xFFFFFF) | uint32_t((255 - amount) * int(p[x] >> 24) / 255) << 24;
    }
}

} // namespace glint
