// Each test program starts in a private home: the per-user folders the program reads and writes
// are fresh and belong to no other process, and never the real user's.
#include "platform/userfolder.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace glint {
namespace {

TEST(PrivateHome, HomeXdgAndTemporaryFoldersArePrivateAndFresh)
{
    const QString home = qEnvironmentVariable("HOME");
    ASSERT_FALSE(home.isEmpty());
    const QString root = QFileInfo(home).path();
    const passwd* user = getpwuid(getuid());
    ASSERT_TRUE(user);
    EXPECT_NE(QDir(home).canonicalPath(), QDir(QString::fromLocal8Bit(user->pw_dir)).canonicalPath());
    for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME",
                                 "XDG_RUNTIME_DIR", "TMPDIR"}) {
        SCOPED_TRACE(variable);
        const QString path = qEnvironmentVariable(variable);
        ASSERT_TRUE(path.startsWith(root + QLatin1Char('/'))) << path.toStdString();
        struct stat st {};
        ASSERT_EQ(stat(path.toLocal8Bit().constData(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_uid, getuid());
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
    EXPECT_TRUE(UserConfigFolder().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME") + QLatin1Char('/')));
    EXPECT_TRUE(QDir::tempPath().startsWith(root + QLatin1Char('/')));
}

} // namespace
} // namespace glint
