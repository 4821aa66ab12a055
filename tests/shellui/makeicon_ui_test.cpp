// The make-icon-from-image windows offscreen: the adjusting window keeping its picture and choices,
// the size boxes a picture sets, picking a transparent colour, closing; the filter list; the
// unite window's stored sizes and OK.
#include "dialogs/iconadjusting.h"
#include "dialogs/iconadjusting_filters.h"
#include "dialogs/model/iconadjusting_result.h"
#include "dialogs/iconadjusting_view.h"
#include "dialogs/uniteimages_dialog.h"

#include "iconformats/icon.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/xpmimage.h"
#include "graphics/bitmapops.h"
#include "platform/colormatch.h"
#include "support/SquarePng.h"
#include "support/Oracle.h"
#include "platform/inifile.h"
#include "appbase/appexception.h"
#include "appbase/documentwindow.h"
#include "shell/mainwindow.h"
#include "appbase/commondialogs.h"
#include "support/MainModule.h"
#include "appbase/appwindows.h"
#include "dialogs/iconfiledialogs.h"
#include "appbase/model/settings.h"
#include "support/GuiApp.h"
#include "support/TempHome.h"
#include "shellui/recording.h"

#include "ui_fmSelectRF.h"
#include "ui_fmUniteFilesToIcon.h"
#include "ui_fmupfMain.h"
#include "support/ProgramSettings.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeySequence>
#include <QSignalSpy>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace glint {
namespace {

using test::SquarePng;

// The cast is unchecked, so it fits only dialogs that come from ExecuteIconAdjusting, which hands
// its window to the callback as a plain QDialog. Tests that must find out which dialog opened use
// dynamic_cast instead.
TIconAdjustingWindow& Window(QDialog& d) { return static_cast<TIconAdjustingWindow&>(d); }

// The owner of the adjusting window the tests open directly, kept across uses as the main
// window keeps its own.
TAppWindows& Kept()
{
    // Built on the first call and never deleted here, so its destructor does not run during static
    // destruction, when the QApplication may already be gone. Each test shares this one object,
    // which is why the window inside it has to be dropped between tests.
    static auto* windows = new TAppWindows(test::AppSettings());
    return *windows;
}

// Each test starts with a fresh adjusting window, as the first use in a program does, whatever
// an earlier test in the same process left in the kept one.
class FreshAdjustingWindow : public ::testing::Test {
protected:
    // Deleting null does nothing, so this also works before the first window exists. Tests delete
    // the same pointer again later, so the code relies on the kept pointer clearing itself when
    // its window is destroyed.
    void SetUp() override { delete Kept().IconAdjusting.data(); }
};
// The two empty classes only give separate suite names; both inherit the SetUp that drops the kept
// window.
class AdjustingWindow : public FreshAdjustingWindow {};
class ResampleFilterList : public FreshAdjustingWindow {};

// Ends a run from inside the callback: the action named sets the dialog's result, and the callback
// returns it in place of what a modal run would give. With aFileExit ExecuteIconAdjusting returns
// false, with aFileSave true. An unknown action name would not be noticed before the pointer is
// used.
int Close(QDialog& d, const char* action)
{
    Window(d).Action(action)->trigger();
    return d.result();
}

// Photoshop files and X pixmaps, written by ImageMagick, show at their size; a Photoshop file
// of one layer shows that layer with its transparency.
TEST_F(AdjustingWindow, PhotoshopAndPixmapPictures)
{
    test::EnsureGuiApp();
    QTemporaryDir dir;
    // Each row holds the convert arguments without the output file, then what the window must
    // report for it. The default on redLayer lets rows leave out their last value.
    const struct {
        const char* name;
        QStringList args;
        int width, height;
        bool alpha;
        bool redLayer = false; // the layer, red at 9,7, not the white merged image
    } cases[] = {
        {"flat.psd", {"-size", "20x10", "xc:orange"}, 20, 10, false},
        // A white merged image over one red layer: the layer is what shows.
        {"layer.psd", {"-size", "30x20", "xc:white", "(", "-size", "10x8", "xc:red", "-repage", "+5+4", ")"}, 30, 20, false, true},
        // Our X pixmap reader gives 32 bits.
        {"pixmap.xpm", {"-size", "12x6", "xc:blue"}, 12, 6, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QLatin1String(c.name));
        // The row is const, so its arguments are copied before the path is appended. ImageMagick
        // picks the output format from the extension of that path, which is how one command writes
        // both PSD and XPM files.
        ASSERT_TRUE(test::RunOracle(QStringLiteral("convert-im6.q16"), QStringList(c.args) << path, "imagemagick-6.q16"));
        TIcon icon;
        ExecuteIconAdjusting(Kept(), path, icon, [&](QDialog& d) {
            auto& w = Window(d);
            EXPECT_TRUE(w.ui->lbError->text().isEmpty()) << w.ui->lbError->text().toStdString();
            EXPECT_TRUE(w.ui->img->Picture());
            // ASSERT macros return void and cannot be used in a callback that returns int. The
            // expectation above therefore only records the failure, and this test keeps a missing
            // picture from being dereferenced.
            if (w.ui->img->Picture()) {
                EXPECT_EQ(w.ui->img->Picture()->Width(), c.width);
                EXPECT_EQ(w.ui->img->Picture()->Height(), c.height);
                EXPECT_EQ(w.ui->img->HasAlpha(), c.alpha);
                // The layer is 10 x 8 at offset 5,4, so it covers x 5 to 14 and y 4 to 11, and 9,7
                // lies well inside it. The mask drops the alpha byte, leaving only the colour to
                // compare.
                if (c.redLayer)
                    EXPECT_EQ(GetPixel32(*w.ui->img->Picture(), 9, 7) & 0xFFFFFFu, 0xFF0000u);
            }
            return Close(d, "aFileExit");
        });
        // The window is kept between uses: each case, and the next test, starts with a fresh one.
        delete Kept().IconAdjusting.data();
    }
}

TEST_F(AdjustingWindow, SamePathKeepsPictureAndChoicesAnotherReplaces)
{
    test::EnsureGuiApp();
    QTemporaryDir dir;
    const QString first = SquarePng(dir, "a.png", 300), second = SquarePng(dir, "b.png", 100);
    TIcon icon;
    EXPECT_TRUE(ExecuteIconAdjusting(Kept(), first, icon, [](QDialog& d) {
        auto& w = Window(d);
        EXPECT_EQ(w.ui->img->Picture()->Width(), 300);
        EXPECT_TRUE(w.ui->cb256->isChecked());
        w.ui->trHue->setValue(40);
        w.ui->img->SetSelection(QRect(75, 75, 150, 150));
        EXPECT_TRUE(w.RebuildPending);
        // The window is not shown in this test, and the idle pass rebuilds only while it shows, so
        // the pending rebuild is run by hand. The saved icon then reflects the hue and the
        // selection set above.
        w.RebuildBaseIcon();
        return Close(d, "aFileSave");
    }));
    // 32-bit and 8-bit images of the six sizes.
    EXPECT_EQ(icon.Images().Count(), 12);
    // This one is an ASSERT because the image is dereferenced below.
    ASSERT_TRUE(icon.FindExactImage(256, 256, 32));
    // The selection was inside the red square: shrunk to 48 its corner is opaque; placed
    // unscaled in 256 it is centred on transparency.
    TBitmap small, big;
    icon.FindExactImage(48, 48, 32)->Render(nullptr, &small, ColorNone, nullptr);
    EXPECT_EQ(GetPixel32(small, 1, 1) >> 24, 255u);
    icon.FindExactImage(256, 256, 32)->Render(nullptr, &big, ColorNone, nullptr);
    // The 150-pixel selection placed in 256 leaves (256 - 150) / 2 = 53 pixels on each side.
    // Column and row 52 are therefore the last transparent ones and 53 the first opaque ones, so
    // the two checks pin the position to the pixel.
    EXPECT_EQ(GetPixel32(big, 52, 52) >> 24, 0u);
    EXPECT_EQ(GetPixel32(big, 53, 53) >> 24, 255u);

    // The same owner and the same path as in the first run: the window was kept, so the hue of 40
    // and the selection must still be there. Leaving through aFileExit makes the call return false
    // although the earlier run was applied.
    EXPECT_FALSE(ExecuteIconAdjusting(Kept(), first, icon, [](QDialog& d) {
        auto& w = Window(d);
        EXPECT_EQ(w.ui->trHue->value(), 40);
        EXPECT_EQ(w.ui->img->Selection(), QRect(75, 75, 150, 150));
        return Close(d, "aFileExit");
    }));
    // A different path in the same kept window must replace the picture and clear the selection,
    // since the old rectangle, 75,75 with a size of 150, would reach beyond a picture of 100
    // pixels.
    EXPECT_FALSE(ExecuteIconAdjusting(Kept(), second, icon, [](QDialog& d) {
        auto& w = Window(d);
        EXPECT_EQ(w.ui->img->Picture()->Width(), 100);
        EXPECT_TRUE(w.ui->img->Selection().isEmpty());
        // Below 240 and below 120 pixels the two large sizes are switched off.
        EXPECT_FALSE(w.ui->cb256->isChecked());
        EXPECT_FALSE(w.ui->cb128->isChecked());
        // The close box leaves without applying.
        d.close();
        return d.result();
    }));
}

TEST_F(AdjustingWindow, XbmMaskAndUnreadablePictures)
{
    test::EnsureGuiApp();
    QTemporaryDir dir;
    // A black 32 x 32 XBM whose left half its mask makes transparent.
    const QString xbm = dir.filePath("m.xbm");
    {
        TXBMImage picture;
        picture.Bitmap().SetSize(32, 32);
        FillBitmap(picture.Bitmap(), clBlack);
        picture.Mask = NewMonoBitmap();
        // The mask is a bitmap of its own, so it needs the same size as the picture before it is
        // filled.
        picture.Mask->SetSize(32, 32);
        FillBitmap(*picture.Mask, clBlack);
        // White in the mask means transparent and black means opaque. The white band covers x 0 to
        // 15, so the pixel at x 3 must read alpha 0, while the one at x 20 must read opaque black,
        // 0xFF000000.
        FillBitmapRect(*picture.Mask, clWhite, TRect{0, 0, 16, 32});
        picture.SaveToFile(xbm);
    }
    const QString broken = dir.filePath("broken.png");
    // The extension says PNG but the 64 equal bytes match no format, so loading has to fail on the
    // contents.
    test::WriteWholeFile(broken, QByteArray(64, 'x'));
    TIcon icon;
    ExecuteIconAdjusting(Kept(), xbm, icon, [&](QDialog& d) {
        auto& w = Window(d);
        const TBitmap& p = *w.ui->img->Picture();
        EXPECT_TRUE(w.ui->img->HasAlpha());
        EXPECT_EQ(GetPixel32(p, 3, 3) >> 24, 0u);
        EXPECT_EQ(GetPixel32(p, 20, 3), 0xFF000000u);
        // A picture nobody reads: the bar says so, the picture and results stay.
        EXPECT_FALSE(w.LoadSource(broken));
        EXPECT_EQ(w.ui->lbError->text(), "Unknown file format: " + broken);
        EXPECT_TRUE(w.ui->lbSource->isHidden());
        // The path must stay with the picture that is still shown. If a failed load changed it,
        // the path and the 32-pixel picture on screen would no longer belong together.
        EXPECT_EQ(w.LastSourcePath, xbm);
        EXPECT_EQ(w.ui->img->Picture()->Width(), 32);
        // The error and source labels take turns in the bar: while the error shows the source is
        // hidden, and clearing the error brings it back.
        w.ClearError();
        EXPECT_FALSE(w.ui->lbSource->isHidden());
        return Close(d, "aFileExit");
    });
}

TEST_F(AdjustingWindow, TwentyFourPixelPictureSwitches24On)
{
    test::EnsureGuiApp();
    QTemporaryDir dir;
    TIcon icon;
    ExecuteIconAdjusting(Kept(), SquarePng(dir, "c.png", 64), icon, [](QDialog& d) {
        // Switched off beforehand in the window that the second run uses again, so finding the box
        // on there means that something in that run turned it on.
        Window(d).ui->cb24->setChecked(false);
        return Close(d, "aFileExit");
    });
    ExecuteIconAdjusting(Kept(), SquarePng(dir, "d.png", 24), icon, [](QDialog& d) {
        EXPECT_TRUE(Window(d).ui->cb24->isChecked());
        return Close(d, "aFileExit");
    });
}

TEST_F(AdjustingWindow, PickingTransparencyAndSizes)
{
    test::EnsureGuiApp();
    QTemporaryDir dir;
    TIcon icon;
    ExecuteIconAdjusting(Kept(), SquarePng(dir, "e.png", 64), icon, [](QDialog& d) {
        auto& w = Window(d);
        TColor color = 0;
        // A transparent pixel gives no colour: custom colour chosen, mode 0.
        w.Action("aPickTransparentColor")->trigger();
        EXPECT_TRUE(w.IsPicking());
        EXPECT_TRUE(w.Action("aPickTransparentColor")->isChecked());
        // In this 64-pixel picture the point 1,1 falls on the transparent border, while 32,32
        // below falls in the red square. Ending a pick leaves picking mode even when no colour was
        // found.
        w.EndPicking(QPoint(1, 1));
        EXPECT_FALSE(w.IsPicking());
        EXPECT_TRUE(w.ui->rbIcontrColor->isChecked());
        EXPECT_EQ(w.TransparencyMode(color), 0);
        EXPECT_TRUE(w.RebuildPending);
        // An opaque one gives its colour and mode 1.
        w.StartPicking();
        w.EndPicking(QPoint(32, 32));
        EXPECT_EQ(w.TransparencyMode(color), 1);
        EXPECT_EQ(color, clRed);
        w.ui->rbIcontrLeftBottom->click();
        EXPECT_EQ(w.TransparencyMode(color), 3);

        // Without sizes Apply and Exit has nothing to hand over; OK still closes (with no images).
        for (QCheckBox* box : {w.ui->cb16, w.ui->cb24, w.ui->cb32, w.ui->cb48, w.ui->cb128, w.ui->cb256})
            if (box->isChecked())
                box->click();
        // Read straight after the clicks, with no idle pass run and the window not shown: the
        // plain icon follows the size boxes at once, unlike the work that RebuildPending marks.
        EXPECT_EQ(w.PlainIcon->Images().Count(), 0);
        EXPECT_TRUE(w.ui->btOK->isEnabled());
        EXPECT_FALSE(w.Action("aFileSave")->isEnabled());
        w.ui->cb32->click();
        // One size yields two images, one of 32 bits and one of 8, just as six sizes give twelve.
        EXPECT_EQ(w.PlainIcon->Images().Count(), 2);
        EXPECT_TRUE(w.ui->btOK->isEnabled());
        return Close(d, "aFileExit");
    });
}

// The window's keys, sent to the widget that has the focus, run its commands: Ctrl+V and
// Shift+Ins paste (only while the clipboard holds a picture), the keypad's + - * / zoom, and Ctrl
// with the keypad's + and - zooms too.
TEST_F(AdjustingWindow, KeysRunTheirCommandsFromTheFocusedWidget)
{
    test::EnsureGuiApp();
    QTemporaryDir dir;
    TIcon icon;
    QImage picture(8, 8, QImage::Format_ARGB32);
    picture.fill(Qt::blue);
    QGuiApplication::clipboard()->setImage(picture);
    ExecuteIconAdjusting(Kept(), SquarePng(dir, "k.png", 64), icon, [](QDialog& d) {
        auto& w = Window(d);
        w.show();
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        // Brings the actions in line with the clipboard filled above. The paste command is
        // available only while there is a picture to paste, so its keys below depend on this call
        // coming after setImage.
        w.UpdateActions();
        // An item list has its own use for typed characters, as it searches its rows by them. That
        // makes it a demanding place for the focus: the window's shortcuts must still win over the
        // list.
        QWidget* focused = w.ui->lbStyles;
        focused->setFocus();
        struct TKey {
            Qt::Key Key;
            Qt::KeyboardModifiers Modifiers;
            const char* Command;
            double Zoom; // after the key; 0: not looked at
        };
        // The order matters, as each zoom starts from the one before: slash sets 1, plus gives 2,
        // minus 1, then the same pair with Ctrl gives 2 and 1 again. The asterisk comes last
        // because it turns on automatic zoom, which is checked after the loop.
        const TKey keys[] = {
            {Qt::Key_V, Qt::ControlModifier, "aEditPaste", 0},
            {Qt::Key_Insert, Qt::ShiftModifier, "aEditPaste", 0},
            {Qt::Key_Slash, Qt::KeypadModifier, "aZoom100", 1},
            {Qt::Key_Plus, Qt::KeypadModifier, "aDisplayZoomIn", 2},
            {Qt::Key_Minus, Qt::KeypadModifier, "aDisplayZoomOut", 1},
            {Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, "aDisplayZoomIn", 2},
            {Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier, "aDisplayZoomOut", 1},
            {Qt::Key_Asterisk, Qt::KeypadModifier, "aDisplayAutoZoom", 0},
        };
        for (const TKey& key : keys) {
            // A new spy for each key counts only what that key sets off. Exactly one is expected,
            // so both a key that is swallowed and a command that runs twice fail here.
            QSignalSpy ran(w.Action(key.Command), &QAction::triggered);
            QTest::keyClick(focused, key.Key, key.Modifiers);
            EXPECT_EQ(ran.count(), 1) << key.Command << " by " << QKeySequence(key.Key | key.Modifiers).toString().toStdString();
            if (key.Zoom > 0)
                EXPECT_EQ(w.ui->img->Zoom(), key.Zoom) << key.Command;
        }
        EXPECT_TRUE(w.ui->img->AutoZoom());
        // Without a picture to paste neither key pastes.
        QGuiApplication::clipboard()->clear();
        // The actions are updated again after the clipboard is emptied, so that the paste command
        // is switched off before the two keys are tried once more.
        w.UpdateActions();
        for (const auto& [key, modifiers] : {std::pair{Qt::Key_V, Qt::KeyboardModifiers(Qt::ControlModifier)},
                                             std::pair{Qt::Key_Insert, Qt::KeyboardModifiers(Qt::ShiftModifier)}}) {
            QSignalSpy ran(w.Action("aEditPaste"), &QAction::triggered);
            QTest::keyClick(focused, key, modifiers);
            EXPECT_EQ(ran.count(), 0) << QKeySequence(key | modifiers).toString().toStdString();
        }
        return Close(d, "aFileExit");
    });
}

TEST_F(AdjustingWindow, ZoomChecksAndIdleWork)
{
    test::EnsureGuiApp();
    QTemporaryDir dir;
    TIcon icon;
    ExecuteIconAdjusting(Kept(), SquarePng(dir, "f.png", 300), icon, [](QDialog& d) {
        auto& w = Window(d);
        w.Action("aZoom100")->trigger();
        EXPECT_TRUE(w.Action("aZoom100")->isChecked());
        EXPECT_FALSE(w.Action("aDisplayAutoZoom")->isChecked());
        w.Action("aDisplayZoomIn")->trigger();
        EXPECT_TRUE(w.Action("aZoom200")->isChecked());
        EXPECT_FALSE(w.Action("aZoom100")->isChecked());
        w.Action("aDisplayZoomIn")->trigger();
        EXPECT_TRUE(w.Action("aZoom400")->isChecked());
        // Zoom doubles and halves by steps: 1, 2 and 4 on the way in, then 2, 1 and 0.5 after the
        // three steps out.
        w.Action("aDisplayZoomOut")->trigger();
        w.Action("aDisplayZoomOut")->trigger();
        w.Action("aDisplayZoomOut")->trigger();
        EXPECT_EQ(w.ui->img->Zoom(), 0.5);
        // grab paints the view without showing it on screen. The filter is read after a paint both
        // times: 1 when the picture is shrunk to half, 0 when it is drawn at its own size.
        w.ui->img->grab();
        EXPECT_EQ(w.ui->img->ZoomFilter(), 1);
        w.Action("aZoom100")->trigger();
        w.ui->img->grab();
        EXPECT_EQ(w.ui->img->ZoomFilter(), 0);

        // A resampling box waits for the idle pass, which works only while the window shows.
        w.ui->cbIconszSmooth->setChecked(false);
        EXPECT_TRUE(w.RebuildPending);
        // The first pass runs on a hidden window and must leave the work pending rather than drop
        // it. The same call after show does the work.
        w.IdleUpdate();
        EXPECT_TRUE(w.RebuildPending);
        w.show();
        w.IdleUpdate();
        EXPECT_FALSE(w.RebuildPending);
        // One idle pass has to clear both flags, since the thumbnails are to match the icon that
        // the same pass has just rebuilt.
        EXPECT_FALSE(w.ThumbnailsPending);
        w.hide();
        return Close(d, "aFileExit");
    });
}

TEST_F(AdjustingWindow, SelectionStaysSquareUnlessShiftOrSideGrip)
{
    test::EnsureGuiApp();
    TAdjustImageView view;
    view.resize(200, 200);
    auto picture = std::make_unique<TBitmap>(100, 100, pf32bit);
    view.SetPicture(std::move(picture), true);
    // At zoom 1 a distance in the view equals the same distance in the picture, so the expected
    // rectangles can be read straight from the drag points.
    view.SetZoom(1);
    view.DragFrom(QPoint(10, 10));
    // The drag spans 40 across and 20 down. Without Shift the longer side sets both, giving 40 x
    // 40; the next drag passes true for Shift over the same points and keeps 40 x 20.
    view.DragTo(QPoint(50, 30), false);
    view.DragEnd();
    EXPECT_EQ(view.Selection(), QRect(10, 10, 40, 40));
    view.DragFrom(QPoint(10, 10));
    view.DragTo(QPoint(50, 30), true);
    view.DragEnd();
    EXPECT_EQ(view.Selection(), QRect(10, 10, 40, 20));
    // The right side's grip, away from the corners, moves that side only.
    view.DragFrom(QPoint(50, 20));
    // The selection runs from x 10 to 50 and y 10 to 30, so 50,20 is the middle of its right side.
    // Moving that side by 20 widens it from 40 to 60 and leaves the height at 20, although Shift
    // is not held.
    view.DragTo(QPoint(70, 20), false);
    view.DragEnd();
    EXPECT_EQ(view.Selection(), QRect(10, 10, 60, 20));
}

TEST_F(ResampleFilterList, ClicksCancelAndConfirm)
{
    test::EnsureGuiApp();
    QTemporaryDir dir;
    TIcon icon;
    ExecuteIconAdjusting(Kept(), SquarePng(dir, "g.png", 64), icon, [](QDialog& d) {
        auto& w = Window(d);
        // Clicks a row as a user would and then reports OK or Cancel. The event goes to the
        // viewport, because item views take their mouse input there and visualItemRect gives its
        // coordinates.
        const auto click = [](QDialog& list, int row, bool ok) {
            auto& f = static_cast<TResampleFilterDialog&>(list);
            QListWidget* box = f.ui->ListBox;
            const QRect r = box->visualItemRect(box->item(row));
            QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, r.center());
            return ok ? QDialog::Accepted : QDialog::Rejected;
        };
        // Mitchell, then Cancel: the earlier filter comes back, and it is rebuilt with.
        w.RebuildPending = false;
        // Records the window's filter while the list is still open. After the callback returns
        // Cancel has already put the old value back, so the live change could no longer be seen.
        // RebuildPending was cleared just above for the same reason: it must be set again by this
        // step.
        int seen = -1;
        w.SelectFilter([&](QDialog& list) {
            const int r = click(list, 6, false);
            seen = w.FilterIndex;
            return r;
        });
        EXPECT_EQ(seen, 6);
        EXPECT_EQ(w.FilterIndex, AutoFilterIndex);
        EXPECT_TRUE(w.RebuildPending);
        // None with OK switches smoothing off; Auto switches it on again.
        w.SelectFilter([&](QDialog& list) { return click(list, 0, true); });
        EXPECT_EQ(w.FilterIndex, 0);
        EXPECT_FALSE(w.ui->cbIconszSmooth->isChecked());
        EXPECT_EQ(w.EngineFilter(), 0);
        // The value serves both as the filter's index and as its row in the list, where Auto
        // stands last. EngineFilter then turns it into a real filter from the picture's width.
        w.SelectFilter([&](QDialog& list) { return click(list, AutoFilterIndex, true); });
        EXPECT_TRUE(w.ui->cbIconszSmooth->isChecked());
        EXPECT_EQ(w.EngineFilter(), 5);  // 64 pixels wide: Lanczos3
        return Close(d, "aFileExit");
    });
    // A double-click confirms.
    EXPECT_EQ(SelectResampleFilter(2,
                                   {},
                                   [](QDialog& list) {
                                       auto& f = static_cast<TResampleFilterDialog&>(list);
                                       QListWidget* box = f.ui->ListBox;
                                       const QPoint at = box->visualItemRect(box->item(4)).center();
                                       QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, at);
                                       QTest::mouseDClick(box->viewport(), Qt::LeftButton, {}, at);
                                       // Nothing else here accepts the list, so the returned row 4
                                       // in place of the starting 2 shows that the double-click
                                       // both chose the row and closed the list with OK.
                                       return list.result();
                                   }),
              4);
}

