#include "MainWindowTest.h"
#include "foundation/systeminfo.h"
#include "appbase/model/glyphlist.h"
#include "support/Oracle.h"

#include <QFile>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

namespace glint {
namespace {

// The strips beside the program, as an independent reader sees them.
TEST(Strips, ToolbarAndMenuStripsHoldWholeCells)
{
    struct Case {
        const char* file;
        int height;
        int minCells;
    };
    const Case cases[] = {{"buttons.png", 30, 114}, {"menu.png", 16, 114}, {"data/welcome.png", 48, 10}};
    for (const Case& c : cases) {
        QByteArray out;
        ASSERT_TRUE(test::RunOracle(QStringLiteral("identify-im6.q16"),
                                    {QStringLiteral("-format"), QStringLiteral("%w %h"),
                                     QStringLiteral(GLINT_BINARY_DIR "/") + QLatin1String(c.file)},
                                    "imagemagick", &out))
            << c.file;
        const QList<QByteArray> wh = out.trimmed().split(' ');
        ASSERT_EQ(wh.size(), 2) << c.file;
        const int w = wh[0].toInt(), h = wh[1].toInt();
        EXPECT_EQ(h, c.height) << c.file;
        EXPECT_EQ(w % h, 0) << c.file;
        EXPECT_GE(w / h, c.minCells) << c.file;
    }
    QByteArray out;
    ASSERT_TRUE(test::RunOracle(QStringLiteral("identify-im6.q16"),
                                {QStringLiteral("-format"), QStringLiteral("%w %z\\n"),
                                 QStringLiteral(GLINT_BINARY_DIR "/data/blue-bg-64.ico")},
                                "imagemagick", &out));
    for (const char* side : {"16", "30", "48"})
        EXPECT_TRUE(out.contains(QByteArray(side) + ' ')) << side << ": " << out.toStdString();
}

// The build writes the strips itself: Pillow reads from each the pixels the program reads, and
// they hold drawn glyphs.
TEST(Strips, PillowReadsThePixelsTheProgramReads)
{
    for (const char* file : {"buttons.png", "menu.png", "data/welcome.png"}) {
        SCOPED_TRACE(file);
        const QString path = QStringLiteral(GLINT_BINARY_DIR "/") + QLatin1String(file);
        const QImage ours = QImage(path).convertToFormat(QImage::Format_RGBA8888);
        ASSERT_FALSE(ours.isNull());
        QByteArray rows;
        for (int y = 0; y < ours.height(); ++y)
            rows += QByteArray(reinterpret_cast<const char*>(ours.constScanLine(y)), qsizetype(ours.width()) * 4);
        const QByteArray pillow = test::PillowRgba(path);
        ASSERT_EQ(pillow.size(), rows.size());
        EXPECT_TRUE(pillow == rows) << "the strip's pixels differ between the readers";
        int opaque = 0;
        for (qsizetype i = 3; i < rows.size(); i += 4)
            opaque += uchar(rows[i]) == 255;
        EXPECT_GT(opaque, ours.width()) << "the strip holds hardly any glyph pixels";
    }
}

// The strips cut by the loader the main window uses, over the toolbar's dark background: every
// cell is its slice of the strip mixed over that background here, clear where the strip is clear.
TEST(Strips, CellsAreTheStripOverTheToolbarBackground)
{
    const struct {
        const char* file;
        int side;
    } cases[] = {{"buttons.png", 30}, {"menu.png", 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = QStringLiteral(GLINT_BINARY_DIR "/") + QLatin1String(c.file);
        TGlyphList list;
        list.Width = list.Height = c.side;
        ASSERT_TRUE(LoadImageStrip(path, list, nullptr, 0x232323));
        const QImage strip = QImage(path).convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(strip.isNull());
        ASSERT_EQ(list.Count(), strip.width() / c.side);
        int partial = 0, wrong = 0;
        for (int k = 0; k < list.Count(); ++k)
            for (int y = 0; y < c.side; ++y)
                for (int x = 0; x < c.side; ++x) {
                    const QRgb p = strip.pixel(k * c.side + x, y);
                    const int a = qAlpha(p);
                    auto over = [a](int f) { return (f * a + 0x23 * (255 - a) + 127) / 255; };
                    QRgb want = a == 0 ? 0u : qRgb(over(qRed(p)), over(qGreen(p)), over(qBlue(p)));
                    if ((want | 0xFF000000u) == 0xFFFF00FFu)
                        want = 0;
                    partial += a > 0 && a < 255;
                    wrong += list.Cells[k].pixel(x, y) != want;
                }
        EXPECT_GT(partial, 0) << "the strip has no edge pixels to mix";
        EXPECT_EQ(wrong, 0);
    }
}

// A tree without "buttons.png" beside the program (the test programs' folder holds none): the
// toolbar shows the glyphs built into the program, the same as the strip's.
class BuiltInGlyphs : public test::MainWindowTest {};

TEST_F(BuiltInGlyphs, TheToolbarShowsThemWithoutAStripBesideTheProgram)
{
    ASSERT_FALSE(QFile::exists(GetAppDir() + QStringLiteral("buttons.png")));
    main->resize(900, 640);
    main->show();
    main->FormActivate();
    QImage strip(QStringLiteral(GLINT_BINARY_DIR "/buttons.png"));
    ASSERT_FALSE(strip.isNull());
    const struct {
        const char* button;
        int cell;
    } cases[] = {{"tbaFileOpen", 2}, {"tbaEditPaste", 4}, {"tbaHelpContents", 26}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        QWidget* button = main->findChild<QWidget*>(QLatin1String(c.button));
        ASSERT_TRUE(button);
        button->setEnabled(true);
        // As the toolbar shows it: the button over the bar's dark background.
        const QImage shown =
            button->parentWidget()->grab(button->geometry()).toImage().convertToFormat(QImage::Format_ARGB32);
        // The strip's cell: its opaque pixels are what the button must show over the toolbar's
        // dark background.
        const QImage cell = strip.copy(c.cell * 30, 0, 30, 30).convertToFormat(QImage::Format_ARGB32);
        int opaque = 0, drawn = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x)
                opaque += qAlpha(cell.pixel(x, y)) == 255 && (cell.pixel(x, y) & 0xFFFFFF) != 0xFF00FF;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                drawn += (shown.pixel(x, y) & 0xFFFFFF) != 0x232323;
        ASSERT_GT(opaque, 20);
        EXPECT_GE(drawn, opaque / 2) << "the button does not show its glyph";
    }
}

// A disabled toolbar button shows the grey of every opaque pixel of its glyph:
// 28 + (R + G + B) div 12, over the bar's dark background.
TEST_F(BuiltInGlyphs, DisabledButtonsShowTheGreyOfTheirGlyph)
{
    main->resize(900, 640);
    main->show();
    main->FormActivate();
    QImage strip(QStringLiteral(GLINT_BINARY_DIR "/buttons.png"));
    ASSERT_FALSE(strip.isNull());
    strip = strip.convertToFormat(QImage::Format_ARGB32);
    const struct {
        const char* button;
        int cell;
    } cases[] = {{"tbaFileOpen", 2}, {"tbaEditPaste", 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        QWidget* button = main->findChild<QWidget*>(QLatin1String(c.button));
        ASSERT_TRUE(button);
        button->setEnabled(false);
        const QImage shown =
            button->parentWidget()->grab(button->geometry()).toImage().convertToFormat(QImage::Format_ARGB32);
        const int ox = (shown.width() - 30) / 2, oy = (shown.height() - 30) / 2;
        int opaque = 0, grey = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x) {
                const QRgb p = strip.pixel(c.cell * 30 + x, y);
                if (qAlpha(p) != 255 || (p & 0xFFFFFF) == 0xFF00FF)
                    continue;
                ++opaque;
                const int g = 28 + (qRed(p) + qGreen(p) + qBlue(p)) / 12;
                grey += shown.pixel(ox + x, oy + y) == qRgb(g, g, g);
            }
        ASSERT_GT(opaque, 20);
        EXPECT_EQ(grey, opaque) << "disabled glyph pixels not the grey of the strip's";
    }
}

} // namespace
} // namespace glint
