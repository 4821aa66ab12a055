// The editors' image commands in real windows on files made by outside tools: new, delete,
// duplicate, convert, new frames, drops, canvas size and crop; the results read back by
// icotool, ImageMagick and Pillow.
#include "editors/iconeditor.h"
#include "editors/iconeditor_parts.h"
#include "editors/model/iconeditor_document.h"
#include "editors/EditorHarness.h"
#include "editors/iconeditor_list.h"
#include "editors/iconeditor_panes.h"
#include "editors/newframes_dialog.h"

#include "canvas/pixelcanvas_widget.h"
#include "canvas/canvassize_dialog.h"
#include "iconformats/icon.h"
#include "iconformats/aniproject.h"
#include "iconformats/iconimage.h"
#include "platform/bitmap.h"
#include "appbase/appexception.h"
#include "appbase/radiogroup.h"
#include "appbase/model/settings.h"
#include "dialogs/newimage_dialogs.h"
#include "support/GuiApp.h"
#include "support/Oracle.h"
#include "support/TempHome.h"

#include "ui_fmCanvasSize.h"
#include "ui_fmConfirm.h"
#include "ui_fmNewFrame.h"
#include "support/ProgramSettings.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace glint {
namespace {

using test::RunOracle;

using test::Editor;
using test::RatesOf;
using test::SetRates;

// A Pillow picture whose every pixel differs, some half transparent.
void MakePattern(const QString& path, int side)
{
    // Red is x * 9 and green y * 7, both modulo 256. As 9 and 7 are odd, no two columns share a
    // red and no two rows a green at the sides used here, so a shifted, mirrored or swapped
    // picture can't pass for the right one. Alpha is 120 where x + y divides by 5, as at (2, 3),
    // and 255 elsewhere.
    const QString script = QStringLiteral(
        "import sys\nfrom PIL import Image\ns = int(sys.argv[2])\nim = Image.new('RGBA', (s, s))\n"
        "im.putdata([((x * 9) & 255, (y * 7) & 255, (x * y) & 255, 255 if (x + y) % 5 else 120) for y in range(s) for x in range(s)])\n"
        "im.save(sys.argv[1])\n");
    // A failed ASSERT leaves only this helper, not the test that called it, and is allowed here
    // because the function returns void.
    ASSERT_TRUE(RunOracle(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path, QString::number(side)},
                          "python3-pil"));
}

QString IcotoolList(const QString& path)
{
    QByteArray out;
    // EXPECT and not ASSERT, since the function has to return a value. After a failure the caller
    // gets whatever output was collected, and its own checks on the text then fail too.
    EXPECT_TRUE(RunOracle(QStringLiteral("icotool"), {QStringLiteral("-l"), path}, "icoutils", &out));
    return QString::fromLatin1(out);
}

// Answers the shared New Image window: a preset side (0 16 ... 6 256), a depth index (0 1-bit,
// 1 4-bit, 2 8-bit, 3 24-bit, 4 32-bit) and the "Use current image" box.
TDialogRunner AnswerImage(int sizeIndex, int depthIndex, bool useCurrent, QString* caption = nullptr)
{
    // The lambda copies its arguments because it is stored in DialogRunner and runs after this
    // function has returned. For caption only the pointer is copied, so the caller's string must
    // live as long as the runner may be called.
    return [=](QDialog& d) {
        // The cast is unchecked: this runner may be installed only for commands that open the New
        // Image window.
        auto& form = static_cast<TNewImageDialog&>(d);
        if (caption)
            *caption = form.windowTitle();
        form.pc->setCurrentWidget(form.tsWin);
        form.rgSize->SetItemIndex(sizeIndex);
        form.rgColors->SetItemIndex(depthIndex);
        form.cbUseCurrent->setChecked(useCurrent);
        form.cbPack->setChecked(false);
        // The dialog is not executed here, so done() sets its result as a press on OK would, and
        // result() passes the same code back to the command.
        form.done(QDialog::Accepted);
        return form.result();
    };
}

