// The text tool's rendering: the ink box, colour A, the coverage path on 32-bit images and with a
// pixel pattern, the locks, and a floating selection written before the text takes the buffers.
#include "canvas/model/pixelcanvas.h"

#include "graphics/bitmapops.h"
#include "iconformats/icon.h"
#include "iconformats/iconimage.h"
#include "platform/colormatch.h"
#include "platform/paintcanvas.h"
#include "support/GuiApp.h"

#include <gtest/gtest.h>

namespace glint {
namespace {

constexpr TColor Red = 0x0000FF, Blue = 0xFF0000, Yellow = 0x00FFFF;

struct TextCanvas {
    TIcon icon;
    TPixelCanvas box;
    TEditHistory history{box};
    explicit TextCanvas(TPixelFormat format, int side = 64)
    {
        test::EnsureGuiApp(); // fonts need the application
        TBitmap image(side, side, format), mask(side, side, pf1bit);
        if (format == pf32bit)
            FillBitmap32(image, 0xFF808080u);
        else
            FillBitmap(image, 0x808080);
        FillBitmap(mask, clBlack);
        icon.Images().AddBitmap(image, format == pf32bit ? nullptr : &mask);
        box.SetIconImage(icon.Images().Get(0));
    }
};

TFont Sans(int size = 14, TColor color = ColorNone)
{
    TFont f;
    f.Name = QStringLiteral("DejaVu Sans");
    f.Size = size;
    f.Color = color;
    return f;
}

uint32_t Pixel32(const TBitmap& b, int x, int y)
{
    return GetStored(b.ScanLine(y), x, pf32bit);
}

// The selection's colour, with the mask's white read as ColorTransparent.
TColor Shown(const TPixelCanvas& box, int x, int y)
{
    return MaskedColorAt(box.Selection().SelectionImage, box.Selection().SelectionMask, x, y);
}

TEST(TextTool, InkBoxIsTheTextsOwnBoxInsideTheMeasuringBox)
{
    TextCanvas c(pf24bit);
    c.box.SetColorA(Red);
    c.box.SetColorB(Yellow);
    const TFont font = Sans();
    c.box.InsertText(QStringLiteral("Hij"), font);
    TBitmap probe(1, 1, pf24bit);
    probe.Canvas().Font = font;
    const TSize extent = probe.Canvas().TextExtent(QStringLiteral("Hij"));
    const TBitmap& s = c.box.Selection().SelectionImage;
    ASSERT_FALSE(s.Empty());
    EXPECT_LE(s.Width(), extent.cx + 2);
    EXPECT_LE(s.Height(), extent.cy + 2);
    EXPECT_LT(s.Height(), extent.cy); // the ink is shorter than the line
    // Tight: every edge row and column holds ink.
    auto inked = [&](int x, int y) { return Shown(c.box, x, y) != Yellow; };
    bool top = false, bottom = false, left = false, right = false;
    for (int x = 0; x < s.Width(); ++x) {
        top |= inked(x, 0);
        bottom |= inked(x, s.Height() - 1);
    }
    for (int y = 0; y < s.Height(); ++y) {
        left |= inked(0, y);
        right |= inked(s.Width() - 1, y);
    }
    EXPECT_TRUE(top && bottom && left && right);
    // Drawn by the platform straight onto colour B: full ink is colour A, edges mix the two.
    int red = 0, mixed = 0;
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x) {
            const TColor p = Shown(c.box, x, y);
            red += p == Red;
            mixed += p != Red && p != Yellow;
        }
    EXPECT_GT(red, 0);
    EXPECT_GT(mixed, 0);
    // Pasted as new content at the top-left, one "Paste" step.
    EXPECT_TRUE(c.box.Selection().FrameActive);
    EXPECT_TRUE(c.box.Selection().NewContent);
    EXPECT_EQ(c.box.Selection().DestRect.Left, 0);
    EXPECT_EQ(c.box.Selection().DestRect.Right, s.Width());
    EXPECT_EQ(c.history.List().Count(), 1);
}

TEST(TextTool, FontColourBecomesColourAUnlessNone)
{
    TextCanvas c(pf24bit);
    c.box.SetColorA(Red);
    c.box.InsertText(QStringLiteral("A"), Sans());
    EXPECT_EQ(c.box.ColorA(), Red);
    c.box.InsertText(QStringLiteral("A"), Sans(14, Blue));
    EXPECT_EQ(c.box.ColorA(), Blue);
    bool blue = false;
    for (int y = 0; y < c.box.Selection().SelectionImage.Height(); ++y)
        for (int x = 0; x < c.box.Selection().SelectionImage.Width(); ++x)
            blue |= Shown(c.box, x, y) == Blue;
    EXPECT_TRUE(blue);
}

TEST(TextTool, NothingForEmptyTextAndTheWholeBoxForBlanks)
{
    TextCanvas c(pf24bit);
    c.box.InsertText(QString(), Sans());
    EXPECT_EQ(c.history.List().Count(), 0);
    EXPECT_FALSE(c.box.Selection().FrameActive);

    c.box.SetColorB(Yellow);
    const TFont font = Sans();
    c.box.InsertText(QStringLiteral("  "), font);
    TBitmap probe(1, 1, pf24bit);
    probe.Canvas().Font = font;
    const TSize extent = probe.Canvas().TextExtent(QStringLiteral("  "));
    EXPECT_EQ(c.box.Selection().SelectionImage.Width(), extent.cx + 2);
    EXPECT_EQ(c.box.Selection().SelectionImage.Height(), extent.cy + 2);
    EXPECT_EQ(Shown(c.box, 0, 0), Yellow);
}

// A pixel pattern sends the text through its coverage, which the pattern thins: pattern 2 paints
// the pixels whose x + y is odd.
TEST(TextTool, PixelPatternThinsTheText)
{
    TextCanvas c(pf24bit);
    c.box.SetColorA(Red);
    c.box.SetColorB(Yellow);
    c.box.ToolSettings().PixelPattern = 2;
    c.box.InsertText(QStringLiteral("HH"), Sans(20));
    ASSERT_TRUE(c.box.Selection().InkMask);
    int oddInk = 0;
    for (int y = 0; y < c.box.Selection().SelectionImage.Height(); ++y)
        for (int x = 0; x < c.box.Selection().SelectionImage.Width(); ++x) {
            const TColor p = Shown(c.box, x, y);
            if ((x + y) % 2 == 0)
                ASSERT_EQ(p, Yellow) << x << "," << y;
            else
                oddInk += p == Red;
        }
    EXPECT_GT(oddInk, 0);
}

// On 32-bit images the text is composed over transparency: with colour B transparent the
// selection is transparent around the text, and each pixel's alpha is its coverage x alpha A.
TEST(TextTool, ThirtyTwoBitTextCarriesItsCoverageAsAlpha)
{
    TextCanvas c(pf32bit);
    c.box.SetColorA(Red);
    c.box.SetAlphaA(200);
    c.box.SetColorB(ColorTransparent);
    c.box.InsertText(QStringLiteral("Wo"), Sans(16));
    ASSERT_TRUE(c.box.Selection().InkMask);
    const TBitmap& ink = *c.box.Selection().InkMask;
    const TBitmap& s = c.box.Selection().SelectionImage;
    ASSERT_EQ(s.PixelFormat(), pf32bit);
    ASSERT_EQ(ink.Width(), s.Width());
    ASSERT_EQ(ink.Height(), s.Height());
    int partial = 0;
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x) {
            const int coverage = ink.ScanLine(y)[x];
            partial += coverage > 0 && coverage < 255;
            const uint32_t p = Pixel32(s, x, y);
            if (coverage == 0) {
                ASSERT_EQ(p, 0u) << x << "," << y;
            } else {
                ASSERT_EQ(p >> 24, uint32_t(coverage * 200 / 255)) << x << "," << y;
                ASSERT_EQ(p & 0xFFFFFF, 0xFF0000u) << x << "," << y; // red, blue in byte 0
            }
        }
    // The grey levels of the font smoothing are kept, not cut at one half.
    EXPECT_GT(partial, 0);
}

