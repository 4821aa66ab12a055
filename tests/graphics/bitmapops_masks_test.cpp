// Masks and alpha planes: the two threshold rules, round trips on real icons, the icon drawing
// rule on every depth, and second images of the wrong size or format left alone.
#include "graphics/bitmapops.h"
#include "graphics/bitmapops_masks.h"
#include "platform/colormatch.h"
#include "platform/bitmap_qt.h"
#include "platform/paintcanvas.h"
#include "support/Row32.h"
#include <QImage>
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace glint;

namespace {

using test::P32;
using test::Row32;
bool White(const TBitmap& m, int x, int y = 0) { return ReadColor(m, x, y) == clWhite; }

std::unique_ptr<TBitmap> LoadIcon(const char* name) {
    QImage image(QString(GLINT_TEST_DATA) + "/icons/" + name);
    EXPECT_FALSE(image.isNull()) << name;
    auto b = std::make_unique<TBitmap>();
    QImageToBitmap(image.convertToFormat(QImage::Format_ARGB32), *b);
    return b;
}

const char* const kIcons[] = {"adwaita-folder-music-16.png", "adwaita-folder-32.png", "adwaita-edit-copy-24.png"};

} // namespace

TEST(Masks, ThresholdRules) {
    // Which alpha values each routine counts as transparent for T = 128.
    using Probe = std::function<bool(uint32_t pixel)>; // true: transparent
    const struct {
        const char* name;
        Probe probe;
        bool at127, at128, at129;
    } rows[] = {
        {"SplitBitmap32ToImageMask",
         [](uint32_t p) {
             auto s = Row32({p});
             TBitmap t;
             auto m = NewMonoBitmap();
             SplitBitmap32ToImageMask(*s, t, m.get(), false, 128);
             return White(*m, 0);
         },
         true, false, false},
        {"SplitBitmap32ToImageMaskAny",
         [](uint32_t p) {
             auto s = Row32({p});
             TBitmap t(1, 1, pf8bit);
             auto m = NewMonoBitmap();
             SplitBitmap32ToImageMaskAny(*s, t, m.get(), false, 128);
             return White(*m, 0);
         },
         true, false, false},
        {"MakeMaskFromAlpha",
         [](uint32_t p) {
             auto m = NewMonoBitmap();
             MakeMaskFromAlpha(*Row32({p}), *m, 128);
             return White(*m, 0);
         },
         true, false, false},
        {"MakeMaskFromAlpha32",
         [](uint32_t p) {
             auto m = NewMonoBitmap();
             MakeMaskFromAlpha32(*Row32({p}), *m, 128, false);
             return White(*m, 0);
         },
         true, true, false},
        {"SplitBitmap32ByAlpha",
         [](uint32_t p) {
             auto s = Row32({p});
             auto m = NewMonoBitmap();
             SplitBitmap32ByAlpha(*s, *s, *m, false, 128);
             return White(*m, 0) && P32(*s, 0) == 0;
         },
         true, true, false},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(r.probe(0x7F123456), r.at127) << r.name;
        EXPECT_EQ(r.probe(0x80123456), r.at128) << r.name;
        EXPECT_EQ(r.probe(0x81123456), r.at129) << r.name;
    }
}

// Whole rows: every pixel of a width that ends inside a byte, on masks that store white as 1, as 0
// (white first in the table) and as an 8-bit index; kept white pixels stay white.
TEST(Masks, MakeMaskFromAlpha32WholeRows) {
    const int w = 13, h = 3;
    TBitmap image(w, h, pf32bit);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t v = uint32_t((x * 37 + y * 91) % 256) << 24 | 0x123456;
            std::memcpy(image.ScanLine(y) + x * 4, &v, 4);
        }
    auto alphaAt = [&](int x, int y) { return int(image.ScanLine(y)[x * 4 + 3]); };
    const std::vector<TColor> whiteFirst = {clWhite, clBlack};
    for (int kind = 0; kind < 3; ++kind)
        for (bool keep : {false, true}) {
            auto mask = NewMonoBitmap();
            if (kind == 1) mask->SetPaletteColors(whiteFirst);
            if (kind == 2) mask->SetPixelFormat(pf8bit);
            mask->SetSize(w, h);
            // Before: white on the diagonal stripes, black elsewhere.
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) WriteColor(*mask, x, y, (x + y) % 3 == 0 ? clWhite : clBlack);
            MakeMaskFromAlpha32(image, *mask, 100, keep);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    EXPECT_EQ(White(*mask, x, y), alphaAt(x, y) <= 100 || (keep && (x + y) % 3 == 0))
                        << kind << " " << keep << " " << x << "," << y;
        }
}

