// The drawing options of the editor's tool panel in real windows: pixel style with its popup,
// paint over, smooth lines, the line-width sample and picker, gradient and large grid; and the
// shape pickers pinned as golden pictures.
#include "editors/iconeditor.h"
#include "editors/iconeditor_parts.h"
#include "editors/model/iconeditor_document.h"
#include "appbase/appwindows.h"

#include "canvas/pixelcanvas_widget.h"
#include "appbase/model/settings.h"
#include "appbase/imagebutton.h"
#include "appbase/grid_menu.h"
#include "appbase/linewidth_menu.h"
#include "dialogs/gradient_dialog.h"
#include "dialogs/value_dialogs.h"
#include "support/GuiApp.h"
#include "EditorHarness.h"
#include "support/Golden.h"
#include "support/TempHome.h"

#include "ui_fmCustomSize.h"
#include "ui_fmLineWidthMenu.h"
#include "support/ProgramSettings.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QSpinBox>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

namespace glint {
namespace {

// Opens real editor windows, works their tool options through button clicks, popup items and
// direct setter calls, and checks that the canvas settings and the look of the buttons agree.
// OptionWindow writes the program settings first and only then makes the window, so its arguments
// decide the document under test. Dialogs are answered by hooks set on the window (DialogRunner,
// AskGradient), which must be in place before the click that opens them. Each test declares its
// TempHome before any window, so the home outlives them all.
struct OptionWindow {
    OptionWindow(int bits, TDocumentKind kind = TDocumentKind::Icon)
    {
        test::EnsureGuiApp();
        test::AppSettings().Images.NewIconBPP = bits;
        // The large-grid button writes this setting, so it is cleared here for a window to start
        // with the grid off, which the grid test asserts.
        test::AppSettings().View.GridL = false;
        test::AppSettings().Images.ChooseInitalImageFormat = false;
        window.reset(static_cast<TIconEditorWindow*>(kind == TDocumentKind::Animation ? test::EditorMakers().NewAnimation()
                                                                                 : test::EditorMakers().NewIcon()));
        window->SetEnvironment(&environment);
        window->resize(900, 700);
        window->show();
        // Lets the pending show and layout events run before the controls are updated and clicked.
        QCoreApplication::processEvents();
        window->UpdateControls(); // the idle pass
    }
    // The body runs before the members are destroyed, so an open picker is closed while its window
    // and environment still exist.
    ~OptionWindow()
    {
        if (Windows().GridMenu)
            Windows().GridMenu->close();
    }
    // The owner of the pickers, handed to the window as the main window hands its own.
    TAppWindows& Windows() { return environment.KeptWindows(); }
    TPixelCanvas& Box() { return window->Canvas().Box(); }
    // Looks up by object name and type; null when the window has no such child.
    TImageButton* Button(const char* name) { return window->findChild<TImageButton*>(QLatin1String(name)); }
    QAction* Item(QMenu* menu, const char* name) { return menu->findChild<QAction*>(QLatin1String(name)); }
    // Declared before window and so destroyed after it: the window was given this object's
    // address.
    test::ModuleEnvironment environment;
    std::unique_ptr<TIconEditorWindow> window;
};

TEST(EditorToolOptions, PixelStyleButtonsFollowThePattern)
{
    test::TempHome home;
    OptionWindow w(32);
    TImageButton* all = w.Button("btPixelAll");
    TImageButton* style = w.Button("btPixelStyle");
    ASSERT_TRUE(all && style);
    // Pattern 0 shows the every-other-pixel item on the style button.
    EXPECT_TRUE(all->IsDown());
    EXPECT_EQ(style->ImageIndex, 1);
    // Pattern 3 shows image 3, whereas pattern 0 showed image 1.
    w.Item(w.window->ToolOptions().pmPixelStyle, "pmPixelStyleOdd")->trigger();
    EXPECT_EQ(w.Box().ToolSettings().PixelPattern, 3);
    EXPECT_TRUE(style->IsDown());
    EXPECT_FALSE(all->IsDown());
    EXPECT_EQ(style->ImageIndex, 3);
    EXPECT_EQ(style->toolTip(), QStringLiteral("Paint odd pixels"));
    // The main window's items reach the same switch.
    w.window->ToolOptions().SetPixelPattern(5);
    EXPECT_EQ(style->toolTip(), QStringLiteral("Paint every other vertical"));
    // The style button does not remember pattern 5: going back to 0 resets it to image 1, so the
    // click on it below gives pattern 1.
    QTest::mouseClick(all, Qt::LeftButton);
    EXPECT_EQ(w.Box().ToolSettings().PixelPattern, 0);
    EXPECT_EQ(style->ImageIndex, 1);
    EXPECT_EQ(style->toolTip(), QStringLiteral("Paint every other pixel"));
    // A click on the style button paints with the style it shows.
    QTest::mouseClick(style, Qt::LeftButton);
    EXPECT_EQ(w.Box().ToolSettings().PixelPattern, 1);

    // The hint expected from the animation window has no leading "Paint", unlike those of the icon
    // window above.
    OptionWindow ani(32, TDocumentKind::Animation);
    ani.window->ToolOptions().SetPixelPattern(4);
    EXPECT_EQ(ani.Button("btPixelStyle")->toolTip(), QStringLiteral("Every other horizontal"));
}

TEST(EditorToolOptions, PaintOverAndSmoothLines)
{
    test::TempHome home;
    OptionWindow w(32);
    TImageButton* on = w.Button("btPaintOverOn");
    TImageButton* off = w.Button("btPaintOverOff");
    // The starting state is asserted because the clicks below only prove something if they change
    // it.
    ASSERT_TRUE(w.Box().ToolSettings().PaintOver);
    EXPECT_TRUE(on->IsDown());
    EXPECT_TRUE(off->isEnabled());
    QTest::mouseClick(off, Qt::LeftButton);
    EXPECT_FALSE(w.Box().ToolSettings().PaintOver);
    EXPECT_TRUE(off->IsDown());
    EXPECT_FALSE(on->IsDown());
    // The canvas view has to report the same state as the box's tool settings.
    EXPECT_FALSE(w.window->CanvasView()->PaintOver());
    w.window->ToolOptions().SetPaintOver(true); // the main window's "Paint Over"
    EXPECT_TRUE(on->IsDown());

    TImageButton* smooth = w.Button("btPaintAntiAlias");
    ASSERT_TRUE(w.Box().ToolSettings().AntiAlias);
    EXPECT_TRUE(smooth->IsDown());
    // One button serves both states here: clicking it while down releases it, unlike the on/off
    // pair above.
    QTest::mouseClick(smooth, Qt::LeftButton);
    EXPECT_FALSE(w.Box().ToolSettings().AntiAlias);
    EXPECT_FALSE(smooth->IsDown());

    // Replacing pixels means something only on 32-bit images.
    OptionWindow flat(24);
    EXPECT_FALSE(flat.Button("btPaintOverOff")->isEnabled());
}

// White rows crossing column x of the sample.
int LineRowsAt(const QImage& picture, int x, QRgb ink)
{
    int rows = 0;
    // The first and last rows are skipped, so a picture 22 high counts 20 rows at most. The
    // comparison drops the alpha byte.
    for (int y = 1; y < picture.height() - 1; ++y)
        rows += (picture.pixel(x, y) & 0xFFFFFF) == (ink & 0xFFFFFF);
    return rows;
}

TEST(EditorToolOptions, LineWidthPickerSetsTheWidthAndTheSampleShowsIt)
{
    test::TempHome home;
    OptionWindow w(24);
    QWidget* sample = w.window->ToolOptions().pbWidth;
    ASSERT_TRUE(sample);
    // Stands in for the user: it gets the dialog the click opens, fills it in and returns its
    // result code. The cast holds only while that dialog is the line-width picker.
    w.window->DialogRunner = [](QDialog& d) {
        auto& picker = static_cast<TLineWidthMenu&>(d);
        picker.ui->trWidth->setValue(6); // half-pixel steps: 3 pixels
        picker.done(QDialog::Accepted);
        return picker.result();
    };
    QTest::mouseClick(sample, Qt::RightButton, {}, QPoint(4, 4));
    EXPECT_DOUBLE_EQ(w.Box().ToolSettings().LineWidth, 3.0);
    // A 24-bit image: no smoothing, a horizontal line 3 pixels high in white between x 7 and w - 7.
    const QImage picture = w.window->ToolOptions().LineWidthPicture(QSize(48, 22));
    // Column 24 is the middle of the 48-wide picture; column 3 lies left of where the line starts.
    EXPECT_EQ(LineRowsAt(picture, 24, qRgb(255, 255, 255)), 3);
    EXPECT_EQ(LineRowsAt(picture, 3, qRgb(255, 255, 255)), 0);
    // Wider than half the height: a vertical line.
    w.window->ToolOptions().SetLineWidth(12);
    const QImage upright = w.window->ToolOptions().LineWidthPicture(QSize(48, 22));
    EXPECT_EQ(LineRowsAt(upright, 3, qRgb(255, 255, 255)), 0);
    // Of the 20 rows counted, one may be missing.
    EXPECT_GE(LineRowsAt(upright, 24, qRgb(255, 255, 255)), 19);
    // The animation editor draws it black.
    OptionWindow ani(24, TDocumentKind::Animation);
    // One row: this window starts at width 1, whatever was set in the first window.
    EXPECT_EQ(LineRowsAt(ani.window->ToolOptions().LineWidthPicture(QSize(48, 22)), 24, qRgb(0, 0, 0)), 1);
}

TEST(EditorToolOptions, GradientButtonAndItsPopup)
{
    test::TempHome home;
    OptionWindow w(32);
    TImageButton* grad = w.Button("btGrad");
    int asked = 0;
    // The gradient is passed by reference, so the kind set here reaches the caller; returning true
    // accepts it.
    w.window->AskGradient = [&](TGradient& g, bool withAlpha) {
        ++asked;
        EXPECT_TRUE(withAlpha);
        g.GradientKind = 1;
        return true;
    };
    QTest::mouseClick(grad, Qt::LeftButton);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(w.Box().ToolSettings().UseGradient);
    EXPECT_TRUE(w.window->CanvasView()->GradientFill());
    EXPECT_TRUE(grad->IsDown());
    w.Item(w.window->ToolOptions().pmGrad, "pmGradOff")->trigger();
    EXPECT_FALSE(w.Box().ToolSettings().UseGradient);
    // Switching off also clears the kind, which the hook had set to 1.
    EXPECT_EQ(w.Box().ToolSettings().Gradient.GradientKind, 0);
    EXPECT_FALSE(grad->IsDown());
    // Cancelled: nothing changes, the button stays up.
    w.window->AskGradient = [](TGradient&, bool) { return false; };
    w.Item(w.window->ToolOptions().pmGrad, "pmGradSelect")->trigger();
    EXPECT_FALSE(w.Box().ToolSettings().UseGradient);
    EXPECT_FALSE(grad->IsDown());
}

TEST(EditorToolOptions, LargeGridSwitchesOnLeftClickAndAsksItsSpacingOnRightRelease)
{
    test::TempHome home;
    OptionWindow w(32);
    TImageButton* large = w.Button("btLargeGrid");
    ASSERT_FALSE(w.Box().Viewport().LargeGrid);
    QTest::mouseClick(large, Qt::LeftButton);
    EXPECT_TRUE(w.Box().Viewport().LargeGrid);
    // The switch is stored in the program settings as well as in this canvas.
    EXPECT_TRUE(test::AppSettings().View.GridL);
    EXPECT_TRUE(large->IsDown());
    w.window->DialogRunner = [](QDialog& d) {
        auto& form = static_cast<TCustomSizeDialog&>(d);
        // Two different numbers, so width and height swapped on the way would show.
        form.ui->edW->setValue(5);
        form.ui->edH->setValue(7);
        form.done(QDialog::Accepted);
        return form.result();
    };
    // Sends press and release together; the runner above answers the dialog before the checks run.
    QTest::mouseClick(large, Qt::RightButton);
    EXPECT_EQ(w.Box().Viewport().LargeGridWidth, 5);
    EXPECT_EQ(w.Box().Viewport().LargeGridHeight, 7);
    EXPECT_EQ(test::AppSettings().View.GridLW, 5);
    EXPECT_EQ(test::AppSettings().View.GridLH, 7);
    EXPECT_TRUE(w.Box().Viewport().LargeGrid) << "the right button does not switch the grid";
    // The settings outlive this window, so the grid turned on above is turned off for later tests
    // in the same process.
    test::AppSettings().View.GridL = false;
}

// The brush and eraser pickers as drawn, pinned once checked by eye.
TEST(EditorToolOptions, ShapePickersMatchTheirGoldenPictures)
{
    test::TempHome home;
    OptionWindow w(24);
    const QString folder = QStringLiteral(GLINT_TEST_DATA "/editors");
    for (const char* name : {"btBrush", "btErase"}) {
        // Closes the picker left by the previous turn, so the visibility check below cannot pass
        // on the old one.
        if (w.Windows().GridMenu)
            w.Windows().GridMenu->close();
        QTest::mouseClick(w.Button(name), Qt::RightButton, {}, QPoint(5, 5));
        ASSERT_TRUE(w.Windows().GridMenu && w.Windows().GridMenu->isVisible()) << name;
        // Gives the popup its pending layout and paint events before it is grabbed.
        QCoreApplication::processEvents();
        // The button's name picks the picture, as in "picker_btBrush".
        test::ExpectGolden(w.Windows().GridMenu->grab().toImage(), folder, QStringLiteral("picker_") + QLatin1String(name));
    }
}

} // namespace
} // namespace glint
