// The icon adjusting engine: placing and scaling a picture into the icon sizes, transparency
// from colours and corners, the large-source reduction, and an ICO written from the result.
#include "dialogs/model/iconadjusting_engine.h"

#include "graphics/bitmapops.h"
#include "iconformats/icon.h"
#include "platform/colormatch.h"
#include "platform/bitmap.h"
#include "support/Oracle.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace glint {
namespace {

constexpr uint32_t Red = 0xFFFF0000;   // B, G, R, A read as a number: A R G B
constexpr uint32_t Blue = 0xFF0000FF;

std::unique_ptr<TBitmap> Solid32(int w, int h, uint32_t pixel)
{
    // The bitmap starts empty; SetupBitmap32Filled gives it size, depth and contents in one go, so
    // no pixel is left unset.
    auto b = std::make_unique<TBitmap>();
    SetupBitmap32Filled(*b, w, h, pixel);
    return b;
}

// The 32-bit pixels of the icon's image of that size.
std::unique_ptr<TBitmap> Pixels(const TIcon& icon, int w, int h, int depth = 32)
{
    // A missing image fails the expectation without ending the test, and the caller then gets a
    // bitmap that was never rendered into. That is why the size and depth are written into the
    // message.
    const TIconImage* image = icon.FindExactImage(w, h, depth);
    EXPECT_TRUE(image) << w << "x" << h << "x" << depth;
    auto b = std::make_unique<TBitmap>();
    if (image)
        image->Render(nullptr, b.get(), ColorNone, nullptr);
    return b;
}

// Fetches only the mask, through the last argument of Render. In the result white marks the
// transparent places and black the picture, as the tests below read it. Unlike Pixels it reports
// nothing when the image is absent; the caller just gets the bitmap unrendered.
std::unique_ptr<TBitmap> Mask(const TIcon& icon, int w, int h, int depth)
{
    auto b = std::make_unique<TBitmap>();
    if (const TIconImage* image = icon.FindExactImage(w, h, depth))
        image->Render(nullptr, nullptr, ColorNone, b.get());
    return b;
}

// The one size list goes in as both widths and heights, so every target is square. The source is
// not const because the conversion may replace its contents with a reduced picture; a test that
// needs the old pixels has to clone them before the call.
void Make(TBitmap& source, TIcon& icon, std::vector<int> sizes, bool zoom, bool shrink, int mode = 0,
          TColor color = clNone, std::vector<int> depths = {32})
{
    ConvertBitmapToIcon(source, nullptr, icon, zoom, shrink, true, 5, mode, color, sizes, sizes, depths);
}

TEST(IconAdjustEngine, Placement)
{
    struct Case {
        const char* name;
        int w, h, tw, th;
        bool zoom, shrink;
        bool scale;
        // Compared only when scale is false, so the rows that scale leave both empty. Corners are
        // left, top, right, bottom. A 20 pixel side in 32 starts at 16 - 10 = 6 and ends at 26.
        // With odd sides each half is rounded down before subtracting: 5 in 16 starts at 8 - 2 = 6
        // and 7 in 16 at 8 - 3 = 5, where halving the difference would give 5 and 4.
        TRect source, target;
    } cases[] = {
        {"shrink: source as wide as the target", 48, 10, 48, 48, false, true, true, {}, {}},
        {"shrink: higher only", 10, 60, 48, 48, false, true, true, {}, {}},
        {"small source centred", 20, 20, 32, 32, false, true, false, {0, 0, 20, 20}, {6, 6, 26, 26}},
        {"odd sides centred by halves", 5, 7, 16, 16, false, false, false, {0, 0, 5, 7}, {6, 5, 11, 12}},
        {"zoom scales a fitting source", 20, 20, 32, 32, true, false, true, {}, {}},
        {"zoom does not touch a larger one", 100, 20, 48, 48, true, false, false, {0, 0, 48, 20}, {0, 0, 48, 20}},
        {"both larger: cut at the top-left", 100, 60, 48, 48, false, false, false, {0, 0, 48, 48}, {0, 0, 48, 48}},
    };
    for (const Case& c : cases) {
        const TPlacement p = CalcPlacement(c.w, c.h, c.tw, c.th, c.zoom, c.shrink);
        EXPECT_EQ(p.Scale, c.scale) << c.name;
        if (!c.scale) {
            EXPECT_EQ(p.SourceRect, c.source) << c.name;
            EXPECT_EQ(p.TargetRect, c.target) << c.name;
        }
    }
}

TEST(IconAdjustEngine, SameSizeUnchangedAndShrunk)
{
    auto source = Solid32(48, 48, Red);
    // A half transparent diagonal on opaque red: blending, or a lost alpha channel, in the
    // same-size path would show up in the comparison below.
    for (int i = 0; i < 48; ++i)
        SetPixel32(*source, i, i, 0x80123456);
    // Kept aside because Make may alter its source; comparing with the source afterwards could
    // hide a change made to both.
    auto original = CloneBitmap(*source);
    TIcon icon;
    Make(*source, icon, {48, 16}, false, true);
    ASSERT_EQ(icon.Images().Count(), 2);
    auto same = Pixels(icon, 48, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
            ASSERT_EQ(GetPixel32(*same, x, y), GetPixel32(*original, x, y)) << x << "," << y;
    // Sorted largest first.
    EXPECT_EQ(icon.Images()[0]->GetWidth(), 48);
    // Going from 48 to 16 makes one pixel out of 3 x 3. The corner at 0, 15 stands for columns 0
    // to 2 and rows 45 to 47, well away from the diagonal, so it must stay pure red.
    auto small = Pixels(icon, 16, 16);
    EXPECT_EQ(small->Width(), 16);
    EXPECT_EQ(GetPixel32(*small, 0, 15), Red);
}

TEST(IconAdjustEngine, SmallSourceCentredOrZoomed)
{
    auto source = Solid32(20, 20, Red);
    TIcon icon;
    Make(*source, icon, {32}, false, true);
    // The margin is (32 - 20) / 2 = 6, so the picture covers 6 to 25 on both axes. The checks sit
    // on its first and last pixels and on the neighbours just outside, which catches a shift by
    // one.
    auto placed = Pixels(icon, 32, 32);
    EXPECT_EQ(GetPixel32(*placed, 6, 6), Red);
    EXPECT_EQ(GetPixel32(*placed, 25, 25), Red);
    EXPECT_EQ(GetPixel32(*placed, 5, 6) >> 24, 0u);
    EXPECT_EQ(GetPixel32(*placed, 26, 25) >> 24, 0u);
    auto mask = Mask(icon, 32, 32, 32);
    EXPECT_EQ(ReadColor(*mask, 0, 0), clWhite);
    EXPECT_EQ(ReadColor(*mask, 10, 10), clBlack);

    // A fresh source, so that nothing the first conversion did to its picture can affect the
    // zoomed one. With zoom on, the red has to reach both far corners of the 32 x 32 image.
    auto again = Solid32(20, 20, Red);
    Make(*again, icon, {32}, true, true);
    auto zoomed = Pixels(icon, 32, 32);
    EXPECT_EQ(GetPixel32(*zoomed, 0, 0), Red);
    EXPECT_EQ(GetPixel32(*zoomed, 31, 31), Red);
}

TEST(IconAdjustEngine, WideSourceCutToLeftColumnsAtTheTop)
{
    TBitmap source(100, 20, pf24bit);
    // Each colour tells its own place: red is twice the column (at most 198) and green ten times
    // the row (at most 190), so neither overflows its byte. A picture that was scaled, centred or
    // cut elsewhere would give other colours.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 100; ++x)
            WriteColor(source, x, y, TColor(x * 2 | (y * 10) << 8));
    TIcon icon;
    Make(source, icon, {48}, false, false, 0, clNone, {24});
    auto placed = Pixels(icon, 48, 48, 24);
    ASSERT_EQ(placed->Width(), 48);
    for (int x : {0, 20, 47})
        for (int y : {0, 19})
            EXPECT_EQ(ReadColor(*placed, x, y), TColor(x * 2 | (y * 10) << 8)) << x << "," << y;
    // The picture fills rows 0 to 19 and is not centred vertically, so the mask turns from black
    // to white exactly at row 20.
    auto mask = Mask(icon, 48, 48, 24);
    EXPECT_EQ(ReadColor(*mask, 47, 19), clBlack);
    EXPECT_EQ(ReadColor(*mask, 0, 20), clWhite);
    EXPECT_EQ(ReadColor(*mask, 47, 47), clWhite);
}

TEST(IconAdjustEngine, LargeSourceReducedOnlyWhenEverySizeDivides512)
{
    struct Case {
        std::vector<int> sizes;
        int width, height;
    } cases[] = {
        {{16, 32, 256}, 512, 256},
        {{16, 48}, 2000, 1000},
        {{256}, 2000, 1000},  // one size: nothing to share
    };
    for (const Case& c : cases) {
        auto source = Solid32(2000, 1000, Blue);
        TIcon icon;
        Make(*source, icon, c.sizes, false, true);
        // The reduction works on the caller's bitmap, so its new size can be read from the source.
        // 16, 32 and 256 all divide 512, and 2000 x 1000 becomes 512 x 256; 48 does not divide it,
        // so that source keeps its size.
        EXPECT_EQ(source->Width(), c.width) << c.sizes.size();
        EXPECT_EQ(source->Height(), c.height) << c.sizes.size();
        EXPECT_EQ(icon.Images().Count(), int(c.sizes.size()));
        // The single-size case has no 16 x 16 image to look at.
        if (c.sizes.front() != 16)
            continue;
        // Proportions kept: a 2:1 picture fills the middle half of each square.
        auto top = Pixels(icon, 16, 16);
        // In 16 x 16 the picture is 16 x 8 and takes rows 4 to 11: row 0 is in the clear band
        // above, row 8 inside.
        EXPECT_EQ(GetPixel32(*top, 8, 0) >> 24, 0u);
        EXPECT_EQ(GetPixel32(*top, 8, 8), Blue);
    }
}

TEST(IconAdjustEngine, TransparencyFromCorners)
{
    // 32-bit: a transparent bottom-left corner gives no colour, so white stays.
    auto picture = Solid32(16, 16, 0xFFFFFFFF);
    SetPixel32(*picture, 0, 15, 0);
    // One icon serves all the conversions here. The checks rely on each call replacing the earlier
    // 16 x 16 image, since the first leaves opaque white where the second expects transparency.
    TIcon icon;
    Make(*picture, icon, {16}, false, true, trBottomLeft);
    EXPECT_EQ(GetPixel32(*Pixels(icon, 16, 16), 5, 5), 0xFFFFFFFFu);

    // 24-bit: every pixel of the bottom-left colour becomes transparent.
    TBitmap flat(16, 16, pf24bit);
    FillBitmap(flat, clWhite);
    // The one pixel of another colour must stay opaque, which shows that only the matching colour
    // is cleared.
    WriteColor(flat, 3, 3, clRed);
    Make(flat, icon, {16}, false, true, trBottomLeft);
    auto image = Pixels(icon, 16, 16);
    EXPECT_EQ(GetPixel32(*image, 8, 8) >> 24, 0u);
    EXPECT_EQ(GetPixel32(*image, 3, 3), Red);

    // The top-right corner and a caller's colour do the same for their colours.
    TBitmap corner(16, 16, pf24bit);
    FillBitmap(corner, clBlue);
    // The corner is lime and so is 2, 2, far from it, while the bottom-left is blue. Clearing 2, 2
    // but keeping 0, 15 proves that the mode read the right corner.
    WriteColor(corner, 15, 0, clLime);
    WriteColor(corner, 2, 2, clLime);
    Make(corner, icon, {16}, false, true, trTopRight);
    EXPECT_EQ(GetPixel32(*Pixels(icon, 16, 16), 2, 2) >> 24, 0u);
    EXPECT_EQ(GetPixel32(*Pixels(icon, 16, 16), 0, 15) >> 24, 255u);
    TBitmap chosen(16, 16, pf24bit);
    FillBitmap(chosen, clBlue);
    Make(chosen, icon, {16}, false, true, trColor, clBlue);
    EXPECT_EQ(GetPixel32(*Pixels(icon, 16, 16), 0, 0) >> 24, 0u);
}

TEST(IconAdjustEngine, ZeroAlphaSourceIsOpaque)
{
    // Red with alpha 0 in every pixel. Such a picture counts as having no alpha at all, and both
    // the same-size and the scaled image must come out with alpha 255.
    auto source = Solid32(32, 32, 0x00FF0000);
    TIcon icon;
    Make(*source, icon, {32, 16}, false, true);
    EXPECT_EQ(GetPixel32(*Pixels(icon, 32, 32), 0, 0), Red);
    EXPECT_EQ(GetPixel32(*Pixels(icon, 16, 16), 15, 15), Red);
}

TEST(IconAdjustEngine, HeldTargetsSkippedAndSidesCut)
{
    auto source = Solid32(600, 600, Blue);
    TIcon icon;
    // 0 means the source's side, cut to 512; asked twice, made once.
    ConvertBitmapToIcon(*source, nullptr, icon, false, true, true, 1, 0, clNone, {0, 512}, {0, 512}, {32});
    ASSERT_EQ(icon.Images().Count(), 1);
    EXPECT_EQ(icon.Images()[0]->GetWidth(), 512);
}

TEST(IconAdjustEngine, MakeIconFromBitmapSavedAsIco)
{
    TBitmap source(300, 200, pf24bit);
    FillBitmap(source, clRed);
    TIcon icon;
    // One flag for each of 16, 24, 32, 48, 128 and 256, in that order; 128 is the one left out.
    const bool sizes[6] = {true, true, true, true, false, true};
    MakeIconFromBitmap(source, icon, false, true, true, 5, 0, clNone, sizes);
    QTemporaryDir dir;
    const QString path = dir.filePath("made.ico");
    icon.SaveToFile(path);
    QByteArray out;
    // The listing comes from icotool, a separate program, so the written file is judged by a
    // reader other than the project's own.
    ASSERT_TRUE(test::RunOracle("icotool", {"-l", path}, "icoutils", &out));
    const QString listing = QString::fromLatin1(out);
    for (int s : {16, 24, 32, 48, 256})
        EXPECT_TRUE(listing.contains(QStringLiteral("--width=%1 --height=%1 --bit-depth=32").arg(s))) << s << "\n"
                                                                                                   << listing.toStdString();
    EXPECT_FALSE(listing.contains("--width=128"));
    // One entry is listed per image, so a count of five rules out extra sizes or depths that the
    // loop would not notice.
    EXPECT_EQ(listing.count("--icon"), 5);
}

} // namespace
} // namespace glint
