// A file mapped as a QByteArray: its bytes are the file's, parts shared from it behave as parts
// of any block (a write or growth copies first, with Qt's room arithmetic intact), the mapping
// stays while anything shares it, and a file cut short under it reads zeros that are told, never
// a crash.
#include "platform/mappedbytes.h"
#include "platform/sharedbytes.h"

#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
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

struct TMappedFile {
    explicit TMappedFile(const QByteArray& content)
    {
        path = dir.filePath(QStringLiteral("file.bin"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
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
    // Read before the cut: what stays is still the file's.
    EXPECT_EQ(file.bytes.mid(0, 100), content.mid(0, 100));
    ASSERT_TRUE(QFile::resize(file.path, 2 * 4096 + 10));
    // The file's size is looked at: the cut is told before any read meets it.
    EXPECT_TRUE(MappedBytesLost(file.bytes.constData(), file.bytes.size()));
    // A read past the new end goes on over zeros, and the mapping tells which bytes were lost.
    EXPECT_EQ(file.bytes.mid(5 * 4096, 100), QByteArray(100, '\0'));
    EXPECT_TRUE(MappedBytesLost(file.bytes.constData(), file.bytes.size()));
    EXPECT_TRUE(MappedBytesLost(file.bytes.constData() + 5 * 4096, 1));
    EXPECT_TRUE(MappedBytesLost(file.bytes.constData() + 7 * 4096, 4096));
    EXPECT_FALSE(MappedBytesLost(file.bytes.constData(), 2 * 4096));
    EXPECT_EQ(file.bytes.mid(0, 2 * 4096), content.mid(0, 2 * 4096));
    // Bytes that are no mapping's are never lost.
    EXPECT_FALSE(MappedBytesLost(content.constData(), content.size()));
}

// The page the file now ends in reads zeros past its end without a fault: those bytes are told
// lost all the same, to the byte, and a cut no read has met yet is found by looking.
TEST(MappedBytes, BytesPastTheNewEndInsideItsLastPageAreTold)
{
    const QByteArray content = Pattern(4 * 4096);
    TMappedFile file(content);
    ASSERT_FALSE(file.bytes.isNull());
    ASSERT_TRUE(QFile::resize(file.path, 4096 + 100));
    const char* bytes = file.bytes.constData();
    EXPECT_TRUE(MappedBytesIntact(bytes, 4096 + 100));
    EXPECT_FALSE(MappedBytesIntact(bytes + 4096 + 50, 51));
    EXPECT_FALSE(MappedBytesIntact(bytes + 4096 + 200, 10));
    EXPECT_TRUE(MappedBytesLost(bytes + 4096 + 100, 1));
    EXPECT_FALSE(MappedBytesLost(bytes + 4096, 100));
    EXPECT_FALSE(MappedBytesIntact(bytes + 3 * 4096, 4096));
    EXPECT_EQ(file.bytes.mid(0, 4096 + 100), content.mid(0, 4096 + 100));
}

// Another file of the same size written over the mapped one in place (the inode kept, as `cp`
// and `dd conv=notrunc` leave it): every byte is told lost, not only those past an end, and a
// count of changes tells a caller to look; a rename changes no byte and is no change.
TEST(MappedBytes, AFileWrittenInPlaceIsToldLostWhole)
{
    const QByteArray content = Pattern(4 * 4096);
    TMappedFile file(content);
    ASSERT_FALSE(file.bytes.isNull());
    const char* bytes = file.bytes.constData();
    const uint64_t before = CheckMappedFiles();
    const QString renamed = file.dir.filePath(QStringLiteral("renamed.bin"));
    ASSERT_TRUE(QFile::rename(file.path, renamed));
    EXPECT_TRUE(MappedBytesIntact(bytes, 4096));
    EXPECT_FALSE(MappedFileReplaced(bytes));
    EXPECT_EQ(CheckMappedFiles(), before);
    QByteArray other = content;
    other[10] = char(other[10] ^ 0x55);
    // A new modify time, as any later write has.
    struct timespec times[2] = {{0, UTIME_OMIT}, {1, 0}};
    {
        QFile f(renamed);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite | QIODevice::ExistingOnly));
        ASSERT_EQ(f.write(other), other.size());
        f.close();
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(renamed).constData(), times, 0), 0);
    }
    EXPECT_GT(CheckMappedFiles(), before);
    EXPECT_FALSE(MappedBytesIntact(bytes + 3 * 4096, 100));
    EXPECT_TRUE(MappedBytesLost(bytes, 1));
    EXPECT_TRUE(MappedFileReplaced(bytes + 4096));
    // Bytes of no mapping are never lost.
    EXPECT_TRUE(MappedBytesIntact(content.constData(), content.size()));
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
