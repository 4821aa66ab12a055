#include "iconformats/picturewriters.h"
#include "graphics/bitmapops.h"
#include "graphics/bitmapops_palette.h"
#include "graphics/bitmapops_composite.h"
#include "graphics/bitmapops_masks.h"
#include "graphics/resampling.h"
#include "iconformats/icon.h"
#include "iconformats/aniimage.h"
#include "iconformats/imagebridge.h"
#include "iconformats/pngimage.h"
#include "iconformats/psdimage.h"
#include "iconformats/iconimage.h"
#include "iconformats/xpmimage.h"
#include "platform/streams.h"
#include "platform/colormatch.h"
#include "platform/jpegimage.h"
#include <QFileInfo>
#include <algorithm>
#include <cstring>

namespace glint {

std::function<void(int quality)> OnJpegSaveAttempt;

namespace {

void SaveJpegOnce(const TBitmap& image, int quality, const QString& fileName) {
    if (OnJpegSaveAttempt) OnJpegSaveAttempt(quality);
    TJPEGImage jpeg;
    jpeg.CompressionQuality = quality;
    jpeg.Assign(image);
    jpeg.SaveToFile(fileName);
}

const TIconImage* ChosenImage(const TIcon& icon, int index) {
    if (index < 0) return icon.GetBestImage(255, 255, 0);
    return index < icon.Images().Count() ? icon.Images()[index] : nullptr;
}

[[noreturn]] void NoImage() { throw EInvalidGraphic(QStringLiteral("The icon holds no such image")); }

bool HasWhite(const TBitmap& mask) {
    for (int y = 0; y < mask.Height(); ++y)
        for (int x = 0; x < mask.Width(); ++x)
            if (ReadColor(mask, x, y) != 0) return true;
    return false;
}

// The highest palette index the pixels use (held at 1, 4 or 8 bits a pixel).
int HighestIndex(const TPngPixels& pixels) {
    const int bits = pixels.bitsPerPixel;
    const int perByte = 8 / bits, mask = (1 << bits) - 1;
    int highest = 0;
    for (int y = 0; y < pixels.height && highest < mask; ++y) {
        const uint8_t* row = pixels.Row(y);
        const int whole = pixels.width / perByte;
        if (bits == 8) {
            highest = std::max(highest, int(*std::max_element(row, row + pixels.width)));
            continue;
        }
        // Unused low bits of a row's last byte are left out.
        for (int b = 0; b < whole; ++b)
            for (int k = 0; k < perByte; ++k) highest = std::max(highest, (row[b] >> (8 - bits * (k + 1))) & mask);
        for (int k = 0; k < pixels.width % perByte; ++k)
            highest = std::max(highest, (row[whole] >> (8 - bits * (k + 1))) & mask);
    }
    return highest;
}

// A palette of the entries up to the highest the pixels use (and the transparency table names):
// icons' 8-bit palettes hold 256 entries where small images use a few dozen, and the unused ones
// cost 3 bytes each in every file.
void TrimPalette(TPNGImage& png) {
    TChunkIHDR* h = png.Header();
    TChunkPLTE* plte = png.Chunks().ItemFromClass<TChunkPLTE>();
    if (!h || !plte || h->ColorType != COLOR_PALETTE || h->Pixels().bits.empty()) return;
    int count = HighestIndex(h->Pixels()) + 1;
    if (const auto* trns = png.Chunks().ItemFromClass<TChunktRNS>()) count = std::max(count, trns->Count);
    if (count < plte->Count()) plte->SetCount(count);
}

} // namespace

void SaveGraphicAsJpeg(const TGraphic& picture, int quality, const QString& fileName) {
    TBitmap image;
    if (!GraphicToBitmap(picture, image)) throw EConvertError(QStringLiteral("Cannot assign a %1 to a TJPEGImage").arg(picture.ClassName()));
    try {
        SaveJpegOnce(image, quality, fileName);
    } catch (const std::exception&) {
        SaveJpegOnce(image, 70, fileName);
    }
}

void SaveBitmapAsGif(const TBitmap& bitmap, const QString& fileName) {
    TGIFImage gif;
    const TPixelFormat format = bitmap.PixelFormat();
    if (IsPaletteFormat(format)) {
        AddGifFrame(bitmap, gif);
    } else {
        TBitmap reduced;
        ConvertImage(bitmap, nullptr, reduced, nullptr, pf8bit, bitmap.Width(), bitmap.Height(), 1, 80, true, 0,
                     nullptr, false);
        AddGifFrame(reduced, gif);
    }
    gif.SaveToFile(fileName);
}

void SaveBitmapAsGifWithMask(const TBitmap& bitmap, const TBitmap* mask, const QString& fileName) {
    if (!mask) return SaveBitmapAsGif(bitmap, fileName);
    TGIFImage gif;
    AddGifFrameWithMask(bitmap, *mask, gif);
    gif.SaveToFile(fileName);
}

void IconImageToGif(const TIconImage& image, int threshold, TGIFImage& gif) {
    TBitmap colour, mask;
    image.Render(nullptr, &colour, 0, &mask);
    const TPixelFormat rendered = colour.PixelFormat();
    if (rendered == pf32bit) SplitBitmap32ByAlpha(colour, colour, mask, false, threshold);
    else if (!IsPaletteFormat(rendered) && rendered != pf24bit) colour.SetPixelFormat(pf24bit);
    const bool masked = HasWhite(mask);
    const TPixelFormat format = colour.PixelFormat();
    auto frame = std::make_unique<TGIFSubImage>();
    if (format == pf8bit && masked) {
        // The freed slot holds no opaque pixel, so the frame takes it as its transparent index.
        TBitmap copy;
        copy.Assign(colour);
        int slot = -1;
        ReservePaletteSlotForMask(copy, mask, slot, ColorNone);
        frame->AssignWithMask(copy, mask);
    } else if (IsPaletteFormat(format)) {
        if (masked) frame->AssignWithMask(colour, mask);
        else frame->Assign(colour);
    } else {
        // Transparent pixels add no colour of their own and no entry is held for black and
        // white: colours that fit the palette stay exact.
        TBitmap source;
        if (masked && format == pf24bit) ImageMaskToBitmap32(colour, &mask, source);
        else source.Assign(colour);
        TBitmap reduced;
        ReduceColorsToPalette(source, reduced, false, false, nullptr, nullptr, masked ? 255 : 256, 0, threshold);
        if (masked) frame->AssignWithMask(reduced, mask);
        else frame->Assign(reduced);
    }
    gif.Add(std::move(frame));
}

void SaveBitmapAsPng(const TBitmap& bitmap, const QString& fileName) {
    TPNGImage png;
    png.Assign(bitmap);
    png.SaveToFile(fileName);
}

void SaveIconImageAsPng(const TIconImage& image, const QString& fileName, int depth) {
    SaveBytesToFile(fileName, IconImagePngBytes(image, depth));
}

QByteArray IconImagePngBytes(const TIconImage& image, int depth) {
    if (const QByteArray* stored = image.StoredPng(TIconImage::TStoredUse::PngFile, depth))
        return *stored;
    TPNGImage png;
    image.AssignToPNG(png);
    // Filters as libpng chooses them: none for palette images and samples under 8 bits, else
    // per row the type of least sum of absolute differences. Smaller files of the same pixels.
    // Rows of filters chosen per row may take libdeflate's smallest level: on noisy pictures its
    // faster levels leave files a few percent larger than libpng's.
    if (const TChunkIHDR* h = png.Header()) {
        const bool perRow = h->ColorType != COLOR_PALETTE && h->BitDepth >= 8;
        png.Filters = perRow ? TFilters(pfNone | pfSub | pfUp | pfAverage | pfPaeth) : TFilters(pfNone);
        if (perRow) png.CompressionLevel = 12;
    }
    TrimPalette(png);
    TMemoryStream bytes;
    png.SaveToStream(bytes);
    return bytes.TakeBytes();
}

void SaveIconAsPsd(const TIcon& icon, const QString& fileName) {
    if (icon.Images().Count() == 0) NoImage();
    // The document is as large as the largest image, so that no layer reaches past its canvas
    // (readers cut layers to the canvas); the composite is the best image for that size.
    int width = 0, height = 0, depth = 0;
    icon.GetMaxSize(width, height, depth);
    const TIconImage* best = icon.GetBestImage(width, height, 0);
    if (!best) NoImage();
    TBitmap composite;
    best->Render(&composite, nullptr, 0xFFFFFF, nullptr);
    if (composite.PixelFormat() != pf24bit && composite.PixelFormat() != pf32bit) composite.SetPixelFormat(pf24bit);
    if (composite.Width() != width || composite.Height() != height) {
        // Images of different shapes: the rest of the canvas is white, as under the image.
        TBitmap canvas(width, height, composite.PixelFormat());
        for (int y = 0; y < height; ++y) std::memset(canvas.ScanLine(y), 0xFF, size_t(canvas.RowBytes()));
        for (int y = 0; y < composite.Height(); ++y)
            std::memcpy(canvas.ScanLine(y), composite.ScanLine(y),
                        size_t(composite.Width()) * (composite.PixelFormat() == pf32bit ? 4 : 3));
        composite.Assign(canvas);
    }
    TPSDImage psd;
    psd.Assign(composite);
    for (int i = 0; i < icon.Images().Count(); ++i) {
        TBitmap colour, mask;
        icon.Images()[i]->Render(nullptr, &colour, 0, &mask);
        psd.AddLayer(colour, &mask, 0, 0);
    }
    psd.SaveToFile(fileName);
}

void SaveIconAsXpm(const TIcon& icon, int index, int threshold, const QString& charType, const QString& fileName) {
    const TIconImage* image = ChosenImage(icon, index);
    if (!image) NoImage();
    TBitmap colour, mask;
    image->Render(nullptr, &colour, 0, &mask);
    TXPMImage xpm;
    xpm.ImageName = QFileInfo(fileName).completeBaseName();
    xpm.CharType = charType;
    xpm.SetBitmapAndMask(colour, &mask, threshold);
    xpm.SaveToFile(fileName);
}

void SaveIconAsXbm(const TIcon& icon, int index, int32_t hotSpot, const QString& fileName) {
    const TIconImage* image = ChosenImage(icon, index);
    if (!image) NoImage();
    TXBMImage xbm;
    xbm.ImageName = QFileInfo(fileName).completeBaseName();
    xbm.Assign(*image);
    const int16_t x = int16_t(hotSpot & 0xFFFF), y = int16_t(uint32_t(hotSpot) >> 16);
    xbm.HotSpotX = x >= 0 ? x : -1;
    xbm.HotSpotY = x >= 0 ? y : -1;
    xbm.SaveToFile(fileName);
}

void FlattenIconImage(const TIconImage& image, TBitmap& target, TColor color) {
    const TColor background = color == ColorNone ? 0 : ColorToRGB(color) & 0xFFFFFF;
    TBitmap mask;
    image.Render(nullptr, &target, ColorNone, &mask);
    if (target.PixelFormat() == pf32bit) {
        UnderlayColor32(target, ColorToOpaquePixel(background));
        target.SetPixelFormat(pf24bit);
        return;
    }
    // The masked pixels are filled in 24 bits, not at the image's depth, where the colour
    // would become the palette's nearest entry.
    target.SetPixelFormat(pf24bit);
    const int w = std::min(target.Width(), mask.Width()), h = std::min(target.Height(), mask.Height());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (ReadColor(mask, x, y) != 0)
                WriteColor(target, x, y, ReadColor(target, x, y) == clWhite ? background ^ 0xFFFFFF : background);
}

void RenderIconImageOnColor(const TIconImage& image, TBitmap& target, TColor color) {
    TBitmap mask;
    image.Render(nullptr, &target, 0, &mask);
    const bool mapsToItself =
        !IsPaletteFormat(target.PixelFormat()) ||
        target.PaletteColor(NearestColorIndex(target.ColorTable(), SwapRB(color))) == color;
    if (color == ColorNone || mapsToItself || !HasWhite(mask)) {
        image.Render(&target, nullptr, color == ColorNone ? 0 : color, nullptr);
        return;
    }
    if (target.PixelFormat() != pf8bit) {
        ApplyMaskAsPaletteColor(target, mask, color);
        return;
    }
    // The colour takes an entry no shown pixel needs; where every entry shows a colour of its
    // own, the picture is written 24 bits deep rather than merge two of them.
    const TColor rgb = ColorToRGB(color) & 0xFFFFFF;
    const int slot = FreeEntryForMask(target, mask);
    if (slot >= 0) {
        SetPaletteEntry(target, slot, rgb);
    } else {
        target.SetPixelFormat(pf24bit);
    }
    for (int y = 0; y < target.Height(); ++y)
        for (int x = 0; x < target.Width(); ++x)
            if (ReadColor(mask, x, y) != 0) {
                if (slot >= 0) target.ScanLine(y)[x] = uint8_t(slot);
                else WriteColor(target, x, y, rgb);
            }
}

void FlattenBitmap32(const TBitmap& image, TBitmap& target, TColor color, TColor key) {
    const int c[3] = {int((color >> 16) & 0xFF), int((color >> 8) & 0xFF), int(color & 0xFF)};  // B, G, R
    const uint8_t k[3] = {uint8_t(key >> 16), uint8_t(key >> 8), uint8_t(key)};
    for (int y = 0; y < image.Height(); ++y) {
        const uint8_t* src = image.ScanLine(y);
        uint8_t* dst = target.ScanLine(y);
        for (int x = 0; x < image.Width(); ++x, src += 4, dst += 3) {
            const int a = src[3];
            for (int i = 0; i < 3; ++i)
                dst[i] = a == 0 ? k[i] : uint8_t(c[i] + (a * src[i]) / 255 - (a * c[i]) / 255);
        }
    }
}

} // namespace glint
