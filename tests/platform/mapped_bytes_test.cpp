// A file mapped as a QByteArray: its bytes are the file's, parts shared from it behave as parts
// of any block (a write or growth copies first, with Qt's room arithmetic intact), the mapping
// stays while anything shares it, and a file cut short under it reads zeros that are told, never
// a crash.
#include "platform/mappedbytes.h"
#include "platform/sharedbytes.h"
#include "support/ResidentPages.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <functional>
#include <vector>

#include <csignal>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace glint {
namespace {

QByteArray Pattern(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 4096) & 0xFF);
    return bytes;
}

void WriteFile(const QString& path, const QByteArray& content, QIODevice::OpenMode mode = QIODevice::WriteOnly)
{
    QFile f(path);
    ASSERT_TRUE(f.open(mode));
    ASSERT_EQ(f.write(content), content.size());
}

struct TMappedFile {
    // aged: the file's modify time set an hour back first, so that a write in the same tick of
    // the clock as the mapping still moves it.
    explicit TMappedFile(const QByteArray& content, bool aged = false)
    {
        path = dir.filePath(QStringLiteral("file.bin"));
        WriteFile(path, content);
        if (aged) {
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::ReadWrite));
            EXPECT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
        }
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
        EXPECT_GE(fd, 0);
        bytes = MapFileBytes(fd, content.size());
        ::close(fd);
    }
    QTemporaryDir dir;
    QString path;
    QByteArray bytes;
};

TEST(MappedBytes, PartsSharedFromTheMappingAreTheFilesBytesAndCopyBeforeAWrite)
{
    const QByteArray content = Pattern(3 * 4096 + 100);
    TMappedFile file(content);
    ASSERT_FALSE(file.bytes.isNull());
    EXPECT_EQ(file.bytes, content);
    EXPECT_TRUE(InMappedBytes(file.bytes.constData()));
    EXPECT_FALSE(InMappedBytes(content.constData()));

    // Shared, not copied.
    QByteArray part = SharedBytes(file.bytes, 5000, 300);
    EXPECT_EQ(part.constData(), file.bytes.constData() + 5000);
    EXPECT_EQ(part, content.mid(5000, 300));
    // Growth at either end and a write copy first; the mapping stays as the file is.
    QByteArray grown = part;
    grown.append("tail");
    EXPECT_EQ(grown, content.mid(5000, 300) + "tail");
    QByteArray front = part;
    front.prepend("head");
    EXPECT_EQ(front, "head" + content.mid(5000, 300));
    QByteArray written = file.bytes;
    written[0] = char(~content[0]);
    EXPECT_EQ(written.mid(1), content.mid(1));
    EXPECT_EQ(file.bytes, content);
    QByteArray reserved = part;
    reserved.reserve(1000);
    EXPECT_EQ(reserved, content.mid(5000, 300));
    part.resize(10);
    EXPECT_EQ(part, content.mid(5000, 10));
}

TEST(MappedBytes, AMappingStaysWhileAnythingSharesIt)
{
    ReleaseUnusedMappings();
    const int before = HeldMappings();
    const QByteArray content = Pattern(10000);
    QByteArray part;
    {
        TMappedFile file(content);
        EXPECT_EQ(HeldMappings(), before + 1);
        part = SharedBytes(file.bytes, 9000, 1000);
    }
    // The file's name is gone and its first holder too: the part still reads the bytes.
    ReleaseUnusedMappings();
    EXPECT_EQ(HeldMappings(), before + 1);
    EXPECT_EQ(part, content.mid(9000, 1000));
    part = QByteArray();
    ReleaseUnusedMappings();
    EXPECT_EQ(HeldMappings(), before);
}

TEST(MappedBytes, AFileCutShortUnderTheMappingReadsZerosThatAreTold)
{
    const QByteArray content = Pattern(8 * 4096);
    TMappedFile file(content);
    ASSERT_FALSE(file.bytes.isNull());
    // Read before the cut: what was copied then is the file's.
    const QByteArray copied = file.bytes.mid(0, 100);
    ASSERT_TRUE(QFile::resize(file.path, 2 * 4096 + 10));
    // The file's stamp is looked at: the change is told before any read meets the cut, and no
    // read has met a cut yet.
    EXPECT_TRUE(MappedBytesLost(file.bytes.constData(), file.bytes.size()));
    EXPECT_FALSE(MappedBytesMetCut(file.bytes.constData()));
    EXPECT_TRUE(MappedFileChanged(file.bytes.constData()));
    // A read past the new end goes on over zeros and is told as a cut.
    EXPECT_EQ(file.bytes.mid(5 * 4096, 100), QByteArray(100, '\0'));
    EXPECT_TRUE(MappedBytesMetCut(file.bytes.constData()));
    // A cut and a shorter rewrite look alike: no byte of the mapping is the file's any more,
    // those below the new end included.
    EXPECT_TRUE(MappedBytesLost(file.bytes.constData(), 2 * 4096));
    EXPECT_FALSE(MappedBytesIntact(file.bytes.constData(), 100));
    EXPECT_EQ(copied, content.mid(0, 100));
    // Bytes that are no mapping's are never lost.
    EXPECT_FALSE(MappedBytesLost(content.constData(), content.size()));
}