TEST(Masks, InvertedPixelsAndJoin) {
    // 0x00FFFFFF split with keep-inverted: white under white; without: black.
    auto s = Row32({0x00FFFFFF, 0x00123456, 0xFF0000FF});
    for (bool keep : {true, false}) {
        TBitmap t;
        auto m = NewMonoBitmap();
        SplitBitmap32ToImageMask(*s, t, m.get(), keep, 80);
        EXPECT_EQ(t.PixelFormat(), pf24bit);
        EXPECT_EQ(ReadColor(t, 0, 0), keep ? clWhite : clBlack);
        EXPECT_EQ(ReadColor(t, 1, 0), clBlack);
        EXPECT_EQ(ReadColor(t, 2, 0), clBlue);
        EXPECT_TRUE(White(*m, 0) && White(*m, 1) && !White(*m, 2));
        TBitmap t8(3, 1, pf8bit);
        t8.Canvas().Brush.Color = clLime;
        t8.Canvas().FillRect({0, 0, 3, 1});
        SplitBitmap32ToImageMaskAny(*s, t8, nullptr, keep, 80);
        EXPECT_EQ(ReadColor(t8, 0, 0), keep ? clWhite : clBlack);
        EXPECT_EQ(ReadColor(t8, 2, 0), clLime); // opaque pixels keep the target's colour
    }
    // The join of a 24-bit image and its mask.
    TBitmap img(3, 1, pf24bit);
    WriteColor(img, 0, 0, clWhite);
    WriteColor(img, 1, 0, clRed);
    WriteColor(img, 2, 0, clRed);
    auto mask = NewBitmap(pf1bit, 3, 1, clWhite);
    WriteColor(*mask, 2, 0, clBlack);
    TBitmap joined;
    ImageMaskToBitmap32(img, mask.get(), joined);
    EXPECT_EQ(P32(joined, 0), 0x00FFFFFFu);
    EXPECT_EQ(P32(joined, 1), 0u);
    EXPECT_EQ(P32(joined, 2), 0xFFFF0000u);
    // Without a mask every pixel is opaque; the image itself may be the target.
    TBitmap pal(2, 1, pf4bit);
    WriteColor(pal, 1, 0, clYellow);
    ImageMaskToBitmap32(pal, nullptr, pal);
    EXPECT_EQ(pal.PixelFormat(), pf32bit);
    EXPECT_EQ(P32(pal, 0), 0xFF000000u);
    EXPECT_EQ(P32(pal, 1), 0xFFFFFF00u);
}

