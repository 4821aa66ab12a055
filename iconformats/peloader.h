#pragma once
// What the program asks of a module loader: a PE32 or PE32+ file opened as data, its resources
// as read-only items (found by type and name, icon groups listed in directory order). Addresses
// are translated through the section holding them; nothing is ever written.
#include "iconformats/resourcemodule.h"
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace glint {

class TLoadedResourceModule : public TResourceModule {
public:
    TLoadedResourceModule();
    ~TLoadedResourceModule() override;

    // False, with the reason in LastError, when the bytes are not a PE image; its resources
    // otherwise (damaged items are left out).
    bool LoadFromBytes(const QByteArray& bytes);
    bool LoadFromPath(const QString& path);

    int GetResourceCount() const override { return int(items_.size()); }
    TResourceDetails* GetResourceDetails(int index) const override { return items_.at(size_t(index)).get(); }
    int IndexOfResource(const TResourceDetails* details) const override;
    // Read-only: deleting changes nothing.
    void DeleteResource(int) override {}

    // The names of the items of the type, each once, in directory order.
    QStringList NamesOfType(const QString& type) const;

    bool Is64 = false;
    QString LastError;

private:
    std::vector<std::unique_ptr<TResourceDetails>> items_;
};

} // namespace glint
