#pragma once
// The device-independent bitmap that every image of the program lives in.
//
// Pixel layouts (one pixel block, rows stored bottom-up, each row padded to 4 bytes):
//   pf1bit   palette indices, 8 per byte, the leftmost pixel in the most significant bit
//   pf4bit   palette indices, 2 per byte, the even pixel (x = 0, 2, ...) in the high nibble
//   pf8bit   palette indices, one byte each
//   pf15bit  16-bit words 0RRRRRGGGGGBBBBB
//   pf16bit  16-bit words RRRRRGGGGGGBBBBB
//   pf24bit  bytes B, G, R
//   pf32bit  bytes B, G, R, A (straight alpha)
//   pfDevice stored as pf32bit; what the screen would hold (alpha carries no meaning)
// ScanLine(y) counts y from the top, so ScanLine(Height() - 1) == Bits().
//
// Palette entries are kept in colour-table order (a 32-bit value with blue in byte 0, green in
// byte 1, red in byte 2, byte 3 zero), as stored in a bitmap file; PaletteColor and
// SetPaletteColors speak colour values (red in byte 0).
//
// A bitmap is an object with identity (a canvas may refer to it): it is neither copied nor moved;
// Assign and Clone make copies.
#include "platform/colors.h"
#include "platform/pixelblocks.h"
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <utility>
#include <vector>

namespace glint {

class TStream;
class TCanvas;

enum TPixelFormat : int {
    pfDevice,
    pf1bit,
    pf4bit,
    pf8bit,
    pf15bit,
    pf16bit,
    pf24bit,
    pf32bit,
    pfCustom
};

// Bits per stored pixel: 1, 4, 8, 16, 16, 24, 32; pfDevice 32; pfCustom 0.
int StorageBits(TPixelFormat format);
inline bool IsPaletteFormat(TPixelFormat format) { return format >= pf1bit && format <= pf8bit; }

class TBitmap {
public:
    // Neither side may exceed MaxSide, and a pixel block no more than MaxBlockBytes.
    static constexpr int MaxSide = 65535;
    static constexpr int64_t MaxBlockBytes = int64_t(512) << 20;

    TBitmap();
    TBitmap(int width, int height, TPixelFormat format);
    ~TBitmap();
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ == 0 || height_ == 0; }
    // Size changes keep the overlap with the old image at the top-left corner; new pixels are 0.
    // Negative or oversized sides raise EInvalidGraphic.
    void SetWidth(int width) { SetSize(width, height_); }
    void SetHeight(int height) { SetSize(width_, height); }
    void SetSize(int width, int height);

    TPixelFormat PixelFormat() const { return format_; }
    // Converts the content (Colour matching in colormatch.h): pixels are read as colours and
    // written in the new format. A paletted target keeps the current palette when it fits,
    // otherwise takes the standard palette of its depth. Setting pfCustom raises EInvalidGraphic.
    void SetPixelFormat(TPixelFormat format);
    int BitsPerPixel() const { return StorageBits(format_); }

    // Bytes per stored row (padded to 4).
    int RowBytes() const { return stride_; }
    // Row y from the top; raises EInvalidGraphic for a row outside the image.
    uint8_t* ScanLine(int y);
    const uint8_t* ScanLine(int y) const;
    // The whole pixel block, beginning with the bottom row; nullptr for an empty bitmap.
    uint8_t* Bits() { return pixels_.empty() ? nullptr : pixels_.data(); }
    const uint8_t* Bits() const { return pixels_.empty() ? nullptr : pixels_.data(); }
    size_t BitsSize() const { return pixels_.size(); }

    // Palette: at most 256 entries; paletted formats always hold at least one.
    int PaletteSize() const { return int(palette_.size()); }
    std::span<const uint32_t> ColorTable() const { return palette_; }
    void SetColorTable(std::span<const uint32_t> entries);
    TColor PaletteColor(int index) const;
    void SetPaletteColor(int index, TColor color);
    std::vector<TColor> PaletteColors() const;
    void SetPaletteColors(std::span<const TColor> colors);

    // Becomes an empty device bitmap.
    void Clear();
    // Becomes a bitmap of the size and format with the format's standard palette, as Clear,
    // SetPixelFormat and SetSize would leave it, except that the pixel bytes are left as they
    // come: for callers that write every byte, row padding included. The pixel block is reused
    // when it is large enough and not more than twice the size.
    void Recreate(int width, int height, TPixelFormat format);
    // Becomes a copy of source (format, size, palette, pixels).
    void Assign(const TBitmap& source);
    std::unique_ptr<TBitmap> Clone() const;
    // Exchanges content with other (the canvases stay with their bitmaps).
    void Swap(TBitmap& other);

    // A bitmap file (file header, information header, colour table, pixels) at the stream's
    // position; dib.h has the details.
    void LoadFromStream(TStream& stream);
    void SaveToStream(TStream& stream) const;
    void LoadFromFile(const QString& fileName);
    void SaveToFile(const QString& fileName) const;

    // The drawing surface on this bitmap, made on first use (the canvas unit defines it).
    TCanvas& Canvas();

private:
    // New block of the size; cleared unless the caller writes every byte itself.
    void Reallocate(int width, int height, TPixelFormat format, bool clear = true);

    int width_ = 0;
    int height_ = 0;
    int stride_ = 0;
    TPixelFormat format_ = pfDevice;
    // Sized without clearing where every byte is written next anyway; large blocks come from the
    // ones this thread freed lately (platform/pixelblocks.h).
    detail::TPixelBlock pixels_;
    std::vector<uint32_t> palette_;
    std::shared_ptr<TCanvas> canvas_;
};

// Row bytes of a device-independent row: width * bits rounded up to 32 bits.
inline int DibRowBytes(int width, int bits) { return int(((int64_t(width) * bits + 31) >> 5) * 4); }

// The standard palette of a paletted format in colour-table order (empty for other formats).
std::span<const uint32_t> DefaultColorTable(TPixelFormat format);

} // namespace glint
