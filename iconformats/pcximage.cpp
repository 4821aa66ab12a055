// Reading PCX pictures. Rows are expanded one line at a time, so memory follows the picture and
// not the sizes the header claims; data short of the rows leaves them zero.
#include "iconformats/pcximage.h"
#include "iconformats/fileformats.h"
#include "iconformats/pictureclasses.h"
#include "iconformats/pngimage.h"
#include "platform/endian.h"
#include "platform/streams.h"
#include <algorithm>
#include <cstring>
#include <vector>

namespace glint {

namespace {

[[noreturn]] void InvalidHeader() { throw EPCXError(QStringLiteral("Invalid file header")); }
[[noreturn]] void InvalidColorFormat() { throw EPCXError(QStringLiteral("Invalid Color Format")); }

// Rounds to the nearest for non-negative a and positive c: MulDiv(2, 100, 3) is (200 + 1) / 3 =
// 67. The 64-bit product cannot overflow.
inline int MulDiv(int a, int b, int c) { return int((int64_t(a) * b + c / 2) / c); }

constexpr TColor DefaultPalette16[16] = {
    0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0x808080,
    0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
};

// Needs at least two entries, as it divides by entries - 1. With 16 entries, entry 1 is 255 / 15 =
// 17, and the multiplication repeats that byte in all three channels: 0x111111.
std::vector<TColor> GreyPalette(int entries) {
    std::vector<TColor> colors(static_cast<size_t>(entries));
    for (int i = 0; i < entries; ++i) colors[size_t(i)] = TColor(i * 255 / (entries - 1)) * 0x010101;
    return colors;
}

// Red goes to the low byte, so the triple 255, 128, 0 becomes 0x0080FF. The caller provides 3 *
// entries bytes.
std::vector<TColor> TriplesPalette(const uint8_t* rgb, int entries) {
    std::vector<TColor> colors(static_cast<size_t>(entries));
    for (int i = 0; i < entries; ++i)
        colors[size_t(i)] = TColor(rgb[3 * i]) | TColor(rgb[3 * i + 1]) << 8 | TColor(rgb[3 * i + 2]) << 16;
    return colors;
}

// The pixel format for the plane and bit layout; pfCustom for one we have none for.
TPixelFormat TargetFormat(int planes, int bits) {
    if (planes == 1) {
        switch (bits) {
        case 1: return pf1bit;
        case 2: case 4: return pf4bit;  // 2-bit indices widen to 4
        case 8: return pf8bit;
        }
    } else if (planes == 4 && bits == 1) {
        return pf4bit;
    } else if (bits == 8 && planes == 3) {
        return pf24bit;
    } else if (bits == 8 && planes == 4) {
        return pf32bit;
    }
    return pfCustom;
}

} // namespace

// Expands until the target is full or the source ends, moving both pointers on for the caller. A
// run may cross the end of a row: with 4 bytes of room and a run of 10, 4 are written now and
// pending_ keeps 6 for the next call. DecodeInit therefore belongs before the first row and not
// between rows.
void TPCXRLEDecoder::Decode(const uint8_t*& source, uint8_t*& target, int64_t unpackedSize,
                            int64_t packedSize) {
    const uint8_t* end = source + packedSize;
    uint8_t* const targetEnd = target + unpackedSize;
    while (target < targetEnd) {
        if (pending_ > 0) {
            const int64_t n = std::min<int64_t>(pending_, targetEnd - target);
            std::memset(target, pendingValue_, size_t(n));
            target += n;
            pending_ -= int(n);
            continue;
        }
        if (source >= end) break;
        const uint8_t b = *source++;
        // The low six bits are the count: 0xC5 0x07 gives five bytes of 7. A pixel value of 192 or
        // more has to be written as a run, 0xC1 0xC8 for a single 200. A count of 0 uses up its
        // two bytes and writes nothing.
        if (b >= 192) {
            if (source >= end) break;
            pending_ = b & 0x3F;
            pendingValue_ = *source++;
        } else {
            *target++ = b;
        }
    }
}

// Clears the old picture first and builds the new one aside, so an exception leaves bitmap_ empty
// rather than half filled. properties_ is filled before the later checks and may then hold the
// refused header's values.
void TPCXImage::LoadFromStream(TStream& stream) {
    bitmap_->Clear();
    const int64_t start = stream.Position();
    properties_ = TImageProperties();
    uint8_t h[128];
    stream.ReadBuffer(h, sizeof h);
    if (h[0] != 10 && h[0] != 205) InvalidHeader();
    const int xmin = GetU16LE(h + 4), ymin = GetU16LE(h + 6), xmax = GetU16LE(h + 8), ymax = GetU16LE(h + 10);
    if (xmax < xmin || ymax < ymin) InvalidHeader();
    const int version = h[1], bits = h[3], planes = h[65];
    const int bytesPerLine = GetU16LE(h + 66), paletteType = GetU16LE(h + 68);
    TImageProperties& p = properties_;
    // The corners are inclusive: 0 to 639 is a width of 640.
    p.Width = xmax - xmin + 1;
    p.Height = ymax - ymin + 1;
    p.BitsPerSample = bits;
    p.SamplesPerPixel = planes;
    p.BitsPerPixel = planes * bits;
    p.RGB = p.BitsPerPixel > 8;
    p.RunLength = h[2] == 1;
    p.XResolution = GetU16LE(h + 12);
    p.YResolution = GetU16LE(h + 14);
    p.FileGamma = 1.0;
    if (p.Width > TBitmap::MaxSide || p.Height > TBitmap::MaxSide || int64_t(p.Width) * p.Height > MaxPngPixels)
        InvalidHeader();

    Progress(psStarting, 0, QStringLiteral("Preparing..."));
    const TPixelFormat format = TargetFormat(planes, bits);
    if (format == pfCustom) InvalidColorFormat();
    // The bytes one plane's row needs, rounded up: 10 pixels of 1 bit take (10 + 7) / 8 = 2.
    // Requiring bytesPerLine to reach this keeps the row loops below inside the buffer; a longer,
    // padded line is accepted.
    const int64_t rowNeeds = (int64_t(p.Width) * bits + 7) / 8;
    if (bytesPerLine < rowNeeds) InvalidHeader();

    const int64_t dataStart = start + 128;
    int64_t dataEnd = stream.Size();
    // A run of two bytes yields at most 63: a header claiming far more rows than its data can fill
    // would cost a huge block and its clearing for a tiny file. Cut-off files within that bound
    // still load, their missing rows left zero.
    const int64_t maxYield = std::max<int64_t>(0, dataEnd - dataStart) * 32 + int64_t(planes) * bytesPerLine;
    // The factor 32 is 63 / 2 rounded up, and one line is added on top. With 100 data bytes and
    // lines of 50 bytes the limit is 3250, so 65 rows pass and 66 are refused.
    if (int64_t(planes) * bytesPerLine * p.Height > maxYield) InvalidHeader();

    auto image = std::make_unique<TBitmap>(p.Width, p.Height, format);
    if (IsPaletteFormat(format)) {
        // For version 3 the fixed colours are used and the header's map is not looked at, except
        // in 1-bit pictures.
        if (version == 3 && format != pf1bit) {
            image->SetPaletteColors(DefaultPalette16);
        } else if (format == pf1bit) {
            // Writers such as netpbm put the two colours in the header's map, white first when
            // the picture starts with white; a map of two equal entries is no palette.
            const std::vector<TColor> map = TriplesPalette(h + 16, 2);
            image->SetPaletteColors(map[0] != map[1] ? map : GreyPalette(2));
        } else if (format == pf4bit) {
            // A 2-bit picture is given 16 entries as well, though its pixels reach only the first
            // four.
            image->SetPaletteColors(paletteType == 2 ? GreyPalette(16) : TriplesPalette(h + 16, 16));
        } else {
            uint8_t tail[769];
            // The 256-colour palette is the file's last 769 bytes: a marker byte of 12 and 256
            // triples. Reading it moves the stream, so the position is set back to the pixel data.
            if (dataEnd - 769 >= dataStart) {
                stream.SetPosition(dataEnd - 769);
                stream.ReadBuffer(tail, sizeof tail);
                stream.SetPosition(dataStart);
            } else {
                // Gives the marker test below a defined value when the file is too short for a
                // palette.
                tail[0] = 0;
            }
            if (tail[0] == 12) {
                image->SetPaletteColors(TriplesPalette(tail + 1, 256));
                // Takes the palette off the data, so that its bytes are not expanded as pixels.
                dataEnd -= 769;
            } else if (paletteType == 2) {
                image->SetPaletteColors(GreyPalette(256));
            }
        }
    }

    const int64_t dataSize = std::max<int64_t>(0, dataEnd - dataStart);
    const QByteArray data = stream.ReadBytes(std::min(dataSize, stream.Remaining()));
    const auto* src = reinterpret_cast<const uint8_t*>(data.constData());
    const uint8_t* const srcEnd = src + data.size();
    const int64_t line = int64_t(planes) * bytesPerLine;
    std::vector<uint8_t> buffer(static_cast<size_t>(line));
    TPCXRLEDecoder decoder;
    decoder.DecodeInit();

    Progress(psEnding, 0);
    Progress(psStarting, 0, QStringLiteral("Transfering..."));
    const int w = p.Width;
    for (int y = 0; y < p.Height; ++y) {
        // Without this, a row the data does not fill would repeat the row before it.
        std::fill(buffer.begin(), buffer.end(), 0);
        if (p.RunLength) {
            uint8_t* target = buffer.data();
            decoder.Decode(src, target, line, srcEnd - src);
        } else {
            // Once the data is used up, n is 0 and the remaining rows stay zero.
            const int64_t n = std::min<int64_t>(line, srcEnd - src);
            std::memcpy(buffer.data(), src, size_t(n));
            src += n;
        }
        const uint8_t* in = buffer.data();
        uint8_t* out = image->ScanLine(y);
        if (planes == 4 && bits == 1) {
            // Each plane gives one bit of the index, plane 0 the lowest. Pixel 10 is bit 5 of byte
            // 1 in each plane; set in planes 0 and 2 it gives 5. Even pixels assign the whole
            // output byte with their index in the high half, so the odd one must come after to add
            // the low half.
            for (int x = 0; x < w; ++x) {
                const int byte = x >> 3, bit = 7 - (x & 7);
                int v = 0;
                for (int plane = 0; plane < 4; ++plane)
                    v |= ((in[plane * bytesPerLine + byte] >> bit) & 1) << plane;
                if (x & 1)
                    out[x >> 1] |= uint8_t(v);
                else
                    out[x >> 1] = uint8_t(v << 4);
            }
        } else if (planes >= 3) {
            // Only 8-bit samples get here, as TargetFormat refuses other depths with three or four
            // planes. The line holds all red, then all green, then all blue, while the bitmap
            // wants blue first in each pixel.
            const int step = planes;
            for (int x = 0; x < w; ++x) {
                out[x * step] = in[2 * bytesPerLine + x];
                out[x * step + 1] = in[bytesPerLine + x];
                out[x * step + 2] = in[x];
                if (step == 4) out[x * step + 3] = in[3 * bytesPerLine + x];
            }
        } else if (bits == 2) {
            // Four pixels lie in a byte, the leftmost in the top bits: 0x1B holds 0, 1, 2, 3 and
            // is widened to 0x01 0x23.
            for (int x = 0; x < w; ++x) {
                const int v = (in[x >> 2] >> (6 - 2 * (x & 3))) & 3;
                if (x & 1)
                    out[x >> 1] |= uint8_t(v);
                else
                    out[x >> 1] = uint8_t(v << 4);
            }
        } else {
            // One plane of 1, 4 or 8 bits has the bitmap's own layout. Only rowNeeds bytes are
            // copied, since the file's line may carry padding beyond the pixels.
            std::memcpy(out, in, size_t(rowNeeds));
        }
        Progress(psRunning, MulDiv(y, 100, p.Height));
    }
    Progress(psEnding, 100);
    bitmap_.swap(image);
}

void RegisterPcxPictures() {
    RegisterPictureClass(QStringLiteral("PCX"), QStringLiteral("PCX"), QStringLiteral("PCX Image"),
                                 [] { return std::make_unique<TPCXImage>(); });
}

} // namespace glint
