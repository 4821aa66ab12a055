#pragma once
// GIF pictures: the logical screen with its global colour map and background index, and frames
// with their bounds, local colour maps and extensions (graphic control, NETSCAPE looping,
// comments). Read frame by frame and written through giflib, whose header only gifimage.cpp
// includes.
#include "platform/colors.h"
#include "platform/exception.h"
#include "platform/graphic.h"
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

namespace glint {

class TBitmap;
class TStream;

class EGIFError : public Exception {
public:
    using Exception::Exception;
};

// A frame or a logical screen of more pixels is refused. The frames of one file together may
// hold at most MaxGifTotalPixels, each frame counting at least GifFrameCharge, so that a small
// file cannot expand without bound.
inline constexpr int64_t MaxGifPixels = int64_t(1) << 25;
inline constexpr int64_t MaxGifTotalPixels = int64_t(1) << 27;
inline constexpr int64_t GifFrameCharge = 4096;

// Colour values (red in byte 0), at most 256; empty when there is no map.
using TGIFColorMap = std::vector<TColor>;

enum class TGIFExtensionKind { GraphicControl, Loop, Comment };

class TGIFExtension {
public:
    virtual ~TGIFExtension() = default;
    virtual TGIFExtensionKind Kind() const = 0;
    virtual std::unique_ptr<TGIFExtension> Clone() const = 0;
};

class TGIFGraphicControlExtension : public TGIFExtension {
public:
    TGIFExtensionKind Kind() const override { return TGIFExtensionKind::GraphicControl; }
    std::unique_ptr<TGIFExtension> Clone() const override;

    int Delay = 0;  // hundredths of a second
    int Disposal = 0;  // 0 none, 1 keep, 2 restore background, 3 restore previous
    bool UserInput = false;
    bool Transparent = false;
    int TransparentColorIndex = 0;
};

// The NETSCAPE application extension: how often the animation repeats, 0 for ever.
class TGIFAppExtNSLoop : public TGIFExtension {
public:
    TGIFExtensionKind Kind() const override { return TGIFExtensionKind::Loop; }
    std::unique_ptr<TGIFExtension> Clone() const override;

    int Loops = 0;
};

class TGIFCommentExtension : public TGIFExtension {
public:
    TGIFExtensionKind Kind() const override { return TGIFExtensionKind::Comment; }
    std::unique_ptr<TGIFExtension> Clone() const override;

    QStringList Text;
};

// One frame: its rectangle on the logical screen, its colour indices (top row first) and the
// extensions that precede it in the file.
class TGIFSubImage {
public:
    TGIFSubImage() = default;
    TGIFSubImage(const TGIFSubImage& source);
    TGIFSubImage& operator=(const TGIFSubImage&) = delete;

    int Left = 0;
    int Top = 0;
    bool Interlaced = false;
    TGIFColorMap ColorMap;

    int Width() const { return width_; }
    int Height() const { return height_; }
    // Indices become 0; raises EGIFError above MaxGifPixels.
    void SetSize(int width, int height);
    uint8_t* Row(int y) { return pixels_.data() + size_t(y) * size_t(width_); }
    const uint8_t* Row(int y) const { return pixels_.data() + size_t(y) * size_t(width_); }

    int ExtensionCount() const { return int(extensions_.size()); }
    TGIFExtension& Extension(int index) const { return *extensions_.at(size_t(index)); }
    void AddExtension(std::unique_ptr<TGIFExtension> extension);
    void InsertExtension(int index, std::unique_ptr<TGIFExtension> extension);
    // The first graphic control extension, or nullptr.
    TGIFGraphicControlExtension* GraphicControl() const;

    // Takes the bitmap's size, indices and palette: 1-, 4- and 8-bit colours as they are, deeper
    // images reduced to 256 colours.
    void Assign(const TBitmap& bitmap);
    // The same, and the pixels that the mask shows non-black become transparent through a
    // graphic control extension (found or appended). The transparent index is a free palette
    // entry; when the opaque pixels use all 256, the least-used index is freed and its pixels take
    // their nearest remaining colour.
    void AssignWithMask(const TBitmap& bitmap, const TBitmap& mask);

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> pixels_;
    std::vector<std::unique_ptr<TGIFExtension>> extensions_;
};

class TGIFImage : public TGraphic {
public:
    TGIFImage() = default;
    TGIFImage(const TGIFImage&) = delete;
    TGIFImage& operator=(const TGIFImage&) = delete;

    QString ClassName() const override { return QStringLiteral("TGIFImage"); }
    bool Empty() const override { return images_.empty(); }
    // The logical screen.
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    void SetWidth(int width) override;
    void SetHeight(int height) override;

    TGIFColorMap GlobalColorMap;
    int BackgroundColorIndex = 0;

    int ImageCount() const { return int(images_.size()); }
    TGIFSubImage& Images(int index) const { return *images_.at(size_t(index)); }
    // Appends a frame and returns its index.
    int Add(std::unique_ptr<TGIFSubImage> image);
    // No frames, no global map, a 0 x 0 screen.
    void Clear();

    // Reads frame by frame. A frame that cannot be decoded ends the reading and is dropped (the
    // frames before it stay); a stream without a readable header or first frame raises EGIFError.
    // Extensions after the last frame are not kept.
    void LoadFromStream(TStream& stream) override;
    // The bytes a read-once of the file holds, else the file.
    void LoadFromFile(const QString& fileName) override;
    // GIF89a. The screen grows to hold every frame; without a global map the first frame's map
    // serves as one, and frames whose map equals the global one are written without their own.
    void SaveToStream(TStream& stream) override;
    void Assign(const TGraphic& source) override;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::unique_ptr<TGIFSubImage>> images_;
};

// Block walking without decoding. ReadGifHeader reads the signature, the logical screen
// descriptor and the global colour map; SkipGifBlock reads the extension or image whose
// introducer (0x21 or 0x2C) was just read, with all its data. Both raise EGIFError on data that is
// no GIF or ends early.
void ReadGifHeader(TStream& stream);
void SkipGifBlock(TStream& stream, uint8_t introducer);

} // namespace glint
