/*
 * Collects the layout of an icon sheet, asks for a target file and hands both to the sheet writer.
 * ExecuteExportSingleImage loads a form kept in the owner's windows with icons, cell size and
 * colour format, then runs it. OK travels through accept to done, which calls ExportSheets and,
 * once that has succeeded, SaveSettings; the constructor reads the same ini section back.
 * Background and ColorFormat live in fields, not in controls, so code that changes them also has
 * to refresh the swatch or the buttons.
 */
#include "dialogs/exportsingleimage_dialog.h"
#include "appbase/appwindows.h"

#include "foundation/filesystem.h"
#include "widgets/windowutils.h"
#include "iconformats/iconlibrary.h"
#include "platform/exception.h"
#include "platform/inifile.h"
#include "appbase/appexception.h"
#include "appbase/model/settings.h"
#include "dialogs/dialogparts.h"
#include "appbase/commondialogs.h"
#include "dialogs/iconfiledialogs.h"
#include "appbase/texts_ui.h"
#include "iconformats/fileformats.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

namespace glint {


namespace {

// LoadSettings and SaveSettings share this section; under another name the stored values would no
// longer be found.
const QString kSection = QStringLiteral("ExportSingle");

// Auto-exclusion works among checkable siblings, so the format buttons need the same `parent`;
// checking one then releases the one checked before.
QToolButton* FormatButton(QWidget* parent, const char* name, const QString& text, const QString& hint)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setToolTip(hint);
    b->setCheckable(true);
    b->setAutoExclusive(true);
    return b;
}

} // namespace

