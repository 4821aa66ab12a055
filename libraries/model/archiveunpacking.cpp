// Archive extraction over libarchive (the only unit that includes its headers). Each archive is
// opened with the one format its kind names: with every format on, libarchive reads a rar that
// stores a zip as that zip. Entries are written by our own code, never through links.
#include "libraries/model/archiveunpacking.h"
#include "foundation/filesystem.h"
#include "foundation/cyrillictext.h"
#include "foundation/systeminfo.h"
#include "iconformats/filekinds.h"
#include "iconformats/memoryzip.h"
#include "iconformats/fileformats.h"
#include "platform/exception.h"
#include "platform/streams.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <archive.h>
#include <archive_entry.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace glint {

// What an unpacking's thread and its caller share.
struct TArchiveUnpacking::TShared {
    // Set before the thread starts.
    QString archive;
    QString masks;   // the caller's masks
    QString folder;
    int kind = 0;

    std::atomic<bool> cancel{false};
    std::mutex lock;
    std::condition_variable changed;

    // The directory, read first (by the thread alone until listed is set).
    struct TEntry {
        QString name;
        int type = 0;
    };
    std::vector<TEntry> entries;
    bool listComplete = false;
    int count = 0;
    // A file of the list as it will read, in the list's order: its header, and the last header
    // that writes the same path (until then the file may change).
    struct TCandidate {
        QString path;
        int index = 0;
        int last = 0;
        // A nested archive: it becomes a folder once the archive's own entries are written, and
        // what it holds joins the list only then.
        bool nested = false;
    };
    std::vector<TCandidate> candidates;

    // Under lock.
    bool listed = false;
    bool go = false;
    bool done = false;
    bool callerWaits = false;
    // Headers of the archive's own pass done with, and which of them wrote their file.
    int passed = 0;
    std::vector<char> written;
    // The header the caller waits for: the pass keeps at most kUnpackLead headers beyond it.
    int64_t need = INT_MAX;

    // Once done: the list as ExtractArchiveToTemp gives it, and why a cap held entries back.
    QStringList list;
    QString held;
    std::exception_ptr failure;

    std::thread thread;
};

