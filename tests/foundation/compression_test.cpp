/*
 * Tests the compression library at three levels: the bare coders, the container that puts a header
 * in front of coded data, and the routines that work on files. Encode and Decode run a coder
 * alone, while Compress and Expand go through TMCompress, which decides between a container and
 * raw storage. Header builds containers by hand, so that damaged or locked input can be tried
 * without the library's writer. Expected bytes worked out by hand and an outside unpacker keep the
 * encoders and decoders from merely agreeing with each other. The generated inputs use fixed
 * seeds, so they are the same in each run.
 */
#include "foundation/compression.h"
#include "foundation/compression_coders.h"
#include "platform/endian.h"
#include "support/LhaArchive.h"
#include "support/Raises.h"
#include "support/Oracle.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <vector>

using namespace glint;
using namespace glint::compression;
using glint::test::MessageOf;

namespace {

// Pass a TMCompress in `with` to use its event handlers or to read its ratio afterwards. Its Key
// is overwritten on each call, so the key must come in as an argument; leaving it out means 0, no
// lock.
QByteArray Compress(const QByteArray& data, TCompressMethod method, int32_t key = 0, TMCompress* with = nullptr) {
    TMCompress local;
    TMCompress& c = with ? *with : local;
    c.Key = key;
    TMemoryStream src(data);
    TMemoryStream dst;
    c.CompressStream(dst, src, method);
    return dst.TakeBytes();
}

// Mirror of Compress. It takes raw data as well as containers, because ExpandStream itself looks
// for the header.
QByteArray Expand(const QByteArray& packed, int32_t key = 0, TMCompress* with = nullptr) {
    TMCompress local;
    TMCompress& c = with ? *with : local;
    c.Key = key;
    TMemoryStream src(packed);
    TMemoryStream dst;
    c.ExpandStream(dst, src);
    return dst.TakeBytes();
}

// Runs one coder without the container, with no output limit.
QByteArray Encode(TCompressMethod method, const QByteArray& data) {
    TSpanStream src(data);
    TMemoryStream dst;
    TCoderInput in(src, data.size(), nullptr, false, 0, false);
    TCoderOutput out(dst, -1, false, 0);
    // The last branch takes every other method, so IDD is the name under which the -lh5- coder
    // runs.
    if (method == TCompressMethod::RLE) RleEncode(in, out);
    else if (method == TCompressMethod::LZHUF) LzhufEncode(in, out);
    else Lh5Encode(in, out);
    // The output object may still hold bytes, so it must be flushed before the stream is emptied.
    out.Flush();
    return dst.TakeBytes();
}

// The coded bytes do not say where the data ends, so `size`, the number of original bytes wanted,
// tells the decoder when to stop. A smaller size gives a prefix.
QByteArray Decode(TCompressMethod method, const QByteArray& data, int64_t size) {
    TSpanStream src(data);
    TMemoryStream dst;
    TCoderInput in(src, data.size(), nullptr, false, 0, true);
    TCoderOutput out(dst, -1, false, 0);
    if (method == TCompressMethod::RLE) RleDecode(in, out, size);
    else if (method == TCompressMethod::LZHUF) LzhufDecode(in, out, size);
    else Lh5Decode(in, out, size);
    out.Flush();
    return dst.TakeBytes();
}

QByteArray RandomBytes(qsizetype n, quint32 seed) {
    QByteArray b(n, Qt::Uninitialized);
    QRandomGenerator gen(seed);
    for (qsizetype i = 0; i < n; ++i) b[i] = char(gen.bounded(256));
    return b;
}

// Text-like data: random words from a small vocabulary, compressible but not trivially.
QByteArray WordSoup(qsizetype n, quint32 seed) {
    static const char* const words[] = {"icon ", "cursor ", "palette ", "bitmap ", "layer ", "alpha ",
                                        "\n", "mask ", "glint ", "frame ", "pixel ", "256 ", "32x32 "};
    QRandomGenerator gen(seed);
    QByteArray b;
    // The last word may run past n before the cut. The longest has 8 characters, so the spare 16
    // bytes avoid another allocation.
    b.reserve(n + 16);
    while (b.size() < n) b += words[gen.bounded(int(std::size(words)))];
    b.truncate(n);
    return b;
}

// Every coder gains on this: 8 random bytes, then 8 copies of one byte.
QByteArray Runny(qsizetype n, quint32 seed) {
    QRandomGenerator gen(seed);
    QByteArray b;
    b.reserve(n + 16);
    while (b.size() < n) {
        // A block is 16 bytes. Run-length coding turns its 8 equal bytes into 3 and so needs about
        // 11 for the block, while the random half gives it next to nothing to gain.
        for (int i = 0; i < 8; ++i) b += char(gen.bounded(256));
        b += QByteArray(8, char(gen.bounded(256)));
    }
    b.truncate(n);
    return b;
}

// Lays out the 21 header bytes: signature at 0, method identifier at 5, original size at 8,
// multi-archive flag at 12, checksum at 13 and lock at 17, numbers with the low byte first.
// Nothing is checked or computed here, so a test can put any wrong value into a field.
QByteArray Header(const char* id, uint32_t original, uint8_t multi, uint32_t checksum, uint32_t lock) {
    QByteArray h(kCompressSignature, 5);
    h += QByteArray(id, 3);
    uint8_t n[4];
    PutU32LE(n, original);
    h += QByteArray(reinterpret_cast<char*>(n), 4);
    h += char(multi);
    PutU32LE(n, checksum);
    h += QByteArray(reinterpret_cast<char*>(n), 4);
    PutU32LE(n, lock);
    h += QByteArray(reinterpret_cast<char*>(n), 4);
    return h;
}

// Sums the bytes modulo 2^32. The cast matters where char is signed: 0xFF must add 255, not
// subtract 1. Pass the header size as `from` to sum only the stored part of a container.
uint32_t ByteSum(const QByteArray& b, qsizetype from = 0) {
    uint32_t s = 0;
    for (qsizetype i = from; i < b.size(); ++i) s += uint8_t(b[i]);
    return s;
}

// Looks at the signature alone, which is enough to tell a container from raw storage in what
// Compress returns.
bool HasHeader(const QByteArray& b) { return b.startsWith(QByteArray(kCompressSignature, 5)); }

const TCompressMethod kCoders[] = {TCompressMethod::RLE, TCompressMethod::LZHUF, TCompressMethod::IDD};

} // namespace

