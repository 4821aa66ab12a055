#pragma once
// The one reader of 16-bit (NE) module resource tables: the alignment shift, the type records
// with their 12-byte resource entries, and the length-prefixed names after them (Windows-1252).
// Every count, offset and shifted length is checked against the file.
#include "platform/exception.h"
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace glint {

GLINT_DECLARE_EXCEPTION(ENEError, Exception);

struct TNEResource {
    uint16_t offset = 0;  // in units of 2^shift bytes
    uint16_t length = 0;
    uint16_t flags = 0;
    uint16_t id = 0;
};

struct TNETypeRecord {
    uint16_t type = 0;    // the high bit set: a number (low byte 3 icons, 14 icon groups)
    std::vector<TNEResource> entries;
};

struct TNEResourceTable {
    size_t neOffset = 0;
    uint16_t shift = 0;
    std::vector<TNETypeRecord> types;
    // The names after the type list; complete is false when the list was cut short.
    QStringList names;
    bool namesComplete = false;

    // The records of a numbered type (low byte), or nullptr.
    const TNETypeRecord* Type(uint8_t number) const;
    // The records of exactly this type identifier, or nullptr.
    const TNETypeRecord* TypeExact(uint16_t type) const;
    // Whether the resource's block lies inside a file of the size; start and count in bytes.
    bool Block(const TNEResource& r, size_t fileSize, uint64_t& start, uint64_t& count) const;
};

// The table of the module's bytes; raises ENEError with "Not a valid ICL File", "Invalid Windows
// 16 Offset", "Invalid Windows 16 Header", "No Resources in file" or "Names Table not found". A type
// record running past the end ends the list (without names); the records before it are kept.
TNEResourceTable ReadNEResourceTable(const uint8_t* data, size_t size);

} // namespace glint
