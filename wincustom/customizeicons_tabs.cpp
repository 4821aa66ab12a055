// The Folders and File Types tabs of the Customize Windows Icons window.
#include "wincustom/customizeicons.h"

#include "foundation/windowutils_core.h"
#include "iconformats/icon.h"
#include "platform/bitmap_qt.h"
#include "appbase/appexception.h"
#include "dialogs/folderbrowser.h"
#include "appbase/commondialogs.h"
#include "appbase/model/commondialogs_save.h"
#include "appbase/model/settings.h"
#include "dialogs/iconfiledialogs.h"
#include "ui_fmCIcons.h"

#include <QFileInfo>
#include <QKeyEvent>

namespace glint {

namespace {
// Shown by btSaveFileTypeIconClick when the location in the box gives no icon to save.
const QString kInvalidIcon = QStringLiteral("Invalid icon. Can not save");

void ShowPreview(QLabel* label, const QImage& image) {
    // A null image has to empty the label, or the picture of the previous choice would stay on
    // show.
    if (image.isNull()) label->clear();
    else label->setPixmap(QPixmap::fromImage(image));
}
} // namespace

// Handlers for choices only fill the pending fields of the model and enable Apply; the registry
// and folders are written later by the model's Apply(). The signal picked for each box matters,
// because the handlers also set these boxes themselves.
void TCustomizeIconsDialog::ConnectTabs() {
    ui_->edFolder->installEventFilter(this);
    // textEdited reports typing only, not setText(), so cbDiskChange() can fill the folder box
    // without losing the drive just chosen.
    connect(ui_->edFolder, &QLineEdit::textEdited, this, [this] { ui_->cbDisk->setCurrentIndex(-1); });
    connect(ui_->btFolder, &QToolButton::clicked, this, Guard([this] { btFolderClick(); }));
    // activated comes from the user's choice alone, so the setCurrentIndex(-1) calls elsewhere do
    // not run cbDiskChange().
    connect(ui_->cbDisk, &QComboBox::activated, this, Guard([this] { cbDiskChange(); }));
    connect(ui_->btChangeF, &QPushButton::clicked, this, Guard([this] { btChangeFClick(); }));
    connect(ui_->btDefaultF, &QPushButton::clicked, this, Guard([this] { btDefaultFClick(); }));
    // currentTextChanged fires for typed text, for list choices and for changes made by code,
    // which is why ShowFileType() blocks signals while it fills the list.
    connect(ui_->cbExt, &QComboBox::currentTextChanged, this, Guard([this] { cbExtChange(); }));
    connect(ui_->btChangeExtIcon, &QPushButton::clicked, this, Guard([this] { btChangeExtIconClick(); }));
    connect(ui_->btDefaultExtIcon, &QPushButton::clicked, this, Guard([this] { btDefaultExtIconClick(); }));
    connect(ui_->btSaveFileTypeIcon, &QPushButton::clicked, this, Guard([this] { btSaveFileTypeIconClick(); }));
}

void TCustomizeIconsDialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // ActivationChange arrives when the window loses activation as well; only gaining it should
    // refresh the preview.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        try {
            // With no choice pending this reads the folder again, so a change made elsewhere
            // meanwhile is shown. Exceptions are handled here because they must not pass through
            // Qt's event dispatch.
            ShowFolderIcon(true);
        } catch (...) {
            HandleCurrentException();
        }
    }
}

