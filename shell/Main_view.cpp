// The View menu: animation and preview, and the bars of every open document. Zoom, grids and
// layer view are the editors' registered entries; the look of a library's grid is the library
// windows'.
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
    on(ui->mnPreviewPaneColor, [images] {
        if (TEditorImages* editor = images(ActiveEditorForm))
            editor->AskPreviewColor();
    });
    auto previewStyle = [images](int style) {
        TfmChildAbstract* lib = ActiveLibForm;
        if (lib && !lib->IsDying() && lib->LibraryView())
            lib->LibraryView()->SetPreviewStyle(style);
        else if (TEditorImages* icon = images(ActiveIconForm))
            icon->SetPreviewMode(style);
    };
    on(ui->mnPreviewUsualView, [previewStyle] { previewStyle(0); });
    on(ui->mnPreviewiOSTabBar, [previewStyle] { previewStyle(1); });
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
