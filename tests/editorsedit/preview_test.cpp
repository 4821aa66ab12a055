// The preview pane without widgets: size rules, the picture it draws, frame times and the frames
// the pane plays; the cursor under test read back from the real writers' bytes.
#include "editors/model/iconeditor_preview.h"
#include "editors/model/testcursor_dialog_model.h"

#include "graphics/bitmapops.h"
#include "iconformats/icon.h"
#include "iconformats/aniproject.h"
#include "iconformats/iconimage.h"
#include "platform/exception.h"
#include "platform/bitmap.h"
#include "support/Oracle.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace glint {
namespace {

using test::RunOracle;

// A wanted height passes when more than 324 pixels stay above the pane, or when it is below the
// old height. 500 - 176 = 324 fails and 500 - 175 = 325 passes, while 400 - 100 = 300 passes only
// because 100 is less than 150.
TEST(PreviewPaneRules, SplitterLeavesMoreThan324AboveOrShrinks)
{
    struct Case {
        int right, old, wanted;
        bool accepted;
    } cases[] = {
        {500, 150, 176, false}, // exactly 324 left above
        {500, 150, 175, true},  // 325
        {400, 150, 100, true},  // 300 left, but the pane shrinks
        {400, 100, 150, false}, // 250 left and the pane grows
        {400, 100, 100, false}, // no change with too little room is no shrink
    };
    for (const Case& c : cases)
        EXPECT_EQ(PreviewHeightAccepted(c.right, c.old, c.wanted), c.accepted)
            << c.right << " " << c.old << " " << c.wanted;
    // 70 is the floor of the panel height: 40 is raised to it, and 71 passes through unchanged.
    EXPECT_EQ(PreviewPanelHeight(40), 70);
    EXPECT_EQ(PreviewPanelHeight(71), 71);
}

// The fitted height is the icon side plus 4, cut so that 327 pixels stay above, and then raised to
// at least 70. Side 256 gives 260 at 587 (587 - 260 = 327), but 259 at 586. At 380 only 53 would
// be left, so the floor of 70 wins even though less than 327 then remains above.
TEST(PreviewPaneRules, FitToIconSize)
{
    struct Case {
        int side, right, height;
    } cases[] = {
        {256, 587, 260}, {256, 700, 260}, {256, 586, 259}, {256, 500, 173},
        {256, 380, 70},   {16, 396, 70}, {32, 587, 70}, {100, 587, 104},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitPreviewHeight(c.side, c.right), c.height) << c.side << " " << c.right;
}

// The rows sit on the edges of the rules. The tab bar look needs mode 1, 30 x 30 and 32 bits
// together, and changing one of them gives the small icon look. Width 127 is enough to leave that
// look even at height 16, and the depth then separates AndXor from Alpha. The last row would
// qualify as a tab bar image, which shows that layers win.
TEST(PreviewPaneRules, LookChosenBySizeDepthAndMode)
{
    struct Case {
        bool layers;
        int mode, w, h, bits;
        TPreviewLook look;
    } cases[] = {
        {false, 1, 30, 30, 32, TPreviewLook::TabBar},    {false, 1, 30, 30, 24, TPreviewLook::SmallIcon},
        {false, 1, 32, 32, 32, TPreviewLook::SmallIcon}, {false, 1, 60, 40, 32, TPreviewLook::SmallIcon},
        {false, 0, 30, 30, 32, TPreviewLook::SmallIcon}, {false, 0, 126, 126, 8, TPreviewLook::SmallIcon},
        {false, 0, 127, 16, 8, TPreviewLook::AndXor},    {false, 0, 256, 256, 32, TPreviewLook::Alpha},
        {true, 1, 30, 30, 32, TPreviewLook::Layers},
    };
    for (const Case& c : cases) {
        // The tab bar answer is an input of the look, so each row runs both functions in the order
        // the second one needs.
        const bool tab = IsTabBarImage(c.mode, c.w, c.h, c.bits);
        EXPECT_EQ(ChoosePreviewLook(c.layers, tab, c.w, c.h, c.bits), c.look) << c.w << "x" << c.h << " " << c.bits;
    }
}

// Fills the caller's bitmap with one ARGB value and returns its address, so that it can be
// assigned to a source in one statement. The caller keeps ownership, and the bitmap must outlive
// the source that points at it.
TBitmap* Solid32(TBitmap& b, int w, int h, uint32_t argb)
{
    b.SetPixelFormat(pf32bit);
    b.SetSize(w, h);
    // Each row is addressed through ScanLine, so nothing here depends on the row order or the
    // padding in memory.
    for (int y = 0; y < h; ++y)
        std::fill_n(reinterpret_cast<uint32_t*>(b.ScanLine(y)), w, argb);
    return &b;
}

// Returns a pixel as 0xRRGGBB. The bitmap must hold three bytes per pixel and the point must lie
// inside it, because neither is checked here.
uint32_t Pixel24(const TBitmap& b, int x, int y)
{
    const uint8_t* p = b.ScanLine(y) + size_t(x) * 3;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16; // blue in the low byte
}

TEST(PreviewPicture, TabBarTileIsTwoLargerAndGrey_LargeImagesAreCutNotScaled)
{
    TBitmap image, preview;
    TPreviewSource source;
    source.Image = Solid32(image, 30, 30, 0xFFFF0000); // opaque red
    source.TabBar = IsTabBarImage(1, 30, 30, 32);
    RenderPreview(preview, source, {}, 300, 300);
    ASSERT_EQ(preview.Width(), 32);
    ASSERT_EQ(preview.Height(), 32);
    // Equal channels mean grey. Had the red image been drawn, the centre would read 0xFF0000 and
    // its blue and red bytes would differ. The shift binds tighter than the mask, so each
    // expression picks out one byte.
    const uint32_t centre = Pixel24(preview, 16, 16);
    EXPECT_EQ(centre & 0xFF, centre >> 8 & 0xFF); // the tile's grey replaces the red
    EXPECT_EQ(centre & 0xFF, centre >> 16 & 0xFF);

    // The source and the preview bitmap are both used again, so RenderPreview has to give the
    // preview a new size on each call.
    source.TabBar = false;
    source.Image = Solid32(image, 256, 256, 0xFF00FF00);
    RenderPreview(preview, source, {}, 300, 150);
    EXPECT_EQ(preview.Width(), 256);
    // The picture gets 4 pixels less than the pane in each direction: 150 - 4 = 146 rows, while
    // the width of 256 still fits into 300 - 4 = 296. In the narrower pane below, 200 - 4 = 196
    // columns remain.
    EXPECT_EQ(preview.Height(), 146);
    EXPECT_EQ(Pixel24(preview, 255, 145), 0x00FF00u); // top-left part, unscaled
    RenderPreview(preview, source, {}, 200, 150);
    EXPECT_EQ(preview.Width(), 196);
}

// Renders the same pane twice, once with the picture and once with the bare pattern, and compares
// the two pixel by pixel. The expectations therefore don't depend on which pattern colour falls on
// which pixel.
TEST(PreviewPicture, MaskedPixelsKeepOrInvertThePattern)
{
    // Row 0 of an 8-bit image: inverted (white under the mask), transparent (black under the
    // mask), opaque red.
    TBitmap image(4, 2, pf8bit), mask(4, 2, pf1bit), preview, empty;
    const uint32_t palette[3] = {0x000000, 0xFFFFFF, 0xFF0000}; // stored order: red in byte 2
    image.SetColorTable(palette);
    image.ScanLine(0)[0] = 1;
    image.ScanLine(0)[1] = 0;
    image.ScanLine(0)[2] = 2;
    image.ScanLine(0)[3] = 2;
    // The leftmost pixel is the highest bit, so 0xC0 masks x 0 and 1 and leaves x 2 and 3 opaque.
    // 0xF0 in the next row masks all four pixels.
    mask.ScanLine(0)[0] = 0xC0; // x 0 and 1 masked
    mask.ScanLine(1)[0] = 0xF0;
    // These colours carry red in the low byte, so 0x336699 comes back from Pixel24 as 0x996633.
    // 0xCCCCCC reads the same either way.
    const TPreviewBackground chess{1, 0x336699, 0xCCCCCC};
    TPreviewSource source;
    source.Image = &image;
    source.Mask = &mask;
    RenderPreview(preview, source, chess, 100, 100);
    // The bare pattern, from the same pane with nothing opaque on it.
    TBitmap clearMask(4, 2, pf1bit);
    // With every pixel masked and the image black, nothing covers or inverts the pattern.
    clearMask.ScanLine(0)[0] = clearMask.ScanLine(1)[0] = 0xF0;
    TBitmap black(4, 2, pf8bit);
    black.SetColorTable(palette);
    source.Image = &black;
    source.Mask = &clearMask;
    RenderPreview(empty, source, chess, 100, 100);
    // Either colour is accepted, because the test does not fix where the pattern starts.
    EXPECT_TRUE(Pixel24(empty, 0, 0) == 0x996633 || Pixel24(empty, 0, 0) == 0xCCCCCC) << Pixel24(empty, 0, 0);
    // XOR with white flips every bit of the pattern: 0xCCCCCC turns into 0x333333, and 0x996633
    // into 0x6699CC.
    EXPECT_EQ(Pixel24(preview, 0, 0), Pixel24(empty, 0, 0) ^ 0xFFFFFF);
    EXPECT_EQ(Pixel24(preview, 1, 0), Pixel24(empty, 1, 0));
    EXPECT_EQ(Pixel24(preview, 2, 0), 0xFF0000u);
    EXPECT_EQ(Pixel24(preview, 3, 1), Pixel24(empty, 3, 1));
}

// Python writes a gradient with varying alpha, icotool packs it into an icon and extracts it
// again, and ImageMagick flattens the extracted picture. RenderPreview draws the same icon file,
// and the two results are compared. The steps are asserted because each one needs the file written
// by the one before.
TEST(PreviewPicture, AlphaImageOverSolidPaneMatchesImageMagick)
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("a.png")), ico = dir.filePath(QStringLiteral("a.ico"));
    const QString script = QStringLiteral(
        "import sys\nfrom PIL import Image\nim = Image.new('RGBA', (48, 48))\n"
        "im.putdata([((x * 5) & 255, (y * 5) & 255, 200, (x * 7 + y * 3) & 255) for y in range(48) for x in range(48)])\n"
        "im.save(sys.argv[1])\n");
    ASSERT_TRUE(RunOracle(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, png}, "python3-pil"));
    ASSERT_TRUE(RunOracle(QStringLiteral("icotool"), {QStringLiteral("-c"), QStringLiteral("-o"), ico, png}, "icoutils"));
    ASSERT_TRUE(RunOracle(QStringLiteral("icotool"), {QStringLiteral("-x"), QStringLiteral("-o"), dir.path(), ico},
                          "icoutils"));
    const QString extracted = dir.filePath(QStringLiteral("a_1_48x48x32.png"));
    const QString flat = dir.filePath(QStringLiteral("flat.png"));
    // The background must equal the pane colour passed to RenderPreview below. 0x333333 has three
    // equal bytes, so the channel order can't make the two differ. The PNG24 prefix writes the
    // result without alpha.
    ASSERT_TRUE(RunOracle(QStringLiteral("convert-im6.q16"),
                          {extracted, QStringLiteral("-background"), QStringLiteral("#333333"), QStringLiteral("-flatten"),
                           QStringLiteral("PNG24:") + flat},
                          "imagemagick-6.q16"));
    TIcon icon;
    ASSERT_TRUE(icon.LoadFromFile(ico));
    TBitmap colour, mask, preview;
    icon.Images().Get(0)->Render(nullptr, &colour, ColorNone, &mask);
    // The alpha has to arrive in the 32-bit colour bitmap, otherwise the blend could not be
    // compared.
    ASSERT_EQ(colour.PixelFormat(), pf32bit);
    TPreviewSource source;
    source.Image = &colour;
    source.Mask = &mask;
    RenderPreview(preview, source, {0, 0x333333, 0xFFFFFF}, 200, 200);
    const QImage expected(flat);
    ASSERT_EQ(expected.size(), QSize(48, 48));
    // Holds the largest difference of any channel over the whole picture, so one number covers all
    // 48 x 48 pixels.
    int worst = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x) {
            const QRgb e = expected.pixel(x, y);
            const uint32_t p = Pixel24(preview, x, y);
            worst = std::max({worst, std::abs(int(p >> 16 & 0xFF) - qRed(e)), std::abs(int(p >> 8 & 0xFF) - qGreen(e)),
                              std::abs(int(p & 0xFF) - qBlue(e))});
        }
    // One level of difference is allowed, since two blending implementations may round
    // differently.
    EXPECT_LE(worst, 1);
}

