#pragma once
// The Library menu's item commands of a library window: new item, rename, duplicate, properties,
// name correction, combine, split, sort, delete duplicates and the two locate commands. The
// Library menu's entries call them.
#include "libraries/librarywindow_part.h"

namespace glint {

class TLibraryWindow;

class TLibraryItemCommands : public TLibraryPartBase {
public:
    explicit TLibraryItemCommands(const TLibraryPartContext& context) : TLibraryPartBase(context) {}

    void NewItem();
    void RenameItems();
    void DuplicateItem();
    void ShowItemProperties();
    // ask: the question before names are changed (saving a module changes them silently).
    void CorrectNames(bool ask);
    void CombineItems();
    void SplitItems();
    // kind: the order (1 reversed, 2 name, 3 name as number, 4 count, 5 size, 6 colours, 7 source).
    void SortItems(int kind);
    void DeleteDuplicates();
    // The main window's find dialog, by name or by source file.
    void LocateByName();
    void LocateBySource();

private:
};

} // namespace glint