bool TCustomizeIconsDialog::eventFilter(QObject* watched, QEvent* event) {
    // Enter must not reach the dialog's OK, which would apply every pending change: in the folder
    // box it shows that folder, in an icon list it runs Change... alone.
    if (event->type() == QEvent::KeyPress) {
        // Key_Return is the main key, Key_Enter the one on the numeric keypad.
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        const bool iconList = watched == ui_->lvDeskTop || watched == ui_->lvStartMenu || watched == ui_->lvDrives ||
                              watched == ui_->lvMiscIcons;
        if (enter && (watched == ui_->edFolder || iconList)) {
            try {
                if (iconList) btChangeIconClick();
                else ShowFolderIcon(false);
            } catch (...) {
                HandleCurrentException();
            }
            // The key counts as handled even when the command failed, so it still cannot reach the
            // dialog's OK.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---- Folders ----

void TCustomizeIconsDialog::SetFolderPreview(const TIcon* icon) {
    const TColor colour = FromQColor(palette().color(QPalette::Window));
    ShowPreview(ui_->imicon, FileTypePreview(icon, 48, model_->IsWindowsXP() ? 32 : 8, colour));
}

// An empty box shows the standard folder icon and leaves the pending fields alone. Otherwise a
// pending choice is shown if the caller wants it kept, or it is dropped and the folder's own icon
// is read.
void TCustomizeIconsDialog::ShowFolderIcon(bool keepPending) {
    const QString text = ui_->edFolder->text().trimmed();
    if (text.isEmpty()) {
        SetFolderPreview(model_->GetFolderDefaultIcon().get());
        return;
    }
    // FolderChanged together with an empty FolderIconFile means that btDefaultFClick() asked for
    // the default icon. Taking text[0] is valid here because empty text has returned above.
    if (model_->FolderChanged && keepPending) {
        // A choice waiting for Apply stays what the preview shows.
        if (model_->FolderIconFile.isEmpty())
            SetFolderPreview((model_->IsDriveRoot(text) ? model_->GetDriveDefaultIcon(text[0].toUpper())
                                                        : model_->GetFolderDefaultIcon()).get());
        else SetFolderPreview(ExtractIconFromFile(model_->FolderIconFile, model_->FolderIconIndex).get());
        return;
    }
    // Another folder: a choice made for the previous one no longer applies.
    model_->FolderChanged = false;
    // The fields follow the folder on show, but Apply() ignores them while FolderChanged is false.
    const TFolderIconLocation at = model_->GetFolderIconLocation(text);
    model_->FolderIconFile = at.File;
    model_->FolderIconIndex = at.Index;
    SetFolderPreview(model_->GetFolderIcon(text).get());
}

void TCustomizeIconsDialog::FillDiskList() {
    ui_->cbDisk->clear();
    // A letter "C" becomes the item "C:\", which cbDiskChange() copies into the folder box as it
    // stands.
    for (const QString& letter : model_->Services().FixedDrives()) ui_->cbDisk->addItem(letter + QStringLiteral(":\\"));
    // Qt selects the first item added to an empty combo box; no drive should look chosen before
    // the user picks one.
    ui_->cbDisk->setCurrentIndex(-1);
    ui_->cbDisk->setEnabled(ui_->cbDisk->count() > 0);
}

void TCustomizeIconsDialog::btFolderClick() {
    // Trailing slashes are cut but a single "/" stays: "C:/Pics//" becomes "C:/Pics". Text that
    // names no folder is cleared, so browsing starts without a preset.
    QString folder = ui_->edFolder->text().trimmed();
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
    if (!QFileInfo(folder).isDir()) folder.clear();
    if (!BrowseForFolder(folder, {}, 0, FolderRunner)) return;
    // Runs before the box is changed, so an exception from this check leaves the previous folder
    // and its preview in place.
    model_->CheckNotSystemFolder(folder);
    ui_->edFolder->setText(folder);
    ShowFolderIcon(false);
    // setText() does not emit textEdited, so the drive choice must be reset by hand.
    ui_->cbDisk->setCurrentIndex(-1);
}

void TCustomizeIconsDialog::cbDiskChange() {
    ui_->edFolder->setText(ui_->cbDisk->currentText());
    ShowFolderIcon(false);
}

void TCustomizeIconsDialog::btChangeFClick() {
    if (ui_->edFolder->text().trimmed().isEmpty()) return;
    const QString folder = model_->CheckFolder(ui_->edFolder->text());
    model_->CheckNotSystemFolder(folder);
    // The picker opens at the folder's present icon and edits local copies, so cancelling it
    // leaves the model untouched.
    const TFolderIconLocation at = model_->GetFolderIconLocation(folder);
    QString file = at.File;
    int index = at.Index;
    if (!SelectIcon || !SelectIcon(file, index)) return;
    SetFolderPreview(ExtractIconFromFile(file, index).get());
    model_->FolderIconFile = file;
    model_->FolderIconIndex = index;
    // From here ShowFolderIcon(true) keeps showing this choice, until Apply() writes it or another
    // folder is shown.
    model_->FolderChanged = true;
    ui_->btApply->setEnabled(true);
}

void TCustomizeIconsDialog::btDefaultFClick() {
    const QString text = ui_->edFolder->text().trimmed();
    if (text.isEmpty()) return;
    // An empty file with FolderChanged set stands for the default icon; ShowFolderIcon() reads the
    // same pair.
    model_->FolderIconFile.clear();
    SetFolderPreview((model_->IsDriveRoot(text) ? model_->GetDriveDefaultIcon(text[0].toUpper())
                                                : model_->GetFolderDefaultIcon()).get());
    model_->FolderChanged = true;
    ui_->btApply->setEnabled(true);
}

// ---- File types ----

bool TCustomizeIconsDialog::ShowFileTypeIcon(const QString& file, const QString& indexText) {
    std::unique_ptr<TIcon> icon = LoadIconFromLocation(file, indexText);
    const TColor colour = FromQColor(palette().color(QPalette::Window));
    const int depth = model_->IsWindowsXP() ? 32 : 8;
    ShowPreview(ui_->imIconFT48, FileTypePreview(icon.get(), 48, depth, colour));
    const QImage small = FileTypePreview(icon.get(), 16, depth, colour);
    ShowPreview(ui_->imIconFT16, small);
    return !small.isNull();
}

void TCustomizeIconsDialog::ShowTypeLocation(const QString& location) {
    const TTypeIconLocation at = ParseTypeIconLocation(location, model_->Services());
    ui_->edFileExtIconLocation->setText(location);
    ShowFileTypeIcon(at.File, at.IndexText);
    ui_->lbFromFile->setVisible(at.OwnIcon);
    ui_->lbFileTypeIconLocationNotFound->setVisible(!at.File.isEmpty() && !IconFileExists(at.File));
}

void TCustomizeIconsDialog::ShowFileType() {
    // The list is filled at the first showing. Without the blocker, filling would run
    // cbExtChange(), which calls back into this method and drops a pending change.
    if (ui_->cbExt->count() == 0) {
        const QSignalBlocker block(ui_->cbExt);
        ui_->cbExt->addItems(model_->ListFileExtensions());
        ui_->cbExt->setCurrentIndex(-1);
        ui_->cbExt->setEditText({});
    }
    ui_->lbFileTypeIconLocationNotFound->hide();
    const QString text = ui_->cbExt->currentText();
    QString location, className, contentType;
    // Only a whole, case-sensitive match counts as a listed type: with ".txt" in the list, ".tx"
    // and ".TXT" both show the unknown type's icon.
    if (!text.isEmpty() && ui_->cbExt->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive) >= 0)
        model_->GetFileTypeInfo(text, location, className, contentType);
    else location = model_->GetUnknownTypeIconLocation();
    ui_->edDescr->setText(contentType.isEmpty() ? className : className + QStringLiteral(" - ") + contentType);
    ShowTypeLocation(location);
    // Any non-blank text will do, so an icon can also be chosen for an extension that is not in
    // the list.
    const bool any = !text.trimmed().isEmpty();
    ui_->btChangeExtIcon->setEnabled(any);
    ui_->btDefaultExtIcon->setEnabled(any);
}

void TCustomizeIconsDialog::cbExtChange() {
    ShowFileType();
    // A change waiting for the previous extension is dropped.
    model_->FileTypeChanged = false;
}

void TCustomizeIconsDialog::btChangeExtIconClick() {
    QString extension = ui_->cbExt->currentText().trimmed();
    if (extension.isEmpty()) return;
    // The model is asked with a leading dot: "txt" becomes ".txt".
    if (!extension.startsWith(QLatin1Char('.'))) extension.prepend(QLatin1Char('.'));
    TCustomIconsModel::CheckExtensionAllowed(extension);
    QString location, className, contentType;
    model_->GetFileTypeInfo(extension, location, className, contentType);
    const TTypeIconLocation at = ParseTypeIconLocation(location, model_->Services());
    QString file = at.File;
    bool number = false;
    // The index is kept as text and may not be a number: "-5" gives -5, while an empty text opens
    // the picker at 0.
    int index = at.IndexText.toInt(&number);
    if (!number) index = 0;
    if (!SelectIcon || !SelectIcon(file, index)) return;
    // A choice without a 16-pixel image is stored as an empty location, yet still counts as a
    // pending change.
    if (ShowFileTypeIcon(file, QString::number(index))) {
        model_->TypeIconLocation = file;
        model_->TypeIconIndex = index;
    } else {
        model_->TypeIconLocation.clear();
        model_->TypeIconIndex = 0;
    }
    // Index 0 is left out: "a.dll" with 3 shows "a.dll,3", with 0 just "a.dll".
    ui_->edFileExtIconLocation->setText(model_->TypeIconLocation +
                                        (model_->TypeIconIndex != 0 ? u',' + QString::number(model_->TypeIconIndex) : QString()));
    ui_->lbFromFile->hide();
    ui_->lbFileTypeIconLocationNotFound->hide();
    model_->FileTypeChanged = true;
    ui_->btApply->setEnabled(true);
}

void TCustomizeIconsDialog::btDefaultExtIconClick() {
    if (ui_->cbExt->currentText().trimmed().isEmpty()) return;
    ShowTypeLocation(model_->GetDefaultTypeIcon(ui_->cbExt->currentText()));
    // The box shows the default's real location, but the model gets the marker, which keeps a
    // restore apart from a chosen file.
    model_->TypeIconLocation = DefaultMarker;
    model_->TypeIconIndex = 0;
    model_->FileTypeChanged = true;
    ui_->btApply->setEnabled(true);
}

TSaveIcoDialog* TCustomizeIconsDialog::TypeSaveDialog() {
    // The module's dialog comes first. The window's own is created once, on first need, and Qt
    // deletes it with its parent.
    if (Module && Module->SaveIconDialog) return Module->SaveIconDialog;
    if (!typeSaveDialog_) {
        typeSaveDialog_ = new TSaveIcoDialog(this);
        // This points into the module's own settings, so the module must outlive the use of this
        // dialog.
        typeSaveDialog_->View = Module ? &Module->GeneralSettings().View : nullptr;
        typeSaveDialog_->Filter = IconSaveFilter();
        typeSaveDialog_->FilterIndex = 2;
    }
    return typeSaveDialog_;
}

void TCustomizeIconsDialog::btSaveFileTypeIconClick() {
    // Reads the box, not the registry, so a pending choice can be saved before Apply.
    const TTypeIconLocation at = ParseTypeIconLocation(ui_->edFileExtIconLocation->text(), model_->Services());
    std::unique_ptr<TIcon> icon = LoadIconFromLocation(at.File, at.IndexText);
    if (!icon) {
        // Saying nothing would look like a save.
        ShowMessage(kInvalidIcon);
        return;
    }
    TSaveIcoDialog* dialog = TypeSaveDialog();
    // Set on every call, since the dialog may be the one shared through the module.
    dialog->Runner = SaveRunner;
    if (!dialog->Execute()) return;
    // The format follows the filter selected in the dialog; SaveTargetName() then gets both the
    // name and that extension.
    const QString ext = GetFilterExtAt(dialog->Filter, dialog->FilterIndex).toLower();
    QString name = SaveTargetName(dialog->FileName, ext);
    // The program's settings come with its data module; alone the window writes as by default.
    const TGeneralSettings settings = Module ? Module->GeneralSettings() : TGeneralSettings();
    SaveIconAsFormat(icon.get(), icon->GetBestImage(48, 48, 24), ext, QFileInfo(name).completeBaseName(), false, name,
                     settings.Colors, settings.Images.xpmchartype);
}

} // namespace glint