namespace {

using TShared = TArchiveUnpacking::TShared;

// Entries unpacked ahead of the file the caller waits for: enough that the caller never waits
// for an archive written in list order, few enough that a stop leaves little unpacked for nothing.
constexpr int64_t kUnpackLead = 512;

bool Cancelled(const TShared* shared) { return shared && shared->cancel.load(std::memory_order_relaxed); }

// Before a header of the archive's own pass: waits while the pass is far enough ahead of the
// caller; false when the unpacking is stopped.
bool Proceed(TShared* shared, bool top, int index) {
    if (!shared) return true;
    if (!top) return !Cancelled(shared);
    std::unique_lock<std::mutex> hold(shared->lock);
    shared->changed.wait(hold, [&] { return shared->cancel.load() || index < shared->need + kUnpackLead; });
    return !shared->cancel.load();
}

// A header of the archive's own pass is done with, its file written or not.
struct TPassed {
    TShared* shared;
    bool top;
    int index;
    bool wrote = false;
    ~TPassed() {
        if (!shared || !top) return;
        bool wake = false;
        {
            const std::lock_guard<std::mutex> hold(shared->lock);
            if (size_t(index) < shared->written.size()) shared->written[size_t(index)] = wrote ? 1 : 0;
            shared->passed = index + 1;
            wake = shared->callerWaits;
        }
        if (wake) shared->changed.notify_all();
    }
};

constexpr int KindZip = fkZip;
constexpr int KindRar = fkRar;

struct TArchiveCloser {
    void operator()(archive* a) const { archive_read_free(a); }
};
using TArchivePtr = std::unique_ptr<archive, TArchiveCloser>;

// The archive opened with the readers of its kind; nullptr (with the reason) when it cannot be.
TArchivePtr OpenArchive(const QString& path, int kind, QString& error) {
    TArchivePtr a(archive_read_new());
    if (kind == KindZip) {
        archive_read_support_format_zip(a.get());
    } else {
        archive_read_support_format_rar(a.get());
        archive_read_support_format_rar5(a.get());
    }
    if (archive_read_open_filename(a.get(), QFile::encodeName(path).constData(), 1 << 16) != ARCHIVE_OK) {
        error = QString::fromLocal8Bit(archive_error_string(a.get()));
        return nullptr;
    }
    return a;
}

QString EntryPath(archive_entry* entry) {
    if (const char* utf8 = archive_entry_pathname_utf8(entry)) return QString::fromUtf8(utf8);
    const char* raw = archive_entry_pathname(entry);
    return raw ? QString::fromLatin1(raw) : QString();
}

QString FileNamePart(QString path) {
    path.replace(u'\\', u'/');
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QStringList SplitMasks(const QString& masks) { return masks.split(u';', Qt::SkipEmptyParts); }

bool MatchesAny(const QString& name, const QStringList& masks) {
    for (const QString& mask : masks)
        if (mask == QLatin1String("*.*") || MatchesFileMask(name, mask, true)) return true;
    return false;
}

bool CountsEveryEntry(const QStringList& masks) {
    return masks.isEmpty() || masks.contains(QStringLiteral("*")) || masks.contains(QStringLiteral("*.*"));
}

// What one directory entry counts for the masks: 1 when every entry counts, else once for each
// mask its file name matches (a folder entry nothing).
int EntryCount(const QString& path, const QStringList& masks, bool all) {
    if (all) return 1;
    const QString name = FileNamePart(path);
    int count = 0;
    if (!name.isEmpty())
        for (const QString& mask : masks)
            if (MatchesFileMask(name, mask, true)) ++count;
    return count;
}

int CountEntries(const QString& archivePath, const QString& masks, int kind, bool raise) {
    QString error;
    TArchivePtr a = OpenArchive(archivePath, kind, error);
    if (!a) {
        if (raise) throw Exception(QStringLiteral("Cannot read archive \"%1\". %2").arg(archivePath, error));
        return 0;
    }
    const QStringList list = SplitMasks(masks);
    const bool all = CountsEveryEntry(list);
    int count = 0;
    archive_entry* entry = nullptr;
    int r;
    while ((r = archive_read_next_header(a.get(), &entry)) == ARCHIVE_OK || r == ARCHIVE_WARN)
        count += EntryCount(EntryPath(entry), list, all);
    if (r != ARCHIVE_EOF && raise)
        throw Exception(QStringLiteral("Cannot read archive \"%1\". %2")
                            .arg(archivePath, QString::fromLocal8Bit(archive_error_string(a.get()))));
    return count;
}

// What one top-level extraction has written so far, and may write.
struct TBudget {
    explicit TBudget(const QString& archive) {
        const TArchiveLimits& limits = ArchiveLimits();
        const int64_t size = QFileInfo(archive).size();
        const int64_t expanded = size > limits.MaxBytes / std::max<int64_t>(limits.MaxRatio, 1)
                                     ? limits.MaxBytes
                                     : std::max(size * limits.MaxRatio, limits.RatioFloor);
        maxBytes = std::min(limits.MaxBytes, expanded);
    }
    int64_t bytes = 0;
    int64_t entries = 0;
    int64_t maxBytes = 0;
    // Why not everything was written, for the user: a cap that stopped the extraction outranks an
    // entry skipped for its size.
    QString held;
    bool stopped = false;
    void Stop(const QString& why) {
        if (!stopped) held = why;
        stopped = true;
    }
    void Skip(const QString& why) {
        if (held.isEmpty()) held = why;
    }
};

QString MiBText(int64_t bytes) {
    constexpr int64_t MiB = int64_t(1) << 20;
    return QString::number(double(bytes) / double(MiB), 'f', bytes % MiB ? 1 : 0);
}

QString PastBytes(const TBudget& budget) {
    QString text = QStringLiteral("the archive expands past %1 MB").arg(MiBText(budget.maxBytes));
    if (budget.maxBytes < ArchiveLimits().MaxBytes)
        text += QStringLiteral(", more than %1 times its own size").arg(ArchiveLimits().MaxRatio);
    return text + QStringLiteral("; not all of it was extracted");
}

QString TooLargeEntry(const QString& name) {
    return QStringLiteral("its entry \"%1\" is larger than %2 MB and was not extracted")
        .arg(name, MiBText(ArchiveLimits().MaxEntryBytes));
}

// The parts of an entry's stored path below the folder; empty for absolute names and ".." parts.
QStringList EntryParts(QString name) {
    name.replace(u'\\', u'/');
    if (name.startsWith(u'/')) return {};
    QStringList parts;
    for (const QString& part : name.split(u'/', Qt::SkipEmptyParts)) {
        if (part == QLatin1String("..")) return {};
        if (part != QLatin1String(".")) parts << part;
    }
    return parts;
}

// The entry's place below folder, or empty when it must not be written: absolute names, ".."
// parts and any path through a link or a file are refused.
QString SafeTarget(const QString& folder, const QString& name) {
    const QStringList parts = EntryParts(name);
    if (parts.isEmpty()) return {};
    QString path = folder;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        path += u'/' + parts[i];
        const QFileInfo info(path);
        if (info.isSymLink()) return {};
        if (i + 1 < parts.size() && info.exists() && !info.isDir()) return {};
    }
    return path;
}

// Copies the entry's data into path; false (and no file) when reading failed or the budget ran out.
bool WriteEntryData(archive* a, const QString& path, const QString& name, TBudget& budget, const TShared* shared) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    char buffer[1 << 16];
    for (int64_t entryBytes = 0;;) {
        if (Cancelled(shared)) {
            file.remove();
            return false;
        }
        const la_ssize_t n = archive_read_data(a, buffer, sizeof buffer);
        if (n == 0) return true;
        entryBytes += n;
        if (n > 0 && entryBytes > ArchiveLimits().MaxEntryBytes)
            budget.Skip(TooLargeEntry(name));
        else if (n > 0 && budget.bytes + n > budget.maxBytes)
            budget.Stop(PastBytes(budget));
        if (n < 0 || budget.bytes + n > budget.maxBytes || entryBytes > ArchiveLimits().MaxEntryBytes ||
            file.write(buffer, n) != n) {
            file.remove();
            return false;
        }
        budget.bytes += n;
    }
}

