#include "platform/dib.h"
#include "platform/endian.h"
#include "platform/exception.h"
#include "platform/colormatch.h"
#include "platform/streams.h"
#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace glint {

namespace {

[[noreturn]] void Invalid() { throw EInvalidGraphic(QStringLiteral("Bitmap image is not valid")); }

// OS/2 2.x headers run from 16 to 64 bytes: the fields of the 40-byte header as far as they reach.
bool Os2Header(uint32_t s) { return s >= 16 && s <= 64 && s != 40 && s != 52 && s != 56; }
bool ValidHeaderSize(uint32_t s) { return s == 12 || s == 40 || s == 52 || s == 56 || s == 108 || s == 124 || Os2Header(s); }

// One channel of a bit-field layout, widened to 8 bits.
struct TChannel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;
    explicit TChannel(uint32_t m) : mask(m) {
        if (!m) return;
        shift = std::countr_zero(m);
        max = m >> shift;
    }
    uint8_t Get(uint32_t v) const {
        if (!mask) return 0;
        const uint32_t x = (v & mask) >> shift;
        return uint8_t(uint64_t(x) * 255 / max);
    }
};

TPixelFormat PaletteFormatOf(int bits) { return bits == 1 ? pf1bit : (bits == 8 ? pf8bit : pf4bit); }

// The format a header decodes into.
TPixelFormat TargetFormat(const TDibHeaderInfo& info, bool& copyRows) {
    const auto& h = info.header;
    copyRows = false;
    switch (h.biBitCount) {
    case 1:
    case 4:
    case 8:
        copyRows = h.biCompression == BI_RGB;
        return PaletteFormatOf(h.biBitCount);
    case 2: return pf4bit;
    case 16:
        if (!info.hasMasks || (info.masks[0] == 0x7C00 && info.masks[1] == 0x03E0 && info.masks[2] == 0x001F)) {
            copyRows = true;
            return pf15bit;
        }
        if (info.masks[0] == 0xF800 && info.masks[1] == 0x07E0 && info.masks[2] == 0x001F) {
            copyRows = true;
            return pf16bit;
        }
        return info.masks[3] ? pf32bit : pf24bit;
    case 24: copyRows = true; return pf24bit;
    default: // 32
        if (!info.hasMasks || (info.masks[0] == 0xFF0000 && info.masks[1] == 0xFF00 && info.masks[2] == 0xFF &&
                               (info.masks[3] == 0 || info.masks[3] == 0xFF000000))) {
            copyRows = true;
            return pf32bit;
        }
        return info.masks[3] ? pf32bit : pf24bit;
    }
}

// Run-length rows (bottom row first) into the cleared bitmap; pixels the data does not reach stay 0.
// Runs past the right edge are cut; the data ends at its end-of-bitmap mark or its last byte.
void DecodeRle(const uint8_t* src, size_t n, bool four, TBitmap& bitmap) {
    const int w = bitmap.Width(), h = bitmap.Height();
    const TPixelFormat f = bitmap.PixelFormat();
    int x = 0, y = 0; // y counts rows from the bottom
    auto put = [&](int value) {
        if (x < w) PutStored(bitmap.ScanLine(h - 1 - y), x, f, uint32_t(value));
        if (x <= w) ++x;
    };
    size_t pos = 0;
    while (pos + 2 <= n && y < h) {
        const int count = src[pos], value = src[pos + 1];
        pos += 2;
        if (count > 0) {
            for (int k = 0; k < count && x <= w; ++k) put(four ? ((k & 1) ? value & 0x0F : value >> 4) : value);
        } else if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            if (pos + 2 > n) break;
            x = std::min(x + src[pos], w);
            y += src[pos + 1];
            pos += 2;
        } else {
            const size_t bytes = four ? size_t(value + 1) / 2 : size_t(value);
            if (pos + bytes > n) break;
            for (int k = 0; k < value && x <= w; ++k)
                put(four ? ((k & 1) ? src[pos + size_t(k / 2)] & 0x0F : src[pos + size_t(k / 2)] >> 4) : src[pos + size_t(k)]);
            pos += (bytes + 1) & ~size_t(1); // absolute runs are padded to 16 bits
        }
    }
}

// Run-length data can describe a huge image in a few bytes; no real file packs more than this many
// pixels into one byte, so a claim beyond it is refused before the image is made.
constexpr uint64_t kMaxRlePixelsPerByte = 32768;
// Rows a short DIB lacks are padded with zeros up to as many bytes as it holds, or this many.
constexpr uint64_t kMaxPaddedBytes = 1 << 20;

