// GIF, PSD and animated-GIF imports and the resized import, with files ImageMagick writes.
#include "iconformats/pictureimport.h"
#include "iconformats/icon.h"
#include "iconformats/aniproject.h"
#include "iconformats/iconimage.h"
#include "graphics/bitmapops.h"
#include "platform/colormatch.h"
#include "platform/bitmap.h"
#include "platform/graphic.h"
#include "support/Oracle.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace glint {
namespace {

// The tests run this ImageMagick program to make their pictures in a temporary directory, then
// import them into a fresh TIcon and read back the rendered colour and mask. The package name goes
// with each of its calls.
const char* const kIm = "convert-im6.q16";
const char* const kImPackage = "imagemagick-6.q16";

// The mask has one bit per pixel, leftmost pixel in the high bit, and a set bit means transparent.
// For x = 10 it reads byte 1 and shifts by 7 - 2 = 5. Neither x nor y is checked, so callers must
// stay inside the bitmap.
bool Masked(const TBitmap& mask, int x, int y) { return (mask.ScanLine(y)[x >> 3] >> (7 - (x & 7))) & 1; }

TEST(GifImport, TransparentColourBecomesBlackAndMasked) {
    QTemporaryDir dir;
    const QString gif = dir.filePath("t.gif");
    // Pixel 0 stays red; pixel 1 is drawn green, and green is then declared the transparent
    // colour.
    ASSERT_TRUE(test::RunOracle(kIm, {"-size", "2x1", "xc:#FF0000", "-fill", "#00FF00", "-draw", "point 1,0",
                                      "-transparent", "#00FF00", gif},
                                kImPackage));
    TIcon icon;
    int w = 0, h = 0;
    AddGifImage(icon, gif, false, w, h);
    EXPECT_EQ(w, 2);
    ASSERT_EQ(icon.Images().Count(), 1);
    EXPECT_EQ(icon.Images()[0]->GetBitsPerPixel(), 8);
    TBitmap colour, mask;
    icon.Images()[0]->Render(nullptr, &colour, 0, &mask);
    EXPECT_FALSE(Masked(mask, 0, 0));
    EXPECT_TRUE(Masked(mask, 1, 0));
    // ReadColor gives 0x00BBGGRR, so pure red is 0x0000FF; the AND drops the top byte before
    // comparing.
    EXPECT_EQ(ReadColor(colour, 0, 0) & 0xFFFFFF, 0x0000FFu);
    // The masked pixel has to be black as well, since classic icon drawing XORs the colour onto
    // the background and any other value would show through.
    EXPECT_EQ(ReadColor(colour, 1, 0) & 0xFFFFFF, 0u);
}

TEST(GifImport, AnimatedFramesTakeRatesFromTheirDelays) {
    QTemporaryDir dir;
    const QString gif = dir.filePath("a.gif");
    ASSERT_TRUE(test::RunOracle(kIm, {"-delay", "0", "-size", "4x4", "xc:red", "-delay", "100", "-size", "4x4",
                                      "xc:blue", "-loop", "0", gif},
                                kImPackage));
    TAniProject project;
    LoadAnimatedGifToAniProject(gif, project);
    ASSERT_EQ(project.Icon().Images().Count(), 2);
    ASSERT_GE(project.Rates.Count(), 2);
    // GIF delays count hundredths of a second and ANI rates sixtieths, so a delay of 100 becomes
    // 60. A delay of 0 is not kept as 0 but becomes 6, a tenth of a second.
    EXPECT_EQ(project.Rates.GetItem(0), 6);
    EXPECT_EQ(project.Rates.GetItem(1), 60);
    TIcon icon;
    // The same file through the second entry point, which puts the frames straight into an icon
    // without a project or rates.
    AddAnimatedGifFrames(gif, icon);
    EXPECT_EQ(icon.Images().Count(), 2);
}

// A transparent RGB document (one layer) adds one image with its transparency, as Pillow shows it.
TEST(PsdImport, TransparentDocumentKeepsItsAlpha) {
    QTemporaryDir dir;
    const QString psd = dir.filePath("rgba.psd");
    // The second gradient is made 6 x 9 and turned by 90 degrees to fit 9 x 6, so alpha changes
    // along the rows while colour changes down the columns. Mixing up the axes or the planes would
    // therefore show.
    ASSERT_TRUE(test::RunOracle(kIm, {"-size", "9x6", "gradient:#ff2000-#0030ff", "(", "-size", "6x9",
                                      "gradient:#ffffff-#101010", "-rotate", "90", ")", "-alpha", "off", "-compose",
                                      "CopyOpacity", "-composite", "-depth", "8", psd},
                                kImPackage));
    QByteArray theirs;
    // Pillow serves as an independent decoder: it writes the raw RGBA bytes to standard output,
    // which ends up in theirs.
    ASSERT_TRUE(test::RunOracle("/usr/bin/python3",
                                {"-c", "import sys; from PIL import Image; "
                                       "sys.stdout.buffer.write(Image.open(sys.argv[1]).convert('RGBA').tobytes())",
                                 psd},
                                "python3-pil", &theirs));
    // Four bytes for each of 54 pixels; the loop below indexes the buffer without further checks.
    ASSERT_EQ(theirs.size(), 9 * 6 * 4);
    TIcon icon;
    int w = 0, h = 0;
    AddPsdImage(icon, psd, false, w, h);
    ASSERT_EQ(icon.Images().Count(), 1);
    EXPECT_EQ(icon.Images()[0]->GetBitsPerPixel(), 32);
    TBitmap colour;
    icon.Images()[0]->Render(nullptr, &colour, 0, nullptr);
    ASSERT_EQ(colour.PixelFormat(), pf32bit);
    int wrong = 0;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 9; ++x) {
            // Pillow's rows follow each other without padding, so pixel (2, 1) starts at byte 4 *
            // (9 + 2) = 44.
            const auto* p = reinterpret_cast<const uint8_t*>(theirs.constData()) + 4 * (y * 9 + x);
            const uint32_t ours = GetPixel32(colour, x, y);
            // Reorders the R, G, B, A bytes into the 0xAARRGGBB value that GetPixel32 returns.
            const uint32_t expected = p[3] == 0 ? 0 : uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
            // Where Pillow shows alpha 0, the colour is invisible and just the alpha is compared;
            // elsewhere all four channels must match exactly.
            wrong += (p[3] == 0 ? ours >> 24 : ours) != expected;
        }
    EXPECT_EQ(wrong, 0);
}

