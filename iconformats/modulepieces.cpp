#include "iconformats/modulepieces.h"

#include "foundation/filemappingstream.h"
#include "iconformats/icon.h"
#include "iconformats/filekinds.h"
#include "iconformats/peimage.h"
#include "iconformats/peloader.h"
#include "iconformats/iconimage.h"
#include "platform/endian.h"
#include "platform/heap.h"
#include "platform/orderedwork.h"
#include "platform/pixelblocks.h"
#include "platform/sharedbytes.h"

#include <QFileInfo>

#include <algorithm>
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

constexpr int64_t kStep = TModulePieces::kStepBytes;
// A file this small is read whole at once (its groups are still read one at a time): pieces
// would win nothing.
constexpr int64_t kWholeBelow = 1024 * 1024;

// Zeros without touching: whole pages are handed back to the system, which gives zero pages on
// the first write, so the parts never read take no memory.
void ZeroUntouched(char* p, int64_t n)
{
    const auto page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t from = (uintptr_t(p) + page - 1) & ~(page - 1), to = (uintptr_t(p) + uintptr_t(n)) & ~(page - 1);
    if (to <= from || madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED) != 0) {
        std::memset(p, 0, size_t(n));
        return;
    }
    std::memset(p, 0, from - uintptr_t(p));
    std::memset(reinterpret_cast<char*>(to), 0, uintptr_t(p) + uintptr_t(n) - to);
    // No 2 MB pages here: on a quiet machine the kernel's zeroing of them took three quarters
    // of a 5,000-group open (2.0 s against 0.4 s on 4 KB pages).
}

// Writes a zero into each page of p..p+n (the step's own bytes, which the read then fills) so
// that its pages are there before the read. A page the read's copy meets missing is faulted in
// by the kernel under the process's map lock, as a populate call (MADV_POPULATE_WRITE) takes it
// too; on a busy machine a reader preempted there stalled the other readers and every
// allocation of the window's thread. A fault taken here, in the program, needs only the block's
// own lock (Linux 6.4 on). The pages of the parts never read still take no memory.
void TouchForWrite(char* p, int64_t n)
{
    const auto page = intptr_t(sysconf(_SC_PAGESIZE));
    for (intptr_t at = intptr_t(p) & ~(page - 1); at < intptr_t(p) + n; at += page)
        *reinterpret_cast<volatile char*>(std::max(at, intptr_t(p))) = 0;
}

} // namespace

TModulePieces::TModulePieces(const QString& path) : path_(path)
{
    if (const QByteArray* held = TFileMappingStream::TReadOnce::HeldAlready(path)) {
        source_ = *held;
        bytes_ = QByteArray(source_.size(), Qt::Uninitialized);
        Prepare();
        return;
    }
    if (std::optional<TFileMappingStream::TReadOnce::TOpen> open = TFileMappingStream::TReadOnce::ShareOpen(path)) {
        fd_ = open->Take();
        try {
            bytes_ = QByteArray(qsizetype(open->size), Qt::Uninitialized);
            Prepare(open->head);
        } catch (...) {
            ::close(fd_);
            throw;
        }
        return;
    }
    int64_t size = 0;
    fd_ = TFileMappingStream::OpenRegularFileOrRaise(path, size);
    try {
        bytes_ = QByteArray(qsizetype(size), Qt::Uninitialized);
        Prepare();
    } catch (...) {
        ::close(fd_);
        throw;
    }
}

TModulePieces::TModulePieces(const QString& path, TFileMappingStream::TReadOnce::TOpen open) : path_(path)
{
    if (open.fd < 0) {
        // A file held whole.
        source_ = open.head;
        bytes_ = QByteArray(source_.size(), Qt::Uninitialized);
        Prepare();
        return;
    }
    fd_ = open.Take();
    try {
        bytes_ = QByteArray(qsizetype(open.size), Qt::Uninitialized);
        Prepare(open.head);
    } catch (...) {
        ::close(fd_);
        throw;
    }
}

TModulePieces::TModulePieces(const QByteArray& bytes) : source_(bytes)
{
    bytes_ = QByteArray(source_.size(), Qt::Uninitialized);
    Prepare();
}

