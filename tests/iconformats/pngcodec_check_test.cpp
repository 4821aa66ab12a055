// The check sum that ends the compressed image data of a PNG: computed by the decoder itself,
// it must equal zlib's and be compared where zlib compared it.
#include "iconformats/pngcodec.h"
#include "iconformats/pngimage.h"
#include "icontestutil.h"
#include "platform/exception.h"
#include "platform/streams.h"
#include "platform/bitmap.h"

#include <QImage>
#include <QtEndian>
#include <gtest/gtest.h>
#include <random>
#include <zlib.h>

using namespace glint;

namespace {

QByteArray Chunk(const char* type, const QByteArray& payload)
{
    QByteArray out(4, '\0');
    qToBigEndian(uint32_t(payload.size()), out.data());
    const QByteArray body = QByteArray(type, 4) + payload;
    out += body;
    QByteArray crc(4, '\0');
    qToBigEndian(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))), crc.data());
    return out + crc;
}

// The PNG's chunks before its image data, its whole zlib stream, and its chunks after.
struct TParts {
    QByteArray head, stream, tail;
};

TParts Split(const QByteArray& png)
{
    TParts parts;
    parts.head = png.left(8);
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const qsizetype length = qFromBigEndian<uint32_t>(png.constData() + at);
        const QByteArray type = png.mid(at + 4, 4);
        if (type == "IDAT") parts.stream += png.mid(at + 8, length);
        else (parts.stream.isEmpty() ? parts.head : parts.tail) += png.mid(at, length + 12);
        at += length + 12;
    }
    return parts;
}

// The stream cut into IDAT chunks at the given places.
QByteArray Join(const TParts& parts, const std::vector<qsizetype>& cuts)
{
    QByteArray out = parts.head;
    qsizetype from = 0;
    for (qsizetype cut : cuts) {
        out += Chunk("IDAT", parts.stream.mid(from, cut - from));
        from = cut;
    }
    out += Chunk("IDAT", parts.stream.mid(from));
    return out + parts.tail;
}

bool Decodes(const QByteArray& png)
{
    TPNGImage image;
    TSpanStream stream(png);
    try {
        image.LoadFromStream(stream);
    } catch (const Exception&) {
        return false;
    }
    return true;
}

} // namespace

TEST(PngCheckSum, EqualsZlibsForEveryLengthAndStart)
{
    std::mt19937 random(7);
    std::vector<uint8_t> bytes(70000);
    for (uint8_t& b : bytes) b = uint8_t(random());
    for (size_t n : {size_t(0), size_t(1), size_t(15), size_t(16), size_t(17), size_t(31), size_t(5551), size_t(5552),
                     size_t(5553), size_t(11104), size_t(11120), size_t(69999), size_t(70000)})
        for (uint32_t start : {1u, 0xFFF0FFF0u, 0x12345678u % 65521u})
            EXPECT_EQ(pngcodec::Adler32(start, bytes.data(), n),
                      uint32_t(adler32(start, bytes.data(), uInt(n))))
                << n << " from " << start;
    // Sums at their largest: every byte 255.
    const std::vector<uint8_t> full(1 << 20, 0xFF);
    EXPECT_EQ(pngcodec::Adler32(1, full.data(), full.size()), uint32_t(adler32(1, full.data(), uInt(full.size()))));
}

