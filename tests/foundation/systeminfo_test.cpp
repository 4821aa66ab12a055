/*
 * Checks how a mount table becomes a list of typed drives, how paths map to drives on the running
 * machine, and what the temp directory, environment and platform queries return. The parsing test
 * uses a fixed text table, so it can expect exact lists. The tests on the live machine mostly
 * check relations, such as a drive root being a prefix of the path that was asked for.
 */
#include "foundation/filesystem.h"
#include "foundation/systeminfo.h"

#include <QDir>
#include <QFileInfo>
#include "support/QtPrint.h"
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace glint;

namespace {

// The doubled backslash leaves \040 in the text, which is how a mount table writes a space inside
// a path. The last two lines, a lone word and an empty line, must yield no drive.
const QByteArray kMounts =
    "sysfs /sys sysfs rw,nosuid 0 0\n"
    "proc /proc proc rw 0 0\n"
    "/dev/sda2 / ext4 rw,relatime 0 0\n"
    "tmpfs /run tmpfs rw 0 0\n"
    "/dev/sdb1 /run/media/ann/USB\\040STICK vfat rw 0 0\n"
    "/dev/sda1 /boot/efi vfat rw 0 0\n"
    "server:/export /mnt/share nfs4 rw 0 0\n"
    "/dev/sr0 /media/cdrom iso9660 ro 0 0\n"
    "tmpfs /tmp tmpfs rw 0 0\n"
    "/dev/loop3 /snap/core/1 squashfs ro 0 0\n"
    "cgroup2 /sys/fs/cgroup cgroup2 rw 0 0\n"
    "/dev/sda3 /home ext4 rw 0 0\n"
    "/dev/sdc1 /home btrfs rw 0 0\n"  // mounted over the previous one
    "garbage\n"
    "\n";

TEST(Drives, MountTableGivesTypedDrivesInOrder)
{
    const auto drives = ParseMountTable(kMounts);
    QStringList roots, types;
    for (const TMountEntry& d : drives) {
        roots << d.root;
        types << QString::number(d.type);
    }
    EXPECT_EQ(roots, QStringList({"/", "/boot/efi/", "/home/", "/media/cdrom/", "/mnt/share/",
                                  "/run/media/ann/USB STICK/", "/tmp/"}));
    // The types pair up with the roots above: 5 is the iso9660 disc, 4 the nfs4 share, 2 the stick
    // under /run/media and 6 the tmpfs on /tmp.
    EXPECT_EQ(types, QStringList({"3", "3", "3", "5", "4", "2", "6"}));
    EXPECT_EQ(drives[2].fsType, "btrfs");

    QStringList list{"stale"};
    // The stale entry must go, because each call replaces the list. The flag true keeps the named
    // types, and false keeps the others.
    ListDrivesOfType(list, {DRIVE_FIXED}, true, drives);
    EXPECT_EQ(list, QStringList({"/", "/boot/efi/", "/home/"}));
    ListDrivesOfType(list, {DRIVE_CDROM}, true, drives);
    EXPECT_EQ(list, QStringList({"/media/cdrom/"}));
    ListDrivesOfType(list, {DRIVE_FIXED, DRIVE_RAMDISK}, false, drives);
    EXPECT_EQ(list, QStringList({"/media/cdrom/", "/mnt/share/", "/run/media/ann/USB STICK/"}));
}

TEST(Drives, ThisSystem)
{
    // The root file system is always a drive, and every path lies on one.
    ASSERT_TRUE(IsDrivePresent(0));
    EXPECT_EQ(DriveRootName(0), "/");
    EXPECT_FALSE(IsDrivePresent(-1));
    EXPECT_EQ(DriveRootName(100000), "");
    EXPECT_EQ(GetPathDrive("/"), "/");
    const QString tmpDrive = GetPathDrive(QDir::tempPath() + "/no/such/file");
    EXPECT_TRUE(tmpDrive.endsWith(u'/'));
    // The added slash matters when the temp directory is itself a mount point, since the drive
    // name ends in one.
    EXPECT_TRUE((QDir::tempPath() + "/").startsWith(tmpDrive));
    EXPECT_EQ(GetPathDrive("/proc/self/status"), "/proc/");
    EXPECT_EQ(GetPathDriveType("/proc/self/status"), unsigned(DRIVE_UNKNOWN));
    QStringList fixed;
    ListDrivesOfType(fixed, {DRIVE_FIXED}, true);
    for (const QString& r : fixed)
        EXPECT_FALSE(r.startsWith("/proc") || r.startsWith("/sys") || r.startsWith("/dev")) << r.toStdString();
}

TEST(System, TempDirIsPrivateAndStable)
{
    const QString t = GetTempDir();
    ASSERT_TRUE(t.endsWith(u'/'));
    EXPECT_EQ(GetTempDir(), t);
    struct stat st;
    ASSERT_EQ(stat(t.toUtf8().constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(t.startsWith(QDir::tempPath() + "/"));
    EXPECT_NE(RemoveBackslash(t), QDir::tempPath());
}

TEST(System, EnvironmentAndVersion)
{
    qputenv("GLINT_TEST_VAR", QByteArray(3000, 'v'));
    EXPECT_EQ(GetEnvVar("GLINT_TEST_VAR"), QString(3000, u'v')); // longer than the first buffer
    qunsetenv("GLINT_TEST_VAR");
    EXPECT_EQ(GetEnvVar("GLINT_TEST_VAR"), "");
    EXPECT_FALSE(IsWindowsXP());
    EXPECT_TRUE(IsWindowsNT());
    EXPECT_TRUE(GetWindowsDir().endsWith(u'/'));
    EXPECT_TRUE(GetSystemDir().endsWith(u'/'));
}

} // namespace
