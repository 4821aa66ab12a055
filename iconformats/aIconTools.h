#pragma once
// Our own bitmap-file reader (every depth, core and information headers, bit fields, RLE4 and
// RLE8, top-down rows; 32-bit files keep their alpha), the bitmap picture built on it, and the
// icon picture that reports the real size of its image.
#include "platform/Dib.h"
#include "platform/TBitmap.h"
#include "platform/TGraphic.h"
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace glint {

class TCanvas;
struct TRect;

inline constexpr uint32_t BI_JPEG = 4;
inline constexpr uint32_t BI_PNG = 5;

// Largest pixel count the reader makes a bitmap of.
inline constexpr int64_t MaxDibPixels = int64_t(1) << 26;

// A checked information header of any version, normalised to the 40-byte fields.
struct TDibHeaderInfo {
    uint32_t headerSize = 0;  // as stored: 12 (core), 40, 52, 56, 108 or 124
    bool core = false;
    TBitmapInfoHeader header; // core headers widened; biClrUsed as stored
    std::array<uint32_t, 4> masks{}; // red, green, blue, alpha (bit fields only)
    bool hasMasks = false;
    uint64_t masksBytes = 0;  // the three masks behind a 40-byte header
    int colorsUsed = 0;       // colour-table entries read: capped at 2^bits for 1 to 8 bits
    std::vector<uint32_t> table; // colour-table order (blue in byte 0)
    uint64_t tableBytes = 0;  // the colour table as it lies in the data
    uint64_t bitsOffset = 0;  // header, masks and table: where the rows of a packed DIB begin

    int Width() const { return header.biWidth; }
    int AbsHeight() const { return header.biHeight < 0 ? -header.biHeight : header.biHeight; }
    bool TopDown() const { return header.biHeight < 0; }
    // Bytes of the uncompressed rows (each padded to 32 bits) for `rows` rows.
    uint64_t PlainRowsSize(int rows) const;
};

// Raises EInvalidGraphic ("Bitmap image is not valid") for a header that is short, of an unknown
// version or compression, of an unknown depth, or describes an oversized image.
TDibHeaderInfo ParseDibHeader(const uint8_t* data, size_t size);

// Decodes `rows` rows (default: the header's height) of pixel data of any compression into
// bitmap: 1, 4 and 8 bits as paletted bitmaps (2 bits widened to 4), 16 bits as 15-bit or 16-bit
// bitmaps for the standard layouts, 24 bits as 24-bit, 32 bits as 32-bit with the fourth byte as
// alpha; other bit-field layouts become 24 bits (32 with an alpha mask). Short uncompressed data
// is an error unless padShort is set, when the missing rows are zero; RLE data that ends early
// leaves the rest zero.
void DecodeDibPixels(const TDibHeaderInfo& info, const uint8_t* bits, size_t size, TBitmap& bitmap,
                     bool padShort = false, int rows = -1);

// A packed DIB (header, colour table, rows).
void ReadBmpDib(const uint8_t* data, size_t size, TBitmap& bitmap, bool padShort = false);
// A bitmap file at the stream's position; the stream is left behind the pixel data present.
// A 32-bit result whose alpha is all 0 is made opaque.
void ReadBmpFile(TStream& stream, TBitmap& bitmap);
// 32-bit bitmaps in the 54-byte-header form keeping alpha; others as the platform writes them.
void WriteBmpFile(TStream& stream, const TBitmap& bitmap);

// The bitmap picture registered for "BMP".
class TBitmapFix32 : public TGraphic {
public:
    TBitmapFix32();
    ~TBitmapFix32() override;

    QString ClassName() const override { return QStringLiteral("TBitmapFix32"); }
    bool Empty() const override { return bitmap_->Empty(); }
    int Width() const override { return bitmap_->Width(); }
    int Height() const override { return bitmap_->Height(); }
    void SetWidth(int width) override { bitmap_->SetWidth(width); }
    void SetHeight(int height) override { bitmap_->SetHeight(height); }
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;
    void Assign(const TGraphic& source) override;

    TBitmap& Bitmap() { return *bitmap_; }
    const TBitmap& Bitmap() const { return *bitmap_; }

private:
    std::unique_ptr<TBitmap> bitmap_;
};

// An icon picture: an image (32 bits with alpha) and its real width and height. Without an
// image it reports the standard icon size.
class THiResIcon : public TGraphic {
public:
    static constexpr int SystemIconSize = 32;

    THiResIcon();
    explicit THiResIcon(std::unique_ptr<TBitmap> image);
    ~THiResIcon() override;

    QString ClassName() const override { return QStringLiteral("THiResIcon"); }
    bool Empty() const override { return !image_; }
    int Width() const override;
    int Height() const override;
    // Icons keep their size: raise EInvalidGraphic.
    void SetWidth(int) override;
    void SetHeight(int) override;
    // Icon pictures are made from icon images, not read or written alone: raise EInvalidOperation.
    void LoadFromStream(TStream&) override;
    void SaveToStream(TStream&) override;

    void SetImage(std::unique_ptr<TBitmap> image);
    const TBitmap* Image() const { return image_.get(); }
    // Composites the image over the canvas at rect's top-left corner at its own size.
    void Draw(TCanvas& canvas, const TRect& rect) const;

private:
    void UpdateSize() const;
    void Changed() { stale_ = true; }

    std::unique_ptr<TBitmap> image_;
    mutable int height_ = SystemIconSize;
    mutable int width_ = SystemIconSize;
    mutable bool stale_ = false;
};

} // namespace glint