TEST(PngCheckSum, WrongSumIsRefusedWhereZlibMeetsIt)
{
    QImage picture(37, 29, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, qRgba(x * 7, y * 9, x * y, 255 - x));
    const TParts good = Split(test::PngOf(picture));
    TParts bad = good;
    bad.stream[bad.stream.size() - 2] = char(bad.stream[bad.stream.size() - 2] ^ 0x10);
    const qsizetype n = good.stream.size();
    // The sum is compared when the inflater meets it while the rows still ask for data, as zlib
    // compares it: in the chunk that ends the compressed data. A sum in later chunks is not
    // reached, the rows being complete before it.
    struct Case {
        const char* what;
        std::vector<qsizetype> cuts;
        bool badRefused;
    };
    const Case cases[] = {
        {"one chunk", {}, true},
        {"the data in two chunks, the sum in the second", {n / 2}, true},
        {"the sum alone in the last chunk", {n - 4}, false},
        {"the sum across two chunks", {n - 2}, false},
        {"a chunk of one byte each", [&] {
             std::vector<qsizetype> cuts;
             for (qsizetype i = 1; i < n; ++i) cuts.push_back(i);
             return cuts;
         }(), false},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Decodes(Join(good, c.cuts))) << c.what;
        EXPECT_EQ(Decodes(Join(bad, c.cuts)), !c.badRefused) << c.what;
    }
    // The data of a good stream decodes to the same picture however it is cut.
    const QImage whole = QImage::fromData(Join(good, {}), "png");
    TPNGImage cut;
    const QByteArray cutBytes = Join(good, {n / 3, n / 2, n - 1});
    TSpanStream stream(cutBytes);
    cut.LoadFromStream(stream);
    TBitmap bitmap;
    cut.AssignTo(bitmap);
    ASSERT_EQ(bitmap.Width(), whole.width());
    for (int y = 0; y < whole.height(); ++y)
        for (int x = 0; x < whole.width(); ++x)
            ASSERT_EQ(reinterpret_cast<const uint32_t*>(bitmap.ScanLine(y))[x], uint32_t(whole.pixel(x, y))) << x << "," << y;
}

namespace {

// The picture a PNG decodes to, as 32-bit pixels.
std::vector<uint32_t> PixelsOf(const QByteArray& png)
{
    TPNGImage image;
    TSpanStream stream(png);
    image.LoadFromStream(stream);
    TBitmap bitmap;
    image.AssignTo(bitmap);
    std::vector<uint32_t> out;
    for (int y = 0; y < bitmap.Height(); ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(bitmap.ScanLine(y));
        out.insert(out.end(), row, row + bitmap.Width());
    }
    return out;
}

QByteArray ZlibOf(const QByteArray& raw)
{
    uLongf n = compressBound(uLong(raw.size()));
    QByteArray out(qsizetype(n), '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(raw.constData()), uLong(raw.size()), 6);
    out.resize(qsizetype(n));
    return out;
}

} // namespace

// The image data are inflated whole when they can be: what follows the stream must be read as
// when they were inflated chunk by chunk.
TEST(PngWholeInflate, DataAfterTheStreamDecodesAsBefore)
{
    QImage picture(61, 47, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, qRgba(x * 5 ^ y, y * 11, x * y * 3, 200 + x % 50));
    const QByteArray clean = test::PngOf(picture);
    TParts parts = Split(clean);
    parts.tail = Chunk("tEXt", QByteArray("after\0kept", 10)) + parts.tail;
    const qsizetype n = parts.stream.size();
    auto withJunk = [&](const std::vector<qsizetype>& cuts) {
        TParts p = parts;
        p.stream += QByteArray("\x03\x00\xff then bytes no row needs", 28);
        return Join(p, cuts);
    };
    const struct {
        const char* what;
        QByteArray png;
    } cases[] = {
        {"bytes after the stream in its chunk", withJunk({})},
        {"bytes after the stream in a chunk of their own", withJunk({n})},
        {"the data in three chunks, bytes after in the last", withJunk({n / 3, 2 * n / 3})},
        {"an empty chunk after the data", Join(parts, {n})},
    };
    const std::vector<uint32_t> expected = PixelsOf(clean);
    ASSERT_EQ(expected.size(), size_t(61 * 47));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(PixelsOf(c.png) == expected);
        // The chunks after the image data are read as before.
        TPNGImage image;
        TSpanStream stream(c.png);
        ASSERT_NO_THROW(image.LoadFromStream(stream));
        const auto* text = image.Chunks().ItemFromClass<TChunktEXt>();
        ASSERT_TRUE(text);
        EXPECT_EQ(text->Keyword, QByteArray("after"));
    }
}