// Steps stop at 1 and 999 instead of wrapping or leaving the range. A jiff is 1/60 second: 50 / 60
// = 0.833 is shown as 0.83 and 35 / 60 as 0.58, while 60 jiffs read as a plain 1 without decimals.
TEST(FrameTimes, StepsStayWithinRangeAndTotalsReadInHundredths)
{
    EXPECT_EQ(SteppedFrameTime(999, +1), 999);
    EXPECT_EQ(SteppedFrameTime(1, -1), 1);
    EXPECT_EQ(SteppedFrameTime(998, +1), 999);
    EXPECT_EQ(SteppedFrameTime(2, -1), 1);
    const int fifty[] = {50}, sixty[] = {60}, ones[] = {1, 1, 1}, mixed[] = {5, 10, 20};
    EXPECT_EQ(TotalTimeText(fifty), QStringLiteral("50 jiffs = 0.83 seconds"));
    EXPECT_EQ(TotalTimeText(sixty), QStringLiteral("60 jiffs = 1 seconds"));
    EXPECT_EQ(TotalTimeText(ones), QStringLiteral("3 jiffs = 0.05 seconds"));
    EXPECT_EQ(TotalTimeText(mixed), QStringLiteral("35 jiffs = 0.58 seconds"));
}

// Builds the image through a temporary icon, which is destroyed on return, so the caller is given
// an independent copy. The hot spot is set on that copy.
std::unique_ptr<TIconImage> SolidImage(int side, uint32_t argb, int16_t hx, int16_t hy)
{
    TIcon icon;
    TBitmap colour;
    Solid32(colour, side, side, argb);
    icon.Images().AddBitmapKeepDepth(colour, nullptr);
    auto image = icon.Images().Get(0)->CreateCopy();
    image->HotSpotX = hx;
    image->HotSpotY = hy;
    return image;
}