TEST(Masks, JoinReadsMasksOfAnySizeAndFormat) {
    // A 4 x 3 image with white at (0, 0); the mask is white but for the listed pixels and counts
    // only where it covers the image.
    TBitmap image(4, 3, pf24bit);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) WriteColor(image, x, y, x == 0 && y == 0 ? clWhite : TColor(0x102030 + 0x10 * x + 0x1000 * y));
    struct Point {
        int x, y;
    };
    const struct {
        const char* name;
        TPixelFormat format;
        int w, h;
        std::vector<Point> black;
    } rows[] = {
        {"1-bit, narrower and shorter", pf1bit, 2, 2, {{1, 0}}},
        {"1-bit, wider and taller", pf1bit, 6, 5, {{3, 2}, {0, 1}}},
        {"1-bit, one row", pf1bit, 4, 1, {}},
        {"8-bit", pf8bit, 4, 3, {{2, 1}}},
        {"24-bit, narrower", pf24bit, 3, 3, {{0, 0}}},
        {"32-bit", pf32bit, 4, 3, {{3, 2}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto mask = NewBitmap(row.format, row.w, row.h, clWhite);
        for (const Point& p : row.black) WriteColor(*mask, p.x, p.y, clBlack);
        TBitmap joined;
        ImageMaskToBitmap32(image, mask.get(), joined);
        ASSERT_EQ(joined.PixelFormat(), pf32bit);
        ASSERT_EQ(joined.Width(), 4);
        ASSERT_EQ(joined.Height(), 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) {
                bool clear = x < row.w && y < row.h;
                for (const Point& p : row.black) clear = clear && !(p.x == x && p.y == y);
                const uint32_t colour = SwapRB(ReadColor(image, x, y));
                const uint32_t want = !clear ? colour | 0xFF000000u : colour == 0xFFFFFF ? 0x00FFFFFFu : 0u;
                EXPECT_EQ(P32(joined, x, y), want) << x << "," << y;
            }
    }
}

// Masks wide enough for whole mask bytes: bytes that mask nothing, all and some, then a part
// byte; with the usual black-then-white table and with white first, where a clear bit masks.
TEST(Masks, JoinReadsWholeMaskBytesOfEitherTable) {
    const int w = 29;
    TBitmap image(w, 2, pf8bit);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < w; ++x) WriteColor(image, x, y, x % 7 == 3 ? clWhite : TColor(0x203040 + 0x10101 * x));
    // Row 0: opaque byte, masked byte, mixed byte, part byte; row 1 mixed everywhere.
    auto masks = [&](int x, int y) { return y == 0 ? (x >= 8 && x < 16) || (x >= 16 && x % 3 == 0) : (x + y) % 2 == 0; };
    for (const bool whiteFirst : {false, true}) {
        SCOPED_TRACE(whiteFirst ? "white first" : "black first");
        TBitmap mask(w, 2, pf1bit);
        mask.SetColorTable(whiteFirst ? std::vector<uint32_t>{0xFFFFFF, 0x000000} : std::vector<uint32_t>{0x000000, 0xFFFFFF});
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < w; ++x) WriteColor(mask, x, y, masks(x, y) ? clWhite : clBlack);
        TBitmap joined;
        ImageMaskToBitmap32(image, &mask, joined);
        ASSERT_EQ(joined.PixelFormat(), pf32bit);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t colour = SwapRB(ReadColor(image, x, y));
                const uint32_t want = !masks(x, y) ? colour | 0xFF000000u : colour == 0xFFFFFF ? 0x00FFFFFFu : 0u;
                EXPECT_EQ(P32(joined, x, y), want) << x << "," << y;
            }
    }
}

