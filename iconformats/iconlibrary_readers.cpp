// Reading icon libraries: 32-bit modules, 16-bit libraries and modules, and the raw scan of
// files whose icon groups cannot be read.
#include "foundation/filemappingstream.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/filekinds.h"
#include "iconformats/neimage.h"
#include "iconformats/peloader.h"
#include "iconformats/pngimage.h"
#include "iconformats/iconimage.h"
#include "iconformats/pemodule.h"
#include "iconformats/modulepieces.h"
#include "platform/endian.h"
#include "platform/bitmap.h"
#include "platform/mappedbytes.h"
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <optional>

namespace glint {

namespace {

const uint8_t* Data(const QByteArray& b) { return reinterpret_cast<const uint8_t*>(b.constData()); }

int CountGroups(const QByteArray& bytes, bool& useLoader) {
    return CountModuleIconGroups(Data(bytes), size_t(bytes.size()), useLoader);
}

} // namespace

bool ProbeModuleBytes(const QByteArray& bytes, bool& is32) {
    is32 = false;
    if (bytes.size() < 64 || GetU16LE(Data(bytes)) != 0x5A4D) return false;
    const size_t at = GetU16LE(Data(bytes) + 60);
    if (at + 2 > size_t(bytes.size())) return false;
    const uint16_t sig = GetU16LE(Data(bytes) + at);
    is32 = sig == 0x4550;
    return sig == 0x4550 || sig == 0x454E;
}

TShareLibraryBytes::TShareLibraryBytes(const QByteArray& bytes, TIconList& items)
    : share_(bytes), bytes_(bytes), items_(items), first_(items.Count()) {}

TShareLibraryBytes::~TShareLibraryBytes() {
    if (InMappedBytes(bytes_.constData())) return;
    const auto each = [&](const auto& step) {
        for (int i = first_; i < items_.Count(); ++i)
            if (TIcon* icon = items_.GetIcon(i))
                for (int k = 0; k < icon->Images().Count(); ++k) step(*icon->Images()[k]);
    };
    int64_t shared = 0;
    each([&](const TIconImage& image) { shared += image.DataBytesIn(bytes_); });
    if (shared >= bytes_.size() - shared) return;
    try {
        each([&](TIconImage& image) { image.UnshareData(bytes_); });
    } catch (const std::bad_alloc&) {
        // What was not copied keeps sharing.
    }
}

bool ProbeModulePieces(const TModulePieces& pieces, bool& is32) { return ProbeModuleBytes(pieces.Bytes(), is32); }

bool ProbeModuleFile(const QString& path, bool& is32) {
    TModulePieces pieces(path);
    return ProbeModulePieces(pieces, is32);
}

// ---- 32-bit modules -------------------------------------------------------------------------

bool TICLReader::ReadGroupNames(const QString& type) {
    Names.Clear();
    TLoadedResourceModule module;
    if (!module.LoadFromBytes(bytes_)) return false;
    for (const QString& name : module.NamesOfType(type)) Names.InsertIcon(Names.Count(), name, nullptr);
    return true;
}

bool T32BitReader::ReadNamesOnly() { return ReadGroupNames(QStringLiteral("14")); }

bool T32BitReader::ReadIcons() {
    Names.Clear();
    TLoadedResourceModule module;
    if (!module.LoadFromBytes(bytes_)) return false;
    const TResourceModule::TLookupIndex lookup(module);
    for (const QString& name : module.NamesOfType(QStringLiteral("14"))) {
        auto icon = std::make_unique<TIcon>();
        try {
            icon->LoadFromModule(module, name);
        } catch (const Exception&) {
            // The icon keeps what it read.
        }
        Names.AddIcon(name, std::move(icon));
    }
    return Names.Count() > 0;
}

namespace {

// The images the group found in the module, none checked: waiting images stay unread.
bool HasImages(const TIcon* icon) { return icon && icon->ImagesAsRead().Count() > 0; }

} // namespace

bool TIconLibrary::Read32(const QByteArray& bytes, bool useLoader) {
    if (useLoader) {
        T32BitReader reader(FileName, bytes);
        if (!reader.ReadIcons()) return false;
        const int before = Icons.Count();
        while (reader.Names.Count() > 0) {
            if (HasImages(reader.Names.GetIcon(0))) {
                reader.Names.MoveIconTo(0, Icons);
            } else {
                reader.Names.Delete(0);
                ++GroupsWithoutImages;
            }
        }
        return Icons.Count() > before;
    }
    TPEResourceModule module;
    try {
        module.LoadFromBytes(bytes);
    } catch (const Exception&) {
        // Decoding errors leave what was read.
    }
    const TResourceModule::TLookupIndex lookup(module);
    for (int i = 0; i < module.GetResourceCount(); ++i) {
        const TResourceDetails& item = *module.GetResourceDetails(i);
        if (item.ResourceType().compare(QLatin1String("14"), Qt::CaseInsensitive) != 0) continue;
        auto icon = std::make_unique<TIcon>();
        try {
            icon->LoadFromGroupItem(module, item);
        } catch (const Exception&) {
        }
        if (HasImages(icon.get())) Icons.AddIcon(item.ResourceName(), std::move(icon));
        else ++GroupsWithoutImages;
    }
    return true;
}

// ---- 16-bit libraries -----------------------------------------------------------------------

QString DefaultItemName16(const QString& baseName, int index) {
    return QStringLiteral("%1 %2").arg(baseName).arg(index + 1, 3, 10, QLatin1Char('0'));
}

// Cursor libraries differ in their types (1 and 12, taken only exactly), their directories (type
// 2) and their images (hot spot first); cursors without images are dropped.
bool T16BitReader::Read(bool withIcons) {
    Names.Clear();
    LastError.clear();
    const QString base = QFileInfo(FileName).completeBaseName();
    try {
        const TNEResourceTable table = ReadNEResourceTable(Data(bytes_), size_t(bytes_.size()));
        const TNETypeRecord* icons = cursors_ ? table.TypeExact(0x8001) : table.Type(3);
        const TNETypeRecord* groups = cursors_ ? table.TypeExact(0x800C) : table.Type(14);
        if (!icons || !groups) throw ENEError(QStringLiteral("ResourceTable has an Error"));
        QStringList names = table.names;
        const bool libraryNames = !names.isEmpty() && names.first() == QLatin1String("ICL");
        if (libraryNames) names.removeFirst();
        const int count = int(groups->entries.size());
        // A library's table names its icons in order, so one cut short by an empty name still
        // names the icons before it; any other count of names says nothing about which is which.
        const int named = names.size() == count || (libraryNames && names.size() < count) ? int(names.size()) : 0;
        for (int g = 0; g < count; ++g) {
            const QString name = g < named ? names[g] : DefaultItemName16(base, g);
            std::unique_ptr<TIcon> icon;
            if (cursors_) icon = std::make_unique<TAdvancedCursor>();
            else icon = std::make_unique<TIcon>();
            if (withIcons) {
                // An error inside one group ends that group's images.
                try {
                    uint64_t start, length;
                    if (!table.Block(groups->entries[size_t(g)], size_t(bytes_.size()), start, length))
                        throw ENEError(QStringLiteral("ResourceTable has an Error"));
                    TSpanStream group(Data(bytes_) + start, int64_t(length));
                    int images = 0;
                    TIconDirHeader header;
                    if (cursors_) images = icon->ReadCursorDirectory(group, header) ? header.idCount : 0;
                    else images = icon->ReadDirectory(group);
                    for (int k = 0; k < images && group.Remaining() >= 14; ++k) {
                        const QByteArray entry = group.ReadBytes(14);
                        const uint16_t id = GetU16LE(Data(entry) + 12) ^ 0x8000;
                        const TNEResource* resource = nullptr;
                        for (const TNEResource& r : icons->entries)
                            if (r.id == id) {
                                resource = &r;
                                break;
                            }
                        if (!resource) throw ENEError(QStringLiteral("Icon Resource Not Found"));
                        uint64_t at, size;
                        if (!table.Block(*resource, size_t(bytes_.size()), at, size))
                            throw ENEError(QStringLiteral("ResourceTable has an Error"));
                        TIconDirEntry e = TIconDirEntry::Decode(Data(entry));
                        if (cursors_) {
                            // The hot spot, then at most what the block holds.
                            if (size < 4) throw ENEError(QStringLiteral("ResourceTable has an Error"));
                            const uint8_t* block = Data(bytes_) + at;
                            const uint32_t wanted = e.dwBytesInRes >= 4 ? e.dwBytesInRes - 4 : 0;
                            e.dwBytesInRes = uint32_t(std::min<uint64_t>(wanted, size - 4));
                            TSpanStream data(block + 4, int64_t(size - 4));
                            auto image = IconImageFromEntryData<TFileCursorImage>(data, e);
                            image->HotSpotX = GetI16LE(block);
                            image->HotSpotY = GetI16LE(block + 2);
                            // An image without data is nothing to show or keep.
                            if (image->HasData()) icon->Images().Add(std::move(image));
                        } else {
                            // A block is padded to the table's unit: the directory's byte count
                            // is the image when the block is that count padded, else the block.
                            const uint64_t unit = uint64_t(1) << std::min<int>(table.shift, 63);
                            const bool padded = e.dwBytesInRes > 0 && e.dwBytesInRes <= size && size - e.dwBytesInRes < unit;
                            if (!padded) e.dwBytesInRes = uint32_t(size);
                            TSpanStream block(Data(bytes_) + at, int64_t(size));
                            auto image = IconImageFromEntryData<TFileIconImage>(block, e);
                            if (image->HasData()) icon->Images().Add(std::move(image));
                        }
                    }
                } catch (const Exception& e) {
                    LastError = e.Message();
                }
                if (cursors_ && icon->Images().Count() == 0) continue;
            }
            if (withIcons) Names.AddIcon(name, std::move(icon));
            else Names.InsertIcon(Names.Count(), name, nullptr);
        }
    } catch (const Exception& e) {
        LastError = e.Message();
        Names.Clear();
        return false;
    }
    return true;
}

// ---- the raw scan ---------------------------------------------------------------------------

namespace {

constexpr int64_t kRegroupBudget = int64_t(1) << 24; // icon-to-entry comparisons, at most

int RowBytes(int w, int b) { return ((w * b + 31) / 32) * 4; }

bool IsScanSide(int w) {
    static constexpr int sides[] = {16, 18, 20, 22, 24, 28, 30, 32, 40, 48, 50, 64, 80, 96, 128, 256, 512, 768};
    return std::find(std::begin(sides), std::end(sides), w) != std::end(sides);
}
bool IsScanDepth(int b) { return b == 1 || b == 4 || b == 8 || b == 24 || b == 32; }

struct GroupEntry {
    uint8_t width, height;
    uint16_t bits;
    int directory;
};

bool Matches(const TIcon* icon, const GroupEntry& e) {
    if (!icon || icon->Images().Count() == 0) return false;
    const TIconImage& image = *icon->Images()[0];
    return uint8_t(image.GetWidth()) == e.width && uint8_t(image.GetHeight()) == e.height &&
           image.GetBitsPerPixel() == e.bits;
}

} // namespace

namespace {

// What the raw scan looks at: bytes held whole, or a file read in pieces through a window that
// moves along with the scan (the file's bytes are each looked at, none are kept).
class TScanBytes {
public:
    explicit TScanBytes(const QByteArray& bytes) : whole_(Data(bytes)), size_(whole_ ? bytes.size() : 0) {}
    explicit TScanBytes(TModulePieces& pieces) : pieces_(&pieces), size_(pieces.FileSize()) {}

