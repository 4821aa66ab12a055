#pragma once
// The base of the program's file dialogs, shared by the data module's dialogs and the dialogs
// of every window folder.
#include "widgets/windowutils.h"

#include <QCompleter>
#include <QFileDialog>
#include <QPointer>

#include <functional>

namespace glint {

// The names the name box of a file dialog holds, as the dialog reads them: each one in double
// quotes when there are quotes, else the whole text; a relative name in the dialog's folder.
QStringList TypedFileNames(const QFileDialog& dialog);
// An open dialog that takes one file, its name box naming several: the user is told, over the
// dialog, that it takes one, with each folder among the names told as the dialogs of many files
// tell it; true then (the dialog stays up), false for one name or none.
bool TellTakesOneFile(QFileDialog& dialog);

// The base of the program's file dialogs: the class library's properties (file name, filter,
// initial folder) around the platform's dialog, a runner for tests, and a close check.
class TFileDialogBase : public QFileDialog {
    Q_OBJECT
public:
    TFileDialogBase(QWidget* owner, bool save);
    QString FileName;
    QStringList Files;
    QString InitialDir;
    QString Filter;
    int FilterIndex = 1;
    bool MultiSelect = false;
    // Runs the dialog (tests answer it without a modal loop).
    TDialogRunner Runner;
    // Asked before the dialog closes with OK; false keeps it open.
    std::function<bool(TFileDialogBase&)> CanClose;
    virtual bool Execute();
    // The extension of the selected type-list entry.
    QString SelectedExt() const;
    // A typed name whose extension is that of any entry of the type list is written as typed;
    // otherwise the selected entry's extension is appended.
    bool KeepTypedExt = false;
    // The file a save through this dialog writes for the typed name.
    QString SaveTarget(const QString& typed) const;
    // The type-list entry (from 1) whose type that save writes: the selected one, unless the
    // typed extension is kept and names another type, whose first entry it is then.
    int SaveEntry(const QString& typed) const;

    void done(int result) override;
    // The names the name box holds (TypedFileNames).
    QStringList TypedNames() const { return TypedFileNames(*this); }

protected:
    void accept() override;
    virtual void PrepareRun() {}
    virtual void FinishRun(bool confirmed) {}
    bool RunDialog();

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PreferTypedFile();
    bool OpenTypedNames();
    bool TypedNamesExist() const;
    void KeepOpenEnabled();
    // The names OK took from the name box, which the run's Files become.
    QStringList typedAccepted_;
    bool keepingOpenEnabled_ = false;
    // The name box's completer while the dialog is not shown (see done()).
    QPointer<QCompleter> nameCompleter_;
};

// The message for a folder given where a file is to be opened.
QString FolderNotFileMessage(const QString& path);

// The folder of the file last chosen in any of the program's file dialogs: where a dialog
// with neither a proposed file nor a start folder opens, as the system's dialogs do.
QString LastDialogFolder();
void SetLastDialogFolder(const QString& folder);

// The last file of an open dialog from the ini file's section and key: the file when it is still
// readable, else the nearest folder of it that exists (each left alone when not found).
void ReadLastFile(const QString& iniFile, const QString& section, const QString& key, QString& fileName,
                  QString& initialDir);

} // namespace glint