TEST(Masks, RoundTripsOnRealIcons) {
    for (const char* name : kIcons) {
        SCOPED_TRACE(name);
        auto icon = LoadIcon(name);
        ASSERT_EQ(icon->PixelFormat(), pf32bit);
        ASSERT_GT(icon->Width(), 0);
        int opaque = 0, clear = 0, partial = 0;
        for (int y = 0; y < icon->Height(); ++y)
            for (int x = 0; x < icon->Width(); ++x) {
                const uint32_t a = P32(*icon, x, y) >> 24;
                (a == 255 ? opaque : a == 0 ? clear : partial)++;
            }
        ASSERT_GT(opaque, 0);
        ASSERT_GT(clear, 0);
        EXPECT_EQ(HasPartialAlpha(*icon), partial > 0);

        for (int threshold : {1, 80, 128, 255}) {
            TBitmap image;
            auto mask = NewMonoBitmap();
            SplitBitmap32ToImageMask(*icon, image, mask.get(), true, threshold);
            TBitmap back;
            ImageMaskToBitmap32(image, mask.get(), back);
            ASSERT_EQ(back.Width(), icon->Width());
            for (int y = 0; y < icon->Height(); ++y)
                for (int x = 0; x < icon->Width(); ++x) {
                    const uint32_t p = P32(*icon, x, y), q = P32(back, x, y);
                    if ((p >> 24) == 255) ASSERT_EQ(q, p) << x << "," << y;
                    else if ((p >> 24) == 0) ASSERT_EQ(q, p == 0x00FFFFFF ? p : 0u) << x << "," << y;
                    else ASSERT_EQ(q, (p >> 24) < uint32_t(threshold) ? 0u : p | 0xFF000000u);
                }
        }
        // Colour and alpha planes rejoin exactly, partial alpha included.
        TBitmap color, alpha(icon->Width(), icon->Height(), pf24bit);
        bool anyAlpha = false, notOpaque = false;
        SplitColorAndAlpha(*icon, color, alpha, anyAlpha, notOpaque);
        EXPECT_TRUE(anyAlpha);
        EXPECT_TRUE(notOpaque);
        TBitmap joined(icon->Width(), icon->Height(), pf32bit);
        JoinColorAndAlpha(joined, color, &alpha);
        EXPECT_EQ(std::memcmp(joined.Bits(), icon->Bits(), icon->BitsSize()), 0);
        // So do the channel planes.
        TBitmap rebuilt(icon->Width(), icon->Height(), pf32bit);
        for (char ch : {'B', 'G', 'R', 'A'}) {
            TBitmap plane;
            ExtractChannelPlane(*icon, plane, ch);
            EXPECT_EQ(plane.PixelFormat(), pf8bit);
            EXPECT_EQ(plane.PaletteColor(200), TColor(0xC8C8C8));
            InsertChannelPlane(rebuilt, plane, ch);
        }
        EXPECT_EQ(std::memcmp(rebuilt.Bits(), icon->Bits(), icon->BitsSize()), 0);
        // The alpha split keeps every pixel above the threshold untouched.
        TBitmap split;
        auto m2 = NewMonoBitmap();
        SplitBitmap32ByAlpha(*icon, split, *m2, false, 0);
        for (int y = 0; y < icon->Height(); ++y)
            for (int x = 0; x < icon->Width(); ++x) {
                const uint32_t p = P32(*icon, x, y);
                ASSERT_EQ(P32(split, x, y), (p >> 24) ? p : 0u);
                ASSERT_EQ(White(*m2, x, y), (p >> 24) == 0);
            }
        TRect bounds;
        GetAlphaBounds(*icon, bounds);
        EXPECT_TRUE(bounds.Left >= 0 && bounds.Right <= icon->Width() && bounds.Left < bounds.Right);
    }
}

TEST(Masks, RenderMaskedOnColorWorksOnColoursOnEveryDepth) {
    // Image pixels: black, white, red, red; mask: white, white, white, black.
    // Background red: black -> red, white -> its inverse (aqua), red under white -> black,
    // red under black -> red.
    for (TPixelFormat f : {pf4bit, pf8bit, pf16bit, pf24bit, pf32bit}) {
        TBitmap img(4, 1, f);
        WriteColor(img, 0, 0, clBlack);
        WriteColor(img, 1, 0, clWhite);
        WriteColor(img, 2, 0, clRed);
        WriteColor(img, 3, 0, clRed);
        auto mask = NewBitmap(pf1bit, 4, 1, clWhite);
        WriteColor(*mask, 3, 0, clBlack);
        TBitmap out;
        RenderMaskedOnColor(img, *mask, out, clRed);
        EXPECT_EQ(out.PixelFormat(), f);
        EXPECT_EQ(ReadColor(out, 0, 0), clRed) << int(f);
        EXPECT_EQ(ReadColor(out, 1, 0), clAqua) << int(f);
        EXPECT_EQ(ReadColor(out, 2, 0), clBlack) << int(f);
        EXPECT_EQ(ReadColor(out, 3, 0), clRed) << int(f);
    }
    // A 32-bit image keeps its alpha bytes.
    auto a = Row32({0x80FF0000, 0x40000000});
    auto am = NewBitmap(pf1bit, 2, 1, clBlack);
    WriteColor(*am, 1, 0, clWhite);
    TBitmap aout;
    RenderMaskedOnColor(*a, *am, aout, clLime);
    EXPECT_EQ(P32(aout, 0), 0x80FF0000u);
    EXPECT_EQ(P32(aout, 1), 0x4000FF00u);
    // 1-bit images draw on white for any background other than black.
    auto mono = NewBitmap(pf1bit, 3, 1, clBlack);
    WriteColor(*mono, 1, 0, clWhite);
    WriteColor(*mono, 2, 0, clWhite);
    auto mask = NewBitmap(pf1bit, 3, 1, clWhite);
    WriteColor(*mask, 2, 0, clBlack);
    TBitmap out;
    RenderMaskedOnColor(*mono, *mask, out, clNavy);
    EXPECT_EQ(ReadColor(out, 0, 0), clWhite);
    EXPECT_EQ(ReadColor(out, 1, 0), clBlack);
    EXPECT_EQ(ReadColor(out, 2, 0), clWhite);
    RenderMaskedOnColor(*mono, *mask, out, clBlack);
    EXPECT_EQ(ReadColor(out, 0, 0), clBlack);
    EXPECT_EQ(ReadColor(out, 1, 0), clWhite);
}

