/*
 * Takes a PE32 image apart, lets its resource items be changed and writes it back with matching
 * sizes, addresses and checksum. Decode copies the headers and shares the section bytes with
 * source_; the resource module then makes items_ from the resource section's tree. On saving,
 * WriteTo goes by the number of sections: a single one gets a fresh layout, otherwise the resource
 * section is rewritten where it stands. Both ways send their bytes through TImageWriter, which
 * sums them as they pass, so the checksum can go in last without reading the stream back.
 */
#include "iconformats/pemodule.h"
#include "iconformats/resourcegraphics.h"
#include "foundation/filemappingstream.h"
#include "platform/endian.h"
#include "platform/sharedbytes.h"
#include <QDateTime>
#include <QHash>
#include <algorithm>
#include <cstring>
#include <cerrno>
#include <random>
#include <utility>
#include <unistd.h>

namespace glint {

namespace {

constexpr int kDataDirectories = 96; // offset of the data directories in a PE32 optional header
constexpr int kChecksumField = 64;   // within the optional header

// Works in 64 bits and keeps the low 32 of the result, so a caller whose value may pass UINT32_MAX
// has to compare it first. With alignment 0x200, 0x201 becomes 0x400 while 0 and 0x200 stay; an
// alignment of 0 rounds nothing.
uint32_t RoundUp(uint64_t value, uint32_t alignment) {
    if (alignment == 0) return uint32_t(value);
    return uint32_t((value + alignment - 1) / alignment * alignment);
}

uint32_t U32(const QByteArray& b, int offset) { return GetU32LE(reinterpret_cast<const uint8_t*>(b.constData()) + offset); }
// Writing through data() gives a shared QByteArray its own copy first, so other holders of the
// same bytes do not see the change. The offset is not checked.
void Put32(QByteArray& b, int offset, uint32_t v) { PutU32LE(reinterpret_cast<uint8_t*>(b.data()) + offset, v); }
void Put16(QByteArray& b, int offset, uint16_t v) { PutU16LE(reinterpret_cast<uint8_t*>(b.data()) + offset, v); }

QByteArray Slice(const uint8_t* data, size_t from, size_t count) {
    return QByteArray(reinterpret_cast<const char*>(data + from), qsizetype(count));
}

// Alignments a writable image can have: powers of two, the file's at most 64 KB, the
// sections' not below the file's. Anything else would make the writer pad by gigabytes.
void CheckAlignments(uint32_t sa, uint32_t fa) {
    auto power = [](uint32_t v) { return v != 0 && (v & (v - 1)) == 0; };
    if (!power(fa) || !power(sa) || fa > 0x10000 || sa < fa)
        throw EPEException(QStringLiteral("Invalid Windows Image"));
}

} // namespace

// ---- TImageSection ------------------------------------------------------------------------

uint32_t TImageSection::Field(int offset) const { return U32(Header, offset); }
void TImageSection::SetField(int offset, uint32_t value) { Put32(Header, offset, value); }

// ---- TPEModule ----------------------------------------------------------------------------

TPEModule::~TPEModule() = default;

// Splits the image into DOS header, stub, COFF header, optional header, gap, sections and trailing
// bytes. The small headers are copied, since saving changes them; the large parts share the source
// buffer. sections_ is emptied before the header checks, so an image they refuse leaves none
// behind.
void TPEModule::Decode(const uint8_t* data, size_t size) {
    sections_.clear();
    // Bytes handed over by LoadFromBytes are shared, not copied; the sections share them too.
    const QByteArray owned = data == reinterpret_cast<const uint8_t*>(source_.constData()) && size_t(source_.size()) == size
                                 ? source_
                                 : Slice(data, 0, size);
    data = reinterpret_cast<const uint8_t*>(owned.constData());
    const TPEHeaders h = ReadPEHeaders(data, size);
    // Fixed PE32 offsets are used for later reads and writes of optional_, the directories at 96
    // among them, so other formats are refused.
    if (h.magic != 0x10B) throw EPEException(QStringLiteral("Invalid Windows Image"));
    if (h.optSize < kDataDirectories) throw EPEException(QStringLiteral("Invalid Windows Image"));
    dosHeader_ = Slice(data, 0, 64);
    stub_ = h.peOffset > 64 ? Slice(data, 64, h.peOffset - 64) : QByteArray();
    coff_ = Slice(data, h.coffOffset, 20);
    optional_ = Slice(data, h.optOffset, h.optSize);
    const size_t tableEnd = h.sectionTable + h.sections.size() * TPESectionHeader::Size;
    headerGap_.clear();
    trailing_.clear();
    trailingFrom_ = 0;
    if (!h.sections.empty()) {
        const size_t first = h.sections.front().rawPointer;
        // Shared like the sections, not copied: bytes looked at only when the image is written
        // (of a file read in pieces, never read).
        if (first > tableEnd && first <= size) headerGap_ = SharedBytes(owned, int64_t(tableEnd), int64_t(first - tableEnd));
        const uint64_t end = uint64_t(h.sections.back().rawPointer) + h.sections.back().rawSize;
        trailingFrom_ = end;
        if (end < size) trailing_ = SharedBytes(owned, int64_t(end), int64_t(size - size_t(end)));
    }
    for (size_t i = 0; i < h.sections.size(); ++i) {
        const TPESectionHeader& s = h.sections[i];
        auto section = std::make_unique<TImageSection>(this);
        section->Header = Slice(data, h.sectionTable + i * TPESectionHeader::Size, TPESectionHeader::Size);
        // Every section is read now: a later save writes them all back.
        if (s.characteristics & 0x80) {
            // An uninitialised-data section has no bytes in the file; its size survives as the
            // tail alone.
            section->UninitialisedTail = s.virtualSize;
        } else if (s.rawSize < s.virtualSize) {
            section->Data = TMemoryStream(SharedBytes(owned, s.rawPointer, s.rawHeld));
            // Raw 0x200 and virtual 0x1000 give 0x200 bytes of data and a tail of 0xE00, which
            // PlaceSections adds to the virtual size again.
            section->UninitialisedTail = s.virtualSize - s.rawSize;
        } else {
            // Raw data at least as long as the virtual size loses its file padding: raw 0x400 and
            // virtual 0x3A4 keep 0x3A4 bytes. A virtual size below 32 is not relied on, and the
            // raw size is taken.
            const uint32_t wanted = s.virtualSize < 32 ? s.rawSize : s.virtualSize;
            section->Data = TMemoryStream(SharedBytes(owned, s.rawPointer, std::min(wanted, s.rawHeld)));
        }
        sections_.push_back(std::move(section));
    }
    source_ = owned;
}

// The descriptor is only stored, so it has to stay open until the last save. While it is set,
// CopySource reads the file instead of source_.
void TPEModule::SetSourceFile(int fd, int64_t size) {
    sourceFd_ = fd;
    sourceSize_ = size;
}

void TPEModule::CopySource(TImageWriter& out, uint64_t offset, uint64_t count) const {
    if (count == 0) return;
    if (sourceFd_ >= 0) {
        out.CopyFile(sourceFd_, int64_t(offset), int64_t(count));
        return;
    }
    if (offset + count > uint64_t(source_.size())) throw EPEException(QStringLiteral("The image is cut short"));
    out.Write(source_.constData() + offset, int64_t(count));
}

void TPEModule::LoadFromBytes(const QByteArray& bytes) {
    trailingFrom_ = 0;
    // Has to be set before Decode, which recognises the buffer by its address and size and then
    // shares it; otherwise it would copy the whole image.
    source_ = bytes;
    Decode(reinterpret_cast<const uint8_t*>(source_.constData()), size_t(source_.size()));
}

void TPEModule::LoadFromStream(TStream& stream) {
    stream.SetPosition(0);
    LoadFromBytes(stream.ReadBytes(stream.Size()));
}

void TPEModule::LoadFromFile(const QString& path) {
    LastError.clear();
    TFileMappingStream file(path);
    if (!file.Opened()) {
        LastError = QStringLiteral("Cannot open file \"%1\"").arg(path);
        return;
    }
    try {
        // Shared, not copied: the sections keep the mapping.
        LoadFromBytes(file.Bytes());
        if (file.Lost()) LastError = file.LostMessage();
    } catch (const std::exception& e) {
        LastError = QString::fromUtf8(e.what());
    }
}

void TPEModule::SaveToStream(TStream& stream) {
    for (const QByteArray& part : EncodeParts()) stream.WriteBytes(part);
}

void TPEModule::SaveToFile(const QString& path) { SaveBytesToFile(path, EncodeParts()); }

int TPEModule::GetDataDirectoryCount() const {
    if (optional_.size() < kDataDirectories) return 0;
    const uint32_t declared = U32(optional_, kDataDirectories - 4);
    return int(std::min<uint32_t>(declared, uint32_t(optional_.size() - kDataDirectories) / 8));
}

std::pair<uint32_t, uint32_t> TPEModule::GetDataDirectory(int index) const {
    if (index < 0 || index >= GetDataDirectoryCount())
        throw EListError(QStringLiteral("Index exceeds data dictionary count"));
    return {U32(optional_, kDataDirectories + 8 * index), U32(optional_, kDataDirectories + 8 * index + 4)};
}

void TPEModule::SetDataDirectory(int index, uint32_t address, uint32_t size) {
    // Called for its range check alone: a bad index raises EListError before anything is written.
    GetDataDirectory(index);
    Put32(optional_, kDataDirectories + 8 * index, address);
    Put32(optional_, kDataDirectories + 8 * index + 4, size);
}

// Matches only a section that starts exactly at the directory's address; a directory further
// inside a section gives -1. For resources that means no items on loading and an exception from
// WriteTo.
int TPEModule::FindDirectorySection(int directory) const {
    if (directory < 0 || directory >= GetDataDirectoryCount()) return -1;
    const uint32_t address = GetDataDirectory(directory).first;
    for (size_t i = 0; i < sections_.size(); ++i)
        if (sections_[i]->VirtualAddress() == address) return int(i);
    return -1;
}

TByteParts TPEModule::EncodeParts() { return LayoutImage(); }

uint32_t TPEModule::ImageChecksum(const QByteArray& image, size_t checksumOffset) {
    return ImageChecksum(TByteParts{image}, checksumOffset);
}

// Adds the image up as 16-bit little-endian words with the carry folded back in, leaves out the
// checksum field and adds the length. Parts are treated as one run of bytes: 01 02 03 and then 04
// give the words 0x0201 and 0x0403, sum 0x0604, and with the length 4 the result 0x0608.
uint32_t TPEModule::ImageChecksum(const TByteParts& image, size_t checksumOffset) {
    uint64_t sum = 0;
    uint64_t at = 0; // the image's offset of the part's start
    const auto add = [&](uint64_t word, uint64_t wordAt) {
        if (wordAt >= checksumOffset && wordAt < checksumOffset + 4) return;
        sum += word;
        sum = (sum & 0xFFFF) + (sum >> 16);
    };
    // A part of odd length leaves its last byte as the low half of a word the next part ends.
    int low = -1;
    for (const QByteArray& part : image) {
        const auto* p = reinterpret_cast<const uint8_t*>(part.constData());
        const size_t n = size_t(part.size());
        size_t i = 0;
        if (low >= 0 && n > 0) {
            // This word began with the last byte of an earlier part, hence at - 1.
            add(uint64_t(low) | uint64_t(p[0]) << 8, at - 1);
            low = -1;
            i = 1;
        }
        for (; i + 1 < n; i += 2) add(GetU16LE(p + i), at + i);
        if (i < n) low = p[i];
        at += n;
    }
    if (low >= 0) add(uint64_t(low), at - 1);
    sum = (sum & 0xFFFF) + (sum >> 16);
    return uint32_t(sum + at);
}

uint64_t TImageSection::Length() const {
    if (Parts.empty()) return uint64_t(Data.Bytes().size());
    uint64_t length = 0;
    for (const QByteArray& part : Parts) length += uint64_t(part.size());
    return length;
}

// Gives every section its file position and address and brings the header fields in line. lengths
// stands in for data not yet made: WriteFreshLayout passes {0} to learn where the section starts
// and the true length afterwards. Sections beyond lengths use their own. It has to run before
// Head, which copies the headers as they are.
void TPEModule::PlaceSections(const std::vector<uint64_t>& lengths) {
    const uint32_t sa = U32(optional_, 32), fa = U32(optional_, 36);
    CheckAlignments(sa, fa);
    const int count = int(sections_.size());
    const uint16_t optSize = uint16_t(optional_.size());
    const uint32_t peOffset = 64 + uint32_t(stub_.size());
    Put32(dosHeader_, 60, peOffset);
    Put16(coff_, 2, uint16_t(count));
    Put16(coff_, 16, optSize);
    // For the image of InitEmptyImage this is 64 + 160 + 4 + 20 + 224 + 40 = 512, exactly one file
    // alignment.
    const uint32_t h = peOffset + 4 + 20 + optSize + 40 * uint32_t(count);
    Put32(optional_, 60, RoundUp(h, fa));
    Put32(optional_, kChecksumField, 0);
    uint64_t imageSize = RoundUp(h, sa);
    uint32_t baseOfCode = count <= 1 ? sa : 0xFFFFFFFFu;
    // The kept gap pushes the first section back in the file but has no part in its address.
    uint64_t filePos = RoundUp(uint64_t(headerGap_.size()) + h, fa);
    uint64_t address = sa;
    uint64_t code = 0, initialised = 0, uninitialised = 0;
    for (size_t i = 0; i < sections_.size(); ++i) {
        TImageSection* s = sections_[i].get();
        const uint64_t length = i < lengths.size() ? lengths[i] : s->Length();
        const uint64_t virtualSize = length + s->UninitialisedTail;
        if (filePos > UINT32_MAX || address > UINT32_MAX || virtualSize > UINT32_MAX)
            throw EPEException(QStringLiteral("The image is too large"));
        s->SetField(20, uint32_t(filePos));
        s->SetField(12, uint32_t(address));
        s->SetField(8, uint32_t(virtualSize));
        s->SetField(16, RoundUp(length, fa));
        const uint64_t v = RoundUp(virtualSize, fa);
        const uint32_t c = s->Characteristics();
        // The flags are tried in the order code, initialised, uninitialised, and a section is
        // counted once at most: one with both code and initialised data adds to code alone.
        if (c & 0x20000000u) {
            code += v;
            baseOfCode = std::min(baseOfCode, uint32_t(address));
        } else if (c & 0x40u) {
            initialised += v;
        } else if (c & 0x80u) {
            uninitialised += v;
        }
        // File and memory advance by different steps: 0x250 bytes with alignments 0x200 and 0x1000
        // take 0x400 in the file and 0x1000 in memory.
        filePos += s->RawSize();
        address += RoundUp(virtualSize, sa);
        imageSize += RoundUp(virtualSize, sa);
    }
    Put32(optional_, 4, uint32_t(code));
    Put32(optional_, 8, uint32_t(initialised));
    Put32(optional_, 12, uint32_t(uninitialised));
    uint32_t baseOfData;
    if (count > 1) {
        baseOfData = baseOfCode + RoundUp(uint64_t(optSize) + 24 + code, sa);
    } else {
        baseOfCode = baseOfData = sa;
    }
    Put32(optional_, 20, baseOfCode);
    Put32(optional_, 24, baseOfData);
    Put32(optional_, 56, uint32_t(imageSize));
}

namespace {
// n zero bytes, without a block of their own when they are few (paddings).
QByteArray Zeros(uint64_t n) {
    // Static because fromRawData keeps a pointer to the array instead of copying it.
    static const char zeros[4096] = {};
    return n <= sizeof zeros ? QByteArray::fromRawData(zeros, qsizetype(n)) : QByteArray(qsizetype(n), '\0');
}
} // namespace

QByteArray TPEModule::Head() const {
    QByteArray head;
    head += dosHeader_;
    head += stub_;
    head += QByteArray("PE\0\0", 4);
    head += coff_;
    head += optional_;
    for (const auto& s : sections_) head += s->Header;
    head += headerGap_;
    return head;
}

int TPEModule::ChecksumAt() const { return int(dosHeader_.size() + stub_.size() + 4 + coff_.size()) + kChecksumField; }

// ---- TImageWriter -------------------------------------------------------------------------

void TImageWriter::Add(int64_t place, const char* data, int64_t count) {
    // The sum depends on a byte's place only through its parity, so the image may be added in
    // pieces of any length and in any order. Bytes 01 02 03 at an odd place add 0x0100 and the
    // word 0x0302, together 0x0402. Carries gather in the 64-bit sum_ until Checksum folds them.
    const auto* p = reinterpret_cast<const uint8_t*>(data);
    int64_t i = 0;
    // A byte at an odd place is the high half of its word.
    if (count > 0 && (place & 1)) sum_ += uint64_t(p[i++]) << 8;
    uint64_t words = 0;
    for (; i + 1 < count; i += 2) words += GetU16LE(p + i);
    sum_ += words;
    if (i < count) sum_ += p[i];
}

void TImageWriter::Write(const char* data, int64_t count) {
    if (count <= 0) return;
    Add(pos_, data, count);
    stream_.WriteBuffer(data, count);
    pos_ += count;
}

// Leaves sum_ alone, as zero bytes add nothing to it.
void TImageWriter::Zeros(uint64_t count) {
    static const char zeros[4096] = {};
    while (count > 0) {
        const uint64_t n = std::min<uint64_t>(count, sizeof zeros);
        stream_.WriteBuffer(zeros, int64_t(n));
        pos_ += int64_t(n);
        count -= n;
    }
}

void TImageWriter::Hole(uint64_t count) {
    if (auto* file = dynamic_cast<TSaveFileStream*>(&stream_)) {
        file->Skip(int64_t(count));
        pos_ += int64_t(count);
        return;
    }
    Zeros(count);
}

// Copies the range piece by piece and passes holes on to Hole without reading them. lseek moves
// the descriptor's own position, but each read names its offset, so the copy does not depend on
// it.
void TImageWriter::CopyFile(int fd, int64_t offset, int64_t count) {
    // A bounded buffer: what is copied may be gigabytes.
    constexpr int64_t kPiece = int64_t(1) << 20;
    QByteArray piece;
    const int64_t end = offset + count;
    for (int64_t at = offset; at < end;) {
        // The data from at, and the hole that follows them; a file system without holes, or a
        // file shorter than asked, has its data read to the end asked.
        off_t data = ::lseek(fd, off_t(at), SEEK_DATA);
        // ENXIO means that no data follow, so the rest up to end becomes a hole. After another
        // error the place counts as data and is read.
        if (data < 0) data = errno == ENXIO ? off_t(end) : off_t(at);
        if (data > at) {
            const int64_t hole = std::min<int64_t>(int64_t(data), end) - at;
            Hole(uint64_t(hole));
            at += hole;
            continue;
        }
        off_t holeAt = ::lseek(fd, off_t(at), SEEK_HOLE);
        // A failed search gives -1, which also lands here: everything up to end is then read as
        // data.
        if (holeAt <= at) holeAt = off_t(end);
        const int64_t dataEnd = std::min<int64_t>(int64_t(holeAt), end);
        while (at < dataEnd) {
            const int64_t n = std::min(kPiece, dataEnd - at);
            if (piece.size() < n) piece.resize(qsizetype(n));
            const int64_t got = TFileMappingStream::ReadFileAt(fd, piece.data(), n, at);
            // Writing less than count would move all that follows away from the positions in the
            // headers.
            if (got < n) throw EReadError(QStringLiteral("The module file was cut short while it was copied"));
            Write(piece.constData(), n);
            at += n;
        }
    }
}

// Writes over an earlier place and goes back to pos_, so writing can continue at the end. Nothing
// is taken off the sum for the bytes replaced, so they must have been zeros.
void TImageWriter::At(int64_t place, const QByteArray& bytes) {
    Add(place, bytes.constData(), bytes.size());
    stream_.SetPosition(place);
    stream_.WriteBuffer(bytes.constData(), bytes.size());
    stream_.SetPosition(pos_);
}

// Folding once at the end gives the same value as folding after each word. pos_ serves as the
// image's length, so the result is right only when the whole image has been written and the
// checksum field is still zero.
uint32_t TImageWriter::Checksum() const {
    // The carried-over sum of the words, as ImageChecksum folds it word by word.
    uint64_t sum = sum_;
    while (sum > 0xFFFF) sum = (sum & 0xFFFF) + (sum >> 16);
    return uint32_t(sum + uint64_t(pos_));
}

// The fields are settled first, then the image is listed as parts with zero padding between them,
// and the checksum over all the parts is put into the first one last.
TByteParts TPEModule::LayoutImage() {
    PlaceSections();
    // The headers are made here; the sections' data are shared, not copied: they may be megabytes.
    const QByteArray head = Head();
    const int checksumAt = ChecksumAt();
    uint64_t size = uint64_t(head.size());
    TByteParts out{head};
    const auto add = [&](const QByteArray& part) {
        if (part.isEmpty()) return;
        out.push_back(part);
        size += uint64_t(part.size());
    };
    for (const auto& s : sections_) {
        if (size < s->RawPointer()) add(Zeros(s->RawPointer() - size));
        if (s->Parts.empty()) add(s->Data.Bytes());
        for (const QByteArray& part : s->Parts) add(part);
        const uint64_t end = uint64_t(s->RawPointer()) + s->RawSize();
        if (size < end) add(Zeros(end - size));
    }
    add(trailing_);
    const uint32_t checksum = ImageChecksum(out, size_t(checksumAt));
    Put32(out.front(), checksumAt, checksum);
    return out;
}

// Replaces the resource section of an image with several sections and keeps the other sections
// where they are. The new length is known only after WriteResources has written it, so the checks
// for room come after bytes have gone out: an exception there or a false result leaves an
// unfinished stream.
bool TPEResourceModule::WriteInPlace(TImageWriter& out, int index, const TItemData& data) {
    const auto* src = reinterpret_cast<const uint8_t*>(source_.constData());
    // Positions come from the source bytes, not from the Header copies, which may have been
    // changed.
    const TPEHeaders h = ReadPEHeaders(src, size_t(source_.size()));
    // Directory 4 is the certificate table; an address or a size there counts as a signature.
    if (h.Directory(4).first != 0 || h.Directory(4).second != 0)
        throw EPEException(QStringLiteral("The module is signed: saving changed resources would break its signature"));
    const TPESectionHeader& sec = h.sections.at(size_t(index));
    const uint32_t fa = h.fileAlignment, sa = h.sectionAlignment;
    CheckAlignments(sa, fa);
    const size_t tableEnd = h.sectionTable + h.sections.size() * TPESectionHeader::Size;
    if (sec.rawPointer < tableEnd || uint64_t(sec.rawPointer) + sec.rawSize > SourceSize())
        throw EPEException(QStringLiteral("The resource section has no place in the file"));
    // The module's bytes before the section, the fields the new section changes left zero until
    // it is written (a damaged module's fields may overlap: their places are joined); the section
    // then follows in its place.
    const int header = int(h.sectionTable) + index * TPESectionHeader::Size;
    const int checksumAt = int(h.optOffset) + kChecksumField;
    const int directoryAt = int(h.DirectoryOffset(2)) + 4, imageSizeAt = int(h.optOffset) + 56;
    std::vector<int> fields{header + 8, header + 16, directoryAt, imageSizeAt, checksumAt};
    std::sort(fields.begin(), fields.end());
    std::vector<std::pair<int, int>> holes; // [from, to)
    for (const int field : fields) {
        // Touching or overlapping fields become one range: fields at 100 and 102 give [100, 106).
        if (!holes.empty() && field <= holes.back().second) holes.back().second = std::max(holes.back().second, field + 4);
        else holes.push_back({field, field + 4});
    }
    // The headers come from the bytes decoded; the sections before the resource section as they
    // stand in the file.
    int64_t from = 0;
    for (const auto& [start, end] : holes) {
        out.Write(source_.constData() + from, start - from);
        out.Zeros(uint64_t(end - start));
        from = end;
    }
    const int64_t headEnd = std::min<int64_t>(int64_t(tableEnd), sec.rawPointer);
    if (from < headEnd) {
        out.Write(source_.constData() + from, headEnd - from);
        from = headEnd;
    }
    CopySource(out, uint64_t(from), uint64_t(sec.rawPointer) - uint64_t(from));
    const std::optional<uint64_t> written = WriteResources(out, sec.virtualAddress, data);
    if (!written) return false;
    const uint64_t length = *written;
    const uint64_t newRaw = RoundUp(length, fa);
    const uint64_t oldEnd = uint64_t(sec.rawPointer) + sec.rawSize;
    // True when something lies behind the section in the file: trailing bytes, a symbol table or,
    // from the loop below, another section's data.
    bool followedInFile = oldEnd < SourceSize() || (h.symbolPointer != 0 && h.symbolPointer >= sec.rawPointer);
    uint64_t nextAddress = UINT64_MAX;
    for (size_t i = 0; i < h.sections.size(); ++i) {
        if (int(i) == index) continue;
        const TPESectionHeader& o = h.sections[i];
        if (o.virtualAddress > sec.virtualAddress) nextAddress = std::min<uint64_t>(nextAddress, o.virtualAddress);
        if (o.rawSize > 0 && o.rawPointer >= sec.rawPointer) followedInFile = true;
    }
    const bool grows = newRaw > sec.rawSize;
    // Growth is allowed only to a section that is last both in the file and in memory. Raw size
    // 0x400 and a new length of 0x450 at alignment 0x200 need 0x600, which is growth. A section
    // that keeps its raw size still may not run into the next address.
    if ((grows && (followedInFile || nextAddress != UINT64_MAX)) ||
        uint64_t(sec.virtualAddress) + RoundUp(length, sa) > nextAddress)
        throw EPEException(QStringLiteral("The resources no longer fit in the module's resource section"));
    // A smaller result keeps the old raw size, filled up with zeros, so what follows in the file
    // stays at its offset.
    const uint64_t raw = grows ? newRaw : sec.rawSize;
    if (uint64_t(sec.rawPointer) + raw > UINT32_MAX) throw EPEException(QStringLiteral("The image is too large"));
    out.Zeros(raw - length);
    if (SourceSize() > sec.rawPointer + raw) CopySource(out, sec.rawPointer + raw, SourceSize() - sec.rawPointer - raw);
    // The image reaches to the highest rounded section end. The resource section counts with its
    // new length; a section without a virtual size counts with its raw size.
    uint64_t imageSize = RoundUp(h.sectionTable, sa);
    for (size_t i = 0; i < h.sections.size(); ++i) {
        const TPESectionHeader& o = h.sections[i];
        const uint64_t extent = int(i) == index ? length : (o.virtualSize ? o.virtualSize : o.rawSize);
        imageSize = std::max<uint64_t>(imageSize, RoundUp(uint64_t(o.virtualAddress) + extent, sa));
    }
    // The fields in their places, each over the ones before it, the checksum's left zero for the
    // sum and written last.
    for (const auto& [start, end] : holes) {
        QByteArray bytes(end - start, '\0');
        for (const auto& [at, value] : {std::pair{header + 8, uint32_t(length)}, std::pair{header + 16, uint32_t(raw)},
                                        std::pair{directoryAt, uint32_t(length)}, std::pair{imageSizeAt, uint32_t(imageSize)}})
            if (at >= start && at < end) Put32(bytes, at - start, value);
        for (int k = std::max(start, checksumAt); k < std::min(end, checksumAt + 4); ++k) bytes[k - start] = '\0';
        out.At(start, bytes);
    }
    QByteArray checksum(4, '\0');
    Put32(checksum, 0, out.Checksum());
    out.At(checksumAt, checksum);
    return true;
}

// ---- TPEResourceModule --------------------------------------------------------------------

TPEResourceModule::~TPEResourceModule() = default;

void TPEResourceModule::DeleteResource(int index) {
    TResourceDetails* item = GetResourceDetails(index);
    TResourceModule::DeleteResource(index);
    // BeforeDelete may have deleted other items: look the item up again.
    const int now = IndexOfResource(item);
    if (now >= 0) items_.erase(items_.begin() + now);
}

void TPEResourceModule::InsertResource(int index, std::unique_ptr<TResourceDetails> details) {
    details->SetOwner(this);
    // An index out of range is pulled in: a negative one inserts at the front, one past the end
    // appends.
    items_.insert(items_.begin() + std::clamp(index, 0, int(items_.size())), std::move(details));
}

int TPEResourceModule::AddResource(std::unique_ptr<TResourceDetails> details) {
    details->SetOwner(this);
    items_.push_back(std::move(details));
    return int(items_.size()) - 1;
}

int TPEResourceModule::IndexOfResource(const TResourceDetails* details) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == details) return int(i);
    return -1;
}

