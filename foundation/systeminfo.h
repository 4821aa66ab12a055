#pragma once
// The program, the system and the user: program folder, command line, environment, temporary
// folder and drives. Drives are mount points, typed by their file system.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace glint {

QString GetAppDir();         // the executable's folder, with trailing '/'
QString GetAppExeName();     // the executable's file name
// No Windows folders here: the system-wide data folder and its icon folder stand in for them.
QString GetWindowsDir();     // "/usr/share/"
QString GetSystemDir();      // "/usr/share/icons/"
// A folder private to this process (mode 0700, random name) inside the system's temporary folder,
// made on the first call and removed when the program ends; with trailing '/'.
QString GetTempDir();
QString GetEnvVar(const QString& name);
bool IsWindowsXP(); // false
bool IsWindowsNT(); // true: the modern branch wherever the two differ

// Drive types, with the system's numbering.
enum : unsigned {
    DRIVE_UNKNOWN = 0,
    DRIVE_NO_ROOT_DIR = 1,
    DRIVE_REMOVABLE = 2,
    DRIVE_FIXED = 3,
    DRIVE_REMOTE = 4,
    DRIVE_CDROM = 5,
    DRIVE_RAMDISK = 6,
};

struct TMountEntry {
    QString root;   // mount point with trailing '/'
    QString fsType;
    unsigned type;  // DRIVE_*
};

// The type of a mount by its file system and place; DRIVE_UNKNOWN for kernel and pseudo file
// systems, which are not drives.
unsigned DriveTypeOf(const QString& fsType, const QString& mountPoint);
// Parses a mount table in the /proc/self/mounts layout into drives: pseudo file systems and
// mounts below /proc, /sys, /dev and /run (removable media under /run/media aside) are left
// out, a later mount on the same point hides the earlier, sorted by mount point.
std::vector<TMountEntry> ParseMountTable(const QByteArray& text);
std::vector<TMountEntry> MountedDrives(); // of this system

QString DriveRootName(int n);   // mount point n with trailing '/', empty when there is none
bool IsDrivePresent(int n);
QString GetPathDrive(const QString& path); // the mount point holding the path, with trailing '/'
unsigned GetPathDriveType(const QString& path);
// Clears the list and adds the roots of the drives whose type is (include) or is not (exclude)
// among the types, in drive order.
void ListDrivesOfType(QStringList& list, const std::vector<unsigned>& types, bool include);
void ListDrivesOfType(QStringList& list, const std::vector<unsigned>& types, bool include,
                      const std::vector<TMountEntry>& drives);

} // namespace glint
