/*
 * Checks the shadow geometry functions and works the rotate, canvas size, layer properties and new
 * layer dialogs without a user. The Execute functions take the caller's variables and a callback,
 * which receives the dialog, sets its widgets and returns the dialog result. Accepted makes the
 * call return true and writes the variables back; Rejected makes it return false and leaves them.
 * Several tests run a dialog repeatedly on the same variables, so later expectations rest on what
 * earlier runs left behind and the blocks cannot be reordered freely. The preview and dial tests
 * construct their form directly, because they need no result.
 */
#include "canvas/angledial.h"
#include "canvas/layer_dialogs.h"
#include "canvas/rotatecanvas_dialog.h"
#include "canvas/canvassize_dialog.h"
#include "graphics/bitmapops.h"
#include "graphics/bitmapops_composite.h"
#include "graphics/bitmapops_rotate.h"
#include "iconformats/iconproject.h"
#include "platform/inifile.h"
#include "appbase/model/settings.h"
#include "appbase/imagebutton.h"
#include "canvasui/settingsfixture.h"
#include "support/GuiApp.h"
#include "ui_fmCanvasSize.h"
#include "ui_fmLayerProps.h"
#include "ui_fmNewLayer.h"
#include "ui_fmRotate.h"

#include <QFile>
#include <cstring>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace glint {
namespace {

// The expected shift is x = -cos(angle) * distance and y = sin(angle) * distance, rounded to whole
// numbers. For 135 degrees and distance 2 both are 1.41, giving 1,1; for distance 200 both are
// 141.4, giving 141,141. With y growing downwards, the shadow falls opposite to where the dial
// points.
TEST(ShadowModel, ShiftWrapAndDial)
{
    struct Case {
        int angle, distance, x, y;
    };
    for (const Case& c : {Case{0, 4, -4, 0}, Case{90, 4, 0, 4}, Case{180, 4, 4, 0}, Case{-90, 4, 0, -4},
                          Case{135, 2, 1, 1}, Case{135, 200, 141, 141}}) {
        EXPECT_EQ(ShadowShift(c.angle, c.distance), (TPoint{c.x, c.y})) << c.angle << " " << c.distance;
    }
    // Wrapping jumps to the opposite end instead of subtracting a full turn: 181 becomes -180, not
    // -179. Both ends, 180 and -180, are therefore legal values.
    EXPECT_EQ(WrapShadowAngle(181), -180);
    EXPECT_EQ(WrapShadowAngle(-181), 180);
    EXPECT_EQ(WrapShadowAngle(180), 180);
    // The centre comes first, then the point. The result is in degrees counted anticlockwise from
    // the right, so a smaller y than the centre's gives a positive angle.
    EXPECT_EQ(DialAngleAt(20, 20, 20, 5), 90);  // straight above
    EXPECT_EQ(DialAngleAt(20, 20, 20, 35), -90); // straight below
    EXPECT_EQ(DialAngleAt(20, 20, 5, 5), 135);
}

// Settings go to a private settings file for each test.
using GeometryDialog = test::PrivateSettings;

// The variables angle and smooth go in and out of all three runs. The first run stores 45 and
// smoothing on, the second must find 45 and leave the smoothing preference alone, and the third
// must change nothing.
TEST_F(GeometryDialog, RotateAngleResetsAndSmoothFollowsTheDepth)
{
    TBitmap rgb(6, 4, pf24bit), eight(6, 4, pf8bit);
    double angle = -1;
    bool smooth = true;
    // Typing through the box: past either end resets to 0, 360 stays.
    EXPECT_TRUE(ExecuteRotate(&rgb, nullptr, 0, angle, smooth, [](QDialog& d) {
        auto& form = static_cast<TRotateCanvasDialog&>(d);
        EXPECT_TRUE(form.ui->cbSmooth->isEnabled());
        form.ui->cbSmooth->setChecked(true);
        // Selecting everything first makes the typed text replace the previous value. The keys
        // arrive one by one, so 361 passes through 3 and 36 before the last digit takes it out of
        // range and the box falls back to 0.
        for (auto [typed, kept] : {std::pair{"361", 0}, std::pair{"-361", 0}, std::pair{"360", 360}}) {
            form.ui->edAngle->selectAll();
            QTest::keyClicks(form.ui->edAngle, QLatin1String(typed));
            EXPECT_EQ(form.ui->edAngle->value(), kept) << typed;
        }
        form.ui->edAngle->setValue(45);
        return int(QDialog::Accepted);
    }));
    EXPECT_EQ(angle, 45.0);
    EXPECT_TRUE(smooth);
    TIniFile ini(GetConfigFileName());
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Effect"), QStringLiteral("RotateAngle"), 0), 45);
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("Effect"), QStringLiteral("RotateSmooth"), false));

    // An 8-bit source: the box is off and disabled, and the stored preference stays.
    EXPECT_TRUE(ExecuteRotate(&eight, nullptr, 0, angle, smooth, [](QDialog& d) {
        auto& form = static_cast<TRotateCanvasDialog&>(d);
        EXPECT_EQ(form.ui->edAngle->value(), 45); // read back from the settings
        EXPECT_FALSE(form.ui->cbSmooth->isEnabled());
        EXPECT_FALSE(form.ui->cbSmooth->isChecked());
        return int(QDialog::Accepted);
    }));
    // The caller gets the effective value, false for 8-bit, although smooth went in as true. The
    // settings keep true, so the next source with enough depth starts from the user's own choice.
    EXPECT_FALSE(smooth);
    TIniFile again(GetConfigFileName());
    EXPECT_TRUE(again.ReadBool(QStringLiteral("Effect"), QStringLiteral("RotateSmooth"), false));

    // Cancel leaves the values and the settings file.
    const QByteArray before = ConfigBytes();
    // 7 differs from both the stored 45 and the 10 set in the box, so a write from either side
    // would show. Comparing the whole file also catches changes to other keys.
    angle = 7;
    EXPECT_FALSE(ExecuteRotate(&rgb, nullptr, 0, angle, smooth, [](QDialog& d) {
        static_cast<TRotateCanvasDialog&>(d).ui->edAngle->setValue(10);
        return int(QDialog::Rejected);
    }));
    EXPECT_EQ(angle, 7.0);
    EXPECT_EQ(ConfigBytes(), before);
}

