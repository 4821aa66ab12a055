// The questions the editors and libraries share. They run with the main window as owner and its
// dialog runner; without a main window they ask nothing.
#include "appbase/mainshared.h"

#include "widgets/windowutils.h"
#include "appbase/commondialogs.h"
#include "appbase/mainhost.h"
#include "appbase/model/documentwindow_rules.h"
#include "appbase/services.h"

#include <QFileDialog>

#include <memory>

namespace glint {

TKeptColors KeptColors;
bool KeepNewImageSizeAnswer = false;

QString AskPaletteFileToOpen(const TCommonDialogs* module)
{
    TMainHost* main = MainHost();
    if (!main || !module || !module->Canvas().OpenPaletteDialog)
        return {};
    std::unique_ptr<QFileDialog> dialog(module->Canvas().OpenPaletteDialog(main->Window()));
    if (ExecDialog(*dialog, main->DialogRunner()) != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return {};
    return dialog->selectedFiles().first();
}

QString AskPaletteFileToSave(const TCommonDialogs* module)
{
    TMainHost* main = MainHost();
    if (!main || !module || !module->Canvas().SavePaletteDialog)
        return {};
    std::unique_ptr<QFileDialog> dialog(module->Canvas().SavePaletteDialog(main->Window()));
    if (ExecDialog(*dialog, main->DialogRunner()) != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return {};
    return EnsureFilterExt(*dialog);
}

} // namespace glint