TModulePieces::~TModulePieces()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void TModulePieces::Prepare(const QByteArray& head)
{
    const int64_t size = bytes_.size();
    base_ = bytes_.data();
    stepCount_ = (size + kStep - 1) / kStep;
    steps_ = std::make_unique<std::atomic<int>[]>(size_t(stepCount_));
    // Bytes held are read in pieces whatever their size, so that small ones try the pieces too.
    const bool whole = fd_ >= 0 && size <= kWholeBelow;
    if (!whole)
        ZeroUntouched(base_, size);
    // The steps the head holds whole are read already.
    const int64_t headBytes = std::min<int64_t>(head.size(), size);
    for (int64_t step = 0; step < stepCount_; ++step) {
        const int64_t from = step * kStep, n = std::min(kStep, size - from);
        if (from + n > headBytes)
            break;
        std::memcpy(base_ + from, head.constData() + from, size_t(n));
        steps_[size_t(step)].store(2, std::memory_order_relaxed);
        heldSteps_.fetch_add(1, std::memory_order_relaxed);
    }
    readBytes_.fetch_add(headBytes, std::memory_order_relaxed);
    if (whole)
        Need(0, size);
    const auto* data = reinterpret_cast<const uint8_t*>(base_);
    try {
        const TNeedBytes need = [this](size_t offset, size_t count) { Need(int64_t(offset), int64_t(count)); };
        const TPEHeaders headers = ReadPEHeaders(data, size_t(size), &need);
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
            const int64_t start = s.rawPointer;
            const TNeedBytes inBlock = [this, start](size_t offset, size_t count) { Need(start + int64_t(offset), int64_t(count)); };
            // The steps of the icon groups and images, where the file holds them: each span counted
            // at its first step and uncounted past its last, so that spans claiming the whole
            // file cost no more than small ones.
            std::vector<int> icons(size_t(stepCount_) + 1, 0);
            TPEResourceView view;
            view.headers = headers;
            const TLeafData icon = [&](uint32_t rva, uint32_t length) {
                TPEResourceLeaf leaf;
                leaf.hasEntry = true;
                leaf.dataRva = rva;
                leaf.size = length;
                const uint8_t* at = nullptr;
                size_t n = 0;
                if (!view.LeafSpan(data, leaf, at, n) || n == 0)
                    return;
                ++icons[size_t((at - data) / kStep)];
                --icons[size_t((at - data + int64_t(n) - 1) / kStep + 1)];
            };
            // The walk that counts the icon groups reads what the full walk of the decode will.
            const TPEResourceTypeCount count =
                CountPEResourceLeaves(data + start, held, QStringLiteral("14"), &inBlock, QStringLiteral("3"), &icon);
            int spans = 0;
            for (int64_t k = 0; k < stepCount_; ++k)
                if ((spans += icons[size_t(k)]) > 0)
                    iconSteps_.push_back(k);
            iconGroups_ = count.hasRoot ? int(std::min<int64_t>(count.leaves, INT32_MAX)) : -1;
            is64_ = headers.is64;
            inPieces_ = true;
            break;
        }
    } catch (const EPEException&) {
        // No PE module: its reader reads it as a whole.
    }
}

void TModulePieces::Need(int64_t offset, int64_t count)
{
    const int64_t size = bytes_.size();
    if (count <= 0 || offset < 0 || offset >= size)
        return;
    const int64_t last = (std::min(size, offset + std::min(count, size - offset)) - 1) / kStep;
    for (int64_t step = offset / kStep; step <= last; ++step)
        ReadStep(step);
}

void TModulePieces::ReadStep(int64_t step)
{
    std::atomic<int>& state = steps_[size_t(step)];
    int seen = state.load(std::memory_order_acquire);
    if (seen == 2)
        return;
    if (seen == 0 && state.compare_exchange_strong(seen, 1, std::memory_order_acq_rel)) {
        const int64_t from = step * kStep, n = std::min<int64_t>(kStep, bytes_.size() - from);
        TouchForWrite(base_ + from, n);
        // A file shortened meanwhile leaves zeros where its bytes were.
        if (fd_ >= 0) {
            if (TFileMappingStream::ReadFileAt(fd_, base_ + from, n, from) < n)
                shortened_.store(true, std::memory_order_release);
        } else
            std::memcpy(base_ + from, source_.constData() + from, size_t(n));
        heldSteps_.fetch_add(1, std::memory_order_relaxed);
        readBytes_.fetch_add(n, std::memory_order_relaxed);
        // Only a thread that said it waits (3) is woken: a wake is a system call.
        if (state.exchange(2, std::memory_order_acq_rel) == 3)
            state.notify_all();
        return;
    }
    // Another thread reads the step: its bytes are there once it is done.
    while (seen != 2) {
        if (seen == 3 || state.compare_exchange_weak(seen, 3, std::memory_order_acq_rel))
            state.wait(3, std::memory_order_acquire);
        seen = state.load(std::memory_order_acquire);
    }
}

