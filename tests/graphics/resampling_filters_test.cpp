#include "graphics/resampling.h"
#include "graphics/resampling_private.h"
#include "platform/paintcanvas.h"
#include "resample_support.h"

#include <QDir>
#include <climits>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

using namespace glint;
using namespace glint::testing_resample;

namespace {

// Exact value of a triangle-filtered resize of samples v at target index i (floating weights,
// mirrored borders), as the stretch approximates it with 8-bit weights.
double IdealTriangle(const std::vector<double>& v, int m, int i) {
    const int n = int(v.size());
    const double scale = (n == 1 || m == 1) ? double(m) / n : double(m - 1) / (n - 1);
    const double center = i / scale;
    const double width = scale < 1 ? 1 / scale : 1;
    double sum = 0, wsum = 0;
    for (int j = int(std::floor(center - width)); j <= int(std::ceil(center + width)); ++j) {
        const double d = scale < 1 ? (center - j) * scale : center - j;
        const double w = std::max(0.0, 1 - std::fabs(d));
        int k = j < 0 ? -j : (j >= n ? 2 * n - j - 1 : j);
        k = std::clamp(k, 0, n - 1);
        sum += w * v[size_t(k)];
        wsum += w;
    }
    return sum / wsum;
}

} // namespace

TEST(ResampleFilters, KernelsAtKnownPoints) {
    struct Case {
        int filter;
        double x, value;
    };
    const Case cases[] = {
        {1, 0, 1}, {1, 0.5, 0.5}, {1, 1, 0},            // triangle
        {2, 0.5, 0.5}, {2, -1, 0},                      // hermite
        {3, 0, 0.75}, {3, 1, 0.125}, {3, 1.5, 0},       // bell
        {4, 0, 2.0 / 3}, {4, 1, 1.0 / 6}, {4, 2, 0},    // B-spline
        {5, 0, 1}, {5, 1, 0}, {5, 1.5, -0.1350949}, {5, 3, 0},
        {6, 0, 16.0 / 18}, {6, 1, 1.0 / 18}, {6, 2, 0}, // Mitchell B = C = 1/3
        {7, 0.5, 1}, {7, -0.5, 0},                      // nearest: half-open to the left
        {8, -1, 0}, {8, -0.25, 0.75}, {8, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ResampleFilters[size_t(c.filter - 1)].Kernel(c.x), c.value, 1e-6) << c.filter << " at " << c.x;
}

// A zero weight sum has nothing to divide by; a negative sum there must not wrap to white.
TEST(ResampleFilters, ChannelSumsClampToByteRange) {
    struct Case {
        int64_t sum, weights;
        int out;
    };
    const Case cases[] = {
        {-2560, 0, 0}, {-1, 0, 0}, {2560, 0, 10}, {1 << 20, 0, 255},
        {-500, 10, 0}, {3000, 10, 255}, {1280, 10, 128}, {-1280, -10, 128},
    };
    for (const Case& c : cases) EXPECT_EQ(resample_detail::ResampleChannel(c.sum, c.weights), c.out) << c.sum << "/" << c.weights;
}

TEST(ResampleFilters, ContributorsDropZeroWeightsAndMirror) {
    // 4 -> 7 magnifies by exactly 2: odd targets sit between two sources.
    const auto c = resample_detail::BuildContributors(4, 7, 1);
    ASSERT_EQ(c.Start.size(), 8u);
    EXPECT_EQ(c.Start[1] - c.Start[0], 1); // on source 0: only weight 256
    EXPECT_EQ(c.Weight[size_t(c.Start[0])], 256);
    EXPECT_EQ(c.Start[2] - c.Start[1], 2);
    for (int k = c.Start[1]; k < c.Start[2]; ++k) EXPECT_EQ(c.Weight[size_t(k)], 128);
    // Lanczos3 near the left border reads mirrored indices, all inside 0..n-1.
    const auto l = resample_detail::BuildContributors(10, 5, 5);
    for (int p : l.Pixel) {
        EXPECT_GE(p, 0);
        EXPECT_LT(p, 10);
    }
}

TEST(ResampleFilters, TriangleOnSmoothGradientMatchesExactValue) {
    struct Case {
        int n, m;
    };
    for (const Case c : {Case{64, 200}, Case{200, 64}, Case{256, 48}, Case{17, 33}, Case{255, 16}}) {
        std::vector<double> v(size_t(c.n));
        for (int i = 0; i < c.n; ++i) v[size_t(i)] = 10 + 230.0 * i / (c.n - 1);
        // Horizontal gradient in blue and red, vertical in green.
        TBitmap source(c.n, c.n, pf24bit);
        for (int y = 0; y < c.n; ++y)
            for (int x = 0; x < c.n; ++x) {
                uint8_t* p = source.ScanLine(y) + size_t(x) * 3;
                p[0] = uint8_t(std::lround(v[size_t(x)]));
                p[1] = uint8_t(std::lround(v[size_t(y)]));
                p[2] = uint8_t(std::lround(v[size_t(c.n - 1 - x)]));
            }
        std::vector<double> q(size_t(c.n));
        for (int i = 0; i < c.n; ++i) q[size_t(i)] = std::lround(v[size_t(i)]);
        std::vector<double> qr(q.rbegin(), q.rend());
        TBitmap target(c.m, c.m, pf24bit);
        StretchBitmap24Filtered(source, target, 1);
        int worst = 0;
        for (int y = 0; y < c.m; ++y)
            for (int x = 0; x < c.m; ++x) {
                const uint8_t* p = target.ScanLine(y) + size_t(x) * 3;
                worst = std::max(worst, int(std::lround(std::fabs(p[0] - IdealTriangle(q, c.m, x)) + 0.49)));
                worst = std::max(worst, int(std::lround(std::fabs(p[1] - IdealTriangle(q, c.m, y)) + 0.49)));
                worst = std::max(worst, int(std::lround(std::fabs(p[2] - IdealTriangle(qr, c.m, x)) + 0.49)));
            }
        EXPECT_LE(worst, 1) << c.n << " -> " << c.m;
    }
}

TEST(ResampleFilters, MagnificationEndsSitOnSourceEnds) {
    TBitmap source(5, 5, pf24bit);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
            uint8_t* p = source.ScanLine(y) + size_t(x) * 3;
            p[0] = uint8_t(x * 50 + 3);
            p[1] = uint8_t(y * 40 + 7);
            p[2] = uint8_t((x * 37 + y * 11) & 255);
        }
    for (int filter = 1; filter <= 8; ++filter) {
        TBitmap target(23, 19, pf24bit);
        StretchBitmap24Filtered(source, target, filter);
        for (auto [tx, ty, sx, sy] : {std::array{0, 0, 0, 0}, std::array{22, 0, 4, 0}, std::array{0, 18, 0, 4},
                                      std::array{22, 18, 4, 4}}) {
            // Only kernels that interpolate (value 1 at 0, 0 at the other samples) hit exactly.
            if (filter == 3 || filter == 4 || filter == 6) continue;
            EXPECT_EQ(0, std::memcmp(target.ScanLine(ty) + tx * 3, source.ScanLine(sy) + sx * 3, 3))
                << "filter " << filter << " corner " << tx << "," << ty;
        }
    }
}

