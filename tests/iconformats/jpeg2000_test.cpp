// The JPEG 2000 picture against OpenJPEG's own tools and Pillow: their files read to their
// pixels, ours read by them.
#include "iconformats/jpeg2000bitmap.h"
#include "pillow_pixels.h"
#include "support/AllocWatch.h"
#include "support/Oracle.h"
#include "support/Raises.h"

#include "platform/endian.h"
#include "platform/streams.h"
#include "platform/graphic.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <tuple>

using namespace glint;
using namespace glint::test;

namespace {

const char* kTools = "libopenjp2-tools";

void LoadJp2(TJpeg2000Bitmap& jp2, const QByteArray& bytes) {
    TSpanStream in(bytes);
    jp2.LoadFromStream(in);
}

// A source picture with every channel varying, written by Pillow in the given mode.
void WriteSource(const QString& path, const char* mode, int w, int h) {
    const QString script = QStringLiteral(
        "import sys\nfrom PIL import Image\n"
        "w, h = %1, %2\n"
        "im = Image.new('RGBA', (w, h))\n"
        "im.putdata([((x * 37 + y * 11) % 256, (x * 5 + y * 53) % 256, (x * y * 7 + 3) % 256, (x * 13 + y * 29 + 40) % 256)"
        " for y in range(h) for x in range(w)])\n"
        "im.convert('%3').save(sys.argv[1])\n").arg(w).arg(h).arg(QLatin1String(mode));
    RunOracle("/usr/bin/python3", {"-c", script, path}, "python3-pil");
}

// A linear congruential generator whose unsigned overflow wraps by definition, so one seed gives
// the same bytes on every run and a failing sample can be found again. Bits 16 to 23 are taken
// because the low bits of such a generator repeat after short periods.
QByteArray Noise(int n, unsigned seed) {
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        b[i] = char(seed >> 16);
    }
    return b;
}

// The samples of a binary grey PNM file as stored (Pillow rescales those above 8 bits).
std::vector<int> PgmSamples(const QByteArray& file, int& maxval) {
    int pos = 0;
    // Moves pos past white space and # comments, then returns the bytes up to the next white
    // space, so successive calls yield the header fields in order. At the end of the data it
    // returns an empty array, which toInt turns into 0.
    auto token = [&]() {
        while (pos < file.size()) {
            if (file[pos] == '#') {
                while (pos < file.size() && file[pos] != '\n') ++pos;
            } else if (QChar(file[pos]).isSpace()) {
                ++pos;
            } else {
                break;
            }
        }
        const int start = pos;
        while (pos < file.size() && !QChar(file[pos]).isSpace()) ++pos;
        return file.mid(start, pos - start);
    };
    EXPECT_EQ(token(), QByteArray("P5"));
    // Initialisers in one declaration run left to right, so the width is read before the height.
    const int w = token().toInt(), h = token().toInt();
    maxval = token().toInt();
    // A single white-space byte parts maxval from the samples. Skipping more, as token() does,
    // would swallow leading samples whose value is that of a space or newline.
    ++pos;
    std::vector<int> v;
    const auto* p = reinterpret_cast<const uint8_t*>(file.constData());
    for (int i = 0; i < w * h && pos < file.size(); ++i)
        v.push_back(maxval > 255 ? GetU16BE(p + pos + 2 * i) : p[pos + i]);
    EXPECT_EQ(v.size(), size_t(w) * size_t(h));
    return v;
}

// Each test gets its own directory, removed when the fixture is destroyed, so fixed names such as
// "out.png" cannot clash between tests. Within a test, later cases overwrite the files of earlier
// ones.
class Jpeg2000Files : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QString Path(const QString& name) const { return dir_.path() + "/" + name; }
    QByteArray Compress(const QString& source, const QString& target, QStringList extra = {}) {
        RunOracle("opj_compress", QStringList{"-i", Path(source), "-o", Path(target)} + extra, kTools);
        return ReadWholeFile(Path(target));
    }
    TPixels Decompress(const QString& file, const QString& as) {
        RunOracle("opj_decompress", {"-i", Path(file), "-o", Path(as)}, kTools);
        return PillowPixels(Path(as));
    }
    QTemporaryDir dir_;
};

