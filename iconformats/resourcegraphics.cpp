/*
 * Gives bitmap, icon and cursor resources their picture behaviour on top of raw resource bytes.
 * Sizes and formats are read straight from the stored headers. Pictures are loaded by putting a
 * file header in front of the data, and stored by writing the picture out and keeping the part a
 * resource holds. Icon and cursor groups are directories whose entries name their images by number
 * within the same module. Deleting an image or a group therefore updates the other side, and a
 * flag on the group stops the two from calling each other without end.
 */
#include "iconformats/resourcegraphics.h"
#include "iconformats/bitmapfiles.h"
#include "iconformats/iconpicture.h"
#include <cstring>
#include "platform/defaultpalettes.h"
#include "platform/dib.h"
#include "platform/endian.h"

namespace glint {

namespace {

// Defaults of new items.
constexpr int kImageSide = 32;
constexpr int kImageBits = 4;
// The centre of a 32 x 32 image.
constexpr int kHotSpot = 16;
constexpr int kBitmapWidth = 128;
constexpr int kBitmapHeight = 96;

// Does no range check: call Holds for the same range first. The pointer is good only until the
// data change.
const uint8_t* At(const TResourceDetails& d, int offset) {
    return reinterpret_cast<const uint8_t*>(d.Data().Memory()) + offset;
}
// The end may coincide with the end of the data: 40 bytes hold (0, 40) but not (14, 40). The sum
// is made in 64 bits, so it cannot wrap for the int offsets used here.
bool Holds(const TResourceDetails& d, int64_t offset, int64_t count) {
    return offset >= 0 && count >= 0 && offset + count <= d.Data().Bytes().size();
}

// An unsupported bit count or compression gives pfCustom instead of an exception, so asking an odd
// bitmap for its format does not fail.
TPixelFormat BitmapFormat(uint16_t bits, uint32_t compression) {
    try {
        return IconPixelFormat(bits, compression);
    } catch (const Exception&) {
        return pfCustom;
    }
}

QByteArray InfoHeader(int width, int height, int bits, uint32_t compression, uint32_t imageSize, uint32_t colours) {
    QByteArray h(40, '\0');
    TBitmapInfoHeader info;
    info.biWidth = width;
    info.biHeight = height;
    info.biBitCount = uint16_t(bits);
    info.biCompression = compression;
    info.biSizeImage = imageSize;
    info.biClrUsed = colours;
    info.biClrImportant = colours;
    EncodeBitmapInfoHeader(info, reinterpret_cast<uint8_t*>(h.data()));
    return h;
}

// 0x4D42 in little-endian order is "BM". The pixel offset is at 10, and the reserved bytes between
// it and the size stay zero.
QByteArray FileHeader(uint32_t size, uint32_t pixels) {
    QByteArray h(14, '\0');
    uint8_t* p = reinterpret_cast<uint8_t*>(h.data());
    PutU16LE(p, 0x4D42);
    PutU32LE(p + 2, size);
    PutU32LE(p + 10, pixels);
    return h;
}

// The old data are cleared before bytes is written, so bytes must be a separate array. The
// position returns to 0 for the next reader.
void Replace(TResourceDetails& d, const QByteArray& bytes) {
    d.Data().Clear();
    d.Data().WriteBytes(bytes);
    d.Data().SetPosition(0);
}

// Returns the group type that belongs to an image's type: cursors (1) are listed in groups of type
// 12, icons in groups of type 14.
QString MemberTypeOf(const TResourceDetails& image) {
    return image.ResourceType() == QLatin1String("1") ? QStringLiteral("12") : QStringLiteral("14");
}

// Gives -1 for a name that is no number. Directory entries hold 0 to 65535, so -1 matches none of
// them.
int NameNumber(const TResourceDetails& d) {
    try {
        return ResourceNameToInt(d.ResourceName());
    } catch (const Exception&) {
        return -1;
    }
}

} // namespace

// ---- pictures -----------------------------------------------------------------------------

void TGraphicsResourceDetails::SetImage(TGraphic& picture) {
    Data().Clear();
    picture.SaveToStream(Data());
    Data().SetPosition(0);
}

void TBitmapResourceDetails::InitNew() {
    // A row of 128 pixels at 3 bytes is 384 bytes, already a multiple of four; 96 rows make 36864
    // zero bytes, a black picture.
    const uint32_t rows = uint32_t(DibRowBytes(kBitmapWidth, 24)) * kBitmapHeight;
    Replace(*this, InfoHeader(kBitmapWidth, kBitmapHeight, 24, BI_RGB, rows, 0) + QByteArray(rows, '\0'));
}

void TDIBResourceDetails::InitNew() {
    // The base builds the bitmap without a file header, then the header is put in front. The
    // joined array is complete before Replace clears the data.
    TBitmapResourceDetails::InitNew();
    Replace(*this, FileHeader(54, 54) + Data().Bytes());
}

bool TDIBResourceDetails::SupportsDataType(int64_t size, const uint8_t* data) {
    // 18 bytes are the file header plus the size field of the info header, the last thing read
    // here. Both reserved words must be zero.
    if (size < 18 || !data || GetU16LE(data) != 0x4D42 || GetU16LE(data + 6) != 0 || GetU16LE(data + 8) != 0)
        return false;
    const uint32_t header = GetU32LE(data + 14);
    // The sizes of the plain, version 4 and version 5 info headers.
    return header == 40 || header == 108 || header == 124;
}

int TBitmapResourceDetails::GetWidth() const {
    return Holds(*this, HeaderOffset(), 40) ? GetI32LE(At(*this, HeaderOffset() + 4)) : 0;
}

// The height keeps its sign; a bitmap stored with its top row first has a negative one.
int TBitmapResourceDetails::GetHeight() const {
    return Holds(*this, HeaderOffset(), 40) ? GetI32LE(At(*this, HeaderOffset() + 8)) : 0;
}

TPixelFormat TBitmapResourceDetails::GetPixelFormat() const {
    // Data too short for an info header report pfDevice, which tells them apart from the pfCustom
    // of an unsupported format.
    if (!Holds(*this, HeaderOffset(), 40)) return pfDevice;
    return BitmapFormat(GetU16LE(At(*this, HeaderOffset() + 14)), GetU32LE(At(*this, HeaderOffset() + 16)));
}

std::unique_ptr<TGraphic> TBitmapResourceDetails::GetImage() const {
    QByteArray file = Data().Bytes();
    if (HeaderOffset() == 0) {
        // A file header whose pixel offset points behind the colour table, so that the
        // picture finds the rows.
        uint32_t pixels = 14;
        if (file.size() >= 40) {
            const TBitmapInfoHeader h = DecodeBitmapInfoHeader(reinterpret_cast<const uint8_t*>(file.constData()));
            uint64_t colours = h.biClrUsed;
            // No count given means the full table for the bit depth. An 8-bit bitmap with a
            // 40-byte header then has 256 colours, and its rows start at 14 + 40 + 1024 = 1078.
            if (h.biBitCount <= 8 && colours == 0) colours = uint64_t(1) << h.biBitCount;
            // Colour masks follow the header only when it is the 40-byte one; larger headers
            // contain them.
            uint64_t masks = h.biCompression == BI_BITFIELDS && h.biSize == 40 ? 12 : 0;
            // Computed in 64 bits and capped, because the header size and colour count come from
            // the data and could overflow 32 bits.
            pixels = uint32_t(std::min<uint64_t>(14 + uint64_t(h.biSize) + masks + 4 * colours, UINT32_MAX));
        }
        file = FileHeader(uint32_t(file.size() + 14), pixels) + file;
    }
    auto picture = std::make_unique<TBitmapFix32>();
    TMemoryStream stream(file);
    picture->LoadFromStream(stream);
    if (Holds(*this, HeaderOffset(), 40)) {
        const uint32_t compression = GetU32LE(At(*this, HeaderOffset() + 16));
        const uint16_t bits = GetU16LE(At(*this, HeaderOffset() + 14));
        // A run-length picture may come out of the reader in another format; it is converted back
        // to the depth its header states.
        if (compression == BI_RLE8 || compression == BI_RLE4) {
            const TPixelFormat format = bits == 1 ? pf1bit : bits == 4 ? pf4bit : bits == 8 ? pf8bit : pf24bit;
            if (picture->Bitmap().PixelFormat() != format) picture->Bitmap().SetPixelFormat(format);
        }
    }
    return picture;
}

void TBitmapResourceDetails::SetImage(TGraphic& picture) {
    TMemoryStream file;
    picture.SaveToStream(file);
    // Drops the 14-byte file header, which a bitmap resource does not store. GetImage makes a new
    // one when the data are read.
    Replace(*this, file.Bytes().mid(14));
}

std::unique_ptr<TGraphic> TDIBResourceDetails::GetImage() const { return TBitmapResourceDetails::GetImage(); }

void TDIBResourceDetails::SetImage(TGraphic& picture) {
    TMemoryStream file;
    picture.SaveToStream(file);
    Replace(*this, file.Bytes());
}

// ---- icon and cursor images ---------------------------------------------------------------

void TIconCursorResourceDetails::InitNew() {
    QByteArray data;
    // Cursor data start with the hot spot, two 16-bit words in front of the info header.
    if (IsCursor()) {
        data.resize(4);
        PutU16LE(reinterpret_cast<uint8_t*>(data.data()), kHotSpot);
        PutU16LE(reinterpret_cast<uint8_t*>(data.data()) + 2, kHotSpot);
    }
    // The height in the header is doubled, 64 for a 32-pixel image, because it counts the colour
    // rows and the mask rows.
    data += InfoHeader(kImageSide, kImageSide * 2, kImageBits, BI_RGB, 0, 16);
    for (const TRGB& c : PalRGB_DEFAULT16) {
        // Colour table entries are stored blue, green, red, zero.
        const char entry[4] = {char(c.b), char(c.g), char(c.r), 0};
        data.append(entry, 4);
    }
    data += QByteArray(DibRowBytes(kImageSide, kImageBits) * kImageSide, '\0');
    // One mask bit per pixel, 128 bytes. All bits set over black colour rows make the new image
    // fully transparent. Rows of 32 bits need no padding.
    data += QByteArray(kImageSide * kImageSide / 8, char(0xFF));
    Replace(*this, data);
}

bool TIconCursorResourceDetails::IsPng() const {
    const int at = HeaderOffset();
    return Holds(*this, at, 4) && At(*this, at)[0] == 0x89 && std::memcmp(At(*this, at + 1), "PNG", 3) == 0;
}

int TIconCursorResourceDetails::GetWidth() const {
    const int at = HeaderOffset();
    // A PNG has its width 16 bytes in, after the 8-byte signature and the length and name of the
    // first chunk, in big-endian order; the height follows at 20. Masking the top bit keeps the
    // int from going negative.
    if (IsPng()) return Holds(*this, at + 16, 4) ? int(GetU32BE(At(*this, at + 16)) & 0x7FFFFFFF) : 0;
    return Holds(*this, at, 40) ? GetI32LE(At(*this, at + 4)) : 0;
}

int TIconCursorResourceDetails::GetHeight() const {
    const int at = HeaderOffset();
    if (IsPng()) return Holds(*this, at + 20, 4) ? int(GetU32BE(At(*this, at + 20)) & 0x7FFFFFFF) : 0;
    // Half the stored height, which includes the mask rows: 64 gives 32.
    return Holds(*this, at, 40) ? GetI32LE(At(*this, at + 8)) / 2 : 0;
}

TPixelFormat TIconCursorResourceDetails::GetPixelFormat() const {
    if (IsPng()) return pf32bit;
    const int at = HeaderOffset();
    if (!Holds(*this, at, 40)) return IconPixelFormat(0, 0);
    return IconPixelFormat(GetU16LE(At(*this, at + 14)), GetU32LE(At(*this, at + 16)));
}

int TIconCursorResourceDetails::GetBitCount() const {
    // A PNG image counts as 32 bits whatever its own colour type is.
    if (IsPng()) return 32;
    return Holds(*this, HeaderOffset(), 40) ? GetU16LE(At(*this, HeaderOffset() + 14)) : 0;
}

int TIconCursorResourceDetails::GetPlanes() const {
    if (IsPng()) return 1;
    return Holds(*this, HeaderOffset(), 40) ? GetU16LE(At(*this, HeaderOffset() + 12)) : 0;
}

int TIconCursorResourceDetails::GetColourCount() const {
    const int bits = GetBitCount();
    if (IsPng() || bits > 8 || !Holds(*this, HeaderOffset(), 40)) return 0;
    const uint32_t used = GetU32LE(At(*this, HeaderOffset() + 32));
    const uint64_t colours = used ? used : uint64_t(1) << bits;
    // The result goes into a one-byte directory field, where 0 stands for 256 or more: 4 bits give
    // 16, 8 bits with no count given yield 256 and so 0.
    return colours > 255 ? 0 : int(colours);
}

std::unique_ptr<TGraphic> TIconCursorResourceDetails::GetImage() const {
    std::unique_ptr<TExIconCursor> picture;
    if (IsCursor()) picture = std::make_unique<TExCursor>();
    else picture = std::make_unique<TExIcon>();
    const QByteArray& data = Data().Bytes();
    if (data.isEmpty()) return picture;
    // Wraps the data as a file with one image so that the picture's own loader can read it: 6
    // bytes of header and a 16-byte entry, with the data at offset 22.
    QByteArray stream(22, '\0');
    uint8_t* p = reinterpret_cast<uint8_t*>(stream.data());
    PutU16LE(p + 2, IsCursor() ? 2 : 1);
    PutU16LE(p + 4, 1);
    // A side of 256 wraps to 0 in the byte, which is how the directory writes 256.
    p[6] = uint8_t(GetWidth());
    p[7] = uint8_t(GetHeight());
    p[8] = uint8_t(GetColourCount());
    PutU16LE(p + 10, uint16_t(GetPlanes()));
    PutU16LE(p + 12, uint16_t(GetBitCount()));
    PutU32LE(p + 14, uint32_t(data.size()));
    PutU32LE(p + 18, 22);
    TMemoryStream s(stream + data);
    picture->LoadFromStream(s);
    return picture;
}

void TIconCursorResourceDetails::SetImage(TGraphic& picture) {
    auto* icon = dynamic_cast<TExIconCursor*>(&picture);
    if (!icon) {
        TGraphicsResourceDetails::SetImage(picture);
        return;
    }
    const TExIconImage& image = *icon->CurrentImage();
    if (image.Data.isEmpty()) throw EInvalidGraphic(QStringLiteral("Invalid Icon or Cursor"));
    // A copy, so the picture is left alone. When an icon image goes into a cursor item, the item's
    // present hot spot is put in front of it, or zeros if the item has fewer than four bytes.
    QByteArray data = image.Data;
    // An image of the other kind gains or loses the hot spot.
    if (image.IsIcon && IsCursor()) data = (Data().Bytes().size() >= 4 ? Data().Bytes().left(4) : QByteArray(4, '\0')) + data;
    else if (!image.IsIcon && !IsCursor()) data.remove(0, 4);
    Replace(*this, data);
}

void TIconCursorResourceDetails::BeforeDelete() {
    TResourceModule* module = Owner();
    if (!module) return;
    const QString groupType = MemberTypeOf(*this);
    for (int i = 0; i < module->GetResourceCount(); ++i) {
        auto* group = dynamic_cast<TIconCursorGroupResourceDetails*>(module->GetResourceDetails(i));
        if (group && group->ResourceType() == groupType && group->ContainsImage(*this)) {
            // RemoveImage can delete the whole group and shift the module's list, so the loop must
            // not go on after it. Only the first group that lists the image loses its entry.
            group->RemoveImage(*this);
            return;
        }
    }
}

// ---- groups -------------------------------------------------------------------------------

void TIconCursorGroupResourceDetails::InitNew() {
    TResourceModule* module = Owner();
    // A new group comes with a first image created in the same module, so it cannot be made
    // without one.
    if (!module) throw EInvalidOperation(QStringLiteral("A new resource needs its module"));
    const TResourceDetailsClass& cls = IsCursorGroup() ? ResourceDetailsClassOf<TCursorResourceDetails>()
                                                       : ResourceDetailsClassOf<TIconResourceDetails>();
    TResourceDetails* image =
        TResourceDetails::CreateNew(cls, module, ResourceLanguage, module->GetUniqueResourceName(MemberType()));
    // The 6-byte directory header and one 14-byte entry, which ends in the image's number rather
    // than a file offset.
    QByteArray dir(6 + 14, '\0');
    uint8_t* p = reinterpret_cast<uint8_t*>(dir.data());
    PutU16LE(p + 2, IsCursorGroup() ? 2 : 1);
    PutU16LE(p + 4, 1);
    uint8_t* e = p + 6;
    // Cursor entries hold width and height as two words; icon entries use single bytes, followed
    // by the colour count.
    if (IsCursorGroup()) {
        PutU16LE(e, kImageSide);
        PutU16LE(e + 2, kImageSide);
    } else {
        e[0] = kImageSide;
        e[1] = kImageSide;
        e[2] = 16;
    }
    PutU16LE(e + 4, 1);
    PutU16LE(e + 6, kImageBits);
    // Without an image the entry keeps size 0 and number 0.
    PutU32LE(e + 8, image ? uint32_t(image->Data().Size()) : 0);
    PutU16LE(e + 12, image ? uint16_t(NameNumber(*image)) : 0);
    Replace(*this, dir);
}

int TIconCursorGroupResourceDetails::GetImageCount() const {
    if (!Holds(*this, 0, 6)) return 0;
    const int count = GetU16LE(At(*this, 4));
    // The stored count is limited to the entries that really fit: 34 bytes claiming 5 images hold
    // (34 - 6) / 14 = 2. Loops over the entries rely on this to stay inside the data.
    return std::min<int>(count, int((Data().Bytes().size() - 6) / 14));
}

// The index must be below GetImageCount(), as nothing is checked here. The number is the last word
// of the entry: for index 1 at 6 + 14 + 12 = 32.
int TIconCursorGroupResourceDetails::GetImageId(int index) const { return GetU16LE(At(*this, 6 + 14 * index + 12)); }

TIconCursorResourceDetails* TIconCursorGroupResourceDetails::GetImage(int index) const {
    TResourceModule* module = Owner();
    if (!module || index < 0 || index >= GetImageCount()) return nullptr;
    const int id = GetImageId(index);
    const QString type = MemberType();
    // The first item of the number (from the module's lookup index while one lives) is the image
    // but where it is no image: an item whose data did not read as one.
    TResourceDetails* first = module->FindNumberedResource(type, id);
    if (!first) return nullptr;
    if (auto* image = dynamic_cast<TIconCursorResourceDetails*>(first)) return image;
    // Only the first item with the number is found by the lookup, so later ones are searched by
    // hand for one that is an image.
    for (int i = module->IndexOfResource(first) + 1; i < module->GetResourceCount(); ++i) {
        auto* image = dynamic_cast<TIconCursorResourceDetails*>(module->GetResourceDetails(i));
        if (image && image->ResourceType() == type && NameNumber(*image) == id) return image;
    }
    return nullptr;
}

void TIconCursorGroupResourceDetails::AddImage(TIconCursorResourceDetails& image) {
    QByteArray dir = Data().Bytes();
    const int count = GetImageCount();
    if (dir.size() < 6) dir = QByteArray(6, '\0');
    // Bytes behind the last counted entry are cut off, so the new entry lands exactly at index
    // count.
    dir.truncate(6 + 14 * count);
    QByteArray entry(14, '\0');
    uint8_t* e = reinterpret_cast<uint8_t*>(entry.data());
    if (IsCursorGroup()) {
        PutU16LE(e, uint16_t(image.GetWidth()));
        PutU16LE(e + 2, uint16_t(image.GetHeight()));
    } else {
        // Sides of 256 become 0 in these bytes.
        e[0] = uint8_t(image.GetWidth());
        e[1] = uint8_t(image.GetHeight());
        e[2] = uint8_t(image.GetColourCount());
    }
    PutU16LE(e + 4, uint16_t(image.GetPlanes()));
    PutU16LE(e + 6, uint16_t(image.GetBitCount()));
    PutU32LE(e + 8, uint32_t(image.Data().Size()));
    PutU16LE(e + 12, uint16_t(NameNumber(image)));
    dir += entry;
    PutU16LE(reinterpret_cast<uint8_t*>(dir.data()) + 2, IsCursorGroup() ? 2 : 1);
    PutU16LE(reinterpret_cast<uint8_t*>(dir.data()) + 4, uint16_t(count + 1));
    Replace(*this, dir);
}

bool TIconCursorGroupResourceDetails::ContainsImage(const TIconCursorResourceDetails& image) const {
    if (image.ResourceType() != MemberType()) return false;
    const int id = NameNumber(image);
    for (int i = 0; i < GetImageCount(); ++i)
        if (GetImageId(i) == id) return true;
    return false;
}

void TIconCursorGroupResourceDetails::RemoveEntry(int index) {
    // Edits a copy and takes the count before anything changes. The index must be below that
    // count, or the stored count would no longer match the entries.
    QByteArray dir = Data().Bytes();
    const int count = GetImageCount();
    dir.truncate(6 + 14 * count);
    dir.remove(6 + 14 * index, 14);
    PutU16LE(reinterpret_cast<uint8_t*>(dir.data()) + 4, uint16_t(count - 1));
    Replace(*this, dir);
}

void TIconCursorGroupResourceDetails::RemoveImage(TIconCursorResourceDetails& image) {
    if (image.ResourceType() != MemberType()) return;
    const int id = NameNumber(image);
    for (int i = 0; i < GetImageCount(); ++i) {
        if (GetImageId(i) != id) continue;
        RemoveEntry(i);
        // A group that loses its last image is deleted too, unless it is already in BeforeDelete,
        // where a second deletion would start over.
        if (GetImageCount() == 0 && !Deleting && Owner()) {
            const int self = Owner()->IndexOfResource(this);
            if (self >= 0) Owner()->DeleteResource(self);
        }
        // The group may have been freed by the deletion above, so no member may be touched after
        // it.
        return;
    }
}

void TIconCursorGroupResourceDetails::BeforeDelete() {
    TResourceModule* module = Owner();
    // Deleting a member runs its own BeforeDelete, which calls RemoveImage on this group. The flag
    // lets that take out the entry without deleting the group again.
    Deleting = true;
    while (GetImageCount() >= 1) {
        // Each round removes at least one entry, through the member's deletion or directly, so the
        // loop ends even when members are missing.
        const int before = GetImageCount();
        TIconCursorResourceDetails* image = module ? GetImage(0) : nullptr;
        if (image) module->DeleteResource(module->IndexOfResource(image));
        // A missing member, or one that another group claimed first, leaves the entry: drop it.
        if (GetImageCount() == before) RemoveEntry(0);
    }
    Deleting = false;
}

// ---- registration -------------------------------------------------------------------------

void RegisterResourceGraphics() {
    // The static initialiser runs once however often the function is called, so callers such as
    // TResModule::LoadFromStream need not check first.
    static const bool done = [] {
        RegisterResourceDetails(ResourceDetailsClassOf<TBitmapResourceDetails>());
        RegisterResourceDetails(ResourceDetailsClassOf<TDIBResourceDetails>());
        RegisterResourceDetails(ResourceDetailsClassOf<TIconGroupResourceDetails>());
        RegisterResourceDetails(ResourceDetailsClassOf<TCursorGroupResourceDetails>());
        RegisterResourceDetails(ResourceDetailsClassOf<TIconResourceDetails>());
        RegisterResourceDetails(ResourceDetailsClassOf<TCursorResourceDetails>());
        RegisterExIconFormats();
        return true;
    }();
    (void)done;
}

namespace {
// Registers the classes during static initialisation, before main runs.
struct Registration {
    Registration() { RegisterResourceGraphics(); }
} registration;
} // namespace

} // namespace glint
