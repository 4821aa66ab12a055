// The editors' preview pane, hot spot, frame times, properties and cursor test in real windows
// on files made by outside tools.
#include "editors/iconeditor.h"
#include "editors/iconeditor_parts.h"
#include "editors/model/iconeditor_document.h"
#include "editors/EditorHarness.h"
#include "editors/MainHarness.h"
#include "editors/iconeditor_panes.h"
#include "editors/testcursor_dialog.h"
#include "editors/frametime_dialog.h"
#include "editors/newframes_dialog.h"
#include "editors/animationproperties_dialog.h"

#include "canvas/pixelcanvas_widget.h"
#include "iconformats/icon.h"
#include "iconformats/aniproject.h"
#include "iconformats/iconimage.h"
#include "platform/exception.h"
#include "appbase/model/settings.h"
#include "dialogs/choice_dialogs.h"
#include "support/GuiApp.h"
#include "support/Oracle.h"
#include "support/TempHome.h"

#include "ui_fmAskFrameTime.h"
#include "ui_fmNewFrame.h"
#include "ui_fmPropsAni.h"
#include "ui_fmSetCursorHotSpot.h"
#include "ui_fmTestCursor.h"
#include "support/ProgramSettings.h"

#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace glint {
namespace {

using test::RunOracle;

using test::CellCentre;
using test::Editor;
using test::MakeAni;
using test::RatesOf;
using test::SetRates;

// Writes a solid red 32 x 32 PNG and has icotool wrap it as a cursor with the hot spot (x, y). The
// checks are EXPECT because ASSERT needs a function that returns nothing, so the path comes back
// even when a tool failed. The names c.png and c.cur are fixed: a second call on the same
// directory replaces the first cursor.
QString MakeCursor(const QTemporaryDir& dir, int x, int y)
{
    const QString png = dir.filePath(QStringLiteral("c.png")), cur = dir.filePath(QStringLiteral("c.cur"));
    // The PNG32: prefix forces 32-bit RGBA output. Without it ImageMagick would choose a smaller
    // format for a picture of one colour.
    EXPECT_TRUE(RunOracle(QStringLiteral("convert-im6.q16"),
                          {QStringLiteral("-size"), QStringLiteral("32x32"), QStringLiteral("xc:red"), QStringLiteral("PNG32:") + png},
                          "imagemagick-6.q16"));
    EXPECT_TRUE(RunOracle(QStringLiteral("icotool"),
                          {QStringLiteral("-c"), QStringLiteral("--cursor"), QStringLiteral("-X"), QString::number(x),
                           QStringLiteral("-Y"), QString::number(y), QStringLiteral("-o"), cur, png},
                          "icoutils"));
    return cur;
}

// Loads a file into the harness window and lets the queued events run, so that the tests see the
// window after it has settled. The ASSERT leaves just this helper when loading fails; the calling
// test carries on.
void Open(Editor& e, const QString& path)
{
    // Starts at a value other than 0, so a call that never sets the result fails the check below.
    int result = -1;
    e.window->Open(path, 0, result, 0);
    ASSERT_EQ(result, 0);
    QCoreApplication::processEvents();
}

// Drives the hot spot tool with real mouse events: a click beside the image must leave tool, label
// and modified flag alone, and a click inside must move the hot spot and end the tool. The saved
// file is then read by icotool, so an error shared by the editor's own reader and writer would
// still show.
TEST(EditorHotSpot, ToolSetsLabelAndModified_ClickOutsideKeepsTheTool)
{
    test::TempHome home;
    QTemporaryDir dir;
    Editor e(TDocumentKind::Cursor);
    Open(e, MakeCursor(dir, 5, 7));
    QLabel* label = e.panes().lbHotSpot;
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), QStringLiteral("5, 7"));
    TPixelCanvas& box = e.window->Canvas().Box();
    box.Viewport().SetScale(8);
    box.SetMode(tmHotSpot);
    QWidget* view = e.window->Canvas().viewport();
    // Outside the image: nothing happens and the tool stays.
    const QPoint outside = CellCentre(box, 40, 3);
    // Column 40 lies past the cursor's last column, 31, while row 3 is inside, so the x coordinate
    // alone puts this click outside.
    QTest::mousePress(view, Qt::LeftButton, {}, outside);
    QTest::mouseRelease(view, Qt::LeftButton, {}, outside);
    EXPECT_EQ(box.Mode(), tmHotSpot);
    EXPECT_FALSE(e.window->GetModified());
    EXPECT_EQ(label->text(), QStringLiteral("5, 7"));

    const QPoint inside = CellCentre(box, 12, 3);
    QTest::mousePress(view, Qt::LeftButton, {}, inside);
    QTest::mouseRelease(view, Qt::LeftButton, {}, inside);
    // The tool is good for one successful click: setting the spot at (12, 3) also leaves the hot
    // spot mode.
    EXPECT_NE(box.Mode(), tmHotSpot);
    EXPECT_TRUE(e.window->GetModified());
    EXPECT_EQ(label->text(), QStringLiteral("12, 3"));

    // Saved with the new hot spot.
    ASSERT_TRUE(e.window->Save());
    QByteArray list;
    ASSERT_TRUE(RunOracle(QStringLiteral("icotool"), {QStringLiteral("-l"), e.window->FileName}, "icoutils", &list));
    EXPECT_TRUE(list.contains("--hotspot-x=12 --hotspot-y=3")) << list.toStdString();
}

