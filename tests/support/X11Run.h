#pragma once
// Helpers of the tests that meet other programs on a real X server.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace glint::test {

// True when the program is on the PATH; otherwise the test fails naming the Debian package.
bool HaveProgram(const char* program, const char* package);
// Runs the program while our event loop keeps answering the X server's selection requests;
// its standard output. ok tells whether it ran and ended with 0 (a failure is reported).
QByteArray RunPumping(const QString& program, const QStringList& args, bool* ok);

// Runs this test program's disabled cases of the suite again on an Xvfb server of their own with Qt's xcb
// platform (a 24-bit screen, 1024 x 768 unless a size "WIDTHxHEIGHT" is given, with the variables of env
// added to the environment, under openbox when asked) and expects count of them to pass.
void RunDisabledCasesUnderXvfb(const char* suite, int count, const QString& screen = {},
                               const QStringList& env = {}, bool openbox = false);

} // namespace glint::test
