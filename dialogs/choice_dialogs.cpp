#include "dialogs/choice_dialogs.h"

#include "platform/exception.h"
#include "platform/inifile.h"
#include "appbase/appexception.h"
#include "appbase/radiogroup.h"
#include "appbase/model/settings.h"
#include "dialogs/dialogparts.h"
#include "appbase/texts_ui.h"
#include "dialogs/value_dialogs.h"

#include "ui_fmListBoxSelect.h"
#include "ui_fmSelPaste.h"
#include "ui_fmSetCursorHotSpot.h"

#include <QApplication>

namespace glint {

namespace {

const QString LastSection = QStringLiteral("Last");
const QString PasteAsBmpKey = QStringLiteral("PasteAsBMP");

} // namespace

THotSpotDialog::THotSpotDialog(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::fmSetCursorHotSpot>())
{
    ui->setupUi(this);
    NoHelpButton(this);
    WatchEnterAndEsc(this, {ui->edX, ui->edY});
    connect(ui->btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btCancel, &QPushButton::clicked, this, &QDialog::reject);
    ui->edX->setFocus();
    ApplyLanguageToForm(this);
}

THotSpotDialog::~THotSpotDialog() = default;

void THotSpotDialog::done(int result)
{
    X = NumberBoxValue(ui->edX);
    Y = NumberBoxValue(ui->edY);
    QDialog::done(result);
}

bool AskCursorHotSpot(uint32_t& hotSpot, const TDialogRunner& runner)
{
    THotSpotDialog form(QApplication::activeWindow());
    form.ui->edX->setValue(HotSpotX(hotSpot));
    form.ui->edY->setValue(HotSpotY(hotSpot));
    if (ExecDialog(form, runner) != QDialog::Accepted)
        return false;
    hotSpot = MakeHotSpot(form.X, form.Y);
    return true;
}

TListSelectDialog::TListSelectDialog(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::fmListBoxSelect>())
{
    ui->setupUi(this);
    NoHelpButton(this);
    const auto ok = Guard([this] {
        CheckSelection();
        accept();
    });
    connect(ui->btOk, &QPushButton::clicked, this, ok);
    connect(ui->ListBox, &QListWidget::itemDoubleClicked, this, ok);
    connect(ui->btCancel, &QPushButton::clicked, this, &QDialog::reject);
    ApplyLanguageToForm(this);
}

TListSelectDialog::~TListSelectDialog() = default;

void TListSelectDialog::CheckSelection() const
{
    if (ui->ListBox->count() > 0 && ui->ListBox->currentRow() < 0)
        throw Exception(QStringLiteral("List item not selected"));
}

int SelectFromList(const QString& caption, const QString& prompt, const QStringList& lines, int index,
                   const TDialogRunner& runner)
{
    TListSelectDialog form(QApplication::activeWindow());
    if (!caption.isEmpty())
        form.setWindowTitle(caption);
    form.ui->lbText->setText(prompt);
    if (prompt.isEmpty())
        form.ui->lbText->setFixedHeight(12);
    form.ui->ListBox->addItems(lines);
    form.ui->ListBox->setCurrentRow(index >= 0 && index < lines.size() ? index : -1);
    if (ExecDialog(form, runner) != QDialog::Accepted)
        return -1;
    return form.ui->ListBox->currentRow();
}

TPasteChoiceDialog::TPasteChoiceDialog(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::fmSelPaste>())
{
    ui->setupUi(this);
    NoHelpButton(this);
    ApplyLanguageToForm(this);
    const TIniFile ini(GetConfigFileName());
    ui->rg->SetItemIndex(ini.ReadBool(LastSection, PasteAsBmpKey, false) ? 1 : 0);
    connect(ui->btOk, &QPushButton::clicked, this, Guard([this] {
        const int choice = ui->rg->ItemIndex();
        if (choice < 0)
            return;
        TIniFile ini(GetConfigFileName());
        ini.WriteBool(LastSection, PasteAsBmpKey, choice == 1);
        accept();
    }));
    connect(ui->btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TPasteChoiceDialog::~TPasteChoiceDialog() = default;

bool AskPasteFormat(bool& asMetafile, int& remembered, const TDialogRunner& runner)
{
    TPasteChoiceDialog form(QApplication::activeWindow());
    if (ExecDialog(form, runner) != QDialog::Accepted) {
        remembered = 0;
        return false;
    }
    asMetafile = form.ui->rg->ItemIndex() == 0;
    if (form.ui->cbFuture->isChecked())
        remembered = asMetafile ? 1 : 2;
    return true;
}

} // namespace glint
