// Reading and writing icon collections. One bounded item reader serves every entry point: counts
// are checked against the bytes left, a record cut short ends the file with its error.
#include "iconformats/iconcollection.h"
#include "foundation/filemappingstream.h"
#include "foundation/filesystem.h"
#include "foundation/strings.h"
#include "foundation/binarystreams.h"
#include "iconformats/icon.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/icontransparency.h"
#include "iconformats/iconimage.h"
#include "iconformats/memoryzip.h"
#include "platform/exception.h"
#include "platform/mappedbytes.h"
#include "platform/streams.h"
#include "platform/bitmap.h"
#include <QFile>
#include <algorithm>
#include <functional>
#include <memory>

namespace glint {

namespace {

constexpr char Magic[] = "ICC0";
constexpr char IconTag[] = "ICON";
constexpr char SourceTag[] = "SRSF";
constexpr int32_t Version = 1;
// The least an item record takes: an empty name, the image count and the two source fields.
constexpr int64_t MinItemBytes = 1 + 4 + 8;
constexpr int64_t ImageEntryBytes = 12;

struct TCollectionError {};  // the file is no collection or ends inside an item

void Require(bool ok) {
    if (!ok) throw TCollectionError{};
}

bool ReadTag(TStream& s, const char* tag) {
    if (s.Remaining() < 4) return false;
    return s.ReadBytes(4) == QByteArray(tag, 4);
}

void ReadHeader(TStream& s) {
    Require(ReadTag(s, Magic));
    Require(s.Remaining() >= 4 && s.ReadI32LE() == Version);
    Require(ReadTag(s, IconTag));
}

// An image record that the stream holds whole.
void ReadImage(TStream& s, TIcon& icon) {
    const int64_t start = s.Position();
    Require(s.Remaining() >= 1);
    if (s.ReadU8() != 0) {
        Require(s.Remaining() >= ImageEntryBytes);
        s.ReadBytes(8);
        const uint32_t size = s.ReadU32LE();
        Require(size <= uint64_t(s.Remaining()));
    }
    s.SetPosition(start);
    auto image = std::make_unique<TIconImage>();
    image->ReadFromStream(s);
    // A header with nonsense sides or depth is refused, as the icon file reader does.
    if (image->HeaderFits()) icon.Images().Add(std::move(image));
}

struct TItem {
    QString name;
    std::unique_ptr<TIcon> icon;
    int32_t source = -1, indexInSource = -1;
};

TItem ReadItem(TStream& s) {
    TItem item;
    try {
        item.name = ReadCompactString(s);
        Require(s.Remaining() >= 4);
        const int32_t count = s.ReadI32LE();
        // Every image record takes at least a byte.
        Require(count >= 0 && count <= s.Remaining());
        item.icon = std::make_unique<TIcon>();
        for (int32_t i = 0; i < count; ++i) ReadImage(s, *item.icon);
        Require(s.Remaining() >= 8);
        item.source = s.ReadI32LE();
        item.indexInSource = s.ReadI32LE();
    } catch (const EStreamError&) {
        throw TCollectionError{};
    }
    return item;
}

// The item count, not beyond what the bytes left can hold.
int32_t ReadItemCount(TStream& s) {
    Require(s.Remaining() >= 4);
    const int32_t count = s.ReadI32LE();
    Require(count >= 0);
    return count;
}

// The source list after the items: true when the tag is there and the list reads.
bool ReadSourceList(TStream& s, QStringList& list) {
    if (!ReadTag(s, SourceTag)) return false;
    try {
        ReadStringList(s, list);
        return true;
    } catch (const EStreamError&) {
        return false;
    }
}

[[noreturn]] void UnknownFormat(const QString& path) {
    throw Exception(path.isEmpty() ? QStringLiteral("Unknown file format")
                                   : QStringLiteral("Unknown file format: %1").arg(path));
}

TMemoryStream ReadWholeFile(const QString& fileName) {
    // From the open the file's kind was read from, when one lives.
    if (const QByteArray* held = TFileMappingStream::TReadOnce::Held(fileName)) return TMemoryStream(*held);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    return TMemoryStream(file.readAll());
}

// Reads the items of a collection stream, each handed to add; then the source list, when there.
// A damaged stream raises UnknownFormat(path) after the items read before.
void ReadCollection(TStream& s, const QString& path, const std::function<void(TItem&)>& add, QStringList* sources) {
    try {
        ReadHeader(s);
        const int32_t count = ReadItemCount(s);
        for (int32_t i = 0; i < count; ++i) {
            Require(s.Remaining() >= MinItemBytes);
            TItem item = ReadItem(s);
            add(item);
        }
    } catch (const TCollectionError&) {
        UnknownFormat(path);
    }
    QStringList list;
    if (ReadSourceList(s, list) && sources) *sources = list;
}

int32_t SourceEntry(const std::vector<int32_t>& list, int i) { return i < int(list.size()) ? list[size_t(i)] : -1; }

} // namespace

int TSourceFileList::IndexOf(const QString& file) const {
    QString key;
    for (; indexed_ < list_.size(); ++indexed_) {
        if (CaseFoldKey(list_[indexed_], key))
            index_[key].push_back(int(indexed_));
        else
            unindexed_.push_back(int(indexed_));
    }
    // Only names equal with letter case ignored can name the same file.
    std::vector<int> candidates;
    if (CaseFoldKey(file, key)) {
        if (const auto it = index_.constFind(key); it != index_.cend())
            candidates = *it;
        // A name with surrogates may still equal a keyed one.
        for (const int i : unindexed_)
            if (list_[i].compare(file, Qt::CaseInsensitive) == 0)
                candidates.push_back(i);
        std::sort(candidates.begin(), candidates.end());
    } else {
        for (int i = 0; i < list_.size(); ++i)
            if (list_[i].compare(file, Qt::CaseInsensitive) == 0)
                candidates.push_back(i);
    }
    for (const int i : candidates)
        if (list_[i] == file || SameFilePath(list_[i], file))
            return i;
    return -1;
}

void TLibrarySources::Clear() {
    SourceFiles.clear();
    SourceOfItem.clear();
    IndexInSource.clear();
}

bool WriteIconCollectionStream(TStream& s, const TIconList& items, const TLibrarySources& sources,
                               const TCollectionProgress& progress) {
    s.WriteBuffer(Magic, 4);
    s.WriteI32LE(Version);
    s.WriteBuffer(IconTag, 4);
    s.WriteI32LE(items.Count());
    // The pages of a mapped file written from leave the process as the writer goes: the items of
    // a large module would otherwise leave the whole file resident.
    TLookedAtBytes written;
    for (int i = 0; i < items.Count(); ++i) {
        if (progress && !progress(i, items.Count())) return false;
        WriteCompactString(s, items.Name(i));
        const TIcon* icon = items.GetIcon(i);
        const int count = icon ? std::min(icon->Images().Count(), 0xFFFF) : 0;
        s.WriteI32LE(count);
        for (int j = 0; j < count; ++j) {
            icon->Images()[j]->WriteToStream(s);
            written.Add(icon->Images()[j]->HeldData());
        }
        s.WriteI32LE(SourceEntry(sources.SourceOfItem, i));
        s.WriteI32LE(SourceEntry(sources.IndexInSource, i));
    }
    s.WriteBuffer(SourceTag, 4);
    WriteStringList(s, sources.SourceFiles);
    return !progress || progress(items.Count(), items.Count());
}

bool WriteIconCollection(const QString& fileName, const TIconList& items, const TLibrarySources& sources,
                         const TCollectionProgress& progress) {
    // Each item goes to the file as it is made: a library of thousands of items is never held
    // twice in memory. A stopped or failed save drops the temporary file and keeps the old one.
    TSaveFileStream file(fileName);
    if (!WriteIconCollectionStream(file, items, sources, progress)) return false;
    file.Commit();
    return true;
}

void OpenIconCollection(const QString& fileName, TIconList& items, TLibrarySources& sources) {
    TMemoryStream s = ReadWholeFile(fileName);
    items.Clear();
    sources.Clear();
    const auto add = [&](TItem& item) {
        sources.SourceOfItem.push_back(std::max(item.source, -1));
        sources.IndexInSource.push_back(item.indexInSource);
        items.AddIcon(item.name, std::move(item.icon));
    };
    // Indexes the file's own list does not hold (none at all when the file ends early).
    const auto dropUnknownSources = [&sources] {
        for (size_t i = 0; i < sources.SourceOfItem.size(); ++i)
            if (sources.SourceOfItem[i] >= sources.SourceFiles.size())
                sources.SourceOfItem[i] = sources.IndexInSource[i] = -1;
    };
    QStringList fileSources;
    try {
        ReadCollection(s, fileName, add, &fileSources);
    } catch (...) {
        dropUnknownSources();
        throw;
    }
    sources.SourceFiles = fileSources;
    dropUnknownSources();
}

void ImportIconCollection(const QString& fileName, TIconList& items, TLibrarySources& sources,
                          std::vector<uint32_t>* fingerprints) {
    TMemoryStream s = ReadWholeFile(fileName);
    const int32_t before = int32_t(sources.SourceFiles.size());
    struct TPending {
        int32_t source, indexInSource;
    };
    std::vector<TPending> pending;
    TBitmap work, work24;
    const auto add = [&](TItem& item) {
        if (fingerprints) {
            const uint32_t hash = IconDuplicateHash(work, work24, *item.icon);
            for (size_t p = 0; p < fingerprints->size() && int(p) < items.Count(); ++p)
                if ((*fingerprints)[p] == hash && items.GetIcon(int(p)) && items.GetIcon(int(p))->IsSameAs(*item.icon))
                    return;
            fingerprints->push_back(hash);
        }
        pending.push_back({item.source, item.indexInSource});
        items.AddIcon(item.name, std::move(item.icon));
    };
    QStringList fileSources;
    const auto finish = [&] {
        // Pairs of items read keep to the lists' parallel form even when the file is damaged.
        sources.SourceOfItem.resize(size_t(items.Count()) - pending.size(), -1);
        sources.IndexInSource.resize(sources.SourceOfItem.size(), -1);
        for (const TPending& p : pending) {
            // (-1, x) for an item without source; a source the file's list lacks gives no pair.
            const bool beyond = p.source >= fileSources.size();
            sources.SourceOfItem.push_back(p.source >= 0 && !beyond ? before + p.source : -1);
            sources.IndexInSource.push_back(beyond ? -1 : p.indexInSource);
        }
        sources.SourceFiles += fileSources;
    };
    try {
        ReadCollection(s, fileName, add, &fileSources);
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void ReadIconCollectionStream(TStream& stream, TIconLibrary& library) {
    library.Icons.Clear();
    ReadCollection(stream, QString(), [&](TItem& item) { library.Icons.AddIcon(item.name, std::move(item.icon)); },
                   nullptr);
}

bool LoadIconCollection(const QString& fileName, TIconLibrary& library) {
    TZipMemoFile zip;
    zip.LoadFromFile(fileName);
    const QByteArray entry = zip.ReadEntry(0);
    if (entry.size() > 255) {
        TSpanStream stream(entry);
        ReadIconCollectionStream(stream, library);
    }
    return library.GetCount() > 0;
}

} // namespace glint