TEST(PreviewFrames, PlayerDelaysAreTheAnimatedPicturesHundredths)
{
    TAniProject project;
    project.AddImage(SolidImage(16, 0xFFFF0000, 1, 2));
    project.AddImage(SolidImage(16, 0xFF00FF00, 3, 4));
    project.AddImage(SolidImage(16, 0x800000FF, 5, 6));
    // Clearing first makes rate i belong to image i, whatever the list held after the images were
    // added.
    project.Rates.Clear();
    for (int r : {5, 10, 20})
        project.Rates.Add(r);
    const std::vector<TPreviewFrame> frames = BuildPreviewFrames(project, 0x333333);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].DelayMs, 80);
    EXPECT_EQ(frames[1].DelayMs, 170);
    EXPECT_EQ(frames[2].DelayMs, 330);
    EXPECT_EQ(frames[0].Picture.pixel(3, 3), qRgb(255, 0, 0));
    EXPECT_EQ(frames[1].Picture.pixel(3, 3), qRgb(0, 255, 0));
    // Half-transparent blue over the panel colour.
    const QRgb blended = frames[2].Picture.pixel(3, 3);
    // Alpha 0x80 is slightly more than half. Blue comes to about 153 and red to about 25, and the
    // tolerance of 2 absorbs that and the rounding.
    EXPECT_NEAR(qBlue(blended), (255 + 0x33) / 2, 2);
    EXPECT_NEAR(qRed(blended), 0x33 / 2, 2);
}

