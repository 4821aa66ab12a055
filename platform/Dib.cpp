/*
 * Converts between stored bitmap data and TBitmap, both for packed DIBs and for bitmap files.
 * Reading goes in two stages: ParseLayout checks the headers and colour table and works out the
 * sizes, then Fill copies the rows or decodes the run-length data. Between the two, ReadDib and
 * ReadBitmapFile must prove that the pixel bytes are really there, because Fill does not check
 * uncompressed rows against the size it is given. Writing builds the packed DIB in memory, and the
 * file form puts a 14-byte header in front of it.
 */
#include "platform/Dib.h"
#include "platform/Endian.h"
#include "platform/Exception.h"
#include "platform/ColorMatch.h"
#include "platform/Streams.h"
#include <algorithm>
#include <cstring>
#include <vector>

namespace glint {

namespace {

[[noreturn]] void Invalid() { throw EInvalidGraphic(QStringLiteral("Bitmap image is not valid")); }

// What the headers say, checked; the pixel rows are not looked at yet.
struct TDibLayout {
    TPixelFormat format = pfDevice;
    int width = 0;
    int height = 0;
    bool topDown = false;
    uint64_t headerBytes = 0; // header plus the masks that follow a 40-byte header
    uint64_t tableBytes = 0;  // the colour table as stored
    // Entries as 0x00RRGGBB, at most as many as the bit depth can index.
    std::vector<uint32_t> table;
    uint64_t rowBytes = 0;
    uint64_t pixelBytes = 0;   // uncompressed: the rows as stored
    uint32_t compression = BI_RGB;
    // Byte count claimed by the header; 0 means not stated. It only limits run-length data.
    uint32_t sizeImage = 0;
};

// Checks everything that can be judged without the pixels and throws on the first contradiction.
// The data may be just the start of a file, so whether the pixel rows fit is left to the callers.
TDibLayout ParseLayout(const uint8_t* data, size_t size) {
    TDibLayout L;
    if (size < 4) Invalid();
    const uint32_t headerSize = GetU32LE(data);
    TBitmapInfoHeader h;
    int entrySize = 4;
    if (headerSize == 12) {
        if (size < 12) Invalid();
        h.biSize = 12;
        // The core header has unsigned 16-bit sides, so its images are never top-down. The fields
        // it lacks keep their defaults: uncompressed, with a full table of 3-byte entries.
        h.biWidth = GetU16LE(data + 4);
        h.biHeight = GetU16LE(data + 6);
        h.biPlanes = GetU16LE(data + 8);
        h.biBitCount = GetU16LE(data + 10);
        entrySize = 3;
    } else if (headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 108 || headerSize == 124) {
        if (size < headerSize) Invalid();
        h = DecodeBitmapInfoHeader(data);
    } else {
        Invalid();
    }
    L.headerBytes = headerSize;

    uint32_t masks[3] = {0, 0, 0};
    if (h.biCompression == BI_BITFIELDS) {
        // The masks start at byte 40 in both cases: after a 40-byte header, where they add 12
        // bytes, or inside a longer header, which already counts them.
        if (headerSize == 40) L.headerBytes += 12;
        if (L.headerBytes > size) Invalid();
        for (int i = 0; i < 3; ++i) masks[i] = GetU32LE(data + 40 + 4 * i);
    } else if (h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4) {
        // Run-length data must match its bit depth and be bottom-up, the only order DecodeRle
        // writes.
        if (h.biBitCount != (h.biCompression == BI_RLE8 ? 8 : 4) || h.biHeight < 0) Invalid();
    } else if (h.biCompression != BI_RGB) {
        Invalid();
    }
    L.compression = h.biCompression;
    L.sizeImage = h.biSizeImage;

    const bool fields = h.biCompression == BI_BITFIELDS;
    auto masksAre = [&](uint32_t r, uint32_t g, uint32_t b) { return masks[0] == r && masks[1] == g && masks[2] == b; };
    switch (h.biBitCount) {
    case 1: L.format = pf1bit; break;
    case 4: L.format = pf4bit; break;
    case 8: L.format = pf8bit; break;
    case 16:
        // Without masks, 16 bits mean 5-5-5. With masks, the green one tells the layouts apart:
        // 0x03E0 has five bits, 0x07E0 six.
        if (!fields || masksAre(0x7C00, 0x03E0, 0x001F)) L.format = pf15bit;
        else if (masksAre(0xF800, 0x07E0, 0x001F)) L.format = pf16bit;
        else Invalid();
        break;
    case 24: L.format = pf24bit; break;
    case 32:
        if (!fields || masksAre(0xFF0000, 0x00FF00, 0x0000FF)) L.format = pf32bit;
        else Invalid();
        break;
    default: Invalid();
    }
    if (fields && h.biBitCount != 16 && h.biBitCount != 32) Invalid();

    if (h.biWidth < 0 || h.biWidth > TBitmap::MaxSide) Invalid();
    // The range is checked before the sign is removed below, so negating the height cannot
    // overflow.
    if (h.biHeight < -TBitmap::MaxSide || h.biHeight > TBitmap::MaxSide) Invalid();
    L.width = h.biWidth;
    L.topDown = h.biHeight < 0;
    L.height = L.topDown ? -h.biHeight : h.biHeight;

    if (h.biBitCount <= 8) {
        const uint64_t capacity = uint64_t(1) << h.biBitCount;
        // A count of 0 stands for the full table: 16 entries at 4 bits, 256 at 8 bits.
        const uint64_t stored = h.biClrUsed ? h.biClrUsed : capacity;
        L.tableBytes = stored * uint64_t(entrySize);
        // A table longer than the depth can use may run past the data, since ReadBitmapFile passes
        // only the start of the file. With 300 entries at 8 bits, tableBytes is 1200, but only the
        // first 256 entries are needed here and kept.
        if (L.headerBytes + L.tableBytes > size && stored <= capacity) Invalid();
        const uint64_t used = std::min(stored, capacity);
        if (L.headerBytes + used * entrySize > size) Invalid();
        L.table.resize(size_t(used));
        const uint8_t* p = data + L.headerBytes;
        // Stored as blue, green, red: the bytes FF 80 00 become 0x0080FF. A fourth byte, if the
        // entry has one, is dropped.
        for (uint64_t i = 0; i < used; ++i, p += entrySize)
            L.table[size_t(i)] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    } else {
        // Deeper images may carry a palette that is of no use to them; its size is kept so that
        // ReadDib can step over it.
        L.tableBytes = uint64_t(h.biClrUsed) * 4;
    }
    L.rowBytes = uint64_t(DibRowBytes(L.width, h.biBitCount));
    L.pixelBytes = L.rowBytes * uint64_t(L.height);
    // Tested before the run-length case resets pixelBytes, so the limit holds for the decoded size
    // of those images too.
    if (L.pixelBytes > uint64_t(TBitmap::MaxBlockBytes)) Invalid();
    if (L.compression == BI_RLE8 || L.compression == BI_RLE4) L.pixelBytes = 0; // known only while decoding
    return L;
}

bool IsRle(const TDibLayout& L) { return L.compression == BI_RLE8 || L.compression == BI_RLE4; }

// Run-length rows (bottom row first) into the cleared bitmap; pixels the data does not reach stay 0.
// Runs past the right edge are cut; the data ends at its end-of-bitmap mark or its last byte.
void DecodeRle(const uint8_t* src, size_t n, bool four, TBitmap& bitmap) {
    const int w = bitmap.Width(), h = bitmap.Height();
    const TPixelFormat f = bitmap.PixelFormat();
    int x = 0, y = 0; // y counts rows from the bottom
    auto put = [&](int value) {
        if (x < w) PutStored(bitmap.ScanLine(h - 1 - y), x, f, uint32_t(value));
        // x stops at w + 1, so an overlong row neither writes outside the bitmap nor keeps
        // counting.
        if (x <= w) ++x;
    };
    size_t pos = 0;
    // A move can push y past the top row; this test ends the loop before put would use such a row.
    while (pos + 2 <= n && y < h) {
        const int count = src[pos], value = src[pos + 1];
        pos += 2;
        if (count > 0) {
            // A 4-bit run alternates the two halves of its byte, high half first: count 5 with
            // value 0x3A gives 3, A, 3, A, 3.
            for (int k = 0; k < count && x <= w; ++k) put(four ? ((k & 1) ? value & 0x0F : value >> 4) : value);
        } else if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            if (pos + 2 > n) break;
            // A move skips pixels to the right and rows upward, leaving them 0.
            x = std::min(x + src[pos], w);
            y += src[pos + 1];
            pos += 2;
        } else {
            // Five 4-bit pixels take 3 bytes, and pos then advances by 4 because of the padding.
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

void Fill(const TDibLayout& L, const uint8_t* bits, size_t size, TBitmap& bitmap) {
    // The added 1 lets empty data still describe a small image. A 10000 by 10000 image needs at
    // least 3051 bytes of data.
    if (IsRle(L) && uint64_t(L.width) * uint64_t(L.height) > (uint64_t(size) + 1) * kMaxRlePixelsPerByte) Invalid();
    bitmap.Clear();
    bitmap.SetPixelFormat(L.format);
    bitmap.SetColorTable(L.table);
    bitmap.SetSize(L.width, L.height);
    if (bitmap.Empty()) return;
    if (IsRle(L)) {
        DecodeRle(bits, size, L.compression == BI_RLE4, bitmap);
        return;
    }
    const int bitsPerPixel = StorageBits(L.format);
    // At 1 bit and width 10, used is 2 and rest is 2, so the mask 0xFF00 >> 2 keeps the top two
    // bits (0xC0) of the last byte. Whatever the source holds in the unused bits and row padding
    // becomes 0.
    const size_t used = size_t((int64_t(L.width) * bitsPerPixel + 7) / 8);
    const int rest = int((int64_t(L.width) * bitsPerPixel) % 8);
    for (int i = 0; i < L.height; ++i) {
        // Stored row i is the top row i in a top-down DIB, the bottom row i otherwise.
        uint8_t* dst = bitmap.ScanLine(L.topDown ? i : L.height - 1 - i);
        std::memcpy(dst, bits + size_t(i) * L.rowBytes, used);
        if (rest) dst[used - 1] &= uint8_t(0xFF00 >> rest);
        std::memset(dst + used, 0, size_t(bitmap.RowBytes()) - used);
    }
}

} // namespace

// Reads field by field at fixed offsets, so the result depends on neither struct padding nor the
// machine's byte order.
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

// The height is positive, which announces bottom-up rows. Only 5-6-5 needs masks, because plain 16
// bits are read as 5-5-5.
TBitmapInfoHeader MakeBitmapInfoHeader(const TBitmap& bitmap) {
    TBitmapInfoHeader h;
    h.biWidth = bitmap.Width();
    h.biHeight = bitmap.Height();
    h.biBitCount = uint16_t(StorageBits(bitmap.PixelFormat()));
    h.biCompression = bitmap.PixelFormat() == pf16bit ? BI_BITFIELDS : BI_RGB;
    h.biSizeImage = uint32_t(bitmap.BitsSize());
    // A full palette leaves the count at 0: 16 colours at 4 bits give 0, 10 colours give 10.
    if (IsPaletteFormat(bitmap.PixelFormat()) && bitmap.PaletteSize() < (1 << h.biBitCount))
        h.biClrUsed = uint32_t(bitmap.PaletteSize());
    return h;
}

void ReadDib(const uint8_t* data, size_t size, TBitmap& bitmap) {
    const TDibLayout L = ParseLayout(data, size);
    const uint64_t offset = L.headerBytes + L.tableBytes;
    // The offset is compared first, so that size - offset cannot wrap around.
    if (offset > size || L.pixelBytes > size - offset) Invalid();
    uint64_t length = IsRle(L) ? size - offset : L.pixelBytes;
    // A claimed size can shorten the run-length data but never extend it past the end of the
    // buffer.
    if (IsRle(L) && L.sizeImage) length = std::min<uint64_t>(length, L.sizeImage);
    Fill(L, data + offset, size_t(length), bitmap);
}

QByteArray WriteDib(const TBitmap& bitmap) {
    const TBitmapInfoHeader h = MakeBitmapInfoHeader(bitmap);
    const bool paletted = IsPaletteFormat(bitmap.PixelFormat());
    const size_t tableBytes = paletted ? size_t(bitmap.PaletteSize()) * 4 : 0;
    const size_t maskBytes = h.biCompression == BI_BITFIELDS ? 12 : 0;
    QByteArray out(qsizetype(BitmapInfoHeaderSize + maskBytes + tableBytes + bitmap.BitsSize()), '\0');
    uint8_t* p = reinterpret_cast<uint8_t*>(out.data());
    EncodeBitmapInfoHeader(h, p);
    p += BitmapInfoHeaderSize;
    if (maskBytes) {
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
    // The rows are copied as one block, so Bits() has to hold them in the order and with the
    // padding that the header announces.
    if (bitmap.BitsSize()) std::memcpy(p, bitmap.Bits(), bitmap.BitsSize());
    return out;
}

void ReadBitmapFile(TStream& stream, TBitmap& bitmap) {
    const int64_t start = stream.Position();
    const int64_t available = stream.Remaining();
    // File header plus the longest information header, masks and a full colour table.
    const int64_t probe = std::min<int64_t>(available, BitmapFileHeaderSize + 124 + 12 + 256 * 4);
    QByteArray head(qsizetype(probe), '\0');
    stream.ReadBuffer(head.data(), probe);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(head.constData());
    if (probe < BitmapFileHeaderSize || p[0] != 'B' || p[1] != 'M') Invalid();
    const uint32_t offBits = GetU32LE(p + 10);
    const TDibLayout L = ParseLayout(p + BitmapFileHeaderSize, size_t(probe - BitmapFileHeaderSize));

    // The earliest place for the pixels: 14 + 40 + 1024 = 1078 for 256 colours. A smaller offset
    // in the file header, including 0, is ignored; a larger one wins and may leave a gap.
    uint64_t bitsAt = BitmapFileHeaderSize + L.headerBytes + (L.format <= pf8bit ? L.tableBytes : 0);
    if (offBits >= bitsAt) bitsAt = offBits;
    if (bitsAt > uint64_t(available) || L.pixelBytes > uint64_t(available) - bitsAt) Invalid();
    uint64_t length = L.pixelBytes;
    if (IsRle(L)) {
        length = uint64_t(available) - bitsAt;
        if (L.sizeImage) length = std::min<uint64_t>(length, L.sizeImage);
    }
    // Counted from where the bitmap began, since the probe has already moved the stream and the
    // bitmap need not start at position 0.
    stream.SetPosition(start + int64_t(bitsAt));
    std::vector<uint8_t> bits(static_cast<size_t>(length));
    stream.ReadBuffer(bits.data(), int64_t(bits.size()));
    Fill(L, bits.data(), bits.size(), bitmap);
}

void WriteBitmapFile(TStream& stream, const TBitmap& bitmap) {
    const QByteArray dib = WriteDib(bitmap);
    // Everything before the rows; a 24-bit image has 40 bytes here, so its pixel offset becomes
    // 54.
    const size_t tableAndHeader = size_t(dib.size()) - bitmap.BitsSize();
    uint8_t fh[BitmapFileHeaderSize] = {'B', 'M'};
    PutU32LE(fh + 2, uint32_t(BitmapFileHeaderSize + dib.size()));
    PutU32LE(fh + 10, uint32_t(BitmapFileHeaderSize + tableAndHeader));
    stream.WriteBuffer(fh, BitmapFileHeaderSize);
    stream.WriteBuffer(dib.constData(), dib.size());
}

void TBitmap::LoadFromStream(TStream& stream) { ReadBitmapFile(stream, *this); }
void TBitmap::SaveToStream(TStream& stream) const { WriteBitmapFile(stream, *this); }

void TBitmap::LoadFromFile(const QString& fileName) {
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(stream);
}

void TBitmap::SaveToFile(const QString& fileName) const {
    // The whole file is built in memory first, so an error while encoding comes before the target
    // file is touched.
    TMemoryStream stream;
    SaveToStream(stream);
    stream.SaveToFile(fileName);
}

} // namespace glint
