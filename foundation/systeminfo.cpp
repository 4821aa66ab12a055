/*
 * Answers questions about the running program and its machine from /proc and the environment. Each
 * drive query reads the mount table afresh: ParseAll turns its lines into entries, and DriveTypeOf
 * gives them their type. MountedDrives filters and sorts these entries, and the drive numbers of
 * DriveRootName and IsDrivePresent are positions in that result, so a number may mean another
 * drive after a mount or unmount. GetPathDrive and GetPathDriveType search the unfiltered table,
 * so a path can lie on a mount that is not listed as a drive. Only the temporary folder is
 * remembered between calls.
 */
#include "foundation/systeminfo.h"
#include "foundation/filesystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <climits>
#include <memory>
#include <unistd.h>

namespace glint {

namespace {

QString ExePath()
{
    char buf[PATH_MAX + 1];
    // readlink adds no terminating zero, so the text is built from the returned length; -1 on
    // failure gives an empty path.
    const ssize_t n = ::readlink("/proc/self/exe", buf, PATH_MAX);
    return n > 0 ? QFile::decodeName(QByteArray(buf, n)) : QString();
}

QByteArray ReadProcFile(const char* path)
{
    QFile f(QString::fromLatin1(path));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Files of /proc report size 0: read in pieces, up to a bound.
    QByteArray out;
    // The bound is tested before each read, so the last piece may pass it by less than 64 KB.
    while (out.size() < 16 * 1024 * 1024) {
        const QByteArray piece = f.read(64 * 1024);
        if (piece.isEmpty())
            break;
        out += piece;
    }
    return out;
}

QString Unescape(const QByteArray& field)
{
    QByteArray out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        // The mount table writes a blank inside a name as a backslash and three octal digits:
        // "\040" is 4 * 8 = 32. The index test makes sure that all three digits are there.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const QByteArray oct = field.mid(i + 1, 3);
            bool ok = false;
            const int v = oct.size() == 3 ? oct.toInt(&ok, 8) : 0;
            // Three octal digits reach 511, which no byte can hold; such a sequence is copied as
            // it stands, backslash first.
            if (ok && v < 256) {
                out += char(v);
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    // Decoding waits until the bytes are complete, since escaped bytes may form one multi-byte
    // character.
    return QFile::decodeName(out);
}

bool Under(const QString& root, const char* tree)
{
    // A plain prefix test: the slash at the end of both texts lets "/dev/" match itself but not
    // "/devices/".
    return root.startsWith(QString::fromLatin1(tree));
}

// Every mount of the table, later ones hiding earlier ones on the same point.
std::vector<TMountEntry> ParseAll(const QByteArray& text)
{
    std::vector<TMountEntry> all;
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        // Also drops the empty piece behind the table's last line break.
        if (f.size() < 3)
            continue;
        QString root = Unescape(f[1]);
        if (!root.startsWith(u'/'))
            continue;
        root = AddBackslash(QDir::cleanPath(root));
        const QString fs = QString::fromLatin1(f[2]);
        // The hidden entry is removed and the new one goes to the end, so each root occurs once.
        std::erase_if(all, [&](const TMountEntry& e) { return e.root == root; });
        all.push_back({root, fs, DriveTypeOf(fs, root)});
    }
    return all;
}

std::vector<TMountEntry> AllMounts()
{
    return ParseAll(ReadProcFile("/proc/self/mounts"));
}

// The result points into mounts, so the caller must keep that vector alive while using it. It is
// null when no root matches.
const TMountEntry* MountOf(const std::vector<TMountEntry>& mounts, const QString& path)
{
    QString abs = QFileInfo(path.isEmpty() ? QStringLiteral(".") : path).absoluteFilePath();
    const QString existing = FindExistingFolder(abs);
    // Links are resolved so that the path counts for the mount its target lies on. The canonical
    // path is empty for something that does not exist; the cleaned absolute path then serves
    // instead.
    const QString canon = existing.isEmpty() ? QString() : QFileInfo(existing).canonicalFilePath();
    abs = AddBackslash(canon.isEmpty() ? QDir::cleanPath(abs) : canon);
    const TMountEntry* best = nullptr;
    // The longest matching root wins: "/home/a/" starts with both "/" and "/home/" and belongs to
    // the second. The trailing slash keeps "/home2/" out of "/home/".
    for (const TMountEntry& m : mounts)
        if (abs.startsWith(m.root) && (!best || m.root.size() > best->root.size()))
            best = &m;
    return best;
}

} // namespace

QString GetAppDir()
{
    return ExtractFilePath(ExePath());
}

QString GetAppExeName()
{
    return ExtractFileName(ExePath());
}

QString GetWindowsDir() { return QStringLiteral("/usr/share/"); }
QString GetSystemDir() { return QStringLiteral("/usr/share/icons/"); }

QString GetTempDir()
{
    // Fixed file names are used inside it, so it must be ours alone.
    static std::unique_ptr<QTemporaryDir> dir;
    // The folder is checked on every call, and a new one is made if it has vanished from the disk.
    // Callers should therefore ask again instead of keeping the path.
    if (!dir || !dir->isValid() || !QFileInfo(dir->path()).isDir())
        dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/glintmark-XXXXXX"));
    return dir->isValid() ? AddBackslash(dir->path()) : AddBackslash(QDir::tempPath());
}

QString GetEnvVar(const QString& name)
{
    return qEnvironmentVariable(name.toLocal8Bit().constData());
}

bool IsWindowsXP() { return false; }
bool IsWindowsNT() { return true; }

unsigned DriveTypeOf(const QString& fsType, const QString& mountPoint)
{
    static const QStringList remote = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "sshfs", "fuse.sshfs",
                                       "9p", "afs", "ceph", "glusterfs", "fuse.glusterfs", "davfs",
                                       "fuse.davfs2", "ncpfs", "fuse.rclone", "virtiofs", "coda"};
    static const QStringList optical = {"iso9660", "udf"};
    static const QStringList ram = {"tmpfs", "ramfs"};
    static const QStringList disk = {"ext2", "ext3", "ext4", "xfs", "btrfs", "f2fs", "jfs", "reiserfs",
                                     "zfs", "overlay", "vfat", "msdos", "exfat", "ntfs", "ntfs3",
                                     "fuseblk", "hfsplus", "nilfs2", "bcachefs", "ufs"};
    const QString root = AddBackslash(mountPoint);
    // "/run/media/" lies below "/run/", so this exception has to be known before that tree is
    // ruled out.
    const bool media = Under(root, "/media/") || Under(root, "/run/media/");
    // Optical and network file systems are recognised before the place is looked at, so an nfs
    // mount below "/run/" is still DRIVE_REMOTE.
    if (optical.contains(fsType))
        return DRIVE_CDROM;
    if (remote.contains(fsType))
        return DRIVE_REMOTE;
    if (Under(root, "/proc/") || Under(root, "/sys/") || Under(root, "/dev/") ||
        (Under(root, "/run/") && !media))
        return DRIVE_UNKNOWN;
    if (disk.contains(fsType))
        return media ? DRIVE_REMOVABLE : DRIVE_FIXED;
    // Reached only outside the kernel trees: tmpfs on "/tmp" is a RAM disk, while on "/dev/shm" it
    // has already been returned as unknown.
    if (ram.contains(fsType))
        return DRIVE_RAMDISK;
    return DRIVE_UNKNOWN;
}

