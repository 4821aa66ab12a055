// TGA reading and writing. Sizes are capped and every read is checked against the data; data
// short of the image leaves the rest of it zero.
#include "iconformats/tgaimageen.h"
#include "iconformats/fileformats.h"
#include "iconformats/pictureclasses.h"
#include "iconformats/bitmapfiles.h"
#include "platform/endian.h"
#include "platform/streams.h"
#include "platform/bitmap.h"
#include <algorithm>
#include <cstring>
#include <vector>

namespace glint {

namespace {

[[noreturn]] void Invalid() { throw ETGAError(QStringLiteral("Invalid TGA image")); }

// A 15/16-bit value as B, G, R, A (alpha from the top bit).
void Unpack16(uint16_t v, uint8_t* out) {
    const auto widen = [](int c) { return uint8_t((c << 3) | (c >> 2)); };
    out[0] = widen(v & 31);
    out[1] = widen((v >> 5) & 31);
    out[2] = widen((v >> 10) & 31);
    out[3] = (v & 0x8000) ? 255 : 0;
}

// One stored pixel or map entry of bytes bytes as B, G, R, A; a single byte is a grey level.
void ToBgra(const uint8_t* p, int bytes, uint8_t* out) {
    switch (bytes) {
    case 2: Unpack16(GetU16LE(p), out); break;
    case 3: out[0] = p[0]; out[1] = p[1]; out[2] = p[2]; out[3] = 255; break;
    case 4: std::memcpy(out, p, 4); break;
    default: out[0] = out[1] = out[2] = p[0]; out[3] = 255; break;
    }
}

} // namespace

void DecodeTga(const QByteArray& bytes, TBitmap& bitmap) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    const size_t size = size_t(bytes.size());
    if (size < 18) Invalid();
    const int idLength = data[0], mapType = data[1], type = data[2];
    const int mapFirst = GetU16LE(data + 3), mapLength = GetU16LE(data + 5), mapDepth = data[7];
    const int w = GetU16LE(data + 12), h = GetU16LE(data + 14), depth = data[16], descriptor = data[17];
    const int base = type & 7;
    const bool rle = type & 8;
    if (!(type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11) || mapType > 1) Invalid();
    if ((base == 1 && (depth != 8 && depth != 16)) || (base == 2 && depth != 15 && depth != 16 && depth != 24 && depth != 32) ||
        (base == 3 && depth != 8 && depth != 16))
        Invalid();
    // Map entries of 8 bits are grey levels, as ImageMagick reads them.
    if (base == 1 && mapType != 1) Invalid();
    if (base == 1 && mapDepth != 8 && mapDepth != 15 && mapDepth != 16 && mapDepth != 24 && mapDepth != 32)
        throw ETGAError(QStringLiteral("Invalid TGA image: colour map entries of %1 bits").arg(mapDepth));
    if (int64_t(w) * h > MaxPngPixels) Invalid();
    size_t pos = 18 + size_t(idLength);
    // The colour map, entries as B, G, R, A.
    std::vector<uint8_t> map;
    if (mapType == 1) {
        const int entryBytes = (mapDepth + 7) / 8;
        const size_t mapBytes = size_t(mapLength) * size_t(entryBytes);
        if (pos + mapBytes > size) Invalid();
        map.resize(size_t(mapLength) * 4);
        for (int i = 0; i < mapLength; ++i) ToBgra(data + pos + size_t(i) * entryBytes, entryBytes, &map[size_t(i) * 4]);
        pos += mapBytes;
    }
    const int attributeBits = descriptor & 15;
    const int pixelBytes = (depth + 7) / 8;

