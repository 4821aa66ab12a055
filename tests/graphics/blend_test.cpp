/*
 * Checks how one 32-bit pixel is mixed over another, and the table of source weights that is
 * looked up when both alphas are partial. The pixel forms are compared with values worked out by
 * hand, and the row form is then compared with the pixel form. The weights are computed, written
 * to a data file by the build, and can be replaced by loading a file. The table in use is shared
 * by all callers in the process, so a test that loads other weights has to put the built ones
 * back.
 */
#include "graphics/bitmapops.h"
#include "graphics/blendtable.h"
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace glint;

TEST(Blend, OverRules) {
    struct Case {
        uint32_t source, target, over, keep;
    };
    // The target's alpha selects the row and the source's alpha the column. With 128 for both the
    // weight is 170, so mixed is (64 * 170 + 192 * 85) / 255 = 106, or 0x6A.
    const uint32_t w = BlendTable()[128 * 256 + 128];
    const uint32_t mixed = (0x40 * w + 0xC0 * (255 - w)) / 255;
    // In each case both functions give the same colour bytes and can differ only in alpha. For two
    // alphas of 128, over gives the combined alpha, 128 + 128 - 64.25 rounded to 192 (0xC0), while
    // keep retains the target's 0x80.
    const Case cases[] = {
        {0xFF123456, 0x80ABCDEF, 0xFF123456, 0x80123456}, // opaque source
        {0x00123456, 0x00ABCDEF, 0x00123456, 0x00123456}, // both transparent: the source's bytes
        {0x80123456, 0x00ABCDEF, 0x80123456, 0x00123456}, // transparent target
        {0x00123456, 0x01ABCDEF, 0x01ABCDEF, 0x01ABCDEF}, // transparent source
        {0x00123456, 0xFFABCDEF, 0xFFABCDEF, 0xFFABCDEF},
        {0x80000000, 0xFF0000FF, 0xFF00007F, 0xFF00007F}, // opaque target: 255 - 128 in blue
        {0x80404040, 0x80C0C0C0, 0xC0000000 | mixed * 0x010101, 0x80000000 | mixed * 0x010101},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BlendPixelOver(c.source, c.target), c.over) << std::hex << c.source << " " << c.target;
        EXPECT_EQ(BlendPixelOverKeepAlpha(c.source, c.target), c.keep) << std::hex << c.source << " " << c.target;
    }
    EXPECT_EQ(BlendPixelOverKeepAlpha(0xFF112233, 0x28FFFFFF), 0x28112233u);
}

TEST(Blend, AlphaMixes) {
    // The second argument is a TColor with red in the low byte, while a pixel has red in bits 16
    // to 23. So 0x332211 turns into 0x112233, with full alpha added.
    EXPECT_EQ(BlendPixelOnColor(0x00FFFFFF, 0x332211), 0xFF112233u);
    EXPECT_EQ(BlendPixelOnColor(0xFF010203, 0x332211), 0xFF010203u);
    EXPECT_EQ(BlendPixelOnColor(0x80FF0000, 0x000000), 0xFF800000u); // 0 + 255*128/255 - 0
    // Here the first argument is in colour order with an alpha on top, and the second is a pixel.
    // The low 0xFF is red and moves to bits 16 to 23; the top byte of the result is zero.
    EXPECT_EQ(BlendColorOverRGB(0xFF0000FF, 0x00000000), 0x00FF0000u); // red colour onto a pixel
    EXPECT_EQ(BlendColorOverRGB(0x000000FF, 0x00123456), 0x00123456u);
    EXPECT_EQ(BlendRGBOver(0x80FF0000, 0x0000FF00), 0x00807F00u); // green: 255 + 0 - 128
    // The target's alpha, 0x11, has no influence and is not carried into the result.
    EXPECT_EQ(BlendRGBOver(0xFFAABBCC, 0x11223344), 0x00AABBCCu);
}

