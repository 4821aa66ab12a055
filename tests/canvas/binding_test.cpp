// Binding the canvas to real icon images: edits made through the canvas land in the document's
// image in its own depth, palette and hot-spot pair, and an icon saved from it reads back, through
// icoutils and Pillow, as the canvas's pixels.
#include "canvas/model/pixelcanvas.h"
#include "support/CanvasEvents.h"

#include "graphics/bitmapops.h"
#include "iconformats/icon.h"
#include "iconformats/iconproject.h"
#include "iconformats/iconimage.h"
#include "platform/colormatch.h"
#include "canvas/CanvasSupport.h"
#include "support/Oracle.h"
#include "support/CaseName.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace glint {
namespace {

// Paints three pixels through the canvas in the image's own terms: a colour the image can hold
// exactly, a transparent pixel and (below 32 bits) an inverted one.
void PaintThroughCanvas(TPixelCanvas& box)
{
    box.Road().Edit(QStringLiteral("Pen"), [&] {
        TBitmap& image = *box.CurrentImage();
        switch (image.PixelFormat()) {
        case pf32bit:
            PutStored(image.ScanLine(0), 0, pf32bit, 0x80123456u);
            PutStored(image.ScanLine(0), 1, pf32bit, 0);
            break;
        case pf24bit:
            WriteColor(image, 0, 0, 0x123456);
            break;
        default: // a palette entry, so the colour is stored exactly
            WriteColor(image, 0, 0, image.PaletteColor(image.PaletteSize() - 1));
            break;
        }
        if (image.PixelFormat() != pf32bit) {
            WriteColor(*box.Mask(), 0, 0, clBlack);
            WriteColor(*box.Mask(), 1, 0, clWhite);
            WriteColor(image, 1, 0, clBlack);
            WriteColor(*box.Mask(), 2, 0, clWhite);
            WriteColor(image, 2, 0, clWhite);
        }
    });
}

struct BindingCase {
    const char* file;
    int bits, width, height;
    int16_t hotX, hotY; // as read, or as set for the Mac marks
    bool markMac;
};

class CanvasBinding : public testing::TestWithParam<BindingCase> {};

TEST_P(CanvasBinding, EditsLandInTheDocumentAndReadBackThroughOtherTools)
{
    const BindingCase& c = GetParam();
    TIcon icon;
    if (QLatin1String(c.file).endsWith(QLatin1String(".cur")))
        ASSERT_TRUE(icon.LoadFromCursorFile(Fixture(c.file)));
    else
        ASSERT_TRUE(icon.LoadFromFile(Fixture(c.file)));
    TIconImage& image = *icon.Images().Get(0);
    if (c.markMac) {
        image.HotSpotX = IcnsImageMark;
        image.HotSpotY = Icns2xMark;
    }
    image.Packed = true;
    const std::vector<TColor> palette = [&] {
        TBitmap colour;
        image.Render(nullptr, &colour, ColorNone, nullptr);
        return colour.PaletteColors();
    }();

    TPixelCanvas box;
    TEditHistory history{box};
    test::CanvasEvents events(box);
    box.SetIconImage(&image);
    ASSERT_EQ(box.Image()->Width(), c.width);
    PaintThroughCanvas(box);
    EXPECT_EQ(events.Changed, 1);
    EXPECT_EQ(history.ChangeCount(), 1);

    // The document's image holds the canvas's pixels in its own depth and palette.
    EXPECT_EQ(image.GetBitsPerPixel(), c.bits);
    EXPECT_EQ(image.GetWidth(), c.width);
    EXPECT_EQ(image.GetHeight(), c.height);
    EXPECT_EQ(image.HotSpotX, c.hotX);
    EXPECT_EQ(image.HotSpotY, c.hotY);
    EXPECT_TRUE(image.Packed);
    TBitmap colour, mask;
    image.Render(nullptr, &colour, ColorNone, &mask);
    if (c.bits <= 8) {
        EXPECT_EQ(colour.PaletteColors(), palette);
    }
    TPixelCanvas reread;
    reread.SetIconImage(&image);
    EXPECT_EQ(CanvasRGBA(reread), CanvasRGBA(box));

    // Saved by our writer, extracted by icotool, read by Pillow.
    image.Packed = false; // icotool extracts bitmap images; packed ones are PNG already
    EXPECT_EQ(IcotoolPillowRGBA(icon), CanvasRGBA(box));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, CanvasBinding,
                         testing::Values(BindingCase{"folder-music-16-1bit.ico", 1, 16, 16, 0, 0, false},
                                         BindingCase{"folder-music-16-4bit.ico", 4, 16, 16, 0, 0, false},
                                         BindingCase{"folder-32-8bit.ico", 8, 32, 32, 0, 0, false},
                                         BindingCase{"edit-copy-24-24bit.ico", 24, 24, 24, IcnsImageMark, Icns2xMark, true},
                                         BindingCase{"folder-32-32bit.ico", 32, 32, 32, 0, 0, false},
                                         BindingCase{"folder-48x32-32bit.ico", 32, 48, 32, 0, 0, false},
                                         BindingCase{"folder-music-16-hotspot.cur", 32, 16, 16, 5, 7, false}),
                         [](const auto& info) { return test::CaseName({info.param.file}); });

// An icon of two 16 x 16 32-bit images, each filled with its own colour.
struct TwoImages {
    TIcon icon;
    TwoImages()
    {
        for (uint32_t fill : {0xFF0000FFu, 0xFF00FF00u}) {
            TBitmap b;
            SetupBitmap32Filled(b, 16, 16, fill);
            icon.Images().AddBitmap(b, nullptr, 0);
        }
    }
    TIconImage* A() { return icon.Images().Get(0); }
    TIconImage* B() { return icon.Images().Get(1); }
};

void PaintPixel(TPixelCanvas& box, int x, uint32_t value)
{
    box.Road().Edit(QStringLiteral("Pen"), [&] { PutStored(box.CurrentImage()->ScanLine(0), x, pf32bit, value); });
}

uint32_t PixelOf(const TPixelCanvas& box, int x) { return GetStored(box.CurrentImage()->ScanLine(0), x, pf32bit); }

TEST(CanvasHistory, EachImageKeepsItsOwnHistoryAndCounter)
{
    TwoImages icon;
    TPixelCanvas box;
    TEditHistory history{box};
    const auto show = [&](TIconImage* image) { ShowImage(box, history, image); };
    show(icon.A());
    PaintPixel(box, 0, 0xFF111111u);
    PaintPixel(box, 1, 0xFF222222u);
    history.Undo(); // A: counter 1, one step to redo
    show(icon.B());
    EXPECT_EQ(history.ChangeCount(), 0);
    EXPECT_FALSE(history.List().CanUndo());
    PaintPixel(box, 0, 0xFF333333u);
    history.ClearModified();
    show(icon.A());
    EXPECT_EQ(history.ChangeCount(), 1);
    EXPECT_EQ(PixelOf(box, 0), 0xFF111111u);
    EXPECT_EQ(PixelOf(box, 1), 0xFF0000FFu);
    history.Redo();
    EXPECT_EQ(PixelOf(box, 1), 0xFF222222u);
    EXPECT_EQ(history.ChangeCount(), 2);
    history.Undo();
    history.Undo();
    EXPECT_EQ(PixelOf(box, 0), 0xFF0000FFu);
    EXPECT_EQ(history.ChangeCount(), 0);
    // B was saved after its step: back on B nothing differs from the saved state, one undo goes
    // past it and one redo comes back to it.
    show(icon.B());
    EXPECT_EQ(history.ChangeCount(), 0);
    EXPECT_FALSE(history.Modified());
    EXPECT_TRUE(history.List().CanUndo());
    history.Undo();
    EXPECT_EQ(history.ChangeCount(), -1);
    EXPECT_TRUE(history.Modified());
    history.Redo();
    EXPECT_EQ(history.ChangeCount(), 0);
    EXPECT_FALSE(history.Modified());
    // Binding the same image again starts afresh.
    show(icon.B());
    EXPECT_EQ(history.ChangeCount(), 0);
    EXPECT_FALSE(history.List().CanUndo());
    EXPECT_EQ(PixelOf(box, 0), 0xFF333333u);
}

TEST(CanvasHistory, PushUndoRedoCount)
{
    TwoImages icon;
    TPixelCanvas box;
    TEditHistory history{box};
    box.SetIconImage(icon.A());
    std::vector<int> counts;
    history.PushUndo(QStringLiteral("A"));
    counts.push_back(history.ChangeCount());
    history.PushUndo(QStringLiteral("B"));
    counts.push_back(history.ChangeCount());
    history.Undo();
    counts.push_back(history.ChangeCount());
    EXPECT_TRUE(history.Modified());
    history.Redo();
    counts.push_back(history.ChangeCount());
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 1, 2}));
    history.Undo();
    history.Undo();
    EXPECT_EQ(history.ChangeCount(), 0);
    EXPECT_FALSE(history.Modified());
    // A floating selection moved away from where it was lifted counts as a change.
    box.Selection().FrameActive = true;
    box.Selection().SourceRect = box.Selection().DestRect = {0, 0, 4, 4};
    EXPECT_FALSE(history.Modified());
    box.Selection().DestRect = {1, 0, 5, 4};
    EXPECT_TRUE(history.Modified());
}

