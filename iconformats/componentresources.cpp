/*
 * Turns compiled resource files and component palette files into icons in a library's list. The
 * stream loader looks at the first bytes: an empty 32-byte entry leads to the resource module
 * walk, with a raw walk for bitmaps if that adds nothing, while a 16-bit start leads to a checked
 * copy that is then parsed. In the module walk, group directories claim their images first, and
 * the items are then visited in module order. The checks of the first bytes move the stream, so
 * callers return to position 0 before reading.
 */
#include "iconformats/componentresources.h"
#include "iconformats/icon.h"
#include "iconformats/cursorlibrary.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/resmodule.h"
#include "platform/codepage.h"
#include "platform/streams.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace glint {

namespace {

// Resource types are compared as decimal text, using the standard Windows type numbers.
const QString TypeCursor = QStringLiteral("1");
const QString TypeBitmap = QStringLiteral("2");
const QString TypeIcon = QStringLiteral("3");
const QString TypeCursorGroup = QStringLiteral("12");
const QString TypeIconGroup = QStringLiteral("14");

// An image from an icon or cursor resource's data; nullptr when it holds none.
std::unique_ptr<TIconImage> LoadImageItem(const TResourceDetails& item) {
    const bool cursor = item.ResourceType() == TypeCursor;
    std::unique_ptr<TIconImage> image;
    if (cursor) image = std::make_unique<TResourceCursorImage>();
    else image = std::make_unique<TResourceIconImage>();
    TSpanStream data(item.Data().Bytes());
    // The flag matters because cursor resource data opens with a hotspot that icon data does not
    // have.
    image->LoadDataFromStream(data, cursor);
    if (!image->HasData()) return nullptr;
    return image;
}

// For each group, the image items its directory names, each image given to one group only: the
// item of the entry's number in the group's language, else the first in any language.
std::vector<std::vector<int>> ClaimGroupImages(const TResourceModule& module, bool cursorsOnly) {
    const int n = module.GetResourceCount();
    // Indexed by position in the module, so an item that is not a group just keeps an empty list.
    std::vector<std::vector<int>> members(static_cast<size_t>(n));
    std::vector<bool> claimed(size_t(n), false);
    for (int g = 0; g < n; ++g) {
        const TResourceDetails& group = *module.GetResourceDetails(g);
        const bool cursors = group.ResourceType() == TypeCursorGroup;
        if (!cursors && (cursorsOnly || group.ResourceType() != TypeIconGroup)) continue;
        const QString& imageType = cursors ? TypeCursor : TypeIcon;
        TByteReader dir(group.Data().Bytes());
        if (!dir.Has(6)) continue;
        // Skips the reserved word and the type word; the third word of the 6-byte directory header
        // is the entry count.
        dir.Skip(4);
        const int count = dir.U16LE();
        // An entry is 14 bytes, with the image number in the last two. The Has test stops a count
        // larger than the data: 34 bytes with a count of 5 give (34 - 6) / 14 = 2 entries.
        for (int k = 0; k < count && dir.Has(14); ++k) {
            dir.Skip(12);
            const QString number = QString::number(dir.U16LE());
            int found = -1;
            for (int pass = 0; pass < 2 && found < 0; ++pass)
                for (int i = 0; i < n && found < 0; ++i) {
                    const TResourceDetails& item = *module.GetResourceDetails(i);
                    // Pass 0 wants the group's own language and pass 1 takes any. If two groups in
                    // different languages both name image 1 and each language has its own item 1,
                    // each group gets its own. An item claimed earlier is passed over in both
                    // passes.
                    if (!claimed[size_t(i)] && item.ResourceType() == imageType && item.ResourceName() == number &&
                        (pass == 1 || item.ResourceLanguage == group.ResourceLanguage))
                        found = i;
                }
            // An entry whose image is absent or already claimed is dropped; the group keeps its
            // other images.
            if (found < 0) continue;
            claimed[size_t(found)] = true;
            members[size_t(g)].push_back(found);
        }
    }
    return members;
}

// The walk both structured readers share.
bool LoadResToList(TStream& stream, TIconList& list, bool cursorsOnly) {
    TResModule module;
    try {
        module.LoadFromStream(stream);
    } catch (const std::exception&) {
        // False, not an exception, so that the icon loader can go on to its raw walk.
        return false;
    }
    const std::vector<std::vector<int>> members = ClaimGroupImages(module, cursorsOnly);
    // Flattens the groups' lists, so the walk can tell loose images from those a group will load
    // itself.
    std::vector<bool> claimed(members.size(), false);
    for (const auto& m : members)
        for (int i : m) claimed[size_t(i)] = true;

    bool added = false;
    std::unique_ptr<TIcon> current;
    // The icon is created with its first image, so an image item without data does not start one.
    auto append = [&](std::unique_ptr<TIconImage> image) {
        if (!image) return;
        if (!current) current = std::make_unique<TIcon>();
        current->Images().Add(std::move(image));
    };
    // Closes the icon being built. It is reset even when nothing was added, so no image carries
    // over into the next icon.
    auto finish = [&](const QString& name) {
        if (current && current->Images().Count() > 0) {
            list.AddIcon(name, std::move(current));
            added = true;
        }
        current.reset();
    };
    for (int i = 0; i < module.GetResourceCount(); ++i) {
        const TResourceDetails& item = *module.GetResourceDetails(i);
        const QString& type = item.ResourceType();
        try {
            if (type == TypeCursor || (!cursorsOnly && type == TypeIcon)) {
                // A claimed image is skipped here, since its group loads it when the walk reaches
                // the group; loading both would duplicate it.
                if (!claimed[size_t(i)]) append(LoadImageItem(item));
            } else if (type == TypeCursorGroup || (!cursorsOnly && type == TypeIconGroup)) {
                const std::vector<int>& own = members[size_t(i)];
                if (!own.empty()) {
                    // Unclaimed images before a group with a directory of its own form an icon apart.
                    finish(QString());
                    for (int m : own) {
                        try {
                            append(LoadImageItem(*module.GetResourceDetails(m)));
                        } catch (const std::exception&) {
                            // A damaged image is left out of its group.
                        }
                    }
                }
                // For a group that claimed nothing, current still holds the loose images met since
                // the last icon was closed. Two loose images followed by such a group "A" become
                // one icon "A" with two images.
                finish(item.ResourceName());
            } else if (!cursorsOnly && type == TypeBitmap) {
                // Loose images gathered so far are closed as an unnamed icon first; the assignment
                // below would discard them.
                finish(QString());
                current = std::make_unique<TIcon>();
                TSpanStream data(item.Data().Bytes());
                current->Images().AddBitmapStreams(data, nullptr, 0, data.Size());
                finish(item.ResourceName());
            }
        } catch (const std::exception&) {
            // A damaged item is skipped; a half-built bitmap icon with it.
            if (type == TypeBitmap) current.reset();
        }
    }
    // Loose images after the last group or bitmap still become an unnamed icon.
    finish(QString());
    return added;
}

// Compares the whole 32 bytes; those not listed in the array are 0. The stream needs at least 32
// bytes, which callers ensure with MinDcrFileSize, and it is left at position 32.
bool StartsWithEmptyEntry(TStream& stream) {
    uint8_t head[32];
    stream.SetPosition(0);
    stream.ReadBuffer(head, sizeof head);
    static const uint8_t empty[32] = {0, 0, 0, 0, 32, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0};
    return std::memcmp(head, empty, sizeof head) == 0;
}

bool Starts16Bit(TStream& stream) {
    uint8_t head[3];
    stream.SetPosition(0);
    stream.ReadBuffer(head, sizeof head);
    return head[0] == 0xFF && head[1] == 2 && head[2] == 0;
}

// The name that opens an entry header's fields after the type: a number (FF FF and the number)
// or UTF-16LE text up to a zero, as every 32-bit resource file stores names.
QString EntryName(const QByteArray& fields) {
    const auto unit = [&](qsizetype k) { return char16_t(uint8_t(fields[k]) | uint8_t(fields[k + 1]) << 8); };
    // The bytes FF FF 05 00 give the name "5", the same decimal form the resource types use.
    if (fields.size() >= 4 && unit(0) == 0xFFFF) return QString::number(unit(2));
    QString name;
    // Stops at the zero or at the last whole unit, so a name without a terminator cannot read past
    // the fields.
    for (qsizetype k = 0; k + 1 < fields.size() && unit(k) != 0; k += 2) name.append(QChar(unit(k)));
    return name;
}

// Entry by entry from the end of the empty entry, for files the resource reader gets nothing
// from: every bitmap becomes an icon.
void RawWalk(TStream& stream, TIconLibrary& library) {
    const int64_t size = stream.Size();
    stream.SetPosition(32);
    for (;;) {
        const int32_t dataSize = stream.ReadI32LE();
        // A size outside these limits, negative ones included, ends the walk without an error. The
        // lower limit also guarantees that each round moves forward.
        if (dataSize < 100 || dataSize > 36000000) return;
        const int32_t headerSize = stream.ReadI32LE();
        // The header size counts the two size fields and the type, 12 bytes in all, so the lower
        // limit keeps the length read below from going negative.
        if (headerSize < 12 || headerSize > TResModule::MaxHeaderSize) return;
        // Taken as 4 bytes, the length of a numeric type, so that the remaining header starts with
        // the name.
        stream.ReadU32LE(); // the type
        const QByteArray rest = stream.ReadBytes(headerSize - 12);
        const QString name = EntryName(rest);
        const int64_t dataStart = stream.Position();
        if (dataStart >= size) return;
        // Looks at the first four bytes of the data and steps back. A value of 40 is the size of a
        // bitmap information header and marks the entry as a bitmap, whatever its type says.
        const uint32_t first = stream.Remaining() >= 4 ? stream.ReadU32LE() : 0;
        stream.SetPosition(dataStart);
        if (first == 40) {
            auto icon = std::make_unique<TIcon>();
            icon->Images().AddBitmapStreams(stream, nullptr, 0, dataSize);
            library.Icons.AddIcon(name, std::move(icon));
            if (stream.Position() >= size) return;
        }
        // Counted from the start of the data, so it does not matter how far the image reader got.
        const int64_t next = dataStart + dataSize;
        if (next >= size) return;
        stream.SetPosition(next);
    }
}

// n bytes from the stream, zeros where it ends.
QByteArray ReadCompleted(TStream& stream, int64_t n) {
    QByteArray bytes = stream.ReadBytes(std::min(n, stream.Remaining()));
    bytes.append(QByteArray(qsizetype(n - bytes.size()), '\0'));
    return bytes;
}

[[noreturn]] void Fail(const QString& message) { throw Exception(message); }

} // namespace

