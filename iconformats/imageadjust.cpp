// Colour and geometry adjustments of icon images.
#include "iconformats/imageadjust.h"
#include "graphics/bitmapops.h"
#include "graphics/bitmapops_composite.h"
#include "graphics/bitmapops_masks.h"
#include "graphics/bitmapops_palette.h"
#include "graphics/bitmapops_replace.h"
#include "graphics/bitmapops_rotate.h"
#include "graphics/resampling.h"
#include "iconformats/icon.h"
#include "iconformats/gradients.h"
#include "iconformats/iconimage.h"
#include "platform/arith.h"
#include "platform/colormatch.h"
#include "platform/bitmap.h"
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace glint {

namespace {

// Reads the same in either byte order, so it serves as a colour, as a stored pixel and as the mask
// for the low 24 bits.
constexpr uint32_t White = 0xFFFFFF;

// A null mask counts as nothing masked, so callers pass an optional mask straight through.
bool MaskSet(const TBitmap* mask, int x, int y) { return mask && ReadColor(*mask, x, y) == White; }

// One pixel in pixel order (blue in byte 0); alpha is kept.
uint32_t ShiftHSL(uint32_t bgra, double dh, double ds, double dl) {
    double h, s, l;
    RGBToHSL(h, s, l, SwapRB(bgra));
    h += dh;
    // Hue is a fraction of a full turn and wraps both ways: 0.9 + 0.2 becomes 0.1, and 0.1 - 0.3
    // becomes 0.8. Saturation and lightness stop at their ends instead.
    h -= std::floor(h);
    uint8_t rgb[3];
    HSLToRGB(rgb, h, std::clamp(s + ds, 0.0, 1.0), std::clamp(l + dl, 0.0, 1.0));
    return (bgra & 0xFF000000u) | uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
}

// Expects 24-bit rows. Masked pixels are skipped because black and white under a white mask pixel
// mean transparent and inverted; shifting their lightness would change what they show.
void AdjustHSL24(TBitmap& bitmap, const TBitmap* mask, double dh, double ds, double dl) {
    for (int y = 0; y < bitmap.Height(); ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x)
            if (!MaskSet(mask, x, y)) PutStored(row, x, pf24bit, ShiftHSL(GetStored(row, x, pf24bit), dh, ds, dl) & White);
    }
}

// The colour of brightness t (0..765) between black, the colour and white: the stop
// interpolation of the gradients.
std::array<uint32_t, 766> ColorizeTable(TColor color) {
    // The stops stand at the R + G + B sums of black, the middle and white. A grey of 127, 127,
    // 128 sums to 382 and so takes the colour itself, while darker sums lean to black and lighter
    // ones to white.
    TListLongint colours, positions;
    for (auto [c, p] : {std::pair{TColor(0), 0}, {ColorToRGB(color) & White, 382}, {White, 765}}) {
        colours.Add(int32_t(c));
        positions.Add(p);
    }
    std::array<uint32_t, 766> table{};
    for (int t = 0; t <= 765; ++t) table[size_t(t)] = GradientColorAt(colours, positions, t / 765.0) & White;
    return table;
}

// Ignores the top byte, so alpha does not count; the result lies in 0..765 and fits the 766
// entries of the table.
int Brightness(uint32_t v) { return int(v & 0xFF) + int(v >> 8 & 0xFF) + int(v >> 16 & 0xFF); }

// Works on 24- and 32-bit rows; ColorizeBitmap brings other formats here as a 24-bit copy. Black
// stays black and white stays white, and alpha is kept, so a 32-bit transparent 0 and an inverted
// 0x00FFFFFF come out unchanged.
void ColorizePixels(TBitmap& bitmap, const std::array<uint32_t, 766>& table) {
    const TPixelFormat f = bitmap.PixelFormat();
    for (int y = 0; y < bitmap.Height(); ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x) {
            const uint32_t p = GetStored(row, x, f);
            // The sum is the same in either byte order; the table is in colour order.
            PutStored(row, x, f, (p & 0xFF000000u) | SwapRB(table[size_t(Brightness(p))]));
        }
    }
}

// Writes the 24-bit copy back onto a bitmap of another format, each pixel mapped into it.
void WriteBack(const TBitmap& copy, TBitmap& bitmap) {
    TColorWriter writer(bitmap);
    // The buffer is as wide as the copy and rows are paired by index, so both bitmaps must have
    // the same size.
    std::vector<uint32_t> row(size_t(copy.Width()));
    for (int y = 0; y < copy.Height(); ++y) {
        ReadRowBGRA(copy, y, row.data());
        WriteRowBGRA(bitmap, y, row.data(), writer);
    }
}

