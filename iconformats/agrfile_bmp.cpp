// Bitmap files read by our own decoder: the platform reader drops the alpha of 32-bit files and
// knows no run-length compression.
#include "iconformats/aIconTools.h"
#include "graphics/agrutil.h"
#include "platform/ColorMatch.h"
#include "platform/Endian.h"
#include "platform/Exception.h"
#include "platform/Streams.h"
#include "platform/TCanvas.h"
#include <algorithm>
#include <bit>
#include <cstring>

namespace glint {

namespace {

[[noreturn]] void Invalid() { throw EInvalidGraphic(QStringLiteral("Bitmap image is not valid")); }

// 12 is the core header, the others are the 40-byte information header and its longer versions.
// Anything else, such as the 64-byte OS/2 header, is refused.
bool ValidHeaderSize(uint32_t s) { return s == 12 || s == 40 || s == 52 || s == 56 || s == 108 || s == 124; }

// One channel of a bit-field layout, widened to 8 bits.
struct TChannel {
    uint32_t mask = 0;
    int shift = 0;
    // The largest value the channel can hold once shifted down: mask 0x03E0 gives shift 5 and max
    // 31.
    uint32_t max = 0;
    explicit TChannel(uint32_t m) : mask(m) {
        // A channel without mask keeps max 0. Get returns before dividing by it, and the shift by
        // 32 that a zero mask would produce is avoided.
        if (!m) return;
        shift = std::countr_zero(m);
        max = m >> shift;
    }
    uint8_t Get(uint32_t v) const {
        if (!mask) return 0;
        const uint32_t x = (v & mask) >> shift;
        // Scales to the full byte range, rounding down: of 31 steps, 31 becomes 255 and 16 becomes
        // 131. The product is 64-bit because a mask may cover all 32 bits.
        return uint8_t(uint64_t(x) * 255 / max);
    }
};

TPixelFormat PaletteFormatOf(int bits) { return bits == 1 ? pf1bit : (bits == 8 ? pf8bit : pf4bit); }

// The format a header decodes into.
TPixelFormat TargetFormat(const TDibHeaderInfo& info, bool& copyRows) {
    const auto& h = info.header;
    // copyRows tells DecodeDibPixels that stored rows already have the bitmap's pixel layout and
    // can be copied byte for byte. Run-length data, 2-bit rows and unusual bit fields leave it
    // false and are converted pixel by pixel.
    copyRows = false;
    switch (h.biBitCount) {
    case 1:
    case 4:
    case 8:
        copyRows = h.biCompression == BI_RGB;
        return PaletteFormatOf(h.biBitCount);
    case 2: return pf4bit;
    case 16:
        // 16-bit data without masks is 5-5-5 by definition, the same layout these masks spell out.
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
        // The fourth byte is copied as it stands even when no alpha mask names it; ReadBmpFile
        // later decides whether an all-zero alpha means opaque.
        if (!info.hasMasks || (info.masks[0] == 0xFF0000 && info.masks[1] == 0xFF00 && info.masks[2] == 0xFF &&
                               (info.masks[3] == 0 || info.masks[3] == 0xFF000000))) {
            copyRows = true;
            return pf32bit;
        }
        return info.masks[3] ? pf32bit : pf24bit;
    }
}

// Run-length data into one index per pixel, bottom row first. Ends quietly where the data does.
void DecodeRle(const uint8_t* p, size_t size, int width, int height, bool four, std::vector<uint8_t>& out) {
    // Starting from all zeros gives index 0 to pixels that deltas, short lines or an early end
    // leave out.
    out.assign(size_t(width) * size_t(height), 0);
    size_t i = 0;
    int x = 0, y = 0;
    auto put = [&](int value) {
        // Pixels beyond the row's end are dropped, not wrapped into the next row; x keeps counting
        // until an end-of-line code resets it.
        if (x < width && y < height) out[size_t(y) * size_t(width) + size_t(x)] = uint8_t(value);
        ++x;
    };
    // Codes are byte pairs, so a single byte left at the end is ignored.
    while (i + 1 < size && y < height) {
        const int n = p[i], v = p[i + 1];
        i += 2;
        if (n > 0) {
            // In RLE4 the byte holds two alternating pixels, high half first: count 5 with value
            // 0x12 gives 1, 2, 1, 2, 1.
            for (int k = 0; k < n; ++k) put(four ? ((k & 1) ? v & 15 : v >> 4) : v);
            continue;
        }
        if (v == 0) { // end of line
            x = 0;
            ++y;
        } else if (v == 1) { // end of bitmap
            break;
        } else if (v == 2) { // delta
            if (i + 1 >= size) break;
            // A delta moves right and up from the current position, since y counts from the bottom
            // row. It may leave the picture; put and the loop condition then keep anything from
            // being written there.
            x += p[i];
            y += p[i + 1];
            i += 2;
        } else { // v literal pixels, padded to a 16-bit boundary
            // Five RLE4 pixels take 3 bytes and are followed by one pad byte, so i advances by 4.
            const size_t bytes = four ? (size_t(v) + 1) / 2 : size_t(v);
            // i cannot exceed size here, because the loop checked for two bytes before stepping
            // over them, so the subtraction does not wrap.
            if (bytes > size - i) break;
            for (int k = 0; k < v; ++k) put(four ? ((k & 1) ? p[i + size_t(k / 2)] & 15 : p[i + size_t(k / 2)] >> 4) : p[i + size_t(k)]);
            i += (bytes + 1) & ~size_t(1);
        }
    }
}

// Many 32-bit files leave the fourth byte 0 and would show as fully transparent. One non-zero
// alpha anywhere marks the channel as meant, so the whole image is searched before anything is
// changed.
void MakeOpaqueIfNoAlphaLocal(TBitmap& bitmap) {
    if (bitmap.PixelFormat() != pf32bit || bitmap.Empty()) return;
    for (int y = 0; y < bitmap.Height(); ++y) {
        const uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x)
            if (row[4 * x + 3]) return;
    }
    for (int y = 0; y < bitmap.Height(); ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x) row[4 * x + 3] = 255;
    }
}

} // namespace

