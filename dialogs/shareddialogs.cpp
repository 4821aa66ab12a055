#include "dialogs/shareddialogs.h"

#include "appbase/commondialogs.h"
#include "appbase/model/commondialogs_save.h"
#include "dialogs/iconfiledialogs.h"
#include "dialogs/choice_dialogs.h"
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

// Save dialogs whose typed extension wins over the chosen type when the list has that type.
template <class T>
T* KeepingTypedExt(T* dialog)
{
    dialog->KeepTypedExt = true;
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
    explicit TDialogsAnswer(const TViewSettings& view) : view_(view) {}

    TFileDialogBase* MakeFileDialog(TModuleDialog kind, QWidget* owner) override
    {
        switch (kind) {
        // "x.icl" typed with the collection type chosen is a library module of that name, as
        // "mask.png" typed with the BMP type chosen is a PNG file.
        case TModuleDialog::LibrarySave:
            return KeepingTypedExt(SaveNamed(new TFileDialogBase(owner, true), "sdLib", LibrarySaveFilter()));
        case TModuleDialog::CursorLibrarySave:
            return KeepingTypedExt(SaveNamed(new TFileDialogBase(owner, true), "sdlibc", CursorLibrarySaveFilter()));
        case TModuleDialog::BitmapSave:
            return KeepingTypedExt(SaveNamed(Viewing(new TSaveIcoDialog(owner)), "SaveBitmapDialog", SaveFilterText(slBitmap)));
        case TModuleDialog::ImageOpen:
            return Named(Viewing(new TOpenIcoDialog(owner)), "OpenImageDialog", OpenImageFilter());
        case TModuleDialog::IconSave:
            return SaveNamed(Viewing(new TSaveIcoDialog(owner)), "SaveIconDialog", IconSaveFilter());
        case TModuleDialog::AnimationSave:
            return SaveNamed(Viewing(new TSaveCurDialog(owner)), "SaveAnimationDialog", AnimationSaveFilter());
        case TModuleDialog::IconOpen:
            return MultiNamed(Viewing(new TOpenIcoDialog(owner)), "OpenIconDialog", DefaultIconDialogFilter());
        case TModuleDialog::CursorLibraryOpen:
            return MultiNamed(Viewing(new TOpenCurDialog(owner)), "OpenCursorLibDialog", DefaultCursorDialogFilter());
        }
        return nullptr;
    }

    bool AskCursorHotSpot(uint32_t& hotSpot, const TDialogRunner& runner) override
    {
        return glint::AskCursorHotSpot(hotSpot, runner);
    }

private:
    template <class T>
    T* Viewing(T* dialog) const
    {
        dialog->View = &view_;
        return dialog;
    }

    const TViewSettings& view_;
};

} // namespace

std::unique_ptr<TSharedDialogs> MakeSharedDialogs(const TViewSettings& view)
{
    return std::make_unique<TDialogsAnswer>(view);
}

} // namespace glint