// The keys that move the choice in the list (arrows, Home, End, a first letter) hand it to the
// window as a click does: the window's idle pass rebuilds the previews with it while the list is
// open, and Cancel puts the earlier filter back.
TEST_F(ResampleFilterList, KeysMoveTheChoiceAndThePreviewsFollow)
{
    test::EnsureGuiApp();
    QTemporaryDir dir;
    TIcon icon;
    ExecuteIconAdjusting(Kept(), SquarePng(dir, "k.png", 100), icon, [](QDialog& d) {
        auto& w = Window(d);
        w.FilterIndex = AutoFilterIndex;
        w.ui->cbIconszSmooth->setChecked(true);
        w.show();
        w.IdleUpdate();
        // The reference preview, made with Auto. The picture is 100 pixels wide and has to be
        // shrunk for the 48-pixel preview, so a different filter can show in the pixels.
        const QImage lanczos = w.ui->pb48->pixmap().toImage();
        struct Press {
            Qt::Key key;
            int index;
        };
        // Each key starts from the row that the previous one reached: Home 0, Down 1, End the last
        // row, which is Auto, then Up twice to 8 and 7. The letter M jumps to 6, Mitchell.
        const Press presses[] = {{Qt::Key_Home, 0}, {Qt::Key_Down, 1}, {Qt::Key_End, AutoFilterIndex},
                                 {Qt::Key_Up, 8},   {Qt::Key_Up, 7},   {Qt::Key_M, 6}};
        QImage nearest;
        // Takes the place of the list's modal run when the button is clicked below. It shows the
        // list, sends the keys and finally rejects, so one run covers both the live previews and
        // the return to the earlier filter.
        w.FilterRunner = [&](QDialog& list) {
            QListWidget* box = static_cast<TResampleFilterDialog&>(list).ui->ListBox;
            list.show();
            box->setFocus();
            for (const Press& p : presses) {
                SCOPED_TRACE(ResampleFilterNames().value(p.index).toStdString());
                QTest::keyClick(box, p.key);
                EXPECT_EQ(box->currentRow(), p.index);
                EXPECT_EQ(w.FilterIndex, p.index);
                EXPECT_TRUE(w.RebuildPending);
                // Called by hand in place of the idle pass. The flag must be set before it and
                // clear after it for each key, which proves that every press asks for its own
                // rebuild.
                w.IdleUpdate();
                EXPECT_FALSE(w.RebuildPending);
                if (p.index == 7)
                    nearest = w.ui->pb48->pixmap().toImage();
            }
            list.hide();
            return int(QDialog::Rejected);
        };
        QTest::mouseClick(w.ui->btSelrf, Qt::LeftButton);
        EXPECT_NE(nearest, lanczos) << "the preview follows the filter chosen with the keys";
        EXPECT_EQ(w.FilterIndex, AutoFilterIndex);
        // Cancel restores the index at once, but the preview still shows the last key's filter
        // until an idle pass has run. Without this call the comparison below would look at the old
        // pixels.
        w.IdleUpdate();
        EXPECT_EQ(w.ui->pb48->pixmap().toImage(), lanczos);
        // The runner refers to local variables of this callback, while the kept window lives on
        // after it, so the runner must be emptied before they go out of scope.
        w.FilterRunner = {};
        w.hide();
        return Close(d, "aFileExit");
    });
}

