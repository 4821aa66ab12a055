// The Library and Effects menus (Palette included) and File > Add File(s): one entry per command,
// on both kinds of library unless it is the icon libraries' alone. The Library menu's are this
// layer's records, with their rules (item, selection and current-item counts, and the words of
// the kind of library); the effects, palettes and Add File(s) the editors carry too, their text
// and rules being the shell's.
#include "libraries/librarywindow.h"
#include "libraries/librarywindow_add_window.h"
#include "libraries/librarywindow_commands.h"
#include "libraries/librarywindow_imageops_ui.h"
#include "libraries/librarywindow_rules.h"
#include "libraries/librarywindow_search.h"

#include "graphics/palettenames.h"
#include "appbase/command.h"
#include "appbase/mainshared.h"

#include <QPointer>

#include <functional>

namespace glint {

// No window is held here: each entry stores a function that is handed a library window when the
// command runs. The local helpers differ in which part of that window they reach and in whether
// they supply text and rules.
void RegisterLibraryCommands(TCommandRegistry& commands)
{
    using namespace library_rules;
    // With auto these are initializer lists whose arrays live until this function returns. The
    // helpers may pass them on, but a stored function must not refer to them.
    const auto both = {TDocumentKind::IconLibrary, TDocumentKind::CursorLibrary};
    const auto icons = {TDocumentKind::IconLibrary};
    // Most of the Library menu is worded after the kind of library; some need a current item,
    // a selection or items at all; the icon libraries' own searches show for them alone.
    const TCommandRules always = WithWords({Always});
    // Stricter than a count: the grid's current cell must hold a selected item. With 3 items
    // selected and the current cell outside them, this rule fails while the selected rule below
    // holds.
    const TCommandRules current = WithWords({Current});
    const TCommandRules selected = WithWords({[](TActive a) { return Selected(a) > 0; }});
    // Not passed through WithWords: these entries belong to icon libraries alone, so there is no
    // cursor wording to switch to.
    const TCommandRules iconsOnly{IconLibrary, {}, IconLibrary};
    auto add = [&](const TActionDef& text, const TCommandRules& rules, std::initializer_list<TDocumentKind> kinds,
                   void (TLibraryWindow::*run)()) {
        // run is captured by value because the helper's parameters are gone by the time the
        // command is chosen; a reference to it would dangle.
        commands.Add(text, rules, kinds, TCommandRegistry::On<TLibraryWindow>([run](TLibraryWindow& lib) { (lib.*run)(); }));
    };
    // Like add, but for methods of the item part. The part is fetched from the window at the
    // moment of the call, so the entry acts on the library it is given.
    auto item = [&](const TActionDef& text, const TCommandRules& rules, std::initializer_list<TDocumentKind> kinds,
                    void (TLibraryItemCommands::*run)()) {
        commands.Add(text, rules, kinds,
                     TCommandRegistry::On<TLibraryWindow>([run](TLibraryWindow& lib) { (lib.ItemCommands().*run)(); }));
    };
    // A helper of its own because a pointer to a TLibrarySearch method is a different type from
    // the two above.
    auto search = [&](const TActionDef& text, const TCommandRules& rules, std::initializer_list<TDocumentKind> kinds,
                      void (TLibrarySearch::*run)()) {
        commands.Add(text, rules, kinds,
                     TCommandRegistry::On<TLibraryWindow>([run](TLibraryWindow& lib) { (lib.Search().*run)(); }));
    };
    // The folder and computer searches serve both kinds; the three after them are limited to icon
    // libraries by their rules as well as by their kinds.
    search({"aLibScanFolder", u"Find in &Folder...", "", u"Find in folder|Finds icons in a folder including subfolders", 0, 25}, always, both, &TLibrarySearch::ScanFolder);
    search({"aLibScanComputer", u"Find on Entire Computer...", "", u"Find on all hard disks|Finds icons on all hard disks"}, always, both, &TLibrarySearch::ScanComputer);
    search({"mnLibAddAssotiated", u"Find &Associated", "", u"Finds associated icons"}, iconsOnly, icons, &TLibrarySearch::FindAssociatedIcons);
    search({"aLibFindInet", u"Find on the Internet...", "", u"Find on the Internet|Finds icons on the Internet"}, iconsOnly, icons, &TLibrarySearch::FindOnInternet);
    search({"alibDownload", u"Download...", "", u"Scan an Internet link|Scans an Internet link for icons", 0, 30}, iconsOnly, icons, &TLibrarySearch::ScanInternetAddress);
    item({"aLibNewIcon", u"&New Icon...", "", u"New icon|Creates a new icon in the library"}, always, both, &TLibraryItemCommands::NewItem);
    // Goes through add because EditItem is a method of the window itself, as InvertSelection is
    // further down.
    add({"aLibEditIcon", u"&Edit Icon", "", u"Edit icon|Edits the selected icon"}, current, both, &TLibraryWindow::EditItem);
    item({"aLibRename", u"&Rename...", "", u"Rename|Renames the selected icons"}, selected, both, &TLibraryItemCommands::RenameItems);
    item({"aLibCreateCopy", u"&Duplicate", "", u"Duplicate|Duplicates the selected icon"}, current, both, &TLibraryItemCommands::DuplicateItem);
    // Shared by image and effect, so both reach the image part in the same way. It takes methods
    // without arguments; those with arguments go through each.
    auto onImages = [](void (TLibraryImageCommands::*run)()) {
        return TCommandRegistry::On<TLibraryWindow>([run](TLibraryWindow& lib) { (lib.ImageCommands().*run)(); });
    };
    // Convert and Canvas Size work on the selection, so both carry the selected rule, which fails
    // at a count of 0.
    auto image = [&](const TActionDef& text, void (TLibraryImageCommands::*run)()) {
        commands.Add(text, selected, both, onImages(run));
    };
    // Only a name is passed, with no text or rules, so it must be the very name the shell's own
    // record uses.
    auto effect = [&](const char* name, std::initializer_list<TDocumentKind> kinds,
                      void (TLibraryImageCommands::*run)()) { commands.Add(QLatin1String(name), kinds, onImages(run)); };
    image({"aLibConvert", u"Convert...", "", u"Convert|Converts the selected icons"}, &TLibraryImageCommands::ConvertItems);
    image({"aLibCanvasSize", u"Canvas Size...", "", u"Canvas size|Changes the canvas size of the selected icons"}, &TLibraryImageCommands::ChangeCanvasSize);
    item({"mnLibIconProps", u"Icon Properties..."}, current, both, &TLibraryItemCommands::ShowItemProperties);
    // A duplicate needs a second item to match, so a library of 1 item fails the rule. It counts
    // all items, whatever is selected.
    item({"mnLibDeleteDups", u"Delete Du&plicates"}, WithWords({[](TActive a) { return Items(a) > 1; }}), both,
         &TLibraryItemCommands::DeleteDuplicates);
    // Added directly because CorrectNames takes an argument, which the item helper's method
    // pointer cannot carry.
    commands.Add({"mnLibCorrectNames", u"C&orrect Names"}, WithWords({[](TActive a) { return Items(a) > 0; }}), both,
                 TCommandRegistry::On<TLibraryWindow>([](TLibraryWindow& lib) { lib.ItemCommands().CorrectNames(true); }));
    // Combining needs at least two selected items; 1 selected among many is not enough.
    item({"mnLibCombineIcons", u"Com&bine Icons", "Ctrl+U"}, WithWords({[](TActive a) { return Selected(a) > 1; }}),
         both, &TLibraryItemCommands::CombineItems);
    item({"mnLibSplitIcon", u"Sp&lit Icon(s)"}, current, both, &TLibraryItemCommands::SplitItems);
    // This entry is given rules but no function to run; WithWords({}) sets no condition and only
    // lets its words follow the kind of library.
    commands.SetRules(QStringLiteral("mnLibLocate"), WithWords({}));
    item({"mnLibLocatebyName", u"by Name...", "Alt+F7"}, always, both, &TLibraryItemCommands::LocateByName);
    item({"mnLibLocateBySource", u"by Source Name..."}, always, both, &TLibraryItemCommands::LocateBySource);
    // The rule counts items and not the selection, because inverting makes sense with nothing
    // selected: it then selects them all.
    add({"mnEditInvertSelection", u"&Invert Selection"}, {[](TActive a) { return Items(a) > 0; }, {}, AnyLibrary}, both,
        &TLibraryWindow::InvertSelection);
    // The test for an empty library is made on this entry; the sort commands below carry wording
    // alone.
    commands.SetRules(QStringLiteral("mnLibSort"), {[](TActive a) { return Items(a) > 0; }});
    // The numbers are the ones SortItems takes, not positions in this list: Backward stands last
    // here but passes 1.
    const std::pair<TActionDef, int> sorts[] = {{{"mnLibSortName", u"by &Name"}, 2},
                                                {{"mnLibSortNameAsNumber", u"by Name &as Number"}, 3},
                                                {{"mnLibSortCount", u"by Image &Count"}, 4},
                                                {{"mnLibSortSize", u"by Image &Size"}, 5},
                                                {{"mnLibSortColors", u"by Color &Depth"}, 6},
                                                {{"mnLibSortSource", u"by Source Name"}, 7},
                                                {{"mnLibSortBack", u"&Backward"}, 1}};
    // The loop's names refer into a local array that ends with this function, so kind = kind puts
    // a copy of the number into each stored function.
    for (const auto& [text, kind] : sorts)
        commands.Add(text, WithWords({}), both,
                     TCommandRegistry::On<TLibraryWindow>(
                         [kind = kind](TLibraryWindow& lib) { lib.ItemCommands().SortItems(kind); }));

    // The Effects menu: the same change to every image of the selected items.
    auto each = [&](const char* name, std::function<void(TLibraryWindow&)> run) {
        // For commands that pass arguments or need steps of their own, offered on both kinds. run
        // is this helper's own copy, so it can be moved into the registry.
        commands.Add(QLatin1String(name), both, TCommandRegistry::On<TLibraryWindow>(std::move(run)));
    };
    // The names count clockwise and RotateItems counter-clockwise, so 90 and 270 change places: a
    // quarter turn clockwise is 360 - 90 = 270 the other way. A half turn is the same in both
    // directions.
    each("aRotate90", [](TLibraryWindow& lib) { lib.ImageCommands().RotateItems(270); });
    each("aRotate180", [](TLibraryWindow& lib) { lib.ImageCommands().RotateItems(180); });
    each("aRotate270", [](TLibraryWindow& lib) { lib.ImageCommands().RotateItems(90); });
    each("mnRotateExt", [](TLibraryWindow& lib) { lib.ImageCommands().RotateItemsArbitrary(); });
    // The letter travels as its character code in an int, so it must be the capital that FlipItems
    // expects.
    each("aFlipH", [](TLibraryWindow& lib) { lib.ImageCommands().FlipItems('H'); });
    each("aFlipV", [](TLibraryWindow& lib) { lib.ImageCommands().FlipItems('V'); });
    // dx grows to the right and dy downwards, so left and up are the negative steps.
    each("aRollR", [](TLibraryWindow& lib) { lib.ImageCommands().RollItems(1, 0); });
    each("aRollL", [](TLibraryWindow& lib) { lib.ImageCommands().RollItems(-1, 0); });
    each("aRollU", [](TLibraryWindow& lib) { lib.ImageCommands().RollItems(0, -1); });
    each("aRollD", [](TLibraryWindow& lib) { lib.ImageCommands().RollItems(0, 1); });
    // The one effect registered for icon libraries alone; the others below go to both kinds.
    effect("mnEffectsDropShadow", icons, &TLibraryImageCommands::ApplyDropShadow);
    effect("mnEffectsSmoothSharp", both, &TLibraryImageCommands::ApplySmoothSharpen);
    effect("mnEffectsHueSaturation", both, &TLibraryImageCommands::ApplyHueSaturation);
    effect("mnEffectsContrast", both, &TLibraryImageCommands::ApplyBrightnessContrast);
    effect("mnEffectsAqua", both, &TLibraryImageCommands::ApplyAqua);
    effect("mnEffectsOpacity", both, &TLibraryImageCommands::ApplyOpacity);
    effect("mnEffectsInvertOpacity", both, &TLibraryImageCommands::ApplyInvertOpacity);
    effect("mnEffectsColorize", both, &TLibraryImageCommands::ApplyColorize);
    effect("mnEffectsMonochrome", both, &TLibraryImageCommands::ApplyMonochrome);
    effect("mnEffectsGrayscale", both, &TLibraryImageCommands::ApplyGrayscale);
    effect("mnEffectsNegative", both, &TLibraryImageCommands::ApplyNegative);
    effect("mnEffectsReplaceColor", both, &TLibraryImageCommands::ApplyReplaceColor);
    effect("mnEffectsStroke", both, &TLibraryImageCommands::ApplyStroke);
    effect("mnEffectsRoundCorners", both, &TLibraryImageCommands::ApplyRoundCorners);
    effect("mnEffectsHot", both, &TLibraryImageCommands::ApplyHotEffect);
    effect("mnEffectsDisabledImage", both, &TLibraryImageCommands::ApplyDisabledEffect);
    effect("mnEffectsCircleShape", both, &TLibraryImageCommands::ApplyCircleShape);
    effect("mnEffectsMergeBC", both, &TLibraryImageCommands::MergeWithBackgroundColor);

    // Palette: the selected items' 8-bit images take a predefined palette, by a short name or by
    // the stored table and its last index, or a palette file's. A library has no one palette to
    // save.
    const std::pair<const char*, const char*> named[] = {
        {"mnPalDef", "Def"}, {"mnPalSys", "Sys"}, {"mnPalGrayScale", "Gray"}};
    // The palette names are string literals, which outlive the local array, so a copied pointer
    // stays good in the stored function.
    for (const auto& [name, palette] : named)
        each(name, [palette = palette](TLibraryWindow& lib) { lib.ImageCommands().ApplyNamedPalette(QLatin1String(palette)); });
    // Each row ends with the last index of its table: 46 means 47 colours and 215 means 216. The
    // stored functions keep the data pointers, so the tables must stay in place as long as the
    // commands do.
    const std::tuple<const char*, const TRGB*, int> tables[] = {
        {"mnPalWin", PalRGB_WINDOWS.data(), 255},     {"mnPalWinXP", PalRGB_WINXP.data(), 46},
        {"mnPalMac", PalRGB_MACOS256.data(), 255},    {"mnPalWeb", PalRGB_WEB.data(), 215},
        {"mnPalBlackBody", PalRGB_BLACKBODY.data(), 255}, {"mnPalSpectrum", PalRGB_SPECTRUM.data(), 255}};
    for (const auto& [name, table, last] : tables)
        each(name, [table = table, last = last](TLibraryWindow& lib) { lib.ImageCommands().ApplyStandardPalette(table, last); });
    each("aPalOpen", [](TLibraryWindow& lib) {
        // The window may be closed while the file question is open. The QPointer then turns null,
        // whereas lib would be left dangling, so lib is not used after the question.
        const QPointer<TLibraryWindow> window = &lib;
        const QString file = AskPaletteFileToOpen(lib.DataModule());
        // The window is tested before it is used, and an empty name, as when no file was chosen,
        // leaves the items alone.
        if (window && !file.isEmpty())
            window->ImageCommands().ApplyPaletteFile(file);
    });

    // File menu: files added as items.
    each("aFileImportFiles", [](TLibraryWindow& lib) { lib.Files().AddFiles(); });
}

} // namespace glint
