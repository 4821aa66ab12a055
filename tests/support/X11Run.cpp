#include "support/X11Run.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace glint::test {

bool HaveProgram(const char* program, const char* package)
{
    if (!QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty())
        return true;
    ADD_FAILURE() << program << " is missing: install the Debian package " << package;
    return false;
}

QByteArray RunPumping(const QString& program, const QStringList& args, bool* ok)
{
    QProcess process;
    process.start(program, args);
    QElapsedTimer timer;
    timer.start();
    while (!process.waitForFinished(10)) {
        QCoreApplication::processEvents();
        if (timer.elapsed() > 20000 || process.state() == QProcess::NotRunning)
            break;
    }
    *ok = process.state() == QProcess::NotRunning && process.exitStatus() == QProcess::NormalExit &&
          process.exitCode() == 0;
    if (!*ok)
        ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

} // namespace glint::test
