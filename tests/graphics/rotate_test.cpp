#include "effects_util.h"
#include "graphics/bitmapops.h"
#include "graphics/bitmapops_rotate.h"
#include "support/Oracle.h"
#include <QByteArray>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

using namespace glint;
using namespace glint::test;

namespace {

struct Size {
    int w, h;
};
// Odd widths catch nibble and bit handling; 9 and 17 cross byte boundaries of 1-bit rows.
constexpr Size Sizes[] = {{1, 1}, {2, 1}, {3, 2}, {5, 7}, {8, 3}, {17, 9}, {4, 4}};

using Op = std::function<void(TBitmap&)>;

const Op R90 = [](TBitmap& b) { RotateBitmapRightAngle(b, 90); };
const Op R180 = [](TBitmap& b) { RotateBitmapRightAngle(b, 180); };
const Op R270 = [](TBitmap& b) { RotateBitmapRightAngle(b, 270); };
const Op FV = [](TBitmap& b) { FlipBitmapVertical(b); };
const Op FH = [](TBitmap& b) { FlipBitmapHorizontal(b); };
const Op T = [](TBitmap& b) { TransposeBitmap(b); };


} // namespace

TEST(Rotate, IdentitiesOnEveryFormat) {
    struct Case {
        const char* name;
        std::vector<Op> left, right; // left applied to one copy, right to another: equal results
    };
    const Case cases[] = {
        {"four quarter turns", {R90, R90, R90, R90}, {}},
        {"four clockwise quarter turns", {R270, R270, R270, R270}, {}},
        {"flip vertical twice", {FV, FV}, {}},
        {"flip horizontal twice", {FH, FH}, {}},
        {"90 then 270", {R90, R270}, {}},
        {"270 then 90", {R270, R90}, {}},
        {"transpose twice", {T, T}, {}},
        {"transpose = 90 + flip vertical", {T}, {R90, FV}},
        {"transpose = flip vertical + 270", {T}, {FV, R270}},
        {"180 = two quarter turns", {R180}, {R90, R90}},
        {"180 = both flips", {R180}, {FV, FH}},
        {"roll there and back", {[](TBitmap& b) { RollBitmapHorizontal(b, 3); RollBitmapVertical(b, -2); },
                                 [](TBitmap& b) { RollBitmapHorizontal(b, -3); RollBitmapVertical(b, 2); }}, {}},
        {"roll by the size", {[](TBitmap& b) { RollBitmapHorizontal(b, b.Width()); RollBitmapVertical(b, -b.Height()); }}, {}},
    };
    for (const TPixelFormat f : AllStoredFormats)
        for (const Size s : Sizes)
            for (const auto& c : cases) {
                auto a = Patterned(f, s.w, s.h), b = Patterned(f, s.w, s.h);
                for (const auto& op : c.left) op(*a);
                for (const auto& op : c.right) op(*b);
                EXPECT_TRUE(SameStored(*a, *b)) << c.name << " format " << f << " " << s.w << "x" << s.h;
            }
}

TEST(Rotate, PixelsLandWhereExpected) {
    // Reference positions, y from the top: out(x, y) = in(f(x, y)).
    struct Case {
        const char* name;
        Op op;
        bool swapsSize;
        std::function<std::pair<int, int>(int x, int y, int w, int h)> from; // w, h of the input
    };
    const Case cases[] = {
        {"transpose", T, true, [](int x, int y, int, int) { return std::pair{y, x}; }},
        {"90 counter-clockwise", R90, true, [](int x, int y, int w, int) { return std::pair{w - 1 - y, x}; }},
        {"270 clockwise", R270, true, [](int x, int y, int, int h) { return std::pair{y, h - 1 - x}; }},
        {"flip horizontal", FH, false, [](int x, int y, int w, int) { return std::pair{w - 1 - x, y}; }},
        {"roll right 7", [](TBitmap& b) { RollBitmapHorizontal(b, 7); }, false,
         [](int x, int y, int w, int) { return std::pair{((x - 7) % w + w) % w, y}; }},
        {"roll up 3", [](TBitmap& b) { RollBitmapVertical(b, -3); }, false,
         [](int x, int y, int, int h) { return std::pair{x, (y + 3) % h}; }},
    };
    for (const TPixelFormat f : AllStoredFormats)
        for (const Size s : Sizes)
            for (const auto& c : cases) {
                auto in = Patterned(f, s.w, s.h), out = Patterned(f, s.w, s.h);
                c.op(*out);
                ASSERT_EQ(out->Width(), c.swapsSize ? s.h : s.w);
                ASSERT_EQ(out->Height(), c.swapsSize ? s.w : s.h);
                for (int y = 0; y < out->Height(); ++y)
                    for (int x = 0; x < out->Width(); ++x) {
                        const auto [fx, fy] = c.from(x, y, s.w, s.h);
                        ASSERT_EQ(Stored(*out, x, y), Stored(*in, fx, fy))
                            << c.name << " format " << f << " " << s.w << "x" << s.h << " at " << x << "," << y;
                    }
            }
}

