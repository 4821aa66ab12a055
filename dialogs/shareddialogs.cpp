#include "dialogs/shareddialogs.h"

#include "appbase/dmu.h"
#include "appbase/model/dmu_save.h"
#include "dialogs/icodlg.h"
#include "dialogs/smalldialogs.h"
#include "iconformats/fileformats.h"

namespace glint {

namespace {

template <class T>
T* Named(T* dialog, const char* name, const QString& filter)
{
    dialog->setObjectName(QLatin1String(name));
    dialog->Filter = filter;
    return dialog;
}

template <class T>
T* SaveNamed(T* dialog, const char* name, const QString& filter)
{
    Named(dialog, name, filter)->CanClose = ConfirmOverwrite;
    return dialog;
}

// The open dialogs of many files, which pick files, not cells of a file's grid.
template <class T>
T* MultiNamed(T* dialog, const char* name, const QString& filter)
{
    Named(dialog, name, filter)->MultiSelect = true;
    dialog->SetGridSelectable(false);
    return dialog;
}

class TDialogsAnswer final : public TSharedDialogs {
public:
    TFileDialogBase* MakeFileDialog(TModuleDialog kind, QWidget* owner) override
    {
        switch (kind) {
        case TModuleDialog::LibrarySave:
            return SaveNamed(new TFileDialogBase(owner, true), "sdLib", LibrarySaveFilter());
        case TModuleDialog::CursorLibrarySave:
            return SaveNamed(new TFileDialogBase(owner, true), "sdlibc", CursorLibrarySaveFilter());
        case TModuleDialog::BitmapSave: {
            // "mask.png" typed with the BMP type chosen is a PNG file of that name.
            auto* dialog = SaveNamed(new TSaveIcoDialog(owner), "SaveBitmapDialog", SaveFilterText(slBitmap));
            dialog->KeepTypedExt = true;
            return dialog;
        }
        case TModuleDialog::ImageOpen:
            return Named(new TOpenIcoDialog(owner), "OpenImageDialog", OpenImageFilter());
        case TModuleDialog::IconSave:
            return SaveNamed(new TSaveIcoDialog(owner), "SaveIconDialog", IconSaveFilter());
        case TModuleDialog::AnimationSave:
            return SaveNamed(new TSaveCurDialog(owner), "SaveAnimationDialog", AnimationSaveFilter());
        case TModuleDialog::IconOpen:
            return MultiNamed(new TOpenIcoDialog(owner), "OpenIconDialog", DefaultIconDialogFilter());
        case TModuleDialog::CursorLibraryOpen:
            return MultiNamed(new TOpenCurDialog(owner), "OpenCursorLibDialog", DefaultCursorDialogFilter());
        }
        return nullptr;
    }

    bool AskCursorHotSpot(uint32_t& hotSpot, const TDialogRunner& runner) override
    {
        return glint::AskCursorHotSpot(hotSpot, runner);
    }
};

} // namespace

std::unique_ptr<TSharedDialogs> MakeSharedDialogs()
{
    return std::make_unique<TDialogsAnswer>();
}

} // namespace glint
