#pragma once
// An icon or cursor in memory: an ordered list of images. The list owns its images; they move
// between icons only through the transfer operations. File reading and writing, and the
// clipboard, are further operations of TIcon implemented in their own source files.
#include "iconformats/iconimage.h"
#include "platform/persistent.h"
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace glint {

class TIcon;
class TBitmap;
class TResourceModule;
class TResourceDetails;
class TReader;
class TRusClipboard;
class TWriter;

class TIconImageList {
public:
    // The count is 16-bit: a 65,536th image is refused.
    static constexpr int MaxCount = 65535;
    // Raises the list's EListError when count images would not fit: readers ask before the work.
    static void CheckRoom(int64_t count);

    TIconImageList();
    ~TIconImageList();
    TIconImageList(const TIconImageList&) = delete;
    TIconImageList& operator=(const TIconImageList&) = delete;

    int Count() const { return int(items_.size()); }
    int Capacity() const { return capacity_; }
    // Capacity = the larger of n and the count.
    void SetCapacity(int n);
    // Appends; returns the new count. Raises EListError when the list is full.
    int Add(std::unique_ptr<TIconImage> image);
    // Before index when index < count, else appended.
    void Insert(int index, std::unique_ptr<TIconImage> image);
    void Delete(int index) { DeleteAt(index, true); }
    // An index at or past the count is ignored. Without freeing, the caller receives the image.
    std::unique_ptr<TIconImage> DeleteAt(int index, bool free);
    void Move(int from, int to);
    void Exchange(int i, int j);
    // Nothing when icon is null or has no image i; else image i moves here, appended.
    void TakeFrom(TIcon* icon, int i);
    // Image i of icon replaces slot j here; the image that was in slot j is returned to the caller.
    std::unique_ptr<TIconImage> PutFrom(TIcon& icon, int i, int j);
    // Every image of icon is appended here, in order; icon is left empty.
    void TakeAllFrom(TIcon& icon);
    // Callers keep index below Count().
    TIconImage* Get(int index) const { return items_[size_t(index)].get(); }
    TIconImage* operator[](int index) const { return Get(index); }
    void Clear();

    // Appends one image built from a colour bitmap and an optional mask (white = transparent).
    // Without a mask argument a 32-bit bitmap's mask is made from its alpha (alpha <= threshold
    // is transparent). 15- and 16-bit, device and empty bitmaps are drawn into 24 bits first.
    // spare: data the new image may take the memory of (left empty then), used only when it is
    // unshared and as long as the new data, with the same bitmap header.
    void AddBitmap(const TBitmap& colour, const TBitmap* mask, int threshold = 0, QByteArray* spare = nullptr);
    // Appends one image built from a bitmap file's information part at bitmapStream's position
    // (size bytes) and the mask rows at maskStream's position, or rows of the fill byte. Any
    // compression is decoded to plain rows; short pixel or mask data is padded with zeros.
    void AddBitmapStreams(TStream& bitmapStream, TStream* maskStream, uint8_t fill, int64_t size);
    // Image index is replaced by one built as by AddBitmap; a packed image stays packed.
    void ReplaceBitmap(const TBitmap& colour, const TBitmap* mask, int index, int threshold = 0);
    // As AddBitmap, but the colour bitmap is taken in its own format (15-bit images stay 16-bit
    // icon images); without a mask every mask byte is fill.
    void AddBitmapKeepDepth(const TBitmap& colour, const TBitmap* mask, uint8_t fill = 0, QByteArray* spare = nullptr);

    void SortBySize();
    void SortByDepth();
    void SortForIcns();
    void Reverse();

    int IndexOfBest(int width, int height, int depth) const;
    int IndexOfBestByRatio(int width, int height, int depth) const;
    int IndexOfImage(int width, int height, int depth) const;
    int CountOfSize(int width, int height) const;

    // Iteration over the images.
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    template <typename Less>
    void SortBy(Less less);

    std::vector<std::unique_ptr<TIconImage>> items_;
    int capacity_ = 0;
};

// The image takes the picture made from colour and mask as TIconImageList::AddBitmap makes it;
// its hot spot and packed flag stay.
void ReplaceImagePicture(TIconImage& image, const TBitmap& colour, const TBitmap* mask, int threshold = 0);

class TIcon : public TPersistent {
public:
    TIcon();
    ~TIcon() override;
    TIcon(const TIcon&) = delete;
    TIcon& operator=(const TIcon&) = delete;

    QString ClassName() const override { return QStringLiteral("TAdvancedIcon"); }
    // A new empty icon of the same class.
    virtual std::unique_ptr<TIcon> CreateNew() const { return std::make_unique<TIcon>(); }
    bool IsCursor() const;

    // Images read unchecked (TIconImage::TCheckOnUse) are checked at the first ask, the damaged
    // ones left out.
    TIconImageList& Images() {
        if (waiting_) CheckWaitingImages();
        return *images_;
    }
    const TIconImageList& Images() const {
        if (waiting_) CheckWaitingImages();
        return *images_;
    }
    // The images as read, those waiting unchecked among them, none checked: for a pass that only
    // looks where their bytes lie (or at what the group lists) and must not read them.
    const TIconImageList& ImagesAsRead() const { return *images_; }
    // Whether images wait unchecked.
    bool ImagesWaiting() const { return waiting_; }
    // Marks a selected library item.
    bool Selected = false;

    // From another icon: a copy of each image (the class of each image kept).
    void Assign(const TPersistent* source) override;

    TIconImage* GetBestImage(int width, int height, int depth) const;
    TIconImage* FindExactImage(int width, int height, int depth) const;
    // Exact match, else for depths 8 to 24 the last image of that size whose depth is 8 to 24.
    TIconImage* FindImage(int width, int height, int depth) const;
    bool IsSameAs(const TIcon& other) const;
    void GetMaxSize(int& width, int& height, int& depth) const;

    // The icon group `name` (type "14") of a resource module: its images that have data are
    // appended. False when the group is missing or its header is not an icon or cursor directory.
    bool LoadFromModule(const TResourceModule& module, const QString& name);
    // The same for the cursor group `name` (type "12") and its cursor resources (type "1"), hot
    // spots included; a cursor resource of another size than its entry raises
    // "Invalid resource size".
    bool LoadCursorFromModule(const TResourceModule& module, const QString& name);

    // The same for one group item of the module (an icon group "14" or a cursor group "12"): a
    // group held in several languages loads each item's own directory.
    bool LoadFromGroupItem(const TResourceModule& module, const TResourceDetails& group);

    // Component-stream form: the count as a streamed integer, then each image's component data.
    void WriteComponentData(TWriter& writer) const;
    void ReadComponentData(TReader& reader);


    // ---- Icon and cursor files and streams (icon_files.cpp) ----
    // Offsets inside a directory count from the stream's start (LoadFromStream,
    // LoadCursorFromStream) or from the directory's own position (the ...At variants). Every
    // reader skips entries whose data lies inside the directory, past the end or is 40 bytes or
    // less, and stops at the first entry pointing back into the directory or past the end.
    // Clears first; true when at least one image was read. Damaged images are skipped; an
    // invalid directory falls back to the old single-image layout.
    bool LoadFromFile(const QString& path);
    // LoadFromFile over a whole file's bytes already read (offsets from the stream's start).
    bool LoadFromFileStream(TStream& file);
    // Clears first; true when at least one image was read. Errors of an image pass on.
    bool LoadFromStream(TStream& stream);
    // Appends; true when the directory is valid.
    bool LoadFromStreamAt(TStream& stream);
    // Clear first (the ...At variant appends); true when the directory is valid. Type-2
    // directories give each image its hot spot. A cursor file whose valid directory yields no
    // image raises "No images in cursor".
    bool LoadFromCursorFile(const QString& path);
    bool LoadFromCursorFileStream(TStream& file);
    bool LoadCursorFromStream(TStream& stream);
    bool LoadCursorFromStreamAt(TStream& stream);
    // The frame icons of an animated-cursor file, appended to list as new icons or, without a
    // list, to this icon; stops when the count of icons (or images) reaches maximum (when >= 1).
    // True when the count grew. Files above 2,000,000 bytes give false.
    bool LoadFromAniFile(const QString& path, int maximum,
                         std::vector<std::unique_ptr<TIcon>>* list = nullptr);
    // The 6-byte directory at the position: the count, or -1 when it is not valid. The capacity
    // is set for the entries the stream can hold.
    int ReadDirectory(TStream& stream);
    bool ReadCursorDirectory(TStream& stream, TIconDirHeader& header);

    // ICO stream at the stream's position; images flagged packed are written as PNG (the icon is
    // not changed). Nothing for an icon without images.
    void SaveToStream(TStream& stream) const;
    // Raises "No images in icon" when empty.
    void SaveToFile(const QString& path) const;
    // CUR stream: the hot spot in place of planes and bit count; images as held.
    void SaveCursorToStream(TStream& stream) const;
    // Raises "No images in cursor" when empty.
    void SaveToCursorFile(const QString& path) const;
    // Every image gets the hot spot (x in the low half, y in the high half).
    void SaveToCursorFileWithHotSpot(const QString& path, uint32_t hotSpot) const;
    // Resource-script text of the ICO or CUR stream.
    void SaveToRCFile(const QString& path, const QString& name) const;
    void SaveToCursorRCFile(const QString& path, const QString& name) const;

    // ---- Clipboard (icon_clipboard.cpp) ----
    // With the private icon format present the images are replaced by the icon it holds (the
    // ICO reader's errors pass on); true when that format was there.
    bool LoadFromIconClipboard();
    // Paste: the private icon format, else PNG data (mask at alpha 80), else any image, else SVG
    // data at its own size, becomes the icon's images. Only the private format's reader raises;
    // with nothing usable the icon is left as it was.
    void LoadFromClipboard();
    // From the clipboard object: a paste.
    void Assign(const TRusClipboard&) { LoadFromClipboard(); }

private:
    bool ReadIconStream(TStream& stream, int64_t base, bool cursor, bool skipDamaged);
    bool LoadGroup(const TResourceModule& module, const QString& name, bool cursors);
    bool LoadGroupItem(const TResourceModule& module, const TResourceDetails& group, bool cursors);
    void CheckWaitingImages() const;
    std::unique_ptr<TIconImageList> images_;
    // Images wait unchecked. The check changes what is held, not what is seen.
    mutable bool waiting_ = false;
};

// ---- The icon on the clipboard ----
// The MIME type of the private format: an ICO stream as TIcon::SaveToStream writes it.
const QString& IconClipboardFormat();
// The icon held by a block of the private format (the whole block is read; it may be longer
// than the stream). The ICO reader's errors pass on.
void LoadIconFromClipboardBlock(TIcon& icon, const QByteArray& block);
// One image from the colour bitmap and mask under the private format, and display as the plain
// bitmap other programs read; the clipboard is emptied first.
void CopyBitmapToClipboardAsIcon(const TBitmap& display, const TBitmap& colour, const TBitmap* mask);
// A copy of image under the private format, and image flattened over background as the plain
// bitmap; without clearFirst the clipboard's other formats stay.
void CopyIconImageToClipboard(const TIconImage& image, TColor background, bool clearFirst);
// Pastes one image into any of flattened (over background), colour and mask (white =
// transparent): the private format's first image, else PNG data (mask at alpha 80), else any
// image with an opaque mask. False when nothing was pasted.
bool PasteImageAndMask(TBitmap* flattened, TBitmap* colour, TBitmap* mask, TColor background);

// A cursor: an icon whose class says so.
class TAdvancedCursor : public TIcon {
public:
    QString ClassName() const override { return QStringLiteral("TAdvancedCursor"); }
    std::unique_ptr<TIcon> CreateNew() const override { return std::make_unique<TAdvancedCursor>(); }
};

} // namespace glint
