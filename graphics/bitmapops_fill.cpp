// Fills of whole bitmaps and rectangles, and the background patterns drawn behind transparency.
#include "graphics/bitmapops.h"
#include "platform/colormatch.h"
#include "platform/endian.h"
#include "platform/exception.h"
#include <algorithm>
#include <cstring>

namespace glint {

namespace {

// The rectangle clipped to the image; false when nothing is left.
bool Clip(const TBitmap& bitmap, const TRect& rect, TRect& out) {
    out.Left = std::max(rect.Left, 0);
    out.Top = std::max(rect.Top, 0);
    out.Right = std::min(rect.Right, bitmap.Width());
    out.Bottom = std::min(rect.Bottom, bitmap.Height());
    return out.Left < out.Right && out.Top < out.Bottom;
}

// Every pixel of the clipped rectangle gets one stored value.
void FillStored(TBitmap& bitmap, const TRect& r, uint32_t stored) {
    const TPixelFormat f = bitmap.PixelFormat();
    if (f == pf24bit) {
        // The first row pixel by pixel, the others copied from it.
        const size_t bytes = size_t(r.Right - r.Left) * 3;
        const uint8_t* first = bitmap.ScanLine(r.Top) + size_t(r.Left) * 3;
        for (int x = r.Left; x < r.Right; ++x) PutStored(bitmap.ScanLine(r.Top), x, f, stored);
        for (int y = r.Top + 1; y < r.Bottom; ++y) std::memcpy(bitmap.ScanLine(y) + size_t(r.Left) * 3, first, bytes);
        return;
    }
    for (int y = r.Top; y < r.Bottom; ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        switch (f) {
        case pf8bit: std::memset(row + r.Left, int(stored), size_t(r.Right - r.Left)); break;
        case pf32bit:
        case pfDevice:
            for (int x = r.Left; x < r.Right; ++x) PutU32LE(row + 4 * x, stored);
            break;
        default:
            for (int x = r.Left; x < r.Right; ++x) PutStored(row, x, f, stored);
            break;
        }
    }
}

// A fill with the canvas brush of a colour: pens and brushes on 1-bit images keep white only for
// exact white; 32-bit pixels get alpha 0.
void BrushFill(TBitmap& bitmap, TColor color, const TRect& rect) {
    if (color == ColorNone) return;
    TRect r;
    if (!Clip(bitmap, rect, r)) return;
    TColorWriter writer(bitmap, TMonoRule::ExactOnly);
    FillStored(bitmap, r, writer.StoredFromColor(color));
}

inline uint32_t OpaqueBGR(TColor color) { return SwapRedBlue(ColorToRGB(color)) | 0xFF000000u; }

// Paints a 24- or 32-bit image pixel by pixel from a colour rule giving true for the second colour.
template <typename Rule>
void PaintTwoColours(TBitmap& bitmap, const TRect& r, TColor first, TColor second, Rule useSecond) {
    const uint32_t a = OpaqueBGR(first), b = OpaqueBGR(second);
    const bool wide = bitmap.PixelFormat() == pf32bit;
    for (int y = r.Top; y < r.Bottom; ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        for (int x = r.Left; x < r.Right; ++x) {
            const uint32_t v = useSecond(x, y) ? b : a;
            if (wide) PutU32LE(row + 4 * x, v);
            else ColorToBytes(v, row + 3 * x);
        }
    }
}

inline int FloorDiv(int a, int b) {
    const int q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

} // namespace

void FillBitmapRect(TBitmap& bitmap, TColor color, const TRect& rect) {
    if (color == ColorNone) return;
    if (bitmap.PixelFormat() != pf1bit) {
        BrushFill(bitmap, color, rect);
        return;
    }
    // Pixel by pixel on masks: the nearer of the two palette colours.
    TRect r;
    if (!Clip(bitmap, rect, r)) return;
    TColorWriter writer(bitmap, TMonoRule::Nearest);
    FillStored(bitmap, r, writer.StoredFromColor(color));
}

void FillBitmap(TBitmap& bitmap, TColor color) {
    if (color == ColorNone) return;
    const TPixelFormat f = bitmap.PixelFormat();
    if ((f == pf1bit || f == pf24bit) && (color == 0 || color == 0xFFFFFF) && bitmap.BitsSize()) {
        // Whole-block path; a 1-bit image takes it only with the black-and-white palette it assumes.
        const bool monoPaletteOk = f != pf1bit || (bitmap.PaletteSize() == 2 && bitmap.PaletteColor(0) == clBlack &&
                                                   bitmap.PaletteColor(1) == clWhite);
        if (monoPaletteOk) {
            std::memset(bitmap.Bits(), color ? 0xFF : 0, bitmap.BitsSize());
            return;
        }
    }
    FillBitmapRect(bitmap, color, TRect{0, 0, bitmap.Width(), bitmap.Height()});
}

void ResizeBitmapFilled(TBitmap& bitmap, int width, int height, TColor color) {
    bitmap.SetSize(width, height);
    FillBitmap(bitmap, color);
}

void SetupBitmapFilled(TBitmap& bitmap, int width, int height, TPixelFormat format, TColor color) {
    if (format == pf32bit) {
        SetupBitmap32Filled(bitmap, width, height, color);
        return;
    }
    SetupBitmap(bitmap, width, height, format);
    if (color != ColorNone) FillBitmap(bitmap, color);
}

void FillRect32(TBitmap& bitmap, uint32_t value, const TRect& rect) {
    if (bitmap.BitsPerPixel() != 32) return;
    TRect r;
    if (!Clip(bitmap, rect, r)) return;
    FillStored(bitmap, r, value);
}

void FillBitmap32(TBitmap& bitmap, uint32_t value) {
    bitmap.SetPixelFormat(pf32bit);
    FillRect32(bitmap, value, TRect{0, 0, bitmap.Width(), bitmap.Height()});
}

void SetupBitmap32Filled(TBitmap& bitmap, int width, int height, uint32_t value) {
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(width, height);
    FillRect32(bitmap, value, TRect{0, 0, width, height});
}

void MakeDotPattern(TBitmap& bitmap, int width, int height, TColor color, TColor background) {
    bitmap.SetWidth(0);
    bitmap.SetSize(width, height);
    BrushFill(bitmap, background, TRect{0, 0, width, height});
    if (color == ColorNone || bitmap.Empty()) return;
    TColorWriter writer(bitmap, TMonoRule::Nearest);
    const uint32_t stored = writer.StoredFromColor(color);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        for (int x = y & 1; x < width; x += 2) PutStored(row, x, bitmap.PixelFormat(), stored);
    }
}

void bmpFillChessEx(TBitmap& bitmap, int cell, TColor c1, TColor c2, const TRect& rect, int x0, int y0) {
    if (bitmap.Height() == 0) return;
    if (bitmap.PixelFormat() != pf24bit && bitmap.PixelFormat() != pf32bit)
        throw Exception(QStringLiteral("not ready bmpFillChessEx"));
    TRect r;
    if (cell <= 0 || !Clip(bitmap, rect, r)) return;
    // Cells are counted from the phase point with floor division, so every cell is cell pixels wide.
    PaintTwoColours(bitmap, r, c1, c2, [&](int x, int y) {
        return ((FloorDiv(x - x0, cell) ^ FloorDiv(y - y0, cell)) & 1) != 0;
    });
}

void FillHatchRect(TBitmap& bitmap, bool falling, int stripe, TColor even, TColor odd, const TRect& rect) {
    if (bitmap.Height() == 0 || stripe <= 0) return;
    TRect r;
    if (!Clip(bitmap, rect, r)) return;
    const TPixelFormat f = bitmap.PixelFormat();
    if (f == pf24bit || f == pf32bit) {
        const int W = bitmap.Width(), H = bitmap.Height();
        PaintTwoColours(bitmap, r, even, odd, [&](int x, int y) {
            return (((falling ? W + H + x - y : x + y) / stripe) & 1) != 0;
        });
        return;
    }
    // Other formats: a tile as wide as the rectangle and two stripes high, anchored at its corner,
    // repeated downwards and matched to the image's format.
    const int W = r.Right - r.Left, H = 2 * stripe;
    TColorWriter writer(bitmap, TMonoRule::Nearest);
    const uint32_t se = writer.StoredFromColor(even), so = writer.StoredFromColor(odd);
    for (int y = r.Top; y < r.Bottom; ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        const int ty = (y - r.Top) % H;
        for (int x = r.Left; x < r.Right; ++x) {
            const int tx = x - r.Left;
            const int k = (falling ? W + H + tx - ty : tx + ty) / stripe;
            PutStored(row, x, f, (k & 1) ? so : se);
        }
    }
}

void FillPatternRect(TBitmap& bitmap, const TRect& rect, int pattern, TColor c1, TColor c2, int x0, int y0) {
    switch (pattern) {
    case bgSolid: BrushFill(bitmap, c1, rect); break;
    case bgChess: bmpFillChessEx(bitmap, 8, c1, c2, rect, x0, y0); break;
    case bgSmallChess: bmpFillChessEx(bitmap, 4, c2, c1, rect, x0, y0); break;
    case bgChessSwapped: bmpFillChessEx(bitmap, 8, c2, c1, rect, x0, y0); break;
    case bgHatchUp: FillHatchRect(bitmap, false, 2, c1, c2, rect); break;
    case bgHatchDown: FillHatchRect(bitmap, true, 2, c1, c2, rect); break;
    case bgThickHatchUp: FillHatchRect(bitmap, false, 3, c1, c2, rect); break;
    case bgThickHatchDown: FillHatchRect(bitmap, true, 3, c1, c2, rect); break;
    default: break;
    }
}

} // namespace glint