bool LoadResIconsToLibrary(TStream& stream, TIconLibrary& library) {
    return LoadResToList(stream, library.Icons, false);
}

bool LoadResCursorsToLibrary(TStream& stream, TCursorLibrary& library) {
    return LoadResToList(stream, library.Cursors, true);
}

void ReadDcr16Bitmap(TStream& file, TMemoryStream& out) {
    // Reading at most what remains makes a file shorter than three bytes fail with the header
    // message below, not with a read error.
    QByteArray head = file.ReadBytes(std::min<int64_t>(3, file.Remaining()));
    if (head != QByteArray("\xFF\x02\x00", 3)) Fail(QStringLiteral("Header bad: is this a DCR?"));
    QByteArray name;
    for (;;) {
        // Checked before each byte: a name of 64 characters passes if its zero follows, and a 65th
        // character fails.
        if (file.Remaining() < 1 || name.size() > 64) Fail(QStringLiteral("DCR name is unrecoverable"));
        const char c = char(file.ReadU8());
        if (c == 0) break;
        name.append(c);
    }
    if (name.isEmpty()) Fail(QStringLiteral("DCR name is unrecoverable"));
    // The copy repeats the file's own layout, which LoadDcr16EntryToLibrary relies on to find the
    // fields.
    out.WriteBytes(head + name + '\0');
    // The memory flags (2 bytes) and the data size (4 bytes), copied without a check.
    out.WriteBytes(ReadCompleted(file, 6));

    // Missing bytes become 0, so a header cut before its bit count fails the checks below instead
    // of being read as something else.
    const QByteArray header = ReadCompleted(file, 40);
    TByteReader h(header);
    const uint32_t biSize = h.U32LE();
    const int32_t width = h.I32LE(), height = h.I32LE();
    const uint16_t planes = h.U16LE(), bitCount = h.U16LE();
    const uint32_t compression = h.U32LE(), sizeImage = h.U32LE();
    if (biSize != 40) Fail(QStringLiteral("Bad TBITMAPINFOHEADER biSize: ") + QString::number(biSize));
    if (planes != 1) Fail(QStringLiteral("Bad biPlanes"));
    if (bitCount != 1 && bitCount != 4 && bitCount != 8) Fail(QStringLiteral("Bad biBitCount"));
    const int colours = 1 << bitCount;
    switch (compression) {
    case 0:
    case 3: break;
    // Each run-length form fits one depth: RLE8 needs 8 bits (256 colours) and RLE4 needs 4 bits
    // (16 colours).
    case 1: if (colours != 256) Fail(QStringLiteral("RLE8 mismatch")); break;
    case 2: if (colours != 16) Fail(QStringLiteral("RLE4 mismatch")); break;
    default: Fail(QStringLiteral("Bad biCompression"));
    }
    out.WriteBytes(header);
    // The full table for the depth, 16 * 4 = 64 bytes at 4 bits, filled up with zeros if the file
    // ends inside it.
    out.WriteBytes(ReadCompleted(file, int64_t(colours) * 4));
    if (compression == 1 || compression == 2) {
        // Run-length data: at most what the file holds; the decoder completes short data.
        out.WriteBytes(file.ReadBytes(std::min<int64_t>(sizeImage, file.Remaining())));
        return;
    }
    // The rows the sides need, whatever the header's image size says (it may be 0, or huge).
    const int64_t w = std::min<int64_t>(std::llabs(int64_t(width)), TIconImage::MaxSide);
    // A negative height marks top-down rows, so its absolute value counts; widening first keeps
    // the smallest 32-bit value from overflowing. The limit bounds how many zeros a huge declared
    // side can add.
    const int64_t rows = std::min<int64_t>(std::llabs(int64_t(height)), TIconImage::MaxSide);
    // Rows are padded to 4 bytes: 10 pixels at 4 bits are 40 bits, and (40 + 31) / 32 * 4 = 8
    // bytes.
    const int64_t stride = (w * bitCount + 31) / 32 * 4;
    out.WriteBytes(ReadCompleted(file, stride * rows));
}

