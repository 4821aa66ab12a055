// Picture files imported at a chosen size: the unfiltered and filtered dispatchers, the GIF and
// PSD adders and the bitmap adders, with files ImageMagick writes.
#include "iconformats/pictureimport.h"
#include "iconformats/icon.h"
#include "iconformats/iconimage.h"
#include "platform/colormatch.h"
#include "platform/bitmap.h"
#include "support/Oracle.h"
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace glint {
namespace {

// Input for the tests comes from this ImageMagick program. Most tests then hold a table of import
// calls or files, run each entry on a new TIcon and check the rendered image at a few chosen
// pixels.
const char* const kIm = "convert-im6.q16";
const char* const kImPackage = "imagemagick-6.q16";

// Each mask byte covers eight pixels from the high bit down, so x = 15 is the lowest bit of byte
// 1. The result is true for a transparent pixel; coordinates are not checked.
bool Masked(const TBitmap& mask, int x, int y) { return (mask.ScanLine(y)[x >> 3] >> (7 - (x & 7))) & 1; }

// Holds what the tests look at after an import: the stored depth of the image and its rendered
// colour and mask.
struct TRendered {
    int bpp = 0;
    TBitmap colour, mask;
};

// The index is not checked here, so callers first assert the number of images in the icon.
void Render(const TIcon& icon, int index, TRendered& r) {
    r.bpp = icon.Images()[index]->GetBitsPerPixel();
    icon.Images()[index]->Render(nullptr, &r.colour, 0, &r.mask);
}

using TImport = std::function<void(TIcon&, const QString&, int, int)>;

// A 20 x 10 GIF, left half red, right half its transparent colour.
QString HalfTransparentGif(const QTemporaryDir& dir) {
    const QString gif = dir.filePath("half.gif");
    // A gtest ASSERT needs a function returning void, so failure is reported as an empty path,
    // which the caller asserts against. Columns 10 to 19 become transparent.
    if (!test::RunOracle(kIm, {"-size", "20x10", "xc:red", "-fill", "#00FF00", "-draw", "rectangle 10,0 19,9",
                               "-transparent", "#00FF00", gif},
                         kImPackage))
        return {};
    return gif;
}

TEST(SizedGifImport, EveryRoadGivesAnEightBitImageWithTheTransparentHalfMaskedBlack) {
    QTemporaryDir dir;
    const QString gif = HalfTransparentGif(dir);
    ASSERT_FALSE(gif.isEmpty());
    // The lambdas bring import functions with different parameters to the one TImport signature,
    // so that a single loop can check them all. The last entry asks for the size the file already
    // has.
    const struct {
        const char* name;
        int width, height;
        TImport import;
    } cases[] = {
        {"sized", 40, 20, [](auto& i, auto& f, int w, int h) { AddGifImageSized(i, f, w, h, false); }},
        {"resized Lanczos3", 40, 20, [](auto& i, auto& f, int w, int h) { AddGifImageResized(i, f, w, h, false, 80, 5); }},
        {"resized filter 0", 32, 48, [](auto& i, auto& f, int w, int h) { AddGifImageResized(i, f, w, h, false, 80, 0); }},
        {"own size", 20, 10, [](auto& i, auto& f, int w, int h) { AddGifImageResized(i, f, w, h, false, 80, 5); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TIcon icon;
        c.import(icon, gif, c.width, c.height);
        ASSERT_EQ(icon.Images().Count(), 1);
        TRendered r;
        Render(icon, 0, r);
        EXPECT_EQ(r.bpp, 8);
        ASSERT_EQ(r.mask.Width(), c.width);
        ASSERT_EQ(r.mask.Height(), c.height);
        // The samples lie in the middle of each half, far from the colour edge where a filter may
        // mix pixels. At width 40 they are columns 10 and 30, with the edge at 20.
        const int y = c.height / 2, left = c.width / 4, right = c.width * 3 / 4;
        EXPECT_FALSE(Masked(r.mask, left, y));
        EXPECT_EQ(ReadColor(r.colour, left, y) & 0xFFFFFF, 0x0000FFu);
        EXPECT_TRUE(Masked(r.mask, right, y));
        // Black under the mask, also after filtering: leftover green here would mean the
        // transparent colour leaked into the image.
        EXPECT_EQ(ReadColor(r.colour, right, y) & 0xFFFFFF, 0u);
    }
    TBitmap image, mask;
    // The bitmap loader takes no size and no icon; it must give the same split at the file's own
    // 20 x 10, in 24 bits with a separate mask.
    LoadGifToBitmap(gif, image, &mask);
    EXPECT_EQ(image.PixelFormat(), pf24bit);
    ASSERT_EQ(mask.Width(), 20);
    EXPECT_FALSE(Masked(mask, 2, 5));
    EXPECT_TRUE(Masked(mask, 15, 5));
    EXPECT_EQ(ReadColor(image, 15, 5) & 0xFFFFFF, 0u);
}

// Half-transparent pixels: the unfiltered roads drop them (they differ on black and white), the
// filtered ones keep them above the threshold. Filter 0 must take the unfiltered road.
TEST(SizedImport, FilterZeroHandsOverToTheUnfilteredImport) {
    QTemporaryDir dir;
    const QString png = dir.filePath("half-alpha.png");
    // Alpha 0x80 is 128, above the threshold of 80 passed below, so the filtered import has to
    // treat every pixel as opaque.
    ASSERT_TRUE(test::RunOracle(kIm, {"-size", "10x10", "xc:#FF000080", "PNG32:" + png}, kImPackage));
    // The field opaque states whether the centre pixel should survive. The first two entries must
    // agree, as filter 0 is the unfiltered import under another name.
    const struct {
        const char* name;
        TImport import;
        bool opaque;
    } cases[] = {
        {"sized", [](auto& i, auto& f, int w, int h) { LoadImageFileToIconSized(i, f, w, h, false); }, false},
        {"resized filter 0", [](auto& i, auto& f, int w, int h) { LoadImageFileToIconResized(i, f, w, h, false, 80, 0); }, false},
        {"resized filter 1", [](auto& i, auto& f, int w, int h) { LoadImageFileToIconResized(i, f, w, h, false, 80, 1); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TIcon icon;
        c.import(icon, png, 16, 16);
        ASSERT_EQ(icon.Images().Count(), 1);
        TRendered r;
        Render(icon, 0, r);
        ASSERT_EQ(r.mask.Width(), 16);
        // The aspect is not kept, so the picture fills all 16 x 16 pixels and the centre cannot be
        // a margin.
        EXPECT_EQ(Masked(r.mask, 8, 8), !c.opaque);
    }
}

// WAP bitmaps and X pixmaps keep their pixel format on both roads, plain bitmaps on the filtered
// one (the unfiltered one draws every registered picture on 24-bit canvases); both keep the
// picture's aspect with transparent margins.
TEST(SizedImport, BitmapsKeepTheirFormatAndAspect) {
    QTemporaryDir dir;
    const QString wbmp = dir.filePath("p.wbmp"), bmp = dir.filePath("p.bmp"), xpm = dir.filePath("p.xpm"),
                  jpg = dir.filePath("p.jpg");
    ASSERT_TRUE(test::RunOracle(kIm, {"-size", "8x4", "xc:black", wbmp}, kImPackage));
    // Eight colours: ImageMagick writes a 4-bit BMP.
    ASSERT_TRUE(test::RunOracle(kIm, {"-size", "8x4", "gradient:red-blue", "-type", "Palette", "BMP3:" + bmp}, kImPackage));
    ASSERT_TRUE(test::RunOracle(kIm, {"-size", "8x4", "xc:#204080", xpm}, kImPackage));
    ASSERT_TRUE(test::RunOracle(kIm, {"-size", "8x4", "xc:#204080", jpg}, kImPackage));
    // Each file is imported with filter 0 and filter 5, and bpp is the depth expected afterwards.
    // The BMP is the entry whose depth depends on the road: 24 without a filter, its own 4 with
    // one.
    const struct {
        QString file;
        int filter;
        int bpp;
    } cases[] = {
        {wbmp, 0, 1}, {wbmp, 5, 1}, {bmp, 0, 24}, {bmp, 5, 4}, {xpm, 0, 24}, {xpm, 5, 24}, {jpg, 0, 24}, {jpg, 5, 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString() + " filter " + std::to_string(c.filter));
        TIcon icon;
        LoadImageFileToIconResized(icon, c.file, 32, 32, true, 80, c.filter);
        ASSERT_EQ(icon.Images().Count(), 1);
        TRendered r;
        Render(icon, 0, r);
        EXPECT_EQ(r.bpp, c.bpp);
        ASSERT_EQ(r.mask.Width(), 32);
        ASSERT_EQ(r.mask.Height(), 32);
        // 8 x 4 in 32 x 32: rows 8 to 23.
        EXPECT_TRUE(Masked(r.mask, 16, 7));
        // Scaled by 4, the picture is 32 x 16 and leaves 8 rows above and below. Both sides of
        // each edge are probed, so a shift by a single row fails.
        EXPECT_FALSE(Masked(r.mask, 16, 8));
        EXPECT_FALSE(Masked(r.mask, 16, 23));
        EXPECT_TRUE(Masked(r.mask, 16, 24));
    }
}

TEST(SizedImport, SizesBeyondABitmapRaise) {
    QTemporaryDir dir;
    const QString png = dir.filePath("p.png");
    ASSERT_TRUE(test::RunOracle(kIm, {"-size", "4x4", "xc:red", png}, kImPackage));
    TIcon icon;
    // One size is far too large and goes through the filtered import; the other has a zero width
    // and goes through the unfiltered one.
    EXPECT_THROW(LoadImageFileToIconResized(icon, png, 70000, 70000, false, 80, 5), EInvalidGraphic);
    EXPECT_THROW(LoadImageFileToIconSized(icon, png, 0, 16, false), EInvalidGraphic);
    // Both calls must raise before adding anything, so that a failed import leaves the icon as it
    // was.
    EXPECT_EQ(icon.Images().Count(), 0);
}

TEST(SizedPsdImport, EveryImageTakesTheSizeWhiteMarginsOrAMask) {
    QTemporaryDir dir;
    const QString psd = dir.filePath("three.psd");
    // The 12 x 6 blue picture becomes the composite, and the three small ones become layers at
    // their own offsets.
    ASSERT_TRUE(test::RunOracle(kIm, {"-size", "12x6", "xc:blue", "(", "-size", "4x4", "xc:red", "-repage", "+1+1",
                                      ")", "(", "-size", "4x4", "xc:lime", "-repage", "+5+2", ")", "(", "-size", "3x3",
                                      "xc:yellow", "-repage", "+8+2", ")", psd},
                                kImPackage));
    {
        TIcon icon;
        AddPsdImageSized(icon, psd, 24, 24, true);
        ASSERT_EQ(icon.Images().Count(), 4);
        // The layers are smaller than the document, yet their images must also have the full
        // requested size.
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(icon.Images()[i]->GetWidth(), 24);
            EXPECT_EQ(icon.Images()[i]->GetHeight(), 24);
        }
        // The composite: 12 x 6 in 24 x 24 fills rows 6 to 17; the margin is white.
        TRendered r;
        Render(icon, 0, r);
        // This import fills the margin with white paint, so it is checked in the colour bitmap.
        // Blue reads as 0xFF0000 because ReadColor puts red in the low byte.
        EXPECT_EQ(ReadColor(r.colour, 12, 2) & 0xFFFFFF, 0xFFFFFFu);
        EXPECT_EQ(ReadColor(r.colour, 12, 12) & 0xFFFFFF, 0xFF0000u);
    }
    TIcon icon;
    // The filtered import leaves the margin transparent instead, so the same two points are now
    // looked up in the mask: row 2 lies above the picture, row 12 inside it.
    AddPsdImageResized(icon, psd, 24, 24, true, 80, 5);
    ASSERT_EQ(icon.Images().Count(), 4);
    TRendered composite;
        Render(icon, 0, composite);
    ASSERT_EQ(composite.mask.Height(), 24);
    EXPECT_TRUE(Masked(composite.mask, 12, 2));
    EXPECT_FALSE(Masked(composite.mask, 12, 12));
    EXPECT_EQ(ReadColor(composite.colour, 12, 12) & 0xFFFFFF, 0xFF0000u);
}

// A 32 x 32 drawing with a one-unit line: imported at 256 it is drawn at that size, so the line is
// eight pixels wide with hard edges, where a 32-pixel drawing scaled up would blur them.
TEST(SizedVectorImport, DrawnAtTheSizeAskedNotScaled) {
    QTemporaryDir dir;
    const QString svg = dir.filePath("line.svg");
    // The rectangle covers x from 16 to 17 in a drawing 32 units wide. At 256 pixels one unit is 8
    // pixels, which puts the line on columns 128 to 135.
    test::WriteWholeFile(svg, R"(<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">)"
                              R"(<rect x="16" y="0" width="1" height="32" fill="#000080"/></svg>)");
    const struct {
        const char* name;
        TImport import;
    } cases[] = {
        {"sized", [](auto& i, auto& f, int w, int h) { LoadImageFileToIconSized(i, f, w, h, true); }},
        {"resized bilinear", [](auto& i, auto& f, int w, int h) { LoadImageFileToIconResized(i, f, w, h, true, 80, 2); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TIcon icon;
        c.import(icon, svg, 256, 256);
        ASSERT_EQ(icon.Images().Count(), 1);
        TRendered r;
        Render(icon, 0, r);
        ASSERT_EQ(r.colour.Width(), 256);
        // The rows are read below as 32-bit values, which is valid only for this pixel format.
        ASSERT_EQ(r.colour.PixelFormat(), pf32bit);
        for (int y : {0, 100, 255}) {
            const uint32_t* row = reinterpret_cast<const uint32_t*>(r.colour.ScanLine(y));
            // The window takes the line and eight columns on either side, where blur from scaling
            // would appear.
            for (int x = 120; x < 144; ++x) {
                const bool line = x >= 128 && x < 136;
                // Alpha must be exactly 0 or 255; a scaled drawing would have values in between at
                // the edges.
                EXPECT_EQ(row[x] >> 24, line ? 255u : 0u) << x << "," << y;
                // A 32-bit pixel holds 0xRRGGBB below its alpha, so navy is written 0x000080 here,
                // without the swap that ReadColor values need.
                if (line) EXPECT_EQ(row[x] & 0xFFFFFF, 0x000080u) << x << "," << y;
            }
        }
    }
}

// A Mac icon holding 16, 32 and 128: the size asked is taken as it is; another size comes from
// the smallest larger image.
TEST(SizedIcnsImport, TakesTheImageOfTheSizeAsked) {
    QTemporaryDir dir;
    QStringList pngs;
    for (int size : {16, 32, 128}) {
        const QString png = dir.filePath(QStringLiteral("i%1.png").arg(size));
        // Each size its own colour, so the one taken can be told.
        const QString colour = size == 16 ? "red" : size == 32 ? "lime" : "blue";
        ASSERT_TRUE(test::RunOracle(kIm, {"-size", QStringLiteral("%1x%1").arg(size), "xc:" + colour, "PNG32:" + png},
                                    kImPackage));
        pngs << png;
    }
    const QString icns = dir.filePath("three.icns");
    // png2icns expects the output file first and the pictures after it.
    ASSERT_TRUE(test::RunOracle("png2icns", QStringList{icns} + pngs, "icnsutils"));
    // Sizes 32 and 16 exist and give lime and red. For 64 the next larger image is the blue 128,
    // and for 24 it is the lime 32.
    const struct {
        int size;
        uint32_t colour;  // 0x00BBGGRR
    } cases[] = {{32, 0x00FF00}, {16, 0x0000FF}, {64, 0xFF0000}, {24, 0x00FF00}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        TIcon icon;
        LoadImageFileToIconResized(icon, icns, c.size, c.size, true, 80, 2);
        ASSERT_EQ(icon.Images().Count(), 1);
        EXPECT_EQ(icon.Images()[0]->GetWidth(), c.size);
        TRendered r;
        Render(icon, 0, r);
        // Every source image is one flat colour, so scaling cannot change the centre pixel and its
        // colour tells which image was used.
        EXPECT_EQ(ReadColor(r.colour, c.size / 2, c.size / 2) & 0xFFFFFF, c.colour);
    }
}

// A soft-edged circle keeps its partly transparent rim on every road a picture file takes.
TEST(PictureImportAlpha, SoftEdgesStayThirtyTwoBit) {
    QTemporaryDir dir;
    const QString png = dir.filePath("circle.png");
    const QString tga = dir.filePath("circle.tga");
    // The circle has its centre at (32, 32) and a radius of 28 on a transparent ground;
    // antialiasing gives its rim the partial alpha values.
    ASSERT_TRUE(test::RunOracle(kIm, {"-size", "64x64", "xc:none", "-fill", "red", "-draw", "circle 32,32 32,4",
                                      "PNG32:" + png},
                                kImPackage));
    // Unlike the tables above, these lambdas take the icon alone and capture the file, since the
    // dispatcher is given no target size.
    const struct {
        const char* name;
        int size;
        std::function<void(TIcon&)> import;
    } cases[] = {
        {"dispatcher", 64, [&](TIcon& i) { int w, h; LoadImageFileToIcon(i, png, false, w, h); }},
        {"resized", 32, [&](TIcon& i) { LoadImageFileToIconResized(i, png, 32, 32, true, 80, 2); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TIcon icon;
        c.import(icon);
        ASSERT_EQ(icon.Images().Count(), 1);
        EXPECT_EQ(icon.Images()[0]->GetBitsPerPixel(), 32);
        TRendered r;
        Render(icon, 0, r);
        ASSERT_EQ(r.colour.Width(), c.size);
        int partial = 0;
        for (int y = 0; y < c.size; ++y)
            for (int x = 0; x < c.size; ++x) {
                // A 32-bit pixel is stored as blue, green, red, alpha, so its alpha is the fourth
                // byte.
                const int a = r.colour.ScanLine(y)[4 * x + 3];
                partial += a > 0 && a < 255;
            }
        // The limit follows the image size because the length of the rim does: more than 64
        // partial pixels at size 64, more than 32 at size 32.
        EXPECT_GT(partial, c.size);  // the rim, not a hard edge
    }
}

} // namespace
} // namespace glint
