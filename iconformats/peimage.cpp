/*
 * Turns the bytes of a PE image into header fields, a section table and the leaves of the resource
 * directory. ReadPEHeaders runs first, since ResourceBlock needs its data directory 2 and its
 * sections to turn an address into a place in the buffer. TreeWalker then descends from offset 0
 * of that block and either builds leaves or counts them. Results hold offsets and addresses
 * instead of pointers, so LeafSpan must be given the same buffer the headers were read from.
 * Broken headers raise EPEException, while damage inside the tree only drops the branch or entry
 * concerned.
 */
#include "iconformats/peimage.h"
#include "platform/endian.h"
#include <algorithm>
#include <bit>
#include <vector>

namespace glint {

namespace {

// The visited set alone would not bound the work well: tables at different offsets may overlap,
// and each may claim up to 131070 entries. This cap covers the whole walk.
constexpr int64_t kEntryBudget = 1 << 20; // resource directory entries visited, at most

struct Bytes {
    const uint8_t* p;
    size_t n;
    // Testing off first keeps n - off from wrapping: with n 100, off 96 and len 8 the test is 8 <=
    // 4, and fails. A null p fails for any range, even an empty one. U16 and U32 read unchecked,
    // so this test has to come before them.
    bool Has(size_t off, size_t len) const { return p && off <= n && len <= n - off; }
    uint16_t U16(size_t off) const { return GetU16LE(p + off); }
    uint32_t U32(size_t off) const { return GetU32LE(p + off); }
};

[[noreturn]] void Invalid() { throw EPEException(QStringLiteral("Invalid Windows Image")); }

// Offsets of the directories walked so far: open addressing in a table at most half full.
class OffsetSet {
public:
    // False when the offset was there already.
    bool Insert(size_t offset) {
        // Growing ahead of the probe leaves free slots, without which the loop below could run for
        // ever. Once 32 of 64 slots are taken the next call triggers it (66 > 64), and the very
        // first call makes the table itself.
        if (2 * (count_ + 1) > slots_.size()) Grow();
        for (size_t i = Slot(offset);; i = (i + 1) & (slots_.size() - 1)) {
            if (slots_[i] == offset) return false;
            if (slots_[i] == kEmpty) {
                slots_[i] = offset;
                ++count_;
                return true;
            }
        }
    }

private:
    // Offsets of 16-byte tables inside a block never reach this.
    static constexpr size_t kEmpty = SIZE_MAX;
    size_t Slot(size_t offset) const { return size_t((uint64_t(offset) * 0x9E3779B97F4A7C15ull) >> shift_); }
    void Grow() {
        // Made at the new size and then swapped, so old ends up with the former contents and
        // slots_ with empty slots at twice the number. Insert then counts the offsets again, hence
        // count_ starts from 0.
        std::vector<size_t> old(slots_.empty() ? 0 : slots_.size() * 2, kEmpty);
        old.swap(slots_);
        if (slots_.empty()) slots_.assign(64, kEmpty);
        shift_ = 64 - std::countr_zero(slots_.size());
        count_ = 0;
        for (size_t offset : old)
            if (offset != kEmpty) Insert(offset);
    }
    std::vector<size_t> slots_;
    size_t count_ = 0;
    int shift_ = 64;
};

} // namespace

// The first matching section wins. Its extent is the larger of its virtual and raw sizes: at
// 0x1000 with sizes 0x200 and 0x400, address 0x13FF belongs to it and 0x1400 does not. The sum is
// made in 64 bits because it may pass 4 GB.
int TPEHeaders::SectionOfRva(uint32_t rva) const {
    for (size_t i = 0; i < sections.size(); ++i) {
        const TPESectionHeader& s = sections[i];
        const uint64_t extent = std::max(s.virtualSize, s.rawSize);
        if (rva >= s.virtualAddress && uint64_t(rva) < uint64_t(s.virtualAddress) + extent) return int(i);
    }
    return -1;
}

TPEHeaders ReadPEHeaders(const uint8_t* data, size_t size) {
    const Bytes b{data, size};
    if (!b.Has(0, 64) || b.U16(0) != 0x5A4D) throw EPEException(QStringLiteral("Invalid DOS signature"));
    TPEHeaders h;
    h.peOffset = b.U32(60);
    if (!b.Has(h.peOffset, 4) || b.U32(h.peOffset) != 0x00004550)
        throw EPEException(QStringLiteral("Invalid COFF signature"));
    h.coffOffset = h.peOffset + 4;
    if (!b.Has(h.coffOffset, 20)) Invalid();
    const size_t sectionCount = b.U16(h.coffOffset + 2);
    h.symbolPointer = b.U32(h.coffOffset + 8);
    h.symbolCount = b.U32(h.coffOffset + 12);
    h.optSize = b.U16(h.coffOffset + 16);
    h.optOffset = h.coffOffset + 20;
    if (h.optSize < 2 || !b.Has(h.optOffset, h.optSize)) Invalid();
    h.magic = b.U16(h.optOffset);
    if (h.magic == 0x20B) h.is64 = true;
    else if (h.magic != 0x10B && h.magic != 0x107) Invalid();
    const size_t dirs = h.is64 ? 112 : 96;
    // These three fields end at byte 60 and lie at the same offsets in PE32 and PE32+. A shorter
    // header leaves them 0.
    if (h.optSize >= 60) {
        h.sectionAlignment = b.U32(h.optOffset + 32);
        h.fileAlignment = b.U32(h.optOffset + 36);
        h.imageSize = b.U32(h.optOffset + 56);
    }
    if (h.optSize >= dirs) {
        // Only the directories that fit in the optional header count.
        const size_t declared = b.U32(h.optOffset + dirs - 4);
        // A PE32 header of 224 bytes has room for (224 - 96) / 8 = 16 directories, whatever number
        // it declares.
        const size_t fits = (h.optSize - dirs) / 8;
        const size_t count = std::min(declared, fits);
        for (size_t i = 0; i < count; ++i)
            h.directories.emplace_back(b.U32(h.optOffset + dirs + 8 * i), b.U32(h.optOffset + dirs + 8 * i + 4));
    }
    h.sectionTable = h.optOffset + h.optSize;
    if (!b.Has(h.sectionTable, sectionCount * TPESectionHeader::Size)) Invalid();
    h.sections.reserve(sectionCount);
    for (size_t i = 0; i < sectionCount; ++i) {
        const size_t s = h.sectionTable + i * TPESectionHeader::Size;
        TPESectionHeader sec;
        sec.name = QByteArray(reinterpret_cast<const char*>(data + s), 8);
        sec.virtualSize = b.U32(s + 8);
        sec.virtualAddress = b.U32(s + 12);
        sec.rawSize = b.U32(s + 16);
        sec.rawPointer = b.U32(s + 20);
        sec.characteristics = b.U32(s + 36);
        // A section that starts at or past the end of the file keeps rawHeld 0. One at 0x400 with
        // raw size 0x600 in a file of 0x800 bytes holds 0x400.
        if (sec.rawPointer < size) sec.rawHeld = uint32_t(std::min<uint64_t>(sec.rawSize, size - sec.rawPointer));
        h.sections.push_back(sec);
    }
    return h;
}

namespace {

// Walks a resource tree. Full walks build the tree's leaves; counting walks only count the leaves
// of one type, along the very same path (the same checks, budget and skipped branches).
template <bool Full>
class TreeWalker {
public:
    TreeWalker(const uint8_t* block, size_t size, TPEResourceTree& tree) : b_{block, size}, tree_(&tree) {}
    TreeWalker(const uint8_t* block, size_t size, TPEResourceTypeCount& count, const QString& type)
        : b_{block, size}, count_(&count), countType_(type) {}