bool TPEResourceModule::MoveResource(int from, int to) {
    if (from < 0 || from >= int(items_.size()) || to < 0 || to >= int(items_.size())) return false;
    auto item = std::move(items_[size_t(from)]);
    items_.erase(items_.begin() + from);
    // to is the item's final index, counted after the removal: moving 0 to 2 in A B C gives B C A.
    items_.insert(items_.begin() + to, std::move(item));
    return true;
}

void TPEResourceModule::SortResources() {
    std::sort(items_.begin(), items_.end(),
              [](const auto& a, const auto& b) { return CompareResourceDetails(*a, *b) < 0; });
}

TImageSection* TPEResourceModule::GetResourceSection() const {
    const int index = FindDirectorySection(2);
    return index < 0 ? nullptr : sections_[size_t(index)].get();
}

void TPEResourceModule::Decode(const uint8_t* data, size_t size) {
    RegisterResourceGraphics();
    TPEModule::Decode(data, size);
    TImageSection* section = GetResourceSection();
    if (!section) return;
    const QByteArray& block = section->Data.Bytes();
    const auto* base = reinterpret_cast<const uint8_t*>(block.constData());
    const TPEResourceTree tree = ReadPEResourceTree(base, size_t(block.size()));
    rootTimeStamp_ = tree.rootTimeStamp;
    rootMajor_ = tree.rootMajor;
    rootMinor_ = tree.rootMinor;
    const uint32_t address = section->VirtualAddress();
    for (const TPEResourceLeaf& leaf : tree.leaves) {
        // A text language refuses the whole image here, since a language is written back as a
        // number.
        if (leaf.languageIsText)
            throw EPEException(QStringLiteral("Unsupported non-integer language ID in resource"));
        if (!leaf.hasEntry) continue;
        const uint8_t* at = nullptr;
        uint64_t length = 0;
        if (leaf.dataRva >= address && leaf.dataRva - address < uint64_t(block.size())) {
            const uint64_t offset = leaf.dataRva - address;
            at = base + offset;
            length = std::min<uint64_t>(leaf.size, uint64_t(block.size()) - offset);
        } else {
            // Data held by another section: cut to what that section holds as well.
            for (const auto& s : sections_) {
                const uint32_t va = s->VirtualAddress();
                if (va <= leaf.dataRva && uint64_t(va) + s->RawSize() > leaf.dataRva) {
                    const uint64_t offset = leaf.dataRva - va;
                    // The address falls within the section's raw size but past the bytes kept; at
                    // stays null and the leaf is passed over.
                    if (offset >= uint64_t(s->Data.Size())) break;
                    at = reinterpret_cast<const uint8_t*>(std::as_const(s->Data).Memory()) + offset;
                    length = std::min<uint64_t>(leaf.size, uint64_t(s->Data.Size()) - offset);
                    break;
                }
            }
            if (!at) continue;
        }
        auto item = TResourceDetails::CreateResourceDetails(this, int32_t(leaf.language), leaf.name, leaf.type,
                                                            int64_t(length), at);
        item->NameIsText = leaf.nameIsText;
        item->CodePage = leaf.codePage;
        item->Characteristics = int32_t(leaf.characteristics);
        item->DataVersion = int32_t((uint32_t(leaf.majorVersion) << 16) | leaf.minorVersion);
        items_.push_back(std::move(item));
    }
}

