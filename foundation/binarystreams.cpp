/*
 * Writes and reads compact integers, byte strings, texts and string lists, and reads the first
 * bytes of a file. The forms build on one another: a list is a compact count followed by texts,
 * and a text is a compact length followed by its encoded bytes. Lengths and counts are checked
 * against the bytes left in the stream, and damaged input raises EReadError.
 */
#include "foundation/binarystreams.h"
#include "platform/codepage.h"
#include <algorithm>

namespace glint {

namespace {

[[noreturn]] void InvalidStream() { throw EReadError(QStringLiteral("Invalid stream format")); }

void ReadExact(TStream& stream, void* buffer, int64_t count) {
    if (count > 0 && stream.Read(buffer, count) != count) InvalidStream();
}

} // namespace

// Values 0 to 251 take one byte. The mark 252 precedes a 16-bit value, 253 alone stands for -1,
// and 254 precedes any other 32-bit value: 300 is written as 252, 44, 1.
void WriteCompactInt(TStream& stream, int32_t value) {
    if (value >= 0 && value <= 251) {
        stream.WriteU8(uint8_t(value));
    } else if (value >= 0 && value <= 65535) {
        stream.WriteU8(252);
        stream.WriteU16LE(uint16_t(value));
    } else if (value == -1) {
        stream.WriteU8(253);
    } else {
        stream.WriteU8(254);
        stream.WriteI32LE(value);
    }
}

int32_t ReadCompactInt(TStream& stream) {
    uint8_t mark;
    ReadExact(stream, &mark, 1);
    switch (mark) {
    case 252: {
        uint8_t b[2];
        ReadExact(stream, b, 2);
        return int32_t(b[0] | (b[1] << 8));
    }
    case 253: return -1;
    case 254: {
        uint8_t b[4];
        ReadExact(stream, b, 4);
        // Assembled as unsigned because shifting a top byte of 128 or more by 24 does not fit a
        // signed int.
        return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
    }
    default: return mark;
    }
}

void WriteCompactBytes(TStream& stream, const QByteArray& bytes) {
    // Checked before the size is narrowed to the 32-bit length field.
    if (bytes.size() > INT32_MAX) throw EWriteError(QStringLiteral("Stream write error"));
    WriteCompactInt(stream, int32_t(bytes.size()));
    stream.WriteBuffer(bytes.constData(), bytes.size());
}

void WriteCompactString(TStream& stream, const QString& text) { WriteCompactBytes(stream, ToFileText(text)); }

QByteArray ReadCompactBytes(TStream& stream) {
    int32_t length = ReadCompactInt(stream);
    // Checked before anything is allocated: a damaged length must not ask for gigabytes.
    if (length < 0 || length > stream.Remaining()) InvalidStream();
    QByteArray bytes(length, Qt::Uninitialized);
    ReadExact(stream, bytes.data(), length);
    return bytes;
}

QString ReadCompactString(TStream& stream) { return FromFileText(ReadCompactBytes(stream)); }

void WriteStringList(TStream& stream, const QStringList* list) {
    if (!list) {
        // A null list is stored as an empty one, so a reader cannot tell them apart.
        WriteCompactInt(stream, 0);
        return;
    }
    WriteCompactInt(stream, int32_t(list->size()));
    for (const QString& line : *list) WriteCompactString(stream, line);
}

void ReadStringList(TStream& stream, QStringList* list) {
    int32_t count = ReadCompactInt(stream);
    // Every string takes at least its length byte.
    if (count < 0 || count > stream.Remaining()) InvalidStream();
    QStringList lines;
    if (list) lines.reserve(count);
    for (int32_t i = 0; i < count; ++i) {
        QByteArray bytes = ReadCompactBytes(stream);
        // With a null list the strings are still read, which leaves the stream just past them for
        // the next reader.
        if (list) lines.append(FromFileText(bytes));
    }
    if (list) *list = std::move(lines);
}

int64_t ReadFileHead(void* buffer, int64_t n, const QString& path) {
    TFileStream file(path, fmOpenRead | fmShareDenyNone);
    if (n <= 0) return 0;
    int64_t total = 0;
    auto* out = static_cast<char*>(buffer);
    // Read may return less than was asked for, so it is repeated until n bytes are in or the file
    // ends; the result may be below n.
    while (total < n) {
        int64_t got = file.Read(out + total, n - total);
        if (got <= 0) break;
        total += got;
    }
    return total;
}

QByteArray ReadFileHead(const QString& path, int64_t n) {
    TFileStream file(path, fmOpenRead | fmShareDenyNone);
    if (n <= 0) return {};
    // Never more than the file holds, whatever n asks for.
    return file.ReadBytes(std::min(n, file.Size()));
}

} // namespace glint
