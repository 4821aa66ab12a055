// The first bytes of every file that enters the program, and the resource tables of modules.
// Detection must answer without raising; the module walks must stay inside the data.
#include "iconformats/filekinds.h"
#include "platform/streams.h"
#include <cstdint>
#include <cstdlib>

using namespace glint;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TSpanStream s(data, int64_t(size));
    TFileKind kind;
    int sub;
    DetectStreamKind(s, kind, sub);
    if (kind == 3 || kind == 24 || kind < 0 || kind > 25)
        abort();
    bool is64;
    const int count = CountModuleIconGroups(data, size, is64);
    const bool has = HasModuleIconGroups(data, size);
    if (count > 0 && !has)
        abort();
    // The damage check walks the same tables and never raises.
    ModuleResourceDamage(data, size);
    return 0;
}