// A pass over many images' bytes (TMappedFileLooks) asks each file once however many spans of it
// it meets and in whatever order, and answers each span as MappedBytesIntact does: a cut file's
// spans lost, the other's intact, bytes outside the mappings intact. A change after a file was
// asked is the next pass's to meet.
TEST(MappedBytes, APassAsksEachFileOnce)
{
    TMappedFile a(Pattern(8 * 4096), true), b(Pattern(8 * 4096), true);
    ASSERT_FALSE(a.bytes.isNull());
    ASSERT_FALSE(b.bytes.isNull());
    const QByteArray own = Pattern(100);
    const auto pass = [&](bool aIntact, bool bIntact) {
        TMappedFileLooks looks;
        const uint64_t before = MappedFileQuestions();
        for (int i = 0; i < 64; ++i) {
            const int at = (i * 512) % (7 * 4096);
            EXPECT_EQ(MappedBytesIntact(a.bytes.constData() + at, 4096, looks), aIntact) << i;
            EXPECT_EQ(MappedBytesIntact(b.bytes.constData() + at, 4096, looks), bIntact) << i;
            EXPECT_EQ(MappedBytesIntact(b.bytes.constData() + at, 4096), bIntact) << i;
            EXPECT_TRUE(MappedBytesIntact(own.constData(), own.size(), looks));
        }
        // The 64 looks of b without the pass asked each time.
        EXPECT_EQ(MappedFileQuestions() - before, 2u + 64u);
    };
    pass(true, true);
    ASSERT_TRUE(QFile::resize(a.path, 2 * 4096 + 10));
    pass(false, true);
}

// A size the caller took from an earlier look than the mapping's own (a copy over the file still
// under way): the mapping is changed from the start, so that no later look takes it for whole.
TEST(MappedBytes, ASizeFromAnotherLookThanTheStampCountsAsAChange)
{
    const QByteArray content = Pattern(3 * 4096);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("file.bin"));
    WriteFile(path, content);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    ASSERT_GE(fd, 0);
    const QByteArray same = MapFileBytes(fd, 4096, content.size());
    const QByteArray grown = MapFileBytes(fd, 4096, 4096);
    ::close(fd);
    ASSERT_FALSE(same.isNull());
    ASSERT_FALSE(grown.isNull());
    EXPECT_TRUE(MappedBytesIntact(same.constData(), same.size()));
    EXPECT_FALSE(MappedBytesIntact(grown.constData(), grown.size()));
    EXPECT_TRUE(MappedFileChanged(grown.constData()));
}

