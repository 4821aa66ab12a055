/*
 * Opens the grid picker, the line width picker and the colour and background dialogs through the
 * functions the program calls, and checks their layout, keyboard and mouse handling, the value
 * handed back and their place on screen. Where an opener would wait for the user, the test passes
 * a runner in place of the modal loop: it gets the dialog, shows it, sends it events and returns
 * the result the opener acts on. Choices come back through a callback, so a local preset to a
 * value no choice gives tells a cancelled picker from a confirmed one. TAppWindows keeps the
 * pickers between openings, so what one case leaves in a window can meet the next.
 */
#include "appbase/imagebutton.h"
#include "appbase/appwindows.h"
#include "dialogs/color_dialogs.h"
#include "appbase/grid_menu.h"
#include "appbase/linewidth_menu.h"
#include "dialogs/backgroundstyle_dialog.h"
#include "support/Golden.h"
#include "support/GuiApp.h"

#include "ui_fmLineWidthMenu.h"
#include "support/ProgramSettings.h"

#include <QAction>
#include <QCursor>
#include <QFile>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace glint {
namespace {

// The colours may run out of range: qRgb keeps the low eight bits of each part, so cell 13 asks
// for red 260 and gets 4.
TGlyphList Glyphs(int count)
{
    TGlyphList list;
    list.Width = list.Height = 16;
    for (int i = 0; i < count; ++i) {
        QImage cell(16, 16, QImage::Format_ARGB32);
        cell.fill(qRgb(i * 20, 100, 200 - i * 10));
        list.Cells << cell;
    }
    return list;
}

TEST(GridPicker, LayoutAndClientSize)
{
    test::EnsureGuiApp();
    // The owner of the pickers, handed to them as the main window hands its own.
    TAppWindows windows{test::AppSettings()};
    // The expected sizes follow a step of 22 pixels with 4 over: 10 images in 4 columns need 3
    // rows, hence 4 * 22 + 4 = 92 by 3 * 22 + 4 = 70, with 10 - 8 = 2 buttons in the last row. A
    // column count of 0 leaves the choice to the picker, which rounds the square root of the image
    // count; no images still give the size of one cell.
    struct Case {
        int images, columns;
        int cols, rows;
        QSize client;
        int lastRowButtons;
    };
    const Case cases[] = {
        {9, 0, 3, 3, QSize(70, 70), 3},
        {24, 4, 4, 6, QSize(92, 136), 4},
        {10, 4, 4, 3, QSize(92, 70), 2},
        {2, 0, 1, 2, QSize(26, 48), 1},   // the root of 2 rounds to 1
        {0, 0, 1, 1, QSize(26, 26), 0},
        {6, 0, 2, 3, QSize(48, 70), 2},   // 2.449... -> 2
    };
    QPushButton sender; // a control, not a menu item: the picker does not block
    for (const Case& c : cases) {
        const TGlyphList images = Glyphs(c.images);
        ShowGridMenu(windows, &sender, 0, &images, c.columns, {});
        EXPECT_EQ(windows.GridMenu->Cols, c.cols) << c.images;
        EXPECT_EQ(windows.GridMenu->Rows, c.rows) << c.images;
        EXPECT_EQ(windows.GridMenu->size(), c.client) << c.images;
        EXPECT_EQ(int(windows.GridMenu->Buttons.size()), c.images);
        int last = 0;
        // Buttons of the last row are known by their top edge: with 3 rows that is 22 * 2 + 2 =
        // 46.
        for (TImageButton* b : windows.GridMenu->Buttons)
            last += b->y() == 22 * (c.rows - 1) + 2 ? 1 : 0;
        EXPECT_EQ(last, c.lastRowButtons) << c.images;
        // Opened for a control, the picker is still up when ShowGridMenu returns, so it is closed
        // before the next case opens it again.
        windows.GridMenu->reject();
    }
}

TEST(GridPicker, ArrowKeysIndexAndCallback)
{
    test::EnsureGuiApp();
    TAppWindows windows{test::AppSettings()};
    QPushButton sender;
    const TGlyphList images = Glyphs(10);
    // No choice gives -2, so the value survives only if the callback did not run.
    int reported = -2;
    const auto callback = [&](TGridMenu* m) { reported = m->ItemIndex; };
    struct Case {
        int index;
        std::vector<Qt::Key> keys;
        int pressed;
    };
    // Ten buttons in four columns: the rows start at 0, 4 and 8. Up and Down move by 4, Left and
    // Right by 1, and a step to an index outside 0 to 9 leaves the pressed button as it was. From
    // 6, Up gives 2 and Left then gives 1.
    const Case cases[] = {
        {8, {Qt::Key_Down}, 8},              // index 12 does not exist
        {5, {Qt::Key_Down}, 9},
        {3, {Qt::Key_Right}, 4},             // the end of a row goes on to the next row
        {0, {Qt::Key_Left}, 0},
        {6, {Qt::Key_Up, Qt::Key_Left}, 1},
        {50, {}, 0},                         // past the count: the first
        {-3, {}, 0},
        {10, {}, 0},                         // the count itself: no such button, the first
    };
    for (const Case& c : cases) {
        reported = -2;
        ShowGridMenu(windows, &sender, c.index, &images, 4, callback);
        for (Qt::Key k : c.keys)
            QTest::keyClick(windows.GridMenu, k);
        EXPECT_EQ(windows.GridMenu->PressedIndex(), c.pressed) << c.index;
        // Return confirms the pressed button even when no arrow key was sent; the picker hides and
        // the callback finds the index in ItemIndex.
        QTest::keyClick(windows.GridMenu, Qt::Key_Return);
        EXPECT_FALSE(windows.GridMenu->isVisible());
        EXPECT_EQ(reported, c.pressed) << c.index;
    }
    // Esc cancels: no callback.
    reported = -2;
    ShowGridMenu(windows, &sender, 2, nullptr, 4, callback); // the images already in the list
    EXPECT_EQ(int(windows.GridMenu->Buttons.size()), 10);
    QTest::keyClick(windows.GridMenu, Qt::Key_Escape);
    EXPECT_EQ(reported, -2);
}

TEST(GridPicker, ClickChoosesAndAMenuItemBlocks)
{
    test::EnsureGuiApp();
    TAppWindows windows{test::AppSettings()};
    QAction menuItem(QStringLiteral("Pen shape"));
    const TGlyphList images = Glyphs(4);
    int reported = -1;
    bool ranModally = false;
    // With a QAction as sender the opener goes through the runner, which shows the window without
    // blocking, clicks the last of the four buttons and returns the result that click left.
    // GridMenu has to be set before the runner is called, as the click goes through it.
    ShowGridMenu(windows, &menuItem, 0, &images, 0, [&](TGridMenu* m) { reported = m->ItemIndex; }, [&](QDialog& d) {
        ranModally = true;
        d.show();
        QTest::mouseClick(windows.GridMenu->Buttons[3], Qt::LeftButton);
        return d.result();
    });
    EXPECT_TRUE(ranModally);
    EXPECT_EQ(reported, 3);
}

// The cast is unchecked, so it holds only for the dialog that ShowLineWidthMenu hands to its
// runner.
TLineWidthMenu& Picker(QDialog& d) { return static_cast<TLineWidthMenu&>(d); }

TEST(LineWidthPicker, TypedWidths)
{
    test::EnsureGuiApp();
    TAppWindows windows{test::AppSettings()};
    QPushButton sender;
    struct Case {
        double open;
        const char* typed;
        Qt::Key key;
        int position;       // of the track bar before closing
        const char* shown;  // the box's text before closing
        bool called;
        double width;       // LineWidth after closing
    };
    // The bar counts in halves, so its position is the width doubled and rounded: 1.3 gives 2.6,
    // hence 3, and the move rewrites the box as 1.5. 1.1 gives 2.2, hence 2, where the bar already
    // stands, so the typed width stays. A comma counts as the decimal point, and text that is no
    // number keeps the width the picker opened with.
    const Case cases[] = {
        {1, "2,5", Qt::Key_Return, 5, "2.5", true, 2.5},
        {1, "1.3", Qt::Key_Return, 3, "1.5", true, 1.5},   // the bar writes its half step back
        {1, "1.1", Qt::Key_Return, 2, "1.1", true, 1.1},   // the bar does not move
        {1, "abc", Qt::Key_Return, 2, "abc", true, 1},
        {3, "7", Qt::Key_Escape, 14, "7", false, 0},
    };
    for (const Case& c : cases) {
        // 0 stands for a callback that did not run; the widths expected from a call are all above
        // it.
        double reported = 0;
        int position = -1;
        QString shown;
        ShowLineWidthMenu(windows, &sender, c.open, [&](TLineWidthMenu* m) { reported = m->LineWidth; }, [&](QDialog& d) {
            auto& f = Picker(d);
            d.show();
            // The box opens with a width in it, so it is emptied first, or the keys would be added
            // to the old text.
            f.ui->edWidth->selectAll();
            f.ui->edWidth->del();
            QTest::keyClicks(f.ui->edWidth, QString::fromLatin1(c.typed));
            // Both are read before the closing key, while they still show what the typing alone
            // did.
            position = f.ui->trWidth->value();
            shown = f.ui->edWidth->text();
            QTest::keyClick(f.ui->edWidth, c.key);
            return d.result();
        });
        EXPECT_EQ(position, c.position) << c.typed;
        EXPECT_EQ(shown, QLatin1String(c.shown)) << c.typed;
        EXPECT_EQ(reported != 0, c.called) << c.typed;
        if (c.called)
            EXPECT_DOUBLE_EQ(reported, c.width) << c.typed;
    }
}

TEST(LineWidthPicker, OpensAtTheWidthAndItsBarFollows)
{
    test::EnsureGuiApp();
    TAppWindows windows{test::AppSettings()};
    QPushButton sender;
    struct Case {
        double open;
        int position;
        const char* shown;
    };
    // The second opening at the same bar position still shows its own width.
    const Case cases[] = {{2.5, 5, "2.5"}, {2.5, 5, "2.5"}, {4, 8, "4"}, {0.25, 2, "1"}};
    // Each opening is cancelled with 9.5 left in the box, so 2.5 twice in a row checks that the
    // leftover text is replaced. 0.25 opens as 1, at bar position 2.
    for (const Case& c : cases) {
        int position = -1;
        QString shown;
        ShowLineWidthMenu(windows, &sender, c.open, {}, [&](QDialog& d) {
            auto& f = Picker(d);
            position = f.ui->trWidth->value();
            shown = f.ui->edWidth->text();
            f.ui->edWidth->setText(QStringLiteral("9.5")); // typed, then cancelled
            return int(QDialog::Rejected);
        });
        EXPECT_EQ(position, c.position) << c.open;
        EXPECT_EQ(shown, QLatin1String(c.shown)) << c.open;
    }
}

TEST(LineWidthPicker, LeavingWithTheMouse)
{
    test::EnsureGuiApp();
    TAppWindows windows{test::AppSettings()};
    QPushButton button;
    QAction menuItem(QStringLiteral("Line Width..."));
    // The casts give the list a single element type, which the two different pointer types could
    // not.
    for (QObject* sender : {static_cast<QObject*>(&button), static_cast<QObject*>(&menuItem)}) {
        bool called = false;
        bool open = false;
        ShowLineWidthMenu(windows, sender, 3, [&](TLineWidthMenu*) { called = true; }, [&](QDialog& d) {
            d.show();
            // The mouse is moved well clear of the frame first, so its real position agrees with
            // the leave event. sendEvent delivers at once, so isVisible() can be asked straight
            // after it.
            QCursor::setPos(d.frameGeometry().bottomRight() + QPoint(200, 200));
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(&d, &leave);
            open = d.isVisible();
            // Opened from a menu item, the picker outlives the leave and is cancelled here, so no
            // callback follows. Opened from a button, it has closed itself, and its own result
            // counts as a choice.
            return open ? int(QDialog::Rejected) : d.result();
        });
        const bool fromMenu = sender == &menuItem;
        EXPECT_EQ(open, fromMenu);
        EXPECT_EQ(called, !fromMenu);
    }
}

TEST(LineWidthPicker, PreviewsMatchTheirGoldenImages)
{
    test::EnsureGuiApp();
    for (const double width : {1.0, 2.5, 8.0}) {
        QImage image(145, 71, QImage::Format_RGB32);
        // Magenta would show in the comparison wherever the preview left a pixel unpainted.
        image.fill(Qt::magenta);
        QPainter p(&image);
        DrawLineWidthPreview(p, image.size(), width);
        // The painter must be finished before the image is read.
        p.end();
        // Doubling keeps fractions out of the file names: widths 1, 2.5 and 8 become 2, 5 and 16.
        test::ExpectGoldenFile(image, QStringLiteral(GLINT_TEST_DATA "/dialogs/linewidth-%1.png").arg(width * 2));
    }
}

// Each picker on its first showing, as the program opens it: where its frame lies against the
// mouse once shown.
TEST(PickerPlacement, FirstShowingSitsByTheMouse)
{
    test::EnsureGuiApp();
    TAppWindows windows{test::AppSettings()};
    const QPoint mouse(400, 300);
    QCursor::setPos(mouse);
    if (QCursor::pos() != mouse)
        GTEST_SKIP() << "this platform plugin cannot move the mouse";
    QPushButton button;
    QAction menuItem(QStringLiteral("Line Width..."));
    // Centre wants the middle of the frame on the mouse, give or take 2 pixels in all for
    // rounding. TopLeftUpLeft wants the corner 10 pixels left of and above it, here at (390, 290).
    enum class Spot { Centre, TopLeftUpLeft };
    const struct {
        const char* window;
        Spot spot;
        std::function<void(const TDialogRunner&)> open;
    } rows[] = {
        {"Select Color", Spot::Centre,
         [](const TDialogRunner& r) {
             delete &SelectColorWindow(); // a fresh one, never shown
             TColor c = clRed;
             AskColor(c, clNone, r);
         }},
        {"Select Background Style", Spot::Centre,
         [](const TDialogRunner& r) {
             int pattern = 4;
             TColor c1 = 0x111111, c2 = 0x444444;
             AskBackgroundStyle(pattern, c1, c2, 4, 0x111111, 0x111111, 0x444444, r);
         }},
        {"line width from a menu", Spot::Centre,
         [&](const TDialogRunner& r) {
             // Placement is checked on a first showing, so the old picker goes. The pointer is
             // cleared with it, as the opener would otherwise be handed a deleted window.
             delete windows.LineWidthMenu;
             windows.LineWidthMenu = nullptr;
             ShowLineWidthMenu(windows, &menuItem, 2, {}, r);
         }},
        {"line width from a button", Spot::TopLeftUpLeft,
         [&](const TDialogRunner& r) {
             delete windows.LineWidthMenu;
             windows.LineWidthMenu = nullptr;
             ShowLineWidthMenu(windows, &button, 2, {}, r);
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.window);
        QRect shown;
        row.open([&](QDialog& d) {
            d.show();
            // Pending show and move events are handled before the frame is read.
            QCoreApplication::processEvents();
            shown = d.frameGeometry();
            d.hide();
            return int(QDialog::Rejected);
        });
        // The rectangle stays empty if the opener never called the runner.
        ASSERT_FALSE(shown.isEmpty());
        if (row.spot == Spot::Centre)
            EXPECT_LE((shown.center() - mouse).manhattanLength(), 2)
                << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height();
        else
            EXPECT_EQ(shown.topLeft(), mouse - QPoint(10, 10));
    }
}

} // namespace
} // namespace glint
