#pragma once
// Windows PE32 images in memory (TPEModule) and their resources as a list of items
// (TPEResourceModule). A module whose one section holds its resources is written with a fresh
// layout; any other keeps every byte except the resource section, which is replaced where it
// stands, and saving refuses what it cannot write without damage (signed modules, resources that
// outgrow a section something follows).
#include "iconformats/peimage.h"
#include "iconformats/resourcemodule.h"
#include <QByteArray>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace glint {

class TPEModule;
class TResourceDetails;

// Writes an image into a stream as it goes and keeps the sum of its 16-bit words for the image
// checksum: a place written as zeros first may be filled in later (At), whose bytes then join
// the sum, so that nothing need be held to learn the sum of the whole.
class TImageWriter {
public:
    explicit TImageWriter(TStream& stream) : stream_(stream), pos_(stream.Position()) {}
    void Write(const char* data, int64_t count);
    void Write(const QByteArray& bytes) { Write(bytes.constData(), bytes.size()); }
    void Zeros(uint64_t count);
    // count zero bytes left as a hole where the stream keeps holes (a file being saved), else
    // written.
    void Hole(uint64_t count);
    // count bytes of the file fd from offset, read a bounded piece at a time; its holes (found by
    // SEEK_HOLE) stay holes. Raises EReadError when the file ends before or cannot be read.
    void CopyFile(int fd, int64_t offset, int64_t count);
    // The bytes at place, which were written as zeros; the writer goes on at its end.
    void At(int64_t place, const QByteArray& bytes);
    int64_t Pos() const { return pos_; }
    // The image checksum of what was written, the checksum field held zero meanwhile.
    uint32_t Checksum() const;

private:
    void Add(int64_t place, const char* data, int64_t count);
    TStream& stream_;
    int64_t pos_;
    uint64_t sum_ = 0;
};

class TImageSection {
public:
    explicit TImageSection(TPEModule* owner) : owner_(owner) {}
    // The 40-byte section header.
    QByteArray Header = QByteArray(TPESectionHeader::Size, '\0');
    TMemoryStream Data;
    // The data in parts, in place of Data when not empty: a section encoded afresh, whose parts
    // share the bytes they come from.
    TByteParts Parts;
    // Bytes by which the virtual size exceeds the data held.
    uint32_t UninitialisedTail = 0;

    QByteArray Name() const { return Header.left(8); }
    uint32_t VirtualSize() const { return Field(8); }
    uint32_t VirtualAddress() const { return Field(12); }
    uint32_t RawSize() const { return Field(16); }
    uint32_t RawPointer() const { return Field(20); }
    uint32_t Characteristics() const { return Field(36); }
    // The bytes of data held, from Parts or Data.
    uint64_t Length() const;
    uint32_t Field(int offset) const;
    void SetField(int offset, uint32_t value);
    TPEModule* Owner() const { return owner_; }

private:
    TPEModule* owner_;
};

class TPEModule : public TResourceModule {
public:
    TPEModule() = default;
    ~TPEModule() override;

    int GetResourceCount() const override { return 0; }
    TResourceDetails* GetResourceDetails(int) const override { return nullptr; }
    int IndexOfResource(const TResourceDetails*) const override { return -1; }

    // Writes the image from position 0 of the stream.
    void SaveToStream(TStream& stream) override;
    // Decodes the whole stream; errors pass to the caller.
    void LoadFromStream(TStream& stream) override;
    // Writes through a temporary file; dirty flags stay as they are.
    void SaveToFile(const QString& path) override;
    // Decodes the file; errors are kept in LastError (an unreadable file changes nothing).
    void LoadFromFile(const QString& path) override;
    void LoadFromBytes(const QByteArray& bytes);
    // The file the bytes decoded came from, open for reading, and its size: the bytes may hold
    // only its first part (the headers and sections, where the address space cannot take the
    // whole file). A save copies what it keeps of the module as it stands (the bytes around the
    // resource section, the trailing data) from the file, holes kept, not through the bytes. The
    // descriptor stays the caller's and must outlive the saves.
    void SetSourceFile(int fd, int64_t size);

    virtual void Decode(const uint8_t* data, size_t size);
    // The bytes of the image as it will be written.
    QByteArray Encode() { return JoinParts(EncodeParts()); }
    // The same in parts, which share the sections' and items' bytes: written one after another,
    // a large image is never joined in memory.
    virtual TByteParts EncodeParts();

