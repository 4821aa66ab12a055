#pragma once
// The file formats the program knows, one entry each: the kind detection gives it, what opening
// it makes, how it is read into a picture or an icon, and how an image is written in it. The
// roads that open, import, add, preview or save a file ask here; only kinds a road treats in a
// way of its own stay named on that road.
#include "iconformats/filekinds.h"
#include "iconformats/picturewriters.h"
#include "platform/colors.h"
#include "platform/graphic.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace glint {

class TIcon;
class TBitmap;
class TCursorLibrary;
class TIconLibrary;
class TIconList;
struct TLibrarySources;
class TStream;
class TIconImage;

// The bytes of a file's head every signature test is given.
constexpr int kSniffHead = 24;
// Reads n bytes at off; what lies past the end reads as zero. Returns the bytes really read.
int64_t ReadHeadAt(TStream& s, int64_t off, uint8_t* buf, int64_t n);

// What the user's settings decide in an image written as a picture file.
struct TImageWrite {
    // What transparent pixels become where the format keeps no transparency.
    TColor Background = 0xFFFFFF;
    // The declaration type of XPM arrays (the setting xpmchartype).
    QString XpmCharType = QLatin1String(kXpmDefaultCharType);
};

// A save of an icon or cursor document in a format that writes the whole document (icon and
// cursor files, resource scripts, X bitmaps).
struct TDocumentSave {
    QString Ext;             // the extension chosen, lower case
    bool Cursor = false;     // a cursor document
    bool AskHotSpot = false; // formats holding a hot spot ask for it
    QString ResourceName;    // resource scripts name the icon so
    // Asks for the hot spot, starting from the one given; false on Cancel.
    std::function<bool(uint32_t& hotSpot)> AskHotSpotQuestion{};
};

// A library written whole by the library windows' Save and Save As.
struct TLibrarySave {
    QString Ext;                              // the target's extension, lower case
    const TIconList* Items = nullptr;         // the library's items, in order
    TIconLibrary* Icons = nullptr;            // the icon library saved, or
    TCursorLibrary* Cursors = nullptr;        // the cursor library saved
    const TLibrarySources* Sources = nullptr; // the files the items came from
    bool SixteenBit = false;                  // a module in its 16-bit form
    bool AllowNonUniqueNames = false;         // the setting AllowNonUniqueIconNames
    // The window's writers of the targets that ask the user and show their progress (an image
    // strip's layout, a zip's options); false when cancelled and nothing was written.
    std::function<bool(const QString& path)> WriteImageStrip{};
    std::function<bool(const QString& path)> WriteZip{};
    // Told (items done, items) while a module or an icon collection is written, for the window
    // to show; false stops the save and the old file stays.
    std::function<bool(int done, int total)> Progress{};
};

// Which libraries save in a format and what is checked first. Bits of TFileFormat::LibrarySaves.
enum TLibrarySaveBits : unsigned {
    lsIcons = 1u << 0,   // icon libraries
    lsCursors = 1u << 1, // cursor libraries
    lsModule = 1u << 2,  // a module: the item limit and the duplicate-name question come first
    lsProgress = 1u << 3, // the writer tells its progress and stops when asked (TLibrarySave::Progress)
};

// The Save dialogs whose type lists the formats' save types fill. Values of TSaveType::List.
enum TSaveList {
    slIcon,          // the icon and cursor editors
    slLibrary,       // the icon library windows
    slCursorLibrary, // the cursor library windows
    slAnimation,     // the animation editors
    slModule16,      // the icon library's export as a 16-bit module
    slSheet,         // the picture of many images (Export Single Image)
    slTestPicture,   // the icon test window's picture
    slBitmap,        // the shared Save Bitmap dialog
    slPortfolio,     // the portfolio's picture
    slWindowsIcon,   // an icon taken from a Windows file (Customize Windows Icons)
};

