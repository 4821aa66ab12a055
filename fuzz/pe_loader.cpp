// The module loader stand-in (PE32 and PE32+) and the icon-group counters over the same bytes.
#include "iconformats/filekinds.h"
#include "iconformats/peloader.h"

using namespace glint;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TLoadedResourceModule module;
    if (module.LoadFromBytes(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)))) {
        module.NamesOfType(QStringLiteral("14"));
        for (int i = 0; i < module.GetResourceCount(); ++i) module.GetResourceDetails(i)->Data().Size();
    }
    bool is64 = false;
    CountModuleIconGroups(data, size, is64);
    HasModuleIconGroups(data, size);
    return 0;
}