namespace {

// A key of the encoded tree is an identifier when it is a canonical decimal number that fits.
bool CanonicalId(const QString& key, uint32_t& value) {
    // "5" passes, but "007" does not print back the same and "70000" is above 65535; such keys are
    // written as names and so keep their text.
    if (key.isEmpty() || key.size() > 5) return false;
    for (QChar c : key)
        if (c < u'0' || c > u'9') return false;
    bool ok = false;
    const uint v = key.toUInt(&ok);
    if (!ok || v > 65535 || QString::number(v) != key) return false;
    value = v;
    return true;
}

// One directory table of the tree to be written. A node owns its children but only borrows the
// items. Find may move entries, so an Entry reference holds only until the next Find on the same
// node.
struct Node {
    struct Entry {
        QString key;
        bool isId = false;
        uint32_t id = 0;
        std::unique_ptr<Node> child;
        const TResourceDetails* item = nullptr; // leaves
        uint32_t codePage = 0;
    };
    std::vector<Entry> entries;
    // Key to place in entries, kept once a node has more than a few: a module of thousands of
    // images has thousands of names of a type, and each name a node of one language, for which
    // a table of its own would cost more than the entry.
    QHash<QString, size_t> places;
    static constexpr size_t kLooked = 8;

    Entry* Found(const QString& key) {
        if (entries.size() <= kLooked) {
            for (Entry& e : entries)
                if (e.key == key) return &e;
            return nullptr;
        }
        const auto at = places.constFind(key);
        return at == places.cend() ? nullptr : &entries[*at];
    }
    Entry& Find(const QString& key, bool isId, uint32_t id) {
        if (Entry* e = Found(key)) return *e;
        entries.push_back({key, isId, id, nullptr, nullptr, 0});
        // Up to 8 entries are searched one by one; the ninth fills places with all nine, and later
        // ones are added singly.
        if (entries.size() == kLooked + 1)
            for (size_t k = 0; k < entries.size(); ++k) places.insert(entries[k].key, k);
        else if (entries.size() > kLooked + 1)
            places.insert(key, entries.size() - 1);
        return entries.back();
    }
    bool Holds(const QString& key) { return Found(key) != nullptr; }
    // Named entries first, then identifiers, each group in tree order.
    std::vector<Entry*> Ordered() {
        std::vector<Entry*> out;
        for (Entry& e : entries)
            if (!e.isId) out.push_back(&e);
        for (Entry& e : entries)
            if (e.isId) out.push_back(&e);
        return out;
    }
    int NamedCount() const {
        return int(std::count_if(entries.begin(), entries.end(), [](const Entry& e) { return !e.isId; }));
    }
};

// Measures the head ahead of writing, because offsets to data entries and names depend on the size
// of all tables. One item with numeric keys gives three tables of one entry, 3 * 24 = 72 bytes,
// plus a 16-byte data entry, so its data start at 88 rounded up to 96. A name such as "ICON" adds
// 2 + 8. The amounts have to match what WriteTable produces.
struct Sizes {
    uint32_t tables = 0, leaves = 0, names = 0;
    void Add(const Node& node) {
        tables += 16 + 8 * uint32_t(node.entries.size());
        for (const Node::Entry& e : node.entries) {
            if (!e.isId) names += 2 + 2 * uint32_t(e.key.size());
            if (e.child) Add(*e.child);
            else ++leaves;
        }
    }
};

// Lays out one resource section and is good for a single Write, as its offsets and counters only
// move forward.
class Writer {
public:
    // The section is the head (tables, entries, names) and then the items' data, each padded.
    // The head is written as zeros and filled in once every item's data has its place: the data
    // go to the stream as they come, never gathered.
    Writer(const Sizes& sizes, uint32_t address, uint32_t stamp, uint16_t major, uint16_t minor,
           const TPEResourceModule::TItemData& data)
        : tablesSize_(sizes.tables), leavesSize_(16 * sizes.leaves), address_(address), stamp_(stamp), major_(major),
          minor_(minor), dataStart_(RoundUp(uint64_t(sizes.tables) + 16 * sizes.leaves + sizes.names, 16)), data_(data) {
        tables_.resize(sizes.tables, '\0');
        entries_.resize(qsizetype(16) * sizes.leaves, '\0');
    }

