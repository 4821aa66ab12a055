/*
 * Checks how integers, strings and string lists are written in compact form by comparing exact
 * bytes and then reading them back. Damaged input has to end in one fixed error, without a large
 * allocation and without changing the caller's list. The remaining tests read the start of a file
 * and compute checksums. Each test builds its own streams or files, so they can run in any order.
 */
#include "foundation/checksums.h"
#include "foundation/binarystreams.h"
#include "support/AllocWatch.h"
#include "support/Raises.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>

using namespace glint;

namespace {

QByteArray Hex(const char* text) { return QByteArray::fromHex(text); }

} // namespace

// Values from 0 to 251 take one byte. fc introduces 16 bits, fd alone stands for -1, and fe
// introduces 32 bits, low byte first. So 252 becomes fc fc 00 and 65536 becomes fe 00 00 01 00.
TEST(CompactInt, ByteForms) {
    struct {
        int32_t value;
        const char* hex;
    } cases[] = {
        {0, "00"},         {251, "fb"},           {252, "fcfc00"},         {65535, "fcffff"},
        {65536, "fe00000100"}, {-1, "fd"},        {-2, "fefeffffff"},     {INT32_MIN, "fe00000080"},
        {INT32_MAX, "feffffff7f"},
    };
    for (auto& c : cases) {
        TMemoryStream stream;
        WriteCompactInt(stream, c.value);
        EXPECT_EQ(stream.Bytes().toHex(), QByteArray(c.hex)) << c.value;
        stream.SetPosition(0);
        EXPECT_EQ(ReadCompactInt(stream), c.value);
        // The reader must consume exactly what was written, or the next value in a stream would be
        // read from the wrong place.
        EXPECT_EQ(stream.Position(), stream.Size());
    }
    // ff introduces no longer form: the reader takes it as the plain value 255.
    QByteArray ff = Hex("ff");
    TSpanStream lone(ff);
    EXPECT_EQ(ReadCompactInt(lone), 255);
}

TEST(CompactString, LengthThenBytes) {
    QString text(300, u'x');
    text[0] = QChar(0x20AC);  // the euro sign is 0x80 in the file's code page
    TMemoryStream stream;
    WriteCompactString(stream, text);
    WriteCompactString(stream, QString());
    // The length 300 is 0x012C and takes three bytes, fc 2c 01. The 300 characters take one byte
    // each, and the empty string is a single zero length.
    EXPECT_EQ(stream.Size(), 3 + 300 + 1);
    EXPECT_EQ(stream.Bytes().left(4).toHex(), QByteArray("fc2c0180"));
    EXPECT_EQ(stream.Bytes().right(1), QByteArray(1, '\0'));
    stream.SetPosition(0);
    EXPECT_EQ(ReadCompactString(stream), text);
    EXPECT_EQ(ReadCompactString(stream), QString());

    TMemoryStream raw;
    WriteCompactBytes(raw, QByteArray("\xff\x00z", 3));
    raw.SetPosition(0);
    EXPECT_EQ(ReadCompactBytes(raw), QByteArray("\xff\x00z", 3));
}

TEST(CompactStringList, WriteReadAndSkip) {
    TMemoryStream stream;
    WriteStringList(stream, nullptr);
    EXPECT_EQ(stream.Bytes().toHex(), QByteArray("00"));
    QStringList lines{"one", "", QString::fromUtf8("caf\u00e9")};
    WriteStringList(stream, lines);
    WriteCompactInt(stream, 77);
    // The first byte belongs to the null list, so the check starts at 1: count 3, length 3, then
    // the letters of "one".
    EXPECT_EQ(stream.Bytes().mid(1, 5).toHex(), QByteArray("03036f6e65"));

    stream.SetPosition(0);
    // The old entry must disappear, which shows that reading replaces the contents instead of
    // appending.
    QStringList read{"stale"};
    ReadStringList(stream, read);
    EXPECT_TRUE(read.isEmpty());
    ReadStringList(stream, read);
    EXPECT_EQ(read, lines);

    stream.SetPosition(1);
    ReadStringList(stream, nullptr);  // skipped: positioned after the strings
    EXPECT_EQ(ReadCompactInt(stream), 77);
}