// One library item written by the folder export (Library > Export), in the format of the
// export's extension.
struct TItemExport {
    TIcon* Work = nullptr;         // the item's copy, its images filtered
    const TIcon* Cursor = nullptr; // a cursor library's copy of the item, unfiltered; else nullptr
    uint32_t HotSpot = 0;                  // the icon library's hot spot for cursors (x low, y high half)
    QString Ext;                           // the export's extension, lower case
    // Icon files sort their images as the settings ask.
    std::function<void(TIcon& icon)> SortImages{};
    // What an image of the depth is drawn over where the format keeps no transparency.
    std::function<TColor(int bits)> Background{};
    // The declaration type of XPM arrays (the setting xpmchartype).
    QString XpmCharType = QLatin1String(kXpmDefaultCharType);
    // Lines the run lists for the user (images a format left out).
    QStringList* Notes = nullptr;
};

// What File > Open makes of a file of the kind.
enum class TFileRole {
    None,      // refused: not a document (palettes, pseudo kinds, PCX)
    ByName,    // the picture classes choose by the file's extension
    Picture,   // one still picture, opened as a new icon
    IconFile,  // icon or cursor file: sub-value 2 is a cursor
    Animation, // animated cursor, animated GIF
    Project,   // project file: sub-value 1 cursor, 4 animation, else icon
    Module,    // Windows module: icon library, or cursor library when it has no icon groups
    Library,   // icon library formats: collections, archives, resource files
};

// How the adds of files to a library take a format's files where they leave their general way
// (a module's icons, else a cursor, else an animation's frames; the interactive add imports the
// file as the editors do). Bits of TFileFormat::LibraryTake.
enum TLibraryTake : unsigned {
    ltIconFile = 1u << 0,     // icons or cursors read straight from the file, sub-value 2 a cursor
    ltFrames = 1u << 1,       // an animation's frames, one item of them where duplicates are weeded out
    ltPicture = 1u << 2,      // the still picture (ReadPicture) as one icon; cursor libraries leave it
    ltSizedPicture = 1u << 3, // AddImages at the picture's size (the size asked when too large),
                              // AddFrames when IsAnimated; left by cursor libraries weeding duplicates
    ltOneIcon = 1u << 4,      // ReadIcon's images as one item (ReadItemIcon where duplicates are weeded)
    ltScanItems = 1u << 5,    // ReadItems also where files are scanned in, not the general way
    ltCursorsByImport = 1u << 6, // the interactive add of cursors imports it instead of ReadItems
};

struct TFileFormat {
    TFileKind Kind = fkUnknown; // fkUnknown for formats that are known by extension only
    QString Name{};
    // The short word previews show beside a file's images.
    QString Tag{};
    // The depth previews give the format's pictures in place of the one the picture tells ("x16M").
    QString TagDepth{};
    // The extensions the format's files carry, lower case; the first is the usual one.
    QStringList Exts{};
    // Vector pictures (metafiles): drawn at the size asked, never resampled.
    bool Vector = false;
    // Extensions an image is written under, lower case; empty when nothing writes the format.
    QStringList WriteExts{};
    TFileRole Role = TFileRole::None;
    // Holds many icons of its own (modules, resource files): libraries take them all.
    bool IconList = false;
    // An archive walked entry by entry.
    bool Archive = false;
    // Packages in the archive's form under these extensions (lower case), whose icons may carry
    // any name: the walk of one looks at every entry.
    QStringList PackageExts{};

    // Tells the format by the file's head (kSniffHead bytes, zeros past the end of the file) and,
    // where it must look further, the stream. True when the head is the format's, which ends
    // the search even when the closer look finds no kind (kind left fkUnknown); formats sharing
    // a head are told apart by one test, which may give another entry's kind.
    std::function<bool(TStream& file, const uint8_t* head, int64_t size, TFileKind& kind, int& sub)> Sniff{};
    // Tells the format by the file's head alone, where Sniff is not needed: the kind detected is
    // then the entry's own, which the registry gives an entry that names none.
    std::function<bool(const uint8_t* head, int64_t size)> Signature{};
    // Tried only after every signature failed to give a kind (TGA has no signature).
    bool NoSignature = false;
    // The image loader (LoadImageFileToBitmap) reads the format by itself: roads whose general
    // way is that loader take the format so, not through ReadPicture.
    bool LoaderReads = false;
    // ReadIcon gives one picture's sizes and depths (or frames): roads that want one picture
    // take the best of them.
    bool BestOfIcon = false;

