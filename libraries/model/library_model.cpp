/*
 * Keeps an icon list and the record of where its items came from in step while selected items are
 * moved, split, combined, sorted or duplicated. It also forms names and status texts and tells
 * whether a library holds mostly tab-bar images. SourceOfItem and IndexInSource run beside the
 * items position by position: the first points into SourceFiles, the second is the ordinal within
 * that file, and -1 means none. Code that inserts, removes or reorders items must do the same to
 * both lists. They may be shorter than the items; MoveSelectedItems fills them up first.
 */
#include "libraries/model/library_model.h"

#include "foundation/strings.h"
#include "iconformats/icon.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/iconimage.h"
#include "platform/mappedbytes.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace glint {

// A position outside the lists is ignored, so CombineSelectedItems may pass items that shorter
// lists do not reach. Both lists lose the entry together and keep equal lengths.
void TItemSources::DeleteItemSource(int i)
{
    if (i < 0 || i >= Count())
        return;
    SourceOfItem.erase(SourceOfItem.begin() + i);
    IndexInSource.erase(IndexInSource.begin() + i);
}

void TItemSources::InsertEmptySource(int i)
{
    // Any position outside the lists, Count() and negative ones included, means append.
    const size_t at = i >= 0 && i < Count() ? size_t(i) : size_t(Count());
    SourceOfItem.insert(SourceOfItem.begin() + std::ptrdiff_t(at), -1);
    IndexInSource.insert(IndexInSource.begin() + std::ptrdiff_t(at), -1);
}

void TItemSources::SetItemSource(int i, int source, int index)
{
    if (i < 0 || i >= Count())
        return;
    SourceOfItem[size_t(i)] = source;
    // An entry without a source never keeps an ordinal. CombineSelectedItems relies on this when
    // its items come from different files.
    IndexInSource[size_t(i)] = source < 0 ? -1 : index;
}

void TItemSources::InsertCopiedSource(int i, int j)
{
    // The entry of j is read before the insertion, which may shift it, so j counts in the old
    // positions. A j outside the lists gives an empty entry.
    const bool valid = j >= 0 && j < Count();
    const int source = valid ? SourceOfItem[size_t(j)] : -1;
    const int index = valid ? IndexInSource[size_t(j)] : -1;
    const size_t at = i >= 0 && i < Count() ? size_t(i) : size_t(Count());
    SourceOfItem.insert(SourceOfItem.begin() + std::ptrdiff_t(at), source);
    IndexInSource.insert(IndexInSource.begin() + std::ptrdiff_t(at), index);
}

int TItemSources::IndexOfSourceFile(const QString& file) const
{
    return SourceFiles.IndexOf(file);
}

void TItemSources::RecordNewItemSources(const QString& file, int itemCount)
{
    int source = IndexOfSourceFile(file);
    // A file is listed once; items added from it later share its entry.
    if (source < 0) {
        SourceFiles.append(file);
        source = int(SourceFiles.size()) - 1;
    }
    // Only positions beyond the present end are filled, with ordinals starting at 0. With lists of
    // 3 entries and 5 items, positions 3 and 4 get ordinals 0 and 1.
    for (int ordinal = 0; Count() < itemCount; ++ordinal) {
        SourceOfItem.push_back(source);
        IndexInSource.push_back(ordinal);
    }
}

QString TItemSources::SourceName(int i) const
{
    // A source of -1 or past the file list gives an empty name, which SortItems takes as having no
    // source.
    const int source = SourceOf(i);
    return source >= 0 && source < SourceFiles.size() ? SourceFiles[source] : QString();
}

QString ItemFormatText(const TIcon& item)
{
    const TIconImageList& images = item.Images();
    // An item without images falls through and reads "0 formats".
    if (images.Count() == 1)
        return images[0]->GetShortDescription();
    return QStringLiteral("%1 formats").arg(images.Count());
}

TLibraryStatus LibraryStatusTexts(const TIconList& items, int selectedCount, int current)
{
    const int count = items.Count();
    const QString amount = QStringLiteral("Amount %1").arg(count);
    // Several selected items win over the current one. Otherwise the current item's own flag
    // decides: with index 2 selected among 5 items the second text is "3 of 5".
    if (selectedCount > 1)
        return {QStringLiteral("Selected %1").arg(selectedCount), amount};
    if (current >= 0 && current < count && items.GetIcon(current)->Selected)
        return {ItemFormatText(*items.GetIcon(current)), QStringLiteral("%1 of %2").arg(current + 1).arg(count)};
    return {count > 0 ? QStringLiteral("No selection") : QStringLiteral("No icons"), amount};
}

