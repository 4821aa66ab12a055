#pragma once
// Compiled resource files (.res, and component resource files in the same layout): a resource
// module over a plain list of items, read and written in the 32-bit RES layout.
#include "iconformats/resourcemodule.h"
#include <memory>
#include <vector>

namespace glint {

// A resource module that owns its items in order.
class TResourceList : public TResourceModule {
public:
    int GetResourceCount() const override { return int(items_.size()); }
    TResourceDetails* GetResourceDetails(int index) const override { return items_.at(size_t(index)).get(); }
    int AddResource(std::unique_ptr<TResourceDetails> details) override;
    void InsertResource(int index, std::unique_ptr<TResourceDetails> details) override;
    int IndexOfResource(const TResourceDetails* details) const override;
    // The base's step, then the item leaves the list and is freed.
    void DeleteResource(int index) override;
    void SortResources() override;

protected:
    std::vector<std::unique_ptr<TResourceDetails>> items_;
};

class TResModule : public TResourceList {
public:
    // Headers longer than this are refused when writing (and stop the raw walks of readers).
    static constexpr int MaxHeaderSize = 1024;

    // The stream's whole size from its current position (a stream not at its start ends with a
    // read error). Entries are read up to the first one that does not fit its header or the data;
    // the ones before it are kept.
    void LoadFromStream(TStream& stream) override;
    // The empty entry first unless OmitEmptyEntry; a type or name of digits up to 65535 is written
    // as a number, anything else as text. A header above MaxHeaderSize raises EWriteError before
    // anything is written.
    void SaveToStream(TStream& stream) override;
    QByteArray Encode() const;

    // Set when the file read had no empty entry, so writing it back adds none.
    bool OmitEmptyEntry = false;
};

} // namespace glint
