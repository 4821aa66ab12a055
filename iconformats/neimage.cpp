/*
 * Parses a 16-bit module's resource table in one forward pass over bytes the caller holds, then
 * answers lookups on the result. ReadNEResourceTable copies records and names out, so the returned
 * table does not refer to those bytes afterwards. Entries keep their offsets and lengths in
 * shifted units: Block turns them into a byte range and checks it, so a reader asks Block before
 * touching a resource.
 */
#include "iconformats/neimage.h"
#include "platform/codepage.h"
#include "platform/endian.h"

namespace glint {

// Only the low byte is compared, so 0x8003 and 0x8103 both answer to 3; the first in file order
// wins. The pointer goes into types and ends with any change to that vector.
const TNETypeRecord* TNEResourceTable::Type(uint8_t number) const {
    for (const TNETypeRecord& t : types)
        if ((t.type & 0x8000) && (t.type & 0xFF) == number) return &t;
    return nullptr;
}

const TNETypeRecord* TNEResourceTable::TypeExact(uint16_t type) const {
    for (const TNETypeRecord& t : types)
        if (t.type == type) return &t;
    return nullptr;
}

bool TNEResourceTable::Block(const TNEResource& r, size_t fileSize, uint64_t& start, uint64_t& count) const {
    // Shifts beyond 31 bits address nothing a file can hold.
    if (shift > 31) return false;
    start = uint64_t(r.offset) << shift;
    count = uint64_t(r.length) << shift;
    // start is compared first, which keeps the subtraction from wrapping below zero.
    return start <= fileSize && count <= fileSize - start;
}

TNEResourceTable ReadNEResourceTable(const uint8_t* data, size_t size) {
    auto fail = [](const char* message) { throw ENEError(QString::fromLatin1(message)); };
    auto has = [size](size_t off, size_t len) { return off <= size && len <= size - off; };
    if (!data || !has(0, 64) || GetU16LE(data) != 0x5A4D) fail("Not a valid ICL File");
    TNEResourceTable t;
    t.neOffset = GetU16LE(data + 60);
    if (t.neOffset < 60) fail("Invalid Windows 16 Offset");
    if (!has(t.neOffset, 40) || GetU16LE(data + t.neOffset) != 0x454E) fail("Invalid Windows 16 Header");
    const size_t resources = GetU16LE(data + t.neOffset + 36);
    const size_t names = GetU16LE(data + t.neOffset + 38);
    if (resources == 0) fail("No Resources in file");
    if (names == 0) fail("Names Table not found");
    // The header gives the table's place relative to itself, not to the file's start.
    size_t pos = t.neOffset + resources;
    if (!has(pos, 2)) fail("ResourceTable has an Error");
    t.shift = GetU16LE(data + pos);
    pos += 2;
    for (;;) {
        if (!has(pos, 2)) break;
        const uint16_t type = GetU16LE(data + pos);
        pos += 2;
        if (type == 0) {
            // Names follow the ending 0, up to a length of 0.
            while (has(pos, 1)) {
                const size_t length = data[pos++];
                if (length == 0) {
                    t.namesComplete = true;
                    break;
                }
                // A name cut by the file's end is dropped; the names before it stay and
                // namesComplete remains false.
                if (!has(pos, length)) break;
                t.names << FromFileText(QByteArray(reinterpret_cast<const char*>(data + pos), qsizetype(length)));
                pos += length;
            }
            return t;
        }
        // A record running past the end ends the list: what came before stays.
        if (!has(pos, 6)) break;
        TNETypeRecord record;
        record.type = type;
        const size_t count = GetU16LE(data + pos);
        // Steps over the two-byte count and four further bytes of the record's head that are not
        // read.
        pos += 6;
        if (!has(pos, count * 12)) break;
        record.entries.reserve(count);
        for (size_t i = 0; i < count; ++i, pos += 12)
            record.entries.push_back({GetU16LE(data + pos), GetU16LE(data + pos + 2), GetU16LE(data + pos + 4),
                                      GetU16LE(data + pos + 6)});
        t.types.push_back(std::move(record));
    }
    return t;
}

} // namespace glint
