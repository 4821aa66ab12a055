// File kind detection and the module icon-group walks.
#include "iconformats/agrfile.h"
#include "iconformats/neimage.h"
#include "iconformats/peimage.h"

#include "foundation/FileMappingStream.h"
#include "foundation/afilesys.h"
#include "platform/Endian.h"
#include "platform/Exception.h"
#include "platform/Streams.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace glint {

namespace {

constexpr int64_t kOneMB = 1048576;
constexpr int64_t kSixteenMB = 16777216;
// Upper limit, in bytes, on how much HasMacIconTypes searches from the stream's current position.
constexpr int kMacWindow = 5600;

// Reads n bytes at off; what lies past the end reads as zero. Returns the bytes really read.
int64_t ReadAt(TStream& s, int64_t off, uint8_t* buf, int64_t n) {
    // Clearing first lets callers compare fixed-size fields without checking the returned count:
    // after a read of a 10-byte file into a 24-byte buffer, bytes 10 to 23 are zero.
    std::memset(buf, 0, size_t(n));
    if (off < 0)
        return 0;
    s.Seek(off, TSeekOrigin::soBeginning);
    int64_t got = s.Read(buf, n);
    return got < 0 ? 0 : got;
}

// Compares exactly four bytes with memcmp, because tags such as "PE\0\0" and "\x00\x05\x16\x07"
// contain zero bytes that a string compare would stop at.
bool Is4(const uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

const char* const kMacIconTypes[34] = {
    "ICN#", "ic14", "ic13", "ic12", "ic11", "ic10", "ic09", "ic08", "ic07", "icp6", "icp5",
    "icp4", "ic04", "ic05", "it32", "t8mk", "ich#", "ich4", "ich8", "ih32", "h8mk", "icn#",
    "icl4", "icl8", "il32", "l8mk", "ics#", "ics4", "ics8", "is32", "s8mk", "icm#", "icm4",
    "icm8"};

// Each of the first four bytes must come from its own small set, so 0A 05 01 08 passes while 0A 04
// 01 08 fails on the second byte.
bool IsPcxStart(const uint8_t* h) {
    return (h[0] == 10 || h[0] == 12) && (h[1] == 0 || h[1] == 2 || h[1] == 3 || h[1] == 5) &&
           (h[2] == 0 || h[2] == 1) && (h[3] == 0 || h[3] == 1 || h[3] == 4 || h[3] == 8);
}

bool IsTgaImageType(uint8_t t) { return (t >= 1 && t <= 3) || (t >= 9 && t <= 11); }

bool IsNameChar(uint8_t ch) {
    return ch == '-' || ch == '.' || ch == '_' || (ch >= '0' && ch <= '9') ||
           (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
}

} // namespace

// TGA has no signature at its start, so this judges whether the header fields are plausible. It
// reads at the current position and puts the position back.
bool IsTgaHeader(TStream& file, int64_t size) {
    const int64_t start = file.Position();
    // An 18-byte header plus at least one byte of content must remain.
    if (size - start < 19)
        return false;
    uint8_t h[18];
    const int64_t got = file.Read(h, 18);
    file.Seek(start, TSeekOrigin::soBeginning);
    if (got != 18)
        return false;
    // Byte 7 is the bit size of a colour map entry, zero when there is no map, and byte 16 is the
    // pixel depth.
    const uint8_t entrySize = h[7], depth = h[16];
    return IsTgaImageType(h[2]) && h[1] < 2 &&
           (entrySize == 0 || entrySize == 15 || entrySize == 16 || entrySize == 24 ||
            entrySize == 32) &&
           (depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32);
}

// Searches for the codes as plain bytes at any offset, without parsing records. The search starts
// at the current position, which callers set first and get back unchanged.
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
    // Cuts off the part of the buffer that a short read left unfilled, so the search sees just
    // bytes from the file.
    window.truncate(int(got));
    for (const char* code : kMacIconTypes)
        if (window.contains(QByteArrayView(code, 4)))
            return true;
    return false;
}

// Looks for one number pattern at two offsets counted from the start of the file, whatever the
// position on entry, and restores that position.
bool IsMacResourceLayout(TStream& file) {
    const int64_t start = file.Position();
    bool found = false;
    for (int64_t off : {int64_t(271), int64_t(287)}) {
        uint8_t b[10];
        if (ReadAt(file, off, b, 10) != 10)
            continue;
        const int a = GetU16LE(b), bb = GetU16LE(b + 2), c = GetU16LE(b + 4),
                  d = GetU16LE(b + 6), e = GetU16LE(b + 8);
        // The first four values must run a, a+1, a+2, a+4 and the fifth must be a+3; for example
        // 5, 6, 7, 9, 8 passes.
        if (bb - a == 1 && c - bb == 1 && d - c == 2 && d - e == 1) {
            found = true;
            break;
        }
    }
    file.Seek(start, TSeekOrigin::soBeginning);
    return found;
}

// Walks the marker segments from the start of the file to the first C0 or C2 frame header and
// returns its component count. The result is -1 if the data ends or a marker does not begin with
// FF. The file position is not restored.
int GetJpegComponents(TStream& file) {
    // Every step moves forward by at least the two marker bytes, so the walk ends with the file.
    file.Seek(0, TSeekOrigin::soBeginning);
    for (;;) {
        uint8_t m[2];
        if (file.Read(m, 2) != 2 || m[0] != 0xFF)
            return -1;
        const uint8_t code = m[1];
        // These markers stand alone with no length field, so the next marker follows at once.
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
            // The six bytes after the length are precision (1), height (2), width (2) and the
            // component count (1), hence index 5.
            return frame[5];
        }
        // The length counts its own two bytes, so it is added to the position of the length field:
        // with lenPos 4 and length 16 the next marker is at 20.
        file.Seek(lenPos + length, TSeekOrigin::soBeginning);
    }
}