// Renders an image raw with its mask, changes it, and rebuilds the image in place.
template <typename Change>
void RebuildIconImage(TIconImage& image, Change change) {
    // An image without data is left as it is, since there is nothing to render.
    if (!image.HasData()) return;
    TBitmap colour, mask;
    image.Render(nullptr, &colour, 0, &mask);
    change(colour, mask);
    ReplaceImagePicture(image, colour, &mask);
}

// These two are codes, not colours. Test for them before masking a value to 24 bits, which could
// turn a code into an ordinary colour.
bool IsSpecial(TColor c) { return c == ColorTransparent || c == ColorInverted; }

// Transparent is black with alpha 0, inverted has a pixel value of its own, and a plain colour
// becomes fully opaque, so the three cannot be mixed up when 32-bit pixels are compared.
uint32_t CodeToPixel32(TColor c) {
    if (c == ColorTransparent) return 0;
    if (c == ColorInverted) return InvertedPixel32;
    return ColorToOpaquePixel(c);
}

} // namespace

void AdjustHueSaturationLightness(TBitmap& bitmap, const TBitmap* mask, double hue, double saturation,
                                  double lightness) {
    // Brings the shifts to the 0..1 scale of ShiftHSL: a hue of 90 degrees gives 0.25, a
    // saturation of 20 percent gives 0.2.
    const double dh = hue / 360, ds = saturation / 100, dl = lightness / 100;
    switch (bitmap.PixelFormat()) {
    case pf32bit:
        for (int y = 0; y < bitmap.Height(); ++y) {
            uint8_t* row = bitmap.ScanLine(y);
            for (int x = 0; x < bitmap.Width(); ++x) {
                const uint32_t p = GetStored(row, x, pf32bit);
                // A pixel without alpha has no colour to shift; 0x00FFFFFF would mark it inverted.
                if (p >> 24) PutStored(row, x, pf32bit, ShiftHSL(p, dh, ds, dl));
            }
        }
        break;
    case pf24bit:
        AdjustHSL24(bitmap, mask, dh, ds, dl);
        break;
    default: {
        if (bitmap.Empty()) return;
        // The palette cannot be shifted directly: a masked and an unmasked pixel may share an
        // index, yet one keeps its colour and the other changes. The copy lets them part before
        // the conversion back.
        auto copy = CopyAsBitmap24(bitmap);
        AdjustHSL24(*copy, mask, dh, ds, dl);
        ConvertImage(*copy, nullptr, bitmap, nullptr, bitmap.PixelFormat(), bitmap.Width(), bitmap.Height(), 1, 0,
                     false, 0, nullptr, false);
        break;
    }
    }
}

void ColorizeBitmap(TBitmap& bitmap, TColor color) {
    const auto table = ColorizeTable(color);
    switch (bitmap.PixelFormat()) {
    case pf8bit: {
        std::vector<TColor> palette = bitmap.PaletteColors();
        // Missing entries are filled with black, which the table maps to black again. Palette
        // entries are in colour order like the table, so no byte swap is needed here.
        palette.resize(256, 0);
        for (TColor& c : palette) c = table[size_t(Brightness(c))];
        bitmap.SetPaletteColors(palette);
        break;
    }
    case pf32bit:
    case pf24bit:
        ColorizePixels(bitmap, table);
        break;
    default: {
        if (bitmap.Empty()) return;
        // The remaining formats are coloured at 24 bits, then WriteBack maps each result to what
        // the bitmap can store.
        auto copy = CopyAsBitmap24(bitmap);
        ColorizePixels(*copy, table);
        WriteBack(*copy, bitmap);
        break;
    }
    }
}

// The mask goes back unchanged. That works because the table fixes black and white, the two
// colours that mean transparent and inverted under it.
void ColorizeIconImage(TIconImage& image, TColor color) {
    RebuildIconImage(image, [&](TBitmap& colour, TBitmap&) { ColorizeBitmap(colour, color); });
}

void ColorizeIcon(TIcon& icon, TColor color) {
    for (const auto& image : icon.Images()) ColorizeIconImage(*image, color);
}

