#pragma once
// An icon library in memory: an ordered list of named icons (TIconList), the library object the
// library windows own (TIconLibrary), and the holder that carries a list through component
// streams (clipboard data of library items).
#include "iconformats/icon.h"
#include "iconformats/neimage.h"
#include "iconformats/resourcemodule.h"
#include "platform/persistent.h"
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace glint {

class TFiler;
class TModulePieces;

GLINT_DECLARE_EXCEPTION(EICLReadError, Exception);

class TIconList {
public:
    struct Entry {
        QString name;
        std::unique_ptr<TIcon> icon;
    };

    int Count() const { return int(entries_.size()); }
    const QString& Name(int index) const { return entries_.at(size_t(index)).name; }
    void SetName(int index, const QString& name) { entries_.at(size_t(index)).name = name; }
    TIcon* GetIcon(int index) const { return entries_.at(size_t(index)).icon.get(); }
    int IndexOfName(const QString& name) const;

    // Nothing without an icon; an empty name becomes "Icon N" with N = count + 1.
    void AddIcon(const QString& name, std::unique_ptr<TIcon> icon);
    // The entry at position (clamped to the list), the name kept as given.
    void InsertIcon(int position, const QString& name, std::unique_ptr<TIcon> icon);
    // Frees the icon and removes the entry; an invalid index changes nothing.
    void Delete(int index);
    void Clear();
    // The icons leave the list (their entries keep the names, without icon).
    std::vector<std::unique_ptr<TIcon>> DetachIcons();
    // Removes the entry and hands its icon over.
    std::unique_ptr<TIcon> TakeIcon(int index);
    // Appends the entry to other and removes it here.
    void MoveIconTo(int index, TIconList& other);
    // Afterwards the entry stands at position to.
    void MoveIcon(int from, int to);
    // Inserts the entry at position of other and removes it from list.
    static void MoveIconToIndex(TIconList& list, int index, int position, TIconList& other);

    // Reorders by the given permutation (new position k holds the old entry order[k]).
    void Reorder(const std::vector<int>& order);

    // The "ICONS" property: stored only when the list holds an icon.
    void DefineProperties(TFiler& filer);
    void WriteIcons(TWriter& writer) const;
    void ReadIcons(TReader& reader);

private:
    std::vector<Entry> entries_;
};

// Sorts by kind: 1 reverse, 2 name, 3 number in the name, 4 image count, 5 size, 6 depth. Any
// other kind changes nothing.
void SortIconList(TIconList& list, int kind);

// The first item with an image whose bytes lie in a file's mapping whose file changed since
// (TIconImage::FileBytesIntact); -1 when none. Nothing is unpacked or checked: PNG data waiting
// to be unpacked, and images waiting unchecked, are looked at as held.
int FirstItemWithBytesLost(const TIconList& items);

class TIconLibrary {
public:
    // ---- reading library files (iconlibrary_readers.cpp) ----
    // The path's file, or bytes standing for it: a 32-bit (PE) or 16-bit (NE) module; a module
    // whose icon groups cannot be read is scanned for raw icon images. Files that are not
    // modules open nothing. A missing file raises EFOpenError.
    bool LoadFromFile(const QString& path);
    bool LoadFromBytes(const QString& path, const QByteArray& bytes);
    // Adds the file's icons; true when icons were added. The file name becomes the path.
    bool AppendFromFile(const QString& path);
    bool AppendFromBytes(const QString& path, const QByteArray& bytes);
    // Both over the file read in pieces: a PE module's headers, directory and groups only, a
    // 16-bit module's headers, resource table and groups only; the raw scan streams through the
    // file (the file is read whole only for a PE module without a resource directory).
    bool LoadFromPieces(const QString& path, const std::shared_ptr<TModulePieces>& pieces);
    bool AppendFromPieces(const QString& path, const std::shared_ptr<TModulePieces>& pieces);
    // Names without icons; from pieces as LoadFromPieces reads.
    bool LoadNamesOnly(const QString& path);
    bool LoadNamesOnlyFromPieces(const QString& path, TModulePieces& pieces);
    bool LoadNamesOnlyFromBytes(const QString& path, const QByteArray& bytes);
    // ---- writing library files (iconlibrary_writers.cpp) ----
    // The 16-bit form (NE): names checked unless allowNonUniqueNames (the setting
    // AllowNonUniqueIconNames), at most 32767 icons and 32767 images. Files are replaced only
    // once complete. progress as in T16BitWriter::WriteTo; false when it stopped the save.
    using TSaveProgress = std::function<bool(int done, int total)>;
    bool SaveToFile16(const QString& path, bool allowNonUniqueNames = false, const TSaveProgress& progress = {});
    // The same bytes without the name check; baseName as in T16BitWriter.
    void SaveToStream16(TStream& stream, const QString& baseName = {});
    // The 32-bit form (a resource-only PE image); duplicate names are refused even where the
    // settings allow them (the module would keep only one of them).
    // Each image's bytes are made as the writer comes to them and go to the file at once.
    // progress is told (items written, items) as the items go out, for a window to show; when it
    // answers false the save stops, the file stays as it was and Write32BitFile returns false.
    bool Write32BitFile(const QString& path, const TSaveProgress& progress = {});
    void SaveToFile32(const QString& path) { Write32BitFile(path); }
    QByteArray Encode32() const;
    // The same bytes into the stream from its position 0; false when progress stopped it.
    bool WriteTo32(TStream& stream, const TSaveProgress& progress = {}) const;

    // A 32-bit module: through the loader stand-in (each icon-group name once) or through the
    // resource module (each icon-group item with its own directory).
    bool Read32(const QByteArray& bytes, bool useLoader);

    TIconLibrary() = default;
    virtual ~TIconLibrary();
    TIconLibrary(const TIconLibrary&) = delete;
    TIconLibrary& operator=(const TIconLibrary&) = delete;

    TIcon* GetIcon(int index) const { return Icons.GetIcon(index); }
    int GetCount() const { return Icons.Count(); }
    // The message naming the first duplicate name in list order, empty when names are unique
    // (names differing only in case are not duplicates). Raises it as well unless
    // allowNonUniqueNames (the setting AllowNonUniqueIconNames).
    QString CheckUniqueNames(bool allowNonUniqueNames) const;

    QString FileName;
    bool IsModule = false;
    bool Is32Bit = false;
    int IconCount = 0;
    // The first icon the raw scan added (-1: none of them came from the scan).
    int RawScanFirst = -1;
    // The icon groups of a 32-bit module that the last read left out: none of the images they
    // name was there to read (an item without an image is no icon).
    int GroupsWithoutImages = 0;
    TIconList Icons;

private:
    // The readers of the bytes; with pieces (whose block the bytes are) each range a reader looks
    // at is read first and the raw scan streams through the file.
    bool LoadBytes(const QString& path, const QByteArray& bytes, TModulePieces* pieces);
    bool AppendBytes(const QString& path, const QByteArray& bytes, TModulePieces* pieces);
    bool LoadNamesBytes(const QString& path, const QByteArray& bytes);
};

// The 16-bit library form of a list of icons or, with cursors, of cursors (types 1 and 12,
// hot spots before the image data).
// A length of 0 ends the names table, so an empty name is stored as the name the reader gives an
// unnamed item of a file called baseName (unknown base: the list's own "Icon N").
class T16BitWriter {
public:
    explicit T16BitWriter(const TIconList& icons, bool cursors = false, QString baseName = {})
        : icons_(icons), cursors_(cursors), baseName_(std::move(baseName)) {}
    explicit T16BitWriter(const TIconLibrary& library, QString baseName = {})
        : T16BitWriter(library.Icons, false, std::move(baseName)) {}
    QByteArray Bytes() const;
    // Told (items written, items) as the items' images go out and once all are written; false
    // stops the write.
    using TProgress = std::function<bool(int done, int total)>;
    // Writes the library into the stream block by block, without joining it in memory first;
    // false when progress stopped it.
    bool WriteTo(TStream& stream, const TProgress& progress = {}) const;
    // Into the file as it is made; the old file is replaced only once the new one is whole and
    // stays when progress stops the write (false).
    bool Write(const QString& path, const TProgress& progress = {}) const;

private:
    const TIconList& icons_;
    bool cursors_;
    QString baseName_;
};

// The name the 16-bit reader gives item index (from 0) of a file whose base name is given
// ("shell 001") when the file's names do not fit its groups.
QString DefaultItemName16(const QString& baseName, int index);

// True when the bytes are a 16-bit (NE) or 32-bit (PE) module; is32 for PE.
bool ProbeModuleBytes(const QByteArray& bytes, bool& is32);
// The same for a file, which must exist (EFOpenError otherwise).
bool ProbeModuleFile(const QString& path, bool& is32);
// The same over a mapped file.
bool ProbeModulePieces(const TModulePieces& pieces, bool& is32);
// Reads the file of pieces through read, after the items already in items; while the file is
// found changed meanwhile (its stamp, or a cut a read met), the items it added go again and it is
// read again as it is now, from a new mapping, a few times; then EReadError names the file and
// what was met.
bool ReadAsItIsNow(std::shared_ptr<TModulePieces> pieces, const QString& path, TIconList& items,
                   const std::function<bool(const std::shared_ptr<TModulePieces>&)>& read);

// The library readers' resources share the file's bytes while one lives (TShareData); when it
// goes, the images of the items added to the list meanwhile keep sharing bytes held in memory
// only when they hold at least half of them, else each gets a copy of its own: a few small icons
// never keep a large file's bytes in memory. A mapped file's bytes are always shared: they are
// the page cache's, not the program's.
class TShareLibraryBytes {
public:
    TShareLibraryBytes(const QByteArray& bytes, TIconList& items);
    ~TShareLibraryBytes();
    TShareLibraryBytes(const TShareLibraryBytes&) = delete;
    TShareLibraryBytes& operator=(const TShareLibraryBytes&) = delete;

private:
    TResourceDetails::TShareData share_;
    const QByteArray& bytes_;
    TIconList& items_;
    int first_;
};

// A library file's reader: names with the icons they carry.
class TICLReader {
public:
    TICLReader(const QString& path, QByteArray bytes) : FileName(path), bytes_(std::move(bytes)) {}
    virtual ~TICLReader() = default;
    virtual bool ReadIcons() = 0;
    virtual bool ReadNamesOnly() = 0;
    // The icons now belong to someone else.
    void DetachObjects() { Names.DetachIcons(); }

    QString FileName;
    TIconList Names;

protected:
    // The names of the module's groups of the type (each once, in directory order), without
    // icons; false when the bytes are not a PE module.
    bool ReadGroupNames(const QString& type);
    QByteArray bytes_;
};

// 32-bit modules through the loader stand-in: icon groups by name, in directory order.
class T32BitReader : public TICLReader {
public:
    using TICLReader::TICLReader;
    bool ReadIcons() override;
    bool ReadNamesOnly() override;
};

// 16-bit libraries and modules (NE). Errors end the reading (false, empty list); the reason stays
// in LastError.
class T16BitReader : public TICLReader {
public:
    T16BitReader(const QString& path, QByteArray bytes, bool cursors = false)
        : TICLReader(path, std::move(bytes)), cursors_(cursors) {}
    bool ReadIcons() override { return Read(true); }
    bool ReadNamesOnly() override { return Read(false); }
    QString LastError;

private:
    bool Read(bool withIcons);
    bool cursors_;
};

// Appends the icon images found anywhere in the bytes, regrouped by the group directories found
// there, as icons named "Icon n". A scan asked to stop (TScanStopPoll) ends with what it found so
// far, ungrouped.
void ScanRawFile(TIconLibrary& library, const QByteArray& bytes);
// The same through a file read in pieces: it streams through the file in bounded steps
// (TModulePieces::ReadAt), holding no more of it than a step and the images it reads.
void ScanRawFile(TIconLibrary& library, TModulePieces& pieces);

// The raw scan's first pass over a file read in pieces, run a picture at a time: the pictures in
// the order the scan adds them, each a one-image icon as the scan makes it, before any regrouping
// by group directories (which needs the whole file). It reads the file only as far as the
// pictures asked for lie, in the scan's steps, asking the thread's stop poll as the scan does.
class TRawScanPictures {
public:
    explicit TRawScanPictures(TModulePieces& pieces);
    ~TRawScanPictures();
    TRawScanPictures(const TRawScanPictures&) = delete;
    TRawScanPictures& operator=(const TRawScanPictures&) = delete;
    // The next picture and where it starts; null at the end of the file, or once the stop poll
    // said stop.
    std::unique_ptr<TIcon> Next(int64_t* at = nullptr);
    // The picture Next found starting at at, read again; null when none starts there now.
    std::unique_ptr<TIcon> At(int64_t at);
    bool Stopped() const;

private:
    struct TState;
    std::unique_ptr<TState> state_;
};

// While one lives on this thread, the raw scan asks it whether to stop before each step of bytes
// it reads (RawScanStep) and after an image it makes once some milliseconds have passed since it
// last asked; stop may answer the user's events meanwhile (a Stop button, showing the items found
// so far). The innermost one on the thread is asked. Its regrouped is told when a scan that ran
// to its end has regrouped the items it added (images moved into other items, items removed or
// reordered): what showed them is stale.
class TScanStopPoll {
public:
    explicit TScanStopPoll(std::function<bool()> stop, std::function<void()> regrouped = {});
    ~TScanStopPoll();
    TScanStopPoll(const TScanStopPoll&) = delete;
    TScanStopPoll& operator=(const TScanStopPoll&) = delete;
    // Whether the innermost one on this thread says stop; false without one.
    static bool Stop();
    // Tells the innermost one on this thread that the scan regrouped its items.
    static void Regrouped();

private:
    std::function<bool()> stop_;
    std::function<void()> regrouped_;
    TScanStopPoll* outer_;
};
// The bytes the raw scan reads at a time from a file, and looks at between two questions to stop.
inline constexpr int64_t RawScanStep = int64_t(1) << 20;
// The index of the first icon of the name (exact) in a library file's names, or -1.
int IndexOfIconInLibraryFile(const QString& path, const QString& name);
// A copy of the best image (size x size, depth) of icon index of a library file, or nullptr.
std::unique_ptr<TIconImage> ExtractIconFromLibraryFile(const QString& path, int index, int size, int depth);

// Carries an icon list through component streams as the property "ICONS".
class TIconListHolder : public TPersistent {
public:
    QString ClassName() const override { return QStringLiteral("TIconListHolder"); }
    void DefineProperties(TFiler& filer) override { IconList.DefineProperties(filer); }
    TIconList IconList;
};
// The clipboard format of a holder's stream: library items copied by the library windows and the
// item properties.
const QString& IconListClipboardFormat();

} // namespace glint
