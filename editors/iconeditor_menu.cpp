// Edit > Undo and Redo and the Effects menu of the editors, its Palette sub-menu included: one
// entry per command, on the icon, cursor and animation editors alike. The libraries carry the
// effects too, whose text is the shell's, with the rules that say whether an effect suits the
// image; Clear Mask and Save palette are the editors' own records.
#include "editors/iconeditor.h"
#include "editors/iconeditor_parts.h"
#include "editors/model/iconeditor_document.h"
#include "editors/iconeditor_effects.h"

#include "canvas/palettepanel.h"
#include "appbase/command.h"
#include "appbase/mainshared.h"

#include <QPointer>

namespace glint {

void RegisterEditorCommands(TCommandRegistry& commands, TGeneralSettings& settings)
{
    const auto editors = {TDocumentKind::Icon, TDocumentKind::Cursor, TDocumentKind::Animation};
    auto add = [&](const char* name, std::function<void(TIconEditorWindow&)> run) {
        commands.Add(QLatin1String(name), editors, TCommandRegistry::On<TIconEditorWindow>(std::move(run)));
    };
    auto own = [&](const TActionDef& text, std::function<void(TIconEditorWindow&)> run) {
        commands.Add(text, editors, TCommandRegistry::On<TIconEditorWindow>(std::move(run)));
    };
    // Edit > Undo and Redo (and Undo's second key) while the history has a step to take.
    auto history = [&](std::initializer_list<const char*> names, void (TIconEditorWindow::*run)(),
                       bool (TIconEditorWindow::*can)()) {
        TDocumentCommand command = TCommandRegistry::On<TIconEditorWindow>([run](TIconEditorWindow& e) { (e.*run)(); });
        command.Enabled = [can](TDocumentWindow& document) {
            auto* editor = dynamic_cast<TIconEditorWindow*>(&document);
            return editor && (editor->*can)();
        };
        for (const char* name : names)
            commands.Add(QLatin1String(name), editors, command);
    };
    history({"aEditUndo", "mnHiddenUndo"}, &TIconEditorWindow::Undo, &TIconEditorWindow::CanUndo);
    history({"aEditRedo"}, &TIconEditorWindow::Redo, &TIconEditorWindow::CanRedo);
    // The menu's 90-degree items are named by the clockwise angle; Rotate takes the other way.
    add("aRotate90", [](TIconEditorWindow& e) { e.Effects().Rotate(270); });
    add("aRotate180", [](TIconEditorWindow& e) { e.Effects().Rotate(180); });
    add("aRotate270", [](TIconEditorWindow& e) { e.Effects().Rotate(90); });
    add("mnRotateExt", [](TIconEditorWindow& e) { e.Effects().RotateCanvas(); });
    add("aFlipH", [](TIconEditorWindow& e) { e.LocalToolbar().FlipHorizontal(); });
    add("aFlipV", [](TIconEditorWindow& e) { e.LocalToolbar().FlipVertical(); });
    add("aRollR", [](TIconEditorWindow& e) { e.LocalToolbar().Roll(1, 0); });
    add("aRollL", [](TIconEditorWindow& e) { e.LocalToolbar().Roll(-1, 0); });
    add("aRollU", [](TIconEditorWindow& e) { e.LocalToolbar().Roll(0, -1); });
    add("aRollD", [](TIconEditorWindow& e) { e.LocalToolbar().Roll(0, 1); });
    const std::pair<const char*, void (TEditorEffects::*)()> effects[] = {
        {"mnEffectsDropShadow", &TEditorEffects::DropShadow},
        {"mnEffectsSmoothSharp", &TEditorEffects::SmoothSharp},
        {"mnEffectsHueSaturation", &TEditorEffects::HueSaturation},
        {"mnEffectsContrast", &TEditorEffects::BrightnessContrast},
        {"mnEffectsAqua", &TEditorEffects::Aqua},
        {"mnEffectsOpacity", &TEditorEffects::Opacity},
        {"mnEffectsInvertOpacity", &TEditorEffects::InvertOpacity},
        {"mnEffectsColorize", &TEditorEffects::Colorize},
        {"mnEffectsMonochrome", &TEditorEffects::Monochrome},
        {"mnEffectsGrayscale", &TEditorEffects::Grayscale},
        {"mnEffectsNegative", &TEditorEffects::Negative},
        {"mnEffectsReplaceColor", &TEditorEffects::ReplaceColor},
        {"mnEffectsStroke", &TEditorEffects::Stroke},
        {"mnEffectsRoundCorners", &TEditorEffects::RoundCorners},
        {"mnEffectsHot", &TEditorEffects::Hot},
        {"mnEffectsDisabledImage", &TEditorEffects::DisabledImage},
        {"mnEffectsCircleShape", &TEditorEffects::CircleShape},
        {"mnEffectsMergeBC", &TEditorEffects::MergeWithBackgroundColor},
    };
    for (const auto& [name, run] : effects)
        add(name, [run = run](TIconEditorWindow& e) { (e.Effects().*run)(); });
    own({"mnEffectsClearMask", u"Clear Mask", "", u"", afHidden}, [](TIconEditorWindow& e) { e.Effects().ClearMask(); });

    // Palette: the palette panel takes the palette and fits the image to it (the panel's names
    // of the predefined palettes); a palette file is read into it, or it is written to one in
    // the format of the file's extension.
    const std::pair<const char*, const char*> predefined[] = {
        {"mnPalDef", "Default"},     {"mnPalSys", "System"},   {"mnPalWin", "Windows"},
        {"mnPalWinXP", "Windows XP"}, {"mnPalMac", "Mac OS"},   {"mnPalWeb", "Web"},
        {"mnPalBlackBody", "Black Body"}, {"mnPalSpectrum", "Spectrum"}, {"mnPalGrayScale", "Grayscale"}};
    for (const auto& [name, palette] : predefined)
        add(name, [palette = palette](TIconEditorWindow& e) { e.Palette().PalPanel->SetStandardPalette(QLatin1String(palette)); });
    add("aPalOpen", [](TIconEditorWindow& e) {
        const QPointer<TIconEditorWindow> editor = &e;
        const QString file = AskPaletteFileToOpen(e.DataModule());
        if (editor && !file.isEmpty())
            editor->Palette().PalPanel->LoadPaletteFile(file);
    });
    // Only an editor's image has one palette to save.
    const TCommandRules withCanvas{[](const TActiveDocument& active) { return active.Canvas != nullptr; }};
    commands.Add({"aPalSave", u"Save...", "", u"Save palette|Saves the palette to a file"}, withCanvas, editors,
                 TCommandRegistry::On<TIconEditorWindow>([](TIconEditorWindow& e) {
                     const QPointer<TIconEditorWindow> editor = &e;
                     const QString file = AskPaletteFileToSave(e.DataModule());
                     // The editor may have closed while the dialog was open.
                     if (editor && !editor->IsDying() && !file.isEmpty())
                         editor->Palette().PalPanel->SavePaletteFile(file, QString());
                 }));
    RegisterCanvasCommands(commands, settings);
    RegisterEditorImageCommands(commands);
}

} // namespace glint
