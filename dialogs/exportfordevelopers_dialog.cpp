/*
 * Asks for the target of a developer export and turns the answers into plain values.
 * ExecuteExportForDev builds the form, lets SetSizes fill the list and load the stored settings,
 * runs it, and parses the controls after OK. CheckAndClose stands between the OK button and
 * accept, so a click on OK closes the window only with a folder, a format and a size. The chosen
 * format also governs the background box through rgFormatClick. The destructor stores the
 * settings, so each run starts from the last one.
 */
#include "dialogs/exportfordevelopers_dialog.h"

#include "platform/exception.h"
#include "platform/inifile.h"
#include "appbase/appexception.h"
#include "appbase/radiogroup.h"
#include "appbase/model/settings.h"
#include "dialogs/color_dialogs.h"
#include "dialogs/dialogparts.h"
#include "dialogs/model/exportnames.h"
#include "appbase/texts_ui.h"
#include "dialogs/exportlibraryitems_dialogs.h"
#include "iconformats/fileformats.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace glint {

namespace {

const QString kSection = QStringLiteral("ExportForDev");
constexpr TColor kMagenta = 0xFF00FF;

} // namespace

TExportForDevelopersDialog::TExportForDevelopersDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmExportImagesForDev"));
    setWindowTitle(QStringLiteral("Export Selected Icons for Developer Tools"));
    NoHelpButton(this);
    // Creates the button as well: btDestFolder is set through the reference and has no value
    // before this call.
    edDir = MakeFolderEdit(this, btDestFolder);
    rgFormat = NamedGroup(this, "rgFormat", QStringLiteral("Target file format"), DevExportTypeItems());
    lbSize = new QListWidget(this);
    lbSize->setObjectName(QStringLiteral("lbSize"));
    cbBGColor = NamedCheck(this, "cbBGColor", QStringLiteral("Background color"));
    btColor = NamedButton(this, "btColor", QString());
    btColor->setFixedSize(40, 22);
    cbOver = NamedCheck(this, "cbOver", QStringLiteral("Overwrite existing files"));
    btDefault = NamedButton(this, "btDefault", QStringLiteral("Default"));
    btOk = NamedButton(this, "btOk", QStringLiteral("OK"));
    btOk->setDefault(true);
    btCancel = NamedButton(this, "btCancel", QStringLiteral("Cancel"));

    auto* grid = new QGridLayout(this);
    auto* dirLabel = new QLabel(QStringLiteral("Target folder"), this);
    dirLabel->setBuddy(edDir);
    grid->addWidget(dirLabel, 0, 0, 1, 2);
    auto* dirRow = new QHBoxLayout;
    dirRow->addWidget(edDir);
    dirRow->addWidget(btDestFolder);
    grid->addLayout(dirRow, 1, 0, 1, 2);
    grid->addWidget(rgFormat, 2, 0);
    auto* sizeColumn = new QVBoxLayout;
    auto* sizeLabel = new QLabel(QStringLiteral("Size"), this);
    sizeLabel->setBuddy(lbSize);
    sizeColumn->addWidget(sizeLabel);
    sizeColumn->addWidget(lbSize);
    grid->addLayout(sizeColumn, 2, 1);
    auto* colorRow = new QHBoxLayout;
    colorRow->addWidget(cbBGColor);
    colorRow->addWidget(btColor);
    colorRow->addStretch();
    grid->addLayout(colorRow, 3, 0, 1, 2);
    grid->addWidget(cbOver, 4, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btDefault);
    buttons->addStretch();
    buttons->addWidget(btOk);
    buttons->addWidget(btCancel);
    grid->addLayout(buttons, 5, 0, 1, 2);

    // clicked comes from the user and not from setChecked, which is why SetSizes and
    // btDefaultClick call rgFormatClick themselves after setting the index.
    for (QRadioButton* b : rgFormat->Buttons())
        connect(b, &QRadioButton::clicked, this, [this] { rgFormatClick(); });
    connect(btDestFolder, &QToolButton::clicked, this, Guard([this] { BrowseExportFolder(edDir, Runner); }));
    connect(btColor, &QPushButton::clicked, this, Guard([this] { btColorClick(); }));
    connect(btDefault, &QPushButton::clicked, this, Guard([this] { btDefaultClick(); }));
    // CheckAndClose reports bad input by throwing, and Qt does not support exceptions that leave a
    // slot, hence the Guard wrapper.
    connect(btOk, &QPushButton::clicked, this, Guard([this] { CheckAndClose(); }));
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    ApplyLanguageToForm(this);
    cbBGColor->setChecked(true);
    cbOver->setChecked(true);
    rgFormat->SetItemIndex(1);
    ShowColor();
}

