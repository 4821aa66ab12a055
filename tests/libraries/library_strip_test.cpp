// Image strips and mask sheets: the arrangement table, strips of every depth read back by
// ImageMagick and Pillow, mask sheets read as bilevel pictures, and strips split into items.
#include "libraries/model/library_strip.h"

#include "foundation/valuelists.h"
#include "graphics/bitmapops.h"
#include "iconformats/icon.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/pngimage.h"
#include "platform/exception.h"
#include "platform/bitmap.h"
#include "platform/paintcanvas.h"
#include "appbase/model/settings.h"
#include "support/Oracle.h"
#include "support/ProgramSettings.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace glint {
namespace {

uint32_t& Px(TBitmap& b, int x, int y) { return reinterpret_cast<uint32_t*>(b.ScanLine(y))[x]; }

// A 32-bit image whose pixel (x, y) is f(x, y) as a stored value (0xAARRGGBB).
template <typename F>
std::unique_ptr<TIcon> Icon32(int w, int h, F f)
{
    TBitmap b(w, h, pf32bit);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            Px(b, x, y) = f(x, y);
    auto icon = std::make_unique<TIcon>();
    icon->Images().AddBitmap(b, nullptr);
    return icon;
}

// A 24-bit image of one colour (0xRRGGBB) with the listed pixels transparent.
std::unique_ptr<TIcon> Icon24(int w, int h, uint32_t rgb, std::initializer_list<std::pair<int, int>> holes)
{
    TBitmap b(w, h, pf24bit);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = b.ScanLine(y) + 3 * x;
            p[0] = uint8_t(rgb), p[1] = uint8_t(rgb >> 8), p[2] = uint8_t(rgb >> 16);
        }
    auto mask = NewBitmap(pf1bit, w, h, clBlack);
    for (auto [x, y] : holes) {
        mask->Canvas().SetPixel(x, y, clWhite);
        uint8_t* p = b.ScanLine(y) + 3 * x;
        p[0] = p[1] = p[2] = 0;
    }
    auto icon = std::make_unique<TIcon>();
    icon->Images().AddBitmap(b, mask.get());
    return icon;
}

TImageListInfo Info(int w, int h, int bpp, char arrange)
{
    TImageListInfo info;
    info.Width = w;
    info.Height = h;
    info.BPP = uint8_t(bpp);
    info.Arrange = QLatin1Char(arrange);
    return info;
}

// The picture's pixels as ImageMagick decodes them, in the given raw map ("rgba", "rgb", "gray").
QByteArray MagickPixels(const QString& path, const QString& map)
{
    QByteArray out;
    EXPECT_TRUE(test::RunOracle(QStringLiteral("convert-im6.q16"),
                                // TGA keeps its stored row order unless asked to orient.
                                {path, QStringLiteral("-auto-orient"), QStringLiteral("-depth"), QStringLiteral("8"),
                                 map + QStringLiteral(":-")},
                                "imagemagick-6.q16", &out));
    return out;
}

class Strip : public ::testing::Test {
protected:
    void SetUp() override { test::AppSettings() = TGeneralSettings(); }
    void TearDown() override { test::AppSettings() = TGeneralSettings(); }
    QString Path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
    QTemporaryDir dir_;
};

TEST(StripGrid, ArrangementTable)
{
    struct Case {
        int n, w, h;
        char arrange;
        int columns, rows;
    } cases[] = {
        {5, 16, 16, 'R', 1, 5},   {7, 16, 16, 'R', 2, 4},    {9, 16, 16, 'R', 3, 3},
        {10, 16, 16, 'R', 2, 5},  {16, 16, 16, 'R', 4, 4},   {20, 16, 16, 'R', 4, 5},
        {100, 16, 16, 'R', 10, 10}, {16, 32, 16, 'R', 2, 8}, {5, 16, 16, 'H', 5, 1},
        {5, 16, 16, 'V', 1, 5},
        // The row formula gives 0 for tall cells and one item: one row.
        {1, 1, 100, 'R', 1, 1},   {2, 1, 100, 'R', 1, 2},
    };
    for (const Case& c : cases) {
        int columns = 0, rows = 0;
        ImageListGrid(c.n, c.w, c.h, QLatin1Char(c.arrange), columns, rows);
        EXPECT_EQ(columns, c.columns) << c.n << " items " << c.w << "x" << c.h << " " << c.arrange;
        EXPECT_EQ(rows, c.rows) << c.n << " items " << c.w << "x" << c.h << " " << c.arrange;
        EXPECT_GE(columns * rows, c.n);
    }
}

