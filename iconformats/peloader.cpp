/*
 * Turns the resource leaves of a PE image into TResourceDetails items, which items_ owns.
 * LoadFromPath opens the file and hands its bytes to LoadFromBytes, which reads the tree and finds
 * each leaf's data. A new load, even a failed one, destroys the items of the one before, so
 * pointers to them end there. Failures come back as false with LastError set.
 */
#include "iconformats/peloader.h"
#include "foundation/filemappingstream.h"
#include "iconformats/peimage.h"
#include "iconformats/resourcegraphics.h"
#include <QSet>

namespace glint {

TLoadedResourceModule::TLoadedResourceModule() { RegisterResourceGraphics(); }
TLoadedResourceModule::~TLoadedResourceModule() = default;

bool TLoadedResourceModule::LoadFromBytes(const QByteArray& bytes) {
    items_.clear();
    LastError.clear();
    Is64 = false;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    const size_t size = size_t(bytes.size());
    try {
        const TPEResourceView view = ReadPEResources(data, size);
        Is64 = view.headers.is64;
        for (const TPEResourceLeaf& leaf : view.tree.leaves) {
            if (leaf.languageIsText || !leaf.hasEntry) continue;
            const uint8_t* at = nullptr;
            size_t length = 0;
            // A leaf of size 0 is kept even when no section holds its address; its item is then
            // made with a null pointer and length 0.
            if (!view.LeafSpan(data, leaf, at, length) && leaf.size != 0) continue;
            auto item = TResourceDetails::CreateResourceDetails(this, int32_t(leaf.language), leaf.name, leaf.type,
                                                                int64_t(length), at);
            item->NameIsText = leaf.nameIsText;
            item->CodePage = leaf.codePage;
            items_.push_back(std::move(item));
        }
    } catch (const Exception& e) {
        LastError = e.Message();
        return false;
    }
    return true;
}

bool TLoadedResourceModule::LoadFromPath(const QString& path) {
    TFileMappingStream file(path);
    if (!file.Opened()) {
        items_.clear();
        LastError = QStringLiteral("Cannot open file \"%1\"").arg(path);
        return false;
    }
    const bool read = LoadFromBytes(file.Bytes());
    // Asked after the read, since it overrides a good result: the items already built are dropped.
    if (file.Lost()) {
        items_.clear();
        LastError = file.LostMessage();
        return false;
    }
    return read;
}

int TLoadedResourceModule::IndexOfResource(const TResourceDetails* details) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == details) return int(i);
    return -1;
}

QStringList TLoadedResourceModule::NamesOfType(const QString& type) const {
    QStringList names;
    QSet<QString> seen;
    for (const auto& item : items_)
        if (item->ResourceType() == type && !seen.contains(item->ResourceName())) {
            seen.insert(item->ResourceName());
            names << item->ResourceName();
        }
    return names;
}

} // namespace glint
