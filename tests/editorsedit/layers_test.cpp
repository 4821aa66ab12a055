// Layer view without windows: what entering does to an image's layers, what leaving writes back
// into the image, the new empty layer and the visibility box.
#include "editors/model/iconeditor_layers_model.h"

#include "canvas/model/pixelcanvas.h"
#include "iconformats/icon.h"
#include "iconformats/iconproject.h"
#include "iconformats/iconimage.h"
#include "graphics/bitmapops.h"
#include "platform/bitmap.h"

#include <gtest/gtest.h>

#include <cstring>

namespace glint {
namespace {

// Colours are written as 0xAARRGGBB, so the top byte FF makes these three opaque.
constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;

// Reads the row as whole 32-bit values, so the bitmap must be pf32bit; x and y are not checked
// here.
uint32_t& At(TBitmap& b, int x, int y) { return reinterpret_cast<uint32_t*>(b.ScanLine(y))[x]; }
uint32_t At(const TBitmap& b, int x, int y) { return reinterpret_cast<const uint32_t*>(b.ScanLine(y))[x]; }

std::unique_ptr<TBitmap> Filled(int w, int h, uint32_t argb)
{
    auto b = std::make_unique<TBitmap>(w, h, pf32bit);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            At(*b, x, y) = argb;
    return b;
}

// The tests pass temporary bitmaps, so the layer must not depend on the argument after this
// returns.
std::unique_ptr<TIconLayer> Layer(const QString& name, const TBitmap& pixels)
{
    auto layer = std::make_unique<TIconLayer>();
    layer->Bitmap().Assign(pixels);
    layer->Name = name;
    return layer;
}

// The image's pixels as 32-bit colours with alpha.
std::unique_ptr<TBitmap> Pixels(const TIconImage& image)
{
    TIconLayer layer;
    layer.Assign(image);
    auto out = std::make_unique<TBitmap>();
    out->Assign(layer.Bitmap());
    return out;
}

// A project of one 4 x 4 32-bit image with the layers "Top" (transparent but one green pixel)
// over "Back" (blue); the image is red unless it is made the composite.
struct TwoLayers {
    // The image has to be added before EnsureLayerLists, which gives it the layer list that
    // Stack(0) returns. Both layers go in at index 0, so Back is inserted first and Top then
    // pushes it down to index 1.
    explicit TwoLayers(bool imageIsComposite)
    {
        project.Icon().Images().AddBitmap(*Filled(4, 4, kRed), nullptr, 0);
        project.EnsureLayerLists();
        auto top = Filled(4, 4, 0);
        At(*top, 1, 1) = kGreen;
        project.Stack(0).Insert(0, Layer(QStringLiteral("Back"), *Filled(4, 4, kBlue)));
        project.Stack(0).Insert(0, Layer(QStringLiteral("Top"), *top));
        // Writes the merged layers over the red image: green at (1, 1) and blue elsewhere. Without
        // this step the image and its layers disagree, which is what the Result layer test needs.
        if (imageIsComposite)
            project.Stack(0).AssignTo(image());
        box.SetIconImage(&image());
    }
    // The canvas holds a plain pointer to an image owned by the project, so it is detached while
    // both members still exist.
    ~TwoLayers() { box.SetIconImage(nullptr); }
    TIconImage& image() { return *project.Icon().Images().Get(0); }
    TIconLayersList& layers() { return project.Stack(0); }
    // Declared before the canvas, so it is destroyed after it.
    TIconProject project;
    TPixelCanvas box;
};

TEST(LayerView, PlainImageEntersWithOneLayerNamedLayer1)
{
    TIconProject project;
    project.Icon().Images().AddBitmap(*Filled(8, 8, kRed), nullptr, 0);
    project.EnsureLayerLists(); // an empty layer list
    TPixelCanvas box;
    box.SetIconImage(project.Icon().Images().Get(0));
    // False even though a layer is made: in these tests the result is true only when a Result
    // layer is put over existing layers.
    EXPECT_FALSE(EnterLayerView(project, 0, box));
    ASSERT_EQ(box.Layers(), &project.Stack(0));
    ASSERT_EQ(project.Stack(0).Count(), 1);
    EXPECT_EQ(project.Stack(0).GetLayer(0)->Name, QStringLiteral("Layer 1"));
    EXPECT_EQ(At(project.Stack(0).GetLayer(0)->Bitmap(), 3, 3), kRed);
    // Compared by address: the canvas works on the layer's own bitmap, not on a copy of it.
    EXPECT_EQ(box.CurrentImage(), &project.Stack(0).GetLayer(0)->Bitmap());
    box.SetIconImage(nullptr);
}

// The fixture's image is red while its layers merge to blue with one green pixel. Entering must
// keep what the user last saw, so the red picture becomes a new layer at index 0 and the two old
// layers move down to 1 and 2, hidden.
TEST(LayerView, ImageEditedFlatGetsAVisibleResultLayerOverItsHiddenLayers)
{
    TwoLayers t(false);
    EXPECT_TRUE(EnterLayerView(t.project, 0, t.box));
    ASSERT_EQ(t.layers().Count(), 3);
    const TIconLayer& result = *t.layers().GetLayer(0);
    EXPECT_EQ(result.Name, QStringLiteral("Result"));
    EXPECT_FALSE(result.Hidden);
    EXPECT_TRUE(result.PictureLayer);
    // Pixel (1, 1) is green in Top, so red here shows that Result was taken from the image and not
    // from the layers.
    EXPECT_EQ(At(result.Bitmap(), 1, 1), kRed);
    EXPECT_EQ(t.layers().GetLayer(1)->Name, QStringLiteral("Top"));
    EXPECT_TRUE(t.layers().GetLayer(1)->Hidden);
    EXPECT_TRUE(t.layers().GetLayer(2)->Hidden);
}

// The counterpart of the test above: the image equals its merged layers, so nothing is inserted
// and no layer is hidden.
TEST(LayerView, MatchingLayersGetNoResultLayerAndKeepTheirNames)
{
    TwoLayers t(true);
    EXPECT_FALSE(EnterLayerView(t.project, 0, t.box));
    ASSERT_EQ(t.layers().Count(), 2);
    EXPECT_EQ(t.layers().GetLayer(0)->Name, QStringLiteral("Top"));
    EXPECT_EQ(t.layers().GetLayer(1)->Name, QStringLiteral("Back"));
    EXPECT_FALSE(t.layers().GetLayer(0)->Hidden);
    EXPECT_FALSE(t.layers().GetLayer(1)->Hidden);
}

TEST(LayerView, LeavingLeavesAHiddenLayerOutAndKeepsThirtyTwoBits)
{
    TwoLayers t(true);
    EnterLayerView(t.project, 0, t.box);
    // A half-transparent pixel on the bottom layer, and the top layer hidden.
    At(t.layers().GetLayer(1)->Bitmap(), 2, 2) = 0x780000FF;
    // With Top hidden, its green pixel at (1, 1) must give way to the blue of Back, while alpha
    // 0x78 at (2, 2) must come through unrounded.
    t.layers().GetLayer(0)->Hidden = true;
    EXPECT_FALSE(LeaveLayerView(t.box, 32));
    // Leaving detaches the layer list from the canvas only; the project still owns it, as the
    // count at the end shows.
    EXPECT_EQ(t.box.Layers(), nullptr);
    EXPECT_EQ(t.image().GetBitsPerPixel(), 32);
    const auto pixels = Pixels(t.image());
    EXPECT_EQ(At(*pixels, 1, 1), kBlue) << "the hidden layer's green pixel is not in the image";
    EXPECT_EQ(At(*pixels, 2, 2), 0x780000FFu);
    EXPECT_EQ(t.project.Stack(0).Count(), 2) << "the layers stay in the project";
}

TEST(LayerView, LeavingAnEightBitImageMasksLowAlphaAsBlackAndKeepsHotSpotAndPackedFlag)
{
    // An 8-bit image: red, with its left column masked.
    TBitmap colour(4, 4, pf8bit);
    // Entry 0 stays black, the colour expected under masked pixels; entries 1 and 2 give red and
    // green exact matches, so the way back to 8 bits need not approximate.
    std::vector<uint32_t> palette(256, 0);
    palette[1] = 0xFF0000;
    palette[2] = 0x00FF00;
    colour.SetColorTable(palette);
    TBitmap mask(4, 4, pf1bit);
    for (int y = 0; y < 4; ++y) {
        std::memset(colour.ScanLine(y), 1, 4);
        // The top bit of a mask byte is the leftmost pixel, so 0x80 masks x = 0 only.
        mask.ScanLine(y)[0] = 0x80;
    }
    TIconProject project;
    project.Icon().Images().AddBitmap(colour, &mask, 0);
    project.EnsureLayerLists();
    TIconImage& image = *project.Icon().Images().Get(0);
    ASSERT_EQ(image.GetBitsPerPixel(), 8);
    // Values other than zero and false, so that rebuilding the image without carrying them over
    // would show.
    image.HotSpotX = 3;
    image.HotSpotY = 2;
    image.Packed = true;
    TPixelCanvas box;
    box.SetIconImage(&image);
    EnterLayerView(project, 0, box);
    // This refers to the layer's bitmap inside the list, so the two writes below are edits that
    // leaving has to bring into the image.
    TBitmap& layer = box.Layers()->GetLayer(0)->Bitmap();
    At(layer, 2, 0) = 0x3C00FF00; // alpha 60: below the threshold
    At(layer, 3, 0) = 0x6400FF00; // alpha 100: kept, opaque
    // An 8-bit image has no alpha of its own, so each pixel ends up either masked or opaque. The
    // result is true here and false in the 32-bit test.
    EXPECT_TRUE(LeaveLayerView(box, 8));
    EXPECT_EQ(image.GetBitsPerPixel(), 8);
    EXPECT_EQ(image.HotSpotX, 3);
    EXPECT_EQ(image.HotSpotY, 2);
    EXPECT_TRUE(image.Packed);
    TBitmap back, backMask;
    image.Render(nullptr, &back, ColorNone, &backMask);
    ASSERT_EQ(back.PixelFormat(), pf8bit);
    const auto table = back.ColorTable();
    // Goes from pixel index to palette entry and drops the top byte, so only the RGB part is
    // compared.
    auto colourAt = [&](int x, int y) { return table[back.ScanLine(y)[x]] & 0xFFFFFF; };
    // Picks one bit from the mask, highest bit first: x = 2 reads byte 0 shifted right by 5.
    auto masked = [&](int x, int y) { return (backMask.ScanLine(y)[x / 8] >> (7 - x % 8) & 1) != 0; };
    // Column 0 was masked from the start, and (2, 0) becomes masked through alpha 60; both must be
    // black underneath. (3, 0) with alpha 100 turns opaque green, and (1, 1) is an untouched red
    // pixel.
    struct Case {
        int x, y;
        bool masked;
        uint32_t colour;
    } cases[] = {{0, 0, true, 0}, {0, 3, true, 0}, {2, 0, true, 0}, {3, 0, false, 0x00FF00}, {1, 1, false, 0xFF0000}};
    for (const Case& c : cases) {
        EXPECT_EQ(masked(c.x, c.y), c.masked) << c.x << "," << c.y;
        EXPECT_EQ(colourAt(c.x, c.y), c.colour) << c.x << "," << c.y;
    }
    box.SetIconImage(nullptr);
}

TEST(LayerView, NewEmptyLayerCountsTheNameUpAndKeepsSizeAndPropertiesButNoPixels)
{
    TIconLayersList list;
    list.Insert(0, Layer(QStringLiteral("Shadow9"), *Filled(6, 5, kRed)));
    list.GetLayer(0)->Transparency = 40;
    // The number at the end of the name is counted up as a whole, so Shadow9 gives Shadow10. The
    // new layer takes index 0 and its model moves to 1, unchanged.
    NewEmptyLayer(list, 0);
    ASSERT_EQ(list.Count(), 2);
    const TIconLayer& made = *list.GetLayer(0);
    EXPECT_EQ(made.Name, QStringLiteral("Shadow10"));
    EXPECT_EQ(made.Transparency, 40);
    // Size is asserted first, since the loop below would otherwise read outside a smaller bitmap.
    ASSERT_EQ(made.Bitmap().Width(), 6);
    ASSERT_EQ(made.Bitmap().Height(), 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            ASSERT_EQ(At(made.Bitmap(), x, y), 0u);
    EXPECT_EQ(list.GetLayer(1)->Name, QStringLiteral("Shadow9"));
    EXPECT_EQ(At(list.GetLayer(1)->Bitmap(), 0, 0), kRed);
}

TEST(LayerView, VisibilityBoxEdgesCount)
{
    // A row from y 40 to 80 (centre 60) with a thumbnail column of 38: the box spans x 39..56 and
    // y 62..77, its edges included.
    const TRect row{0, 40, 200, 80};
    // Left is 38 + 1 and top is the centre 60 + 2; right and bottom lie 17 and 15 further on, at
    // 56 and 77.
    EXPECT_EQ(LayerGlyphRect(row, 38), (TRect{39, 62, 56, 77}));
    // All four corners and an inner point count as hits; one pixel beyond each side, at x 38 and
    // 57 and y 61 and 78, does not.
    struct Case {
        int x, y;
        bool inside;
    } cases[] = {{39, 62, true},  {56, 77, true},  {56, 62, true},  {39, 77, true}, {47, 70, true},
                 {38, 62, false}, {57, 62, false}, {39, 61, false}, {39, 78, false}};
    for (const Case& c : cases)
        EXPECT_EQ(InLayerGlyph(row, 38, c.x, c.y), c.inside) << c.x << "," << c.y;
}

} // namespace
} // namespace glint
