/*
 * Exercises the palette open and save dialogs and the preview pane they carry, using files written
 * to a temporary folder. A test hands a path to UpdatePreview, or lets the dialog select it, and
 * then reads back the label, the preview button, the painted pixmap and the picture behind them.
 * The modal parts, Execute and ShowFullPreview, take a callback that gets the form in place of a
 * blocking loop. The dialogs work from view settings shared by the process, so the fixture puts
 * the resample filter back.
 */
#include "canvas/palettefiledialogs.h"
#include "appbase/services.h"
#include "graphics/bitmapops.h"
#include "iconformats/bitmapfiles.h"
#include "iconformats/module_builder.h"
#include "platform/streams.h"
#include "appbase/documentwindow.h"
#include "appbase/model/settings.h"
#include "canvasui/scratchfiles.h"
#include "support/GuiApp.h"
#include "support/Oracle.h"
#include "support/ProgramSettings.h"

#include <QDialog>
#include <QFile>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace glint {
namespace {

class PalDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::EnsureGuiApp();
        ASSERT_TRUE(dir.isValid());
        keptFilter = test::AppSettings().View.ResampleFilter;
    }
    void TearDown() override { test::AppSettings().View.ResampleFilter = keptFilter; }
    QString Write(const QString& name, const QByteArray& bytes) { return test::WriteScratchFile(dir, name, bytes); }
    // Writes a w by h bitmap of one colour and returns its path. The two fills read their number
    // differently: FillBitmap32 takes alpha, red, green, blue from the high byte down, FillBitmap
    // a TColor with red in the low byte.
    QString Bmp(const QString& name, TPixelFormat format, int w, int h)
    {
        TBitmap b(w, h, format);
        if (format == pf32bit)
            FillBitmap32(b, 0x80FF0000); // red at half alpha, pixel order
        else
            FillBitmap(b, 0x00FF00);
        const QString path = dir.filePath(name);
        TFileStream out(path, fmCreate);
        WriteBmpFile(out, b);
        return path;
    }
    QTemporaryDir dir;
    int keptFilter = 0;
};

TEST_F(PalDialog, PreviewByKindOfFile)
{
    const QString module = Write(QStringLiteral("tool.exe"), test::MakePeModule(false, {1}));
    const QString pal = Write(QStringLiteral("mine.pal"), "JASC-PAL\r\n0100\r\n3\r\n255 0 0\r\n0 255 0\r\n0 0 255\r\n");
    const QString bmp8 = Bmp(QStringLiteral("eight.bmp"), pf8bit, 32, 32);
    const QString bmp32 = Bmp(QStringLiteral("alpha.bmp"), pf32bit, 8, 6);
    // The eight bytes are a correct PNG signature, but no chunk follows, so recognising the file
    // is not enough to get a picture from it.
    const QString png = Write(QStringLiteral("broken.png"), QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(40, 'x'));
    const QString tiny = Write(QStringLiteral("tiny.pal"), "abcd");
    const QString icon = QStringLiteral(GLINT_TEST_DATA "/canvas/folder-32-8bit.ico");

    TOpenPalDialog dialog(test::AppSettings().View);
    struct Case {
        QString file;
        const char* label;
        // True when the file should give a picture; the button, Picture() and the painted pixmap
        // must then agree.
        bool button;
    };
    const Case cases[] = {
        {module, "Picture", false},
        {pal, "3 colors", true},
        {bmp8, "256 colors", true},
        {bmp32, "BMP 8x6x32bpp", true},
        {png, "Picture", false},
        {tiny, "Picture", false},
        {icon, nullptr, true},
    };
    // One dialog serves all cases, so the order counts: broken.png follows alpha.bmp, and its
    // empty pane shows that a failed load clears the previous picture.
    for (const Case& c : cases) {
        dialog.UpdatePreview(c.file);
        if (c.label)
            EXPECT_EQ(dialog.PictureLabel->text(), QLatin1String(c.label)) << c.file.toStdString();
        else
            EXPECT_TRUE(dialog.PictureLabel->text().endsWith(QLatin1String(" colors"))) << c.file.toStdString();
        EXPECT_EQ(dialog.PreviewButton->isEnabled(), c.button) << c.file.toStdString();
        EXPECT_EQ(dialog.Picture().Empty(), !c.button) << c.file.toStdString();
        EXPECT_EQ(dialog.PaintBox->pixmap().isNull(), !c.button) << c.file.toStdString();
    }

    // The 32-bit bitmap is flattened onto the panel's colour.
    dialog.UpdatePreview(bmp32);
    const TColor panel = dialog.PanelColor();
    const uint8_t* p = dialog.Picture().ScanLine(0);
    EXPECT_EQ(dialog.Picture().PixelFormat(), pf24bit);
    // Half of red over the panel colour, channel by channel (red, green, blue).
    const int source[3] = {255, 0, 0};
    for (int i = 0; i < 3; ++i) {
        // A TColor keeps red in its low byte, while a 24-bit row stores blue, green, red; so
        // channel 0 comes from bits 0 to 7 here and from p[2] below.
        const int under = int(panel >> (8 * i) & 0xFF);
        // Alpha 0x80 is 128 of 255, which leaves 127 parts for the panel. With a panel red of 240
        // the result would be (255 x 128 + 240 x 127) / 255 = 247.5; the tolerance of 1 accepts
        // rounding either way.
        EXPECT_NEAR(p[2 - i], (source[i] * 128 + under * 127) / 255.0, 1.0) << i;
    }
}

