// The canvas's drawing colours and the small colour and geometry routines of the tools.
#include "canvas/model/pixelcanvas.h"
#include "support/CanvasEvents.h"

#include "graphics/bitmapops.h"
#include "iconformats/icon.h"
#include "iconformats/iconimage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace glint {
namespace {

// What a canvas tells of its colours, in order: 'A' or 'B' for a colour's change, 'r' for a repaint.
class ColorLog final : public TCanvasObserver {
public:
    // Registers with the canvas here and unregisters in the destructor, so the canvas must outlive
    // the log.
    explicit ColorLog(TPixelCanvas& box) : box_(box) { box.AddObserver(this); }
    ~ColorLog() { box_.RemoveObserver(this); }
    std::string Log;
    int Count(char event) const { return int(std::count(Log.begin(), Log.end(), event)); }

private:
    void CanvasColorChanged(bool a) override { Log += a ? 'A' : 'B'; }
    void CanvasRepaint() override { Log += 'r'; }
    TPixelCanvas& box_;
};

// A canvas bound to a 4 x 4 image of the given format.
struct BoundBox {
    // The order of these members matters: they are destroyed from last to first, so the two
    // observers go before the canvas they refer to, and the canvas goes before the icon that owns
    // its image.
    TIcon icon;
    TPixelCanvas box;
    test::CanvasEvents events{box};
    ColorLog colors{box};
    explicit BoundBox(TPixelFormat format)
    {
        TBitmap b(4, 4, format);
        TBitmap mask(4, 4, pf1bit);
        // A 32-bit image is added without a mask; the other formats get a 1-bit one.
        icon.Images().AddBitmap(b, format == pf32bit ? nullptr : &mask, 0);
        box.SetIconImage(icon.Images().Get(0));
        events.Repaints = 0; // counted from the binding on
        // With the log emptied after the binding, a test can compare it whole instead of looking
        // for its own part.
        colors.Log.clear();
    }
};

TEST(CanvasColors, SettersAdjustTheAlphaAndFireOnRealChanges)
{
    BoundBox b(pf32bit);
    TPixelCanvas& box = b.box;
    EXPECT_EQ(box.ColorA(), clBlack);
    EXPECT_EQ(box.AlphaA(), 255);
    EXPECT_EQ(box.ColorB(), ColorTransparent);
    EXPECT_EQ(box.AlphaB(), 0);

    // The alpha follows the colour only where it has to: transparent takes it from 255 to 0, an
    // ordinary colour brings 0 back to 255, but a chosen 128 survives the next colour. Each of
    // these four calls logs one 'A', even when colour and alpha change together.
    box.SetColorA(ColorTransparent);
    EXPECT_EQ(box.AlphaA(), 0);
    box.SetColorA(0x0000FF);
    EXPECT_EQ(box.AlphaA(), 255);
    box.SetAlphaA(128);
    box.SetColorA(0x00FF00);
    EXPECT_EQ(box.AlphaA(), 128);
    EXPECT_EQ(b.colors.Count('A'), 4);
    box.SetColorA(0x00FF00);
    box.SetAlphaA(128);
    EXPECT_EQ(b.colors.Count('A'), 4);
    box.SetColorA(clWindow); // a system colour is stored as its RGB value
    EXPECT_EQ(box.ColorA(), ColorToRGB(clWindow));
    EXPECT_EQ(b.events.Repaints, 0); // no frame, no repaint
    box.Selection().FrameActive = true;
    box.SetColorA(0x123456);
    EXPECT_EQ(b.events.Repaints, 1);
}

// Which colour each setter tells of, before the repaint a shown frame takes; a setter that
// changes nothing tells nothing.
TEST(CanvasColors, EachSetterTellsItsColourOnlyOnAChange)
{
    using Set = std::function<void(TPixelCanvas&)>;
    struct Case {
        const char* name;
        TPixelFormat format;
        Set set;
        // The whole expected log, so order and number count too: "Ar" fails on a missing repaint,
        // a second one, or a repaint that comes first.
        const char* log;
    };
    // The box starts with A black at 255 and B transparent at 0.
    const Case cases[] = {
        {"colour A", pf32bit, [](TPixelCanvas& b) { b.SetColorA(0x123456); }, "Ar"},
        {"same colour A", pf32bit, [](TPixelCanvas& b) { b.SetColorA(clBlack); }, ""},
        {"colour B", pf32bit, [](TPixelCanvas& b) { b.SetColorB(0x123456); }, "Br"},
        {"same colour B", pf32bit, [](TPixelCanvas& b) { b.SetColorB(ColorTransparent); }, ""},
        {"alpha A", pf32bit, [](TPixelCanvas& b) { b.SetAlphaA(7); }, "Ar"},
        {"same alpha A", pf32bit, [](TPixelCanvas& b) { b.SetAlphaA(255); }, ""},
        {"alpha B", pf32bit, [](TPixelCanvas& b) { b.SetAlphaB(9); }, "Br"},
        {"same alpha B", pf32bit, [](TPixelCanvas& b) { b.SetAlphaB(0); }, ""},
        {"ARGB A", pf32bit, [](TPixelCanvas& b) { b.SetColorAFromARGB(0x80000000, true); }, "Ar"},
        {"same ARGB A", pf32bit, [](TPixelCanvas& b) { b.SetColorAFromARGB(0xFF000000, true); }, ""},
        {"ARGB B", pf32bit, [](TPixelCanvas& b) { b.SetColorBFromARGB(0xFF123456, true); }, "Br"},
        {"same ARGB B, flat", pf24bit, [](TPixelCanvas& b) { b.SetColorBFromARGB(0x00123456, true); }, ""},
        {"B then A", pf24bit, [](TPixelCanvas& b) { b.SetColorB(clWhite); b.SetColorA(clWhite); }, "BrAr"},
    };
    for (const Case& c : cases) {
        // A fresh canvas for each case, since the "same" cases rely on the starting colours.
        BoundBox b(c.format);
        // Without a shown frame no 'r' would be logged.
        b.box.Selection().FrameActive = true;
        c.set(b.box);
        EXPECT_EQ(b.colors.Log, c.log) << c.name;
    }
}

TEST(CanvasColors, ARGBPathByDepth)
{
    struct Case {
        TPixelFormat format;
        uint32_t value;
        TColor color;
        uint8_t alpha; // the alpha before is 200
    };
    // Below 32 bits a zero top byte marks a special colour: white becomes inverted, 0x123456
    // becomes transparent, and the stored alpha stays 200. At 32 bits the top byte is the alpha
    // itself, so 0x80 gives 128 and a zero byte leaves the colour ordinary.
    const Case cases[] = {
        {pf4bit, 0x00FFFFFF, ColorInverted, 200},
        {pf4bit, 0x00123456, ColorTransparent, 200},
        {pf4bit, 0x05123456, 0x123456, 200},
        {pf32bit, 0x00FFFFFF, 0xFFFFFF, 0},
        {pf32bit, 0x80123456, 0x123456, 128},
    };
    for (const Case& c : cases) {
        BoundBox b(c.format);
        b.box.SetColorA(0x010101);
        // Set after the colour, because setting a colour may adjust the alpha.
        b.box.SetAlphaA(200);
        b.box.SetColorAFromARGB(c.value, true);
        EXPECT_EQ(b.box.ColorA(), c.color) << std::hex << c.value;
        EXPECT_EQ(b.box.AlphaA(), c.alpha) << std::hex << c.value;
    }
}

TEST(CanvasColors, APaletteDragRepaintsOnceAtTheEnd)
{
    BoundBox b(pf32bit);
    b.box.Selection().FrameActive = true;
    // With false the repaint is only noted in RepaintPending, so a run of changes costs one
    // repaint when it is flushed.
    b.box.SetColorAFromARGB(0xFF000001, false);
    b.box.SetColorAFromARGB(0xFF000002, false);
    EXPECT_EQ(b.events.Repaints, 0);
    EXPECT_TRUE(RepaintPending);
    b.box.FlushPendingRepaint();
    // The second flush finds nothing pending and must not repaint again.
    b.box.FlushPendingRepaint();
    EXPECT_EQ(b.events.Repaints, 1);
    EXPECT_FALSE(RepaintPending);
    b.box.SetColorAFromARGB(0xFF000003, true);
    EXPECT_EQ(b.events.Repaints, 2);
}

TEST(CanvasColors, EncodedFormsAndButtonOrder)
{
    BoundBox deep(pf32bit), flat(pf24bit);
    for (BoundBox* b : {&deep, &flat}) {
        b->box.SetColorA(0x123456);
        b->box.SetAlphaA(100);
        b->box.SetColorB(ColorInverted);
    }
    // 100 is 0x64. The 32-bit canvas puts the stored alpha in the top byte, while the 24-bit one
    // encodes an ordinary colour as opaque, 0xFF.
    EXPECT_EQ(deep.box.GetColorA32(), 0x64123456u);
    EXPECT_EQ(flat.box.GetColorA32(), 0xFF123456u);
    EXPECT_EQ(flat.box.GetColorB32(), 0u);
    // Both start with the opposite of the expected result, so the call has to write them.
    uint32_t pixel = 1;
    bool inverted = false;
    flat.box.GetColorBPixel(pixel, inverted);
    EXPECT_TRUE(inverted);
    EXPECT_EQ(pixel, 0u);

    const TButtonColors32 left = flat.box.ButtonColors32(ssLeft);
    EXPECT_EQ(left.Paint, 0x123456u);
    EXPECT_EQ(left.Paint32, 0x64123456u); // the stored alpha whatever the depth
    EXPECT_EQ(left.Other, ColorInverted);
    EXPECT_EQ(left.Other32, 0u);
    // The right button swaps the roles: B paints, and A with its alpha of 100 is the other colour.
    // The added Shift flag makes no difference.
    const TButtonAlphas right = flat.box.ButtonColorsAlpha(ssRight | ssShift);
    EXPECT_EQ(right.Paint, ColorInverted);
    EXPECT_EQ(right.OtherAlpha, 100);
}

TEST(CanvasRoutines, SplitColours)
{
    TColor colour = 1, mask = 1;
    SplitSpecialColor(ColorInverted, colour, mask);
    EXPECT_EQ(colour, 0xFFFFFFu);
    EXPECT_EQ(mask, 0xFFFFFFu);
    const TSplitColor t = SplitSpecialColorAlpha(ColorTransparent, 0);
    EXPECT_EQ(t.Mask, 0xFFFFFFu);
    EXPECT_EQ(t.Pixel, 0u);
    EXPECT_EQ(SplitSpecialColorAlpha(ColorInverted, 0).Pixel, 0xFFFFFFFFu);
    // An ordinary colour at alpha 0 is masked out like the transparent one.
    const TSplitColor c = SplitSpecialColorAlpha(0x123456, 0);
    EXPECT_EQ(c.Mask, 0xFFFFFFu);
    // Pixel holds red and blue the other way round from TColor: 0x123456 becomes 0x563412, with
    // alpha 9 on top.
    EXPECT_EQ(SplitSpecialColorAlpha(0x123456, 9).Pixel, 0x09563412u);

    TSplitColor a, b;
    // With true, the transparent end borrows the other end's colour at alpha 0, so a blend between
    // them changes only the alpha. With false it stays 0.
    SplitColorPair(ColorTransparent, 0, 0x123456, 200, true, a, b);
    EXPECT_EQ(a.Color, 0x123456u);
    EXPECT_EQ(a.Mask, 0u);
    EXPECT_EQ(a.Pixel, 0x00563412u);
    SplitColorPair(ColorTransparent, 0, 0x123456, 200, false, a, b);
    EXPECT_EQ(a.Pixel, 0u);
    SplitColorPair(ColorInverted, 0, ColorTransparent, 0, true, a, b);
    EXPECT_EQ(b.Mask, 0xFFFFFFu); // two special ends: nothing to fade
}

TEST(CanvasRoutines, MixColorTruncatesEachTerm)
{
    struct Case {
        TColor code, base;
        // The weight of code against base, out of 255, applied to each channel.
        int c;
        TColor result;
    };
    // The special codes take no account of the weight: transparent returns the base, and inverted
    // returns its complement, 0xFFFFFF - 0x123456 = 0xEDCBA9.
    const Case cases[] = {
        {ColorTransparent, 0x123456, 99, 0x123456},
        {ColorInverted, 0x123456, 99, 0xEDCBA9},
        // 0 + 128 * 255 / 255 - 0 = 128; 200 + 128 * 1 / 255 - 128 * 200 / 255 = 200 + 0 - 100 = 100
        {0x0001FF, 0x00C800, 128, 0x006480},
        // each division truncates by itself: 2 + 128 - 1 = 129, where 2 + 128 * 253 / 255 gives 128
        {0x0000FF, 0x000002, 128, 0x000081},
        {0xABCDEF, 0x000000, 255, 0xABCDEF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MixColor(c.code, c.base, c.c), c.result) << std::hex << c.code << " " << c.base;
}

TEST(CanvasRoutines, PixelPatterns)
{
    struct Case {
        int pattern, x, y, dx, dy, phase;
        bool allowed;
    };
    // Patterns 2 and 3 go by whether x + y is odd: at (1, 0) 2 draws and 3 does not, at (1, 1) it
    // is the reverse, and phase 1 flips 3. The last row has x = -1, where % 2 gives -1 in C++, so
    // a test for a remainder of 1 would miss it.
    const Case cases[] = {
        {0, 1, 0, 1, 0, 0, true},  {2, 1, 1, 0, 0, 0, false}, {2, 1, 0, 0, 0, 0, true},
        {3, 1, 0, 0, 0, 0, false}, {3, 1, 1, 0, 0, 0, true},  {3, 1, 1, 0, 0, 1, false},
        {1, 0, 0, 1, 0, 0, false}, {1, 5, 0, 1, 1, 0, true},  {4, 0, 0, 0, 1, 0, false},
        {4, 0, 0, 1, 2, 0, true},  {5, 0, 0, 1, 0, 0, false}, {5, 0, 0, -2, 1, 0, true},
        {3, -1, 0, 0, 0, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PixelPatternAllows(c.pattern, c.x, c.y, c.dx, c.dy, c.phase), c.allowed)
            << c.pattern << " " << c.x << "," << c.y << " d " << c.dx << "," << c.dy << " phase " << c.phase;
}

TEST(CanvasRoutines, SquareRectAndPointsBounds)
{
    struct Case {
        TRect in, out;
    };
    // Left and Top stay fixed and the shorter side grows to the longer one in its own direction:
    // {5, 5, -5, 7} is 10 wide leftwards and 2 high downwards, so Bottom becomes 5 + 10 = 15.
    const Case cases[] = {
        {{0, 0, 10, 4}, {0, 0, 10, 10}},     {{0, 0, 3, -8}, {0, 0, 8, -8}},
        {{5, 5, -5, 7}, {5, 5, -5, 15}},     {{5, 5, 7, -5}, {5, 5, 15, -5}},
        {{2, 2, 2, 2}, {2, 2, 2, 2}},
    };
    for (const Case& c : cases) {
        const TRect r = SquareRect(c.in);
        EXPECT_EQ(r, c.out) << c.in.Left << "," << c.in.Top << "," << c.in.Right << "," << c.in.Bottom;
    }
    TListPoint points;
    EXPECT_EQ(PointsBounds(points), (TRect{0, 0, 0, 0}));
    points.AddXY(3, 9);
    points.AddXY(-2, 4);
    points.AddXY(5, 6);
    // Right and Bottom are the largest coordinates themselves, not one past them.
    EXPECT_EQ(PointsBounds(points), (TRect{-2, 4, 5, 9}));
}

TEST(CanvasRoutines, MaskedColorAt)
{
    TBitmap image(3, 1, pf24bit), mask(3, 1, pf1bit);
    // Fixes which colours the two mask indices mean, so that the white fill below sets the masked
    // pixels.
    mask.SetPaletteColors(std::vector<TColor>{clBlack, clWhite});
    FillBitmap(image, clWhite);
    FillBitmapRect(image, 0x123456, TRect{0, 0, 1, 1});
    FillBitmapRect(mask, clWhite, TRect{1, 0, 3, 1});
    // The three pixels are now 0x123456 unmasked, white masked and black masked, which read as the
    // colour itself, inverted and transparent.
    FillBitmapRect(image, clBlack, TRect{2, 0, 3, 1});
    EXPECT_EQ(MaskedColorAt(image, mask, 0, 0), 0x123456u);
    EXPECT_EQ(MaskedColorAt(image, mask, 1, 0), ColorInverted);
    EXPECT_EQ(MaskedColorAt(image, mask, 2, 0), ColorTransparent);
    // One past the right edge and, next, one above the top: both give ColorNone instead of reading
    // a pixel.
    EXPECT_EQ(MaskedColorAt(image, mask, 3, 0), ColorNone);
    EXPECT_EQ(MaskedColorAt(image, mask, 0, -1), ColorNone);
}

} // namespace
} // namespace glint
