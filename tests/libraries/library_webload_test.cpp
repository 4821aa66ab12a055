// The downloader and its status file: the record layout, target names and limits, the real
// glint-loader against a server on 127.0.0.1, and a scripted stand-in for the failures the
// program has to survive (a loader that dies, stalls or announces too much).
#include "libraries/model/library_webload.h"

#include "platform/exception.h"
#include "support/GuiApp.h"
#include "support/LoopbackHttpServer.h"
#include "support/Oracle.h"
#include "webprogress.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

namespace glint {
namespace {

using test::THttpReply;

// Takes the size explicitly because the records contain zero bytes, at which a plain C string
// would end.
QByteArray Bytes(const char* data, int size) { return QByteArray(data, size); }

// The record is State, Error and Sequence with one byte each, then Total and Received as signed
// 32-bit numbers, low byte first. In the second row 600 * 1024 = 614400 = 0x96000 is stored as 00
// 60 09 00.
TEST(LoaderStatus, RecordLayoutIsElevenLittleEndianBytes)
{
    struct Row {
        TLoaderStatus record;
        QByteArray bytes;
    } rows[] = {
        {{'D', 0, 5, 0x01020304, -1}, Bytes("D\0\5\4\3\2\1\xff\xff\xff\xff", 11)},
        {{'B', 'H', 255, 0, 600 * 1024}, Bytes("BH\xff\0\0\0\0\0\x60\x09\0", 11)},
        {{0, 1, 0, INT32_MIN, 0}, Bytes("\0\1\0\0\0\0\x80\0\0\0\0", 11)},
    };
    QTemporaryDir dir;
    for (const Row& row : rows) {
        EXPECT_EQ(EncodeLoaderStatus(row.record), row.bytes);
        const QString file = dir.filePath("status.tmp");
        ASSERT_TRUE(WriteLoaderStatus(row.record, file));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), row.bytes);
        f.close();
        TLoaderStatus back;
        ASSERT_TRUE(ReadLoaderStatus(back, file));
        // Encoding the record read back compares all its fields at once.
        EXPECT_EQ(EncodeLoaderStatus(back), row.bytes);
    }
}

