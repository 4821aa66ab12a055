// The Effects menu of the editors: one entry per command, on the icon, cursor and animation
// editors alike. Whether an effect suits the image is the main window's rule (image depth and
// drawing colours).
#include "editors/uIcon.h"
#include "editors/uIcon_effects.h"

namespace glint {

// Fills the editors' command table with the rotate, flip, roll and effect entries, then hands the
// same table to RegisterCanvasCommands and RegisterEditorImageCommands for the rest. Each entry
// ties an action name to a callback on TfmIconOrAni, wrapped by TDocumentCommands::On; registering
// runs none of them. When run, a callback reaches the editor's Effects() or LocalToolbar() part.
void RegisterEditorCommands(TDocumentCommands& commands)
{
    const auto editors = {TDocumentKind::Icon, TDocumentKind::Cursor, TDocumentKind::Animation};
    // Captures commands and editors by reference, so it must not be kept beyond this function.
    auto add = [&](const char* name, std::function<void(TfmIconOrAni&)> run) {
        commands.Add(QLatin1String(name), editors, TDocumentCommands::On<TfmIconOrAni>(std::move(run)));
    };
    // The menu's 90-degree items are named by the clockwise angle; Rotate takes the other way.
    add("aRotate90", [](TfmIconOrAni& e) { e.Effects().Rotate(270); });
    add("aRotate180", [](TfmIconOrAni& e) { e.Effects().Rotate(180); });
    // 270 clockwise is 360 - 270 = 90 the other way; 180 is the same both ways.
    add("aRotate270", [](TfmIconOrAni& e) { e.Effects().Rotate(90); });
    add("mnRotateExt", [](TfmIconOrAni& e) { e.Effects().RotateCanvas(); });
    add("aFlipH", [](TfmIconOrAni& e) { e.LocalToolbar().FlipHorizontal(); });
    add("aFlipV", [](TfmIconOrAni& e) { e.LocalToolbar().FlipVertical(); });
    // Roll takes a horizontal and a vertical step in pixels, y growing downwards, so up is (0,
    // -1).
    add("aRollR", [](TfmIconOrAni& e) { e.LocalToolbar().Roll(1, 0); });
    add("aRollL", [](TfmIconOrAni& e) { e.LocalToolbar().Roll(-1, 0); });
    add("aRollU", [](TfmIconOrAni& e) { e.LocalToolbar().Roll(0, -1); });
    add("aRollD", [](TfmIconOrAni& e) { e.LocalToolbar().Roll(0, 1); });
    // Only effects without arguments fit this table; one that needs a value gets its own add, as
    // Rotate does.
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
        {"mnEffectsClearMask", &TEditorEffects::ClearMask},
        {"mnEffectsMergeBC", &TEditorEffects::MergeWithBackgroundColor},
    };
    // The callback copies the member pointer, since the table is gone once this function returns.
    for (const auto& [name, run] : effects)
        add(name, [run = run](TfmIconOrAni& e) { (e.Effects().*run)(); });
    RegisterCanvasCommands(commands);
    RegisterEditorImageCommands(commands);
}

} // namespace glint