// The expected picture is built separately from the same source, angle and fill, then compared
// byte by byte with the area where the preview should show it. The half-transparent fill makes the
// background colour matter in the corners that the turned image leaves uncovered.
TEST_F(GeometryDialog, RotatePreviewIsTheRotationFlattenedAndCentred)
{
    TBitmap source(20, 10, pf32bit);
    FillBitmap32(source, 0xFF0000FF); // opaque blue, pixel order
    TRotateCanvasDialog form;
    form.Source = &source;
    form.FillColor = 0x8000FF00;
    // The form is never shown, so the preview box gets a fixed size here; the expected offsets
    // below depend on it.
    form.ui->pbPreview->resize(160, 150);
    form.ui->edAngle->setValue(30);
    TBitmap shown;
    form.RenderPreview(shown);
    ASSERT_EQ(shown.Width(), 160);
    TBitmap rotated;
    RotateBitmap32(source, rotated, 0x8000FF00, 30.0, false);
    const QColor bg = form.ui->pbPreview->palette().color(QPalette::Window);
    TBitmap flat(20, 10, pf24bit);
    // TColor keeps red in the lowest byte, while the 32-bit pixels above have blue there, so the
    // palette colour is put together by hand.
    DrawBitmap32OnColor(rotated, flat, TColor(bg.red() | bg.green() << 8 | bg.blue() << 16));
    // The 20 x 10 image is centred in 160 x 150: (160 - 20) / 2 = 70 and (150 - 10) / 2 = 70.
    // Three bytes are compared for each 24-bit pixel.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(std::memcmp(shown.ScanLine(y + 70) + 3 * (x + 70), flat.ScanLine(y) + 3 * x, 3), 0) << x << "," << y;
}

