// File kind detection and the module icon-group walks.
#include "iconformats/filekinds.h"
#include "iconformats/fileformats.h"
#include "iconformats/modulepieces.h"
#include "iconformats/neimage.h"
#include "iconformats/peimage.h"

#include "foundation/filemappingstream.h"
#include "foundation/filesystem.h"
#include "platform/endian.h"
#include "platform/exception.h"
#include "platform/streams.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace glint {

// Works in two passes over the registry and stops at the first entry that tells the kind, so
// registry order decides between entries that would both match. Sizes of 0 or less give fkEmpty; 1
// to 4 bytes stay fkUnknown and nothing is read.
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
    uint8_t head[kSniffHead];
    ReadHeadAt(f, 0, head, sizeof head);
    // Signatures first: each head belongs to one format. Formats without one (TGA) are looked
    // for only when no signature gave a kind.
    const std::vector<TFileFormat>& formats = FileFormats();
    // Tries one entry. A Signature test sees only the head and size, takes the kind from the entry
    // and leaves subValue at 0; a Sniff may read on in the stream and sets kind and subValue
    // itself.
    const auto told = [&](const TFileFormat& format) {
        if (format.Signature) {
            if (!format.Signature(head, size))
                return false;
            kind = format.Kind;
            return true;
        }
        return format.Sniff && format.Sniff(f, head, size, kind, subValue);
    };
    for (const TFileFormat& format : formats)
        if (!format.NoSignature && told(format))
            break;
    // The kind decides here, not told's result: a kind set by a sniff that returned false also
    // keeps the second pass from running.
    if (kind != fkUnknown)
        return;
    for (const TFileFormat& format : formats)
        if (format.NoSignature && told(format))
            break;
}

void DetectFileKind(const QString& path, TFileKind& kind, int& subValue) {
    kind = fkUnknown;
    subValue = 0;
    // A held copy settles the answer even when detection throws: the path is not tried afterwards.
    if (const std::unique_ptr<TStream> held = TFileMappingStream::TReadOnce::Peek(path)) {
        try {
            DetectStreamKind(*held, kind, subValue);
        } catch (const Exception&) {
        }
        return;
    }
    // The length is asked before opening, so an empty file is fkEmpty even where opening it would
    // fail.
    const int64_t size = GetFileLength(path);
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
        // Caught ahead of the general handler, which would leave the kind at fkUnknown.
        kind = fkCannotOpen;
        subValue = 0;
    } catch (const Exception&) {
        // Detection never raises; a read failure midway leaves what was found so far.
    }
}

// ---- icon groups of modules ---------------------------------------------------------------

