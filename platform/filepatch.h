#pragma once
// Bytes written over a file's own bytes where they stand (pwrite), the rest of the file neither
// read nor written: a sparse file keeps its holes, and the cost is that of the bytes changed.
//
// Pages of the file that this process maps privately (MapFileBytes, any other mapping) would show
// the new bytes through the mapping: bytes shared from it (an item read before, its undo steps,
// the clipboard) would change under their holders. Each write first makes those pages the
// mapping's own copies of what they held.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>
#include <sys/stat.h>

namespace glint {

class TFilePatch {
public:
    // Opens the regular file for reading and, when writable, writing; raises EFOpenError naming
    // it. Opened for reading only, Write raises.
    explicit TFilePatch(const QString& path, bool writable = true);
    ~TFilePatch();
    TFilePatch(const TFilePatch&) = delete;
    TFilePatch& operator=(const TFilePatch&) = delete;

    int Handle() const { return fd_; }
    int64_t Size() const { return int64_t(opened_.st_size); }
    // Whether fd is open on the same file as this one.
    bool SameFile(int fd) const;
    // Whether the file is as it was at the open (its size, modify and change times): asked
    // before the first write.
    bool Unchanged() const;
    // count bytes at offset, fewer where the file ends; raises EReadError on a failed read.
    QByteArray Read(int64_t offset, int64_t count) const;
    // The bytes at offset, which must lie within the file; the bytes there before are kept for
    // Undo. Raises EWriteError naming the file when the system refuses.
    void Write(int64_t offset, const QByteArray& bytes);
    // Writes back what Write replaced, the last write first; then syncs.
    void Undo();
    // Makes the writes durable; raises EWriteError when the system cannot.
    void Sync();

private:
    [[noreturn]] void Fail(int error) const;
    void Put(int64_t offset, const QByteArray& bytes);

    QString path_;
    int fd_ = -1;
    struct stat opened_ {};
    struct TWritten {
        int64_t offset;
        QByteArray before;
    };
    std::vector<TWritten> written_;
};

// Makes this process's private mappings of the file (its device and inode) hold copies of their
// own of the pages under [offset, offset + count), so that a write to the file there does not
// show through them.
void KeepMappedPages(dev_t device, ino_t inode, int64_t offset, int64_t count);

} // namespace glint
