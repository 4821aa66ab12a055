// The View and Tools menus' commands on a real editor, triggered as the user does: each reaches
// the editor's canvas, the drawing switches are stored as the settings new editors start with,
// and the line width, the hidden zoom keys and Ctrl + arrows do what their items say.
#include "editors/iconeditor.h"
#include "editors/iconeditor_parts.h"
#include "editors/model/iconeditor_document.h"
#include "editors/MainHarness.h"

#include "canvas/model/pixelcanvas.h"
#include "canvas/model/toolmode.h"
#include "canvas/pixelcanvas_widget.h"
#include "platform/bitmap.h"
#include "platform/types.h"
#include "shell/mainwindow.h"
#include "appbase/model/settings.h"
#include "appbase/model/commandstate.h"
#include "appbase/linewidth_menu.h"

#include "ui_fmLineWidthMenu.h"
#include "support/ProgramSettings.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace glint {
namespace {

// Drives menu commands on a real main window and reads their effect in three places: the canvas
// behind Box(), the stored settings, and the items' check marks. MainWithEditors::Trigger runs the
// idle pass before and after the command, so a check mark can be read straight after it. Each case
// gets its own window, but the settings object outlives it and is shared by the cases, which is
// why it is put back at the end of each.
class CanvasCommands : public ::testing::Test {
protected:
    void SetUp() override { window.emplace(QSize(1100, 800)); }
    void TearDown() override
    {
        // The window was given a reference to these settings, so it goes first; whatever it might
        // store while closing is then wiped by the reset.
        window.reset();
        // The items stored settings: the next test starts from the defaults again.
        test::AppSettings() = TGeneralSettings();
    }
    // The depth has to be stored before the command runs, because New skips the New Image question
    // that would ask for it. The result is null when the active child is not an icon editor.
    TIconEditorWindow* New(const char* action, int bits = 32)
    {
        test::AppSettings().Images.NewIconBPP = bits;
        return window->New(action);
    }
    QAction* A(const char* name) { return window->A(name); }
    // Does not check that the item is enabled, unlike TriggerEnabled.
    void Trigger(const char* name) { window->Trigger(name); }
    std::optional<test::MainWithEditors> window;
};

TEST_F(CanvasCommands, EveryToolItemSetsItsModeAndEveryPatternItsPattern)
{
    TIconEditorWindow* cursor = New("aFileNewCursor");
    ASSERT_TRUE(cursor);
    TPixelCanvas& box = cursor->Canvas().Box();
    for (const TToolRow& tool : Tools()) {
        // The text item asks for a text instead of taking a mode.
        if (!*tool.Action || tool.Mode == tmText)
            continue;
        SCOPED_TRACE(tool.Action);
        // Starts from a mode other than the one expected, so an item that does nothing cannot
        // pass: the pencil before the selector's item, the selector before the rest.
        box.SetMode(tool.Mode == tmSelector ? tmPencil : tmSelector);
        Trigger(tool.Action);
        EXPECT_EQ(box.Mode(), tool.Mode);
        EXPECT_TRUE(A(tool.Action)->isChecked());
    }
    const auto& patterns = PixelPatternItems();
    // The pattern stored is the item's index in the list. 0 comes last, after 1, so it must really
    // be set and not just be left from the start.
    for (int pattern : {3, 5, 1, 0}) {
        Trigger(patterns[size_t(pattern)]);
        EXPECT_EQ(box.ToolSettings().PixelPattern, pattern) << patterns[size_t(pattern)];
        EXPECT_TRUE(A(patterns[size_t(pattern)])->isChecked());
    }
    int asked = 0;
    // Counts the question and cancels it, so exactly one dialog must have come up.
    cursor->DialogRunner = [&](QDialog&) { return ++asked, int(QDialog::Rejected); };
    Trigger("aToolText");
    EXPECT_EQ(asked, 1);
}

TEST_F(CanvasCommands, DrawingSwitchesReachTheCanvasAndTheSettings)
{
    TIconEditorWindow* icon = New("aFileNewIcon");
    ASSERT_TRUE(icon);
    TPixelCanvas& box = icon->Canvas().Box();
    struct Row {
        const char* Item;
        bool ImageTrans, Blend; // the canvas's switches after the item
        bool SetImageTrans, SetBlend; // the settings after it
    };
    // The order matters: On follows Blend and must clear the blend switch, the second Blend must
    // clear the image switch again, and Off has a set switch to clear.
    const Row rows[] = {
        {"aDrawTrBlend", false, true, false, true},
        {"aDrawTrOn", true, false, true, false},
        {"aDrawTrBlend", false, true, false, true},
        {"aDrawTrOff", false, false, false, false},
    };
    for (const Row& r : rows) {
        Trigger(r.Item);
        EXPECT_EQ(box.Selection().ImageTransparency, r.ImageTrans) << r.Item;
        EXPECT_EQ(box.Selection().BlendImages, r.Blend) << r.Item;
        EXPECT_EQ(test::AppSettings().View.ImageTrans, r.SetImageTrans) << r.Item;
        EXPECT_EQ(test::AppSettings().Images.ATransparency, r.SetBlend) << r.Item;
        EXPECT_TRUE(A(r.Item)->isChecked()) << r.Item;
    }
    // Smooth selection: Mitchell's filter whatever the resampling setting, and stored.
    test::AppSettings().View.ResampleFilter = 2;
    Trigger("aDrawSmooth");
    EXPECT_EQ(box.Selection().SelectionFilter, 6);
    EXPECT_TRUE(test::AppSettings().View.BoxSmoothResample);
    // Switched off, the filter falls to 0, not to the 2 stored as the resampling setting.
    Trigger("aDrawSmooth");
    EXPECT_EQ(box.Selection().SelectionFilter, 0);
    EXPECT_FALSE(test::AppSettings().View.BoxSmoothResample);
    // Editors start painting over, with smooth lines: each item switches its own off and on.
    ASSERT_TRUE(box.ToolSettings().AntiAlias && box.ToolSettings().PaintOver);
    Trigger("aAntiAlias");
    EXPECT_FALSE(box.ToolSettings().AntiAlias);
    EXPECT_TRUE(box.ToolSettings().PaintOver);
    Trigger("aAntiAlias");
    EXPECT_TRUE(box.ToolSettings().AntiAlias);
    Trigger("aDrawBlendPixels");
    EXPECT_FALSE(box.ToolSettings().PaintOver);
    EXPECT_FALSE(A("aDrawBlendPixels")->isChecked());
    Trigger("aDrawBlendPixels");
    EXPECT_TRUE(box.ToolSettings().PaintOver);
    // Each lock clears the other, and the items show it.
    Trigger("aLockRGB");
    EXPECT_TRUE(box.ToolSettings().LockRGB);
    // Picked while the RGB lock is still on, so this one command must both set its own lock and
    // release the other.
    Trigger("aLockAlpha");
    EXPECT_TRUE(box.ToolSettings().LockAlpha);
    EXPECT_FALSE(box.ToolSettings().LockRGB);
    EXPECT_FALSE(A("aLockRGB")->isChecked());
    EXPECT_TRUE(A("aLockAlpha")->isChecked());
    Trigger("aLockAlpha");
    EXPECT_FALSE(box.ToolSettings().LockAlpha);
}

TEST_F(CanvasCommands, LineWidthItemShowsTheCanvasWidthAndSetsTheChosenOne)
{
    TIconEditorWindow* icon = New("aFileNewIcon");
    ASSERT_TRUE(icon);
    TPixelCanvas& box = icon->Canvas().Box();
    // Set on the canvas directly, so the 2.5 seen in the picker can only have been read from
    // there, fraction included.
    box.ToolSettings().LineWidth = 2.5;
    double shown = 0;
    window->main->DialogRunner = [&](QDialog& d) {
        // The cast is unchecked: no other dialog may come up through the main window's runner
        // during this command.
        auto& picker = static_cast<TLineWidthMenu&>(d);
        shown = picker.LineWidth;
        picker.ui->edWidth->setText(QStringLiteral("4"));
        picker.accept();
        // Passes on the picker's own result instead of a fixed Accepted, so a width it refused
        // would not count as chosen.
        return picker.result();
    };
    Trigger("aLineWidth");
    EXPECT_EQ(shown, 2.5);
    EXPECT_EQ(box.ToolSettings().LineWidth, 4);
}

TEST_F(CanvasCommands, GridItemsAreStoredForTheNextEditor)
{
    TIconEditorWindow* first = New("aFileNewIcon");
    ASSERT_TRUE(first);
    // The two fixed expectations below need these starting values; the large grid is compared with
    // its own earlier value instead.
    ASSERT_TRUE(test::AppSettings().View.Grid);
    ASSERT_FALSE(test::AppSettings().View.GridP);
    const bool large = test::AppSettings().View.GridL;
    Trigger("aDisplayGrid");
    Trigger("aDisplayGridP");
    Trigger("aDisplayLargeGrid");
    EXPECT_FALSE(test::AppSettings().View.Grid);
    EXPECT_TRUE(test::AppSettings().View.GridP);
    EXPECT_EQ(test::AppSettings().View.GridL, !large);
    EXPECT_TRUE(first->Canvas().Box().Viewport().PerspectiveGrid);
    EXPECT_EQ(first->Canvas().Box().Viewport().LargeGrid, !large);
    // No grid command is given after this editor opens, so the check marks below must come from
    // what the first one left stored.
    TIconEditorWindow* second = New("aFileNewCursor");
    ASSERT_TRUE(second && second != first);
    EXPECT_FALSE(A("aDisplayGrid")->isChecked());
    EXPECT_TRUE(A("aDisplayGridP")->isChecked());
    EXPECT_EQ(A("aDisplayLargeGrid")->isChecked(), !large);
}

TEST_F(CanvasCommands, HiddenZoomKeysKeepToTheLimits)
{
    TIconEditorWindow* icon = New("aFileNewIcon");
    ASSERT_TRUE(icon);
    TPixelCanvas& box = icon->Canvas().Box();
    // Each row first sets a known zoom: 16 goes to 17 or 15, and 1 stays at 1, the lower limit.
    const struct {
        const char* Scale;
        const char* Item;
        int Zoom;
    } rows[] = {{"mnScale16", "mnHiddenZoomIn", 17}, {"mnScale16", "mnHiddenZoomOut", 15},
                {"mnScale1", "mnHiddenZoomOut", 1}};
    for (const auto& r : rows) {
        Trigger(r.Scale);
        Trigger(r.Item);
        EXPECT_EQ(box.Viewport().Scale, r.Zoom) << r.Item;
    }
    // The last row left the zoom at 1, so 70 steps of one would reach 71 without the upper limit
    // of 64.
    for (int i = 0; i < 70; ++i)
        Trigger("mnHiddenZoomIn");
    EXPECT_EQ(box.Viewport().Scale, 64);
}

TEST_F(CanvasCommands, CtrlArrowsMoveTheSelectionElseRollTheImage)
{
    TIconEditorWindow* icon = New("aFileNewIcon", 32);
    ASSERT_TRUE(icon);
    TPixelCanvas& box = icon->Canvas().Box();
    ASSERT_TRUE(box.CurrentImage());
    // Asks for the image and its row at each call, so it still finds the pixel if a command swaps
    // the bitmap. The cast needs 4 bytes a pixel, hence the 32-bit icon.
    auto pixel = [&box](int x, int y) -> uint32_t& {
        return reinterpret_cast<uint32_t*>(box.CurrentImage()->ScanLine(y))[x];
    };
    pixel(0, 0) = 0xFF0000FF;
    // A copy of the neighbour's value, which must differ from the marker or the roll could not be
    // seen.
    const uint32_t next = pixel(1, 0);
    ASSERT_NE(next, 0xFF0000FFu);
    // Cleared so that the modified flag checked below can only come from the roll.
    icon->SetModified(false);
    Trigger("mnHiddenMoveRight");
    EXPECT_EQ(pixel(1, 0), 0xFF0000FFu);
    // Column 0 is refilled from the right edge, which in a new image is expected to match the old
    // neighbour.
    EXPECT_EQ(pixel(0, 0), next);
    EXPECT_TRUE(icon->GetModified());
    Trigger("mnHiddenMoveLeft");
    EXPECT_EQ(pixel(0, 0), 0xFF0000FFu);
    // With a floating selection the frame moves instead, the image stays.
    box.Selection().SelectAll();
    ASSERT_TRUE(box.Selection().FrameActive);
    // A copy, since the move changes DestRect itself: Top must grow by 1 and Left stay.
    const TRect frame = box.Selection().DestRect;
    Trigger("mnHiddenMoveDown");
    EXPECT_EQ(box.Selection().DestRect.Top, frame.Top + 1);
    EXPECT_EQ(box.Selection().DestRect.Left, frame.Left);
    // A roll down would have carried the marker to row 1.
    EXPECT_EQ(pixel(0, 0), 0xFF0000FFu);
}

} // namespace
} // namespace glint