TEST(LoaderStatus, ShortOrMissingFileReadsNothing)
{
    QTemporaryDir dir;
    TLoaderStatus s;
    EXPECT_FALSE(ReadLoaderStatus(s, dir.filePath("none")));
    QFile f(dir.filePath("short"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Ten bytes, one fewer than a record, so the read must fail and not hand out a partly filled
    // status.
    f.write(Bytes("F\0\0\0\0\0\0\0\0\0", 10));
    f.close();
    EXPECT_FALSE(ReadLoaderStatus(s, dir.filePath("short")));
    // A longer file gives its first record.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Bytes("F\0\7\1\0\0\0\1\0\0\0extra", 16));
    f.close();
    ASSERT_TRUE(ReadLoaderStatus(s, dir.filePath("short")));
    EXPECT_EQ(s.State, 'F');
    EXPECT_EQ(s.Sequence, 7);
    EXPECT_EQ(s.Total, 1);
}

// How a status turns into dialog texts. A known total gives "12 from 700"; a total of 0 leaves the
// bare count, or no value at all in state 'R'. A non-zero error replaces the path text whatever
// the state is, with the error byte appended as a character, so code 1 shows as an unprintable
// one.
TEST(LoaderStatus, StateTexts)
{
    struct Row {
        TLoaderStatus s;
        QString path, file, value;  // null: not changed
    } rows[] = {
        {{'O', 0, 0, 0, 0}, "Opening:", {}, {}},
        {{'R', 0, 0, 0, 0}, {}, "Received (bytes):", {}},
        {{'R', 0, 0, 700, 0}, {}, "Received (bytes):", "0 from 700"},
        {{'D', 0, 0, 0, 12}, "Downloading:", "Received (bytes):", "12"},
        {{'D', 0, 0, 700, 12}, "Downloading:", "Received (bytes):", "12 from 700"},
        {{'F', 0, 0, 700, 700}, "Downloading:", {}, "700 from 700"},
        {{'B', 0, 0, 0, 0}, "Terminated", {}, {}},
        {{'B', 'H', 0, 0, 0}, "Error #H", {}, {}},
        {{'D', 1, 0, 0, 3}, QString("Error #") + QChar(1), "Received (bytes):", "3"},
    };
    for (const Row& row : rows) {
        const TLoaderStateTexts t = LoaderStateTexts(row.s);
        EXPECT_EQ(t.Path, row.path) << char(row.s.State);
        // Null and empty strings compare equal in Qt, so the null check is separate: null keeps
        // the text on screen, while an empty string would clear it.
        EXPECT_EQ(t.Path.isNull(), row.path.isNull()) << char(row.s.State);
        EXPECT_EQ(t.File, row.file) << char(row.s.State);
        EXPECT_EQ(t.FileValue.isNull(), row.value.isNull()) << char(row.s.State);
        EXPECT_EQ(t.FileValue, row.value) << char(row.s.State);
    }
}

// The name is what follows the last slash, backslash or colon, with a query kept. Empty and dot
// names, control characters and a 254-letter name fall back to "1.htm". So does status.tmp in any
// case, since a download of that name would land on the downloader's own status file.
TEST(LoaderTarget, NamesStayInsideTheDownloaderFolder)
{
    const std::pair<QString, QString> rows[] = {
        {"http://h/icons/a.ico", "a.ico"},
        {"http://h/", "1.htm"},
        {"http://h/.", "1.htm"},
        {"http://h/..", "1.htm"},
        {"http://h/x\\..", "1.htm"},
        {"ftp://h/pub:b.zip", "b.zip"},
        {"http://h/page.php?id=3", "page.php?id=3"},
        {"http://h/status.tmp", "1.htm"},
        {"http://h/STATUS.TMP", "1.htm"},
        {QString("http://h/a") + QChar(1) + "b.ico", "1.htm"},
        {"http://h/" + QString(250, 'n') + ".ico", "1.htm"},
    };
    for (const auto& [address, name] : rows)
        EXPECT_EQ(LoaderTargetName(address), name) << address.toStdString();
    // The limit goes by the extension regardless of case: 8 MiB for zip and rar, 512 KiB for the
    // rest. "/t/zip" has no dot and so counts as an ordinary file.
    EXPECT_EQ(LoaderSizeLimit("/t/a.ZIP"), 8 << 20);
    EXPECT_EQ(LoaderSizeLimit("/t/a.rar"), 8 << 20);
    EXPECT_EQ(LoaderSizeLimit("/t/a.ico"), 512 << 10);
    EXPECT_EQ(LoaderSizeLimit("/t/zip"), 512 << 10);
}

// Signal 0 delivers nothing and only asks whether the process exists. An ended child that nobody
// has waited for still exists, so true also means it was reaped. The check for a positive pid
// matters because kill treats 0 and negative values as process groups, and because 0 here means
// that no child was started.
bool ProcessGone(int64_t pid)
{
    return pid > 0 && ::kill(pid_t(pid), 0) == -1 && errno == ESRCH;
}

// Runs real downloads through the program's shared loader setup. That setup outlives a test, so it
// is put back to its defaults both before and after each one; the second reset also drops the
// Started callback, which points into this fixture.
class LoaderDownload : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::EnsureGuiApp();
        ASSERT_TRUE(QDir().mkpath(GetLoaderTempDir()));
        LoaderSetup() = TLoaderSetup();
        LoaderSetup().Program = GLINT_LOADER;
        // Keeps the pid of the latest child, which ProcessGone needs once the download has
        // returned.
        LoaderSetup().Started = [this](int64_t pid) { pid_ = pid; };
    }
    void TearDown() override { LoaderSetup() = TLoaderSetup(); }
    QString Target(const QString& name) const { return GetLoaderTempPath() + name; }
    // A file that cannot be opened reads as empty, so this alone does not tell a missing file from
    // an empty one.
    QByteArray Read(const QString& path) const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // No target, no status file, the child gone.
    void ExpectCleanFailure(const TLoaderResult& r, const QString& target)
    {
        EXPECT_FALSE(r.Ok);
        EXPECT_FALSE(QFileInfo::exists(target));
        EXPECT_FALSE(QFileInfo::exists(GetLoaderStatusFile()));
        EXPECT_TRUE(ProcessGone(pid_));
    }

    test::LoopbackHttpServer server_;
    test::RecordingProgress progress_;
    // Stays 0 until a child starts, and ProcessGone(0) is false, so a clean failure cannot be
    // reported for a loader that never ran.
    int64_t pid_ = 0;
};