// The platform's reader knows fewer layouts than the parser: 2-bit rows, bit fields other than
// 5-5-5, 5-6-5 and 8-8-8, and more colours than the depth holds are refused.
void CheckPlatformLayout(const TDibHeaderInfo& info) {
    const auto& h = info.header;
    bool copyRows = false;
    TargetFormat(info, copyRows);
    if (h.biBitCount == 2 || (info.hasMasks && !copyRows)) Invalid();
    if (!info.core && h.biBitCount <= 8 && h.biClrUsed > (1u << h.biBitCount)) Invalid();
}

// Bytes of the uncompressed rows that a file may leave out with no pixel missing: the padding
// after the last row's pixels (some writers end the file there).
uint64_t LastRowPadding(const TDibHeaderInfo& info) {
    const auto& h = info.header;
    if (info.AbsHeight() <= 0) return 0;
    return uint64_t(DibRowBytes(h.biWidth, h.biBitCount)) - (uint64_t(h.biWidth) * h.biBitCount + 7) / 8;
}

bool IsRle(const TDibHeaderInfo& info) {
    return info.header.biCompression == BI_RLE8 || info.header.biCompression == BI_RLE4;
}

} // namespace

uint64_t TDibHeaderInfo::PlainRowsSize(int rows) const {
    return uint64_t(DibRowBytes(header.biWidth, header.biBitCount)) * uint64_t(rows < 0 ? 0 : rows);
}

TDibHeaderInfo ParseDibHeader(const uint8_t* data, size_t size, int64_t tableRoom) {
    TDibHeaderInfo info;
    if (size < 4) Invalid();
    info.headerSize = GetU32LE(data);
    if (!ValidHeaderSize(info.headerSize) || size < info.headerSize) Invalid();
    auto& h = info.header;
    int entrySize = 4;
    if (info.headerSize == 12) {
        info.core = true;
        h.biSize = 40;
        h.biWidth = GetU16LE(data + 4);
        h.biHeight = GetU16LE(data + 6);  // core sides are unsigned: never top-down
        h.biPlanes = GetU16LE(data + 8);
        h.biBitCount = GetU16LE(data + 10);
        entrySize = 3;
    } else if (Os2Header(info.headerSize)) {
        uint8_t full[40] = {};
        std::memcpy(full, data, std::min<size_t>(info.headerSize, sizeof full));
        h = DecodeBitmapInfoHeader(full);
        h.biSize = 40;
        // Their compression 3 and 4 are Huffman and 24-bit runs, which nothing here decodes.
        if (h.biCompression > BI_RLE4) Invalid();
    } else {
        h = DecodeBitmapInfoHeader(data);
    }
    const int bits = h.biBitCount;
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) Invalid();
    switch (h.biCompression) {
    case BI_RGB: break;
    case BI_RLE8: if (bits != 8 || h.biHeight < 0) Invalid(); break;
    case BI_RLE4: if (bits != 4 || h.biHeight < 0) Invalid(); break;
    case BI_BITFIELDS: if (bits != 16 && bits != 32) Invalid(); break;
    default: Invalid();
    }
    if (h.biWidth < 0 || h.biWidth > TBitmap::MaxSide || h.biHeight == INT32_MIN) Invalid();
    const int height = info.AbsHeight();
    if (height > TBitmap::MaxSide || int64_t(h.biWidth) * height > MaxDibPixels) Invalid();

    uint64_t at = info.headerSize;
    if (h.biCompression == BI_BITFIELDS) {
        info.hasMasks = true;
        if (info.headerSize == 40) {
            if (size < 52) Invalid();
            info.masksBytes = 12;
            at += 12;
        }
        for (int i = 0; i < 3; ++i) info.masks[size_t(i)] = GetU32LE(data + 40 + 4 * i);
        if (info.headerSize >= 56) info.masks[3] = GetU32LE(data + 52);
        if (!info.masks[0] && !info.masks[1] && !info.masks[2]) Invalid();
    }
    uint64_t stored = h.biClrUsed;
    uint64_t entries = stored;  // held in the data
    if (bits <= 8) {
        const uint64_t capacity = uint64_t(1) << bits;
        if (info.core || stored == 0 || stored > capacity) stored = capacity;
        info.colorsUsed = int(stored);
        entries = stored;
        // OS/2 tables of 3-byte entries, told by where the rows begin: 1.x files may hold fewer
        // than 2^bits entries, and some 2.x writers use them behind their longer headers.
        if (info.core && tableRoom >= 0 && uint64_t(tableRoom) < stored * 3) {
            entries = uint64_t(tableRoom) / 3;
        } else if (Os2Header(info.headerSize) && tableRoom >= 0 && uint64_t(tableRoom) == stored * 3) {
            entrySize = 3;
        }
    } else if (stored > 256) {
        // A longer palette hint of a deeper image is never read: where the file tells where its
        // rows begin, the reader goes there; without that nothing says where they are.
        if (tableRoom < 0) Invalid();
        entries = 0;
    }
    info.tableBytes = entries * uint64_t(entrySize);
    if (at + info.tableBytes > size) Invalid();
    if (bits <= 8) {
        info.table.resize(size_t(entries));
        const uint8_t* p = data + at;
        for (size_t i = 0; i < info.table.size(); ++i, p += entrySize)
            info.table[i] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
        info.table.resize(size_t(stored), 0u);  // entries the data lacks are black
    }
    info.bitsOffset = at + info.tableBytes;
    return info;
}

