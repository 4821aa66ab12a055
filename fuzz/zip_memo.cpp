// The in-memory zip reader on any bytes: loading and reading every entry.
#include "iconformats/memoryzip.h"
#include "platform/streams.h"

using namespace glint;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TZipMemoFile zip;
    try {
        TSpanStream stream(data, int64_t(size));
        zip.LoadFromStream(stream);
    } catch (const Exception&) {
        return 0;
    }
    for (int i = 0; i < zip.GetCount(); ++i) {
        try {
            zip.ReadEntry(i);
        } catch (const Exception&) {
        }
    }
    return 0;
}
