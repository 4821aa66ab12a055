// The way every test program runs its tests (support/TestMain.cpp): one process runs many tests,
// each in fresh HOME and XDG folders, and a shard names each test that fails, ends its process,
// hangs or leaves a leak, running the tests after it all the same. The cases the runs below give
// the program are disabled, so that only these runs start them.
#include "support/Oracle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

namespace glint {
namespace {

// ---- The cases the runs give the program.

TEST(Harness, DISABLED_Passes) {}

TEST(Harness, DISABLED_Fails) { ADD_FAILURE() << "failed on purpose"; }

TEST(Harness, DISABLED_Aborts) { std::abort(); }

TEST(Harness, DISABLED_Exits) { std::exit(3); }

TEST(Harness, DISABLED_Hangs)
{
    for (;;)
        pause();
}

TEST(Harness, DISABLED_PassesToo) {}

int* volatile lost;

[[gnu::noinline]] void Lose()
{
    lost = new int[64];
    lost = nullptr;
}

TEST(Harness, DISABLED_Leaks) { Lose(); }

// Leaves a file in each per-user folder and tells the next case where they were.
TEST(Harness, DISABLED_LeavesFiles)
{
    QStringList places;
    for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME",
                                 "XDG_RUNTIME_DIR"}) {
        const QString place = qEnvironmentVariable(variable);
        ASSERT_TRUE(QDir().mkpath(place));
        test::WriteWholeFile(place + QStringLiteral("/left.txt"), "left");
        places << place;
    }
    test::WriteWholeFile(QDir::tempPath() + QStringLiteral("/places.txt"), places.join(u'\n').toUtf8());
}

// Sees none of it: other folders, and those of the case before gone.
TEST(Harness, DISABLED_FindsFreshFolders)
{
    const QStringList before =
        QString::fromUtf8(test::ReadWholeFile(QDir::tempPath() + QStringLiteral("/places.txt"))).split(u'\n');
    ASSERT_EQ(before.size(), 6);
    int i = 0;
    for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME",
                                 "XDG_RUNTIME_DIR"}) {
        SCOPED_TRACE(variable);
        const QString place = qEnvironmentVariable(variable);
        EXPECT_NE(place, before[i]);
        EXPECT_FALSE(QFileInfo::exists(before[i]));
        EXPECT_FALSE(QFileInfo::exists(place + QStringLiteral("/left.txt")));
        ++i;
    }
}

// ---- The runs.

struct Ran {
    int exitCode = -1;
    QString out;
};

Ran RunThisProgram(const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")), QStringList{"--gtest_also_run_disabled_tests"} + args);
    Ran ran;
    // A ceiling for a broken run only.
    EXPECT_TRUE(child.waitForFinished(test::kChildRunHangMs));
    ran.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    ran.out = QString::fromUtf8(child.readAll());
    return ran;
}

// The summary lines of a shard: "[  FAILED  ] name..." and the count passed.
QStringList Lines(const QString& out, const QString& start)
{
    QStringList found;
    for (const QString& line : out.split(u'\n'))
        if (line.startsWith(start))
            found << line.mid(start.size());
    return found;
}

TEST(Harness, AShardNamesEachTestThatFailsEndsItsProcessOrHangsAndRunsTheRest)
{
    const Ran ran = RunThisProgram({"--glint_shard=0/1", "--glint_hang_seconds=5",
                                    "--gtest_filter=Harness.DISABLED_Passes:Harness.DISABLED_Fails:"
                                    "Harness.DISABLED_Aborts:Harness.DISABLED_Exits:Harness.DISABLED_Hangs:"
                                    "Harness.DISABLED_PassesToo"});
    EXPECT_EQ(ran.exitCode, 1) << ran.out.toStdString();
    // The tests after each end ran still: the shard's summary, last, counts them.
    const QStringList passed = Lines(ran.out, "[  PASSED  ] ");
    ASSERT_FALSE(passed.isEmpty()) << ran.out.toStdString();
    EXPECT_EQ(passed.last(), "2 tests.") << ran.out.toStdString();
    EXPECT_EQ(Lines(ran.out, "[==========] 6 tests of shard 0/1 ran in ").size(), 1) << ran.out.toStdString();
    QStringList failed = Lines(ran.out, "[  FAILED  ] ");
    // gtest's own lines of the children name them too; the shard's summary comes last.
    failed = failed.mid(failed.size() - 4);
    EXPECT_EQ(failed, QStringList({"Harness.DISABLED_Fails",
                                   "Harness.DISABLED_Aborts: ended its process (killed by signal 6 (Aborted))",
                                   "Harness.DISABLED_Exits: ended its process (exit code 3)",
                                   "Harness.DISABLED_Hangs: still running after 5 s, ended"}))
        << ran.out.toStdString();
}

#if defined(__SANITIZE_ADDRESS__) || (defined(__has_feature) && __has_feature(address_sanitizer))
TEST(Harness, AShardNamesTheTestThatLeavesALeak)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=1"));
    const Ran ran = RunThisProgram({"--glint_shard=0/1", "--gtest_filter=Harness.DISABLED_Passes:Harness.DISABLED_Leaks:"
                                                         "Harness.DISABLED_PassesToo"},
                                   env);
    EXPECT_EQ(ran.exitCode, 1) << ran.out.toStdString();
    EXPECT_TRUE(ran.out.contains("LeakSanitizer")) << ran.out.toStdString();
    const QStringList failed = Lines(ran.out, "[  FAILED  ] ");
    ASSERT_EQ(failed.size(), 1) << ran.out.toStdString();
    EXPECT_TRUE(failed[0].startsWith("Harness.DISABLED_Leaks: its process ended with exit code")) << ran.out.toStdString();
}
#endif

TEST(Harness, EachTestHasFreshHomeAndXdgFolders)
{
    for (const char* shard : {"", "--glint_shard=0/1"}) {
        SCOPED_TRACE(shard);
        QStringList args{"--gtest_filter=Harness.DISABLED_LeavesFiles:Harness.DISABLED_FindsFreshFolders"};
        if (*shard)
            args << shard;
        const Ran ran = RunThisProgram(args);
        EXPECT_EQ(ran.exitCode, 0) << ran.out.toStdString();
        EXPECT_TRUE(ran.out.contains("[  PASSED  ] 2 tests.")) << ran.out.toStdString();
    }
}

} // namespace
} // namespace glint
