#include "foundation/filemappingstream.h"
#include "platform/endian.h"
#include "platform/mappedbytes.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace glint {

namespace {

thread_local TFileMappingStream::TReadOnce* readOnce = nullptr;

// What a kind check reads of a file fits here; a file no larger is read in this one go.
constexpr int64_t kHeadSize = 64 * 1024;

// Reads count bytes at offset into buffer; fewer when the file ends first or fails.
int64_t ReadAt(int fd, char* buffer, int64_t count, int64_t offset)
{
    int64_t got = 0;
    while (got < count) {
        const ssize_t n = ::pread(fd, buffer + got, size_t(std::min<int64_t>(count - got, 1 << 30)), off_t(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // shortened meanwhile: keep what was there
        got += n;
    }
    return got;
}

// Opens a regular file for reading (-1 for anything else) and gives its size. Non-blocking so
// that a named pipe cannot stall the open.
int OpenRegular(const QString& path, int64_t& size)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > TFileMappingStream::MaxFileSize) {
        ::close(fd);
        return -1;
    }
    size = st.st_size;
    return fd;
}

} // namespace

int TFileMappingStream::OpenRegularFile(const QString& path, int64_t& size)
{
    return OpenRegular(path, size);
}

int TFileMappingStream::OpenRegularFileOrRaise(const QString& path, int64_t& size)
{
    const int fd = OpenRegular(path, size);
    if (fd < 0)
        RaiseOpenError(path);
    return fd;
}

void TFileMappingStream::RaiseOpenError(const QString& path)
{
    struct stat st;
    if (!path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode) &&
        st.st_size > MaxFileSize)
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\": it is too large (%2 bytes; at most %3 are read)")
                              .arg(path)
                              .arg(int64_t(st.st_size))
                              .arg(MaxFileSize));
    throw EFOpenError(QStringLiteral("Cannot open file \"%1\"").arg(path));
}

int64_t TFileMappingStream::ReadFileAt(int fd, char* buffer, int64_t count, int64_t offset)
{
    return ReadAt(fd, buffer, count, offset);
}

// The file of a read-once: its head from memory, the rest from the open file.
class TFileMappingStream::TReadOnce::TPeekStream : public TStream {
public:
    explicit TPeekStream(TReadOnce& once) : once_(once) {}

    int64_t Read(void* buffer, int64_t count) override
    {
        const int64_t size = Size();
        if (count <= 0 || pos_ >= size)
            return 0;
        const int64_t n = std::min<int64_t>(count, size - pos_);
        int64_t got = 0;
        if (pos_ + n <= once_.data_.size()) {
            std::memcpy(buffer, once_.data_.constData() + pos_, size_t(n));
            got = n;
        } else if (once_.fd_ >= 0) {
            got = ReadAt(once_.fd_, static_cast<char*>(buffer), n, pos_);
        }
        pos_ += got;
        return got;
    }
    int64_t Write(const void*, int64_t) override { return -1; }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override
    {
        const int64_t base = origin == TSeekOrigin::soBeginning ? 0 : origin == TSeekOrigin::soCurrent ? pos_ : Size();
        int64_t target;
        if (__builtin_add_overflow(base, offset, &target))
            target = offset < 0 ? 0 : INT64_MAX;
        pos_ = std::max<int64_t>(target, 0);
        return pos_;
    }
    int64_t Size() override { return once_.whole_ ? once_.data_.size() : once_.size_; }
    void SetSize(int64_t) override { throw EStreamError(QStringLiteral("The file stream is read-only")); }

private:
    TReadOnce& once_;
    int64_t pos_ = 0;
};

TFileMappingStream::TReadOnce::TReadOnce(const QString& path) : path_(path)
{
    // Read, not mapped: what it serves is the file as it was at this read, whatever another
    // program writes into the file after.
    int64_t size = 0;
    if (std::optional<TServed> served = Serve(path)) {
        // Within another of the path: its bytes.
        data_ = std::move(served->bytes);
        opened_ = served->opened;
    } else if (const int fd = path.isEmpty() ? -1 : OpenRegular(path, size); fd >= 0) {
        QByteArray data(qsizetype(size), Qt::Uninitialized);
        data.truncate(qsizetype(ReadAt(fd, data.data(), data.size(), 0)));
        ::close(fd);
        data_ = std::move(data);
        opened_ = true;
    }
    whole_ = true;
    maxHeld_ = MaxFileSize;
    outer_ = readOnce;
    readOnce = this;
}