TEST(ResampleFilters, SameSizeCopiesAndFilterZeroIsPlainStretch) {
    auto icon = LoadIcon(IconNames[0]);
    ASSERT_EQ(icon->Width(), 256) << "fixture missing";
    TBitmap rgb;
    rgb.Assign(*icon);
    rgb.SetPixelFormat(pf24bit);
    TBitmap same(256, 256, pf24bit);
    StretchBitmap24Filtered(rgb, same, 6);
    EXPECT_EQ(PixelHash(same), PixelHash(rgb));

    for (auto [w, h] : {std::pair{48, 48}, std::pair{300, 17}}) {
        TBitmap plain(w, h, pf24bit), ours(w, h, pf24bit);
        plain.Canvas().StretchDraw(TRect{0, 0, w, h}, rgb);
        StretchBitmap24Filtered(rgb, ours, 0);
        EXPECT_EQ(PixelHash(ours), PixelHash(plain));
        TBitmap plain32(w, h, pf32bit), ours32(w, h, pf32bit);
        plain32.Canvas().StretchDraw(TRect{0, 0, w, h}, *icon);
        ResampleBitmap32(*icon, ours32, 0);
        EXPECT_EQ(PixelHash(ours32), PixelHash(plain32));
    }
}

// Lanczos rings below 0 beside a hard black/white edge: those pixels must stay dark.
TEST(ResampleFilters, RingingIsClampedNotWrapped) {
    TBitmap source(16, 16, pf24bit);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) std::memset(source.ScanLine(y) + x * 3, x < 8 ? 0 : 255, 3);
    for (auto [w, h] : {std::pair{50, 50}, std::pair{7, 7}}) {
        TBitmap target(w, h, pf24bit);
        StretchBitmap24Filtered(source, target, 5);
        for (int x = 0; x < w * 3 / 8; ++x) EXPECT_LT(target.ScanLine(h / 2)[x * 3], 40) << w << " x " << x;
        for (int x = w * 5 / 8 + 1; x < w; ++x) EXPECT_GT(target.ScanLine(h / 2)[x * 3], 215) << w << " x " << x;
    }
}

