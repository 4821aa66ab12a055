// The gradient chooser driven through its controls: the presets, the buttons, the colours and
// opacities, the preview's clicks and drags, OK and Cancel; its thumbnails and an opacity preview
// pinned as golden images.
#include "dialogs/gradient_dialog.h"

#include "graphics/bitmapops.h"
#include "appbase/imagebutton.h"
#include "dialogs/value_dialogs.h"
#include "support/GuiApp.h"
#include "support/Golden.h"
#include "ui_fmSelGradient.h"
#include "ui_fmSelTrack.h"

#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

namespace glint {
namespace {

// Turns the dialog handed to a callback into the gradient chooser and shows it, so that its
// controls are laid out before the tests click at positions in them. The cast is unchecked: call
// this only from a callback of AskGradient.
TGradientDialog& Form(QDialog& d)
{
    auto& form = static_cast<TGradientDialog&>(d);
    form.show();
    return form;
}

// A user's gradient: conical, turned, moved, square-root curve, two colours with alphas.
void UserGradient(TGradient& g)
{
    g.GradientKind = TGradient::gkConical;
    // Hundredths of a degree, so this is 30 degrees. The presets below give their angles in whole
    // degrees instead.
    g.Angle = 3000;
    g.CenterOffset = {120, -80};
    g.CurveKind = TGradient::gcSquareRoot;
    // The top byte is the opacity, here 0x80 or 128 of 255, and the lower three bytes are the
    // colour. The cast is needed because the value does not fit a positive int32_t.
    g.Colors.SetItem(0, int32_t(0x80123456u));
    g.Colors.SetItem(1, int32_t(0xFF654321u));
}

TEST(GradientChooser, PresetsInOrder)
{
    test::EnsureGuiApp();
    const std::vector<TGradientPreset> presets = GradientPresets();
    // Must stop the test on a mismatch: the rows below index up to 28 without a bounds check.
    ASSERT_EQ(presets.size(), 29u);
    struct Row {
        int index;
        const char* name;
        int kind, angle, cx, cy, curve;
    };
    // A sample of the list, checked by position. The position has to identify a preset because the
    // name cannot: 14 and 15 are both called "Diagonal 6".
    const Row rows[] = {{0, "None", 0, 0, 0, 0, 0},
                        {1, "Horizontal 1", 1, 0, -500, 0, 0},
                        {2, "Horizontal 2", 1, 0, -500, 0, 2},
                        {3, "Horizontal 3", 1, 0, -500, 0, 1},
                        {4, "Horizontal 4", 1, 0, 0, 0, 0},
                        {8, "Vertical 4", 1, 90, 0, 0, 0},
                        {11, "Diagonal 3", 1, 45, -500, -500, 1},
                        {14, "Diagonal 6", 1, 135, 500, -500, 1},
                        {15, "Diagonal 6", 1, 45, 0, 0, 0},
                        {16, "Diagonal 7", 1, 135, 0, 0, 0},
                        {20, "Radial 4", 2, 0, -250, -250, 0},
                        {23, "Square 1", 3, 0, 0, 0, 0},
                        {27, "Conical 1", 4, -135, 0, 0, 0},
                        {28, "Conical 2", 4, 45, -500, -500, 3}};
    for (const Row& r : rows) {
        const TGradientPreset& p = presets[size_t(r.index)];
        EXPECT_EQ(p.Name, QLatin1String(r.name)) << r.index;
        EXPECT_EQ(p.Kind, r.kind) << r.index;
        EXPECT_EQ(p.Angle, r.angle) << r.index;
        EXPECT_EQ(p.CenterX, r.cx) << r.index;
        EXPECT_EQ(p.CenterY, r.cy) << r.index;
        EXPECT_EQ(p.Curve, r.curve) << r.index;
    }
}

TEST(GradientChooser, OkAtOnceKeepsTheGradientAndCancelLeavesIt)
{
    test::EnsureGuiApp();
    TGradient g;
    UserGradient(g);
    // Accepts without touching a control, so whatever the dialog loads from the gradient has to
    // come back unchanged, apart from the rectangle.
    ASSERT_TRUE(AskGradient(&g, true, [](QDialog& d) {
        TGradientDialog& form = Form(d);
        EXPECT_FALSE(form.ui->btAlpha1->isHidden());
        EXPECT_EQ(form.Opacity(0), 0x80);
        EXPECT_EQ(form.ui->btAlpha1->toolTip(), QStringLiteral("Foreground opacity: 128"));
        EXPECT_EQ(form.ui->btAlpha2->toolTip(), QStringLiteral("Background opacity: 255"));
        EXPECT_TRUE(form.ui->btFlowSqrt->IsDown());
        return int(QDialog::Accepted);
    }));
    EXPECT_EQ(g.GradientKind, int(TGradient::gkConical));
    EXPECT_EQ(g.Angle, 3000);
    EXPECT_EQ(g.CenterOffset, (TPoint{120, -80}));
    EXPECT_EQ(g.CurveKind, int(TGradient::gcSquareRoot));
    EXPECT_EQ(uint32_t(g.Colors.GetItem(0)), 0x80123456u);
    EXPECT_EQ(uint32_t(g.Colors.GetItem(1)), 0xFF654321u);
    // The right and bottom edges are inclusive: 93 is the last pixel of a preview 94 pixels wide.
    EXPECT_EQ(g.Rect, (TRect{0, 0, 93, 93})); // the preview's

    EXPECT_FALSE(AskGradient(&g, true, [](QDialog& d) {
        TGradientDialog& form = Form(d);
        // This would set the offset to (0, 0), so finding (120, -80) afterwards shows that the
        // edit stayed in the dialog's own copy.
        QTest::mouseClick(form.ui->btCenter, Qt::LeftButton);
        return int(QDialog::Rejected);
    }));
    EXPECT_EQ(g.CenterOffset, (TPoint{120, -80}));
}

TEST(GradientChooser, PresetKeepsTheColoursAndWithoutOpacityTheStopsAreTheButtons)
{
    test::EnsureGuiApp();
    TGradient g;
    UserGradient(g);
    // Passing false hides both opacity buttons, though the colours still arrive with their top
    // bytes set.
    ASSERT_TRUE(AskGradient(&g, false, [](QDialog& d) {
        TGradientDialog& form = Form(d);
        EXPECT_TRUE(form.ui->btAlpha1->isHidden());
        EXPECT_TRUE(form.ui->btAlpha2->isHidden());
        QListWidgetItem* radial = form.ui->lv->item(20);
        EXPECT_EQ(radial->text(), QStringLiteral("Radial 4"));
        // The click below goes to viewport coordinates, so the item must be scrolled into view
        // before its rectangle is asked for.
        form.ui->lv->scrollToItem(radial);
        QTest::mouseClick(form.ui->lv->viewport(), Qt::LeftButton, {},
                          form.ui->lv->visualItemRect(radial).center());
        // Preset 20 has curve 0, so the linear button goes down and the square-root button, down
        // for the user's gradient, is released.
        EXPECT_TRUE(form.ui->btFlowLinear->IsDown());
        EXPECT_FALSE(form.ui->btFlowSqrt->IsDown());
        return int(QDialog::Accepted);
    }));
    EXPECT_EQ(g.GradientKind, int(TGradient::gkRadial));
    EXPECT_EQ(g.CenterOffset, (TPoint{-250, -250}));
    EXPECT_EQ(g.CurveKind, 0);
    EXPECT_EQ(g.Angle, 0);
    // The stops carry the button colours as they came, top bytes included.
    EXPECT_EQ(uint32_t(g.Colors.GetItem(0)), 0x80123456u);
    EXPECT_EQ(uint32_t(g.Colors.GetItem(1)), 0xFF654321u);
}

TEST(GradientChooser, OpacityColoursExchangeAndMoves)
{
    test::EnsureGuiApp();
    TGradient g;
    UserGradient(g);
    ASSERT_TRUE(AskGradient(&g, true, [](QDialog& d) {
        TGradientDialog& form = Form(d);
        // Answers the opacity dialog that the button opens. It must be set before the click,
        // because the click is handled before mouseClick returns.
        form.OpacityRunner = [](QDialog& q) {
            auto& track = static_cast<TValueDialog&>(q);
            EXPECT_EQ(track.windowTitle(), QStringLiteral("Opacity"));
            track.ui->edValue->setValue(200);
            return int(QDialog::Accepted);
        };
        QTest::mouseClick(form.ui->btAlpha2, Qt::LeftButton);
        EXPECT_EQ(form.ui->btAlpha2->toolTip(), QStringLiteral("Background opacity: 200"));
        // Stands in for the colour dialog: it writes the new colour and returns true for a choice
        // made. The colour has no opacity byte, so the stop keeps its own 0x80 and becomes
        // 0x8000FF00.
        form.ColorChooser = [](TColor& c) {
            c = 0x00FF00;
            return true;
        };
        QTest::mouseClick(form.ui->btColor1, Qt::LeftButton);
        EXPECT_EQ(uint32_t(form.Work.Colors.GetItem(0)), 0x8000FF00u); // alpha kept

        // Exchanging twice restores colours, stops and opacities.
        const uint32_t s0 = uint32_t(form.Work.Colors.GetItem(0)), s1 = uint32_t(form.Work.Colors.GetItem(1));
        QTest::mouseClick(form.ui->btFlipColors, Qt::LeftButton);
        // The button colour is compared without its top byte. The opacity of 200 moves across
        // together with the colour.
        EXPECT_EQ(form.ButtonColor(0), 0x654321u);
        EXPECT_EQ(form.Opacity(0), 200);
        EXPECT_EQ(form.ui->btAlpha1->toolTip(), QStringLiteral("Foreground opacity: 200"));
        QTest::mouseClick(form.ui->btFlipColors, Qt::LeftButton);
        EXPECT_EQ(uint32_t(form.Work.Colors.GetItem(0)), s0);
        EXPECT_EQ(uint32_t(form.Work.Colors.GetItem(1)), s1);
        EXPECT_EQ(form.ButtonColor(0), 0x00FF00u);
        EXPECT_EQ(form.Opacity(1), 200);

        // Nine moves left stop at -2000; the edge buttons and the middle; quarter turns of 45.
        for (int i = 0; i < 9; ++i)
            QTest::mouseClick(form.ui->btmovel, Qt::LeftButton);
        // The offset starts at 120, so nine clicks have to cover at least 2120 to reach the limit.
        // The check pins the limit, not the size of a single step.
        EXPECT_EQ(form.Work.CenterOffset.X, -2000);
        QTest::mouseClick(form.ui->btmovedd, Qt::LeftButton);
        // Only Y jumps to the edge value; X keeps the -2000 reached before.
        EXPECT_EQ(form.Work.CenterOffset, (TPoint{-2000, 500}));
        QTest::mouseClick(form.ui->btCenter, Qt::LeftButton);
        EXPECT_EQ(form.Work.CenterOffset, (TPoint{0, 0}));
        QTest::mouseClick(form.ui->btrotr, Qt::LeftButton);
        // The starting 3000 plus one turn of 4500, which is 45 degrees.
        EXPECT_EQ(form.Work.Angle, 7500);
        QTest::mouseClick(form.ui->btFlowSqr, Qt::LeftButton);
        EXPECT_EQ(form.Work.CurveKind, int(TGradient::gcSquare));
        return int(QDialog::Accepted);
    }));
    // The opacity 200 is 0xC8 and now fills the top byte, while the colour below it is still the
    // user's. The caller's gradient receives this through the accepted dialog.
    EXPECT_EQ(uint32_t(g.Colors.GetItem(1)), 0xC8654321u);
    EXPECT_EQ(g.CurveKind, int(TGradient::gcSquare));
}

TEST(GradientChooser, PreviewClicksAndDrags)
{
    test::EnsureGuiApp();
    TGradient g;
    ASSERT_TRUE(AskGradient(&g, false, [](QDialog& d) {
        TGradientDialog& form = Form(d);
        QWidget* box = form.ui->pbResult;
        // The preview image begins 3 pixels inside its box, so the clicks below add 3 to image
        // coordinates. With a width of 94 the middle is at 3 + 47 = 50. Offsets count in
        // thousandths of the size from the centre, which puts the left edge at -500.
        const int w = form.Result.Width(), h = form.Result.Height();
        EXPECT_EQ(w, 94);
        // A click in the middle: centre (0, 0); at the left edge: X -500.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(3 + w / 2, 3 + h / 2));
        EXPECT_EQ(form.Work.CenterOffset, (TPoint{0, 0}));
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(3, 3 + h / 2));
        EXPECT_EQ(form.Work.CenterOffset.X, -500);
        // Drags: left to right 0, top to bottom 90 degrees.
        QTest::mousePress(box, Qt::LeftButton, {}, QPoint(10, 40));
        QTest::mouseMove(box, QPoint(60, 40));
        QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(80, 40));
        EXPECT_EQ(form.Work.Angle, 0);
        QTest::mousePress(box, Qt::LeftButton, {}, QPoint(40, 10));
        // Released without a move in between, so the press and release points alone must give the
        // angle. Y grows downwards, so a downward drag is 90 degrees, stored as 9000.
        QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(40, 80));
        EXPECT_EQ(form.Work.Angle, 9000);
        return int(QDialog::Accepted);
    }));
    EXPECT_EQ(g.Angle, 9000);
}