TExportSingleImageDialog::TExportSingleImageDialog(const TViewSettings& view, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmExportSingle"));
    setWindowTitle(QStringLiteral("Export Single Image"));
    NoHelpButton(this);
    auto* grid = new QGridLayout(this);
    // The label goes to `col` and its box to `col` + 1, so the second pair of a row starts at
    // column 2: "Top" has its label in column 2 and its number in column 3.
    auto box = [&](const char* name, const char* label, int min, int max, QGridLayout* into, int row, int col) {
        QSpinBox* b = NamedNumberBox(this, name, min, max);
        auto* l = new QLabel(QString::fromLatin1(label), this);
        l->setBuddy(b);
        into->addWidget(l, row, col);
        into->addWidget(b, row, col + 1);
        return b;
    };
    auto* margins = new QGroupBox(QStringLiteral("Margins"), this);
    auto* mg = new QGridLayout(margins);
    edML = box("edML", "Left", 0, 100, mg, 0, 0);
    edMT = box("edMT", "Top", 0, 100, mg, 0, 2);
    edMR = box("edMR", "Right", 0, 100, mg, 1, 0);
    edMB = box("edMB", "Bottom", 0, 100, mg, 1, 2);
    auto* gaps = new QGroupBox(QStringLiteral("Gaps"), this);
    auto* gg = new QGridLayout(gaps);
    edGH = box("edGH", "Horizontal", 0, 50, gg, 0, 0);
    edGV = box("edGV", "Vertical", 0, 50, gg, 0, 2);
    auto* cells = new QGroupBox(QStringLiteral("Cells"), this);
    auto* cg = new QGridLayout(cells);
    edCW = box("edCW", "Width", 1, 256, cg, 0, 0);
    edCH = box("edCH", "Height", 1, 256, cg, 0, 2);
    edCC = box("edCC", "Columns", 1, 300, cg, 1, 0);
    edCR = box("edCR", "Rows", 1, 300, cg, 1, 2);
    edCR->setToolTip(QStringLiteral("Allowed amount of rows in one image"));
    grid->addWidget(margins, 0, 0, 1, 2);
    grid->addWidget(gaps, 1, 0, 1, 2);
    grid->addWidget(cells, 2, 0, 1, 2);

    auto* formats = new QHBoxLayout;
    btCF1 = FormatButton(this, "btCF1", QStringLiteral("1"), QStringLiteral("Monochrome"));
    btCF4 = FormatButton(this, "btCF4", QStringLiteral("4"), QStringLiteral("16 colors"));
    btCF24 = FormatButton(this, "btCF24", QStringLiteral("24"), QStringLiteral("256 colors or 24-bit True Color"));
    btCF32 = FormatButton(this, "btCF32", QStringLiteral("32"), QStringLiteral("32-bit True Color"));
    btCF24->setChecked(true);
    // `value = value` copies the structured binding, which a lambda cannot capture by its plain
    // name before C++20. setChecked does not emit clicked, so code that changes the format has to
    // go through SetColorFormat.
    for (auto [button, value] : {std::pair{btCF1, 1}, std::pair{btCF4, 4}, std::pair{btCF24, 24}, std::pair{btCF32, 32}}) {
        formats->addWidget(button);
        connect(button, &QToolButton::clicked, this, [this, value = value] { ColorFormat = value; });
    }
    shColor = new QFrame(this);
    shColor->setObjectName(QStringLiteral("shColor"));
    shColor->setToolTip(QStringLiteral("Transparent color"));
    shColor->setFrameShape(QFrame::Box);
    shColor->setFixedSize(24, 24);
    // Without this a child widget leaves its background to the parent, and the palette colour set
    // by ShowColor would not be painted.
    shColor->setAutoFillBackground(true);
    btColor = NamedButton(this, "btColor", QStringLiteral("&Background color"));
    formats->addStretch();
    formats->addWidget(shColor);
    formats->addWidget(btColor);
    grid->addLayout(formats, 3, 0, 1, 2);
    cbStretchToFit = NamedCheck(this, "cbStretchToFit", QStringLiteral("&Stretch to fit"));
    cbBackup = NamedCheck(this, "cbBackup", QStringLiteral("Create backups"));
    cbBackup->setToolTip(QStringLiteral("Create backups for existing files"));
    grid->addWidget(cbStretchToFit, 4, 0);
    grid->addWidget(cbBackup, 4, 1);
    btDef = NamedButton(this, "btDef", QStringLiteral("Default"));
    btOk = NamedButton(this, "btOk", QStringLiteral("&OK"));
    btOk->setDefault(true);
    btCancel = NamedButton(this, "btCancel", QStringLiteral("Cancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btDef);
    buttons->addStretch();
    buttons->addWidget(btOk);
    buttons->addWidget(btCancel);
    grid->addLayout(buttons, 5, 0, 1, 2);
    connect(btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btDef, &QPushButton::clicked, this, Guard([this] { btDefClick(); }));
    connect(btColor, &QPushButton::clicked, this, Guard([this] { btColorClick(); }));

    SaveDialog = new TSaveIcoDialog(this);
    // The address is stored, so the settings object has to outlive this form, which stays alive
    // between calls.
    SaveDialog->View = &view;
    SaveDialog->Filter = SaveFilterText(slSheet);
    ApplyLanguageToForm(this);
    // Comes last because it writes to the number boxes, the swatch and SaveDialog, which must all
    // exist by then.
    LoadSettings();
}

TExportSingleImageDialog::~TExportSingleImageDialog() = default;

// Red sits in the low byte of a TColor and blue in the third, the reverse of Qt's hex notation:
// 0xFF8000 gives red 0, green 128, blue 255.
void TExportSingleImageDialog::ShowColor()
{
    QPalette p = shColor->palette();
    const TColor rgb = ColorToRGB(Background);
    p.setColor(QPalette::Window, QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF));
    shColor->setPalette(p);
}

// Sets the field itself because checking a button from code does not run its click handler. A
// number other than 1, 4 or 32 checks the 24 button but stays in ColorFormat as passed: 8 shows as
// "24" and goes to the writer as 8.
void TExportSingleImageDialog::SetColorFormat(int format)
{
    ColorFormat = format;
    (format == 1 ? btCF1 : format == 4 ? btCF4 : format == 32 ? btCF32 : btCF24)->setChecked(true);
}

// Uses the same values LoadSettings falls back to, so the two have to be changed together. 20
// columns by 15 rows allow 300 icons a picture. The ini file keeps its old values until an export
// succeeds.
void TExportSingleImageDialog::btDefClick()
{
    for (QSpinBox* b : {edML, edMT, edMR, edMB, edGH, edGV})
        b->setValue(0);
    edCW->setValue(32);
    edCH->setValue(32);
    edCC->setValue(20);
    edCR->setValue(15);
    Background = clWhite;
    ShowColor();
    cbStretchToFit->setChecked(false);
    cbBackup->setChecked(true);
    SetColorFormat(24);
}

void TExportSingleImageDialog::btColorClick()
{
    // The picker works on a copy, so Background changes only when a colour was confirmed. Without
    // a Module the click does nothing.
    TColor c = Background;
    if (Module && Module->PickColor(c)) {
        Background = c;
        ShowColor();
    }
}

// A missing key gives the default beside it. The spin boxes clamp numbers outside their range, so
// a stored CW of 500 turns into 256.
void TExportSingleImageDialog::LoadSettings()
{
    const TIniFile ini(GetConfigFileName());
    auto ri = [&](const char* key, int def) { return ini.ReadInteger(kSection, QLatin1String(key), def); };
    edML->setValue(ri("ML", 0));
    edMR->setValue(ri("MR", 0));
    edMT->setValue(ri("MT", 0));
    edMB->setValue(ri("MB", 0));
    edGH->setValue(ri("GH", 0));
    edGV->setValue(ri("GV", 0));
    edCW->setValue(ri("CW", 32));
    edCH->setValue(ri("CH", 32));
    edCC->setValue(ri("CC", 20));
    edCR->setValue(ri("CR", 15));
    cbStretchToFit->setChecked(ini.ReadBool(kSection, QStringLiteral("StretchToFit"), false));
    cbBackup->setChecked(ini.ReadBool(kSection, QStringLiteral("Backup"), true));
    Background = clWhite;
    const QString color = ini.ReadString(kSection, QStringLiteral("bkColor"), QString()).trimmed();
    // White stays in place when the entry is missing or blank, when it names clDefault, or when
    // StringToColor throws; a bad colour entry must not keep the dialog from opening.
    if (!color.isEmpty()) {
        try {
            const TColor c = StringToColor(color);
            if (c != clDefault)
                Background = c;
        } catch (const Exception&) {
        }
    }
    ShowColor();
    SaveDialog->LoadLastFile(GetConfigFileName(), kSection, QStringLiteral("Dir"));
}

// ColorFormat is not written, since ExecuteExportSingleImage sets it anew on each call.
void TExportSingleImageDialog::SaveSettings()
{
    TIniFile ini(GetConfigFileName());
    const std::pair<const char*, QSpinBox*> boxes[] = {{"ML", edML}, {"MR", edMR}, {"MT", edMT}, {"MB", edMB},
                                                       {"GH", edGH}, {"GV", edGV}, {"CW", edCW}, {"CH", edCH},
                                                       {"CC", edCC}, {"CR", edCR}};
    for (const auto& [key, box] : boxes)
        ini.WriteInteger(kSection, QLatin1String(key), box->value());
    ini.WriteBool(kSection, QStringLiteral("StretchToFit"), cbStretchToFit->isChecked());
    ini.WriteBool(kSection, QStringLiteral("Backup"), cbBackup->isChecked());
    ini.WriteString(kSection, QStringLiteral("bkColor"), ColorToSettingText(Background));
    // An empty name would yield "." as its path and replace the remembered folder.
    if (!SaveDialog->FileName.isEmpty())
        ini.WriteString(kSection, QStringLiteral("Dir"), QFileInfo(SaveDialog->FileName).path());
}

TSheetValues TExportSingleImageDialog::Values() const
{
    TSheetValues v;
    v.ML = edML->value();
    v.MT = edMT->value();
    v.MR = edMR->value();
    v.MB = edMB->value();
    v.GH = edGH->value();
    v.GV = edGV->value();
    v.CW = edCW->value();
    v.CH = edCH->value();
    v.CC = edCC->value();
    v.CR = edCR->value();
    v.StretchToFit = cbStretchToFit->isChecked();
    v.Backup = cbBackup->isChecked();
    v.Background = Background;
    v.ColorFormat = ColorFormat;
    return v;
}

bool TExportSingleImageDialog::ExportSheets()
{
    if (!SaveDialog->Execute())
        return false;
    // The format comes from the selected filter, not from the typed name. completeBaseName drops
    // just the last suffix, so "icons.v2.png" becomes "icons.v2", and the writer gets base and
    // extension separately.
    const QString ext = GetFilterExt(*SaveDialog).toLower();
    const QFileInfo chosen(SaveDialog->FileName);
    const QString base = chosen.path() + u'/' + chosen.completeBaseName();
    SaveDialog->FileName = base;
    // The qualifier is required: inside the class the plain name finds this method, which takes no
    // arguments.
    const TSheetResult r = glint::ExportSheets(Items, Values(), base, ext);
    // The path is substituted last, so a "%1" inside a folder name is left as it is. A single
    // picture is saved without a message.
    if (r.Pictures > 1)
        ShowMessage(QStringLiteral("%1 images saved. Last image: %2").arg(r.Pictures).arg(r.LastPath));
    return true;
}

// Both accept and reject end up here. Returning without the base call keeps the form open, so a
// cancelled save dialog or a failed export leaves the entries for another try. Exceptions are
// handled here because the OK button is connected straight to accept, and none may escape into
// Qt's event handling.
void TExportSingleImageDialog::done(int result)
{
    if (result == QDialog::Accepted) {
        try {
            if (!ExportSheets())
                return;
            SaveSettings();
        } catch (...) {
            HandleCurrentException();
            return;
        }
    }
    QDialog::done(result);
}

bool ExecuteExportSingleImage(TAppWindows& windows, const TIconList& items, int cellWidth, int cellHeight,
                              int colorFormat, const TDialogRunner& runner, TCommonDialogs* module)
{
    if (!windows.ExportSingle)
        windows.ExportSingle = windows.Keep(new TExportSingleImageDialog(windows.GeneralSettings().View));
    TExportSingleImageDialog& form = *windows.ExportSingle;
    form.Module = module;
    form.Items.clear();
    for (int i = 0; i < items.Count(); ++i)
        if (items.GetIcon(i) && items.GetIcon(i)->Selected)
            form.Items.push_back(items.GetIcon(i));
    // Nothing was marked, so the whole list is exported, in list order.
    if (form.Items.empty())
        for (int i = 0; i < items.Count(); ++i)
            form.Items.push_back(items.GetIcon(i));
    // Sizes of 7 or less leave the box as it was, from the ini file or the previous call: 48
    // replaces the width, 0 keeps it.
    if (cellWidth > 7)
        form.edCW->setValue(cellWidth);
    if (cellHeight > 7)
        form.edCH->setValue(cellHeight);
    form.SetColorFormat(colorFormat);
    const bool ok = ExecDialog(form, runner) == QDialog::Accepted;
    // The form outlives this call and the caller's icons may not, so no pointers to them are left
    // behind.
    form.Items.clear();
    return ok;
}

} // namespace glint