TEST(ResampleFilters, Resample32DegenerateSizes) {
    // A 1-pixel-wide image resized to 1 x 10 keeps one column spread over 10 rows.
    TBitmap column(1, 4, pf32bit);
    const uint32_t values[4] = {0xFF000000, 0xFF505050, 0xFFA0A0A0, 0xFFF0F0F0};
    for (int y = 0; y < 4; ++y) SetPx32(column, 0, y, values[y]);
    TBitmap tall(1, 10, pf32bit);
    ResampleBitmap32(column, tall, 1);
    ASSERT_EQ(tall.Width(), 1);
    ASSERT_EQ(tall.Height(), 10);
    EXPECT_EQ(Px32(tall, 0, 0), values[0]);
    EXPECT_EQ(Px32(tall, 0, 9), values[3]);
    for (int y = 1; y < 10; ++y) EXPECT_GE(Px32(tall, 0, y) & 0xFF, Px32(tall, 0, y - 1) & 0xFF);

    // An empty source gives a transparent target of the wanted size.
    TBitmap empty(0, 0, pf32bit), target(5, 3, pf24bit);
    ResampleBitmap32(empty, target, 6);
    EXPECT_EQ(target.PixelFormat(), pf32bit);
    EXPECT_EQ(target.Width(), 5);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(Px32(target, x, y), 0u);

    // One row to one row, and a wide image down to one column.
    TBitmap row(6, 1, pf32bit), row3(3, 1, pf32bit), col(1, 5, pf32bit);
    for (int x = 0; x < 6; ++x) SetPx32(row, x, 0, 0xFF000000 | uint32_t(x * 40) * 0x010101);
    ResampleBitmap32(row, row3, 1);
    EXPECT_EQ(row3.Height(), 1);
    const std::vector<double> grey = {0, 40, 80, 120, 160, 200};
    for (int x = 0; x < 3; ++x) {
        EXPECT_EQ(Px32(row3, x, 0) >> 24, 255u);
        EXPECT_NEAR(double(Px32(row3, x, 0) & 0xFF), IdealTriangle(grey, 3, x), 1.0) << x;
    }
    TBitmap square(8, 8, pf32bit);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) SetPx32(square, x, y, 0xFF102030);
    ResampleBitmap32(square, col, 6);
    EXPECT_EQ(col.Width(), 1);
    for (int y = 0; y < 5; ++y) EXPECT_EQ(Px32(col, 0, y), 0xFF102030u);
}

