// Icon image decoding against Pillow's ICO reader, the AND/XOR drawing, and PNG pack/unpack
// round trips.
#include "graphics/bitmapops.h"
#include "iconformats/icon.h"
#include "iconformats/bitmapfiles.h"
#include "platform/paintcanvas.h"
#include "iconformats/pngimage.h"
#include "iconformats/iconimage.h"
#include "platform/colormatch.h"
#include "platform/bitmap.h"
#include "support/AllocWatch.h"
#include "support/Oracle.h"
#include "iconformats/pngtestutil.h"
#include "icon_rgba.h"
#include "platform/endian.h"
#include "tests/iconformats/icontestutil.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>

namespace glint {
namespace {

using test::THandMadeIcon;

// Deterministic noise.
uint32_t Noise(int x, int y, int salt) {
    uint32_t v = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ uint32_t(salt) * 83492791u;
    v ^= v >> 13;
    v *= 0x5bd1e995;
    return v ^ (v >> 15);
}

std::vector<uint32_t> NoisePalette(int n, int salt) {
    std::vector<uint32_t> p;
    for (int i = 0; i < n; ++i) p.push_back(Noise(i, 0, salt) & 0xFFFFFF);
    return p;
}

// Sample images of each depth: odd widths for row padding, masked and inverting pixels, and at
// 32 bits alpha of every kind with the mask where alpha is 0.
std::vector<std::pair<const char*, THandMadeIcon>> Samples() {
    std::vector<std::pair<const char*, THandMadeIcon>> out;
    auto maskedEvery = [](int k) { return [k](int x, int y) { return (x + 2 * y) % k == 0; }; };
    {
        THandMadeIcon s{13, 7, 1, {0x000000, 0xFFFFFF}, [](int x, int y) { return uint32_t((x * y + x) & 1); }, maskedEvery(3)};
        out.push_back({"1bit", s});
    }
    {
        THandMadeIcon s{13, 7, 1, {0x0000C0, 0x20E020}, [](int x, int y) { return uint32_t((x ^ y) & 1); }, maskedEvery(4)};
        out.push_back({"1bit-custom", s});
    }
    {
        auto pal = NoisePalette(16, 4);
        pal[0] = 0x000000;
        pal[15] = 0xFFFFFF;
        THandMadeIcon s{11, 9, 4, pal, [](int x, int y) { return Noise(x, y, 1) % 16; }, maskedEvery(3)};
        out.push_back({"4bit", s});
    }
    {
        auto pal = NoisePalette(256, 8);
        pal[0] = 0x000000;
        pal[255] = 0xFFFFFF;
        THandMadeIcon s{10, 6, 8, pal, [](int x, int y) { return Noise(x, y, 2) % 256; }, maskedEvery(5)};
        out.push_back({"8bit", s});
    }
    {
        THandMadeIcon s{9, 5, 16, {}, [](int x, int y) { return Noise(x, y, 3) & 0x7FFF; }, maskedEvery(4)};
        out.push_back({"16bit", s});
    }
    {
        THandMadeIcon s{7, 6, 24, {}, [](int x, int y) { return Noise(x, y, 5) & 0xFFFFFF; }, maskedEvery(3)};
        out.push_back({"24bit", s});
    }
    {
        auto px = [](int x, int y) {
            const uint32_t a = (x + y) % 4 == 0 ? 0 : ((x + y) % 4 == 1 ? 255 : Noise(x, y, 6) & 0xFF);
            return a ? (Noise(x, y, 7) & 0xFFFFFF) | a << 24 : 0;
        };
        THandMadeIcon s{8, 8, 32, {}, px, [px](int x, int y) { return (px(x, y) >> 24) == 0; }};
        out.push_back({"32bit", s});
    }
    return out;
}

// A sample's inverting pixels: masked pixels whose colour is white, and everything else masked
// black, as a real icon has them.
THandMadeIcon WithIconColours(THandMadeIcon s) {
    if (s.bits == 32) return s;
    auto pixel = s.pixel;
    auto masked = s.masked;
    const int bits = s.bits;
    auto palette = s.palette;
    auto whiteOf = [bits, palette]() -> uint32_t {
        if (bits == 16) return 0x7FFF;
        if (bits == 24) return 0xFFFFFF;
        for (size_t i = 0; i < palette.size(); ++i)
            if ((palette[i] & 0xFFFFFF) == 0xFFFFFF) return uint32_t(i);
        return 1;
    };
    auto blackOf = [bits, palette]() -> uint32_t {
        if (bits > 8) return 0;
        for (size_t i = 0; i < palette.size(); ++i)
            if ((palette[i] & 0xFFFFFF) == 0) return uint32_t(i);
        return 0;
    };
    const uint32_t white = whiteOf(), black = blackOf();
    s.pixel = [=](int x, int y) { return masked(x, y) ? ((x % 3 == 0) ? white : black) : pixel(x, y); };
    return s;
}

// RGBA bytes of our rendering: colour as decoded, alpha from the mask (32-bit: its own alpha).
QByteArray OurRgba(const TIconImage& image) {
    TBitmap colour, mask;
    image.Render(nullptr, &colour, 0, &mask);
    QByteArray out;
    for (int y = 0; y < colour.Height(); ++y)
        for (int x = 0; x < colour.Width(); ++x) {
            if (colour.PixelFormat() == pf32bit) {
                const uint32_t v = GetPixel32(colour, x, y);
                out += char(v >> 16);
                out += char(v >> 8);
                out += char(v);
                out += char(v >> 24);
            } else {
                const TColor c = ReadColor(colour, x, y);
                out += char(c);
                out += char(c >> 8);
                out += char(c >> 16);
                out += char(ReadColor(mask, x, y) == clWhite ? 0 : 255);
            }
        }
    return out;
}

QByteArray Quantised(QByteArray rgba, int bits) {
    if (bits == 16)
        for (qsizetype i = 0; i < rgba.size(); ++i)
            if (i % 4 != 3) rgba[i] = char(uint8_t(rgba[i]) & 0xF8);
    return rgba;
}

QByteArray PillowRgba(const QByteArray& ico, QTemporaryDir& dir, const char* name) {
    const QString path = dir.filePath(QString::fromLatin1(name) + ".ico");
    test::WriteWholeFile(path, ico);
    const QString script = QStringLiteral(
        "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1]); im.load()\n"
        "sys.stdout.write(im.convert('RGBA').tobytes().hex())\n");
    QByteArray out;
    if (!test::RunOracle(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path}, "python3-pil", &out))
        return {};
    return QByteArray::fromHex(out.trimmed());
}

TEST(IconImageRender, DecodesLikePillowAtEveryDepth) {
    QTemporaryDir dir;
    for (const auto& [name, made0] : Samples()) {
        SCOPED_TRACE(name);
        const THandMadeIcon made = WithIconColours(made0);
        const QByteArray dib = test::BuildIconDib(made);
        const QByteArray expected =
            PillowRgba(test::BuildIco({dib}, {{made.width, made.height}}, {made.bits}), dir, name);
        ASSERT_EQ(expected.size(), made.width * made.height * 4);
        TMemoryStream stream(dib);
        auto image = IconImageFromStream(stream);
        EXPECT_EQ(image->GetWidth(), made.width);
        EXPECT_EQ(image->GetBitsPerPixel(), made.bits);
        // Pillow widens 5-bit channels by v * 255 / 31, the window system by bit replication:
        // 16-bit pixels agree in their top five bits.
        EXPECT_EQ(Quantised(OurRgba(*image), made.bits).toHex(), Quantised(expected, made.bits).toHex());
    }
}

TEST(IconImageRender, AndXorDrawingKeepsTransparentAndInvertsInverting) {
    QTemporaryDir dir;
    for (const auto& [name, made0] : Samples()) {
        SCOPED_TRACE(name);
        const THandMadeIcon made = WithIconColours(made0);
        const QByteArray dib = test::BuildIconDib(made);
        const QByteArray rgba = PillowRgba(test::BuildIco({dib}, {{made.width, made.height}}, {made.bits}), dir, name);
        ASSERT_EQ(rgba.size(), made.width * made.height * 4);
        TMemoryStream stream(dib);
        auto image = IconImageFromStream(stream);

        // Drawn on a patterned 24-bit background: inside it, and over each of its edges.
        const std::pair<int, int> places[] = {{2, 1}, {-3, -2}, {made.width / 2 + 3, made.height / 2 + 2}};
        for (const auto& [px, py] : places) {
            SCOPED_TRACE(testing::Message() << "at " << px << "," << py);
            TBitmap target(made.width + 4, made.height + 3, pf24bit);
            auto bg = [](int x, int y) { return TColor(Noise(x, y, 99) & 0xFFFFFF); };
            for (int y = 0; y < target.Height(); ++y)
                for (int x = 0; x < target.Width(); ++x) WriteColor(target, x, y, bg(x, y));
            DrawIconImageOnBitmap(image.get(), &target, px, py);
            for (int y = 0; y < target.Height(); ++y)
                for (int x = 0; x < target.Width(); ++x) {
                    const int ix = x - px, iy = y - py;
                    TColor want = bg(x, y);
                    if (ix >= 0 && iy >= 0 && ix < made.width && iy < made.height) {
                        const uint8_t* p = reinterpret_cast<const uint8_t*>(rgba.constData()) + 4 * (iy * made.width + ix);
                        const TColor c = TColor(p[0]) | TColor(p[1]) << 8 | TColor(p[2]) << 16;
                        if (made.bits == 32) {
                            if (p[3] == 255) want = c;
                            else if (p[3] != 0) continue; // blended: checked elsewhere
                        } else {
                            want = p[3] == 255 ? c : (want ^ c);
                        }
                    }
                    const TColor got = ReadColor(target, x, y);
                    const TColor keep = made.bits == 16 ? 0xF8F8F8 : 0xFFFFFF;
                    ASSERT_EQ(got & keep, want & keep) << x << "," << y;
                }
        }
    }
}

TEST(IconImageRender, FlattenedFillsTransparentWithBackgroundAndInvertsInverting) {
    // 4-bit, default palette: pixel 0 opaque red, 1 transparent (black), 2 inverting (white).
    std::vector<uint32_t> pal(DefaultColorTable(pf4bit).begin(), DefaultColorTable(pf4bit).end());
    THandMadeIcon s{3, 1, 4, pal, [](int x, int) { return x == 0 ? 9u : (x == 1 ? 0u : 15u); },
                [](int x, int) { return x > 0; }};
    TMemoryStream stream(test::BuildIconDib(s));
    auto image = IconImageFromStream(stream);
    TBitmap flat;
    image->RenderFlat(flat, 0x00FF00);
    EXPECT_EQ(ReadColor(flat, 0, 0), 0x0000FFu);
    EXPECT_EQ(ReadColor(flat, 1, 0), 0x00FF00u);
    EXPECT_EQ(ReadColor(flat, 2, 0), 0xFF00FFu);

    // 1-bit over any non-black background: white in the transparent pixels.
    THandMadeIcon m{2, 1, 1, {0x000000, 0xFFFFFF}, [](int, int) { return 0u; }, [](int x, int) { return x == 1; }};
    TMemoryStream ms(test::BuildIconDib(m));
    auto mono = IconImageFromStream(ms);
    mono->RenderFlat(flat, 0x123456);
    EXPECT_EQ(ReadColor(flat, 0, 0), 0u);
    EXPECT_EQ(ReadColor(flat, 1, 0), 0xFFFFFFu);
}

TEST(IconImageRender, WithoutDataEveryBitmapIsEmpty) {
    TIconImage empty;
    TBitmap a(3, 3, pf24bit), b(3, 3, pf24bit), c(3, 3, pf1bit);
    empty.Render(&a, &b, 0, &c);
    EXPECT_TRUE(a.Empty() && b.Empty() && c.Empty());
}

// Data that cannot be decoded (here a header of an unknown compression) renders as a stand-in of
// the declared size, unless that size is beyond any icon bitmap and the data could not even hold
// its mask: then every bitmap is empty and nothing of that size is allocated.
TEST(IconImageRender, UndecodableDataStandsInOnlyForSizesItCouldHold) {
    struct Case {
        int width, height;
        bool standIn;
    };
    const Case cases[] = {{16, 16, true}, {256, 256, true}, {8000, 8000, false}, {257, 256, false}};
    for (const Case& c : cases) {
        QByteArray header(40, '\0');
        auto* h = reinterpret_cast<uint8_t*>(header.data());
        PutU32LE(h, 40);
        PutU32LE(h + 4, uint32_t(c.width));
        PutU32LE(h + 8, uint32_t(c.height * 2));
        PutU16LE(h + 12, 1);
        PutU16LE(h + 14, 32);
        PutU32LE(h + 16, 77); // no such compression
        TIconImage image;
        image.SetData(header);
        TBitmap flat, colour, mask;
        test::AllocWatch watch;
        image.Render(&flat, &colour, 0xFFFFFF, &mask);
        for (const TBitmap* b : {&flat, &colour, &mask}) {
            EXPECT_EQ(b->Width(), c.standIn ? c.width : 0) << c.width;
            EXPECT_EQ(b->Height(), c.standIn ? c.height : 0) << c.width;
        }
        if (!c.standIn) EXPECT_LT(watch.Largest(), size_t(1) << 20) << c.width;
    }
}

// Pack into another image and unpack back: the same data, byte for byte.
TEST(IconImagePng, PackUnpackRoundTripsExactly) {
    for (const auto& [name, made0] : Samples()) {
        SCOPED_TRACE(name);
        THandMadeIcon made = WithIconColours(made0);
        if (made.bits <= 8) {
            // Inverting pixels do not survive a palette PNG at 8 bits; at 1 and 4 bits they do.
            if (made.bits == 8) {
                auto masked = made.masked;
                auto pixel = made.pixel;
                made.pixel = [=](int x, int y) { return masked(x, y) ? 0u : pixel(x, y); };
            }
        }
        TMemoryStream stream(test::BuildIconDib(made));
        auto original = IconImageFromStream(stream);
        original->HotSpotX = 3;
        original->HotSpotY = 4;
        TIconImage packed;
        original->PackPNG(packed);
        ASSERT_TRUE(packed.IsPNG());
        EXPECT_TRUE(packed.Packed);
        EXPECT_EQ(packed.Entry().wBitCount, made.bits);

        TIconImage back;
        packed.UnpackPNG(back);
        EXPECT_FALSE(back.Packed);
        EXPECT_EQ(back.HotSpotX, 3);
        EXPECT_EQ(back.HotSpotY, 4);
        EXPECT_EQ(back.GetBitsPerPixel(), made.bits);
        if (made.bits != 8) {
            EXPECT_EQ(back.Data().toHex(), original->Data().toHex());
            continue;
        }
        // At 8 bits the transparent colour takes palette entry 0 and the others move up one:
        // every colour and mask pixel comes back, in another palette order.
        TBitmap colour, mask, backColour, backMask;
        original->Render(nullptr, &colour, 0, &mask);
        back.Render(nullptr, &backColour, 0, &backMask);
        ASSERT_EQ(backColour.Width(), colour.Width());
        ASSERT_EQ(backColour.Height(), colour.Height());
        for (int y = 0; y < colour.Height(); ++y)
            for (int x = 0; x < colour.Width(); ++x) {
                const bool masked = (ReadColor(mask, x, y) & 0xFFFFFF) != 0;
                EXPECT_EQ((ReadColor(backMask, x, y) & 0xFFFFFF) != 0, masked) << x << "," << y;
                if (!masked) EXPECT_EQ(ReadColor(backColour, x, y), ReadColor(colour, x, y)) << x << "," << y;
            }
    }
}

// Pillow's RGBA reading of PNG bytes, and the palette index it reports as transparent (-1: none).
std::vector<uint32_t> PillowRgba(const QByteArray& png, int* transparentIndex) {
    QTemporaryDir dir;
    const QString file = dir.filePath("p.png");
    test::WriteWholeFile(file, png);
    QByteArray out;
    if (!test::RunOracle("/usr/bin/python3",
                         {"-c",
                          "import sys; from PIL import Image\n"
                          "im = Image.open(sys.argv[1]); t = im.info.get('transparency')\n"
                          "print(t if isinstance(t, int) else -1)\n"
                          "print(' '.join('%02x%02x%02x%02x' % (a, r, g, b) for r, g, b, a in im.convert('RGBA').getdata()))",
                          file},
                         "python3-pil", &out))
        return {};
    const QList<QByteArray> lines = out.trimmed().split('\n');
    if (lines.size() != 2) return {};
    *transparentIndex = lines[0].trimmed().toInt();
    std::vector<uint32_t> argb;
    for (const QByteArray& word : lines[1].split(' ')) argb.push_back(word.toUInt(nullptr, 16));
    return argb;
}

// A masked 8-bit image packs as a palette PNG whose entry 0 is the transparent one; when opaque
// pixels use all 256 entries, the rarer of the two closest gives way and the other keeps its
// colour (entry 10 of two pixels stays, entry 11 of one pixel takes it).
TEST(IconImagePng, MaskedEightBitImageFreesPaletteEntryZero) {
    auto pal = NoisePalette(256, 9);
    pal[10] = 0x101010;
    pal[11] = 0x101013;
    auto distance = [](uint32_t a, uint32_t b) {
        int d = 0;
        for (int k = 0; k < 24; k += 8) {
            const int e = int((a >> k) & 255) - int((b >> k) & 255);
            d += e * e;
        }
        return d;
    };
    for (int i = 0; i < 256; ++i)
        for (int j = i + 1; j < 256; ++j)
            if (!(i == 10 && j == 11)) ASSERT_GT(distance(pal[size_t(i)], pal[size_t(j)]), 9) << i << " " << j;
    const int w = 24, h = 16;
    struct Case {
        const char* what;
        bool everyEntryUsed;
    } cases[] = {{"entry 200 unused", false}, {"all 256 entries used", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool all = c.everyEntryUsed;
        // Every entry once, entry 10 once more and entries 20 to 147 twice; masked pixels of
        // entries that show elsewhere too.
        auto index = [all](int x, int y) {
            const int i = x + 24 * y;
            return uint32_t(i == 256 || (!all && i == 200) ? 10 : i > 256 ? 20 + (i - 256) : i);
        };
        auto masked = [](int x, int y) { return x == 5 && y >= 12; };
        THandMadeIcon s{w, h, 8, pal, index, masked};
        TMemoryStream stream(test::BuildIconDib(s));
        auto image = IconImageFromStream(stream);
        TIconImage packed;
        image->PackPNG(packed);
        int transparent = -2;
        const std::vector<uint32_t> argb = PillowRgba(packed.Data(), &transparent);
        ASSERT_EQ(argb.size(), size_t(w * h));
        EXPECT_EQ(transparent, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t got = argb[size_t(y * w + x)];
                if (masked(x, y)) {
                    EXPECT_EQ(got >> 24, 0u) << x << "," << y;
                    continue;
                }
                // Entry 11 (one pixel against entry 10's two) is the one merged away.
                const uint32_t i = index(x, y);
                const uint32_t want = all && i == 11 ? 0x101010u : pal[i];
                EXPECT_EQ(got, 0xFF000000u | want) << x << "," << y;
            }
    }
}

TEST(IconImagePng, PackedFourBitImageKeepsItsPaletteForOtherReaders) {
    auto pal = NoisePalette(16, 42);
    THandMadeIcon s{5, 4, 4, pal, [](int x, int y) { return uint32_t(x + 5 * y) % 16; }, [](int x, int) { return x == 4; }};
    TMemoryStream stream(test::BuildIconDib(s));
    auto image = IconImageFromStream(stream);
    TPNGImage png;
    image->AssignToPNG(png);
    TBitmap colour, mask;
    mask.SetPixelFormat(pf1bit);
    png.AssignToBitmapMask(&colour, &mask, 80);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(SwapRB(ReadColor(colour, x, y)), pal[(x + 5 * y) % 16]);
}

TEST(IconImagePng, PackingRulesOfTheFormat) {
    // 24-bit with an all-black mask: a PNG without alpha; with a transparent pixel: RGBA.
    THandMadeIcon s{4, 4, 24, {}, [](int x, int y) { return Noise(x, y, 1) & 0xFFFFFF; }, [](int, int) { return false; }};
    TMemoryStream a(test::BuildIconDib(s));
    auto opaque = IconImageFromStream(a);
    TPNGImage png;
    opaque->AssignToPNG(png);
    EXPECT_EQ(png.Header()->ColorType, COLOR_RGB);
    s.masked = [](int x, int y) { return x == 0 && y == 0; };
    s.pixel = [](int x, int y) { return x == 0 && y == 0 ? 0u : 0x102030u; };
    TMemoryStream b(test::BuildIconDib(s));
    auto holed = IconImageFromStream(b);
    holed->AssignToPNG(png);
    EXPECT_EQ(png.Header()->ColorType, COLOR_RGBALPHA);
    EXPECT_EQ(png.AlphaScanline(0)[0], 0);
    EXPECT_EQ(png.AlphaScanline(0)[1], 255);

    // Packing a PNG image into itself only sets the flag.
    TIconImage p;
    holed->PackPNG(p);
    p.Packed = false;
    const QByteArray before = p.Data();
    p.PackPNG(p);
    EXPECT_TRUE(p.Packed);
    EXPECT_EQ(p.Data(), before);
}

// An 8-bit image with transparent pixels stays a palette PNG while its palette has an entry to
// spare (an index no pixel uses, or two entries of one colour); with all 256 distinct colours in
// use the picture is 32 bits, every colour kept. Packed into icon data it stays 8 bits.
TEST(IconImagePng, FullPaletteWithTransparencyIsWrittenAs32Bits) {
    struct Case {
        const char* name;
        int unusedIndex;  // -1: every index is used
        bool twin;        // entries 10 and 11 share a colour
        uint8_t colorType;
    };
    const Case cases[] = {{"full", -1, false, COLOR_RGBALPHA},
                          {"unused", 77, false, COLOR_PALETTE},
                          {"twin", -1, true, COLOR_PALETTE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> pal(256);
        for (uint32_t i = 0; i < 256; ++i) pal[i] = i * 0x010101u;
        if (c.twin) pal[11] = pal[10];
        // 20 x 16: pixel k takes index k % 256 (the unused one replaced by 0), the last 4 black
        // under the mask.
        auto masked = [](int x, int y) { return x + 20 * y >= 20 * 16 - 4; };
        auto index = [&](int x, int y) {
            const uint32_t i = uint32_t(x + 20 * y) % 256;
            return masked(x, y) || int(i) == c.unusedIndex ? 0u : i;
        };
        THandMadeIcon s{20, 16, 8, pal, index, masked};
        TMemoryStream stream(test::BuildIconDib(s));
        auto image = IconImageFromStream(stream);
        ASSERT_EQ(image->GetBitsPerPixel(), 8);
        TPNGImage png;
        image->AssignToPNG(png);
        EXPECT_EQ(png.Header()->ColorType, c.colorType);
        TBitmap colour, mask;
        mask.SetPixelFormat(pf1bit);
        png.AssignToBitmapMask(&colour, &mask, 80);
        int wrong = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 20; ++x) {
                const bool clear = masked(x, y);
                wrong += (ReadColor(mask, x, y) != clBlack) != clear || (!clear && SwapRB(ReadColor(colour, x, y)) != pal[index(x, y)]);
            }
        EXPECT_EQ(wrong, 0);
        TIconImage packed;
        image->PackPNG(packed);
        TPNGImage inside;
        TSpanStream data(packed.Data());
        inside.LoadFromStream(data);
        EXPECT_EQ(inside.Header()->ColorType, COLOR_PALETTE);
    }
}

TEST(IconImagePng, CheckImageUnpacksPngDataAndFlagsIt) {
    THandMadeIcon s{20, 20, 32, {}, [](int x, int) { return x < 10 ? 0xFF112233u : 0u; }, [](int x, int) { return x >= 10; }};
    TMemoryStream a(test::BuildIconDib(s));
    auto image = IconImageFromStream(a);
    TIconImage packed;
    image->PackPNG(packed);
    // As read from an icon file: bitmap in memory, flagged packed.
    TMemoryStream pngStream(packed.Data());
    auto loaded = IconImageFromStream(pngStream);
    EXPECT_FALSE(loaded->IsPNG());
    EXPECT_TRUE(loaded->Packed);
    EXPECT_EQ(loaded->GetBitsPerPixel(), 32);
    EXPECT_EQ(loaded->GetDescription(), QStringLiteral("20x20, 32 bpp, packed"));
    // As read from an image record: stays PNG and answers from its header chunk.
    TMemoryStream record;
    packed.WriteToStream(record);
    record.SetPosition(0);
    TIconImage fromRecord;
    fromRecord.ReadFromStream(record);
    EXPECT_TRUE(fromRecord.IsPNG());
    EXPECT_TRUE(fromRecord.Packed);
    EXPECT_EQ(fromRecord.GetWidth(), 20);
    EXPECT_EQ(fromRecord.GetBitsPerPixel(), 32);
}

// A PNG file made by hand: 8-bit samples of the colour type (depth 8 or 16; 16-bit samples
// repeat the byte, so every reader's reduction to 8 bits agrees), rows Sub-filtered, the extra
// chunks (name, data) placed before the image data.
QByteArray HandMadePng(int w, int h, int colorType, int depth, const std::function<std::vector<uint8_t>(int, int)>& samples,
                       const std::vector<std::pair<const char*, QByteArray>>& extra = {}) {
    std::vector<QByteArray> chunks{pngtest::Ihdr(uint32_t(w), uint32_t(h), depth, colorType)};
    for (const auto& [name, data] : extra) chunks.push_back(pngtest::Chunk(name, data));
    QByteArray rows;
    for (int y = 0; y < h; ++y) {
        rows += char(1);
        std::vector<uint8_t> left;
        for (int x = 0; x < w; ++x) {
            const std::vector<uint8_t> s = samples(x, y);
            for (size_t k = 0; k < s.size(); ++k)
                for (int rep = 0; rep < depth / 8; ++rep)
                    rows += char(uint8_t(s[k] - (x ? left[k] : 0)));
            left = s;
        }
    }
    chunks.push_back(pngtest::Chunk("IDAT", pngtest::Deflate(rows)));
    chunks.push_back(pngtest::Chunk("IEND", {}));
    return pngtest::Png(chunks);
}

// The same PNG data under the same directory entry have one depth, whether they come from an icon
// file (unpacked when read) or from a project's image record (held as PNG until drawn).
TEST(IconImagePng, ARecordAndAnIconFileGiveTheSameDepth) {
    auto greyAlpha = [](int x, int y) { return std::vector<uint8_t>{uint8_t(x * 9), uint8_t(y < 4 ? 0 : 40 * y)}; };
    auto rgbaBinary = [](int x, int y) {
        return std::vector<uint8_t>{uint8_t(x * 9), 7, uint8_t(y * 5), uint8_t(x < 3 ? 0 : 255)};
    };
    auto grey = [](int x, int y) { return std::vector<uint8_t>{uint8_t(x * 9 + y)}; };
    auto indices = [](int x, int y) { return std::vector<uint8_t>{uint8_t((x + y) % 3)}; };
    const QByteArray plte("\x10\x20\x30\x40\x50\x60\x70\x80\x90", 9);
    const struct Case {
        const char* what;
        QByteArray png;
        int bitCount;
        int depth;
    } cases[] = {
        {"grey and alpha, 32-bit entry", HandMadePng(12, 12, 4, 8, greyAlpha), 32, 32},
        {"grey and alpha, 8-bit entry", HandMadePng(12, 12, 4, 8, greyAlpha), 8, 8},
        {"grey and alpha, 24-bit entry", HandMadePng(12, 12, 4, 8, greyAlpha), 24, 32},
        {"RGBA of whole alpha, 24-bit entry", HandMadePng(12, 12, 6, 8, rgbaBinary), 24, 24},
        {"grey, 32-bit entry", HandMadePng(12, 12, 0, 8, grey), 32, 0},
        {"palette, 4-bit entry", HandMadePng(12, 12, 3, 8, indices, {{"PLTE", plte}}), 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TIconDirEntry entry{12, 12, 0, 0, 1, uint16_t(c.bitCount), uint32_t(c.png.size())};
        TFileIconImage fromIcon;
        fromIcon.LoadFromEntryBytes(entry, c.png);
        ASSERT_FALSE(fromIcon.IsPNG());
        if (c.depth) EXPECT_EQ(fromIcon.GetBitsPerPixel(), c.depth);

        TMemoryStream record;
        uint8_t raw[TIconDirEntry::Size];
        entry.Encode(raw);
        record.WriteU8(12);
        record.WriteBuffer(raw, sizeof raw);
        record.WriteBytes(c.png);
        record.SetPosition(0);
        TIconImage fromRecord;
        fromRecord.ReadFromStream(record);
        ASSERT_TRUE(fromRecord.IsPNG());
        EXPECT_EQ(fromRecord.GetBitsPerPixel(), fromIcon.GetBitsPerPixel());
        EXPECT_EQ(fromRecord.GetShortDescription(), fromIcon.GetShortDescription());
        EXPECT_TRUE(fromRecord.IsPNG()) << "asking the depth keeps the data as stored";
    }
}

TEST(IconImagePng, AlphaPngUnpacksIntoOneImageSizedBlock) {
    // 256 x 256 with alpha: RGBA, and grey with alpha (whose mask marks alpha below 80).
    TBitmap rgba(256, 256, pf32bit);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            uint8_t* p = rgba.ScanLine(y) + 4 * x;
            p[0] = uint8_t(x);
            p[1] = uint8_t(y);
            p[2] = uint8_t((x + y) / 2);
            p[3] = uint8_t(x < 16 ? 0 : y);
        }
    TPNGImage rgbaPng;
    rgbaPng.Assign(rgba);
    TMemoryStream rgbaBytes;
    rgbaPng.SaveToStream(rgbaBytes);
    const QByteArray grey = HandMadePng(256, 256, 4, 8, [](int x, int y) {  // grey x, alpha y
        return std::vector<uint8_t>{uint8_t(x), uint8_t(y)};
    });

    for (const QByteArray& bytes : {rgbaBytes.Bytes(), grey}) {
        ASSERT_LT(bytes.size(), 65536) << "the fixture's data must be smaller than one byte a pixel";
        TMemoryStream in(bytes);
        TIconImage streamed;
        {
            test::AllocWatch watch(256 * 256);  // blocks of one byte a pixel or more
            streamed.LoadWholeStream(in);
            EXPECT_LE(watch.Count(), 2u);
        }
        const QImage expected = QImage::fromData(bytes).convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(test::CountRgbaDifferences(test::RgbaOf(streamed), expected), 0);
        TBitmap colour, mask;
        streamed.Render(nullptr, &colour, 0, &mask);
        const bool greyAlpha = bytes == grey;
        EXPECT_EQ(ReadColor(mask, 100, 79), greyAlpha ? clWhite : clBlack) << "alpha 79";
        EXPECT_EQ(ReadColor(mask, 100, 80), clBlack) << "alpha 80";
        EXPECT_EQ(ReadColor(mask, greyAlpha ? 100 : 5, 0), clWhite) << "alpha 0";

        // Decoded whole (as entries sharing their data are), the same icon data.
        TPNGImage whole;
        TSpanStream again(bytes);
        whole.LoadFromStream(again);
        TIconImage shared;
        shared.LoadFromEntryPng(TIconDirEntry{}, bytes, whole);
        EXPECT_EQ(shared.Data(), streamed.Data());
        EXPECT_EQ(shared.Entry(), streamed.Entry());
    }
}

TEST(IconImagePng, RgbPngUnpacksAsTheBitmapRouteStoresIt) {
    // RGB without alpha keeps 24 bits (what AddBitmap stores of the PNG's 24-bit bitmap, with an
    // empty mask) unless the entry asks for a palette or 5-5-5; a colour key makes it 32 bits.
    auto colours = [](int x, int y) { return std::vector<uint8_t>{uint8_t(x), uint8_t(y), uint8_t((x ^ y) & 0xF0)}; };
    auto withAlpha = [](int x, int y) {
        return std::vector<uint8_t>{uint8_t(x), uint8_t(y), uint8_t((x ^ y) & 0xF0), uint8_t(x < 9 ? 0 : 255 - x)};
    };
    QByteArray key(6, '\0');  // the colour (0, 0, 0): the top left pixel
    QByteArray gamma(4, '\0');
    PutU32BE(MutableBytesOf(gamma), 55556);  // 1 / 1.8: a table that moves most values
    const QByteArray rgb8 = HandMadePng(256, 256, 2, 8, colours);
    const QByteArray rgb16 = HandMadePng(256, 256, 2, 16, colours);
    const QByteArray keyed = HandMadePng(256, 256, 2, 8, colours, {{"tRNS", key}});
    const QByteArray narrow = HandMadePng(37, 3, 2, 8, colours);
    const QByteArray rgbGamma = HandMadePng(37, 3, 2, 8, colours, {{"gAMA", gamma}});
    const QByteArray rgbaGamma = HandMadePng(37, 3, 6, 8, withAlpha, {{"gAMA", gamma}});
    struct Case {
        const char* name;
        const QByteArray& bytes;
        int entryBits, bits;
        bool direct;  // straight into icon data, no block of the image beside it
    } cases[] = {
        {"8-bit samples, 32-bit entry", rgb8, 32, 24, true},
        {"16-bit samples, no bit count", rgb16, 0, 24, true},
        {"24-bit entry", rgb8, 24, 24, true},
        {"37 wide: padded rows", narrow, 32, 24, true},
        {"colour key, 32-bit entry", keyed, 32, 32, true},
        {"colour key, 24-bit entry", keyed, 24, 24, false},
        {"16-bit entry", rgb8, 16, 16, false},
        {"gamma", rgbGamma, 32, 24, true},
        {"gamma, with alpha", rgbaGamma, 32, 32, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LT(c.bytes.size(), 65536) << "the fixture's data must be smaller than one byte a pixel";
        TIconDirEntry entry;
        entry.wBitCount = uint16_t(c.entryBits);
        TIconImage image;
        {
            test::AllocWatch watch(256 * 256);  // blocks of one byte a pixel or more
            image.LoadFromEntryBytes(entry, c.bytes);
            if (c.direct) EXPECT_LE(watch.Count(), 2u);
        }
        EXPECT_TRUE(image.Packed);
        EXPECT_EQ(image.GetBitsPerPixel(), c.bits);
        const QImage expected = QImage::fromData(c.bytes).convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(expected.isNull());
        // Qt leaves the gamma to the colour space.
        const bool gammaSet = &c.bytes == &rgbGamma || &c.bytes == &rgbaGamma;
        if (c.bits != 16 && !gammaSet) EXPECT_EQ(test::CountRgbaDifferences(test::RgbaOf(image), expected), 0);

        TPNGImage png;
        TSpanStream in(c.bytes);
        png.LoadFromStream(in);
        if (gammaSet) ASSERT_NE(png.GammaTable[128], 128) << "the fixture's gamma must change values";
        if (c.bits == 24 && &c.bytes != &keyed) {
            // The bitmap route: the PNG's bitmap stored with an empty mask.
            TBitmap colour;
            png.AssignTo(colour);
            ASSERT_EQ(colour.PixelFormat(), pf24bit);
            TIcon routed;
            routed.Images().AddBitmap(colour, nullptr, 0);
            EXPECT_EQ(image.Data(), routed.Images()[0]->Data());
            EXPECT_EQ(image.Entry(), routed.Images()[0]->Entry());
        }
        // Decoded whole (as entries sharing their data are), the same icon data.
        TIconImage shared;
        shared.LoadFromEntryPng(entry, c.bytes, png);
        EXPECT_EQ(shared.Data(), image.Data());
        EXPECT_EQ(shared.Entry(), image.Entry());
    }
}

TEST(IconImagePng, AlphaRowsOfAnyWidthMaskTheirTransparentPixels) {
    // Widths around whole mask bytes; alpha 0 on a pattern that changes inside each byte.
    for (int w : {1, 7, 8, 9, 15, 16, 17, 37}) {
        SCOPED_TRACE(w);
        auto alphaOf = [](int x, int y) { return (x * 7 + y * 3) % 5 == 0 ? 0 : 40 + x; };
        const QByteArray bytes = HandMadePng(w, 3, 6, 8, [&](int x, int y) {
            return std::vector<uint8_t>{uint8_t(200 - x), uint8_t(y * 50), 9, uint8_t(alphaOf(x, y))};
        });
        TIconImage image;
        image.LoadFromEntryBytes(TIconDirEntry{}, bytes);
        const QImage expected = QImage::fromData(bytes).convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(test::CountRgbaDifferences(test::RgbaOf(image), expected), 0);
        TBitmap colour, mask;
        image.Render(nullptr, &colour, 0, &mask);
        ASSERT_EQ(mask.Width(), w);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < w; ++x)
                EXPECT_EQ(ReadColor(mask, x, y), alphaOf(x, y) == 0 ? clWhite : clBlack) << x << "," << y;
        // The stored mask rows hold nothing past the width.
        const QByteArray& data = image.Data();
        const int maskRow = DibRowBytes(w, 1), colourSize = DibRowBytes(w, 32) * 3;
        for (int y = 0; y < 3; ++y)
            for (int x = w; x < maskRow * 8; ++x) {
                const uint8_t b = uint8_t(data[BitmapInfoHeaderSize + colourSize + y * maskRow + x / 8]);
                EXPECT_EQ((b >> (7 - x % 8)) & 1, 0) << "padding bit " << x << " of row " << y;
            }
    }
}

} // namespace
} // namespace glint