TEST(UniteWindow, StoredSizesAndOk)
{
    test::EnsureGuiApp();
    test::TempHome home;
    ResetConfigFileName(); // the settings file of this home, whatever ran before
    QTemporaryDir dir;
    const QStringList files = {SquarePng(dir, "star16.png", 16), SquarePng(dir, "star48.png", 48)};
    {
        // The stored value is a list of box names, each followed by a semicolon. The enclosing
        // block ends this object before the dialog reads the same file.
        TIniFile ini(GetConfigFileName());
        ini.WriteString("UniteIcons", "Size", "cb16_32bit;");
    }
    TIcon icon;
    QString name = "unchanged";
    EXPECT_TRUE(ExecuteUniteFilesToIcon(files, icon, name, [](QDialog& d) {
        auto& f = static_cast<TUniteImagesDialog&>(d);
        f.show();
        QStringList on;
        for (QCheckBox* box : f.findChildren<QCheckBox*>())
            if (box->isChecked())
                on << box->objectName();
        // Compares the whole list of checked boxes, so a default size left on beside the stored
        // one fails as well.
        EXPECT_EQ(on, QStringList{"cb16_32bit"});
        // The suggested name comes from the pictures' names without their size digits: star16.png
        // and star48.png give star.
        EXPECT_EQ(f.ui->edNewName->text(), "star");
        EXPECT_EQ(f.ui->cbsrc48_32bit->currentText(), "48x48x32bpp - star48.png");
        // The spaces around the name are there on purpose: the name handed back after OK must be
        // trimmed to sun.
        f.ui->edNewName->setText("  sun  ");
        f.ui->cb32_32bit->setChecked(true);  // from the 48-pixel source, scaled
        f.ui->btOk->click();
        return d.result();
    }));
    EXPECT_EQ(name, "sun");
    ASSERT_EQ(icon.Images().Count(), 2);
    EXPECT_TRUE(icon.FindExactImage(16, 16, 32));
    EXPECT_TRUE(icon.FindExactImage(32, 32, 32));
    // Opened anew after the dialog has closed, so it reads what OK wrote. Both chosen boxes must
    // be there in the format that the dialog reads back at the next use.
    TIniFile ini(GetConfigFileName());
    EXPECT_EQ(ini.ReadString("UniteIcons", "Size", ""), "cb16_32bit;cb32_32bit;");

    // The presets, and Cancel leaves the name alone.
    EXPECT_FALSE(ExecuteUniteFilesToIcon(files, icon, name, [](QDialog& d) {
        auto& f = static_cast<TUniteImagesDialog&>(d);
        f.ui->btVistaSizes->click();
        QStringList on;
        for (QCheckBox* box : f.findChildren<QCheckBox*>())
            if (box->isChecked())
                on << box->objectName();
        // findChildren gives the boxes in object order, so they are sorted before comparing. The
        // sort is by characters, not by number, which puts cb256 ahead of cb32 in the expected
        // list.
        on.sort();
        EXPECT_EQ(on, QStringList({"cb16_32bit", "cb16_8bit", "cb256_32bit", "cb256_8bit", "cb32_32bit", "cb32_8bit",
                                   "cb48_32bit", "cb48_8bit"}));
        // One entry for each of the two source files, so either picture can supply the 16-pixel
        // image.
        EXPECT_EQ(f.ui->cbsrc16_8bit->count(), 2);
        return int(QDialog::Rejected);
    }));
    EXPECT_EQ(name, "sun");
}

