#pragma once
// The one checked reader of Windows PE images (PE32 and PE32+): headers, section table, address
// translation and the resource directory tree. Every offset, count and size is checked against
// the bytes held before use; a directory below the language level or reached twice ends its
// branch, and the whole walk visits a bounded number of entries.
#include "platform/exception.h"
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace glint {

GLINT_DECLARE_EXCEPTION(EPEException, Exception);

struct TPESectionHeader {
    static constexpr int Size = 40;
    QByteArray name;  // the 8 bytes, zero padding included
    uint32_t virtualSize = 0;
    uint32_t virtualAddress = 0;
    uint32_t rawSize = 0;
    uint32_t rawPointer = 0;
    uint32_t characteristics = 0;
    // The raw data that the file really holds: rawPointer + rawSize cut at the end of the file.
    uint32_t rawHeld = 0;
};

struct TPEHeaders {
    size_t peOffset = 0;       // of the "PE\0\0" signature
    size_t coffOffset = 0;     // peOffset + 4
    size_t optOffset = 0;      // coffOffset + 20
    uint16_t optSize = 0;
    uint16_t magic = 0;        // 0x10B, 0x107 or 0x20B
    bool is64 = false;
    uint32_t symbolPointer = 0;
    uint32_t symbolCount = 0;
    uint32_t sectionAlignment = 0;
    uint32_t fileAlignment = 0;
    uint32_t imageSize = 0;
    size_t sectionTable = 0;   // file offset of the section table
    std::vector<TPESectionHeader> sections;
    // Data directories that the optional header really holds.
    std::vector<std::pair<uint32_t, uint32_t>> directories;

    // File offset of the optional header's data directory at index (valid only when present).
    size_t DirectoryOffset(int index) const { return optOffset + (is64 ? 112 : 96) + size_t(index) * 8; }
    std::pair<uint32_t, uint32_t> Directory(int index) const {
        return index >= 0 && size_t(index) < directories.size() ? directories[size_t(index)]
                                                                 : std::pair<uint32_t, uint32_t>{0, 0};
    }
    // The section whose address range holds rva, or -1.
    int SectionOfRva(uint32_t rva) const;
};

// The headers of the image; raises EPEException "Invalid DOS signature", "Invalid COFF signature"
// or "Invalid Windows Image" (an unknown optional-header magic or headers cut short).
TPEHeaders ReadPEHeaders(const uint8_t* data, size_t size);

// One leaf of a resource tree, in depth-first order.
struct TPEResourceLeaf {
    QString type;
    QString name;
    bool nameIsText = false;
    uint32_t language = 0;
    bool languageIsText = false;
    // The data entry, when it lies within the block walked.
    bool hasEntry = false;
    uint32_t entryOffset = 0;  // offset of the 16-byte data entry in the block
    uint32_t dataRva = 0;
    uint32_t size = 0;
    uint32_t codePage = 0;
    // Of the directory holding the leaf (the language level).
    uint32_t characteristics = 0;
    uint16_t majorVersion = 0;
    uint16_t minorVersion = 0;
};

struct TPEResourceTree {
    uint32_t rootTimeStamp = 0;
    uint16_t rootMajor = 0;
    uint16_t rootMinor = 0;
    bool hasRoot = false;
    std::vector<QString> rootTypes;
    std::vector<TPEResourceLeaf> leaves;
};

// The tree of the resource block (the resource section's data, offsets counted from its start).
// Entries only leaves at the language level (level 2); anything else ends its branch.
TPEResourceTree ReadPEResourceTree(const uint8_t* block, size_t size);

// What a walk of the tree that only counts finds: whether the block has a root directory, whether
// a root entry's key is the type, and how many leaves ReadPEResourceTree would give of the type.
struct TPEResourceTypeCount {
    bool hasRoot = false;
    bool hasType = false;
    int64_t leaves = 0;
};
TPEResourceTypeCount CountPEResourceLeaves(const uint8_t* block, size_t size, const QString& type);

// A whole image: the headers and the resource block as the sections hold it.
struct TPEResourceView {
    TPEHeaders headers;
    int resourceSection = -1;  // the section holding the resource directory's address
    uint32_t resourceRva = 0;  // the resource directory's address
    TPEResourceTree tree;
    // Where a leaf's data lies in the image, translated through the section holding its address
    // and cut to what the file holds; false when no section holds it.
    bool LeafSpan(const uint8_t* image, const TPEResourceLeaf& leaf, const uint8_t*& at, size_t& length) const;
};

// Headers and resource tree of an image; raises like ReadPEHeaders. An image without resources
// gives an empty tree.
TPEResourceView ReadPEResources(const uint8_t* data, size_t size);
// The count of the type over ReadPEResources's tree, without building the tree; raises like it.
TPEResourceTypeCount CountPEResources(const uint8_t* data, size_t size, const QString& type, bool& is64);

} // namespace glint