    // The levels are type, name and language. The key met on each level stays in a member while
    // the recursion goes below it, so a leaf at level 2 can take its type and name from there.
    void Walk(size_t offset, int level) {
        if (level > 2 || !b_.Has(offset, 16) || !visited_.Insert(offset)) return;
        const uint32_t characteristics = b_.U32(offset);
        const uint16_t major = b_.U16(offset + 8), minor = b_.U16(offset + 10);
        const size_t named = b_.U16(offset + 12);
        const size_t count = named + b_.U16(offset + 14);
        if (level == 0) {
            if constexpr (Full) {
                tree_->hasRoot = true;
                tree_->rootTimeStamp = b_.U32(offset + 4);
                tree_->rootMajor = major;
                tree_->rootMinor = minor;
            } else {
                count_->hasRoot = true;
            }
        }
        // A table that claims more entries than the block holds is damaged.
        if (!b_.Has(offset + 16, count * 8)) return;
        for (size_t i = 0; i < count; ++i) {
            const size_t e = offset + 16 + i * 8;
            // The budget is shared by all levels: once it is spent, the enclosing loops stop at
            // their next entry too.
            if (--budget_ < 0 || !b_.Has(e, 8)) return;
            const uint32_t id = b_.U32(e), target = b_.U32(e + 4);
            // An entry counts as text by its high bit or by standing among the first named ones.
            // If only its place says so, there is no name to read and the entry is skipped with
            // its branch.
            const bool isText = (id & 0x80000000u) != 0 || i < named;
            // Keys are texts: a name as stored, an identifier in decimal. Languages need none.
            const bool keyed = level < 2 && (Full || level == 0);
            QString key;
            if (isText) {
                // Below the root a counting walk passes no key but still checks the name, so that
                // it skips the very entries a full walk skips.
                if (!(id & 0x80000000u) || !ReadName(id & 0x7FFFFFFFu, keyed ? &key : nullptr)) continue;
            } else if (keyed) {
                key = QString::number(id);
            }
            if (level == 0) {
                if constexpr (Full) {
                    type_ = key;
                    tree_->rootTypes.push_back(key);
                } else {
                    typeCounted_ = key == countType_;
                    count_->hasType = count_->hasType || typeCounted_;
                }
            } else if (level == 1) {
                if constexpr (Full) {
                    name_ = key;
                    nameIsText_ = isText;
                }
            } else {
                language_ = isText ? 0 : id;
                languageIsText_ = isText;
            }
            // The high bit marks a subdirectory, the other 31 bits its offset in the block.
            // Without the bit an entry counts only at level 2.
            if (target & 0x80000000u) {
                Walk(target & 0x7FFFFFFFu, level + 1);
            } else if (level == 2) {
                if constexpr (Full) {
                    TPEResourceLeaf leaf;
                    leaf.type = type_;
                    leaf.name = name_;
                    leaf.nameIsText = nameIsText_;
                    leaf.language = language_;
                    leaf.languageIsText = languageIsText_;
                    leaf.characteristics = characteristics;
                    leaf.majorVersion = major;
                    leaf.minorVersion = minor;
                    leaf.entryOffset = target;
                    // A leaf whose data entry lies outside the block is still listed, with
                    // hasEntry false, and the counting walk counts it as well.
                    if (b_.Has(target, 16)) {
                        leaf.hasEntry = true;
                        leaf.dataRva = b_.U32(target);
                        leaf.size = b_.U32(target + 4);
                        leaf.codePage = b_.U32(target + 8);
                    }
                    tree_->leaves.push_back(std::move(leaf));
                } else {
                    if (typeCounted_)
                        ++count_->leaves;
                }
            }
        }
    }

private:
    // Checks the name's bytes; reads it when key is given.
    bool ReadName(size_t offset, QString* key) const {
        if (!b_.Has(offset, 2)) return false;
        const size_t length = b_.U16(offset);
        if (!b_.Has(offset + 2, length * 2)) return false;
        if (!key) return true;
        key->resize(qsizetype(length));
        for (size_t k = 0; k < length; ++k) (*key)[qsizetype(k)] = QChar(b_.U16(offset + 2 + 2 * k));
        return true;
    }

