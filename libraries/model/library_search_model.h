#pragma once
// The folder, disk and associated-icon searches of the library windows without widgets: the
// folder walks, the order in which folders and files are visited, the stop and pause rules, and
// the reading of associated icons out of the key store. The window lends its add routines, its
// status bar and the progress window through TScanHost.
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace glint {

struct TMountEntry;

// What a scan needs of its library window.
class TScanHost {
public:
    virtual ~TScanHost() = default;
    virtual int ItemCount() const = 0;
    // The non-interactive add (errors listed unless silent) and the add that drops items equal
    // to one already in the library, against the keys; errors are listed.
    virtual void AddFileToLibrary(const QString& file, bool silent, QStringList& errors) = 0;
    virtual void AddItemWithoutDuplicates(const QString& file, QStringList& errors) = 0;
    virtual bool DuplicateKeysEmpty() const = 0;
    virtual void BuildDuplicateKeys() = 0;
    // A folder was visited: the library counts as modified.
    virtual void FolderVisited() = 0;
    // The grid shows the items added since lastCount, which is updated.
    virtual void ShowAddedItems(int& lastCount) = 0;
    // The main window's status bar.
    virtual void SetStatus(int panel, const QString& text) = 0;
    // The progress window: its caption, path, current file and count; its Stop and Pause.
    virtual QString ProgressCaption() const = 0;
    virtual void SetProgressCaption(const QString& text) = 0;
    virtual void SetProgressPath(const QString& path) = 0;
    virtual void SetProgressFile(const QString& file) = 0;
    virtual void SetProgressCount(int count) = 0;
    virtual bool ProgressStopped() const = 0;
    virtual bool ProgressPaused() const = 0;
    // The window's own stop flag (Esc, its Stop button).
    virtual bool& StopFlag() = 0;
    virtual void ProcessMessages() = 0;
    virtual void Sleep(int ms) = 0;
};

// How a scan reacts to Stop and Pause. Late: the icon library's folder-tree and disk scans (the
// stop is taken on after a file, Pause waits for Stop, and the file after it is still added).
// Early: every other scan (Pause also ends on the window's stop, which ends the scan before the
// next file). AfterSuccessOnly: the single-folder scans take the stop on only after an add that
// raised nothing.
struct TScanRules {
    bool Late = false;
    bool AfterSuccessOnly = false;
    bool ExcludeDups = false;
    // Silent adds (the tree and disk scans) do not list the errors inside files.
    bool Silent = true;
    // The scan adds to an icon library: module files are read ahead as it takes them.
    bool IconLibrary = true;
};

// The masks of a folder search: ";*.zip;*.rar" appended with archives; a disk search also
// appends "*.gif".
QString FolderSearchMasks(const QString& masks, bool archives);
QString DiskSearchMasks(const QString& masks, bool archives);

// Folder (with '/') and every folder below it, breadth first: its children, then their children
// grouped by parent, each in the file system's order. Names starting with '.' are passed over,
// links are not followed, a folder is listed once, and a folder of stopAt (another mount, with
// its '/') is not entered. stopped() is asked after each folder read and ends the walk when true.
void ListScanFolderTree(QStringList& list, const QString& folder, const QStringList& stopAt,
                        const std::function<bool()>& stopped);

// The scans. Each visits its folders, adds the matching files by the rules and collects the
// errors; the window begins and ends the scan around them.
void ScanFolderTree(TScanHost& host, const QString& folder, const QString& masks, const TScanRules& rules,
                    QStringList& errors);
void ScanOneFolder(TScanHost& host, const QString& folder, const QString& masks, const TScanRules& rules,
                   QStringList& errors);
// roots: the mount points to search, each walked as its own drive.
void ScanDrives(TScanHost& host, const QStringList& roots, const QString& masks, const TScanRules& rules,
                QStringList& errors);
// The roots of the fixed drives among the mounts, in their order.
QStringList FixedDriveRoots(const std::vector<TMountEntry>& drives);

// One extension's associated icon: the file (absolute, or as the key store names it) and the
// index text ("3", "-154").
struct TAssociatedIcon {
    QString Extension; // without the leading '.'
    QString File;
    QString Index;
};
// The ".ext" keys of HKEY_CLASSES_ROOT in the key store, sorted, with the DefaultIcon value of
// their class. windowsDir and systemDir end with '/'.
std::vector<TAssociatedIcon> ReadAssociatedIcons(const QString& storeFile, const QString& windowsDir);
// The file as given when it has a folder, else the first existing of the system and the Windows
// folder; empty when none exists.
QString LocateAssociatedFile(const QString& file, const QString& systemDir, const QString& windowsDir);
// The item position an index text selects in names: "-N" the item named N, else the decimal
// position (-1 when not a number); an empty text counts as "0".
int AssociatedItemIndex(const QString& index, const QStringList& names);

} // namespace glint
