#include "platform/mappedbytes.h"

#include <QArrayData>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>
#include <cstdio>
#include <unordered_map>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/statfs.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace glint {

namespace {

// One mapping: a page of its own just before the file's bytes holds the QArrayData header at its
// end, so that the header's data start is the file's first byte, as in a block Qt allocates, and
// Qt's arithmetic of the room before and after the bytes holds for every part shared from it.
// The header's reference count keeps one reference for the slot: at 1, nothing else shares it.
struct TSlot {
    // The file's pages; 0 for a free slot. Read by the signal handler without a lock.
    std::atomic<uintptr_t> begin{0}, end{0};
    // Where the file was found to end before its mapping does (end when it was not): bytes from
    // there read as zeros, the page the file ends in included.
    std::atomic<uintptr_t> lostFrom{0};
    // The file, to learn where it ends now and whether it was written since it was mapped.
    std::atomic<int> fd{-1};
    // The file's stamp at the mapping (device and inode set before begin is published; the times
    // taken again after a write or a rename of our own, TakeOwnWrite and TOwnReplace).
    dev_t device = 0;
    ino_t inode = 0;
    std::atomic<int64_t> stampSize{0}, stampTime{0}, stampChange{0};
    // Latched once the file's stamp is found different in any way (rewritten, cut, grown,
    // touched, renamed over): none of the mapping's bytes are the file's from then on.
    std::atomic<bool> changed{false};
    // Set by the handler once a read met pages the file no longer has: the file was cut short.
    std::atomic<bool> metCut{false};
    // Set (under slotsLock) once a write of ours made pages of the mapping its own copies
    // (KeepMappedPages): those are the only place their old bytes are left, so no page of the
    // mapping is given back from then on.
    std::atomic<bool> ownCopies{false};
    void* region = nullptr;
    size_t regionBytes = 0;
    QArrayData* header = nullptr;
    // The file's watch (Watches), -1 where it has none and is looked at on every pass.
    int watch = -1;
};

// The slots, in chunks added under slotsLock as mappings need them and never freed: the handler
// walks them without a lock, up to the count published after each chunk.
constexpr int kChunkSlots = 256;
constexpr int kMostChunks = 4096;
struct TChunk {
    TSlot slots[kChunkSlots];
};
std::atomic<TChunk*> chunks[kMostChunks];
std::atomic<int> chunkCount{0};
std::mutex slotsLock;
// Under slotsLock: the slots that hold a mapping, and the free ones.
std::vector<TSlot*> usedSlots, freeSlots;
std::atomic<int> held{0};
// Counts the changes found in mapped files (a file written, cut, touched): a reader that saw
// the same count since its last look has nothing to look for.
std::atomic<uint64_t> changes{0};
std::atomic<int64_t> testLimit{0};
std::atomic<uint64_t> passLooks{0};
// How often a mapped file was asked (fstat) for its stamp: for tests.
std::atomic<uint64_t> fileQuestions{0};
struct sigaction previousBus;

// The slot whose mapping holds at (null for none). Async-signal-safe.
TSlot* SlotOf(uintptr_t at)
{
    const int count = chunkCount.load(std::memory_order_acquire);
    for (int c = 0; c < count; ++c)
        for (TSlot& slot : chunks[c].load(std::memory_order_acquire)->slots) {
            const uintptr_t begin = slot.begin.load(std::memory_order_acquire);
            if (begin != 0 && at >= begin && at < slot.end.load(std::memory_order_acquire))
                return &slot;
        }
    return nullptr;
}

uintptr_t PageBytes()
{
    static const auto page = uintptr_t(sysconf(_SC_PAGESIZE));
    return page;
}

// Lowers the slot's lost mark to where its file ends now, at most at (the first page found
// missing). Async-signal-safe.
void LowerLost(TSlot& slot, uintptr_t at)
{
    uintptr_t seen = slot.lostFrom.load(std::memory_order_relaxed);
    while (at < seen) {
        if (slot.lostFrom.compare_exchange_weak(seen, at, std::memory_order_release)) {
            changes.fetch_add(1, std::memory_order_acq_rel);
            break;
        }
    }
}

// Lowers the slot's lost mark to where its file ends now (the file's size as now tells it), at
// most at. Async-signal-safe.
void LowerLostTo(TSlot& slot, uintptr_t at, const struct stat& now)
{
    const uintptr_t begin = slot.begin.load(std::memory_order_acquire);
    if (now.st_size >= 0 && uintptr_t(now.st_size) < at - begin)
        at = begin + uintptr_t(now.st_size);
    LowerLost(slot, at);
}

// The same, asking the file where it ends. Async-signal-safe.
void MarkLost(TSlot& slot, uintptr_t at)
{
    struct stat now {};
    const int fd = slot.fd.load(std::memory_order_acquire);
    if (fd >= 0 && fstat(fd, &now) == 0)
        LowerLostTo(slot, at, now);
    else
        LowerLost(slot, at);
}

int64_t ModifyTime(const struct stat& st)
{
    return int64_t(st.st_mtim.tv_sec) * 1000000000 + int64_t(st.st_mtim.tv_nsec);
}

int64_t ChangeTime(const struct stat& st)
{
    return int64_t(st.st_ctim.tv_sec) * 1000000000 + int64_t(st.st_ctim.tv_nsec);
}

// Whether the file's stamp now differs in any field from the one at the mapping. The change time
// is in it: a program can set the modify time back (touch -r, cp -p), never the change time. A
// rename or a new link changes it too and costs a read again.
bool StampDiffers(const struct stat& now, const TSlot& slot)
{
    return now.st_dev != slot.device || now.st_ino != slot.inode ||
           int64_t(now.st_size) != slot.stampSize.load(std::memory_order_acquire) ||
           ModifyTime(now) != slot.stampTime.load(std::memory_order_acquire) ||
           ChangeTime(now) != slot.stampChange.load(std::memory_order_acquire);
}

void Latch(TSlot& slot)
{
    if (!slot.changed.exchange(true, std::memory_order_acq_rel))
        changes.fetch_add(1, std::memory_order_acq_rel);
}

// Whether the slot's file is no longer the one mapped: any difference in its stamp, a shorter
// size included (a cut and a shorter rewrite look alike, and only a cut keeps the bytes), latched.
bool ChangedAsNow(TSlot& slot, const struct stat& now)
{
    if (slot.changed.load(std::memory_order_acquire))
        return true;
    if (!StampDiffers(now, slot))
        return false;
    Latch(slot);
    return true;
}

bool FileChanged(TSlot& slot)
{
    if (slot.changed.load(std::memory_order_acquire))
        return true;
    struct stat now {};
    const int fd = slot.fd.load(std::memory_order_acquire);
    return fd >= 0 && fstat(fd, &now) == 0 && ChangedAsNow(slot, now);
}

// One look at the slot's file: whether it changed since its mapping (FileChanged). asked is false
// where the file cannot be asked (the lost mark then stays as the handler left it).
bool LookAtFile(TSlot& slot, bool& asked)
{
    struct stat now {};
    const int fd = slot.fd.load(std::memory_order_acquire);
    fileQuestions.fetch_add(1, std::memory_order_relaxed);
    asked = fd >= 0 && fstat(fd, &now) == 0;
    if (!asked)
        return slot.changed.load(std::memory_order_acquire);
    return ChangedAsNow(slot, now);
}

// The system tells which mapped files something happened to (inotify), so that a pass looks only
// at those: an idle pass costs what changed, not a look at every file mapped. Files on network
// file systems, whose other hosts' writes the system never tells, and files it cannot watch
// (its limit reached) are looked at on every pass. Under slotsLock.
class TWatches {
public:
    void Add(TSlot& slot)
    {
        if (fd_ == -2)
            fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        const int kept = slot.fd.load(std::memory_order_relaxed);
        struct statfs fs {};
        if (fd_ >= 0 && fstatfs(kept, &fs) == 0 && !Remote(fs)) {
            char path[48];
            std::snprintf(path, sizeof path, "/proc/self/fd/%d", kept);
            slot.watch = inotify_add_watch(fd_, path, IN_MODIFY | IN_ATTRIB | IN_MOVE_SELF | IN_DELETE_SELF);
        }
        if (slot.watch >= 0)
            watched_[slot.watch].push_back(&slot);
        else
            polled_.push_back(&slot);
    }
    void Remove(TSlot& slot)
    {
        if (slot.watch < 0) {
            polled_.erase(std::remove(polled_.begin(), polled_.end(), &slot), polled_.end());
            return;
        }
        const auto it = watched_.find(slot.watch);
        if (it != watched_.end()) {
            auto& slots = it->second;
            slots.erase(std::remove(slots.begin(), slots.end(), &slot), slots.end());
            // Mappings of one file share its watch.
            if (slots.empty()) {
                inotify_rm_watch(fd_, slot.watch);
                watched_.erase(it);
            }
        }
        slot.watch = -1;
    }
    // Looks at the files something happened to since the last pass and at those not watched.
    template <typename Look>
    void Pass(const std::vector<TSlot*>& used, Look look)
    {
        if (fd_ < 0) {
            for (TSlot* slot : used)
                look(*slot);
            return;
        }
        bool all = false;
        alignas(struct inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t n = read(fd_, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
                at += ssize_t(sizeof(struct inotify_event) + event->len);
                if (event->mask & IN_Q_OVERFLOW) {
                    all = true;
                    continue;
                }
                const auto it = watched_.find(event->wd);
                if (it == watched_.end())
                    continue;
                for (TSlot* slot : it->second)
                    look(*slot);
                // The watch is gone (the file deleted and closed elsewhere, its file system
                // unmounted): its files are looked at on every pass from now on.
                if (event->mask & IN_IGNORED) {
                    for (TSlot* slot : it->second) {
                        slot->watch = -1;
                        polled_.push_back(slot);
                    }
                    watched_.erase(it);
                }
            }
        }
        if (all) {
            for (TSlot* slot : used)
                look(*slot);
            return;
        }
        for (TSlot* slot : polled_)
            look(*slot);
    }

private:
    static bool Remote(const struct statfs& fs)
    {
        // NFS, SMB, CIFS, SMB2, FUSE, Ceph, 9P, AFS, Coda.
        static constexpr unsigned long kRemote[] = {0x6969,     0x517B,     0xFF534D42, 0xFE534D42, 0x65735546,
                                                    0x00C36400, 0x01021997, 0x5346414F, 0x73757245};
        return std::find(std::begin(kRemote), std::end(kRemote), (unsigned long)(fs.f_type)) != std::end(kRemote);
    }

