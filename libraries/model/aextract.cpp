// Archive extraction over libarchive (the only unit that includes its headers). Each archive is
// opened with the one format its kind names: with every format on, libarchive reads a rar that
// stores a zip as that zip. Entries are written by our own code, never through links.
#include "libraries/model/aextract.h"
#include "foundation/afilesys.h"
#include "foundation/astrrus.h"
#include "foundation/asys.h"
#include "iconformats/agrfile.h"
#include "iconformats/aZipMemoFile.h"
#include "iconformats/fileformats.h"
#include "platform/Exception.h"
#include "platform/Streams.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <archive.h>
#include <archive_entry.h>
#include <algorithm>
#include <memory>
#include <vector>

namespace glint {

namespace {

// Counts, unpacks, joins and writes archives through a few free functions. An extraction builds
// one TBudget from the outer archive and hands it to Tree, which calls UnpackEntries, then calls
// itself for nested archives, so that all levels draw on the same caps. The reason a cap held
// something back travels in that budget and reaches the caller through THeldReport. Temporary
// folder names end with the part on top of the ScanParts stack, so a TScanTempFolders must exist
// before the folders it should own are named. The volume functions find the pieces of a split
// archive by name and join them in sorted order.
constexpr int KindZip = fkZip;
constexpr int KindRar = fkRar;

// Ties archive_read_free to the pointer, so early returns and exceptions release the handle and
// its open file.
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
    // The file is read in blocks of 64 KiB. The error text belongs to the handle, so it has to be
    // copied into a QString before returning nullptr frees that handle.
    if (archive_read_open_filename(a.get(), QFile::encodeName(path).constData(), 1 << 16) != ARCHIVE_OK) {
        error = QString::fromLocal8Bit(archive_error_string(a.get()));
        return nullptr;
    }
    return a;
}

// Latin-1 is the fallback because it maps every byte to a character: a name that has no UTF-8 form
// still gives a usable path. The result is empty when the entry has no name at all.
QString EntryPath(archive_entry* entry) {
    if (const char* utf8 = archive_entry_pathname_utf8(entry)) return QString::fromUtf8(utf8);
    const char* raw = archive_entry_pathname(entry);
    return raw ? QString::fromLatin1(raw) : QString();
}

// Without a slash lastIndexOf gives -1, so mid(0) keeps the whole name. "icons/a.ico" gives
// "a.ico", and a folder stored as "icons/" gives an empty name, which CountEntries passes over.
QString FileNamePart(QString path) {
    path.replace(u'\\', u'/');
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QStringList SplitMasks(const QString& masks) { return masks.split(u';', Qt::SkipEmptyParts); }

// "*.*" is answered here before the mask matcher is asked, so it also accepts names without a dot.
bool MatchesAny(const QString& name, const QStringList& masks) {
    for (const QString& mask : masks)
        if (mask == QLatin1String("*.*") || MatchesFileMask(name, mask, true)) return true;
    return false;
}

// With raise unset, an unreadable archive gives 0 and a damaged one the count up to the damage;
// with raise set, both throw. ARCHIVE_WARN still delivers a usable header, so the loop goes on
// after it.
int CountEntries(const QString& archivePath, const QString& masks, int kind, bool raise) {
    QString error;
    TArchivePtr a = OpenArchive(archivePath, kind, error);
    if (!a) {
        if (raise) throw Exception(QStringLiteral("Cannot read archive \"%1\". %2").arg(archivePath, error));
        return 0;
    }
    QStringList list = SplitMasks(masks);
    // No masks at all means every entry, and in this mode folder entries are counted too.
    const bool all = list.isEmpty() || list.contains(QStringLiteral("*")) || list.contains(QStringLiteral("*.*"));
    int count = 0;
    archive_entry* entry = nullptr;
    int r;
    while ((r = archive_read_next_header(a.get(), &entry)) == ARCHIVE_OK || r == ARCHIVE_WARN) {
        if (all) {
            ++count;
            continue;
        }
        const QString name = FileNamePart(EntryPath(entry));
        if (name.isEmpty()) continue;
        // There is no break after a match, so a name that fits two masks adds 2.
        for (const QString& mask : list)
            if (MatchesFileMask(name, mask, true)) ++count;
    }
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
        // Comparing with the quotient avoids overflow in size * MaxRatio, and the inner max avoids
        // a division by zero. With the default limits, a 100 KiB archive gets the 16 MiB floor,
        // since 100 times its size is less; a 1 MiB archive gets 100 MiB; one above 2684354 bytes
        // gets the full 256 MiB.
        const int64_t expanded = size > limits.MaxBytes / std::max<int64_t>(limits.MaxRatio, 1)
                                     ? limits.MaxBytes
                                     : std::max(size * limits.MaxRatio, limits.RatioFloor);
        // Keeps the absolute cap in force even when RatioFloor is set above MaxBytes.
        maxBytes = std::min(limits.MaxBytes, expanded);
    }
    // Both counters run on through nested archives, so nesting does not earn a new allowance.
    int64_t bytes = 0;
    int64_t entries = 0;
    int64_t maxBytes = 0;
    // Why not everything was written, for the user: a cap that stopped the extraction outranks an
    // entry skipped for its size.
    QString held;
    // Only decides which message is kept. The loops that write make their own comparisons and do
    // not read it.
    bool stopped = false;
    void Stop(const QString& why) {
        if (!stopped) held = why;
        stopped = true;
    }
    void Skip(const QString& why) {
        if (held.isEmpty()) held = why;
    }
};

// Whole mebibytes are shown without decimals, others with one: 16777216 gives "16" and 1572864
// gives "1.5".
QString MiBText(int64_t bytes) {
    constexpr int64_t MiB = int64_t(1) << 20;
    return QString::number(double(bytes) / double(MiB), 'f', bytes % MiB ? 1 : 0);
}

QString PastBytes(const TBudget& budget) {
    QString text = QStringLiteral("the archive expands past %1 MB").arg(MiBText(budget.maxBytes));
    // A cap below MaxBytes came from the archive's size. The wording also holds for the floor,
    // which applies only when it is at least MaxRatio times that size.
    if (budget.maxBytes < ArchiveLimits().MaxBytes)
        text += QStringLiteral(", more than %1 times its own size").arg(ArchiveLimits().MaxRatio);
    return text + QStringLiteral("; not all of it was extracted");
}

QString TooLargeEntry(const QString& name) {
    // Both values go into one arg call, so a "%2" inside the entry's name is not taken for a
    // placeholder.
    return QStringLiteral("its entry \"%1\" is larger than %2 MB and was not extracted")
        .arg(name, MiBText(ArchiveLimits().MaxEntryBytes));
}

// The entry's place below folder, or empty when it must not be written: absolute names, ".."
// parts and any path through a link or a file are refused.
QString SafeTarget(const QString& folder, QString name) {
    // Backslashes are converted first, so that "..\a.ico" is split and refused just like
    // "../a.ico".
    name.replace(u'\\', u'/');
    if (name.startsWith(u'/')) return {};
    QStringList parts;
    // Empty and "." parts are dropped: "./a//b.ico" becomes a/b.ico.
    for (const QString& part : name.split(u'/', Qt::SkipEmptyParts)) {
        if (part == QLatin1String("..")) return {};
        if (part != QLatin1String(".")) parts << part;
    }
    if (parts.isEmpty()) return {};
    QString path = folder;
    // Each prefix of the path is checked on disk, so the answer depends on what has been written
    // so far and must be asked again after folders are made. The link test comes first because
    // exists() follows links and reports a dangling one as missing. An existing file is refused
    // only as a parent; as the last part it may be overwritten.
    for (qsizetype i = 0; i < parts.size(); ++i) {
        path += u'/' + parts[i];
        const QFileInfo info(path);
        if (info.isSymLink()) return {};
        if (i + 1 < parts.size() && info.exists() && !info.isDir()) return {};
    }
    return path;
}

// Copies the entry's data into path; false (and no file) when reading failed or the budget ran out.
bool WriteEntryData(archive* a, const QString& path, const QString& name, TBudget& budget) {
    QFile file(path);
    // Truncate lets a later entry with the same path replace the earlier one. A failed open leaves
    // the budget's bytes as they were.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    char buffer[1 << 16];
    for (int64_t entryBytes = 0;;) {
        const la_ssize_t n = archive_read_data(a, buffer, sizeof buffer);
        if (n == 0) return true;
        entryBytes += n;
        // The limits are checked again on the data itself, because an entry may declare no size or
        // a wrong one.
        if (n > 0 && entryBytes > ArchiveLimits().MaxEntryBytes)
            budget.Skip(TooLargeEntry(name));
        else if (n > 0 && budget.bytes + n > budget.maxBytes)
            budget.Stop(PastBytes(budget));
        // The checks come before the write, so a block that would pass a cap never reaches the
        // disk. Blocks counted earlier stay in budget.bytes even though the file is removed.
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
// archive order. Returns false when the archive could not be read to its end.
bool UnpackEntries(const QString& archivePath, int kind, const QString& folder, const QStringList* masks,
                   QStringList& written, TBudget& budget, QString& error) {
    TArchivePtr a = OpenArchive(archivePath, kind, error);
    if (!a) return false;
    // The folder is made before the first header is read, so an archive without entries still
    // leaves an empty folder.
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("Cannot create folder \"%1\"").arg(folder);
        return false;
    }
    const TArchiveLimits limits = ArchiveLimits();
    archive_entry* entry = nullptr;
    int r;
    while ((r = archive_read_next_header(a.get(), &entry)) == ARCHIVE_OK || r == ARCHIVE_WARN) {
        const QString name = EntryPath(entry);
        const auto type = archive_entry_filetype(entry);
        if (type != AE_IFREG && type != AE_IFDIR) continue;  // links and devices are not written
        // Folders are not filtered by the masks, and a null masks pointer, as ZipTree passes, lets
        // every file through.
        if (type == AE_IFREG && masks && !MatchesAny(FileNamePart(name), *masks)) continue;
        const QString target = SafeTarget(folder, name);
        if (target.isEmpty()) continue;
        // Placed after the filters, so entries that would not be written anyway do not use up the
        // entry cap.
        if (budget.entries >= limits.MaxEntries) {
            budget.Stop(QStringLiteral("the archive holds more than %1 entries; not all of it was extracted")
                            .arg(limits.MaxEntries));
            break;
        }
        if (type == AE_IFDIR) {
            if (QDir().mkpath(target)) ++budget.entries;
            continue;
        }
        // A declared size lets an entry be refused before a file is created. The pass goes on,
        // since a smaller one may still fit: with a cap of 100 MiB and 90 written, a 20 MiB entry
        // is passed over and a later 5 MiB one is written.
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
        // A file cannot replace a folder of the same name. Parents are created here because an
        // archive need not list its folders, or may list them after their files.
        if (QFileInfo(target).isDir() || !QDir().mkpath(QFileInfo(target).path())) continue;
        // A parent made just now may have been reached through a link made by no one but us.
        if (SafeTarget(folder, name).isEmpty()) continue;
        // Counted before the write, so entries that fail also use up the cap.
        ++budget.entries;
        if (WriteEntryData(a.get(), target, name, budget)) {
            // A failure on the disk side, such as a file that cannot be opened, leaves libarchive
            // without an error and costs only this entry. A recorded read error or a used-up
            // budget ends the pass.
            written << name;
        } else if (budget.bytes >= budget.maxBytes || archive_errno(a.get()) != 0) {
            break;
        }
    }
    // Leaving by break keeps r at ARCHIVE_OK or ARCHIVE_WARN, so a pass ended by a cap still
    // returns true; its reason is in budget.held.
    if (r != ARCHIVE_EOF && r != ARCHIVE_OK && r != ARCHIVE_WARN) {
        error = QString::fromLocal8Bit(archive_error_string(a.get()));
        return false;
    }
    return true;
}

// The format table decides by extension alone, so a zip's nested archives may be of more types
// than the two masks used for a rar.
bool IsArchiveName(const QString& name) {
    const TFileFormat* format = FileFormatOfExtension(QFileInfo(name).suffix());
    return format && format->Archive;
}

// Fills names with the stored names of all files written, and nested with those among them that
// are archives. What was written before a read error is still reported. An entry stored twice
// appears twice.
void ZipTree(const QString& archivePath, const QString& folder, QStringList& nested, QStringList& names,
             TBudget& budget) {
    names.clear();
    QStringList written;
    QString error;
    UnpackEntries(archivePath, KindZip, folder, nullptr, written, budget, error);  // zip errors are swallowed
    for (const QString& name : written) {
        names << name;
        if (IsArchiveName(name)) nested << name;
    }
}

// Unpacks one archive into folder, then each nested archive into a folder that takes its name.
// Only the outermost call passes a list; the nested ones just write. A kind that is neither zip
// nor rar unpacks nothing and goes straight to the listing.
bool Tree(const QString& archivePath, const QString& masks, const QString& folder, QStringList* list, int kind,
          int depth, TBudget& budget) {
    if (kind == 0) {
        TFileKind detected;
        int sub = 0;
        DetectFileKind(archivePath, detected, sub);
        kind = int(detected);
    }
    QStringList nested, names;
    if (kind == KindZip) {
        ZipTree(archivePath, folder, nested, names, budget);
        for (QString& name : nested) name = folder + u'/' + name;
    } else if (kind == KindRar) {
        QStringList written;
        QString error;
        const QStringList maskList = SplitMasks(masks.isEmpty() ? QStringLiteral("*.*") : masks);
        // At depth 0 this exception reaches the caller; deeper down, the loop below catches it in
        // the enclosing call.
        if (!UnpackEntries(archivePath, KindRar, folder, &maskList, written, budget, error))
            throw Exception(QStringLiteral("Cannot read archive \"%1\". %2").arg(archivePath, error));
        FindFiles(folder, QStringLiteral("*.zip;*.rar"), -1, -1, nested, true);
    }
    // The outer archive has depth 0, so nested ones are opened at depths 1 to 10, and those found
    // at depth 10 stay files.
    if (depth < MaxArchiveDepth) {
        for (const QString& inner : nested) {
            // Also handles a name listed twice: by the second turn the path is a folder and is
            // passed over.
            if (!QFileInfo(inner).isFile() || QFileInfo(inner).isSymLink()) continue;
            // The archive has to give up its name to the folder: in.zip becomes in.zip__, its
            // content goes to in.zip/, and in.zip__ is then deleted.
            const QString renamed = inner + QStringLiteral("__");
            if (!QFile::rename(inner, renamed)) continue;
            try {
                Tree(renamed, masks, inner, nullptr, 0, depth + 1, budget);
            } catch (const Exception&) {
                // A nested archive that fails leaves its folder partial; the outer one goes on.
            }
            QFile::remove(renamed);
        }
    }
    if (!list) return true;
    // For a zip holding b.ico, A.ico and an in.zip with c.ico, the list is A.ico, b.ico. c.ico
    // lies on disk in in.zip/ but is not listed here.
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

// One object shared by the whole process. A TBudget takes its byte cap when it is built, while the
// entry size cap is read again during writing, so change the limits only between extractions.
TArchiveLimits& ArchiveLimits() {
    static TArchiveLimits limits;
    return limits;
}

namespace {

// Used as a stack whose last element is the innermost scope. It has no lock, so scopes and folder
// names must be handled on one thread.
std::vector<QString>& ScanParts()
{
    static std::vector<QString> parts;
    return parts;
}

} // namespace

TScanTempFolders::TScanTempFolders()
{
    // The counter only grows, so a part such as "-s1" is not used again while the program runs.
    static quint64 serial = 0;
    part_ = QStringLiteral("-s") + QString::number(++serial);
    ScanParts().push_back(part_);
}

TScanTempFolders::~TScanTempFolders()
{
    // Its own names, whatever runs inside: the folders go with the object.
    auto& parts = ScanParts();
    // The folder name functions read the top of the stack. With the stack put aside and only this
    // part on it, they name this object's folders even if another scope is on top.
    std::vector<QString> outer;
    std::swap(outer, parts);
    parts.push_back(part_);
    // Goes through all eleven depths without stopping at a gap, since a depth may have been
    // skipped.
    for (int depth = 0; depth <= MaxArchiveDepth; ++depth)
        DeleteFolder(GetZipTempFolder(depth), true);
    DeleteFolder(GetCombinedTempFolder(), true);
    std::swap(outer, parts);
    // Looked up by value rather than popped, so the object removes its own part wherever it
    // stands.
    const auto at = std::find(parts.begin(), parts.end(), part_);
    if (at != parts.end())
        parts.erase(at);
}

QString TScanTempFolders::CurrentPart()
{
    return ScanParts().empty() ? QString() : ScanParts().back();
}

// Inside the scope "-s3", depth 0 gives "tmpzips-s3" and depth 2 "tmpzips2-s3". The result changes
// when a scope starts or ends, so keep the string if the same folder is needed later.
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
    // A reference, so the budget must be declared before the report: locals are destroyed in
    // reverse order, and the destructor still reads it.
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
    // The folder is not emptied first, so for a rar, whose list comes from a search of the folder,
    // matching files that were already there are listed too. Without a list the result is true
    // unless an exception is thrown.
    return Tree(archive, masks, folder, list, kind, 0, budget);
}

bool ExtractArchiveToTemp(const QString& archive, const QString& masks, int kind, QStringList& list, int depth,
                          QString* held) {
    const QString folder = GetZipTempFolder(depth);
    // Leftovers of an earlier archive at this depth would otherwise turn up in the folder searches
    // below.
    DeleteFolder(folder, true);
    list.clear();
    TBudget budget(archive);
    const THeldReport report{budget, held};
    // The added masks let nested archives through a rar's filter; with "*.ico" alone they would
    // never be written and so never opened.
    Tree(archive, masks + QStringLiteral(";*.zip;*.rar"), folder, &list, kind, 0, budget);
    // Reached, for example, when a zip holds nothing but in.zip: that has become a folder, so Tree
    // lists no file, and this search by the caller's masks finds in.zip/a.ico.
    if (list.isEmpty()) {
        FindFilesInFolderByMasks(folder, masks, -1, -1, list, true);
        list.sort(Qt::CaseInsensitive);
    }
    return !list.isEmpty();
}

void ClearArchiveTempFolders(int n) {
    for (int depth = std::max(n, 0); depth <= MaxArchiveDepth; ++depth) {
        const QString folder = GetZipTempFolder(depth);
        // Stopping at the first gap relies on the depths having been filled without one.
        if (!QFileInfo(folder).isDir()) break;
        DeleteFolder(folder, true);
    }
    if (n == 0) DeleteFolder(GetCombinedTempFolder(), true);
}

// The lowest number present starts the set: a.001 is first only while no a.000 lies beside it, and
// likewise for z01 and r01. A given ext is compared as it is, so it must be in lower case.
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
    // A name without extension counts as first when it ends in 0, as "disk0" does.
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
        // Strips the trailing number but keeps at least one character: "disk10" gives "disk", and
        // "100" gives "1". The masks then allow one to three characters after it.
        QString base = info.fileName();
        while (base.size() > 1 && base.back().isDigit()) base.chop(1);
        masks = base + QStringLiteral("?.*;") + base + QStringLiteral("??.*;") + base + QStringLiteral("???.*");
    }
    QStringList candidates;
    FindFilesByMasks(folder, masks, -1, -1, candidates);
    // Volumes without extension, which a mask with a dot may not find.
    if (ext.isEmpty()) FindFilesByMasks(folder, QStringLiteral("*"), -1, -1, candidates);
    // A set numbered .000 or .001 must not take in .r00 or .z01 files that share its stem.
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
        // Accepts a digit, r or z followed by two digits, so "001", "r05" and "z12" pass and "rar"
        // does not.
        const bool lead = e[0].isDigit() || e[0] == u'r' || e[0] == u'z';
        if (!lead || !e[1].isDigit() || !e[2].isDigit()) continue;
        if (digitsOnly && !e[0].isDigit()) continue;
        volumes << path;
    }
    // The sorted order is the order of joining. Numbers padded to equal width sort correctly as
    // text, "002" before "010". Duplicates go because the two searches above can find the same
    // file.
    volumes.sort(Qt::CaseInsensitive);
    volumes.removeDuplicates();
    return volumes;
}

bool JoinVolumes(const QString& first, const QString& target) {
    const QStringList volumes = ArchiveVolumes(first);
    // Returns before the target's folder is made, so a missing first volume leaves nothing behind.
    if (volumes.isEmpty()) return false;
    QDir().mkpath(QFileInfo(target).path());
    return ConcatenateFiles(volumes, target);
}

bool SaveStreamAsZip(TStream& stream, const QString& entryName, const QString& zipFile, const QString& readmeText) {
    // The whole stream is stored wherever the caller left its position, and the position is not
    // restored afterwards.
    stream.SetPosition(0);
    TZipMemoFile zip;
    const int entry = zip.AddEntry(entryName);
    zip.SetEntryData(entry, stream.ReadBytes(stream.Size()));
    if (!readmeText.isEmpty()) zip.SetEntryData(zip.AddEntry(QStringLiteral("Readme.txt")), readmeText.toUtf8());
    try {
        // A failure to write becomes a plain false here, so the caller needs no handler for it.
        zip.SaveToFile(zipFile);
    } catch (const Exception&) {
        return false;
    }
    return QFileInfo(zipFile).isFile();
}

} // namespace glint
