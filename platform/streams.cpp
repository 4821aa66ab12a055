/*
 * Moves bytes between memory, files and typed values, and saves files so that a failed save leaves
 * the old target in place. The base stream builds its typed reads and writes on ReadBuffer and
 * WriteBuffer, which turn a short transfer into an exception. Saves normally go through QSaveFile;
 * inside a TDirectNewFiles batch they create or rename files without a sync, and the outermost
 * batch syncs the folders it noted when it ends. Batch state, commit conditions and the sync
 * runner are thread-local, so they affect only the thread that set them up.
 */
#include "platform/streams.h"
#include "platform/sharedbytes.h"
#include "platform/endian.h"
#include "platform/mappedbytes.h"
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/mman.h>
#include <unistd.h>

namespace glint {

namespace {
[[noreturn]] void ReadError() { throw EReadError(QStringLiteral("Stream read error")); }
[[noreturn]] void WriteError() { throw EWriteError(QStringLiteral("Stream write error")); }
// A file that could not be written whole: its name and the system's reason (a full disk, a quota).
[[noreturn]] void WriteError(const QString& fileName, const QString& reason) {
    throw EWriteError(QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, reason));
}
// Qt often knows no more than "Unknown error": the system's own reason is taken while it stands.
[[noreturn]] void WriteError(const QString& fileName, const QFileDevice& file) {
    // Read before anything else here can change it. Callers set errno to 0 before the write, so
    // that 0 means the system gave no reason and Qt's text is used instead.
    const int error = errno;
    WriteError(fileName, error != 0 ? QString::fromLocal8Bit(std::strerror(error)) : file.errorString());
}

// Turns an offset and origin into an absolute position. Results below 0 become 0, while a position
// past the end is let through: at pos 10, offset -15 from the current position gives 0, and offset
// 20 from the end of 100 bytes gives 120.
int64_t SeekIn(int64_t pos, int64_t size, int64_t offset, TSeekOrigin origin) {
    int64_t base = origin == TSeekOrigin::soBeginning ? 0 : origin == TSeekOrigin::soCurrent ? pos : size;
    int64_t result = base + offset;
    return result < 0 ? 0 : result;
}
} // namespace

int64_t TStream::Size() {
    // The size is found by seeking to the end, so the position is noted first and put back
    // afterwards.
    int64_t pos = Seek(0, TSeekOrigin::soCurrent);
    int64_t size = Seek(0, TSeekOrigin::soEnd);
    Seek(pos, TSeekOrigin::soBeginning);
    return size;
}

void TStream::SetSize(int64_t) { throw EStreamError(QStringLiteral("Stream cannot change its size")); }

int64_t TStream::Remaining() {
    // A position may lie past the end; that counts as nothing left rather than a negative number.
    int64_t left = Size() - Position();
    return left > 0 ? left : 0;
}

void TStream::ReadBuffer(void* buffer, int64_t count) {
    // All or nothing: Read is asked once and a short answer throws, though the position may have
    // moved by then. A count of 0 succeeds without calling Read, so the buffer may then be null.
    if (count < 0 || (count > 0 && Read(buffer, count) != count)) ReadError();
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
    if (count < 0 || (count > 0 && Write(buffer, count) != count)) WriteError();
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
    // A count of 0 means the whole source from its start, wherever it stood; any other count
    // copies from the source's current position.
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    if (count < 0) ReadError();
    constexpr int64_t chunk = 64 * 1024;
    QByteArray buffer(int(std::min(count, chunk)), Qt::Uninitialized);
    int64_t left = count;
    while (left > 0) {
        // Copies in pieces of at most 64 KiB, so 150 KiB goes as 64, 64 and 22. A source that ends
        // early throws from ReadBuffer, with the earlier pieces already written.
        int64_t n = std::min(left, chunk);
        source.ReadBuffer(buffer.data(), n);
        WriteBuffer(buffer.constData(), n);
        left -= n;
    }
    return count;
}

