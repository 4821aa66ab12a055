// The floating selection: commits of a moved, copied and new selection under every switch and
// colour B, worked out by hand on a row of four pixels; pasting with the depth adaptation, the
// 8-bit palette, erase, the modified state and the mode switch that commits.
#include "canvas/model/pixelcanvas.h"
#include "canvas/model/canvastools.h"

#include "graphics/bitmapops.h"
#include "iconformats/icon.h"
#include "iconformats/iconproject.h"
#include "iconformats/iconimage.h"
#include "platform/colormatch.h"

#include <gtest/gtest.h>

#include <vector>

namespace glint {
namespace {

constexpr TColor T = ColorTransparent, I = ColorInverted;
// TColor keeps red in the low byte, so Red is 0x0000FF here, while the stored 32-bit pixels
// further down are written alpha, red, green, blue and have red as 0xFFFF0000.
constexpr TColor Red = 0x0000FF, Green = 0x008000, Blue = 0xFF0000, Yellow = 0x00FFFF, White = 0xFFFFFF, Lime = 0x00FF00;

// A 4 x 1 image of a depth: red, transparent, green, blue (palettes hold those and yellow).
struct Row {
    // The order of these members matters: they are destroyed in reverse, so the history goes
    // before the box it was built on, and the box before the icon that holds its image.
    TIcon icon;
    TPixelCanvas box;
    TEditHistory history{box};
    explicit Row(TPixelFormat format, std::vector<TColor> pixels = {Red, T, Green, Blue})
    {
        TBitmap colour(int(pixels.size()), 1, format), mask(int(pixels.size()), 1, pf1bit);
        if (IsPaletteFormat(format)) {
            // One bit has room for two colours, so the default pixels do not fit that depth and a
            // pf1bit row must be given pixels made of 0, White, T and I.
            const std::vector<TColor> palette = format == pf1bit ? std::vector<TColor>{0, White}
                                                                 : std::vector<TColor>{0, Red, Green, Blue, Yellow, White};
            colour.SetPaletteColors(palette);
        }
        for (int x = 0; x < int(pixels.size()); ++x) {
            // Transparent and inverted pixels both have a white mask; the colour underneath tells
            // them apart, black for transparent and white for inverted.
            const bool masked = pixels[size_t(x)] == T || pixels[size_t(x)] == I;
            WriteColor(colour, x, 0, pixels[size_t(x)] == I ? White : masked ? 0 : pixels[size_t(x)]);
            WriteColor(mask, x, 0, masked ? White : 0);
        }
        icon.Images().AddBitmap(colour, &mask);
        box.SetIconImage(icon.Images().Get(0));
    }
    std::vector<TColor> Pixels() const
    {
        // Colour and mask are folded into one value per pixel, so a single comparison with an
        // expected row covers both bitmaps.
        std::vector<TColor> out;
        for (int x = 0; x < box.Image()->Width(); ++x)
            out.push_back(MaskedColorAt(*box.Image(), *box.Mask(), x, 0));
        return out;
    }
};

// What happens to the source at commit: Moved fills it with colour B, CopyOnMove (Ctrl) leaves it
// as it was, and NewContent has no source in the image to vacate.
enum class Kind { Moved, CopyOnMove, NewContent };

// Pixels 0 and 1 lifted and moved onto 2 and 3 (or, as new content, the same two pixels pasted there).
void MoveAndCommit(TPixelCanvas& box, Kind kind)
{
    // Right and bottom are exclusive, so this is pixels 0 and 1. The rectangle has to be set
    // before the lift, which takes its pixels from there.
    box.Selection().SourceRect = {0, 0, 2, 1};
    box.Selection().LiftSelection();
    if (kind == Kind::NewContent)
        box.Selection().FitSelectionFrame();
    // The destination is set after the lift and the optional fit. It does not overlap the source,
    // so the vacated pixels and the written ones can be checked apart.
    box.Selection().CopyOnMove = kind == Kind::CopyOnMove;
    box.Selection().DestRect = {2, 0, 4, 1};
    box.Selection().FrameVisible = box.Selection().FrameActive = true;
    box.Selection().CommitSelection();
}

// One commit on the default row red, transparent, green, blue; expect is the whole row afterwards,
// pixels 0 and 1 being the source and 2 and 3 the destination.
struct MaskedCase {
    const char* what;
    bool transparency, blend;
    // Colour B has two roles: it fills the vacated source, and with Image Transparency on it is
    // also the colour that does not cover what lies below.
    TColor b;
    Kind kind;
    std::vector<TColor> expect;
};

// Take the red B case: the source turns red, red. The lifted red equals B, so green stays at pixel
// 2; the lifted transparent pixel is not B, so it is written and pixel 3 loses its blue. Blend
// Images goes by the mask instead: red covers green, and the masked pixel lets blue stay whatever
// B is.
const MaskedCase kMaskedCases[] = {
    {"moved, colour B left behind", false, false, Yellow, Kind::Moved, {Yellow, Yellow, Red, T}},
    {"moved, transparent B", false, false, T, Kind::Moved, {T, T, Red, T}},
    {"moved, inverted B", false, false, I, Kind::Moved, {I, I, Red, T}},
    {"Ctrl: the source stays", false, false, Yellow, Kind::CopyOnMove, {Red, T, Red, T}},
    {"new content vacates nothing", false, false, Yellow, Kind::NewContent, {Red, T, Red, T}},
    {"Image Transparency, transparent B: transparent pixels see through", true, false, T, Kind::Moved, {T, T, Red, Blue}},
    {"Image Transparency, red B: red does not cover", true, false, Red, Kind::Moved, {Red, Red, Green, T}},
    {"Image Transparency, inverted B: only inverted pixels see through", true, false, I, Kind::Moved, {I, I, Red, T}},
    {"Blend Images: masked pixels see through", false, true, Yellow, Kind::Moved, {Yellow, Yellow, Red, Blue}},
    {"Blend Images with Ctrl", false, true, Yellow, Kind::CopyOnMove, {Red, T, Red, Blue}},
    {"Image Transparency on new content", true, false, T, Kind::NewContent, {Red, T, Red, Blue}},
};

// The same table must hold for palette and true-colour images. The palettes built by Row contain
// each plain colour used in the table, so no expected value is blurred by colour matching.
TEST(SelectionCommit, MaskedDepths)
{
    for (TPixelFormat format : {pf4bit, pf8bit, pf24bit})
        for (const MaskedCase& c : kMaskedCases) {
            // A new row for each case, because a commit changes the pixels, the switches stay set
            // and the change count is expected to start from zero.
            Row r(format);
            r.box.SetColorB(c.b);
            r.box.Selection().SetImageTransparency(c.transparency);
            r.box.Selection().SetBlendImages(c.blend);
            MoveAndCommit(r.box, c.kind);
            EXPECT_EQ(r.Pixels(), c.expect) << c.what << ", " << format << " bits format";
            EXPECT_FALSE(r.box.Selection().FrameActive);
            // Filling the source and writing the destination count together as one change, so one
            // undo has to cover both.
            EXPECT_EQ(r.history.ChangeCount(), 1) << c.what;
        }
}

// Black and transparent are moved onto black and white. Without Image Transparency the transparent
// pixel replaces the white one; with it and a transparent B, white stays at pixel 3.
TEST(SelectionCommit, OneBit)
{
    struct Case {
        bool transparency;
        TColor b;
        std::vector<TColor> expect;
    };
    for (const Case& c : {Case{false, White, {White, White, 0, T}}, Case{false, I, {I, I, 0, T}},
                          Case{true, T, {T, T, 0, White}}}) {
        Row r(pf1bit, {0, T, 0, White});
        r.box.SetColorB(c.b);
        r.box.Selection().SetImageTransparency(c.transparency);
        MoveAndCommit(r.box, Kind::Moved);
        EXPECT_EQ(r.Pixels(), c.expect) << c.b;
    }
}

// 32 bits: red, alpha-0, blue at alpha 128, white.
struct Row32 {
    TIcon icon;
    TIconLayersList list;
    TPixelCanvas box;
    TEditHistory history{box};
    explicit Row32(bool layers)
    {
        TBitmap b(4, 1, pf32bit);
        // Alpha takes the place of the mask at this depth: the pixels cover opaque, fully
        // transparent and half-transparent (0x80 is 128), and no mask is passed with the bitmap.
        const uint32_t px[4] = {0xFFFF0000u, 0, 0x800000FFu, 0xFFFFFFFFu};
        for (int x = 0; x < 4; ++x)
            PutStored(b.ScanLine(0), x, pf32bit, px[x]);
        icon.Images().AddBitmap(b, nullptr, 0);
        box.SetIconImage(icon.Images().Get(0));
        // With layers the same image is edited through the list, so both set-ups start from equal
        // pixels and can share one table of results.
        if (layers)
            box.SetLayers(&list, icon.Images().Get(0));
    }
    // A destructor's body runs before the members are destroyed, so the box is detached from the
    // list while list, image and history all still exist.
    ~Row32()
    {
        if (box.HasLayers())
            box.SetLayers(nullptr, icon.Images().Get(0));
    }
    std::vector<uint32_t> Pixels() const
    {
        // Reading through CurrentImage lets the same check serve the plain image and the layer.
        std::vector<uint32_t> out;
        for (int x = 0; x < 4; ++x)
            out.push_back(GetStored(box.CurrentImage()->ScanLine(0), x, pf32bit));
        return out;
    }
};

TEST(SelectionCommit, ThirtyTwoBitsAndLayers)
{
    struct Case {
        const char* what;
        bool transparency, blend;
        TColor b;
        uint8_t alpha;
        Kind kind;
        std::vector<uint32_t> expect;
    };
    // The expected blend comes from the same pixel function the bitmap code offers, so the check
    // is about which pixel goes over which and not about rounding.
    const uint32_t blended = BlendPixelOver(0x800000FFu, 0xFFFFFFFFu);
    // Alpha 200 is 0xC8, so green B leaves 0xC8008000 in the vacated pixels: colour B brings its
    // own alpha here. In the last two cases opaque red replaces the half-transparent blue, while
    // the alpha-0 pixel leaves white as it was.
    const Case cases[] = {
        {"transparent B", false, false, T, 0, Kind::Moved, {0, 0, 0xFFFF0000u, 0}},
        {"green B at alpha 200", false, false, Green, 200, Kind::Moved, {0xC8008000u, 0xC8008000u, 0xFFFF0000u, 0}},
        {"Ctrl", false, false, T, 0, Kind::CopyOnMove, {0xFFFF0000u, 0, 0xFFFF0000u, 0}},
        {"new content", false, false, T, 0, Kind::NewContent, {0xFFFF0000u, 0, 0xFFFF0000u, 0}},
        {"Image Transparency: alpha 0 sees through", true, false, T, 0, Kind::Moved, {0, 0, 0xFFFF0000u, 0xFFFFFFFFu}},
        {"Blend Images composites over what stays", false, true, T, 0, Kind::Moved, {0, 0, 0xFFFF0000u, 0xFFFFFFFFu}},
    };
    for (bool layers : {false, true})
        for (const Case& c : cases) {
            Row32 r(layers);
            r.box.SetColorB(c.b);
            r.box.SetAlphaB(c.alpha);
            r.box.Selection().SetImageTransparency(c.transparency);
            r.box.Selection().SetBlendImages(c.blend);
            MoveAndCommit(r.box, c.kind);
            EXPECT_EQ(r.Pixels(), c.expect) << c.what << (layers ? " (layer)" : "");
        }
    // Blending a half-transparent pixel over white.
    Row32 r(false);
    // The table lifts only opaque and alpha-0 pixels, for which blending and skipping give the
    // same result. Lifting pixel 2, at alpha 128, onto white needs a real mix.
    r.box.Selection().SourceRect = {2, 0, 3, 1};
    r.box.Selection().LiftSelection();
    r.box.Selection().SetBlendImages(true);
    r.box.Selection().CopyOnMove = true;
    r.box.Selection().DestRect = {3, 0, 4, 1};
    r.box.Selection().FrameActive = true;
    r.box.Selection().CommitSelection();
    EXPECT_EQ(r.Pixels()[3], blended);
}

// Lifting alone does not make the image modified. The state follows the distance between DestRect
// and SourceRect, so moving the selection back removes the change and the commit records no step.
TEST(SelectionCommit, LiftedButNotMovedIsNotAChange)
{
    Row r(pf24bit);
    r.box.Selection().SelectAll();
    EXPECT_FALSE(r.history.Modified());
    // Nothing is committed yet: a selection that floats away from its source already counts as a
    // modification. The rectangle may reach past the image's right edge.
    r.box.Selection().DestRect = {1, 0, 5, 1};
    EXPECT_TRUE(r.history.Modified());
    r.box.Selection().DestRect = r.box.Selection().SourceRect;
    r.box.Selection().CommitSelection();
    EXPECT_EQ(r.history.ChangeCount(), 0);
    EXPECT_FALSE(r.history.List().CanUndo());
}

// Choosing a mode must write a floating selection first, or its pixels would be lost. Red goes
// from pixel 0 to 3, and yellow fills the place it left.
TEST(SelectionCommit, ChoosingTheSelectorAgainCommitsAMovedSelection)
{
    Row r(pf24bit);
    r.box.SetColorB(Yellow);
    r.box.Selection().SourceRect = {0, 0, 1, 1};
    r.box.Selection().LiftSelection();
    r.box.Selection().DestRect = {3, 0, 4, 1};
    r.box.Selection().FrameVisible = r.box.Selection().FrameActive = true;
    r.box.SetMode(tmSelector);
    EXPECT_EQ(r.Pixels(), (std::vector<TColor>{Yellow, T, Green, Red}));
    EXPECT_FALSE(r.box.Selection().FrameVisible);
}

// Erase works on the place the selection came from, not where it floats: pixels 2 and 3 become
// transparent, 0 and 1 under the frame keep red and transparent, and the lifted green and blue are
// discarded.
TEST(SelectionErase, AMovedSelectionClearsItsSourceAndIsDropped)
{
    Row r(pf24bit);
    r.box.SetColorB(T);
    r.box.Selection().SourceRect = {2, 0, 4, 1};
    r.box.Selection().LiftSelection();
    r.box.Selection().DestRect = {0, 0, 2, 1};
    r.box.Selection().FrameVisible = r.box.Selection().FrameActive = true;
    r.box.Erase();
    EXPECT_EQ(r.Pixels(), (std::vector<TColor>{Red, T, T, T}));
    EXPECT_FALSE(r.box.Selection().FrameActive);
    // Without a selection the whole image.
    r.box.SetColorB(Yellow);
    // The formerly masked pixels must come out plain yellow too, so filling with an ordinary
    // colour has to clear the mask as well.
    r.box.Erase();
    EXPECT_EQ(r.Pixels(), (std::vector<TColor>{Yellow, Yellow, Yellow, Yellow}));
}

TEST(SelectionPaste, DepthAdaptationAndPlace)
{
    // A 32-bit picture with partial alpha pasted into a 24-bit image: 24 bits, mask where alpha < 80.
    Row r(pf24bit);
    // A paste with zero width is ignored and leaves no undo step.
    r.box.Selection().PasteImage(0, 16);
    EXPECT_FALSE(r.history.List().CanUndo());
    // The caller puts the picture into SelectionImage first; PasteImage then converts it in place
    // to the image's depth and builds SelectionMask from its alpha.
    SetupBitmap32Filled(r.box.Selection().SelectionImage, 3, 1, 0xFF00FF00u);
    // 0x4F is 79 and 0x50 is 80, the two sides of the threshold: the first becomes masked, the
    // second opaque.
    PutStored(r.box.Selection().SelectionImage.ScanLine(0), 1, pf32bit, 0x4F00FF00u);
    PutStored(r.box.Selection().SelectionImage.ScanLine(0), 2, pf32bit, 0x5000FF00u);
    r.box.Selection().PasteImage(3, 1);
    EXPECT_EQ(r.box.Selection().SelectionImage.PixelFormat(), pf24bit);
    EXPECT_EQ(ReadColor(r.box.Selection().SelectionMask, 0, 0), 0u);
    EXPECT_EQ(ReadColor(r.box.Selection().SelectionMask, 1, 0), White);
    EXPECT_EQ(ReadColor(r.box.Selection().SelectionMask, 2, 0), 0u);
    EXPECT_TRUE(r.box.Selection().FrameActive);
    EXPECT_TRUE(r.box.Selection().NewContent);
    EXPECT_EQ(r.box.Selection().DestRect, (TRect{0, 0, 3, 1}));
    // The paste can be undone while it still floats, before any commit.
    EXPECT_TRUE(r.history.List().CanUndo());
    // Shifted one pixel right, the paste leaves red at pixel 0 and writes lime, transparent, lime.
    // The masked middle pixel replaces green because neither see-through switch is on.
    r.box.Selection().DestRect = {1, 0, 4, 1};
    r.box.Selection().CommitSelection();
    EXPECT_EQ(r.Pixels(), (std::vector<TColor>{Red, Lime, T, Lime}));
}

// Lock RGB decides whether a colour missing from the palette may change that palette or has to
// settle for an entry already there.
TEST(SelectionPaste, EightBitPaletteRebuiltOrKept)
{
    for (bool lock : {false, true}) {
        Row r(pf8bit);
        r.box.ToolSettings().SetLockRGB(lock);
        // PaletteChanged is shared by both rounds, so it is cleared here; a value left true by the
        // unlocked round would spoil the locked one.
        PaletteChanged = false;
        SetupBitmap32Filled(r.box.Selection().SelectionImage, 1, 1, 0xFF123456u); // not in the palette
        r.box.Selection().PasteImage(1, 1);
        r.box.Selection().DestRect = {3, 0, 4, 1};
        r.box.Selection().CommitSelection();
        EXPECT_EQ(r.box.Image()->PixelFormat(), pf8bit);
        EXPECT_EQ(PaletteChanged, !lock);
        // The stored pixel 0xFF123456 reads as TColor 0x563412, red and blue swapped. For the
        // locked palette, red 18, green 52, blue 86 lies nearer to black than to Green: squared
        // distances 10424 and 13496.
        const TColor got = ReadColor(*r.box.Image(), 3, 0);
        if (lock)
            EXPECT_EQ(got, 0u) << "mapped to the nearest entry of the kept palette, black";
        else
            EXPECT_EQ(got, 0x563412u);
        // Pixels outside the paste must keep their colour even when the palette was rebuilt and
        // their indexes may have moved.
        EXPECT_EQ(ReadColor(*r.box.Image(), 0, 0), Red);
    }
}

// Source and destination are equal, which for a plain lifted selection means nothing to write.
// Fitting the frame turns it into new content, so the changed pixels are written and yellow
// appears nowhere.
TEST(SelectionFit, AFittedSelectionVacatesNothing)
{
    Row r(pf24bit);
    r.box.SetColorB(Yellow);
    r.box.Selection().SourceRect = {0, 0, 2, 1};
    r.box.Selection().LiftSelection();
    r.box.Selection().DestRect = r.box.Selection().SourceRect;
    r.box.Selection().FrameVisible = r.box.Selection().FrameActive = true;
    // An effect changed the selection in place.
    WriteColor(r.box.Selection().SelectionImage, 0, 0, Blue);
    // The fit comes after the pixels are changed and before the commit, so that the commit no
    // longer sees an unmoved selection.
    r.box.Selection().FitSelectionFrame();
    r.box.Selection().CommitSelection();
    EXPECT_EQ(r.Pixels(), (std::vector<TColor>{Blue, T, Green, Blue}));
}

TEST(SelectionRubberBand, TheCellsBetweenTwoClientPoints)
{
    TIcon icon;
    TBitmap b;
    SetupBitmap32Filled(b, 10, 10, 0xFF000000u);
    icon.Images().AddBitmap(b, nullptr, 0);
    TPixelCanvas box;
    TEditHistory history{box};
    box.SetIconImage(icon.Images().Get(0));
    // Ten pixels at scale 4 take 40 of the 100 client pixels, which leaves a margin of 30 on each
    // side. The cases rest on that origin, hence the assertion before them.
    box.Viewport().Resize(100, 100);
    box.Viewport().SetScale(4);
    ASSERT_EQ(box.Viewport().ImageToClient(0, 0), (TPoint{30, 30}));
    struct Case {
        TPoint p, q;
        bool square;
        TRect expect;
    };
    // Subtract 30 and divide by 4, rounding the near edge down and the far edge up: x from 31 to
    // 38 gives 0.25 to 2, cells 0 and 1. Equal points are an exception and give an empty band. In
    // the squared upward case 4 by 2 cells grow to 4 by 4 with the top at -2, and clipping leaves
    // two rows.
    const Case cases[] = {
        {{31, 31}, {31, 31}, false, {0, 0, 0, 0}},  // a click: nothing
        {{31, 31}, {38, 33}, false, {0, 0, 2, 1}},  // 38 lies on a cell line, 33 inside a cell
        {{38, 33}, {31, 31}, false, {0, 0, 2, 1}},  // the corners in either order
        {{20, 20}, {45, 45}, false, {0, 0, 4, 4}},  // left of and above the image: clipped
        {{31, 31}, {45, 35}, true, {0, 0, 4, 4}},   // Shift: the short side grows
        {{45, 35}, {31, 31}, true, {0, 0, 4, 2}},   // squared upwards, then clipped
        {{60, 60}, {95, 95}, false, {7, 7, 10, 10}}, // past the bottom-right
    };
    for (const Case& c : cases)
        EXPECT_EQ(SelectionBand(box, c.p, c.q, c.square), c.expect) << c.p.X << "," << c.p.Y << " " << c.q.X << "," << c.q.Y;
}

TEST(SelectionMove, ArrowKeysMoveTheSelectionOrRollTheImage)
{
    Row r(pf24bit);
    // Pixels pushed out on the right come back on the left, and the mask rolls along with the
    // colours, since the transparent pixel moves too.
    r.box.Selection().MoveSelection(1, 0); // no selection: the image rolls
    EXPECT_EQ(r.Pixels(), (std::vector<TColor>{Blue, Red, T, Green}));
    r.box.Selection().SourceRect = r.box.Selection().DestRect = {0, 0, 1, 1};
    r.box.Selection().LiftSelection();
    r.box.Selection().FrameVisible = r.box.Selection().FrameActive = true;
    // With an active selection the same call shifts DestRect by the given amount and leaves the
    // selection floating.
    r.box.Selection().MoveSelection(2, 0);
    EXPECT_EQ(r.box.Selection().DestRect, (TRect{2, 0, 3, 1}));
    EXPECT_TRUE(r.history.Modified());
}

// A refresh of the view has to commit a floating selection before going on: red lands on green at
// pixel 2 and yellow fills pixel 0.
TEST(SelectionCommit, UpdateViewWritesAMovedSelectionInsteadOfDroppingIt)
{
    Row r(pf24bit);
    r.box.SetColorB(Yellow);
    r.box.Selection().SourceRect = {0, 0, 1, 1};
    r.box.Selection().LiftSelection();
    r.box.Selection().DestRect = {2, 0, 3, 1};
    r.box.Selection().FrameVisible = r.box.Selection().FrameActive = true;
    r.box.Viewport().SetTransparencyColor(0x123456);
    r.box.UpdateView();
    EXPECT_EQ(r.Pixels(), (std::vector<TColor>{Yellow, T, Red, Blue}));
}

} // namespace
} // namespace glint