// Files of each component layout decode to the pixels opj_decompress gives.
TEST_F(Jpeg2000Files, ToolFilesReadToTheToolsPixels) {
    struct Case {
        const char* mode;
        const char* source;
        TPixelFormat format;
        bool greyOnly;  // compare the grey of the reference (grey with alpha loses its alpha)
    } cases[] = {
        {"RGB", "rgb.ppm", pf24bit, false},
        {"RGBA", "rgba.png", pf32bit, false},
        {"L", "g.pgm", pf8bit, true},
        {"LA", "la.png", pf8bit, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        WriteSource(Path(c.source), c.mode, 40, 33);
        const QByteArray file = Compress(c.source, "f.jp2");
        const TPixels want = Decompress("f.jp2", "out.png");
        TJpeg2000Bitmap jp2;
        LoadJp2(jp2, file);
        ASSERT_EQ(jp2.Bitmap().PixelFormat(), c.format);
        // An 8-bit picture must carry a straight grey ramp: entry 200 is 0xC8 in all three
        // channels, so index and brightness are the same number.
        if (c.format == pf8bit) {
            EXPECT_EQ(jp2.Bitmap().PaletteColor(200), TColor(0xC8C8C8));
        }
        const TPixels got = BitmapPixels(jp2.Bitmap());
        ASSERT_EQ(got.width, want.width);
        ASSERT_EQ(got.height, want.height);
        for (size_t i = 0; i < got.v.size(); ++i) {
            // Values come four to a pixel, so remainder 3 is the alpha. pf8bit has no room for the
            // alpha of "LA", but its greys must still match exactly.
            if (c.greyOnly && i % 4 == 3) continue;
            ASSERT_EQ(got.v[i], want.v[i]) << "sample " << i;
        }
    }
}

// Raw samples of other precisions and signs, the first one as a bare codestream (.j2k). Samples
// of other than 8 bits scale to 0..255 by integer division, never more than one level below the
// rounded value.
TEST_F(Jpeg2000Files, PrecisionSignAndCodestream) {
    // format is the tool's raw description: width, height, components, bits, then u or s for the
    // sign. bits must repeat its fourth field, since sample size and maximum are derived from it.
    struct Case {
        const char* name;
        const char* format;
        int bits;
    } cases[] = {
        {"r12.j2k", "40,33,1,12,u", 12},
        {"s8.jp2", "40,33,1,8,s", 8},  // the tool shifts by 128 as we do
        {"u9.jp2", "40,33,1,9,u", 9},
        {"s9.jp2", "40,33,1,9,s", 9},
        {"u10.jp2", "40,33,1,10,u", 10},
        {"u16.jp2", "40,33,1,16,u", 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int bytesPerSample = c.bits > 8 ? 2 : 1;
        const int maxval = (1 << c.bits) - 1;
        QByteArray raw = Noise(40 * 33 * bytesPerSample, 7);
        // Samples are stored high byte first, so masking the even bytes keeps values in range. For
        // 12 bits 4095 >> 8 is 15 and 0xAB becomes 0x0B; for 16 bits the mask is 255 and changes
        // nothing.
        if (bytesPerSample == 2)
            for (int i = 0; i < raw.size(); i += 2) raw[i] = char(raw[i] & (maxval >> 8));
        WriteWholeFile(Path("in.raw"), raw);
        const QByteArray file = Compress("in.raw", c.name, {"-F", c.format});
        RunOracle("opj_decompress", {"-i", Path(c.name), "-o", Path("out.pgm")}, kTools);
        int toolMax = 0;
        const std::vector<int> want = PgmSamples(ReadWholeFile(Path("out.pgm")), toolMax);
        EXPECT_EQ(toolMax, maxval);
        TJpeg2000Bitmap jp2;
        LoadJp2(jp2, file);
        ASSERT_EQ(jp2.Bitmap().PixelFormat(), pf8bit);
        const TPixels got = BitmapPixels(jp2.Bitmap());
        ASSERT_EQ(want.size(), size_t(40 * 33));
        for (int i = 0; i < 40 * 33; ++i) {
            const int v = want[size_t(i)];
            // Samples of 8 bits pass unscaled. Otherwise the division cuts off: at 12 bits 2048 *
            // 255 / 4095 is 127.5, giving 127 where rounding gives 128, the one level allowed
            // below. The largest product, 65535 * 255, still fits an int.
            const int expected = c.bits == 8 ? v : v * 255 / maxval;
            ASSERT_EQ(got.v[size_t(4 * i)], expected) << "pixel " << i;
            ASSERT_LE(std::abs(got.v[size_t(4 * i)] - int(std::lround(v * 255.0 / maxval))), 1) << "pixel " << i;
        }
    }
}

// Chroma at half resolution is spread over 2 x 2 blocks (clipped at odd edges) and the sYCC
// colours converted; the tool rounds its own way, so within 1.
TEST_F(Jpeg2000Files, SubsampledSyccWithinOne) {
    // Chroma sizes round up at odd edges: (63 + 1) / 2 = 32 and (61 + 1) / 2 = 31. The raw input
    // is the full luma plane and then both chroma planes, 3843 + 2 * 992 = 5827 bytes.
    const int w = 63, h = 61, cw = 32, ch = 31;
    WriteWholeFile(Path("in.raw"), Noise(w * h + 2 * cw * ch, 3));
    const QByteArray file = Compress("in.raw", "sub.jp2", {"-F", "63,61,3,8,u@1x1:2x2:2x2"});
    // The length 11 is spelled out because the literal contains zero bytes, at which a plain C
    // string would end. Checking the tag first tells a changed tool from an error in our colour
    // conversion.
    ASSERT_TRUE(file.contains(QByteArray("colr\x01\0\0\0\0\0\x12", 11))) << "the tool no longer tags sYCC";
    const TPixels want = Decompress("sub.jp2", "out.ppm");
    TJpeg2000Bitmap jp2;
    LoadJp2(jp2, file);
    ASSERT_EQ(jp2.Bitmap().PixelFormat(), pf24bit);
    const TPixels got = BitmapPixels(jp2.Bitmap());
    ASSERT_EQ(got.width, w);
    ASSERT_EQ(got.height, h);
    for (size_t i = 0; i < got.v.size(); ++i) ASSERT_LE(std::abs(got.v[i] - want.v[i]), 1) << "sample " << i;
}

// A source bitmap with every channel varying smoothly, as photographs and icons do.
TBitmap& FillSmooth(TBitmap& b) {
    // Needs a pf32bit bitmap, as four bytes are written per pixel. std::max keeps a picture one
    // pixel wide or high from dividing by zero. The casts wrap at 256: at x + y = 100 the third
    // byte is 300 - 256 = 44.
    for (int y = 0; y < b.Height(); ++y) {
        uint8_t* row = b.ScanLine(y);
        for (int x = 0; x < b.Width(); ++x) {
            row[4 * x] = uint8_t(x * 255 / std::max(1, b.Width() - 1));
            row[4 * x + 1] = uint8_t(y * 255 / std::max(1, b.Height() - 1));
            row[4 * x + 2] = uint8_t((x + y) * 3);
            row[4 * x + 3] = uint8_t(255 - x - y);
        }
    }
    return b;
}

// Our files at every size, small ones included, read in opj_decompress and Pillow: lossless
// exactly, quality 80 close. Six resolution levels at 32 pixels and more, fewer below.
TEST_F(Jpeg2000Files, OurFilesReadInOtherDecoders) {
    // Width, height, wavelet decompositions (resolution levels - 1).
    const std::tuple<int, int, int> sizes[] = {{1, 1, 0}, {7, 7, 2}, {16, 16, 4}, {31, 31, 4}, {16, 64, 4}, {256, 256, 5}};
    // The count follows the smaller side, halved while a whole pixel remains, up to five times: 7
    // goes to 3 and 1, so 2; 16 x 64 gives 4; 256 stops at 5.
    for (auto [w, h, levels] : sizes) {
        for (bool lossless : {true, false}) {
            SCOPED_TRACE(QString("%1x%2 %3").arg(w).arg(h).arg(lossless ? "lossless" : "q80").toStdString());
            TJpeg2000Bitmap jp2;
            jp2.Bitmap().SetPixelFormat(pf32bit);
            jp2.Bitmap().SetSize(w, h);
            FillSmooth(jp2.Bitmap());
            jp2.Lossless = lossless;
            TMemoryStream out;
            // Saving must start at the stream's current position: these two bytes stay out of
            // DataSize, and the picture begins behind them.
            out.WriteBuffer("xy", 2);
            jp2.SaveToStream(out);
            ASSERT_EQ(int64_t(jp2.DataSize), out.Size() - 2);
            const QByteArray file = out.Bytes().mid(2);
            // Finds the COD marker, searching from the start of the codestream so that equal bytes
            // in the boxes before it do not match. After the two marker bytes come length, style
            // and progression order, which puts the layer count at offset 6 and the decompositions
            // at offset 9.
            const int cod = int(file.indexOf("\xFF\x52", file.indexOf("\xFF\x4F\xFF\x51")));
            ASSERT_GT(cod, 0);
            EXPECT_EQ(GetU16BE(reinterpret_cast<const uint8_t*>(file.constData()) + cod + 6), 1) << "layers";
            EXPECT_EQ(int(uint8_t(file[cod + 9])), levels);
            WriteWholeFile(Path("ours.jp2"), file);

            const TPixels source = BitmapPixels(jp2.Bitmap());
            for (const TPixels& theirs : {Decompress("ours.jp2", "ours.png"), PillowPixels(Path("ours.jp2"))}) {
                ASSERT_EQ(theirs.width, w);
                ASSERT_EQ(theirs.height, h);
                double squares = 0;
                for (size_t i = 0; i < source.v.size(); ++i) {
                    const int d = theirs.v[i] - source.v[i];
                    if (lossless) ASSERT_EQ(d, 0) << "sample " << i;
                    squares += d * d;
                }
                if (!lossless) {
                    // Peak signal-to-noise ratio in decibels over all four channels, alpha
                    // included. More than 30 means a mean square error below about 65 (65025 /
                    // 1000). An exact result would divide by zero, so it counts as 99.
                    const double mse = squares / double(source.v.size());
                    EXPECT_GT(mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse), 30.0);
                }
            }
        }
    }
}

TEST(Jpeg2000, QualityRateForA32PixelRgbaImage) {
    EXPECT_NEAR(Jpeg2000Rate(false, 80, 4, 32, 32), 3.126, 0.001);
    // Lossless overrides the quality of 80: the rate is 0, which OpenJPEG takes as no limit on the
    // size.
    EXPECT_EQ(Jpeg2000Rate(true, 80, 4, 32, 32), 0.0f);
}

// A bare codestream of a small grey picture, made by our encoder's JP2 file.
QByteArray SmallFile() {
    TJpeg2000Bitmap jp2;
    // No pixel is set, so callers may rely on the size and the structure of the file but not on
    // its colours.
    jp2.Bitmap().SetPixelFormat(pf24bit);
    jp2.Bitmap().SetSize(8, 8);
    jp2.Lossless = true;
    TMemoryStream out;
    jp2.SaveToStream(out);
    return out.Bytes();
}

TEST(Jpeg2000, DataSizeBoundsTheElementAndShortDataRaisesAReadError) {
    const QByteArray file = SmallFile();
    TMemoryStream s(file + QByteArray("tail"));
    TJpeg2000Bitmap jp2;
    // Set before loading, DataSize marks where the picture ends within a longer stream; the four
    // bytes of "tail" must stay unread.
    jp2.DataSize = uint32_t(file.size());
    jp2.LoadFromStream(s);
    EXPECT_EQ(s.Position(), file.size());
    EXPECT_EQ(jp2.Width(), 8);

    TSpanStream shortStream(file.constData(), file.size() - 1);
    TJpeg2000Bitmap again;
    again.DataSize = uint32_t(file.size());
    EXPECT_THROW(again.LoadFromStream(shortStream), EReadError);
}

TEST(Jpeg2000, DamagedAndOversizedDataRaiseTheDecodingMessage) {
    const QByteArray file = SmallFile();
    QByteArray huge = file;
    const int siz = int(huge.indexOf("\xFF\x4F\xFF\x51")) + 2;
    // A failed search gives -1 + 2 = 1, which is caught here before bytes are overwritten in the
    // wrong place.
    ASSERT_GT(siz, 2);
    auto* p = reinterpret_cast<uint8_t*>(huge.data()) + siz;
    PutU32BE(p + 6, 60000);  // Xsiz
    PutU32BE(p + 10, 60000); // Ysiz
    // The tile grows with the picture, so there is still a single tile and only the size is
    // excessive.
    PutU32BE(p + 22, 60000); // XTsiz
    PutU32BE(p + 26, 60000); // YTsiz
    // The oversized one as a bare codestream, so that only our check stands in its way.
    const QByteArray cases[] = {QByteArray("not a picture at all"), file.left(file.size() / 2), huge.mid(siz - 2)};
    for (const QByteArray& data : cases) {
        AllocWatch watch;
        TJpeg2000Bitmap jp2;
        EXPECT_EQ(MessageOf<EJpeg2000Error>([&] { LoadJp2(jp2, data); }), QString("JPEG 2000 image decoding failed"));
        // At 60000 x 60000 even one byte per pixel takes 3.6 billion bytes, so a largest block
        // below 64 MiB shows that the size was refused before memory for the pixels was requested.
        EXPECT_LT(watch.Largest(), size_t(64) << 20);
    }
}

TEST(Jpeg2000, RegisteredForItsThreeExtensions) {
    // The capitals of "JPC" check that the lookup ignores case.
    for (const char* ext : {"jp2", "j2k", "JPC"}) {
        const TPictureFormat* f = TPicture::FindFileFormat(QString::fromLatin1(ext));
        ASSERT_NE(f, nullptr) << ext;
        EXPECT_EQ(f->description, QString("JPEG 2000 Image"));
        EXPECT_NE(dynamic_cast<TJpeg2000Bitmap*>(f->factory().get()), nullptr);
    }
}

} // namespace
