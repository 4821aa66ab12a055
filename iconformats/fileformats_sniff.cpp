// The built-in formats' signatures, and the probes they share with other readers.
#include "iconformats/fileformats_sniff.h"
#include "iconformats/fileformats.h"

#include "platform/endian.h"
#include "platform/streams.h"

#include <QByteArray>

#include <cstring>

namespace glint {

// Recognises file formats from their leading bytes. Each test in the sniff namespace gets the
// stream, the zero-padded head and the file size; false leaves kind untouched so that another test
// can try, while true claims the head even when no kind was set. Size limits are applied last and
// replace a kind already found. Tests that look beyond the head move the stream and do not put it
// back, whereas IsTgaHeader, HasMacIconTypes and IsMacResourceLayout restore the position they
// were called at. ReadHeadAt clears the buffer before reading, so short reads compare as zeros,
// and leaves the stream behind the bytes read.
int64_t ReadHeadAt(TStream& s, int64_t off, uint8_t* buf, int64_t n) {
    std::memset(buf, 0, size_t(n));
    if (off < 0)
        return 0;
    s.Seek(off, TSeekOrigin::soBeginning);
    int64_t got = s.Read(buf, n);
    return got < 0 ? 0 : got;
}

namespace {

constexpr int64_t kOneMB = 1048576;
constexpr int64_t kSixteenMB = 16777216;
constexpr int kMacWindow = 5600;

// Compares with memcmp, not as a C string, because several tags contain zero bytes; a tag must
// supply at least four bytes.
bool Is4(const uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

// The bound must equal the number of codes: a spare slot would be a null pointer, which
// HasMacIconTypes would read four bytes from.
const char* const kMacIconTypes[34] = {
    "ICN#", "ic14", "ic13", "ic12", "ic11", "ic10", "ic09", "ic08", "ic07", "icp6", "icp5",
    "icp4", "ic04", "ic05", "it32", "t8mk", "ich#", "ich4", "ich8", "ih32", "h8mk", "icn#",
    "icl4", "icl8", "il32", "l8mk", "ics#", "ics4", "ics8", "is32", "s8mk", "icm#", "icm4",
    "icm8"};

bool IsPcxStart(const uint8_t* h) {
    return (h[0] == 10 || h[0] == 12) && (h[1] == 0 || h[1] == 2 || h[1] == 3 || h[1] == 5) &&
           (h[2] == 0 || h[2] == 1) && (h[3] == 0 || h[3] == 1 || h[3] == 4 || h[3] == 8);
}

// Types 1 to 3 are the uncompressed TGA images, and 9 to 11 the same three run-length encoded.
bool IsTgaImageType(uint8_t t) { return (t >= 1 && t <= 3) || (t >= 9 && t <= 11); }

bool IsNameChar(uint8_t ch) {
    return ch == '-' || ch == '.' || ch == '_' || (ch >= '0' && ch <= '9') ||
           (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
}

} // namespace

bool IsTgaHeader(TStream& file, int64_t size) {
    const int64_t start = file.Position();
    // The 18 header bytes must be followed by at least one more byte.
    if (size - start < 19)
        return false;
    uint8_t h[18];
    const int64_t got = file.Read(h, 18);
    file.Seek(start, TSeekOrigin::soBeginning);
    if (got != 18)
        return false;
    const uint8_t entrySize = h[7], depth = h[16];
    // Map entries of 8 bits are grey levels, which the TGA reader takes too.
    return IsTgaImageType(h[2]) && h[1] < 2 &&
           (entrySize == 0 || entrySize == 8 || entrySize == 15 || entrySize == 16 || entrySize == 24 ||
            entrySize == 32) &&
           (depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32);
}

// Searches from the stream's current position, so callers seek past the header first. A code
// counts at any byte offset within the window, without regard to the chunk structure.
bool HasMacIconTypes(TStream& file, int64_t size) {
    const int64_t start = file.Position();
    int64_t want = size - start;
    if (want > kMacWindow)
        want = kMacWindow;
    if (want < 4)
        return false;
    QByteArray window(int(want), '\0');
    const int64_t got = file.Read(window.data(), want);
    file.Seek(start, TSeekOrigin::soBeginning);
    if (got < 4)
        return false;
    // After a short read the zero-filled tail is dropped, so that only bytes of the file are
    // searched.
    window.truncate(int(got));
    for (const char* code : kMacIconTypes)
        if (window.contains(QByteArrayView(code, 4)))
            return true;
    return false;
}

bool IsMacResourceLayout(TStream& file) {
    const int64_t start = file.Position();
    bool found = false;
    // Both offsets count from the start of the file, not from the caller's position.
    for (int64_t off : {int64_t(271), int64_t(287)}) {
        uint8_t b[10];
        if (ReadHeadAt(file, off, b, 10) != 10)
            continue;
        const int a = GetU16LE(b), bb = GetU16LE(b + 2), c = GetU16LE(b + 4),
                  d = GetU16LE(b + 6), e = GetU16LE(b + 8);
        // The five words must run like 1, 2, 3, 5, 4: steps of one, one and two, with the last one
        // below the fourth.
        if (bb - a == 1 && c - bb == 1 && d - c == 2 && d - e == 1) {
            found = true;
            break;
        }
    }
    file.Seek(start, TSeekOrigin::soBeginning);
    return found;
}

// Walks the segments from the start of the file to the first baseline or progressive frame header
// and returns its component count, or -1 when the chain breaks or ends before one.
int GetJpegComponents(TStream& file) {
    // Every step moves forward by at least the two marker bytes, so the walk ends with the file.
    file.Seek(0, TSeekOrigin::soBeginning);
    for (;;) {
        uint8_t m[2];
        if (file.Read(m, 2) != 2 || m[0] != 0xFF)
            return -1;
        const uint8_t code = m[1];
        // These markers stand alone, with no length field, so the next marker follows directly.
        if (code == 0x01 || (code >= 0xD0 && code <= 0xD9))
            continue;
        uint8_t len[2];
        const int64_t lenPos = file.Position();
        if (file.Read(len, 2) != 2)
            return -1;
        const int64_t length = GetU16BE(len);
        if (code == 0xC0 || code == 0xC2) {
            uint8_t frame[6];
            if (file.Read(frame, 6) != 6)
                return -1;
            // The six bytes are the sample precision, two of height, two of width, then the
            // component count.
            return frame[5];
        }
        // A segment's length includes its own two bytes, so the jump starts at lenPos: with the
        // length at 4 and a value of 16, the next marker is at 20.
        file.Seek(lenPos + length, TSeekOrigin::soBeginning);
    }
}


namespace sniff {

// Icon files, 32-bit resource files and Macintosh resource forks can all begin with a zero word
// and a small second one, so this one test tells them apart.
bool IconHead(TStream& f, const uint8_t* head, int64_t size, TFileKind& kind, int& sub) {
    const uint16_t c = GetU16LE(head);
    const uint16_t t = GetU16LE(head + 2);
    if (c == 1) {
        // The old single-image layout: a bitmap header right after the count.
        if (GetU32LE(head + 18) == 40) {
            kind = size > LargestEditorFile ? fkTooLarge : fkIcon;
            sub = 4;
        }
        return true;
    }
    if (c != 0 || t > 2)
        return false;
    const uint32_t xv = GetU32LE(head);
    const uint32_t y = GetU32LE(head + 4);
    // A 32-bit resource file opens with an empty entry: data size 0, header size 32, then type and
    // name both given as number 0. This must come before the icon test, which looks only at the
    // low word of y.
    if (xv == 0 && y == 32) {
        if (GetU32LE(head + 8) == 0xFFFF && GetU32LE(head + 12) == 0xFFFF && size > 20 &&
            GetU32LE(head + 16) == 0 && GetU32LE(head + 20) == 0)
            kind = fkRes32;
        return true;
    }
    // A non-zero image count makes it an icon for now. The search goes on because a fork whose map
    // lies at 65536 or beyond has a non-zero word here too: offset 0x00010000 reads as count 256.
    if ((y & 0xFFFF) != 0) {
        kind = fkIcon;
        sub = t;
    }
    // In a fork, bytes 4 to 7 are the big-endian offset of the resource map.
    const int64_t d = GetU32BE(head + 4);
    if (d > 132 && d < size - 4) {
        uint8_t copy[4];
        ReadHeadAt(f, d + 4, copy, 4);
        if (std::memcmp(copy, head + 4, 4) == 0) {
            // A resource map repeating the fork header: look behind it for icon types.
            f.Seek(d + 8, TSeekOrigin::soBeginning);
            kind = HasMacIconTypes(f, size) ? fkMacIcon : fkTooLarge;
        } else {
            f.Seek(d + 8, TSeekOrigin::soBeginning);
            if (IsMacResourceLayout(f))
                kind = fkMacIcon;
        }
        if (size > kOneMB)
            kind = fkTooLarge;
    }
    return true;
}

bool Module(TStream& f, const uint8_t* head, int64_t, TFileKind& kind, int& sub) {
    if (GetU16LE(head) != 0x5A4D) // "MZ"
        return false;
    uint8_t lfa[2];
    ReadHeadAt(f, 60, lfa, 2);
    // In a file too short to hold this field the offset reads as 0, so the signature read is the
    // "MZ" start again and no kind is set.
    const int64_t ne = GetU16LE(lfa);
    uint8_t sig[4];
    ReadHeadAt(f, ne, sig, 4);
    if (sig[0] == 'N' && sig[1] == 'E') {
        kind = fkModule;
        // Sub-value 1 is a 16-bit NE module and 2 a PE one; a plain DOS program is claimed without
        // a kind.
        sub = 1;
    } else if (Is4(sig, "PE\0\0")) {
        kind = fkModule;
        sub = 2;
    }
    return true;
}

bool Riff(TStream&, const uint8_t* head, int64_t size, TFileKind& kind, int&) {
    if (!Is4(head, "RIFF"))
        return false;
    const int64_t r = GetU32LE(head + 4);
    // The RIFF size should leave out the 8-byte chunk header, but sizes counting all or half of it
    // pass too: a 1000-byte file may state 992, 996 or 1000.
    if (size == r || size == r + 8 || size == r + 4) {
        if (Is4(head + 8, "ACON"))
            kind = fkAnimatedCursor;
        else if (Is4(head + 8, "PAL "))
            kind = fkRiffPalette;
        if (size > kOneMB)
            kind = fkTooLarge;
    }
    return true;
}

bool Jpeg(TStream& f, const uint8_t* x, int64_t size, TFileKind& kind, int& sub) {
    if (!(x[0] == 0xFF && x[1] == 0xD8))
        return false;
    // The start-of-image marker is JPEG's alone; a file is opened as one only when a known
    // segment follows. Any application segment may come first: CMYK files often open with
    // Adobe's (EE).
    if (!(x[2] == 0xFF && ((x[3] >= 0xE0 && x[3] <= 0xEF) || x[3] == 0xFE || x[3] == 0xDB)))
        return true;
    kind = fkJpeg;
    // When no frame header is found sub is -1 and the kind stays fkJpeg.
    sub = GetJpegComponents(f);
    if (sub == 4)
        kind = fkCmykJpeg;
    if (size > LargestEditorFile)
        kind = fkTooLarge;
    return true;
}

bool Gif(TStream&, const uint8_t* x, int64_t, TFileKind& kind, int&) {
    if (!Is4(x, "GIF\0") && !Is4(x, "GIF8"))
        return false;
    kind = fkGif;
    return true;
}

bool Bmp(TStream&, const uint8_t* head, int64_t, TFileKind& kind, int&) {
    if (GetU16LE(head) != 0x4D42) // "BM"
        return false;
    kind = fkBmp;
    return true;
}

bool Png(TStream&, const uint8_t* x, int64_t, TFileKind& kind, int&) {
    if (!Is4(x, "\x89PNG"))
        return false;
    // A damaged line-ending check is still PNG's head, but no PNG to open.
    if (!Is4(x + 4, "\r\n\x1A\n"))
        return true;
    kind = fkPng;
    return true;
}

bool Psd(TStream&, const uint8_t* x, int64_t, TFileKind& kind, int& sub) {
    if (!Is4(x, "8BPS"))
        return false;
    // The version is passed on in sub even when it is not 1 and the file gets no kind.
    sub = GetU16BE(x + 4);
    if (sub == 1)
        kind = fkPsd;
    return true;
}

bool IconCollection(TStream&, const uint8_t* x, int64_t, TFileKind& kind, int&) {
    if (!Is4(x, "ICC0"))
        return false;
    if (GetU32LE(x + 4) == 1 && Is4(x + 8, "ICON"))
        kind = fkIconCollection;
    return true;
}

bool Project(TStream&, const uint8_t* x, int64_t, TFileKind& kind, int& sub) {
    if (!Is4(x, "\xB7ICP"))
        return false;
    kind = fkProject;
    sub = x[4];
    return true;
}

bool MacIcon(TStream& f, const uint8_t* x, int64_t size, TFileKind& kind, int&) {
    if (!Is4(x, "icns") && !Is4(x, "\x00\x05\x16\x07"))
        return false;
    // Starts the search for icon types behind the four signature bytes.
    f.Seek(4, TSeekOrigin::soBeginning);
    kind = HasMacIconTypes(f, size) ? fkMacIcon : fkTooLarge;
    if (size > kSixteenMB)
        kind = fkTooLarge;
    return true;
}

bool Pcx(TStream&, const uint8_t* x, int64_t size, TFileKind& kind, int&) {
    // The four bytes tested are weak evidence, so the file must also be longer than PCX's 128-byte
    // header.
    if (!IsPcxStart(x) || size <= 128)
        return false;
    kind = fkPcx;
    return true;
}

bool Zip(TStream&, const uint8_t* x, int64_t, TFileKind& kind, int&) {
    // This is the header of a first entry; an empty archive starts with other bytes and is not
    // matched.
    if (!Is4(x, "PK\x03\x04"))
        return false;
    kind = fkZip;
    return true;
}

bool Rar(TStream&, const uint8_t* head, int64_t, TFileKind& kind, int&) {
    if (!Is4(head, "Rar!"))
        return false;
    // RAR 1.5-4 and RAR 5 signatures; a file that merely starts with the letters is neither
    // a rar nor a zip archive.
    if ((head[4] == 0x1A && head[5] == 0x07 && head[6] == 0x00) ||
        (head[4] == 0x1A && head[5] == 0x07 && head[6] == 0x01 && head[7] == 0x00))
        kind = fkRar;
    return true;
}

bool Tiff(TStream&, const uint8_t* x, int64_t, TFileKind& kind, int& sub) {
    // "II*" with another fourth byte is TIFF's head too (the TIFF reader names the fault).
    if (!(x[0] == 'I' && x[1] == 'I' && x[2] == '*') && !Is4(x, "MM\0*"))
        return false;
    if (Is4(x, "II*\0") || Is4(x, "MM\0*")) {
        kind = fkTiff;
        // 42 is the value of the "*" byte in the head.
        sub = 42;
    }
    return true;
}

bool Res16(TStream&, const uint8_t* x, int64_t size, TFileKind& kind, int&) {
    // 0xFF announces a numeric resource type, here 2; the name after it must be text, since a
    // numeric name would start with 0xFF again.
    if (!(x[0] == 0xFF && x[1] == 0x02 && x[2] == 0x00 && size > 20 && IsNameChar(x[3])))
        return false;
    kind = fkRes16;
    return true;
}

bool Tga(TStream& f, const uint8_t* x, int64_t size, TFileKind& kind, int&) {
    // Two bytes of the head rule out most files before the stream is read.
    if (x[1] >= 2 || !IsTgaImageType(x[2]))
        return false;
    // IsTgaHeader reads from the current position, which earlier tests may have moved.
    f.Seek(0, TSeekOrigin::soBeginning);
    if (!IsTgaHeader(f, size))
        return false;
    kind = fkTga;
    return true;
}

} // namespace sniff

} // namespace glint
