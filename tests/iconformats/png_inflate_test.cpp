// PNG image data inflated whole and unfiltered where they lie: every kind, width and filter
// decodes as libpng decodes it, on both roads (held pixels and icon data written row by row), and
// damage met after the data are inflated gives the same rows and errors as the stream gave.
#include "iconformats/pngimage.h"
#include "iconformats/iconimage.h"
#include "iconformats/pngtestutil.h"
#include "icon_rgba.h"
#include "platform/exception.h"
#include "platform/streams.h"

#include <QImage>
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace glint {
namespace {

uint8_t PaethOf(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return uint8_t(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Filters the raw rows (rowBytes each, without filter bytes) of bpp-byte pixels, row y with the
// filter filterOf(y); a filter of 5 or more is written as it is (damage).
QByteArray Filtered(const QByteArray& raw, int rowBytes, int bpp, const std::function<int(int)>& filterOf) {
    QByteArray out;
    const int h = int(raw.size()) / rowBytes;
    for (int y = 0; y < h; ++y) {
        const auto* r = reinterpret_cast<const uint8_t*>(raw.constData()) + qsizetype(y) * rowBytes;
        const uint8_t* p = y ? r - rowBytes : nullptr;
        const int f = filterOf(y);
        out += char(f);
        for (int i = 0; i < rowBytes; ++i) {
            const int a = i >= bpp ? r[i - bpp] : 0, b = p ? p[i] : 0, c = p && i >= bpp ? p[i - bpp] : 0;
            int predicted = 0;
            switch (f) {
            case 1: predicted = a; break;
            case 2: predicted = b; break;
            case 3: predicted = (a + b) / 2; break;
            case 4: predicted = PaethOf(a, b, c); break;
            default: break;
            }
            out += char(uint8_t(r[i] - predicted));
        }
    }
    return out;
}

struct TKind {
    const char* name;
    int colorType, depth;
};

constexpr TKind kKinds[] = {
    {"palette 1", 3, 1}, {"palette 2", 3, 2}, {"palette 4", 3, 4}, {"palette 8", 3, 8},
    {"grey 1", 0, 1},    {"grey 2", 0, 2},    {"grey 4", 0, 4},    {"grey 8", 0, 8},
    {"grey 16", 0, 16},  {"grey alpha 8", 4, 8}, {"grey alpha 16", 4, 16}, {"RGB 8", 2, 8},
    {"RGB 16", 2, 16},   {"RGBA 8", 6, 8},    {"RGBA 16", 6, 16},
};

int ChannelsOf(int colorType) { return colorType == 2 ? 3 : colorType == 4 ? 2 : colorType == 6 ? 4 : 1; }

// A PNG of the kind with samples that vary in every channel, 16-bit samples of two equal bytes
// (so that any reader's narrowing agrees), rows filtered by filterOf.
QByteArray KindPng(const TKind& kind, int w, int h, const std::function<int(int)>& filterOf, int chunks = 1) {
    const int channels = ChannelsOf(kind.colorType), bits = channels * kind.depth;
    const int rowBytes = (w * bits + 7) / 8;
    QByteArray raw(qsizetype(rowBytes) * h, '\0');
    auto* d = reinterpret_cast<uint8_t*>(raw.data());
    const int maxSample = kind.depth >= 8 ? 255 : (1 << kind.depth) - 1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c) {
                // Alpha ranges over 0..255 with whole runs of 0 and 255.
                const bool alpha = (kind.colorType == 4 || kind.colorType == 6) && c == channels - 1;
                int v = alpha ? std::clamp((x * 37 + y * 11) % 300 - 20, 0, 255) : (x * 5 + y * 3 + c * 71 + x * y) % (maxSample + 1);
                if (kind.colorType == 3) v %= 3;  // three palette entries
                if (kind.depth >= 8) {
                    const int n = kind.depth / 8;
                    for (int k = 0; k < n; ++k) d[qsizetype(y) * rowBytes + (qsizetype(x) * channels + c) * n + k] = uint8_t(v);
                } else {
                    const size_t at = size_t(x) * size_t(kind.depth);
                    d[qsizetype(y) * rowBytes + qsizetype(at / 8)] |= uint8_t(v << (8 - kind.depth - int(at % 8)));
                }
            }
    const QByteArray z = pngtest::Deflate(Filtered(raw, rowBytes, std::max(1, bits / 8), filterOf));
    std::vector<QByteArray> list{pngtest::Ihdr(uint32_t(w), uint32_t(h), kind.depth, kind.colorType)};
    if (kind.colorType == 3) list.push_back(pngtest::Chunk("PLTE", QByteArray("\x10\x80\xF0\xFF\x20\x40\x00\x00\x00", 9)));
    const qsizetype part = z.size() / chunks + 1;
    for (qsizetype at = 0; at < z.size(); at += part) list.push_back(pngtest::Chunk("IDAT", z.mid(at, part)));
    list.push_back(pngtest::Chunk("IEND", {}));
    return pngtest::Png(list);
}

// Our picture of the PNG as an icon image of the entry's depth (32: alpha kinds straight into icon
// data, the others through the held pixels).
QImage IconPicture(const QByteArray& png, int entryBits) {
    TIconDirEntry entry;
    entry.wBitCount = uint16_t(entryBits);
    TIconImage image;
    image.LoadFromEntryBytes(entry, png);
    return test::RgbaOf(image);
}

TEST(PngInflate, EveryKindWidthAndFilterDecodesAsLibpng) {
    // Widths that end rows in every place of a byte and of the held rows' padding; a single row
    // and a single column; every filter, and rows alternating among them.
    const int widths[] = {1, 3, 8, 13, 32, 37};
    const std::function<int(int)> filters[] = {[](int) { return 0; }, [](int) { return 1; }, [](int) { return 2; },
                                               [](int) { return 3; }, [](int) { return 4; }, [](int y) { return y % 5; },
                                               [](int y) { return 4 - y % 5; }};
    for (const TKind& kind : kKinds)
        for (const int w : widths)
            for (const int h : {1, 2, 9})
                for (size_t f = 0; f < std::size(filters); ++f)
                    for (const int chunks : {1, 3}) {
                        SCOPED_TRACE(testing::Message() << kind.name << ", " << w << " x " << h << ", filters " << f
                                                        << ", " << chunks << " chunks");
                        const QByteArray png = KindPng(kind, w, h, filters[f], chunks);
                        const QImage expected = QImage::fromData(png, "png").convertToFormat(QImage::Format_ARGB32);
                        ASSERT_FALSE(expected.isNull());
                        // The held pixels, as a whole-image load keeps them.
                        TPNGImage held;
                        TSpanStream in(png);
                        held.LoadFromStream(in);
                        const TPngPixels& px = held.Header()->Pixels();
                        EXPECT_EQ(px.bits.size(), size_t(px.rowBytes) * size_t(h)) << "the rows' block is given back its size";
                        QString first;
                        EXPECT_EQ(test::CountRgbaDifferences(IconPicture(png, 32), expected, &first), 0) << qPrintable(first);
                        // Grey with alpha below 80 counts as transparent in the mask of lower depths.
                        if (kind.colorType != 4) EXPECT_EQ(test::CountRgbaDifferences(IconPicture(png, 0), expected, &first), 0) << qPrintable(first);
                    }
}

// A colour key of grey and RGB images at 8 and 16 bits, its 16-bit samples of two different
// bytes: exactly the pixels whose every sample is the key's turn transparent, as libpng expands
// the key to alpha; pixels matching in one byte of a sample or in some samples stay opaque.
TEST(PngInflate, ColourKeyMarksExactlyTheKeyedPixels) {
    for (const TKind& kind : {TKind{"grey 8", 0, 8}, TKind{"grey 16", 0, 16}, TKind{"RGB 8", 2, 8}, TKind{"RGB 16", 2, 16}}) {
        SCOPED_TRACE(kind.name);
        const int channels = ChannelsOf(kind.colorType), bytes = kind.depth / 8, w = 23, h = 3;
        // The key: 0x12 0x34, 0x56 0x78, 0x9A 0xBC per sample at 16 bits, the low bytes at 8.
        const uint8_t keyBytes[6] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
        QByteArray trns(2 * channels, '\0');
        for (int c = 0; c < channels; ++c) {
            trns[2 * c] = char(bytes == 2 ? keyBytes[2 * c] : 0);
            trns[2 * c + 1] = char(keyBytes[2 * c + 1]);
        }
        QByteArray raw;
        for (int y = 0; y < h; ++y) {
            raw += '\0';
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < channels; ++c)
                    for (int b = 0; b < bytes; ++b) {
                        // The key's own byte where the pixel's kind wants it: every third pixel is
                        // the key, others differ in one byte of one sample or are elsewhere.
                        const uint8_t own = keyBytes[2 * c + (bytes == 2 ? b : 1)];
                        const int k = (x + y) % 6;
                        const bool differs = k == 1 ? (c == 0 && b == 0) : k == 2 ? (c == channels - 1 && b == bytes - 1)
                                                    : k == 4 || k == 5;
                        raw += char(differs ? uint8_t(own ^ (k == 5 ? 0x80 : 0x01)) : own);
                    }
        }
        const QByteArray png = pngtest::Png({pngtest::Ihdr(uint32_t(w), uint32_t(h), kind.depth, kind.colorType),
                                             pngtest::Chunk("tRNS", trns), pngtest::Chunk("IDAT", pngtest::Deflate(raw)),
                                             pngtest::Chunk("IEND", {})});
        const pngtest::LibpngOut expected = pngtest::LibpngDecode(png);
        ASSERT_TRUE(expected.ok) << expected.error;
        TPNGImage held;
        TSpanStream in(png);
        held.LoadFromStream(in);
        const TPngPixels& px = held.Header()->Pixels();
        ASSERT_FALSE(px.alpha.empty());
        int keyed = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t want = expected.img.px[(size_t(y) * size_t(w) + size_t(x)) * 4 + 3];
                keyed += want == 0;
                EXPECT_EQ(px.AlphaRow(y)[x], want) << x << "," << y;
            }
        EXPECT_GT(keyed, 0) << "the fixture must hold keyed pixels";
    }
}

// A stream that holds more than the image's rows cannot be inflated whole: the rows are read from
// it as they come, into the same pictures on both roads.
TEST(PngInflate, StreamLongerThanTheImageDecodesFromTheStream) {
    for (const TKind& kind : {TKind{"RGBA 8", 6, 8}, TKind{"RGB 8", 2, 8}, TKind{"palette 4", 3, 4}, TKind{"grey 8", 0, 8}}) {
        SCOPED_TRACE(kind.name);
        // The picture of 21 x 9 inside a stream of 21 x 10 rows: the header says 9.
        const QByteArray longer = KindPng(kind, 21, 10, [](int y) { return y % 5; });
        QByteArray png = longer;
        png.replace(16 + 4, 4, QByteArray("\0\0\0\x09", 4));
        const qsizetype ihdr = 8;
        png.replace(ihdr + 8 + 13, 4, pngtest::BE32(pngtest::Crc(png.mid(ihdr + 4, 17))));
        const QImage expected = QImage::fromData(png, "png").convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(expected.height(), 9);
        QString first;
        EXPECT_EQ(test::CountRgbaDifferences(IconPicture(png, 32), expected, &first), 0) << qPrintable(first);
        EXPECT_EQ(test::CountRgbaDifferences(IconPicture(png, 0), expected, &first), 0) << qPrintable(first);
    }
}

// A filter type outside the five in row k of data that inflate cleanly: the rows before it are
// handed over and the image fails with the zlib error, as when the rows were inflated one by one.
TEST(PngInflate, UnknownFilterFailsAtItsRowOnEveryRoad) {
    const TKind rgba{"RGBA 8", 6, 8}, palette{"palette 8", 3, 8};
    for (const TKind& kind : {rgba, palette})
        for (const int bad : {0, 1, 5, 6}) {
            SCOPED_TRACE(testing::Message() << kind.name << ", row " << bad);
            const QByteArray png = KindPng(kind, 11, 7, [&](int y) { return y == bad ? 5 + y % 3 : y % 5; });
            const QByteArray good = KindPng(kind, 11, 7, [](int y) { return y % 5; });
            // Held pixels: the error, the rows before the damage in place and the others clear.
            TPNGImage held, goodHeld;
            TSpanStream in(png), goodHeldIn(good);
            EXPECT_THROW(held.LoadFromStream(in), EPNGZLIBError);
            goodHeld.LoadFromStream(goodHeldIn);
            const TPngPixels& px = held.Header()->Pixels();
            const TPngPixels& goodPx = goodHeld.Header()->Pixels();
            ASSERT_EQ(px.bits.size(), goodPx.bits.size());
            for (int y = 0; y < 7; ++y) {
                const QByteArray row(reinterpret_cast<const char*>(px.Row(y)), px.rowBytes);
                const QByteArray goodRow(reinterpret_cast<const char*>(goodPx.Row(y)), px.rowBytes);
                EXPECT_EQ(row, y < bad ? goodRow : QByteArray(px.rowBytes, '\0')) << y;
                const uint8_t clear[11] = {};
                if (!px.alpha.empty()) EXPECT_EQ(std::memcmp(px.AlphaRow(y), y < bad ? goodPx.AlphaRow(y) : clear, 11), 0) << y;
            }
            // Row by row: exactly the rows before the damage, as the good image has them.
            TPNGImage goodRows, badRows;
            std::vector<QByteArray> expected, got;
            goodRows.SampleReceiver = [&](const uint8_t* s, int) { expected.emplace_back(reinterpret_cast<const char*>(s), 44); };
            goodRows.RowReceiver = [&](const TPngPixels& row, int) { expected.emplace_back(reinterpret_cast<const char*>(row.Row(0)), 11); };
            badRows.SampleReceiver = [&](const uint8_t* s, int) { got.emplace_back(reinterpret_cast<const char*>(s), 44); };
            badRows.RowReceiver = [&](const TPngPixels& row, int) { got.emplace_back(reinterpret_cast<const char*>(row.Row(0)), 11); };
            if (kind.colorType == 3) goodRows.SampleReceiver = badRows.SampleReceiver = nullptr;
            TSpanStream goodIn(good), badIn(png);
            goodRows.LoadFromStream(goodIn);
            ASSERT_EQ(expected.size(), 7u);
            EXPECT_THROW(badRows.LoadFromStream(badIn), EPNGZLIBError);
            ASSERT_EQ(got.size(), size_t(bad));
            for (int y = 0; y < bad; ++y) EXPECT_EQ(got[size_t(y)], expected[size_t(y)]) << y;
            // As an icon image: refused with the error, nothing kept.
            TIconDirEntry entry;
            entry.wBitCount = 32;
            TIconImage image;
            EXPECT_THROW(image.LoadFromEntryBytes(entry, png), Exception);
        }
}

} // namespace
} // namespace glint