    // Fills the table at offset at, whose room is already reserved, and goes down into the
    // children. A false result passes up through all levels as soon as data_ refuses an item.
    bool WriteTable(TImageWriter& out, Node& node, uint32_t at) {
        Put32(tables_, int(at) + 4, stamp_);
        Put16(tables_, int(at) + 8, major_);
        Put16(tables_, int(at) + 10, minor_);
        const int named = node.NamedCount();
        Put16(tables_, int(at) + 12, uint16_t(named));
        Put16(tables_, int(at) + 14, uint16_t(int(node.entries.size()) - named));
        uint32_t pos = at + 16;
        for (Node::Entry* e : node.Ordered()) {
            uint32_t first = e->id;
            if (!e->isId) {
                first = 0x80000000u | (tablesSize_ + leavesSize_ + uint32_t(names_.size()));
                QByteArray name(2 + 2 * e->key.size(), '\0');
                Put16(name, 0, uint16_t(e->key.size()));
                for (qsizetype k = 0; k < e->key.size(); ++k) Put16(name, int(2 + 2 * k), e->key[k].unicode());
                names_ += name;
            }
            Put32(tables_, int(pos), first);
            if (e->child) {
                // The child's room is taken before descending, so tables made further down land
                // behind it. With one entry each, the three tables lie at 0, 24 and 48.
                const uint32_t childAt = nextTable_;
                nextTable_ += 16 + 8 * uint32_t(e->child->entries.size());
                Put32(tables_, int(pos) + 4, 0x80000000u | childAt);
                if (!WriteTable(out, *e->child, childAt)) return false;
            } else {
                const int entry = 16 * leafCount_++;
                // Without the high bit this points to a data entry, and the first of those stands
                // right after the tables.
                Put32(tables_, int(pos) + 4, tablesSize_ + uint32_t(entry));
                QByteArray made;
                if (data_ && !data_(*e->item, made)) return false;
                const QByteArray& bytes = data_ ? made : e->item->Data().Bytes();
                // Data are padded to 4 bytes, but the entry states the true size: 5 bytes take up
                // 8 and are listed as 5.
                const uint32_t padded = RoundUp(uint64_t(bytes.size()), 4);
                if (uint64_t(dataStart_) + dataSize_ + padded > UINT32_MAX)
                    throw EPEException(QStringLiteral("The image is too large"));
                // Data entries hold image addresses, while the other offsets in the tree count
                // from the section's start.
                Put32(entries_, entry, address_ + dataStart_ + dataSize_);
                Put32(entries_, entry + 4, uint32_t(bytes.size()));
                Put32(entries_, entry + 8, e->codePage);
                out.Write(bytes);
                out.Zeros(padded - uint32_t(bytes.size()));
                dataSize_ += padded;
            }
            pos += 8;
        }
        return true;
    }