// The row form against the pixel form for every alpha, source and target byte, in place and out
// of place, over lengths that leave a tail and starts that are not 16-byte aligned.
TEST(Blend, RowFormMatchesPixelForm) {
    std::vector<uint32_t> source(260), under(260), out(260), expected(260);
    for (int a = 0; a < 256; ++a)
        for (int v = 0; v < 256; ++v) {
            // Because t passes 255, the low byte of the target takes every value for each alpha
            // and source value. The other channels hold complemented or XORed values, so channels
            // that got swapped would show.
            for (int t = 0; t < 260; ++t) {
                const uint32_t s = uint32_t(v), u = uint32_t(t & 0xFF);
                source[size_t(t)] = uint32_t(a) << 24 | (s ^ 0x5A) << 16 | (255 - s) << 8 | s;
                under[size_t(t)] = uint32_t(t * 7 & 0xFF) << 24 | (255 - u) << 16 | (u ^ 0xA5) << 8 | u;
                // The row form writes opaque pixels while BlendRGBOver leaves the top byte zero,
                // hence the added 0xFF000000.
                expected[size_t(t)] = BlendRGBOver(source[size_t(t)], under[size_t(t)]) | 0xFF000000u;
            }
            // Starting at element 1 moves each pointer by 4 bytes, and 259 pixels leave three over
            // after groups of four.
            BlendRowRGBOver(source.data() + 1, under.data() + 1, out.data() + 1, 259);
            ASSERT_TRUE(std::equal(out.begin() + 1, out.end(), expected.begin() + 1)) << a << " " << v;
            // The in-place call overwrites the start of under, so it must come after the call that
            // writes to out. The expected values were taken before either of them.
            BlendRowRGBOver(source.data(), under.data(), under.data(), 7);
            ASSERT_TRUE(std::equal(under.begin(), under.begin() + 7, expected.begin())) << a << " " << v;
        }
}

// Rows whose alpha changes from pixel to pixel: runs of opaque and clear pixels, lone ones among
// partial alpha, at every offset.
TEST(Blend, RowFormMatchesPixelFormWithMixedAlpha) {
    const uint8_t pattern[] = {255, 255, 255, 255, 0, 0, 0, 0, 255, 0, 255, 255, 0, 0, 0, 128,
                               255, 255, 255, 1, 254, 0, 0, 0, 0, 255, 255, 255, 255, 255, 0, 0};
    constexpr size_t n = 67;
    std::vector<uint32_t> source(n), under(n), out(n);
    // Each shift rotates the pattern by one, so over 32 rounds each of its entries meets each
    // position in the row. The 67 pixels are two full patterns and three more.
    for (int shift = 0; shift < 32; ++shift) {
        for (int t = 0; t < int(n); ++t) {
            const uint32_t a = pattern[(t + shift) % 32];
            source[size_t(t)] = a << 24 | uint32_t(t * 37 + shift) % 256 << 16 | uint32_t(t * 11) % 256 << 8 | 0x5Au;
            under[size_t(t)] = uint32_t(t * 3) << 24 | 0x102030u * uint32_t(t % 5);
        }
        BlendRowRGBOver(source.data(), under.data(), out.data(), int(n));
        for (int t = 0; t < int(n); ++t)
            ASSERT_EQ(out[size_t(t)], BlendRGBOver(source[size_t(t)], under[size_t(t)]) | 0xFF000000u)
                << "shift " << shift << " pixel " << t;
    }
}

TEST(Blend, ContrastAndAverage) {
    // Inverting 128 would give 127, almost the same grey, so the expected contrast is white.
    EXPECT_EQ(GetContrastColor(0x808080), clWhite);
    EXPECT_EQ(GetContrastColor(clBlack), clWhite);
    // Green 200 and blue 30 are inverted to 55 and 225, but red 100 goes to 255 and not to 155.
    EXPECT_EQ(GetContrastColor(TColor(100 | 200 << 8 | 30 << 16)), TColor(255 | 55 << 8 | 225 << 16));
    EXPECT_EQ(GetContrastColor(clWindow), clBlack);
    // Each channel is averaged by itself and rounded down: (255 + 0) / 2 = 127.
    EXPECT_EQ(AverageColors(clWhite, clBlack), 0x7F7F7Fu);
    EXPECT_EQ(AverageColors(0x10203, 0x30405), 0x20304u);
}