// Reads the row as four-byte pixels with alpha in the top byte, so the bitmap must be 32-bit.
// Neither the format nor the coordinates are checked; tests assert the size first.
uint32_t Pixel32(const TBitmap& b, int x, int y) { return reinterpret_cast<const uint32_t*>(b.ScanLine(y))[x]; }

TEST(EditorImages, ConvertKeepsTheHotSpotInsideTheNewSize)
{
    test::TempHome home;
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("p.png")), cur = dir.filePath(QStringLiteral("c.cur"));
    MakePattern(png, 48);
    // The hot spot (40, 40) lies inside the 48 px image but outside the 32 px one it is converted
    // to, so the conversion has to move it to the last valid pixel, (31, 31).
    ASSERT_TRUE(RunOracle(QStringLiteral("icotool"),
                          {QStringLiteral("-c"), QStringLiteral("--cursor"), QStringLiteral("-X"), QStringLiteral("40"),
                           QStringLiteral("-Y"), QStringLiteral("40"), QStringLiteral("-o"), cur, png},
                          "icoutils"));
    Editor e(TDocumentKind::Cursor);
    e.open(cur);
    QString caption;
    // Size index 2 is 32 px and depth index 2 is 8-bit, the values icotool must report below.
    e.window->DialogRunner = AnswerImage(2, 2, false, &caption);
    e.panes().ConvertImageFormat();
    EXPECT_EQ(caption, QStringLiteral("Convert Image Format"));
    EXPECT_TRUE(e.window->CanUndo()); // the "Format" step
    EXPECT_EQ(e.panes().lbHotSpot->text(), QStringLiteral("31, 31"));
    // icotool reads the file, not the editor, so the document has to be saved over the original
    // before it is listed.
    ASSERT_TRUE(e.window->Save());
    const QString list = IcotoolList(cur);
    EXPECT_TRUE(list.contains(QStringLiteral("--width=32 --height=32 --bit-depth=8"))) << list.toStdString();
    EXPECT_TRUE(list.contains(QStringLiteral("--hotspot-x=31 --hotspot-y=31"))) << list.toStdString();
}

TEST(EditorImages, NewImageWithoutCurrentIsTransparentAndLast_CancelChangesNothing)
{
    test::TempHome home;
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("p.png")), ico = dir.filePath(QStringLiteral("i.ico"));
    MakePattern(png, 32);
    ASSERT_TRUE(RunOracle(QStringLiteral("icotool"), {QStringLiteral("-c"), QStringLiteral("-o"), ico, png}, "icoutils"));
    Editor e(TDocumentKind::Icon);
    e.open(ico);
    // The cancelled command runs first, while the document is freshly opened and unmodified, so
    // that the slightest change would show in the flag.
    e.window->DialogRunner = [](QDialog&) { return int(QDialog::Rejected); };
    e.panes().NewImage(0);
    EXPECT_EQ(e.window->Icon().Images().Count(), 1);
    EXPECT_FALSE(e.window->GetModified());

    QString caption;
    e.window->DialogRunner = AnswerImage(3, 4, false, &caption);
    e.panes().NewImage(0);
    EXPECT_EQ(caption, QStringLiteral("New Image Format"));
    ASSERT_EQ(e.window->Icon().Images().Count(), 2);
    // The new image goes behind the single existing one, at index 1, and becomes the current one.
    // The list's row must agree with the window's index.
    EXPECT_EQ(e.window->CurrentIndex(), 1);
    EXPECT_EQ(e.window->ImageList().currentRow(), 1);
    EXPECT_TRUE(e.window->GetModified());
    const TBitmap& image = *e.window->Canvas().Box().Image();
    ASSERT_EQ(image.Width(), 48);
    // This has to hold before Pixel32 reads the rows, because it takes four bytes for each pixel.
    ASSERT_EQ(image.PixelFormat(), pf32bit);
    // Steps of 7 and 5 sample 7 rows and 10 columns spread over the picture; each sampled pixel
    // must have alpha 0.
    for (int y = 0; y < 48; y += 7)
        for (int x = 0; x < 48; x += 5)
            ASSERT_EQ(Pixel32(image, x, y) >> 24, 0u);

    // From the current image at 24 bits with colour B inverted: B stays (not a 32-bit result);
    // at 32 bits it becomes transparent.
    e.window->ShowIconImage(0);
    e.window->CanvasView()->SetColors(clBlack, ColorInverted, 255, 255);
    e.window->DialogRunner = AnswerImage(1, 3, true);
    e.panes().NewImage(0);
    EXPECT_EQ(e.window->CanvasView()->ColorB(), ColorInverted);
    EXPECT_EQ(e.window->Canvas().Box().Image()->Width(), 24);
    // The 24 px image made just before is the current one now, so this 16 px, 32-bit image is made
    // from it and not from image 0.
    e.window->DialogRunner = AnswerImage(0, 4, true);
    e.panes().NewImage(0);
    EXPECT_EQ(e.window->CanvasView()->ColorB(), ColorTransparent);
    // One image from the file and three accepted commands; the cancelled one added nothing.
    EXPECT_EQ(e.window->Icon().Images().Count(), 4);
}