// Without a length header the total is unknown during the transfer, yet the final record must give
// 70000 for both numbers, as it does with the header.
TEST_F(LoaderDownload, WholeBodyWithAndWithoutLength)
{
    const std::string body(70000, 'x');
    for (const bool length : {true, false}) {
        THttpReply reply;
        reply.body = body;
        reply.sendLength = length;
        server_.Route("/f.ico", reply);
        const QString target = Target("f.ico");
        // Worked out before the call, since the download moves the counter on. The cast wraps like
        // the one-byte field: after 255 comes 0.
        const uint8_t sequence = uint8_t(LoaderDownloadCounter() + 1);
        const TLoaderResult r = DownloadWithLoader(QString::fromStdString(server_.Url("/f.ico")), target, true, progress_);
        ASSERT_TRUE(r.Ok) << length;
        EXPECT_EQ(Read(target), QByteArray::fromStdString(body));
        EXPECT_EQ(r.Status.State, 'F');
        EXPECT_EQ(r.Status.Error, 0);
        EXPECT_EQ(r.Status.Sequence, sequence);
        EXPECT_EQ(r.Status.Received, 70000);
        EXPECT_EQ(r.Status.Total, 70000);
        EXPECT_EQ(progress_.Texts[TProgressText::FileValue], "70000 from 70000");
        EXPECT_FALSE(QFileInfo::exists(GetLoaderStatusFile()));
        // Removed so that the second round cannot pass on the file left by the first.
        QFile::remove(target);
    }
}

// Each kind of failure has its own error letter: 'H' for a path the server has no route for, 'U'
// for a redirect to a scheme that is not accepted, 'N' for a body that ends before its announced
// length.
TEST_F(LoaderDownload, RefusedAndFailedReplies)
{
    THttpReply toFile;
    toFile.status = 302;
    toFile.reason = "Found";
    toFile.headers = {{"Location", "file:///etc/hostname"}};
    THttpReply toGopher = toFile;
    toGopher.headers = {{"Location", "gopher://127.0.0.1/x.ico"}};
    THttpReply cut;  // announces more than it sends, then closes
    cut.body = std::string(5000, 'c');
    // Turns off the server's own length header so that the false one below, 90000 for a body of
    // 5000 bytes, is the one sent.
    cut.sendLength = false;
    cut.headers = {{"Content-Length", "90000"}};
    server_.Route("/file.ico", toFile);
    server_.Route("/gopher.ico", toGopher);
    server_.Route("/cut.ico", cut);
    const std::pair<std::string, uint8_t> rows[] = {
        {"/missing.ico", 'H'}, {"/file.ico", 'U'}, {"/gopher.ico", 'U'}, {"/cut.ico", 'N'}};
    for (const auto& [path, error] : rows) {
        const QString target = Target("t.ico");
        const TLoaderResult r = DownloadWithLoader(QString::fromStdString(server_.Url(path)), target, true, progress_);
        ExpectCleanFailure(r, target);
        EXPECT_EQ(r.Status.State, 'B') << path;
        EXPECT_EQ(r.Status.Error, error) << path;
        EXPECT_EQ(progress_.Texts[TProgressText::Path], QString("Error #") + QChar(error)) << path;
        EXPECT_FALSE(r.TooLarge);
    }
    // Addresses of other schemes are not fetched at all.
    const QString target = Target("passwd");
    const TLoaderResult r = DownloadWithLoader("file:///etc/passwd", target, true, progress_);
    ExpectCleanFailure(r, target);
    EXPECT_EQ(r.Status.Error, 'U');
}

