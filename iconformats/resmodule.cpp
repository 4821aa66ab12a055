/*
 * Reads a 32-bit RES stream into a list of owned resource items and builds the same layout again
 * from them. Loading walks the entries in a buffer, checks each one's sizes and name fields, and
 * hands its data to the class factory. Saving goes the other way: each item becomes a header and
 * data, both padded to four bytes. The empty entry that can open such a stream is not kept as an
 * item but as a flag, which loading sets and encoding reads.
 */
#include "iconformats/resmodule.h"
#include "iconformats/resourcegraphics.h"
#include <algorithm>

namespace glint {

int TResourceList::AddResource(std::unique_ptr<TResourceDetails> details) {
    // The owner is set before the move, since details is null afterwards.
    details->SetOwner(this);
    items_.push_back(std::move(details));
    return int(items_.size()) - 1;
}

void TResourceList::InsertResource(int index, std::unique_ptr<TResourceDetails> details) {
    details->SetOwner(this);
    // An index out of range is clamped: -1 inserts at the front, one past the end appends.
    items_.insert(items_.begin() + std::clamp(index, 0, int(items_.size())), std::move(details));
}

int TResourceList::IndexOfResource(const TResourceDetails* details) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == details) return int(i);
    return -1;
}

void TResourceList::DeleteResource(int index) {
    if (index < 0 || index >= GetResourceCount()) return;
    TResourceDetails* item = GetResourceDetails(index);
    TResourceModule::DeleteResource(index);
    // BeforeDelete may have removed other items: look the item up again.
    const int now = IndexOfResource(item);
    // A result of -1 means the item itself has already gone. Until then its pointer is only
    // compared, not followed, so a freed item does no harm here.
    if (now >= 0) items_.erase(items_.begin() + now);
}

void TResourceList::SortResources() {
    // The sort is stable, so items that compare equal keep their order.
    std::stable_sort(items_.begin(), items_.end(),
                     [](const auto& a, const auto& b) { return CompareResourceDetails(*a, *b) < 0; });
}

