// Reading Photoshop documents. Every size is checked against the bytes that remain and the
// picture cap before anything is allocated from it.
#include "iconformats/psdimage.h"
#include "foundation/filemappingstream.h"
#include "iconformats/pngimage.h"
#include "platform/arith.h"
#include "platform/endian.h"
#include <algorithm>
#include <cmath>
#include <cstring>

#include <zlib.h>

namespace glint {

namespace {

// The values are the mode numbers stored in the file. ReadComposite tests the first five with mode
// <= mdCMYK, so 0 to 4 must stay without gaps.
enum : uint16_t { mdBitmap = 0, mdGrey = 1, mdIndexed = 2, mdRGB = 3, mdCMYK = 4, mdDuotone = 8, mdLab = 9 };

// Two exception types keep the causes apart: EPSDError for content that is not as expected,
// EReadError for a stream that is too short.
[[noreturn]] void InvalidFormat() { throw EPSDError(QStringLiteral("Invalid stream format")); }
[[noreturn]] void ReadError() { throw EReadError(QStringLiteral("Stream read error")); }

// Called before sizes from the file are used for allocating or reading. The test for a negative n
// also catches a length whose arithmetic went below zero.
void Need(TStream& stream, int64_t n) {
    if (n < 0 || n > stream.Remaining()) ReadError();
}

// Checks first, so a length that points past the end throws here instead of moving the position
// there.
void Skip(TStream& stream, int64_t n) {
    Need(stream, n);
    stream.Seek(n, TSeekOrigin::soCurrent);
}

// Windows' MulDiv for non-negative operands: the quotient rounded half up.
inline int MulDiv(int a, int b, int c) { return int((int64_t(a) * b + c / 2) / c); }
// The clamp comes before the cast, which would otherwise wrap: 260 becomes 255, not 4.
inline uint8_t Clamp255(int v) { return uint8_t(std::clamp(v, 0, 255)); }

// The first byte of each big-endian 16-bit sample is its high byte.
void TakeHighBytes(const uint8_t* src, uint8_t* dst, int64_t samples) {
    // Works in place as well, with src equal to dst: sample i is read at 2 * i and written at i,
    // so no unread sample is overwritten.
    for (int64_t i = 0; i < samples; ++i) dst[i] = src[2 * i];
}

// Sum of count row byte counts of a PackBits table starting at first.
int64_t SumCounts(const std::vector<uint16_t>& counts, size_t first, size_t count) {
    int64_t sum = 0;
    // The second condition stops at the table's end, so a range that reaches past it adds only the
    // entries that exist.
    for (size_t i = first; i < first + count && i < counts.size(); ++i) sum += counts[i];
    return sum;
}

// The table must fit in the remaining bytes before the vector is allocated, so a huge count throws
// instead of taking memory.
std::vector<uint16_t> ReadCounts(TStream& stream, int64_t count) {
    Need(stream, count * 2);
    const QByteArray table = stream.ReadBytes(count * 2);
    std::vector<uint16_t> counts(static_cast<size_t>(count));
    const auto* p = reinterpret_cast<const uint8_t*>(table.constData());
    for (int64_t i = 0; i < count; ++i) counts[size_t(i)] = GetU16BE(p + 2 * i);
    return counts;
}

// Deflated channel rows (compression 2), or rows stored as differences from the sample to their
// left (3), into w samples per row at one byte each (the high byte of 16-bit samples). False
// when the data does not inflate to exactly height rows of rowBytes.
bool InflateChannel(const QByteArray& packed, int64_t rowBytes, int64_t height, int depth, bool predicted, int bps,
                    uint8_t* out, int64_t w) {
    // zlib is not started for other depths or empty data, and the caller gets false as for damaged
    // data.
    if ((depth != 8 && depth != 16) || packed.isEmpty()) return false;
    std::vector<uint8_t> rows(size_t(rowBytes * height));
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return false;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
    zs.avail_in = uInt(packed.size());
    // Rows are at most a picture's worth of bytes: they fit one call's counter.
    zs.next_out = rows.data();
    zs.avail_out = uInt(rows.size());
    // Z_FINISH asks for the whole result in one call, which the output buffer is sized for.
    const int result = inflate(&zs, Z_FINISH);
    // A completely filled buffer is required with each of these results. Z_BUF_ERROR is among them
    // because zlib also reports it when the output room runs out before it has seen the stream's
    // end.
    const bool whole = zs.avail_out == 0 && (result == Z_STREAM_END || result == Z_BUF_ERROR || result == Z_OK);
    // Comes before the test of whole, so that zlib's state is released on failure too.
    inflateEnd(&zs);
    if (!whole) return false;
    for (int64_t y = 0; y < height; ++y) {
        uint8_t* row = rows.data() + y * rowBytes;
        if (predicted && depth == 8) {
            // A running sum modulo 256 that starts again in each row: stored 10, 5, 250 becomes
            // 10, 15, 9. It must go left to right, because each byte needs its already restored
            // neighbour.
            for (int64_t x = 1; x < rowBytes; ++x) row[x] = uint8_t(row[x] + row[x - 1]);
        } else if (predicted) {
            for (int64_t x = 1; x < rowBytes / 2; ++x) {
                // Adds whole 16-bit samples, so that a carry from the low byte reaches the high
                // one: 0x00FF plus a difference of 0x0001 gives 0x0100. The sum is written back
                // big-endian because the next step reads it again.
                const uint16_t v = uint16_t(GetU16BE(row + 2 * x) + GetU16BE(row + 2 * x - 2));
                row[2 * x] = uint8_t(v >> 8);
                row[2 * x + 1] = uint8_t(v);
            }
        }
        if (bps == 2)
            TakeHighBytes(row, out + y * w, w);
        else
            std::memcpy(out + y * w, row, size_t(w));
    }
    return true;
}

// Every mode other than bitmap takes 8 or 16 bits, unknown modes included; ReadComposite rules
// those out separately.
bool DepthFits(uint16_t mode, uint16_t depth) {
    return mode == mdBitmap ? depth == 1 : depth == 8 || depth == 16;
}

// The smallest channel count a mode can be drawn from. The result 1 also sends ReadComposite down
// its single-channel path, so a new mode with more channels needs its own case.
int ChannelsNeeded(uint16_t mode) {
    switch (mode) {
    case mdRGB: case mdLab: return 3;
    case mdCMYK: return 4;
    default: return 1;
    }
}

// Goes from Lab through X, Y, Z to red, green and blue, and stores blue first as the bitmap's
// pixels expect. White is a check: bytes 255, 128, 128 give L = 100, a = b = 0 and X = Y = Z = 1,
// so red is 0.999 * 255 = 254.7, rounded to 255, and the others are 255 too.
void LabToBgr(uint8_t lByte, uint8_t aByte, uint8_t bByte, uint8_t* bgr) {
    const double L = lByte / 2.55;
    // Moves the byte's middle to zero: 128 becomes 0, 0 becomes -128 and 255 becomes 127.
    const double a = int8_t(uint8_t(aByte - 128));
    const double b = int8_t(uint8_t(bByte - 128));
    const double fy = (L + 16) / 116;
    double X, Y, Z;
    // Dark colours use a straight line instead of the cube. The two meet at this limit: 7.9996 /
    // 903.3 and (23.9996 / 116) cubed are both about 0.008856, so no step shows.
    if (L < 7.9996) {
        Y = L / 903.3;
        X = Y + a / 3893.5;
        Z = Y - b / 1557.4;
    } else {
        X = std::pow(fy + a / 500, 3);
        Y = fy * fy * fy;
        Z = std::pow(fy - b / 200, 3);
    }
    const double r = 2.998 * X - 1.458 * Y - 0.541 * Z;
    const double g = -0.952 * X + 1.893 * Y + 0.059 * Z;
    const double bl = 0.099 * X - 0.198 * Y + 1.099 * Z;
    bgr[0] = Clamp255(Round(bl * 255));
    bgr[1] = Clamp255(Round(g * 255));
    bgr[2] = Clamp255(Round(r * 255));
}

} // namespace

// Expands PackBits and returns the number of bytes decoded, stopping at whichever of source and
// dest ends first. A control byte of 0 to 127 copies the next h + 1 bytes, -1 to -127 repeats the
// next byte 1 - h times, and -128 does nothing. For example, 02 10 20 30 FE 07 gives 10 20 30 07
// 07 07 and returns 6. Bytes of dest past the returned count, but within destSize, may have been
// written as well.
int64_t TPackbitsRLE::Decode(const uint8_t* source, int64_t count, uint8_t* dest, int64_t destSize) const {
    if (count <= 0 || destSize <= 0) return 0;
    const uint8_t* s = source;
    const uint8_t* const end = source + count;
    uint8_t* d = dest;
    uint8_t* const dend = dest + destSize;
    while (s < end && d < dend) {
        // The cast to a signed byte is what separates the cases: 0xFE becomes -2, a run of three.
        const int h = int8_t(*s++);
        const size_t avail = size_t(end - s), room = size_t(dend - d);
        if (h >= 0) {
            const size_t n = size_t(h) + 1;
            // Short runs, the common case, copy a fixed 16 bytes when both sides have them;
            // the bytes past the run are overwritten by what follows.
            if (n <= 16 && avail >= 16 && room >= 16) {
                std::memcpy(d, s, 16);
                d += n;
                s += n;
            } else {
                // A copy cut short by the source or by dest takes what is there; the loop
                // condition then ends the decoding.
                const size_t m = std::min({n, avail, room});
                std::memcpy(d, s, m);
                d += m;
                s += std::min(n, avail);
            }
        } else if (h != -128) {
            // A run whose value byte is missing ends the decoding; reading it would go past the
            // source.
            if (avail == 0) break;
            const size_t n = size_t(1 - h);
            const uint8_t v = *s++;
            if (n <= 16 && room >= 16)
                std::memset(d, v, 16);
            else
                std::memset(d, v, std::min(n, room));
            // Advances by the run's true length, not by the 16 bytes the fast fill may have
            // written.
            d += std::min(n, room);
        }
    }
    return d - dest;
}

// Drops the channel lists, their pixels and the extra data. Bounds, blend key, opacity, clipping
// and flags keep their values.
void TPSDLayer::Clear() {
    ChannelCount = 0;
    ChannelIds.Clear();
    ChannelLengths.Clear();
    ChannelImages.clear();
    ExtraData.Clear();
}

TPSDImage::TPSDImage() = default;
TPSDImage::~TPSDImage() = default;

// Only the header's two sides are set here, so depth and mode may still describe a document loaded
// earlier.
void TPSDImage::Assign(const TBitmap& source) {
    Header.Rows = uint32_t(source.Height());
    Header.Columns = uint32_t(source.Width());
    TBitmapGraphic::Assign(source);
}

// A false result from ReadHeld hands the file to the base class. The explicit TGraphic:: matters:
// an unqualified call would enter this method again.
void TPSDImage::LoadFromFile(const QString& fileName) {
    if (!TFileMappingStream::TReadOnce::ReadHeld(fileName, [this](TStream& stream) { LoadFromStream(stream); }))
        TGraphic::LoadFromFile(fileName);
}

// Reads the sections in file order: header, colour data, resources, layers, composite. Each step
// must leave the stream at the start of the next one. Header and Layers change as reading goes on,
// while bitmap_ is replaced only in ReadComposite, so an exception before that leaves the former
// bitmap in place beside the new header.
void TPSDImage::LoadFromStream(TStream& stream) {
    Layers.clear();
    uint8_t h[26];
    stream.ReadBuffer(h, sizeof h);
    if (std::memcmp(h, "8BPS", 4) != 0) InvalidFormat();
    std::memcpy(Header.Signature.data(), h, 4);
    Header.Version = GetU16BE(h + 4);
    std::memcpy(Header.Reserved.data(), h + 6, 6);
    Header.Channels = GetU16BE(h + 12);
    Header.Rows = GetU32BE(h + 14);
    Header.Columns = GetU32BE(h + 18);
    Header.Depth = GetU16BE(h + 22);
    Header.Mode = GetU16BE(h + 24);
    // The sides are tested before the product, which keeps the product within 64 bits and makes
    // the later casts to int valid.
    if (Header.Rows > uint32_t(TBitmap::MaxSide) || Header.Columns > uint32_t(TBitmap::MaxSide) ||
        int64_t(Header.Rows) * Header.Columns > MaxPngPixels)
        throw EPSDError(QStringLiteral("Image is too large"));

    const uint16_t mode = Header.Mode;
    // The present bitmap's format is the fallback for a mode the switch does not know.
    TPixelFormat format = bitmap_->PixelFormat();
    switch (mode) {
    case mdBitmap: format = pf1bit; break;
    case mdGrey: case mdIndexed: case mdDuotone: format = pf8bit; break;
    case mdRGB: format = Header.Channels >= 4 ? pf32bit : pf24bit; break;
    case mdCMYK: case mdLab: format = pf24bit; break;
    default: break;
    }

    const uint32_t colorDataLength = stream.ReadU32BE();
    Need(stream, colorDataLength);
    if (mode == mdIndexed) {
        PaletteRed.fill(0);
        PaletteGreen.fill(0);
        PaletteBlue.fill(0);
        uint8_t table[768] = {};
        // The table holds 256 reds, then 256 greens, then 256 blues. A shorter one leaves the rest
        // zero, and the bytes of a longer one are skipped so that the next section is found.
        const int64_t n = std::min<int64_t>(colorDataLength, 768);
        stream.ReadBuffer(table, n);
        Skip(stream, colorDataLength - n);
        std::memcpy(PaletteRed.data(), table, 256);
        std::memcpy(PaletteGreen.data(), table + 256, 256);
        std::memcpy(PaletteBlue.data(), table + 512, 256);
    } else {
        Skip(stream, colorDataLength);
    }

    std::vector<TColor> colors;
    if (mode == mdBitmap || mode == mdGrey || mode == mdIndexed || mode == mdDuotone) {
        const int entries = Header.Depth == 1 ? 2 : Header.Depth == 4 ? 16 : 256;
        colors.resize(static_cast<size_t>(entries));
        for (int i = 0; i < entries; ++i) {
            // In one-bit pictures a 0 bit is white and a 1 bit black. Otherwise an index picks its
            // palette entry, with red in the lowest byte (red 16, green 32, blue 48 make
            // 0x302010), or a grey: entry 128 is 0x808080.
            if (entries == 2)
                colors[size_t(i)] = i == 0 ? 0xFFFFFF : 0;
            else if (mode == mdIndexed)
                colors[size_t(i)] = TColor(PaletteRed[size_t(i)]) | TColor(PaletteGreen[size_t(i)]) << 8 |
                                    TColor(PaletteBlue[size_t(i)]) << 16;
            else
                colors[size_t(i)] = TColor(i) * 0x010101;
        }
    }

    Skip(stream, stream.ReadU32BE());  // image resources
    ReadLayers(stream);
    ReadComposite(stream, format, colors);
}

// The composite is sized only once the file is known to hold its image data: the header alone
// may ask for half a gigabyte.
void TPSDImage::ReadComposite(TStream& stream, TPixelFormat format, const std::vector<TColor>& colors) {
    const bool packed = stream.ReadU16BE() == 1;
    {
        // Rounds up to whole bytes: 10 columns at one bit make (10 + 7) / 8 = 2. The clamp keeps
        // an odd depth in the header from distorting the estimate.
        const int64_t rowBytes = (int64_t(Header.Columns) * std::clamp<int>(Header.Depth, 1, 16) + 7) / 8;
        const int64_t rowsAll = std::max<int64_t>(Header.Channels, 1) * Header.Rows;
        // A PackBits row takes its count and at least two bytes per 128 bytes it decodes to.
        const int64_t least = packed ? rowsAll * (2 + 2 * ((rowBytes + 127) / 128)) : rowsAll * rowBytes;
        // The packed minimum for a row of 300 bytes is 2 for its count plus 2 * 3 for its runs, 8
        // in all. This is only a lower bound, so the exact sums are checked again below.
        if (rowBytes > 0) Need(stream, least);
        auto image = std::make_unique<TBitmap>(int(Header.Columns), int(Header.Rows), format);
        if (!colors.empty()) image->SetPaletteColors(colors);
        // The former bitmap goes only now, once the new one has been built with its palette.
        bitmap_.swap(image);
    }
    const uint16_t mode = Header.Mode;
    // A combination that cannot be drawn is not an error: the method returns with a new bitmap of
    // the right size and leaves the image data unread.
    const bool supported = (mode <= mdCMYK || mode == mdDuotone || mode == mdLab) &&
                           DepthFits(mode, Header.Depth) && Header.Channels >= ChannelsNeeded(mode);
    const int cols = int(Header.Columns), rows = int(Header.Rows);
    if (!supported || bitmap_->Empty()) return;
    const int bps = Header.Depth == 16 ? 2 : 1;
    std::vector<uint16_t> counts;
    // The table for all channels stands before the data: first every row of channel 0, then every
    // row of channel 1, and so on.
    if (packed) counts = ReadCounts(stream, int64_t(Header.Channels) * rows);
    const TPackbitsRLE rle;

    if (ChannelsNeeded(mode) == 1) {
        const int64_t rowBytes = mode == mdBitmap ? (int64_t(cols) + 7) / 8 : int64_t(cols) * bps;
        std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
        QByteArray data;
        int64_t offset = 0;
        if (packed) {
            // Sums the first channel's rows only; the data of further channels stays unread.
            const int64_t sum = SumCounts(counts, 0, size_t(rows));
            Need(stream, sum);
            data = stream.ReadBytes(sum);
        }
        for (int y = 0; y < rows; ++y) {
            if (packed) {
                std::fill(row.begin(), row.end(), 0);
                const int64_t n = counts[size_t(y)];
                rle.Decode(reinterpret_cast<const uint8_t*>(data.constData()) + offset, n, row.data(), rowBytes);
                // Moves on by the recorded count, not by what Decode used, so a damaged row does
                // not shift the ones after it.
                offset += n;
            } else {
                stream.ReadBuffer(row.data(), rowBytes);
            }
            uint8_t* dst = bitmap_->ScanLine(y);
            if (bps == 2)
                TakeHighBytes(row.data(), dst, cols);
            else
                std::memcpy(dst, row.data(), size_t(rowBytes));
        }
        return;
    }

    // An RGB document with more than four channels still gives four planes; the others are not
    // drawn.
    const int planes = mode == mdRGB ? (Header.Channels >= 4 ? 4 : 3) : ChannelsNeeded(mode);
    const int64_t planeBytes = int64_t(cols) * rows * bps;
    if (mode == mdRGB) {
        // Each plane goes straight into its byte of the pixels, a row at a time.
        QByteArray data;
        const uint8_t* src = nullptr;
        if (packed) {
            const int64_t sum = SumCounts(counts, 0, counts.size());
            Need(stream, sum);
            data = stream.ReadBytes(sum);
            src = reinterpret_cast<const uint8_t*>(data.constData());
        } else {
            Need(stream, planeBytes * planes);
        }
        const int step = planes == 4 ? 4 : 3;
        // The planes come as red, green, blue and a fourth, while a pixel in memory starts with
        // blue. So plane 0 goes to byte 2, plane 1 to byte 1, plane 2 to byte 0 and plane 3 to
        // byte 3.
        static constexpr int offsets[] = {2, 1, 0, 3};
        std::vector<uint8_t> row(static_cast<size_t>(int64_t(cols) * bps));
        for (int c = 0; c < planes; ++c)
            for (int y = 0; y < rows; ++y) {
                if (packed) {
                    const int64_t n = counts[size_t(c) * rows + y];
                    const int64_t got = rle.Decode(src, n, row.data(), int64_t(row.size()));
                    // The row buffer is reused and Decode may write past the count it returns, so
                    // the tail of a short row is cleared after decoding.
                    std::fill(row.begin() + got, row.end(), 0);
                    src += n;
                } else {
                    stream.ReadBuffer(row.data(), int64_t(row.size()));
                }
                uint8_t* dst = bitmap_->ScanLine(y) + offsets[c];
                // Stepping by bps takes the high byte of 16-bit samples: x = 3 reads row[6].
                for (int x = 0; x < cols; ++x) dst[x * step] = row[size_t(x) * bps];
            }
        return;
    }
    // CMYK and Lab need all their planes at once to compute a pixel, so these are gathered in one
    // buffer first.
    std::vector<uint8_t> buffer;
    if (packed) {
        const int64_t sum = SumCounts(counts, 0, counts.size());
        Need(stream, sum);
        const QByteArray data = stream.ReadBytes(sum);
        buffer.assign(size_t(planeBytes * planes), 0);
        // Decodes all rows in a single call, using the counts only for the total length. Channels
        // past the needed planes are cut off by the size of the buffer.
        rle.Decode(reinterpret_cast<const uint8_t*>(data.constData()), sum, buffer.data(),
                   int64_t(buffer.size()));
    } else {
        Need(stream, planeBytes * planes);
        buffer.resize(size_t(planeBytes * planes));
        stream.ReadBuffer(buffer.data(), int64_t(buffer.size()));
    }
    if (bps == 2 && mode == mdCMYK) {
        // The 16-bit formula on whole samples; the result replaces the first three planes.
        const int64_t n = int64_t(cols) * rows;
        const uint8_t* k16 = buffer.data() + 3 * planeBytes;
        for (int i = 0; i < 3; ++i) {
            const uint8_t* c16 = buffer.data() + i * planeBytes;
            // The results are n bytes apart and the sources 2 * n, so writing in place touches
            // only samples already used: plane 1 is read from 2n on and written from n on. The
            // black plane, from 6n on, is not written to.
            uint8_t* out = buffer.data() + i * n;
            for (int64_t p = 0; p < n; ++p) {
                // The file stores the inverse of the ink, so 65535 means none. With no ink c and k
                // are 0 and the result is 255; with full c it is 0. The 64-bit type is needed
                // because c * k can reach 4294836225.
                const int64_t c = 65535 - GetU16BE(c16 + 2 * p), k = 65535 - GetU16BE(k16 + 2 * p);
                out[p] = Clamp255(int(255 - ((c + k - c * k / 65535) >> 8)));
            }
        }
    } else if (bps == 2) {
        // Only Lab arrives here; source and target may be the same buffer, as TakeHighBytes never
        // writes ahead of its reading.
        TakeHighBytes(buffer.data(), buffer.data(), planeBytes * planes / 2);
    }
    // From here on every plane holds one byte per sample.
    const int64_t plane = int64_t(cols) * rows;
    const uint8_t* p0 = buffer.data();
    const uint8_t* p1 = p0 + plane;
    const uint8_t* p2 = p1 + plane;
    // After the 16-bit CMYK step this no longer points at black samples, which is why that mode
    // has its own branch below that uses p0 to p2 alone.
    const uint8_t* p3 = planes > 3 ? p2 + plane : nullptr;
    for (int y = 0; y < rows; ++y) {
        uint8_t* dst = bitmap_->ScanLine(y);
        const int64_t o = int64_t(y) * cols;
        if (mode == mdRGB) {
            const int step = planes == 4 ? 4 : 3;
            for (int x = 0; x < cols; ++x, dst += step) {
                dst[0] = p2[o + x];
                dst[1] = p1[o + x];
                dst[2] = p0[o + x];
                if (step == 4) dst[3] = p3[o + x];
            }
        } else if (mode == mdCMYK && bps == 2) {
            for (int x = 0; x < cols; ++x, dst += 3) {
                dst[0] = p2[o + x];
                dst[1] = p1[o + x];
                dst[2] = p0[o + x];
            }
        } else if (mode == mdCMYK) {
            for (int x = 0; x < cols; ++x, dst += 3) {
                // The 8-bit samples are inverted as well. With samples 155 and 205, c = 100 and k
                // = 50: MulDiv gives 20, and 20 - 100 - 50 + 255 = 125, which is 155 * 205 / 255
                // rounded.
                const int k = 255 - p3[o + x];
                for (int i = 0; i < 3; ++i) {
                    const int c = 255 - (i == 0 ? p0 : i == 1 ? p1 : p2)[o + x];
                    dst[2 - i] = Clamp255(MulDiv(c, k, 255) - c - k + 255);
                }
            }
        } else {
            for (int x = 0; x < cols; ++x, dst += 3) LabToBgr(p0[o + x], p1[o + x], p2[o + x], dst);
        }
    }
}

// Reads all layer records first and then, in a second pass, the channel pixels, because the file
// stores them in that order. The pixels are kept as one byte per sample, and the stream is left at
// the end of the section for ReadComposite.
void TPSDImage::ReadLayers(TStream& stream) {
    const uint32_t sectionLength = stream.ReadU32BE();
    if (sectionLength == 0) return;
    Need(stream, sectionLength);
    const int64_t sectionEnd = stream.Position() + sectionLength;
    // PackBits data never expands more than 64-fold, so more is a crafted file. Deflated channels
    // are bounded by their own bytes instead: deflate reaches about 1032-fold, and a uniform
    // plane of a real layer comes close to that, which a budget shared with the others would
    // spend before the last channels (often the transparency) are read.
    int64_t budget = int64_t(sectionLength) * 128;
    constexpr int64_t kDeflateRatio = 1032;
    if (stream.ReadU32BE() != 0) {
        // The count may be stored as a negative number; only its size matters here. Widening to
        // int first makes -32768 a valid argument for abs.
        const int count = std::abs(int(stream.ReadI16BE()));
        for (int i = 0; i < count && stream.Position() < sectionEnd; ++i) {
            auto layer = std::make_unique<TPSDLayer>();
            uint8_t r[18];
            stream.ReadBuffer(r, sizeof r);
            layer->Top = GetI32BE(r);
            layer->Left = GetI32BE(r + 4);
            layer->Bottom = GetI32BE(r + 8);
            layer->Right = GetI32BE(r + 12);
            layer->ChannelCount = GetI16BE(r + 16);
            if (layer->ChannelCount < 0) InvalidFormat();
            // Each entry takes 6 bytes, 2 for the id and 4 for the length, so the whole list is
            // checked before any of it is read.
            Need(stream, int64_t(layer->ChannelCount) * 6);
            for (int c = 0; c < layer->ChannelCount; ++c) {
                layer->ChannelIds.Add(stream.ReadI16BE());
                // Lengths of 2^31 and more turn negative in this list; the casts back to uint32_t
                // below restore them.
                layer->ChannelLengths.Add(int32_t(stream.ReadU32BE()));
            }
            uint8_t b[16];
            stream.ReadBuffer(b, sizeof b);
            if (std::memcmp(b, "8BIM", 4) != 0) InvalidFormat();
            std::memcpy(layer->BlendModeKey.data(), b + 4, 4);
            layer->Opacity = b[8];
            layer->Clipping = b[9];
            layer->Flags = b[10];
            const uint32_t extra = GetU32BE(b + 12);
            Need(stream, extra);
            layer->ExtraData.WriteBytes(stream.ReadBytes(extra));
            Layers.push_back(std::move(layer));
        }
        // Layers of other depths keep their records, but their channels are stepped over without
        // pixels.
        const bool keepable = Header.Depth == 8 || Header.Depth == 16;
        const int bps = Header.Depth == 16 ? 2 : 1;
        const TPackbitsRLE rle;
        for (auto& layer : Layers) {
            const int64_t w = layer->Width(), h = layer->Height();
            for (int c = 0; c < layer->ChannelCount; ++c) {
                const int64_t start = stream.Position();
                auto image = std::make_unique<TMemoryStream>();
                // A layer without area has no compression word read; the recorded length alone
                // moves the stream past the channel.
                if (w != 0 && h != 0) {
                    const uint16_t compression = stream.ReadU16BE();
                    const bool packed = compression == 1;
                    const int64_t rowBytes = (w * Header.Depth + 7) / 8;
                    const uint32_t recorded = uint32_t(layer->ChannelLengths.GetItem(c));
                    const bool deflated = compression == 2 || compression == 3;
                    // Deflated rows fill the recorded length after the compression word.
                    const int64_t packedBytes = std::max<int64_t>(int64_t(recorded) - 2, 0);
                    // Sides come from 32-bit bounds: their product may not fit, so divide.
                    bool keep = keepable && h <= MaxPngPixels && w <= MaxPngPixels / h;
                    // Since keep is tested first, rowBytes * h is computed only for sizes within
                    // the pixel limit. A channel of 1000 packed bytes may thus claim at most
                    // 1032000 bytes of rows.
                    if (deflated)
                        keep = keep && rowBytes * h <= std::min(packedBytes, stream.Remaining()) * kDeflateRatio;
                    else
                        keep = keep && w * h <= budget;
                    if (keep) {
                        // One budget serves all channels of all layers, so many small claims
                        // cannot add up to more than the section allows.
                        if (!deflated) budget -= w * h;
                        image->SetSize(w * h);
                    }
                    // Used only where keep is true; otherwise the stream has no room for pixels.
                    auto* out = reinterpret_cast<uint8_t*>(image->Memory());
                    if (deflated) {
                        // A channel that does not inflate to its rows exactly is left without pixels.
                        if (!keep) {
                            Skip(stream, packedBytes);
                        } else {
                            // A length past the stream's end stops the whole load with an
                            // exception, whereas data that fails to inflate costs only this
                            // channel.
                            Need(stream, packedBytes);
                            if (!InflateChannel(stream.ReadBytes(packedBytes), rowBytes, h, Header.Depth,
                                                compression == 3, bps, out, w))
                                image->SetSize(0);
                        }
                    } else if (packed) {
                        const std::vector<uint16_t> counts = ReadCounts(stream, h);
                        const int64_t sum = SumCounts(counts, 0, counts.size());
                        Need(stream, sum);
                        if (keep) {
                            const QByteArray data = stream.ReadBytes(sum);
                            const auto* src = reinterpret_cast<const uint8_t*>(data.constData());
                            std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
                            for (int64_t y = 0; y < h; ++y) {
                                std::fill(row.begin(), row.end(), 0);
                                rle.Decode(src, counts[size_t(y)], row.data(), rowBytes);
                                // src advances by the table's count, so each row starts in its
                                // proper place whatever the row before decoded to.
                                src += counts[size_t(y)];
                                if (bps == 2)
                                    TakeHighBytes(row.data(), out + y * w, w);
                                else
                                    std::memcpy(out + y * w, row.data(), size_t(w));
                            }
                        } else {
                            Skip(stream, sum);
                        }
                    } else {
                        // Dividing avoids a product that may not fit. With 1000 bytes left and 300
                        // rows the quotient is 3, so rows of 4 bytes, 1200 in all, are refused.
                        if (rowBytes > stream.Remaining() / h) ReadError();
                        if (keep && bps == 1) {
                            // At 8 bits a row is exactly w bytes with no padding, so all rows can
                            // be read at once.
                            stream.ReadBuffer(out, w * h);
                        } else if (keep) {
                            std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
                            for (int64_t y = 0; y < h; ++y) {
                                stream.ReadBuffer(row.data(), rowBytes);
                                TakeHighBytes(row.data(), out + y * w, w);
                            }
                        } else {
                            Skip(stream, rowBytes * h);
                        }
                    }
                }
                const uint32_t length = uint32_t(layer->ChannelLengths.GetItem(c));
                // The recorded length decides where the next channel starts, whatever was read
                // above. A length of zero leaves the stream where reading ended.
                if (length != 0) stream.SetPosition(start + length);
                // Added even when empty, so that an index into ChannelImages matches the same
                // index in ChannelIds.
                layer->ChannelImages.push_back(std::move(image));
            }
        }
    }
    // Passes over whatever else the section holds; the composite's compression word is expected
    // right here.
    stream.SetPosition(sectionEnd);
}

} // namespace glint
