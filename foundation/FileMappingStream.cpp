/*
 * Loads a whole regular file into memory when constructed and serves it as a read-only stream.
 * While a TReadOnce lives, streams opened on the same thread for the same path share its bytes, or
 * its failure to open, without touching the disk. These scopes form a per-thread chain and must
 * end in reverse order of creation.
 */
#include "foundation/FileMappingStream.h"
#include "platform/Endian.h"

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

} // namespace

TFileMappingStream::TReadOnce::TReadOnce(const QString& path) : path_(path)
{
    // Built before this scope joins the chain, so a nested scope for the same path takes the outer
    // one's data.
    const TFileMappingStream file(path);
    data_ = file.data_;
    opened_ = file.opened_;
    outer_ = readOnce;
    readOnce = this;
}

TFileMappingStream::TReadOnce::~TReadOnce()
{
    readOnce = outer_;
}

TFileMappingStream::TFileMappingStream(const QString& path)
{
    if (path.isEmpty())
        return;
    for (const TReadOnce* once = readOnce; once; once = once->outer_)
        if (once->path_ == path) {
            data_ = once->data_;
            opened_ = once->opened_;
            return;
        }
    // Non-blocking so that a named pipe cannot stall the open; only regular files are read.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st;
    // Anything but a regular file of at most MaxFileSize bytes leaves the stream empty and
    // unopened.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > MaxFileSize) {
        ::close(fd);
        return;
    }
    opened_ = true;
    QByteArray data(qsizetype(st.st_size), Qt::Uninitialized);
    int64_t got = 0;
    while (got < data.size()) {
        // One read asks for at most 1 GiB; short reads continue the loop and interrupted ones are
        // repeated.
        const ssize_t n = ::read(fd, data.data() + got, size_t(std::min<int64_t>(data.size() - got, 1 << 30)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // shortened meanwhile: keep what was there
        got += n;
    }
    ::close(fd);
    data.truncate(qsizetype(got));
    data_ = std::move(data);
}

int64_t TFileMappingStream::Read(void* buffer, int64_t count)
{
    if (count <= 0 || pos_ >= data_.size())
        return 0;
    const int64_t n = std::min<int64_t>(count, data_.size() - pos_);
    std::memcpy(buffer, data_.constData() + pos_, size_t(n));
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
    // On overflow the sign of the offset picks the end. Otherwise clamping does: with 100 bytes,
    // -150 from the end gives 0 and +10 gives 100.
    if (__builtin_add_overflow(base, offset, &target))
        target = offset < 0 ? 0 : data_.size();
    pos_ = std::clamp<int64_t>(target, 0, data_.size());
    return pos_;
}

// Setting the present size is accepted as a no-op.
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