    // The section's length, or nothing when the data stopped it.
    std::optional<uint64_t> Write(TImageWriter& out, Node& root) {
        const int64_t start = out.Pos();
        out.Zeros(dataStart_);
        nextTable_ = 16 + 8 * uint32_t(root.entries.size());
        if (!WriteTable(out, root, 0)) return std::nullopt;
        // The zeros written first are what allows At here; the padding after the names stays zero.
        out.At(start, tables_ + entries_ + names_);
        return uint64_t(dataStart_) + dataSize_;
    }

private:
    uint32_t tablesSize_, leavesSize_, address_, stamp_;
    uint16_t major_, minor_;
    uint32_t dataStart_;
    const TPEResourceModule::TItemData& data_;
    uint32_t dataSize_ = 0;
    uint32_t nextTable_ = 0;
    int leafCount_ = 0;
    QByteArray tables_, entries_, names_;
};

} // namespace

// Groups the items by type, name and language, measures that tree and writes it. Entries keep the
// order of items_, apart from names going before identifiers, so any sorting has to be done
// beforehand with SortResources.
std::optional<uint64_t> TPEResourceModule::WriteResources(TImageWriter& out, uint32_t sectionAddress,
                                                          const TItemData& data) const {
    Node root;
    for (const auto& item : items_) {
        uint32_t id = 0;
        const bool typeId = CanonicalId(item->ResourceType(), id);
        Node::Entry& type = root.Find(item->ResourceType(), typeId, id);
        if (!type.child) type.child = std::make_unique<Node>();
        const bool nameId = !item->NameIsText && CanonicalId(item->ResourceName(), id);
        Node::Entry& name = type.child->Find(item->ResourceName(), nameId, nameId ? id : 0);
        if (!name.child) name.child = std::make_unique<Node>();
        // The high bit would turn the language into a name offset.
        const uint32_t language = uint32_t(item->ResourceLanguage) & 0x7FFFFFFFu;
        const QString key = QString::number(language);
        const bool fresh = !name.child->Holds(key);
        Node::Entry& leaf = name.child->Find(key, true, language);
        if (fresh) leaf.codePage = item->CodePage;
        // Of several items with the same three keys the last one's data are written, in the place
        // and with the code page of the first.
        leaf.item = item.get();
    }
    Sizes sizes;
    sizes.Add(root);
    Writer writer(sizes, sectionAddress, rootTimeStamp_, rootMajor_, rootMinor_, data);
    return writer.Write(out, root);
}