TEST(EditorImages, DeleteAsksWithTheShortDescriptionAndSelectsTheRowBefore)
{
    test::TempHome home;
    QTemporaryDir dir;
    QStringList args{QStringLiteral("-c"), QStringLiteral("-o"), dir.filePath(QStringLiteral("i.ico"))};
    // Four different sides let the width of the shown image tell which one was selected after each
    // deletion: rows 0 to 3 are 16, 24, 32 and 48.
    for (int side : {16, 24, 32, 48}) {
        const QString png = dir.filePath(QStringLiteral("p%1.png").arg(side));
        MakePattern(png, side);
        args << png;
    }
    ASSERT_TRUE(RunOracle(QStringLiteral("icotool"), args, "icoutils"));
    Editor e(TDocumentKind::Icon);
    e.open(dir.filePath(QStringLiteral("i.ico")));
    ASSERT_EQ(e.window->Icon().Images().Count(), 4);
    QString asked;
    // The runner gathers the text of all labels in the dialog, wherever they sit, then refuses.
    // One call thus checks both the wording and that a refusal leaves the four images in place.
    e.window->DialogRunner = [&](QDialog& d) {
        for (QLabel* label : d.findChildren<QLabel*>())
            asked += label->text();
        return int(QDialog::Rejected);
    };
    e.window->ShowIconImage(3);
    e.panes().DeleteImage();
    EXPECT_EQ(e.window->Icon().Images().Count(), 4);
    EXPECT_TRUE(asked.contains(QStringLiteral("Remove the 48x48x32bpp image from the current icon?"))) << asked.toStdString();
    EXPECT_TRUE(asked.contains(QStringLiteral("Warning: You can't undo this operation")));
    e.window->DialogRunner = [](QDialog&) { return int(QDialog::Accepted); };
    e.panes().DeleteImage();
    ASSERT_EQ(e.window->Icon().Images().Count(), 3);
    // Row 3 is gone, so the selection goes to row 2, the 32 px image.
    EXPECT_EQ(e.window->CurrentIndex(), 2);
    EXPECT_EQ(e.window->Canvas().Box().Image()->Width(), 32);
    e.window->ShowIconImage(0);
    e.panes().DeleteImage();
    ASSERT_EQ(e.window->Icon().Images().Count(), 2);
    // Row 0 has no row before it, so the index stays 0 and now means the next image, 24 px wide.
    EXPECT_EQ(e.window->CurrentIndex(), 0);
    EXPECT_EQ(e.window->Canvas().Box().Image()->Width(), 24);
    EXPECT_EQ(e.window->ImageList().currentRow(), 0);
    // The last image cannot go.
    test::AppSettings().Confirm.ConfirmDIFI = false;
    // This deletion takes the icon from two images to one, and the next one must be refused.
    e.panes().DeleteImage();
    EXPECT_EQ(e.window->Icon().Images().Count(), 1);
    QString message;
    // The handler holds a reference to the local message, so it is taken out again right after the
    // command, before that string goes out of scope.
    SetMessageHandler([&](const QString& text) { message = text; });
    e.panes().DeleteImage();
    SetMessageHandler({});
    EXPECT_EQ(e.window->Icon().Images().Count(), 1);
    EXPECT_TRUE(message.startsWith(QStringLiteral("Cannot remove the only image in the icon.")));
}