std::vector<TMountEntry> ParseMountTable(const QByteArray& text)
{
    std::vector<TMountEntry> drives = ParseAll(text);
    // The place is tested again because DriveTypeOf types optical and network mounts without
    // regard to it.
    std::erase_if(drives, [](const TMountEntry& e) {
        return e.type == DRIVE_UNKNOWN || Under(e.root, "/proc/") || Under(e.root, "/sys/") ||
               Under(e.root, "/dev/") || (Under(e.root, "/run/") && !Under(e.root, "/run/media/"));
    });
    // The order sets the drive numbers, so it must not depend on the order of mounting.
    std::sort(drives.begin(), drives.end(), [](auto& a, auto& b) { return a.root < b.root; });
    return drives;
}

std::vector<TMountEntry> MountedDrives()
{
    return ParseMountTable(ReadProcFile("/proc/self/mounts"));
}

QString DriveRootName(int n)
{
    const auto drives = MountedDrives();
    return n >= 0 && size_t(n) < drives.size() ? drives[size_t(n)].root : QString();
}

bool IsDrivePresent(int n)
{
    return n >= 0 && size_t(n) < MountedDrives().size();
}

QString GetPathDrive(const QString& path)
{
    const auto mounts = AllMounts();
    const TMountEntry* m = MountOf(mounts, path);
    return m ? m->root : QStringLiteral("/");
}

unsigned GetPathDriveType(const QString& path)
{
    const auto mounts = AllMounts();
    const TMountEntry* m = MountOf(mounts, path);
    return m ? m->type : DRIVE_NO_ROOT_DIR;
}

void ListDrivesOfType(QStringList& list, const std::vector<unsigned>& types, bool include,
                      const std::vector<TMountEntry>& drives)
{
    list.clear();
    for (const TMountEntry& d : drives) {
        const bool listed = std::find(types.begin(), types.end(), d.type) != types.end();
        // One comparison serves both modes: include keeps the types found, exclude the ones not
        // found. Excluding an empty set lists every drive.
        if (listed == include)
            list.append(d.root);
    }
}

void ListDrivesOfType(QStringList& list, const std::vector<unsigned>& types, bool include)
{
    ListDrivesOfType(list, types, include, MountedDrives());
}

} // namespace glint