TByteParts TPEResourceModule::EncodeResourceParts(uint32_t sectionAddress) const {
    TMemoryStream stream;
    TImageWriter out(stream);
    WriteResources(out, sectionAddress, {});
    return {stream.TakeBytes()};
}

TByteParts TPEResourceModule::EncodeParts() {
    TMemoryStream stream;
    WriteTo(stream);
    return {stream.TakeBytes()};
}

// An image with one section is laid out anew, one with more keeps its layout. False means that
// data stopped the work, and the stream then holds an unfinished image.
bool TPEResourceModule::WriteTo(TStream& stream, const TItemData& data) {
    if (!GetResourceSection()) throw EPEException(QStringLiteral("The module has no resource section"));
    stream.SetPosition(0);
    TImageWriter out(stream);
    if (sections_.size() != 1) return WriteInPlace(out, FindDirectorySection(2), data);
    return WriteFreshLayout(out, data);
}

bool TPEResourceModule::WriteFreshLayout(TImageWriter& out, const TItemData& data) {
    // A resource-only image gets a fresh layout, which puts its one section at the section
    // alignment: the resources are written for that address, after the headers' room.
    const uint32_t address = U32(optional_, 32);
    TImageSection* section = sections_.front().get();
    section->Parts.clear();
    section->Data = TMemoryStream();
    // A leftover tail would be added to the new virtual size.
    section->UninitialisedTail = 0;
    // With a single section its start does not depend on its length, so a length of 0 is enough to
    // find the room for the headers.
    PlaceSections({0});
    out.Zeros(section->RawPointer());
    const std::optional<uint64_t> length = WriteResources(out, address, data);
    if (!length) return false;
    PlaceSections({*length});
    SetDataDirectory(2, address, section->RawSize());
    out.Zeros(uint64_t(section->RawPointer()) + section->RawSize() - uint64_t(out.Pos()));
    if (sourceFd_ >= 0 && trailingFrom_ > 0 && trailingFrom_ < SourceSize())
        CopySource(out, trailingFrom_, SourceSize() - trailingFrom_);
    else
        out.Write(trailing_);
    // Made only now, as the second PlaceSections has changed the sizes, and put over the zeros
    // left for it.
    out.At(0, Head());
    QByteArray checksum(4, '\0');
    Put32(checksum, 0, out.Checksum());
    out.At(ChecksumAt(), checksum);
    return true;
}