TFileMappingStream::TReadOnce::TReadOnce(const QString& path, int64_t maxHeld) : path_(path), maxHeld_(maxHeld)
{
    if (!path.isEmpty())
        fd_ = OpenRegular(path, size_);
    if (fd_ >= 0) {
        try {
            QByteArray head(qsizetype(std::min(size_, kHeadSize)), Qt::Uninitialized);
            head.truncate(qsizetype(ReadAt(fd_, head.data(), head.size(), 0)));
            data_ = std::move(head);
        } catch (...) {
            CloseFile();
            throw;
        }
        opened_ = true;
        if (size_ <= kHeadSize) {
            whole_ = true;
            CloseFile();
        }
    }
    // Served only once complete: a constructor that raised leaves nothing behind.
    outer_ = readOnce;
    readOnce = this;
}

TFileMappingStream::TReadOnce::TReadOnce(const QString& path, int64_t maxHeld, TOpen open)
    : path_(path), maxHeld_(maxHeld)
{
    fd_ = open.Take();
    size_ = open.size;
    data_ = std::move(open.head);
    opened_ = true;
    whole_ = fd_ < 0 || data_.size() >= size_;
    if (whole_)
        CloseFile();
    outer_ = readOnce;
    readOnce = this;
}

TFileMappingStream::TReadOnce::~TReadOnce()
{
    CloseFile();
    readOnce = outer_;
}

void TFileMappingStream::TReadOnce::CloseFile()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

TFileMappingStream::TReadOnce* TFileMappingStream::TReadOnce::Of(const QString& path)
{
    if (path.isEmpty())
        return nullptr;
    for (TReadOnce* once = readOnce; once; once = once->outer_)
        if (once->path_ == path)
            return once;
    return nullptr;
}

const QByteArray* TFileMappingStream::TReadOnce::Whole()
{
    if (!opened_)
        return nullptr;
    if (!whole_) {
        if (size_ > maxHeld_ || fd_ < 0)
            return nullptr;
        // The rest behind the head, from the same open; a file shortened meanwhile holds what is
        // left of it, as a reader of the file finds it now: none of the head's bytes it lost.
        const int64_t held = data_.size();
        QByteArray all(qsizetype(size_), Qt::Uninitialized);
        std::memcpy(all.data(), data_.constData(), size_t(held));
        int64_t end = held + ReadAt(fd_, all.data() + held, size_ - held, held);
        struct stat st;
        if (end < size_ && ::fstat(fd_, &st) == 0)
            end = std::min(end, int64_t(st.st_size));
        all.truncate(qsizetype(end));
        data_ = std::move(all);
        whole_ = true;
        CloseFile();
    }
    return &data_;
}

const QByteArray* TFileMappingStream::TReadOnce::Held(const QString& path)
{
    TReadOnce* once = Of(path);
    return once ? once->Whole() : nullptr;
}

bool TFileMappingStream::TReadOnce::ReadHeld(const QString& path, const std::function<void(TStream&)>& read)
{
    const QByteArray* held = Held(path);
    if (!held)
        return false;
    TSpanStream stream(*held);
    read(stream);
    return true;
}

const QByteArray* TFileMappingStream::TReadOnce::HeldAlready(const QString& path)
{
    TReadOnce* once = Of(path);
    return once && once->opened_ && once->whole_ ? &once->data_ : nullptr;
}