TEST(Masks, MasksFromColoursAndDifferences) {
    // Blue, green and red bytes of two pixels; marked when blue differs or green and red both do.
    const struct {
        uint32_t a, b;
        bool marked;
    } rows[] = {{0x1E140A, 0x1E630A, false}, {0x1E140A, 0x63630A, true}, {0x1E140A, 0x1E140B, true},
                {0x1E140A, 0x63140A, false}, {0x1E140A, 0x1E140A, false}};
    for (const auto& r : rows) {
        TBitmap a(1, 1, pf24bit), b(1, 1, pf24bit);
        PutStored(a.ScanLine(0), 0, pf24bit, r.a);
        PutStored(b.ScanLine(0), 0, pf24bit, r.b);
        auto m = NewMonoBitmap();
        MakeMaskFromDifference(a, b, *m);
        EXPECT_EQ(White(*m, 0), r.marked) << std::hex << r.a << " " << r.b;
        EXPECT_EQ(GetStored(a.ScanLine(0), 0, pf24bit), r.marked ? 0u : r.a);
    }
    // An 8-bit image keeps its palette; its pixels of the colour become black.
    TBitmap img(3, 1, pf8bit);
    WriteColor(img, 0, 0, clFuchsia);
    WriteColor(img, 1, 0, clTeal);
    WriteColor(img, 2, 0, clFuchsia);
    const auto palette = img.PaletteColors();
    auto m = NewMonoBitmap();
    MakeMaskFromColor24(clFuchsia, img, *m);
    EXPECT_EQ(img.PaletteColors(), palette);
    EXPECT_EQ(ReadColor(img, 0, 0), clBlack);
    EXPECT_EQ(ReadColor(img, 1, 0), clTeal);
    EXPECT_TRUE(White(*m, 0) && !White(*m, 1) && White(*m, 2));
    MakeMaskFromColor24(ColorNone, img, *m);
    EXPECT_FALSE(White(*m, 0));
    // A system colour is resolved first; AddColorToMask keeps the existing mask.
    TBitmap w(2, 1, pf24bit);
    WriteColor(w, 0, 0, ColorToRGB(clWindow));
    WriteColor(w, 1, 0, clRed);
    auto m2 = NewBitmap(pf1bit, 2, 1, clBlack);
    WriteColor(*m2, 1, 0, clWhite);
    AddColorToMask(clWindow, w, *m2);
    EXPECT_TRUE(White(*m2, 0) && White(*m2, 1));
    // On a 32-bit image the colour matches whatever the alpha.
    auto s = Row32({0x100000FF, 0xFF00FF00}); // blue of alpha 16, opaque lime
    auto m3 = NewBitmap(pf1bit, 2, 1, clBlack);
    AddColorToMask(clBlue, *s, *m3);
    EXPECT_EQ(P32(*s, 0), 0u);
    EXPECT_TRUE(White(*m3, 0) && !White(*m3, 1));
}

