// Icon images drawn outside the canvas: placement and scaling of the fitted and preview draws,
// the display filter, the icon rule over patterns, list rows and the portfolio picture.
// Golden images live in tests/data/drawing; a missing one fails the test.
#include "appbase/model/iconapputils.h"

#include "graphics/bitmapops.h"
#include "graphics/resampling.h"
#include "iconformats/icon.h"
#include "iconformats/iconproject.h"
#include "iconformats/iconimage.h"
#include "platform/colormatch.h"
#include "platform/bitmap_qt.h"
#include "platform/paintcanvas.h"
#include "support/Golden.h"
#include "support/GuiApp.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

namespace glint {
namespace {

// Marks pixels that no draw has touched. It has to differ from each colour a placement test draws
// with, or Changed would miss those pixels.
constexpr TColor kSentinel = 0x123456;

// Keeps the display filter of a test from leaking into the next.
struct FilterScope {
    // The member initialiser runs before the constructor's body, so the old filter is saved before
    // it is overwritten. The destructor also runs when an ASSERT leaves the test early.
    uint8_t saved = ResampleFilter;
    explicit FilterScope(int f) { ResampleFilter = uint8_t(f); }
    ~FilterScope() { ResampleFilter = saved; }
};

// A 24-bit target filled with one colour.
struct Target : TBitmap {
    Target(int w, int h, TColor fill = kSentinel) : TBitmap(w, h, pf24bit) { FillBitmap(*this, fill); }
};

// An opaque image of one colour in the depth (32 or 8 bits) added to icon.
TIconImage& Solid(TIcon& icon, int w, int h, int depth, TColor color)
{
    if (depth == 32) {
        TBitmap b(w, h, pf32bit);
        // TColor keeps red in the lowest byte and a 32-bit pixel keeps blue there, so the outer
        // two bytes change places: clRed, 0x0000FF, becomes 0xFFFF0000.
        FillBitmap32(b, 0xFF000000u | (color & 0xFF) << 16 | (color & 0xFF00) | (color >> 16 & 0xFF));
        icon.Images().AddBitmap(b, nullptr);
    } else {
        // Depths other than 24 and 32 become 8 bits. These images have no alpha, so an all-black
        // mask is what makes them opaque.
        TBitmap b(w, h, depth == 24 ? pf24bit : pf8bit), m(w, h, pf1bit);
        FillBitmap(b, color);
        FillBitmap(m, clBlack);
        icon.Images().AddBitmap(b, &m);
    }
    // The new image is the last one. Tests go on using such a reference after adding further
    // images to the same icon, so the list must not move the images it already holds.
    return *icon.Images().Get(icon.Images().Count() - 1);
}

TIconImage& FromPng(TIcon& icon, const QString& file)
{
    QImage q(file);
    // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that returns
    // void.
    EXPECT_FALSE(q.isNull()) << file.toStdString();
    TBitmap b;
    QImageToBitmap(q.convertToFormat(QImage::Format_ARGB32), b);
    icon.Images().AddBitmap(b, nullptr);
    return *icon.Images().Get(icon.Images().Count() - 1);
}

// Bounds of the pixels that differ from the sentinel; empty rect when none.
TRect Changed(const TBitmap& b, TColor sentinel = kSentinel)
{
    // Starts inside out, so the first differing pixel sets all four sides. Right and Bottom are
    // exclusive, which makes Right at least 1 once a pixel is found and lets 0 mean none. Colours
    // are compared without their top byte, so a sentinel has to be passed without it too.
    TRect r{b.Width(), b.Height(), 0, 0};
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            if ((ReadColor(b, x, y) & 0xFFFFFF) != sentinel) {
                r.Left = std::min(r.Left, x);
                r.Top = std::min(r.Top, y);
                r.Right = std::max(r.Right, x + 1);
                r.Bottom = std::max(r.Bottom, y + 1);
            }
    return r.Right == 0 ? TRect{0, 0, 0, 0} : r;
}

void ExpectGolden(const TBitmap& b, const char* name)
{
    test::ExpectGolden(b, QStringLiteral(GLINT_TEST_DATA "/drawing"), QLatin1String(name));
}

// ---- placement ----

struct FitCase {
    // iw and ih are the sides of the image, w and h those of the box it is drawn into, which is
    // the whole target. preview selects which of the two draw functions runs.
    const char* name;
    int iw, ih, depth;
    bool preview, fit, enlarge;
    int w, h;
    TRect expected;
};

TEST(DrawingPlacement, FittedAndPreviewRectangles)
{
    FilterScope filter(6);
    // The larger image shrinks by 48 / 64 to 48 x 24 and is centred at (40 - 24) / 2 = 8, hence
    // rows 8 to 32. A tile of 40 + 2 = 42 in 60 starts at 9 and ends at 51. The 30-pixel tile and
    // the plain 32-pixel image both cover 14 to 46.
    const FitCase cases[] = {
        // k = min(48 div 16, 40 div 16) = 2: 32 x 32 centred.
        {"16 enlarged into 48x40", 16, 16, 32, false, true, true, 48, 40, {8, 4, 40, 36}},
        {"16 enlarged, 8-bit", 16, 16, 8, false, true, true, 48, 40, {8, 4, 40, 36}},
        {"16 not enlarged", 16, 16, 32, false, true, false, 48, 40, {16, 12, 32, 28}},
        {"larger keeps aspect", 64, 32, 32, false, true, false, 48, 40, {0, 8, 48, 32}},
        {"larger keeps aspect, 8-bit", 64, 32, 8, false, true, false, 48, 40, {0, 8, 48, 32}},
        {"no fit stretches", 16, 16, 32, false, false, false, 48, 40, {0, 0, 48, 40}},
        // The tile look is two pixels larger than the image; other depths are fitted.
        {"40 32-bit tile", 40, 40, 32, true, true, false, 60, 60, {9, 9, 51, 51}},
        {"40 24-bit no tile", 40, 40, 24, true, true, false, 60, 60, {10, 10, 50, 50}},
        {"30 32-bit tile", 30, 30, 32, true, true, false, 60, 60, {14, 14, 46, 46}},
        {"32 32-bit no tile", 32, 32, 32, true, true, false, 60, 60, {14, 14, 46, 46}},
    };
    for (const FitCase& c : cases) {
        TIcon icon;
        TIconImage& image = Solid(icon, c.iw, c.ih, c.depth, clRed);
        // A fresh target for each case, as Changed reports whatever was drawn since the fill. The
        // blue passed to the draw would count as well, so a background painted around the picture
        // would widen the rectangle.
        Target t(c.w, c.h);
        if (c.preview)
            DrawIconImagePreview(t, 0, 0, c.w, c.h, image, clBlue, c.fit, c.enlarge);
        else
            DrawIconImageFitted(t, 0, 0, c.w, c.h, image, clBlue, c.fit, c.enlarge);
        EXPECT_EQ(Changed(t), c.expected) << c.name;
    }
}

TEST(DrawingPlacement, ZeroSideDrawsNothing)
{
    // A bitmap header of width 0: the size the fitted draw divides by.
    QByteArray data(40 + 8, '\0');
    auto put32 = [&](int at, int32_t v) { memcpy(data.data() + at, &v, 4); };
    put32(0, 40);
    put32(4, 0);
    put32(8, 64);
    data[12] = 1;
    data[14] = 32;
    TIconImage image;
    image.SetData(data);
    // The zero has to survive SetData, or the draws below would not meet the case this test is
    // for.
    ASSERT_EQ(image.GetWidth(), 0);
    // Both settings are tried because enlarging works out a whole factor from the image's sides,
    // as in 48 div 16, and shrinking a ratio.
    for (bool enlarge : {false, true}) {
        Target t(48, 40);
        DrawIconImageFitted(t, 0, 0, 48, 40, image, clBlue, true, enlarge);
        EXPECT_EQ(Changed(t), (TRect{0, 0, 0, 0}));
    }
}

// ---- the display filter ----

// Grey levels a 2 x 1 black-white picture leaves when stretched to 8 x 1.
int GreyLevels(const TBitmap& t, int y = 0)
{
    // Counts the pixels that are neither pure black nor pure white. Copying source pixels can't
    // produce such a colour, so one of them is enough to show that neighbours were blended.
    int greys = 0;
    for (int x = 0; x < t.Width(); ++x) {
        const TColor c = ReadColor(t, x, y) & 0xFFFFFF;
        greys += c != 0 && c != 0xFFFFFF;
    }
    return greys;
}

TEST(DrawingFilter, FilterZeroNeverResamples)
{
    for (int depth : {32, 8}) {
        TIcon icon;
        TBitmap pic(2, 1, depth == 32 ? pf32bit : pf8bit);
        WriteColor(pic, 0, 0, clBlack);
        WriteColor(pic, 1, 0, clWhite);
        // The 32-bit pixels are set again with alpha 0xFF so that the picture is opaque; the 8-bit
        // picture gets the same from a black mask.
        if (depth == 32) {
            SetPixel32(pic, 0, 0, 0xFF000000u);
            SetPixel32(pic, 1, 0, 0xFFFFFFFFu);
            icon.Images().AddBitmap(pic, nullptr);
        } else {
            TBitmap m(2, 1, pf1bit);
            FillBitmap(m, clBlack);
            icon.Images().AddBitmap(pic, &m);
        }
        TIconImage& image = *icon.Images().Get(0);
        const TRect row{0, 0, 8, 1};
        using Draw = std::function<void(TBitmap&)>;
        // Each entry stretches the same picture to 8 x 1 through another draw function. The
        // lambdas hold image and row by reference, which works because they are called within the
        // same pass of the outer loop.
        const std::pair<const char*, Draw> routines[] = {
            {"stretched", [&](TBitmap& t) { DrawIconImageStretched(nullptr, t, 0, 0, 8, 1, image, 0, clWhite, clSilver, SharedScratchBitmap()); }},
            {"stretched, pattern", [&](TBitmap& t) { DrawIconImageStretched(nullptr, t, 0, 0, 8, 1, image, 2, clWhite, clSilver, SharedScratchBitmap()); }},
            {"in rect", [&](TBitmap& t) { DrawIconImageStretchedInRect(nullptr, t, 0, 0, 8, 1, row, image, 0, clWhite, clSilver, SharedScratchBitmap()); }},
            {"in rect, pattern", [&](TBitmap& t) { DrawIconImageStretchedInRect(nullptr, t, 0, 0, 8, 1, row, image, 1, clWhite, clSilver, SharedScratchBitmap()); }},
            {"on colour", [&](TBitmap& t) { DrawIconImageOnColor(t, 0, 0, 8, 1, image, clWhite); }},
        };
        for (const auto& [name, draw] : routines) {
            // Depth 32 stretched without pattern has no filtered path at all.
            const bool filtered = !(depth == 32 && std::string(name) == "stretched");
            {
                // The block ends this scope before the next filter is set. Without blending each
                // source pixel fills four target pixels, so 0 to 3 are black and 4 to 7 white; the
                // probes at 3 and 4 sit on either side of the edge.
                FilterScope f(0);
                Target t(8, 1, clWhite);
                draw(t);
                EXPECT_EQ(GreyLevels(t), 0) << name << " depth " << depth;
                EXPECT_EQ(ReadColor(t, 0, 0) & 0xFFFFFF, 0u) << name << " depth " << depth;
                EXPECT_EQ(ReadColor(t, 3, 0) & 0xFFFFFF, 0u) << name << " depth " << depth;
                EXPECT_EQ(ReadColor(t, 4, 0) & 0xFFFFFF, 0xFFFFFFu) << name << " depth " << depth;
            }
            if (filtered) {
                // The counterpart to filter 0: blending has to appear here, which shows that the
                // picture and the counter are able to reveal it.
                FilterScope f(8);
                Target t(8, 1, clWhite);
                draw(t);
                EXPECT_GT(GreyLevels(t), 0) << name << " depth " << depth << " should resample";
            }
        }
    }
}

// ---- the icon rule and patterns ----

// An 8-bit 16 x 16 image: a red square, an inverting pixel at (1, 1), transparent elsewhere.
TIconImage& Inverting(TIcon& icon)
{
    // The classic icon rule: a black mask pixel shows the colour, a white one with a black colour
    // is transparent, and a white one with a white colour inverts what lies beneath. Everything
    // starts as transparent.
    TBitmap b(16, 16, pf8bit), m(16, 16, pf1bit);
    FillBitmap(b, clBlack);
    FillBitmap(m, clWhite);
    for (int y = 4; y < 12; ++y)
        for (int x = 4; x < 12; ++x) {
            WriteColor(b, x, y, clRed);
            WriteColor(m, x, y, clBlack);
        }
    // Only the colour changes here; the mask stays white at (1, 1), and the two together invert.
    WriteColor(b, 1, 1, clWhite);
    icon.Images().AddBitmap(b, &m);
    return *icon.Images().Get(0);
}

TEST(DrawingPatterns, InvertedPixelInvertsTheChessboard)
{
    FilterScope f(0);
    TIcon icon;
    TIconImage& image = Inverting(icon);
    // Scaled by 2: the inverting pixel covers (2..3, 2..3), over the first chess cell (white).
    Target t(32, 32);
    // The cells are 8 pixels wide, so (2, 2) lies in the white cell (0, 0) and (8, 0) in the grey
    // cell (1, 0). Target pixel (10, 10) comes from source pixel (5, 5), inside the red square.
    DrawIconImageStretched(nullptr, t, 0, 0, 32, 32, image, bgChess, clWhite, 0x808080, SharedScratchBitmap());
    EXPECT_EQ(ReadColor(t, 2, 2) & 0xFFFFFF, 0u);                 // white inverted
    EXPECT_EQ(ReadColor(t, 0, 0) & 0xFFFFFF, 0xFFFFFFu);          // transparent: the pattern
    EXPECT_EQ(ReadColor(t, 8, 0) & 0xFFFFFF, 0x808080u);
    EXPECT_EQ(ReadColor(t, 10, 10) & 0xFFFFFF, uint32_t(clRed));  // opaque
    // In an item rectangle the pattern is anchored at the canvas's origin, not the rectangle's.
    Target u(40, 40);
    // With the image at x = 6 the inverting pixel covers columns 8 and 9, in grey cell (1, 0), and
    // 0x808080 inverts to 0x7F7F7F. Counted from the image's left edge it would be column 2, a
    // white cell, and give 0.
    DrawIconImageStretchedInRect(nullptr, u, 6, 0, 32, 32, TRect{0, 0, 40, 32}, image, bgChess, clWhite, 0x808080,
                               SharedScratchBitmap());
    EXPECT_EQ(ReadColor(u, 8, 2) & 0xFFFFFF, 0x7F7F7Fu); // over a grey cell
    // Now the rectangle starts at y = 8 and the pixel covers rows 10 and 11. Counted from the
    // rectangle's top that would be grey cell (1, 0); counted from the canvas it is white cell (1,
    // 1), so the result is 0.
    DrawIconImageStretchedInRect(nullptr, u, 6, 8, 32, 32, TRect{0, 8, 40, 40}, image, bgChess, clWhite, 0x808080,
                               SharedScratchBitmap());
    EXPECT_EQ(ReadColor(u, 8, 10) & 0xFFFFFF, 0u);       // cell (1, 1) of the canvas: white
    EXPECT_EQ(ReadColor(u, 0, 8) & 0xFFFFFF, 0x808080u); // cell (0, 1): grey
    ExpectGolden(t, "inverted-over-chess");
}

TEST(DrawingPatterns, GoldenPatternsStretchedAndInRect)
{
    FilterScope f(6);
    TIcon icon;
    TIconImage& image32 = FromPng(icon, QStringLiteral(GLINT_TEST_DATA "/icons/adwaita-folder-music-16.png"));
    Inverting(icon);
    // Fetched by index because Inverting returns image 0, which in this icon is the PNG picture
    // added before it.
    TIconImage& image8 = *icon.Images().Get(1);
    // Rows: 32-bit stretched, 8-bit stretched, both in rect; columns: the seven patterns.
    Target t(7 * 40, 4 * 40, clWhite);
    // Each style has a column 40 pixels wide. The stretched draws leave a white margin of 4 around
    // 32 pixels; the draws in a rectangle get the whole 40 x 40 cell, with the 16-pixel picture
    // centred by a margin of 12.
    for (int style = 0; style <= 6; ++style) {
        const int x = style * 40;
        DrawIconImageStretched(nullptr, t, x + 4, 4, 32, 32, image32, style, 0xF0E0D0, 0x606060, SharedScratchBitmap());
        DrawIconImageStretched(nullptr, t, x + 4, 44, 32, 32, image8, style, 0xF0E0D0, 0x606060, SharedScratchBitmap());
        const TRect r1{x, 80, x + 40, 120}, r2{x, 120, x + 40, 160};
        DrawIconImageStretchedInRect(nullptr, t, x + 12, 92, 16, 16, r1, image32, style, 0xF0E0D0, 0x606060,
                                   SharedScratchBitmap());
        DrawIconImageStretchedInRect(nullptr, t, x + 4, 124, 32, 32, r2, image8, style, 0xF0E0D0, 0x606060,
                                   SharedScratchBitmap());
    }
    ExpectGolden(t, "patterns");
}

TEST(DrawingPatterns, LiveImageOfTheCanvasWins)
{
    FilterScope f(0);
    TIcon icon;
    TIconImage& image = Solid(icon, 8, 8, 32, clRed);
    TBitmap live(8, 8, pf32bit);
    FillBitmap32(live, 0xFF00FF00u);
    // Names image as the one being edited and live as its current pixels. The draw recognises the
    // image it is given as the edited one, so green has to appear although the image's own data is
    // red.
    TLiveImage box{&image, &live, nullptr, nullptr};
    Target t(8, 8);
    DrawIconImageStretched(&box, t, 0, 0, 8, 8, image, 0, clWhite, clWhite, SharedScratchBitmap());
    EXPECT_EQ(ReadColor(t, 3, 3) & 0xFFFFFF, uint32_t(clLime));
    // Another image than the edited one is drawn from its own data.
    TIconImage& other = Solid(icon, 8, 8, 32, clBlue);
    DrawIconImageStretched(&box, t, 0, 0, 8, 8, other, 0, clWhite, clWhite, SharedScratchBitmap());
    EXPECT_EQ(ReadColor(t, 3, 3) & 0xFFFFFF, uint32_t(clBlue));
}

TEST(DrawingPatterns, PngImageIsUnpackedAndKeepsItsFlag)
{
    TIcon icon;
    TIconImage& image = Solid(icon, 16, 16, 32, clRed);
    // The image is packed from itself. Both flags are asserted first, because the checks after the
    // draw only mean something if the data really was PNG.
    image.PackPNG(image);
    ASSERT_TRUE(image.IsPNG());
    ASSERT_TRUE(image.Packed);
    Target t(16, 16);
    DrawIconImageOnColor(t, 0, 0, 16, 16, image, clWhite);
    // Drawing changes the image: its data is unpacked in place and is no longer PNG, while Packed
    // stays set. Code that draws a packed image must therefore not count on its data staying as it
    // was.
    EXPECT_FALSE(image.IsPNG());
    EXPECT_TRUE(image.Packed);
    EXPECT_EQ(image.GetBitsPerPixel(), 32);
    EXPECT_EQ(ReadColor(t, 8, 8) & 0xFFFFFF, uint32_t(clRed));
}

TEST(DrawingPatterns, MaskedBitmapAndPreviewPicture)
{
    TBitmap b(4, 4, pf24bit), m(4, 4, pf1bit);
    FillBitmap(b, clBlack);
    FillBitmap(m, clWhite);
    WriteColor(b, 1, 1, clRed);
    WriteColor(m, 1, 1, clBlack);
    WriteColor(b, 2, 2, clWhite); // inverting
    Target t(6, 6, 0x202020);
    // Drawn at (1, 1), so source (1, 1) lands on (2, 2) and the inverting (2, 2) on (3, 3), where
    // 0x202020 becomes 0xDFDFDF. Source (0, 0) is transparent and leaves the target at (1, 1)
    // alone.
    DrawMaskedBitmap(t, b, &m, 1, 1, clWhite);
    EXPECT_EQ(ReadColor(t, 2, 2) & 0xFFFFFF, uint32_t(clRed));
    EXPECT_EQ(ReadColor(t, 3, 3) & 0xFFFFFF, 0xDFDFDFu);
    EXPECT_EQ(ReadColor(t, 1, 1) & 0xFFFFFF, 0x202020u);
    // 32-bit: composited over the background colour.
    TBitmap a(2, 1, pf32bit);
    SetPixel32(a, 0, 0, 0x800000FFu); // half blue
    // The blend is with the white passed in, not with what the target holds: at alpha 128 red and
    // green keep 127 of 255, or 0x7F, and blue stays full. The second pixel was never set and
    // counts as transparent, so it comes out white.
    DrawMaskedBitmap(t, a, nullptr, 0, 0, clWhite);
    EXPECT_EQ(ReadColor(t, 0, 0) & 0xFFFFFF, 0xFF7F7Fu);
    EXPECT_EQ(ReadColor(t, 1, 0) & 0xFFFFFF, 0xFFFFFFu);
    // The preview picture: pattern from its corner, then the source.
    TBitmap picture(16, 16, pf24bit);
    // The source is drawn unscaled at the corner. (9, 0) lies outside its 4 x 4 pixels and shows
    // the grey cell that starts at column 8.
    DrawPictureOnPattern(&picture, b, &m, bgChess, clWhite, clGray);
    EXPECT_EQ(ReadColor(picture, 2, 2) & 0xFFFFFF, 0x000000u);     // white cell inverted
    EXPECT_EQ(ReadColor(picture, 1, 1) & 0xFFFFFF, uint32_t(clRed));
    EXPECT_EQ(ReadColor(picture, 9, 0) & 0xFFFFFF, uint32_t(clGray));
    DrawPictureOnPattern(nullptr, b, &m, bgChess, clWhite, clGray); // no control: nothing
}

TEST(DrawingPatterns, AlphaToMaskedBitmap)
{
    TBitmap src(2, 2, pf32bit);
    SetPixel32(src, 0, 0, 0xFFFF0000u);       // opaque red
    SetPixel32(src, 1, 0, 0x40FF0000u);                        // below the threshold
    SetPixel32(src, 0, 1, 0x00FFFFFFu);                        // inverting marker
    SetPixel32(src, 1, 1, 0x80000000u | 0x00FF00u);            // green, at 128
    TBitmap target(4, 4, pf24bit), mask;
    // The target's size decides the scale: 2 x 2 into 4 x 4 gives each source pixel a 2 x 2 block,
    // probed at its corner. With a threshold of 80, alpha 0x40 = 64 becomes transparent, black
    // under a white mask, and 128 becomes opaque. White with alpha 0 stays white under a white
    // mask, which inverts. mask starts out empty and is sized by the call.
    AlphaToMaskedBitmap(src, target, mask, 80);
    ASSERT_EQ(mask.Width(), 4);
    EXPECT_EQ(ReadColor(mask, 0, 0) & 0xFFFFFF, 0u);
    EXPECT_EQ(ReadColor(mask, 2, 0) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(ReadColor(mask, 0, 2) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(ReadColor(target, 0, 0) & 0xFFFFFF, uint32_t(clRed));
    EXPECT_EQ(ReadColor(target, 2, 0) & 0xFFFFFF, 0u);
    EXPECT_EQ(ReadColor(target, 0, 2) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(ReadColor(target, 3, 3) & 0xFFFFFF, uint32_t(clLime));
}

// ---- list rows ----

struct RowFixture {
    TBitmap bitmap{120, 40, pf24bit};
    RowFixture()
    {
        // Qt needs its application object before text can be drawn, so it is ensured before a test
        // uses the canvas.
        test::EnsureGuiApp();
        FillBitmap(bitmap, kSentinel);
    }
};

TEST(DrawingRows, ImageListRowShrinksTo36)
{
    FilterScope f(6);
    RowFixture row;
    // An opaque 256 x 256 image in a 40-pixel row with text left 60: room 54 x 36, so 36 x 36 at
    // x = 60 div 2 - 18, y = 20 - 18. Without a pattern and with colour 1 the window colour, the
    // thumbnail column keeps the list's brush around it.
    TIconProject opaque;
    Solid(opaque.Icon(), 256, 256, 32, clRed);
    TListRow plain{row.bitmap.Canvas(), clWindow, QStringLiteral("a=b")};
    DrawImageListItem(opaque, 0, plain, TRect{0, 0, 120, 40}, nullptr, 60, 14, clWindow, clSilver, bgSolid, true);
    // Copies the row's left 59 pixels only, so that the text from column 60 on can't widen the
    // rectangle. 12 + 36 = 48 and 2 + 36 = 38 give its far sides.
    Target thumb(59, 40);
    thumb.Canvas().Draw(0, 0, row.bitmap);
    // clWindow is a system colour, so it is resolved to a real one before pixels are compared with
    // it.
    EXPECT_EQ(Changed(thumb, ColorToRGB(clWindow) & 0xFFFFFF), (TRect{12, 2, 48, 38}));

    // A real picture over the chessboard, pinned.
    TIconProject project;
    FromPng(project.Icon(), QStringLiteral(GLINT_TEST_DATA "/icons256/adwaita-user-trash-256.png"));
    TListRow r{row.bitmap.Canvas(), clWindow, QString()};
    DrawImageListItem(project, 0, r, TRect{0, 0, 120, 40}, nullptr, 60, 14, clWhite, clSilver, bgChess, true);
    ExpectGolden(row.bitmap, "row-256");
}

TEST(DrawingRows, ImageListRowTexts)
{
    test::EnsureGuiApp();
    FilterScope f(6);
    TIconProject project;
    TIcon& icon = project.Icon();
    // The three images differ in depth, size and flags, so that each row has other text to show.
    FromPng(icon, QStringLiteral(GLINT_TEST_DATA "/icons/adwaita-folder-32.png")).SetIcns2xFlag(true);
    TIconImage& packed = FromPng(icon, QStringLiteral(GLINT_TEST_DATA "/icons256/adwaita-user-trash-256.png"));
    packed.Packed = true;
    TIconImage& small = Solid(icon, 16, 16, 8, clRed);
    small.Packed = true;
    TBitmap rows(160, 3 * 56, pf24bit);
    FillBitmap(rows, clWhite);
    for (int i = 0; i < 3; ++i) {
        TListRow r{rows.Canvas(), i == 1 ? TColor(0xD77800) : TColor(clWhite), QString(), i == 1};
        // The rows share one canvas, so the font colour is set on every pass; otherwise the white
        // of the selected row would carry over to the row after it.
        rows.Canvas().Font.Color = i == 1 ? clWhite : clBlack;
        DrawImageListItem(project, i, r, TRect{0, i * 56, 160, i * 56 + 56}, nullptr, 60, 14, clWhite, clSilver,
                          bgSolid, true);
    }
    rows.Canvas().Font.Color = clBlack;
    ExpectGolden(rows, "rows-texts");
}

TEST(DrawingRows, LayerRow)
{
    test::EnsureGuiApp();
    FilterScope f(6);
    TIcon icon;
    TIconImage& image = FromPng(icon, QStringLiteral(GLINT_TEST_DATA "/icons/adwaita-folder-32.png"));
    TIconLayersList layers;
    // Assign makes the image layer 0 and AddLayerFrom adds a second copy as layer 1, the two that
    // are named below.
    layers.Assign(image);
    layers.AddLayerFrom(image);
    layers.GetLayer(0)->Name = QStringLiteral("Background");
    layers.GetLayer(1)->Name = QStringLiteral("A hidden layer with a long name");
    layers.GetLayer(1)->Hidden = true;
    // Only the layer list is supplied; the row is drawn without an edited image or live bitmap.
    TLiveImage box{nullptr, nullptr, nullptr, &layers};
    TBitmap rows(160, 80, pf24bit);
    FillBitmap(rows, clWhite);
    for (int i = 0; i < 2; ++i) {
        TListRow r{rows.Canvas(), clWhite, QString()};
        DrawLayerListItem(i, r, TRect{0, i * 40, 160, i * 40 + 40}, box, 44, 14, 0xE0E0E0, clSilver,
                          i == 0 ? bgSolid : bgSmallChess, nullptr, 0, 1);
    }
    EXPECT_EQ(ReadColor(rows, 45, 40 + 20 + 2) & 0xFFFFFF, ColorToRGB(clBtnShadow) & 0xFFFFFF);
    ExpectGolden(rows, "layer-rows");
}

// ---- portfolio ----

TEST(DrawingPortfolio, ThreeImagesOf32Bits)
{
    // Each image takes its width plus a gap of 10, after a first gap of 10: 10 + 26 + 42 + 58 =
    // 136. The height is the tallest image plus 10 above and below, 48 + 20 = 68.
    TIcon icon;
    Solid(icon, 16, 16, 32, clRed);
    Solid(icon, 32, 32, 32, clLime);
    Solid(icon, 48, 48, 32, clBlue);
    Solid(icon, 32, 32, 8, clYellow);
    TBitmap t;
    DrawPortfolioImage(icon, t);
    ASSERT_EQ(t.Width(), 136);
    ASSERT_EQ(t.Height(), 68);
    EXPECT_EQ(t.PixelFormat(), pf32bit);
    // Bottoms 10 pixels above the bottom edge; x 10, 36, 78.
    EXPECT_EQ(GetPixel32(t, 10, 57), 0xFFFF0000u);
    EXPECT_EQ(GetPixel32(t, 10, 58), 0xFFFFFFFFu);
    EXPECT_EQ(GetPixel32(t, 10, 41), 0xFFFFFFFFu);
    EXPECT_EQ(GetPixel32(t, 36, 26), 0xFF00FF00u);
    EXPECT_EQ(GetPixel32(t, 35, 30), 0xFFFFFFFFu);
    EXPECT_EQ(GetPixel32(t, 78, 10), 0xFF0000FFu);
    EXPECT_EQ(GetPixel32(t, 125, 57), 0xFF0000FFu);
    // Searches the whole picture for yellow, the colour used only by the 8-bit image. ASSERT stops
    // at the first hit instead of reporting up to 9248 pixels.
    for (int y = 0; y < 68; ++y)
        for (int x = 0; x < 136; ++x)
            ASSERT_NE(GetPixel32(t, x, y), 0xFFFFFF00u) << "the 8-bit image is left out";
    ExpectGolden(t, "portfolio");
    // Without 32-bit images every image is taken, masked ones by their mask.
    TIcon low;
    Solid(low, 16, 16, 8, clYellow);
    Solid(low, 8, 8, 24, clRed);
    // The same bitmap is used again and has to take the new size. The 8-pixel image starts at x =
    // 10 + 16 + 10 = 36 and its lowest row is 36 - 10 - 1 = 25, the pixel probed below.
    DrawPortfolioImage(low, t);
    EXPECT_EQ(t.Width(), 10 + 26 + 18);
    EXPECT_EQ(t.Height(), 36);
    EXPECT_EQ(GetPixel32(t, 36, 25), 0xFFFF0000u);
}

} // namespace
} // namespace glint