// One rule for every change another program makes: any difference in the file's stamp (device,
// inode, size, modify or change time) makes every byte of the mapping not the file's, whether
// the file was rewritten at its size, larger or shorter, with its modify time set back, patched,
// cut, or renamed over. Only a file left alone, or replaced by a rename of our own, stays whole.
TEST(MappedBytes, AnyChangeOfTheFilesStampLosesTheWholeMapping)
{
    const QByteArray content = Pattern(4 * 4096);
    const QByteArray other = Pattern(4 * 4096 + 1).mid(1);
    // The modify time as it was before the change, put back by the "program".
    const auto keepModifyTime = [](const QString& path, const std::function<void()>& change) {
        struct stat before {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
        change();
        const struct timespec times[2] = {{0, UTIME_OMIT}, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    };
    const struct {
        const char* name;
        std::function<void(const QString&)> change;
        bool changed;
    } rows[] = {
        {"another file of the same size copied over it", [&](const QString& path) { WriteFile(path, other); }, true},
        {"bytes patched in place",
         [&](const QString& path) {
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             ASSERT_TRUE(f.seek(3 * 4096));
             ASSERT_EQ(f.write("patch"), 5);
         },
         true},
        {"a larger file copied over it", [&](const QString& path) { WriteFile(path, other + other); }, true},
        {"a shorter file copied over it", [&](const QString& path) { WriteFile(path, other.left(2 * 4096 + 7)); }, true},
        {"the same size copied over it, the modify time put back (touch -r, cp -p)",
         [&](const QString& path) { keepModifyTime(path, [&] { WriteFile(path, other); }); }, true},
        {"cut short after its first pages", [&](const QString& path) { ASSERT_TRUE(QFile::resize(path, 2 * 4096)); },
         true},
        {"another program's file renamed over it",
         [&](const QString& path) {
             const QString next = path + QStringLiteral(".new");
             WriteFile(next, other);
             ASSERT_EQ(::rename(QFile::encodeName(next).constData(), QFile::encodeName(path).constData()), 0);
         },
         true},
        {"our own save renamed over it",
         [&](const QString& path) {
             const QString next = path + QStringLiteral(".new");
             WriteFile(next, other);
             TOwnReplace own(QFile::encodeName(path).constData());
             ASSERT_EQ(::rename(QFile::encodeName(next).constData(), QFile::encodeName(path).constData()), 0);
             own.Done();
         },
         false},
        {"left alone", [](const QString&) {}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TMappedFile file(content, true);
        ASSERT_FALSE(file.bytes.isNull());
        const char* bytes = file.bytes.constData();
        EXPECT_TRUE(MappedBytesIntact(bytes, 100));
        EXPECT_FALSE(MappedFileChanged(bytes));
        const uint64_t before = CheckMappedFiles();
        row.change(file.path);
        EXPECT_EQ(CheckMappedFiles() != before, row.changed);
        EXPECT_EQ(MappedFileChanged(bytes + 5000), row.changed);
        // Every page, the first ones too.
        EXPECT_EQ(MappedBytesIntact(bytes, 100), !row.changed);
        EXPECT_EQ(MappedBytesLost(bytes, 100), row.changed);
        EXPECT_EQ(MappedBytesIntact(bytes + 3 * 4096, 100), !row.changed);
        EXPECT_FALSE(MappedBytesMetCut(bytes));
    }
    EXPECT_FALSE(MappedFileChanged(content.constData()));
    EXPECT_TRUE(MappedBytesIntact(content.constData(), content.size()));
}

// The look at mapped files costs what changed: with hundreds of files mapped, a pass after
// nothing happened looks at none of them, and one after another program wrote one file looks at
// that file and finds the change.
TEST(MappedBytes, APassLooksOnlyAtTheFilesSomethingHappenedTo)
{
    QTemporaryDir dir;
    std::vector<QByteArray> mapped;
    for (int i = 0; i < 300; ++i) {
        const QString path = dir.filePath(QStringLiteral("f%1.bin").arg(i));
        WriteFile(path, Pattern(5000 + i));
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
        ASSERT_GE(fd, 0);
        mapped.push_back(MapFileBytes(fd, 5000 + i));
        ::close(fd);
        ASSERT_FALSE(mapped.back().isNull());
    }
    const uint64_t changes = CheckMappedFiles();
    const uint64_t looks = FilesLookedAtByPasses();
    EXPECT_EQ(CheckMappedFiles(), changes);
    EXPECT_EQ(FilesLookedAtByPasses(), looks);
    const struct {
        const char* name;
        std::function<void(const QString&)> change;
    } rows[] = {
        {"written", [](const QString& path) { WriteFile(path, "other", QIODevice::ReadWrite); }},
        {"its modify time set", [](const QString& path) {
             const struct timespec times[2] = {{0, UTIME_OMIT}, {1, 0}};
             ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
         }},
        {"cut", [](const QString& path) { ASSERT_TRUE(QFile::resize(path, 10)); }},
        {"renamed over", [&](const QString& path) {
             WriteFile(path + ".new", "new");
             ASSERT_EQ(::rename(QFile::encodeName(path + ".new").constData(), QFile::encodeName(path).constData()), 0);
         }},
    };
    int file = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const uint64_t changesBefore = CheckMappedFiles();
        const uint64_t before = FilesLookedAtByPasses();
        row.change(dir.filePath(QStringLiteral("f%1.bin").arg(file * 7)));
        EXPECT_GT(CheckMappedFiles(), changesBefore);
        EXPECT_LE(FilesLookedAtByPasses() - before, 2u);
        EXPECT_FALSE(MappedBytesIntact(mapped[size_t(file * 7)].constData(), 100));
        EXPECT_TRUE(MappedBytesIntact(mapped[size_t(file * 7 + 1)].constData(), 100));
        ++file;
    }
}

// Many files mapped at once, more than the process may hold open by half: each reads as its file,
// and those the mappings cannot keep open are refused as too many open files, not as anything else.
TEST(MappedBytes, ThousandsOfMappingsAtOnceEachReadTheirFile)
{
    const int count = 3000;
    rlimit was {};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &was), 0);
    if (was.rlim_max != RLIM_INFINITY && was.rlim_max < rlim_t(4 * count))
        GTEST_SKIP() << "the process may open " << was.rlim_max << " files only";
    QTemporaryDir dir;
    std::vector<QByteArray> mapped;
    for (int i = 0; i < count; ++i) {
        const QString path = dir.filePath(QStringLiteral("%1.bin").arg(i));
        WriteFile(path, QByteArray::number(i).rightJustified(5000, '.'));
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
        ASSERT_GE(fd, 0);
        mapped.push_back(MapFileBytes(fd, 5000));
        ::close(fd);
        ASSERT_FALSE(mapped.back().isNull()) << i << ": " << std::strerror(errno);
    }
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(mapped[size_t(i)], QByteArray::number(i).rightJustified(5000, '.'));
        EXPECT_TRUE(InMappedBytes(mapped[size_t(i)].constData() + 4999));
    }

    // Half the files the process may open are the mappings': past that, refused as too many.
    ReleaseUnusedMappings();
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &was), 0);
    rlimit low = was;
    low.rlim_cur = rlim_t(2 * (HeldMappings() + 100));
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    int refused = 0;
    for (int i = 0; i < 200; ++i) {
        const int fd = ::open(QFile::encodeName(dir.filePath(QStringLiteral("%1.bin").arg(i))).constData(), O_RDONLY);
        ASSERT_GE(fd, 0);
        errno = 0;
        const QByteArray more = MapFileBytes(fd, 5000);
        ::close(fd);
        if (more.isNull()) {
            EXPECT_EQ(errno, EMFILE);
            ++refused;
        }
        mapped.push_back(more);
    }
    setrlimit(RLIMIT_NOFILE, &was);
    EXPECT_EQ(refused, 100);
}

