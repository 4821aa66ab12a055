// Loads arbitrary bytes as a PNG; whatever loads is written and must load again.
#include "iconformats/pngimage.h"
#include "platform/Endian.h"
#include "platform/Streams.h"
#include <cstring>

using namespace glint;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Large declared sizes are legal but only make the runs slow.
    if (size >= 24 && std::memcmp(data + 12, "IHDR", 4) == 0 &&
        uint64_t(GetU32BE(data + 16)) * GetU32BE(data + 20) > (1u << 22))
        return 0;
    TPNGImage png;
    try {
        TSpanStream in(data, int64_t(size));
        png.LoadFromStream(in);
    } catch (const Exception&) {
        return 0;
    }
    if (png.Empty()) return 0;
    TMemoryStream out;
    png.SaveToStream(out);
    out.SetPosition(0);
    TPNGImage again;
    again.LoadFromStream(out);  // our own output must always load
    if (again.Width() != png.Width() || again.Height() != png.Height()) __builtin_trap();
    return 0;
}
