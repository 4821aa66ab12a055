#pragma once
// Archive extraction for the library windows: counting matching entries of zip and rar archives
// (apk packages are zips), unpacking into temporary folders of their nesting depth with nested
// archives unpacked in place, split archives joined, and the one-entry zip of the zip export.
//
// Entries are written only as regular files and folders inside the target folder: absolute names,
// ".." parts, links and paths through links are refused. Nesting stops at depth 10 (deeper
// archives stay files) and one top-level extraction writes at most ArchiveLimits() bytes and
// entries, and no more than MaxRatio times the archive's own size (or RatioFloor bytes, when
// more): no icon archive expands further, a crafted one may. An entry that would pass a cap is not
// written.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

namespace glint {

class TStream;

struct TArchiveLimits {
    int64_t MaxBytes = int64_t(256) << 20;
    int64_t MaxEntries = 100000;
    int64_t MaxRatio = 100;
    int64_t RatioFloor = int64_t(16) << 20;
    // No icon, library or picture file the readers take is larger: a larger entry is skipped.
    int64_t MaxEntryBytes = int64_t(128) << 20;
};
// The caps of every extraction; tests lower them.
TArchiveLimits& ArchiveLimits();
constexpr int MaxArchiveDepth = 10;

// "tmpzips", "tmpzipsN" and "tmpzips_cmb" in the private temporary folder, without trailing '/',
// followed by the unique part of the innermost running TScanTempFolders.
QString GetZipTempFolder(int depth);
QString GetCombinedTempFolder();

// The temporary folders of one scan or archive walk. Two library windows may scan at the same
// time (one inside the other's message processing), and neither may empty or overwrite the
// other's unpacked entries, so while an object lives the folder names carry its own unique part.
// Its folders are removed when it ends. Objects end in the reverse order of their start.
class TScanTempFolders {
public:
    TScanTempFolders();
    ~TScanTempFolders();
    TScanTempFolders(const TScanTempFolders&) = delete;
    TScanTempFolders& operator=(const TScanTempFolders&) = delete;
    // The innermost living object's part ("" when none) that the folder names end with.
    static QString CurrentPart();

private:
    QString part_;
};

// Entries whose file name matches one of the ';'-separated masks (each match counts); "*" or
// "*.*" count every entry. Kind 0 is detected; a zip (17) counts its directory and errors give
// the count so far; every other kind is read as a rar, whose errors raise Exception.
int CountArchiveEntries(const QString& archive, const QString& masks, int kind);
int CountZipEntries(const QString& archive, const QString& masks);
int CountRarEntries(const QString& archive, const QString& masks);

// Each extraction below sets held, when given, to why a cap kept part of the archive back (without
// the archive's name: "the archive expands past 256 MB; not all of it was extracted"), or empty.
// What was written stays.

// Unpacks into the folder of the depth (emptied first) and lists the files written, sorted; true
// when the list is not empty.
bool ExtractArchiveToTemp(const QString& archive, const QString& masks, int kind, QStringList& list, int depth,
                          QString* held = nullptr);
// Unpacks into folder; nested zip and rar archives become folders of their own name holding their
// content. A zip's list is the files of its directory that were written (all of them, whatever
// the masks); a rar's the files under folder that match the masks. Kind 0 is detected.
bool ExtractArchiveTree(const QString& archive, const QString& masks, const QString& folder, QStringList* list,
                        int kind, QString* held = nullptr);
// Removes the folders of depth n and deeper, up to the first missing one; n = 0 also the
// combined folder.
void ClearArchiveTempFolders(int n);

// Moves the folder out of the way at once and deletes it on a thread of its own: the thousands
// of files of an archive take seconds to delete. Deleted here when it cannot be moved.
void RemoveFolderAside(const QString& folder);
// Waits until the folders moved aside so far are deleted.
void WaitForFolderRemovals();

// One archive unpacked into the folder of its depth (emptied first) on a thread of its own, as
// ExtractArchiveToTemp unpacks it, while the caller takes the files of its list in the list's
// order, each as soon as it is complete: the first files are added while the rest unpack, and
// the caller's wait, which processes messages, can stop the unpacking at any entry. The unpacking
// keeps a bounded number of entries ahead of the file the caller waits for. A rar whose
// directory cannot be read whole hands its files out once unpacked, so that its error is raised
// before any file is taken, as ExtractArchiveToTemp raises it.
class TArchiveUnpacking {
public:
    // Called every few milliseconds while the caller waits; false stops the unpacking.
    using TWait = std::function<bool()>;
    // kind 0 is detected.
    TArchiveUnpacking(const QString& archive, const QString& masks, int kind, int depth);
    // Stops the unpacking and waits for its thread.
    ~TArchiveUnpacking();
    TArchiveUnpacking(const TArchiveUnpacking&) = delete;
    TArchiveUnpacking& operator=(const TArchiveUnpacking&) = delete;

    // Reads the archive's directory; false when wait stopped it.
    bool List(const TWait& wait);
    // The entries of the directory that CountArchiveEntries counts for the masks (0 for a rar
    // whose directory cannot be read).
    int Count() const;
    // Unpacks after List (the masks given and "*.zip;*.rar" for a rar).
    void Start();
    // The next file of the list, once complete; false at the end of the list or when wait
    // stopped the unpacking. Raises what the unpacking raised.
    bool Next(QString& file, const TWait& wait);
    // The files of the list as far as known.
    int Total() const;
    // Why a cap kept part of the archive back (as ExtractArchiveToTemp's held), once unpacked.
    QString Held() const;

    struct TShared;

private:
    bool WaitFor(const std::function<bool()>& ready, const TWait& wait);
    void TakeFinalList();

    std::unique_ptr<TShared> shared_;
    // The caller's side: candidates looked at, files taken from them, and once everything is
    // unpacked the rest of the list.
    size_t next_ = 0;
    bool final_ = false;
    QStringList taken_;
    QStringList rest_;
    qsizetype restNext_ = 0;
};

// ext empty: name's own lower-case extension.
bool IsFirstVolume(const QString& name, QString ext = QString());
// The volumes of the split archive that begins with first, in order, into target.
bool JoinVolumes(const QString& first, const QString& target);
// Those volumes, in order; empty when first is no file.
QStringList ArchiveVolumes(const QString& first);

// A zip holding the stream's bytes as entryName and, with a text, "Readme.txt". The old file is
// replaced only by a complete archive; false (the old file kept) when it could not be written.
bool SaveStreamAsZip(TStream& stream, const QString& entryName, const QString& zipFile, const QString& readmeText);

} // namespace glint