// Runs the dialog three times on one cursor: cancelled, accepted with 5 and 7 untouched, and
// accepted with 200 and 200. Each round starts from what the one before left, so the order
// matters; the first must leave the window unmodified for the second to show that OK alone sets
// the flag.
TEST(EditorHotSpot, DialogOkMarksModifiedEvenUnchanged_CancelChangesNothing_LabelIsSigned)
{
    test::TempHome home;
    QTemporaryDir dir;
    Editor e(TDocumentKind::Cursor);
    Open(e, MakeCursor(dir, 5, 7));
    // The pointer is kept through all three dialogs, so the checks on it rely on the hot spot
    // being changed in this same image object.
    TIconImage* image = e.panes().CurrentImage();
    // Counts the runner's calls. The checks inside the runner prove nothing if the command never
    // opens its dialog, and the count catches that.
    int shown = 0;
    // The runner stands in for the modal loop: it gets the finished dialog and its return value is
    // taken as the user's answer. The static_cast is right only as long as the command opens a
    // THotSpotDialog.
    e.window->DialogRunner = [&](QDialog& d) {
        auto& form = static_cast<THotSpotDialog&>(d);
        EXPECT_EQ(form.ui->edX->value(), 5);
        EXPECT_EQ(form.ui->edY->value(), 7);
        ++shown;
        return int(QDialog::Rejected);
    };
    e.panes().HotSpotDialog();
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(e.window->GetModified());
    EXPECT_EQ(image->HotSpotX, 5);

    e.window->DialogRunner = [](QDialog& d) {
        // Returning Accepted gives the caller its answer, but done() also sets the dialog's own
        // result and emits its finished signal, as a real OK would.
        d.done(QDialog::Accepted);
        return int(QDialog::Accepted);
    };
    e.panes().HotSpotDialog();
    EXPECT_TRUE(e.window->GetModified());

    e.window->DialogRunner = [](QDialog& d) {
        auto& form = static_cast<THotSpotDialog&>(d);
        form.ui->edX->setValue(200);
        form.ui->edY->setValue(200);
        d.done(QDialog::Accepted);
        return int(QDialog::Accepted);
    };
    e.panes().HotSpotDialog();
    EXPECT_EQ(image->HotSpotX, 200); // the dialog's bounds are the only limit
    EXPECT_EQ(e.panes().lbHotSpot->text(), QStringLiteral("200, 200"));
    // Written straight into the image, past the dialog, so the label has to be refreshed by hand.
    // It must print -2 and not a large unsigned number.
    image->HotSpotX = -2;
    e.panes().ShowHotSpot();
    EXPECT_EQ(e.panes().lbHotSpot->text(), QStringLiteral("-2, 200"));
}

// A new cursor has a label reading 0, 0 before anything is set, while an icon window has no such
// label at all: lbHotSpot is null there, so code shared by both kinds must test it first.
TEST(EditorHotSpot, NewCursorLabelStartsAtZeros)
{
    test::TempHome home;
    test::EnsureGuiApp();
    test::AppSettings().Images.ChooseInitalImageFormat = false; // no New Image question
    std::unique_ptr<TIconEditorWindow> window(static_cast<TIconEditorWindow*>(test::EditorMakers().NewCursor()));
    EXPECT_EQ(window->Panes().lbHotSpot->text(), QStringLiteral("0, 0"));
    std::unique_ptr<TIconEditorWindow> icon(static_cast<TIconEditorWindow*>(test::EditorMakers().NewIcon()));
    EXPECT_EQ(icon->Panes().lbHotSpot, nullptr);
}