    int64_t Size() const { return size_; }
    // The n bytes at p; p + n within the bytes and n at most kWindow.
    const uint8_t* At(int64_t p, int64_t n) {
        if (whole_) return whole_ + p;
        if (p < base_ || p + n > base_ + held_) Fill(p);
        return window_.data() + (p - base_);
    }
    // The bytes from p (within the bytes) that lie together in memory: avail of them.
    const uint8_t* Span(int64_t p, int64_t& avail) {
        if (whole_) {
            avail = size_ - p;
            return whole_ + p;
        }
        if (p < base_ || p >= base_ + held_) Fill(p);
        avail = base_ + held_ - p;
        return window_.data() + (p - base_);
    }
    // Count bytes at offset into buffer (count within the bytes): from the window where it holds
    // them, else from the file.
    void Read(int64_t offset, void* buffer, int64_t count) {
        if (whole_) std::memcpy(buffer, whole_ + offset, size_t(count));
        else if (offset >= base_ && offset + count <= base_ + held_)
            std::memcpy(buffer, window_.data() + (offset - base_), size_t(count));
        else pieces_->ReadAt(offset, static_cast<char*>(buffer), count);
    }

    static constexpr int64_t kWindow = RawScanStep;

    // The n bytes from p are read next: the window moves to p first where it holds less than n
    // of them and more would fit, so that a picture that starts near its end is read once, not
    // once in pieces and once whole.
    void Ahead(int64_t p, int64_t n) {
        if (whole_) return;
        n = std::min({n, kWindow, size_ - p});
        if (p >= base_ && p + n > base_ + held_ && base_ + held_ < size_) Fill(p);
    }

private:
    void Fill(int64_t p) {
        window_.resize(size_t(std::min(kWindow, size_)));
        // What the window holds from p on moves to its start rather than being read again.
        int64_t kept = 0;
        if (p >= base_ && p < base_ + held_) {
            kept = base_ + held_ - p;
            std::memmove(window_.data(), window_.data() + (p - base_), size_t(kept));
        }
        base_ = p;
        held_ = std::min(kWindow, size_ - p);
        if (held_ > kept) pieces_->ReadAt(p + kept, reinterpret_cast<char*>(window_.data() + kept), held_ - kept);
    }

