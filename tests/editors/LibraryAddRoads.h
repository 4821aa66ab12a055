#pragma once
// Each add of files to a library: the one scans and archive entries take, the one that leaves
// out duplicates, and Add File(s).
#include "libraries/model/library_add.h"
#include "platform/bitmap.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace glint::test {

struct TAddRoad {
    const char* name;
    std::function<void(TLibraryAdder&, const QString&, QStringList&)> add;
};

inline const TAddRoad kAddRoads[] = {
    {"scan", [](TLibraryAdder& a, const QString& f, QStringList& e) { a.AddFileToLibrary(f, {}, &e, false, false, 0); }},
    {"without duplicates",
     [](TLibraryAdder& a, const QString& f, QStringList& e) {
         TBitmap x, y;
         std::vector<uint32_t> keys;
         a.AddItemWithoutDuplicates(f, {}, 0, x, y, keys, &e);
     }},
    {"Add File(s)", [](TLibraryAdder& a, const QString& f, QStringList& e) { a.AddFile(f, &e, 0, false); }},
};

} // namespace glint::test
