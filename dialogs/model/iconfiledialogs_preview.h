#pragma once
// What the icon and cursor file dialogs show beside the file list: the label, the picture and,
// for files of many icons, the items of the grid, fetched only when a cell is drawn. No widget
// here: the dialogs paint what these routines compute.
#include "iconformats/filekinds.h"
#include "platform/colors.h"

#include <QImage>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace glint {

class TIcon;
class TBitmap;
class TStream;

// The items of a file shown in the grid.
class TPreviewItems {
public:
    virtual ~TPreviewItems() = default;
    virtual int Count() const = 0;
    // The item's 32 x 32 picture; a null image for an item without one. Never raises.
    virtual QImage Fetch(int index) = 0;
    // The same when it can be had at once; nothing while it is being read aside, and then
    // Arrived is called once it can. Never raises.
    virtual std::optional<QImage> FetchNow(int index) { return Fetch(index); }
    // The cells drawn now, first to last (exclusive): pictures asked for elsewhere and not had
    // yet are no longer made (asked again, they are).
    virtual void Shown(int first, int last) { (void)first, (void)last; }
    // Called on the thread the items were made on, from its event loop, when pictures that
    // FetchNow did not have can be had.
    std::function<void()> Arrived;
};

// An icon collection read item by item: the header is checked, the item count bounded by what
// the bytes can hold, and reading resumes after the item read last, so that walking forwards
// reads each item once.
class TCollectionReader : public TPreviewItems {
public:
    static constexpr int64_t HeaderSize = 16;
    // Name length byte, image count and the two closing words.
    static constexpr int64_t MinItemSize = 13;

    // Takes the stream; a bad header leaves the reader with no items.
    explicit TCollectionReader(std::unique_ptr<TStream> stream);
    ~TCollectionReader() override;
    int Count() const override { return count_; }
    QImage Fetch(int index) override;
    // The images of item index, or false when it cannot be read (the reader then stops short
    // of it: later items count as missing).
    bool ReadItem(int index, QString& name, TIcon& icon);
    // Items parsed from the stream so far, skipped ones included (tests and the probe).
    int ItemsParsed() const { return parsed_; }

private:
    bool Restart();
    bool ParseItem(bool keep, QString* name, TIcon* icon);

    std::unique_ptr<TStream> stream_;
    int count_ = 0;
    int lastRead_ = -1;
    int64_t afterLast_ = 0;
    int parsed_ = 0;
    int readable_ = 0; // items below this index have not failed
};

// The grid picture of an icon: the image best for 32 x 32 at 32 bits, drawn at 32 x 32.
QImage IconCellPicture(const TIcon& icon);

enum class TPreviewDialog { Icon, Cursor };

struct TFilePreview {
    QString Label;
    // Empty when nothing is shown as a picture.
    std::unique_ptr<TBitmap> Picture;
    bool PictureIsMetafile = false;
    bool ButtonEnabled = false;
    TFileKind Kind = fkUnknown;
    int SubKind = 0;
    // The images of a previewed icon, cursor, project or Mac icon (for the image sheet).
    std::unique_ptr<TIcon> Icon;
    // Set when the file's items are shown in the grid instead of a picture.
    std::unique_ptr<TPreviewItems> Items;

    TFilePreview();
    ~TFilePreview();
    TFilePreview(TFilePreview&&) noexcept;
    TFilePreview& operator=(TFilePreview&&) noexcept;
    bool ShowsGrid() const { return !Picture && Items && Items->Count() > 0; }
};

struct TPreviewContext {
    TPreviewDialog Dialog = TPreviewDialog::Icon;
    int IconWidth = 32;
    int IconHeight = 32;
    int ScreenDepth = 32;
    TColor PanelColor = clBtnFace;
};

// The preview of a file. Files of 4 bytes or less, missing ones and pictures that fail to load
// give the label "Picture" and nothing else; an icon, cursor, project or Mac icon file that its
// reader rejects raises the reader's error.
void MakeFilePreview(const QString& path, const TPreviewContext& context, TFilePreview& preview);

// The label of a picture: kind word, size and the depth part ("Picture 32x32x16M").
QString PictureDescription(const QString& extension, int width, int height, int bitsPerPixel, bool bitmapPicture);

// The image sheet of the preview window: the images side by side (or stacked when the widest is
// at least twice the tallest), 2 pixels apart, each centred across the strip, over background.
void BuildImageSheet(const TIcon& icon, TColor background, TBitmap& sheet);

// The picture fitted into a box of width x height: shrunk with the resample filter when it is
// larger and a filter is set, else itself. Animated cursors and GIFs are never resampled.
void FitPreviewPicture(const TBitmap& picture, int boxWidth, int boxHeight, int filter, TColor background,
                       TFileKind kind, TBitmap& shown);

// Files that never hold icons: eight extensions, compared in lower case.
bool IsIgnoredFileType(const QString& path);

} // namespace glint
