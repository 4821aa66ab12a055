#pragma once
// One image of an icon or cursor, held exactly as an icon file stores it (a device-independent
// bitmap followed by its AND mask, or a whole PNG file), with its 12-byte directory entry; and
// its decoding into bitmaps, its PNG packing and its drawing.
#include "platform/colors.h"
#include "platform/exception.h"
#include "platform/streams.h"
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>

namespace glint {

class TBitmap;
class TIconImage;
class TCanvas;
class TPNGImage;
class TResourceDetails;
class TResourceModule;
class THiResIcon;
class TFileIconImage;
class TIcon;
class TBitmapFix32;
class TLookedAtBytes;
class TMappedFileLooks;
class TGraphic;
class TResourceCursorImage;

// "Invalid image", "Invalid resource size".
GLINT_DECLARE_EXCEPTION(EIconImageError, Exception);

// The first 12 bytes of an icon file's 16-byte directory entry.
struct TIconDirEntry {
    uint8_t bWidth = 0;      // 0 for 256 pixels or more
    uint8_t bHeight = 0;
    uint8_t bColorCount = 0; // 2^depth up to 7 bits, else 0
    uint8_t bReserved = 0;
    uint16_t wPlanes = 0;    // cursor files: hot spot x
    uint16_t wBitCount = 0;  // cursor files: hot spot y
    uint32_t dwBytesInRes = 0;

    static constexpr int Size = 12;
    static TIconDirEntry Decode(const uint8_t* p);
    void Encode(uint8_t* p) const;
    friend bool operator==(const TIconDirEntry&, const TIconDirEntry&) = default;
};

// The 6-byte header of an icon directory: reserved 0, type 1 (icon) or 2 (cursor), count.
struct TIconDirHeader {
    uint16_t idReserved = 0;
    uint16_t idType = 1;
    uint16_t idCount = 0;
};

// Marks in the hot-spot pair of icon images meant for Mac icon elements.
inline constexpr int16_t IcnsImageMark = -1001;
inline constexpr int16_t Icns2xMark = -1002;

// The image texts; replaceable for translations.
extern QString SInverted;
extern QString STransparent;
extern QString SInvalidResourceSize;
extern QString SInvalidImage;
extern QString SPacked;

inline constexpr uint8_t PngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

class TIconImage {
public:
    // Sides above this are refused by CheckImage.
    static constexpr int MaxSide = 5999;

    TIconImage();
    virtual ~TIconImage();
    TIconImage(const TIconImage&) = delete;
    TIconImage& operator=(const TIconImage&) = delete;

    virtual QString ClassName() const { return QStringLiteral("TSubIcon"); }

    // A copy of the same class: entry, data and hot spot, checked, then the source's packed flag.
    std::unique_ptr<TIconImage> CreateCopy() const;

    // ---- Loading (old data dropped first; each runs CheckImage) ----
    // The whole stream is the data.
    void LoadWholeStream(TStream& stream);
    // A 16-byte directory entry at the position (12 entry bytes, 32-bit offset counted from base);
    // the data is read at the offset and the position put back behind the entry. An offset or size
    // outside the stream raises "Invalid image".
    void LoadFromEntryAt(TStream& stream, int64_t base);
    // As LoadFromEntryAt; a cursor directory (type 2) gives the hot spot from planes and bit count.
    void LoadCursorFromEntryAt(TStream& stream, const TIconDirHeader& header, int64_t base);
    // Byte-count bytes at the position are the data; a short stream raises "Invalid image".
    void LoadFromEntryData(TStream& stream, const TIconDirEntry& entry);
    // As LoadFromEntryData over a stream holding just data (the entry's byte count is its size).
    void LoadFromEntryBytes(const TIconDirEntry& entry, QByteArray data);
    // As LoadFromEntryData for PNG data already decoded into png (entries may share their data).
    void LoadFromEntryPng(const TIconDirEntry& entry, QByteArray data, const TPNGImage& png);
    // Raises "Invalid image" for PNG data whose header claims a side above MaxSide, so such data
    // is refused before it is decoded.
    static void CheckPngSides(const QByteArray& data);
    // PNG bytes a raw scan found, held as they are (they must read as a PNG picture). The image
    // is the bitmap image TIconImageList::AddBitmap makes, threshold 80, of the picture's colour
    // and mask (TPNGImage::AssignToBitmapMask, threshold 80): it answers every query as that
    // image, is made only when its data or pixels are used, and a write stores that image
    // without keeping it. Bytes that cannot be decoded then stay as read (drawing them raises
    // "Invalid image").
    void LoadScannedPng(QByteArray data);
    // The 14-byte group entry (12 entry bytes, 16-bit resource number) at the group stream's
    // position; the icon resource (type "3", the number as decimal text) is the data.
    void LoadFromModule(TStream& group, const TResourceModule& module);
    // The 14-byte group entry of a cursor group; the cursor resource (type "1") must be as long as
    // the entry's byte count ("Invalid resource size"); its first 4 bytes are the hot spot, the
    // rest the data. A missing resource leaves the image without data.
    void LoadCursorFromModule(TStream& group, const TResourceModule& module);
    // The rest of the stream; with the flag the first 4 bytes are the hot spot. A short stream
    // leaves the image without data.
    void LoadDataFromStream(TStream& stream, bool withHotSpot);
    // The old single-image icon layout: byte count at offset 10, data from offset 18.
    void LoadOldIcon(TStream& stream);
    // Hot spot (4 bytes) then the data; nothing without data.
    void SaveDataToStream(TStream& stream) const;

