#include "appbase/model/glyphlist.h"

#include "iconformats/icon.h"
#include "platform/colors.h"
#include "platform/bitmap.h"
#include "support/GuiApp.h"
#include "support/Oracle.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <tuple>
#include <utility>

#include <gtest/gtest.h>

namespace glint {
namespace {

// A 4 x 4 32-bit icon written into dir as name, each pixel's blue, green, red and alpha from bgra.
QString WriteSmallIcon(const QTemporaryDir& dir, const char* name, const std::function<std::array<uint8_t, 4>(int, int)>& bgra)
{
    TBitmap picture(4, 4, pf32bit);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const std::array<uint8_t, 4> c = bgra(x, y);
            std::copy(c.begin(), c.end(), picture.ScanLine(y) + 4 * x);
        }
    TIcon icon;
    icon.Images().AddBitmap(picture, nullptr);
    const QString path = dir.filePath(QLatin1String(name));
    icon.SaveToFile(path);
    return path;
}

// Two 4 x 4 cells: the first magenta around a red 2 x 2 centre, the second all blue.
QImage Strip24()
{
    QImage s(8, 4, QImage::Format_RGB888);
    s.fill(QColor(255, 0, 255));
    for (int y = 1; y < 3; ++y)
        for (int x = 1; x < 3; ++x)
            s.setPixelColor(x, y, QColor(255, 0, 0));
    for (int y = 0; y < 4; ++y)
        for (int x = 4; x < 8; ++x)
            s.setPixelColor(x, y, QColor(0, 0, 255));
    return s;
}

TEST(GlyphStrips, A24BitStripKeepsMagentaTransparentInBothLists)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("strip.bmp"));
    ASSERT_TRUE(Strip24().save(path));
    TGlyphList list, grey;
    list.Width = list.Height = 4;
    grey.Width = grey.Height = 4;
    ASSERT_TRUE(LoadImageStrip(path, list, &grey, 0x232323));
    ASSERT_EQ(list.Count(), 2);
    ASSERT_EQ(grey.Count(), 2);
    EXPECT_EQ(qAlpha(list.Cells[0].pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(grey.Cells[0].pixel(0, 0)), 0);
    EXPECT_EQ(list.Cells[0].pixel(1, 1), qRgb(255, 0, 0));
    // grey = 28 + (B + G + R) div 12: red 28 + 21, blue likewise.
    EXPECT_EQ(grey.Cells[0].pixel(1, 1), qRgb(49, 49, 49));
    EXPECT_EQ(grey.Cells[1].pixel(0, 0), qRgb(49, 49, 49));
}

TEST(GlyphStrips, GreyFormulaOnKnownPixels)
{
    QImage s(3, 1, QImage::Format_ARGB32);
    s.setPixel(0, 0, qRgba(255, 255, 255, 255));
    s.setPixel(1, 0, qRgba(0, 0, 0, 128));
    s.setPixel(2, 0, kStripKey);
    const QImage g = MakeGrayGlyphs(s);
    EXPECT_EQ(g.pixel(0, 0), qRgba(91, 91, 91, 255));
    EXPECT_EQ(g.pixel(1, 0), qRgba(28, 28, 28, 128));
    EXPECT_EQ(g.pixel(2, 0), kStripKey);
}

TEST(GlyphStrips, AlphaStripsAreComposedOntoTheBackground)
{
    QTemporaryDir dir;
    QImage s(2, 2, QImage::Format_ARGB32);
    s.fill(0);
    s.setPixel(1, 1, qRgba(255, 255, 255, 255));
    s.setPixel(0, 1, qRgba(255, 255, 255, 0x80));
    const QString path = dir.filePath(QStringLiteral("alpha.png"));
    ASSERT_TRUE(s.save(path));
    TGlyphList list;
    ASSERT_TRUE(LoadImageStrip(path, list, nullptr, 0x000000));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(qAlpha(list.Cells[0].pixel(0, 0)), 0);
    EXPECT_EQ(list.Cells[0].pixel(1, 1), qRgb(255, 255, 255));
    EXPECT_EQ(list.Cells[0].pixel(0, 1), qRgb(128, 128, 128));
}

