// The canvas view's geometry: automatic zoom and centring, the zoom that keeps the centre pixel,
// client <-> image coordinates, the pixel grid's threshold, the status texts and PixelAt.
#include "view_support.h"
#include "canvas/model/canvastools.h"
#include "support/CanvasEvents.h"
#include "support/CaseName.h"

#include "graphics/bitmapops.h"
#include "iconformats/iconproject.h"
#include "platform/colormatch.h"

#include <gtest/gtest.h>

#include <functional>

namespace glint {
namespace {

using test::BoundCanvas;

// An icon of one w x h 32-bit image filled with a colour.
struct PlainImage {
    TIcon icon;
    TPixelCanvas box;
    PlainImage(int w, int h, uint32_t fill = 0xFF336699u)
    {
        TBitmap b;
        SetupBitmap32Filled(b, w, h, fill);
        icon.Images().AddBitmap(b, nullptr, 0);
        box.SetIconImage(icon.Images().Get(0));
    }
};

TEST(CanvasLayout, AutomaticZoomFitsAndCentres)
{
    PlainImage p(16, 16);
    test::CanvasEvents events(p.box);
    const int& changes = events.Scales;
    p.box.Viewport().Resize(400, 300);
    EXPECT_EQ(p.box.Viewport().Scale, 18); // min(396 div 16, 296 div 16)
    EXPECT_EQ(changes, 1);
    // Centred: the image's middle lies at the client's middle.
    EXPECT_EQ(p.box.Viewport().ImageToClient(0, 0), (TPoint{56, 6}));
    EXPECT_EQ(p.box.Viewport().ImageToClient(8, 8), (TPoint{200, 150}));
    EXPECT_EQ(p.box.Viewport().RangeX, 16 * 18 + 5);

    // Turning automatic zoom off and zooming keeps the scale the user chose.
    p.box.Viewport().SetScale(3);
    EXPECT_FALSE(p.box.Viewport().AutoScale());
    p.box.Viewport().Resize(800, 600);
    EXPECT_EQ(p.box.Viewport().Scale, 3);
    p.box.Viewport().SetAutoScale(true);
    EXPECT_EQ(p.box.Viewport().Scale, 37); // min(796 div 16, 596 div 16)
}

TEST(CanvasLayout, ALargeImageStartsAfterTheMargin)
{
    PlainImage p(64, 64);
    p.box.Viewport().Resize(100, 80);
    p.box.Viewport().SetScale(4);
    EXPECT_EQ(p.box.Viewport().RangeX, 64 * 4 + 2 * TCanvasViewport::Margin + 1);
    EXPECT_EQ(p.box.Viewport().ImageToClient(0, 0), (TPoint{2, 2}));
    p.box.Viewport().Scrolled(30, 7);
    EXPECT_EQ(p.box.Viewport().ImageToClient(0, 0), (TPoint{-28, -5}));
    // Scroll positions stay within the range.
    p.box.Viewport().SetScale(1);
    EXPECT_EQ(p.box.Viewport().ScrollX, 0);
    EXPECT_EQ(p.box.Viewport().ScrollY, 0);
}

// ZoomIn keeps the pixel under the client's centre only along a side whose zoomed length passes
// 1.3 times the client's; along the other side the scroll position stays.
TEST(CanvasLayout, ZoomInKeepsTheCentrePixelOnlyPastOnePointThreeTimesTheWidth)
{
    struct Case {
        int from;
        bool keepX, keepY;
    };
    // 64 x 64 in 400 x 300: 1.3 x 400 = 520, 1.3 x 300 = 390.
    for (const Case c : {Case{7, false, true}, Case{8, true, true}, Case{5, false, false}}) {
        PlainImage p(64, 64);
        p.box.Viewport().Resize(400, 300);
        p.box.Viewport().SetScale(c.from);
        p.box.Viewport().Scrolled(std::min(20, p.box.Viewport().RangeX - 400 > 0 ? p.box.Viewport().RangeX - 400 : 0),
                       std::min(37, std::max(0, p.box.Viewport().RangeY - 300)));
        const int scrollX = p.box.Viewport().ScrollX, scrollY = p.box.Viewport().ScrollY;
        const TPoint centre = p.box.Viewport().ClientToImage(200, 150);
        p.box.Viewport().ZoomIn();
        ASSERT_EQ(p.box.Viewport().Scale, c.from + 1);
        const TPoint after = p.box.Viewport().ClientToImage(200, 150);
        SCOPED_TRACE(c.from);
        if (c.keepX)
            EXPECT_EQ(after.X, centre.X);
        else
            EXPECT_EQ(p.box.Viewport().ScrollX, std::min(scrollX, std::max(0, p.box.Viewport().RangeX - 400)));
        if (c.keepY)
            EXPECT_EQ(after.Y, centre.Y);
        else
            EXPECT_EQ(p.box.Viewport().ScrollY, std::min(scrollY, std::max(0, p.box.Viewport().RangeY - 300)));
    }
}

// After every step the image lies where a layout made now would place it, whether the step kept
// the image's size, changed it, or came after the zoom and the client changed.
TEST(CanvasLayout, AStepLeavesTheImageWhereALayoutPlacesIt)
{
    PlainImage p(16, 16);
    p.box.Viewport().Resize(400, 300);
    const auto sized = [&p](int w, int h) {
        p.box.Road().Edit(QStringLiteral("size"), [&] {
            p.box.CurrentImage()->SetSize(w, h);
            p.box.Mask()->SetSize(w, h);
        });
    };
    struct Case {
        const char* name;
        std::function<void()> before;
        std::function<void()> step;
    };
    const Case cases[] = {
        {"a dot", [] {}, [&p] { p.box.Road().Edit(QStringLiteral("dot"), [&] { SetPixel32(*p.box.CurrentImage(), 3, 4, 0xFF0000FFu); }); }},
        {"wider", [] {}, [&] { sized(40, 16); }},
        {"same size after a zoom", [&p] { p.box.Viewport().SetScale(5); }, [&] { sized(40, 16); }},
        {"same size after a resize", [&p] { p.box.Viewport().Resize(150, 90); }, [&] { sized(40, 16); }},
        {"taller", [] {}, [&] { sized(40, 50); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        c.step();
        const TPoint placed = p.box.Viewport().ImageToClient(0, 0);
        p.box.Viewport().UpdateLayout(nullptr, false);
        EXPECT_EQ(placed, p.box.Viewport().ImageToClient(0, 0));
    }
}

TEST(CanvasCoordinates, PointsLeftOfAndAboveTheImageGiveNegativePixels)
{
    PlainImage p(16, 16);
    p.box.Viewport().Resize(100, 100);
    p.box.Viewport().SetScale(4); // image at 18..82
    ASSERT_EQ(p.box.Viewport().ImageToClient(0, 0), (TPoint{18, 18}));
    struct Case {
        int client, pixel;
    };
    for (const Case c : {Case{18, 0}, Case{21, 0}, Case{22, 1}, Case{17, -1}, Case{14, -1}, Case{13, -2},
                         Case{0, -5}, Case{82, 16}}) {
        EXPECT_EQ(p.box.Viewport().ClientToImage(c.client, 50).X, c.pixel) << c.client;
        EXPECT_EQ(p.box.Viewport().ClientToImage(50, c.client).Y, c.pixel) << c.client;
    }
    EXPECT_EQ(p.box.Viewport().ClientToImageRect(TRect{13, 14, 22, 26}), (TRect{-2, -1, 1, 2}));

    // At actual size every client pixel is an image pixel, counted from the image's placed and
    // scrolled corner.
    PlainImage wide(300, 20);
    wide.box.Viewport().Resize(100, 100);
    wide.box.Viewport().SetScale(1);
    wide.box.Viewport().Scrolled(10, 0);
    const TPoint corner = wide.box.Viewport().ImageToClient(0, 0);
    ASSERT_EQ(corner.X, TCanvasViewport::Margin - 10);
    for (const int d : {-3, -1, 0, 1, 57}) {
        EXPECT_EQ(wide.box.Viewport().ClientToImage(corner.X + d, corner.Y + d), (TPoint{d, d})) << d;
        EXPECT_EQ(wide.box.Viewport().ImageToClient(d, d), (TPoint{corner.X + d, corner.Y + d})) << d;
    }
}

TEST(CanvasGrid, ThePixelGridShowsFromZoomFourWithPatternsAndThreeWithout)
{
    PlainImage p(8, 8);
    TBitmap v, h;
    MakeDotPattern(v, 1, 10, 0x808080, 0xC0C0C0);
    MakeDotPattern(h, 10, 1, 0x808080, 0xC0C0C0);
    struct Case {
        int scale;
        bool patterns, grid, visible;
    };
    for (const Case c : {Case{3, false, true, true}, Case{2, false, true, false}, Case{3, true, true, false},
                         Case{4, true, true, true}, Case{4, false, false, false}}) {
        p.box.Viewport().GridPatternV = c.patterns ? &v : nullptr;
        p.box.Viewport().GridPatternH = c.patterns ? &h : nullptr;
        p.box.Viewport().SetShowGrid(c.grid);
        p.box.Viewport().SetScale(c.scale);
        EXPECT_EQ(p.box.Viewport().PixelGridVisible(), c.visible) << c.scale << c.patterns;
    }
    // The patterns grow to the zoomed sides (plus the pixel odd lines start into them).
    p.box.Viewport().GridPatternV = &v;
    p.box.Viewport().GridPatternH = &h;
    p.box.Viewport().SetScale(9);
    EXPECT_GE(v.Height(), 8 * 9 + 1);
    EXPECT_GE(h.Width(), 8 * 9 + 1);
}

TEST(CanvasStatus, PositionAndSizeTexts)
{
    PlainImage p(16, 16);
    TCanvasTools tools(p.box);
    TCanvasMouse& mouse = tools.Mouse;
    EXPECT_EQ(tools.GetPositionText(), QStringLiteral(" "));
    EXPECT_EQ(tools.GetSizeText(), QStringLiteral(" "));
    mouse.CurrentPixel = {3, 9};
    EXPECT_EQ(tools.GetPositionText(), QStringLiteral("3,9"));
    mouse.CurrentPixel = {3, 16}; // below the image
    EXPECT_EQ(tools.GetPositionText(), QStringLiteral(" "));
    p.box.Selection().FrameVisible = true;
    p.box.Selection().DestRect = {2, 3, 7, 5};
    EXPECT_EQ(tools.GetSizeText(), QStringLiteral("5x2"));
    mouse.ButtonHeld = true; // a rubber band in mode 0 shows where the selection starts
    EXPECT_EQ(tools.GetPositionText(), QStringLiteral("2,3"));
    p.box.Selection().DestRect = {2, 3, 2, 5};
    EXPECT_EQ(tools.GetSizeText(), QStringLiteral(" "));
    // A shape being dragged: the press pixel, and the anti-aliased ellipse's extent on 32 bits.
    p.box.SetMode(tmEllipse);
    EXPECT_FALSE(mouse.ButtonHeld) << "a change of mode drops the press";
    mouse.ButtonHeld = true;
    mouse.DownPixel = {1, 2};
    mouse.CurrentPixel = {4, 0};
    EXPECT_EQ(tools.GetPositionText(), QStringLiteral("1,2"));
    EXPECT_EQ(tools.GetSizeText(), QStringLiteral("4x3"));
    p.box.SetMode(tmRectangle);
    mouse.ButtonHeld = true;
    p.box.Selection().SourceRect = {1, 2, 5, 8};
    EXPECT_EQ(tools.GetSizeText(), QStringLiteral("4x6"));
}

// Column 16 of the view fixtures is transparent, 17 inverted; below 32 bits, that is.
struct PixelCase {
    const char* file;
    bool masked;
};

class CanvasPixelAt : public testing::TestWithParam<PixelCase> {};

TEST_P(CanvasPixelAt, ReadsTheImageUnderAClientPoint)
{
    BoundCanvas b(QString::fromLatin1(GetParam().file));
    TPixelCanvas& box = b.box;
    box.Viewport().Resize(200, 200);
    box.Viewport().SetScale(5);
    const auto at = [&](int x, int y) {
        const TPoint c = box.Viewport().ImageToClient(x, y);
        return TPoint{c.X + 2, c.Y + 4};
    };
    uint32_t pixel = 1;
    bool inverted = true;
    const TPoint outside = box.Viewport().ImageToClient(-1, 0);
    EXPECT_FALSE(box.PixelAt(outside.X, outside.Y, 0, pixel, inverted));
    EXPECT_EQ(pixel, 0u);
    EXPECT_FALSE(inverted);

    const TBitmap& image = *box.CurrentImage();
    TPoint p = at(3, 5);
    ASSERT_TRUE(box.PixelAt(p.X, p.Y, 0, pixel, inverted));
    if (GetParam().masked) {
        EXPECT_EQ(pixel, (ReadColor(image, 3, 5) & 0xFFFFFF) | 0xFF000000u);
        p = at(17, 2);
        ASSERT_TRUE(box.PixelAt(p.X, p.Y, 0, pixel, inverted));
        EXPECT_EQ(pixel, 0u);
        EXPECT_TRUE(inverted);
        p = at(16, 2);
        ASSERT_TRUE(box.PixelAt(p.X, p.Y, 0, pixel, inverted));
        EXPECT_EQ(pixel, 0u);
        EXPECT_FALSE(inverted);
    } else {
        // From the view buffer: the image flattened on the transparency colour.
        const uint32_t v = GetStored(box.ViewBuffer.ScanLine(5), 3, pf32bit);
        EXPECT_EQ(pixel, SwapRB(v & 0xFFFFFF) | (v & 0xFF000000u));
        EXPECT_FALSE(inverted);
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, CanvasPixelAt,
                         testing::Values(PixelCase{"view-1bit.ico", true}, PixelCase{"view-4bit.ico", true},
                                         PixelCase{"view-8bit.ico", true}, PixelCase{"view-24bit.ico", true},
                                         PixelCase{"view-32bit.ico", false}),
                         [](const auto& info) { return test::CaseName({info.param.file}); });

TEST(CanvasPixelAt, CtrlTakesTheCurrentLayerInLayerMode)
{
    BoundCanvas b(QStringLiteral("view-32bit.ico"));
    TIconLayersList list;
    TPixelCanvas& box = b.box;
    box.SetLayers(&list, b.icon.Images().Get(0));
    box.Viewport().Resize(200, 200);
    box.Viewport().SetScale(4);
    // Column 17: red at alpha 64.
    const TPoint c = box.Viewport().ImageToClient(17, 3);
    uint32_t pixel = 0;
    bool inverted = false;
    ASSERT_TRUE(box.PixelAt(c.X, c.Y, ssCtrl, pixel, inverted));
    EXPECT_EQ(pixel, 0x400000FFu);
    ASSERT_TRUE(box.PixelAt(c.X, c.Y, 0, pixel, inverted));
    const uint32_t v = GetStored(box.ViewBuffer.ScanLine(3), 17, pf32bit);
    EXPECT_EQ(pixel, SwapRB(v & 0xFFFFFF) | (v & 0xFF000000u));
    EXPECT_NE(pixel, 0x400000FFu); // composed over the transparency colour
    box.SetLayers(nullptr, b.icon.Images().Get(0));
}

} // namespace
} // namespace glint
