#pragma once
// Path texts and file-system routines on POSIX paths: '/' separates folders, folder results end
// with '/', "absolute" means starting with '/'. Walks and searches never follow directory links.
#include <QString>
#include <QSet>
#include <QStringList>
#include <cstdint>

namespace glint {

// Path texts.
QString AddBackslash(const QString& path);    // appends '/' unless empty or already ending in '/'
QString AppendBackslash(const QString& path); // the same
QString RemoveBackslash(const QString& path); // drops trailing '/' except on the root "/"
QString RemoveTrailingSeparator(const QString& path); // drops one trailing '/' or '\'
QString GetLowerExt(const QString& path);
QString EnsureExt(const QString& name, const QString& ext);
QString SetDefaultExt(const QString& name, const QString& ext);
QString ExtractLastPart(const QString& text);
int CountBackslashes(const QString& path); // the number of '/' (the folder depth)
bool IsReservedDeviceName(const QString& name);
bool IsReservedFileName(const QString& path);
// The path, or the first free name made by counting up the file name (IncrementName), folder and
// extension kept. The returned file is created (empty) in the same step, so no other process can
// take the name in between; when the folder cannot be written the name is returned uncreated.
QString MakeUniqueFileName(const QString& path);
QString MakeSafeFileName(const QString& text);
QString ExpandAppPath(const QString& stored);
QString MakeAppRelativePath(const QString& path);
// There are no short names on POSIX: the path itself.
QString GetLongFileName(const QString& path);

// Folder part with its trailing '/', file name, folder without trailing '/' (root stays "/").
QString ExtractFilePath(const QString& path);
QString ExtractFileName(const QString& path);
QString ExtractFileDir(const QString& path);

// Files and folders.
int64_t GetFileLength(const QString& path); // -1 when there is no regular file
// Whether a path that names nothing stands for a file or folder whose name on disk is not UTF-8:
// such names reach us with each bad byte shown as U+FFFD and cannot be given back to the system.
bool NameLostInDecoding(const QString& path);
// Raises Exception when a file stands where a folder is to be created.
void CheckDirNameFree(const QString& path);
QString FindExistingFolder(const QString& path);
void ListSubfolders(QStringList& list, const QString& folder);
void ListFolderTree(QStringList& list, const QString& folder);
// Whether two paths name one file as the file system keeps names: made absolute, they are equal,
// or they differ in letter case alone and both name one existing file (a file system that folds
// case). Names differing in case are two files on a case-sensitive file system.
bool SameFilePath(const QString& a, const QString& b);
// Records the folder's identity (device, inode); false when it was seen before or cannot be read,
// so that a folder reached twice (bind mounts) is walked once.
bool FirstVisitOfFolder(QSet<QPair<quint64, quint64>>& seen, const QString& path);
// Size limits: a negative limit is no limit.
void FindFiles(const QString& folder, const QString& masks, int64_t minSize, int64_t maxSize,
               QStringList& list, bool recursive);
void FindFilesByMasks(const QString& folder, const QString& masks, int64_t minSize, int64_t maxSize,
                      QStringList& list);
// FindFiles of every file, then only the names matching one of the ';'-separated masks by
// MatchesFileMask ('?' a letter, '#' a digit, '@' any character), compared in lower case.
void FindFilesInFolderByMasks(const QString& folder, const QString& masks, int64_t minSize,
                              int64_t maxSize, QStringList& list, bool recursive);
// Refuses the empty path, "/", the home folder and its parents; never follows links, never
// leaves the folder's file system, never changes the current folder.
bool DeleteFolder(const QString& folder, bool deleteItself);
// Writes a temporary file beside the target and renames it over the target only when every
// source was copied; a source that cannot be opened raises EFOpenError and leaves the target.
bool ConcatenateFiles(const QStringList& list, const QString& target);

// Windows wildcard of file searches ('*', '?', "*.*" for all, a trailing ".*" also matching a
// name without a dot), without case.
bool MatchesSearchMask(const QString& name, const QString& mask);
// A ';'-separated mask list (folder parts dropped) made ready to test many names: "*.ext" masks
// become one table of extensions, so a name is folded and looked up once instead of being
// compared with every mask. Matches as MatchesSearchMask with any of the masks.
class TSearchMasks {
public:
    explicit TSearchMasks(const QString& masks);
    bool Matches(const QString& name) const;

private:
    QStringList masks_;       // all of them, for names the table cannot take
    bool all_ = false;        // "*" or "*.*"
    QSet<QString> extensions_; // folded, of "*.ext" masks whose ext holds no dot
    QStringList suffixes_;    // folded ".a.b" of the other "*.a.b" masks
    QStringList others_;      // masks with wildcards elsewhere
};

// Appends the folder's own files (not those of its subfolders) whose names match any of the
// ';'-separated masks, each once; the folder is read once for all masks.
void ListMatchingFiles(const QString& folder, const QString& masks, QStringList& list);
void ListMatchingFiles(const QString& folder, const TSearchMasks& masks, QStringList& list);

} // namespace glint
