// The View menu: zoom and grids of the active canvas, the editors' layer view, animation and
// preview, and the bars of every open document. The look of a library's grid is the library
// windows' registered entries.
#include "shell/Main.h"

#include "shell/AppException.h"
#include "shell/Settings.h"

#include "ui_fmMain.h"

namespace glint {

void TfmMain::BindViewCommands()
{
    auto on = [this](QAction* action, auto slot) { connect(action, &QAction::triggered, this, Guard(slot)); };
    auto zoomIn = [this] {
        if (ActiveBox && ActiveBox->ZoomFactor() < 64)
            ActiveBox->ZoomIn();
    };
    auto zoomOut = [this] {
        if (ActiveBox && ActiveBox->ZoomFactor() > 1)
            ActiveBox->ZoomOut();
    };
    on(ui->aDisplayZoomIn, zoomIn);
    on(ui->mnHiddenZoomIn, zoomIn);
    on(ui->aDisplayZoomOut, zoomOut);
    on(ui->mnHiddenZoomOut, zoomOut);
    on(ui->aDisplayAutoZoom, [this] {
        if (ActiveBox)
            ActiveBox->SetAutoScale(!ActiveBox->AutoScale());
    });
    const std::pair<QAction*, int> scales[] = {{ui->mnScale1, 1}, {ui->mnScale2, 2},   {ui->mnScale4, 4},
                                               {ui->mnScale8, 8}, {ui->mnScale10, 10}, {ui->mnScale16, 16}};
    for (const auto& [item, factor] : scales)
        on(item, [this, factor = factor] {
            if (ActiveBox)
                ActiveBox->SetScale(factor);
        });
    on(ui->aDisplayGrid, [this] {
        if (!ActiveBox)
            return;
        Settings.Grid = ui->aDisplayGrid->isChecked();
        ActiveBox->SetShowGrid(Settings.Grid);
    });
    on(ui->aDisplayLargeGrid, [this] {
        if (!ActiveBox)
            return;
        Settings.GridL = ui->aDisplayLargeGrid->isChecked();
        ActiveBox->SetLargeGrid(Settings.GridL);
    });
    on(ui->aDisplayGridP, [this] {
        if (!ActiveBox)
            return;
        Settings.GridP = ui->aDisplayGridP->isChecked();
        ActiveBox->SetPerspectiveGrid(Settings.GridP);
    });
    on(ui->aViewLayers, [this] {
        TfmChildAbstract* editor = ActiveEditorForm;
        if (!editor || editor->IsDying() || !editor->EditorView() || !editor->EditorImages())
            return;
        editor->EditorView()->ShowLayers(!editor->EditorImages()->LayerView());
        ui->aViewLayers->setChecked(editor->EditorImages()->LayerView());
    });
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