    int fd_ = -2;
    std::unordered_map<int, std::vector<TSlot*>> watched_;
    std::vector<TSlot*> polled_;
};
TWatches watches;

// The slot holding at, for callers outside the handler: a library's checks walk the images of one
// module after another, so the slot found last is asked first.
TSlot* SlotHolding(uintptr_t at)
{
    thread_local TSlot* last = nullptr;
    if (last) {
        const uintptr_t begin = last->begin.load(std::memory_order_acquire);
        if (begin != 0 && at >= begin && at < last->end.load(std::memory_order_acquire))
            return last;
    }
    TSlot* slot = SlotOf(at);
    if (slot)
        last = slot;
    return slot;
}

// A SIGBUS that is not a fault in our mappings, to the action there was before ours: sent by a
// program (kill) or by the process itself (raise), or a fault elsewhere. Async-signal-safe.
void PassOn(int signal, siginfo_t* info, void* context)
{
    const bool sent = info->si_code <= 0;
    if (previousBus.sa_flags & SA_SIGINFO) {
        if (previousBus.sa_sigaction) {
            previousBus.sa_sigaction(signal, info, context);
            return;
        }
    } else if (previousBus.sa_handler == SIG_IGN) {
        // A signal sent stays ignored; a fault cannot be (the system ends the process for it).
        if (sent)
            return;
    } else if (previousBus.sa_handler != SIG_DFL && previousBus.sa_handler) {
        previousBus.sa_handler(signal);
        return;
    }
    // The default action, as without us: the process ends by the signal. A fault is taken again
    // on return; a signal sent is sent again, held until the handler returns.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(SIGBUS, &standard, nullptr);
    if (sent)
        raise(SIGBUS);
}

void OnBusError(int signal, siginfo_t* info, void* context)
{
    // Only a fault (si_code > 0) has an address.
    TSlot* slot = info->si_code > 0 ? SlotOf(uintptr_t(info->si_addr)) : nullptr;
    if (slot) {
        // The file ends before this page now, so every page after it is lost too: zeros over
        // all of them, and the reader's access is taken again.
        const uintptr_t from = uintptr_t(info->si_addr) & ~(PageBytes() - 1);
        const uintptr_t end = slot->end.load(std::memory_order_acquire);
        void* zeros = mmap(reinterpret_cast<void*>(from), end - from, PROT_READ,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED | MAP_NORESERVE, -1, 0);
        if (zeros != MAP_FAILED) {
            slot->metCut.store(true, std::memory_order_release);
            MarkLost(*slot, from);
            Latch(*slot);
            return;
        }
    }
    PassOn(signal, info, context);
}

// Each mapping keeps its file open: the soft limit of open files is raised to the hard one, as
// far as the system lets, so that a folder of modules does not use up the default 1024.
void RaiseOpenFileLimit()
{
    rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == limit.rlim_max)
        return;
    const rlim_t most = rlim_t(1) << 20;
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? std::max(limit.rlim_cur, most) : limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
}