void DecodeDibPixels(const TDibHeaderInfo& info, const uint8_t* bits, size_t size, TBitmap& bitmap, bool padShort,
                     int rows) {
    const auto& h = info.header;
    const int width = h.biWidth;
    const int height = rows < 0 ? info.AbsHeight() : rows;
    if (int64_t(width) * height > MaxDibPixels) Invalid();
    const bool rle = h.biCompression == BI_RLE4 || h.biCompression == BI_RLE8;
    if (rle && uint64_t(width) * uint64_t(height) > (uint64_t(size) + 1) * kMaxRlePixelsPerByte) Invalid();
    bool copyRows = false;
    const TPixelFormat format = TargetFormat(info, copyRows);

    const uint64_t rowBytes = uint64_t(DibRowBytes(width, h.biBitCount));
    if (!rle && !padShort && rowBytes * uint64_t(height) > size) Invalid();
    // Missing rows cost memory the data never paid for: a few are padded, a picture made mostly
    // of them is refused.
    if (!rle && padShort && rowBytes * uint64_t(height) > uint64_t(size) + std::max<uint64_t>(size, kMaxPaddedBytes))
        Invalid();

    // Run-length data leaves pixels unwritten, so it starts from a cleared block; for the other
    // layouts every byte of every row is written below.
    if (rle) {
        bitmap.Clear();
        bitmap.SetPixelFormat(format);
        bitmap.SetSize(width, height);
    } else {
        bitmap.Recreate(width, height, format);
    }
    if (IsPaletteFormat(format)) {
        if (info.table.empty()) bitmap.SetColorTable(std::vector<uint32_t>{0});
        else bitmap.SetColorTable(info.table);
    }
    if (bitmap.Empty()) return;

    if (rle) {
        DecodeRle(bits, size, h.biCompression == BI_RLE4, bitmap);
        return;
    }

    const bool topDown = info.TopDown();
    const size_t used = size_t((int64_t(width) * StorageBits(format) + 7) / 8);
    const size_t stride = size_t(bitmap.RowBytes());
    const bool wholeBytes = int64_t(width) * StorageBits(format) % 8 == 0;
    if (copyRows && !topDown && wholeBytes && used == stride && rowBytes == stride &&
        rowBytes * uint64_t(height) <= size) {
        // Rows stored as the bitmap stores them, with no bits past the width: one block.
        std::memcpy(bitmap.Bits(), bits, bitmap.BitsSize());
        return;
    }
    const TChannel r(info.masks[0]), g(info.masks[1]), b(info.masks[2]), a(info.masks[3]);
    for (int i = 0; i < height; ++i) {
        uint8_t* dst = bitmap.ScanLine(topDown ? i : height - 1 - i);
        const uint64_t at = uint64_t(i) * rowBytes;
        if (at + rowBytes > size) {
            // Short data: what is there, then zeros.
            std::memset(dst, 0, stride);
            if (at >= size || !copyRows) continue;
            std::memcpy(dst, bits + at, std::min<size_t>(used, size - size_t(at)));
            continue;
        }
        const uint8_t* src = bits + at;
        if (copyRows) {
            std::memcpy(dst, src, used);
            const int rest = int((int64_t(width) * StorageBits(format)) % 8);
            if (rest) dst[used - 1] &= uint8_t(0xFF00 >> rest);
            std::memset(dst + used, 0, stride - used);
        } else if (h.biBitCount == 2) {
            std::memset(dst, 0, stride);
            for (int x = 0; x < width; ++x) PutStored(dst, x, pf4bit, (src[x >> 2] >> (6 - 2 * (x & 3))) & 3);
        } else {
            // Bit fields of another layout.
            std::memset(dst, 0, stride);
            for (int x = 0; x < width; ++x) {
                const uint32_t v = h.biBitCount == 16 ? GetU16LE(src + 2 * x) : GetU32LE(src + 4 * x);
                if (format == pf32bit) {
                    dst[4 * x] = b.Get(v);
                    dst[4 * x + 1] = g.Get(v);
                    dst[4 * x + 2] = r.Get(v);
                    dst[4 * x + 3] = a.Get(v);
                } else {
                    dst[3 * x] = b.Get(v);
                    dst[3 * x + 1] = g.Get(v);
                    dst[3 * x + 2] = r.Get(v);
                }
            }
        }
    }
}

