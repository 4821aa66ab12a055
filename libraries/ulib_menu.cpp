// The Library and Effects menus (Palette included) and File > Add File(s): one entry per command,
// on both kinds of library unless it is the icon libraries' alone. When a command may run is the
// main window's rule (item, selection and current-item counts).
#include "libraries/ulib.h"
#include "libraries/ulib_add_window.h"
#include "libraries/ulib_commands.h"
#include "libraries/ulib_imageops_ui.h"
#include "libraries/ulib_search.h"

#include "graphics/apalconst.h"
#include "shell/Main.h"

#include <QPointer>

#include <functional>

namespace glint {

// Ties each command name to the library kinds that offer it and to a handler. The small lambdas
// below differ only in which object of the window receives the call; the handler gets the window
// when the command runs, so nothing here depends on an open library.
void RegisterLibraryCommands(TDocumentCommands& commands)
{
    // These are initializer lists, whose arrays live as long as the two variables. They can be
    // passed around freely within this function but must not be kept by reference beyond it.
    const auto both = {TDocumentKind::IconLibrary, TDocumentKind::CursorLibrary};
    const auto icons = {TDocumentKind::IconLibrary};
    // For the window's own methods without arguments. The handler copies the member pointer,
    // because the parameter is gone by the time the command runs; the same holds for the other
    // helpers.
    auto add = [&](const char* name, std::initializer_list<TDocumentKind> kinds, void (TfmLibBase::*run)()) {
        commands.Add(QLatin1String(name), kinds,
                     TDocumentCommands::On<TfmLibBase>([run](TfmLibBase& lib) { (lib.*run)(); }));
    };
    // The target is a method of the window's item commands object, fetched from the window at each
    // run.
    auto item = [&](const char* name, std::initializer_list<TDocumentKind> kinds, void (TLibraryItemCommands::*run)()) {
        commands.Add(QLatin1String(name), kinds,
                     TDocumentCommands::On<TfmLibBase>([run](TfmLibBase& lib) { (lib.ItemCommands().*run)(); }));
    };
    auto search = [&](const char* name, std::initializer_list<TDocumentKind> kinds, void (TLibrarySearch::*run)()) {
        commands.Add(QLatin1String(name), kinds,
                     TDocumentCommands::On<TfmLibBase>([run](TfmLibBase& lib) { (lib.Search().*run)(); }));
    };
    // The names are lookup keys and must stay exactly as spelled, odd spellings included.
    search("aLibScanFolder", both, &TLibrarySearch::ScanFolder);
    search("aLibScanComputer", both, &TLibrarySearch::ScanComputer);
    search("mnLibAddAssotiated", icons, &TLibrarySearch::FindAssociatedIcons);
    search("aLibFindInet", icons, &TLibrarySearch::FindOnInternet);
    search("alibDownload", icons, &TLibrarySearch::ScanInternetAddress);
    item("aLibNewIcon", both, &TLibraryItemCommands::NewItem);
    add("aLibEditIcon", both, &TfmLibBase::EditItem);
    item("aLibRename", both, &TLibraryItemCommands::RenameItems);
    item("aLibCreateCopy", both, &TLibraryItemCommands::DuplicateItem);
    auto image = [&](const char* name, std::initializer_list<TDocumentKind> kinds,
                     void (TLibraryImageCommands::*run)()) {
        commands.Add(QLatin1String(name), kinds, TDocumentCommands::On<TfmLibBase>([run](TfmLibBase& lib) {
                         (lib.ImageCommands().*run)();
                     }));
    };
    image("aLibConvert", both, &TLibraryImageCommands::ConvertItems);
    image("aLibCanvasSize", both, &TLibraryImageCommands::ChangeCanvasSize);
    item("mnLibIconProps", both, &TLibraryItemCommands::ShowItemProperties);
    item("mnLibDeleteDups", both, &TLibraryItemCommands::DeleteDuplicates);
    // Registered by hand because CorrectNames takes an argument, which a plain member pointer
    // cannot carry. True makes it ask before it renames.
    commands.Add(QStringLiteral("mnLibCorrectNames"), both,
                 TDocumentCommands::On<TfmLibBase>([](TfmLibBase& lib) { lib.ItemCommands().CorrectNames(true); }));
    item("mnLibCombineIcons", both, &TLibraryItemCommands::CombineItems);
    item("mnLibSplitIcon", both, &TLibraryItemCommands::SplitItems);
    item("mnLibLocatebyName", both, &TLibraryItemCommands::LocateByName);
    item("mnLibLocateBySource", both, &TLibraryItemCommands::LocateBySource);
    add("mnEditInvertSelection", both, &TfmLibBase::InvertSelection);
    // Each name is paired with the kind number that SortItems hands on unchanged, so the numbers
    // must agree with the sort's own. They run from 1 to 7, but not in the order listed.
    const std::pair<const char*, int> sorts[] = {{"mnLibSortName", 2},   {"mnLibSortNameAsNumber", 3},
                                                 {"mnLibSortCount", 4},  {"mnLibSortSize", 5},
                                                 {"mnLibSortColors", 6}, {"mnLibSortSource", 7},
                                                 {"mnLibSortBack", 1}};
    // The number is copied into the handler by an init capture, since the table is local and a
    // structured binding cannot be captured by plain name before C++20.
    for (const auto& [name, kind] : sorts)
        commands.Add(QLatin1String(name), both,
                     TDocumentCommands::On<TfmLibBase>(
                         [kind = kind](TfmLibBase& lib) { lib.ItemCommands().SortItems(kind); }));

    // The Effects menu: the same change to every image of the selected items.
    auto each = [&](const char* name, std::function<void(TfmLibBase&)> run) {
        // Takes any callable, so these entries can pass fixed arguments such as an angle or a
        // direction. The function is moved, as it is not needed here again.
        commands.Add(QLatin1String(name), both, TDocumentCommands::On<TfmLibBase>(std::move(run)));
    };
    // RotateItems counts counter-clockwise while the command names count clockwise, so 90 is
    // passed as 270 and 270 as 90. A half turn is the same both ways.
    each("aRotate90", [](TfmLibBase& lib) { lib.ImageCommands().RotateItems(270); });
    each("aRotate180", [](TfmLibBase& lib) { lib.ImageCommands().RotateItems(180); });
    each("aRotate270", [](TfmLibBase& lib) { lib.ImageCommands().RotateItems(90); });
    each("mnRotateExt", [](TfmLibBase& lib) { lib.ImageCommands().RotateItemsArbitrary(); });
    each("aFlipH", [](TfmLibBase& lib) { lib.ImageCommands().FlipItems('H'); });
    each("aFlipV", [](TfmLibBase& lib) { lib.ImageCommands().FlipItems('V'); });
    // The arguments are steps to the right and downward, so left and up are the negative ones: up
    // is (0, -1).
    each("aRollR", [](TfmLibBase& lib) { lib.ImageCommands().RollItems(1, 0); });
    each("aRollL", [](TfmLibBase& lib) { lib.ImageCommands().RollItems(-1, 0); });
    each("aRollU", [](TfmLibBase& lib) { lib.ImageCommands().RollItems(0, -1); });
    each("aRollD", [](TfmLibBase& lib) { lib.ImageCommands().RollItems(0, 1); });
    // The one effect here that is offered for icon libraries only.
    image("mnEffectsDropShadow", icons, &TLibraryImageCommands::ApplyDropShadow);
    image("mnEffectsSmoothSharp", both, &TLibraryImageCommands::ApplySmoothSharpen);
    image("mnEffectsHueSaturation", both, &TLibraryImageCommands::ApplyHueSaturation);
    image("mnEffectsContrast", both, &TLibraryImageCommands::ApplyBrightnessContrast);
    image("mnEffectsAqua", both, &TLibraryImageCommands::ApplyAqua);
    image("mnEffectsOpacity", both, &TLibraryImageCommands::ApplyOpacity);
    image("mnEffectsInvertOpacity", both, &TLibraryImageCommands::ApplyInvertOpacity);
    image("mnEffectsColorize", both, &TLibraryImageCommands::ApplyColorize);
    image("mnEffectsMonochrome", both, &TLibraryImageCommands::ApplyMonochrome);
    image("mnEffectsGrayscale", both, &TLibraryImageCommands::ApplyGrayscale);
    image("mnEffectsNegative", both, &TLibraryImageCommands::ApplyNegative);
    image("mnEffectsReplaceColor", both, &TLibraryImageCommands::ApplyReplaceColor);
    image("mnEffectsStroke", both, &TLibraryImageCommands::ApplyStroke);
    image("mnEffectsRoundCorners", both, &TLibraryImageCommands::ApplyRoundCorners);
    image("mnEffectsHot", both, &TLibraryImageCommands::ApplyHotEffect);
    image("mnEffectsDisabledImage", both, &TLibraryImageCommands::ApplyDisabledEffect);
    image("mnEffectsCircleShape", both, &TLibraryImageCommands::ApplyCircleShape);
    image("mnEffectsMergeBC", both, &TLibraryImageCommands::MergeWithBackgroundColor);

    // Palette: the selected items' 8-bit images take a predefined palette, by a short name or by
    // the stored table and its last index, or a palette file's. A library has no one palette to
    // save.
    const std::pair<const char*, const char*> named[] = {
        {"mnPalDef", "Def"}, {"mnPalSys", "Sys"}, {"mnPalGrayScale", "Gray"}};
    // The captured pointer refers to a string literal, which lasts for the whole run, so it stays
    // valid after this local table is gone.
    for (const auto& [name, palette] : named)
        each(name, [palette = palette](TfmLibBase& lib) { lib.ImageCommands().ApplyNamedPalette(QLatin1String(palette)); });
    // The number is the last valid index and not the count: 255 stands for 256 colours, 215 for
    // 216 and 46 for 47. A new entry has to follow this or the palette would be read one colour
    // too far.
    const std::tuple<const char*, const TRGB*, int> tables[] = {
        {"mnPalWin", PalRGB_WINDOWS.data(), 255},     {"mnPalWinXP", PalRGB_WINXP.data(), 46},
        {"mnPalMac", PalRGB_MACOS256.data(), 255},    {"mnPalWeb", PalRGB_WEB.data(), 215},
        {"mnPalBlackBody", PalRGB_BLACKBODY.data(), 255}, {"mnPalSpectrum", PalRGB_SPECTRUM.data(), 255}};
    // Only the table's address and last index are copied into the handler, not the colours, so the
    // palette data must stay alive as long as the commands do.
    for (const auto& [name, table, last] : tables)
        each(name, [table = table, last = last](TfmLibBase& lib) { lib.ImageCommands().ApplyStandardPalette(table, last); });
    each("aPalOpen", [](TfmLibBase& lib) {
        // The library window may be closed while the file dialog is open. The QPointer then
        // becomes null and the check below skips the call, where the plain reference would dangle.
        const QPointer<TfmLibBase> window = &lib;
        // An empty name means no file was chosen, and the images keep their palettes.
        const QString file = AskPaletteFileToOpen();
        if (window && !file.isEmpty())
            window->ImageCommands().ApplyPaletteFile(file);
    });

    // File menu: files added as items.
    each("aFileImportFiles", [](TfmLibBase& lib) { lib.Files().AddFiles(); });
}

} // namespace glint
