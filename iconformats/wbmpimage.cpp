/*
 * Converts between a black and white bitmap and WBMP bytes: two zero bytes, the width and height
 * as multi-byte integers, then the rows packed eight pixels to a byte. Loading checks the header,
 * and the size against the bytes left, before it allocates; it then fills a new bitmap and swaps
 * it in, so a failed load leaves the old picture in place. Saving to a stream and saving to a file
 * both go through EncodeWbmp.
 */
#include "iconformats/wbmpimage.h"
#include "iconformats/fileformats.h"
#include "iconformats/pictureclasses.h"
#include "graphics/bitmapops.h"
#include "iconformats/pngimage.h"
#include "platform/streams.h"
#include <cstring>

namespace glint {

namespace {

[[noreturn]] void InvalidHeader() { throw EWBMPError(QStringLiteral("Invalid file header")); }

// A multi-byte integer: 7 bits a byte, most significant first. Longer than 4 bytes is no picture
// side.
uint32_t ReadMultiByte(TStream& stream) {
    uint32_t value = 0;
    // Four groups of 7 bits give at most 28 bits, 268435455, so the shift loses nothing. A fourth
    // byte with its top bit still set ends the loop and is refused.
    for (int i = 0; i < 4; ++i) {
        const uint8_t b = stream.ReadU8();
        value = (value << 7) | (b & 0x7F);
        if (!(b & 0x80)) return value;
    }
    InvalidHeader();
}

void PutMultiByte(QByteArray& out, uint32_t value) {
    char groups[5];
    int n = 0;
    // Groups are cut lowest first and written highest first, with the top bit on all but the last:
    // 200 becomes 0x81 0x48. The loop body runs once even for 0, so a zero side still takes one
    // byte.
    do {
        groups[n++] = char(value & 0x7F);
        value >>= 7;
    } while (value);
    while (n > 1) out.append(char(groups[--n] | 0x80));
    out.append(groups[0]);
}

} // namespace

TWapBitmap::TWapBitmap() { MakeMonoBitmap(bitmap_.get()); bitmap_->SetSize(0, 0); }

void TWapBitmap::LoadFromStream(TStream& stream) {
    if (stream.ReadU16BE() != 0) InvalidHeader();
    const uint32_t width = ReadMultiByte(stream);
    const uint32_t height = ReadMultiByte(stream);
    if (width > uint32_t(TBitmap::MaxSide) || height > uint32_t(TBitmap::MaxSide) ||
        int64_t(width) * height > MaxPngPixels)
        InvalidHeader();
    // Rows end on a whole byte: width 9 takes (9 + 7) / 8 = 2 bytes.
    const int64_t rowBytes = (int64_t(width) + 7) / 8;
    if (rowBytes * height > stream.Remaining()) throw EReadError(QStringLiteral("Stream read error"));
    auto image = NewMonoBitmap();
    image->SetSize(int(width), int(height));
    for (int y = 0; y < int(height); ++y) stream.ReadBuffer(image->ScanLine(y), rowBytes);
    bitmap_.swap(image);
}

QByteArray EncodeWbmp(const TBitmap& bitmap) {
    std::unique_ptr<TBitmap> copy;
    const TBitmap* source = &BlackWhiteBitmap(bitmap, copy);
    QByteArray out(2, '\0');
    PutMultiByte(out, uint32_t(source->Width()));
    PutMultiByte(out, uint32_t(source->Height()));
    const int rowBytes = (source->Width() + 7) / 8;
    for (int y = 0; y < source->Height(); ++y)
        out.append(reinterpret_cast<const char*>(source->ScanLine(y)), rowBytes);
    return out;
}

void TWapBitmap::SaveToStream(TStream& stream) { stream.WriteBytes(EncodeWbmp(*bitmap_)); }

void TWapBitmap::Assign(const TGraphic& source) {
    if (auto* other = dynamic_cast<const TBitmapGraphic*>(&source)) {
        if (other == this) return;
        if (dynamic_cast<const TWapBitmap*>(&source) || other->Bitmap().PixelFormat() == pf1bit) {
            bitmap_->Assign(other->Bitmap());
            return;
        }
    }
    TGraphic::Assign(source);
}

void TWapBitmap::Assign(const TBitmap& source) {
    if (source.PixelFormat() != pf1bit) RefuseAssign(QStringLiteral("TBitmap"));
    bitmap_->Assign(source);
}

void SaveBitmapAsWbmp(const TBitmap& bitmap, const QString& fileName) {
    SaveBytesToFile(fileName, EncodeWbmp(bitmap));
}

void RegisterWbmpPictures() {
    RegisterPictureClass(QStringLiteral("Wireless bitmap"), QStringLiteral("WBMP"), QStringLiteral("WAP Bitmap"),
                                 [] { return std::make_unique<TWapBitmap>(); });
}

} // namespace glint