TEST(TestCursorModel, CursorFromIcotoolKeepsHotSpotAndPixels)
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("c.png")), cur = dir.filePath(QStringLiteral("c.cur"));
    const QString script = QStringLiteral(
        "import sys\nfrom PIL import Image\nim = Image.new('RGBA', (32, 32))\n"
        "im.putdata([((x * 8) & 255, (y * 8) & 255, 90, 255 if (x + y) % 3 else 0) for y in range(32) for x in range(32)])\n"
        "im.save(sys.argv[1])\n");
    ASSERT_TRUE(RunOracle(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, png}, "python3-pil"));
    ASSERT_TRUE(RunOracle(QStringLiteral("icotool"),
                          {QStringLiteral("-c"), QStringLiteral("--cursor"), QStringLiteral("-X"), QStringLiteral("5"),
                           QStringLiteral("-Y"), QStringLiteral("7"), QStringLiteral("-o"), cur, png},
                          "icoutils"));
    ASSERT_TRUE(RunOracle(QStringLiteral("icotool"), {QStringLiteral("-x"), QStringLiteral("-o"), dir.path(), cur},
                          "icoutils"));
    // The depth at the end of the extracted name is left open, so the file is looked up by pattern
    // and must be the single match.
    const QStringList extracted = QDir(dir.path()).entryList({QStringLiteral("c_1_32x32x*.png")});
    ASSERT_EQ(extracted.size(), 1);
    // Brings the reference to unpremultiplied ARGB, so that whole pixel values can be compared
    // below.
    const QImage expected = QImage(dir.filePath(extracted[0])).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(expected.isNull());

    TAdvancedCursor cursor;
    ASSERT_TRUE(cursor.LoadFromCursorFile(cur));
    // The cursor is loaded, written again by WriteTestCursor and read back from those bytes, so a
    // loss in any of the three steps shows up here.
    const std::vector<TTestCursorFrame> frames = LoadTestCursor(WriteTestCursor(cursor), 32);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].HotSpot, QPoint(5, 7));
    EXPECT_EQ(frames[0].DelayMs, 0);
    ASSERT_EQ(frames[0].Picture.size(), QSize(32, 32));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const QRgb e = expected.pixel(x, y), a = frames[0].Picture.pixel(x, y);
            ASSERT_EQ(qAlpha(a), qAlpha(e)) << x << "," << y;
            // Colour is compared only where the pixel is visible. Under alpha 0 it has no effect
            // on the picture, so a difference there is no error.
            if (qAlpha(e))
                ASSERT_EQ(a, e) << x << "," << y;
        }
}

