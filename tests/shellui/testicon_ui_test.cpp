// The test window: its size, its window icon, the colour wheel's press, drag and release, saving
// through the dialog and copying.
#include "dialogs/testicon_dialog.h"
#include "appbase/model/settings.h"

#include "appbase/documentwindow.h"
#include "appbase/commondialogs.h"
#include "appbase/services.h"
#include "dialogs/shareddialogs.h"

#include "canvas/palettepanel.h"
#include "foundation/clipboard.h"
#include "graphics/bitmapops.h"
#include "iconformats/icon.h"
#include "iconformats/iconimage.h"
#include "platform/colormatch.h"
#include "support/GuiApp.h"

#include "ui_fmTestIcon.h"
#include "support/ProgramSettings.h"

#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace glint {
namespace {

// A wheel whose left half holds pure red and whose right half holds no colour.
class HalfRedWheel : public QWidget, public TColorWheel {
public:
    explicit HalfRedWheel(QWidget* parent) : QWidget(parent) { resize(80, 80); }
    QWidget* Widget() override { return this; }
    bool DoubleClickPending() const override { return pending; }
    void SetCurrentColor(uint32_t color) override { current = color; }
    // With the width of 80, x from 40 up has no colour and leaves the output untouched. The colour
    // given is red in the low byte with 0xFF on top, the reverse of the order QRgb uses.
    bool PickColorAt(const QPoint& at, bool, Qt::KeyboardModifiers, uint32_t& color) override
    {
        if (at.x() >= width() / 2)
            return false;
        color = 0xFF0000FF;
        return true;
    }
    QCursor PickCursor() const override { return QCursor(Qt::CrossCursor); }
    bool pending = false;
    uint32_t current = 0;
};

// Canvas parts whose colour wheel is the stand-in.
struct WheelScope {
    // The factory ignores the bitmap it is offered. The dialog is given the address of canvas, so
    // the scope is declared before the dialog and outlives it.
    WheelScope()
    {
        canvas.ColorWheel = [](QWidget* parent, TBitmap&) -> std::unique_ptr<TColorWheel> {
            return std::make_unique<HalfRedWheel>(parent);
        };
    }
    TCanvasParts canvas;
};

// The returned image belongs to the icon, which must outlive every use of the reference, a dialog
// showing it included. The fill is red at alpha 0x80, here with red above green and blue.
TIconImage& HalfRed(TIcon& icon, int side)
{
    TBitmap b(side, side, pf32bit);
    FillBitmap32(b, 0x80FF0000u);
    icon.Images().AddBitmap(b, nullptr);
    return *icon.Images().Get(icon.Images().Count() - 1);
}

// Drops the top byte, so comparisons see the colour alone, with red lowest.
TColor At(const TBitmap& b, int x, int y) { return ReadColor(b, x, y) & 0xFFFFFF; }

TEST(TestIconWindow, OpensAtItsSizeWithTheImageAsIcon)
{
    test::EnsureGuiApp();
    // The window is the picture plus 6 pixels on each side, and 99 more in width for the panel on
    // the right: side 16 gives 344 + 12 = 356 high and 455 wide.
    struct Case {
        int side, picture, client;
    } cases[] = {{16, 344, 344 + 12}, {256, 536, 536 + 12}};
    for (const Case& c : cases) {
        TIcon icon;
        TIconImage& image = HalfRed(icon, c.side);
        // Packed first, so that the window has to draw from a packed image and the last check can
        // tell whether doing so changed the flag.
        image.PackPNG(image);
        bool ran = false;
        ShowTestImage(image, [&](QDialog& dialog) {
            auto& form = static_cast<TTestIconDialog&>(dialog);
            // The checks sit inside the runner and would be skipped silently if it were not
            // called, so the call itself is recorded.
            ran = true;
            EXPECT_EQ(form.windowTitle(), QStringLiteral("Test Icon Image"));
            EXPECT_EQ(form.Picture().Width(), c.picture);
            EXPECT_EQ(form.size(), QSize(c.client + 99, c.client));
            EXPECT_EQ(form.ui->im->pos(), QPoint(6, 6));
            EXPECT_FALSE(form.windowIcon().isNull());
            EXPECT_EQ(form.windowIcon().availableSizes().value(0), QSize(c.side, c.side));
            return int(QDialog::Rejected);
        });
        EXPECT_TRUE(ran);
        EXPECT_TRUE(image.Packed) << "the image drawn keeps its packed flag";
    }
}

TEST(TestIconWindow, WheelRecomposesOnlyOnRelease)
{
    test::EnsureGuiApp();
    WheelScope scope;
    TIcon icon;
    TIconImage& image = HalfRed(icon, 16);
    TTestIconDialog form(nullptr, &scope.canvas);
    form.SetImage(&image);
    auto* wheel = static_cast<HalfRedWheel*>(form.Wheel());
    ASSERT_NE(wheel, nullptr);
    // The wheel was made 80 by 80, so the height of 240 and the place, (99 - 80) / 2 = 9 across,
    // come from the dialog.
    EXPECT_EQ(wheel->height(), 3 * wheel->width());
    EXPECT_EQ(wheel->pos(), QPoint((99 - 80) / 2, 5));
    // A press where there is no colour, a drag into the red half: nothing recomposed yet.
    QTest::mousePress(wheel, Qt::LeftButton, {}, QPoint(70, 10));
    // 0 means that no colour has been chosen; a chosen one has a non-zero top byte.
    EXPECT_EQ(form.Chosen(), 0u);
    // No button changes in this event but the left one is held, which is how Qt describes a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(10, 10), wheel->mapToGlobal(QPointF(10, 10)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(wheel, &move);
    EXPECT_EQ(form.Chosen(), 0xFF0000FFu);
    EXPECT_EQ(wheel->current, 0xFF0000FFu);
    EXPECT_EQ(wheel->cursor().shape(), Qt::CrossCursor);
    // The picture is 344 wide, so (173, 1) lies just inside its top right quarter. The drag has
    // already changed Chosen, but this background stays grey until the release.
    EXPECT_EQ(At(form.Picture(), 172 + 1, 1), 0x808080u);
    QTest::mouseRelease(wheel, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(At(form.Picture(), 172 + 1, 1), 0x0000FFu);
    // The light squares of the chessboard are the chosen colour averaged with white: red 0x0000FF
    // gives 0x7F7FFF. Two points 4 pixels apart are read, and either may be the light one.
    const TColor a = At(form.Picture(), 0, 172), b = At(form.Picture(), 4, 172);
    EXPECT_TRUE(a == 0x7F7FFF || b == 0x7F7FFF);
}

TEST(TestIconWindow, PressDuringADoubleClickIsIgnored)
{
    test::EnsureGuiApp();
    WheelScope scope;
    TIcon icon;
    TTestIconDialog form(nullptr, &scope.canvas);
    form.SetImage(&HalfRed(icon, 16));
    auto* wheel = static_cast<HalfRedWheel*>(form.Wheel());
    // The press falls in the red half, so only the pending double click can keep the colour from
    // being chosen.
    wheel->pending = true;
    QTest::mousePress(wheel, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(wheel, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(form.Chosen(), 0u);
    EXPECT_EQ(At(form.Picture(), 172 + 1, 1), 0x808080u);
}

TEST(TestIconWindow, SaveAsTakesTheSelectedEntryAndCopyFillsTheClipboard)
{
    test::EnsureGuiApp();
    QTemporaryDir dir;
    TIcon icon;
    TTestIconDialog form;
    form.SetImage(&HalfRed(icon, 16));
    // The runner plays the user in the file dialog: it types a .png name but picks the third
    // filter. The file appears as picture.jpg, so the filter decides the extension and replaces
    // the typed one.
    form.SaveAs([&](QDialog& dialog) {
        auto& files = static_cast<QFileDialog&>(dialog);
        EXPECT_EQ(files.nameFilters().size(), 4);
        files.selectFile(dir.filePath(QStringLiteral("picture.png")));
        files.selectNameFilter(files.nameFilters().at(2));
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("picture.jpg"))));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("picture.png"))));
    // Cancel writes nothing.
    form.SaveAs([&](QDialog& dialog) {
        static_cast<QFileDialog&>(dialog).selectFile(dir.filePath(QStringLiteral("other.png")));
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("other.png"))));

    form.Copy();
    // The clipboard gets the whole composed picture, not the 16-pixel icon. In the top left
    // quarter the icon starts at (172 - 16) / 2 = 78, and its half-transparent red over black
    // there gives 0x800000.
    const QImage copied = RusClipboard().GetImage();
    ASSERT_EQ(copied.size(), QSize(344, 344));
    EXPECT_EQ(copied.pixelColor(172 + 1, 1).rgb() & 0xFFFFFF, 0x808080u);
    EXPECT_EQ(copied.pixelColor(78, 78).rgb() & 0xFFFFFF, 0x800000u);
}

