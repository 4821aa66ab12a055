// The two kept colour questions: first run, the editor-colour shortcuts, choices kept between
// runs, Cancel. The windows live for the whole program, so each test runs its steps in order.
#include "canvas/maskcolor_dialog.h"
#include "canvas/replacecolor_dialog.h"
#include "appbase/radiogroup.h"
#include "dialogs/color_dialogs.h"
#include "support/GuiApp.h"
#include "ui_fmMaskColor.h"
#include "ui_fmReplaceColor.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace glint {
namespace {

constexpr TColor kRed = 0x0000FF;
constexpr TColor kGreen = 0x00FF00;

TReplaceColorDialog& AsReplace(QDialog& d)
{
    auto& form = static_cast<TReplaceColorDialog&>(d);
    form.show();
    return form;
}

// Answers the shared colour chooser with a colour once it opens, noting its default colour.
void AnswerColorChooser(TColor color, TColor* seenDefault)
{
    QTimer::singleShot(0, [color, seenDefault] {
        TSelectColorDialog& chooser = SelectColorWindow();
        *seenDefault = chooser.DefaultColor;
        chooser.SelectValue(color);
        chooser.accept();
    });
}

TEST(ReplaceColorDialog, FirstRunEditorColorsAndKeptChoices)
{
    test::EnsureGuiApp();
    // First run: "Custom" fuchsia for the old colour, "Transparent" for the new, its button hidden.
    TColor oldColor = 1, newColor = 2;
    bool exchange = true;
    ASSERT_TRUE(ExecuteReplaceColor(kRed, kGreen, oldColor, newColor, exchange, [](QDialog& d) {
        TReplaceColorDialog& form = AsReplace(d);
        EXPECT_EQ(form.ui->rgOldColor->ItemIndex(), ccCustom);
        EXPECT_EQ(form.ui->rgNewColor->ItemIndex(), ccTransparent);
        EXPECT_FALSE(form.ui->btOldColor->isHidden());
        EXPECT_TRUE(form.ui->btNewColor->isHidden());
        EXPECT_FALSE(form.ui->btNewColor->isEnabled());
        EXPECT_TRUE(form.ui->btEditorColors->isEnabled());
        return int(QDialog::Accepted);
    }));
    EXPECT_EQ(oldColor, 0xFF00FFu);
    EXPECT_EQ(newColor, ColorTransparent);
    EXPECT_FALSE(exchange);

    // "Editor colors": A transparent, B red.
    ASSERT_TRUE(ExecuteReplaceColor(ColorTransparent, kRed, oldColor, newColor, exchange, [](QDialog& d) {
        TReplaceColorDialog& form = AsReplace(d);
        QTest::mouseClick(form.ui->btEditorColors, Qt::LeftButton);
        EXPECT_EQ(form.ui->rgOldColor->ItemIndex(), ccTransparent);
        EXPECT_EQ(form.ui->rgNewColor->ItemIndex(), ccCustom);
        EXPECT_TRUE(form.ui->btOldColor->isHidden());
        EXPECT_FALSE(form.ui->btNewColor->isHidden());
        EXPECT_TRUE(form.ui->btNewColor->isEnabled());
        form.ui->cbExchange->click();
        return int(QDialog::Accepted);
    }));
    EXPECT_EQ(oldColor, ColorTransparent);
    EXPECT_EQ(newColor, kRed);
    EXPECT_TRUE(exchange);

    // Colour A none: the shortcut is disabled; the second run starts from the first one's choices.
    TColor keptOld = 0, keptNew = 0;
    bool keptExchange = false;
    ASSERT_TRUE(ExecuteReplaceColor(ColorNone, kGreen, keptOld, keptNew, keptExchange, [](QDialog& d) {
        TReplaceColorDialog& form = AsReplace(d);
        EXPECT_FALSE(form.ui->btEditorColors->isEnabled());
        return int(QDialog::Accepted);
    }));
    EXPECT_EQ(keptOld, ColorTransparent);
    EXPECT_EQ(keptNew, kRed);
    EXPECT_TRUE(keptExchange);

    // Inverted colours and the old colour's chooser (magenta offered as its default); then Cancel
    // leaves the caller's variables although the window changed.
    TColor seenDefault = 0;
    TColor cancelOld = 7, cancelNew = 8;
    bool cancelExchange = false;
    EXPECT_FALSE(ExecuteReplaceColor(ColorInverted, ColorInverted, cancelOld, cancelNew, cancelExchange,
                                     [&](QDialog& d) {
                                         TReplaceColorDialog& form = AsReplace(d);
                                         QTest::mouseClick(form.ui->btEditorColors, Qt::LeftButton);
                                         EXPECT_EQ(form.ui->rgOldColor->ItemIndex(), ccInverted);
                                         EXPECT_EQ(form.ui->rgNewColor->ItemIndex(), ccInverted);
                                         form.ui->rgOldColor->SetItemIndex(ccCustom);
                                         AnswerColorChooser(kGreen, &seenDefault);
                                         QTest::mouseClick(form.ui->btOldColor, Qt::LeftButton);
                                         EXPECT_EQ(form.OldResult(), kGreen);
                                         EXPECT_EQ(form.NewResult(), ColorInverted);
                                         return int(QDialog::Rejected);
                                     }));
    EXPECT_EQ(seenDefault, 0xFF00FFu);
    EXPECT_EQ(cancelOld, 7u);
    EXPECT_EQ(cancelNew, 8u);
    EXPECT_FALSE(cancelExchange);
    EXPECT_TRUE(fmReplaceColor().isHidden()); // kept, not freed

    // The new colour's chooser offers no default.
    ASSERT_TRUE(ExecuteReplaceColor(kRed, kRed, oldColor, newColor, exchange, [&](QDialog& d) {
        TReplaceColorDialog& form = AsReplace(d);
        form.ui->rgNewColor->SetItemIndex(ccCustom);
        AnswerColorChooser(0xFFFF00, &seenDefault);
        QTest::mouseClick(form.ui->btNewColor, Qt::LeftButton);
        return int(QDialog::Accepted);
    }));
    EXPECT_EQ(seenDefault, clNone);
    EXPECT_EQ(oldColor, kGreen);
    EXPECT_EQ(newColor, 0xFFFF00u);
}

TEST(MaskColorDialog, EditorColorsAndKeptChoices)
{
    test::EnsureGuiApp();
    auto form = [](QDialog& d) -> TMaskColorDialog& {
        d.show();
        return static_cast<TMaskColorDialog&>(d);
    };
    TColor mask = 5;
    ASSERT_TRUE(ExecuteMaskColor(kRed, ColorTransparent, mask, [&](QDialog& d) {
        TMaskColorDialog& f = form(d);
        EXPECT_EQ(f.ItemIndex(), ccCustom);
        EXPECT_TRUE(f.ui->btMaskColor->isEnabled());
        QTest::mouseClick(f.ui->btEditorBG, Qt::LeftButton); // a transparent background
        EXPECT_EQ(f.ItemIndex(), ccTransparent);
        EXPECT_FALSE(f.ui->btMaskColor->isEnabled());
        EXPECT_FALSE(f.ui->btMaskColor->isHidden()); // stays shown
        return int(QDialog::Accepted);
    }));
    EXPECT_EQ(mask, ColorTransparent);

    // The next run keeps "Transparent"; the foreground shortcut takes an ordinary colour.
    ASSERT_TRUE(ExecuteMaskColor(kRed, kGreen, mask, [&](QDialog& d) {
        TMaskColorDialog& f = form(d);
        EXPECT_EQ(f.ItemIndex(), ccTransparent);
        QTest::mouseClick(f.ui->btEditorFG, Qt::LeftButton);
        EXPECT_EQ(f.ItemIndex(), ccCustom);
        EXPECT_TRUE(f.ui->btMaskColor->isEnabled());
        return int(QDialog::Accepted);
    }));
    EXPECT_EQ(mask, kRed);

    // An inverted foreground counts as transparent; no foreground disables both shortcuts.
    ASSERT_TRUE(ExecuteMaskColor(ColorInverted, kGreen, mask, [&](QDialog& d) {
        QTest::mouseClick(form(d).ui->btEditorFG, Qt::LeftButton);
        return int(QDialog::Accepted);
    }));
    EXPECT_EQ(mask, ColorTransparent);
    ASSERT_FALSE(ExecuteMaskColor(ColorNone, kGreen, mask, [&](QDialog& d) {
        TMaskColorDialog& f = form(d);
        EXPECT_FALSE(f.ui->btEditorFG->isEnabled());
        EXPECT_FALSE(f.ui->btEditorBG->isEnabled());
        f.ui->rgMaskColor->SetItemIndex(ccCustom);
        return int(QDialog::Rejected);
    }));
    EXPECT_EQ(mask, ColorTransparent);

    // No item chosen: OK leaves the colour.
    mask = 0x123456;
    ASSERT_TRUE(ExecuteMaskColor(kRed, kGreen, mask, [&](QDialog& d) {
        form(d).ui->rgMaskColor->SetItemIndex(-1);
        return int(QDialog::Accepted);
    }));
    EXPECT_EQ(mask, 0x123456u);
}

} // namespace
} // namespace glint