// --- the coders' own formats ---

TEST(CompressRle, GoldenBytes) {
    // A run of three or more is written as the byte, the marker 0x94 and the run's full length,
    // the first byte included. The length is one byte, so 300 equal bytes split into 255 (ff) and
    // 45 (2d). A marker in the data becomes 94 00, even when repeated, so a count of 0 always
    // means a literal marker. The split literal "\xff" "a" keeps the compiler from reading the a
    // as another hex digit.
    const QByteArray b300(300, 'a');
    struct Case {
        const char* name;
        QByteArray in;
        QByteArray out;
    } cases[] = {
        {"marker alone", QByteArray("\x94", 1), QByteArray("\x94\x00", 2)},
        {"two equal", "aa", "aa"},
        {"three equal", "aaa", QByteArray("a\x94\x03", 3)},
        {"300 equal", b300, QByteArray("a\x94\xff" "a\x94\x2d", 6)},
        {"marker run is never a run", QByteArray("\x94\x94\x94", 3), QByteArray("\x94\x00\x94\x00\x94\x00", 6)},
        {"zeros at the start", QByteArray("\x00\x00\x00\x00", 4), QByteArray("\x00\x94\x04", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray coded = Encode(TCompressMethod::RLE, c.in);
        // Hex text makes a failure readable where raw bytes would not be.
        EXPECT_EQ(coded.toHex(' '), c.out.toHex(' '));
        EXPECT_EQ(Decode(TCompressMethod::RLE, coded, c.in.size()), c.in);
    }
}

TEST(CompressCoders, RoundTripWithoutContainer) {
    // Incompressible data too: the container would store it raw, the coders must still be exact.
    struct Case {
        const char* name;
        QByteArray data;
    } cases[] = {
        {"empty", QByteArray()},
        {"one byte", "x"},
        {"random 64k", RandomBytes(65536, 7)},
        {"words 300k", WordSoup(300000, 3)},
        {"one byte repeated 200k", QByteArray(200000, '\x94')},
    };
    // The repeated 0x94 is the worst case for run-length coding: each byte becomes 94 00, so
    // 200000 bytes grow to 400000. To the other two coders the same input is one long repeat.
    for (TCompressMethod m : kCoders) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(CompressMethodIdentifier(m).constData()) + " " + c.name);
            const QByteArray coded = Encode(m, c.data);
            EXPECT_EQ(Decode(m, coded, c.data.size()), c.data);
        }
    }
}

TEST(CompressCoders, DecodersNeverWritePastTheOriginalSize) {
    // The sizes end inside and just after the long run, so a decoder has to cut a copy short. With
    // run-length coding 5000 equal bytes are 19 runs of 255 and one of 155; for a size of 4999
    // only 154 bytes of that last run may be written.
    const QByteArray data = QByteArray(5000, 'q') + WordSoup(5000, 1);
    for (TCompressMethod m : kCoders) {
        SCOPED_TRACE(CompressMethodIdentifier(m).constData());
        const QByteArray coded = Encode(m, data);
        for (int64_t size : {int64_t(0), int64_t(1), int64_t(4999), int64_t(5001), int64_t(9999)})
            EXPECT_EQ(Decode(m, coded, size), data.left(size));
    }
}