// Writes the entries that are regular files and folders (those of a rar only when their file name
// matches the masks) into folder; written receives the stored names of the files written, in
// archive order. Returns false when the archive could not be read to its end. shared, when given,
// stops the pass; top marks the archive's own pass, which also keeps its lead and reports each
// header.
bool UnpackEntries(const QString& archivePath, int kind, const QString& folder, const QStringList* masks,
                   QStringList& written, TBudget& budget, QString& error, TShared* shared = nullptr,
                   bool top = false) {
    TArchivePtr a = OpenArchive(archivePath, kind, error);
    if (!a) return false;
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("Cannot create folder \"%1\"").arg(folder);
        return false;
    }
    const TArchiveLimits limits = ArchiveLimits();
    archive_entry* entry = nullptr;
    int r;
    for (int index = 0; (r = archive_read_next_header(a.get(), &entry)) == ARCHIVE_OK || r == ARCHIVE_WARN; ++index) {
        TPassed passed{shared, top, index};
        if (!Proceed(shared, top, index)) break;
        const QString name = EntryPath(entry);
        const auto type = archive_entry_filetype(entry);
        if (type != AE_IFREG && type != AE_IFDIR) continue;  // links and devices are not written
        if (type == AE_IFREG && masks && !MatchesAny(FileNamePart(name), *masks)) continue;
        const QString target = SafeTarget(folder, name);
        if (target.isEmpty()) continue;
        if (budget.entries >= limits.MaxEntries) {
            budget.Stop(QStringLiteral("the archive holds more than %1 entries; not all of it was extracted")
                            .arg(limits.MaxEntries));
            break;
        }
        if (type == AE_IFDIR) {
            if (QDir().mkpath(target)) ++budget.entries;
            continue;
        }
        if (archive_entry_size_is_set(entry)) {
            if (archive_entry_size(entry) > limits.MaxEntryBytes) {
                budget.Skip(TooLargeEntry(name));
                continue;
            }
            if (budget.bytes + archive_entry_size(entry) > budget.maxBytes) {
                budget.Stop(PastBytes(budget));
                continue;
            }
        }
        if (QFileInfo(target).isDir() || !QDir().mkpath(QFileInfo(target).path())) continue;
        // A parent made just now may have been reached through a link made by no one but us.
        if (SafeTarget(folder, name).isEmpty()) continue;
        ++budget.entries;
        if (WriteEntryData(a.get(), target, name, budget, shared)) {
            written << name;
            passed.wrote = true;
        } else if (budget.bytes >= budget.maxBytes || archive_errno(a.get()) != 0 || Cancelled(shared)) {
            break;
        }
    }
    if (r != ARCHIVE_EOF && r != ARCHIVE_OK && r != ARCHIVE_WARN) {
        error = QString::fromLocal8Bit(archive_error_string(a.get()));
        return false;
    }
    return true;
}

