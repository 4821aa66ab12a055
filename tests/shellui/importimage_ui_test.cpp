// The "Import Image" window over real files, the clipboard and the screen: opening areas, the
// proposed colour, the mouse, the area boxes, frames and the outputs.
#include "dialogs/importimage_dialog.h"

#include "canvas/framecontrol.h"
#include "foundation/clipboard.h"
#include "graphics/bitmapops.h"
#include "iconformats/icon.h"
#include "iconformats/iconimage.h"
#include "platform/colormatch.h"
#include "appbase/appexception.h"
#include "appbase/documentwindow.h"
#include "appbase/commondialogs.h"
#include "appbase/services.h"
#include "dialogs/shareddialogs.h"
#include "support/GuiApp.h"
#include "support/Oracle.h"

#include "ui_fmImportImage.h"
#include "support/ProgramSettings.h"

#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace glint {
namespace {

// A 24-bit BMP whose pixel (x, y) is red x * 3, green y * 3, blue 7.
QString Bmp(const QTemporaryDir& dir, int side)
{
    TBitmap b(side, side, pf24bit);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            WriteColor(b, x, y, TColor(3 * x | (3 * y) << 8 | 7 << 16));
    const QString path = dir.filePath(QStringLiteral("p%1.bmp").arg(side));
    b.SaveToFile(path);
    return path;
}

// A 40 x 40 32-bit BMP whose pixel (x, y) has alpha x * 6 over one colour.
QString AlphaBmp(const QTemporaryDir& dir)
{
    TBitmap b(40, 40, pf32bit);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            SetPixel32(b, x, y, uint32_t(x * 6) << 24 | 0x00336699u);
    const QString path = dir.filePath(QStringLiteral("a.bmp"));
    b.SaveToFile(path);
    return path;
}

TRect AreaOf(const TImportImageDialog& f) { return f.Area.Area; }

TEST(ImportImageWindow, OpeningABitmap)
{
    test::EnsureGuiApp();
    QTemporaryDir dir;
    TBitmap colour(1, 1, pf24bit), mask;
    TColor trans = 0;
    bool stretch = false, hasMask = true;
    const bool ok = AskImportImage(Bmp(dir, 64), colour, mask, 32, 32, trans, ColorNone, stretch, hasMask,
                                   [](QDialog& d) {
        auto& f = static_cast<TImportImageDialog&>(d);
        EXPECT_EQ(AreaOf(f), (TRect{0, 0, 32, 32}));
        EXPECT_EQ(f.TransparentColor, TColor(0 | 93 << 8 | 7 << 16)); // pixel (0, 31)
        EXPECT_EQ(f.ui->edG->value(), 93);
        EXPECT_EQ(f.ui->edB->value(), 7);
        EXPECT_FALSE(f.ui->cbTransparent->isChecked());
        EXPECT_TRUE(f.ui->cbTransparent->isEnabled());
        EXPECT_TRUE(f.ui->lbFile->text().startsWith(QStringLiteral("File: ")));
        // A click at (10, 10) takes the default size there.
        QTest::mouseClick(f.ui->Image, Qt::LeftButton, {}, QPoint(10, 10));
        EXPECT_EQ(AreaOf(f), (TRect{10, 10, 42, 42}));
        EXPECT_EQ(f.ui->edLeft->value(), 10);
        EXPECT_EQ(f.ui->edWidth->value(), 32);
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(ok);
    EXPECT_EQ(trans, ColorNone);
    EXPECT_TRUE(stretch);
    EXPECT_FALSE(hasMask);
    ASSERT_EQ(colour.Width(), 32);
    EXPECT_EQ(ReadColor(colour, 0, 0) & 0xFFFFFF, TColor(30 | 30 << 8 | 7 << 16));

    // 16 x 16 with the default 32: clipped. A missing file shows nothing.
    bool shown = false;
    AskImportImage(Bmp(dir, 16), colour, mask, 32, 32, trans, ColorNone, stretch, hasMask, [&](QDialog& d) {
        shown = true;
        EXPECT_EQ(AreaOf(static_cast<TImportImageDialog&>(d)), (TRect{0, 0, 16, 16}));
        return int(QDialog::Rejected);
    });
    EXPECT_TRUE(shown);
    shown = false;
    EXPECT_FALSE(AskImportImage(dir.filePath(QStringLiteral("gone.bmp")), colour, mask, 32, 32, trans, ColorNone,
                                stretch, hasMask, [&](QDialog&) { shown = true; return int(QDialog::Accepted); }));
    EXPECT_FALSE(shown);
}

TEST(ImportImageWindow, MouseBoxesAndScrolling)
{
    test::EnsureGuiApp();
    QTemporaryDir dir;
    TImportImageDialog f;
    f.Area.SetDefaultSize(32, 32);
    ASSERT_TRUE(f.LoadSource(Bmp(dir, 400)));
    f.resize(420, 320);
    f.show();
    // Shift-drag from (10, 10) to (30, 15): the square (10, 10)-(30, 30).
    QTest::mousePress(f.ui->Image, Qt::LeftButton, Qt::ShiftModifier, QPoint(10, 10));
    QMouseEvent move(QEvent::MouseMove, QPointF(30, 15), f.ui->Image->mapToGlobal(QPointF(30, 15)), Qt::NoButton,
                     Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(f.ui->Image, &move);
    EXPECT_EQ(f.ui->lbPosition->text(), QStringLiteral("Position:30,15"));
    QTest::mouseRelease(f.ui->Image, Qt::LeftButton, Qt::ShiftModifier, QPoint(30, 15));
    EXPECT_EQ(AreaOf(f), (TRect{10, 10, 30, 30}));
    // A typed huge width stays inside the picture.
    f.ui->edWidth->setValue(100000);
    EXPECT_EQ(AreaOf(f).Right, 400);
    // Scrolled: positions still count picture pixels, and Select All takes the whole picture.
    f.ui->sb->horizontalScrollBar()->setValue(100);
    f.ui->sb->verticalScrollBar()->setValue(50);
    QTest::mouseClick(f.ui->Image, Qt::LeftButton, {}, QPoint(150, 120));
    EXPECT_EQ(AreaOf(f), (TRect{150, 120, 182, 152}));
    EXPECT_EQ(f.ui->edLeft->value(), 150);
    f.ui->btSelectAll->click();
    EXPECT_EQ(AreaOf(f), (TRect{0, 0, 400, 400}));
    EXPECT_EQ(f.ui->edHeight->value(), 400);
    // The colour boxes make R + 256 G + 65536 B.
    f.ui->edR->setValue(1);
    f.ui->edG->setValue(2);
    f.ui->edB->setValue(3);
    EXPECT_EQ(f.TransparentColor, TColor(1 + 256 * 2 + 65536 * 3));
    // Transparency mode: a press picks the colour under the mouse and hides the rectangle.
    f.ui->btTrans->click();
    EXPECT_FALSE(f.Spot->Widget()->isVisible());
    QTest::mouseClick(f.ui->Image, Qt::LeftButton, {}, QPoint(20, 40));
    EXPECT_EQ(f.TransparentColor, TColor(60 | 120 << 8 | 7 << 16));
}

TEST(ImportImageWindow, AlphaAndFrames)
{
    test::EnsureGuiApp();
    QTemporaryDir dir;
    // A 32-bit BMP with alpha: no transparent colour; the output keeps the chosen area's alpha.
    TImportImageDialog f;
    ASSERT_TRUE(f.LoadSource(AlphaBmp(dir)));
    EXPECT_FALSE(f.ui->cbTransparent->isEnabled());
    f.Area.SetBoxes(5, 7, 10, 10);
    TBitmap out(1, 1, pf32bit), mask;
    f.Collect(out, mask);
    EXPECT_EQ(GetPixel32(out, 0, 0) >> 24, uint32_t(5 * 6));
    EXPECT_EQ(GetPixel32(out, 9, 3) >> 24, uint32_t(14 * 6));

    // An icon lists its images; choosing one shows it.
    TIcon icon;
    for (int side : {16, 24, 48}) {
        TBitmap i(side, side, pf32bit);
        FillBitmap32(i, 0xFF00FF00u);
        icon.Images().AddBitmap(i, nullptr);
    }
    const QString ico = dir.filePath(QStringLiteral("i.ico"));
    icon.SaveToFile(ico);
    TImportImageDialog g;
    ASSERT_TRUE(g.LoadSource(ico));
    ASSERT_EQ(g.ui->cbFrame->count(), 3);
    EXPECT_EQ(g.ui->cbFrame->itemText(2), icon.Images().Get(2)->GetDescription());
    EXPECT_FALSE(g.ui->btTrans->isEnabled());
    g.ui->cbFrame->setCurrentIndex(2);
    EXPECT_EQ(g.Picture.Width(), 48);
    EXPECT_EQ(g.ui->lbFrame->text(), QStringLiteral("Frame 3 of 3"));
}

// Transparency mode picks the transparent colour: it is offered exactly where that colour can be
// used, with the colour controls. A GIF of one frame names its frame and brings its own mask.
TEST(ImportImageWindow, TransparencyModeOnlyWhereATransparentColourApplies)
{
    test::EnsureGuiApp();
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("alpha.png"));
    ASSERT_TRUE(test::RunOracle(QStringLiteral("convert-im6.q16"),
                                {QStringLiteral("-size"), QStringLiteral("8x8"), QStringLiteral("xc:none"),
                                 QStringLiteral("-fill"), QStringLiteral("red"), QStringLiteral("-draw"),
                                 QStringLiteral("rectangle 2,2 5,5"), QStringLiteral("PNG32:") + png},
                                "imagemagick-6.q16"));
    const QString gif = dir.filePath(QStringLiteral("one.gif"));
    ASSERT_TRUE(test::RunOracle(QStringLiteral("convert-im6.q16"),
                                {QStringLiteral("-size"), QStringLiteral("5x3"), QStringLiteral("xc:red"),
                                 QStringLiteral("GIF:") + gif},
                                "imagemagick-6.q16"));
    const struct {
        const char* name;
        QString file;
        bool picks;
        QStringList frames;
    } cases[] = {
        {"24-bit bitmap", Bmp(dir, 16), true, {}},
        {"32-bit bitmap", AlphaBmp(dir), false, {}},
        {"PNG with alpha", png, false, {}},
        {"GIF of one frame", gif, false, {QStringLiteral("5x3")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TImportImageDialog f;
        ASSERT_TRUE(f.LoadSource(c.file));
        EXPECT_EQ(f.ui->btTrans->isEnabled(), c.picks);
        EXPECT_EQ(f.ui->cbTransparent->isEnabled(), c.picks);
        EXPECT_EQ(f.ui->shColor->isEnabled(), c.picks);
        QStringList frames;
        for (int i = 0; i < f.ui->cbFrame->count(); ++i)
            frames << f.ui->cbFrame->itemText(i);
        EXPECT_EQ(frames, c.frames);
        EXPECT_TRUE(f.ui->btOk->isEnabled());
    }
    // The GIF's frame is taken whole, with a mask.
    TImportImageDialog f;
    ASSERT_TRUE(f.LoadSource(gif));
    EXPECT_EQ(f.Kind, TImportImageDialog::kindGif1);
    TBitmap colour(1, 1, pf24bit), mask;
    f.SelectAll();
    EXPECT_TRUE(f.Collect(colour, mask));
    EXPECT_EQ(colour.Width(), 5);
    EXPECT_EQ(ReadColor(colour, 4, 2) & 0xFFFFFF, TColor(clRed));
    // A damaged GIF has no frame to take: nothing listed, OK off.
    const QString broken = dir.filePath(QStringLiteral("broken.gif"));
    test::WriteWholeFile(broken, "GIF89a\x05\x00");
    TImportImageDialog g;
    ASSERT_TRUE(g.LoadSource(broken));
    EXPECT_EQ(g.ui->cbFrame->count(), 0);
    EXPECT_FALSE(g.ui->btOk->isEnabled());
    EXPECT_FALSE(g.ui->btTrans->isEnabled());
}

TEST(ImportImageWindow, ClipboardVectorAndScreen)
{
    test::EnsureGuiApp();
    RusClipboard().SetFormat(QStringLiteral("image/svg+xml"),
                             "<svg xmlns='http://www.w3.org/2000/svg' width='30' height='20'>"
                             "<rect x='0' y='0' width='10' height='20' fill='#ff0000'/></svg>");
    TImportImageDialog f;
    ASSERT_TRUE(f.LoadSource(QStringLiteral("**clpWMF")));
    ASSERT_EQ(f.Picture.Width(), 30);
    EXPECT_EQ(ReadColor(f.Picture, 2, 2) & 0xFFFFFF, uint32_t(clRed));
    EXPECT_EQ(ReadColor(f.Picture, 20, 2) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_TRUE(f.ui->lbFile->text().endsWith(QStringLiteral("Clipboard")));
    // Offscreen there is no screen to read: the handler hears it and nothing is imported.
    QString said;
    SetExceptionHandler([&](const QString& m) { said = m; });
    TBitmap colour, mask;
    TColor trans;
    bool stretch, hasMask;
    bool shown = false;
    EXPECT_FALSE(AskImportImage(QString(), colour, mask, 32, 32, trans, ColorNone, stretch, hasMask,
                                [&](QDialog&) { shown = true; return int(QDialog::Accepted); }));
    SetExceptionHandler({});
    EXPECT_FALSE(shown);
    EXPECT_FALSE(said.isEmpty());
}

// The program's selection rectangle: hovering shows its grips, its inside moves it, a grip
// resizes it, it stays on the picture, and OK imports the area it shows.
TEST(ImportImageWindow, SelectionRectangleMovesAndResizesWithTheMouse)
{
    test::EnsureGuiApp();
    // The main window's data module, handing the window the canvas's frame control.
    TCanvasParts canvas;
    RegisterImportSpot(canvas);
    const std::unique_ptr<TSharedDialogs> dialogs = MakeSharedDialogs(test::AppSettings().View);
    TCommonDialogs module(nullptr, *dialogs, test::AppSettings(), &canvas);
    QTemporaryDir dir;
    TBitmap colour(1, 1, pf24bit), mask;
    TColor trans = 0;
    bool stretch = false, hasMask = false;
    const bool ok = AskImportImage(Bmp(dir, 64), colour, mask, 32, 32, trans, ColorNone, stretch, hasMask,
                                   [&](QDialog& d) {
        auto& f = static_cast<TImportImageDialog&>(d);
        f.resize(420, 320);
        f.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&f));
        QWindow* w = f.windowHandle();
        QWidget* spot = f.Spot->Widget();
        EXPECT_EQ(spot->parentWidget(), f.ui->Image);
        auto at = [&](QPoint inPicture) { return f.ui->Image->mapTo(&f, inPicture); };
        auto shown = [&](QPoint inPicture) { return f.ui->Image->grab().toImage().pixelColor(inPicture).rgb() & 0xFFFFFF; };
        // Not hovered: no grips, the picture shows through the top-left grip's inside.
        EXPECT_FALSE(f.Spot->Active());
        EXPECT_EQ(shown(QPoint(1, 1)), 0x030307u);
        QTest::mouseMove(w, at(QPoint(16, 16)));
        EXPECT_TRUE(f.Spot->Active());
        EXPECT_EQ(shown(QPoint(1, 1)), 0xFFFFFFu) << "grips of an active black frame are white";
        EXPECT_EQ(f.ui->lbPosition->text(), QStringLiteral("Position:16,16"));
        // Drag the inside by (20, 10).
        QTest::mousePress(w, Qt::LeftButton, {}, at(QPoint(16, 16)));
        QTest::mouseMove(w, at(QPoint(26, 21)));
        QTest::mouseMove(w, at(QPoint(36, 26)));
        QTest::mouseRelease(w, Qt::LeftButton, {}, at(QPoint(36, 26)));
        EXPECT_EQ(AreaOf(f), (TRect{20, 10, 52, 42}));
        EXPECT_EQ(f.ui->edLeft->value(), 20);
        EXPECT_EQ(f.ui->edTop->value(), 10);
        EXPECT_EQ(spot->geometry(), QRect(20, 10, 32, 32));
        // The bottom-right grip 6 left and 4 down: 26 x 36.
        QTest::mouseMove(w, at(QPoint(50, 40)));
        QTest::mousePress(w, Qt::LeftButton, {}, at(QPoint(50, 40)));
        QTest::mouseMove(w, at(QPoint(47, 42)));
        QTest::mouseMove(w, at(QPoint(44, 44)));
        QTest::mouseRelease(w, Qt::LeftButton, {}, at(QPoint(44, 44)));
        EXPECT_EQ(AreaOf(f), (TRect{20, 10, 46, 46}));
        EXPECT_EQ(f.ui->edWidth->value(), 26);
        EXPECT_EQ(f.ui->edHeight->value(), 36);
        // Moved far past the left and top edges it stops there, keeping its size.
        QTest::mouseMove(w, at(QPoint(30, 30)));
        QTest::mousePress(w, Qt::LeftButton, {}, at(QPoint(30, 30)));
        QTest::mouseMove(w, at(QPoint(10, 10)));
        QTest::mouseMove(w, at(QPoint(2, 2)));
        QTest::mouseRelease(w, Qt::LeftButton, {}, at(QPoint(2, 2)));
        EXPECT_EQ(AreaOf(f), (TRect{0, 0, 26, 36}));
        EXPECT_EQ(spot->geometry(), QRect(0, 0, 26, 36));
        QTest::mouseMove(w, at(QPoint(12, 12)));
        QTest::mousePress(w, Qt::LeftButton, {}, at(QPoint(12, 12)));
        QTest::mouseMove(w, at(QPoint(15, 15)));
        QTest::mouseMove(w, at(QPoint(17, 19)));
        QTest::mouseRelease(w, Qt::LeftButton, {}, at(QPoint(17, 19)));
        EXPECT_EQ(AreaOf(f), (TRect{5, 7, 31, 43}));
        // Leaving makes it inactive again; a press on the picture outside starts a new area.
        QTest::mouseMove(w, at(QPoint(55, 55)));
        EXPECT_FALSE(f.Spot->Active());
        return int(QDialog::Accepted);
    }, &module);
    ASSERT_TRUE(ok);
    ASSERT_EQ(colour.Width(), 26);
    ASSERT_EQ(colour.Height(), 36);
    EXPECT_EQ(ReadColor(colour, 0, 0) & 0xFFFFFF, TColor(15 | 21 << 8 | 7 << 16));
    EXPECT_EQ(ReadColor(colour, 25, 35) & 0xFFFFFF, TColor(90 | 126 << 8 | 7 << 16));
}

} // namespace
} // namespace glint
