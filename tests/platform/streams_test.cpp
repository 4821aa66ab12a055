#include "platform/streams.h"
#include "platform/sharedbytes.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include "support/FileSizeLimit.h"
#include "support/QtPrint.h"
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <thread>

using namespace glint;

TEST(Streams, MemoryStreamWritesReadsAndSeeks) {
    TMemoryStream s;
    s.WriteU16LE(0x1234);
    s.WriteU32BE(0xA1B2C3D4);
    s.WriteI64LE(-2);
    EXPECT_EQ(s.Size(), 14);
    s.SetPosition(0);
    EXPECT_EQ(s.ReadU16LE(), 0x1234);
    EXPECT_EQ(s.ReadU32BE(), 0xA1B2C3D4u);
    EXPECT_EQ(s.ReadI64LE(), -2);
    EXPECT_EQ(s.Remaining(), 0);
    EXPECT_THROW(s.ReadU8(), EReadError);
    // Writing past the end after a seek fills the gap with zeros.
    s.SetSize(20);
    EXPECT_EQ(uint8_t(s.Bytes()[19]), 0);
}

TEST(Streams, ReadBytesChecksCountBeforeAllocating) {
    TMemoryStream s(QByteArray("abc"));
    EXPECT_THROW(s.ReadBytes(int64_t(1) << 40), EReadError);
    EXPECT_THROW(s.ReadBytes(-1), EReadError);
    EXPECT_EQ(s.Position(), 0);
    EXPECT_EQ(s.ReadBytes(3), QByteArray("abc"));
}

// With sharing on, the bytes read lie inside the stream's block, checked the same way; a write
// to them changes neither the stream nor the other parts read.
TEST(Streams, SharedReadsTakePartsOfTheBlock) {
    TMemoryStream s(QByteArray("header-part1-part2"));
    s.SetShareReads(true);
    EXPECT_THROW(s.ReadBytes(int64_t(1) << 40), EReadError);
    EXPECT_THROW(s.ReadBytes(-1), EReadError);
    s.SetPosition(7);
    QByteArray one = s.ReadBytes(5);
    s.SetPosition(13);
    const QByteArray two = s.ReadBytes(5);
    EXPECT_EQ(one, QByteArray("part1"));
    EXPECT_EQ(two, QByteArray("part2"));
    EXPECT_TRUE(BytesInside(one.constData(), one.size(), s.Bytes()));
    EXPECT_TRUE(BytesInside(two.constData(), two.size(), s.Bytes()));
    EXPECT_EQ(s.Position(), 18);
    one[0] = 'X';
    EXPECT_EQ(one, QByteArray("Xart1"));
    EXPECT_EQ(s.Bytes(), QByteArray("header-part1-part2"));
    EXPECT_EQ(two, QByteArray("part2"));
    // Without sharing the bytes are copies.
    s.SetShareReads(false);
    s.SetPosition(0);
    const QByteArray copy = s.ReadBytes(6);
    EXPECT_EQ(copy, QByteArray("header"));
    EXPECT_FALSE(BytesInside(copy.constData(), copy.size(), s.Bytes()));
}

TEST(Streams, SpanStreamIsReadOnly) {
    const char data[] = {1, 2, 3};
    TSpanStream s(data, 3);
    EXPECT_EQ(s.ReadU8(), 1);
    EXPECT_THROW(s.WriteU8(5), EWriteError);
    s.Seek(-10, TSeekOrigin::soCurrent);
    EXPECT_EQ(s.Position(), 0);
}

TEST(Streams, FileStreamRoundTripAndErrors) {
    QTemporaryDir dir;
    QString path = dir.filePath("a.bin");
    {
        TFileStream f(path, fmCreate);
        f.WriteU32LE(7);
    }
    TFileStream f(path, fmOpenRead);
    EXPECT_EQ(f.Size(), 4);
    EXPECT_EQ(f.ReadU32LE(), 7u);
    EXPECT_THROW(TFileStream(dir.filePath("missing"), fmOpenRead), EFOpenError);
    EXPECT_THROW(TFileStream(dir.filePath("no/such/dir/x"), fmCreate), EFCreateError);
}

