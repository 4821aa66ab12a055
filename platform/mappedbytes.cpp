#include "platform/mappedbytes.h"

#include <QArrayData>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <new>
#include <fcntl.h>
#include <sys/mman.h>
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
    // The file, to learn where it ends now and whether it was written since.
    std::atomic<int> fd{-1};
    // Its size and modify time at the mapping (nanoseconds); set once another program wrote the
    // file without only cutting it short: every byte may be another file's now.
    int64_t mappedSize = 0, mappedTime = 0;
    std::atomic<bool> replaced{false};
    void* region = nullptr;
    size_t regionBytes = 0;
    QArrayData* header = nullptr;
};

constexpr int kSlots = 256;
TSlot slots[kSlots];
std::mutex slotsLock;
std::atomic<int> held{0};
// Counts the changes found in mapped files (a lower lost mark, a file written): a reader that saw
// the same count since its last look has nothing to look for.
std::atomic<uint64_t> changes{0};
std::atomic<int64_t> testLimit{0};
struct sigaction previousBus;

uintptr_t PageBytes()
{
    static const auto page = uintptr_t(sysconf(_SC_PAGESIZE));
    return page;
}

int64_t ModifyTime(const struct stat& st)
{
    return int64_t(st.st_mtim.tv_sec) * 1000000000 + int64_t(st.st_mtim.tv_nsec);
}

// Lowers the slot's lost mark to where its file ends now, at most at (the first page found
// missing), and marks it replaced when the file was written other than by being cut short: the
// same size or more with another modify time (a copy of another file over it keeps the inode the
// mapping holds). Only the bytes change a mapping sees, not a rename, a new link or a mode (those
// change the change time alone). Async-signal-safe.
void MarkLost(TSlot& slot, uintptr_t at)
{
    struct stat now {};
    const int fd = slot.fd.load(std::memory_order_acquire);
    const uintptr_t begin = slot.begin.load(std::memory_order_acquire);
    if (fd >= 0 && fstat(fd, &now) == 0 && now.st_size >= 0) {
        if (uintptr_t(now.st_size) < at - begin)
            at = begin + uintptr_t(now.st_size);
        if (int64_t(now.st_size) >= slot.mappedSize && ModifyTime(now) != slot.mappedTime &&
            !slot.replaced.exchange(true, std::memory_order_acq_rel))
            changes.fetch_add(1, std::memory_order_acq_rel);
    }
    uintptr_t seen = slot.lostFrom.load(std::memory_order_relaxed);
    while (at < seen) {
        if (slot.lostFrom.compare_exchange_weak(seen, at, std::memory_order_release)) {
            changes.fetch_add(1, std::memory_order_acq_rel);
            break;
        }
    }
}

void OnBusError(int signal, siginfo_t* info, void* context)
{
    const auto at = uintptr_t(info->si_addr);
    for (TSlot& slot : slots) {
        const uintptr_t begin = slot.begin.load(std::memory_order_acquire);
        const uintptr_t end = slot.end.load(std::memory_order_acquire);
        if (begin == 0 || at < begin || at >= end)
            continue;
        // The file ends before this page now, so every page after it is lost too: zeros over
        // all of them, and the reader's access is taken again.
        const uintptr_t from = at & ~(PageBytes() - 1);
        void* zeros = mmap(reinterpret_cast<void*>(from), end - from, PROT_READ,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED | MAP_NORESERVE, -1, 0);
        if (zeros == MAP_FAILED)
            break;
        MarkLost(slot, from);
        return;
    }
    // Not one of ours: whatever handled it before.
    if ((previousBus.sa_flags & SA_SIGINFO) && previousBus.sa_sigaction) {
        previousBus.sa_sigaction(signal, info, context);
        return;
    }
    if (previousBus.sa_handler != SIG_DFL && previousBus.sa_handler != SIG_IGN && previousBus.sa_handler) {
        previousBus.sa_handler(signal);
        return;
    }
    // The default action, when the access is taken again.
    ::signal(SIGBUS, SIG_DFL);
}

void InstallHandler()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_sigaction = OnBusError;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        sigaction(SIGBUS, &action, &previousBus);
    });
}

// Under slotsLock.
void ReleaseUnused()
{
    for (TSlot& slot : slots) {
        if (!slot.header || slot.header->ref_.loadAcquire() != 1)
            continue;
        slot.begin.store(0, std::memory_order_release);
        slot.end.store(0, std::memory_order_release);
        close(slot.fd.exchange(-1));
        munmap(slot.region, slot.regionBytes);
        slot.region = nullptr;
        slot.header = nullptr;
        held.fetch_sub(1, std::memory_order_relaxed);
    }
}

} // namespace

