#include "iconformats/iconresupdate.h"
#include "iconformats/filekinds.h"
#include "iconformats/peimage.h"
#include "iconformats/iconimage.h"
#include "iconformats/pemodule.h"
#include "iconformats/modulepieces.h"
#include "iconformats/resourcegraphics.h"
#include "platform/endian.h"
#include "platform/filepatch.h"
#include "platform/mappedbytes.h"
#include "platform/processmappings.h"
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace glint {

namespace {

const QString SNotLibrary = QStringLiteral("Not icon library file");
const QString SIconAmounts = QStringLiteral("Icon amounts in source file and library are different");
const QString SImageAmounts = QStringLiteral("Icon %1: images amounts in file and library are different");
const QString SDataSizes = QStringLiteral("Icon %1, subicon %2: data sizes in source file and library are different");
const QString SInvalidIcon = QStringLiteral("Invalid icon in the source file");
const QString SFrames = QStringLiteral("Icon %1: frame quantity in source file and library are different");
const QString SProtector = QStringLiteral("Exe-protector is possible used by file creator");
const QString SNotFound = QStringLiteral("Icon %1, subicon %2: the old image data were not found in the file");
const QString SSigned = QStringLiteral("The file is signed: saving icons into it would break its signature");
const QString SRenamed = QStringLiteral("Icon %1 was renamed from \"%2\" to \"%3\": icon names cannot be changed in this module");
const QString SShared = QStringLiteral("Icon %1, subicon %2 would change too: the file shares its image data with an edited icon");
const QString SNameTaken = QStringLiteral("Icon %1: the name \"%2\" is taken by another icon of the module");
const QString SNotKept = QStringLiteral("Icon %1: the rebuilt module would not hold it as the library does");
const QString SWide = QStringLiteral("A 64-bit module can take only images of unchanged size");
const QString SWideBytes = QStringLiteral("A 64-bit module can take only images whose stored data keep their byte count: "
                                          "icon %1, subicon %2 keeps its size, but its %3 now take %4 bytes instead of %5");
const QString SWideRebuild = QStringLiteral("The resources of a 64-bit module cannot be rebuilt");
const QString SChanged = QStringLiteral("The file was changed outside the program while it was being saved");

// The bytes a module stores for the image: a PNG-packed image's PNG, not its unpacked pixels.
QByteArray Stored(const TIconImage& image) {
    TIconDirEntry entry;
    return image.FileData(entry);
}

// Per icon, per image: what the library's images are stored as (packing an edited image once),
// asked once a write-back: asking looks into a PNG's chunks, and the pages it looked at are given
// back. A missing icon has no images.
using TStoredImages = std::vector<std::vector<QByteArray>>;

TStoredImages StoredImages(const TIconLibrary& library) {
    TStoredImages stored(size_t(library.GetCount()));
    TLookedAtBytes looked;
    for (int i = 0; i < library.GetCount(); ++i)
        if (const TIcon* icon = library.GetIcon(i))
            for (int j = 0; j < icon->Images().Count(); ++j) {
                stored[size_t(i)].push_back(Stored(*icon->Images()[j]));
                looked.Add(stored[size_t(i)].back());
            }
    return stored;
}

// Whether a library's image bytes are the module's: known without reading either where the
// library's lie at the same place of this very file, in a mapping made while the file was as it
// is now and not written to since (an image read when the window opened the file and not edited),
// else compared; bytes compared leave the process's pages again, so that a look at every image
// does not leave the whole file resident.
class TSameBytes {
public:
    TSameBytes(int fd, const QByteArray& module) : base_(module.constData()), held_(module.size()) {
        struct stat st {};
        known_ = ::fstat(fd, &st) == 0;
        device_ = st.st_dev;
        inode_ = st.st_ino;
    }
    // ours: bytes of the library; theirs: bytes of the module.
    bool operator()(const QByteArray& ours, const QByteArray& theirs) {
        if (ours.size() != theirs.size()) return false;
        if (ours.constData() == theirs.constData() || SamePlace(ours, theirs)) return true;
        const bool same = ours == theirs;
        looked_.Add(ours);
        looked_.Add(theirs);
        return same;
    }

private:
    bool SamePlace(const QByteArray& ours, const QByteArray& theirs) {
        const char* at = theirs.constData();
        if (!known_ || ours.isEmpty() || at < base_ || at + theirs.size() > base_ + held_ || !InMappedBytes(ours.constData()))
            return false;
        if (!places_) places_.emplace();
        const std::optional<TMappedFilePlaces::TPlace> place = places_->Place(ours.constData(), ours.size());
        if (!place || place->device != device_ || place->inode != inode_ || place->offset != at - base_) return false;
        // The file of the library's mapping unchanged since it was mapped (asked once a mapping), and
        // no page under the bytes a copy of our own that a patch left holding the bytes before it.
        const auto [known, fresh] = unchanged_.try_emplace(place->mapping, false);
        if (fresh) known->second = !MappedFileChanged(ours.constData());
        return known->second && places_->NoPagesCopied(ours.constData(), ours.size());
    }

    const char* base_;
    int64_t held_;
    bool known_ = false;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    std::optional<TMappedFilePlaces> places_;
    std::map<int, bool> unchanged_;
    TLookedAtBytes looked_;
};

// The module file as a write-back finds it: one open of it (for writing too when written in
// place), its bytes mapped over that open and its icons as it holds them now. Nothing of it is
// read whole: the icons' bytes are read where they stand, the rest stays on disk.
struct TModuleFile {
    TModuleFile(const QString& path, bool writable) : path(path), file(path, writable) {
        const int mapped = ::fcntl(file.Handle(), F_DUPFD_CLOEXEC, 0);
        copied = ::fcntl(file.Handle(), F_DUPFD_CLOEXEC, 0);
        if (mapped < 0 || copied < 0) {
            if (mapped >= 0) ::close(mapped);
            throw EFOpenError(QStringLiteral("Cannot open file \"%1\"").arg(path));
        }
        pieces = std::make_shared<TModulePieces>(path, TFileMappingStream::TReadOnce::TOpen(mapped, file.Size(), {}));
        icons.LoadFromPieces(path, pieces);
        // Cut short or rewritten while it was read: what was read is not the file's.
        if (pieces->Shortened()) throw EReadError(QStringLiteral("Cannot read file \"%1\": %2").arg(path, pieces->Damage()));
        if (!file.Unchanged()) throw EReadError(SChanged);
        same.emplace(file.Handle(), pieces->Bytes());
        stored = StoredImages(icons);
    }
    ~TModuleFile() { ::close(copied); }
    TModuleFile(const TModuleFile&) = delete;
    TModuleFile& operator=(const TModuleFile&) = delete;

    const QByteArray& Bytes() const { return pieces->Bytes(); }

    QString path;
    TFilePatch file;
    // A descriptor of the same open for copying the file's ranges.
    int copied = -1;
    std::shared_ptr<TModulePieces> pieces;
    TIconLibrary icons;
    // What its images are stored as.
    TStoredImages stored;
    // Asks whether a library image's bytes are the module's.
    std::optional<TSameBytes> same;
};

// The PE headers of the bytes, when they are a PE image.
bool PeHeaders(const QByteArray& bytes, TPEHeaders& headers) {
    try {
        headers = ReadPEHeaders(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
        return true;
    } catch (const EPEException&) {
        return false;
    }
}

bool IsSigned(const QByteArray& bytes) {
    TPEHeaders h;
    return PeHeaders(bytes, h) && (h.Directory(4).first != 0 || h.Directory(4).second != 0);
}

// Whether the module read back holds the library: each icon under its name with its images'
// bytes as expected (matched by name, as a rebuild may reorder the groups). -1 when it does, else
// the first icon that does not, with in image the first image that differs (-1 when none is
// found). The bytes expected of an image the write left as it was are the module's own, so that
// the library's images, which may share a mapping nothing gives back, are not read.
int FirstIconNotKept(const TIconLibrary& back, const TIconLibrary& library, const TStoredImages& expected, int& image) {
    std::vector<bool> taken(size_t(back.GetCount()), false);
    // Every image is read: its pages leave the process again.
    TLookedAtBytes looked;
    // The icons read back by name, in their order.
    QHash<QString, std::vector<int>> named;
    for (int k = 0; k < back.GetCount(); ++k) named[back.Icons.Name(k)].push_back(k);
    for (int i = 0; i < library.GetCount(); ++i) {
        image = -1;
        bool found = false;
        static const std::vector<int> none;
        const auto place = named.constFind(library.Icons.Name(i));
        for (const int k : place == named.cend() ? none : *place) {
            if (found) break;
            if (taken[size_t(k)] || !back.GetIcon(k)) continue;
            const TIconImageList& images = back.GetIcon(k)->Images();
            if (images.Count() != int(expected[size_t(i)].size())) continue;
            int differs = -1;
            for (int j = 0; j < images.Count() && differs < 0; ++j) {
                const QByteArray read = Stored(*images[j]);
                if (read != expected[size_t(i)][size_t(j)]) differs = j;
                looked.Add(read);
                looked.Add(expected[size_t(i)][size_t(j)]);
            }
            if (differs < 0) {
                taken[size_t(k)] = true;
                found = true;
            } else if (image < 0) {
                image = differs;
            }
        }
        if (!found) return i;
    }
    return -1;
}

// Why a 64-bit module, whose resources are not rebuilt, cannot take the library: the first
// image whose stored data changed byte count, in the user's terms.
QString WideRefusal(const TModuleFile& m, const TIconLibrary& library, const TStoredImages& stored) {
    const TIconLibrary& source = m.icons;
    if (source.GetCount() != library.GetCount()) return SWideRebuild;
    for (int i = 0; i < library.GetCount(); ++i) {
        if (!source.GetIcon(i)) return SWideRebuild;
        const TIconImageList& ours = library.GetIcon(i)->Images();
        const TIconImageList& theirs = source.GetIcon(i)->Images();
        if (ours.Count() != theirs.Count()) return SWideRebuild;
        for (int j = 0; j < ours.Count(); ++j) {
            const QByteArray& now = stored[size_t(i)][size_t(j)];
            const QByteArray& before = m.stored[size_t(i)][size_t(j)];
            if (now.size() == before.size()) continue;
            if (ours[j]->GetWidth() != theirs[j]->GetWidth() || ours[j]->GetHeight() != theirs[j]->GetHeight())
                return SWide;
            const bool png = now.startsWith("\x89PNG");
            return SWideBytes.arg(i).arg(j)
                .arg(png ? QStringLiteral("compressed PNG data") : QStringLiteral("data"))
                .arg(now.size())
                .arg(before.size());
        }
    }
    return SWideRebuild;
}

// For each image of the module's icon, the library image that stands for it: the first one left
// that stores the same bytes (untouched), else of its size and depth, else of its size (a depth
// changed), else the first one left (a new size). Empty when the counts differ.
std::vector<int> ModuleOrder(const TIconImageList& module, const TIconImageList& ours,
                             const std::vector<QByteArray>& theirBytes, const std::vector<QByteArray>& ourBytes,
                             TSameBytes& same) {
    if (module.Count() != ours.Count()) return {};
    std::vector<int> order(size_t(module.Count()), -1);
    std::vector<bool> taken(size_t(ours.Count()), false);
    enum { sameBytes, sizeAndDepth, size, any };
    for (const int match : {sameBytes, sizeAndDepth, size, any})
        for (int k = 0; k < module.Count(); ++k) {
            const TIconImage& theirs = *module[k];
            for (int j = 0; j < ours.Count() && order[size_t(k)] < 0; ++j) {
                if (taken[size_t(j)]) continue;
                // Sides and depths only where the bytes did not tell: asking them may unpack a PNG.
                bool takes = match == any;
                if (match == sameBytes) {
                    takes = same(ourBytes[size_t(j)], theirBytes[size_t(k)]);
                } else if (match != any) {
                    takes = ours[j]->GetWidth() == theirs.GetWidth() && ours[j]->GetHeight() == theirs.GetHeight() &&
                            (match == size || ours[j]->GetBitsPerPixel() == theirs.GetBitsPerPixel());
                }
                if (takes) {
                    order[size_t(k)] = j;
                    taken[size_t(j)] = true;
                }
            }
        }
    return order;
}

// The library with the images of each icon in the module's order, where they were only put in
// another (an editor sorts an icon's images when it saves it): the module keeps its own order, and
// every image is compared with the one it replaces. Null when every icon stands in that order;
// else stored, the library's images as stored, is put in that order too.
std::unique_ptr<TIconLibrary> InModuleOrder(TModuleFile& m, const TIconLibrary& library, TStoredImages& stored) {
    const TIconLibrary& source = m.icons;
    if (source.GetCount() != library.GetCount()) return nullptr;
    std::vector<std::vector<int>> orders;
    bool reordered = false;
    for (int i = 0; i < library.GetCount(); ++i) {
        if (!library.GetIcon(i) || !source.GetIcon(i)) return nullptr;
        orders.push_back(ModuleOrder(source.GetIcon(i)->Images(), library.GetIcon(i)->Images(), m.stored[size_t(i)],
                                     stored[size_t(i)], *m.same));
        for (size_t k = 0; k < orders.back().size(); ++k) reordered |= orders.back()[k] != int(k);
    }
    if (!reordered) return nullptr;
    auto out = std::make_unique<TIconLibrary>();
    for (int i = 0; i < library.GetCount(); ++i) {
        auto icon = std::make_unique<TIcon>();
        const TIconImageList& ours = library.GetIcon(i)->Images();
        if (orders[size_t(i)].empty()) {
            icon->Assign(library.GetIcon(i));
        } else {
            std::vector<QByteArray> bytes;
            for (const int j : orders[size_t(i)]) {
                icon->Images().Add(ours[j]->CreateCopy());
                bytes.push_back(stored[size_t(i)][size_t(j)]);
            }
            stored[size_t(i)] = std::move(bytes);
        }
        out->Icons.InsertIcon(i, library.Icons.Name(i), std::move(icon));
    }
    return out;
}

// The 16-bit words of bytes that stand at offset in the image, summed, the checksum field's
// left out: a byte at an odd place is the high half of its word.
uint64_t WordSum(const char* bytes, int64_t count, int64_t offset, int64_t checksumAt) {
    uint64_t sum = 0;
    const auto* p = reinterpret_cast<const uint8_t*>(bytes);
    for (int64_t k = 0; k < count; ++k) {
        const int64_t at = offset + k;
        if (checksumAt >= 0 && at >= checksumAt && at < checksumAt + 4) continue;
        sum += (at & 1) ? uint64_t(p[k]) << 8 : uint64_t(p[k]);
    }
    return sum;
}

// The folded sum of the whole file's words, the checksum field's left out, its holes skipped:
// for a stored checksum that was not the file's.
uint32_t FoldedFileSum(int fd, int64_t size, int64_t checksumAt) {
    constexpr int64_t kPiece = int64_t(1) << 20;
    QByteArray piece(qsizetype(kPiece), Qt::Uninitialized);
    uint64_t sum = 0;
    for (int64_t at = 0; at < size;) {
        off_t data = ::lseek(fd, off_t(at), SEEK_DATA);
        if (data < 0) data = errno == ENXIO ? off_t(size) : off_t(at);
        if (data >= size) break;
        off_t hole = ::lseek(fd, data, SEEK_HOLE);
        if (hole <= data || hole > size) hole = off_t(size);
        for (at = data; at < hole;) {
            const int64_t n = std::min<int64_t>(kPiece, hole - at);
            if (TFileMappingStream::ReadFileAt(fd, piece.data(), n, at) != n)
                throw EReadError(QStringLiteral("The module file was cut short while it was read"));
            sum += WordSum(piece.constData(), n, at, checksumAt);
            sum = (sum & 0xFFFF) + (sum >> 16);
            at += n;
        }
    }
    while (sum > 0xFFFF) sum = (sum & 0xFFFF) + (sum >> 16);
    return uint32_t(sum);
}

// The image checksum of the file once the patches are written over it, from the checksum it
// stores (the sum of its words plus its length, the sum folded to 16 bits with end-around carry,
// so that a word's change changes it by as much): only the patched words are read. A stored
// value that cannot be such a sum has the file's words summed instead (its holes skipped).
uint32_t PatchedChecksum(TModuleFile& m, const std::map<int64_t, QByteArray>& patches, int64_t checksumAt,
                         uint32_t stored) {
    const int64_t size = m.file.Size();
    // The patches' words, runs of them joined where they meet.
    uint64_t before = 0, after = 0;
    std::vector<std::pair<int64_t, int64_t>> runs;
    for (const auto& [at, bytes] : patches) {
        const int64_t from = at & ~int64_t(1), to = std::min<int64_t>((at + bytes.size() + 1) & ~int64_t(1), size);
        if (!runs.empty() && from <= runs.back().second) runs.back().second = std::max(runs.back().second, to);
        else runs.push_back({from, to});
    }
    for (const auto& [from, to] : runs) {
        const QByteArray old = m.file.Read(from, to - from);
        if (old.size() != to - from) throw EReadError(QStringLiteral("The module file was cut short while it was read"));
        QByteArray now = old;
        for (auto it = patches.lower_bound(from - 1); it != patches.end() && it->first < to; ++it) {
            const int64_t a = std::max(it->first, from), b = std::min<int64_t>(it->first + it->second.size(), to);
            if (a < b) std::memcpy(now.data() + (a - from), it->second.constData() + (a - it->first), size_t(b - a));
        }
        before += WordSum(old.constData(), old.size(), from, checksumAt);
        after += WordSum(now.constData(), now.size(), from, checksumAt);
    }
    uint32_t folded = stored - uint32_t(size);
    // A sum of an image's words folded is 1 to 0xFFFF: its "MZ" is not zero.
    if (folded == 0 || folded > 0xFFFF) folded = FoldedFileSum(m.copied, size, checksumAt);
    const uint64_t changed = (uint64_t(folded) - 1 + after % 0xFFFF + 0xFFFF - before % 0xFFFF) % 0xFFFF + 1;
    return uint32_t(changed + uint64_t(size));
}

QString Patch(TModuleFile& m, const TIconLibrary& library, const TStoredImages& stored) {
    const QByteArray& bytes = m.Bytes();
    // Any change would break the signature.
    if (IsSigned(bytes)) return SSigned;
    const TIconLibrary& source = m.icons;
    if (source.GetCount() != library.GetCount()) return SIconAmounts;
    // Bytes are compared as the file stores them: a PNG-packed image as its PNG.
    const TStoredImages& old = m.stored;
    for (int i = 0; i < library.GetCount(); ++i) {
        if (!source.GetIcon(i)) return SImageAmounts.arg(i);
        if (stored[size_t(i)].size() != old[size_t(i)].size()) return SImageAmounts.arg(i);
        for (size_t j = 0; j < old[size_t(i)].size(); ++j)
            if (stored[size_t(i)][j].size() != old[size_t(i)][j].size()) return SDataSizes.arg(i).arg(j);
    }
    // Patching writes image bytes only: a new name needs the resources rebuilt.
    for (int i = 0; i < library.GetCount(); ++i)
        if (library.Icons.Name(i) != source.Icons.Name(i))
            return SRenamed.arg(i).arg(source.Icons.Name(i), library.Icons.Name(i));
    // An image read as bytes of the file's own (shared from its mapping) stands where they lie:
    // its place is known without a search, and so are the images that share it.
    const char* base = bytes.constData();
    const int64_t held = bytes.size();
    const auto placeOf = [&](const QByteArray& image) -> int64_t {
        if (image.isEmpty() || image.constData() < base || image.constData() + image.size() > base + held) return -1;
        return int64_t(image.constData() - base);
    };
    struct TPlaced {
        int64_t at, size;
        int icon, image;
    };
    std::vector<TPlaced> placed;
    bool allPlaced = true;
    for (int i = 0; i < library.GetCount(); ++i)
        for (size_t j = 0; j < old[size_t(i)].size(); ++j) {
            const int64_t at = placeOf(old[size_t(i)][j]);
            if (at < 0) allPlaced = false;
            else placed.push_back({at, old[size_t(i)][j].size(), i, int(j)});
        }
    // Other images are looked for in the part of the file the module's readers reach, learnt from
    // its headers and tables (which come first).
    constexpr int64_t kTables = 64 * 1024;
    const int64_t reach =
        std::min(held, ModuleReach(QByteArray::fromRawData(base, qsizetype(std::min(held, kTables))), m.file.Size()));
    const QByteArray reached = QByteArray::fromRawData(base, qsizetype(reach));
    bool searched = false;
    std::map<int64_t, QByteArray> patches;
    // The module's bytes with the patches so far and one more, for telling apart occurrences of
    // one image.
    const auto patched = [&](int64_t at, const QByteArray& image) {
        QByteArray trial(reached.constData(), reached.size());
        for (const auto& [place, b] : patches) trial.replace(qsizetype(place), b.size(), b);
        trial.replace(qsizetype(at), image.size(), image);
        return trial;
    };
    // What the file holds once patched: the module's own bytes but where an image is written.
    TStoredImages expected = old;
    for (int i = 0; i < library.GetCount(); ++i)
        for (size_t j = 0; j < stored[size_t(i)].size(); ++j) {
            const QByteArray& image = stored[size_t(i)][j];
            const QByteArray& before = old[size_t(i)][j];
            if ((*m.same)(image, before)) continue;
            expected[size_t(i)][j] = image;
            int64_t at = placeOf(before);
            if (at < 0) {
                searched = true;
                int count = 0;
                at = FindFirstOccurrence(before, reached, count);
                if (at < 0) return SNotFound.arg(i).arg(j);
                if (count > 1) {
                    // The occurrence that reads back as the new image, tried in memory.
                    for (; at >= 0; at = FindNextOccurrence(before, reached, at + 1)) {
                        TIconLibrary check;
                        check.LoadFromBytes(m.path, patched(at, image));
                        if (check.GetCount() == library.GetCount() && check.GetIcon(i) &&
                            check.GetIcon(i)->Images().Count() == int(stored[size_t(i)].size()) &&
                            Stored(*check.GetIcon(i)->Images()[int(j)]) == image)
                            break;
                    }
                    if (at < 0) return SNotFound.arg(i).arg(j);
                }
            }
            // Two images of one place: the later one stands, as it would written over the other;
            // places that only overlap would mix them.
            const auto next = patches.lower_bound(at);
            if ((next != patches.end() && next->first != at && next->first < at + image.size()) ||
                (next != patches.begin() && std::prev(next)->first + std::prev(next)->second.size() > at))
                return SShared.arg(i).arg(j);
            patches[at] = image;
        }
    if (patches.empty()) return {};
    // Image data that several icons share in the file would change for all of them.
    for (const TPlaced& p : placed)
        for (auto it = patches.lower_bound(p.at - held); it != patches.end() && it->first < p.at + p.size; ++it) {
            if (it->first + it->second.size() <= p.at) continue;
            if (it->first != p.at || it->second.size() != p.size || stored[size_t(p.icon)][size_t(p.image)] != it->second)
                return SShared.arg(p.icon).arg(p.image);
        }
    // A PE image keeps a valid checksum when it had one.
    TPEHeaders headers;
    int64_t checksumAt = -1;
    uint32_t checksum = 0;
    if (PeHeaders(bytes, headers)) {
        const size_t at = headers.optOffset + 64;
        if (at + 4 <= size_t(held) && GetU32LE(reinterpret_cast<const uint8_t*>(base) + at) != 0) {
            checksumAt = int64_t(at);
            checksum = PatchedChecksum(m, patches, checksumAt, GetU32LE(reinterpret_cast<const uint8_t*>(base) + at));
        }
    }
    // Written over the file where the old bytes stand, nothing else touched; what was written is
    // written back when anything after fails.
    if (!m.file.Unchanged()) return SChanged;
    try {
        for (const auto& [place, image] : patches) m.file.Write(place, image);
        if (checksumAt >= 0) {
            QByteArray sum(4, '\0');
            PutU32LE(reinterpret_cast<uint8_t*>(sum.data()), checksum);
            m.file.Write(checksumAt, sum);
        }
        if (searched || !allPlaced) {
            // Places found by a search: the file is read back as it is now.
            TIconLibrary back;
            back.LoadFromPieces(m.path, std::make_shared<TModulePieces>(m.path, TModulePieces::TAsItIsNow{}));
            int image = -1;
            const int icon = FirstIconNotKept(back, library, expected, image);
            if (icon >= 0) {
                m.file.Undo();
                return SShared.arg(icon).arg(std::max(image, 0));
            }
        }
        m.file.Sync();
    } catch (...) {
        try {
            m.file.Undo();
        } catch (const std::exception&) {
        }
        throw;
    }
    return {};
}

QString Rebuild(TModuleFile& m, const QString& destination, const TIconLibrary& library, const TStoredImages& stored) {
    const QByteArray& file = m.Bytes();
    TPEHeaders headers;
    if (PeHeaders(file, headers) && headers.is64) return WideRefusal(m, library, stored);
    if (IsSigned(file)) return SSigned;
    TPEResourceModule module;
    {
        // The items share the mapped bytes; what the module keeps as it stands is copied from the
        // file when written.
        const TResourceDetails::TShareData share(file);
        module.LoadFromBytes(file);
    }
    module.SetSourceFile(m.copied, m.file.Size());

    std::vector<TIconGroupResourceDetails*> groups;
    for (int i = 0; i < module.GetResourceCount(); ++i)
        if (auto* g = dynamic_cast<TIconGroupResourceDetails*>(module.GetResourceDetails(i))) {
            if (g->GetImageCount() == 0) return SInvalidIcon;
            groups.push_back(g);
        }
    if (int(groups.size()) != library.GetCount()) return SIconAmounts;
    // Every group's members are found before any image resource is added, through the module's
    // index: one look-up each, not a walk of the module.
    std::vector<std::vector<TIconCursorResourceDetails*>> members;
    {
        const TResourceModule::TLookupIndex lookup(module);
        for (size_t i = 0; i < groups.size(); ++i) {
            if (groups[i]->GetImageCount() != library.GetIcon(int(i))->Images().Count()) return SFrames.arg(i);
            std::vector<TIconCursorResourceDetails*> images;
            for (int j = 0; j < groups[i]->GetImageCount(); ++j) {
                TIconCursorResourceDetails* image = groups[i]->GetImage(j);
                if (!image)
                    throw Exception(QStringLiteral("Icon %1, subicon %2: the image resource is missing").arg(i).arg(j));
                images.push_back(image);
            }
            members.push_back(images);
        }
    }
    // Two groups of one name and language would leave one of them in the module.
    {
        QSet<std::pair<int32_t, QString>> names;
        names.reserve(qsizetype(groups.size()));
        for (size_t i = 0; i < groups.size(); ++i) {
            const std::pair<int32_t, QString> key{groups[i]->ResourceLanguage, library.Icons.Name(int(i)).toCaseFolded()};
            if (names.contains(key)) return SNameTaken.arg(i).arg(library.Icons.Name(int(i)));
            names.insert(key);
        }
    }
    // Only what changed is written: an image whose bytes are the module's keeps its resource and
    // directory entry, an edited one takes its resource's place and number, and a group with
    // neither a change nor a new name keeps its directory as it is.
    std::map<const TResourceDetails*, QByteArray> before;
    for (const auto& images : members)
        for (const TIconCursorResourceDetails* member : images) before.emplace(member, member->Data().Bytes());
    // Whether each image is as the module holds it, asked once; an image resource an unchanged
    // entry names stays as it is for that entry.
    std::vector<std::vector<bool>> untouched(groups.size());
    std::set<const TResourceDetails*> kept;
    // What the new file holds: the module's own bytes but where an image is written.
    TStoredImages expected = stored;
    for (size_t i = 0; i < groups.size(); ++i)
        for (size_t j = 0; j < members[i].size(); ++j) {
            const QByteArray& theirs = before[members[i][j]];
            untouched[i].push_back((*m.same)(stored[i][j], theirs));
            if (!untouched[i][j]) continue;
            kept.insert(members[i][j]);
            expected[i][j] = theirs;
        }
    // New numbers, for edited images whose resource is shared with other bytes, start above every
    // icon resource of the module, so none repeats.
    int next = 0;
    for (int i = 0; i < module.GetResourceCount(); ++i) {
        const TResourceDetails* d = module.GetResourceDetails(i);
        if (d->ResourceType() == QLatin1String("3")) next = std::max(next, d->ResourceName().toInt());
    }
    // An image resource several groups share keeps one number while they store the same bytes
    // in it; a group whose image differs gets a resource of its own, which later groups storing
    // the same bytes share.
    std::map<const TIconCursorResourceDetails*, std::vector<std::pair<int, QByteArray>>> written;
    for (size_t i = 0; i < groups.size(); ++i) {
        const TIcon& icon = *library.GetIcon(int(i));
        if (groups[i]->ResourceName() != library.Icons.Name(int(i))) groups[i]->SetResourceName(library.Icons.Name(int(i)));
        QByteArray dir = groups[i]->Data().Bytes();
        bool changed = false;
        for (size_t j = 0; j < members[i].size(); ++j) {
            TIconCursorResourceDetails* member = members[i][j];
            if (untouched[i][j]) continue;
            changed = true;
            TIconDirEntry e;
            const QByteArray data = icon.Images()[int(j)]->FileData(e);
            std::vector<std::pair<int, QByteArray>>& versions = written[member];
            const auto same = std::find_if(versions.begin(), versions.end(), [&](const auto& v) { return v.second == data; });
            int number = groups[i]->GetImageId(int(j));
            if (same != versions.end()) {
                number = same->first;
            } else {
                if (!versions.empty() || kept.count(member)) {
                    number = ++next;
                    if (next > 0xFFFF) throw Exception(QStringLiteral("Too many images for one module"));
                    auto* copy = static_cast<TIconCursorResourceDetails*>(TResourceDetails::CreateNew(
                        ResourceDetailsClassOf<TIconResourceDetails>(), &module, member->ResourceLanguage,
                        QString::number(number)));
                    if (!copy) throw Exception(QStringLiteral("Too many images for one module"));
                    copy->CodePage = member->CodePage;
                    copy->MemoryFlags = member->MemoryFlags;
                    member = copy;
                }
                versions.emplace_back(number, data);
                TMemoryStream bytes(data);
                member->ChangeData(bytes);
            }
            uint8_t* entry = reinterpret_cast<uint8_t*>(dir.data()) + 6 + 14 * j;
            e.Encode(entry);
            PutU16LE(entry + 12, uint16_t(number));
        }
        if (!changed) continue;
        TMemoryStream d(dir);
        groups[i]->ChangeData(d);
    }
    // Written as it is made, then read back before it replaces the old file.
    TSaveFileStream out(destination);
    try {
        // Each item's bytes leave the process's pages once written: the module passes through.
        TLookedAtBytes written;
        QByteArray last;
        module.WriteTo(out, [&](const TResourceDetails& item, QByteArray& bytes) {
            written.Add(last);
            last = bytes = item.Data().Bytes();
            return true;
        });
        written.Add(last);
    } catch (const EPEException& e) {
        return e.Message();
    }
    TIconLibrary back;
    back.LoadFromPieces(destination, std::make_shared<TModulePieces>(
                                         destination, TFileMappingStream::TReadOnce::TOpen(out.OpenWritten(), out.Size(), {})));
    int image = -1;
    const int lost = FirstIconNotKept(back, library, expected, image);
    if (lost >= 0) return SNotKept.arg(lost);
    // Another program's change since the file was read would be lost.
    if (!m.file.Unchanged()) return SChanged;
    out.Commit();
    return {};
}

} // namespace

int64_t FindNextOccurrence(const QByteArray& pattern, const QByteArray& buffer, int64_t start) {
    if (pattern.isEmpty() || start < 0) return -1;
    const qsizetype at = buffer.indexOf(pattern, qsizetype(start));
    return at < 0 ? -1 : int64_t(at);
}

int64_t FindFirstOccurrence(const QByteArray& pattern, const QByteArray& buffer, int& count) {
    count = 0;
    const int64_t first = FindNextOccurrence(pattern, buffer, 0);
    for (int64_t at = first; at >= 0; at = FindNextOccurrence(pattern, buffer, at + 1)) ++count;
    return first;
}

QString PatchIconData(const QString& path, const TIconLibrary& library) {
    TModuleFile module(path, true);
    return Patch(module, library, StoredImages(library));
}

QString RebuildIconResources(const QString& sourcePath, const QString& destination, const TIconLibrary& library) {
    TModuleFile module(sourcePath, QFileInfo(destination).absoluteFilePath() == QFileInfo(sourcePath).absoluteFilePath());
    return Rebuild(module, destination, library, StoredImages(library));
}

QString UpdateIconLibraryFile(const QString& path, const TIconLibrary& library) {
    TFileKind kind;
    int sub = 0;
    DetectFileKind(path, kind, sub);
    if (kind != fkModule) return SNotLibrary;
    try {
        // One open and one read of the file serve the patch and the rebuild.
        TModuleFile module(path, true);
        TStoredImages stored = StoredImages(library);
        const std::unique_ptr<TIconLibrary> ordered = InModuleOrder(module, library, stored);
        const TIconLibrary& writing = ordered ? *ordered : library;
        QString message = Patch(module, writing, stored);
        if (!message.isEmpty() && message != SSigned && message != SChanged && sub == 2) {
            const QString rebuilt = Rebuild(module, path, writing, stored);
            // Say why the in-place method failed as well as why the rebuild did, once each.
            if (rebuilt.isEmpty()) message.clear();
            else if (rebuilt != message) message += "\n" + rebuilt;
        }
        return message;
    } catch (const std::exception& e) {
        return SProtector + " (" + QString::fromUtf8(e.what()) + ")";
    }
}

} // namespace glint