TEST(Rotate, SmallCases) {
    // 2 x 1 [A B]: 90 puts B on top of A, 270 A on top of B, 45 changes nothing.
    auto ab = [] {
        auto b = std::make_unique<TBitmap>(2, 1, pf32bit);
        PutStored(b->ScanLine(0), 0, pf32bit, 0xA);
        PutStored(b->ScanLine(0), 1, pf32bit, 0xB);
        return b;
    };
    auto b = ab();
    RotateBitmapRightAngle(*b, 90);
    ASSERT_EQ(b->Width(), 1);
    EXPECT_EQ(Stored(*b, 0, 0), 0xBu);
    EXPECT_EQ(Stored(*b, 0, 1), 0xAu);
    b = ab();
    RotateBitmapRightAngle(*b, 270);
    EXPECT_EQ(Stored(*b, 0, 0), 0xAu);
    EXPECT_EQ(Stored(*b, 0, 1), 0xBu);
    b = ab();
    RotateBitmapRightAngle(*b, 45);
    EXPECT_TRUE(SameStored(*b, *ab()));

    // Nibble rows: an odd and an even pixel count.
    uint8_t odd[2] = {0x12, 0x30};
    ReverseNibbleRow(odd, 2);
    EXPECT_EQ(odd[0], 0x32);
    EXPECT_EQ(odd[1] & 0xF0, 0x10);
    uint8_t even[2] = {0x12, 0x34};
    ReverseNibbleRow(even, 3);
    EXPECT_EQ(even[0], 0x43);
    EXPECT_EQ(even[1], 0x21);

    // 3 x 2 4-bit image transposed.
    TBitmap n(3, 2, pf4bit);
    const int v[2][3] = {{1, 2, 3}, {4, 5, 6}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) PutStored(n.ScanLine(y), x, pf4bit, uint32_t(v[y][x]));
    TransposeBitmap(n);
    ASSERT_EQ(n.Width(), 2);
    ASSERT_EQ(n.Height(), 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x) EXPECT_EQ(Stored(n, x, y), uint32_t(v[x][y]));

    // Width 5 rolled by 7 equals a roll by 2; height 10 by 8 equals a roll by -2.
    auto r1 = Patterned(pf24bit, 5, 10), r2 = Patterned(pf24bit, 5, 10);
    RollBitmapHorizontal(*r1, 7);
    RollBitmapHorizontal(*r2, 2);
    RollBitmapVertical(*r1, 8);
    RollBitmapVertical(*r2, -2);
    EXPECT_TRUE(SameStored(*r1, *r2));

    // A 4-bit image rolled by an odd amount keeps its palette and its colours.
    auto p = Patterned(pf4bit, 7, 3);
    const auto table = std::vector<uint32_t>(p->ColorTable().begin(), p->ColorTable().end());
    RollBitmapHorizontal(*p, 3);
    EXPECT_TRUE(std::equal(table.begin(), table.end(), p->ColorTable().begin(), p->ColorTable().end()));
    EXPECT_EQ(Stored(*p, 3, 1), Stored(*Patterned(pf4bit, 7, 3), 0, 1));

    // Empty images are left alone.
    for (const Op& op : {R90, R180, R270, FV, FH, T}) {
        TBitmap e(4, 0, pf8bit);
        op(e);
        EXPECT_EQ(e.Height(), 0);
        EXPECT_EQ(e.Width(), 4);
    }
}

