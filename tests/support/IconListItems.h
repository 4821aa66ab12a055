#pragma once
// What the library tests read back from a list of items: the names and the selection.
#include "iconformats/icon.h"
#include "iconformats/iconlibrary.h"

#include <QStringList>

#include <vector>

namespace glint::test {

// The item names in list order.
inline QStringList Names(const TIconList& list)
{
    QStringList names;
    for (int i = 0; i < list.Count(); ++i)
        names << list.Name(i);
    return names;
}

// The indexes of the selected items.
inline std::vector<int> Selected(const TIconList& list)
{
    std::vector<int> out;
    for (int i = 0; i < list.Count(); ++i)
        if (list.GetIcon(i)->Selected)
            out.push_back(i);
    return out;
}

} // namespace glint::test