uint8_t TStream::ReadU8() { uint8_t b[1]; ReadBuffer(b, 1); return b[0]; }
uint16_t TStream::ReadU16LE() { uint8_t b[2]; ReadBuffer(b, 2); return GetU16LE(b); }
uint32_t TStream::ReadU32LE() { uint8_t b[4]; ReadBuffer(b, 4); return GetU32LE(b); }
int64_t TStream::ReadI64LE() { uint8_t b[8]; ReadBuffer(b, 8); return int64_t(GetU64LE(b)); }
double TStream::ReadDoubleLE() {
    // The eight bytes are read as an integer and copied bit for bit into the double, which avoids
    // both a numeric conversion and an aliasing violation.
    uint64_t bits = uint64_t(ReadI64LE());
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}
uint16_t TStream::ReadU16BE() { uint8_t b[2]; ReadBuffer(b, 2); return GetU16BE(b); }
uint32_t TStream::ReadU32BE() { uint8_t b[4]; ReadBuffer(b, 4); return GetU32BE(b); }

QByteArray TStream::ReadBytes(int64_t n) {
    // Checked before allocating, so a damaged length field raises a read error instead of asking
    // for a huge block.
    if (n < 0 || n > Remaining()) ReadError();
    QByteArray bytes(qsizetype(n), Qt::Uninitialized);
    ReadBuffer(bytes.data(), n);
    return bytes;
}

void TStream::WriteU8(uint8_t v) { WriteBuffer(&v, 1); }
void TStream::WriteU16LE(uint16_t v) { uint8_t b[2]; PutU16LE(b, v); WriteBuffer(b, 2); }
void TStream::WriteU32LE(uint32_t v) { uint8_t b[4]; PutU32LE(b, v); WriteBuffer(b, 4); }
void TStream::WriteI64LE(int64_t v) {
    // Low half first, which gives the full little-endian order: 0x0000000100000002 is written as
    // 02 00 00 00 01 00 00 00. The unsigned cast keeps the shift free of sign bits.
    WriteU32LE(uint32_t(uint64_t(v)));
    WriteU32LE(uint32_t(uint64_t(v) >> 32));
}
void TStream::WriteDoubleLE(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    WriteI64LE(int64_t(bits));
}
void TStream::WriteU16BE(uint16_t v) { uint8_t b[2]; PutU16BE(b, v); WriteBuffer(b, 2); }
void TStream::WriteU32BE(uint32_t v) { uint8_t b[4]; PutU32BE(b, v); WriteBuffer(b, 4); }

// --- TMemoryStream ---

QByteArray TMemoryStream::ReadBytes(int64_t n) {
    if (!shareReads_) return TStream::ReadBytes(n);
    if (n < 0 || n > Remaining()) ReadError();
    // The result shares this stream's block instead of copying it. A later write to the stream
    // detaches first, so slices already handed out keep their bytes.
    QByteArray bytes = SharedBytes(data_, pos_, n);
    pos_ += n;
    return bytes;
}

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
    if (count <= 0 || pos_ >= data_.size()) return 0;
    int64_t n = std::min<int64_t>(count, data_.size() - pos_);
    std::memcpy(buffer, data_.constData() + pos_, size_t(n));
    pos_ += n;
    return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
    if (count <= 0) return 0;
    int64_t end = pos_ + count;
    if (end > data_.size()) {
        // Growing by at least half keeps many small appends from reallocating each time: with a
        // capacity of 1000, a write ending at 1001 reserves 1500, and one ending at 4000 reserves
        // 4000.
        if (end > data_.capacity()) data_.reserve(qsizetype(std::max<int64_t>(end, data_.capacity() * 3 / 2)));
        data_.resize(qsizetype(end));
    }
    std::memcpy(data_.data() + pos_, buffer, size_t(count));
    pos_ = end;
    return count;
}

void TMemoryStream::Reserve(int64_t capacity) {
    if (capacity > data_.capacity()) data_.reserve(qsizetype(capacity));
}

// Takes over the buffer for its storage, not its contents: the size drops to 0, and an unshared
// block keeps its capacity for the writes that follow.
void TMemoryStream::UseBuffer(QByteArray buffer) {
    data_ = std::move(buffer);
    data_.resize(0);
    pos_ = 0;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
    pos_ = SeekIn(pos_, data_.size(), offset, origin);
    return pos_;
}

void TMemoryStream::SetSize(int64_t newSize) {
    if (newSize < 0) newSize = 0;
    qsizetype old = data_.size();
    data_.resize(qsizetype(newSize));
    // Resizing leaves new bytes uninitialised, so the grown part is cleared. Going from 10 to 16
    // bytes zeroes bytes 10 to 15.
    if (newSize > old) std::memset(data_.data() + old, 0, size_t(newSize - old));
    if (pos_ > newSize) pos_ = newSize;
}