TEST(TextTool, LockedChannelsGiveTransparentText)
{
    for (const bool lockRGB : {true, false}) {
        TextCanvas c(pf32bit);
        c.box.SetColorA(Red);
        c.box.SetColorB(ColorTransparent);
        c.box.ToolSettings().LockRGB = lockRGB;
        c.box.ToolSettings().LockAlpha = !lockRGB;
        c.box.InsertText(QStringLiteral("X"), Sans());
        const TBitmap& s = c.box.Selection().SelectionImage;
        ASSERT_FALSE(s.Empty());
        for (int y = 0; y < s.Height(); ++y)
            for (int x = 0; x < s.Width(); ++x)
                ASSERT_EQ(Pixel32(s, x, y) >> 24, 0u) << lockRGB << " " << x << "," << y;
    }
}

// A selection moved before the text is written into the image first ("Area"), so the text's
// buffers do not overwrite it.
TEST(TextTool, MovedSelectionIsCommittedFirst)
{
    TextCanvas c(pf24bit, 16);
    WriteColor(*c.box.Image(), 0, 0, Blue);
    c.box.Selection().SourceRect = {0, 0, 1, 1};
    c.box.Selection().LiftSelection();
    c.box.Selection().DestRect = {5, 5, 6, 6};
    c.box.Selection().FrameVisible = c.box.Selection().FrameActive = true;
    c.box.InsertText(QStringLiteral("T"), Sans(8));
    EXPECT_EQ(ReadColor(*c.box.Image(), 5, 5) & 0xFFFFFF, Blue);
    ASSERT_EQ(c.history.List().Count(), 2);
}

// An 8-bit image: the selection carries the image's palette and the text its nearest colours.
TEST(TextTool, PalettedImageLendsItsPalette)
{
    TextCanvas c(pf8bit);
    c.box.SetColorA(Red);
    c.box.SetColorB(Yellow);
    c.box.InsertText(QStringLiteral("M"), Sans());
    ASSERT_EQ(c.box.Selection().SelectionImage.PixelFormat(), pf8bit);
    EXPECT_EQ(c.box.Selection().SelectionImage.PaletteColors(), c.box.Image()->PaletteColors());
}

} // namespace
} // namespace glint