void LoadDcr16EntryToLibrary(TMemoryStream& stream, TIconLibrary& library) {
    // Steps over the three type bytes. The stream has to be a copy made by ReadDcr16Bitmap,
    // because nothing is checked again here.
    stream.SetPosition(3);
    QByteArray name;
    for (char c; stream.Remaining() > 0 && (c = char(stream.ReadU8())) != 0;) name.append(c);
    stream.ReadU16LE(); // memory flags
    const uint32_t dataSize = stream.ReadU32LE();
    auto icon = std::make_unique<TIcon>();
    icon->Images().AddBitmapStreams(stream, nullptr, 0, dataSize);
    library.Icons.AddIcon(FromCp1252(name), std::move(icon));
}

void LoadDcrStreamToIconLibrary(TStream& stream, TIconLibrary& library) {
    // Also protects the checks of the first bytes, which read up to 32 bytes without looking at
    // the size.
    if (stream.Size() < MinDcrFileSize) return;
    if (StartsWithEmptyEntry(stream)) {
        stream.SetPosition(0);
        // False covers both an unreadable module and one that gave no icon. RawWalk sets its own
        // position, so where the reader stopped does not matter.
        if (!LoadResIconsToLibrary(stream, library)) RawWalk(stream, library);
    } else if (Starts16Bit(stream)) {
        TMemoryStream copy;
        stream.SetPosition(0);
        // All checks run while the copy is filled, so a bad file raises before anything is added
        // to the library.
        ReadDcr16Bitmap(stream, copy);
        LoadDcr16EntryToLibrary(copy, library);
    }
}

