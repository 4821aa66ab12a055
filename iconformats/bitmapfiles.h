#pragma once
// Our own bitmap-file reader over the header parser of platform/dib.h (every depth, core and
// information headers, bit fields, RLE4 and RLE8, top-down rows; 32-bit files keep their alpha),
// the bitmap picture built on it, and the icon picture that reports the real size of its image.
#include "platform/dib.h"
#include "platform/bitmap.h"
#include "platform/graphic.h"
#include <cstdint>
#include <memory>

namespace glint {

inline constexpr uint32_t BI_JPEG = 4;
inline constexpr uint32_t BI_PNG = 5;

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
    // The bytes a read-once of the file holds, else the file.
    void LoadFromFile(const QString& fileName) override;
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

private:
    void UpdateSize() const;
    void Changed() { stale_ = true; }

    std::unique_ptr<TBitmap> image_;
    mutable int height_ = SystemIconSize;
    mutable int width_ = SystemIconSize;
    mutable bool stale_ = false;
};

} // namespace glint
