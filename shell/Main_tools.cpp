// The drawing tools and drawing options: each reaches the active editor's canvas (or the editor
// for the tools' shapes and the text tool) and does nothing without one.
#include "shell/Main.h"

#include "shell/AppException.h"
#include "shell/Settings.h"
#include "shell/commandstate.h"
#include "shell/linewidthmenu.h"

#include "ui_fmMain.h"

#include <QActionGroup>

namespace glint {

TEditorView* ActiveEditorView()
{
    TfmChildAbstract* editor = ActiveEditorForm;
    return editor && !editor->IsDying() ? editor->EditorView() : nullptr;
}

void TfmMain::BindToolCommands()
{
    auto on = [this](QAction* action, auto slot) { connect(action, &QAction::triggered, this, Guard(slot)); };
    // The canvas decides the checked tool; mode 16 has none, so the group may have none checked.
    if (QActionGroup* group = ui->aToolSelector->actionGroup())
        group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    const auto& tools = ToolActionNames();
    for (int mode = 0; mode < int(tools.size()); ++mode) {
        if (!*tools[size_t(mode)])
            continue;
        on(Action(QLatin1String(tools[size_t(mode)])), [this, mode] {
            if (!ActiveBox)
                return;
            TEditorView* editor = ActiveEditorView();
            if (mode == 7) { // the text tool: its dialog, the mode is only the check mark
                if (editor)
                    editor->AddText();
                return;
            }
            ActiveBox->SetMode(mode);
            if (!editor)
                return;
            if (mode == 2 || mode == 18)
                editor->SetEraserShape();
            else if (mode == 3)
                editor->SetSpraySize();
            else if (mode == 5)
                editor->SetBrushShape();
        });
    }
    on(ui->aDrawTrOn, [this] {
        if (!ActiveBox)
            return;
        Settings.ImageTrans = true;
        ActiveBox->SetImageTransparency(true);
        Settings.ATransparency = false;
        ActiveBox->SetBlendImages(false);
    });
    on(ui->aDrawTrOff, [this] {
        if (!ActiveBox)
            return;
        Settings.ImageTrans = false;
        ActiveBox->SetImageTransparency(false);
        Settings.ATransparency = false;
        ActiveBox->SetBlendImages(false);
    });
    on(ui->aDrawTrBlend, [this] {
        if (!ActiveBox || !ActiveEditorView())
            return;
        Settings.ImageTrans = false;
        Settings.ATransparency = true;
        ActiveBox->SetBlendImages(true);
    });
    on(ui->aDrawBlendPixels, [this] {
        if (ActiveBox)
            ActiveBox->SetPaintOver(ui->aDrawBlendPixels->isChecked());
    });
    on(ui->aDrawSmooth, [this] {
        if (!ActiveBox)
            return;
        const bool on = ui->aDrawSmooth->isChecked();
        Settings.BoxSmoothResample = on;
        // Always Mitchell's neighbour, whatever the resampling setting holds.
        ActiveBox->SetResampleFilter(on ? 6 : 0);
    });
    on(ui->aAntiAlias, [this] {
        if (ActiveBox)
            ActiveBox->SetAntiAlias(ui->aAntiAlias->isChecked());
    });
    on(ui->aLockRGB, [this] {
        if (ActiveBox)
            ActiveBox->SetLockRGB(ui->aLockRGB->isChecked());
    });
    on(ui->aLockAlpha, [this] {
        if (ActiveBox)
            ActiveBox->SetLockAlpha(ui->aLockAlpha->isChecked());
    });
    on(ui->aLineWidth, [this] {
        CloseLineWidthMenu();
        const QPointer<TfmChildAbstract> editor = ActiveEditorForm;
        if (!editor || editor->IsDying() || !editor->EditorView() || !ActiveBox)
            return;
        ShowLineWidthMenu(ui->aLineWidth, ActiveBox->LineWidth(), [editor](TfmLineWidthMenu* menu) {
            if (editor && editor->EditorView())
                editor->EditorView()->SetLineWidth(menu->LineWidth);
        }, DialogRunner);
    });
    on(ui->mnGradientFill, [] {
        if (TEditorView* e = ActiveEditorView())
            e->ToggleGradientFill();
    });
    on(ui->mnSelectGradientFill, [] {
        if (TEditorView* e = ActiveEditorView())
            e->ChooseGradient();
    });
    const auto& fills = PixelPatternItems();
    for (int pattern = 0; pattern < int(fills.size()); ++pattern)
        on(Action(QLatin1String(fills[size_t(pattern)])), [pattern] {
            if (TEditorView* e = ActiveEditorView())
                e->SetPixelPattern(pattern);
        });
    const std::pair<QAction*, std::pair<int, int>> moves[] = {{ui->mnHiddenMoveRight, {1, 0}},
                                                              {ui->mnHiddenMoveLeft, {-1, 0}},
                                                              {ui->mnHiddenMoveUp, {0, -1}},
                                                              {ui->mnHiddenMoveDown, {0, 1}}};
    for (const auto& [item, step] : moves)
        on(item, [this, step = step] {
            if (ActiveBox)
                ActiveBox->MoveSelection(step.first, step.second);
        });
}

} // namespace glint