    // A still picture as a bitmap; where the format keeps transparency and withMask asks for it
    // (PNG always), the mask cut at threshold too. Returns whether a mask was read.
    std::function<bool(const QString& path, int threshold, bool withMask, TBitmap& bitmap, TBitmap& mask)>
        ReadPicture{};
    // The file's own images appended to an icon; maxImages >= 1 caps what an animation gives.
    std::function<void(const QString& path, TIcon& icon, int maxImages)> ReadIcon{};
    // Formats read at the size their picture has (GIF, PSD): its images added to an icon, and
    // with allowLarge false nothing when a side is larger than an icon may be, the picture's
    // sides given then; and the picture added resized to width x height.
    std::function<void(const QString& path, TIcon& icon, bool allowLarge, int& width, int& height)> AddImages{};
    std::function<void(const QString& path, TIcon& icon, int width, int height, bool keepAspect, int threshold,
                       int filter)>
        AddImagesResized{};
    // Files of several frames, which roads taking animations read frame by frame (GIF).
    std::function<bool(const QString& path)> IsAnimated{};
    std::function<void(const QString& path, TIcon& icon)> AddFrames{};
    // The file's one picture, for windows taking a single picture (the icon-adjusting window):
    // a 32-bit result carries alpha. Formats known by extension only are found by it there.
    std::function<void(const QString& path, TBitmap& picture)> ReadOnePicture{};
    // The import of a picture file by its name (a file whose head names no format, the uniting
    // of files), where the format has a reader of its own for it: the file's images added to an
    // icon at their own size, with allowLarge false nothing when a side is larger than an icon
    // may be, the sides given then; and added made for width x height (filter 0 a stretch).
    // Formats without them are read by their picture class.
    std::function<void(const QString& path, TIcon& icon, bool allowLarge, int& width, int& height)>
        ImportByName{};
    std::function<void(const QString& path, TIcon& icon, int width, int height, bool keepAspect, int threshold,
                       int filter)>
        ImportByNameResized{};
    // The picture's sides from the file's header, so that a large picture refused is not decoded;
    // false when the header gives none.
    std::function<bool(const QString& path, int& width, int& height)> PeekSides{};
    // ---- libraries ----
    // Many icons or cursors of its own (modules, resource files), read item by item into an icon
    // library or a cursor library (the other nullptr); with append after the items it holds, else
    // as the library's whole content. False when nothing was read.
    std::function<bool(const QString& path, TIconLibrary* icons, TCursorLibrary* cursors, bool append)> ReadItems{};
    // Items with the files they came from (collections), appended to a library's list; where
    // fingerprints are given, duplicates are left out and the added items' appended.
    std::function<void(const QString& path, TIconList& items, TLibrarySources& sources,
                       std::vector<uint32_t>* fingerprints)>
        ImportItems{};
    // The file's one icon as a library item where it differs from ReadIcon's (projects: their
    // layers flattened); replaces what the icon held.
    std::function<void(const QString& path, TIcon& icon)> ReadItemIcon{};
    // How the library adds take the format's files (TLibraryTake bits).
    unsigned LibraryTake = 0;

