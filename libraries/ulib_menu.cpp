// The Library menu: one entry per command, on both kinds of library unless it is the icon
// libraries' alone. When and how often a command may run is the main window's rule (item,
// selection and current-item counts).
#include "libraries/ulib.h"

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
}

} // namespace glint
