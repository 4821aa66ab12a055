// The finished icon of the adjusting tool: effects, shadow, background and styles per size, the
// styles file and the thumbnail strip.
#include "dialogs/model/iconadjusting_result.h"

#include "graphics/bitmapops.h"
#include "iconformats/icon.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/memoryzip.h"
#include "iconformats/iconcollection.h"
#include "platform/colormatch.h"
#include "platform/streams.h"
#include "platform/bitmap.h"
#include "dialogs/model/iconadjusting_engine.h"
#include "support/Oracle.h"

#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace glint {
namespace {

// ARGB: red 0x20, green and blue 0x80. Read back as a TColor, with red in the low byte, the same
// colour is 0x808020.
constexpr uint32_t Teal = 0xFF208080;

// A 32-bit icon of 16, 32 and 48 pixels: an opaque teal square with a transparent border.
void MakeBase(TIcon& base)
{
    TBitmap picture;
    SetupBitmap32Filled(picture, 48, 48, 0);
    // The square begins at pixel 6 and ends before 42, so 6 clear pixels remain on each side. The
    // pixel checks below depend on these edges.
    FillRect32(picture, Teal, TRect{6, 6, 42, 42});
    // One flag per size slot, smallest first: slots 0, 2 and 3 are 16, 32 and 48, and slot 5 is
    // 256. TAdjustEffects::Shadow uses the same slot numbers.
    const bool sizes[6] = {true, false, true, true, false, false};
    MakeIconFromBitmap(picture, base, false, true, true, 5, 0, clNone, sizes);
}

struct Result {
    TIcon rich, plain, thumb;
};

void Update(const TIcon& base, const TAdjustEffects& e, Result& r, const TIconLibrary* styles = nullptr)
{
    // The three icons of Result are passed as targets by pointer, so r must outlive the call. A
    // null styles pointer runs the adjustment without a style library.
    UpdateResult(base, e, styles, TAdjustIcons{&r.rich, &r.plain, &r.thumb});
}

std::unique_ptr<TBitmap> Pixels(const TIcon& icon, int size, int depth)
{
    // A missing image is reported with EXPECT, since ASSERT can't be used in a function that
    // returns a value. The null check then keeps the helper from rendering through a null pointer.
    auto b = std::make_unique<TBitmap>();
    const TIconImage* image = icon.FindExactImage(size, size, depth);
    EXPECT_TRUE(image) << size << "x" << depth;
    if (image)
        image->Render(nullptr, b.get(), ColorNone, nullptr);
    return b;
}

QByteArray DataOf(const TIcon& icon, int size, int depth)
{
    // Compares images by their stored bytes, not by rendered pixels. A missing image gives an
    // empty array, which differs from the data of one that exists.
    const TIconImage* image = icon.FindExactImage(size, size, depth);
    return image ? image->Data() : QByteArray();
}

// A style entry: for each size a circle mask, a one-pixel overlay, and (when plain) the same pair
// for 256-colour results.
std::unique_ptr<TIcon> CircleStyle(std::initializer_list<int> sizes, bool plain)
{
    auto entry = std::make_unique<TIcon>();
    for (int s : sizes) {
        TBitmap circle, overlay;
        SetupBitmap32Filled(circle, s, s, 0);
        // The centre lies between pixels for even sizes. For 48 it is 23.5 and the squared radius
        // is 552.25: pixel (6, 6) has 2 * 17.5 * 17.5 = 612.5 and falls outside, while (24, 7) has
        // 0.25 + 272.25 = 272.5 and stays inside. The style tests check just these two pixels.
        const double c = (s - 1) / 2.0;
        for (int y = 0; y < s; ++y)
            for (int x = 0; x < s; ++x)
                if ((x - c) * (x - c) + (y - c) * (y - c) <= c * c)
                    SetPixel32(circle, x, y, 0xFFFFFFFF);
        SetupBitmap32Filled(overlay, s, s, 0);
        // One opaque red pixel in a clear overlay, at (24, 24) for size 48, shows whether the
        // overlay was applied.
        SetPixel32(overlay, s / 2, s / 2, 0xFFFF0000);
        // The order is what gives an element its role: mask, overlay, then the same pair again for
        // 256-colour results. With plain set, each size takes four places in the entry.
        for (int k = 0; k < (plain ? 2 : 1); ++k) {
            entry->Images().AddBitmap(circle, nullptr, 0);
            entry->Images().AddBitmap(overlay, nullptr, 0);
        }
    }
    return entry;
}

TEST(IconResult, NothingChosenGivesEachImageAndAn8BitCopy)
{
    TIcon base;
    MakeBase(base);
    Result r;
    Update(base, TAdjustEffects{}, r);
    // Three sizes, each as a 32-bit image and an 8-bit copy.
    ASSERT_EQ(r.plain.Images().Count(), 6);
    for (int s : {16, 32, 48}) {
        // With no effect chosen the 32-bit images must come through byte for byte, not merely look
        // alike.
        EXPECT_EQ(DataOf(r.plain, s, 32), DataOf(base, s, 32)) << s;
        auto copy = Pixels(r.plain, s, 8);
        EXPECT_EQ(ReadColor(*copy, s / 2, s / 2), TColor(0x808020)) << s;
    }
    // Largest first, 8-bit images before 32-bit ones.
    EXPECT_EQ(r.plain.Images()[0]->GetBitsPerPixel(), 8);
    EXPECT_EQ(r.plain.Images()[0]->GetWidth(), 48);
}

TEST(IconResult, OpacityReachesThe256ColourImagesOnlyWithBackground)
{
    TIcon base;
    MakeBase(base);
    for (bool background : {false, true}) {
        SCOPED_TRACE(background);
        TAdjustEffects plainFx, fadedFx;
        // Both runs share the background setting, so opacity is the only difference between them.
        plainFx.MergeBG = fadedFx.MergeBG = background;
        // Minus 50 percent of 255, rounded as noted below, takes 128 off a full alpha and leaves
        // 255 - 128 = 127.
        fadedFx.Opacity = -50;
        Result plain, faded;
        Update(base, plainFx, plain);
        Update(base, fadedFx, faded);
        // -127.5 rounds to -128.
        if (!background)
            EXPECT_EQ(GetPixel32(*Pixels(faded.plain, 48, 32), 24, 24) >> 24, 127u);
        EXPECT_NE(DataOf(faded.plain, 48, 32), DataOf(plain.plain, 48, 32));
        // The expected inequality is the flag itself. Without a background the change is in the
        // alpha channel, which a 256-colour image doesn't hold; with one, the faded colours are
        // mixed into the pixels.
        EXPECT_EQ(DataOf(faded.plain, 48, 8) != DataOf(plain.plain, 48, 8), background);
    }
}

TEST(IconResult, ShadowOnlyWhereSwitchedOn)
{
    TIcon base;
    MakeBase(base);
    for (bool background : {false, true}) {
        SCOPED_TRACE(background);
        TAdjustEffects none, shadow;
        none.MergeBG = shadow.MergeBG = background;
        shadow.Shadow[3] = true;  // 48
        Result a, b;
        Update(base, none, a);
        Update(base, shadow, b);
        // Switching the shadow on for one size must leave the data of the others untouched, with
        // or without a background.
        EXPECT_EQ(DataOf(a.plain, 32, 32), DataOf(b.plain, 32, 32));
        EXPECT_EQ(DataOf(a.plain, 16, 32), DataOf(b.plain, 16, 32));
        // A soft shadow shows in the 256-colour image only once it is blended onto a background.
        EXPECT_EQ(DataOf(a.plain, 48, 8) != DataOf(b.plain, 48, 8), background);
        if (!background) {
            auto shadowed = Pixels(b.plain, 48, 32);
            // The square moved one pixel up-left; its shadow lies below-right of it.
            EXPECT_EQ(GetPixel32(*shadowed, 5, 5), Teal);
            // The square covered rows 6 to 41 and now covers 5 to 40, so row 41 is the first one
            // it uncovers. What shows there must be pure black with some alpha, which is the
            // shadow alone.
            const uint32_t below = GetPixel32(*shadowed, 30, 41);
            EXPECT_GT(below >> 24, 0u);
            EXPECT_EQ(below & 0xFFFFFF, 0u);
        }
    }
}

TEST(IconResult, StyleShapesTheSizesItHas)
{
    TIcon base;
    MakeBase(base);
    TIconLibrary styles;
    styles.Icons.AddIcon("circle", CircleStyle({32, 48}, true));
    TAdjustEffects e;
    // Style numbers start at 1 for the first library entry; thumbnail slot 0 is likewise the
    // picture without a style.
    e.StyleIndex = 1;
    Result plainRun, styled;
    Update(base, TAdjustEffects{}, plainRun);
    Update(base, e, styled, &styles);
    // No 16-pixel elements: unstyled.
    EXPECT_EQ(DataOf(styled.plain, 16, 32), DataOf(plainRun.plain, 16, 32));
    EXPECT_EQ(DataOf(styled.plain, 16, 8), DataOf(plainRun.plain, 16, 8));
    // The 48-pixel square becomes a circle: its corner inside the square is cut away, its edge
    // middle stays; the overlay's pixel sits in the centre.
    auto circle = Pixels(styled.plain, 48, 32);
    EXPECT_EQ(GetPixel32(*circle, 6, 6) >> 24, 0u);
    EXPECT_EQ(GetPixel32(*circle, 24, 7), Teal);
    EXPECT_EQ(GetPixel32(*circle, 24, 24), 0xFFFF0000u);
    // An 8-bit image has no alpha to read, so the cut is checked in its mask, where white is
    // transparent and black opaque.
    auto copyMask = std::make_unique<TBitmap>();
    styled.plain.FindExactImage(48, 48, 8)->Render(nullptr, nullptr, ColorNone, copyMask.get());
    EXPECT_EQ(ReadColor(*copyMask, 6, 6), clWhite);
    EXPECT_EQ(ReadColor(*copyMask, 24, 7), clBlack);
    // The thumbnail icon is taken before the style.
    EXPECT_EQ(DataOf(styled.thumb, 48, 32), DataOf(plainRun.plain, 48, 32));
}

TEST(IconResult, StyleWithoutPlainMaskLeavesThe256ColourImagesUnstyled)
{
    TIcon base;
    MakeBase(base);
    TIconLibrary styles;
    // This entry has only the first mask and overlay for 48, with no second pair for 256-colour
    // results.
    styles.Icons.AddIcon("short", CircleStyle({48}, false));
    TAdjustEffects e;
    e.StyleIndex = 1;
    Result plainRun, styled;
    Update(base, TAdjustEffects{}, plainRun);
    Update(base, e, styled, &styles);
    // The same run must style one depth and leave the other alone: the 32-bit corner is cut, while
    // the 8-bit data equals that of the unstyled run.
    EXPECT_EQ(GetPixel32(*Pixels(styled.plain, 48, 32), 6, 6) >> 24, 0u);
    EXPECT_EQ(DataOf(styled.plain, 48, 8), DataOf(plainRun.plain, 48, 8));
}

TEST(IconResult, StyleThumbnailStrip)
{
    TIcon base;
    MakeBase(base);
    TIconLibrary styles;
    styles.Icons.AddIcon("circle", CircleStyle({48}, true));
    // This style lacks 48-pixel elements, so its slot must show the plain picture instead of being
    // left out. Slots then still match style numbers.
    styles.Icons.AddIcon("none for 48", CircleStyle({32}, true));
    Result r;
    Update(base, TAdjustEffects{}, r);
    TBitmap strip;
    MakeStyleThumbnails(r.thumb, &styles, clYellow, strip);
    ASSERT_EQ(strip.Width(), 48);
    // One 48-pixel slot for the unstyled picture and one for each of the two styles, stacked
    // downwards: 144 pixels. Slot n starts at row 48 * n.
    ASSERT_EQ(strip.Height(), 48 * 3);
    EXPECT_EQ(ReadColor(strip, 8, 8), TColor(0x808020));        // slot 0: the square
    EXPECT_EQ(ReadColor(strip, 0, 0), clYellow);                  // its transparent border
    EXPECT_EQ(ReadColor(strip, 6, 48 + 6), clYellow);             // slot 1: cut by the circle
    EXPECT_EQ(ReadColor(strip, 24, 48 + 24), clRed);              // with the overlay
    EXPECT_EQ(ReadColor(strip, 8, 96 + 8), TColor(0x808020));     // slot 2: no 48 element

    // With neither a picture nor a library the strip shrinks from three slots to one, and that
    // slot is white, not the yellow passed in.
    TIcon empty;
    MakeStyleThumbnails(empty, nullptr, clYellow, strip);
    EXPECT_EQ(strip.Height(), 48);
    EXPECT_EQ(ReadColor(strip, 0, 0), clWhite);
}

TEST(IconResult, StylesFileLoading)
{
    QTemporaryDir dir;
    TIconList items;
    items.AddIcon("circle", CircleStyle({16, 48}, true));
    TMemoryStream collection;
    // The collection is written to memory and stored as the single zip entry, so the loader is
    // tested on a file made by the program's own writers.
    WriteIconCollectionStream(collection, items, TLibrarySources());
    TZipMemoFile zip;
    zip.SetEntryData(zip.AddEntry("styles.icc"), collection.Bytes());
    const QString good = dir.filePath("styles.zip");
    zip.SaveToFile(good);
    const QString damaged = dir.filePath("damaged.zip");
    // A zip file keeps its directory at the end, so the first 40 bytes alone can't be read as an
    // archive.
    test::WriteWholeFile(damaged, test::ReadWholeFile(good).left(40));
    const QString empty = dir.filePath("empty.zip");
    TZipMemoFile().SaveToFile(empty);
    const struct {
        QString path;
        int count;
    } cases[] = {
        {good, 1},
        {damaged, 0},
        {empty, 0},
        {dir.filePath("missing.zip"), 0},
    };
    // Each failure must end in an empty library and not in an exception, which would fail the test
    // here.
    for (const auto& c : cases) {
        TIconLibrary library;
        LoadStylesLibrary(c.path, library);
        EXPECT_EQ(library.GetCount(), c.count) << c.path.toStdString();
    }
    TIconLibrary library;
    LoadStylesLibrary(good, library);
    ASSERT_EQ(library.GetCount(), 1);
    const TStyleElements el = FindStyleElements(*library.GetIcon(0), 48);
    // The 16-pixel size comes first and takes elements 0 to 3, so the mask for 48 is element 4.
    EXPECT_EQ(el.Mask, 4);
    EXPECT_TRUE(el.Overlay && el.PlainMask && el.PlainOverlay);
    // An index of -1 says that the style has no elements for this size.
    EXPECT_EQ(FindStyleElements(*library.GetIcon(0), 32).Mask, -1);
}

TEST(IconResult, StylesFileOfTheBuild)
{
    const QString path = QStringLiteral(GLINT_BINARY_DIR "/data/styles.zip");
    QByteArray listing;
    // An outside tool lists the archive, one entry per line, so the count doesn't depend on the
    // program's own zip reader.
    ASSERT_TRUE(test::RunOracle("bsdtar", {"-tf", path}, "libarchive-tools", &listing));
    EXPECT_EQ(listing.trimmed().split('\n').size(), 1) << listing.toStdString();

    TIconLibrary styles;
    LoadStylesLibrary(path, styles);
    ASSERT_EQ(styles.GetCount(), 3);
    // Every style must have its four elements at each size of AdjustSizes; otherwise some sizes of
    // a result would stay unstyled, as the tests above show.
    for (int k = 0; k < 3; ++k)
        for (int s : AdjustSizes) {
            const TStyleElements el = FindStyleElements(*styles.GetIcon(k), s);
            EXPECT_TRUE(el.Mask >= 0 && el.Overlay && el.PlainMask && el.PlainOverlay) << k << " " << s;
        }

    // The first style makes an opaque square round.
    TBitmap square;
    SetupBitmap32Filled(square, 256, 256, Teal);
    TIcon base;
    const bool sizes[6] = {false, false, false, false, false, true};
    MakeIconFromBitmap(square, base, false, true, true, 5, 0, clNone, sizes);
    TAdjustEffects e;
    e.StyleIndex = 1;
    Result r;
    Update(base, e, r, &styles);
    auto round = Pixels(r.plain, 256, 32);
    for (int angle = 0; angle < 360; angle += 30) {
        const double a = angle * 3.14159265358979 / 180;
        const int inX = int(128 + 120 * std::cos(a)), inY = int(128 + 120 * std::sin(a));
        // Dividing by the larger of |cos| and |sin| stretches the direction out to the square's
        // edge; 0.99 keeps the point just inside the picture. At 30 degrees this gives (253, 200),
        // about 145 pixels from the centre and so beyond the circle, while the inner point is only
        // 120 away.
        const int outX = int(128 + 127 * std::cos(a) / std::max(std::abs(std::cos(a)), std::abs(std::sin(a))) * 0.99);
        const int outY = int(128 + 127 * std::sin(a) / std::max(std::abs(std::cos(a)), std::abs(std::sin(a))) * 0.99);
        EXPECT_EQ(GetPixel32(*round, inX, inY) >> 24, 255u) << angle;
        // On the axes the circle reaches almost to the square's edge, so the stretched point lies
        // inside it and can't be expected to be clear.
        if (angle % 90 != 0)
            EXPECT_EQ(GetPixel32(*round, outX, outY) >> 24, 0u) << angle;
    }
}

} // namespace
} // namespace glint