// A file stream keeps the size and position the file holds through writes, seeks from every
// origin and size changes, in every mode that writes, as a memory stream given the same steps.
TEST(Streams, FileStreamSizeAndPositionFollowTheFile) {
    struct Case {
        const char* what;
        uint16_t mode;
        QByteArray before; // the file's bytes before the stream opens it
    };
    const Case cases[] = {
        {"new file", fmCreate, {}},
        {"existing file replaced", fmCreate, QByteArray("old bytes here")},
        {"existing file, others kept out", fmOpenReadWrite | fmShareExclusive, QByteArray("0123456789abcdefghij")},
        {"existing file read and written", fmOpenReadWrite | fmShareDenyWrite, QByteArray("0123456789")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath("f.bin");
        if (!c.before.isNull()) SaveBytesToFile(path, c.before);
        QByteArray held = c.mode == fmCreate ? QByteArray() : c.before;
        TMemoryStream memory(held);
        {
            TFileStream file(path, c.mode);
            const auto same = [&](const char* step) {
                EXPECT_EQ(file.Size(), memory.Size()) << step;
                EXPECT_EQ(file.Position(), memory.Position()) << step;
                EXPECT_EQ(file.Remaining(), memory.Remaining()) << step;
            };
            const auto both = [&](const auto& step) { step(static_cast<TStream&>(file)), step(static_cast<TStream&>(memory)); };
            same("open");
            both([](TStream& s) { s.Seek(0, TSeekOrigin::soEnd); });
            same("seek to the end");
            both([](TStream& s) { s.WriteBytes("twelve bytes"); });
            same("append");
            both([](TStream& s) { s.Seek(3, TSeekOrigin::soBeginning); s.WriteBytes("ab"); });
            same("overwrite inside");
            both([](TStream& s) { s.Seek(4, TSeekOrigin::soEnd); });
            same("seek past the end");
            both([](TStream& s) { s.WriteU8('z'); });
            same("write past the end");
            both([](TStream& s) { s.Seek(-6, TSeekOrigin::soCurrent); s.WriteBytes("0123456789"); });
            same("write across the end");
            both([](TStream& s) { s.SetSize(9); });
            same("shrink");
            both([](TStream& s) { s.Seek(-2, TSeekOrigin::soEnd); s.WriteBytes("xyz"); });
            same("write after shrinking");
            both([](TStream& s) { s.SetSize(20); s.Seek(0, TSeekOrigin::soEnd); });
            same("grow");
        }
        QFile written(path);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll().toHex().toStdString(), memory.Bytes().toHex().toStdString());
    }
}

// A read that lets others write sees the file as it is now, not as it was opened.
TEST(Streams, FileStreamSharedReadSeesTheFileGrow) {
    QTemporaryDir dir;
    const QString path = dir.filePath("growing.bin");
    SaveBytesToFile(path, QByteArray("four"));
    TFileStream reader(path, fmOpenRead | fmShareDenyNone);
    EXPECT_EQ(reader.Size(), 4);
    QFile writer(path);
    ASSERT_TRUE(writer.open(QIODevice::Append));
    ASSERT_EQ(writer.write("more"), 4);
    writer.close();
    EXPECT_EQ(reader.Size(), 8);
    EXPECT_EQ(reader.Seek(0, TSeekOrigin::soEnd), 8);
}

TEST(Streams, CopyFromZeroCopiesWholeSource) {
    TMemoryStream src(QByteArray("hello"));
    src.SetPosition(3);
    TMemoryStream dst;
    EXPECT_EQ(dst.CopyFrom(src, 0), 5);
    EXPECT_EQ(dst.Bytes(), QByteArray("hello"));
}

TEST(Streams, ByteReaderStopsAtTheEnd) {
    const uint8_t data[] = {0x01, 0x02, 0x03, 0x04, 0x05};
    TByteReader r(data, sizeof data);
    EXPECT_EQ(r.U16BE(), 0x0102);
    EXPECT_EQ(r.U16LE(), 0x0403);
    EXPECT_THROW(r.U16LE(), EReadError);
    EXPECT_EQ(r.Pos(), 4u);
    EXPECT_THROW(r.Skip(size_t(-1)), EReadError);
    EXPECT_THROW(r.Seek(6), EReadError);
}

