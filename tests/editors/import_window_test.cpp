// The Import Image window opened as the program opens it (File > Import > Image... in an icon
// editor of the real main window, the file picked in the open dialog): the swatch answers a
// press with the colour dialog, and a GIF of one frame shows that frame in the frame list with
// the transparency picker off, its own transparency coming along as the mask; a project shows
// its image that best fits its own size. Pictures are drawn by ImageMagick.
#include "editors/iconeditor.h"
#include "editors/MainHarness.h"

#include "appbase/appexception.h"

#include "canvas/model/pixelcanvas_selection.h"
#include "canvas/pixelcanvas_widget.h"
#include "dialogs/iconfiledialogs.h"
#include "dialogs/importimage_dialog.h"
#include "graphics/bitmapops.h"
#include "iconformats/iconproject.h"
#include "platform/colormatch.h"
#include "platform/bitmap_qt.h"
#include "support/MainModule.h"
#include "support/Oracle.h"

#include "ui_fmImportImage.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

namespace glint {
namespace {

// The arguments end with the output format ("BMP3:"), which the path follows.
QString Draw(const QTemporaryDir& dir, const QString& name, QStringList args)
{
    const QString path = dir.filePath(name);
    args.last() += path;
    EXPECT_TRUE(test::RunOracle(QStringLiteral("convert-im6.q16"), args, "imagemagick-6.q16"));
    return path;
}

class ImportWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        editor = m.New("aFileNewIcon");
        ASSERT_TRUE(editor);
    }
    // File > Import > Image... on the file. In the Import Image window steps run, then the whole
    // picture is taken unstretched with OK; the colour dialog, when it opens, is noted and
    // answered with lime.
    void Import(const QString& file, const std::function<void(TImportImageDialog&)>& steps)
    {
        test::MainModule()->OpenImageDialog->Runner = [&](QDialog& d) {
            static_cast<QFileDialog&>(d).selectFile(file);
            return int(QDialog::Accepted);
        };
        editor->DialogRunner = [&](QDialog& d) {
            if (auto* colours = qobject_cast<QColorDialog*>(&d)) {
                offered << FromQColor(colours->currentColor());
                colours->setCurrentColor(QColor(0, 255, 0));
                return int(QDialog::Accepted);
            }
            auto* f = qobject_cast<TImportImageDialog*>(&d);
            if (!f) {
                ADD_FAILURE() << "unexpected dialog " << d.objectName().toStdString();
                return int(QDialog::Rejected);
            }
            ++importShown;
            steps(*f);
            f->ui->cbStretch->setChecked(false);
            f->ui->btSelectAll->click();
            f->ui->btOk->click();
            return f->result();
        };
        m.TriggerEnabled("mnImportImage");
        test::MainModule()->OpenImageDialog->Runner = {};
        editor->DialogRunner = {};
    }
    // The floating selection the import left, as shown: whether its pixel is clear (by alpha in a
    // 32-bit image, else by its mask), and its colour.
    bool Clear(int x, int y)
    {
        TBitmap image, mask;
        editor->Canvas().Box().Selection().GetSelectionBitmaps(image, mask);
        if (image.PixelFormat() == pf32bit)
            return GetPixel32(image, x, y) >> 24 == 0;
        return (ReadColor(mask, x, y) & 0xFFFFFF) == 0xFFFFFF;
    }
    TColor Shown(int x, int y)
    {
        TBitmap image, mask;
        editor->Canvas().Box().Selection().GetSelectionBitmaps(image, mask);
        return ReadColor(image, x, y) & 0xFFFFFF;
    }

    test::MainWithEditors m;
    TIconEditorWindow* editor = nullptr;
    QTemporaryDir dir;
    int importShown = 0;
    QList<TColor> offered; // the colours the colour dialog opened with
};

