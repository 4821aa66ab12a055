/*
 * Runs the Aqua and drop shadow dialogs without a user and checks what they hand back, store and
 * preview. A callback passed to the Execute functions plays the user: it gets the dialog, changes
 * its controls and returns the code the dialog ends with. Settings go to the fixture's private
 * file, which the tests read back. The preview test builds its form directly and compares the
 * picture with a shadow computed beside it.
 */
#include "canvas/shadow_dialogs.h"
#include "graphics/bitmapops.h"
#include "graphics/bitmapops_composite.h"
#include "graphics/bitmapops_effects.h"
#include "platform/inifile.h"
#include "appbase/model/settings.h"
#include "canvasui/settingsfixture.h"
#include "support/GuiApp.h"
#include "ui_fmAqua.h"
#include "ui_fmDropShadow.h"

#include <QFile>
#include <QFrame>
#include <QTemporaryDir>

#include <cstring>

#include <gtest/gtest.h>

namespace glint {
namespace {

using ShadowDialogs = test::PrivateSettings;

TEST_F(ShadowDialogs, AquaOpensWithItsDefaultsAndStoresTheConfirmedValues)
{
    TBitmap source(8, 8, pf32bit);
    int hli = 0, hls = 0, ri = 0, di = 0;
    TColor light = 0;
    // The second run expects 90, 63, 70, 20 and white again although the first stored other
    // values: Aqua starts from its defaults, not from the file.
    for (int run = 0; run < 2; ++run) {
        EXPECT_TRUE(ExecuteAqua(&source, nullptr, hli, hls, ri, di, light, [&](QDialog& d) {
            auto& form = static_cast<TAquaDialog&>(d);
            EXPECT_EQ(form.ui->edHLI->value(), 90);
            EXPECT_EQ(form.ui->edHLS->value(), 63);
            EXPECT_EQ(form.ui->edRI->value(), 70);
            EXPECT_EQ(form.ui->edDI->value(), 20);
            EXPECT_EQ(form.LightColor, 0xFFFFFFu);
            form.ui->trHLI->setValue(40);
            form.ui->edDI->setValue(5);
            form.LightColor = 0x123456;
            return int(QDialog::Accepted);
        }));
    }
    EXPECT_EQ(hli, 40);
    EXPECT_EQ(hls, 63);
    EXPECT_EQ(di, 5);
    EXPECT_EQ(light, 0x123456u);
    TIniFile ini(GetConfigFileName());
    const QString s = QStringLiteral("Aqua");
    EXPECT_EQ(ini.ReadInteger(s, QStringLiteral("HLI"), -1), 40);
    EXPECT_EQ(ini.ReadInteger(s, QStringLiteral("HLS"), -1), 63);
    EXPECT_EQ(ini.ReadInteger(s, QStringLiteral("RI"), -1), 70);
    EXPECT_EQ(ini.ReadInteger(s, QStringLiteral("DI"), -1), 5);
    EXPECT_EQ(ini.ReadInteger(s, QStringLiteral("LightColor"), -1), 0x123456);
}

TEST_F(ShadowDialogs, DropShadowShiftLabelOpacityAndSettings)
{
    TBitmap source(8, 8, pf32bit);
    // None of these starting values is an expected result, so an argument left unwritten fails
    // below.
    int size = -1, dx = -1, dy = -1, opacity = -1;
    TColor colour = 1;
    EXPECT_TRUE(ExecuteDropShadow(&source, nullptr, size, dx, dy, opacity, colour, [](QDialog& d) {
        auto& form = static_cast<TDropShadowDialog&>(d);
        EXPECT_EQ(form.ui->lbShift->text(), QStringLiteral("Shift: 1,1")); // 135 degrees, 2 pixels
        form.ui->trDist->setValue(4);
        struct Case {
            int angle;
            const char* label;
        };
        // The shift is (-d cos a, d sin a): at distance 4, angle 0 gives -4,0 and 90 gives 0,4.
        // The opening 135 degrees at 2 pixels gives 1.41 both ways, shown as 1,1.
        for (const Case& c : {Case{0, "Shift: -4,0"}, Case{90, "Shift: 0,4"}, Case{180, "Shift: 4,0"},
                              Case{-90, "Shift: 0,-4"}}) {
            form.ui->edAngle->setValue(c.angle);
            EXPECT_EQ(form.ui->lbShift->text(), QLatin1String(c.label)) << c.angle;
        }
        // One step past 180 comes round to -180; a clamping field would stay at 180.
        form.ui->edAngle->setValue(181);
        EXPECT_EQ(form.ui->edAngle->value(), -180);
        form.ui->edAngle->setValue(90);
        form.ui->edOpacity->setValue(75);
        form.ui->trSize->setValue(3);
        return int(QDialog::Accepted);
    }));
    EXPECT_EQ(size, 3);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 4);
    EXPECT_EQ(opacity, 191); // 191.25
    EXPECT_EQ(colour, 0u);

    // The next dialog starts from the stored values; Cancel leaves the file alone.
    const QByteArray before = ConfigBytes();
    EXPECT_FALSE(ExecuteDropShadow(&source, nullptr, size, dx, dy, opacity, colour, [](QDialog& d) {
        auto& form = static_cast<TDropShadowDialog&>(d);
        EXPECT_EQ(form.ui->edAngle->value(), 90);
        EXPECT_EQ(form.ui->edDist->value(), 4);
        EXPECT_EQ(form.ui->edSize->value(), 3);
        // Moves the angle off the stored 90 before the dialog is rejected, so the unchanged bytes
        // below show that edits made before Cancel are not stored.
        form.Defaults();
        EXPECT_EQ(form.ui->edAngle->value(), 135);
        EXPECT_EQ(form.ui->trOpacity->value(), 75);
        return int(QDialog::Rejected);
    }));
    EXPECT_EQ(ConfigBytes(), before);
    EXPECT_EQ(size, 3);
}

TEST_F(ShadowDialogs, DropShadowPreviewIsTheCallersShadow)
{
    TBitmap source(20, 20, pf32bit);
    FillBitmap32(source, 0);
    FillRect32(source, 0xFF3050C0, {5, 5, 15, 15});
    TDropShadowDialog form;
    form.Source = &source;
    form.ui->pbPreview->resize(140, 140);
    form.ui->edDist->setValue(3);
    TBitmap shown;
    form.RenderPreview(shown);
    TBitmap shadow, flat(20, 20, pf24bit);
    const TPoint s = form.Shift();
    // Size 2 and colour 0 must match what a newly made form holds; shift and opacity are read from
    // the form.
    AddDropShadow(source, shadow, 2, s.X, s.Y, form.Opacity(), 0);
    const QColor c = form.findChild<QFrame*>(QStringLiteral("pnpr"))->palette().color(QPalette::Window);
    DrawBitmap32OnColor(shadow, flat, TColor(c.red() | c.green() << 8 | c.blue() << 16));
    // 20 pixels centred in 140 start at (140 - 20) / 2 = 60, hence row 60 + y and byte 3 * 60. The
    // 60 bytes compared are 20 pixels of 3 bytes.
    for (int y = 0; y < 20; ++y)
        ASSERT_EQ(std::memcmp(shown.ScanLine(60 + y) + 3 * 60, flat.ScanLine(y), 60), 0) << y;
    // An 8-bit source has no shadow preview.
    TBitmap eight(20, 20, pf8bit);
    form.Source = &eight;
    TBitmap empty;
    form.RenderPreview(empty);
    EXPECT_EQ(std::memcmp(empty.ScanLine(70), empty.ScanLine(0), 3), 0);
}

} // namespace
} // namespace glint