TEST(ResampleFilters, Resample32EdgesAndPadding) {
    // Fully opaque: border means exceed 230, no padding, the edges stay opaque.
    TBitmap opaque(32, 32, pf32bit);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) SetPx32(opaque, x, y, 0xFF000000 | uint32_t(x * 8) << 8 | uint32_t(y * 8));
    TBitmap big(64, 64, pf32bit);
    ResampleBitmap32(opaque, big, 6);
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(Px32(big, i, 0) >> 24, 255u);
        EXPECT_EQ(Px32(big, 0, i) >> 24, 255u);
        EXPECT_EQ(Px32(big, i, 63) >> 24, 255u);
        EXPECT_EQ(Px32(big, 63, i) >> 24, 255u);
    }
    // A soft shadow reaching the border (mean alpha 120) is padded: the outermost pixels of a
    // reduction fade toward the transparent margin instead of copying the border.
    TBitmap soft(40, 40, pf32bit);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) SetPx32(soft, x, y, (x > 4 && x < 35 && y > 4 && y < 35) ? 0xFF2080C0 : 0x78000000);
    TBitmap small(20, 20, pf32bit), direct(20, 20, pf32bit);
    ResampleBitmap32(soft, small, 5);
    ResampleBitmap32Direct(soft, direct, 5);
    EXPECT_GE(Px32(direct, 0, 10) >> 24, 0x78u);
    EXPECT_LT((Px32(small, 0, 10) >> 24) + 10, Px32(direct, 0, 10) >> 24);
    EXPECT_GT(Px32(small, 0, 10) >> 24, 0u);
    EXPECT_EQ(Px32(small, 10, 10), 0xFF2080C0u);
}

TEST(ResampleFilters, TransparentWhiteIsClearedUnlessMarked) {
    // Transparent pixels come out as 0; a source holding an inverted marker keeps its markers.
    TBitmap source(8, 8, pf32bit);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) SetPx32(source, x, y, x < 4 ? 0xFFFFFFFF : 0);
    TBitmap target(16, 16, pf32bit);
    ResampleBitmap32(source, target, 1);
    for (int y = 0; y < 16; ++y) EXPECT_EQ(Px32(target, 15, y), 0u);

    TBitmap image(2, 1, pf32bit);
    SetPx32(image, 0, 0, 0x00FFFFFF);
    SetPx32(image, 1, 0, 0x01FFFFFF);
    ClearTransparentWhite(image);
    EXPECT_EQ(Px32(image, 0, 0), 0u);
    EXPECT_EQ(Px32(image, 1, 0), 0x01FFFFFFu);
}

// Golden results of real icons; the images were looked at once when the hashes were recorded
// (set GLINT_RESAMPLE_DUMP to a folder to write them again).
TEST(ResampleFilters, GoldenIconReductions) {
    struct Case {
        const char* icon;
        int filter, size;
        const char* hash;
    };
    const Case cases[] = {
        {IconNames[0], 6, 48, "7d6db811472b949a120e83cc5079374d4e82a647"},
        {IconNames[2], 5, 32, "2a275dd15400ad7118b1559d05c025a776d9dc43"},
    };
    const QString dump = qEnvironmentVariable("GLINT_RESAMPLE_DUMP");
    for (const Case& c : cases) {
        auto icon = LoadIcon(c.icon);
        ASSERT_EQ(icon->Width(), 256) << c.icon;
        TBitmap target(c.size, c.size, pf32bit);
        ResampleBitmap32(*icon, target, c.filter);
        if (!dump.isEmpty())
            BitmapToQImage(target).save(QDir(dump).filePath(QStringLiteral("f%1-%2").arg(c.filter).arg(c.icon)));
        EXPECT_EQ(PixelHash(target).toStdString(), c.hash) << c.icon << " filter " << c.filter;
    }
}