// Hands the block over without copying and leaves the stream empty at position 0, ready for use
// again.
QByteArray TMemoryStream::TakeBytes() {
    QByteArray out = std::move(data_);
    data_ = QByteArray();
    pos_ = 0;
    return out;
}

void TMemoryStream::Clear() {
    data_.clear();
    pos_ = 0;
}

void TMemoryStream::LoadFromStream(TStream& source) {
    source.SetPosition(0);
    int64_t size = source.Size();
    // Filled aside and moved in only once complete, so a read that throws leaves this stream's old
    // contents in place.
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    source.ReadBuffer(bytes.data(), size);
    data_ = std::move(bytes);
    pos_ = 0;
}


void TMemoryStream::LoadFromFile(const QString& fileName) {
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(file);
}

void TMemoryStream::SaveToFile(const QString& fileName) const { SaveBytesToFile(fileName, data_); }

namespace {
// True while a TDirectNewFiles lives on this thread; saves made on other threads still take the
// synced path.
thread_local bool t_directNewFiles = false;
// The folders the running batch wrote into, synced once when it ends.
thread_local std::set<QString> t_batchFolders;

// Kept as absolute paths in a set, so many files in one folder cost one entry and a later change
// of the working folder does no harm.
void NoteBatchFolder(const QString& fileName) { t_batchFolders.insert(QFileInfo(fileName).absolutePath()); }

// Writes every part; small parts are gathered so that many of them take few system calls.
bool WriteParts(QIODevice& file, const TByteParts& parts) {
    constexpr qsizetype gather = 256 * 1024;
    QByteArray pending;
    // Writes what has been gathered and empties it, keeping the storage for the next parts.
    const auto flush = [&] {
        const bool ok = pending.isEmpty() || file.write(pending) == pending.size();
        pending.resize(0);
        return ok;
    };
    for (const QByteArray& part : parts) {
        // A part of 256 KiB or more is written directly, but only after the pending bytes, since
        // the order of the parts must hold.
        if (part.size() >= gather) {
            if (!flush() || file.write(part) != part.size()) return false;
            continue;
        }
        // Parts of 200 and 100 KiB would exceed the limit together, so the first is written before
        // the second is gathered.
        if (pending.size() + part.size() > gather && !flush()) return false;
        // A single part needs no gathering room, so the reserve is made only when there are
        // several.
        if (pending.capacity() < gather && parts.size() > 1) pending.reserve(gather);
        pending += part;
    }
    return flush();
}

// False when the file exists or cannot be made this way: the atomic path then decides.
bool WriteNewFile(const QString& fileName, const TByteParts& bytes) {
    QFile file(fileName);
    // NewOnly makes the system refuse an existing name in the same step that creates the file, so
    // nothing already there can be overwritten.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) return false;
    errno = 0;
    const bool written = WriteParts(file, bytes);
    // Saved before close, which may change errno.
    const int error = errno;
    file.close();
    if (!written || file.error() != QFileDevice::NoError) {
        const QString reason = error != 0 ? QString::fromLocal8Bit(std::strerror(error)) : file.errorString();
        // The name was free before this call, so removing the partial file restores that state.
        // The error is thrown rather than returned as false, which would send the caller on to try
        // another way.
        file.remove();
        WriteError(fileName, reason);
    }
    try {
        TCommitOnlyIf::Check(fileName);
    } catch (const ESaveAbandoned&) {
        file.remove();
        throw;
    }
    NoteBatchFolder(fileName);
    return true;
}

// Renames from over to: the file that had the name is ours to replace, not another program's change.
bool RenameOver(const QString& from, const QString& to) {
    const QByteArray target = QFile::encodeName(to);
    TOwnReplace own(target.constData());
    // Done is reported only after the rename succeeded; on failure the guard ends without it.
    if (std::rename(QFile::encodeName(from).constData(), target.constData()) != 0) return false;
    own.Done();
    return true;
}

// Replaces an existing file atomically (a complete temporary file in the same folder renamed
// over it, the old file's permissions kept) without syncing it: the batch syncs once at its end.
// False when this way does not apply (a link, no temporary file, a file the user may not write):
// the synced path then decides, and refuses what a single save refuses. A rename needs only the
// folder's permission, so the file's own is asked here.
bool ReplaceWithoutSync(const QString& fileName, const TByteParts& bytes) {
    const QFileInfo info(fileName);
    // Renaming over a link would replace the link itself and not the file it points to, so links
    // are left to the synced path.
    if (info.isSymLink() || !info.isFile() || !info.isWritable()) return false;
    // Placed beside the target because a rename is atomic only within one file system. Until
    // auto-removal is turned off, each early exit deletes this file.
    QTemporaryFile temp(fileName + QStringLiteral(".XXXXXX"));
    if (!temp.open()) return false;
    errno = 0;
    const bool written = WriteParts(temp, bytes) && temp.flush();
    const int error = errno;
    temp.setPermissions(info.permissions());
    temp.close();
    if (!written || temp.error() != QFileDevice::NoError) {
        // Setting permissions and closing may have changed errno, and WriteError reads it, so the
        // value from the write is put back.
        errno = error;
        WriteError(fileName, temp);
    }
    TCommitOnlyIf::Check(fileName);
    if (!RenameOver(temp.fileName(), fileName)) return false;
    temp.setAutoRemove(false);
    NoteBatchFolder(fileName);
    return true;
}
} // namespace

