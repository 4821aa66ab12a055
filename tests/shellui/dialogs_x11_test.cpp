// The clipboard copy and the colour pick on a real X server: the parent test runs this program's
// disabled cases again on an Xvfb server of their own with Qt's xcb platform, where xclip reads what we copy and
// ImageMagick reads the screen we pick from.
#include "foundation/clipboard.h"
#include "graphics/bitmapops_small.h"
#include "iconformats/icon.h"
#include "iconformats/iconimage.h"
#include "platform/bitmap.h"
#include "platform/bitmap_qt.h"
#include "dialogs/color_dialogs.h"
#include "appbase/model/iconorder.h"
#include "support/GuiApp.h"
#include "support/X11Run.h"
#include "support/Oracle.h"

#include "ui_fmSelectColor16Ex.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace glint {
namespace {

using test::RunPumping;


// Answers the X server until the condition holds; the ceiling only ends a hung test.
bool PumpUntil(const std::function<bool()>& done)
{
    // qWaitFor runs the event loop between two checks, so this process keeps answering X requests
    // while it waits. After 60 seconds it gives up and returns false.
    return QTest::qWaitFor(done, 60000);
}

// "#RRGGBB" of every pixel ImageMagick lists in its text form, in its order.
QStringList TxtColours(const QByteArray& txt)
{
    QStringList out;
    static const QRegularExpression hex(QStringLiteral("#([0-9A-Fa-f]{6})"));
    for (const QByteArray& line : txt.split('\n')) {
        // The listing opens with a header line that starts with '#'; pixel lines start with their
        // coordinates.
        if (line.startsWith('#'))
            continue;
        // Six digits are taken after the '#', so a listing with alpha, such as #FFFF00FF, still
        // gives FFFF00.
        const auto m = hex.match(QString::fromLatin1(line));
        if (m.hasMatch())
            out << m.captured(1).toUpper();
    }
    return out;
}

TEST(DialogsX11, UnderXvfb)
{
    // If one of the programs is missing, the test ends here and the disabled cases are not
    // started.
    if (!test::HaveProgram("Xvfb", "xvfb") || !test::HaveProgram("xclip", "xclip") ||
        !test::HaveProgram("xdotool", "xdotool") || !test::HaveProgram("import-im6.q16", "imagemagick") ||
        !test::HaveProgram("convert-im6.q16", "imagemagick"))
        return;
    test::EnsureGuiApp();
    test::RunDisabledCasesUnderXvfb("DialogsX11", 2);
}

TEST(DialogsX11, DISABLED_CopiedImageJoinsTheTextOnTheClipboard)
{
    test::EnsureGuiApp();
    // Stops the case when someone runs it by hand on another Qt platform, where xclip and xdotool
    // could not reach this process.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QGuiApplication::clipboard()->setText(QStringLiteral("text from before"));
    // The old text must really be on the clipboard before the copy, or there would be nothing for
    // the image to join.
    ASSERT_TRUE(PumpUntil([] { return QGuiApplication::clipboard()->ownsClipboard(); }));

    // A 32-bit image with half-transparent pixels, flattened over yellow.
    TBitmap colour(4, 3, pf32bit);
    // Alpha grows with x, red with y, and the colours are not premultiplied. For x = 1, y = 2 the
    // alpha is 60, red 200, green 64 and blue 70, which makes 0x3CC84046. Column 0 has alpha 0.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            reinterpret_cast<uint32_t*>(colour.ScanLine(y))[x] =
                uint32_t(x * 60) << 24 | uint32_t(y * 100) << 16 | 0x40u << 8 | uint32_t(x * 70);
    TIcon icon;
    icon.Images().AddBitmap(colour, nullptr, 0);
    CopyImageToClipboard(*icon.Images()[0], clYellow);

    bool ok = false;
    // This process owns the selection, so xclip gets its data from here. The event loop has to run
    // while xclip does; a plain blocking wait would leave both sides waiting for each other.
    const QByteArray targets = RunPumping(QStringLiteral("xclip"), {"-selection", "clipboard", "-t", "TARGETS", "-o"}, &ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(targets.contains("image/png")) << targets.constData();
    EXPECT_TRUE(targets.contains(IconClipboardFormat().toLatin1())) << targets.constData();
    // Without -t, xclip asks for text, which must still be the one set before the image was
    // copied.
    const QByteArray text = RunPumping(QStringLiteral("xclip"), {"-selection", "clipboard", "-o"}, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(text, QByteArray("text from before"));

    const QByteArray png = RunPumping(QStringLiteral("xclip"), {"-selection", "clipboard", "-t", "image/png", "-o"}, &ok);
    ASSERT_TRUE(ok);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("copy.png"));
    test::WriteWholeFile(file, png);
    QByteArray txt;
    ASSERT_TRUE(test::RunOracle(QStringLiteral("convert-im6.q16"), {file, QStringLiteral("-depth"), QStringLiteral("8"), QStringLiteral("txt:-")}, "imagemagick", &txt));
    QStringList expected;
    TBitmap flat;
    // The expected colours come from flattening the same image over the same yellow. They are
    // listed row by row, the order in which ImageMagick lists its pixels.
    icon.Images()[0]->RenderFlat(flat, clYellow);
    const QImage want = BitmapToQImage(flat);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            expected << QStringLiteral("%1").arg(want.pixel(x, y) & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
    EXPECT_EQ(TxtColours(txt), expected) << txt.constData();
    // Column 0 is fully transparent: the background shows.
    EXPECT_EQ(TxtColours(txt).value(0), QStringLiteral("FFFF00"));
    // The list has four pixels per row, so index 8 is column 0 of row 2.
    EXPECT_EQ(TxtColours(txt).value(8), QStringLiteral("FFFF00"));
}

TEST(DialogsX11, DISABLED_ClickOutsideTheChooserPicksTheScreenPixel)
{
    test::EnsureGuiApp();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QWidget target;
    // Without a frame, the painted area is exactly the geometry set below: x from 600 to 799 and y
    // from 400 to 549, with the spot at 700,470 well inside.
    target.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    target.setAutoFillBackground(true);
    QPalette palette = target.palette();
    palette.setColor(QPalette::Window, QColor(0x33, 0x66, 0xCC));
    target.setPalette(palette);
    target.setGeometry(600, 400, 200, 150);
    target.show();
    const QPoint spot(700, 470);
    // A TColor keeps red in its lowest byte, so the bytes stand in reverse order.
    const TColor blue = 0xCC6633;  // 0x3366CC as a TColor
    // Showing a window does not mean that it is painted yet, so the test waits until the screen
    // itself has the colour.
    ASSERT_TRUE(PumpUntil([&] { return GetScreenPixel(TPoint{spot.x(), spot.y()}) == blue; }));

    TSelectColorDialog& chooser = SelectColorWindow();
    ASSERT_TRUE(chooser.CanPick);
    TColor color = clWhite;
    QByteArray txt;
    TColor beforeClick = 0;
    bool grabbed = false, picked = false;
    const bool ok = AskColor(color, clNone, [&](QDialog& d) {
        // The top left corner keeps the dialog clear of the spot, which has to lie outside it for
        // a screen pick.
        d.move(20, 20);
        d.show();
        if (!QTest::qWaitForWindowExposed(&d, 60000))
            return int(QDialog::Rejected);
        bool ran = false;
        RunPumping(QStringLiteral("xdotool"), {"mousemove", QString::number(spot.x()), QString::number(spot.y())}, &ran);
        // A tick sees the mouse outside, shows the pick hint and takes hold of the mouse.
        grabbed = PumpUntil([&] { return QWidget::mouseGrabber() == &chooser; });
        // Read after the move and before the click, so that a change can be put down to the click
        // alone.
        beforeClick = chooser.SelectedColor();
        RunPumping(QStringLiteral("xdotool"), {"click", "1"}, &ran);
        picked = PumpUntil([&] { return chooser.SelectedColor() != beforeClick; });
        // ImageMagick reads the same screen pixel by its own route, which gives a value to compare
        // the pick with that does not come from this program.
        test::RunOracle(QStringLiteral("import-im6.q16"),
                        {"-window", "root", "-crop", QStringLiteral("1x1+%1+%2").arg(spot.x()).arg(spot.y()), "-depth", "8", "txt:-"},
                        "imagemagick", &txt);
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(ok);
    EXPECT_TRUE(grabbed);
    EXPECT_TRUE(picked);
    EXPECT_EQ(beforeClick, clWhite); // moving alone picks nothing
    const QStringList screen = TxtColours(txt);
    ASSERT_EQ(screen.size(), 1) << txt.constData();
    const TColor rgb = color;
    // Red is written first: 0xCC6633 gives 33, then 66, then CC, which joins to 3366CC. The width
    // of 2 keeps leading zeros.
    EXPECT_EQ(QStringLiteral("%1%2%3")
                  .arg(rgb & 0xFF, 2, 16, QLatin1Char('0'))
                  .arg((rgb >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
                  .arg((rgb >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
                  .toUpper(),
              screen.first());
    EXPECT_EQ(screen.first(), QStringLiteral("3366CC"));
}

} // namespace
} // namespace glint
