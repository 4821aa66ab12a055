#pragma once
// A picture holding every image of an icon or cursor file as raw image data (information header
// with doubled height, colour table, colour rows, AND mask, or PNG data; cursor images begin with
// their hot spot), showing one of them. Registered for "ICO" and "CUR" so that generic picture
// loads and previews read icon files through it; the resource items turn resource data into
// pictures and back with it.
#include "foundation/geometrytypes.h"
#include "platform/colors.h"
#include "platform/bitmap.h"
#include "platform/graphic.h"
#include <QByteArray>
#include <memory>
#include <vector>

namespace glint {

class TCanvas;

// One image, shared between graphics assigned from one another; replaced, never edited.
struct TExIconImage {
    bool IsIcon = true;
    QByteArray Data;
    int Width = 0;
    int Height = 0;
    // pf1bit ... pf32bit; pfDevice when unknown (PNG images).
    TPixelFormat PixelFormat = pfDevice;
    bool IsPng = false;
    uint16_t Planes = 0;
    uint16_t BitCount = 0;
    // Where the information header begins: cursor data start with the hot spot.
    int HeaderOffset() const { return IsIcon ? 0 : 4; }
};

// The pixel format of an information header's bit count and compression; raises
// "Pixel Format Not Valid for Icons or Cursors" for the others.
TPixelFormat IconPixelFormat(uint16_t bitCount, uint32_t compression);

class TExIconCursor : public TGraphic {
public:
    static constexpr uint16_t CF_DIB = 8;
    static constexpr int SystemSize = 32;

    ~TExIconCursor() override;

    bool Empty() const override;
    int Width() const override;
    int Height() const override;
    void SetWidth(int width) override;
    void SetHeight(int height) override;
    bool Transparent() const { return true; }

    // The icon-file form (cursor images in the resource form, hot spot first).
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;

    // Another multi-image graphic: shares its images. A bitmap, PNG or icon picture: rebuilds the
    // current image from it.
    void Assign(const TGraphic& source) override;
    // A 24-bit bitmap of the current image's size, filled with the transparent colour, with the
    // image drawn on it.
    void AssignTo(TBitmap& dest) const;
    // Stretches the current image into rect through its mask; PNG images draw nothing.
    void Draw(TCanvas& canvas, const TRect& rect) const;

    // The colour table of a 1-, 4- or 8-bit image as colours; empty for other images.
    std::vector<TColor> GetPalette() const;
    // The format the entry count implies, a copy of the colours, and the image rebuilt in them.
    void SetPalette(const std::vector<TColor>& colours);

    // The packed-DIB clipboard form (format 8): header, colour table, colour rows, mask rows.
    void LoadFromClipboardFormat(uint16_t format, const QByteArray& block);
    QByteArray SaveToClipboardFormat(uint16_t& format) const;

    int ImageCount() const { return int(images_.size()); }
    int CurrentIndex() const { return current_; }
    void SetCurrentIndex(int index);
    std::shared_ptr<const TExIconImage> Image(int index) const { return images_.at(size_t(index)); }
    std::shared_ptr<const TExIconImage> CurrentImage() const { return images_.at(size_t(current_)); }
    bool IsIcon() const { return isIcon_; }

    TColor TransparentColor = TColor(254 | (230 << 8) | (248 << 16));

protected:
    explicit TExIconCursor(bool isIcon);
    // Images read from an icon-file stream; cursorFile: the data of each image are preceded by
    // the entry's hot spot (the cursor-file form).
    void ReadImages(TStream& stream, bool cursorFile);
    void WriteImages(TStream& stream, bool cursorFile);

private:
    std::shared_ptr<TExIconImage> NewImage(int width, int height, TPixelFormat format) const;
    // Renders the current image at its size; false when it has nothing to draw.
    bool Render(TBitmap& colour, std::vector<uint8_t>& mask) const;
    void Rebuild(const TBitmap& source, TColor transparent, const std::vector<TColor>* palette);

    bool isIcon_;
    std::vector<std::shared_ptr<TExIconImage>> images_;
    int current_ = 0;
};

class TExIcon : public TExIconCursor {
public:
    TExIcon() : TExIconCursor(true) {}
    QString ClassName() const override { return QStringLiteral("TExIcon"); }
};

class TExCursor : public TExIconCursor {
public:
    TExCursor() : TExIconCursor(false) {}
    QString ClassName() const override { return QStringLiteral("TExCursor"); }
    // The cursor-file form: hot spots in the directory entries; "Invalid cursor" for another type.
    void LoadFromFile(const QString& fileName) override;
    void SaveToFile(const QString& fileName) override;
    void LoadFromCursorStream(TStream& stream);
    void SaveToCursorStream(TStream& stream);
};

// Registers "ICO" and "CUR" with the picture registry (done at start-up by the resource graphics).
void RegisterExIconFormats();

} // namespace glint