// Batches may nest. An inner one finds the flag already true and stores that, so its destructor
// returns early and leaves the sync to the outermost.
TDirectNewFiles::TDirectNewFiles() : previous_(t_directNewFiles) { t_directNewFiles = true; }

TDirectNewFiles::~TDirectNewFiles() {
    t_directNewFiles = previous_;
    if (previous_) return;
    // The outermost batch ends: one sync of each file system written to.
    const std::set<QString> folders = std::move(t_batchFolders);
    t_batchFolders.clear();
    for (const QString& folder : folders) {
        // syncfs covers the whole file system behind a descriptor, so opening the folder is enough
        // for all files written in it.
        const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) continue;
        ::syncfs(fd);
        ::close(fd);
    }
}

bool CommitSaveFile(QSaveFile& file) {
    // QSaveFile commits a short file when only the final flush fails (a full disk): flush first.
    if (!file.flush()) return false;
    try {
        TCommitOnlyIf::Check(file.fileName());
    } catch (const ESaveAbandoned&) {
        file.cancelWriting();
        throw;
    }
    // Stands around the commit because that is where QSaveFile renames its temporary file over the
    // target.
    TOwnReplace own(QFile::encodeName(file.fileName()).constData());
    if (!file.commit()) return false;
    own.Done();
    return true;
}

QByteArray JoinParts(const TByteParts& parts) {
    // A single part is returned as it is, sharing its block; several are joined in one allocation
    // of the summed size.
    if (parts.size() == 1) return parts.front();
    qsizetype size = 0;
    for (const QByteArray& part : parts) size += part.size();
    QByteArray out;
    out.reserve(size);
    for (const QByteArray& part : parts) out += part;
    return out;
}

void SaveBytesToFile(const QString& fileName, const QByteArray& bytes) { SaveBytesToFile(fileName, TByteParts{bytes}); }

void SaveBytesToFile(const QString& fileName, const TByteParts& bytes) {
    // In a batch, creating a new file is tried first, then replacing an existing one. False from
    // both means that neither way applies and the synced save follows; a failed write throws and
    // does not reach it.
    if (t_directNewFiles && (WriteNewFile(fileName, bytes) || ReplaceWithoutSync(fileName, bytes))) return;
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString()));
    errno = 0;
    if (!WriteParts(file, bytes) || !CommitSaveFile(file))
        WriteError(fileName, file);
}

// --- TSaveFileStream ---

namespace {
// Large enough that a writer's many small writes take few system calls.
constexpr qsizetype kSaveBuffer = 1024 * 1024;
} // namespace

// Picks how the file will be written, and way_ must match the type held in file_, since the
// destructor and Commit cast by it. In a batch a free name is created directly and a plain
// writable file gets a temporary neighbour; otherwise, or if neither can be opened, file_ is still
// null and QSaveFile is used.
TSaveFileStream::TSaveFileStream(const QString& fileName) : fileName_(fileName) {
    if (t_directNewFiles) {
        auto direct = std::make_unique<QFile>(fileName);
        const QFileInfo info(fileName);
        if (direct->open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
            way_ = TWay::NewFile;
            file_ = std::move(direct);
        } else if (!info.isSymLink() && info.isFile() && info.isWritable()) {
            auto temp = std::make_unique<QTemporaryFile>(fileName + QStringLiteral(".XXXXXX"));
            if (temp->open()) {
                temp->setPermissions(info.permissions());
                way_ = TWay::Replace;
                file_ = std::move(temp);
            }
        }
    }
    if (!file_) {
        auto save = std::make_unique<QSaveFile>(fileName);
        if (!save->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, save->errorString()));
        file_ = std::move(save);
    }
    buffer_.reserve(kSaveBuffer);
}

