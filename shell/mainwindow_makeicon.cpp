// File > Make Icon from Image: one chosen picture goes through the adjusting tool, several are
// united into one icon; the result opens in a new icon editor.
#include "shell/mainwindow.h"

#include "iconformats/icon.h"
#include "appbase/appexception.h"
#include "appbase/documentwindow.h"
#include "appbase/commondialogs.h"
#include "dialogs/iconfiledialogs.h"
#include "dialogs/iconadjusting.h"
#include "dialogs/uniteimages_dialog.h"
#include "shell/mainwindow_open.h"

#include <QFileInfo>

#include <algorithm>

namespace glint {

void TMainWindow::aFileMakeIconExecute()
{
    const auto& iconFromImage = services_.Makers.IconFromImage;
    if (!dataModule_ || !iconFromImage)
        return;
    TOpenIcoDialog& dialog = *dataModule_->OpenImageDialog;
    // Several pictures for this command only.
    struct Single {
        TOpenIcoDialog& d;
        ~Single() { d.MultiSelect = false; }
    } single{dialog};
    dialog.MultiSelect = true;
    if (!dialog.Execute())
        return;
    QStringList files = dialog.Files.isEmpty() ? QStringList{dialog.FileName} : dialog.Files;
    // Folders among the names typed are told as File > Open tells them; the pictures go on.
    QStringList folders;
    for (const QString& file : files)
        if (QFileInfo(file).isDir())
            folders << FolderNotFileMessage(file);
    files.erase(std::remove_if(files.begin(), files.end(), [](const QString& f) { return QFileInfo(f).isDir(); }),
                files.end());
    Opening().ShowErrors(folders);
    if (files.isEmpty())
        return;
    TIcon icon;
    if (files.size() == 1) {
        if (!ExecuteIconAdjusting(KeptWindows(), files.first(), icon, DialogRunner, dataModule_.get()))
            return;
        if (TDocumentWindow* editor = iconFromImage(files.first(), icon))
            editor->ShowAndActivate();
        return;
    }
    QString name;
    if (!ExecuteUniteFilesToIcon(files, icon, name, DialogRunner))
        return;
    if (TDocumentWindow* editor = iconFromImage(files.first(), icon)) {
        // The united name, beside the pictures it was made from; the tab keeps the caption the
        // editor took from the first picture.
        if (TEditorImages* images = editor->EditorImages())
            images->SetItemName(name);
        const QFileInfo info(name);
        const QString base = name.left(name.size() - (info.suffix().isEmpty() ? 0 : info.suffix().size() + 1));
        editor->FileName = (info.isAbsolute() ? base : QFileInfo(files.first()).path() + QLatin1Char('/') + base) +
                           QStringLiteral(".ico");
        editor->ShowAndActivate();
    }
}

} // namespace glint
