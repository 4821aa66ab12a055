// The image commands' words for the active editor, as soon as it is active or its layer view
// switches, ahead of the idle pass.
#include "shell/mainwindow.h"

namespace glint {

void TMainWindow::UpdateImageActionCaptions()
{
    ApplyCommandStates(RecordStates(ActiveDocument(), TRulePass::Wording));
}

} // namespace glint
