#pragma once
// Runs an outside tool used as a test oracle. A missing tool or a failed run is a test failure
// naming the Debian package, never a silent skip.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace glint::test {

// How long an outside tool, or a child run of the program or of a test, may take before it counts
// as hung. Tests wait for the end itself; these only keep a hang from holding the run, minutes past
// the slowest run of a loaded machine, and under ctest's own ceiling for a test (tests/CMakeLists.txt)
// so that a hang fails the test by name.
inline constexpr int kToolHangMs = 5 * 60 * 1000;
inline constexpr int kChildRunHangMs = 10 * 60 * 1000;

// Runs program with args (no shell); returns true on exit code 0. stdout goes to *out when
// given. On failure the current test fails with the tool's error output.
bool RunOracle(const QString& program, const QStringList& args, const char* package,
               QByteArray* out = nullptr, const QByteArray& input = {});

// The picture of a file as Pillow reads it: its RGBA bytes, row by row.
QByteArray PillowRgba(const QString& path);

QByteArray ReadWholeFile(const QString& path);
void WriteWholeFile(const QString& path, const QByteArray& bytes);

} // namespace glint::test
