#pragma once
// Device-independent bitmap data: the information header, the colour table and the pixel rows,
// alone (a packed DIB, as inside icons and on the clipboard) or behind a 14-byte file header (a
// bitmap file). Read: information headers of 40 bytes and their longer versions (52 to 124) and
// the 12-byte core header; uncompressed 1, 4, 8, 16 (5-5-5), 24 and 32 bits, run-length 4 and 8
// bits, and bit fields of 5-5-5, 5-6-5 and 8-8-8 at 16 and 32 bits; bottom-up and top-down rows.
// Written: a 40-byte header, uncompressed except 16-bit images (bit fields 5-6-5); 15-bit images
// as plain 16 bits.
#include "platform/TBitmap.h"
#include <QByteArray>
#include <cstdint>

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

// The 40 bytes of a header; reading needs 40 bytes at p.
TBitmapInfoHeader DecodeBitmapInfoHeader(const uint8_t* p);
void EncodeBitmapInfoHeader(const TBitmapInfoHeader& h, uint8_t* p);

// The header that WriteDib puts in front of the bitmap's colour table and rows.
TBitmapInfoHeader MakeBitmapInfoHeader(const TBitmap& bitmap);

// A packed DIB into the bitmap; raises EInvalidGraphic ("Bitmap image is not valid") for data
// that is damaged, truncated or of a kind listed above as not read.
void ReadDib(const uint8_t* data, size_t size, TBitmap& bitmap);
inline void ReadDib(const QByteArray& dib, TBitmap& bitmap) {
    ReadDib(reinterpret_cast<const uint8_t*>(dib.constData()), size_t(dib.size()), bitmap);
}
QByteArray WriteDib(const TBitmap& bitmap);

// A bitmap file at the stream's position; the stream is left behind the pixel rows.
void ReadBitmapFile(TStream& stream, TBitmap& bitmap);
void WriteBitmapFile(TStream& stream, const TBitmap& bitmap);

} // namespace glint