// The 32-bit resize runs both stretches in one pass (with a shortcut for spans of opaque samples);
// it must equal the two public routines.
TEST(ResampleFilters, FusedPassEqualsColourAndAlphaRoutines) {
    auto icon = LoadIcon(IconNames[1]);
    ASSERT_EQ(icon->Width(), 256);
    // A picture-like source: opaque noise, rows and columns of mixed alpha, transparent holes.
    TBitmap mixed(211, 317, pf32bit);
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    for (int y = 0; y < mixed.Height(); ++y)
        for (int x = 0; x < mixed.Width(); ++x) {
            uint32_t alpha = 255;
            if (y % 37 == 5 || (x > 150 && x < 170)) alpha = next() & 0xFF;
            if ((x / 40 + y / 50) % 7 == 3) alpha = 0;
            const uint32_t rgb = (x / 25) % 3 == 0 ? (next() & 1 ? 0xFFFFFF : 0) : next() & 0xFFFFFF;
            SetPx32(mixed, x, y, alpha << 24 | rgb);
        }
    struct Source {
        const TBitmap* image;
        std::vector<std::pair<int, int>> sizes;
    };
    // The largest size is split into row bands on several threads; the others run as one.
    const Source sources[] = {
        {icon.get(), {{48, 40}, {300, 290}, {1000, 900}}},
        {&mixed, {{64, 100}, {16, 33}, {210, 316}, {250, 400}}},
    };
    for (const Source& source : sources) {
        const TBitmap& image = *source.image;
        const int sw = image.Width(), sh = image.Height();
        // Colour image (black where alpha is 0) and alpha plane, as the resize makes them.
        TBitmap color(sw, sh, pf24bit), alpha(sw, sh, pf24bit);
        for (int y = 0; y < sh; ++y)
            for (int x = 0; x < sw; ++x) {
                const uint32_t p = Px32(image, x, y);
                uint8_t* c = color.ScanLine(y) + x * 3;
                c[0] = p >> 24 ? uint8_t(p) : 0;
                c[1] = p >> 24 ? uint8_t(p >> 8) : 0;
                c[2] = p >> 24 ? uint8_t(p >> 16) : 0;
                std::memset(alpha.ScanLine(y) + x * 3, int(p >> 24), 3);
            }
        for (int filter : {1, 5, 6})
            for (auto [w, h] : source.sizes) {
                TBitmap separate(w, h, pf32bit), fused(w, h, pf32bit);
                StretchColorByAlphaFiltered(color, alpha, separate, filter);
                StretchAlphaFiltered(alpha, separate, filter);
                ResampleBitmap32Direct(image, fused, filter);
                ClearTransparentWhite(separate);
                EXPECT_EQ(PixelHash(fused), PixelHash(separate)) << sw << " " << filter << " " << w << "x" << h;
            }
    }
}

// The divider by multiply and shift against plain division, at the edges of its range.
TEST(ResampleFilters, ChannelDividerMatchesDivision) {
    const int32_t divisors[] = {-256, -1, 0, 1, 2, 3, 7, 255, 256, 257, 1000, 65535, 1 << 20, 123456789, INT32_MAX};
    std::vector<int32_t> sums = {INT32_MIN + 1, -65280, -256, -1, 0, 1, 2, 254, 255, 256, 65279, 65280, 65281, INT32_MAX};
    uint32_t seed = 99;
    for (int i = 0; i < 2000; ++i)
        sums.push_back(std::max(INT32_MIN + 1, int32_t(seed = seed * 1664525u + 1013904223u) >> (i % 24)));
    for (int32_t d : divisors) {
        const resample_detail::TChannelDivider divide(d);
        for (int32_t s : sums) ASSERT_EQ(divide(s), resample_detail::Channel32(s, d)) << s << " / " << d;
        // Right at the multiples, where a reciprocal rounded the wrong way fails first.
        for (int64_t k : {1, 2, 254, 255, 256})
            for (int64_t m : {d * k - 1, d * k, d * k + 1})
                if (d > 0 && m <= INT32_MAX)
                    ASSERT_EQ(divide(int32_t(m)), resample_detail::Channel32(int32_t(m), d)) << m << " / " << d;
    }
}

// Row bands on several threads give the bytes of one band, and the 256-bit forms (where the
// processor has them) the bytes of the 128-bit ones: uneven splits (bands of different heights,
// more bands than pool threads), the soft-edged source that gets a transparent margin, growth and
// shrinking.
TEST(ResampleFilters, RowBandsAndVectorWidthsGiveTheSameBytes) {
    TBitmap picture(300, 220, pf32bit);
    uint32_t seed = 777;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) {
            // Soft edges all round, transparent holes, opaque noise and smooth areas.
            const int edge = std::min({x, y, picture.Width() - 1 - x, picture.Height() - 1 - y});
            uint32_t alpha = edge < 30 ? uint32_t(edge * 8) : 255;
            if ((x / 40 + y / 30) % 5 == 2) alpha = 0;
            const uint32_t rgb = x % 3 == 0 ? next() & 0xFFFFFF : uint32_t(x * 0x000103 + y * 0x010200) & 0xFFFFFF;
            SetPx32(picture, x, y, alpha << 24 | rgb);
        }
    struct Resize {
        int width, height;
    };
    const Resize sizes[] = {{48, 48}, {131, 97}, {410, 300}};
    for (int filter : {5, 6})
        for (const Resize& r : sizes) {
            QByteArray first;
            for (bool narrow : {false, true})
                for (int bands : {1, 3, 7}) {
                    resample_detail::WideTapsOff = narrow;
                    resample_detail::RowBandOverride = bands;
                    TBitmap direct(r.width, r.height, pf32bit), padded(r.width, r.height, pf32bit);
                    ResampleBitmap32Direct(picture, direct, filter);
                    ResampleBitmap32(picture, padded, filter);
                    const QByteArray both = PixelHash(direct) + PixelHash(padded);
                    if (first.isEmpty()) first = both;
                    else
                        EXPECT_EQ(both, first) << filter << " " << r.width << "x" << r.height << " in " << bands
                                               << " bands" << (narrow ? ", 128-bit" : "");
                }
            resample_detail::WideTapsOff = false;
            resample_detail::RowBandOverride = 0;
        }
}