TEST(CanvasHistory, SnapshotLayoutOfAnImage)
{
    TwoImages icon;
    TPixelCanvas box;
    TEditHistory history{box};
    box.SetIconImage(icon.A());
    history.PushUndo(QStringLiteral("A"));
    const QByteArray s = history.List().Snapshot(0);
    TMemoryStream image, mask;
    box.Image()->SaveToStream(image);
    box.Mask()->SaveToStream(mask);
    QByteArray expected;
    const auto putLength = [&](qsizetype n) {
        for (int i = 0; i < 4; ++i)
            expected += char((n >> (8 * i)) & 0xFF);
    };
    putLength(image.Size());
    expected += image.Bytes();
    putLength(mask.Size());
    expected += mask.Bytes();
    EXPECT_EQ(s, expected);
}

// Each binding gives Image the bound image's own pixels and format, though the pixel memory of
// the image bound before is reused: an 8-bit image after a 32-bit one, and an image without data
// after one with data, which leaves Image as a new bitmap.
TEST(CanvasReload, EachImageIsDecodedAfreshInTheReusedMemory)
{
    TwoImages icon;
    TBitmap eight;
    SetupBitmapFilled(eight, 16, 16, pf8bit, clRed);
    icon.icon.Images().AddBitmap(eight, nullptr, 0);
    icon.icon.Images().Add(std::make_unique<TIconImage>());
    TPixelCanvas box;
    TEditHistory history{box};
    box.SetIconImage(icon.A());
    box.SetIconImage(icon.icon.Images().Get(2));
    TBitmap expected, mask;
    icon.icon.Images().Get(2)->Render(nullptr, &expected, ColorNone, &mask);
    ASSERT_EQ(box.Image()->PixelFormat(), pf8bit);
    EXPECT_EQ(box.Image()->PaletteColors(), expected.PaletteColors());
    EXPECT_EQ(std::vector<uint8_t>(box.Image()->Bits(), box.Image()->Bits() + box.Image()->BitsSize()),
              std::vector<uint8_t>(expected.Bits(), expected.Bits() + expected.BitsSize()));
    EXPECT_EQ(box.Selection().SelectionImage.PixelFormat(), pf8bit);

    box.SetIconImage(icon.icon.Images().Get(3));
    EXPECT_TRUE(box.Image()->Empty());
    EXPECT_EQ(box.Image()->PixelFormat(), pfDevice);
    EXPECT_EQ(box.Image()->PaletteSize(), 0);
}