void InstallHandler()
{
    static std::once_flag once;
    std::call_once(once, [] {
        RaiseOpenFileLimit();
        struct sigaction action {};
        action.sa_sigaction = OnBusError;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        sigaction(SIGBUS, &action, &previousBus);
    });
}

// How many files the mappings may keep open: half of what the process may open, the rest left
// to everything else it opens.
size_t DescriptorsForMappings()
{
    rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 0;
    return limit.rlim_cur == RLIM_INFINITY ? size_t(1) << 20 : size_t(limit.rlim_cur / 2);
}

// Under slotsLock.
void ReleaseUnused()
{
    for (size_t i = 0; i < usedSlots.size();) {
        TSlot& slot = *usedSlots[i];
        if (slot.header->ref_.loadAcquire() != 1) {
            ++i;
            continue;
        }
        slot.begin.store(0, std::memory_order_release);
        slot.end.store(0, std::memory_order_release);
        watches.Remove(slot);
        close(slot.fd.exchange(-1));
        munmap(slot.region, slot.regionBytes);
        slot.region = nullptr;
        slot.header = nullptr;
        held.fetch_sub(1, std::memory_order_relaxed);
        freeSlots.push_back(&slot);
        usedSlots[i] = usedSlots.back();
        usedSlots.pop_back();
    }
}

