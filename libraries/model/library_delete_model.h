#pragma once
// The library commands over the selection as a whole, without widgets: deleting the selected
// items, deleting duplicates, pasting a list of items, taking items of another library, finding
// an item by name or source. The windows run them and show what they return.
#include "platform/bitmap.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace glint {

class TIcon;
class TIconList;
struct TItemSources;

// Deletes the selected items from the highest index down, each with its source entries;
// beforeDelete(index) runs before an item goes. Returns the lowest deleted index, -1 when no
// item was selected.
int DeleteSelectedItems(TIconList& items, TItemSources& sources, const std::function<void(int)>& beforeDelete);

// The same number of images and, pairwise, the same width, height and colour-count byte.
bool HaveSameImageLayout(const TIcon& a, const TIcon& b);

// The work bitmaps of the fingerprints, kept between items.
struct TFingerprintWork {
    TBitmap Colour, Mask, Work24;
};
// The wrapping sum over the images with a stored size of the CRCs of their colour bitmap and
// mask, each drawn into a 24-bit bitmap of a width rounded up to 4; never 0.
uint32_t ItemFingerprint(const TIcon& item, TFingerprintWork& work);

// Deletes every item equal to an earlier one (same layout, same fingerprint, then compared in
// full), with its source entries; the earliest of equal items stays. progress(text) is asked
// every 10 items with "Preparing N" or "Comparing N" and stops the command by returning false;
// a stop while preparing deletes nothing. found counts the deleted items, also when an error
// ends the command.
void DeleteDuplicateItems(TIconList& items, TItemSources& sources, const std::function<bool(const QString&)>& progress,
                          int& found);

// Extra source entries dropped, missing ones added as (-1, -1), so both lists hold count entries.
void AlignSourceLists(TItemSources& sources, int count);

// Moves every item of pasted into items: appended when current is -1 or the last item, else
// inserted after current; each gets an empty source. Returns the first and last pasted index
// (first > last when nothing came).
struct TPastedRange {
    int First = 0, Last = -1;
};
TPastedRange PasteItems(TIconList& items, TItemSources& sources, TIconList& pasted, int current);

// Appends a copy of every selected item of from, selected, under its name; when anything came,
// the items that were there before are deselected. Source lists are aligned to the new count.
// Returns the number added.
int AddSelectedCopies(TIconList& items, TItemSources& sources, const TIconList& from);

// The find step: fields are the searched texts of the items (names or source names). The search
// starts after start, and wraps once to the first item when it did not start there. Finished is
// set when the match is the item the search started on.
struct TFindResult {
    int Index = -1;
    bool Finished = false;
};
TFindResult FindNextItem(const QStringList& fields, QString text, bool matchCase, bool wholeWord, int start);

} // namespace glint
