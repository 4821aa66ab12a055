// The Palette menu's file questions. The menu's commands are the editors' and library windows'
// entries; both ask for the file here, so the dialogs belong to the main window.
#include "shell/Main.h"


#include <QFileDialog>

#include <memory>

namespace glint {

QString AskPaletteFileToOpen()
{
    if (!fmMain || !DocumentMakers.OpenPaletteDialog)
        return {};
    std::unique_ptr<QFileDialog> dialog(DocumentMakers.OpenPaletteDialog(fmMain));
    if (ExecDialog(*dialog, fmMain->DialogRunner) != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return {};
    return dialog->selectedFiles().first();
}

QString AskPaletteFileToSave()
{
    if (!fmMain || !DocumentMakers.SavePaletteDialog)
        return {};
    std::unique_ptr<QFileDialog> dialog(DocumentMakers.SavePaletteDialog(fmMain));
    if (ExecDialog(*dialog, fmMain->DialogRunner) != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return {};
    return EnsureFilterExt(*dialog);
}

} // namespace glint
