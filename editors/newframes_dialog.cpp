/*
 * Asks for the number of new frames, their place and their content in a modal form. AskNewFrames
 * loads the caller's values into the controls and reads them back after OK.
 */
#include "editors/newframes_dialog.h"

#include "appbase/texts_ui.h"
#include "dialogs/value_dialogs.h"

#include "ui_fmNewFrame.h"

#include <QApplication>

namespace glint {

TNewFramesDialog::TNewFramesDialog(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::fmNewFrame>())
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    WatchEnterAndEsc(this, {ui->edCnt});
    connect(ui->btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btCancel, &QPushButton::clicked, this, &QDialog::reject);
    ApplyLanguageToForm(this);
}

TNewFramesDialog::~TNewFramesDialog() = default;

bool AskNewFrames(int& count, bool& before, bool& useCurrent, const TDialogRunner& runner)
{
    TNewFramesDialog form(QApplication::activeWindow());
    form.ui->edCnt->setValue(count);
    form.ui->rbBefore->setChecked(before);
    // Both radio buttons are set from one flag, so one of them is checked from the start.
    form.ui->rbAfter->setChecked(!before);
    form.ui->cbUseCurrent->setChecked(useCurrent);
    // On cancel the caller's three values stay untouched.
    if (ExecDialog(form, runner) != QDialog::Accepted)
        return false;
    count = NumberBoxValue(form.ui->edCnt);
    before = form.ui->rbBefore->isChecked();
    useCurrent = form.ui->cbUseCurrent->isChecked();
    return true;
}

} // namespace glint
