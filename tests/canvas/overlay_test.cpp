// The floating-selection overlay shows what the commit writes: for every depth and layer mode,
// each transparency switch, colour B ordinary and transparent, moved, new and inked content, the
// overlay drawn over the back buffer equals the view rebuilt after the commit. And the live
// preview: the editor's preview bitmap follows the same pixels.
#include "canvas/model/pixelcanvas.h"
#include "support/CanvasEvents.h"
#include "view_support.h"

#include "graphics/bitmapops.h"
#include "graphics/bitmapops_composite.h"
#include "iconformats/iconproject.h"
#include "platform/colormatch.h"
#include "canvas/model/canvastools.h"
#include "platform/paintcanvas.h"
#include "support/GuiApp.h"

#include <gtest/gtest.h>

namespace glint {
namespace {

using test::BoundCanvas;

enum class Content { Moved, New, Inked };
enum class Switch { None, Transparency, Blend };

struct Fixture {
    const char* fixture;
    bool layers;
};

struct Layered {
    BoundCanvas b;
    TIconLayersList list;
    explicit Layered(const Fixture& s) : b(QString::fromLatin1(s.fixture))
    {
        if (!s.layers)
            return;
        list.Assign(*b.icon.Images().Get(0));
        list.AddLayerFrom(*b.icon.Images().Get(0));
        list.AddLayerFrom(*b.icon.Images().Get(0));
        // The top layer shows only its left half, so the middle one shows through on the right.
        TBitmap& top = list.GetLayer(0)->Bitmap();
        for (int y = 0; y < top.Height(); ++y)
            for (int x = top.Width() / 2; x < top.Width(); ++x)
                PutStored(top.ScanLine(y), x, pf32bit, 0);
        b.box.SetLayers(&list, b.icon.Images().Get(0));
        b.box.SetCurrentLayer(1);
    }
    ~Layered()
    {
        if (b.box.HasLayers())
            b.box.SetLayers(nullptr, b.icon.Images().Get(0));
    }
};

void Prepare(TPixelCanvas& box, Content content, Switch sw, TColor colorB, int style, bool copy)
{
    test::EnsureGuiApp(); // the text needs fonts
    box.Viewport().Resize(120, 90);
    box.Viewport().SetScale(1);
    box.Viewport().SetTransparencyColor(0x30C0A0);
    box.Viewport().SetTransparencyColor2(0xFFFFFF);
    box.Viewport().SetTransparencyStyle(style);
    box.SetColorB(colorB);
    box.SetColorA(0x0000FF);
    box.Selection().SetImageTransparency(sw == Switch::Transparency);
    box.Selection().SetBlendImages(sw == Switch::Blend);
    box.UpdateView(); // the view composed over the new transparency colour
    if (content == Content::Inked) {
        TFont font;
        font.Size = 7;
        box.ToolSettings().PixelPattern = 2; // the coverage path below 32 bits too
        box.InsertText(QStringLiteral("Ab"), font);
        box.ToolSettings().PixelPattern = 0;
        box.Selection().DestRect = {3, 4, 3 + box.Selection().SelectionImage.Width(), 4 + box.Selection().SelectionImage.Height()};
        return;
    }
    box.Selection().SourceRect = {1, 1, 6, 5};
    box.Selection().LiftSelection();
    if (content == Content::New)
        box.Selection().FitSelectionFrame();
    box.Selection().CopyOnMove = copy;
    box.Selection().DestRect = {12, 9, 17, 13};
    box.Selection().FrameVisible = box.Selection().FrameActive = true;
}

// The image's part of the client, where the two must agree.
void ExpectSameImageArea(TPixelCanvas& box, const QImage& overlay, const QImage& committed, const std::string& what)
{
    const TRect r = box.Viewport().ImageToClientRect(box.ImageRect);
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x)
            ASSERT_EQ(overlay.pixel(x, y), committed.pixel(x, y)) << what << " at " << x << "," << y;
}

TEST(SelectionOverlay, ShowsWhatTheCommitWrites)
{
    const Fixture setups[] = {{"view-4bit.ico", false},
                            {"view-8bit.ico", false},
                            {"view-24bit.ico", false},
                            {"view-32bit.ico", false},
                            {"view-32bit.ico", true}};
    for (const Fixture& s : setups)
        for (Switch sw : {Switch::None, Switch::Transparency, Switch::Blend})
            for (bool transparentB : {false, true})
                for (Content content : {Content::Moved, Content::New, Content::Inked})
                    for (int variant = 0; variant < 3; ++variant) {
                        // Style 0; then, clear of the source, Ctrl-copying and a pattern style.
                        const bool copy = variant == 1, style = variant == 2;
                        Layered l(s);
                        TPixelCanvas& box = l.b.box;
                        // An ordinary colour B the 4- and 8-bit palettes hold.
                        const TColor ordinary = ReadColor(*box.CurrentImage(), 8, 8) & 0xFFFFFF;
                        Prepare(box, content, sw, transparentB ? ColorTransparent : ordinary, style ? 1 : 0, copy);
                        box.Viewport().RebuildBackBuffer();
                        QImage overlay = box.Viewport().BackBuffer.copy();
                        box.DrawFloatingSelection(overlay);
                        box.Selection().CommitSelection();
                        box.Viewport().RebuildBackBuffer();
                        const std::string what = std::string(s.fixture) + (s.layers ? " layers" : "") + " switch " +
                                                 std::to_string(int(sw)) + " B " + (transparentB ? "T" : "c") +
                                                 " content " + std::to_string(int(content)) + " variant " +
                                                 std::to_string(variant);
                        ExpectSameImageArea(box, overlay, box.Viewport().BackBuffer, what);
                        if (HasFailure())
                            return;
                    }
}

// Plain stretching only for large pictures: a 32-bit selection shown 299 wide goes through the
// filter like the commit, one shown 301 wide is stretched plainly.
TEST(SelectionOverlay, LargeSelectionsAreStretchedPlainly)
{
    for (const int width : {299, 301}) {
        TIcon icon;
        TBitmap image(320, 40, pf32bit);
        FillBitmap32(image, 0xFF204060u);
        icon.Images().AddBitmap(image, nullptr, 0);
        TPixelCanvas box;
        box.SetIconImage(icon.Images().Get(0));
        box.Viewport().Resize(400, 100);
        box.Viewport().SetScale(1);
        box.Selection().SelectionFilter = 6;
        // A picture of fine stripes, resized: filtering greys them, plain stretching keeps them.
        box.Selection().SelectionImage.SetPixelFormat(pf32bit);
        box.Selection().SelectionImage.SetSize(200, 20);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 200; ++x)
                PutStored(box.Selection().SelectionImage.ScanLine(y), x, pf32bit, x % 2 ? 0xFFFFFFFFu : 0xFF000000u);
        box.Selection().PasteImage(200, 20);
        box.Selection().DestRect = {0, 5, width, 25};
        box.Viewport().RebuildBackBuffer();
        QImage overlay = box.Viewport().BackBuffer.copy();
        box.DrawFloatingSelection(overlay);
        box.Selection().CommitSelection();
        box.Viewport().RebuildBackBuffer();
        bool same = true;
        const TRect r = box.Viewport().ImageToClientRect(box.ImageRect);
        for (int y = r.Top; y < r.Bottom && same; ++y)
            for (int x = r.Left; x < r.Right && same; ++x)
                same = overlay.pixel(x, y) == box.Viewport().BackBuffer.pixel(x, y);
        EXPECT_EQ(same, width == 299) << width;
        // Plainly stretched, every shown pixel is one of the two stripe colours.
        if (width == 301) {
            const TPoint c = box.Viewport().ImageToClient(0, 10);
            for (int x = 0; x < width; ++x) {
                const uint32_t p = overlay.pixel(c.X + x, c.Y) & 0xFFFFFF;
                ASSERT_TRUE(p == 0xFFFFFF || p == 0) << x;
            }
        }
    }
}

