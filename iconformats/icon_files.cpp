// Icon and cursor files and streams, the old single-image layout, resource scripts and the frame
// icons of animated cursors.
#include "iconformats/icon.h"

#include "foundation/filemappingstream.h"
#include "foundation/filesystem.h"
#include "iconformats/iconstream.h"
#include "iconformats/pngimage.h"
#include "platform/endian.h"
#include "platform/streams.h"

#include <QFile>
#include <algorithm>
#include <cstring>
#include <exception>
#include <map>

namespace glint {

namespace {

// The list never needs more slots than the stream has entries for.
int CapacityFor(TStream& stream, uint16_t count) {
    // A directory entry takes 16 bytes, so a header claiming 65535 images with 160 bytes left
    // reserves 10 slots. A position behind the end counts as no room.
    const int64_t room = std::max<int64_t>(0, stream.Size() - stream.Position()) / 16;
    return int(std::min<int64_t>(count, room));
}

TIconDirEntry EntryOf(const TIconDirItem& item) { return TIconDirEntry::Decode(item.entry.data()); }

// In a cursor directory planes and bit count hold the hot spot; an image decoded from PNG data
// would otherwise take the hot spot's y for its bit count.
TIconDirEntry WithoutHotSpot(TIconDirEntry entry) {
    // For bitmap data TIconImage::CheckImage sets both fields again from the bitmap header, so
    // what is put here matters for PNG data, whose depth is looked up under the entry's bit count.
    entry.wPlanes = 1;
    entry.wBitCount = 0;
    return entry;
}

// PNG data decoded for one entry, kept for the other entries pointing at the same bytes: a file
// may point many entries at one large image.
struct TSharedPng {
    // At most one of the two is set. Both empty means that no entry has needed the block yet.
    std::shared_ptr<const TPNGImage> png;
    std::exception_ptr error;
};
using TSharedPngs = std::map<std::pair<int64_t, uint32_t>, TSharedPng>;

// Slots for the data blocks that more than one entry points at; other blocks decode on their own.
TSharedPngs SharedBlocks(const std::vector<TIconDirItem>& items, int64_t base) {
    // The key is absolute position and byte count together, so entries that start at the same
    // place but give different lengths are separate blocks.
    std::map<std::pair<int64_t, uint32_t>, int> uses;
    for (const TIconDirItem& item : items) ++uses[{base + item.offset, item.ByteCount()}];
    TSharedPngs shared;
    for (const auto& [key, count] : uses)
        if (count > 1) shared[key];
    return shared;
}

bool StartsAsPng(TStream& stream, const TIconDirEntry& entry) {
    uint8_t head[8];
    // The seek back comes before the comparison, so that after a full read the stream stands at
    // the start of the data again whatever the answer, which is where both ways through ReadImage
    // go on reading.
    if (entry.dwBytesInRes <= 8 || stream.Read(head, 8) != 8) return false;
    stream.Seek(-8, TSeekOrigin::soCurrent);
    return std::memcmp(head, PngSignature, 8) == 0;
}

template <typename Image>
std::unique_ptr<TIconImage> ReadImage(TStream& stream, int64_t at, const TIconDirEntry& entry, TSharedPngs& shared) {
    stream.Seek(at, TSeekOrigin::soBeginning);
    const auto slot = shared.find({at, entry.dwBytesInRes});
    // The slot is looked up first, so a block with one user costs no extra read. A size beyond the
    // stream's end also takes the plain way and is dealt with there.
    if (slot == shared.end() || !StartsAsPng(stream, entry) || int64_t(entry.dwBytesInRes) > stream.Remaining())
        return IconImageFromEntryData<Image>(stream, entry);
    QByteArray data = stream.ReadBytes(entry.dwBytesInRes);
    // Oversized sides are refused before any decoding. This raises outside the try below, so it is
    // never kept in the slot, and each entry pointing here makes the check itself.
    TIconImage::CheckPngSides(data);
    TSharedPng& decoded = slot->second;
    if (!decoded.png && !decoded.error) {
        try {
            auto png = std::make_shared<TPNGImage>();
            TSpanStream in(data);
            png->LoadFromStream(in);
            decoded.png = std::move(png);
        } catch (...) {
            // Keeping the error means that ten entries pointing at one damaged block cost one
            // decode. Each of them still raises it below, so ReadIconStream skips or fails entry
            // by entry as it would for separate blocks.
            decoded.error = std::current_exception();
        }
    }
    if (decoded.error) std::rethrow_exception(decoded.error);
    // Only the decoded picture is shared. Each entry gets an image of its own, as the directory
    // fields may differ between entries with the same bytes.
    auto image = std::make_unique<Image>();
    image->LoadFromEntryPng(entry, std::move(data), *decoded.png);
    return image;
}

} // namespace

// ---- reading ---------------------------------------------------------------------------------

int TIcon::ReadDirectory(TStream& stream) {
    TIconDirHeader header;
    if (!ReadCursorDirectory(stream, header))
        return -1;
    return header.idCount;
}

bool TIcon::ReadCursorDirectory(TStream& stream, TIconDirHeader& header) {
    if (!ReadIconDirHeader(stream, header) || !IsValidIconDir(header))
        return false;
    // Room is added to the images already held, because the readers for streams inside other data
    // append without clearing.
    Images().SetCapacity(Images().Count() + CapacityFor(stream, header.idCount));
    return true;
}

// Entries are checked the same way for files, streams and streams inside other data: the data
// must lie behind its entry, inside the stream, and be more than a bitmap header long.
bool TIcon::ReadIconStream(TStream& stream, int64_t base, bool cursor, bool skipDamaged) {
    const int64_t dirPos = stream.Position();
    TIconDirHeader header;
    if (!ReadCursorDirectory(stream, header))
        return false;
    // The whole directory is read before the first image, since ReadImage moves the stream to each
    // image's data.
    const std::vector<TIconDirItem> items = ReadIconDirItems(stream, dirPos, base, header.idCount);
    TSharedPngs shared = SharedBlocks(items, base);
    for (const TIconDirItem& item : items) {
        TIconDirEntry entry = EntryOf(item);
        // This goes by the type in the file, not by what the caller asked for: a cursor file read
        // as an icon must lose its hot spot fields too, while an icon file read as a cursor keeps
        // its real planes and bit count.
        const bool hotSpot = header.idType == 2;
        if (hotSpot)
            entry = WithoutHotSpot(entry);
        const int64_t at = base + item.offset;
        std::unique_ptr<TIconImage> image;
        if (skipDamaged) {
            try {
                image = cursor ? ReadImage<TFileCursorImage>(stream, at, entry, shared)
                               : ReadImage<TFileIconImage>(stream, at, entry, shared);
            } catch (const Exception&) {
                continue;
            }
        } else {
            image = cursor ? ReadImage<TFileCursorImage>(stream, at, entry, shared)
                           : ReadImage<TFileIconImage>(stream, at, entry, shared);
        }
        if (!image->HasData())
            continue;
        if (cursor && hotSpot) {
            // Taken from the raw item, because the decoded entry had these fields overwritten
            // above. The cast keeps negative values: 0xFFFF reads as -1.
            image->HotSpotX = int16_t(GetU16LE(item.entry.data() + 4));
            image->HotSpotY = int16_t(GetU16LE(item.entry.data() + 6));
        }
        Images().Add(std::move(image));
    }
    // True says that the directory was valid, not that an image was added. Callers that need one
    // look at the count.
    return true;
}

bool TIcon::LoadFromFile(const QString& path) {
    // Cleared before the file is opened, so a failed open leaves an empty icon and not the
    // previous one.
    Images().Clear();
    if (const QByteArray* held = TFileMappingStream::TReadOnce::Held(path)) {
        TSpanStream file(*held);
        return LoadFromFileStream(file);
    }
    TFileStream file(path, fmOpenRead | fmShareDenyWrite);
    return LoadFromFileStream(file);
}

bool TIcon::LoadFromFileStream(TStream& file) {
    Images().Clear();
    // A valid directory settles the format: when all its images are damaged the result is false,
    // and the old layout is not tried.
    if (ReadIconStream(file, 0, false, true))
        return Images().Count() > 0;
    if (!IsOldIconLayout(file, 0))
        return false;
    auto image = std::make_unique<TFileIconImage>();
    try {
        file.Seek(0, TSeekOrigin::soBeginning);
        image->LoadOldIcon(file);
    } catch (const Exception&) {
        return false;
    }
    if (!image->HasData())
        return false;
    Images().Add(std::move(image));
    return true;
}

bool TIcon::LoadFromStream(TStream& stream) {
    Images().Clear();
    // The result can be ignored, as a refused directory leaves the list empty. A damaged entry
    // raises here, unlike in LoadFromFileStream, and the images read before it stay.
    ReadIconStream(stream, 0, false, false);
    return Images().Count() > 0;
}

bool TIcon::LoadFromStreamAt(TStream& stream) {
    // Nothing is cleared, so repeated calls gather images. The current position is the base from
    // which the directory's offsets count.
    return ReadIconStream(stream, stream.Position(), false, false);
}

bool TIcon::LoadFromCursorFile(const QString& path) {
    Images().Clear();
    if (const QByteArray* held = TFileMappingStream::TReadOnce::Held(path)) {
        TSpanStream file(*held);
        return LoadFromCursorFileStream(file);
    }
    TFileStream file(path, fmOpenRead | fmShareDenyWrite);
    return LoadFromCursorFileStream(file);
}

bool TIcon::LoadFromCursorFileStream(TStream& file) {
    Images().Clear();
    if (!ReadIconStream(file, 0, true, false))
        return false;
    // A valid directory none of whose entries could be read is a damaged file, not an empty one.
    if (Images().Count() == 0)
        throw Exception(QStringLiteral("No images in cursor"));
    return true;
}

bool TIcon::LoadCursorFromStream(TStream& stream) {
    Images().Clear();
    // Unlike LoadFromCursorFileStream, a valid directory that yields no image is reported as true.
    return ReadIconStream(stream, 0, true, false);
}

bool TIcon::LoadCursorFromStreamAt(TStream& stream) {
    return ReadIconStream(stream, stream.Position(), true, false);
}

bool TIcon::LoadFromAniFile(const QString& path, int maximum,
                                    std::vector<std::unique_ptr<TIcon>>* list) {
    // With a list, each frame becomes an icon of its own and this icon is untouched; without one,
    // the frames' images are appended to this icon. The limit is tested after a whole frame and
    // includes what was there before: with maximum 4 and frames of 3 images, an empty icon ends
    // with 6. A maximum below 1 sets no limit.
    auto count = [&] { return list ? int(list->size()) : Images().Count(); };
    const int before = count();
    const bool read = ScanAniFile(path, [&](TStream& stream) {
        if (list) {
            auto icon = std::make_unique<TIcon>();
            icon->LoadFromStreamAt(stream);
            list->push_back(std::move(icon));
        } else {
            LoadFromStreamAt(stream);
        }
        return !(maximum >= 1 && count() >= maximum);
    });
    if (!read)
        return false;
    return count() > before;
}

// ---- writing ---------------------------------------------------------------------------------

namespace {

TIconStreamImage StreamImage(const TIconImage& image) {
    TIconStreamImage out;
    image.Entry().Encode(out.entry.data());
    out.data = image.Data();
    return out;
}


} // namespace

void TIcon::SaveToStream(TStream& stream) const {
    std::vector<TIconStreamImage> images;
    for (const auto& image : Images()) {
        // A packed image is packed for the file only (the icon keeps its bitmap data), or written
        // as it was read while untouched.
        TIconStreamImage out;
        TIconDirEntry entry;
        out.data = image->FileData(entry);
        entry.Encode(out.entry.data());
        images.push_back(std::move(out));
    }
    WriteIconStream(stream, 1, images);
}

void TIcon::SaveCursorToStream(TStream& stream) const {
    std::vector<TIconStreamImage> images;
    for (const auto& image : Images()) {
        TIconStreamImage out = StreamImage(*image);
        // A cursor directory keeps the hot spot where an icon's has planes and bit count, so the
        // encoded values are overwritten. A hot spot of -1 is stored as 0xFFFF and read back as
        // -1.
        PutU16LE(out.entry.data() + 4, uint16_t(image->CursorHotSpotX()));
        PutU16LE(out.entry.data() + 6, uint16_t(image->CursorHotSpotY()));
        images.push_back(std::move(out));
    }
    WriteIconStream(stream, 2, images);
}

void TIcon::SaveToFile(const QString& path) const {
    // Tested before the save stream is made, so an empty icon never touches an existing file.
    if (Images().Count() == 0)
        throw Exception(QStringLiteral("No images in icon"));
    TSaveFileStream file(path);
    SaveToStream(file);
    // Reached only when everything was written; an exception on the way skips it.
    file.Commit();
}

void TIcon::SaveToCursorFile(const QString& path) const {
    if (Images().Count() == 0)
        throw Exception(QStringLiteral("No images in cursor"));
    TSaveFileStream file(path);
    SaveCursorToStream(file);
    file.Commit();
}

void TIcon::SaveToCursorFileWithHotSpot(const QString& path, uint32_t hotSpot) const {
    TAdvancedCursor cursor;
    cursor.Assign(this);
    for (const auto& image : cursor.Images()) {
        // The low word is x and the high word y: 0x00050003 gives x 3 and y 5. Every image gets
        // the same hot spot, whatever its size.
        image->HotSpotX = int16_t(hotSpot & 0xFFFF);
        image->HotSpotY = int16_t(hotSpot >> 16);
    }
    cursor.SaveToCursorFile(path);
}

void TIcon::SaveToRCFile(const QString& path, const QString& name) const {
    TMemoryStream stream;
    SaveToStream(stream);
    SaveBytesToFile(path, ResourceScriptText(name, "ICON", QStringLiteral("ICON1"), stream.Bytes()));
}

void TIcon::SaveToCursorRCFile(const QString& path, const QString& name) const {
    TMemoryStream stream;
    SaveCursorToStream(stream);
    SaveBytesToFile(path,
                    ResourceScriptText(name, "CURSOR", QStringLiteral("CURSOR1"), stream.Bytes()));
}

} // namespace glint