namespace {

bool TabBarSize(int width, int height)
{
    return width == height && (width == 20 || width == 30 || width == 40 || width == 60);
}

// Whether the sizes alone leave the library mostly tab-bar images: images waiting unchecked (a
// module's groups as its open read them) by the sizes their groups list, so that none of their
// bytes is read, the others by their own.
bool MostlyTabBarSizes(const TIconList& items, TLookedAtBytes& looked)
{
    int64_t all = 0;
    for (int i = 0; i < items.Count(); ++i)
        all += items.GetIcon(i)->ImagesAsRead().Count();
    // Counting the other sizes allows an early end. Of 10 images the first other one gives 5 x 9 =
    // 45 > 40 and the pass goes on; the second gives 40, which is no longer more, and it stops.
    int64_t others = 0;
    for (int i = 0; i < items.Count(); ++i)
        for (const auto& image : items.GetIcon(i)->ImagesAsRead()) {
            bool tab = false;
            if (image->Unchecked()) {
                const TIconDirEntry& listed = image->Entry();
                // A directory entry stores a side of 256 as 0, because the field is one byte.
                tab = TabBarSize(listed.bWidth ? listed.bWidth : 256, listed.bHeight ? listed.bHeight : 256);
            } else {
                looked.Add(image->HeldData());
                tab = TabBarSize(image->GetWidth(), image->GetHeight());
            }
            // Strictly more than 0.8 of all, in integers: 5 x tab > 4 x all.
            if (!tab && 5 * (all - ++others) <= 4 * all)
                return false;
        }
    // Reaching the end means that the share held; only a list without images has to be refused
    // here.
    return all > 0;
}

} // namespace

bool MostlyTabBarImages(const TIconList& items)
{
    // Sizes first: the depth of a PNG image waiting to be unpacked may take a decode, which the
    // libraries of other sizes never need. The count first too: a fifth of other sizes settles
    // it without asking every image of a large library its size.
    // The pages of a mapped file looked at leave the process as the pass goes.
    TLookedAtBytes looked;
    if (!MostlyTabBarSizes(items, looked))
        return false;
    // Only a library of tab-bar sizes has its images checked and their depths asked.
    int64_t all = 0;
    for (int i = 0; i < items.Count(); ++i)
        all += items.GetIcon(i)->Images().Count();
    // Borrowed pointers, good as long as the items are not changed, which holds during this pass.
    std::vector<const TIconImage*> sized;
    int64_t others = 0;
    for (int i = 0; i < items.Count(); ++i)
        for (const auto& image : items.GetIcon(i)->Images()) {
            looked.Add(image->HeldData());
            if (TabBarSize(image->GetWidth(), image->GetHeight()))
                sized.push_back(image.get());
            else if (5 * (all - ++others) <= 4 * all)
                return false;
        }
    if (all == 0)
        return false;
    const auto tab = std::count_if(sized.begin(), sized.end(), [&](const TIconImage* image) {
        looked.Add(image->HeldData());
        return image->GetBitsPerPixel() == 32;
    });
    // Measured against all images, not just those of tab-bar size: with 10 images, 9 of them of
    // such a size and 8 of these at 32 bits, 40 > 40 fails.
    return 5 * int64_t(tab) > 4 * all;
}

int MoveSelectedItems(TIconList& items, TItemSources& sources, int target)
{
    const int count = items.Count();
    if (count <= 1)
        return -1;
    // A target outside the list means the last position.
    if (target < 0 || target >= count)
        target = count - 1;
    // Completed before anything is taken out, so that each item has an entry to carry along and
    // the inserts below hit the same positions in both lists.
    if (sources.Count() < count)
        sources.RecordNewItemSources(QString(), count);
    struct Moved {
        QString name;
        std::unique_ptr<TIcon> icon;
        int source, index;
    };
    std::vector<Moved> moved; // highest index first
    for (int i = count - 1; i >= 0; --i) {
        if (!items.GetIcon(i)->Selected)
            continue;
        Moved m{items.Name(i), nullptr, sources.SourceOf(i), sources.IndexOf(i)};
        m.icon = items.TakeIcon(i);
        sources.DeleteItemSource(i);
        // Each item taken from below the target moves it down by one, except the first one taken.
        // With A B C D E, A and B selected and target 3, it becomes 2, and the result is C D A B
        // E: the last moved item stands at index 3.
        if (i < target && !moved.empty())
            --target;
        moved.push_back(std::move(m));
    }
    if (moved.empty())
        return -1;
    target = std::max(target, 0);
    const bool insert = target < items.Count() && items.Count() > 0;
    int at = insert ? target : items.Count();
    // Items were collected from the highest index down, so reading backwards restores their old
    // order.
    for (auto it = moved.rbegin(); it != moved.rend(); ++it, ++at) {
        items.InsertIcon(at, it->name, std::move(it->icon));
        // Source lists shorter than the items were completed before the move.
        sources.InsertEmptySource(at);
        sources.SetItemSource(at, it->source, it->index);
    }
    // The new index of the last moved item.
    return at - 1;
}