namespace {


// A view of bytes owned by the caller. u16 and u32 check nothing, so has must have passed for
// their range first.
struct Mod {
    const uint8_t* p;
    size_t n;
    // Subtracts instead of adding, so a huge offset cannot wrap round: with n 100, off 98 and len
    // 4, 4 <= 2 fails.
    bool has(size_t off, size_t len) const { return off <= n && len <= n - off; }
    uint16_t u16(size_t off) const { return GetU16LE(p + off); }
    uint32_t u32(size_t off) const { return GetU32LE(p + off); }
};

// Icon groups of an NE module: the entries of its icon-group type record.
int WalkNe(const uint8_t* data, size_t size, bool& has) {
    try {
        const TNEResourceTable table = ReadNEResourceTable(data, size);
        const TNETypeRecord* groups = table.Type(14);
        // Set by the type record being there, even if it has no entries; 14 is the Windows
        // resource type for icon groups.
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
        // No resource tree at all is -1; a tree without icon groups goes on, with has false.
        if (!count.hasRoot) return -1;
        has = count.hasType;
        // Clamped because a larger count could turn negative as an int and be taken for the -1 of
        // a failure.
        return count.leaves > INT32_MAX ? INT32_MAX : int(count.leaves);
    } catch (const EPEException&) {
        return -1;
    }
}

// Sets both outputs before any check, so callers may pass them uninitialised and they are defined
// on every return.
int Walk(const uint8_t* data, size_t size, bool& is64, bool& has) {
    is64 = false;
    has = false;
    const Mod m{data, size};
    // The DOS header takes 64 bytes, and its last four, at 60, hold the offset of the NE or PE
    // header.
    if (data == nullptr || !m.has(0, 64) || data[0] != 'M' || data[1] != 'Z')
        return -1;
    const size_t hdr = m.u32(60);
    // Covers both comparisons below: with hdr 200 in 203 bytes only three are left, and the answer
    // is -1.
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

// Answers from has and not from the count, so an NE icon-group record without entries still gives
// true.
bool HasModuleIconGroups(const uint8_t* data, size_t size) {
    bool is64, has;
    Walk(data, size, is64, has);
    return has;
}

namespace {

// The walk over the mapped file; a file cut short meanwhile is walked again as it is now.
int CountInPieces(const QString& path, bool& is64, bool& has) {
    // At most two passes: the second always returns.
    for (int attempt = 0;; ++attempt) {
        const TModulePieces pieces = attempt == 0 ? TModulePieces(path) : TModulePieces(path, TModulePieces::TAsItIsNow{});
        if (pieces.InPieces() && !pieces.Shortened()) {
            // A PE module's directory is all the count reads of it.
            is64 = pieces.Is64();
            has = pieces.IconGroups() > 0;
            // A count of 0 is not final here: the walk below tells 0 from -1 and sets is64 and has
            // anew.
            if (pieces.IconGroups() > 0) return pieces.IconGroups();
        }
        const QByteArray& bytes = pieces.Bytes();
        const int count = Walk(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), is64, has);
        // A file cut short on the first pass is tried once more; if it is short again, the count
        // just made is dropped for -1.
        if (!pieces.Shortened() || attempt > 0) return pieces.Shortened() ? -1 : count;
    }
}

} // namespace

int CountModuleIconGroups(const QString& path, bool& is64) {
    // Cleared before the try, so it is defined even if opening the pieces throws.
    is64 = false;
    try {
        bool has = false;
        return CountInPieces(path, is64, has);
    } catch (const Exception&) {
        return -1;
    }
}

bool HasModuleIconGroups(const QString& path) {
    try {
        bool is64 = false, has = false;
        CountInPieces(path, is64, has);
        return has;
    } catch (const Exception&) {
        return false;
    }
}

QString ModuleCutShort(int64_t held) {
    return QStringLiteral("the file ends before its resources do (%1 bytes held)").arg(held);
}

// Damage "X" with 3 groups gives "X; 3 icon groups name ..."; with no damage the group text stands
// alone.
QString WithGroupsWithoutImages(const QString& damage, int groups) {
    if (groups <= 0) return damage;
    const QString told = groups == 1 ? QStringLiteral("1 icon group names images the module does not hold")
                                     : QStringLiteral("%1 icon groups name images the module does not hold").arg(groups);
    return damage.isEmpty() ? told : damage + QStringLiteral("; ") + told;
}

QString ModuleResourceDamage(const uint8_t* data, size_t size) {
    const Mod m{data, size};
    if (data == nullptr || !m.has(0, 64) || data[0] != 'M' || data[1] != 'Z') return {};
    const size_t hdr = m.u32(60);
    // Two bytes are enough to tell NE; the PE test further down asks for its four itself.
    if (!m.has(hdr, 2)) return {};
    const QString cut = ModuleCutShort(int64_t(size));
    if (data[hdr] == 'N' && data[hdr + 1] == 'E') {
        try {
            const TNEResourceTable table = ReadNEResourceTable(data, size);
            for (const TNETypeRecord& type : table.types)
                for (const TNEResource& r : type.entries) {
                    uint64_t start = 0, count = 0;
                    // One resource whose block cannot be had from the bytes present is enough to
                    // report the cut.
                    if (!table.Block(r, size, start, count)) return cut;
                }
        } catch (const Exception& e) {
            return e.Message();
        }
        return {};
    }
    if (!m.has(hdr, 4) || std::memcmp(data + hdr, "PE\0\0", 4) != 0) return {};
    try {
        const TPEHeaders headers = ReadPEHeaders(data, size);
        const auto [rva, dirSize] = headers.Directory(2);
        // Directory 2 is the resource table; an address of 0 means the image has none, so nothing
        // can be damaged.
        if (rva == 0) return {};
        const int s = headers.SectionOfRva(rva);
        if (s < 0) return QStringLiteral("no section holds its resource directory");
        const TPESectionHeader& sec = headers.sections[size_t(s)];
        // Measures the whole section holding the directory, so a file ending past the directory
        // but inside that section counts as cut: rawSize 4096 with rawHeld 1000, for example.
        if (sec.rawHeld < sec.rawSize) return cut;
    } catch (const Exception& e) {
        return e.Message();
    }
    return {};
}

// An exception gives an empty text too, so empty does not prove that the file could be read.
QString ModuleResourceDamage(const QString& path) {
    try {
        const TModulePieces pieces(path);
        return pieces.Damage();
    } catch (const Exception&) {
        return {};
    }
}

} // namespace glint