    // The stored pixels in file order, expanded from runs. A run packet (a byte and one pixel)
    // yields at most 128 pixels: a size beyond what the data could fill is refused before the
    // buffers are allocated.
    const size_t count = size_t(w) * size_t(h);
    const size_t left = size > pos ? size - pos : 0;
    if (count > (left / size_t(1 + pixelBytes) + 1) * 128)
        throw ETGAError(QStringLiteral("Invalid TGA image: %1 x %2 pixels but only %3 bytes of pixel data")
                            .arg(w)
                            .arg(h)
                            .arg(left));
    std::vector<uint8_t> raw(count * size_t(pixelBytes), 0);
    if (!rle) {
        const size_t n = std::min(raw.size(), size > pos ? size - pos : 0);
        if (n) std::memcpy(raw.data(), data + pos, n);
    } else {
        size_t done = 0;
        while (done < count && pos < size) {
            const int head = data[pos++];
            const size_t n = std::min<size_t>(size_t((head & 0x7F) + 1), count - done);
            if (head & 0x80) {
                if (pos + size_t(pixelBytes) > size) break;
                for (size_t k = 0; k < n; ++k) std::memcpy(&raw[(done + k) * pixelBytes], data + pos, size_t(pixelBytes));
                pos += size_t(pixelBytes);
            } else {
                const size_t avail = (size - pos) / size_t(pixelBytes);
                const size_t m = std::min(n, avail);
                std::memcpy(&raw[done * pixelBytes], data + pos, m * pixelBytes);
                pos += size_t((head & 0x7F) + 1) * pixelBytes;
                if (m < n) break;
            }
            done += n;
        }
    }

    // Alpha counts when it is not 0 everywhere.
    std::vector<uint8_t> bgra(count * 4);
    bool anyAlpha = false;
    for (size_t i = 0; i < count; ++i) {
        uint8_t* out = &bgra[i * 4];
        const uint8_t* p = &raw[i * pixelBytes];
        if (base == 1) {
            const int index = (pixelBytes == 2 ? GetU16LE(p) : p[0]) - mapFirst;
            if (index >= 0 && index < mapLength)
                std::memcpy(out, &map[size_t(index) * 4], 4);
            else
                std::memset(out, 0, 4);
        } else if (base == 3) {
            out[0] = out[1] = out[2] = p[0];
            out[3] = pixelBytes == 2 ? p[1] : 255;
        } else {
            ToBgra(p, pixelBytes, out);
        }
        if (out[3] != 0) anyAlpha = true;
    }
    const int alphaBits = base == 1 ? (mapDepth == 32 ? 8 : mapDepth == 16 ? 1 : 0) : base == 3 ? (depth == 16 ? 8 : 0) : depth == 32 ? 8 : depth == 16 ? 1 : 0;
    // Many writers leave the attribute bits 0 in 32-bit pictures: a fourth byte of 8 bits is
    // alpha all the same, as other readers take it, unless it is 0 everywhere. A header that
    // declares 8 alpha bits makes it alpha even then (a blank, fully transparent picture).
    const bool declared = alphaBits == 8 && attributeBits >= 8;
    const bool alpha = alphaBits > 0 && (anyAlpha || declared) && (attributeBits > 0 || alphaBits == 8);

    const bool topFirst = descriptor & 0x20, rightToLeft = descriptor & 0x10;
    const bool paletted = !alpha && ((base == 1 && pixelBytes == 1 && mapFirst + mapLength <= 256) || (base == 3 && depth == 8));
    TBitmap image(w, h, alpha ? pf32bit : paletted ? pf8bit : pf24bit);
    if (paletted) {
        std::vector<TColor> colors(256, 0);
        for (int i = 0; i < 256; ++i) {
            if (base == 3) {
                colors[size_t(i)] = TColor(i) * 0x010101;
            } else if (i >= mapFirst && i - mapFirst < mapLength) {
                const uint8_t* e = &map[size_t(i - mapFirst) * 4];
                colors[size_t(i)] = TColor(e[2]) | TColor(e[1]) << 8 | TColor(e[0]) << 16;
            }
        }
        image.SetPaletteColors(colors);
    }
    for (int y = 0; y < h; ++y) {
        uint8_t* dst = image.ScanLine(topFirst ? y : h - 1 - y);
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(y) * w + size_t(rightToLeft ? w - 1 - x : x);
            if (paletted) {
                dst[x] = raw[i * pixelBytes];
            } else if (alpha) {
                std::memcpy(dst + 4 * x, &bgra[i * 4], 4);
            } else {
                std::memcpy(dst + 3 * x, &bgra[i * 4], 3);
            }
        }
    }
    bitmap.Swap(image);
}

