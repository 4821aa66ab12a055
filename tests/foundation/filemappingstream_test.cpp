#include "foundation/FileMappingStream.h"

#include <QFile>
#include <QTemporaryDir>
#include "support/QtPrint.h"
#include <gtest/gtest.h>

#include <sys/stat.h>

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
