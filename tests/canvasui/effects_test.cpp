/*
 * Drives the effect dialogs without a user and checks the values they hand back. The Execute
 * functions take a callback in place of the modal run: it receives the open dialog, changes its
 * controls and returns Accepted or Rejected, after which the caller's variables are compared. The
 * last test builds dialogs directly, renders their previews into a bitmap and compares pixels with
 * the same graphics operation applied to a copy. Both colour helpers return TColor, so panel and
 * preview pixels can be compared and XORed directly.
 */
#include "canvas/effect_dialogs.h"
#include "graphics/bitmapops.h"
#include "graphics/bitmapops_composite.h"
#include "graphics/bitmapops_effects.h"
#include "iconformats/imageadjust.h"
#include "platform/paintcanvas.h"
#include "support/GuiApp.h"
#include "ui_fmEffectOpacity.h"
#include "ui_fmEffectRoundCorners.h"
#include "ui_fmHueSaturation.h"
#include "ui_fmNegative.h"
#include "ui_fmSmoothSharp.h"

#include <QFrame>
#include <QTest>

#include <gtest/gtest.h>

namespace glint {
namespace {

// The amount is the percentage scaled to 255. The expected numbers fit rounding a half to the even
// neighbour: 50 gives 127.5 and so 128, while 30 in the typing test gives 76.5 and so 76.
TEST(EffectDialogs, OpacityFactorToAmount)
{
    test::EnsureGuiApp();
    TBitmap source(4, 4, pf32bit);
    for (auto [factor, amount] : {std::pair{-100, -255}, std::pair{50, 128}, std::pair{100, 255}, std::pair{0, 0}}) {
        // 999 lies outside -255 to 255, so a result that was never written cannot pass.
        int got = 999;
        bool preserve = false;
        // The init-capture makes an ordinary copy, because C++17 lambdas cannot capture a
        // structured binding by name.
        EXPECT_TRUE(ExecuteOpacity(&source, nullptr, got, preserve, [factor = factor](QDialog& d) {
            auto& form = static_cast<TOpacityDialog&>(d);
            form.ui->trOpacity->setValue(factor); // the bar moves the box
            EXPECT_EQ(form.ui->edOpacity->value(), factor);
            return int(QDialog::Accepted);
        }));
        EXPECT_EQ(got, amount) << factor;
        EXPECT_TRUE(preserve);
    }
    // Cancel leaves the caller's values.
    int amount = 7;
    bool preserve = false;
    EXPECT_FALSE(ExecuteOpacity(&source, nullptr, amount, preserve, [](QDialog& d) {
        static_cast<TOpacityDialog&>(d).ui->edOpacity->setValue(40);
        return int(QDialog::Rejected);
    }));
    EXPECT_EQ(amount, 7);
    EXPECT_FALSE(preserve);
}

// Typing goes through the box: a value beyond the range is taken whole and read at the nearest
// limit (300 reads 100, not the 30 of its first keys), and text that is no number reads as the
// minimum.
TEST(EffectDialogs, TypedOpacityStaysInsideTheRange)
{
    test::EnsureGuiApp();
    TBitmap source(4, 4, pf32bit);
    for (auto [typed, amount] : {std::pair{"300", 255}, std::pair{"-300", -255}, std::pair{"30", 76},
                                 std::pair{"-", -255}, std::pair{"-40", -102}}) {
        int got = 999;
        bool preserve = false;
        EXPECT_TRUE(ExecuteOpacity(&source, nullptr, got, preserve, [typed = typed](QDialog& d) {
            auto& form = static_cast<TOpacityDialog&>(d);
            form.show();
            form.ui->edOpacity->setFocus();
            // Selecting everything makes the first key replace the old value; otherwise the digits
            // would be added to it.
            form.ui->edOpacity->selectAll();
            QTest::keyClicks(form.ui->edOpacity, QLatin1String(typed));
            // No Enter or focus change follows the keys, so the result has to come from the text
            // as it stands.
            return int(QDialog::Accepted);
        }));
        EXPECT_EQ(got, amount) << typed;
    }
}

TEST(EffectDialogs, GrayscaleAndTheExclusiveSmoothing)
{
    test::EnsureGuiApp();
    TBitmap source(4, 4, pf24bit);
    int hue = 1, sat = 1, light = 1;
    EXPECT_TRUE(ExecuteHueSaturation(&source, nullptr, hue, sat, light, [](QDialog& d) {
        auto& form = static_cast<THueSaturationDialog&>(d);
        form.show();
        QTest::mouseClick(form.ui->btGrayscale, Qt::LeftButton);
        EXPECT_EQ(form.ui->trSaturation->value(), -100);
        // Changing the hue after the button must not undo the grayscale, so both values are
        // expected back.
        form.ui->edHue->setValue(30);
        return int(QDialog::Accepted);
    }));
    EXPECT_EQ(hue, 30);
    EXPECT_EQ(sat, -100);
    EXPECT_EQ(light, 0);

    int smooth = -1, sharp = -1;
    EXPECT_TRUE(ExecuteSmoothSharp(&source, nullptr, smooth, sharp, [](QDialog& d) {
        auto& form = static_cast<TSmoothSharpenDialog&>(d);
        form.ui->trSmooth->setValue(3);
        // The order matters: the smoothing of 3 is set first, so that raising the sharpening has
        // something to clear.
        form.ui->trSharp->setValue(5);
        EXPECT_EQ(form.ui->edSmooth->value(), 0);
        return int(QDialog::Accepted);
    }));
    EXPECT_EQ(smooth, 0);
    EXPECT_EQ(sharp, 5);

    // All three start false, so the true results for red and blue must come from boxes that are
    // checked when the dialog opens.
    bool r = false, g = false, b = false;
    EXPECT_TRUE(ExecuteNegative(r, g, b, [](QDialog& d) {
        static_cast<TNegativeDialog&>(d).ui->cbGreen->setChecked(false);
        return int(QDialog::Accepted);
    }));
    EXPECT_TRUE(r);
    EXPECT_FALSE(g);
    EXPECT_TRUE(b);
}

TEST(EffectDialogs, RoundCornersRangeAndProposal)
{
    test::EnsureGuiApp();
    struct Case {
        int w, h, incoming, maximum, shown, back;
    };
    // The maximum is half the shorter side: 32 x 32 allows 16, 16 x 48 allows 8. An incoming 0
    // asks for the proposal, an incoming 12 is within range and kept.
    const Case cases[] = {
        {32, 32, 0, 16, 5, 5}, {16, 48, 0, 8, 2, 2}, {32, 32, 12, 16, 12, 12},
        {32, 32, 20, 16, 0, 0}, // a radius beyond the maximum is ignored
    };
    for (const Case& c : cases) {
        TBitmap source(c.w, c.h, pf32bit);
        int radius = c.incoming;
        EXPECT_TRUE(ExecuteRoundCorners(&source, nullptr, radius, [&](QDialog& d) {
            auto& form = static_cast<TRoundCornersDialog&>(d);
            EXPECT_EQ(form.ui->edRadius->maximum(), c.maximum);
            EXPECT_EQ(form.ui->trRadius->maximum(), c.maximum);
            EXPECT_EQ(form.ui->edRadius->value(), c.shown);
            return int(QDialog::Accepted);
        }));
        EXPECT_EQ(radius, c.back) << c.w << "x" << c.h << " " << c.incoming;
    }
    // Cancel: the proposal has already replaced the 0.
    TBitmap source(32, 32, pf32bit);
    int radius = 0;
    EXPECT_FALSE(ExecuteRoundCorners(&source, nullptr, radius, [](QDialog&) { return int(QDialog::Rejected); }));
    EXPECT_EQ(radius, 5);
    // These pairs fit about 5/32 of the side, rounded: 57 gives 8.9 and so 9, 72 gives 11.25 and
    // so 11.
    for (auto [side, proposed] : {std::pair{57, 9}, std::pair{72, 11}, std::pair{114, 18}, std::pair{512, 80}})
        EXPECT_EQ(DefaultCornerRadius(side), proposed) << side;
}

// Looks the panel up by object name, since the base class reference gives no access to a
// particular form's ui. The form must contain a QFrame with that name, as the pointer is used
// unchecked.
TColor PanelColor(const TEffectDialog& form)
{
    const QColor c = form.findChild<QFrame*>(QStringLiteral("pnpr"))->palette().color(QPalette::Window);
    return TColor(c.red() | c.green() << 8 | c.blue() << 16);
}

// Reads a pf24bit pixel, stored blue first, as a TColor with red in the low byte: the bytes 40 1E
// 19 (hex) give 0x401E19.
TColor PixelAt(const TBitmap& b, int x, int y)
{
    const uint8_t* p = b.ScanLine(y) + 3 * x;
    return TColor(p[2] | p[1] << 8 | p[0] << 16);
}

// The preview shows what the caller makes from a copy with the returned values.
TEST(EffectDialogs, PreviewIsTheCallersResult)
{
    test::EnsureGuiApp();
    // 24 bits with a mask: the mask ANDs the panel, the picture XORs it (a black pixel under the
    // mask shows the panel, a white one its inverse).
    TBitmap rgb(10, 8, pf24bit), mask(10, 8, pf1bit);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x)
            rgb.Canvas().SetPixel(x, y, TColor((x * 25) | (y * 30) << 8 | 0x400000));
    FillBitmap(mask, clBlack);
    mask.Canvas().SetPixel(0, 0, clWhite);
    rgb.Canvas().SetPixel(0, 0, clBlack);
    mask.Canvas().SetPixel(1, 0, clWhite);
    rgb.Canvas().SetPixel(1, 0, clWhite);
    THueSaturationDialog hueForm;
    hueForm.Source = &rgb;
    hueForm.Mask = &mask;
    // The size fixes where the picture lands, centred: (150 - 10) / 2 = 70 and (150 - 8) / 2 = 71,
    // the offsets used in the checks below.
    hueForm.ui->pbPreview->resize(150, 150);
    hueForm.ui->edHue->setValue(90);
    TBitmap shown;
    hueForm.RenderPreview(shown);
    TBitmap expected, expectedMask;
    expected.Assign(rgb);
    expectedMask.Assign(mask);
    AdjustHueSaturationLightness(expected, &expectedMask, 90, 0, 0);
    const TColor panel = PanelColor(hueForm);
    // One bit per pixel, leftmost in the highest bit: x = 9 is bit 0x40 of the second byte.
    auto masked = [&](int x, int y) { return (expectedMask.ScanLine(y)[x / 8] & (0x80 >> (x % 8))) != 0; };
    ASSERT_TRUE(masked(0, 0));
    EXPECT_FALSE(masked(5, 5));
    EXPECT_EQ(PixelAt(shown, 70, 71), panel);
    EXPECT_EQ(PixelAt(shown, 71, 71), panel ^ 0xFFFFFFu);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(PixelAt(shown, 70 + x, 71 + y), (masked(x, y) ? panel : 0) ^ PixelAt(expected, x, y))
                << x << "," << y;