bool IsArchiveName(const QString& name) {
    const TFileFormat* format = FileFormatOfExtension(QFileInfo(name).suffix());
    return format && format->Archive;
}

void ZipTree(const QString& archivePath, const QString& folder, QStringList& nested, QStringList& names,
             TBudget& budget, TShared* shared, bool top) {
    names.clear();
    QStringList written;
    QString error;
    // zip errors are swallowed
    UnpackEntries(archivePath, KindZip, folder, nullptr, written, budget, error, shared, top);
    for (const QString& name : written) {
        names << name;
        if (IsArchiveName(name)) nested << name;
    }
}

bool Tree(const QString& archivePath, const QString& masks, const QString& folder, QStringList* list, int kind,
          int depth, TBudget& budget, TShared* shared = nullptr) {
    const bool top = depth == 0;
    if (kind == 0) {
        TFileKind detected;
        int sub = 0;
        DetectFileKind(archivePath, detected, sub);
        kind = int(detected);
    }
    QStringList nested, names;
    if (kind == KindZip) {
        ZipTree(archivePath, folder, nested, names, budget, shared, top);
        for (QString& name : nested) name = folder + u'/' + name;
    } else if (kind == KindRar) {
        QStringList written;
        QString error;
        const QStringList maskList = SplitMasks(masks.isEmpty() ? QStringLiteral("*.*") : masks);
        if (!UnpackEntries(archivePath, KindRar, folder, &maskList, written, budget, error, shared, top))
            throw Exception(QStringLiteral("Cannot read archive \"%1\". %2").arg(archivePath, error));
        FindFiles(folder, QStringLiteral("*.zip;*.rar"), -1, -1, nested, true);
    }
    if (depth < MaxArchiveDepth) {
        for (const QString& inner : nested) {
            if (Cancelled(shared)) return false;
            if (!QFileInfo(inner).isFile() || QFileInfo(inner).isSymLink()) continue;
            const QString renamed = inner + QStringLiteral("__");
            if (!QFile::rename(inner, renamed)) continue;
            try {
                Tree(renamed, masks, inner, nullptr, 0, depth + 1, budget, shared);
            } catch (const Exception&) {
                // A nested archive that fails leaves its folder partial; the outer one goes on.
            }
            QFile::remove(renamed);
        }
    }
    if (!list || Cancelled(shared)) return true;
    if (!names.isEmpty()) {
        // Only what was written and is still a file (nested archives became folders).
        for (const QString& name : names) {
            const QString path = SafeTarget(folder, name);
            if (!path.isEmpty() && QFileInfo(path).isFile()) *list << QDir::cleanPath(path);
        }
    } else {
        FindFiles(folder, masks.isEmpty() ? QStringLiteral("*.*") : masks, -1, -1, *list, true);
    }
    list->sort(Qt::CaseInsensitive);
    return !list->isEmpty();
}

} // namespace

TArchiveLimits& ArchiveLimits() {
    static TArchiveLimits limits;
    return limits;
}

namespace {

std::vector<QString>& ScanParts()
{
    static std::vector<QString> parts;
    return parts;
}

} // namespace

TScanTempFolders::TScanTempFolders()
{
    static quint64 serial = 0;
    part_ = QStringLiteral("-s") + QString::number(++serial);
    ScanParts().push_back(part_);
}

TScanTempFolders::~TScanTempFolders()
{
    // Its own names, whatever runs inside: the folders go with the object.
    auto& parts = ScanParts();
    std::vector<QString> outer;
    std::swap(outer, parts);
    parts.push_back(part_);
    for (int depth = 0; depth <= MaxArchiveDepth; ++depth)
        RemoveFolderAside(GetZipTempFolder(depth));
    RemoveFolderAside(GetCombinedTempFolder());
    std::swap(outer, parts);
    const auto at = std::find(parts.begin(), parts.end(), part_);
    if (at != parts.end())
        parts.erase(at);
}

QString TScanTempFolders::CurrentPart()
{
    return ScanParts().empty() ? QString() : ScanParts().back();
}

QString GetZipTempFolder(int depth) {
    return GetTempDir() + QStringLiteral("tmpzips") + (depth > 0 ? QString::number(depth) : QString()) +
           TScanTempFolders::CurrentPart();
}