// 6 jiffs are 100 ms and 30 are 500 ms, both exact, so rounding plays no part in these delays.
TEST(TestCursorModel, AnimationStepsItsFramesWithEachFramesRate_EmptyCursorIsRefused)
{
    TAniProject project;
    project.AddImage(SolidImage(32, 0xFFFF0000, 1, 2));
    project.AddImage(SolidImage(32, 0xFF00FF00, 3, 4));
    project.Rates.Clear();
    project.Rates.Add(6);
    project.Rates.Add(30);
    const std::vector<TTestCursorFrame> frames = LoadTestCursor(WriteTestCursor(project), 32);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].DelayMs, 100);
    EXPECT_EQ(frames[1].DelayMs, 500);
    EXPECT_EQ(frames[0].Picture.pixel(4, 4), qRgb(255, 0, 0));
    EXPECT_EQ(frames[1].Picture.pixel(4, 4), qRgb(0, 255, 0));

    TAdvancedCursor empty;
    // The exception is caught by hand because its message is checked too. ADD_FAILURE reports the
    // case in which nothing is thrown.
    try {
        WriteTestCursor(empty);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("No images in cursor"));
    }
    // The length is given because the data contains zero bytes. The header announces 16 bytes but
    // only 4 follow, and the reader must answer with an empty list, not an exception.
    EXPECT_TRUE(LoadTestCursor(QByteArray("RIFF\x10\0\0\0junk", 12), 32).empty());
}

// The picture is four columns by two rows, so 360 x 124 gives blocks of 90 x 62. The points sit on
// block edges: x 89 is still black and x 90 already grey, and y 61 and 62 fall into different
// rows.
TEST(TestCursorModel, PictureBlocks)
{
    const QImage p = TestCursorPicture(360, 124);
    struct Case {
        int x, y;
        QRgb rgb;
    } cases[] = {
        {0, 0, qRgb(0, 0, 0)},       {89, 61, qRgb(0, 0, 0)},     {90, 0, qRgb(128, 128, 128)},
        {180, 0, qRgb(192, 192, 192)}, {359, 61, qRgb(255, 255, 255)}, {0, 62, qRgb(0, 0, 255)},
        {90, 62, qRgb(0, 128, 0)},   {180, 123, qRgb(0, 128, 128)}, {270, 62, qRgb(0, 255, 255)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(p.pixel(c.x, c.y), c.rgb) << c.x << "," << c.y;
}

} // namespace
} // namespace glint
