// The in-memory zip archive: deflate through zlib, records laid out as the zip format has them.
#include "iconformats/memoryzip.h"
#include "platform/streams.h"
#include <QFile>
#include <zlib.h>
#include <algorithm>

namespace glint {

namespace {

// Keeps a zip archive in memory as two lists that run in step, a local record with the compressed
// data and a central record with the directory fields for each entry. Entries are added by name
// and then given data and a date, or are loaded from a stream, and are inflated and checked only
// when read. An archive goes out in one pass with SaveToStream, or piece by piece between
// BeginWrite and EndWrite, where entries may be streamed straight through the compressor. Both
// ways collect the offset of each local record for the directory at the end.
constexpr uint32_t LocalSignature = 0x04034B50;
constexpr uint32_t CentralSignature = 0x02014B50;
constexpr uint32_t EndSignature = 0x06054B50;
constexpr uint16_t Utf8NameFlag = 0x0800;
constexpr uint16_t EncryptedFlag = 0x0001;
constexpr uint16_t DataDescriptorFlag = 0x0008;

// Packs a date as year, month and day in 7, 4 and 5 bits and a time as hour, minute and half
// seconds in 5, 6 and 5 bits. 2024-03-15 13:45:30 gives 0x586F and 0x6DAF; an odd second is
// rounded down to the even one before it.
void DosDateTime(const QDateTime& when, uint16_t& date, uint16_t& time) {
    const QDate d = when.date();
    const QTime t = when.time();
    // Seven bits hold 0 to 127 years after 1980. Only the year is limited, so 1975-06-01 becomes
    // 1980-06-01.
    const int year = std::clamp(d.year(), 1980, 2107);
    date = uint16_t(((year - 1980) << 9) | (d.month() << 5) | d.day());
    time = uint16_t((t.hour() << 11) | (t.minute() << 5) | (t.second() / 2));
}

// Bytes 4 to 29 of a local record, also held by the central record.
void WriteShared(TStream& s, const TZipLocalFile& r) {
    s.WriteU16LE(r.VersionNeeded);
    s.WriteU16LE(r.Flags);
    s.WriteU16LE(r.Method);
    s.WriteU16LE(r.Time);
    s.WriteU16LE(r.Date);
    s.WriteU32LE(r.Crc32);
    s.WriteU32LE(r.CompressedSize);
    s.WriteU32LE(r.UncompressedSize);
    // The lengths are taken from the arrays themselves, so they agree with the name and extra
    // bytes the caller writes after these fields.
    s.WriteU16LE(uint16_t(r.Name.size()));
    s.WriteU16LE(uint16_t(r.Extra.size()));
}

// The shared fields; returns the name and extra lengths.
void ReadShared(TStream& s, TZipLocalFile& r, uint16_t& nameLength, uint16_t& extraLength) {
    // The name itself is not read here, because in a central record further fields stand between
    // these lengths and the name.
    r.VersionNeeded = s.ReadU16LE();
    r.Flags = s.ReadU16LE();
    r.Method = s.ReadU16LE();
    r.Time = s.ReadU16LE();
    r.Date = s.ReadU16LE();
    r.Crc32 = s.ReadU32LE();
    r.CompressedSize = s.ReadU32LE();
    r.UncompressedSize = s.ReadU32LE();
    nameLength = s.ReadU16LE();
    extraLength = s.ReadU16LE();
}

void WriteBytes(TStream& s, const QByteArray& bytes) { s.WriteBuffer(bytes.constData(), bytes.size()); }

TZipFileHeader CentralFor(const TZipLocalFile& local, uint32_t externalAttributes) {
    TZipFileHeader central;
    central.Local = local;
    // The compressed bytes belong to the local record alone; the directory needs only the fields,
    // name and extra.
    central.Local.Data.clear();
    central.ExternalAttributes = externalAttributes;
    return central;
}

// Raw deflate of data at zlib's default level.
QByteArray Deflate(const QByteArray& data) {
    // Negative window bits ask zlib for bare deflate data without its own header and checksum,
    // which is how zip entries are stored.
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw EOutOfResources(QStringLiteral("Out of memory"));
    // deflateBound gives the largest size the result can take, so one call with Z_FINISH is enough
    // and anything but Z_STREAM_END is an error.
    QByteArray out(qsizetype(deflateBound(&z, uLong(data.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    if (rc != Z_STREAM_END) throw EWriteError(QStringLiteral("Compression error"));
    return out;
}

// Inflates raw deflate data up to size bytes; fewer when the data end or are damaged.
QByteArray Inflate(const QByteArray& data, int64_t size) {
    QByteArray out;
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) throw EOutOfResources(QStringLiteral("Out of memory"));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = uInt(data.size());
    // The buffer starts at one chunk and then doubles, up to the wanted size: for 200000 bytes it
    // is 65536, 131072 and then 200000.
    constexpr int64_t Chunk = 1 << 16;
    while (out.size() < size) {
        const qsizetype done = out.size();
        // Grows with the output, so a false declared size allocates nothing beyond the data.
        out.resize(qsizetype(std::min<int64_t>(size, int64_t(done) + std::max<int64_t>(Chunk, done))));
        z.next_out = reinterpret_cast<Bytef*>(out.data() + done);
        z.avail_out = uInt(out.size() - done);
        const int rc = inflate(&z, Z_NO_FLUSH);
        // total_out counts from the start of the stream, so this cuts off the unfilled tail and
        // leaves out.size() as the number of bytes really produced.
        out.resize(qsizetype(z.total_out));
        // Both the regular end of the data and an error stop here with what was produced so far;
        // the caller detects a shortfall by the size.
        if (rc != Z_OK) break;
        if (out.size() == done && z.avail_in == 0) break;
    }
    inflateEnd(&z);
    return out;
}

} // namespace

uint32_t ZipCrc32(const QByteArray& data) {
    return uint32_t(crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
}

void TZipMemoFile::CheckIndex(int index) const {
    if (index < 0 || index >= GetCount()) throw EListError(QStringLiteral("Index out of range."));
}

int TZipMemoFile::AddEntry(const QString& name, uint32_t externalAttributes) {
    TZipLocalFile local;
    local.Name = name.toUtf8();
    // The limit is on the UTF-8 bytes, not the characters, since the length field has 16 bits.
    if (local.Name.size() > 0xFFFF) throw EListError(QStringLiteral("Entry name too long"));
    if (std::any_of(local.Name.begin(), local.Name.end(), [](char c) { return uchar(c) >= 0x80; })) {
        local.Flags = Utf8NameFlag;
        // Tools that translate the names of archives made on FAT hosts from the OEM code page
        // read the name from Info-ZIP's Unicode path field instead.
        TMemoryStream extra;
        extra.WriteU16LE(0x7075);
        // The size covers a version byte, a four-byte CRC and the name, but not the four bytes of
        // id and size. A name of 6 bytes gives 11, and 15 for the whole field.
        extra.WriteU16LE(uint16_t(5 + local.Name.size()));
        extra.WriteU8(1);
        // The CRC of the header's name lets a reader see whether this field still belongs to that
        // name.
        extra.WriteU32LE(ZipCrc32(local.Name));
        WriteBytes(extra, local.Name);
        // The field is 9 bytes longer than the name, so names above 65526 bytes go without it and
        // rely on the flag alone.
        if (extra.Size() <= 0xFFFF) local.Extra = extra.Bytes();
    }
    DosDateTime(QDateTime::currentDateTime(), local.Date, local.Time);
    // The central copy must be made before the local record is moved from.
    central_.push_back(CentralFor(local, externalAttributes));
    local_.push_back(std::move(local));
    return GetCount() - 1;
}

void TZipMemoFile::SetEntryData(int index, const QByteArray& data) {
    CheckIndex(index);
    if (data.size() > MaxEntrySize) throw EWriteError(QStringLiteral("Entry too large"));
    TZipLocalFile& local = local_[size_t(index)];
    // The size check and the compression come before any field changes, so an exception from
    // either leaves the entry as it was.
    local.Data = Deflate(data);
    // New data also resets the date to now, so a date of the caller's choice has to be set after
    // the data.
    DosDateTime(QDateTime::currentDateTime(), local.Date, local.Time);
    // The CRC is that of the uncompressed data, as ReadEntry checks it after inflating.
    local.Crc32 = ZipCrc32(data);
    local.CompressedSize = uint32_t(local.Data.size());
    local.UncompressedSize = uint32_t(data.size());
    central_[size_t(index)] = CentralFor(local, central_[size_t(index)].ExternalAttributes);
}

void TZipMemoFile::SetEntryDate(int index, const QDateTime& dateTime) {
    CheckIndex(index);
    TZipLocalFile& local = local_[size_t(index)];
    DosDateTime(dateTime, local.Date, local.Time);
    // The date stands in both records, and the two must agree.
    central_[size_t(index)].Local.Date = local.Date;
    central_[size_t(index)].Local.Time = local.Time;
}

QString TZipMemoFile::EntryName(int index) const {
    CheckIndex(index);
    const TZipLocalFile& local = local_[size_t(index)];
    // Without the flag each byte becomes one character, which leaves the plain ASCII names of
    // AddEntry unchanged.
    return local.Flags & Utf8NameFlag ? QString::fromUtf8(local.Name) : QString::fromLatin1(local.Name);
}

QByteArray TZipMemoFile::ReadEntry(int index) const {
    CheckIndex(index);
    const TZipLocalFile& local = local_[size_t(index)];
    QByteArray data = Inflate(local.Data, std::min<int64_t>(local.UncompressedSize, MaxEntrySize));
    // A short result is emptied so that the CRC test below reports it. An entry of 1000 bytes that
    // inflates to 900 is thus refused, not returned in part.
    if (data.size() != qsizetype(local.UncompressedSize)) data.clear();
    if (ZipCrc32(data) != local.Crc32)
        throw EZipFileCRCError(QStringLiteral("CRC Error in \"%1\".").arg(EntryName(index)));
    return data;
}

void TZipMemoFile::WriteLocal(TStream& s, size_t index, int64_t start, std::vector<uint32_t>& offsets) const {
    const TZipLocalFile& local = local_[index];
    // Offsets count from the start of the archive, which need not be the start of the stream. They
    // are appended, so entries must be written in index order for offsets[i] to belong to entry i.
    offsets.push_back(uint32_t(s.Position() - start));
    s.WriteU32LE(LocalSignature);
    WriteShared(s, local);
    WriteBytes(s, local.Name);
    WriteBytes(s, local.Extra);
    WriteBytes(s, local.Data);
}

void TZipMemoFile::WriteDirectory(TStream& s, int64_t start, const std::vector<uint32_t>& offsets) const {
    // With the archive starting at stream position 100 and the directory at 1100, this is 1000; if
    // the records end at 1300, the size below is 1300 - 100 - 1000 = 200.
    const int64_t directory = s.Position() - start;
    for (size_t i = 0; i < central_.size(); ++i) {
        const TZipFileHeader& c = central_[i];
        s.WriteU32LE(CentralSignature);
        s.WriteU16LE(c.VersionMadeBy);
        WriteShared(s, c.Local);
        s.WriteU16LE(uint16_t(c.Comment.size()));
        s.WriteU16LE(c.DiskNumberStart);
        s.WriteU16LE(c.InternalAttributes);
        s.WriteU32LE(c.ExternalAttributes);
        s.WriteU32LE(offsets[i]);
        WriteBytes(s, c.Local.Name);
        WriteBytes(s, c.Local.Extra);
        WriteBytes(s, c.Comment);
    }
    const int64_t directorySize = s.Position() - start - directory;
    s.WriteU32LE(EndSignature);
    // Both disk numbers are zero and the entry count is given twice, for this disk and in total,
    // because the archive is a single volume.
    s.WriteU16LE(0);
    s.WriteU16LE(0);
    s.WriteU16LE(uint16_t(local_.size()));
    s.WriteU16LE(uint16_t(local_.size()));
    s.WriteU32LE(uint32_t(directorySize));
    s.WriteU32LE(uint32_t(directory));
    s.WriteU16LE(uint16_t(Comment.size()));
    WriteBytes(s, Comment);
}

// Changes nothing in the archive, so it can be called again, unlike the piecewise writing, which
// gives up the data as it goes.
void TZipMemoFile::SaveToStream(TStream& s) const {
    std::vector<uint32_t> offsets;
    const int64_t start = s.Position();
    for (size_t i = 0; i < local_.size(); ++i) WriteLocal(s, i, start, offsets);
    WriteDirectory(s, start, offsets);
}

void TZipMemoFile::BeginWrite(TStream& stream) {
    // Only the address is kept: the stream must live until EndWrite, and WriteEntries and
    // WriteEntryFrom may be called only in between.
    writing_ = &stream;
    writeStart_ = stream.Position();
    written_ = 0;
    offsets_.clear();
}

void TZipMemoFile::WriteEntries() {
    // Continues after the last entry written, so it can be called repeatedly as entries are added.
    // An entry should be complete by then: a later change would reach the directory but not its
    // local record in the stream.
    for (; written_ < local_.size(); ++written_) {
        WriteLocal(*writing_, written_, writeStart_, offsets_);
        // Its bytes are in the stream now: only the record's fields stay for the directory.
        local_[written_].Data = QByteArray();
    }
}

namespace {

// Deflates what is written into it onto the archive's stream, at zlib's default level as Deflate.
class TDeflateStream : public TStream {
public:
    explicit TDeflateStream(TStream& out) : out_(out), buffer_(kChunk, Qt::Uninitialized) {
        if (deflateInit2(&z_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw EOutOfResources(QStringLiteral("Out of memory"));
    }
    ~TDeflateStream() override { deflateEnd(&z_); }
    // The zlib state is tied to this one object and is freed by its destructor, so a copy must not
    // exist.
    TDeflateStream(const TDeflateStream&) = delete;
    TDeflateStream& operator=(const TDeflateStream&) = delete;

    int64_t Read(void*, int64_t) override { throw EStreamError(QStringLiteral("Stream is write-only")); }
    int64_t Write(const void* buffer, int64_t count) override {
        if (count <= 0) return 0;
        // Tested before anything is compressed, with the bytes of earlier writes counted in.
        if (in_ + count > TZipMemoFile::MaxEntrySize) throw EWriteError(QStringLiteral("Entry too large"));
        crc_ = crc32(crc_, static_cast<const Bytef*>(buffer), uInt(count));
        z_.next_in = static_cast<Bytef*>(const_cast<void*>(buffer));
        z_.avail_in = uInt(count);
        while (z_.avail_in > 0) Pump(Z_NO_FLUSH);
        in_ += count;
        return count;
    }
    // Only where it stands can be asked.
    int64_t Seek(int64_t offset, TSeekOrigin origin) override {
        if (offset != 0 || origin != TSeekOrigin::soCurrent) throw EStreamError(QStringLiteral("Stream cannot seek"));
        return in_;
    }
    int64_t Size() override { return in_; }
    void Finish() {
        // The compressor may hold back more than one buffer of output, so it is drained until the
        // stream ends. Out() is the final compressed size only after this.
        while (Pump(Z_FINISH) != Z_STREAM_END) {}
    }
    uint32_t Crc() const { return uint32_t(crc_); }
    int64_t In() const { return in_; }
    int64_t Out() const { return int64_t(z_.total_out); }

private:
    static constexpr qsizetype kChunk = 1 << 16;
    int Pump(int flush) {
        z_.next_out = reinterpret_cast<Bytef*>(buffer_.data());
        z_.avail_out = uInt(buffer_.size());
        const int rc = deflate(&z_, flush);
        // Other codes pass to the caller; Z_BUF_ERROR only means that no progress was possible and
        // does no damage to the stream.
        if (rc == Z_STREAM_ERROR) throw EWriteError(QStringLiteral("Compression error"));
        // Passes on just the filled part of the buffer: with 65000 of 65536 bytes still free, 536
        // are written.
        out_.WriteBuffer(buffer_.constData(), buffer_.size() - qsizetype(z_.avail_out));
        return rc;
    }
    TStream& out_;
    QByteArray buffer_;
    z_stream z_{};
    uLong crc_ = crc32(0, nullptr, 0);
    int64_t in_ = 0;
};

} // namespace

// Writes an entry whose size is not known beforehand without holding its data in memory. The CRC
// and sizes stand before the data in the record, so they are filled in afterwards, which needs a
// stream that can be positioned backwards.
void TZipMemoFile::WriteEntryFrom(const QString& name, const QDateTime& date, const std::function<void(TStream&)>& write) {
    // Entries still waiting go first, to keep the offsets in index order.
    WriteEntries();
    const int index = AddEntry(name);
    SetEntryDate(index, date);
    TZipLocalFile& local = local_[size_t(index)];
    TStream& s = *writing_;
    offsets_.push_back(uint32_t(s.Position() - writeStart_));
    s.WriteU32LE(LocalSignature);
    const int64_t fields = s.Position();
    // The CRC and sizes are not known yet; this pass reserves their place.
    WriteShared(s, local);
    WriteBytes(s, local.Name);
    WriteBytes(s, local.Extra);
    TDeflateStream deflated(s);
    // The callback must not add or write other entries of this archive, as their bytes would land
    // in the middle of this record.
    write(deflated);
    deflated.Finish();
    local.Crc32 = deflated.Crc();
    local.CompressedSize = uint32_t(deflated.Out());
    local.UncompressedSize = uint32_t(deflated.In());
    central_[size_t(index)] = CentralFor(local, central_[size_t(index)].ExternalAttributes);
    const int64_t end = s.Position();
    // Overwrites exactly the same 26 bytes, since name and extra have not changed, then returns to
    // the end so that the next record follows the data.
    s.SetPosition(fields);
    WriteShared(s, local);
    s.SetPosition(end);
    // Marks this entry as done; WriteEntries would otherwise write it a second time, without data.
    written_ = local_.size();
}

void TZipMemoFile::EndWrite() {
    // Entries added since the last write still have to go out, because the directory needs an
    // offset for each.
    WriteEntries();
    WriteDirectory(*writing_, writeStart_, offsets_);
    writing_ = nullptr;
}

void TZipMemoFile::SaveToFile(const QString& path) const {
    TSaveFileStream file(path);
    SaveToStream(file);
    // Reached only when the whole archive was written without an exception.
    file.Commit();
}

void TZipMemoFile::LoadFromFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));
    TMemoryStream bytes(file.readAll());
    LoadFromStream(bytes);
}

void TZipMemoFile::LoadFromStream(TStream& s) {
    // The old content goes first, so a failed load leaves the entries read up to then, not the
    // former archive.
    local_.clear();
    central_.clear();
    Comment.clear();
    // Zero matches no signature, so a stream that ends between records simply ends the loops.
    const auto nextWord = [&s]() -> uint32_t { return s.Remaining() >= 4 ? s.ReadU32LE() : 0; };
    uint32_t word = nextWord();
    while (word != LocalSignature && s.Remaining() >= 4) word = s.ReadU32LE();
    while (word == LocalSignature) {
        TZipLocalFile local;
        uint16_t nameLength = 0, extraLength = 0;
        ReadShared(s, local, nameLength, extraLength);
        // With a data descriptor the sizes may follow the data, and the compressed size here could
        // not tell where the data end.
        if (local.Flags & (EncryptedFlag | DataDescriptorFlag))
            throw EReadError(QStringLiteral("Unsupported zip entry: encrypted or with a data descriptor"));
        if (local.UncompressedSize > MaxEntrySize) throw EReadError(QStringLiteral("Zip entry too large"));
        local.Name = s.ReadBytes(nameLength);
        local.Extra = s.ReadBytes(extraLength);
        local.Data = s.ReadBytes(local.CompressedSize);
        central_.push_back(CentralFor(local, 0));
        local_.push_back(std::move(local));
        word = nextWord();
    }
    // Central records beyond the local ones are read past and dropped.
    for (size_t i = 0; word == CentralSignature; ++i) {
        TZipFileHeader c;
        c.VersionMadeBy = s.ReadU16LE();
        uint16_t nameLength = 0, extraLength = 0;
        ReadShared(s, c.Local, nameLength, extraLength);
        const uint16_t commentLength = s.ReadU16LE();
        c.DiskNumberStart = s.ReadU16LE();
        c.InternalAttributes = s.ReadU16LE();
        c.ExternalAttributes = s.ReadU32LE();
        c.Offset = s.ReadU32LE();
        c.Local.Name = s.ReadBytes(nameLength);
        c.Local.Extra = s.ReadBytes(extraLength);
        c.Comment = s.ReadBytes(commentLength);
        // Records are paired by position, the first central one with the first local one. The
        // offset read with it is not used again, as writing collects new ones.
        if (i < central_.size()) central_[i] = std::move(c);
        word = nextWord();
    }
    // After the signature come 16 bytes of disk numbers, counts, directory size and offset, which
    // are skipped, and 2 of comment length.
    if (word == EndSignature && s.Remaining() >= 18) {
        s.ReadBytes(16);
        Comment = s.ReadBytes(std::min<int64_t>(s.ReadU16LE(), s.Remaining()));
    }
}

} // namespace glint