QString GetCombinedTempFolder() { return GetTempDir() + QStringLiteral("tmpzips_cmb") + TScanTempFolders::CurrentPart(); }

int CountArchiveEntries(const QString& archive, const QString& masks, int kind) {
    if (kind == 0) {
        TFileKind detected;
        int sub = 0;
        DetectFileKind(archive, detected, sub);
        kind = int(detected);
    }
    return kind == KindZip ? CountZipEntries(archive, masks) : CountRarEntries(archive, masks);
}

int CountZipEntries(const QString& archive, const QString& masks) { return CountEntries(archive, masks, KindZip, false); }

int CountRarEntries(const QString& archive, const QString& masks) { return CountEntries(archive, masks, KindRar, true); }

namespace {

// Hands the budget's reason over, also when the extraction ends by an exception.
struct THeldReport {
    const TBudget& budget;
    QString* held;
    ~THeldReport() {
        if (held) *held = budget.held;
    }
};

} // namespace

bool ExtractArchiveTree(const QString& archive, const QString& masks, const QString& folder, QStringList* list,
                        int kind, QString* held) {
    TBudget budget(archive);
    const THeldReport report{budget, held};
    return Tree(archive, masks, folder, list, kind, 0, budget);
}

bool ExtractArchiveToTemp(const QString& archive, const QString& masks, int kind, QStringList& list, int depth,
                          QString* held) {
    const QString folder = GetZipTempFolder(depth);
    RemoveFolderAside(folder);
    list.clear();
    TBudget budget(archive);
    const THeldReport report{budget, held};
    Tree(archive, masks + QStringLiteral(";*.zip;*.rar"), folder, &list, kind, 0, budget);
    if (list.isEmpty()) {
        FindFilesInFolderByMasks(folder, masks, -1, -1, list, true);
        list.sort(Qt::CaseInsensitive);
    }
    return !list.isEmpty();
}

void ClearArchiveTempFolders(int n) {
    for (int depth = std::max(n, 0); depth <= MaxArchiveDepth; ++depth) {
        const QString folder = GetZipTempFolder(depth);
        if (!QFileInfo(folder).isDir()) break;
        RemoveFolderAside(folder);
    }
    if (n == 0) RemoveFolderAside(GetCombinedTempFolder());
}

