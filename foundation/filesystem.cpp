/*
 * Path text helpers and folder work on POSIX calls: listing, mask searches, recursive deletion and
 * joining of files. Folder searches all read through ReadFolder; ListFolderTree supplies the
 * folders of a recursive search, and the mask tests then pick among the names found. Folder paths
 * passed between these functions end with '/', so a name is joined to them by plain concatenation.
 * Failures mostly come back as an empty result or false, while a few functions raise. No state is
 * kept between calls; lists and visited sets belong to the caller.
 */
#include "foundation/filesystem.h"
#include "foundation/strings.h"
#include "foundation/cyrillictext.h"
#include "foundation/systeminfo.h"
#include "platform/streams.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace glint {

namespace {

QByteArray Native(const QString& path) { return QFile::encodeName(path); }

// Follows links, so a link to a folder counts as a folder here, although ReadFolder does not list
// it as one.
bool IsFolder(const QString& path)
{
    struct stat st;
    return !path.isEmpty() && ::stat(Native(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Looks at the entry itself, so a link whose target is gone still exists: its name is taken.
bool Exists(const QString& path)
{
    struct stat st;
    return !path.isEmpty() && ::lstat(Native(path).constData(), &st) == 0;
}

// Sub-folders and files of a folder, sorted by name; links are never reported as folders.
struct Listing {
    QStringList folders;
    struct File { QString name; int64_t size; };
    std::vector<File> files;
};

// What a folder read collects; file sizes cost a stat per file.
enum ListingParts { ListFolders = 1, ListFiles = 2, ListFileSizes = 4 };

// A folder that cannot be opened gives the same empty listing as an empty one. Sizes are
// dependable only with ListFileSizes; without it a regular file usually carries -1.
Listing ReadFolder(const QString& folder, int parts = ListFolders | ListFiles | ListFileSizes)
{
    Listing out;
    const QByteArray native = Native(folder.isEmpty() ? QStringLiteral(".") : folder);
    int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return out;
    // From here the DIR owns fd: closedir closes it, and until then fd also serves the fstatat
    // calls below. Only when fdopendir fails must it be closed by hand.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return out;
    }
    while (dirent* e = ::readdir(dir)) {
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        // The entry's type comes with the name on most file systems; a stat answers the rest.
        struct stat st;
        // Marks a size that was not read. SizeFits accepts it as long as neither limit is set.
        st.st_size = -1;
        unsigned char type = e->d_type;
        if (type == DT_UNKNOWN || (type == DT_REG && (parts & ListFileSizes))) {
            // An entry removed since readdir named it is left out, and the rest of the folder is
            // still listed.
            if (::fstatat(fd, n, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            // The stat did not follow links, so a link stays DT_LNK here and reaches the link test
            // below instead of passing for its target.
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : S_ISLNK(st.st_mode) ? DT_LNK : DT_UNKNOWN;
        }
        const bool isDir = type == DT_DIR;
        bool isFile = type == DT_REG;
        // A link to a file counts as that file; links to folders and special files are skipped.
        if (type == DT_LNK && (parts & ListFiles))
            isFile = ::fstatat(fd, n, &st, 0) == 0 && S_ISREG(st.st_mode);
        if (isDir && (parts & ListFolders))
            out.folders.append(QFile::decodeName(n));
        else if (isFile && (parts & ListFiles))
            out.files.push_back({QFile::decodeName(n), int64_t(st.st_size)});
    }
    ::closedir(dir);
    // The system returns entries in no useful order. This sort and the next compare
    // case-sensitively by code unit, so "B" comes before "a".
    out.folders.sort();
    std::sort(out.files.begin(), out.files.end(), [](auto& a, auto& b) { return a.name < b.name; });
    return out;
}

// Kernel and device trees are left out of whole-disk walks.
bool IsSystemTree(const QString& folder, const QString& start)
{
    // A cheap test of the last name spares most folders the work of making paths absolute. The
    // folder must come without a trailing '/', or its last name would be empty and it would never
    // be recognised.
    const QString last = ExtractFileName(folder);
    if (last != u"proc" && last != u"sys" && last != u"dev" && last != u"run")
        return false;
    static const char* const trees[] = {"/proc/", "/sys/", "/dev/", "/run/"};
    const QString f = AddBackslash(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
    const QString s = AddBackslash(QDir::cleanPath(QFileInfo(start).absoluteFilePath()));
    for (const char* t : trees) {
        const QString tree = QString::fromLatin1(t);
        // Only a walk that began outside the tree leaves it out: from "/" the folder "/proc" is
        // skipped, but a walk started in "/proc" goes on. "/home/me/dev" passes, since the tree
        // has to start the absolute path.
        if (f.startsWith(tree) && !s.startsWith(tree))
            return true;
    }
    return false;
}

// A negative limit means no limit; both limits are inclusive.
bool SizeFits(int64_t size, int64_t minSize, int64_t maxSize)
{
    if (minSize >= 0 && size < minSize)
        return false;
    if (maxSize >= 0 && size > maxSize)
        return false;
    return true;
}

// Matches the whole name, ignoring case. On a mismatch the last '*' takes one character more and
// matching resumes behind it. With "abcbc" and "*bc", the first "bc" uses up the mask at index 3
// with text left, so the star grows until it covers "abc" and the final "bc" matches.
bool MaskMatch(const QChar* n, const QChar* nEnd, const QChar* m, const QChar* mEnd)
{
    // Iterative '*' matcher with one backtrack point: linear in practice.
    const QChar *starM = nullptr, *starN = nullptr;
    while (n < nEnd) {
        if (m < mEnd && *m == u'*') {
            starM = ++m;
            starN = n;
        } else if (m < mEnd && (*m == u'?' || m->toCaseFolded() == n->toCaseFolded())) {
            ++m;
            ++n;
        } else if (starM) {
            m = starM;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (m < mEnd && *m == u'*') ++m;
    // The name is used up; the mask matches only if nothing but stars was left of it.
    return m == mEnd;
}

// Gives both the HOME variable's folder and the account's own, as the two can differ and
// DeleteFolder must refuse either.
QStringList HomeFolders()
{
    QStringList homes;
    const QString env = qEnvironmentVariable("HOME");
    if (!env.isEmpty())
        homes << env;
    // The reentrant call: folders are also deleted on threads of their own.
    passwd entry{};
    passwd* pw = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &pw) == 0 && pw && pw->pw_dir)
        homes << QFile::decodeName(pw->pw_dir);
    for (QString& h : homes) {
        const QString canon = QFileInfo(h).canonicalFilePath();
        // Links are resolved because DeleteFolder compares with a canonical path. A home that does
        // not exist has no canonical form and keeps its cleaned text.
        h = canon.isEmpty() ? QDir::cleanPath(h) : canon;
    }
    return homes;
}

// Makes a folder of ours writable and searchable so that its entries can be removed.
void MakeUsable(int parentFd, const char* name, const struct stat& st)
{
    // Only the owner's bits are added, so 0555 becomes 0755 and the other bits stay. A failure is
    // not reported here; the caller's next open shows it.
    if ((st.st_mode & S_IRWXU) != S_IRWXU && st.st_uid == ::geteuid())
        ::fchmodat(parentFd, name, (st.st_mode & 07777) | S_IRWXU, 0);
}

// Deletes whatever it can below fd and goes on after a failure; false means something was left.
// The descriptor stays the caller's to close. Entries are reached relative to open descriptors, so
// renaming a folder further up does not redirect the deletion.
bool RemoveContents(int fd, dev_t device, int depth)
{
    // Each level keeps one descriptor open and uses stack, so the nesting is bounded.
    if (depth > 512)
        return false;
    // closedir closes the descriptor it was given, while fd is still needed for removing the
    // entries, so the listing works on a duplicate.
    int listFd = ::dup(fd);
    if (listFd < 0)
        return false;
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return false;
    }
    // Names are gathered before anything is removed, since deleting during readdir can disturb the
    // listing. It also frees the listing's descriptor before going deeper.
    std::vector<QByteArray> names;
    while (dirent* e = ::readdir(dir)) {
        const char* n = e->d_name;
        if (!(n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))))
            names.emplace_back(n);
    }
    ::closedir(dir);

    bool ok = true;
    for (const QByteArray& name : names) {
        const char* n = name.constData();
        struct stat st;
        if (::fstatat(fd, n, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = false;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            if (st.st_dev != device) { // a mount point: never delete another file system
                ok = false;
                continue;
            }
            MakeUsable(fd, n, st);
            // O_NOFOLLOW makes the open fail if the folder was replaced by a link after the stat
            // above.
            int sub = ::openat(fd, n, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0) {
                ok = false;
                continue;
            }
            const bool subOk = RemoveContents(sub, device, depth + 1);
            ::close(sub);
            // A folder that could not be emptied is not tried, as removing it would fail anyway.
            if (!subOk || ::unlinkat(fd, n, AT_REMOVEDIR) != 0)
                ok = false;
        } else if (::unlinkat(fd, n, 0) != 0) { // links are removed, never followed
            ok = false;
        }
    }
    return ok;
}

} // namespace

// ---- Path texts ----

QString AddBackslash(const QString& path)
{
    // An empty path stays empty: a '/' here would turn a name relative to the current folder into
    // one at the root.
    if (path.isEmpty() || path.endsWith(u'/'))
        return path;
    return path + u'/';
}

QString AppendBackslash(const QString& path) { return AddBackslash(path); }

// Strips every trailing '/' but keeps the root: "a//" gives "a" and "//" gives "/".
QString RemoveBackslash(const QString& path)
{
    QString p = path;
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    return p;
}

// Unlike RemoveBackslash this takes off a single separator, of either kind, and turns "/" into an
// empty text.
QString RemoveTrailingSeparator(const QString& path)
{
    if (path.endsWith(u'/') || path.endsWith(u'\\'))
        return path.left(path.size() - 1);
    return path;
}

// Gives the extension without its dot: "x.tar.GZ" gives "gz". The scan stops at '/', so a dot in a
// folder's name is not taken for one.
QString GetLowerExt(const QString& path)
{
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        if (path[i] == u'/')
            return {};
        if (path[i] == u'.')
            return path.mid(i + 1).toLower();
    }
    return {};
}

// Adds the extension unless the name already ends with it in any case, even after a different one:
// with "ico", "a.ICO" stays and "a.png" becomes "a.png.ico".
QString EnsureExt(const QString& name, const QString& ext)
{
    QString n = name;
    if (n.endsWith(u'.'))
        n.chop(1);
    QString e = ext;
    if (e.isEmpty() || e == u"." || e == u"*")
        return n;
    if (!e.startsWith(u'.'))
        e.prepend(u'.');
    if (n.endsWith(e, Qt::CaseInsensitive))
        return n;
    return n + e;
}

// Adds the extension only to a name that has none: with "ico", "a.png" stays, while "a" and "a."
// both become "a.ico".
QString SetDefaultExt(const QString& name, const QString& ext)
{
    const QString fileName = ExtractFileName(name);
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot >= 0 && dot < fileName.size() - 1)
        return name; // has an extension (a lone "." does not count)
    QString base = name;
    if (base.endsWith(u'.'))
        base.chop(1);
    QString e = ext;
    if (e.isEmpty() || e == u".")
        return base;
    if (!e.startsWith(u'.'))
        e.prepend(u'.');
    return base + e;
}

// Also splits at ':' and '\', so it takes Windows paths: "C:\icons\a.ico" gives "a.ico".
QString ExtractLastPart(const QString& text)
{
    for (qsizetype i = text.size() - 1; i >= 0; --i)
        if (text[i] == u'/' || text[i] == u':' || text[i] == u'\\')
            return text.mid(i + 1);
    return text;
}

int CountBackslashes(const QString& path) { return int(path.count(u'/')); }

bool IsReservedDeviceName(const QString& name)
{
    const QString n = name.toLower();
    if (n == u"aux" || n == u"con" || n == u"prn" || n == u"nul")
        return true;
    // Only the digits 1 to 9 count: "com1" is reserved, "com0" and "com10" are not.
    return n.size() == 4 && (n.startsWith(u"com") || n.startsWith(u"lpt")) && n[3] >= u'1' && n[3] <= u'9';
}

bool IsReservedFileName(const QString& path)
{
    QString name = ExtractFileName(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    return IsReservedDeviceName(name);
}

// Leaves an empty file behind under the name it returns, which keeps the name for the caller. Only
// the part before the last dot is incremented; the extension stays.
QString MakeUniqueFileName(const QString& path)
{
    const QString folder = ExtractFilePath(path);
    QString name = ExtractFileName(path);
    QString ext;
    if (const qsizetype dot = name.lastIndexOf(u'.'); dot >= 0) {
        ext = name.mid(dot);
        name.truncate(dot);
    }
    // IncrementName gives a new name every time, so this ends; the bound only guards a folder
    // that refuses every name.
    for (int tries = 0; tries < 1000000; ++tries, name = IncrementName(name)) {
        if (IsReservedDeviceName(name))
            continue;
        const QString candidate = folder + name + ext;
        // O_EXCL makes the test and the creation one step, so two programs asking at once cannot
        // both get this name.
        const int fd = ::open(Native(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            return candidate;
        }
        if (errno != EEXIST && !Exists(candidate))
            return candidate; // cannot create here; the caller's write reports why
    }
    throw EFCreateError(QStringLiteral("Cannot create a unique file name for \"%1\"").arg(path));
}

// Dots are replaced too, so "a/b.ico" becomes "a_b_ico": pass the name without its extension and
// add that afterwards.
QString MakeSafeFileName(const QString& text)
{
    QString s = text;
    if (IsReservedDeviceName(s) || s.compare(u"com", Qt::CaseInsensitive) == 0 ||
        s.compare(u"lpt", Qt::CaseInsensitive) == 0)
        s += u'_';
    static const QString bad = QStringLiteral("\"*,./:<>?\\|");
    for (QChar& c : s)
        if (c.unicode() < 32 || bad.contains(c))
            c = u'_';
    // Control characters are already underscores by now, so a tab at either end is kept as '_'
    // while outer spaces are dropped.
    s = s.trimmed();
    return s.isEmpty() ? QStringLiteral("_") : s;
}

// Reverses MakeAppRelativePath: a bare name is taken from the program's folder, and a path with a
// '/' is used as it stands. ":/icons/a.ico" gives "/icons/a.ico".
QString ExpandAppPath(const QString& stored)
{
    if (stored.isEmpty())
        return stored;
    if (stored.startsWith(u':'))
        return stored.mid(1); // the old "on the program's drive" form: from the root
    if (stored.contains(u'/'))
        return stored;
    return GetAppDir() + stored;
}

QString MakeAppRelativePath(const QString& path)
{
    // Compares texts only, and only for files directly in the program's folder; one in a subfolder
    // keeps its full path.
    if (ExtractFilePath(path) == GetAppDir())
        return ExtractFileName(path);
    return path;
}

QString GetLongFileName(const QString& path) { return path; }

// Keeps the final '/', so this and ExtractFileName together always give back the whole path.
QString ExtractFilePath(const QString& path)
{
    const qsizetype i = path.lastIndexOf(u'/');
    return i < 0 ? QString() : path.left(i + 1);
}

QString ExtractFileName(const QString& path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// Gives the folder without its final '/', except for the root: "/a/b" gives "/a", "/a" gives "/"
// and "a" gives an empty text.
QString ExtractFileDir(const QString& path)
{
    const qsizetype i = path.lastIndexOf(u'/');
    if (i < 0)
        return {};
    return i == 0 ? QStringLiteral("/") : path.left(i);
}

// ---- Files and folders ----

bool NameLostInDecoding(const QString& path)
{
    if (!path.contains(QChar::ReplacementCharacter) || QFileInfo::exists(path))
        return false;
    // Walk the path as the system holds it: a part shown with U+FFFD is looked for among its
    // folder's raw entries, one that decodes to the same text without being UTF-8.
    const QStringList parts = QDir::cleanPath(QDir::current().absoluteFilePath(path)).split(u'/', Qt::SkipEmptyParts);
    QByteArray raw;
    bool lost = false;
    for (const QString& part : parts) {
        QByteArray name = QFile::encodeName(part);
        if (part.contains(QChar::ReplacementCharacter)) {
            DIR* dir = ::opendir(raw.isEmpty() ? "/" : raw.constData());
            if (!dir)
                return false;
            bool found = false;
            while (const dirent* entry = ::readdir(dir)) {
                const QByteArray bytes(entry->d_name);
                // Encoding the text again tells the two cases apart: a byte FF decodes to U+FFFD
                // but encodes back as EF BF BD, so it was lost; a name that really holds U+FFFD
                // comes back unchanged.
                if (QString::fromUtf8(bytes) == part && QString::fromUtf8(bytes).toUtf8() != bytes) {
                    name = bytes;
                    found = lost = true;
                    break;
                }
            }
            ::closedir(dir);
            if (!found)
                return false;
        }
        raw += '/' + name;
    }
    struct stat st;
    // The parts after the lost one were added as they encode, so the complete raw path must still
    // prove to exist.
    return lost && ::lstat(raw.constData(), &st) == 0;
}

// Gives -1 for anything but a regular file, so 0 always means an empty file. Links are followed.
int64_t GetFileLength(const QString& path)
{
    struct stat st;
    if (path.isEmpty() || ::stat(Native(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return int64_t(st.st_size);
}

// Raises only when something other than a folder holds the name, a dangling link included; a
// missing path or an existing folder passes.
void CheckDirNameFree(const QString& path)
{
    const QString p = RemoveBackslash(path);
    if (Exists(p) && !IsFolder(p))
        throw Exception(QStringLiteral("Can`t create directory, because this file found: ") + path);
}

QString FindExistingFolder(const QString& path)
{
    QString p = RemoveBackslash(path);
    // Tries the path itself and at most 20 levels above it.
    for (int tries = 0; tries < 21 && !p.isEmpty(); ++tries) {
        if (IsFolder(p))
            return p;
        // The root's parent is the root again, so climbing ends here.
        if (p.endsWith(u'/'))
            break;
        p = ExtractFileDir(p);
    }
    return {};
}

// Appends to the list without clearing it: the folder itself first, then its direct subfolders,
// leaving out those whose names start with a dot.
void ListSubfolders(QStringList& list, const QString& folder)
{
    if (!IsFolder(folder))
        return;
    const QString base = AddBackslash(folder);
    list.append(base);
    for (const QString& sub : ReadFolder(base, ListFolders).folders)
        if (!sub.startsWith(u'.') && !IsSystemTree(base + sub, base))
            list.append(base + sub + u'/');
}

namespace {

// The path's last name when cleaning the path keeps it (not empty, "." or ".."); empty otherwise.
QStringView KeptLastName(const QString& path)
{
    // "a/b/." names the folder "a/b", so such an ending says nothing about the real last name. The
    // view points into path, which must outlive it.
    const QStringView name = QStringView(path).mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    return name == u"." || name == u".." ? QStringView() : name;
}

} // namespace

bool SameFilePath(const QString& a, const QString& b)
{
    // Last names that differ beyond letter case name two files: looked at first, they spare making
    // both paths absolute when one path is compared with many (every open document).
    const QStringView lastA = KeptLastName(a), lastB = KeptLastName(b);
    if (!lastA.isEmpty() && !lastB.isEmpty() && lastA.compare(lastB, Qt::CaseInsensitive) != 0)
        return false;
    const QString x = QDir::cleanPath(QFileInfo(a).absoluteFilePath());
    const QString y = QDir::cleanPath(QFileInfo(b).absoluteFilePath());
    if (x == y)
        return true;
    // Paths that differ in more than letter case count as different even when links lead both to
    // one file.
    if (x.compare(y, Qt::CaseInsensitive) != 0)
        return false;
    // On a file system that ignores case both spellings reach one inode. If either file is
    // missing, the paths count as different.
    struct stat sx, sy;
    return ::stat(Native(x).constData(), &sx) == 0 && ::stat(Native(y).constData(), &sy) == 0 &&
           sx.st_dev == sy.st_dev && sx.st_ino == sy.st_ino;
}

// Identifies a folder by device and inode rather than by path. Also false when the folder cannot
// be read by stat, so callers skip it just as they skip a repeated one.
bool FirstVisitOfFolder(QSet<QPair<quint64, quint64>>& seen, const QString& path)
{
    struct stat st;
    if (::stat(Native(path).constData(), &st) != 0)
        return false;
    const QPair<quint64, quint64> id(quint64(st.st_dev), quint64(st.st_ino));
    if (seen.contains(id))
        return false;
    seen.insert(id);
    return true;
}

// Replaces the list with the folder and everything below it, level by level, so a parent always
// comes before its subfolders. The list doubles as the queue of folders still to be read.
void ListFolderTree(QStringList& list, const QString& folder)
{
    list.clear();
    const QString start = RemoveBackslash(folder);
    if (!IsFolder(start))
        return;
    const QString base = AddBackslash(start);
    // Bind mounts can show one folder twice; each real folder is walked once.
    QSet<QPair<quint64, quint64>> seen;
    auto firstVisit = [&](const QString& path) { return FirstVisitOfFolder(seen, path); };
    // Records the start itself, so a mount that shows it again further down is not walked a second
    // time.
    firstVisit(base);
    list.append(base);
    // Begins behind the start folder, whose subfolders the next loop adds. That loop also takes
    // names starting with a dot, which deeper levels skip.
    qsizetype levelStart = list.size();
    for (const QString& sub : ReadFolder(base, ListFolders).folders)
        if (!IsSystemTree(base + sub, base) && firstVisit(base + sub))
            list.append(base + sub + u'/');
    while (levelStart < list.size()) {
        // Fixed before the level is read, because the list grows meanwhile.
        const qsizetype levelEnd = list.size();
        for (qsizetype i = levelStart; i < levelEnd; ++i) {
            // A copy, since appending can move the list's elements and leave a reference dangling.
            const QString parent = list[i];
            for (const QString& sub : ReadFolder(parent, ListFolders).folders)
                if (!sub.startsWith(u'.') && !IsSystemTree(parent + sub, base) && firstVisit(parent + sub))
                    list.append(parent + sub + u'/');
        }
        levelStart = levelEnd;
    }
}

namespace {

// "*.ext" without other wildcards: the suffix test of MatchesSearchMask.
bool IsSuffixMask(const QString& mask)
{
    // "*.ico" and "*.tar.gz" qualify; "*.i*" and "*.ic?" need the full matcher.
    return mask.startsWith(u"*.") && mask.indexOf(u'*', 1) < 0 && mask.indexOf(u'?') < 0;
}

} // namespace

// "*.*" takes every name, even one without a dot.
bool MatchesSearchMask(const QString& name, const QString& mask)
{
    if (mask == u"*.*" || mask == u"*")
        return true;
    if (IsSuffixMask(mask))
        return name.endsWith(QStringView(mask).mid(1), Qt::CaseInsensitive);
    if (MaskMatch(name.constData(), name.constData() + name.size(), mask.constData(), mask.constData() + mask.size()))
        return true;
    // A trailing ".*" also takes a name without a dot: "ico*.*" finds "icons".
    return mask.endsWith(u".*") && !name.contains(u'.') &&
           MaskMatch(name.constData(), name.constData() + name.size(), mask.constData(),
                     mask.constData() + mask.size() - 2);
}

// Sorts the masks by how cheaply they can be tested, so a long list of extensions costs one lookup
// per name. masks_ keeps them all for names that cannot be folded.
TSearchMasks::TSearchMasks(const QString& masks)
{
    QString key;
    for (const QString& mask : masks.split(u';', Qt::SkipEmptyParts)) {
        const QString pattern = ExtractFileName(mask.trimmed());
        masks_ << pattern;
        if (pattern == u"*.*" || pattern == u"*")
            all_ = true;
        else if (IsSuffixMask(pattern) && CaseFoldKey(pattern.mid(1), key)) {
            // The key starts with its dot: ".ico" goes into the set as "ico", while ".tar.gz"
            // holds a second dot, which a lookup by the text after the last dot could never find,
            // and so is tested as a suffix.
            if (key.indexOf(u'.', 1) < 0)
                extensions_.insert(key.mid(1));
            else
                suffixes_.append(key);
        } else
            others_ << pattern;
    }
}

bool TSearchMasks::Matches(const QString& name) const
{
    if (all_)
        return true;
    QString folded;
    // Without a folded key the prepared sets cannot be used, so each mask is tested against the
    // name as it is.
    if (!CaseFoldKey(name, folded)) {
        for (const QString& mask : masks_)
            if (MatchesSearchMask(name, mask))
                return true;
        return false;
    }
    // "*.ext" with a dotless ext matches exactly when the text after the last dot is ext.
    const qsizetype dot = folded.lastIndexOf(u'.');
    if (dot >= 0 && !extensions_.isEmpty() && extensions_.contains(folded.mid(dot + 1)))
        return true;
    for (const QString& suffix : suffixes_)
        if (folded.endsWith(suffix))
            return true;
    for (const QString& mask : others_)
        if (MatchesSearchMask(name, mask))
            return true;
    return false;
}

void ListMatchingFiles(const QString& folder, const QString& masks, QStringList& list)
{
    ListMatchingFiles(folder, TSearchMasks(masks), list);
}

// Appends each file once however many masks it fits, and asks for no sizes, which spares a stat
// for most files. With an empty folder the current one is read and the names come back without a
// path.
void ListMatchingFiles(const QString& folder, const TSearchMasks& masks, QStringList& list)
{
    const QString base = AddBackslash(folder);
    for (const Listing::File& file : ReadFolder(base, ListFiles).files)
        if (masks.Matches(file.name))
            list.append(base + file.name);
}

void FindFiles(const QString& folder, const QString& masks, int64_t minSize, int64_t maxSize,
               QStringList& list, bool recursive)
{
    QStringList folders;
    if (folder.isEmpty())
        folders.append(QString());
    else if (recursive)
        ListFolderTree(folders, folder);
    else if (IsFolder(folder))
        folders.append(AddBackslash(folder));
    const QStringList maskList = masks.split(u';', Qt::SkipEmptyParts);
    // Sizes cost a stat per file, so they are read only when a limit is set.
    const int sizeParts = minSize >= 0 || maxSize >= 0 ? ListFiles | ListFileSizes : ListFiles;
    // Starts with what the list already holds, so neither an earlier hit nor a file fitting two
    // masks is added twice.
    QSet<QString> known(list.begin(), list.end());
    for (const QString& f : folders)
        for (const QString& mask : maskList) {
            const QString where = f + ExtractFilePath(mask);
            const QString pattern = ExtractFileName(mask);
            for (const Listing::File& file : ReadFolder(where, sizeParts).files) {
                if (!MatchesSearchMask(file.name, pattern) || !SizeFits(file.size, minSize, maxSize))
                    continue;
                const QString hit = where + file.name;
                if (!known.contains(hit)) {
                    known.insert(hit);
                    list.append(hit);
                }
            }
        }
}

void FindFilesByMasks(const QString& folder, const QString& masks, int64_t minSize, int64_t maxSize,
                      QStringList& list)
{
    FindFiles(folder, masks, minSize, maxSize, list, true);
}

void FindFilesInFolderByMasks(const QString& folder, const QString& masks, int64_t minSize,
                              int64_t maxSize, QStringList& list, bool recursive)
{
    FindFiles(folder, QStringLiteral("*.*"), minSize, maxSize, list, recursive);
    if (masks == u"*.*")
        return;
    QStringList maskList;
    SplitString(masks.toLower(), u';', maskList);
    // Filters the whole list, so entries the caller had in it beforehand are tested against the
    // masks as well.
    list.removeIf([&](const QString& path) {
        const QString name = ExtractFileName(path).toLower();
        for (const QString& mask : maskList)
            if (MatchesFileMask(name, mask, false))
                return false;
        return true;
    });
}

// Empties the folder and, with deleteItself, removes it too. False means it was refused or
// something remained; what was deleted by then stays deleted.
bool DeleteFolder(const QString& folder, bool deleteItself)
{
    if (folder.trimmed().isEmpty())
        return false;
    // Cleaning also drops a trailing '/', with which lstat would follow a link to a folder instead
    // of seeing the link.
    const QString abs = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    struct stat st;
    if (::lstat(Native(abs).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false; // missing, a file, or a link: nothing of ours to delete
    const QString canon = QFileInfo(abs).canonicalFilePath();
    if (canon.isEmpty() || canon == u"/")
        return false;
    // With the home "/home/u", both "/home/u" and "/home" are refused, but "/home/u/x" is not. The
    // added '/' keeps "/home/u" from matching a home called "/home/u2".
    for (const QString& home : HomeFolders())
        if (home == canon || home.startsWith(AddBackslash(canon)))
            return false; // the home folder or one that holds it

    int fd = ::open(Native(abs).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // The folder itself may lack the permission to be read, so its mode is changed through the
        // parent and the open tried once more.
        const QString parent = ExtractFileDir(abs);
        int pfd = ::open(Native(parent).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (pfd >= 0) {
            MakeUsable(pfd, Native(ExtractFileName(abs)).constData(), st);
            ::close(pfd);
        }
        fd = ::open(Native(abs).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return false;
    }
    // The device of the folder itself is the limit: anything mounted inside it from another device
    // is left alone and makes the result false.
    bool ok = RemoveContents(fd, st.st_dev, 0);
    ::close(fd);
    if (deleteItself && ok)
        ok = ::rmdir(Native(abs).constData()) == 0;
    return ok;
}

bool ConcatenateFiles(const QStringList& list, const QString& target)
{
    if (list.isEmpty())
        return false;
    if (IsFolder(target))
        return false;
    const QString dir = ExtractFileDir(target);
    if (!dir.isEmpty())
        QDir().mkpath(dir);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write or an exception from a source leaves an existing target as it was. The target may
    // therefore also be one of the sources.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    std::vector<char> buffer(1 << 20);
    for (const QString& source : list) {
        TFileStream in(source, fmOpenRead | fmShareDenyNone); // EFOpenError passes to the caller
        for (;;) {
            const int64_t n = in.Read(buffer.data(), int64_t(buffer.size()));
            if (n <= 0)
                break;
            if (out.write(buffer.data(), n) != n)
                return false;
        }
    }
    if (!CommitSaveFile(out))
        return false;
    return Exists(target);
}

} // namespace glint
