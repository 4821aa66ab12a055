// Bytes written over a file where they stand: only they change, holes stay holes, what the process
// maps of the file keeps what it read, and a patch is undone on demand.
#include "platform/filepatch.h"
#include "platform/exception.h"
#include "platform/mappedbytes.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace glint;

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Pages of letters a to z over and over, written to path, with a hole after them up to holeTo
// bytes (none when 0). What was written; empty when the file could not be.
QByteArray WriteLetters(const QString& path, int pages, int64_t holeTo = 0)
{
    QByteArray content(pages * 4096, 'a');
    for (int k = 0; k < content.size(); ++k)
        content[k] = char('a' + k % 26);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size() || (holeTo > 0 && !f.resize(holeTo)))
        return {};
    return content;
}

int64_t Allocated(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int64_t(st.st_blocks) * 512 : -1;
}

} // namespace

TEST(FilePatch, WritesOnlyItsBytesAndKeepsWhatIsMapped)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("f.bin");
    const QByteArray content = WriteLetters(path, 3, int64_t(32) << 20); // a hole after the bytes
    ASSERT_FALSE(content.isEmpty());
    // An old modify time, so that the patch's own is another whatever the clock's grain.
    const struct timespec old[2] = {{0, UTIME_OMIT}, {1, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), old, 0), 0);
    const int64_t allocated = Allocated(path);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    QByteArray mapped = MapFileBytes(fd, int64_t(32) << 20);
    ::close(fd);
    ASSERT_FALSE(mapped.isNull());
    // Bytes an item keeps, shared from the mapping, and a page touched before the patch.
    const QByteArray kept = QByteArray(mapped).sliced(4090, 20);
    ASSERT_EQ(kept, content.mid(4090, 20));
    {
        TFilePatch patch(path);
        EXPECT_TRUE(patch.Unchanged());
        patch.Write(4095, "XYZ");
        patch.Write(100, "Q");
        patch.Sync();
        QByteArray expected = content;
        expected.replace(4095, 3, "XYZ");
        expected.replace(100, 1, "Q");
        EXPECT_EQ(ReadAll(path).left(content.size()), expected);
        EXPECT_EQ(kept, content.mid(4090, 20)) << "a mapping of the file showed the write";
        EXPECT_EQ(mapped.mid(4095, 3), content.mid(4095, 3));
        EXPECT_EQ(QFile(path).size(), int64_t(32) << 20);
        EXPECT_EQ(Allocated(path), allocated) << "the hole was filled";
        // Our own patch is not met as another program's write of the file.
        EXPECT_TRUE(MappedBytesIntact(mapped.constData(), content.size()));
        EXPECT_FALSE(MappedFileChanged(mapped.constData()));
        patch.Undo();
        EXPECT_EQ(ReadAll(path).left(content.size()), content);
        EXPECT_TRUE(patch.Unchanged()) << "undone, the file holds what it held at the open";
        EXPECT_THROW(patch.Write((int64_t(32) << 20) - 1, "ab"), EWriteError) << "past the end";
    }
    EXPECT_THROW(TFilePatch missing(dir.filePath("missing")), EFOpenError);
    EXPECT_THROW(TFilePatch folder(dir.path()), EFOpenError);
    ASSERT_TRUE(QFile(path).setPermissions(QFile::ReadOwner));
    if (::geteuid() != 0)
        EXPECT_THROW(TFilePatch readOnly(path), EFOpenError) << "a file that cannot be written";
    EXPECT_NO_THROW(TFilePatch readOnly(path, false));
}

// Pages of the mapping that a patch made its own copies are the only place the old bytes are
// left: giving the mapping's pages back leaves them, so what items keep stays what they read.
TEST(FilePatch, PagesGivenBackAfterAPatchKeepTheBytesItsMappingsRead)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("f.bin");
    const QByteArray content = WriteLetters(path, 4);
    ASSERT_FALSE(content.isEmpty());
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const QByteArray mapped = MapFileBytes(fd, content.size());
    ::close(fd);
    ASSERT_EQ(mapped, content);
    TFilePatch patch(path);
    patch.Write(4096 + 10, "XYZ");
    patch.Sync();
    ASSERT_EQ(ReadAll(path).mid(4096 + 10, 3), "XYZ");
    GiveBackMappedPages({{mapped.constData(), mapped.size()}});
    GiveBackMappedRange(mapped.constData(), mapped.constData() + mapped.size());
    {
        TLookedAtBytes looked;
        looked.Add(mapped);
    }
    EXPECT_EQ(mapped.mid(4096 + 10, 3), content.mid(4096 + 10, 3)) << "the mapping shows the patch";
    EXPECT_TRUE(mapped == content);
}