// A SIGBUS that is no fault in our mappings (sent by kill or raise, or a fault in a mapping of
// someone else's) ends the process as it would without the handler, where nothing else took it.
// Each case in a process of its own: the handler takes the action it finds at its first mapping.
TEST(MappedBytesDeathTest, ASigbusNotOfOurMappingsEndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto mapThen = [](const std::function<void(const QString&)>& then) {
        struct sigaction standard {};
        standard.sa_handler = SIG_DFL;
        sigaction(SIGBUS, &standard, nullptr);
        TMappedFile file(Pattern(8 * 4096));
        if (file.bytes.isNull())
            _exit(2);
        then(file.path);
        _exit(0);
    };
    EXPECT_EXIT(mapThen([](const QString&) { raise(SIGBUS); }), testing::KilledBySignal(SIGBUS), "");
    EXPECT_EXIT(mapThen([](const QString&) { kill(getpid(), SIGBUS); }), testing::KilledBySignal(SIGBUS), "");
    EXPECT_EXIT(mapThen([](const QString& path) {
                    // A mapping made without us, then cut short under a read.
                    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
                    void* other = mmap(nullptr, 8 * 4096, PROT_READ, MAP_PRIVATE, fd, 0);
                    if (other == MAP_FAILED || !QFile::resize(path, 4096))
                        _exit(2);
                    (void)static_cast<const volatile char*>(other)[5 * 4096];
                }),
                testing::KilledBySignal(SIGBUS), "");
}

int busSent = 0;
void CountBus(int)
{
    ++busSent;
}

// A SIGBUS sent to the process goes to the action there was before the handler (a handler of
// someone else's takes it; one ignored stays ignored), and the next cut of a mapping is caught.
TEST(MappedBytesDeathTest, ASigbusSentGoesToTheActionBeforeAndTheNextCutIsStillCaught)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const auto before : {&CountBus, SIG_IGN}) {
        EXPECT_EXIT(
            {
                struct sigaction action {};
                action.sa_handler = before;
                sigaction(SIGBUS, &action, nullptr);
                TMappedFile file(Pattern(8 * 4096));
                raise(SIGBUS);
                kill(getpid(), SIGBUS);
                if (file.bytes.isNull() || !QFile::resize(file.path, 4096))
                    _exit(2);
                const bool caught = file.bytes.mid(5 * 4096, 10) == QByteArray(10, '\0') &&
                                    MappedBytesLost(file.bytes.constData() + 5 * 4096, 10);
                _exit(!caught ? 3 : before == SIG_IGN || busSent == 2 ? 0 : 4);
            },
            testing::ExitedWithCode(0), "");
    }
}

