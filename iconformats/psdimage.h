#pragma once
// Photoshop documents (version 1) as a bitmap picture: the composite image is the bitmap, the
// layers are kept with their channel images. Registered for "PSD" and "PDD".
#include "foundation/valuelists.h"
#include "platform/persistent.h"
#include "platform/streams.h"
#include "platform/bitmapgraphic.h"
#include <array>
#include <memory>
#include <vector>

namespace glint {

// "Invalid stream format", "Image is too large".
GLINT_DECLARE_EXCEPTION(EPSDError, Exception);

struct TPSDHeader {
    std::array<char, 4> Signature{'8', 'B', 'P', 'S'};
    uint16_t Version = 1;
    std::array<uint8_t, 6> Reserved{};
    uint16_t Channels = 0;
    uint32_t Rows = 0;
    uint32_t Columns = 0;
    uint16_t Depth = 0;
    uint16_t Mode = 0;
};

// PackBits run decoding.
class TPackbitsRLE {
public:
    // Decodes count source bytes into dest, writing at most destSize bytes; a run is cut at the
    // end of either. Returns the bytes written.
    int64_t Decode(const uint8_t* source, int64_t count, uint8_t* dest, int64_t destSize) const;
};

class TPSDLayer : public TPersistent {
public:
    QString ClassName() const override { return QStringLiteral("TPSDLayer"); }

    int32_t Top = 0, Left = 0, Bottom = 0, Right = 0;
    int16_t ChannelCount = 0;
    TListLongint ChannelIds;      // 0 red or grey, 1 green, 2 blue, -1 transparency
    TListLongint ChannelLengths;  // bytes in the file, compression word included
    std::array<char, 4> BlendModeKey{'n', 'o', 'r', 'm'};
    uint8_t Opacity = 255;
    uint8_t Clipping = 0;
    uint8_t Flags = 0;
    TMemoryStream ExtraData;
    // Per channel Width() x Height() bytes, rows top first.
    std::vector<std::unique_ptr<TMemoryStream>> ChannelImages;

    // Sides of the rectangle; an inverted rectangle is empty.
    int64_t Width() const { return Right > Left ? int64_t(Right) - Left : 0; }
    int64_t Height() const { return Bottom > Top ? int64_t(Bottom) - Top : 0; }
    void Clear();
};

class TPSDImage : public TBitmapGraphic {
public:
    TPSDImage();
    ~TPSDImage() override;

    QString ClassName() const override { return QStringLiteral("TPSDImage"); }

    // A bitmap source also gives the header its rows and columns.
    void Assign(const TBitmap& source) override;
    using TBitmapGraphic::Assign;

    void LoadFromStream(TStream& stream) override;
    // The bytes a read-once of the file holds, else the file.
    void LoadFromFile(const QString& fileName) override;
    void SaveToStream(TStream& stream) override;

    // Layer index on a transparent canvas of the document's size: 32 bits for layers with
    // transparency (or grey and transparency), 24 bits for three channels; empty for fewer than
    // two channels.
    void GetLayerBitmap(int index, TBitmap& bitmap) const;
    // Appends a layer made from bitmap (its transparency from mask when given: black opaque) with
    // its top-left corner at (left, top).
    void AddLayer(const TBitmap& bitmap, const TBitmap* mask, int top, int left);
    int LayerCount() const { return int(Layers.size()); }

    std::array<uint8_t, 256> PaletteRed{}, PaletteGreen{}, PaletteBlue{};
    std::vector<std::unique_ptr<TPSDLayer>> Layers;
    TPSDHeader Header;

private:
    void ReadLayers(TStream& stream);
    void ReadComposite(TStream& stream, TPixelFormat format, const std::vector<TColor>& colors);
    void WriteLayers(TStream& stream) const;
};

} // namespace glint
