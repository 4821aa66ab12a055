// Image operations on the floating selection and on the image, and the clipboard under the
// offscreen platform: copy and paste back, a resized selection, a PNG with partial alpha, and a
// vector picture pasted at a chosen size.
#include "canvas/model/pixelcanvas.h"
#include "canvas/model/imageops.h"

#include "foundation/clipboard.h"
#include "graphics/bitmapops.h"
#include "appbase/model/settings.h"
#include "iconformats/icon.h"
#include "iconformats/iconproject.h"
#include "iconformats/iconimage.h"
#include "platform/colormatch.h"
#include "platform/bitmap_qt.h"
#include "support/ClipboardFixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

namespace glint {
namespace {

// A w x h 32-bit image whose pixel (x, y) is opaque with red x and green y.
struct Image32 {
    // The box is given an image held by icon, and history is built on box. Members are destroyed
    // in reverse order of declaration, so icon, which holds the image, has to stay first.
    TIcon icon;
    TPixelCanvas box;
    TEditHistory history{box};
    Image32(int w, int h)
    {
        TBitmap b(w, h, pf32bit);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                PutStored(b.ScanLine(y), x, pf32bit, 0xFF000000u | uint32_t(x) << 16 | uint32_t(y) << 8);
        icon.Images().AddBitmap(b, nullptr, 0);
        box.SetIconImage(icon.Images().Get(0));
    }
    uint32_t At(int x, int y) const { return GetStored(box.CurrentImage()->ScanLine(y), x, pf32bit); }
    // The value the constructor stored at (x, y), so a moved pixel tells where it came from:
    // Made(3, 1) is 0xFF030100.
    static uint32_t Made(int x, int y) { return 0xFF000000u | uint32_t(x) << 16 | uint32_t(y) << 8; }
};

TEST(CanvasOperations, AFlippedSelectionLeavesTheImageAndCommitsWithoutVacating)
{
    Image32 i(8, 4);
    i.box.SetColorB(ColorTransparent);
    // Right and bottom are exclusive, so this covers the pixels (0, 0) and (1, 0). Source and
    // destination are the same rectangle, so the flipped pair is committed exactly where it was
    // lifted.
    i.box.Selection().SourceRect = i.box.Selection().DestRect = {0, 0, 2, 1};
    i.box.Selection().LiftSelection();
    // LiftSelection is followed by setting both flags by hand. With them set, FlipHorizontal turns
    // the floating picture, and the image keeps its pixels until the commit.
    i.box.Selection().FrameVisible = i.box.Selection().FrameActive = true;
    FlipHorizontal(i.box);
    EXPECT_EQ(i.At(0, 0), Image32::Made(0, 0));
    EXPECT_EQ(GetStored(i.box.Selection().SelectionImage.ScanLine(0), 0, pf32bit), Image32::Made(1, 0));
    EXPECT_TRUE(i.history.Modified());
    i.box.Selection().CommitSelection();
    EXPECT_EQ(i.At(0, 0), Image32::Made(1, 0));
    EXPECT_EQ(i.At(1, 0), Image32::Made(0, 0));
    EXPECT_EQ(i.history.ChangeCount(), 2); // the flip and the commit
}

TEST(CanvasOperations, RotationsOfAWideImageAndSelection)
{
    Image32 i(32, 16);
    i.box.Viewport().Resize(300, 200);
    i.box.Viewport().SetScale(4);
    Rotate(i.box, 90);
    ASSERT_EQ(i.box.CurrentImage()->Width(), 16);
    EXPECT_EQ(i.box.CurrentImage()->Height(), 32);
    EXPECT_EQ(i.box.ImageRect, (TRect{0, 0, 16, 32}));
    // The ranges follow the turned image: 16 columns at scale 4 plus 5 give 69, and 32 rows give
    // 133.
    EXPECT_EQ(i.box.Viewport().RangeX, 16 * 4 + 5);
    EXPECT_EQ(i.box.Viewport().RangeY, 32 * 4 + 5);

    Image32 s(64, 64);
    s.box.Selection().SourceRect = {0, 0, 32, 16};
    s.box.Selection().LiftSelection();
    // Moved away from its source, the selection shows which corner the turn keeps: the top-left
    // (5, 6) stays, and the 16 x 32 result ends at 5 + 16 = 21 and 6 + 32 = 38.
    s.box.Selection().DestRect = {5, 6, 37, 22};
    s.box.Selection().FrameVisible = s.box.Selection().FrameActive = true;
    Rotate(s.box, 90);
    EXPECT_EQ(s.box.Selection().SelectionImage.Width(), 16);
    EXPECT_EQ(s.box.Selection().SelectionImage.Height(), 32);
    EXPECT_EQ(s.box.Selection().DestRect, (TRect{5, 6, 21, 38}));
    // A turned selection counts as new content, although it was lifted from the image.
    EXPECT_TRUE(s.box.Selection().NewContent);
    EXPECT_EQ(s.At(0, 0), Image32::Made(0, 0)); // the image waits for the commit

    // An angle that is no quarter turn records the step and changes nothing.
    Image32 n(4, 4);
    Rotate(n.box, 45);
    EXPECT_TRUE(n.history.List().CanUndo());
    EXPECT_EQ(n.At(3, 0), Image32::Made(3, 0));
}

TEST(CanvasOperations, RollNegativeAndStroke)
{
    Image32 i(4, 2);
    // A roll by one column moves pixels to the right and wraps round: column 3 comes back in at
    // column 0, and what was at (0, 1) is found at (1, 1), still in its own row.
    Roll(i.box, 1, 0);
    EXPECT_EQ(i.At(0, 0), Image32::Made(3, 0));
    EXPECT_EQ(i.At(1, 1), Image32::Made(0, 1));

    // Only red, only opaque pixels.
    TIcon icon;
    TBitmap b(2, 1, pf24bit), mask(2, 1, pf1bit);
    // A TColor holds blue, green, red from the high byte down, so red is 0x40 here. Its negative
    // is 0xFF - 0x40 = 0xBF, and with green and blue switched off the result is 0x2030BF.
    WriteColor(b, 0, 0, 0x203040);
    WriteColor(b, 1, 0, 0);
    // White in the mask means transparent. The colour below it is black, whose red would turn to
    // 0xFF if the mask were ignored.
    WriteColor(mask, 1, 0, clWhite);
    icon.Images().AddBitmap(b, &mask);
    TPixelCanvas box;
    TEditHistory history{box};
    box.SetIconImage(icon.Images().Get(0));
    Negative(box, true, false, false);
    EXPECT_EQ(ReadColor(*box.Image(), 0, 0), 0x2030BFu);
    EXPECT_EQ(ReadColor(*box.Image(), 1, 0), 0u); // transparent: left alone

    // A red outline at alpha 128 around an opaque square on a transparent 32-bit image.
    TIcon square;
    TBitmap s;
    SetupBitmap32Filled(s, 8, 8, 0);
    // FillRect32 takes a stored pixel, where 0x0000FF is blue; right and bottom are exclusive, so
    // the square covers 3 to 4 in both directions.
    FillRect32(s, 0xFF0000FFu, TRect{3, 3, 5, 5});
    square.Images().AddBitmap(s, nullptr, 0);
    TPixelCanvas stroked;
    stroked.SetIconImage(square.Images().Get(0));
    // As a TColor 0x0000FF is red, which reads back from the stored pixel as 0xFF0000 and so
    // differs from the blue square.
    stroked.SetColorA(0x0000FF);
    stroked.SetAlphaA(128);
    Stroke(stroked);
    // (3, 2) lies just above the top-left pixel of the square, where the outline falls. Its alpha
    // is checked as a range, above 0 and at most the 128 of colour A; the far corner has to stay
    // empty.
    const uint32_t outline = GetStored(stroked.Image()->ScanLine(2), 3, pf32bit);
    EXPECT_EQ(outline & 0xFFFFFF, 0xFF0000u);
    EXPECT_GT(outline >> 24, 0u);
    EXPECT_LE(outline >> 24, 128u);
    EXPECT_EQ(GetStored(stroked.Image()->ScanLine(0), 0, pf32bit), 0u);
}

TEST(CanvasOperations, AHiddenLayerRefusesBeforeAnythingChanges)
{
    Image32 i(4, 4);
    TIconLayersList list;
    i.box.SetLayers(&list, i.icon.Images().Get(0));
    list.GetLayer(0)->Hidden = true;
    i.box.SetCurrentLayer(-1);
    EXPECT_THROW(FlipVertical(i.box), Exception);
    EXPECT_EQ(i.At(0, 0), Image32::Made(0, 0));
    // The refusal comes before a history step is recorded, so a failed operation leaves nothing to
    // undo.
    EXPECT_EQ(i.history.ChangeCount(), 0);
    // The list is declared after the fixture and is destroyed before it, so the box has to let go
    // of it here.
    i.box.SetLayers(nullptr, i.icon.Images().Get(0));
}

// ---- Clipboard ----

class CanvasClipboard : public test::ClipboardFixture {};

// A 6 x 4 image of the given format in a canvas with a history, with transparency in the form that
// depth uses: a mask below 32 bits, alpha in the pixels at 32.
struct Depth {
    TIcon icon;
    TPixelCanvas box;
    TEditHistory history{box};
    explicit Depth(TPixelFormat format)
    {
        TBitmap b(6, 4, format), mask(6, 4, pf1bit);
        // White where x + y divides by 3, otherwise red in odd columns and black in even ones: (3,
        // 0) is white, (1, 0) red and (2, 0) black.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x)
                WriteColor(b, x, y, (x + y) % 3 == 0 ? 0xFFFFFF : (x % 2 ? 0x0000FF : 0));
        WriteColor(mask, 5, 3, clWhite);
        if (format == pf32bit) {
            // Column 5 is given the alpha bits 0x40 and the others 0xFF, so the copy also has to
            // carry partial alpha. The OR can add bits but not clear them, so it builds on the
            // alpha WriteColor left.
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 6; ++x)
                    PutStored(b.ScanLine(y), x, pf32bit, GetStored(b.ScanLine(y), x, pf32bit) | (x == 5 ? 0x40000000u : 0xFF000000u));
            icon.Images().AddBitmap(b, nullptr, 0);
        }
        else
            icon.Images().AddBitmap(b, &mask);
        box.SetIconImage(icon.Images().Get(0));
    }
};

TEST_F(CanvasClipboard, CopyAndPasteBackPerDepth)
{
    for (TPixelFormat format : {pf1bit, pf4bit, pf8bit, pf24bit, pf32bit}) {
        Depth from(format);
        from.box.Selection().SelectAll();
        from.box.CopyToClipboard(TColorSettings());
        // The receiving canvas starts with the same picture. Erasing it with green as colour B
        // makes sure that a match below comes from the paste.
        Depth to(format);
        to.box.SetColorB(0x00FF00);
        to.box.Erase();
        to.box.PasteFromClipboard();
        ASSERT_TRUE(to.box.Selection().FrameActive) << format;
        to.box.Selection().DestRect = {0, 0, 6, 4};
        // The image is 6 wide, so a source starting at x = 6 lies outside it and the commit has no
        // pixel of the image to vacate.
        to.box.Selection().SourceRect = {6, 0, 12, 4}; // new content, moved onto the whole image
        to.box.Selection().CommitSelection();
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) {
                // At 32 bits the stored values are compared, alpha included; below that a colour
                // counts together with its mask bit.
                if (format == pf32bit) {
                    ASSERT_EQ(GetStored(to.box.Image()->ScanLine(y), x, pf32bit),
                              GetStored(from.box.Image()->ScanLine(y), x, pf32bit)) << x << "," << y;
                } else {
                    ASSERT_EQ(MaskedColorAt(*to.box.Image(), *to.box.Mask(), x, y),
                              MaskedColorAt(*from.box.Image(), *from.box.Mask(), x, y))
                        << format << " at " << x << "," << y;
                }
            }
    }
}