namespace {

// Noise in patches: opaque, clear (with transparent white), partly clear, and clear with lone
// opaque pixels, where a kernel's negative lobes can leave a weight sum of zero or below.
std::unique_ptr<TBitmap> PatchyNoise(int w, int h, uint32_t seed) {
    auto image = std::make_unique<TBitmap>(w, h, pf32bit);
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t rgb = next() & 0xFFFFFF;
            uint32_t alpha = 255;
            switch ((x / 6 + y / 5) % 4) {
            case 1: alpha = 0; break;
            case 2: alpha = next() & 0xFF; break;
            case 3: alpha = (x + 3 * y) % 7 == 0 ? 255 : 0; break;
            default: break;
            }
            SetPx32(*image, x, y, alpha == 0 && next() % 3 == 0 ? 0x00FFFFFF : alpha << 24 | rgb);
        }
    return image;
}

} // namespace

// The 256-bit forms (eight rows at a time where the processor has them) against the 128-bit
// forms and against the separate colour and alpha routines, over many sizes: rows left after the
// blocks of eight, sources narrower than a block, margins, shrinking and growing.
TEST(ResampleFilters, VectorFormsAgreeAtManySizes) {
    const std::pair<int, int> sources[] = {{7, 5}, {20, 13}, {67, 41}, {128, 9}, {9, 128}, {256, 200}};
    const std::pair<int, int> targets[] = {{3, 4}, {5, 9}, {16, 16}, {31, 17}, {48, 48}, {70, 90}, {300, 11}};
    uint32_t seed = 4242;
    for (auto [sw, sh] : sources) {
        const auto image = PatchyNoise(sw, sh, seed++);
        TBitmap color(sw, sh, pf24bit), alpha(sw, sh, pf24bit);
        for (int y = 0; y < sh; ++y)
            for (int x = 0; x < sw; ++x) {
                const uint32_t p = Px32(*image, x, y), a = p >> 24;
                const uint32_t shown = a ? p : 0;
                std::memcpy(color.ScanLine(y) + x * 3, &shown, 3);
                std::memset(alpha.ScanLine(y) + x * 3, int(a), 3);
            }
        for (int filter : {5, 6})
            for (auto [tw, th] : targets) {
                QByteArray direct[2], padded[2];
                for (int narrow : {0, 1}) {
                    resample_detail::WideTapsOff = narrow != 0;
                    TBitmap d(tw, th, pf32bit), p(tw, th, pf32bit);
                    ResampleBitmap32Direct(*image, d, filter);
                    ResampleBitmap32(*image, p, filter);
                    direct[narrow] = PixelHash(d);
                    padded[narrow] = PixelHash(p);
                }
                resample_detail::WideTapsOff = false;
                TBitmap separate(tw, th, pf32bit);
                StretchColorByAlphaFiltered(color, alpha, separate, filter);
                StretchAlphaFiltered(alpha, separate, filter);
                ClearTransparentWhite(separate);
                const QString where = QStringLiteral("%1x%2 -> %3x%4, filter %5").arg(sw).arg(sh).arg(tw).arg(th).arg(filter);
                EXPECT_EQ(direct[0], direct[1]) << where.toStdString();
                EXPECT_EQ(direct[0], PixelHash(separate)) << where.toStdString();
                EXPECT_EQ(padded[0], padded[1]) << where.toStdString() << " with a margin";
            }
    }
}