    // The palette panes show the file's colours as swatches.
    bool PaletteSwatches = false;
    // The chosen image (or the whole work icon, for formats keeping every image) written to path
    // as the settings in how decide.
    std::function<void(const TIcon& work, const TIconImage& image, const TImageWrite& how, const QString& path)>
        WriteImage{};
    // Formats writing the whole document by its kind: false when a hot-spot question was
    // cancelled and nothing was written.
    std::function<bool(const TIcon& work, const TDocumentSave& save, const QString& path)> WriteDocument{};
    // The editors write their whole project (layers and all) in this format.
    bool SavesProject = false;
    // A file of the format holds one image: a save of an icon of more asks first.
    bool OneImage = false;
    // A whole picture (a sheet of many images, the icon test window's picture) written as it is.
    std::function<void(const TBitmap& picture, const QString& path)> WritePicture{};
    // The most pixels the format holds in one picture where it caps them itself; 0 when it does not.
    int64_t MaxPixels = 0;
    // For formats that cannot hold every image of an icon: the images a save of the work icon
    // leaves out, one line each with the reason, so that the user is told.
    std::function<QStringList(const TIcon& work)> LeftOut{};

    // ---- library saves ----
    // The library written whole by the library windows' Save and Save As, for targets whose
    // extension is one of LibraryExts ("" a name without one, "*" any extension no entry names);
    // false when the user cancelled and nothing was written.
    std::function<bool(const TLibrarySave& save, const QString& path)> WriteLibrary{};
    QStringList LibraryExts{};
    // Extensions an icon library's file name keeps when Save As proposes it, the dialog turned to
    // the type of the extension where its list has one.
    QStringList SaveAsKeeps{};
    // Which libraries save in the format (TLibrarySaveBits).
    unsigned LibrarySaves = 0;
    // Save over a file of the format under an extension not in LibraryExts (a program's own
    // module): the icon library's items written back into it, its other parts kept. The reason
    // when that could not be done, else empty.
    std::function<QString(const QString& path, const TIconLibrary& library)> UpdateLibrary{};
    // Image lists: a library is read from and saved as a strip of its images, which this writes
    // (an animation's frames too); the file is replaced only once it is complete.
    bool ImageStrip = false;
    std::function<void(const TBitmap& strip, const QString& path)> WriteStrip{};

    // What the format gives the Open dialogs' type lists: masks in a line, the line and the
    // masks placed by number; the masks placed first give a shared line its caption, whose "%1"
    // stands for the masks the line's entries show in it, each at its place there.
    struct TOpenMasks {
        int List = 0;    // TOpenList
        int Line = 0;    // smaller first
        int Place = 0;   // within the line, smaller first
        QString Masks;   // "*.jpg;*.jpeg"
        QString Caption{}; // set on the line's first masks: "Images (%1)"
        std::vector<std::pair<int, QString>> Shows{}; // {place in the caption, "*.jpeg"}
    };
    std::vector<TOpenMasks> OpenMasks{};
    // The types this format gives the Save dialogs, each at its place in its list.
    struct TSaveType {
        int Place = 0;           // smaller first
        QString Description;     // "PNG Image (*.png)"
        QString Ext;             // lower case, without the dot
        int List = slIcon;       // TSaveList
        bool SixteenBit = false; // a library type writing a module in its 16-bit form
        bool ImageList = false;  // a library type the Save of an image list without a name keeps chosen
    };
    std::vector<TSaveType> SaveTypes{};

    // ---- library exports ----
    // The folder export writes under the extensions of these types (lower case): one file per
    // item (ExportItem) or one per image of the item (ExportImage, the image's index given). Each
    // type is a line of the export dialog's list ("PNG - PNG Image") at its place.
    struct TExportType {
        int Place = 0;   // smaller first
        QString Ext;     // lower case, without the dot
        QString Item;    // the list's line
        bool AsksHotSpot = false; // an icon library's export asks for the cursors' hot spot first
    };
    std::vector<TExportType> ExportTypes{};
    std::function<void(const TItemExport& item, const QString& path)> ExportItem{};
    std::function<void(const TItemExport& item, int index, const QString& path)> ExportImage{};
    // A cursor library's items are passed over: counted, nothing written.
    bool ExportIconsOnly = false;
    // The bytes ExportImage writes for the image, made on any thread (no settings, no hot spot):
    // the export of many items encodes them ahead on the machine's cores.
    std::function<QByteArray(const TIconImage& image)> EncodeImage{};