// Sets frame times through the dialog and then by single steps. The selected row decides which
// frame is meant; row 1 stays selected throughout, so the second time in the list is the one that
// moves unless the box for all frames is ticked.
TEST(EditorFrames, FrameTimeCommands)
{
    test::TempHome home;
    QTemporaryDir dir;
    Editor e(TDocumentKind::Animation);
    Open(e, MakeAni(dir, "full"));
    ASSERT_EQ(RatesOf(*e.window), (std::vector<int>{5, 7, 9, 11}));
    e.window->ImageList().setCurrentRow(1);
    // Cancel: nothing changes; the dialog opens with the frame's time and the box unticked.
    e.window->DialogRunner = [](QDialog& d) {
        auto& form = static_cast<TFrameTimeDialog&>(d);
        EXPECT_EQ(form.ui->edTime->value(), 7);
        EXPECT_FALSE(form.ui->cbAll->isChecked());
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Set Frame Time"));
        // Ticked and then cancelled: the times must stay as they were, and the next dialog must
        // open with the box clear again.
        form.ui->cbAll->setChecked(true);
        return int(QDialog::Rejected);
    };
    e.panes().SetFrameTime();
    EXPECT_EQ(RatesOf(*e.window), (std::vector<int>{5, 7, 9, 11}));
    EXPECT_FALSE(e.window->GetModified());
    e.window->DialogRunner = [](QDialog& d) {
        auto& form = static_cast<TFrameTimeDialog&>(d);
        EXPECT_FALSE(form.ui->cbAll->isChecked());
        form.ui->edTime->setValue(30);
        return int(QDialog::Accepted);
    };
    e.panes().SetFrameTime();
    EXPECT_EQ(RatesOf(*e.window), (std::vector<int>{5, 30, 9, 11}));
    EXPECT_TRUE(e.window->GetModified());
    e.window->DialogRunner = [](QDialog& d) {
        auto& form = static_cast<TFrameTimeDialog&>(d);
        // One below the upper limit. Of the two steps up that follow, the first takes frame 1 from
        // 998 to 999 and the second leaves it there, while the other frames keep 998.
        form.ui->edTime->setValue(998);
        form.ui->cbAll->setChecked(true);
        return int(QDialog::Accepted);
    };
    e.panes().SetFrameTime();
    EXPECT_EQ(RatesOf(*e.window), (std::vector<int>{998, 998, 998, 998}));
    e.window->SetModified(false);
    e.panes().ChangeFrameTime(+1);
    e.panes().ChangeFrameTime(+1);
    EXPECT_EQ(RatesOf(*e.window), (std::vector<int>{998, 999, 998, 998}));
    EXPECT_TRUE(e.window->GetModified());
    // Puts frame 1 at the lower limit of 1, so the step down has nowhere to go. The flag is
    // cleared next, so that it can show the step by itself.
    e.window->AniProject()->Rates.SetItem(1, 1);
    e.window->SetModified(false);
    e.panes().ChangeFrameTime(-1);
    EXPECT_EQ(RatesOf(*e.window)[1], 1);
    EXPECT_TRUE(e.window->GetModified()); // also when nothing changed
}

TEST(EditorFrames, PropertiesShowTheFileAndCancelKeepsTitleAndArtist)
{
    test::TempHome home;
    QTemporaryDir dir;
    Editor e(TDocumentKind::Animation);
    Open(e, MakeAni(dir, "full"));
    e.window->DialogRunner = [](QDialog& d) {
        auto& form = static_cast<TAnimationPropertiesDialog&>(d);
        EXPECT_EQ(form.ui->edTitle->text(), QStringLiteral("Spinner"));
        EXPECT_EQ(form.ui->edArtist->text(), QStringLiteral("Somebody"));
        // The sum of the four frame times, 5 + 7 + 9 + 11 = 32. A jiff is a sixtieth of a second,
        // and 32 / 60 = 0.533, shown as 0.53.
        EXPECT_EQ(form.ui->lbTime->text(), QStringLiteral("32 jiffs = 0.53 seconds"));
        EXPECT_EQ(form.ui->lbSteps->text(), QStringLiteral("4"));
        EXPECT_FALSE(form.ui->lbFormat->text().isEmpty());
        form.ui->edTitle->setText(QStringLiteral("Other"));
        return int(QDialog::Rejected);
    };
    e.window->Properties();
    EXPECT_EQ(e.window->AniProject()->Title, QStringLiteral("Spinner"));
    EXPECT_FALSE(e.window->GetModified());
    e.window->DialogRunner = [](QDialog& d) {
        static_cast<TAnimationPropertiesDialog&>(d).ui->edArtist->setText(QStringLiteral("Me"));
        return int(QDialog::Accepted);
    };
    e.window->Properties();
    EXPECT_EQ(e.window->AniProject()->Artist, QStringLiteral("Me"));
    // The title typed into the cancelled dialog, "Other", must not come back here: the second
    // dialog starts from the project and not from the earlier answers.
    EXPECT_EQ(e.window->AniProject()->Title, QStringLiteral("Spinner"));
    EXPECT_TRUE(e.window->GetModified());
}