    // Rebuilds the entry from the bitmap header, or unpacks PNG data in place and sets the packed
    // flag. Raises "Invalid image" for data too short for a header, a depth above 32 bits or a side
    // above MaxSide.
    void CheckImage();
    // Whether the data's header gives sides and a depth that CheckImage takes (without data: yes).
    // Nothing is decoded or changed: readers of records that skip CheckImage refuse with it.
    bool HeaderFits() const;

    // While one lives (on this thread), CheckImage keeps PNG data with alpha, and RGB data, as read
    // and unpacks it on first use: readers of whole libraries open without decoding images nobody
    // looks at. Such an image answers every query as if unpacked: its size and depth from the PNG
    // header, the rest after unpacking. Data that turns out damaged when unpacked leaves the image
    // without data.
    // PNG data of the other kinds is unpacked by CheckImage all the same (which checks it and
    // gives its depth), and then held as read again (HoldAsRead).
    class TDeferUnpacking {
    public:
        TDeferUnpacking();
        ~TDeferUnpacking();
        TDeferUnpacking(const TDeferUnpacking&) = delete;
        TDeferUnpacking& operator=(const TDeferUnpacking&) = delete;
    };
    // While one lives (on this thread) inside a TDeferUnpacking, CheckImage keeps PNG data of the
    // other kinds as read too when their header is whole and sane, without decoding them: a
    // library opening a module draws only the images its grid shows. Their depth is worked out
    // when first asked; data damaged past the header is found when unpacked and kept as read,
    // as for the kinds above.
    class TDeferChecking {
    public:
        TDeferChecking();
        ~TDeferChecking();
        TDeferChecking(const TDeferChecking&) = delete;
        TDeferChecking& operator=(const TDeferChecking&) = delete;
    };
    // While one lives (on this thread) inside a TDeferUnpacking, CheckImage keeps what it unpacks:
    // for readers that draw every image straight away and call HoldAsRead after.
    class TKeepUnpacked {
    public:
        TKeepUnpacked();
        ~TKeepUnpacked();
        TKeepUnpacked(const TKeepUnpacked&) = delete;
        TKeepUnpacked& operator=(const TKeepUnpacked&) = delete;
    };
    // While one lives (on this thread) inside a TDeferUnpacking and a TDeferChecking, an image
    // read from a module's icon group (LoadFromModule) keeps its data and the group's entry as
    // the group lists them, unchecked: nothing of its data is looked at until its icon's images
    // are asked for (TIcon::Images), which checks them as CheckImage does under those two scopes
    // and leaves out the damaged ones. A library opening a module so touches only the bytes of the
    // items it draws.
    class TCheckOnUse {
    public:
        TCheckOnUse();
        ~TCheckOnUse();
        TCheckOnUse(const TCheckOnUse&) = delete;
        TCheckOnUse& operator=(const TCheckOnUse&) = delete;
    };
    // Whether the image waits unchecked (TCheckOnUse).
    bool Unchecked() const { return unchecked_; }
    // Runs the check an image waiting unchecked was left with (nothing for any other image): false
    // when the image is damaged or has no data, which its icon leaves out. With mayBeLost, bytes
    // of a mapped file changed or cut short since they were read are not looked at: the image
    // stays as the group listed it, for the callers' looks at lost bytes to meet.
    bool CheckWaiting(bool mayBeLost = true);
    // PNG data that was unpacked in place and is untouched since is held as read again, waiting
    // to be unpacked, with the depth its unpacking gave; the image answers every query as before.
    // The same for an image a raw scan's PNG bytes made (LoadScannedPng). Nothing happens to
    // other images.
    void HoldAsRead();
    // The depth UnpackPNG turns the data straight into for the entry bit count: 32 (alpha) or 24
    // (RGB without a colour key), judged from the chunk heads alone; 0 for the other kinds.
    static int UnpacksDirectlyTo(const QByteArray& data, int bitCount);
    // Whether the PNG data waits to be unpacked (for tests and measurements).
    bool UnpackDeferred() const { return deferred_; }
    // Where PNG bytes as read would be written.
    enum class TStoredUse {
        // Back into an icon, cursor, library or module: the document's own bytes, kept as they
        // are even when their gamma changes the samples shown.
        InIcon,
        // A PNG file of the picture: other readers take its samples, which must be the picture
        // shown, so a gamma that changes samples rules the bytes out.
        PngFile,
    };
    // The one answer to whether the image's PNG bytes as read can be written as they are: while
    // they wait to be unpacked or the data are still their unpacking (the image is untouched),
    // when every chunk up to the end chunk is whole (for a PNG file with its check sum), the use
    // allows their gamma, and their depth (PngDepth) is the one asked for (0: any); else null.
    // Such bytes may hold more than the unpacked image (a palette's partial alpha under an 8-bit
    // entry).
    const QByteArray* StoredPng(TStoredUse use = TStoredUse::PngFile, int depth = 0) const;
    // The bits per pixel of the picture PNG bytes hold: the palette's or grey's bit depth (grey
    // at most 8), 24 for RGB, 32 with alpha samples or a colour key; 0 without a header.
    static int PngDepth(const QByteArray& bytes);
    // The picture StoredPng's bytes hold as a 32-bit image with their alpha; false when there are
    // no such bytes or they hold no alpha.
    bool StoredPicture32(TBitmap& picture) const;