// The body is 614400 bytes, over the 524288 allowed for an icon and under the 8388608 for a zip.
// With no length announced, the limit can only act on the bytes as they arrive.
TEST_F(LoaderDownload, LimitCountsReceivedBytesWithoutTotal)
{
    THttpReply big;
    big.body = std::string(600 * 1024, 'b');
    big.sendLength = false;
    server_.Route("/big.ico", big);
    server_.Route("/big.zip", big);
    const QString ico = Target("big.ico");
    const TLoaderResult r = DownloadWithLoader(QString::fromStdString(server_.Url("/big.ico")), ico, true, progress_);
    ExpectCleanFailure(r, ico);
    EXPECT_TRUE(r.TooLarge);
    // An icon is no archive.
    EXPECT_EQ(progress_.Texts[TProgressText::FileValue], "The file is too large");
    EXPECT_EQ(LoaderFailureText(r), "The file is too large");
    // The same bytes as a zip are taken.
    const QString zip = Target("big.zip");
    ASSERT_TRUE(DownloadWithLoader(QString::fromStdString(server_.Url("/big.zip")), zip, true, progress_).Ok);
    EXPECT_EQ(QFileInfo(zip).size(), 600 * 1024);
}

TEST_F(LoaderDownload, SlowReplySkippedLeavesNothing)
{
    THttpReply slow;
    slow.body = "late";
    slow.delayMs = 600000;  // held until the server stops
    server_.Route("/slow.ico", slow);
    // Presses Skip on the third pass of the wait, long before the server would answer.
    progress_.OnMessages = [](test::RecordingProgress& p) {
        if (p.Messages == 3)
            p.Skip = true;
    };
    const QString target = Target("slow.ico");
    const TLoaderResult r = DownloadWithLoader(QString::fromStdString(server_.Url("/slow.ico")), target, true, progress_);
    ExpectCleanFailure(r, target);
    EXPECT_FALSE(progress_.Skip);  // consumed
    // Error 1 marks an end asked for by the user, as opposed to the letters the loader reports.
    EXPECT_EQ(r.Status.Error, 1);
}

TEST_F(LoaderDownload, LoaderRunsWithoutShellOrOptions)
{
    // Arguments that look like options or shell text stay data.
    QTemporaryDir dir;
    const QString status = dir.filePath("status.tmp");
    TLoaderStatus start;
    start.Sequence = 42;
    // The loader takes its sequence number from the status file it finds, so the file has to exist
    // before the start; the 42 must come back in the loader's own record.
    ASSERT_TRUE(WriteLoaderStatus(start, status));
    QProcess p;
    // The list reaches the program without a shell, and everything after "--" is an address. Had a
    // shell seen the last argument, the file "owned" would exist.
    p.start(GLINT_LOADER, {status, dir.filePath("x"), "0", "--", "--help; touch " + dir.filePath("owned")});
    ASSERT_TRUE(p.waitForFinished(test::kToolHangMs));
    EXPECT_EQ(p.exitCode(), 1);
    TLoaderStatus s;
    ASSERT_TRUE(ReadLoaderStatus(s, status));
    EXPECT_EQ(s.State, 'B');
    EXPECT_EQ(s.Error, 'U');
    EXPECT_EQ(s.Sequence, 42);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("owned")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("x")));
    // Without the separator it does nothing.
    p.start(GLINT_LOADER, {status, dir.filePath("x"), "0", "http://127.0.0.1/"});
    ASSERT_TRUE(p.waitForFinished(test::kToolHangMs));
    // Exit code 2 stands for a wrong call, apart from the 1 of a download that failed.
    EXPECT_EQ(p.exitCode(), 2);
}

// Swaps in a scripted loader and keeps the rest of the fixture. The last part of the address names
// the script to play; the .invalid domain is reserved and never resolves, so no real host can be
// reached.
class FakeLoader : public LoaderDownload {
protected:
    void SetUp() override
    {
        LoaderDownload::SetUp();
        // Has to follow the base SetUp, which resets the whole setup and names the real loader.
        LoaderSetup().Program = GLINT_FAKE_LOADER;
    }
    TLoaderResult Run(const QString& script, const QString& name)
    {
        return DownloadWithLoader("http://fake.invalid/" + script, Target(name), true, progress_);
    }
};

TEST_F(FakeLoader, ChildThatEndsWithoutFinishingFails)
{
    // Only the child's end may stop this wait: the stall and total limits are far beyond the
    // passes the test allows, so a missed exit shows as a wait that runs on.
    LoaderSetup().StallMs = LoaderSetup().TotalMs = 600000;
    progress_.OnMessages = [](test::RecordingProgress& p) {
        if (p.Messages >= 1000)
            p.Stop = true;  // ceiling for a wait that never notices the exit
    };
    const TLoaderResult r = Run("exit", "exit");
    ExpectCleanFailure(r, Target("exit"));
    // The last state the child reported before it ended, so its status was still read although it
    // never finished.
    EXPECT_EQ(r.Status.State, 'O');
    EXPECT_EQ(r.Status.Error, 0);  // ended by the exit, not by Stop
}

