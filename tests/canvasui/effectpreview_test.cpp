// The effect dialogs' live previews: the caller's preview picture, and the preview boxes of one
// fixed source pinned as golden images.
#include "canvas/shadow_dialogs.h"
#include "canvas/rotatecanvas_dialog.h"
#include "canvas/effect_dialogs.h"
#include "support/Golden.h"
#include "canvasui/settingsfixture.h"
#include "graphics/bitmapops.h"
#include "graphics/bitmapops_composite.h"
#include "graphics/bitmapops_effects.h"
#include "iconformats/imageadjust.h"
#include "platform/colormatch.h"
#include "platform/paintcanvas.h"
#include "appbase/model/settings.h"
#include "ui_fmAqua.h"
#include "ui_fmContrast.h"
#include "ui_fmDropShadow.h"
#include "ui_fmEffectOpacity.h"
#include "ui_fmEffectRoundCorners.h"
#include "ui_fmHueSaturation.h"
#include "ui_fmRotate.h"
#include "ui_fmSmoothSharp.h"
#include "support/ProgramSettings.h"

#include <gtest/gtest.h>

#include <memory>

namespace glint {
namespace {

using EffectPreview = test::PrivateSettings;

// Gives a writable reference straight into the row's memory, so assigning through it changes the
// bitmap. The bitmap must be pf32bit, since x counts whole 32-bit pixels, and neither x nor y is
// range-checked here.
uint32_t& Pixel32(TBitmap& b, int x, int y)
{
    return reinterpret_cast<uint32_t*>(b.ScanLine(y))[x];
}

// 24 x 20: a colour ramp with a transparent corner and a half-transparent band.
std::unique_ptr<TBitmap> Source32()
{
    auto made = std::make_unique<TBitmap>(24, 20, pf32bit);
    TBitmap& b = *made;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 24; ++x) {
            // The corner's pixels get alpha 0 but keep their ramp colour, so only the alpha marks
            // them as transparent.
            const uint32_t alpha = x < 4 && y < 4 ? 0 : y >= 14 ? 0x80 : 0xFF;
            // Alpha goes in the top byte, then red, green and blue. The largest values, 23 * 10 =
            // 230 and 19 * 12 = 228, still fit a byte, so no channel spills into the next. Pixel
            // (8, 2) becomes 0xFF501840.
            Pixel32(b, x, y) = alpha << 24 | uint32_t(x * 10) << 16 | uint32_t(y * 12) << 8 | 0x40;
        }
    return made;
}

// The same picture at 24 bits with a mask: transparent corner black under a set mask bit.
void Source24(TBitmap& image, TBitmap& mask)
{
    const auto made = Source32();
    const TBitmap& argb = *made;
    SetupBitmapFilled(image, 24, 20, pf24bit, clBlack);
    SetupBitmapFilled(mask, 24, 20, pf1bit, clBlack);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 24; ++x) {
            const uint32_t p = reinterpret_cast<const uint32_t*>(argb.ScanLine(y))[x];
            const bool clear = (p >> 24) == 0;
            // TColor has red in the low byte, so red and blue trade places while green stays put:
            // 0xFF501840 becomes 0x401850. Alpha is dropped, which makes the half-transparent band
            // fully opaque here.
            image.Canvas().SetPixel(x, y, clear ? clBlack : TColor((p >> 16 & 0xFF) | (p & 0xFF00) | (p & 0xFF) << 16));
            if (clear)
                mask.Canvas().SetPixel(x, y, clWhite);
        }
}

// The stored bytes: blue in byte 0.
uint32_t At24(const TBitmap& b, int x, int y)
{
    // Three bytes per pixel, so the bitmap must be pf24bit. The result reads as red, green, blue
    // from the top, the reverse of TColor: the colour 0x102030 comes back as 0x302010.
    const uint8_t* p = b.ScanLine(y) + 3 * x;
    return uint32_t(p[0] | p[1] << 8 | p[2] << 16);
}

