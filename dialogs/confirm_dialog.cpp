/*
 * Puts a modal question and tells the caller whether OK ended it. Both public functions go through
 * Ask, which builds a new form for each call, so no tick or text carries over from the last
 * question.
 */
#include "dialogs/confirm_dialog.h"

#include "appbase/model/texts.h"
#include "appbase/texts_ui.h"

#include "ui_fmConfirm.h"

#include <QApplication>
#include <QStyle>

namespace glint {

TConfirmDialog::TConfirmDialog(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::fmConfirm>())
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    const int side = 32;
    ui->im->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(side, side));
    connect(ui->btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btCancel, &QPushButton::clicked, this, &QDialog::reject);
    ApplyLanguageToForm(this);
}

// Defaulted here because unique_ptr needs the complete Ui::fmConfirm to delete it, and the header
// only declares that class.
TConfirmDialog::~TConfirmDialog() = default;

namespace {

bool Ask(const QString& message, bool& askAgain, const TDialogRunner& runner, bool information)
{
    TConfirmDialog form(QApplication::activeWindow());
    if (information)
        form.setWindowTitle(MsgText(msgInformation));
    form.ui->cbFuture->setVisible(askAgain);
    form.ui->cbFuture->setChecked(false);
    form.ui->lb->setText(message);
    if (ExecDialog(form, runner) != QDialog::Accepted)
        return false;
    // Ticked means do not ask, while the flag means ask, so a ticked box gives false.
    askAgain = !form.ui->cbFuture->isChecked();
    return true;
}

} // namespace

bool AskConfirmation(const QString& message, bool& askAgain, const TDialogRunner& runner)
{
    return Ask(message, askAgain, runner, false);
}

bool AskInformation(const QString& message, bool& askAgain, const TDialogRunner& runner)
{
    return Ask(message, askAgain, runner, true);
}

} // namespace glint