TEST_F(CanvasClipboard, AResizedSelectionIsCopiedAtItsShownSize)
{
    Depth d(pf24bit);
    d.box.Selection().SelectAll();
    // SelectAll takes the 6 x 4 image; doubling the destination alone leaves the lifted picture as
    // it was, so the copy has to do the scaling.
    d.box.Selection().DestRect = {0, 0, 12, 8};
    d.box.CopyToClipboard(TColorSettings());
    const QImage copied = RusClipboard().GetImage();
    EXPECT_EQ(copied.size(), QSize(12, 8));
}

TEST_F(CanvasClipboard, APngWithPartialAlphaPastesWithAMaskAtEighty)
{
    QImage png(3, 1, QImage::Format_ARGB32);
    png.setPixel(0, 0, qRgba(10, 20, 30, 255));
    // Alpha 79 and 80 lie on either side of the limit: 79 becomes a white, transparent mask bit
    // and 80 a black, opaque one.
    png.setPixel(1, 0, qRgba(10, 20, 30, 79));
    png.setPixel(2, 0, qRgba(10, 20, 30, 80));
    RusClipboard().SetImage(png);
    Depth d(pf24bit);
    d.box.PasteFromClipboard();
    ASSERT_EQ(d.box.Selection().SelectionImage.Width(), 3);
    EXPECT_EQ(d.box.Selection().SelectionImage.PixelFormat(), pf24bit);
    EXPECT_EQ(ReadColor(d.box.Selection().SelectionMask, 0, 0), 0u);
    EXPECT_EQ(ReadColor(d.box.Selection().SelectionMask, 1, 0), 0xFFFFFFu);
    EXPECT_EQ(ReadColor(d.box.Selection().SelectionMask, 2, 0), 0u);
}

