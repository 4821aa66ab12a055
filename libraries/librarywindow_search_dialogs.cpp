/*
 * Runs the option dialogs of the folder and disk searches and carries the answers back to the
 * caller. A form is filled from the current values, run through ExecDialog with the caller's
 * runner and read back only when accepted, so Cancel changes nothing. One class serves icons and
 * cursors in the folder search: it is built as the icon form, and MakeCursorForm has to run before
 * it is shown. Its accept holds the form open until the folder exists, so the folder read back has
 * passed that check.
 */
#include "libraries/librarywindow_search_dialogs.h"

#include "foundation/filesystem.h"
#include "platform/exception.h"
#include "appbase/appexception.h"
#include "appbase/model/settings.h"
#include "dialogs/folderbrowser.h"
#include "dialogs/filetypes_dialog.h"
#include "appbase/model/texts.h"
#include "appbase/texts_ui.h"

#include "ui_fmAskDups.h"
#include "ui_fmFindInFolders.h"

#include <QApplication>
#include <QFileInfo>

namespace glint {

namespace {

// Used for the check and for the value stored on OK, so the folder tested is the folder searched.
// Trimming comes first, since a blank after the last separator would hide it from RemoveBackslash.
QString FolderText(const QString& text)
{
    return RemoveBackslash(text.trimmed());
}

} // namespace

TFindInFoldersDialog::TFindInFoldersDialog(QWidget* parent, const TGeneralSettings& settings)
    : QDialog(parent), ui(std::make_unique<Ui::fmFindInFolders>()), settings_(settings)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // The folder of the last search may have been removed since, so the form starts from one that
    // exists.
    ui->edFolder->setText(NearestExistingFolder(settings.Last.SearchIconsDir));
    ui->cbExcludeDups->setChecked(settings.Search.ExcludeDups);
    ui->cbIncludeSubDirs->setChecked(settings.Search.IncludeSubDirs);
    ui->cbArc->setChecked(settings.Search.SearchArchives);
    ui->edScanMask->setText(settings.Search.IconMask);
    connect(ui->btFolder, &QAbstractButton::clicked, this, Guard([this] { btFolderClick(); }));
    connect(ui->btScanMask, &QAbstractButton::clicked, this, Guard([this] { btScanMaskClick(); }));
    connect(ui->btDefault, &QAbstractButton::clicked, this, Guard([this] { btDefaultClick(); }));
    connect(ui->btOk, &QPushButton::clicked, this, &TFindInFoldersDialog::accept);
    connect(ui->btCancel, &QPushButton::clicked, this, &QDialog::reject);
    ApplyLanguageToForm(this);
}

TFindInFoldersDialog::~TFindInFoldersDialog() = default;

// Meant to be called once, right after construction: it rewrites the texts as ApplyLanguageToForm
// left them and replaces whatever the mask field holds with CurMask.
void TFindInFoldersDialog::MakeCursorForm()
{
    setWindowTitle(IconToCursorWording(windowTitle()));
    ui->lbScanMask->setText(IconToCursorWording(ui->lbScanMask->text()));
    ui->cbExcludeDups->setText(IconToCursorWording(ui->cbExcludeDups->text()));
    ui->edScanMask->setText(settings_.Search.CurMask);
    cursorForm_ = true;
}

void TFindInFoldersDialog::btFolderClick()
{
    // A path typed only in part still gives the browser a place to start. The field changes only
    // when the browser reports a choice.
    QString folder = NearestExistingFolder(ui->edFolder->text().trimmed());
    if (BrowseForFolder(folder, QString(), 0, Runner))
        ui->edFolder->setText(folder);
}

void TFindInFoldersDialog::btScanMaskClick()
{
    // Both input and result of the editor; the field is written only when the editor reports
    // success. The default list handed along follows the form's kind.
    QString text = ui->edScanMask->text();
    if (EditFileMasks(text, u';', cursorForm_ ? DefaultCursorMask() : DefaultIconMask(), Runner))
        ui->edScanMask->setText(text);
}

// Resets the controls only, and leaves the folder alone. The settings take these values when the
// form is accepted.
void TFindInFoldersDialog::btDefaultClick()
{
    ui->edScanMask->setText(cursorForm_ ? DefaultCursorMask() : DefaultIconMask());
    ui->cbExcludeDups->setChecked(true);
    ui->cbIncludeSubDirs->setChecked(true);
    ui->cbArc->setChecked(false);
}

void TFindInFoldersDialog::CheckFolder() const
{
    const QString folder = FolderText(ui->edFolder->text());
    // The test uses the trimmed folder, while the message quotes the field as it was typed.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        throw Exception(QStringLiteral("Folder not found: %1").arg(ui->edFolder->text()));
}

void TFindInFoldersDialog::accept()
{
    // Caught here because accept runs as a Qt slot, which an exception must not leave. The return
    // skips QDialog::accept, so the form keeps its entries.
    try {
        CheckFolder();
    } catch (...) {
        HandleCurrentException();
        return;
    }
    QDialog::accept();
}

namespace {

bool AskFind(bool cursors, TGeneralSettings& settings, const TDialogRunner& runner)
{
    // The form keeps a reference to settings, which therefore have to outlive it, and starts from
    // their values.
    TFindInFoldersDialog form(QApplication::activeWindow(), settings);
    if (cursors)
        form.MakeCursorForm();
    if (ExecDialog(form, runner) != QDialog::Accepted)
        return false;
    // Reached only after OK. The mask text goes to CurMask or IconMask by kind, and the other one
    // keeps its value.
    settings.Last.SearchIconsDir = FolderText(form.ui->edFolder->text());
    settings.Search.ExcludeDups = form.ui->cbExcludeDups->isChecked();
    settings.Search.IncludeSubDirs = form.ui->cbIncludeSubDirs->isChecked();
    settings.Search.SearchArchives = form.ui->cbArc->isChecked();
    (cursors ? settings.Search.CurMask : settings.Search.IconMask) = form.ui->edScanMask->text();
    return true;
}

} // namespace

bool AskFindIcons(TGeneralSettings& settings, const TDialogRunner& runner)
{
    return AskFind(false, settings, runner);
}

bool AskFindCursors(TGeneralSettings& settings, const TDialogRunner& runner)
{
    return AskFind(true, settings, runner);
}

TFindOnDisksDialog::TFindOnDisksDialog(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::fmAskDups>())
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    connect(ui->btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btCancel, &QPushButton::clicked, this, &QDialog::reject);
    ApplyLanguageToForm(this);
}

TFindOnDisksDialog::~TFindOnDisksDialog() = default;

// The flags are read to fill the form and written only after OK, so a caller that gets false still
// has its own values.
bool AskFindOnAllDisks(bool cursorWording, bool& excludeDups, bool& searchArchives, const TDialogRunner& runner)
{
    TFindOnDisksDialog form(QApplication::activeWindow());
    form.ui->cbExcludeDups->setChecked(excludeDups);
    form.ui->cbArc->setChecked(searchArchives);
    if (cursorWording) {
        form.setWindowTitle(IconToCursorWording(form.windowTitle()));
        form.ui->cbExcludeDups->setText(IconToCursorWording(form.ui->cbExcludeDups->text()));
    }
    if (ExecDialog(form, runner) != QDialog::Accepted)
        return false;
    excludeDups = form.ui->cbExcludeDups->isChecked();
    searchArchives = form.ui->cbArc->isChecked();
    return true;
}

} // namespace glint