TEST(CanvasHistory, UndoOfACropRestoresTheSize)
{
    TwoImages icon;
    TPixelCanvas box;
    TEditHistory history{box};
    box.SetIconImage(icon.A());
    box.Road().Edit(QStringLiteral("Crop"), [&] {
        box.Image()->SetSize(8, 4);
        box.Mask()->SetSize(8, 4);
    });
    box.ImageResized();
    EXPECT_EQ(icon.A()->GetWidth(), 8);
    EXPECT_EQ(box.ViewBuffer.Width(), 8);
    history.Undo();
    EXPECT_EQ(box.Image()->Width(), 16);
    EXPECT_EQ(box.Image()->Height(), 16);
    EXPECT_EQ(box.ViewBuffer.Width(), 16);
    EXPECT_EQ(icon.A()->GetWidth(), 16);
    EXPECT_EQ(icon.A()->GetHeight(), 16);
    history.Redo();
    EXPECT_EQ(icon.A()->GetWidth(), 8);
}

TEST(CanvasHistory, AFailedEditPutsThePixelsBack)
{
    TwoImages icon;
    TPixelCanvas box;
    TEditHistory history{box};
    box.SetIconImage(icon.A());
    EXPECT_THROW(box.Road().Edit(QStringLiteral("Pen"),
                          [&] {
                              PutStored(box.Image()->ScanLine(0), 0, pf32bit, 0xFF999999u);
                              throw Exception(QStringLiteral("half-way"));
                          }),
                 Exception);
    EXPECT_EQ(PixelOf(box, 0), 0xFF0000FFu);
    EXPECT_EQ(history.ChangeCount(), 0);
    EXPECT_FALSE(history.List().CanUndo());
    TBitmap colour;
    icon.A()->Render(nullptr, &colour, ColorNone, nullptr);
    EXPECT_EQ(GetStored(colour.ScanLine(0), 0, pf32bit), 0xFF0000FFu);
}

