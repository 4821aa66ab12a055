#include "iconformats/modulepieces.h"

#include "foundation/filemappingstream.h"
#include "iconformats/icon.h"
#include "iconformats/filekinds.h"
#include "iconformats/peimage.h"
#include "iconformats/peloader.h"
#include "iconformats/iconimage.h"
#include "iconformats/neimage.h"
#include "platform/endian.h"
#include "platform/heap.h"
#include "platform/mappedbytes.h"
#include "platform/orderedwork.h"
#include "platform/pixelblocks.h"
#include "platform/sharedbytes.h"

#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <utility>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace glint {

namespace {

// Where the address space cannot take a whole file, its first bytes are mapped to learn how far
// its module's headers reach.
constexpr int64_t kHeadBytes = int64_t(64) << 20;

[[noreturn]] void RaiseMapError(const QString& path, int64_t size, int error)
{
    throw EFOpenError(QStringLiteral("Cannot open file \"%1\": it cannot be mapped into memory (%2 bytes: %3)")
                          .arg(path)
                          .arg(size)
                          .arg(QString::fromLocal8Bit(std::strerror(error))));
}

// The file opened afresh and its size then, taken before either is used: arguments have no
// order of evaluation.
std::pair<int, int64_t> OpenNow(const QString& path)
{
    int64_t size = 0;
    const int fd = TFileMappingStream::OpenRegularFileOrRaise(path, size);
    return {fd, size};
}

} // namespace

int64_t ModuleReach(const QByteArray& head, int64_t fileSize)
{
    const auto* data = reinterpret_cast<const uint8_t*>(head.constData());
    const auto size = size_t(head.size());
    try {
        const TPEHeaders headers = ReadPEHeaders(data, size);
        uint64_t reach = headers.sectionTable + uint64_t(headers.sections.size()) * TPESectionHeader::Size;
        for (const TPESectionHeader& s : headers.sections)
            reach = std::max(reach, uint64_t(s.rawPointer) + s.rawSize);
        return int64_t(std::min<uint64_t>(reach, uint64_t(fileSize)));
    } catch (const EPEException&) {
    }
    try {
        const TNEResourceTable table = ReadNEResourceTable(data, size);
        uint64_t reach = size;
        // Shifts beyond 31 bits address nothing a file can hold.
        if (table.shift > 31)
            return int64_t(std::min<uint64_t>(reach, uint64_t(fileSize)));
        for (const TNETypeRecord& type : table.types)
            for (const TNEResource& r : type.entries)
                reach = std::max(reach, (uint64_t(r.offset) + r.length) << table.shift);
        return int64_t(std::min<uint64_t>(reach, uint64_t(fileSize)));
    } catch (const ENEError&) {
    }
    return fileSize;
}

TModulePieces::TModulePieces(const QString& path) : path_(path)
{
    if (const QByteArray* held = TFileMappingStream::TReadOnce::HeldAlready(path)) {
        bytes_ = *held;
        fileSize_ = bytes_.size();
        Prepare();
        return;
    }
    if (std::optional<TFileMappingStream::TReadOnce::TOpen> open = TFileMappingStream::TReadOnce::ShareOpen(path)) {
        if (open->fd < 0) {
            bytes_ = open->head;
            fileSize_ = bytes_.size();
        } else
            Map(open->Take(), open->size);
        Prepare();
        return;
    }
    const auto [fd, size] = OpenNow(path);
    Map(fd, size);
    Prepare();
}

TModulePieces::TModulePieces(const QString& path, TAsItIsNow) : path_(path)
{
    const auto [fd, size] = OpenNow(path);
    Map(fd, size);
    Prepare();
}

TModulePieces::TModulePieces(const QString& path, TFileMappingStream::TReadOnce::TOpen open) : path_(path)
{
    if (open.fd < 0) {
        // A file held whole.
        bytes_ = open.head;
        fileSize_ = bytes_.size();
    } else
        Map(open.Take(), open.size);
    Prepare();
}

TModulePieces::TModulePieces(const QByteArray& bytes) : fileSize_(bytes.size()), bytes_(bytes)
{
    Prepare();
}

TModulePieces::~TModulePieces()
{
    if (fd_ >= 0)
        ::close(fd_);
}

