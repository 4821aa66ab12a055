/*
 * Reads, writes and searches icon streams at byte level. Reading takes two steps: the header gives
 * the image count, and the entry reader takes that count and returns the entries whose data fits
 * in the stream. The writer builds the directory in memory and puts it out ahead of the image
 * data. The animated-cursor scan finds icon streams by byte search and passes each position to a
 * callback, which decides whether the search goes on.
 */
#include "iconformats/iconstream.h"
#include "foundation/filemappingstream.h"
#include "foundation/filesystem.h"

#include "platform/endian.h"
#include "platform/exception.h"
#include "platform/streams.h"

#include <QFile>
#include <cstring>

namespace glint {

uint32_t TIconDirItem::ByteCount() const { return GetU32LE(entry.data() + 8); }

bool ReadIconDirHeader(TStream& stream, TIconDirHeader& header) {
    uint8_t b[6];
    if (stream.Read(b, 6) != 6)
        return false;
    header.idReserved = GetU16LE(b);
    header.idType = GetU16LE(b + 2);
    header.idCount = GetU16LE(b + 4);
    return true;
}

// Each entry is sought by its absolute position, so the result doesn't depend on where the caller
// left the stream. A short list is not reported; the caller has to compare its length with count.
std::vector<TIconDirItem> ReadIconDirItems(TStream& stream, int64_t dirPos, int64_t base,
                                           uint16_t count) {
    std::vector<TIconDirItem> items;
    const int64_t size = stream.Size();
    for (int i = 0; i < count; ++i) {
        const int64_t entryPos = dirPos + 6 + int64_t(i) * 16;
        stream.Seek(entryPos, TSeekOrigin::soBeginning);
        uint8_t b[16];
        if (stream.Read(b, 16) != 16)
            break;
        TIconDirItem item;
        std::memcpy(item.entry.data(), b, 12);
        item.offset = GetU32LE(b + 12);
        const int64_t at = base + int64_t(item.offset);
        // With dirPos and base 0, the first entry ends at byte 22, so its data may start at 22 at
        // the earliest.
        if (at < entryPos + 16 || at >= size)
            break;
        // Held in 64 bits, and at is already known to be below size, so the subtraction can't wrap
        // for a huge byte count.
        const int64_t bytes = item.ByteCount();
        if (bytes <= 40 || bytes > size - at)
            continue;
        items.push_back(item);
    }
    return items;
}

// Moves the stream and doesn't restore its position, so a caller that reads on must seek first.
bool IsOldIconLayout(TStream& stream, int64_t base) {
    uint8_t b[22];
    stream.Seek(base, TSeekOrigin::soBeginning);
    if (stream.Read(b, 22) != 22)
        return false;
    return GetU16LE(b) == 1 && GetU32LE(b + 18) == 40;
}

// An empty list writes nothing, not even a header. Two images of 100 and 200 bytes give a 38-byte
// directory, offsets 38 and 138, and 338 bytes in all.
void WriteIconStream(TStream& stream, uint16_t type, const std::vector<TIconStreamImage>& images) {
    if (images.empty())
        return;
    const int64_t start = stream.Position();
    const size_t n = images.size();
    // The zero fill also supplies the reserved word, which is not set separately below.
    QByteArray dir(int(6 + 16 * n), '\0');
    uint8_t* d = MutableBytesOf(dir);
    PutU16LE(d + 2, type);
    PutU16LE(d + 4, uint16_t(n));
    uint32_t offset = uint32_t(dir.size());
    for (size_t j = 0; j < n; ++j) {
        uint8_t* e = d + 6 + 16 * j;
        std::memcpy(e, images[j].entry.data(), 12);
        // The byte count always tells the data's real size.
        PutU32LE(e + 8, uint32_t(images[j].data.size()));
        PutU32LE(e + 12, offset);
        offset += uint32_t(images[j].data.size());
    }
    stream.Seek(start, TSeekOrigin::soBeginning);
    stream.WriteBuffer(dir.constData(), dir.size());
    for (const TIconStreamImage& image : images)
        stream.WriteBuffer(image.data.constData(), image.data.size());
}

// Keeps ASCII letters, digits and underscores, so "my-icon 2" becomes "MYICON2". The fallback is
// returned as given, without this filter.
QString ResourceScriptName(const QString& name, const QString& fallback) {
    QString out;
    for (QChar ch : name) {
        char16_t u = ch.unicode();
        if (u >= 'a' && u <= 'z')
            u = char16_t(u - 'a' + 'A');
        if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || u == '_')
            out.append(QChar(u));
    }
    return out.isEmpty() ? fallback : out;
}

