#pragma once
// Hand-built icon image data (information header, colour table, colour rows, AND mask) and ICO
// files holding them, for the icon model tests.
#include "iconformats/iconimage.h"
#include "platform/endian.h"
#include "platform/streams.h"
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace glint::test {

struct THandMadeIcon {
    int width = 0;
    int height = 0;
    int bits = 0;
    std::vector<uint32_t> palette;               // colour-table order (blue in byte 0)
    std::function<uint32_t(int x, int y)> pixel;  // stored value: index, 16-bit word, BGR or BGRA
    std::function<bool(int x, int y)> masked;     // AND-mask bit (white = transparent)
};

inline int RowBytesOf(int width, int bits) { return ((width * bits + 31) / 32) * 4; }

// Rows bottom-up; y in the callbacks counts from the top.
inline QByteArray BuildIconDib(const THandMadeIcon& s) {
    const int colourRow = RowBytesOf(s.width, s.bits), maskRow = RowBytesOf(s.width, 1);
    const int colours = int(s.palette.size());
    QByteArray data(40 + colours * 4 + colourRow * s.height + maskRow * s.height, '\0');
    uint8_t* p = reinterpret_cast<uint8_t*>(data.data());
    PutU32LE(p, 40);
    PutU32LE(p + 4, uint32_t(s.width));
    PutU32LE(p + 8, uint32_t(s.height * 2));
    PutU16LE(p + 12, 1);
    PutU16LE(p + 14, uint16_t(s.bits));
    PutU32LE(p + 20, uint32_t((colourRow + maskRow) * s.height));
    if (s.bits <= 8 && colours < (1 << s.bits)) PutU32LE(p + 32, uint32_t(colours));
    uint8_t* t = p + 40;
    for (uint32_t c : s.palette) {
        PutU32LE(t, c & 0xFFFFFF);
        t += 4;
    }
    uint8_t* rows = t;
    uint8_t* mask = rows + colourRow * s.height;
    for (int y = 0; y < s.height; ++y) {
        uint8_t* r = rows + (s.height - 1 - y) * colourRow;
        uint8_t* m = mask + (s.height - 1 - y) * maskRow;
        for (int x = 0; x < s.width; ++x) {
            const uint32_t v = s.pixel(x, y);
            switch (s.bits) {
            case 1: r[x / 8] |= uint8_t((v & 1) << (7 - x % 8)); break;
            case 4: r[x / 2] |= uint8_t((v & 15) << ((x % 2) ? 0 : 4)); break;
            case 8: r[x] = uint8_t(v); break;
            case 16: PutU16LE(r + 2 * x, uint16_t(v)); break;
            case 24: r[3 * x] = uint8_t(v); r[3 * x + 1] = uint8_t(v >> 8); r[3 * x + 2] = uint8_t(v >> 16); break;
            default: PutU32LE(r + 4 * x, v); break;
            }
            if (s.masked && s.masked(x, y)) m[x / 8] |= uint8_t(0x80 >> (x % 8));
        }
    }
    return data;
}

// A w x h image of the depth, every pixel the stored value, AND-mask bits where masked says;
// palette entry i holds i * 0x050709 (blue in byte 0).
inline std::unique_ptr<TIconImage> SolidImage(int w, int h, int bits, uint32_t value,
                                            std::function<bool(int, int)> masked = nullptr) {
    std::vector<uint32_t> palette;
    if (bits <= 8)
        for (int i = 0; i < (1 << bits); ++i) palette.push_back(uint32_t(i * 0x050709) & 0xFFFFFF);
    TMemoryStream s(BuildIconDib(THandMadeIcon{w, h, bits, palette, [value](int, int) { return value; }, std::move(masked)}));
    return IconImageFromStream(s);
}

// An ICO file with the given images (data as stored).
inline QByteArray BuildIco(const std::vector<QByteArray>& images, const std::vector<std::pair<int, int>>& sizes,
                           const std::vector<int>& bits) {
    QByteArray file(6 + 16 * int(images.size()), '\0');
    uint8_t* p = reinterpret_cast<uint8_t*>(file.data());
    PutU16LE(p + 2, 1);
    PutU16LE(p + 4, uint16_t(images.size()));
    uint32_t offset = uint32_t(file.size());
    for (size_t i = 0; i < images.size(); ++i) {
        uint8_t* e = p + 6 + 16 * i;
        e[0] = uint8_t(sizes[i].first);
        e[1] = uint8_t(sizes[i].second);
        e[2] = bits[i] < 8 ? uint8_t(1 << bits[i]) : 0;
        PutU16LE(e + 4, 1);
        PutU16LE(e + 6, uint16_t(bits[i]));
        PutU32LE(e + 8, uint32_t(images[i].size()));
        PutU32LE(e + 12, offset);
        offset += uint32_t(images[i].size());
    }
    for (const auto& d : images) file += d;
    return file;
}

// The picture as Qt's PNG encoder writes it.
inline QByteArray PngOf(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace glint::test
