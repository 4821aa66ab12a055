// The multi-image icon picture against icotool, and its assignment, resizing and clipboard forms.
#include "iconformats/bitmapfiles.h"
#include "iconformats/iconpicture.h"
#include "pe_fixtures.h"
#include "platform/dib.h"
#include "platform/endian.h"
#include "platform/paintcanvas.h"
#include "platform/streams.h"
#include <QImage>
#include <gtest/gtest.h>

using namespace glint;
using namespace glint::test;

namespace {

// QRgb keeps red in its third byte and TColor keeps it in the lowest, so the two ends swap:
// 0xFF102030 becomes 0x302010. Alpha is dropped and has to be checked separately.
TColor RgbOf(QRgb c) { return TColor(qRed(c) | (qGreen(c) << 8) | (qBlue(c) << 16)); }

// Every drawn pixel has icotool's colour; every pixel left in the transparent colour is one
// icotool shows (partly) transparent. Returns the number of transparent pixels.
int ExpectLikeIcotool(TExIconCursor& icon, int index, const QString& file, const QString& scratch) {
    // Moves the icon's current image and does not restore it, so callers that depend on the index
    // must set it again.
    icon.SetCurrentIndex(index);
    TBitmap ours;
    icon.AssignTo(ours);
    const QString png = scratch + QString("/x%1.png").arg(index);
    // icotool numbers images from 1, the icon from 0.
    RunOracle("icotool", {"-x", "-i", QString::number(index + 1), "-o", png, file}, "icoutils");
    const QImage theirs(png);
    EXPECT_EQ(theirs.width(), ours.Width()) << index;
    EXPECT_EQ(theirs.height(), ours.Height()) << index;
    // The sizes have already been reported as failures. Going on would read pixels outside the
    // smaller picture.
    if (theirs.size() != QSize(ours.Width(), ours.Height())) return 0;
    int transparent = 0, wrong = 0;
    for (int y = 0; y < ours.Height(); ++y)
        for (int x = 0; x < ours.Width(); ++x) {
            const TColor c = ours.Canvas().Pixel(x, y);
            const QRgb t = theirs.pixel(x, y);
            // An opaque source pixel that happens to have the transparent colour would count as
            // wrong, so test images must not contain one.
            if (c == icon.TransparentColor) {
                ++transparent;
                wrong += qAlpha(t) == 255;
            } else {
                wrong += RgbOf(t) != c;
            }
        }
    // Mistakes are counted and reported once per image, not once for each pixel.
    EXPECT_EQ(wrong, 0) << "image " << index;
    return transparent;
}

} // namespace

TEST(ExIcon, ReadsIcotoolFilesToItsPixels) {
    const PeFixtures& f = PeFixtures::Get();
    QTemporaryDir scratch;
    TExIcon icon;
    TMemoryStream ico(ReadWholeFile(f.Path("a.ico")));
    icon.LoadFromStream(ico);
    ASSERT_EQ(icon.ImageCount(), 6);
    // Five formats for six images: the last one is the PNG, which is checked on its own after the
    // loop.
    const TPixelFormat formats[] = {pf1bit, pf4bit, pf8bit, pf24bit, pf32bit};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(icon.Image(i)->PixelFormat, formats[i]) << i;
        const int transparent = ExpectLikeIcotool(icon, i, f.Path("a.ico"), scratch.path());
        // Images 0 and 4 must show some transparency; without this the comparison could pass on
        // pictures that never use the mask.
        if (i == 0 || i == 4) EXPECT_GT(transparent, 0) << i;
    }
    // The 256-pixel PNG: sides from the entry bytes, nothing drawn, not writable.
    EXPECT_TRUE(icon.Image(5)->IsPng);
    // A directory entry has one byte per side and 256 is stored as 0, so the width stays 0 here.
    EXPECT_EQ(icon.Image(5)->Width, 0);
    icon.SetCurrentIndex(5);
    TBitmap canvas(4, 4, pf24bit);
    icon.Draw(canvas.Canvas(), {0, 0, 4, 4});
    // The fresh canvas is still black, so drawing the PNG left it untouched and raised nothing.
    EXPECT_EQ(canvas.Canvas().Pixel(1, 1), clBlack);
    TMemoryStream out;
    try {
        icon.SaveToStream(out);
        ADD_FAILURE();
    } catch (const EInvalidGraphic& e) {
        EXPECT_EQ(e.Message(), "Invalid Icon or Cursor");
    }
    // The refused save must leave the chosen image as it was.
    EXPECT_EQ(icon.CurrentIndex(), 5);

    // An icon file is not a cursor, a cursor file not an icon.
    TExCursor cursor;
    // The earlier load moved the position. Without the rewind the cursor would fail for want of
    // data and not because the file is an icon.
    ico.SetPosition(0);
    EXPECT_THROW(cursor.LoadFromStream(ico), EInvalidGraphic);
    try {
        // Loading by file name reports a wrong kind with its own message, which is why it is tried
        // apart from the stream.
        cursor.LoadFromFile(f.Path("a.ico"));
        ADD_FAILURE();
    } catch (const EInvalidGraphic& e) {
        EXPECT_EQ(e.Message(), "Invalid cursor");
    }
    // Registered for both extensions.
    EXPECT_NE(dynamic_cast<TExIcon*>(TPicture::CreateGraphic("ico").get()), nullptr);
    // The lookup accepts a leading dot and ignores case.
    EXPECT_NE(dynamic_cast<TExCursor*>(TPicture::CreateGraphic(".CUR").get()), nullptr);
}

