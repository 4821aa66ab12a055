#pragma once
// An icon library in memory: an ordered list of named icons (TIconList), the library object the
// library windows own (TIconLibrary), and the holder that carries a list through component
// streams (clipboard data of library items).
#include "iconformats/AdvancedIcon.h"
#include "platform/Persistent.h"
#include <QString>
#include <memory>
#include <vector>

namespace glint {

class TFiler;

// Program-wide: whether a library may hold two icons of one name (a setting of the shell).
extern bool AllowNonUniqueIconNames;

class TIconList {
public:
    struct Entry {
        QString name;
        std::unique_ptr<TAdvancedIcon> icon;
    };

    int Count() const { return int(entries_.size()); }
    const QString& Name(int index) const { return entries_.at(size_t(index)).name; }
    void SetName(int index, const QString& name) { entries_.at(size_t(index)).name = name; }
    TAdvancedIcon* GetIcon(int index) const { return entries_.at(size_t(index)).icon.get(); }
    int IndexOfName(const QString& name) const;

    // Nothing without an icon; an empty name becomes "Icon N" with N = count + 1.
    void AddIcon(const QString& name, std::unique_ptr<TAdvancedIcon> icon);
    // The entry at position (clamped to the list), the name kept as given.
    void InsertIcon(int position, const QString& name, std::unique_ptr<TAdvancedIcon> icon);
    // Frees the icon and removes the entry; an invalid index changes nothing.
    void Delete(int index);
    void Clear();
    // The icons leave the list (their entries keep the names, without icon).
    std::vector<std::unique_ptr<TAdvancedIcon>> DetachIcons();
    // Removes the entry and hands its icon over.
    std::unique_ptr<TAdvancedIcon> TakeIcon(int index);
    // Appends the entry to other and removes it here.
    void MoveIconTo(int index, TIconList& other);
    // Afterwards the entry stands at position to.
    void MoveIcon(int from, int to);
    // Inserts the entry at position of other and removes it from list.
    static void MoveIconToIndex(TIconList& list, int index, int position, TIconList& other);

    // Reorders by the given permutation (new position k holds the old entry order[k]).
    void Reorder(const std::vector<int>& order);

    // The "ICONS" property: stored only when the list holds an icon.
    void DefineProperties(TFiler& filer);
    void WriteIcons(TWriter& writer) const;
    void ReadIcons(TReader& reader);

private:
    std::vector<Entry> entries_;
};

// Sorts by kind: 1 reverse, 2 name, 3 number in the name, 4 image count, 5 size, 6 depth. Any
// other kind changes nothing.
void SortIconList(TIconList& list, int kind);

class TIconLibrary {
public:
    TIconLibrary() = default;
    virtual ~TIconLibrary();
    TIconLibrary(const TIconLibrary&) = delete;
    TIconLibrary& operator=(const TIconLibrary&) = delete;

    TAdvancedIcon* GetIcon(int index) const { return Icons.GetIcon(index); }
    int GetCount() const { return Icons.Count(); }
    // The message naming the first duplicate name in list order, empty when names are unique
    // (names differing only in case are not duplicates). Raises it as well unless
    // AllowNonUniqueIconNames is set.
    QString CheckUniqueNames() const;

    QString FileName;
    bool IsModule = false;
    bool Is32Bit = false;
    int IconCount = 0;
    TIconList Icons;
};

// Carries an icon list through component streams as the property "ICONS".
class TIconListHolder : public TPersistent {
public:
    QString ClassName() const override { return QStringLiteral("TIconListHolder"); }
    void DefineProperties(TFiler& filer) override { IconList.DefineProperties(filer); }
    TIconList IconList;
};

} // namespace glint