TEST(StripGrid, MismatchRaisesTheDepthAndFlagsOtherSizes)
{
    TIconList items;
    items.AddIcon(QStringLiteral("a"), Icon24(16, 16, 0xFF0000, {}));
    items.AddIcon(QStringLiteral("b"), Icon32(16, 16, [](int, int) { return 0xFF00FF00u; }));
    TImageListInfo info = Info(16, 16, 24, 'H');
    EXPECT_TRUE(ImageListMismatch(items, info, true));
    EXPECT_EQ(info.BPP, 32);
    EXPECT_TRUE(ImageListMismatch(items, info, true)); // the 24-bit image still differs
    EXPECT_EQ(info.BPP, 32);
    // Depth not compared: equal sizes are no mismatch; another size is.
    info = Info(16, 16, 24, 'H');
    EXPECT_FALSE(ImageListMismatch(items, info, false));
    EXPECT_EQ(info.BPP, 24);
    info.Width = 20;
    EXPECT_TRUE(ImageListMismatch(items, info, false));
}

TEST_F(Strip, ThirtyTwoBitStripKeepsAlphaAndLeavesEmptyCellsTransparent)
{
    TIconList items;
    // Exactly the cell size: raw copy, every alpha kept.
    items.AddIcon(QStringLiteral("a"), Icon32(4, 4, [](int x, int y) {
                      return uint32_t(x * 60) << 24 | uint32_t(y * 50 + 10) << 16 | 0x3000u | uint32_t(x + 7);
                  }));
    // Smaller and 24-bit with a hole: centred, opaque except the hole.
    items.AddIcon(QStringLiteral("b"), Icon24(2, 2, 0x112233, {{1, 0}}));
    // No image at all: the cell keeps the background.
    items.AddIcon(QStringLiteral("c"), std::make_unique<TIcon>());
    test::AppSettings().Colors.Back8bpp = 0x0000FF; // red as a colour value
    const TImageListInfo info = Info(4, 4, 32, 'H');
    const auto strip = DrawImageStrip(items, info, nullptr, 6, test::AppSettings().Colors);
    ASSERT_EQ(strip->Width(), 12);
    ASSERT_EQ(strip->Height(), 4);
    SaveStripPicture(*strip, Path("strip.png"), true);
    SaveStripPicture(*strip, Path("strip.tga"), true);

    // Expected RGBA bytes built from the inputs, not from the strip.
    QByteArray expected;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 12; ++x) {
            uint8_t r = 255, g = 0, b = 0, a = 0; // background red, alpha 0
            if (x < 4) {
                r = uint8_t(y * 50 + 10), g = 0x30, b = uint8_t(x + 7), a = uint8_t(x * 60);
            } else if (x >= 5 && x < 7 && y >= 1 && y < 3 && !(x == 6 && y == 1)) {
                r = 0x11, g = 0x22, b = 0x33, a = 255;
            } else if (x == 6 && y == 1) {
                r = g = b = 0; // the hole: the image's own black, alpha 0
            }
            expected += char(r), expected += char(g), expected += char(b), expected += char(a);
        }
    // Fully transparent pixels may lose their colour in a writer: compare colour only where alpha > 0.
    auto same = [&](const QByteArray& got, const char* what) {
        ASSERT_EQ(got.size(), expected.size()) << what;
        for (int i = 0; i < expected.size(); i += 4) {
            EXPECT_EQ(uint8_t(got[i + 3]), uint8_t(expected[i + 3])) << what << " pixel " << i / 4;
            if (expected[i + 3] != 0)
                EXPECT_EQ(got.mid(i, 3), expected.mid(i, 3)) << what << " pixel " << i / 4;
        }
    };
    same(MagickPixels(Path("strip.png"), QStringLiteral("rgba")), "png");
    same(MagickPixels(Path("strip.tga"), QStringLiteral("rgba")), "tga");
    // Our own pixels hold the background colour in the empty cell.
    EXPECT_EQ(Px(*strip, 10, 2), 0x00FF0000u);
}

TEST_F(Strip, TwentyFourBitStripCentresSmallImagesOnTheBackground)
{
    TIconList items;
    items.AddIcon(QStringLiteral("small"), Icon24(4, 4, 0xFF0000, {{0, 0}}));
    items.AddIcon(QStringLiteral("large"), Icon24(16, 16, 0x0000FF, {}));
    test::AppSettings().Colors.Back8bpp = 0x00FF00; // green
    const auto strip = DrawImageStrip(items, Info(8, 8, 24, 'H'), nullptr, 6, test::AppSettings().Colors);
    SaveStripPicture(*strip, Path("strip.bmp"), true);
    const QByteArray rgb = MagickPixels(Path("strip.bmp"), QStringLiteral("rgb"));
    ASSERT_EQ(rgb.size(), 16 * 8 * 3);
    auto at = [&](int x, int y) {
        const int i = (y * 16 + x) * 3;
        return uint32_t(uint8_t(rgb[i])) << 16 | uint32_t(uint8_t(rgb[i + 1])) << 8 | uint8_t(rgb[i + 2]);
    };
    EXPECT_EQ(at(0, 0), 0x00FF00u);  // margin
    EXPECT_EQ(at(1, 7), 0x00FF00u);
    EXPECT_EQ(at(2, 2), 0x00FF00u);  // the hole shows the background
    EXPECT_EQ(at(3, 2), 0xFF0000u);  // the image, centred at (2, 2)
    EXPECT_EQ(at(5, 5), 0xFF0000u);
    EXPECT_EQ(at(6, 6), 0x00FF00u);
    EXPECT_EQ(at(8, 0), 0x0000FFu);  // the larger image scaled into its whole cell
    EXPECT_EQ(at(15, 7), 0x0000FFu);
}

