#pragma once
// Byte streams in the manner of the class library: Read/Write move what they can and return the
// count, ReadBuffer/WriteBuffer throw on a short transfer. The typed reads are checked too.
#include "platform/exception.h"
#include <QByteArray>
#include <functional>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class QFile;
class QFileDevice;
class QSaveFile;

namespace glint {

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
public:
    virtual ~TStream() = default;

    virtual int64_t Read(void* buffer, int64_t count) = 0;
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
    virtual int64_t Size();
    virtual void SetSize(int64_t newSize);

    int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
    void SetPosition(int64_t pos) { Seek(pos, TSeekOrigin::soBeginning); }
    // Bytes between the position and the end (0 when positioned past the end).
    int64_t Remaining();

    void ReadBuffer(void* buffer, int64_t count);
    void WriteBuffer(const void* buffer, int64_t count);
    // Copies count bytes from source's position; count 0 copies the whole source from its start.
    int64_t CopyFrom(TStream& source, int64_t count);

    // Checked reads: throw EReadError when the stream ends first.
    uint8_t ReadU8();
    uint16_t ReadU16LE();
    uint32_t ReadU32LE();
    int16_t ReadI16LE() { return int16_t(ReadU16LE()); }
    int32_t ReadI32LE() { return int32_t(ReadU32LE()); }
    int64_t ReadI64LE();
    double ReadDoubleLE();
    uint16_t ReadU16BE();
    uint32_t ReadU32BE();
    int16_t ReadI16BE() { return int16_t(ReadU16BE()); }
    int32_t ReadI32BE() { return int32_t(ReadU32BE()); }
    // Reads exactly n bytes; n is checked against Remaining() before anything is allocated.
    virtual QByteArray ReadBytes(int64_t n);

    void WriteU8(uint8_t v);
    void WriteU16LE(uint16_t v);
    void WriteU32LE(uint32_t v);
    void WriteI16LE(int16_t v) { WriteU16LE(uint16_t(v)); }
    void WriteI32LE(int32_t v) { WriteU32LE(uint32_t(v)); }
    void WriteI64LE(int64_t v);
    void WriteDoubleLE(double v);
    void WriteU16BE(uint16_t v);
    void WriteU32BE(uint32_t v);
    void WriteBytes(const QByteArray& bytes) { WriteBuffer(bytes.constData(), bytes.size()); }
};

// Growable stream in memory.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(QByteArray data) : data_(std::move(data)) {}

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return data_.size(); }
    void SetSize(int64_t newSize) override;

    // With sharing on, ReadBytes gives parts of the stream's block without copying them (they
    // keep the whole block alive): for a stream read once into objects that keep most of it.
    void SetShareReads(bool on) { shareReads_ = on; }
    QByteArray ReadBytes(int64_t n) override;

    char* Memory() { return data_.data(); }
    const char* Memory() const { return data_.constData(); }
    const QByteArray& Bytes() const { return data_; }
    QByteArray TakeBytes();
    // Room for a size known in advance, so that writes up to it do not reallocate.
    void Reserve(int64_t capacity);
    // Starts the stream afresh, empty, in the memory of buffer (its bytes are not kept).
    void UseBuffer(QByteArray buffer);
    void Clear();
    void LoadFromStream(TStream& source);
    void LoadFromFile(const QString& fileName);
    void SaveToFile(const QString& fileName) const;

private:
    QByteArray data_;
    int64_t pos_ = 0;
    bool shareReads_ = false;
};

// Read-only stream over bytes owned by someone else.
class TSpanStream : public TStream {
public:
    TSpanStream(const void* data, int64_t size)
        : data_(static_cast<const uint8_t*>(data)), size_(size < 0 ? 0 : size) {}
    explicit TSpanStream(const QByteArray& bytes)
        : TSpanStream(bytes.constData(), bytes.size()) {}

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return size_; }
    void SetSize(int64_t) override;
    const uint8_t* Data() const { return data_; }

private:
    const uint8_t* data_;
    int64_t size_;
    int64_t pos_ = 0;
};

// File opening modes of the class library (the share flags have no meaning here and are ignored).
enum : uint16_t {
    fmOpenRead = 0x0000,
    fmOpenWrite = 0x0001,
    fmOpenReadWrite = 0x0002,
    fmShareCompat = 0x0000,
    fmShareExclusive = 0x0010,
    fmShareDenyWrite = 0x0020,
    fmShareDenyRead = 0x0030,
    fmShareDenyNone = 0x0040,
    fmCreate = 0xFF00,
};

class TFileStream : public TStream {
public:
    // Raises EFOpenError or EFCreateError when the file cannot be opened or created.
    TFileStream(const QString& fileName, uint16_t mode);
    ~TFileStream() override;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override;
    void SetSize(int64_t newSize) override;
    const QString& FileName() const { return fileName_; }

private:
    std::unique_ptr<QFile> file_;
    QString fileName_;
    // The file's size as this stream keeps it (kSizeUnasked until first asked), or kAskSize
    // when the file is asked each time: a stream that writes, or reads a file it keeps others
    // from writing, knows the size without a system call; a read that shares writing may see
    // the file grow.
    static constexpr int64_t kAskSize = -1, kSizeUnasked = -2;
    int64_t size_ = kAskSize;
};

// Bytes as parts that follow one another, each sharing the block it comes from: a large file
// made of blocks held elsewhere is written part by part and never joined in memory.
using TByteParts = std::vector<QByteArray>;
QByteArray JoinParts(const TByteParts& parts);

// Writes bytes to a file through a temporary file in the same folder that replaces the target
// only when complete, so a failed save never destroys the old file.
void SaveBytesToFile(const QString& fileName, const QByteArray& bytes);
void SaveBytesToFile(const QString& fileName, const TByteParts& parts);