QByteArray ResourceScriptText(const QString& name, const char* keyword, const QString& fallback,
                              const QByteArray& stream) {
    static const char hex[] = "0123456789ABCDEF";
    QByteArray text = ResourceScriptName(name, fallback).toLatin1();
    text += ' ';
    text += keyword;
    text += "\r\n{\r\n";
    // A 20-byte stream gives one line of 16 bytes and one of 4; an empty stream leaves just the
    // braces.
    for (qsizetype at = 0; at < stream.size(); at += 16) {
        const qsizetype end = std::min<qsizetype>(at + 16, stream.size());
        text += '\'';
        for (qsizetype k = at; k < end; ++k) {
            const uint8_t v = uint8_t(stream[k]);
            if (k > at)
                text += ' ';
            text += hex[v >> 4];
            text += hex[v & 15];
        }
        text += "'\r\n";
    }
    text += "}\r\n";
    return text;
}

namespace {

// Compares exactly four bytes, so what needs at least four. With upperCase the file's letters are
// raised but the pattern is not, so it must be in capitals already.
int64_t FindFrom(const QByteArray& data, const char* what, int64_t from, bool upperCase) {
    const int64_t n = data.size();
    for (int64_t p = from < 0 ? 0 : from; p + 4 <= n; ++p) {
        bool same = true;
        for (int k = 0; k < 4 && same; ++k) {
            char c = data[qsizetype(p + k)];
            if (upperCase && c >= 'a' && c <= 'z')
                c = char(c - 'a' + 'A');
            same = c == what[k];
        }
        if (same)
            return p;
    }
    return -1;
}

} // namespace

bool ScanAniIconStreams(const QByteArray& file, const std::function<bool(int64_t)>& load) {
    const int64_t size = file.size();
    if (size < 12 || size > kMaxAniScanSize || std::memcmp(file.constData(), "RIFF", 4) != 0)
        return false;
    const uint8_t* p = BytesOf(file);
    if (int64_t(GetU32LE(p + 4)) > size)
        return false;
    int64_t pos;
    if (std::memcmp(p + 8, "ACON", 4) == 0) {
        pos = 12;
    } else if (std::memcmp(p + 8, "anih", 4) == 0 || std::memcmp(p + 8, "rate", 4) == 0 ||
               std::memcmp(p + 8, "seq\0", 4) == 0) {
        const int64_t at = FindFrom(file, "ACON", 8, false);
        if (at < 0)
            return false;
        pos = at + 4;
    } else {
        return false;
    }
    for (;;) {
        const int64_t at = FindFrom(file, "ICON", pos, true);
        // Tag, chunk size and the 6-byte icon header must all lie within the file, which keeps the
        // reads below in bounds.
        if (at < 0 || at + 8 + 6 > size)
            break;
        // Moved on before the checks, so a rejected match resumes just behind its tag instead of
        // being found again forever.
        pos = at + 4;
        // Read as signed: a size of 2^31 or more turns negative and is rejected with zero.
        const int32_t chunk = GetI32LE(p + at + 4);
        if (chunk <= 0 || chunk >= size)
            continue;
        const uint8_t* h = p + at + 8;
        if (GetU16LE(h) != 0 || (GetU16LE(h + 2) != 1 && GetU16LE(h + 2) != 2) ||
            GetU16LE(h + 4) == 0)
            continue;
        // Stopping early still counts as success. After a tag at 100 with chunk size 766, the
        // search resumes at 874.
        if (!load(at + 8))
            break;
        // Go on behind this chunk; the byte search still finds a chunk after a short size.
        pos = std::min<int64_t>(at + 8 + chunk, size);
    }
    return true;
}

// The scan's own result is dropped, so true says only that the bytes were read, not that a frame
// was found or loaded.
bool ScanAniFile(const QString& path, const std::function<bool(TStream&)>& load) {
    QByteArray bytes;
    if (const QByteArray* held = TFileMappingStream::TReadOnce::Held(path)) {
        bytes = *held;
        if (bytes.size() < 12 || bytes.size() > kMaxAniScanSize) return false;
    } else {
        const int64_t size = GetFileLength(path);
        if (size < 12 || size > kMaxAniScanSize) return false;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return false;
        bytes = file.read(size);
        if (bytes.size() != size) return false;
    }
    // The stream covers the whole file, so load must count the icon's data offsets from the
    // position it is given, not from 0.
    TSpanStream stream(bytes);
    ScanAniIconStreams(bytes, [&](int64_t pos) {
        stream.Seek(pos, TSeekOrigin::soBeginning);
        return load(stream);
    });
    return true;
}

} // namespace glint
