// Each test starts in a private home: the per-user folders the program reads and writes are fresh
// and belong to no other test or process, and never the real user's; the temporary folder is the
// test program's own.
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
    // The test's folder, inside the program's.
    const QString root = QFileInfo(home).path();
    const QString programRoot = QFileInfo(root).path();
    const passwd* user = getpwuid(getuid());
    ASSERT_TRUE(user);
    EXPECT_NE(QDir(home).canonicalPath(), QDir(QString::fromLocal8Bit(user->pw_dir)).canonicalPath());
    EXPECT_EQ(QDir(home).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({".cache", ".config", ".local"}));
    for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME",
                                 "XDG_RUNTIME_DIR", "TMPDIR"}) {
        SCOPED_TRACE(variable);
        const QString path = qEnvironmentVariable(variable);
        if (QLatin1String(variable) == QLatin1String("TMPDIR"))
            ASSERT_TRUE(path.startsWith(programRoot + QLatin1Char('/')) && !path.startsWith(root + QLatin1Char('/')))
                << path.toStdString();
        else
            ASSERT_TRUE(path.startsWith(root + QLatin1Char('/'))) << path.toStdString();
        struct stat st {};
        ASSERT_EQ(stat(path.toLocal8Bit().constData(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_uid, getuid());
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
    EXPECT_TRUE(UserConfigFolder().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME") + QLatin1Char('/')));
    EXPECT_TRUE(QDir::tempPath().startsWith(programRoot + QLatin1Char('/')));
}

} // namespace
} // namespace glint