// Picks one branch by the first bytes; a branch that matches but rejects the details leaves
// fkUnknown, and just the TGA test is tried after it. The meaning of subValue depends on the kind.
// Both outputs are set along the way, so a read that throws leaves the findings made up to then.
void DetectStreamKind(TStream& f, TFileKind& kind, int& subValue) {
    kind = fkUnknown;
    subValue = 0;
    const int64_t size = f.Size();
    if (size <= 0) {
        kind = fkEmpty;
        return;
    }
    if (size <= 4)
        return;

    // 24 bytes reach the furthest field used below, the 32-bit value at offset 20. In shorter
    // files the missing bytes read as zero.
    uint8_t head[24];
    ReadAt(f, 0, head, sizeof head);
    const uint8_t* x = head;
    const uint16_t c = GetU16LE(head);
    const uint16_t t = GetU16LE(head + 2);
    bool skipTga = false;

    // Icon and cursor files start with a zero word and type 1 or 2, but a Mac resource fork whose
    // data offset is 256 also starts 00 00 01 00. Both are therefore told apart inside this
    // branch.
    if (c == 0 && t <= 2) {
        const uint32_t xv = GetU32LE(head);
        const uint32_t y = GetU32LE(head + 4);
        if (xv == 0 && y == 32) {
            // A 32-bit resource file opens with an empty entry: data size 0, header size 32, then
            // type and name each stored as FFFF 0000.
            if (GetU32LE(head + 8) == 0xFFFF && GetU32LE(head + 12) == 0xFFFF && size > 20 &&
                GetU32LE(head + 16) == 0 && GetU32LE(head + 20) == 0)
                kind = fkRes32;
        } else {
            // The low word is the image count; a header announcing no images is not taken as an
            // icon.
            if ((y & 0xFFFF) != 0) {
                kind = fkIcon;
                subValue = t;
            }
            // Read as a fork, bytes 4 to 7 are the big-endian offset of the resource map. An icon
            // file with one 32x32 image has 01 00 20 20 there, giving 16785440, so the size test
            // keeps smaller icons out of the fork check.
            const int64_t d = GetU32BE(head + 4);
            if (d > 132 && d < size - 4) {
                uint8_t copy[4];
                ReadAt(f, d + 4, copy, 4);
                // The map begins with a copy of the fork header, so its own offset field should
                // reappear at d + 4: for d = 1000, bytes 1004 to 1007 must equal bytes 4 to 7.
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
        }
    } else if (c == 1) {
        if (GetU32LE(head + 18) == 40) {
            kind = size > LargestEditorFile ? fkTooLarge : fkIcon;
            subValue = 4;
        }
    } else if (c == 0x5A4D) { // "MZ"
        uint8_t lfa[2];
        // The word at 60 locates the newer header. If the file ends before it, the offset is 0 and
        // the "MZ" found there matches neither signature.
        ReadAt(f, 60, lfa, 2);
        const int64_t ne = GetU16LE(lfa);
        uint8_t sig[4];
        ReadAt(f, ne, sig, 4);
        if (sig[0] == 'N' && sig[1] == 'E') {
            kind = fkModule;
            subValue = 1;
        } else if (Is4(sig, "PE\0\0")) {
            kind = fkModule;
            subValue = 2;
        }
    } else if (Is4(x, "RIFF")) {
        const int64_t r = GetU32LE(head + 4);
        // The size field normally leaves out the first 8 bytes, but two other ways of counting are
        // accepted: a 1008-byte file passes with 1000, 1004 or 1008.
        if (size == r || size == r + 8 || size == r + 4) {
            if (Is4(head + 8, "ACON"))
                kind = fkAnimatedCursor;
            else if (Is4(head + 8, "PAL "))
                kind = fkRiffPalette;
            if (size > kOneMB)
                kind = fkTooLarge;
        }
    } else if (x[0] == 0xFF && x[1] == 0xD8 && x[2] == 0xFF &&
               ((x[3] >= 0xE0 && x[3] <= 0xEF) || x[3] == 0xFE || x[3] == 0xDB)) {
        // Any application segment may come first: CMYK files often open with Adobe's (EE).
        kind = fkJpeg;
        // Stays -1 when no frame header was found; the file still counts as a JPEG.
        subValue = GetJpegComponents(f);
        if (subValue == 4)
            kind = fkCmykJpeg;
        if (size > LargestEditorFile)
            kind = fkTooLarge;
    } else if (Is4(x, "GIF\0") || Is4(x, "GIF8")) {
        kind = fkGif;
    } else if (c == 0x4D42) { // "BM"
        kind = fkBmp;
    } else if (Is4(x, "\x89PNG") && Is4(head + 4, "\r\n\x1A\n")) {
        kind = fkPng;
    } else if (Is4(x, "8BPS")) {
        // The version is kept in subValue even when it is not 1 and the kind stays unknown.
        subValue = GetU16BE(head + 4);
        if (subValue == 1)
            kind = fkPsd;
    } else if (Is4(x, "ICC0")) {
        if (GetU32LE(head + 4) == 1 && Is4(head + 8, "ICON"))
            kind = fkIconCollection;
    } else if (Is4(x, "\xB7ICP")) {
        kind = fkProject;
        subValue = head[4];
    } else if (Is4(x, "icns") || Is4(x, "\x00\x05\x16\x07")) {
        f.Seek(4, TSeekOrigin::soBeginning);
        // Without a listed type code in the searched window the result is fkTooLarge, whatever the
        // size.
        kind = HasMacIconTypes(f, size) ? fkMacIcon : fkTooLarge;
        if (size > kSixteenMB)
            kind = fkTooLarge;
    } else if (IsPcxStart(x) && size > 128) {
        // The four-byte PCX test is weak, so the file must also be longer than the 128-byte PCX
        // header.
        kind = fkPcx;
        skipTga = true;
    } else if (Is4(x, "PK\x03\x04")) {
        kind = fkZip;
    } else if (Is4(x, "Rar!")) {
        // RAR 1.5-4 and RAR 5 signatures; a file that merely starts with the letters is neither
        // a rar nor a zip archive.
        if ((head[4] == 0x1A && head[5] == 0x07 && head[6] == 0x00) ||
            (head[4] == 0x1A && head[5] == 0x07 && head[6] == 0x01 && head[7] == 0x00))
            kind = fkRar;
    } else if (c == 0x4D4D || c == 0x4949) { // "MM", "II"
        if (Is4(x, "II*\0") || Is4(x, "MM\0*")) {
            kind = fkTiff;
            subValue = 42;
        }
    } else if (x[0] == 0xFF && x[1] == 0x02 && x[2] == 0x00 && size > 20 && IsNameChar(x[3])) {
        // FF 02 00 is a numeric resource type, and the byte after it must be able to start a
        // textual name.
        kind = fkRes16;
    }

    // Last resort for files no branch identified. A TGA starting 00 00 02 00 00 00 00 00 first
    // enters the icon branch as type 2 with no images, stays unknown there and is recognised here.
    if (kind == fkUnknown && !skipTga && x[1] < 2 && IsTgaImageType(x[2])) {
        f.Seek(0, TSeekOrigin::soBeginning);
        if (IsTgaHeader(f, size))
            kind = fkTga;
    }
}

void DetectFileKind(const QString& path, TFileKind& kind, int& subValue) {
    kind = fkUnknown;
    subValue = 0;
    // A stream already held for this path is examined in place of opening the file; if reading it
    // fails, the outputs keep what was found so far.
    if (const std::unique_ptr<TStream> held = TFileMappingStream::TReadOnce::Peek(path)) {
        try {
            DetectStreamKind(*held, kind, subValue);
        } catch (const Exception&) {
        }
        return;
    }
    const int64_t size = GetFileLength(path);
    // A negative length is treated like zero, so fkCannotOpen can come up just for files reported
    // as longer than 4 bytes.
    if (size <= 0) {
        kind = fkEmpty;
        return;
    }
    if (size <= 4)
        return;
    try {
        TFileStream f(path, fmOpenRead | fmShareDenyNone);
        DetectStreamKind(f, kind, subValue);
    } catch (const EFOpenError&) {
        // Handled apart from other exceptions so that a failed open is told from a failed read,
        // which keeps its partial result.
        kind = fkCannotOpen;
        subValue = 0;
    } catch (const Exception&) {
        // Detection never raises; a read failure midway leaves what was found so far.
    }
}

// ---- icon groups of modules ---------------------------------------------------------------

namespace {


// A view of bytes owned by the caller. u16 and u32 do not check bounds, so has() must be called
// first.
struct Mod {
    const uint8_t* p;
    size_t n;
    // Subtracting after the first test cannot wrap, unlike off + len: with n = 100, off = 98 and
    // len = 4, only 2 bytes remain and the answer is false.
    bool has(size_t off, size_t len) const { return off <= n && len <= n - off; }
    uint16_t u16(size_t off) const { return GetU16LE(p + off); }
    uint32_t u32(size_t off) const { return GetU32LE(p + off); }
};

// Icon groups of an NE module: the entries of its icon-group type record.
int WalkNe(const uint8_t* data, size_t size, bool& has) {
    try {
        const TNEResourceTable table = ReadNEResourceTable(data, size);
        const TNETypeRecord* groups = table.Type(14);
        // Set after the table was read, so an unreadable table returns -1 and leaves the false set
        // by Walk.
        has = groups != nullptr;
        return groups ? int(groups->entries.size()) : 0;
    } catch (const ENEError&) {
        return -1;
    }
}

// Icon groups of a PE image: one per icon-group item of its resource tree.
int WalkPe(const uint8_t* data, size_t size, bool& is64, bool& has) {
    try {
        const TPEResourceTypeCount count = CountPEResources(data, size, QStringLiteral("14"), is64);
        // No resource root gives -1, whereas a root without icon groups gives 0.
        if (!count.hasRoot) return -1;
        has = count.hasType;
        return count.leaves > INT32_MAX ? INT32_MAX : int(count.leaves);
    } catch (const EPEException&) {
        return -1;
    }
}

// Returns the group count, or -1 when the data is no NE or PE module or its resources cannot be
// read. Both outputs are reset before any test, so callers may pass uninitialised variables.
int Walk(const uint8_t* data, size_t size, bool& is64, bool& has) {
    is64 = false;
    has = false;
    const Mod m{data, size};
    // The DOS header takes 64 bytes, and its last four, at 60, give the offset of the NE or PE
    // header.
    if (data == nullptr || !m.has(0, 64) || data[0] != 'M' || data[1] != 'Z')
        return -1;
    const size_t hdr = m.u32(60);
    if (!m.has(hdr, 4))
        return -1;
    if (data[hdr] == 'N' && data[hdr + 1] == 'E')
        return WalkNe(data, size, has);
    if (std::memcmp(data + hdr, "PE\0\0", 4) == 0)
        return WalkPe(data, size, is64, has);
    return -1;
}

} // namespace

int CountModuleIconGroups(const uint8_t* data, size_t size, bool& is64) {
    bool has;
    return Walk(data, size, is64, has);
}

int CountModuleIconGroups(const uint8_t* data, size_t size, bool& is64, bool& hasGroups) {
    return Walk(data, size, is64, hasGroups);
}

bool HasModuleIconGroups(const uint8_t* data, size_t size) {
    bool is64, has;
    // The count can be ignored because has stays false on failures.
    Walk(data, size, is64, has);
    return has;
}

int CountModuleIconGroups(const QString& path, bool& is64) {
    is64 = false;
    TFileMappingStream view(path);
    // The mapping must outlive the call, since the walk reads straight from its memory.
    return CountModuleIconGroups(view.Memory(), size_t(view.Size()), is64);
}

bool HasModuleIconGroups(const QString& path) {
    TFileMappingStream view(path);
    return HasModuleIconGroups(view.Memory(), size_t(view.Size()));
}

// Returns a description of the first damage found, or an empty string. Empty also covers data that
// is not an NE or PE module, so it does not prove that the data is a module.
QString ModuleResourceDamage(const uint8_t* data, size_t size) {
    const Mod m{data, size};
    if (data == nullptr || !m.has(0, 64) || data[0] != 'M' || data[1] != 'Z') return {};
    const size_t hdr = m.u32(60);
    if (!m.has(hdr, 2)) return {};
    const QString cut = QStringLiteral("the file ends before its resources do (%1 bytes held)").arg(size);
    if (data[hdr] == 'N' && data[hdr + 1] == 'E') {
        try {
            const TNEResourceTable table = ReadNEResourceTable(data, size);
            for (const TNETypeRecord& type : table.types)
                for (const TNEResource& r : type.entries) {
                    uint64_t start = 0, count = 0;
                    // One resource whose block cannot be placed within the held size is enough;
                    // the rest are not checked.
                    if (!table.Block(r, size, start, count)) return cut;
                }
        } catch (const Exception& e) {
            // The parser's own message becomes the description of the damage.
            return e.Message();
        }
        return {};
    }
    if (!m.has(hdr, 4) || std::memcmp(data + hdr, "PE\0\0", 4) != 0) return {};
    try {
        const TPEHeaders headers = ReadPEHeaders(data, size);
        const auto [rva, dirSize] = headers.Directory(2);
        // An address of zero means the image has no resource directory, which is not damage.
        if (rva == 0) return {};
        const int s = headers.SectionOfRva(rva);
        if (s < 0) return QStringLiteral("no section holds its resource directory");
        const TPESectionHeader& sec = headers.sections[size_t(s)];
        // Judges the whole section that holds the directory, not single resources: rawSize 4096
        // with rawHeld 1024 is reported as cut.
        if (sec.rawHeld < sec.rawSize) return cut;
    } catch (const Exception& e) {
        return e.Message();
    }
    return {};
}

QString ModuleResourceDamage(const QString& path) {
    TFileMappingStream view(path);
    return ModuleResourceDamage(view.Memory(), size_t(view.Size()));
}

} // namespace glint