// A free slot, a chunk added when none is left (null when the chunks are used up or memory is).
// Under slotsLock.
TSlot* FreeSlot()
{
    if (freeSlots.empty()) {
        const int count = chunkCount.load(std::memory_order_relaxed);
        if (count == kMostChunks)
            return nullptr;
        auto* chunk = new (std::nothrow) TChunk;
        if (!chunk)
            return nullptr;
        try {
            // Neither list grows past every slot: pushes after this never allocate.
            freeSlots.reserve(size_t(count + 1) * kChunkSlots);
            usedSlots.reserve(size_t(count + 1) * kChunkSlots);
        } catch (const std::bad_alloc&) {
            delete chunk;
            return nullptr;
        }
        for (int i = kChunkSlots - 1; i >= 0; --i)
            freeSlots.push_back(&chunk->slots[i]);
        chunks[count].store(chunk, std::memory_order_release);
        chunkCount.store(count + 1, std::memory_order_release);
    }
    TSlot* slot = freeSlots.back();
    freeSlots.pop_back();
    return slot;
}

} // namespace

QByteArray MapFileBytes(int fd, int64_t size, int64_t fileSize)
{
    if (fd < 0 || size <= 0 || uint64_t(size) > uint64_t(PTRDIFF_MAX) / 2) {
        errno = EINVAL;
        return {};
    }
    if (const int64_t most = testLimit.load(std::memory_order_relaxed); most > 0 && size > most) {
        errno = ENOMEM;
        return {};
    }
    InstallHandler();
    const uintptr_t page = PageBytes();
    const size_t fileBytes = (size_t(size) + page - 1) & ~(page - 1);
    const std::lock_guard<std::mutex> lock(slotsLock);
    ReleaseUnused();
    // The mapping's own open of the file, to ask it where it ends and whether it was written.
    if (usedSlots.size() >= DescriptorsForMappings()) {
        errno = EMFILE;
        return {};
    }
    TSlot* slot = FreeSlot();
    if (!slot) {
        errno = ENOMEM;
        return {};
    }
    const int kept = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    struct stat stamp {};
    if (kept < 0 || fstat(kept, &stamp) != 0) {
        const int error = errno;
        if (kept >= 0)
            close(kept);
        freeSlots.push_back(slot);
        errno = error;
        return {};
    }
    void* region = mmap(nullptr, page + fileBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    char* bytes = region == MAP_FAILED ? nullptr : static_cast<char*>(region) + page;
    if (!bytes || mprotect(region, page, PROT_READ | PROT_WRITE) != 0 ||
        mmap(bytes, fileBytes, PROT_READ, MAP_PRIVATE | MAP_FIXED, fd, 0) == MAP_FAILED) {
        const int error = errno;
        if (region != MAP_FAILED)
            munmap(region, page + fileBytes);
        close(kept);
        freeSlots.push_back(slot);
        errno = error;
        return {};
    }
    auto* header = new (bytes - sizeof(QArrayData)) QArrayData{};
    using TData = QTypedArrayData<char>;
    Q_ASSERT(TData::dataStart(header, alignof(TData::AlignmentDummy)) == bytes);
    // One reference for the slot, one for the bytes returned.
    header->ref_.storeRelaxed(2);
    header->alloc = qsizetype(size);
    slot->region = region;
    slot->regionBytes = page + fileBytes;
    slot->header = header;
    slot->device = stamp.st_dev;
    slot->inode = stamp.st_ino;
    slot->stampSize.store(int64_t(stamp.st_size), std::memory_order_relaxed);
    slot->stampTime.store(ModifyTime(stamp), std::memory_order_relaxed);
    slot->stampChange.store(ChangeTime(stamp), std::memory_order_relaxed);
    // A size the caller took from another look than this stamp: the file changed between them
    // (a copy over it still under way), so its bytes are not the ones the caller measured.
    const bool changedAlready = fileSize >= 0 && int64_t(stamp.st_size) != fileSize;
    slot->changed.store(changedAlready, std::memory_order_relaxed);
    slot->metCut.store(false, std::memory_order_relaxed);
    if (changedAlready)
        changes.fetch_add(1, std::memory_order_acq_rel);
    slot->ownCopies.store(false, std::memory_order_relaxed);
    slot->fd.store(kept, std::memory_order_relaxed);
    // Bytes from the file's end to the page's end were never the file's: a later look that finds
    // the file ending there is no change.
    slot->lostFrom.store(uintptr_t(bytes) + std::min(fileBytes, size_t(std::max<off_t>(stamp.st_size, 0))),
                         std::memory_order_relaxed);
    slot->end.store(uintptr_t(bytes) + fileBytes, std::memory_order_release);
    slot->begin.store(uintptr_t(bytes), std::memory_order_release);
    usedSlots.push_back(slot);
    watches.Add(*slot);
    held.fetch_add(1, std::memory_order_relaxed);
    return QByteArray(QByteArray::DataPointer(static_cast<TData*>(header), bytes, qsizetype(size)));
}

QByteArray ReadFileBytes(int fd, int64_t size)
{
    if (const int64_t most = testLimit.load(std::memory_order_relaxed);
        size < 0 || uint64_t(size) > uint64_t(PTRDIFF_MAX) / 2 || (most > 0 && size > most)) {
        errno = ENOMEM;
        return {};
    }
    QByteArray bytes;
    try {
        bytes.resize(qsizetype(size));
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        return {};
    }
    int64_t got = 0;
    while (got < size) {
        const ssize_t n = pread(fd, bytes.data() + got, size_t(std::min<int64_t>(size - got, 1 << 30)), off_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    bytes.truncate(qsizetype(got));
    return bytes;
}

bool MappedBytesLost(const void* data, int64_t size)
{
    const auto at = uintptr_t(data);
    TSlot* slot = SlotHolding(at);
    if (!slot || size <= 0)
        return false;
    // The file's size is asked too: a cut no read has met yet is told.
    bool asked = false;
    return LookAtFile(*slot, asked) || at + uintptr_t(size) > slot->lostFrom.load(std::memory_order_acquire);
}

namespace {

// The rest of MappedBytesIntact once the file was asked (or could not be).
bool IntactAfterLook(const TSlot& slot, const void* data, int64_t size, bool asked)
{
    // Where the file was asked, its size tells the pages past its end: none is read. Else a page
    // wholly past the end faults and the handler marks it; the page the file ends in reads zeros
    // past the end without a fault.
    if (!asked) {
        const auto* bytes = static_cast<const volatile char*>(data);
        for (int64_t offset = 0; offset < size; offset += int64_t(PageBytes()))
            (void)bytes[offset];
        (void)bytes[size - 1];
    }
    return uintptr_t(data) + uintptr_t(size) <= slot.lostFrom.load(std::memory_order_acquire);
}

} // namespace

bool MappedBytesIntact(const void* data, int64_t size)
{
    TSlot* slot = SlotHolding(uintptr_t(data));
    if (!slot || size <= 0)
        return true;
    bool asked = false;
    return !LookAtFile(*slot, asked) && IntactAfterLook(*slot, data, size, asked);
}

bool MappedBytesIntact(const void* data, int64_t size, TMappedFileLooks& looks)
{
    TSlot* slot = SlotHolding(uintptr_t(data));
    if (!slot || size <= 0)
        return true;
    // A pass meets few files, mostly one after another: the last asked is looked for first.
    auto& answers = looks.answers_;
    auto found = std::find_if(answers.rbegin(), answers.rend(), [slot](const auto& a) { return a.slot == slot; });
    if (found == answers.rend()) {
        TMappedFileLooks::TAnswer answer{slot};
        answer.changed = LookAtFile(*slot, answer.asked);
        answers.push_back(answer);
        found = answers.rbegin();
    } else if (found != answers.rbegin()) {
        std::iter_swap(found, answers.rbegin());
        found = answers.rbegin();
    }
    return !found->changed && IntactAfterLook(*slot, data, size, found->asked);
}

bool MappedFileChanged(const void* data)
{
    TSlot* slot = SlotHolding(uintptr_t(data));
    return slot && FileChanged(*slot);
}

bool MappedBytesMetCut(const void* data)
{
    TSlot* slot = SlotHolding(uintptr_t(data));
    return slot && slot->metCut.load(std::memory_order_acquire);
}

uint64_t CheckMappedFiles()
{
    if (held.load(std::memory_order_relaxed) == 0)
        return changes.load(std::memory_order_acquire);
    const std::lock_guard<std::mutex> lock(slotsLock);
    watches.Pass(usedSlots, [](TSlot& slot) {
        bool asked = false;
        passLooks.fetch_add(1, std::memory_order_relaxed);
        if (!slot.changed.load(std::memory_order_acquire))
            LookAtFile(slot, asked);
    });
    return changes.load(std::memory_order_acquire);
}

void TakeOwnWrite(int fd)
{
    struct stat now {};
    if (held.load(std::memory_order_relaxed) == 0 || fstat(fd, &now) != 0)
        return;
    const std::lock_guard<std::mutex> lock(slotsLock);
    for (TSlot* slot : usedSlots)
        if (slot->device == now.st_dev && slot->inode == now.st_ino && !slot->changed.load(std::memory_order_acquire) &&
            int64_t(now.st_size) == slot->stampSize.load(std::memory_order_acquire)) {
            slot->stampTime.store(ModifyTime(now), std::memory_order_release);
            slot->stampChange.store(ChangeTime(now), std::memory_order_release);
        }
}

TOwnReplace::TOwnReplace(const char* path)
{
    struct stat st {};
    if (held.load(std::memory_order_relaxed) == 0 || ::lstat(path, &st) != 0 || !S_ISREG(st.st_mode))
        return;
    known_ = true;
    device_ = uint64_t(st.st_dev);
    inode_ = uint64_t(st.st_ino);
    size_ = int64_t(st.st_size);
    time_ = ModifyTime(st);
}

void TOwnReplace::Done()
{
    if (!std::exchange(known_, false))
        return;
    const std::lock_guard<std::mutex> lock(slotsLock);
    for (TSlot* slot : usedSlots) {
        if (uint64_t(slot->device) != device_ || uint64_t(slot->inode) != inode_ ||
            slot->changed.load(std::memory_order_acquire))
            continue;
        struct stat now {};
        const int fd = slot->fd.load(std::memory_order_acquire);
        // Only the name went: the bytes, their size and modify time are the ones we saw.
        if (fd >= 0 && fstat(fd, &now) == 0 && int64_t(now.st_size) == size_ && ModifyTime(now) == time_ &&
            size_ == slot->stampSize.load(std::memory_order_acquire) &&
            time_ == slot->stampTime.load(std::memory_order_acquire))
            slot->stampChange.store(ChangeTime(now), std::memory_order_release);
    }
}

void MappedPagesCopied(const void* data)
{
    const std::lock_guard<std::mutex> lock(slotsLock);
    if (TSlot* slot = SlotOf(uintptr_t(data)))
        slot->ownCopies.store(true, std::memory_order_release);
}

namespace {

// Under slotsLock: the pages of the slot's file bytes from to to (rounded out to whole pages)
// leave the process, unless they may hold copies of our own.
void GiveBackSlotPages(const TSlot& slot, uintptr_t from, uintptr_t to)
{
    if (slot.ownCopies.load(std::memory_order_acquire))
        return;
    const auto page = PageBytes();
    const uintptr_t a = std::max(from & ~(page - 1), slot.begin.load(std::memory_order_acquire));
    const uintptr_t b = std::min((to + page - 1) & ~(page - 1), slot.end.load(std::memory_order_acquire));
    if (b > a)
        madvise(reinterpret_cast<void*>(a), b - a, MADV_DONTNEED);
}

} // namespace

void GiveBackMappedRange(const void* from, const void* to)
{
    const std::lock_guard<std::mutex> lock(slotsLock);
    if (const TSlot* slot = SlotOf(uintptr_t(from)); slot && uintptr_t(to) > uintptr_t(from))
        GiveBackSlotPages(*slot, uintptr_t(from), uintptr_t(to));
}

void GiveBackMappedPages(std::vector<std::pair<const char*, int64_t>> spans)
{
    if (held.load(std::memory_order_relaxed) == 0 || spans.empty())
        return;
    constexpr uintptr_t kJoin = 64 << 10;
    std::sort(spans.begin(), spans.end());
    const std::lock_guard<std::mutex> lock(slotsLock);
    const TSlot* slot = nullptr;
    uintptr_t from = 0, to = 0;
    const auto flush = [&] {
        if (slot && to > from)
            GiveBackSlotPages(*slot, from, to);
        from = to = 0;
    };
    for (const auto& [data, count] : spans) {
        const auto at = uintptr_t(data);
        if (count <= 0)
            continue;
        if (!slot || at < slot->begin.load(std::memory_order_acquire) || at >= slot->end.load(std::memory_order_acquire)) {
            flush();
            slot = SlotOf(at);
            if (!slot)
                continue;
            from = to = at;
        } else if (at > to + kJoin) {
            flush();
            from = to = at;
        }
        to = std::max(to, std::min(at + uintptr_t(count), slot->end.load(std::memory_order_acquire)));
    }
    flush();
}

void TLookedAtBytes::Add(const QByteArray& data)
{
    if (data.isEmpty())
        return;
    spans_.emplace_back(data.constData(), data.size());
    if (spans_.size() >= kBatch)
        Flush();
}

void TLookedAtBytes::Flush()
{
    GiveBackMappedPages(std::move(spans_));
    spans_.clear();
}

bool InMappedBytes(const void* data)
{
    return SlotHolding(uintptr_t(data)) != nullptr;
}

void ReleaseUnusedMappings()
{
    if (held.load(std::memory_order_relaxed) == 0)
        return;
    const std::lock_guard<std::mutex> lock(slotsLock);
    ReleaseUnused();
}

uint64_t FilesLookedAtByPasses()
{
    return passLooks.load(std::memory_order_relaxed);
}

uint64_t MappedFileQuestions()
{
    return fileQuestions.load(std::memory_order_relaxed);
}

int HeldMappings()
{
    return held.load(std::memory_order_relaxed);
}

void LimitMappedBytesForTests(int64_t most)
{
    testLimit.store(most, std::memory_order_relaxed);
}

} // namespace glint
