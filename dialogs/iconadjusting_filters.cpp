/*
 * Lets the user pick one resampling filter by row number, reporting rows to a callback while the
 * dialog is still open. OK and a double click both end in done(), which can refuse them; the
 * caller gets the row or -1.
 */
#include "dialogs/iconadjusting_filters.h"

#include "appbase/appexception.h"
#include "ui_fmSelectRF.h"

namespace glint {

QString SListItemNotSelected = QStringLiteral("List item not selected");

const QStringList& ResampleFilterNames()
{
    // The position is the filter's number, 0 "None" to 9 "Auto", so reordering changes what a
    // returned row means.
    static const QStringList names = {"None",     "Triangle", "Hermite", "Bell",   "BSpline",
                                      "Lanczos3", "Mitchell", "Nearest", "Linear", "Auto"};
    return names;
}

TResampleFilterDialog::TResampleFilterDialog(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::fmSelectRF>())
{
    ui->setupUi(this);
    ui->ListBox->addItems(ResampleFilterNames());
    connect(ui->btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btCancel, &QPushButton::clicked, this, &QDialog::reject);
    const auto chosen = Guard([this] {
        if (OnClick && ui->ListBox->currentRow() >= 0)
            OnClick(ui->ListBox->currentRow());
    });
    // The keys move the choice as the mouse does; a click on the chosen entry changes no row.
    connect(ui->ListBox, &QListWidget::currentRowChanged, this, chosen);
    // Clicking a new row fires both signals, so OnClick can run twice with the same row.
    connect(ui->ListBox, &QListWidget::itemClicked, this, chosen);
    connect(ui->ListBox, &QListWidget::itemDoubleClicked, this, Guard([this] { accept(); }));
}

TResampleFilterDialog::~TResampleFilterDialog() = default;

void TResampleFilterDialog::done(int result)
{
    // Only accepting needs a chosen row; Cancel passes without one.
    if (result == QDialog::Accepted && ui->ListBox->currentRow() < 0 && ui->ListBox->count() > 0) {
        ShowMessage(SListItemNotSelected);
        return;
    }
    QDialog::done(result);
}

int SelectResampleFilter(int current, const std::function<void(int)>& onClick, const TDialogRunner& runner)
{
    TResampleFilterDialog form;
    form.ui->ListBox->setCurrentRow(current);
    // Set after the starting row, so preselecting it does not call back.
    form.OnClick = onClick;
    PlaceLeftOfCursor(&form);
    // Rows already reported through onClick are not undone here; on -1 that is left to the caller.
    if (ExecDialog(form, runner) != QDialog::Accepted)
        return -1;
    return form.ui->ListBox->currentRow();
}

} // namespace glint