// Colour and transparency must turn together, so an image below 32 bits is first joined with its
// mask into one 32-bit bitmap, rotated, and split again by the threshold. For a 32-bit bitmap the
// incoming mask is not read, merely remade from the rotated alpha.
void RotateBitmapArbitrary(TBitmap& bitmap, TBitmap* mask, uint32_t fill, int threshold, double angle, bool smooth) {
    TBitmap rotated;
    if (bitmap.PixelFormat() == pf32bit) {
        RotateBitmap32(bitmap, rotated, fill, angle, smooth);
        bitmap.Swap(rotated);
        if (mask) MakeMaskFromAlpha(bitmap, *mask, threshold);
        return;
    }
    const TPixelFormat format = bitmap.PixelFormat();
    const int w = bitmap.Width(), h = bitmap.Height();
    TBitmap joined;
    ConvertImage(bitmap, mask, joined, nullptr, pf32bit, w, h, 1, threshold, false, 0, nullptr, true);
    RotateBitmap32(joined, rotated, fill, angle, smooth);
    if (IsPaletteFormat(format)) {
        // A palette image keeps its palette as it stands: every pixel, the blended and the
        // uncovered ones too, takes its nearest entry, as a quarter turn keeps every index.
        TBitmap colour, turnedMask;
        // The rotated image is split into colour and mask first, so that WriteBack can map the
        // colours alone onto the palette already in the bitmap.
        SplitBitmap32ToImageMask(rotated, colour, &turnedMask, true, threshold);
        WriteBack(colour, bitmap);
        if (mask) mask->Assign(turnedMask);
        return;
    }
    ConvertImage(rotated, nullptr, bitmap, mask, format, w, h, 1, threshold, false, 0, nullptr, true);
}

void ReplaceBitmapColor(TBitmap& bitmap, TBitmap& mask, TColor from, TColor to, bool swap, int threshold) {
    // System colours are resolved to plain RGB so they can match pixel values; the special codes
    // are left alone because the 24-bit masking would destroy them.
    if (!IsSpecial(from)) from = ColorToRGB(from) & White;
    if (!IsSpecial(to)) to = ColorToRGB(to) & White;
    // With two plain colours no pixel gains or loses transparency, so the mask needs no change.
    if (!IsSpecial(from) && !IsSpecial(to) && bitmap.PixelFormat() != pf32bit) {
        if (swap) SwapColors(bitmap, from, to);
        else ReplaceColor(bitmap, from, to);
        return;
    }
    if (bitmap.Empty()) return;
    if (bitmap.PixelFormat() == pf32bit) {
        if (swap) SwapColors32(bitmap, CodeToPixel32(from), CodeToPixel32(to));
        else ReplaceColor32(bitmap, CodeToPixel32(from), CodeToPixel32(to), true);
        MakeMaskFromAlpha(bitmap, mask, threshold);
        return;
    }
    // Row by row through pixel-order values; only changed pixels are written back, so paletted
    // images keep the indices of the rest.
    const TPixelFormat format = bitmap.PixelFormat();
    TColorWriter image(bitmap), maskWriter(mask, TMonoRule::ExactOnly);
    // White and black in the mask's own stored form, looked up once for the whole loop.
    const uint32_t maskWhite = maskWriter.StoredFromColor(White), maskBlack = maskWriter.StoredFromColor(0);
    std::vector<uint32_t> row(size_t(bitmap.Width()));
    for (int y = 0; y < bitmap.Height(); ++y) {
        ReadRowBGRA(bitmap, y, row.data());
        // The mask may be smaller than the image. Pixels beyond it count as unmasked, and nothing
        // is written to the mask for them.
        const bool maskRow = y < mask.Height();
        for (int x = 0; x < bitmap.Width(); ++x) {
            const TColor c = SwapRB(row[size_t(x)]) & White;
            const bool masked = maskRow && x < mask.Width() && MaskSet(&mask, x, y);
            // Turns colour and mask into one code: masked white is inverted, any other masked
            // colour is transparent, and an unmasked pixel is its own colour. Replacing
            // transparent by red therefore catches masked pixels and not an unmasked black one.
            const TColor code = masked ? (c == White ? ColorInverted : ColorTransparent) : c;
            TColor next;
            // The choice rests on the code read before writing, so in a swap a pixel changed from
            // one code to the other is not changed back.
            if (code == from) next = to;
            else if (swap && code == to) next = from;
            else continue;
            // The reverse of the code above: transparent is stored as black and inverted as white,
            // both under a white mask pixel; a plain colour gets a black one.
            const TColor shown = next == ColorTransparent ? 0 : next == ColorInverted ? White : next;
            PutStored(bitmap.ScanLine(y), x, format, image.StoredFromColor(shown));
            if (maskRow && x < mask.Width())
                PutStored(mask.ScanLine(y), x, mask.PixelFormat(), IsSpecial(next) ? maskWhite : maskBlack);
        }
    }
}