// On a background that is no grey the disabled glyphs of an alpha strip take the tone of the
// button shadows: brightness t = 3 x grey runs from black (0) through the shadow colour (382) to
// white (765). On a grey background they stay grey.
TEST(GlyphStrips, DisabledGlyphsOnAColouredBackgroundAreTintedWithTheShadowColour)
{
    QTemporaryDir dir;
    QImage s(2, 2, QImage::Format_ARGB32);
    s.fill(qRgba(255, 255, 255, 255)); // grey 91
    s.setPixel(1, 1, qRgba(0, 0, 0, 255)); // grey 28
    s.setPixel(0, 1, 0);
    const QString path = dir.filePath(QStringLiteral("alpha.png"));
    ASSERT_TRUE(s.save(path));
    const TColor shadow = ColorToRGB(clBtnShadow);
    // Halves to even, as the colouriser rounds.
    auto tint = [](int grey, int channel) {
        const double v = channel * (3.0 * grey) / 382.0;
        return int(std::nearbyint(v));
    };
    for (const TColor background : {TColor(0x232323), TColor(0x00A06040)}) {
        SCOPED_TRACE(background);
        TGlyphList list, grey;
        ASSERT_TRUE(LoadImageStrip(path, list, &grey, background));
        ASSERT_EQ(grey.Count(), 1);
        EXPECT_EQ(qAlpha(grey.Cells[0].pixel(0, 1)), 0) << "transparent stays transparent";
        for (const auto& [x, y, g] : {std::tuple{0, 0, 91}, std::tuple{1, 1, 28}}) {
            const QRgb shown = grey.Cells[0].pixel(x, y);
            if (background == 0x232323) {
                EXPECT_EQ(shown, qRgb(g, g, g));
            } else {
                EXPECT_EQ(qRed(shown), tint(g, int(shadow & 0xFF)));
                EXPECT_EQ(qGreen(shown), tint(g, int(shadow >> 8 & 0xFF)));
                EXPECT_EQ(qBlue(shown), tint(g, int(shadow >> 16 & 0xFF)));
            }
        }
    }
}

TEST(GlyphStrips, MissingOrBrokenStripsGiveEmptyLists)
{
    QTemporaryDir dir;
    TGlyphList list;
    EXPECT_FALSE(LoadImageStrip(dir.filePath(QStringLiteral("none.png")), list, nullptr, 0));
    const QString broken = dir.filePath(QStringLiteral("broken.png"));
    test::WriteWholeFile(broken, "\x89PNG not really");
    EXPECT_FALSE(LoadImageStrip(broken, list, nullptr, 0));
    TGlyphList hot;
    LoadHotImageStrip(broken, hot, 0, dir.filePath(QStringLiteral("none.ico")));
    EXPECT_EQ(hot.Count(), 0); // no division by a zero cell size, no list
    const QString strip = dir.filePath(QStringLiteral("strip.bmp"));
    ASSERT_TRUE(Strip24().save(strip));
    LoadHotImageStrip(strip, hot, 0, dir.filePath(QStringLiteral("none.ico")));
    EXPECT_EQ(hot.Count(), 0); // no picture of the cell size
}

// The hot cells are the picture in the glyph's shape, the same for a strip with alpha and for a
// 24-bit strip on magenta: the key colour stays clear, it is not filled with the picture.
TEST(GlyphStrips, HotCellsAreThePictureInTheGlyphsShape)
{
    QTemporaryDir dir;
    QImage alpha(8, 4, QImage::Format_ARGB32);
    alpha.fill(0);
    alpha.setPixel(1, 1, qRgba(255, 0, 0, 255));
    alpha.setPixel(6, 2, qRgba(0, 255, 0, 255));
    QImage keyed = alpha.convertToFormat(QImage::Format_RGB888);
    keyed.fill(QColor(255, 0, 255));
    keyed.setPixelColor(1, 1, QColor(255, 0, 0));
    keyed.setPixelColor(6, 2, QColor(0, 255, 0));
    // A 4 x 4 32-bit picture of pure blue.
    const QString ico = WriteSmallIcon(dir, "blue.ico", [](int, int) { return std::array<uint8_t, 4>{255, 0, 0, 255}; });
    for (const auto& [name, image] : {std::pair{"strip.png", alpha}, std::pair{"strip.bmp", keyed}}) {
        SCOPED_TRACE(name);
        const QString strip = dir.filePath(QLatin1String(name));
        ASSERT_TRUE(image.save(strip));
        TGlyphList hot;
        LoadHotImageStrip(strip, hot, 0x232323, ico);
        ASSERT_EQ(hot.Count(), 2);
        for (int k = 0; k < 2; ++k)
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x) {
                    const bool glyph = (k == 0 && x == 1 && y == 1) || (k == 1 && x == 2 && y == 2);
                    EXPECT_EQ(hot.Cells[k].pixel(x, y), glyph ? qRgb(0, 0, 255) : 0u) << k << ": " << x << "," << y;
                }
    }
}