TEST(ExIcon, CursorFilesKeepHotSpotsAndImageBytes) {
    const PeFixtures& f = PeFixtures::Get();
    QTemporaryDir scratch;
    TExCursor cursor;
    cursor.LoadFromFile(f.Path("c.cur"));
    ASSERT_EQ(cursor.ImageCount(), 2);
    // In this class the hot spot stays in front of the image data: 3 and 5 as little-endian words.
    EXPECT_EQ(cursor.Image(1)->Data.left(4), QByteArray::fromHex("03000500"));
    ExpectLikeIcotool(cursor, 0, f.Path("c.cur"), scratch.path());
    const QString copy = scratch.path() + "/copy.cur";
    cursor.SaveToFile(copy);
    QByteArray a, b;
    RunOracle("icotool", {"-l", f.Path("c.cur")}, "icoutils", &a);
    RunOracle("icotool", {"-l", copy}, "icoutils", &b);
    // Equal listings mean icotool sees the same images and properties in the saved copy as in the
    // source.
    EXPECT_EQ(a, b);
    // Image bytes as in the source, apart from the image-size field that loading clears.
    const QByteArray src = ReadWholeFile(f.Path("c.cur")), ours = ReadWholeFile(copy);
    for (int i = 0; i < 2; ++i) {
        // Cuts image i out of a cursor file. Entries of 16 bytes follow the 6-byte header, with
        // the byte count at offset 8 of an entry and the file position at 12. Going through the
        // entry lets the two files place their images differently.
        auto image = [i](const QByteArray& file) {
            const uint8_t* e = reinterpret_cast<const uint8_t*>(file.constData()) + 6 + 16 * i;
            QByteArray d = file.mid(GetU32LE(e + 12), GetU32LE(e + 8));
            // Offset 20 of the bitmap header is its image size. It is zeroed in both cut-out
            // copies, so only the other bytes decide.
            PutU32LE(reinterpret_cast<uint8_t*>(d.data()) + 20, 0);
            return d;
        };
        EXPECT_EQ(image(ours), image(src)) << i;
    }
}