    const uint8_t* whole_ = nullptr;
    TModulePieces* pieces_ = nullptr;
    int64_t size_ = 0;
    std::vector<uint8_t> window_;
    int64_t base_ = 0, held_ = 0;
};

// The scanned bytes from an offset to their end, as a span stream over them would read them.
class TScanStream : public TStream {
public:
    TScanStream(TScanBytes& bytes, int64_t from) : bytes_(bytes), from_(from), size_(bytes.Size() - from) {}
    int64_t Read(void* buffer, int64_t count) override {
        if (count <= 0 || pos_ >= size_) return 0;
        const int64_t n = std::min(count, size_ - pos_);
        bytes_.Read(from_ + pos_, buffer, n);
        pos_ += n;
        return n;
    }
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override {
        const int64_t base = origin == TSeekOrigin::soBeginning ? 0 : origin == TSeekOrigin::soCurrent ? pos_ : size_;
        int64_t target;
        if (__builtin_add_overflow(base, offset, &target)) target = offset < 0 ? 0 : INT64_MAX;
        pos_ = std::max<int64_t>(target, 0);
        return pos_;
    }
    int64_t Size() override { return size_; }
    void SetSize(int64_t) override { throw EStreamError(QStringLiteral("Stream is read-only")); }

private:
    TScanBytes& bytes_;
    int64_t from_, size_, pos_ = 0;
};

// Where a byte next lies, found with memchr within what the scanned bytes hold together and
// kept until the scan passes it: the scan skips the places that cannot start what it looks for.
class TNextByte {
public:
    explicit TNextByte(uint8_t byte) : byte_(byte) {}
    // The first place from from on (below end) holding the byte, or a place before which none
    // from from on does.
    int64_t From(TScanBytes& b, int64_t from, int64_t end) {
        if (from > at_ || (from == at_ && !found_)) {
            int64_t avail = 0;
            const uint8_t* s = b.Span(from, avail);
            const int64_t limit = std::min(avail, end - from);
            const void* hit = limit > 0 ? std::memchr(s, byte_, size_t(limit)) : nullptr;
            found_ = hit != nullptr;
            at_ = from + (found_ ? static_cast<const uint8_t*>(hit) - s : std::max<int64_t>(limit, 0));
        }
        return at_;
    }

private:
    uint8_t byte_;
    int64_t at_ = -1;
    bool found_ = false;
};

// Asks the thread's stop poll each time the scan reaches a new step of bytes, before it reads
// them, and after an image it makes once some milliseconds have passed since it last asked (or
// every few images): a Stop is answered after at most a step's reading or an image's making. A
// step of large PNG pictures (768 pixels) takes five decodes, some 80 ms.
class TStopCheck {
public:
    bool At(int64_t p) {
        if (stopped_) return true;
        if (p < next_) return false;
        next_ = p - p % RawScanStep + RawScanStep;
        return Ask();
    }
    bool Made() {
        if (stopped_) return true;
        if (++made_ % kImagesBetween != 0 && std::chrono::steady_clock::now() - asked_ < kAskEvery) return false;
        return Ask();
    }

private:
    static constexpr int kImagesBetween = 16;
    static constexpr std::chrono::milliseconds kAskEvery{10};
    bool Ask() {
        asked_ = std::chrono::steady_clock::now();
        return stopped_ = TScanStopPoll::Stop();
    }
    int64_t next_ = 0;
    int made_ = 0;
    bool stopped_ = false;
    std::chrono::steady_clock::time_point asked_ = std::chrono::steady_clock::now();
};

thread_local TScanStopPoll* innermostPoll = nullptr;

} // namespace

TScanStopPoll::TScanStopPoll(std::function<bool()> stop, std::function<void()> regrouped)
    : stop_(std::move(stop)), regrouped_(std::move(regrouped)), outer_(innermostPoll) {
    innermostPoll = this;
}

TScanStopPoll::~TScanStopPoll() { innermostPoll = outer_; }

bool TScanStopPoll::Stop() { return innermostPoll && innermostPoll->stop_ && innermostPoll->stop_(); }

void TScanStopPoll::Regrouped() {
    if (innermostPoll && innermostPoll->regrouped_) innermostPoll->regrouped_();
}

namespace {

// The first pass of the raw scan: information headers and PNG pictures, a picture at a time.
class TFirstPass {
public:
    explicit TFirstPass(TScanBytes& b) : b_(b), size_(b.Size()) {}

