#pragma once
// Files of every kind into a library: the non-interactive add of opens, scans, downloads and
// archive entries, its duplicate-excluding twin, the interactive add of "Add File(s)..." and
// drops, and the picture import with its size question. Widget-free: the window answers the small
// host interface (status texts, message processing, the stop flag, the size question).
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace glint {

struct TSearchSettings;

class TIcon;
class TBitmap;
class TCursorLibrary;
class TIconLibrary;
struct TPreparedAdd;
class TIconList;
struct TItemSources;

// Per library kind (0 icon libraries, 1 cursor libraries): how many folder, disk or internet scans
// run (counted, so that one of two scans ending leaves the other's archive cap in place).
extern int ScanRunning[2];
// The largest archive read while a scan of the kind runs, in MiB.
extern int MaxArchiveSize;
// Pictures up to these sides are imported as they are; larger ones through the size question.
constexpr int LibraryDirectImportLimit = 1024;
constexpr int CursorLibraryDirectImportLimit = 256;

// ImportImageFile's results.
constexpr int ImportImageAdded = 0;
constexpr int ImportImageCancelled = 1;
constexpr int ImportImageNotFound = 2;

// What the add routines ask of the library window they work for.
class TLibraryAddHost {
public:
    virtual ~TLibraryAddHost() = default;
    // Panel 0 or 1 of the main status bar.
    virtual void SetStatusText(int panel, const QString& text) { (void)panel, (void)text; }
    virtual void ProcessMessages() {}
    virtual bool StopRequested() const = 0;
    virtual void SetStopRequested(bool stop) = 0;
    // An archive is being read: the Stop button shows.
    virtual void ShowStopButton() {}
    // The application-start mouse cursor while entries are extracted.
    virtual void ShowStartingCursor() {}
    // One archive entry is next: the window takes on the progress window's stop flag and shows
    // the name there, when a progress window exists.
    virtual void ArchiveEntry(const QString& displayName) { (void)displayName; }
    // While an archive unpacks or a file's many items are taken over: Stop pressed in the window
    // or in the progress window.
    virtual bool ArchiveStopRequested() { return StopRequested(); }
    // The items added so far show, a few times a second while an archive's entries are added.
    virtual void ShowAddedItems() {}
    // A message that stops nothing (an archive not extracted whole) for an add without an error list.
    virtual void ShowNotice(const QString& message) { (void)message; }
    // The new-image-size question for a picture of width x height; false on Cancel.
    virtual bool AskSize(int& width, int& height, bool& keepAspect, int& filter) = 0;
    // The library's item count changed.
    virtual void SetModified() = 0;
};

// The four add routines over one library document and its source records.
class TLibraryAdder {
public:
    // search: the scan masks and whether duplicates are kept out (ExcludeDups), read as each add
    // runs.
    TLibraryAdder(TIconLibrary& library, TItemSources& sources, TLibraryAddHost& host, const TSearchSettings& search);
    TLibraryAdder(TCursorLibrary& library, TItemSources& sources, TLibraryAddHost& host,
                  const TSearchSettings& search);

    bool IsCursorLibrary() const { return cursorLib_ != nullptr; }
    TIconList& Items() const;

    // The non-interactive add. displayName may be empty; errors may be null (errors pass on);
    // depth is the archive nesting level, 0 for a file a user or a scan named. A cursor library
    // ignores allFiles.
    void AddFileToLibrary(const QString& file, const QString& displayName, QStringList* errors, bool silent,
                          bool allFiles, int depth);
    // The scans' add while ExcludeDups is on: a new item equal to one already present (same key in
    // hashes and IsSameAs) is dropped. hashes stays parallel to the items.
    void AddItemWithoutDuplicates(const QString& file, const QString& displayName, int depth, TBitmap& bitmapA,
                                  TBitmap& bitmapB, std::vector<uint32_t>& hashes, QStringList* errors);
    // The interactive add ("Add File(s)...", drops). A cursor library ignores allFiles.
    void AddFile(const QString& file, QStringList* errors, int depth, bool allFiles);
    // One picture file into the icon's images; ImportImageAdded, ImportImageCancelled or
    // ImportImageNotFound.
    int ImportImageFile(const QString& file, TIcon& icon);
    // One key per item (0 for an item whose hashing fails).
    void BuildDuplicateHashes(std::vector<uint32_t>& hashes, TBitmap& bitmapA, TBitmap& bitmapB) const;

private:
    struct TArchiveWalk;
    int KindIndex() const { return cursorLib_ ? 1 : 0; }
    QString ScanMasks(bool allFiles) const;
    void AddIcon(std::unique_ptr<TIcon> icon, const QString& name);
    // Appends the frame icons of an animated cursor as items; false when the file held none.
    bool AddAniFrames(const QString& file);
    void OtherKinds(const QString& file, int subKind, TPreparedAdd* prepared = nullptr);
    // An archive's entries through add(entry, displayName); the folders of depth go afterwards.
    // Returns "<archive>: <why>" when a cap of the extraction kept part of the archive back.
    QString WalkArchive(const QString& file, int kind, const TArchiveWalk& walk);
    // That message into errors, or, without a list, to the host unless the add is silent.
    void ReportHeldBack(const QString& message, QStringList* errors, bool silent);
    // Items of a temporary library moved over one by one unless they are duplicates.
    void TakeOverItems(TIconList& from, const QString& sourceName, TBitmap& a, TBitmap& b,
                       std::vector<uint32_t>& hashes);
    bool IsDuplicate(const TIcon& icon, uint32_t key, const std::vector<uint32_t>& hashes) const;
    void RecordSource(int item, const QString& sourceName, int indexInSource);
    void PadSources();
    // "Archive too large" for an archive above MaxArchiveSize while a scan of the kind runs.
    void CheckArchiveSize(const QString& file, int kind) const;

    TIconLibrary* iconLib_ = nullptr;
    TCursorLibrary* cursorLib_ = nullptr;
    TItemSources& sources_;
    TLibraryAddHost& host_;
    const TSearchSettings& search_;
};

// The volumes of a split archive joined count with their total size; any other file with its own.
int64_t ArchiveSizeForScan(const QString& file);
// Whether the archive entry is one the apk rule passes over (xml, mp3, spx and dex files).
bool IsSkippedApkEntry(const QString& entry);

} // namespace glint
