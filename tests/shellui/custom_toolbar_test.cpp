// A custom toolbar strip named in the settings file, as the program shows it: glint-shot runs the
// real main window beside the program's data files (the hot glyphs' picture among them), starts
// from a per-user folder whose config.ini switches the strip on, and shoots the toolbar as the
// mouse rests on a button and then holds it down. A 24-bit BMP on magenta and a 32-bit PNG with
// the same glyphs, both drawn by ImageMagick, must show the same buttons in every state: the
// magenta key clear (the toolbar's background shows through) and each glyph in its own shape.
#include "MainWindowTest.h"
#include "shell/mainwindow.h"
#include "support/Oracle.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>

namespace glint {
namespace {

constexpr int kSide = 30, kCells = 40;
constexpr QRgb kToolbarBack = 0xFF232323;

// Each cell's glyph colour: unique, and so is its grey (28 + (R + G + B) div 12 = 38 + k), never
// the toolbar's 0x23 grey.
QRgb CellColour(int k) { return qRgb(30 + 4 * k, 40 + 4 * k, 50 + 4 * k); }
QRgb CellGrey(int k) { return qRgb(38 + k, 38 + k, 38 + k); }

// The glyph of every cell, in cell pixels: a dot in the top-left corner and a cross.
bool InGlyph(int x, int y)
{
    const bool dot = x >= 5 && x <= 7 && y >= 5 && y <= 7;
    const bool across = x >= 5 && x <= 24 && y >= 13 && y <= 16;
    const bool down = x >= 13 && x <= 16 && y >= 5 && y <= 24;
    return dot || across || down;
}

// The strip drawn by ImageMagick, as "PNG32:" (alpha, clear around the glyphs) or "BMP3:" (24 bits
// on magenta).
QString DrawStrip(const QTemporaryDir& dir, const QString& format, const QString& name)
{
    const QString path = dir.filePath(name);
    QStringList args{QStringLiteral("-size"), QStringLiteral("%1x%2").arg(kSide * kCells).arg(kSide),
                     format == QLatin1String("BMP3:") ? QStringLiteral("xc:magenta") : QStringLiteral("xc:none"),
                     QStringLiteral("+antialias")};
    for (int k = 0; k < kCells; ++k) {
        const QRgb c = CellColour(k);
        const int o = k * kSide;
        args << QStringLiteral("-fill") << QStringLiteral("rgb(%1,%2,%3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
        for (const auto& [x0, y0, x1, y1] : {std::array{5, 5, 7, 7}, std::array{5, 13, 24, 16}, std::array{13, 5, 16, 24}})
            args << QStringLiteral("-draw")
                 << QStringLiteral("rectangle %1,%2 %3,%4").arg(o + x0).arg(y0).arg(o + x1).arg(y1);
    }
    if (format == QLatin1String("BMP3:"))
        args << QStringLiteral("-type") << QStringLiteral("TrueColor");
    args << format + path;
    EXPECT_TRUE(test::RunOracle(QStringLiteral("convert-im6.q16"), args, "imagemagick-6.q16"));
    return path;
}

// The shots glint-shot writes of the main window, by step.
struct Shots {
    QImage start, hovered, pressed;
};

QImage ShotOf(const QString& folder, int step, const char* label)
{
    const QStringList hits = QDir(folder).entryList(
        {QStringLiteral("%1-%2-*-fmMain.png").arg(step, 2, 10, QLatin1Char('0')).arg(QLatin1String(label))});
    return hits.isEmpty() ? QImage() : QImage(QDir(folder).filePath(hits.first())).convertToFormat(QImage::Format_RGB32);
}

// The program started on a per-user folder whose settings name the strip; with a point, the mouse
// rests on it and then presses there.
Shots RunProgram(const QTemporaryDir& dir, const QString& strip, const QString& tag, const QPoint& at)
{
    const QString home = dir.filePath(tag + QStringLiteral("-home"));
    const QString out = dir.filePath(tag + QStringLiteral("-shots"));
    QDir().mkpath(home);
    test::WriteWholeFile(home + QStringLiteral("/config.ini"),
                         "[Cfg]\nWelcome=0\nCreateAtStartup=0\nCustomToolbar=1\nFileCustomToolbar=" + strip.toUtf8() + "\n");
    QStringList args{QStringLiteral("-o"), out, QStringLiteral("--home"), home};
    if (!at.isNull()) {
        const QString where = QStringLiteral("%1,%2").arg(at.x()).arg(at.y());
        args << QStringLiteral("--move") << where << QStringLiteral("--press") << where;
    }
    QProcess p;
    p.start(QStringLiteral(GLINT_BINARY_DIR "/tools/glint-shot"), args);
    EXPECT_TRUE(p.waitForFinished(test::kChildRunHangMs));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return Shots{ShotOf(out, 0, "start"), ShotOf(out, 1, "move"), ShotOf(out, 2, "press")};
}

// Where the colour's pixels lie in the shot, within the rows from top on (all when 0).
QRect Find(const QImage& shot, QRgb colour, int top = 0, int rows = 0)
{
    QRect found;
    for (int y = top; y < (rows > 0 ? top + rows : shot.height()); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixel(x, y) == (colour | 0xFF000000u))
                found |= QRect(x, y, 1, 1);
    return found;
}

// The glyph cell shown at origin in the shot, as far as it lies inside the button (the flat
// button's edge is its outer pixel ring): each pixel is either the toolbar's background where the
// glyph is clear, or glyph(pixel) where the glyph is drawn. Counts the pixels that are wrong.
int WrongPixels(const QImage& shot, QPoint origin, QRect buttonInside, const std::function<bool(QRgb)>& glyph,
                std::string& first)
{
    int wrong = 0;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const QPoint at = origin + QPoint(x, y);
            if (!buttonInside.contains(at))
                continue;
            const QRgb shown = shot.pixel(at);
            const bool ok = InGlyph(x, y) ? glyph(shown) : shown == kToolbarBack;
            if (!ok && wrong++ == 0)
                first = QStringLiteral("cell pixel %1,%2 shows %3").arg(x).arg(y).arg(shown & 0xFFFFFF, 6, 16, QLatin1Char('0')).toStdString();
        }
    return wrong;
}

TEST(CustomToolbar, KeyColourIsClearInEveryStateForStripsWithAndWithoutAlpha)
{
    test::EnsureGuiApp();
    TProgramServices services;
    test::RegisterCommandTexts(services);
    const int open = MainActionGlyph(services.Commands, QStringLiteral("aFileOpen"));
    const int save = MainActionGlyph(services.Commands, QStringLiteral("aFileSave"));
    ASSERT_TRUE(open >= 0 && open < kCells && save >= 0 && save < kCells) << open << " " << save;

    QTemporaryDir dir;
    const QString png = DrawStrip(dir, QStringLiteral("PNG32:"), QStringLiteral("strip.png"));
    const QString bmp = DrawStrip(dir, QStringLiteral("BMP3:"), QStringLiteral("strip.bmp"));
    // 24 bits per pixel, as a strip without alpha is written.
    const QByteArray header = test::ReadWholeFile(bmp).left(30);
    ASSERT_EQ(header.size(), 30);
    ASSERT_EQ(uchar(header[28]), 24);

    // Where the program puts the Open button: its glyph's dot lies 5 pixels into its cell.
    const Shots first = RunProgram(dir, png, QStringLiteral("find"), QPoint());
    ASSERT_FALSE(first.start.isNull());
    const QRect openGlyph = Find(first.start, CellColour(open));
    ASSERT_EQ(openGlyph.size(), QSize(20, 20)) << "the Open button does not show the strip's glyph";
    const QPoint openCell = openGlyph.topLeft() - QPoint(5, 5);
    const QPoint centre = openCell + QPoint(kSide / 2, kSide / 2);

    std::map<std::string, Shots> shots;
    for (const auto& [tag, strip] : {std::pair{"png", png}, std::pair{"bmp", bmp}}) {
        SCOPED_TRACE(tag);
        shots[tag] = RunProgram(dir, strip, QLatin1String(tag), centre);
        const Shots& s = shots[tag];
        ASSERT_FALSE(s.start.isNull());
        ASSERT_FALSE(s.hovered.isNull());
        ASSERT_FALSE(s.pressed.isNull());
        // The toolbar's buttons are 34 x 32 with the 30-pixel cell in the middle; Save is disabled
        // without a document and shows the grey of its glyph on the same row.
        const QRect openButton(openCell - QPoint(2, 1), QSize(34, 32));
        const QRect saveGlyph = Find(s.start, CellGrey(save), openCell.y(), kSide);
        ASSERT_EQ(saveGlyph.size(), QSize(20, 20)) << "the disabled Save button does not show its grey glyph";
        const QPoint saveCell = saveGlyph.topLeft() - QPoint(5, 5);
        const QRect saveButton(saveCell - QPoint(2, 1), QSize(34, 32));
        auto inside = [](const QRect& button) { return button.adjusted(1, 1, -1, -1); };
        auto is = [](QRgb want) { return [want](QRgb shown) { return shown == (want | 0xFF000000u); }; };
        const QRgb normal = CellColour(open);
        std::string why;
        EXPECT_EQ(WrongPixels(s.start, openCell, inside(openButton), is(normal), why), 0) << "normal: " << why;
        EXPECT_EQ(WrongPixels(s.start, saveCell, inside(saveButton), is(CellGrey(save)), why), 0) << "disabled: " << why;
        EXPECT_EQ(WrongPixels(s.hovered, openCell, inside(openButton), is(normal), why), 0) << "hot: " << why;
        // Held down: the glyph's shape filled with the hot picture, one pixel right and down.
        EXPECT_EQ(WrongPixels(s.pressed, openCell + QPoint(1, 1), inside(openButton),
                              [&](QRgb shown) { return shown != kToolbarBack && shown != (normal | 0xFF000000u); },
                              why),
                  0)
            << "pressed: " << why;
        // The rest of the toolbar row is as in the other states' shots: only the button changed.
        EXPECT_EQ(s.start.copy(saveButton), s.pressed.copy(saveButton));
    }
    // Both strips give the same buttons.
    const QRect row(0, openCell.y() - 2, first.start.width(), kSide + 4);
    EXPECT_EQ(shots["png"].start.copy(row), shots["bmp"].start.copy(row)) << "normal and disabled";
    EXPECT_EQ(shots["png"].hovered.copy(row), shots["bmp"].hovered.copy(row)) << "hot";
    EXPECT_EQ(shots["png"].pressed.copy(row), shots["bmp"].pressed.copy(row)) << "pressed";
}

} // namespace
} // namespace glint