    // The next picture from where the pass stands, as a one-image icon, and where it starts;
    // null once the bytes end or a stop was asked for.
    std::unique_ptr<TIcon> Next(int64_t* at) {
        while (!stopped_ && p_ < size_ - 500) {
            if (stop_.At(p_)) {
                stopped_ = true;
                break;
            }
            // Past the bytes that start neither a header (40) nor a PNG signature.
            if (const int64_t next = std::min(next40_.From(b_, p_, size_ - 500), next89_.From(b_, p_, size_ - 500)); next > p_) {
                p_ = next;
                continue;
            }
            const int64_t start = p_;
            std::unique_ptr<TIcon> icon;
            if (!Try(p_, icon)) {
                ++p_;
                continue;
            }
            // Asked after each image made (or that failed).
            stopped_ = stop_.Made();
            if (icon) {
                if (at) *at = start;
                return icon;
            }
        }
        return nullptr;
    }

    // The picture that starts at at, read again; null when none does.
    std::unique_ptr<TIcon> At(int64_t at) {
        std::unique_ptr<TIcon> icon;
        if (at >= 0 && at < size_ - 500) Try(at, icon);
        return icon;
    }

    bool Stopped() const { return stopped_; }

private:
    // Whether a header or a PNG signature that the scan takes starts at p; then icon is the
    // picture (null when it could not be read) and p lies past it.
    bool Try(int64_t& p, std::unique_ptr<TIcon>& icon) {
        TScanBytes& b = b_;
        const int64_t size = size_;
        const uint8_t* d = b.At(p, 40);
        if (GetU32LE(d) == 40) {
            const int32_t w = GetI32LE(d + 4), h = GetI32LE(d + 8);
            const uint16_t planes = GetU16LE(d + 12), bits = GetU16LE(d + 14);
            const uint32_t compression = GetU32LE(d + 16), imageSize = GetU32LE(d + 20);
            const uint32_t used = GetU32LE(d + 32), important = GetU32LE(d + 36);
            if (IsScanSide(w) && h == 2 * w && planes == 1 && IsScanDepth(bits) && compression == 0 &&
                int64_t(imageSize) < size - p && used >= important) {
                TIconDirEntry e;
                e.bWidth = e.bHeight = w > 255 ? 0 : uint8_t(w);
                e.bColorCount = uint8_t(used & 0xFF);
                e.wPlanes = 1;
                e.wBitCount = bits;
                const int64_t count = int64_t(RowBytes(w, bits)) * w + int64_t(RowBytes(w, 1)) * w + 40 +
                                      (bits <= 8 ? 4 * (int64_t(1) << bits) : 0);
                e.dwBytesInRes = uint32_t(count);
                try {
                    TScanStream at(b, p);
                    auto made = std::make_unique<TIcon>();
                    made->Images().Add(IconImageFromEntryData<TFileIconImage>(at, e));
                    icon = std::move(made);
                } catch (const Exception&) {
                }
                p += count;
                return true;
            }
        }
        if (std::memcmp(d, PngSignature, 8) == 0) {
            b.Ahead(p, TScanBytes::kWindow / 2);
            TScanStream at(b, p);
            try {
                // Its chunks read and checked, the picture is kept as the bytes found and made into
                // an image when it is used.
                TPNGImage png;
                png.CheckOnly = true;
                png.LoadFromStream(at);
                const int64_t length = std::max<int64_t>(at.Position(), 1);
                QByteArray found(length, Qt::Uninitialized);
                b.Read(p, found.data(), length);
                auto image = std::make_unique<TFileIconImage>();
                image->LoadScannedPng(std::move(found));
                auto made = std::make_unique<TIcon>();
                made->Images().Add(std::move(image));
                icon = std::move(made);
                p += length;
            } catch (const Exception&) {
                // A PNG that cannot be read is skipped; the scan goes on at the next byte.
                ++p;
            }
            return true;
        }
        return false;
    }