QByteArray EncodeTga(const TBitmap& bitmap, bool hasAlpha) {
    const int w = bitmap.Width(), h = bitmap.Height();
    const bool mapped = IsPaletteFormat(bitmap.PixelFormat()) && !hasAlpha;
    const bool rgba = hasAlpha;
    QByteArray out(18, '\0');
    auto* head = reinterpret_cast<uint8_t*>(out.data());
    PutU16LE(head + 12, uint16_t(w));
    PutU16LE(head + 14, uint16_t(h));
    std::unique_ptr<TBitmap> copy;
    const TBitmap* source = &bitmap;
    if (mapped) {
        if (bitmap.PixelFormat() != pf8bit) {
            copy = bitmap.Clone();
            copy->SetPixelFormat(pf8bit);  // keeps the palette, which fits
            source = copy.get();
        }
        const std::vector<TColor> colors = source->PaletteColors();
        head[1] = 1;
        head[2] = 1;
        PutU16LE(head + 5, uint16_t(colors.size()));
        head[7] = 24;
        head[16] = 8;
        for (TColor c : colors) {
            out += char(c >> 16);
            out += char(c >> 8);
            out += char(c);
        }
    } else {
        head[2] = 2;
        head[16] = rgba ? 32 : 24;
        head[17] = rgba ? 8 : 0;
        if (bitmap.PixelFormat() != (rgba ? pf32bit : pf24bit)) {
            copy = bitmap.Clone();
            copy->SetPixelFormat(rgba ? pf32bit : pf24bit);
            source = copy.get();
        }
    }
    // Bottom row first, the usual origin.
    const int rowBytes = mapped ? w : w * (rgba ? 4 : 3);
    for (int y = h - 1; y >= 0; --y) out.append(reinterpret_cast<const char*>(source->ScanLine(y)), rowBytes);
    return out;
}

void TTGAImage::LoadFromStream(TStream& stream) {
    TBitmap bitmap;
    DecodeTga(stream.ReadBytes(stream.Remaining()), bitmap);
    Assign(bitmap);
}

void TTGAImage::SaveToStream(TStream& stream) {
    TBitmap bitmap;
    AssignTo(bitmap);
    stream.WriteBytes(EncodeTga(bitmap, HasAlpha()));
}

void LoadTgaToBitmap32(const QString& fileName, int threshold, TBitmap& bitmap, TBitmap& mask) {
    TTGAImage tga;
    tga.LoadFromFile(fileName);
    tga.AssignToBitmapMask(&bitmap, &mask, threshold);
}

void LoadTgaToBitmapFix32(TBitmapFix32& picture, const QString& fileName) {
    TTGAImage tga;
    tga.LoadFromFile(fileName);
    tga.AssignTo(picture.Bitmap());
}

void SavePngAsTga(const TPNGImage& png, const QString& fileName, int bitsPerPixel, bool hasAlpha) {
    TBitmap bitmap;
    png.AssignTo(bitmap);
    // A paletted source without alpha stays colour-mapped; a deeper one loses its palette form.
    if (bitsPerPixel > 8 && IsPaletteFormat(bitmap.PixelFormat())) bitmap.SetPixelFormat(pf24bit);
    SaveBytesToFile(fileName, EncodeTga(bitmap, hasAlpha && bitmap.PixelFormat() == pf32bit));
}

void SaveBitmapAsTga(const TBitmap& bitmap, const QString& fileName) {
    TPNGImage png;
    png.Assign(bitmap);
    SavePngAsTga(png, fileName, 0, png.HasAlpha());
}

void RegisterTgaPictures() {
    RegisterPictureClass(QStringLiteral("Targa"), QStringLiteral("TGA"), QStringLiteral("TGA Image"),
                                 [] { return std::make_unique<TTGAImage>(); });
}

} // namespace glint