TEST(CompressLh5, IncompleteOrOversizedTablesAreRefused) {
    // Bit strings of hand-made block starts; each table is wrong in a different way.
    auto bits = [](const char* s) {
        // Packs the digits with the high bit first and skips spaces, which only mark the fields.
        // "0000000000000001 00001 001" gives 00 01 09.
        QByteArray out;
        int n = 0;
        uint8_t acc = 0;
        for (; *s; ++s) {
            if (*s == ' ') continue;
            acc = uint8_t((acc << 1) | (*s == '1'));
            if (++n == 8) {
                out += char(acc);
                n = 0;
                acc = 0;
            }
        }
        // A last partial byte is moved up so that its bits are read first. The zero bytes added
        // next give a reader that fetches ahead something to read.
        if (n) out += char(acc << (8 - n));
        return out + QByteArray(8, '\0');
    };
    struct Case {
        const char* name;
        const char* stream;
    } cases[] = {
        // count 1; code-length table: 1 entry of length 1 -> a code of half the space.
        {"incomplete code-length code", "0000000000000001 00001 001"},
        // count 1; 31 code-length entries for a table of 19.
        {"code-length count above table", "0000000000000001 11111"},
        // count 1; single code-length symbol 25 of 19.
        {"single code-length symbol out of range", "0000000000000001 00000 11001"},
        // count 1; code-length code {0:1,1:1}; then character table with 511 entries of 510.
        {"character count above table", "0000000000000001 00011 001 001 000 00 111111111"},
        // count 1; single code-length symbol 0, single character symbol 510 of 510.
        {"single character out of range", "0000000000000001 00000 00000 000000000 111111110"},
        // Over-full codes, more code space than there is: three codes of length 1 in each table.
        // count 1; code-length entries 1, 1, 1 and no zeros after the third.
        {"over-full code-length code", "0000000000000001 00011 001 001 001 00"},
        // count 1; single code-length symbol 3 (length 1, read with no bits); three characters.
        {"over-full character code", "0000000000000001 00000 00011 000000011"},
        // count 1; single code-length symbol 0, single character 0; position entries 1, 1, 1.
        {"over-full position code", "0000000000000001 00000 00000 000000000 000000000 0011 001 001 001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray stream = bits(c.stream);
        // The checksum is the right one for these bytes, which leaves the table as the only damage
        // to report.
        QByteArray unlocked = Header("IDD", 100, 0, ByteSum(stream), 0) + stream;
        EXPECT_EQ(MessageOf<ELZHBadDecodeTable>([&] { Expand(unlocked); }), "Bad decode table in archive!");
        // Locked containers report the same damage as a wrong key (lock 1: locked, not scrambled).
        QByteArray locked = Header("IDD", 100, 0, ByteSum(stream), 1) + stream;
        EXPECT_EQ(MessageOf<EInvalidKey>([&] { Expand(locked, 77); }), "File locked -- valid key required");
    }
}

// LZHUF starts from a tree whose node 314 + k has the children 2k and 2k + 1 (leaves 0..313 are
// the symbols, 626 the root, a right child sends 1), and from a window of spaces. Worked out from
// that by hand:
// - 'A' (65): the path 65, 346, 487, 557, 592, 610, 619, 623, 625 sent root first, 111001101;
// - 0xFF: 255, 441, 534, 581, 604, 616, 622, 625, i.e. 10001011;
// - three spaces match the window at distance 1: symbol 256 (a length of 3) is
//   256, 442, 535, 581, 604, 616, 622, 625 = 10001100, then position 0: code 000 and 000000.
TEST(CompressLzhuf, GoldenBytes) {
    // The codes fill bytes from the high bit and the rest is zero. 'A' takes 9 bits, 11100110 1,
    // hence E6 80; the match takes 8 + 3 + 6 = 17 bits, hence three bytes, 8C 00 00.
    struct Case {
        const char* name;
        QByteArray in;
        QByteArray out;
    } cases[] = {
        {"one literal at depth 9", "A", QByteArray("\xE6\x80", 2)},
        {"one literal at depth 8", "\xFF", QByteArray("\x8B", 1)},
        {"match into the initial window", "   ", QByteArray("\x8C\x00\x00", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray coded = Encode(TCompressMethod::LZHUF, c.in);
        EXPECT_EQ(coded.toHex(' '), c.out.toHex(' '));
        // Decodes the expected bytes, not the encoder's, so the decoder is tested even if the
        // encoder goes wrong.
        EXPECT_EQ(Decode(TCompressMethod::LZHUF, c.out, c.in.size()), c.in);
    }
}

// The key 0x5A3C96E0 mixes (xor 0x5A3C96E1, then <<13, >>17, <<5, >>11) to 0x000420A5, whose bytes
// scramble in the order 3, 0, 1, 2: 00 A5 20 04.
constexpr int32_t kWorkedKey = 0x5A3C96E0;
// Stored byte k is XORed with entry k & 3. Counting starts behind the header, which itself stays
// readable.
const uint8_t kWorkedKeyBytes[4] = {0x00, 0xA5, 0x20, 0x04};

TEST(CompressContainer, KeyScramblingGoldenBytes) {
    // A container made by hand: three spaces coded as above (8C 00 00), scrambled to 8C A5 20;
    // the checksum is the stored bytes' sum 0x151 plus the key.
    const QByteArray stored("\x8C\xA5\x20", 3);
    // The sum is taken over the scrambled bytes, 8C + A5 + 20 = 151 in hex, and adding the key
    // wraps modulo 2^32. Lock 2 marks a container that is both locked and scrambled.
    const QByteArray file = Header("$8^", 3, 0, 0x151u + uint32_t(kWorkedKey), 2) + stored;
    EXPECT_EQ(Expand(file, kWorkedKey), QByteArray("   "));

    // Our writer: the stored bytes are the unlocked container's, XORed with that sequence.
    const QByteArray data = WordSoup(3000, 9);
    const QByteArray plain = Compress(data, TCompressMethod::LZHUF);
    const QByteArray locked = Compress(data, TCompressMethod::LZHUF, kWorkedKey);
    ASSERT_TRUE(HasHeader(plain));
    // Scrambling replaces bytes one for one, so the sizes must match. The loop starts behind the
    // header because the checksum and lock fields do differ.
    ASSERT_EQ(locked.size(), plain.size());
    for (qsizetype i = kCompressHeaderSize; i < plain.size(); ++i) {
        const int k = int(i - kCompressHeaderSize);
        ASSERT_EQ(uint8_t(locked[i]), uint8_t(plain[i]) ^ kWorkedKeyBytes[k & 3]) << "stored byte " << k;
    }
}

// --- the container ---

TEST(CompressContainer, RoundTripsEveryMethod) {
    // Two things lead to raw storage: a source below 149 bytes, or coding that brings no gain. The
    // flags differ for the word text, which is full of repeated words but has hardly any runs of
    // one byte.
    struct Case {
        const char* name;
        QByteArray data;
        bool coded;    // stored behind a header by the dictionary coders
        bool rleCoded; // and by the run-length coder
    } cases[] = {
        {"empty", QByteArray(), false, false},
        {"one byte", "z", false, false},
        {"148 bytes", QByteArray(148, 'w'), false, false},
        {"149 bytes", QByteArray(149, 'w'), true, true},
        {"one repeated byte 100k", QByteArray(100000, '\x00'), true, true},
        {"runs 300k", Runny(300000, 3), true, true},
        {"random 1M", RandomBytes(1 << 20, 11), false, false},
        {"words 1M", WordSoup(1 << 20, 12), true, false},
        {"/usr/bin/ls", test::ReadWholeFile("/usr/bin/ls"), true, true},
        {"GPL-3 text", test::ReadWholeFile("/usr/share/common-licenses/GPL-3"), true, true},
    };
    for (TCompressMethod m : kCoders) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(CompressMethodIdentifier(m).constData()) + " " + c.name);
            const QByteArray packed = Compress(c.data, m);
            // The expected form depends on the coder, but Expand is called the same way for both
            // forms.
            const bool coded = m == TCompressMethod::RLE ? c.rleCoded : c.coded;
            EXPECT_EQ(HasHeader(packed), coded);
            // Raw storage means the very bytes of the source, with no header or mark of any kind.
            if (coded) EXPECT_EQ(packed.mid(5, 3), CompressMethodIdentifier(m));
            else EXPECT_EQ(packed, c.data);
            EXPECT_EQ(Expand(packed), c.data);
        }
    }
}