bool IsPlainNumber(const QString& text, int* value)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    // Converting back must give the same text, which refuses forms such as "007" or "+7". The
    // value is written only on success.
    if (!ok || QString::number(n) != text)
        return false;
    if (value)
        *value = n;
    return true;
}

QStringList RenamedNames(const QStringList& oldNames, const QString& text)
{
    int n = 0;
    const bool number = IsPlainNumber(text, &n);
    QStringList names;
    QString previous;
    for (int k = 0; k < oldNames.size(); ++k) {
        QString name;
        if (text.contains(QStringLiteral("%name%"))) {
            name = text;
            name.replace(QStringLiteral("%name%"), oldNames[k]);
        } else if (text.contains(QStringLiteral("%Name%"))) {
            name = text;
            name.replace(QStringLiteral("%Name%"), UpperFirst(oldNames[k]));
        } else {
            // A plain number counts up, so "7" gives 7, 8, 9. Other text names the first item as
            // typed, and each later name is raised from the one before it.
            if (number)
                name = QString::number(n);
            else
                name = k == 0 ? text : IncrementName(previous);
            if (name.isEmpty())
                name = QStringLiteral("0");
            ++n;
        }
        previous = name;
        names.append(name);
    }
    return names;
}

bool CorrectItemNames(TIconList& items, const TCorrectNamesHooks& hooks)
{
    bool changed = false;
    // Upper-case names with their items, kept sorted; duplicates allowed.
    std::vector<std::pair<QString, int>> sorted;
    for (int i = 0; i < items.Count(); ++i) {
        // Cut first, then trimmed, so a space left at the end by the cut goes too. These
        // corrections are made without asking and count as a change even if the question below is
        // refused.
        QString name = items.Name(i).left(255).trimmed();
        if (name.isEmpty())
            name = QStringLiteral("0");
        if (name != items.Name(i)) {
            items.SetName(i, name);
            changed = true;
        }
        sorted.emplace_back(name.toUpper(), i);
    }
    // Compares names only, so items of the same name count as equal and the index used in a search
    // does not matter.
    auto less = [](const std::pair<QString, int>& a, const std::pair<QString, int>& b) { return a.first < b.first; };
    // Stable: among equal names the lower item index comes first, so the first pass begins with
    // the later item and the earlier one keeps its name longest.
    std::stable_sort(sorted.begin(), sorted.end(), less);
    auto present = [&](const QString& upper) {
        return std::binary_search(sorted.begin(), sorted.end(), std::make_pair(upper, 0), less);
    };
    bool asking = true;
    // Passes repeat until one finds no equal neighbours.
    for (bool found = true; found;) {
        found = false;
        for (int p = int(sorted.size()) - 1; p >= 1; --p) {
            // Reported at every hundredth position; a refusal ends the work but keeps the renames
            // already made.
            if (p < int(sorted.size()) && p % 100 == 0 && hooks.Progress && !hooks.Progress(p + 1))
                return changed;
            if (p >= int(sorted.size()) || sorted[size_t(p)].first != sorted[size_t(p - 1)].first)
                continue;
            found = true;
            const int item = sorted[size_t(p)].second;
            if (asking) {
                // Asked once, for the first pair found. Without an Ask hook the renaming simply
                // goes ahead.
                if (hooks.Ask && !hooks.Ask(sorted[size_t(p - 1)].second, item))
                    return changed;
                asking = false;
            }
            QString name = items.Name(item);
            // Raised until the name is free regardless of case, so a rename does not create a new
            // duplicate.
            do
                name = IncrementName(name);
            while (present(name.toUpper()));
            items.SetName(item, name);
            changed = true;
            // The entry moves to its new sorted place at once, since both the neighbour comparison
            // and the binary search need the order intact.
            sorted.erase(sorted.begin() + p);
            const auto entry = std::make_pair(name.toUpper(), item);
            sorted.insert(std::upper_bound(sorted.begin(), sorted.end(), entry, less), entry);
        }
    }
    return changed;
}

