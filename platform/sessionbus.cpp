/*
 * Decides from the environment and the file system whether a D-Bus session bus could be reached,
 * and while a guard object lives sets an address that makes the library give up at once. The
 * checks run cheapest first, and the first hit ends them. The guard's constructor acts only when
 * all of them fail, and its destructor undoes only what the constructor did.
 */
#include "platform/sessionbus.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace glint {

namespace {

const char kAddressVariable[] = "DBUS_SESSION_BUS_ADDRESS";

bool IsSocket(const QString& path)
{
    struct stat st {};
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISSOCK(st.st_mode);
}

bool IsExecutableFile(const QString& path)
{
    struct stat st {};
    const QByteArray name = QFile::encodeName(path);
    return ::stat(name.constData(), &st) == 0 && S_ISREG(st.st_mode) && ::access(name.constData(), X_OK) == 0;
}

} // namespace

bool SessionBusMayExist(const QProcessEnvironment& env, const QString& dbusBinDir)
{
    if (env.contains(QLatin1String(kAddressVariable)))
        return true;
    const QString runtime = env.value(QStringLiteral("XDG_RUNTIME_DIR"));
    if (!runtime.isEmpty() && IsSocket(runtime + QStringLiteral("/bus")))
        return true;
    const QString launcher = QStringLiteral("dbus-launch");
    if (IsExecutableFile(dbusBinDir + QLatin1Char('/') + launcher))
        return true;
    // An empty entry of PATH is the current folder, as execvp takes it.
    for (const QString& folder : env.value(QStringLiteral("PATH")).split(QLatin1Char(':')))
        if (IsExecutableFile((folder.isEmpty() ? QStringLiteral(".") : folder) + QLatin1Char('/') + launcher))
            return true;
    return false;
}

TNoSessionBusSearch::TNoSessionBusSearch()
{
    if (SessionBusMayExist(QProcessEnvironment::systemEnvironment()))
        return;
    // The variable is known to be unset here, so removing it later restores the environment
    // exactly; active_ stays false if setting it failed.
    active_ = qputenv(kAddressVariable, QByteArrayLiteral("disabled:"));
}

TNoSessionBusSearch::~TNoSessionBusSearch()
{
    if (active_)
        qunsetenv(kAddressVariable);
}

} // namespace glint