TBitmapInfoHeader DecodeBitmapInfoHeader(const uint8_t* p) {
    TBitmapInfoHeader h;
    h.biSize = GetU32LE(p);
    h.biWidth = GetI32LE(p + 4);
    h.biHeight = GetI32LE(p + 8);
    h.biPlanes = GetU16LE(p + 12);
    h.biBitCount = GetU16LE(p + 14);
    h.biCompression = GetU32LE(p + 16);
    h.biSizeImage = GetU32LE(p + 20);
    h.biXPelsPerMeter = GetI32LE(p + 24);
    h.biYPelsPerMeter = GetI32LE(p + 28);
    h.biClrUsed = GetU32LE(p + 32);
    h.biClrImportant = GetU32LE(p + 36);
    return h;
}

void EncodeBitmapInfoHeader(const TBitmapInfoHeader& h, uint8_t* p) {
    PutU32LE(p, h.biSize);
    PutU32LE(p + 4, uint32_t(h.biWidth));
    PutU32LE(p + 8, uint32_t(h.biHeight));
    PutU16LE(p + 12, h.biPlanes);
    PutU16LE(p + 14, h.biBitCount);
    PutU32LE(p + 16, h.biCompression);
    PutU32LE(p + 20, h.biSizeImage);
    PutU32LE(p + 24, uint32_t(h.biXPelsPerMeter));
    PutU32LE(p + 28, uint32_t(h.biYPelsPerMeter));
    PutU32LE(p + 32, h.biClrUsed);
    PutU32LE(p + 36, h.biClrImportant);
}

TBitmapInfoHeader MakeBitmapInfoHeader(const TBitmap& bitmap) {
    TBitmapInfoHeader h;
    h.biWidth = bitmap.Width();
    h.biHeight = bitmap.Height();
    h.biBitCount = uint16_t(StorageBits(bitmap.PixelFormat()));
    h.biCompression = bitmap.PixelFormat() == pf16bit ? BI_BITFIELDS : BI_RGB;
    h.biSizeImage = uint32_t(bitmap.BitsSize());
    if (IsPaletteFormat(bitmap.PixelFormat()) && bitmap.PaletteSize() < (1 << h.biBitCount))
        h.biClrUsed = uint32_t(bitmap.PaletteSize());
    return h;
}

void ReadDib(const uint8_t* data, size_t size, TBitmap& bitmap) {
    const TDibHeaderInfo info = ParseDibHeader(data, size);
    CheckPlatformLayout(info);
    const uint64_t offset = info.bitsOffset;
    const uint64_t pixelBytes = IsRle(info) ? 0 : info.PlainRowsSize(info.AbsHeight());
    if (offset > size || pixelBytes > size - offset) Invalid();
    uint64_t length = IsRle(info) ? size - offset : pixelBytes;
    if (IsRle(info) && info.header.biSizeImage) length = std::min<uint64_t>(length, info.header.biSizeImage);
    DecodeDibPixels(info, data + offset, size_t(length), bitmap);
}

namespace {
// Room for the information header, the bit-field masks and a full colour table.
constexpr size_t DibHeadRoom = BitmapInfoHeaderSize + 12 + 256 * 4;

// The information header, the bit-field masks and the colour table of a bitmap's DIB, written at
// p (DibHeadRoom bytes); returns the bytes written.
size_t PutDibHead(const TBitmap& bitmap, uint8_t* p) {
    const TBitmapInfoHeader h = MakeBitmapInfoHeader(bitmap);
    const bool paletted = IsPaletteFormat(bitmap.PixelFormat());
    uint8_t* const start = p;
    EncodeBitmapInfoHeader(h, p);
    p += BitmapInfoHeaderSize;
    if (h.biCompression == BI_BITFIELDS) {
        PutU32LE(p, 0xF800);
        PutU32LE(p + 4, 0x07E0);
        PutU32LE(p + 8, 0x001F);
        p += 12;
    }
    if (paletted)
        for (uint32_t entry : bitmap.ColorTable()) {
            PutU32LE(p, entry & 0xFFFFFF);
            p += 4;
        }
    return size_t(p - start);
}
} // namespace

