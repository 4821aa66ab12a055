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
