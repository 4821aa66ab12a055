#include "foundation/filemappingstream.h"
#include "platform/mappedbytes.h"

#include <QFile>
#include <QTemporaryDir>
#include "support/QtPrint.h"
#include "support/ResidentPages.h"
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace glint;

namespace {

QString MakeFile(const QTemporaryDir& dir, const char* name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

QByteArray Pattern(int n)
{
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = char(i * 7 + 3);
    return b;
}

TEST(FileMappingStream, ReadsAndSeeksWithinTheFile)
{
    QTemporaryDir dir;
    const QByteArray bytes = Pattern(1000);
    TFileMappingStream s(MakeFile(dir, "f.bin", bytes));
    ASSERT_TRUE(s.Opened());
    EXPECT_EQ(s.Size(), 1000);
    ASSERT_NE(s.Memory(), nullptr);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(s.Memory()), 1000), bytes);

    EXPECT_EQ(s.Seek(0, TSeekOrigin::soEnd), 1000);
    char buf[16];
    s.SetPosition(995);
    EXPECT_EQ(s.Read(buf, 10), 5);
    EXPECT_EQ(QByteArray(buf, 5), bytes.right(5));
    EXPECT_EQ(s.Read(buf, 10), 0);
    struct Case { int64_t offset; TSeekOrigin origin; int64_t pos; };
    const Case cases[] = {
        {10, TSeekOrigin::soBeginning, 10}, {-20, TSeekOrigin::soCurrent, 0},
        {5000, TSeekOrigin::soBeginning, 1000}, {-1, TSeekOrigin::soEnd, 999},
        {INT64_MAX, TSeekOrigin::soCurrent, 1000}, {INT64_MIN, TSeekOrigin::soEnd, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s.Seek(c.offset, c.origin), c.pos) << c.offset;

    // Checked reads over the block.
    TByteReader view = s.View();
    EXPECT_EQ(view.Size(), 1000u);
    view.Seek(998);
    EXPECT_THROW(view.U32LE(), EReadError);
}

TEST(FileMappingStream, WritingIsRefused)
{
    QTemporaryDir dir;
    const QString path = MakeFile(dir, "f.bin", "abc");
    TFileMappingStream s(path);
    s.SetPosition(1);
    EXPECT_EQ(s.Write("xyz", 3), -1);
    EXPECT_EQ(s.Write("xyz", 0), -1);
    EXPECT_THROW(s.WriteBuffer("x", 1), EWriteError);
    EXPECT_THROW(s.SetSize(10), EStreamError);
    EXPECT_EQ(s.Position(), 1);
    EXPECT_EQ(s.Size(), 3);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("abc"));
}

TEST(FileMappingStream, UnusableFilesGiveAnEmptyStream)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("pipe");
    ASSERT_EQ(mkfifo(fifo.toUtf8().constData(), 0600), 0);
    const QString big = dir.filePath("big");
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(TFileMappingStream::MaxFileSize + 1)); // sparse, never read
    }
    struct Case { QString path; bool opened; };
    const Case cases[] = {
        {dir.filePath("missing"), false}, {MakeFile(dir, "empty", {}), true}, {dir.path(), false},
        {fifo, false}, {big, false}, {QString(), false},
    };
    for (const Case& c : cases) {
        TFileMappingStream s(c.path);
        EXPECT_EQ(s.Opened(), c.opened) << c.path.toStdString();
        EXPECT_EQ(s.Size(), 0);
        EXPECT_EQ(s.Memory(), nullptr);
        char b;
        EXPECT_EQ(s.Read(&b, 1), 0);
        EXPECT_THROW(s.ReadU8(), EReadError);
    }
}

// Files up to 4 GiB open for the readers that read them in pieces; past that, and for what is
// no file, the error names the file, and a file too large says so with its size.
TEST(FileMappingStream, OpeningForPiecesTellsWhyAFileCannotBeRead)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("big");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(TFileMappingStream::MaxFileSize)); // sparse, never read
    }
    int64_t size = 0;
    const int fd = TFileMappingStream::OpenRegularFileOrRaise(path, size);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(size, int64_t(4) << 30);
    ::close(fd);
    ASSERT_TRUE(QFile::resize(path, TFileMappingStream::MaxFileSize + 1));
    struct Row {
        QString path;
        QString message;
    } rows[] = {
        {path, QStringLiteral("Cannot open file \"%1\": it is too large (4294967297 bytes; at most 4294967296 are read)").arg(path)},
        {dir.filePath("missing"), QStringLiteral("Cannot open file \"%1\"").arg(dir.filePath("missing"))},
        {dir.path(), QStringLiteral("Cannot open file \"%1\"").arg(dir.path())},
    };
    for (const Row& row : rows) {
        try {
            TFileMappingStream::OpenRegularFileOrRaise(row.path, size);
            ADD_FAILURE() << row.path.toStdString();
        } catch (const EFOpenError& e) {
            EXPECT_EQ(e.Message(), row.message);
        }
    }
}

} // namespace

TEST(FileMappingStream, ReadOnceServesItsPathFromTheOneRead)
{
    QTemporaryDir dir;
    const QString path = MakeFile(dir, "a.bin", "first");
    const QString other = MakeFile(dir, "b.bin", "other");
    const QString missing = dir.filePath("missing.bin");
    {
        const TFileMappingStream::TReadOnce once(path);
        const TFileMappingStream::TReadOnce none(missing);
        MakeFile(dir, "a.bin", "changed");
        MakeFile(dir, "missing.bin", "there now");
        const TFileMappingStream again(path);
        EXPECT_TRUE(again.Opened());
        EXPECT_EQ(again.Bytes(), QByteArray("first"));
        EXPECT_FALSE(TFileMappingStream(missing).Opened());
        EXPECT_EQ(TFileMappingStream(other).Bytes(), QByteArray("other"));
    }
    EXPECT_EQ(TFileMappingStream(path).Bytes(), QByteArray("changed"));
    EXPECT_EQ(TFileMappingStream(missing).Bytes(), QByteArray("there now"));
}