TEST(BlendTable, RuleAndSpotValues) {
    // The weight at da * 256 + sa is 255 * sa / (sa + da - sa * da / 255), the source's share of
    // the combined alpha.
    const auto& t = ComputedBlendTable();
    EXPECT_EQ(t[0], 0);                // both transparent
    EXPECT_EQ(t[128 * 256 + 128], 170); // 255 * 128 / 191.75
    EXPECT_EQ(t[255 * 256 + 255], 255);
    EXPECT_EQ(t[200 * 256 + 100], 115); // 25500 / 221.57
    EXPECT_EQ(t[0 * 256 + 77], 255);   // over nothing the source is all
    EXPECT_EQ(t[77 * 256 + 0], 0);
    // 255 * 254 / 254.004 is 254.996, so the table rounds to the nearest value and does not cut
    // off.
    EXPECT_EQ(t[1 * 256 + 254], 255);
    // For a fixed target alpha, a stronger source may never weigh less than a weaker one.
    for (int da = 1; da < 255; ++da)
        for (int sa = 2; sa < 255; ++sa) ASSERT_GE(t[size_t(da * 256 + sa)], t[size_t(da * 256 + sa - 1)]);
}

TEST(BlendTable, BuildMadeTheFileAndLoadingChecksIt) {
    const QString built = QString(GLINT_BINARY_DIR) + "/data/blend.dat";
    QFile f(built);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "the build did not make " << built.toStdString();
    const QByteArray bytes = f.readAll();
    ASSERT_EQ(bytes.size(), BlendTableSize);
    // Byte equality means that it makes no difference whether the weights are loaded from the
    // built file or computed.
    EXPECT_EQ(0, std::memcmp(bytes.constData(), ComputedBlendTable().data(), BlendTableSize));

    QTemporaryDir dir;
    const QString shortFile = dir.filePath("short.dat");
    QFile s(shortFile);
    ASSERT_TRUE(s.open(QIODevice::WriteOnly));
    // 1000 bytes reach past entry 2 * 256 + 128 = 640, so a loader that copied before checking the
    // size would leave a 7 there. The mix over alpha 2 below would then come out wrong.
    s.write(QByteArray(1000, '\x07'));
    s.close();
    EXPECT_FALSE(LoadBlendTable(shortFile));
    EXPECT_FALSE(LoadBlendTable(dir.filePath("missing.dat")));
    // Still the computed weights, also at the start of the table, which the short file covers:
    // weight 170 gives (0x40 * 170 + 0xC0 * 85) / 255 = 0x6A; weight 253 for alpha 128 over 2.
    EXPECT_EQ(BlendTable()[128 * 256 + 128], 170);
    EXPECT_EQ(BlendPixelOver(0x80404040, 0x80C0C0C0), 0xC06A6A6Au);
    EXPECT_EQ(BlendPixelOver(0x80FFFFFF, 0x02000000), 0x81FDFDFDu);

    // A full-size file is taken as it is.
    const QString custom = dir.filePath("custom.dat");
    QFile c(custom);
    ASSERT_TRUE(c.open(QIODevice::WriteOnly));
    c.write(QByteArray(BlendTableSize, '\xFF'));
    c.close();
    EXPECT_TRUE(LoadBlendTable(custom));
    EXPECT_EQ(BlendPixelOver(0x80404040, 0x80C0C0C0), 0xC0404040u); // weight 255: all source
    // Puts the built weights back. The table outlives this test, and later tests in the same
    // process count on weight 170.
    EXPECT_TRUE(LoadBlendTable(built));
    EXPECT_EQ(BlendTable()[128 * 256 + 128], 170);
}

TEST(BlendTable, FileBesideTheProgram) {
    // Resolves the link to the running program, so the expected path depends on where the program
    // lies and not on the current directory.
    const QString exe = QFileInfo("/proc/self/exe").canonicalFilePath();
    EXPECT_EQ(DefaultBlendTableFile(), QFileInfo(exe).absolutePath() + "/data/blend.dat");
}