TEST(Masks, AlphaRoutines) {
    // GetAlphaBounds.
    TBitmap one(8, 9, pf32bit);
    PutStored(one.ScanLine(5), 3, pf32bit, 0x01000000);
    TRect r;
    GetAlphaBounds(one, r);
    EXPECT_EQ(r, (TRect{3, 5, 4, 6}));
    TBitmap none(4, 4, pf32bit);
    GetAlphaBounds(none, r);
    EXPECT_EQ(r, (TRect{-1, -1, -1, -1}));
    TBitmap b24(5, 6, pf24bit);
    GetAlphaBounds(b24, r);
    EXPECT_EQ(r, (TRect{0, 0, 5, 6}));

    // MakeOpaqueIfNoAlpha acts only when every alpha is 0.
    auto a = Row32({0x00112233, 0x00445566});
    MakeOpaqueIfNoAlpha(*a);
    EXPECT_EQ(P32(*a, 0), 0xFF112233u);
    auto b = Row32({0x00112233, 0x01445566});
    MakeOpaqueIfNoAlpha(*b);
    EXPECT_EQ(P32(*b, 0), 0x00112233u);

    // InsertChannelPlane: "a" clears the inverted pixel it makes, "A" keeps it.
    for (char ch : {'a', 'A'}) {
        auto w = Row32({0xFFFFFFFF});
        TBitmap plane(1, 1, pf8bit);
        InsertChannelPlane(*w, plane, ch);
        EXPECT_EQ(P32(*w, 0), ch == 'a' ? 0u : 0x00FFFFFFu);
    }
    // Bitmap32ToColor24 of a fully transparent image still has pixels.
    auto t = Row32({0, 0x00FFFFFF});
    TBitmap c;
    bool hasPixels = false, hasInverted = false;
    EXPECT_TRUE(Bitmap32ToColor24(*t, c, hasPixels, hasInverted));
    EXPECT_TRUE(hasInverted);
    EXPECT_EQ(ReadColor(c, 1, 0), clBlack);

    // SetAlphaRect clips; CopyAlphaRect skips pixels outside either image.
    TBitmap img(4, 4, pf32bit);
    SetAlphaRect(img, {-2, -2, 2, 2}, 0x80);
    EXPECT_EQ(P32(img, 1, 1), 0x80000000u);
    EXPECT_EQ(P32(img, 2, 2), 0u);
    TBitmap dst(3, 3, pf32bit);
    CopyAlphaRect(img, dst, {0, 0, 4, 4}, -1, 1);
    EXPECT_EQ(P32(dst, 0, 1), 0x80000000u); // source (1, 0)
    EXPECT_EQ(P32(dst, 1, 1), 0u);          // source (2, 0)
    EXPECT_EQ(P32(dst, 0, 0), 0u);

    // Mask and alpha in step.
    auto s = Row32({0x00FFFFFF, 0x80000000, 0xFF00FF00});
    auto m = NewBitmap(pf1bit, 3, 1, clBlack);
    SyncMaskWithImage(*s, *m);
    EXPECT_TRUE(White(*m, 0) && !White(*m, 1) && !White(*m, 2));
    SetAlpha32(*s, m.get(), 0x40);
    EXPECT_EQ(P32(*s, 0), 0x00FFFFFFu);
    EXPECT_EQ(P32(*s, 2), 0x4000FF00u);
    // Outside a mask narrower than the image nothing is opaque; without a mask all is.
    auto wide = Row32({0xFF010203, 0xFF040506, 0xFF070809});
    SetAlpha32(*wide, NewBitmap(pf1bit, 2, 1, clBlack).get(), 0x40);
    EXPECT_EQ(P32(*wide, 1), 0x40040506u);
    EXPECT_EQ(P32(*wide, 2), 0x00070809u);
    SetAlpha32(*wide, nullptr, 0x90);
    EXPECT_EQ(P32(*wide, 2), 0x90070809u);
    SetAlphaFromMask(*s, *m);
    EXPECT_EQ(P32(*s, 2), 0xFF00FF00u);
    ZeroTransparentPixels32(*s);
    EXPECT_EQ(P32(*s, 0), 0u);

    // KeepEqualPixels32 into the second image.
    auto k1 = Row32({0x10203040, 0x11111111});
    auto k2 = Row32({0x10203040, 0x22222222});
    bool allEqual = true;
    KeepEqualPixels32(*k1, *k2, *k2, allEqual);
    EXPECT_FALSE(allEqual);
    EXPECT_EQ(P32(*k2, 0), 0xFF203040u);
    EXPECT_EQ(P32(*k2, 1), 0u);
    // MergeColorAndAlpha32.
    auto col = Row32({0x00123456, 0});
    auto alp = Row32({0x7F000000, 0x9F000000});
    TBitmap merged(2, 1, pf32bit);
    MergeColorAndAlpha32(*col, *alp, true, merged);
    EXPECT_EQ(P32(merged, 0), 0x7F123456u);
    EXPECT_EQ(P32(merged, 1), 0u);
}

