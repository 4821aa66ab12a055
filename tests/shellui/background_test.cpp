/*
 * Works the background style dialog through its own widgets and checks what the caller gets back,
 * and compares the pattern previews with stored images. AskBackgroundStyle takes the pattern and
 * two colours by reference, then a default pattern, a default solid colour and two default
 * colours, and passes its dialog to a callback that plays the user. The code the callback returns
 * decides between OK and Cancel, and the tests then read the references.
 */
#include "graphics/bitmapops.h"
#include "appbase/imagebutton.h"
#include "dialogs/backgroundstyle_dialog.h"
#include "support/Golden.h"
#include "support/GuiApp.h"

#include "ui_fmSelectPatternBG.h"

#include <QFile>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace glint {
namespace {

// The cast is unchecked, so it may be used only on the dialog AskBackgroundStyle passes to its
// callback.
TBackgroundStyleDialog& Form(QDialog& d) { return static_cast<TBackgroundStyleDialog&>(d); }

void ExpectGolden(const QImage& image, const QString& name)
{
    test::ExpectGolden(image, QStringLiteral(GLINT_TEST_DATA "/dialogs"), name);
}

TEST(BackgroundStyle, PatternPreviewsMatchTheirGoldenImages)
{
    test::EnsureGuiApp();
    // Counts through the patterns as integers, so the constants from bgSolid to bgThickHatchDown
    // must follow one another without gaps.
    for (int pattern = bgSolid; pattern <= bgThickHatchDown; ++pattern) {
        QImage image(129, 49, QImage::Format_RGB32);
        // Pixels the preview leaves unpainted stay magenta and so show up in the comparison.
        image.fill(Qt::magenta);
        QPainter p(&image);
        DrawPatternPreview(p, image.rect(), pattern, 0x2080E0, 0x303030);
        p.end();
        ExpectGolden(image, QStringLiteral("pattern-%1").arg(pattern));
    }
}

TEST(BackgroundStyle, SolidHidesTheSecondColourAndKeepsTheCallersSecond)
{
    test::EnsureGuiApp();
    int pattern = bgSolid;
    TColor c1 = clRed, c2 = clBlue;
    bool secondShown = true, shownForChess = false;
    TColor designColour = 0;
    ASSERT_TRUE(AskBackgroundStyle(pattern, c1, c2, 1, clWhite, clNone, clNone, [&](QDialog& d) {
        auto& f = Form(d);
        // Unlike isVisible, isVisibleTo gives a useful answer even while the dialog itself is not
        // on screen.
        secondShown = f.ui->btColor2->isVisibleTo(&f);
        // The list index serves as the pattern value, so cbPattern's entries must stand in the
        // order of the bg constants.
        f.ui->cbPattern->setCurrentIndex(bgChess);
        shownForChess = f.ui->btColor2->isVisibleTo(&f);
        designColour = f.ui->btColor2->Color;
        f.ui->cbPattern->setCurrentIndex(bgSolid);
        f.ui->btColor1->Color = clLime;
        return int(QDialog::Accepted);
    }));
    EXPECT_FALSE(secondShown);
    EXPECT_TRUE(shownForChess);
    EXPECT_EQ(designColour, clActiveCaption); // a new window each call
    EXPECT_EQ(pattern, bgSolid);
    EXPECT_EQ(c1, clLime);
    EXPECT_EQ(c2, clBlue);
}

TEST(BackgroundStyle, OkCancelAndTheDefaultButtons)
{
    test::EnsureGuiApp();
    struct Case {
        const char* name;
        int pattern;
        int defaultPattern;
        // For the default button, clNone means there is no default and the colour stays; the solid
        // button hands clNone on as a colour.
        TColor defaultSolid, default1, default2;
        const char* press; // "default", "solid" or "" (Cancel)
        int outPattern;
        TColor out1, out2;
    };
    // Neither value occurs among the defaults, so an output equal to one of them was left alone.
    const TColor in1 = 0x111111, in2 = 0x222222;
    // In "default half" the pattern default -1 keeps bgHatchUp and clNone keeps in1, while clAqua
    // replaces in2. With bgSolid as the default pattern, the first colour comes from defaultSolid
    // (clGray), not from default1 (clYellow).
    const Case cases[] = {
        {"cancel", bgChess, 0, clWhite, clWhite, clWhite, "", bgChess, in1, in2},
        {"default chess", bgHatchUp, bgChess, clGray, clYellow, clAqua, "default", bgChess, clYellow, clAqua},
        {"default half", bgHatchUp, -1, clGray, clNone, clAqua, "default", bgHatchUp, in1, clAqua},
        {"default solid", bgChess, bgSolid, clGray, clYellow, clAqua, "default", bgSolid, clGray, in2},
        {"default none", bgChess, -1, clNone, clNone, clNone, "default", bgChess, in1, in2},
        {"solid none", bgChess, -1, clNone, clNone, clNone, "solid", bgSolid, clNone, in2},
        {"solid", bgHatchDown, 2, clSilver, clRed, clRed, "solid", bgSolid, clSilver, in2},
    };
    for (const Case& c : cases) {
        int pattern = c.pattern;
        TColor c1 = in1, c2 = in2;
        const bool ok = AskBackgroundStyle(pattern, c1, c2, c.defaultPattern, c.defaultSolid, c.default1, c.default2,
                                           [&](QDialog& d) {
                                               auto& f = Form(d);
                                               if (QLatin1String(c.press) == QLatin1String("default"))
                                                   f.ui->btDefault->click();
                                               else if (QLatin1String(c.press) == QLatin1String("solid"))
                                                   f.ui->btSolid->click();
                                               else
                                                   return int(QDialog::Rejected);
                                               // Accepted is returned whatever the click did, so
                                               // the rows check the values handed back, not whether
                                               // a button closes the dialog.
                                               return int(QDialog::Accepted);
                                           });
        EXPECT_EQ(ok, *c.press != 0) << c.name;
        EXPECT_EQ(pattern, c.outPattern) << c.name;
        EXPECT_EQ(c1, c.out1) << c.name;
        EXPECT_EQ(c2, c.out2) << c.name;
    }
}

TEST(BackgroundStyle, ColourButtonAsksWithTheMatchingDefault)
{
    test::EnsureGuiApp();
    int pattern = bgChess;
    TColor c1 = clRed, c2 = clBlue;
    TColor second = 0;
    ASSERT_TRUE(AskBackgroundStyle(pattern, c1, c2, -1, clGray, clYellow, clAqua, [&](QDialog& d) {
        auto& f = Form(d);
        f.ColorRunner = [&](QDialog& chooser) {
            // The chooser's default button selects the default it was given.
            chooser.findChild<QPushButton*>(QStringLiteral("btDefault"))->click();
            return int(QDialog::Accepted);
        };
        f.ui->btColor2->OnClick();
        // Read here because c2 cannot show it later: the dialog is accepted as Solid, which does
        // not write the second colour back.
        second = f.ui->btColor2->Color;
        f.ui->cbPattern->setCurrentIndex(bgSolid);
        f.ui->btColor1->OnClick();
        return int(QDialog::Accepted);
    }));
    EXPECT_EQ(second, clAqua); // the second colour's default
    EXPECT_EQ(c2, clBlue);     // Solid leaves the caller's second colour
    EXPECT_EQ(c1, clGray);  // for Solid, the default solid colour
}

} // namespace
} // namespace glint