// Runs the clean-up for a stream dropped without Commit or whose Commit threw, since done_ is set
// only at the very end of a successful one.
TSaveFileStream::~TSaveFileStream() {
    Unmap();
    if (done_) return;
    // Not committed: the target stays as it was and the bytes written go.
    switch (way_) {
    case TWay::Save: static_cast<QSaveFile&>(*file_).cancelWriting(); break;
    case TWay::NewFile:
        file_->close();
        static_cast<QFile&>(*file_).remove();
        break;
    case TWay::Replace: break; // the temporary file removes itself
    }
}

int64_t TSaveFileStream::Read(void*, int64_t) { throw EStreamError(QStringLiteral("Stream is write-only")); }

void TSaveFileStream::Fail() { WriteError(fileName_, *file_); }

void TSaveFileStream::Flush() {
    if (buffer_.isEmpty()) return;
    // bufferStart_ is the file offset of the first pending byte and filePos_ is where the handle
    // stands; the seek is made only when they differ, as after a jump back to patch a header.
    if (filePos_ != bufferStart_ && !file_->seek(bufferStart_)) Fail();
    errno = 0;
    if (file_->write(buffer_) != buffer_.size()) Fail();
    filePos_ = bufferStart_ + buffer_.size();
    buffer_.resize(0);
}

int64_t TSaveFileStream::Write(const void* buffer, int64_t count) {
    if (count <= 0) return 0;
    if (done_) WriteError();
    // A field patched while its bytes are still pending (a size filled in once its block is
    // complete) changes them in place.
    if (pos_ >= bufferStart_ && pos_ + count <= bufferStart_ + buffer_.size()) {
        std::memcpy(buffer_.data() + (pos_ - bufferStart_), buffer, size_t(count));
        pos_ += count;
        return count;
    }
    // The buffer holds one unbroken run of bytes. A write that does not continue that run, or
    // would overfill it, sends the run to the file and starts a new one at pos_.
    if (pos_ != bufferStart_ + buffer_.size() || buffer_.size() + count > kSaveBuffer) {
        Flush();
        bufferStart_ = pos_;
    }
    // The buffer is empty by now: any pending byte plus a block this large exceeds the limit and
    // was flushed above.
    if (count >= kSaveBuffer) {
        // A large block goes to the file as it is.
        if (filePos_ != pos_ && !file_->seek(pos_)) Fail();
        errno = 0;
        if (file_->write(static_cast<const char*>(buffer), count) != count) Fail();
        filePos_ = pos_ + count;
        bufferStart_ = filePos_;
    } else {
        buffer_.append(static_cast<const char*>(buffer), qsizetype(count));
    }
    pos_ += count;
    size_ = std::max(size_, pos_);
    return count;
}

// Moving past the end does not change size_; only Write and Skip extend it.
int64_t TSaveFileStream::Seek(int64_t offset, TSeekOrigin origin) {
    pos_ = SeekIn(pos_, size_, offset, origin);
    return pos_;
}

void TSaveFileStream::Unmap() {
    if (mapped_) ::munmap(mapped_, mappedSize_);
    mapped_ = nullptr;
    mappedSize_ = 0;
}

// Moves on without writing, yet counts the skipped range as part of the file. From 100 bytes,
// Skip(4096) makes size_ 4196, and the range past the old end reads back as zeros.
void TSaveFileStream::Skip(int64_t count) {
    if (count <= 0) return;
    if (done_) WriteError();
    pos_ += count;
    size_ = std::max(size_, pos_);
}

void TSaveFileStream::Extend() {
    // Written past by the writes, or grown to its size by a hole at its end.
    if (file_->size() < size_ && !file_->resize(size_)) Fail();
}

// Returns a new descriptor that the caller must close. Pending bytes are flushed and the file is
// brought to its full size first, so a reader sees everything written so far.
int TSaveFileStream::OpenWritten() {
    if (done_) WriteError();
    Flush();
    Extend();
    // The stream's own handle is write-only: the file is opened again for reading.
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(file_->handle());
    const int fd = ::open(self.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) Fail();
    return fd;
}