namespace {

// Deletes the folders moved aside, one after another, on a thread of its own. They wait in a
// private temporary folder of their own, so that the program's temporary folder holds only the
// folders in use.
class TFolderRemover {
public:
    ~TFolderRemover() {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            quit_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

    void Remove(const QString& folder) {
        const QFileInfo info(folder);
        if (!info.isDir() || info.isSymLink()) {
            DeleteFolder(folder, true);  // nothing of ours to move
            return;
        }
        QString aside;
        {
            const std::lock_guard<std::mutex> hold(lock_);
            if (!place_)
                place_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/glintmark-removing-XXXXXX"));
            if (place_->isValid()) aside = place_->path() + u'/' + QString::number(++serial_);
        }
        if (aside.isEmpty() ||
            std::rename(QFile::encodeName(folder).constData(), QFile::encodeName(aside).constData()) != 0) {
            DeleteFolder(folder, true);
            return;
        }
        {
            const std::lock_guard<std::mutex> hold(lock_);
            queue_.push_back(aside);
            if (!thread_.joinable()) {
                try {
                    thread_ = std::thread([this] { Run(); });
                } catch (const std::system_error&) {
                    queue_.pop_back();
                    DeleteFolder(aside, true);
                    return;
                }
            }
        }
        changed_.notify_all();
    }

    void Wait() {
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait(hold, [&] { return queue_.empty() && !busy_; });
    }

private:
    void Run() {
        std::unique_lock<std::mutex> hold(lock_);
        for (;;) {
            changed_.wait(hold, [&] { return quit_ || !queue_.empty(); });
            if (queue_.empty()) return;
            const QString folder = queue_.front();
            queue_.pop_front();
            busy_ = true;
            hold.unlock();
            DeleteFolder(folder, true);
            hold.lock();
            busy_ = false;
            changed_.notify_all();
        }
    }

    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<QString> queue_;
    bool busy_ = false;
    bool quit_ = false;
    quint64 serial_ = 0;
    std::unique_ptr<QTemporaryDir> place_;
    std::thread thread_;
};

TFolderRemover& FolderRemover() {
    static TFolderRemover remover;
    return remover;
}

} // namespace

void RemoveFolderAside(const QString& folder) { FolderRemover().Remove(folder); }

void WaitForFolderRemovals() { FolderRemover().Wait(); }

// ---- unpacking while the caller takes the files ----

namespace {

// The entry's place below folder, as the list names it, when it is written; empty for a name
// that never is.
QString PlannedTarget(const QString& folder, const QString& name) {
    const QStringList parts = EntryParts(name);
    return parts.isEmpty() ? QString() : QDir::cleanPath(folder + u'/' + parts.join(u'/'));
}

bool MatchesSearch(const QString& name, const QStringList& masks) {
    for (const QString& mask : masks)
        if (MatchesSearchMask(name, mask)) return true;
    return false;
}

// The directory, its count for the caller's masks and the files the list will hold.
void ListArchive(TShared& s) {
    QString error;
    TArchivePtr a = OpenArchive(s.archive, s.kind, error);
    if (!a) return;
    archive_entry* entry = nullptr;
    int r;
    while ((r = archive_read_next_header(a.get(), &entry)) == ARCHIVE_OK || r == ARCHIVE_WARN) {
        if (Cancelled(&s)) return;
        s.entries.push_back({EntryPath(entry), int(archive_entry_filetype(entry))});
    }
    s.listComplete = r == ARCHIVE_EOF;
    const bool zip = s.kind == KindZip;

    // As CountArchiveEntries counts: a rar read with an error has none.
    const QStringList countMasks = SplitMasks(s.masks);
    const bool all = CountsEveryEntry(countMasks);
    if (zip || s.listComplete)
        for (const auto& e : s.entries) s.count += EntryCount(e.name, countMasks, all);

    // A rar whose directory cannot be read raises its error after unpacking: nothing is taken
    // before.
    if (!zip && !s.listComplete) return;
    const QString treeMasks = s.masks + QStringLiteral(";*.zip;*.rar");
    const QStringList writeMasks = SplitMasks(treeMasks);
    const QStringList nestedMasks = {QStringLiteral("*.zip"), QStringLiteral("*.rar")};
    QHash<QString, int> last;
    std::vector<QString> paths(s.entries.size());
    for (size_t i = 0; i < s.entries.size(); ++i) {
        const auto& e = s.entries[i];
        if (e.type != AE_IFREG && e.type != AE_IFDIR) continue;
        paths[i] = PlannedTarget(s.folder, e.name);
        if (!paths[i].isEmpty()) last.insert(paths[i], int(i));
    }
    QSet<QString> seen;
    for (size_t i = 0; i < s.entries.size(); ++i) {
        const auto& e = s.entries[i];
        if (e.type != AE_IFREG || paths[i].isEmpty()) continue;
        const QString name = FileNamePart(e.name);
        bool nested = false;
        if (zip) {
            // Every file written is on a zip's list, once for each time it was written.
            nested = IsArchiveName(e.name);
        } else {
            // A rar's list is the files under the folder that match the masks.
            if (!MatchesAny(name, writeMasks) || !MatchesSearch(name, writeMasks) || seen.contains(paths[i])) continue;
            seen.insert(paths[i]);
            nested = MatchesSearch(name, nestedMasks);
        }
        s.candidates.push_back({paths[i], int(i), last.value(paths[i]), nested});
    }
    std::stable_sort(s.candidates.begin(), s.candidates.end(), [](const auto& x, const auto& y) {
        return QString::compare(x.path, y.path, Qt::CaseInsensitive) < 0;
    });
}

// ExtractArchiveToTemp's work, stopped by the caller.
void UnpackArchive(TShared& s) {
    TBudget budget(s.archive);
    const THeldReport report{budget, &s.held};
    Tree(s.archive, s.masks + QStringLiteral(";*.zip;*.rar"), s.folder, &s.list, s.kind, 0, budget, &s);
    if (Cancelled(&s)) return;
    if (s.list.isEmpty()) {
        FindFilesInFolderByMasks(s.folder, s.masks, -1, -1, s.list, true);
        s.list.sort(Qt::CaseInsensitive);
    }
}

void RunUnpacking(TShared& s) {
    try {
        ListArchive(s);
    } catch (...) {
        // An archive that cannot be listed hands its files out once unpacked.
        s.candidates.clear();
    }
    {
        std::unique_lock<std::mutex> hold(s.lock);
        s.written.assign(s.entries.size(), 0);
        s.listed = true;
        s.changed.notify_all();
        s.changed.wait(hold, [&] { return s.go || s.cancel.load(); });
    }
    if (!Cancelled(&s)) {
        try {
            UnpackArchive(s);
        } catch (...) {
            s.failure = std::current_exception();
        }
    }
    const std::lock_guard<std::mutex> hold(s.lock);
    s.done = true;
    s.changed.notify_all();
}

} // namespace

TArchiveUnpacking::TArchiveUnpacking(const QString& archive, const QString& masks, int kind, int depth)
    : shared_(std::make_unique<TShared>()) {
    TShared& s = *shared_;
    if (kind == 0) {
        TFileKind detected;
        int sub = 0;
        DetectFileKind(archive, detected, sub);
        kind = int(detected);
    }
    s.archive = archive;
    s.masks = masks;
    s.kind = kind;
    s.folder = GetZipTempFolder(depth);
    RemoveFolderAside(s.folder);
    try {
        s.thread = std::thread([&s] { RunUnpacking(s); });
    } catch (const std::system_error&) {
        // No thread to be had: the caller's List and Start do the work.
    }
}

TArchiveUnpacking::~TArchiveUnpacking() {
    TShared& s = *shared_;
    s.cancel = true;
    {
        const std::lock_guard<std::mutex> hold(s.lock);
        s.changed.notify_all();
    }
    if (s.thread.joinable()) s.thread.join();
}

bool TArchiveUnpacking::WaitFor(const std::function<bool()>& ready, const TWait& wait) {
    TShared& s = *shared_;
    std::unique_lock<std::mutex> hold(s.lock);
    while (!ready()) {
        s.callerWaits = true;
        hold.unlock();
        const bool go = wait();
        hold.lock();
        if (!go) {
            s.callerWaits = false;
            s.cancel = true;
            s.changed.notify_all();
            return false;
        }
        s.changed.wait_for(hold, std::chrono::milliseconds(10), ready);
    }
    s.callerWaits = false;
    return true;
}

bool TArchiveUnpacking::List(const TWait& wait) {
    TShared& s = *shared_;
    if (!s.thread.joinable()) {
        ListArchive(s);
        s.written.assign(s.entries.size(), 0);
        s.listed = true;
        return true;
    }
    return WaitFor([&] { return s.listed; }, wait);
}

int TArchiveUnpacking::Count() const { return shared_->count; }

void TArchiveUnpacking::Start() {
    TShared& s = *shared_;
    if (!s.thread.joinable()) {
        s.go = true;
        try {
            UnpackArchive(s);
        } catch (...) {
            s.failure = std::current_exception();
        }
        s.done = true;
        return;
    }
    const std::lock_guard<std::mutex> hold(s.lock);
    s.need = s.candidates.empty() || s.candidates.front().nested ? INT_MAX : s.candidates.front().last;
    s.go = true;
    s.changed.notify_all();
}

bool IsFirstVolume(const QString& name, QString ext) {
    const QFileInfo info(name);
    if (ext.isEmpty()) ext = info.suffix().toLower();
    const auto sibling = [&](const char* other) {
        return QFileInfo::exists(info.path() + u'/' + info.completeBaseName() + u'.' + QLatin1String(other));
    };
    if (ext == QLatin1String("000") || ext == QLatin1String("z00") || ext == QLatin1String("r00")) return true;
    if (ext == QLatin1String("001")) return !sibling("000");
    if (ext == QLatin1String("z01")) return !sibling("z00");
    if (ext == QLatin1String("r01")) return !sibling("r00");
    return info.suffix().isEmpty() && name.endsWith(u'0');
}

QStringList ArchiveVolumes(const QString& first) {
    const QFileInfo info(first);
    if (!info.isFile()) return {};
    const QString folder = info.path(), ext = info.suffix().toLower();
    const QString stem = info.completeBaseName();
    QString masks;
    if (!ext.isEmpty()) {
        masks = stem + QStringLiteral(".*");
    } else {
        QString base = info.fileName();
        while (base.size() > 1 && base.back().isDigit()) base.chop(1);
        masks = base + QStringLiteral("?.*;") + base + QStringLiteral("??.*;") + base + QStringLiteral("???.*");
    }
    QStringList candidates;
    FindFilesByMasks(folder, masks, -1, -1, candidates);
    // Volumes without extension, which a mask with a dot may not find.
    if (ext.isEmpty()) FindFilesByMasks(folder, QStringLiteral("*"), -1, -1, candidates);
    const bool digitsOnly = ext == QLatin1String("000") || ext == QLatin1String("001");
    QStringList volumes;
    for (const QString& path : candidates) {
        const QString e = QFileInfo(path).suffix().toLower();
        if (e.isEmpty()) {
            if (ext.isEmpty() && path.back().isDigit() &&
                QFileInfo(path).absoluteFilePath().size() == info.absoluteFilePath().size())
                volumes << path;
            continue;
        }
        if (ext.isEmpty() || e.size() != 3) continue;
        const bool lead = e[0].isDigit() || e[0] == u'r' || e[0] == u'z';
        if (!lead || !e[1].isDigit() || !e[2].isDigit()) continue;
        if (digitsOnly && !e[0].isDigit()) continue;
        volumes << path;
    }
    volumes.sort(Qt::CaseInsensitive);
    volumes.removeDuplicates();
    return volumes;
}

bool JoinVolumes(const QString& first, const QString& target) {
    const QStringList volumes = ArchiveVolumes(first);
    if (volumes.isEmpty()) return false;
    QDir().mkpath(QFileInfo(target).path());
    return ConcatenateFiles(volumes, target);
}

bool SaveStreamAsZip(TStream& stream, const QString& entryName, const QString& zipFile, const QString& readmeText) {
    stream.SetPosition(0);
    TZipMemoFile zip;
    const int entry = zip.AddEntry(entryName);
    zip.SetEntryData(entry, stream.ReadBytes(stream.Size()));
    if (!readmeText.isEmpty()) zip.SetEntryData(zip.AddEntry(QStringLiteral("Readme.txt")), readmeText.toUtf8());
    try {
        zip.SaveToFile(zipFile);
    } catch (const Exception&) {
        return false;
    }
    return QFileInfo(zipFile).isFile();
}

bool TArchiveUnpacking::Next(QString& file, const TWait& wait) {
    TShared& s = *shared_;
    while (!final_) {
        if (next_ < s.candidates.size() && !s.candidates[next_].nested) {
            const TShared::TCandidate& c = s.candidates[next_];
            {
                const std::lock_guard<std::mutex> hold(s.lock);
                if (s.need != c.last) {
                    s.need = c.last;
                    s.changed.notify_all();
                }
            }
            if (!WaitFor([&] { return s.passed > c.last || s.done; }, wait)) return false;
            ++next_;
            bool take = true;
            if (s.kind == KindZip) {
                const std::lock_guard<std::mutex> hold(s.lock);
                take = size_t(c.index) < s.written.size() && s.written[size_t(c.index)];
            }
            if (take && QFileInfo(c.path).isFile()) {
                taken_ << c.path;
                file = c.path;
                return true;
            }
            continue;
        }
        // The rest of the list is known once everything is unpacked.
        {
            const std::lock_guard<std::mutex> hold(s.lock);
            s.need = INT_MAX;
            s.changed.notify_all();
        }
        if (!WaitFor([&] { return s.done; }, wait)) return false;
        TakeFinalList();
    }
    if (restNext_ >= rest_.size()) return false;
    file = rest_.at(restNext_++);
    return true;
}

void TArchiveUnpacking::TakeFinalList() {
    TShared& s = *shared_;
    final_ = true;
    if (s.failure) std::rethrow_exception(s.failure);
    // The files taken already stay taken, each as many times as it was.
    QHash<QString, int> taken;
    for (const QString& path : std::as_const(taken_)) ++taken[QDir::cleanPath(path)];
    for (const QString& path : std::as_const(s.list)) {
        const auto at = taken.find(QDir::cleanPath(path));
        if (at != taken.end() && at.value() > 0)
            --at.value();
        else
            rest_ << path;
    }
}

int TArchiveUnpacking::Total() const {
    return final_ ? int(taken_.size() + rest_.size()) : int(shared_->candidates.size());
}

QString TArchiveUnpacking::Held() const {
    TShared& s = *shared_;
    const std::lock_guard<std::mutex> hold(s.lock);
    return s.done ? s.held : QString();
}

} // namespace glint