// A press on the swatch opens the colour dialog on the swatch's colour, as the Color button does;
// the colour chosen there, with Transparent ticked, is clear in what is pasted.
TEST_F(ImportWindow, APressOnTheSwatchOpensTheColourDialog)
{
    // Red on the left, lime on the right, no alpha.
    const QString bmp = Draw(dir, QStringLiteral("halves.bmp"),
                             {QStringLiteral("-size"), QStringLiteral("8x8"), QStringLiteral("xc:red"),
                              QStringLiteral("-fill"), QStringLiteral("lime"), QStringLiteral("-draw"),
                              QStringLiteral("rectangle 4,0 7,7"), QStringLiteral("-type"),
                              QStringLiteral("TrueColor"), QStringLiteral("BMP3:")});
    Import(bmp, [&](TImportImageDialog& f) {
        f.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&f));
        EXPECT_TRUE(f.ui->shColor->isEnabled());
        const TColor proposed = f.TransparentColor; // the bottom-left pixel: red
        EXPECT_EQ(proposed, TColor(clRed));
        // The press reaches the swatch as the window system delivers it.
        const QPoint swatch = f.ui->shColor->mapTo(&f, f.ui->shColor->rect().center());
        QTest::mousePress(f.windowHandle(), Qt::LeftButton, {}, swatch);
        QTest::mouseRelease(f.windowHandle(), Qt::LeftButton, {}, swatch);
        EXPECT_EQ(offered, QList<TColor>{proposed}) << "the swatch did not open the colour dialog";
        EXPECT_EQ(f.TransparentColor, TColor(0x00FF00));
        EXPECT_EQ(f.ui->edG->value(), 255);
        f.ui->cbTransparent->setChecked(true);
    });
    ASSERT_EQ(importShown, 1);
    EXPECT_FALSE(Clear(1, 1));
    EXPECT_EQ(Shown(1, 1), TColor(clRed));
    EXPECT_TRUE(Clear(6, 1)) << "the colour chosen at the swatch is not transparent";
    EXPECT_TRUE(Clear(5, 7));
}

// A GIF of one frame (ImageMagick's, its left third transparent): the frame list names its frame
// by size, the transparency picker and the transparent colour are off, and the GIF's own
// transparency is clear in what is pasted.
TEST_F(ImportWindow, AOneFrameGifShowsItsFrameWithTheTransparencyPickerOff)
{
    const QString gif = Draw(dir, QStringLiteral("one.gif"),
                             {QStringLiteral("-size"), QStringLiteral("6x4"), QStringLiteral("xc:red"),
                              QStringLiteral("-fill"), QStringLiteral("blue"), QStringLiteral("-draw"),
                              QStringLiteral("rectangle 0,0 1,3"), QStringLiteral("-transparent"),
                              QStringLiteral("blue"), QStringLiteral("GIF:")});
    Import(gif, [&](TImportImageDialog& f) {
        EXPECT_EQ(f.ui->cbFrame->count(), 1);
        EXPECT_EQ(f.ui->cbFrame->currentText(), QStringLiteral("6x4"));
        EXPECT_FALSE(f.ui->cbFrame->isEnabled()) << "there is no other frame to choose";
        EXPECT_EQ(f.ui->lbFrame->text(), QStringLiteral("Frame 1 of 1"));
        EXPECT_FALSE(f.ui->btTrans->isEnabled()) << "its picks could not be used";
        EXPECT_TRUE(f.ui->btSelection->isChecked());
        EXPECT_FALSE(f.ui->cbTransparent->isEnabled());
        EXPECT_FALSE(f.ui->shColor->isEnabled());
        EXPECT_TRUE(f.ui->btOk->isEnabled());
    });
    ASSERT_EQ(importShown, 1);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(Clear(x, y), x < 2) << x << "," << y;
    EXPECT_EQ(Shown(4, 2), TColor(clRed));
}

// A project of ours (a 16-pixel and a 32-pixel 32-bit image and a 32-pixel 8-bit one) shows
// the image that best fits its own size, the deepest of them, its transparency clear in what is
// pasted.
TEST_F(ImportWindow, AProjectShowsItsBestImage)
{
    const auto filled = [](int side, uint32_t colour) {
        auto b = std::make_unique<TBitmap>(side, side, pf32bit);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                SetPixel32(*b, x, y, colour);
        return b;
    };
    TIconProject project;
    project.AddBitmap(*filled(16, 0xFF00FF00u), nullptr, 0);
    const auto best = filled(32, 0xFF0000FFu);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 10; ++x)
            SetPixel32(*best, x, y, 0);
    project.AddBitmap(*best, nullptr, 0);
    const auto eight = filled(32, 0xFFFF0000u);
    eight->SetPixelFormat(pf8bit);
    project.AddBitmap(*eight, nullptr, 0);
    project.EnsureLayerLists();
    const QString path = dir.filePath(QStringLiteral("three.icpr"));
    project.SaveToFile(path);
    QStringList errors;
    SetExceptionHandler([&](const QString& message) { errors << message; });
    Import(path, [&](TImportImageDialog& f) { EXPECT_TRUE(f.ui->btOk->isEnabled()); });
    SetExceptionHandler({});
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    ASSERT_EQ(importShown, 1);
    EXPECT_TRUE(Clear(3, 3));
    EXPECT_FALSE(Clear(20, 3));
    EXPECT_EQ(Shown(20, 3), TColor(0xFF0000));
}

} // namespace
} // namespace glint
