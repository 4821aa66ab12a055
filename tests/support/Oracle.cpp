/*
 * Runs outside programs to their end and turns each way they can fail into a failure of the
 * current test, with a message that tells which it was. PillowRgba builds on this with a short
 * Python script, and two small helpers read and write whole files.
 */
#include "support/Oracle.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace glint::test {

bool RunOracle(const QString& program, const QStringList& args, const char* package,
               QByteArray* out, const QByteArray& input) {
    // An absolute path is taken as it stands; a bare name is looked up in PATH.
    const QString exe = program.startsWith('/') ? program : QStandardPaths::findExecutable(program);
    if (exe.isEmpty()) {
        ADD_FAILURE() << program.toStdString() << " is missing: install the Debian package "
                      << package;
        return false;
    }
    QProcess p;
    p.start(exe, args);
    if (!p.waitForStarted(kToolHangMs)) {
        ADD_FAILURE() << program.toStdString() << " did not start (package " << package << ")";
        return false;
    }
    if (!input.isEmpty())
        p.write(input);
    // A tool that reads its standard input to the end would otherwise wait forever, even when
    // there is no input to give.
    p.closeWriteChannel();
    if (!p.waitForFinished(kToolHangMs)) {
        p.kill();
        // Waits for the killed process to be gone before p is destroyed.
        p.waitForFinished();
        ADD_FAILURE() << program.toStdString() << " " << args.join(' ').toStdString() << " hung: no end in "
                      << kToolHangMs / 1000 << " s";
        return false;
    }
    const QByteArray stdoutBytes = p.readAllStandardOutput();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " " << args.join(' ').toStdString()
                      << " failed: " << p.readAllStandardError().toStdString();
        return false;
    }
    // Set on success only; after a failure the caller's bytes stay as they were.
    if (out)
        *out = stdoutBytes;
    return true;
}

QByteArray PillowRgba(const QString& path)
{
    QByteArray out;
    // The script prints hex because its standard output is a text stream: a picture of 2 by 1
    // pixels is 8 bytes and comes as 16 digits.
    EXPECT_TRUE(RunOracle(QStringLiteral("/usr/bin/python3"),
                          {QStringLiteral("-c"),
                           QStringLiteral("import sys\nfrom PIL import Image\n"
                                          "sys.stdout.write(Image.open(sys.argv[1]).convert('RGBA').tobytes().hex())"),
                           path},
                          "python3-pil", &out));
    return QByteArray::fromHex(out.trimmed());
}

// A file that can't be opened gives the same empty result as an empty file, and the test doesn't
// fail here.
QByteArray ReadWholeFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void WriteWholeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
}

} // namespace glint::test
