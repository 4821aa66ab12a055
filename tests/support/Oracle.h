#pragma once
// Runs an outside tool used as a test oracle. A missing tool or a failed run is a test failure
// naming the Debian package, never a silent skip.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace glint::test {

// Runs program with args (no shell); returns true on exit code 0. stdout goes to *out when
// given. On failure the current test fails with the tool's error output.
bool RunOracle(const QString& program, const QStringList& args, const char* package,
               QByteArray* out = nullptr, const QByteArray& input = {});

// The picture of a file as Pillow reads it: its RGBA bytes, row by row.
QByteArray PillowRgba(const QString& path);

QByteArray ReadWholeFile(const QString& path);
void WriteWholeFile(const QString& path, const QByteArray& bytes);

} // namespace glint::test
