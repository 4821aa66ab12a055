/*
 * Overwrites byte ranges inside an existing regular file and can put the old bytes back. Each
 * write first saves what the range held, so an undo can replay the saved pieces backwards;
 * flushing to disk is a separate step that the undo does itself. Before bytes change on disk, the
 * process's own readable private mappings of that range are made to take copies of the affected
 * pages, so that code reading through them goes on seeing the earlier content.
 */
#include "platform/filepatch.h"

#include "platform/mappedbytes.h"
#include "platform/processmappings.h"
#include "platform/exception.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace glint {

namespace {

int64_t PageBytes()
{
    static const auto page = int64_t(sysconf(_SC_PAGESIZE));
    return page;
}

bool SameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

TFilePatch::TFilePatch(const QString& path, bool writable) : path_(path)
{
    // O_NONBLOCK keeps the open from waiting for a peer when the path is a FIFO; the regular-file
    // check then rejects it.
    fd_ = ::open(QFile::encodeName(path).constData(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0 || ::fstat(fd_, &opened_) != 0 || !S_ISREG(opened_.st_mode)) {
        const int error = fd_ < 0 ? errno : EINVAL;
        // The destructor does not run when a constructor throws, so the descriptor is closed here.
        if (fd_ >= 0)
            ::close(std::exchange(fd_, -1));
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\"%2. %3")
                              .arg(path, writable ? QStringLiteral(" for writing") : QString(),
                                   QString::fromLocal8Bit(std::strerror(error))));
    }
}

// Closing undoes nothing: patches not taken back by Undo stay in the file.
TFilePatch::~TFilePatch()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool TFilePatch::SameFile(int fd) const
{
    struct stat st;
    return fd >= 0 && ::fstat(fd, &st) == 0 && st.st_dev == opened_.st_dev && st.st_ino == opened_.st_ino;
}

// Compares with the state recorded at the open or by the last Undo, so this object's own writes
// count as changes too.
bool TFilePatch::Unchanged() const
{
    struct stat now;
    return ::fstat(fd_, &now) == 0 && now.st_size == opened_.st_size && SameTime(now.st_mtim, opened_.st_mtim) &&
           SameTime(now.st_ctim, opened_.st_ctim);
}

void TFilePatch::Fail(int error) const
{
    throw EWriteError(
        QStringLiteral("Cannot write file \"%1\". %2").arg(path_, QString::fromLocal8Bit(std::strerror(error))));
}

// Returns fewer bytes than asked when the file ends first, and none for a count of zero or less.
QByteArray TFilePatch::Read(int64_t offset, int64_t count) const
{
    QByteArray bytes(qsizetype(std::max<int64_t>(count, 0)), Qt::Uninitialized);
    int64_t got = 0;
    while (got < count) {
        const ssize_t n = ::pread(fd_, bytes.data() + got, size_t(count - got), off_t(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw EReadError(QStringLiteral("Cannot read file \"%1\". %2")
                                 .arg(path_, QString::fromLocal8Bit(std::strerror(errno))));
        if (n == 0)
            break;
        got += n;
    }
    bytes.truncate(qsizetype(got));
    return bytes;
}

void TFilePatch::Put(int64_t offset, const QByteArray& bytes)
{
    // Must come before the first pwrite, as untouched pages of a private mapping can still show
    // later changes to the file. Undo passes through here as well.
    KeepMappedPages(opened_.st_dev, opened_.st_ino, offset, bytes.size());
    int64_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd_, bytes.constData() + done, size_t(bytes.size() - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes is reported as EIO, else the loop would never end.
        if (n <= 0)
            Fail(n < 0 ? errno : EIO);
        done += n;
    }
}

void TFilePatch::Write(int64_t offset, const QByteArray& bytes)
{
    // A patch never extends the file: with Size() 100, four bytes at 96 fit and five are refused.
    if (offset < 0 || offset + bytes.size() > Size())
        Fail(EINVAL);
    const QByteArray before = Read(offset, bytes.size());
    if (before.size() != bytes.size())
        Fail(EIO);
    // Kept before the write: a write that fails midway is undone as well.
    written_.push_back({offset, before});
    Put(offset, bytes);
}

void TFilePatch::Undo()
{
    // Newest first, so overlapping patches unwind properly: after AB became CD and then EF, CD
    // goes back first, then AB. If a Put throws, the list is still whole.
    for (auto it = written_.rbegin(); it != written_.rend(); ++it)
        Put(it->offset, it->before);
    written_.clear();
    Sync();
    // The file holds what it held at the open again.
    struct stat now;
    if (::fstat(fd_, &now) == 0)
        opened_ = now;
}

void TFilePatch::Sync()
{
    if (::fdatasync(fd_) != 0)
        Fail(errno);
    // Our mappings of the file kept their pages under the patch: the new modify time is ours.
    TakeOwnWrite(fd_);
}

void KeepMappedPages(dev_t device, ino_t inode, int64_t offset, int64_t count)
{
    if (count <= 0)
        return;
    struct TRange {
        uintptr_t begin, end;
        int protection;
    };
    // Ranges are gathered before any protection changes, because mprotect can split mappings.
    std::vector<TRange> ranges;
    for (const TFileMapping& m : ProcessFileMappings()) {
        // Shared mappings are meant to see the file as it is.
        if (!m.isPrivate || m.inode != inode || m.device != device)
            continue;
        const int64_t from = std::max<int64_t>(offset, m.offset);
        const int64_t to = std::min<int64_t>(offset + count, m.offset + int64_t(m.end - m.begin));
        if (from >= to)
            continue;
        // With 4096-byte pages, a mapping of file offset 0 at 0x10000 and ten bytes patched at
        // 5000, the range is 0x11388 to 0x1139a. Its start rounds down to 0x11000, as mprotect
        // needs a page boundary, and the loop below touches one page.
        const uintptr_t a = uintptr_t(m.begin + uint64_t(from - m.offset)) & ~uintptr_t(PageBytes() - 1);
        const uintptr_t b = uintptr_t(m.begin + uint64_t(to - m.offset));
        ranges.push_back({a, b, m.protection});
    }
    for (const TRange& r : ranges) {
        const size_t length = size_t(r.end - r.begin);
        if (!(r.protection & PROT_READ))
            continue;
        // Marked first: from now on nothing gives the mapping's pages back.
        MappedPagesCopied(reinterpret_cast<const void*>(r.begin));
        if (!(r.protection & PROT_WRITE) &&
            ::mprotect(reinterpret_cast<void*>(r.begin), length, r.protection | PROT_WRITE) != 0)
            continue;
        // Writing a byte over itself gives the mapping its own copy of the page.
        for (uintptr_t page = r.begin; page < r.end; page += uintptr_t(PageBytes())) {
            // Volatile keeps the compiler from dropping a store that changes no value.
            volatile char* p = reinterpret_cast<volatile char*>(page);
            *p = *p;
        }
        if (!(r.protection & PROT_WRITE))
            ::mprotect(reinterpret_cast<void*>(r.begin), length, r.protection);
    }
}

} // namespace glint
