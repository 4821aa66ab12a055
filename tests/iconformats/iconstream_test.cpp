// The byte layout of icon streams: directory checks, the writer inside larger streams, the
// resource-script form and the frame search of animated cursors.
#include "iconformats/iconstream.h"
#include "module_builder.h"

#include "platform/endian.h"
#include "platform/streams.h"

#include <gtest/gtest.h>

using namespace glint;
using namespace glint::test;

namespace {

// Builds icon and cursor streams byte by byte and checks what the reading and writing functions
// make of them. The helpers supply the input: images with a filler byte as data, a raw directory
// whose offsets and byte counts the test chooses, and a RIFF file around streams made by the
// writer itself. Some tests put the stream behind a prefix, since offsets in a directory count
// from its own first byte and not from the start of the surrounding stream. The entry made here
// leaves its byte count at zero, so a count read back can only come from the writer.
TIconStreamImage Image(uint8_t w, int bytes, char fill) {
    TIconStreamImage im;
    im.entry = {w, w, 0, 0, 1, 0, 32, 0, 0, 0, 0, 0};
    im.data = QByteArray(bytes, fill);
    return im;
}

// A directory of the given (byte count, offset) pairs followed by enough data.
QByteArray Directory(const std::vector<std::pair<uint32_t, uint32_t>>& entries, int dataSize) {
    QByteArray b(6 + 16 * int(entries.size()), '\0');
    Put16(b, 2, 1);
    Put16(b, 4, uint16_t(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        // The width byte doubles as a tag: entry i gets 16 + i, so a test can subtract 16 and tell
        // which entries survived the reading.
        b[int(6 + 16 * i)] = char(16 + i);
        Put32(b, int(6 + 16 * i + 8), entries[i].first);
        Put32(b, int(6 + 16 * i + 12), entries[i].second);
    }
    b.resize(b.size() + dataSize, 'd');
    return b;
}

TEST(IconStream, WriterCountsOffsetsFromItsStart) {
    const std::vector<TIconStreamImage> images = {Image(16, 100, 'a'), Image(32, 300, 'b')};
    // The stored offsets must be the same for each prefix: header and two entries take 6 + 32 = 38
    // bytes, so the images start at 38 and 38 + 100 = 138.
    for (int prefix : {0, 7, 1000}) {
        TMemoryStream s;
        s.WriteBytes(QByteArray(prefix, 'p'));
        WriteIconStream(s, 2, images);
        const QByteArray all = s.Bytes();
        ASSERT_EQ(all.size(), prefix + 6 + 32 + 400) << prefix;
        const uint8_t* d = reinterpret_cast<const uint8_t*>(all.constData()) + prefix;
        EXPECT_EQ(GetU16LE(d + 2), 2);
        EXPECT_EQ(GetU16LE(d + 4), 2);
        EXPECT_EQ(GetU32LE(d + 6 + 12), 38u) << prefix;
        EXPECT_EQ(GetU32LE(d + 22 + 12), 138u) << prefix;
        EXPECT_EQ(all.mid(prefix + 38, 100), QByteArray(100, 'a'));
        EXPECT_EQ(all.mid(prefix + 138, 300), QByteArray(300, 'b'));

        // And read back from the same place.
        s.SetPosition(prefix);
        TIconDirHeader h;
        ASSERT_TRUE(ReadIconDirHeader(s, h));
        ASSERT_TRUE(IsValidIconDir(h));
        // The reader is given the directory's start besides the stream position, because the
        // stored offsets are relative to that start.
        const auto items = ReadIconDirItems(s, prefix, h.idCount);
        ASSERT_EQ(items.size(), 2u);
        EXPECT_EQ(items[1].offset, 138u);
        EXPECT_EQ(items[1].ByteCount(), 300u);
    }
    TMemoryStream empty;
    // With no images not even the six header bytes are written.
    WriteIconStream(empty, 1, {});
    EXPECT_EQ(empty.Size(), 0);
}

TEST(IconStream, DirectoryEntryChecks) {
    // Offsets after a 3-entry directory start at 54.
    struct {
        const char* name;
        std::vector<std::pair<uint32_t, uint32_t>> entries;
        int dataSize;
        // A bad offset ends the reading, a bad byte count costs just its own entry. Entry 1 ends
        // at byte 38, so offset 37 drops it and entry 2 as well, while 38 passes. 154 + 301 = 455
        // exceeds the 354 bytes of the stream, but 254 + 46 = 300 fits. In 32-bit arithmetic 54 +
        // 0xFFFFFFFF would wrap to 53 and seem to fit.
        std::vector<int> kept; // indexes of the entries kept
    } const cases[] = {
        {"all good", {{100, 54}, {100, 154}, {100, 254}}, 300, {0, 1, 2}},
        {"second points back into the directory", {{100, 54}, {100, 6}, {100, 254}}, 300, {0}},
        {"second points into its own entry", {{100, 54}, {100, 37}, {100, 254}}, 300, {0}},
        {"second starts right behind its entry", {{100, 54}, {100, 38}, {100, 254}}, 300, {0, 1, 2}},
        {"first offset at the end", {{100, 354}, {100, 154}, {100, 254}}, 300, {}},
        {"40 bytes or less skipped", {{40, 54}, {41, 154}, {0, 254}}, 300, {1}},
        {"data beyond the end skipped", {{100, 54}, {301, 154}, {46, 254}}, 300, {0, 2}},
        {"byte count of 4 GB skipped", {{0xFFFFFFFFu, 54}, {100, 154}, {100, 254}}, 300, {1, 2}},
    };
    for (const auto& c : cases) {
        for (int prefix : {0, 13}) {
            QByteArray b = QByteArray(prefix, 'x') + Directory(c.entries, c.dataSize);
            TMemoryStream s(b);
            s.SetPosition(prefix);
            TIconDirHeader h;
            ASSERT_TRUE(ReadIconDirHeader(s, h));
            const auto items = ReadIconDirItems(s, prefix, h.idCount);
            std::vector<int> kept;
            for (const auto& it : items)
                kept.push_back(it.entry[0] - 16);
            EXPECT_EQ(kept, c.kept) << c.name << " at " << prefix;
        }
    }
    // A directory that claims more entries than the stream holds stops at the end.
    QByteArray cut = Directory({{100, 22}}, 100);
    // The stream is 22 + 100 = 122 bytes long, so a second entry would be taken from the 'd'
    // filler, with an offset of 0x64646464 far outside it.
    Put16(cut, 4, 60000);
    TMemoryStream s(cut);
    TIconDirHeader h;
    ReadIconDirHeader(s, h);
    EXPECT_EQ(ReadIconDirItems(s, 0, h.idCount).size(), 1u);
}

TEST(IconStream, HeaderValidity) {
    struct {
        // The lengths are passed explicitly because the literals contain zero bytes, where a plain
        // C string would end.
        QByteArray bytes;
        bool readable, valid;
    } const cases[] = {
        {QByteArray("\0\0\1\0\1\0", 6), true, true},
        {QByteArray("\0\0\2\0\1\0", 6), true, true},
        {QByteArray("\0\0\3\0\1\0", 6), true, false},
        {QByteArray("\1\0\1\0\1\0", 6), true, false},
        {QByteArray("\0\0\1\0\1", 5), false, false},
    };
    for (const auto& c : cases) {
        TMemoryStream s(c.bytes);
        TIconDirHeader h;
        EXPECT_EQ(ReadIconDirHeader(s, h), c.readable);
        // Validity is asked only after a successful read, so the five-byte case does not judge a
        // header that was not read in full.
        EXPECT_EQ(c.readable && IsValidIconDir(h), c.valid);
    }
}

TEST(IconStream, ResourceScript) {
    struct {
        // Letters are put in upper case, digits and the underscore stay, and other characters are
        // dropped, accented letters included. The fallback is used only when nothing is left, as
        // with "--- ".
        const char* given;
        const char* fallback;
        const char* name;
    } const names[] = {
        {"Icon-1 a", "ICON1", "ICON1A"},
        {"--- ", "ICON1", "ICON1"},
        {"", "CURSOR1", "CURSOR1"},
        {"my_cursor2", "CURSOR1", "MY_CURSOR2"},
        {"\xC3\xA9t\xC3\xA9", "ICON1", "T"},
    };
    for (const auto& n : names)
        EXPECT_EQ(ResourceScriptName(QString::fromUtf8(n.given), n.fallback), QString(n.name))
            << n.given;

    QByteArray stream;
    // Eighteen bytes fill one row of 16 and start a second; the last is 17 * 15 = 255, so the
    // values run from 00 to FF.
    for (int i = 0; i < 18; ++i)
        stream.append(char(i * 15));
    EXPECT_EQ(ResourceScriptText("Icon-1 a", "ICON", "ICON1", stream),
              QByteArray("ICON1A ICON\r\n{\r\n"
                         "'00 0F 1E 2D 3C 4B 5A 69 78 87 96 A5 B4 C3 D2 E1'\r\n"
                         "'F0 FF'\r\n}\r\n"));
    // Exactly 16 bytes must give one row, with no empty second one.
    EXPECT_EQ(ResourceScriptText("c", "CURSOR", "CURSOR1", QByteArray(16, '\xAB')),
              QByteArray("C CURSOR\r\n{\r\n'AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB'\r\n}\r\n"));
}

// An animated cursor with the given frame chunk names, each holding a one-image icon stream.
QByteArray AniFile(const std::vector<QByteArray>& chunkNames, const QByteArray& form = "ACON") {
    QByteArray frames = "fram";
    for (const QByteArray& name : chunkNames) {
        TMemoryStream icon;
        WriteIconStream(icon, 1, {Image(16, 60, 'i')});
        // Four zero bytes hold the place of the chunk size, which is patched in at offset 4
        // afterwards. The stream is 6 + 16 + 60 = 82 bytes, an even number, so the chunk needs no
        // RIFF padding byte.
        QByteArray chunk = name + QByteArray(4, '\0') + icon.Bytes();
        Put32(chunk, 4, uint32_t(icon.Size()));
        frames += chunk;
    }
    QByteArray list = "LIST" + QByteArray(4, '\0') + frames;
    // The list size counts the "fram" tag and the chunks, but not the eight bytes of "LIST" and
    // the size itself.
    Put32(list, 4, uint32_t(frames.size()));
    QByteArray anih = "anih" + QByteArray(4, '\0') + QByteArray(36, '\0');
    Put32(anih, 4, 36);
    QByteArray body = form + anih + list;
    QByteArray riff = "RIFF" + QByteArray(4, '\0') + body;
    Put32(riff, 4, uint32_t(body.size()));
    return riff;
}

TEST(IconStream, AniScan) {
    auto scan = [](const QByteArray& file, int stopAfter) {
        std::vector<int64_t> found;
        // The callback's result steers the scan: false ends it early, which still counts as
        // success, and a stopAfter of 0 lets it run to the end.
        const bool ok = ScanAniIconStreams(file, [&](int64_t pos) {
            found.push_back(pos);
            return stopAfter == 0 || int(found.size()) < stopAfter;
        });
        return std::make_pair(ok, found.size());
    };
    // The three spellings show that the chunk name is matched without regard to case.
    const QByteArray three = AniFile({"icon", "ICON", "Icon"});
    EXPECT_EQ(scan(three, 0), std::make_pair(true, size_t(3)));
    EXPECT_EQ(scan(three, 1), std::make_pair(true, size_t(1)));
    // Positions are those of the icon directories.
    ScanAniIconStreams(three, [&](int64_t pos) {
        EXPECT_EQ(three.mid(pos, 4), QByteArray("\0\0\1\0", 4));
        return true;
    });

    // A chunk named before the form: the form is searched for.
    QByteArray early = AniFile({"icon"}, "anih");
    // Offset 12 is right behind the form field, so "ACON" ends up at byte 14, off the usual
    // position 8.
    early.insert(12, "xxACON");
    Put32(early, 4, uint32_t(early.size() - 8));
    EXPECT_EQ(scan(early, 0), std::make_pair(true, size_t(1)));
    EXPECT_FALSE(scan(AniFile({"icon"}, "WAVE"), 0).first);
    QByteArray tooBig = three;
    // A correct size field is eight less than the file's length; this one claims more than the
    // file holds.
    Put32(tooBig, 4, uint32_t(three.size() + 1));
    EXPECT_FALSE(scan(tooBig, 0).first);
    // Chunks whose size or directory is wrong are passed over.
    QByteArray bad = three;
    const int first = int(bad.indexOf("icon"));
    Put32(bad, first + 4, 0);
    const int second = int(bad.indexOf("ICON"));
    bad[second + 8 + 2] = 3; // type 3
    EXPECT_EQ(scan(bad, 0), std::make_pair(true, size_t(1)));
    // Above the limit nothing is scanned.
    QByteArray huge = three;
    huge.resize(int(kMaxAniScanSize) + 1, '\0');
    // The size field is kept correct, so the length limit is the only reason left to refuse this
    // file.
    Put32(huge, 4, uint32_t(huge.size() - 8));
    EXPECT_FALSE(scan(huge, 0).first);
}

} // namespace
