#pragma once
// A whole file as a read-only memory stream for the module and icon-source readers. The file is
// read into memory once: a mapped file that another program shortens would crash its reader.
#include "platform/Streams.h"
#include <QByteArray>
#include <QString>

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

    // While one lives on the thread, streams of its path (the same text) take the bytes it read
    // instead of reading the file again: for a dispatch that looks into a file before the file's
    // reader reads it whole.
    class TReadOnce {
    public:
        explicit TReadOnce(const QString& path);
        ~TReadOnce();
        TReadOnce(const TReadOnce&) = delete;
        TReadOnce& operator=(const TReadOnce&) = delete;

    private:
        friend class TFileMappingStream;
        QString path_;
        QByteArray data_;
        bool opened_ = false;
        TReadOnce* outer_ = nullptr;
    };

    static constexpr int64_t MaxFileSize = int64_t(2) << 30;

private:
    QByteArray data_;
    int64_t pos_ = 0;
    bool opened_ = false;
};

} // namespace glint
