// Icon and cursor streams from files, the clipboard and projects, and animated cursors whose
// frames are searched for icon streams. Input: the bytes of one such stream or file.
#include "iconformats/IconStream.h"
#include "platform/Streams.h"
#include <cstdint>
#include <cstdlib>

using namespace glint;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    TSpanStream s(data, int64_t(size));
    TIconDirHeader h;
    if (ReadIconDirHeader(s, h) && h.IsValid()) {
        for (const TIconDirItem& item : ReadIconDirItems(s, 0, h.count)) {
            if (item.ByteCount() <= 40 || uint64_t(item.offset) + item.ByteCount() > size)
                abort();
        }
    }
    IsOldIconLayout(s, 0);
    int found = 0;
    ScanAniIconStreams(bytes, [&](int64_t pos) {
        if (pos < 0 || uint64_t(pos) + 6 > size)
            abort();
        return ++found < 100;
    });
    return 0;
}
