#pragma once
// A one-entry LHA archive (level-0 header) around raw -lh5- data, so that outside LHA readers
// can check or race our coder. Header-only: the benchmarks use it too.
#include "platform/endian.h"
#include <QByteArray>
#include <cstdint>

namespace glint::test {

// The CRC-16 (polynomial 0xA001, start 0) that LHA headers hold for the original data.
inline uint16_t LhaCrc16(const QByteArray& data) {
    uint16_t crc = 0;
    for (char ch : data) {
        crc ^= uint8_t(ch);
        for (int i = 0; i < 8; ++i) crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
    }
    return crc;
}

inline QByteArray LhaArchive(const QByteArray& name, const QByteArray& packed, const QByteArray& original) {
    QByteArray h;
    uint8_t n[4];
    h += "-lh5-";
    PutU32LE(n, uint32_t(packed.size()));
    h += QByteArray(reinterpret_cast<char*>(n), 4);
    PutU32LE(n, uint32_t(original.size()));
    h += QByteArray(reinterpret_cast<char*>(n), 4);
    h += QByteArray("\x00\x60\x8c\x5a", 4); // DOS time and date
    h += char(0x20);                        // attribute
    h += char(0);                           // header level
    h += char(name.size());
    h += name;
    PutU16LE(n, LhaCrc16(original));
    h += QByteArray(reinterpret_cast<char*>(n), 2);
    uint8_t sum = 0;
    for (char ch : h) sum = uint8_t(sum + uint8_t(ch));
    QByteArray out;
    out += char(h.size());
    out += char(sum);
    out += h;
    out += packed;
    out += char(0);
    return out;
}

} // namespace glint::test