QByteArray WriteDib(const TBitmap& bitmap) {
    uint8_t head[DibHeadRoom];
    const size_t headBytes = PutDibHead(bitmap, head);
    QByteArray out(qsizetype(headBytes + bitmap.BitsSize()), Qt::Uninitialized);
    std::memcpy(out.data(), head, headBytes);
    if (bitmap.BitsSize()) std::memcpy(out.data() + headBytes, bitmap.Bits(), bitmap.BitsSize());
    return out;
}

void ReadBitmapFile(TStream& stream, TBitmap& bitmap) {
    const int64_t start = stream.Position();
    const int64_t available = stream.Remaining();
    // File header plus the longest information header, masks and a full colour table.
    const int64_t probe = std::min<int64_t>(available, BitmapFileHeaderSize + 124 + 12 + 256 * 4);
    QByteArray head(qsizetype(probe), '\0');
    stream.ReadBuffer(head.data(), probe);
    const uint8_t* p = BytesOf(head);
    if (probe < BitmapFileHeaderSize || p[0] != 'B' || p[1] != 'M') Invalid();
    const uint32_t offBits = GetU32LE(p + 10);
    const uint32_t headerSize = probe >= BitmapFileHeaderSize + 4 ? GetU32LE(p + BitmapFileHeaderSize) : 0;
    const int64_t tableRoom = int64_t(offBits) - BitmapFileHeaderSize - headerSize;
    const TDibHeaderInfo info = ParseDibHeader(p + BitmapFileHeaderSize, size_t(probe - BitmapFileHeaderSize), tableRoom);
    CheckPlatformLayout(info);

    // A table in front of rows of more than 8 bits is not looked for: the offset finds the rows.
    uint64_t bitsAt = BitmapFileHeaderSize +
                      (info.header.biBitCount <= 8 ? info.bitsOffset : info.headerSize + info.masksBytes);
    if (offBits >= bitsAt) bitsAt = offBits;
    uint64_t pixelBytes = IsRle(info) ? 0 : info.PlainRowsSize(info.AbsHeight());
    if (bitsAt > uint64_t(available)) Invalid();
    // A file that ends in its last row's padding lacks no pixel: it is read.
    const bool shortPadding = pixelBytes > uint64_t(available) - bitsAt &&
                              pixelBytes - (uint64_t(available) - bitsAt) <= LastRowPadding(info);
    if (shortPadding) pixelBytes = uint64_t(available) - bitsAt;
    if (pixelBytes > uint64_t(available) - bitsAt) Invalid();
    uint64_t length = pixelBytes;
    if (IsRle(info)) {
        length = uint64_t(available) - bitsAt;
        if (info.header.biSizeImage) length = std::min<uint64_t>(length, info.header.biSizeImage);
    }
    stream.SetPosition(start + int64_t(bitsAt));
    std::vector<uint8_t> bits(static_cast<size_t>(length));
    stream.ReadBuffer(bits.data(), int64_t(bits.size()));
    DecodeDibPixels(info, bits.data(), bits.size(), bitmap, shortPadding);
}

size_t PutBitmapFileHead(const TBitmap& bitmap, uint8_t* p) {
    static_assert(BitmapFileHeadRoom == BitmapFileHeaderSize + DibHeadRoom);
    const size_t tableAndHeader = PutDibHead(bitmap, p + BitmapFileHeaderSize);
    std::memset(p, 0, BitmapFileHeaderSize);
    p[0] = 'B';
    p[1] = 'M';
    PutU32LE(p + 2, uint32_t(BitmapFileHeaderSize + tableAndHeader + bitmap.BitsSize()));
    PutU32LE(p + 10, uint32_t(BitmapFileHeaderSize + tableAndHeader));
    return BitmapFileHeaderSize + tableAndHeader;
}

void WriteBitmapFile(TStream& stream, const TBitmap& bitmap) {
    // The rows go from the bitmap straight into the stream.
    uint8_t head[BitmapFileHeadRoom];
    stream.WriteBuffer(head, int64_t(PutBitmapFileHead(bitmap, head)));
    if (bitmap.BitsSize()) stream.WriteBuffer(bitmap.Bits(), int64_t(bitmap.BitsSize()));
}

void TBitmap::LoadFromStream(TStream& stream) { ReadBitmapFile(stream, *this); }
void TBitmap::SaveToStream(TStream& stream) const { WriteBitmapFile(stream, *this); }

void TBitmap::LoadFromFile(const QString& fileName) {
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(stream);
}

void TBitmap::SaveToFile(const QString& fileName) const {
    TSaveFileStream file(fileName);
    SaveToStream(file);
    file.Commit();
}

} // namespace glint
