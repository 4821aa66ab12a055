// Compact readers: integers, strings and string lists. The first byte picks the reader.
#include "foundation/binarystreams.h"

using namespace glint;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    TSpanStream stream(data + 1, int64_t(size - 1));
    try {
        switch (data[0] % 4) {
        case 0:
            while (stream.Remaining() > 0) ReadCompactInt(stream);
            break;
        case 1:
            while (stream.Remaining() > 0) ReadCompactString(stream);
            break;
        case 2: {
            QStringList list;
            ReadStringList(stream, list);
            // What was read writes back to a form that reads to the same lines.
            TMemoryStream copy;
            WriteStringList(copy, list);
            copy.SetPosition(0);
            QStringList again;
            ReadStringList(copy, again);
            if (again != list) __builtin_trap();
            break;
        }
        default:
            ReadStringList(stream, nullptr);
            break;
        }
    } catch (const Exception&) {
    }
    return 0;
}