// Layers of a CMYK document hold ink planes: the import adds the composite alone, in the colours
// ImageMagick shows for it, whether the document has one layer or several.
TEST(PsdImport, CmykDocumentAddsItsCompositeOnly) {
    QTemporaryDir dir;
    const QString one = dir.filePath("one.psd"), two = dir.filePath("two.psd");
    // The first document is a single picture with a uniform 60% alpha; the second, below, has a
    // base and two smaller pictures at offsets.
    ASSERT_TRUE(test::RunOracle(kIm, {"-size", "9x6", "gradient:#ff2000-#0030ff", "-alpha", "set", "-channel", "A",
                                      "-evaluate", "set", "60%", "+channel", "-colorspace", "CMYK", "-depth", "8", one},
                                kImPackage));
    ASSERT_TRUE(test::RunOracle(kIm, {"-size", "9x6", "gradient:yellow-navy", "(", "-size", "4x4", "xc:red", "-repage",
                                      "+1+1", ")", "(", "-size", "4x3", "xc:lime", "-repage", "+5+2", ")", "-colorspace",
                                      "CMYK", "-depth", "8", two},
                                kImPackage));
    for (const QString& psd : {one, two}) {
        SCOPED_TRACE(psd.toStdString());
        QByteArray theirs;
        // Index [0] selects the composite of the PSD. Alpha is switched off and the ink converted
        // to sRGB, so the output is three plain bytes per pixel.
        ASSERT_TRUE(test::RunOracle(kIm, {psd + "[0]", "-alpha", "off", "-colorspace", "sRGB", "-depth", "8", "rgb:-"},
                                    kImPackage, &theirs));
        ASSERT_EQ(theirs.size(), 9 * 6 * 3);
        TIcon icon;
        int w = 0, h = 0;
        AddPsdImage(icon, psd, false, w, h);
        ASSERT_EQ(icon.Images().Count(), 1);
        TBitmap colour;
        icon.Images()[0]->Render(nullptr, &colour, 0, nullptr);
        int worst = 0;
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 9; ++x) {
                const auto* p = reinterpret_cast<const uint8_t*>(theirs.constData()) + 3 * (y * 9 + x);
                const TColor ours = ReadColor(colour, x, y);
                // TColor keeps red in its lowest byte, so shifting by 0, 8 and 16 lines up with
                // the R, G, B order of the reference. The largest difference of any channel is
                // kept.
                for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(int((ours >> (8 * k)) & 255) - int(p[k])));
            }
        // One step of difference is allowed for rounding in the CMYK to RGB conversion.
        EXPECT_LE(worst, 1);
    }
}

