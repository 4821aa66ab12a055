#include "support/OrdinaryUser.h"
#include "support/Oracle.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace glint::test {

namespace {

// Whether another user may run the program at path: every folder above it searchable by others,
// the file executable by them.
bool OthersMayRun(const QString& path)
{
    const QByteArray bytes = path.toLocal8Bit();
    struct stat st{};
    if (::stat(bytes.constData(), &st) != 0 || !(st.st_mode & S_IXOTH))
        return false;
    for (qsizetype slash = bytes.indexOf('/', 1); slash > 0; slash = bytes.indexOf('/', slash + 1)) {
        if (::stat(bytes.left(slash).constData(), &st) != 0 || !(st.st_mode & S_IXOTH))
            return false;
    }
    return true;
}

} // namespace

bool RunAsOrdinaryUser()
{
    if (::geteuid() != 0)
        return true;
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString self = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    if (!OthersMayRun(self)) {
        // Root may write any file, and the ordinary user cannot reach this build: the check cannot
        // be made here, which the run says rather than failing on the folder's rights.
        [] { GTEST_SKIP() << "run as root from a folder other users cannot enter: build elsewhere to check this"; }();
        return false;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child makes its own home folders where nobody may write: this process's are root's alone.
    env.insert(QStringLiteral("TMPDIR"), QStringLiteral("/tmp"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral("setpriv"),
                {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
                 QStringLiteral("--"), self,
                 QStringLiteral("--gtest_filter=%1.%2")
                     .arg(QString::fromUtf8(info->test_suite_name()), QString::fromUtf8(info->name()))});
    if (!child.waitForStarted(kToolHangMs)) {
        ADD_FAILURE() << "setpriv (Debian package util-linux) could not be started";
        return false;
    }
    // A ceiling for a broken run only.
    EXPECT_TRUE(child.waitForFinished(kChildRunHangMs));
    const QByteArray out = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << out.constData();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.constData();
    return false;
}

} // namespace glint::test