    // ---- Data ----
    bool HasData() const { return !data_.isEmpty(); }
    const QByteArray& Data() const {
        Settle();
        return data_;
    }
    // The data as held, PNG data waiting to be unpacked left so: for asking where the bytes lie
    // (a file's mapping) without the cost of unpacking them.
    const QByteArray& HeldData() const { return data_; }
    // The one question every road asks before it takes the image's bytes and after it copied
    // them: whether the bytes it holds (the data, and the PNG bytes as read that writers store)
    // are still their file's (MappedBytesIntact), nothing unpacked. looked, when given, is
    // handed the bytes looked at; a pass over many images asks each file once through looks.
    bool FileBytesIntact(TLookedAtBytes* looked = nullptr, TMappedFileLooks* looks = nullptr) const;
    // Bytes it holds that lie in a file's mapping get bytes of their own: for a copy that must
    // outlive a change of that file (an editor's). The caller looks afterwards (FileBytesIntact).
    void OwnFileBytes();
    // The data and its byte count; the depth cache is reset. No check runs.
    void SetData(QByteArray data);
    // The size of the data when it lies inside block (read from it and still sharing it), else 0.
    int64_t DataBytesIn(const QByteArray& block) const;
    // Data that shares block gets bytes of its own, so that block can go.
    void UnshareData(const QByteArray& block);
    const TIconDirEntry& Entry() const {
        Settle();
        return entry_;
    }
    // The entry as given; its byte count is kept equal to the data's size by SetData.
    void SetEntry(const TIconDirEntry& entry);
    // Tells this image apart from every other made in this run, whatever list it moves to.
    uint64_t Serial() const { return serial_; }

    // ---- Pixels being edited ----
    // While the image is edited it also holds its pixels unpacked: the colour rows in its depth
    // and the 1-bit AND mask. Edits change them in place and mark them newer than the data, which
    // are encoded from them only when next read (the one place edited pixels are encoded). Data
    // set from elsewhere leave the held pixels as they are until they are unpacked again.
    // Null while none are held.
    TBitmap* EditImage() const { return editImage_.get(); }
    TBitmap* EditMask() const { return editMask_.get(); }
    // Decodes the data into the held pixels, made on first use (their pixel blocks are reused).
    void UnpackPixels();
    // The held pixels were changed: they are encoded when the data are next read, at once when
    // the size or depth changed (the size and depth queries answer from the data).
    void PixelsChanged();
    // Bitmaps read back from a snapshot take the place of the held ones (null: kept).
    void PutPixels(std::unique_ptr<TBitmap> image, std::unique_ptr<TBitmap> mask);
    // Newer pixels are encoded, then the held ones let go.
    void ReleasePixels();
    bool PixelsNewer() const { return pixelsNewer_; }