// In the longer hex strings the length or count is written apart from the data after it.
// feffffff7f announces 2147483647 bytes with only two present, and fc0010 announces 4096 with one
// present.
TEST(CompactStream, DamagedStreamsRaiseAndAllocateNothingLarge) {
    struct Case {
        const char* what;
        const char* reader;  // I int, S string, L list
        const char* hex;
    } cases[] = {
        {"empty", "I", ""},
        {"16 bits cut short", "I", "fc01"},
        {"32 bits cut short", "I", "fe000000"},
        {"negative length", "S", "fd"},
        {"large negative length", "S", "fe00000080"},
        {"length beyond the bytes left", "S", "feffffff7f" "6162"},
        {"string cut short", "S", "05616263"},
        {"negative count", "L", "fd"},
        {"huge count", "L", "feffffff7f" "00"},
        {"second string missing", "L", "02" "0161"},
        {"string in the list cut short", "L", "01" "fc0010" "61"},
    };
    for (const Case& c : cases) {
        QByteArray bytes = Hex(c.hex);
        TSpanStream stream(bytes);
        QStringList list{"kept"};
        // The watch starts after the inputs are built, so their allocations aren't counted.
        // Reserving the announced 4096 bytes would already break the limit below.
        test::AllocWatch watch;
        QString message = test::MessageOf<EReadError>([&] {
            switch (*c.reader) {
            case 'I': ReadCompactInt(stream); break;
            case 'S': ReadCompactString(stream); break;
            default: ReadStringList(stream, list); break;
            }
        });
        EXPECT_EQ(message, "Invalid stream format") << c.what;
        EXPECT_LT(watch.Largest(), 4096u) << c.what;
        // A list that fails halfway must leave the caller's list as it was, even if its first
        // string was read correctly.
        EXPECT_EQ(list, QStringList{"kept"}) << c.what;
    }
}

TEST(FileHead, ReadsUpToTheFileSize) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString path = dir.filePath("head.bin");
    {
        TFileStream file(path, fmCreate);
        file.WriteBytes(QByteArray("0123456789"));
    }
    char buffer[16] = {};
    EXPECT_EQ(ReadFileHead(buffer, 4, path), 4);
    // The fifth byte is still zero, so no more than the four requested bytes were written to the
    // buffer.
    EXPECT_EQ(QByteArray(buffer, 5), QByteArray("0123\0", 5));
    EXPECT_EQ(ReadFileHead(buffer, 16, path), 10);
    // A request far beyond the file's size returns just its ten bytes.
    EXPECT_EQ(ReadFileHead(path, 1 << 30), QByteArray("0123456789"));
    EXPECT_THROW(ReadFileHead(buffer, 4, dir.filePath("missing")), EFOpenError);
    EXPECT_THROW(ReadFileHead(dir.filePath("missing"), 4), EFOpenError);
}

// The result is the bitwise complement of the usual CRC-32: 0xCBF43926 becomes 0x340BC6D9. A zero
// or negative length reads nothing and gives 0xFFFFFFFF.
TEST(Crc32, ComplementOfTheCommonCrc) {
    struct {
        const char* text;
        int64_t length;
        uint32_t crc;
    } cases[] = {
        {"abc", 3, 0xCADBBE3Du},
        {"123456789", 9, 0x340BC6D9u},  // common CRC-32 0xCBF43926
        {"abcdef", 3, 0xCADBBE3Du},     // only the first length bytes count
        {"abc", 0, 0xFFFFFFFFu},
        {"abc", -5, 0xFFFFFFFFu},
    };
    for (auto& c : cases) {
        EXPECT_EQ(Crc32Calc(c.text, c.length), c.crc) << c.text << " " << c.length;
        // Without a starting value, the update function must agree with the one-shot calculation.
        EXPECT_EQ(Crc32Update(c.text, c.length), c.crc);
    }
    EXPECT_EQ(Crc32Calc(QByteArray("abc")), 0xCADBBE3Du);
}