// The live preview: reset to the editor's base, then the moved selection as the commit will
// leave it over the preview background; a shape touching the left edge shows in column 0.
TEST(LivePreview, FollowsTheMovedSelection)
{
    BoundCanvas b(QStringLiteral("view-32bit.ico"));
    TPixelCanvas& box = b.box;
    TBitmap target;
    test::CanvasEvents events(box);
    const int& shown = events.Previews;
    // Without a target nothing is drawn there.
    box.UpdateLivePreview();
    EXPECT_EQ(shown, 0);
    box.LivePreview().SetTarget(&target);
    ASSERT_TRUE(box.LivePreview().Background() && box.LivePreview().Base());
    const int w = box.Image()->Width(), h = box.Image()->Height();
    SetupBitmapFilled(*box.LivePreview().Background(), w, h, pf24bit, 0x808080);
    SetupBitmapFilled(*box.LivePreview().Base(), w, h, pf24bit, 0x808080);
    DrawBitmap32Over(*box.Image(), *box.LivePreview().Base());
    box.UpdateLivePreview();
    EXPECT_EQ(shown, 1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(ReadColor(target, x, y), ReadColor(*box.LivePreview().Base(), x, y));

    // Moved to the left edge: the preview equals the committed image over the background.
    box.SetColorB(ColorTransparent);
    box.Selection().SourceRect = {4, 4, 8, 8};
    box.Selection().LiftSelection();
    box.Selection().DestRect = {0, 10, 4, 14};
    box.Selection().FrameVisible = box.Selection().FrameActive = true;
    box.UpdateLivePreview();
    box.Selection().CommitSelection();
    TBitmap expected;
    SetupBitmapFilled(expected, w, h, pf24bit, 0x808080);
    DrawBitmap32Over(*box.Image(), expected);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(ReadColor(target, x, y), ReadColor(expected, x, y)) << x << "," << y;
    EXPECT_NE(ReadColor(target, 0, 10), ReadColor(*box.LivePreview().Base(), 0, 10));

    box.LivePreview().SetTarget(nullptr);
    EXPECT_FALSE(box.LivePreview().Base());
}

// A shape being dragged shows what its commit draws, on 24 and 32 bits, over the solid colour and
// a pattern, thinned by a pixel pattern, for every rectangle shape; the live preview shows it from
// the first column on.
TEST(ShapeOverlay, ShowsWhatTheShapeCommitDraws)
{
    for (const bool deep : {false, true})
        for (const int style : {0, 1})
            for (const int mode : {10, 11, 12, 13, 14, 15, 16})
                for (const int pattern : {0, 2}) {
                    SCOPED_TRACE(testing::Message() << "deep " << deep << " style " << style << " mode " << mode
                                                    << " pattern " << pattern);
                    TIcon icon;
                    TBitmap image(24, 20, deep ? pf32bit : pf24bit), mask(24, 20, pf1bit);
                    FillBitmap(mask, clBlack);
                    for (int y = 0; y < 20; ++y)
                        for (int x = 0; x < 24; ++x) {
                            if (deep)
                                PutStored(image.ScanLine(y), x, pf32bit, (x + y) % 3 ? 0xFF405060u : 0x80C08040u);
                            else
                                WriteColor(image, x, y, (x + y) % 3 ? 0x605040 : 0x4080C0);
                            if (!deep && x == 20)
                                WriteColor(mask, x, y, clWhite);
                        }
                    icon.Images().AddBitmap(image, deep ? nullptr : &mask);
                    TPixelCanvas box;
                    box.SetIconImage(icon.Images().Get(0));
                    TCanvasTools tools(box);
                    box.Viewport().Resize(120, 90);
                    box.Viewport().SetScale(1);
                    box.Viewport().SetTransparencyColor(0x30C0A0);
                    box.Viewport().SetTransparencyStyle(style);
                    box.UpdateView();
                    // The anti-aliased outline ellipse of 32-bit images is drawn as a stroke instead.
                    box.ToolSettings().AntiAlias = mode != 12;
                    box.SetMode(TToolMode(mode));
                    box.SetColorA(0x0000FF);
                    box.SetAlphaA(deep ? 200 : 255);
                    box.SetColorB(0xFF0000);
                    box.ToolSettings().PixelPattern = uint8_t(pattern);
                    TBitmap target;
                    box.LivePreview().SetTarget(&target);
                    SetupBitmapFilled(*box.LivePreview().Background(), 24, 20, pf24bit, 0x808080);
                    SetupBitmapFilled(*box.LivePreview().Base(), 24, 20, pf24bit, 0x808080);
                    const TPoint from = box.Viewport().ImageToClient(0, 3), to = box.Viewport().ImageToClient(15, 17);
                    tools.Press(mbLeft, ssLeft, from.X, from.Y);
                    tools.Move(ssLeft, to.X, to.Y);
                    ASSERT_TRUE(tools.Tool()->Previewing());
                    box.Viewport().RebuildBackBuffer();
                    QImage overlay = box.Viewport().BackBuffer.copy();
                    tools.Tool()->Preview(overlay);
                    box.UpdateLivePreview();
                    tools.Release(mbLeft, ssLeft, to.X, to.Y);
                    EXPECT_FALSE(tools.Tool()->Previewing());
                    box.Viewport().RebuildBackBuffer();
                    ExpectSameImageArea(box, overlay, box.Viewport().BackBuffer, "shape");
                    // The outline's left edge lies in column 0 of the preview.
                    if (mode == 10 && pattern == 0)
                        EXPECT_NE(ReadColor(target, 0, 8), 0x808080u);
                    box.LivePreview().SetTarget(nullptr);
                    if (HasFailure())
                        return;
                }
}

} // namespace
} // namespace glint