// Grey and hot lists made cell by cell on first use hold what the whole-strip loaders make: the
// same count, and each cell the same pixels, read in any order. Strips with partial alpha, 24-bit
// ones, ones shorter than the cell or not a whole number of cells wide, on a grey and on a
// coloured background (where the grey cells are tinted).
TEST(GlyphStrips, CellsMadeOnFirstUseMatchTheWholeStrip)
{
    QTemporaryDir dir;
    // A 4 x 4 32-bit picture of varying colour and alpha, for the hot cells.
    const QString ico = WriteSmallIcon(dir, "picture.ico", [](int x, int y) {
        return std::array<uint8_t, 4>{uint8_t(40 * x), uint8_t(60 * y), 200, uint8_t(255 - 30 * x)};
    });
    // Every pixel different: colour from its place, alpha running through 0, partial and 255.
    auto painted = [](int width, int height, QImage::Format format) {
        QImage s(width, height, QImage::Format_ARGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const int a = (x * 7 + y * 3) % 5 == 0 ? 0 : (x + y) % 3 == 0 ? 255 : (x * 37 + y * 11) % 256;
                s.setPixel(x, y, (x + y) % 6 == 1 ? (kStripKey & 0x00FFFFFF) | uint32_t(a) << 24
                                                  : qRgba(x * 29 % 256, y * 53 % 256, (x * y) % 256, a));
            }
        return s.convertToFormat(format);
    };
    const struct {
        const char* name;
        QImage strip;
        int cell; // the grey list's preset cell side (0: the strip's height)
    } strips[] = {
        {"alpha", painted(12, 4, QImage::Format_ARGB32), 4},
        {"24-bit", painted(12, 4, QImage::Format_RGB888), 4},
        {"shorter than the cell", painted(12, 3, QImage::Format_ARGB32), 4},
        {"24-bit shorter than the cell", painted(12, 3, QImage::Format_RGB888), 4},
        {"part of a cell left over", painted(14, 4, QImage::Format_ARGB32), 4},
        {"side from the strip", painted(8, 4, QImage::Format_ARGB32), 0},
    };
    for (const auto& c : strips)
        for (const TColor background : {TColor(0x232323), TColor(0x00A06040)}) {
            SCOPED_TRACE(std::string(c.name) + " on " + std::to_string(background));
            TGlyphList glyphs, grey, lateGlyphs, lateGrey;
            glyphs.Width = glyphs.Height = grey.Width = grey.Height = c.cell;
            lateGlyphs.Width = lateGlyphs.Height = lateGrey.Width = lateGrey.Height = c.cell;
            LoadImageStrip(c.strip, glyphs, &grey, background);
            DeferGlyphStrip(c.strip, lateGlyphs, background);
            DeferImageStrip(c.strip, lateGrey, background);
            TGlyphList hot, lateHot;
            LoadHotImageStrip(c.strip, hot, background, ico);
            DeferHotImageStrip(c.strip, lateHot, background, ico);
            for (const auto& [eager, late] :
                 {std::pair{&glyphs, &lateGlyphs}, std::pair{&grey, &lateGrey}, std::pair{&hot, &lateHot}}) {
                ASSERT_EQ(late->Count(), eager->Count());
                EXPECT_EQ(late->Width, eager->Width);
                EXPECT_EQ(late->Height, eager->Height);
                for (int k = late->Count() - 1; k >= 0; --k) {
                    EXPECT_TRUE(late->Cells[k].isNull()) << "made before it was read";
                    EXPECT_EQ(late->Cell(k), eager->Cells[k]) << "cell " << k;
                    EXPECT_EQ(late->Cell(k).format(), QImage::Format_ARGB32);
                }
            }
            EXPECT_GT(grey.Count(), 0);
            // Only the 4 pixel strips have a picture of their side.
            EXPECT_EQ(hot.Count() > 0, c.strip.height() == 4 && c.strip.width() >= 4);
        }
    // No strip, no cells, nothing left to make.
    TGlyphList none;
    DeferGlyphStrip(QImage(), none, 0x232323);
    DeferImageStrip(QImage(), none, 0x232323);
    DeferHotImageStrip(QImage(), none, 0x232323, ico);
    EXPECT_EQ(none.Count(), 0);
}

