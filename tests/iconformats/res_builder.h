#pragma once
// Hand-built resource files: 32-bit RES entries and the 16-bit DCR layout, and bitmaps for them.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

namespace glint::test {

inline void Put16(QByteArray& b, uint16_t v) { b.append(char(v & 0xFF)).append(char(v >> 8)); }
inline void Put32(QByteArray& b, uint32_t v) { Put16(b, uint16_t(v)); Put16(b, uint16_t(v >> 16)); }

// A type or name: digits as FF FF + number, anything else as UTF-16 with a zero.
inline void PutResName(QByteArray& b, const QString& s) {
    bool number = false;
    const uint16_t n = s.toUShort(&number);
    if (number) {
        Put16(b, 0xFFFF);
        Put16(b, n);
        return;
    }
    for (QChar c : s) Put16(b, c.unicode());
    Put16(b, 0);
}

// One 32-bit RES entry, padded to 4 bytes.
inline QByteArray ResEntry(const QString& type, const QString& name, const QByteArray& data, uint16_t language = 1033,
                           uint16_t flags = 0x1030) {
    QByteArray header;
    PutResName(header, type);
    PutResName(header, name);
    while (header.size() % 4) header.append('\0');
    Put32(header, 0);
    Put16(header, flags);
    Put16(header, language);
    Put32(header, 0);
    Put32(header, 0);
    QByteArray entry;
    Put32(entry, uint32_t(data.size()));
    Put32(entry, uint32_t(header.size() + 8));
    entry += header + data;
    while (entry.size() % 4) entry.append('\0');
    return entry;
}

inline QByteArray EmptyResEntry() { return ResEntry("0", "0", {}, 0, 0); }

inline QByteArray ResFile(const std::vector<QByteArray>& entries) {
    QByteArray file = EmptyResEntry();
    for (const QByteArray& e : entries) file += e;
    return file;
}

// A group directory (type 1 icons, 2 cursors) naming resource numbers; the entry fields other
// than the number are placeholders.
inline QByteArray GroupDir(const std::vector<uint16_t>& ids, uint16_t kind = 1) {
    QByteArray b;
    Put16(b, 0);
    Put16(b, kind);
    Put16(b, uint16_t(ids.size()));
    for (uint16_t id : ids) {
        b.append(QByteArray(8, '\0'));
        Put32(b, 0);
        Put16(b, id);
    }
    return b;
}

// A bitmap's information header and colour table (grey ramp) followed by pixels as given.
inline QByteArray BitmapInfo(int width, int height, int bits, uint32_t compression, uint32_t sizeImage,
                             const QByteArray& pixels, uint32_t biSize = 40, uint16_t planes = 1) {
    QByteArray b;
    Put32(b, biSize);
    Put32(b, uint32_t(width));
    Put32(b, uint32_t(height));
    Put16(b, planes);
    Put16(b, uint16_t(bits));
    Put32(b, compression);
    Put32(b, sizeImage);
    b.append(QByteArray(16, '\0'));
    const int colours = bits <= 8 ? 1 << bits : 0;
    for (int i = 0; i < colours; ++i) Put32(b, uint32_t(i * 255 / (colours - 1)) * 0x010101u);
    return b + pixels;
}

// The first resource of a 16-bit DCR file: FF 02 00, name, flags, data size, data.
inline QByteArray Dcr16(const QByteArray& name, const QByteArray& data, int64_t dataSize = -1) {
    QByteArray b("\xFF\x02\x00", 3);
    b += name;
    b.append('\0');
    Put16(b, 0x1030);
    Put32(b, uint32_t(dataSize < 0 ? data.size() : dataSize));
    return b + data;
}

} // namespace glint::test
