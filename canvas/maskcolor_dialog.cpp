/*
 * Asks for a mask colour with one window that is created on demand and reused. ExecuteMaskColor
 * gives it the editor colours for the run, shows it and reads the choice back, while the radio
 * choice and the custom colour carry over to the next run.
 */
#include "canvas/maskcolor_dialog.h"

#include "canvas/effect_dialogs_base.h"
#include "canvas/replacecolor_dialog.h"
#include "appbase/appexception.h"
#include "appbase/radiogroup.h"
#include "dialogs/color_dialogs.h"
#include "appbase/texts_ui.h"
#include "ui_fmMaskColor.h"

#include <QPointer>
#include <QRadioButton>

namespace glint {

TMaskColorDialog::TMaskColorDialog(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::fmMaskColor>())
{
    ui->setupUi(this);
    ApplyLanguageToForm(this);
    ShowButtonColor(ui->btMaskColor, MaskColor);
    // A radio button emits toggled both when it gains and when it loses the check, so one switch
    // can run RadioClick twice; it only recomputes the enabled state.
    for (QRadioButton* b : ui->rgMaskColor->Buttons())
        connect(b, &QRadioButton::toggled, this, Guard([this] { RadioClick(); }));
    connect(ui->btMaskColor, &QPushButton::clicked, this, Guard([this] { MaskColorClick(); }));
    connect(ui->btEditorFG, &QPushButton::clicked, this, Guard([this] { EditorFGClick(); }));
    connect(ui->btEditorBG, &QPushButton::clicked, this, Guard([this] { EditorBGClick(); }));
    connect(ui->btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btCancel, &QPushButton::clicked, this, &QDialog::reject);
    RadioClick();
}

TMaskColorDialog::~TMaskColorDialog() = default;

void TMaskColorDialog::RadioClick()
{
    ui->btMaskColor->setEnabled(ItemIndex() == ccCustom);
}

void TMaskColorDialog::MaskColorClick()
{
    if (AskColor(MaskColor, 0xFF00FF))
        ShowButtonColor(ui->btMaskColor, MaskColor);
}

void TMaskColorDialog::EditorFGClick()
{
    SelectColorChoice(ui->rgMaskColor, ui->btMaskColor, MaskColor, Foreground);
}

void TMaskColorDialog::EditorBGClick()
{
    SelectColorChoice(ui->rgMaskColor, ui->btMaskColor, MaskColor, Background);
}

int TMaskColorDialog::ItemIndex() const
{
    return ui->rgMaskColor->ItemIndex();
}

// ExecuteMaskColor asks for this only after ItemIndex has shown that an item is chosen.
TColor TMaskColorDialog::Result() const
{
    return ColorChoiceResult(ui->rgMaskColor, MaskColor);
}

TMaskColorDialog& fmMaskColor()
{
    // QPointer turns null if the window is destroyed, so the next call makes a new one instead of
    // using a dangling pointer.
    static QPointer<TMaskColorDialog> window;
    if (!window)
        window = new TMaskColorDialog();
    return *window;
}

bool ExecuteMaskColor(TColor foreground, TColor background, TColor& maskColor, const TDialogRunner& runner)
{
    TMaskColorDialog& form = fmMaskColor();
    CenterAtCursor(&form);
    form.Foreground = foreground;
    form.Background = background;
    form.ui->btEditorFG->setEnabled(foreground != ColorNone);
    form.ui->btEditorBG->setEnabled(foreground != ColorNone);
    // The radio choice is left from the previous run, so the colour button's state is worked out
    // again before showing.
    form.RadioClick();
    const bool ok = ExecDialog(form, runner) == QDialog::Accepted;
    // OK with no item chosen still returns true, so a true result alone does not mean that
    // maskColor was written.
    if (ok && form.ItemIndex() >= 0)
        maskColor = form.Result();
    form.hide();
    return ok;
}

} // namespace glint