// Commits a save file only when all its bytes reached the disk; false leaves the target as it was.
bool CommitSaveFile(QSaveFile& file);

// A file written as its writer makes the bytes, so that no copy of the whole file is held in
// memory: through a temporary file in the same folder (QSaveFile), buffered; Commit makes it
// durable and renames it over the target. Dropped without Commit (an error, a Stop) it leaves the
// old file as it was and no temporary file. Inside a batch (TDirectNewFiles) it writes as
// SaveBytesToFile does there. Writers may seek back and patch what they wrote; nothing is read
// through the stream (Written maps what was written). While a TSyncWhileAnswering lives on the
// thread, Commit's sync of the data runs through it; the rename follows the sync as before.
// Raises EFCreateError when the file cannot be made, EWriteError naming the file when a write
// or the commit fails.
class TSaveFileStream : public TStream {
public:
    explicit TSaveFileStream(const QString& fileName);
    ~TSaveFileStream() override;
    TSaveFileStream(const TSaveFileStream&) = delete;
    TSaveFileStream& operator=(const TSaveFileStream&) = delete;

    // Nothing is read back: EStreamError.
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return size_; }
    void Commit();
    const QString& FileName() const { return fileName_; }
    // The bytes written so far, mapped read-only from the file being written (not copied), until
    // Commit or the stream's end: for a writer that checks its file before it replaces the old.
    QByteArray Written();
    // A read-only descriptor of the file being written, all written so far in it (the caller
    // closes it): for a writer that checks a file too large to be mapped whole.
    int OpenWritten();
    // Leaves count bytes as a hole (they read as zeros) where the file system keeps holes:
    // nothing is written for them.
    void Skip(int64_t count);

private:
    enum class TWay { Save, NewFile, Replace };
    // The file as long as size_ where it ends in a hole.
    void Extend();
    void Flush();
    void Unmap();
    [[noreturn]] void Fail();

    QString fileName_;
    TWay way_ = TWay::Save;
    std::unique_ptr<QFileDevice> file_;
    QByteArray buffer_;      // bytes not yet written, from bufferStart_ on
    int64_t bufferStart_ = 0;
    int64_t filePos_ = 0;    // where the file's own position stands
    int64_t pos_ = 0, size_ = 0;
    bool done_ = false;
    void* mapped_ = nullptr;
    size_t mappedSize_ = 0;
};

// While one lives on a thread, a save file's Commit there hands the sync of its data (the slow
// part on a slow disk) to run: run calls the job on a thread of its own and returns when it has
// ended, answering the window's events meanwhile (a long operation's loop). The job touches only
// the file; what it raised is raised again in Commit.
class TSyncWhileAnswering {
public:
    using TRun = std::function<void(const std::function<void()>& job)>;
    explicit TSyncWhileAnswering(TRun run);
    ~TSyncWhileAnswering();
    TSyncWhileAnswering(const TSyncWhileAnswering&) = delete;
    TSyncWhileAnswering& operator=(const TSyncWhileAnswering&) = delete;
    // The run of the innermost live one on this thread, null when none lives.
    static const TRun* Current();

private:
    TRun run_;
    const TRun* previous_;
};

// While one lives on a thread, every save there asks still() once its bytes are written and
// before they take the target's place: false removes what was written, leaves the old file as
// it was and raises ESaveAbandoned. For a writer whose bytes come from files another program
// may change meanwhile (copy, then look).
GLINT_DECLARE_EXCEPTION(ESaveAbandoned, EWriteError);
class TCommitOnlyIf {
public:
    explicit TCommitOnlyIf(std::function<bool()> still);
    ~TCommitOnlyIf();
    TCommitOnlyIf(const TCommitOnlyIf&) = delete;
    TCommitOnlyIf& operator=(const TCommitOnlyIf&) = delete;
    // Raises ESaveAbandoned naming fileName when the innermost live one on this thread says no.
    static void Check(const QString& fileName);

private:
    std::function<bool()> still_;
    const TCommitOnlyIf* previous_;
};

// A batch of saves: while one lives on a thread, SaveBytesToFile writes a new file straight under
// its name (a partly written file is removed) and replaces an existing one atomically through a
// temporary file, neither synced; the outermost batch syncs each file system written to once at
// its end. For exports and other runs of many files, where a sync per file costs the most.
class TDirectNewFiles {
public:
    TDirectNewFiles();
    ~TDirectNewFiles();
    TDirectNewFiles(const TDirectNewFiles&) = delete;
    TDirectNewFiles& operator=(const TDirectNewFiles&) = delete;

private:
    bool previous_;
};

// Checked cursor over a block of bytes, for parsing outside data. Every read is checked against
// the bytes left and throws EReadError when it would run past the end.
class TByteReader {
public:
    TByteReader(const void* data, size_t size) : data_(static_cast<const uint8_t*>(data)), size_(size) {}
    explicit TByteReader(const QByteArray& bytes)
        : TByteReader(bytes.constData(), size_t(bytes.size())) {}

    size_t Pos() const { return pos_; }
    size_t Size() const { return size_; }
    size_t Remaining() const { return size_ - pos_; }
    bool Has(size_t n) const { return n <= Remaining(); }
    const uint8_t* Data() const { return data_; }

    void Seek(size_t pos);
    void Skip(size_t n);
    // Pointer to the next n bytes, which are consumed.
    const uint8_t* Take(size_t n);

    uint16_t U16LE();
    uint32_t U32LE();
    int16_t I16LE() { return int16_t(U16LE()); }
    int32_t I32LE() { return int32_t(U32LE()); }
    uint16_t U16BE();

private:
    [[noreturn]] static void Fail();
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

} // namespace glint