namespace {

TModulePieces::TStamp StampOf(const struct stat& st)
{
    return {uint64_t(st.st_dev), uint64_t(st.st_ino), int64_t(st.st_size),
            int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
            int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

} // namespace

void TModulePieces::Map(int fd, int64_t size)
{
    fd_ = fd;
    // One look gives the size mapped and the stamp every later look is held against. An open
    // taken from a TReadOnce knows the size the file had then: a file changed since is read as
    // it is now.
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        ::close(std::exchange(fd_, -1));
        RaiseMapError(path_, size, errno);
    }
    if (int64_t(st.st_size) > TFileMappingStream::MaxFileSize) {
        ::close(std::exchange(fd_, -1));
        TFileMappingStream::RaiseOpenError(path_);
    }
    stamp_ = StampOf(st);
    size = int64_t(st.st_size);
    fileSize_ = size;
    if (size == 0)
        return;
    bytes_ = MapFileBytes(fd, size, stamp_.size);
    if (!bytes_.isNull())
        return;
    const int error = errno;
    if (error == ENOMEM && size > kHeadBytes) {
        // No room for all of it: the part its readers reach.
        QByteArray head = MapFileBytes(fd, kHeadBytes, stamp_.size);
        const int64_t reach = head.isNull() ? size : ModuleReach(head, size);
        if (reach <= kHeadBytes && !head.isNull()) {
            bytes_ = std::move(head);
            return;
        }
        head = QByteArray();
        bytes_ = MapFileBytes(fd, reach, stamp_.size);
        if (!bytes_.isNull())
            return;
    }
    // Refused for any cause (address space, the system's count of mappings, open files): the
    // bytes its readers reach, read into memory.
    if (ReadReach(size))
        return;
    ::close(std::exchange(fd_, -1));
    RaiseMapError(path_, size, error);
}

bool TModulePieces::ReadReach(int64_t size)
{
    int64_t reach = size;
    if (size > kHeadBytes) {
        const QByteArray head = ReadFileBytes(fd_, kHeadBytes);
        if (head.isNull())
            return false;
        reach = ModuleReach(head, size);
    }
    QByteArray bytes = ReadFileBytes(fd_, reach);
    if (bytes.isNull() && reach > 0)
        return false;
    // Cut short meanwhile: read again as it is now (Shortened looks at the stamp after the copy).
    if (bytes.size() < reach) {
        shortened_.store(true, std::memory_order_release);
        metCut_.store(true, std::memory_order_release);
    }
    bytes_ = std::move(bytes);
    return true;
}

void TModulePieces::Prepare()
{
    const auto* data = reinterpret_cast<const uint8_t*>(bytes_.constData());
    const auto size = size_t(bytes_.size());
    try {
        const TPEHeaders headers = ReadPEHeaders(data, size);
        if (headers.magic != 0x10B && headers.magic != 0x20B)
            return;
        // The block the resource module walks: the section starting at the directory's address,
        // as much of it as the module keeps.
        const uint32_t rva = headers.Directory(2).first;
        for (const TPESectionHeader& s : headers.sections) {
            if (rva == 0 || s.virtualAddress != rva || (s.characteristics & 0x80))
                continue;
            // As the decode will hold it: a 64-bit module's whole raw data (the loader stand-in's
            // block), a 32-bit one's as the writable module keeps its section.
            const uint32_t held = headers.is64 || s.rawSize < s.virtualSize
                                      ? s.rawHeld
                                      : std::min(s.virtualSize < 32 ? s.rawSize : s.virtualSize, s.rawHeld);
            const TPEResourceTypeCount count = CountPEResourceLeaves(data + s.rawPointer, held, QStringLiteral("14"));
            iconGroups_ = count.hasRoot ? int(std::min<int64_t>(count.leaves, INT32_MAX)) : -1;
            is64_ = headers.is64;
            inPieces_ = true;
            break;
        }
    } catch (const EPEException&) {
        // No PE module: its reader reads it as a whole.
    }
}

bool TModulePieces::Shortened() const
{
    if (shortened_.load(std::memory_order_acquire) || MappedBytesLost(bytes_.constData(), bytes_.size()))
        return true;
    // Bytes read into memory (no mapping) and those ReadAt gave are the file's only while its
    // stamp is the one of the open: copy, then look.
    struct stat st;
    return fd_ >= 0 && ::fstat(fd_, &st) == 0 && StampOf(st) != stamp_;
}

bool TModulePieces::MetCut() const
{
    return metCut_.load(std::memory_order_acquire) || MappedBytesMetCut(bytes_.constData());
}

namespace {
std::atomic<int64_t> allBytesRead{0};
} // namespace

int64_t TModulePieces::AllBytesRead()
{
    return allBytesRead.load(std::memory_order_relaxed);
}

int64_t TModulePieces::ReadAt(int64_t offset, char* buffer, int64_t count)
{
    if (count <= 0 || offset < 0 || offset >= fileSize_)
        return 0;
    const int64_t n = std::min(count, fileSize_ - offset);
    bytesRead_.fetch_add(n, std::memory_order_relaxed);
    allBytesRead.fetch_add(n, std::memory_order_relaxed);
    int64_t got = n;
    if (fd_ >= 0)
        got = TFileMappingStream::ReadFileAt(fd_, buffer, n, offset);
    else
        std::memcpy(buffer, bytes_.constData() + offset, size_t(n));
    if (got < n) {
        std::memset(buffer + got, 0, size_t(n - got));
        shortened_.store(true, std::memory_order_release);
        metCut_.store(true, std::memory_order_release);
    }
    return n;
}

QString TModulePieces::Damage() const
{
    if (Shortened()) {
        // Cut short only where a read met the cut; any other change is told as such.
        if (!MetCut())
            return QStringLiteral("it was changed by another program while it was read");
        struct stat st;
        const int64_t now = fd_ >= 0 && ::fstat(fd_, &st) == 0 ? int64_t(st.st_size) : 0;
        return ModuleCutShort(now);
    }
    return ModuleResourceDamage(reinterpret_cast<const uint8_t*>(bytes_.constData()), size_t(bytes_.size()));
}

namespace {

// Drops the whole pages of block that no span (offset, byte count) touches from the process.
void GiveBackPages(const QByteArray& block, std::vector<std::pair<int64_t, int64_t>> kept)
{
    if (!InMappedBytes(block.constData()))
        return;
    const auto page = int64_t(sysconf(_SC_PAGESIZE));
    const auto base = uintptr_t(block.constData());
    const int64_t size = block.size();
    std::sort(kept.begin(), kept.end());
    // Each gap between kept spans, less the pages they partly lie on.
    const auto giveBack = [&](int64_t from, int64_t to) {
        const uintptr_t a = (base + uintptr_t(from) + uintptr_t(page) - 1) & ~uintptr_t(page - 1);
        const uintptr_t b = (base + uintptr_t(to)) & ~uintptr_t(page - 1);
        if (b > a)
            GiveBackMappedRange(reinterpret_cast<const void*>(a), reinterpret_cast<const void*>(b));
    };
    int64_t at = 0;
    for (const auto& [offset, count] : kept) {
        if (offset > at)
            giveBack(at, std::min(offset, size));
        at = std::max(at, offset + count);
        if (at >= size)
            return;
    }
    giveBack(at, size);
}

} // namespace

// ---- the groups ----

TModuleGroups::TModuleGroups(std::shared_ptr<TModulePieces> pieces) : pieces_(std::move(pieces))
{
    if (!pieces_->InPieces())
        return;
    // The resources share the mapping instead of copying it.
    const TResourceDetails::TShareData share(pieces_->Bytes());
    if (pieces_->Is64()) {
        // As the whole read of a 64-bit module: through the loader stand-in, each group's name
        // once, the first group of that name.
        auto loaded = std::make_unique<TLoadedResourceModule>();
        loaded->LoadFromBytes(pieces_->Bytes());
        const QStringList names = loaded->NamesOfType(QStringLiteral("14"));
        module_ = std::move(loaded);
        lookup_ = std::make_unique<TResourceModule::TLookupIndex>(*module_);
        for (const QString& name : names)
            if (const TResourceDetails* item = module_->FindResource(QStringLiteral("14"), name))
                groups_.push_back(item);
        return;
    }
    auto decoded = std::make_unique<TPEResourceModule>();
    try {
        decoded->LoadFromBytes(pieces_->Bytes());
    } catch (const Exception&) {
        // Decoding errors leave what was read.
    }
    module_ = std::move(decoded);
    lookup_ = std::make_unique<TResourceModule::TLookupIndex>(*module_);
    for (int i = 0; i < module_->GetResourceCount(); ++i) {
        const TResourceDetails* item = module_->GetResourceDetails(i);
        if (item->ResourceType().compare(QLatin1String("14"), Qt::CaseInsensitive) == 0)
            groups_.push_back(item);
    }
}

TModuleGroups::~TModuleGroups() = default;

void TModuleGroups::ForEachImage(const QByteArray& directory, const std::function<void(const TResourceDetails&)>& each) const
{
    // Each entry ends with the number of its image.
    const auto* d = reinterpret_cast<const uint8_t*>(directory.constData());
    const int64_t entries = directory.size() >= 6 ? GetU16LE(d + 4) : 0;
    for (int64_t k = 0; k < entries && 6 + 14 * (k + 1) <= directory.size(); ++k)
        if (const TResourceDetails* image = module_->FindResource(QStringLiteral("3"), QString::number(GetU16LE(d + 6 + 14 * k + 12))))
            each(*image);
}

QString TModuleGroups::Name(int index) const
{
    return groups_.at(size_t(index))->ResourceName();
}

void TModuleGroups::KeepOnlyGroups(int kept)
{
    const QByteArray& block = pieces_->Bytes();
    std::vector<std::pair<int64_t, int64_t>> spans;
    const auto keep = [&](const QByteArray& part) {
        if (!part.isEmpty() && BytesInside(part.constData(), part.size(), block))
            spans.emplace_back(part.constData() - block.constData(), part.size());
    };
    for (int i = 0; i < std::min(kept, Count()); ++i) {
        const QByteArray& directory = groups_[size_t(i)]->Data().Bytes();
        keep(directory);
        ForEachImage(directory, [&](const TResourceDetails& image) { keep(image.Data().Bytes()); });
    }
    GiveBackPages(block, std::move(spans));
}

void TModuleGroups::DropGroupPages(int first, int end) const
{
    const QByteArray& block = pieces_->Bytes();
    std::vector<std::pair<const char*, int64_t>> spans;
    const auto add = [&](const QByteArray& part) {
        if (!part.isEmpty() && BytesInside(part.constData(), part.size(), block))
            spans.emplace_back(part.constData(), part.size());
    };
    // The items' images were not looked at (Item leaves them unchecked): only the directories were.
    for (int i = std::max(0, first); i < std::min(end, Count()); ++i)
        add(groups_[size_t(i)]->Data().Bytes());
    GiveBackMappedPages(std::move(spans));
}

std::unique_ptr<TIcon> TModuleGroups::Item(int index) const
{
    // A reader's freed pixels stay in its thread's heap arena.
    if (OnBatchWorker())
        detail::KeepNoPixelBlocks();
    const TIconImage::TDeferUnpacking lazy;
    const TIconImage::TDeferChecking unchecked;
    // Nothing of the images is looked at here: the grid checks those it draws.
    const TIconImage::TCheckOnUse onUse;
    const TResourceDetails& group = *groups_.at(size_t(index));
    auto icon = std::make_unique<TIcon>();
    try {
        icon->LoadFromGroupItem(*module_, group);
    } catch (const Exception&) {
        // The icon keeps what it read.
    }
    return icon;
}

// ---- the open's reads ----

namespace {

// Heap opened at once on the thread that decodes the directory (it keeps about 3 KB a group):
// grown a page at a time, each growth would stall the window's thread.
constexpr size_t kDecodeHeap = 24 << 20;

struct TCommandLineRead {
    ~TCommandLineRead()
    {
        if (thread.joinable())
            thread.join();
    }