namespace {

// 4 + 2 + 2 + 4 + 4 bytes.
constexpr size_t FixedFields = 16; // data version, memory flags, language, version, characteristics

// A type or name inside the header ending at end: FF FF + number, or UTF-16 up to a zero.
// False when it runs past end.
bool ReadNameField(const uint8_t* data, size_t& pos, size_t end, QString& out) {
    if (pos + 2 > end) return false;
    const uint16_t first = uint16_t(data[pos] | data[pos + 1] << 8);
    if (first == 0xFFFF) {
        if (pos + 4 > end) return false;
        // Numbers become decimal text, so FF FF 03 00 gives "3"; PutNameField turns it back into a
        // number.
        out = QString::number(data[pos + 2] | data[pos + 3] << 8);
        pos += 4;
        return true;
    }
    QString text;
    for (;;) {
        if (pos + 2 > end) return false;
        const char16_t c = char16_t(data[pos] | data[pos + 1] << 8);
        pos += 2;
        if (c == 0) break;
        text.append(QChar(c));
    }
    // The caller's text is set only once the terminating zero has been found.
    out = text;
    return true;
}

uint16_t U16At(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t U32At(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

void PutU16(QByteArray& b, uint16_t v) { b.append(char(v & 0xFF)).append(char(v >> 8)); }
void PutU32(QByteArray& b, uint32_t v) { PutU16(b, uint16_t(v)); PutU16(b, uint16_t(v >> 16)); }

// "7" is written as FF FF 07 00, while "007" becomes three UTF-16 units and a zero.
void PutNameField(QByteArray& b, const QString& text) {
    int number = -1;
    try {
        number = ResourceNameToInt(text);
    } catch (const EConvertError&) {
        // Beyond 32 bits: written as text.
    }
    // Only the plain decimal form becomes a number: "00" or "007" would come back as "0" or "7"
    // (and a "00" without data as the file's empty entry).
    if (number >= 0 && number <= 0xFFFF && text == QString::number(number)) {
        PutU16(b, 0xFFFF);
        PutU16(b, uint16_t(number));
        return;
    }
    for (QChar c : text) PutU16(b, c.unicode());
    PutU16(b, 0);
}

void PadTo4(QByteArray& b) {
    while (b.size() % 4) b.append('\0');
}

void PutEntry(QByteArray& out, const TResourceDetails& item, const QByteArray& data) {
    QByteArray header;
    PutNameField(header, item.ResourceType());
    PutNameField(header, item.ResourceName());
    // The two size words in front of the header take 8 bytes, so padding this part alone also
    // aligns the fields within the entry.
    PadTo4(header);
    PutU32(header, uint32_t(item.DataVersion));
    PutU16(header, item.MemoryFlags);
    PutU16(header, uint16_t(item.ResourceLanguage));
    PutU32(header, uint32_t(item.Version));
    PutU32(header, uint32_t(item.Characteristics));
    // The size counts the two size words too. Type and name "0" give 4 + 4 + 16 + 8 = 32.
    const qsizetype headerSize = header.size() + 8;
    if (headerSize > TResModule::MaxHeaderSize)
        throw EWriteError(QStringLiteral("Resource header of %1 bytes is longer than %2 bytes (type or name too long)")
                              .arg(headerSize)
                              .arg(TResModule::MaxHeaderSize));
    // The data size is stored without the padding added at the end; readers round it up
    // themselves.
    PutU32(out, uint32_t(data.size()));
    PutU32(out, uint32_t(headerSize));
    out.append(header).append(data);
    PadTo4(out);
}

} // namespace

void TResModule::LoadFromStream(TStream& stream) {
    // The graphic classes must be registered before CreateResourceDetails chooses a class for an
    // entry.
    RegisterResourceGraphics();
    const int64_t size = stream.Size();
    QByteArray buffer(qsizetype(size), Qt::Uninitialized);
    stream.ReadBuffer(buffer.data(), size);
    // Assumed until an empty entry turns up in the loop.
    OmitEmptyEntry = true;
    const auto* data = reinterpret_cast<const uint8_t*>(buffer.constData());
    const size_t total = size_t(size);
    size_t offset = 0;
    while (offset + 8 < total) {
        const uint32_t dataSize = U32At(data + offset);
        const uint32_t headerSize = U32At(data + offset + 4);
        // An entry that does not fit ends the reading; a header below its fields (two empty texts
        // at least) would also never move on.
        if (headerSize < 8 + 4 + FixedFields || uint64_t(offset) + headerSize + dataSize > total) break;
        const size_t headerEnd = offset + headerSize;
        size_t pos = offset + 8;
        QString type, name;
        // Both fields are bounded by the header's end, so a text without its zero cannot run on
        // into the data.
        if (!ReadNameField(data, pos, headerEnd, type) || !ReadNameField(data, pos, headerEnd, name)) break;
        // Aligned relative to the entry's start: a numeric type (4 bytes) and the name "AB" (6
        // bytes) end at 18, so the fields start at 20.
        pos = offset + ((pos - offset + 3) & ~size_t(3));
        if (pos + FixedFields > headerEnd) break;
        const int32_t dataVersion = int32_t(U32At(data + pos));
        const uint16_t memoryFlags = U16At(data + pos + 4);
        const uint16_t language = U16At(data + pos + 6);
        const int32_t version = int32_t(U32At(data + pos + 8));
        const int32_t characteristics = int32_t(U32At(data + pos + 12));
        if (dataSize == 0 && name == QLatin1String("0")) {
            OmitEmptyEntry = false;
        } else {
            std::unique_ptr<TResourceDetails> item = TResourceDetails::CreateResourceDetails(
                this, language, name, type, dataSize, data + headerEnd);
            // These four fields are not passed to the factory, so they are copied in afterwards.
            item->MemoryFlags = memoryFlags;
            item->DataVersion = dataVersion;
            item->Version = version;
            item->Characteristics = characteristics;
            AddResource(std::move(item));
        }
        // Rounded up to four: a header of 32 and data of 5 bytes move on by 40. The last entry may
        // lack its padding; the offset then passes the total and the loop ends.
        offset += (uint64_t(dataSize) + headerSize + 3) & ~uint64_t(3);
    }
}

QByteArray TResModule::Encode() const {
    QByteArray out;
    if (!OmitEmptyEntry) {
        // A plain item named "0" of type "0": 32 bytes, every field zero.
        const std::unique_ptr<TResourceDetails> empty =
            TResourceDetails::CreateNewFree(TResourceDetails::Class(), 0, QStringLiteral("0"));
        PutEntry(out, *empty, QByteArray());
    }
    for (const auto& item : items_) PutEntry(out, *item, item->Data().Bytes());
    return out;
}

// Encode finishes in memory before the first byte goes out, so an exception in it leaves the
// stream as it was.
void TResModule::SaveToStream(TStream& stream) { stream.WriteBytes(Encode()); }

} // namespace glint