TEST(MakeIconCommand, SeveralPicturesAreUnitedIntoANewEditor)
{
    test::EnsureGuiApp();
    test::TempHome home;
    ResetConfigFileName();
    QTemporaryDir dir;
    SquarePng(dir, "star16.png", 16);
    SquarePng(dir, "star32.png", 32);
    QStringList log;
    QString madeFrom;
    int images = -1;
    TProgramServices services;
    services.Makers.IconFromImage = [&](const QString& source, const TIcon& icon) -> TDocumentWindow* {
        madeFrom = source;
        images = icon.Images().Count();
        return new test::TRecordingDocument(TDocumentKind::Icon, QStringLiteral("made"), &log);
    };
    {
        // The inner block destroys the main window before the settings name is reset and while the
        // log is still alive, to which the recording document was given a pointer.
        TMainWindow main(services, test::AppSettings());
        main.WelcomeRunner = [](QDialog&) { return int(QDialog::Rejected); };
        main.DialogRunner = [](QDialog& d) {
            // A checked cast, because which dialog the command opens is itself under test: several
            // pictures must lead to the unite window, not to the adjusting window.
            auto* unite = dynamic_cast<TUniteImagesDialog*>(&d);
            EXPECT_TRUE(unite);
            if (!unite)
                return int(QDialog::Rejected);
            unite->ui->btOk->click();
            return d.result();
        };
        test::MainModule()->OpenImageDialog->Runner = [&](QDialog& d) {
            auto& dialog = static_cast<QFileDialog&>(d);
            EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFiles);
            // The directory is set first because the names that follow carry no path. Several
            // names are given as quoted names with spaces between them, the form QFileDialog takes
            // in its name box.
            dialog.setDirectory(dir.path());
            dialog.selectFile(QStringLiteral("\"star16.png\" \"star32.png\""));
            return int(QDialog::Accepted);
        };
        main.findChild<QAction*>(QStringLiteral("aFileMakeIcon"))->trigger();
        // Of several pictures the first one stands as the source of the new document.
        EXPECT_EQ(madeFrom, dir.filePath("star16.png"));
        // The default rows: 16, 32 and 48 at 8 and 32 bits.
        EXPECT_EQ(images, 6);
        // Must hold before ActiveChild is dereferenced on the next line.
        ASSERT_EQ(main.GetDocumentCount(), 1);
        EXPECT_EQ(main.ActiveChild->FileName, dir.filePath("star.ico")) << "beside the pictures";
        // The dialog takes back its single selection.
        EXPECT_FALSE(test::MainModule()->OpenImageDialog->MultiSelect);
        test::MainModule()->OpenImageDialog->Runner = {};
    }
    // Drops the settings file name worked out under this test's home before that home goes away at
    // the end of the test, so a later test works out its own.
    ResetConfigFileName();
}

