#include "libraries/model/library_search_model.h"

#include "foundation/filesystem.h"
#include "foundation/systeminfo.h"
#include "libraries/model/library_add_ahead.h"
#include "platform/exception.h"
#include "platform/heap.h"
#include "platform/orderedwork.h"
#include "platform/registry.h"
#include "dialogs/model/iconfiledialogs_preview.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <chrono>
#include <optional>

namespace glint {

namespace {

// The direct subfolders of folder, with '/', by the walk's rules (no dot names, no links, no
// system trees).
QStringList Subfolders(const QString& folder)
{
    QStringList list;
    ListSubfolders(list, folder);
    if (!list.isEmpty())
        list.removeFirst(); // the folder itself
    return list;
}

// The heap the readers of a scan's folders used: their arenas keep what they freed, for the next
// folder's readers, and hand it back to the system once the scan ends. Handing it back after each
// folder made every thread of the process wait for the system call, and the next folder's readers
// then took the same pages anew.
struct TReaderHeap {
    bool used = false;
    TReaderHeap() = default;
    TReaderHeap(const TReaderHeap&) = delete;
    TReaderHeap& operator=(const TReaderHeap&) = delete;
    ~TReaderHeap()
    {
        if (used)
            GiveBackFreeHeap();
    }
};

// How often a scan waiting for a file read ahead handles the window's events.
constexpr int kAnswerEveryMs = 10;

// The file loop of one folder; false when the scan is to end.
bool VisitFolder(TScanHost& host, const QString& folder, const TSearchMasks& masks, const TScanRules& rules,
                 QStringList& errors, int& lastCount, TReaderHeap& readerHeap, TBatchWorkers* readers)
{
    host.FolderVisited();
    host.SetProgressPath(folder);
    QStringList files;
    ListMatchingFiles(folder, masks, files);
    files.sort(Qt::CaseInsensitive);
    if (rules.ExcludeDups && host.DuplicateKeysEmpty()) {
        const QString caption = host.ProgressCaption();
        struct Restore {
            TScanHost& host;
            const QString& caption;
            ~Restore() { host.SetProgressCaption(caption); }
        } restore{host, caption};
        host.SetProgressCaption(QStringLiteral("Checking for duplicates..."));
        host.BuildDuplicateKeys();
    }
    // The files are read ahead on the machine's cores; each is still added here, in order.
    QStringList wanted;
    for (const QString& file : files)
        if (!IsIgnoredFileType(file))
            wanted << file;
    TOrderedWork<TPreparedAdd> ahead(int(wanted.size()),
                                     [&](int i) {
                                         return PrepareAdd(wanted.at(i), {true, rules.ExcludeDups, false}, rules.IconLibrary);
                                     },
                                     rules.ExcludeDups ? kKeyedAddReadAheadThreads : kAddReadAheadThreads,
                                     rules.ExcludeDups ? kStepsAheadPerThread : kKeptAddStepsAhead, readers);
    readerHeap.used = readerHeap.used || ahead.Threaded();
    int next = 0;
    for (const QString& file : files) {
        host.SetProgressFile(ExtractFileName(file));
        if (IsIgnoredFileType(file))
            continue;
        host.SetStatus(0, file);
        host.ProcessMessages();
        bool added = true;
        std::optional<TPreparedAdd> prepared;
        std::optional<TUsePreparedAdd> use;
        try {
            if (ahead.Threaded()) {
                // A large module is read ahead as well: the window answers while it is read.
                while (!ahead.WaitFor(next, std::chrono::milliseconds(kAnswerEveryMs)))
                    host.ProcessMessages();
                prepared.emplace(ahead.Take(next++));
                use.emplace(*prepared);
            }
            if (rules.ExcludeDups)
                host.AddItemWithoutDuplicates(file, errors);
            else
                host.AddFileToLibrary(file, rules.Silent, errors);
        } catch (const Exception& e) {
            errors << e.Message();
            added = false;
        } catch (const std::exception& e) {
            errors << QString::fromUtf8(e.what());
            added = false;
        }
        host.SetStatus(1, QStringLiteral("Icons %1").arg(host.ItemCount()));
        host.SetProgressCount(host.ItemCount());
        // The window's own flag (Esc) counts as well as the progress window's Stop.
        bool& stop = host.StopFlag();
        if (rules.Late) {
            stop = stop || host.ProgressStopped();
            if (stop)
                return false;
            while (host.ProgressPaused() && !host.ProgressStopped()) {
                host.ProcessMessages();
                host.Sleep(200);
            }
        } else {
            if (added || !rules.AfterSuccessOnly)
                stop = stop || host.ProgressStopped();
            while (host.ProgressPaused() && !host.ProgressStopped() && !stop) {
                host.ProcessMessages();
                host.Sleep(200);
                stop = stop || host.ProgressStopped();
            }
            if (stop)
                return false;
        }
        host.ShowAddedItems(lastCount);
    }
    return true;
}

QString BuildingText(const QString& what)
{
    return QStringLiteral("Building tree for %1...").arg(what);
}

// The top entries in order; each is visited alone (alone(entry)) or with its tree.
void ScanTopEntries(TScanHost& host, const QStringList& top, const std::function<bool(const QString&)>& alone,
                    const QStringList& stopAt, const QString& maskList, const TScanRules& rules, QStringList& errors)
{
    const TSearchMasks masks(maskList);
    TReaderHeap readerHeap;
    // The same readers serve every folder (they end before the heap is given back).
    TBatchWorkers readers;
    int lastCount = host.ItemCount();
    auto stopped = [&host] {
        host.ProcessMessages();
        return host.StopFlag();
    };
    for (const QString& entry : top) {
        host.SetStatus(0, BuildingText(entry));
        host.SetProgressPath(entry);
        host.ProcessMessages();
        bool& stop = host.StopFlag();
        stop = stop || host.ProgressStopped();
        if (stop)
            return;
        QStringList folders;
        if (alone(entry))
            folders << entry;
        else
            ListScanFolderTree(folders, entry, stopAt, stopped);
        if (host.StopFlag())
            return;
        for (const QString& folder : folders)
            if (!VisitFolder(host, folder, masks, rules, errors, lastCount, readerHeap, &readers))
                return;
    }
}

} // namespace

QString FolderSearchMasks(const QString& masks, bool archives)
{
    return archives ? masks + QStringLiteral(";*.zip;*.rar") : masks;
}

QString DiskSearchMasks(const QString& masks, bool archives)
{
    return archives ? masks + QStringLiteral(";*.zip;*.rar;*.gif") : masks;
}

void ListScanFolderTree(QStringList& list, const QString& folder, const QStringList& stopAt,
                        const std::function<bool()>& stopped)
{
    list.clear();
    const QString base = AddBackslash(RemoveBackslash(folder));
    QSet<QPair<quint64, quint64>> seen;
    if (!QFileInfo(base).isDir() || !FirstVisitOfFolder(seen, base))
        return;
    list.append(base);
    // Level by level: every folder of the level before gives its children in order.
    qsizetype levelStart = 0;
    while (levelStart < list.size()) {
        const qsizetype levelEnd = list.size();
        for (qsizetype i = levelStart; i < levelEnd; ++i) {
            for (const QString& sub : Subfolders(list[i]))
                if (!stopAt.contains(sub) && FirstVisitOfFolder(seen, sub))
                    list.append(sub);
            if (stopped && stopped())
                return;
        }
        levelStart = levelEnd;
    }
}

void ScanFolderTree(TScanHost& host, const QString& folder, const QString& masks, const TScanRules& rules,
                    QStringList& errors)
{
    host.SetStatus(2, QString());
    host.SetStatus(0, BuildingText(folder));
    host.ProcessMessages();
    const QString base = AddBackslash(RemoveBackslash(folder));
    if (!QFileInfo(base).isDir())
        return;
    const QStringList top = QStringList{base} + Subfolders(base);
    ScanTopEntries(host, top, [&](const QString& entry) { return entry == base; }, {}, masks, rules, errors);
}

void ScanOneFolder(TScanHost& host, const QString& folder, const QString& masks, const TScanRules& rules,
                   QStringList& errors)
{
    host.SetStatus(2, QString());
    const QString base = AddBackslash(RemoveBackslash(folder));
    if (!QFileInfo(base).isDir())
        return;
    int lastCount = host.ItemCount();
    TReaderHeap readerHeap;
    VisitFolder(host, base, TSearchMasks(masks), rules, errors, lastCount, readerHeap, nullptr);
}

void ScanDrives(TScanHost& host, const QStringList& roots, const QString& masks, const TScanRules& rules,
                QStringList& errors)
{
    host.SetStatus(2, QString());
    host.SetStatus(0, BuildingText(QStringLiteral("local disks")));
    host.ProcessMessages();
    QStringList normalized;
    for (const QString& root : roots)
        normalized << AddBackslash(root);
    // Each drive is walked alone: a mount inside another drive is that drive's to walk.
    QStringList top;
    for (const QString& root : normalized) {
        top << root;
        for (const QString& sub : Subfolders(root))
            if (!normalized.contains(sub))
                top << sub;
    }
    ScanTopEntries(host, top, [&](const QString& entry) { return normalized.contains(entry); }, normalized, masks,
                   rules, errors);
}

QStringList FixedDriveRoots(const std::vector<TMountEntry>& drives)
{
    QStringList roots;
    ListDrivesOfType(roots, {DRIVE_FIXED}, true, drives);
    return roots;
}

std::vector<TAssociatedIcon> ReadAssociatedIcons(const QString& storeFile, const QString& windowsDir)
{
    std::vector<TAssociatedIcon> out;
    TRegistry reg(storeFile);
    reg.SetRootKey(HKEY_CLASSES_ROOT);
    QStringList keys;
    try {
        reg.GetKeyNames(keys);
    } catch (const Exception&) {
        return out;
    }
    keys.removeIf([](const QString& k) { return !k.startsWith(u'.'); });
    keys.sort(Qt::CaseInsensitive);
    const QString win = AddBackslash(windowsDir);
    for (const QString& ext : keys) {
        QString spec;
        try {
            if (!reg.OpenKeyReadOnly(u'\\' + ext))
                continue;
            const QString className = reg.ReadString(QString());
            if (className.isEmpty() || !reg.OpenKeyReadOnly(u'\\' + className + QStringLiteral("\\DefaultIcon")))
                continue;
            spec = reg.ReadString(QString());
        } catch (const Exception&) {
            continue; // a value that is not text names no icon
        }
        spec.replace(u'\\', u'/');
        spec.replace(QStringLiteral("%SystemRoot%"), win, Qt::CaseInsensitive);
        spec.replace(win + u'/', win);
        if (spec.isEmpty() || spec.startsWith(u'%'))
            continue;
        TAssociatedIcon icon;
        icon.Extension = ext.mid(1);
        const qsizetype comma = spec.lastIndexOf(u',');
        if (comma >= 0) {
            icon.Index = spec.mid(comma + 1).trimmed();
            icon.File = spec.left(comma);
        } else {
            icon.Index = QStringLiteral("0");
            icon.File = spec;
        }
        out.push_back(icon);
    }
    return out;
}

QString LocateAssociatedFile(const QString& file, const QString& systemDir, const QString& windowsDir)
{
    if (file.isEmpty())
        return {};
    auto exists = [](const QString& path) { return QFileInfo(path).isFile(); };
    if (file.startsWith(u'/'))
        return exists(file) ? file : QString();
    for (const QString& folder : {systemDir, windowsDir}) {
        const QString path = AddBackslash(folder) + file;
        if (!folder.isEmpty() && exists(path))
            return path;
    }
    return {};
}

int AssociatedItemIndex(const QString& index, const QStringList& names)
{
    const QString text = index.isEmpty() ? QStringLiteral("0") : index;
    if (text.startsWith(u'-'))
        return int(names.indexOf(text.mid(1)));
    bool ok = false;
    const int position = text.toInt(&ok);
    return ok ? position : -1;
}

} // namespace glint