TEST(Streams, SaveToFileReplacesTheTargetWhole) {
    QTemporaryDir dir;
    const QString path = dir.filePath("out.bin");
    TMemoryStream first(QByteArray("a longer first content"));
    first.SaveToFile(path);
    TMemoryStream second(QByteArray("short"));
    second.SaveToFile(path);
    TMemoryStream back;
    back.LoadFromFile(path);
    EXPECT_EQ(back.Bytes(), QByteArray("short"));
    EXPECT_THROW(second.SaveToFile(dir.filePath("no/such/folder/x")), EFCreateError);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"out.bin"}); // no temporary left behind
}

TEST(Streams, DirectNewFilesStillReplaceExistingFilesWhole) {
    const TDirectNewFiles direct;
    QTemporaryDir dir;
    const QString path = dir.filePath("out.bin");
    TMemoryStream(QByteArray("a longer first content")).SaveToFile(path);
    TMemoryStream(QByteArray("short")).SaveToFile(path);
    TMemoryStream back;
    back.LoadFromFile(path);
    EXPECT_EQ(back.Bytes(), QByteArray("short"));
    EXPECT_THROW(SaveBytesToFile(dir.filePath("no/such/folder/x"), "x"), EFCreateError);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"out.bin"});
}

// A batch replaces an existing file through a renamed temporary file: the old file's
// permissions stay, a link is written through rather than replaced, and nothing else is left.
TEST(Streams, BatchReplacementKeepsPermissionsAndLinks) {
    QTemporaryDir dir;
    const QString path = dir.filePath("out.bin"), link = dir.filePath("link.bin");
    SaveBytesToFile(path, "old");
    const auto permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    ASSERT_TRUE(QFile::setPermissions(path, permissions));
    ASSERT_TRUE(QFile::link(path, link));
    {
        const TDirectNewFiles batch;
        SaveBytesToFile(path, "new content");
        SaveBytesToFile(link, "through the link");
    }
    EXPECT_EQ(QFileInfo(path).permissions() & 0x7077, permissions);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("through the link"));
    QStringList names = QDir(dir.path()).entryList(QDir::Files | QDir::System);
    names.sort();
    EXPECT_EQ(names, (QStringList{"link.bin", "out.bin"}));
}

// A write cut short (here by the file size limit) leaves neither a partial new file nor a
// damaged old one, with and without direct new files.
TEST(Streams, FailedSaveLeavesNoPartialFile) {
    struct Case {
        bool direct;
        bool existing;
    };
    for (const Case c : {Case{false, false}, Case{false, true}, Case{true, false}, Case{true, true}}) {
        SCOPED_TRACE(testing::Message() << "direct " << c.direct << ", existing " << c.existing);
        QTemporaryDir dir;
        const QString path = dir.filePath("out.bin");
        if (c.existing) SaveBytesToFile(path, "old");
        std::optional<TDirectNewFiles> direct;
        if (c.direct) direct.emplace();
        QString message;
        {
            test::TFileSizeLimit limit(100);
            try {
                SaveBytesToFile(path, QByteArray(1000, 'x'));
                ADD_FAILURE() << "nothing raised";
            } catch (const EWriteError& e) {
                message = e.Message();
            }
        }
        // The message names the file and gives the system's reason.
        EXPECT_EQ(message.toStdString(),
                  QStringLiteral("Cannot write file \"%1\". %2").arg(path, QString::fromLocal8Bit(strerror(EFBIG))).toStdString());
        if (c.existing) {
            TMemoryStream back;
            back.LoadFromFile(path);
            EXPECT_EQ(back.Bytes(), QByteArray("old"));
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"out.bin"});
        } else {
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{});
        }
    }
}