TEST_F(FakeLoader, StallEndsTheWait)
{
    // The stall limit drops only once the child's "O" has been shown, so however slowly the child
    // starts, the wait ends by the stall that follows its report.
    progress_.OnMessages = [](test::RecordingProgress& p) {
        // Changing the limit in the middle of a wait works only because the wait looks it up again
        // on later passes.
        if (p.Texts[TProgressText::Path] == "Opening:")
            LoaderSetup().StallMs = 0;
    };
    const TLoaderResult r = Run("stall", "stall");
    ExpectCleanFailure(r, Target("stall"));
    // A stall leaves the error at 0, which tells it from Stop and Skip with their 1.
    EXPECT_EQ(r.Status.Error, 0);
    EXPECT_EQ(progress_.Texts[TProgressText::Path], "Opening:");
}

// The limits apply to the announced size: 614400 is too much for an icon but fine for a zip,
// 524288 is exactly the icon limit and still accepted, and 9437184 (9 MiB) exceeds the 8 MiB of
// both archive types.
TEST_F(FakeLoader, AnnouncedSizeAgainstTheLimits)
{
    struct Row {
        const char* script;
        const char* target;
        bool ok;
    } rows[] = {
        {"announce-614400", "a.ico", false},
        {"announce-614400", "a.zip", true},
        {"announce-524288", "b.ico", true},
        {"announce-9437184", "c.zip", false},
        {"announce-9437184", "c.rar", false},
    };
    for (const Row& row : rows) {
        // Cleared so that a message from the row before cannot satisfy the check below.
        progress_.Texts.clear();
        const TLoaderResult r = Run(row.script, row.target);
        EXPECT_EQ(r.Ok, row.ok) << row.script << " " << row.target;
        EXPECT_EQ(r.TooLarge, !row.ok) << row.script << " " << row.target;
        EXPECT_EQ(QFileInfo::exists(Target(row.target)), row.ok) << row.target;
        EXPECT_TRUE(ProcessGone(pid_)) << row.target;
        if (!row.ok)
            EXPECT_EQ(progress_.Texts[TProgressText::FileValue],
                      QString(row.target).endsWith(".ico") ? "The file is too large" : "Archive too large");
        QFile::remove(Target(row.target));
    }
}

TEST_F(FakeLoader, StopAndSkipKillTheChild)
{
    for (const bool stop : {true, false}) {
        // A fresh object drops the flags, texts, pass count and callback of the previous round.
        progress_ = test::RecordingProgress();
        // Pressed once the child is seen downloading; the wait ends before another pass.
        int pressedAt = 0;
        progress_.OnMessages = [stop, &pressedAt](test::RecordingProgress& p) {
            // A pressedAt of 0 means not pressed yet, so the button is pressed once and the pass
            // is remembered.
            if (pressedAt == 0 && p.Texts[TProgressText::Path] == "Downloading:") {
                pressedAt = p.Messages;
                (stop ? p.Stop : p.Skip) = true;
            }
        };
        const TLoaderResult r = Run("run", "run");
        ExpectCleanFailure(r, Target("run"));
        EXPECT_EQ(r.Status.Error, 1);
        EXPECT_EQ(progress_.Texts[TProgressText::Path], "Downloading:");
        EXPECT_NE(pressedAt, 0);
        // Equal counts show that the wait ended on the very pass in which the button was pressed.
        EXPECT_EQ(progress_.Messages, pressedAt);
    }
}

TEST_F(FakeLoader, MissingDownloaderIsNamed)
{
    // A missing program raises an exception instead of returning a failed result, and no status
    // file may stay behind.
    LoaderSetup().Program = GetLoaderTempPath() + "no-loader";
    try {
        Run("exit", "x");
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "File not found: " + GetLoaderTempPath() + "no-loader");
    }
    EXPECT_FALSE(QFileInfo::exists(GetLoaderStatusFile()));
}

} // namespace
} // namespace glint