uint64_t TDibHeaderInfo::PlainRowsSize(int rows) const {
    // At 24 bits a row of 3 pixels takes 9 bytes, padded to 12, so 2 rows give 24. Negative row
    // counts give 0.
    return uint64_t(DibRowBytes(header.biWidth, header.biBitCount)) * uint64_t(rows < 0 ? 0 : rows);
}

TDibHeaderInfo ParseDibHeader(const uint8_t* data, size_t size) {
    TDibHeaderInfo info;
    // The size field itself must be present before it can tell how much header to expect.
    if (size < 4) Invalid();
    info.headerSize = GetU32LE(data);
    if (!ValidHeaderSize(info.headerSize) || size < info.headerSize) Invalid();
    auto& h = info.header;
    int entrySize = 4;
    // Core headers have 16-bit fields and 3-byte colour entries. Their values are widened into the
    // 40-byte form so that the checks below serve both kinds.
    if (info.headerSize == 12) {
        info.core = true;
        h.biSize = 40;
        h.biWidth = GetU16LE(data + 4);
        h.biHeight = GetI16LE(data + 6);
        h.biPlanes = GetU16LE(data + 8);
        h.biBitCount = GetU16LE(data + 10);
        entrySize = 3;
    } else {
        h = DecodeBitmapInfoHeader(data);
    }
    const int bits = h.biBitCount;
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) Invalid();
    switch (h.biCompression) {
    case BI_RGB: break;
    // Run-length data is decoded bottom row first, so a negative (top-down) height is refused, as
    // is a depth that does not match the compression.
    case BI_RLE8: if (bits != 8 || h.biHeight < 0) Invalid(); break;
    case BI_RLE4: if (bits != 4 || h.biHeight < 0) Invalid(); break;
    case BI_BITFIELDS: if (bits != 16 && bits != 32) Invalid(); break;
    default: Invalid();
    }
    // INT32_MIN has no positive counterpart; it must be refused before AbsHeight negates the
    // value.
    if (h.biWidth < 0 || h.biWidth > TBitmap::MaxSide || h.biHeight == INT32_MIN) Invalid();
    const int height = info.AbsHeight();
    if (height > TBitmap::MaxSide || int64_t(h.biWidth) * height > MaxDibPixels) Invalid();

    // Running offset from the header's start; masks and colour table move it on until it points to
    // the rows.
    uint64_t at = info.headerSize;
    if (h.biCompression == BI_BITFIELDS) {
        info.hasMasks = true;
        // The masks lie at offset 40 in either case. Behind a 40-byte header they are extra data
        // and push the table back by 12 bytes; in longer headers they are part of the header
        // already counted.
        if (info.headerSize == 40) {
            if (size < 52) Invalid();
            info.masksBytes = 12;
            at += 12;
        }
        for (int i = 0; i < 3; ++i) info.masks[size_t(i)] = GetU32LE(data + 40 + 4 * i);
        // Headers of 40 and 52 bytes have no alpha field; reading one there would take in colour
        // table or pixel bytes.
        if (info.headerSize >= 56) info.masks[3] = GetU32LE(data + 52);
        if (!info.masks[0] && !info.masks[1] && !info.masks[2]) Invalid();
    }
    uint64_t stored = h.biClrUsed;
    if (bits <= 8) {
        const uint64_t capacity = uint64_t(1) << bits;
        // A count of 0 stands for a full table: 256 entries at 8 bits. A 4-bit header claiming 20
        // entries is cut to 16, and core headers have no count, so theirs is full as well.
        if (info.core || stored == 0 || stored > capacity) stored = capacity;
        // Above 8 bits colorsUsed stays 0 and no table is loaded, yet the stored entries still
        // count in tableBytes, so the rows are found behind them.
        info.colorsUsed = int(stored);
    } else if (stored > 256) {
        Invalid();
    }
    info.tableBytes = stored * uint64_t(entrySize);
    // Checked before the table is read. It also guarantees bitsOffset <= size, which ReadBmpDib
    // relies on when it subtracts.
    if (at + info.tableBytes > size) Invalid();
    if (bits <= 8) {
        info.table.resize(size_t(stored));
        // The first three bytes of an entry are taken (blue, green, red); the fourth of a 4-byte
        // entry is dropped.
        const uint8_t* p = data + at;
        for (size_t i = 0; i < info.table.size(); ++i, p += entrySize)
            info.table[i] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    }
    info.bitsOffset = at + info.tableBytes;
    return info;
}