// The controls can still be read here, since the QWidget base deletes its children only after this
// body has run.
TExportForDevelopersDialog::~TExportForDevelopersDialog()
{
    // An exception leaving a destructor would end the program, so a failed write is handled on the
    // spot.
    try {
        TIniFile ini(GetConfigFileName());
        ini.WriteString(kSection, QStringLiteral("Dir"), edDir->text());
        ini.WriteInteger(kSection, QStringLiteral("Format"), rgFormat->ItemIndex());
        ini.WriteBool(kSection, QStringLiteral("Overwrite"), cbOver->isChecked());
        // Without a current row the stored size stays as it was.
        if (QListWidgetItem* item = lbSize->currentItem())
            ini.WriteString(kSection, QStringLiteral("Size"), SizeEntryKey(item->text()));
        WriteColorSetting(ini, QStringLiteral("BackColor"), Color);
    } catch (...) {
        HandleCurrentException();
    }
}

void TExportForDevelopersDialog::SetSizes(const QStringList& entries)
{
    lbSize->clear();
    lbSize->addItems(entries);
    const TIniFile ini(GetConfigFileName());
    edDir->setText(ini.ReadString(kSection, QStringLiteral("Dir"), QString()));
    rgFormat->SetItemIndex(ini.ReadInteger(kSection, QStringLiteral("Format"), 1));
    cbOver->setChecked(ini.ReadBool(kSection, QStringLiteral("Overwrite"), true));
    // The row is looked up in the same entries the list was just filled with, so it fits the list.
    // A negative answer leaves no row chosen, and CheckAndClose then demands one.
    const int size = FindSizeEntry(entries, ini.ReadString(kSection, QStringLiteral("Size"), QStringLiteral("24x24")));
    if (size >= 0)
        lbSize->setCurrentRow(size);
    Color = ReadColorSetting(ini, QStringLiteral("BackColor"), Color);
    ShowColor();
    // Comes after the stored format is set, because the state of the background box follows from
    // it.
    rgFormatClick();
}

void TExportForDevelopersDialog::rgFormatClick()
{
    // Where the type keeps transparency, the choice is the user's.
    const TFileFormat::TDevExportType* type = DevExportTypeAt(rgFormat->ItemIndex());
    const bool free = type && type->KeepsAlpha;
    // A type that keeps alpha gives an unticked box the user may change; any other, or a null
    // type, gives a ticked and locked one. Each click on a format therefore resets an earlier
    // choice.
    cbBGColor->setChecked(!free);
    cbBGColor->setEnabled(free);
}

void TExportForDevelopersDialog::btDefaultClick()
{
    Color = kMagenta;
    ShowColor();
    cbOver->setChecked(true);
    cbBGColor->setChecked(true);
    rgFormat->SetItemIndex(1);
    // Has the last word on the background box: the tick set above survives only if format 1 does
    // not keep alpha.
    rgFormatClick();
}

void TExportForDevelopersDialog::btColorClick()
{
    // The dialog works on a copy, so Color changes only after OK.
    TColor c = Color;
    if (AskColor(c, kMagenta, Runner)) {
        Color = c;
        ShowColor();
    }
}

void TExportForDevelopersDialog::ShowColor()
{
    // TColor holds red in the low byte and the style sheet wants red first, so the bytes are taken
    // from the bottom up: 0x0080FF becomes #ff8000. The width of 2 with a "0" fill keeps a zero
    // byte as "00".
    const TColor rgb = ColorToRGB(Color);
    btColor->setStyleSheet(QStringLiteral("background-color: #%1%2%3")
                               .arg(rgb & 0xFF, 2, 16, QLatin1Char('0'))
                               .arg((rgb >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
                               .arg((rgb >> 16) & 0xFF, 2, 16, QLatin1Char('0')));
}

void TExportForDevelopersDialog::CheckAndClose()
{
    edDir->setText(CheckExportFolder(edDir->text()));
    if (rgFormat->ItemIndex() < 0)
        throw Exception(QStringLiteral("Destination file format is required"));
    // A list can have a current item that is not selected, so both are tested. ExecuteExportForDev
    // reads currentItem without a null test and leans on this check.
    if (!lbSize->currentItem() || !lbSize->currentItem()->isSelected())
        throw Exception(QStringLiteral("Destination size is required"));
    accept();
}

bool ExecuteExportForDev(const QStringList& sizes, QString& format, QString& folder, int& depth, int& width,
                         int& height, bool& overwrite, bool& transparent, TColor& color, const TDialogRunner& runner)
{
    TExportForDevelopersDialog form(QApplication::activeWindow());
    form.Runner = runner;
    form.SetSizes(sizes);
    // The outputs are reset before the dialog runs, so after Cancel the caller holds these values
    // and not its earlier ones.
    format.clear();
    folder.clear();
    depth = width = height = 0;
    overwrite = transparent = false;
    color = 0x1FFFFFFF;
    if (ExecDialog(form, runner) != QDialog::Accepted)
        return false;
    ParseDevFormat(form.rgFormat->Items().value(form.rgFormat->ItemIndex()), format, depth);
    folder = TrimFolderText(form.edDir->text());
    overwrite = form.cbOver->isChecked();
    ParseSizeEntry(form.lbSize->currentItem()->text(), width, height);
    // The box asks for a background colour, the result for transparency, so the two are opposites.
    transparent = !form.cbBGColor->isChecked();
    color = form.Color;
    return true;
}

} // namespace glint
