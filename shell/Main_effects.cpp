// The Palette menu: each item goes to the active editor when there is one, else to the active
// library's selected items, else nowhere. The Effects menu's other commands are the editors' and
// library windows' registered entries.
#include "shell/Main.h"

#include "graphics/apalconst.h"
#include "shell/AppException.h"

#include "ui_fmMain.h"

#include <QFileDialog>

#include <memory>

namespace glint {

namespace {

TEditorView* ActiveEditor()
{
    TfmChildAbstract* editor = ActiveEditorForm;
    return editor && !editor->IsDying() ? editor->EditorView() : nullptr;
}

TLibraryView* ActiveLibraryOf(bool iconOnly)
{
    TfmChildAbstract* lib = ActiveLibForm ? ActiveLibForm.data() : iconOnly ? nullptr : ActiveCursorLibForm.data();
    return lib && !lib->IsDying() ? lib->LibraryView() : nullptr;
}

} // namespace

void TfmMain::BindEffectCommands()
{
    auto on = [this](QAction* action, auto slot) { connect(action, &QAction::triggered, this, Guard(slot)); };
    // Predefined palettes: the editor's palette panel by the item's caption; the library by a
    // short name or by the stored table and its last index.
    struct TPredefined {
        QAction* Item;
        const char* Caption;
        const char* LibraryName;
        const TRGB* Table;
        int LastIndex;
    };
    const TPredefined palettes[] = {
        {ui->mnPalDef, "Default", "Def", nullptr, 0},
        {ui->mnPalSys, "System", "Sys", nullptr, 0},
        {ui->mnPalWin, "Windows", nullptr, PalRGB_WINDOWS.data(), 255},
        {ui->mnPalWinXP, "Windows XP", nullptr, PalRGB_WINXP.data(), 46},
        {ui->mnPalMac, "Mac OS", nullptr, PalRGB_MACOS256.data(), 255},
        {ui->mnPalWeb, "Web", nullptr, PalRGB_WEB.data(), 215},
        {ui->mnPalBlackBody, "BlackBody", nullptr, PalRGB_BLACKBODY.data(), 255},
        {ui->mnPalSpectrum, "Spectrum", nullptr, PalRGB_SPECTRUM.data(), 255},
        {ui->mnPalGrayScale, "Gray Scale", "Gray", nullptr, 0},
    };
    for (const TPredefined& p : palettes)
        on(p.Item, [this, p] {
            if (ActiveBox && ActiveEditor())
                ActiveBox->SetNamedPalette(QString::fromLatin1(p.Caption));
            else if (TLibraryView* l = ActiveLibraryOf(false); l && p.Table)
                l->ApplyStandardPalette(p.Table, p.LastIndex);
            else if (l)
                l->ApplyNamedPalette(QString::fromLatin1(p.LibraryName));
        });
    on(ui->aPalOpen, [this] {
        if (!DocumentMakers.OpenPaletteDialog)
            return;
        std::unique_ptr<QFileDialog> dialog(DocumentMakers.OpenPaletteDialog(this));
        if (ExecDialog(*dialog, DialogRunner) != QDialog::Accepted || dialog->selectedFiles().isEmpty())
            return;
        const QString file = dialog->selectedFiles().first();
        if (ActiveBox && ActiveEditor())
            ActiveBox->LoadPaletteFile(file);
        else if (TLibraryView* l = ActiveLibraryOf(false))
            l->ApplyPaletteFile(file);
    });
    // Saving is the editors' alone: a library has no one palette.
    on(ui->aPalSave, [this] {
        if (!ActiveBox || !ActiveEditor() || !DocumentMakers.SavePaletteDialog)
            return;
        std::unique_ptr<QFileDialog> dialog(DocumentMakers.SavePaletteDialog(this));
        if (ExecDialog(*dialog, DialogRunner) != QDialog::Accepted || dialog->selectedFiles().isEmpty())
            return;
        // The dialog may have closed the editor meanwhile.
        if (ActiveBox && ActiveEditor())
            ActiveBox->SavePaletteFile(EnsureFilterExt(*dialog));
    });
}

} // namespace glint