// The caller's picture gets the result over the preview background of the settings, and is
// asked to repaint; a pane without a bitmap is left alone.
TEST_F(EffectPreview, CallersPictureShowsTheResultOverThePreviewBackground)
{
    test::AppSettings().Colors.PreviewBGStyle = bgChess;
    test::AppSettings().Colors.Preview = 0x102030;
    test::AppSettings().Colors.Preview2 = 0xE0D0C0;
    const auto made = Source32();
    const TBitmap& argb = *made;
    TBitmap picture(24, 20, pf24bit);
    int repaints = 0;
    const TPreviewImage pane{&picture, [&] { ++repaints; }, &test::AppSettings().Colors};
    int amount = 0;
    bool preserve = false;
    ASSERT_TRUE(ExecuteOpacity(&argb, nullptr, amount, preserve, [&](QDialog& d) {
        auto& form = static_cast<TOpacityDialog&>(d);
        // Opening the dialog may already have painted the pane, so the count restarts here and the
        // check below sees only what the edit causes.
        repaints = 0;
        form.ui->edOpacity->setValue(-60);
        EXPECT_GE(repaints, 1);
        return int(QDialog::Accepted);
    }, &pane));
    TBitmap result, expected(24, 20, pf24bit);
    // Both settings are now what the dialog handed back, so the expected picture is built as a
    // caller would build it; -60 percent comes back as -153.
    AdjustOpacity(argb, result, nullptr, amount, preserve);
    FillPatternRect(expected, TRect{0, 0, 24, 20}, bgChess, 0x102030, 0xE0D0C0, 0, 0);
    DrawBitmap32Over(result, expected);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 24; ++x)
            ASSERT_EQ(At24(picture, x, y), At24(expected, x, y)) << x << "," << y;
    EXPECT_NE(At24(picture, 0, 0), At24(picture, 8, 0)); // the chess pattern shows through

    // 24 bits with a mask: pattern AND mask XOR the adjusted copy.
    TBitmap rgb, mask;
    Source24(rgb, mask);
    // A single background colour lets the loop below compare against one constant.
    test::AppSettings().Colors.PreviewBGStyle = bgSolid;
    int hue = 0, sat = 0, light = 0;
    ASSERT_TRUE(ExecuteHueSaturation(&rgb, &mask, hue, sat, light, [&](QDialog& d) {
        static_cast<THueSaturationDialog&>(d).ui->edSaturation->setValue(-70);
        return int(QDialog::Accepted);
    }, &pane));
    TBitmap adjusted, adjustedMask;
    // The adjustment works in place, so it is given copies.
    adjusted.Assign(rgb);
    adjustedMask.Assign(mask);
    AdjustHueSaturationLightness(adjusted, &adjustedMask, hue, sat, light);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 24; ++x) {
            const bool clear = (ReadColor(adjustedMask, x, y) & 0xFFFFFF) != 0;
            // Where the mask bit is set, the background survives the AND and is XORed with the
            // picture: a black pixel gives 0x302010 ^ 0, the plain background. Where it is clear,
            // the AND leaves 0 and the adjusted pixel shows unchanged. The constant is Preview in
            // At24's byte order.
            ASSERT_EQ(At24(picture, x, y), (clear ? 0x302010u : 0u) ^ At24(adjusted, x, y)) << x << "," << y;
        }

    // No bitmap in the pane: nothing is drawn or repainted.
    const TPreviewImage animation{nullptr, [&] { ++repaints; }, &test::AppSettings().Colors};
    // The counter is shared with the first pane's callback and still holds its repaints.
    repaints = 0;
    ExecuteContrast(&argb, nullptr, hue, sat, [](QDialog& d) {
        static_cast<TBrightnessContrastDialog&>(d).ui->edBri->setValue(50);
        return int(QDialog::Rejected);
    }, &animation);
    EXPECT_EQ(repaints, 0);
}

// Each previewing dialog's box over the fixed source, at a fixed size.
TEST_F(EffectPreview, PreviewBoxesMatchTheirGoldenImages)
{
    const QString folder = QStringLiteral(GLINT_TEST_DATA "/effects");
    const auto made = Source32();
    const TBitmap& argb = *made;
    TBitmap rgb, mask;
    Source24(rgb, mask);
    auto check = [&](TEffectDialog& form, QWidget* box, const TBitmap& source, const TBitmap* m, const char* name) {
        // The form's values are set before this call; the source is attached and the box sized
        // before rendering, because the picture depends on both. Rendering goes into a bitmap, so
        // the form is never shown.
        form.Attach(&source, m, nullptr);
        box->resize(140, 140);
        TBitmap shown;
        form.RenderPreview(shown);
        test::ExpectGolden(shown, folder, QLatin1String(name));
    };
    {
        TOpacityDialog f;
        f.ui->edOpacity->setValue(-50);
        check(f, f.ui->pbPreview, argb, nullptr, "opacity");
    }
    {
        THueSaturationDialog f;
        f.ui->edHue->setValue(120);
        f.ui->edLightness->setValue(20);
        check(f, f.ui->pbPreview, rgb, &mask, "hue-masked");
    }
    {
        TSmoothSharpenDialog f;
        f.ui->edSharp->setValue(20);
        check(f, f.ui->pbPreview, argb, nullptr, "sharp");
    }
    {
        TBrightnessContrastDialog f;
        f.ui->edContrast->setValue(60);
        check(f, f.ui->pbPreview, rgb, &mask, "contrast-masked");
    }
    {
        TAquaDialog f;
        f.Defaults();
        check(f, f.ui->pbPreview, argb, nullptr, "aqua");
    }
    {
        TRoundCornersDialog f;
        f.ui->edRadius->setValue(6);
        check(f, f.ui->pbPreview, argb, nullptr, "round-corners");
    }
    {
        TDropShadowDialog f;
        f.Defaults();
        // Set after Defaults, so that the distance of 4 is the one rendered.
        f.ui->edDist->setValue(4);
        check(f, f.ui->pbPreview, argb, nullptr, "drop-shadow");
    }
    {
        TRotateCanvasDialog f;
        // This form is fed by hand instead of through the helper above, with the same box size. It
        // holds only pointers, so both bitmaps have to outlive the rendering.
        f.Source = &rgb;
        f.Mask = &mask;
        f.ui->edAngle->setValue(30);
        f.ui->pbPreview->resize(140, 140);
        TBitmap shown;
        f.RenderPreview(shown);
        test::ExpectGolden(shown, folder, QStringLiteral("rotate-masked"));
    }
}

} // namespace
} // namespace glint