    std::pair<uint32_t, uint32_t> GetDataDirectory(int index) const;
    int GetDataDirectoryCount() const;
    int GetImageSectionCount() const { return int(sections_.size()); }
    TImageSection* GetImageSection(int index) const { return sections_.at(size_t(index)).get(); }
    int FindDirectorySection(int directory) const;

    // The decoding error LoadFromFile swallowed, empty after a clean load.
    QString LastError;

    // Carry-folded 16-bit sum of the image's words, the checksum field left out, plus its length.
    static uint32_t ImageChecksum(const QByteArray& image, size_t checksumOffset);
    static uint32_t ImageChecksum(const TByteParts& image, size_t checksumOffset);

protected:
    void SetDataDirectory(int index, uint32_t address, uint32_t size);
    // A fresh layout (resource-only images): the headers' places, sizes and addresses set, each
    // section's length given by lengths, else taken from the section.
    void PlaceSections(const std::vector<uint64_t>& lengths = {});
    // The headers as PlaceSections left them, the header gap after them.
    QByteArray Head() const;
    // Where the checksum field stands in Head.
    int ChecksumAt() const;
    // The whole image with a fresh layout.
    TByteParts LayoutImage();

    QByteArray dosHeader_;
    QByteArray stub_;
    QByteArray coff_;
    QByteArray optional_;
    std::vector<std::unique_ptr<TImageSection>> sections_;
    QByteArray headerGap_;
    QByteArray trailing_;
    // The image as decoded, for saves that keep everything but the resources.
    QByteArray source_;
    // Where the trailing data begin in the source.
    uint64_t trailingFrom_ = 0;
    // The source file (SetSourceFile), -1 without.
    int sourceFd_ = -1;
    int64_t sourceSize_ = 0;
    // The source's size: the file's, else the bytes'.
    uint64_t SourceSize() const { return sourceFd_ >= 0 ? uint64_t(sourceSize_) : uint64_t(source_.size()); }
    // count bytes of the source from offset, as they stand.
    void CopySource(TImageWriter& out, uint64_t offset, uint64_t count) const;
};

class TPEResourceModule : public TPEModule {
public:
    ~TPEResourceModule() override;

    int GetResourceCount() const override { return int(items_.size()); }
    TResourceDetails* GetResourceDetails(int index) const override { return items_.at(size_t(index)).get(); }
    void DeleteResource(int index) override;
    void InsertResource(int index, std::unique_ptr<TResourceDetails> details) override;
    int AddResource(std::unique_ptr<TResourceDetails> details) override;
    int IndexOfResource(const TResourceDetails* details) const override;
    bool MoveResource(int from, int to) override;
    void SortResources() override;

    void Decode(const uint8_t* data, size_t size) override;
    TByteParts EncodeParts() override;
    void SaveToStream(TStream& stream) override { WriteTo(stream); }
    void SaveToFile(const QString& path) override;

    // Makes an item's data when the writer comes to it, in file order; false stops the write.
    using TItemData = std::function<bool(const TResourceDetails& item, QByteArray& bytes)>;
    // Writes the image from position 0 of the stream as it makes it: the headers and the
    // resource tables as zeros first, each item's data (the item's own, else what data makes)
    // after them as it comes, then the tables and headers in their places; nothing is held but
    // the tables. False when data stopped the write; what the stream holds then is no image.
    bool WriteTo(TStream& stream, const TItemData& data = {});

    TImageSection* GetResourceSection() const;
    // A resource-only image with one empty section of the name (its first 8 characters). The 48
    // random stub bytes come from Seed when set, else from the clock.
    void InitEmptyImage(const QString& sectionName);
    std::optional<uint32_t> Seed;

    // The resource section's bytes for the items, at the section's address.
    QByteArray EncodeResources(uint32_t sectionAddress) const { return JoinParts(EncodeResourceParts(sectionAddress)); }
    TByteParts EncodeResourceParts(uint32_t sectionAddress) const;

private:
    // The resource section written at the writer's place for the address; its length, or
    // nothing when data stopped it.
    std::optional<uint64_t> WriteResources(TImageWriter& out, uint32_t sectionAddress, const TItemData& data) const;
    bool WriteFreshLayout(TImageWriter& out, const TItemData& data);
    bool WriteInPlace(TImageWriter& out, int index, const TItemData& data);

private:
    std::vector<std::unique_ptr<TResourceDetails>> items_;
    uint32_t rootTimeStamp_ = 0;
    uint16_t rootMajor_ = 0, rootMinor_ = 0;
};

} // namespace glint