    // 32 bits: the opacity result blended over the panel, unmoved when the margin is below 2.
    TBitmap argb(138, 137, pf32bit);
    // Alpha 0xC0 lets some of the panel through, so the blend colour matters.
    FillBitmap32(argb, 0xC0206080);
    TOpacityDialog opacityForm;
    opacityForm.Source = &argb;
    opacityForm.ui->pbPreview->resize(141, 140); // smaller than the minimum would not take
    opacityForm.ui->edOpacity->setValue(-40);
    opacityForm.RenderPreview(shown);
    TBitmap adjusted, flat(138, 137, pf24bit);
    AdjustOpacity(argb, adjusted, nullptr, opacityForm.Amount(), true);
    DrawBitmap32OnColor(adjusted, flat, PanelColor(opacityForm));
    // Half the spare room is (141 - 138) / 2 = 1 in both directions, so the picture stays at (0,
    // 0). A shift by one pixel would put the panel here.
    EXPECT_EQ(PixelAt(shown, 0, 0), PixelAt(flat, 0, 0));
    EXPECT_EQ(PixelAt(shown, 137, 136), PixelAt(flat, 137, 136));
    EXPECT_EQ(PixelAt(shown, 139, 138), PanelColor(opacityForm)); // the panel beside it
    // Without this difference the checks above could not tell the picture from the panel.
    EXPECT_NE(PixelAt(flat, 0, 0), PanelColor(opacityForm));

    // An 8-bit source gives no opacity preview: the box shows the panel only.
    TBitmap eight(12, 12, pf8bit);
    opacityForm.Source = &eight;
    opacityForm.RenderPreview(shown);
    EXPECT_EQ(PixelAt(shown, 5, 5), PanelColor(opacityForm));
}

} // namespace
} // namespace glint