void DecodeDibPixels(const TDibHeaderInfo& info, const uint8_t* bits, size_t size, TBitmap& bitmap, bool padShort,
                     int rows) {
    const auto& h = info.header;
    const int width = h.biWidth;
    const int height = rows < 0 ? info.AbsHeight() : rows;
    // Repeated here because a row count given by the caller can exceed the height that
    // ParseDibHeader checked.
    if (int64_t(width) * height > MaxDibPixels) Invalid();
    bool copyRows = false;
    const TPixelFormat format = TargetFormat(info, copyRows);

    bitmap.Clear();
    bitmap.SetPixelFormat(format);
    if (IsPaletteFormat(format)) {
        if (info.table.empty()) bitmap.SetColorTable(std::vector<uint32_t>{0});
        else bitmap.SetColorTable(info.table);
    }
    bitmap.SetSize(width, height);
    if (bitmap.Empty()) return;

    if (h.biCompression == BI_RLE4 || h.biCompression == BI_RLE8) {
        // Delta jumps can leave pixels out; they stay index 0. Runs are as long as 255 pixels per
        // two bytes, so a small file cannot ask for an unbounded image.
        if (int64_t(width) * height > int64_t(size) * 256 + 65536) Invalid();
        std::vector<uint8_t> indices;
        DecodeRle(bits, size, width, height, h.biCompression == BI_RLE4, indices);
        for (int y = 0; y < height; ++y) {
            uint8_t* row = bitmap.ScanLine(height - 1 - y);
            const uint8_t* src = indices.data() + size_t(y) * size_t(width);
            for (int x = 0; x < width; ++x) PutStored(row, x, format, src[x]);
        }
        return;
    }

    const uint64_t rowBytes = uint64_t(DibRowBytes(width, h.biBitCount));
    // Without padShort, short data fails before any row is decoded. With it, the loop below
    // handles the rows that are cut off or absent.
    if (!padShort && rowBytes * uint64_t(height) > size) Invalid();
    const bool topDown = info.TopDown();
    // Bytes of a row that hold pixels, without the padding: 10 pixels at 1 bit need 2 bytes,
    // though the stored row has 4.
    const size_t used = size_t((int64_t(width) * StorageBits(format) + 7) / 8);
    const TChannel r(info.masks[0]), g(info.masks[1]), b(info.masks[2]), a(info.masks[3]);
    for (int i = 0; i < height; ++i) {
        uint8_t* dst = bitmap.ScanLine(topDown ? i : height - 1 - i);
        const uint64_t at = uint64_t(i) * rowBytes;
        if (at + rowBytes > size) {
            // Short data: what is there, then zeros.
            std::memset(dst, 0, size_t(bitmap.RowBytes()));
            // A row that is partly there is kept when it can be copied as bytes; layouts that need
            // conversion leave it zero.
            if (at >= size || !copyRows) continue;
            std::memcpy(dst, bits + at, std::min<size_t>(used, size - size_t(at)));
            continue;
        }
        const uint8_t* src = bits + at;
        if (copyRows) {
            std::memcpy(dst, src, used);
            const int rest = int((int64_t(width) * StorageBits(format)) % 8);
            // Clears the bits behind the last pixel. With 10 pixels at 1 bit, rest is 2 and the
            // mask 0xC0, which keeps the top two bits of the second byte.
            if (rest) dst[used - 1] &= uint8_t(0xFF00 >> rest);
            // Padding is zeroed rather than taken from the file, so equal pictures have equal row
            // bytes.
            std::memset(dst + used, 0, size_t(bitmap.RowBytes()) - used);
        } else if (h.biBitCount == 2) {
            // Four pixels share a byte, the leftmost in the top bits: pixel 5 lies in byte 1,
            // shifted down by 4.
            for (int x = 0; x < width; ++x) PutStored(dst, x, pf4bit, (src[x >> 2] >> (6 - 2 * (x & 3))) & 3);
        } else {
            // Bit fields of another layout.
            for (int x = 0; x < width; ++x) {
                // The masks apply to the whole little-endian value of a pixel, so it is assembled
                // before the channels are picked out.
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

// Alpha is left as stored here; making an all-zero alpha opaque is done in ReadBmpFile alone.
void ReadBmpDib(const uint8_t* data, size_t size, TBitmap& bitmap, bool padShort) {
    const TDibHeaderInfo info = ParseDibHeader(data, size);
    DecodeDibPixels(info, data + info.bitsOffset, size - size_t(info.bitsOffset), bitmap, padShort);
}

void ReadBmpFile(TStream& stream, TBitmap& bitmap) {
    const int64_t start = stream.Position();
    const int64_t available = stream.Remaining();
    if (available < BitmapFileHeaderSize + 12) Invalid();
    // Enough for the largest header, three masks and a full table of 256 entries, so
    // ParseDibHeader can work on one buffer. Small files give less, and the parser checks against
    // what was read.
    const int64_t probe = std::min<int64_t>(available, BitmapFileHeaderSize + 124 + 12 + 256 * 4);
    QByteArray head(qsizetype(probe), '\0');
    stream.ReadBuffer(head.data(), probe);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(head.constData());
    if (p[0] != 'B' || p[1] != 'M') Invalid();
    const uint32_t offBits = GetU32LE(p + 10);
    const TDibHeaderInfo info = ParseDibHeader(p + BitmapFileHeaderSize, size_t(probe - BitmapFileHeaderSize));

    uint64_t bitsAt = BitmapFileHeaderSize + info.bitsOffset;
    // The file's own offset counts only when it lies behind the headers and table; a smaller one,
    // 0 included, would point into them and is ignored.
    if (offBits > bitsAt) bitsAt = offBits;
    if (bitsAt > uint64_t(available)) Invalid();
    const uint64_t left = uint64_t(available) - bitsAt;
    const bool compressed = info.header.biCompression == BI_RLE4 || info.header.biCompression == BI_RLE8;
    const uint64_t computed = info.PlainRowsSize(info.AbsHeight());
    uint64_t declared = info.header.biSizeImage;
    uint64_t toRead;
    if (compressed) {
        // The length of run-length data cannot be computed from the header. A declared size is
        // used if it is non-zero and fits; otherwise all that is left is read.
        toRead = declared && declared <= left ? declared : left;
    } else {
        if (computed > left) Invalid();
        // Surplus bytes after the rows are passed over up to the declared image size.
        toRead = computed;
        // With 1000 bytes of rows, 1002 declared and enough data left, 1002 are read. The decoder
        // ignores the last two, but the stream ends up behind them.
        if (declared > computed) toRead = std::min(declared, left);
    }
    // Offsets count from where the bitmap began, so it may sit inside a larger stream; the probe
    // above has already moved the position.
    stream.SetPosition(start + int64_t(bitsAt));
    const QByteArray bits = stream.ReadBytes(int64_t(toRead));
    DecodeDibPixels(info, reinterpret_cast<const uint8_t*>(bits.constData()), size_t(bits.size()), bitmap);
    MakeOpaqueIfNoAlphaLocal(bitmap);
}

void WriteBmpFile(TStream& stream, const TBitmap& bitmap) {
    if (bitmap.PixelFormat() != pf32bit) {
        WriteBitmapFile(stream, bitmap);
        return;
    }
    const uint32_t w = uint32_t(bitmap.Width()), h = uint32_t(bitmap.Height());
    // Fields not set below stay 0, among them the compression (uncompressed) and the colour count.
    uint8_t head[54] = {'B', 'M'};
    // File size including the header: a 2 x 2 picture gives 16 + 54 = 70.
    PutU32LE(head + 2, w * h * 4 + 54);
    PutU32LE(head + 10, 54);
    PutU32LE(head + 14, 40);
    PutU32LE(head + 18, w);
    // A positive height declares bottom-up rows, so the block written from Bits() has to be in
    // that order.
    PutU32LE(head + 22, h);
    PutU16LE(head + 26, 1);
    PutU16LE(head + 28, 32);
    PutU32LE(head + 34, w * h * 4);
    stream.WriteBuffer(head, 54);
    if (bitmap.BitsSize()) stream.WriteBuffer(bitmap.Bits(), int64_t(bitmap.BitsSize()));
}

// ---- TBitmapFix32 ----

TBitmapFix32::TBitmapFix32() : bitmap_(std::make_unique<TBitmap>()) {}
TBitmapFix32::~TBitmapFix32() = default;

void TBitmapFix32::LoadFromStream(TStream& stream) { ReadBmpFile(stream, *bitmap_); }
void TBitmapFix32::SaveToStream(TStream& stream) { WriteBmpFile(stream, *bitmap_); }

void TBitmapFix32::Assign(const TGraphic& source) {
    if (auto* other = dynamic_cast<const TBitmapFix32*>(&source)) {
        // Assigning a picture to itself is skipped; other kinds of source are left to the base
        // class.
        if (other != this) bitmap_->Assign(*other->bitmap_);
        return;
    }
    TGraphic::Assign(source);
}

// ---- THiResIcon ----

THiResIcon::THiResIcon() = default;
// Goes through SetImage so that the size is marked stale and read from the image on first use.
THiResIcon::THiResIcon(std::unique_ptr<TBitmap> image) { SetImage(std::move(image)); }
THiResIcon::~THiResIcon() = default;

// Takes ownership of the image and frees the one held before. The size is not read here but at the
// next Width, Height or Draw.
void THiResIcon::SetImage(std::unique_ptr<TBitmap> image) {
    image_ = std::move(image);
    Changed();
}

// Refreshes the cached size once per SetImage. It is const so that the getters can call it, which
// is why the cached fields are mutable. A default-made icon is not stale and reports 32 x 32.
void THiResIcon::UpdateSize() const {
    if (!stale_) return;
    stale_ = false;
    if (!image_) return;
    width_ = image_->Width();
    height_ = image_->Height();
}

int THiResIcon::Width() const {
    UpdateSize();
    return width_;
}

int THiResIcon::Height() const {
    UpdateSize();
    return height_;
}

void THiResIcon::SetWidth(int) { throw EInvalidGraphic(QStringLiteral("Cannot change the size of an icon")); }
void THiResIcon::SetHeight(int) { throw EInvalidGraphic(QStringLiteral("Cannot change the size of an icon")); }
void THiResIcon::LoadFromStream(TStream&) { throw EInvalidOperation(QStringLiteral("Icon pictures are not read alone")); }
void THiResIcon::SaveToStream(TStream&) { throw EInvalidOperation(QStringLiteral("Icon pictures are not written alone")); }

void THiResIcon::Draw(TCanvas& canvas, const TRect& rect) const {
    UpdateSize();
    if (!image_ || image_->Empty()) return;
    TBitmap& target = canvas.Bitmap();
    // Nothing is scaled: rect gives the top-left corner, and its right and bottom edges play no
    // part.
    const int w = std::min(width_, image_->Width()), h = std::min(height_, image_->Height());
    const bool alpha = image_->PixelFormat() == pf32bit;
    for (int y = 0; y < h; ++y) {
        const int ty = rect.Top + y;
        // Clipping is done pixel by pixel, so the icon may hang over any edge of the canvas.
        if (ty < 0 || ty >= target.Height()) continue;
        for (int x = 0; x < w; ++x) {
            const int tx = rect.Left + x;
            if (tx < 0 || tx >= target.Width()) continue;
            // ReadColor yields red in the low byte, while 32-bit pixels have blue there, hence the
            // swap. Images without alpha count as fully opaque.
            const uint32_t src = alpha ? GetPixel32(*image_, x, y) : (SwapRB(ReadColor(*image_, x, y)) | 0xFF000000u);
            if (target.PixelFormat() == pf32bit) {
                SetPixel32(target, tx, ty, BlendPixelOver(src, GetPixel32(target, tx, ty)));
            } else {
                // A target without alpha is blended as an opaque background; the alpha is masked
                // off again before the colour is written back.
                const uint32_t under = SwapRB(ReadColor(target, tx, ty)) | 0xFF000000u;
                WriteColor(target, tx, ty, SwapRB(BlendPixelOver(src, under) & 0xFFFFFF));
            }
        }
    }
}

namespace {
// The static object below registers the format during program start-up and removes it at exit, so
// no explicit call is needed. The factory makes a new, empty picture on each call.
struct BmpRegistration {
    BmpRegistration() {
        TPicture::RegisterFileFormat(QStringLiteral("BMP"), QStringLiteral("Bitmap"),
                                     [] { return std::make_unique<TBitmapFix32>(); });
    }
    ~BmpRegistration() { TPicture::UnregisterFileFormat(QStringLiteral("BMP")); }
} bmpRegistration;
} // namespace

} // namespace glint
