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
    bool Opened() const { return opened_; }

    static constexpr int64_t MaxFileSize = int64_t(2) << 30;

private:
    QByteArray data_;
    int64_t pos_ = 0;
    bool opened_ = false;
};

} // namespace glint