// A placement letter selects one of the nine-way buttons by name, as in btRC for right and centre.
// An asterisk stands for an offset given as a number: it ticks the offset box and leaves the
// centre button down.
TEST_F(GeometryDialog, CanvasSizePlacementAndModes)
{
    struct Case {
        char h, v;
        const char* pressed;
        bool dx, dy;
    };
    const Case cases[] = {{'C', 'T', "btCT", false, false}, {'R', 'C', "btRC", false, false},
                          {'L', 'B', "btLB", false, false}, {'*', '*', "btCC", true, true}};
    for (const Case& c : cases) {
        // The offsets start at -1 so that the 0 expected afterwards proves the dialog wrote them.
        // That holds for dy in the asterisk case too, where its box is ticked but never edited.
        int w = 32, h = 48, dx = -1, dy = -1, mode = 0;
        QChar hc = QLatin1Char(c.h), vc = QLatin1Char(c.v);
        EXPECT_TRUE(ExecuteCanvasSize(w, h, hc, vc, dx, dy, mode, [&](QDialog& d) {
            auto& form = static_cast<TCanvasSizeDialog&>(d);
            EXPECT_EQ(form.ui->lbWidth0->text(), QStringLiteral("32"));
            EXPECT_EQ(form.ui->edHeight->value(), 48);
            for (TImageButton* b : form.Buttons()) {
                EXPECT_EQ(b->IsDown(), b->objectName() == QLatin1String(c.pressed)) << c.h << c.v;
                EXPECT_EQ(b->Color, b->IsDown() ? clWhite : clBtnFace);
            }
            EXPECT_EQ(form.ui->cbdx->isChecked(), c.dx);
            EXPECT_EQ(form.ui->eddx->isEnabled(), c.dx);
            EXPECT_EQ(form.ui->cbdy->isChecked(), c.dy);
            if (c.dx)
                form.ui->eddx->setValue(7);
            return int(QDialog::Accepted);
        }));
        EXPECT_EQ(hc, c.dx ? QChar(u'*') : QLatin1Char(c.h));
        EXPECT_EQ(vc, c.dy ? QChar(u'*') : QLatin1Char(c.v));
        EXPECT_EQ(dx, c.dx ? 7 : 0);
        EXPECT_EQ(dy, 0);
    }

    // Enter in a number box confirms.
    int w = 16, h = 16, dx = 0, dy = 0, mode = 0;
    QChar hc = u'C', vc = u'C';
    EXPECT_TRUE(ExecuteCanvasSize(w, h, hc, vc, dx, dy, mode, [](QDialog& d) {
        auto& form = static_cast<TCanvasSizeDialog&>(d);
        form.show();
        form.ui->edWidth->setValue(20);
        QTest::keyClick(form.ui->edWidth, Qt::Key_Return);
        // The key press itself must close the form, so the callback passes on the form's own
        // result instead of choosing one.
        return form.result();
    }));
    EXPECT_EQ(w, 20);
    EXPECT_EQ(mode, 0);

    // "Square by largest side" hides the placement and disables the sizes; OK keeps the sizes.
    EXPECT_TRUE(ExecuteCanvasSize(w, h, hc, vc, dx, dy, mode, [](QDialog& d) {
        auto& form = static_cast<TCanvasSizeDialog&>(d);
        form.show();
        form.ui->rbSizeLargestSide->setChecked(true);
        EXPECT_FALSE(form.ui->edWidth->isEnabled());
        EXPECT_FALSE(form.ui->gbPlacement->isVisible());
        return int(QDialog::Accepted);
    }));
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(w, 20);

    // Esc cancels; a width of 0 is no size: the box stops at 1.
    EXPECT_FALSE(ExecuteCanvasSize(w, h, hc, vc, dx, dy, mode, [](QDialog& d) {
        auto& form = static_cast<TCanvasSizeDialog&>(d);
        form.show();
        EXPECT_TRUE(form.ui->rbSizeLargestSide->isChecked());
        // The sizes are disabled in the largest-side mode left by the previous run, so the exact
        // mode has to come back before the height box can take the Esc key.
        form.ui->rbSizeExact->setChecked(true);
        form.ui->edHeight->setValue(0);
        EXPECT_EQ(form.ui->edHeight->value(), 1);
        QTest::keyClick(form.ui->edHeight, Qt::Key_Escape);
        return form.result();
    }));
    // The box held 1 when Esc was pressed; the caller still has the 16 it passed in.
    EXPECT_EQ(h, 16);
}

