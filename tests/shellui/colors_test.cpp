/*
 * Tests the reading of typed colour texts, the full colour chooser and the sixteen-colour chooser.
 * AskColor takes the colour by reference and a default colour, and passes its window to a callback
 * that acts as the user; the colour changes only when the callback's result is Accepted. Colours
 * are held with red in the lowest byte, while hex texts put red first, so the expected numbers
 * look reversed. The chooser window is shared between calls, and its screen access and nested
 * colour dialog can be replaced through members.
 */
#include "appbase/imagebutton.h"
#include "dialogs/color_dialogs.h"
#include "support/GuiApp.h"

#include "ui_fmSelectColor16.h"
#include "ui_fmSelectColor16Ex.h"

#include <QColorDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace glint {
namespace {

// Unchecked cast, valid for the window AskColor passes to its callback but not for the one from
// AskColor16.
TSelectColorDialog& Chooser(QDialog& d) { return static_cast<TSelectColorDialog&>(d); }

TEST(ColorChooser, HexBoxTexts)
{
    struct Case {
        const char* text;
        bool reads;
        TColor color;
    };
    // #FF8000 has red FF, green 80 and blue 00, which becomes 0x0080FF with red in the lowest
    // byte. Names are read without regard to case, and surrounding spaces are ignored.
    const Case cases[] = {
        {"#0000FF", true, 0xFF0000},  // pure blue
        {"#12", true, 0x120000},      // red, green, blue with leading zeros: blue 0x12
        {"#FF8000", true, 0x0080FF},
        {"FF8000", true, 0x0080FF},
        {"  #ff8000 ", true, 0x0080FF},
        {"RED", true, clRed},
        {"btnface", true, clBtnFace},
        {"None", true, clNone},
        {"", true, clBlack},
        {"   ", true, clBlack},
        {"xyz", false, 0},
        {"#123456789", false, 0},     // nine digits
        {"$FF", false, 0},
        {"#", false, 0},
        {"MoneyGreen", false, 0},     // a name outside the chooser's lists
    };
    for (const Case& c : cases) {
        // No row expects this value, so a text that reads as valid but sets nothing fails the
        // test.
        TColor color = 0xABCDEF;
        EXPECT_EQ(HexBoxColor(QString::fromLatin1(c.text), color), c.reads) << c.text;
        if (c.reads)
            EXPECT_EQ(color, c.color) << c.text;
    }
}

// A system colour such as clBtnFace goes in as a code and comes out as the plain RGB value it
// stands for at that moment; other colours come back unchanged.
TEST(ColorChooser, OkReturnsTheSelectionWithSystemColoursResolved)
{
    test::EnsureGuiApp();
    struct Case {
        TColor in;
        const char* down; // the button that opens down
        TColor out;
    };
    const Case cases[] = {
        {clRed, "bt7", clRed},
        {clNavy, "bt14", clNavy},
        {0x123456, "btColorEx", 0x123456},
        {clBtnFace, "btColorEx", ColorToRGB(clBtnFace)},
    };
    for (const Case& c : cases) {
        TColor color = c.in;
        QString down, hex;
        TColor custom = 0;
        ASSERT_TRUE(AskColor(color, clNone, [&](QDialog& d) {
            // Joins the names of all buttons that are down, so none or two down gives a text that
            // differs from the single expected name.
            for (auto* b : d.findChildren<TImageButton*>())
                if (b->IsDown())
                    down += b->objectName();
            custom = Chooser(d).ui->btColorEx->Color;
            hex = Chooser(d).ui->edHex->text();
            return int(QDialog::Accepted);
        }));
        EXPECT_EQ(down, QLatin1String(c.down)) << c.in;
        EXPECT_EQ(custom, c.in) << c.in; // the custom button shows the incoming value either way
        EXPECT_EQ(color, c.out) << c.in;
        const TColor rgb = ColorToRGB(c.in);
        // Swaps the red and blue bytes to get the order of the hex box: 0x123456 becomes #563412.
        // The padding to six digits keeps leading zeros, and toUpper is needed because arg writes
        // lower-case digits.
        EXPECT_EQ(hex, QStringLiteral("#%1").arg((rgb & 0xFF) << 16 | (rgb & 0xFF00) | rgb >> 16, 6, 16, QLatin1Char('0')).toUpper());
    }
}

// The list shows the system colour's name without its cl prefix, and OK still returns the resolved
// RGB value.
TEST(ColorChooser, SystemCodeSelectsItsListEntry)
{
    test::EnsureGuiApp();
    TColor color = clHighlight;
    QString entry;
    ASSERT_TRUE(AskColor(color, clNone, [&](QDialog& d) {
        entry = Chooser(d).ui->cbSysColors->currentText();
        return int(QDialog::Accepted);
    }));
    EXPECT_EQ(entry, QStringLiteral("Highlight"));
    EXPECT_EQ(color, ColorToRGB(clHighlight));
}

TEST(ColorChooser, CancelLeavesTheColour)
{
    test::EnsureGuiApp();
    TColor color = 0x102030;
    EXPECT_FALSE(AskColor(color, clNone, [](QDialog& d) {
        // The box is changed before cancelling, so the test shows that a new selection is dropped
        // and not merely that nothing happened.
        Chooser(d).ui->edHex->setText(QStringLiteral("#FFFFFF"));
        return int(QDialog::Rejected);
    }));
    EXPECT_EQ(color, 0x102030u);
}

TEST(ColorChooser, TypingInTheHexBox)
{
    test::EnsureGuiApp();
    struct Case {
        const char* typed;
        TColor out;
    };
    // "xyz" cannot be read, so the selection stays at the incoming 0x102030 and OK returns that
    // rather than failing.
    const Case cases[] = {{"#0000FF", clBlue}, {"#12", 0x120000}, {"xyz", 0x102030}, {"BTNFACE", ColorToRGB(clBtnFace)}};
    for (const Case& c : cases) {
        TColor color = 0x102030;
        ASSERT_TRUE(AskColor(color, clNone, [&](QDialog& d) {
            d.show();
            QLineEdit* box = Chooser(d).ui->edHex;
            // With everything selected, the first key replaces the old text instead of adding to
            // it.
            box->selectAll();
            QTest::keyClicks(box, QString::fromLatin1(c.typed));
            return int(QDialog::Accepted);
        }));
        EXPECT_EQ(color, c.out) << c.typed;
    }
    TColor cleared = clRed;
    AskColor(cleared, clNone, [](QDialog& d) {
        // Emptying the box counts as an entry and selects black; it does not keep the red that
        // came in.
        Chooser(d).ui->edHex->clear();
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(cleared, clBlack);
}

TEST(ColorChooser, DefaultButton)
{
    test::EnsureGuiApp();
    TColor color = clRed;
    bool visible = true;
    // clNone as the default means there is nothing to offer, so the button is hidden. This call is
    // cancelled and leaves color at clRed for the next one.
    AskColor(color, clNone, [&](QDialog& d) {
        visible = Chooser(d).ui->btDefault->isVisibleTo(&d);
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(visible);
    ASSERT_TRUE(AskColor(color, clLime, [&](QDialog& d) {
        visible = Chooser(d).ui->btDefault->isVisibleTo(&d);
        Chooser(d).ui->btDefault->click();
        return int(QDialog::Accepted);
    }));
    EXPECT_TRUE(visible);
    EXPECT_EQ(color, clLime);
}

TEST(ColorChooser, ClickOnABasicColourClosesWithIt)
{
    test::EnsureGuiApp();
    TColor color = clWhite;
    ASSERT_TRUE(AskColor(color, clNone, [](QDialog& d) {
        d.show();
        QTest::mouseClick(d.findChild<TImageButton*>(QStringLiteral("bt12")), Qt::LeftButton);
        // The click itself must close the window, so its own result is returned; a fixed Accepted
        // would hide a button that only selects.
        return d.result();
    }));
    EXPECT_EQ(color, clGreen);
}

TEST(ColorChooser, OtherColourAndScreenPicks)
{
    test::EnsureGuiApp();
    // This is the same window AskColor uses below, so the replacements set here take effect there.
    // They would also outlast the test, which is why the old values are kept and put back at the
    // end.
    TSelectColorDialog& form = SelectColorWindow();
    const bool couldPick = form.CanPick;
    const auto mouse = form.MousePos;
    const auto pixel = form.ScreenPixel;
    form.CanPick = true;
    form.MousePos = [] { return QPoint(-5000, -5000); }; // outside the window
    form.ScreenPixel = [](QPoint) { return TColor(0x4080C0); };
    // Stands in for running the nested colour dialog. Red 0x11, green 0x22 and blue 0x33 come back
    // as 0x332211.
    form.ColorDialogRunner = [](QDialog& d) {
        static_cast<QColorDialog&>(d).setCurrentColor(QColor(0x11, 0x22, 0x33));
        return int(QDialog::Accepted);
    };
    TColor color = clWhite;
    TColor afterOther = 0, afterFirstTick = 0, afterSecondTick = 0;
    bool trackShown = false;
    ASSERT_TRUE(AskColor(color, clNone, [&](QDialog& d) {
        auto& f = Chooser(d);
        f.ui->btEx->click();
        afterOther = f.SelectedColor();
        f.TrackTick(true); // the click that closed the colour dialog
        // The first tick with the button down must not pick, or the click that ended the other
        // dialog would replace its colour with the pixel under the mouse.
        afterFirstTick = f.SelectedColor();
        // The tracking button already shows the screen colour on this tick, although the selection
        // has not changed.
        trackShown = f.ui->btTrack->isVisibleTo(&f) && f.ui->btTrack->Color == 0x4080C0;
        // The second tick with the button down does pick, so the selection becomes 0x4080C0.
        f.TrackTick(true);
        afterSecondTick = f.SelectedColor();
        return int(QDialog::Accepted);
    }));
    EXPECT_EQ(afterOther, 0x332211u);
    EXPECT_EQ(afterFirstTick, 0x332211u);
    EXPECT_TRUE(trackShown);
    EXPECT_EQ(afterSecondTick, 0x4080C0u);
    EXPECT_EQ(color, 0x4080C0u);

    // No press, no pick; Ctrl+P picks wherever the mouse is.
    color = clWhite;
    ASSERT_TRUE(AskColor(color, clNone, [&](QDialog& d) {
        auto& f = Chooser(d);
        f.TrackTick(false);
        EXPECT_EQ(f.SelectedColor(), clWhite);
        QTest::keyClick(&f, Qt::Key_P, Qt::ControlModifier);
        return int(QDialog::Accepted);
    }));
    EXPECT_EQ(color, 0x4080C0u);
    form.CanPick = couldPick;
    form.MousePos = mouse;
    form.ScreenPixel = pixel;
    form.ColorDialogRunner = {};
}

TEST(ColorChooser, WithoutScreenAccessCtrlPSaysSo)
{
    test::EnsureGuiApp();
    TColor color = clWhite;
    QString said;
    bool trackVisible = true;
    AskColor(color, clNone, [&](QDialog& d) {
        auto& f = Chooser(d);
        // With picking off, a pressed tick neither shows the tracking button nor changes the
        // colour, and Ctrl+P puts a message in lbTrack instead of picking.
        f.CanPick = false;
        f.TrackTick(true);
        trackVisible = f.ui->btTrack->isVisibleTo(&f);
        QTest::keyClick(&f, Qt::Key_P, Qt::ControlModifier);
        said = f.ui->lbTrack->text();
        return int(QDialog::Accepted);
    });
    EXPECT_FALSE(trackVisible);
    EXPECT_TRUE(said.contains(QStringLiteral("not available"))) << said.toStdString();
    EXPECT_EQ(color, clWhite);
}

TEST(ColorChooser, SixteenColours)
{
    test::EnsureGuiApp();
    struct Case {
        TColor in;
        const char* click; // nullptr: OK
        bool ok;
        TColor out;
    };
    // In the second row 0x123456 is none of the sixteen colours, so OK returns the white of bt1
    // and the incoming value is lost.
    const Case cases[] = {
        {clTeal, nullptr, true, clTeal},
        {0x123456, nullptr, true, clWhite}, // nothing matches: bt1 stays down
        {clWhite, "bt17", true, clPurple},
        {clTeal, "cancel", false, clTeal},
    };
    for (const Case& c : cases) {
        TColor color = c.in;
        const bool ok = AskColor16(color, [&](QDialog& d) {
            d.show();
            if (!c.click)
                return int(QDialog::Accepted);
            if (QLatin1String(c.click) == QLatin1String("cancel"))
                return int(QDialog::Rejected);
            QTest::mouseClick(d.findChild<TImageButton*>(QLatin1String(c.click)), Qt::LeftButton);
            return d.result();
        });
        EXPECT_EQ(ok, c.ok) << c.in;
        // After Cancel the caller's colour must be the one that went in, whatever the row's out
        // column says.
        EXPECT_EQ(color, c.ok ? c.out : c.in) << c.in;
    }
}

} // namespace
} // namespace glint