// A layer list of three 4 x 4 layers; layer 1 hidden.
struct ThreeLayers {
    TwoImages icon;
    TIconLayersList list;
    ThreeLayers()
    {
        list.Assign(*icon.A());
        list.AddLayerFrom(*icon.B());
        list.AddLayerFrom(*icon.A());
        list.GetLayer(1)->Hidden = true;
    }
};

TEST(CanvasLayers, SetCurrentLayerClampsAndKeepsOnNegative)
{
    ThreeLayers l;
    TPixelCanvas box;
    TEditHistory history{box};
    box.SetLayers(&l.list, l.icon.A());
    struct Case {
        int index, current;
        bool hidden;
    };
    const Case cases[] = {{1, 1, true}, {7, 2, false}, {-1, 2, false}, {0, 0, false}, {-1, 0, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(box.SetCurrentLayer(c.index), c.hidden) << c.index;
        EXPECT_EQ(box.CurrentLayer(), c.current) << c.index;
    }
}

TEST(CanvasLayers, AHiddenLayerRefusesEditsButNotTheThreeExemptSteps)
{
    ThreeLayers l;
    TPixelCanvas box;
    TEditHistory history{box};
    box.SetLayers(&l.list, l.icon.A());
    ASSERT_TRUE(box.SetCurrentLayer(1));
    // The kind decides, not the caption: a change captioned as a layer step is refused all the same.
    struct Case {
        TEditStep step;
        const char* name; // the caption the step is recorded under
        bool refused;
    };
    const Case cases[] = {{TStepKind::NewLayer, "New layer", false},
                          {TStepKind::DuplicateLayer, "Duplicate image", false},
                          {TStepKind::DeleteLayer, "Delete image", false},
                          {QStringLiteral("Area"), "Area", true},
                          {QStringLiteral("new layer"), "new layer", true},
                          {QStringLiteral("Delete image "), "Delete image ", true},
                          {QStringLiteral("New layer"), "New layer", true},
                          {QStringLiteral("Duplicate image"), "Duplicate image", true}};
    for (const Case& c : cases) {
        const int before = history.List().Count();
        if (c.refused) {
            try {
                history.PushUndo(c.step);
                ADD_FAILURE() << c.name << " was recorded";
            } catch (const Exception& e) {
                EXPECT_EQ(e.Message(), QStringLiteral("Layer is hidden. Make it visible to modify."));
            }
            EXPECT_EQ(history.List().Count(), before) << c.name;
        } else {
            history.PushUndo(c.step);
            EXPECT_EQ(history.List().Count(), before + 1) << c.name;
            EXPECT_EQ(history.List().Caption(before), QLatin1String(c.name));
        }
    }
}

TEST(CanvasLayers, RoundTripWritesTheFlattenedLayersAndStartsAfresh)
{
    ThreeLayers l;
    TPixelCanvas box;
    TEditHistory history{box};
    box.SetIconImage(l.icon.A());
    PaintPixel(box, 3, 0xFF444444u); // a step in single-image mode
    ShowLayers(box, history, &l.list, l.icon.A());
    EXPECT_TRUE(box.HasLayers());
    // The history starts afresh; the change made before the switch still counts.
    EXPECT_EQ(history.ChangeCount(), 1);
    EXPECT_TRUE(history.Modified());
    EXPECT_FALSE(history.List().CanUndo());
    // Layer 0 is the top layer: what it holds is what the flattened image shows.
    box.Road().Edit(QStringLiteral("Pen"), [&] { PutStored(box.CurrentImage()->ScanLine(0), 0, pf32bit, 0xFF555555u); });
    const QByteArray snapshot = history.List().Snapshot(0);
    EXPECT_EQ(snapshot.left(4), QByteArray(4, 0)); // the layer layout starts with 0
    ShowLayers(box, history, nullptr, l.icon.A());
    EXPECT_FALSE(box.HasLayers());
    EXPECT_EQ(history.ChangeCount(), 2);
    EXPECT_FALSE(history.List().CanUndo());
    // Saved, then switched: nothing differs from the saved state.
    history.ClearModified();
    ShowLayers(box, history, &l.list, l.icon.A());
    EXPECT_FALSE(history.Modified());
    ShowLayers(box, history, nullptr, l.icon.A());
    EXPECT_FALSE(history.Modified());
    EXPECT_EQ(PixelOf(box, 0), 0xFF555555u);
    TBitmap colour;
    l.icon.A()->Render(nullptr, &colour, ColorNone, nullptr);
    EXPECT_EQ(GetStored(colour.ScanLine(0), 0, pf32bit), 0xFF555555u);
}

TEST(CanvasLayers, UndoInLayerModeRestoresTheLayers)
{
    ThreeLayers l;
    TPixelCanvas box;
    TEditHistory history{box};
    box.SetLayers(&l.list, l.icon.A());
    box.SetCurrentLayer(2);
    box.Road().Edit(QStringLiteral("Pen"), [&] { PutStored(box.CurrentImage()->ScanLine(0), 0, pf32bit, 0xFF666666u); });
    history.Undo();
    EXPECT_EQ(box.CurrentLayer(), 2);
    EXPECT_EQ(GetStored(l.list.GetLayer(2)->Bitmap().ScanLine(0), 0, pf32bit), 0xFF0000FFu);
    history.Redo();
    EXPECT_EQ(GetStored(l.list.GetLayer(2)->Bitmap().ScanLine(0), 0, pf32bit), 0xFF666666u);
}

TEST(CanvasView, ViewBufferShowsMaskedPixelsOverTheTransparencyColour)
{
    TIcon icon;
    ASSERT_TRUE(icon.LoadFromFile(Fixture("edit-copy-24-24bit.ico")));
    TPixelCanvas box;
    TEditHistory history{box};
    box.Viewport().TransparencyColor = 0x00336699;
    box.SetIconImage(icon.Images().Get(0));
    PaintThroughCanvas(box);
    // (1, 0) transparent: the background; (2, 0) inverted: its complement; (0, 0) the image.
    EXPECT_EQ(GetStored(box.ViewBuffer.ScanLine(0), 1, pf32bit) & 0xFFFFFF, 0x00996633u);
    EXPECT_EQ(GetStored(box.ViewBuffer.ScanLine(0), 2, pf32bit) & 0xFFFFFF, ~0x00996633u & 0xFFFFFF);
    EXPECT_EQ(SwapRB(GetStored(box.ViewBuffer.ScanLine(0), 0, pf32bit) & 0xFFFFFF),
              ReadColor(*box.Image(), 0, 0) & 0xFFFFFF);
}

TEST(CanvasView, TheViewFollowsEachStepSwitchAndUndo)
{
    TwoImages icon;
    TPixelCanvas box;
    TEditHistory history{box};
    const auto show = [&](TIconImage* image) { ShowImage(box, history, image); };
    box.Viewport().TransparencyColor = 0x00336699;
    const auto viewAt = [&](int x) { return GetStored(box.ViewBuffer.ScanLine(0), x, pf32bit) & 0xFFFFFF; };
    show(icon.A());
    EXPECT_EQ(viewAt(0), 0x0000FFu);
    PaintPixel(box, 0, 0xFF111111u);
    EXPECT_EQ(viewAt(0), 0x111111u);
    PaintPixel(box, 1, 0); // transparent: the background shows
    PaintPixel(box, 2, 0xFF222222u);
    EXPECT_EQ(viewAt(1), 0x996633u);
    EXPECT_EQ(viewAt(2), 0x222222u);
    show(icon.B());
    EXPECT_EQ(viewAt(0), 0x00FF00u);
    show(icon.A());
    history.Undo();
    EXPECT_EQ(viewAt(2), 0x0000FFu);
    EXPECT_EQ(viewAt(1), 0x996633u);
    EXPECT_EQ(viewAt(0), 0x111111u);
}

} // namespace
} // namespace glint