TEST_F(Strip, EightBitStripUsesOnlyThePaletteFileColours)
{
    const QString pal = Path("four.pal");
    test::WriteWholeFile(pal, "JASC-PAL\r\n0100\r\n4\r\n0 0 0\r\n255 255 255\r\n200 0 0\r\n0 0 200\r\n");
    TListLongint palette;
    ASSERT_TRUE(ReadStripPalette(pal, palette));
    ASSERT_EQ(palette.Count(), 4);
    TIconList items;
    items.AddIcon(QStringLiteral("a"), Icon24(8, 8, 0xF01010, {}));
    items.AddIcon(QStringLiteral("b"), Icon24(8, 8, 0x1010E0, {{3, 3}}));
    items.AddIcon(QStringLiteral("c"), Icon32(8, 8, [](int x, int) { return 0xFF000000u | uint32_t(x * 30); }));
    TImageListInfo info = Info(8, 8, 8, 'H');
    info.PalFile = pal;
    const auto strip = DrawImageStrip(items, info, &palette, 6, test::AppSettings().Colors);
    EXPECT_EQ(strip->PixelFormat(), pf8bit);
    SaveStripPicture(*strip, Path("strip.png"), true);
    QByteArray out;
    ASSERT_TRUE(test::RunOracle(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import sys; from PIL import Image; "
                        "print(sorted(c for n, c in Image.open(sys.argv[1]).convert('RGB').getcolors(1000)))"),
         Path("strip.png")},
        "python3-pil", &out));
    const QString colours = QString::fromLatin1(out).trimmed();
    EXPECT_EQ(colours, QStringLiteral("[(0, 0, 0), (0, 0, 200), (200, 0, 0), (255, 255, 255)]"));

    // Without a palette file: an adaptive palette keeps these few colours exactly.
    const auto adaptive = DrawImageStrip(items, Info(8, 8, 8, 'H'), nullptr, 6, test::AppSettings().Colors);
    EXPECT_EQ(adaptive->PixelFormat(), pf8bit);
    SaveStripPicture(*adaptive, Path("adaptive.png"), true);
    const QByteArray rgb = MagickPixels(Path("adaptive.png"), QStringLiteral("rgb"));
    ASSERT_EQ(rgb.size(), 24 * 8 * 3);
    EXPECT_EQ(rgb.mid(0, 3), QByteArray("\xF0\x10\x10", 3));
    EXPECT_EQ(rgb.mid((3 * 24 + 8 + 3) * 3, 3), QByteArray("\xFF\xFF\xFF", 3)); // the hole on white
}

TEST_F(Strip, EmptyLibraryRaisesTheIndexError)
{
    TIconList items;
    try {
        DrawImageStrip(items, Info(16, 16, 24, 'H'), nullptr, 6, test::AppSettings().Colors);
        FAIL() << "no error";
    } catch (const EListError& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("List index out of bounds (0)"));
    }
    EXPECT_THROW(DrawMaskSheet(items, Info(16, 16, 24, 'H'), ColorTransparent, 6), EListError);
}

