#pragma once
// A small zip archive held in memory: deflated entries with their sizes and checksum in the
// local record, no data descriptor, no encryption, one disk. Writes the library's zip exports
// and reads the style collection stored as a zip's first entry.
#include "platform/exception.h"
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>
#include <cstdint>
#include <vector>

namespace glint {

class TStream;

// "CRC Error in "NAME".": the checksum of an entry's content does not match.
GLINT_DECLARE_EXCEPTION(EZipFileCRCError, Exception);

// The zip format's CRC-32 (0 for no bytes).
uint32_t ZipCrc32(const QByteArray& data);

struct TZipLocalFile {
    uint16_t VersionNeeded = 20;
    uint16_t Flags = 0;
    uint16_t Method = 8;
    uint16_t Time = 0;
    uint16_t Date = 0;
    uint32_t Crc32 = 0;
    uint32_t CompressedSize = 0;
    uint32_t UncompressedSize = 0;
    QByteArray Name;
    QByteArray Extra;
    QByteArray Data;  // raw deflate data
};

struct TZipFileHeader {
    uint16_t VersionMadeBy = 20;
    TZipLocalFile Local;  // the fields shared with the local record (data unused)
    uint16_t DiskNumberStart = 0;
    uint16_t InternalAttributes = 0;
    uint32_t ExternalAttributes = 0;
    uint32_t Offset = 0;
    QByteArray Comment;
};

class TZipMemoFile {
public:
    // Local records larger than this, as declared or when inflated, are refused.
    static constexpr int64_t MaxEntrySize = int64_t(256) << 20;

    // Appends an empty entry dated now; its index is the last one. Names are stored as UTF-8,
    // marked as such (flag and Unicode path field) only when they hold other than ASCII characters.
    int AddEntry(const QString& name, uint32_t externalAttributes = 0);
    // Deflates data as the entry's content. A bad index raises EListError "Index out of range.".
    void SetEntryData(int index, const QByteArray& data);
    void SetEntryDate(int index, const QDateTime& dateTime);
    int GetCount() const { return int(local_.size()); }
    QString EntryName(int index) const;
    // The entry's content; a checksum mismatch (also a short or damaged stream) raises
    // EZipFileCRCError.
    QByteArray ReadEntry(int index) const;

    // Replaces the file only once the whole archive was written.
    void SaveToFile(const QString& path) const;
    void SaveToStream(TStream& stream) const;
    // The same bytes written entry by entry, for an archive never held whole: after BeginWrite,
    // WriteEntries writes the entries added since (their contents set) and drops their deflated
    // bytes; EndWrite writes the rest and the directory. The stream must live until EndWrite.
    void BeginWrite(TStream& stream);
    void WriteEntries();
    void EndWrite();
    // While writing: an entry named name, dated date, whose content write makes into the stream it
    // is handed, deflated into the archive as it comes and never held whole; the record's CRC and
    // sizes are written in their place after it. write writes in order: that stream neither
    // reads nor seeks.
    void WriteEntryFrom(const QString& name, const QDateTime& date, const std::function<void(TStream&)>& write);
    // An archive laid out as this class writes it. Entries with a data descriptor or encryption
    // and records that run past the end raise EReadError; data after the last record is ignored.
    void LoadFromFile(const QString& path);
    void LoadFromStream(TStream& stream);

    QByteArray Comment;

private:
    void CheckIndex(int index) const;
    void WriteLocal(TStream& s, size_t index, int64_t start, std::vector<uint32_t>& offsets) const;
    void WriteDirectory(TStream& s, int64_t start, const std::vector<uint32_t>& offsets) const;
    std::vector<TZipLocalFile> local_;
    std::vector<TZipFileHeader> central_;
    TStream* writing_ = nullptr;
    int64_t writeStart_ = 0;
    size_t written_ = 0;
    std::vector<uint32_t> offsets_;
};

} // namespace glint