TEST(EditorPreview, PlayerDelaysFromRates_OneFrameIsStill_EditReplacesOnlyItsFrame)
{
    test::TempHome home;
    QTemporaryDir dir;
    Editor e(TDocumentKind::Animation);
    Open(e, MakeAni(dir, "bare"));
    ASSERT_EQ(e.window->Icon().Images().Count(), 3);
    SetRates(*e.window, {5, 10, 20});
    e.panes().RefreshPreview();
    ASSERT_TRUE(e.panes().Playing());
    const auto& frames = e.panes().PlayerFrames();
    ASSERT_EQ(frames.size(), 3u);
    // Jiffs become milliseconds rounded to the nearest ten: 5 / 60 s is 83.3 ms and gives 80, 10
    // gives 166.7 and so 170, 20 gives 333.3 and so 330.
    EXPECT_EQ(frames[0].DelayMs, 80);
    EXPECT_EQ(frames[1].DelayMs, 170);
    EXPECT_EQ(frames[2].DelayMs, 330);

    // Drawing on frame 3 changes frame 3 of the running player only.
    const QImage before0 = frames[0].Picture, before1 = frames[1].Picture, before2 = frames[2].Picture;
    // Row 2 is the third frame. The canvas has to show it before the mouse events below, or the
    // pencil would draw on another frame.
    e.window->ImageList().setCurrentRow(2);
    QCoreApplication::processEvents();
    TPixelCanvas& box = e.window->Canvas().Box();
    box.Viewport().SetScale(8);
    box.SetMode(tmPencil); // the pencil
    QWidget* view = e.window->Canvas().viewport();
    QTest::mousePress(view, Qt::LeftButton, {}, CellCentre(box, 2, 2));
    QTest::mouseEvent(QTest::MouseMove, view, Qt::LeftButton, {}, CellCentre(box, 3, 2));
    QTest::mouseRelease(view, Qt::LeftButton, {}, CellCentre(box, 3, 2));
    ASSERT_TRUE(e.panes().Playing());
    EXPECT_EQ(e.panes().PlayerFrames()[0].Picture, before0);
    EXPECT_EQ(e.panes().PlayerFrames()[1].Picture, before1);
    EXPECT_NE(e.panes().PlayerFrames()[2].Picture, before2);
    EXPECT_EQ(e.panes().PlayerFrames()[2].Picture.pixel(2, 2), qRgb(0, 0, 0));
    EXPECT_EQ(e.panes().PlayerFrames()[2].DelayMs, 330);

    // The player steps by itself (the ceiling only ends a hung test).
    const int start = e.panes().PlayerPosition();
    EXPECT_TRUE(QTest::qWaitFor([&] { return e.panes().PlayerPosition() != start; }, 60000));

    // "Animate" off: a still picture; hiding the window stops the player.
    AnimateFrames = false;
    e.panes().RefreshPreview();
    EXPECT_FALSE(e.panes().Playing());
    // The switch is not part of this window, so it must be on again before the test ends, or later
    // tests in the same process would find still pictures.
    AnimateFrames = true;
    e.panes().RefreshPreview();
    EXPECT_TRUE(e.panes().Playing());
    e.window->hide();
    EXPECT_FALSE(e.panes().Playing());
}

TEST(EditorPreview, SingleFrameShowsStill)
{
    test::TempHome home;
    test::EnsureGuiApp();
    test::AppSettings().Images.ChooseInitalImageFormat = false; // no New Image question
    std::unique_ptr<TIconEditorWindow> window(static_cast<TIconEditorWindow*>(test::EditorMakers().NewAnimation()));
    // A hidden window does not play, so without this the Playing check would hold whatever the
    // number of frames.
    window->show();
    window->Panes().RefreshPreview();
    EXPECT_FALSE(window->Panes().Playing());
    EXPECT_FALSE(window->Panes().impreview->pixmap().isNull());
}

