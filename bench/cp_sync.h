#pragma once
// The least a save of a file's bytes can cost: cp of the file (its bytes written, not cloned) and
// an fsync of the copy, as the save rows time their peer.
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <unistd.h>

namespace glint::bench {

inline bool CopyAndSync(const QString& source, const QString& target)
{
    if (QProcess::execute(QStringLiteral("cp"), {QStringLiteral("--reflink=never"), source, target}) != 0)
        return false;
    const int fd = ::open(QFile::encodeName(target).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
}

} // namespace glint::bench
