#pragma once
// What the data module asks of the dialogs above this layer: its file dialogs with their picture
// preview and the hot-spot question of cursor saves. The main window makes the answer (dialogs/
// shareddialogs.h) and hands it to the module it makes.
#include "widgets/windowutils.h"

#include <cstdint>

class QWidget;

namespace glint {

class TFileDialogBase;

// The data module's file dialogs.
enum class TModuleDialog {
    LibrarySave,
    CursorLibrarySave,
    BitmapSave,
    ImageOpen,
    IconSave,
    AnimationSave,
    IconOpen,
    CursorLibraryOpen,
};

class TSharedDialogs {
public:
    virtual ~TSharedDialogs() = default;
    // The module's dialog of that kind, owned by owner, with its object name, type list, close
    // check and selection mode set.
    virtual TFileDialogBase* MakeFileDialog(TModuleDialog kind, QWidget* owner) = 0;
    // The hot-spot question of cursor saves: x in the low half, y in the high half; false on Cancel.
    virtual bool AskCursorHotSpot(uint32_t& hotSpot, const TDialogRunner& runner) = 0;
};

} // namespace glint