// Works out the canvas size and the image's offset on it, then copies at 32 bits so that the
// uncovered area is transparent. A negative offset cuts the image. The source is read to the end
// before the target is written.
void ResizeImageCanvas(const TBitmap& image, const TBitmap* mask, TBitmap& target, TBitmap* targetMask, int width,
                       int height, char horizontal, char vertical, int left, int top, int mode) {
    const int w = image.Width(), h = image.Height();
    int x = left, y = top;
    if (mode == csmSquare) {
        width = height = std::max(w, h);
        // A 48 x 32 image gets a 48 x 48 canvas with x = 0 and y = 8.
        x = (width - w) / 2;
        y = (height - h) / 2;
    } else if (mode == csmCrop) {
        TRect b;
        GetAlphaBounds(image, b);
        // Bounds from 3 to 13 give a width of 10 and an offset of -3, which moves the first kept
        // column to 0. Empty bounds still give one pixel.
        width = std::max(1, b.Right - b.Left);
        height = std::max(1, b.Bottom - b.Top);
        x = -b.Left;
        y = -b.Top;
    } else {
        const auto place = [](char anchor, char low, char high, int canvas, int side, int given) {
            if (anchor == low) return 0;
            // Centring also works on a smaller canvas: 32 pixels on 16 give -8, cutting both sides
            // alike.
            if (anchor == 'C') return (canvas - side) / 2;
            if (anchor == high) return canvas - side;
            return given;
        };
        x = place(horizontal, 'L', 'R', width, w, left);
        y = place(vertical, 'T', 'B', height, h, top);
    }
    width = std::max(width, 1);
    height = std::max(height, 1);

    TBitmap canvas;
    SetupBitmap32Filled(canvas, width, height, 0);
    if (image.PixelFormat() == pf32bit) {
        CopyRect32(image, canvas, TRect{0, 0, w, h}, x, y);
        target.Swap(canvas);
        if (targetMask) MakeMaskFromAlpha(target, *targetMask, 80);
        return;
    }
    TBitmap joined;
    ConvertImage(image, mask, joined, nullptr, pf32bit, w, h, 1, 80, false, 0, nullptr, true);
    CopyRect32(joined, canvas, TRect{0, 0, w, h}, x, y);
    ConvertImage(canvas, nullptr, target, targetMask, image.PixelFormat(), width, height, 1, 80, false, 0, nullptr, true);
}

void MergeWithBackgroundColor(TBitmap& image, TBitmap* mask, TColor color) {
    const TColor c = ColorToRGB(color) & White;
    if (image.PixelFormat() == pf32bit) {
        UnderlayColor32(image, ColorToOpaquePixel(c));
    } else {
        // As the system draws an icon: (colour AND mask) XOR image.
        auto merged = CopyAsBitmap24(image);
        // Pixels hold blue first, so the colour is swapped to match. Black XOR the colour gives
        // the colour, white XOR it gives its inverse, and unmasked pixels stay as they are.
        const uint32_t under = SwapRB(c);
        for (int y = 0; y < merged->Height(); ++y) {
            uint8_t* row = merged->ScanLine(y);
            for (int x = 0; x < merged->Width(); ++x)
                if (MaskSet(mask, x, y)) PutStored(row, x, pf24bit, GetStored(row, x, pf24bit) ^ under);
        }
        image.Swap(*merged);
    }
    // Nothing is transparent any more, so a white mask pixel left here would hide the merged
    // colour or invert with it.
    if (mask) FillBitmap(*mask, 0);
}

// Works on rendered copies, so the source image keeps its transparency; an image without data adds
// nothing.
void MergeIconImageWithBackgroundColor(TIcon& icon, const TIconImage& image, TColor color) {
    if (!image.HasData()) return;
    TBitmap colour, mask;
    image.Render(nullptr, &colour, 0, &mask);
    MergeWithBackgroundColor(colour, &mask, color);
    icon.Images().AddBitmap(colour, &mask);
}

} // namespace glint