// A file written as it is made holds what a memory stream given the same writes holds: sizes
// patched in while their bytes are pending and after they reached the file, blocks larger than
// the buffer, a write over the end. Alone and in a batch, over no file and over an old one.
TEST(Streams, SaveFileStreamHoldsWhatTheWriterMade) {
    const auto writes = [](TStream& s) {
        for (int block = 0; block < 3; ++block) {
            const int64_t sizeAt = s.Position();
            s.WriteU32LE(0);
            for (int i = 0; i < 50000; ++i) s.WriteU32LE(uint32_t(i * 7 + block));
            s.WriteBytes(QByteArray(block == 1 ? 3 * 1024 * 1024 : 17, char('a' + block)));
            const int64_t end = s.Position();
            s.SetPosition(sizeAt);
            s.WriteU32LE(uint32_t(end - sizeAt));
            s.SetPosition(end);
        }
        s.SetPosition(2);
        s.WriteU16LE(0xBEEF);
        s.Seek(-10, TSeekOrigin::soEnd);
        s.WriteBytes("mid");
        s.Seek(-2, TSeekOrigin::soEnd);
        s.WriteBytes("tail!");
    };
    TMemoryStream expected;
    writes(expected);
    for (const bool batch : {false, true}) {
        for (const bool existing : {false, true}) {
            SCOPED_TRACE(testing::Message() << "batch " << batch << ", existing " << existing);
            QTemporaryDir dir;
            const QString path = dir.filePath("out.bin");
            if (existing) SaveBytesToFile(path, "old");
            {
                std::optional<TDirectNewFiles> direct;
                if (batch) direct.emplace();
                TSaveFileStream file(path);
                writes(file);
                EXPECT_EQ(file.Size(), expected.Size());
                file.Commit();
            }
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_TRUE(f.readAll() == expected.Bytes());
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.bin"});
        }
    }
}

// A file stream dropped before its commit, or whose bytes do not all reach the disk, leaves the
// old file (or none) and nothing else; the error names the file and the system's reason.
TEST(Streams, SaveFileStreamNotCommittedKeepsTheOldFile) {
    for (const bool batch : {false, true}) {
        for (const bool existing : {false, true}) {
            for (const bool full : {false, true}) {
                SCOPED_TRACE(testing::Message() << "batch " << batch << ", existing " << existing << ", full " << full);
                QTemporaryDir dir;
                const QString path = dir.filePath("out.bin");
                if (existing) SaveBytesToFile(path, "old");
                std::optional<TDirectNewFiles> direct;
                if (batch) direct.emplace();
                QString message;
                {
                    TSaveFileStream file(path);
                    file.WriteBytes(QByteArray(3 * 1024 * 1024, 'x'));
                    file.WriteBytes("more");
                    if (full) {
                        test::TFileSizeLimit limit(100);
                        try {
                            file.Commit();
                            ADD_FAILURE() << "nothing raised";
                        } catch (const EWriteError& e) {
                            message = e.Message();
                        }
                    }
                }
                if (full)
                    EXPECT_EQ(message.toStdString(),
                              QStringLiteral("Cannot write file \"%1\". %2").arg(path, QString::fromLocal8Bit(strerror(EFBIG))).toStdString());
                QStringList names = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
                EXPECT_EQ(names, existing ? QStringList{"out.bin"} : QStringList{});
                if (existing) {
                    TMemoryStream back;
                    back.LoadFromFile(path);
                    EXPECT_EQ(back.Bytes(), QByteArray("old"));
                }
            }
        }
    }
    QTemporaryDir dir;
    EXPECT_THROW(TSaveFileStream(dir.filePath("no/such/folder/x")), EFCreateError);
}