// Files whose format keeps a palette show its colours; others show as pictures.
TEST_F(PalDialog, SwatchesForFormatsKeepingAPalette)
{
    const struct {
        const char* name;
        bool swatches;
    } cases[] = {{"four.gif", true}, {"four.png", true}, {"four.jpg", false}, {"four.tga", false}};
    TOpenPalDialog dialog(test::AppSettings().View);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QLatin1String(c.name));
        // The same 16 by 8 picture, a red and a blue square side by side, is written in each
        // format, so the extension is all that differs.
        ASSERT_TRUE(test::RunOracle(QStringLiteral("convert-im6.q16"),
                                    {"-size", "8x8", "xc:red", "xc:blue", "+append", "-type", "Palette", path},
                                    "imagemagick-6.q16"));
        dialog.UpdatePreview(path);
        EXPECT_EQ(dialog.PictureLabel->text().endsWith(QLatin1String(" colors")), c.swatches)
            << dialog.PictureLabel->text().toStdString();
    }
}

// The pane follows the dialog's own selection, not only direct calls.
TEST_F(PalDialog, ChoosingAFileInTheDialogUpdatesThePane)
{
    Write(QStringLiteral("mine.pal"), "JASC-PAL\r\n0100\r\n2\r\n255 0 0\r\n0 255 0\r\n");
    TOpenPalDialog dialog(test::AppSettings().View);
    dialog.setDirectory(dir.path());
    dialog.show();
    // The folder's listing arrives in the background: ask again until the file is there (the
    // ceiling only ends a hung test).
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // The label is read before the file is selected again, so each round judges the selection
        // of the one before, after qWaitFor has let events run.
        if (dialog.PictureLabel->text() == QLatin1String("2 colors"))
            return true;
        dialog.selectFile(QStringLiteral("mine.pal"));
        return false;
    }, 60000));
    EXPECT_EQ(dialog.PictureLabel->text(), QStringLiteral("2 colors"));
    EXPECT_EQ(dialog.PreviewFile(), dir.filePath(QStringLiteral("mine.pal")));
}

TEST_F(PalDialog, LargePicturesAreResampledOnlyWithAFilter)
{
    QImage big(400, 300, QImage::Format_RGB32);
    big.fill(qRgb(10, 200, 30));
    const QString jpeg = dir.filePath(QStringLiteral("big.jpg"));
    ASSERT_TRUE(big.save(jpeg, "JPEG"));
    TOpenPalDialog dialog(test::AppSettings().View);
    dialog.PaintPanel->resize(164, 204);
    // Set after the dialog was built: the preview has to read the filter when it updates, not when
    // the dialog is created.
    test::AppSettings().View.ResampleFilter = 6;
    dialog.UpdatePreview(jpeg);
    EXPECT_EQ(dialog.PictureLabel->text(), QStringLiteral("JPEG 400x300x16M"));
    const QSize box = dialog.PaintBox->size();
    EXPECT_LT(box.width(), 164);
    EXPECT_EQ(dialog.PaintBox->pixmap().size(), box); // resampled to the image's size
    test::AppSettings().View.ResampleFilter = 0;
    dialog.UpdatePreview(jpeg);
    EXPECT_EQ(dialog.PaintBox->pixmap().size(), QSize(400, 300)); // shrunk by the label itself
    EXPECT_TRUE(dialog.PaintBox->hasScaledContents());
}