TEST(Masks, MaskAppliedToImages) {
    TBitmap img(3, 1, pf8bit);
    WriteColor(img, 0, 0, clWhite);
    WriteColor(img, 1, 0, clRed);
    WriteColor(img, 2, 0, clRed);
    auto m = NewBitmap(pf1bit, 3, 1, clWhite);
    WriteColor(*m, 2, 0, clBlack);
    auto kept = img.Clone();
    ApplyMaskToImage(*kept, *m, true);
    EXPECT_EQ(ReadColor(*kept, 0, 0), clWhite);
    EXPECT_EQ(ReadColor(*kept, 1, 0), clBlack);
    EXPECT_EQ(ReadColor(*kept, 2, 0), clRed);
    ApplyMaskToImage(img, *m, false);
    EXPECT_EQ(ReadColor(img, 0, 0), clBlack);
    // ApplyMaskToPaletteIndex: the colour's index, or 0 when the palette lacks it.
    TBitmap p(2, 1, pf8bit);
    ApplyMaskToPaletteIndex(p, *m, clYellow);
    EXPECT_EQ(ReadColor(p, 0, 0), clYellow);
    ApplyMaskToPaletteIndex(p, *m, 0x123456);
    EXPECT_EQ(GetStored(p.ScanLine(0), 0, pf8bit), 0u);
}

TEST(Masks, SecondImagesOfTheWrongSizeOrFormatAreLeftAlone) {
    TBitmap a(4, 4, pf24bit), small(3, 4, pf24bit), a8(4, 4, pf8bit);
    PutStored(a.ScanLine(0), 0, pf24bit, 0x123456);
    auto m = NewMonoBitmap();
    MakeMaskFromDifference(a, small, *m);
    MakeMaskFromDifference(a, a8, *m);
    EXPECT_EQ(GetStored(a.ScanLine(0), 0, pf24bit), 0x123456u);
    EXPECT_EQ(m->Width(), 1);

    TBitmap t32(4, 4, pf32bit);
    JoinColorAndAlpha(t32, small, nullptr);
    JoinColorAndAlpha(t32, a, &small);
    JoinColorAndAlpha(t32, a8, nullptr);
    EXPECT_EQ(P32(t32, 0, 0), 0u);

    TBitmap s32(4, 4, pf32bit), other32(4, 3, pf32bit), target;
    bool allEqual = true;
    KeepEqualPixels32(s32, other32, target, allEqual);
    EXPECT_TRUE(target.Empty());
    EXPECT_FALSE(allEqual);

    TBitmap color, alpha(4, 3, pf24bit);
    bool anyAlpha, notOpaque;
    SplitColorAndAlpha(s32, color, alpha, anyAlpha, notOpaque);
    EXPECT_TRUE(color.Empty());

    TBitmap merged(4, 4, pf32bit);
    PutStored(merged.ScanLine(0), 0, pf32bit, 7);
    MergeColorAndAlpha32(s32, other32, false, merged);
    EXPECT_EQ(P32(merged, 0, 0), 7u);

    auto wrongMask = NewMonoBitmap();
    TBitmap t8(4, 4, pf8bit);
    SplitBitmap32ToImageMaskAny(s32, t8, wrongMask.get(), false, 255);
    EXPECT_EQ(ReadColor(*wrongMask, 0, 0), clWhite);
    EXPECT_EQ(GetStored(t8.ScanLine(0), 0, pf8bit), 0u);
}
