/*
 * Keeps resources in a vector whose positions serve as the resource indexes, so tests can fill a
 * module and hand it to code that expects a TResourceModule.
 */
#pragma once
// A resource module held in memory: the container the icon and resource tests load from.
#include "iconformats/resourcemodule.h"
#include <QByteArray>
#include <QString>
#include <algorithm>
#include <memory>
#include <vector>

namespace glint::test {

class TMemoryModule : public TResourceModule {
public:
    int GetResourceCount() const override { return int(items.size()); }
    // The index is not checked; it must lie between 0 and the count less one.
    TResourceDetails* GetResourceDetails(int index) const override { return items[size_t(index)].get(); }
    int AddResource(std::unique_ptr<TResourceDetails> d) override {
        items.push_back(std::move(d));
        return int(items.size()) - 1;
    }
    void InsertResource(int index, std::unique_ptr<TResourceDetails> d) override {
        // An index out of range is moved to the nearest end: -1 inserts at the front, one past the
        // count appends.
        items.insert(items.begin() + std::clamp(index, 0, int(items.size())), std::move(d));
    }
    int IndexOfResource(const TResourceDetails* d) const override {
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].get() == d) return int(i);
        return -1;
    }
    // Writes just the item count, enough to see that saving happened.
    void SaveToStream(TStream& stream) override { stream.WriteU8(uint8_t(items.size())); }
    TResourceDetails* Add(const QString& type, const QString& name, const QByteArray& data = {}) {
        auto d = TResourceDetails::CreateResourceDetails(this, 1033, name, type, data.size(),
                                                         reinterpret_cast<const uint8_t*>(data.constData()));
        // Taken before the move, which empties d. The module keeps ownership, so the returned
        // pointer is valid while the item stays in it.
        TResourceDetails* raw = d.get();
        AddResource(std::move(d));
        return raw;
    }
    std::vector<std::unique_ptr<TResourceDetails>> items;
};

} // namespace glint::test
