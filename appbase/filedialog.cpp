#include "appbase/filedialog.h"

#include "foundation/filesystem.h"
#include "foundation/windowutils_core.h"
#include "platform/inifile.h"
#include "appbase/appexception.h"
#include "appbase/model/commondialogs_save.h"

#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

namespace glint {

TFileDialogBase::TFileDialogBase(QWidget* owner, bool save) : QFileDialog(owner)
{
    setOption(QFileDialog::DontUseNativeDialog, true);
    setOption(QFileDialog::DontConfirmOverwrite, true);
    if (save)
        setAcceptMode(QFileDialog::AcceptSave);
    if (auto* model = findChild<QFileSystemModel*>())
        model->setOption(QFileSystemModel::DontWatchForChanges, true);
}

QString TFileDialogBase::SelectedExt() const
{
    return FilterEntryExt(QStringLiteral("*.") + GetFilterExt(*this));
}

QString TFileDialogBase::SaveTarget(const QString& typed) const
{
    if (KeepTypedExt && FindFilterIndex(Filter, QFileInfo(typed).suffix()) > 0)
        return typed;
    return SaveTargetName(typed, SelectedExt());
}

int TFileDialogBase::SaveEntry(const QString& typed) const
{
    const QString ext = QFileInfo(typed).suffix().toLower();
    if (KeepTypedExt && ext != SelectedExt())
        if (const int entry = FindFilterIndex(Filter, ext); entry > 0)
            return entry;
    return std::max(1, GetFilterIndex(*this));
}

bool TFileDialogBase::RunDialog()
{
    // The dialogs live as long as the program: their folder views watch for changes only while
    // shown, so that a closed dialog keeps no watch (where the system's watches run out, Qt
    // falls back to polling every watched folder, which keeps an idle program busy).
    QFileSystemModel* model = findChild<QFileSystemModel*>();
    if (model)
        model->setOption(QFileSystemModel::DontWatchForChanges, false);
    struct TStopWatching {
        QFileSystemModel* model;
        ~TStopWatching()
        {
            if (model)
                model->setOption(QFileSystemModel::DontWatchForChanges, true);
        }
    } stopWatching{model};
    if (acceptMode() == QFileDialog::AcceptSave)
        setFileMode(QFileDialog::AnyFile);
    else
        setFileMode(MultiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    SetDialogFilter(*this, Filter, FilterIndex);
    QString folder = InitialDir;
    if (folder.isEmpty() && !FileName.isEmpty())
        folder = ExtractFileDir(QFileInfo(FileName).absoluteFilePath());
    if (folder.isEmpty())
        folder = LastDialogFolder();
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        setDirectory(folder);
    typedAccepted_.clear();
    auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (acceptMode() == QFileDialog::AcceptOpen) {
        if (auto* buttons = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox")))
            if (QPushButton* open = buttons->button(QDialogButtonBox::Open))
                open->installEventFilter(this);
        // After Qt's own handling of the same change, which greys Open for a name it does not list.
        if (name)
            connect(name, &QLineEdit::textChanged, this, &TFileDialogBase::KeepOpenEnabled, Qt::UniqueConnection);
    }
    if (name && nameCompleter_ && !name->completer())
        name->setCompleter(nameCompleter_);
    if (!FileName.isEmpty()) {
        selectFile(ExtractFileName(FileName));
    } else if (name) {
        // The dialog is shared: without a proposal it must not offer the name of its last run.
        name->clear();
    }
    // The dialog is kept between runs: only while shown does it follow changes of its folder,
    // so that a folder written to all the time does not keep the idle program busy.
    QFileSystemModel* files = findChild<QFileSystemModel*>();
    if (files)
        files->setOption(QFileSystemModel::DontWatchForChanges, false);
    const bool ok = ExecDialog(*this, Runner) == QDialog::Accepted;
    if (files)
        files->setOption(QFileSystemModel::DontWatchForChanges, true);
    if (ok) {
        Files = typedAccepted_.isEmpty() ? selectedFiles() : typedAccepted_;
        FileName = Files.value(0);
        FilterIndex = std::max(1, GetFilterIndex(*this));
        if (!FileName.isEmpty())
            SetLastDialogFolder(QFileInfo(FileName).absolutePath());
    }
    typedAccepted_.clear();
    InitialDir.clear();
    return ok;
}

bool TFileDialogBase::Execute()
{
    PrepareRun();
    const bool ok = RunDialog();
    FinishRun(ok);
    return ok;
}

void TFileDialogBase::done(int result)
{
    // The name box's completer outlives the dialog's run: its list stays up over the main window
    // when the dialog closes, or comes up afterwards once the folder of a typed name has been
    // read, and as a pop-up it takes the user's next click or key. It is taken off the name box
    // until the next run.
    if (auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); name && name->completer()) {
        nameCompleter_ = name->completer();
        if (QAbstractItemView* list = nameCompleter_->popup())
            list->hide();
        name->setCompleter(nullptr);
    }
    QFileDialog::done(result);
}

void TFileDialogBase::accept()
{
    try {
        if (CanClose && !CanClose(*this))
            return;
    } catch (...) {
        HandleCurrentException();
        return;
    }
    if (OpenTypedNames())
        return;
    PreferTypedFile();
    QFileDialog::accept();
}

QStringList TypedFileNames(const QFileDialog& dialog)
{
    QStringList names;
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    const QString text = name ? name->text() : QString();
    if (text.trimmed().isEmpty())
        return names;
    QStringList tokens;
    if (text.contains(u'"')) {
        // "one" "two": every other piece is a name.
        const QStringList pieces = text.split(u'"');
        for (qsizetype i = 1; i < pieces.size(); i += 2)
            if (!pieces[i].isEmpty())
                tokens << pieces[i];
    } else {
        tokens << text;
    }
    const QDir folder = dialog.directory();
    for (const QString& token : tokens) {
        QString path = token;
        if (path == u'~' || path.startsWith(QStringLiteral("~/")))
            path = QDir::homePath() + path.mid(1);
        names << QDir::cleanPath(folder.absoluteFilePath(path));
    }
    return names;
}

bool TellTakesOneFile(QFileDialog& dialog)
{
    if (dialog.acceptMode() != QFileDialog::AcceptOpen)
        return false;
    const QStringList names = TypedFileNames(dialog);
    if (names.size() < 2)
        return false;
    // Qt would take the first name and drop the others, or go into a folder among them and
    // drop the files, without a word.
    QStringList lines{QStringLiteral("This dialog takes one file, not %1.").arg(names.size())};
    for (const QString& n : names)
        if (QFileInfo(n).isDir())
            lines << FolderNotFileMessage(n);
    QMessageBox::warning(&dialog, dialog.windowTitle(), lines.join(u'\n'));
    return true;
}

bool TFileDialogBase::TypedNamesExist() const
{
    const QStringList names = TypedNames();
    if (names.isEmpty())
        return false;
    // Open tells a dialog of one file that it takes one.
    if (names.size() > 1 && !MultiSelect)
        return true;
    return std::all_of(names.begin(), names.end(), [](const QString& n) { return QFileInfo::exists(n); });
}

bool TFileDialogBase::OpenTypedNames()
{
    // The names in the box are what Open opens, every one of them: Qt opens the files its list
    // selected for them, which leaves out a name the type filter hides and, beside a folder,
    // goes into the folder and drops the rest. A single folder is gone into; a folder among
    // several names goes to the caller, which tells it as it tells a file it cannot open. A
    // dialog of one file given several names says that it takes one, and stays.
    if (acceptMode() != QFileDialog::AcceptOpen)
        return false;
    if (!MultiSelect && TellTakesOneFile(*this))
        return true;
    QStringList names = TypedNames();
    if (names.isEmpty())
        return false;
    // A folder picked in the list, which the box does not name, is gone into as Qt does; picked
    // beside files of the folder shown (Select All in the list), it is told among them as a typed
    // folder is. Folders a typed path selected on its way lie elsewhere and are left to Qt.
    if (auto* list = findChild<QAbstractItemView*>(QStringLiteral("listView")); list && list->selectionModel()) {
        const QString here = QDir::cleanPath(directory().absolutePath());
        const auto inHere = [&](const QString& path) { return QDir::cleanPath(QFileInfo(path).absolutePath()) == here; };
        QStringList folders;
        bool filesHere = false, foldersHere = true;
        for (const QModelIndex& row : list->selectionModel()->selectedRows()) {
            const QString path = QDir::cleanPath(row.data(QFileSystemModel::FilePathRole).toString());
            if (!QFileInfo(path).isDir()) {
                filesHere = filesHere || inHere(path);
                continue;
            }
            const bool named = std::any_of(names.begin(), names.end(), [&](const QString& n) {
                return n == path || n.startsWith(path + u'/');
            });
            if (!named) {
                folders << path;
                foldersHere = foldersHere && inHere(path);
            }
        }
        if (!folders.isEmpty() && (!filesHere || !foldersHere || !MultiSelect))
            return false;
        names = folders + names;
    }
    for (const QString& n : names)
        if (!QFileInfo::exists(n)) {
            QMessageBox::warning(this, windowTitle(),
                                 tr("%1\nFile not found.\nPlease verify the correct file name was given.")
                                     .arg(QFileInfo(n).fileName()));
            return true;
        }
    if (names.size() == 1 && QFileInfo(names.front()).isDir()) {
        setDirectory(names.front());
        if (auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            name->clear();
        return true;
    }
    typedAccepted_ = names;
    QDialog::accept();
    return true;
}

void TFileDialogBase::KeepOpenEnabled()
{
    // Qt greys Open for a name its list does not show (a module under a type list of pictures,
    // proposed from the last run): Open takes what the box names whenever that exists.
    if (keepingOpenEnabled_ || acceptMode() != QFileDialog::AcceptOpen)
        return;
    auto* buttons = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    QPushButton* open = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
    if (!open || open->isEnabled() || !TypedNamesExist())
        return;
    keepingOpenEnabled_ = true;
    open->setEnabled(true);
    keepingOpenEnabled_ = false;
}

bool TFileDialogBase::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::EnabledChange && qobject_cast<QPushButton*>(watched))
        KeepOpenEnabled();
    return QFileDialog::eventFilter(watched, event);
}

QString FolderNotFileMessage(const QString& path) { return QStringLiteral("This is a folder, not a file: ") + path; }

void TFileDialogBase::PreferTypedFile()
{
    // Qt takes the list's selection before the name in the box, and Return goes into a
    // selected folder. Typing a path selects the folders it passes and takes each back only
    // while the box has the keyboard: when another window had it for a moment (a busy machine
    // under a window manager), Return went into one of them instead of opening the typed file.
    // While the user is in the box, folders left selected beside a file, or beside an existing
    // file the box names, go.
    if (acceptMode() != QFileDialog::AcceptOpen)
        return;
    auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* list = findChild<QAbstractItemView*>(QStringLiteral("listView"));
    QItemSelectionModel* selection = list ? list->selectionModel() : nullptr;
    if (!name || !selection || !selection->hasSelection())
        return;
    QModelIndexList folders;
    bool files = false;
    for (const QModelIndex& row : selection->selectedRows()) {
        if (QFileInfo(row.data(QFileSystemModel::FilePathRole).toString()).isDir())
            folders << row;
        else
            files = true;
    }
    if (folders.isEmpty()) {
        // Typed names select the files the list shows, and Qt then opens that selection alone:
        // a name the type filter hides (a GIF under "Icon files") was left out without a word.
        // With files alone selected, the names in the box are the files, as the user sees them.
        if (files && !name->text().trimmed().isEmpty())
            selection->clearSelection();
        return;
    }
    if (focusWidget() != name)
        return;
    const QString typed = name->text();
    if (!files && (typed.isEmpty() || !QFileInfo(directory().absoluteFilePath(typed)).isFile()))
        return;
    for (const QModelIndex& folder : folders)
        selection->select(folder, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
}

namespace {
QString& LastFolder()
{
    static QString folder;
    return folder;
}
} // namespace

QString LastDialogFolder() { return LastFolder(); }

void SetLastDialogFolder(const QString& folder) { LastFolder() = folder; }

void ReadLastFile(const QString& iniFile, const QString& section, const QString& key, QString& fileName,
                  QString& initialDir)
{
    TMemIniFile ini(iniFile);
    const QString last = ini.ReadString(section, key, QString());
    if (last.isEmpty())
        return;
    const QFileInfo info(last);
    if (info.isFile() && info.isReadable())
        fileName = last;
    else
        initialDir = FindExistingFolder(last);
}

} // namespace glint