    // Cursor hot spot, or the Mac marks of icon images.
    int16_t HotSpotX = 0;
    int16_t HotSpotY = 0;
    // To be stored PNG-compressed.
    bool Packed = false;

    // ---- Queries ----
    int GetWidth() const;
    int GetHeight() const;
    // Callers ask only images with data; 0 without. PNG data answer the depth they unpack to.
    int GetBitsPerPixel() const;
    bool IsPNG() const;
    // Offset of the colour rows in the data (behind header and colour table); -1 without data.
    int64_t GetPixelBits() const;
    // Offset and size of the colour rows, clipped to the data; false without data.
    bool GetBitsSize(int64_t& offset, int64_t& size) const;
    QString GetShortDescription() const;
    QString GetDescription() const;
    void GetSizeAndDepthText(QString* sizeText, QString* depthText) const;
    bool GetIcnsFlag() const { return HotSpotX == IcnsImageMark; }
    bool GetIcns2xFlag() const { return HotSpotY == Icns2xMark; }
    void SetIcnsFlag(bool on);
    void SetIcns2xFlag(bool on);
    // The pair as a cursor's hot spot: the Mac marks are no hot spot, a pair holding one reads 0, 0.
    bool HoldsIcnsMarks() const { return GetIcnsFlag() || GetIcns2xFlag(); }
    int16_t CursorHotSpotX() const { return HoldsIcnsMarks() ? int16_t(0) : HotSpotX; }
    int16_t CursorHotSpotY() const { return HoldsIcnsMarks() ? int16_t(0) : HotSpotY; }

    // ---- Changing ----
    // The target takes entry, data and hot spot (not the packed flag); this image is left empty.
    void MoveImageTo(TIconImage& target);
    // A bitmap of the depth's format and the image's size with the image drawn at (0, 0) over
    // black (32-bit images: their pixels with alpha).
    void AssignTo(TBitmap& bitmap) const;
    // A deep copy: entry, data, hot spot and packed flag.
    void AssignTo(TIconImage& target) const;

    // The pictures are equal: see the .cpp. Neither image is changed.
    bool IsSameImage(const TIconImage& other) const;

    // ---- Stream forms ----
    // Image record: byte 12, entry, data; or byte 0 for an image without data. A packed image
    // whose data is bitmap data is packed first.
    void WriteToStream(TStream& stream) const;
    // Reads a record; a short stream leaves the image without data. No check runs.
    void ReadFromStream(TStream& stream);
    static void SkipIconImageRecord(TStream& stream);
    // Component data: byte 12, entry, hot spot (4 bytes), data; or byte 0.
    void WriteComponentData(TStream& stream) const;
    void ReadComponentData(TStream& stream);

