// Writing icon libraries: the 16-bit form byte by byte, the 32-bit form through the PE resource
// module.
#include "iconformats/iconlibrary.h"
#include "iconformats/iconimage.h"
#include "iconformats/pemodule.h"
#include "iconformats/resourcegraphics.h"
#include "platform/codepage.h"
#include "platform/endian.h"

#include <QFileInfo>

#include <algorithm>
#include <unordered_map>

namespace glint {

namespace {

constexpr int kMaxCount = 32767;

// A name as stored: at most 255 bytes so that the length byte holds the count, and never none,
// which would end the names table and leave every icon with its default name.
QByteArray StoredName(const QString& name, const QString& baseName, int index) {
    QString text = name;
    if (text.isEmpty())
        text = baseName.isEmpty() ? QStringLiteral("Icon %1").arg(index + 1) : DefaultItemName16(baseName, index);
    return ToFileText(text, 255);
}

QByteArray NamesTable(const TIconList& icons, const QString& baseName) {
    QByteArray names("\x03ICL", 4);
    for (int i = 0; i < icons.Count(); ++i) {
        const QByteArray n = StoredName(icons.Name(i), baseName, i);
        names += char(n.size());
        names += n;
    }
    names += '\0';
    return names;
}

void CheckCounts(const TIconList& icons) {
    int images = 0;
    for (int i = 0; i < icons.Count(); ++i) images += icons.GetIcon(i) ? icons.GetIcon(i)->Images().Count() : 0;
    if (icons.Count() > kMaxCount || images > kMaxCount)
        throw EICLReadError(QStringLiteral("Iconlibraries with more than 32767 are not possible"));
}

void Put16(QByteArray& b, qsizetype at, uint16_t v) { PutU16LE(reinterpret_cast<uint8_t*>(b.data()) + at, v); }

// Entry index of the group takes the colour count, planes and bit count of entry.
void KeepEntryDepth(TIconGroupResourceDetails& group, int index, const TIconDirEntry& entry) {
    QByteArray dir = group.Data().Bytes();
    if (index < 0 || dir.size() < 6 + 14 * (index + 1)) return;
    uint8_t* e = reinterpret_cast<uint8_t*>(dir.data()) + 6 + 14 * index;
    e[2] = entry.bColorCount;
    PutU16LE(e + 4, entry.wPlanes);
    PutU16LE(e + 6, entry.wBitCount);
    TMemoryStream stream(dir);
    group.ChangeData(stream);
}

} // namespace

bool T16BitWriter::WriteTo(TStream& stream, const TProgress& progress) const {
    CheckCounts(icons_);
    const TIconList& icons = icons_;
    if (progress && !progress(0, icons.Count())) return false;
    QByteArray out(192, '\0');
    Put16(out, 0, 0x5A4D);
    Put16(out, 60, 128);
    Put16(out, 126, 0x4D49);
    Put16(out, 128, 0x454E);
    Put16(out, 128 + 34, 64);
    Put16(out, 128 + 36, 64);
    Put16(out, 128 + 54, 2);
    out[191] = 3;

    // Resources in file order: the groups, then every image (a cursor's after its hot spot).
    // The images' bytes are the items' own, shared: only the head is made here, and the blocks
    // go to the stream one by one after it.
    struct TBlock {
        QByteArray head, data;
        int64_t Size() const { return head.size() + data.size(); }
    };
    std::vector<TBlock> groups;
    std::vector<TBlock> images;
    std::vector<int> firstImageOf; // the item whose first image each image block is, else -1
    int number = 0;
    for (int i = 0; i < icons.Count(); ++i) {
        const TIcon* icon = icons.GetIcon(i);
        const int count = icon ? icon->Images().Count() : 0;
        QByteArray dir(6 + 14 * count, '\0');
        Put16(dir, 2, cursors_ ? 2 : 1);
        Put16(dir, 4, uint16_t(count));
        for (int k = 0; k < count; ++k) {
            const TIconImage& image = *icon->Images()[k];
            TIconDirEntry e;
            TBlock block{{}, image.FileData(e)};
            // A cursor resource is its hot spot, then the image.
            if (cursors_ && !block.data.isEmpty()) {
                block.head = QByteArray(4, '\0');
                Put16(block.head, 0, uint16_t(image.HotSpotX));
                Put16(block.head, 2, uint16_t(image.HotSpotY));
            }
            e.dwBytesInRes = uint32_t(block.Size());
            e.Encode(reinterpret_cast<uint8_t*>(dir.data()) + 6 + 14 * k);
            Put16(dir, 6 + 14 * k + 12, uint16_t(++number));
            images.push_back(std::move(block));
            firstImageOf.push_back(k == 0 ? i : -1);
        }
        groups.push_back({dir, {}});
    }

    // The resource table.
    const int table = int(out.size());
    out += QByteArray(2 + 8 + 12 * int(groups.size()) + 8 + 12 * int(images.size()) + 2, '\0');
    Put16(out, table + 2, cursors_ ? 0x800C : 0x800E);
    Put16(out, table + 4, uint16_t(groups.size()));
    const int groupEntries = table + 10;
    const int imageRecord = groupEntries + 12 * int(groups.size());
    Put16(out, imageRecord, cursors_ ? 0x8001 : 0x8003);
    Put16(out, imageRecord + 2, uint16_t(images.size()));
    const int imageEntries = imageRecord + 8;
    Put16(out, 128 + 38, uint16_t(out.size() - 128));
    out += NamesTable(icons, baseName_);

    // The shift: the smallest whose units reach every padded offset and length. Padding can
    // push later offsets up, so each candidate is laid out in full.
    std::vector<const TBlock*> blocks;
    for (const TBlock& g : groups) blocks.push_back(&g);
    for (const TBlock& i : images) blocks.push_back(&i);
    int64_t total = out.size();
    for (const TBlock* b : blocks) total += b->Size();
    int shift = 0;
    while ((int64_t(0xFFFF) << shift) < total) ++shift;
    for (;; ++shift) {
        if (shift > 15) throw EICLReadError(QStringLiteral("The library is too large for the 16-bit form"));
        const int64_t unit = int64_t(1) << shift;
        int64_t pos = (out.size() + unit - 1) / unit * unit;
        bool fits = true;
        for (const TBlock* b : blocks) {
            const int64_t padded = (b->Size() + unit - 1) / unit * unit;
            if (pos / unit > 0xFFFF || padded / unit > 0xFFFF) fits = false;
            pos += padded;
        }
        if (fits) break;
    }
    Put16(out, table, uint16_t(shift));
    const int64_t unit = int64_t(1) << shift;
    const auto padded = [unit](int64_t size) { return (size + unit - 1) / unit * unit; };
    int64_t pos = padded(out.size());
    for (size_t k = 0; k < blocks.size(); ++k) {
        const bool group = k < groups.size();
        const int entry = group ? groupEntries + 12 * int(k) : imageEntries + 12 * int(k - groups.size());
        const int id = group ? int(k) + 1 : int(k - groups.size()) + 1;
        const int64_t length = padded(blocks[k]->Size());
        Put16(out, entry, uint16_t(pos / unit));
        Put16(out, entry + 2, uint16_t(length / unit));
        Put16(out, entry + 4, 0x1C30);
        Put16(out, entry + 6, uint16_t(0x8000 | id));
        pos += length;
    }
    const QByteArray zeros(qsizetype(std::max<int64_t>(unit, 2)), '\0');
    const auto pad = [&](int64_t size) { stream.WriteBuffer(zeros.constData(), padded(size) - size); };
    stream.WriteBytes(out);
    pad(out.size());
    for (size_t k = 0; k < blocks.size(); ++k) {
        const int item = k < groups.size() ? -1 : firstImageOf[k - groups.size()];
        if (progress && item > 0 && !progress(item, icons.Count())) return false;
        const TBlock* b = blocks[k];
        stream.WriteBytes(b->head);
        stream.WriteBytes(b->data);
        pad(b->Size());
    }
    stream.WriteBuffer(zeros.constData(), 2);
    return !progress || progress(icons.Count(), icons.Count());
}

QByteArray T16BitWriter::Bytes() const {
    TMemoryStream stream;
    WriteTo(stream);
    return stream.TakeBytes();
}

bool T16BitWriter::Write(const QString& path, const TProgress& progress) const {
    TSaveFileStream file(path);
    if (!WriteTo(file, progress)) return false;
    file.Commit();
    return true;
}

bool TIconLibrary::SaveToFile16(const QString& path, bool allowNonUniqueNames, const TSaveProgress& progress) {
    CheckUniqueNames(allowNonUniqueNames);
    return T16BitWriter(*this, QFileInfo(path).completeBaseName()).Write(path, progress);
}

void TIconLibrary::SaveToStream16(TStream& stream, const QString& baseName) {
    T16BitWriter(*this, baseName).WriteTo(stream);
}

bool TIconLibrary::WriteTo32(TStream& stream, const TSaveProgress& progress) const {
    // Two groups of one name would leave one of them in the module: refused whatever the setting.
    const QString duplicate = CheckUniqueNames(true);
    if (!duplicate.isEmpty()) throw Exception(duplicate);
    TPEResourceModule module;
    module.InitEmptyImage(QStringLiteral(".rsrc"));
    // Items go in as a new module numbers them: images 1, 2, ... in library order, each group
    // after its first image. Made here directly, so that a library of thousands of images is
    // written in time linear in its size (the module's own lookups walk every item). The image
    // items hold no bytes: each image's are made when the writer comes to it, go to the stream
    // and are dropped, and its group's entry is made from them then.
    const TResourceDetailsClass& imageClass = ResourceDetailsClassOf<TIconResourceDetails>();
    const TResourceDetailsClass& groupClass = ResourceDetailsClassOf<TIconGroupResourceDetails>();
    const QString imageType = TIconResourceDetails::GetBaseType(), groupType = TIconGroupResourceDetails::GetBaseType();
    struct TImage {
        const TIconImage* image;
        TIconResourceDetails* item;
        TIconGroupResourceDetails* group;
        int icon; // the item whose first image this is, else -1
    };
    std::unordered_map<const TResourceDetails*, TImage> images;
    int number = 0;
    for (int i = 0; i < Icons.Count(); ++i) {
        const TIcon* icon = Icons.GetIcon(i);
        if (!icon) continue;
        TIconGroupResourceDetails* group = nullptr;
        int first = i;
        for (const auto& image : icon->Images()) {
            std::unique_ptr<TResourceDetails> made = imageClass.Create(&module, 1033, QString::number(++number), imageType, 0, nullptr);
            auto* item = static_cast<TIconResourceDetails*>(made.get());
            module.AddResource(std::move(made));
            if (!group) {
                std::unique_ptr<TResourceDetails> dir = groupClass.Create(&module, 1033, Icons.Name(i), groupType, 0, nullptr);
                group = static_cast<TIconGroupResourceDetails*>(dir.get());
                module.AddResource(std::move(dir));
            }
            images.emplace(item, TImage{image.get(), item, group, first});
            first = -1;
        }
    }
    const QByteArray names = NamesTable(Icons, {});
    module.AddResource(TResourceDetails::CreateResourceDetails(&module, 1033, "1", "301", names.size(),
                                                               reinterpret_cast<const uint8_t*>(names.constData())));
    size_t written = 0;
    return module.WriteTo(stream, [&](const TResourceDetails& resource, QByteArray& bytes) {
        const auto at = images.find(&resource);
        if (at == images.end()) {
            // The images come first in the file: a group's entries are all made before it.
            if (written != images.size()) throw Exception(QStringLiteral("An icon group came before its images"));
            bytes = resource.Data().Bytes();
            return true;
        }
        const TImage& image = at->second;
        // The first image of each item tells the progress.
        if (progress && image.icon >= 0 && !progress(image.icon, Icons.Count())) return false;
        TIconDirEntry entry;
        bytes = image.image->FileData(entry);
        image.item->Data() = TMemoryStream(bytes);
        image.group->AddImage(*image.item);
        // PNG data hold no planes or bit count: the image keeps the entry it was read with.
        if (image.item->IsPng()) KeepEntryDepth(*image.group, image.group->GetImageCount() - 1, entry);
        image.item->Data() = TMemoryStream();
        ++written;
        return true;
    });
}

QByteArray TIconLibrary::Encode32() const {
    TMemoryStream stream;
    WriteTo32(stream);
    return stream.TakeBytes();
}

bool TIconLibrary::Write32BitFile(const QString& path, const TSaveProgress& progress) {
    TSaveFileStream file(path);
    if (!WriteTo32(file, progress) || (progress && !progress(Icons.Count(), Icons.Count()))) return false;
    file.Commit();
    return true;
}

} // namespace glint
