// The View and Tools menus of the editors: zoom, grids, layer view and the preview pane, the tool
// modes, pixel patterns, gradient, line width and the drawing switches, one record per command on
// the icon, cursor and animation editors alike (the preview look on icons only, its text the
// shell's). Each record's rules read the active editor's canvas (zoom limits, image depth, tool
// mode, drawing switches); a check item runs with the mark the user's pick left.
#include "editors/iconeditor.h"
#include "editors/iconeditor_parts.h"
#include "editors/model/iconeditor_document.h"
#include "editors/iconeditor_panes.h"

#include "canvas/model/pixelcanvas.h"
#include "canvas/model/toolmode.h"
#include "canvas/pixelcanvas_widget.h"
#include "appbase/mainhost.h"
#include "appbase/model/settings.h"
#include "appbase/model/texts.h"
#include "appbase/linewidth_menu.h"

#include <QAction>
#include <QPointer>

#include <algorithm>
#include <iterator>

namespace glint {

namespace {

QAction* MainAction(const char* name) { return MainHost() ? MainHost()->Action(QLatin1String(name)) : nullptr; }

using TActive = const TActiveDocument&;
using TMarkRule = std::function<std::optional<bool>(TActive)>;

bool HasCanvas(TActive active) { return active.Canvas != nullptr; }
bool AnyEditor(TActive active) { return active.Editor(); }
// The View menu's zoom items and the perspective grid are the icon and cursor editors'; the
// animation editor zooms by keys and buttons.
bool IconOrCursor(TActive active) { return active.Is(TDocumentKind::Icon) || active.Is(TDocumentKind::Cursor); }
bool EditorCanvas(TActive active) { return active.Editor() && active.Canvas; }
int Bits(TActive active) { return active.Canvas ? active.Canvas->ImageBits() : 0; }

// The mark shows the canvas; without one it stays as it was.
TMarkRule Mark(std::function<bool(const TCanvasView&)> on)
{
    return [on](TActive active) { return active.Canvas ? std::optional<bool>(on(*active.Canvas)) : std::nullopt; };
}

// The mark shows a setting, whatever the document.
TMarkRule Setting(const bool& setting)
{
    return [&setting](TActive) { return std::optional<bool>(setting); };
}

// The Color Fill items' hints name what they paint after their captions.
TCommandWording PaintsHint(TActive, const TCommandWording& current)
{
    constexpr int kMsgPaints = 14;
    QString caption = current.Caption;
    caption.remove(caption.indexOf(u'&'), caption.contains(u'&') ? 1 : 0);
    return {QString(), QStringLiteral("|") + MsgText(kMsgPaints) + u' ' + caption.toLower()};
}

} // namespace

void RegisterCanvasCommands(TCommandRegistry& commands, TGeneralSettings& settings)
{
    const auto editors = {TDocumentKind::Icon, TDocumentKind::Cursor, TDocumentKind::Animation};
    auto add = [&](const TActionDef& text, std::function<void(TIconEditorWindow&, bool checked)> run,
                   const TCommandRules& rules = {}) {
        commands.Add(text, rules, editors, TCommandRegistry::On<TIconEditorWindow>(std::move(run)));
    };
    auto box = [](TIconEditorWindow& e) -> TPixelCanvas& { return e.Canvas().Box(); };

    // View: the canvas keeps the factor within 1 to 64, repaints and reports it to the status bar.
    // The View menu's items show in every editor, so that their keys work, and stand in the menu
    // where it zooms; the hidden Ctrl items are keys alone.
    auto inView = [](TCommandRules rules) {
        rules.Visible = AnyEditor;
        rules.Listed = IconOrCursor;
        return rules;
    };
    const TCommandRules zoomIn{[](TActive a) { return a.Canvas && a.Canvas->ZoomFactor() < 64; }};
    for (const auto& [text, rules] : {std::pair{TActionDef{"aDisplayZoomIn", u"Zoom &In", "", u"Zoom in|Enlarges the view", 0, 9, "Num++"}, inView(zoomIn)},
                                      std::pair{TActionDef{"mnHiddenZoomIn", u"Zoom In", "", u"", 0, -1, "Ctrl+Num++"}, zoomIn}})
        add(text, [box](TIconEditorWindow& e, bool) {
            if (box(e).Viewport().Scale < 64)
                box(e).Viewport().ZoomIn();
        }, rules);
    const TCommandRules zoomOut{[](TActive a) { return a.Canvas && a.Canvas->ZoomFactor() > 1; }};
    for (const auto& [text, rules] : {std::pair{TActionDef{"aDisplayZoomOut", u"Zoom &Out", "", u"Zoom out|Reduces the view", 0, 10, "Num+-"}, inView(zoomOut)},
                                      std::pair{TActionDef{"mnHiddenZoomOut", u"Zoom Out", "", u"", 0, -1, "Ctrl+Num+-"}, zoomOut}})
        add(text, [box](TIconEditorWindow& e, bool) {
            if (box(e).Viewport().Scale > 1)
                box(e).Viewport().ZoomOut();
        }, rules);
    add({"aDisplayAutoZoom", u"&Automatic Zoom", "", u"Automatic zoom|Fits the zoom to the window", afCheckable, 8, "Num+*"},
        [box](TIconEditorWindow& e, bool) { box(e).Viewport().SetAutoScale(!box(e).Viewport().AutoScale()); },
        inView({HasCanvas, Mark([](const TCanvasView& c) { return c.AutoScale(); })}));
    const std::pair<TActionDef, int> scales[] = {{{"mnScale1", u"&Actual size", "", u"", 0, -1, "Num+/"}, 1}, {{"mnScale2", u"&200 %"}, 2},
                                                 {{"mnScale4", u"&400 %"}, 4},       {{"mnScale8", u"&800 %"}, 8},
                                                 {{"mnScale10", u"1&000 %"}, 10},    {{"mnScale16", u"1&600 %"}, 16}};
    for (const auto& [text, factor] : scales)
        add(text, [box, factor = factor](TIconEditorWindow& e, bool) { box(e).Viewport().SetScale(factor); });
    // The grid items are settings too: new editors start with them.
    add({"aDisplayGrid", u"&Grid", "Ctrl+G", u"Grid|Shows the pixel grid", afCheckable | afChecked, 11},
        [box, &settings](TIconEditorWindow& e, bool checked) {
        settings.View.Grid = checked;
        box(e).Viewport().SetShowGrid(settings.View.Grid);
    }, {HasCanvas, Setting(settings.View.Grid), AnyEditor});
    add({"aDisplayLargeGrid", u"Large Grid", "", u"Large grid|Shows the large grid", afCheckable},
        [&settings](TIconEditorWindow& e, bool checked) {
        settings.View.GridL = checked;
        e.ToolOptions().SetLargeGrid(settings.View.GridL);
    }, {HasCanvas, Mark([](const TCanvasView& c) { return c.LargeGrid(); }), AnyEditor});
    add({"aDisplayGridP", u"Perspective Grid", "", u"Perspective grid|Shows the perspective grid", afCheckable},
        [box, &settings](TIconEditorWindow& e, bool checked) {
        settings.View.GridP = checked;
        box(e).Viewport().SetPerspectiveGrid(settings.View.GridP);
    }, {HasCanvas, Setting(settings.View.GridP), IconOrCursor});
    add({"mnSetCustomGridSize", u"Set Custom Grid Size..."}, [](TIconEditorWindow& e, bool) { e.Drawing().SetCustomGridSize(); },
        {{}, {}, AnyEditor});
    // The mark follows the editor's view, whether or not the switch went through.
    TDocumentCommand layers = TCommandRegistry::On<TIconEditorWindow>([](TIconEditorWindow& e) { e.Layers().ShowLayers(!e.LayerView()); });
    layers.Checked = [](TDocumentWindow& d) {
        auto* e = dynamic_cast<TIconEditorWindow*>(&d);
        return e && e->LayerView();
    };
    const TCommandRules layersRules{[](TActive a) { return a.Editor(); }, [](TActive a) {
        return a.Editor() ? std::optional<bool>(a.Images && a.Images->LayerView()) : std::nullopt;
    }};
    commands.Add({"aViewLayers", u"Layers", "", u"Layers|Shows the layers of the image", afCheckable}, layersRules, editors,
                 layers);
    add({"mnPreviewPaneColor", u"Preview Pane Color..."}, [](TIconEditorWindow& e, bool) { e.Panes().AskPreviewColor(); },
        {[](TActive a) { return a.Editor(); }});
    // The preview's look of icons (0 usual, 1 tab bar); the mark follows the editor's mode.
    for (const auto& [name, mode] : {std::pair{"mnPreviewUsualView", 0}, std::pair{"mnPreviewiOSTabBar", 1}}) {
        TDocumentCommand look = TCommandRegistry::On<TIconEditorWindow>(
            [mode = mode](TIconEditorWindow& e) { e.Panes().SetPreviewMode(mode); });
        look.Checked = [mode = mode](TDocumentWindow& d) {
            auto* e = dynamic_cast<TIconEditorWindow*>(&d);
            return e && e->Panes().PreviewMode == mode;
        };
        commands.Add(QLatin1String(name), {TDocumentKind::Icon}, look);
    }

    // Tools, one command each as its row says, in the Drawing Tools menu in the rows' order; the
    // text tool's asks for the text and pastes it. The tool of the canvas's mode is checked. The
    // hot spot is the cursors' and animations' alone, and shows for them only.
    auto cursorsOnly = [](TActive a) {
        return EditorCanvas(a) && (a.Is(TDocumentKind::Cursor) || a.Is(TDocumentKind::Animation));
    };
    for (const TToolRow& tool : Tools()) {
        if (!*tool.Action)
            continue;
        const QString action = QLatin1String(tool.Action);
        const auto chosen = [action](const TCanvasView& c) { return c.ToolCommand() == action; };
        TCommandRules rules{{}, Mark(chosen)};
        if (tool.CursorsOnly) {
            const auto mark = [cursorsOnly, chosen](TActive a) {
                if (cursorsOnly(a))
                    return std::optional<bool>(chosen(*a.Canvas));
                return a.Canvas ? std::optional<bool>(false) : std::nullopt;
            };
            rules = {cursorsOnly, mark, cursorsOnly};
        }
        add({tool.Action, tool.Caption, tool.Key, tool.Hint, afRadio, tool.Glyph, "", "mnDrawingTools"},
            [mode = tool.Mode, asksText = tool.AsksText](TIconEditorWindow& e, bool) {
            if (asksText)
                e.Drawing().AddText();
            else
                e.Drawing().SelectTool(mode);
        }, rules);
    }
    // In the order of the patterns.
    const TActionDef patterns[] = {{"mnFillEveryPixel", u"&Every pixel", "", u"", afRadio},
                                   {"mnFillOtherpixel", u"Every &other pixel", "", u"", afRadio},
                                   {"mnFillEvenpixel", u"E&ven pixels", "", u"", afRadio},
                                   {"mnFillOddpixel", u"&Odd pixels", "", u"", afRadio},
                                   {"mnFillOtherHPixel", u"Every other &horizontal", "", u"", afRadio},
                                   {"mnFillOtherVPixel", u"Every other ver&tical", "", u"", afRadio}};
    for (int pattern = 0; pattern < int(std::size(patterns)); ++pattern)
        add(patterns[pattern], [pattern](TIconEditorWindow& e, bool) { e.ToolOptions().SetPixelPattern(pattern); },
            {EditorCanvas, Mark([pattern](const TCanvasView& c) { return c.PixelPattern() == pattern; }), {}, PaintsHint});
    add({"mnGradientFill", u"&Gradient Fill", "", u"", afCheckable},
        [](TIconEditorWindow& e, bool) { e.Drawing().ToggleGradientFill(); },
        {EditorCanvas, Mark([](const TCanvasView& c) { return c.GradientFill(); })});
    add({"mnSelectGradientFill", u"&Select Gradient...", "G"}, [](TIconEditorWindow& e, bool) { e.Drawing().ChooseGradient(); });
    // Drawing options: the settings are what new editors start with. Paint over, smooth lines
    // and the alpha lock need a 32-bit image, the RGB lock one of 8 or 32 bits.
    add({"aDrawTrOn", u"Image Transparency On", "", u"", afCheckable}, [&settings](TIconEditorWindow& e, bool) {
        settings.View.ImageTrans = true;
        e.LocalToolbar().SetImageTransparency(true);
        settings.Images.ATransparency = false;
        e.LocalToolbar().SetBlendImages(false);
    }, {HasCanvas, Mark([](const TCanvasView& c) { return c.ImageTransparency(); })});
    add({"aDrawTrOff", u"Image Transparency Off", "", u"", afCheckable}, [&settings](TIconEditorWindow& e, bool) {
        settings.View.ImageTrans = false;
        e.LocalToolbar().SetImageTransparency(false);
        settings.Images.ATransparency = false;
        e.LocalToolbar().SetBlendImages(false);
    }, {HasCanvas, Mark([](const TCanvasView& c) { return !c.ImageTransparency() && !c.BlendImages(); })});
    add({"aDrawTrBlend", u"Blend Images", "", u"", afCheckable}, [&settings](TIconEditorWindow& e, bool) {
        settings.View.ImageTrans = false;
        settings.Images.ATransparency = true;
        e.LocalToolbar().SetBlendImages(true);
    }, {EditorCanvas, Mark([](const TCanvasView& c) { return c.BlendImages(); })});
    add({"aDrawBlendPixels", u"Paint Over", "", u"", afCheckable},
        [](TIconEditorWindow& e, bool checked) { e.ToolOptions().SetPaintOver(checked); },
        {[](TActive a) { return EditorCanvas(a) && Bits(a) == 32; }, Mark([](const TCanvasView& c) { return c.PaintOver(); })});
    add({"aDrawSmooth", u"Smooth Resampling", "", u"", afCheckable}, [&settings](TIconEditorWindow& e, bool checked) {
        settings.View.BoxSmoothResample = checked;
        // Always Mitchell's filter, whatever the resampling setting holds.
        e.LocalToolbar().SetResampleFilter(settings.View.BoxSmoothResample ? 6 : 0);
    }, {HasCanvas, Mark([](const TCanvasView& c) { return c.ResampleFilter() != 0; })});
    add({"aAntiAlias", u"Smooth Lines", "", u"", afCheckable},
        [](TIconEditorWindow& e, bool checked) { e.ToolOptions().SetAntiAlias(checked); },
        {[](TActive a) { return Bits(a) == 32; }, Mark([](const TCanvasView& c) { return c.AntiAlias(); })});
    // Each lock clears the other.
    add({"aLockRGB", u"Lock RGB Channel/Palette", "", u"", afCheckable}, [box](TIconEditorWindow& e, bool checked) {
        box(e).ToolSettings().SetLockRGB(checked);
        e.UpdateControls();
    }, {[](TActive a) { return EditorCanvas(a) && (Bits(a) == 8 || Bits(a) == 32); },
        Mark([](const TCanvasView& c) { return c.LockRGB(); })});
    add({"aLockAlpha", u"Lock Alpha Channel", "", u"", afCheckable}, [box](TIconEditorWindow& e, bool checked) {
        box(e).ToolSettings().SetLockAlpha(checked);
        e.UpdateControls();
    }, {[](TActive a) { return EditorCanvas(a) && Bits(a) == 32; }, Mark([](const TCanvasView& c) { return c.LockAlpha(); })});
    add({"aLineWidth", u"Line Width..."}, [box](TIconEditorWindow& e, bool) {
        TAppWindows* windows = e.KeptWindows();
        if (!windows)
            return;
        CloseLineWidthMenu(*windows);
        const QPointer<TIconEditorWindow> editor = &e;
        ShowLineWidthMenu(*windows, MainAction("aLineWidth"), box(e).ToolSettings().LineWidth, [editor](TLineWidthMenu* menu) {
            if (editor)
                editor->ToolOptions().SetLineWidth(menu->LineWidth);
        }, MainHost() ? MainHost()->DialogRunner() : TDialogRunner());
    }, {HasCanvas});
    // Ctrl + arrows move the floating selection a pixel, or roll the image without one.
    const std::pair<TActionDef, std::pair<int, int>> moves[] = {{{"mnHiddenMoveRight", u"Move Right", "Ctrl+Right"}, {1, 0}},
                                                                {{"mnHiddenMoveLeft", u"Move Left", "Ctrl+Left"}, {-1, 0}},
                                                                {{"mnHiddenMoveUp", u"Move Up", "Ctrl+Up"}, {0, -1}},
                                                                {{"mnHiddenMoveDown", u"Move Down", "Ctrl+Down"}, {0, 1}}};
    for (const auto& [text, step] : moves)
        add(text, [box, step = step](TIconEditorWindow& e, bool) {
            if (box(e).Selection().FrameActive)
                box(e).Selection().MoveSelection(step.first, step.second);
            else
                e.LocalToolbar().Roll(step.first, step.second);
        });
}

} // namespace glint
