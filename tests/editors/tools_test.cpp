// The editor's tool panel in a real window: the shape pickers open on a 400 ms hold and on a
// right-button release, their choices reach the canvas's pen, and the colour buttons show the
// drawing colours.
#include "canvas/model/canvastools.h"
#include "appbase/appstate.h"
#include "appbase/appwindows.h"
#include "editors/iconeditor.h"
#include "editors/iconeditor_parts.h"
#include "editors/model/iconeditor_document.h"

#include "canvas/pixelcanvas_widget.h"
#include "graphics/bitmapops.h"
#include "iconformats/icon.h"
#include "platform/bitmap.h"
#include "platform/colormatch.h"
#include "appbase/imagebutton.h"
#include "appbase/model/iconapputils.h"
#include "iconformats/iconimage.h"
#include "appbase/model/settings.h"
#include "appbase/grid_menu.h"
#include "support/GuiApp.h"
#include "EditorHarness.h"
#include "support/TempHome.h"
#include "support/ProgramSettings.h"

#include <QCoreApplication>
#include <QTest>

#include <map>

#include <gtest/gtest.h>

namespace glint {
namespace {

struct ToolWindow {
    explicit ToolWindow(int bits)
    {
        test::EnsureGuiApp();
        test::AppSettings().Images.NewIconBPP = bits;
        test::AppSettings().Images.ChooseInitalImageFormat = false;
        window.reset(static_cast<TIconEditorWindow*>(test::EditorMakers().NewIcon()));
        window->SetEnvironment(&environment);
        window->resize(900, 700);
        window->show();
        QCoreApplication::processEvents();
    }
    ~ToolWindow()
    {
        if (Windows().GridMenu)
            Windows().GridMenu->close();
    }
    // The owner of the pickers, handed to the window as the main window hands its own.
    TAppWindows& Windows() { return environment.KeptWindows(); }
    TPixelCanvas& Box() { return window->Canvas().Box(); }
    TImageButton* Button(const char* name) { return window->findChild<TImageButton*>(QLatin1String(name)); }
    test::ModuleEnvironment environment;
    std::unique_ptr<TIconEditorWindow> window;
};

void Pick(TAppWindows& windows, int index)
{
    ASSERT_TRUE(windows.GridMenu && windows.GridMenu->isVisible());
    ASSERT_LT(index, int(windows.GridMenu->Buttons.size()));
    QTest::mouseClick(windows.GridMenu->Buttons[size_t(index)], Qt::LeftButton);
}

TEST(EditorToolPanel, BrushPickerOpensAfterAHoldAndItsShapeBecomesThePen)
{
    test::TempHome home;
    ToolWindow w(32);
    TImageButton* brush = w.Button("btBrush");
    ASSERT_TRUE(brush);
    if (w.Windows().GridMenu)
        w.Windows().GridMenu->close();
    EXPECT_EQ(brush->Model.DropDownDelay, 400);
    QTest::mousePress(brush, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(w.Windows().GridMenu && w.Windows().GridMenu->isVisible()); // the press alone opens nothing
    // The hold timer opens it; the ceiling only ends a hung test.
    EXPECT_TRUE(QTest::qWaitFor([&w] { return w.Windows().GridMenu && w.Windows().GridMenu->isVisible(); }, 60000));
    QTest::mouseRelease(brush, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(w.Windows().GridMenu && w.Windows().GridMenu->isVisible());
    EXPECT_EQ(w.Box().Mode(), tmBrush);
    EXPECT_EQ(w.Windows().GridMenu->Buttons.size(), 24u);
    EXPECT_EQ(w.Windows().GridMenu->PressedIndex(), 6); // the editor's first brush
    Pick(w.Windows(), 8);
    EXPECT_EQ(w.window->Drawing().BrushShapeIndex, 8);
    EXPECT_EQ(w.Box().ToolSettings().BrushShape.Count(), 49);
}

TEST(EditorToolPanel, EraserPickerOpensOnARightButtonReleaseAndEachToolTakesItsShapeBack)
{
    test::TempHome home;
    ToolWindow w(24);
    if (w.Windows().GridMenu)
        w.Windows().GridMenu->close();
    QTest::mouseClick(w.Button("btErase"), Qt::RightButton, {}, QPoint(5, 5));
    ASSERT_TRUE(w.Windows().GridMenu && w.Windows().GridMenu->isVisible());
    EXPECT_EQ(w.Box().Mode(), tmEraser);
    EXPECT_EQ(w.Windows().GridMenu->Buttons.size(), 12u);
    Pick(w.Windows(), 9);
    EXPECT_EQ(w.window->Drawing().EraserShapeIndex, 9);
    ASSERT_EQ(w.Box().ToolSettings().BrushShape.Count(), 100);
    EXPECT_EQ(w.Box().ToolSettings().BrushShape.GetItem(0), (TPoint{-5, -5}));
    // The brush's own shape comes back with the brush, the eraser's with the replacer.
    w.window->Drawing().SelectTool(tmBrush);
    EXPECT_EQ(w.Box().ToolSettings().BrushShape.Count(), 16); // shape 6: a 4 x 4 square
    w.window->Drawing().SelectTool(tmReplacer);
    EXPECT_EQ(w.Box().ToolSettings().BrushShape.Count(), 100);
    // The airbrush picker: four sizes.
    QTest::mouseClick(w.Button("btSpray"), Qt::RightButton, {}, QPoint(5, 5));
    ASSERT_TRUE(w.Windows().GridMenu && w.Windows().GridMenu->isVisible());
    EXPECT_EQ(w.Windows().GridMenu->Buttons.size(), 4u);
    Pick(w.Windows(), 3);
    EXPECT_EQ(w.Box().ToolSettings().SpraySize, 3);
}

TEST(EditorToolPanel, ColourButtonsShowColourGlyphOrTint)
{
    test::TempHome home;
    ToolWindow w(32);
    TImageButton* a = w.window->ToolPanel().ColorButton(true);
    w.Box().SetColorA(clRed);
    w.Box().SetAlphaA(255);
    EXPECT_EQ(a->ImageIndex, -1);
    EXPECT_EQ(a->Color, clRed);
    EXPECT_EQ(a->DrawStyle, unsigned(ibdsColored | ibdsPalEntry));
    w.Box().SetAlphaA(128);
    EXPECT_EQ(a->ImageIndex, 109);
    EXPECT_EQ(a->GlyphColor(), 0x80FF0000u);
    w.Box().SetAlphaA(0); // on a 32-bit image no alpha is transparent
    EXPECT_EQ(a->ImageIndex, 109);
    EXPECT_EQ(a->GlyphColor(), 0u);
    EXPECT_EQ(a->DrawStyle, unsigned(ibdsPalEntry));

    ToolWindow below(24);
    TImageButton* b = below.window->ToolPanel().ColorButton(false);
    below.Box().SetColorB(ColorInverted);
    EXPECT_EQ(b->ImageIndex, 111);
    below.Box().SetColorB(clLime);
    EXPECT_EQ(b->ImageIndex, -1);
    EXPECT_EQ(b->Color, clLime);
}

TEST(EditorToolPanel, CanvasMovesShowTheColourUnderTheMouseOrOfTheButtonHeld)
{
    test::TempHome home;
    ToolWindow w(24);
    std::map<int, QString> panels;
    w.window->OnStatusText = [&](int panel, const QString& text) { panels[panel] = text; };
    // As wide as the main window makes it at its first activation.
    struct KeepSpacer {
        QString old = StatusGlyphSpacer;
        ~KeepSpacer() { StatusGlyphSpacer = old; }
    } keep;
    StatusGlyphSpacer = QString(8, QLatin1Char(' '));
    TPixelCanvas& box = w.Box();
    box.Viewport().SetScale(8);
    box.SetColorA(clRed);
    box.SetColorB(clLime);
    // Paint one pixel of the new (transparent) image blue, then hover it.
    WriteColor(*box.Image(), 3, 4, clBlue);
    WriteColor(*box.Mask(), 3, 4, clBlack);
    box.ImageChanged();
    const TPoint at = box.Viewport().ImageToClient(3, 4);
    QWidget* view = w.window->Canvas().viewport();
    const QPoint p(at.X + 4, at.Y + 4);
    QTest::mouseMove(view, p);
    QString text;
    ColorToDisplayText(0xFFFF0000u, false, test::AppSettings().Images.ColorFormatType, text);
    EXPECT_EQ(panels[1], text);
    // After the spacer that the status glyphs stand in.
    EXPECT_EQ(panels[2], StatusGlyphSpacer + QStringLiteral("3,4"));
    EXPECT_EQ(panels[3], StatusGlyphSpacer + w.window->Tools().GetSizeText());
    // Pressing empties the colour; moving with the right button held shows colour B.
    w.window->Drawing().SelectTool(tmSelector);
    QTest::mousePress(view, Qt::RightButton, {}, p);
    EXPECT_EQ(panels[1], QString());
    QTest::mouseEvent(QTest::MouseMove, view, Qt::RightButton, {}, QPoint(p.x() + 8, p.y()));
    EXPECT_EQ(panels[1], ColorToText(clLime));
    QTest::mouseRelease(view, Qt::RightButton, {}, QPoint(p.x() + 8, p.y()));
}

} // namespace
} // namespace glint