// Maps what has been written so far and returns a view that owns nothing: it is valid only until
// the next Written, a Commit or the stream's end, each of which unmaps it.
QByteArray TSaveFileStream::Written() {
    if (done_) WriteError();
    Flush();
    Unmap();
    // mmap refuses a length of 0, so an empty file gives an empty array without a mapping.
    if (size_ == 0) return {};
    const int fd = OpenWritten();
    void* at = ::mmap(nullptr, size_t(size_), PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    if (at == MAP_FAILED) Fail();
    mapped_ = at;
    mappedSize_ = size_t(size_);
    return QByteArray::fromRawData(static_cast<const char*>(at), qsizetype(size_));
}

namespace {
thread_local const TSyncWhileAnswering::TRun* t_syncRun = nullptr;
thread_local const TCommitOnlyIf* t_commitOnlyIf = nullptr;
} // namespace

// Conditions form a stack through previous_, so they must end in the reverse order of their
// creation. Check asks only the innermost one.
TCommitOnlyIf::TCommitOnlyIf(std::function<bool()> still) : still_(std::move(still)), previous_(t_commitOnlyIf) {
    t_commitOnlyIf = this;
}

TCommitOnlyIf::~TCommitOnlyIf() { t_commitOnlyIf = previous_; }

void TCommitOnlyIf::Check(const QString& fileName) {
    // Passes when no condition is set or its function is empty; otherwise the function is called
    // anew at each check, right before a save takes effect.
    if (t_commitOnlyIf && t_commitOnlyIf->still_ && !t_commitOnlyIf->still_())
        throw ESaveAbandoned(QStringLiteral("\"%1\" was not written: a file its bytes were read from changed meanwhile")
                                 .arg(fileName));
}

// Publishes the address of its own run_, so the runner is reachable only while this object lives.
TSyncWhileAnswering::TSyncWhileAnswering(TRun run) : run_(std::move(run)), previous_(t_syncRun) { t_syncRun = &run_; }

TSyncWhileAnswering::~TSyncWhileAnswering() { t_syncRun = previous_; }

const TSyncWhileAnswering::TRun* TSyncWhileAnswering::Current() { return t_syncRun; }

// Makes the written bytes the target file; a second call does nothing. Flush comes before Extend,
// which compares the real file size, and the condition is checked last, just before anything
// becomes final. If a step throws, done_ stays false and the destructor cleans up.
void TSaveFileStream::Commit() {
    if (done_) return;
    Flush();
    Extend();
    Unmap();
    // Dropped, the stream takes back what it wrote (the destructor).
    TCommitOnlyIf::Check(fileName_);
    errno = 0;
    switch (way_) {
    case TWay::Save:
        if (const TSyncWhileAnswering::TRun* run = TSyncWhileAnswering::Current()) {
            // The data made durable aside while the window answers; the commit's own sync then
            // finds nothing left to write, and the rename follows it as before.
            const int fd = file_->handle();
            int error = 0;
            (*run)([fd, &error] {
                // errno belongs to the thread that made the call, and the runner may use another
                // one, so it is caught inside the function and put back below for Fail.
                if (::fdatasync(fd) != 0) error = errno;
            });
            if (error != 0) {
                errno = error;
                Fail();
            }
        }
        if (!CommitSaveFile(static_cast<QSaveFile&>(*file_))) Fail();
        break;
    case TWay::NewFile:
        // Already under its final name, the file needs no rename; closing can still report an
        // error, and its sync is left to the end of the batch.
        file_->close();
        if (file_->error() != QFileDevice::NoError) Fail();
        NoteBatchFolder(fileName_);
        break;
    case TWay::Replace: {
        auto& temp = static_cast<QTemporaryFile&>(*file_);
        if (!temp.flush()) Fail();
        temp.close();
        if (!RenameOver(temp.fileName(), fileName_)) Fail();
        // The temporary file has become the target, so its destructor has nothing left to remove.
        temp.setAutoRemove(false);
        NoteBatchFolder(fileName_);
        break;
    }
    }
    done_ = true;
}

// --- TSpanStream ---

int64_t TSpanStream::Read(void* buffer, int64_t count) {
    // A position at or past the end reads 0 bytes; otherwise the count is cut to what is left, so
    // 10 bytes asked at 95 of 100 gives 5.
    if (count <= 0 || pos_ >= size_) return 0;
    int64_t n = std::min(count, size_ - pos_);
    std::memcpy(buffer, data_ + pos_, size_t(n));
    pos_ += n;
    return n;
}

int64_t TSpanStream::Seek(int64_t offset, TSeekOrigin origin) {
    pos_ = SeekIn(pos_, size_, offset, origin);
    return pos_;
}

void TSpanStream::SetSize(int64_t) { throw EStreamError(QStringLiteral("Stream is read-only")); }

// --- TFileStream ---

TFileStream::TFileStream(const QString& fileName, uint16_t mode)
    : file_(std::make_unique<QFile>(fileName)), fileName_(fileName) {
    // The second test looks at the high byte alone, so a create mode is still recognised when the
    // low byte carries share bits.
    if (mode == fmCreate || (mode & 0xFF00) == fmCreate) {
        if (!file_->open(QIODevice::ReadWrite | QIODevice::Truncate))
            throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file_->errorString()));
        // Truncated just now, so the size is known and is tracked by the writes from here on.
        size_ = 0;
        return;
    }
    QIODevice::OpenMode qmode;
    switch (mode & 0x3) {
    case fmOpenWrite: qmode = QIODevice::WriteOnly | QIODevice::ExistingOnly; break;
    case fmOpenReadWrite: qmode = QIODevice::ReadWrite | QIODevice::ExistingOnly; break;
    default: qmode = QIODevice::ReadOnly; break;
    }
    if (!file_->open(qmode))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file_->errorString()));
    const uint16_t share = mode & 0xF0;
    // A stream that writes, or whose mode denies other writers, asks the file for its size once
    // and then keeps count itself.
    if ((mode & 0x3) != fmOpenRead || share == fmShareExclusive || share == fmShareDenyWrite) size_ = kSizeUnasked;
}