TEST(PngWholeInflate, DamagedChunkAfterTheImageFailsAsBefore)
{
    QImage picture(23, 19, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, qRgba(x * 9, y * 13, x ^ y, 255));
    const TParts parts = Split(test::PngOf(picture));
    QByteArray badCrc = Chunk("IDAT", "more");
    badCrc[badCrc.size() - 1] = char(badCrc[badCrc.size() - 1] ^ 1);
    QByteArray pastTheEnd(4, '\0');
    qToBigEndian(uint32_t(1000), pastTheEnd.data());
    pastTheEnd += "IDATab";
    auto load = [](const QByteArray& png) {
        TPNGImage image;
        TSpanStream stream(png);
        image.LoadFromStream(stream);
    };
    // The image is complete in the first chunk; the damaged one after it still fails the file.
    EXPECT_THROW(load(parts.head + Chunk("IDAT", parts.stream) + badCrc + parts.tail), EPngInvalidCRC);
    EXPECT_THROW(load(parts.head + Chunk("IDAT", parts.stream) + pastTheEnd), EPNGInvalidFileHeader);
}

TEST(PngWholeInflate, RowsBeforeTheDamageAreHandedOverAsBefore)
{
    // RGBA rows of filter None, so that the samples handed over are the bytes inflated.
    const int w = 40, h = 30;
    const qsizetype row = qsizetype(w) * 4 + 1;
    QByteArray raw;
    for (int y = 0; y < h; ++y) {
        raw += char(0);
        for (int i = 0; i < w * 4; ++i) raw += char(uint8_t((i * 7 + y * 13) ^ (i * i >> 3)));
    }
    const QByteArray z = ZlibOf(raw);
    QByteArray ihdr(13, '\0');
    qToBigEndian(uint32_t(w), ihdr.data());
    qToBigEndian(uint32_t(h), ihdr.data() + 4);
    ihdr[8] = 8;
    ihdr[9] = 6;
    // What zlib inflates of the data: the rows complete in it are handed over as it gives them,
    // then the error; data that give every row before any error decode.
    struct TInflated {
        QByteArray bytes;
        bool failed = false;
    };
    auto inflated = [&](const QByteArray& data) {
        z_stream zs{};
        inflateInit(&zs);
        TInflated got;
        got.bytes = QByteArray(raw.size(), '\0');
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
        zs.avail_in = uInt(data.size());
        zs.next_out = reinterpret_cast<Bytef*>(got.bytes.data());
        zs.avail_out = uInt(got.bytes.size());
        const int ret = inflate(&zs, Z_NO_FLUSH);
        got.failed = ret != Z_OK && ret != Z_STREAM_END && ret != Z_BUF_ERROR;
        got.bytes.truncate(qsizetype(zs.total_out));
        inflateEnd(&zs);
        return got;
    };
    // Cut short, cut within the check sum, and a byte changed (wrong rows, then a wrong sum).
    const QByteArray damaged = [&] {
        QByteArray d = z;
        d[d.size() / 2] = char(d[d.size() / 2] ^ 0x55);
        return d;
    }();
    for (const QByteArray& data : {z.left(z.size() / 4), z.left(z.size() / 2), z.left(z.size() - 9), z.left(z.size() - 2), damaged})
        for (const int chunks : {1, 3}) {
            const TInflated zlib = inflated(data);
            const int expected = int(zlib.bytes.size() / row);
            const bool fails = expected < h || zlib.failed;
            SCOPED_TRACE(testing::Message() << data.size() << " bytes in " << chunks << " chunks, " << expected << " rows");
            QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", ihdr);
            const qsizetype part = data.size() / chunks + 1;
            for (qsizetype at = 0; at < data.size(); at += part) png += Chunk("IDAT", data.mid(at, part));
            png += Chunk("IEND", {});
            TPNGImage image;
            int delivered = 0;
            image.SampleReceiver = [&](const uint8_t* samples, int y) {
                EXPECT_EQ(y, delivered);
                EXPECT_EQ(std::memcmp(samples, zlib.bytes.constData() + qsizetype(y) * row + 1, size_t(row - 1)), 0) << y;
                ++delivered;
            };
            TSpanStream stream(png);
            if (!fails) EXPECT_NO_THROW(image.LoadFromStream(stream));
            else EXPECT_THROW(image.LoadFromStream(stream), Exception);
            EXPECT_EQ(delivered, expected);
        }
}
