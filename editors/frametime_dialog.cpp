/*
 * Asks for a frame time and whether it applies to all frames. AskFrameTime loads the caller's time
 * into the box, runs the dialog and writes both results back only on acceptance, so time and all
 * stay untouched after a cancel.
 */
#include "editors/frametime_dialog.h"

#include "editors/model/iconeditor_preview.h"
#include "appbase/texts_ui.h"
#include "dialogs/value_dialogs.h"

#include "ui_fmAskFrameTime.h"

#include <QApplication>

namespace glint {

TFrameTimeDialog::TFrameTimeDialog(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::fmAskFrameTime>())
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Set before AskFrameTime fills the box, so a time outside the limits shows as the nearest
    // one.
    ui->edTime->setRange(MinFrameTime, MaxFrameTime);
    WatchEnterAndEsc(this, {ui->edTime});
    connect(ui->btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btCancel, &QPushButton::clicked, this, &QDialog::reject);
    ApplyLanguageToForm(this);
}

TFrameTimeDialog::~TFrameTimeDialog() = default;

bool AskFrameTime(int& time, bool& all, const TDialogRunner& runner)
{
    TFrameTimeDialog form(QApplication::activeWindow());
    form.ui->edTime->setValue(time);
    form.ui->cbAll->setChecked(false);
    if (ExecDialog(form, runner) != QDialog::Accepted)
        return false;
    time = NumberBoxValue(form.ui->edTime);
    all = form.ui->cbAll->isChecked();
    return true;
}

} // namespace glint