namespace {

// The bytes a stream gives from offset on, count of them.
QByteArray ReadFrom(TStream& s, int64_t offset, int count)
{
    QByteArray out(count, '\0');
    s.Seek(offset, TSeekOrigin::soBeginning);
    out.truncate(int(s.Read(out.data(), count)));
    return out;
}

} // namespace

// A read-once with a limit reads the head at its open and the rest only when asked, from the
// same open: the file is removed before the ask, so a second open would find nothing.
TEST(FileMappingStream, HeadFirstReadOnceReadsTheRestFromItsOneOpen)
{
    QTemporaryDir dir;
    const QByteArray bytes = Pattern(300000);
    const struct {
        const char* name;
        int size;
        int64_t limit;
        bool held;
    } cases[] = {
        {"small.bin", 1000, 500000, true},     // read whole at the open
        {"large.bin", 300000, 500000, true},   // the head, then the rest when asked
        {"above.bin", 300000, 100000, false},  // never held: its reader reads it itself
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray content = bytes.left(c.size);
        const QString path = MakeFile(dir, c.name, content);
        const TFileMappingStream::TReadOnce once(path, c.limit);
        ASSERT_TRUE(QFile::remove(path));
        const std::unique_ptr<TStream> peek = TFileMappingStream::TReadOnce::Peek(path);
        ASSERT_TRUE(peek);
        EXPECT_EQ(peek->Size(), c.size);
        EXPECT_EQ(ReadFrom(*peek, 0, 24), content.left(24));
        EXPECT_EQ(ReadFrom(*peek, c.size - 10, 24), content.right(10)) << "reads stop at the end";
        EXPECT_EQ(ReadFrom(*peek, c.size + 5, 4), QByteArray());
        const QByteArray* held = TFileMappingStream::TReadOnce::Held(path);
        ASSERT_EQ(held != nullptr, c.held);
        if (held)
            EXPECT_EQ(*held, content);
        // A nested whole read takes the held bytes; above the limit it opens the (gone) file.
        const TFileMappingStream::TReadOnce whole(path);
        const TFileMappingStream stream(path);
        EXPECT_EQ(stream.Opened(), c.held);
        EXPECT_EQ(stream.Bytes(), c.held ? content : QByteArray());
        EXPECT_EQ(ReadFrom(*peek, 100, 8), content.mid(100, 8)) << "looking in after the whole read";
    }
    EXPECT_FALSE(TFileMappingStream::TReadOnce::Peek(dir.filePath("small.bin")));
    EXPECT_FALSE(TFileMappingStream::TReadOnce::Held(dir.filePath("small.bin")));
}

// A file the read-once cannot open (missing, a folder) gives neither bytes nor a stream, so that
// readers open it themselves and report what they find.
TEST(FileMappingStream, HeadFirstReadOnceOfAnUnopenableFileHoldsNothing)
{
    QTemporaryDir dir;
    for (const QString& path : {dir.filePath("missing.bin"), dir.path()}) {
        SCOPED_TRACE(path.toStdString());
        const TFileMappingStream::TReadOnce once(path, 1000);
        EXPECT_FALSE(TFileMappingStream::TReadOnce::Peek(path));
        EXPECT_FALSE(TFileMappingStream::TReadOnce::Held(path));
        EXPECT_FALSE(TFileMappingStream(path).Opened());
    }
}

namespace {

} // namespace

// The stream maps the file: opening a large one reads none of it, and its bytes are the file's
// as the pages are touched. A file cut short under the stream reads as lost, never as its zeros:
// Read raises naming the file and Lost tells. Where no mapping is to be had the file is read.
TEST(FileMappingStream, MapsTheFileAndTellsACutShort)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("large.bin");
    const QByteArray head = Pattern(5000);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(head);
        ASSERT_TRUE(f.resize(int64_t(64) << 20)); // a hole after the head
    }
    const int64_t before = test::BytesReadByProcess();
    TFileMappingStream s(path);
    EXPECT_LT(test::BytesReadByProcess() - before, int64_t(1) << 20) << "the file was read to open it";
    ASSERT_TRUE(s.Opened());
    EXPECT_TRUE(s.Mapped());
    EXPECT_EQ(s.Size(), int64_t(64) << 20);
    char buffer[5000];
    EXPECT_EQ(s.Read(buffer, 5000), 5000);
    EXPECT_EQ(QByteArray(buffer, 5000), head);
    EXPECT_FALSE(s.Lost());
    ASSERT_TRUE(QFile::resize(path, 8192));
    s.SetPosition(int64_t(1) << 20);
    try {
        s.Read(buffer, 100);
        ADD_FAILURE() << "bytes past the cut were read as the file's";
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Cannot read file \"%1\": it was cut short while it was read").arg(path));
    }
    EXPECT_TRUE(s.Lost());
    // A cut and a shorter rewrite look alike: bytes before the cut are not taken either.
    s.SetPosition(0);
    EXPECT_THROW(s.Read(buffer, 100), EReadError);

    LimitMappedBytesForTests(1000);
    const TFileMappingStream read(MakeFile(dir, "small.bin", head));
    LimitMappedBytesForTests(0);
    EXPECT_FALSE(read.Mapped());
    EXPECT_EQ(read.Bytes(), head);
}
