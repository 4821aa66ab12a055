// The Library and Effects menus: one entry per command, on both kinds of library unless it is
// the icon libraries' alone. When a command may run is the main window's rule (item, selection
// and current-item counts).
#include "libraries/ulib.h"

#include <functional>

namespace glint {

void RegisterLibraryCommands(TDocumentCommands& commands)
{
    const auto both = {TDocumentKind::IconLibrary, TDocumentKind::CursorLibrary};
    const auto icons = {TDocumentKind::IconLibrary};
    auto add = [&](const char* name, std::initializer_list<TDocumentKind> kinds, void (TfmLibBase::*run)()) {
        commands.Add(QLatin1String(name), kinds,
                     TDocumentCommands::On<TfmLibBase>([run](TfmLibBase& lib) { (lib.*run)(); }));
    };
    add("aLibScanFolder", both, &TfmLibBase::ScanFolder);
    add("aLibScanComputer", both, &TfmLibBase::ScanComputer);
    add("mnLibAddAssotiated", icons, &TfmLibBase::FindAssociatedIcons);
    add("aLibFindInet", icons, &TfmLibBase::FindOnInternet);
    add("alibDownload", icons, &TfmLibBase::ScanInternetAddress);
    add("aLibNewIcon", both, &TfmLibBase::NewItem);
    add("aLibEditIcon", both, &TfmLibBase::EditItem);
    add("aLibRename", both, &TfmLibBase::RenameItems);
    add("aLibCreateCopy", both, &TfmLibBase::DuplicateItem);
    add("aLibConvert", both, &TfmLibBase::ConvertItems);
    add("aLibCanvasSize", both, &TfmLibBase::ChangeCanvasSize);
    add("mnLibIconProps", both, &TfmLibBase::ShowItemProperties);
    add("mnLibDeleteDups", both, &TfmLibBase::DeleteDuplicates);
    commands.Add(QStringLiteral("mnLibCorrectNames"), both,
                 TDocumentCommands::On<TfmLibBase>([](TfmLibBase& lib) { lib.CorrectNames(true); }));
    add("mnLibCombineIcons", both, &TfmLibBase::CombineItems);
    add("mnLibSplitIcon", both, &TfmLibBase::SplitItems);
    add("mnLibLocatebyName", both, &TfmLibBase::LocateByName);
    add("mnLibLocateBySource", both, &TfmLibBase::LocateBySource);
    const std::pair<const char*, int> sorts[] = {{"mnLibSortName", 2},   {"mnLibSortNameAsNumber", 3},
                                                 {"mnLibSortCount", 4},  {"mnLibSortSize", 5},
                                                 {"mnLibSortColors", 6}, {"mnLibSortSource", 7},
                                                 {"mnLibSortBack", 1}};
    for (const auto& [name, kind] : sorts)
        commands.Add(QLatin1String(name), both,
                     TDocumentCommands::On<TfmLibBase>([kind = kind](TfmLibBase& lib) { lib.SortItems(kind); }));

    // The Effects menu: the same change to every image of the selected items.
    auto each = [&](const char* name, std::function<void(TfmLibBase&)> run) {
        commands.Add(QLatin1String(name), both, TDocumentCommands::On<TfmLibBase>(std::move(run)));
    };
    each("aRotate90", [](TfmLibBase& lib) { lib.RotateItems(270); });
    each("aRotate180", [](TfmLibBase& lib) { lib.RotateItems(180); });
    each("aRotate270", [](TfmLibBase& lib) { lib.RotateItems(90); });
    each("mnRotateExt", [](TfmLibBase& lib) { lib.RotateItemsArbitrary(); });
    each("aFlipH", [](TfmLibBase& lib) { lib.FlipItems('H'); });
    each("aFlipV", [](TfmLibBase& lib) { lib.FlipItems('V'); });
    each("aRollR", [](TfmLibBase& lib) { lib.RollItems(1, 0); });
    each("aRollL", [](TfmLibBase& lib) { lib.RollItems(-1, 0); });
    each("aRollU", [](TfmLibBase& lib) { lib.RollItems(0, -1); });
    each("aRollD", [](TfmLibBase& lib) { lib.RollItems(0, 1); });
    add("mnEffectsDropShadow", icons, &TfmLibBase::ApplyDropShadow);
    add("mnEffectsSmoothSharp", both, &TfmLibBase::ApplySmoothSharpen);
    add("mnEffectsHueSaturation", both, &TfmLibBase::ApplyHueSaturation);
    add("mnEffectsContrast", both, &TfmLibBase::ApplyBrightnessContrast);
    add("mnEffectsAqua", both, &TfmLibBase::ApplyAqua);
    add("mnEffectsOpacity", both, &TfmLibBase::ApplyOpacity);
    add("mnEffectsInvertOpacity", both, &TfmLibBase::ApplyInvertOpacity);
    add("mnEffectsColorize", both, &TfmLibBase::ApplyColorize);
    add("mnEffectsMonochrome", both, &TfmLibBase::ApplyMonochrome);
    add("mnEffectsGrayscale", both, &TfmLibBase::ApplyGrayscale);
    add("mnEffectsNegative", both, &TfmLibBase::ApplyNegative);
    add("mnEffectsReplaceColor", both, &TfmLibBase::ApplyReplaceColor);
    add("mnEffectsStroke", both, &TfmLibBase::ApplyStroke);
    add("mnEffectsRoundCorners", both, &TfmLibBase::ApplyRoundCorners);
    add("mnEffectsHot", both, &TfmLibBase::ApplyHotEffect);
    add("mnEffectsDisabledImage", both, &TfmLibBase::ApplyDisabledEffect);
    add("mnEffectsCircleShape", both, &TfmLibBase::ApplyCircleShape);
    add("mnEffectsMergeBC", both, &TfmLibBase::MergeWithBackgroundColor);
}

} // namespace glint