QByteArray MapFileBytes(int fd, int64_t size)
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
    TSlot* slot = nullptr;
    for (TSlot& s : slots)
        if (!s.header) {
            slot = &s;
            break;
        }
    if (!slot) {
        errno = EMFILE;
        return {};
    }
    void* region = mmap(nullptr, page + fileBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (region == MAP_FAILED)
        return {};
    char* bytes = static_cast<char*>(region) + page;
    if (mprotect(region, page, PROT_READ | PROT_WRITE) != 0 ||
        mmap(bytes, fileBytes, PROT_READ, MAP_PRIVATE | MAP_FIXED, fd, 0) == MAP_FAILED) {
        const int error = errno;
        munmap(region, page + fileBytes);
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
    // Without a copy of the descriptor a cut is still found, to the page.
    slot->fd.store(fcntl(fd, F_DUPFD_CLOEXEC, 0), std::memory_order_relaxed);
    struct stat st {};
    slot->mappedSize = fstat(fd, &st) == 0 ? int64_t(st.st_size) : size;
    slot->mappedTime = ModifyTime(st);
    slot->replaced.store(false, std::memory_order_relaxed);
    slot->header = header;
    slot->lostFrom.store(uintptr_t(bytes) + fileBytes, std::memory_order_relaxed);
    slot->end.store(uintptr_t(bytes) + fileBytes, std::memory_order_release);
    slot->begin.store(uintptr_t(bytes), std::memory_order_release);
    held.fetch_add(1, std::memory_order_relaxed);
    return QByteArray(QByteArray::DataPointer(static_cast<TData*>(header), bytes, qsizetype(size)));
}

bool MappedBytesLost(const void* data, int64_t size)
{
    const auto at = uintptr_t(data);
    for (TSlot& slot : slots) {
        const uintptr_t begin = slot.begin.load(std::memory_order_acquire);
        const uintptr_t end = slot.end.load(std::memory_order_acquire);
        if (begin == 0 || at < begin || at >= end)
            continue;
        if (size <= 0)
            return false;
        MarkLost(slot, end);
        return slot.replaced.load(std::memory_order_acquire) ||
               at + uintptr_t(size) > slot.lostFrom.load(std::memory_order_acquire);
    }
    return false;
}

bool MappedFileReplaced(const void* data)
{
    const auto at = uintptr_t(data);
    for (TSlot& slot : slots) {
        const uintptr_t begin = slot.begin.load(std::memory_order_acquire);
        const uintptr_t end = slot.end.load(std::memory_order_acquire);
        if (begin == 0 || at < begin || at >= end)
            continue;
        MarkLost(slot, end);
        return slot.replaced.load(std::memory_order_acquire);
    }
    return false;
}

uint64_t CheckMappedFiles()
{
    if (held.load(std::memory_order_relaxed) > 0)
        for (TSlot& slot : slots)
            if (const uintptr_t end = slot.end.load(std::memory_order_acquire);
                end != 0 && slot.begin.load(std::memory_order_acquire) != 0)
                MarkLost(slot, end);
    return changes.load(std::memory_order_acquire);
}

bool MappedBytesIntact(const void* data, int64_t size)
{
    const auto at = uintptr_t(data);
    for (TSlot& slot : slots) {
        const uintptr_t begin = slot.begin.load(std::memory_order_acquire);
        const uintptr_t end = slot.end.load(std::memory_order_acquire);
        if (begin == 0 || at < begin || at >= end)
            continue;
        if (size <= 0)
            return true;
        // Another file's bytes now: nothing of them is looked at.
        MarkLost(slot, end);
        if (slot.replaced.load(std::memory_order_acquire))
            return false;
        // A page wholly past the file's end faults and the handler marks it; the page the file
        // ends in reads zeros past the end without a fault, so the file's size is asked too.
        const auto* bytes = static_cast<const volatile char*>(data);
        for (int64_t offset = 0; offset < size; offset += int64_t(PageBytes()))
            (void)bytes[offset];
        (void)bytes[size - 1];
        MarkLost(slot, end);
        return at + uintptr_t(size) <= slot.lostFrom.load(std::memory_order_acquire);
    }
    return true;
}

bool InMappedBytes(const void* data)
{
    const auto at = uintptr_t(data);
    for (const TSlot& slot : slots) {
        const uintptr_t begin = slot.begin.load(std::memory_order_acquire);
        if (begin != 0 && at >= begin && at < slot.end.load(std::memory_order_acquire))
            return true;
    }
    return false;
}

void ReleaseUnusedMappings()
{
    if (held.load(std::memory_order_relaxed) == 0)
        return;
    const std::lock_guard<std::mutex> lock(slotsLock);
    ReleaseUnused();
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
