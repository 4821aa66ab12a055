// The RES reader over any bytes: what it reads writes back and reads again to the same entries.
#include "iconformats/resmodule.h"

using namespace glint;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TResModule module;
    TSpanStream in(data, int64_t(size));
    module.LoadFromStream(in);
    QByteArray written;
    try {
        written = module.Encode();
    } catch (const EWriteError&) {
        return 0; // a header too long to write
    }
    TResModule again;
    TSpanStream back(written);
    again.LoadFromStream(back);
    if (again.GetResourceCount() != module.GetResourceCount()) __builtin_trap();
    for (int i = 0; i < module.GetResourceCount(); ++i)
        if (again.GetResourceDetails(i)->Data().Bytes() != module.GetResourceDetails(i)->Data().Bytes())
            __builtin_trap();
    return 0;
}