void TModulePieces::NeedPart(const QByteArray& part)
{
    if (!part.isEmpty() && BytesInside(part.constData(), part.size(), bytes_))
        Need(part.constData() - bytes_.constData(), part.size());
}

const QByteArray& TModulePieces::Whole()
{
    Need(0, bytes_.size());
    return bytes_;
}

int64_t TModulePieces::ReadAt(int64_t offset, char* buffer, int64_t count)
{
    const int64_t size = bytes_.size();
    if (count <= 0 || offset < 0 || offset >= size)
        return 0;
    const int64_t n = std::min(count, size - offset);
    int64_t got = n;
    if (fd_ >= 0)
        got = TFileMappingStream::ReadFileAt(fd_, buffer, n, offset);
    else
        std::memcpy(buffer, source_.constData() + offset, size_t(n));
    if (got < n) {
        std::memset(buffer + got, 0, size_t(n - got));
        shortened_.store(true, std::memory_order_release);
    }
    readBytes_.fetch_add(n, std::memory_order_relaxed);
    return n;
}

QString TModulePieces::Damage() const
{
    if (Shortened()) {
        struct stat st;
        const int64_t now = fd_ >= 0 && ::fstat(fd_, &st) == 0 ? int64_t(st.st_size) : 0;
        return ModuleCutShort(now);
    }
    return ModuleResourceDamage(reinterpret_cast<const uint8_t*>(bytes_.constData()), size_t(bytes_.size()));
}

TModulePieces::TReadAhead::TReadAhead(TModulePieces& pieces, int threads, const std::atomic<bool>& stop)
    : pieces_(pieces), stop_(stop)
{
    if (!pieces_.inPieces_)
        return;
    try {
        for (int t = 0; t < threads; ++t)
            threads_.emplace_back([this] {
                for (size_t i = next_++; i < pieces_.iconSteps_.size(); i = next_++) {
                    if (ending_.load(std::memory_order_relaxed) || stop_.load(std::memory_order_relaxed))
                        return;
                    pieces_.ReadStep(pieces_.iconSteps_[i]);
                }
            });
    } catch (const std::system_error&) {
        // Fewer threads, or none: the groups' readers read the rest.
    }
}

TModulePieces::TReadAhead::~TReadAhead()
{
    ending_ = true;
    Wait();
}

void TModulePieces::TReadAhead::Wait()
{
    for (std::thread& t : threads_)
        if (t.joinable())
            t.join();
}

