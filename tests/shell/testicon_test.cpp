// The test window's picture and its saving, without the window.
#include "dialogs/model/testicon_dialog_model.h"

#include "graphics/bitmapops.h"
#include "iconformats/icon.h"
#include "iconformats/iconimage.h"
#include "platform/colormatch.h"
#include "platform/bitmap.h"
#include "support/Oracle.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace glint {
namespace {

// A 32-bit image of one colour at alpha 128.
TIconImage& HalfRed(TIcon& icon, int w, int h)
{
    // The fill value is alpha first, then red, green and blue: 0x80 is alpha 128 and FF0000 is
    // full red. The pixel format must be 32-bit for that alpha to be stored.
    TBitmap b(w, h, pf32bit);
    FillBitmap32(b, 0x80FF0000u);
    icon.Images().AddBitmap(b, nullptr);
    // The image just added is the last in the list, hence Count() - 1. The result refers into the
    // icon, so the icon has to outlive it.
    return *icon.Images().Get(icon.Images().Count() - 1);
}

// Drops the top byte so that expectations are plain colours. A TColor keeps red in its low byte:
// 0x000080 is half red, not half blue.
TColor At(const TBitmap& b, int x, int y) { return ReadColor(b, x, y) & 0xFFFFFF; }

TEST(TestPicture, LayoutAndClientSize)
{
    // The rows fit a cell of the longer side, held between 160 and 1000, plus 12: 16 gives 172,
    // 300 gives 312, 1600 gives 1012. The client height is 12 plus the side, which counts up to
    // 624 here, so the last two rows share 636.
    struct Case {
        int w, h, cell, side, clientH;
    } cases[] = {
        {16, 16, 172, 344, 344 + 12},
        {256, 256, 268, 536, 2 * 6 + 536},
        {300, 20, 312, 624, 2 * 6 + 2 * 300 + 24},
        {1600, 1200, 1012, 2024, 2 * 6 + 2 * 300 + 24},
    };
    for (const Case& c : cases) {
        const TTestPictureLayout l = TestPictureLayout(c.w, c.h);
        EXPECT_EQ(l.cell, c.cell) << c.w;
        EXPECT_EQ(l.side, c.side) << c.w;
        EXPECT_EQ(TestClientSize(c.w, c.h, 99), QSize(c.clientH + 99, c.clientH)) << c.w;
    }
}

TEST(TestPicture, FourBackgroundsBeforeAndAfterAPick)
{
    TIcon icon;
    TIconImage& image = HalfRed(icon, 16, 16);
    TBitmap picture;
    // Half red over the middle grey gives 128 + 128 * 127 / 255, about 192, for red and about 64
    // for green and blue: 0x4040C0. The light colour lies about midway between the middle one and
    // white.
    struct Case {
        uint32_t chosen;
        TColor middle, light, onMiddle;
    } cases[] = {
        {0, 0x808080, 0xC0C0C0, 0x4040C0},
        {0xFF0000FF, 0x0000FF, 0x7F7FFF, 0x0000FF},  // red picked: the light squares are 0x7F7FFF
        {0x000000FF, 0x808080, 0xC0C0C0, 0x4040C0},  // alpha byte 0: nothing chosen
    };
    for (const Case& c : cases) {
        // The bitmap is reused for all the cases, so composing has to replace what the previous
        // case left in it.
        ComposeTestPicture(image, c.chosen, picture);
        ASSERT_EQ(picture.Width(), 344);
        ASSERT_EQ(picture.Height(), 344);
        // The image at 78 .. 93 of each 172-pixel cell.
        EXPECT_EQ(At(picture, 1, 1), 0u);
        EXPECT_EQ(At(picture, 77, 78), 0u);
        EXPECT_EQ(At(picture, 78, 78), 0x000080u);          // half red on black
        EXPECT_EQ(At(picture, 93, 93), 0x000080u);
        EXPECT_EQ(At(picture, 94, 93), 0u);
        EXPECT_EQ(At(picture, 172 + 1, 1), c.middle);
        EXPECT_EQ(At(picture, 172 + 80, 80), c.onMiddle);
        EXPECT_EQ(At(picture, 172 + 80, 172 + 80), 0x7F7FFFu); // half red on white
        EXPECT_EQ(At(picture, 343, 343), 0xFFFFFFu);
        // The chessboard of 4-pixel squares in the light colour and white.
        const TColor a = At(picture, 0, 172), b = At(picture, 4, 172);
        // Which colour the chessboard starts with is left open. Eight pixels to the right the
        // pattern repeats, and four rows down it swaps.
        EXPECT_NE(a, b);
        EXPECT_TRUE((a == c.light && b == 0xFFFFFF) || (b == c.light && a == 0xFFFFFF));
        EXPECT_EQ(At(picture, 8, 172), a);
        EXPECT_EQ(At(picture, 0, 176), b);
    }
}

TEST(TestPicture, LargeImagesAreCutByTheirCells)
{
    TIcon icon;
    TBitmap b(1200, 8, pf32bit);
    FillBitmap32(b, 0xFF00FF00u);
    icon.Images().AddBitmap(b, nullptr);
    TBitmap picture;
    ComposeTestPicture(*icon.Images().Get(0), 0, picture);
    ASSERT_EQ(picture.Width(), 2024);
    // An 8-pixel row centred in a 1012-pixel cell starts at 502. The image is 1200 wide, so it
    // overhangs the cell by 94 pixels on both sides and reaches its last column, 1011.
    const int y = (1000 - 8) / 2 + 6;
    EXPECT_EQ(At(picture, 1011, y), uint32_t(clLime));
    EXPECT_EQ(At(picture, 1011, y - 1), 0u);            // black cell above the row
    EXPECT_EQ(At(picture, 1012, y - 1), 0x808080u);     // the middle cell starts at the cell edge
    EXPECT_EQ(At(picture, 1012, y), uint32_t(clLime));  // its own copy, cut on the left
}

TEST(TestPicture, SaveTakesTheFiltersFormatAndKeepsABackup)
{
    QTemporaryDir dir;
    TIcon icon;
    TBitmap picture;
    ComposeTestPicture(HalfRed(icon, 16, 16), 0, picture);
    const QString bmp = dir.filePath(QStringLiteral("picture.bmp"));
    // A file must already be there for the first save to have something to back up, and its text
    // tells the backup from the new picture.
    test::WriteWholeFile(bmp, QByteArray("old picture"));
    EXPECT_EQ(SaveTestPicture(picture, bmp, QStringLiteral("BMP")), bmp);
    EXPECT_EQ(test::ReadWholeFile(dir.filePath(QStringLiteral("picture.bak"))), QByteArray("old picture"));
    // A second save replaces the older backup with the picture just written.
    const QByteArray first = test::ReadWholeFile(bmp);
    SaveTestPicture(picture, bmp, QStringLiteral("bmp"));
    EXPECT_EQ(test::ReadWholeFile(dir.filePath(QStringLiteral("picture.bak"))), first);

    // The chosen filter decides: "picture.png" saved as jpg changes its extension, "shot" gains
    // one, and "shot.x.gif" stays whole because its last extension already fits.
    struct Case {
        const char* typed;
        const char* ext;
        const char* written;
        const char* format;
    } cases[] = {
        {"picture.png", "jpg", "picture.jpg", "JPEG"},
        {"shot", "png", "shot.png", "PNG"},
        {"shot.x.gif", "gif", "shot.x.gif", "GIF"},
        {"picture.bmp", "bmp", "picture.bmp", "BMP3"},
    };
    for (const Case& c : cases) {
        const QString written = SaveTestPicture(picture, dir.filePath(QLatin1String(c.typed)), QLatin1String(c.ext));
        EXPECT_EQ(written, dir.filePath(QLatin1String(c.written)));
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("picture.png"))));
        QByteArray out;
        // An outside tool reports format and size, so a file with the right name but the wrong
        // encoding does not pass.
        ASSERT_TRUE(test::RunOracle(QStringLiteral("identify-im6.q16"), {QStringLiteral("-format"),
                    QStringLiteral("%m %w %h"), written}, "imagemagick-6.q16", &out));
        EXPECT_EQ(out.trimmed(), QByteArray(c.format) + " 344 344") << c.typed;
    }
}

} // namespace
} // namespace glint