TEST(EditorImages, NewFramesCopiesAfterRowTwoTakeItsTimeAndHotSpot_DuplicateKeepsThem)
{
    test::TempHome home;
    QTemporaryDir dir;
    const QString ani = test::MakeAni(dir, "bare");
    ASSERT_FALSE(ani.isEmpty());
    Editor e(TDocumentKind::Animation);
    e.open(ani);
    // Three different times make it visible which frame a new one took its time from.
    SetRates(*e.window, {4, 6, 9});
    e.window->ShowIconImage(2);
    e.window->DialogRunner = [](QDialog& d) {
        auto& form = static_cast<TNewFramesDialog&>(d);
        // The dialog's defaults are checked before they are used: one frame, after the current
        // one, copied from it. Only the count is changed, to 3.
        EXPECT_EQ(form.ui->edCnt->value(), 1);
        EXPECT_TRUE(form.ui->rbAfter->isChecked());
        EXPECT_TRUE(form.ui->cbUseCurrent->isChecked());
        form.ui->edCnt->setValue(3);
        return int(QDialog::Accepted);
    };
    e.panes().NewImage(0);
    ASSERT_EQ(e.window->Icon().Images().Count(), 6);
    // The three copies follow row 2 and take its 9, while the times of the earlier frames stay as
    // they were.
    EXPECT_EQ(RatesOf(*e.window), (std::vector<int>{4, 6, 9, 9, 9, 9}));
    for (int i = 3; i < 6; ++i) {
        // Frame i of this file has its hot spot at x = 1 + 2 * i, so 5 is that of frame 2, the one
        // copied.
        EXPECT_EQ(e.window->Icon().Images().Get(i)->HotSpotX, 5) << i;
        EXPECT_EQ(e.window->Icon().Images().Get(i)->HotSpotY, 6) << i;
    }
    // The first of the new frames becomes current, not the last one.
    EXPECT_EQ(e.window->CurrentIndex(), 3);
    EXPECT_TRUE(e.window->GetModified());

    // Blank frames before row 0 keep the time of the frame that stood there.
    e.window->ShowIconImage(0);
    e.window->DialogRunner = [](QDialog& d) {
        auto& form = static_cast<TNewFramesDialog&>(d);
        // The count is left alone here, so the default of one applies and the total goes from 6 to
        // 7.
        form.ui->rbBefore->setChecked(true);
        form.ui->cbUseCurrent->setChecked(false);
        return int(QDialog::Accepted);
    };
    e.panes().NewImage(0);
    ASSERT_EQ(e.window->Icon().Images().Count(), 7);
    EXPECT_EQ(RatesOf(*e.window)[0], 4);
    EXPECT_EQ(e.window->CurrentIndex(), 0);
    EXPECT_EQ(Pixel32(*e.window->Canvas().Box().Image(), 3, 3) >> 24, 0u); // a transparent frame

    e.window->ShowIconImage(3);
    // After the blank frame went in at the front, index 3 is the former frame 2, and the copies
    // behind it share its hot spot of 5. Setting it to 2 marks it, so a 2 at index 4 can only come
    // from duplicating this very frame.
    e.window->Icon().Images().Get(3)->HotSpotX = 2;
    e.panes().DuplicateImage();
    ASSERT_EQ(e.window->Icon().Images().Count(), 8);
    EXPECT_EQ(e.window->CurrentIndex(), 4);
    EXPECT_EQ(e.window->Icon().Images().Get(4)->HotSpotX, 2);
    // A duplicated frame needs its own entry in the list of times, or the times of the frames
    // behind it would no longer line up.
    EXPECT_EQ(RatesOf(*e.window)[4], RatesOf(*e.window)[3]);
}