namespace {

// Hands the whole pages of block that no span (offset, byte count) touches back to the system:
// they read as zeros afterwards and take no memory.
void GiveBackPages(const QByteArray& block, std::vector<std::pair<int64_t, int64_t>> kept)
{
    const auto page = int64_t(sysconf(_SC_PAGESIZE));
    const auto base = uintptr_t(block.constData());
    const int64_t size = block.size();
    std::sort(kept.begin(), kept.end());
    // Each gap between kept spans, less the pages they partly lie on.
    const auto giveBack = [&](int64_t from, int64_t to) {
        const uintptr_t a = (base + uintptr_t(from) + uintptr_t(page) - 1) & ~uintptr_t(page - 1);
        const uintptr_t b = (base + uintptr_t(to)) & ~uintptr_t(page - 1);
        if (b > a)
            madvise(reinterpret_cast<void*>(a), b - a, MADV_DONTNEED);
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
    // The resources share the block instead of copying it; what tells an item's class is read
    // before the decode looks at it.
    const TResourceDetails::TShareData share(pieces_->Bytes(),
                                             [this](int64_t offset, int64_t count) { pieces_->Need(offset, count); });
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

void TModuleGroups::ReadAhead(int threads)
{
    reading_ = std::make_unique<TModulePieces::TReadAhead>(*pieces_, threads, noStop_);
}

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
    // No reader may fill a page after it is given back.
    reading_.reset();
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

std::unique_ptr<TIcon> TModuleGroups::Item(int index) const
{
    // A reader's freed pixels stay in its thread's heap arena.
    if (OnBatchWorker())
        detail::KeepNoPixelBlocks();
    const TIconImage::TDeferUnpacking lazy;
    const TIconImage::TDeferChecking unchecked;
    const TResourceDetails& group = *groups_.at(size_t(index));
    const QByteArray& directory = group.Data().Bytes();
    pieces_->NeedPart(directory);
    ForEachImage(directory, [&](const TResourceDetails& image) { pieces_->NeedPart(image.Data().Bytes()); });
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
// grown a page at a time, each growth would stall the readers' page faults.
constexpr size_t kDecodeHeap = 24 << 20;
// Threads reading a module's icons ahead, at most.
constexpr int kIconReaders = 4;

struct TCommandLineRead {
    ~TCommandLineRead()
    {
        stop = true;
        if (thread.joinable())
            thread.join();
    }

    std::mutex lock;
    std::condition_variable prepared;
    std::thread thread;
    QString path; // canonical
    // Set once the headers and directory are read (or the read gave up): the directory's count
    // of icon groups, when the file is a PE module.
    bool counted = false;
    std::optional<int> iconGroups;
    std::unique_ptr<TModuleGroups> groups;
    std::atomic<bool> stop{false};
};

TCommandLineRead& CommandLineRead()
{
    static TCommandLineRead read;
    return read;
}

} // namespace

std::unique_ptr<TModuleGroups> ReadModuleGroups(const QString& path, const std::atomic<bool>& stop,
                                                const std::function<void(const TModulePieces&)>& prepared,
                                                std::optional<TFileMappingStream::TReadOnce::TOpen> open)
{
    OpenThreadHeap(kDecodeHeap);
    auto pieces = open ? std::make_shared<TModulePieces>(path, std::move(*open)) : std::make_shared<TModulePieces>(path);
    if (prepared)
        prepared(*pieces);
    // Meanwhile the icons' bytes are read on the other cores: the file would otherwise lie
    // unread until the directory is decoded.
    const int readers = std::min(kIconReaders, BatchThreads() - 1);
    std::unique_ptr<TModuleGroups> groups;
    {
        const TModulePieces::TReadAhead icons(*pieces, readers, stop);
        groups = std::make_unique<TModuleGroups>(pieces);
    }
    // Then beside the groups' readers: more of the machine reads the bytes, in file order. A
    // Stop meanwhile drops these groups, and the reading with them.
    if (!stop.load(std::memory_order_relaxed))
        groups->ReadAhead(readers);
    return groups;
}

void StartModuleReadAhead(const QString& path)
{
    TCommandLineRead& read = CommandLineRead();
    const std::lock_guard<std::mutex> hold(read.lock);
    if (read.thread.joinable())
        return;
    read.path = QFileInfo(path).canonicalFilePath();
    read.stop = false;
    read.counted = false;
    read.iconGroups.reset();
    if (read.path.isEmpty())
        return;
    try {
        read.thread = std::thread([&read, file = read.path] {
            std::unique_ptr<TModuleGroups> groups;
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
                    groups = ReadModuleGroups(file, read.stop, count);
            } catch (...) {
                // The open reads the file itself and tells what is wrong with it.
            }
            const std::lock_guard<std::mutex> done(read.lock);
            read.groups = std::move(groups);
            read.counted = true;
            read.prepared.notify_all();
        });
    } catch (const std::system_error&) {
        // No thread: the open reads the file itself.
    }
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
    if (!same)
        read.stop = true;
    thread.join();
    std::unique_ptr<TModuleGroups> groups;
    {
        const std::lock_guard<std::mutex> hold(read.lock);
        groups = std::move(read.groups);
    }
    if (!same)
        return nullptr;
    return groups;
}

void StopModuleReadAhead()
{
    CommandLineRead().stop = true;
}

void EndModuleReadAhead()
{
    TakeModuleReadAhead(QString());
}

} // namespace glint