void TPEResourceModule::SaveToFile(const QString& path) {
    TSaveFileStream file(path);
    WriteTo(file);
    // Reached only when WriteTo did not raise, so a failed save is not committed.
    file.Commit();
}

// Builds PE32 headers and one section that holds an empty resource directory, so WriteTo takes the
// fresh layout. Several values are provisional: PlaceSections sets the PE offset, sizes and
// positions again on saving.
void TPEResourceModule::InitEmptyImage(const QString& sectionName) {
    items_.clear();
    sections_.clear();
    headerGap_.clear();
    trailing_.clear();
    trailingFrom_ = 0;
    sourceFd_ = -1;
    source_.clear();
    dosHeader_ = QByteArray(64, '\0');
    const uint16_t dos[] = {0x5A4D, 0x90, 3, 0, 4, 0, 0xFFFF, 0, 0xB8, 0, 0x40};
    for (int i = 0; i < 11; ++i) Put16(dosHeader_, 2 * i, dos[i]);
    Put32(dosHeader_, 60, 0xB8);
    stub_ = QByteArray::fromHex("eb2f9000") + QByteArray("This program cannot be run in DOS mode ") +
            QByteArray::fromHex("00b8014ccd21be0400b4092e8a0484c074ef33dbb30f33c941cd104633dbb403cd1042b402cd10ebe0badf00d1");
    // A given Seed makes the 48 bytes repeatable; otherwise they follow the clock.
    std::mt19937 random(Seed ? *Seed : uint32_t(QDateTime::currentMSecsSinceEpoch()));
    for (int i = 0; i < 48; ++i) stub_ += char(random() & 0xFF);
    // Brings the stub to 4 + 39 + 45 + 48 + 24 = 160 bytes, with which the headers end at 512.
    stub_ += QByteArray(24, '\0');
    coff_ = QByteArray(20, '\0');
    Put16(coff_, 0, 0x14C);
    Put16(coff_, 2, 1);
    Put16(coff_, 16, 224);
    Put16(coff_, 18, 0x10F);
    optional_ = QByteArray(224, '\0');
    Put16(optional_, 0, 0x10B);
    optional_[2] = 1; // linker version 1.0
    Put32(optional_, 20, 0x200);
    Put32(optional_, 24, 0x200);
    Put32(optional_, 28, 0x0EA00000);
    Put32(optional_, 32, 0x200);
    Put32(optional_, 36, 0x200);
    Put16(optional_, 40, 4);
    Put16(optional_, 48, 4);
    Put32(optional_, 56, 0x2000);
    Put32(optional_, 60, 0x200);
    Put16(optional_, 68, 2);
    Put16(optional_, 70, 0x540);
    Put32(optional_, 72, 0x40000);
    Put32(optional_, 76, 0x1000);
    Put32(optional_, 80, 0x100000);
    Put32(optional_, 84, 0x1000);
    Put32(optional_, 92, 16);
    // Directory 2 points at 0x200, the same address the section gets below, as
    // FindDirectorySection needs it.
    Put32(optional_, kDataDirectories + 16, 0x200);
    Put32(optional_, kDataDirectories + 20, 16);
    auto section = std::make_unique<TImageSection>(this);
    const QByteArray name = sectionName.left(8).toLatin1();
    section->Header.replace(0, name.size(), name);
    section->SetField(12, 0x200);
    section->SetField(16, 16);
    section->SetField(20, 0x200);
    section->SetField(36, 0x40000040);
    // Sixteen zero bytes are a root directory with no entries.
    section->Data.WriteBytes(QByteArray(16, '\0'));
    sections_.push_back(std::move(section));
    rootTimeStamp_ = 0;
    rootMajor_ = rootMinor_ = 0;
}

} // namespace glint