// Make Icon from Image with several pictures of which one cannot be read: the command ends at
// that picture, as it does, and the message names the file beside the reader's cause. The cut
// GIF is ImageMagick's, cut inside its picture.
TEST(MakeIconCommand, APictureThatCannotBeReadIsNamed)
{
    test::EnsureGuiApp();
    test::TempHome home;
    ResetConfigFileName();
    QTemporaryDir dir;
    SquarePng(dir, "good.png", 32);
    SquarePng(dir, "icon2.png", 16);
    const QString whole = dir.filePath("whole.gif");
    // The plasma picture is noisy and so compresses badly, which keeps the GIF long enough for the
    // size check below and for cutting it in half.
    ASSERT_TRUE(test::RunOracle(QStringLiteral("convert-im6.q16"), {"-size", "64x64", "plasma:", whole},
                                "imagemagick-6.q16"));
    const QByteArray gif = test::ReadWholeFile(whole);
    ASSERT_GT(gif.size(), 1000);
    test::WriteWholeFile(dir.filePath("cut1.gif"), gif.left(gif.size() / 2));
    // The cut file stands in the middle, first and last, so the outcome must not depend on how
    // many pictures were read before it.
    const struct {
        QStringList names;
        const char* bad;
    } rows[] = {
        {{"good.png", "cut1.gif", "icon2.png"}, "cut1.gif"},
        {{"cut1.gif", "good.png"}, "cut1.gif"},
        {{"good.png", "icon2.png", "cut1.gif"}, "cut1.gif"},
    };
    TProgramServices services;
    int made = 0;
    services.Makers.IconFromImage = [&](const QString&, const TIcon&) -> TDocumentWindow* {
        ++made;
        return nullptr;
    };
    QStringList told;
    // The handler collects the messages instead of showing them, and it refers to the local list.
    // It is replaced by an empty one after the loop, before that list is gone.
    SetExceptionHandler([&](const QString& m) { told << m; });
    for (const auto& row : rows) {
        SCOPED_TRACE(row.names.join(u' ').toStdString());
        // The list and the handler are shared by the rows, so the messages of the row before are
        // removed first; otherwise the count of one would fail from the second row on.
        told.clear();
        int windows = 0;
        TMainWindow main(services, test::AppSettings());
        main.WelcomeRunner = [](QDialog&) { return int(QDialog::Rejected); };
        main.DialogRunner = [&](QDialog&) {
            ++windows;
            return int(QDialog::Rejected);
        };
        test::MainModule()->OpenImageDialog->Runner = [&](QDialog& d) {
            auto& dialog = static_cast<QFileDialog&>(d);
            dialog.setDirectory(dir.path());
            // Joining with a quote, a space and a quote, then adding the outer quotes, turns
            // good.png and cut1.gif into "good.png" "cut1.gif".
            dialog.selectFile(u'"' + row.names.join(QStringLiteral("\" \"")) + u'"');
            return int(QDialog::Accepted);
        };
        main.findChild<QAction*>(QStringLiteral("aFileMakeIcon"))->trigger();
        test::MainModule()->OpenImageDialog->Runner = {};
        EXPECT_EQ(windows, 0) << "the unite window opened";
        // Exactly one message: the command must stop at the unreadable picture instead of
        // reporting and going on. The check is an ASSERT because the first entry is read next.
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(told[0].contains(dir.filePath(QLatin1String(row.bad)))) << told[0].toStdString();
        EXPECT_TRUE(told[0].startsWith(QStringLiteral("GIF image"))) << "the reader's cause: " << told[0].toStdString();
    }
    SetExceptionHandler({});
    EXPECT_EQ(made, 0);
    ResetConfigFileName();
}

