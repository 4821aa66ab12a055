/*
 * Edits a list of file masks that the caller holds as one separated string. Fill splits the string
 * into rows, the buttons and the Enter key change the rows, and ListText joins them again. After
 * each change ShowSelected copies the selected row to the edit field. Separator has to be set
 * before Fill or ListText runs.
 */
#include "dialogs/filetypes_dialog.h"

#include "foundation/strings.h"

#include "ui_fmEditFileTypes.h"

#include <QApplication>
#include <QKeyEvent>

namespace glint {

TFileTypesDialog::TFileTypesDialog(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::fmEditFileTypes>())
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Lets eventFilter see Enter before the line edit and the dialog's default button do.
    ui->edMask->installEventFilter(this);
    connect(ui->btAdd, &QPushButton::clicked, this, [this] { AddMask(); });
    connect(ui->btDel, &QPushButton::clicked, this, [this] { DeleteMask(); });
    connect(ui->ntDef, &QPushButton::clicked, this, [this] { Fill(DefaultList); });
    connect(ui->lb, &QListWidget::itemClicked, this, [this] { ShowSelected(); });
    connect(ui->btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btCancel, &QPushButton::clicked, this, &QDialog::reject);
    ui->edMask->setFocus();
}

TFileTypesDialog::~TFileTypesDialog() = default;

// The current item can be unselected, for instance after a Ctrl+click; the field is then emptied.
void TFileTypesDialog::ShowSelected()
{
    const QListWidgetItem* item = ui->lb->currentItem();
    ui->edMask->setText(item && item->isSelected() ? item->text() : QString());
}

// Replaces the rows with lower-case masks and drops empty parts: with ';' as separator,
// "*.ICO;;*.cur" gives "*.ico" and "*.cur".
void TFileTypesDialog::Fill(const QString& text)
{
    QStringList masks;
    SplitString(text.toLower(), Separator, masks);
    ui->lb->clear();
    for (const QString& mask : masks)
        if (!mask.isEmpty())
            ui->lb->addItem(mask);
    if (ui->lb->count() > 0)
        ui->lb->setCurrentRow(0);
    ShowSelected();
}

// Duplicates are found regardless of case: typing "*.ICO" while "*.ico" is listed just selects
// that row. A new mask goes to the top with its case as typed.
void TFileTypesDialog::AddMask()
{
    const QString typed = ui->edMask->text().trimmed();
    if (typed.isEmpty())
        return;
    const QString lower = typed.toLower();
    int found = -1;
    for (int i = 0; i < ui->lb->count() && found < 0; ++i)
        if (ui->lb->item(i)->text().toLower() == lower)
            found = i;
    if (found >= 0) {
        ui->lb->setCurrentRow(found);
    } else {
        ui->lb->insertItem(0, typed);
        ui->lb->setCurrentRow(0);
    }
    ShowSelected();
}

void TFileTypesDialog::DeleteMask()
{
    const int row = ui->lb->currentRow();
    if (row < 0)
        return;
    // takeItem hands ownership to the caller, so the item must be deleted here.
    delete ui->lb->takeItem(row);
    // Selects the row that moved up, or the new last one: deleting row 2 of three leaves two rows,
    // and min(2, 1) selects row 1.
    if (ui->lb->count() > 0)
        ui->lb->setCurrentRow(std::min(row, ui->lb->count() - 1));
    ShowSelected();
}

QString TFileTypesDialog::ListText() const
{
    QStringList items;
    for (int i = 0; i < ui->lb->count(); ++i) {
        const QString mask = ui->lb->item(i)->text().trimmed();
        if (!mask.isEmpty())
            items << mask;
    }
    return items.join(Separator);
}

bool TFileTypesDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->edMask && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            AddMask();
            // Consuming the key keeps Enter from also pressing the default button, which could
            // close the dialog.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// `text` is rewritten on OK alone. DefaultList may follow Fill because it is read when the default
// button is clicked.
bool EditFileMasks(QString& text, QChar separator, const QString& defaultText, const TDialogRunner& runner)
{
    TFileTypesDialog form(QApplication::activeWindow());
    PlaceRightOfCursor(&form);
    form.Separator = separator;
    form.Fill(text);
    form.DefaultList = defaultText;
    if (ExecDialog(form, runner) != QDialog::Accepted)
        return false;
    text = form.ListText();
    return true;
}

} // namespace glint
