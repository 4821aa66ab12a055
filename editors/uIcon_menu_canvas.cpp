// The View and Tools menus of the editors: zoom, grids, layer view and the preview pane, the tool
// modes, pixel patterns, gradient, line width and the drawing switches, one entry per command on
// the icon, cursor and animation editors alike (the preview look on icons only). Whether an item is enabled or checked stays the main
// window's rule (zoom limits, image depth); a check item's mark has already turned when it runs.
#include "editors/uIcon.h"
#include "editors/uIcon_panes.h"

#include "canvas/icobox.h"
#include "canvas/icobox_widget.h"
#include "shell/mainhost.h"
#include "shell/Settings.h"
#include "shell/commandstate.h"
#include "shell/linewidthmenu.h"

#include <QAction>
#include <QPointer>

namespace glint {

namespace {

QAction* MainAction(const char* name) { return MainHost() ? MainHost()->Action(QLatin1String(name)) : nullptr; }

bool MainItemChecked(const char* name)
{
    const QAction* action = MainAction(name);
    return action && action->isChecked();
}

} // namespace

void RegisterCanvasCommands(TDocumentCommands& commands)
{
    const auto editors = {TDocumentKind::Icon, TDocumentKind::Cursor, TDocumentKind::Animation};
    auto add = [&](const char* name, std::function<void(TfmIconOrAni&)> run) {
        commands.Add(QLatin1String(name), editors, TDocumentCommands::On<TfmIconOrAni>(std::move(run)));
    };
    auto box = [](TfmIconOrAni& e) -> TibDrawBox& { return e.Canvas().Box(); };

    // View: the canvas keeps the factor within 1 to 64, repaints and reports it to the status bar.
    for (const char* name : {"aDisplayZoomIn", "mnHiddenZoomIn"})
        add(name, [box](TfmIconOrAni& e) {
            if (box(e).Viewport().Scale < 64)
                box(e).Viewport().ZoomIn();
        });
    for (const char* name : {"aDisplayZoomOut", "mnHiddenZoomOut"})
        add(name, [box](TfmIconOrAni& e) {
            if (box(e).Viewport().Scale > 1)
                box(e).Viewport().ZoomOut();
        });
    add("aDisplayAutoZoom", [box](TfmIconOrAni& e) { box(e).Viewport().SetAutoScale(!box(e).Viewport().AutoScale()); });
    const std::pair<const char*, int> scales[] = {{"mnScale1", 1}, {"mnScale2", 2},   {"mnScale4", 4},
                                                  {"mnScale8", 8}, {"mnScale10", 10}, {"mnScale16", 16}};
    for (const auto& [name, factor] : scales)
        add(name, [box, factor = factor](TfmIconOrAni& e) { box(e).Viewport().SetScale(factor); });
    // The grid items are settings too: new editors start with them.
    add("aDisplayGrid", [box](TfmIconOrAni& e) {
        Settings.Grid = MainItemChecked("aDisplayGrid");
        box(e).Viewport().SetShowGrid(Settings.Grid);
    });
    add("aDisplayLargeGrid", [](TfmIconOrAni& e) {
        Settings.GridL = MainItemChecked("aDisplayLargeGrid");
        e.ToolOptions().SetLargeGrid(Settings.GridL);
    });
    add("aDisplayGridP", [box](TfmIconOrAni& e) {
        Settings.GridP = MainItemChecked("aDisplayGridP");
        box(e).Viewport().SetPerspectiveGrid(Settings.GridP);
    });
    add("mnSetCustomGridSize", [](TfmIconOrAni& e) { e.Drawing().SetCustomGridSize(); });
    add("aViewLayers", [](TfmIconOrAni& e) {
        e.Layers().ShowLayers(!e.LayerView());
        if (QAction* item = MainAction("aViewLayers"))
            item->setChecked(e.LayerView());
    });
    add("mnPreviewPaneColor", [](TfmIconOrAni& e) { e.Panes().AskPreviewColor(); });
    // The preview's look of icons (0 usual, 1 tab bar); the mark follows the editor's mode.
    for (const auto& [name, mode] : {std::pair{"mnPreviewUsualView", 0}, std::pair{"mnPreviewiOSTabBar", 1}}) {
        TDocumentCommand look = TDocumentCommands::On<TfmIconOrAni>(
            [mode = mode](TfmIconOrAni& e) { e.Panes().SetPreviewMode(mode); });
        look.Checked = [mode = mode](TfmChildAbstract& d) {
            auto* e = dynamic_cast<TfmIconOrAni*>(&d);
            return e && e->Panes().PreviewMode == mode;
        };
        commands.Add(QLatin1String(name), {TDocumentKind::Icon}, look);
    }

    // Tools: the text tool has no mode of its own; its command asks for the text and pastes it.
    constexpr int kTextMode = 7;
    const auto& tools = ToolActionNames();
    for (int mode = 0; mode < int(tools.size()); ++mode)
        if (*tools[size_t(mode)])
            add(tools[size_t(mode)], [mode](TfmIconOrAni& e) {
                if (mode == kTextMode)
                    e.Drawing().AddText();
                else
                    e.Drawing().SelectTool(TToolMode(mode));
            });
    const auto& patterns = PixelPatternItems();
    for (int pattern = 0; pattern < int(patterns.size()); ++pattern)
        add(patterns[size_t(pattern)], [pattern](TfmIconOrAni& e) { e.ToolOptions().SetPixelPattern(pattern); });
    add("mnGradientFill", [](TfmIconOrAni& e) { e.Drawing().ToggleGradientFill(); });
    add("mnSelectGradientFill", [](TfmIconOrAni& e) { e.Drawing().ChooseGradient(); });
    // Drawing options: the settings are what new editors start with.
    add("aDrawTrOn", [](TfmIconOrAni& e) {
        Settings.ImageTrans = true;
        e.LocalToolbar().SetImageTransparency(true);
        Settings.ATransparency = false;
        e.LocalToolbar().SetBlendImages(false);
    });
    add("aDrawTrOff", [](TfmIconOrAni& e) {
        Settings.ImageTrans = false;
        e.LocalToolbar().SetImageTransparency(false);
        Settings.ATransparency = false;
        e.LocalToolbar().SetBlendImages(false);
    });
    add("aDrawTrBlend", [](TfmIconOrAni& e) {
        Settings.ImageTrans = false;
        Settings.ATransparency = true;
        e.LocalToolbar().SetBlendImages(true);
    });
    add("aDrawBlendPixels", [](TfmIconOrAni& e) { e.ToolOptions().SetPaintOver(MainItemChecked("aDrawBlendPixels")); });
    add("aDrawSmooth", [](TfmIconOrAni& e) {
        Settings.BoxSmoothResample = MainItemChecked("aDrawSmooth");
        // Always Mitchell's filter, whatever the resampling setting holds.
        e.LocalToolbar().SetResampleFilter(Settings.BoxSmoothResample ? 6 : 0);
    });
    add("aAntiAlias", [](TfmIconOrAni& e) { e.ToolOptions().SetAntiAlias(MainItemChecked("aAntiAlias")); });
    // Each lock clears the other.
    add("aLockRGB", [box](TfmIconOrAni& e) {
        box(e).SetLockRGB(MainItemChecked("aLockRGB"));
        e.UpdateControls();
    });
    add("aLockAlpha", [box](TfmIconOrAni& e) {
        box(e).SetLockAlpha(MainItemChecked("aLockAlpha"));
        e.UpdateControls();
    });
    add("aLineWidth", [box](TfmIconOrAni& e) {
        CloseLineWidthMenu();
        const QPointer<TfmIconOrAni> editor = &e;
        ShowLineWidthMenu(MainAction("aLineWidth"), box(e).LineWidth, [editor](TfmLineWidthMenu* menu) {
            if (editor)
                editor->ToolOptions().SetLineWidth(menu->LineWidth);
        }, MainHost() ? MainHost()->DialogRunner() : TDialogRunner());
    });
    // Ctrl + arrows move the floating selection a pixel, or roll the image without one.
    const std::pair<const char*, std::pair<int, int>> moves[] = {{"mnHiddenMoveRight", {1, 0}},
                                                                 {"mnHiddenMoveLeft", {-1, 0}},
                                                                 {"mnHiddenMoveUp", {0, -1}},
                                                                 {"mnHiddenMoveDown", {0, 1}}};
    for (const auto& [name, step] : moves)
        add(name, [box, step = step](TfmIconOrAni& e) {
            if (box(e).Selection().FrameActive)
                box(e).Selection().MoveSelection(step.first, step.second);
            else
                e.LocalToolbar().Roll(step.first, step.second);
        });
}

} // namespace glint
