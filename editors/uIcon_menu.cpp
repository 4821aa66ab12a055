// The Effects menu of the editors: one entry per command, on the icon, cursor and animation
// editors alike. Whether an effect suits the image is the main window's rule (image depth and
// drawing colours).
#include "editors/uIcon.h"

namespace glint {

void RegisterEditorCommands(TDocumentCommands& commands)
{
    const auto editors = {TDocumentKind::Icon, TDocumentKind::Cursor, TDocumentKind::Animation};
    auto add = [&](const char* name, std::function<void(TfmIconOrAni&)> run) {
        commands.Add(QLatin1String(name), editors, TDocumentCommands::On<TfmIconOrAni>(std::move(run)));
    };
    // The menu's 90-degree items are named by the clockwise angle; Rotate takes the other way.
    add("aRotate90", [](TfmIconOrAni& e) { e.Rotate(270); });
    add("aRotate180", [](TfmIconOrAni& e) { e.Rotate(180); });
    add("aRotate270", [](TfmIconOrAni& e) { e.Rotate(90); });
    add("mnRotateExt", [](TfmIconOrAni& e) { e.RotateCanvas(); });
    add("aFlipH", [](TfmIconOrAni& e) { e.FlipHorizontal(); });
    add("aFlipV", [](TfmIconOrAni& e) { e.FlipVertical(); });
    add("aRollR", [](TfmIconOrAni& e) { e.Roll(1, 0); });
    add("aRollL", [](TfmIconOrAni& e) { e.Roll(-1, 0); });
    add("aRollU", [](TfmIconOrAni& e) { e.Roll(0, -1); });
    add("aRollD", [](TfmIconOrAni& e) { e.Roll(0, 1); });
    const std::pair<const char*, void (TfmIconOrAni::*)()> effects[] = {
        {"mnEffectsDropShadow", &TfmIconOrAni::DropShadow},
        {"mnEffectsSmoothSharp", &TfmIconOrAni::SmoothSharp},
        {"mnEffectsHueSaturation", &TfmIconOrAni::HueSaturation},
        {"mnEffectsContrast", &TfmIconOrAni::BrightnessContrast},
        {"mnEffectsAqua", &TfmIconOrAni::Aqua},
        {"mnEffectsOpacity", &TfmIconOrAni::Opacity},
        {"mnEffectsInvertOpacity", &TfmIconOrAni::InvertOpacity},
        {"mnEffectsColorize", &TfmIconOrAni::Colorize},
        {"mnEffectsMonochrome", &TfmIconOrAni::Monochrome},
        {"mnEffectsGrayscale", &TfmIconOrAni::Grayscale},
        {"mnEffectsNegative", &TfmIconOrAni::Negative},
        {"mnEffectsReplaceColor", &TfmIconOrAni::ReplaceColor},
        {"mnEffectsStroke", &TfmIconOrAni::Stroke},
        {"mnEffectsRoundCorners", &TfmIconOrAni::RoundCorners},
        {"mnEffectsHot", &TfmIconOrAni::Hot},
        {"mnEffectsDisabledImage", &TfmIconOrAni::DisabledImage},
        {"mnEffectsCircleShape", &TfmIconOrAni::CircleShape},
        {"mnEffectsClearMask", &TfmIconOrAni::ClearMask},
        {"mnEffectsMergeBC", &TfmIconOrAni::MergeWithBackgroundColor},
    };
    for (const auto& [name, run] : effects)
        add(name, [run = run](TfmIconOrAni& e) { (e.*run)(); });
    RegisterEditorImageCommands(commands);
}

} // namespace glint