// File > Make Icon from Image with one picture, in a window made afresh: the menus show the main
// window's images as "ShowMMI" asks, Ctrl with the keypad's plus and minus zooms, the view shows
// its selection cursor, and OK with every size off hands over an icon without images.
TEST(MakeIconCommand, AdjustingWindowMenusKeysCursorAndOkWithoutSizes)
{
    test::EnsureGuiApp();
    test::TempHome home;
    ResetConfigFileName();
    // The settings object is shared by the whole process, so it is put back to defaults here, and
    // again at the end so that ShowMMI does not carry over into later tests.
    test::AppSettings() = TGeneralSettings();
    QTemporaryDir dir;
    SquarePng(dir, "pic.png", 100);
    int images = -1;
    QStringList log;
    TProgramServices services;
    services.Makers.IconFromImage = [&](const QString&, const TIcon& icon) -> TDocumentWindow* {
        images = icon.Images().Count();
        return new test::TRecordingDocument(TDocumentKind::Icon, QStringLiteral("made"), &log);
    };
    for (const bool showImages : {true, false}) {
        test::AppSettings().View.ShowMMI = showImages;
        // Starts at -1 for each pass, so that the 0 expected later can only come from the maker
        // being called with an empty icon.
        images = -1;
        TMainWindow main(services, test::AppSettings());
        main.WelcomeRunner = [](QDialog&) { return int(QDialog::Rejected); };
        QPixmap glyph(16, 16);
        glyph.fill(Qt::red);
        // A plain red glyph is put on the main window's own copy action. Finding red at the centre
        // of the adjusting window's copy icon then shows that the image was taken from the main
        // window.
        main.Action(QStringLiteral("aEditCopy"))->setIcon(QIcon(glyph));
        bool ran = false;
        main.DialogRunner = [&](QDialog& d) {
            auto* w = dynamic_cast<TIconAdjustingWindow*>(&d);
            EXPECT_TRUE(w);
            if (!w)
                return int(QDialog::Rejected);
            ran = true;
            w->show();
            w->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(w));
            QAction* copy = w->Action("aEditCopy");
            EXPECT_FALSE(copy->icon().isNull());
            EXPECT_EQ(copy->icon().pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::red));
            // The icon itself is present in both passes; the setting changes only whether menus
            // show it.
            EXPECT_EQ(copy->isIconVisibleInMenu(), showImages);
            // Hidden keypad items.
            w->Action("aZoom100")->trigger();
            QTest::keyClick(w, Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
            EXPECT_EQ(w->ui->img->Zoom(), 2.0);
            // Two steps down from 2 pass through 1 and end at 0.5, so both keypad presses have to
            // count.
            QTest::keyClick(w, Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier);
            QTest::keyClick(w, Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier);
            EXPECT_EQ(w->ui->img->Zoom(), 0.5);
            // The selection cursor, swapped for the picker's while picking.
            EXPECT_EQ(w->ui->img->cursor().shape(), Qt::CrossCursor);
            w->StartPicking();
            EXPECT_NE(w->ui->img->cursor().shape(), Qt::CrossCursor);
            w->EndPicking(QPoint(1, 1));
            EXPECT_EQ(w->ui->img->cursor().shape(), Qt::CrossCursor);
            for (QCheckBox* box : {w->ui->cb16, w->ui->cb24, w->ui->cb32, w->ui->cb48, w->ui->cb128, w->ui->cb256})
                if (box->isChecked())
                    box->click();
            EXPECT_TRUE(w->ui->btOK->isEnabled());
            // A real click, which a disabled button would ignore, so this also confirms that OK
            // works without sizes. The result that it sets is what the main window receives.
            QTest::mouseClick(w->ui->btOK, Qt::LeftButton);
            return d.result();
        };
        test::MainModule()->OpenImageDialog->Runner = [&](QDialog& d) {
            auto& dialog = static_cast<QFileDialog&>(d);
            dialog.setDirectory(dir.path());
            dialog.selectFile(QStringLiteral("pic.png"));
            return int(QDialog::Accepted);
        };
        main.findChild<QAction*>(QStringLiteral("aFileMakeIcon"))->trigger();
        test::MainModule()->OpenImageDialog->Runner = {};
        EXPECT_TRUE(ran);
        EXPECT_EQ(images, 0) << "OK with no sizes hands over an icon without images";
        EXPECT_EQ(main.GetDocumentCount(), 1);
        delete main.KeptWindows().IconAdjusting.data();
    }
    test::AppSettings() = TGeneralSettings();
    ResetConfigFileName();
}

