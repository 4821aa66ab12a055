/*
 * Drives the confirmation dialog and the translation of forms without a user at the screen. The
 * dialog tests hand AskConfirmation and AskInformation a runner that gets the finished dialog,
 * sets its tick box and returns the answer; the tests then compare the result and the caller's
 * flag. The translation tests feed section lines or a language name to a form and read back its
 * captions, hints and items. Message texts and Language live outside the form, so a test that
 * depends on them sets them first.
 */
#include "dialogs/confirm_dialog.h"
#include "appbase/model/texts.h"
#include "appbase/texts_ui.h"
#include "support/GuiApp.h"

#include "ui_fmConfirm.h"

#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace glint {
namespace {

struct Answer {
    bool tick;
    bool ok;
};

TDialogRunner Runner(Answer answer, bool* boxShown = nullptr, QString* caption = nullptr)
{
    // The lambda copies the answer and both pointers, so the variables they point to must outlive
    // the run. A null pointer leaves that report out.
    return [=](QDialog& dialog) {
        auto& form = static_cast<TConfirmDialog&>(dialog);
        // isHidden tells whether the box itself was hidden. isVisible would be false in every case
        // here, since this runner does not show the dialog.
        if (boxShown)
            *boxShown = !form.ui->cbFuture->isHidden();
        if (caption)
            *caption = form.windowTitle();
        if (answer.tick)
            form.ui->cbFuture->setChecked(true);
        return int(answer.ok ? QDialog::Accepted : QDialog::Rejected);
    };
}

TEST(Confirm, TheAskAgainFlagChangesOnlyOnOk)
{
    test::EnsureGuiApp();
    struct Case {
        bool flagBefore;
        Answer answer;
        bool result, flagAfter, boxShown;
    };
    const Case cases[] = {
        {false, {false, true}, true, true, false}, // hidden box, OK: the flag becomes true
        {true, {true, false}, false, true, true},  // ticked, Cancel: unchanged
        {true, {true, true}, true, false, true},   // ticked, OK: never ask again
        {true, {false, true}, true, true, true},
    };
    for (const Case& c : cases) {
        bool flag = c.flagBefore;
        bool shown = false;
        QString caption;
        EXPECT_EQ(AskConfirmation(QStringLiteral("Clear?"), flag, Runner(c.answer, &shown, &caption)), c.result);
        EXPECT_EQ(flag, c.flagAfter);
        EXPECT_EQ(shown, c.boxShown);
        EXPECT_EQ(caption, QStringLiteral("Confirmation"));
    }
    bool flag = true;
    QString caption;
    AskInformation(QStringLiteral("Note"), flag, Runner({false, true}, nullptr, &caption));
    EXPECT_EQ(caption, QStringLiteral("Information"));
}

TEST(Confirm, EscapeCancels)
{
    test::EnsureGuiApp();
    bool flag = true;
    const bool result = AskConfirmation(QStringLiteral("Go?"), flag, [](QDialog& d) {
        // The box is ticked before Escape, so a flag that is still true shows that cancelling
        // dropped the tick.
        auto& form = static_cast<TConfirmDialog&>(d);
        form.ui->cbFuture->setChecked(true);
        d.show();
        // QDialog answers Escape with reject(), which leaves Rejected in result().
        QTest::keyClick(&d, Qt::Key_Escape);
        return d.result();
    });
    EXPECT_FALSE(result);
    EXPECT_TRUE(flag);
}

TEST(Translate, FormSectionSetsCaptionsHintsAndItems)
{
    test::EnsureGuiApp();
    TConfirmDialog form;
    auto* group = new QGroupBox(&form);
    group->setObjectName(QStringLiteral("rgKind"));
    for (int i = 0; i < 3; ++i)
        new QRadioButton(QStringLiteral("r%1").arg(i), group);
    auto* combo = new QComboBox(&form);
    combo->setObjectName(QStringLiteral("cbList"));
    combo->addItems({QStringLiteral("x"), QStringLiteral("y")});
    auto* apply = new QPushButton(&form);
    apply->setObjectName(QStringLiteral("btApply"));
    const QStringList lines{
        QStringLiteral("[fmConfirm]"),
        QStringLiteral("Caption=Frage"),
        QStringLiteral("btOk=Ja|Sagt ja"),
        QStringLiteral("lb=Nur ein Hinweis"),
        QStringLiteral("rgKind=Eins!Zwei!Drei!||Art|Welche Art"),
        QStringLiteral("cbList=A!B!C!||egal|Liste"),
        QStringLiteral(""),
        QStringLiteral("btCancel=Too late"),
    };
    SetMsgText(msgApply, QStringLiteral("Anwenden"));
    TranslateFormLines(lines, &form);
    // Reset at once, so that the changed text does not carry over into other tests.
    ResetMessageTexts();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Frage"));
    EXPECT_EQ(form.ui->btOk->text(), QStringLiteral("Ja"));
    EXPECT_EQ(form.ui->btOk->toolTip(), QStringLiteral("Sagt ja"));
    // Without "|" the whole value is the hint and the caption stays.
    EXPECT_EQ(form.ui->lb->toolTip(), QStringLiteral("Nur ein Hinweis"));
    EXPECT_TRUE(form.ui->lb->text().isEmpty());
    // Buttons named like the standard ones take the message texts.
    EXPECT_EQ(form.ui->btCancel->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(apply->text(), QStringLiteral("Anwenden"));
    const auto radios = group->findChildren<QRadioButton*>();
    EXPECT_EQ(radios[1]->text(), QStringLiteral("Zwei"));
    EXPECT_EQ(group->title(), QStringLiteral("Art"));
    // The two items from above are replaced, not added to: A, B and C make 3, where appending
    // would give 5.
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->toolTip(), QStringLiteral("Liste"));
}

TEST(Translate, NothingHappensWithoutALanguage)
{
    test::EnsureGuiApp();
    // Language is shared by the whole program, so an earlier test could have left a value in it.
    Language.clear();
    TConfirmDialog form;
    ApplyLanguageToForm(&form);
    EXPECT_EQ(form.ui->btOk->text(), QStringLiteral("OK"));
    // A language whose file is missing changes nothing either.
    SetLanguage(QStringLiteral("no-such-language"));
    EXPECT_TRUE(Language.isEmpty());
}

} // namespace
} // namespace glint
