/*
 * Asks for one web address to search or for the entry of the address list to start from.
 * AskScanUrl fills the form from the caller's values, runs it and writes back only on OK. The
 * cbScan box decides between the two ways: it switches the controls of one on and those of the
 * other off, and an empty address passes only when the list is chosen. The links option travels as
 * a "**" in front of the address, taken off for the edit field and put back afterwards.
 */
#include "libraries/librarywindow_webask.h"

#include "platform/exception.h"
#include "appbase/appexception.h"
#include "appbase/texts_ui.h"

#include "ui_fmAskUrl.h"

namespace glint {

TScanAddressDialog::TScanAddressDialog(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::fmAskUrl>())
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    connect(ui->btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The toggled signal also fires for setChecked from code, so cbScanListClick switches the
    // controls too.
    connect(ui->cbScan, &QCheckBox::toggled, this, [this] { cbScanClick(); });
    connect(ui->cbScanList, &QComboBox::activated, this, [this] { cbScanListClick(); });
    ui->cbScan->setEnabled(false);
    // Nothing has toggled the box yet, so the first state of the controls is set by hand.
    cbScanClick();
    ApplyLanguageToForm(this);
}

TScanAddressDialog::~TScanAddressDialog() = default;

void TScanAddressDialog::cbScanClick()
{
    const bool list = ui->cbScan->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{ui->gbSource, ui->lbText, ui->lbURL, ui->edOpen, ui->cbfavicon,
                                                      ui->cbgif, ui->cbLinks})
        w->setEnabled(!list);
    ui->cbScanList->setEnabled(list);
}

void TScanAddressDialog::cbScanListClick() { ui->cbScan->setChecked(true); }

void TScanAddressDialog::FormCloseQuery()
{
    if (!ui->cbScan->isChecked() && ui->edOpen->text().trimmed().isEmpty())
        throw Exception(QStringLiteral("Internet address is required"));
}

// QDialog's accept and reject both end here, so the check covers OK and leaves Cancel alone. After
// a failed check the return skips QDialog::done, and the form stays open.
void TScanAddressDialog::done(int result)
{
    if (result == QDialog::Accepted) {
        try {
            FormCloseQuery();
        } catch (...) {
            HandleCurrentException();
            return;
        }
    }
    QDialog::done(result);
}

namespace {

// Addresses without a scheme are web addresses; https stays https.
QString WithScheme(const QString& address)
{
    for (const char* scheme : {"ftp:", "http:", "https:"})
        if (address.startsWith(QLatin1String(scheme), Qt::CaseInsensitive))
            return address;
    return QStringLiteral("http://") + address;
}

} // namespace

bool AskScanUrl(QString& address, bool& gif, bool& favicon, const QStringList& list, bool& fromList,
                int& startIndex, const TDialogRunner& runner)
{
    TScanAddressDialog form(QApplication::activeWindow());
    const bool links = address.startsWith(QLatin1String("**"));
    form.ui->edOpen->setText(links ? QString(address).remove(u'*') : address);
    form.ui->cbLinks->setChecked(links);
    form.ui->cbfavicon->setChecked(favicon);
    form.ui->cbgif->setChecked(gif);
    if (!list.isEmpty()) {
        form.ui->cbScanList->addItem(QStringLiteral("Auto"));
        form.ui->cbScanList->addItems(list);
        // Adding entries to an empty combo box selects the first one; -1 takes that back, so no
        // entry looks chosen.
        form.ui->cbScanList->setCurrentIndex(-1);
    }
    form.ui->cbScan->setEnabled(form.ui->cbScanList->count() > 0);
    if (ExecDialog(form, runner) != QDialog::Accepted)
        return false;
    address = form.ui->edOpen->text().trimmed();
    if (!address.isEmpty()) {
        // The scheme is added before the "**", because WithScheme looks at the start of the text.
        address = WithScheme(address);
        if (form.ui->cbLinks->isChecked())
            address = QStringLiteral("**") + address;
    }
    favicon = form.ui->cbfavicon->isChecked();
    gif = form.ui->cbgif->isChecked();
    fromList = form.ui->cbScan->isChecked();
    // Entry 0 is "Auto", so the first address, entry 1, gives 0 and "Auto" gives -1. No selection
    // is -1 and would give -2, which is raised to -1.
    startIndex = form.ui->cbScanList->currentIndex() - 1;
    if (startIndex < -1)
        startIndex = -1;
    return true;
}

} // namespace glint