int SplitSelectedItems(TIconList& items, TItemSources& sources)
{
    std::vector<int> selected;
    for (int i = 0; i < items.Count(); ++i)
        if (items.GetIcon(i)->Selected)
            selected.push_back(i);
    // Counts the items inserted so far. With items 0 and 1 selected and three images in item 0,
    // the second one is found at 1 + 2 = 3.
    int shift = 0;
    for (int d : selected) {
        d += shift;
        TIcon* item = items.GetIcon(d);
        const QString name = items.Name(d);
        const int m = item->Images().Count();
        // Taken from the last image down, each part inserted right behind the item, so they end in
        // ascending order. "app" with three images becomes app1, app2, app3, and the first image
        // stays in the original item.
        for (int k = m - 1; k >= 1; --k) {
            auto part = std::make_unique<TIcon>();
            part->Images().TakeFrom(item, k);
            items.InsertIcon(d + 1, name + QString::number(k + 1), std::move(part));
            if (d < sources.Count())
                sources.InsertCopiedSource(d + 1, d);
        }
        if (m > 1) {
            items.SetName(d, name + QStringLiteral("1"));
            shift += m - 1;
        }
    }
    return selected.empty() ? -1 : selected.front();
}

int CombineSelectedItems(TIconList& items, TItemSources& sources, bool sortImages,
                         const std::function<void(TIcon&)>& sortByDepth)
{
    int target = -1, source = -1, index = -1;
    std::vector<int> others;
    for (int i = 0; i < items.Count(); ++i) {
        if (!items.GetIcon(i)->Selected)
            continue;
        if (target < 0) {
            target = i;
            source = sources.SourceOf(i);
            index = sources.IndexOf(i);
            continue;
        }
        others.push_back(i);
        // File and ordinal survive only when all the combined items agree on them.
        if (sources.SourceOf(i) != source)
            source = -1;
        if (sources.IndexOf(i) != index)
            index = -1;
    }
    // Fewer than two selected items leave everything unchanged.
    if (others.empty())
        return -1;
    TIcon* combined = items.GetIcon(target);
    for (int i : others) {
        TIcon* other = items.GetIcon(i);
        // Always the first image, so their order is kept; the loop ends because the other item's
        // list shrinks.
        while (other->Images().Count() > 0)
            combined->Images().TakeFrom(other, 0);
    }
    if (sortImages && sortByDepth)
        sortByDepth(*combined);
    sources.SetItemSource(target, source, index);
    // From the back, so the remaining indices stay valid. The target is the lowest selected index
    // and is not shifted.
    for (auto it = others.rbegin(); it != others.rend(); ++it) {
        items.Delete(*it);
        sources.DeleteItemSource(*it);
    }
    return target;
}

void SortItems(TIconList& items, TItemSources& sources, int kind)
{
    const int count = items.Count();
    if (count < 2)
        return;
    // Keyed by the icon's address, so the sort must move the TIcon objects themselves and not
    // replace them with copies.
    std::map<const TIcon*, std::pair<int, int>> before;
    for (int i = 0; i < count; ++i)
        before[items.GetIcon(i)] = {sources.SourceOf(i), sources.IndexOf(i)};
    if (kind == 7) {
        std::vector<std::pair<QString, int>> keys;
        for (int i = 0; i < count; ++i) {
            QString key = sources.SourceName(i);
            // Five hexadecimal digits with leading zeros make text order equal number order: 9
            // gives 00009 and 26 gives 0001A. Items without a source have an empty key and come
            // first.
            if (!key.isEmpty() && i < sources.Count())
                key += QStringLiteral("%1").arg(uint32_t(sources.IndexOf(i)), 5, 16, QLatin1Char('0')).toUpper();
            keys.emplace_back(key, i);
        }
        // Stable, so that items of equal keys (those without a source) keep their order.
        std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
            return a.first.compare(b.first, Qt::CaseInsensitive) < 0;
        });
        std::vector<int> order;
        for (const auto& k : keys)
            order.push_back(k.second);
        items.Reorder(order);
    } else {
        SortIconList(items, kind);
    }
    // Every item takes back its own sources; lists reach at least as far as before.
    const int length = sources.Count();
    for (int i = 0; i < length; ++i) {
        const auto it = before.find(items.GetIcon(i));
        sources.SourceOfItem[size_t(i)] = it != before.end() ? it->second.first : -1;
        sources.IndexInSource[size_t(i)] = it != before.end() ? it->second.second : -1;
    }
}

int DuplicateItem(TIconList& items, TItemSources& sources, int index)
{
    if (index < 0 || index >= items.Count())
        return -1;
    auto copy = std::make_unique<TIcon>();
    copy->Assign(items.GetIcon(index));
    // The selection passes from the original to its copy.
    items.GetIcon(index)->Selected = false;
    copy->Selected = true;
    items.InsertIcon(index + 1, items.Name(index), std::move(copy));
    // Only when the lists reach the original. With index 4 and 3 entries, InsertEmptySource would
    // append an entry that belongs to item 3. The copy itself has no source.
    if (index + 1 <= sources.Count())
        sources.InsertEmptySource(index + 1);
    return index + 1;
}

} // namespace glint
