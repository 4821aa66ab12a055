// The check sum that ends the compressed image data of a PNG: computed by the decoder itself,
// it must equal zlib's and be compared where zlib compared it.
#include "iconformats/pngcodec.h"
#include "iconformats/pngimage.h"
#include "icontestutil.h"
#include "platform/Exception.h"
#include "platform/Streams.h"
#include "platform/TBitmap.h"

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