// The program's own registration gives the window the canvas's colour wheel: a click in it makes
// the top-right background the colour the wheel shows there, and the chessboard its light half.
TEST(TestIconWindow, ProgramWheelChoosesTheMiddleBackground)
{
    test::EnsureGuiApp();
    // The window opened as the editors open it, with the main window's data module.
    TCanvasParts canvas;
    // The wheel is registered before the module takes the address of canvas. The module also
    // refers to the dialogs, so both are declared ahead of it and destroyed after it.
    RegisterPalettePanel(canvas, test::AppSettings().Images);
    const std::unique_ptr<TSharedDialogs> dialogs = MakeSharedDialogs(test::AppSettings().View);
    TCommonDialogs module(nullptr, *dialogs, test::AppSettings(), &canvas);
    TIcon icon;
    TIconImage& image = HalfRed(icon, 16);
    bool ran = false;
    // ShowTestImage gets no runner below and blocks in its own modal loop, so the checks are
    // queued beforehand and run inside that loop. The reject() at their end is what lets the call
    // return.
    QTimer::singleShot(0, [&] {
        auto* form = qobject_cast<TTestIconDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        ran = true;
        ASSERT_NE(form->Wheel(), nullptr);
        auto* panel = qobject_cast<TPalPanel*>(form->Wheel()->Widget());
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(panel->isVisible());
        EXPECT_EQ(panel->parentWidget(), form->ui->pnRight);
        EXPECT_EQ(panel->height(), 3 * panel->width());
        EXPECT_EQ(panel->x(), (form->ui->pnRight->width() - panel->width()) / 2);
        EXPECT_EQ(At(form->Picture(), 172 + 1, 1), 0x808080u);
        // Grabbing paints the panel, so WheelRect is read after it.
        const QImage shown = panel->grab().toImage();
        const TRect wheel = panel->WheelRect;
        ASSERT_GT(wheel.Right - wheel.Left, 20) << "no wheel painted";
        // Part way out from the centre to the right: a saturated colour.
        const QPoint at((wheel.Left + 3 * wheel.Right) / 4, (wheel.Top + wheel.Bottom) / 2 + 3);
        // The point is half a radius right of the centre: a wheel from 10 to 90 has its centre at
        // 50 and the point at 70. The colour is taken from the image grabbed before the click.
        const QColor under = shown.pixelColor(at);
        QTest::mousePress(panel, Qt::LeftButton, {}, at);
        QTest::mouseRelease(panel, Qt::LeftButton, {}, at);
        ASSERT_NE(form->Chosen() >> 24, 0u) << "the click chose no colour";
        const TColor middle = At(form->Picture(), 172 + 1, 1);
        EXPECT_EQ(middle, form->Chosen() & 0xFFFFFF);
        // The painted pixel and the computed colour need not match exactly, so each channel may
        // differ by 24. TColor has red in the low byte, hence the shifts for green and blue.
        EXPECT_NEAR(int(middle & 0xFF), under.red(), 24);
        EXPECT_NEAR(int(middle >> 8 & 0xFF), under.green(), 24);
        EXPECT_NEAR(int(middle >> 16 & 0xFF), under.blue(), 24);
        // A spread above 60 rules out greys, which would make the channel checks above say little.
        EXPECT_GT(std::max({under.red(), under.green(), under.blue()}) -
                      std::min({under.red(), under.green(), under.blue()}), 60) << "picked a grey";
        const TColor light = AverageColors(middle, 0xFFFFFF);
        const TColor a = At(form->Picture(), 0, 172), b = At(form->Picture(), 4, 172);
        EXPECT_TRUE(a == light || b == light) << std::hex << a << " " << b << " " << light;
        // What the user sees: the window's picture shows the new colour.
        const QImage onScreen = form->ui->im->grab().toImage();
        // The screen image has red on top and TColor has it lowest, so the outer bytes are
        // swapped: 0x0000FF must show as 0xFF0000.
        EXPECT_EQ(onScreen.pixelColor(172 + 1, 1).rgb() & 0xFFFFFF,
                  (middle & 0xFF) << 16 | (middle & 0xFF00) | (middle >> 16 & 0xFF));
        form->reject();
    });
    ShowTestImage(image, {}, &module);
    EXPECT_TRUE(ran);
}

} // namespace
} // namespace glint