TEST(ExIcon, AssignedBitmapsAreStretchedAndMasked) {
    TBitmapFix32 bitmap;
    bitmap.Bitmap().SetPixelFormat(pf24bit);
    bitmap.Bitmap().SetSize(48, 48);
    // Left half red, right half blue; the bottom-left corner colour marks transparency.
    bitmap.Bitmap().Canvas().Brush.Color = clBlue;
    bitmap.Bitmap().Canvas().FillRect({0, 0, 48, 48});
    bitmap.Bitmap().Canvas().Brush.Color = clRed;
    // The rectangle's right and bottom edges are not included, so red covers columns 0 to 23 and
    // rows 0 to 39.
    bitmap.Bitmap().Canvas().FillRect({0, 0, 24, 40});
    bitmap.Bitmap().Canvas().Brush.Color = clLime;
    bitmap.Bitmap().Canvas().FillRect({0, 40, 48, 48});
    TExIcon icon;
    icon.SetCurrentIndex(0);
    // With nothing loaded the icon already measures 32, and assigning the bitmap keeps that size
    // instead of taking over 48.
    ASSERT_EQ(icon.Width(), 32);
    icon.Assign(bitmap);
    EXPECT_EQ(icon.Width(), 32);
    EXPECT_EQ(icon.Height(), 32);
    EXPECT_EQ(icon.CurrentImage()->PixelFormat, pf4bit);
    TBitmap shown;
    icon.AssignTo(shown);
    // Shrinking from 48 to 32 scales by two thirds: the red and blue border moves from column 24
    // to 16, and the lime strip starts near row 27 instead of 40. The points tested lie well away
    // from both borders.
    EXPECT_EQ(shown.Canvas().Pixel(2, 2), clRed);
    EXPECT_EQ(shown.Canvas().Pixel(29, 2), clBlue);
    EXPECT_EQ(shown.Canvas().Pixel(5, 30), icon.TransparentColor);

    // Sharing: two graphics hold one record until one of them changes.
    TExIcon other;
    other.Assign(icon);
    // Compares addresses, not contents: after Assign both icons refer to the same image record.
    EXPECT_EQ(other.CurrentImage(), icon.CurrentImage());
    // The resize has to give this icon its own record first; otherwise the width of the other icon
    // would change with it.
    other.SetWidth(16);
    EXPECT_EQ(other.Width(), 16);
    EXPECT_EQ(icon.Width(), 32);
    EXPECT_NE(other.CurrentImage(), icon.CurrentImage());
    TBitmap small;
    other.AssignTo(small);
    // At width 16 the border lies at column 8, so the picture was scaled down and not cut off.
    EXPECT_EQ(small.Canvas().Pixel(1, 1), clRed);
    EXPECT_EQ(small.Canvas().Pixel(14, 1), clBlue);

    // A palette of 2 entries makes a 1-bit image.
    icon.SetPalette({clBlack, clWhite});
    EXPECT_EQ(icon.CurrentImage()->PixelFormat, pf1bit);
    EXPECT_EQ(icon.GetPalette(), std::vector<TColor>({clBlack, clWhite}));
}

TEST(ExIcon, ClipboardFormIsAPackedDib) {
    TBitmapFix32 bitmap;
    bitmap.Bitmap().SetPixelFormat(pf24bit);
    bitmap.Bitmap().SetSize(8, 8);
    bitmap.Bitmap().Canvas().Brush.Color = clYellow;
    bitmap.Bitmap().Canvas().FillRect({0, 0, 8, 8});
    // Navy goes into the bottom-left pixel, the one that marks transparency when a bitmap is
    // assigned.
    bitmap.Bitmap().Canvas().SetPixel(0, 7, clNavy);
    TExIcon icon;
    icon.Assign(bitmap);
    uint16_t format = 0;
    const QByteArray block = icon.SaveToClipboardFormat(format);
    EXPECT_EQ(format, TExIconCursor::CF_DIB);
    // Offset 8 is the header's height. It is the picture's own 32 rows, not the doubled 64 that
    // icon data states.
    EXPECT_EQ(GetI32LE(reinterpret_cast<const uint8_t*>(block.constData()) + 8), 32);
    TExIcon back;
    back.LoadFromClipboardFormat(format, block);
    // The block must carry the mask as well, or the data could not come back byte for byte.
    EXPECT_EQ(back.CurrentImage()->Data, icon.CurrentImage()->Data);
    // A DIB without mask rows comes in fully opaque.
    const QByteArray dib = WriteDib(bitmap.Bitmap());
    back.LoadFromClipboardFormat(TExIconCursor::CF_DIB, dib);
    TBitmap shown;
    back.AssignTo(shown);
    // A pasted DIB keeps its 8x8 size, while an assigned bitmap is stretched to the icon's size.
    EXPECT_EQ(shown.Width(), 8);
    // The corner pixel shows as navy, so no transparent colour was taken from it on this route.
    EXPECT_EQ(shown.Canvas().Pixel(0, 7), clNavy);
    // Blocks that cannot be images.
    QByteArray huge = dib;
    // Writes an enormous height into the header. At 24 bytes a row the product no longer fits in
    // 32 bits, so a size check done in 32-bit arithmetic could wrap and accept the block.
    PutU32LE(reinterpret_cast<uint8_t*>(huge.data()) + 8, 0x7FFFFFF0u);
    // The first block is shorter than a header, the second ends soon after its 40-byte header, and
    // the third claims far more rows than it holds.
    for (const QByteArray& bad : {QByteArray("short"), dib.left(60), huge})
        EXPECT_THROW(back.LoadFromClipboardFormat(TExIconCursor::CF_DIB, bad), EInvalidGraphic);
}