// Growing the pane must leave at least 325 pixels above it: with 324 left the call is refused and
// returns false. Shrinking is accepted but stops at 70, so asking for 10 stores 70.
TEST(EditorPreview, PaneHeightRulesAndHiding)
{
    test::TempHome home;
    QTemporaryDir dir;
    Editor e(TDocumentKind::Animation);
    Open(e, MakeAni(dir, "bare"));
    const int right = e.panes().RightHeight();
    // Makes sure that both calls below really grow the pane, so that the refusal comes from the
    // space left above.
    ASSERT_GT(right - 325, e.panes().PreviewHeight());
    EXPECT_FALSE(e.panes().ResizePreview(right - 324)); // exactly 324 left above
    EXPECT_TRUE(e.panes().ResizePreview(right - 325));
    EXPECT_EQ(test::AppSettings().View.PreviewAreaHeight, right - 325);
    EXPECT_TRUE(e.panes().ResizePreview(10)); // shrinking, raised to the minimum
    EXPECT_EQ(test::AppSettings().View.PreviewAreaHeight, 70);

    ASSERT_TRUE(e.panes().Playing());
    e.panes().pmPreviewAreaHideClick();
    EXPECT_FALSE(e.panes().pnPreView->isVisible());
    EXPECT_FALSE(e.panes().Playing());
    // Hiding the pane also stopped the player. Setting the switch back and refreshing must bring
    // back both, and leaves the pane on for later tests.
    PreviewAreaShown = true;
    e.panes().RefreshPreview();
    EXPECT_TRUE(e.panes().pnPreView->isVisible());
    EXPECT_TRUE(e.panes().Playing());
}

// Changing the mode overwrites the stored pane colour, even one the user picked: 0x123456 is lost
// as soon as mode 1 is set.
TEST(EditorPreview, TabBarModeReplacesPaneColour)
{
    test::TempHome home;
    Editor e(TDocumentKind::Icon);
    test::AppSettings().Colors.Preview = 0x123456;
    e.panes().SetPreviewMode(1);
    EXPECT_EQ(test::AppSettings().Colors.Preview, 0x272727u);
    e.panes().SetPreviewMode(0);
    EXPECT_EQ(test::AppSettings().Colors.Preview, 0x333333u);
    // Cancel in the colour question changes nothing.
    test::AppSettings().Colors.Preview = 0x445566;
    e.window->DialogRunner = [](QDialog&) { return int(QDialog::Rejected); };
    e.panes().AskPreviewColor();
    EXPECT_EQ(test::AppSettings().Colors.Preview, 0x445566u);
}

TEST(CursorTest, WindowShowsTheCursorOnThePanelOnly)
{
    test::TempHome home;
    QTemporaryDir dir;
    Editor e(TDocumentKind::Cursor);
    Open(e, MakeCursor(dir, 5, 7));
    int shown = 0;
    e.window->DialogRunner = [&](QDialog& d) {
        auto& form = static_cast<TTestCursorDialog&>(d);
        ++shown;
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Test Cursor"));
        EXPECT_EQ(form.ui->pnTest->height(), 203);
        EXPECT_EQ(form.ui->im->size(), QSize(360, 124));
        const QCursor cursor = form.ui->pnTest->cursor();
        EXPECT_EQ(cursor.hotSpot(), QPoint(5, 7));
        EXPECT_EQ(cursor.pixmap().toImage().pixel(3, 3), qRgb(255, 0, 0));
        EXPECT_EQ(form.ui->Memo->cursor().hotSpot(), QPoint(5, 7));
        EXPECT_EQ(form.ui->btClose->cursor().shape(), Qt::ArrowCursor);
        // Left button draws red; the right button draws nothing.
        QTest::mouseClick(form.ui->im, Qt::RightButton, {}, QPoint(10, 10));
        EXPECT_EQ(form.Picture.pixel(10, 10), qRgb(0, 0, 0));
        QTest::mouseClick(form.ui->im, Qt::LeftButton, {}, QPoint(10, 10));
        EXPECT_EQ(form.Picture.pixel(10, 10), qRgb(255, 0, 0));
        return int(QDialog::Rejected);
    };
    e.panes().TestCursor();
    EXPECT_EQ(shown, 1);
}