TEST_F(Strip, MaskSheetIsBilevelWithTheItemsMasks)
{
    TIconList items;
    // Alpha below 80 is transparent: columns 0 and 1 (alpha 0 and 79), not 2 and 3 (80, 255).
    const uint32_t alphas[] = {0, 79, 80, 255};
    items.AddIcon(QStringLiteral("alpha"), Icon32(4, 4, [&](int x, int) { return alphas[x] << 24 | 0x123456u; }));
    // A 24-bit image with one hole and, at (1, 1), the chosen mask colour.
    auto masked = Icon24(2, 2, 0x0000FF, {{0, 0}});
    items.AddIcon(QStringLiteral("masked"), std::move(masked));
    // Larger than the cell: scaled to it, fully opaque.
    items.AddIcon(QStringLiteral("large"), Icon32(8, 8, [](int, int) { return 0xFF00FF00u; }));
    const TImageListInfo info = Info(4, 4, 24, 'H');
    const auto sheet = DrawMaskSheet(items, info, ColorTransparent, 6);
    EXPECT_EQ(sheet->PixelFormat(), pf1bit);
    for (const char* name : {"sheet.png", "sheet.bmp"}) {
        SaveStripPicture(*sheet, Path(name), false);
        QByteArray type;
        ASSERT_TRUE(test::RunOracle(QStringLiteral("identify-im6.q16"), {QStringLiteral("-format"),
                                                                         QStringLiteral("%[type]"), Path(name)},
                                    "imagemagick-6.q16", &type));
        EXPECT_EQ(type.trimmed(), QByteArray("Bilevel")) << name;
        const QByteArray gray = MagickPixels(Path(name), QStringLiteral("gray"));
        ASSERT_EQ(gray.size(), 12 * 4) << name;
        QByteArray expected(12 * 4, char(0));
        for (int y = 0; y < 4; ++y) {
            expected[y * 12 + 0] = expected[y * 12 + 1] = char(255);
            // the 2 x 2 image centred at (5, 1); everything else of that cell white
            for (int x = 4; x < 8; ++x)
                expected[y * 12 + x] = char(255);
        }
        expected[1 * 12 + 6] = expected[2 * 12 + 5] = expected[2 * 12 + 6] = char(0);
        EXPECT_EQ(gray.toHex(), expected.toHex()) << name;
    }
    // A chosen colour adds its pixels to the mask: blue covers the rest of the second image.
    const auto blue = DrawMaskSheet(items, info, clBlue, 6);
    EXPECT_EQ(blue->Canvas().Pixel(6, 1), clWhite);
    EXPECT_EQ(blue->Canvas().Pixel(5, 2), clWhite);
    EXPECT_EQ(blue->Canvas().Pixel(9, 1), clBlack);
}

TEST_F(Strip, SplitNamesCellsRowByRowAndIgnoresPartialCells)
{
    // 100 x 40 with 30 x 30 cells: three items, the rest ignored.
    TBitmap strip(100, 40, pf32bit);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x)
            Px(strip, x, y) = 0xFF000000u | uint32_t(x / 30) << 16 | uint32_t(y);
    int w = 0, h = 0;
    EXPECT_FALSE(AutoStripCellSize(100, 40, w, h));
    TIconList items;
    EXPECT_EQ(SplitStripIntoItems(strip, 30, 30, items), 3);
    ASSERT_EQ(items.Count(), 3);
    EXPECT_EQ(items.Name(0), QStringLiteral("0"));
    EXPECT_EQ(items.Name(2), QStringLiteral("2"));
    TBitmap colour;
    items.GetIcon(2)->Images()[0]->Render(nullptr, &colour, ColorNone, nullptr);
    ASSERT_EQ(colour.Width(), 30);
    EXPECT_EQ(Px(colour, 0, 5) & 0xFFFFFF, 0x020005u);
    EXPECT_EQ(StripArrangement(100, 40, 30, 30), QLatin1Char('R'));

    // Auto sizes: 160 x 16 gives 16 x 16 cells in one row; 24 x 240 gives 24 x 24 in one column.
    ASSERT_TRUE(AutoStripCellSize(160, 16, w, h));
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 16);
    EXPECT_EQ(StripArrangement(160, 16, 16, 16), QLatin1Char('H'));
    ASSERT_TRUE(AutoStripCellSize(24, 240, w, h));
    EXPECT_EQ(w, 24);
    EXPECT_EQ(h, 24);
    EXPECT_EQ(StripArrangement(24, 240, 24, 24), QLatin1Char('V'));
}

TEST_F(Strip, StripWrittenAndSplitGivesTheItemsBack)
{
    TIconList items;
    for (int i = 0; i < 5; ++i)
        items.AddIcon(QString::number(i), Icon32(16, 16, [i](int x, int y) {
                          return uint32_t(40 * i + 20) << 24 | uint32_t(i * 50) << 16 | uint32_t(x * 16) << 8 | uint32_t(y);
                      }));
    const auto strip = DrawImageStrip(items, Info(16, 16, 32, 'R'), nullptr, 6, test::AppSettings().Colors);
    SaveStripPicture(*strip, Path("r.png"), true);
    TBitmap read;
    ASSERT_TRUE(LoadLibraryStrip(Path("r.png"), read));
    EXPECT_EQ(read.Width(), 16);
    EXPECT_EQ(read.Height(), 80);
    TIconList back;
    ASSERT_EQ(SplitStripIntoItems(read, 16, 16, back), 5);
    for (int i = 0; i < 5; ++i) {
        TBitmap a, b;
        items.GetIcon(i)->Images()[0]->Render(nullptr, &a, ColorNone, nullptr);
        back.GetIcon(i)->Images()[0]->Render(nullptr, &b, ColorNone, nullptr);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(Px(a, x, y), Px(b, x, y)) << i << " at " << x << "," << y;
    }
}

} // namespace
} // namespace glint
