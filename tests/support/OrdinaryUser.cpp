#include "support/OrdinaryUser.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <gtest/gtest.h>

#include <unistd.h>

namespace glint::test {

bool RunAsOrdinaryUser()
{
    if (::geteuid() != 0)
        return true;
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString self = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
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
    if (!child.waitForStarted(60000)) {
        ADD_FAILURE() << "setpriv (Debian package util-linux) could not be started";
        return false;
    }
    // A ceiling for a broken run only.
    EXPECT_TRUE(child.waitForFinished(600000));
    const QByteArray out = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << out.constData();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.constData();
    return false;
}

} // namespace glint::test
