// Image strips and sheets cut into images: the cell order, partial cells, what each cell keeps of
// the strip, on strips made by ImageMagick and on strips of every palette depth.
#include "editors/model/iconeditor_import.h"

#include "iconformats/icon.h"
#include "iconformats/aniproject.h"
#include "iconformats/iconproject.h"
#include "platform/bitmap.h"
#include "support/Oracle.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace glint {
namespace {

using test::RunOracle;

// Runs ImageMagick with the given arguments and returns the path of the result. The PNG32 prefix
// forces an alpha channel even for opaque pictures. A failed run is recorded but the path is still
// returned, so callers notice the absent file only when they load it.
QString Convert(const QTemporaryDir& dir, const QString& name, const QStringList& args)
{
    const QString path = dir.filePath(name);
    EXPECT_TRUE(RunOracle(QStringLiteral("convert-im6.q16"), args + QStringList{QStringLiteral("PNG32:") + path},
                          "imagemagick-6.q16"));
    return path;
}

// "R,G,B" of the image's pixel as drawn over white.
QString PixelOf(const TIconImage& image, int x, int y)
{
    TBitmap flat;
    image.RenderFlat(flat, 0xFFFFFF);
    // The conversion guarantees three bytes per pixel, which the offset below relies on. They are
    // stored blue first, so they are printed in reverse.
    flat.SetPixelFormat(pf24bit);
    const uint8_t* p = flat.ScanLine(y) + 3 * x;
    return QStringLiteral("%1,%2,%3").arg(p[2]).arg(p[1]).arg(p[0]);
}

// The sheet is assembled row by row but must be cut column by column. Red, lime, blue, yellow
// therefore come out as red, blue, lime, yellow.
TEST(ImageStrip, CellsGoColumnByColumnTopToBottom)
{
    QTemporaryDir dir;
    const QStringList colours = {"red", "lime", "blue", "yellow"};
    QStringList pngs;
    for (const QString& c : colours)
        pngs << Convert(dir, c + QStringLiteral(".png"), {QStringLiteral("-size"), QStringLiteral("32x32"), QStringLiteral("xc:") + c});
    // A 2 x 2 sheet, rows first: red lime / blue yellow.
    const QString sheet = dir.filePath(QStringLiteral("sheet.png"));
    // The zero geometry leaves no gaps between the tiles, so the sheet measures 64 x 64 and
    // divides into exactly four cells of 32 x 32.
    ASSERT_TRUE(RunOracle(QStringLiteral("montage-im6.q16"),
                          pngs + QStringList{QStringLiteral("-tile"), QStringLiteral("2x2"), QStringLiteral("-geometry"),
                                             QStringLiteral("+0+0"), QStringLiteral("-background"), QStringLiteral("none"),
                                             QStringLiteral("PNG32:") + sheet},
                          "imagemagick-6.q16"));
    TBitmap strip;
    ASSERT_TRUE(LoadImageStrip(sheet, strip));
    TIconProject project;
    EXPECT_EQ(SplitImageStrip(project, strip, 32, 32), 4);
    const QStringList expected = {"255,0,0", "0,0,255", "0,255,0", "255,255,0"}; // top-left, bottom-left, ...
    // The count is asserted because the loop below indexes the images.
    ASSERT_EQ(project.Icon().Images().Count(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(PixelOf(*project.Icon().Images()[i], 16, 16), expected[i]) << i;
    EXPECT_EQ(project.StackCount(), 4);

    // icotool finds the cells in that order in the written icon.
    const QString ico = dir.filePath(QStringLiteral("cells.ico"));
    project.Icon().SaveToFile(ico);
    // A separate directory keeps the extracted pictures apart from the tiles and the sheet.
    QTemporaryDir out;
    ASSERT_TRUE(RunOracle(QStringLiteral("icotool"), {QStringLiteral("-x"), QStringLiteral("-o"), out.path(), ico}, "icoutils"));
    // The extracted files are numbered from 1, so number 2 is the second cell, the blue one at the
    // bottom left. A cut by rows would give lime here.
    QByteArray second;
    ASSERT_TRUE(RunOracle(QStringLiteral("convert-im6.q16"),
                          {out.filePath(QStringLiteral("cells_2_32x32x32.png")), QStringLiteral("-format"),
                           QStringLiteral("%[pixel:p{16,16}]"), QStringLiteral("info:")},
                          "imagemagick-6.q16", &second));
    EXPECT_EQ(second, QByteArray("srgba(0,0,255,1)")) << second.toStdString();
}

// With a single row of cells, the column order is simply left to right.
TEST(ImageStrip, AStripLeftToRightAndPartialCellsDropped)
{
    QTemporaryDir dir;
    const QString a = Convert(dir, QStringLiteral("a.png"), {QStringLiteral("-size"), QStringLiteral("32x32"), QStringLiteral("xc:red")});
    const QString b = Convert(dir, QStringLiteral("b.png"), {QStringLiteral("-size"), QStringLiteral("32x32"), QStringLiteral("xc:lime")});
    const QString c = Convert(dir, QStringLiteral("c.png"), {QStringLiteral("-size"), QStringLiteral("32x32"), QStringLiteral("xc:blue")});
    // +append joins the three tiles side by side into a strip of 96 x 32.
    const QString strip3 = Convert(dir, QStringLiteral("s.png"), {a, b, c, QStringLiteral("+append")});
    TBitmap strip;
    ASSERT_TRUE(LoadImageStrip(strip3, strip));
    TAniProject frames;
    EXPECT_EQ(SplitImageStrip(frames, strip, 32, 32), 3);
    EXPECT_EQ(PixelOf(*frames.Icon().Images()[0], 1, 1), QStringLiteral("255,0,0"));
    EXPECT_EQ(PixelOf(*frames.Icon().Images()[2], 1, 1), QStringLiteral("0,0,255"));
    ASSERT_EQ(frames.Rates.Count(), 3) << "every frame gets a time";
    // A strip carries no times, so each new frame gets the project's default rate. The last frame
    // is checked here.
    EXPECT_EQ(frames.Rates.GetItem(2), frames.DefaultRate);

    // 100 / 32 gives three whole cells, and the remaining 4 columns are too narrow for another
    // one.
    const QString wide = Convert(dir, QStringLiteral("w.png"), {QStringLiteral("-size"), QStringLiteral("100x32"), QStringLiteral("xc:red")});
    ASSERT_TRUE(LoadImageStrip(wide, strip));
    TIconProject project;
    EXPECT_EQ(SplitImageStrip(project, strip, 32, 32), 3);
    EXPECT_EQ(project.Icon().Images().Count(), 3);

    // Not a strip format.
    const QString gif = dir.filePath(QStringLiteral("x.gif"));
    ASSERT_TRUE(RunOracle(QStringLiteral("convert-im6.q16"), {QStringLiteral("-size"), QStringLiteral("8x8"), QStringLiteral("xc:red"), gif},
                          "imagemagick-6.q16"));
    // The file is a valid picture, so the refusal comes from its format and not from damaged data.
    EXPECT_FALSE(LoadImageStrip(gif, strip));
}

// Builds the same two-cell strip in each format. The one special pixel at x 9, y 2 lies in the
// right cell at x 1, y 2, because the cells are 8 wide.
TEST(ImageStrip, CellsKeepTheStripsFormatPaletteAndAlpha)
{
    struct Case {
        TPixelFormat format;
        int bits;
    };
    for (const Case c : {Case{pf1bit, 1}, Case{pf4bit, 4}, Case{pf8bit, 8}, Case{pf32bit, 32}}) {
        // Two 8 x 4 cells side by side; the right cell's pixel (1, 2) differs from the left's.
        TBitmap strip(16, 4, c.format);
        if (c.bits <= 8) {
            // The palette has the full size for its depth: 2, 16 or 256 entries. Entries from 2 up
            // get a filler colour that none of the expectations accept.
            std::vector<TColor> palette(size_t(1) << c.bits, TColor(0x102030));
            palette[0] = 0x000000;
            palette[1] = 0x00FFFF; // yellow
            strip.SetPaletteColors(palette);
            // Pixel x = 9, y = 2 gets index 1.
            uint8_t* row = strip.ScanLine(2);
            const int perByte = 8 / c.bits;
            // The leftmost pixel of a byte sits in its highest bits. At 4 bits, x 9 is the second
            // pixel of byte 4, so the shift is 0. At 1 bit it is the second pixel of byte 1, so
            // the shift is 6. At 8 bits it is byte 9 itself.
            row[9 / perByte] |= uint8_t(1 << ((perByte - 1 - 9 % perByte) * c.bits));
        } else {
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 16; ++x) {
                    uint8_t* p = strip.ScanLine(y) + 4 * x;
                    // Byte 2 is red and byte 3 is alpha. Alpha is 255 except at the special pixel,
                    // where it is 0.
                    p[2] = 200;
                    p[3] = x == 9 && y == 2 ? 0 : 255;
                }
        }
        TIconProject project;
        ASSERT_EQ(SplitImageStrip(project, strip, 8, 4), 2);
        const TIconImage& left = *project.Icon().Images()[0];
        const TIconImage& right = *project.Icon().Images()[1];
        EXPECT_EQ(right.GetBitsPerPixel(), c.bits);
        TBitmap colour, mask;
        right.Render(nullptr, &colour, 0, &mask);
        TBitmap leftColour, leftMask;
        left.Render(nullptr, &leftColour, 0, &leftMask);
        // Reads one mask bit with the leftmost pixel in the highest bit, so x 1 is bit 6 of the
        // first byte. A set bit means masked.
        auto maskBit = [](const TBitmap& m, int x, int y) { return (m.ScanLine(y)[x / 8] >> (7 - x % 8)) & 1; };
        if (c.bits <= 8) {
            EXPECT_EQ(colour.PaletteColor(1), TColor(0x00FFFF)) << c.bits;
            EXPECT_EQ(PixelOf(right, 1, 2), QStringLiteral("255,255,0")) << c.bits;
            // The left cell stays black at the same place, which proves that the right cell was
            // read from its own offset in the strip.
            EXPECT_EQ(PixelOf(left, 1, 2), QStringLiteral("0,0,0")) << c.bits;
            EXPECT_EQ(maskBit(mask, 1, 2), 0) << "paletted cells are opaque";
        } else {
            EXPECT_EQ(maskBit(mask, 1, 2), 1) << "alpha 0 is masked";
            EXPECT_EQ(maskBit(mask, 2, 2), 0);
            // The left cell is opaque here, so the mask was built for each cell separately.
            EXPECT_EQ(maskBit(leftMask, 1, 2), 0);
        }
    }
}

// Only the suffix that is passed in gets removed. An entry with a different import suffix comes
// back unchanged.
TEST(ImageStrip, RecentEntrySuffixRemoved)
{
    EXPECT_EQ(WithoutImportSuffix(QStringLiteral("/d/s.png /Import as ani"), QStringLiteral(" /Import as ani")),
              QStringLiteral("/d/s.png"));
    EXPECT_EQ(WithoutImportSuffix(QStringLiteral("/d/s.png /Import as icon"), QStringLiteral(" /Import as cursor")),
              QStringLiteral("/d/s.png /Import as icon"));
}

} // namespace
} // namespace glint