TFileStream::~TFileStream() = default;

int64_t TFileStream::Read(void* buffer, int64_t count) {
    if (count <= 0) return 0;
    int64_t n = file_->read(static_cast<char*>(buffer), count);
    // A failed read counts as 0 bytes, which ReadBuffer then reports as a read error.
    return n < 0 ? 0 : n;
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
    if (count <= 0) return 0;
    errno = 0;
    const int64_t n = file_->write(static_cast<const char*>(buffer), count);
    // A file takes all or fails (a full disk): the caller learns which file and why.
    if (size_ >= 0) size_ = std::max<int64_t>(size_, file_->pos());
    if (n != count) WriteError(fileName_, *file_);
    return n;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
    // Only a seek from the end needs the size.
    const int64_t pos = file_->pos();
    // Size is asked of the file or the kept count, not found by seeking as in the base class,
    // which would lead back here without end.
    const int64_t target = SeekIn(pos, origin == TSeekOrigin::soEnd ? Size() : 0, offset, origin);
    if (target != pos) file_->seek(target);
    return file_->pos();
}

int64_t TFileStream::Size() {
    if (size_ == kAskSize) return file_->size();
    // The first question replaces the marker with the real size; under kAskSize the file is asked
    // each time, so growth by others is seen.
    if (size_ == kSizeUnasked) size_ = file_->size();
    return size_;
}

void TFileStream::SetSize(int64_t newSize) {
    if (!file_->resize(newSize < 0 ? 0 : newSize)) WriteError(fileName_, *file_);
    // The kept size follows the change, with a negative request counted as 0 as in the resize.
    if (size_ != kAskSize) size_ = newSize < 0 ? 0 : newSize;
}

// --- TByteReader ---

void TByteReader::Fail() { ReadError(); }

void TByteReader::Seek(size_t pos) {
    // The position just behind the last byte is allowed; reading there then fails in Take.
    if (pos > size_) Fail();
    pos_ = pos;
}

void TByteReader::Skip(size_t n) {
    if (!Has(n)) Fail();
    pos_ += n;
}

// Returns a pointer into the reader's data and steps over n bytes. The check comes first, so a
// failed call leaves the position unchanged, and the fixed-size reads below get their bounds check
// from here.
const uint8_t* TByteReader::Take(size_t n) {
    if (!Has(n)) Fail();
    const uint8_t* p = data_ + pos_;
    pos_ += n;
    return p;
}

uint16_t TByteReader::U16LE() { return GetU16LE(Take(2)); }
uint32_t TByteReader::U32LE() { return GetU32LE(Take(4)); }
uint16_t TByteReader::U16BE() { return GetU16BE(Take(2)); }

} // namespace glint