TEST(Rotate, FreeAngleAtRightAnglesIsExact) {
    // Even, odd and mixed sizes: without smoothing a multiple of 90 degrees moves every pixel
    // into exactly one target pixel, as the right-angle routine does (square images only keep
    // their size under a quarter turn).
    struct Case {
        int size;
        double angle;
        int right;
    };
    const Case cases[] = {{4, 90, 90}, {4, 180, 180}, {4, 270, 270}, {6, 90, 90}, {6, 180, 180}, {6, 270, 270},
                          {5, 90, 90}, {5, 180, 180}, {5, 270, 270}, {4, -90, 270}, {7, 0, 0}, {8, 0, 0}};
    for (const auto& c : cases)
        for (const bool smooth : {false, true}) {
            auto src = Patterned(pf32bit, c.size, c.size, 7);
            TBitmap out;
            RotateBitmap32(*src, out, 0xDEADBEEF, c.angle, smooth);
            auto expect = Patterned(pf32bit, c.size, c.size, 7);
            RotateBitmapRightAngle(*expect, c.right);
            EXPECT_TRUE(SameStored(out, *expect)) << c.size << " by " << c.angle << " smooth " << smooth;
        }
    // Non-square images at 180 degrees too.
    for (const Size s : {Size{4, 6}, Size{5, 3}, Size{6, 3}, Size{3, 4}}) {
        auto src = Patterned(pf32bit, s.w, s.h, 3);
        TBitmap out;
        RotateBitmap32(*src, out, 0, 180, false);
        auto expect = Patterned(pf32bit, s.w, s.h, 3);
        RotateBitmapRightAngle(*expect, 180);
        EXPECT_TRUE(SameStored(out, *expect)) << s.w << "x" << s.h;
    }
}

TEST(Rotate, FreeAngleFillAndBlend) {
    // At 30 degrees the target corners map outside the source and take the fill value.
    auto src = Patterned(pf32bit, 16, 16, 2);
    for (const bool smooth : {false, true}) {
        TBitmap out;
        RotateBitmap32(*src, out, 0x11223344, 30, smooth);
        EXPECT_EQ(out.PixelFormat(), pf32bit);
        for (const auto& [x, y] : {std::pair{0, 0}, {15, 0}, {0, 15}, {15, 15}})
            EXPECT_EQ(Stored(out, x, y), 0x11223344u) << x << "," << y << " smooth " << smooth;
    }
    // Bilinear mix by hand: a 3 x 3 source (no centre correction) at 45 degrees. Target pixel
    // (2, 1) counted from the bottom samples (1 + sqrt(1/2), 1 - sqrt(1/2)) = (1.7071, 0.2929):
    // A = (1, 0), B = (2, 0), C = (1, 1), D = (2, 1) from the bottom. Blue 0, 100, 200, 40 mixes to
    // 75.44 -> 75; alpha 255, 255, 0, 255 to 233.12 -> 233.
    TBitmap three(3, 3, pf32bit);
    auto put = [&](int x, int yFromBottom, uint32_t v) { PutStored(three.ScanLine(2 - yFromBottom), x, pf32bit, v); };
    put(1, 0, 0xFF000000);
    put(2, 0, 0xFF000064);
    put(1, 1, 0x000000C8);
    put(2, 1, 0xFF000028);
    TBitmap out;
    RotateBitmap32(three, out, 0, 45, true);
    EXPECT_EQ(Stored(out, 2, 2 - 1), 0xE900004Bu);
    RotateBitmap32(three, out, 0, 45, false); // nearest: (2, 0) from the bottom
    EXPECT_EQ(Stored(out, 2, 2 - 1), 0xFF000064u);
}

// Pillow's affine transform of the same figure as the oracle, rotating counter-clockwise about the
// centre of pixel (w div 2, h div 2) counted from the bottom left, the pixel a rotation keeps.
// Nearest: four runs whose sample points are nudged each way by 0.001 (above Pillow's fixed-point
// error, below the 0.006 by which any other sample point of these angles misses a half), so that a
// point exactly halfway between pixels may go either way; every other pixel is the same in all
// four and must be so in ours.
// Smooth: each channel bilinearly on its own; Pillow truncates where we round, and the border
// rules differ, so only target pixels whose sample point lies inside the source are compared,
// within 1.
const char* const kRotateOracle = R"(
import math, sys
from PIL import Image
w, h, angle, fill, smooth = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3]), int(sys.argv[4], 16), sys.argv[5] == '1'
src = Image.frombytes('RGBA', (w, h), sys.stdin.buffer.read(), 'raw', 'BGRA')
cx, cy = w // 2 + 0.5, h - 1 - h // 2 + 0.5
a = -math.radians(angle)
m = [round(math.cos(a), 15), round(math.sin(a), 15), 0.0, round(-math.sin(a), 15), round(math.cos(a), 15), 0.0]
m[2] = cx - m[0] * cx - m[1] * cy
m[5] = cy - m[3] * cx - m[4] * cy
fills = ((fill >> 16) & 255, (fill >> 8) & 255, fill & 255, fill >> 24)
out = sys.stdout.buffer
if not smooth:
    for ex, ey in ((1, 1), (1, -1), (-1, 1), (-1, -1)):
        n = list(m)
        n[2] += ex * 1e-3
        n[5] += ey * 1e-3
        out.write(src.transform((w, h), Image.AFFINE, n, Image.NEAREST, fillcolor=fills).tobytes('raw', 'BGRA'))