TEST_F(PalDialog, FullSizePreviewClosesWithEsc)
{
    const QString bmp8 = Bmp(QStringLiteral("eight.bmp"), pf8bit, 30, 20);
    TOpenPalDialog dialog(test::AppSettings().View);
    dialog.UpdatePreview(bmp8);
    // The checks sit inside the callback and would be skipped silently if it did not run; this
    // flag proves that it did.
    bool seen = false;
    dialog.ShowFullPreview([&](QDialog& form) {
        seen = true;
        EXPECT_EQ(form.objectName(), QStringLiteral("PreviewForm"));
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Preview"));
        auto* image = form.findChild<QLabel*>(QStringLiteral("Image"));
        EXPECT_NE(form.findChild<QFrame*>(QStringLiteral("Panel")), nullptr);
        // A bitmap is shown as itself, not as its swatches.
        EXPECT_TRUE(image && image->pixmap().size() == QSize(30, 20));
        // The form must be visible first, or the isVisible check below would pass without the key
        // doing anything.
        form.show();
        QTest::keyClick(&form, Qt::Key_Escape);
        EXPECT_FALSE(form.isVisible());
        return form.result();
    });
    EXPECT_TRUE(seen);
}

TEST_F(PalDialog, ExecuteClearsThePreviewAndTheMakersHoldThePair)
{
    const QString pal = Write(QStringLiteral("mine.pal"), "JASC-PAL\r\n0100\r\n2\r\n255 0 0\r\n0 255 0\r\n");
    TSavePalDialog dialog(test::AppSettings().View);
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
    dialog.InitialDir = dir.path();
    // The callback stands in for the modal loop: it fills the pane and returns Rejected. That
    // gives Execute something to clear, so the empty picture and label afterwards are a real
    // result.
    const bool chosen = dialog.Execute([&](QDialog&) {
        dialog.UpdatePreview(pal);
        EXPECT_EQ(dialog.PictureLabel->text(), QStringLiteral("2 colors"));
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(chosen);
    EXPECT_TRUE(dialog.Picture().Empty());
    EXPECT_EQ(dialog.PictureLabel->text(), QStringLiteral("Picture"));
    // InitialDir serves one call: a host that wants the folder again must set it before the next
    // Execute.
    EXPECT_TRUE(dialog.InitialDir.isEmpty());

    TCanvasParts canvas;
    RegisterPaletteDialogs(canvas, test::AppSettings().View);
    ASSERT_TRUE(canvas.OpenPaletteDialog && canvas.SavePaletteDialog);
    std::unique_ptr<QFileDialog> open(canvas.OpenPaletteDialog(nullptr));
    std::unique_ptr<QFileDialog> save(canvas.SavePaletteDialog(nullptr));
    EXPECT_NE(dynamic_cast<TOpenPalDialog*>(open.get()), nullptr);
    EXPECT_NE(dynamic_cast<TSavePalDialog*>(save.get()), nullptr);
    EXPECT_NE(open->findChild<QFrame*>(QStringLiteral("PicturePanel")), nullptr);
}

// These functions turn plain values into text, so the test does without the fixture and its
// application. TTGAImage has no short name and falls back to Picture, the same text as an empty
// pane's label.
TEST(PalDialogTexts, KindsAndDepthNames)
{
    struct Case {
        const char* cls;
        const char* kind;
    };
    for (const Case& c : {Case{"TBitmapFix32", "BMP"}, Case{"TInkscapeMetafile", "WMF"}, Case{"TIconProject", "ICPR"},
                          Case{"TGIFImage", "GIF"}, Case{"TJPEGImageFixCMYK", "JPEG"}, Case{"TWapBitmap", "WBMP"},
                          Case{"TPSDImage", "PSD"}, Case{"TPNGImage", "PNG"}, Case{"TXBMImage", "XBM"},
                          Case{"TXPMImage", "XPM"}, Case{"TAniCursorImage", "ANI"}, Case{"TTGAImage", "Picture"}})
        EXPECT_EQ(PalPictureKindText(QLatin1String(c.cls)), QLatin1String(c.kind)) << c.cls;
    EXPECT_EQ(PalDepthName(pf1bit), QStringLiteral("2"));
    EXPECT_EQ(PalDepthName(pf16bit), QStringLiteral("16k"));
    EXPECT_EQ(PalDepthName(pfCustom), QStringLiteral("Custom"));
}

} // namespace
} // namespace glint
