#pragma once
// The widget-free half of the library windows: the per-item source records, the status texts,
// and the item commands that reorder, rename, split, combine and sort the items of a list. The
// windows feed them their library's list and show what they return.
#include "iconformats/iconcollection.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace glint {

class TIcon;
class TIconList;

// The source records with the operations that keep them aligned with the items. The two lists
// may be shorter than the items; items past their end have no recorded source.
struct TItemSources : TLibrarySources {
    int Count() const { return int(SourceOfItem.size()); }
    void ClearSources() { Clear(); }
    // Removes entry i when it exists.
    void DeleteItemSource(int i);
    // (-1, -1) before entry i, appended when i is not below the length.
    void InsertEmptySource(int i);
    // Only an existing entry changes; a negative source gives index -1.
    void SetItemSource(int i, int source, int index);
    // A copy of pair j (or (-1, -1) for j out of range) before entry i, appended when i is not
    // below the length.
    void InsertCopiedSource(int i, int j);
    // The file's index in SourceFiles, letter case ignored; -1 when absent.
    int IndexOfSourceFile(const QString& file) const;
    // The file is added when absent; each item from the lists' end to itemCount - 1 gets it with
    // its ordinal among them, from 0.
    void RecordNewItemSources(const QString& file, int itemCount);
    // The pair of item i, (-1, -1) past the lists' end.
    int SourceOf(int i) const { return i >= 0 && i < Count() ? SourceOfItem[size_t(i)] : -1; }
    int IndexOf(int i) const { return i >= 0 && i < Count() ? IndexInSource[size_t(i)] : -1; }
    // The source file's name of item i, empty when none is known or its index is out of range.
    QString SourceName(int i) const;
};

// The status bar texts of a library window: panel 1 and panel 2.
struct TLibraryStatus {
    QString Selection;
    QString Amount;
};
// current: the current cell's item when it is selected, else -1.
TLibraryStatus LibraryStatusTexts(const TIconList& items, int selectedCount, int current);
// An item's format line: the short description of its one image, else "%d formats".
QString ItemFormatText(const TIcon& item);
// True when strictly more than 80 % of all images are 32-bit squares of a tab-bar size (20, 30,
// 40 or 60); an empty list never qualifies. Images waiting unchecked are first judged by the
// sizes their groups list: only a library those call mostly tab-bar sizes is looked at whole.
bool MostlyTabBarImages(const TIconList& items);

// Moves the selected items to the drop target (the item under the drop point, or the last item
// when there is none), sources with them. Returns the index of the last moved item, or -1 when
// nothing moved (at most one item, or nothing selected). Source lists shorter than the items are
// completed first with an empty source name.
int MoveSelectedItems(TIconList& items, TItemSources& sources, int target);

// The new names of items renamed with text, in order (old names given).
QStringList RenamedNames(const QStringList& oldNames, const QString& text);
// Whether the text is a number in the rename sense: it converts to an integer that, written
// back in decimal, is the same text.
bool IsPlainNumber(const QString& text, int* value = nullptr);

// Name correction: names cut to 255 characters, trimmed, "0" for empty; then duplicates
// (letter case ignored) renamed with IncrementName. ask(a, b) is asked once for the first pair
// (item indexes from 0); false ends the command. progress(position) is called every 100 entries
// and ends the command by returning false. Returns whether a name changed.
struct TCorrectNamesHooks {
    std::function<bool(int a, int b)> Ask;
    std::function<bool(int position)> Progress;
};
bool CorrectItemNames(TIconList& items, const TCorrectNamesHooks& hooks);

// Each selected item of more than one image becomes one item per image, named name1..nameM in
// image order; new items take copies of the item's sources. Returns the first selected index,
// -1 when none.
int SplitSelectedItems(TIconList& items, TItemSources& sources);
// The selected items' images go into the first selected item (sorted by depth when sortImages);
// the others are removed. Returns the target index when at least two were selected, else -1
// (nothing changed).
int CombineSelectedItems(TIconList& items, TItemSources& sources, bool sortImages,
                         const std::function<void(TIcon&)>& sortByDepth);
// Kinds 1 to 6 as the icon list's sort, 7 by source name and index; sources follow their items.
// Lists of fewer than two items stay.
void SortItems(TIconList& items, TItemSources& sources, int kind);
// A copy of item index inserted after it with the same name and no source, selected instead of
// the item; returns its index.
int DuplicateItem(TIconList& items, TItemSources& sources, int index);

} // namespace glint
