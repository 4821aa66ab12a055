/*
 * Builds the per-user settings path from the environment afresh on each call, each function
 * extending the one before; only the last touches the disk.
 */
#include "platform/userfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace glint {

QString UserConfigHome()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The XDG rules ignore a relative value.
    if (base.isEmpty() || !base.startsWith(u'/'))
        base = QDir::homePath() + QStringLiteral("/.config");
    // "/tmp/c" becomes "/tmp/c/", so UserConfigFolder can append its part directly.
    if (!base.endsWith(u'/'))
        base += u'/';
    return base;
}

QString UserConfigFolder()
{
    return UserConfigHome() + QStringLiteral("Brightvale/Glintmark/");
}

QString EnsureUserConfigFolder()
{
    const QString folder = UserConfigFolder();
    if (QFileInfo(folder).isDir())
        return folder;
    if (!QDir().mkpath(folder))
        return {};
    // Reached only for a folder just made: one already there keeps its permissions.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder;
}

} // namespace glint