else:
    bands = [b.transform((w, h), Image.AFFINE, m, Image.BILINEAR, fillcolor=f) for b, f in zip(src.split(), fills)]
    out.write(Image.merge('RGBA', bands).tobytes('raw', 'BGRA'))
    inside = bytearray()
    for y in range(h):
        for x in range(w):
            sx = m[0] * (x + .5) + m[1] * (y + .5) + m[2] - .5
            sy = m[3] * (x + .5) + m[4] * (y + .5) + m[5] - .5
            inside.append(0 <= sx <= w - 1 and 0 <= sy <= h - 1)
    out.write(bytes(inside))
)";

TEST(Rotate, FreeAngleMatchesPillow) {
    struct Case {
        double angle;
        bool smooth;
        uint32_t fill;
    };
    const Case cases[] = {{30, false, 0}, {-135, false, 0xFF0000FF}, {30, true, 0}, {-135, true, 0xFFFFFFFF}};
    const auto figure = Figure32();
    const int w = figure->Width(), h = figure->Height();
    QByteArray raw;
    for (int y = 0; y < h; ++y) raw.append(reinterpret_cast<const char*>(figure->ScanLine(y)), w * 4);
    const qsizetype plane = qsizetype(w) * h * 4;
    for (const Case& c : cases) {
        QByteArray theirs;
        ASSERT_TRUE(RunOracle(QStringLiteral("/usr/bin/python3"),
                              {QStringLiteral("-c"), QString::fromLatin1(kRotateOracle), QString::number(w), QString::number(h),
                               QString::number(c.angle), QString::number(c.fill, 16), QString::number(int(c.smooth))},
                              "python3-pil", &theirs, raw));
        ASSERT_EQ(theirs.size(), c.smooth ? plane + w * h : 4 * plane);
        auto at = [&](int run, int x, int y) {
            uint32_t v;
            std::memcpy(&v, theirs.constData() + run * plane + (qsizetype(y) * w + x) * 4, 4);
            return v;
        };
        TBitmap ours;
        RotateBitmap32(*figure, ours, c.fill, c.angle, c.smooth);
        int compared = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t v = Stored(ours, x, y);
                if (!c.smooth) {
                    const bool any = v == at(0, x, y) || v == at(1, x, y) || v == at(2, x, y) || v == at(3, x, y);
                    EXPECT_TRUE(any) << c.angle << " at " << x << "," << y << std::hex << ": 0x" << v << ", Pillow 0x"
                                     << at(0, x, y);
                    continue;
                }
                if (!theirs[plane + qsizetype(y) * w + x]) continue;
                ++compared;
                const uint32_t p = at(0, x, y);
                for (int shift = 0; shift < 32; shift += 8)
                    EXPECT_LE(std::abs(int(v >> shift & 0xFF) - int(p >> shift & 0xFF)), 1)
                        << c.angle << " smooth at " << x << "," << y << std::hex << ": 0x" << v << ", Pillow 0x" << p;
            }
        if (c.smooth) EXPECT_GT(compared, w * h / 2) << c.angle;
    }
}

TEST(Rotate, GoldenImages) {
    struct Case {
        const char* name;
        double angle;
        bool smooth;
        uint32_t fill;
        uint32_t hash;
    };
    const Case cases[] = {
        {"rotate30", 30, false, 0, 0x40b36a6d},
        {"rotate30smooth", 30, true, 0, 0x2fa0fd67},
        {"rotate-135smooth", -135, true, 0xFFFFFFFF, 0x2aa0e941},
    };
    for (const auto& c : cases) {
        TBitmap out;
        RotateBitmap32(*Figure32(), out, c.fill, c.angle, c.smooth);
        DumpGolden(out, c.name);
        EXPECT_EQ(PixelHash(out), c.hash) << c.name << std::hex << " 0x" << PixelHash(out);
    }
}