// While a TSyncWhileAnswering lives on the thread, Commit hands it the sync of the data: the job
// runs on another thread with every byte already in the temporary file and the old file still in
// place, and the rename follows it. A run that fails (the sync's error) raises from Commit and
// leaves the old file and nothing else; a batch's file (no sync) does not ask it. Written maps
// the bytes written so far.
TEST(SaveFileStream, CommitSyncsThroughTheLiveRunBeforeTheRename) {
    const QByteArray bytes(3 << 20, 'x');
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "the run fails" : "the run syncs");
        QTemporaryDir dir;
        const QString path = dir.filePath("out.bin");
        {
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        int runs = 0;
        QStringList during;
        QByteArray targetDuring;
        const TSyncWhileAnswering sync([&](const std::function<void()>& job) {
            ++runs;
            // A temporary file with a name (where the system makes none without) holds every byte.
            during = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
            for (const QString& name : during)
                if (name != "out.bin") EXPECT_EQ(QFileInfo(dir.filePath(name)).size(), bytes.size() + 1);
            QFile target(path);
            EXPECT_TRUE(target.open(QIODevice::ReadOnly));
            targetDuring = target.readAll();
            std::thread aside(job);
            aside.join();
            if (fails) throw EWriteError(QStringLiteral("Cannot write file \"%1\". Input/output error").arg(path));
        });
        {
            TSaveFileStream file(path);
            file.WriteBytes(bytes);
            file.WriteBytes("y");
            EXPECT_EQ(file.Written(), bytes + "y");
            if (fails) EXPECT_THROW(file.Commit(), EWriteError);
            else file.Commit();
        }
        EXPECT_EQ(runs, 1);
        EXPECT_TRUE(during.contains("out.bin")) << during.join(',').toStdString();
        EXPECT_EQ(targetDuring, QByteArray("old"));
        QFile back(path);
        ASSERT_TRUE(back.open(QIODevice::ReadOnly));
        EXPECT_EQ(back.readAll(), fails ? QByteArray("old") : bytes + "y");
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.bin"});
        const TDirectNewFiles batch;
        TSaveFileStream direct(dir.filePath("new.bin"));
        direct.WriteBytes("z");
        direct.Commit();
        EXPECT_EQ(runs, 1);
    }
}

TEST(SharedBytes, ShareTheBlockAndCopyBeforeWrites) {
    QByteArray whole("0123456789");
    struct Case {
        int64_t from, count;
        const char* expected;
    } cases[] = {
        {2, 3, "234"}, {0, 10, "0123456789"}, {8, 5, "89"}, {-3, 2, "01"}, {12, 1, ""}, {4, 0, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(SharedBytes(whole, c.from, c.count), QByteArray(c.expected)) << c.from;

    QByteArray slice = SharedBytes(whole, 2, 3);
    EXPECT_TRUE(BytesInside(slice.constData(), slice.size(), whole));
    EXPECT_FALSE(BytesInside(slice.constData(), whole.size(), whole));
    // A write on either side leaves the other as it was.
    slice[0] = 'x';
    EXPECT_EQ(slice, QByteArray("x34"));
    EXPECT_EQ(whole, QByteArray("0123456789"));
    const QByteArray kept = SharedBytes(whole, 2, 3);
    whole[2] = 'y';
    EXPECT_EQ(kept, QByteArray("234"));

    // The last holder keeps the block alive, and growing it stays within what it holds.
    QByteArray last;
    {
        QByteArray block(1000, 'a');
        block[500] = 'b';
        last = SharedBytes(block, 499, 3);
    }
    EXPECT_EQ(last, QByteArray("aba"));
    last.append("zz");
    EXPECT_EQ(last, QByteArray("abazz"));

    // Bytes nobody owns are copied.
    char raw[] = "abcdef";
    const QByteArray view = QByteArray::fromRawData(raw, 6);
    const QByteArray copy = SharedBytes(view, 1, 2);
    raw[1] = 'X';
    EXPECT_EQ(copy, QByteArray("bc"));
}

// A file stream that cannot take its bytes says which file and why, at the write that failed.
TEST(Streams, FileStreamWriteErrorNamesTheFileAndTheReason) {
    QTemporaryDir dir;
    const QString path = dir.filePath("stream.bin");
    TFileStream file(path, fmCreate);
    QString message;
    {
        test::TFileSizeLimit limit(100);
        try {
            file.WriteBytes(QByteArray(64 * 1024, 'x'));
            ADD_FAILURE() << "nothing raised";
        } catch (const EWriteError& e) {
            message = e.Message();
        }
    }
    EXPECT_EQ(message.toStdString(),
                  QStringLiteral("Cannot write file \"%1\". %2").arg(path, QString::fromLocal8Bit(strerror(EFBIG))).toStdString());
}
