// The pixel model: format tables, row and header sizes, raw pixel access and new bitmaps.
#include "graphics/bitmapops.h"
#include "platform/colormatch.h"
#include "platform/endian.h"
#include "platform/streams.h"
#include <cstring>

namespace glint {

namespace {
// Answers pixel format questions from tables, computes row and header sizes, reads and writes
// single pixels, and builds new bitmaps. A format value goes through a range check first, so one
// outside pfDevice to pfCustom is looked up as entry 0 and not past the table. The 32-bit
// accessors check bounds and depth, while the nibble and 24-bit ones work on raw row pointers and
// leave that to the caller. New 1-bit bitmaps start from a small stored image and are resized
// afterwards; other formats are set directly before the size.
inline int Code(TPixelFormat format) { return format >= pfDevice && format <= pfCustom ? int(format) : 0; }
} // namespace

int PixelFormatBits(TPixelFormat format) { return PixelFormatBitsTable[size_t(Code(format))]; }
int PixelFormatColors(TPixelFormat format) { return PixelFormatColorsTable[size_t(Code(format))]; }
QString PixelFormatName(TPixelFormat format) { return QLatin1String(PixelFormatNames[size_t(Code(format))]); }
QString PixelFormatShortName(TPixelFormat format) {
    // Both kinds of name share one table: the short name of a format stands nine entries after its
    // long one.
    return QLatin1String(PixelFormatNames[size_t(9 + Code(format))]);
}

TPixelFormat BitsToPixelFormat(int bits) {
    switch (bits) {
    case 1: return pf1bit;
    case 4: return pf4bit;
    case 8: return pf8bit;
    case 15: return pf15bit;
    case 16: return pf16bit;
    case 24: return pf24bit;
    case 32: return pf32bit;
    default: return pfDevice;
    }
}

// Rounds up by adding a - 1 and masking, which needs alignBits to be a power of two. Ten pixels of
// 24 bits aligned to 32: 240 + 31 = 271, masked to 256, so 32 bytes. The 64-bit arithmetic keeps
// wide rows from overflowing before the division.
int CalcRowBytes(int width, int bits, int alignBits) {
    const int64_t a = alignBits;
    return int(((int64_t(width) * bits + a - 1) & ~(a - 1)) / 8);
}

int CalcDibRowBytes(int width, int bits) { return int(((int64_t(width) * bits + 31) >> 5) * 4); }

int GetBitmapRowBytes(const TBitmap& bitmap) { return CalcDibRowBytes(bitmap.Width(), bitmap.BitsPerPixel()); }

int GetDibHeaderSize(const TBitmapInfoHeader& header) {
    if (header.biBitCount <= 8) {
        // A colour count of 0 stands for the full palette of the depth, so 8 bits give 40 + 4 *
        // 256 = 1064. The cap below keeps a huge count from wrapping the int result.
        const int64_t n = header.biClrUsed ? int64_t(header.biClrUsed) : int64_t(1) << header.biBitCount;
        return int(std::min<int64_t>(40 + 4 * n, INT32_MAX));
    }
    return (header.biCompression & 3) ? 52 : 40;
}

// Returns 0 for a position outside the image or another depth, which a caller can't tell from a
// real pixel of value 0.
uint32_t GetPixel32(const TBitmap& bitmap, int x, int y) {
    if (x < 0 || y < 0 || x >= bitmap.Width() || y >= bitmap.Height() || bitmap.BitsPerPixel() != 32) return 0;
    return GetU32LE(bitmap.ScanLine(y) + 4 * x);
}

uint32_t GetPixel32AsColor(const TBitmap& bitmap, int x, int y) {
    return SwapRedBlueKeepAlpha(GetPixel32(bitmap, x, y));
}

void SetPixel32(TBitmap& bitmap, int x, int y, uint32_t value) {
    if (x < 0 || y < 0 || x >= bitmap.Width() || y >= bitmap.Height() || bitmap.BitsPerPixel() != 32) return;
    PutU32LE(bitmap.ScanLine(y) + 4 * x, value);
}

// Even indices are the high half of a byte: in 0xA5 index 0 reads 10 and index 1 reads 5.
int GetNibble(const uint8_t* row, int index) {
    return (index & 1) ? row[index >> 1] & 0x0F : row[index >> 1] >> 4;
}

// Keeps the neighbouring pixel in the same byte and drops the bits of value above the low four.
void SetNibble(uint8_t* row, int index, int value) {
    uint8_t& b = row[index >> 1];
    b = (index & 1) ? uint8_t((b & 0xF0) | (value & 0x0F)) : uint8_t((b & 0x0F) | ((value & 0x0F) << 4));
}

TColor GetPixel24At(const uint8_t* topRow, int width, int x, int y) {
    // topRow is the top row of a bottom-up image, so lower rows lie at smaller addresses. With
    // width 3 a row takes 12 bytes, and y = 2 starts 24 bytes before topRow.
    const uint8_t* p = topRow - ptrdiff_t(y) * CalcDibRowBytes(width, 24) + 3 * x;
    return TColor(p[2]) | TColor(p[1]) << 8 | TColor(p[0]) << 16;
}

void SetPixel24At(uint8_t* topRow, int width, int x, int y, TColor color) {
    uint8_t* p = topRow - ptrdiff_t(y) * CalcDibRowBytes(width, 24) + 3 * x;
    ColorToBytesReversed(color, p);
}

const std::array<uint8_t, 66> MonoBitmapTemplate = {
    'B', 'M', 66, 0, 0, 0, 0, 0, 0, 0, 62, 0, 0, 0,              // file header
    40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0,             // size, width, height, planes, bits
    0, 0, 0, 0, 4, 0, 0, 0, 0xCE, 0x0E, 0, 0, 0xD8, 0x0E, 0, 0,  // compression, image size, 3790, 3800
    0, 0, 0, 0, 0, 0, 0, 0,                                      // colours used, important
    0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0,                             // black, white
    0x80, 0, 0, 0};                                              // the one white pixel

// A null pointer is ignored. Otherwise the bitmap takes on the template's size of 1 x 1, so a
// caller sets the wanted size afterwards.
void MakeMonoBitmap(TBitmap* bitmap) {
    if (!bitmap) return;
    TSpanStream stream(MonoBitmapTemplate.data(), int64_t(MonoBitmapTemplate.size()));
    bitmap->LoadFromStream(stream);
}

std::unique_ptr<TBitmap> NewMonoBitmap() {
    auto b = std::make_unique<TBitmap>();
    MakeMonoBitmap(b.get());
    return b;
}

void SetupBitmap(TBitmap& bitmap, int width, int height, TPixelFormat format) {
    if (format == pf1bit) MakeMonoBitmap(&bitmap);
    else bitmap.SetPixelFormat(format);
    // Must come last: loading the 1-bit template would replace a size set earlier.
    bitmap.SetSize(width, height);
}

std::unique_ptr<TBitmap> NewBitmap(TPixelFormat format, int width, int height, TColor fill) {
    if (format == pf1bit) {
        auto b = NewMonoBitmap();
        b->SetSize(width, height);
        if (fill != ColorNone) FillBitmap(*b, fill);
        return b;
    }
    auto b = std::make_unique<TBitmap>();
    if (format == pf32bit) {
        // ColorNone asks for no fill, so the caller has to write the pixels itself.
        if (fill == ColorNone) {
            b->SetPixelFormat(pf32bit);
            b->SetSize(width, height);
        } else {
            SetupBitmap32Filled(*b, width, height, fill);
        }
        return b;
    }
    if (format != pfDevice) b->SetPixelFormat(format);
    b->SetSize(width, height);
    // The platform paints a new area with the canvas brush; a brush of that colour over the whole image.
    if (fill != ColorNone) FillBitmapRect(*b, fill, TRect{0, 0, width, height});
    return b;
}

std::unique_ptr<TBitmap> NewBitmap32(int width, int height) {
    auto b = std::make_unique<TBitmap>();
    b->SetPixelFormat(pf32bit);
    b->SetSize(width, height);
    return b;
}

std::unique_ptr<TBitmap> CloneBitmap(const TBitmap& bitmap) {
    auto b = std::make_unique<TBitmap>();
    if (bitmap.PixelFormat() == pf1bit) MakeMonoBitmap(b.get());
    b->Assign(bitmap);
    return b;
}

} // namespace glint
