#pragma once
// Device-independent bitmap data: the information header, the colour table and the pixel rows,
// alone (a packed DIB, as inside icons and on the clipboard) or behind a 14-byte file header (a
// bitmap file). Read: information headers of 40 bytes and their longer versions (52 to 124) and
// the 12-byte core header; uncompressed 1, 4, 8, 16 (5-5-5), 24 and 32 bits, run-length 4 and 8
// bits, and bit fields of 5-5-5, 5-6-5 and 8-8-8 at 16 and 32 bits; bottom-up and top-down rows.
// Written: a 40-byte header, uncompressed except 16-bit images (bit fields 5-6-5); 15-bit images
// as plain 16 bits.
#include "platform/bitmap.h"
#include "platform/endian.h"
#include <QByteArray>
#include <array>
#include <cstdint>
#include <vector>

namespace glint {

inline constexpr uint32_t BI_RGB = 0;
inline constexpr uint32_t BI_RLE8 = 1;
inline constexpr uint32_t BI_RLE4 = 2;
inline constexpr uint32_t BI_BITFIELDS = 3;

inline constexpr int BitmapFileHeaderSize = 14;
inline constexpr int BitmapInfoHeaderSize = 40;

struct TBitmapInfoHeader {
    uint32_t biSize = BitmapInfoHeaderSize;
    int32_t biWidth = 0;
    int32_t biHeight = 0;
    uint16_t biPlanes = 1;
    uint16_t biBitCount = 0;
    uint32_t biCompression = BI_RGB;
    uint32_t biSizeImage = 0;
    int32_t biXPelsPerMeter = 0;
    int32_t biYPelsPerMeter = 0;
    uint32_t biClrUsed = 0;
    uint32_t biClrImportant = 0;
};

// The one reader of bitmap headers and pixel rows: the platform's bitmap reader below and the
// bitmap-file reader of the icon tools are both built on it.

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
// tableRoom: the bytes between the header and the rows where a file tells them (-1 where not).
TDibHeaderInfo ParseDibHeader(const uint8_t* data, size_t size, int64_t tableRoom = -1);

// Decodes `rows` rows (default: the header's height) of pixel data of any compression into
// bitmap: 1, 4 and 8 bits as paletted bitmaps (2 bits widened to 4), 16 bits as 15-bit or 16-bit
// bitmaps for the standard layouts, 24 bits as 24-bit, 32 bits as 32-bit with the fourth byte as
// alpha; other bit-field layouts become 24 bits (32 with an alpha mask). Short uncompressed data
// is an error unless padShort is set, when the missing rows are zero (data lacking more bytes
// than it holds, and more than a megabyte, is still an error); RLE data that ends early leaves the
// rest zero.
void DecodeDibPixels(const TDibHeaderInfo& info, const uint8_t* bits, size_t size, TBitmap& bitmap,
                     bool padShort = false, int rows = -1);

// The 40 bytes of a header; reading needs 40 bytes at p.
TBitmapInfoHeader DecodeBitmapInfoHeader(const uint8_t* p);
void EncodeBitmapInfoHeader(const TBitmapInfoHeader& h, uint8_t* p);

// The header that WriteDib puts in front of the bitmap's colour table and rows.
TBitmapInfoHeader MakeBitmapInfoHeader(const TBitmap& bitmap);

// A packed DIB into the bitmap; raises EInvalidGraphic ("Bitmap image is not valid") for data
// that is damaged, truncated or of a kind listed above as not read.
void ReadDib(const uint8_t* data, size_t size, TBitmap& bitmap);
inline void ReadDib(const QByteArray& dib, TBitmap& bitmap) {
    ReadDib(BytesOf(dib), size_t(dib.size()), bitmap);
}
QByteArray WriteDib(const TBitmap& bitmap);

// A bitmap file at the stream's position; the stream is left behind the pixel rows.
void ReadBitmapFile(TStream& stream, TBitmap& bitmap);
void WriteBitmapFile(TStream& stream, const TBitmap& bitmap);
// What WriteBitmapFile writes before the rows (file header, information header, bit-field masks,
// colour table), put at p, which has room for BitmapFileHeadRoom bytes; returns its length. The
// rows, bitmap.BitsSize() bytes, follow it in the file.
inline constexpr size_t BitmapFileHeadRoom = size_t(BitmapFileHeaderSize) + 40 + 12 + 256 * 4;
size_t PutBitmapFileHead(const TBitmap& bitmap, uint8_t* p);

} // namespace glint
