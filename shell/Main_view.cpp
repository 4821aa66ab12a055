// The View menu: animation and preview, the look of the active library's grid, and the bars of
// every open document. Zoom, grids and layer view are the editors' registered entries.
#include "shell/Main.h"

#include "shell/AppException.h"
#include "shell/Settings.h"

#include "ui_fmMain.h"

namespace glint {

namespace {

// The icon library's grid, else the cursor library's.
TLibraryView* ActiveGrid()
{
    for (TfmChildAbstract* lib : {ActiveLibForm.data(), ActiveCursorLibForm.data()})
        if (lib && !lib->IsDying() && lib->LibraryView())
            return lib->LibraryView();
    return nullptr;
}

} // namespace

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
    auto chooseBackground = [] {
        if (TLibraryView* grid = ActiveGrid())
            grid->ChooseBackgroundColor();
    };
    on(ui->mnPreviewLibraryBGColor, chooseBackground);
    on(ui->aDisplayBGColor, chooseBackground);

    const std::pair<QAction*, int> sizes[] = {{ui->aDisplayIcon16, 16}, {ui->aDisplayIcon32, 32}, {ui->aDisplayIcon48, 48},
                                              {ui->aDisplayIconCustom, -1}, {ui->aDisplayIconWinSize, -2}};
    for (const auto& [item, size] : sizes)
        on(item, [size = size] {
            if (TLibraryView* grid = ActiveGrid())
                grid->SetViewSize(size);
        });
    const std::pair<QAction*, int> depths[] = {{ui->aDisplayIcon1bpp, 1}, {ui->aDisplayIcon4BPP, 4},
                                               {ui->aDisplayIcon8BPP, 16}, {ui->aDisplayIcon32bpp, 32}};
    for (const auto& [item, depth] : depths)
        on(item, [depth = depth] {
            if (TLibraryView* grid = ActiveGrid())
                grid->SetViewBitDepth(depth);
        });
    on(ui->mnViewIconSizeCustomSet, [] {
        if (TLibraryView* grid = ActiveGrid())
            grid->ChooseCustomViewSize();
    });
    on(ui->aDisplayIconCaptions, [] {
        if (TLibraryView* grid = ActiveGrid()) {
            Settings.grCaption = !grid->GridLook().Captions;
            grid->SetCaptions(Settings.grCaption);
        }
    });
    on(ui->aDisplayIconFormats, [] {
        if (TLibraryView* grid = ActiveGrid()) {
            Settings.grFormats = !grid->GridLook().Formats;
            grid->SetFormats(Settings.grFormats);
        }
    });
    on(ui->aDisplayIconExact, [] {
        if (TLibraryView* grid = ActiveGrid())
            grid->SetExactFormats(!grid->GridLook().Exact);
    });
    on(ui->aDisplayProportionally, [] {
        if (TLibraryView* grid = ActiveGrid())
            grid->SetStoreProportions(!grid->GridLook().Proportions);
    });
    on(ui->aDisplayEnlarge, [] {
        if (TLibraryView* grid = ActiveGrid())
            grid->SetEnlargeSmall(!grid->GridLook().Enlarge);
    });
    on(ui->aDisplayDefault, [] {
        TLibraryView* grid = ActiveGrid();
        if (!grid)
            return;
        grid->SetViewSize(48);
        grid->SetViewBitDepth(32);
        // The grid alone: the stored captions and formats settings stay.
        grid->SetCaptions(true);
        grid->SetFormats(true);
        grid->SetExactFormats(false);
        grid->SetEnlargeSmall(false);
        grid->SetStoreProportions(true);
        grid->SetBackgroundColor(0x333333);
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