    // ---- Rendering and PNG packing ----
    // Decodes into any of: the picture flattened over background, the colour rows as stored
    // (32-bit with alpha), and the AND mask as a 1-bit bitmap (white = transparent or inverting).
    void Render(TBitmap* flattened, TBitmap* colour, TColor background, TBitmap* mask) const;
    void RenderFlat(TBitmap& bitmap, TColor background) const { Render(&bitmap, nullptr, background, nullptr); }
    // The image as a PNG picture. 1- and 4-bit images keep their palette and indices; 8-bit
    // ones too unless their transparent pixels find no spare entry, which makes them 32 bits.
    void AssignToPNG(TPNGImage& png) const;
    // Makes target (this image or another) hold this image as PNG data, flagged packed.
    void PackPNG(TIconImage& target) const;
    // The data a file stores for the image, with their directory entry: a packed image's PNG as it
    // was read while StoredPng allows them, else its bitmap data packed again; PNG data that
    // cannot be unpacked, and any other image's data, as they are.
    QByteArray FileData(TIconDirEntry& entry) const;
    // Makes target (this image or another) hold this image's PNG data as bitmap data of the
    // entry's bit count; the packed flag is cleared.
    void UnpackPNG(TIconImage& target) const;
    // As UnpackPNG with this image's data already decoded into png.
    void UnpackPNG(const TPNGImage& png, TIconImage& target) const;

protected:
    // The class of a copy.
    virtual std::unique_ptr<TIconImage> NewSameClass() const { return std::make_unique<TIconImage>(); }

private:
    void ResetData();
    // Encodes held pixels newer than the data, and unpacks PNG data whose unpacking CheckImage
    // deferred.
    void Settle() const {
        if (pixelsNewer_) EncodePixels();
        if (deferred_) SettleDeferred();
    }
    void EncodePixels() const;
    // The data are about to be replaced: the held pixels are no longer newer.
    void DropPixelEdits() { pixelsNewer_ = false; }
    void SettleDeferred() const;
    // Makes the image of scanned PNG bytes in place (LoadScannedPng).
    void MakeScanned();
    // The depth the image of scanned PNG bytes has.
    int ScannedDepth() const;
    // Scanned PNG bytes waiting to be made.
    bool ScannedWaiting() const { return deferred_ && !scanned_.isEmpty(); }
    bool RawIsPNG() const;
    // Whether there are data, of an image of this size.
    bool DataHoldSize(int width, int height) const;
    // Target takes 24- or 32-bit icon data made from this image's PNG data (and this image's hot
    // spot).
    void TakeUnpacked(QByteArray data, TIconImage& target) const;
    // Starts a load from a group entry: the entry, and its image resource of the given type
    // (null, with no size, when the module lacks it).
    const TResourceDetails* ReadGroupEntry(TStream& group, const TResourceModule& module, const QString& type);
    int HeaderWord(int offset) const;
    // AssignToPNG; with keepPalette an 8-bit image with transparent pixels stays 8 bits even
    // when its palette must merge two colours to give them an entry.
    void MakePng(TPNGImage& png, bool keepPalette) const;
    // The depth PNG data unpack to for the entry's bit count.
    int UnpackedPngDepth() const;
    // The stream record: a 0 byte for no image, else 12, the entry, the hot spot when asked
    // for, and the data. A damaged record reads as no image.
    void WriteRecord(TStream& stream, bool withHotSpot) const;
    // data_ and entry_ are PNG data as read: they become the stored form.
    void KeepAsStored() {
        stored_ = data_;
        storedEntry_ = entry_;
    }
    void ReadRecord(TStream& stream, bool withHotSpot);