std::optional<TFileMappingStream::TReadOnce::TOpen> TFileMappingStream::TReadOnce::ShareOpen(const QString& path)
{
    TReadOnce* once = Of(path);
    if (!once || !once->opened_)
        return std::nullopt;
    if (once->whole_ || once->fd_ < 0)
        return std::optional<TOpen>(std::in_place, -1, once->data_.size(), once->data_);
    const int fd = ::fcntl(once->fd_, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return std::nullopt;
    return std::optional<TOpen>(std::in_place, fd, once->size_, once->data_);
}

TFileMappingStream::TReadOnce::TOpen::~TOpen()
{
    if (fd >= 0)
        ::close(fd);
}

void TFileMappingStream::TReadOnce::HoldUpTo(const QString& path, int64_t maxHeld)
{
    if (TReadOnce* once = Of(path))
        once->maxHeld_ = std::max(once->maxHeld_, maxHeld);
}

std::optional<TFileMappingStream::TReadOnce::TServed> TFileMappingStream::TReadOnce::Serve(const QString& path)
{
    TReadOnce* once = Of(path);
    // One holding no more than a head of a file above its limit leaves the file to the stream.
    if (!once || (once->opened_ && !once->Whole()))
        return std::nullopt;
    return TServed{once->data_, once->opened_};
}

std::unique_ptr<TStream> TFileMappingStream::TReadOnce::Peek(const QString& path)
{
    TReadOnce* once = Of(path);
    if (!once || !once->opened_)
        return nullptr;
    return std::make_unique<TPeekStream>(*once);
}

TFileMappingStream::TFileMappingStream(const QString& path)
{
    if (path.isEmpty())
        return;
    path_ = path;
    if (std::optional<TReadOnce::TServed> served = TReadOnce::Serve(path)) {
        data_ = std::move(served->bytes);
        opened_ = served->opened;
        mapped_ = !data_.isEmpty() && InMappedBytes(data_.constData());
        return;
    }
    int64_t size = 0;
    const int fd = OpenRegular(path, size);
    if (fd < 0)
        return;
    opened_ = true;
    if (size > 0)
        data_ = MapFileBytes(fd, size, size);
    mapped_ = !data_.isNull();
    if (data_.isNull() && size > 0) {
        // No mapping to be had: the file read as it is now.
        QByteArray data(qsizetype(size), Qt::Uninitialized);
        data.truncate(qsizetype(ReadAt(fd, data.data(), data.size(), 0)));
        data_ = std::move(data);
    }
    ::close(fd);
}

bool TFileMappingStream::Lost() const
{
    return mapped_ && !MappedBytesIntact(data_.constData(), data_.size());
}

QString TFileMappingStream::LostMessage() const
{
    return MappedBytesMetCut(data_.constData())
               ? QStringLiteral("Cannot read file \"%1\": it was cut short while it was read").arg(path_)
               : QStringLiteral("Cannot read file \"%1\": it was changed by another program while it was read").arg(path_);
}

int64_t TFileMappingStream::Read(void* buffer, int64_t count)
{
    if (count <= 0 || pos_ >= data_.size())
        return 0;
    const int64_t n = std::min<int64_t>(count, data_.size() - pos_);
    std::memcpy(buffer, data_.constData() + pos_, size_t(n));
    // Zeros laid over a cut, or another file's bytes, are not the file's.
    if (mapped_ && MappedBytesLost(data_.constData() + pos_, n))
        throw EReadError(LostMessage());
    pos_ += n;
    return n;
}

int64_t TFileMappingStream::Write(const void*, int64_t)
{
    return -1;
}

int64_t TFileMappingStream::Seek(int64_t offset, TSeekOrigin origin)
{
    int64_t base = 0;
    switch (origin) {
    case TSeekOrigin::soBeginning: base = 0; break;
    case TSeekOrigin::soCurrent: base = pos_; break;
    case TSeekOrigin::soEnd: base = data_.size(); break;
    }
    // Kept within 0..size, as the memory stream's seek does with a position outside.
    int64_t target;
    if (__builtin_add_overflow(base, offset, &target))
        target = offset < 0 ? 0 : data_.size();
    pos_ = std::clamp<int64_t>(target, 0, data_.size());
    return pos_;
}

void TFileMappingStream::SetSize(int64_t newSize)
{
    if (newSize != data_.size())
        throw EStreamError(QStringLiteral("The file stream is read-only"));
}

const uint8_t* TFileMappingStream::Memory() const
{
    return data_.isEmpty() ? nullptr : BytesOf(data_);
}

} // namespace glint