void LoadDcrFileToIconLibrary(const QString& fileName, TIconLibrary& library) {
    TFileStream file(fileName, fmOpenRead | fmShareDenyNone);
    LoadDcrStreamToIconLibrary(file, library);
}

void LoadDcrStreamToCursorLibrary(TStream& stream, TCursorLibrary& library) {
    // Unlike the icon loader, this one has no raw walk and no 16-bit path, and it swallows errors.
    // Cursors added before an error stay in the library.
    try {
        if (stream.Size() < MinDcrFileSize || !StartsWithEmptyEntry(stream)) return;
        stream.SetPosition(0);
        LoadResCursorsToLibrary(stream, library);
    } catch (const std::exception&) {
        // Never raises: an unreadable file adds nothing.
    }
}

void LoadDcrFileToCursorLibrary(const QString& fileName, TCursorLibrary& library) {
    // Opened outside the try block of the stream loader, so a file that cannot be opened still
    // raises.
    TFileStream file(fileName, fmOpenRead | fmShareDenyNone);
    LoadDcrStreamToCursorLibrary(file, library);
}

void LoadDcrFileToIcon(const QString& fileName, TIcon& icon) {
    TIconLibrary library;
    // Loads into a temporary library whose images are then moved out one by one. The loop below
    // takes index 0 each time and ends because TakeFrom shrinks the source.
    LoadDcrFileToIconLibrary(fileName, library);
    for (int i = 0; i < library.GetCount(); ++i) {
        TIcon* found = library.GetIcon(i);
        while (found && found->Images().Count() > 0) icon.Images().TakeFrom(found, 0);
    }
}

} // namespace glint