TEST(EditorImages, ConvertAllFramesOfAnAnimation)
{
    test::TempHome home;
    QTemporaryDir dir;
    const QString ani = test::MakeAni(dir, "bare");
    ASSERT_FALSE(ani.isEmpty());
    Editor e(TDocumentKind::Animation);
    e.open(ani);
    // The middle frame is made current to show that the conversion covers the frames on both sides
    // of it too, and that the current index survives it.
    e.window->ShowIconImage(1);
    e.window->DialogRunner = AnswerImage(0, 2, false);
    e.panes().ConvertImageFormat();
    // Converting a whole animation leaves no undo step, unlike the conversion of a single cursor
    // image, which does.
    EXPECT_FALSE(e.window->CanUndo());
    for (int i = 0; i < 3; ++i) {
        const TIconImage& frame = *e.window->Icon().Images().Get(i);
        EXPECT_EQ(frame.GetWidth(), 16) << i;
        EXPECT_EQ(frame.GetBitsPerPixel(), 8) << i;
        // The hot spots 1, 3 and 5 fit inside 16 px, so they must come through unchanged and each
        // stay with its own frame.
        EXPECT_EQ(frame.HotSpotX, 1 + 2 * i) << i;
    }
    EXPECT_EQ(e.window->CurrentIndex(), 1);
}

TEST(EditorImages, CanvasSizeMatchesImageMagickExtent)
{
    test::TempHome home;
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("p.png")), ico = dir.filePath(QStringLiteral("i.ico"));
    const QString expected = dir.filePath(QStringLiteral("e.png"));
    MakePattern(png, 32);
    ASSERT_TRUE(RunOracle(QStringLiteral("icotool"), {QStringLiteral("-c"), QStringLiteral("-o"), ico, png}, "icoutils"));
    // The reference result: a centred extent from 32 to 48 adds 8 transparent pixels on each side,
    // which puts source pixel (0, 0) at (8, 8).
    ASSERT_TRUE(RunOracle(QStringLiteral("convert-im6.q16"),
                          {png, QStringLiteral("-background"), QStringLiteral("none"), QStringLiteral("-gravity"),
                           QStringLiteral("center"), QStringLiteral("-extent"), QStringLiteral("48x48"),
                           QStringLiteral("PNG32:") + expected},
                          "imagemagick-6.q16"));
    Editor e(TDocumentKind::Icon);
    e.open(ico);
    // The dialog's other settings stay at their defaults, so the comparison also fixes that the
    // default placement is centred and the new border transparent.
    e.window->DialogRunner = [](QDialog& d) {
        auto& form = static_cast<TCanvasSizeDialog&>(d);
        form.ui->edWidth->setValue(48);
        form.ui->edHeight->setValue(48);
        return int(QDialog::Accepted);
    };
    e.panes().CanvasSize();
    const TBitmap& image = *e.window->Canvas().Box().Image();
    ASSERT_EQ(image.Width(), 48);
    ASSERT_EQ(image.Height(), 48);
    // ARGB32 keeps colours unmultiplied by alpha, with alpha in the top byte, so its values
    // compare directly with those of Pixel32. A premultiplied format would change the colours of
    // the half transparent pixels.
    const QImage want = QImage(expected).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x) {
            const QRgb w = want.pixel(x, y);
            const uint32_t got = Pixel32(image, x, y);
            ASSERT_EQ(got >> 24, uint32_t(qAlpha(w))) << x << "," << y;
            // The colour under a fully transparent pixel can't be seen and may differ between
            // programs, so it is compared only where alpha is not 0.
            if (qAlpha(w))
                ASSERT_EQ(got & 0xFFFFFF, w & 0xFFFFFF) << x << "," << y;
        }
    EXPECT_TRUE(e.window->CanUndo());
    EXPECT_TRUE(e.window->GetModified());
}

