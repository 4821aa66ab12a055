#pragma once
// ICNS files and resource forks built byte by byte, for reader tests that need layouts no tool
// writes (lower-case names, ic04/ic05, resource forks, AppleDouble, damaged lengths).
#include "platform/endian.h"

#include <QByteArray>
#include <initializer_list>
#include <utility>

namespace glint::test {

inline QByteArray BigEndian32(uint32_t v) {
    QByteArray b(4, '\0');
    PutU32BE(reinterpret_cast<uint8_t*>(b.data()), v);
    return b;
}

inline QByteArray IcnsElement(const char* type, const QByteArray& data) {
    return QByteArray(type, 4) + BigEndian32(uint32_t(data.size() + 8)) + data;
}

inline QByteArray IcnsFile(std::initializer_list<QByteArray> elements) {
    QByteArray body;
    for (const QByteArray& e : elements) body += e;
    return "icns" + BigEndian32(uint32_t(body.size() + 8)) + body;
}

// Literal runs of at most 128 samples: a valid coding of any channel.
inline QByteArray RleLiteral(const QByteArray& samples) {
    QByteArray out;
    for (int i = 0; i < samples.size(); i += 128) {
        const QByteArray part = samples.mid(i, 128);
        out += char(part.size() - 1);
        out += part;
    }
    return out;
}

// Mac 1-bit rows: the image then the mask, each given row by row as '#' (set) and '.'.
inline QByteArray MonoRows(const char* const* rows, int height, int width) {
    QByteArray out(width / 8 * height, '\0');
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (rows[y][x] == '#') out[y * (width / 8) + x / 8] = char(out[y * (width / 8) + x / 8] | (0x80 >> (x % 8)));
    return out;
}

// A resource fork as the reader takes it: resources from offset `start`, each a 4-byte length
// and its data; the bytes before are the given head (zeros when empty).
inline QByteArray ResourceFork(const QByteArray& head, int start, std::initializer_list<QByteArray> resources) {
    QByteArray out = head;
    out.resize(start, '\0');
    for (const QByteArray& r : resources) out += BigEndian32(uint32_t(r.size())) + r;
    return out;
}

} // namespace glint::test