// Cursor > Test in the main window, on a cursor and on an animation: every control on the panel
// and every part of one (the memo's text area sets an I-beam of its own) shows the test cursor;
// the Close button keeps the ordinary one.
TEST(CursorTest, EveryPartOfThePanelsControlsShowsTheCursor)
{
    QTemporaryDir dir;
    test::MainWithEditors w;
    const QString files[] = {MakeCursor(dir, 5, 7), MakeAni(dir, "bare")};
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        TIconEditorWindow* editor = w.Open(file);
        ASSERT_TRUE(editor);
        int shown = 0;
        editor->DialogRunner = [&](QDialog& d) {
            auto& form = static_cast<TTestCursorDialog&>(d);
            ++shown;
            const QCursor cursor = form.ui->pnTest->cursor();
            EXPECT_EQ(cursor.shape(), Qt::BitmapCursor);
            // The search goes down through all levels, so it also finds parts nested inside a
            // control. The next check makes sure the memo's viewport is among them, or the loop
            // could pass without testing it.
            const QList<QWidget*> parts = form.ui->pnTest->findChildren<QWidget*>();
            EXPECT_TRUE(parts.contains(form.ui->Memo->viewport()));
            for (QWidget* part : parts)
                if (!part->isWindow())
                    EXPECT_TRUE(part->cursor() == cursor)
                        << part->metaObject()->className() << " " << part->objectName().toStdString() << " in "
                        << part->parentWidget()->objectName().toStdString() << " shows shape " << part->cursor().shape();
            EXPECT_EQ(form.ui->btClose->cursor().shape(), Qt::ArrowCursor);
            return int(QDialog::Rejected);
        };
        w.TriggerEnabled("mnCursorTest");
        EXPECT_EQ(shown, 1);
    }
}

TEST(CursorTest, AnimationCyclesItsFrames_EmptyCursorGivesTheErrorAndNoWindow)
{
    test::TempHome home;
    QTemporaryDir dir;
    Editor e(TDocumentKind::Animation);
    Open(e, MakeAni(dir, "bare"));
    e.window->DialogRunner = [&](QDialog& d) {
        auto& form = static_cast<TTestCursorDialog&>(d);
        EXPECT_EQ(form.Frames().size(), 3u);
        // Every frame comes round and the last leads back to the first; a busy machine may
        // skip one, which the next round shows.
        for (const int frame : {1, 2, 0})
            EXPECT_TRUE(QTest::qWaitFor([&] { return form.CurrentFrame() == frame; }, 60000)) << frame;
        return int(QDialog::Rejected);
    };
    e.panes().TestCursor();

    // Stays false if the error comes before any dialog is handed to the runner.
    bool opened = false;
    TAdvancedCursor empty;
    try {
        TestCursor(empty, [&](QDialog&) {
            opened = true;
            return int(QDialog::Rejected);
        });
        // Reached only when nothing was thrown; without it a silent return would pass.
        ADD_FAILURE() << "no error";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("No images in cursor"));
    }
    EXPECT_FALSE(opened);
}

TEST(FrameDialogs, NewFramesAnswersCopyBack)
{
    test::EnsureGuiApp();
    // These variables are both the dialog's starting values and the place for its answers. The
    // accepted round reverses both flags and changes the count, so an answer that is not copied
    // back shows; the cancelled round must leave the count at 1 despite the 5 typed in.
    int count = 1;
    bool before = false, useCurrent = true;
    EXPECT_FALSE(AskNewFrames(count, before, useCurrent, [](QDialog& d) {
        static_cast<TNewFramesDialog&>(d).ui->edCnt->setValue(5);
        return int(QDialog::Rejected);
    }));
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(AskNewFrames(count, before, useCurrent, [](QDialog& d) {
        auto& form = static_cast<TNewFramesDialog&>(d);
        EXPECT_TRUE(form.ui->rbAfter->isChecked());
        EXPECT_TRUE(form.ui->cbUseCurrent->isChecked());
        form.ui->edCnt->setValue(150); // bounded 1..99
        form.ui->rbBefore->setChecked(true);
        form.ui->cbUseCurrent->setChecked(false);
        return int(QDialog::Accepted);
    }));
    EXPECT_EQ(count, 99);
    EXPECT_TRUE(before);
    EXPECT_FALSE(useCurrent);
}

} // namespace
} // namespace glint