// A file nobody touched is no change, whatever its size against the pages of its mapping and
// however much of it is mapped: a window would otherwise look at every page of its items once
// after each open.
TEST(MappedBytes, AnUntouchedFileCountsNoChange)
{
    struct TCase {
        int fileSize;
        int mapped;
    };
    for (const TCase c : {TCase{4 * 4096, 4 * 4096}, TCase{3 * 4096 + 100, 3 * 4096 + 100}, TCase{1, 1},
                          TCase{5 * 4096 + 7, 2 * 4096 + 300}}) {
        SCOPED_TRACE(testing::Message() << c.fileSize << " bytes, " << c.mapped << " mapped");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("file.bin"));
        const QByteArray content = Pattern(c.fileSize);
        WriteFile(path, content);
        const uint64_t before = CheckMappedFiles();
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
        ASSERT_GE(fd, 0);
        const QByteArray bytes = MapFileBytes(fd, c.mapped);
        ::close(fd);
        ASSERT_FALSE(bytes.isNull());
        EXPECT_EQ(CheckMappedFiles(), before);
        EXPECT_TRUE(MappedBytesIntact(bytes.constData(), bytes.size()));
        EXPECT_FALSE(MappedBytesLost(bytes.constData(), bytes.size()));
        EXPECT_EQ(CheckMappedFiles(), before);
        EXPECT_EQ(bytes, content.left(c.mapped));
    }
}

// Whether each page from data on (count pages) is in the process's page tables now.
std::vector<bool> PagesPresent(const char* data, int count)
{
    std::vector<bool> present;
    for (int k = 0; k < count; ++k)
        present.push_back(test::ResidentPages(data + k * 4096, 4096) == 1);
    return present;
}

// Pages given back leave the process and read the file's bytes again when next looked at; spans
// a page apart go as one range, rounded out to whole pages; memory of the process's own is left
// as it is.
TEST(MappedBytes, PagesGivenBackLeaveTheProcessAndReadTheSameAgain)
{
    constexpr int kPages = 41;
    const QByteArray content = Pattern((kPages - 1) * 4096 + 100);
    TMappedFile file(content);
    ASSERT_FALSE(file.bytes.isNull());
    const char* bytes = file.bytes.constData();
    ASSERT_EQ(uintptr_t(bytes) % 4096, 0u);
    // Each page looked at (the last one partly the file's).
    EXPECT_EQ(file.bytes, content);
    ASSERT_EQ(PagesPresent(bytes, kPages), std::vector<bool>(kPages, true));
    QByteArray own = content;
    GiveBackMappedPages({{bytes + 4096 + 10, 100},
                         {bytes + 3 * 4096 + 5, 4096},
                         {own.data(), own.size()},
                         {bytes + (kPages - 1) * 4096 + 50, 50}});
    std::vector<bool> expected(kPages, true);
    for (const int k : {1, 2, 3, 4, kPages - 1})
        expected[size_t(k)] = false;
    EXPECT_EQ(PagesPresent(bytes, kPages), expected);
    EXPECT_EQ(own, content);
    EXPECT_EQ(file.bytes, content);
    EXPECT_EQ(PagesPresent(bytes, kPages), std::vector<bool>(kPages, true));
    // A pass hands its bytes over one item at a time; they go once it ends.
    {
        TLookedAtBytes looked;
        for (int k = 0; k < kPages - 1; ++k)
            looked.Add(QByteArray::fromRawData(bytes + k * 4096, 4096));
    }
    EXPECT_EQ(PagesPresent(bytes, kPages - 1), std::vector<bool>(kPages - 1, false));
    EXPECT_EQ(file.bytes, content);
    EXPECT_TRUE(MappedBytesIntact(bytes, content.size()));
}

TEST(MappedBytes, NothingIsMappedOfAnEmptyOrUnopenedFile)
{
    EXPECT_TRUE(MapFileBytes(-1, 100).isNull());
    TMappedFile file(QByteArray("x"));
    const int fd = ::open(QFile::encodeName(file.path).constData(), O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(MapFileBytes(fd, 0).isNull());
    ::close(fd);
}

} // namespace
} // namespace glint
