#pragma once
// GIF pictures over giflib: the logical screen, its global colour map and background index, the
// frames with their bounds, local colour maps, pixel indices and extensions (graphic control,
// NETSCAPE looping, comments), reading, drawing a frame and writing.
#include "platform/Colors.h"
#include "platform/TGraphic.h"

#include <QByteArray>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

namespace glint {

class TBitmap;

// Read and write failures of GIF data.
GLINT_DECLARE_EXCEPTION(EGifError, EInvalidGraphic);

struct TGifColorMap {
    std::vector<TColor> Colors;  // colour values, red in byte 0; at most 256
    int Count() const { return int(Colors.size()); }
};

enum class TGifExtensionKind { GraphicControl, Loop, Comment };

struct TGifExtension {
    TGifExtensionKind Kind = TGifExtensionKind::GraphicControl;
    // Graphic control.
    int Delay = 0;  // hundredths of a second
    int Disposal = 0;
    bool Transparent = false;
    int TransparentIndex = 0;
    // NETSCAPE looping: 0 repeats for ever.
    int LoopCount = 0;
    // Comment lines.
    QStringList Lines;
};

class TGifFrame {
public:
    int Left = 0, Top = 0, Width = 0, Height = 0;
    bool Interlaced = false;
    TGifColorMap LocalMap;
    std::vector<uint8_t> Pixels;  // Width x Height indices, top row first
    std::vector<TGifExtension> Extensions;

    // The first graphic control extension, or nullptr.
    TGifExtension* GraphicControl();
    const TGifExtension* GraphicControl() const;

    // A 1-, 4- or 8-bit bitmap: its indices and palette as they are. Other formats raise.
    void Assign(const TBitmap& bitmap);
    // As Assign, with the mask's white pixels given a transparent index: an index the palette
    // does not use, else the least-used one, whose pixels take the nearest remaining colour. Sets
    // the graphic control extension's transparent flag and index (the extension is created when
    // missing).
    void AssignWithMask(const TBitmap& bitmap, const TBitmap& mask);
};

class TGIFImage : public TGraphic {
public:
    // Frames larger than this, or all frames together holding more pixels, are refused.
    static constexpr int64_t MaxFramePixels = int64_t(1) << 27;
    static constexpr int64_t MaxTotalPixels = int64_t(1) << 28;

    TGIFImage();
    ~TGIFImage() override;

    QString ClassName() const override { return QStringLiteral("TGIFImage"); }
    bool Empty() const override { return frames_.empty(); }
    int Width() const override { return ScreenWidth; }
    int Height() const override { return ScreenHeight; }
    void SetWidth(int width) override { ScreenWidth = width; }
    void SetHeight(int height) override { ScreenHeight = height; }
    // Reads a whole GIF from the position; raises EGifError for damaged data.
    void LoadFromStream(TStream& stream) override;
    void LoadFromBytes(const QByteArray& bytes);
    // Writes GIF89a; the logical screen grows to hold every frame. Frames of no pixels are left out.
    void SaveToStream(TStream& stream) override;
    QByteArray SaveToBytes() const;

    void Clear();
    int FrameCount() const { return int(frames_.size()); }
    TGifFrame& Frame(int i) { return *frames_[size_t(i)]; }
    const TGifFrame& Frame(int i) const { return *frames_[size_t(i)]; }
    // Appends a new empty frame; returns its index.
    int AddFrame();

    // Draws frame i onto a 24- or 32-bit bitmap (32-bit pixels get alpha 255) at the frame's
    // position, through its colour map (local, else global); pixels of its transparent index are
    // left untouched. A mask (8-bit, the target's size) gets 0 where a pixel was drawn.
    void DrawFrame(int i, TBitmap& target, TBitmap* mask = nullptr) const;

    int ScreenWidth = 0, ScreenHeight = 0;
    int BackgroundIndex = 0;
    bool HasGlobalMap = false;
    TGifColorMap GlobalMap;
    // Extensions after the last image.
    std::vector<TGifExtension> TrailingExtensions;

private:
    std::vector<std::unique_ptr<TGifFrame>> frames_;
};

// True when the GIF data holds anything beyond its first image (a further image or extension).
// Damaged data raises EGifError.
bool GifHasMoreThanOneBlock(const QByteArray& bytes);

} // namespace glint