    std::mutex lock;
    std::condition_variable prepared;
    std::thread thread;
    QString path; // canonical
    // Set once the file is opened (or could not be): a share of that open.
    bool opened = false;
    std::optional<TFileMappingStream::TReadOnce::TOpen> open;
    // Set once the headers and directory are read (or the read gave up): the directory's count
    // of icon groups, when the file is a PE module.
    bool counted = false;
    std::optional<int> iconGroups;
    std::unique_ptr<TModuleGroups> groups;
};

TCommandLineRead& CommandLineRead()
{
    static TCommandLineRead read;
    return read;
}

} // namespace

std::unique_ptr<TModuleGroups> ReadModuleGroups(const QString& path,
                                                const std::function<void(const TModulePieces&)>& prepared,
                                                std::optional<TFileMappingStream::TReadOnce::TOpen> open)
{
    OpenThreadHeap(kDecodeHeap);
    auto pieces = open ? std::make_shared<TModulePieces>(path, std::move(*open)) : std::make_shared<TModulePieces>(path);
    if (prepared)
        prepared(*pieces);
    return std::make_unique<TModuleGroups>(pieces);
}

void StartModuleReadAhead(const QString& path)
{
    TCommandLineRead& read = CommandLineRead();
    const std::lock_guard<std::mutex> hold(read.lock);
    if (read.thread.joinable())
        return;
    read.path = QFileInfo(path).canonicalFilePath();
    read.opened = false;
    read.open.reset();
    read.counted = false;
    read.iconGroups.reset();
    if (read.path.isEmpty())
        return;
    try {
        read.thread = std::thread([&read, file = read.path] {
            std::unique_ptr<TModuleGroups> groups;
            // The file's one open: the kind, the groups and the window's open take it.
            std::optional<TFileMappingStream::TReadOnce> once;
            try {
                once.emplace(file, LargestEditorFile);
            } catch (...) {
                // The open reads the file itself and tells what is wrong with it.
            }
            {
                const std::lock_guard<std::mutex> hold(read.lock);
                if (std::optional<TFileMappingStream::TReadOnce::TOpen> open =
                        once ? TFileMappingStream::TReadOnce::ShareOpen(file) : std::nullopt)
                    read.open.emplace(std::move(*open));
                read.opened = true;
                read.prepared.notify_all();
            }
            try {
                TFileKind kind = fkUnknown;
                int sub = 0;
                DetectFileKind(file, kind, sub);
                const auto count = [&read](const TModulePieces& pieces) {
                    const std::lock_guard<std::mutex> hold(read.lock);
                    if (pieces.InPieces())
                        read.iconGroups = pieces.IconGroups();
                    read.counted = true;
                    read.prepared.notify_all();
                };
                if (kind == fkModule && sub == 2)
                    groups = ReadModuleGroups(file, count);
            } catch (...) {
                // The open reads the file itself and tells what is wrong with it.
            }
            const std::lock_guard<std::mutex> done(read.lock);
            read.groups = std::move(groups);
            read.opened = read.counted = true;
            read.prepared.notify_all();
        });
    } catch (const std::system_error&) {
        // No thread: the open reads the file itself.
    }
}

std::optional<TFileMappingStream::TReadOnce::TOpen> TakeModuleReadAheadOpen(const QString& path)
{
    TCommandLineRead& read = CommandLineRead();
    std::unique_lock<std::mutex> hold(read.lock);
    if (!read.thread.joinable() || path.isEmpty() || QFileInfo(path).canonicalFilePath() != read.path)
        return std::nullopt;
    read.prepared.wait(hold, [&] { return read.opened; });
    std::optional<TFileMappingStream::TReadOnce::TOpen> taken;
    if (read.open) {
        taken.emplace(std::move(*read.open));
        read.open.reset();
    }
    return taken;
}

std::optional<int> ModuleReadAheadIconGroups(const QString& path)
{
    TCommandLineRead& read = CommandLineRead();
    std::unique_lock<std::mutex> hold(read.lock);
    if (!read.thread.joinable() || path.isEmpty() || QFileInfo(path).canonicalFilePath() != read.path)
        return std::nullopt;
    read.prepared.wait(hold, [&] { return read.counted; });
    return read.iconGroups;
}

std::unique_ptr<TModuleGroups> TakeModuleReadAhead(const QString& path)
{
    TCommandLineRead& read = CommandLineRead();
    std::thread thread;
    QString file;
    {
        const std::lock_guard<std::mutex> hold(read.lock);
        thread = std::move(read.thread);
        file = read.path;
    }
    if (!thread.joinable())
        return nullptr;
    const bool same = !path.isEmpty() && QFileInfo(path).canonicalFilePath() == file;
    thread.join();
    std::unique_ptr<TModuleGroups> groups;
    {
        const std::lock_guard<std::mutex> hold(read.lock);
        groups = std::move(read.groups);
        read.open.reset();
    }
    if (!same)
        return nullptr;
    return groups;
}

void EndModuleReadAhead()
{
    TakeModuleReadAhead(QString());
}

} // namespace glint