TEST(EditorImages, CropOfASelectionMatchesImageMagickCrop)
{
    test::TempHome home;
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("p.png")), ico = dir.filePath(QStringLiteral("i.ico"));
    const QString expected = dir.filePath(QStringLiteral("e.png"));
    MakePattern(png, 32);
    ASSERT_TRUE(RunOracle(QStringLiteral("icotool"), {QStringLiteral("-c"), QStringLiteral("-o"), ico, png}, "icoutils"));
    // The geometry means 10 wide and 7 high from (4, 5). ImageMagick remembers the crop's offset
    // on the old canvas, and +repage discards it.
    ASSERT_TRUE(RunOracle(QStringLiteral("convert-im6.q16"),
                          {png, QStringLiteral("-crop"), QStringLiteral("10x7+4+5"), QStringLiteral("+repage"),
                           QStringLiteral("PNG32:") + expected},
                          "imagemagick-6.q16"));
    Editor e(TDocumentKind::Icon);
    e.open(ico);
    TPixelCanvas& box = e.window->Canvas().Box();
    box.Viewport().SetScale(8);
    // The selector is set on the canvas itself, as no main window with its tool actions is used
    // here.
    box.SetMode(tmSelector);
    auto at = [&](int x, int y) { return test::CellCentre(box, x, y); };
    QWidget* view = e.window->Canvas().viewport();
    QTest::mousePress(view, Qt::LeftButton, {}, at(4, 5));
    QTest::mouseEvent(QTest::MouseMove, view, Qt::LeftButton, {}, at(9, 8));
    // Both ends count: columns 4 to 13 are 10 pixels and rows 5 to 11 are 7, the same rectangle as
    // the reference crop.
    QTest::mouseEvent(QTest::MouseMove, view, Qt::LeftButton, {}, at(13, 11));
    QTest::mouseRelease(view, Qt::LeftButton, {}, at(13, 11));
    // The crop works on the selection frame, so the drag must have left one before Crop is called.
    ASSERT_TRUE(e.panes().CanCrop());
    e.panes().Crop();
    const TBitmap& image = *box.Image();
    ASSERT_EQ(image.Width(), 10);
    ASSERT_EQ(image.Height(), 7);
    const QImage want = QImage(expected).convertToFormat(QImage::Format_ARGB32);
    // Whole values are compared, alpha included. The pattern's alpha is 120 or 255, never 0, so
    // there is no invisible colour to leave out.
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(Pixel32(image, x, y), uint32_t(want.pixel(x, y))) << x << "," << y;
}

TEST(EditorImages, DropsAppendCopies)
{
    test::TempHome home;
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("p.png")), ico = dir.filePath(QStringLiteral("i.ico"));
    MakePattern(png, 32);
    ASSERT_TRUE(RunOracle(QStringLiteral("icotool"), {QStringLiteral("-c"), QStringLiteral("-o"), ico, png}, "icoutils"));
    // The target is an animation with no frames yet and the source an icon, so this covers a drop
    // from one kind of document to another as well as the first frame of an empty one.
    Editor source(TDocumentKind::Icon), target(TDocumentKind::Animation);
    source.open(ico);
    // The drag's data as the source's image list hands them to a drag.
    std::unique_ptr<QMimeData> data(source.window->List().MakeImageDragData());
    // The unique_ptr holds the mime data until the test ends, so the drag read from it can be used
    // for all three drops.
    const TDocumentDrag* drag = TDocumentDrag::Of(data.get());
    ASSERT_TRUE(drag);
    EXPECT_EQ(drag->From(), source.window);
    TDocumentDropTarget* into = target.window->DropTarget();
    ASSERT_TRUE(into);
    ASSERT_TRUE(into->AcceptsDrop(*drag));
    into->Drop(*drag);
    ASSERT_EQ(target.window->Icon().Images().Count(), 1);
    // The comparison is made against the source's own image after the drop, so it also shows that
    // the source still has it: the drop copies and does not move.
    EXPECT_TRUE(target.window->Icon().Images()[0]->IsSameImage(*source.window->Icon().Images()[0]));
    // Each appended frame must bring its own time, so the list of times grows together with the
    // images.
    EXPECT_EQ(RatesOf(*target.window).size(), 1u);
    // The same drag is dropped twice more; an image equal to one already there is appended all the
    // same, not skipped or merged.
    into->Drop(*drag);
    into->Drop(*drag);
    EXPECT_EQ(target.window->Icon().Images().Count(), 3);
    // An icon's image brings no frame time, so each dropped frame gets 10.
    EXPECT_EQ(RatesOf(*target.window), (std::vector<int>{10, 10, 10}));
    // The frame dropped last is the current one, at index 2 of three.
    EXPECT_EQ(target.window->CurrentIndex(), 2);
    EXPECT_TRUE(target.window->GetModified());
}

} // namespace
} // namespace glint
