// The Tools menu and the drawing options: each goes to the active editor's canvas (the line width
// to the editor); with no editor active they do nothing.
#include "shell/Main.h"

#include "shell/AppException.h"
#include "shell/Settings.h"
#include "shell/commandstate.h"
#include "shell/linewidthmenu.h"

#include "ui_fmMain.h"

#include <QActionGroup>

#include <tuple>

namespace glint {

TEditorView* ActiveEditorView()
{
    TfmChildAbstract* editor = ActiveEditorForm;
    return editor && !editor->IsDying() ? editor->EditorView() : nullptr;
}

void TfmMain::BindToolCommands()
{
    auto on = [this](QAction* action, auto slot) { connect(action, &QAction::triggered, this, Guard(slot)); };
    auto canvas = [this](auto work) {
        return [this, work] {
            if (ActiveBox)
                work(*ActiveBox);
        };
    };
    // The canvas decides the checked tool; mode 16 has none, so the group may have none checked.
    if (QActionGroup* group = ui->aToolSelector->actionGroup())
        group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    const auto& tools = ToolActionNames();
    // The text tool has no mode of its own: its command asks for the text and pastes it.
    constexpr int kTextMode = 7;
    for (int mode = 0; mode < int(tools.size()); ++mode)
        if (*tools[size_t(mode)])
            on(Action(QLatin1String(tools[size_t(mode)])), canvas([mode](TCanvasView& c) {
                if (mode == kTextMode)
                    c.AddText();
                else
                    c.SelectTool(mode);
            }));
    const auto& patterns = PixelPatternItems();
    for (int pattern = 0; pattern < int(patterns.size()); ++pattern)
        on(Action(QLatin1String(patterns[size_t(pattern)])),
           canvas([pattern](TCanvasView& c) { c.SetPixelPattern(pattern); }));
    on(ui->mnGradientFill, canvas([](TCanvasView& c) { c.ToggleGradientFill(); }));
    on(ui->mnSelectGradientFill, canvas([](TCanvasView& c) { c.ChooseGradient(); }));
    on(ui->mnSetCustomGridSize, canvas([](TCanvasView& c) { c.SetCustomGridSize(); }));
    // Drawing options: the settings are what new editors start with.
    on(ui->aDrawTrOn, canvas([](TCanvasView& c) {
        Settings.ImageTrans = true;
        c.SetImageTransparency(true);
        Settings.ATransparency = false;
        c.SetBlendImages(false);
    }));
    on(ui->aDrawTrOff, canvas([](TCanvasView& c) {
        Settings.ImageTrans = false;
        c.SetImageTransparency(false);
        Settings.ATransparency = false;
        c.SetBlendImages(false);
    }));
    on(ui->aDrawTrBlend, canvas([](TCanvasView& c) {
        Settings.ImageTrans = false;
        Settings.ATransparency = true;
        c.SetBlendImages(true);
    }));
    on(ui->aDrawBlendPixels, canvas([this](TCanvasView& c) { c.SetPaintOver(ui->aDrawBlendPixels->isChecked()); }));
    on(ui->aDrawSmooth, canvas([this](TCanvasView& c) {
        Settings.BoxSmoothResample = ui->aDrawSmooth->isChecked();
        // Always Mitchell's filter, whatever the resampling setting holds.
        c.SetResampleFilter(Settings.BoxSmoothResample ? 6 : 0);
    }));
    on(ui->aAntiAlias, canvas([this](TCanvasView& c) { c.SetAntiAlias(ui->aAntiAlias->isChecked()); }));
    on(ui->aLockRGB, canvas([this](TCanvasView& c) { c.SetLockRGB(ui->aLockRGB->isChecked()); }));
    on(ui->aLockAlpha, canvas([this](TCanvasView& c) { c.SetLockAlpha(ui->aLockAlpha->isChecked()); }));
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
    const std::pair<QAction*, std::pair<int, int>> moves[] = {{ui->mnHiddenMoveRight, {1, 0}},
                                                              {ui->mnHiddenMoveLeft, {-1, 0}},
                                                              {ui->mnHiddenMoveUp, {0, -1}},
                                                              {ui->mnHiddenMoveDown, {0, 1}}};
    for (const auto& [item, step] : moves)
        on(item, canvas([step = step](TCanvasView& c) { c.MoveSelection(step.first, step.second); }));
}

} // namespace glint