TEST(GradientChooser, ThumbnailsAndOpacityPreviewMatchTheirGoldens)
{
    test::EnsureGuiApp();
    const QString folder = QStringLiteral(GLINT_TEST_DATA "/gradient");
    TGradient g;
    g.GradientKind = TGradient::gkRadial;
    // One opaque stop and one with opacity 0x40, so that the preview image has to show a change in
    // opacity as well as in colour.
    g.Colors.SetItem(0, int32_t(0xFF2040E0u));
    g.Colors.SetItem(1, int32_t(0x40F0D020u));
    ASSERT_TRUE(AskGradient(&g, true, [&](QDialog& d) {
        TGradientDialog& form = Form(d);
        // The 29 thumbnails in one sheet, six to a row.
        QImage sheet(6 * 34, 5 * 34, QImage::Format_RGB32);
        // A new QImage holds undefined pixels, so without this fill the gaps between thumbnails
        // would differ from run to run. Each cell is 34 pixels: a 32-pixel thumbnail with a margin
        // of 1 on each side. Five rows of six give 30 cells, so the last one stays white.
        sheet.fill(Qt::white);
        QPainter p(&sheet);
        for (int i = 0; i < form.ui->lv->count(); ++i)
            p.drawPixmap(i % 6 * 34 + 1, i / 6 * 34 + 1, form.ui->lv->item(i)->icon().pixmap(32, 32));
        // The painter has to let go of the sheet before the image is compared.
        p.end();
        test::ExpectGolden(sheet, folder, QStringLiteral("presets"));
        test::ExpectGolden(form.Result, folder, QStringLiteral("radial-opacity"));
        return int(QDialog::Accepted);
    }));
}

} // namespace
} // namespace glint
