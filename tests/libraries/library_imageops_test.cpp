// The library's batch image operations on real items: which items and depths change, where the
// pixels and hot spots go, what happens to the packed flag, Convert, Canvas Size, palettes and
// the dialogs' sample.
#include "libraries/model/library_imageops.h"

#include "foundation/valuelists.h"
#include "graphics/bitmapops.h"
#include "iconformats/icon.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/iconimage.h"
#include "platform/colormatch.h"
#include "platform/bitmap.h"
#include "support/Row32.h"

#include <gtest/gtest.h>

namespace glint {
namespace {

using test::P32;

// Stored 32-bit pixels are written as alpha, red, green, blue from the top byte down, while TColor
// values have red in the low byte: red is 0xFFFF0000 here but 0x0000FF as a TColor. Green reads
// 00C000 either way round.
constexpr uint32_t kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu, kGreen = 0xFF00C000u;

// A coloured picture with a transparent one-pixel frame; 32-bit pixels opaque inside.
std::unique_ptr<TBitmap> Picture(int w, int h, TPixelFormat format, TBitmap& mask)
{
    // The picture is always drawn at 32 bits first, whatever format is asked for. The mask is
    // filled in the same pass, black where the picture shows and white on the frame, so both
    // describe the same shape.
    auto b = std::make_unique<TBitmap>(w, h, pf32bit);
    mask.SetPixelFormat(pf1bit);
    mask.SetSize(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool inside = x > 0 && y > 0 && x < w - 1 && y < h - 1;
            // The left half is red, the right half blue above and green below. No quarter turn or
            // mirror image maps this onto itself, so a change of places shows in the bytes. In a
            // 16 x 16 picture (2, 2) is red and (12, 12) is green.
            const uint32_t c = x < w / 2 ? kRed : (y < h / 2 ? kBlue : kGreen);
            PutStored(b->ScanLine(y), x, pf32bit, inside ? c : 0);
            WriteColor(mask, x, y, inside ? clBlack : clWhite);
        }
    if (format != pf32bit) {
        // Lower depths take their pixels by colour through ReadColor and WriteColor. The 8-bit
        // palette is set before any pixel is written, so that red, blue and green each have an
        // exact entry to land on.
        auto converted = std::make_unique<TBitmap>(w, h, format);
        if (format == pf8bit)
            converted->SetPaletteColors(std::vector<TColor>{0, 0x0000FF, 0xFF0000, 0x00C000, 0xFFFFFF});
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                WriteColor(*converted, x, y, ReadColor(*b, x, y));
        return converted;
    }
    return b;
}

void AddImage(TIcon& icon, int side, TPixelFormat format)
{
    TBitmap mask;
    auto b = Picture(side, side, format, mask);
    icon.Images().AddBitmap(*b, &mask, 0);
}

// One item holding a 16 x 16 image of each depth 1, 8, 24, 32.
std::unique_ptr<TIcon> AllDepths()
{
    // The order of the depths is relied on elsewhere: tests take index 1 for the 8-bit image, 2
    // for the 24-bit one and 3 for the 32-bit one.
    auto icon = std::make_unique<TIcon>();
    for (TPixelFormat f : {pf1bit, pf8bit, pf24bit, pf32bit})
        AddImage(*icon, 16, f);
    return icon;
}

// Gives the stored bytes of each image in list order, so that comparing two results shows a change
// in any image, and also a change in their number.
std::vector<QByteArray> DataOf(const TIcon& icon)
{
    std::vector<QByteArray> data;
    for (const auto& image : icon.Images())
        data.push_back(image->Data());
    return data;
}

void Raw(const TIconImage& image, TBitmap& picture)
{
    image.Render(nullptr, &picture, ColorNone, nullptr);
}

struct DepthCase {
    const char* Name;
    TImageOp Op;
    std::vector<int> Changes; // depths whose image may change; the others stay byte for byte
};

// Each operation gets a fresh list, so no case sees the result of the one before. The check runs
// both ways: depths outside Changes must keep their bytes, and the count in run.Images must match
// the depths listed, 1 for Opacity and 4 for Grayscale.
TEST(LibraryImageOps, EachOperationChangesOnlyItsDepths)
{
    const std::vector<DepthCase> cases = {
        {"Opacity", OpacityOp(-100, false), {32}},
        {"InvertOpacity", InvertOpacityOp(), {32}},
        {"RoundCorners", RoundCornersOp(5), {32}},
        {"CircleShape", CircleShapeOp(), {32}},
        {"DropShadow", DropShadowOp(3, 2, 2, 80, clBlack), {32}},
        {"Colorize", ColorizeOp(0x808080), {8, 24, 32}},
        {"Monochrome", MonochromeOp(0xC0C0C0), {8, 24, 32}},
        {"Stroke", StrokeOp(0x00FFFF), {8, 24, 32}},
        {"HueSaturation", HueSaturationOp(90, 0, 0), {8, 24, 32}},
        {"BrightnessContrast", BrightnessContrastOp(40, 0), {8, 24, 32}},
        {"Hot", HotOp(), {8, 24, 32}},
        {"Grayscale", GrayscaleOp(), {1, 8, 24, 32}},
        {"Negative", NegativeOp(true, true, true), {1, 8, 24, 32}},
        {"Disabled", DisabledOp(), {1, 8, 24, 32}},
    };
    // Runs parallel to the images made by AllDepths: depths[i] is the depth of image i, and the
    // two orders must change together.
    const int depths[] = {1, 8, 24, 32};
    for (const DepthCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TIconList items;
        items.AddIcon(QStringLiteral("a"), AllDepths());
        items.GetIcon(0)->Selected = true;
        const auto before = DataOf(*items.GetIcon(0));
        const TImageOpRun run = ApplyToSelectedItems(items, c.Op);
        const auto after = DataOf(*items.GetIcon(0));
        ASSERT_EQ(after.size(), 4u);
        for (int i = 0; i < 4; ++i) {
            // A listed depth is only allowed to change. Just the 32-bit image is required to,
            // since an effect may leave a lower depth looking the same.
            const bool may = std::find(c.Changes.begin(), c.Changes.end(), depths[i]) != c.Changes.end();
            if (!may)
                EXPECT_EQ(after[size_t(i)], before[size_t(i)]) << depths[i] << "-bit image changed";
        }
        // Every operation visibly changes the coloured 32-bit image.
        EXPECT_NE(after[3], before[3]);
        EXPECT_EQ(run.Images, int(c.Changes.size()));
        // An effect may work on the 24-bit image but must hand it back at 24 bits, not raised to
        // 32.
        EXPECT_EQ(items.GetIcon(0)->Images()[2]->GetBitsPerPixel(), 24);
    }
}

// The selected item sits between two others, so an operation that strays by one index in either
// direction is caught. The operations pile up on the middle item, which is compared with its first
// state only at the end.
TEST(LibraryImageOps, UnselectedItemsStayUntouched)
{
    TIconList items;
    items.AddIcon(QStringLiteral("a"), AllDepths());
    items.AddIcon(QStringLiteral("b"), AllDepths());
    items.AddIcon(QStringLiteral("c"), AllDepths());
    items.GetIcon(1)->Selected = true;
    const auto a = DataOf(*items.GetIcon(0)), b = DataOf(*items.GetIcon(1)), c = DataOf(*items.GetIcon(2));
    for (const TImageOp& op : {GrayscaleOp(), RotateOp(90), FlipOp('H')}) {
        ApplyToSelectedItems(items, op);
        EXPECT_EQ(DataOf(*items.GetIcon(0)), a);
        EXPECT_EQ(DataOf(*items.GetIcon(2)), c);
    }
    EXPECT_NE(DataOf(*items.GetIcon(1)), b);
}

// A 4 x 2 picture with one marked pixel at (0, 0) and another at (3, 1).
std::unique_ptr<TIcon> Marked()
{
    // The sides differ so that a quarter turn must swap width and height. The marks sit in
    // opposite corners, which gives each turn and flip its own pair of positions.
    TBitmap b(4, 2, pf32bit);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            PutStored(b.ScanLine(y), x, pf32bit, kGreen);
    PutStored(b.ScanLine(0), 0, pf32bit, kRed);
    PutStored(b.ScanLine(1), 3, pf32bit, kBlue);
    auto icon = std::make_unique<TIcon>();
    icon->Images().AddBitmap(b, nullptr);
    icon->Selected = true;
    return icon;
}

struct Placement {
    const char* Name;
    TImageOp Op;
    int Width, Height;
    // Where the red and blue marks must be in the result, counted from its top left corner and in
    // its own, possibly swapped, size.
    int RedX, RedY, BlueX, BlueY;
};

// In a picture of width 4 and height 2, a clockwise turn takes (x, y) to (1 - y, x): red goes from
// (0, 0) to (1, 0) and blue from (3, 1) to (0, 3). Rolls wrap, so rolling left takes red from
// column 0 to column 3 and blue from 3 to 2.
TEST(LibraryImageOps, PixelsMoveAsTheCommandsSay)
{
    const std::vector<Placement> cases = {
        // Right is a clockwise quarter turn, Left a counter-clockwise one.
        {"Right", RotateOp(270), 2, 4, 1, 0, 0, 3},
        {"Left", RotateOp(90), 2, 4, 0, 3, 1, 0},
        {"180", RotateOp(180), 4, 2, 3, 1, 0, 0},
        {"FlipH", FlipOp('H'), 4, 2, 3, 0, 0, 1},
        {"FlipV", FlipOp('V'), 4, 2, 0, 1, 3, 0},
        // Rolling right by one: the last column comes first.
        {"RollRight", RollOp(1, 0), 4, 2, 1, 0, 0, 1},
        {"RollLeft", RollOp(-1, 0), 4, 2, 3, 0, 2, 1},
        {"RollDown", RollOp(0, 1), 4, 2, 0, 1, 3, 0},
    };
    for (const Placement& c : cases) {
        SCOPED_TRACE(c.Name);
        TIconList items;
        items.AddIcon(QStringLiteral("m"), Marked());
        ApplyToSelectedItems(items, c.Op);
        TBitmap out;
        Raw(*items.GetIcon(0)->Images()[0], out);
        // The size is asserted, not just expected, because the positions below are only valid
        // inside a picture of that size.
        ASSERT_EQ(out.Width(), c.Width);
        ASSERT_EQ(out.Height(), c.Height);
        EXPECT_EQ(P32(out, c.RedX, c.RedY), kRed);
        EXPECT_EQ(P32(out, c.BlueX, c.BlueY), kBlue);
    }
}

// Effects that only recolour pixels keep the flag as it was; turning, flipping, rolling and
// applying a palette leave it cleared. Cases hold functions instead of operations because the
// palette has an entry point of its own.
TEST(LibraryImageOps, PackedFlagKeptByEffectsDroppedByRebuilds)
{
    struct Case {
        const char* Name;
        std::function<void(TIconList&)> Run;
        bool Packed;
    };
    // The palette case captures this list by reference, so it has to outlive the cases.
    TListLongint web;
    for (TColor c : {0x000000, 0xFF0000, 0x0000FF, 0x00C000})
        web.Add(int32_t(c));
    const std::vector<Case> cases = {
        {"Grayscale", [](TIconList& l) { ApplyToSelectedItems(l, GrayscaleOp()); }, true},
        {"Opacity", [](TIconList& l) { ApplyToSelectedItems(l, OpacityOp(-40, false)); }, true},
        {"Rotate", [](TIconList& l) { ApplyToSelectedItems(l, RotateOp(90)); }, false},
        {"Flip", [](TIconList& l) { ApplyToSelectedItems(l, FlipOp('V')); }, false},
        {"Roll", [](TIconList& l) { ApplyToSelectedItems(l, RollOp(0, -1)); }, false},
        {"Palette", [&web](TIconList& l) { ApplyPaletteToSelectedItems(l, web); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TIconList items;
        auto icon = std::make_unique<TIcon>();
        // The palette case needs an 8-bit image, as other depths are passed over and would keep
        // their flag. Wrapping one side in std::string makes this a comparison of text, not of
        // pointers.
        AddImage(*icon, 16, c.Name == std::string("Palette") ? pf8bit : pf32bit);
        icon->Images()[0]->Packed = true;
        icon->Selected = true;
        items.AddIcon(QStringLiteral("p"), std::move(icon));
        c.Run(items);
        EXPECT_EQ(items.GetIcon(0)->Images()[0]->Packed, c.Packed);
    }
}

// Cursor images keep their hot spots; changes of places move them with the pixels.
TEST(LibraryImageOps, HotSpotsStayWithTheirPixels)
{
    // The expected hot spot for a start at (3, 1) in a 16 x 16 image, where the last index is 15.
    // A clockwise turn gives (15 - 1, 3) = (14, 3), a counter-clockwise one (1, 15 - 3) = (1, 12),
    // and a half turn (12, 14). Colour effects leave it alone.
    struct Case {
        const char* Name;
        TImageOp Op;
        int X, Y;
    };
    const std::vector<Case> cases = {
        {"Grayscale", GrayscaleOp(), 3, 1},
        {"Negative", NegativeOp(true, false, false), 3, 1},
        {"Right", RotateOp(270), 14, 3},
        {"Left", RotateOp(90), 1, 12},
        {"FlipH", FlipOp('H'), 12, 1},
        {"FlipV", FlipOp('V'), 3, 14},
        {"RollRight", RollOp(1, 0), 4, 1},
        {"RollUp", RollOp(0, -1), 3, 0},
        {"Arbitrary 180", RotateArbitraryOp(180, false), 12, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TIconList items;
        auto cursor = std::make_unique<TAdvancedCursor>();
        AddImage(*cursor, 16, pf32bit);
        // The two coordinates differ, and neither is in the middle, so swapped axes or a missed
        // mirroring give a wrong number.
        cursor->Images()[0]->HotSpotX = 3;
        cursor->Images()[0]->HotSpotY = 1;
        cursor->Selected = true;
        items.AddIcon(QStringLiteral("arrow"), std::move(cursor));
        ApplyToSelectedItems(items, c.Op);
        const TIconImage& image = *items.GetIcon(0)->Images()[0];
        EXPECT_EQ(image.HotSpotX, c.X);
        EXPECT_EQ(image.HotSpotY, c.Y);
    }
}

// Rolling by one takes 15 to 16, which is outside a 16-pixel image and must come back as 0, on
// both axes at once.
TEST(LibraryImageOps, HotSpotAtTheEdgeWrapsWithARoll)
{
    TIconList items;
    auto cursor = std::make_unique<TAdvancedCursor>();
    AddImage(*cursor, 16, pf32bit);
    cursor->Images()[0]->HotSpotX = 15;
    cursor->Images()[0]->HotSpotY = 15;
    cursor->Selected = true;
    items.AddIcon(QStringLiteral("arrow"), std::move(cursor));
    ApplyToSelectedItems(items, RollOp(1, 1));
    EXPECT_EQ(items.GetIcon(0)->Images()[0]->HotSpotX, 0);
    EXPECT_EQ(items.GetIcon(0)->Images()[0]->HotSpotY, 0);
}

// A rotation is all or nothing for each item: if one image fails, those of the same item already
// turned are given up too. The failure is reported in run.Errors with the item's name, and the
// other items are still processed.
TEST(LibraryImageOps, AFailedRotationLeavesTheItemWhole)
{
    TIconList items;
    for (const char* name : {"first", "second"}) {
        auto icon = std::make_unique<TIcon>();
        AddImage(*icon, 16, pf32bit);
        AddImage(*icon, 24, pf32bit);
        // The pixels don't matter here. The uneven sides make the turn visible in the sizes
        // checked at the end.
        TBitmap b(8, 4, pf32bit);
        icon->Images().AddBitmap(b, nullptr);
        icon->Selected = true;
        items.AddIcon(QString::fromLatin1(name), std::move(icon));
    }
    const auto first = DataOf(*items.GetIcon(0));
    TImageOp op = RotateOp(90);
    // The third image of the first item fails (items run from the last to the first).
    int calls = 0;
    // The original function is copied into inner when the lambda is created, before op.Apply is
    // overwritten, so the wrapper calls the real rotation and not itself.
    op.Apply = [inner = op.Apply, &calls](TBitmap& picture, TBitmap& mask) {
        // Calls 1 to 3 turn the images of "second" and calls 4 to 6 those of "first". Failing on
        // the sixth means two images of "first" have already been turned when the error comes.
        if (++calls == 6)
            throw std::runtime_error("disk on fire");
        inner(picture, mask);
    };
    const TImageOpRun run = ApplyToSelectedItems(items, op);
    EXPECT_EQ(DataOf(*items.GetIcon(0)), first);
    ASSERT_EQ(run.Errors.size(), 1);
    EXPECT_TRUE(run.Errors[0].contains(QStringLiteral("disk on fire")));
    EXPECT_TRUE(run.Errors[0].contains(QStringLiteral("first")));
    // The other item turned: its 8 x 4 image is now 4 x 8.
    EXPECT_EQ(items.GetIcon(1)->Images()[2]->GetWidth(), 4);
    EXPECT_EQ(items.GetIcon(1)->Images()[2]->GetHeight(), 8);
}

// Unlike a rotation, a colour effect does not collect the error in its result: the exception
// reaches the caller, who has to be ready for it.
TEST(LibraryImageOps, OtherEffectsPassTheirFailureOn)
{
    TIconList items;
    items.AddIcon(QStringLiteral("a"), AllDepths());
    items.GetIcon(0)->Selected = true;
    TImageOp op = GrayscaleOp();
    op.Apply = [](TBitmap&, TBitmap&) { throw std::runtime_error("broken"); };
    EXPECT_THROW(ApplyToSelectedItems(items, op), std::runtime_error);
}

TEST(LibraryImageOps, PaletteChangesOnly8BitImages)
{
    TIconList items;
    items.AddIcon(QStringLiteral("a"), AllDepths());
    items.GetIcon(0)->Selected = true;
    const auto before = DataOf(*items.GetIcon(0));
    TListLongint grey;
    // Greys have equal colour bytes, so the byte order of TColor plays no part in these entries.
    grey.Add(0x404040);
    grey.Add(0xC0C0C0);
    EXPECT_EQ(ApplyPaletteToSelectedItems(items, grey), 1);
    const auto after = DataOf(*items.GetIcon(0));
    EXPECT_EQ(after[0], before[0]);
    EXPECT_NE(after[1], before[1]);
    EXPECT_EQ(after[2], before[2]);
    EXPECT_EQ(after[3], before[3]);
    TBitmap out;
    Raw(*items.GetIcon(0)->Images()[1], out);
    ASSERT_EQ(out.PixelFormat(), pf8bit);
    // Red and green are both nearer the dark grey than the light one.
    EXPECT_EQ(ReadColor(out, 2, 2), TColor(0x404040));
    // This pixel is green, (0, 192, 0). Measured by squared RGB distance, it is 64² + 128² + 64² =
    // 24576 from the dark grey and 192² + 192² = 73728 from the light one.
    EXPECT_EQ(ReadColor(out, 12, 12), TColor(0x404040));
}

// A 30 x 30 source for a 32 x 32 image is placed with a margin of (32 - 30) / 2 = 1 pixel instead
// of being stretched. StoreBest decides whether the source stays beside the new image, giving two
// images, or is replaced by it, giving one.
TEST(LibraryImageOps, ConvertCentresASlightlySmallerSource)
{
    for (bool storeBest : {false, true}) {
        SCOPED_TRACE(storeBest);
        TIconList items;
        auto icon = std::make_unique<TIcon>();
        TBitmap b(30, 30, pf32bit);
        // The source is opaque right to its edges and has no mask, so a transparent pixel in the
        // result can only come from the added margin.
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x)
                PutStored(b.ScanLine(y), x, pf32bit, kGreen);
        PutStored(b.ScanLine(0), 0, pf32bit, kRed);
        icon->Images().AddBitmap(b, nullptr);
        icon->Selected = true;
        items.AddIcon(QStringLiteral("c"), std::move(icon));
        items.AddIcon(QStringLiteral("untouched"), AllDepths());
        TConvertChoice choice;
        choice.StoreBest = storeBest;
        EXPECT_EQ(ConvertSelectedItems(items, choice), 1);
        const TIconImageList& images = items.GetIcon(0)->Images();
        ASSERT_EQ(images.Count(), storeBest ? 2 : 1);
        // The new image is appended, so it is the last one whether or not the source was kept.
        const TIconImage& added = *images[images.Count() - 1];
        ASSERT_EQ(added.GetWidth(), 32);
        TBitmap out;
        Raw(added, out);
        // Unscaled: the corner pixel lands one pixel in, the border stays transparent.
        EXPECT_EQ(P32(out, 1, 1), kRed);
        EXPECT_EQ(P32(out, 2, 2), kGreen);
        EXPECT_EQ(P32(out, 0, 0) >> 24, 0u);
        EXPECT_EQ(items.GetIcon(1)->Images().Count(), 4);
    }
}

TEST(LibraryImageOps, ConvertScalesAndDropsTheSource)
{
    TIconList items;
    auto icon = std::make_unique<TIcon>();
    AddImage(*icon, 16, pf32bit);
    AddImage(*icon, 48, pf8bit);
    icon->Selected = true;
    items.AddIcon(QStringLiteral("c"), std::move(icon));
    // A selected item without images has no source to convert. It is skipped without an error and
    // left out of the returned count.
    items.AddIcon(QStringLiteral("empty"), std::make_unique<TIcon>());
    items.GetIcon(1)->Selected = true;
    TConvertChoice choice; // 32 x 32 at 32 bits
    EXPECT_EQ(ConvertSelectedItems(items, choice), 1);
    const TIconImageList& images = items.GetIcon(0)->Images();
    ASSERT_EQ(images.Count(), 2);
    // The best source for 32 x 32 is the 48 x 48 one: it goes, the new image comes last.
    EXPECT_EQ(images[0]->GetWidth(), 16);
    EXPECT_EQ(images[1]->GetWidth(), 32);
    EXPECT_EQ(images[1]->GetBitsPerPixel(), 32);
}

// With 36 asked for, mode 0 resizes the 32-pixel image and leaves the 16-pixel one, while in mode
// 1 both widths stay. The call returns 1 in both modes, so the result can't be read as the number
// of images whose width changed.
TEST(LibraryImageOps, CanvasSizeModeZeroChangesOneImagePerItem)
{
    struct Case {
        int Mode;
        std::vector<int> Widths;
    };
    for (const Case& c : {Case{0, {16, 36}}, Case{1, {16, 32}}}) {
        SCOPED_TRACE(c.Mode);
        TIconList items;
        auto icon = std::make_unique<TIcon>();
        AddImage(*icon, 16, pf32bit);
        AddImage(*icon, 32, pf32bit);
        icon->Selected = true;
        items.AddIcon(QStringLiteral("a"), std::move(icon));
        TCanvasChoice choice;
        choice.Width = choice.Height = 36;
        choice.Mode = c.Mode;
        EXPECT_EQ(ResizeSelectedItems(items, choice), 1);
        std::vector<int> widths;
        for (const auto& image : items.GetIcon(0)->Images())
            widths.push_back(image->GetWidth());
        EXPECT_EQ(widths, c.Widths);
    }
}

TEST(LibraryImageOps, CanvasSizeReferenceSkipsItemsWithoutImages)
{
    TIconList items;
    items.AddIcon(QStringLiteral("empty"), std::make_unique<TIcon>());
    auto icon = std::make_unique<TIcon>();
    AddImage(*icon, 24, pf32bit);
    items.AddIcon(QStringLiteral("b"), std::move(icon));
    int w = 0, h = 0;
    // Item 1 has an image, but being the given index is not enough: an item must be selected to
    // serve as the reference.
    EXPECT_FALSE(CanvasSizeReference(items, 1, w, h)) << "nothing selected";
    items.GetIcon(0)->Selected = true;
    EXPECT_FALSE(CanvasSizeReference(items, 0, w, h));
    items.GetIcon(1)->Selected = true;
    // Index 0 is selected but empty, so the size comes from the next selected item that has an
    // image, here 24 from item 1.
    ASSERT_TRUE(CanvasSizeReference(items, 0, w, h));
    EXPECT_EQ(w, 24);
    TCanvasChoice choice;
    choice.Width = choice.Height = 30;
    // Both items are selected, but only the one with an image counts, and the empty one must not
    // gain an image.
    EXPECT_EQ(ResizeSelectedItems(items, choice), 1);
    EXPECT_EQ(items.GetIcon(0)->Images().Count(), 0);
}

TEST(LibraryImageOps, SampleFallsBackToThePlaceholder)
{
    TIconList items;
    items.AddIcon(QStringLiteral("a"), AllDepths());
    TBitmap picture, mask;
    // Item 0 has images and is the given index, yet it isn't selected, so the placeholder is
    // returned.
    GetEffectSample(items, 0, false, picture, mask);
    ASSERT_EQ(picture.Width(), 64);
    ASSERT_EQ(picture.PixelFormat(), pf32bit);
    EXPECT_EQ(P32(picture, 32, 32), 0xFF000000u);
    EXPECT_EQ(P32(picture, 16, 16), 0xFF000000u);
    EXPECT_EQ(P32(picture, 48, 48) >> 24, 0u);
    // The probes sit on the edges of the black shape: 16 is still inside, while 15 and 48 are
    // already outside and fully transparent.
    EXPECT_EQ(P32(picture, 15, 40) >> 24, 0u);
    // A selected item: its best image; preferring 32 bits picks the 32-bit one of equal size.
    items.GetIcon(0)->Selected = true;
    // The index -1 names no item, so the sample has to be found through the selection. All four
    // images are 16 x 16, which leaves the depth preference to decide.
    GetEffectSample(items, -1, true, picture, mask);
    EXPECT_EQ(picture.Width(), 16);
    EXPECT_EQ(picture.PixelFormat(), pf32bit);
    // An exact 48 x 48 32-bit image of the current item wins.
    auto big = std::make_unique<TIcon>();
    AddImage(*big, 48, pf32bit);
    big->Selected = true;
    items.AddIcon(QStringLiteral("big"), std::move(big));
    // The given index is 0, whose images are only 16 x 16, while the 48 x 48 one belongs to item
    // 1. The search therefore goes on through the selected items until the exact size is found.
    GetEffectSample(items, 0, false, picture, mask);
    EXPECT_EQ(picture.Width(), 48);
}

} // namespace
} // namespace glint
