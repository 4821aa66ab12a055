/*
 * Runs outside programs on behalf of a test and turns their failures into failures of that test.
 * One path keeps this process's Qt event loop turning while a tool runs, so that the tool can talk
 * to it meanwhile. The other starts this same test binary again on an X server of its own and
 * judges that run by its exit code and printed summary.
 */
#include "support/X11Run.h"
#include "support/Oracle.h"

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
    // Waits in slices of 10 ms with the event loop turned between them; one long wait would leave
    // the tool's requests to this process unanswered.
    while (!process.waitForFinished(10)) {
        QCoreApplication::processEvents();
        // waitForFinished also returns false once the process has ended, which processEvents may
        // have noticed first; without the state check the loop would then spin until the ceiling.
        if (timer.elapsed() > kToolHangMs || process.state() == QProcess::NotRunning)
            break;
    }
    *ok = process.state() == QProcess::NotRunning && process.exitStatus() == QProcess::NormalExit &&
          process.exitCode() == 0;
    if (!*ok)
        ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

void RunDisabledCasesUnderXvfb(const char* suite, int count, const QString& screen, const QStringList& env,
                               bool openbox)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Splits at the first "=", so "A=b=c" sets A to "b=c"; being inserted later, an entry here can
    // override the platform set above.
    for (const QString& variable : env)
        environment.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Our own runner: xvfb-run -a can hand two tests started together the same display.
    QStringList args = {QStringLiteral(GLINT_SOURCE_DIR "/tests/support/xvfb_run.py")};
    if (!screen.isEmpty())
        args << QStringLiteral("--screen") << screen;
    if (openbox)
        args << QStringLiteral("--openbox");
    args << QStringLiteral("24") << QCoreApplication::applicationFilePath()
         << QStringLiteral("--gtest_also_run_disabled_tests")
         << QStringLiteral("--gtest_filter=%1.DISABLED_*").arg(QLatin1String(suite));
    child.start(QStringLiteral("/usr/bin/python3"), args);
    ASSERT_TRUE(child.waitForFinished(kChildRunHangMs));
    const QByteArray out = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << out.constData();
    // The exit code is 0 even when the filter matches no case, so the count is checked too; "test"
    // without its ending fits both "1 test" and "3 tests".
    EXPECT_TRUE(out.contains("[  PASSED  ] " + QByteArray::number(count) + " test")) << out.constData();
}

} // namespace glint::test