TEST(PsdImport, CompositeComesBeforeEveryLayer) {
    QTemporaryDir dir;
    const QString psd = dir.filePath("three.psd");
    ASSERT_TRUE(test::RunOracle(kIm, {"-size", "12x10", "xc:white", "(", "-size", "4x4", "xc:red", "-repage", "+1+1",
                                      ")", "(", "-size", "4x4", "xc:lime", "-repage", "+5+2", ")", "(", "-size", "3x3",
                                      "xc:blue", "-repage", "+8+6", ")", psd},
                                kImPackage));
    // The 12 x 10 base gives the composite and the three smaller pictures a layer each, so four
    // images are expected. The picture is small, so the flag for large ones must make no
    // difference.
    for (const bool allow : {false, true}) {
        TIcon icon;
        int w = 0, h = 0;
        AddPsdImage(icon, psd, allow, w, h);
        EXPECT_EQ(w, 12);
        EXPECT_EQ(h, 10);
        EXPECT_EQ(icon.Images().Count(), 4);
    }
    const QString large = dir.filePath("large.psd");
    ASSERT_TRUE(test::RunOracle(kIm, {"-size", "257x4", "xc:white", large}, kImPackage));
    TIcon icon;
    int w = 0, h = 0;
    // A width of 257 is too large when large pictures are not allowed: no image is added and
    // nothing is thrown, yet w still reports the width so that a caller can ask the user.
    AddPsdImage(icon, large, false, w, h);
    EXPECT_EQ(icon.Images().Count(), 0);
    EXPECT_EQ(w, 257);
}

TEST(ResizedImport, PlacementKeepsAspectCentredOrFillsTheWhole) {
    QTemporaryDir dir;
    const QString png = dir.filePath("wide.png");
    ASSERT_TRUE(test::RunOracle(kIm, {"-size", "20x10", "xc:#3060A0", "PNG24:" + png}, kImPackage));
    const QString gif = dir.filePath("g.gif");
    ASSERT_TRUE(test::RunOracle(kIm, {"-size", "10x10", "xc:red", gif}, kImPackage));
    // The last two fields give the margin before the picture, 0 for none. With the aspect kept, 20
    // x 10 in 32 x 32 grows to 32 x 16 and leaves (32 - 16) / 2 = 8 rows above; in 40 x 10 it
    // stays 20 x 10 with 10 columns at the left.
    const struct {
        QString file;
        int width, height;
        bool keep;
        int firstOpaqueRow, firstOpaqueColumn;
    } cases[] = {
        {png, 32, 32, true, 8, 0},
        {png, 32, 32, false, 0, 0},
        {png, 40, 10, true, 0, 10},
        {gif, 32, 48, false, 0, 0},
        {gif, 32, 48, true, 8, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString() + " " + std::to_string(c.width) + "x" + std::to_string(c.height) +
                     (c.keep ? " keep" : ""));
        TIcon icon;
        // The last two arguments are the alpha threshold and the filter number.
        LoadImageFileToIconResized(icon, c.file, c.width, c.height, c.keep, 80, 2);
        ASSERT_EQ(icon.Images().Count(), 1);
        TBitmap colour, mask;
        icon.Images()[0]->Render(nullptr, &colour, 0, &mask);
        // The mask must have the requested size before Masked may probe it at positions derived
        // from that size.
        ASSERT_EQ(mask.Width(), c.width);
        ASSERT_EQ(mask.Height(), c.height);
        const int midX = c.width / 2, midY = c.height / 2;
        EXPECT_FALSE(Masked(mask, midX, midY));
        // Probes the last margin row, the first picture row and the first row of the lower margin.
        // For a margin of 8 in a height of 32 these are rows 7, 8 and 24.
        if (c.firstOpaqueRow > 0) {
            EXPECT_TRUE(Masked(mask, midX, c.firstOpaqueRow - 1));
            EXPECT_FALSE(Masked(mask, midX, c.firstOpaqueRow));
            EXPECT_TRUE(Masked(mask, midX, c.height - c.firstOpaqueRow));
        }
        if (c.firstOpaqueColumn > 0) {
            EXPECT_TRUE(Masked(mask, c.firstOpaqueColumn - 1, midY));
            EXPECT_FALSE(Masked(mask, c.firstOpaqueColumn, midY));
            EXPECT_TRUE(Masked(mask, c.width - c.firstOpaqueColumn, midY));
        }
        // Without margins the picture must reach two opposite corners, which shows that it was
        // stretched over the whole image.
        if (c.firstOpaqueRow == 0 && c.firstOpaqueColumn == 0) {
            EXPECT_FALSE(Masked(mask, 0, 0));
            EXPECT_FALSE(Masked(mask, c.width - 1, c.height - 1));
        }
    }
}

} // namespace
} // namespace glint