namespace glint {
namespace {

TEST(IconImageDraw, StretchAndBestImageToPicture) {
    // 2 x 1 at 32 bits: transparent, opaque blue; stretched to 4 x 2 over red.
    THandMadeIcon s{2, 1, 32, {}, [](int x, int) { return x == 0 ? 0u : 0xFF0000FFu; }, [](int x, int) { return x == 0; }};
    TMemoryStream a(test::BuildIconDib(s));
    auto image = IconImageFromStream(a);
    TBitmap target(6, 3, pf24bit);
    TCanvas& canvas = target.Canvas();
    StretchDrawIconImage(canvas, 1, 1, clRed, *image, 4, 2);
    EXPECT_EQ(ReadColor(target, 0, 0), clBlack);
    EXPECT_EQ(ReadColor(target, 1, 1), clRed);
    EXPECT_EQ(ReadColor(target, 2, 2), clRed);
    EXPECT_EQ(ReadColor(target, 3, 1), clBlue);
    EXPECT_EQ(ReadColor(target, 4, 2), clBlue);
    EXPECT_EQ(ReadColor(target, 5, 1), clBlack);

    // The best image of an icon, over the background.
    TIcon icon;
    THandMadeIcon small{16, 16, 4, std::vector<uint32_t>(DefaultColorTable(pf4bit).begin(), DefaultColorTable(pf4bit).end()),
                    [](int x, int) { return x == 0 ? 0u : 12u; }, [](int x, int) { return x == 0; }};
    TMemoryStream b(test::BuildIconDib(small));
    icon.Images().Add(IconImageFromStream(b));
    TMemoryStream c(test::BuildIconDib(s));
    icon.Images().Add(IconImageFromStream(c));
    TBitmapFix32 picture;
    DrawBestImageToPicture(picture, icon, 16, 16, 4, clLime);
    ASSERT_EQ(picture.Width(), 16);
    EXPECT_EQ(ReadColor(picture.Bitmap(), 0, 5), clLime);
    EXPECT_EQ(ReadColor(picture.Bitmap(), 1, 5), SwapRB(DefaultColorTable(pf4bit)[12]));
    DrawBestImageToPicture(picture, icon, 2, 1, 32, clLime);
    ASSERT_EQ(picture.Width(), 2);
    EXPECT_EQ(ReadColor(picture.Bitmap(), 0, 0), clLime);
    EXPECT_EQ(ReadColor(picture.Bitmap(), 1, 0), clBlue);
}

} // namespace
} // namespace glint