    // ---- the developers' export ----
    // Export for Developer Tools writes a picture of one size and depth per item: the lines of
    // its format list ("PNG, 8-bit": the extension, then the depth), each at its place; where the
    // line keeps transparency, drawing over the background is the user's choice.
    struct TDevExportType {
        int Place = 0;           // smaller first
        QString Item;            // the list's line
        bool KeepsAlpha = false; // the background may be left out
    };
    std::vector<TDevExportType> DevExportTypes{};
    // An image of the depth chosen written as it is; a picture made for the export (at the depth
    // chosen, drawn over the background or with the mask given where it keeps transparency).
    std::function<void(const TIconImage& image, int depth, const QString& path)> DevExportImage{};
    std::function<void(const TBitmap& picture, const TBitmap* mask, const QString& path)> DevExportPicture{};

    // ---- a library's zip archive ----
    // The item formats the archive's options offer ("ICO - Windows Icon"), each at its place:
    // each item written as an entry of its own, or the icon library whole as one entry named
    // after the archive.
    struct TZipType {
        int Place = 0; // smaller first
        QString Ext;   // the entries' extension, lower case
        QString Item;  // the list's line
    };
    std::vector<TZipType> ZipTypes{};
    std::function<void(const TIcon& item, TStream& stream)> ZipItem{};
    std::function<void(TIconLibrary& library, const QString& name, TStream& stream)> ZipLibrary{};

    // The picture classes reading the format, one per extension, with the description the file
    // dialogs give them; added at start by the picture units (RegisterPictureClasses).
    std::vector<TPictureFormat> Pictures{};
    // The picture class reading the format from a stream whose head Sniff accepts, for content
    // that comes without a name (clipboard items, a stream handed to the image loader).
    TGraphicFactory ContentGraphic{};
};

// The entry of a detected kind; nullptr for kinds without one (unknown, empty, unreadable).
const TFileFormat* FileFormatOfKind(int kind);
// The entry writing images under the extension (letter case ignored); nullptr when none does.
const TFileFormat* FileFormatWriting(const QString& ext);
// The entry writing whole documents under the extension of its Save dialog type; nullptr when none.
const TFileFormat* FileFormatSavingDocument(const QString& ext);
// The entry a library (icon or cursor) saves in under the extension (letter case ignored; "" a
// name without one): the one naming the extension, else the one taking any; nullptr when none.
const TFileFormat* FileFormatSavingLibrary(const QString& ext, bool cursors);
// The entry the folder export writes under the extension (letter case ignored); nullptr when none.
const TFileFormat* FileFormatExporting(const QString& ext);
// The export type of the extension (letter case ignored); nullptr when none.
const TFileFormat::TExportType* ExportTypeOf(const QString& ext);
// The entry writing Export for Developer Tools' pictures under the extension (letter case
// ignored); nullptr when none does.
const TFileFormat* FileFormatExportingForDev(const QString& ext);
// The developers' export type at the list's index (from 0), by place; nullptr past the types.
const TFileFormat::TDevExportType* DevExportTypeAt(int index);
// The entry writing a library's zip archive entries under the extension (letter case ignored);
// nullptr when none does.
const TFileFormat* FileFormatZipping(const QString& ext);
// The zip archive's item type at the list's index (from 0), by place; nullptr past the types.
const TFileFormat::TZipType* ZipTypeAt(int index);
// The entry known by extension only (no kind) whose picture class reads the extension; nullptr when none.
const TFileFormat* FileFormatByExtension(const QString& ext);
// Whether a file of the extension holds one image only (letter case ignored, no dot).
bool HoldsOneImage(const QString& ext);
// Whether the file of the detected kind is a package of an archive format (PackageExts).
bool IsArchivePackage(const QString& path, int kind);
// The entry whose files carry the extension (letter case ignored, no dot); nullptr when none.
const TFileFormat* FileFormatOfExtension(const QString& ext);
// Every entry, in the order they were registered.
const std::vector<TFileFormat>& FileFormats();