TEST(GlyphStrips, AStripLetGoMakesItsLaterCellsFromTheFileBytesAndGoesAgain)
{
    test::EnsureGuiApp();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("strip.png"));
    QImage painted(12, 4, QImage::Format_ARGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 12; ++x)
            painted.setPixel(x, y, x % 4 == 1 ? 0u : qRgba(x * 21, y * 60, 255 - x * 20, 40 + x * 18));
    ASSERT_TRUE(painted.save(path));
    const QString ico = WriteSmallIcon(dir, "blue.ico", [](int, int) { return std::array<uint8_t, 4>{192, 64, 32, 255}; });
    const TColor background = 0x232323;
    TGlyphList glyphs, grey, hot;
    LoadImageStrip(path, glyphs, &grey, background);
    LoadHotImageStrip(path, hot, background, ico);
    ASSERT_EQ(glyphs.Count(), 3);
    ASSERT_EQ(hot.Count(), 3);

    const TGlyphStripRef strip = ReadGlyphStripKept(path);
    TGlyphList lateGlyphs, lateGrey, lateHot;
    DeferGlyphStrip(strip, lateGlyphs, background);
    DeferImageStrip(strip, lateGrey, background);
    DeferHotImageStrip(strip, lateHot, background, ico);
    ASSERT_TRUE(strip->Held());
    strip->LetGo();
    EXPECT_FALSE(strip->Held());
    EXPECT_EQ(lateGlyphs.Cell(2), glyphs.Cells[2]);
    EXPECT_TRUE(strip->Held()) << "a cell asked for makes the picture again";
    EXPECT_EQ(lateGrey.Cell(0), grey.Cells[0]);
    EXPECT_EQ(lateHot.Cell(1), hot.Cells[1]);
    // Gone again once the events waiting are handled; the next cell makes it once more.
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(strip->Held());
    for (const auto& [late, eager] : {std::pair{&lateGlyphs, &glyphs}, std::pair{&lateGrey, &grey}, std::pair{&lateHot, &hot}})
        for (int k = 0; k < late->Count(); ++k)
            EXPECT_EQ(late->Cell(k), eager->Cells[k]) << "cell " << k;
    // A strip given as a picture has nothing to make it again from: it stays.
    const auto given = std::make_shared<const TGlyphStrip>(painted);
    given->LetGo();
    EXPECT_TRUE(given->Held());
    EXPECT_EQ(given->Picture(), painted);
}

TEST(GlyphStrips, AStripReadAheadIsTakenOnceAndThenReadAgain)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("strip.png")), missing = dir.filePath(QStringLiteral("none.png"));
    ASSERT_TRUE(Strip24().save(path));
    StartGlyphStripReadAhead({path, missing});
    const QImage ahead = ReadGlyphStrip(path);
    ASSERT_FALSE(ahead.isNull());
    EXPECT_EQ(ahead.convertToFormat(QImage::Format_RGB888), Strip24());
    EXPECT_TRUE(ReadGlyphStrip(missing).isNull());
    // Taken: the file as it is now.
    QImage changed = Strip24();
    changed.setPixelColor(0, 0, QColor(1, 2, 3));
    ASSERT_TRUE(changed.save(path));
    EXPECT_EQ(ReadGlyphStrip(path).convertToFormat(QImage::Format_RGB888), changed);
}

} // namespace
} // namespace glint
