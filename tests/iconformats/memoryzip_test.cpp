// The in-memory zip archive against unzip, zipinfo and Python's zipfile, and against hostile files.
#include "iconformats/memoryzip.h"
#include "platform/streams.h"
#include "support/AllocWatch.h"
#include "support/Oracle.h"
#include "support/Raises.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace glint {
namespace {

const char* const kPython = "/usr/bin/python3";

// Writes the archive to memory and returns its bytes, so tests can compare or damage them without
// a file.
QByteArray Saved(const TZipMemoFile& zip) {
    TMemoryStream s;
    zip.SaveToStream(s);
    return s.Bytes();
}

TEST(ZipMemoFile, OneSmallEntryIsByteExactAndStandardToolsAcceptIt) {
    QTemporaryDir dir;
    TZipMemoFile zip;
    zip.SetEntryData(zip.AddEntry("a.txt"), "abc");
    const QString path = dir.filePath("a.zip");
    zip.SaveToFile(path);
    const QByteArray bytes = test::ReadWholeFile(path);
    // abc deflates to 5 bytes: 30 + 5 + 5, 46 + 5, 22.
    EXPECT_EQ(bytes.size(), 113);
    EXPECT_EQ(ZipCrc32("abc"), 0x352441C2u);
    // The local record stores the CRC at offset 14 in little-endian order, hence the reversed
    // bytes of 0x352441C2.
    EXPECT_EQ(bytes.mid(14, 4), QByteArray::fromHex("c2412435"));
    // The central record starts at 40, after 30 header, 5 name and 5 data bytes, and repeats the
    // CRC at its offset 16.
    EXPECT_EQ(bytes.mid(40 + 16, 4), QByteArray::fromHex("c2412435"));
    ASSERT_TRUE(test::RunOracle("unzip", {"-t", path}, "unzip"));
    QByteArray out;
    ASSERT_TRUE(test::RunOracle("unzip", {"-p", path, "a.txt"}, "unzip", &out));
    EXPECT_EQ(out, "abc");
    ASSERT_TRUE(test::RunOracle(kPython, {"-m", "zipfile", "-t", path}, "python3"));
    ASSERT_TRUE(test::RunOracle("zipinfo", {path}, "unzip", &out));
    // "defN" is how zipinfo shows normal deflate; a stored entry would read "stor".
    EXPECT_TRUE(out.contains("defN")) << out.constData();
}

TEST(ZipMemoFile, EmptyArchiveIsTheEndRecordAlone) {
    TZipMemoFile zip;
    const QByteArray bytes = Saved(zip);
    // Signature and 18 zero bytes make the 22-byte end record, with counts, sizes and comment
    // length all 0.
    EXPECT_EQ(bytes, QByteArray::fromHex("504b0506") + QByteArray(18, '\0'));
}

TEST(ZipMemoFile, EntriesReadBackAndNonAsciiNamesAreMarkedUtf8) {
    QTemporaryDir dir;
    QByteArray big;
    for (int i = 0; i < 100000; ++i) big += char(i * 7 % 251);
    TZipMemoFile zip;
    zip.SetEntryData(zip.AddEntry("plain.bin"), big);
    zip.SetEntryData(zip.AddEntry(QStringLiteral("Ärger/naïve.txt")), "text");
    // An entry that is never given data still has to be written and counted.
    zip.AddEntry("empty");
    // Zip times have a resolution of two seconds, so an even second can be stored exactly.
    zip.SetEntryDate(0, QDateTime(QDate(2020, 5, 17), QTime(13, 45, 30)));
    const QString path = dir.filePath("b.zip");
    zip.SaveToFile(path);
    const QByteArray bytes = test::ReadWholeFile(path);
    EXPECT_EQ(bytes.at(6) & 0x08, 0);  // ASCII name: flags 0
    TZipMemoFile back;
    back.LoadFromFile(path);
    ASSERT_EQ(back.GetCount(), 3);
    EXPECT_EQ(back.ReadEntry(0), big);
    EXPECT_EQ(back.EntryName(1), QStringLiteral("Ärger/naïve.txt"));
    EXPECT_EQ(back.ReadEntry(1), "text");
    QByteArray out;
    ASSERT_TRUE(test::RunOracle("zipinfo", {path}, "unzip", &out));
    EXPECT_TRUE(QString::fromUtf8(out).contains(QStringLiteral("Ärger/naïve.txt"))) << out.constData();
    // The date format of zipinfo depends on its build, so either spelling is accepted.
    EXPECT_TRUE(out.contains("20-May-17 13:45") || out.contains("2020-05-17")) << out.constData();
    ASSERT_TRUE(test::RunOracle(kPython, {"-m", "zipfile", "-t", path}, "python3"));
}

TEST(ZipMemoFile, BadIndexesAndDamagedContentRaise) {
    TZipMemoFile zip;
    // Index 0 is already out of range in an empty archive. The checks below try the count itself
    // and -1.
    EXPECT_EQ(test::MessageOf<Exception>([&] { zip.ReadEntry(0); }), QStringLiteral("Index out of range."));
    zip.SetEntryData(zip.AddEntry("x.txt"), QByteArray(1000, 'x'));
    EXPECT_EQ(test::MessageOf<Exception>([&] { zip.SetEntryData(1, "a"); }), QStringLiteral("Index out of range."));
    EXPECT_EQ(test::MessageOf<Exception>([&] { zip.SetEntryDate(-1, QDateTime()); }),
              QStringLiteral("Index out of range."));
    QByteArray bytes = Saved(zip);
    // Flips one bit of the CRC in the local record. Loading still succeeds, as the content is
    // checked when the entry is read.
    bytes[14] = char(bytes[14] ^ 1);  // CRC
    TZipMemoFile back;
    TMemoryStream s(bytes);
    back.LoadFromStream(s);
    EXPECT_EQ(test::MessageOf<EZipFileCRCError>([&] { back.ReadEntry(0); }), QStringLiteral("CRC Error in \"x.txt\"."));
}

// Files from outside: other tools' data-descriptor zips are refused, lengths past the end raise,
// a huge declared size allocates nothing large, files without a local record hold no entry.
TEST(ZipMemoFile, HostileFilesAreRefusedWithoutLargeAllocations) {
    QTemporaryDir dir;
    QByteArray streamed;
    // The writer class offers no seek or tell, so zipfile cannot go back to fill in the sizes and
    // puts them in a data descriptor after the data.
    ASSERT_TRUE(test::RunOracle(kPython,
                                {"-c",
                                 "import sys, zipfile\n"
                                 "class W:\n"
                                 "    def __init__(self): self.out = sys.stdout.buffer\n"
                                 "    def write(self, b): return self.out.write(b)\n"
                                 "    def flush(self): self.out.flush()\n"
                                 "with zipfile.ZipFile(W(), 'w', zipfile.ZIP_DEFLATED) as z: z.writestr('a.txt', 'abc' * 50)\n"},
                                "python3", &streamed));
    // Bit 3 of the flags announces the data descriptor. Without it the first case below would test
    // an ordinary archive.
    ASSERT_TRUE(streamed.at(6) & 0x08) << "zipfile wrote no data descriptor";
    TZipMemoFile zip;
    zip.SetEntryData(zip.AddEntry("a.txt"), "abc");
    const QByteArray good = Saved(zip);
    QByteArray declaredHuge = good;
    // Offset 22 is the uncompressed size; the little-endian bytes read 0x7FFFFFFF, one less than 2
    // GiB.
    declaredHuge.replace(22, 4, QByteArray::fromHex("ffffff7f"));
    // Header and name take 35 bytes, so 38 leaves three of the five data bytes.
    QByteArray cut = good.left(38);
    QByteArray compressedPastEnd = good;
    // Offset 18 is the compressed size, here 0x0FFFFFFF in a file of 113 bytes.
    compressedPastEnd.replace(18, 4, QByteArray::fromHex("ffffff0f"));
    const struct {
        const char* name;
        QByteArray bytes;
        bool raises;
    } cases[] = {
        {"data descriptor", streamed, true},
        {"declared 2 GiB", declaredHuge, true},
        {"cut inside the data", cut, true},
        {"compressed size past the end", compressedPastEnd, true},
        {"no local record", QByteArray(4096, 'A'), false},
        {"odd length", QByteArray("PK\x03"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TZipMemoFile back;
        TMemoryStream s(c.bytes);
        // Started after the input is copied into its stream, so that copy does not count towards
        // the limit.
        test::AllocWatch watch;
        if (c.raises) {
            EXPECT_THROW(back.LoadFromStream(s), EReadError);
        } else {
            // Without a local record there is nothing to refuse: loading succeeds and leaves the
            // archive empty.
            back.LoadFromStream(s);
            EXPECT_EQ(back.GetCount(), 0);
        }
        EXPECT_LT(watch.Largest(), size_t(1) << 20);
    }
    // A false uncompressed size below the cap: inflation stops at the data's end, the check fails.
    QByteArray lying = good;
    lying.replace(22, 4, QByteArray::fromHex("00000010"));  // 256 MiB
    TZipMemoFile back;
    TMemoryStream s(lying);
    // This size passes the load, unlike the 2 GiB one above, so the limit on memory has to hold in
    // ReadEntry as well.
    back.LoadFromStream(s);
    // Watches the read alone; the load is already done.
    test::AllocWatch watch;
    EXPECT_THROW(back.ReadEntry(0), EZipFileCRCError);
    EXPECT_LT(watch.Largest(), size_t(1) << 20);
}

// An entry written as it is made (in pieces of any size, a whole megabyte of varied bytes) is the
// archive an entry set whole gives, byte for byte, and unzip reads it back; a content that seeks
// is refused.
TEST(ZipMemoFile, AnEntryWrittenAsItIsMadeIsTheEntrySetWhole) {
    QByteArray content;
    // The changing shift varies the bytes. The product exceeds 32 bits for large i, which is well
    // defined because it is unsigned.
    for (uint32_t i = 0; i < (1u << 20); ++i) content += char((i * 7919u) >> (i % 13));
    const QDateTime date(QDate(2024, 5, 6), QTime(7, 8, 10));
    TMemoryStream whole;
    {
        TZipMemoFile zip;
        // BeginWrite comes before the first entry and EndWrite after the last, with the entries
        // added in between.
        zip.BeginWrite(whole);
        const int entry = zip.AddEntry("part.bin");
        zip.SetEntryData(entry, content);
        zip.SetEntryDate(entry, date);
        zip.SetEntryData(zip.AddEntry("Readme.txt"), "read me");
        // The readme is the second entry, index 1. Dates are part of the archive, so both archives
        // need the same ones.
        zip.SetEntryDate(1, date);
        zip.EndWrite();
    }
    TMemoryStream made;
    {
        TZipMemoFile zip;
        zip.BeginWrite(made);
        // Adds the entry and takes its content from the callback, so the readme that follows is
        // again index 1.
        zip.WriteEntryFrom("part.bin", date, [&](TStream& s) {
            // The pieces grow as 1, 4, 13, 40, 121 and so on, wrapping at 70001, and the last is
            // cut to what remains. The position advances by the old step before the next is
            // computed.
            for (qsizetype at = 0, step = 1; at < content.size(); at += step, step = step * 3 % 70001 + 1)
                s.WriteBuffer(content.constData() + at, std::min(step, content.size() - at));
        });
        zip.SetEntryData(zip.AddEntry("Readme.txt"), "read me");
        zip.SetEntryDate(1, date);
        zip.EndWrite();
    }
    // Equal bytes mean that the piece sizes leave no trace in the compressed data or the records.
    EXPECT_EQ(made.Bytes(), whole.Bytes());
    QTemporaryDir dir;
    const QString path = dir.filePath("a.zip");
    made.SaveToFile(path);
    QByteArray out;
    ASSERT_TRUE(test::RunOracle("unzip", {"-p", path, "part.bin"}, "unzip", &out));
    EXPECT_EQ(out, content);
    TMemoryStream seeks;
    TZipMemoFile zip;
    zip.BeginWrite(seeks);
    // The content goes out as it arrives, so the stream given to the callback refuses to move, and
    // its exception passes through WriteEntryFrom to the caller.
    EXPECT_THROW(zip.WriteEntryFrom("x", date, [](TStream& s) { s.SetPosition(0); }), EStreamError);
}

} // namespace
} // namespace glint