TEST(CompressContainer, LargeInputsRoundTrip) {
    // A real program binary, 8 MB of random bytes, and long compressible inputs; the sanitizer
    // build codes slowly, so the slower coders get smaller pieces.
    const QByteArray cmake = test::ReadWholeFile("/usr/bin/cmake").left(4 << 20);
    ASSERT_FALSE(cmake.isEmpty()) << "needs /usr/bin/cmake (package cmake)";
    const QByteArray random = RandomBytes(8 << 20, 5), words = WordSoup(8 << 20, 6);
    struct Case {
        TCompressMethod method;
        QByteArray data;
    } cases[] = {
        {TCompressMethod::IDD, cmake},  {TCompressMethod::IDD, random},  {TCompressMethod::IDD, words.left(2 << 20)},
        {TCompressMethod::RLE, cmake},  {TCompressMethod::RLE, random},  {TCompressMethod::RLE, Runny(8 << 20, 2)},
        {TCompressMethod::LZHUF, cmake.left(1 << 20)}, {TCompressMethod::LZHUF, random.left(2 << 20)},
        {TCompressMethod::LZHUF, words.left(2 << 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CompressMethodIdentifier(c.method).constData());
        // Using a key carries the scrambling, where a container is made, over these lengths as
        // well.
        EXPECT_EQ(Expand(Compress(c.data, c.method, 1234567890), 1234567890), c.data);
    }
}

// Reads the fields at their offsets, as another program would, instead of going through Expand.
TEST(CompressContainer, HeaderOfAnUnlockedContainer) {
    const QByteArray data(10000, 'k');
    const QByteArray packed = Compress(data, TCompressMethod::IDD);
    ASSERT_GT(packed.size(), kCompressHeaderSize);
    const auto* h = reinterpret_cast<const uint8_t*>(packed.constData());
    EXPECT_EQ(packed.mid(5, 3), "IDD");
    EXPECT_EQ(GetU32LE(h + 8), 10000u);
    EXPECT_EQ(h[12], 0);
    // The checksum covers the stored bytes, not the original ones. Without a key nothing is added
    // to it.
    EXPECT_EQ(GetU32LE(h + 13), ByteSum(packed, kCompressHeaderSize));
    EXPECT_EQ(GetU32LE(h + 17), 0u);
}

TEST(CompressContainer, SmallAndIncompressibleSourcesAreStoredRaw) {
    TMCompress c;
    // The words would compress, but 148 bytes is one below the limit for coding, so size alone
    // decides here. The ratio for raw storage is 100.
    const QByteArray small = WordSoup(148, 9);
    EXPECT_EQ(Compress(small, TCompressMethod::IDD, 0, &c), small);
    EXPECT_EQ(c.CompressionRatio(), 100);
    // With 149 bytes the size limit is passed, and the data stays raw because random bytes do not
    // shrink.
    const QByteArray random = RandomBytes(149, 4);
    for (TCompressMethod m : kCoders) EXPECT_EQ(Compress(random, m), random);
    // Raw data is expanded as it is.
    EXPECT_EQ(Expand(random), random);
    EXPECT_EQ(Expand(QByteArray()), QByteArray());
}

TEST(CompressContainer, RawDataThatLooksLikeAHeaderSurvives) {
    // Stored raw, these would be taken for a container when read back.
    const QByteArray sig(kCompressSignature, 5);
    // The first two inputs are shorter than a whole header, the third has noise where the fields
    // would be, and the last is a complete header with the multi-archive flag set, which Expand
    // refuses when it meets one as a container.
    const QByteArray inputs[] = {sig, sig + "IDD", sig + RandomBytes(200, 1), Header("RLE", 5, 1, 0, 0) + "abc"};
    for (const QByteArray& data : inputs) {
        for (TCompressMethod m : {TCompressMethod::NON, TCompressMethod::IDD}) {
            const QByteArray packed = Compress(data, m, 42);
            // Only the way back is checked, not the form in between, so the writer is free in how
            // it protects such data.
            EXPECT_EQ(Expand(packed, 42), data);
        }
    }
}

TEST(CompressContainer, CompressionRatio) {
    TMCompress c;
    const QByteArray packed = Compress(QByteArray(1000, 'r'), TCompressMethod::RLE, 0, &c);
    // The ratio is packed size in percent of the original, header included and fractions dropped.
    // Here four runs (255 three times, then 235) take 12 bytes, 33 with the header, which gives 3.
    EXPECT_EQ(c.CompressionRatio(), int32_t(packed.size() * 100 / 1000));
    const QByteArray big = WordSoup(200000, 8);
    const QByteArray packedBig = Compress(big, TCompressMethod::IDD, 0, &c);
    // Dividing the size by 100 first gives a divisor of 2000, so a packed size of 50000 would
    // count as 25.
    EXPECT_EQ(c.CompressionRatio(), int32_t(packedBig.size() / (200000 / 100)));
}

TEST(CompressContainer, KeysLockAndScramble) {
    const QByteArray data = Runny(5000, 2);
    // A key added to this list must not exceed INT32_MAX - 1000, because key + 1000 below is a
    // signed addition and must not overflow.
    for (int32_t key : {1, 1234567890, -1, -987654321, INT32_MIN}) {
        SCOPED_TRACE(key);
        for (TCompressMethod m : kCoders) {
            const QByteArray packed = Compress(data, m, key);
            ASSERT_TRUE(HasHeader(packed));
            // Every key but 0 locks, negative ones included: otherwise the file could never be read.
            EXPECT_EQ(GetU32LE(reinterpret_cast<const uint8_t*>(packed.constData()) + 17), 2u);
            // The key is added as an unsigned number, so -1 adds 0xFFFFFFFF and the field holds
            // the byte sum minus 1.
            EXPECT_EQ(GetU32LE(reinterpret_cast<const uint8_t*>(packed.constData()) + 13),
                      ByteSum(packed, kCompressHeaderSize) + uint32_t(key));
            EXPECT_NE(packed.mid(kCompressHeaderSize), Compress(data, m).mid(kCompressHeaderSize));
            EXPECT_EQ(Expand(packed, key), data);
            // Tries no key at all, a key that differs in one bit and one further off. For key 1
            // the first two are the same value, 0.
            for (int32_t wrong : {0, key ^ 1, key + 1000}) {
                EXPECT_EQ(MessageOf<EInvalidKey>([&] { Expand(packed, wrong); }), "File locked -- valid key required")
                    << "wrong key " << wrong;
            }
        }
    }
}

TEST(CompressContainer, UnlockedContainerIgnoresAKey) {
    const QByteArray data = WordSoup(3000, 5);
    // The lock field is 0, and that decides: the 99 neither alters the bytes nor leads to an
    // error.
    EXPECT_EQ(Expand(Compress(data, TCompressMethod::LZHUF), 99), data);
}

TEST(CompressContainer, HostileHeadersGiveErrors) {
    // These 1000 equal bytes code to just 12, four runs of 3 bytes. Such a body can give at most 4
    // * 255 = 1020 bytes, so a header that claims 200000 cannot be true. In each case the other
    // fields are kept sound where they would hide the fault being tested.
    const QByteArray body = Encode(TCompressMethod::RLE, QByteArray(1000, 'h'));
    const uint32_t sum = ByteSum(body);
    struct Case {
        const char* name;
        QByteArray file;
        QString message;
    } cases[] = {
        {"multi-archive flag", Header("RLE", 1000, 1, sum, 0) + body,
         "Expand can't handle caMulti archive type in compressed header"},
        {"unknown method", Header("ZQ7", 1000, 0, sum, 0) + body,
         "Unrecognized compression method: \"ZQ7\" in header"},
        {"bad checksum", Header("RLE", 1000, 0, sum + 1, 0) + body,
         "Bad checksum during expansion -- data may be invalid"},
        {"locked without key", Header("RLE", 1000, 0, sum, 2) + body, "File locked -- valid key required"},
        {"size above the absolute limit", Header("IDD", 0xFFFFFFFFu, 0, sum, 0) + body,
         QStringLiteral("Original size 4294967295 in compressed header does not fit %1 stored bytes").arg(body.size())},
        {"size the stored bytes cannot give", Header("RLE", 200000, 0, sum, 0) + body,
         QStringLiteral("Original size 200000 in compressed header does not fit %1 stored bytes").arg(body.size())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases raise different exception classes, so the common base is caught and the
        // message tells them apart.
        EXPECT_EQ(MessageOf<Exception>([&] { Expand(c.file); }), c.message);
    }
    // The sound header of the same body expands.
    EXPECT_EQ(Expand(Header("RLE", 1000, 0, sum, 0) + body), QByteArray(1000, 'h'));
}

TEST(CompressContainer, FailedExpansionLeavesNoOutput) {
    const QByteArray data = Runny(100000, 4);
    QByteArray packed = Compress(data, TCompressMethod::RLE);
    ASSERT_TRUE(HasHeader(packed));
    // Flipping the lowest bit changes the byte sum by exactly one, which is enough for a mismatch.
    packed[packed.size() - 1] = char(packed[packed.size() - 1] ^ 0x01); // checksum now wrong
    TMCompress c;
    TMemoryStream src(packed);
    // The target already has content and stands at its end. After the failure both the length and
    // the position must be back at 4, so the rollback removes just what the expansion wrote.
    TMemoryStream dst(QByteArray("kept"));
    dst.Seek(0, TSeekOrigin::soEnd);
    EXPECT_THROW(c.ExpandStream(dst, src), EBadChecksum);
    EXPECT_EQ(dst.Bytes(), "kept");
    EXPECT_EQ(dst.Position(), 4);
}

TEST(CompressContainer, CancellingRaisesAndLeavesNoOutput) {
    const QByteArray data = Runny(100000, 4);
    for (TCompressMethod m : kCoders) {
        SCOPED_TRACE(CompressMethodIdentifier(m).constData());
        TMCompress c;
        std::vector<int> seen;
        // The handler gets the percentage by reference, and setting it to -1 asks the coder to
        // stop. Waiting for 30 lets several blocks through first, so the cancellation comes in the
        // middle of the work.
        c.OnShowProgress = [&](int& percent) {
            seen.push_back(percent);
            if (percent >= 30) percent = -1;
        };
        TMemoryStream src(data);
        TMemoryStream dst(QByteArray("pre"));
        dst.Seek(0, TSeekOrigin::soEnd);
        EXPECT_THROW(c.CompressStream(dst, src, m), ECodingCancelled);
        EXPECT_EQ(dst.Bytes(), "pre");
        ASSERT_GE(seen.size(), 2u);
        // Progress is reported in blocks of 8192 source bytes: 8192 of 100000 is 8 percent.
        EXPECT_EQ(seen[0], 8);

        // Expansion cancels the same way.
        const QByteArray packed = Compress(data, m);
        ASSERT_TRUE(HasHeader(packed));
        TMemoryStream psrc(packed);
        TMemoryStream out;
        int calls = 0;
        c.OnShowProgress = [&](int& percent) {
            // Stops at the second report, when part of the data has already been decoded, and the
            // output must still end up empty.
            if (++calls == 2) percent = -1;
        };
        EXPECT_THROW(c.ExpandStream(out, psrc), ECodingCancelled);
        EXPECT_EQ(out.Size(), 0);
    }
}

TEST(CompressContainer, ProgressCountsUpToAHundred) {
    const QByteArray data = WordSoup(200000, 14);
    TMCompress c;
    std::vector<int> seen;
    c.OnShowProgress = [&](int& percent) { seen.push_back(percent); };
    Compress(data, TCompressMethod::IDD, 0, &c);
    // One report for each block of 8192 bytes, the last one partly filled: 200000 / 8192 is 24.4,
    // rounded up to 25.
    ASSERT_EQ(seen.size(), size_t((200000 + 8191) / 8192));
    // Equal neighbours are allowed here, since with larger data several blocks can fall within one
    // percent.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), 100);
}

TEST(CompressContainer, CustomMethodThroughEvents) {
    const QByteArray data = WordSoup(1000, 3);
    TMCompress c;
    // Without a handler "CUS" falls back to raw storage.
    EXPECT_EQ(Compress(data, TCompressMethod::CUS, 0, &c), data);

    // The handler does the coding itself and must hand back the checksum and the number of bytes
    // stored. Reversing the bytes is its own inverse, so the expanding handler can do the same.
    c.OnCompress = [](TStream& dest, TStream& source, uint32_t& checksum, int64_t& stored, const QByteArray& id) {
        EXPECT_EQ(id, "CUS");
        QByteArray all = source.ReadBytes(source.Size());
        std::reverse(all.begin(), all.end());
        dest.WriteBytes(all);
        checksum = 7;
        stored = all.size();
    };
    const QByteArray packed = Compress(data, TCompressMethod::CUS, 0, &c);
    // Reversed data is no shorter than the source, yet it comes with a header: unlike the built-in
    // coders, a custom method is not dropped for lack of gain.
    ASSERT_TRUE(HasHeader(packed));
    EXPECT_EQ(packed.mid(5, 3), "CUS");
    // The checksum goes into the header as the handler gave it; 7 is not the sum of the bytes.
    EXPECT_EQ(GetU32LE(reinterpret_cast<const uint8_t*>(packed.constData()) + 13), 7u);

    c.OnExpand = [](TStream& dest, TStream& source, uint32_t& checksum, const QByteArray& id, uint32_t original,
                    int64_t stored) {
        EXPECT_EQ(original, 1000u);
        QByteArray all = source.ReadBytes(stored);
        std::reverse(all.begin(), all.end());
        dest.WriteBytes(all);
        // Reports the same value that the header holds, as the compressing handler did.
        checksum = 7;
    };
    EXPECT_EQ(Expand(packed, 0, &c), data);

    // A foreign identifier is expanded as "CUS" once the recogniser accepts it.
    QByteArray foreign = packed;
    // The identifier is replaced by one of the same length, so the other fields keep their
    // offsets.
    foreign.replace(5, 3, "XYZ");
    // Having OnExpand set is not enough for an unknown identifier; OnRecognize has to accept it
    // first.
    EXPECT_THROW(Expand(foreign, 0, &c), EUnrecognizedCompressionMethod);
    c.OnRecognize = [](const QByteArray& id, bool& ok) { ok = id == "XYZ"; };
    EXPECT_EQ(Expand(foreign, 0, &c), data);
}

TEST(CompressContainer, TargetPathEndsWithASeparator) {
    TMCompress c;
    // The separator is added only where it is missing, so setting a path that already has one does
    // not double it.
    c.SetTargetPath("/tmp/out");
    EXPECT_EQ(c.TargetPath(), "/tmp/out/");
    c.SetTargetPath("/tmp/out/");
    EXPECT_EQ(c.TargetPath(), "/tmp/out/");
}

// --- file routines ---

TEST(CompressFiles, RoundTripAndErrors) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("list.dat");
    const QByteArray data = WordSoup(20000, 21);
    TMemoryStream src(data);
    src.Seek(0, TSeekOrigin::soEnd); // the routine rewinds it
    // The file routines have two ways to report trouble. Errors while coding come back in the
    // TCodingResult, while a file that cannot be opened or created raises an exception, as the end
    // of this test shows.
    const TCodingResult saved = CompressStreamToFile(src, 1122334455, path);
    EXPECT_TRUE(saved.Succeeded()) << saved.ErrorMessage().toStdString();
    EXPECT_TRUE(IsCompressedFile(path));

    TMemoryStream back;
    const TCodingResult loaded = ExpandFileToStream(path, 1122334455, back);
    EXPECT_TRUE(loaded.Succeeded()) << loaded.ErrorMessage().toStdString();
    EXPECT_EQ(back.Bytes(), data);
    // The target is rewound, so a caller can read it at once.
    EXPECT_EQ(back.Position(), 0);

    TMemoryStream wrong;
    const TCodingResult bad = ExpandFileToStream(path, 1, wrong);
    EXPECT_TRUE(bad.Failed());
    EXPECT_EQ(bad.ErrorMessage(), "File locked -- valid key required");
    // A wrong key must not leave half-decoded data in the caller's stream.
    EXPECT_EQ(wrong.Size(), 0);

    EXPECT_THROW(ExpandFileToStream(dir.filePath("missing.dat"), 0, back), EFOpenError);
    EXPECT_THROW(CompressStreamToFile(src, 0, dir.filePath("no/such/folder/x.dat")), EFCreateError);
    // Asking about a missing file answers false instead of raising.
    EXPECT_FALSE(IsCompressedFile(dir.filePath("missing.dat")));
}

TEST(CompressFiles, CancelledCompressionKeepsTheOldFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("old.dat");
    test::WriteWholeFile(path, "old contents");
    // A source that fails halfway stands for any error while compressing.
    class TFailingStream : public TMemoryStream {
    public:
        using TMemoryStream::TMemoryStream;
        int64_t Read(void* buffer, int64_t count) override {
            // Lets the first reads through and fails once the position is past 10000 of the 50000
            // bytes, so compression is already under way.
            if (Position() > 10000) throw EReadError(QStringLiteral("Stream read error"));
            return TMemoryStream::Read(buffer, count);
        }
    } src(WordSoup(50000, 1));
    const TCodingResult r = CompressStreamToFile(src, 5, path);
    EXPECT_TRUE(r.Failed());
    EXPECT_EQ(r.ErrorMessage(), "Stream read error");
    // The old file must survive, so nothing may be written over it until compression has
    // succeeded.
    EXPECT_EQ(test::ReadWholeFile(path), "old contents");
    EXPECT_FALSE(IsCompressedFile(path));
}

// --- an independent reader of -lh5- ---

TEST(CompressLh5, BsdtarExtractsOurOutput) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The container codes only sources of 149 bytes and more; libarchive refuses streams of
    // fewer than 8 bytes, which such sources never give.
    const QByteArray inputs[] = {WordSoup(149, 30), WordSoup(100000, 31), RandomBytes(70000, 2), QByteArray(3 << 20, '\0'),
                                 Runny(500000, 3), test::ReadWholeFile("/usr/bin/ls")};
    int i = 0;
    for (const QByteArray& data : inputs) {
        SCOPED_TRACE(i);
        const QString file = dir.filePath(QStringLiteral("t%1.lzh").arg(i++));
        // Wraps the bare coder output in an LHA archive. The unpacker therefore judges the coded
        // stream alone, without this library's container or decoder.
        test::WriteWholeFile(file, test::LhaArchive("data.bin", Encode(TCompressMethod::IDD, data), data));
        QProcess p;
        // The options make bsdtar write the extracted file to standard output, so nothing has to
        // be read back from disk.
        p.start("bsdtar", {"-xOf", file});
        ASSERT_TRUE(p.waitForStarted(test::kToolHangMs)) << "bsdtar is missing: install the Debian package libarchive-tools";
        ASSERT_TRUE(p.waitForFinished(test::kToolHangMs));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        // Compares inside EXPECT_TRUE because EXPECT_EQ would print both operands on failure, and
        // some of these are megabytes long.
        EXPECT_TRUE(p.readAllStandardOutput() == data);
    }
}