    TScanBytes& b_;
    const int64_t size_;
    int64_t p_ = 0;
    TStopCheck stop_;
    TNextByte next40_{40}, next89_{0x89};
    bool stopped_ = false;
};

void ScanRaw(TIconLibrary& library, TScanBytes& b) {
    TIconList& list = library.Icons;
    library.RawScanFirst = list.Count();
    const int64_t size = b.Size();
    const int first = list.Count();

    TFirstPass pass(b);
    while (std::unique_ptr<TIcon> icon = pass.Next(nullptr)) list.AddIcon(QString(), std::move(icon));
    if (pass.Stopped()) return;

    // Second pass: icon-group directories.
    std::vector<GroupEntry> entries;
    int directories = 0;
    TNextByte next1(1);
    TStopCheck stopGroups;
    for (int64_t pos = 64; pos < size - 14;) {
        if (stopGroups.At(pos)) return;
        if (pos & 1) --pos;
        // Past the places whose type (at pos + 2) cannot be 1: the next even place whose type
        // may be.
        const int64_t one = next1.From(b, pos + 2, size - 12) - 2;
        if (const int64_t next = one + (one & 1); next > pos) {
            pos = next;
            continue;
        }
        const uint8_t* head = b.At(pos, 6);
        const uint16_t count = GetU16LE(head + 4);
        if (GetU16LE(head) != 0 || GetU16LE(head + 2) != 1 || count < 1 || count > 99 ||
            pos + 6 + 14 * int64_t(count) > size) {
            pos += 2;
            continue;
        }
        const uint8_t* d = b.At(pos, 6 + 14 * int64_t(count));
        std::vector<GroupEntry> found;
        for (int k = 0; k < count; ++k) {
            const uint8_t* e = d + 6 + 14 * k;
            const uint32_t bytesInRes = GetU32LE(e + 8);
            const bool ok = (e[1] != 0 || e[0] == 0) && (e[2] == 0 || e[2] == 1 || e[2] == 2 || e[2] == 16) &&
                            e[3] == 0 && GetU16LE(e + 4) == 1 && IsScanDepth(GetU16LE(e + 6)) && bytesInRes > 2 &&
                            bytesInRes < 2000000;
            if (!ok) break;
            found.push_back({e[0], e[1], GetU16LE(e + 6), directories});
        }
        if (int(found.size()) != count) {
            pos += 2;
            continue;
        }
        entries.insert(entries.end(), found.begin(), found.end());
        ++directories;
        pos += 6 + 14 * int64_t(count);
    }
    if (entries.empty() || list.Count() <= first) return;

    // Regrouping: the entries laid along the icons from the start that matches most.
    const int last = list.Count();
    int best = first, bestMatches = -1;
    int64_t budget = kRegroupBudget;
    for (int t = first; t < last && budget > 0; ++t) {
        int k = 0;
        while (t + k < last && k < int(entries.size()) && budget-- > 0 && Matches(list.GetIcon(t + k), entries[size_t(k)]))
            ++k;
        if (k > bestMatches) {
            bestMatches = k;
            best = t;
        }
    }
    std::vector<TIcon*> groups;
    std::vector<bool> emptied(size_t(last), false);
    bool moved = false;
    TIcon* current = nullptr;
    for (int i = 0; best + i < last && i < int(entries.size()); ++i) {
        TIcon* icon = list.GetIcon(best + i);
        if (!Matches(icon, entries[size_t(i)])) break;
        if (i > 0 && current && entries[size_t(i)].directory == entries[size_t(i - 1)].directory) {
            current->Images().Add(icon->Images().DeleteAt(0, false));
            emptied[size_t(best + i)] = true;
            moved = true;
        } else {
            current = icon;
            groups.push_back(icon);
        }
    }
    for (int i = last - 1; i >= first; --i)
        if (emptied[size_t(i)]) list.Delete(i);
    if (best != first)
        for (size_t j = 0; j < groups.size(); ++j)
            for (int i = first; i < list.Count(); ++i)
                if (list.GetIcon(i) == groups[j]) {
                    list.MoveIcon(i, first + int(j));
                    break;
                }
    if (moved)
        for (int i = first; i < list.Count(); ++i) list.SetName(i, QStringLiteral("Icon %1").arg(i + 1));
    if (moved || best != first) TScanStopPoll::Regrouped();
}

} // namespace

void ScanRawFile(TIconLibrary& library, const QByteArray& bytes) {
    TScanBytes scanned(bytes);
    ScanRaw(library, scanned);
}

void ScanRawFile(TIconLibrary& library, TModulePieces& pieces) {
    TScanBytes scanned(pieces);
    ScanRaw(library, scanned);
}

struct TRawScanPictures::TState {
    explicit TState(TModulePieces& pieces) : bytes(pieces), pass(bytes) {}
    TScanBytes bytes;
    TFirstPass pass;
};

TRawScanPictures::TRawScanPictures(TModulePieces& pieces) : state_(std::make_unique<TState>(pieces)) {}
TRawScanPictures::~TRawScanPictures() = default;
std::unique_ptr<TIcon> TRawScanPictures::Next(int64_t* at) { return state_->pass.Next(at); }
std::unique_ptr<TIcon> TRawScanPictures::At(int64_t at) { return state_->pass.At(at); }
bool TRawScanPictures::Stopped() const { return state_->pass.Stopped(); }

// ---- opening ------------------------------------------------------------------------------

namespace {

// Reads a PE module with icon groups group by group as Read32 reads them, after the items
// already there: only the headers, the resource directory and the groups are looked at.
// Nothing (no item added) when the file is not such a module.
std::optional<bool> ReadModuleInPieces(TIconLibrary& library, const std::shared_ptr<TModulePieces>& pieces,
                                       const QString& path, bool append) {
    const auto* head = reinterpret_cast<const uint8_t*>(pieces->Bytes().constData());
    // The probe reads the signature at a 16-bit offset, the headers' reader at a 32-bit one.
    if (!pieces->InPieces() || pieces->IconGroups() <= 0 || GetU32LE(head + 60) > 0xFFFF) return std::nullopt;
    const TIconImage::TDeferUnpacking lazy;
    const TIconImage::TDeferChecking unchecked;
    TIconList& items = library.Icons;
    if (!append) items.Clear();
    const int before = items.Count();
    TModuleGroups groups(pieces);
    bool scanned = false;
    {
        const TShareLibraryBytes share(pieces->Bytes(), items);
        // Passed pages leave the process a batch at a time.
        constexpr int kBatch = 32;
        for (int i = 0; i < groups.Count(); ++i) {
            std::unique_ptr<TIcon> icon = groups.Item(i);
            if (HasImages(icon.get())) items.AddIcon(groups.Name(i), std::move(icon));
            else ++library.GroupsWithoutImages;
            if ((i + 1) % kBatch == 0 || i + 1 == groups.Count()) groups.DropGroupPages(i - i % kBatch, i + 1);
        }
        library.FileName = path;
        library.IsModule = library.Is32Bit = true;
        library.IconCount = pieces->IconGroups();
        if (!append) library.RawScanFirst = -1;
        scanned = items.Count() == before;
        if (scanned) ScanRawFile(library, *pieces);
    }
    // The process keeps only the pages the groups lie on (not the headers and directory).
    if (!scanned) groups.KeepOnlyGroups(groups.Count());
    return items.Count() > before;
}

// A PE module's directory that lists no icon groups: what the whole read of it finds without
// reading it.
bool NoIconGroups(const TModulePieces& pieces) {
    // The probe reads the signature at a 16-bit offset, the headers' reader at a 32-bit one.
    return pieces.InPieces() && pieces.IconGroups() <= 0 &&
           GetU32LE(reinterpret_cast<const uint8_t*>(pieces.Bytes().constData()) + 60) <= 0xFFFF;
}

} // namespace

bool ReadAsItIsNow(std::shared_ptr<TModulePieces> pieces, const QString& path, TIconList& items,
                   const std::function<bool(const std::shared_ptr<TModulePieces>&)>& read) {
    const int before = items.Count();
    // A file another program keeps writing is read a few times, then told.
    constexpr int kAttempts = 3;
    for (int attempt = 0;; ++attempt) {
        const bool result = read(pieces);
        if (!pieces->Shortened()) return result;
        // Nothing read from lost bytes (zeros, or another file's) stays.
        while (items.Count() > before) items.Delete(items.Count() - 1);
        if (attempt + 1 >= kAttempts)
            throw EReadError(QStringLiteral("Cannot read file \"%1\": %2").arg(path, pieces->Damage()));
        pieces = std::make_shared<TModulePieces>(path, TModulePieces::TAsItIsNow{});
    }
}

bool TIconLibrary::LoadFromFile(const QString& path) { return LoadFromPieces(path, std::make_shared<TModulePieces>(path)); }
bool TIconLibrary::AppendFromFile(const QString& path) {
    return AppendFromPieces(path, std::make_shared<TModulePieces>(path));
}

bool TIconLibrary::LoadFromPieces(const QString& path, const std::shared_ptr<TModulePieces>& pieces) {
    return ReadAsItIsNow(pieces, path, Icons, [&](const std::shared_ptr<TModulePieces>& in) {
        GroupsWithoutImages = 0;
        if (const std::optional<bool> read = ReadModuleInPieces(*this, in, path, false)) return *read;
        if (NoIconGroups(*in)) {
            // As LoadFromBytes over the whole file: no group, no scan.
            FileName = path;
            Icons.Clear();
            RawScanFirst = -1;
            IsModule = Is32Bit = true;
            IconCount = 0;
            return false;
        }
        return LoadBytes(path, in->Bytes(), in.get());
    });
}

bool TIconLibrary::AppendFromPieces(const QString& path, const std::shared_ptr<TModulePieces>& pieces) {
    return ReadAsItIsNow(pieces, path, Icons, [&](const std::shared_ptr<TModulePieces>& in) {
        GroupsWithoutImages = 0;
        if (const std::optional<bool> read = ReadModuleInPieces(*this, in, path, true)) return *read;
        if (NoIconGroups(*in) && in->IconGroups() == 0) {
            // As AppendFromBytes over the whole file: no group, no scan.
            FileName = path;
            IsModule = Is32Bit = true;
            IconCount = 0;
            return false;
        }
        return AppendBytes(path, in->Bytes(), in.get());
    });
}

bool TIconLibrary::LoadNamesOnly(const QString& path) {
    TModulePieces pieces(path);
    return LoadNamesOnlyFromPieces(path, pieces);
}

bool TIconLibrary::LoadNamesOnlyFromPieces(const QString& path, TModulePieces& first) {
    // Names only: no image shares the bytes, so the pieces can be borrowed.
    const std::shared_ptr<TModulePieces> borrowed(&first, [](TModulePieces*) {});
    return ReadAsItIsNow(borrowed, path, Icons, [&](const std::shared_ptr<TModulePieces>& in) {
        const QByteArray& bytes = in->Bytes();
        if (in->InPieces() && GetU32LE(reinterpret_cast<const uint8_t*>(bytes.constData()) + 60) <= 0xFFFF) {
            // A PE module's names are in its directory: the loader stand-in over the mapping.
            FileName = path;
            Icons.Clear();
            IconCount = in->IconGroups();
            IsModule = Is32Bit = true;
            TLoadedResourceModule module;
            if (!module.LoadFromBytes(bytes)) return false;
            for (const QString& name : module.NamesOfType(QStringLiteral("14"))) Icons.InsertIcon(Icons.Count(), name, nullptr);
            return true;
        }
        return LoadNamesBytes(path, bytes);
    });
}

bool TIconLibrary::LoadFromBytes(const QString& path, const QByteArray& bytes) { return LoadBytes(path, bytes, nullptr); }
bool TIconLibrary::AppendFromBytes(const QString& path, const QByteArray& bytes) { return AppendBytes(path, bytes, nullptr); }
bool TIconLibrary::LoadNamesOnlyFromBytes(const QString& path, const QByteArray& bytes) {
    return LoadNamesBytes(path, bytes);
}

bool TIconLibrary::LoadBytes(const QString& path, const QByteArray& bytes, TModulePieces* pieces) {
    // Images are unpacked (and PNG data past its header checked) when first used.
    const TIconImage::TDeferUnpacking lazy;
    const TIconImage::TDeferChecking unchecked;
    FileName = path;
    Icons.Clear();
    const TShareLibraryBytes share(bytes, Icons);
    RawScanFirst = -1;
    GroupsWithoutImages = 0;
    bool result = false;
    IsModule = ProbeModuleBytes(bytes, Is32Bit);
    if (!IsModule) return false;
    IconCount = 0;
    bool useLoader = false, hasGroups = false;
    const int groups = CountModuleIconGroups(Data(bytes), size_t(bytes.size()), useLoader, hasGroups);
    if (!hasGroups) return false;
    IconCount = groups;
    if (IconCount == 0) return false;
    if (Is32Bit) {
        result = Read32(bytes, useLoader);
    } else {
        T16BitReader reader(path, bytes);
        if (reader.ReadIcons()) {
            while (reader.Names.Count() > 0) reader.Names.MoveIconTo(0, Icons);
            result = true;
        }
    }
    if (Icons.Count() == 0) {
        if (pieces) ScanRawFile(*this, *pieces);
        else ScanRawFile(*this, bytes);
        result = result || Icons.Count() > 0;
    }
    return result;
}

bool TIconLibrary::AppendBytes(const QString& path, const QByteArray& bytes, TModulePieces* pieces) {
    // Images are unpacked when first used.
    const TIconImage::TDeferUnpacking lazy;
    FileName = path;
    IsModule = ProbeModuleBytes(bytes, Is32Bit);
    bool useLoader = false;
    IconCount = CountGroups(bytes, useLoader);
    GroupsWithoutImages = 0;
    const int before = Icons.Count();
    const TShareLibraryBytes share(bytes, Icons);
    if (!IsModule || IconCount == 0) return false;
    if (Is32Bit) {
        if (Icons.Count() > 0) {
            TIconLibrary temporary;
            temporary.FileName = path;
            temporary.Read32(bytes, useLoader);
            GroupsWithoutImages = temporary.GroupsWithoutImages;
            while (temporary.Icons.Count() > 0) temporary.Icons.MoveIconTo(0, Icons);
        } else {
            Read32(bytes, useLoader);
        }
    } else {
        T16BitReader reader(path, bytes);
        if (reader.ReadIcons())
            while (reader.Names.Count() > 0) reader.Names.MoveIconTo(0, Icons);
    }
    if (Icons.Count() == before) {
        if (pieces) ScanRawFile(*this, *pieces);
        else ScanRawFile(*this, bytes);
    }
    return Icons.Count() > before;
}

bool TIconLibrary::LoadNamesBytes(const QString& path, const QByteArray& bytes) {
    FileName = path;
    Icons.Clear();
    bool useLoader = false;
    IconCount = CountGroups(bytes, useLoader);
    IsModule = ProbeModuleBytes(bytes, Is32Bit);
    if (!IsModule) return false;
    std::unique_ptr<TICLReader> reader;
    if (Is32Bit) reader = std::make_unique<T32BitReader>(path, bytes);
    else reader = std::make_unique<T16BitReader>(path, bytes);
    if (!reader->ReadNamesOnly()) return false;
    for (int i = 0; i < reader->Names.Count(); ++i) Icons.InsertIcon(Icons.Count(), reader->Names.Name(i), nullptr);
    return true;
}

int IndexOfIconInLibraryFile(const QString& path, const QString& name) {
    TIconLibrary library;
    library.LoadNamesOnly(path);
    for (int i = 0; i < library.Icons.Count(); ++i)
        if (library.Icons.Name(i) == name) return i;
    return -1;
}

std::unique_ptr<TIconImage> ExtractIconFromLibraryFile(const QString& path, int index, int size, int depth) {
    TIconLibrary library;
    library.LoadFromFile(path);
    if (index < 0 || index >= library.GetCount() || !library.GetIcon(index)) return nullptr;
    const TIconImage* best = library.GetIcon(index)->GetBestImage(size, size, depth);
    return best ? best->CreateCopy() : nullptr;
}

} // namespace glint
