// Where the D-Bus library could find a session bus, and where its search could only fail.
#include "platform/sessionbus.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace glint {
namespace {

// A listening unix socket at path, as a bus daemon leaves in the runtime folder.
bool MakeSocket(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    // The >= keeps one byte free for the closing zero, which the zeroed address already supplies.
    // A longer path is refused rather than cut.
    if (fd < 0 || size_t(name.size()) >= sizeof address.sun_path)
        return false;
    std::copy(name.begin(), name.end(), address.sun_path);
    // bind is what creates the socket file, and the file stays in the folder after the descriptor
    // is closed. The runtime-folder case needs no more than that.
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

// The script only exits with 1, so it starts no bus even if something runs it. Permissions are set
// outright after closing, which keeps the result independent of the umask.
bool MakeFile(const QString& path, bool executable)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write("#!/bin/sh\nexit 1\n") < 0)
        return false;
    f.close();
    return f.setPermissions(executable ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                       : QFile::ReadOwner | QFile::WriteOwner);
}

TEST(SessionBus, FoundOnlyWhereTheLibraryWouldLook)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    // One folder per circumstance, so that a case can point at exactly one thing to find; bin and
    // empty stay without files.
    for (const char* sub : {"bin", "runtime-socket", "runtime-file", "path-exe", "path-plain", "empty"})
        ASSERT_TRUE(QDir().mkpath(root + u'/' + QLatin1String(sub)));
    ASSERT_TRUE(MakeSocket(root + QStringLiteral("/runtime-socket/bus")));
    // Made executable so that nothing but its type, a plain file instead of a socket, can rule it
    // out.
    ASSERT_TRUE(MakeFile(root + QStringLiteral("/runtime-file/bus"), true));
    ASSERT_TRUE(MakeFile(root + QStringLiteral("/path-exe/dbus-launch"), true));
    ASSERT_TRUE(MakeFile(root + QStringLiteral("/path-plain/dbus-launch"), false));
    const QString binWithLauncher = root + QStringLiteral("/path-exe"), bin = root + QStringLiteral("/bin");
    const QString empty = root + QStringLiteral("/empty");

    // binDir stands for the library's own program folder, which is searched for dbus-launch
    // besides PATH.
    struct TCase {
        const char* name;
        QStringList env; // NAME=VALUE
        QString binDir;
        bool expected;
    };
    // An address counts by being set, even when empty or leading nowhere. In "dbus-launch on PATH"
    // the empty folder comes first, so the search has to go on to the second entry.
    const TCase cases[] = {
        {"nothing to find", {"XDG_RUNTIME_DIR=" + empty, "PATH=" + empty}, bin, false},
        {"no runtime folder, no PATH", {}, bin, false},
        {"address given", {"DBUS_SESSION_BUS_ADDRESS=unix:path=/nowhere", "PATH=" + empty}, bin, true},
        {"address set empty", {"DBUS_SESSION_BUS_ADDRESS=", "PATH=" + empty}, bin, true},
        {"bus socket in the runtime folder", {"XDG_RUNTIME_DIR=" + root + "/runtime-socket", "PATH=" + empty}, bin, true},
        {"a plain file named bus", {"XDG_RUNTIME_DIR=" + root + "/runtime-file", "PATH=" + empty}, bin, false},
        {"dbus-launch in the library's folder", {"PATH=" + empty}, binWithLauncher, true},
        {"dbus-launch on PATH", {"PATH=" + empty + ":" + root + "/path-exe"}, bin, true},
        {"dbus-launch on PATH not executable", {"PATH=" + root + "/path-plain"}, bin, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts with no variables, so the bus of the machine running the test cannot affect a
        // case.
        QProcessEnvironment env;
        // Splits at the first = only: DBUS_SESSION_BUS_ADDRESS=unix:path=/nowhere gives the value
        // unix:path=/nowhere, its own = kept.
        for (const QString& entry : c.env)
            env.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
        EXPECT_EQ(SessionBusMayExist(env, c.binDir), c.expected);
    }
}

// The guard sets the address only where no bus can be found, and takes it away again.
TEST(SessionBus, GuardTellsTheLibraryOnlyWhereNoBusCanBeFound)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The environment belongs to the whole process, so the old values are kept for the end of the
    // test.
    const QByteArray oldPath = qgetenv("PATH"), oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    // Asked separately because qgetenv returns an empty array both for an unset variable and for
    // one set empty.
    const bool hadAddress = qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS");
    const QByteArray oldAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    // PATH and the runtime folder both lead to the same empty folder, which leaves neither a
    // launcher nor a socket to find.
    qputenv("PATH", QFile::encodeName(dir.path()));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
    // This machine's own dbus-launch would make the bus possibly there.
    const bool libraryLauncher = QFile::exists(QStringLiteral("/usr/bin/dbus-launch"));
    {
        TNoSessionBusSearch guard;
        EXPECT_EQ(guard.Active(), !libraryLauncher);
        if (!libraryLauncher)
            EXPECT_EQ(qgetenv("DBUS_SESSION_BUS_ADDRESS"), QByteArray("disabled:"));
    }
    // Holds in both cases: an active guard has removed its address on leaving the block, an
    // inactive one never set any.
    EXPECT_FALSE(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"));
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nowhere");
    {
        // With an address already given the guard stays out of the way, and its end must not
        // remove that address either, which the check after the block confirms.
        TNoSessionBusSearch guard;
        EXPECT_FALSE(guard.Active());
        EXPECT_EQ(qgetenv("DBUS_SESSION_BUS_ADDRESS"), QByteArray("unix:path=/nowhere"));
    }
    EXPECT_EQ(qgetenv("DBUS_SESSION_BUS_ADDRESS"), QByteArray("unix:path=/nowhere"));
    // An address that was unset has to be unset again, not put back as empty: set but empty
    // already counts as a bus that may exist, as the case table above shows.
    if (hadAddress)
        qputenv("DBUS_SESSION_BUS_ADDRESS", oldAddress);
    else
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("PATH", oldPath);
    qputenv("XDG_RUNTIME_DIR", oldRuntime);
}

} // namespace
} // namespace glint