TEST_F(GeometryDialog, LayerPropertiesRoundTrip)
{
    // These numbers survive the trip through whole percents and pixels. Transparency 64 of 255 is
    // 25.1%, shown as opacity 75, and 75% of 255 gives back 191, hence 64. Offsets are in
    // hundredths of a pixel: 1.41 by 1.41 is a distance of 1.99, shown as 2 at 135 degrees, which
    // returns 141,141.
    TIconLayer layer;
    layer.Name = QStringLiteral("Back");
    layer.Transparency = 64;
    layer.ShadowOpacity = 191;
    layer.ShadowShiftX = 141;
    layer.ShadowShiftY = 141;
    layer.ShadowSize = 3;
    EXPECT_TRUE(ExecuteLayerProps(layer, [](QDialog& d) {
        auto& form = static_cast<TLayerPropertiesDialog&>(d);
        EXPECT_EQ(form.ui->edOpacity->value(), 75);
        EXPECT_EQ(form.ui->trOpacity->value(), 75);
        EXPECT_EQ(form.ui->edShadowDist->value(), 2);
        EXPECT_EQ(form.ui->edShadowAngle->value(), 135);
        EXPECT_EQ(form.ui->edShadowOpacity->value(), 75);
        EXPECT_TRUE(form.ui->edShadowSize->isEnabled());
        EXPECT_EQ(form.ui->lbShadowShift->text(), QStringLiteral("Shift: 1,1"));
        return int(QDialog::Accepted);
    }));
    EXPECT_EQ(layer.Transparency, 64);
    EXPECT_EQ(layer.ShadowShiftX, 141);
    EXPECT_EQ(layer.ShadowShiftY, 141);
    EXPECT_EQ(layer.ShadowOpacity, 191);
    EXPECT_EQ(layer.ShadowSize, 3);
    // Accepting marks the layer as changed even when every value came back the same.
    EXPECT_TRUE(layer.Changed);

    // Typing past the angle's ends wraps; turning the shadow off keeps its offsets and size.
    layer.Changed = false;
    EXPECT_TRUE(ExecuteLayerProps(layer, [](QDialog& d) {
        auto& form = static_cast<TLayerPropertiesDialog&>(d);
        form.ui->edShadowAngle->setValue(181);
        EXPECT_EQ(form.ui->edShadowAngle->value(), -180);
        form.ui->edShadowAngle->setValue(-181);
        EXPECT_EQ(form.ui->edShadowAngle->value(), 180);
        // The angle is 180 at this point, so distance 4 gives a shift of 4,0. This edit has to
        // come before the shadow is switched off, which disables the distance.
        form.ui->trShadowDist->setValue(4);
        EXPECT_EQ(form.ui->lbShadowShift->text(), QStringLiteral("Shift: 4,0"));
        form.ui->cbShadow->setChecked(false);
        EXPECT_FALSE(form.ui->edShadowDist->isEnabled());
        form.ui->trOpacity->setValue(100);
        return int(QDialog::Accepted);
    }));
    // Opacity 0 is how a layer records that it has no shadow. The offsets stay at 141 and do not
    // take the 4,0 entered before the box was cleared.
    EXPECT_EQ(layer.ShadowOpacity, 0);
    EXPECT_EQ(layer.ShadowShiftX, 141);
    EXPECT_EQ(layer.ShadowSize, 3);
    EXPECT_EQ(layer.Transparency, 0);
    EXPECT_TRUE(layer.Changed);

    // Cancel writes nothing.
    layer.Name = QStringLiteral("kept");
    EXPECT_FALSE(ExecuteLayerProps(layer, [](QDialog& d) {
        static_cast<TLayerPropertiesDialog&>(d).ui->edName->setText(QStringLiteral("other"));
        return int(QDialog::Rejected);
    }));
    EXPECT_EQ(layer.Name, QStringLiteral("kept"));

    QString name = QStringLiteral("Layer 2");
    bool dup = false;
    EXPECT_TRUE(ExecuteNewLayer(name, dup, [](QDialog& d) {
        auto& form = static_cast<TNewLayerDialog&>(d);
        EXPECT_FALSE(form.ui->cbDup->isChecked());
        form.ui->edName->setText(QStringLiteral("Glow"));
        form.ui->cbDup->setChecked(true);
        return int(QDialog::Accepted);
    }));
    EXPECT_EQ(name, QStringLiteral("Glow"));
    EXPECT_TRUE(dup);
}

TEST_F(GeometryDialog, DialClicksSetTheAngle)
{
    TLayerPropertiesDialog form;
    form.ui->cbShadow->setChecked(true);
    form.show();
    auto* dial = form.ui->pbShadowAngle;
    // Half the width puts the click straight above the centre, so the horizontal difference
    // vanishes and the angle is 90. The second click uses the last row inside the widget for -90.
    QTest::mouseClick(dial, Qt::LeftButton, {}, QPoint(dial->width() / 2, 1));
    EXPECT_EQ(form.ui->edShadowAngle->value(), 90);
    QTest::mouseClick(dial, Qt::LeftButton, {}, QPoint(dial->width() / 2, dial->height() - 1));
    EXPECT_EQ(form.ui->edShadowAngle->value(), -90);
}

} // namespace
} // namespace glint
