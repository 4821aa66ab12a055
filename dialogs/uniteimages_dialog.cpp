/*
 * Builds the images of an icon from several picture files. ExecuteUniteFilesToIcon sets Target and
 * Files, loads the sources and runs the dialog; accepting it leads to done, which builds the icon
 * and stores the settings. The table from UniteRows drives everything: a row number selects its
 * size and depth as well as its check box and source list, both found by object name. An index in
 * a source list is also the index of the entry in Sources, so the two must be filled in the same
 * order.
 */
#include "dialogs/uniteimages_dialog.h"

#include "graphics/bitmapops.h"
#include "iconformats/icon.h"
#include "iconformats/iconlibrary.h"
#include "platform/inifile.h"
#include "appbase/appexception.h"
#include "appbase/radiogroup.h"
#include "appbase/model/settings.h"
#include "appbase/imagebutton.h"
#include "dialogs/color_dialogs.h"
#include "dialogs/model/uniteimages_dialog_model.h"
#include "ui_fmUniteFilesToIcon.h"

namespace glint {

TUniteImagesDialog::TUniteImagesDialog(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::fmUniteFilesToIcon>()), Sources(std::make_unique<TIconLibrary>())
{
    ui->setupUi(this);
    // The order matters: BuildIcon and the stored settings work with the item's index, 0 for Cut
    // and 1 for Dither.
    ui->rgConvMode->AddItems({QStringLiteral("Cut"), QStringLiteral("Dither")});
    ui->rgConvMode->SetItemIndex(0);
    PaintColorButton();
    connect(ui->btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->cbUseFolderName, &QPushButton::clicked, this,
            Guard([this] { ui->edNewName->setText(UniteFolderName(Files)); }));
    connect(ui->btXPsizes, &QPushButton::clicked, this, Guard([this] { SetSizes(false); }));
    connect(ui->btVistaSizes, &QPushButton::clicked, this, Guard([this] { SetSizes(true); }));
    ui->btColor->OnClick = [this] {
        // Guard returns a callable, which is run at once by the trailing parentheses.
        Guard([this] {
            // AskColor edits a copy, so a cancelled question leaves BackgroundColor alone.
            TColor color = BackgroundColor;
            if (!AskColor(color, 0xFF00FF, ColorRunner))
                return;
            BackgroundColor = color;
            PaintColorButton();
            // Choosing a colour also switches it on, because BuildIcon ignores BackgroundColor
            // while the box is off.
            ui->cbColor->setChecked(true);
        })();
    };
}

TUniteImagesDialog::~TUniteImagesDialog() = default;

// The row must be a valid index of UniteRows. Callers use the result without a null check, so the
// form needs a box for each row's name.
QCheckBox* TUniteImagesDialog::RowBox(int row) const
{
    return findChild<QCheckBox*>(UniteRows()[size_t(row)].BoxName());
}

QComboBox* TUniteImagesDialog::RowSource(int row) const
{
    return findChild<QComboBox*>(UniteRows()[size_t(row)].SourceName());
}

void TUniteImagesDialog::PaintColorButton()
{
    ui->btColor->SetDrawStyle(ibdsColored);
    ui->btColor->Color = BackgroundColor;
    ui->btColor->update();
}

// Adds to Sources without emptying it, so a repeated load needs it cleared first, as SetSizes
// does. It also replaces the name in the edit field and the source chosen in each row.
void TUniteImagesDialog::LoadSources()
{
    BeginWait();
    // Ends the wait state on every way out, including an exception while the files are read.
    struct End {
        ~End() { EndWait(); }
    } end;
    LoadUniteSources(Files, *Sources);
    QStringList names;
    for (int i = 0; i < Sources->GetCount(); ++i)
        names << Sources->Icons.Name(i);
    const int rows = int(UniteRows().size());
    for (int r = 0; r < rows; ++r) {
        RowSource(r)->clear();
        RowSource(r)->addItems(names);
    }
    ui->edNewName->setText(ProposeUniteName(Files));
    for (int r = 0; r < rows; ++r) {
        const TUniteRow& row = UniteRows()[size_t(r)];
        // Done after the lists are filled, since an index can only be selected once its entry
        // exists.
        RowSource(r)->setCurrentIndex(ChooseDefaultSource(*Sources, row.Size, row.Depth));
    }
}

void TUniteImagesDialog::SetSizes(bool vista)
{
    const int rows = int(UniteRows().size());
    for (int r = 0; r < rows; ++r) {
        const TUniteRow& row = UniteRows()[size_t(r)];
        // Both presets take depths 8 and 32 at sizes 16, 32 and 48. A row of 256 at 32 bits goes
        // on only with vista, and a row of 48 at 4 bits would stay off in both.
        const bool on = (row.Depth == 8 || row.Depth == 32) &&
                        (row.Size == 16 || row.Size == 32 || row.Size == 48 || (vista && row.Size == 256));
        RowBox(r)->setChecked(on);
    }
    // Read again so that every entry is listed once.
    Sources->Icons.Clear();
    for (int r = 0; r < rows; ++r)
        RowSource(r)->clear();
    LoadSources();
}

// Target must be set before this runs. Rows are handled in table order, each with the same
// conversion mode and background.
void TUniteImagesDialog::BuildIcon()
{
    // Item 1 gives mode 2; any other index, including -1 for no selection, gives mode 1.
    const int mode = ui->rgConvMode->ItemIndex() == 1 ? 2 : 1;
    const TColor background = ui->cbColor->isChecked() ? BackgroundColor : ColorNone;
    const int rows = int(UniteRows().size());
    for (int r = 0; r < rows; ++r) {
        const int source = RowSource(r)->currentIndex();
        // An empty list has the current index -1, so a checked row without a source is skipped.
        if (!RowBox(r)->isChecked() || source < 0 || source >= Sources->GetCount())
            continue;
        const TUniteRow& row = UniteRows()[size_t(r)];
        BuildUniteRow(*Sources->GetIcon(source), row.Size, row.Depth, mode, background, *Target);
    }
}

void TUniteImagesDialog::ApplySettings()
{
    TIniFile ini(GetConfigFileName());
    TUniteSettings s;
    ReadUniteSettings(ini, s);
    // With no stored sizes the boxes keep their present state.
    if (!s.Size.isEmpty())
        for (QCheckBox* box : findChildren<QCheckBox*>())
            box->setChecked(UniteSizeHasBox(s.Size, box->objectName()));
    ui->rgConvMode->SetItemIndex(s.ConvMode);
    // Set after the loop over the check boxes, so that the stored value stands whatever the loop
    // did.
    ui->cbColor->setChecked(s.HasColor);
    if (s.HasColor) {
        BackgroundColor = s.Color;
        PaintColorButton();
    }
}

void TUniteImagesDialog::StoreSettings()
{
    QStringList on;
    for (QCheckBox* box : findChildren<QCheckBox*>())
        if (box->isChecked())
            on << box->objectName();
    TUniteSettings s;
    s.Size = UniteSizeText(on);
    s.ConvMode = ui->rgConvMode->ItemIndex();
    s.HasColor = ui->cbColor->isChecked();
    // Stored even when the colour is off; ApplySettings takes it up only when HasColor is set.
    s.Color = BackgroundColor;
    TIniFile ini(GetConfigFileName());
    WriteUniteSettings(ini, s);
}

void TUniteImagesDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only the first showing reads the settings, so showing the dialog again keeps the user's
    // choices.
    if (!applied_) {
        applied_ = true;
        ApplySettings();
        // Its design size, or more where the rows ask for more; a screen with less room makes it
        // smaller when it is placed, and the rows scroll.
        resize(size().expandedTo(sizeHint()));
    }
}

// Both accept and reject end here. The icon is built before the base call closes the dialog, and a
// cancelled dialog touches neither Target nor the settings.
void TUniteImagesDialog::done(int result)
{
    if (result == QDialog::Accepted) {
        BuildIcon();
        StoreSettings();
    }
    QDialog::done(result);
}

bool ExecuteUniteFilesToIcon(const QStringList& files, TIcon& icon, QString& name, const TDialogRunner& runner)
{
    // The form lives only within this call, so the name is taken from its edit field before
    // returning. On Cancel, icon and name stay unchanged.
    TUniteImagesDialog form;
    form.Target = &icon;
    form.Files = files;
    form.LoadSources();
    if (ExecDialog(form, runner) != QDialog::Accepted)
        return false;
    name = form.ui->edNewName->text().trimmed();
    return true;
}

} // namespace glint