    Bytes b_;
    TPEResourceTree* tree_ = nullptr;
    TPEResourceTypeCount* count_ = nullptr;
    QString countType_;
    bool typeCounted_ = false;
    OffsetSet visited_;
    int64_t budget_ = kEntryBudget;
    QString type_, name_;
    bool nameIsText_ = false, languageIsText_ = false;
    uint32_t language_ = 0;
};

} // namespace

TPEResourceTree ReadPEResourceTree(const uint8_t* block, size_t size) {
    TPEResourceTree tree;
    TreeWalker<true>(block, size, tree).Walk(0, 0);
    return tree;
}

TPEResourceTypeCount CountPEResourceLeaves(const uint8_t* block, size_t size, const QString& type) {
    TPEResourceTypeCount count;
    TreeWalker<false>(block, size, count, type).Walk(0, 0);
    return count;
}

bool TPEResourceView::LeafSpan(const uint8_t* image, const TPEResourceLeaf& leaf, const uint8_t*& at,
                               size_t& length) const {
    if (!leaf.hasEntry) return false;
    const int s = headers.SectionOfRva(leaf.dataRva);
    if (s < 0) return false;
    const TPESectionHeader& sec = headers.sections[size_t(s)];
    const uint64_t inSection = leaf.dataRva - sec.virtualAddress;
    // The section may reach further in memory than its raw data; an address there has no bytes in
    // the file.
    if (inSection >= sec.rawHeld) return false;
    at = image + sec.rawPointer + inSection;
    length = size_t(std::min<uint64_t>(leaf.size, sec.rawHeld - inSection));
    return true;
}

namespace {

// The resource block of the image, when a section holds it.
bool ResourceBlock(TPEResourceView& v, const uint8_t* data, const uint8_t*& block, size_t& size) {
    const auto [rva, dirSize] = v.headers.Directory(2);
    if (rva == 0) return false;
    v.resourceRva = rva;
    v.resourceSection = v.headers.SectionOfRva(rva);
    if (v.resourceSection < 0) return false;
    const TPESectionHeader& sec = v.headers.sections[size_t(v.resourceSection)];
    const uint32_t start = rva - sec.virtualAddress;
    if (start >= sec.rawHeld) return false;
    // Offsets inside the tree count from the directory's address.
    block = data + sec.rawPointer + start;
    // The declared directory size is not used: the block runs to the end of the data held for the
    // section.
    size = sec.rawHeld - start;
    return true;
}

} // namespace

TPEResourceView ReadPEResources(const uint8_t* data, size_t size) {
    TPEResourceView v;
    v.headers = ReadPEHeaders(data, size);
    const uint8_t* block = nullptr;
    size_t blockSize = 0;
    if (ResourceBlock(v, data, block, blockSize)) v.tree = ReadPEResourceTree(block, blockSize);
    return v;
}

TPEResourceTypeCount CountPEResources(const uint8_t* data, size_t size, const QString& type, bool& is64) {
    TPEResourceView v;
    v.headers = ReadPEHeaders(data, size);
    // Set before the search for resources, so it is valid for an image that has none.
    is64 = v.headers.is64;
    const uint8_t* block = nullptr;
    size_t blockSize = 0;
    if (!ResourceBlock(v, data, block, blockSize)) return {};
    return CountPEResourceLeaves(block, blockSize, type);
}

} // namespace glint