    mutable int depth_ = 0;
    std::unique_ptr<TBitmap> editImage_;
    std::unique_ptr<TBitmap> editMask_;
    mutable bool pixelsNewer_ = false;
    // Unpacking deferred: data_ and entry_ are as read.
    bool deferred_ = false;
    // Not yet checked (TCheckOnUse): data_ and entry_ are as the group lists them.
    bool unchecked_ = false;
    // The depth of a deferred image whose kind UnpacksDirectlyTo does not answer (0: not known
    // yet; worked out when asked).
    mutable int deferredDepth_ = 0;
    TIconDirEntry entry_;
    QByteArray data_;
    // The PNG data and entry as read, while data_ is their unpacking: writers store these instead
    // of deflating the pixels anew (which changes the bytes and loses a palette's partial alpha).
    // Every change of the data drops them.
    QByteArray stored_;
    TIconDirEntry storedEntry_;
    // PNG bytes a raw scan found, while the data are they or the image made of them (untouched
    // since): every change of the data drops them.
    QByteArray scanned_;
    const uint64_t serial_;
};

// Subclasses only record where an image came from.
template <typename Self, typename Base>
class TIconImageKind : public Base {
public:
    QString ClassName() const override { return QString::fromLatin1(Self::Name); }

protected:
    std::unique_ptr<TIconImage> NewSameClass() const override { return std::make_unique<Self>(); }
};

class TFileIconImage : public TIconImageKind<TFileIconImage, TIconImage> {
public:
    static constexpr const char* Name = "TFileIconImage";
};
class TResourceIconImage : public TIconImageKind<TResourceIconImage, TIconImage> {
public:
    static constexpr const char* Name = "TResourceIconImage";
};
class TSubCursor : public TIconImageKind<TSubCursor, TIconImage> {
public:
    static constexpr const char* Name = "TSubCursor";
};
class TFileCursorImage : public TIconImageKind<TFileCursorImage, TSubCursor> {
public:
    static constexpr const char* Name = "TFileCursorImage";
};
class TResourceCursorImage : public TIconImageKind<TResourceCursorImage, TSubCursor> {
public:
    static constexpr const char* Name = "TResourceCursorImage";
};

// ---- Creation: a new image of class T filled by the matching Load operation ----
template <typename T, typename F>
std::unique_ptr<T> MakeIconImage(F&& load)
{
    auto image = std::make_unique<T>();
    load(*image);
    return image;
}
template <typename T = TFileIconImage>
std::unique_ptr<T> IconImageFromStream(TStream& stream)
{
    return MakeIconImage<T>([&](T& i) { i.LoadWholeStream(stream); });
}
template <typename T = TFileIconImage>
std::unique_ptr<T> IconImageFromEntry(TStream& stream, int64_t base = 0)
{
    return MakeIconImage<T>([&](T& i) { i.LoadFromEntryAt(stream, base); });
}
template <typename T = TFileIconImage>
std::unique_ptr<T> CursorImageFromEntry(TStream& stream, const TIconDirHeader& header, int64_t base = 0)
{
    return MakeIconImage<T>([&](T& i) { i.LoadCursorFromEntryAt(stream, header, base); });
}
template <typename T = TFileIconImage>
std::unique_ptr<T> IconImageFromEntryData(TStream& stream, const TIconDirEntry& entry)
{
    return MakeIconImage<T>([&](T& i) { i.LoadFromEntryData(stream, entry); });
}
template <typename T = TFileIconImage>
std::unique_ptr<T> IconImageFromEntryBytes(const TIconDirEntry& entry, QByteArray data)
{
    return MakeIconImage<T>([&](T& i) { i.LoadFromEntryBytes(entry, std::move(data)); });
}
// An image of an icon group held in a resource module; without data when the icon resource is
// missing.
template <typename T = TFileIconImage>
std::unique_ptr<T> IconImageFromModule(TStream& group, const TResourceModule& module)
{
    return MakeIconImage<T>([&](T& i) { i.LoadFromModule(group, module); });
}
template <typename T = TResourceCursorImage>
std::unique_ptr<T> CursorImageFromModule(TStream& group, const TResourceModule& module)
{
    return MakeIconImage<T>([&](T& i) { i.LoadCursorFromModule(group, module); });
}

// Same entry and byte-for-byte the same data.
bool SameIconImages(const TIconImage& a, const TIconImage& b);

// Draws the image at its own size: 32-bit images composited with their alpha (over background
// when it is not ColorNone); others with the AND mask then the colour XORed, so transparent
// pixels keep the target and inverting pixels invert it.
void DrawIconImage(TCanvas& canvas, int x, int y, TColor background, const TIconImage& image);
void DrawIconImageOnBitmap(const TIconImage* image, TBitmap* bitmap, int x, int y);
// A 32-bit image flattened over the background and stretched onto (x, y, width, height); other
// images are not drawn.
void StretchDrawIconImage(TCanvas& canvas, int x, int y, TColor background, const TIconImage& image, int width, int height);
// The flat tile look: the picture's opaque pixels (alpha 4 and more mark the rows) in a grey
// vertical gradient with a black shadow above, drawn over target as a square two pixels wider
// than the picture with its top-left corner at (x, y). Meant for square 32-bit pictures; a
// graphic that cannot become a bitmap raises EConvertError.
void DrawIconImageTileStyle(const TIconImage& image, TBitmap& target, int x, int y);
void DrawGraphicTileStyle(const TGraphic& graphic, TBitmap& target, int x, int y);
// The picture becomes the icon's best image for the size and depth, drawn over the background
// at its own size (an empty bitmap when the icon has no image).
void DrawBestImageToPicture(TBitmapFix32& picture, const TIcon& icon, int width, int height, int depth,
                            TColor background);

// ---- Colour texts ----
// "Transparent", "Inverted", the colour's name without "cl" ("Red"), else "#rrggbb".
QString ColorToText(TColor c);
// As ColorToText for the special codes and alpha 255; otherwise "#aarrggbb".
QString ColorAlphaToText(TColor c, uint8_t alpha);
// "Transparent", "Inverted", or the code as a signed decimal number (what StringToColor reads).
QString ColorValueToText(TColor c);
// "Transparent", "Inverted", the name without "cl", or an empty text.
QString ColorToIdentText(TColor c);
// Parses a colour a user typed or pasted: names, "#rrggbb", "#aarrggbb", "$bbggrr", numbers,
// "r= g= b= [a=]", "c= m= y= k=", "h= s= l=" (0..240), each optionally led by an opacity
// percentage ("50%red"). The result has red in byte 0 and the alpha in byte 3. False for a text
// that names no colour; never raises.
bool TextToColor(const QString& text, uint32_t& color, bool& inverted);
// The clipboard holds a short text (under 24 characters) that parses as a colour.
bool ClipboardHasColor();
// The decimal digits right after "<letter>=" in text; empty when that pair is absent.
QString GetKeyDigits(const QString& text, QChar letter);

} // namespace glint