TEST_F(CanvasClipboard, AVectorPictureAloneIsPastedAtAChosenSize)
{
    const QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'>"
                           "<rect x='0' y='0' width='10' height='10' fill='#ff0000'/></svg>";
    RusClipboard().SetFormat(QStringLiteral("image/svg+xml"), svg);
    Depth d(pf32bit);
    // The 10 x 10 drawing is stretched to fill 20 x 12 without keeping its proportions. The
    // selection may be larger than the 6 x 4 image and starts at the top-left corner.
    d.box.PasteMetafile(20, 12);
    ASSERT_TRUE(d.box.Selection().FrameActive);
    EXPECT_EQ(d.box.Selection().SelectionImage.Width(), 20);
    EXPECT_EQ(d.box.Selection().SelectionImage.Height(), 12);
    EXPECT_EQ(GetStored(d.box.Selection().SelectionImage.ScanLine(5), 5, pf32bit), 0xFFFF0000u);
    EXPECT_EQ(d.box.Selection().DestRect, (TRect{0, 0, 20, 12}));
}

TEST_F(CanvasClipboard, PastingCommitsTheSelectionThatFloats)
{
    Depth d(pf24bit);
    d.box.SetColorB(0x00FF00);
    d.box.Selection().SourceRect = {0, 0, 1, 1};
    d.box.Selection().LiftSelection();
    d.box.Selection().DestRect = {5, 0, 6, 1};
    d.box.Selection().FrameVisible = d.box.Selection().FrameActive = true;
    // Lifting leaves the image alone, so this still reads the white of (0, 0). The destination (5,
    // 0) is red at first, so finding white there proves the commit.
    const TColor moved = ReadColor(*d.box.Image(), 0, 0);
    QImage png(1, 1, QImage::Format_ARGB32);
    png.fill(qRgba(1, 2, 3, 255));
    RusClipboard().SetImage(png);
    d.box.PasteFromClipboard();
    EXPECT_EQ(ReadColor(*d.box.Image(), 5, 0), moved);
    // The vacated source pixel takes colour B.
    EXPECT_EQ(ReadColor(*d.box.Image(), 0, 0), 0x00FF00u);
    EXPECT_EQ(d.history.ChangeCount(), 2); // the commit and the paste
    EXPECT_TRUE(d.box.Selection().NewContent);
}

} // namespace
} // namespace glint
