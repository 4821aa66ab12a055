/*
 * Asks for the old and the new colour of a replacement in one window that is reused from run to
 * run. Each side's answer lives in two places, the radio group's item and the colour behind its
 * button; SelectColorChoice sets them from a colour code and ColorChoiceResult turns them back
 * into one. ExecuteReplaceColor puts the caller's colours in before the dialog runs and reads the
 * results only after OK, so a cancelled run leaves the output arguments as they were.
 */
#include "canvas/replacecolor_dialog.h"

#include "canvas/effect_dialogs_base.h"
#include "appbase/appexception.h"
#include "appbase/radiogroup.h"
#include "dialogs/color_dialogs.h"
#include "appbase/texts_ui.h"
#include "ui_fmReplaceColor.h"

#include <QPointer>
#include <QRadioButton>

namespace glint {

void SelectColorChoice(TRadioGroup* group, QPushButton* button, TColor& buttonColor, TColor color)
{
    if (color == ColorNone)
        return;
    // A group with two items (Count 2, ccInverted 2) fails this test, so an inverted colour falls
    // through to the next branch and selects Transparent instead.
    if (color == ColorInverted && group->Count() > ccInverted) {
        group->SetItemIndex(ccInverted);
    } else if (color == ColorTransparent || color == ColorInverted) {
        group->SetItemIndex(ccTransparent);
    } else {
        group->SetItemIndex(ccCustom);
        buttonColor = color;
        ShowButtonColor(button, color);
    }
}

TColor ColorChoiceResult(const TRadioGroup* group, TColor buttonColor)
{
    switch (group->ItemIndex()) {
    case ccTransparent:
        return ColorTransparent;
    case ccInverted:
        return ColorInverted;
    // Custom and any index without a case of its own give the button's colour.
    default:
        return buttonColor;
    }
}

TReplaceColorDialog::TReplaceColorDialog(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::fmReplaceColor>())
{
    ui->setupUi(this);
    ApplyLanguageToForm(this);
    ShowButtonColor(ui->btOldColor, OldColor);
    ShowButtonColor(ui->btNewColor, NewColor);
    // Changing the choice toggles two radio buttons, so RadioClick runs twice. That does no harm,
    // as it only derives the button states from the current items.
    for (const TRadioGroup* g : {ui->rgOldColor, ui->rgNewColor})
        for (QRadioButton* b : g->Buttons())
            connect(b, &QRadioButton::toggled, this, Guard([this] { RadioClick(); }));
    connect(ui->btOldColor, &QPushButton::clicked, this, Guard([this] { OldColorClick(); }));
    connect(ui->btNewColor, &QPushButton::clicked, this, Guard([this] { NewColorClick(); }));
    connect(ui->btEditorColors, &QPushButton::clicked, this, Guard([this] { EditorColorsClick(); }));
    connect(ui->btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btCancel, &QPushButton::clicked, this, &QDialog::reject);
    RadioClick();
}

TReplaceColorDialog::~TReplaceColorDialog() = default;

void TReplaceColorDialog::RadioClick()
{
    const bool oldCustom = ui->rgOldColor->ItemIndex() == ccCustom;
    ui->btOldColor->setEnabled(oldCustom);
    ui->btOldColor->setVisible(oldCustom);
    const bool newCustom = ui->rgNewColor->ItemIndex() == ccCustom;
    ui->btNewColor->setEnabled(newCustom);
    ui->btNewColor->setVisible(newCustom);
}

void TReplaceColorDialog::OldColorClick()
{
    if (AskColor(OldColor, 0xFF00FF))
        ShowButtonColor(ui->btOldColor, OldColor);
}

void TReplaceColorDialog::NewColorClick()
{
    if (AskColor(NewColor, clNone))
        ShowButtonColor(ui->btNewColor, NewColor);
}

void TReplaceColorDialog::EditorColorsClick()
{
    // Without ColorA neither side is changed, even if ColorB is set. A missing ColorB alone leaves
    // just the new side as it is.
    if (ColorA == ColorNone)
        return;
    SelectColorChoice(ui->rgOldColor, ui->btOldColor, OldColor, ColorA);
    SelectColorChoice(ui->rgNewColor, ui->btNewColor, NewColor, ColorB);
}

TColor TReplaceColorDialog::OldResult() const
{
    return ColorChoiceResult(ui->rgOldColor, OldColor);
}

TColor TReplaceColorDialog::NewResult() const
{
    return ColorChoiceResult(ui->rgNewColor, NewColor);
}

TReplaceColorDialog& fmReplaceColor()
{
    // Kept for the run, so the last choices are offered again.
    static QPointer<TReplaceColorDialog> window;
    // The QPointer turns null if the window is deleted elsewhere, and the next call then makes a
    // new one with the initial colours.
    if (!window)
        window = new TReplaceColorDialog();
    return *window;
}

bool ExecuteReplaceColor(TColor colorA, TColor colorB, TColor& oldColor, TColor& newColor, bool& exchange,
                         const TDialogRunner& runner)
{
    TReplaceColorDialog& form = fmReplaceColor();
    CenterAtCursor(&form);
    form.ColorA = colorA;
    form.ColorB = colorB;
    // The editor's colours can be taken over only when there is a ColorA, matching the test in
    // EditorColorsClick.
    form.ui->btEditorColors->setEnabled(colorA != ColorNone);
    form.RadioClick();
    const bool ok = ExecDialog(form, runner) == QDialog::Accepted;
    if (ok) {
        oldColor = form.OldResult();
        newColor = form.NewResult();
        exchange = form.ui->cbExchange->isChecked();
    }
    form.hide();
    return ok;
}

} // namespace glint