// At the size it opens with, the window shows every style name whole and each per-size box
// centred under its size.
TEST_F(AdjustingWindow, StyleNamesWholeAndPerSizeBoxesUnderTheirSizes)
{
    test::EnsureGuiApp();
    QTemporaryDir dir;
    TIcon icon;
    // The program's styles beside the program, for a window made afresh.
    const QString styles = StylesFileName();
    // True only when this test has to supply the styles file itself; a file that was already there
    // is used and left in place.
    const bool placed = !QFileInfo::exists(styles);
    if (placed) {
        // QFile::copy does not create folders, so the target folder is made first.
        QDir().mkpath(QFileInfo(styles).path());
        ASSERT_TRUE(QFile::copy(QStringLiteral(GLINT_BINARY_DIR "/data/styles.zip"), styles));
    }
    // Removes the copied file when the test ends, by whichever way it leaves. With an empty path,
    // which stands for a file that was there before, it does nothing.
    struct Remove {
        QString path;
        ~Remove()
        {
            if (!path.isEmpty())
                QFile::remove(path);
        }
    } remove{placed ? styles : QString()};
    delete Kept().IconAdjusting.data();
    ExecuteIconAdjusting(Kept(), SquarePng(dir, "layout.png", 64), icon, [](QDialog& d) -> int {
        auto& w = Window(d);
        w.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        QListWidget* styles = w.ui->lbStyles;
        // More than one style must be listed, or the loop below would have little or nothing to
        // check.
        EXPECT_GT(styles->count(), 1);
        for (int k = 0; k < styles->count(); ++k) {
            QListWidgetItem* item = styles->item(k);
            const QRect r = styles->visualItemRect(item);
            // The width a row needs is its icon plus its text, and 8 pixels are added for spacing.
            // It is held against the smaller of the row and the viewport, because a row can be
            // wider than the part of the list that is visible.
            const int needed = styles->iconSize().width() + styles->fontMetrics().horizontalAdvance(item->text());
            EXPECT_LE(needed + 8, std::min(r.width(), styles->viewport()->width())) << item->text().toStdString();
        }
        const char* sizes[] = {"16", "24", "32", "48", "128", "256"};
        for (const char* size : sizes) {
            SCOPED_TRACE(size);
            auto* label = w.findChild<QLabel*>(QStringLiteral("lbSize") + QLatin1String(size));
            EXPECT_TRUE(label);
            if (!label)
                continue;
            const int labelText = label->mapTo(&w, label->contentsRect().center()).x();
            const int textWidth = label->fontMetrics().horizontalAdvance(label->text());
            // A label that is not centred starts its text at the left edge of its contents, so the
            // centre is that edge plus half the text width: an edge at 40 with a text of 20 gives
            // 50.
            const int textCentre = label->alignment() & Qt::AlignHCenter
                                       ? labelText
                                       : label->mapTo(&w, label->contentsRect().topLeft()).x() + textWidth / 2;
            for (const char* row : {"cbStyle", "cbEffects", "cbShadow"}) {
                auto* box = w.findChild<QCheckBox*>(QLatin1String(row) + QLatin1String(size));
                EXPECT_TRUE(box);
                if (!box)
                    continue;
                QStyleOptionButton option;
                option.initFrom(box);
                // Only the square mark is measured, since the check box widget can be wider than
                // its mark and its own centre would then lie elsewhere.
                const QRect mark = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
                // The label and the box may have different parents, so both centres are mapped to
                // the window before they are compared. A difference of up to 3 pixels is accepted.
                const int boxCentre = box->mapTo(&w, mark.center()).x();
                EXPECT_LE(std::abs(boxCentre - textCentre), 3) << row;
            }
        }
        w.hide();
        return Close(d, "aFileExit");
    });
    // Drops the window that was made with the styles file before the guard above removes a copied
    // one.
    delete Kept().IconAdjusting.data();
}

} // namespace
} // namespace glint
