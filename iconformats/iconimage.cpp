// The icon image: its data, loading, checks, texts, comparisons and stream forms.
#include "iconformats/iconimage.h"
#include "graphics/bitmapops.h"
#include "iconformats/icon.h"
#include "iconformats/bitmapfiles.h"
#include "iconformats/pngcodec.h"
#include "iconformats/resourcemodule.h"
#include "platform/colormatch.h"
#include "platform/endian.h"
#include "platform/mappedbytes.h"
#include "platform/sharedbytes.h"
#include "platform/bitmap.h"
#include <atomic>
#include <cstring>

namespace glint {

QString SInverted = QStringLiteral("Inverted");
QString STransparent = QStringLiteral("Transparent");
QString SInvalidResourceSize = QStringLiteral("Invalid resource size");
QString SInvalidImage = QStringLiteral("Invalid image");
QString SPacked = QStringLiteral("packed");

namespace {

[[noreturn]] void InvalidImage() { throw EIconImageError(SInvalidImage); }

// Depths not listed give an empty text, so the short description of an image without data reads
// "0x0x".
const char* ShortDepthText(int bits) {
    switch (bits) {
    case 1: return "2";
    case 4: return "16";
    case 8: return "256";
    case 16: return "65k";
    case 24: return "16M";
    case 32: return "32bpp";
    default: return "";
    }
}

const char* LongDepthText(int bits) {
    switch (bits) {
    case 1: return "2 colors";
    case 4: return "16 colors";
    case 8: return "256 colors";
    case 16: return "65k colors";
    case 24: return "True Color";
    case 32: return "32 bpp";
    default: return "";
    }
}

// Reads exactly n bytes or reports false; n is checked against what the stream holds first.
bool TryReadBytes(TStream& stream, int64_t n, QByteArray& out) {
    // A damaged size field near 4 GB is refused here, before anything is allocated for it.
    if (n < 0 || n > stream.Remaining()) return false;
    out = stream.ReadBytes(n);
    return true;
}

// Scopes of TDeferUnpacking and of TKeepUnpacked open on this thread.
thread_local int deferScopes = 0;
// Counters and not flags, so that leaving an inner scope keeps an outer one in force. While this
// one is above zero, CheckImage leaves PNG data it had to decode in unpacked form.
thread_local int keepScopes = 0;
// Counts only together with deferScopes: PNG data with a sane header may then wait without having
// been decoded once.
thread_local int uncheckedScopes = 0;
// Needs both of the scopes above as well; LoadFromModule then leaves even the header unread until
// CheckWaiting is called.
thread_local int onUseScopes = 0;

// Sides and depth as a bitmap header of an icon gives them: the stored height covers image and
// mask, and a zero side takes the other one.
struct TDibSides {
    uint32_t w, h, depth;
    // The sides are unsigned, so a negative width such as -1 becomes 4294967295 and fails like any
    // oversized one.
    bool Fit() const { return depth <= 32 && w <= uint32_t(TIconImage::MaxSide) && h <= uint32_t(TIconImage::MaxSide); }
};

TDibSides DibSides(const uint8_t* header) {
    TDibSides s;
    // Planes times bits per pixel. Two 16-bit factors cannot overflow the 32-bit product.
    s.depth = uint32_t(GetU16LE(header + 12)) * GetU16LE(header + 14);
    s.w = GetU32LE(header + 4);
    const uint32_t storedHeight = GetU32LE(header + 8);
    s.h = storedHeight >> 1;
    // Width 32 with stored height 64 gives 32x32; width 0 with stored height 96 gives 48x48. A
    // stored height of 0, 1 or below zero makes the image as high as it is wide.
    if (s.w == 0) s.w = s.h;
    else if (int32_t(storedHeight) < 2) s.h = s.w;
    return s;
}

// PNG data whose header chunk leads and holds a picture the format allows, of sides an image
// may have: what an image waiting unchecked answers from.
bool SaneHeader(const QByteArray& data) {
    // 33 bytes are the signature (8), the chunk's length and type (8), its 13 data bytes and its
    // checksum (4). The checksum is not verified here.
    if (data.size() < 33 || std::memcmp(data.constData(), PngSignature, 8) != 0 ||
        std::memcmp(data.constData() + 8, "\0\0\0\x0DIHDR", 8) != 0)
        return false;
    const uint8_t* h = BytesOf(data) + 16;
    const uint32_t w = GetU32BE(h), hgt = GetU32BE(h + 4);
    // Behind the two sides follow bit depth, colour type, compression, filter and interlace
    // method. Passing says nothing about the picture data, so a later unpacking can still fail.
    return w > 0 && hgt > 0 && w <= uint32_t(TIconImage::MaxSide) && hgt <= uint32_t(TIconImage::MaxSide) &&
           pngcodec::ValidDepth(h[9], h[8]) && h[10] == 0 && h[11] == 0 && h[12] <= 1;
}

// The entry scanned PNG bytes are held under while they wait (the image made of them has its
// own): what an icon file's directory gives PNG data.
TIconDirEntry ScannedEntry(const QByteArray& data) {
    TIconDirEntry e;
    const uint32_t w = GetPngWidth(BytesOf(data), data.size()), h = GetPngHeight(BytesOf(data), data.size());
    // The entry has one byte for a side, so 48 is stored as 48, while 256 and anything larger
    // become 0. Code that needs the real side has to ask the PNG header.
    e.bWidth = w > 255 ? 0 : uint8_t(w);
    e.bHeight = h > 255 ? 0 : uint8_t(h);
    e.wPlanes = 1;
    e.wBitCount = 32;
    e.dwBytesInRes = uint32_t(data.size());
    return e;
}

} // namespace

// The counters belong to the thread: a scope must end on the thread that opened it, and images
// loaded on other threads are not affected by it.
TIconImage::TDeferUnpacking::TDeferUnpacking() { ++deferScopes; }
TIconImage::TDeferUnpacking::~TDeferUnpacking() { --deferScopes; }
TIconImage::TDeferChecking::TDeferChecking() { ++uncheckedScopes; }
TIconImage::TDeferChecking::~TDeferChecking() { --uncheckedScopes; }
TIconImage::TKeepUnpacked::TKeepUnpacked() { ++keepScopes; }
TIconImage::TKeepUnpacked::~TKeepUnpacked() { --keepScopes; }
TIconImage::TCheckOnUse::TCheckOnUse() { ++onUseScopes; }
TIconImage::TCheckOnUse::~TCheckOnUse() { --onUseScopes; }

// These 12 bytes are common to icon files and resource groups. What follows them differs, a 32-bit
// offset in a file and a 16-bit resource number in a group, and is read by the callers.
TIconDirEntry TIconDirEntry::Decode(const uint8_t* p) {
    TIconDirEntry e;
    e.bWidth = p[0];
    e.bHeight = p[1];
    e.bColorCount = p[2];
    e.bReserved = p[3];
    e.wPlanes = GetU16LE(p + 4);
    e.wBitCount = GetU16LE(p + 6);
    e.dwBytesInRes = GetU32LE(p + 8);
    return e;
}

void TIconDirEntry::Encode(uint8_t* p) const {
    p[0] = bWidth;
    p[1] = bHeight;
    p[2] = bColorCount;
    p[3] = bReserved;
    PutU16LE(p + 4, wPlanes);
    PutU16LE(p + 6, wBitCount);
    PutU32LE(p + 8, dwBytesInRes);
}

namespace {
std::atomic<uint64_t> lastSerial{0};
}

// The atomic increment gives images made on different threads different serials; the first one
// gets 1.
TIconImage::TIconImage() : serial_(++lastSerial) {}
TIconImage::~TIconImage() = default;

void TIconImage::EncodePixels() const {
    // Images are never defined const; encoding changes what is stored, not what is seen.
    auto& self = const_cast<TIconImage&>(*this);
    // Cleared before the write, since anything called during it that looks at this flag would
    // otherwise come back here. With no bitmap held there is nothing to write, and the flag simply
    // stays off.
    pixelsNewer_ = false;
    if (!editImage_) return;
    try {
        ReplaceImagePicture(self, *editImage_, editMask_.get(), 0);
    } catch (...) {
        // Newer until written: a write that failed leaves the pixels waiting as before.
        pixelsNewer_ = true;
        throw;
    }
}

void TIconImage::UnpackPixels() {
    // Waiting edits go into the data first, because the bitmap is rebuilt from the data below and
    // they would be lost.
    if (pixelsNewer_) EncodePixels();
    // A new bitmap, decoded into the pixel block of the one it replaces; what Render does not
    // overwrite (an image without data, a failed decode) is left as a new bitmap's.
    auto image = std::make_unique<TBitmap>();
    if (editImage_) image->Swap(*editImage_);
    editImage_ = std::move(image);
    if (!editMask_) editMask_ = NewMonoBitmap();
    try {
        Render(nullptr, editImage_.get(), ColorNone, editMask_.get());
    } catch (...) {
        // After a failed decode the bitmap may hold the old picture's pixels or half of the new
        // one, so it is emptied before the error goes on.
        editImage_->Clear();
        throw;
    }
    if (!HasData()) editImage_->Clear();
}

void TIconImage::PixelsChanged() {
    if (!editImage_) return;
    // Width, height and depth are answered from the stored data, so a bitmap that differs in any
    // of them is encoded at once; other edits wait until the data are needed. The comparison comes
    // before the flag is set, because asking for the depth can itself encode pixels marked as
    // newer.
    const bool now = !DataHoldSize(editImage_->Width(), editImage_->Height()) ||
                     editImage_->BitsPerPixel() != GetBitsPerPixel();
    pixelsNewer_ = true;
    if (now) EncodePixels();
}

void TIconImage::PutPixels(std::unique_ptr<TBitmap> image, std::unique_ptr<TBitmap> mask) {
    // A null argument keeps the bitmap already held. The data are not marked as outdated here;
    // PixelsChanged does that.
    if (image) editImage_ = std::move(image);
    if (mask) editMask_ = std::move(mask);
}

void TIconImage::ReleasePixels() {
    // If encoding raises, the bitmaps are still held and the edits are not lost.
    if (pixelsNewer_) EncodePixels();
    editImage_.reset();
    editMask_.reset();
}

std::unique_ptr<TIconImage> TIconImage::CreateCopy() const {
    if (pixelsNewer_) EncodePixels();
    std::unique_ptr<TIconImage> copy = NewSameClass();
    // A waiting image is copied as it waits, so making a copy decodes nothing.
    if (deferred_) {
        // Checking the unpacked copy would give this same image.
        AssignTo(*copy);
        return copy;
    }
    copy->entry_ = entry_;
    copy->data_ = data_;
    copy->HotSpotX = HotSpotX;
    copy->HotSpotY = HotSpotY;
    copy->CheckImage();
    // Set after the check, which derives the flag from the data: an image unpacked from PNG holds
    // bitmap data, and the check alone would call it not packed.
    copy->Packed = Packed;
    // PNG data the check unpacked are the copy's stored form already.
    if (!stored_.isEmpty()) {
        copy->stored_ = stored_;
        copy->storedEntry_ = storedEntry_;
    }
    return copy;
}

// The hot spot, Packed and the entry's fields other than the size keep their values.
void TIconImage::ResetData() {
    DropPixelEdits();
    unchecked_ = false;
    data_.clear();
    stored_.clear();
    scanned_.clear();
    entry_.dwBytesInRes = 0;
    depth_ = 0;
    deferred_ = false;
    deferredDepth_ = 0;
}

// Keeps the entry's size equal to the data's and drops every form made from the old bytes. The new
// data are not examined; the loaders call CheckImage afterwards.
void TIconImage::SetData(QByteArray data) {
    DropPixelEdits();
    unchecked_ = false;
    data_ = std::move(data);
    stored_.clear();
    scanned_.clear();
    entry_.dwBytesInRes = uint32_t(data_.size());
    depth_ = 0;
    deferred_ = false;
    deferredDepth_ = 0;
}

void TIconImage::SetEntry(const TIconDirEntry& entry) {
    // Data still waiting must be unpacked under the entry they came with, as its bit count takes
    // part in that. The size in the new entry is ignored in favour of the real one, and the stored
    // form goes because it belonged to the old entry.
    Settle();
    entry_ = entry;
    entry_.dwBytesInRes = uint32_t(data_.size());
    stored_.clear();
    scanned_.clear();
    depth_ = 0;
}

void TIconImage::LoadWholeStream(TStream& stream) {
    ResetData();
    stream.SetPosition(0);
    SetData(stream.ReadBytes(stream.Size()));
    CheckImage();
}

void TIconImage::LoadFromEntryAt(TStream& stream, int64_t base) {
    TIconDirHeader icon;
    LoadCursorFromEntryAt(stream, icon, base);
}

void TIconImage::LoadCursorFromEntryAt(TStream& stream, const TIconDirHeader& header, int64_t base) {
    ResetData();
    uint8_t raw[16];
    if (stream.Read(raw, 16) != 16) InvalidImage();
    // Remembered so that the stream ends up behind this entry and the next one can be read
    // straight on.
    const int64_t behind = stream.Position();
    entry_ = TIconDirEntry::Decode(raw);
    const int64_t offset = base + int64_t(GetU32LE(raw + 12));
    const int64_t size = stream.Size();
    // The sum is 64 bits wide, so a large 32-bit offset cannot wrap. The offset is compared first,
    // which keeps the difference after it from going negative.
    if (base < 0 || offset > size || int64_t(entry_.dwBytesInRes) > size - offset) InvalidImage();
    stream.SetPosition(offset);
    data_ = stream.ReadBytes(entry_.dwBytesInRes);
    stream.SetPosition(behind);
    if (header.idType == 2) {
        HotSpotX = int16_t(entry_.wPlanes);
        HotSpotY = int16_t(entry_.wBitCount);
    }
    CheckImage();
}

void TIconImage::LoadFromEntryData(TStream& stream, const TIconDirEntry& entry) {
    ResetData();
    entry_ = entry;
    QByteArray bytes;
    if (!TryReadBytes(stream, entry.dwBytesInRes, bytes)) {
        // Nothing was read, so the size is set to match the empty data before the error is raised.
        entry_.dwBytesInRes = 0;
        InvalidImage();
    }
    data_ = std::move(bytes);
    CheckImage();
}

void TIconImage::LoadFromEntryBytes(const TIconDirEntry& entry, QByteArray data) {
    ResetData();
    entry_ = entry;
    entry_.dwBytesInRes = uint32_t(data.size());
    data_ = std::move(data);
    CheckImage();
}

void TIconImage::LoadFromEntryPng(const TIconDirEntry& entry, QByteArray data, const TPNGImage& png) {
    ResetData();
    entry_ = entry;
    // The order matters: SetData drops any earlier stored form, KeepAsStored then needs the PNG
    // bytes still in place, and only after that does the unpacking put bitmap data there. The
    // caller's decoded picture is used, so the bytes are not decoded again.
    SetData(std::move(data));
    if (!IsPNG()) InvalidImage();
    CheckPngSides(data_);
    KeepAsStored();
    UnpackPNG(png, *this);
    Packed = true;
}

void TIconImage::LoadScannedPng(QByteArray data) {
    ResetData();
    entry_ = ScannedEntry(data);
    data_ = std::move(data);
    // A filled scanned_ marks this kind of image: SettleDeferred then goes through MakeScanned
    // instead of the usual unpacking. Nothing is decoded here, so damaged bytes show only when the
    // image is used.
    scanned_ = data_;
    deferred_ = true;
    Packed = false;
}

void TIconImage::CheckPngSides(const QByteArray& data) {
    // Data that are not PNG pass without a look; CheckImage judges bitmap headers itself.
    if (data.size() <= 8 || std::memcmp(data.constData(), PngSignature, 8) != 0) return;
    if (GetPngWidth(BytesOf(data), data.size()) > uint32_t(MaxSide) ||
        GetPngHeight(BytesOf(data), data.size()) > uint32_t(MaxSide))
        InvalidImage();
}

const TResourceDetails* TIconImage::ReadGroupEntry(TStream& group, const TResourceModule& module,
                                                 const QString& type) {
    ResetData();
    // A group entry is the 12 common bytes and a 16-bit resource number. All 14 are consumed even
    // when the resource is missing, so the group stream stands at the next entry; the image then
    // stays empty with size 0.
    uint8_t raw[14];
    group.ReadBuffer(raw, 14);
    entry_ = TIconDirEntry::Decode(raw);
    const int number = GetU16LE(raw + 12);
    const TResourceDetails* res = module.FindResource(type, QString::number(number));
    if (!res) entry_.dwBytesInRes = 0;
    return res;
}

void TIconImage::LoadFromModule(TStream& group, const TResourceModule& module) {
    const TResourceDetails* res = ReadGroupEntry(group, module, QStringLiteral("3"));
    if (!res) return;
    // The entry takes the resource's real size here, whereas LoadCursorFromModule refuses a size
    // that differs from the group's.
    SetData(res->Data().Bytes());
    // All three scopes must be open on this thread to put the check off. CheckWaiting makes it
    // later.
    if (onUseScopes > 0 && deferScopes > 0 && uncheckedScopes > 0) {
        unchecked_ = true;
        return;
    }
    CheckImage();
}

bool TIconImage::CheckWaiting(bool mayBeLost) {
    if (!unchecked_) return HasData();
    // Cleared first, so the check is made once whatever its outcome.
    unchecked_ = false;
    // Bytes whose file has changed are not judged at all: true here means "not found bad", without
    // a check.
    if (mayBeLost && MappedBytesLost(data_.constData(), data_.size())) return true;
    // The scopes open at loading may be long gone. Opening them again lets PNG data stay packed
    // now as they would have then.
    const TDeferUnpacking lazy;
    const TDeferChecking unchecked;
    try {
        CheckImage();
    } catch (const Exception&) {
        return false;
    }
    return HasData();
}

int64_t TIconImage::DataBytesIn(const QByteArray& block) const {
    // Counts what this image holds inside block. Data and stored form sharing one buffer are
    // counted once.
    int64_t n = BytesInside(data_.constData(), data_.size(), block) ? data_.size() : 0;
    // The stored form of a deferred image is its data.
    if (stored_.constData() != data_.constData() && BytesInside(stored_.constData(), stored_.size(), block))
        n += stored_.size();
    return n;
}

void TIconImage::UnshareData(const QByteArray& block) {
    // Asked before data_ is replaced, as the pointers differ afterwards. Constructing from pointer
    // and size copies the bytes, while the assignment below shares that copy, so two forms that
    // were one buffer remain one.
    const bool same = !stored_.isEmpty() && stored_.constData() == data_.constData();
    if (BytesInside(data_.constData(), data_.size(), block)) data_ = QByteArray(data_.constData(), data_.size());
    if (same) stored_ = data_;
    else if (BytesInside(stored_.constData(), stored_.size(), block))
        stored_ = QByteArray(stored_.constData(), stored_.size());
}

void TIconImage::LoadCursorFromModule(TStream& group, const TResourceModule& module) {
    const TResourceDetails* res = ReadGroupEntry(group, module, QStringLiteral("1"));
    if (!res) return;
    const QByteArray& bytes = res->Data().Bytes();
    // The group's size includes the 4 hot spot bytes that lead the resource: for 308 bytes the
    // image data are the last 304, and SetData corrects the entry to that.
    if (bytes.size() != qsizetype(entry_.dwBytesInRes) || bytes.size() < 4) {
        entry_.dwBytesInRes = 0;
        throw EIconImageError(SInvalidResourceSize);
    }
    HotSpotX = GetI16LE(BytesOf(bytes));
    HotSpotY = GetI16LE(BytesOf(bytes) + 2);
    SetData(SharedBytes(bytes, 4, bytes.size() - 4));
    CheckImage();
}

void TIconImage::LoadDataFromStream(TStream& stream, bool withHotSpot) {
    ResetData();
    try {
        if (withHotSpot) {
            HotSpotX = stream.ReadI16LE();
            HotSpotY = stream.ReadI16LE();
        }
        SetData(stream.ReadBytes(stream.Remaining()));
    } catch (const EStreamError&) {
        // A stream too short for the hot spot gives an empty image and no error, since CheckImage
        // accepts an image without data.
        ResetData();
    }
    CheckImage();
}

void TIconImage::LoadOldIcon(TStream& stream) {
    ResetData();
    entry_ = TIconDirEntry();
    try {
        // The byte count lies at offset 10 and the image data start at 18. A count beyond the
        // stream's end leaves the image empty, which LoadFromFileStream takes as a failed load.
        stream.SetPosition(10);
        const uint32_t count = stream.ReadU32LE();
        stream.SetPosition(18);
        QByteArray bytes;
        if (TryReadBytes(stream, count, bytes)) SetData(std::move(bytes));
    } catch (const EStreamError&) {
        ResetData();
    }
    CheckImage();
}

void TIconImage::SaveDataToStream(TStream& stream) const {
    if (ScannedWaiting()) {
        // Made for the write; this image stays waiting.
        TFileIconImage made;
        AssignTo(made);
        made.Settle();
        made.SaveDataToStream(stream);
        return;
    }
    Settle();
    // An image without data writes nothing, not even its hot spot. Otherwise this is the layout
    // LoadDataFromStream reads when told to expect a hot spot.
    if (!HasData()) return;
    stream.WriteI16LE(HotSpotX);
    stream.WriteI16LE(HotSpotY);
    stream.WriteBytes(data_);
}

int TIconImage::HeaderWord(int offset) const {
    // A header cut short reads as 0, so the depth computed from it becomes 0 as well.
    return data_.size() >= offset + 2 ? GetU16LE(BytesOf(data_) + offset) : 0;
}

void TIconImage::CheckImage() {
    Settle();
    if (!HasData()) return;
    if (IsPNG()) {
        // PNG data may wait unpacked when their depth is known without decoding, or, in a
        // TDeferChecking scope, when the header alone is sane. A deferredDepth_ of 0 means "not
        // yet known"; GetBitsPerPixel finds it on the first request.
        if (deferScopes > 0 && (UnpacksDirectlyTo(data_, entry_.wBitCount) || (uncheckedScopes > 0 && SaneHeader(data_)))) {
            CheckPngSides(data_);
            KeepAsStored();
            deferred_ = true;
            deferredDepth_ = 0;
            depth_ = 0;
            Packed = true;
            return;
        }
        UnpackPNG(*this);
        Packed = true;
        // Checked and measured by the unpacking, the data wait as read like the kinds above.
        if (deferScopes > 0 && keepScopes == 0) HoldAsRead();
        return;
    }
    Packed = false;
    if (data_.size() < BitmapInfoHeaderSize) InvalidImage();
    const uint8_t* p = BytesOf(data_);
    // The bitmap header outranks the directory: whatever the file's entry said about planes,
    // depth, colours and sides is replaced.
    entry_.wPlanes = GetU16LE(p + 12);
    entry_.wBitCount = GetU16LE(p + 14);
    const TDibSides sides = DibSides(p);
    // The field is one byte: depth 4 gives 16 colours and depth 7 gives 128, but the 256 of depth
    // 8 no longer fit and are written as 0.
    entry_.bColorCount = sides.depth <= 7 ? uint8_t(1u << sides.depth) : 0;
    entry_.bWidth = sides.w > 255 ? 0 : uint8_t(sides.w);
    entry_.bHeight = sides.h > 255 ? 0 : uint8_t(sides.h);
    if (!sides.Fit()) InvalidImage();
    // Past the size check the depth is at most 32, so the cast is exact.
    depth_ = int(sides.depth);
}

void TIconImage::HoldAsRead() {
    if (!scanned_.isEmpty()) {
        if (deferred_ || pixelsNewer_ || !HasData()) return;
        // Measured while the unpacked data are still there and handed on in deferredDepth_, so
        // that asking a waiting image for its depth does not decode it again.
        const int depth = GetBitsPerPixel();
        data_ = scanned_;
        entry_ = ScannedEntry(scanned_);
        depth_ = 0;
        deferred_ = true;
        deferredDepth_ = depth;
        return;
    }
    // Going back to the bytes as read must lose nothing: pixels not yet encoded, data that are PNG
    // already, or a stored form that is no PNG all leave the image as it is.
    if (deferred_ || pixelsNewer_ || !Packed || stored_.isEmpty() || !HasData() || RawIsPNG() ||
        stored_.size() <= 8 || std::memcmp(stored_.constData(), PngSignature, 8) != 0)
        return;
    const int depth = GetBitsPerPixel();
    data_ = stored_;
    entry_ = storedEntry_;
    depth_ = 0;
    deferred_ = true;
    deferredDepth_ = depth;
}

// Looks at the header only and never unpacks or raises. The collection reader uses it to drop a
// bad record and go on with the next.
bool TIconImage::HeaderFits() const {
    if (!HasData()) return true;
    if (RawIsPNG())
        return GetPngWidth(BytesOf(data_), data_.size()) <= uint32_t(MaxSide) &&
               GetPngHeight(BytesOf(data_), data_.size()) <= uint32_t(MaxSide);
    return data_.size() >= BitmapInfoHeaderSize && DibSides(BytesOf(data_)).Fit();
}

void TIconImage::SettleDeferred() const {
    // Images are never defined const; unpacking changes what is stored, not what is seen.
    auto& self = const_cast<TIconImage&>(*this);
    // Kept for the way back at the end. Copying a QByteArray shares its buffer, so this costs no
    // second copy of the data.
    const QByteArray asRead = data_;
    const TIconDirEntry entryAsRead = entry_;
    const int depthAsRead = deferredDepth_, depth = depth_;
    // Must be off before the unpacking: IsPNG answers false for a waiting image, and the flag
    // would still call for this same step.
    self.deferred_ = false;
    self.deferredDepth_ = 0;
    if (!scanned_.isEmpty()) {
        try {
            self.MakeScanned();
        } catch (const Exception&) {
            // The bytes stay as read, as for the kinds below: a picture that cannot be drawn.
            self.scanned_.clear();
            self.Packed = true;
        } catch (...) {
            // Errors outside Exception, such as running out of memory, say nothing about the
            // picture, so the image goes back to waiting and can be tried again.
            self.deferred_ = true;
            throw;
        }
        return;
    }
    const bool packed = Packed;
    try {
        self.UnpackPNG(self);
    } catch (const Exception&) {
        // The bytes stay as read: the image cannot be drawn (drawing raises "Invalid image"), but
        // it is kept and written back unchanged instead of being lost.
    }
    self.Packed = packed;
    // Copy, then look: an unpacking made after the file changed under its bytes is another
    // file's picture. The image stays as read, its bytes still in the changed file, so that
    // every check finds them lost.
    if (!MappedBytesIntact(asRead.constData(), asRead.size())) {
        self.data_ = asRead;
        self.entry_ = entryAsRead;
        self.stored_ = QByteArray();
        self.storedEntry_ = TIconDirEntry{};
        self.deferred_ = true;
        self.deferredDepth_ = depthAsRead;
        self.depth_ = depth;
    }
}

bool TIconImage::FileBytesIntact(TLookedAtBytes* looked, TMappedFileLooks* looks) const {
    for (const QByteArray* bytes : {&data_, &stored_}) {
        if (bytes->isEmpty()) continue;
        // Added before the check, so the collection also includes the block that turns out to have
        // changed.
        if (looked) looked->Add(*bytes);
        if (!(looks ? MappedBytesIntact(bytes->constData(), bytes->size(), *looks)
                    : MappedBytesIntact(bytes->constData(), bytes->size())))
            return false;
    }
    return true;
}

void TIconImage::OwnFileBytes() {
    for (QByteArray* bytes : {&data_, &stored_})
        if (!bytes->isEmpty() && InMappedBytes(bytes->constData())) *bytes = QByteArray(bytes->constData(), bytes->size());
}

// False for a waiting image although its bytes are PNG, because to callers it counts as the bitmap
// it will unpack to. RawIsPNG looks at the bytes themselves.
bool TIconImage::IsPNG() const { return !deferred_ && RawIsPNG(); }

bool TIconImage::RawIsPNG() const {
    return data_.size() > 8 && std::memcmp(data_.constData(), PngSignature, 8) == 0;
}

int TIconImage::GetWidth() const {
    if (!HasData()) return 0;
    // Answered from the header without unpacking. PNG sides are unsigned, so they are capped
    // before becoming int.
    if (RawIsPNG()) return int(std::min<uint32_t>(GetPngWidth(BytesOf(data_), data_.size()), INT32_MAX));
    return data_.size() >= 8 ? GetI32LE(BytesOf(data_) + 4) : 0;
}

int TIconImage::GetHeight() const {
    if (!HasData()) return 0;
    if (RawIsPNG()) return int(std::min<uint32_t>(GetPngHeight(BytesOf(data_), data_.size()), INT32_MAX));
    // The stored height covers picture and mask: 64 in the header is an image 32 high.
    return data_.size() >= 12 ? GetI32LE(BytesOf(data_) + 8) / 2 : 0;
}

bool TIconImage::DataHoldSize(int width, int height) const {
    return HasData() && GetWidth() == width && GetHeight() == height;
}

int TIconImage::GetBitsPerPixel() const {
    if (!HasData()) return 0;
    // Every kind keeps the depth it found.
    if (depth_ != 0) return depth_;
    if (deferred_) {
        // Kinds whose depth the header does not tell are decoded once for it, and stay as read.
        if (deferredDepth_ == 0) deferredDepth_ = UnpackedPngDepth();
        depth_ = deferredDepth_;
        return depth_;
    }
    if (IsPNG()) {
        depth_ = UnpackedPngDepth();
        return depth_;
    }
    // One plane of 24 bits gives 24. The product is capped because a nonsense header can exceed
    // what int holds.
    depth_ = int(std::min<uint32_t>(uint32_t(HeaderWord(12)) * uint32_t(HeaderWord(14)), INT32_MAX));
    return depth_;
}

int TIconImage::UnpackedPngDepth() const {
    if (ScannedWaiting()) return ScannedDepth();
    // PNG data held as they were stored (a project's or a snapshot's image) have the depth their
    // unpacking gives, as the same data read from an icon file: a grey image with alpha under a
    // 32-bit entry is a 32-bit image, not the 8 bits of its samples.
    if (const int direct = UnpacksDirectlyTo(data_, entry_.wBitCount)) return direct;
    try {
        // Newer held pixels are the data (an image waiting as read has none).
        if (!deferred_ && pixelsNewer_) EncodePixels();
        // Decoded beside this image, which stays as it is (waiting to be unpacked or not).
        TFileIconImage unpacked;
        TIconImage& scratch = unpacked;
        scratch.entry_ = entry_;
        scratch.data_ = data_;
        scratch.UnpackPNG(scratch);
        // A depth of 0 is no answer and falls through to the PNG header, as a failed decode does.
        if (const int depth = scratch.GetBitsPerPixel()) return depth;
    } catch (const Exception&) {
        // Damaged data: the header tells what there is to tell.
    }
    return GetPngBitsPerPixel(BytesOf(data_), data_.size());
}

int64_t TIconImage::GetPixelBits() const {
    Settle();
    // -1 stands for "no bitmap pixels here": no data, PNG that could not be unpacked, or a header
    // cut short.
    if (!HasData() || IsPNG() || data_.size() < BitmapInfoHeaderSize) return -1;
    const TBitmapInfoHeader h = DecodeBitmapInfoHeader(BytesOf(data_));
    return int64_t(GetDibHeaderSize(h));
}

bool TIconImage::GetBitsSize(int64_t& offset, int64_t& size) const {
    offset = GetPixelBits();
    size = 0;
    if (offset < 0) return false;
    const TBitmapInfoHeader h = DecodeBitmapInfoHeader(BytesOf(data_));
    const int64_t rows = h.biHeight / 2;
    // Half the stored height, so the mask is left out: 32x32 at 24 bits has 32 rows of 96 bytes,
    // 3072 in all. Data cut short give a smaller size below, never one reaching past the end.
    const int64_t want = rows > 0 ? int64_t(DibRowBytes(std::max(h.biWidth, 0), GetBitsPerPixel())) * rows : 0;
    offset = std::min<int64_t>(offset, data_.size());
    size = std::clamp<int64_t>(want, 0, data_.size() - offset);
    return true;
}

void TIconImage::GetSizeAndDepthText(QString* sizeText, QString* depthText) const {
    if (sizeText) *sizeText = QStringLiteral("%1x%2").arg(GetWidth()).arg(GetHeight());
    if (depthText) *depthText = QString::fromLatin1(ShortDepthText(GetBitsPerPixel()));
}

QString TIconImage::GetShortDescription() const {
    return QStringLiteral("%1x%2x%3").arg(GetWidth()).arg(GetHeight()).arg(QString::fromLatin1(ShortDepthText(GetBitsPerPixel())));
}

// Gives texts such as "32x32, 256 colors, packed".
QString TIconImage::GetDescription() const {
    QString text = QStringLiteral("%1x%2, %3").arg(GetWidth()).arg(GetHeight()).arg(QString::fromLatin1(LongDepthText(GetBitsPerPixel())));
    if (Packed) text += QStringLiteral(", ") + SPacked;
    return text;
}

void TIconImage::SetIcnsFlag(bool on) {
    HotSpotX = on ? IcnsImageMark : 0;
    // The icns marks live in the hot spot fields. A 2x mark in y survives this call whether the
    // flag goes on or off.
    if (HotSpotY != Icns2xMark) HotSpotY = 0;
}

void TIconImage::SetIcns2xFlag(bool on) {
    if (on) {
        HotSpotX = IcnsImageMark;
        HotSpotY = Icns2xMark;
    } else {
        // Only y is cleared, so the image still counts as an icns image; switching 2x on sets both
        // marks.
        HotSpotY = 0;
    }
}

void TIconImage::MoveImageTo(TIconImage& target) {
    // Moving onto itself would end in ResetData and lose the image.
    if (&target == this) return;
    // The edit bitmaps are not handed over, so their changes must be in the data before these
    // move.
    if (pixelsNewer_) EncodePixels();
    target.DropPixelEdits();
    target.entry_ = entry_;
    target.data_ = std::move(data_);
    target.stored_ = std::move(stored_);
    target.storedEntry_ = storedEntry_;
    target.scanned_ = std::move(scanned_);
    target.HotSpotX = HotSpotX;
    target.HotSpotY = HotSpotY;
    target.depth_ = 0;
    target.deferred_ = deferred_;
    target.deferredDepth_ = deferredDepth_;
    ResetData();
}

void TIconImage::AssignTo(TIconImage& target) const {
    if (&target == this) return;
    if (pixelsNewer_) EncodePixels();
    target.DropPixelEdits();
    target.entry_ = entry_;
    target.data_ = data_;
    target.stored_ = stored_;
    target.storedEntry_ = storedEntry_;
    target.scanned_ = scanned_;
    target.HotSpotX = HotSpotX;
    target.HotSpotY = HotSpotY;
    target.Packed = Packed;
    // Not copied, as the target may be of another class; it finds its depth when asked.
    target.depth_ = 0;
    target.deferred_ = deferred_;
    target.deferredDepth_ = deferredDepth_;
}

// Compares entry and bytes exactly, so two encodings of one picture differ here, while IsSameImage
// compares what is seen.
bool SameIconImages(const TIconImage& a, const TIconImage& b) { return a.Entry() == b.Entry() && a.Data() == b.Data(); }

bool TIconImage::IsSameImage(const TIconImage& other) const {
    if ((deferred_ || other.deferred_) && !pixelsNewer_ && !other.pixelsNewer_) {
        // The same PNG bytes as read give the same picture (an image unpacked in place keeps its
        // bytes as read until it changes); other bytes are compared through unpacked copies, so
        // that images held as read stay packed. Scanned bytes make another picture of the same
        // bytes than an icon's.
        if (!scanned_.isEmpty() || !other.scanned_.isEmpty()) {
            if (scanned_ == other.scanned_) return true;
        } else {
            const QByteArray& mine = deferred_ ? data_ : stored_;
            const QByteArray& theirs = other.deferred_ ? other.data_ : other.stored_;
            if (!mine.isEmpty() &&
                (deferred_ ? entry_ : storedEntry_) == (other.deferred_ ? other.entry_ : other.storedEntry_) && mine == theirs)
                return true;
        }
        TIconImage a, b;
        AssignTo(a);
        other.AssignTo(b);
        a.Settle();
        b.Settle();
        return a.IsSameImage(b);
    }
    Settle();
    other.Settle();
    // Two empty images are equal. An empty one on the other side alone reports sides of 0 and
    // fails the size comparison below.
    if (!HasData() && !other.HasData()) return true;
    if (!HasData()) return false;
    if (GetWidth() != other.GetWidth() || GetHeight() != other.GetHeight() ||
        entry_.bColorCount != other.entry_.bColorCount)
        return false;
    const int w = GetWidth(), h = GetHeight();
    // Only this image's depth is tested. Another depth on the other side shows in the byte counts:
    // 16x16 has 1024 bytes at 32 bits but 768 at 24.
    if (GetBitsPerPixel() == 32 && w && h && other.GetWidth() && other.GetHeight() && !IsPNG() && !other.IsPNG()) {
        int64_t o1, s1, o2, s2;
        GetBitsSize(o1, s1);
        other.GetBitsSize(o2, s2);
        if (s1 != s2) return false;
        if (s1 <= 3) return true;
        const uint8_t* p = BytesOf(data_) + o1;
        const uint8_t* q = BytesOf(other.data_) + o2;
        // A fully transparent pixel counts as 0, whatever colour it carries.
        for (int64_t i = 0; i + 4 <= s1; i += 4) {
            const uint32_t a = p[i + 3] ? GetU32LE(p + i) : 0;
            const uint32_t b = q[i + 3] ? GetU32LE(q + i) : 0;
            if (a != b) return false;
        }
        return true;
    }
    if (!w || !h) return true;
    TBitmap c1, m1, c2, m2;
    // Both pictures are drawn on the same background colour and compared pixel by pixel together
    // with their masks, so differing palettes or encodings do not matter.
    Render(nullptr, &c1, 0, &m1);
    other.Render(nullptr, &c2, 0, &m2);
    auto sameColours = [](const TBitmap& a, const TBitmap& b) {
        if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
        for (int y = 0; y < a.Height(); ++y)
            for (int x = 0; x < a.Width(); ++x)
                if (ReadColor(a, x, y) != ReadColor(b, x, y)) return false;
        return true;
    };
    return sameColours(c1, c2) && sameColours(m1, m2);
}

void TIconImage::WriteRecord(TStream& stream, bool withHotSpot) const {
    if (ScannedWaiting()) {
        // Made for the write; this image stays waiting.
        TFileIconImage made;
        AssignTo(made);
        made.Settle();
        made.WriteRecord(stream, withHotSpot);
        return;
    }
    Settle();
    if (!HasData()) {
        stream.WriteU8(0);
        return;
    }
    uint8_t raw[TIconDirEntry::Size];
    entry_.Encode(raw);
    // A record starts with 0 for an image without data or with 12, the length of the entry that
    // follows; then come the hot spot, if wanted, and the data. ReadRecord only asks whether the
    // byte is zero, so the length is not used when reading.
    stream.WriteU8(12);
    stream.WriteBuffer(raw, sizeof raw);
    if (withHotSpot) {
        stream.WriteI16LE(HotSpotX);
        stream.WriteI16LE(HotSpotY);
    }
    stream.WriteBytes(data_);
}

void TIconImage::ReadRecord(TStream& stream, bool withHotSpot) {
    ResetData();
    try {
        if (stream.ReadU8() == 0) return;
        uint8_t raw[TIconDirEntry::Size];
        stream.ReadBuffer(raw, sizeof raw);
        entry_ = TIconDirEntry::Decode(raw);
        if (withHotSpot) {
            HotSpotX = stream.ReadI16LE();
            HotSpotY = stream.ReadI16LE();
        }
        QByteArray bytes;
        // Data cut short leave an empty image with size 0 and raise nothing. The bytes read are
        // not checked here either, so callers have to look at the header themselves.
        if (!TryReadBytes(stream, entry_.dwBytesInRes, bytes)) {
            entry_.dwBytesInRes = 0;
            return;
        }
        data_ = std::move(bytes);
    } catch (const EStreamError&) {
        ResetData();
    }
}

void TIconImage::WriteToStream(TStream& stream) const {
    if (pixelsNewer_) EncodePixels();
    // A packed image is written in its file form and not as the bitmap it holds. Waiting images
    // come this way too, since IsPNG is false for them. The layout is that of WriteRecord without
    // a hot spot.
    if (Packed && HasData() && !IsPNG()) {
        TIconDirEntry entry;
        const QByteArray bytes = FileData(entry);
        uint8_t raw[TIconDirEntry::Size];
        entry.Encode(raw);
        stream.WriteU8(12);
        stream.WriteBuffer(raw, sizeof raw);
        stream.WriteBytes(bytes);
        return;
    }
    WriteRecord(stream, false);
}

void TIconImage::ReadFromStream(TStream& stream) {
    ReadRecord(stream, false);
    if (IsPNG()) Packed = true; // nothing read leaves no data, so this needs no other guard
}

void TIconImage::SkipIconImageRecord(TStream& stream) {
    if (stream.ReadU8() == 0) return;
    uint8_t raw[TIconDirEntry::Size];
    stream.ReadBuffer(raw, sizeof raw);
    const int64_t n = TIconDirEntry::Decode(raw).dwBytesInRes;
    // Stops at the stream's end when the size field claims more. This fits records written without
    // a hot spot; those of WriteComponentData are four bytes longer.
    stream.SetPosition(std::min(stream.Position() + n, stream.Size()));
}

void TIconImage::WriteComponentData(TStream& stream) const { WriteRecord(stream, true); }

void TIconImage::ReadComponentData(TStream& stream) { ReadRecord(stream, true); }

} // namespace glint
