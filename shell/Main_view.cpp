// The View menu: animation, the preview area and the bars of every open document. Zoom, grids,
// layer view and the preview pane's colour are the editors' registered entries; the look of a
// library's grid is the library windows'; the preview look is both's.
#include "shell/Main.h"

#include "shell/AppException.h"
#include "shell/Settings.h"

#include "ui_fmMain.h"

namespace glint {

void TfmMain::BindViewCommands()
{
    auto on = [this](QAction* action, auto slot) { connect(action, &QAction::triggered, this, Guard(slot)); };
    // The preview pane's items reach the editors through their image operations.
    auto images = [](TfmChildAbstract* child) -> TEditorImages* {
        return child && !child->IsDying() && IsEditorKind(child->Kind()) ? child->EditorImages() : nullptr;
    };
    on(ui->aDisplayPlay, [images] {
        AnimateFrames = !AnimateFrames;
        if (TEditorImages* ani = images(ActiveAniForm))
            ani->RefreshPreview();
    });
    on(ui->mnDisplayLocalToolBar, [this] {
        const bool visible = ui->mnDisplayLocalToolBar->isChecked();
        for (int i = 0; i < GetDocumentCount(); ++i)
            if (TfmChildAbstract* document = GetDocument(i))
                document->SetLocalToolbarVisible(visible);
    });
    on(ui->mnViewPreviewArea, [this, images] {
        PreviewAreaShown = ui->mnViewPreviewArea->isChecked();
        for (int i = 0; i < GetDocumentCount(); ++i)
            if (TEditorImages* editor = images(GetDocument(i)))
                editor->RefreshPreview();
    });
}

} // namespace glint