// Adds an entry; an entry of the same kind (other than fkUnknown) or name is replaced. An entry
// with a Signature and no kind is given a kind of its own (kinds past the built-in ones). Entries
// change at start only: lookups hand out pointers into the list.
void RegisterFileFormat(TFileFormat format);
void UnregisterFileFormat(const QString& name);

// Adds the picture class reading files of the extension (without the dot) to the entry named
// format, which is made (known by extension only) when no entry has that name. The extension
// leaves any entry that had it: a later registration replaces an earlier one.
void RegisterPictureClass(const QString& format, const QString& extension, const QString& description,
                          TGraphicFactory factory);
void UnregisterPictureClass(const QString& extension);
// A new empty picture of the class reading files of the extension (without the dot, letter case
// ignored); nullptr when no entry has one.
std::unique_ptr<TGraphic> PictureClassForExtension(const QString& extension);
// The picture class reading the content at the stream's position, chosen by the signatures of
// the entries that read content; nullptr when none accepts it. The position is kept.
std::unique_ptr<TGraphic> PictureClassForContent(TStream& stream);

// The type list of the editors' Save dialog ("description|*.ext|..."): the formats' save types
// by place, then, for formats that write images but give the editors no type, one "Name (*.ext)" per
// extension in the order of the entries.
QString IconSaveFilterText();
// The type list of a Save dialog: the save types of the list by place.
QString SaveFilterText(TSaveList list);
// The extensions of the list's save types, by place.
QStringList SaveTypeExts(TSaveList list);
// The extensions an icon library's Save As keeps in the name it proposes.
QStringList LibrarySaveAsKeeps();
// The extensions of the library types an image list's first Save keeps chosen, by place.
QStringList ImageListSaveExts();
// The save type of the list at a dialog's filter index (from 1); nullptr past the types.
const TFileFormat::TSaveType* SaveTypeAt(TSaveList list, int filterIndex);

// The Open dialogs' type lists.
enum TOpenList {
    olFileOpen,          // File > Open
    olOpenImage,         // the picture list of the image dialogs
    olLibraryAdd,        // an icon library's Add File(s)
    olCursorLibraryAdd,  // a cursor library's Add File(s)
    olIconDialog,        // the shared icon Open dialog
    olCursorDialog,      // the shared cursor Open dialog
    olCursorLibraryOpen, // File > Open Cursor Library
    olImageStrip,        // an image strip's picture (image lists, the custom tool bar)
    olIconSearch,        // the files the icon searches look into by default (one line)
    olCursorSearch,      // the files the cursor searches look into by default (one line)
};
// The type list ("caption|masks|...") made from the entries' open masks.
QString OpenFilterText(TOpenList list);
// Every mask of the list, line by line, apart by ";" (the searches' default masks).
QString OpenMasksOf(TOpenList list);
// The same list as a Qt file dialog's name filters: each line's caption with its masks apart by blanks.
QStringList OpenNameFilters(TOpenList list);
// The destination formats of the library's folder export, as its list shows them, by place.
QStringList ExportTypeItems();
// The lines of Export for Developer Tools' format list, by place.
QStringList DevExportTypeItems();
// The lines of the zip archive options' item format list, by place.
QStringList ZipTypeItems();

// Writes the picture in the format of the extension (WritePicture); false when no entry does.
bool WritePictureOfExtension(const TBitmap& picture, const QString& ext, const QString& path);

// The role of a detected kind: TFileRole::None when no entry has it, ByName for fkUnknown.
TFileRole RoleOfKind(int kind);

// The largest image, the deepest among equals: the one single-image formats (XPM, XBM) take.
int LargestImageIndex(const TIcon& icon);

// One image as TGA: 32-bit images with their alpha; others 24-bit when no pixel is transparent,
// else 32-bit with the mask as alpha.
void SaveImageAsTga(const TIconImage& image, const QString& fileName);

} // namespace glint
