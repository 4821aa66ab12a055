// Writing Photoshop documents, and the layers as bitmaps.
#include "graphics/bitmapops_masks.h"
#include "iconformats/fileformats.h"
#include "iconformats/pictureclasses.h"
#include "iconformats/pngimage.h"
#include "iconformats/psdimage.h"
#include "platform/endian.h"
#include <algorithm>
#include <cstring>

namespace glint {

namespace {

// Big-endian, with negative values in two's complement: a layer Top of -1 is written as FF FF FF
// FF.
void PutI32(QByteArray& out, int32_t v) {
    uint8_t b[4];
    PutU32BE(b, uint32_t(v));
    out.append(reinterpret_cast<const char*>(b), 4);
}
void PutI16(QByteArray& out, int16_t v) {
    uint8_t b[2];
    PutU16BE(b, uint16_t(v));
    out.append(reinterpret_cast<const char*>(b), 2);
}

// The channel image of layer with identifier id that holds all its pixels, or nullptr.
const uint8_t* FindChannel(const TPSDLayer& layer, int id) {
    // Kept channels are never larger than a picture; larger sides would overflow the product.
    if (layer.Height() != 0 && layer.Width() > MaxPngPixels / layer.Height()) return nullptr;
    const int64_t size = layer.Width() * layer.Height();
    // Identifiers and images are separate lists and may differ in length, so only the positions
    // both have are searched. The size test below lets callers index the whole rectangle without
    // further checks.
    const int n = std::min<int>(layer.ChannelIds.Count(), int(layer.ChannelImages.size()));
    for (int c = 0; c < n; ++c)
        if (layer.ChannelIds.GetItem(c) == id && layer.ChannelImages[size_t(c)]->Size() == size)
            return reinterpret_cast<const uint8_t*>(layer.ChannelImages[size_t(c)]->Memory());
    return nullptr;
}

} // namespace

// Planes are looked up by identifier, not position, and interleaved into the canvas. An index
// outside the list throws; a layer that cannot be shown as colours gives an empty bitmap.
void TPSDImage::GetLayerBitmap(int index, TBitmap& bitmap) const {
    if (index < 0 || index >= LayerCount())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    const TPSDLayer& layer = *Layers[size_t(index)];
    // Layers of CMYK, multichannel and L*a*b* documents hold ink or lightness planes under the
    // identifiers 0 to 2: drawn as red, green and blue they would show false colours, so they are
    // left empty and the composite stands for them.
    const bool notRgb = Header.Mode == 4 || Header.Mode == 7 || Header.Mode == 9;
    if (layer.ChannelCount < 2 || notRgb) {
        bitmap.Clear();
        return;
    }
    // Exactly three channels are taken as colour without transparency. Two, four or more go to 32
    // bits and need a transparency plane.
    const bool is24 = layer.ChannelCount == 3;
    TBitmap canvas(int(Header.Columns), int(Header.Rows), is24 ? pf24bit : pf32bit);
    // The canvas is handed over before the planes are looked up, so when one is missing the caller
    // still gets a blank bitmap of the document's size.
    bitmap.Swap(canvas);
    const uint8_t* r = FindChannel(layer, 0);
    // Two channels are grey and transparency, so the grey plane serves as red, green and blue
    // alike.
    const uint8_t* g = layer.ChannelCount == 2 ? r : FindChannel(layer, 1);
    const uint8_t* b = layer.ChannelCount == 2 ? r : FindChannel(layer, 2);
    const uint8_t* a = is24 ? nullptr : FindChannel(layer, -1);
    if (!r || !g || !b || (!is24 && !a) || bitmap.Empty()) return;
    const int64_t w = layer.Width(), h = layer.Height();
    const int step = is24 ? 3 : 4;
    // Only the part of the layer inside the document is drawn.
    const int64_t x0 = std::max<int64_t>(0, -int64_t(layer.Left));
    // The bounds are in layer coordinates, end exclusive. With Left = -5, a layer 20 wide and a
    // document 10 wide, x0 is 5 and x1 is 15, so layer columns 5 to 14 land on document columns 0
    // to 9. A layer wholly outside gives x1 <= x0 and draws nothing.
    const int64_t x1 = std::min<int64_t>(w, int64_t(bitmap.Width()) - layer.Left);
    const int64_t y0 = std::max<int64_t>(0, -int64_t(layer.Top));
    const int64_t y1 = std::min<int64_t>(h, int64_t(bitmap.Height()) - layer.Top);
    for (int64_t y = y0; y < y1; ++y) {
        const int64_t ty = layer.Top + y;
        uint8_t* dst = bitmap.ScanLine(int(ty));
        const int64_t o = y * w;
        for (int64_t x = x0; x < x1; ++x) {
            uint8_t* p = dst + (layer.Left + x) * step;
            // Pixels are stored blue, green, red, then transparency, while the planes are
            // separate; o + x is the same pixel in each plane.
            p[0] = b[o + x];
            p[1] = g[o + x];
            p[2] = r[o + x];
            if (a) p[3] = a[o + x];
        }
    }
}

// Splits the bitmap into one plane per channel, uncompressed and without row padding, as
// FindChannel and WriteLayers expect. Note that top comes before left in the parameters.
void TPSDImage::AddLayer(const TBitmap& bitmap, const TBitmap* mask, int top, int left) {
    auto layer = std::make_unique<TPSDLayer>();
    layer->Top = top;
    layer->Left = left;
    layer->Clear();
    // Right and Bottom are exclusive: left 10 with a bitmap 32 wide gives Right 42, and Width()
    // returns 32 again.
    layer->Right = int32_t(int64_t(left) + bitmap.Width());
    layer->Bottom = int32_t(int64_t(top) + bitmap.Height());

    const TBitmap* source = &bitmap;
    std::unique_ptr<TBitmap> copy;
    if (bitmap.PixelFormat() == pf32bit || (bitmap.PixelFormat() == pf24bit && !mask)) {
    } else if (mask) {
        // Conversion works on a clone because the caller's bitmap is const and must keep its
        // format. The clone has to live until the planes are copied, as source points into it.
        copy = bitmap.Clone();
        copy->SetPixelFormat(pf32bit);
        SetAlpha32(*copy, mask, 255);
    } else {
        copy = bitmap.Clone();
        copy->SetPixelFormat(pf24bit);
    }
    if (copy) source = copy.get();

    const int w = source->Width(), h = source->Height();
    const bool is32 = source->PixelFormat() == pf32bit;
    const int step = is32 ? 4 : 3;
    struct Channel { int id, offset; };
    // Each pair is a channel identifier and the byte offset of that channel inside a pixel.
    // Transparency comes first, and this order is also the order in the saved layer record.
    static constexpr Channel channels32[] = {{-1, 3}, {0, 2}, {1, 1}, {2, 0}};
    static constexpr Channel channels24[] = {{0, 2}, {1, 1}, {2, 0}};
    for (const Channel& ch : is32 ? std::span<const Channel>(channels32) : std::span<const Channel>(channels24)) {
        auto image = std::make_unique<TMemoryStream>();
        image->SetSize(int64_t(w) * h);
        auto* out = reinterpret_cast<uint8_t*>(image->Memory());
        for (int y = 0; y < h; ++y) {
            const uint8_t* row = source->ScanLine(y) + ch.offset;
            for (int x = 0; x < w; ++x) *out++ = row[x * step];
        }
        layer->ChannelIds.Add(ch.id);
        // The two extra bytes are the compression word: a 16 x 16 layer has 256 bytes of pixels
        // and a length of 258.
        layer->ChannelLengths.Add(int32_t(int64_t(w) * h + 2));
        layer->ChannelImages.push_back(std::move(image));
    }
    layer->ChannelCount = int16_t(layer->ChannelIds.Count());
    Layers.push_back(std::move(layer));
}

// Works in three steps: check the sizes, write the records of all layers, then write the channel
// data of all layers in the same order. The data carry no identifiers, so the last two loops must
// visit the same layers and channels.
void TPSDImage::WriteLayers(TStream& stream) const {
    if (Layers.empty()) {
        stream.WriteU32BE(0);
        return;
    }
    // Channels the reader skipped are written as w x h zeros: a layer read with huge bounds must
    // not turn into gigabytes here, and the section's 32-bit lengths must hold the total.
    constexpr int64_t MaxLayerBytes = int64_t(1) << 28;
    int64_t total = 0;
    for (const auto& layer : Layers) {
        const int64_t w = layer->Width(), h = layer->Height();
        // The smaller count keeps GetItem in range when ChannelCount claims more channels than
        // there are identifiers. The same expression stands in all three loops and must stay the
        // same in them.
        const int channels = std::min<int>(layer->ChannelCount, layer->ChannelIds.Count());
        // Dividing first avoids an overflowing product. For 65536 x 8192 the limit divided by h is
        // 32768, which is below w, so the layer is refused.
        if (h != 0 && w > MaxLayerBytes / h) throw EPSDError(QStringLiteral("Image is too large"));
        total += (w * h + 2) * channels;
        if (total > MaxLayerBytes) throw EPSDError(QStringLiteral("Image is too large"));
    }
    // From the layer-info length field to the end of the section.
    QByteArray info(4, '\0');
    info.reserve(qsizetype(total + 4096));
    PutI16(info, int16_t(Layers.size()));
    for (const auto& layer : Layers) {
        const int channels = std::min<int>(layer->ChannelCount, layer->ChannelIds.Count());
        PutI32(info, layer->Top);
        PutI32(info, layer->Left);
        PutI32(info, layer->Bottom);
        PutI32(info, layer->Right);
        PutI16(info, int16_t(channels));
        // The lengths of the data written here, whatever the layer was read with.
        const int64_t size = layer->Width() * layer->Height();
        for (int c = 0; c < channels; ++c) {
            PutI16(info, int16_t(layer->ChannelIds.GetItem(c)));
            PutI32(info, int32_t(size + 2));
        }
        info.append("8BIM", 4);
        info.append(layer->BlendModeKey.data(), 4);
        info.append(char(layer->Opacity));
        info.append(char(layer->Clipping));
        info.append(char(layer->Flags));
        // A filler byte that rounds opacity, clipping and flags up to four bytes.
        info.append('\0');
        // The extra data go back byte for byte as they are held, behind their length.
        PutI32(info, int32_t(layer->ExtraData.Size()));
        info.append(layer->ExtraData.Bytes());
    }
    for (const auto& layer : Layers) {
        const int channels = std::min<int>(layer->ChannelCount, layer->ChannelIds.Count());
        const int64_t size = layer->Width() * layer->Height();
        for (int c = 0; c < channels; ++c) {
            // Compression 0, raw bytes. Every channel of a layer has its own compression word,
            // which the + 2 in the record accounts for.
            PutI16(info, 0);
            QByteArray data = c < int(layer->ChannelImages.size()) ? layer->ChannelImages[size_t(c)]->Bytes()
                                                                   : QByteArray();
            // Pads or cuts the plane to exactly the length given in the record. One byte more or
            // less would shift everything a reader finds after it.
            data.resize(qsizetype(size), '\0');
            info.append(data);
        }
    }
    if (info.size() % 2) info.append('\0');
    // The stored length counts its own four bytes, so it reaches over the first four of the eight
    // zeros appended next; the other four are an empty global mask length. With 100 bytes of
    // records and data it is 104, and the section is 4 + 104 + 4 = 112 bytes.
    PutU32BE(reinterpret_cast<uint8_t*>(info.data()), uint32_t(info.size()));
    info.append(8, '\0');
    stream.WriteU32BE(uint32_t(info.size()));
    stream.WriteBytes(info);
}

// Writes the sections in their fixed order: header, colour table, image resources, layers,
// composite. The picture itself is never converted, only a clone of it.
void TPSDImage::SaveToStream(TStream& stream) {
    const TBitmap* image = bitmap_.get();
    std::unique_ptr<TBitmap> copy;
    const TPixelFormat format = image->PixelFormat();
    if (format == pf1bit || format == pf4bit) {
        copy = image->Clone();
        copy->SetPixelFormat(pf8bit);  // keeps the palette, which fits
    } else if (format != pf8bit && format != pf24bit && format != pf32bit) {
        copy = image->Clone();
        copy->SetPixelFormat(pf24bit);
    }
    if (copy) image = copy.get();
    const bool indexed = image->PixelFormat() == pf8bit;
    const bool is32 = image->PixelFormat() == pf32bit;
    const int channels = indexed ? 1 : is32 ? 4 : 3;
    const int w = image->Width(), h = image->Height();

    // The header is rebuilt from the picture being written, and later GetLayerBitmap calls take
    // their canvas size and mode from it.
    Header = TPSDHeader();
    Header.Channels = uint16_t(channels);
    Header.Rows = uint32_t(h);
    Header.Columns = uint32_t(w);
    Header.Depth = 8;
    // Mode 2 is indexed colour, 3 is RGB.
    Header.Mode = indexed ? 2 : 3;
    // The reserved bytes 6 to 11 stay zero from the initialiser.
    uint8_t head[26] = {'8', 'B', 'P', 'S'};
    PutU16BE(head + 4, 1);
    PutU16BE(head + 12, Header.Channels);
    PutU32BE(head + 14, Header.Rows);
    PutU32BE(head + 18, Header.Columns);
    PutU16BE(head + 22, Header.Depth);
    PutU16BE(head + 24, Header.Mode);
    stream.WriteBuffer(head, sizeof head);

    if (indexed) {
        // The table holds 256 reds, then 256 greens, then 256 blues, so entry 5 lies at 5, 261 and
        // 517. A TColor has red in its low byte. Entries beyond the palette stay black.
        uint8_t table[768] = {};
        const std::vector<TColor> colors = image->PaletteColors();
        for (size_t i = 0; i < colors.size() && i < 256; ++i) {
            table[i] = uint8_t(colors[i]);
            table[256 + i] = uint8_t(colors[i] >> 8);
            table[512 + i] = uint8_t(colors[i] >> 16);
        }
        stream.WriteU32BE(768);
        stream.WriteBuffer(table, sizeof table);
    } else {
        stream.WriteU32BE(0);
    }
    stream.WriteU32BE(0);  // image resources
    WriteLayers(stream);

    // One compression word, 0 for raw, covers the whole composite, unlike the layers, where each
    // channel has one.
    stream.WriteU16BE(0);
    if (image->Empty()) return;  // a side of 0 has no rows to write
    if (indexed) {
        // Exactly w bytes per row, so padding at the end of a scan line stays out of the file.
        for (int y = 0; y < h; ++y) stream.WriteBuffer(image->ScanLine(y), w);
        return;
    }
    // One buffer is refilled for each channel: the composite is stored plane after plane, not
    // pixel by pixel.
    std::vector<uint8_t> plane(size_t(int64_t(w) * h));
    static constexpr int offsets[] = {2, 1, 0, 3};  // red, green, blue, transparency
    for (int c = 0; c < channels; ++c) {
        uint8_t* out = plane.data();
        for (int y = 0; y < h; ++y) {
            const uint8_t* row = image->ScanLine(y) + offsets[c];
            for (int x = 0; x < w; ++x) *out++ = row[x * (is32 ? 4 : 3)];
        }
        stream.WriteBuffer(plane.data(), int64_t(plane.size()));
    }
}

// Both extensions get the same factory, so they differ only in the name they are registered under.
void RegisterPsdPictures() {
    for (const char* ext : {"PSD", "PDD"})
        RegisterPictureClass(QStringLiteral("Photoshop image"), QString::fromLatin1(ext), QStringLiteral("Photoshop Image"),
                                     [] { return std::make_unique<TPSDImage>(); });
}

} // namespace glint
