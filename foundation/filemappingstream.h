#pragma once
// A whole file as a read-only memory stream for the icon-source readers: the file mapped
// read-only (MapFileBytes), so that nothing is read or allocated at its size and the system reads
// each page when it is first touched. A file another program cuts short meanwhile reads as zeros
// past its new end, never a crash: Read then raises EReadError naming the file, and Lost tells
// the readers that look at the bytes themselves. Where the system refuses a mapping (address
// space, too many mappings) the file is read into memory instead. The library readers of module
// files read them in pieces (TModulePieces), through OpenRegularFileOrRaise and ReadFileAt.
#include "platform/streams.h"
#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace glint {

class TFileMappingStream : public TStream {
public:
    // A file that is missing, not a regular file, unreadable or above MaxFileSize gives an
    // empty stream; no error is raised.
    explicit TFileMappingStream(const QString& path);

    int64_t Read(void* buffer, int64_t count) override;
    // Refused: returns -1 and changes nothing (so WriteBuffer raises).
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return data_.size(); }
    // The size is fixed; any other size raises EStreamError.
    void SetSize(int64_t newSize) override;

    // The file's bytes (null for an empty stream) and a checked reader over them.
    const uint8_t* Memory() const;
    TByteReader View() const { return TByteReader(data_); }
    // The file's bytes, shared.
    const QByteArray& Bytes() const { return data_; }
    bool Opened() const { return opened_; }
    // Whether the bytes are mapped from the file rather than read.
    bool Mapped() const { return mapped_; }
    // Whether the file changed since the open (any difference in its stamp, a cut included):
    // what was read of it is not the file's.
    bool Lost() const;
    // What a reader that met Lost says: the file cut short while it was read (a read met the
    // cut) or changed by another program.
    QString LostMessage() const;

    // While one lives on the thread, streams of its path (the same text) take the bytes it read
    // instead of reading the file again: for a dispatch that looks into a file before the file's
    // reader reads it whole.
    class TReadOnce {
    public:
        struct TOpen {
            TOpen(int descriptor, int64_t bytes, QByteArray first) : fd(descriptor), size(bytes), head(std::move(first)) {}
            TOpen(TOpen&& other) noexcept : fd(std::exchange(other.fd, -1)), size(other.size), head(std::move(other.head)) {}
            TOpen& operator=(TOpen&&) = delete;
            // Closes the descriptor unless taken.
            ~TOpen();
            int Take() { return std::exchange(fd, -1); }

            int fd = -1;
            int64_t size = 0;
            QByteArray head;
        };
        // Reads the whole file now (into memory: the bytes it serves stay those of this read).
        explicit TReadOnce(const QString& path);
        // Opens the file and reads its head only, keeping it open: the kind is looked for in what
        // Peek gives, and the rest is read (from the same open) only when a reader asks for the
        // whole file, and only for a file of at most maxHeld bytes. A larger file's reader reads
        // it as without this, so a huge file is never held just to learn its kind.
        TReadOnce(const QString& path, int64_t maxHeld);
        // The same over an open taken from one of the path on another thread (ShareOpen).
        TReadOnce(const QString& path, int64_t maxHeld, TOpen open);
        ~TReadOnce();
        TReadOnce(const TReadOnce&) = delete;
        TReadOnce& operator=(const TReadOnce&) = delete;

        // The whole file as the live one of the path on this thread holds it (read now on the
        // first ask); null when none lives, its file could not be opened or is above its limit:
        // the caller then reads the file itself, with its own errors.
        static const QByteArray* Held(const QString& path);
        // A stream over the file of the live one of the path, for looking into it without reading
        // it whole; null as for Held, but a file above the limit is looked into all the same. The
        // stream must go before the read-once does.
        static std::unique_ptr<TStream> Peek(const QString& path);
        // Runs read over a stream of the bytes Held gives; false (read not run) without them.
        static bool ReadHeld(const QString& path, const std::function<void(TStream&)>& read);
        // What a new stream of the path takes from the live one of the path on this thread: the
        // file's bytes and whether it opened. None when none lives or it holds only the head of
        // a file above its limit: the stream then reads the file itself.
        struct TServed {
            QByteArray bytes;
            bool opened = false;
        };
        static std::optional<TServed> Serve(const QString& path);
        // The whole file when the live one of the path on this thread holds it already (read
        // nothing now); null otherwise.
        static const QByteArray* HeldAlready(const QString& path);
        // What a reader of the file takes from the live one of the path on this thread: the same
        // open (a descriptor of its own, which the taker closes; usable on any thread), the file's
        // size and the head read at the open; for a file held whole, no descriptor and the whole
        // file as its head. None when none lives or its file did not open.
        static std::optional<TOpen> ShareOpen(const QString& path);
        // Lets the live one of the path on this thread hold files up to maxHeld bytes whole
        // when a reader asks for all of it (a library's collection), if it allowed fewer.
        static void HoldUpTo(const QString& path, int64_t maxHeld);
        // Whether one of the path lives on this thread.
        static bool Lives(const QString& path) { return Of(path) != nullptr; }

    private:
        class TPeekStream;
        static TReadOnce* Of(const QString& path);
        // The whole file, read on the first call; null above the limit or when not opened.
        const QByteArray* Whole();
        void CloseFile();

        QString path_;
        QByteArray data_; // the whole file, or its head until whole_
        int fd_ = -1;
        int64_t size_ = 0; // the size the open file had
        int64_t maxHeld_ = 0;
        bool opened_ = false;
        bool whole_ = false;
        TReadOnce* outer_ = nullptr;
    };

    // Offsets and sizes inside module files are 32 bits.
    static constexpr int64_t MaxFileSize = int64_t(4) << 30;

    // For readers that read a file in pieces themselves: opens a regular file of at most
    // MaxFileSize for reading (-1 for anything else) and gives its size; reads count bytes at
    // offset, fewer when the file ends first (shortened meanwhile) or fails.
    static int OpenRegularFile(const QString& path, int64_t& size);
    // The same, raising EFOpenError that names the file: "Cannot open file", or that it is too
    // large, with its size.
    static int OpenRegularFileOrRaise(const QString& path, int64_t& size);
    // For a stream that did not open: raises the EFOpenError OpenRegularFileOrRaise raises.
    [[noreturn]] static void RaiseOpenError(const QString& path);
    static int64_t ReadFileAt(int fd, char* buffer, int64_t count, int64_t offset);

private:
    QString path_;
    QByteArray data_;
    int64_t pos_ = 0;
    bool opened_ = false;
    bool mapped_ = false;
};

} // namespace glint
